#include "base/ServiceHost.h"

#include <windows.h>

#ifndef KVGAME_BUILTIN_HOST
#define KVGAME_BUILTIN_HOST L"kvgame-service.invalid"
#endif

namespace {

std::wstring Trim(const std::wstring& s) {
    size_t b = s.find_first_not_of(L" \t\r\n");
    if (b == std::wstring::npos) return std::wstring();
    size_t e = s.find_last_not_of(L" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::wstring ReadHostOverride() {
    wchar_t buf[512] = {0};
    DWORD n = GetEnvironmentVariableW(L"KVGAME_SERVICE_HOST", buf, 512);
    // n is 0 when the variable is unset and at least 512 when it would not fit; either way the
    // built-in host is used.
    if (n == 0 || n >= 512) return std::wstring();
    std::wstring host = Trim(buf);
    // Accept a pasted base address as well and keep only host[:port].
    size_t scheme = host.find(L"://");
    if (scheme != std::wstring::npos) host = host.substr(scheme + 3);
    size_t slash = host.find(L'/');
    if (slash != std::wstring::npos) host = host.substr(0, slash);
    return host;
}

}  // namespace

std::wstring ServiceHost() {
    // Computed at the first call and kept, so later changes to the variable have no effect.
    static const std::wstring host = [] {
        std::wstring h = ReadHostOverride();
        return h.empty() ? std::wstring(KVGAME_BUILTIN_HOST) : h;
    }();
    return host;
}

std::wstring ServiceBaseUrl() { return L"http://" + ServiceHost(); }
