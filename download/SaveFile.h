#pragma once
// The output files: each task's "<final path>.temp", sized up front, written
// segment by segment, renamed to the final path when the last one is in.
#include <windows.h>

#include <cstdint>
#include <map>
#include <string>

#include "base/ScopedHandles.h"

struct SaveFileInfo {
    std::wstring tempPath;  // final path + ".temp"
    uint64_t size = 0;
    CHandle file;  // open from StartMappingFile until FinishFile or CloseAll
};

class CSaveFile {
public:
    static CSaveFile& Instance();

    // Opens (or reuses, when this process holds it open already) the task's
    // temporary file and gives it the task's size.
    bool OpenFile(const std::wstring& key, uint64_t size);
    // The length when every byte was written at the offset, 0 otherwise.
    // Bytes written again below what the digest check may have hashed ahead
    // make it start that file's hash again.
    uint32_t WriteAt(const std::wstring& key, const void* bytes, uint64_t offset, uint32_t length);
    // Closes and forgets the file, renames it to its final path and queues
    // that path for the digest check.
    void FinishFile(const std::wstring& key);
    // Closes every open file; the temporary files stay for the next run.
    void CloseAll();
    // Puts what was written to every open file on the disk. Writes go on
    // meanwhile: the lock is held only to duplicate the handles.
    void FlushAll();

    bool IsOpen(const std::wstring& key);

private:
    static bool StartMappingFile(SaveFileInfo& info);
    static bool SetLength(HANDLE file, uint64_t size);
    uint32_t WriteLocked(const std::wstring& key, const void* bytes, uint64_t offset, uint32_t length);

    CCriticalSection lock_;
    std::map<std::wstring, SaveFileInfo> files_;
};
