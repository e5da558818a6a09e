// Each class's attribute vocabulary reaches the control, and the progress
// bar's fill arithmetic.
#include <gtest/gtest.h>

#include "SkinTestSupport.h"
#include "ui/ButtonUI.h"
#include "ui/ContainerUI.h"
#include "ui/EditUI.h"
#include "ui/HorizontalLayoutUI.h"
#include "ui/ListUI.h"
#include "ui/OptionUI.h"
#include "ui/ProgressUI.h"
#include "ui/TextUI.h"
#include "ui/WebBrowserUI.h"

using namespace SkinUI;
using skintest::Rect;

namespace {

// SetUp installs the program package before each test. BuildBody wraps the markup in a Window
// whose VerticalLayout is named "root", builds it into built_ and checks that a root came out. Get
// then looks controls up by name in that build.
class ControlAttributes : public ::testing::Test {
protected:
    void SetUp() override { skintest::InstallProgramPackage(); }
    template <class T>
    T* Get(const wchar_t* name) {
        // This is a plain static_cast and nothing checks the type, so T must match the class the
        // element builds.
        return static_cast<T*>(built_->Find(name));
    }
    void BuildBody(const std::wstring& body) {
        built_ = skintest::Build(
            (L"<Window><VerticalLayout name=\"root\">" + body + L"</VerticalLayout></Window>").c_str());
        ASSERT_NE(nullptr, built_->root);
    }
    // Holds the layout from the most recent BuildBody, and every Get lookup goes through it.
    std::unique_ptr<skintest::BuiltLayout> built_;
};

// Control "c" sets the whole common vocabulary at once. Colours are given both with "#" and with
// "0x". bordersize takes four numbers, one per side, and borderround takes two.
TEST_F(ControlAttributes, CommonAttributes) {
    BuildBody(
        L"<Control name=\"c\" bkcolor1=\"#FF000001\" bkcolor2=\"#FF000002\" bkcolor3=\"0xFF000003\" "
        L"bordercolor=\"#FF000004\" focusbordercolor=\"#FF000005\" bordersize=\"1,2,3,4\" borderstyle=\"2\" "
        L"borderround=\"5,6\" bkimage=\"file='a.png' corner='1,1,1,1'\" minwidth=\"7\" maxwidth=\"70\" "
        L"minheight=\"8\" maxheight=\"80\" tooltip=\"tip\" userdata=\"data\" enabled=\"false\" "
        L"mouse=\"false\" "
        L"keyboard=\"false\" shortcut=\"xyz\" menu=\"true\" virtualwnd=\"page\" colorhsl=\"true\" "
        L"padding=\"1,2,3,4\"/>"
        L"<Control name=\"d\" bordersize=\"3\" leftbordersize=\"9\" bottombordersize=\"6\"/>");
    auto* c = Get<CControlUI>(L"c");
    EXPECT_EQ(0xFF000001u, c->GetBkColor());
    EXPECT_EQ(0xFF000002u, c->GetBkColor2());
    EXPECT_EQ(0xFF000003u, c->GetBkColor3());
    EXPECT_EQ(0xFF000004u, c->GetBorderColor());
    EXPECT_EQ(0xFF000005u, c->GetFocusBorderColor());
    EXPECT_EQ(Rect({1, 2, 3, 4}), Rect(c->GetBorderRect()));
    EXPECT_EQ(2, c->GetBorderStyle());
    EXPECT_EQ(5, c->GetBorderRound().cx);
    EXPECT_EQ(6, c->GetBorderRound().cy);
    EXPECT_EQ(L"file='a.png' corner='1,1,1,1'", c->GetBkImage());
    EXPECT_EQ(7, c->GetMinWidth());
    EXPECT_EQ(70, c->GetMaxWidth());
    EXPECT_EQ(8, c->GetMinHeight());
    EXPECT_EQ(80, c->GetMaxHeight());
    EXPECT_EQ(L"tip", c->GetToolTip());
    EXPECT_EQ(L"data", c->GetUserData());
    EXPECT_FALSE(c->IsEnabled());
    EXPECT_FALSE(c->IsMouseEnabled());
    EXPECT_FALSE(c->IsKeyboardEnabled());
    // Only the first character of "xyz" becomes the shortcut.
    EXPECT_EQ(L'x', c->GetShortcut());
    EXPECT_TRUE(c->IsContextMenuUsed());
    EXPECT_EQ(L"page", c->GetVirtualWnd());
    EXPECT_TRUE(c->IsColorHSL());
    EXPECT_EQ(Rect({1, 2, 3, 4}), Rect(c->GetPadding()));
    auto* d = Get<CControlUI>(L"d");
    // "d" sets bordersize 3 and then leftbordersize 9 and bottombordersize 6. The single-side
    // values replace those two sides, while GetBorderSize still reports 3.
    EXPECT_EQ(3, d->GetBorderSize());
    EXPECT_EQ(9, d->GetLeftBorderSize());
    EXPECT_EQ(6, d->GetBottomBorderSize());
    // A child without a virtual window name takes its parent's.
    EXPECT_EQ(L"", Get<CControlUI>(L"root")->GetVirtualWnd());
}

// "t" is a Text element with no attributes, so its checks show the class defaults: word break and
// text padding 2,0,2,0. The label's style is its DT_VCENTER start plus DT_END_ELLIPSIS from
// endellipsis.
TEST_F(ControlAttributes, LabelTextAndButtonAttributes) {
    BuildBody(
        L"<Label name=\"l\" endellipsis=\"true\" font=\"1\" textcolor=\"#FF010101\" "
        L"disabledtextcolor=\"#FF020202\" "
        L"textpadding=\"1,2,3,4\" showhtml=\"true\" enabledeffect=\"true\" strokecolor=\"#FF000000\"/>"
        L"<Text name=\"t\"/>"
        L"<Button name=\"b\" normalimage=\"n\" hotimage=\"h\" pushedimage=\"p\" focusedimage=\"f\" "
        L"disabledimage=\"d\" foreimage=\"fo\" hotforeimage=\"hf\" hotbkcolor=\"#FF000001\" "
        L"hottextcolor=\"#FF000002\" pushedtextcolor=\"#FF000003\" focusedtextcolor=\"#FF000004\"/>");
    auto* l = Get<CLabelUI>(L"l");
    // DT_VCENTER comes from the label's starting style, not from any attribute given here.
    EXPECT_EQ(static_cast<UINT>(DT_VCENTER | DT_END_ELLIPSIS), l->GetTextStyle());
    EXPECT_EQ(1, l->GetFont());
    EXPECT_EQ(0xFF010101u, l->GetTextColor());
    EXPECT_EQ(0xFF020202u, l->GetDisabledTextColor());
    EXPECT_EQ(Rect({1, 2, 3, 4}), Rect(l->GetTextPadding()));
    EXPECT_TRUE(l->IsShowHtml());
    auto* t = Get<CTextUI>(L"t");
    EXPECT_EQ(static_cast<UINT>(DT_WORDBREAK), t->GetTextStyle());
    EXPECT_EQ(Rect({2, 0, 2, 0}), Rect(t->GetTextPadding()));
    auto* b = Get<CButtonUI>(L"b");
    EXPECT_EQ(L"n", b->GetNormalImage());
    EXPECT_EQ(L"h", b->GetHotImage());
    EXPECT_EQ(L"p", b->GetPushedImage());
    EXPECT_EQ(L"f", b->GetFocusedImage());
    EXPECT_EQ(L"d", b->GetDisabledImage());
    EXPECT_EQ(L"fo", b->GetForeImage());
    EXPECT_EQ(L"hf", b->GetHotForeImage());
    EXPECT_EQ(0xFF000001u, b->GetHotBkColor());
    EXPECT_EQ(0xFF000002u, b->GetHotTextColor());
    EXPECT_EQ(0xFF000003u, b->GetPushedTextColor());
    EXPECT_EQ(0xFF000004u, b->GetFocusedTextColor());
}

// One element each for option, checkbox, edit, progress and browser. The tipbktextalign word goes
// through the same align rules as a label's.
TEST_F(ControlAttributes, OptionEditProgressAndBrowserAttributes) {
    BuildBody(
        L"<Option name=\"o\" selected=\"true\" selectedimage=\"s\" selectedhotimage=\"sh\" foreimage=\"fo\" "
        L"selectedbkcolor=\"#FF000001\" selectedtextcolor=\"#FF000002\"/>"
        L"<CheckBox name=\"c\"/>"
        L"<Edit name=\"e\" readonly=\"true\" numberonly=\"true\" password=\"true\" maxchar=\"4\" "
        L"normalimage=\"n\" "
        L"hotimage=\"h\" focusedimage=\"f\" disabledimage=\"d\" tipbktext=\"hint\" "
        L"tipbktextcolor=\"#FF000003\" "
        L"nativebkcolor=\"#FF4D4D57\" tipbktextalign=\"right\"/>"
        L"<Progress name=\"p\" hor=\"false\" min=\"5\" max=\"50\" value=\"20\" isstretchfore=\"false\" "
        L"foreimage=\"process.png\"/>"
        L"<WebBrowser name=\"w\" homepage=\"http://127.0.0.1/\" autonavi=\"true\"/>");
    auto* o = Get<COptionUI>(L"o");
    EXPECT_TRUE(o->IsSelected());
    EXPECT_EQ(L"s", o->GetSelectedImage());
    EXPECT_EQ(L"sh", o->GetSelectedHotImage());
    EXPECT_EQ(L"fo", o->GetForeImage());
    // The cast makes the call go to the button's own GetForeImage. It comes back empty, so the
    // option's foreimage attribute went to the option's separate fore image and left the button's
    // alone.
    EXPECT_TRUE(static_cast<CButtonUI*>(o)->GetForeImage().empty()) << "the option's own fore image";
    EXPECT_EQ(0xFF000001u, o->GetSelectedBkColor());
    EXPECT_EQ(0xFF000002u, o->GetSelectedTextColor());
    // A CheckBox element builds its own class, and that class still answers the "Option"
    // interface.
    EXPECT_STREQ(L"CheckBoxUI", Get<CControlUI>(L"c")->GetClass());
    EXPECT_NE(nullptr, Get<CControlUI>(L"c")->GetInterface(L"Option"));
    auto* e = Get<CEditUI>(L"e");
    EXPECT_TRUE(e->IsReadOnly());
    EXPECT_TRUE(e->IsNumberOnly());
    EXPECT_TRUE(e->IsPasswordMode());
    EXPECT_EQ(4u, e->GetMaxChar());
    EXPECT_EQ(L"n", e->GetNormalImage());
    EXPECT_EQ(L"h", e->GetHotImage());
    EXPECT_EQ(L"f", e->GetFocusedImage());
    EXPECT_EQ(L"d", e->GetDisabledImage());
    EXPECT_EQ(L"hint", e->GetTipText());
    EXPECT_EQ(0xFF000003u, e->GetTipTextColor());
    EXPECT_EQ(0xFF4D4D57u, e->GetNativeEditBkColor());
    // "right" applied to an empty tip text style gives just DT_RIGHT.
    EXPECT_EQ(static_cast<UINT>(DT_RIGHT), e->GetTipTextStyle());
    auto* p = Get<CProgressUI>(L"p");
    EXPECT_FALSE(p->IsHorizontal());
    EXPECT_EQ(5, p->GetMinValue());
    EXPECT_EQ(50, p->GetMaxValue());
    EXPECT_EQ(20, p->GetValue());
    EXPECT_FALSE(p->IsStretchForeImage());
    auto* w = Get<CWebBrowserUI>(L"w");
    EXPECT_EQ(L"http://127.0.0.1/", w->GetHomePage());
    EXPECT_TRUE(w->IsAutoNavigation());
}

// The list's item attributes land in its shared TListInfoUI rather than on each element. Its two
// child elements take indexes in document order.
TEST_F(ControlAttributes, ContainerAndListAttributes) {
    BuildBody(
        L"<HorizontalLayout name=\"h\" childpadding=\"3\" mousechild=\"false\" sepwidth=\"4\" "
        L"sepimm=\"true\"/>"
        L"<List name=\"l\" header=\"hidden\" itemhotimage=\"hot.png\" itemselectedimage=\"sel.png\" "
        L"itemdisabledimage=\"dis.png\" itembkimage=\"bk.png\" itemfont=\"2\" itemalign=\"center\" "
        L"itemtextpadding=\"1,2,3,4\" itemtextcolor=\"#FF000001\" itembkcolor=\"#FF000002\" "
        L"itemaltbk=\"true\" "
        L"itemselectedbkcolor=\"#FF000003\" itemhotbkcolor=\"#FF000004\" itemdisabledbkcolor=\"#FF000005\" "
        L"itemlinecolor=\"#FF000006\" itemshowhtml=\"true\" inset=\"2,2,2,2\">"
        L"<ListContainerElement name=\"a\"/><ListContainerElement name=\"b\" selected=\"true\"/></List>");
    auto* h = Get<CHorizontalLayoutUI>(L"h");
    EXPECT_EQ(3, h->GetChildPadding());
    EXPECT_FALSE(h->IsMouseChildEnabled());
    EXPECT_EQ(4, h->GetSepWidth());
    EXPECT_TRUE(h->IsSepImmMode());
    auto* l = Get<CListUI>(L"l");
    EXPECT_FALSE(l->IsHeaderVisible());
    EXPECT_EQ(Rect({2, 2, 2, 2}), Rect(l->GetInset()));
    const TListInfoUI* info = l->GetListInfo();
    EXPECT_EQ(L"hot.png", info->sHotImage);
    EXPECT_EQ(L"sel.png", info->sSelectedImage);
    EXPECT_EQ(L"dis.png", info->sDisabledImage);
    EXPECT_EQ(L"bk.png", info->sBkImage);
    EXPECT_EQ(2, info->nFont);
    // "center" gives DT_CENTER | DT_VCENTER, the same result ApplyAlignWords gives from a
    // DT_VCENTER start.
    EXPECT_EQ(static_cast<UINT>(DT_CENTER | DT_VCENTER), info->uTextStyle);
    EXPECT_EQ(Rect({1, 2, 3, 4}), Rect(info->rcTextPadding));
    EXPECT_EQ(0xFF000001u, info->dwTextColor);
    EXPECT_EQ(0xFF000002u, info->dwBkColor);
    EXPECT_TRUE(info->bAlternateBk);
    EXPECT_EQ(0xFF000003u, info->dwSelectedBkColor);
    EXPECT_EQ(0xFF000004u, info->dwHotBkColor);
    EXPECT_EQ(0xFF000005u, info->dwDisabledBkColor);
    EXPECT_EQ(0xFF000006u, info->dwLineColor);
    EXPECT_TRUE(info->bShowHtml);
    // Elements know their list and their place in it.
    auto* a = static_cast<CListContainerElementUI*>(built_->Find(L"a"));
    auto* b = static_cast<CListContainerElementUI*>(built_->Find(L"b"));
    // Converting l to IListOwnerUI* applies any base-class offset, so the comparison is made with
    // the same interface pointer that GetOwner returns.
    EXPECT_EQ(static_cast<IListOwnerUI*>(l), a->GetOwner());
    EXPECT_EQ(0, a->GetIndex());
    EXPECT_EQ(1, b->GetIndex());
    EXPECT_TRUE(b->IsSelected());
    EXPECT_FALSE(a->IsSelected());
}

// The bar is placed at 24,196,432,237, which makes it 408 wide and 41 tall, and the expected fill
// is relative to that origin. For 37 of 100, 408 * 37 / 100 = 150.96, and truncation gives 150. A
// value above max fills the whole bar and one below min fills nothing. When min equals max the
// range acts as 5..6. A vertical bar at 25% fills from row 30 down to 41. In the last case value *
// 408 is far beyond 32-bit int range, yet a full bar is expected.
TEST(ProgressFill, RepairsTheRangeAndClampsTheValue) {
    struct Case {
        bool horizontal;
        int min, max, value;
        std::vector<long> fill;
    } cases[] = {
        {true, 0, 100, 37, {0, 0, 150, 41}},   // 37 % of 408 is 150.96: integer arithmetic
        {true, 0, 100, 150, {0, 0, 408, 41}},  // above the range: full
        {true, 0, 100, -5, {0, 0, 0, 41}},
        {true, 5, 5, 6, {0, 0, 408, 41}},  // min = max behaves as 5..6
        {true, 5, 5, 5, {0, 0, 0, 41}},
        {false, 0, 100, 25, {0, 30, 408, 41}},  // vertical: filled from the bottom
        {true, 0, 2000000000, 2000000000, {0, 0, 408, 41}},
    };
    for (const Case& c : cases) {
        CProgressUI progress;
        progress.SetHorizontal(c.horizontal);
        progress.SetMinValue(c.min);
        progress.SetMaxValue(c.max);
        progress.SetValue(c.value);
        // The position is set after the range and the value, so the fill is read from the final
        // settings.
        progress.SetPos({24, 196, 432, 237});
        EXPECT_EQ(c.fill, Rect(progress.GetFillRect())) << c.value;
    }
}

}  // namespace
