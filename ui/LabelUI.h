#pragma once
// A control showing one text; the base of text, button, option, edit and
// progress controls.
#include "ui/ControlUI.h"

namespace SkinUI {

class CLabelUI : public CControlUI {
public:
    CLabelUI();
    LPCWSTR GetClass() const override;
    LPVOID GetInterface(LPCWSTR name) override;

    UINT GetTextStyle() const { return m_uTextStyle; }
    void SetTextColor(DWORD color);
    DWORD GetTextColor() const { return m_dwTextColor; }
    void SetDisabledTextColor(DWORD color);
    DWORD GetDisabledTextColor() const { return m_dwDisabledTextColor; }
    void SetFont(int index);
    int GetFont() const { return m_iFont; }
    RECT GetTextPadding() const { return Scaled(m_rcTextPadding); }
    void SetTextPadding(RECT rc);
    bool IsShowHtml() const { return m_bShowHtml; }
    void SetShowHtml(bool showHtml = true);

    SIZE EstimateSize(SIZE available) override;
    void SetAttribute(LPCWSTR name, LPCWSTR value) override;
    void PaintText(HDC hDC) override;

    // The "align" words applied to a style, in the control's fixed order.
    static UINT ApplyAlignWords(UINT style, LPCWSTR words);

protected:
    // Cell height of the control's font (the default font for -1).
    int FontCellHeight() const;

    DWORD m_dwTextColor = 0;
    DWORD m_dwDisabledTextColor = 0;
    int m_iFont = -1;
    UINT m_uTextStyle = DT_VCENTER;
    RECT m_rcTextPadding = {0, 0, 0, 0};
    bool m_bShowHtml = false;
};

}  // namespace SkinUI
