#include "download/WebRequest.h"

#include <cstdio>
#include <cwchar>
#include <utility>

#include "base/AppMessages.h"
#include "base/Log.h"
#include "base/TextConv.h"
#include "base/WinInetApi.h"
#include "download/AddressExpiry.h"
#include "download/EngineJobs.h"
#include "download/EngineLinks.h"
#include "download/ReachabilityPoll.h"
#include "download/RedirectTarget.h"
#include "download/SaveFile.h"
#include "download/SegmentPlanning.h"
#include "download/SpeedLimiter.h"
#include "download/ThreadByteCounters.h"
#include "download/ThreadPool.h"
#include "download/VerifyQueue.h"
#include "service/DownLoadConfig.h"

namespace {

constexpr wchar_t kUserAgent[] = L"Microsoft Internet Explorer";
constexpr wchar_t kHeaderFormat[] =
    L"Accept:*/*\r\nPragma:no-cache\r\nCache-Control:no-cache\r\nConnection:Keep-Alive\r\n"
    L"Range:bytes=%llu-%llu\r\n";
constexpr DWORD kReceiveTimeoutMs = 2000;
constexpr DWORD kStatusPartial = 206;
constexpr uint32_t kMostWritten = 4194304;
// Redirects followed for one request, as browsers stop a loop.
constexpr int kMostRedirects = 10;
constexpr DWORD kHeldWaitMs = 100;
// A transfer writes what it received every 2 MiB or 2 s, whichever comes
// first: a segment takes minutes on a slow link.
constexpr uint32_t kPieceBytes = 2097152;
constexpr DWORD kPieceMs = 2000;
// Never through the URL cache: every answer would be copied to disk again.
constexpr DWORD kRequestFlags = INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_RELOAD;

struct CrackedUrl {
    std::wstring host;
    INTERNET_PORT port = 0;
    std::wstring path;
    bool secure = false;  // https: TLS on the URL's own port
};

// Lengths without buffers: WinINet then points into `url` instead of copying
// into buffers of a fixed size, so an address of any length cracks. (A
// 512-character path buffer refused every signed CDN address with a long
// query, and that file was never fetched.) The request asks for the path
// with its query; a fragment is the browser's and is not sent.
bool CrackUrl(const std::wstring& url, CrackedUrl& out) {
    URL_COMPONENTSW parts = {};
    parts.dwStructSize = sizeof(parts);
    parts.dwHostNameLength = 1;
    parts.dwUrlPathLength = 1;
    parts.dwExtraInfoLength = 1;
    if (url.empty() || !WinInet().InternetCrackUrlW(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts))
        return false;
    if (!parts.lpszHostName || parts.dwHostNameLength == 0) return false;
    out.host.assign(parts.lpszHostName, parts.dwHostNameLength);
    out.port = parts.nPort;
    out.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    out.path.clear();
    if (parts.lpszUrlPath) out.path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
    if (parts.lpszExtraInfo) out.path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    const size_t fragment = out.path.find(L'#');
    if (fragment != std::wstring::npos) out.path.resize(fragment);
    if (out.path.empty() || out.path[0] != L'/') out.path.insert(0, 1, L'/');
    return true;
}

// Twelve workers must each get a socket of their own to the one server.
void RaiseConnectionCap() {
    static bool raised = [] {
        DWORD conns = 32;
        WinInet().InternetSetOptionW(nullptr, INTERNET_OPTION_MAX_CONNS_PER_SERVER, &conns, sizeof(conns));
        WinInet().InternetSetOptionW(nullptr, INTERNET_OPTION_MAX_CONNS_PER_1_0_SERVER, &conns,
                                     sizeof(conns));
        return true;
    }();
    (void)raised;
}

// The system's proxy settings, as the form client uses them: behind a proxy
// that is the only way out, a direct connection never reaches the file host.
// Without a proxy set, this is a direct connection.
CInternetHandle OpenInternet() {
    RaiseConnectionCap();
    return CInternetHandle(
        WinInet().InternetOpenW(kUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
}

// The certificate is checked by the system as for any other program: none of
// the INTERNET_FLAG_IGNORE_CERT_* flags, ever.
DWORD RequestFlags(bool secure) { return kRequestFlags | (secure ? INTERNET_FLAG_SECURE : 0); }

// Errors of the secure channel: an untrusted, expired, revoked or misnamed
// certificate, or a handshake that failed.
bool IsSecureChannelError(DWORD error) {
    switch (error) {
    case ERROR_INTERNET_SEC_CERT_DATE_INVALID:
    case ERROR_INTERNET_SEC_CERT_CN_INVALID:
    case ERROR_INTERNET_INVALID_CA:
    case ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED:
    case ERROR_INTERNET_SEC_CERT_ERRORS:
    case ERROR_INTERNET_SEC_CERT_NO_REV:
    case ERROR_INTERNET_SEC_CERT_REV_FAILED:
    case ERROR_INTERNET_SECURITY_CHANNEL_ERROR:
    case ERROR_INTERNET_SEC_INVALID_CERT:
    case ERROR_INTERNET_SEC_CERT_REVOKED: return true;
    default: return false;
    }
}

bool QueryStatus(HINTERNET request, DWORD& status) {
    DWORD size = sizeof(status);
    return WinInet().HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                                    nullptr) != FALSE;
}

// A 206 must carry the bytes that were asked for: a range starting anywhere
// else would land at the wrong offset of the file.
bool RangeStartsAt(HINTERNET request, uint64_t start) {
    wchar_t text[128] = {};
    DWORD size = sizeof(text);
    if (!WinInet().HttpQueryInfoW(request, HTTP_QUERY_CONTENT_RANGE, text, &size, nullptr)) {
        return GetLastError() == ERROR_HTTP_HEADER_NOT_FOUND;
    }
    unsigned long long first = 0;
    return swscanf(text, L"bytes %llu", &first) == 1 && first == start;
}

// The "Location" of a redirect; empty when there is none.
std::wstring QueryLocation(HINTERNET request) {
    DWORD size = 0;
    WinInet().HttpQueryInfoW(request, HTTP_QUERY_LOCATION, nullptr, &size, nullptr);
    if (size == 0) return L"";
    std::wstring location(size / sizeof(wchar_t) + 1, L'\0');
    size = DWORD(location.size() * sizeof(wchar_t));
    if (!WinInet().HttpQueryInfoW(request, HTTP_QUERY_LOCATION, &location[0], &size, nullptr)) return L"";
    location.resize(size / sizeof(wchar_t));
    return location;
}

// At most `wanted`, but no more than has arrived once anything has: a read
// waits for its whole size, which on a slow link would keep the worker from
// seeing a pause or the exit for seconds.
DWORD ReadyBytes(HINTERNET request, DWORD wanted) {
    DWORD available = 0;
    if (WinInet().InternetQueryDataAvailable(request, &available, 0, 0) && available > 0 &&
        available < wanted) {
        return available;
    }
    return wanted;
}

int32_t CurrentLimitKBps() {
    CDownLoadConfig& config = CDownLoadConfig::Instance();
    return config.isLimit.load() ? config.speed.load() : -1;
}

}  // namespace

CWebRequest::CWebRequest() : runGate_(CreateEventW(nullptr, TRUE, TRUE, nullptr)) {}

CWebRequest& CWebRequest::Instance() {
    static CWebRequest* request = new CWebRequest;  // lives until the process ends
    return *request;
}

// The wait comes once the attempt's request handle is closed, so that a
// refused answer does not hold a connection through the wait.
void CWebRequest::Request(const SegmentInfo* segment, WorkerPace& pace) {
    if (!segment || !WaitForDigest(*segment)) return;
    const ConnectionUse use(*this, segment->key);  // released after the request handle
    const SegmentOutcome outcome = use.Held() ? Attempt(*segment, pace.reads) : Unconnected(*segment);
    BackOff(pace.retry.After(outcome));
}

SegmentOutcome CWebRequest::Unconnected(const SegmentInfo& segment) {
    CThreadPool::Instance().PushFront(segment);
    return SegmentOutcome::RequeuedWithBackOff;
}

SegmentOutcome CWebRequest::Attempt(const SegmentInfo& segment, CReadPace& reads) {
    try {
        CInternetHandle hop;  // a redirect's connection, closed after its request
        CInternetHandle request;
        // Counted and re-queued before a refused request is closed: closing
        // one with its answer unread can take a while, and the segment waits
        // at the head of the queue meanwhile, not in this worker's hands.
        if (!OpenRangeRequest(segment, request, hop)) return CountFailure(segment);
        const HINTERNET reading = request.get();
        // While it is read the request is the table's, however the read ends:
        // one closed by the exit does not come back, since a second close
        // could hit a handle that was given out again.
        struct TakeBack {
            CWebRequest& self;
            CInternetHandle& request;
            ~TakeBack() { request = self.UntrackRequest(); }
        };
        if (!TrackRequest(request)) return SegmentOutcome::Ended;  // the exit began before the body
        const TakeBack takeBack{*this, request};
        return ReadBody(reading, segment, reads);
    } catch (...) {
        ReportTransferException();
        return SegmentOutcome::Ended;  // the segment in hand is not asked again
    }
}

void CWebRequest::ReportTransferException() {
    ReportEngineException(2, L"CWebRequest::Request Exception");
    if (exiting_.load()) {
        WriteLogLine(L"exit CWebRequest::Request Exception");
        RunExitRoutine();
    } else {
        WriteLogLine(L"CWebRequest::Request Exception");
    }
}

// A segment far past what is hashed of its file waits until the digest
// comes nearer: where the transfer outruns the digest, every byte it runs
// ahead would be hashed after the last one arrived, while the player waits.
// False when the exit began meanwhile.
bool CWebRequest::WaitForDigest(const SegmentInfo& segment) {
    CVerifyQueue& check = CVerifyQueue::Instance();
    while (!exiting_.load()) {
        if (check.WaitForReach(segment.key, segment.start, kHeldWaitMs)) return !exiting_.load();
    }
    return false;
}

bool CWebRequest::TrackRequest(CInternetHandle& request) {
    CLock lock(requestsLock_);
    if (exiting_.load()) return false;
    activeRequests_[GetCurrentThreadId()] = std::move(request);
    return true;
}

CInternetHandle CWebRequest::UntrackRequest() {
    CLock lock(requestsLock_);
    auto it = activeRequests_.find(GetCurrentThreadId());
    if (it == activeRequests_.end()) return CInternetHandle();
    CInternetHandle request = std::move(it->second);  // empty: the exit closed it
    activeRequests_.erase(it);
    return request;
}

bool CWebRequest::AcquireConnection(const std::wstring& key) {
    CLock lock(lock_);
    auto found = connections_.find(key);
    if (found != connections_.end()) {
        found->second.closeWhenIdle = false;  // fetched again after all
        ++found->second.users;
        return true;
    }
    CrackedUrl url;
    const std::optional<TaskRecord> task = CDownLoadConfig::Instance().FindTask(key);
    if (!task || !CrackUrl(task->url, url)) return false;
    ConnectionInfo info;
    info.internet = OpenInternet();
    if (!info.internet) return false;
    info.connection = CInternetHandle(WinInet().InternetConnectW(
        info.internet.get(), url.host.c_str(), url.port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    if (!info.connection) return false;
    info.url = task->url;
    info.urlPath = url.path;
    info.host = url.host;
    info.secure = url.secure;
    info.users = 1;
    connections_.emplace(key, std::move(info));
    return true;
}

void CWebRequest::ReleaseConnection(const std::wstring& key) {
    CLock lock(lock_);
    auto it = connections_.find(key);
    if (it == connections_.end()) return;
    if (--it->second.users <= 0 && it->second.closeWhenIdle) connections_.erase(it);
}

void CWebRequest::CloseConnection(const std::wstring& key) {
    CLock lock(lock_);
    auto it = connections_.find(key);
    if (it == connections_.end()) return;
    if (it->second.users > 0) {
        it->second.closeWhenIdle = true;
        return;
    }
    connections_.erase(it);  // the request handles are gone; the owners close connection, then internet
}

void CWebRequest::RenewAddress(const std::wstring& key) {
    const std::optional<TaskRecord> task = CDownLoadConfig::Instance().FindTask(key);
    CrackedUrl url, old;
    if (!task || !CrackUrl(task->url, url)) return;
    CLock lock(lock_);
    auto it = connections_.find(key);
    if (it == connections_.end() || it->second.url == task->url) return;
    ConnectionInfo& info = it->second;
    if (!CrackUrl(info.url, old) || old.host != url.host || old.port != url.port || old.secure != url.secure) {
        CInternetHandle fresh(WinInet().InternetConnectW(info.internet.get(), url.host.c_str(), url.port,
                                                         nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
        if (!fresh) return;
        info.retired.push_back(std::move(info.connection));  // requests still on it finish there
        info.connection = std::move(fresh);
    }
    info.urlPath = url.path;
    info.host = url.host;
    info.secure = url.secure;
    info.url = task->url;
}

bool CWebRequest::HasConnection(const std::wstring& key) {
    CLock lock(lock_);
    auto it = connections_.find(key);
    return it != connections_.end() && !it->second.closeWhenIdle;
}

bool CWebRequest::OpenRangeRequest(const SegmentInfo& segment, CInternetHandle& request, CInternetHandle& hop) {
    HINTERNET internet = nullptr;
    HINTERNET connection = nullptr;
    std::wstring url;
    CrackedUrl at;
    {
        CLock lock(lock_);
        auto it = connections_.find(segment.key);
        if (it != connections_.end()) {
            internet = it->second.internet.get();
            connection = it->second.connection.get();
            url = it->second.url;
            at.path = it->second.urlPath;
            at.host = it->second.host;
            at.secure = it->second.secure;
        }
    }
    if (!connection) return false;
    wchar_t headers[256];
    swprintf(headers, 256, kHeaderFormat, static_cast<unsigned long long>(segment.start),
             static_cast<unsigned long long>(segment.end));
    if (!SendRange(connection, at.path, at.host, at.secure, headers, segment.key, request)) return false;
    DWORD status = 0;
    for (int hops = 0; QueryStatus(request.get(), status) && IsRedirectStatus(status); ++hops) {
        // Each hop on a connection of its own, closed after its request.
        url = ResolveLocation(url, QueryLocation(request.get()));
        if (hops == kMostRedirects || !CrackUrl(url, at)) return false;
        CInternetHandle next(WinInet().InternetConnectW(internet, at.host.c_str(), at.port, nullptr, nullptr,
                                                        INTERNET_SERVICE_HTTP, 0, 0));
        if (!next) return false;
        request.Close();
        hop = std::move(next);
        if (!SendRange(hop.get(), at.path, at.host, at.secure, headers, segment.key, request)) return false;
    }
    // The status and the range that count are the final answer's.
    CAddressExpiry::Instance().Answer(segment.key, status);
    if (status != kStatusPartial || !RangeStartsAt(request.get(), segment.start)) return false;
    failures_.store(0);
    return true;
}

bool CWebRequest::SendRange(HINTERNET connection, const std::wstring& path, const std::wstring& host,
                            bool secure, const wchar_t* headers, const std::wstring& key,
                            CInternetHandle& request) {
    const DWORD flags = RequestFlags(secure) | INTERNET_FLAG_NO_AUTO_REDIRECT;
    request = CInternetHandle(
        WinInet().HttpOpenRequestW(connection, L"GET", path.c_str(), nullptr, nullptr, nullptr, flags, 0));
    if (!request) return false;
    DWORD timeout = kReceiveTimeoutMs;
    WinInet().InternetSetOptionW(request.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof(timeout));
    WinInet().HttpAddRequestHeadersW(request.get(), headers, static_cast<DWORD>(-1),
                                     HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE);
    if (WinInet().HttpSendRequestW(request.get(), nullptr, 0, nullptr, 0)) return true;
    const DWORD error = GetLastError();
    if (IsSecureChannelError(error)) ReportSecureChannelFailure(key, host, error);
    return false;
}

// Once per file: every worker meets the same certificate at every attempt.
void CWebRequest::ReportSecureChannelFailure(const std::wstring& key, const std::wstring& host, DWORD error) {
    {
        CLock lock(lock_);
        if (!secureFailuresReported_.insert(key).second) return;
    }
    wchar_t text[512];
    swprintf(text, 512, L"CWebRequest secure connection to %ls failed, WinINet error %lu",
             host.substr(0, 256).c_str(), error);
    WriteLogLine(text);
    ReportEngineException(2, text);
}

SegmentOutcome CWebRequest::CountFailure(const SegmentInfo& segment) {
    if (exiting_.load()) return SegmentOutcome::Ended;  // a request the exit cut short
    CThreadPool::Instance().PushFront(segment);
    if (++failures_ >= kFailuresBeforePoll) {
        failures_.store(0);
        StartReachabilityPoll();
    }
    return SegmentOutcome::RequeuedWithBackOff;
}

void CWebRequest::BackOff(DWORD waitMs) {
    for (DWORD waited = 0; waited < waitMs && !exiting_.load(); waited += kHeldWaitMs) {
        Sleep(waitMs - waited < kHeldWaitMs ? waitMs - waited : kHeldWaitMs);
    }
}

SegmentOutcome CWebRequest::ReadBody(HINTERNET request, const SegmentInfo& segment, CReadPace& reads) {
    reads.Begin();
    Body body{request, segment, reads, nullptr, 0, 0, 0, GetTickCount(), false};
    if (CThreadPool::Instance().GetThreadBuffer(GetCurrentThreadId(), &body.buffer, &body.capacity)) {
        // The limit is looked at before every read: a transfer that kept its
        // large reads after the limit was switched on would run ahead of it
        // to the end of its segment.
        ReadEnd end = ReadEnd::LimitChanged;
        while (end == ReadEnd::LimitChanged) {
            end = CurrentLimitKBps() > 0 ? ReadLimited(body) : ReadUnlimited(body);
        }
        if (end == ReadEnd::Ended) return SegmentOutcome::Ended;
    }
    return FinishSegment(body);
}

CWebRequest::ReadEnd CWebRequest::ReadUnlimited(Body& body) {
    uint32_t readSize = kUnlimitedReadSize;
    for (;;) {
        if (CurrentLimitKBps() > 0) return ReadEnd::LimitChanged;
        if (body.capacity - body.received < readSize) readSize = body.capacity - body.received;
        const DWORD size = body.reads.AskFirst() ? ReadyBytes(body.request, readSize) : readSize;
        const DWORD began = GetTickCount();
        DWORD got = 0;
        const bool ok =
            WinInet().InternetReadFile(body.request, body.buffer + body.received, size, &got) != FALSE;
        body.reads.Note(began, GetTickCount(), got);
        if (ok) body.received += got;
        ThreadByteCounters::Instance().Add(GetCurrentThreadId(), got);
        // Seen between reads: what arrived is saved before the worker ends.
        if ((paused_.load() || exiting_.load()) && !WaitWhileHeld(body)) return ReadEnd::Ended;
        if (!ok || got == 0 || !KeepReceived(body)) return ReadEnd::Complete;
    }
}

CWebRequest::ReadEnd CWebRequest::ReadLimited(Body& body) {
    CSpeedLimiter& limiter = CSpeedLimiter::Instance();
    uint32_t readSize = static_cast<uint32_t>((body.segment.end - body.segment.start) / 4096);
    if (readSize == 0) readSize = 1;
    for (;;) {
        if (CurrentLimitKBps() <= 0) return ReadEnd::LimitChanged;
        const uint32_t room = body.capacity - body.received;
        const uint32_t wanted = room < readSize ? room : readSize;
        // Never more than the allowance grants: a read larger than what is
        // left would run ahead of the limit by up to a read per worker.
        const uint32_t grant = limiter.Take(wanted);
        if (wanted > 0 && grant == 0) {
            HoldForAllowance();
            if (!WaitWhileHeld(body)) return ReadEnd::Ended;
            continue;
        }
        DWORD got = 0;
        const bool ok =
            WinInet().InternetReadFile(body.request, body.buffer + body.received, grant, &got) != FALSE;
        if (ok) body.received += got;
        limiter.GiveBack(grant - got);
        ThreadByteCounters::Instance().Add(GetCurrentThreadId(), got);
        if (!WaitWhileHeld(body)) return ReadEnd::Ended;
        if (!ok || got == 0 || !KeepReceived(body)) return ReadEnd::Complete;
    }
}

void CWebRequest::HoldForAllowance() {
    SteerGate([](bool, bool throttled) {
        return !throttled && CSpeedLimiter::Instance().Allowance() <= 0 ? GateAction::Close
                                                                        : GateAction::None;
    });
}

// False when the transfer must end (shutdown): what arrived is saved first.
// A pause writes what arrived and stores the positions at once: a player who
// pauses and then shuts the machine down loses nothing.
bool CWebRequest::WaitWhileHeld(Body& body) {
    struct Holding {
        std::atomic<LONG>& held;
        explicit Holding(std::atomic<LONG>& h) : held(h) { ++held; }
        ~Holding() { --held; }
    } holding(held_);
    if (paused_.load() && !exiting_.load() && body.received > body.written && WritePiece(body)) {
        SaveProgress();
    }
    for (;;) {
        const bool open = WaitForSingleObject(runGate_.get(), kHeldWaitMs) == WAIT_OBJECT_0;
        if (exiting_.load()) {
            SaveReceived(body);
            return false;
        }
        if (open) return true;
    }
}

bool CWebRequest::KeepReceived(Body& body) {
    const uint32_t pending = body.received - body.written;
    if (pending >= kPieceBytes || (pending > 0 && GetTickCount() - body.writtenAt >= kPieceMs)) {
        return WritePiece(body);
    }
    return true;
}

bool CWebRequest::WritePiece(Body& body) {
    const SegmentInfo& segment = body.segment;
    const uint32_t length = body.received < kMostWritten ? body.received : kMostWritten;
    body.writtenAt = GetTickCount();
    if (length <= body.written) return true;
    if (CSaveFile::Instance().WriteAt(segment.key, body.buffer + body.written, segment.start + body.written,
                                      length - body.written) == 0) {
        body.writeFailed = true;
        return false;
    }
    body.written = length;
    // The stored position counts whole multiples of 4 from the segment's start.
    CDownLoadConfig::Instance().SetResumeEntry(GetCurrentThreadId(), segment.key, segment.index,
                                               segment.start + (body.written & ~3u), segment.end);
    return true;
}

// Writes what a transfer ending early received and leaves its position for
// the next run.
void CWebRequest::SaveReceived(Body& body) { WritePiece(body); }

SegmentOutcome CWebRequest::FinishSegment(Body& body) {
    const SegmentInfo& segment = body.segment;
    const uint32_t length = WritePiece(body) ? body.written : 0;
    // Complete or back in the queue from its start: no position inside it
    // is left for the next run. One left behind would name a task long done
    // and keep the next file's positions from being used.
    if (body.written > 0) {
        CDownLoadConfig::Instance().SetResumeEntry(GetCurrentThreadId(), L"", -1, 0, 0);
    }
    if (length >= segment.end - segment.start) {
        MarkSegmentDone(segment);
        return SegmentOutcome::Done;
    }
    // The task's file is complete and with the digest check: this was a
    // second copy of a segment that arrived already. Fetching it again could
    // only fail again, and would keep the workers from other files.
    if (!CSaveFile::Instance().IsOpen(segment.key)) return SegmentOutcome::Done;
    CThreadPool::Instance().PushFront(segment);
    if (body.writeFailed && !exiting_.load()) {
        HoldForDisk();
        return SegmentOutcome::WriteFailed;
    }
    return length == 0 ? SegmentOutcome::RequeuedEmpty : SegmentOutcome::Requeued;
}

// The file would not take what arrived (the volume is full, or the disk
// refuses): fetching the segment again could only fail again, so nothing is
// fetched until the player continues. The first worker to meet it holds the
// engine and tells the main window, which shows the player why.
void CWebRequest::HoldForDisk() {
    if (diskRefused_.exchange(1) != 0) return;
    WriteLogLine(L"CWebRequest write failed, download held");
    CThreadPool::Instance().Pause();
    PostToMainWindow(WM_DISK_FULL, 0, 0);
}

uint64_t CWebRequest::ProbeSize(const std::wstring& url) {
    CrackedUrl parts;
    if (!CrackUrl(url, parts)) return 0;
    CInternetHandle internet = OpenInternet();
    if (!internet) return 0;
    CInternetHandle connection(WinInet().InternetConnectW(internet.get(), parts.host.c_str(), parts.port,
                                                          nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    if (!connection) return 0;
    CInternetHandle request(WinInet().HttpOpenRequestW(connection.get(), L"GET", parts.path.c_str(), nullptr,
                                                       L"", nullptr, RequestFlags(parts.secure), 0));
    DWORD status = 0;
    if (!request || !WinInet().HttpSendRequestW(request.get(), nullptr, 0, nullptr, 0) ||
        !QueryStatus(request.get(), status) || status != HTTP_STATUS_OK) {
        return 0;
    }
    wchar_t length[64] = {};
    DWORD size = sizeof(length);
    if (!WinInet().HttpQueryInfoW(request.get(), HTTP_QUERY_CONTENT_LENGTH, length, &size, nullptr)) return 0;
    return strtoull(WideToAnsi(length).c_str(), nullptr, 10);
}

void CWebRequest::Pause() {
    CLock lock(gateLock_);
    paused_.store(1);
    ResetEvent(runGate_.get());
}

// Lifts the pause only: a gate the limiter shut stays shut until the
// limiter opens it. Opened here, it would stand open while the limiter
// still held it shut, and every limited read would find its allowance spent
// and pass the open gate at once: twelve workers spinning.
void CWebRequest::Resume() {
    CLock lock(gateLock_);
    diskRefused_.store(0);
    paused_.store(0);
    if (!throttled_.load()) SetEvent(runGate_.get());
}

void CWebRequest::BeginExit() {
    {
        CLock lock(requestsLock_);
        exiting_.store(1);
        // A worker blocked in a read returns at once instead of at the
        // receive timeout; the entry stays, emptied, so that the worker
        // knows the handle is gone.
        for (auto& [thread, request] : activeRequests_) request.Close();
    }
    CLock lock(gateLock_);
    paused_.store(0);
    SetEvent(runGate_.get());
}

// The check and the change under one lock with the pause: a tick that saw
// no pause must not reopen the gate after the player closed it. Outside a
// pause the limiter decides from the gate as it stands, not from its own
// flag: a flag that disagreed with the gate would keep the limiter from
// shutting a gate it believes shut.
void CWebRequest::SteerGate(const std::function<GateAction(bool paused, bool throttled)>& decide) {
    CLock lock(gateLock_);
    const bool paused = paused_.load() != 0;
    const bool held = paused ? throttled_.load() != 0 : !GateOpen();
    throttled_.store(held ? 1 : 0);
    const GateAction action = decide(paused, held);
    if (paused || action == GateAction::None) return;
    const bool close = action == GateAction::Close;
    throttled_.store(close ? 1 : 0);
    if (close) {
        ResetEvent(runGate_.get());
    } else {
        SetEvent(runGate_.get());
    }
}
