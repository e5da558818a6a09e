#pragma once

#include <windows.h>
#include <wininet.h>

// WinINet is not one of the system's known DLLs: named in the import table,
// Windows would look for wininet.dll in the program's folder first, and a
// player's Downloads folder holds whatever a web page dropped there. The
// program therefore reaches WinINet only through this table, filled once
// from the system folder at the first use.
struct WinInetApi {
    decltype(&::InternetOpenW) InternetOpenW;
    decltype(&::InternetConnectW) InternetConnectW;
    decltype(&::InternetCloseHandle) InternetCloseHandle;
    decltype(&::InternetSetOptionW) InternetSetOptionW;
    decltype(&::InternetCrackUrlW) InternetCrackUrlW;
    decltype(&::InternetReadFile) InternetReadFile;
    decltype(&::InternetWriteFile) InternetWriteFile;
    decltype(&::InternetQueryDataAvailable) InternetQueryDataAvailable;
    decltype(&::HttpOpenRequestA) HttpOpenRequestA;
    decltype(&::HttpOpenRequestW) HttpOpenRequestW;
    decltype(&::HttpAddRequestHeadersA) HttpAddRequestHeadersA;
    decltype(&::HttpAddRequestHeadersW) HttpAddRequestHeadersW;
    decltype(&::HttpSendRequestW) HttpSendRequestW;
    decltype(&::HttpSendRequestExW) HttpSendRequestExW;
    decltype(&::HttpEndRequestW) HttpEndRequestW;
    decltype(&::HttpQueryInfoW) HttpQueryInfoW;
};

// The table. When wininet.dll cannot be loaded from the system folder, every
// entry fails as the function itself fails (null or FALSE), with the last
// error ERROR_MOD_NOT_FOUND.
const WinInetApi& WinInet();

// A DLL of the system folder by its full path; its own imports are searched
// from that folder too. Null when it cannot be loaded.
HMODULE LoadSystemLibrary(const wchar_t* fileName);
