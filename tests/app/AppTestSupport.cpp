/*
 * Test helpers that drive the real program from outside. They write catalogue files, clear
 * registry state, make and delete folder trees, click through the exit prompt, and read a path's
 * access list back as SID text. MessageBoxCloser runs a polling thread from its construction to
 * its destruction; the thread records and closes this process's skinned message boxes. Its message
 * list is shared with the test thread under a lock.
 */
#include "AppTestSupport.h"

#include <shellapi.h>

#include <string>
#include <vector>

#include "common/GameServiceClient.h"
#include "common/TestSupport.h"
#include "service/RegistryStore.h"

namespace apptest {

bool WriteCatalogFile(const std::wstring& name, size_t size, char fill) {
    std::string bytes(size, fill);
    // The first byte of block k becomes k, so a 10000-byte file gets 0, 1 and 2 at offsets 0, 4096
    // and 8192.
    for (size_t i = 0; i < size; i += 4096) bytes[i] = char(i / 4096);  // not one repeated block
    return gameservice::PutCatalogFile(name, bytes);
}

// Deletes the key with all its subkeys; the result is ignored, so a key already gone is not an
// error.
void ClearProgramState() { RegDeleteTreeW(HKEY_CURRENT_USER, kProgramKeyPath); }

void MakeFolders(const std::wstring& path) {
    // The search starts at index 3 to pass over a root such as C:\. For C:\a\b this creates C:\a,
    // then the full path; failures, such as a folder that already exists, are ignored.
    for (size_t at = path.find(L'\\', 3); at != std::wstring::npos; at = path.find(L'\\', at + 1))
        CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    CreateDirectoryW(path.c_str(), nullptr);
}

void RemoveTree(const std::wstring& path) {
    std::wstring from = path;
    while (!from.empty() && from.back() == L'\\') from.pop_back();
    // SHFileOperationW reads pFrom as a list ended by two nulls: this one and the terminator that
    // c_str adds.
    from.push_back(L'\0');
    SHFILEOPSTRUCTW op = {};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NO_UI;
    SHFileOperationW(&op);
}

}  // namespace apptest

#include "windows/KVMsgBox.h"

namespace apptest {

// stop_ is declared before thread_, so the event exists before the thread that waits on it starts.
MessageBoxCloser::MessageBoxCloser()
    : stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      thread_(CreateThread(nullptr, 0, ThreadMain, this, 0, nullptr)) {}

MessageBoxCloser::~MessageBoxCloser() {
    // The thread notices the event within its 20 ms wait and returns; the handles close only after
    // it has ended.
    SetEvent(stop_.get());
    WaitForSingleObject(thread_.get(), INFINITE);
}

std::vector<std::wstring> MessageBoxCloser::Messages() {
    CLock hold(lock_);
    return messages_;
}

DWORD WINAPI MessageBoxCloser::ThreadMain(void* self) {
    static_cast<MessageBoxCloser*>(self)->Loop();
    return 0;
}

void MessageBoxCloser::Loop() {
    HWND seen = nullptr;
    while (WaitForSingleObject(stop_.get(), 20) == WAIT_TIMEOUT) {
        HWND box = FindWindowW(L"CSkinMsgBox", nullptr);
        // seen keeps one box from being recorded again while its posted close is still pending.
        if (!box || box == seen || !IsWindowVisible(box)) continue;
        DWORD pid = 0;
        GetWindowThreadProcessId(box, &pid);
        if (pid != GetCurrentProcessId()) continue;
        // The message is fixed at construction; reading it here races nothing.
        if (CKVMsgBox* object = CKVMsgBox::FromWindow(box)) {
            CLock hold(lock_);
            messages_.push_back(object->Message());
        }
        seen = box;
        PostMessageW(box, WM_CLOSE, 0, 0);
    }
}

}  // namespace apptest

#include "app/TrayIcon.h"
#include "base/AppMessages.h"
#include "service/DriveSource.h"

