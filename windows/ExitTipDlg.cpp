/*
 * Drives the exit prompt shown over the main window. The window is created on the first ShowPrompt
 * and afterwards only hidden and shown again, with Reset restoring its choices each time, and the
 * owner is disabled while it is shown. Confirm checks the speed limit when one is chosen, applies
 * the choices to the shared download settings and autorun, sets the exit flag if exit was chosen,
 * and posts WM_EXIT_PROMPT_CLOSED to the owner. Cancel, Escape, the close buttons and the system
 * close only hide it.
 */
#include "windows/ExitTipDlg.h"

#include "base/AppMessages.h"
#include "base/Autorun.h"
#include "service/DownLoadConfig.h"
#include "service/StatReporter.h"
#include "ui/ButtonUI.h"
#include "ui/ControlLookup.h"
#include "ui/EditUI.h"
#include "ui/OptionUI.h"
#include "windows/KVMsgBox.h"
#include "windows/SpeedField.h"
#include "windows/SpeedInput.h"

namespace {

constexpr DWORD kExitTipStyle = 0x96C80000;
constexpr DWORD kExitTipExStyle = WS_EX_DLGMODALFRAME | WS_EX_TOOLWINDOW;  // 0x81
constexpr const wchar_t* kExitTipTitle = L"VOVEDIVAZE_EXITTIPDLG";

}  // namespace

CExitTipDlg::CExitTipDlg(HWND owner) : owner_(owner) {}

