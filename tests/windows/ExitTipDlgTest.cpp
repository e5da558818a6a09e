// The exit prompt, created once over a recording owner and shown again and
// again: its radio pair, its reset, its checks and what confirming changes.
#include "windows/ExitTipDlg.h"

#include <gtest/gtest.h>

#include "SettingsTestSupport.h"
#include "WindowsTestSupport.h"
#include "base/AppMessages.h"
#include "base/Autorun.h"
#include "common/ScopedTestReset.h"
#include "service/StatReporter.h"

namespace {

using namespace wintest;

// True once a quit has been confirmed. The flag lives on the process-wide reporter, which is why
// the fixture's exit_ member resets it for every test.
bool ProgramExitRequested() { return CStatReporter::Instance().exitRequested != 0; }

// gtest builds a new fixture for each test, so each test gets one prompt over a fresh owner.
// Within a test the same prompt is shown, dismissed and shown again.
class ExitTipDlgTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureSkinPackage(); }
    // Restores the {0, -1, 1} settings every test starts from, so the settings a confirming test
    // applies do not reach the next test.
    void TearDown() override { ResetSettings({0, -1, 1}); }

    // Checks the handle before asking about visibility, so the check also holds before the prompt
    // has any window.
    bool Shown() { return prompt.GetHWND() && ::IsWindowVisible(prompt.GetHWND()); }
    // Waits until the window is visible, then drains pending messages so the layout has run before
    // any control is read.
    void Show() {
        prompt.ShowPrompt();
        ASSERT_TRUE(PumpUntil([&] { return Shown(); }));
        PumpPending();
    }
    // An ASSERT in this helper ends only the helper, not the calling test.
    void Cancel() {
        Click(prompt, L"btnCancel");
        ASSERT_TRUE(PumpUntil([&] { return !Shown(); }));
    }
    // The field is edited through a native edit box that appears only after a click, so the paste
    // waits for that box.
    void TypeSpeed(const std::wstring& text) {
        Click(prompt, L"txtSpeed");
        ASSERT_TRUE(PumpUntil([&] { return NativeEdit(prompt) != nullptr; }));
        PasteInto(prompt, text);
    }
    // The field the way a reset or the layout left it.
    std::wstring Field() { return ControlText(prompt, L"txtSpeed"); }
    // The state every showing must start in: the speed choice is selected, exit is not, and the
    // field is enabled.
    void ExpectLimitChosen() {
        EXPECT_TRUE(IsSelected(prompt, L"optSpeed"));
        EXPECT_FALSE(IsSelected(prompt, L"optExit"));
        EXPECT_TRUE(IsEnabled(prompt, L"txtSpeed"));
    }

    // A confirmed quit is process-wide; each test starts without one.
    testsupport::ScopedTestReset<CStatReporter> exit_{CStatReporter::Instance()};
    RecordingOwner owner;
    // Declared after owner so the owner exists when its handle is passed in, and is destroyed
    // after the prompt.
    CExitTipDlg prompt{owner.hwnd()};
};

// Clicking the selected choice keeps it selected, and the field is enabled only while the speed
// choice holds.
TEST_F(ExitTipDlgTest, TheTwoChoicesActAsARadioPair) {
    ResetSettings({0, -1, 1});
    Show();
    ExpectLimitChosen();
    // The prompt disables its owner while it is shown.
    EXPECT_FALSE(::IsWindowEnabled(owner.hwnd()));

    Click(prompt, L"optSpeed");  // already chosen: stays chosen
    ExpectLimitChosen();

    Click(prompt, L"optExit");
    EXPECT_TRUE(IsSelected(prompt, L"optExit"));
    EXPECT_FALSE(IsSelected(prompt, L"optSpeed"));
    EXPECT_FALSE(IsEnabled(prompt, L"txtSpeed"));

    Click(prompt, L"optExit");
    EXPECT_TRUE(IsSelected(prompt, L"optExit"));
    EXPECT_FALSE(IsSelected(prompt, L"optSpeed"));

    Click(prompt, L"optSpeed");
    ExpectLimitChosen();
    Cancel();
}

// Each pass picks exit and ticks open-self, then dismisses the prompt one of four ways. Reshowing
// must bring back the default choice and an unticked open-self.
TEST_F(ExitTipDlgTest, EveryShowingResetsTheChoiceAndCancelChangesNothing) {
    ResetSettings({0, -1, 0});
    SetAutorun(true);
    Show();
    wchar_t text[64] = {};
    ::GetClassNameW(prompt.GetHWND(), text, 64);
    EXPECT_STREQ(L"ExitTipDlg", text);
    ::GetWindowTextW(prompt.GetHWND(), text, 64);
    EXPECT_STREQ(L"VOVEDIVAZE_EXITTIPDLG", text);
    EXPECT_EQ(owner.hwnd(), ::GetWindow(prompt.GetHWND(), GW_OWNER));
    // Unticked because these settings end in 0.
    EXPECT_FALSE(IsSelected(prompt, L"optOpenSelf"));
    const HWND first = prompt.GetHWND();

    const wchar_t* ways[] = {L"btnCancel", L"btnClose", L"Escape", L"system close"};
    for (const wchar_t* way : ways) {
        Click(prompt, L"optExit");
        Click(prompt, L"optOpenSelf");
        const std::wstring how = way;
        // Escape arrives as a posted key. The system close arrives as WM_SYSCOMMAND with SC_CLOSE.
        if (how == L"Escape")
            PostKey(prompt.GetHWND(), VK_ESCAPE);
        else if (how == L"system close")  // Alt+F4
            ::PostMessageW(prompt.GetHWND(), WM_SYSCOMMAND, SC_CLOSE, 0);
        else
            Click(prompt, way);
        ASSERT_TRUE(PumpUntil([&] { return !Shown(); })) << way;
        EXPECT_TRUE(::IsWindowEnabled(owner.hwnd())) << way;
        // Dismissing never notifies the owner; only a confirm posts WM_EXIT_PROMPT_CLOSED.
        EXPECT_EQ(0, owner.Count(WM_EXIT_PROMPT_CLOSED)) << way;

        Show();
        EXPECT_EQ(first, prompt.GetHWND()) << way;  // hidden, not destroyed
        ExpectLimitChosen();
        EXPECT_FALSE(IsSelected(prompt, L"optOpenSelf")) << way;
        EXPECT_FALSE(::IsWindowEnabled(owner.hwnd())) << way;
    }
    Cancel();
    // After four dismissals the settings, the autorun value and the exit flag are all as they were
    // before the first.
    EXPECT_EQ((Settings{0, -1, 0}), InMemorySettings());
    EXPECT_TRUE(AutorunValuePresent());
    EXPECT_FALSE(ProgramExitRequested());
}

