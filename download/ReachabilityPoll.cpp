#include "download/ReachabilityPoll.h"

#include <atomic>

#include "base/AppMessages.h"
#include "download/EngineLinks.h"
#include "download/TickScheduler.h"
#include "service/NetworkThread.h"

namespace {
constexpr int32_t kPollPeriod = 20;  // 2 s
// One check at a time: a service that holds its answer must not pile up
// checks behind it, one every period.
std::atomic<LONG> g_checkPending{0};
}  // namespace

bool StartReachabilityPoll() {
    // Counter at the period: the first check runs at the next tick.
    return CTickScheduler::Instance().AddJobIfAbsent(ReachabilityPollJob, kPollPeriod, kPollPeriod,
                                                     kJobReachability);
}

void ReachabilityPollJob() {
    if (g_checkPending.exchange(1) != 0) return;
    // The tick thread never waits on the network: the check runs on the
    // network thread, which reports to the window.
    CNetworkThread::Instance().Post([] {
        const bool reachable = ServiceReachable();
        if (reachable) CTickScheduler::Instance().RemoveJob(kJobReachability);
        PostToMainWindow(WM_NETWORK_STATE, 0, reachable ? 1 : 0);
        g_checkPending.store(0);
    });
}
