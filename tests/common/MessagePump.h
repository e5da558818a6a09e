#pragma once
// This thread's message pump for tests that drive windows: it runs messages
// the way the program's loop does, with an optional pre-translation step in
// front (the skinned framework's, see ui/SkinPump.h), so that the common
// sources stay free of the framework.
#include <windows.h>

#include <functional>

namespace testsupport {

// Takes a message before TranslateMessage/DispatchMessage; true when it
// handled the message itself.
using PreTranslate = bool (*)(MSG*);

// Runs every message pending for this thread. A quit message is dropped: the
// tests' thread has no outer loop for it to end, and a quit kept pending
// would hold back every paint and timer message after it.
void PumpPending(PreTranslate preTranslate);
// Pumps until cond holds (checked after each round) or timeoutMs passes.
bool PumpUntil(const std::function<bool()>& cond, DWORD timeoutMs, PreTranslate preTranslate);

}  // namespace testsupport
