// The slides browser's handler: one refresh after the first page, the host
// flags, and the external object handed to pages.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/DownLoadWebHandler.h"
#include "base/AppMessages.h"
#include "base/MainWindow.h"

namespace {

// A dispatch object that only counts its references.
class CountedDispatch : public IDispatch {
public:
    // Starts at 1 for the test's own reference; Release never deletes, since the object lives on
    // the stack.
    ULONG refs = 1;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // AddRef and Release only adjust refs, so the test can read the count that GetExternal leaves.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }
};

int CountPosted(HWND window, UINT message) {
    int count = 0;
    MSG msg;
    while (PeekMessageW(&msg, window, message, message, PM_REMOVE)) ++count;
    return count;
}

TEST(DownLoadWebHandlerTest, OnlyTheFirstCompletedNavigationAsksForARefresh) {
    // A message-only window receives the posts without showing anything; it stands in as the main
    // window for the test and the old one is restored after.
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    HWND saved = MainWindow();
    SetMainWindow(window);
    CDownLoadWebHandler handler(nullptr);
    VARIANT url;
    VariantInit(&url);
    VARIANT* urlPtr = &url;
    // The VARIANT is empty after VariantInit; three completions must still post only one refresh.
    for (int i = 0; i < 3; ++i) handler.NavigateComplete2(nullptr, urlPtr);
    EXPECT_EQ(1, CountPosted(window, WM_REFRESH_SLIDES));
    EXPECT_EQ(1, handler.NavigationCount());
    SetMainWindow(saved);
    DestroyWindow(window);
}

TEST(DownLoadWebHandlerTest, HostFlagsAndExternalObject) {
    CountedDispatch browser;
    CDownLoadWebHandler handler(&browser);
    EXPECT_EQ(E_INVALIDARG, handler.GetHostInfo(nullptr));
    DOCHOSTUIINFO info = {sizeof(info)};
    // The preset high bits show that GetHostInfo replaces the flags rather than adding to them.
    info.dwFlags = 0xFFFF0000;
    EXPECT_EQ(S_OK, handler.GetHostInfo(&info));
    EXPECT_EQ(12u, info.dwFlags);

    IDispatch* external = nullptr;
    EXPECT_EQ(S_OK, handler.GetExternal(&external));
    EXPECT_EQ(&browser, external);
    EXPECT_EQ(2u, browser.refs) << "the page receives its own reference";

    CDownLoadWebHandler without(nullptr);
    external = nullptr;
    // A handler given no browser hands out null but still reports success.
    EXPECT_EQ(S_OK, without.GetExternal(&external));
    EXPECT_EQ(nullptr, external);
}

}  // namespace
