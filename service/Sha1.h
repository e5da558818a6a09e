#pragma once
// SHA-1 asked of the platform's CryptoAPI; it signs the download-address reply.
#include <windows.h>

#include <string>

// Lower-case hexadecimal SHA-1 of the bytes (40 characters) into out.
// Returns 0, or the Win32 error of the call that failed; out is then
// left as it was.
DWORD CryptSha1Hex(const void* bytes, DWORD length, std::wstring& out);
