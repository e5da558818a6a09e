// Real skinned windows driven by real mouse and keyboard messages.
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "tests/ui/UiPixelCanvas.h"
#include "tests/ui/UiWindowHarness.h"
#include "ui/EditUI.h"
#include "ui/OptionUI.h"

using uitest::MarkupWindow;
using uitest::PumpPending;
using uitest::PumpUntil;

namespace {

// Layout shared by most tests: a caption over the top 40 pixels holding a 100-wide label, a filler
// and a 30-wide close button at the right; a row at y 40 with btnGo (x 0-100), the ungrouped optA
// (100-180) and two options of group g, optG1 starting selected; a row of edits at y 80; a
// 30-pixel list at y 110; and a filler down to y 200.
const wchar_t kPanel[] =
    L"<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    L"<Window size=\"300,200\" caption=\"0,0,0,40\">"
    L"<Font name=\"WenQuanYi Micro Hei\" size=\"13\" default=\"true\" />"
    L"<VerticalLayout name=\"root\" bkcolor=\"#FF2D2D34\">"
    L"  <HorizontalLayout name=\"title\" height=\"40\">"
    L"    <Label name=\"titleText\" text=\"title\" width=\"100\" />"
    L"    <Control />"
    L"    <Button name=\"closebtn\" width=\"30\" height=\"22\" />"
    L"  </HorizontalLayout>"
    L"  <HorizontalLayout height=\"40\">"
    L"    <Button name=\"btnGo\" width=\"100\" text=\"go\" />"
    L"    <Option name=\"optA\" width=\"80\" text=\"a\" />"
    L"    <Option name=\"optG1\" width=\"50\" group=\"g\" selected=\"true\" />"
    L"    <Option name=\"optG2\" width=\"50\" group=\"g\" />"
    L"  </HorizontalLayout>"
    L"  <HorizontalLayout height=\"30\">"
    L"    <Edit name=\"txtSpeed\" width=\"100\" text=\"200\" maxchar=\"4\" nativebkcolor=\"#FF4D4D57\" />"
    L"    <Edit name=\"txtPath\" width=\"100\" text=\"C:\\kv\" readonly=\"true\" />"
    L"  </HorizontalLayout>"
    L"  <List name=\"menu\" header=\"hidden\" height=\"30\">"
    L"    <ListContainerElement name=\"item\" height=\"24\">"
    L"      <HorizontalLayout><Control width=\"30\" /><Label text=\"x\" mouse=\"false\" /></HorizontalLayout>"
    L"    </ListContainerElement>"
    L"  </List>"
    L"  <Control />"
    L"</VerticalLayout>"
    L"</Window>";

// Each test gets a fresh window opened in SetUp; Open returns after windowinit has arrived or its
// wait has run out.
class WindowInput : public testing::Test {
protected:
    void SetUp() override { ASSERT_NE(nullptr, window.Open()); }
    MarkupWindow window{kPanel};
};

// Native edit window of an Edit control; the tests rely on it being null while no box is open.
HWND NativeEdit(MarkupWindow& w, const wchar_t* name) {
    return static_cast<SkinUI::CEditUI*>(w.Find(name))->GetNativeWindow();
}

std::wstring WindowClass(HWND hwnd) {
    wchar_t buf[64] = {};
    ::GetClassNameW(hwnd, buf, 64);
    return buf;
}

}  // namespace

// A repaint forced after opening must not send windowinit again.
TEST_F(WindowInput, WindowInitArrivesOnceAfterTheFirstLayout) {
    EXPECT_EQ(1, window.Count(L"windowinit"));
    EXPECT_EQ(300, window.Find(L"root")->GetWidth());
    ::InvalidateRect(window.GetHWND(), nullptr, FALSE);
    ::UpdateWindow(window.GetHWND());
    EXPECT_EQ(1, window.Count(L"windowinit"));
}

TEST_F(WindowInput, PressAndReleaseOnAButtonClicksExactlyOnce) {
    window.Click(L"btnGo");
    EXPECT_EQ(1, window.Count(L"click", L"btnGo"));
    window.Click(L"btnGo");
    EXPECT_EQ(2, window.Count(L"click", L"btnGo"));
}

