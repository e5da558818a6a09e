#pragma once
// Helpers of the main window tests: catalogue files, the program's registry
// key and folders, message boxes, clicks and quitting like a player. The
// local game service is steered through common/GameServiceClient.h, the
// message pump is the framework's (ui/SkinPump.h).
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "base/ScopedHandles.h"

namespace apptest {

// Writes a catalogue file of `size` bytes of `fill`, each 4 KiB block marked
// with its number so that no two blocks are alike.
bool WriteCatalogFile(const std::wstring& name, size_t size, char fill);

// Removes every value the program keeps under its registry key.
void ClearProgramState();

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
    CCriticalSection lock_;
    std::vector<std::wstring> messages_;
    CHandle stop_;
    CHandle thread_;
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

#include <set>

namespace apptest {

// The SIDs (as text) that the access list of a file or folder allows, read
// back from the file system; false when it cannot be read or holds an entry
// other than an allowing one. `fullControl` gets those with full control.
bool AllowedSidsOf(const std::wstring& path, std::set<std::wstring>& fullControl,
                   std::set<std::wstring>& other);

}  // namespace apptest
