/*
 * Builds and runs a skinned modal message box. The constructor stores the texts, Run creates the
 * window over its owner, centres it and blocks in ShowModal, and InitWindow, called during
 * creation, looks up the layout's controls and copies the stored texts into them. The object
 * pointer is attached to the window as a property, so FromWindow can recover the box from a bare
 * handle until OnFinalMessage removes it. Notify and the Escape handler end the modal run with one
 * of the kMsgBox results, which Run returns, so the setters only count when called before Run.
 */
#include "windows/KVMsgBox.h"

#include "ui/ButtonUI.h"
#include "ui/ControlLookup.h"
#include "ui/TextUI.h"

namespace {

constexpr DWORD kMsgBoxStyle = 0x96C80000;
constexpr DWORD kMsgBoxExStyle = WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE;  // 0x180
constexpr const wchar_t* kDefaultTitle = L"提示";
constexpr const wchar_t* kDefaultLeftText = L"确定";
constexpr const wchar_t* kObjectProperty = L"CKVMsgBox";
constexpr int kMeasureExtent = 450;

}  // namespace

CKVMsgBox::CKVMsgBox(const std::wstring& message)
    : title_(kDefaultTitle), message_(message), leftText_(kDefaultLeftText) {}

CKVMsgBox::~CKVMsgBox() {
    // A quit message can end the modal run while the window still exists.
    if (m_hWnd && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
}

UINT CKVMsgBox::Run(HWND owner) {
    // A failed Create returns kMsgBoxClosed, the same result as the close button.
    if (!Create(owner, kDefaultTitle, kMsgBoxStyle, kMsgBoxExStyle)) return kMsgBoxClosed;
    CenterWindow();
    return ShowModal();
}

CKVMsgBox* CKVMsgBox::FromWindow(HWND hWnd) {
    // A null handle gives null without a lookup, and a window without the property also gives
    // null.
    return hWnd ? static_cast<CKVMsgBox*>(::GetPropW(hWnd, kObjectProperty)) : nullptr;
}

void CKVMsgBox::InitWindow() {
    ::SetPropW(m_hWnd, kObjectProperty, this);
    closeButton_ = SkinUI::FindControlAs<SkinUI::CButtonUI>(m_PaintManager, L"closebtn");
    leftButton_ = SkinUI::FindControlAs<SkinUI::CButtonUI>(m_PaintManager, L"butLeft");
    rightButton_ = SkinUI::FindControlAs<SkinUI::CButtonUI>(m_PaintManager, L"butRight");
    titleText_ = SkinUI::FindControlAs<SkinUI::CTextUI>(m_PaintManager, L"title");
    lineOneText_ = SkinUI::FindControlAs<SkinUI::CTextUI>(m_PaintManager, L"lineOne");
    lineTwoText_ = SkinUI::FindControlAs<SkinUI::CTextUI>(m_PaintManager, L"lineTwo");

    if (closeButton_) closeButton_->SetEnabled(closeAllowed_);
    if (titleText_) titleText_->SetText(title_);
    if (lineOneText_) lineOneText_->SetText(lineOne_);
    if (lineTwoText_) lineTwoText_->SetText(L"<x 32><f 3>" + message_ + L"</f>");
    // Runs after the message is set so the measurement sees the final text; it reads rightText_
    // itself to choose the minimum width.
    FitWidthToMessage();
    if (leftButton_) leftButton_->SetText(leftText_.empty() ? kDefaultLeftText : leftText_);
    if (rightButton_) {
        rightButton_->SetText(rightText_);
        // The right button shows only when a label was given, the same test MsgBoxWidth uses to
        // pick 420 over 350.
        rightButton_->SetVisible(!rightText_.empty());
    }
    m_PaintManager.SetInitialFocus(leftButton_);
}

void CKVMsgBox::FitWidthToMessage() {
    int measured = 0;
    // Measured within a 450 by 450 bound; with no text control the width stays 0 and the minimum
    // wins, e.g. 300 measured with one button at 96 DPI gives max(300, 350) = 350. Only the width
    // changes; the layout's height is kept.
    if (lineTwoText_) measured = lineTwoText_->EstimateSize({kMeasureExtent, kMeasureExtent}).cx;
    RECT rc = {};
    ::GetWindowRect(m_hWnd, &rc);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, MsgBoxWidth(measured, !rightText_.empty(), m_PaintManager.GetDpi()),
                   rc.bottom - rc.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CKVMsgBox::Notify(SkinUI::TNotifyUI& msg) {
    if (msg.sType != L"click" || !msg.pSender) return;
    if (msg.pSender == closeButton_)
        Close(kMsgBoxClosed);
    else if (msg.pSender == leftButton_)
        Close(kMsgBoxLeft);
    else if (msg.pSender == rightButton_)
        Close(kMsgBoxRight);
}

LRESULT CKVMsgBox::HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM /*lParam*/, BOOL& handled) {
    // Escape does nothing while closing is disallowed, matching the disabled close button.
    if (msg == WM_KEYDOWN && wParam == VK_ESCAPE && closeAllowed_) {
        Close(kMsgBoxClosed);
        handled = TRUE;
        return 0;
    }
    handled = FALSE;
    return 0;
}

void CKVMsgBox::OnFinalMessage(HWND hWnd) {
    ::RemovePropW(hWnd, kObjectProperty);
    WindowImplBase::OnFinalMessage(hWnd);
}

UINT ShowMessageBox(HWND owner, const std::wstring& text) {
    // The box lives on the stack; ShowModal blocks until it closes, and the destructor destroys
    // the window if it still exists.
    CKVMsgBox box(text);
    return box.Run(owner);
}
