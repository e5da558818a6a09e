/*
 * Turns formatted text into runs, then draws or measures it. ParseFormattedText splits the string
 * into text, line-break, move and font runs. DrawFormattedText feeds those runs to a local Layout,
 * which places each character on lines and keeps a stack of font indexes, so that a closing font
 * tag returns to the font before it. The finished lines give the total height and the widest
 * width, and are drawn segment by segment at each line's baseline unless only measuring is asked
 * for.
 */
#include "ui/FormattedText.h"

#include <algorithm>
#include <cwctype>

#include "ui/DpiScale.h"
#include "ui/DrawPrimitives.h"
#include "ui/GdiHandles.h"

namespace SkinUI {

namespace {

bool IsOpener(wchar_t c) { return c == L'<' || c == L'{'; }
bool IsCloser(wchar_t c) { return c == L'>' || c == L'}'; }

// Length of a tag starting at text[i], or 0 when text[i] starts no tag.
size_t TagLength(const std::wstring& text, size_t i) {
    if (!IsOpener(text[i])) return 0;
    size_t j = i + 1;
    if (j < text.size() && text[j] == L'/') ++j;
    // The letter must be a lower-case a to z with at least one character after it, so an
    // unfinished "<f" at the end of the text stays plain text.
    if (j + 1 >= text.size() || text[j] < L'a' || text[j] > L'z') return 0;
    wchar_t after = text[j + 1];
    if (after != L' ' && !IsCloser(after)) return 0;
    size_t end = j + 1;
    while (end < text.size() && !IsCloser(text[end])) ++end;
    // An unclosed tag runs to the end of the text. For "a<n>b" with i = 1, j is 2, end stops at
    // the '>' at 3, and the length is 4 - 1 = 3.
    return (end < text.size() ? end + 1 : end) - i;
}

// Numbers of tags are pixels or font indexes; larger ones are held at this
// bound, so that text arithmetic never overflows.
const int kMaxTagNumber = 32767;

int TagNumber(const std::wstring& tag) {
    size_t p = 0;
    while (p < tag.size() && !(std::iswdigit(tag[p]) || tag[p] == L'-')) ++p;
    if (p == tag.size()) return 0;
    bool negative = tag[p] == L'-';
    if (negative) ++p;
    int value = 0;
    for (; p < tag.size() && std::iswdigit(tag[p]); ++p)
        value = std::min(kMaxTagNumber, value * 10 + (tag[p] - L'0'));
    return negative ? -value : value;
}

void AddTag(std::vector<FormattedRun>& runs, const std::wstring& tag) {
    bool closing = tag.size() > 1 && tag[1] == L'/';
    // Every tag that reaches here has at least three characters, so index 2 exists for a closing
    // tag.
    wchar_t letter = tag[closing ? 2 : 1];
    if (letter == L'f') {
        if (closing)
            runs.push_back({FormattedRun::PopFont, L"", 0});
        else
            runs.push_back({FormattedRun::PushFont, L"", TagNumber(tag.substr(2))});
    } else if (letter == L'x' && !closing) {
        runs.push_back({FormattedRun::MoveRight, L"", TagNumber(tag.substr(2))});
    } else if (letter == L'n' && !closing) {
        runs.push_back({FormattedRun::LineBreak, L"", 0});
    }
}

}  // namespace

std::vector<FormattedRun> ParseFormattedText(const std::wstring& text) {
    std::vector<FormattedRun> runs;
    std::wstring pending;
    // Consecutive plain characters are gathered into one Text run.
    auto flush = [&] {
        if (!pending.empty()) runs.push_back({FormattedRun::Text, pending, 0});
        pending.clear();
    };
    for (size_t i = 0; i < text.size();) {
        size_t tag = TagLength(text, i);
        if (tag == 0) {
            if (text[i] == L'\n') {
                flush();
                runs.push_back({FormattedRun::LineBreak, L"", 0});
            } else if (text[i] != L'\r') {
                pending += text[i];
            }
            ++i;
            continue;
        }
        flush();
        AddTag(runs, text.substr(i, tag));
        i += tag;
    }
    flush();
    return runs;
}

namespace {

struct Segment {
    int x;
    HFONT font;
    std::wstring text;
};

struct Line {
    std::vector<Segment> segments;
    int width = 0;
    int height = 0;
    int ascent = 0;
};

struct FontMetrics {
    int height;
    int ascent;
};

// A line's extent is held within this many pixels of its start: text far
// beyond any window, yet within the 16-bit coordinates drawing may keep.
const int kMaxPosition = 32767;

// Lays text out in lines, one glyph at a time, breaking where the next
// character would pass the right edge.
class Layout {
public:
    Layout(HDC dc, int width, bool wrap, const FontLookup& fonts)
        : dc_(dc), width_(width), wrap_(wrap), fonts_(fonts) {
        // The first line exists from the start, so lines_.back() is always valid.
        lines_.emplace_back();
    }

    void SetFont(int index) {
        font_ = fonts_ ? fonts_(index) : nullptr;
        // An unknown index falls back to the stock GUI font, and the metrics come from whichever
        // font ends up selected.
        if (!font_) font_ = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        SelectObject(dc_, font_);
        TEXTMETRICW tm = {};
        GetTextMetricsW(dc_, &tm);
        metrics_ = {tm.tmHeight, tm.tmAscent};
    }

