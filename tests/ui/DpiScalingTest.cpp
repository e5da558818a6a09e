// The framework at display scales above 100 %: layout units scale to
// pixels, a window moved to a screen of another DPI lays itself out again,
// and nothing creeps when it comes back.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/ui/UiPixelCanvas.h"
#include "tests/ui/UiWindowHarness.h"
#include "ui/DpiScale.h"
#include "ui/DrawPrimitives.h"
#include "ui/GdiHandles.h"
#include "ui/ImageDescriptor.h"
#include "ui/PaintGeometry.h"

using SkinUI::CDpiScale;
using uitest::MarkupWindow;
using uitest::PumpUntil;

namespace {

std::string Str(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

TEST(DpiScale, RoundsHalvesAwayFromZeroAndComesBackExactly) {
    struct {
        int dpi, value, scaled;
    } cases[] = {
        {96, 7, 7},    {120, 4, 5},     {120, 2, 3},     {144, 1, 2},     {144, 3, 5},
        {144, -1, -2}, {144, 460, 690}, {144, 325, 488}, {192, 325, 650}, {168, 10, 18},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.scaled, CDpiScale(c.dpi).Scale(c.value)) << c.dpi << " " << c.value;
    for (int dpi : {96, 120, 144, 168, 192, 240, 288})
        for (int v = -50; v <= 1000; ++v)
            ASSERT_EQ(v, CDpiScale(dpi).Unscale(CDpiScale(dpi).Scale(v))) << dpi << " " << v;
    EXPECT_EQ(96, CDpiScale(0).Dpi());  // nothing known: no scaling
}

TEST(DpiScale, NineSliceCornersScaleEvenlyAndTheSourceStaysAsItIs) {
    SkinUI::SliceOptions o;
    o.corner = RECT{4, 6, 4, 6};
    o.dpi = 192;
    auto pieces = SkinUI::SliceImage(RECT{0, 0, 100, 60}, RECT{0, 0, 20, 20}, o);
    ASSERT_EQ(9u, pieces.size());
    // Row by row: each corner twice its image size in both directions.
    EXPECT_EQ("0,0,8,12", Str(pieces[0].dest));
    EXPECT_EQ("0,0,4,6", Str(pieces[0].source));
    EXPECT_EQ("92,0,100,12", Str(pieces[2].dest));
    EXPECT_EQ("16,0,20,6", Str(pieces[2].source));
    EXPECT_EQ("8,12,92,48", Str(pieces[4].dest));
    EXPECT_EQ("4,6,16,14", Str(pieces[4].source));
    EXPECT_EQ("92,48,100,60", Str(pieces[8].dest));
    EXPECT_EQ("16,14,20,20", Str(pieces[8].source));

    // A tiled middle repeats at the scaled size; the last copy is cut with its source.
    SkinUI::SliceOptions tiled;
    tiled.xtiled = true;
    tiled.dpi = 144;
    auto tiles = SkinUI::SliceImage(RECT{0, 0, 40, 10}, RECT{0, 0, 10, 10}, tiled);
    ASSERT_EQ(3u, tiles.size());
    EXPECT_EQ("0,0,15,10", Str(tiles[0].dest));
    EXPECT_EQ("15,0,30,10", Str(tiles[1].dest));
    EXPECT_EQ("30,0,40,10", Str(tiles[2].dest));
    EXPECT_EQ("0,0,6,10", Str(tiles[2].source));
}

TEST(DpiScale, TheDoubleSizeVersionOfAnImageHasAtTwoXBeforeItsExtension) {
    struct {
        const wchar_t *name, *doubled;
    } cases[] = {
        {L"startDownload.png", L"startDownload@2x.png"},
        {L"defslides.jpg", L"defslides@2x.jpg"},
        {L"img/a.b/pic.png", L"img/a.b/pic@2x.png"},
        {L"img\\a.b\\pic", L"img\\a.b\\pic@2x"},
        {L"noext", L"noext@2x"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.doubled, SkinUI::CImageDescriptor::DoubleSizeName(c.name));
}

// A picture with transparency scaled up is filtered, not pixel-doubled: between
// a red and a blue pixel the scaled image has a blend of both. At 96 DPI the
// same stretch stays as it was.
TEST(DpiScale, ScaledPicturesWithTransparencyAreFilteredNotBlocky) {
    SkinUI::WindowDC screen(nullptr);
    DWORD* bits = nullptr;
    SkinUI::BitmapHandle image(SkinUI::CreateDib32(screen.Get(), 2, 1, &bits));
    ASSERT_NE(nullptr, bits);
    bits[0] = 0xFFFF0000;  // opaque red, premultiplied
    bits[1] = 0x80000080;  // half-transparent blue, premultiplied
    const SkinUI::BitmapSource source{image.Get(), 2, 1, true};
    struct {
        int dpi;
        bool blended;
    } cases[] = {{192, true}, {96, false}};
    for (const auto& c : cases) {
        uitest::PixelCanvas canvas(8, 1, RGB(0, 0, 0));
        SkinUI::SliceOptions o;
        o.dpi = c.dpi;
        ASSERT_TRUE(SkinUI::DrawBitmap(canvas.dc(), source, RECT{0, 0, 8, 1}, RECT{0, 0, 8, 1},
                                       RECT{0, 0, 2, 1}, o, 255));
        int mixed = 0;
        for (int x = 0; x < 8; ++x) {
            const int red = canvas.Channel(x, 0, 16), blue = canvas.Channel(x, 0, 0);
            if (red > 0 && blue > 0) ++mixed;
        }
        EXPECT_EQ(c.blended, mixed > 0) << c.dpi << " DPI: " << mixed << " mixed pixels";
        EXPECT_EQ(0xFF0000u, canvas.At(0, 0)) << c.dpi;
        EXPECT_EQ(0x000080u, canvas.At(7, 0)) << c.dpi;
    }
}

const wchar_t kPanel[] =
    L"<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    L"<Window size=\"200,120\" caption=\"0,0,0,31\" roundcorner=\"5,5\" mininfo=\"100,61\">"
    L"<Font name=\"WenQuanYi Micro Hei\" size=\"13\" default=\"true\" />"
    L"<VerticalLayout name=\"root\" inset=\"3,3,3,3\" bkcolor=\"#FF202020\">"
    L"  <HorizontalLayout name=\"row\" height=\"31\" childpadding=\"5\">"
    L"    <Button name=\"btnA\" width=\"61\" text=\"a\" padding=\"1,2,0,0\" />"
    L"    <Control name=\"gap\" />"
    L"    <Button name=\"btnB\" width=\"47\" height=\"25\" />"
    L"  </HorizontalLayout>"
    L"  <Label name=\"lbl\" text=\"\u6587\u5b57\" height=\"21\" textpadding=\"2,1,2,1\" />"
    L"  <Control name=\"rest\" />"
    L"  <Control name=\"left\" float=\"true\" pos=\"11,71,57,93\" bkcolor=\"#FFFF0000\" />"
    L"  <Control name=\"right\" float=\"true\" pos=\"57,71,103,93\" bkcolor=\"#FF00FF00\" />"
    L"  <Button name=\"art\" float=\"true\" pos=\"110,90,216,124\" normalimage=\"startDownload.png\" />"
    L"</VerticalLayout>"
    L"</Window>";

const wchar_t* const kNames[] = {L"root", L"row",  L"btnA", L"gap",  L"btnB",
                                 L"lbl",  L"rest", L"left", L"right"};

class DpiScaling : public testing::Test {
protected:
    void SetUp() override { ASSERT_NE(nullptr, window.Open()); }

    SIZE Client() {
        RECT rc = {};
        ::GetClientRect(window.GetHWND(), &rc);
        return SIZE{rc.right, rc.bottom};
    }

    std::map<std::wstring, RECT> Rects() {
        std::map<std::wstring, RECT> rects;
        for (const wchar_t* name : kNames) rects[name] = window.Find(name)->GetPos();
        return rects;
    }

    // What the system sends when the window lands on a screen of `dpi`: the
    // new DPI and a rectangle scaled from the current one.
    void MoveToScreenOf(int dpi) {
        RECT rc = {};
        ::GetWindowRect(window.GetHWND(), &rc);
        const int from = window.m_PaintManager.GetDpi();
        RECT suggested = {rc.left, rc.top, rc.left + ::MulDiv(rc.right - rc.left, dpi, from),
                          rc.top + ::MulDiv(rc.bottom - rc.top, dpi, from)};
        ::SendMessageW(window.GetHWND(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                       reinterpret_cast<LPARAM>(&suggested));
        ::RedrawWindow(window.GetHWND(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        uitest::PumpPending();
    }

    MarkupWindow window{kPanel};
};

TEST_F(DpiScaling, AWindowMovedToAScaledScreenLaysOutAtTheScaledSizeAndTakesClicksThere) {
    const SIZE client96 = Client();
    const auto rects96 = Rects();
    const int font96 = window.m_PaintManager.GetDefaultFontInfo()->tm.tmHeight;
    ASSERT_EQ(200, client96.cx);
    ASSERT_EQ(120, client96.cy);

    for (int dpi : {144, 192}) {
        SCOPED_TRACE(dpi);
        const CDpiScale scale(dpi);
        MoveToScreenOf(dpi);
        EXPECT_EQ(dpi, window.m_PaintManager.GetDpi());
        EXPECT_EQ(scale.Scale(200), Client().cx);
        EXPECT_EQ(scale.Scale(120), Client().cy);

        // Every control where the 96-DPI one lands when scaled: exactly at
        // 200 %; at 150 % each length of a row rounds on its own, so an edge
        // further along may be a pixel off for each of the three rounded
        // lengths before it (inset, padding, width).
        const int slack = dpi % 96 == 0 ? 0 : 3;
        for (const auto& [name, rc96] : rects96) {
            RECT expected = scale.Scale(rc96), got = window.Find(name.c_str())->GetPos();
            EXPECT_LE(std::abs(expected.left - got.left), slack) << Str(got) << " " << Str(expected);
            EXPECT_LE(std::abs(expected.top - got.top), slack) << Str(got) << " " << Str(expected);
            EXPECT_LE(std::abs(expected.right - got.right), slack) << Str(got) << " " << Str(expected);
            EXPECT_LE(std::abs(expected.bottom - got.bottom), slack) << Str(got) << " " << Str(expected);
        }
        // Floating neighbours still meet; their edges are the scaled ones exactly.
        EXPECT_EQ(window.Find(L"left")->GetPos().right, window.Find(L"right")->GetPos().left);
        EXPECT_EQ(Str(scale.Scale(rects96.at(L"right"))), Str(window.Find(L"right")->GetPos()));

        // Text is set at the scaled size, not stretched.
        const int font = window.m_PaintManager.GetDefaultFontInfo()->tm.tmHeight;
        EXPECT_GE(font, scale.Scale(13));
        EXPECT_LE(std::abs(font - scale.Scale(font96)), 2) << font << " vs " << font96;

        // The caption and the window attributes are read at the scale.
        EXPECT_EQ(scale.Scale(31), window.m_PaintManager.GetCaptionRect().bottom);
        EXPECT_EQ(scale.Scale(61), window.m_PaintManager.GetMinInfo().cy);
        const RECT gap = window.Find(L"gap")->GetPos();
        EXPECT_EQ(HTCAPTION, window.HitTest(POINT{(gap.left + gap.right) / 2, scale.Scale(30)}));
        EXPECT_EQ(HTCLIENT, window.HitTest(POINT{(gap.left + gap.right) / 2, scale.Scale(32)}));

        // Above 150 % the package's twice-as-large picture is drawn instead.
        EXPECT_EQ(dpi > 144, window.m_PaintManager.GetImage(L"startDownload@2x.png") != nullptr);

        // A click at the scaled place of the button presses it.
        const RECT b96 = rects96.at(L"btnB");
        const POINT at = {scale.Scale((b96.left + b96.right) / 2), scale.Scale((b96.top + b96.bottom) / 2)};
        const int before = window.Count(L"click", L"btnB");
        window.Press(at, at);
        EXPECT_TRUE(PumpUntil([&] { return window.Count(L"click", L"btnB") == before + 1; }, 5000));
    }

    // Back on a 96-DPI screen every rectangle is the first one again: no
    // rounding crept into the layout units on the way.
    MoveToScreenOf(96);
    EXPECT_EQ(client96.cx, Client().cx);
    EXPECT_EQ(client96.cy, Client().cy);
    for (const auto& [name, rc96] : rects96) EXPECT_EQ(Str(rc96), Str(window.Find(name.c_str())->GetPos()));
    EXPECT_EQ(font96, window.m_PaintManager.GetDefaultFontInfo()->tm.tmHeight);
}

}  // namespace
