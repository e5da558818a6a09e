#pragma once
// The installer as it is launched: opened again sharing reading only, its
// MD5 compared with the record's, and held open until the process it
// becomes has started, so that nothing can replace or change the file
// between the comparison and the start.
#include <windows.h>

#include <string>

#include "base/ScopedHandles.h"

enum class InstallerCheck {
    kHeld,     // the digest matches; the file stays shut to writers until Release
    kDiffers,  // another file, changed bytes, or one a writer kept open: not to be started
};

class CHeldInstaller {
public:
    // Opens the file shut to writers (a writer is waited out for a few
    // seconds) and hashes it through that handle.
    InstallerCheck Check(const std::wstring& path, const std::string& expectedMd5);
    // The digest Check read (of no bytes when the file could not be opened).
    const std::string& Digest() const { return digest_; }
    const std::wstring& Path() const { return path_; }
    bool Held() const { return file_.valid(); }

    // Starts the held installer through the shell (so that an installer that
    // asks for elevation gets its prompt) with its own folder as the working
    // folder; returns once the process exists. 0 on success, else the last
    // error. Nothing is started when no file is held.
    DWORD Start(HWND owner);
    void Release();

private:
    std::wstring path_;
    std::string digest_;
    CHandle file_;
};
