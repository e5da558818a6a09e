#pragma once
// A word-wrapped text whose size follows its content; formatted text may
// carry links.
#include "ui/LabelUI.h"

namespace SkinUI {

class CTextUI : public CLabelUI {
public:
    enum { kMaxLinks = 8 };

    CTextUI();
    ~CTextUI() override;
    LPCWSTR GetClass() const override;
    LPVOID GetInterface(LPCWSTR name) override;
    UINT GetControlFlags() const override;

    SIZE EstimateSize(SIZE available) override;
    void DoEvent(TEventUI& event) override;
    void PaintText(HDC hDC) override;

protected:
    int m_nLinks = 0;
    RECT m_rcLinks[kMaxLinks] = {};
    std::wstring m_sLinks[kMaxLinks];
};

}  // namespace SkinUI
