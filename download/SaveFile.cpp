#include "download/SaveFile.h"

#include <cstdio>
#include <vector>

#include "download/EngineLinks.h"
#include "download/VerifyQueue.h"

namespace {
constexpr int kOpenAttempts = 10;
constexpr DWORD kOpenRetryMs = 10;
// A segment goes out in 256 KiB pieces, all under the one lock: Wine hands
// WriteFile to Linux as one write, and single writes of 1 MiB or more into
// fresh page cache were measured three to ten times slower than smaller ones
// on a virtual machine that gives idle memory back to its host (1 GiB in
// twelve threads: 4 MiB writes 7-10 s, 512 KiB 1.1-1.2 s, 256 KiB 1.0-1.1 s).
constexpr uint32_t kWritePiece = 262144;
}  // namespace

CSaveFile& CSaveFile::Instance() {
    static CSaveFile* saveFile = new CSaveFile;  // lives until the process ends
    return *saveFile;
}

bool CSaveFile::SetLength(HANDLE file, uint64_t size) {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(size);
    return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

bool CSaveFile::StartMappingFile(SaveFileInfo& info) {
    for (int attempt = 0; attempt < kOpenAttempts && !info.file.valid(); ++attempt) {
        if (attempt > 0) Sleep(kOpenRetryMs);
        // Read sharing: the digest check reads complete segments back while
        // the rest is still being written.
        info.file =
            CHandle(CreateFileW(info.tempPath.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr));
    }
    if (info.file.valid() && SetLength(info.file.get(), info.size)) return true;

    info.file.Close();
    DeleteFileW(info.tempPath.c_str());
    wchar_t text[100];
    swprintf(text, 100, L"CSaveFile::StartMappingFile CreateFile创建文件对象失败,ErrorCode:%lu",
             GetLastError());
    ReportEngineException(2, text);
    return false;
}

bool CSaveFile::OpenFile(const std::wstring& key, uint64_t size) {
    CLock lock(lock_);
    SaveFileInfo& info = files_[key];
    info.tempPath = key + L".temp";
    info.size = size;
    // Planning again while this process still holds the file (a task paused
    // and restarted): a second open would be refused by the share mode.
    if (info.file.valid()) return SetLength(info.file.get(), size);
    return StartMappingFile(info);
}

uint32_t CSaveFile::WriteAt(const std::wstring& key, const void* bytes, uint64_t offset, uint32_t length) {
    const uint32_t written = WriteLocked(key, bytes, offset, length);
    // After the write: a digest pass that read these bytes before it is
    // thrown away, one that starts later reads them as they now are.
    if (written > 0) CVerifyQueue::Instance().Rewritten(key, offset);
    return written;
}

uint32_t CSaveFile::WriteLocked(const std::wstring& key, const void* bytes, uint64_t offset,
                                uint32_t length) {
    CLock lock(lock_);
    auto it = files_.find(key);
    if (it == files_.end() || !it->second.file.valid() || length == 0) return 0;
    HANDLE file = it->second.file.get();
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(file, to, nullptr, FILE_BEGIN)) return 0;
    const char* next = static_cast<const char*>(bytes);
    for (uint32_t left = length; left > 0;) {
        const DWORD piece = left < kWritePiece ? left : kWritePiece;
        DWORD written = 0;
        if (!WriteFile(file, next, piece, &written, nullptr) || written < piece) return 0;
        next += piece;
        left -= piece;
    }
    return length;
}

void CSaveFile::FinishFile(const std::wstring& key) {
    std::wstring tempPath;
    {
        CLock lock(lock_);
        auto it = files_.find(key);
        if (it == files_.end()) return;
        tempPath = it->second.tempPath;
        files_.erase(it);  // closes the handle
    }
    // Wide paths: a folder name outside the ANSI code page must still rename.
    MoveFileW(tempPath.c_str(), key.c_str());
    CVerifyQueue::Instance().Enqueue(key);
}

void CSaveFile::CloseAll() {
    CLock lock(lock_);
    files_.clear();
}

void CSaveFile::FlushAll() {
    std::vector<CHandle> open;
    {
        CLock lock(lock_);
        for (const auto& [key, info] : files_) {
            HANDLE copy = nullptr;
            if (info.file.valid() &&
                DuplicateHandle(GetCurrentProcess(), info.file.get(), GetCurrentProcess(), &copy, 0, FALSE,
                                DUPLICATE_SAME_ACCESS)) {
                open.emplace_back(copy);
            }
        }
    }
    for (const CHandle& file : open) FlushFileBuffers(file.get());
}

bool CSaveFile::IsOpen(const std::wstring& key) {
    CLock lock(lock_);
    auto it = files_.find(key);
    return it != files_.end() && it->second.file.valid();
}
