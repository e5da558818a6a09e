#pragma once
// The few functions of oleacc.dll the framework uses, reached through a table
// filled from the system folder at first use: oleacc is no KnownDLL, so an
// import by name would let a planted copy beside the program load first.
#include <windows.h>

#include <oleacc.h>

namespace SkinUI {

struct OleaccApi {
    HRESULT(WINAPI* CreateStdAccessibleObject)(HWND, LONG, REFIID, void**) = nullptr;
    LRESULT(WINAPI* LresultFromObject)(REFIID, WPARAM, LPUNKNOWN) = nullptr;
    HRESULT(WINAPI* AccessibleObjectFromWindow)(HWND, DWORD, REFIID, void**) = nullptr;
    bool loaded = false;
};

// Functions that could not be found fail with E_FAIL (0 for LresultFromObject).
const OleaccApi& Oleacc();

}  // namespace SkinUI
