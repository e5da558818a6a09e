#pragma once
#include <windows.h>

// Start-up, message loop and the ordered exit sequence of the process.
int RunApplication(HINSTANCE instance);

// Hands the UI framework the skin package embedded as resource "ZIP" 110;
// without it the framework looks for loose layout files.
void LoadSkinPackage(HINSTANCE instance);
