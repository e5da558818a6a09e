// Downloads one file with the engine as the program does: twelve workers,
// 4 MiB segments, then the digest check. Run under Wine by scripts/bench.
//   EngineBench.exe download URL SIZE MD5 FOLDER
//   EngineBench.exe limit URL SIZE FOLDER KBPS SECONDS [SETTLE]
//   EngineBench.exe refuse URL SIZE FOLDER SECONDS
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/AppMessages.h"
#include "base/MainWindow.h"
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
    return CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance,
                           nullptr);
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

// The task's record and file; the caller makes it the current task.
TaskRecord& SetUpRecord(const std::wstring& folder, const std::wstring& url, uint64_t size,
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
    CSegmentTable::Instance().SetTotal(size);
    return task;
}

TaskRecord& SetUpTask(const std::wstring& folder, const std::wstring& url, uint64_t size,
                      const std::string& md5) {
    TaskRecord& task = SetUpRecord(folder, url, size, md5);
    CSegmentTable::Instance().SetCurrentTask(task.path);
    return task;
}

int Download(const std::wstring& url, uint64_t size, const std::string& md5, const std::wstring& folder) {
    SetMainWindow(MessageWindow());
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

double ProcessCpuSeconds() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto seconds = [](const FILETIME& t) {
        return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

// The program's road into a limited download: the scheduler ticks with the
// limit on and nothing to download, then the workers start and the task
// becomes the current one. The first seconds settle; the window after them
// is measured.
int Limit(const std::wstring& url, uint64_t size, const std::wstring& folder, int kbps, int seconds,
          int settle) {
    CDownLoadConfig& config = CDownLoadConfig::Instance();
    config.speed.store(kbps);
    config.isLimit.store(1);
    TaskRecord& task = SetUpRecord(folder, url, size, "");
    AddSpeedLimiterJob();
    AddSpeedSampleJob();
    CTickScheduler::Instance().Start();
    Sleep(1000);
    if (!PlanSegments(task)) return 2;
    const uint64_t start = ThreadByteCounters::Instance().Total();
    CThreadPool::Instance().Start();
    CSegmentTable::Instance().SetCurrentTask(task.path);
    Sleep(1000);
    const double firstSecond = double(ThreadByteCounters::Instance().Total() - start) / 1024.0;
    if (settle > 1) Sleep(DWORD(settle - 1) * 1000);
    // Sleep(1000) lasts a little longer than a second: every figure is
    // divided by the time the performance counter saw.
    LARGE_INTEGER origin;
    QueryPerformanceCounter(&origin);
    std::vector<uint64_t> totals;
    std::vector<double> times;
    for (int s = 0; s <= seconds; ++s) {
        totals.push_back(ThreadByteCounters::Instance().Total());
        times.push_back(Seconds(origin));
        if (s < seconds) Sleep(1000);
    }
    auto rate = [&](int from, int to) {
        return double(totals[to] - totals[from]) / (times[to] - times[from]) / 1024.0;
    };
    const double average = rate(0, seconds);
    double worst = 0;
    for (int s = 1; s <= seconds; ++s) {
        const double off = rate(s - 1, s) > kbps ? rate(s - 1, s) - kbps : kbps - rate(s - 1, s);
        if (off > worst) worst = off;
    }
    printf(
        "limit_kbps %d\nfirst_second_kb %.1f\nsettle_s %d\naverage_kbps %.1f\n"
        "worst_second_off_kbps %.1f\nper_second_kbps",
        kbps, firstSecond, settle, average, worst);
    for (int s = 1; s <= seconds; ++s) printf(" %.0f", rate(s - 1, s));
    printf("\n");
    fflush(stdout);
    ExitProcess(0);  // the engine's threads end with the process
}

// A file server that refuses every range: the workers back off, and the
// process's CPU time over the window tells whether they spin. The requests
// are counted from the server's log by the caller.
int Refuse(const std::wstring& url, uint64_t size, const std::wstring& folder, int seconds) {
    SetMainWindow(MessageWindow());
    InstallEngine(nullptr);
    TaskRecord& task = SetUpTask(folder, url, size, "");
    AddSpeedLimiterJob();
    AddSpeedSampleJob();
    CTickScheduler::Instance().Start();
    if (!PlanSegments(task)) return 2;
    const double cpuBefore = ProcessCpuSeconds();
    CThreadPool::Instance().Start();
    // The engine's messages (the reachability poll's verdicts) are taken
    // and dropped, as a window that is not the main window would.
    const DWORD end = GetTickCount() + DWORD(seconds) * 1000;
    while (int(end - GetTickCount()) > 0) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, end - GetTickCount(), QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    printf("refuse_s %d\ncpu_s %.2f\nreceived %llu\n", seconds, ProcessCpuSeconds() - cpuBefore,
           static_cast<unsigned long long>(ThreadByteCounters::Instance().Total()));
    fflush(stdout);
    ExitProcess(0);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc >= 6 && std::wstring(argv[1]) == L"download") {
        return Download(argv[2], wcstoull(argv[3], nullptr, 10), WideToAnsi(argv[4]), argv[5]);
    }
    if (argc >= 7 && std::wstring(argv[1]) == L"limit") {
        return Limit(argv[2], wcstoull(argv[3], nullptr, 10), argv[4], _wtoi(argv[5]), _wtoi(argv[6]),
                     argc >= 8 ? _wtoi(argv[7]) : 5);
    }
    if (argc >= 6 && std::wstring(argv[1]) == L"refuse") {
        return Refuse(argv[2], wcstoull(argv[3], nullptr, 10), argv[4], _wtoi(argv[5]));
    }
    fprintf(stderr,
            "usage: EngineBench download URL SIZE MD5 FOLDER | limit URL SIZE FOLDER KBPS"
            " SECONDS [SETTLE] | refuse URL SIZE FOLDER SECONDS\n");
    return 1;
}
