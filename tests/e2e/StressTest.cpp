// Randomised quits, kills and pauses of the real program in the middle of a
// slowed download, run by scripts/stress (disabled in the ordinary suite).
// Every quit must end the process, every download must end byte-exact.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "E2eSupport.h"
#include "PlayerInput.h"
#include "ProgramFixture.h"
#include "common/GameServiceJson.h"

using testsupport::ChildProcess;
using testsupport::WaitFor;

namespace e2e {
namespace {

constexpr size_t kSize = 3 * 4194304 + 1234567;  // four ranges in transfer at once
constexpr DWORD kHangMs = 15000;
constexpr double kBytesPerSecond = 4 * 250000.0;  // four ranges at the service's pace

int EnvInt(const wchar_t* name, int fallback) {
    const std::wstring text = testsupport::GetEnv(name);
    return text.empty() ? fallback : std::stoi(text);
}

uint64_t BytesServed() { return gameservice::SentBytes(); }

void Kill(ChildProcess& app) {
    HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, app.pid());
    if (!h) return;
    TerminateProcess(h, 9);
    WaitForSingleObject(h, 30000);
    CloseHandle(h);
}

// The bytes of the download that the stored documents say are kept: the
// complete leading ranges and every position inside a range.
uint64_t StoredProgress() {
    uint64_t kept = 0;
    Json::Value downloading, tasking;
    if (ReadProgramDocument(L"downloading", downloading))
        kept += uint64_t(downloading["sel"].asInt()) * 4194304;
    if (ReadProgramDocument(L"tasking", tasking) && tasking.isArray()) {
        for (const Json::Value& entry : tasking) {
            const uint64_t start = uint64_t(entry["index"].asInt()) * 4194304;
            const uint64_t begin = std::stoull(entry["begin"].asString());
            if (begin > start) kept += begin - start;
        }
    }
    return kept;
}

class StressTest : public ProgramFixture {
protected:
    // Starts the program; with `button` the download is started by a click,
    // otherwise it goes on by itself.
    HWND Launch(bool button) {
        keptAtLaunch_ = StoredProgress();
        servedAtLaunch_ = BytesServed();
        app_ = std::make_unique<ChildProcess>();
        HWND hwnd = Start(*app_);
        if (hwnd && button) StartDownloadByButton(hwnd);
        return hwnd;
    }

    // Quit through the tray and the prompt; false when the process did not
    // end within 15 s (then it is killed).
    bool QuitOrHang(HWND hwnd) {
        QuitFromTray(hwnd);
        DWORD code = 0;
        if (app_->Wait(kHangMs, &code)) return true;
        Kill(*app_);
        return false;
    }

    // What a kill took: the bytes served to this run that the documents do
    // not count as kept (fetched again by the next run).
    uint64_t LostByTheKill() {
        const uint64_t served = BytesServed() - servedAtLaunch_;
        const uint64_t kept = StoredProgress();
        const uint64_t gained = kept > keptAtLaunch_ ? kept - keptAtLaunch_ : 0;
        return served > gained ? served - gained : 0;
    }

