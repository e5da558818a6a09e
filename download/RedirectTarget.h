#pragma once
// Where a file server's redirect sends a ranged request. The engine follows
// redirects itself: WinINet's own following moves the task's shared
// connection to the new host under Wine, and every later segment then asked
// that host for the first address's path.
#include <windows.h>

#include <string>

// 301, 302, 303, 307 and 308.
bool IsRedirectStatus(DWORD status);

// The absolute address a "Location" value names, seen from `base` (an
// absolute http or https address): absolute, scheme-relative ("//host/..."),
// host-relative ("/path") or relative to base's folder. A fragment is
// dropped. Empty when `location` is empty or `base` is not absolute.
std::wstring ResolveLocation(const std::wstring& base, const std::wstring& location);
