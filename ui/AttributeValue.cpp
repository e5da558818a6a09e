/*
 * Turns layout attribute strings into integers, flags, colours, rectangles and sizes; a null
 * string gives zero or false, and the rectangle and size parsers share ParseNumbers.
 */
#include "ui/AttributeValue.h"

#include <cwchar>

namespace SkinUI {

int ParseInt(LPCWSTR value) {
    if (!value) return 0;
    return static_cast<int>(wcstol(value, nullptr, 10));
}

bool ParseBool(LPCWSTR value) { return value && wcscmp(value, L"true") == 0; }

DWORD ParseColor(LPCWSTR value) {
    if (!value) return 0;
    if (*value == L'#') ++value;
    return static_cast<DWORD>(wcstoul(value, nullptr, 16));
}

// Reads up to `count` numbers, each followed by one separator character.
static void ParseNumbers(LPCWSTR value, long* out, int count) {
    for (int i = 0; i < count; ++i) out[i] = 0;
    if (!value) return;
    LPCWSTR p = value;
    // Stops at the end of the text, so "1,2" read as a rectangle gives {1, 2, 0, 0}.
    for (int i = 0; i < count && *p; ++i) {
        LPWSTR end = nullptr;
        out[i] = wcstol(p, &end, 10);
        p = end;
        if (!*p) break;
        ++p;  // the separator
    }
}

RECT ParseRect(LPCWSTR value) {
    long n[4];
    ParseNumbers(value, n, 4);
    return {n[0], n[1], n[2], n[3]};
}

SIZE ParseSize(LPCWSTR value) {
    long n[2];
    ParseNumbers(value, n, 2);
    return {n[0], n[1]};
}

}  // namespace SkinUI
