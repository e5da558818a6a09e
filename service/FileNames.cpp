#include "service/FileNames.h"

#include <windows.h>

#include <cwchar>

#include "base/TextConv.h"

namespace {

// Windows also reserves COM and LPT with the superscript digits one to three.
bool IsDeviceDigit(wchar_t c) {
    return (c >= L'0' && c <= L'9') || c == L'\u00b9' || c == L'\u00b2' || c == L'\u00b3';
}

// Characters that are not separators on disk but become one (or another
// character the name may not hold) once a code page maps them to a look-alike:
// full-width forms, the yen and won signs (the backslash's byte under 932 and
// 949), the small and division slashes.
bool IsSeparatorLookAlike(wchar_t c) {
    static const wchar_t kLookAlikes[] =
        L"\uff3c\uff0f\uff1a\uff0a\uff1f\uff02\uff1c\uff1e\uff5c"
        L"\u00a5\u20a9\ufe68\u2215\u2044\u29f5\u29f8\u29f9";
    return wcschr(kLookAlikes, c) != nullptr;
}

bool IsReservedDeviceName(std::wstring base) {
    // Windows ignores what follows the first dot, and blanks before it.
    base = base.substr(0, base.find(L'.'));
    while (!base.empty() && base.back() == L' ') base.pop_back();
    for (wchar_t& c : base)
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    static const wchar_t* const kNames[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    for (const wchar_t* reserved : kNames)
        if (base == reserved) return true;
    if (base.size() == 4 && (base.compare(0, 3, L"COM") == 0 || base.compare(0, 3, L"LPT") == 0))
        return IsDeviceDigit(base[3]);
    return false;
}

const wchar_t kTempSuffix[] = L".TEMP";

// The file system compares names by upper-casing them, not by locale rules.
std::wstring Folded(const std::wstring& name) {
    std::wstring folded = name;
    if (!folded.empty())
        LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, name.data(), (int)name.size(), &folded[0],
                     (int)folded.size());
    return folded;
}

bool EndsWithTemp(const std::wstring& folded) {
    const size_t n = wcslen(kTempSuffix);
    return folded.size() > n && folded.compare(folded.size() - n, n, kTempSuffix) == 0;
}

}  // namespace

bool IsPlainFileName(const std::wstring& name) {
    if (name.empty() || name == L"." || name == L"..") return false;
    if (name.back() == L'.' || name.back() == L' ') return false;
    for (wchar_t c : name) {
        if (c < 0x20 || c == 0x7F) return false;
        if (wcschr(L"\\/:*?\"<>|", c) || IsSeparatorLookAlike(c)) return false;
    }
    return !IsReservedDeviceName(name);
}

bool IsStorableFileName(const std::wstring& folder, const std::wstring& name) {
    if (!IsPlainFileName(name)) return false;
    const std::wstring path = folder + name;
    return AnsiCodePageHolds(path) && AnsiCodePageHolds(path + L".temp");
}

PlanFailure PlanFailureFor(const std::wstring& finalPath) {
    const size_t tempLength = finalPath.size() + wcslen(L".temp");
    return tempLength >= MAX_PATH ? PlanFailure::kPathTooLong : PlanFailure::kNoSpace;
}

bool CFileNameSet::Take(const std::wstring& name) {
    const std::wstring folded = Folded(name);
    if (folded_.count(folded) || folded_.count(folded + kTempSuffix)) return false;
    if (EndsWithTemp(folded) && folded_.count(folded.substr(0, folded.size() - wcslen(kTempSuffix))))
        return false;
    folded_.insert(folded);
    return true;
}
