#include "download/EngineJobs.h"

#include "download/EngineLinks.h"
#include "download/SaveFile.h"
#include "download/SegmentTable.h"
#include "download/SpeedLimiter.h"
#include "download/SpeedMeter.h"
#include "download/ThreadPool.h"
#include "download/TickScheduler.h"
#include "download/VerifyQueue.h"
#include "download/WebRequest.h"
#include "service/DownLoadConfig.h"
#include "service/NetworkThread.h"
#include "service/StatReporter.h"

void InstallEngine(BOOL (*exitRoutine)()) {
    CVerifyQueue::Instance();  // installs itself as the integrity check
    SetExitRoutine(exitRoutine);
}

void SpeedLimiterJob() {
    CDownLoadConfig& config = CDownLoadConfig::Instance();
    LimiterInput in;
    in.limitEnabled = config.isLimit.load() != 0;
    in.limitKBps = config.speed.load();
    in.hasCurrentTask = CSegmentTable::Instance().HasCurrentTask();
    in.speed = CSpeedMeter::Instance().BytesPerSecond();
    CSpeedLimiter& limiter = CSpeedLimiter::Instance();
    limiter.Refill(in, GetTickCount());
    // The flags are read under the gate's lock: a read that found the
    // allowance spent may have shut the gate since this tick began.
    CWebRequest::Instance().SteerGate([&](bool paused, bool throttled) {
        in.paused = paused;
        in.throttled = throttled;
        return limiter.Decide(in);
    });
}

void SaveProgress() {
    CDownLoadConfig& config = CDownLoadConfig::Instance();
    // Taken first, flushed next, stored last: a count of complete segments
    // or a position never claims bytes that a power cut could still take.
    const auto flush = [] { CSaveFile::Instance().FlushAll(); };
    config.SaveDownloading(flush);
    config.SaveTasking(flush);
}

void AddSpeedLimiterJob() { CTickScheduler::Instance().AddJob(SpeedLimiterJob, 0, 1, kJobSpeedLimit); }

void AddSpeedSampleJob() { CTickScheduler::Instance().AddJob(SpeedSampleJob, 0, 5, kJobSpeedSample); }

void StartTickJobs(std::function<void()> progressJob) {
    CTickScheduler& scheduler = CTickScheduler::Instance();
    scheduler.AddJob(std::move(progressJob), 0, 5, kJobProgress);
    // The posts themselves run on the network thread: a service that holds
    // them must not hold the limiter, the progress or the saves.
    scheduler.AddJob([] { CNetworkThread::Instance().WakeForStatistics(); }, 0, 5, kJobStatistics);
    AddSpeedLimiterJob();
    AddSpeedSampleJob();
    scheduler.AddJob(SaveProgress, 0, 30, kJobSaveDownloading);
    scheduler.Start();
}

void StopEngineForExit() {
    CThreadPool::Instance().Stop();
    CWebRequest::Instance().BeginExit();
    CTickScheduler::Instance().Stop();
    CVerifyQueue::Instance().Stop();
}

bool WaitForEngineToEnd(DWORD timeoutMs) { return CThreadPool::Instance().WaitForWorkers(timeoutMs); }

void TearDownEngine() {
    CSaveFile::Instance().CloseAll();
    CThreadPool::Instance().StopWorkers();
}

int TerminateRemainingWorkers() { return CThreadPool::Instance().TerminateRemainingWorkers(); }
