/*
 * Checks ChooseDefaultFolder, which picks the answering drive with the most free space and never
 * one with 0. When the Downloads folder lies on that drive and the ANSI code page can hold its
 * name, it returns that folder with a trailing backslash instead of the root. The table test feeds
 * StubDriveSource inputs, the code-page test depends on the system code page, and the last test
 * runs on the real drives.
 */
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "service/DriveSource.h"
#include "service/StoreTestSupport.h"

namespace {

using Drive = storetest::StubDriveSource::Drive;
const uint64_t GB = 1000ull * 1000 * 1000;

// One table row: a label for the trace, the stub drives as root, answers and free space, the
// Downloads folder given by the stub, and the expected result.
struct FolderCase {
    const char* what;
    std::vector<Drive> drives;
    std::wstring downloads;
    std::wstring folder;
};

TEST(DefaultFolderTest, FullestDriveOrItsDownloadsFolder) {
    // Ties keep the earlier drive, so only a strictly larger figure replaces it. Sizes must
    // compare as 64-bit, so 0x100000000 beats 0xFFFFFFFF. With no usable drive, the result is the
    // Downloads folder or "". The drive match on the Downloads path is case-sensitive.
    const FolderCase cases[] = {
        {"downloads on the smaller drive",
         {{L"C:\\", true, 10 * GB}, {L"D:\\", true, 50 * GB}},
         L"C:\\Users\\u\\Downloads",
         L"D:\\"},
        {"downloads on the fullest drive",
         {{L"C:\\", true, 50 * GB}, {L"D:\\", true, 10 * GB}},
         L"C:\\Users\\u\\Downloads",
         L"C:\\Users\\u\\Downloads\\"},
        {"a tie keeps the first drive", {{L"C:\\", true, 20 * GB}, {L"D:\\", true, 20 * GB}}, L"", L"C:\\"},
        {"a later larger drive wins",
         {{L"C:\\", true, 1}, {L"D:\\", true, 2}, {L"E:\\", true, 2}},
         L"",
         L"D:\\"},
        {"beyond 32 bits", {{L"C:\\", true, 0xFFFFFFFFull}, {L"D:\\", true, 0x100000000ull}}, L"", L"D:\\"},
        {"a drive that does not answer is skipped", {{L"C:\\", true, 5}, {L"D:\\", false, 0}}, L"", L"C:\\"},
        {"full drives are never chosen", {{L"C:\\", true, 0}, {L"D:\\", true, 0}}, L"", L""},
        {"no drive, downloads known", {}, L"C:\\Users\\u\\Downloads", L"C:\\Users\\u\\Downloads\\"},
        {"no drive, no downloads", {}, L"", L""},
        {"drive letters compare case-sensitively", {{L"C:\\", true, 5}}, L"c:\\Users\\u\\Downloads", L"C:\\"},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.what);
        storetest::StubDriveSource source(c.drives, c.downloads);
        // Starts as "stale" so the rows expecting "" prove that the function overwrites its
        // output.
        std::wstring folder = L"stale";
        ChooseDefaultFolder(folder, source);
        EXPECT_EQ(c.folder, folder);
    }
}

// The folder is stored through the ANSI code page: a Downloads folder whose
// name it cannot hold would come back with '?' in it after a restart, so the
// rule goes on to the drive's root.
TEST(DefaultFolderTest, ADownloadsFolderTheCodePageCannotHoldGivesWayToTheRoot) {
    const UINT codePage = GetACP();
    // The table only has answers for code pages 936 and 1252; other systems skip.
    if (codePage != 936 && codePage != 1252) GTEST_SKIP() << "code page " << codePage;
    struct Case {
        const wchar_t* downloads;
        bool in936, in1252;
    } const cases[] = {
        {L"C:\\Users\\Jos\u00e9\\Downloads", true, true},      // José
        {L"C:\\Users\\\u5f20\u4e09\\Downloads", true, false},  // 张三
        {L"C:\\Users\\\U00020000\\Downloads", false, false},   // outside GBK too
        {L"C:\\Users\\\u0101nna\\Downloads", true, false},     // ā: 1252 would give 'a'
    };
    for (const Case& c : cases) {
        const bool held = codePage == 936 ? c.in936 : c.in1252;
        storetest::StubDriveSource source({{L"C:\\", true, 50 * GB}, {L"D:\\", true, 10 * GB}}, c.downloads);
        std::wstring folder;
        ChooseDefaultFolder(folder, source);
        EXPECT_EQ(held ? std::wstring(c.downloads) + L"\\" : L"C:\\", folder)
            << "code page " << codePage << ", case " << (&c - cases);
    }
}

TEST(DefaultFolderTest, RealSystemGivesARootOrTheDownloadsFolder) {
    std::wstring folder;
    ChooseDefaultFolder(folder);
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(L'\\', folder.back());
    std::wstring downloads;
    if (GetDownloadsFolder(downloads) && downloads.compare(0, 3, folder.substr(0, 3)) == 0)
        EXPECT_EQ(downloads + L"\\", folder);
    else
        EXPECT_EQ(3u, folder.size());
}

}  // namespace
