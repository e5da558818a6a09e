#pragma once
// A progress bar: the filled part shows the fore image.
#include "ui/LabelUI.h"

namespace SkinUI {

class CProgressUI : public CLabelUI {
public:
    CProgressUI();
    LPCWSTR GetClass() const override;
    LPVOID GetInterface(LPCWSTR name) override;

    bool IsHorizontal() const { return m_bHorizontal; }
    void SetHorizontal(bool horizontal = true);
    bool IsStretchForeImage() const { return m_bStretchForeImage; }
    void SetStretchForeImage(bool stretch = true);
    int GetMinValue() const { return m_nMin; }
    void SetMinValue(int min);
    int GetMaxValue() const { return m_nMax; }
    void SetMaxValue(int max);
    int GetValue() const { return m_nValue; }
    void SetValue(int value);
    const std::wstring& GetForeImage() const { return m_sForeImage; }
    void SetForeImage(const std::wstring& image);

    // The filled part relative to the item's top-left corner, after the
    // range is repaired and the value clamped.
    RECT GetFillRect() const;

    void SetAttribute(LPCWSTR name, LPCWSTR value) override;
    void PaintStatusImage(HDC hDC) override;
    void PaintHighContrast(HDC hDC) override;

protected:
    bool m_bHorizontal = true;
    bool m_bStretchForeImage = true;
    int m_nMax = 100;
    int m_nMin = 0;
    int m_nValue = 0;
    std::wstring m_sForeImage;
    std::wstring m_sForeImageModify;

private:
    static constexpr DWORD kValueEventInterval = 1000;  // ms
    bool m_bValueTold = false;
    DWORD m_dwValueToldAt = 0;
};

}  // namespace SkinUI