    // Many moves in a row stay within the bound that one move has.
    void MoveRight(int pixels) {
        long long x = static_cast<long long>(x_) + pixels;
        x_ = static_cast<int>(std::max<long long>(-kMaxPosition, std::min<long long>(kMaxPosition, x)));
    }

    void NewLine() {
        Touch();
        lines_.emplace_back();
        x_ = 0;
    }

    void AddText(const std::wstring& text) {
        for (wchar_t c : text) {
            SIZE sz = {};
            GetTextExtentPoint32W(dc_, &c, 1, &sz);
            // Wrapping only breaks a line that already holds text, so a glyph wider than the box
            // sits alone on its line. With width 100, x 95 and a glyph 10 wide, the glyph starts a
            // new line.
            if (wrap_ && x_ > 0 && x_ + sz.cx > width_ && !lines_.back().segments.empty()) NewLine();
            Line& line = lines_.back();
            // A new segment starts when the font changes or a move left a gap. Because the font is
            // compared first, Extent measures with the segment's own font, which is still
            // selected.
            if (line.segments.empty() || line.segments.back().font != font_ ||
                line.segments.back().x + Extent(line.segments.back()) != x_)
                line.segments.push_back(Segment{x_, font_, L""});
            line.segments.back().text += c;
            x_ += sz.cx;
            Touch();
        }
    }

    // Touch here gives a trailing empty line the current font's height.
    std::vector<Line>& Finish() {
        Touch();
        return lines_;
    }

private:
    int Extent(const Segment& s) {
        SIZE sz = {};
        GetTextExtentPoint32W(dc_, s.text.c_str(), static_cast<int>(s.text.size()), &sz);
        return sz.cx;
    }

    // The current line takes the current font's height and the position.
    void Touch() {
        Line& line = lines_.back();
        line.width = std::max(line.width, x_);
        // A taller ascent lowers the baseline, so the height grows by the difference. With ascent
        // 10 and height 13, a font of ascent 14 and height 16 gives ascent 14 and height max(17,
        // 16) = 17.
        if (metrics_.ascent > line.ascent) {
            line.height += metrics_.ascent - line.ascent;
            line.ascent = metrics_.ascent;
        }
        line.height = std::max(line.height, metrics_.height);
    }

    HDC dc_;
    int width_;
    bool wrap_;
    const FontLookup& fonts_;
    HFONT font_ = nullptr;
    FontMetrics metrics_ = {0, 0};
    std::vector<Line> lines_;
    int x_ = 0;
};

}  // namespace

void DrawFormattedText(HDC dc, RECT& rc, const std::wstring& text, DWORD color, const FontLookup& fonts,
                       int font, UINT style, bool measureOnly, int dpi) {
    const CDpiScale scale(dpi);
    // SaveDC and RestoreDC undo the font and mode changes on both return paths.
    int saved = SaveDC(dc);
    bool single = (style & DT_SINGLELINE) != 0;
    Layout layout(dc, rc.right - rc.left, (style & DT_WORDBREAK) && !single, fonts);
    // The starting font sits at the bottom of the stack, and the pop at 257 never removes it, so
    // surplus "</f>" tags keep the starting font.
    std::vector<int> fontStack{font};
    layout.SetFont(font);
    for (const FormattedRun& run : ParseFormattedText(text)) {
        switch (run.kind) {
        case FormattedRun::Text: layout.AddText(run.text); break;
        case FormattedRun::MoveRight: layout.MoveRight(scale.Scale(run.value)); break;
        case FormattedRun::PushFont:
            fontStack.push_back(run.value);
            layout.SetFont(run.value);
            break;
        case FormattedRun::PopFont:
            if (fontStack.size() > 1) fontStack.pop_back();
            layout.SetFont(fontStack.back());
            break;
        case FormattedRun::LineBreak:
            // With DT_SINGLELINE, both "\n" and "<n>" are ignored.
            if (!single) layout.NewLine();
            break;
        }
    }
    std::vector<Line>& lines = layout.Finish();
    int total = 0, widest = 0;
    for (const Line& l : lines) {
        total += l.height;
        widest = std::max(widest, l.width);
    }
    if (measureOnly) {
        rc.right = rc.left + widest;
        rc.bottom = rc.top + total;
        RestoreDC(dc, saved);
        return;
    }
    int y = rc.top;
    // Vertical placement applies only to single-line text. With a box 40 high and text 16 high,
    // centring starts 12 pixels down.
    if (single && (style & DT_VCENTER))
        y = rc.top + (rc.bottom - rc.top - total) / 2;
    else if (single && (style & DT_BOTTOM))
        y = rc.bottom - total;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ToColorRef(color));
    SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    for (const Line& line : lines) {
        int free = (rc.right - rc.left) - line.width;
        // free can be negative when a line is wider than the box; centring then shifts the line
        // left.
        int dx = (style & DT_CENTER) ? free / 2 : (style & DT_RIGHT) ? free : 0;
        for (const Segment& s : line.segments) {
            SelectObject(dc, s.font);
            // With TA_BASELINE, y + ascent puts every segment of the line on one baseline, and
            // ETO_CLIPPED keeps the glyphs inside rc.
            ExtTextOutW(dc, rc.left + dx + s.x, y + line.ascent, ETO_CLIPPED, &rc, s.text.c_str(),
                        static_cast<UINT>(s.text.size()), nullptr);
        }
        y += line.height;
    }
    RestoreDC(dc, saved);
}

}  // namespace SkinUI
