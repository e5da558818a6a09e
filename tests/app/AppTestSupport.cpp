#include "AppTestSupport.h"

#include <shellapi.h>
#include <wininet.h>

#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "service/RegistryStore.h"
#include "ui/PaintManagerUI.h"

namespace apptest {

namespace {

class InetHandle {
public:
    explicit InetHandle(HINTERNET h) : h_(h) {}
    ~InetHandle() { if (h_) InternetCloseHandle(h_); }
    InetHandle(const InetHandle&) = delete;
    InetHandle& operator=(const InetHandle&) = delete;
    HINTERNET get() const { return h_; }
private:
    HINTERNET h_;
};

}  // namespace

bool ServiceRequest(const wchar_t* verb, const std::wstring& path, const std::string& body, std::string* reply) {
    const std::wstring host = testsupport::GetEnv(L"KVGAME_SERVICE_HOST");
    const size_t colon = host.find(L':');
    if (host.empty() || colon == std::wstring::npos) return false;
    InetHandle net(InternetOpenW(L"kvtest", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    InetHandle conn(InternetConnectW(net.get(), host.substr(0, colon).c_str(),
                                     INTERNET_PORT(std::stoi(host.substr(colon + 1))), nullptr, nullptr,
                                     INTERNET_SERVICE_HTTP, 0, 0));
    InetHandle req(HttpOpenRequestW(conn.get(), verb, path.c_str(), nullptr, nullptr, nullptr,
                                    INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0));
    if (!req.get()) return false;
    const wchar_t* headers = L"Content-Type: application/json\r\n";
    if (!HttpSendRequestW(req.get(), headers, DWORD(-1), const_cast<char*>(body.data()), DWORD(body.size())))
        return false;
    std::string out;
    char buffer[8192];
    DWORD read = 0;
    while (InternetReadFile(req.get(), buffer, sizeof(buffer), &read) && read > 0) out.append(buffer, read);
    if (reply) *reply = out;
    return true;
}

bool SetFaults(const std::string& jsonObject) { return ServiceRequest(L"POST", L"/_control/faults", jsonObject); }
bool ResetService() { return ServiceRequest(L"POST", L"/_control/reset", ""); }

int CountRequests(const std::string& prefix) {
    std::string log;
    if (!ServiceRequest(L"GET", L"/_control/requests", "", &log)) return -1;
    int count = 0;
    const std::string key = "\"path\": \"" + prefix;
    for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1)) ++count;
    return count;
}

std::wstring CatalogFolder() { return L"C:\\kvtest\\catalog\\"; }

void ClearCatalog() {
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((CatalogFolder() + L"*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((CatalogFolder() + found.cFileName).c_str());
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

bool WriteCatalogFile(const std::wstring& name, size_t size, char fill) {
    std::string bytes(size, fill);
    for (size_t i = 0; i < size; i += 4096) bytes[i] = char(i / 4096);  // not one repeated block
    return testsupport::WriteFileBytes(CatalogFolder() + name, bytes);
}

void ClearProgramState() { RegDeleteTreeW(HKEY_CURRENT_USER, kProgramKeyPath); }

bool PumpUntil(const std::function<bool()>& cond, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) continue;
            if (!SkinUI::CPaintManagerUI::TranslateMessage(&msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        if (cond()) return true;
        if (GetTickCount() - start > timeoutMs) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

void PumpFor(DWORD ms) { PumpUntil([] { return false; }, ms); }

void MakeFolders(const std::wstring& path) {
    for (size_t at = path.find(L'\\', 3); at != std::wstring::npos; at = path.find(L'\\', at + 1))
        CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    CreateDirectoryW(path.c_str(), nullptr);
}

void RemoveTree(const std::wstring& path) {
    std::wstring from = path;
    while (!from.empty() && from.back() == L'\\') from.pop_back();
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

MessageBoxCloser::MessageBoxCloser() {
    InitializeCriticalSection(&lock_);
    stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, ThreadMain, this, 0, nullptr);
}

MessageBoxCloser::~MessageBoxCloser() {
    SetEvent(stop_);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    CloseHandle(stop_);
    DeleteCriticalSection(&lock_);
}

std::vector<std::wstring> MessageBoxCloser::Messages() {
    EnterCriticalSection(&lock_);
    std::vector<std::wstring> copy = messages_;
    LeaveCriticalSection(&lock_);
    return copy;
}

DWORD WINAPI MessageBoxCloser::ThreadMain(void* self) {
    static_cast<MessageBoxCloser*>(self)->Loop();
    return 0;
}

void MessageBoxCloser::Loop() {
    HWND seen = nullptr;
    while (WaitForSingleObject(stop_, 20) == WAIT_TIMEOUT) {
        HWND box = FindWindowW(L"CSkinMsgBox", nullptr);
        if (!box || box == seen || !IsWindowVisible(box)) continue;
        DWORD pid = 0;
        GetWindowThreadProcessId(box, &pid);
        if (pid != GetCurrentProcessId()) continue;
        // The message is fixed at construction; reading it here races nothing.
        if (CKVMsgBox* object = CKVMsgBox::FromWindow(box)) {
            EnterCriticalSection(&lock_);
            messages_.push_back(object->Message());
            LeaveCriticalSection(&lock_);
        }
        seen = box;
        PostMessageW(box, WM_CLOSE, 0, 0);
    }
}

}  // namespace apptest

#include "base/AppMessages.h"
#include "app/TrayIcon.h"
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
    testsupport::WaitFor([&] {
        hwnd = FindWindowW(nullptr, kMainWindowTitle);
        return hwnd && IsWindowVisible(hwnd);
    }, timeoutMs);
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
            if (!testsupport::WaitFor([&] { return VisibleWindowTitled(kPrompt) != nullptr; }, 10000)) continue;
        }
        HWND prompt = VisibleWindowTitled(kPrompt);
        if (!prompt) continue;
        ClickAt(prompt, 60, 117);  // "直接退出"
        Sleep(200);
        ClickAt(prompt, 270, 170);  // confirm
        if (!testsupport::WaitFor([&] { return !IsWindow(mainWindow) || !IsWindowVisible(mainWindow); }, 5000))
            continue;
        std::printf("quit: %d prompt(s)\n", attempt);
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
