/*
 * Sends single HTTP requests over plain WinINet to the control endpoints of the service named by
 * KVGAME_SERVICE_HOST, and reads back its JSON logs. Request opens the internet, connection and
 * request handles in turn. Each is owned by a Handle, so any early return closes the handles
 * already open. Every other helper goes through Request, and nothing is kept between calls.
 */
#include "service/GameServiceProbe.h"

#include <wininet.h>

#include <memory>

#include "common/TestSupport.h"

namespace gsprobe {

namespace {
// Deleter for WinINet handles; a null handle is skipped, so a Handle whose open call failed can be
// destroyed without a close.
struct HandleCloser {
    void operator()(void* h) const {
        if (h) InternetCloseHandle(h);
    }
};
using Handle = std::unique_ptr<void, HandleCloser>;
}  // namespace

std::wstring Host() { return testsupport::GetEnv(L"KVGAME_SERVICE_HOST"); }
std::wstring BaseUrl() { return L"http://" + Host(); }

bool Request(const wchar_t* verb, const std::wstring& path, const std::string& body, std::string* reply,
             DWORD* status) {
    std::wstring host = Host();
    size_t colon = host.find(L':');
    if (host.empty() || colon == std::wstring::npos) return false;
    INTERNET_PORT port = INTERNET_PORT(_wtoi(host.c_str() + colon + 1));
    Handle internet(InternetOpenW(L"kvtest-probe", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    if (!internet) return false;
    Handle connection(InternetConnectW(internet.get(), host.substr(0, colon).c_str(), port, nullptr, nullptr,
                                       INTERNET_SERVICE_HTTP, 0, 0));
    if (!connection) return false;
    Handle request(HttpOpenRequestW(connection.get(), verb, path.c_str(), L"HTTP/1.1", nullptr, nullptr,
                                    INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0));
    if (!request) return false;
    const wchar_t* headers = L"Content-Type: application/json\r\n";
    // A headers length of DWORD(-1) lets WinINet take the length from the terminating null.
    if (!HttpSendRequestW(request.get(), headers, DWORD(-1), (void*)body.data(), DWORD(body.size()))) return false;
    if (status) {
        DWORD code = 0, size = sizeof(code);
        HttpQueryInfoW(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &code, &size, nullptr);
        *status = code;
    }
    // Reads until a read returns zero bytes or fails, keeping whatever arrived before that.
    std::string out;
    char buf[16384];
    DWORD n = 0;
    while (InternetReadFile(request.get(), buf, sizeof(buf), &n) && n > 0) out.append(buf, n);
    if (reply) *reply = out;
    return true;
}

// Success needs both a reply and status 200; a reply with any other status counts as failure.
bool SetFaults(const std::string& jsonObject) {
    DWORD status = 0;
    return Request(L"POST", L"/_control/faults", jsonObject, nullptr, &status) && status == 200;
}

bool Reset() {
    DWORD status = 0;
    return Request(L"POST", L"/_control/reset", "", nullptr, &status) && status == 200;
}

// Gives a null Value when no reply came or the text does not parse.
Json::Value GetJson(const std::wstring& path) {
    std::string text;
    Json::Value root;
    if (Request(L"GET", path, "", &text)) Json::Reader().parse(text, root);
    return root;
}

Json::Value Requests(const std::wstring& path) {
    return GetJson(path.empty() ? L"/_control/requests" : L"/_control/requests?path=" + path);
}

Json::Value Stats() { return GetJson(L"/_control/stats"); }

// Compares names after folding ASCII capitals, so "content-length" finds "Content-Length". Logged
// headers are [name, value] pairs, and the first match wins.
std::string Header(const Json::Value& request, const std::string& name) {
    auto lower = [](std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        return s;
    };
    for (const auto& pair : request["headers"])
        if (lower(pair[0].asString()) == lower(name)) return pair[1].asString();
    return std::string();
}

}  // namespace gsprobe
