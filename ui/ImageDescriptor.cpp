/*
 * Parses image descriptors into draw items and does the rectangle arithmetic for drawing them.
 * Parse seeds one item with the whole descriptor as a bare name. A DescriptorReader then applies
 * the descriptor's key='value' items and then the modifier's to the last item, copying it into a
 * new item whenever a further source appears. DestRect, SourceRect and ShouldDraw place each item
 * against the control, clip it to the image and decide whether it is painted.
 */
#include "ui/ImageDescriptor.h"

#include <algorithm>
#include <cwchar>

namespace SkinUI {

namespace {

// Decimal numbers separated by any single character; missing ones are 0.
RECT ReadRect(const std::wstring& value) {
    long n[4] = {0, 0, 0, 0};
    LPCWSTR p = value.c_str();
    // "1,2,3,4" gives {1,2,3,4} and "5 6" gives {5,6,0,0}. A character that is not a number reads
    // as 0 and is skipped.
    for (int i = 0; i < 4 && *p; ++i) {
        LPWSTR end = nullptr;
        n[i] = wcstol(p, &end, 10);
        p = end;
        if (*p) ++p;
    }
    return {n[0], n[1], n[2], n[3]};
}

class DescriptorReader {
public:
    explicit DescriptorReader(std::vector<TImageDrawItem>& images) : images_(images) {}

    // Applies every key='value' item of text to the images collected so far.
    void Read(LPCWSTR text) {
        LPCWSTR p = text;
        // A null modifier reads nothing. A bare name such as "btn.png" holds no "=" and is passed
        // over whole.
        while (p && *p) {
            while (*p && *p <= L' ') ++p;  // blanks and control characters
            std::wstring key;
            while (*p && *p != L'=' && *p > L' ') key += *p++;
            if (*p != L'=') continue;  // no "=": passed over
            ++p;
            if (*p != L'\'') continue;  // no opening quote: passed over
            ++p;
            std::wstring value;
            while (*p && *p != L'\'') value += *p++;
            if (*p == L'\'') ++p;
            // An empty value such as file='' leaves the item unchanged.
            if (!value.empty()) Apply(key, value);
        }
    }

private:
    TImageDrawItem& Current() { return images_.back(); }

    // A second image source starts a new image; the one collected is kept.
    void StartSource() {
        // The first file or restype fills the seed item. Each later one appends a copy of the
        // current item, keeping its dest, source and other settings. "file='a.png' file='b.png'"
        // therefore gives two items, the second named b.png.
        if (sources_++ > 0) images_.push_back(Current());
    }

    void Apply(const std::wstring& key, const std::wstring& value) {
        // "res" only renames the item and keeps its resType, while "file" clears resType.
        if (key == L"file" || key == L"res") {
            if (key == L"file") StartSource();
            Current().name = value;
            if (key == L"file") Current().resType.clear();
        } else if (key == L"restype") {
            StartSource();
            Current().resType = value;
        } else if (key == L"dest") {
            Current().dest = ReadRect(value);
            Current().hasDest = true;
        } else if (key == L"source") {
            Current().source = ReadRect(value);
            Current().hasSource = true;
        } else if (key == L"corner") {
            Current().corner = ReadRect(value);
        } else if (key == L"mask") {
            LPCWSTR v = value.c_str();
            if (*v == L'#') ++v;
            // The value is read as hex, with an optional leading '#'; "#FF00FF" gives 0xFF00FF.
            Current().mask = static_cast<DWORD>(wcstoul(v, nullptr, 16));
        } else if (key == L"fade") {
            long fade = wcstol(value.c_str(), nullptr, 10);
            Current().fade = static_cast<BYTE>(std::min(255L, std::max(0L, fade)));
        } else if (key == L"hole") {
            // Only the exact text "true" sets the flag; any other value clears it.
            Current().hole = value == L"true";
        } else if (key == L"xtiled") {
            Current().xtiled = value == L"true";
        } else if (key == L"ytiled") {
            Current().ytiled = value == L"true";
        }
    }

    std::vector<TImageDrawItem>& images_;
    int sources_ = 0;
};

}  // namespace

std::vector<TImageDrawItem> CImageDescriptor::Parse(LPCWSTR descriptor, LPCWSTR modifier) {
    // The result always holds at least one item.
    std::vector<TImageDrawItem> images(1);
    // A bare name is the file; a "file" item replaces it.
    if (descriptor) images[0].name = descriptor;
    DescriptorReader reader(images);
    reader.Read(descriptor);
    reader.Read(modifier);
    return images;
}

RECT CImageDescriptor::DestRect(const TImageDrawItem& item, const RECT& rcItem) {
    if (!item.hasDest) return rcItem;
    // Dest is offset from the control's top-left and clipped only at the right and bottom. With
    // rcItem {10,10,50,30} and dest {0,0,100,8}, the result is {10,10,50,18}.
    RECT rc = {rcItem.left + item.dest.left, rcItem.top + item.dest.top, rcItem.left + item.dest.right,
               rcItem.top + item.dest.bottom};
    rc.right = std::min(rc.right, rcItem.right);
    rc.bottom = std::min(rc.bottom, rcItem.bottom);
    return rc;
}

RECT CImageDescriptor::SourceRect(const TImageDrawItem& item, int imageWidth, int imageHeight) {
    RECT whole = {0, 0, imageWidth, imageHeight};
    if (!item.hasSource) return whole;
    RECT rc = item.source;
    // A source lying partly or wholly outside the image is cut to the image's edges.
    rc.left = std::max(rc.left, 0L);
    rc.top = std::max(rc.top, 0L);
    rc.right = std::min(rc.right, static_cast<LONG>(imageWidth));
    rc.bottom = std::min(rc.bottom, static_cast<LONG>(imageHeight));
    return rc;
}

bool CImageDescriptor::ShouldDraw(const RECT& dest, const RECT& rcItem, const RECT& rcPaint) {
    RECT overlap;
    // The target must overlap both the control and the paint area.
    return ::IntersectRect(&overlap, &dest, &rcItem) && ::IntersectRect(&overlap, &dest, &rcPaint);
}

std::wstring CImageDescriptor::DoubleSizeName(const std::wstring& name) {
    size_t folder = name.find_last_of(L"\\/");
    size_t dot = name.rfind(L'.');
    // Without an extension, or with the only dot inside a folder name, "@2x" is appended:
    // "skin.v2/btn" becomes "skin.v2/btn@2x".
    if (dot == std::wstring::npos || (folder != std::wstring::npos && dot < folder)) return name + L"@2x";
    return name.substr(0, dot) + L"@2x" + name.substr(dot);
}

}  // namespace SkinUI
