#pragma once
// The tip box of a control's "tooltip", drawn by the framework itself (the
// common control's would need comctl32, which is no KnownDLL): the text in
// the system's tip colours under the pointer, shown without taking the focus.
#include <windows.h>

#include <string>

namespace SkinUI {

class CTooltipWindow {
public:
    CTooltipWindow() = default;
    ~CTooltipWindow();
    CTooltipWindow(const CTooltipWindow&) = delete;
    CTooltipWindow& operator=(const CTooltipWindow&) = delete;

    // Shows `text` with its top left corner at `at` (screen), in `font`.
    void Show(HWND owner, const std::wstring& text, POINT at, HFONT font, int padding);
    void Hide();
    HWND GetHWND() const { return m_hWnd; }
    const std::wstring& GetText() const { return m_text; }

private:
    static LRESULT CALLBACK Proc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void Paint();

    HWND m_hWnd = nullptr;
    std::wstring m_text;
    HFONT m_font = nullptr;
    int m_padding = 0;
};

}  // namespace SkinUI
