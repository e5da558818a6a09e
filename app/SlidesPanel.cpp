/*
 * Switches the slides band between the browser and the picture beneath it. A one-second window
 * timer gives up on a page that has not completed within kPatienceMs. Bind must come first;
 * without a window no timer runs.
 */
#include "app/SlidesPanel.h"

#include "ui/WebBrowserUI.h"

namespace {
constexpr UINT kTimerPeriodMs = 1000;
}

void CSlidesPanel::Bind(HWND window, SkinUI::CWebBrowserUI* browser) {
    window_ = window;
    browser_ = browser;
}

void CSlidesPanel::SetBrowserShown(bool shown) {
    if (browser_) browser_->SetVisible(shown);
}

void CSlidesPanel::StopWatching() {
    waiting_ = false;
    if (window_) ::KillTimer(window_, kTimerId);
}

void CSlidesPanel::Navigate(const std::wstring& url, DWORD now) {
    if (!browser_) return;
    if (!browser_->IsControlCreated()) {
        // No HTML engine on this machine: nothing will ever load.
        ShowPicture();
        return;
    }
    SetBrowserShown(true);
    // navigated_ stays true from here on, so a later completion can bring the browser back even
    // after the picture has taken over.
    navigated_ = true;
    waiting_ = true;
    started_ = now;
    if (window_) ::SetTimer(window_, kTimerId, kTimerPeriodMs, nullptr);
    browser_->Navigate2(url.c_str());
}

void CSlidesPanel::ShowPicture() {
    StopWatching();
    SetBrowserShown(false);
}

void CSlidesPanel::OnNavigateError() { ShowPicture(); }

void CSlidesPanel::OnPageComplete() {
    // A completion before any navigation is ignored.
    if (!navigated_) return;
    StopWatching();
    SetBrowserShown(true);
}

void CSlidesPanel::OnTimer(DWORD now) {
    // Subtracting DWORD ticks survives the counter's wrap: started_ 4294967000 and now 14000 give
    // 14296 ms, still under the patience. A tick that arrives while not waiting also ends in
    // ShowPicture, which kills the timer.
    if (waiting_ && now - started_ < kPatienceMs) return;
    // Given up on for now; a completion that still comes shows the page.
    ShowPicture();
}
