#pragma once
// One per window: the control tree's owner, its fonts, images and default
// attributes, the name map, and (window side) painting, input routing,
// focus, timers and notifications. The static part holds the process-wide
// resource settings (instance, resource path, skin package).
#include <windows.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ui/DpiScale.h"
#include "ui/GdiHandles.h"
#include "ui/RenderEngine.h"
#include "ui/UIDefine.h"

namespace SkinUI {

class CAccessibleUI;
class CControlUI;
class CSkinZip;
class CTooltipWindow;

struct tagTFontInfo {
    HFONT hFont = nullptr;
    std::wstring sFontName;
    int iSize = 0;
    bool bBold = false;
    bool bUnderline = false;
    bool bItalic = false;
    TEXTMETRICW tm = {};
};
typedef tagTFontInfo TFontInfo;

struct tagTTimerInfo {
    CControlUI* pSender = nullptr;
    UINT nLocalID = 0;
    HWND hWnd = nullptr;
    UINT uWinTimer = 0;
    bool bKilled = false;
};
typedef tagTTimerInfo TTimerInfo;

struct TWindowExtraUI;  // further window-side state, defined with the window side

class CPaintManagerUI {
public:
    CPaintManagerUI();
    ~CPaintManagerUI();
    CPaintManagerUI(const CPaintManagerUI&) = delete;
    CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

    // ---- Process-wide resource settings ----
    static HINSTANCE GetInstance();
    static void SetInstance(HINSTANCE instance);
    static HINSTANCE GetResourceDll();  // the resource instance, else the application's
    static void SetResourceDll(HINSTANCE instance);
    static std::wstring GetInstancePath();  // folder of the executable, trailing "\"
    static std::wstring GetCurrentPath();
    static void SetCurrentPath(LPCWSTR path);
    static const std::wstring& GetResourcePath();
    static void SetResourcePath(LPCWSTR path);
    // From memory: the first package wins; the name becomes "membuffer".
    static void SetResourceZip(const void* data, unsigned int size);
    // A package file at resource path + name; kept open when cached.
    static void SetResourceZip(LPCWSTR name, bool cached = false);
    static const std::wstring& GetResourceZip();
    static bool IsCachedResourceZip();
    static CSkinZip* GetResourceZipHandle();
    // Closes the package and frees the process-wide drawing objects.
    static void Term();

    // ---- Fonts ----
    HFONT AddFont(LPCWSTR name, int size, bool bold, bool underline, bool italic);
    int GetCustomFontCount() const;
    void RemoveAllFonts();
    HFONT GetFont(int index);  // outside the list: the default font
    TFontInfo* GetFontInfo(int index);
    TFontInfo* GetFontInfo(HFONT font);
    TFontInfo* GetDefaultFontInfo();
    void SetDefaultFont(LPCWSTR name, int size, bool bold, bool underline, bool italic);

    // ---- Display scale ----
    // Layout files are written for 96 DPI; everything they size is read at
    // the window's DPI. Init takes the window's; SetDpi rescales the fonts
    // and lays the tree out again (a window moved to another screen).
    int GetDpi() const { return m_scale.Dpi(); }
    void SetDpi(int dpi);
    int Scale(int value) const { return m_scale.Scale(value); }
    SIZE Scale(SIZE size) const { return m_scale.Scale(size); }
    RECT Scale(const RECT& rc) const { return m_scale.Scale(rc); }
    int Unscale(int pixels) const { return m_scale.Unscale(pixels); }

    // Default colours.
    DWORD GetDefaultDisabledColor() const { return m_dwDefaultDisabledColor; }
    void SetDefaultDisabledColor(DWORD color) { m_dwDefaultDisabledColor = color; }
    DWORD GetDefaultFontColor() const { return m_dwDefaultFontColor; }
    void SetDefaultFontColor(DWORD color) { m_dwDefaultFontColor = color; }
    DWORD GetDefaultLinkFontColor() const { return m_dwDefaultLinkFontColor; }
    void SetDefaultLinkFontColor(DWORD color) { m_dwDefaultLinkFontColor = color; }
    DWORD GetDefaultLinkHoverFontColor() const { return m_dwDefaultLinkHoverFontColor; }
    void SetDefaultLinkHoverFontColor(DWORD color) { m_dwDefaultLinkHoverFontColor = color; }
    DWORD GetDefaultSelectedBkColor() const { return m_dwDefaultSelectedBkColor; }
    void SetDefaultSelectedBkColor(DWORD color) { m_dwDefaultSelectedBkColor = color; }
    short GetHue() const { return m_H; }
    short GetSaturation() const { return m_S; }
    short GetLightness() const { return m_L; }

