#pragma once
// Text conversions shared by every layer. Registry documents and the log are
// in the system ANSI code page; the wire uses UTF-8. A failed or empty
// conversion gives empty text.
#include <string>

// Without best-fit mapping: a character the code page lacks becomes its
// default character, never a look-alike.
std::string WideToAnsi(const std::wstring& text);
std::wstring AnsiToWide(const std::string& text);
std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);
std::string AnsiToUtf8(const std::string& text);

// True when the text survives the trip to the ANSI code page and back
// unchanged: no character is lost to '?' or replaced by a look-alike. Paths
// stored through the code page must pass this to be found again.
bool AnsiCodePageHolds(const std::wstring& text);
