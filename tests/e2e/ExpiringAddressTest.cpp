// Signed file addresses that expire in the middle of a download: the file
// server refuses the old token, the program asks the game service for the
// addresses again and finishes from the new one with what is on disk.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "E2eSupport.h"
#include "PlayerInput.h"
#include "ProgramFixture.h"
#include "common/GameServiceJson.h"

using testsupport::ChildProcess;
using testsupport::WaitFor;

namespace e2e {
namespace {

constexpr size_t kMiB = 1048576;

class ExpiringAddressTest : public ProgramFixture {};

TEST_F(ExpiringAddressTest, ATokenThatExpiresMidDownloadIsAskedForAgainAndTheFileFinishesWhole) {
    const size_t size = 20 * kMiB + 4321;
    ASSERT_TRUE(WriteCatalogBytes(L"data.bin", size, 7));
    // Each address reply's token is good for 10 MiB: the first runs out
    // after three of the file's five segments.
    ASSERT_TRUE(gameservice::SetFaults("{\"token_bytes\": 10485760}"));

    ChildProcess app;
    HWND hwnd = Start(app);
    ASSERT_NE(nullptr, hwnd);
    // The window is there before the service's answer: the request and the
    // stored document follow on the network thread.
    Json::Value info;
    ASSERT_TRUE(WaitFor([&] { return ReadProgramDocument(L"fileInfo", info) && info["file"].size() == 1u; },
                        30000));
    const int asked = gameservice::CountRequests("/ajax_download_address.xhtml");
    ASSERT_GE(asked, 1);
    const std::string firstUrl = info["file"][0]["url"].asString();
    ASSERT_NE(std::string::npos, firstUrl.find("?token=")) << firstUrl;
    ASSERT_TRUE(StartDownloadByButton(hwnd));

    EXPECT_TRUE(WaitFor([&] { return Verified(folder_ + L"data.bin"); }, 120000))
        << "the download did not finish; log:\n"
        << testsupport::ReadFileBytes(LogFilePath());
    EXPECT_TRUE(SameAsCatalog(L"data.bin")) << "not byte-exact";
    EXPECT_GT(gameservice::CountRequests("/ajax_download_address.xhtml"), asked)
        << "the addresses were not asked for again";
    // The segments fetched under the first token were kept: nothing but the
    // refusals' short texts went out beyond the file.
    EXPECT_LE(gameservice::SentBytes(), size + 65536);

    // The stored address is the renewed one.
    ASSERT_TRUE(ReadProgramDocument(L"fileInfo", info));
    ASSERT_EQ(1u, info["file"].size());
    const std::string url = info["file"][0]["url"].asString();
    EXPECT_NE(std::string::npos, url.find("?token=")) << url;
    EXPECT_NE(firstUrl, url);
    QuitAndExpectCleanExit(app, hwnd);
}

}  // namespace
}  // namespace e2e