TEST_F(WindowInput, ReleasingOutsideTheButtonClicksNothing) {
    POINT inside = window.Center(L"btnGo");
    // y 190 lies in the bottom filler, so the button is pressed but released outside it.
    window.Press(inside, POINT{inside.x, 190});
    EXPECT_EQ(0, window.Count(L"click"));
    // Moving off and back before the release still clicks.
    window.Post(WM_MOUSEMOVE, 0, inside);
    window.Post(WM_LBUTTONDOWN, MK_LBUTTON, inside);
    window.Post(WM_MOUSEMOVE, MK_LBUTTON, POINT{inside.x, 190});
    window.Post(WM_MOUSEMOVE, MK_LBUTTON, inside);
    window.Post(WM_LBUTTONUP, 0, inside);
    PumpPending();
    // Only the second sequence clicks, so exactly one click is counted in total.
    EXPECT_EQ(1, window.Count(L"click", L"btnGo"));
}

TEST_F(WindowInput, SpaceAndEnterActivateTheFocusedButton) {
    window.m_PaintManager.SetFocus(window.Find(L"btnGo"));
    ::PostMessageW(window.GetHWND(), WM_KEYDOWN, VK_SPACE, 0);
    ::PostMessageW(window.GetHWND(), WM_KEYUP, VK_SPACE, 0xC0000001);  // Space clicks on its release
    ::PostMessageW(window.GetHWND(), WM_KEYDOWN, VK_RETURN, 0);
    ::PostMessageW(window.GetHWND(), WM_KEYDOWN, 'A', 0);
    PumpPending();
    // Two clicks: one from the Space down and up pair, one from Return's key-down, and none from
    // 'A'. The key-up lParam 0xC0000001 sets bits 30 and 31, as the system does for a released
    // key, with a repeat count of 1.
    EXPECT_EQ(2, window.Count(L"click", L"btnGo"));
}

TEST_F(WindowInput, OptionClickSeesTheStateBeforeTheToggleThenSelectChangedFollows) {
    window.Click(L"optA");
    // Subtracting the window and focus notes leaves only the option's own notes: a click and a
    // selectchanged.
    ASSERT_EQ(2u, window.notes.size() - window.Count(L"windowinit") - window.Count(L"setfocus") -
                      window.Count(L"killfocus"));
    std::vector<uitest::Note> mine;
    for (const auto& n : window.notes)
        if (n.sender == L"optA" && (n.type == L"click" || n.type == L"selectchanged")) mine.push_back(n);
    ASSERT_EQ(2u, mine.size());
    EXPECT_EQ(L"click", mine[0].type);
    // The click is sent before the toggle, so the option still reads unselected; selectchanged
    // comes after it and reads selected.
    EXPECT_FALSE(mine[0].selectedThen);
    EXPECT_EQ(L"selectchanged", mine[1].type);
    EXPECT_TRUE(mine[1].selectedThen);
    // Without a group a second click toggles back.
    window.Click(L"optA");
    EXPECT_FALSE(static_cast<SkinUI::COptionUI*>(window.Find(L"optA"))->IsSelected());
    EXPECT_EQ(2, window.Count(L"selectchanged", L"optA"));
}

TEST_F(WindowInput, GroupedOptionsStaySelectedAndDeselectTheOthers) {
    auto* g1 = static_cast<SkinUI::COptionUI*>(window.Find(L"optG1"));
    auto* g2 = static_cast<SkinUI::COptionUI*>(window.Find(L"optG2"));
    ASSERT_TRUE(g1->IsSelected());
    window.Click(L"optG2");
    EXPECT_TRUE(g2->IsSelected());
    EXPECT_FALSE(g1->IsSelected());
    EXPECT_EQ(1, window.Count(L"selectchanged", L"optG2"));
    EXPECT_EQ(0, window.Count(L"selectchanged", L"optG1")) << "only the newly selected member reports";
    window.Click(L"optG2");
    EXPECT_TRUE(g2->IsSelected()) << "clicking the selected member keeps it";
}

