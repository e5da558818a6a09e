#pragma once
// Texts of the main window's progress display, as pure functions so that the
// edge cases can be checked without a window.
#include <cstdint>
#include <functional>
#include <string>

// The previous-value cells that keep the speed/time line changing between
// two updates. Owned by the progress job's thread.
struct ProgressTextState {
    uint64_t previousRemaining = 0;
    double previousShown = 0.0;
};

struct SpeedTimeText {
    std::wstring text;
    uint64_t speedUsed = 0;  // bytes per second after the limit-near adjustment
};

// speed: the measured speed (bytes per 1,024 ms, shown as bytes per second).
// limitKB > 0 with limitOn keeps the shown speed near the limit, using
// nextRandom for the jitter. progress is in hundredths of a percent.
SpeedTimeText FormatSpeedAndTime(uint64_t total, uint32_t progress, uint64_t speed, bool limitOn, int limitKB,
                                 const std::function<unsigned()>& nextRandom, ProgressTextState& state);

// "hh:mm:ss" or "大于1天", from whole seconds.
std::wstring FormatRemaining(uint64_t seconds);

// Text of the game size label: "1.50G", "1024.00KB", "0.00B".
std::wstring FormatSize(uint64_t size);

// Percent label: progress / 100 with two decimals and "%".
std::wstring FormatPercent(uint32_t progress);

// Shown when a progress message carries no text.
extern const wchar_t* const kNoSpeedText;
