#pragma once
// Talks to the local game service's control API (tools/gameservice) with
// plain WinINet, independently of the form client under test.
#include <windows.h>

#include <string>

#include <json/json.h>

namespace gsprobe {

// "127.0.0.1:PORT" of the session's service (KVGAME_SERVICE_HOST).
std::wstring Host();
std::wstring BaseUrl();

// One request; false when no reply came. reply gets the body.
bool Request(const wchar_t* verb, const std::wstring& path, const std::string& body, std::string* reply,
             DWORD* status = nullptr);

bool SetFaults(const std::string& jsonObject);
bool Reset();
Json::Value GetJson(const std::wstring& path);
// Logged requests to path ("" for all), oldest first.
Json::Value Requests(const std::wstring& path);
// Recorded statistics events, oldest first.
Json::Value Stats();
// Value of a header of a logged request ("" when absent), name ignoring case.
std::string Header(const Json::Value& request, const std::string& name);

// Puts back the default switches and clears the logs when a test ends.
class ScopedServiceReset {
public:
    ScopedServiceReset() { Reset(); }
    ~ScopedServiceReset() { Reset(); }
};

}  // namespace gsprobe
