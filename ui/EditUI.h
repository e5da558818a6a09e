/*
 * Declares the one-line edit control. It paints its own text, tip and state images like a label,
 * and opens a native CEditWnd over itself when focused or clicked. The box and the control share
 * the text and the window pointer. The box writes both directly as a friend and clears the pointer
 * when its window ends. Settings made while a box is open reach it through messages, except those
 * read only at creation.
 */
#pragma once
// A one-line text field; typing happens in a native edit box ("EditWnd")
// created over the control while it has the focus.
#include "ui/LabelUI.h"

namespace SkinUI {

class CEditWnd;  // the native edit box, defined with the window side

class CEditUI : public CLabelUI {
    // CEditWnd writes m_sText and m_pWindow directly.
    friend class CEditWnd;

public:
    CEditUI();
    ~CEditUI() override;
    LPCWSTR GetClass() const override;
    LPVOID GetInterface(LPCWSTR name) override;
    UINT GetControlFlags() const override;

    void SetEnabled(bool enable = true) override;
    void SetText(const std::wstring& text) override;
    void SetMaxChar(UINT max);
    UINT GetMaxChar() const { return m_uMaxChar; }
    void SetReadOnly(bool readOnly);
    bool IsReadOnly() const { return m_bReadOnly; }
    void SetPasswordMode(bool password);
    bool IsPasswordMode() const { return m_bPasswordMode; }
    wchar_t GetPasswordChar() const { return m_cPasswordChar; }
    void SetNumberOnly(bool numberOnly);
    bool IsNumberOnly() const { return m_iWindowStyls & ES_NUMBER; }
    int GetWindowStyls() const { return m_iWindowStyls; }

    const std::wstring& GetNormalImage() const { return m_sNormalImage; }
    void SetNormalImage(const std::wstring& image);
    const std::wstring& GetHotImage() const { return m_sHotImage; }
    void SetHotImage(const std::wstring& image);
    const std::wstring& GetFocusedImage() const { return m_sFocusedImage; }
    void SetFocusedImage(const std::wstring& image);
    const std::wstring& GetDisabledImage() const { return m_sDisabledImage; }
    void SetDisabledImage(const std::wstring& image);
    void SetNativeEditBkColor(DWORD color);
    DWORD GetNativeEditBkColor() const { return m_dwEditbkColor; }
    void SetTipText(const std::wstring& text);
    const std::wstring& GetTipText() const { return m_sTipText; }
    void SetTipTextColor(DWORD color);
    DWORD GetTipTextColor() const { return m_dwTipTextColor; }
    void SetTipTextStyle(UINT style);
    UINT GetTipTextStyle() const { return m_uTipTextStyle; }

    void SetPos(RECT rc) override;
    void SetVisible(bool visible = true) override;
    void SetInternVisible(bool visible = true) override;
    SIZE EstimateSize(SIZE available) override;
    void DoEvent(TEventUI& event) override;
    void SetAttribute(LPCWSTR name, LPCWSTR value) override;

    void PaintStatusImage(HDC hDC) override;
    void PaintText(HDC hDC) override;
    void PaintHighContrast(HDC hDC) override;
    // The native box while the control is being edited, else null.
    HWND GetNativeWindow() const;

protected:
    // Creates the native box over the control unless it is open already.
    void OpenNativeBox();

protected:
    // This is owned through the box's window, and it is non-null only while a box exists.
    CEditWnd* m_pWindow = nullptr;
    UINT m_uMaxChar = 255;
    bool m_bReadOnly = false;
    bool m_bPasswordMode = false;
    wchar_t m_cPasswordChar = L'*';
    // These are the UISTATE hot, focused and disabled bits that choose the state image.
    UINT m_uButtonState = 0;
    DWORD m_dwEditbkColor = 0xFFFFFFFF;
    // These are extra native edit styles, such as ES_NUMBER, given to the box when it is created.
    int m_iWindowStyls = 0;
    std::wstring m_sNormalImage;
    std::wstring m_sHotImage;
    std::wstring m_sFocusedImage;
    std::wstring m_sDisabledImage;
    std::wstring m_sTipText;
    // The tip text colour, also used for the tip style below, applies when the field is empty and
    // unfocused.
    DWORD m_dwTipTextColor = 0xFFBAC0C5;
    UINT m_uTipTextStyle = DT_SINGLELINE | DT_VCENTER;
};

}  // namespace SkinUI
