/*
 * Registers CWebBrowserUI's class name and "WebBrowser" interface and reads two attributes:
 * "homepage" stores the URL and "autonavi" the flag that DoCreateControl checks to navigate there
 * on creation.
 */
#include "ui/WebBrowserUI.h"

#include <cwchar>

#include "ui/AttributeValue.h"

namespace SkinUI {

CWebBrowserUI::CWebBrowserUI() = default;

LPCWSTR CWebBrowserUI::GetClass() const { return L"WebBrowserUI"; }

LPVOID CWebBrowserUI::GetInterface(LPCWSTR name) {
    if (wcscmp(name, L"WebBrowser") == 0) return this;
    return CControlUI::GetInterface(name);
}

void CWebBrowserUI::SetHomePage(const std::wstring& url) { m_sHomePage = url; }
void CWebBrowserUI::SetAutoNavigation(bool autoNavigate) { m_bAutoNavi = autoNavigate; }

void CWebBrowserUI::SetAttribute(LPCWSTR name, LPCWSTR value) {
    if (wcscmp(name, L"homepage") == 0)
        SetHomePage(value);
    else if (wcscmp(name, L"autonavi") == 0)
        SetAutoNavigation(ParseBool(value));
    else
        CControlUI::SetAttribute(name, value);
}

}  // namespace SkinUI
