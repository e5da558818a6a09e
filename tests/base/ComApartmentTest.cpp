#include <windows.h>

#include <objbase.h>

#include <gtest/gtest.h>

#include <thread>

#include "base/ScopedHandles.h"

namespace {

enum class Prior { kNone, kMultiThreaded, kSingleThreaded };

// What a thread's apartment says to a single-threaded join (balanced again at
// once): S_OK when it has none, S_FALSE when it is single-threaded,
// RPC_E_CHANGED_MODE when it is multithreaded.
HRESULT ProbeSingleThreadedJoin() {
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (SUCCEEDED(hr)) CoUninitialize();
    return hr;
}

struct Outcome {
    bool initialised = false;
    HRESULT afterwards = E_UNEXPECTED;
};

// On a thread of its own, so that no other test's COM state is touched: the
// thread joins its prior apartment, lives through one CComApartment, probes
// what is left, and leaves its prior apartment again.
Outcome LiveThroughApartment(Prior prior) {
    Outcome outcome;
    std::thread([&] {
        HRESULT joined = S_FALSE;
        if (prior == Prior::kMultiThreaded) joined = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        if (prior == Prior::kSingleThreaded) joined = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (prior != Prior::kNone && joined != S_OK) return;
        {
            CComApartment apartment;
            outcome.initialised = apartment.initialised();
        }
        outcome.afterwards = ProbeSingleThreadedJoin();
        if (prior != Prior::kNone) CoUninitialize();
    }).join();
    return outcome;
}

// A failed CoInitialize (the thread is multithreaded already) must leave the
// apartment alone: uninitialising it would take the thread out of the
// apartment someone else joined, and the next COM call on it would fail.
TEST(ComApartmentTest, UninitialisesOnlyWhatItsOwnInitialisationJoined) {
    const struct {
        const char* name;
        Prior prior;
        bool initialised;
        HRESULT afterwards;
    } cases[] = {
        {"no apartment before: joined and left again", Prior::kNone, true, S_OK},
        {"single-threaded before: joined once more, left once", Prior::kSingleThreaded, true, S_FALSE},
        {"multithreaded before: refused, the apartment is kept", Prior::kMultiThreaded, false,
         RPC_E_CHANGED_MODE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = LiveThroughApartment(c.prior);
        EXPECT_EQ(c.initialised, outcome.initialised);
        EXPECT_EQ(c.afterwards, outcome.afterwards);
    }
}

}  // namespace
