#pragma once
// Formatted text: plain text with tags in angle brackets or braces, each one
// lower-case letter followed by a blank, ">" or "}". "<x N>" moves the
// drawing position N pixels to the right, "<f N>" switches to font index N
// until "</f>"; other tags are skipped up to their closing bracket.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace SkinUI {

struct FormattedRun {
    enum Kind { Text, MoveRight, PushFont, PopFont, LineBreak };
    Kind kind;
    std::wstring text;  // Text
    int value = 0;      // MoveRight: pixels; PushFont: font index
};

// Splits formatted text into runs; unknown tags leave nothing behind.
std::vector<FormattedRun> ParseFormattedText(const std::wstring& text);

// Font of an index; -1 (and any unknown index) is the window's default font.
using FontLookup = std::function<HFONT(int index)>;

// Draws formatted text into rc with the platform's text style flags (centre,
// right, vertical-centre, bottom, word-wrap, single-line), starting in font
// `font`. With `measureOnly` nothing is drawn and rc's right and bottom
// become the extent the text needs. A `<x N>` moves N pixels at 96 DPI,
// scaled to `dpi`.
void DrawFormattedText(HDC dc, RECT& rc, const std::wstring& text, DWORD color, const FontLookup& fonts,
                       int font, UINT style, bool measureOnly = false, int dpi = 96);

}  // namespace SkinUI
