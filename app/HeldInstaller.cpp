/*
 * Opens the installer shut to writers, compares its MD5 with the expected one and keeps the handle
 * only on a match. It then launches the file through the shell while that handle is still held.
 * Check must come before Start, which refuses to run when no handle is held.
 */
#include "app/HeldInstaller.h"

#include <shellapi.h>

#include "download/HeldFile.h"

InstallerCheck CHeldInstaller::Check(const std::wstring& path, const std::string& expectedMd5) {
    // A handle left by an earlier Check is closed first; path_ and digest_ are replaced even when
    // this check fails.
    Release();
    path_ = path;
    file_ = OpenShutToWriters(path);
    digest_ = DigestThrough(file_.get());
    if (file_.valid() && digest_ == expectedMd5) return InstallerCheck::kHeld;
    // On a mismatch the handle is dropped, so Held is false and Start refuses.
    file_.Close();
    return InstallerCheck::kDiffers;
}

DWORD CHeldInstaller::Start(HWND owner) {
    if (!file_.valid()) return ERROR_FILE_NOT_FOUND;
    const size_t slash = path_.rfind(L'\\');
    // The working folder keeps its trailing backslash: "C:\Games\setup.exe" gives "C:\Games\". A
    // bare file name gives null, the current directory.
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : path_.substr(0, slash + 1);
    SHELLEXECUTEINFOW info = {sizeof(info)};
    // Without NOASYNC the shell may start the process after this returns,
    // when the handle is no longer held.
    info.fMask = SEE_MASK_NOASYNC;
    info.hwnd = owner;
    info.lpVerb = L"open";
    info.lpFile = path_.c_str();
    info.lpDirectory = folder.empty() ? nullptr : folder.c_str();
    info.nShow = SW_SHOW;
    if (ShellExecuteExW(&info)) return 0;
    const DWORD error = GetLastError();
    // A failure that sets no error still returns nonzero, so the caller never reads it as success.
    return error == 0 ? ERROR_GEN_FAILURE : error;
}

void CHeldInstaller::Release() { file_.Close(); }