CExitTipDlg::~CExitTipDlg() {
    if (m_hWnd && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
}

void CExitTipDlg::ShowPrompt() {
    if (!m_hWnd || !::IsWindow(m_hWnd)) {
        // A failed create returns before the owner is disabled. A later showing resets the
        // controls here, since the Reset in InitWindow runs only at creation.
        if (!Create(owner_, kExitTipTitle, kExitTipStyle, kExitTipExStyle)) return;
        ShowWindow(true);
    } else {
        Reset();
        ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
        ::SetForegroundWindow(m_hWnd);
    }
    CenterWindow();
    // The owner stays disabled until confirm or cancel enables it again.
    if (owner_) ::EnableWindow(owner_, FALSE);
}

void CExitTipDlg::InitWindow() {
    limitOption_ = SkinUI::FindControlAs<SkinUI::COptionUI>(m_PaintManager, L"optSpeed");
    speedEdit_ = SkinUI::FindControlAs<SkinUI::CEditUI>(m_PaintManager, L"txtSpeed");
    exitOption_ = SkinUI::FindControlAs<SkinUI::COptionUI>(m_PaintManager, L"optExit");
    autorunOption_ = SkinUI::FindControlAs<SkinUI::COptionUI>(m_PaintManager, L"optOpenSelf");
    confirmButton_ = SkinUI::FindControlAs<SkinUI::CButtonUI>(m_PaintManager, L"btnSubmit");
    cancelButton_ = SkinUI::FindControlAs<SkinUI::CButtonUI>(m_PaintManager, L"btnCancel");
    closeButton_ = SkinUI::FindControlAs<SkinUI::CButtonUI>(m_PaintManager, L"btnClose");
    Reset();
}

// Without any of these four controls, Reset and Notify do nothing.
bool CExitTipDlg::HasControls() const { return limitOption_ && speedEdit_ && exitOption_ && autorunOption_; }

// The state of every showing: limit chosen, the stored limit in the field
// when there is one, otherwise whatever the field last held.
void CExitTipDlg::Reset() {
    if (!HasControls()) return;
    limitOption_->Selected(true);
    exitOption_->Selected(false);
    choice_ = kChoiceLimit;
    speedEdit_->SetEnabled(true);
    CDownLoadConfig& config = CDownLoadConfig::Instance();
    autorunOption_->Selected(config.isOpen.load() != 0);
    if (config.isLimit.load() != 0) speedEdit_->SetText(std::to_wstring(config.speed.load()));
    m_PaintManager.SetInitialFocus(confirmButton_);
}

void CExitTipDlg::Notify(SkinUI::TNotifyUI& msg) {
    if (!msg.pSender || !HasControls()) return;
    if (msg.sType == L"click") {
        if (msg.pSender == limitOption_)
            OnChoiceClick(kChoiceLimit);
        else if (msg.pSender == exitOption_)
            OnChoiceClick(kChoiceExit);
        else if (msg.pSender == confirmButton_)
            OnConfirm();
        else if (msg.pSender == cancelButton_ || msg.pSender == closeButton_)
            OnCancel();
    } else if (msg.sType == L"textchanged" && msg.pSender == speedEdit_) {
        OnSpeedTextChanged();
    }
}

// The click arrives before the option toggles itself, so the two options
// act as a radio pair by undoing or completing that toggle.
void CExitTipDlg::OnChoiceClick(Choice clicked) {
    // Example: with limit chosen, clicking exit disables the field, clears limit and makes exit
    // the choice; clicking limit again clears it first, so its own toggle leaves it selected.
    if (clicked == choice_) {
        (clicked == kChoiceLimit ? limitOption_ : exitOption_)->Selected(false);
        return;
    }
    if (clicked == kChoiceLimit) {
        speedEdit_->SetEnabled(true);
        exitOption_->Selected(false);
    } else {
        speedEdit_->SetEnabled(false);
        limitOption_->Selected(false);
    }
    choice_ = clicked;
}

void CExitTipDlg::OnSpeedTextChanged() { FilterSpeedField(speedEdit_); }

void CExitTipDlg::OnConfirm() {
    // The speed is checked only when limiting; on failure the prompt stays open with the field
    // selected.
    const bool limit = limitOption_->IsSelected();
    const std::wstring text = speedEdit_->GetText();
    if (limit) {
        SpeedCheck check = CheckSpeedLimit(text);
        if (check != SpeedCheck::kOk) {
            ShowMessageBox(m_hWnd, SpeedCheckMessage(check));
            SelectSpeedField(m_PaintManager, speedEdit_);
            return;
        }
    }
    const int speed = SpeedValue(text);
    const bool openSelf = autorunOption_->IsSelected();
    // The flag is set before the owner is told, so the owner sees the choice when the message
    // arrives.
    if (exitOption_->IsSelected()) CStatReporter::Instance().exitRequested = 1;
    SetAutorun(openSelf);

    // In effect at once (the limiter reads them), stored only by the settings window.
    CDownLoadConfig& config = CDownLoadConfig::Instance();
    config.isLimit.store(limit ? 1 : 0);
    config.speed.store(speed);
    config.isOpen.store(openSelf ? 1 : 0);

    // The owner is enabled before the prompt hides, and the message is posted, so the owner
    // handles it after this click has finished.
    if (owner_) ::EnableWindow(owner_, TRUE);
    ::ShowWindow(m_hWnd, SW_HIDE);
    if (owner_) ::PostMessageW(owner_, WM_EXIT_PROMPT_CLOSED, 0, 0);
}

void CExitTipDlg::OnCancel() {
    if (owner_) ::EnableWindow(owner_, TRUE);
    ::ShowWindow(m_hWnd, SW_HIDE);
}

// The system close command (Alt+F4) cancels like the close button: the
// prompt lives on hidden, and the owner must not stay disabled.
LRESULT CExitTipDlg::OnClose(UINT /*msg*/, WPARAM /*wParam*/, LPARAM /*lParam*/, BOOL& handled) {
    OnCancel();
    handled = TRUE;
    return 0;
}

LRESULT CExitTipDlg::MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    // Escape cancels before any control sees it; every other message goes to the speed field's key
    // handling, which decides whether it is consumed.
    if (msg == WM_KEYDOWN && wParam == VK_ESCAPE) {
        OnCancel();
        handled = true;
    } else {
        handled = HandleSpeedFieldKey(speedEdit_, msg, wParam, lParam);
    }
    return 0;
}
