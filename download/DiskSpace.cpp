#include "download/DiskSpace.h"

#include <windows.h>

#include <map>

#include "base/ScopedHandles.h"
#include "service/DownLoadConfig.h"

namespace {

uint64_t AllocatedBytes(const std::wstring& path) {
    CHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                             nullptr));
    FILE_STANDARD_INFO info = {};
    if (!file.valid() || !GetFileInformationByHandleEx(file.get(), FileStandardInfo, &info, sizeof(info))) {
        return 0;
    }
    return info.AllocationSize.QuadPart > 0 ? uint64_t(info.AllocationSize.QuadPart) : 0;
}

// The folder of a final path, with its trailing separator.
std::wstring FolderOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(0, slash + 1);
}

// The root of the volume a path is on ("C:\\", or the mounted folder); empty
// when it cannot be learnt.
std::wstring VolumeOf(const std::wstring& path) {
    wchar_t root[MAX_PATH + 1] = {};
    if (!GetVolumePathNameW(path.c_str(), root, MAX_PATH)) return L"";
    return root;
}

}  // namespace

uint64_t BytesStillToWrite(const std::wstring& volume) {
    uint64_t needed = 0;
    // This runs at every file's planning: finished files are passed over
    // before any call, and the volume is learnt once per folder (the files of
    // a job share one), not once per file.
    std::map<std::wstring, bool> onVolume;
    for (const auto& [key, task] : CDownLoadConfig::Instance().TaskSnapshot()) {
        const int32_t status = task.status.load();
        if (status == kTaskVerified || status == kTaskAwaitingCheck) continue;
        if (!volume.empty()) {
            const std::wstring folder = FolderOf(key);
            auto known = onVolume.find(folder);
            if (known == onVolume.end()) {
                const bool same =
                    CompareStringOrdinal(VolumeOf(key).c_str(), -1, volume.c_str(), -1, TRUE) == CSTR_EQUAL;
                known = onVolume.emplace(folder, same).first;
            }
            if (!known->second) continue;
        }
        const uint64_t held = AllocatedBytes(key + L".temp");
        if (held < task.size) needed += task.size - held;
    }
    return needed;
}

bool JobFitsOnDisk(const std::wstring& path) {
    ULARGE_INTEGER available = {};
    if (!GetDiskFreeSpaceExW(FolderOf(path).c_str(), &available, nullptr, nullptr)) return true;
    return available.QuadPart >= BytesStillToWrite(VolumeOf(path));
}
