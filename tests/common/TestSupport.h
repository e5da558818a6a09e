#pragma once
// Small helpers shared by the test executables.
#include <windows.h>

#include <string>

#include "base/ScopedHandles.h"

namespace testsupport {

// Folder of the running test executable, with a trailing backslash. The
// program under test (KVGameDownloader.exe) is copied beside it.
std::wstring ModuleFolder();
std::wstring ProgramPath();

// Reads a whole file as bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::wstring& path);
bool WriteFileBytes(const std::wstring& path, const std::string& bytes);

// An environment variable, empty when unset.
std::wstring GetEnv(const wchar_t* name);

// A started child process; terminated if still running when destroyed.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    bool Start(const std::wstring& exe, const std::wstring& args = L"");
    // Waits up to timeoutMs; true with the exit code when the process ended.
    bool Wait(DWORD timeoutMs, DWORD* exitCode);
    bool Running() const;
    DWORD pid() const { return pid_; }

private:
    CHandle process_;
    DWORD pid_ = 0;
};

// Polls cond every 20 ms until it holds or timeoutMs passes.
template <class Cond>
bool WaitFor(Cond cond, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    for (;;) {
        if (cond()) return true;
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(20);
    }
}

}  // namespace testsupport
