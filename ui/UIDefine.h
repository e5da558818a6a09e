/*
 * Defines the flag words, event codes and records passed between controls, the paint manager and
 * listeners. Keyboard codes lie between UIEVENT__KEYBEGIN and UIEVENT__KEYEND, and mouse codes
 * between UIEVENT__MOUSEBEGIN and UIEVENT__MOUSEEND, so an event's kind can be found by comparing
 * Type with these markers.
 */
#pragma once
// Records and interfaces shared by the whole control model: state bits,
// control events, notifications and the listener interfaces.
#include <windows.h>

#include <string>

namespace SkinUI {

class CControlUI;
class CPaintManagerUI;

// Button-like state word.
enum : UINT {
    // Distinct bits, so several states combine in one UINT.
    UISTATE_FOCUSED = 0x01,
    UISTATE_SELECTED = 0x02,
    UISTATE_DISABLED = 0x04,
    UISTATE_HOT = 0x08,
    UISTATE_PUSHED = 0x10,
    UISTATE_READONLY = 0x20,
    UISTATE_CAPTURED = 0x40,
};

// Flags of CControlUI::FindControl.
enum : UINT {
    UIFIND_ALL = 0x00000000,
    UIFIND_VISIBLE = 0x00000001,
    UIFIND_ENABLED = 0x00000002,
    UIFIND_HITTEST = 0x00000004,
    UIFIND_TOP_FIRST = 0x00000008,
    // UIFIND_ME_FIRST takes the top bit, away from the low search flags.
    UIFIND_ME_FIRST = 0x80000000,
};

// Flags of CControlUI::GetControlFlags.
enum : UINT {
    UIFLAG_TABSTOP = 0x00000001,
    UIFLAG_SETCURSOR = 0x00000002,
    UIFLAG_WANTRETURN = 0x00000004,
};

// Control events delivered to CControlUI::DoEvent.
enum EVENTTYPE_UI {
    // Starts at 1, so the zero Type of a default TEventUI matches no event.
    UIEVENT__FIRST = 1,
    UIEVENT__KEYBEGIN,
    UIEVENT_KEYDOWN,
    UIEVENT_KEYUP,
    UIEVENT_CHAR,
    UIEVENT_SYSKEY,
    UIEVENT__KEYEND,
    UIEVENT__MOUSEBEGIN,
    UIEVENT_MOUSEMOVE,
    UIEVENT_MOUSELEAVE,
    UIEVENT_MOUSEENTER,
    UIEVENT_MOUSEHOVER,
    UIEVENT_BUTTONDOWN,
    UIEVENT_BUTTONUP,
    UIEVENT_RBUTTONDOWN,
    UIEVENT_DBLCLICK,
    UIEVENT_CONTEXTMENU,
    UIEVENT_SCROLLWHEEL,
    UIEVENT__MOUSEEND,
    UIEVENT_KILLFOCUS,
    UIEVENT_SETFOCUS,
    UIEVENT_WINDOWSIZE,
    UIEVENT_SETCURSOR,
    UIEVENT_TIMER,
    UIEVENT_NOTIFY,
    UIEVENT_COMMAND,
    UIEVENT__LAST,
};

// Every field has a default, so a record can start empty and be filled only with the fields its
// type needs.
struct tagTEventUI {
    int Type = 0;
    CControlUI* pSender = nullptr;
    DWORD dwTimestamp = 0;
    POINT ptMouse = {0, 0};
    wchar_t chKey = 0;
    WORD wKeyState = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};
typedef tagTEventUI TEventUI;

// The notification record handed to INotifyUI listeners.
struct tagTNotifyUI {
    std::wstring sType;
    std::wstring sVirtualWnd;
    CControlUI* pSender = nullptr;
    DWORD dwTimestamp = 0;
    POINT ptMouse = {0, 0};
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};
typedef tagTNotifyUI TNotifyUI;

class INotifyUI {
public:
    virtual ~INotifyUI() = default;
    // msg is passed by non-const reference, so a listener may modify it.
    virtual void Notify(TNotifyUI& msg) = 0;
};

class IMessageFilterUI {
public:
    virtual ~IMessageFilterUI() = default;
    virtual LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) = 0;
};

}  // namespace SkinUI
