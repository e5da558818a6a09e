/*
 * Routes a notification first to the pump registered under its virtual-window name, then to this
 * pump's own type handler. The map holds raw pointers, which it neither owns nor deletes.
 */
#include "ui/NotifyPump.h"

namespace SkinUI {

bool CNotifyPump::AddVirtualWnd(const std::wstring& name, CNotifyPump* pump) {
    // Null pumps and names already taken are refused, so the first registration under a name
    // stands.
    if (!pump || m_VirtualWndMap.count(name)) return false;
    m_VirtualWndMap[name] = pump;
    return true;
}

bool CNotifyPump::RemoveVirtualWnd(const std::wstring& name) { return m_VirtualWndMap.erase(name) > 0; }

bool CNotifyPump::NotifyPump(TNotifyUI& msg) {
    if (!msg.sVirtualWnd.empty()) {
        auto it = m_VirtualWndMap.find(msg.sVirtualWnd);
        // A named pump that declines the record, or a name with no pump, falls through to this
        // pump's handler.
        if (it != m_VirtualWndMap.end() && it->second->NotifyPump(msg)) return true;
    }
    return HandleNotifyType(msg);
}

bool CNotifyPump::HandleNotifyType(TNotifyUI& msg) {
    if (msg.sType == L"click") {
        OnClick(msg);
        return true;
    }
    return false;
}

}  // namespace SkinUI