    // ---- Images (cache keyed by the exact name; first use decides type and mask) ----
    const TImageInfo* GetImage(LPCWSTR name);  // own cache, then the parents'
    const TImageInfo* GetImageEx(LPCWSTR name, LPCWSTR type = nullptr, DWORD mask = 0);
    const TImageInfo* AddImage(LPCWSTR name, LPCWSTR type = nullptr, DWORD mask = 0);
    // Above 150 % the package's version of an image drawn at twice its size
    // ("@2x" before the extension), when it has one; null otherwise. A
    // version that is missing is looked for once.
    const TImageInfo* GetDoubleSizeImage(LPCWSTR name, LPCWSTR type = nullptr, DWORD mask = 0);
    bool RemoveImage(LPCWSTR name);
    void RemoveAllImages();
    int GetImageCount() const { return static_cast<int>(m_mImageHash.size()); }
    void SetParentResource(CPaintManagerUI* parent) { m_pParentResourcePM = parent; }
    CPaintManagerUI* GetParentResource() const { return m_pParentResourcePM; }

    // ---- Default attribute lists per element name ----
    void AddDefaultAttributeList(LPCWSTR controlName, LPCWSTR attributes);
    LPCWSTR GetDefaultAttributeList(LPCWSTR controlName) const;
    bool RemoveDefaultAttributeList(LPCWSTR controlName);
    void RemoveAllDefaultAttributeList();

    // ---- Window attributes ("Window" element), read at the window's scale ----
    SIZE GetInitSize() const { return Scale(m_szInitWindowSize); }
    void SetInitSize(int cx, int cy);  // resizes the window while no root is attached
    RECT GetSizeBox() const { return Scale(m_rcSizeBox); }
    void SetSizeBox(const RECT& rc) { m_rcSizeBox = rc; }
    RECT GetCaptionRect() const { return Scale(m_rcCaption); }
    void SetCaptionRect(const RECT& rc) { m_rcCaption = rc; }
    SIZE GetRoundCorner() const { return Scale(m_szRoundCorner); }
    void SetRoundCorner(int cx, int cy) { m_szRoundCorner = {cx, cy}; }
    SIZE GetMinInfo() const { return Scale(m_szMinWindow); }
    void SetMinInfo(int cx, int cy) { m_szMinWindow = {cx, cy}; }
    SIZE GetMaxInfo() const { return Scale(m_szMaxWindow); }
    void SetMaxInfo(int cx, int cy) { m_szMaxWindow = {cx, cy}; }
    bool IsShowUpdateRect() const { return m_bShowUpdateRect; }
    void SetShowUpdateRect(bool show) { m_bShowUpdateRect = show; }
    int GetTransparent() const { return m_nOpacity; }
    void SetTransparent(int opacity);  // window side: layered window
    bool IsBackgroundTransparent() const { return m_bAlphaBackground; }
    void SetBackgroundTransparent(bool transparent);

    // ---- Control tree and names ----
    CControlUI* GetRoot() const { return m_pRoot; }
    // Gives every control of the tree the manager and its parent and enters
    // named controls into the name map (a later control of a name wins).
    bool InitControls(CControlUI* control, CControlUI* parent = nullptr);
    // Forgets a control that is being destroyed.
    void ReapObjects(CControlUI* control);
    CControlUI* FindControl(LPCWSTR name) const;
    // A control of the subtree `parent` by name (walk order as InitControls).
    CControlUI* FindSubControlByName(CControlUI* parent, LPCWSTR name) const;

