#include "service/DriveSource.h"

#include <shlobj.h>

#include "base/TextConv.h"

namespace {

const GUID kFolderIdDownloads = {
    0x374DE290, 0x123F, 0x4565, {0x91, 0x64, 0x39, 0xC4, 0x92, 0x5E, 0x46, 0x7B}};

using KnownFolderPathFn = HRESULT(WINAPI*)(const GUID&, DWORD, HANDLE, PWSTR*);

// Owns a string the shell allocated with CoTaskMemAlloc.
class CTaskMemString {
public:
    ~CTaskMemString() { CoTaskMemFree(text_); }
    PWSTR* out() { return &text_; }
    const wchar_t* get() const { return text_; }

private:
    PWSTR text_ = nullptr;
};

// The first root with the most free bytes; roots without an answer or with
// nothing free never win.
std::wstring FullestRoot(const IDriveSource& source) {
    std::wstring best;
    uint64_t bestFree = 0;
    for (const std::wstring& root : source.DriveRoots()) {
        uint64_t freeBytes = 0;
        if (!source.FreeBytes(root, freeBytes)) continue;
        if (freeBytes > bestFree) {
            bestFree = freeBytes;
            best = root;
        }
    }
    return best;
}

}  // namespace

std::vector<std::wstring> CSystemDriveSource::DriveRoots() const {
    wchar_t buffer[26 * 4 + 1] = {};
    DWORD length =
        GetLogicalDriveStringsW(static_cast<DWORD>(sizeof(buffer) / sizeof(buffer[0]) - 1), buffer);
    std::vector<std::wstring> roots;
    if (length == 0 || length >= sizeof(buffer) / sizeof(buffer[0])) return roots;
    for (const wchar_t* p = buffer; *p; p += wcslen(p) + 1) roots.emplace_back(p);
    return roots;
}

bool CSystemDriveSource::FreeBytes(const std::wstring& root, uint64_t& bytes) const {
    ULARGE_INTEGER available, total, totalFree;
    if (!GetDiskFreeSpaceExW(root.c_str(), &available, &total, &totalFree)) return false;
    bytes = totalFree.QuadPart;
    return true;
}

bool CSystemDriveSource::DownloadsFolder(std::wstring& path) const {
    HMODULE shell = GetModuleHandleW(L"SHELL32.DLL");
    if (!shell) shell = LoadLibraryW(L"SHELL32.DLL");
    if (!shell) return false;
    auto knownFolderPath = reinterpret_cast<KnownFolderPathFn>(GetProcAddress(shell, "SHGetKnownFolderPath"));
    if (!knownFolderPath) return false;
    CTaskMemString result;
    if (FAILED(knownFolderPath(kFolderIdDownloads, 0, nullptr, result.out())) || !result.get()) return false;
    path = result.get();
    return true;
}

const IDriveSource& SystemDriveSource() {
    static CSystemDriveSource source;
    return source;
}

void ChooseDefaultFolder(std::wstring& folder, const IDriveSource& source) {
    folder = FullestRoot(source);
    std::wstring downloads;
    if (!source.DownloadsFolder(downloads)) return;
    // Downloads wins when it lies on the chosen drive (or no drive was chosen)
    // and the ANSI code page can hold its name: the folder is stored through
    // that code page, and a name that comes back with '?' in it is never found
    // again. Otherwise the drive's root stays.
    if (downloads.compare(0, folder.size(), folder) == 0 && AnsiCodePageHolds(downloads))
        folder = downloads + L"\\";
}

bool GetDownloadsFolder(std::wstring& path) { return SystemDriveSource().DownloadsFolder(path); }
