#pragma once
// A screen reader's view of a window, for the tests: the client object that
// AccessibleObjectFromWindow hands out (as another process would get it)
// and its children read one by one.
#include <windows.h>

#include <oleacc.h>

#include <string>
#include <vector>

#include "ui/OleaccApi.h"

namespace uitest {

struct AccessibleItem {
    std::wstring name;
    std::wstring value;
    LONG role = 0;
    LONG state = 0;
    RECT place = {0, 0, 0, 0};  // screen coordinates
};

// The window's client object, or null. The caller releases it.
inline IAccessible* ClientObject(HWND hwnd) {
    IAccessible* acc = nullptr;
    // __uuidof: mingw-w64's IID_IAccessible symbol is an import thunk, not the GUID.
    if (FAILED(SkinUI::Oleacc().AccessibleObjectFromWindow(hwnd, OBJID_CLIENT, __uuidof(IAccessible),
                                                           reinterpret_cast<void**>(&acc))))
        return nullptr;
    return acc;
}

inline std::wstring TakeText(BSTR text) {
    std::wstring s = text ? std::wstring(text, ::SysStringLen(text)) : std::wstring();
    ::SysFreeString(text);
    return s;
}

inline AccessibleItem ReadItem(IAccessible* acc, LONG id) {
    AccessibleItem item;
    VARIANT child;
    ::VariantInit(&child);
    child.vt = VT_I4;
    child.lVal = id;
    BSTR text = nullptr;
    if (acc->get_accName(child, &text) == S_OK) item.name = TakeText(text);
    text = nullptr;
    if (acc->get_accValue(child, &text) == S_OK) item.value = TakeText(text);
    VARIANT v;
    ::VariantInit(&v);
    if (SUCCEEDED(acc->get_accRole(child, &v)) && v.vt == VT_I4) item.role = v.lVal;
    ::VariantInit(&v);
    if (SUCCEEDED(acc->get_accState(child, &v)) && v.vt == VT_I4) item.state = v.lVal;
    long x = 0, y = 0, w = 0, h = 0;
    if (SUCCEEDED(acc->accLocation(&x, &y, &w, &h, child))) item.place = {x, y, x + w, y + h};
    return item;
}

// Every child of the window's client object, in order; false when there is
// no object to ask.
inline bool WalkAccessible(HWND hwnd, std::vector<AccessibleItem>& items) {
    items.clear();
    IAccessible* acc = ClientObject(hwnd);
    if (!acc) return false;
    long count = 0;
    bool ok = SUCCEEDED(acc->get_accChildCount(&count));
    for (long id = 1; ok && id <= count; ++id) items.push_back(ReadItem(acc, id));
    acc->Release();
    return ok;
}

}  // namespace uitest
