#pragma once
// Children placed left to right; those without a width share what is left.
#include "ui/LinearLayoutUI.h"

namespace SkinUI {

class CHorizontalLayoutUI : public CLinearLayoutUI {
public:
    CHorizontalLayoutUI();
    LPCWSTR GetClass() const override;
    LPVOID GetInterface(LPCWSTR name) override;
    UINT GetControlFlags() const override;

    void SetSepWidth(int width);
    int GetSepWidth() const { return m_iSepWidth; }
    void SetSepImmMode(bool immediately);
    bool IsSepImmMode() const { return m_bImmMode; }

    void SetAttribute(LPCWSTR name, LPCWSTR value) override;

protected:
    int m_iSepWidth = 0;
    bool m_bImmMode = false;
};

}  // namespace SkinUI
