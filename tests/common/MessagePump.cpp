/*
 * PumpPending drains this thread's queue, offering each message to the optional hook before
 * translating and dispatching it; PumpUntil alternates that drain with its condition check and a
 * short wait.
 */
#include "common/MessagePump.h"

namespace testsupport {

void PumpPending(PreTranslate preTranslate) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) continue;
        if (preTranslate && preTranslate(&msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

bool PumpUntil(const std::function<bool()>& cond, DWORD timeoutMs, PreTranslate preTranslate) {
    const DWORD start = GetTickCount();
    for (;;) {
        PumpPending(preTranslate);
        if (cond()) return true;
        // Unsigned subtraction keeps the elapsed time right across the tick count's wrap.
        if (GetTickCount() - start > timeoutMs) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

}  // namespace testsupport
