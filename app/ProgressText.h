#pragma once
// Texts of the main window's progress display, as pure functions so that the
// edge cases can be checked without a window.
#include <cstdint>
#include <string>

// bytesPerSecond: the speed the meter measured over its window, never a
// figure made from the limit. progress is in hundredths of a percent; the
// remaining time follows from the speed.
std::wstring FormatSpeedAndTime(uint64_t total, uint32_t progress, uint64_t bytesPerSecond);

// "hh:mm:ss" or "大于1天", from whole seconds.
std::wstring FormatRemaining(uint64_t seconds);

// Text of the game size label: "1.50G", "1024.00KB", "0.00B".
std::wstring FormatSize(uint64_t size);

// Percent label: progress / 100 with two decimals and "%".
std::wstring FormatPercent(uint32_t progress);

// What the speed line says while bytes are not flowing.
enum class LineState {
    kConnecting,     // the service has not answered yet
    kPaused,         // the player paused
    kServiceAway,    // the game service or the network cannot be reached
    kServerFailing,  // the file server refuses or fails; the workers retry
    kDiskFull,       // the download folder's volume is full
    kVerifying,      // the digest check runs; with the percentage checked
    kFetchingAgain,  // a file failed its digest check and is fetched again
};
std::wstring StateLineText(LineState state, uint32_t percentChecked = 0);

// Shown when a progress message carries no text.
extern const wchar_t* const kNoSpeedText;
