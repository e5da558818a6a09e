/*
 * Reads back what the program and the game service left behind after a test drives them: logged
 * requests, statistics events, registry values, the program's log and files on disk. The request
 * and statistics helpers query the service's JSON log again on every call, so callers poll them.
 * The catalogue helpers write files into the service's catalogue folder, and downloads are later
 * compared against those files.
 */
#include "E2eSupport.h"

#include <cstdlib>

#include "app/AppTestSupport.h"
#include "base/Autorun.h"
#include "base/Log.h"
#include "base/TextConv.h"
#include "common/GameServiceJson.h"
#include "common/TestSupport.h"
#include "service/JsonText.h"
#include "service/RegistryStore.h"

namespace e2e {

namespace {

// Each %XX escape becomes its byte, and every other character, '+' included, is copied as is. A
// '%' with fewer than two characters after it stays literal: "a%2Fb" gives "a/b", and "50%" stays
// "50%".
std::string UrlDecoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += char(std::strtoul(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Counts entries whose path starts with the given text, so longer paths and query strings under
// the prefix count too. Entries that are not objects are skipped.
int CountPath(const std::string& path) {
    const Json::Value log = gameservice::Requests();
    int count = 0;
    for (const Json::Value& entry : log)
        if (entry.isObject() && entry["path"].asString().rfind(path, 0) == 0) ++count;
    return count;
}

}  // namespace

std::vector<FileRequest> FileRequests() {
    std::vector<FileRequest> requests;
    const std::string prefix = "/files/";
    // Only paths under /files/ become entries, in log order, with one entry per request even when
    // it carried no Range header.
    for (const Json::Value& entry : gameservice::Requests()) {
        if (!entry.isObject()) continue;
        const std::string path = entry["path"].asString();
        if (path.rfind(prefix, 0) != 0) continue;
        FileRequest request;
        request.name = UrlDecoded(path.substr(prefix.size()));
        for (const Json::Value& header : entry["headers"]) {
            if (header.size() != 2 || _stricmp(header[0].asString().c_str(), "Range") != 0) continue;
            const std::string value = header[1].asString();  // bytes=first-last
            // The first number is read after '=' and the second after the first '-':
            // "bytes=0-4194303" gives first 0 and last 4194303, while "bytes=100-" leaves last at
            // 0. A later Range header overwrites an earlier one.
            const size_t eq = value.find('='), dash = value.find('-');
            if (eq == std::string::npos || dash == std::string::npos) continue;
            request.ranged = true;
            request.first = std::strtoull(value.c_str() + eq + 1, nullptr, 10);
            request.last = std::strtoull(value.c_str() + dash + 1, nullptr, 10);
        }
        requests.push_back(request);
    }
    return requests;
}

int AddressRequestCount() { return CountPath("/ajax_download_address.xhtml"); }
int SlidesRequestCount() { return CountPath("/qx/slides/"); }

// Returns the first field with this name. An absent field returns empty, which reads the same as a
// field sent empty.
std::string StatEvent::Field(const std::string& name) const {
    for (const auto& field : fields)
        if (field.first == name) return field.second;
    return std::string();
}

std::vector<StatEvent> StatEvents() {
    std::vector<StatEvent> events;
    for (const Json::Value& entry : gameservice::Stats()) {
        StatEvent event;
        // Pairs of any other size are dropped, but the event is kept even when it has no fields
        // left.
        for (const Json::Value& field : entry["fields"])
            if (field.size() == 2) event.fields.emplace_back(field[0].asString(), field[1].asString());
        events.push_back(event);
    }
    return events;
}

std::vector<std::string> StatActions() {
    std::vector<std::string> actions;
    // Adds one entry per event, empty where the event has no "action", so indexes line up with
    // StatEvents().
    for (const StatEvent& event : StatEvents()) actions.push_back(event.Field("action"));
    return actions;
}

std::string PatternBytes(size_t size, uint32_t seed) {
    std::string bytes(size, '\0');
    // Each byte is the top eight bits of a linear congruential state stepped once per byte. Equal
    // seeds give equal bytes, and a shorter run is a prefix of a longer one.
    uint32_t state = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes[i] = char(state >> 24);
    }
    return bytes;
}

bool WriteCatalogBytes(const std::wstring& name, size_t size, uint32_t seed) {
    return testsupport::WriteFileBytes(gameservice::CatalogFolder() + name, PatternBytes(size, seed));
}

bool CopyIntoCatalog(const std::wstring& from, const std::wstring& name) {
    return CopyFileW(from.c_str(), (gameservice::CatalogFolder() + name).c_str(), FALSE) != FALSE;
}

bool ReadProgramDocument(const wchar_t* name, Json::Value& document) {
    std::wstring text;
    // Empty text counts as absent, so a stored empty value also returns false.
    if (!ReadRegString(name, text) || text.empty()) return false;
    return ParseJson(WideToAnsi(text), document);
}

bool ProgramValueExists(const wchar_t* name) {
    std::wstring text;
    return ReadRegString(name, text);
}

std::wstring ProgramValue(const wchar_t* name) {
    std::wstring text;
    // The read's result is ignored; text starts empty.
    ReadRegString(name, text);
    return text;
}

std::wstring GuidValue() {
    std::wstring text;
    ReadParentRegString(L"guid", text);
    return text;
}

bool AutorunValueExists() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKeyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    // Only the value's presence is queried, and the key is closed whether or not the value is
    // found.
    const bool exists =
        RegQueryValueExW(key, L"KVGAME_QX", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(key);
    return exists;
}

std::vector<std::string> LogLines() {
    const std::string text = testsupport::ReadFileBytes(LogFilePath());
    std::vector<std::string> lines;
    size_t at = 0;
    // Splits on CR LF only, so a lone LF stays inside a line. Empty middle lines are kept, and a
    // trailing CR LF adds no empty last line: "a\r\n\r\nb\r\n" gives {"a", "", "b"}.
    for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", at)) {
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    if (at < text.size()) lines.push_back(text.substr(at));
    return lines;
}

int FindLine(const std::vector<std::string>& lines, const std::string& line, int from) {
    // A negative start is clamped to 0.
    for (int i = from < 0 ? 0 : from; i < int(lines.size()); ++i)
        if (lines[i] == line) return i;
    return -1;
}

std::string Ansi(const std::wstring& text) { return WideToAnsi(text); }

bool FileExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

uint64_t FileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    // A failed query gives 0, the same as an empty file.
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

DWORD WindowProcess(HWND window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    return pid;
}

}  // namespace e2e
