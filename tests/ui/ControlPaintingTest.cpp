// What controls paint, sampled on an off-screen copy of real windows.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/ui/UiPixelCanvas.h"
#include "tests/ui/UiWindowHarness.h"
#include "ui/ButtonUI.h"
#include "ui/LabelUI.h"
#include "ui/OptionUI.h"
#include "ui/ProgressUI.h"

using uitest::MarkupWindow;
using uitest::PixelCanvas;
using uitest::PumpPending;

namespace {

// Wraps a body in a Window of cx by cy pixels with one default 13-pixel font. Each body must name
// its top control "root" so that Snapshot can size its canvas from it.
std::wstring Layout(const std::wstring& body, int cx = 200, int cy = 100) {
    return L"<Window size=\"" + std::to_wstring(cx) + L"," + std::to_wstring(cy) +
           L"\"><Font name=\"WenQuanYi Micro Hei\" size=\"13\" default=\"true\" />" + body + L"</Window>";
}

// The window's client area as the framework paints it.
struct Snapshot {
    // The canvas gets the root's size, and WM_PRINTCLIENT makes the window paint its client area
    // into the canvas's DC. Samples therefore come from that off-screen copy and not from the
    // screen.
    explicit Snapshot(MarkupWindow& w) : canvas(w.Find(L"root")->GetWidth(), w.Find(L"root")->GetHeight()) {
        ::SendMessageW(w.GetHWND(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()), PRF_CLIENT);
    }
    // Returns the pixel as 0xRRGGBB, in the same order as the attribute colours with their alpha
    // byte dropped. For example, bkcolor 0xFF4D4D57 reads back as 0x4D4D57.
    DWORD At(int x, int y) const { return canvas.At(x, y); }
    PixelCanvas canvas;
};

// Compares the red, green and blue bytes separately and ignores the top byte. Each channel may
// differ by up to tolerance, for example 0x7F against 0x80 passes. This allows for the small
// shifts that blending and image stretching produce.
bool Near(DWORD expected, DWORD actual, int tolerance = 3) {
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((expected >> shift) & 0xFF) -
                     static_cast<int>((actual >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

// Colours of the skin's images at points away from their edges.
const DWORD kCheckboxFace = 0x4C4C56;     // checkbox.png at (2, 12)
const DWORD kCheckboxChecked = 0xF16C38;  // checkbox_click.png at (2, 12)

}  // namespace

// The 20-pixel band covers rows 0..19. So (100,10) falls inside the band, and (100,50) below it
// shows the root's colour.
TEST(ControlPainting, BackgroundColourFillsTheControl) {
    MarkupWindow w(Layout(L"<VerticalLayout name=\"root\" bkcolor=\"#FF2D2D34\">"
                          L"<Control name=\"band\" height=\"20\" bkcolor=\"0xFF4D4D57\" /></VerticalLayout>"),
                   L"KvPaint1");
    ASSERT_NE(nullptr, w.Open());
    Snapshot s(w);
    EXPECT_EQ(0x4D4D57u, s.At(100, 10));
    EXPECT_EQ(0x2D2D34u, s.At(100, 50));
}

// Three 20-pixel rows lie over black, and each is sampled at its middle row: 10, 30 and 50.
// Half-opaque white over black comes out near 0x80 in each channel. Alpha 00 leaves the black
// untouched.
TEST(ControlPainting, TranslucentColourBlendsAndTransparentDrawsNothing) {
    MarkupWindow w(Layout(L"<VerticalLayout name=\"root\" bkcolor=\"#FF000000\">"
                          L"<Control height=\"20\" bkcolor=\"#80FFFFFF\" />"
                          L"<Control height=\"20\" bkcolor=\"#00FFFFFF\" />"
                          L"<Control height=\"20\" bkcolor=\"#FFFFFF\" /></VerticalLayout>"),
                   L"KvPaint2");
    ASSERT_NE(nullptr, w.Open());
    Snapshot s(w);
    EXPECT_TRUE(Near(0x808080, s.At(100, 10))) << std::hex << s.At(100, 10);
    EXPECT_EQ(0u, s.At(100, 30));
    EXPECT_EQ(0u, s.At(100, 50)) << "six hex digits have alpha 0";
}

// The first control covers rows 0..31 and the second rows 32..63. The end rows carry the first and
// last colours exactly. Row 48 is 16 rows into the second control's 32, so it sits at its middle.
TEST(ControlPainting, GradientsRunTopToBottom) {
    MarkupWindow w(
        Layout(
            L"<VerticalLayout name=\"root\" bkcolor=\"#FF000000\">"
            L"<Control height=\"32\" bkcolor=\"#FF000000\" bkcolor2=\"#FF0000FF\" />"
            L"<Control height=\"32\" bkcolor=\"#FFFF0000\" bkcolor2=\"#FF00FF00\" bkcolor3=\"#FF0000FF\" />"
            L"</VerticalLayout>"),
        L"KvPaint3");
    ASSERT_NE(nullptr, w.Open());
    Snapshot s(w);
    EXPECT_EQ(0x000000u, s.At(10, 0));
    EXPECT_EQ(0x0000FFu, s.At(10, 31));
    EXPECT_EQ(0xFF0000u, s.At(10, 32));
    EXPECT_EQ(0x0000FFu, s.At(10, 63));
    EXPECT_EQ(0x00FF00u, s.At(10, 48)) << "the middle of a three-colour gradient is the second colour";
}

// "p" covers rows 0..39 and "q" rows 40..79, and both are 100 pixels wide. With no min or max
// given, a value of 150 reaches the last column, 99. For "q", columns 0..36 show the fore image
// and column 37 is the black root.
TEST(ControlPainting, ProgressAboveItsMaximumFillsTheWholeBar) {
    MarkupWindow w(
        Layout(L"<VerticalLayout name=\"root\" bkcolor=\"#FF000000\">"
               L"<Progress name=\"p\" width=\"100\" height=\"40\" foreimage=\"process.png\" value=\"150\" />"
               L"<Progress name=\"q\" width=\"100\" height=\"40\" foreimage=\"process.png\" value=\"37\" />"
               L"</VerticalLayout>"),
        L"KvPaint4");
    ASSERT_NE(nullptr, w.Open());
    Snapshot s(w);
    EXPECT_EQ(0xF06B37u, s.At(99, 20)) << std::hex << s.At(99, 20);
    EXPECT_EQ(0xF06B37u, s.At(0, 20));
    EXPECT_EQ(0xF06B37u, s.At(36, 60));
    EXPECT_EQ(0u, s.At(37, 60)) << "37 of 100 fills 37 pixels";
}

// The three 40-pixel options sit side by side at x 0, 40 and 80. Sampling x = 5, 45 and 85
// therefore hits the same point of each face.
TEST(ControlPainting, SelectedOptionShowsItsSelectedImageOnly) {
    MarkupWindow w(Layout(L"<HorizontalLayout name=\"root\" bkcolor=\"#FF000000\">"
                          L"<Option name=\"on\" width=\"40\" height=\"15\" selected=\"true\" "
                          L"normalimage=\"checkbox.png\" selectedimage=\"checkbox_click.png\" />"
                          L"<Option name=\"plain\" width=\"40\" height=\"15\" selected=\"true\" "
                          L"normalimage=\"checkbox.png\" />"
                          L"<Option name=\"off\" width=\"40\" height=\"15\" "
                          L"normalimage=\"checkbox.png\" selectedimage=\"checkbox_click.png\" />"
                          L"</HorizontalLayout>"),
                   L"KvPaint5");
    ASSERT_NE(nullptr, w.Open());
    // Stretched over 40 x 15, column 2 of the 15-wide face lands at x = 5.
    Snapshot s(w);
    EXPECT_TRUE(Near(kCheckboxChecked, s.At(5, 12))) << std::hex << s.At(5, 12);
    EXPECT_TRUE(Near(kCheckboxFace, s.At(45, 12))) << "selected without a selected image: the normal one";
    EXPECT_TRUE(Near(kCheckboxFace, s.At(85, 12)));
}

// A mouse move and then a button press are posted at the option's centre, and PumpPending delivers
// both before the snapshot. No button-up follows, so the option is still being pressed when it is
// painted.
TEST(ControlPainting, PushedOptionNeverShowsThePushedImage) {
    MarkupWindow w(Layout(L"<HorizontalLayout name=\"root\" bkcolor=\"#FF000000\">"
                          L"<Option name=\"o\" width=\"40\" height=\"15\" normalimage=\"checkbox.png\" "
                          L"pushedimage=\"checkbox_click.png\" />"
                          L"</HorizontalLayout>"),
                   L"KvPaint6");
    ASSERT_NE(nullptr, w.Open());
    w.Post(WM_MOUSEMOVE, 0, POINT{20, 7});
    w.Post(WM_LBUTTONDOWN, MK_LBUTTON, POINT{20, 7});
    PumpPending();
    Snapshot s(w);
    EXPECT_TRUE(Near(kCheckboxFace, s.At(5, 12))) << std::hex << s.At(5, 12);
}

// The normal snapshot lives in its own block, so its canvas is destroyed before the hover is
// posted.
TEST(ControlPainting, HotButtonWithOnlyAHotColourShowsJustTheColour) {
    MarkupWindow w(Layout(L"<HorizontalLayout name=\"root\" bkcolor=\"#FF000000\">"
                          L"<Button name=\"b\" width=\"106\" height=\"34\" normalimage=\"startDownload.png\" "
                          L"foreimage=\"checkbox_click.png\" hotbkcolor=\"#FF00FF00\" />"
                          L"</HorizontalLayout>"),
                   L"KvPaint7");
    ASSERT_NE(nullptr, w.Open());
    {
        Snapshot normal(w);
        EXPECT_NE(0x00FF00u, normal.At(53, 17));
    }
    w.Post(WM_MOUSEMOVE, 0, POINT{53, 17});
    PumpPending();
    // Asserts that the hover really made the button hot first. If a pixel check below then fails,
    // the fault lies in the painting and not in the mouse message.
    ASSERT_TRUE(static_cast<SkinUI::CButtonUI*>(w.Find(L"b"))->GetButtonState() & SkinUI::UISTATE_HOT);
    Snapshot hot(w);
    EXPECT_EQ(0x00FF00u, hot.At(53, 17));
    // (2,30) is near the lower-left corner, where the normal image and the fore image would
    // otherwise show.
    EXPECT_EQ(0x00FF00u, hot.At(2, 30)) << "no normal or fore image under or over it";
}

// The root is 200 wide with a right inset of 100, so laid-out children get x 0..100. "inside"
// fills that space, which pushes "inInset" to x = 100, wholly inside the inset. "floater" is
// placed by its pos at 160..200.
TEST(ControlPainting, InsetHidesLaidOutChildrenButNotFloatingOnes) {
    MarkupWindow w(
        Layout(L"<HorizontalLayout name=\"root\" bkcolor=\"#FF000000\" inset=\"0,0,100,0\">"
               L"<Control name=\"inside\" width=\"100\" bkcolor=\"#FFFF0000\" />"
               L"<Control name=\"inInset\" width=\"50\" bkcolor=\"#FF00FF00\" />"
               L"<Control name=\"floater\" float=\"true\" pos=\"160,0,200,100\" bkcolor=\"#FF0000FF\" />"
               L"</HorizontalLayout>"),
        L"KvPaint8");
    ASSERT_NE(nullptr, w.Open());
    ASSERT_EQ(100, w.Find(L"inInset")->GetPos().left);
    Snapshot s(w);
    EXPECT_EQ(0xFF0000u, s.At(50, 50));
    EXPECT_EQ(0x000000u, s.At(120, 50)) << "a child entirely in the inset is not painted";
    EXPECT_EQ(0x0000FFu, s.At(180, 50)) << "a floating child may cover the inset";
}

// Both ways of naming a missing file, the bare name and file='...', are cleared by the first
// paint, so later paints do not search for them again. The hot image is never drawn here. The
// image count of 0 shows that not even setting.png has been loaded.
TEST(ControlPainting, MissingImageIsLookedForOnlyOnce) {
    MarkupWindow w(Layout(L"<VerticalLayout name=\"root\" bkcolor=\"#FF000000\" bkimage=\"no-such.png\">"
                          L"<Button name=\"b\" normalimage=\"file='gone.png'\" hotimage=\"setting.png\" "
                          L"/></VerticalLayout>"),
                   L"KvPaint9");
    ASSERT_NE(nullptr, w.Open());
    Snapshot s(w);
    EXPECT_TRUE(w.Find(L"root")->GetBkImage().empty());
    auto* b = static_cast<SkinUI::CButtonUI*>(w.Find(L"b"));
    EXPECT_TRUE(b->GetNormalImage().empty());
    EXPECT_EQ(L"setting.png", b->GetHotImage()) << "an image not drawn yet is kept";
    EXPECT_EQ(0, w.m_PaintManager.GetImageCount());
}

// The label has a two-character text and no textcolor. The checks expect Open to have painted once
// already and to have stored the default font colour into the label.
TEST(ControlPainting, ZeroTextColourBecomesTheDefaultAndStays) {
    MarkupWindow w(Layout(L"<VerticalLayout name=\"root\" bkcolor=\"#FFFFFFFF\">"
                          L"<Label name=\"l\" text=\"\u4e0b\u8f7d\" height=\"30\" /></VerticalLayout>"),
                   L"KvPaint10");
    ASSERT_NE(nullptr, w.Open());
    auto* label = static_cast<SkinUI::CLabelUI*>(w.Find(L"l"));
    DWORD firstDefault = w.m_PaintManager.GetDefaultFontColor();
    EXPECT_EQ(firstDefault, label->GetTextColor()) << "replaced at the first paint";
    // Changing the default to red after that first paint must not reach the label.
    w.m_PaintManager.SetDefaultFontColor(0xFFFF0000);
    Snapshot s(w);
    EXPECT_EQ(firstDefault, label->GetTextColor());
    // Counts the pixels in the label's rows that differ from the white background, which is the
    // drawn text.
    int inked = s.canvas.CountOther(RECT{0, 0, 200, 30}, 0xFFFFFF);
    EXPECT_GT(inked, 10);
    int red = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 200; ++x)
            if (s.At(x, y) == 0xFF0000) ++red;
    EXPECT_EQ(0, red) << "the colour kept from the first paint is used";
}

// The first control covers rows 0..39. Its 2-pixel white border fills columns 0 and 1, leaves
// column 2 black, and reaches the corner at (199,39). The second control starts at row 40, and its
// top side alone is 3 thick, so rows 40..42 are green and row 43 is black.
TEST(ControlPainting, BordersOutlineTheItemOrSingleSides) {
    MarkupWindow w(Layout(L"<VerticalLayout name=\"root\" bkcolor=\"#FF000000\">"
                          L"<Control height=\"40\" bordersize=\"2\" bordercolor=\"#FFFFFFFF\" />"
                          L"<Control height=\"40\" bordersize=\"0,3,0,0\" bordercolor=\"#FF00FF00\" />"
                          L"</VerticalLayout>"),
                   L"KvPaint11");
    ASSERT_NE(nullptr, w.Open());
    Snapshot s(w);
    EXPECT_EQ(0xFFFFFFu, s.At(0, 20));
    EXPECT_EQ(0xFFFFFFu, s.At(1, 20));
    EXPECT_EQ(0x000000u, s.At(2, 20));
    EXPECT_EQ(0xFFFFFFu, s.At(199, 39));
    EXPECT_EQ(0x00FF00u, s.At(100, 42));
    EXPECT_EQ(0x000000u, s.At(100, 43));
    EXPECT_EQ(0x000000u, s.At(0, 60)) << "no left side";
}

// Both texts are drawn in white with no padding. The second wraps its text in an <x 32> tag,
// written as &lt; and &gt; inside the attribute. FirstInkColumn finds the first column in each row
// band that differs from black. The test expects the tagged text to start exactly 32 columns
// further right.
TEST(ControlPainting, FormattedTextIndentsByTheXTag) {
    MarkupWindow w(
        Layout(L"<VerticalLayout name=\"root\" bkcolor=\"#FF000000\">"
               L"<Text name=\"plain\" height=\"30\" showhtml=\"true\" textcolor=\"#FFFFFFFF\" align=\"left\" "
               L"text=\"\u63d0\u793a\" textpadding=\"0,0,0,0\" />"
               L"<Text name=\"moved\" height=\"30\" showhtml=\"true\" textcolor=\"#FFFFFFFF\" align=\"left\" "
               L"text=\"&lt;x 32&gt;\u63d0\u793a&lt;/x&gt;\" textpadding=\"0,0,0,0\" />"
               L"</VerticalLayout>"),
        L"KvPaint12");
    ASSERT_NE(nullptr, w.Open());
    Snapshot s(w);
    int a = s.canvas.FirstInkColumn(RECT{0, 0, 200, 30}, 0),
        b = s.canvas.FirstInkColumn(RECT{0, 30, 200, 60}, 0);
    // Checks that ink was found in the first row band before the two columns are compared.
    ASSERT_GE(a, 0);
    EXPECT_EQ(a + 32, b);
}
