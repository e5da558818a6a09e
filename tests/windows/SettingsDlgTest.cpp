// The settings window as a real modal dialog over a real owner: its fields,
// the speed checks with their message boxes, and what it stores.
#include "windows/SettingsDlg.h"

#include <gtest/gtest.h>

#include "SettingsTestSupport.h"
#include "WindowsTestSupport.h"
#include "base/Autorun.h"

namespace {

using namespace wintest;

// Each test builds a StepScript whose steps run inside the dialog's modal loop. Clicks are posted
// as a press and a release, so the dialog's own loop handles them.
class SettingsDlgTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureSkinPackage(); }
    void TearDown() override { ResetSettings({0, -1, 1}); }

    // Opens a dialog over the owner and runs the script inside its modal
    // run; the dialog's result.
    UINT RunDialog(StepScript& script) {
        // The dialog lives on this frame; steps reach it through dialog, which is valid only until
        // Open returns.
        CSettingsDlg dlg(owner.hwnd());
        dialog = &dlg;
        UINT result = 99;
        // Fails the test if the script does not report success while Open blocks.
        EXPECT_TRUE(script.RunWhile([&] { result = dlg.Open(); }));
        // Cleared so that DialogShown gives false afterwards instead of reading a destroyed
        // dialog.
        dialog = nullptr;
        return result;
    }

    // The dialog under test; valid while RunDialog runs.
    SkinUI::WindowImplBase& Dlg() { return *dialog; }
    bool DialogShown() { return dialog && ::IsWindowVisible(dialog->GetHWND()); }

    // Later steps look controls up by name, so they wait until the window is visible and txtSpeed
    // exists.
    StepScript& Opened(StepScript& script) {
        return script.WaitFor([this] { return DialogShown() && FindControl(Dlg(), L"txtSpeed"); });
    }
    StepScript& TypeSpeed(StepScript& script, const std::wstring& text) {
        script.Do([this] { PostPress(Dlg(), L"txtSpeed"); });
        script.Do([this] { PostRelease(Dlg(), L"txtSpeed"); });
        script.WaitFor([this] { return NativeEdit(Dlg()) != nullptr; });
        // text is captured by value because the step runs later, inside the modal loop, after the
        // caller's argument may be gone.
        return script.Do([this, text] { PasteInto(Dlg(), text); });
    }
    StepScript& Click(StepScript& script, const wchar_t* name) {
        script.Do([this, name] { PostPress(Dlg(), name); });
        return script.Do([this, name] { PostRelease(Dlg(), name); });
    }

    RecordingOwner owner;
    CSettingsDlg* dialog = nullptr;
};

// Ticking the limit always fills in 200, even after 35 was typed. Unticking shows "无限制" in a
// disabled field.
TEST_F(SettingsDlgTest, LimitCheckBoxSwitchesTheFieldBetweenUnlimitedAnd200) {
    ResetSettings({0, -1, 1});
    bool ownerEnabled = true;
    std::wstring className, title;
    StepScript script;
    Opened(script).Do([&] {
        wchar_t text[64] = {};
        ::GetClassNameW(Dlg().GetHWND(), text, 64);
        className = text;
        ::GetWindowTextW(Dlg().GetHWND(), text, 64);
        title = text;
        // Read inside the step because the owner is enabled again once Open returns.
        ownerEnabled = ::IsWindowEnabled(owner.hwnd()) != FALSE;
        EXPECT_EQ(L"无限制", ControlText(Dlg(), L"txtSpeed"));
        EXPECT_FALSE(IsEnabled(Dlg(), L"txtSpeed"));
        EXPECT_FALSE(IsSelected(Dlg(), L"optSpeed"));
        EXPECT_TRUE(IsSelected(Dlg(), L"optOpenSelf"));
    });
    Click(script, L"optSpeed").Do([&] {
        EXPECT_EQ(L"200", ControlText(Dlg(), L"txtSpeed"));
        EXPECT_TRUE(IsEnabled(Dlg(), L"txtSpeed"));
        EXPECT_TRUE(IsSelected(Dlg(), L"optSpeed"));
    });
    TypeSpeed(script, L"35").Do([&] { EXPECT_EQ(L"35", ControlText(Dlg(), L"txtSpeed")); });
    Click(script, L"optSpeed").Do([&] {
        EXPECT_EQ(L"无限制", ControlText(Dlg(), L"txtSpeed"));
        EXPECT_FALSE(IsEnabled(Dlg(), L"txtSpeed"));
        EXPECT_FALSE(IsSelected(Dlg(), L"optSpeed"));
    });
    Click(script, L"optSpeed").Do([&] { EXPECT_EQ(L"200", ControlText(Dlg(), L"txtSpeed")); });
    script.Do([&] { PostKey(Dlg().GetHWND(), VK_ESCAPE); });
    // Open returns 1 for every way of closing used in this file; dismissing stores nothing.
    EXPECT_EQ(1u, RunDialog(script));
    EXPECT_EQ(L"SettingsDlg", className);
    EXPECT_EQ(L"VOVEDIVAZE_SETTINGSDLG", title);
    EXPECT_FALSE(ownerEnabled);
    EXPECT_TRUE(::IsWindowEnabled(owner.hwnd()));
    EXPECT_FALSE(SettingStored());
}

