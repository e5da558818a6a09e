// The installer as it is launched: read again through a handle that shuts
// writers out, compared with the record's digest, held until the shell has
// started it, and started in its own folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/HeldInstaller.h"
#include "base/ScopedHandles.h"
#include "common/FileWriterHold.h"
#include "common/TestSupport.h"
#include "service/Md5.h"

using testsupport::WaitFor;

namespace {

// The trailing backslash lets file names be appended directly.
const std::wstring kFolder = L"C:\\kvtest\\installer\\";

// A setup script that writes the folder it runs in beside itself.
const std::string kScript = "@cd> \"%~dp0started.txt\"\r\n";

std::wstring InstallerPath() {
    CreateDirectoryW(L"C:\\kvtest", nullptr);
    CreateDirectoryW(kFolder.c_str(), nullptr);
    // A marker left by an earlier run is deleted so that Started reports only this run.
    DeleteFileW((kFolder + L"started.txt").c_str());
    return kFolder + L"setup.cmd";
}

bool Started() { return GetFileAttributesW((kFolder + L"started.txt").c_str()) != INVALID_FILE_ATTRIBUTES; }

using Writer = testsupport::FileWriterHold;

enum class Meddling { kNone, kReplacedAfterTheCheck, kWriterStays, kWriterLetsGo };

TEST(HeldInstaller, OnlyTheBytesTheDigestNamesAreHeldForTheStart) {
    struct Case {
        const char* name;
        Meddling meddling;
        InstallerCheck expected;
    };
    const Case cases[] = {
        {"untouched", Meddling::kNone, InstallerCheck::kHeld},
        {"replaced after the download's check", Meddling::kReplacedAfterTheCheck, InstallerCheck::kDiffers},
        {"a writer keeps it open", Meddling::kWriterStays, InstallerCheck::kDiffers},
        {"a writer lets go within the wait", Meddling::kWriterLetsGo, InstallerCheck::kHeld},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring path = InstallerPath();
        ASSERT_TRUE(testsupport::WriteFileBytes(path, kScript));
        // The expected digest is always that of kScript, taken before any meddling.
        const std::string expected = Md5Hex(kScript);
        if (c.meddling == Meddling::kReplacedAfterTheCheck)
            ASSERT_TRUE(testsupport::WriteFileBytes(path, "@echo planted> \"%~dp0started.txt\"\r\n"));
        // Destroyed at the end of each case, so no writer outlives its case.
        std::unique_ptr<Writer> writer;
        // One writer keeps its handle for good and the other gives it up after 1000 ms; only the
        // second case is expected to end held.
        if (c.meddling == Meddling::kWriterStays) writer = std::make_unique<Writer>(path, INFINITE);
        if (c.meddling == Meddling::kWriterLetsGo) writer = std::make_unique<Writer>(path, 1000);
        // Confirms the writer really has the file open before Check runs.
        if (writer) ASSERT_TRUE(writer->Holding());

        CHeldInstaller installer;
        // Each case gets a fresh holder, so nothing held in one case carries over to the next.
        EXPECT_EQ(c.expected, installer.Check(path, expected));
        EXPECT_EQ(c.expected == InstallerCheck::kHeld, installer.Held());
        // Digest reports the bytes actually read, not the expected value.
        if (c.meddling == Meddling::kReplacedAfterTheCheck) EXPECT_NE(expected, installer.Digest());
        if (!installer.Held()) EXPECT_NE(0u, installer.Start(nullptr)) << "nothing held is ever started";
    }
}

// While held, no program can change, rename or delete the installer; the
// shell starts it in its own folder, and it is free again once released.
TEST(HeldInstaller, HeldUntilStartedInItsOwnFolder) {
    const std::wstring path = InstallerPath();
    ASSERT_TRUE(testsupport::WriteFileBytes(path, kScript));
    CHeldInstaller installer;
    ASSERT_EQ(InstallerCheck::kHeld, installer.Check(path, Md5Hex(kScript)));

    // Even a request that shares everything is refused, so the held handle denies write sharing.
    CHandle writer(CreateFileW(path.c_str(), GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               0, nullptr));
    EXPECT_FALSE(writer.valid()) << "another program could write the held installer";
    EXPECT_FALSE(MoveFileW(path.c_str(), (kFolder + L"moved.cmd").c_str()))
        << "the held installer was renamed";
    EXPECT_FALSE(DeleteFileW(path.c_str())) << "the held installer was deleted";

    EXPECT_EQ(0u, installer.Start(nullptr));
    ASSERT_TRUE(WaitFor(Started, 30000)) << "the installer did not run";
    std::string folder;
    // started.txt can exist before cd's output is complete, so the wait goes on until a line break
    // has been written.
    ASSERT_TRUE(WaitFor(
        [&] {
            folder = testsupport::ReadFileBytes(kFolder + L"started.txt");
            return folder.find('\n') != std::string::npos;
        },
        30000));
    // cd prints the folder without its trailing backslash.
    EXPECT_EQ("C:\\kvtest\\installer\r\n", folder) << "not started in its own folder";

    installer.Release();
    CHandle after(
        CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_TRUE(after.valid()) << "still held after the release";
}

}  // namespace
