#include "app/DownLoadWebHandler.h"

#include "base/AppMessages.h"
#include "app/ExitProcedure.h"

namespace {
constexpr DWORD kNoBorderNoScroll = 4 | 8;  // DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO
}

void CDownLoadWebHandler::NavigateComplete2(IDispatch*, VARIANT*&) {
    // The first page is reloaded once, so that a page cached stale shows fresh.
    if (navigations_ <= 0) {
        PostMessageW(MainWindowHandle(), WM_REFRESH_SLIDES, 0, 0);
        ++navigations_;
    }
}

HRESULT CDownLoadWebHandler::GetHostInfo(DOCHOSTUIINFO* info) {
    if (!info) return E_INVALIDARG;
    info->dwFlags = kNoBorderNoScroll;
    return S_OK;
}

HRESULT CDownLoadWebHandler::GetExternal(IDispatch** dispatch) {
    if (external_ && dispatch) {
        external_->AddRef();  // the caller releases what it receives
        *dispatch = external_;
    }
    return S_OK;
}
