#include "app/ProgressText.h"

#include <cwchar>

const wchar_t* const kNoSpeedText = L"0KB/S \u5269\u4f59\u65f6\u95f4 00:00:01";  // 剩余时间

namespace {

const wchar_t* const kMoreThanADay = L"\u5927\u4e8e1\u5929";  // 大于1天
const wchar_t* const kZeroSpeedText = L"0KB/S \u5269\u4f59\u65f6\u95f4 \u5927\u4e8e1\u5929";
const wchar_t* const kLineFormat = L"%.2f%ls \u5269\u4f59\u65f6\u95f4 %ls";

template <class... Args>
std::wstring Format(const wchar_t* format, Args... args) {
    wchar_t buf[100] = {0};
    std::swprintf(buf, 100, format, args...);
    return buf;
}

// A shown speed that stays near the player's limit instead of the bursty
// measurement.
uint64_t NearLimit(uint64_t s, int limitKB, const std::function<unsigned()>& nextRandom) {
    uint64_t t = uint64_t(limitKB) * 1000;
    if (s > t + t / 10) s = t + (nextRandom() % 30) * 1000;
    if (s < t - t / 10) {
        // Up to 29 KB below the limit, but never below nothing: under 30 KB/s
        // the difference would wrap round into an absurd speed.
        const uint64_t dip = (nextRandom() % 30) * 1000;
        s = dip < t ? t - dip : t;
    }
    return s;
}

}  // namespace

std::wstring FormatRemaining(uint64_t r) {
    if (r > 86400) return kMoreThanADay;
    uint64_t hours = 0, minutes = 0;
    if (r > 3600) {
        hours = r / 3600;
        r %= 3600;
        minutes = r / 60;
        r %= 60;
    } else if (r > 60) {
        minutes = r / 60;
        r %= 60;
    }
    return Format(L"%02d:%02d:%02d", int(hours), int(minutes), int(r));
}

SpeedTimeText FormatSpeedAndTime(uint64_t total, uint32_t progress, uint64_t speed, bool limitOn, int limitKB,
                                 const std::function<unsigned()>& nextRandom, ProgressTextState& state) {
    SpeedTimeText out;
    uint64_t s = speed;
    if (limitOn && limitKB > 0) s = NearLimit(s, limitKB, nextRandom);
    out.speedUsed = s;

    double value;
    const wchar_t* unit;
    if (s >= 1048576) {
        value = double(s) / 1048576;
        unit = L"MB/S";
    } else if (s >= 1024) {
        value = double(s) / 1024;
        unit = L"KB/S";
    } else {
        value = double(s);
        unit = L"B/S";
    }
    if (s == 0) {
        out.text = kZeroSpeedText;
        return out;
    }

    uint32_t done = progress > 10000 ? 10000 : progress;
    uint64_t remaining = ((total / 10000) * (10000 - done)) / s;
    if (remaining == state.previousRemaining && remaining != 0) ++remaining;
    state.previousRemaining = remaining;
    if (value == state.previousShown) value += 1.0;
    state.previousShown = value;

    out.text = Format(kLineFormat, value, unit, FormatRemaining(remaining).c_str());
    return out;
}

std::wstring FormatSize(uint64_t size) {
    double value = 0;
    const wchar_t* unit = L"B";
    if (size > 1073741824ull) {
        value = double(size) / 1073741824.0;
        unit = L"G";
    } else if (size > 1048576) {
        value = double(size) / 1048576.0;
        unit = L"M";
    } else if (size > 1024) {
        value = double(size) / 1024.0;
        unit = L"KB";
    }
    return Format(L"%.2f%ls", value, unit);
}

std::wstring FormatPercent(uint32_t progress) { return Format(L"%.2f%%", progress / 100.0); }
