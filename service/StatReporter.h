#pragma once
// Usage and failure events for the game service's statistics endpoint.
// Any thread queues an event and returns at once; the tick scheduler's job
// sends them one form post each. Unsent events are dropped at exit.
#include <windows.h>

#include <atomic>
#include <deque>
#include <memory>
#include <string>

#include "base/ScopedHandles.h"

struct StatEvent {
    std::wstring macId;
    std::wstring action;
    int gameId = 0;
    std::wstring pmId;
    std::wstring adwordId;
    int level = 0;     // "tool_exception" only
    std::wstring msg;  // "tool_exception" only
};

// Process-wide: created on first use, alive until the process ends.
class CStatReporter {
public:
    static CStatReporter& Instance();

    // Non-zero once the user chose to quit.
    std::atomic<LONG> exitRequested{0};

    const std::wstring& machineId() const { return machineId_; }
    const std::wstring& pmId() const { return pmId_; }
    const std::wstring& adwordId() const { return adwordId_; }

    // Tests only: the quit not chosen, as at start, so that a test that
    // confirmed a quit leaves none to the next. The identifiers are fixed at
    // construction and the main window is owned by whoever set it. The
    // program never calls it.
    void ResetForTest() { exitRequested.store(0); }

private:
    CStatReporter();
    CStatReporter(const CStatReporter&) = delete;
    CStatReporter& operator=(const CStatReporter&) = delete;

    std::wstring machineId_;
    std::wstring pmId_;
    std::wstring adwordId_;
};

// First-in first-out queue of events waiting to be sent, with its own lock.
class CStatQueue {
public:
    static CStatQueue& Instance();

    void Push(std::unique_ptr<StatEvent> event);
    // The event at the front, or null when the queue is empty.
    std::unique_ptr<StatEvent> TakeFront();
    size_t Count();
    // Drops every queued event unsent (the exit procedure).
    void Clear();

private:
    CStatQueue() = default;
    CCriticalSection lock_;
    std::deque<std::unique_ptr<StatEvent>> events_;
};

// Fixed statistics texts and the event name of failures.
extern const wchar_t kStatPmId[];
extern const wchar_t kStatAdwordId[];
extern const wchar_t kToolExceptionAction[];
const int GAME_ID = 879;

// Path of the statistics endpoint on the game service's host.
extern const wchar_t kStatPath[];

void ReportEvent(const std::wstring& action);
void ReportException(int level, const std::wstring& message);
// The periodic job: sends every queued event, front first, including those
// queued while it runs. The lock is held only to count and to take one.
void DrainStatQueue();
// Posts one event; the reply and the status are not looked at.
void SendStatEvent(std::unique_ptr<StatEvent> event);
// Drops the events still queued (called by the exit procedure).
void ClearStatQueue();
// 32 lower-case hexadecimal characters; the same on every run for this user.
// Creates and stores "guid" under the parent key on first use.
void GetMachineId(std::wstring& out);
