// A small stand-in for the game's setup program, served by the local game
// service in the demo and the end-to-end tests: it shows that the game was
// "installed", leaves a marker file beside itself and closes by itself.
#include <windows.h>

#include <string>

namespace {

// The window class that wWinMain registers and creates.
const wchar_t kClass[] = L"KVGameSampleSetup";
const UINT_PTR kCloseTimer = 1;

// The exe's own folder plus installed.marker. When the path has no backslash, find_last_of gives
// npos and npos + 1 wraps to 0, so the bare file name is used and it lands in the current
// directory.
std::wstring MarkerPath() {
    wchar_t path[MAX_PATH * 2] = {0};
    GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    std::wstring p(path);
    return p.substr(0, p.find_last_of(L'\\') + 1) + L"installed.marker";
}

// Writes "installed <command line>" in UTF-8, ending in CRLF, over any earlier marker, so the
// arguments the setup got can be read back. When the file cannot be created, nothing is written
// and the window still shows.
void WriteMarker(const std::wstring& commandLine) {
    HANDLE h = CreateFileW(MarkerPath().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    std::wstring text = L"installed " + commandLine + L"\r\n";
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), nullptr, 0, nullptr, nullptr);
    std::string bytes(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), &bytes[0], n, nullptr, nullptr);
    DWORD written = 0;
    WriteFile(h, bytes.data(), (DWORD)bytes.size(), &written, nullptr);
    CloseHandle(h);
}

LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT rc;
        GetClientRect(hwnd, &rc);
        // The brush is created and deleted on every paint, so no GDI object outlives a WM_PAINT.
        HBRUSH bg = CreateSolidBrush(RGB(0x2D, 0x2D, 0x34));
        FillRect(dc, &rc, bg);
        DeleteObject(bg);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0xF1, 0x6C, 0x38));
        DrawTextW(dc, L"\u300a\u4e91\u57a3\u300b\u5df2\u5b89\u88c5\u5b8c\u6210", -1,
                  &rc,  // 《云垣》已安装完成
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_TIMER:
        // Three seconds after start the timer destroys the window; WM_DESTROY then posts WM_QUIT,
        // GetMessage returns 0 and wWinMain returns 0, so the program ends without any input.
        if (wp == kCloseTimer) DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    // The marker is written first, so it exists even when the window cannot be created and the
    // program exits with 1.
    WriteMarker(commandLine ? commandLine : L"");
    WNDCLASSW wc = {};
    wc.lpfnWndProc = WndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    wc.lpszClassName = kClass;
    RegisterClassW(&wc);
    HWND hwnd =
        CreateWindowExW(0, kClass, L"\u300a\u4e91\u57a3\u300b\u5b89\u88c5\u7a0b\u5e8f",  // 《云垣》安装程序
                        WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT, CW_USEDEFAULT, 360, 140,
                        nullptr, nullptr, instance, nullptr);
    if (!hwnd) return 1;
    ShowWindow(hwnd, SW_SHOW);
    // Timer id kCloseTimer at 3000 ms, which WndProc's WM_TIMER case checks.
    SetTimer(hwnd, kCloseTimer, 3000, nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
