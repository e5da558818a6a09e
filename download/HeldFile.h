#pragma once
// A finished file read through a handle that shuts every writer out: while it
// is open no other program can write, rename or delete the file, so the
// bytes hashed are the bytes that stay on disk until the handle is closed.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/ScopedHandles.h"
#include "service/Md5.h"

// How long a program that holds the file open for writing (a scanner that
// has just looked at it, an unzip still closing) is waited out.
constexpr DWORD kWriterWaitMs = 5000;

// Opens the file for reading, sharing reading only. A sharing violation (a
// writer has it open) is tried again every 50 ms for up to `waitMs`; the
// handle is invalid when the file is missing or the writer stayed.
CHandle OpenShutToWriters(const std::wstring& path, DWORD waitMs = kWriterWaitMs);

// Feeds the file from `offset` to its end into the context, reading through
// `buffer` (resized when empty). False when a seek or read failed.
bool HashThrough(HANDLE file, uint64_t offset, Md5Context& context, std::vector<char>& buffer);

// Lower-case MD5 of the whole file read through the handle; the digest of
// no bytes for an invalid handle, of what could be read when a read fails.
std::string DigestThrough(HANDLE file);
