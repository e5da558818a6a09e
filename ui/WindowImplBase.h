#pragma once
// The base of every skinned window: a borderless native window whose whole
// surface is drawn by its paint manager from the control tree of one layout
// file, with a caption area to drag it by.
#include <windows.h>

#include <string>

#include "ui/DialogBuilder.h"
#include "ui/NotifyPump.h"
#include "ui/PaintManagerUI.h"
#include "ui/UIDefine.h"
#include "ui/WindowWnd.h"

namespace SkinUI {

// Where a window's layout file comes from.
enum UILIB_RESOURCETYPE {
    UILIB_FILE = 1,         // through the skin package (or loose files)
    UILIB_ZIP = 2,          // a package file named by GetZIPFileName
    UILIB_RESOURCE = 3,     // a module resource of type "xml"
    UILIB_ZIPRESOURCE = 4,  // a package in a module resource of type "ZIPRES"
};

class WindowImplBase : public CWindowWnd,
                       public CNotifyPump,
                       public INotifyUI,
                       public IMessageFilterUI,
                       public IDialogBuilderCallback {
public:
    WindowImplBase() = default;
    ~WindowImplBase() override = default;

    virtual void InitWindow() {}
    void Notify(TNotifyUI& msg) override;
    CControlUI* CreateControl(LPCWSTR className) override;
    // Pre-message filter of the window's manager.
    LRESULT MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;

    CPaintManagerUI& GetPaintManager() { return m_PaintManager; }

    // Text shown and exit code used when the layout cannot be built.
    static constexpr const wchar_t* kLayoutFailureText = L"\u52a0\u8f7d\u8d44\u6e90\u6587\u4ef6\u5931\u8d25";
    static constexpr const wchar_t* kLayoutFailureCaption = L"SkinUI";

protected:
    virtual std::wstring GetSkinFolder() { return L""; }
    virtual std::wstring GetLayoutFileName() = 0;
    virtual UILIB_RESOURCETYPE GetResourceType() const { return UILIB_FILE; }
    virtual std::wstring GetZIPFileName() const { return L""; }
    virtual LPCWSTR GetResourceID() const { return L""; }
    UINT GetClassStyle() const override { return CS_DBLCLKS; }
    void OnFinalMessage(HWND hWnd) override;

    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    virtual LRESULT HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);

    virtual LRESULT OnCreate(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnClose(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnDestroy(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnNcActivate(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnNcCalcSize(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnNcPaint(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnNcHitTest(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnGetMinMaxInfo(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnSize(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);
    // Moved to a screen of another DPI: the suggested rectangle, laid out again at the new scale.
    virtual LRESULT OnDpiChanged(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnSysCommand(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnKeyDown(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnChar(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnSetFocus(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnKillFocus(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnLButtonUp(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnMouseWheel(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnMouseHover(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);

    // "closebtn" closes with 1; "minbtn", "maxbtn", "restorebtn" send the
    // matching system commands.
    void OnClick(TNotifyUI& msg) override;

    // Hit-test code for a point in client coordinates.
    LRESULT HitTest(POINT pt);
    // Called when the layout cannot be built: tells the user, ends the process.
    virtual void OnLayoutFailure();

    CPaintManagerUI m_PaintManager;
};

}  // namespace SkinUI