TEST_F(SettingsDlgTest, UntickingWhileTheFieldIsStillOpenForEditingShowsUnlimited) {
    ResetSettings({1, 300, 1});
    StepScript script;
    Opened(script);
    TypeSpeed(script, L"45");
    // Press and release queued together: the native box is still open when
    // the click switches the limit off and "无限制" goes into the field.
    script.Do([this] {
        PostPress(Dlg(), L"optSpeed");
        PostRelease(Dlg(), L"optSpeed");
    });
    script.Do([&] {
        EXPECT_EQ(L"无限制", ControlText(Dlg(), L"txtSpeed"));
        EXPECT_FALSE(IsEnabled(Dlg(), L"txtSpeed"));
    });
    Click(script, L"optSpeed").Do([&] { EXPECT_EQ(L"200", ControlText(Dlg(), L"txtSpeed")); });
    Click(script, L"btnSubmit");
    EXPECT_EQ(1u, RunDialog(script));
    // Submitting stores the 200 that reticking filled in, not the typed 45.
    EXPECT_EQ((Settings{1, 200, 1}), StoredSettings());
}

// "12a3" becomes "12" in both the control and the native box. A typed letter is ignored, a typed
// digit is appended (124), and pasting "b5" leaves the field empty.
TEST_F(SettingsDlgTest, TypedLetterAndWhatFollowsItAreRemoved) {
    ResetSettings({1, 300, 1});
    StepScript script;
    Opened(script).Do([&] { EXPECT_EQ(L"300", ControlText(Dlg(), L"txtSpeed")); });
    TypeSpeed(script, L"12a3").Do([&] {
        EXPECT_EQ(L"12", ControlText(Dlg(), L"txtSpeed"));
        EXPECT_EQ(L"12", [&] {
            wchar_t text[16] = {};
            ::GetWindowTextW(NativeEdit(Dlg()), text, 16);
            return std::wstring(text);
        }());
        TypeInto(Dlg(), L"x");
        EXPECT_EQ(L"12", ControlText(Dlg(), L"txtSpeed"));
        TypeInto(Dlg(), L"4");
        EXPECT_EQ(L"124", ControlText(Dlg(), L"txtSpeed"));
        PasteInto(Dlg(), L"b5");
        EXPECT_EQ(L"", ControlText(Dlg(), L"txtSpeed"));
    });
    Click(script, L"btnCancel");
    EXPECT_EQ(1u, RunDialog(script));
}

// Each refused value brings up its message, and the dialog stays open with nothing stored. 1024,
// the upper bound, is stored and applied.
TEST_F(SettingsDlgTest, ApplyRefusesMissingAndOutOfRangeSpeedsThenStores1024) {
    ResetSettings({1, 300, 1});
    struct {
        const wchar_t* text;
        const wchar_t* message;
    } refused[] = {
        {L"", L"请输入下载速度(1~1024)"},
        {L"0", L"下载速度为1~1024"},
        {L"1025", L"下载速度为1~1024"},
    };
    StepScript script;
    Opened(script);
    for (const auto& r : refused) {
        TypeSpeed(script, r.text);
        Click(script, L"btnSubmit").ThenMessageBox(r.message).Do([&] {
            EXPECT_TRUE(DialogShown()) << r.text;
            EXPECT_FALSE(SettingStored()) << r.text;
        });
    }
    TypeSpeed(script, L"1024");
    Click(script, L"btnSubmit");
    EXPECT_EQ(1u, RunDialog(script));
    EXPECT_EQ((Settings{1, 1024, 1}), StoredSettings());
    EXPECT_EQ((Settings{1, 1024, 1}), InMemorySettings());
    EXPECT_TRUE(AutorunValuePresent());
}

// With the limit unticked the speed is stored as 0, not -1, and unticking open-self removes the
// autorun value.
TEST_F(SettingsDlgTest, ApplyWithBothBoxesUntickedStoresSpeed0AndRemovesAutorun) {
    ResetSettings({1, 300, 1});
    SetAutorun(true);
    StepScript script;
    Opened(script);
    Click(script, L"optSpeed");
    Click(script, L"optOpenSelf").Do([&] {
        EXPECT_EQ(L"无限制", ControlText(Dlg(), L"txtSpeed"));
        EXPECT_FALSE(IsSelected(Dlg(), L"optOpenSelf"));
    });
    Click(script, L"btnSubmit");
    EXPECT_EQ(1u, RunDialog(script));
    EXPECT_EQ((Settings{0, 0, 0}), StoredSettings());
    EXPECT_EQ((Settings{0, 0, 0}), InMemorySettings());
    EXPECT_FALSE(AutorunValuePresent());
}

// Each pass starts again from {1, 300, 1} with autorun set. It makes changes that would alter
// both, then dismisses the dialog one way.
TEST_F(SettingsDlgTest, CancelCloseButtonAndEscapeChangeNothing) {
    const wchar_t* ways[] = {L"btnCancel", L"btnClose", L"Escape", L"Escape in the field"};
    for (const wchar_t* way : ways) {
        ResetSettings({1, 300, 1});
        SetAutorun(true);
        StepScript script;
        Opened(script);
        // Applied, this would remove the autorun value, so the check below shows it was not
        // applied.
        Click(script, L"optOpenSelf");
        const std::wstring how = way;
        if (how == L"Escape in the field") {
            // The key goes to the native edit box, a child of the dialog.
            TypeSpeed(script, L"77").Do([&] { PostKey(NativeEdit(Dlg()), VK_ESCAPE); });
        } else {
            Click(script, L"optSpeed");
            if (how == L"Escape")
                script.Do([&] { PostKey(Dlg().GetHWND(), VK_ESCAPE); });
            else
                Click(script, way);
        }
        EXPECT_EQ(1u, RunDialog(script)) << way;
        EXPECT_FALSE(SettingStored()) << way;
        EXPECT_EQ((Settings{1, 300, 1}), InMemorySettings()) << way;
        EXPECT_TRUE(AutorunValuePresent()) << way;
    }
}

}  // namespace
