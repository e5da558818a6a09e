#pragma once
#include <windows.h>

namespace SkinUI {

// Installs resource "ZIP" 110 of the resource module as the framework's
// package (read in place, not copied). Without it, layouts and images are
// read as loose files from the resource path. Returns whether it was found.
bool LoadSkinPackage(HINSTANCE instance);

}  // namespace SkinUI
