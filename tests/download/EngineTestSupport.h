#pragma once
// Helpers of the engine tests: catalogue files, the request log's ranges,
// task records, and a hidden window that records engine messages. The local
// game service itself is steered through common/GameServiceClient.h.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace enginetest {

// Random bytes, the same for the same seed.
std::string RandomBytes(size_t size, uint32_t seed);
std::string Md5Of(const std::string& bytes);

// Puts a file into the service's catalogue; returns its download address.
std::wstring PutCatalogFile(const std::wstring& name, const std::string& bytes);

// The "Range" header values of the service's logged requests for a
// catalogue file, in order.
std::vector<std::string> RangesFor(const std::wstring& fileName);

// A fresh folder under C:\kvtest\engine\ (emptied first), with trailing '\'.
std::wstring TestFolder(const std::wstring& name);

// Sets up the task record of a download: status 1 (current), sel 0.
void SetUpTask(const std::wstring& path, const std::wstring& url, const std::string& md5, uint64_t size);

std::string LogText();

// Unlimited transfers, with the limiter's job on the tick scheduler (once per
// process) so that limited reads are paced as in the program.
void StartUnlimitedWithTheLimiter();

// A hidden window, given to the engine as its main window, that keeps the
// messages posted to it. Pump on the thread that made it.
class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();
    HWND hwnd() const { return hwnd_; }
    // Takes the oldest message of this number, waiting for it up to timeoutMs.
    bool WaitFor(UINT message, DWORD timeoutMs, MSG* out = nullptr);
    int Count(UINT message);
    void Clear() { messages_.clear(); }

private:
    void Pump();
    HWND hwnd_ = nullptr;
    std::vector<MSG> messages_;
};

}  // namespace enginetest
