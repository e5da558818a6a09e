#pragma once
// Every end-to-end test starts from a machine the program has never run on:
// no other instance, no registry values, no download folder, no log, the
// service at its defaults with an empty catalogue.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/AppMessages.h"
#include "app/AppTestSupport.h"
#include "app/Autorun.h"
#include "app/Log.h"
#include "common/TestSupport.h"

namespace e2e {

class ProgramFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CoInitialize(nullptr); }

    void SetUp() override {
        // An instance of an earlier test may still be ending.
        ASSERT_TRUE(testsupport::WaitFor([] { return FindWindowW(nullptr, kMainWindowTitle) == nullptr; }, 60000))
            << "another instance is running";
        apptest::ResetService();
        apptest::ClearCatalog();
        apptest::ClearProgramState();
        SetAutorun(false);
        folder_ = apptest::DefaultDownloadFolder();
        apptest::RemoveTree(folder_);
        DeleteFileW(LogFilePath().c_str());
    }

    void TearDown() override {
        apptest::ResetService();
        apptest::ClearCatalog();
        // A program still running after a failure ends with its ChildProcess.
        testsupport::WaitFor([] { return FindWindowW(nullptr, kMainWindowTitle) == nullptr; }, 20000);
        apptest::RemoveTree(folder_);
        apptest::ClearProgramState();
        SetAutorun(false);
    }

    // Starts the program; its main window once visible, or null.
    HWND Start(testsupport::ChildProcess& app, const std::wstring& args = L"") {
        if (!app.Start(testsupport::ProgramPath(), args)) return nullptr;
        return apptest::WaitForMainWindow(30000);
    }

    std::wstring folder_;  // the download folder a fresh start picks
};

}  // namespace e2e
