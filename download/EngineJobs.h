#pragma once
// The engine's periodic jobs and its part of the start-up and exit sequence.

#include <windows.h>

// Start-up: files the address service finds complete go to the digest check
// from now on, and a transfer failing during shutdown runs exitRoutine
// (RunExitProcedure).
void InstallEngine(BOOL (*exitRoutine)());

// Job 3: applies the speed limit to the run gate.
void SpeedLimiterJob();

// Adds the engine's jobs (3 speed limiter, 5 speed sample) to the scheduler.
// The main window adds its own (1 progress, 2 statistics, 6 save) around them
// in the order 1, 2, 3, 5, 6.
void AddSpeedLimiterJob();
void AddSpeedSampleJob();

// The shutdown stop routine's engine part: the pool stops, held transfers
// wake and save, the scheduler and the digest thread end. Waits for nothing.
void StopEngineForExit();
// After the grace period at process exit: ends workers still running and
// closes the output files (their ".temp" files stay for the next run).
void TearDownEngine();
