#pragma once
// Ranged HTTP GETs over WinINet: one internet handle and one keep-alive
// connection per task, shared by every worker; the run gate and flags through
// which the rest of the process holds, throttles and ends transfers.
#include <windows.h>
#include <wininet.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/ScopedHandles.h"
#include "download/ReadPace.h"
#include "download/RetryRule.h"
#include "download/SegmentInfo.h"
#include "download/SpeedLimiter.h"

struct ConnectionInfo {
    CInternetHandle internet;
    CInternetHandle connection;
    std::wstring url;  // the address the requests ask for; a relative redirect is resolved from it
    std::wstring urlPath;
    std::wstring host;    // named in the report of a failed secure connection
    bool secure = false;  // https: every request asks for TLS
    int users = 0;               // workers inside a request on this connection
    bool closeWhenIdle = false;  // the file is verified: the last user closes it
    // Connections to the host of an earlier address, kept for the requests
    // still on them; closed with the entry, before `internet`.
    std::vector<CInternetHandle> retired;
};

// What a worker carries from one segment to the next: how it reads and how
// long it waits after a failure. Its loop owns it.
struct WorkerPace {
    CReadPace reads;
    CRetryRule retry;
};

class CWebRequest {
public:
    static constexpr uint32_t kFailuresBeforePoll = 12;

    static CWebRequest& Instance();

    // Fetches one segment on the calling worker; the outcome shows in the
    // queue, the segment table and the output file. A failed attempt makes
    // the worker wait its next back-off step before it returns.
    void Request(const SegmentInfo* segment, WorkerPace& pace);
    // The size a server announces for a URL; 0 when it cannot be learnt.
    uint64_t ProbeSize(const std::wstring& url);
    // Closes the task's connection once its file is verified; while a worker
    // is still inside a request on it, that worker closes it on its way out.
    void CloseConnection(const std::wstring& key);
    bool HasConnection(const std::wstring& key);
    // The task's record has a new address (the old one expired): its path
    // and query are asked for from the next request on, on a new connection
    // when the host changed.
    void RenewAddress(const std::wstring& key);

    // The main window's pause and resume.
    void Pause();
    void Resume();
    // Shutdown: held transfers wake, save their progress and end; a read
    // blocked in the network is cut short by closing its request.
    void BeginExit();
    // The limiter's side of the gate, ignored while paused: `decide` sees
    // the paused and throttled flags as they are, and its verdict is carried
    // out under the same lock, so it never acts on flags that changed in
    // between.
    void SteerGate(const std::function<GateAction(bool paused, bool throttled)>& decide);

    bool Paused() const { return paused_.load() != 0; }
    bool Throttled() const { return throttled_.load() != 0; }
    bool GateOpen() const { return WaitForSingleObject(runGate_.get(), 0) == WAIT_OBJECT_0; }
    uint32_t FailureCount() const { return failures_.load(); }
    // Transfers waiting at the gate now, with their requests open.
    LONG HeldTransfers() const { return held_.load(); }

private:
    CWebRequest();
    // A worker's use of the task's connection, from before its request is
    // opened until after its request handle is closed: closing a connection
    // while one of its requests is still being closed on another thread
    // hangs WinINet under Wine, and the digest verdict, which closes it, now
    // follows the last segment at once.
    bool AcquireConnection(const std::wstring& key);
    void ReleaseConnection(const std::wstring& key);
    class ConnectionUse {
    public:
        ConnectionUse(CWebRequest& web, const std::wstring& key)
            : web_(web), key_(key), held_(web.AcquireConnection(key)) {}
        ~ConnectionUse() {
            if (held_) web_.ReleaseConnection(key_);
        }
        ConnectionUse(const ConnectionUse&) = delete;
        ConnectionUse& operator=(const ConnectionUse&) = delete;
        // False when the task's connection could not be made.
        bool Held() const { return held_; }

    private:
        CWebRequest& web_;
        std::wstring key_;
        bool held_;
    };
    bool WaitForDigest(const SegmentInfo& segment);
    // The steps of one attempt; each says what became of the segment.
    SegmentOutcome Unconnected(const SegmentInfo& segment);
    SegmentOutcome Attempt(const SegmentInfo& segment, CReadPace& reads);
    // True when the server (after any redirects) answered with the
    // segment's range; `request` holds whatever was opened either way, `hop`
    // the connection of the last redirect followed (closed after the request).
    bool OpenRangeRequest(const SegmentInfo& segment, CInternetHandle& request, CInternetHandle& hop);
    // Opens and sends one ranged GET of `path` on `connection` to `host`;
    // false when it could not be sent (a failed secure channel is reported).
    bool SendRange(HINTERNET connection, const std::wstring& path, const std::wstring& host, bool secure,
                   const wchar_t* headers, const std::wstring& key, CInternetHandle& request);
    SegmentOutcome CountFailure(const SegmentInfo& segment);
    void ReportSecureChannelFailure(const std::wstring& key, const std::wstring& host, DWORD error);
    void HoldForDisk();
    void ReportTransferException();
    // The worker waits out its back-off; the exit cuts it short.
    void BackOff(DWORD waitMs);
    // One transfer's body in the worker's buffer.
    struct Body {
        HINTERNET request;
        const SegmentInfo& segment;
        CReadPace& reads;
        char* buffer;
        uint32_t capacity;
        uint32_t received;
        uint32_t written;  // the first bytes received that are in the file
        DWORD writtenAt;   // when the last piece was written
        bool writeFailed;  // the file refused a piece
    };
    enum class ReadEnd { Complete, Ended, LimitChanged };
    SegmentOutcome ReadBody(HINTERNET request, const SegmentInfo& segment, CReadPace& reads);
    // Each reads until the body is in (Complete), the transfer must end
    // (Ended) or the limit was switched on or off (LimitChanged): the other
    // then goes on with the same request.
    ReadEnd ReadUnlimited(Body& body);
    ReadEnd ReadLimited(Body& body);
    // Shuts the gate for a read that found the allowance spent, unless a
    // refill came in the meantime.
    void HoldForAllowance();
    bool WaitWhileHeld(Body& body);
    // Writes what was received in pieces as it arrives, so that a kill or
    // a power cut takes no more than the last few seconds of a transfer.
    // False when the file refused the piece.
    bool KeepReceived(Body& body);
    // Writes what was received and is not in the file yet; on success the
    // worker's position inside its segment counts it. False when the write
    // failed.
    bool WritePiece(Body& body);
    void SaveReceived(Body& body);
    SegmentOutcome FinishSegment(Body& body);
    // Hands the request a worker is about to read to the table, so that the
    // exit can close it. False when the exit has begun (the request stays
    // with the worker).
    bool TrackRequest(CInternetHandle& request);
    // Takes the worker's request back; empty when the exit closed it already.
    CInternetHandle UntrackRequest();

    CCriticalSection lock_;  // guards the connection table
    std::map<std::wstring, ConnectionInfo> connections_;
    std::set<std::wstring> secureFailuresReported_;  // task keys, under lock_
    CCriticalSection requestsLock_;                    // guards activeRequests_
    std::map<DWORD, CInternetHandle> activeRequests_;  // by worker thread
    CCriticalSection gateLock_;                        // the pause and the limiter change the gate under it
    CHandle runGate_;                                  // manual-reset; signalled: transfers proceed
    std::atomic<LONG> exiting_{0};
    std::atomic<LONG> paused_{0};
    std::atomic<LONG> throttled_{0};
    std::atomic<uint32_t> failures_{0};
    std::atomic<LONG> held_{0};
    std::atomic<LONG> diskRefused_{0};  // a write failed; cleared by the next resume
};