namespace apptest {

void ClickAt(HWND window, int x, int y) {
    const LPARAM at = MAKELPARAM(x, y);
    PostMessageW(window, WM_MOUSEMOVE, 0, at);
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(window, WM_LBUTTONUP, 0, at);
}

HWND WaitForMainWindow(DWORD timeoutMs) {
    HWND hwnd = nullptr;
    testsupport::WaitFor(
        [&] {
            hwnd = FindWindowW(nullptr, kMainWindowTitle);
            return hwnd && IsWindowVisible(hwnd);
        },
        timeoutMs);
    // WaitFor's result is not used, so visibility is checked once more; null when the window never
    // became visible.
    return hwnd && IsWindowVisible(hwnd) ? hwnd : nullptr;
}

namespace {

HWND VisibleWindowTitled(const wchar_t* title) {
    HWND hwnd = FindWindowW(nullptr, title);
    return hwnd && IsWindowVisible(hwnd) ? hwnd : nullptr;
}

}  // namespace

int QuitLikeAPlayer(HWND mainWindow) {
    const wchar_t kPrompt[] = L"VOVEDIVAZE_EXITTIPDLG";
    // A click before the prompt's first layout finds no control, and a
    // confirm that lands while "keep downloading" is still chosen only hides
    // the prompt: then it is asked for again. A confirm that did choose to
    // quit hides the main window at once; then the process must end, or the
    // quit failed.
    ShowWindow(mainWindow, SW_SHOWNORMAL);
    for (int attempt = 1; attempt <= 30 && IsWindow(mainWindow); ++attempt) {
        if (!VisibleWindowTitled(kPrompt)) {
            PostMessageW(mainWindow, WM_SHOW_EXIT_PROMPT, 0, 0);  // what the tray menu's "退出" posts
            if (!testsupport::WaitFor([&] { return VisibleWindowTitled(kPrompt) != nullptr; }, 10000))
                continue;
        }
        HWND prompt = VisibleWindowTitled(kPrompt);
        if (!prompt) continue;
        ClickAt(prompt, 60, 117);  // "直接退出"
        Sleep(200);
        ClickAt(prompt, 270, 170);  // confirm
        if (!testsupport::WaitFor([&] { return !IsWindow(mainWindow) || !IsWindowVisible(mainWindow); },
                                  5000))
            continue;
        std::printf("quit: %d prompt(s)\n", attempt);
        // A hidden main window means the quit was chosen. If the window is not destroyed within 15
        // s more, the result is 0 with no further attempt.
        return testsupport::WaitFor([&] { return !IsWindow(mainWindow); }, 15000) ? attempt : 0;
    }
    return 0;
}

std::wstring DefaultDownloadFolder() {
    std::wstring downloads;
    GetDownloadsFolder(downloads);
    return downloads + L"\\voVedivazes_QX\\";
}

}  // namespace apptest

#include <aclapi.h>
#include <sddl.h>

#include <memory>

namespace apptest {

bool AllowedSidsOf(const std::wstring& path, std::set<std::wstring>& fullControl,
                   std::set<std::wstring>& other) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PACL dacl = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    // The DACL points into the descriptor, which LocalFree releases only when this holder leaves
    // scope.
    std::unique_ptr<void, decltype(&LocalFree)> owned(descriptor, &LocalFree);
    if (!dacl) return false;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        ACE_HEADER* header = nullptr;
        // Any entry that is not an allowing entry ends the read with false; entries met before it
        // have already been added to the sets.
        if (!GetAce(dacl, i, reinterpret_cast<void**>(&header)) || header->AceType != ACCESS_ALLOWED_ACE_TYPE)
            return false;
        auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
        LPWSTR text = nullptr;
        if (!ConvertSidToStringSidW(&ace->SidStart, &text)) return false;
        const std::wstring sid = text;
        LocalFree(text);
        ((ace->Mask & FILE_ALL_ACCESS) == FILE_ALL_ACCESS ? fullControl : other).insert(sid);
    }
    return true;
}

}  // namespace apptest
