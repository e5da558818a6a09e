/* A stand-in for a DLL that a web page drops beside the program in a
   Downloads folder. Whatever process loads it, it leaves "<its own
   path>.loaded" behind, so a test can tell whether the program ever ran
   its start-up code. Its exports all end the process: only their names
   matter, so that an import of them binds. */
#include <windows.h>

static void LeaveMarker(HINSTANCE self) {
    wchar_t path[MAX_PATH + 8];
    DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    lstrcpyW(path + length, L".loaded");
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) LeaveMarker(self);
    return TRUE;
}

void MarkerExport(void) { ExitProcess(0x4D4B); }
