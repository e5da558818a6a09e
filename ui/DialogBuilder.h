#pragma once
// Builds a control tree (and the window-level fonts, images and defaults)
// from a layout document.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/Markup.h"

namespace SkinUI {

class CControlUI;
class CPaintManagerUI;

class IDialogBuilderCallback {
public:
    virtual ~IDialogBuilderCallback() = default;
    // A control for an element name the framework does not know, or null.
    virtual CControlUI* CreateControl(LPCWSTR className) = 0;
};

class CDialogBuilder {
public:
    CDialogBuilder() = default;
    CDialogBuilder(const CDialogBuilder&) = delete;
    CDialogBuilder& operator=(const CDialogBuilder&) = delete;

    // layout: a numeric resource id (MAKEINTRESOURCE, or decimal text with
    // a type) read from the module's resources of that type; markup text
    // starting with "<"; else a layout file name read through the package.
    CControlUI* Create(LPCWSTR layout, LPCWSTR type = nullptr, IDialogBuilderCallback* callback = nullptr,
                       CPaintManagerUI* manager = nullptr, CControlUI* parent = nullptr);
    // From the document loaded already.
    CControlUI* Create(IDialogBuilderCallback* callback = nullptr, CPaintManagerUI* manager = nullptr,
                       CControlUI* parent = nullptr);

    void GetLastErrorMessage(LPWSTR message, SIZE_T max) const;
    void GetLastErrorLocation(LPWSTR source, SIZE_T max) const;

    // A new control for a known element name, or null.
    static CControlUI* CreateControlByName(LPCWSTR name);

private:
    bool LoadLayout(LPCWSTR layout, LPCWSTR type);
    void ApplyWindowSettings(CMarkupNode& root, CPaintManagerUI* manager);
    // Builds the children of `parent` element; false ends the whole build.
    bool ParseChildren(CMarkupNode* parent, CControlUI* parentControl, CPaintManagerUI* manager,
                       CControlUI** first);
    bool ParseInclude(CMarkupNode& node, CControlUI* parentControl, CPaintManagerUI* manager,
                      CControlUI** first);

    // What a build and the builds of its includes share: the chain of
    // layouts open right now (to refuse cycles), the nesting reached so far
    // (elements and includes alike) and the includes made so far.
    struct IncludeChain {
        std::vector<std::wstring> open;
        size_t depth = 0;
        int built = 0;       // includes made
        ULONG elements = 0;  // elements of the layouts loaded
    };
    // Builds an included layout below the ones open in `chain`.
    CControlUI* CreateIncluded(IncludeChain& chain, LPCWSTR layout, LPCWSTR type, CPaintManagerUI* manager,
                               CControlUI* parent);

    CMarkup m_xml;
    IncludeChain* m_pChain = nullptr;  // set while a build runs
    IDialogBuilderCallback* m_pCallback = nullptr;
    LPCWSTR m_pstrtype = nullptr;  // resource type when loaded from a resource
    std::wstring m_sType;
};

}  // namespace SkinUI
