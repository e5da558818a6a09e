/*
 * Talks to the session's local game service over plain WinINet. Host reads the address from the
 * environment, and Send splits it into host and port, then opens an internet session, a connection
 * and a request in that order, sends the body with a JSON content type and returns the status and
 * the whole reply body. Get, SetFaults, Reset and Release are each one Send on a fixed control
 * path, and CountRequests scans the request log's text. The catalogue helpers work on a fixed
 * folder on C:, whose files the service serves at FileUrl addresses.
 */
#include "common/GameServiceClient.h"

#include <wininet.h>

#include "base/ScopedHandles.h"
#include "common/TestSupport.h"

namespace gameservice {

// Empty when the variable is unset, and then Send finds no colon and returns status 0 without
// touching the network.
std::wstring Host() { return testsupport::GetEnv(L"KVGAME_SERVICE_HOST"); }
std::wstring BaseUrl() { return L"http://" + Host(); }

namespace {

// 0 is also Reply's "no answer", so a failed status query reads the same as no reply at all.
DWORD StatusOf(HINTERNET request) {
    DWORD status = 0;
    DWORD size = sizeof(status);
    if (!HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
        return 0;
    return status;
}

// Reads 16 KiB at a time until InternetReadFile fails or reports zero bytes; a failure midway
// still returns what came before it.
std::string ReadAll(HINTERNET request) {
    std::string content;
    char buffer[16384];
    DWORD read = 0;
    while (InternetReadFile(request, buffer, sizeof(buffer), &read) && read > 0) content.append(buffer, read);
    return content;
}

}  // namespace

Reply Send(const wchar_t* verb, const std::wstring& path, const std::string& body) {
    Reply reply;
    const std::wstring host = Host();
    const size_t colon = host.find(L':');
    if (colon == std::wstring::npos) return reply;
    CInternetHandle internet(InternetOpenW(L"kvtest", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    if (!internet) return reply;
    const INTERNET_PORT port = INTERNET_PORT(_wtoi(host.c_str() + colon + 1));
    CInternetHandle connection(InternetConnectW(internet.get(), host.substr(0, colon).c_str(), port, nullptr,
                                                nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    if (!connection) return reply;
    CInternetHandle request(HttpOpenRequestW(connection.get(), verb, path.c_str(), nullptr, nullptr, nullptr,
                                             INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0));
    if (!request) return reply;
    const wchar_t headers[] = L"Content-Type: application/json\r\n";
    // DWORD(-1) has WinINet measure the header text up to its terminator; an empty body is sent as
    // zero bytes.
    if (!HttpSendRequestW(request.get(), headers, DWORD(-1), const_cast<char*>(body.data()),
                          DWORD(body.size())))
        return reply;
    reply.status = StatusOf(request.get());
    reply.body = ReadAll(request.get());
    return reply;
}

Reply Get(const std::wstring& path) { return Send(L"GET", path); }

bool SetFaults(const std::string& jsonObject) { return Send(L"POST", L"/_control/faults", jsonObject).ok(); }
bool Reset() { return Send(L"POST", L"/_control/reset").ok(); }
bool Release() { return Send(L"POST", L"/_control/release").ok(); }

// Counted in the log's text: the service writes each entry's path as
// "path": "<path>", so no JSON reader is needed here.
int CountRequests(const std::string& prefix) {
    const Reply log = Get(L"/_control/requests");
    // -1 keeps "the service did not answer" apart from "no request matched".
    if (!log.answered()) return -1;
    int count = 0;
    const std::string key = "\"path\": \"" + prefix;
    // Each search restarts one character past the last match, so with prefix "/files/" the entries
    // "/files/a" and "/files/b" count 2; a prefix that is only the start of a path still matches.
    for (size_t at = log.body.find(key); at != std::string::npos; at = log.body.find(key, at + 1)) ++count;
    return count;
}

std::wstring CatalogFolder() { return L"C:\\kvtest\\catalog\\"; }

// Deletes only files, leaving subfolders in place; a missing folder leaves nothing to clear.
void ClearCatalog() {
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((CatalogFolder() + L"*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            DeleteFileW((CatalogFolder() + found.cFileName).c_str());
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

bool PutCatalogFile(const std::wstring& name, const std::string& bytes) {
    // Failures here are ignored, as when the folders already exist; the write alone decides the
    // result.
    CreateDirectoryW(L"C:\\kvtest", nullptr);
    CreateDirectoryW(CatalogFolder().c_str(), nullptr);
    return testsupport::WriteFileBytes(CatalogFolder() + name, bytes);
}

std::wstring FileUrl(const std::wstring& name) { return BaseUrl() + L"/files/" + name; }

}  // namespace gameservice
