// Text painting of labels and texts, and the progress bar's fill.
#include <cstdio>

#include "ui/LabelUI.h"
#include "ui/PaintGeometry.h"
#include "ui/PaintManagerUI.h"
#include "ui/ProgressUI.h"
#include "ui/RenderEngine.h"
#include "ui/TextUI.h"

namespace SkinUI {

// Defaults are filled in before the empty-text check, so a label with no text still takes the
// window's colours. The text box is the item rectangle shrunk by the scaled padding. DT_SINGLELINE
// is always added, whatever the align words left in the style.
void CLabelUI::PaintText(HDC hDC) {
    if (!m_pManager) return;
    // A colour of 0 means the window's default, kept from the first paint on.
    if (m_dwTextColor == 0) m_dwTextColor = m_pManager->GetDefaultFontColor();
    if (m_dwDisabledTextColor == 0) m_dwDisabledTextColor = m_pManager->GetDefaultDisabledColor();
    if (m_sText.empty()) return;
    RECT rc = DeflatedRect(m_rcItem, GetTextPadding());
    DWORD color = TextColorFor(GetAdjustColor(IsEnabled() ? m_dwTextColor : m_dwDisabledTextColor));
    UINT style = DT_SINGLELINE | m_uTextStyle;
    // Both paths use the same colour and style. The HTML path gets null link arrays and a local
    // count, so a label keeps no link rectangles.
    if (m_bShowHtml) {
        int links = 0;
        CRenderEngine::DrawHtmlText(hDC, m_pManager, rc, m_sText.c_str(), color, nullptr, nullptr, links,
                                    style);
    } else {
        CRenderEngine::DrawText(hDC, m_pManager, rc, m_sText.c_str(), color, m_iFont, style);
    }
}

void CTextUI::DoEvent(TEventUI& event) { CLabelUI::DoEvent(event); }

// Unlike the label, no DT_SINGLELINE is forced, so the style alone decides the layout. m_nLinks
// drops to 0 on empty or plain text, so no link areas from an earlier HTML paint remain.
void CTextUI::PaintText(HDC hDC) {
    if (!m_pManager) return;
    if (m_dwTextColor == 0) m_dwTextColor = m_pManager->GetDefaultFontColor();
    if (m_dwDisabledTextColor == 0) m_dwDisabledTextColor = m_pManager->GetDefaultDisabledColor();
    if (m_sText.empty()) {
        m_nLinks = 0;
        return;
    }
    RECT rc = DeflatedRect(m_rcItem, GetTextPadding());
    DWORD color = TextColorFor(GetAdjustColor(IsEnabled() ? m_dwTextColor : m_dwDisabledTextColor));
    if (m_bShowHtml) {
        // Starts at kMaxLinks, the bound passed to DrawHtmlText together with the m_rcLinks and
        // m_sLinks arrays.
        m_nLinks = kMaxLinks;
        CRenderEngine::DrawHtmlText(hDC, m_pManager, rc, m_sText.c_str(), color, m_rcLinks, m_sLinks,
                                    m_nLinks, m_uTextStyle);
    } else {
        m_nLinks = 0;
        CRenderEngine::DrawText(hDC, m_pManager, rc, m_sText.c_str(), color, m_iFont, m_uTextStyle);
    }
}

// Uses only system colours: the window colour over the dirty area, the highlight colour over the
// filled part, and a one-pixel frame in the window-text colour.
void CProgressUI::PaintHighContrast(HDC hDC) {
    CRenderEngine::DrawColor(hDC, m_rcPaint, CPaintManagerUI::SystemColor(COLOR_WINDOW));
    RECT fill = GetFillRect();  // relative to the bar
    ::OffsetRect(&fill, m_rcItem.left, m_rcItem.top);
    CRenderEngine::DrawColor(hDC, fill, CPaintManagerUI::SystemColor(COLOR_HIGHLIGHT));
    CRenderEngine::DrawRect(hDC, m_rcItem, 1, CPaintManagerUI::SystemColor(COLOR_WINDOWTEXT));
}

// The fill rectangle goes into the modifier as GetFillRect gives it, without the offset used in
// high contrast. When the image is not stretched, source repeats the dest rectangle. If drawing
// fails, the image name is cleared, so the empty check stops later paints from trying it.
void CProgressUI::PaintStatusImage(HDC hDC) {
    RECT fill = GetFillRect();
    if (m_sForeImage.empty()) return;
    wchar_t modifier[160];
    if (m_bStretchForeImage)
        std::swprintf(modifier, 160, L"dest='%ld,%ld,%ld,%ld'", fill.left, fill.top, fill.right, fill.bottom);
    else
        std::swprintf(modifier, 160, L"dest='%ld,%ld,%ld,%ld' source='%ld,%ld,%ld,%ld'", fill.left, fill.top,
                      fill.right, fill.bottom, fill.left, fill.top, fill.right, fill.bottom);
    m_sForeImageModify = modifier;
    if (!DrawImage(hDC, m_sForeImage, m_sForeImageModify.c_str())) m_sForeImage.clear();
}

}  // namespace SkinUI
