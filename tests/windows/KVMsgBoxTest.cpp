// The message box as a real modal window over a real owner, driven by posted
// input from steps that run inside its modal loop.
#include "windows/KVMsgBox.h"

#include <gtest/gtest.h>

#include "WindowsTestSupport.h"

namespace {

using namespace wintest;

const wchar_t kShortText[] = L"请检查网络连接是否通畅";
const wchar_t kLongText[] =
    L"下载地址获取失败，请检查您的网络连接是否通畅，关闭防火墙或安全软件的拦截后重新启动下载器，如仍无法下载"
    L"请联系客服。";

CKVMsgBox* OpenBox() { return CKVMsgBox::FromWindow(FindThreadWindow(L"CSkinMsgBox")); }

SIZE WindowSize(HWND hWnd) {
    RECT rc = {};
    ::GetWindowRect(hWnd, &rc);
    return {rc.right - rc.left, rc.bottom - rc.top};
}

class MsgBoxTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureSkinPackage(); }

    // Runs `box` modally over the owner; `act` runs once the box is open
    // and starts closing it.
    UINT RunBox(CKVMsgBox& box, const std::function<void(CKVMsgBox&)>& act) {
        UINT result = 99;
        StepScript script;
        script.Then([&] { return OpenBox() == &box; });
        script.Then([&] {
            act(box);
            return true;
        });
        EXPECT_TRUE(script.RunWhile([&] { result = box.Run(owner.hwnd()); }));
        return result;
    }

    RecordingOwner owner;
};

TEST_F(MsgBoxTest, ShowsTheMessageIndentedWithOneButtonOverADisabledOwner) {
    bool ownerEnabledWhileOpen = true;
    std::wstring className, title;
    DWORD style = 0, exStyle = 0;
    UINT result = 99;
    StepScript script;
    script.Then([&] { return OpenBox() != nullptr; });
    script.Then([&] {
        CKVMsgBox& box = *OpenBox();
        HWND hWnd = box.GetHWND();
        wchar_t text[64] = {};
        ::GetClassNameW(hWnd, text, 64);
        className = text;
        ::GetWindowTextW(hWnd, text, 64);
        title = text;
        style = ::GetWindowLongW(hWnd, GWL_STYLE);
        exStyle = ::GetWindowLongW(hWnd, GWL_EXSTYLE);
        ownerEnabledWhileOpen = ::IsWindowEnabled(owner.hwnd()) != FALSE;
        EXPECT_EQ(kShortText, box.Message());
        EXPECT_EQ(L"提示", ControlText(box, L"title"));
        EXPECT_EQ(L"", ControlText(box, L"lineOne"));  // the layout's greeting never shows
        EXPECT_EQ(std::wstring(L"<x 32><f 3>") + kShortText + L"</f>", ControlText(box, L"lineTwo"));
        EXPECT_EQ(L"确定", ControlText(box, L"butLeft"));
        EXPECT_FALSE(FindControl(box, L"butRight")->IsVisible());
        EXPECT_TRUE(IsEnabled(box, L"closebtn"));
        // The leading spacer takes the free width, the 10-pixel gap stays:
        // the one button ends 10 pixels before the row's right end.
        RECT button = FindControl(box, L"butLeft")->GetPos();
        RECT row = FindControl(box, L"butLeft")->GetParent()->GetPos();
        EXPECT_EQ(row.right - 10, button.right);
        EXPECT_EQ(115, button.right - button.left);
        PostKey(hWnd, VK_ESCAPE);
        return true;
    });
    ASSERT_TRUE(script.RunWhile([&] { result = ShowMessageBox(owner.hwnd(), kShortText); }));
    EXPECT_EQ(kMsgBoxClosed, result);
    EXPECT_EQ(L"CSkinMsgBox", className);
    EXPECT_EQ(L"提示", title);
    EXPECT_EQ(0x16000000u, style & 0x16000000u);  // pop-up, visible, clip children
    EXPECT_EQ(0u, style & WS_CAPTION);            // the caption bits go on creation
    // Created with 0x180; the system drops the raised edge with the caption.
    EXPECT_EQ(static_cast<DWORD>(WS_EX_TOOLWINDOW), exStyle & WS_EX_TOOLWINDOW);
    EXPECT_FALSE(ownerEnabledWhileOpen);
    EXPECT_TRUE(::IsWindowEnabled(owner.hwnd()));
    EXPECT_EQ(nullptr, FindThreadWindow(L"CSkinMsgBox"));
}

struct WidthCase {
    const wchar_t* text;
    const wchar_t* rightText;
    int minWidth;
    int maxWidth;
};

TEST_F(MsgBoxTest, WidthFollowsTheMeasuredMessageAboveItsFloorAndHeightStays) {
    const WidthCase cases[] = {
        {kShortText, L"", 350, 350},
        {kShortText, L"取消", 420, 420},
        {kLongText, L"", 351, 450},  // wraps within the measured width
    };
    for (const WidthCase& c : cases) {
        CKVMsgBox box(c.text);
        box.SetRightText(c.rightText);
        SIZE size = {};
        UINT result = RunBox(box, [&](CKVMsgBox& open) {
            size = WindowSize(open.GetHWND());
            PostKey(open.GetHWND(), VK_ESCAPE);
        });
        EXPECT_EQ(kMsgBoxClosed, result) << c.text;
        EXPECT_GE(size.cx, c.minWidth) << c.text;
        EXPECT_LE(size.cx, c.maxWidth) << c.text;
        EXPECT_EQ(190, size.cy) << c.text;
    }
}

struct CloseCase {
    const wchar_t* how;  // control clicked, or "Escape"
    UINT result;
};

TEST_F(MsgBoxTest, EachWayOfClosingGivesItsResult) {
    const CloseCase cases[] = {
        {L"Escape", kMsgBoxClosed},
        {L"closebtn", kMsgBoxClosed},
        {L"butLeft", kMsgBoxLeft},
        {L"butRight", kMsgBoxRight},
    };
    for (const CloseCase& c : cases) {
        CKVMsgBox box(kShortText);
        box.SetRightText(L"取消");
        UINT result = 99;
        StepScript script;
        script.Then([&] { return OpenBox() == &box; });
        if (std::wstring(c.how) == L"Escape") {
            script.Then([&] {
                PostKey(box.GetHWND(), VK_ESCAPE);
                return true;
            });
        } else {
            script.Then([&] {
                PostPress(box, c.how);
                return true;
            });
            script.Then([&] {
                PostRelease(box, c.how);
                return true;
            });
        }
        ASSERT_TRUE(script.RunWhile([&] { result = box.Run(owner.hwnd()); })) << c.how;
        EXPECT_EQ(c.result, result) << c.how;
    }
}

TEST_F(MsgBoxTest, WithoutCloseAllowedEscapeAndTheCloseButtonDoNothing) {
    CKVMsgBox box(kShortText);
    box.SetCloseAllowed(false);
    UINT result = RunBox(box, [&](CKVMsgBox& open) {
        EXPECT_FALSE(IsEnabled(open, L"closebtn"));
        // Posted in order: had Escape closed the box, the result would be 0.
        PostKey(open.GetHWND(), VK_ESCAPE);
        PostPress(open, L"closebtn");
        PostRelease(open, L"closebtn");
        PostPress(open, L"butLeft");
        PostRelease(open, L"butLeft");
    });
    EXPECT_EQ(kMsgBoxLeft, result);
}

}  // namespace
