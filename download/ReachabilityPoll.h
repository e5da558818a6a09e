#pragma once
// Tick job 4: while the game service does not answer, it is asked every
// 2 seconds and the main window hears each answer.

// Starts the poll unless it is already pending; true when it was started.
bool StartReachabilityPoll();
// The poll itself: has the network thread ask the service and post
// WM_NETWORK_STATE; the job is removed once the service answered.
void ReachabilityPollJob();
