/*
 * Turns raw counts into the main window's labels: speeds scaled to B/S, KB/S or MB/S, remaining
 * time as hh:mm:ss, sizes in B, KB, M or G, percentages from hundredths, and fixed lines for
 * states in which no bytes flow. Every numeric label is written by Format into a fixed buffer of
 * 100 wide characters. The speed line works on the same progress scale of 10000 that FormatPercent
 * divides by 100.
 */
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

}  // namespace

// Example: 238 s is over 60 but not over 3600, so it gives 3 minutes and 58 seconds, "00:03:58".
// Anything over 86400 s gets the fixed kMoreThanADay text.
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

std::wstring FormatSpeedAndTime(uint64_t total, uint32_t progress, uint64_t s) {
    // A zero speed would divide by zero below, so it gets the fixed zero-speed line instead.
    if (s == 0) return kZeroSpeedText;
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
    // Progress above 10000 is capped so that 10000 - done cannot wrap.
    const uint32_t done = progress > 10000 ? 10000 : progress;
    // The remaining bytes are estimated from the total in 1/10000 steps and then divided by the
    // speed. For example, a total of 1,000,000,000 at progress 5000 and 2,097,152 B/s gives 100000
    // * 5000 / 2097152 = 238 s, shown as "2.00MB/S" and "00:03:58".
    const uint64_t remaining = ((total / 10000) * (10000 - done)) / s;
    return Format(kLineFormat, value, unit, FormatRemaining(remaining).c_str());
}

std::wstring StateLineText(LineState state, uint32_t percentChecked) {
    switch (state) {
    case LineState::kConnecting:
        return L"\u6b63\u5728\u8fde\u63a5\u670d\u52a1\u5668\u2026";  // 正在连接服务器…
    case LineState::kPaused: return L"\u5df2\u6682\u505c";           // 已暂停
    case LineState::kServiceAway:
        return L"\u7f51\u7edc\u8fde\u63a5\u4e2d\u65ad\uff0c\u6b63\u5728\u91cd\u8bd5\u2026";  // 网络连接中断，正在重试…
    case LineState::kServerFailing:
        return L"\u670d\u52a1\u5668\u7e41\u5fd9\uff0c\u6b63\u5728\u91cd\u8bd5\u2026";  // 服务器繁忙，正在重试…
    case LineState::kDiskFull:
        return L"\u78c1\u76d8\u7a7a\u95f4\u4e0d\u8db3\uff0c\u5df2\u6682\u505c";  // 磁盘空间不足，已暂停
    case LineState::kVerifying:
        // A percentChecked above 100 is shown as 100.
        return Format(L"\u6b63\u5728\u6821\u9a8c\u6587\u4ef6\u2026 %u%%",
                      unsigned(percentChecked > 100 ? 100 : percentChecked));  // 正在校验文件… N%
    case LineState::kFetchingAgain:
        // 文件校验未通过，正在重新下载
        return L"\u6587\u4ef6\u6821\u9a8c\u672a\u901a\u8fc7\uff0c\u6b63\u5728\u91cd\u65b0\u4e0b\u8f7d";
    }
    // Reached only for a value outside the enumeration.
    return L"";
}

// The thresholds are strict: exactly 1048576 bytes is not yet M and shows as "1024.00KB".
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

// 5000 hundredths of a percent give "50.00%".
std::wstring FormatPercent(uint32_t progress) { return Format(L"%.2f%%", progress / 100.0); }
