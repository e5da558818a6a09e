/*
 * Keeps the wanted taskbar state and value, and pushes them to ITaskbarList3 only when they
 * changed or the button was made again. Show records the state and clears shown_. Apply writes it
 * once list_ and window_ exist, so a Show made before Attach is applied by the first Attach. A
 * test factory, held in a function-local static, replaces the COM creation.
 */
#include "app/TaskbarProgress.h"

namespace {

CTaskbarProgress::Factory& TestFactory() {
    static CTaskbarProgress::Factory factory;
    return factory;
}

ITaskbarList3* MakeTaskbarList() {
    if (TestFactory()) return TestFactory()();
    ITaskbarList3* list = nullptr;
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                reinterpret_cast<void**>(&list))))
        return nullptr;
    // An interface whose HrInit fails is released and treated as missing, so Apply does nothing.
    if (FAILED(list->HrInit())) {
        list->Release();
        return nullptr;
    }
    return list;
}

TBPFLAG FlagOf(TaskbarState state) {
    switch (state) {
    case TaskbarState::kNone: return TBPF_NOPROGRESS;
    case TaskbarState::kNormal: return TBPF_NORMAL;
    case TaskbarState::kPaused: return TBPF_PAUSED;
    case TaskbarState::kError: return TBPF_ERROR;
    }
    return TBPF_NOPROGRESS;
}

}  // namespace

CTaskbarProgress::~CTaskbarProgress() {
    if (list_) list_->Release();
}

void CTaskbarProgress::SetFactoryForTest(Factory factory) { TestFactory() = std::move(factory); }

void CTaskbarProgress::Attach(HWND window) {
    window_ = window;
    // The interface is made once; a later Attach for a re-created button reuses it.
    if (!list_) list_ = MakeTaskbarList();
    shown_ = false;  // a button made again (Explorer restarted) shows nothing yet
    Apply();
}

void CTaskbarProgress::Show(TaskbarState state, uint32_t progress) {
    // Outside kNormal only the state counts: kPaused at 4000 followed by kPaused at 4100 sends
    // nothing, and progress_ keeps 4000.
    if (shown_ && state == state_ && (state != TaskbarState::kNormal || progress == progress_)) return;
    state_ = state;
    progress_ = progress;
    shown_ = false;
    Apply();
}

void CTaskbarProgress::Apply() {
    if (!list_ || !window_ || shown_) return;
    list_->SetProgressState(window_, FlagOf(state_));
    // A paused or failing button keeps the value it had: the bar shows where it stopped.
    if (state_ != TaskbarState::kNone) list_->SetProgressValue(window_, progress_, 10000);
    shown_ = true;
}