TEST_F(WindowInput, ListElementReportsItemClickOnButtonDown) {
    POINT pt = window.Center(L"item");
    window.Post(WM_MOUSEMOVE, 0, pt);
    window.Post(WM_LBUTTONDOWN, MK_LBUTTON, pt);
    PumpPending();
    // The list element answers on the press itself; the release below must not add a second
    // itemclick.
    EXPECT_EQ(1, window.Count(L"itemclick", L"item"));
    window.Post(WM_LBUTTONUP, 0, pt);
    PumpPending();
    EXPECT_EQ(1, window.Count(L"itemclick", L"item"));
    // The label inside takes no mouse input, so pressing it presses the element.
    window.Press(POINT{pt.x + 40, pt.y}, POINT{pt.x + 40, pt.y});
    EXPECT_EQ(2, window.Count(L"itemclick", L"item"));
}

TEST_F(WindowInput, TypingIntoTheNativeEditBoxSendsTextChanged) {
    window.Click(L"txtSpeed");
    HWND edit = NativeEdit(window, L"txtSpeed");
    ASSERT_NE(nullptr, edit);
    EXPECT_EQ(L"EditWnd", WindowClass(edit));
    EXPECT_EQ(0, window.Count(L"textchanged")) << "filling the box sends nothing";
    // The press selected everything, so typing replaces the text.
    ::PostMessageW(edit, WM_CHAR, L'7', 0);
    ::PostMessageW(edit, WM_CHAR, L'5', 0);
    PumpPending();
    // One textchanged per typed character: two for "7" and "5".
    EXPECT_EQ(2, window.Count(L"textchanged", L"txtSpeed"));
    EXPECT_EQ(L"75", window.Find(L"txtSpeed")->GetText());
    // "maxchar" limits the box.
    for (wchar_t c : std::wstring(L"1234")) ::PostMessageW(edit, WM_CHAR, c, 0);
    PumpPending();
    // Of "1234" only "12" fits: maxchar 4 stops the box at four characters, two of which were
    // already typed.
    EXPECT_EQ(L"7512", window.Find(L"txtSpeed")->GetText());
}

TEST_F(WindowInput, SetTextWhileEditingUpdatesTheBoxAndNotifiesAgain) {
    auto* edit = window.Find(L"txtSpeed");
    edit->SetText(L"9");
    EXPECT_EQ(0, window.Count(L"textchanged")) << "no box open: no notification";
    window.Click(L"txtSpeed");
    ASSERT_NE(nullptr, NativeEdit(window, L"txtSpeed"));
    edit->SetText(L"12");
    PumpPending();
    // With the box open, SetText both rewrites the native box and sends one textchanged; the box's
    // own text is checked below.
    EXPECT_EQ(1, window.Count(L"textchanged", L"txtSpeed"));
    wchar_t buf[16] = {};
    ::GetWindowTextW(NativeEdit(window, L"txtSpeed"), buf, 16);
    EXPECT_STREQ(L"12", buf);
}

TEST_F(WindowInput, ReadOnlyEditIgnoresTypingAndTheBoxClosesWhenFocusMoves) {
    window.Click(L"txtPath");
    HWND edit = NativeEdit(window, L"txtPath");
    ASSERT_NE(nullptr, edit);
    // The readonly attribute reaches the native box as ES_READONLY, so the typed 'x' is dropped.
    EXPECT_TRUE(::GetWindowLongW(edit, GWL_STYLE) & ES_READONLY);
    ::PostMessageW(edit, WM_CHAR, L'x', 0);
    PumpPending();
    EXPECT_EQ(L"C:\\kv", window.Find(L"txtPath")->GetText());
    window.Click(L"btnGo");
    // The box closes after focus moves to btnGo, possibly on a later message, so the test pumps
    // until the control reports no box and then checks that the HWND itself is destroyed.
    EXPECT_TRUE(PumpUntil([&] { return NativeEdit(window, L"txtPath") == nullptr; }));
    EXPECT_FALSE(::IsWindow(edit));
}

