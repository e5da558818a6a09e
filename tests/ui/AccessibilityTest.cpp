// What a screen reader finds in a skinned window: the client object that
// AccessibleObjectFromWindow hands out, its children with their names,
// roles, states and places, and the events that tell of changes.
#include <gtest/gtest.h>

#include <oleacc.h>

#include <string>
#include <vector>

#include "tests/ui/AccessibleWalk.h"
#include "tests/ui/UiWindowHarness.h"
#include "ui/OptionUI.h"
#include "ui/ProgressUI.h"

using uitest::MarkupWindow;
using uitest::PumpPending;
using uitest::PumpUntil;

namespace {

// The walk expects none of these children: picture has keyboard="false", two Controls have no
// content, one Label has empty text and one is hidden. The message text uses showhtml tags, and
// its reader name is the text without them.
const wchar_t kPanel[] =
    L"<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    L"<Window size=\"300,200\">"
    L"<Font name=\"WenQuanYi Micro Hei\" size=\"13\" default=\"true\" />"
    L"<VerticalLayout name=\"root\" bkcolor=\"#FF2D2D34\">"
    L"  <HorizontalLayout height=\"30\">"
    L"    <Button name=\"picture\" keyboard=\"false\" width=\"60\" />"
    L"    <Control />"
    L"    <Button name=\"btnMin\" width=\"30\" tooltip=\"最小化\" />"
    L"  </HorizontalLayout>"
    L"  <Text name=\"message\" height=\"30\" showhtml=\"true\" text=\"&lt;x 32&gt;&lt;f 0&gt;网络不通&lt;/f&gt;\" />"
    L"  <HorizontalLayout height=\"30\">"
    L"    <Option name=\"optA\" width=\"60\" text=\"甲\" keygroup=\"g\" selected=\"true\" />"
    L"    <Option name=\"optB\" width=\"60\" text=\"乙\" keygroup=\"g\" enabled=\"false\" />"
    L"    <Option name=\"optCheck\" width=\"80\" text=\"自动\" />"
    L"  </HorizontalLayout>"
    L"  <HorizontalLayout height=\"30\">"
    L"    <Edit name=\"txtSpeed\" width=\"60\" text=\"200\" tooltip=\"速度\" />"
    L"    <Label width=\"40\" text=\"KB/s\" />"
    L"    <Label width=\"40\" text=\"\" />"
    L"  </HorizontalLayout>"
    L"  <Progress name=\"progress\" height=\"20\" min=\"0\" max=\"200\" value=\"50\" />"
    L"  <Label name=\"hidden\" height=\"20\" text=\"不见\" visible=\"false\" />"
    L"  <Control />"
    L"</VerticalLayout>"
    L"</Window>";

// Win events of this thread's windows, received while the test pumps.
struct EventLog {
    // These members are static because the hook callback is a plain function with no context
    // pointer. Only events on window's client object are kept.
    static std::vector<std::pair<DWORD, LONG>> events;
    static HWND window;
    static void CALLBACK Hook(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
        if (hwnd == window && object == OBJID_CLIENT) events.push_back({event, child});
    }
    // A child of -1 counts the event for any child. Any other value counts only that child id.
    int Count(DWORD event, LONG child = -1) const {
        int n = 0;
        for (auto& e : events)
            if (e.first == event && (child == -1 || e.second == child)) ++n;
        return n;
    }
};
std::vector<std::pair<DWORD, LONG>> EventLog::events;
HWND EventLog::window = nullptr;

}  // namespace

