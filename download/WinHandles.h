#pragma once
// Owners of the Win32 and WinINet handles and locks the engine uses.
#include <windows.h>
#include <wininet.h>

#include <utility>

// A kernel handle (event, thread, file); closed once.
class CHandle {
public:
    CHandle() = default;
    explicit CHandle(HANDLE h) : h_(h) {}
    ~CHandle() { Close(); }
    CHandle(CHandle&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
    CHandle& operator=(CHandle&& o) noexcept {
        if (this != &o) {
            Close();
            h_ = std::exchange(o.h_, nullptr);
        }
        return *this;
    }
    CHandle(const CHandle&) = delete;
    CHandle& operator=(const CHandle&) = delete;

    HANDLE get() const { return h_; }
    bool valid() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
    void Close() {
        if (valid()) CloseHandle(h_);
        h_ = nullptr;
    }

private:
    HANDLE h_ = nullptr;
};

// A WinINet handle (internet, connection, request).
class CInternetHandle {
public:
    CInternetHandle() = default;
    explicit CInternetHandle(HINTERNET h) : h_(h) {}
    ~CInternetHandle() { Close(); }
    CInternetHandle(CInternetHandle&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
    CInternetHandle& operator=(CInternetHandle&& o) noexcept {
        if (this != &o) {
            Close();
            h_ = std::exchange(o.h_, nullptr);
        }
        return *this;
    }
    CInternetHandle(const CInternetHandle&) = delete;
    CInternetHandle& operator=(const CInternetHandle&) = delete;

    HINTERNET get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }
    // Forgets the handle without closing it (someone else closed it).
    void Release() { h_ = nullptr; }
    void Close() {
        if (h_) InternetCloseHandle(h_);
        h_ = nullptr;
    }

private:
    HINTERNET h_ = nullptr;
};

// A critical section (re-entrant for its owning thread).
class CCriticalSection {
public:
    CCriticalSection() { InitializeCriticalSection(&cs_); }
    ~CCriticalSection() { DeleteCriticalSection(&cs_); }
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;
    void Enter() { EnterCriticalSection(&cs_); }
    void Leave() { LeaveCriticalSection(&cs_); }
    CRITICAL_SECTION* native() { return &cs_; }

private:
    CRITICAL_SECTION cs_;
};

// Waited on under a CCriticalSection that the waiter holds exactly once.
class CConditionVariable {
public:
    CConditionVariable() { InitializeConditionVariable(&cv_); }
    CConditionVariable(const CConditionVariable&) = delete;
    CConditionVariable& operator=(const CConditionVariable&) = delete;
    // Leaves `cs` while it waits, up to `ms`; false when the time ran out.
    bool Wait(CCriticalSection& cs, DWORD ms) {
        return SleepConditionVariableCS(&cv_, cs.native(), ms) != FALSE;
    }
    void WakeAll() { WakeAllConditionVariable(&cv_); }

private:
    CONDITION_VARIABLE cv_;
};

class CLock {
public:
    explicit CLock(CCriticalSection& cs) : cs_(cs) { cs_.Enter(); }
    ~CLock() { cs_.Leave(); }
    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;

private:
    CCriticalSection& cs_;
};
