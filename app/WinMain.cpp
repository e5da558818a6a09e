#include <windows.h>

#include "app/AppMain.h"

// The command line is not read: a start from the autorun entry ("auto")
// behaves exactly like a start by the player.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) { return RunApplication(instance); }