TEST(Accessibility, TheWalkFindsEveryVisibleControlWithNameRoleStateAndPlace) {
    MarkupWindow window(kPanel, L"KvAccessTest");
    ASSERT_NE(nullptr, window.Open());
    // Focus goes to optCheck so that its entry carries STATE_SYSTEM_FOCUSED.
    window.m_PaintManager.SetFocus(window.Find(L"optCheck"));
    PumpPending();

    std::vector<uitest::AccessibleItem> items;
    ASSERT_TRUE(uitest::WalkAccessible(window.GetHWND(), items));
    // Child ids follow this order from 1: btnMin is 1, optA 3, optCheck 5, txtSpeed 6 and progress
    // 8. The progress value of 50 in a range of 0 to 200 reads as 25%.
    struct Expected {
        const wchar_t* control;
        const wchar_t* name;
        LONG role;
        LONG state;
        const wchar_t* value;
    } expected[] = {
        {L"btnMin", L"最小化", ROLE_SYSTEM_PUSHBUTTON, STATE_SYSTEM_FOCUSABLE, L""},
        {L"message", L"网络不通", ROLE_SYSTEM_STATICTEXT, STATE_SYSTEM_READONLY, L""},
        {L"optA", L"甲", ROLE_SYSTEM_RADIOBUTTON, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_CHECKED, L""},
        {L"optB", L"乙", ROLE_SYSTEM_RADIOBUTTON, STATE_SYSTEM_UNAVAILABLE, L""},
        {L"optCheck", L"自动", ROLE_SYSTEM_CHECKBUTTON, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED, L""},
        {L"txtSpeed", L"速度", ROLE_SYSTEM_TEXT, STATE_SYSTEM_FOCUSABLE, L"200"},
        {nullptr, L"KB/s", ROLE_SYSTEM_STATICTEXT, STATE_SYSTEM_READONLY, L""},
        {L"progress", L"", ROLE_SYSTEM_PROGRESSBAR, STATE_SYSTEM_READONLY, L"25%"},
    };
    // All eight entries must match in this order. The KB/s label has no control name, so its place
    // is not checked.
    ASSERT_EQ(std::size(expected), items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const Expected& e = expected[i];
        const uitest::AccessibleItem& item = items[i];
        SCOPED_TRACE(testing::Message() << "child " << (i + 1));
        EXPECT_EQ(e.name, item.name);
        EXPECT_EQ(e.role, item.role);
        EXPECT_EQ(e.state, item.state);
        EXPECT_EQ(e.value, item.value);
        if (e.control) {
            // GetPos is in client coordinates. Mapping its two corners to the screen gives the
            // place the reader reports.
            RECT rc = window.Find(e.control)->GetPos();
            ::MapWindowPoints(window.GetHWND(), nullptr, reinterpret_cast<POINT*>(&rc), 2);
            EXPECT_EQ(rc.left, item.place.left);
            EXPECT_EQ(rc.top, item.place.top);
            EXPECT_EQ(rc.right, item.place.right);
            EXPECT_EQ(rc.bottom, item.place.bottom);
        }
    }
}

TEST(Accessibility, FocusMovesAndProgressChangesAreToldAtMostOnceASecond) {
    MarkupWindow window(kPanel, L"KvAccessEvents");
    ASSERT_NE(nullptr, window.Open());
    EventLog log;
    EventLog::events.clear();
    EventLog::window = window.GetHWND();
    // An out-of-context hook delivers through this thread's message queue, so events arrive only
    // while the test pumps. The range runs from focus to value-change events in this process.
    HWINEVENTHOOK hook = ::SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_VALUECHANGE, nullptr, &EventLog::Hook,
                                           ::GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(nullptr, hook);

    window.m_PaintManager.SetFocus(window.Find(L"optA"));
    window.m_PaintManager.SetFocus(window.Find(L"btnMin"));
    auto* progress = static_cast<SkinUI::CProgressUI*>(window.Find(L"progress"));
    // Ten values from 60 to 150 are set back to back.
    for (int value = 60; value < 160; value += 10) progress->SetValue(value);
    const bool told = PumpUntil([&] { return log.Count(EVENT_OBJECT_FOCUS) >= 2 && log.Count(EVENT_OBJECT_VALUECHANGE) >= 1; });
    // One more pump counts late events, and the hook is removed before any assert can end the
    // test.
    PumpPending();
    ::UnhookWinEvent(hook);
    ASSERT_TRUE(told) << log.Count(EVENT_OBJECT_FOCUS) << " focus events";
    EXPECT_EQ(1, log.Count(EVENT_OBJECT_FOCUS, 3));  // optA, the third child
    EXPECT_EQ(1, log.Count(EVENT_OBJECT_FOCUS, 1));  // btnMin
    // Ten changes in a row: the reader hears of the first (a second could
    // only come if the loop itself took a whole second).
    EXPECT_LE(log.Count(EVENT_OBJECT_VALUECHANGE, 8), 2);
    EXPECT_GE(log.Count(EVENT_OBJECT_VALUECHANGE, 8), 1);
}

