// When the file server's refusals mean that a file's signed address expired:
// 403, 404 or 410 three times in a row for one file, and the game service is
// asked again at most once a minute.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "download/AddressExpiry.h"

namespace {

// One answer fed to CAddressExpiry: the file it is for, its HTTP status (0 for no answer) and the
// tick count in milliseconds at which it came.
struct Answer {
    const wchar_t* file;
    DWORD status;
    DWORD atMs;
    bool asks;  // the addresses are asked for again after this answer
};

// A named sequence of answers, given in order to one fresh CAddressExpiry.
struct ExpiryCase {
    const char* name;
    std::vector<Answer> answers;
};

// In the wrap case, 1000 comes 1256 ms after 0xFFFFFF00 in unsigned arithmetic, under a minute, so
// no request is made; 60000 comes 60256 ms after it and asks. The minute case shows the bound:
// 59999 ms after the last request does not ask, 60000 does.
const ExpiryCase kCases[] = {
    {"the third refusal in a row asks",
     {{L"a", 403, 0, false}, {L"a", 404, 10, false}, {L"a", 410, 20, true}}},
    {"an answer between refusals starts the count again",
     {{L"a", 403, 0, false},
      {L"a", 403, 10, false},
      {L"a", 206, 20, false},
      {L"a", 403, 30, false},
      {L"a", 403, 40, false},
      {L"a", 403, 50, true}}},
    {"no answer at all neither counts nor breaks the run",
     {{L"a", 403, 0, false}, {L"a", 0, 10, false}, {L"a", 403, 20, false}, {L"a", 403, 30, true}}},
    {"other failures are not an expired address",
     {{L"a", 500, 0, false}, {L"a", 503, 10, false}, {L"a", 401, 20, false}, {L"a", 416, 30, false}}},
    {"each file counts its own",
     {{L"a", 403, 0, false},
      {L"b", 403, 10, false},
      {L"a", 403, 20, false},
      {L"b", 403, 30, false},
      {L"a", 403, 40, true}}},
    {"once a minute at most, then at the next refusal",
     {{L"a", 403, 0, false},
      {L"a", 403, 0, false},
      {L"a", 403, 0, true},
      {L"b", 403, 100, false},
      {L"b", 403, 200, false},
      {L"b", 403, 300, false},
      {L"b", 403, 59999, false},
      {L"b", 403, 60000, true}}},
    {"the count starts afresh after a request",
     {{L"a", 403, 0, false},
      {L"a", 403, 0, false},
      {L"a", 403, 0, true},
      {L"a", 403, 70000, false},
      {L"a", 403, 70001, false},
      {L"a", 403, 70002, true}}},
    {"the minute is counted across the tick count's wrap",
     {{L"a", 403, 0xFFFFFF00u, false},
      {L"a", 403, 0xFFFFFF00u, false},
      {L"a", 403, 0xFFFFFF00u, true},
      {L"a", 403, 1000, false},
      {L"a", 403, 1000, false},
      {L"a", 403, 1000, false},
      {L"a", 403, 60000, true}}},
};

TEST(AddressExpiry, ThreeRefusalsInARowAskAgainAtMostOnceAMinute) {
    for (const ExpiryCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, so no count or last request time carries over between cases.
        CAddressExpiry expiry;
        for (size_t i = 0; i < c.answers.size(); ++i) {
            const Answer& a = c.answers[i];
            // The trace names the case and the index names the answer, so a failure points at one
            // row of kCases.
            EXPECT_EQ(a.asks, expiry.Answer(a.file, a.status, a.atMs)) << "answer " << i;
        }
    }
}

}  // namespace
