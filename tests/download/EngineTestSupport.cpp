#include "download/EngineTestSupport.h"

#include <wininet.h>

#include <random>

#include "base/Log.h"
#include "base/ServiceHost.h"
#include "base/TextConv.h"
#include "common/TestSupport.h"
#include "download/EngineJobs.h"
#include "download/EngineLinks.h"
#include "download/TickScheduler.h"
#include "base/ScopedHandles.h"
#include "service/DownLoadConfig.h"
#include "service/Md5.h"

namespace enginetest {

std::string RandomBytes(size_t size, uint32_t seed) {
    std::mt19937 gen(seed);
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(gen() & 0xFF);
    return bytes;
}

std::string Md5Of(const std::string& bytes) { return Md5Hex(bytes); }

std::wstring PutCatalogFile(const std::wstring& name, const std::string& bytes) {
    CreateDirectoryW(L"C:\\kvtest", nullptr);
    CreateDirectoryW(L"C:\\kvtest\\catalog", nullptr);
    testsupport::WriteFileBytes(L"C:\\kvtest\\catalog\\" + name, bytes);
    return ServiceBaseUrl() + L"/files/" + name;
}

namespace {

std::string Http(const wchar_t* verb, const std::wstring& path, const std::string& body) {
    CInternetHandle internet(InternetOpenW(L"enginetest", INTERNET_OPEN_TYPE_DIRECT, nullptr,
                                           nullptr, 0));
    std::wstring host = ServiceHost();
    INTERNET_PORT port = 80;
    size_t colon = host.find(L':');
    if (colon != std::wstring::npos) {
        port = static_cast<INTERNET_PORT>(_wtoi(host.c_str() + colon + 1));
        host.resize(colon);
    }
    CInternetHandle connection(InternetConnectW(internet.get(), host.c_str(), port, nullptr,
                                                nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    CInternetHandle request(HttpOpenRequestW(connection.get(), verb, path.c_str(), nullptr,
                                             nullptr, nullptr,
                                             INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_RELOAD, 0));
    if (!request) return "";
    const wchar_t* type = L"Content-Type: application/json\r\n";
    if (!HttpSendRequestW(request.get(), type, DWORD(-1), const_cast<char*>(body.data()),
                          DWORD(body.size()))) {
        return "";
    }
    std::string reply;
    char chunk[65536];
    DWORD got = 0;
    while (InternetReadFile(request.get(), chunk, sizeof(chunk), &got) && got > 0) {
        reply.append(chunk, got);
    }
    return reply;
}

Json::Value Parse(const std::string& text) {
    Json::Value root;
    Json::Reader reader;
    if (!reader.parse(text, root)) return Json::Value();
    return root;
}

}  // namespace

Json::Value Control(const std::string& what, const std::string& body) {
    return Parse(Http(L"POST", L"/_control/" + AnsiToWide(what), body));
}

bool SetFaults(const std::string& json) { return Control("faults", json).isObject(); }

bool ResetService() { return Control("reset", "{}").isObject(); }

uint64_t SentBytes() {
    return Parse(Http(L"GET", L"/_control/sent", ""))["bytes"].asUInt64();
}

Json::Value RequestsFor(const std::wstring& fileName) {
    return Parse(Http(L"GET", L"/_control/requests?path=/files/" + fileName, ""));
}

std::string HeaderOf(const Json::Value& request, const std::string& name) {
    for (const Json::Value& h : request["headers"]) {
        if (_stricmp(h[0].asString().c_str(), name.c_str()) == 0) return h[1].asString();
    }
    return "";
}

std::vector<std::string> RangesFor(const std::wstring& fileName) {
    std::vector<std::string> ranges;
    for (const Json::Value& r : RequestsFor(fileName)) ranges.push_back(HeaderOf(r, "Range"));
    return ranges;
}

std::wstring TestFolder(const std::wstring& name) {
    CreateDirectoryW(L"C:\\kvtest", nullptr);
    CreateDirectoryW(L"C:\\kvtest\\engine", nullptr);
    std::wstring folder = L"C:\\kvtest\\engine\\" + name;
    CreateDirectoryW(folder.c_str(), nullptr);
    folder += L"\\";
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                DeleteFileW((folder + data.cFileName).c_str());
            }
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    return folder;
}

void SetUpTask(const std::wstring& path, const std::wstring& url, const std::string& md5,
               uint64_t size) {
    CDownLoadConfig& config = CDownLoadConfig::Instance();
    CDownLoadConfig::ScopedLock lock(config);
    TaskRecord& task = config.TaskFor(path);
    task.url = url;
    task.path = path;
    task.md5 = md5;
    task.size = size;
    task.sel.store(0);
    task.status.store(kTaskCurrent);
}

std::string LogText() { return testsupport::ReadFileBytes(LogFilePath()); }

MessageRecorder::MessageRecorder() {
    static const wchar_t* kClass = L"EngineTestRecorder";
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClass;
    RegisterClassW(&wc);
    hwnd_ = CreateWindowExW(0, kClass, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                            wc.hInstance, nullptr);
    SetEngineMessageWindow(hwnd_);
}

MessageRecorder::~MessageRecorder() {
    SetEngineMessageWindow(nullptr);
    DestroyWindow(hwnd_);
}

void MessageRecorder::Pump() {
    MSG msg;
    while (PeekMessageW(&msg, hwnd_, 0, 0, PM_REMOVE)) messages_.push_back(msg);
}

bool MessageRecorder::WaitFor(UINT message, DWORD timeoutMs, MSG* out) {
    const DWORD start = GetTickCount();
    for (;;) {
        Pump();
        for (auto it = messages_.begin(); it != messages_.end(); ++it) {
            if (it->message != message) continue;
            if (out) *out = *it;
            messages_.erase(it);
            return true;
        }
        if (GetTickCount() - start > timeoutMs) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_POSTMESSAGE);
    }
}

int MessageRecorder::Count(UINT message) {
    Pump();
    int n = 0;
    for (const MSG& m : messages_) n += m.message == message;
    return n;
}

void StartUnlimitedWithTheLimiter() {
    CDownLoadConfig::Instance().isLimit.store(0);
    CTickScheduler& scheduler = CTickScheduler::Instance();
    if (!scheduler.HasJob(kJobSpeedLimit)) {
        AddSpeedLimiterJob();
        scheduler.Start();
    }
}

}  // namespace enginetest
