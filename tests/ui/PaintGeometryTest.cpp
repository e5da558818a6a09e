/*
 * Checks the rectangle arithmetic behind painting without drawing anything. SliceImage cuts a
 * destination and a source rectangle into matching pieces according to the corner, hole and tiling
 * settings of SliceOptions. VerticalGradient splits a rectangle into coloured bands,
 * ProgressFillRect gives the filled part of a bar, and BorderSides gives the strips of a border.
 * Every result is plain data, so the tests compare rectangles through the local Same and Str
 * helpers, which read and print them as left, top, right, bottom.
 */
#include <gtest/gtest.h>

#include "ui/PaintGeometry.h"

using namespace SkinUI;

namespace {

// RECT has no equality operator, so the fields are compared one by one.
bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Rectangles become text so that a failed expectation prints all four numbers.
std::string Str(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

}  // namespace

TEST(SliceImage, WithoutCornersTheWholeSourceIsStretchedOnce) {
    // With default options, meaning no corners and no tiling, the whole source maps onto the whole
    // destination as a single piece.
    auto pieces = SliceImage(RECT{5, 5, 105, 45}, RECT{0, 0, 1, 40}, SliceOptions{});
    ASSERT_EQ(1u, pieces.size());
    EXPECT_TRUE(Same(RECT{5, 5, 105, 45}, pieces[0].dest));
    EXPECT_TRUE(Same(RECT{0, 0, 1, 40}, pieces[0].source));
}

TEST(SliceImage, CheckBoxCornerDrawsTheFaceUnscaledAtTheBottomLeft) {
    // An option 122 x 17 whose 15 x 15 face has corner='15,0,0,15'.
    SliceOptions o;
    o.corner = RECT{15, 0, 0, 15};
    // Only the left and bottom corners are set, and they equal the 15 by 15 source, so just one
    // piece comes back: 100..115 across and 217 - 15 = 202..217 down.
    auto pieces = SliceImage(RECT{100, 200, 222, 217}, RECT{0, 0, 15, 15}, o);
    ASSERT_EQ(1u, pieces.size());
    EXPECT_EQ("100,202,115,217", Str(pieces[0].dest));
    EXPECT_EQ("0,0,15,15", Str(pieces[0].source));
}

TEST(SliceImage, NineSliceKeepsCornersAndStretchesEdgesAlongOneAxis) {
    SliceOptions o;
    o.corner = RECT{10, 5, 10, 5};
    // With corners 10 wide and 5 high, the destination middle 10..90 by 5..35 stretches source
    // 10..20 by 5..15; the pieces come row by row, left to right.
    auto pieces = SliceImage(RECT{0, 0, 100, 40}, RECT{0, 0, 30, 20}, o);
    ASSERT_EQ(9u, pieces.size());
    struct Expect {
        const char* dest;
        const char* source;
    } table[] = {
        {"0,0,10,5", "0,0,10,5"},     {"10,0,90,5", "10,0,20,5"},     {"90,0,100,5", "20,0,30,5"},
        {"0,5,10,35", "0,5,10,15"},   {"10,5,90,35", "10,5,20,15"},   {"90,5,100,35", "20,5,30,15"},
        {"0,35,10,40", "0,15,10,20"}, {"10,35,90,40", "10,15,20,20"}, {"90,35,100,40", "20,15,30,20"},
    };
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(table[i].dest, Str(pieces[i].dest)) << i;
        EXPECT_EQ(table[i].source, Str(pieces[i].source)) << i;
    }
}

TEST(SliceImage, HoleLeavesTheMiddleOut) {
    SliceOptions o;
    o.corner = RECT{2, 2, 2, 2};
    o.hole = true;
    auto pieces = SliceImage(RECT{0, 0, 20, 20}, RECT{0, 0, 6, 6}, o);
    ASSERT_EQ(8u, pieces.size());
    // The middle destination 2..18 is left out, and the other eight pieces remain.
    for (const auto& p : pieces) EXPECT_FALSE(Same(RECT{2, 2, 18, 18}, p.dest));
}