    // ---- Window side ----
    void Init(HWND hWnd, LPCWSTR name = nullptr);
    HWND GetPaintWindow() const { return m_hWndPaint; }
    HDC GetPaintDC() const { return m_hDcPaint; }
    // Gives back the window DC taken at Init; the window must still exist.
    void ReleasePaintDC();
    HWND GetTooltipWindow() const { return m_hwndTooltip; }
    POINT GetMousePos() const { return m_ptLastMousePos; }
    SIZE GetClientSize() const;
    bool AttachDialog(CControlUI* control);
    void NeedUpdate();
    bool IsUpdateNeeded() const { return m_bUpdateNeeded; }
    void Invalidate();
    void Invalidate(RECT& rc);
    CControlUI* GetFocus() const { return m_pFocus; }
    void SetFocus(CControlUI* control);
    void SetFocusNeeded(CControlUI* control);
    bool SetNextTabControl(bool forward = true);
    // The control the focus goes to at the next paint (the window's first,
    // or the next after it is shown again) instead of the first tab stop.
    void SetInitialFocus(CControlUI* control);
    // Keyboard: the focus mark appears with the first key press, as the
    // system's dialogs show theirs, so the mouse-only look is unchanged.
    bool IsFocusMarkShown() const { return m_bFocusMarkShown; }
    void ShowFocusMark();
    DWORD GetFocusMarkColor() const { return m_dwFocusMarkColor; }
    void SetFocusMarkColor(DWORD color) { m_dwFocusMarkColor = color; }
    bool IsFocusMarkColorSet() const { return (m_dwFocusMarkColor >> 24) != 0; }
    // High contrast (the system's setting, SPI_GETHIGHCONTRAST): the window
    // draws in the system's colours instead of its pictures' and colours.
    bool IsHighContrast() const { return m_bHighContrast; }
    // Reads the setting again; true when it changed.
    bool RefreshHighContrast();
    // Wine cannot switch the setting (SPI_SETHIGHCONTRAST is refused), so the
    // tests say what it is: 1 on, 0 off, -1 the system's again.
    static void SetHighContrastForTest(int state);
    // A system colour (COLOR_WINDOW, ...) as an opaque framework colour.
    static DWORD SystemColor(int index);
    // The window's default button (a button with "default"), or null.
    CControlUI* GetDefaultButton() const;
    // Screen readers: tells them of a change of a control (its child id in
    // the window's client object, WM_GETOBJECT).
    // False when the control is not one of the object's children.
    bool NotifyAccessibleEvent(DWORD event, CControlUI* control);
    bool SetTimer(CControlUI* control, UINT timerId, UINT elapse);
    bool KillTimer(CControlUI* control, UINT timerId);
    void KillTimer(CControlUI* control);
    void RemoveAllTimers();
    void SetCapture();
    void ReleaseCapture();
    bool IsCaptured() const { return m_bMouseCapture; }
    bool AddOptionGroup(LPCWSTR group, CControlUI* control);
    std::vector<CControlUI*>* GetOptionGroup(LPCWSTR group);
    void RemoveOptionGroup(LPCWSTR group, CControlUI* control);
    void RemoveAllOptionGroups();
    bool AddNotifier(INotifyUI* notifier);
    bool RemoveNotifier(INotifyUI* notifier);
    void SendNotify(TNotifyUI& msg, bool async = false);
    void SendNotify(CControlUI* control, LPCWSTR type, WPARAM wParam = 0, LPARAM lParam = 0,
                    bool async = false);
    bool AddPreMessageFilter(IMessageFilterUI* filter);
    bool RemovePreMessageFilter(IMessageFilterUI* filter);
    bool AddMessageFilter(IMessageFilterUI* filter);
    bool RemoveMessageFilter(IMessageFilterUI* filter);
    void AddDelayedCleanup(CControlUI* control);
    CControlUI* FindControl(POINT pt) const;
    bool MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
    bool PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
    static void MessageLoop();
    static bool TranslateMessage(const LPMSG msg);

private:
    // Window-side cleanup run by the destructor (before the tree is freed)
    // and when a control is forgotten.
    void TermWindowSide();
    void ReapWindowSide(CControlUI* control);
    static void ReleaseSharedDrawingObjects();
    void RecreateFont(TFontInfo* info);
    void MapNames(CControlUI* control);
    // Window side: painting and input routing.
    bool OnPaint();
    void UpdateLayout();
    void PaintInto(HDC target, const RECT& rcPaint);
    void DeliverAsyncNotifications();
    // To the sender's listeners, then to every notifier still registered.
    void Deliver(TNotifyUI& msg);
    // One handler per message; those returning bool say whether the message
    // is handled (true) or goes on to the window's own handling (false).
    bool OnDelayedCleanup();
    void OnClose(WPARAM wParam, LPARAM lParam);
    bool OnPrintClient(HDC target);
    void OnSize();
    void OnTimer(WPARAM wParam, LPARAM lParam);
    void OnMouseHover(WPARAM wParam, LPARAM lParam);
    void OnMouseMove(WPARAM wParam, LPARAM lParam);
    void OnMouseLeave();
    void ShowTooltip(CControlUI* control, POINT pt);
    void HideTooltip();
    // A left press holds the control (it gets the release, the mouse is
    // captured); a right press only tells it.
    enum class ButtonHold { kNone, kUntilRelease };
    void OnButtonDown(int type, ButtonHold hold, WPARAM wParam, LPARAM lParam);
    void OnButtonUp(WPARAM wParam, LPARAM lParam);
    void OnContextMenu(WPARAM wParam, LPARAM lParam);
    bool OnMouseWheel(WPARAM wParam, LPARAM lParam);
    void OnKeyDown(int type, WPARAM wParam, LPARAM lParam);
    void OnKeyUp(WPARAM wParam, LPARAM lParam);
    bool OnSetCursor(WPARAM wParam, LPARAM lParam, LRESULT& lRes);
    bool OnReturnKey(LPARAM lParam);
    bool OnGetObject(WPARAM wParam, LPARAM lParam, LRESULT& lRes);
    void TakeInitialFocus();
    RECT FocusMarkRect(CControlUI* control) const;
    void InvalidateFocusMark(CControlUI* control);
    void PaintFocusMark(HDC hDC);
    bool ReflectToChild(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);

