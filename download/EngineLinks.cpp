/*
 * Forwards engine reports to the statistics and address services, and keeps the exit routine in
 * one atomic pointer.
 */
#include "download/EngineLinks.h"

#include <atomic>

#include "service/AddressService.h"
#include "service/StatReporter.h"

namespace {
std::atomic<BOOL (*)()> g_exitRoutine{nullptr};
}  // namespace

void ReportEngineException(int level, const std::wstring& message) { ReportException(level, message); }

void SetExitRoutine(BOOL (*routine)()) { g_exitRoutine.store(routine); }

void RunExitRoutine() {
    // Until a routine is stored this does nothing; the routine's result is dropped.
    if (auto routine = g_exitRoutine.load()) routine();
}

bool ServiceReachable() { return CheckServiceReachable(); }
