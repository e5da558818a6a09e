#include "base/Log.h"

#include <windows.h>

#include <mutex>
#include <vector>

#include "base/ScopedHandles.h"
#include "base/TextConv.h"

namespace {

// Records from several threads must not interleave inside one line.
std::mutex& LogMutex() {
    static std::mutex* m = new std::mutex;  // lives until the process ends
    return *m;
}

// Read sharing: a support engineer's viewer that keeps the log open (or a
// test polling it) must not make records vanish, and the open must not shut
// such a viewer out either. A reader that shares no writing holds the file
// for a moment only; the record waits that moment out instead of being lost.
CHandle OpenLogForAppending(const std::wstring& path) {
    constexpr int kAttempts = 10;
    constexpr DWORD kRetryMs = 10;
    for (int attempt = 0;; ++attempt) {
        CHandle file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.valid() || GetLastError() != ERROR_SHARING_VIOLATION || attempt + 1 == kAttempts) {
            return file;
        }
        Sleep(kRetryMs);
    }
}

}  // namespace

std::wstring ExecutablePath() {
    std::vector<wchar_t> buf(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buf.data(), (DWORD)buf.size());
        if (n == 0) return std::wstring();
        if (n < buf.size()) return std::wstring(buf.data(), n);
        buf.resize(buf.size() * 2);
    }
}

std::wstring ExecutableFolder() {
    std::wstring path = ExecutablePath();
    size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

std::wstring LogFilePath() { return ExecutableFolder() + L"log.txt"; }

void WriteLogLine(const std::wstring& text) {
    std::string bytes = WideToAnsi(text + L"\r\n");
    if (bytes.empty()) return;
    std::lock_guard<std::mutex> lock(LogMutex());
    CHandle file = OpenLogForAppending(LogFilePath());
    if (!file.valid()) return;  // a log that cannot be opened costs the caller nothing
    SetFilePointer(file.get(), 0, nullptr, FILE_END);
    DWORD written = 0;
    WriteFile(file.get(), bytes.data(), (DWORD)bytes.size(), &written, nullptr);
}
