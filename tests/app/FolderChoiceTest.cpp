// The arithmetic and string rules behind the folder choice; the dialog's use
// of them against the real drive is in MainWindowTest.
#include <gtest/gtest.h>

#include "app/FolderChoice.h"

namespace {

TEST(FolderChoiceTest, DrivePrefixIsEverythingUpToTheFirstColon) {
    EXPECT_EQ(L"D:", DrivePrefix(L"D:\\games\\qx"));
    EXPECT_EQ(L"C:", DrivePrefix(L"C:"));
    EXPECT_EQ(L"\\\\?\\C:", DrivePrefix(L"\\\\?\\C:\\x"));
    EXPECT_EQ(L"", DrivePrefix(L"\\\\server\\share\\x"));
    // The colon sits at index 300, past the searched length, so no prefix is found.
    EXPECT_EQ(L"", DrivePrefix(std::wstring(300, L'a') + L":\\x")) << "only 260 characters are searched";
}

TEST(FolderChoiceTest, OnlyAPathWithADriveLetterNamesADrive) {
    struct Case {
        const wchar_t* path;
        bool drive;
    } const cases[] = {
        {L"D:\\games", true},
        {L"c:\\", true},
        {L"\\\\?\\C:\\x", true},
        {L"\\\\server\\share\\games", false},
        {L"\\\\?\\UNC\\server\\share", false},
        {L"1:\\x", false},
        {L":\\x", false},
        {L"", false},
    };
    // The failing case's index is printed with the failure.
    for (const Case& c : cases) EXPECT_EQ(c.drive, HasDriveLetter(c.path)) << (&c - cases);
}

TEST(FolderChoiceTest, SpaceCountsTenMebibytesOfReserve) {
    const uint64_t total = 3000000000ull;  // above 32 bits
    struct Case {
        bool queried;
        uint64_t freeBytes;
        bool enough;
    } const cases[] = {
        {true, total + 10485760, true}, {true, total + 10485759, false},
        {true, total + 20000000, true}, {true, 0, false},
        {false, UINT64_MAX, false},  // unknown free space never passes
    };
    // 10485760 bytes are 10 MiB. Free space equal to the total plus that amount passes and one
    // byte less fails, which fixes the boundary as inclusive.
    for (const Case& c : cases)
        EXPECT_EQ(c.enough, EnoughSpace(c.queried, c.freeBytes, total))
            << c.freeBytes << " queried " << c.queried;
}

TEST(FolderChoiceTest, WriteProbeOnlyOnTheDownloadsFoldersDrive) {
    const std::wstring downloads = L"C:\\users\\me\\Downloads";
    EXPECT_TRUE(NeedsWriteProbe(L"C:\\games", downloads));
    // Only paths on the same drive as the downloads folder are probed; a UNC path has no drive
    // prefix and is never probed.
    EXPECT_FALSE(NeedsWriteProbe(L"D:\\games", downloads));
    EXPECT_FALSE(NeedsWriteProbe(L"c:\\games", downloads)) << "the comparison is case-sensitive";
    EXPECT_FALSE(NeedsWriteProbe(L"\\\\server\\share", downloads));
    // The probe file's name is appended to the folder after a backslash.
    EXPECT_EQ(L"D:\\games\\_,_a_q_1VPM_c_4_X__.txt", ProbeFilePath(L"D:\\games"));
}

}  // namespace
