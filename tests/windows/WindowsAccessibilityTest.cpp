// The secondary windows as a screen reader finds them: every control it is
// shown has a name, a role and a place inside the window, and the message
// box's text can be read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SettingsTestSupport.h"
#include "WindowsTestSupport.h"
#include "tests/ui/AccessibleWalk.h"
#include "windows/ExitTipDlg.h"
#include "windows/KVMsgBox.h"

namespace {

using namespace wintest;
using uitest::AccessibleItem;

struct Seen {
    const wchar_t* name;
    LONG role;
};

// Every child lies inside the window and has a name (an edit may go by its
// value); each expected (name, role) is among them.
void ExpectReadable(HWND hwnd, const std::vector<Seen>& expected, std::vector<AccessibleItem>& items) {
    ASSERT_TRUE(uitest::WalkAccessible(hwnd, items));
    RECT window = {};
    ::GetWindowRect(hwnd, &window);
    for (const AccessibleItem& item : items) {
        SCOPED_TRACE(testing::Message() << "role " << item.role << ", value size " << item.value.size());
        EXPECT_FALSE(item.name.empty());
        EXPECT_TRUE(item.place.left >= window.left && item.place.right <= window.right &&
                    item.place.top >= window.top && item.place.bottom <= window.bottom);
        EXPECT_GT(item.place.right, item.place.left);
    }
    for (const Seen& s : expected) {
        bool found = false;
        for (const AccessibleItem& item : items) found = found || (item.name == s.name && item.role == s.role);
        EXPECT_TRUE(found) << "role " << s.role << " name length " << wcslen(s.name);
    }
}

}  // namespace

TEST(WindowsAccessibility, TheMessageBoxTextAndItsButtonCanBeRead) {
    EnsureSkinPackage();
    RecordingOwner owner;
    CKVMsgBox box(L"请检查网络连接是否通畅");
    std::vector<AccessibleItem> items;
    LONG confirmState = 0;
    StepScript script;
    script.WaitFor([&] { return CKVMsgBox::FromWindow(FindThreadWindow(L"CSkinMsgBox")) == &box; });
    script.WaitFor([&] { return FindControl(box, L"butLeft")->IsFocused(); });
    script.Do([&] {
        ExpectReadable(box.GetHWND(),
                       {{L"提示", ROLE_SYSTEM_STATICTEXT},
                        {L"请检查网络连接是否通畅", ROLE_SYSTEM_STATICTEXT},
                        {L"关闭", ROLE_SYSTEM_PUSHBUTTON},
                        {L"确定", ROLE_SYSTEM_PUSHBUTTON}},
                       items);
        for (const AccessibleItem& item : items)
            if (item.name == L"确定") confirmState = item.state;
        EXPECT_EQ(4u, items.size());  // the hidden second button and the empty greeting are left out
        PostKey(box.GetHWND(), VK_ESCAPE);
    });
    EXPECT_TRUE(script.RunWhile([&] { box.Run(owner.hwnd()); }));
    EXPECT_TRUE(confirmState & STATE_SYSTEM_FOCUSED);
}

TEST(WindowsAccessibility, TheExitPromptNamesEveryControlAndLeavesTheTitlePictureOut) {
    EnsureSkinPackage();
    ResetSettings({0, -1, 1});
    RecordingOwner owner;
    CExitTipDlg prompt(owner.hwnd());
    prompt.ShowPrompt();
    ASSERT_TRUE(PumpUntil([&] { return FindControl(prompt, L"btnSubmit")->IsFocused(); }));
    std::vector<AccessibleItem> items;
    ExpectReadable(prompt.GetHWND(),
                   {{L"关闭", ROLE_SYSTEM_PUSHBUTTON},
                    {L"当前下载尚未完成：", ROLE_SYSTEM_STATICTEXT},
                    {L"我还要上网，请限制下载速度：", ROLE_SYSTEM_RADIOBUTTON},
                    {L"下载限制速度(KB/s)", ROLE_SYSTEM_TEXT},
                    {L"直接退出", ROLE_SYSTEM_RADIOBUTTON},
                    {L"下次开机时自动继续下载", ROLE_SYSTEM_CHECKBUTTON},
                    {L"确定", ROLE_SYSTEM_PUSHBUTTON},
                    {L"取消", ROLE_SYSTEM_PUSHBUTTON}},
                   items);
    EXPECT_EQ(9u, items.size());  // the eight above and "KB/s"
    for (const AccessibleItem& item : items) {
        if (item.name == L"我还要上网，请限制下载速度：") EXPECT_TRUE(item.state & STATE_SYSTEM_CHECKED);
        if (item.name == L"直接退出") EXPECT_FALSE(item.state & STATE_SYSTEM_CHECKED);
        if (item.role == ROLE_SYSTEM_TEXT) EXPECT_EQ(L"200", item.value);
    }
    ResetSettings({0, -1, 1});
}
