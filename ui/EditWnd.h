#pragma once
// The native edit box ("EditWnd", built on the system's "Edit") that an edit
// control puts over itself while it is being edited.
#include <windows.h>

#include "ui/WindowWnd.h"

namespace SkinUI {

class CEditUI;

class CEditWnd : public CWindowWnd {
public:
    CEditWnd() = default;
    ~CEditWnd() override;

    // Creates the box over `owner` with its font, text, limits and state.
    bool Init(CEditUI* owner);
    // The box's place: the control less its text insets, vertically centred
    // to the font's height when the control is taller.
    RECT CalPos() const;
    // Replaces the native text (which reports the change like typing does).
    void SetText(const std::wstring& text);
    // Selects all of the text, or puts the caret at the start when empty.
    void SelectAll();
    // Leaves the owner before the owner goes away.
    void Detach() { m_pOwner = nullptr; }

protected:
    LPCWSTR GetWindowClass() const override { return L"EditWnd"; }
    LPCWSTR GetSuperClassName() const override { return L"Edit"; }
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND hWnd) override;

private:
    void OnTextChanged();
    HBRUSH Background();

    CEditUI* m_pOwner = nullptr;
    HBRUSH m_hBkBrush = nullptr;
    bool m_bInit = false;  // filling at creation sends no notification
};

}  // namespace SkinUI
