/*
 * Reads a file whole: opens it for reading, checks its size against the caller's limit, then reads
 * it in one ReadFile call, leaving the output empty on any failure.
 */
#include "base/FileRead.h"

#include "base/ScopedHandles.h"

namespace {

FileReadResult CheckSize(HANDLE file, DWORD maxBytes, DWORD& size) {
    LARGE_INTEGER length = {};
    // A failed size query is also reported as kTooLarge; the limit is checked before the DWORD
    // cast below, so the size always fits.
    if (!GetFileSizeEx(file, &length) || length.QuadPart > LONGLONG(maxBytes))
        return FileReadResult::kTooLarge;
    if (length.QuadPart == 0) return FileReadResult::kEmpty;
    size = DWORD(length.QuadPart);
    return FileReadResult::kRead;
}

FileReadResult ReadOpenFile(HANDLE file, DWORD maxBytes, std::vector<unsigned char>& bytes) {
    DWORD size = 0;
    FileReadResult sized = CheckSize(file, maxBytes, size);
    if (sized != FileReadResult::kRead) return sized;
    bytes.resize(size);
    DWORD read = 0;
    // One call must return every byte; a short read becomes kReadFailed and is not retried.
    if (!ReadFile(file, bytes.data(), size, &read, nullptr) || read != size)
        return FileReadResult::kReadFailed;
    return FileReadResult::kRead;
}

}  // namespace

FileReadResult ReadWholeFile(const std::wstring& path, DWORD maxBytes, std::vector<unsigned char>& bytes) {
    bytes.clear();
    CHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return FileReadResult::kOpenFailed;
    FileReadResult result = ReadOpenFile(file.get(), maxBytes, bytes);
    if (result != FileReadResult::kRead) bytes.clear();
    return result;
}
