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

// A path is stored through the ANSI code page; it is found again only when
// every character comes back, not '?' and not a look-alike.
TEST(TextConvTest, WhatTheCodePageHoldsDependsOnIt) {
    const UINT codePage = GetACP();
    if (codePage != 936 && codePage != 1252) GTEST_SKIP() << "code page " << codePage;
    struct Case {
        const wchar_t* text;
        bool in936, in1252;
    } const cases[] = {
        {L"", true, true},
        {L"D:\\Games\\setup.exe", true, true},
        {L"C:\\T\u00e9l\u00e9chargements", true, true},  // Téléchargements
        {L"C:\\\u4e0b\u8f7d", true, false},              // 下载
        {L"C:\\\U00020000", false, false},               // outside GBK and 1252
        {L"C:\\\u0101", true, false},                    // ā: 1252's best fit gives 'a'
        {L"C:\\\u00e5ngstr\u00f6m", false, true},        // å ö are not in GBK
    };
    for (const Case& c : cases) {
        EXPECT_EQ(codePage == 936 ? c.in936 : c.in1252, AnsiCodePageHolds(c.text))
            << "code page " << codePage << ", case " << (&c - cases);
    }
}

// What is stored is what was checked: a character the code page lacks becomes
// its default character, never a look-alike ('\\' for a full-width backslash
// under 1252, 'a' for an 'a' with a macron), so the round trip notices it.
TEST(TextConvTest, NoLookAlikeIsStoredForALostCharacter) {
    const UINT codePage = GetACP();
    if (codePage != 936 && codePage != 1252) GTEST_SKIP() << "code page " << codePage;
    const struct {
        const wchar_t* text;
        const char* in936;
        const char* in1252;
    } cases[] = {
        {L"..\uff3c..\uff3cevil.exe",
         "..\xa3\xdc..\xa3\xdc"
         "evil.exe",
         "..?..?evil.exe"},
        {L"\u0101.bin", "\xa8\xa1.bin", "?.bin"},
        {L"\u00e5.bin", "?.bin", "\xe5.bin"},
        {L"\U0001F3AE.bin", "??.bin", "??.bin"},
        {L"\u2215x",
         "\xa8\x4d"
         "x",
         "?x"},
    };
    for (const auto& c : cases) {
        const std::string expected = codePage == 936 ? c.in936 : c.in1252;
        EXPECT_EQ(expected, WideToAnsi(c.text)) << "code page " << codePage << ", case " << (&c - cases);
    }
}

}  // namespace
