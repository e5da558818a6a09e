#pragma once
// Owners for the GDI objects the painting code creates, so that every early
// return still frees them.
#include <windows.h>

#include <utility>

namespace SkinUI {

// Owns one GDI object (bitmap, brush, pen, font, region) and deletes it.
template <class T>
class GdiObject {
public:
    GdiObject() = default;
    explicit GdiObject(T handle) : handle_(handle) {}
    ~GdiObject() { Reset(); }
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;
    GdiObject(GdiObject&& other) noexcept : handle_(other.Release()) {}
    GdiObject& operator=(GdiObject&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    T Get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    T Release() {
        T h = handle_;
        handle_ = nullptr;
        return h;
    }
    void Reset(T handle = nullptr) {
        if (handle_) DeleteObject(handle_);
        handle_ = handle;
    }

private:
    T handle_ = nullptr;
};

using BitmapHandle = GdiObject<HBITMAP>;
using BrushHandle = GdiObject<HBRUSH>;
using PenHandle = GdiObject<HPEN>;
using RegionHandle = GdiObject<HRGN>;
using FontHandle = GdiObject<HFONT>;

// A memory device context compatible with another one.
class MemoryDC {
public:
    MemoryDC() = default;
    explicit MemoryDC(HDC compatible) : dc_(CreateCompatibleDC(compatible)) {}
    ~MemoryDC() { Reset(); }
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;
    MemoryDC(MemoryDC&& other) noexcept : dc_(std::exchange(other.dc_, nullptr)) {}
    MemoryDC& operator=(MemoryDC&& other) noexcept {
        if (this != &other) {
            Reset();
            dc_ = std::exchange(other.dc_, nullptr);
        }
        return *this;
    }
    HDC Get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }
    void Reset() {
        if (dc_) DeleteDC(dc_);
        dc_ = nullptr;
    }

private:
    HDC dc_ = nullptr;
};

// The window's DC when it has one, else a memory DC of its own: text is
// measured before the window exists too.
class MeasureDC {
public:
    explicit MeasureDC(HDC windowDC) {
        if (!windowDC) own_ = MemoryDC(nullptr);
        dc_ = windowDC ? windowDC : own_.Get();
    }
    MeasureDC(const MeasureDC&) = delete;
    MeasureDC& operator=(const MeasureDC&) = delete;
    HDC Get() const { return dc_; }

private:
    MemoryDC own_;
    HDC dc_ = nullptr;
};

// Selects an object into a device context and restores the previous one.
class SelectGuard {
public:
    SelectGuard(HDC dc, HGDIOBJ object) : dc_(dc), old_(object ? SelectObject(dc, object) : nullptr) {}
    ~SelectGuard() {
        if (old_) SelectObject(dc_, old_);
    }
    SelectGuard(const SelectGuard&) = delete;
    SelectGuard& operator=(const SelectGuard&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

// The device context of a window (GetDC), released on destruction.
class WindowDC {
public:
    explicit WindowDC(HWND hwnd) : hwnd_(hwnd), dc_(GetDC(hwnd)) {}
    ~WindowDC() {
        if (dc_) ReleaseDC(hwnd_, dc_);
    }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    HDC Get() const { return dc_; }

private:
    HWND hwnd_;
    HDC dc_;
};

// Saves the clip region of a device context and puts it back on destruction.
class ClipGuard {
public:
    explicit ClipGuard(HDC dc) : dc_(dc), saved_(CreateRectRgn(0, 0, 0, 0)) {
        hadClip_ = GetClipRgn(dc_, saved_.Get()) == 1;
    }
    ~ClipGuard() { SelectClipRgn(dc_, hadClip_ ? saved_.Get() : nullptr); }
    // The clip found at construction, narrowed to rc.
    void Narrow(const RECT& rc) {
        SelectClipRgn(dc_, hadClip_ ? saved_.Get() : nullptr);
        IntersectClipRect(dc_, rc.left, rc.top, rc.right, rc.bottom);
    }
    ClipGuard(const ClipGuard&) = delete;
    ClipGuard& operator=(const ClipGuard&) = delete;

private:
    HDC dc_;
    RegionHandle saved_;
    bool hadClip_ = false;
};

// A 32-bit top-down DIB section; bits points at width*height BGRA pixels.
inline HBITMAP CreateDib32(HDC dc, int width, int height, DWORD** bits) {
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = width;
    bmi.bmiHeader.biHeight = -height;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* p = nullptr;
    HBITMAP bmp = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &p, nullptr, 0);
    if (bits) *bits = static_cast<DWORD*>(p);
    return bmp;
}

// A 32-bit bitmap selected into a memory DC of its own: an off-screen
// surface to paint into. The DC is deleted before the bitmap, which cannot
// be deleted while it is selected.
class MemorySurface {
public:
    // On failure nothing is kept, so that the next attempt starts afresh.
    bool Create(HDC compatible, int cx, int cy) {
        Reset();
        MemoryDC dc(compatible);
        BitmapHandle bitmap(CreateDib32(compatible, cx, cy, nullptr));
        if (!dc || !bitmap) return false;
        SelectObject(dc.Get(), bitmap.Get());
        bitmap_ = std::move(bitmap);
        dc_ = std::move(dc);
        return true;
    }
    void Reset() {
        dc_.Reset();
        bitmap_.Reset();
    }
    HDC Get() const { return dc_.Get(); }
    explicit operator bool() const { return bool(dc_); }

private:
    BitmapHandle bitmap_;  // declared before the DC: destroyed after it
    MemoryDC dc_;
};

}  // namespace SkinUI
