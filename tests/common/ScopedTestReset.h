#pragma once
// Holds a process-wide object at its starting state for one test: its
// ResetForTest() runs when the guard is made (a fixture member, or in SetUp)
// and again when it goes, so a test finds the object as a fresh process would
// and leaves it so, whatever order the tests run in.
#include <type_traits>
#include <typeinfo>

#include <gtest/gtest.h>

namespace testsupport {

template <class T>
class ScopedTestReset {
public:
    explicit ScopedTestReset(T& object) : object_(object) { Reset(); }
    ~ScopedTestReset() { Reset(); }
    ScopedTestReset(const ScopedTestReset&) = delete;
    ScopedTestReset& operator=(const ScopedTestReset&) = delete;

private:
    // A reset that can fail (one that waits for threads to end) says so.
    void Reset() {
        if constexpr (std::is_same_v<decltype(object_.ResetForTest()), bool>) {
            if (!object_.ResetForTest()) ADD_FAILURE() << typeid(T).name() << " could not be reset";
        } else {
            object_.ResetForTest();
        }
    }
    T& object_;
};

}  // namespace testsupport
