#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/FileRead.h"
#include "base/ScopedHandles.h"

namespace {

const DWORD kLimit = 4 * 1024 * 1024;

std::wstring TempFilePath(const wchar_t* name) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + name;
}

// A file of `length` bytes; all but the first few are a hole, so even
// gibibytes take no room on the disk.
bool MakeFileOfLength(const std::wstring& path, LONGLONG length) {
    CHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return false;
    const char head[] = "head of the file";
    DWORD written = 0;
    if (!WriteFile(file.get(), head, DWORD(sizeof(head) - 1), &written, nullptr)) return false;
    LARGE_INTEGER end;
    end.QuadPart = length;
    return SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN) && SetEndOfFile(file.get());
}

// The size is taken whole: a file 16 bytes past 4 GiB is not mistaken for
// one of 16 bytes (the low half of its size) and read as such.
TEST(FileReadTest, TheWholeSizeDecidesWhetherAFileFitsTheLimit) {
    const struct {
        const char* name;
        LONGLONG length;
        FileReadResult result;
        size_t bytes;
    } cases[] = {
        {"16 bytes", 16, FileReadResult::kRead, 16},
        {"4 GiB and 16 bytes", 0x100000010LL, FileReadResult::kTooLarge, 0},
    };
    const std::wstring path = TempFilePath(L"kvtest_file_read.bin");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(MakeFileOfLength(path, c.length));
        std::vector<unsigned char> bytes;
        EXPECT_EQ(c.result, ReadWholeFile(path, kLimit, bytes));
        EXPECT_EQ(c.bytes, bytes.size());
    }
    DeleteFileW(path.c_str());
}

}  // namespace
