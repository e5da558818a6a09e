#pragma once
#include <windows.h>

// Start-up, message loop and the ordered exit sequence of the process.
int RunApplication(HINSTANCE instance);
