/*
 * Implements the store test helpers. They remove and probe the program key under the current user,
 * read and write its values straight through the registry API, make empty scratch folders, and
 * provide a drive source that answers from a fixed table. Going straight to the registry lets
 * tests check or plant data without using the store under test.
 */
#include "service/StoreTestSupport.h"

#include "service/RegistryStore.h"

namespace storetest {

namespace {

// folder must end with a backslash, because the search pattern and each child path are made by
// plain appending. Subfolders are emptied depth first and then removed. Files lose read-only and
// other attributes before DeleteFileW. All failures are ignored.
void DeleteFolderContents(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        std::wstring path = folder + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            DeleteFolderContents(path + L"\\");
            RemoveDirectoryW(path.c_str());
        } else {
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(path.c_str());
        }
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

}  // namespace

void DeleteProgramKey() {
    // RegDeleteTreeW clears what lies under the key, and RegDeleteKeyW then removes the key if it
    // remains. Both results are ignored, so an absent key is no error.
    RegDeleteTreeW(HKEY_CURRENT_USER, kProgramKeyPath);
    RegDeleteKeyW(HKEY_CURRENT_USER, kProgramKeyPath);
}

bool ProgramKeyExists() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kProgramKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

bool RawRead(const wchar_t* name, std::wstring& text) {
    DWORD bytes = 0;
    // A null buffer asks only for the size in bytes. RRF_RT_REG_SZ makes any other value type fail
    // here.
    if (RegGetValueW(HKEY_CURRENT_USER, kProgramKeyPath, name, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) !=
        ERROR_SUCCESS)
        return false;
    // The buffer gets one spare character beyond the reported size. For example, "abc" reports 8
    // bytes and gets a buffer of 5 characters.
    std::wstring buffer(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CURRENT_USER, kProgramKeyPath, name, RRF_RT_REG_SZ, nullptr, &buffer[0], &bytes) !=
        ERROR_SUCCESS)
        return false;
    // c_str stops at the first zero, so the buffer's trailing zeros are dropped.
    text.assign(buffer.c_str());
    return true;
}

void RawWrite(const wchar_t* name, DWORD type, const void* bytes, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kProgramKeyPath, 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr));
    // A failing ASSERT returns from this helper only. The calling test goes on unless it checks
    // for fatal failures.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(bytes), size));
    RegCloseKey(key);
}

void RawWriteText(const wchar_t* name, const std::wstring& text) {
    // The size counts the terminator, so "abc" is written as 8 bytes.
    RawWrite(name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

std::wstring ScratchFolder(const std::wstring& name) {
    // Each level is created in turn. An existing folder is fine because the results are ignored.
    CreateDirectoryW(L"C:\\kvtest", nullptr);
    CreateDirectoryW(L"C:\\kvtest\\svcstore", nullptr);
    std::wstring folder = L"C:\\kvtest\\svcstore\\" + name + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    DeleteFolderContents(folder);
    return folder;
}

bool FileExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::wstring> StubDriveSource::DriveRoots() const {
    std::vector<std::wstring> roots;
    for (const Drive& drive : drives_) roots.push_back(drive.root);
    return roots;
}

// The first entry with a matching root decides. A drive marked as not answering, or an unknown
// root, gives false and leaves bytes unchanged.
bool StubDriveSource::FreeBytes(const std::wstring& root, uint64_t& bytes) const {
    for (const Drive& drive : drives_) {
        if (drive.root != root) continue;
        if (!drive.answers) return false;
        bytes = drive.freeBytes;
        return true;
    }
    return false;
}

bool StubDriveSource::DownloadsFolder(std::wstring& path) const {
    // An empty string stands for no folder, and path is then left as it was.
    if (downloads_.empty()) return false;
    path = downloads_;
    return true;
}

}  // namespace storetest
