// Building control trees from layout documents: the real skin files, the
// window-level elements, and the value formats of attributes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "SkinTestSupport.h"
#include "common/TestSupport.h"
#include "ui/ButtonUI.h"
#include "ui/ContainerUI.h"
#include "ui/DialogBuilder.h"
#include "ui/EditUI.h"
#include "ui/LabelUI.h"
#include "ui/OptionUI.h"
#include "ui/ProgressUI.h"

using namespace SkinUI;

namespace {

// Fixture for the package tests: before each test it installs the program package, so bare layout
// names such as "downLoad.xml" and image names resolve against it. IncludeLimits below clears that
// package and reinstalls it in its TearDown.
class DialogBuilderTest : public ::testing::Test {
protected:
    void SetUp() override { skintest::InstallProgramPackage(); }
};

// A control name paired with the class name that GetClass must report for the control Find returns
// under that name.
struct NamedControl {
    const wchar_t* name;
    const wchar_t* cls;
};

// One package layout: its file name, how many custom fonts its paint manager must hold after the
// build, and the named controls it must contain.
struct LayoutCase {
    const wchar_t* file;
    int fonts;
    std::vector<NamedControl> controls;
};

// Each case is built with its own manager, so names repeated across files, such as btnClose, never
// meet in one lookup. Every root must be a VerticalLayoutUI, and every listed name must be found
// with exactly the listed class.
TEST_F(DialogBuilderTest, BuildsEveryLayoutFileOfThePackage) {
    const LayoutCase cases[] = {
        {L"downLoad.xml",
         3,
         {{L"vLayoutMsg", L"VerticalLayoutUI"},
          {L"btnSetting", L"ButtonUI"},
          {L"btnMin", L"ButtonUI"},
          {L"btnClose", L"ButtonUI"},
          {L"actBrowser", L"WebBrowserUI"},
          {L"layDefaultImg", L"HorizontalLayoutUI"},
          {L"lbGameName", L"LabelUI"},
          {L"lbGameSize", L"LabelUI"},
          {L"layProgress", L"HorizontalLayoutUI"},
          {L"progress", L"ProgressUI"},
          {L"lbProgress", L"LabelUI"},
          {L"layPath", L"HorizontalLayoutUI"},
          {L"txtPath", L"EditUI"},
          {L"btnOpenPath", L"ButtonUI"},
          {L"lbSpeedTime", L"LabelUI"},
          {L"btnDownLoad", L"ButtonUI"}}},
        {L"settings.xml",
         2,
         {{L"optSpeed", L"OptionUI"},
          {L"txtSpeed", L"EditUI"},
          {L"optOpenSelf", L"OptionUI"},
          {L"btnSubmit", L"ButtonUI"},
          {L"btnCancel", L"ButtonUI"},
          {L"btnClose", L"ButtonUI"}}},
        {L"exitTip.xml",
         2,
         {{L"optSpeed", L"OptionUI"},
          {L"txtSpeed", L"EditUI"},
          {L"optExit", L"OptionUI"},
          {L"optOpenSelf", L"OptionUI"},
          {L"btnSubmit", L"ButtonUI"},
          {L"btnCancel", L"ButtonUI"},
          {L"btnClose", L"ButtonUI"}}},
        {L"trayMenu.xml", 1, {{L"menu_List", L"ListUI"}, {L"menu_Exit", L"ListContainerElementUI"}}},
        {L"msgbox.xml",
         4,
         {{L"title", L"TextUI"},
          {L"closebtn", L"ButtonUI"},
          {L"lineOne", L"TextUI"},
          {L"lineTwo", L"TextUI"},
          {L"butLeft", L"ButtonUI"},
          {L"butRight", L"ButtonUI"}}},
    };
    for (const LayoutCase& c : cases) {
        // SCOPED_TRACE takes a narrow string, so the wide file name is narrowed one character at a
        // time. This keeps the text only because these names are plain ASCII.
        SCOPED_TRACE(std::string(c.file, c.file + wcslen(c.file)));
        auto built = skintest::Build(c.file);
        ASSERT_NE(nullptr, built->root);
        EXPECT_STREQ(L"VerticalLayoutUI", built->root->GetClass());
        EXPECT_EQ(c.fonts, built->manager->GetCustomFontCount());
        for (const NamedControl& n : c.controls) {
            CControlUI* control = built->Find(n.name);
            ASSERT_NE(nullptr, control) << n.name[0];
            EXPECT_STREQ(n.cls, control->GetClass());
        }
    }
}

// Font elements are numbered in document order, so index 0, 1 and 2 have sizes 13, 11 and 15. A
// size n becomes lfHeight -n, which GDI reads as a character height rather than a cell height.
TEST_F(DialogBuilderTest, FontsTakeIntegerSizesFromTheDefaultGuiFont) {
    auto built = skintest::Build(L"downLoad.xml");
    CPaintManagerUI& pm = *built->manager;
    ASSERT_EQ(3, pm.GetCustomFontCount());
    const int sizes[] = {13, 11, 15};
    for (int i = 0; i < 3; ++i) {
        LOGFONTW lf = {};
        // GetObjectW returns 0 when the handle gives no LOGFONT, and the fields read after it
        // would then still be the zeroes they started with.
        ASSERT_NE(0, ::GetObjectW(pm.GetFont(i), sizeof(lf), &lf));
        EXPECT_EQ(-sizes[i], lf.lfHeight);
        EXPECT_STREQ(L"微软雅黑", lf.lfFaceName);
        EXPECT_EQ(DEFAULT_CHARSET, lf.lfCharSet);
        EXPECT_GT(pm.GetFontInfo(i)->tm.tmHeight, 0);
    }
    // The default font keeps size 13. An index below zero or past the last custom font (here -1
    // and 3, with three fonts) returns that default font's info, not null.
    EXPECT_EQ(13, pm.GetDefaultFontInfo()->iSize);
    EXPECT_EQ(pm.GetFontInfo(-1), pm.GetDefaultFontInfo());
    EXPECT_EQ(pm.GetFontInfo(3), pm.GetDefaultFontInfo());

    // font="2" is the third Font element.
    auto* title = static_cast<CLabelUI*>(
        static_cast<CContainerUI*>(
            static_cast<CContainerUI*>(static_cast<CContainerUI*>(built->root)->GetItemAt(0))->GetItemAt(0))
            ->GetItemAt(0));
    ASSERT_NE(nullptr, title);
    EXPECT_EQ(L"《云垣OL》首次封测客户端下载器", title->GetText());
    EXPECT_EQ(2, title->GetFont());
    EXPECT_EQ(15, pm.GetFontInfo(title->GetFont())->iSize);
    // Colors are compared as 0xAARRGGBB; an alpha byte of FF marks the color as opaque.
    EXPECT_EQ(0xFFF16C38u, title->GetTextColor());
}

// In msgbox.xml font 1 is marked bold, and the created font must reach at least FW_BOLD (700) in
// its text metrics. Font 3 stays below that, which shows weight comes from the attribute and not
// from the file's defaults.
TEST_F(DialogBuilderTest, BoldFontsAreHeavier) {
    auto built = skintest::Build(L"msgbox.xml");
    CPaintManagerUI& pm = *built->manager;
    ASSERT_EQ(4, pm.GetCustomFontCount());
    EXPECT_TRUE(pm.GetFontInfo(1)->bBold);
    EXPECT_GE(pm.GetFontInfo(1)->tm.tmWeight, FW_BOLD);
    EXPECT_LT(pm.GetFontInfo(3)->tm.tmWeight, FW_BOLD);
    EXPECT_STREQ(L"宋体", pm.GetFontInfo(2)->sFontName.c_str());
}

// Controls are taken by position in the root, items 2, 4 and 5. A pos holding negative values
// keeps the height set by an earlier attribute, so both frames stay 70 high.
TEST_F(DialogBuilderTest, NegativePosSizesKeepTheEarlierHeight) {
    auto built = skintest::Build(L"settings.xml");
    auto* root = static_cast<CContainerUI*>(built->root);
    CControlUI* speedFrame = root->GetItemAt(2);
    CControlUI* autorunFrame = root->GetItemAt(4);
    CControlUI* autorunLabel = root->GetItemAt(5);
    EXPECT_EQ(70, speedFrame->GetFixedHeight());
    EXPECT_EQ(70, autorunFrame->GetFixedHeight());
    EXPECT_EQ(440, autorunFrame->GetFixedWidth());
    EXPECT_EQ(167, autorunFrame->GetFixedXY().cy);
    EXPECT_EQ(17, autorunLabel->GetFixedHeight());
    EXPECT_EQ(63, autorunLabel->GetFixedWidth());
    // Two labels share a name: the later one is found.
    EXPECT_EQ(autorunLabel, built->Find(L"lbGameName"));
    EXPECT_EQ(L"开机启动", autorunLabel->GetText());
}

// Each align word adds its DT_ flag to the text style. optSpeed carries none and so reads 0, which
// means no flag is ever added by default. btnDownLoad's style also carries DT_SINGLELINE.
TEST_F(DialogBuilderTest, AlignWordsSetTextStyleFlags) {
    auto download = skintest::Build(L"downLoad.xml");
    EXPECT_EQ(static_cast<UINT>(DT_RIGHT),
              static_cast<CLabelUI*>(download->Find(L"lbGameSize"))->GetTextStyle());
    EXPECT_EQ(static_cast<UINT>(DT_CENTER | DT_VCENTER),
              static_cast<CLabelUI*>(download->Find(L"lbProgress"))->GetTextStyle());
    EXPECT_EQ(static_cast<UINT>(DT_VCENTER),
              static_cast<CLabelUI*>(download->Find(L"lbGameName"))->GetTextStyle());
    EXPECT_EQ(static_cast<UINT>(DT_CENTER | DT_VCENTER | DT_SINGLELINE),
              static_cast<CLabelUI*>(download->Find(L"btnDownLoad"))->GetTextStyle());
    auto settings = skintest::Build(L"settings.xml");
    EXPECT_EQ(0u, static_cast<CLabelUI*>(settings->Find(L"optSpeed"))->GetTextStyle());
}

TEST_F(DialogBuilderTest, ControlAttributesOfTheMainWindow) {
    auto built = skintest::Build(L"downLoad.xml");
    auto* progress = static_cast<CProgressUI*>(built->Find(L"progress"));
    EXPECT_EQ(0, progress->GetMinValue());
    EXPECT_EQ(100, progress->GetMaxValue());
    EXPECT_EQ(L"process.png", progress->GetForeImage());
    EXPECT_EQ(41, progress->GetMaxHeight());
    EXPECT_EQ(12, progress->GetFixedHeight());
    auto* path = static_cast<CEditUI*>(built->Find(L"txtPath"));
    EXPECT_TRUE(path->IsReadOnly());
    EXPECT_EQ(0xFF4D4D57u, path->GetNativeEditBkColor());
    EXPECT_FALSE(built->Find(L"layProgress")->IsVisible());
    EXPECT_FALSE(progress->IsVisible());  // hidden with its row
    EXPECT_TRUE(built->Find(L"layPath")->IsFloat());
    EXPECT_EQ(L"startDownload.png", static_cast<CButtonUI*>(built->Find(L"btnDownLoad"))->GetNormalImage());
    auto settings = skintest::Build(L"settings.xml");
    auto* option = static_cast<COptionUI*>(settings->Find(L"optSpeed"));
    // The selected image keeps its attribute text verbatim, the doubled blank included; the file
    // and corner are not split out at build time.
    EXPECT_EQ(L"file='checkbox_click.png'  corner='15,0,0,15'", option->GetSelectedImage());
    EXPECT_EQ(4u, static_cast<CEditUI*>(settings->Find(L"txtSpeed"))->GetMaxChar());
    // Only the left edge of the text padding is set, 23; the other three edges stay 0.
    RECT textPadding = option->GetTextPadding();
    EXPECT_EQ(skintest::Rect({23, 0, 0, 0}), skintest::Rect(textPadding));
    auto tray = skintest::Build(L"trayMenu.xml");
    auto* element = static_cast<CContainerUI*>(tray->Find(L"menu_Exit"));
    // The label is the second child of the element's first child, again found by position.
    auto* label = static_cast<CLabelUI*>(static_cast<CContainerUI*>(element->GetItemAt(0))->GetItemAt(1));
    EXPECT_FALSE(label->IsMouseEnabled());
    EXPECT_EQ(skintest::Rect({4, 0, 0, 0}), skintest::Rect(label->GetPadding()));
    EXPECT_EQ(0xFF666666u, label->GetTextColor());
    EXPECT_EQ(24, element->GetFixedHeight());
}

// A lowercase "label" and the unknown RichEdit are dropped together with the Buttons inside them,
// and so is TabLayout. A count of 1 proves that only "after" was added to the root.
TEST_F(DialogBuilderTest, UnknownAndLowerCaseElementsAreSkippedWithTheirSubtree) {
    auto built = skintest::Build(
        L"<Window><VerticalLayout name=\"root\"><label name=\"lower\"><Button name=\"inLower\"/></label>"
        L"<RichEdit name=\"rich\"><Button name=\"inRich\"/></RichEdit><TabLayout/>"
        L"<Label name=\"after\"/></VerticalLayout></Window>");
    ASSERT_NE(nullptr, built->root);
    EXPECT_EQ(1, static_cast<CContainerUI*>(built->root)->GetCount());
    for (const wchar_t* name : {L"lower", L"inLower", L"rich", L"inRich"})
        EXPECT_EQ(nullptr, built->Find(name));
    EXPECT_NE(nullptr, built->Find(L"after"));
}

// Find returns the later of two controls sharing a name. A container is registered after its
// children, so "box" finds the HorizontalLayout and not the Label inside it.
TEST_F(DialogBuilderTest, LaterControlsOfANameWinAndContainersComeAfterTheirChildren) {
    auto built = skintest::Build(
        L"<Window><VerticalLayout><Label name=\"twin\" text=\"1\"/><Label name=\"twin\" text=\"2\"/>"
        L"<HorizontalLayout name=\"box\"><Label name=\"box\"/></HorizontalLayout></VerticalLayout></Window>");
    EXPECT_EQ(L"2", built->Find(L"twin")->GetText());
    EXPECT_STREQ(L"HorizontalLayoutUI", built->Find(L"box")->GetClass());
    EXPECT_EQ(nullptr, built->Find(L"nobody"));
}

// A Button holds no container, so a child element under it ends the build and no root is returned
// at all.
TEST_F(DialogBuilderTest, ParentWithoutContainerEndsTheBuild) {
    auto built =
        skintest::Build(L"<Window><VerticalLayout><Button><Label/></Button></VerticalLayout></Window>");
    EXPECT_EQ(nullptr, built->root);
}

// Each of these gives a null root: a file that is not there, markup holding no element, and a
// Window holding no control element.
TEST_F(DialogBuilderTest, MissingLayoutOrRootGivesNull) {
    EXPECT_EQ(nullptr, skintest::Build(L"nothere.xml")->root);
    EXPECT_EQ(nullptr, skintest::Build(L"<!-- only a comment -->")->root);
    EXPECT_EQ(nullptr, skintest::Build(L"<Window><Font name=\"x\"/></Window>")->root);
}

// A Default value is an attribute list applied to every control of that class before the control's
// own attributes. b's own height 5 therefore wins over the default 33.
TEST_F(DialogBuilderTest, DefaultListsApplyBeforeOwnAttributes) {
    auto built = skintest::Build(
        L"<Window><Default name=\"Label\" value=\"textcolor=&quot;#FF010203&quot; height=&quot;33&quot;\"/>"
        L"<Default name=\"Button\" value=\"width=&quot;7&quot;  height=&quot;9&quot;\"/>"
        L"<VerticalLayout><Label name=\"a\"/><Label name=\"b\" height=\"5\"/><Button name=\"c\"/>"
        L"</VerticalLayout></Window>");
    auto* a = static_cast<CLabelUI*>(built->Find(L"a"));
    EXPECT_EQ(0xFF010203u, a->GetTextColor());
    EXPECT_EQ(33, a->GetFixedHeight());
    EXPECT_EQ(5, built->Find(L"b")->GetFixedHeight());
    // Two blanks end the list after its first item.
    EXPECT_EQ(7, built->Find(L"c")->GetFixedWidth());
    // The list stopped after width, so height was never applied and stays 0.
    EXPECT_EQ(0, built->Find(L"c")->GetFixedHeight());
}

// pos sets width and height as right minus left and bottom minus top (11-1=10, 22-2=20), and a
// later width overrides it. For a, width 50 comes last and wins. For b, pos comes last, giving 10
// and 20.
TEST_F(DialogBuilderTest, PosAndSizeAttributesApplyInDocumentOrder) {
    auto built = skintest::Build(
        L"<Window><VerticalLayout><Control name=\"a\" pos=\"1,2,11,22\" width=\"50\"/>"
        L"<Control name=\"b\" width=\"50\" pos=\"1,2,11,22\"/><Control name=\"c\" pos=\"-30,-20,-10,-5\"/>"
        L"<Control name=\"d\" width=\"-4\" minheight=\"-2\"/></VerticalLayout></Window>");
    EXPECT_EQ(50, built->Find(L"a")->GetFixedWidth());
    EXPECT_EQ(10, built->Find(L"b")->GetFixedWidth());
    EXPECT_EQ(20, built->Find(L"b")->GetFixedHeight());
    // With all-negative coordinates the fixed XY holds right and bottom, (-10,-5), and the width
    // is -10-(-30)=20.
    SIZE xy = built->Find(L"c")->GetFixedXY();
    EXPECT_EQ(-10, xy.cx);
    EXPECT_EQ(-5, xy.cy);
    EXPECT_EQ(20, built->Find(L"c")->GetFixedWidth());
    // A negative width or min height is stored as 0.
    EXPECT_EQ(0, built->Find(L"d")->GetFixedWidth());
    EXPECT_EQ(0, built->Find(L"d")->GetMinHeight());
}

// count="2" inserts the included layout's root twice, in place of the Include element. The root
// then holds two VerticalLayoutUI copies followed by "after", three items in all.
TEST_F(DialogBuilderTest, IncludeAddsAnotherLayoutsControls) {
    auto built = skintest::Build(
        L"<Window><VerticalLayout><Include source=\"trayMenu.xml\" count=\"2\"/><Label name=\"after\"/>"
        L"</VerticalLayout></Window>");
    auto* root = static_cast<CContainerUI*>(built->root);
    ASSERT_EQ(3, root->GetCount());
    EXPECT_STREQ(L"VerticalLayoutUI", root->GetItemAt(0)->GetClass());
    EXPECT_STREQ(L"VerticalLayoutUI", root->GetItemAt(1)->GetClass());
    EXPECT_STREQ(L"ListUI", static_cast<CContainerUI*>(root->GetItemAt(1))->GetItemAt(0)->GetClass());
    EXPECT_EQ(built->Find(L"after"), root->GetItemAt(2));
}

// Image elements load into the manager's cache during the build. The Image element without a name
// adds nothing, so the cache holds exactly one entry. Its size, 30 by 22, comes from the package's
// close.png, and the mask is stored as given.
TEST_F(DialogBuilderTest, ImageElementsFillTheCacheNow) {
    auto built = skintest::Build(
        L"<Window><Image name=\"close.png\" mask=\"#FF00FF00\"/><Image "
        L"restype=\"PNG\"/><VerticalLayout/></Window>");
    const TImageInfo* image = built->manager->GetImage(L"close.png");
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(0xFF00FF00u, image->dwMask);
    EXPECT_EQ(30, image->nX);
    EXPECT_EQ(22, image->nY);
    EXPECT_EQ(1, built->manager->GetImageCount());
}

// A manager with no window ignores the Window element's attributes, so the caption and the initial
// size stay 0.
TEST_F(DialogBuilderTest, WindowAttributesGoToAManagerWithAWindow) {
    auto detached = skintest::Build(L"downLoad.xml");
    EXPECT_EQ(0, detached->manager->GetCaptionRect().bottom);
    EXPECT_EQ(0, detached->manager->GetInitSize().cx);

    HWND hwnd =
        ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, hwnd);
    {
        // pm is declared before root, so root is destroyed first. Controls go before their
        // manager, and the manager before DestroyWindow runs after the block.
        CPaintManagerUI pm;
        pm.Init(hwnd);
        CDialogBuilder builder;
        std::unique_ptr<CControlUI> root(builder.Create(L"downLoad.xml", nullptr, nullptr, &pm, nullptr));
        ASSERT_NE(nullptr, root);
        // Once pm has a window, the Window attributes apply: the caption is 41 high, the
        // background is transparent, and the 10x10 popup is resized to 460x325.
        EXPECT_EQ(skintest::Rect({0, 0, 0, 41}), skintest::Rect(pm.GetCaptionRect()));
        EXPECT_TRUE(pm.IsBackgroundTransparent());
        EXPECT_EQ(460, pm.GetInitSize().cx);
        EXPECT_EQ(325, pm.GetInitSize().cy);
        RECT rc;
        ::GetWindowRect(hwnd, &rc);
        EXPECT_EQ(460, rc.right - rc.left);
        EXPECT_EQ(325, rc.bottom - rc.top);
    }
    ::DestroyWindow(hwnd);
}

