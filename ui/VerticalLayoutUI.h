#pragma once
// Children stacked top to bottom; those without a height share what is left.
#include "ui/LinearLayoutUI.h"

namespace SkinUI {

class CVerticalLayoutUI : public CLinearLayoutUI {
public:
    CVerticalLayoutUI();
    LPCWSTR GetClass() const override;
    LPVOID GetInterface(LPCWSTR name) override;
    UINT GetControlFlags() const override;

    void SetSepHeight(int height);
    void SetSepImmMode(bool immediately);
    bool IsSepImmMode() const { return m_bImmMode; }

    void SetAttribute(LPCWSTR name, LPCWSTR value) override;

protected:
    int m_iSepHeight = 0;
    bool m_bImmMode = false;
};

}  // namespace SkinUI