TEST_F(WindowInput, FocusMovesWithNotifications) {
    window.Click(L"btnGo");
    window.Click(L"optA");
    std::vector<std::wstring> seq;
    for (const auto& n : window.notes)
        if (n.type == L"setfocus" || n.type == L"killfocus") seq.push_back(n.type + L":" + n.sender);
    // Three focus notes at least are needed for the indexes below: setfocus on btnGo, then
    // killfocus on it and setfocus on optA.
    ASSERT_GE(seq.size(), 3u);
    EXPECT_EQ(L"killfocus:btnGo", seq[seq.size() - 2]);
    EXPECT_EQ(L"setfocus:optA", seq.back());
    EXPECT_EQ(window.Find(L"optA"), window.m_PaintManager.GetFocus());
}

TEST_F(WindowInput, HiddenOrDisabledControlsTakeNoFocus) {
    auto& pm = window.m_PaintManager;
    pm.SetFocus(window.Find(L"btnGo"));
    window.Find(L"optA")->SetEnabled(false);
    pm.SetFocus(window.Find(L"optA"));
    // Refusing focus to a disabled control leaves no focus at all rather than keeping it on btnGo.
    EXPECT_EQ(nullptr, pm.GetFocus());
    window.Find(L"optA")->SetEnabled(true);
    window.Find(L"optA")->SetVisible(false);
    pm.SetFocus(window.Find(L"optA"));
    // A hidden control is refused in the same way.
    EXPECT_EQ(nullptr, pm.GetFocus());
}

TEST_F(WindowInput, CaptionDragsExceptOverButtons) {
    struct Case {
        POINT pt;
        LRESULT hit;
    } cases[] = {
        {{50, 20}, HTCLIENT},  // a label is not a button, option or text: still the caption?
        {{200, 20}, HTCAPTION},
        {{285, 11}, HTCLIENT},  // the close button
        {{200, 60}, HTCLIENT},  // below the caption
    };
    // The label's class is "LabelUI", so the caption covers it.
    cases[0].hit = HTCAPTION;
    for (const Case& c : cases) {
        POINT screen = c.pt;
        ::ClientToScreen(window.GetHWND(), &screen);
        // WM_NCHITTEST takes screen coordinates, hence the conversion; (50,20) is over the
        // 100-wide label inside the caption, (200,20) over the filler, and (200,60) over optG1 in
        // the row below the caption.
        EXPECT_EQ(c.hit, ::SendMessageW(window.GetHWND(), WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)))
            << c.pt.x << "," << c.pt.y;
    }
}

TEST_F(WindowInput, CloseButtonInTheCaptionClosesTheWindow) {
    window.Click(L"closebtn");
    // Closing may complete on a later message, so the test pumps until the window is gone.
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(window.GetHWND()); }));
}

TEST_F(WindowInput, TimersReachTheirControlWithTheirId) {
    auto* target = window.Find(L"btnGo");
    std::vector<WPARAM> fired;
    target->OnEvent.push_back([&](SkinUI::TEventUI& e) {
        if (e.Type == SkinUI::UIEVENT_TIMER) fired.push_back(e.wParam);
        return true;
    });
    ASSERT_TRUE(window.m_PaintManager.SetTimer(target, 42, 10));
    EXPECT_FALSE(window.m_PaintManager.SetTimer(target, 42, 10)) << "a running timer is not restarted";
    ASSERT_TRUE(PumpUntil([&] { return !fired.empty(); }));
    EXPECT_EQ(42u, fired.front());
    EXPECT_TRUE(window.m_PaintManager.KillTimer(target, 42));
    EXPECT_TRUE(window.m_PaintManager.SetTimer(target, 42, 10)) << "a killed timer starts again";
    window.m_PaintManager.KillTimer(target);
}

