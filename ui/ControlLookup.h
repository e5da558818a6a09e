#pragma once
// A control of a window's tree by name and type; null when it is missing or
// of another type, so a damaged layout cannot be mistaken for a control.
#include "ui/ControlUI.h"
#include "ui/PaintManagerUI.h"

namespace SkinUI {

template <class T>
T* FindControlAs(CPaintManagerUI& pm, const wchar_t* name) {
    return dynamic_cast<T*>(pm.FindControl(name));
}

}  // namespace SkinUI
