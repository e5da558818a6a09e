#pragma once
// The test suites' one client of the session's local game service
// (tools/gameservice): its control API (fault switches, reset, release, the
// request and statistics logs, the catalogue) and its catalogue folder. Plain
// WinINet, independent of the program's own clients under test. The replies
// are JSON texts; common/GameServiceJson.h reads them where jsoncpp is linked.
#include <windows.h>

#include <string>

namespace gameservice {

// "127.0.0.1:PORT" of the session's service (KVGAME_SERVICE_HOST); empty
// outside a session.
std::wstring Host();
std::wstring BaseUrl();

// One request's outcome; status 0 when no answer came.
struct Reply {
    DWORD status = 0;
    std::string body;
    bool answered() const { return status != 0; }
    bool ok() const { return status == 200; }
};
Reply Send(const wchar_t* verb, const std::wstring& path, const std::string& body = std::string());
// GET of a control path ("requests", "stats", "catalog", "sent"...).
Reply Get(const std::wstring& path);

// Sets fault switches (a JSON object); true when the service took them.
bool SetFaults(const std::string& jsonObject);
// The default switches, and empty request and statistics logs.
bool Reset();
// Lets the replies held by "hold_forms" or "hold_range_at" go.
bool Release();
// Logged requests whose path starts with `prefix`; -1 when no answer came.
int CountRequests(const std::string& prefix);

// Puts back the default switches and clears the logs around a test.
class ScopedReset {
public:
    ScopedReset() { Reset(); }
    ~ScopedReset() { Reset(); }
    ScopedReset(const ScopedReset&) = delete;
    ScopedReset& operator=(const ScopedReset&) = delete;
};

// C:\kvtest\catalog\ : every file in it is an installer file the service
// lists and serves.
std::wstring CatalogFolder();
void ClearCatalog();
bool PutCatalogFile(const std::wstring& name, const std::string& bytes);
// The address the service serves a catalogue file at.
std::wstring FileUrl(const std::wstring& name);

}  // namespace gameservice