TEST_F(WindowInput, AsynchronousNotificationsArriveWithTheNextMessage) {
    // The last argument queues the notification instead of delivering it at once.
    window.m_PaintManager.SendNotify(window.Find(L"btnGo"), L"later", 0, 0, true);
    EXPECT_EQ(0, window.Count(L"later"));
    ::PostMessageW(window.GetHWND(), WM_NULL, 0, 0);
    // Posting WM_NULL gives the window a message to process, and the queued notification goes out
    // with it.
    PumpPending();
    EXPECT_EQ(1, window.Count(L"later", L"btnGo"));
}

TEST_F(WindowInput, AQueuedNotificationSkipsANotifierRemovedMeanwhile) {
    // The first notifier removes the second (as a window closing would)
    // while the queued notification is being handed out.
    struct Counter : SkinUI::INotifyUI {
        void Notify(SkinUI::TNotifyUI& msg) override {
            if (msg.sType != L"later") return;
            ++count;
            // This runs while the queue is being delivered; removed.count staying 0 shows that
            // delivery skips a notifier taken off meanwhile.
            if (manager && next) manager->RemoveNotifier(next);
        }
        int count = 0;
        SkinUI::CPaintManagerUI* manager = nullptr;
        SkinUI::INotifyUI* next = nullptr;
    } remover, removed;
    remover.manager = &window.m_PaintManager;
    remover.next = &removed;
    window.m_PaintManager.AddNotifier(&remover);
    window.m_PaintManager.AddNotifier(&removed);
    window.m_PaintManager.SendNotify(window.Find(L"btnGo"), L"later", 0, 0, true);
    ::PostMessageW(window.GetHWND(), WM_NULL, 0, 0);
    PumpPending();
    // remover is a local, so it is taken off before it goes out of scope; removed was already
    // taken off in its handler.
    window.m_PaintManager.RemoveNotifier(&remover);
    EXPECT_EQ(1, remover.count);
    EXPECT_EQ(0, removed.count);
    // The window's own Notify still receives the queued note once.
    EXPECT_EQ(1, window.Count(L"later", L"btnGo"));
}

TEST_F(WindowInput, TheWindowDCIsGivenBackWhileTheWindowStillExists) {
    ASSERT_NE(nullptr, window.m_PaintManager.GetPaintDC());
    ::DestroyWindow(window.GetHWND());
    // The paint DC is given back as part of destroying the window, so the manager holds none
    // afterwards.
    EXPECT_EQ(nullptr, window.m_PaintManager.GetPaintDC());
}

// 0x00RRGGBB of a client pixel as the window shows it.
static DWORD WindowPixel(HWND hwnd, int x, int y) {
    // The canvas starts as RGB(1,2,3), which the tested window does not paint, so a failed copy
    // reads back as 0x010203.
    uitest::PixelCanvas canvas(1, 1, RGB(1, 2, 3));
    HDC dc = ::GetDC(hwnd);
    ::BitBlt(canvas.dc(), 0, 0, 1, 1, dc, x, y, SRCCOPY);
    ::ReleaseDC(hwnd, dc);
    return canvas.At(0, 0);
}

// Takes every free GDI handle of the process but `spare`, and gives them back.
class GdiShortage {
public:
    // Creates brushes until CreateSolidBrush fails at the process's GDI handle limit, then deletes
    // up to spare of them so that many handles stay free.
    explicit GdiShortage(size_t spare) {
        while (HBRUSH brush = ::CreateSolidBrush(RGB(1, 2, 3))) taken_.push_back(brush);
        for (size_t i = 0; i < spare && !taken_.empty(); ++i) {
            ::DeleteObject(taken_.back());
            taken_.pop_back();
        }
    }
    ~GdiShortage() { End(); }
    // Deletes every taken brush; the destructor calls it too, and a second call does nothing since
    // the list is cleared.
    void End() {
        for (HBRUSH brush : taken_) ::DeleteObject(brush);
        taken_.clear();
    }

private:
    std::vector<HBRUSH> taken_;
};

