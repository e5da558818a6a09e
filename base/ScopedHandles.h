#pragma once
// The one family of scoped owners every layer uses: kernel handles (events,
// threads, files, mutexes), registry keys, WinINet handles, critical sections
// with their lock and condition variable, and the thread's COM apartment.
// GDI objects have their own owners in ui/GdiHandles.h.
#include <windows.h>

#include <objbase.h>
#include <wininet.h>

#include "base/WinInetApi.h"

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
    // Hands the handle over without closing it (someone else closes it, or
    // already did); returns what was held.
    HINTERNET Release() { return std::exchange(h_, nullptr); }
    void Close() {
        if (h_) WinInet().InternetCloseHandle(h_);
        h_ = nullptr;
    }

private:
    HINTERNET h_ = nullptr;
};

// An open registry key; RegCloseKey once. out() is for the Open/Create calls.
class CRegKey {
public:
    CRegKey() = default;
    ~CRegKey() { Close(); }
    CRegKey(CRegKey&& o) noexcept : key_(std::exchange(o.key_, nullptr)) {}
    CRegKey& operator=(CRegKey&& o) noexcept {
        if (this != &o) {
            Close();
            key_ = std::exchange(o.key_, nullptr);
        }
        return *this;
    }
    CRegKey(const CRegKey&) = delete;
    CRegKey& operator=(const CRegKey&) = delete;

    HKEY get() const { return key_; }
    explicit operator bool() const { return key_ != nullptr; }
    // Closes what is held and gives the address an Open/Create call fills.
    HKEY* out() {
        Close();
        return &key_;
    }
    void Close() {
        if (key_) RegCloseKey(key_);
        key_ = nullptr;
    }

private:
    HKEY key_ = nullptr;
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

// The calling thread's COM apartment: uninitialised only when this object's
// own CoInitialize succeeded (S_OK, or S_FALSE when it was already joined),
// so a failed initialisation never unbalances someone else's apartment.
class CComApartment {
public:
    CComApartment() : initialised_(SUCCEEDED(CoInitialize(nullptr))) {}
    ~CComApartment() {
        if (initialised_) CoUninitialize();
    }
    CComApartment(const CComApartment&) = delete;
    CComApartment& operator=(const CComApartment&) = delete;
    bool initialised() const { return initialised_; }

private:
    bool initialised_;
};
