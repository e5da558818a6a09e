#include "base/WinInetApi.h"

#include <string>

namespace {

// Stands in for a function that could not be found: fails the way the real
// one fails, so that callers need no second error path.
template <typename R, typename... Args>
R WINAPI Unavailable(Args...) {
    ::SetLastError(ERROR_MOD_NOT_FOUND);
    return R();
}

template <typename R, typename... Args>
void Bind(HMODULE module, const char* name, R(WINAPI*& slot)(Args...)) {
    FARPROC found = module ? ::GetProcAddress(module, name) : nullptr;
    slot = found ? reinterpret_cast<R(WINAPI*)(Args...)>(found) : &Unavailable<R, Args...>;
}

WinInetApi LoadWinInet() {
    HMODULE module = LoadSystemLibrary(L"wininet.dll");  // kept for the life of the process
    WinInetApi api;
    Bind(module, "InternetOpenW", api.InternetOpenW);
    Bind(module, "InternetConnectW", api.InternetConnectW);
    Bind(module, "InternetCloseHandle", api.InternetCloseHandle);
    Bind(module, "InternetSetOptionW", api.InternetSetOptionW);
    Bind(module, "InternetCrackUrlW", api.InternetCrackUrlW);
    Bind(module, "InternetReadFile", api.InternetReadFile);
    Bind(module, "InternetWriteFile", api.InternetWriteFile);
    Bind(module, "InternetQueryDataAvailable", api.InternetQueryDataAvailable);
    Bind(module, "HttpOpenRequestA", api.HttpOpenRequestA);
    Bind(module, "HttpOpenRequestW", api.HttpOpenRequestW);
    Bind(module, "HttpAddRequestHeadersA", api.HttpAddRequestHeadersA);
    Bind(module, "HttpAddRequestHeadersW", api.HttpAddRequestHeadersW);
    Bind(module, "HttpSendRequestW", api.HttpSendRequestW);
    Bind(module, "HttpSendRequestExW", api.HttpSendRequestExW);
    Bind(module, "HttpEndRequestW", api.HttpEndRequestW);
    Bind(module, "HttpQueryInfoW", api.HttpQueryInfoW);
    return api;
}

}  // namespace

HMODULE LoadSystemLibrary(const wchar_t* fileName) {
    wchar_t folder[MAX_PATH];
    UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    std::wstring path = std::wstring(folder, length) + L"\\" + fileName;
    return ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

const WinInetApi& WinInet() {
    // Workers and the UI thread may ask first at the same time; the static's
    // initialisation is thread-safe.
    static const WinInetApi api = LoadWinInet();
    return api;
}
