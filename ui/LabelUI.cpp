/*
 * Gives the label its class name and interface, repaints after each text property change, sizes
 * itself from its font, and turns markup attributes into those properties. SetAttribute sends each
 * name to a setter or to the style bits, ignores the text-effect names, and passes the rest to the
 * base control. The align words are shared with other controls through the static ApplyAlignWords.
 */
#include "ui/LabelUI.h"

#include <cwchar>

#include "ui/AttributeValue.h"
#include "ui/PaintManagerUI.h"

namespace SkinUI {

CLabelUI::CLabelUI() = default;

LPCWSTR CLabelUI::GetClass() const { return L"LabelUI"; }

LPVOID CLabelUI::GetInterface(LPCWSTR name) {
    if (wcscmp(name, L"Label") == 0) return this;
    return CControlUI::GetInterface(name);
}

void CLabelUI::SetTextColor(DWORD color) {
    m_dwTextColor = color;
    Invalidate();
}

void CLabelUI::SetDisabledTextColor(DWORD color) {
    m_dwDisabledTextColor = color;
    Invalidate();
}

void CLabelUI::SetFont(int index) {
    m_iFont = index;
    Invalidate();
}

void CLabelUI::SetTextPadding(RECT rc) {
    m_rcTextPadding = rc;
    Invalidate();
}

// Unlike the other setters, an unchanged value skips the repaint.
void CLabelUI::SetShowHtml(bool showHtml) {
    if (m_bShowHtml == showHtml) return;
    m_bShowHtml = showHtml;
    Invalidate();
}

// Gives 0 when there is no manager or the manager has no info for the font index.
int CLabelUI::FontCellHeight() const {
    if (!m_pManager) return 0;
    TFontInfo* info = m_pManager->GetFontInfo(m_iFont);
    return info ? info->tm.tmHeight : 0;
}

// The argument is ignored. With no fixed height, the height is the font's cell height plus a
// scaled 4 pixels: a 16-pixel font gives 20 when Scaled(4) is 4. The width is the scaled fixed
// width, which is 0 when unset.
SIZE CLabelUI::EstimateSize(SIZE) {
    if (m_cxyFixed.cy == 0) return {Scaled(m_cxyFixed.cx), FontCellHeight() + Scaled(4)};
    return Scaled(m_cxyFixed);
}

// Words are found as substrings anywhere in the value, so their order in the value does not
// matter. For "right bottom": right clears the centring bits and sets DT_RIGHT, then bottom clears
// DT_VCENTER and adds DT_BOTTOM and DT_SINGLELINE.
UINT CLabelUI::ApplyAlignWords(UINT style, LPCWSTR words) {
    // Substring tests in this order: "center" also matches inside "vcenter".
    if (wcsstr(words, L"left")) style &= ~(DT_CENTER | DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    if (wcsstr(words, L"center")) {
        style &= ~DT_RIGHT;
        style |= DT_CENTER;
    }
    if (wcsstr(words, L"right")) {
        style &= ~(DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        style |= DT_RIGHT;
    }
    if (wcsstr(words, L"top")) {
        style &= ~(DT_BOTTOM | DT_VCENTER);
        style |= DT_TOP | DT_SINGLELINE;
    }
    if (wcsstr(words, L"vcenter")) {
        style &= ~DT_BOTTOM;
        style |= DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    }
    if (wcsstr(words, L"bottom")) {
        style &= ~DT_VCENTER;
        style |= DT_BOTTOM | DT_SINGLELINE;
    }
    return style;
}

void CLabelUI::SetAttribute(LPCWSTR name, LPCWSTR value) {
    if (wcscmp(name, L"align") == 0) {
        // The words apply on top of the current style, so bits from earlier align words stay
        // unless a later word clears them.
        m_uTextStyle = ApplyAlignWords(m_uTextStyle, value);
    } else if (wcscmp(name, L"endellipsis") == 0) {
        if (ParseBool(value))
            m_uTextStyle |= DT_END_ELLIPSIS;
        else
            m_uTextStyle &= ~DT_END_ELLIPSIS;
    } else if (wcscmp(name, L"font") == 0) {
        SetFont(ParseInt(value));
    } else if (wcscmp(name, L"textcolor") == 0) {
        SetTextColor(ParseColor(value));
    } else if (wcscmp(name, L"disabledtextcolor") == 0) {
        SetDisabledTextColor(ParseColor(value));
    } else if (wcscmp(name, L"textpadding") == 0) {
        SetTextPadding(ParseRect(value));
    } else if (wcscmp(name, L"showhtml") == 0) {
        SetShowHtml(ParseBool(value));
    } else {
        // The anti-aliased text effects are accepted and not used.
        static const wchar_t* const kEffects[] = {
            L"enabledeffect",  L"rhaa",          L"transshadow",   L"transtext",        L"transshadow1",
            L"transtext1",     L"gradientangle", L"enabledstroke", L"enabledshadow",    L"transstroke",
            L"gradientlength", L"shadowoffset",  L"textcolor1",    L"textshadowcolora", L"textshadowcolorb",
            L"strokecolor"};
        for (const wchar_t* effect : kEffects)
            if (wcscmp(name, effect) == 0) return;
        CControlUI::SetAttribute(name, value);
    }
}

}  // namespace SkinUI
