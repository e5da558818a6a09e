#pragma once
// Events of the slides browser: the first completed navigation asks the main
// window for one refresh; pages get no border and no scroll bars, and may
// reach the browser control as their external object.
#include <windows.h>

#include "ui/WebBrowserUI.h"

class CDownLoadWebHandler : public SkinUI::CWebBrowserEventHandler {
public:
    // `external` is handed to pages as is; it must outlive the handler.
    explicit CDownLoadWebHandler(IDispatch* external) : external_(external) {}

    void NavigateComplete2(IDispatch* dispatch, VARIANT*& url) override;
    HRESULT GetHostInfo(DOCHOSTUIINFO* info) override;
    HRESULT GetExternal(IDispatch** dispatch) override;

    int NavigationCount() const { return navigations_; }

private:
    IDispatch* external_;
    int navigations_ = 0;
};
