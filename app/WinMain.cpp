#include <windows.h>

#include "app/AppMain.h"

namespace {

// Every DLL loaded by name from here on (COM servers of the embedded browser,
// WinINet, the shell's helpers) comes from the system folder, never from the
// program's folder, where a browser may have dropped anything beside it.
// SetDefaultDllDirectories exists from Windows 8 (and on 7 with KB2533623);
// without it, at least the current folder leaves the search.
void KeepDllSearchInTheSystemFolder() {
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFn>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
    if (!setDefault || !setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) ::SetDllDirectoryW(L"");
}

}  // namespace

// The command line is not read: a start from the autorun entry ("auto")
// behaves exactly like a start by the player.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    KeepDllSearchInTheSystemFolder();
    return RunApplication(instance);
}
