#pragma once
// The checks a newly chosen download folder must pass before the tasks move
// there: room for the whole download plus a reserve, and, on the drive of the
// Downloads folder, the right to create files.
#include <cstdint>
#include <string>

// Free bytes kept beyond the download's total size.
constexpr uint64_t kFolderSpaceReserve = 10485760;  // 10 MiB

enum class FolderVerdict {
    kAccepted,
    kNoSpace,     // the drive is too full, or its free space is unknown
    kNotWritable, // the probe file could not be created
};

// The path's characters up to and including its first ':' (at most 260 are
// searched): "D:" for a path on drive D. Empty without a colon.
std::wstring DrivePrefix(const std::wstring& path);

// Room for total + reserve. An unknown free space accepts nothing: a full
// drive must not pass because the query failed.
bool EnoughSpace(bool queried, uint64_t freeBytes, uint64_t total);

// The write probe is needed only on the Downloads folder's drive: the
// characters before the chosen path's first ':' equal the same leading
// characters of the Downloads path (case-sensitive).
bool NeedsWriteProbe(const std::wstring& chosen, const std::wstring& downloads);

// Name of the probe file created in the chosen folder.
std::wstring ProbeFilePath(const std::wstring& chosen);

// The three checks against the real drive, the Downloads known folder and
// the file system.
FolderVerdict CheckChosenFolder(const std::wstring& chosen, uint64_t total);
