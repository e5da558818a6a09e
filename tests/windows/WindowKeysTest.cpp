// The secondary windows used with the keyboard alone: where the focus
// starts, what Enter, Space and the arrows do, and the speed field's keys.
#include <gtest/gtest.h>

#include <string>

#include "SettingsTestSupport.h"
#include "WindowsTestSupport.h"
#include "base/AppMessages.h"
#include "common/ScopedTestReset.h"
#include "service/StatReporter.h"
#include "ui/EditUI.h"
#include "windows/ExitTipDlg.h"
#include "windows/KVMsgBox.h"
#include "windows/SettingsDlg.h"

namespace {

using namespace wintest;

// WM_KEYDOWN lParam for a fresh press: repeat count 1 with bit 30 (key already down) clear.
const LPARAM kFirstPress = 1;
// Bit 30 set marks the key as already down, which is an auto-repeat.
const LPARAM kRepeat = 0x40000001;
// Bits 30 and 31 set, as a WM_KEYUP carries.
const LPARAM kRelease = 0xC0000001;

// The name of the focused control of a window that holds `anyControl`.
std::wstring Focused(SkinUI::WindowImplBase& window, const wchar_t* anyControl = L"btnSubmit") {
    // Focus is kept per paint manager, so any control of the window leads to it; "(none)" means
    // nothing in the window is focused.
    SkinUI::CControlUI* focus = FindControl(window, anyControl)->GetManager()->GetFocus();
    return focus ? focus->GetName() : L"(none)";
}

std::wstring BoxText(HWND box) {
    // Text longer than 31 characters is cut, which is enough for the speed texts used here.
    wchar_t text[32] = {};
    ::GetWindowTextW(box, text, 32);
    return text;
}

DWORD Caret(HWND box) {
    DWORD start = 0, end = 0;
    ::SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // The selection end is where the caret sits when nothing is selected.
    return end;
}

// Characters as the keyboard's translation posts them to the focused box.
void PostChars(HWND box, const std::wstring& text) {
    // The characters are posted rather than sent, so they queue like keyboard input and are
    // handled only when PumpPending runs.
    for (wchar_t ch : text) ::PostMessageW(box, WM_CHAR, ch, 1);
    PumpPending();
}

// Fixture: one exit prompt owned by a RecordingOwner, with the settings put back to {0, -1, 1}
// after each test.
class ExitPromptKeys : public ::testing::Test {
protected:
    void SetUp() override { EnsureSkinPackage(); }
    void TearDown() override { ResetSettings({0, -1, 1}); }

    bool Shown() { return prompt.GetHWND() && ::IsWindowVisible(prompt.GetHWND()); }
    void Show() {
        prompt.ShowPrompt();
        // This waits for a focused control as well as visibility, because the tests check where
        // the focus starts.
        ASSERT_TRUE(PumpUntil([&] { return Shown() && Focused(prompt) != L"(none)"; }));
        PumpPending();
    }
    void Key(UINT key, LPARAM lParam = kFirstPress) {
        // While the native edit is open it holds the keyboard focus, so keys go to it; otherwise
        // they go to the prompt's window.
        HWND target = NativeEdit(prompt) ? NativeEdit(prompt) : prompt.GetHWND();
        ::PostMessageW(target, WM_KEYDOWN, key, lParam);
        PumpPending();
    }
    // The field open for typing, holding `text` with the caret at its end.
    HWND EditField(const std::wstring& text) {
        // Clicking the field opens its native edit. PasteInto replaces the whole text, and the
        // caret is then put at the end so later characters append.
        Click(prompt, L"txtSpeed");
        EXPECT_TRUE(PumpUntil([&] { return NativeEdit(prompt) != nullptr; }));
        PasteInto(prompt, text);
        HWND box = NativeEdit(prompt);
        ::SendMessageW(box, EM_SETSEL, text.size(), text.size());
        return box;
    }

