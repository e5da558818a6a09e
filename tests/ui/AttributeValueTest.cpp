// Value formats of layout attributes and the "align" words.
#include <gtest/gtest.h>

#include "ui/AttributeValue.h"
#include "ui/LabelUI.h"

using namespace SkinUI;

namespace {

// ParseInt reads an optional sign and the digits after it, and stops at the first other character:
// "11.5" gives 11, "-7px" gives -7 and "4,5" gives 4. Empty or non-numeric text gives 0.
TEST(AttributeValue, IntegersAreReadAsFarAsTheyGo) {
    struct Case {
        const wchar_t* text;
        int value;
    } cases[] = {{L"13", 13}, {L"11.5", 11}, {L"-7px", -7}, {L"+4", 4}, {L"", 0}, {L"abc", 0}, {L"4,5", 4}};
    for (const Case& c : cases) EXPECT_EQ(c.value, ParseInt(c.text)) << c.text[0];
}

// The match is exact and case-sensitive, so "TRUE", "1" and even "true " with a trailing space all
// read as false.
TEST(AttributeValue, BooleansAreTrueOnlyForExactlyTrue) {
    EXPECT_TRUE(ParseBool(L"true"));
    for (const wchar_t* text : {L"TRUE", L"True", L"1", L"yes", L"", L"true "}) EXPECT_FALSE(ParseBool(text));
}

// "#" and "0x" are read the same way. Six hex digits leave the top byte 0, so "#00FFFF" gives
// alpha 0, and empty text gives 0.
TEST(AttributeValue, ColoursAcceptHashOrHexPrefix) {
    struct Case {
        const wchar_t* text;
        DWORD value;
    } cases[] = {{L"0xFF2D2D34", 0xFF2D2D34}, {L"#FF2D2D34", 0xFF2D2D34}, {L"#ff666666", 0xFF666666},
                 {L"0xffd2d2d2", 0xFFD2D2D2}, {L"#00FFFF", 0x0000FFFF},   {L"", 0}};
    for (const Case& c : cases) EXPECT_EQ(c.value, ParseColor(c.text));
}

// Numbers fill left, top, right, bottom in that order, and the ones not given stay 0. Commas,
// semicolons, spaces and 'x' all separate numbers. Values are kept as written even when right <
// left or bottom < top.
TEST(AttributeValue, RectanglesAndSizesFillMissingNumbersWithZero) {
    struct Case {
        const wchar_t* text;
        RECT rc;
    } cases[] = {{L"24,196,434,237", {24, 196, 434, 237}},
                 {L"4", {4, 0, 0, 0}},
                 {L"2,3", {2, 3, 0, 0}},
                 {L"10,167,450,140", {10, 167, 450, 140}},
                 {L"-30;-20 -10x-5", {-30, -20, -10, -5}},
                 {L"", {0, 0, 0, 0}}};
    for (const Case& c : cases) {
        RECT rc = ParseRect(c.text);
        EXPECT_EQ(c.rc.left, rc.left);
        EXPECT_EQ(c.rc.top, rc.top);
        EXPECT_EQ(c.rc.right, rc.right);
        EXPECT_EQ(c.rc.bottom, rc.bottom);
    }
    SIZE size = ParseSize(L"460,325");
    EXPECT_EQ(460, size.cx);
    EXPECT_EQ(325, size.cy);
    // A single number sets only cx.
    EXPECT_EQ(0, ParseSize(L"174").cy);
}

// The label starts from DT_VCENTER and the button from centre, vcenter and single line. "left"
// clears the horizontal bits, and DT_LEFT is 0, so DT_WORDBREAK survives. "center" replaces
// DT_RIGHT. "top" and "bottom" replace DT_VCENTER and add DT_SINGLELINE. An unknown word returns
// the start unchanged.
TEST(AttributeValue, AlignWordsApplyInTheirFixedOrder) {
    const UINT label = DT_VCENTER, button = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    struct Case {
        UINT start;
        const wchar_t* words;
        UINT result;
    } cases[] = {
        {label, L"right", DT_RIGHT},
        {label, L"center", DT_CENTER | DT_VCENTER},
        {button, L"left", 0},
        {label, L"vcenter", DT_CENTER | DT_VCENTER | DT_SINGLELINE},  // "center" matches inside it
        {label, L"top", DT_TOP | DT_SINGLELINE},
        {label, L"bottom", DT_BOTTOM | DT_SINGLELINE},
        {label, L"right bottom", DT_RIGHT | DT_BOTTOM | DT_SINGLELINE},
        {DT_RIGHT, L"center", DT_CENTER},
        {DT_WORDBREAK, L"left", DT_WORDBREAK},
        {label, L"nonsense", label},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, CLabelUI::ApplyAlignWords(c.start, c.words)) << c.words[0];
}

}  // namespace
