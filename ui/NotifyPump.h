#pragma once
// Hands notifications to named sub-handlers ("virtual windows") and to the
// window's own handlers by notification type.
#include <map>
#include <string>

#include "ui/UIDefine.h"

namespace SkinUI {

class CNotifyPump {
public:
    virtual ~CNotifyPump() = default;

    bool AddVirtualWnd(const std::wstring& name, CNotifyPump* pump);
    bool RemoveVirtualWnd(const std::wstring& name);
    // The pump registered under the record's virtual-window name first,
    // then this pump's own handler for the type. True when one handled it.
    bool NotifyPump(TNotifyUI& msg);

protected:
    // Handler by notification type; the base knows "click" only.
    virtual bool HandleNotifyType(TNotifyUI& msg);
    virtual void OnClick(TNotifyUI& /*msg*/) {}

private:
    std::map<std::wstring, CNotifyPump*> m_VirtualWndMap;
};

}  // namespace SkinUI
