#pragma once
// The speed field's keyboard, shared by the settings window and the exit
// prompt: digits only (full-width ones as plain digits), the caret left
// where the player typed, the arrow and page keys stepping the value, and a
// refused value selected for retyping.
#include <windows.h>

namespace SkinUI {
class CEditUI;
class CPaintManagerUI;
}  // namespace SkinUI

// Offered every message of the window's pre-message filter; true when it
// was a key for the field and is done with (the window handles nothing more).
bool HandleSpeedFieldKey(SkinUI::CEditUI* edit, UINT msg, WPARAM wParam, LPARAM lParam);

// After "textchanged": keeps the leading digits, with the caret where it was
// (or at the end of what is left).
void FilterSpeedField(SkinUI::CEditUI* edit);

// After a refused value: the field takes the focus with its text selected.
void SelectSpeedField(SkinUI::CPaintManagerUI& manager, SkinUI::CEditUI* edit);
