#pragma once
// Where the slides browser may go: pages of the game service's own host.
#include <string>

// True when `url` is an http or https address on `serviceHost` ("host" or
// "host:port", as the service host is given), or the browser's own blank
// page. Host names compare without regard to case; a missing port is the
// scheme's own; user names before "@" are not the host.
bool IsServiceAddress(const std::wstring& url, const std::wstring& serviceHost);
