/*
 * Checks a folder the player chose for the download and returns the first check it fails. In
 * order, the path must pass AnsiCodePageHolds, have a drive letter, and have room for the total
 * plus kFolderSpaceReserve on that volume. A probe file must be creatable when the path shares its
 * drive with the Downloads folder, and a non-empty owner must be accepted for PlayerSid().
 */
#include "app/FolderChoice.h"

#include <windows.h>

#include "base/ScopedHandles.h"
#include "base/TextConv.h"
#include "service/DriveSource.h"

namespace {

constexpr size_t kMaxSearched = 260;

bool QueryFreeBytes(const std::wstring& drive, uint64_t& bytes) {
    // The third output, the volume's total free bytes, is used rather than the bytes available to
    // this caller.
    ULARGE_INTEGER available, total, free;
    if (drive.empty() || !GetDiskFreeSpaceExW((drive + L"\\").c_str(), &available, &total, &free))
        return false;
    bytes = free.QuadPart;
    return true;
}

// Creates and removes the probe file; false when it cannot be created.
bool CanCreateFileIn(const std::wstring& chosen) {
    const std::wstring probe = ProbeFilePath(chosen);
    CHandle file(CreateFileW(probe.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return false;
    file.Close();  // before the delete: an open file is only marked for deletion
    DeleteFileW(probe.c_str());
    return true;
}

}  // namespace

std::wstring DrivePrefix(const std::wstring& path) {
    const size_t colon = path.find(L':');
    // "D:\Games" gives "D:"; no colon, or one at index 260 or later, gives an empty prefix.
    if (colon == std::wstring::npos || colon >= kMaxSearched) return L"";
    return path.substr(0, colon + 1);
}

bool HasDriveLetter(const std::wstring& path) {
    const std::wstring prefix = DrivePrefix(path);
    if (prefix.size() < 2) return false;
    // The character just before the colon must be a Latin letter: "D:" passes, "12:" fails on '1'.
    const wchar_t letter = prefix[prefix.size() - 2];
    return (letter >= L'A' && letter <= L'Z') || (letter >= L'a' && letter <= L'z');
}

bool EnoughSpace(bool queried, uint64_t freeBytes, uint64_t total) {
    // A failed free-space query counts as too little space.
    return queried && freeBytes >= total + kFolderSpaceReserve;
}

bool NeedsWriteProbe(const std::wstring& chosen, const std::wstring& downloads) {
    const size_t colon = chosen.find(L':');
    if (colon == std::wstring::npos) return false;
    // The probe runs only when the text before the chosen path's colon matches the start of the
    // Downloads path exactly, case included.
    return downloads.compare(0, colon, chosen, 0, colon) == 0;
}

std::wstring ProbeFilePath(const std::wstring& chosen) { return chosen + L"\\_,_a_q_1VPM_c_4_X__.txt"; }

FolderVerdict CheckChosenFolder(const std::wstring& chosen, uint64_t total,
                                std::wstring (*ownerOf)(const std::wstring&)) {
    if (!AnsiCodePageHolds(chosen)) return FolderVerdict::kNameNotHeld;
    if (!HasDriveLetter(chosen)) return FolderVerdict::kNoDriveLetter;
    uint64_t freeBytes = 0;
    const bool queried = QueryFreeBytes(DrivePrefix(chosen), freeBytes);
    if (!EnoughSpace(queried, freeBytes, total)) return FolderVerdict::kNoSpace;
    std::wstring downloads;
    if (GetDownloadsFolder(downloads) && NeedsWriteProbe(chosen, downloads) && !CanCreateFileIn(chosen))
        return FolderVerdict::kNotWritable;
    // An empty owner skips the owner check.
    const std::wstring owner = ownerOf(chosen);
    if (!owner.empty() && !AcceptedFolderOwner(owner, PlayerSid())) return FolderVerdict::kForeignOwner;
    return FolderVerdict::kAccepted;
}
