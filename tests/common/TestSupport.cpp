/*
 * File, environment and process helpers for the test executables. Paths are built from the running
 * executable's folder, files are read or written whole through CHandle, and ChildProcess owns one
 * started process's handle, ending the process when it is destroyed while still running.
 */
#include "common/TestSupport.h"

#include <vector>

#include "base/ScopedHandles.h"

namespace testsupport {

std::wstring ModuleFolder() {
    wchar_t buf[MAX_PATH * 2] = {0};
    GetModuleFileNameW(nullptr, buf, MAX_PATH * 2);
    std::wstring path(buf);
    // Keeps the trailing backslash; with no backslash at all, npos + 1 wraps to 0 and the result
    // is empty.
    return path.substr(0, path.find_last_of(L'\\') + 1);
}

std::wstring ProgramPath() { return ModuleFolder() + L"KVGameDownloader.exe"; }

std::string ReadFileBytes(const std::wstring& path) {
    // Sharing every mode lets a file be read while another handle still writes to or deletes it.
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    CHandle file(CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file.valid()) return std::string();
    std::string out;
    char buf[65536];
    DWORD n = 0;
    while (ReadFile(file.get(), buf, sizeof(buf), &n, nullptr) && n > 0) out.append(buf, n);
    return out;
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    // CREATE_ALWAYS creates or truncates; true only when every byte was written.
    CHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file.valid()) return false;
    DWORD n = 0;
    BOOL ok = WriteFile(file.get(), bytes.data(), (DWORD)bytes.size(), &n, nullptr);
    return ok && n == bytes.size();
}

std::wstring GetEnv(const wchar_t* name) {
    // This first call only asks for the length, terminator included; zero is taken as unset.
    DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
    if (n == 0) return std::wstring();
    std::vector<wchar_t> buf(n);
    GetEnvironmentVariableW(name, buf.data(), n);
    return std::wstring(buf.data());
}

ChildProcess::~ChildProcess() {
    if (Running()) TerminateProcess(process_.get(), 99);
}

bool ChildProcess::Start(const std::wstring& exe, const std::wstring& args) {
    // The program path is quoted so one with spaces stays a single argument.
    std::wstring cmd = L"\"" + exe + L"\"" + (args.empty() ? L"" : L" " + args);
    std::vector<wchar_t> buf(cmd.begin(), cmd.end());
    buf.push_back(0);
    STARTUPINFOW si = {sizeof(si)};
    PROCESS_INFORMATION pi = {};
    // The child runs in its own executable's folder.
    std::wstring dir = exe.substr(0, exe.find_last_of(L'\\') + 1);
    if (!CreateProcessW(exe.c_str(), buf.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi))
        return false;
    // Only the process handle is kept, for Wait and Running; the thread handle is closed at once.
    CHandle(pi.hThread).Close();
    process_ = CHandle(pi.hProcess);
    pid_ = pi.dwProcessId;
    return true;
}

bool ChildProcess::Wait(DWORD timeoutMs, DWORD* exitCode) {
    if (!process_.valid() || WaitForSingleObject(process_.get(), timeoutMs) != WAIT_OBJECT_0) return false;
    if (exitCode) GetExitCodeProcess(process_.get(), exitCode);
    return true;
}

bool ChildProcess::Running() const {
    // A zero-length wait that times out means the process has not ended.
    return process_.valid() && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT;
}

}  // namespace testsupport
