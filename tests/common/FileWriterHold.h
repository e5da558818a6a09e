#pragma once
// Holds a file open for writing, as another program would, for `holdMs` or
// until it goes out of scope: the checks that shut writers out must wait for
// it or give up.
#include <windows.h>

#include <string>

#include "base/ScopedHandles.h"

namespace testsupport {

class FileWriterHold {
public:
    FileWriterHold(const std::wstring& path, DWORD holdMs)
        : file_(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr)),
          holdMs_(holdMs),
          done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          thread_(CreateThread(nullptr, 0, ThreadMain, this, 0, nullptr)) {}
    ~FileWriterHold() {
        SetEvent(done_.get());
        WaitForSingleObject(thread_.get(), INFINITE);
    }
    FileWriterHold(const FileWriterHold&) = delete;
    FileWriterHold& operator=(const FileWriterHold&) = delete;
    bool Holding() const { return file_.valid(); }

private:
    static DWORD WINAPI ThreadMain(void* self) {
        FileWriterHold* writer = static_cast<FileWriterHold*>(self);
        WaitForSingleObject(writer->done_.get(), writer->holdMs_);
        writer->file_.Close();
        return 0;
    }
    CHandle file_;
    DWORD holdMs_;
    CHandle done_;
    CHandle thread_;
};

}  // namespace testsupport
