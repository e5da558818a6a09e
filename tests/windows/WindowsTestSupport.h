#pragma once
// Driving the secondary windows under test with real messages: the skin
// package, a pump that pre-translates like the program's loop, clicks and
// typing, a recording owner window, and steps run from inside modal loops.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/ControlUI.h"
#include "ui/SkinPump.h"
#include "ui/WindowImplBase.h"

namespace wintest {

// Installs the skin package carried by the test executable (once).
void EnsureSkinPackage();

using uitest::PumpPending;
using uitest::PumpUntil;

SkinUI::CControlUI* FindControl(SkinUI::WindowImplBase& window, const wchar_t* name);
std::wstring ControlText(SkinUI::WindowImplBase& window, const wchar_t* name);
bool IsSelected(SkinUI::WindowImplBase& window, const wchar_t* name);
bool IsEnabled(SkinUI::WindowImplBase& window, const wchar_t* name);

// The left button pressed or released over a named control (posted only,
// so that they can be used from steps inside modal loops).
void PostPress(SkinUI::WindowImplBase& window, const wchar_t* name);
void PostRelease(SkinUI::WindowImplBase& window, const wchar_t* name);
// Press and release, each run before the next, as real input would be.
void Click(SkinUI::WindowImplBase& window, const wchar_t* name);
// Posts a key press (down and up) to a window.
void PostKey(HWND hWnd, UINT key);

// The native edit box open over a window's edit control, or null.
HWND NativeEdit(SkinUI::WindowImplBase& window);
// Replaces the native box's whole text with `text`, like a paste over a
// selection (sent, so usable inside steps).
bool PasteInto(SkinUI::WindowImplBase& window, const std::wstring& text);
// Types `text` at the end of the field, character by character.
bool TypeInto(SkinUI::WindowImplBase& window, const std::wstring& text);

// The visible top-level window of this thread with the given class, or null.
HWND FindThreadWindow(const wchar_t* windowClass);

// A hidden plain window that records the messages posted to it.
class RecordingOwner {
public:
    RecordingOwner();
    ~RecordingOwner();
    RecordingOwner(const RecordingOwner&) = delete;
    RecordingOwner& operator=(const RecordingOwner&) = delete;
    HWND hwnd() const { return hWnd_; }
    int Count(UINT msg) const;
    void Clear() { received_.clear(); }

private:
    static LRESULT CALLBACK Proc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
    HWND hWnd_ = nullptr;
    std::vector<UINT> received_;
};

// Steps run one after another on this thread's timer, so they also run
// inside modal loops (message boxes, modal dialogs). A step returns true when
// it is done; the next starts on a later tick.
class StepScript {
public:
    using Step = std::function<bool()>;
    StepScript& Then(Step step);
    // Waits for the condition.
    StepScript& WaitFor(std::function<bool()> cond) { return Then(std::move(cond)); }
    // Runs an action once.
    StepScript& Do(std::function<void()> action);
    // Press and release on a named control, on two ticks.
    StepScript& ThenClick(SkinUI::WindowImplBase& window, const wchar_t* name);
    // Waits for the message box, checks its text, closes it with "确定".
    StepScript& ThenMessageBox(const std::wstring& expectedText);
    // Runs `blocking` (which returns when the windows under test are done)
    // while the steps run. False when the steps did not all finish, or
    // `blocking` did not return, within the bound; then every window of the
    // thread is destroyed to end the run.
    bool RunWhile(const std::function<void()>& blocking, DWORD boundMs = 30000);
    // Pumps until every step has run.
    bool Run(DWORD boundMs = 30000);
    bool Done() const { return next_ >= steps_.size(); }

private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD);
    void Tick();

    std::vector<Step> steps_;
    size_t next_ = 0;
    DWORD start_ = 0;
    DWORD bound_ = 0;
    bool expired_ = false;
    bool inTick_ = false;
};

}  // namespace wintest
