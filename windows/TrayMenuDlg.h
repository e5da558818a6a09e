#pragma once
// The tray icon's pop-up menu with its one item "退出". A new one opens at the
// pointer for every right click; it closes when an item is clicked or the
// focus leaves it, and deletes itself with its window.
#include <windows.h>

#include <string>

#include "ui/WindowImplBase.h"
#include "windows/PopupGeometry.h"

namespace SkinUI {
class CListUI;
class CControlUI;
}  // namespace SkinUI

class CTrayMenuDlg : public SkinUI::WindowImplBase {
public:
    // Opens a menu at the pointer that reports to `mainWindow`; the menu
    // window, or null when it could not be created.
    static HWND Open(HWND mainWindow);

    void InitWindow() override;
    void Notify(SkinUI::TNotifyUI& msg) override;
    LRESULT MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;

protected:
    LPCWSTR GetWindowClass() const override { return L"TrayMenuDlg"; }
    std::wstring GetLayoutFileName() override { return L"trayMenu.xml"; }
    LRESULT OnKillFocus(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) override;
    void OnFinalMessage(HWND hWnd) override;

private:
    explicit CTrayMenuDlg(HWND mainWindow);
    ~CTrayMenuDlg() override = default;

    void PlaceAt(POINT cursor);

    HWND mainWindow_ = nullptr;
    SkinUI::CListUI* list_ = nullptr;
    SkinUI::CControlUI* exitItem_ = nullptr;
};
