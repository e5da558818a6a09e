#include "windows/SpeedInput.h"

#include <climits>

const wchar_t* const kSpeedMissingText = L"请输入下载速度(1~1024)";
const wchar_t* const kSpeedRangeText = L"下载速度为1~1024";

namespace {

bool IsDigit(wchar_t ch) { return ch >= L'0' && ch <= L'9'; }

}  // namespace

std::wstring LeadingDigits(const std::wstring& text) {
    size_t n = 0;
    while (n < text.size() && IsDigit(text[n])) ++n;
    return text.substr(0, n);
}

bool NeedsSpeedFilter(const std::wstring& text, std::wstring& filtered) {
    filtered = LeadingDigits(text);
    return filtered.size() != text.size();
}

int SpeedValue(const std::wstring& text) {
    long long value = 0;
    for (wchar_t ch : LeadingDigits(text)) {
        value = value * 10 + (ch - L'0');
        if (value > INT_MAX) return INT_MAX;
    }
    return static_cast<int>(value);
}

SpeedCheck CheckSpeedLimit(const std::wstring& text) {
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
