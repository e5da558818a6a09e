/*
 * Resolves a redirect's Location against the requesting address by plain string cuts. The fragment
 * is dropped first. Then the absolute, scheme-relative, host-relative and folder-relative forms
 * are tried in turn.
 */
#include "download/RedirectTarget.h"

namespace {

bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix) {
    const size_t n = wcslen(prefix);
    return text.size() >= n && _wcsnicmp(text.c_str(), prefix, n) == 0;
}

}  // namespace

bool IsRedirectStatus(DWORD status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::wstring ResolveLocation(const std::wstring& base, const std::wstring& location) {
    std::wstring target = location.substr(0, location.find(L'#'));
    if (target.empty()) return L"";
    if (StartsWithNoCase(target, L"http://") || StartsWithNoCase(target, L"https://")) return target;
    const size_t schemeEnd = base.find(L"://");
    if (schemeEnd == std::wstring::npos) return L"";
    // Keeps the base's scheme with its colon, so https: joins //cdn/x.
    if (target.compare(0, 2, L"//") == 0) return base.substr(0, schemeEnd + 1) + target;
    const size_t pathStart = base.find(L'/', schemeEnd + 3);
    const std::wstring origin = base.substr(0, pathStart);
    if (target[0] == L'/') return origin + target;
    if (pathStart == std::wstring::npos) return origin + L"/" + target;
    const std::wstring path = base.substr(pathStart, base.find_first_of(L"?#", pathStart) - pathStart);
    return origin + path.substr(0, path.rfind(L'/') + 1) + target;
}
