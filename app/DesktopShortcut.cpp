/*
 * Creates the program's desktop shortcut once. It finds the desktop folder through the shell,
 * skips the work when a link of that name or the executable itself is already there, and otherwise
 * saves a shell link that points at the running executable. Two scope guards release the COM
 * interfaces and free the shell item list on every return path. CoCreateInstance needs COM
 * initialised on the calling thread.
 */
#include "app/DesktopShortcut.h"

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>
#include <shlwapi.h>

#include "base/Log.h"

// Serves as the link's file name, with ".lnk" appended, and as its description.
const wchar_t* const kShortcutName = L"\u300a\u4e91\u57a3\u300b\u4e0b\u8f7d\u5668";  // 《云垣》下载器

namespace {

// Releases a COM interface when the scope ends.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() {
        if (p_) p_->Release();
    }
    // Copying is removed because two copies would each call Release on the same pointer.
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    T* operator->() const { return p_; }
    T** out() { return &p_; }
    T* get() const { return p_; }

private:
    T* p_ = nullptr;
};

// Frees a shell item list when the scope ends.
class ItemList {
public:
    ~ItemList() {
        if (pidl_) CoTaskMemFree(pidl_);
    }
    LPITEMIDLIST* out() { return &pidl_; }
    LPCITEMIDLIST get() const { return pidl_; }

private:
    LPITEMIDLIST pidl_ = nullptr;
};

bool DesktopFolder(std::wstring* path) {
    ItemList pidl;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOPDIRECTORY, pidl.out())) || !pidl.get())
        return false;
    wchar_t buf[MAX_PATH] = {0};
    if (!SHGetPathFromIDListW(pidl.get(), buf)) return false;
    *path = buf;
    return true;
}

}  // namespace

bool CreateDesktopShortcut() {
    std::wstring desktop;
    if (!DesktopFolder(&desktop)) return true;  // no desktop: nothing to do, nothing to report
    std::wstring linkName = std::wstring(kShortcutName) + L".lnk";
    if (PathFileExistsW((desktop + L"\\" + linkName).c_str())) return true;

    std::wstring exe = ExecutablePath();
    // When the path has no backslash, npos + 1 wraps to 0 and the whole path is taken as the name.
    std::wstring exeName = exe.substr(exe.find_last_of(L'\\') + 1);
    if (PathFileExistsW((desktop + L"\\" + exeName).c_str())) return true;  // the program lies on the desktop

    return CreateShellLink(linkName, desktop, exe);
}

bool CreateShellLink(const std::wstring& linkFileName, const std::wstring& folder,
                     const std::wstring& target) {
    // An empty or missing folder fails before any COM object is made.
    if (folder.empty() || !PathFileExistsW(folder.c_str())) return false;
    ComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(link.out()))))
        return false;
    ComPtr<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.out())))) return false;

    link->SetPath(target.c_str());
    link->SetShowCmd(SW_SHOWNORMAL);
    link->SetDescription(kShortcutName);
    // The icon comes from the running executable, whatever target is given.
    link->SetIconLocation(ExecutablePath().c_str(), 0);

    std::wstring path = folder + L"\\" + (linkFileName.empty() ? std::wstring(L"unknown.lnk") : linkFileName);
    return SUCCEEDED(file->Save(path.c_str(), TRUE));
}
