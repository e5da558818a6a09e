/*
 * Holds one installed check in an atomic pointer; queuing forwards the path to it, or does nothing
 * while none is installed.
 */
#include "service/IntegrityCheck.h"

#include <atomic>

namespace {
std::atomic<IIntegrityCheck*> g_check{nullptr};
}

void SetIntegrityCheck(IIntegrityCheck* check) { g_check.store(check); }

void QueueIntegrityCheck(const std::wstring& finalPath) {
    if (IIntegrityCheck* check = g_check.load()) check->Enqueue(finalPath);
}
