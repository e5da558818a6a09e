/*
 * Opens a finished file with read-only sharing, waiting out a writer, and streams it through MD5.
 * HashThrough seeks to the offset and reads 1 MiB at a time to the end of the file. DigestThrough
 * runs HashThrough from offset zero on a handle it is given.
 */
#include "download/HeldFile.h"

namespace {
constexpr DWORD kRetryMs = 50;
constexpr size_t kReadSize = 1048576;
}  // namespace

CHandle OpenShutToWriters(const std::wstring& path, DWORD waitMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        CHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        // Any other failure, such as a missing file, returns the invalid handle at once; only a
        // sharing violation is waited out.
        if (file.valid() || GetLastError() != ERROR_SHARING_VIOLATION) return file;
        // The unsigned subtraction stays right across the tick counter's wrap.
        if (GetTickCount() - start >= waitMs) return CHandle();
        Sleep(kRetryMs);
    }
}

bool HashThrough(HANDLE file, uint64_t offset, Md5Context& context, std::vector<char>& buffer) {
    if (buffer.empty()) buffer.resize(kReadSize);
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(file, to, nullptr, FILE_BEGIN)) return false;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) return false;
        // A read that returns zero bytes marks the end of the file.
        if (got == 0) return true;
        context.Update(buffer.data(), got);
    }
}

std::string DigestThrough(HANDLE file) {
    Md5Context context;
    std::vector<char> buffer;
    if (file != nullptr && file != INVALID_HANDLE_VALUE) HashThrough(file, 0, context, buffer);
    return context.HexDigest();
}
