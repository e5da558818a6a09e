// The slides browser stays on the game service's host: the address check,
// and the handler cancelling navigations elsewhere, new windows and downloads.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/DownLoadWebHandler.h"
#include "app/SlidesAddress.h"
#include "base/ServiceHost.h"

namespace {

TEST(SlidesAddressTest, OnlyPagesOfTheServiceHostAreAllowed) {
    // Besides same-host http pages, only about:blank passes. Other schemes, a scheme-relative
    // address, a user-name prefix, a backslash before the host, an empty address and an empty host
    // are all refused.
    const struct {
        const wchar_t* url;
        const wchar_t* host;
        bool allowed;
    } cases[] = {
        {L"http://game.example/qx/slides/", L"game.example", true},
        {L"http://GAME.Example/qx/slides/next.html?x=1#top", L"game.example", true},
        {L"http://game.example:80/qx/slides/", L"game.example", true},
        {L"http://game.example?x", L"game.example", true},
        {L"http://127.0.0.1:8123/qx/slides/", L"127.0.0.1:8123", true},
        {L"about:blank", L"game.example", true},
        {L"http://127.0.0.1:8124/qx/slides/", L"127.0.0.1:8123", false},  // another port
        {L"http://127.0.0.1/qx/slides/", L"127.0.0.1:8123", false},
        {L"http://game.example:8080/", L"game.example", false},
        {L"https://game.example/", L"game.example", false},  // 443 is not the service's port
        {L"http://evil.example/qx/slides/", L"game.example", false},
        {L"http://game.example.evil.example/", L"game.example", false},
        {L"http://evilgame.example/", L"game.example", false},
        {L"http://game.example@evil.example/", L"game.example", false},    // a user name, then the host
        {L"http://evil.example\\@game.example/", L"game.example", false},  // "\" ends the host
        {L"file:///C:/Windows/system32/calc.exe", L"game.example", false},
        {L"javascript:location='http://evil.example/'", L"game.example", false},
        {L"ftp://game.example/", L"game.example", false},
        {L"res://ieframe.dll/navcancl.htm", L"game.example", false},
        {L"//game.example/", L"game.example", false},
        {L"http://", L"game.example", false},
        {L"", L"game.example", false},
        {L"http://game.example/", L"", false},
    };
    // The streamed address and host name the failing row, since the loop runs every case in one
    // test.
    for (const auto& c : cases)
        EXPECT_EQ(c.allowed, IsServiceAddress(c.url, c.host)) << c.url << " on " << c.host;
}

// Calls BeforeNavigate2 as the browser would, with the address as a BSTR variant and empty
// variants for the other arguments. The flag starts false, so a true result can only come from the
// handler.
bool CancelsNavigation(CDownLoadWebHandler& handler, const std::wstring& address) {
    VARIANT url;
    VariantInit(&url);
    url.vt = VT_BSTR;
    url.bstrVal = SysAllocString(address.c_str());
    VARIANT empty;
    VariantInit(&empty);
    VARIANT *urlPtr = &url, *other = &empty;
    VARIANT_BOOL cancelled = VARIANT_FALSE;
    VARIANT_BOOL* cancel = &cancelled;
    handler.BeforeNavigate2(nullptr, urlPtr, other, other, other, other, cancel);
    // Frees the BSTR allocated above.
    VariantClear(&url);
    return cancelled == VARIANT_TRUE;
}

TEST(SlidesAddressTest, TheHandlerCancelsNavigationsElsewhereNewWindowsAndDownloads) {
    CDownLoadWebHandler handler(nullptr);
    // Addresses built from ServiceBaseUrl are allowed, so the handler accepts whichever host the
    // service is configured with.
    EXPECT_FALSE(CancelsNavigation(handler, ServiceBaseUrl() + L"/qx/slides/"));
    EXPECT_FALSE(CancelsNavigation(handler, ServiceBaseUrl() + L"/qx/slides/2.html"));
    EXPECT_TRUE(CancelsNavigation(handler, L"http://evil.example/qx/slides/"));
    EXPECT_TRUE(CancelsNavigation(handler, L"file:///C:/Users/Public/Downloads/setup.exe"));
    EXPECT_TRUE(CancelsNavigation(handler, L""));

    VARIANT_BOOL cancelled = VARIANT_FALSE;
    VARIANT_BOOL* cancel = &cancelled;
    // New windows are refused without looking at any address: NewWindow2 receives none, and
    // NewWindow3 is cancelled even for the service's own slides page.
    handler.NewWindow2(nullptr, cancel);
    EXPECT_EQ(VARIANT_TRUE, cancelled);
    cancelled = VARIANT_FALSE;
    BSTR url = SysAllocString((ServiceBaseUrl() + L"/qx/slides/").c_str());
    handler.NewWindow3(nullptr, cancel, 0, url, url);  // even to the service's own page
    SysFreeString(url);
    EXPECT_EQ(VARIANT_TRUE, cancelled);

    cancelled = VARIANT_FALSE;
    // The first argument tells a download apart from the page itself: VARIANT_FALSE is cancelled
    // and VARIANT_TRUE is let through. The flag is reset before each call so each result is the
    // handler's own.
    handler.FileDownload(VARIANT_FALSE, cancel);
    EXPECT_EQ(VARIANT_TRUE, cancelled) << "a file the page hands over is not saved";
    cancelled = VARIANT_FALSE;
    handler.FileDownload(VARIANT_TRUE, cancel);
    EXPECT_EQ(VARIANT_FALSE, cancelled) << "the page itself is shown";
}

}  // namespace
