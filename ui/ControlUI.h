#pragma once
// The base of every skinned control: attributes, layout hooks, the paint
// steps and the event entry.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/UIDefine.h"

namespace SkinUI {

class CControlUI;
typedef CControlUI*(CALLBACK* FINDCONTROLPROC)(CControlUI*, LPVOID);

class CControlUI {
public:
    CControlUI();
    virtual ~CControlUI();
    CControlUI(const CControlUI&) = delete;
    CControlUI& operator=(const CControlUI&) = delete;

    virtual std::wstring GetName() const;
    virtual void SetName(const std::wstring& name);
    virtual LPCWSTR GetClass() const;
    virtual LPVOID GetInterface(LPCWSTR name);
    virtual UINT GetControlFlags() const;

    virtual bool Activate();
    virtual CPaintManagerUI* GetManager() const;
    virtual void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true);
    virtual CControlUI* GetParent() const;

    virtual std::wstring GetText() const;
    virtual void SetText(const std::wstring& text);

    // Background and border.
    DWORD GetBkColor() const { return m_dwBackColor; }
    void SetBkColor(DWORD color);
    DWORD GetBkColor2() const { return m_dwBackColor2; }
    void SetBkColor2(DWORD color);
    DWORD GetBkColor3() const { return m_dwBackColor3; }
    void SetBkColor3(DWORD color);
    const std::wstring& GetBkImage() const { return m_sBkImage; }
    void SetBkImage(const std::wstring& image);
    DWORD GetBorderColor() const { return m_dwBorderColor; }
    void SetBorderColor(DWORD color);
    DWORD GetFocusBorderColor() const { return m_dwFocusBorderColor; }
    void SetFocusBorderColor(DWORD color);
    bool IsColorHSL() const { return m_bColorHSL; }
    void SetColorHSL(bool hsl);
    int GetBorderSize() const { return Scaled(m_nBorderSize); }
    void SetBorderSize(int size);
    RECT GetBorderRect() const { return Scaled(m_rcBorderSize); }
    void SetBorderSize(RECT rc);
    int GetLeftBorderSize() const { return Scaled(m_rcBorderSize.left); }
    void SetLeftBorderSize(int size);
    void SetTopBorderSize(int size);
    void SetRightBorderSize(int size);
    int GetBottomBorderSize() const { return Scaled(m_rcBorderSize.bottom); }
    void SetBottomBorderSize(int size);
    int GetBorderStyle() const { return m_nBorderStyle; }
    void SetBorderStyle(int style);
    SIZE GetBorderRound() const { return Scaled(m_cxyBorderRound); }
    void SetBorderRound(SIZE size);

    // Position and size (layout). Sizes, paddings and borders are stored in
    // the layout's 96-DPI units and read at the window's scale.
    virtual const RECT& GetPos() const;
    virtual void SetPos(RECT rc);
    virtual int GetWidth() const;
    virtual int GetHeight() const;
    virtual RECT GetPadding() const;
    virtual void SetPadding(RECT rc);
    virtual SIZE GetFixedXY() const;
    virtual void SetFixedXY(SIZE xy);
    virtual int GetFixedWidth() const;
    virtual void SetFixedWidth(int cx);
    virtual int GetFixedHeight() const;
    virtual void SetFixedHeight(int cy);
    virtual int GetMinWidth() const;
    virtual void SetMinWidth(int cx);
    virtual int GetMaxWidth() const;
    virtual void SetMaxWidth(int cx);
    virtual int GetMinHeight() const;
    virtual void SetMinHeight(int cy);
    virtual int GetMaxHeight() const;
    virtual void SetMaxHeight(int cy);
    // Where a floating control goes inside its parent's rectangle: its fixed
    // position and size, from the right or bottom edge where the position is
    // negative.
    RECT GetFloatRect(const RECT& parent) const;
    // Relative position of floating controls: percentages of the parent's
    // growth since this control was placed.
    void SetRelativePos(SIZE move, SIZE zoom);
    void SetRelativeParentSize(SIZE size);
    bool IsRelativePos() const { return m_bRelativePos; }
    SIZE GetRelativeMove() const { return m_szRelativeMove; }
    SIZE GetRelativeZoom() const { return m_szRelativeZoom; }
    SIZE GetRelativeParentSize() const { return m_szRelativeParent; }

    // Tool tip, shortcut, menu, user data, virtual window name.
    virtual std::wstring GetToolTip() const;
    virtual void SetToolTip(const std::wstring& text);
    virtual wchar_t GetShortcut() const;
    virtual void SetShortcut(wchar_t ch);
    virtual bool IsContextMenuUsed() const;
    virtual void SetContextMenuUsed(bool used);
    virtual const std::wstring& GetUserData() const;
    virtual void SetUserData(const std::wstring& text);
    std::wstring GetVirtualWnd() const;  // own name, else the nearest ancestor's
    void SetVirtualWnd(const std::wstring& name);

