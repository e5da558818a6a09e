// Real skinned windows driven by the keyboard alone: where the focus starts,
// the order Tab walks, the focus mark, Space, Enter and the arrow keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/UiPixelCanvas.h"
#include "tests/ui/UiWindowHarness.h"
#include "ui/ButtonUI.h"
#include "ui/OptionUI.h"

using uitest::MarkupWindow;
using uitest::PixelCanvas;
using uitest::PumpPending;

namespace {

// The markup's focuscolor #FF10E070 without its alpha byte, which is how PixelCanvas::At reports
// pixels.
const DWORD kRing = 0x10E070;  // the focus colour of the panel below

// A decoration picture first, then a dialog's usual stops.
const wchar_t kDialog[] =
    L"<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    L"<Window size=\"300,160\" focuscolor=\"#FF10E070\">"
    L"<Font name=\"WenQuanYi Micro Hei\" size=\"13\" default=\"true\" />"
    L"<VerticalLayout name=\"root\" bkcolor=\"#FF2D2D34\" inset=\"10,10,10,10\">"
    L"  <HorizontalLayout height=\"30\">"
    L"    <Button name=\"picture\" keyboard=\"false\" width=\"60\" bkcolor=\"#FF808080\" />"
    L"    <Control />"
    L"    <Button name=\"btnClose\" width=\"30\" />"
    L"  </HorizontalLayout>"
    L"  <HorizontalLayout height=\"30\" inset=\"0,5,0,5\">"
    L"    <Option name=\"optA\" width=\"60\" group=\"pair\" selected=\"true\" />"
    L"    <Option name=\"optCheck\" width=\"60\" />"
    L"    <Option name=\"optB\" width=\"60\" group=\"pair\" />"
    L"  </HorizontalLayout>"
    L"  <HorizontalLayout height=\"30\">"
    L"    <Edit name=\"txtValue\" width=\"80\" text=\"5\" />"
    L"  </HorizontalLayout>"
    L"  <HorizontalLayout height=\"40\" inset=\"0,5,0,5\">"
    L"    <Control />"
    L"    <Button name=\"btnOk\" width=\"80\" default=\"true\" bkcolor=\"#FF404048\" />"
    L"    <Control width=\"10\" />"
    L"    <Button name=\"btnCancel\" width=\"80\" bkcolor=\"#FF404048\" />"
    L"  </HorizontalLayout>"
    L"</VerticalLayout>"
    L"</Window>";

// Posted like the system's: bit 30 of a repeat's lParam says the key was down.
const LPARAM kFirstPress = 1;
// Bit 30 set means the key was already down, so the message is a repeat.
const LPARAM kRepeat = 0x40000001;
// Bits 30 and 31 are both set, as in a key-up message.
const LPARAM kRelease = 0xC0000001;

// Holds one MarkupWindow built from kDialog. Key and KeyUp post a message and then pump pending
// messages, so each assertion sees the window after the key was handled.
class Keyboard : public testing::Test {
protected:
    void Open(const wchar_t* initialFocus = nullptr) {
        // onInit has to be set before Open, because the initial focus is applied during window
        // initialisation, before the first paint.
        if (initialFocus) {
            // As a window's InitWindow does: chosen before the first paint.
            window.onInit = [this, initialFocus] {
                window.m_PaintManager.SetInitialFocus(window.Find(initialFocus));
            };
        }
        ASSERT_NE(nullptr, window.Open());
    }
    void Key(UINT key, LPARAM lParam = kFirstPress) {
        ::PostMessageW(window.GetHWND(), WM_KEYDOWN, key, lParam);
        PumpPending();
    }
    void KeyUp(UINT key) {
        ::PostMessageW(window.GetHWND(), WM_KEYUP, key, kRelease);
        PumpPending();
    }
    std::wstring Focused() {
        SkinUI::CControlUI* focus = window.m_PaintManager.GetFocus();
        return focus ? focus->GetName() : L"(none)";
    }
    bool Selected(const wchar_t* name) {
        // name must name an Option in kDialog, since the result of Find and GetInterface is
        // dereferenced unchecked.
        return static_cast<SkinUI::COptionUI*>(window.Find(name)->GetInterface(L"Option"))->IsSelected();
    }

