#pragma once
// Events of the slides browser: the first completed navigation asks the main
// window for one refresh; a failed navigation and a completed page are told
// to the main window, which shows the default picture or the browser; pages
// get no border and no scroll bars, and may reach the browser control as
// their external object. The browser stays on the game service's host: any
// navigation elsewhere, every new window and every download is cancelled.
#include <windows.h>

#include "ui/WebBrowserUI.h"

class CDownLoadWebHandler : public SkinUI::CWebBrowserEventHandler {
public:
    // `external` is handed to pages as is; it must outlive the handler.
    // `browser`, when given, tells the page itself from its frames.
    explicit CDownLoadWebHandler(IDispatch* external, SkinUI::CWebBrowserUI* browser = nullptr)
        : external_(external), browser_(browser) {}

    void BeforeNavigate2(IDispatch* dispatch, VARIANT*& url, VARIANT*& flags, VARIANT*& targetFrame,
                         VARIANT*& postData, VARIANT*& headers, VARIANT_BOOL*& cancel) override;
    void NewWindow2(IDispatch** dispatch, VARIANT_BOOL*& cancel) override;
    void NewWindow3(IDispatch** dispatch, VARIANT_BOOL*& cancel, DWORD flags, BSTR urlContext,
                    BSTR url) override;
    void FileDownload(VARIANT_BOOL activeDocument, VARIANT_BOOL*& cancel) override;
    void NavigateComplete2(IDispatch* dispatch, VARIANT*& url) override;
    void NavigateError(IDispatch* dispatch, VARIANT*& url, VARIANT*& frame, VARIANT*& statusCode,
                       VARIANT_BOOL*& cancel) override;
    void DocumentComplete(IDispatch* dispatch, VARIANT*& url) override;
    HRESULT GetHostInfo(DOCHOSTUIINFO* info) override;
    HRESULT GetExternal(IDispatch** dispatch) override;

    int NavigationCount() const { return navigations_; }

private:
    bool IsPage(IDispatch* dispatch);

    IDispatch* external_;
    SkinUI::CWebBrowserUI* browser_;
    int navigations_ = 0;
};
