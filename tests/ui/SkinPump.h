#pragma once
// The message pump of every test that drives skinned windows (ui, windows,
// app): common/MessagePump.h with the framework's pre-translation in front,
// as in the program's own loop.
#include <windows.h>

#include <functional>

#include "common/MessagePump.h"
#include "ui/PaintManagerUI.h"

namespace uitest {

// Runs this thread's pending messages through the framework.
inline void PumpPending() { testsupport::PumpPending(&SkinUI::CPaintManagerUI::TranslateMessage); }

// Pumps until cond holds; false after the (generous) bound.
inline bool PumpUntil(const std::function<bool()>& cond, DWORD timeoutMs = 15000) {
    return testsupport::PumpUntil(cond, timeoutMs, &SkinUI::CPaintManagerUI::TranslateMessage);
}

// Pumps for ms, whatever comes.
inline void PumpFor(DWORD ms) {
    PumpUntil([] { return false; }, ms);
}

}  // namespace uitest
