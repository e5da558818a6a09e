#include "download/ReachabilityPoll.h"

#include "base/AppMessages.h"
#include "download/EngineLinks.h"
#include "download/TickScheduler.h"

namespace {
constexpr int32_t kPollPeriod = 20;  // 2 s
}

bool StartReachabilityPoll() {
    // Counter at the period: the first check runs at the next tick.
    return CTickScheduler::Instance().AddJobIfAbsent(ReachabilityPollJob, kPollPeriod, kPollPeriod,
                                                     kJobReachability);
}

void ReachabilityPollJob() {
    const bool reachable = ServiceReachable();
    PostToMainWindow(WM_NETWORK_STATE, 0, reachable ? 1 : 0);
    if (reachable) CTickScheduler::Instance().RemoveJob(kJobReachability);
}