TEST(SliceImage, TiledMiddleRepeatsOneToOneAndCutsTheLastCopy) {
    struct Case {
        bool x, y;
        std::vector<std::string> dests, sources;
    } cases[] = {
        {true, false, {"0,0,10,8", "10,0,20,8", "20,0,25,8"}, {"0,0,10,4", "0,0,10,4", "0,0,5,4"}},
        {false, true, {"0,0,25,4", "0,4,25,8"}, {"0,0,10,4", "0,0,10,4"}},
        {true,
         true,
         {"0,0,10,4", "10,0,20,4", "20,0,25,4", "0,4,10,8", "10,4,20,8", "20,4,25,8"},
         {"0,0,10,4", "0,0,10,4", "0,0,5,4", "0,0,10,4", "0,0,10,4", "0,0,5,4"}},
    };
    for (const Case& c : cases) {
        SliceOptions o;
        o.xtiled = c.x;
        o.ytiled = c.y;
        // Destination 25 by 8 from a 10 by 4 source. Along a tiled axis the copies are 10 wide and
        // the last is cut to 5 with its source cut to match. Along an untiled axis the copy
        // stretches, 4 to 8 high or 10 to 25 wide.
        auto pieces = SliceImage(RECT{0, 0, 25, 8}, RECT{0, 0, 10, 4}, o);
        ASSERT_EQ(c.dests.size(), pieces.size()) << c.x << c.y;
        for (size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(c.dests[i], Str(pieces[i].dest)) << c.x << c.y << i;
            EXPECT_EQ(c.sources[i], Str(pieces[i].source)) << c.x << c.y << i;
        }
    }
}

TEST(SliceImage, DescriptorOptionsKeepCornersStretchTheRestAndTileTheMiddle) {
    // Looks up a piece by its destination, so the checks do not depend on the order of the pieces.
    auto find = [](const std::vector<ImagePiece>& pieces, const char* dest) -> const ImagePiece* {
        for (const auto& p : pieces)
            if (Str(p.dest) == dest) return &p;
        return nullptr;
    };
    SliceOptions o;
    o.corner = RECT{10, 10, 10, 10};
    auto slices = SliceImage(RECT{0, 0, 100, 50}, RECT{0, 0, 30, 30}, o);
    ASSERT_EQ(9u, slices.size());
    const ImagePiece* middle = find(slices, "10,10,90,40");
    ASSERT_NE(nullptr, middle);
    EXPECT_EQ("10,10,20,20", Str(middle->source));
    const ImagePiece* topLeft = find(slices, "0,0,10,10");  // corners unscaled
    ASSERT_NE(nullptr, topLeft);
    EXPECT_EQ("0,0,10,10", Str(topLeft->source));
    const ImagePiece* bottomRight = find(slices, "90,40,100,50");
    ASSERT_NE(nullptr, bottomRight);
    EXPECT_EQ("20,20,30,30", Str(bottomRight->source));

    o.hole = true;
    EXPECT_EQ(8u, SliceImage(RECT{0, 0, 100, 50}, RECT{0, 0, 30, 30}, o).size());

    // Without corners a tiled middle repeats the whole image one to one.
    SliceOptions tiled;
    tiled.xtiled = true;
    auto plain = SliceImage(RECT{0, 0, 100, 50}, RECT{0, 0, 30, 30}, tiled);
    ASSERT_EQ(4u, plain.size());
    // The copies start at 0, 30, 60 and 90; the last has only 100 - 90 = 10 left, takes source
    // 0..10, and like the others stretches from 30 to 50 high.
    EXPECT_EQ("0,0,30,50", Str(plain[0].dest));
    EXPECT_EQ("90,0,100,50", Str(plain[3].dest));
    EXPECT_EQ("0,0,10,30", Str(plain[3].source));
}

