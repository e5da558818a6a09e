/*
 * Table tests for the speed field's helpers. NeedsSpeedFilter, NarrowDigits and LeadingDigits must
 * agree on what is kept from typed text. CheckSpeedLimit, SpeedValue and SpeedCheckMessage must
 * agree on which texts are accepted as a limit and how a refusal is named.
 */
#include "windows/SpeedInput.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// changed is what NeedsSpeedFilter returns for typed; kept is expected both from its out-parameter
// and from the composed helpers.
struct FilterCase {
    const wchar_t* typed;
    const wchar_t* kept;
    bool changed;
};

TEST(SpeedFieldFilter, CutsTheTextBeforeItsFirstNonDigit) {
    const FilterCase cases[] = {
        {L"", L"", false},      {L"200", L"200", false},
        {L"0", L"0", false},    {L"12a3", L"12", true},  // the letter and what follows it go
        {L"a123", L"", true},                            // a leading letter empties the field
        {L"1 2", L"1", true},   {L"-5", L"", true},
        {L"１２", L"12", true},  // full-width digits (an input method's) become plain ones
        {L"3０a", L"30", true},
        {L"无限制", L"", true},
    };
    for (const FilterCase& c : cases) {
        std::wstring filtered;
        EXPECT_EQ(c.changed, NeedsSpeedFilter(c.typed, filtered)) << c.typed;
        EXPECT_EQ(c.kept, filtered) << c.typed;
        // Checking the composed helpers against the same kept text keeps them in step with
        // NeedsSpeedFilter.
        EXPECT_EQ(c.kept, LeadingDigits(NarrowDigits(c.typed))) << c.typed;
    }
}

struct CheckCase {
    const wchar_t* text;
    SpeedCheck check;
    int value;
};

TEST(SpeedLimitCheck, AcceptsOneTo1024AndNamesTheFailure) {
    // Non-empty text with no leading digits reads as 0 and is out of range, not missing; leading
    // zeros ("0200") still give 200.
    const CheckCase cases[] = {
        {L"", SpeedCheck::kMissing, 0},
        {L"0", SpeedCheck::kOutOfRange, 0},
        {L"1", SpeedCheck::kOk, 1},
        {L"200", SpeedCheck::kOk, 200},
        {L"0200", SpeedCheck::kOk, 200},
        {L"1024", SpeedCheck::kOk, 1024},
        {L"1025", SpeedCheck::kOutOfRange, 1025},
        {L"9999", SpeedCheck::kOutOfRange, 9999},
        {L"无限制", SpeedCheck::kOutOfRange, 0},
    };
    for (const CheckCase& c : cases) {
        EXPECT_EQ(c.check, CheckSpeedLimit(c.text)) << c.text;
        EXPECT_EQ(c.value, SpeedValue(c.text)) << c.text;
    }
    EXPECT_STREQ(L"请输入下载速度(1~1024)", SpeedCheckMessage(SpeedCheck::kMissing));
    EXPECT_STREQ(L"下载速度为1~1024", SpeedCheckMessage(SpeedCheck::kOutOfRange));
}

TEST(SpeedLimitCheck, ALongRunOfDigitsSaturatesInsteadOfWrapping) {
    const std::wstring huge(40, L'9');
    // Forty nines exceed any int, so the value clamps to INT_MAX, which is then out of range.
    EXPECT_EQ(INT_MAX, SpeedValue(huge));
    EXPECT_EQ(SpeedCheck::kOutOfRange, CheckSpeedLimit(huge));
    // A value that wraps a 32-bit integer into the accepted range must not pass.
    EXPECT_EQ(SpeedCheck::kOutOfRange, CheckSpeedLimit(L"4294967496"));  // 2^32 + 200
}

}  // namespace
