#include <windows.h>

#include <gtest/gtest.h>

#include "base/TextConv.h"

namespace {

const std::wstring kChinese = L"\u300a\u4e91\u57a3\u300b\u4e0b\u8f7d\u5668";  // 《云垣》下载器

TEST(TextConvTest, ChineseRoundTripsThroughTheAnsiCodePage) {
    ASSERT_EQ(936u, GetACP());
    std::string ansi = WideToAnsi(kChinese);
    EXPECT_EQ(14u, ansi.size());  // two bytes per character in code page 936
    EXPECT_EQ(kChinese, AnsiToWide(ansi));
}

TEST(TextConvTest, Utf8AndAnsiMeetThroughUtf16) {
    std::string utf8 = WideToUtf8(kChinese);
    EXPECT_EQ(21u, utf8.size());
    EXPECT_EQ(kChinese, Utf8ToWide(utf8));
    EXPECT_EQ(utf8, AnsiToUtf8(WideToAnsi(kChinese)));
}

TEST(TextConvTest, EmptyAndFailedConversionsGiveEmptyText) {
    EXPECT_TRUE(WideToAnsi(L"").empty());
    EXPECT_TRUE(AnsiToWide("").empty());
    EXPECT_TRUE(Utf8ToWide("").empty());
    EXPECT_TRUE(AnsiToUtf8("").empty());
}

TEST(TextConvTest, EmbeddedPathsKeepEveryCharacter) {
    std::wstring path = L"C:\\users\\\u73a9\u5bb6\\Downloads\\voVedivazes_QX\\setup.exe";
    EXPECT_EQ(path, AnsiToWide(WideToAnsi(path)));
    EXPECT_EQ(path, Utf8ToWide(WideToUtf8(path)));
}

}  // namespace