    std::unique_ptr<ChildProcess> app_;
    uint64_t keptAtLaunch_ = 0;
    uint64_t servedAtLaunch_ = 0;
};

TEST_F(StressTest, DISABLED_QuitKillOrPauseAtRandomThenFinish) {
    const int rounds = EnvInt(L"KV_STRESS_ROUNDS", 20);
    const unsigned seed = unsigned(EnvInt(L"KV_STRESS_SEED", int(GetTickCount() & 0x7FFFFFFF)));
    std::mt19937 random(seed);
    std::printf("stress: seed %u, %d rounds\n", seed, rounds);
    const std::wstring path = folder_ + L"stress.bin";
    ASSERT_TRUE(WriteCatalogBytes(L"stress.bin", kSize, 31));
    ASSERT_TRUE(gameservice::SetFaults("{\"slow_bps\": 250000}"));

    int quits = 0, kills = 0, pauses = 0, hung = 0, corrupt = 0, downloads = 0;
    std::vector<uint64_t> lostPerKill;
    HWND hwnd = Launch(true);
    ASSERT_NE(nullptr, hwnd);
    auto finishDownload = [&] {
        ++downloads;
        if (!SameAsCatalog(L"stress.bin")) ++corrupt;
        std::printf("finished: download %d %s\n", downloads,
                    SameAsCatalog(L"stress.bin") ? "intact" : "CORRUPT");
    };
    for (int round = 1; round <= rounds; ++round) {
        Sleep(500 + random() % 3000);
        if (Verified(path)) {
            // Done before the rounds are: quit, forget it and start afresh.
            finishDownload();
            if (!QuitOrHang(hwnd)) ++hung;
            apptest::ClearProgramState();
            apptest::RemoveTree(folder_);
            DeleteFileW(LogFilePath().c_str());  // its "MD5 success" line
            hwnd = Launch(true);
            ASSERT_NE(nullptr, hwnd);
            continue;
        }
        switch (random() % 3) {
        case 0: {
            ++quits;
            const bool ended = QuitOrHang(hwnd);
            if (!ended) ++hung;
            std::printf("quit: round %d %s\n", round, ended ? "ended" : "HUNG");
            hwnd = Launch(false);
            break;
        }
        case 1: {
            ++kills;
            Kill(*app_);
            const uint64_t lost = LostByTheKill();
            lostPerKill.push_back(lost);
            std::printf("kill: round %d, lost %llu bytes (%.1f s of transfer)\n", round,
                        static_cast<unsigned long long>(lost), lost / kBytesPerSecond);
            hwnd = Launch(false);
            break;
        }
        default:
            ++pauses;
            ClickControl(hwnd, L"downLoad.xml", L"btnDownLoad");
            Sleep(300 + random() % 1500);
            ClickControl(hwnd, L"downLoad.xml", L"btnDownLoad");
            std::printf("pause: round %d, continue after it\n", round);
            break;
        }
        ASSERT_NE(nullptr, hwnd) << "round " << round << ": no window after the restart";
    }
    // The last download goes to its end at full speed; a quit between two
    // clicks may have left it paused: the button continues it.
    ASSERT_TRUE(gameservice::SetFaults("{\"slow_bps\": 0}"));
    if (!WaitFor([&] { return Verified(path); }, 20000) &&
        DownloadButtonImage(hwnd) == L"keepOnDownload.png") {
        ClickControl(hwnd, L"downLoad.xml", L"btnDownLoad");
    }
    EXPECT_TRUE(WaitFor([&] { return Verified(path); }, 180000)) << testsupport::ReadFileBytes(LogFilePath());
    finishDownload();
    if (!QuitOrHang(hwnd)) ++hung;

    const double served = double(BytesServed());
    const double catalogue = double(kSize) * downloads;
    const double refetched = served > catalogue ? (served - catalogue) * 100.0 / catalogue : 0.0;
    std::printf("quits %d, kills %d, pauses %d, downloads %d\n", quits, kills, pauses, downloads);
    if (!lostPerKill.empty()) {
        std::sort(lostPerKill.begin(), lostPerKill.end());
        const uint64_t median = lostPerKill[lostPerKill.size() / 2];
        std::printf("kills: median lost %llu bytes (%.1f s of transfer), most %llu\n",
                    static_cast<unsigned long long>(median), median / kBytesPerSecond,
                    static_cast<unsigned long long>(lostPerKill.back()));
    }
    std::printf("stress: %d rounds, hung %d, corrupt %d, refetched %.1f%% \n", rounds, hung, corrupt,
                refetched);
    EXPECT_EQ(0, hung);
    EXPECT_EQ(0, corrupt);
}

}  // namespace
}  // namespace e2e