    MarkupWindow window{kDialog, L"KvKeyboardTest"};
};

struct Snapshot {
    // Prints the client area into a fresh 300x160 canvas, so each Snapshot is a still copy that
    // can be compared later.
    explicit Snapshot(MarkupWindow& w) : canvas(300, 160) {
        ::SendMessageW(w.GetHWND(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()), PRF_CLIENT);
    }
    // Pixels of the ring colour on the two pixels just outside a control.
    int RingPixels(const RECT& rc) const {
        int n = 0;
        // Scans the two rows above and the two rows below the control, across its width plus 2 on
        // each side; side columns are not scanned.
        for (int x = rc.left - 2; x < rc.right + 2; ++x)
            for (int y : {rc.top - 2, rc.top - 1, rc.bottom, rc.bottom + 1})
                if (canvas.At(x, y) == kRing) ++n;
        return n;
    }
    int Differences(const Snapshot& other) const {
        // Counts every pixel of the 300x160 client area that differs between the two snapshots.
        int n = 0;
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 300; ++x)
                if (canvas.At(x, y) != other.canvas.At(x, y)) ++n;
        return n;
    }
    PixelCanvas canvas;
};

}  // namespace

TEST(KeyboardStart, FocusStartsWhereTheWindowSaysElseOnTheFirstStopThatIsNoPicture) {
    struct Case {
        const wchar_t* initial;
        const wchar_t* expected;
    } cases[] = {
        {nullptr, L"btnClose"},  // the picture before it takes no focus
        {L"btnOk", L"btnOk"},
        {L"txtValue", L"txtValue"},
    };
    // A fresh window is opened per case, because the initial focus is fixed while opening.
    for (const Case& c : cases) {
        MarkupWindow window(kDialog, L"KvKeyboardStart");
        // c is captured by reference, which holds because onInit runs inside Open while c is still
        // alive.
        if (c.initial) window.onInit = [&] { window.m_PaintManager.SetInitialFocus(window.Find(c.initial)); };
        ASSERT_NE(nullptr, window.Open());
        SkinUI::CControlUI* focus = window.m_PaintManager.GetFocus();
        // With nothing chosen, the focus skips the keyboard="false" picture and lands on btnClose.
        EXPECT_EQ(c.expected, focus ? focus->GetName() : L"(none)") << (c.initial ? "chosen" : "first stop");
    }
}

TEST_F(Keyboard, TabWalksTheStopsInLayoutOrderAndComesRound) {
    Open();
    // Starting on btnClose, Tab visits the options, the edit and the lower buttons in markup
    // order, then wraps back to btnClose. The picture and the plain Controls are never visited.
    const std::vector<std::wstring> order = {L"optA", L"optCheck", L"optB", L"txtValue",
                                             L"btnOk", L"btnCancel", L"btnClose"};
    for (const std::wstring& name : order) {
        Key(VK_TAB);
        EXPECT_EQ(name, Focused());
    }
}

TEST_F(Keyboard, TheFocusMarkAppearsWithTheFirstKeyPressOnlyAndFollowsTheFocus) {
    Open(L"btnOk");
    ASSERT_EQ(L"btnOk", Focused());
    const RECT ok = window.Find(L"btnOk")->GetPos(), cancel = window.Find(L"btnCancel")->GetPos();
    Snapshot mouseOnly(window);
    EXPECT_EQ(0, mouseOnly.RingPixels(ok)) << "no mark before a key was pressed";

    // A mouse click moves the focus without a mark, and draws nothing new.
    window.Click(L"btnCancel");
    // The focus goes back to btnOk after the click, so this snapshot is compared in the same focus
    // state as mouseOnly.
    window.m_PaintManager.SetFocus(window.Find(L"btnOk"));
    PumpPending();
    Snapshot afterClick(window);
    EXPECT_EQ(0, afterClick.Differences(mouseOnly));

    // Shift does nothing else, but as a key press it turns the focus mark on.
    Key(VK_SHIFT);
    Snapshot marked(window);
    // The ring is two rows above plus two below, each as wide as the control plus 4. For the
    // 80-wide btnOk that is 2 * 84 * 2 = 336.
    const int ring = 2 * (ok.right - ok.left + 4) * 2;
    EXPECT_EQ(ring, marked.RingPixels(ok));
    EXPECT_EQ(0, marked.RingPixels(cancel));

    Key(VK_TAB);
    ASSERT_EQ(L"btnCancel", Focused());
    PumpPending();
    Snapshot moved(window);
    EXPECT_EQ(0, moved.RingPixels(ok)) << "the old mark is painted over";
    EXPECT_EQ(ring, moved.RingPixels(cancel));
}