TEST(OffscreenBuffer, OneThatCouldNotBeMadeIsMadeAtTheNextPaint) {
    // With a handle or two to spare, the buffer's DC can be made and its
    // bitmap not; whatever the first paint managed, the next one, with
    // handles again, shows the window.
    for (size_t spare = 0; spare < 5; ++spare) {
        SCOPED_TRACE(spare);
        MarkupWindow window(L"<Window size=\"120,80\"><VerticalLayout bkcolor=\"#FFFF0000\"/></Window>",
                            L"KvUiShortWindow");
        uitest::EnsureSkinPackage();
        ASSERT_NE(nullptr, window.Create(nullptr, L"short", WS_POPUP, WS_EX_TOOLWINDOW, 100, 100, 0, 0));
        HWND hwnd = window.GetHWND();
        ::ShowWindow(hwnd, SW_SHOWNOACTIVATE);
        {
            // The shortage lasts only for the first paint; leaving the block frees the handles
            // before the window is invalidated and painted again.
            GdiShortage shortage(spare);
            ::UpdateWindow(hwnd);
        }
        ::InvalidateRect(hwnd, nullptr, FALSE);
        ::UpdateWindow(hwnd);
        // Red from the layout's #FFFF0000 background at the centre of the 120x80 window shows that
        // the second paint reached the screen.
        EXPECT_EQ(0xFF0000u, WindowPixel(hwnd, 60, 40));
    }
}

TEST_F(WindowInput, NotificationsOfAnotherWindowsControlAreIgnored) {
    MarkupWindow other(kPanel, L"KvUiTestWindow2");
    ASSERT_NE(nullptr, other.Open());
    size_t before = window.notes.size();
    // other's control belongs to a different paint manager, so this window's manager must not pass
    // the note on to its Notify.
    window.m_PaintManager.SendNotify(other.Find(L"btnGo"), L"click");
    EXPECT_EQ(before, window.notes.size());
}

TEST_F(WindowInput, KeysTypedIntoTheNativeBoxPassThePreMessageFilter) {
    int escapes = 0;
    // Escape key-downs are marked handled and counted; every message returns 0 here without
    // reaching WindowImplBase's handler.
    window.preFilter = [&](UINT msg, WPARAM wParam, LPARAM, bool& handled) -> LRESULT {
        if (msg == WM_KEYDOWN && wParam == VK_ESCAPE) {
            ++escapes;
            handled = true;
        }
        return 0;
    };
    window.Click(L"txtSpeed");
    HWND edit = NativeEdit(window, L"txtSpeed");
    ASSERT_NE(nullptr, edit);
    ::PostMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 0);
    PumpPending();
    // The key-down posted to the native edit child still reaches the window's message handler,
    // exactly once.
    EXPECT_EQ(1, escapes);
}

TEST(FindControlByName, LaterControlOfTheSameNameWins) {
    MarkupWindow window(
        L"<Window size=\"100,100\"><VerticalLayout name=\"dup\">"
        L"<Button name=\"x\" text=\"first\" /><Button name=\"x\" text=\"second\" />"
        L"<HorizontalLayout name=\"y\"><Label name=\"y\" text=\"inner\" /></HorizontalLayout>"
        L"<Label name=\"dup\" text=\"nested\" />"
        L"</VerticalLayout></Window>",
        L"KvUiDupWindow");
    ASSERT_NE(nullptr, window.Open());
    // Two sibling Buttons named x: the one later in the markup is found.
    EXPECT_EQ(L"second", window.Find(L"x")->GetText());
    // The layout named y is found, not its child Label y, though the label comes later in the
    // markup; likewise "dup" finds the root and not the nested Label.
    EXPECT_EQ(L"HorizontalLayoutUI", std::wstring(window.Find(L"y")->GetClass()));
    EXPECT_EQ(L"VerticalLayoutUI", std::wstring(window.Find(L"dup")->GetClass()));
    EXPECT_EQ(nullptr, window.Find(L"nobody"));
}

// ---- Modal runs ----

class ModalRun : public testing::Test {
protected:
    void SetUp() override { ASSERT_NE(nullptr, owner.Open()); }
    // Each ModalRun test has an opened owner window built from kPanel for its dialog.
    MarkupWindow owner{kPanel, L"KvUiOwner"};
};

