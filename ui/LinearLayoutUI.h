#pragma once
// Children placed one after another along an axis: left to right for a
// horizontal layout, top to bottom for a vertical one. Children without an
// extent along the axis share what the others leave; across the axis each
// child fills the layout unless it has a fixed extent of its own.
#include "ui/ContainerUI.h"

namespace SkinUI {

class CLinearLayoutUI : public CContainerUI {
public:
    void SetPos(RECT rc) override;

protected:
    explicit CLinearLayoutUI(bool horizontal) : m_bHorizontal(horizontal) {}

private:
    bool m_bHorizontal;
};

}  // namespace SkinUI
