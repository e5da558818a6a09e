/*
 * Helpers shared by the window tests: they load the skin package once, find a skin window's
 * controls by name and read their state, and post mouse and key messages as real input would.
 * RecordingOwner is a hidden popup that logs every message at or above WM_USER, so tests can count
 * what a window told its owner. StepScript queues steps and runs them from a 30 ms thread timer
 * while a modal loop or PumpUntil blocks, at most one step per tick. When its time bound passes,
 * it destroys the thread's top-level windows so that a stuck modal loop ends.
 */
#include "WindowsTestSupport.h"

#include <gtest/gtest.h>

#include "ui/OptionUI.h"
#include "ui/PaintManagerUI.h"
#include "ui/SkinPackage.h"
#include "windows/KVMsgBox.h"

namespace wintest {

void EnsureSkinPackage() {
    // The static flag means the package is loaded at most once per process; later calls return at
    // once.
    static bool done = false;
    if (done) return;
    done = true;
    SkinUI::CPaintManagerUI::SetInstance(::GetModuleHandleW(nullptr));
    SkinUI::LoadSkinPackage(::GetModuleHandleW(nullptr));
}

SkinUI::CControlUI* FindControl(SkinUI::WindowImplBase& window, const wchar_t* name) {
    return window.GetPaintManager().FindControl(name);
}

std::wstring ControlText(SkinUI::WindowImplBase& window, const wchar_t* name) {
    SkinUI::CControlUI* control = FindControl(window, name);
    // "<missing>" tells an absent control apart from one with empty text.
    return control ? control->GetText() : L"<missing>";
}

bool IsSelected(SkinUI::WindowImplBase& window, const wchar_t* name) {
    // A missing control, or one that is not an option, reads as not selected.
    auto* option = dynamic_cast<SkinUI::COptionUI*>(FindControl(window, name));
    return option && option->IsSelected();
}

bool IsEnabled(SkinUI::WindowImplBase& window, const wchar_t* name) {
    SkinUI::CControlUI* control = FindControl(window, name);
    return control && control->IsEnabled();
}

namespace {

LPARAM CenterOf(SkinUI::WindowImplBase& window, const wchar_t* name) {
    SkinUI::CControlUI* control = FindControl(window, name);
    // With no such control, the point lies outside the window, so the press hits nothing.
    if (!control) return MAKELPARAM(-1, -1);
    RECT rc = control->GetPos();
    return MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
}

}  // namespace

void PostPress(SkinUI::WindowImplBase& window, const wchar_t* name) {
    // The move comes before the press, as it would with real input.
    LPARAM at = CenterOf(window, name);
    ::PostMessageW(window.GetHWND(), WM_MOUSEMOVE, 0, at);
    ::PostMessageW(window.GetHWND(), WM_LBUTTONDOWN, MK_LBUTTON, at);
}

void PostRelease(SkinUI::WindowImplBase& window, const wchar_t* name) {
    ::PostMessageW(window.GetHWND(), WM_LBUTTONUP, 0, CenterOf(window, name));
}

void Click(SkinUI::WindowImplBase& window, const wchar_t* name) {
    PostPress(window, name);
    // Pumping between the press and the release lets the control handle the press before the
    // release arrives.
    PumpPending();
    PostRelease(window, name);
    PumpPending();
}

void PostKey(HWND hWnd, UINT key) {
    ::PostMessageW(hWnd, WM_KEYDOWN, key, 1);
    ::PostMessageW(hWnd, WM_KEYUP, key, 0xC0000001);
}

HWND NativeEdit(SkinUI::WindowImplBase& window) {
    // This finds only the first direct child of class EditWnd. A hidden edit counts as none,
    // because the field shows it only while open for typing.
    HWND edit = ::FindWindowExW(window.GetHWND(), nullptr, L"EditWnd", nullptr);
    return edit && ::IsWindowVisible(edit) ? edit : nullptr;
}

bool PasteInto(SkinUI::WindowImplBase& window, const std::wstring& text) {
    HWND edit = NativeEdit(window);
    if (!edit) return false;
    ::SendMessageW(edit, EM_SETSEL, 0, -1);
    ::SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    return true;
}

bool TypeInto(SkinUI::WindowImplBase& window, const std::wstring& text) {
    HWND edit = NativeEdit(window);
    if (!edit) return false;
    int length = ::GetWindowTextLengthW(edit);
    ::SendMessageW(edit, EM_SETSEL, length, length);
    // Each character is sent and handled at once at the end of the text, unlike posted characters.
    for (wchar_t ch : text) ::SendMessageW(edit, WM_CHAR, ch, 1);
    return true;
}

namespace {

struct ClassSearch {
    const wchar_t* windowClass;
    HWND found;
};

BOOL CALLBACK MatchClass(HWND hWnd, LPARAM param) {
    auto* search = reinterpret_cast<ClassSearch*>(param);
    wchar_t name[64] = {};
    ::GetClassNameW(hWnd, name, 64);
    if (::IsWindowVisible(hWnd) && lstrcmpW(name, search->windowClass) == 0) {
        search->found = hWnd;
        // Returning FALSE stops the enumeration at the first visible match.
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK DestroyTopLevel(HWND hWnd, LPARAM) {
    ::DestroyWindow(hWnd);
    return TRUE;
}

}  // namespace

HWND FindThreadWindow(const wchar_t* windowClass) {
    ClassSearch search{windowClass, nullptr};
    ::EnumThreadWindows(::GetCurrentThreadId(), &MatchClass, reinterpret_cast<LPARAM>(&search));
    // This returns nullptr when no visible window of that class belongs to this thread.
    return search.found;
}

// ---- RecordingOwner ----

RecordingOwner::RecordingOwner() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &RecordingOwner::Proc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"KvRecordingOwner";
    ::RegisterClassW(&wc);
    hWnd_ = ::CreateWindowExW(0, wc.lpszClassName, L"owner", WS_POPUP, 200, 150, 600, 400, nullptr, nullptr,
                              wc.hInstance, this);
}

RecordingOwner::~RecordingOwner() {
    if (::IsWindow(hWnd_)) ::DestroyWindow(hWnd_);
}

int RecordingOwner::Count(UINT msg) const {
    int n = 0;
    for (UINT m : received_)
        if (m == msg) ++n;
    return n;
}

LRESULT CALLBACK RecordingOwner::Proc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE is the first message that carries the create parameter; messages before it find
    // no owner and are not recorded.
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<LPCREATESTRUCTW>(lParam);
        ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* self = reinterpret_cast<RecordingOwner*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    // Only messages at or above WM_USER are recorded, so system traffic does not change the
    // counts.
    if (self && msg >= WM_USER) self->received_.push_back(msg);
    return ::DefWindowProcW(hWnd, msg, wParam, lParam);
}

// ---- StepScript ----

namespace {
StepScript* runningScript = nullptr;
}

StepScript& StepScript::Then(Step step) {
    steps_.push_back(std::move(step));
    return *this;
}

StepScript& StepScript::Do(std::function<void()> action) {
    // A Do step always reports success, so the script moves on at the next tick.
    return Then([action] {
        action();
        return true;
    });
}

StepScript& StepScript::ThenClick(SkinUI::WindowImplBase& window, const wchar_t* name) {
    Do([&window, name] { PostPress(window, name); });
    // The press and the release happen on separate ticks, so the press is handled before the
    // release is posted.
    return Do([&window, name] { PostRelease(window, name); });
}

StepScript& StepScript::ThenMessageBox(const std::wstring& expectedText) {
    auto box = [] { return CKVMsgBox::FromWindow(FindThreadWindow(L"CSkinMsgBox")); };
    WaitFor([box] { return box() != nullptr; });
    // The box is looked up again at each step, because it exists only between the waits.
    Do([box, expectedText] {
        EXPECT_EQ(expectedText, box()->Message());
        PostPress(*box(), L"butLeft");
    });
    Do([box] { PostRelease(*box(), L"butLeft"); });
    return WaitFor([box] { return box() == nullptr; });
}

void CALLBACK StepScript::OnTimer(HWND, UINT, UINT_PTR, DWORD) {
    if (runningScript) runningScript->Tick();
}

void StepScript::Tick() {
    // inTick_ stops re-entry when a step runs a modal loop that pumps this timer again; after
    // expiry, nothing more runs.
    if (inTick_ || expired_) return;
    // Unsigned subtraction keeps the elapsed time right across a GetTickCount wrap.
    if (::GetTickCount() - start_ > bound_) {
        // Give up (steps stuck, or a window that never closes): end every
        // modal loop by destroying the windows under test.
        expired_ = true;
        ::EnumThreadWindows(::GetCurrentThreadId(), &DestroyTopLevel, 0);
        return;
    }
    if (Done()) return;
    inTick_ = true;
    // A step that returns false is retried on the next tick.
    if (steps_[next_]()) ++next_;
    inTick_ = false;
}

bool StepScript::RunWhile(const std::function<void()>& blocking, DWORD boundMs) {
    start_ = ::GetTickCount();
    bound_ = boundMs;
    runningScript = this;
    // A thread timer with no window fires through whatever message loop the blocking call runs.
    UINT_PTR timer = ::SetTimer(nullptr, 0, 30, &StepScript::OnTimer);
    blocking();
    ::KillTimer(nullptr, timer);
    runningScript = nullptr;
    // Success needs every step done before the bound ran out.
    return Done() && !expired_;
}

bool StepScript::Run(DWORD boundMs) {
    // PumpUntil gets 5000 ms extra, so the timer's own expiry comes first and ends the script.
    return RunWhile([&] { PumpUntil([&] { return Done() || expired_; }, boundMs + 5000); }, boundMs);
}

}  // namespace wintest
