#pragma once
// A button that can be selected, alone or within a named group; the check
// box is an option.
#include "ui/ButtonUI.h"

namespace SkinUI {

class COptionUI : public CButtonUI {
public:
    COptionUI();
    ~COptionUI() override;
    LPCWSTR GetClass() const override;
    LPVOID GetInterface(LPCWSTR name) override;

    void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true) override;
    bool Activate() override;
    void SetEnabled(bool enable = true) override;

    const std::wstring& GetSelectedImage() const { return m_sSelectedImage; }
    void SetSelectedImage(const std::wstring& image);
    const std::wstring& GetSelectedHotImage() const { return m_sSelectedHotImage; }
    void SetSelectedHotImage(const std::wstring& image);
    void SetSelectedTextColor(DWORD color);
    DWORD GetSelectedTextColor() const { return m_dwSelectedTextColor; }
    void SetSelectedBkColor(DWORD color);
    DWORD GetSelectedBkColor() const { return m_dwSelectedBkColor; }
    const std::wstring& GetForeImage() const { return m_sOptionForeImage; }
    void SetForeImage(const std::wstring& image);

    void SetGroup(const std::wstring& group);
    // Options of one arrow group (its group, or "keygroup" for options whose
    // window makes them exclusive itself) are one stop for the arrow keys:
    // an arrow moves the focus to the next or previous one and chooses it.
    const std::wstring& GetKeyGroup() const { return m_sKeyGroup.empty() ? m_sGroupName : m_sKeyGroup; }
    void DoEvent(TEventUI& event) override;
    bool IsSelected() const { return m_bSelected; }
    // Changes the selection and sends "selectchanged" (within a group only
    // when it becomes selected, after the others are deselected).
    virtual void Selected(bool selected);

    SIZE EstimateSize(SIZE available) override;
    void SetAttribute(LPCWSTR name, LPCWSTR value) override;
    void PaintStatusImage(HDC hDC) override;
    void PaintText(HDC hDC) override;
    void PaintHighContrast(HDC hDC) override;

protected:
    bool m_bSelected = false;
    std::wstring m_sGroupName;
    std::wstring m_sKeyGroup;
    DWORD m_dwSelectedBkColor = 0;
    DWORD m_dwSelectedTextColor = 0;
    std::wstring m_sSelectedImage;
    std::wstring m_sSelectedHotImage;
    std::wstring m_sOptionForeImage;  // drawn after the state image
};

class CCheckBoxUI : public COptionUI {
public:
    LPCWSTR GetClass() const override;
    LPVOID GetInterface(LPCWSTR name) override;
};

}  // namespace SkinUI