// Includes among loose layout files of a folder of their own.
class IncludeLimits : public ::testing::Test {
protected:
    // Each test gets an empty folder of its own. With the package cleared, every layout name is
    // looked up as a loose file under the resource path.
    void SetUp() override {
        folder_ = skintest::FreshTempFolder(L"include");
        skintest::ClearPackage();
        CPaintManagerUI::SetResourcePath(folder_.c_str());
    }
    // Reinstalls the program package so later tests find their layouts again.
    void TearDown() override { skintest::InstallProgramPackage(); }

    // A failed ASSERT here returns only from Write. The test goes on and then fails at its own
    // build checks.
    void Write(const std::wstring& name, const std::string& text) {
        ASSERT_TRUE(testsupport::WriteFileBytes(folder_ + name, text));
    }
    // Wraps inner markup in a Window whose root VerticalLayout carries the given name, so each
    // file's root can be found by that name after inclusion.
    static std::string Layout(const std::string& name, const std::string& inner) {
        return "<Window><VerticalLayout name=\"" + name + "\">" + inner + "</VerticalLayout></Window>";
    }
    // The number of levels below and including control: a leaf counts 1. GetInterface gives null
    // for a non-container, and the loop condition then skips the children.
    static int Depth(CControlUI* control) {
        auto* container = static_cast<IContainerUI*>(control->GetInterface(L"IContainer"));
        int deepest = 0;
        for (int i = 0; container && i < container->GetCount(); ++i)
            deepest = std::max(deepest, Depth(container->GetItemAt(i)));
        return deepest + 1;
    }

