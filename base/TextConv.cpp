#include "base/TextConv.h"

#include <windows.h>

namespace {

std::string FromWide(UINT codePage, const std::wstring& text) {
    if (text.empty()) return std::string();
    int needed = WideCharToMultiByte(codePage, 0, text.data(), (int)text.size(), nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return std::string();
    std::string out(needed, '\0');
    int written = WideCharToMultiByte(codePage, 0, text.data(), (int)text.size(), &out[0], needed, nullptr, nullptr);
    if (written <= 0) return std::string();
    out.resize(written);
    return out;
}

std::wstring ToWide(UINT codePage, const std::string& text) {
    if (text.empty()) return std::wstring();
    int needed = MultiByteToWideChar(codePage, 0, text.data(), (int)text.size(), nullptr, 0);
    if (needed <= 0) return std::wstring();
    std::wstring out(needed, L'\0');
    int written = MultiByteToWideChar(codePage, 0, text.data(), (int)text.size(), &out[0], needed);
    if (written <= 0) return std::wstring();
    out.resize(written);
    return out;
}

}  // namespace

std::string WideToAnsi(const std::wstring& text) { return FromWide(CP_ACP, text); }
std::wstring AnsiToWide(const std::string& text) { return ToWide(CP_ACP, text); }
std::wstring Utf8ToWide(const std::string& text) { return ToWide(CP_UTF8, text); }
std::string WideToUtf8(const std::wstring& text) { return FromWide(CP_UTF8, text); }
std::string AnsiToUtf8(const std::string& text) { return WideToUtf8(AnsiToWide(text)); }

bool AnsiCodePageHolds(const std::wstring& text) { return AnsiToWide(WideToAnsi(text)) == text; }
