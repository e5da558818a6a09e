// A copy of the program in a folder where a web page also dropped DLLs named
// like the ones it needs that are not among the system's known DLLs. With
// native DLLs preferred (as Windows loads them), the program must still take
// them from the system folder only, and never run the dropped ones.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "AppTestSupport.h"
#include "base/ScopedHandles.h"
#include "common/GameServiceClient.h"
#include "common/TestSupport.h"

using testsupport::ChildProcess;
using testsupport::WaitFor;

namespace {

const wchar_t* const kPlantedDlls[] = {L"msimg32.dll", L"wininet.dll"};

// Wine prefers its own builtin DLLs; for these names, and only for a
// program named like ours, the native file found first in the search order
// wins, the way Windows loads any DLL. Child processes take Wine's load
// order from its registry, not from this process's environment.
class ScopedNativeFirst {
public:
    ScopedNativeFirst() {
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key_.out(),
                            nullptr) != ERROR_SUCCESS)
            key_.Close();
        for (const wchar_t* dll : kPlantedDlls) {
            const std::wstring name(dll, wcslen(dll) - 4);  // without ".dll"
            if (key_)
                RegSetValueExW(key_.get(), name.c_str(), 0, REG_SZ,
                               reinterpret_cast<const BYTE*>(L"native,builtin"), sizeof(L"native,builtin"));
        }
    }
    ~ScopedNativeFirst() {
        key_.Close();
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\KVGameDownloader.exe");
    }
    bool ok() const { return static_cast<bool>(key_); }

private:
    static constexpr const wchar_t* kKey = L"Software\\Wine\\AppDefaults\\KVGameDownloader.exe\\DllOverrides";
    CRegKey key_;
};

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST(PlantedDllTest, DllsDroppedBesideTheProgramAreNeverLoaded) {
    ASSERT_TRUE(WaitFor([] { return FindWindowW(nullptr, L"KVGAME_QX_DLG") == nullptr; }, 30000))
        << "another instance is running";
    gameservice::Reset();
    apptest::ClearProgramState();

    wchar_t temp[MAX_PATH];
    ASSERT_NE(0u, GetTempPathW(MAX_PATH, temp));
    const std::wstring folder = std::wstring(temp) + L"kv planted downloads\\";
    apptest::RemoveTree(folder);
    apptest::MakeFolders(folder);
    const std::wstring program = folder + L"KVGameDownloader.exe";
    ASSERT_TRUE(CopyFileW(testsupport::ProgramPath().c_str(), program.c_str(), FALSE));
    for (const wchar_t* dll : kPlantedDlls) {
        ASSERT_TRUE(CopyFileW((testsupport::ModuleFolder() + L"planted\\" + dll).c_str(),
                              (folder + dll).c_str(), FALSE))
            << "marker DLL not built beside the tests";
    }

    {
        ScopedNativeFirst nativeFirst;
        ASSERT_TRUE(nativeFirst.ok());
        ChildProcess app;
        ASSERT_TRUE(app.Start(program));
        // By the time its window shows, the program has drawn with alpha and
        // asked the service for the download addresses over WinINet.
        HWND hwnd = apptest::WaitForMainWindow(30000);
        const bool asked =
            WaitFor([] { return gameservice::CountRequests("/ajax_download_address") > 0; }, 30000);
        for (const wchar_t* dll : kPlantedDlls)
            EXPECT_FALSE(Exists(folder + dll + L".loaded")) << "the program ran the planted " << dll;
        ASSERT_NE(nullptr, hwnd) << "the program did not show its window";
        EXPECT_TRUE(asked) << "WinINet from the system folder did not reach the service";
        EXPECT_LT(0, apptest::QuitLikeAPlayer(hwnd));
        DWORD code = 1234;
        EXPECT_TRUE(app.Wait(60000, &code));
    }
    apptest::RemoveTree(folder);
    apptest::ClearProgramState();
}

}  // namespace