TEST_F(ModalRun, ReturnsThePostedCloseResultAndReenablesTheOwner) {
    MarkupWindow dialog(kPanel, L"KvUiModal");
    dialog.Create(owner.GetHWND(), L"modal", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 0, 0);
    ASSERT_TRUE(::IsWindow(dialog.GetHWND()));
    // The close result is posted before ShowModal starts, so the run picks it up and returns 7.
    dialog.Close(7);
    EXPECT_EQ(7u, dialog.ShowModal());
    EXPECT_TRUE(::IsWindowEnabled(owner.GetHWND()));
    EXPECT_FALSE(::IsWindow(dialog.GetHWND()));
}

TEST_F(ModalRun, TheOwnerIsDisabledWhileItRunsAndSystemCloseGivesZero) {
    MarkupWindow dialog(kPanel, L"KvUiModal");
    dialog.Create(owner.GetHWND(), L"modal", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 0, 0);
    bool ownerDisabled = false;
    dialog.onNotify = [&](SkinUI::TNotifyUI& msg) {
        // Only windowinit, which arrives once the run has started, is used to check the owner and
        // to ask for a system close.
        if (msg.sType != L"windowinit") return;
        ownerDisabled = !::IsWindowEnabled(owner.GetHWND());
        ::PostMessageW(dialog.GetHWND(), WM_SYSCOMMAND, SC_CLOSE, 0);
    };
    // SC_CLOSE ends the run with 0, unlike an explicit Close result.
    EXPECT_EQ(0u, dialog.ShowModal());
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(::IsWindowEnabled(owner.GetHWND()));
}

TEST_F(ModalRun, AQuitMessageEndsTheRunAndIsPostedAgain) {
    MarkupWindow dialog(kPanel, L"KvUiModal");
    dialog.Create(owner.GetHWND(), L"modal", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 0, 0);
    ::PostQuitMessage(5);
    // A WM_QUIT already waiting ends the run at once with 0.
    EXPECT_EQ(0u, dialog.ShowModal());
    MSG msg;
    // The run posts the quit again with its code 5; removing it here keeps it from ending later
    // message loops of this test process.
    ASSERT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(5u, msg.wParam);
}

// ---- A layout that cannot be built ----

TEST(LayoutFailureChild, ShowsTheMessageAndExits) {
    // Runs only inside the child process started by LayoutFailure.MessageBoxThenExitCodeOne, which
    // sets this variable.
    if (testsupport::GetEnv(L"KV_UI_LAYOUT_FAILURE_CHILD").empty())
        GTEST_SKIP() << "runs as a child process only";
    // A layout name the window cannot build; Open is expected to show the failure box and end the
    // process, so the FAIL line is reached only if it does not.
    MarkupWindow window(L"missing-layout.xml", L"KvUiBroken");
    window.Open();
    FAIL() << "the process should have ended";
}

namespace {
struct Found {
    DWORD pid;
    HWND box;
};
// Stops the enumeration at the first visible top-level window of the child process titled SkinUI
// and records it.
BOOL CALLBACK FindBox(HWND hwnd, LPARAM lp) {
    auto* f = reinterpret_cast<Found*>(lp);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    wchar_t title[32] = {};
    ::GetWindowTextW(hwnd, title, 32);
    if (pid == f->pid && std::wstring(title) == L"SkinUI" && ::IsWindowVisible(hwnd)) {
        f->box = hwnd;
        return FALSE;
    }
    return TRUE;
}
// Sets the flag when any child window's text equals the layout failure text; the enumeration
// always continues.
BOOL CALLBACK HasText(HWND hwnd, LPARAM lp) {
    wchar_t text[64] = {};
    ::GetWindowTextW(hwnd, text, 64);
    if (std::wstring(text) == SkinUI::WindowImplBase::kLayoutFailureText) *reinterpret_cast<bool*>(lp) = true;
    return TRUE;
}
}  // namespace