TEST(SliceImage, CornersLargerThanTheTargetDrawNothingNegative) {
    SliceOptions o;
    o.corner = RECT{10, 10, 10, 10};
    // The 12-pixel target is smaller than the two 10-pixel corners together, yet every piece
    // returned must still have a positive width and height.
    for (const auto& p : SliceImage(RECT{0, 0, 12, 12}, RECT{0, 0, 30, 30}, o)) {
        EXPECT_LT(p.dest.left, p.dest.right);
        EXPECT_LT(p.dest.top, p.dest.bottom);
    }
}

TEST(VerticalGradient, BandsCoverTheRectangleFromFirstToSecondColour) {
    auto bands = VerticalGradient(RECT{0, 10, 50, 42}, 0xFF000000, 0xFF0000F0, 16);
    ASSERT_EQ(16u, bands.size());
    EXPECT_EQ(10, bands.front().rect.top);
    EXPECT_EQ(42, bands.back().rect.bottom);
    // The bands touch end to end with no gap or overlap between them.
    for (size_t i = 1; i < bands.size(); ++i) EXPECT_EQ(bands[i - 1].rect.bottom, bands[i].rect.top);
    EXPECT_EQ(0xFF000000u, bands.front().color);
    EXPECT_EQ(0xFF0000F0u, bands.back().color);
    // Band 8 of 16 sits 8 / 15 of the way between the colours: 240 * 8 / 15 = 128 in the low byte.
    EXPECT_EQ(0xFF000000u | (0xF0 * 8 / 15), bands[8].color);
}

TEST(VerticalGradient, ARectangleLowerThanTheStepsGetsOneBandPerRow) {
    // With fewer rows than steps the band count falls to the row count, and a zero-height
    // rectangle gives no bands.
    EXPECT_EQ(3u, VerticalGradient(RECT{0, 0, 5, 3}, 0xFF000000, 0xFFFFFFFF, 8).size());
    EXPECT_TRUE(VerticalGradient(RECT{0, 0, 5, 0}, 0xFF000000, 0xFFFFFFFF, 8).empty());
}

TEST(ProgressFillRect, RangeIsRepairedAndValueClamped) {
    struct Case {
        int w, h, min, max, value;
        bool horizontal;
        const char* fill;
    } cases[] = {
        {408, 41, 0, 100, 37, true, "0,0,150,41"},
        {408, 41, 0, 100, 150, true, "0,0,408,41"},  // above max draws full
        {408, 41, 0, 100, -5, true, "0,0,0,41"},
        {100, 10, 5, 5, 5, true, "0,0,0,10"},  // min = max acts as 5..6
        {100, 10, 5, 5, 9, true, "0,0,100,10"},
        {10, 100, 0, 100, 25, false, "0,75,10,100"},  // vertical fills from the bottom
        {408, 41, 0, 100, 100, true, "0,0,408,41"},
    };
    // Worked: 408 * 37 / 100 = 150.96, which is cut down to 150.
    for (const Case& c : cases)
        EXPECT_EQ(c.fill, Str(ProgressFillRect(c.w, c.h, c.min, c.max, c.value, c.horizontal)))
            << c.min << ".." << c.max << " value " << c.value;
}

TEST(BorderSides, SidesComeLeftTopRightBottomAndOnlyWhenWide) {
    // The widths are left 1, top 0, right 3 and bottom 2. The zero top is omitted, leaving left
    // 0..1, right 50 - 3 = 47..50 and bottom 30 - 2 = 28..30, each running the full length of its
    // side.
    auto sides = BorderSides(RECT{0, 0, 50, 30}, RECT{1, 0, 3, 2});
    ASSERT_EQ(3u, sides.size());
    EXPECT_EQ("0,0,1,30", Str(sides[0]));
    EXPECT_EQ("47,0,50,30", Str(sides[1]));
    EXPECT_EQ("0,28,50,30", Str(sides[2]));
}