    // This member is declared before owner and prompt, so it is constructed first and destroyed
    // last.
    testsupport::ScopedTestReset<CStatReporter> exit_{CStatReporter::Instance()};
    RecordingOwner owner;
    // Declared after owner, so the prompt is destroyed before the owner's window.
    CExitTipDlg prompt{owner.hwnd()};
};

}  // namespace

TEST_F(ExitPromptKeys, StartsOnConfirmEveryShowingAndEnterConfirmsOnce) {
    ResetSettings({1, 300, 1});
    Show();
    EXPECT_EQ(L"btnSubmit", Focused(prompt));
    // Enter on another push button presses that one: here cancel.
    Key(VK_TAB);
    ASSERT_EQ(L"btnCancel", Focused(prompt));
    Key(VK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return !Shown(); }));
    // Cancel closes the prompt without telling the owner that it closed.
    EXPECT_EQ(0, owner.Count(WM_EXIT_PROMPT_CLOSED));

    Show();
    // The focus goes back to confirm on a new showing, even though cancel had it last time.
    EXPECT_EQ(L"btnSubmit", Focused(prompt));
    Key(VK_RETURN);
    // The auto-repeat must not confirm a second time; the count of 1 below proves this.
    Key(VK_RETURN, kRepeat);
    ASSERT_TRUE(PumpUntil([&] { return !Shown(); }));
    PumpPending();
    EXPECT_EQ(1, owner.Count(WM_EXIT_PROMPT_CLOSED));
    // Confirming with the field as prefilled keeps the 300 set by ResetSettings.
    EXPECT_EQ(300, InMemorySettings().speed);
}

TEST_F(ExitPromptKeys, TabSkipsTheTitlePictureAndArrowsSwitchTheChoice) {
    ResetSettings({0, -1, 1});
    Show();
    // From the close button in the title, Tab goes on into the body: the
    // title picture before it is no stop.
    FindControl(prompt, L"btnClose")->SetFocus();
    // Tab walks the body in this order and wraps from cancel back to the close button.
    const wchar_t* order[] = {L"optSpeed", L"txtSpeed", L"optExit", L"optOpenSelf",
                              L"btnSubmit", L"btnCancel", L"btnClose"};
    for (const wchar_t* name : order) {
        Key(VK_TAB);
        EXPECT_EQ(name, Focused(prompt));
    }

    FindControl(prompt, L"optSpeed")->SetFocus();
    PumpPending();
    // Moving the choice to optExit also disables the speed field; Up below enables it again.
    Key(VK_DOWN);
    EXPECT_EQ(L"optExit", Focused(prompt));
    EXPECT_TRUE(IsSelected(prompt, L"optExit"));
    EXPECT_FALSE(IsSelected(prompt, L"optSpeed"));
    EXPECT_FALSE(IsEnabled(prompt, L"txtSpeed"));
    Key(VK_UP);
    EXPECT_EQ(L"optSpeed", Focused(prompt));
    EXPECT_TRUE(IsSelected(prompt, L"optSpeed"));
    EXPECT_FALSE(IsSelected(prompt, L"optExit"));
    EXPECT_TRUE(IsEnabled(prompt, L"txtSpeed"));
    // Space on a chosen radio option keeps it chosen, once on the release.
    Key(VK_SPACE);
    // Press, repeat and release reach the option; it stays chosen and is not toggled off.
    Key(VK_SPACE, kRepeat);
    ::PostMessageW(prompt.GetHWND(), WM_KEYUP, VK_SPACE, kRelease);
    PumpPending();
    EXPECT_TRUE(IsSelected(prompt, L"optSpeed"));
    EXPECT_FALSE(IsSelected(prompt, L"optExit"));
}

