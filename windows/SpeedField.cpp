/*
 * Applies the speed field rules of SpeedInput to a CEditUI and its native edit box.
 * HandleSpeedFieldKey filters keys before the window sees them, FilterSpeedField cleans the text
 * after any change such as a paste, and SelectSpeedField gives the field back the focus after a
 * refused value. The native box handle may be absent, so each function fetches and checks it
 * before sending messages.
 */
#include "windows/SpeedField.h"

#include <algorithm>
#include <string>

#include "ui/EditUI.h"
#include "ui/PaintManagerUI.h"
#include "windows/SpeedInput.h"

namespace {

// Up and Down step by 1, Page Up and Page Down by 10; 0 for other keys.
int StepOf(WPARAM key) {
    switch (key) {
    case VK_UP: return 1;
    case VK_DOWN: return -1;
    case VK_PRIOR: return 10;
    case VK_NEXT: return -10;
    default: return 0;
    }
}

// The native box being typed into, or null.
HWND TypingBox(SkinUI::CEditUI* edit) {
    if (!edit || !edit->IsEnabled()) return nullptr;
    HWND box = edit->GetNativeWindow();
    // Keys count as meant for the field only while its native box has the focus.
    return box && ::GetFocus() == box ? box : nullptr;
}

}  // namespace

bool HandleSpeedFieldKey(SkinUI::CEditUI* edit, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND box = TypingBox(edit);
    if (!box) return false;
    if (msg == WM_KEYDOWN) {
        const int step = StepOf(wParam);
        if (step == 0) return false;
        // E.g. "1020" with Page Up gives 1024, since SteppedSpeed clamps; the new text is then
        // selected whole.
        edit->SetText(std::to_wstring(SteppedSpeed(edit->GetText(), step)));
        ::SendMessageW(box, EM_SETSEL, 0, -1);
        return true;
    }
    if (msg != WM_CHAR) return false;
    const wchar_t typed = static_cast<wchar_t>(wParam);
    const wchar_t kept = SpeedFieldChar(typed);
    // Plain digits and control characters come back unchanged and reach the box as typed.
    if (kept == typed) return false;
    if (kept == 0)
        ::MessageBeep(MB_OK);
    else
        ::SendMessageW(box, WM_CHAR, kept, lParam);
    return true;
}

void FilterSpeedField(SkinUI::CEditUI* edit) {
    std::wstring digits;
    if (!edit || !NeedsSpeedFilter(edit->GetText(), digits)) return;
    HWND box = edit->GetNativeWindow();
    DWORD start = 0, end = 0;
    // The selection is read before SetText, which may replace the native box, so the handle is
    // fetched again after it.
    if (box) ::SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    edit->SetText(digits);
    box = edit->GetNativeWindow();
    if (!box) return;
    const DWORD length = static_cast<DWORD>(digits.size());
    ::SendMessageW(box, EM_SETSEL, std::min(start, length), std::min(end, length));
}

void SelectSpeedField(SkinUI::CPaintManagerUI& manager, SkinUI::CEditUI* edit) {
    if (!edit || !edit->IsEnabled()) return;
    // The box closed when the message took the focus; focusing the field
    // again opens a new one.
    if (manager.GetFocus() == edit) manager.SetFocus(nullptr);
    manager.SetFocus(edit);
    if (HWND box = edit->GetNativeWindow()) ::SendMessageW(box, EM_SETSEL, 0, -1);
}
