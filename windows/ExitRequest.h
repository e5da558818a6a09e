#pragma once
// The process-wide "the user chose to quit" flag, as the secondary windows
// see it: the main window quits on the exit prompt's message when it is set.

void RequestProgramExit();
bool ProgramExitRequested();
