// The wait a worker makes after each attempt, from what became of its segment.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "download/RetryRule.h"

namespace {

using O = SegmentOutcome;

// One attempt and the step its wait must come from: 0 for no wait, else the
// step give or take a quarter.
struct Attempt {
    // The result of one attempt, passed to After.
    SegmentOutcome outcome;
    DWORD stepMs;
};

struct RetryCase {
    const char* name;
    std::vector<Attempt> attempts;
};

// Each case runs on a new CRetryRule, so the step reached in one case never carries into the next.
const RetryCase kCases[] = {
    {"failures in a row double the step up to half a minute",
     {{O::RequeuedWithBackOff, 500},
      {O::RequeuedWithBackOff, 1000},
      {O::RequeuedWithBackOff, 2000},
      {O::RequeuedWithBackOff, 4000},
      {O::RequeuedWithBackOff, 8000},
      {O::RequeuedWithBackOff, 16000},
      {O::RequeuedWithBackOff, 30000},
      {O::RequeuedWithBackOff, 30000},
      {O::RequeuedWithBackOff, 30000}}},
    {"a complete segment starts the steps afresh",
     {{O::RequeuedWithBackOff, 500},
      {O::RequeuedWithBackOff, 1000},
      {O::RequeuedWithBackOff, 2000},
      {O::Done, 0},
      {O::RequeuedWithBackOff, 500}}},
    {"a short body is asked again at once and starts the steps afresh",
     {{O::RequeuedWithBackOff, 500},
      {O::RequeuedWithBackOff, 1000},
      {O::Requeued, 0},
      {O::Requeued, 0},
      {O::RequeuedWithBackOff, 500}}},
    {"an answer with nothing written waits the first step, whatever came before",
     {{O::RequeuedWithBackOff, 500},
      {O::RequeuedWithBackOff, 1000},
      {O::RequeuedWithBackOff, 2000},
      {O::RequeuedWithBackOff, 4000},
      {O::RequeuedEmpty, 500},
      {O::RequeuedWithBackOff, 1000}}},
    {"answers with nothing written never grow the step",
     {{O::RequeuedEmpty, 500}, {O::RequeuedEmpty, 500}, {O::RequeuedEmpty, 500}}},
    {"an answer the disk would not take grows the step like a refusal",
     {{O::RequeuedWithBackOff, 500},
      {O::WriteFailed, 1000},
      {O::WriteFailed, 2000},
      {O::RequeuedWithBackOff, 4000}}},
    {"a request the exit cut short neither waits nor moves the step",
     {{O::RequeuedWithBackOff, 500},
      {O::RequeuedWithBackOff, 1000},
      {O::Ended, 0},
      {O::RequeuedWithBackOff, 2000}}},
};

TEST(RetryRule, WaitAfterEachOutcome) {
    for (const RetryCase& c : kCases) {
        SCOPED_TRACE(c.name);
        CRetryRule rule;
        for (size_t i = 0; i < c.attempts.size(); ++i) {
            const Attempt& a = c.attempts[i];
            const DWORD wait = rule.After(a.outcome);
            // low is the step minus a quarter and the upper bound the step plus a quarter, in
            // integer arithmetic: for 500 that is 375 to 625. A step of 0 makes both bounds 0, so
            // the wait must be exactly zero.
            const DWORD low = a.stepMs - a.stepMs / 4;
            EXPECT_GE(wait, low) << "attempt " << i;
            EXPECT_LE(wait, low + a.stepMs / 2) << "attempt " << i;
        }
    }
}

// Twelve workers refused together must not come back together: the wait
// spreads over the whole quarter on either side of the step.
TEST(RetryRule, JitterSpreadsOverAQuarterEachWay) {
    CRetryRule rule;
    std::vector<DWORD> first;
    std::vector<DWORD> longest;
    // In each round the first call waits on the 500 step, six more calls climb through 1000 to
    // 30000, and the eighth call is waited at the 30000 cap. Done then resets the step for the
    // next round.
    for (int i = 0; i < 300; ++i) {
        first.push_back(rule.After(O::RequeuedWithBackOff));
        for (int step = 2; step <= 7; ++step) rule.After(O::RequeuedWithBackOff);
        longest.push_back(rule.After(O::RequeuedWithBackOff));
        rule.After(O::Done);
    }
    const auto [firstLow, firstHigh] = std::minmax_element(first.begin(), first.end());
    // The bounds 375 and 625 are 500 give or take 125. The extremes of 300 draws must also land
    // within 45 of each end, so jitter confined near the middle fails.
    EXPECT_GE(*firstLow, 375u);
    EXPECT_LT(*firstLow, 420u);
    EXPECT_GT(*firstHigh, 580u);
    EXPECT_LE(*firstHigh, 625u);
    const auto [longLow, longHigh] = std::minmax_element(longest.begin(), longest.end());
    // The same check at the cap: 30000 give or take 7500, with the extremes required below 25000
    // and above 35000.
    EXPECT_GE(*longLow, 22500u);
    EXPECT_LT(*longLow, 25000u);
    EXPECT_GT(*longHigh, 35000u);
    EXPECT_LE(*longHigh, 37500u);
}

}  // namespace

// The window tells the player the file server is failing while any worker's
// last request went unanswered, and stops once each has an answer again.
TEST(RetryRule, WorkersBackingOffCountsTheUnansweredUntilTheyAreAnswered) {
    // The count is process-wide, so every check is made relative to the value found before these
    // two rules exist.
    const int before = CRetryRule::WorkersBackingOff();
    {
        CRetryRule a, b;
        // Only back-off outcomes add a rule to the count. Ended leaves a rule's state as it was,
        // so a stays counted. Requeued, RequeuedEmpty and Done each take their rule off the count.
        const struct {
            CRetryRule* rule;
            O outcome;
            int backingOff;
        } steps[] = {
            {&a, O::RequeuedWithBackOff, 1},
            {&a, O::RequeuedWithBackOff, 1},
            {&b, O::RequeuedWithBackOff, 2},
            {&a, O::Ended, 2},
            {&a, O::Requeued, 1},
            {&b, O::RequeuedEmpty, 0},
            {&b, O::RequeuedWithBackOff, 1},
            {&b, O::Done, 0},
            {&a, O::RequeuedWithBackOff, 1},
        };
        for (const auto& step : steps) {
            step.rule->After(step.outcome);
            EXPECT_EQ(before + step.backingOff, CRetryRule::WorkersBackingOff())
                << "step " << (&step - steps);
        }
    }
    // a was still backing off when the block closed, so destroying a rule must remove it from the
    // count.
    EXPECT_EQ(before, CRetryRule::WorkersBackingOff()) << "a worker that ends is not counted";
}
