// Downloads one file with the engine as the program does: twelve workers,
// 4 MiB segments, then the digest check. Run under Wine by scripts/bench.
//   EngineBench.exe download URL SIZE MD5 FOLDER
//   EngineBench.exe limit URL SIZE FOLDER KBPS SECONDS
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/AppMessages.h"
#include "base/TextConv.h"
#include "download/EngineJobs.h"
#include "download/EngineLinks.h"
#include "download/SegmentPlanning.h"
#include "download/SegmentTable.h"
#include "download/ThreadByteCounters.h"
#include "download/ThreadPool.h"
#include "download/TickScheduler.h"
#include "download/VerifyQueue.h"
#include "service/DownLoadConfig.h"

namespace {

double Seconds(const LARGE_INTEGER& from) {
    LARGE_INTEGER now, freq;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&freq);
    return double(now.QuadPart - from.QuadPart) / double(freq.QuadPart);
}

HWND MessageWindow() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"EngineBench";
    RegisterClassW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           wc.hInstance, nullptr);
}

bool WaitMessage(UINT message, MSG* out) {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == message) {
            *out = msg;
            return true;
        }
    }
    return false;
}

TaskRecord& SetUpTask(const std::wstring& folder, const std::wstring& url, uint64_t size,
                      const std::string& md5) {
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring path = folder + L"\\bench.bin";
    DeleteFileW(path.c_str());
    DeleteFileW((path + L".temp").c_str());
    TaskRecord& task = CDownLoadConfig::Instance().TaskFor(path);
    task.url = url;
    task.path = path;
    task.size = size;
    task.md5 = md5;
    task.sel.store(0);
    task.status.store(kTaskCurrent);
    CSegmentTable::Instance().SetCurrentTask(path);
    CSegmentTable::Instance().SetTotal(size);
    return task;
}

int Download(const std::wstring& url, uint64_t size, const std::string& md5,
             const std::wstring& folder) {
    SetEngineMessageWindow(MessageWindow());
    InstallEngine(nullptr);
    TaskRecord& task = SetUpTask(folder, url, size, md5);
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    if (!PlanSegments(task)) return 2;
    CThreadPool::Instance().Start();
    MSG msg;
    if (!WaitMessage(WM_TASK_BLOCKS_DONE, &msg)) return 3;
    const double transfer = Seconds(start);
    if (!WaitMessage(WM_VERIFY_DONE, &msg)) return 3;
    const double total = Seconds(start);

    LARGE_INTEGER digestStart;
    QueryPerformanceCounter(&digestStart);
    CVerifyQueue::FileDigest(task.path);
    const double digest = Seconds(digestStart);
    printf("transfer_s %.3f\ntotal_s %.3f\ndigest_s %.3f\nverified %d\n", transfer, total, digest,
           int(msg.wParam));
    DeleteFileW(task.path.c_str());
    fflush(stdout);
    return msg.wParam == 1 ? 0 : 4;
}

int Limit(const std::wstring& url, uint64_t size, const std::wstring& folder, int kbps,
          int seconds) {
    CDownLoadConfig& config = CDownLoadConfig::Instance();
    config.speed.store(kbps);
    config.isLimit.store(1);
    TaskRecord& task = SetUpTask(folder, url, size, "");
    AddSpeedLimiterJob();
    AddSpeedSampleJob();
    CTickScheduler::Instance().Start();
    if (!PlanSegments(task)) return 2;
    CThreadPool::Instance().Start();
    std::vector<uint64_t> totals;
    for (int s = 0; s <= seconds; ++s) {
        totals.push_back(ThreadByteCounters::Instance().Total());
        if (s < seconds) Sleep(1000);
    }
    const double average = double(totals.back() - totals.front()) / seconds / 1024.0;
    double worst = 0;
    for (int s = 1; s <= seconds; ++s) {
        const double rate = double(totals[s] - totals[s - 1]) / 1024.0;
        const double off = rate > kbps ? rate - kbps : kbps - rate;
        if (off > worst) worst = off;
    }
    printf("limit_kbps %d\naverage_kbps %.1f\nworst_second_off_kbps %.1f\nper_second_kbps", kbps,
           average, worst);
    for (int s = 1; s <= seconds; ++s) printf(" %.0f", double(totals[s] - totals[s - 1]) / 1024.0);
    printf("\n");
    fflush(stdout);
    ExitProcess(0);  // the engine's threads end with the process
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc >= 6 && std::wstring(argv[1]) == L"download") {
        return Download(argv[2], wcstoull(argv[3], nullptr, 10), WideToAnsi(argv[4]), argv[5]);
    }
    if (argc >= 7 && std::wstring(argv[1]) == L"limit") {
        return Limit(argv[2], wcstoull(argv[3], nullptr, 10), argv[4], _wtoi(argv[5]), _wtoi(argv[6]));
    }
    fprintf(stderr, "usage: EngineBench download URL SIZE MD5 FOLDER | limit URL SIZE FOLDER KBPS SECONDS\n");
    return 1;
}
