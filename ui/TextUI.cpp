/*
 * Sets up the word-wrapping text control and measures it. EstimateSize lays the text out through
 * the render engine's measuring path, formatted or plain by m_bShowHtml, and adds the text
 * padding. The control asks for cursor handling only while it is enabled and holds links.
 */
#include "ui/TextUI.h"

#include <algorithm>
#include <cwchar>

#include "ui/GdiHandles.h"
#include "ui/PaintManagerUI.h"
#include "ui/RenderEngine.h"

namespace SkinUI {

CTextUI::CTextUI() {
    m_uTextStyle = DT_WORDBREAK;
    m_rcTextPadding.left = 2;
    m_rcTextPadding.right = 2;
}

CTextUI::~CTextUI() = default;

LPCWSTR CTextUI::GetClass() const { return L"TextUI"; }

LPVOID CTextUI::GetInterface(LPCWSTR name) {
    if (wcscmp(name, L"Text") == 0) return this;
    return CLabelUI::GetInterface(name);
}

UINT CTextUI::GetControlFlags() const { return IsEnabled() && m_nLinks > 0 ? UIFLAG_SETCURSOR : 0; }

SIZE CTextUI::EstimateSize(SIZE available) {
    const RECT padding = GetTextPadding();
    // The width is the larger of the available and fixed widths. The 9999 height leaves room for
    // any wrapped height, which DT_CALCRECT then shrinks. Example: 200 available with padding 2
    // each side measures within 196.
    RECT rcText = {0, 0, std::max<LONG>(available.cx, GetFixedWidth()), 9999};
    rcText.left += padding.left;
    rcText.right -= padding.right;
    if (m_pManager) {
        MeasureDC dc(m_pManager->GetPaintDC());
        if (m_bShowHtml) {
            int links = 0;
            CRenderEngine::DrawHtmlText(dc.Get(), m_pManager, rcText, m_sText.c_str(), m_dwTextColor, nullptr,
                                        nullptr, links, DT_CALCRECT | m_uTextStyle);
        } else {
            CRenderEngine::DrawText(dc.Get(), m_pManager, rcText, m_sText.c_str(), m_dwTextColor, m_iFont,
                                    DT_CALCRECT | m_uTextStyle);
        }
    }
    SIZE size = {rcText.right - rcText.left + padding.left + padding.right,
                 rcText.bottom - rcText.top + padding.top + padding.bottom};
    // A fixed height replaces the measured one; the width is always the measured one. Without a
    // manager nothing is measured and the height keeps 9999.
    if (m_cxyFixed.cy != 0) size.cy = GetFixedHeight();
    return size;
}

}  // namespace SkinUI
