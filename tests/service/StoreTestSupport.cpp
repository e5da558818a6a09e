#include "service/StoreTestSupport.h"

#include <wininet.h>

#include "base/ServiceHost.h"
#include "service/RegistryStore.h"

namespace storetest {

namespace {

class CInternetHandle {
public:
    explicit CInternetHandle(HINTERNET handle) : handle_(handle) {}
    ~CInternetHandle() {
        if (handle_) InternetCloseHandle(handle_);
    }
    CInternetHandle(const CInternetHandle&) = delete;
    CInternetHandle& operator=(const CInternetHandle&) = delete;
    HINTERNET get() const { return handle_; }

private:
    HINTERNET handle_;
};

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

void DeleteProgramKey() { RegDeleteTreeW(HKEY_CURRENT_USER, kProgramKeyPath); RegDeleteKeyW(HKEY_CURRENT_USER, kProgramKeyPath); }

bool ProgramKeyExists() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kProgramKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

bool RawRead(const wchar_t* name, std::wstring& text) {
    DWORD bytes = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, kProgramKeyPath, name, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) !=
        ERROR_SUCCESS)
        return false;
    std::wstring buffer(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CURRENT_USER, kProgramKeyPath, name, RRF_RT_REG_SZ, nullptr, &buffer[0], &bytes) !=
        ERROR_SUCCESS)
        return false;
    text.assign(buffer.c_str());
    return true;
}

void RawWrite(const wchar_t* name, DWORD type, const void* bytes, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kProgramKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &key, nullptr));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(bytes), size));
    RegCloseKey(key);
}

void RawWriteText(const wchar_t* name, const std::wstring& text) {
    RawWrite(name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

std::wstring ScratchFolder(const std::wstring& name) {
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
    if (downloads_.empty()) return false;
    path = downloads_;
    return true;
}

int ServiceRequest(const wchar_t* verb, const std::wstring& path, const std::string& body, std::string* reply) {
    std::wstring host = ServiceHost();
    INTERNET_PORT port = INTERNET_DEFAULT_HTTP_PORT;
    size_t colon = host.find(L':');
    if (colon != std::wstring::npos) {
        port = static_cast<INTERNET_PORT>(_wtoi(host.c_str() + colon + 1));
        host.resize(colon);
    }
    CInternetHandle internet(InternetOpenW(L"kvtest", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    if (!internet.get()) return 0;
    CInternetHandle connection(
        InternetConnectW(internet.get(), host.c_str(), port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    if (!connection.get()) return 0;
    CInternetHandle request(HttpOpenRequestW(connection.get(), verb, path.c_str(), nullptr, nullptr, nullptr,
                                             INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0));
    if (!request.get()) return 0;
    const wchar_t headers[] = L"Content-Type: application/json\r\n";
    if (!HttpSendRequestW(request.get(), headers, static_cast<DWORD>(-1), const_cast<char*>(body.data()),
                          static_cast<DWORD>(body.size())))
        return 0;
    DWORD status = 0;
    DWORD size = sizeof(status);
    if (!HttpQueryInfoW(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
        return 0;
    std::string content;
    char buffer[8192];
    DWORD read = 0;
    while (InternetReadFile(request.get(), buffer, sizeof(buffer), &read) && read > 0) content.append(buffer, read);
    if (reply) *reply = content;
    return static_cast<int>(status);
}

bool SetFaults(const std::string& json) { return ServiceRequest(L"POST", L"/_control/faults", json) == 200; }

bool ResetService() { return ServiceRequest(L"POST", L"/_control/reset", "") == 200; }

}  // namespace storetest
