#pragma once
// The prompt shown when the user asks to quit during a download: keep going
// at a limited speed, or quit. Created once, owned by the main window, and
// hidden rather than destroyed between uses; its settings take effect at
// once but are not stored.
#include <windows.h>

#include <string>

#include "ui/WindowImplBase.h"

namespace SkinUI {
class CButtonUI;
class CEditUI;
class COptionUI;
}  // namespace SkinUI

class CExitTipDlg : public SkinUI::WindowImplBase {
public:
    explicit CExitTipDlg(HWND owner);
    ~CExitTipDlg() override;

    // Creates the window the first time, resets it on later showings; then
    // shows it centred on the owner and disables the owner.
    void ShowPrompt();

    void InitWindow() override;
    void Notify(SkinUI::TNotifyUI& msg) override;
    LRESULT MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;

protected:
    LPCWSTR GetWindowClass() const override { return L"ExitTipDlg"; }
    std::wstring GetLayoutFileName() override { return L"exitTip.xml"; }
    LRESULT OnClose(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) override;

private:
    enum Choice { kChoiceExit = 0, kChoiceLimit = 1 };

    void Reset();
    void OnChoiceClick(Choice clicked);
    void OnSpeedTextChanged();
    void OnConfirm();
    void OnCancel();
    bool HasControls() const;

    HWND owner_ = nullptr;
    Choice choice_ = kChoiceLimit;

    SkinUI::COptionUI* limitOption_ = nullptr;
    SkinUI::CEditUI* speedEdit_ = nullptr;
    SkinUI::COptionUI* exitOption_ = nullptr;
    SkinUI::COptionUI* autorunOption_ = nullptr;
    SkinUI::CButtonUI* confirmButton_ = nullptr;
    SkinUI::CButtonUI* cancelButton_ = nullptr;
    SkinUI::CButtonUI* closeButton_ = nullptr;
};
