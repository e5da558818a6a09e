#pragma once
// Every end-to-end test starts from a machine the program has never run on:
// no other instance, no registry values, no download folder, no log, the
// service at its defaults with an empty catalogue.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "E2eSupport.h"
#include "PlayerInput.h"
#include "app/AppTestSupport.h"
#include "base/AppMessages.h"
#include "base/Autorun.h"
#include "base/Log.h"
#include "common/GameServiceClient.h"
#include "common/TestSupport.h"

namespace e2e {

class ProgramFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CoInitialize(nullptr); }

    void SetUp() override {
        // An instance of an earlier test may still be ending.
        ASSERT_TRUE(
            testsupport::WaitFor([] { return FindWindowW(nullptr, kMainWindowTitle) == nullptr; }, 60000))
            << "another instance is running";
        gameservice::Reset();
        gameservice::ClearCatalog();
        apptest::ClearProgramState();
        SetAutorun(false);
        folder_ = apptest::DefaultDownloadFolder();
        apptest::RemoveTree(folder_);
        DeleteFileW(LogFilePath().c_str());
    }

    void TearDown() override {
        gameservice::Reset();
        gameservice::ClearCatalog();
        // A program still running after a failure ends with its ChildProcess.
        testsupport::WaitFor([] { return FindWindowW(nullptr, kMainWindowTitle) == nullptr; }, 20000);
        apptest::RemoveTree(folder_);
        apptest::ClearProgramState();
        SetAutorun(false);
    }

    // Starts the program; its main window once visible, or null with a
    // failure that says why.
    HWND Start(testsupport::ChildProcess& app, const std::wstring& args = L"") {
        if (!app.Start(testsupport::ProgramPath(), args)) {
            ADD_FAILURE() << "the program did not start: error " << GetLastError();
            return nullptr;
        }
        HWND hwnd = apptest::WaitForMainWindow(30000);
        DWORD code = 0;
        if (!hwnd && app.Wait(0, &code)) ADD_FAILURE() << "the program ended at start with code " << code;
        return hwnd;
    }

    // The log says the file in the download folder passed its digest check.
    static bool Verified(const std::wstring& path) {
        return FindLine(LogLines(), Ansi(path) + " MD5 success") >= 0;
    }

    bool SameAsCatalog(const std::wstring& name) const {
        const std::string expected = testsupport::ReadFileBytes(gameservice::CatalogFolder() + name);
        return !expected.empty() && expected == testsupport::ReadFileBytes(folder_ + name);
    }

    // The player's own way out when there is no installer to hand over.
    static void QuitAndExpectCleanExit(testsupport::ChildProcess& app, HWND hwnd) {
        ASSERT_LT(0, QuitFromTray(hwnd)) << "a confirmed quit left the window";
        DWORD code = 1234;
        ASSERT_TRUE(app.Wait(60000, &code)) << "the program did not end after quitting";
        EXPECT_EQ(0u, code);
    }

    std::wstring folder_;  // the download folder a fresh start picks
};

}  // namespace e2e
