#pragma once
// Tick job 4: while the game service does not answer, it is asked every
// 2 seconds and the main window hears each answer.

// Starts the poll unless it is already pending; true when it was started.
bool StartReachabilityPoll();
// The poll itself: asks the service and posts WM_NETWORK_STATE; removes
// itself once the service answered.
void ReachabilityPollJob();
