/*
 * Holds the window-free rules of the speed field: turning full-width digits into plain ones,
 * keeping the leading run of digits, converting it to an int that saturates, and checking it
 * against the 1 to 1024 limit. SpeedField applies the character and text rules while the user
 * types; the settings dialog calls CheckSpeedLimit and SpeedCheckMessage when applying.
 */
#include "windows/SpeedInput.h"

#include <climits>

const wchar_t* const kSpeedMissingText = L"请输入下载速度(1~1024)";
const wchar_t* const kSpeedRangeText = L"下载速度为1~1024";

namespace {

bool IsDigit(wchar_t ch) { return ch >= L'0' && ch <= L'9'; }
bool IsFullWidthDigit(wchar_t ch) { return ch >= 0xFF10 && ch <= 0xFF19; }
// The full-width digits are contiguous, so the offset from the full-width zero gives the plain
// digit.
wchar_t NarrowDigit(wchar_t ch) { return IsFullWidthDigit(ch) ? static_cast<wchar_t>(L'0' + (ch - 0xFF10)) : ch; }

}  // namespace

std::wstring LeadingDigits(const std::wstring& text) {
    size_t n = 0;
    while (n < text.size() && IsDigit(text[n])) ++n;
    return text.substr(0, n);
}

std::wstring NarrowDigits(const std::wstring& text) {
    std::wstring narrow = text;
    for (wchar_t& ch : narrow) ch = NarrowDigit(ch);
    return narrow;
}

bool NeedsSpeedFilter(const std::wstring& text, std::wstring& filtered) {
    filtered = LeadingDigits(NarrowDigits(text));
    // E.g. "１２x" gives "12", which differs from the text, so true; "12" gives false.
    return filtered != text;
}

wchar_t SpeedFieldChar(wchar_t ch) {
    // Control characters pass, so Backspace and clipboard shortcuts still reach the box.
    if (ch < 0x20 || ch == 0x7F) return ch;
    ch = NarrowDigit(ch);
    return IsDigit(ch) ? ch : 0;
}

int SteppedSpeed(const std::wstring& text, int delta) {
    // Widened, so INT_MAX from SpeedValue plus a step cannot overflow before the clamp; an empty
    // text plus 1 gives 1.
    long long value = static_cast<long long>(SpeedValue(text)) + delta;
    if (value < kMinSpeedLimit) return kMinSpeedLimit;
    if (value > kMaxSpeedLimit) return kMaxSpeedLimit;
    return static_cast<int>(value);
}

int SpeedValue(const std::wstring& text) {
    long long value = 0;
    for (wchar_t ch : LeadingDigits(text)) {
        // Stops at INT_MAX, e.g. twelve nines give INT_MAX, which CheckSpeedLimit still rejects as
        // out of range.
        value = value * 10 + (ch - L'0');
        if (value > INT_MAX) return INT_MAX;
    }
    return static_cast<int>(value);
}

SpeedCheck CheckSpeedLimit(const std::wstring& text) {
    // A non-empty text without leading digits gives 0 and counts as out of range, not missing.
    if (text.empty()) return SpeedCheck::kMissing;
    int value = SpeedValue(text);
    if (value < kMinSpeedLimit || value > kMaxSpeedLimit) return SpeedCheck::kOutOfRange;
    return SpeedCheck::kOk;
}

const wchar_t* SpeedCheckMessage(SpeedCheck check) {
    switch (check) {
    case SpeedCheck::kMissing: return kSpeedMissingText;
    case SpeedCheck::kOutOfRange: return kSpeedRangeText;
    default: return L"";
    }
}
