#pragma once
// The engine's periodic jobs and its part of the start-up and exit sequence.

#include <windows.h>

#include <functional>

// Start-up: files the address service finds complete go to the digest check
// from now on, and a transfer failing during shutdown runs exitRoutine
// (RunExitProcedure).
void InstallEngine(BOOL (*exitRoutine)());

// Job 3: applies the speed limit to the run gate.
void SpeedLimiterJob();

// Adds the engine's jobs (3 speed limiter, 5 speed sample) to the scheduler.
void AddSpeedLimiterJob();
void AddSpeedSampleJob();
// Stores the current task's count of complete segments and every worker's
// position inside its segment, each after the files are flushed.
void SaveProgress();
// Once per process, at the main window's initialisation: adds jobs 1 (the
// given progress routine), 2 (wakes the network thread for the statistics),
// 3, 5 and 6 (SaveProgress)
// in this order and starts the scheduler's thread.
void StartTickJobs(std::function<void()> progressJob);

// The shutdown stop routine's engine part: the pool stops, held transfers
// wake and save, the scheduler and the digest thread end. Waits for nothing.
void StopEngineForExit();
// Process exit, after the message loop: waits up to timeoutMs for the
// workers, already told to stop, to end by themselves; true when they did.
bool WaitForEngineToEnd(DWORD timeoutMs);
// Closes the output files (their ".temp" files stay for the next run) and
// frees what the ended workers used. Workers still running are left alone.
void TearDownEngine();
// The last resort after TearDownEngine: terminates the workers still
// running; afterwards the process must end without taking a lock or heap
// memory. Returns how many were terminated.
int TerminateRemainingWorkers();
