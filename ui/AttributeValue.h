#pragma once
// Value formats of layout attributes.
#include <windows.h>

namespace SkinUI {

// Decimal with optional sign, read as far as it goes ("11.5" -> 11, "" -> 0).
int ParseInt(LPCWSTR value);
// True only for exactly "true".
bool ParseBool(LPCWSTR value);
// Optional "#", then hexadecimal (an "0x" prefix is accepted).
DWORD ParseColor(LPCWSTR value);
// Numbers separated by one arbitrary character; missing ones are 0.
RECT ParseRect(LPCWSTR value);
SIZE ParseSize(LPCWSTR value);

}  // namespace SkinUI
