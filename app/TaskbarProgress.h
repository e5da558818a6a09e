#pragma once
// The download's progress on the window's taskbar button (ITaskbarList3),
// available once the shell sent "TaskbarButtonCreated". Where the interface
// is missing (older systems, a shell without it) nothing is shown and
// nothing fails.
#include <windows.h>

#include <shobjidl.h>

#include <cstdint>
#include <functional>

enum class TaskbarState { kNone, kNormal, kPaused, kError };

class CTaskbarProgress {
public:
    CTaskbarProgress() = default;
    ~CTaskbarProgress();
    CTaskbarProgress(const CTaskbarProgress&) = delete;
    CTaskbarProgress& operator=(const CTaskbarProgress&) = delete;

    // The button exists (again): the interface is made and the last state shown on it.
    void Attach(HWND window);
    // progress in hundredths of a percent; only a change reaches the shell.
    void Show(TaskbarState state, uint32_t progress);

    // Tests only: what makes the interface (null: the shell's CLSID_TaskbarList).
    using Factory = std::function<ITaskbarList3*()>;
    static void SetFactoryForTest(Factory factory);

private:
    void Apply();

    HWND window_ = nullptr;
    ITaskbarList3* list_ = nullptr;
    TaskbarState state_ = TaskbarState::kNone;
    uint32_t progress_ = 0;
    bool shown_ = false;  // state_ and progress_ are on the button
};
