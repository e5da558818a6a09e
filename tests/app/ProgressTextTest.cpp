/*
 * Pins the progress texts made by FormatSpeedAndTime, FormatRemaining, StateLineText, FormatSize
 * and FormatPercent, one table of expected strings per case. Progress is counted in hundredths of
 * a percent (10000 is complete), so the remaining time is total × (10000 − progress) / 10000 /
 * speed, cut to whole seconds. Each formatter is called on its own with fixed inputs, so a case
 * fails alone and names its input in the message.
 */
#include <gtest/gtest.h>

#include "app/ProgressText.h"

namespace {

const std::wstring kLeft = L" \u5269\u4f59\u65f6\u95f4 ";  // " 剩余时间 "
const std::wstring kDay = L"\u5927\u4e8e1\u5929";          // 大于1天

TEST(ProgressTextTest, ZeroSpeedMeansMoreThanADay) {
    // A speed of 0 gives the more-than-a-day text instead of dividing by zero.
    EXPECT_EQ(L"0KB/S" + kLeft + kDay, FormatSpeedAndTime(1 << 30, 5000, 0));
}

// Units step at 1024 and 1048576; 1048575 B/s is 1023.999 KB, which rounds to 1024.00KB/S and does
// not move up to MB.
TEST(ProgressTextTest, SpeedUnits) {
    struct Case {
        uint64_t speed;
        std::wstring prefix;
    } cases[] = {
        {1023, L"1023.00B/S"},
        {1024, L"1.00KB/S"},
        {1048575, L"1024.00KB/S"},
        {1048576, L"1.00MB/S"},
        {5 * 1048576 + 524288, L"5.50MB/S"},
    };
    for (const Case& c : cases) {
        // Only the speed prefix and the separator are compared; the total and progress just keep
        // the time part valid.
        std::wstring text = FormatSpeedAndTime(100000000, 0, c.speed);
        EXPECT_EQ(c.prefix + kLeft, text.substr(0, c.prefix.size() + kLeft.size())) << c.speed;
    }
}

// The cases pin exact minute and hour marks: 60 and 3600 keep 60 in the lower field, while one
// second more carries. 86400 still reads as 24:00:00, and only 86401 turns into the day text.
TEST(ProgressTextTest, RemainingTimeTexts) {
    struct Case {
        uint64_t seconds;
        std::wstring text;
    } cases[] = {
        {0, L"00:00:00"},    {59, L"00:00:59"},   {60, L"00:00:60"},    {61, L"00:01:01"},
        {3600, L"00:60:00"}, {3601, L"01:00:01"}, {86400, L"24:00:00"}, {86401, kDay},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, FormatRemaining(c.seconds)) << c.seconds;
}

// 9.77 is 10000 / 1024.
TEST(ProgressTextTest, RemainingTimeFromTotalProgressAndSpeed) {
    // 100,000,000 bytes, half done, 10,000 bytes/s: 5000 s = 01:23:20.
    EXPECT_EQ(L"9.77KB/S" + kLeft + L"01:23:20", FormatSpeedAndTime(100000000, 5000, 10000));
}

// The line is the measurement: equal samples read alike, nothing is added to
// the figure or to the time to make the line move.
TEST(ProgressTextTest, EqualSamplesReadAlike) {
    // Second case: 3,000,000,000 × 8000 / 10000 = 2,400,000,000 bytes left, / 1,321,206 = 1816 s =
    // 00:30:16. Third: 100,000,000 / 20480 = 4882 s = 01:21:22.
    const struct {
        uint64_t total;
        uint32_t progress;
        uint64_t speed;
        std::wstring text;
    } cases[] = {
        {100000000, 5000, 10000, L"9.77KB/S" + kLeft + L"01:23:20"},
        {3000000000ull, 2000, 1321206, L"1.26MB/S" + kLeft + L"00:30:16"},
        {100000000, 0, 20480, L"20.00KB/S" + kLeft + L"01:21:22"},
    };
    for (const auto& c : cases) {
        // Calling twice catches any state kept between calls, such as smoothing or a ticking
        // offset.
        EXPECT_EQ(c.text, FormatSpeedAndTime(c.total, c.progress, c.speed)) << c.speed;
        EXPECT_EQ(c.text, FormatSpeedAndTime(c.total, c.progress, c.speed)) << c.speed << ", again";
    }
}

// What the line says while bytes do not flow; each text is a short line of its own.
TEST(ProgressTextTest, StateTexts) {
    const struct {
        LineState state;
        uint32_t percent;
        std::wstring text;
    } cases[] = {
        {LineState::kConnecting, 0, L"\u6b63\u5728\u8fde\u63a5\u670d\u52a1\u5668\u2026"},
        {LineState::kPaused, 0, L"\u5df2\u6682\u505c"},
        {LineState::kServiceAway, 0,
         L"\u7f51\u7edc\u8fde\u63a5\u4e2d\u65ad\uff0c\u6b63\u5728\u91cd\u8bd5\u2026"},
        {LineState::kServerFailing, 0, L"\u670d\u52a1\u5668\u7e41\u5fd9\uff0c\u6b63\u5728\u91cd\u8bd5\u2026"},
        {LineState::kDiskFull, 0, L"\u78c1\u76d8\u7a7a\u95f4\u4e0d\u8db3\uff0c\u5df2\u6682\u505c"},
        {LineState::kVerifying, 0, L"\u6b63\u5728\u6821\u9a8c\u6587\u4ef6\u2026 0%"},
        {LineState::kVerifying, 47, L"\u6b63\u5728\u6821\u9a8c\u6587\u4ef6\u2026 47%"},
        {LineState::kVerifying, 130, L"\u6b63\u5728\u6821\u9a8c\u6587\u4ef6\u2026 100%"},
        {LineState::kFetchingAgain, 0,
         L"\u6587\u4ef6\u6821\u9a8c\u672a\u901a\u8fc7\uff0c\u6b63\u5728\u91cd\u65b0\u4e0b\u8f7d"},
    };
    // For kVerifying, a percent above 100 (130) is clamped to 100%.
    for (const auto& c : cases) EXPECT_EQ(c.text, StateLineText(c.state, c.percent)) << int(c.state);
}

TEST(ProgressTextTest, ProgressAboveCompleteNeverWrapsTheRemainingTime) {
    // Progress 10001 is past complete; the remaining time clamps to zero and does not wrap an
    // unsigned count into a huge value.
    EXPECT_EQ(L"1.00MB/S" + kLeft + L"00:00:00", FormatSpeedAndTime(1 << 30, 10001, 1048576));
}

TEST(ProgressTextTest, SizeAndPercentTexts) {
    struct Case {
        uint64_t size;
        std::wstring text;
    } cases[] = {
        {0, L"0.00B"},
        {1024, L"0.00B"},
        {1025, L"1.00KB"},
        {1048576, L"1024.00KB"},
        {1048577, L"1.00M"},
        {1073741824ull, L"1024.00M"},
        {1610612736ull, L"1.50G"},
    };
    // Each unit applies only above its step: 1073741824 is still 1024.00M, and 1610612736 / 2³⁰ =
    // 1.50G. The M and G units have no B.
    for (const Case& c : cases) EXPECT_EQ(c.text, FormatSize(c.size)) << c.size;
    EXPECT_EQ(L"99.99%", FormatPercent(9999));
    EXPECT_EQ(L"0.00%", FormatPercent(0));
    EXPECT_EQ(L"100.00%", FormatPercent(10000));
}

}  // namespace
