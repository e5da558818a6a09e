#pragma once
// Helpers of the registry, task record and address tests: the program key in
// the prefix's real registry, scratch folders and a stubbed drive list.
#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "service/DriveSource.h"

namespace storetest {

// Deletes the program key with everything under it (the Run key and the
// parent key's own values are left alone).
void DeleteProgramKey();
bool ProgramKeyExists();

// Raw access to a value of the program key, bypassing the store under test.
bool RawRead(const wchar_t* name, std::wstring& text);
void RawWrite(const wchar_t* name, DWORD type, const void* bytes, DWORD size);
void RawWriteText(const wchar_t* name, const std::wstring& text);

// A fresh, empty folder C:\kvtest\svcstore\<name>\ (with trailing '\').
std::wstring ScratchFolder(const std::wstring& name);
bool FileExists(const std::wstring& path);

// Starts and ends every test with the program key deleted.
class ProgramKeyTest : public ::testing::Test {
protected:
    void SetUp() override { DeleteProgramKey(); }
    void TearDown() override { DeleteProgramKey(); }
};

// Drives and free space from a table; the Downloads folder when given.
class StubDriveSource : public IDriveSource {
public:
    struct Drive {
        std::wstring root;
        bool answers;
        uint64_t freeBytes;
    };
    StubDriveSource(std::vector<Drive> drives, std::wstring downloads)
        : drives_(std::move(drives)), downloads_(std::move(downloads)) {}
    std::vector<std::wstring> DriveRoots() const override;
    bool FreeBytes(const std::wstring& root, uint64_t& bytes) const override;
    bool DownloadsFolder(std::wstring& path) const override;

private:
    std::vector<Drive> drives_;
    std::wstring downloads_;
};

}  // namespace storetest
