#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "service/DriveSource.h"
#include "service/StoreTestSupport.h"

namespace {

using Drive = storetest::StubDriveSource::Drive;
const uint64_t GB = 1000ull * 1000 * 1000;

struct FolderCase {
    const char* what;
    std::vector<Drive> drives;
    std::wstring downloads;
    std::wstring folder;
};

TEST(DefaultFolderTest, FullestDriveOrItsDownloadsFolder) {
    const FolderCase cases[] = {
        {"downloads on the smaller drive", {{L"C:\\", true, 10 * GB}, {L"D:\\", true, 50 * GB}},
         L"C:\\Users\\u\\Downloads", L"D:\\"},
        {"downloads on the fullest drive", {{L"C:\\", true, 50 * GB}, {L"D:\\", true, 10 * GB}},
         L"C:\\Users\\u\\Downloads", L"C:\\Users\\u\\Downloads\\"},
        {"a tie keeps the first drive", {{L"C:\\", true, 20 * GB}, {L"D:\\", true, 20 * GB}}, L"",
         L"C:\\"},
        {"a later larger drive wins", {{L"C:\\", true, 1}, {L"D:\\", true, 2}, {L"E:\\", true, 2}}, L"",
         L"D:\\"},
        {"beyond 32 bits", {{L"C:\\", true, 0xFFFFFFFFull}, {L"D:\\", true, 0x100000000ull}}, L"", L"D:\\"},
        {"a drive that does not answer is skipped", {{L"C:\\", true, 5}, {L"D:\\", false, 0}}, L"",
         L"C:\\"},
        {"full drives are never chosen", {{L"C:\\", true, 0}, {L"D:\\", true, 0}}, L"", L""},
        {"no drive, downloads known", {}, L"C:\\Users\\u\\Downloads", L"C:\\Users\\u\\Downloads\\"},
        {"no drive, no downloads", {}, L"", L""},
        {"drive letters compare case-sensitively", {{L"C:\\", true, 5}}, L"c:\\Users\\u\\Downloads",
         L"C:\\"},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.what);
        storetest::StubDriveSource source(c.drives, c.downloads);
        std::wstring folder = L"stale";
        ChooseDefaultFolder(folder, source);
        EXPECT_EQ(c.folder, folder);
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
