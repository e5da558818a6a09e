/*
 * Implements the progress bar control. Each setter stores its value and repaints; layout
 * attributes reach the same setters by name. SetValue also raises an accessibility value-change
 * event through the paint manager, at most once per kValueEventInterval. GetFillRect passes the
 * item's size, the range and the value to ProgressFillRect.
 */
#include "ui/ProgressUI.h"

#include <cwchar>

#include "ui/AttributeValue.h"
#include "ui/PaintManagerUI.h"
#include "ui/PaintGeometry.h"

namespace SkinUI {

CProgressUI::CProgressUI() {
    // Single-line centred text over the bar, and a fixed height of 12.
    m_uTextStyle = DT_SINGLELINE | DT_CENTER;
    SetFixedHeight(12);
}

LPCWSTR CProgressUI::GetClass() const { return L"ProgressUI"; }

LPVOID CProgressUI::GetInterface(LPCWSTR name) {
    if (wcscmp(name, L"Progress") == 0) return this;
    return CLabelUI::GetInterface(name);
}

void CProgressUI::SetHorizontal(bool horizontal) {
    if (m_bHorizontal == horizontal) return;
    m_bHorizontal = horizontal;
    Invalidate();
}
void CProgressUI::SetStretchForeImage(bool stretch) {
    if (m_bStretchForeImage == stretch) return;
    m_bStretchForeImage = stretch;
    Invalidate();
}
void CProgressUI::SetMinValue(int min) {
    m_nMin = min;
    Invalidate();
}
void CProgressUI::SetMaxValue(int max) {
    m_nMax = max;
    Invalidate();
}
void CProgressUI::SetValue(int value) {
    // Invalidate runs even when the value is unchanged; only the event depends on a change.
    const bool changed = value != m_nValue;
    m_nValue = value;
    Invalidate();
    if (!changed) return;
    // A reader that speaks every change of a bar updated twice a second would
    // speak nothing else: at most one change a second is told.
    const DWORD now = ::GetTickCount();
    // The first change is always told; after that a change is told only once 1000 ms have passed
    // since the last one told. Unsigned subtraction keeps the interval right across a GetTickCount
    // wrap. The time is recorded only when NotifyAccessibleEvent returns true. Skipped changes are
    // never told later. Example: told at 5000, a change at 5400 is skipped and one at 6100 is
    // told.
    if (m_pManager && (!m_bValueTold || now - m_dwValueToldAt >= kValueEventInterval) &&
        m_pManager->NotifyAccessibleEvent(EVENT_OBJECT_VALUECHANGE, this)) {
        m_bValueTold = true;
        m_dwValueToldAt = now;
    }
}
void CProgressUI::SetForeImage(const std::wstring& image) {
    if (m_sForeImage == image) return;
    m_sForeImage = image;
    Invalidate();
}

RECT CProgressUI::GetFillRect() const {
    return ProgressFillRect(m_rcItem.right - m_rcItem.left, m_rcItem.bottom - m_rcItem.top, m_nMin, m_nMax,
                            m_nValue, m_bHorizontal);
}

// Names are matched case-sensitively; any other name goes to the label's handling.
void CProgressUI::SetAttribute(LPCWSTR name, LPCWSTR value) {
    if (wcscmp(name, L"foreimage") == 0)
        SetForeImage(value);
    else if (wcscmp(name, L"hor") == 0)
        SetHorizontal(ParseBool(value));
    else if (wcscmp(name, L"min") == 0)
        SetMinValue(ParseInt(value));
    else if (wcscmp(name, L"max") == 0)
        SetMaxValue(ParseInt(value));
    else if (wcscmp(name, L"value") == 0)
        SetValue(ParseInt(value));
    else if (wcscmp(name, L"isstretchfore") == 0)
        SetStretchForeImage(ParseBool(value));
    else
        CLabelUI::SetAttribute(name, value);
}

}  // namespace SkinUI
