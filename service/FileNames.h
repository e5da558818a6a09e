#pragma once
// Which file names the service may give and the records may keep. A record's
// path is stored through the ANSI code page and joined to the folder as it is,
// so a name must stay inside the folder, come back from the code page as it
// was checked, and name a file no other record names.
#include <set>
#include <string>

// True for a name that names a file inside a folder and nothing else: no
// separators or their look-alikes, drive or stream colons, wildcards or
// control characters, not "." or "..", no trailing dot or blank, not a
// reserved device name in any form.
bool IsPlainFileName(const std::wstring& name);

// A plain name whose path in the folder, and that path's ".temp" file,
// survive the ANSI code page unchanged.
bool IsStorableFileName(const std::wstring& folder, const std::wstring& name);

// Why a task's output file could not be made. Files are opened by plain
// paths (no "\\?\\" prefix), so the system refuses a path of MAX_PATH
// characters or more; the file written is the final path + ".temp".
enum class PlanFailure {
    kNoSpace,      // the disk refused the size, or another failure
    kPathTooLong,  // the ".temp" path is longer than the system accepts
};
PlanFailure PlanFailureFor(const std::wstring& finalPath);

// The names taken so far. File names on disk ignore case, and each file has
// a ".temp" companion while it downloads: a name clashes with a taken one when
// both name the same file, or when one is the other's ".temp" file.
class CFileNameSet {
public:
    // False when the name clashes with one taken before; otherwise the name
    // is taken.
    bool Take(const std::wstring& name);

private:
    std::set<std::wstring> folded_;  // upper-case
};
