/*
 * Decides whether a URL stays on the game service's host. It reduces the URL to a lower-case host
 * and an explicit port, then compares both with the configured service host. The authority is cut
 * out the way the browser reads it, and any user information before the last '@' is dropped. A
 * missing port is filled from the scheme, and for the service host with 80.
 */
#include "app/SlidesAddress.h"

#include <cwctype>

namespace {

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

struct HostPort {
    std::wstring host;
    std::wstring port;
};

// "host" or "host:port"; an empty port becomes `defaultPort`.
HostPort SplitHostPort(const std::wstring& authority, const wchar_t* defaultPort) {
    // The last colon splits host from port; without one, substr(0, npos) keeps the whole text as
    // the host. "Example.com:8080" gives "example.com" and "8080", while "example.com:" gets the
    // default port.
    const size_t colon = authority.rfind(L':');
    HostPort result{Lower(authority.substr(0, colon)), std::wstring()};
    if (colon != std::wstring::npos) result.port = authority.substr(colon + 1);
    if (result.port.empty()) result.port = defaultPort;
    return result;
}

}  // namespace

bool IsServiceAddress(const std::wstring& url, const std::wstring& serviceHost) {
    if (Lower(url) == L"about:blank") return true;
    const size_t schemeEnd = url.find(L"://");
    if (schemeEnd == std::wstring::npos) return false;
    const std::wstring scheme = Lower(url.substr(0, schemeEnd));
    // Only http and https have a default port here; any other scheme is refused.
    const wchar_t* defaultPort = scheme == L"http" ? L"80" : scheme == L"https" ? L"443" : nullptr;
    if (!defaultPort) return false;
    // The browser ends the authority at a backslash as at a slash.
    const size_t start = schemeEnd + 3;
    const size_t end = url.find_first_of(L"/\\?#", start);
    std::wstring authority = url.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    const size_t at = authority.rfind(L'@');
    if (at != std::wstring::npos) authority.erase(0, at + 1);
    if (authority.empty() || serviceHost.empty()) return false;
    const HostPort page = SplitHostPort(authority, defaultPort);
    const HostPort service = SplitHostPort(serviceHost, L"80");
    return page.host == service.host && page.port == service.port;
}
