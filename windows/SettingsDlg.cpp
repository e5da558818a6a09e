/*
 * Edits and stores the download speed limit and the start-with-Windows option in a modal dialog.
 * The constructor copies the three values from the CDownLoadConfig singleton, InitWindow puts them
 * into the layout's controls, and Notify routes clicks and text changes to the handlers. OnApply
 * checks the speed through SpeedInput, then applies autorun and saves all three values; Cancel,
 * the close button and Escape drop the edits through Dismiss. Keys in the speed field go to the
 * shared SpeedField helpers from MessageHandler.
 */
#include "windows/SettingsDlg.h"

#include "base/Autorun.h"
#include "service/DownLoadConfig.h"
#include "ui/ButtonUI.h"
#include "ui/ControlLookup.h"
#include "ui/EditUI.h"
#include "ui/OptionUI.h"
#include "windows/KVMsgBox.h"
#include "windows/SpeedField.h"
#include "windows/SpeedInput.h"

namespace {

constexpr DWORD kSettingsStyle = 0x96C80000;
constexpr DWORD kSettingsExStyle = WS_EX_DLGMODALFRAME | WS_EX_TOOLWINDOW;  // 0x81
constexpr const wchar_t* kSettingsTitle = L"VOVEDIVAZE_SETTINGSDLG";
constexpr const wchar_t* kUnlimitedText = L"无限制";
constexpr const wchar_t* kDefaultLimitText = L"200";
constexpr UINT kSettingsResult = 1;

}  // namespace

CSettingsDlg::CSettingsDlg(HWND owner) : owner_(owner) {
    CDownLoadConfig& config = CDownLoadConfig::Instance();
    // Read once; changes to the config while the dialog is open are not seen.
    isLimit_ = config.isLimit.load();
    speed_ = config.speed.load();
    isOpen_ = config.isOpen.load();
}

CSettingsDlg::~CSettingsDlg() {
    // A quit message can end the modal run while the window still exists.
    if (m_hWnd && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
}

UINT CSettingsDlg::Open() {
    // Open returns 1 whether or not the window was created.
    if (!Create(owner_, kSettingsTitle, kSettingsStyle, kSettingsExStyle)) return kSettingsResult;
    ShowWindow(true);
    CenterWindow();
    ShowModal();
    return kSettingsResult;
}

void CSettingsDlg::InitWindow() {
    limitOption_ = SkinUI::FindControlAs<SkinUI::COptionUI>(m_PaintManager, L"optSpeed");
    speedEdit_ = SkinUI::FindControlAs<SkinUI::CEditUI>(m_PaintManager, L"txtSpeed");
    autorunOption_ = SkinUI::FindControlAs<SkinUI::COptionUI>(m_PaintManager, L"optOpenSelf");
    applyButton_ = SkinUI::FindControlAs<SkinUI::CButtonUI>(m_PaintManager, L"btnSubmit");
    cancelButton_ = SkinUI::FindControlAs<SkinUI::CButtonUI>(m_PaintManager, L"btnCancel");
    closeButton_ = SkinUI::FindControlAs<SkinUI::CButtonUI>(m_PaintManager, L"btnClose");
    // Without these three controls the layout's defaults stay, and Notify ignores every message.
    if (!limitOption_ || !speedEdit_ || !autorunOption_) return;

    // Limit on, e.g. speed_ 200, shows "200" in an editable field; limit off shows the unlimited
    // text in a disabled field, which the filter leaves alone because it only runs while the field
    // is enabled.
    if (isLimit_ != 0) {
        speedEdit_->SetText(std::to_wstring(speed_));
        speedEdit_->SetEnabled(true);
    } else {
        speedEdit_->SetText(kUnlimitedText);
        speedEdit_->SetEnabled(false);
    }
    limitOption_->Selected(isLimit_ != 0);
    autorunOption_->Selected(isOpen_ != 0);
    // With a limit the player most likely came to change it.
    m_PaintManager.SetInitialFocus(isLimit_ != 0 ? static_cast<SkinUI::CControlUI*>(speedEdit_) : applyButton_);
}

void CSettingsDlg::Notify(SkinUI::TNotifyUI& msg) {
    if (!msg.pSender || !limitOption_ || !speedEdit_ || !autorunOption_) return;
    if (msg.sType == L"click") {
        if (msg.pSender == limitOption_)
            OnLimitClick();
        else if (msg.pSender == applyButton_)
            OnApply();
        else if (msg.pSender == cancelButton_ || msg.pSender == closeButton_)
            Dismiss();
    } else if (msg.sType == L"textchanged" && msg.pSender == speedEdit_) {
        OnSpeedTextChanged();
    }
}

// The click arrives before the option toggles: selected means it is being
// switched off.
void CSettingsDlg::OnLimitClick() {
    if (limitOption_->IsSelected()) {
        speedEdit_->SetEnabled(false);
        speedEdit_->SetText(kUnlimitedText);
    } else {
        speedEdit_->SetEnabled(true);
        // Only the unlimited text is replaced by the default; a number left from before is kept.
        if (speedEdit_->GetText() == kUnlimitedText) speedEdit_->SetText(kDefaultLimitText);
    }
}

// Only the user's typing is filtered: "无限制" goes into the disabled field.
void CSettingsDlg::OnSpeedTextChanged() {
    if (!speedEdit_->IsEnabled()) return;
    FilterSpeedField(speedEdit_);
}

void CSettingsDlg::OnApply() {
    const bool limit = limitOption_->IsSelected();
    const std::wstring text = speedEdit_->GetText();
    int speed = 0;
    // With the limit off the field is not checked and a speed of 0 is saved.
    if (limit) {
        SpeedCheck check = CheckSpeedLimit(text);
        // An empty field gives kMissing and "2000" gives kOutOfRange; the message box blocks, then
        // the field is reselected for retyping while the dialog stays open.
        if (check != SpeedCheck::kOk) {
            ShowMessageBox(m_hWnd, SpeedCheckMessage(check));
            SelectSpeedField(m_PaintManager, speedEdit_);
            return;
        }
        speed = SpeedValue(text);
    }
    const bool open = autorunOption_->IsSelected();
    // Autorun is applied before the config is saved, whether or not it changed.
    SetAutorun(open);
    CDownLoadConfig::Instance().SaveSetting(limit ? 1 : 0, speed, open ? 1 : 0);
    ::ShowWindow(m_hWnd, SW_HIDE);
    Close(kSettingsResult);
}

void CSettingsDlg::Dismiss() {
    ::ShowWindow(m_hWnd, SW_HIDE);
    Close(kSettingsResult);
}

LRESULT CSettingsDlg::MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    // Escape dismisses like Cancel; any other message goes to the speed field's key handling,
    // whose result decides whether the window goes on to handle it.
    if (msg == WM_KEYDOWN && wParam == VK_ESCAPE) {
        Dismiss();
        handled = true;
    } else {
        handled = HandleSpeedFieldKey(speedEdit_, msg, wParam, lParam);
    }
    return 0;
}
