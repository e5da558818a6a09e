#include <gtest/gtest.h>

#include "app/ProgressText.h"

namespace {

const std::wstring kLeft = L" \u5269\u4f59\u65f6\u95f4 ";  // " 剩余时间 "
const std::wstring kDay = L"\u5927\u4e8e1\u5929";          // 大于1天

unsigned NoRandom() { return 0; }

SpeedTimeText Unlimited(uint64_t total, uint32_t progress, uint64_t speed, ProgressTextState& st) {
    return FormatSpeedAndTime(total, progress, speed, false, 0, NoRandom, st);
}

TEST(ProgressTextTest, ZeroSpeedMeansMoreThanADay) {
    ProgressTextState st;
    EXPECT_EQ(L"0KB/S" + kLeft + kDay, Unlimited(1 << 30, 5000, 0, st).text);
}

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
        ProgressTextState st;
        std::wstring text = Unlimited(100000000, 0, c.speed, st).text;
        EXPECT_EQ(c.prefix + kLeft, text.substr(0, c.prefix.size() + kLeft.size())) << c.speed;
    }
}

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

TEST(ProgressTextTest, RemainingTimeFromTotalProgressAndSpeed) {
    ProgressTextState st;
    // 100,000,000 bytes, half done, 10,000 bytes/s: 5000 s = 01:23:20.
    EXPECT_EQ(L"9.77KB/S" + kLeft + L"01:23:20", Unlimited(100000000, 5000, 10000, st).text);
}

TEST(ProgressTextTest, TheLineKeepsChangingBetweenEqualUpdates) {
    ProgressTextState st;
    std::wstring first = Unlimited(100000000, 5000, 10000, st).text;
    std::wstring second = Unlimited(100000000, 5000, 10000, st).text;
    EXPECT_EQ(L"9.77KB/S" + kLeft + L"01:23:20", first);
    // Same remaining time: one second more; same shown value: 1.0 more.
    EXPECT_EQ(L"10.77KB/S" + kLeft + L"01:23:21", second);
}

TEST(ProgressTextTest, ShownSpeedStaysNearTheLimit) {
    unsigned sequence[] = {0, 29, 7, 15};
    for (unsigned r : sequence) {
        ProgressTextState st;
        auto random = [r] { return r; };
        SpeedTimeText fast = FormatSpeedAndTime(100000000, 0, 150000, true, 100, random, st);
        EXPECT_EQ(100000u + r * 1000, fast.speedUsed);
        EXPECT_EQ(0u, fast.speedUsed % 1000);
        EXPECT_GE(fast.speedUsed, 100000u);
        EXPECT_LE(fast.speedUsed, 129000u);

        SpeedTimeText slow = FormatSpeedAndTime(100000000, 0, 50000, true, 100, random, st);
        EXPECT_EQ(100000u - r * 1000, slow.speedUsed);
    }
    ProgressTextState st;
    EXPECT_EQ(105000u, FormatSpeedAndTime(100000000, 0, 105000, true, 100, NoRandom, st).speedUsed)
        << "within ten percent of the limit the measurement is shown";
    EXPECT_EQ(150000u, FormatSpeedAndTime(100000000, 0, 150000, false, 100, NoRandom, st).speedUsed);
}

// A stalled transfer under a small limit: the shown speed dips below the
// limit by a random amount, which must never reach below nothing.
TEST(ProgressTextTest, ASmallLimitNeverWrapsTheShownSpeed) {
    for (int limit : {1, 10, 29, 30}) {
        for (unsigned draw : {0u, 9u, 29u}) {
            SCOPED_TRACE(std::to_string(limit) + " KB/s, draw " + std::to_string(draw));
            ProgressTextState st;
            const SpeedTimeText line = FormatSpeedAndTime(
                100000000, 0, 0, true, limit, [draw] { return draw; }, st);
            EXPECT_LE(line.speedUsed, uint64_t(limit) * 1000);
            EXPECT_EQ(std::wstring::npos, line.text.find(L"MB/S"));
        }
    }
}

TEST(ProgressTextTest, ProgressAboveCompleteNeverWrapsTheRemainingTime) {
    ProgressTextState st;
    EXPECT_EQ(L"1.00MB/S" + kLeft + L"00:00:00", Unlimited(1 << 30, 10001, 1048576, st).text);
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
    for (const Case& c : cases) EXPECT_EQ(c.text, FormatSize(c.size)) << c.size;
    EXPECT_EQ(L"99.99%", FormatPercent(9999));
    EXPECT_EQ(L"0.00%", FormatPercent(0));
    EXPECT_EQ(L"100.00%", FormatPercent(10000));
}

}  // namespace