    // Resource side.
    CControlUI* m_pRoot = nullptr;
    std::map<std::wstring, CControlUI*> m_mNameHash;
    std::map<std::wstring, std::wstring> m_DefaultAttrHash;
    std::map<std::wstring, TImageInfo*> m_mImageHash;
    std::set<std::wstring> m_missingDoubleSize;
    std::vector<TFontInfo*> m_aCustomFonts;
    TFontInfo m_DefaultFontInfo;
    CPaintManagerUI* m_pParentResourcePM = nullptr;
    DWORD m_dwDefaultDisabledColor = 0xFFA7A6AA;
    DWORD m_dwDefaultFontColor = 0xFF000000;
    DWORD m_dwDefaultLinkFontColor = 0xFF0000FF;
    DWORD m_dwDefaultLinkHoverFontColor = 0xFFD3215F;
    DWORD m_dwDefaultSelectedBkColor = 0xFFBAE4FF;
    short m_H = 180;
    short m_S = 100;
    short m_L = 100;
    CDpiScale m_scale;
    SIZE m_szInitWindowSize = {0, 0};
    RECT m_rcSizeBox = {0, 0, 0, 0};
    RECT m_rcCaption = {0, 0, 0, 0};
    SIZE m_szRoundCorner = {0, 0};
    SIZE m_szMinWindow = {0, 0};
    SIZE m_szMaxWindow = {0, 0};
    bool m_bShowUpdateRect = false;
    int m_nOpacity = 255;
    bool m_bAlphaBackground = false;

    // Window side.
    std::wstring m_sName;
    HWND m_hWndPaint = nullptr;
    HDC m_hDcPaint = nullptr;
    MemorySurface m_offscreen;
    MemorySurface m_background;  // the window's content found at the first paint (alpha background)
    HWND m_hwndTooltip = nullptr;
    CControlUI* m_pFocus = nullptr;
    CControlUI* m_pEventHover = nullptr;
    CControlUI* m_pEventClick = nullptr;
    CControlUI* m_pEventKey = nullptr;
    CControlUI* m_pInitialFocus = nullptr;
    CAccessibleUI* m_pAccessible = nullptr;  // made at the first WM_GETOBJECT
    CTooltipWindow* m_pTooltip = nullptr;    // made at the first tip shown
    CControlUI* m_pTooltipControl = nullptr;
    POINT m_ptLastMousePos = {0, 0};
    UINT m_uTimerID = 0x1000;
    bool m_bFirstLayout = true;
    bool m_bUpdateNeeded = false;
    bool m_bFocusNeeded = false;
    bool m_bOffscreenPaint = true;
    bool m_bMouseTracking = false;
    bool m_bMouseCapture = false;
    bool m_bFocusMarkShown = false;
    bool m_bHighContrast = false;
    DWORD m_dwFocusMarkColor = 0xFF3399FF;
    std::vector<INotifyUI*> m_aNotifiers;
    std::vector<TTimerInfo*> m_aTimers;
    std::vector<IMessageFilterUI*> m_aPreMessageFilters;
    std::vector<IMessageFilterUI*> m_aMessageFilters;
    std::vector<CControlUI*> m_aDelayedCleanup;
    std::vector<TNotifyUI*> m_aAsyncNotify;
    std::map<std::wstring, std::vector<CControlUI*>> m_mOptionGroup;
    TWindowExtraUI* m_pWindowExtra = nullptr;

    static std::vector<CPaintManagerUI*> m_aPreMessages;
};

}  // namespace SkinUI
