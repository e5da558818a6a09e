#pragma once
// Tells the statistics service about every start, and once about the first
// start on this machine ("firstRun" = "1" in the program's settings key).
void CheckFirstRun();
