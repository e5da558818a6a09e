#pragma once
// The checks a newly chosen download folder must pass before the tasks move
// there: a name the ANSI code page holds, a drive letter, room for the whole
// download plus a reserve, and, on the drive of the Downloads folder, the
// right to create files; and an owner who is the player or an administrator.
#include <cstdint>
#include <string>

#include "app/FolderSecurity.h"

// Free bytes kept beyond the download's total size.
constexpr uint64_t kFolderSpaceReserve = 10485760;  // 10 MiB

enum class FolderVerdict {
    kAccepted,
    kNameNotHeld,    // the ANSI code page cannot hold the path: it would not be found after a restart
    kNoDriveLetter,  // a network path: no drive to measure or to keep the files on
    kNoSpace,        // the drive is too full, or its free space is unknown
    kNotWritable,    // the probe file could not be created
    kForeignOwner,   // another user owns it: that user could change the installer before it runs
};

// The path's characters up to and including its first ':' (at most 260 are
// searched): "D:" for a path on drive D. Empty without a colon.
std::wstring DrivePrefix(const std::wstring& path);

// True when the path names a drive: its prefix ends with a letter and ':'
// ("D:", "\\?\D:"). A network path ("\\server\share") has none.
bool HasDriveLetter(const std::wstring& path);

// Room for total + reserve. An unknown free space accepts nothing: a full
// drive must not pass because the query failed.
bool EnoughSpace(bool queried, uint64_t freeBytes, uint64_t total);

// The write probe is needed only on the Downloads folder's drive: the
// characters before the chosen path's first ':' equal the same leading
// characters of the Downloads path (case-sensitive).
bool NeedsWriteProbe(const std::wstring& chosen, const std::wstring& downloads);

// Name of the probe file created in the chosen folder.
std::wstring ProbeFilePath(const std::wstring& chosen);

// The checks in order: the name against the ANSI code page (the folder and
// the task paths are stored through it), the drive letter, then the real
// drive's space, the Downloads known folder and the file system, then the
// folder's owner as `ownerOf` reads it (a folder whose owner cannot be read,
// one that does not exist, is left to the other checks).
FolderVerdict CheckChosenFolder(const std::wstring& chosen, uint64_t total,
                                std::wstring (*ownerOf)(const std::wstring&) = FolderOwnerSid);
