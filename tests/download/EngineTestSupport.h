#pragma once
// Helpers of the engine tests: the local game service's catalogue and fault
// switches, task records, and a hidden window that records engine messages.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include <json/json.h>

namespace enginetest {

// Random bytes, the same for the same seed.
std::string RandomBytes(size_t size, uint32_t seed);
std::string Md5Of(const std::string& bytes);

// Puts a file into the service's catalogue; returns its download address.
std::wstring PutCatalogFile(const std::wstring& name, const std::string& bytes);

// POST /_control/<what> with a JSON body; the parsed reply (null on failure).
Json::Value Control(const std::string& what, const std::string& body);
bool SetFaults(const std::string& json);
bool ResetService();
// GET /_control/sent: the file body bytes the service has sent so far.
uint64_t SentBytes();
// GET /_control/requests?path=<path>: every request the service recorded.
Json::Value RequestsFor(const std::wstring& fileName);
// The "Range" header values of those requests, in order.
std::vector<std::string> RangesFor(const std::wstring& fileName);
std::string HeaderOf(const Json::Value& request, const std::string& name);

// A fresh folder under C:\kvtest\engine\ (emptied first), with trailing '\'.
std::wstring TestFolder(const std::wstring& name);

// Sets up the task record of a download: status 1 (current), sel 0.
void SetUpTask(const std::wstring& path, const std::wstring& url, const std::string& md5,
               uint64_t size);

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
