/*
 * Checks the SkinUI drawing primitives and the formatted-text renderer by painting onto a
 * PixelCanvas and reading pixels back. Each test builds its own canvas. Any non-zero pixel outside
 * a target rectangle counts as stray ink, unless the canvas was given a background such as
 * RGB(1,2,3). Bitmaps come from the Image helper, and the nine-colour kNine picture lets each
 * nine-slice region be recognised by its colour. Text tests compare ink positions and measured
 * rectangles rather than exact glyph pixels.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/ui/UiPixelCanvas.h"
#include "ui/DrawPrimitives.h"
#include "ui/FormattedText.h"

using namespace SkinUI;
using uitest::PixelCanvas;

namespace {

// Accepts |expected - actual| <= tolerance, so with the default 3 an expected 0x80 passes anything
// from 0x7D to 0x83, which absorbs rounding in blended channels.
bool Near(int expected, int actual, int tolerance = 3) { return std::abs(expected - actual) <= tolerance; }

// A 3 x 3 image with a different colour in each cell.
const DWORD kNine[9] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF,
                        0xFFFF00FF, 0xFF800000, 0xFF008000, 0xFF000080};

// Owns the bitmap made by uitest::MakeBitmap and deletes it in its destructor, so an Image has to
// outlive every use of the BitmapSource that get() returns.
class Image {
public:
    Image(int w, int h, const DWORD* px) {
        // MakeBitmap also fills source_.alpha; the AlphaAndFadeBlend test asserts that it is set
        // for translucent input.
        source_.bitmap = uitest::MakeBitmap(w, h, px, &source_.alpha);
        source_.width = w;
        source_.height = h;
    }
    ~Image() { DeleteObject(source_.bitmap); }
    const BitmapSource& get() const { return source_; }

private:
    BitmapSource source_;
};

}  // namespace

// On a black canvas, alpha 0 leaves the centre at 0 and alpha 0xFF writes the RGB exactly. Alpha
// 0x80 white over black gives about 255*128/255 = 128 per channel, checked within Near's
// tolerance.
TEST(FillColor, AlphaDecidesBetweenNothingOpaqueAndBlended) {
    struct Case {
        DWORD color;
        DWORD expected;
    } cases[] = {
        {0x00FFFFFF, 0x000000},  // alpha 0 draws nothing
        {0xFF2D2D34, 0x2D2D34},
        {0x80FFFFFF, 0x808080},
    };
    for (const Case& c : cases) {
        PixelCanvas canvas(20, 20);
        FillColor(canvas.dc(), RECT{5, 5, 15, 15}, c.color);
        DWORD px = canvas.At(10, 10);
        // Compares the low, middle and high bytes separately, using shifts 0, 8 and 16, so each
        // channel gets its own tolerance.
        for (int shift : {0, 8, 16})
            EXPECT_TRUE(Near((c.expected >> shift) & 0xFF, (px >> shift) & 0xFF))
                << std::hex << c.color << " " << px;
        // RECT right and bottom are exclusive: (4,10) lies left of the fill, and (15,15) is the
        // first pixel past its bottom-right corner.
        EXPECT_EQ(0u, canvas.At(4, 10)) << "outside the rectangle";
        EXPECT_EQ(0u, canvas.At(15, 15));
    }
}

TEST(FillGradient, RunsFromTheFirstColourAtTheTopToTheSecondAtTheBottom) {
    PixelCanvas canvas(10, 32);
    // Goes from black to 0xF0 in the low byte over 32 rows. The first row must be exactly the
    // start colour and row 31 exactly the end colour, and the low channel must be larger at row 20
    // than at row 10.
    FillGradient(canvas.dc(), RECT{0, 0, 10, 32}, 0xFF000000, 0xFF0000F0, 16);
    EXPECT_EQ(0x000000u, canvas.At(5, 0));
    EXPECT_EQ(0x0000F0u, canvas.At(5, 31));
    EXPECT_GT(canvas.Channel(5, 20, 0), canvas.Channel(5, 10, 0));
}

TEST(DrawFrame, OutlineLiesInsideTheRectangle) {
    PixelCanvas canvas(30, 30);
    // With thickness 2 the outline covers columns 5 and 6 inside left=5 and ends at column 24, the
    // last one inside right=25. Column 7, column 25 and the point (4,4) therefore stay 0.
    DrawFrame(canvas.dc(), RECT{5, 5, 25, 25}, 2, 0xFFFFFFFF);
    EXPECT_EQ(0xFFFFFFu, canvas.At(5, 15));
    EXPECT_EQ(0xFFFFFFu, canvas.At(6, 15));
    EXPECT_EQ(0u, canvas.At(7, 15));
    EXPECT_EQ(0xFFFFFFu, canvas.At(24, 24));
    EXPECT_EQ(0u, canvas.At(25, 25));
    EXPECT_EQ(0u, canvas.At(4, 4));
}

// If the strokes overlapped at a corner, a translucent colour would blend twice there and come out
// brighter. Equal pixels at corner (1,1) and at mid-edges (15,1) and (1,15) show each pixel is
// blended once.
TEST(DrawFrame, BlendedOutlineIsNotDoubledAtTheCorners) {
    PixelCanvas canvas(30, 30);
    DrawFrame(canvas.dc(), RECT{0, 0, 30, 30}, 3, 0x80FFFFFF);
    EXPECT_EQ(canvas.At(1, 1), canvas.At(15, 1));
    EXPECT_EQ(canvas.At(1, 1), canvas.At(1, 15));
}

TEST(DrawBitmap, NineSliceCornersStayUnscaled) {
    Image img(3, 3, kNine);
    PixelCanvas canvas(12, 12);
    SliceOptions o;
    // A one-pixel border of the 3x3 source keeps its size, so only the edge cells and the centre
    // cell stretch.
    o.corner = RECT{1, 1, 1, 1};
    ASSERT_TRUE(
        DrawBitmap(canvas.dc(), img.get(), RECT{1, 1, 10, 10}, RECT{0, 0, 12, 12}, RECT{0, 0, 3, 3}, o, 255));
    // The 9x9 target {1,1,10,10} puts the unscaled red corner at (1,1) and navy at (9,9). The
    // green top cell spans columns 2..8, the cyan centre fills the middle, and (10,10) lies past
    // the target.
    EXPECT_EQ(0xFF0000u, canvas.At(1, 1));
    EXPECT_EQ(0x00FF00u, canvas.At(5, 1));  // top edge stretched
    EXPECT_EQ(0x0000FFu, canvas.At(9, 1));
    EXPECT_EQ(0x00FFFFu, canvas.At(5, 5));  // middle
    EXPECT_EQ(0x000080u, canvas.At(9, 9));
    EXPECT_EQ(0u, canvas.At(10, 10));
}

TEST(DrawBitmap, HoleLeavesTheBackgroundInTheMiddle) {
    Image img(3, 3, kNine);
    PixelCanvas canvas(12, 12, RGB(1, 2, 3));
    SliceOptions o;
    o.corner = RECT{1, 1, 1, 1};
    // hole skips the centre cell, so the background RGB(1,2,3) reads back at (5,5) while the
    // stretched edges are still drawn.
    o.hole = true;
    DrawBitmap(canvas.dc(), img.get(), RECT{1, 1, 10, 10}, RECT{0, 0, 12, 12}, RECT{0, 0, 3, 3}, o, 255);
    EXPECT_EQ(0x010203u, canvas.At(5, 5));
    EXPECT_EQ(0x00FF00u, canvas.At(5, 1));
}

TEST(DrawBitmap, SourcePartAndPaintLimitAreHonoured) {
    Image img(3, 3, kNine);
    PixelCanvas canvas(12, 12);
    // Only the bottom-right cell of the image, and the source reaches past
    // the image (clipped to it).
    DrawBitmap(canvas.dc(), img.get(), RECT{0, 0, 4, 4}, RECT{0, 0, 12, 12}, RECT{2, 2, 9, 9}, SliceOptions{},
               255);
    // The source {2,2,9,9} is clipped to the 3x3 image, which leaves only the navy cell (2,2),
    // stretched over the whole 4x4 target.
    EXPECT_EQ(0x000080u, canvas.At(0, 0));
    EXPECT_EQ(0x000080u, canvas.At(3, 3));
    // A target outside the painted area draws nothing.
    PixelCanvas other(12, 12);
    // The paint limit {6,6,12,12} does not meet the target {0,0,4,4}, so no pixel may differ from
    // 0.
    DrawBitmap(other.dc(), img.get(), RECT{0, 0, 4, 4}, RECT{6, 6, 12, 12}, RECT{0, 0, 3, 3}, SliceOptions{},
               255);
    EXPECT_EQ(0, other.CountOther(RECT{0, 0, 12, 12}, 0));
}

TEST(DrawBitmap, AlphaAndFadeBlendOverTheBackground) {
    const DWORD px[2] = {0x80FFFFFF, 0x00FFFFFF};
    Image img(2, 1, px);
    ASSERT_TRUE(img.get().alpha);
    PixelCanvas canvas(4, 1);
    DrawBitmap(canvas.dc(), img.get(), RECT{0, 0, 2, 1}, RECT{0, 0, 4, 1}, RECT{0, 0, 2, 1}, SliceOptions{},
               255);
    // Half-alpha white over black gives about 0x80 green. The second source pixel has alpha 0 and
    // leaves the background at 0.
    EXPECT_TRUE(Near(0x80, canvas.Channel(0, 0, 8))) << std::hex << canvas.At(0, 0);
    EXPECT_EQ(0u, canvas.At(1, 0)) << "a fully transparent pixel leaves the background";

    const DWORD white = 0xFFFFFFFF;
    Image opaque(1, 1, &white);
    PixelCanvas faded(2, 1);
    // A fade of 64 scales an opaque white pixel to about 255*64/255 = 64 in the high channel.
    DrawBitmap(faded.dc(), opaque.get(), RECT{0, 0, 1, 1}, RECT{0, 0, 2, 1}, RECT{0, 0, 1, 1}, SliceOptions{},
               64);
    EXPECT_TRUE(Near(64, faded.Channel(0, 0, 16))) << std::hex << faded.At(0, 0);
}

// A default BitmapSource has no bitmap, and DrawBitmap reports this by returning false.
TEST(DrawBitmap, NoBitmapIsAFailure) {
    PixelCanvas canvas(4, 4);
    EXPECT_FALSE(DrawBitmap(canvas.dc(), BitmapSource{}, RECT{0, 0, 4, 4}, RECT{0, 0, 4, 4}, RECT{0, 0, 1, 1},
                            SliceOptions{}, 255));
}

TEST(DrawPlainText, InkStaysInsideItsRectangleInTheTextColour) {
    PixelCanvas canvas(120, 40);
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    // The text mixes non-ASCII characters with an ampersand. More than 20 ink pixels must fall
    // inside the rectangle, and none in the strip above row 10 or the strip from row 30 down.
    DrawPlainText(canvas.dc(), RECT{10, 10, 110, 30}, L"\u4e0b\u8f7d & ok", 0xFFFFFFFF, font,
                  DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    EXPECT_GT(canvas.CountOther(RECT{10, 10, 110, 30}, 0), 20);
    EXPECT_EQ(0, canvas.CountOther(RECT{0, 0, 120, 10}, 0));
    EXPECT_EQ(0, canvas.CountOther(RECT{0, 30, 120, 40}, 0));
}

TEST(FormattedText, TagsBecomeRunsAndUnknownTagsVanish) {
    // <x 32> becomes MoveRight 32 and <f 3> becomes PushFont 3, followed by the text and PopFont.
    // </x>, <b> and {c 1} give no run, yet they still split "a" from "b<1>", which makes six runs.
    auto runs = ParseFormattedText(L"<x 32><f 3>\u63d0\u793a</f></x><b>a{c 1}b<1>");
    ASSERT_EQ(6u, runs.size());
    EXPECT_EQ(FormattedRun::MoveRight, runs[0].kind);
    EXPECT_EQ(32, runs[0].value);
    EXPECT_EQ(FormattedRun::PushFont, runs[1].kind);
    EXPECT_EQ(3, runs[1].value);
    EXPECT_EQ(L"\u63d0\u793a", runs[2].text);
    EXPECT_EQ(FormattedRun::PopFont, runs[3].kind);
    EXPECT_EQ(FormattedRun::Text, runs[4].kind);
    EXPECT_EQ(L"a", runs[4].text);
    // "<1>" is not a tag (no letter), so it stays text.
    EXPECT_EQ(L"b<1>", runs[5].text);
}

TEST(FormattedText, XTagIndentsAndFTagSwitchesFont) {
    HFONT small =
        CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"WenQuanYi Micro Hei");
    HFONT big =
        CreateFontW(-24, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"WenQuanYi Micro Hei");
    // Index 1 gets the 24-pixel font; every other index gets the 12-pixel one, including the -1
    // passed as the sixth argument.
    FontLookup fonts = [&](int i) { return i == 1 ? big : small; };
    PixelCanvas plain(200, 40), moved(200, 40);
    RECT rc = {0, 0, 200, 40};
    DrawFormattedText(plain.dc(), rc, L"\u4e0b\u8f7d", 0xFFFFFFFF, fonts, -1, DT_SINGLELINE);
    // rc is reset so that both draws start from the same rectangle.
    rc = {0, 0, 200, 40};
    DrawFormattedText(moved.dc(), rc, L"<x 32>\u4e0b\u8f7d</x>", 0xFFFFFFFF, fonts, -1, DT_SINGLELINE);
    int a = plain.FirstInkColumn(RECT{0, 0, 200, 40}, 0), b = moved.FirstInkColumn(RECT{0, 0, 200, 40}, 0);
    ASSERT_GE(a, 0);
    // Drawing the same text after <x 32> must move the first ink column exactly 32 pixels right.
    EXPECT_EQ(a + 32, b);

    RECT m1 = {0, 0, 400, 400}, m2 = {0, 0, 400, 400};
    // The final true asks for a measurement into m1 and m2. The text inside <f 1> must measure
    // both taller and wider than the same text in the default font.
    DrawFormattedText(plain.dc(), m1, L"\u4e0b\u8f7d", 0xFFFFFFFF, fonts, -1, DT_WORDBREAK, true);
    DrawFormattedText(plain.dc(), m2, L"<f 1>\u4e0b\u8f7d</f>", 0xFFFFFFFF, fonts, -1, DT_WORDBREAK, true);
    EXPECT_GT(m2.bottom, m1.bottom);
    EXPECT_GT(m2.right, m1.right);
    DeleteObject(small);
    DeleteObject(big);
}

TEST(FormattedText, WordWrapBreaksWithinTheWidthAndMeasuresTheLines) {
    HFONT font =
        CreateFontW(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"WenQuanYi Micro Hei");
    FontLookup fonts = [&](int) { return font; };
    PixelCanvas canvas(10, 10);
    std::wstring text(30, L'\u4e0b');
    RECT one = {0, 0, 2000, 2000}, wrapped = {0, 0, 100, 2000};
    DrawFormattedText(canvas.dc(), one, text, 0xFFFFFFFF, fonts, -1, DT_WORDBREAK, true);
    DrawFormattedText(canvas.dc(), wrapped, text, 0xFFFFFFFF, fonts, -1, DT_WORDBREAK, true);
    EXPECT_LE(wrapped.right, 100);
    EXPECT_GE(wrapped.bottom, one.bottom * 4);
    DeleteObject(font);
}

TEST(FormattedText, HugeMovesAreHeldAtABoundInsteadOfWrappingAround) {
    // Values beyond int range are held at a bound, so the sign of the move survives.
    EXPECT_GT(ParseFormattedText(L"<x 99999999999>")[0].value, 0);
    EXPECT_LT(ParseFormattedText(L"<x -99999999999>")[0].value, 0);
    PixelCanvas canvas(60, 20);
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    FontLookup fonts = [&](int) { return font; };
    RECT one = {10, 0, 50, 20}, two = {10, 0, 50, 20};
    DrawFormattedText(canvas.dc(), one, L"<x 2147483647>a", 0xFFFFFFFF, fonts, -1, DT_SINGLELINE, true);
    DrawFormattedText(canvas.dc(), two, L"<x 2147483647><x 2147483647>a", 0xFFFFFFFF, fonts, -1,
                      DT_SINGLELINE, true);
    EXPECT_GT(one.right, one.left + 1000);
    // Two INT_MAX moves must not wrap to a negative position, so the measured right edge does not
    // move left.
    EXPECT_GE(two.right, one.right) << "a second move never brings the text back";
    RECT drawn = {10, 0, 50, 20};
    DrawFormattedText(canvas.dc(), drawn, L"<x 2147483647><x 2147483647>a<x -2147483647>b", 0xFFFFFFFF, fonts,
                      -1, DT_SINGLELINE | DT_CENTER);
    // Even after the -2147483647 move, all ink is expected to lie far to the right, leaving the
    // 60x20 canvas untouched.
    EXPECT_EQ(0, canvas.CountOther(RECT{0, 0, 60, 20}, 0)) << "everything lies far right of the canvas";
}
