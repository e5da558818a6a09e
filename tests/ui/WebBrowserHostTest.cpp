// The embedded browser's host: the handler hears the browser's events and
// host calls, and a window without a browser engine keeps working.
#include <gtest/gtest.h>

#include <exdispid.h>

#include "tests/ui/UiWindowHarness.h"
#include "ui/WebBrowserHost.h"
#include "ui/WebBrowserUI.h"

using SkinUI::CWebBrowserEventHandler;
using SkinUI::CWebBrowserHost;
using SkinUI::CWebBrowserUI;

namespace {

// Stands in for the application's handler: it counts NavigateComplete2 calls, keeps a copy of the
// last URL, answers GetHostInfo with fixed flags and, when external is set, hands it out with an
// added reference.
class RecordingHandler : public CWebBrowserEventHandler {
public:
    void NavigateComplete2(IDispatch*, VARIANT*& url) override {
        ++completes;
        // Copying into the wstring keeps the text after the caller frees the BSTR, as the test
        // does with VariantClear.
        if (url && url->vt == VT_BSTR) lastUrl = url->bstrVal;
    }
    HRESULT GetHostInfo(DOCHOSTUIINFO* info) override {
        if (!info) return E_INVALIDARG;
        info->dwFlags = DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO;
        return S_OK;
    }
    HRESULT GetExternal(IDispatch** dispatch) override {
        if (external) {
            external->AddRef();
            *dispatch = external;
        }
        return S_OK;
    }
    int completes = 0;
    std::wstring lastUrl;
    IDispatch* external = nullptr;
};

// Keeps OLE initialised for the object's lifetime, pairing each OleInitialize with an
// OleUninitialize.
class OleSession {
public:
    OleSession() { ::OleInitialize(nullptr); }
    ~OleSession() { ::OleUninitialize(); }
};

}  // namespace

TEST(WebBrowserHost, HostCallbacksAndEventsReachTheHandler) {
    OleSession ole;
    CWebBrowserUI control;
    RecordingHandler handler;
    handler.external = control.GetDispatch();
    ASSERT_NE(nullptr, handler.external);
    control.SetWebBrowserEventHandler(&handler);

    // The host is created with new and ends through Close and then Release at the end of the test,
    // not through delete.
    auto* host = new CWebBrowserHost(&control);
    IDocHostUIHandler* ui = nullptr;
    ASSERT_EQ(S_OK, host->QueryInterface(IID_IDocHostUIHandler, reinterpret_cast<void**>(&ui)));
    DOCHOSTUIINFO info = {};
    info.cbSize = sizeof(info);
    EXPECT_EQ(S_OK, ui->GetHostInfo(&info));
    // 12 is DOCHOSTUIFLAG_NO3DBORDER (4) plus DOCHOSTUIFLAG_SCROLL_NO (8), the flags
    // RecordingHandler sets, so the host passed the call through to the handler.
    EXPECT_EQ(12u, info.dwFlags);
    EXPECT_EQ(E_INVALIDARG, ui->GetHostInfo(nullptr));
    IDispatch* external = nullptr;
    EXPECT_EQ(S_OK, ui->GetExternal(&external));
    EXPECT_EQ(control.GetDispatch(), external);
    if (external) external->Release();

    // NavigateComplete2 as the browser raises it: arguments last first.
    IDispatch* sink = nullptr;
    ASSERT_EQ(S_OK, host->QueryInterface(DIID_DWebBrowserEvents2, reinterpret_cast<void**>(&sink)));
    VARIANT url;
    ::VariantInit(&url);
    url.vt = VT_BSTR;
    url.bstrVal = ::SysAllocString(L"http://127.0.0.1/qx/slides/");
    // Invoke takes positional arguments in reverse order: args[0] is the second parameter, the URL
    // by reference, and args[1] is the first, the browser's IDispatch, here null.
    VARIANTARG args[2];
    ::VariantInit(&args[0]);
    ::VariantInit(&args[1]);
    args[0].vt = VT_VARIANT | VT_BYREF;
    args[0].pvarVal = &url;
    args[1].vt = VT_DISPATCH;
    args[1].pdispVal = nullptr;
    // In order: the arguments, no named-argument ids, two arguments, none of them named.
    DISPPARAMS params = {args, nullptr, 2, 0};
    EXPECT_EQ(S_OK, sink->Invoke(DISPID_NAVIGATECOMPLETE2, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr,
                                 nullptr, nullptr));
    EXPECT_EQ(1, handler.completes);
    EXPECT_EQ(L"http://127.0.0.1/qx/slides/", handler.lastUrl);
    ::VariantClear(&url);

    sink->Release();
    ui->Release();
    host->Close();
    host->Release();
}

// With no handler attached, the host answers both calls itself with E_NOTIMPL.
TEST(WebBrowserHost, WithoutAHandlerTheDefaultsAnswer) {
    CWebBrowserUI control;
    auto* host = new CWebBrowserHost(&control);
    DOCHOSTUIINFO info = {};
    info.cbSize = sizeof(info);
    EXPECT_EQ(E_NOTIMPL, host->GetHostInfo(&info));
    IDispatch* external = nullptr;
    EXPECT_EQ(E_NOTIMPL, host->GetExternal(&external));
    host->Close();
    host->Release();
}

TEST(WebBrowserControl, WindowKeepsWorkingWhetherOrNotTheBrowserCanBeCreated) {
    OleSession ole;
    uitest::MarkupWindow window(
        L"<Window size=\"300,200\"><VerticalLayout name=\"root\" bkcolor=\"#FF2D2D34\">"
        L"<WebBrowser name=\"web\" float=\"true\" pos=\"0,40,300,150\" />"
        L"<Button name=\"btn\" float=\"true\" pos=\"0,160,100,190\" />"
        L"</VerticalLayout></Window>",
        L"KvUiBrowserWindow");
    ASSERT_NE(nullptr, window.Open());
    auto* web = static_cast<CWebBrowserUI*>(window.Find(L"web"));
    RecordingHandler handler;
    web->SetWebBrowserEventHandler(&handler);
    // Creation may fail where no browser engine is available; both outcomes are checked below, and
    // the navigation calls run either way.
    bool created = web->DoCreateControl();
    web->Navigate2(L"http://127.0.0.1:9/");
    web->Refresh();
    uitest::PumpPending();
    if (created) {
        HWND browser = web->GetBrowserWindow();
        ASSERT_NE(nullptr, browser);
        EXPECT_TRUE(::IsWindowVisible(browser));
        // Hiding the control hides the browser's own window as well.
        web->SetVisible(false);
        EXPECT_FALSE(::IsWindowVisible(browser));
    } else {
        EXPECT_FALSE(web->IsControlCreated());
        EXPECT_EQ(nullptr, web->GetBrowserWindow());
        EXPECT_EQ(nullptr, web->GetWebBrowser2());
    }
    // A click on the button shows the window still handles input, whatever happened to the
    // browser.
    window.Click(L"btn");
    EXPECT_EQ(1, window.Count(L"click", L"btn"));
}
