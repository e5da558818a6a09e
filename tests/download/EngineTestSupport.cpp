/*
 * Helpers for the engine tests: seeded content is registered in the local game service's
 * catalogue, test folders are emptied, and a task record is filled in as the current download.
 * MessageRecorder's hidden window becomes the engine's main window. Pump moves that window's
 * posted messages into a list. WaitFor takes the first match off the list, while Count only counts
 * matches. StartUnlimitedWithTheLimiter turns the limit off and puts the limiter job on the tick
 * scheduler only if it is absent.
 */
#include "download/EngineTestSupport.h"

#include <random>

#include "base/Log.h"
#include "base/MainWindow.h"
#include "base/ServiceHost.h"
#include "base/TextConv.h"
#include "common/GameServiceJson.h"
#include "common/TestSupport.h"
#include "download/EngineJobs.h"
#include "download/EngineLinks.h"
#include "download/TickScheduler.h"
#include "service/DownLoadConfig.h"
#include "service/Md5.h"

namespace enginetest {

std::string RandomBytes(size_t size, uint32_t seed) {
    std::mt19937 gen(seed);
    std::string bytes(size, '\0');
    // Each byte is the low 8 bits of one mt19937 draw, so the same seed gives the same bytes, and
    // a shorter size gives a prefix of a longer one.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(gen() & 0xFF);
    return bytes;
}

std::string Md5Of(const std::string& bytes) { return Md5Hex(bytes); }

std::wstring PutCatalogFile(const std::wstring& name, const std::string& bytes) {
    gameservice::PutCatalogFile(name, bytes);
    return gameservice::FileUrl(name);
}

std::vector<std::string> RangesFor(const std::wstring& fileName) {
    std::vector<std::string> ranges;
    for (const Json::Value& r : gameservice::Requests(L"/files/" + fileName))
        ranges.push_back(gameservice::Header(r, "Range"));
    return ranges;
}

std::wstring TestFolder(const std::wstring& name) {
    // CreateDirectoryW makes one level at a time, so each parent is made first; failures on
    // folders that already exist are ignored.
    CreateDirectoryW(L"C:\\kvtest", nullptr);
    CreateDirectoryW(L"C:\\kvtest\\engine", nullptr);
    std::wstring folder = L"C:\\kvtest\\engine\\" + name;
    CreateDirectoryW(folder.c_str(), nullptr);
    folder += L"\\";
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            // Only plain files are deleted; subfolders and their contents stay.
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                DeleteFileW((folder + data.cFileName).c_str());
            }
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    return folder;
}

void SetUpTask(const std::wstring& path, const std::wstring& url, const std::string& md5, uint64_t size) {
    CDownLoadConfig& config = CDownLoadConfig::Instance();
    CDownLoadConfig::ScopedLock lock(config);
    // The task's folder is the download folder, as the program's folder
    // choice makes it: a stored record is loaded again only from there.
    config.SetFolder(path.substr(0, path.rfind(L'\\') + 1));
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
    // A second recorder's RegisterClassW fails because the class already exists; CreateWindowExW
    // still finds the class, so the result is not checked.
    RegisterClassW(&wc);
    hwnd_ =
        CreateWindowExW(0, kClass, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
    SetMainWindow(hwnd_);
}

MessageRecorder::~MessageRecorder() {
    // The engine stops posting to this window before it is destroyed.
    SetMainWindow(nullptr);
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
        // Unsigned subtraction keeps the elapsed time right across a GetTickCount wrap.
        if (GetTickCount() - start > timeoutMs) return false;
        // Sleeps up to 50 ms, waking early when a message is posted.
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
