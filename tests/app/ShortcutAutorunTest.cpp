/*
 * Tests the desktop shortcut and the autorun registry value against the real desktop folder and
 * the current user's Run key. The shortcut tests use a fixture that initialises COM and deletes
 * the shortcut before and after each test. They read the created .lnk back through the shell link
 * and persist-file interfaces to compare its target, description, icon and show command. The
 * autorun tests read and write the value named kAutorunValueName under kRunKeyPath directly. That
 * lets them check both the text SetAutorun stores and how it treats a value that is already there.
 */
#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include <string>

#include <gtest/gtest.h>

#include "app/DesktopShortcut.h"
#include "base/Autorun.h"
#include "base/Log.h"

namespace {

// The buffer starts zeroed, so a failed shell call yields an empty string; the first shortcut test
// asserts it is not empty before relying on it.
std::wstring Desktop() {
    wchar_t buf[MAX_PATH] = {0};
    SHGetSpecialFolderPathW(nullptr, buf, CSIDL_DESKTOPDIRECTORY, FALSE);
    return buf;
}

// Expected shortcut location, formed as <desktop>\<kShortcutName>.lnk with exactly one separator.
std::wstring LinkPath() { return Desktop() + L"\\" + kShortcutName + L".lnk"; }

// Any result other than INVALID_FILE_ATTRIBUTES counts, so a folder at the path would count as
// existing too.
bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The -1 defaults survive only if reading fails before the getters run, so a comparison with 0 or
// SW_SHOWNORMAL cannot pass by accident.
struct LinkFields {
    std::wstring target, description, iconPath;
    int iconIndex = -1, showCmd = -1;
};

// Needs COM initialised on the calling thread, which the fixture's SetUp does; returns false and
// leaves *out untouched when the object cannot be made or the file cannot be loaded.
bool ReadLink(const std::wstring& path, LinkFields* out) {
    IShellLinkW* link = nullptr;
    if (FAILED(
            CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, (void**)&link)))
        return false;
    IPersistFile* file = nullptr;
    bool ok = SUCCEEDED(link->QueryInterface(IID_IPersistFile, (void**)&file)) &&
              SUCCEEDED(file->Load(path.c_str(), STGM_READ));
    if (ok) {
        // One buffer is reused for every getter; each call overwrites it before its text is copied
        // into a string.
        wchar_t buf[MAX_PATH] = {0};
        // SLGP_RAWPATH returns the stored target without expanding environment strings, so the
        // comparison is with the literal text written.
        link->GetPath(buf, MAX_PATH, nullptr, SLGP_RAWPATH);
        out->target = buf;
        link->GetDescription(buf, MAX_PATH);
        out->description = buf;
        link->GetIconLocation(buf, MAX_PATH, &out->iconIndex);
        out->iconPath = buf;
        link->GetShowCmd(&out->showCmd);
    }
    // The persist-file pointer is null when QueryInterface failed, so it is released only if it
    // was obtained; the link always was.
    if (file) file->Release();
    link->Release();
    return ok;
}

class ShortcutTest : public testing::Test {
protected:
    void SetUp() override {
        CoInitialize(nullptr);
        // Deleting first means a shortcut left by an earlier run cannot make the existence checks
        // pass.
        DeleteFileW(LinkPath().c_str());
    }
    void TearDown() override {
        DeleteFileW(LinkPath().c_str());
        CoUninitialize();
    }
};