    // The number of controls in the subtree, the control itself included.
    static int Count(CControlUI* control) {
        auto* container = static_cast<IContainerUI*>(control->GetInterface(L"IContainer"));
        int n = 1;
        for (int i = 0; container && i < container->GetCount(); ++i) n += Count(container->GetItemAt(i));
        return n;
    }

    // Write appends a name directly to this path, so the path is used as a plain prefix.
    std::wstring folder_;
};

// The self-include is left out but the build goes on. The root keeps only "after".
TEST_F(IncludeLimits, ALayoutThatIncludesItselfLeavesTheIncludeOut) {
    Write(L"self.xml", Layout("top", "<Include source=\"self.xml\"/><Label name=\"after\"/>"));
    auto built = skintest::Build(L"self.xml");
    ASSERT_NE(nullptr, built->root);
    auto* top = static_cast<CContainerUI*>(built->root);
    ASSERT_EQ(1, top->GetCount());
    EXPECT_EQ(built->Find(L"after"), top->GetItemAt(0));
}

// a includes b, and b's include of A.XML closes the cycle. Only that include is dropped, and b
// keeps inB as its single item.
TEST_F(IncludeLimits, ACycleThroughOtherFilesFailsWhereItCloses) {
    // b.xml names "A.XML": the same file for the package lookup.
    Write(L"a.xml", Layout("a", "<Include source=\"b.xml\"/>"));
    Write(L"b.xml", Layout("b", "<Include source=\"A.XML\"/><Label name=\"inB\"/>"));
    auto built = skintest::Build(L"a.xml");
    ASSERT_NE(nullptr, built->root);
    auto* a = static_cast<CContainerUI*>(built->root);
    ASSERT_EQ(1, a->GetCount());
    auto* b = static_cast<CContainerUI*>(a->GetItemAt(0));
    EXPECT_EQ(L"b", b->GetName());
    ASSERT_EQ(1, b->GetCount());
    EXPECT_EQ(L"inB", b->GetItemAt(0)->GetName());

    // Markup text names no file: its first include of a.xml is no cycle.
    auto fromText =
        skintest::Build(L"<Window><VerticalLayout><Include source=\"a.xml\"/></VerticalLayout></Window>");
    ASSERT_NE(nullptr, fromText->root);
    EXPECT_NE(nullptr, fromText->Find(L"a"));
    EXPECT_NE(nullptr, fromText->Find(L"inB"));
}

