#pragma once
// Helpers of the main window tests: the local game service's control API,
// its catalogue folder, the program's registry key and a message pump.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace apptest {

// One request to the session's game service; false when no reply came.
bool ServiceRequest(const wchar_t* verb, const std::wstring& path, const std::string& body,
                    std::string* reply = nullptr);
bool SetFaults(const std::string& jsonObject);
bool ResetService();
// Count of logged requests whose path starts with `prefix`.
int CountRequests(const std::string& prefix);

// C:\kvtest\catalog\ : every file in it is an installer file.
std::wstring CatalogFolder();
void ClearCatalog();
bool WriteCatalogFile(const std::wstring& name, size_t size, char fill);

// Removes every value the program keeps under its registry key.
void ClearProgramState();

// Pumps this thread's messages the way the program's loop does, until cond
// holds or timeoutMs passes. A quit message is dropped.
bool PumpUntil(const std::function<bool()>& cond, DWORD timeoutMs);
void PumpFor(DWORD ms);

// Creates a folder and everything above it.
void MakeFolders(const std::wstring& path);
void RemoveTree(const std::wstring& path);

}  // namespace apptest

namespace apptest {

// Closes every skinned message box of this process as it appears, from a
// thread of its own (the box runs modally on the thread under test), and
// remembers the messages in order.
class MessageBoxCloser {
public:
    MessageBoxCloser();
    ~MessageBoxCloser();
    MessageBoxCloser(const MessageBoxCloser&) = delete;
    MessageBoxCloser& operator=(const MessageBoxCloser&) = delete;
    std::vector<std::wstring> Messages();

private:
    static DWORD WINAPI ThreadMain(void* self);
    void Loop();
    CRITICAL_SECTION lock_;
    std::vector<std::wstring> messages_;
    HANDLE stop_;
    HANDLE thread_;
};

}  // namespace apptest

namespace apptest {

// A left click at client point (x, y) of a skinned window, as posted input.
void ClickAt(HWND window, int x, int y);
// The running program's main window, once visible.
HWND WaitForMainWindow(DWORD timeoutMs);
// Quits the running program the way a player does: the tray menu's "退出"
// (its message to the main window), then "直接退出" and the confirm button
// of the exit prompt. False when the prompt did not appear or the window
// stayed.
// Returns the number of prompts it took (a click may land before the
// prompt's layout), 0 when the window stayed after a confirmed quit.
int QuitLikeAPlayer(HWND mainWindow);

// The download folder the program picks on a fresh start.
std::wstring DefaultDownloadFolder();

}  // namespace apptest