TEST(Accessibility, ActionsOfAReaderReachTheControls) {
    MarkupWindow window(kPanel, L"KvAccessActions");
    ASSERT_NE(nullptr, window.Open());
    IAccessible* acc = uitest::ClientObject(window.GetHWND());
    ASSERT_NE(nullptr, acc);
    VARIANT child;
    ::VariantInit(&child);
    child.vt = VT_I4;
    child.lVal = 5;  // optCheck
    // The default action clicks the option, which selects it and raises one click notification.
    EXPECT_EQ(S_OK, acc->accDoDefaultAction(child));
    EXPECT_EQ(1, window.Count(L"click", L"optCheck"));
    EXPECT_TRUE(static_cast<SkinUI::COptionUI*>(window.Find(L"optCheck"))->IsSelected());
    child.lVal = 1;  // btnMin
    // SELFLAG_TAKEFOCUS moves the skin's own focus to that child.
    EXPECT_EQ(S_OK, acc->accSelect(SELFLAG_TAKEFOCUS, child));
    EXPECT_EQ(window.Find(L"btnMin"), window.m_PaintManager.GetFocus());
    // Hit test at the centre of the edit.
    POINT pt = window.Center(L"txtSpeed");
    ::ClientToScreen(window.GetHWND(), &pt);
    VARIANT hit;
    // The hit test takes screen coordinates and names the edit by its child id, 6.
    EXPECT_EQ(S_OK, acc->accHitTest(pt.x, pt.y, &hit));
    EXPECT_EQ(VT_I4, hit.vt);
    EXPECT_EQ(6, hit.lVal);
    // A second object is taken after this release and held past the window's destruction.
    acc->Release();
    // Once the window is gone the object answers no more questions.
    IAccessible* kept = uitest::ClientObject(window.GetHWND());
    ASSERT_NE(nullptr, kept);
    ::DestroyWindow(window.GetHWND());
    PumpPending();
    long count = -1;
    // The kept object outlives its window but must fail queries once the window is destroyed.
    EXPECT_TRUE(FAILED(kept->get_accChildCount(&count)));
    kept->Release();
}

TEST(Tooltip, AnIconButtonShowsItsTipOnHoverWithoutTakingTheFocusAndHidesWhenThePointerMoves) {
    MarkupWindow window(kPanel, L"KvTooltipTest");
    ASSERT_NE(nullptr, window.Open());
    // This is the native focus before any hover, and showing the tip must not change it.
    HWND focus = ::GetFocus();
    auto tipWindow = [&] { return window.m_PaintManager.GetTooltipWindow(); };
    auto tipShown = [&] { return tipWindow() && ::IsWindowVisible(tipWindow()); };

    const POINT onButton = window.Center(L"btnMin");
    window.Post(WM_MOUSEMOVE, 0, onButton);
    window.Post(WM_MOUSEHOVER, 0, onButton);  // the platform's, after the pointer rested there
    // PumpUntil pumps messages until the tip window exists and is visible, or until it gives up.
    ASSERT_TRUE(PumpUntil(tipShown));
    wchar_t cls[64] = {};
    ::GetClassNameW(tipWindow(), cls, 64);
    EXPECT_STREQ(L"SkinUITooltip", cls);
    RECT tip = {};
    ::GetWindowRect(tipWindow(), &tip);
    POINT screen = onButton;
    ::ClientToScreen(window.GetHWND(), &screen);
    // The tip's left edge sits at the pointer's screen x, and its top lies below the pointer.
    EXPECT_EQ(screen.x, tip.left);
    EXPECT_GT(tip.top, screen.y);  // below the pointer
    EXPECT_GT(tip.right - tip.left, 20);
    EXPECT_EQ(focus, ::GetFocus());

    // A control without a tip: nothing shows, the old tip goes.
    const POINT onLabel = window.Center(L"optA");
    // optA has no tooltip attribute, so hovering over it shows nothing and hides the earlier tip.
    window.Post(WM_MOUSEMOVE, 0, onLabel);
    window.Post(WM_MOUSEHOVER, 0, onLabel);
    PumpPending();
    EXPECT_FALSE(tipShown());
    window.Post(WM_MOUSEMOVE, 0, onButton);
    window.Post(WM_MOUSEHOVER, 0, onButton);
    ASSERT_TRUE(PumpUntil(tipShown));
    // A press on the button under the pointer hides the tip.
    window.Post(WM_LBUTTONDOWN, MK_LBUTTON, onButton);
    window.Post(WM_LBUTTONUP, 0, onButton);
    PumpPending();
    EXPECT_FALSE(tipShown()) << "a press hides the tip";
}
