// Placing controls: the rectangles of every skin window, and the layout
// rules on small trees.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "SkinTestSupport.h"
#include "ui/ContainerUI.h"
#include "ui/LabelUI.h"
#include "ui/TextUI.h"

using namespace SkinUI;
using skintest::Rect;

namespace {

// R spells an expected rectangle as left, top, right, bottom, so it can be compared directly with
// what skintest::Rect returns for a control.
typedef std::vector<long> R;

class LayoutTest : public ::testing::Test {
protected:
    // Runs before every test so that layout file names such as downLoad.xml load from the program
    // package.
    void SetUp() override { skintest::InstallProgramPackage(); }

    // Accepts either a layout file name or inline markup, as the tests below use both. It places
    // the tree in rc only when a root was built, and it returns the whole built layout so that
    // Find and the manager stay usable.
    static std::unique_ptr<skintest::BuiltLayout> Placed(const wchar_t* layout, RECT rc) {
        auto built = skintest::Build(layout);
        EXPECT_NE(nullptr, built->root);
        if (built->root) skintest::Place(*built, rc);
        return built;
    }
    // Casts without a check, so container must really be a container control and index must name
    // an existing item.
    static CControlUI* Child(CControlUI* container, int index) {
        return static_cast<CContainerUI*>(container)->GetItemAt(index);
    }
};

TEST_F(LayoutTest, MainWindow) {
    auto w = Placed(L"downLoad.xml", {0, 0, 460, 325});
    CControlUI* titleBar = Child(w->root, 0);
    EXPECT_EQ(R({0, 0, 460, 41}), Rect(titleBar));
    EXPECT_EQ(R({0, 0, 360, 41}), Rect(Child(titleBar, 0)));
    // The caption is 360 wide and 17 high and starts at 10,12, so its right edge at 370 lies past
    // its 360-wide parent; the test pins that overhang.
    EXPECT_EQ(R({10, 12, 370, 29}), Rect(Child(Child(titleBar, 0), 0)));
    // The spacer takes 460 - 1 - 360 - 90 = 9 pixels; the buttons end at the inset.
    EXPECT_EQ(R({360, 0, 369, 41}), Rect(Child(titleBar, 1)));
    // Each caption button is 30 wide and 22 high with its top at 0: 369 + 30 = 399, 399 + 30 =
    // 429, 429 + 30 = 459.
    EXPECT_EQ(R({369, 0, 399, 22}), Rect(w->Find(L"btnSetting")));
    EXPECT_EQ(R({399, 0, 429, 22}), Rect(w->Find(L"btnMin")));
    EXPECT_EQ(R({429, 0, 459, 22}), Rect(w->Find(L"btnClose")));

    EXPECT_EQ(R({0, 40, 460, 150}), Rect(w->Find(L"actBrowser")));
    EXPECT_EQ(R({0, 40, 460, 150}), Rect(w->Find(L"layDefaultImg")));
    EXPECT_EQ(R({23, 163, 323, 183}), Rect(w->Find(L"lbGameName")));
    EXPECT_EQ(R({323, 163, 427, 183}), Rect(w->Find(L"lbGameSize")));
    // The path row splits its 410 width into the 368-wide text box and the 42-wide button, which
    // is one pixel shorter than the row.
    EXPECT_EQ(R({24, 196, 434, 237}), Rect(w->Find(L"layPath")));
    EXPECT_EQ(R({24, 196, 392, 237}), Rect(w->Find(L"txtPath")));
    EXPECT_EQ(R({392, 196, 434, 236}), Rect(w->Find(L"btnOpenPath")));
    EXPECT_EQ(R({25, 247, 327, 267}), Rect(w->Find(L"lbSpeedTime")));
    EXPECT_EQ(R({327, 244, 433, 278}), Rect(w->Find(L"btnDownLoad")));
    EXPECT_EQ(R({143, 296, 311, 311}), Rect(Child(w->root, 8)));
    // Hidden rows are not placed until shown.
    EXPECT_EQ(R({0, 0, 0, 0}), Rect(w->Find(L"layProgress")));

    // Hides the path row, shows the progress row and its label, and fixes the bar's height at its
    // maximum, then places the whole tree again at the same size before checking.
    w->Find(L"layPath")->SetVisible(false);
    w->Find(L"layProgress")->SetVisible(true);
    w->Find(L"lbProgress")->SetVisible(true);
    w->Find(L"progress")->SetFixedHeight(w->Find(L"progress")->GetMaxHeight());
    skintest::Place(*w, {0, 0, 460, 325});
    // With the path row hidden and taking no room, the progress row lands in exactly the rectangle
    // the path row had.
    EXPECT_EQ(R({24, 196, 434, 237}), Rect(w->Find(L"layProgress")));
    EXPECT_EQ(R({24, 196, 432, 237}), Rect(w->Find(L"progress")));  // clamped to its maximum width
    EXPECT_EQ(R({189, 206, 290, 230}), Rect(w->Find(L"lbProgress")));
}

TEST_F(LayoutTest, SettingsDialog) {
    auto w = Placed(L"settings.xml", {0, 0, 460, 305});
    CControlUI* titleBar = Child(w->root, 0);
    EXPECT_EQ(R({1, 1, 459, 42}), Rect(titleBar));
    EXPECT_EQ(R({1, 1, 215, 42}), Rect(Child(titleBar, 0)));
    EXPECT_EQ(R({11, 13, 76, 30}), Rect(Child(Child(titleBar, 0), 0)));
    EXPECT_EQ(R({429, 1, 459, 23}), Rect(w->Find(L"btnClose")));
    EXPECT_EQ(R({1, 42, 459, 44}), Rect(Child(w->root, 1)));
    EXPECT_EQ(R({10, 70, 450, 140}), Rect(Child(w->root, 2)));
    EXPECT_EQ(R({26, 96, 148, 113}), Rect(w->Find(L"optSpeed")));
    EXPECT_EQ(R({148, 96, 200, 118}), Rect(w->Find(L"txtSpeed")));
    EXPECT_EQ(R({211, 96, 291, 116}), Rect(Child(Child(w->root, 2), 2)));
    // The group label spans 60..77 and so overlaps the frame below it, whose top is 70, by 7
    // pixels.
    EXPECT_EQ(R({26, 60, 89, 77}), Rect(Child(w->root, 3)));
    // The frame and its label keep their heights despite pos's negative ones.
    EXPECT_EQ(R({10, 167, 450, 237}), Rect(Child(w->root, 4)));
    EXPECT_EQ(R({26, 193, 226, 210}), Rect(w->Find(L"optOpenSelf")));
    EXPECT_EQ(R({26, 160, 89, 177}), Rect(Child(w->root, 5)));
    // The button row is 470 wide from 110, so it reaches 580, past the 460-wide window; the
    // buttons are 106 wide with 39 pixels between them.
    EXPECT_EQ(R({110, 255, 580, 293}), Rect(Child(w->root, 6)));
    EXPECT_EQ(R({110, 255, 216, 289}), Rect(w->Find(L"btnSubmit")));
    EXPECT_EQ(R({255, 255, 361, 289}), Rect(w->Find(L"btnCancel")));
}

TEST_F(LayoutTest, ExitPrompt) {
    auto w = Placed(L"exitTip.xml", {0, 0, 460, 200});
    EXPECT_EQ(R({429, 1, 459, 23}), Rect(w->Find(L"btnClose")));
    EXPECT_EQ(R({26, 53, 147, 70}), Rect(w->Find(L"lbGameName")));
    EXPECT_EQ(R({26, 83, 236, 100}), Rect(w->Find(L"optSpeed")));
    EXPECT_EQ(R({236, 83, 288, 105}), Rect(w->Find(L"txtSpeed")));
    EXPECT_EQ(R({26, 108, 146, 125}), Rect(w->Find(L"optExit")));
    EXPECT_EQ(R({10, 136, 450, 138}), Rect(Child(w->root, 5)));
    EXPECT_EQ(R({26, 162, 221, 179}), Rect(w->Find(L"optOpenSelf")));
    // Button row: two 106-wide buttons and a 15-wide spacer from the row's left edge.
    EXPECT_EQ(R({221, 153, 460, 200}), Rect(Child(w->root, 7)));
    EXPECT_EQ(R({221, 153, 327, 187}), Rect(w->Find(L"btnSubmit")));
    EXPECT_EQ(R({327, 153, 342, 200}), Rect(Child(Child(w->root, 7), 1)));
    EXPECT_EQ(R({342, 153, 448, 187}), Rect(w->Find(L"btnCancel")));
}

TEST_F(LayoutTest, TrayMenu) {
    auto w = Placed(L"trayMenu.xml", {0, 0, 174, 28});
    EXPECT_EQ(R({0, 0, 174, 28}), Rect(w->Find(L"menu_List")));
    CControlUI* element = w->Find(L"menu_Exit");
    EXPECT_EQ(R({2, 2, 172, 26}), Rect(element));
    CControlUI* row = Child(element, 0);
    EXPECT_EQ(R({2, 2, 172, 26}), Rect(row));
    // The icon cell is 30 wide; the text cell starts 4 pixels after it and stops 4 short of the
    // item's right edge.
    EXPECT_EQ(R({2, 2, 32, 26}), Rect(Child(row, 0)));
    EXPECT_EQ(R({36, 2, 168, 26}), Rect(Child(row, 1)));
}

TEST_F(LayoutTest, MessageBoxWindow) {
    auto w = Placed(L"msgbox.xml", {0, 0, 450, 190});
    CControlUI* titleBar = Child(w->root, 0);
    EXPECT_EQ(R({1, 1, 449, 35}), Rect(titleBar));
    EXPECT_EQ(R({423, 10, 437, 24}), Rect(w->Find(L"closebtn")));
    CControlUI* title = w->Find(L"title");
    // The title is 30 high, from 7 to 37, and so reaches two pixels below the bar's bottom at 35.
    EXPECT_EQ(7, title->GetPos().top);
    EXPECT_EQ(37, title->GetPos().bottom);
    // The title's width is its measured text; the two spacers share the rest.
    LONG spacerLeft = Child(titleBar, 0)->GetPos().right - Child(titleBar, 0)->GetPos().left;
    LONG spacerRight = Child(titleBar, 2)->GetPos().right - Child(titleBar, 2)->GetPos().left;
    // Only bounds are checked, because the width comes from measuring the text with the current
    // font.
    EXPECT_GT(title->GetPos().right - title->GetPos().left, 4);
    EXPECT_LT(title->GetPos().right - title->GetPos().left, 150);
    EXPECT_LE(std::abs(spacerLeft - spacerRight), 1);

    EXPECT_EQ(R({1, 35, 449, 189}), Rect(Child(w->root, 1)));
    EXPECT_EQ(R({21, 55, 429, 75}), Rect(w->Find(L"lineOne")));
    EXPECT_EQ(R({21, 80, 429, 120}), Rect(w->Find(L"lineTwo")));
    // The buttons are 115 by 38 with 10 pixels between them, and the right one ends at 429, 20 in
    // from the body's edge.
    EXPECT_EQ(R({189, 141, 304, 179}), Rect(w->Find(L"butLeft")));
    EXPECT_EQ(R({314, 141, 429, 179}), Rect(w->Find(L"butRight")));

    // With the right button hidden, the left one moves right; the spacer stays.
    w->Find(L"butRight")->SetVisible(false);
    skintest::Place(*w, {0, 0, 350, 190});
    // Worked: body right 350 - 1 = 349, content right 349 - 20 = 329, minus the 10-pixel spacer
    // gives 319, and 319 - 115 = 204.
    EXPECT_EQ(R({204, 141, 319, 179}), Rect(w->Find(L"butLeft")));
}

TEST_F(LayoutTest, AdjustableChildrenShareTheRestAndTheLastTakesTheRounding) {
    auto v =
        Placed(L"<Window><VerticalLayout><Control/><Control/></VerticalLayout></Window>", {0, 0, 10, 101});
    // 101 / 2 = 50 goes to the first control; the last one gets the remaining 101 - 50 = 51.
    EXPECT_EQ(R({0, 0, 10, 50}), Rect(Child(v->root, 0)));
    EXPECT_EQ(R({0, 50, 10, 101}), Rect(Child(v->root, 1)));
    auto h = Placed(
        L"<Window><HorizontalLayout><Control/><Control width=\"1\"/><Control/></HorizontalLayout></Window>",
        {0, 0, 102, 10});
    // Across 102, the fixed control takes 1 and leaves 101: 50 for the first control, the fixed
    // one at 50..51, and 51 for the last.
    EXPECT_EQ(R({0, 0, 50, 10}), Rect(Child(h->root, 0)));
    EXPECT_EQ(R({51, 0, 102, 10}), Rect(Child(h->root, 2)));
}

TEST_F(LayoutTest, SizesAreClampedToMinimumAndMaximum) {
    auto v = Placed(
        L"<Window><VerticalLayout><Control height=\"80\" maxheight=\"30\"/><Control maxheight=\"10\"/>"
        L"<Control width=\"500\" maxwidth=\"40\" height=\"5\"/><Control minheight=\"50\" height=\"20\"/>"
        L"</VerticalLayout></Window>",
        {0, 0, 100, 200});
    EXPECT_EQ(R({0, 0, 100, 30}), Rect(Child(v->root, 0)));
    // Without a height this control would share the leftover room, but its maxheight holds it at
    // 10.
    EXPECT_EQ(R({0, 30, 100, 40}), Rect(Child(v->root, 1)));
    // Width 500 is cut to maxwidth 40 from the left edge, rather than filling the layout's full
    // 100.
    EXPECT_EQ(R({0, 40, 40, 45}), Rect(Child(v->root, 2)));
    // minheight 50 wins over the smaller height 20.
    EXPECT_EQ(R({0, 45, 100, 95}), Rect(Child(v->root, 3)));
}

TEST_F(LayoutTest, InvisibleChildrenTakeNoRoomAndNoChildPadding) {
    auto v = Placed(
        L"<Window><VerticalLayout childpadding=\"5\"><Control height=\"10\"/><Control height=\"10\" "
        L"visible=\"false\"/>"
        L"<Control height=\"10\"/><Control/></VerticalLayout></Window>",
        {0, 0, 20, 100});
    EXPECT_EQ(R({0, 0, 20, 10}), Rect(Child(v->root, 0)));
    // The hidden control adds neither its 10 nor a padding, so the third control starts at 10 + 5
    // = 15, and the last one starts at 25 + 5 = 30.
    EXPECT_EQ(R({0, 15, 20, 25}), Rect(Child(v->root, 2)));
    EXPECT_EQ(30, Child(v->root, 3)->GetPos().top);
}

TEST_F(LayoutTest, PaddingLiesInsideTheRectangleOnOneSide) {
    auto v = Placed(
        L"<Window><VerticalLayout inset=\"1,2,3,4\"><Control height=\"10\" padding=\"3,4,5,6\"/>"
        L"<Control height=\"10\"/></VerticalLayout></Window>",
        {0, 0, 100, 100});
    // The inset 1,2,3,4 and the padding 3,4,5,6 give left 1 + 3 = 4, top 2 + 4 = 6 and right 97 -
    // 5 = 92. The bottom padding stays inside the rectangle, 6 + 10 + 6 = 22, which is where the
    // next control starts.
    EXPECT_EQ(R({4, 6, 92, 22}), Rect(Child(v->root, 0)));
    EXPECT_EQ(R({1, 22, 97, 32}), Rect(Child(v->root, 1)));
    auto h = Placed(
        L"<Window><HorizontalLayout inset=\"1,2,3,4\"><Control width=\"10\" padding=\"3,4,5,6\"/>"
        L"<Control width=\"10\"/></HorizontalLayout></Window>",
        {0, 0, 100, 100});
    // In a horizontal layout the right padding stays inside instead, 4 + 10 + 5 = 19, and the
    // bottom is 96 - 6 = 90.
    EXPECT_EQ(R({4, 6, 19, 90}), Rect(Child(h->root, 0)));
    EXPECT_EQ(R({19, 2, 29, 96}), Rect(Child(h->root, 1)));
}

TEST_F(LayoutTest, FloatingChildrenUseTheirPosFromEitherEdge) {
    auto v = Placed(
        L"<Window><VerticalLayout inset=\"5,5,5,5\"><Control height=\"50\"/>"
        L"<Control pos=\"24,196,434,237\" float=\"true\"/><Control pos=\"-30,-20,-10,-5\" float=\"true\"/>"
        L"<Control height=\"50\"/></VerticalLayout></Window>",
        {100, 100, 560, 425});
    // A positive pos is offset from the container's outer corner, not from its inset: 24 + 100 =
    // 124 and 196 + 100 = 296.
    EXPECT_EQ(R({124, 296, 534, 337}), Rect(Child(v->root, 1)));
    // A negative pos counts back from the container's right and bottom edges: 560 - 30 = 530, 425
    // - 20 = 405, 560 - 10 = 550, 425 - 5 = 420.
    EXPECT_EQ(R({530, 405, 550, 420}), Rect(Child(v->root, 2)));
    // Floating children do not take room from the others.
    EXPECT_EQ(R({105, 155, 555, 205}), Rect(Child(v->root, 3)));
}

TEST_F(LayoutTest, PlainContainerStacksChildrenInItsInset) {
    auto c =
        Placed(L"<Window><Container inset=\"2,3,4,5\"><Control/><Control width=\"5\"/></Container></Window>",
               {0, 0, 50, 60});
    // The plain container gives both children the whole inset area, 2..46 by 3..55, and the second
    // child's width 5 has no effect.
    EXPECT_EQ(R({2, 3, 46, 55}), Rect(Child(c->root, 0)));
    EXPECT_EQ(R({2, 3, 46, 55}), Rect(Child(c->root, 1)));
}

TEST_F(LayoutTest, EstimatesFollowTheFontCellHeight) {
    auto v = Placed(
        L"<Window><Font name=\"宋体\" size=\"20\"/><VerticalLayout><Label font=\"0\"/><Button font=\"0\"/>"
        L"<Edit font=\"0\"/><Label/><Control/></VerticalLayout></Window>",
        {0, 0, 100, 500});
    int cell = v->manager->GetFontInfo(0)->tm.tmHeight;
    int defaultCell = v->manager->GetDefaultFontInfo()->tm.tmHeight;
    ASSERT_GT(cell, 0);
    // Label adds 4 to its font's cell height, Button adds 8 and Edit adds 6; a label with no font
    // attribute uses the default font's cell.
    EXPECT_EQ(cell + 4, Child(v->root, 0)->GetHeight());
    EXPECT_EQ(cell + 8, Child(v->root, 1)->GetHeight());
    EXPECT_EQ(cell + 6, Child(v->root, 2)->GetHeight());
    EXPECT_EQ(defaultCell + 4, Child(v->root, 3)->GetHeight());
}

TEST_F(LayoutTest, TextMeasuresWrappedLinesWithinTheAvailableWidth) {
    auto v = Placed(
        L"<Window><VerticalLayout><Text name=\"t\" text=\"one two three four five six seven eight nine "
        L"ten\"/>"
        L"</VerticalLayout></Window>",
        {0, 0, 60, 500});
    auto* text = static_cast<CTextUI*>(v->Find(L"t"));
    // The text is estimated at two available widths, and 60 is narrow enough to force wrapping.
    SIZE wide = text->EstimateSize({1000, 500});
    SIZE narrow = text->EstimateSize({60, 500});
    EXPECT_GT(narrow.cy, wide.cy);  // wrapped into several lines
    EXPECT_LE(narrow.cx, 60);
    EXPECT_GT(wide.cx, 60);
    EXPECT_EQ(narrow.cy, text->GetHeight());
}

}  // namespace
