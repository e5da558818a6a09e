#pragma once
// Reads a whole file into memory in one go (skin packages, layout files,
// images). The file is opened sharing reading only, so a file that someone
// is writing right now is refused instead of being read half-written.
#include <windows.h>

#include <string>
#include <vector>

enum class FileReadResult {
    kRead,
    kOpenFailed,
    kEmpty,
    kTooLarge,    // larger than the caller's limit, or its size could not be read
    kReadFailed,  // the read failed or ended short
};

// Reads the file of at most maxBytes bytes into bytes; bytes is empty after
// any other result than kRead.
FileReadResult ReadWholeFile(const std::wstring& path, DWORD maxBytes, std::vector<unsigned char>& bytes);
