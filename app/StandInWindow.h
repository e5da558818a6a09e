#pragma once
#include <windows.h>

// A plain native window titled "KVGAME_QX_DLG" that stands in for the skinned
// main window until that exists: it answers the activation message, hides on
// close unless the exit was requested, and ends the message loop when
// destroyed.
class CStandInWindow {
public:
    bool Create(HINSTANCE instance);
    HWND hwnd() const { return hwnd_; }

private:
    static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    HWND hwnd_ = nullptr;
};
