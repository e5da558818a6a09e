#pragma once
// The slides band of the main window: the browser while its page loads or
// shows, and the skin's default picture (the layout below the browser)
// whenever the page failed or is slow, so the band is never blank.
#include <windows.h>

#include <string>

namespace SkinUI {
class CWebBrowserUI;
}

class CSlidesPanel {
public:
    // A page not complete this long after its navigation gives way to the picture.
    static constexpr DWORD kPatienceMs = 15000;
    // Identifier of the window timer that watches the navigation.
    static constexpr UINT_PTR kTimerId = 0x5D;

    // `window` owns the timer; `browser` may be null (the layout has none).
    void Bind(HWND window, SkinUI::CWebBrowserUI* browser);
    // Shows the browser and starts loading `url` at tick `now`.
    void Navigate(const std::wstring& url, DWORD now);
    // Hides the browser without a navigation (the service cannot be reached).
    void ShowPicture();
    // The page failed: the picture shows until a page completes.
    void OnNavigateError();
    // A page completed: the browser shows again.
    void OnPageComplete();
    // The timer's tick: past the patience the picture shows.
    void OnTimer(DWORD now);

    bool Waiting() const { return waiting_; }

private:
    void SetBrowserShown(bool shown);
    void StopWatching();

    HWND window_ = nullptr;
    SkinUI::CWebBrowserUI* browser_ = nullptr;
    bool navigated_ = false;  // a page was asked for, so a completion may show it
    bool waiting_ = false;    // the patience of the current navigation runs
    DWORD started_ = 0;
};
