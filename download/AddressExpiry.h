#pragma once
// Signed file addresses expire: a file server that answers a file's ranges
// with 403, 404 or 410 three times in a row has stopped honouring the
// address, and the game service is asked for the addresses again. The
// counting is here; the request is the main window's (WM_ADDRESSES_EXPIRED).
#include <windows.h>

#include <map>
#include <string>

#include "base/ScopedHandles.h"

class CAddressExpiry {
public:
    static constexpr int kRefusalsInARow = 3;
    // The game service is asked at most once a minute, whatever the file
    // servers answer meanwhile.
    static constexpr DWORD kLeastMsBetweenRequests = 60000;

    static CAddressExpiry& Instance();

    // The status of one ranged request for the task at tick `now`. True when
    // the addresses are to be asked for again (then the main window is told).
    bool Answer(const std::wstring& key, DWORD status, DWORD now = GetTickCount());

    void ResetForTest();

private:
    static bool Refusal(DWORD status) { return status == 403 || status == 404 || status == 410; }

    CCriticalSection lock_;
    std::map<std::wstring, int> inARow_;
    bool asked_ = false;
    DWORD askedAt_ = 0;
};
