#pragma once
// The inputs of the default download folder rule: the logical drives with
// their free space, and the user's Downloads folder.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

class IDriveSource {
public:
    virtual ~IDriveSource() = default;
    // Root strings ("C:\", "D:\", ...) in the system's order.
    virtual std::vector<std::wstring> DriveRoots() const = 0;
    // Total free bytes of a root; false when the query fails.
    virtual bool FreeBytes(const std::wstring& root, uint64_t& bytes) const = 0;
    // The user's Downloads known folder; false when unknown.
    virtual bool DownloadsFolder(std::wstring& path) const = 0;
};

// The real drives and SHGetKnownFolderPath (looked up at run time, since it
// is absent before Windows Vista).
class CSystemDriveSource : public IDriveSource {
public:
    std::vector<std::wstring> DriveRoots() const override;
    bool FreeBytes(const std::wstring& root, uint64_t& bytes) const override;
    bool DownloadsFolder(std::wstring& path) const override;
};

const IDriveSource& SystemDriveSource();

// The fullest drive's root, or the Downloads folder + "\" when it lies on
// that drive and the ANSI code page holds its name; empty when neither is
// known.
void ChooseDefaultFolder(std::wstring& folder, const IDriveSource& source = SystemDriveSource());
// The user's Downloads folder; true when known.
bool GetDownloadsFolder(std::wstring& path);