TEST_F(ShortcutTest, MadeOnceInTheUsersDesktopFolderWithTheProgramsNameAndIcon) {
    ASSERT_FALSE(Desktop().empty());
    ASSERT_EQ(std::wstring::npos, Desktop().find(L"\\\\?\\unix"))
        << "desktop must be a folder inside the prefix";
    ASSERT_TRUE(CreateDesktopShortcut());
    ASSERT_TRUE(Exists(LinkPath()));

    LinkFields fields;
    ASSERT_TRUE(ReadLink(LinkPath(), &fields));
    EXPECT_EQ(ExecutablePath(), fields.target);
    EXPECT_EQ(std::wstring(kShortcutName), fields.description);
    EXPECT_EQ(ExecutablePath(), fields.iconPath);
    EXPECT_EQ(0, fields.iconIndex);
    EXPECT_EQ(SW_SHOWNORMAL, fields.showCmd);

    // A second start finds it and leaves it alone.
    FILETIME before, after;
    HANDLE h =
        CreateFileW(LinkPath().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    GetFileTime(h, nullptr, nullptr, &before);
    CloseHandle(h);
    // The 50 ms gap makes sure that a rewrite by the second call would carry a later write time,
    // which would fail the equality check.
    Sleep(50);
    EXPECT_TRUE(CreateDesktopShortcut());
    h = CreateFileW(LinkPath().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    GetFileTime(h, nullptr, nullptr, &after);
    CloseHandle(h);
    EXPECT_EQ(0, CompareFileTime(&before, &after));
}

TEST_F(ShortcutTest, NoShortcutWhenTheProgramLiesOnTheDesktop) {
    std::wstring exe = ExecutablePath();
    // Copies the test executable under its own file name straight onto the desktop; the call must
    // still report success yet make no link.
    std::wstring onDesktop = Desktop() + L"\\" + exe.substr(exe.find_last_of(L'\\') + 1);
    ASSERT_TRUE(CopyFileW(exe.c_str(), onDesktop.c_str(), FALSE));
    EXPECT_TRUE(CreateDesktopShortcut());
    EXPECT_FALSE(Exists(LinkPath()));
    DeleteFileW(onDesktop.c_str());
}

TEST_F(ShortcutTest, ShellLinkFailsForAMissingFolderAndDefaultsItsName) {
    EXPECT_FALSE(CreateShellLink(L"x.lnk", L"C:\\no\\such\\folder", ExecutablePath()));
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder(temp);
    // GetTempPathW ends in a backslash; it is stripped so the folder is passed like the failing
    // case, and the expected path below joins with exactly one separator.
    if (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    EXPECT_TRUE(CreateShellLink(L"", folder, ExecutablePath()));
    EXPECT_TRUE(Exists(folder + L"\\unknown.lnk"));
    DeleteFileW((folder + L"\\unknown.lnk").c_str());
}

// The returned text is whatever the zeroed buffer holds, which is empty when the key cannot be
// opened; *present is set only for a successful REG_SZ read.
std::wstring ReadAutorun(bool* present) {
    HKEY key = nullptr;
    *present = false;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return L"";
    wchar_t buf[1024] = {0};
    // One wchar_t is kept spare so a value stored without a terminating null still reads as a
    // terminated string.
    DWORD size = sizeof(buf) - sizeof(wchar_t), type = 0;
    LONG rc = RegQueryValueExW(key, kAutorunValueName, nullptr, &type, (BYTE*)buf, &size);
    RegCloseKey(key);
    *present = rc == ERROR_SUCCESS && type == REG_SZ;
    return buf;
}

TEST(AutorunTest, WrittenOnceWithTheAutoArgumentAndDeletedQuietly) {
    bool present = false;
    // Enabling twice must still leave exactly the quoted path followed by " auto".
    SetAutorun(true);
    SetAutorun(true);
    EXPECT_EQ(L"\"" + ExecutablePath() + L"\" auto", ReadAutorun(&present));
    EXPECT_TRUE(present);

    SetAutorun(false);
    ReadAutorun(&present);
    EXPECT_FALSE(present);
    SetAutorun(false);  // no value present: nothing happens
    ReadAutorun(&present);
    EXPECT_FALSE(present);
}

// A folder with a blank ("D:\Game Tools\") must not let Windows try a
// shorter program first; the value an earlier version stored unquoted is
// replaced when autorun is set again and removed when it is turned off.
TEST(AutorunTest, TheStoredPathIsQuotedAndAnUnquotedOldValueIsReplacedOrRemoved) {
    // Each pass first plants the unquoted form, then enables or disables. The true pass expects a
    // leading quote and a closing quote followed exactly by " auto". The false pass expects no
    // value at all.
    for (bool enableAgain : {true, false}) {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kRunKeyPath, 0, nullptr, 0, KEY_SET_VALUE,
                                                 nullptr, &key, nullptr));
        const std::wstring old = ExecutablePath() + L" auto";
        RegSetValueExW(key, kAutorunValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(old.c_str()),
                       DWORD((old.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);

        SetAutorun(enableAgain);
        bool present = false;
        const std::wstring stored = ReadAutorun(&present);
        EXPECT_EQ(enableAgain, present);
        if (enableAgain) {
            ASSERT_GE(stored.size(), 2u);
            EXPECT_EQ(L'"', stored.front()) << stored;
            const size_t closing = stored.find(L'"', 1);
            ASSERT_NE(std::wstring::npos, closing) << stored;
            EXPECT_EQ(L"\" auto", stored.substr(closing));
        }
    }
    // Leaves the Run key without the value, whichever pass ran last.
    SetAutorun(false);
}

}  // namespace
