#pragma once
// The settings window: the download speed limit and whether the downloader
// starts with Windows. Unlike the exit prompt it stores what it applies.
#include <windows.h>

#include <string>

#include "ui/WindowImplBase.h"

namespace SkinUI {
class CButtonUI;
class CEditUI;
class COptionUI;
}  // namespace SkinUI

class CSettingsDlg : public SkinUI::WindowImplBase {
public:
    // Copies the current settings.
    explicit CSettingsDlg(HWND owner);
    ~CSettingsDlg() override;

    // Creates the dialog over its owner and runs it modally; every way of
    // closing returns 1.
    UINT Open();

    void InitWindow() override;
    void Notify(SkinUI::TNotifyUI& msg) override;
    LRESULT MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;

protected:
    LPCWSTR GetWindowClass() const override { return L"SettingsDlg"; }
    std::wstring GetLayoutFileName() override { return L"settings.xml"; }

private:
    void OnLimitClick();
    void OnSpeedTextChanged();
    void OnApply();
    void Dismiss();

    HWND owner_ = nullptr;
    int isLimit_ = 0;
    int speed_ = -1;
    int isOpen_ = 1;

    SkinUI::COptionUI* limitOption_ = nullptr;
    SkinUI::CEditUI* speedEdit_ = nullptr;
    SkinUI::COptionUI* autorunOption_ = nullptr;
    SkinUI::CButtonUI* applyButton_ = nullptr;
    SkinUI::CButtonUI* cancelButton_ = nullptr;
    SkinUI::CButtonUI* closeButton_ = nullptr;
};
