/*
 * Builds statistics events stamped with this machine's identifiers, queues them in a process-wide
 * locked deque, and posts each one as form fields to the service's statistics path. The reporter
 * singleton supplies the identifiers; its first use reads the machine identifier from the
 * registry, or creates and stores it. Reporting functions only push. The periodic drain pops from
 * the front and sends. The exit procedure's Clear can empty the queue between the drain's count
 * and its take.
 */
#include "service/StatReporter.h"

#include <objbase.h>

#include <cstdio>

#include "base/ServiceHost.h"
#include "base/TextConv.h"
#include "service/HttpClient.h"
#include "service/Md5.h"
#include "service/RegistryStore.h"

const wchar_t kStatPmId[] = L"103116000300879";
const wchar_t kStatAdwordId[] = L"3170086";
const wchar_t kToolExceptionAction[] = L"tool_exception";
const wchar_t kStatPath[] = L"/client_stat.xhtml";

namespace {

const wchar_t kGuidValue[] = L"guid";

std::unique_ptr<StatEvent> MakeEvent(const std::wstring& action) {
    // The first call anywhere constructs the reporter, which reads the registry for the machine
    // identifier.
    CStatReporter& reporter = CStatReporter::Instance();
    auto event = std::make_unique<StatEvent>();
    event->macId = reporter.machineId();
    event->pmId = reporter.pmId();
    event->adwordId = reporter.adwordId();
    event->action = action;
    event->gameId = GAME_ID;
    return event;
}

// 16 hexadecimal characters from a fresh GUID's last eight bytes; empty when
// no GUID could be made.
std::string FreshGuidText() {
    GUID guid;
    if (FAILED(CoCreateGuid(&guid))) return std::string();
    char text[17] = {0};
    // Each of the eight Data4 bytes takes two characters; size 3 lets snprintf write its
    // terminator, the next pair overwrites it, and the seventeenth element ends the text.
    for (int i = 0; i < 8; ++i) std::snprintf(text + 2 * i, 3, "%02x", guid.Data4[i]);
    return text;
}

std::wstring FormatInt(int value) {
    wchar_t text[16];
    // Sixteen characters hold any int; the longest, -2147483648, needs eleven plus the terminator.
    std::swprintf(text, 16, L"%d", value);
    return text;
}

}  // namespace

// ---- CStatReporter --------------------------------------------------------

CStatReporter& CStatReporter::Instance() {
    // Lives until the process ends: other threads read it during the exit.
    static CStatReporter* reporter = new CStatReporter;
    return *reporter;
}

CStatReporter::CStatReporter() : pmId_(kStatPmId), adwordId_(kStatAdwordId) { GetMachineId(machineId_); }

// ---- CStatQueue -----------------------------------------------------------

CStatQueue& CStatQueue::Instance() {
    // Lives until the process ends: the tick thread may still drain it.
    static CStatQueue* queue = new CStatQueue;
    return *queue;
}

void CStatQueue::Push(std::unique_ptr<StatEvent> event) {
    CLock hold(lock_);
    events_.push_back(std::move(event));
}

std::unique_ptr<StatEvent> CStatQueue::TakeFront() {
    CLock hold(lock_);
    if (events_.empty()) return nullptr;
    std::unique_ptr<StatEvent> event = std::move(events_.front());
    events_.pop_front();
    return event;
}

size_t CStatQueue::Count() {
    CLock hold(lock_);
    return events_.size();
}

void CStatQueue::Clear() {
    CLock hold(lock_);
    events_.clear();
}

// ---- events ---------------------------------------------------------------

void ReportEvent(const std::wstring& action) { CStatQueue::Instance().Push(MakeEvent(action)); }

void ReportException(int level, const std::wstring& message) {
    std::unique_ptr<StatEvent> event = MakeEvent(kToolExceptionAction);
    event->level = level;
    event->msg = message;
    CStatQueue::Instance().Push(std::move(event));
}

void DrainStatQueue() {
    CStatQueue& queue = CStatQueue::Instance();
    while (queue.Count() > 0) {
        std::unique_ptr<StatEvent> event = queue.TakeFront();
        if (!event) break;  // cleared by the exit procedure meanwhile
        SendStatEvent(std::move(event));
    }
}

void SendStatEvent(std::unique_ptr<StatEvent> event) {
    if (!event) return;
    try {
        CHttpClientT client;
        client.AddParam(L"c", L"clientStat");
        client.AddParam(L"type", L"client_stat");
        client.AddParam(L"action", event->action);
        client.AddParam(L"gameId", FormatInt(event->gameId));
        client.AddParam(L"serverId", L"-1");
        client.AddParam(L"userId", L"-1");
        client.AddParam(L"macId", event->macId);
        client.AddParam(L"pmId", event->pmId);
        client.AddParam(L"adwordId", event->adwordId);
        client.AddParam(L"userName", L"");
        // Only failure events carry a level and a message; for any other action those fields are
        // not sent.
        if (event->action == kToolExceptionAction) {
            client.AddParam(L"level", FormatInt(event->level));
            client.AddParam(L"msg", event->msg);
        }
        std::unique_ptr<char[]> body;
        DWORD status = 0;
        // The body and status are filled in but never read.
        PostForm(ServiceBaseUrl() + kStatPath, client, body, status);
    } catch (const std::exception&) {
        // Fire and forget: a failed post loses its event.
    }
}

void ClearStatQueue() { CStatQueue::Instance().Clear(); }

void GetMachineId(std::wstring& out) {
    out.clear();
    std::wstring guid;
    if (!ReadParentRegString(kGuidValue, guid) || guid.empty()) {
        std::string fresh = FreshGuidText();
        if (fresh.empty()) return;
        // The stored value is already the MD5 hex of the fresh GUID text; the write's result is
        // not checked, so if it fails the next run makes a different identifier.
        guid = AnsiToWide(Md5Hex(fresh));
        WriteParentRegString(guid, kGuidValue);
    }
    // The reported identifier is the MD5 of the stored text, not the stored text itself; when no
    // GUID could be made, out stays empty.
    out = AnsiToWide(Md5Hex(WideToAnsi(guid)));
}