TEST(LayoutFailure, MessageBoxThenExitCodeOne) {
    ::SetEnvironmentVariableW(L"KV_UI_LAYOUT_FAILURE_CHILD", L"1");
    testsupport::ChildProcess child;
    wchar_t exe[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
    // The child runs this same executable, filtered to the child test alone.
    ASSERT_TRUE(child.Start(exe, L"--gtest_filter=LayoutFailureChild.*"));
    ::SetEnvironmentVariableW(L"KV_UI_LAYOUT_FAILURE_CHILD", nullptr);
    Found found{child.pid(), nullptr};
    ASSERT_TRUE(testsupport::WaitFor(
        [&] {
            ::EnumWindows(FindBox, reinterpret_cast<LPARAM>(&found));
            return found.box != nullptr;
        },
        30000));
    bool text = false;
    ::EnumChildWindows(found.box, HasText, reinterpret_cast<LPARAM>(&text));
    EXPECT_TRUE(text);
    ::PostMessageW(found.box, WM_COMMAND, IDOK, 0);
    DWORD code = 0;
    ASSERT_TRUE(child.Wait(30000, &code));
    EXPECT_EQ(1u, code);
}

// ---- Centring ----

TEST(CenteredPosition, CentresOnTheRectangleAndKeepsInsideTheWorkArea) {
    // Each expectation is the centre of center minus half the size, then kept inside area:
    // (100+560)/2 - 350/2 = 155 and (100+425)/2 - 190/2 = 262 - 95 = 167; in the third case x 1300
    // - 175 = 1125 is pulled back to 1280 - 350 = 930, and y 1025 - 95 = 930 to 1024 - 190 = 834.
    struct Case {
        RECT center, area;
        int w, h;
        POINT expected;
    } cases[] = {
        {{100, 100, 560, 425}, {0, 0, 1280, 1024}, 350, 190, {155, 167}},
        {{-300, 10, 0, 210}, {0, 0, 1280, 1024}, 350, 190, {0, 15}},          // too far left
        {{1200, 950, 1400, 1100}, {0, 0, 1280, 1024}, 350, 190, {930, 834}},  // too far right and down
        {{0, -400, 100, -300}, {0, 30, 1280, 1024}, 100, 100, {0, 30}},       // above the work area
    };
    for (const Case& c : cases) {
        POINT pt = SkinUI::CenteredPosition(c.center, c.area, c.w, c.h);
        EXPECT_EQ(c.expected.x, pt.x);
        EXPECT_EQ(c.expected.y, pt.y);
    }
}

TEST_F(ModalRun, CenterWindowCentresOnTheOwnerWithoutResizing) {
    MarkupWindow dialog(L"<Window size=\"100,60\"><VerticalLayout name=\"root\" /></Window>", L"KvUiCentred");
    dialog.Create(owner.GetHWND(), L"centred", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 0, 0);
    dialog.CenterWindow();
    RECT o = {}, d = {};
    ::GetWindowRect(owner.GetHWND(), &o);
    ::GetWindowRect(dialog.GetHWND(), &d);
    EXPECT_EQ(100, d.right - d.left);
    EXPECT_EQ(60, d.bottom - d.top);
    // The dialog keeps its 100x60 size, so its left is the owner's horizontal centre minus 50 and
    // its top the vertical centre minus 30.
    EXPECT_EQ((o.left + o.right) / 2 - 50, d.left);
    EXPECT_EQ((o.top + o.bottom) / 2 - 30, d.top);
}

TEST_F(WindowInput, WholeWindowOpacityMakesTheWindowLayeredOnlyInRange) {
    auto& pm = window.m_PaintManager;
    pm.SetTransparent(128);
    EXPECT_TRUE(::GetWindowLongW(window.GetHWND(), GWL_EXSTYLE) & WS_EX_LAYERED);
    EXPECT_EQ(128, pm.GetTransparent());
    // 300 is out of range: layering is removed and the value reads back as 255.
    pm.SetTransparent(300);
    EXPECT_FALSE(::GetWindowLongW(window.GetHWND(), GWL_EXSTYLE) & WS_EX_LAYERED);
    EXPECT_EQ(255, pm.GetTransparent());
}