// A chain of 250 files, each one including the next. Every file adds one VerticalLayout level, so
// with no bound the depth would be 250. The check asks for at most 200, with d40 still built and
// d249 never reached.
TEST_F(IncludeLimits, AChainOfIncludesStopsAtTheNestingBound) {
    const int files = 250;
    for (int i = 0; i < files; ++i) {
        // The last file includes nothing, which ends the chain.
        std::string next = i + 1 < files ? "<Include source=\"d" + std::to_string(i + 1) + ".xml\"/>" : "";
        Write(L"d" + std::to_wstring(i) + L".xml", Layout("d" + std::to_string(i), next));
    }
    auto built = skintest::Build(L"d0.xml");
    ASSERT_NE(nullptr, built->root);
    EXPECT_NE(nullptr, built->Find(L"d40")) << "includes well within the bound are built";
    EXPECT_EQ(nullptr, built->Find(L"d249"));
    EXPECT_LE(Depth(built->root), 200);
}

TEST_F(IncludeLimits, IncludesOfIncludesStopAtAThousandInAll) {
    // Four thousand controls from three small files; with "count" at its
    // bound on every level they would be a million.
    Write(L"a.xml", Layout("a", "<Include source=\"b.xml\" count=\"1000\"/>"));
    Write(L"b.xml", Layout("b", "<Include source=\"c.xml\" count=\"3\"/>"));
    Write(L"c.xml", "<Window><Label/></Window>");
    auto built = skintest::Build(L"a.xml");
    ASSERT_NE(nullptr, built->root);
    // Unbounded, the tree would hold 1 + 1000 b roots + 3000 labels = 4001 controls. With a
    // thousand includes in all, at most 2001 are allowed.
    EXPECT_LE(Count(built->root), 1 + 1000 + 1000);
    EXPECT_GE(Count(built->root), 1000) << "includes up to the bound are built";
}

// count is clamped into 0..1000, so the root holds that many included Labels.
TEST_F(IncludeLimits, CountIsCappedAtAThousand) {
    Write(L"one.xml", "<Window><Label/></Window>");
    for (const char* count : {"5000", "1000", "3", "-4"}) {
        SCOPED_TRACE(count);
        // For example, "5000" gives 1000, "3" gives 3, and "-4" gives max(0,-4)=0 Labels.
        const int expected = std::min(1000, std::max(0, atoi(count)));
        std::string text = std::string("<Window><VerticalLayout><Include source=\"one.xml\" count=\"") +
                           count + "\"/></VerticalLayout></Window>";
        // Widened byte by byte, which holds only because this markup is ASCII.
        std::wstring markup(text.begin(), text.end());
        auto built = skintest::Build(markup.c_str());
        ASSERT_NE(nullptr, built->root);
        EXPECT_EQ(expected, static_cast<CContainerUI*>(built->root)->GetCount());
    }
}

}  // namespace
