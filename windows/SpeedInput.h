#pragma once
// The speed field shared by the settings dialog and the exit prompt: what it
// keeps of typed text and how a limit typed into it is checked. Free of
// window calls.
#include <string>

// Shown when the limit is on and the field is empty or out of range.
extern const wchar_t* const kSpeedMissingText;  // "请输入下载速度(1~1024)"
extern const wchar_t* const kSpeedRangeText;    // "下载速度为1~1024"

constexpr int kMinSpeedLimit = 1;     // KB/s
constexpr int kMaxSpeedLimit = 1024;  // KB/s

// The leading run of digits "0".."9" of a text; a text of digits only comes
// back unchanged.
std::wstring LeadingDigits(const std::wstring& text);

// The text with the full-width digits of an input method in full-width mode
// ("０".."９") turned into "0".."9".
std::wstring NarrowDigits(const std::wstring& text);

// True when the field must be given the filtered text (it holds a non-digit,
// or a full-width digit, which is kept as its plain one).
bool NeedsSpeedFilter(const std::wstring& text, std::wstring& filtered);

// What a character typed into the field becomes: a digit (a full-width one
// as its plain digit), a control character (Backspace, Ctrl+V, ...) as it
// is, anything else 0: refused.
wchar_t SpeedFieldChar(wchar_t ch);

// The field's value stepped by `delta` (the arrow keys), kept within the
// limit's range.
int SteppedSpeed(const std::wstring& text, int delta);

// The decimal value of the text's leading digits; 0 when there are none.
// Saturates instead of overflowing on a long run of digits.
int SpeedValue(const std::wstring& text);

enum class SpeedCheck {
    kOk,
    kMissing,     // limit on, empty field
    kOutOfRange,  // limit on, value outside 1..1024
};

// Checks a field whose limit is on; the message to show for a failure.
SpeedCheck CheckSpeedLimit(const std::wstring& text);
const wchar_t* SpeedCheckMessage(SpeedCheck check);
