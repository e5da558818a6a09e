/*
 * Declares CButtonUI, a CLabelUI with one image string per state (normal, hot, pushed, focused,
 * disabled, fore, hot fore), extra hot, pushed and focused colours, a button state word and a
 * default-button flag. The getters return references to the stored strings, and a setter call
 * replaces the string they refer to. Attribute parsing in the .cpp feeds these setters, and the
 * paint overrides are declared here.
 */
#pragma once
// A clickable label with state images.
#include "ui/LabelUI.h"

namespace SkinUI {

class CButtonUI : public CLabelUI {
public:
    CButtonUI();
    LPCWSTR GetClass() const override;
    LPVOID GetInterface(LPCWSTR name) override;
    UINT GetControlFlags() const override;

    bool Activate() override;
    void SetEnabled(bool enable = true) override;
    void DoEvent(TEventUI& event) override;

    // The reference stays tied to the member, so it shows whatever a later SetNormalImage stores.
    const std::wstring& GetNormalImage() const { return m_sNormalImage; }
    void SetNormalImage(const std::wstring& image);
    const std::wstring& GetHotImage() const { return m_sHotImage; }
    void SetHotImage(const std::wstring& image);
    const std::wstring& GetPushedImage() const { return m_sPushedImage; }
    void SetPushedImage(const std::wstring& image);
    const std::wstring& GetFocusedImage() const { return m_sFocusedImage; }
    void SetFocusedImage(const std::wstring& image);
    const std::wstring& GetDisabledImage() const { return m_sDisabledImage; }
    void SetDisabledImage(const std::wstring& image);
    const std::wstring& GetForeImage() const { return m_sForeImage; }
    void SetForeImage(const std::wstring& image);
    const std::wstring& GetHotForeImage() const { return m_sHotForeImage; }
    void SetHotForeImage(const std::wstring& image);

    void SetHotBkColor(DWORD color);
    DWORD GetHotBkColor() const { return m_dwHotBkColor; }
    void SetHotTextColor(DWORD color);
    DWORD GetHotTextColor() const { return m_dwHotTextColor; }
    void SetPushedTextColor(DWORD color);
    DWORD GetPushedTextColor() const { return m_dwPushedTextColor; }
    void SetFocusedTextColor(DWORD color);
    DWORD GetFocusedTextColor() const { return m_dwFocusedTextColor; }

    // The state word is 0 after construction and is reset to 0 whenever the button is disabled.
    UINT GetButtonState() const { return m_uButtonState; }
    // The button Enter presses wherever the focus is (unless it is on
    // another push button).
    bool IsDefault() const { return m_bDefault; }
    // Only stores the flag; it does not repaint.
    void SetDefault(bool isDefault) { m_bDefault = isDefault; }

    // The available size is not used by the button's estimate.
    SIZE EstimateSize(SIZE available) override;
    void SetAttribute(LPCWSTR name, LPCWSTR value) override;
    void PaintText(HDC hDC) override;
    void PaintStatusImage(HDC hDC) override;
    void PaintHighContrast(HDC hDC) override;

protected:
    // Holds the button state reported by GetButtonState; SetEnabled(false) clears it to 0.
    UINT m_uButtonState = 0;
    bool m_bDefault = false;
    bool m_bSpaceHeld = false;  // Space went down on it; its release clicks
    // All extra colours start at 0 until a setter or attribute gives them a value.
    DWORD m_dwHotBkColor = 0;
    DWORD m_dwHotTextColor = 0;
    DWORD m_dwPushedTextColor = 0;
    DWORD m_dwFocusedTextColor = 0;
    std::wstring m_sNormalImage;
    std::wstring m_sHotImage;
    std::wstring m_sHotForeImage;
    std::wstring m_sPushedImage;
    std::wstring m_sFocusedImage;
    std::wstring m_sDisabledImage;
    std::wstring m_sForeImage;
};

}  // namespace SkinUI