TEST_F(ExitPromptKeys, TheFieldTakesDigitsOnlyWithTheCaretWhereThePlayerTyped) {
    ResetSettings({0, -1, 1});
    Show();
    struct Case {
        const char* what;
        std::wstring typed;  // posted as typed characters
        std::wstring pasted;  // or pasted over the whole field
        std::wstring then;    // typed afterwards
        std::wstring expected;
    } cases[] = {
        {"a letter typed", L"12a", L"", L"3", L"123"},
        {"a letter pasted", L"", L"12a", L"3", L"123"},
        {"full-width typed", L"３００", L"", L"", L"300"},
        {"full-width pasted (input method)", L"", L"３０", L"５", L"305"},
        {"letters only", L"abc", L"", L"7", L"7"},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty field.
        HWND box = EditField(L"");
        // Any paste goes first, then the typed characters, then those typed afterwards.
        if (!c.pasted.empty()) PasteInto(prompt, c.pasted);
        PostChars(box, c.typed);
        PostChars(box, c.then);
        EXPECT_EQ(c.expected, BoxText(box)) << c.what;
        EXPECT_EQ(c.expected, ControlText(prompt, L"txtSpeed")) << c.what;
        // After filtering, the caret sits at the end of the kept text, so the caret position
        // equals the expected length.
        EXPECT_EQ(c.expected.size(), Caret(box)) << c.what;
    }
    // A digit typed in the middle stays in the middle, the caret after it.
    HWND box = EditField(L"124");
    ::SendMessageW(box, EM_SETSEL, 1, 1);
    PostChars(box, L"x5");
    // The 'x' is dropped and '5' goes in at caret 1: "1" + "5" + "24".
    EXPECT_EQ(L"1524", BoxText(box));
    EXPECT_EQ(2u, Caret(box));
}

// Up and Down step by 1, Page Up and Page Down by 10, clamped to 1..1024: 1020 + 10 gives 1024, 5
// - 10 gives 1, and Up on an empty field gives 1.
TEST_F(ExitPromptKeys, ArrowAndPageKeysStepTheFieldWithinOneTo1024) {
    ResetSettings({0, -1, 1});
    Show();
    struct Case {
        std::wstring start;
        UINT key;
        std::wstring expected;
    } cases[] = {
        {L"200", VK_UP, L"201"},   {L"200", VK_DOWN, L"199"}, {L"200", VK_PRIOR, L"210"},
        {L"200", VK_NEXT, L"190"}, {L"1", VK_DOWN, L"1"},     {L"1024", VK_UP, L"1024"},
        {L"1020", VK_PRIOR, L"1024"}, {L"5", VK_NEXT, L"1"}, {L"", VK_UP, L"1"},
    };
    for (const Case& c : cases) {
        HWND box = EditField(c.start);
        Key(c.key);
        // The failure message names the start text's length and the key code.
        EXPECT_EQ(c.expected, BoxText(box)) << c.start.size() << " " << c.key;
        EXPECT_EQ(c.expected, ControlText(prompt, L"txtSpeed"));
    }
}

