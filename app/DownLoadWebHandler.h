#pragma once
// Events of the slides browser: the first completed navigation asks the main
// window for one refresh; a failed navigation and a completed page are told
// to the main window, which shows the default picture or the browser; pages
// get no border and no scroll bars, and may reach the browser control as
// their external object.
#include <windows.h>

#include "ui/WebBrowserUI.h"

class CDownLoadWebHandler : public SkinUI::CWebBrowserEventHandler {
public:
    // `external` is handed to pages as is; it must outlive the handler.
    // `browser`, when given, tells the page itself from its frames.
    explicit CDownLoadWebHandler(IDispatch* external, SkinUI::CWebBrowserUI* browser = nullptr)
        : external_(external), browser_(browser) {}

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