// With the limit off the field shows 200 first. Later showings keep the last text ("35a0" cut to
// "35"), but a limit that is on replaces it.
TEST_F(ExitTipDlgTest, FieldShowsTheLimitWhenOnElse200FirstAndTheLastTextLater) {
    ResetSettings({0, -1, 1});
    Show();
    EXPECT_EQ(L"200", Field());
    TypeSpeed(L"35a0");  // the letter and what follows it go
    EXPECT_EQ(L"35", Field());
    Cancel();

    Show();
    EXPECT_EQ(L"35", Field());
    Cancel();

    // Turning the limit on with 300 makes the next showing show 300, not the leftover "35".
    ResetSettings({1, 300, 1});
    Show();
    EXPECT_EQ(L"300", Field());
    Cancel();
}

// 1 and 1024 are the bounds: an empty field, 0 and 1025 are each refused with their own message,
// and the prompt stays open over a disabled owner.
TEST_F(ExitTipDlgTest, ConfirmRefusesMissingAndOutOfRangeSpeedsThenAppliesWithoutStoring) {
    ResetSettings({0, -1, 0});
    Show();
    struct {
        const wchar_t* text;
        const wchar_t* message;
    } refused[] = {
        {L"", L"请输入下载速度(1~1024)"},
        {L"0", L"下载速度为1~1024"},
        {L"1025", L"下载速度为1~1024"},
    };
    for (const auto& r : refused) {
        TypeSpeed(r.text);
        // The script clicks confirm, then expects a message box with exactly r.message.
        StepScript script;
        script.ThenClick(prompt, L"btnSubmit").ThenMessageBox(r.message);
        ASSERT_TRUE(script.Run()) << r.text;
        EXPECT_TRUE(Shown()) << r.text;
        EXPECT_FALSE(::IsWindowEnabled(owner.hwnd())) << r.text;
        EXPECT_EQ(0, owner.Count(WM_EXIT_PROMPT_CLOSED)) << r.text;
    }
    TypeSpeed(L"1024");
    // Open-self starts unticked here, so this click ticks it and the third value becomes 1.
    Click(prompt, L"optOpenSelf");
    Click(prompt, L"btnSubmit");
    // Exactly one closed notification reaches the owner.
    ASSERT_TRUE(PumpUntil([&] { return owner.Count(WM_EXIT_PROMPT_CLOSED) == 1; }));
    EXPECT_FALSE(Shown());
    EXPECT_TRUE(::IsWindowEnabled(owner.hwnd()));
    EXPECT_EQ((Settings{1, 1024, 1}), InMemorySettings());  // in effect at once
    EXPECT_FALSE(SettingStored());                          // but not stored
    EXPECT_EQ((Settings{0, -1, 1}), StoredSettings());
    EXPECT_TRUE(AutorunValuePresent());
    EXPECT_FALSE(ProgramExitRequested());
}

// Exit is requested only when the quit is confirmed, not when it is chosen. The same confirm
// unticks open-self, which removes the autorun value.
TEST_F(ExitTipDlgTest, ConfirmingQuitRequestsTheExitAndTellsTheOwner) {
    ResetSettings({1, 300, 1});
    SetAutorun(true);
    Show();
    // Open-self starts selected from the settings' final 1, so the click below unticks it.
    EXPECT_TRUE(IsSelected(prompt, L"optOpenSelf"));
    Click(prompt, L"optExit");
    Click(prompt, L"optOpenSelf");
    EXPECT_FALSE(ProgramExitRequested());
    Click(prompt, L"btnSubmit");
    ASSERT_TRUE(PumpUntil([&] { return owner.Count(WM_EXIT_PROMPT_CLOSED) == 1; }));
    EXPECT_TRUE(ProgramExitRequested());
    EXPECT_FALSE(Shown());
    EXPECT_TRUE(::IsWindowEnabled(owner.hwnd()));
    EXPECT_EQ((Settings{0, 300, 0}), InMemorySettings());  // speed from the field
    // The autorun value set above is gone because open-self was unticked.
    EXPECT_FALSE(AutorunValuePresent());
    EXPECT_FALSE(SettingStored());
}

}  // namespace