TEST_F(ExitPromptKeys, EnterInTheFieldConfirmsAndARefusedValueIsSelectedForRetyping) {
    ResetSettings({0, -1, 1});
    Show();
    HWND box = EditField(L"0");
    // The script's steps run from a timer while Run pumps messages, so they can answer the modal
    // message box that Enter opens.
    StepScript script;
    script.Do([&] { ::PostMessageW(box, WM_KEYDOWN, VK_RETURN, kFirstPress); });
    script.ThenMessageBox(L"下载速度为1~1024");
    // After the box closes, the field's native edit must be open and focused again.
    script.WaitFor([&] { return NativeEdit(prompt) != nullptr && ::GetFocus() == NativeEdit(prompt); });
    ASSERT_TRUE(script.Run());
    HWND again = NativeEdit(prompt);
    // start begins at 99 so that an EM_GETSEL that writes nothing fails the check.
    DWORD start = 99, end = 0;
    ::SendMessageW(again, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(0u, start);
    // The whole refused "0" (0..1) is selected, so typing "64" replaces it.
    EXPECT_EQ(1u, end);
    EXPECT_TRUE(Shown());
    PostChars(again, L"64");
    EXPECT_EQ(L"64", BoxText(again));
    ::PostMessageW(again, WM_KEYDOWN, VK_RETURN, kFirstPress);
    ASSERT_TRUE(PumpUntil([&] { return !Shown(); }));
    EXPECT_EQ(64, InMemorySettings().speed);
    // Only the accepted Enter reports the close; the refused one did not.
    EXPECT_EQ(1, owner.Count(WM_EXIT_PROMPT_CLOSED));
}

// ---- Modal windows ----

TEST(MsgBoxKeys, StartsOnConfirmSoEnterOrSpaceGivesOne) {
    // The message box runs its own modal loop in Run, so the script drives it from its timer.
    EnsureSkinPackage();
    RecordingOwner owner;
    struct Case {
        const char* how;
        UINT key;
    } cases[] = {{"Enter", VK_RETURN}, {"Space", VK_SPACE}};
    for (const Case& c : cases) {
        CKVMsgBox box(L"请检查网络连接是否通畅");
        std::wstring focus;
        StepScript script;
        // This waits until the visible message box window belongs to this box, not to one left
        // from an earlier case.
        script.WaitFor([&] { return CKVMsgBox::FromWindow(FindThreadWindow(L"CSkinMsgBox")) == &box; });
        script.WaitFor([&] { return FindControl(box, L"butLeft")->GetManager()->GetFocus() != nullptr; });
        // Press, repeat and release are posted together; the result must still be the left button,
        // given once.
        script.Do([&] {
            focus = FindControl(box, L"butLeft")->GetManager()->GetFocus()->GetName();
            ::PostMessageW(box.GetHWND(), WM_KEYDOWN, c.key, kFirstPress);
            ::PostMessageW(box.GetHWND(), WM_KEYDOWN, c.key, kRepeat);
            ::PostMessageW(box.GetHWND(), WM_KEYUP, c.key, kRelease);
        });
        // 99 so that a result Run never set fails the check.
        UINT result = 99;
        EXPECT_TRUE(script.RunWhile([&] { result = box.Run(owner.hwnd()); })) << c.how;
        EXPECT_EQ(L"butLeft", focus) << c.how;
        EXPECT_EQ(kMsgBoxLeft, result) << c.how;
    }
}

// With a limit set, the focus starts in the field, Down steps 300 to 299 and Enter applies it.
// Without a limit, the focus starts on apply and the stored speed comes out as 0.
TEST(SettingsKeys, StartsOnTheFieldWithALimitElseOnApplyAndEnterApplies) {
    EnsureSkinPackage();
    RecordingOwner owner;
    struct Case {
        Settings before;
        const wchar_t* firstFocus;
        Settings stored;
    } cases[] = {
        {{1, 300, 1}, L"txtSpeed", {1, 299, 1}},  // Down in the field, then Enter
        {{0, -1, 1}, L"btnSubmit", {0, 0, 1}},
    };
    for (const Case& c : cases) {
        ResetSettings(c.before);
        CSettingsDlg dlg(owner.hwnd());
        std::wstring focus;
        StepScript script;
        script.WaitFor([&] { return dlg.GetHWND() && ::IsWindowVisible(dlg.GetHWND()); });
        script.WaitFor([&] { return FindControl(dlg, L"txtSpeed")->GetManager()->GetFocus() != nullptr; });
        script.Do([&] {
            focus = FindControl(dlg, L"txtSpeed")->GetManager()->GetFocus()->GetName();
            // Keys go to the native edit while one is open, since it then has the keyboard focus.
            HWND target = NativeEdit(dlg) ? NativeEdit(dlg) : dlg.GetHWND();
            ::PostMessageW(target, WM_KEYDOWN, VK_DOWN, kFirstPress);
            ::PostMessageW(target, WM_KEYDOWN, VK_RETURN, kFirstPress);
        });
        // Open blocks in the dialog's modal loop while the script posts the keys from its timer.
        EXPECT_TRUE(script.RunWhile([&] { dlg.Open(); }));
        EXPECT_EQ(c.firstFocus, focus);
        // StoredSettings reads back what was saved, not the in-memory copy.
        EXPECT_EQ(c.stored, StoredSettings());
    }
    // Leaves the settings as the other tests expect them.
    ResetSettings({0, -1, 1});
}
