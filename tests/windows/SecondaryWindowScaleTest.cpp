// The secondary windows at the screen's DPI, over an owner on the same
// screen. Run at 96 DPI with the other window tests, and again in sessions
// whose screens have 144 and 192 DPI.
#include <gtest/gtest.h>

#include "SettingsTestSupport.h"
#include "WindowsTestSupport.h"
#include "ui/DpiScale.h"
#include "ui/WindowDpi.h"
#include "windows/ExitTipDlg.h"
#include "windows/KVMsgBox.h"
#include "windows/SettingsDlg.h"
#include "windows/TrayMenuDlg.h"

namespace {

using namespace wintest;

SIZE WindowSize(HWND hWnd) {
    RECT rc = {};
    ::GetWindowRect(hWnd, &rc);
    return {rc.right - rc.left, rc.bottom - rc.top};
}

// The DPI the session's screens have: 96 unless the session was made for another.
int SessionDpi() {
    wchar_t value[16] = {};
    return ::GetEnvironmentVariableW(L"KV_WINE_DPI", value, 16) ? _wtoi(value) : 96;
}

class SecondaryWindowScale : public ::testing::Test {
protected:
    void SetUp() override { EnsureSkinPackage(); }
    void TearDown() override { ResetSettings({0, -1, 1}); }

    SkinUI::CDpiScale OwnerScale() { return SkinUI::CDpiScale(SkinUI::WindowDpi(owner.hwnd())); }

    RecordingOwner owner;
};

TEST_F(SecondaryWindowScale, TheMessageBoxOpensAtItsOwnersScaleWithItsFloorScaled) {
    const SkinUI::CDpiScale scale = OwnerScale();
    EXPECT_EQ(SessionDpi(), scale.Dpi());
    CKVMsgBox box(L"\u8bf7\u68c0\u67e5\u7f51\u7edc\u8fde\u63a5\u662f\u5426\u901a\u7545");
    box.SetRightText(L"\u53d6\u6d88");
    SIZE size = {};
    int dpi = 0;
    StepScript script;
    script.Then([&] { return CKVMsgBox::FromWindow(FindThreadWindow(L"CSkinMsgBox")) == &box; });
    script.Then([&] {
        size = WindowSize(box.GetHWND());
        dpi = SkinUI::WindowDpi(box.GetHWND());
        PostKey(box.GetHWND(), VK_ESCAPE);
        return true;
    });
    ASSERT_TRUE(script.RunWhile([&] { box.Run(owner.hwnd()); }));
    EXPECT_EQ(scale.Dpi(), dpi);
    EXPECT_EQ(scale.Scale(420), size.cx);  // a short message: the floor with two buttons
    EXPECT_EQ(scale.Scale(190), size.cy);
}

TEST_F(SecondaryWindowScale, TheSettingsWindowOpensAtItsOwnersScale) {
    const SkinUI::CDpiScale scale = OwnerScale();
    CSettingsDlg dlg(owner.hwnd());
    SIZE size = {};
    StepScript script;
    script.WaitFor([&] { return ::IsWindowVisible(dlg.GetHWND()) && FindControl(dlg, L"txtSpeed"); })
        .Do([&] { size = WindowSize(dlg.GetHWND()); })
        .Do([&] { PostPress(dlg, L"btnCancel"); })
        .Do([&] { PostRelease(dlg, L"btnCancel"); });
    ASSERT_TRUE(script.RunWhile([&] { dlg.Open(); }));  // the click at the scaled button closed it
    EXPECT_EQ(scale.Scale(460), size.cx);
    EXPECT_EQ(scale.Scale(305), size.cy);
}

TEST_F(SecondaryWindowScale, TheExitPromptOpensAtItsOwnersScaleAndTakesClicks) {
    const SkinUI::CDpiScale scale = OwnerScale();
    CExitTipDlg prompt(owner.hwnd());
    prompt.ShowPrompt();
    ASSERT_TRUE(PumpUntil([&] { return prompt.GetHWND() && ::IsWindowVisible(prompt.GetHWND()); }));
    PumpPending();
    const SIZE size = WindowSize(prompt.GetHWND());
    EXPECT_EQ(scale.Scale(460), size.cx);
    EXPECT_EQ(scale.Scale(200), size.cy);
    Click(prompt, L"btnCancel");
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindowVisible(prompt.GetHWND()); }));
}

TEST_F(SecondaryWindowScale, TheTrayMenuIsPlacedWithItsScaledSize) {
    const SkinUI::CDpiScale scale = OwnerScale();
    RECT work = {};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const POINT cursor = {(work.left + work.right) / 2, (work.top + work.bottom) / 2};
    ::SetCursorPos(cursor.x, cursor.y);
    HWND menu = CTrayMenuDlg::Open(owner.hwnd());
    ASSERT_NE(nullptr, menu);
    // The placement as Open leaves it: a focus change the desktop delivers
    // late may close the menu once messages are pumped, as it should, and
    // must not pass for a placement fault (an empty rectangle).
    RECT rc = {};
    ::GetWindowRect(menu, &rc);
    EXPECT_EQ(scale.Scale(174), rc.right - rc.left);
    EXPECT_EQ(scale.Scale(28), rc.bottom - rc.top);
    EXPECT_EQ(cursor.x, rc.left);
    EXPECT_EQ(cursor.y - scale.Scale(28) - 10, rc.top);  // still 10 pixels above the pointer
    ::DestroyWindow(menu);
    PumpPending();
}

}  // namespace
