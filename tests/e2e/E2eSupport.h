#pragma once
// What the end-to-end tests read back after driving the real program: the
// game service's request log and statistics events, the program's registry
// documents, its log and the files it wrote.
#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <json/json.h>

namespace e2e {

// One GET of a catalogue file, as the service logged it.
struct FileRequest {
    std::string name;  // file name from the path
    bool ranged = false;
    uint64_t first = 0;  // the Range header's bounds, when ranged
    uint64_t last = 0;
};
std::vector<FileRequest> FileRequests();
// Requests of the download-address form (also the reachability check).
int AddressRequestCount();
int SlidesRequestCount();

// A statistics event: its form fields in wire order.
struct StatEvent {
    std::vector<std::pair<std::string, std::string>> fields;
    std::string Field(const std::string& name) const;
};
std::vector<StatEvent> StatEvents();
std::vector<std::string> StatActions();

// Catalogue files of reproducible, non-repeating bytes.
std::string PatternBytes(size_t size, uint32_t seed);
bool WriteCatalogBytes(const std::wstring& name, size_t size, uint32_t seed);
bool CopyIntoCatalog(const std::wstring& from, const std::wstring& name);

// A JSON document the program keeps under its registry key; false when the
// value is absent or does not parse.
bool ReadProgramDocument(const wchar_t* name, Json::Value& document);
bool ProgramValueExists(const wchar_t* name);
std::wstring ProgramValue(const wchar_t* name);
std::wstring GuidValue();
bool AutorunValueExists();

// The program's log beside it, split into lines without their CR LF.
std::vector<std::string> LogLines();
// Index of the first line equal to `line` at or after `from`; -1 if none.
int FindLine(const std::vector<std::string>& lines, const std::string& line, int from = 0);

// Narrow text of a path in the ANSI code page, as the program stores it.
std::string Ansi(const std::wstring& text);
bool FileExists(const std::wstring& path);
uint64_t FileSize(const std::wstring& path);

// The running program's process: once its main window exists.
DWORD WindowProcess(HWND window);

}  // namespace e2e
