#include "base/TextConv.h"

#include <windows.h>

namespace {

// Best-fit mapping would store a look-alike of what was checked (a full-width
// backslash becomes '\\' under 1252, a yen sign under 932): characters the
// code page lacks become its default character instead, which the round trip
// below then notices. UTF-8 accepts neither the flag nor the used-default
// question.
std::string FromWide(UINT codePage, const std::wstring& text, bool* usedDefault = nullptr) {
    if (usedDefault) *usedDefault = false;
    if (text.empty()) return std::string();
    const bool ansi = codePage != CP_UTF8;
    const DWORD flags = ansi ? WC_NO_BEST_FIT_CHARS : 0;
    BOOL defaulted = FALSE;
    BOOL* defaultedOut = ansi ? &defaulted : nullptr;
    int needed =
        WideCharToMultiByte(codePage, flags, text.data(), (int)text.size(), nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return std::string();
    std::string out(needed, '\0');
    int written = WideCharToMultiByte(codePage, flags, text.data(), (int)text.size(), &out[0], needed,
                                      nullptr, defaultedOut);
    if (written <= 0) return std::string();
    out.resize(written);
    if (usedDefault) *usedDefault = defaulted != FALSE;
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

bool AnsiCodePageHolds(const std::wstring& text) {
    bool usedDefault = false;
    std::string ansi = FromWide(CP_ACP, text, &usedDefault);
    return !usedDefault && AnsiToWide(ansi) == text;
}
