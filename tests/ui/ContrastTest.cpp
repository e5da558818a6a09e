// The skin's texts against what lies behind them: every text of the real
// layouts drawn on a colour (its own background or its nearest container's)
// reads at 4.5:1 or better. Texts drawn on a picture are listed apart.
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <iostream>
#include <string>
#include <vector>

#include "tests/ui/UiPixelCanvas.h"
#include "tests/ui/UiWindowHarness.h"
#include "ui/ButtonUI.h"
#include "ui/EditUI.h"
#include "ui/LabelUI.h"

using uitest::MarkupWindow;

namespace {

// Relative luminance and contrast ratio as the accessibility guidelines
// define them (sRGB channels linearised).
double Luminance(DWORD rgb) {
    auto channel = [](DWORD v) {
        double c = v / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel((rgb >> 16) & 0xFF) + 0.7152 * channel((rgb >> 8) & 0xFF) + 0.0722 * channel(rgb & 0xFF);
}

double Contrast(DWORD a, DWORD b) {
    double la = Luminance(a), lb = Luminance(b);
    if (la < lb) std::swap(la, lb);
    return (la + 0.05) / (lb + 0.05);
}

TEST(ContrastFormula, KnownPairs) {
    struct {
        DWORD a, b;
        double ratio;
    } cases[] = {{0x000000, 0xFFFFFF, 21.0}, {0xFFFFFF, 0xFFFFFF, 1.0}, {0x777777, 0xFFFFFF, 4.48}};
    for (const auto& c : cases) EXPECT_NEAR(c.ratio, Contrast(c.a, c.b), 0.01);
}

bool HasPicture(SkinUI::CControlUI* control) {
    if (!control->GetBkImage().empty()) return true;
    auto* button = static_cast<SkinUI::CButtonUI*>(control->GetInterface(L"Button"));
    return button && !button->GetNormalImage().empty();
}

struct TextOnColour {
    std::wstring layout;
    std::wstring text;
    DWORD foreground = 0;
    DWORD background = 0;  // 0: a picture lies behind the text
};

SkinUI::CControlUI* CALLBACK CollectLabels(SkinUI::CControlUI* control, LPVOID data) {
    if (control->GetInterface(L"Label")) static_cast<std::vector<SkinUI::CControlUI*>*>(data)->push_back(control);
    return nullptr;
}

// The colour behind a text: a native edit box's own, else the first opaque
// background of the control or a container around it; none past a picture.
DWORD BackgroundOf(SkinUI::CControlUI* control) {
    if (auto* edit = static_cast<SkinUI::CEditUI*>(control->GetInterface(L"Edit")))
        if ((edit->GetNativeEditBkColor() >> 24) == 0xFF) return edit->GetNativeEditBkColor() & 0xFFFFFF;
    for (SkinUI::CControlUI* c = control; c; c = c->GetParent()) {
        // An option's face sits left of its text, which its text padding keeps clear.
        const bool faceBesideText = c == control && c->GetInterface(L"Option");
        if (HasPicture(c) && !faceBesideText) return 0;
        if ((c->GetBkColor() >> 24) == 0xFF) return c->GetBkColor() & 0xFFFFFF;
    }
    return 0;
}

}  // namespace

using SkinUI::CControlUI;

TEST(Contrast, EveryTextOfTheSkinOnAColourReadsAtFourAndAHalfToOne) {
    const wchar_t* layouts[] = {L"downLoad.xml", L"settings.xml", L"exitTip.xml", L"msgbox.xml", L"trayMenu.xml"};
    std::vector<TextOnColour> measured;
    for (const wchar_t* layout : layouts) {
        MarkupWindow window(layout, L"KvContrastTest");
        ASSERT_NE(nullptr, window.Open()) << "layout " << std::string(layout, layout + wcslen(layout));
        std::vector<CControlUI*> labels;
        window.m_PaintManager.GetRoot()->FindControl(CollectLabels, &labels, SkinUI::UIFIND_ME_FIRST);
        for (CControlUI* control : labels) {
            if (control->GetInterface(L"Progress")) continue;  // the bar draws no text in this skin
            auto* label = static_cast<SkinUI::CLabelUI*>(control->GetInterface(L"Label"));
            DWORD text = label->GetTextColor() ? label->GetTextColor() : window.m_PaintManager.GetDefaultFontColor();
            measured.push_back({layout, control->GetText(), text & 0xFFFFFF, BackgroundOf(control)});
        }
    }
    int onColour = 0;
    for (const TextOnColour& m : measured) {
        std::cout << std::string(m.layout.begin(), m.layout.end()) << "  #" << std::hex << std::setw(6)
                  << std::setfill('0') << m.foreground << " on ";
        if (m.background == 0) {
            std::cout << "a picture" << std::dec << "\n";
            continue;
        }
        const double ratio = Contrast(m.foreground, m.background);
        std::cout << "#" << std::setw(6) << m.background << std::dec << std::setfill(' ') << "  " << std::fixed
                  << std::setprecision(2) << ratio << ":1\n";
        ++onColour;
        EXPECT_GE(ratio, 4.5) << std::string(m.layout.begin(), m.layout.end()) << " text #" << std::hex
                              << m.foreground << " on #" << m.background;
    }
    EXPECT_GE(onColour, 15);
}

namespace {

DWORD Sys(int index) { return SkinUI::CPaintManagerUI::SystemColor(index) & 0xFFFFFF; }

// Restores the system's own setting whatever the test does.
struct HighContrastGuard {
    ~HighContrastGuard() { SkinUI::CPaintManagerUI::SetHighContrastForTest(-1); }
};

}  // namespace

TEST(HighContrast, WindowsDrawInTheSystemColoursWhileItIsOnAndGoBackWhenItIsOff) {
    HighContrastGuard guard;
    MarkupWindow window(L"settings.xml", L"KvHighContrastTest");
    ASSERT_NE(nullptr, window.Open());
    auto snapshot = [&](uitest::PixelCanvas& canvas) {
        ::SendMessageW(window.GetHWND(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()), PRF_CLIENT);
    };
    RECT close = window.Find(L"btnClose")->GetPos(), apply = window.Find(L"btnSubmit")->GetPos();
    const POINT inside = {close.left + 3, close.top + 3};
    const POINT body = {5, 60};
    uitest::PixelCanvas before(460, 305);
    snapshot(before);
    ASSERT_EQ(0x2D2D34u, before.At(body.x, body.y));

    struct Step {
        int state;
        UINT message;
        bool on;
    } steps[] = {{1, WM_SETTINGCHANGE, true}, {0, WM_SETTINGCHANGE, false}};
    for (const Step& s : steps) {
        SkinUI::CPaintManagerUI::SetHighContrastForTest(s.state);
        ::SendMessageW(window.GetHWND(), s.message, SPI_SETHIGHCONTRAST, 0);
        EXPECT_EQ(s.on, window.m_PaintManager.IsHighContrast());
        uitest::PixelCanvas canvas(460, 305);
        snapshot(canvas);
        if (s.on) {
            EXPECT_EQ(Sys(COLOR_WINDOW), canvas.At(body.x, body.y));
            EXPECT_EQ(Sys(COLOR_BTNFACE), canvas.At(inside.x, inside.y));
            EXPECT_EQ(Sys(COLOR_WINDOWTEXT), canvas.At(apply.left, apply.top)) << "a button's frame";
            // The picture button says its words in the button text colour.
            RECT words = apply;
            ::InflateRect(&words, -2, -2);
            EXPECT_GT(words.right - words.left - 0, 0);
            int text = 0;
            for (int y = words.top; y < words.bottom; ++y)
                for (int x = words.left; x < words.right; ++x)
                    if (canvas.At(x, y) != Sys(COLOR_BTNFACE)) ++text;
            EXPECT_GT(text, 10);
        } else {
            int differences = 0;
            for (int y = 0; y < 305; ++y)
                for (int x = 0; x < 460; ++x)
                    if (canvas.At(x, y) != before.At(x, y)) ++differences;
            EXPECT_EQ(0, differences) << "back to the skin's own look";
        }
    }
}
