#pragma once
// The periodic job that sends the main window its progress and the
// speed/time line every 500 ms (tick scheduler job 1).
void ProgressJob();
