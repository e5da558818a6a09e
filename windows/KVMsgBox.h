#pragma once
// The skinned, modal message box through which every message reaches the
// user: a title, a greeting line, the message, and one or two buttons.
#include <windows.h>

#include <string>

#include "ui/WindowImplBase.h"
#include "windows/PopupGeometry.h"

namespace SkinUI {
class CButtonUI;
class CTextUI;
}  // namespace SkinUI

// Results of the modal run.
enum : UINT {
    kMsgBoxClosed = 0,  // close button or Escape
    kMsgBoxLeft = 1,
    kMsgBoxRight = 2,
};

class CKVMsgBox : public SkinUI::WindowImplBase {
public:
    explicit CKVMsgBox(const std::wstring& message);
    ~CKVMsgBox() override;

    // Set before the window is created.
    void SetRightText(const std::wstring& text) { rightText_ = text; }
    void SetCloseAllowed(bool allowed) { closeAllowed_ = allowed; }

    const std::wstring& Message() const { return message_; }

    // Creates the box owned by `owner`, centres it and runs it modally.
    UINT Run(HWND owner);

    // The box behind a native window of class "CSkinMsgBox", or null.
    static CKVMsgBox* FromWindow(HWND hWnd);

    void InitWindow() override;
    void Notify(SkinUI::TNotifyUI& msg) override;

protected:
    LPCWSTR GetWindowClass() const override { return L"CSkinMsgBox"; }
    std::wstring GetLayoutFileName() override { return L"msgbox.xml"; }
    LRESULT HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) override;
    void OnFinalMessage(HWND hWnd) override;

private:
    void FitWidthToMessage();

    std::wstring title_;
    std::wstring lineOne_;
    std::wstring message_;
    std::wstring leftText_;
    std::wstring rightText_;
    bool closeAllowed_ = true;

    SkinUI::CButtonUI* closeButton_ = nullptr;
    SkinUI::CButtonUI* leftButton_ = nullptr;
    SkinUI::CButtonUI* rightButton_ = nullptr;
    SkinUI::CTextUI* titleText_ = nullptr;
    SkinUI::CTextUI* lineOneText_ = nullptr;
    SkinUI::CTextUI* lineTwoText_ = nullptr;
};

// Shows `text` with the title "提示" and one "确定" button over `owner` and
// waits until the user closes it. The one way a message reaches the user.
UINT ShowMessageBox(HWND owner, const std::wstring& text);