    // Flags.
    virtual bool IsVisible() const;
    virtual void SetVisible(bool visible = true);
    virtual void SetInternVisible(bool visible = true);  // visibility inherited from the parent
    virtual bool IsEnabled() const;
    virtual void SetEnabled(bool enable = true);
    virtual bool IsMouseEnabled() const;
    virtual void SetMouseEnabled(bool enable = true);
    virtual bool IsKeyboardEnabled() const;
    virtual void SetKeyboardEnabled(bool enable = true);
    virtual bool IsFocused() const;
    virtual void SetFocus();
    virtual bool IsFloat() const;
    virtual void SetFloat(bool isFloat = true);

    virtual CControlUI* FindControl(FINDCONTROLPROC proc, LPVOID data, UINT flags);

    void Invalidate();
    bool IsUpdateNeeded() const;
    void NeedUpdate();
    void NeedParentUpdate();
    DWORD GetAdjustColor(DWORD color) const;

    virtual void Init();
    virtual void DoInit();

    // Input: Event offers the event to OnEvent listeners, then DoEvent.
    virtual void Event(TEventUI& event);
    virtual void DoEvent(TEventUI& event);

    virtual void SetAttribute(LPCWSTR name, LPCWSTR value);
    // Applies a list name="value" name="value" ... ; stops at the first
    // malformed item.
    CControlUI* ApplyAttributeList(LPCWSTR list);

    virtual SIZE EstimateSize(SIZE available);

    // Painting: DoPaint runs the five steps in this order.
    virtual void DoPaint(HDC hDC, const RECT& rcPaint);
    virtual void PaintBkColor(HDC hDC);
    virtual void PaintBkImage(HDC hDC);
    virtual void PaintStatusImage(HDC hDC);
    virtual void PaintText(HDC hDC);
    virtual void PaintBorder(HDC hDC);
    // In high contrast, instead of the five steps: the system's colours, no pictures.
    virtual void PaintHighContrast(HDC hDC);
    // Draws a descriptor with the item rectangle as reference and the paint
    // rectangle as limit; false when the image did not load.
    bool DrawImage(HDC hDC, const std::wstring& image, LPCWSTR modify = nullptr);

    // Listeners run before the control's own handling (true = go on).
    std::vector<std::function<bool(TEventUI&)>> OnEvent;
    std::vector<std::function<bool(TNotifyUI&)>> OnNotify;
    std::vector<std::function<bool(CControlUI*)>> OnInit;
    std::vector<std::function<bool(CControlUI*)>> OnDestroy;
    std::vector<std::function<bool(CControlUI*)>> OnSize;

protected:
    bool IsHighContrast() const;
    // A text colour, in high contrast the system's (`index` when enabled).
    DWORD TextColorFor(DWORD color, int index = COLOR_WINDOWTEXT) const;
    // A length, size or inset of the layout at the window's scale.
    int Scaled(int value) const;
    SIZE Scaled(SIZE size) const;
    RECT Scaled(const RECT& rc) const;

    CPaintManagerUI* m_pManager = nullptr;
    CControlUI* m_pParent = nullptr;
    std::wstring m_sName;
    bool m_bUpdateNeeded = true;
    bool m_bMenuUsed = false;
    RECT m_rcItem = {0, 0, 0, 0};
    RECT m_rcPadding = {0, 0, 0, 0};
    SIZE m_cXY = {0, 0};
    SIZE m_cxyFixed = {0, 0};
    SIZE m_cxyMin = {0, 0};
    SIZE m_cxyMax = {9999, 9999};
    bool m_bVisible = true;
    bool m_bInternVisible = true;
    bool m_bEnabled = true;
    bool m_bMouseEnabled = true;
    bool m_bKeyboardEnabled = true;
    bool m_bFocused = false;
    bool m_bFloat = false;
    bool m_bSetPos = false;  // inside SetPos: suppresses update requests
    bool m_bRelativePos = false;
    SIZE m_szRelativeMove = {0, 0};
    SIZE m_szRelativeZoom = {0, 0};
    SIZE m_szRelativeParent = {0, 0};

    std::wstring m_sText;
    std::wstring m_sToolTip;
    wchar_t m_chShortcut = 0;
    std::wstring m_sUserData;
    std::wstring m_sVirtualWnd;

    DWORD m_dwBackColor = 0;
    DWORD m_dwBackColor2 = 0;
    DWORD m_dwBackColor3 = 0;
    std::wstring m_sBkImage;
    DWORD m_dwBorderColor = 0;
    DWORD m_dwFocusBorderColor = 0;
    bool m_bColorHSL = false;
    int m_nBorderSize = 0;
    int m_nBorderStyle = PS_SOLID;
    SIZE m_cxyBorderRound = {0, 0};
    RECT m_rcBorderSize = {0, 0, 0, 0};
    RECT m_rcPaint = {0, 0, 0, 0};  // item rectangle clipped to the painted region
};

}  // namespace SkinUI
