#include "windows/ExitRequest.h"

#if __has_include("service/StatReporter.h")
#include "service/StatReporter.h"

void RequestProgramExit() { CStatReporter::Instance().exitRequested = 1; }
bool ProgramExitRequested() { return CStatReporter::Instance().exitRequested != 0; }

#else
// Until the statistics reporter, which owns the flag, is part of the build.
#include <atomic>

namespace {
std::atomic<int> exitRequested{0};
}

void RequestProgramExit() { exitRequested = 1; }
bool ProgramExitRequested() { return exitRequested != 0; }

#endif