// Space pushes on key-down and clicks on key-up. Repeats add nothing, and a key-up without its
// press clicks nothing.
TEST_F(Keyboard, SpaceClicksOnceOnItsReleaseAndItsRepeatsNever) {
    Open(L"btnCancel");
    Key(VK_SPACE);
    Key(VK_SPACE, kRepeat);
    Key(VK_SPACE, kRepeat);
    EXPECT_EQ(0, window.Count(L"click"));
    // While Space is held, the button shows UISTATE_PUSHED without having clicked.
    EXPECT_TRUE(static_cast<SkinUI::CButtonUI*>(window.Find(L"btnCancel"))->GetButtonState() & SkinUI::UISTATE_PUSHED);
    KeyUp(VK_SPACE);
    EXPECT_EQ(1, window.Count(L"click", L"btnCancel"));
    KeyUp(VK_SPACE);  // a release without its press
    EXPECT_EQ(1, window.Count(L"click"));

    // Space held while the focus moves away clicks nothing.
    Key(VK_SPACE);
    // Tab moves the focus away while Space is held, so the release must not click.
    Key(VK_TAB);
    KeyUp(VK_SPACE);
    EXPECT_EQ(1, window.Count(L"click"));
}

TEST_F(Keyboard, EnterPressesTheFocusedPushButtonElseTheDefaultOnceAPress) {
    struct Case {
        const wchar_t* focus;
        const wchar_t* clicked;
    } cases[] = {
        {L"btnCancel", L"btnCancel"},
        {L"btnClose", L"btnClose"},
        {L"optCheck", L"btnOk"},
        {L"txtValue", L"btnOk"},
        {L"btnOk", L"btnOk"},
    };
    // Enter clicks the focused push button, or the default btnOk when an option or the edit has
    // focus. Each case sends a press, a repeat and a release, and expects exactly one click.
    Open();
    for (const Case& c : cases) {
        // notes is cleared so that Count sees only this case's clicks.
        window.notes.clear();
        window.m_PaintManager.SetFocus(window.Find(c.focus));
        PumpPending();
        Key(VK_RETURN);
        Key(VK_RETURN, kRepeat);
        KeyUp(VK_RETURN);
        EXPECT_EQ(1, window.Count(L"click")) << std::string(c.focus, c.focus + wcslen(c.focus));
        EXPECT_EQ(1, window.Count(L"click", c.clicked)) << std::string(c.focus, c.focus + wcslen(c.focus));
        // Enter on optCheck must not toggle it.
        EXPECT_FALSE(Selected(L"optCheck"));
    }
}

TEST_F(Keyboard, ArrowsMoveBetweenTheOptionsOfAGroupAndChooseThem) {
    Open(L"optA");
    struct Step {
        UINT key;
        const wchar_t* focus;
        bool aSelected;
        bool bSelected;
    } steps[] = {
        {VK_RIGHT, L"optB", false, true},
        {VK_DOWN, L"optA", true, false},  // round again, over the check box between them
        {VK_UP, L"optB", false, true},
        {VK_LEFT, L"optA", true, false},
    };
    // Each arrow moves the focus to the other option of group "pair", skipping optCheck, and
    // selects it. It wraps in both directions, so left/up and right/down reach the same option
    // here.
    for (const Step& s : steps) {
        Key(s.key);
        EXPECT_EQ(s.focus, Focused());
        EXPECT_EQ(s.aSelected, Selected(L"optA"));
        EXPECT_EQ(s.bSelected, Selected(L"optB"));
    }
    // One click per arrow step, four in all, and none on optCheck.
    EXPECT_EQ(4, window.Count(L"click"));
    EXPECT_EQ(0, window.Count(L"click", L"optCheck"));
    // An option outside any group ignores the arrows.
    window.m_PaintManager.SetFocus(window.Find(L"optCheck"));
    // optCheck belongs to no group, so the arrow leaves both its focus and its selection
    // unchanged.
    Key(VK_RIGHT);
    EXPECT_EQ(L"optCheck", Focused());
    EXPECT_FALSE(Selected(L"optCheck"));
}
