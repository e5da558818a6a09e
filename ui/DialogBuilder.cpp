/*
 * Builds trees of skinned controls from XML layouts. A layout can be markup text, a file path, or
 * a resource in the resource module. The builder loads the layout into m_xml and passes the root's
 * Image, Font and Default children, and the Window attributes, to the paint manager. It then walks
 * the elements depth first and creates each control by tag name, or through the callback. Each
 * control goes into its parent's container, gets the manager's default attributes and then its
 * own. Include elements build further layouts with fresh builders. Those builders share one
 * IncludeChain, which tracks open layouts, depth and totals. m_pChain must point at that chain
 * while ParseChildren runs.
 */
#include "ui/DialogBuilder.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <string>

#include "ui/AttributeValue.h"
#include "ui/ButtonUI.h"
#include "ui/ContainerUI.h"
#include "ui/ControlUI.h"
#include "ui/EditUI.h"
#include "ui/HorizontalLayoutUI.h"
#include "ui/LabelUI.h"
#include "ui/ListUI.h"
#include "ui/OptionUI.h"
#include "ui/PaintManagerUI.h"
#include "ui/ProgressUI.h"
#include "ui/TextUI.h"
#include "ui/VerticalLayoutUI.h"
#include "ui/WebBrowserUI.h"

namespace SkinUI {

namespace {

// ParseInclude keeps at most this many characters of a source attribute.
const SIZE_T kMaxIncludeSource = 499;
// Bounds no real layout comes near; they keep a hostile package from
// recursing without end or looping for hours.
const size_t kMaxNesting = 200;  // the parser's bound for one document
// Caps an include's count attribute, so count="5000" builds at most 1000 copies.
const int kMaxIncludeCount = 1000;
// Includes multiply: a few kilobytes of layouts including each other a
// thousand times over would make millions of controls. One build includes
// at most this many layouts and this many elements in all.
const int kMaxIncludesPerBuild = 1000;
// Total of the element counts of all layouts included in one build. Once it is exceeded,
// CreateIncluded refuses the layout and ParseInclude stops looping.
const ULONG kMaxIncludedElements = 20000;

// Exact and case-sensitive, so a tag "button" matches no built-in control name.
bool Is(LPCWSTR a, LPCWSTR b) { return wcscmp(a, b) == 0; }

// Looks only at the first character, so "12abc" counts and _wtoi reads it as 12; null is false.
bool IsDecimal(LPCWSTR text) { return text && iswdigit(*text); }

// The name under which a layout is open: package lookups ignore case and
// take "\\" for "/", so "A.xml" and "a.XML" are the same file.
std::wstring SourceKey(LPCWSTR layout, LPCWSTR type) {
    // An empty key is never pushed by Create, so inline markup takes no part in cycle detection.
    std::wstring key;
    if (IS_INTRESOURCE(layout)) {
        key = L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(layout));
    } else if (type && *type && IsDecimal(layout)) {
        // Gives "101" with a type the same key as MAKEINTRESOURCE(101), both "#101". A layout
        // therefore cannot escape cycle detection by switching between the two forms.
        key = L"#" + std::to_wstring(_wtoi(layout));  // the resource LoadLayout reads
    } else if (layout[0] == L'<') {
        return key;  // markup text names no file
    } else {
        key = layout;
    }
    // The type is part of the key, so the same id under two resource types counts as two layouts.
    if (type && *type) key = key + L"|" + type;
    // Both id and type are normalised, e.g. "Skin\\Main.XML" becomes "skin/main.xml".
    for (wchar_t& ch : key) ch = ch == L'\\' ? L'/' : static_cast<wchar_t>(towlower(ch));
    return key;
}

void ApplyImage(CMarkupNode& node, CPaintManagerUI* manager) {
    LPCWSTR name = nullptr;
    LPCWSTR type = nullptr;
    DWORD mask = 0;
    for (int i = 0; i < node.GetAttributeCount(); ++i) {
        LPCWSTR key = node.GetAttributeName(i);
        LPCWSTR value = node.GetAttributeValue(i);
        if (Is(key, L"name"))
            name = value;
        else if (Is(key, L"restype"))
            type = value;
        else if (Is(key, L"mask"))
            mask = ParseColor(value);
    }
    // An Image without a name is ignored; the mask is parsed as a colour.
    if (name) manager->AddImage(name, type, mask);
}

void ApplyFont(CMarkupNode& node, CPaintManagerUI* manager) {
    LPCWSTR face = nullptr;
    // The size used when the Font element has no size attribute.
    int size = 12;
    bool bold = false, underline = false, italic = false, isDefault = false;
    for (int i = 0; i < node.GetAttributeCount(); ++i) {
        LPCWSTR key = node.GetAttributeName(i);
        LPCWSTR value = node.GetAttributeValue(i);
        if (Is(key, L"name"))
            face = value;
        else if (Is(key, L"size"))
            size = ParseInt(value);  // "11.5" is 11
        else if (Is(key, L"bold"))
            bold = ParseBool(value);
        else if (Is(key, L"underline"))
            underline = ParseBool(value);
        else if (Is(key, L"italic"))
            italic = ParseBool(value);
        else if (Is(key, L"default"))
            isDefault = ParseBool(value);
    }
    // A Font without a face name adds nothing, even when marked default.
    if (!face) return;
    manager->AddFont(face, size, bold, underline, italic);
    if (isDefault) manager->SetDefaultFont(face, size, bold, underline, italic);
}

void ApplyDefault(CMarkupNode& node, CPaintManagerUI* manager) {
    LPCWSTR name = nullptr;
    LPCWSTR value = nullptr;
    for (int i = 0; i < node.GetAttributeCount(); ++i) {
        LPCWSTR key = node.GetAttributeName(i);
        if (Is(key, L"name"))
            name = node.GetAttributeValue(i);
        else if (Is(key, L"value"))
            value = node.GetAttributeValue(i);
    }
    // Both name and value are required; the value is stored as an attribute list for that control
    // name.
    if (name && value) manager->AddDefaultAttributeList(name, value);
}

// Keys not listed here are ignored without error.
void ApplyWindowAttribute(CPaintManagerUI* manager, LPCWSTR key, LPCWSTR value) {
    if (Is(key, L"size")) {
        SIZE size = ParseSize(value);
        manager->SetInitSize(size.cx, size.cy);
    } else if (Is(key, L"sizebox")) {
        manager->SetSizeBox(ParseRect(value));
    } else if (Is(key, L"caption")) {
        manager->SetCaptionRect(ParseRect(value));
    } else if (Is(key, L"roundcorner")) {
        SIZE size = ParseSize(value);
        manager->SetRoundCorner(size.cx, size.cy);
    } else if (Is(key, L"mininfo")) {
        SIZE size = ParseSize(value);
        manager->SetMinInfo(size.cx, size.cy);
    } else if (Is(key, L"maxinfo")) {
        SIZE size = ParseSize(value);
        manager->SetMaxInfo(size.cx, size.cy);
    } else if (Is(key, L"showdirty")) {
        manager->SetShowUpdateRect(ParseBool(value));
    } else if (Is(key, L"alpha")) {
        manager->SetTransparent(ParseInt(value));
    } else if (Is(key, L"bktrans")) {
        manager->SetBackgroundTransparent(ParseBool(value));
    } else if (Is(key, L"focuscolor")) {
        manager->SetFocusMarkColor(ParseColor(value));
    } else if (Is(key, L"disabledfontcolor")) {
        manager->SetDefaultDisabledColor(ParseColor(value));
    } else if (Is(key, L"defaultfontcolor")) {
        manager->SetDefaultFontColor(ParseColor(value));
    } else if (Is(key, L"linkfontcolor")) {
        manager->SetDefaultLinkFontColor(ParseColor(value));
    } else if (Is(key, L"linkhoverfontcolor")) {
        manager->SetDefaultLinkHoverFontColor(ParseColor(value));
    } else if (Is(key, L"selectedcolor")) {
        manager->SetDefaultSelectedBkColor(ParseColor(value));
    }
}

}  // namespace

// The caller owns the returned control; an unknown or null name gives null so the callback can try
// it.
CControlUI* CDialogBuilder::CreateControlByName(LPCWSTR name) {
    if (!name) return nullptr;
    if (Is(name, L"Control")) return new CControlUI;
    if (Is(name, L"Container")) return new CContainerUI;
    if (Is(name, L"VerticalLayout")) return new CVerticalLayoutUI;
    if (Is(name, L"HorizontalLayout")) return new CHorizontalLayoutUI;
    if (Is(name, L"Label")) return new CLabelUI;
    if (Is(name, L"Text")) return new CTextUI;
    if (Is(name, L"Button")) return new CButtonUI;
    if (Is(name, L"Option")) return new COptionUI;
    if (Is(name, L"CheckBox")) return new CCheckBoxUI;
    if (Is(name, L"Edit")) return new CEditUI;
    if (Is(name, L"Progress")) return new CProgressUI;
    if (Is(name, L"List")) return new CListUI;
    if (Is(name, L"ListContainerElement")) return new CListContainerElementUI;
    if (Is(name, L"WebBrowser")) return new CWebBrowserUI;
    return nullptr;  // the framework's other controls are not built here
}

bool CDialogBuilder::LoadLayout(LPCWSTR layout, LPCWSTR type) {
    if (!layout) return false;
    // Markup text is recognised by a leading '<' and parsed as it stands.
    if (!IS_INTRESOURCE(layout) && layout[0] == L'<') return m_xml.Load(layout);
    // A string without a type is read as a file path.
    if (!IS_INTRESOURCE(layout) && !(type && *type)) return m_xml.LoadFromFile(layout);

    // m_sType keeps the type string alive for m_pstrtype. ParseInclude later reads m_pstrtype to
    // decide whether include sources are resource ids.
    m_sType = type ? type : L"";
    m_pstrtype = m_sType.c_str();
    LPCWSTR id = layout;
    // A decimal string becomes an integer id, e.g. "101" becomes MAKEINTRESOURCEW(101).
    if (!IS_INTRESOURCE(layout) && IsDecimal(layout)) id = MAKEINTRESOURCEW(_wtoi(layout));
    HINSTANCE module = CPaintManagerUI::GetResourceDll();
    HRSRC resource = ::FindResourceW(module, id, m_pstrtype);
    if (!resource) return false;
    HGLOBAL loaded = ::LoadResource(module, resource);
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    if (!data) return false;
    // Resource bytes are always parsed as UTF-8.
    return m_xml.LoadFromMem(static_cast<const BYTE*>(data), ::SizeofResource(module, resource),
                             CMarkup::XMLFILE_ENCODING_UTF8);
}

CControlUI* CDialogBuilder::Create(LPCWSTR layout, LPCWSTR type, IDialogBuilderCallback* callback,
                                   CPaintManagerUI* manager, CControlUI* parent) {
    if (!layout) return nullptr;
    IncludeChain chain;
    std::wstring key = SourceKey(layout, type);
    // The outermost layout is marked open first, so a layout that includes itself is refused.
    if (!key.empty()) chain.open.push_back(key);
    m_pCallback = callback;
    if (!LoadLayout(layout, type)) return nullptr;
    // The chain lives on this stack frame; m_pChain is cleared on return so it never points at a
    // dead chain.
    m_pChain = &chain;
    CControlUI* first = Create(callback, manager, parent);
    m_pChain = nullptr;
    return first;
}

CControlUI* CDialogBuilder::CreateIncluded(IncludeChain& chain, LPCWSTR layout, LPCWSTR type,
                                           CPaintManagerUI* manager, CControlUI* parent) {
    if (!LoadLayout(layout, type)) return nullptr;
    // Counted before building, so a layout that pushes the total past the limit is refused whole.
    chain.elements += m_xml.GetElementCount();
    if (chain.elements > kMaxIncludedElements) return nullptr;
    m_pChain = &chain;
    CControlUI* first = Create(m_pCallback, manager, parent);
    m_pChain = nullptr;
    return first;
}

CControlUI* CDialogBuilder::Create(IDialogBuilderCallback* callback, CPaintManagerUI* manager,
                                   CControlUI* parent) {
    IncludeChain own;  // a document loaded by the caller starts a chain
    IncludeChain* chain = m_pChain ? m_pChain : &own;
    m_pChain = chain;
    m_pCallback = callback;
    CMarkupNode root = m_xml.GetRoot();
    CControlUI* first = nullptr;
    bool ok = root.IsValid();
    if (ok && manager) ApplyWindowSettings(root, manager);
    // On failure a parentless first control is deleted; with a parent, controls already added stay
    // in it.
    if (ok && !ParseChildren(&root, parent, manager, &first)) {
        if (!parent) delete first;
        first = nullptr;
    }
    if (chain == &own) m_pChain = nullptr;
    return first;
}

// Images, fonts and defaults apply for any root tag. Window attributes apply only to a "Window"
// root and only once the manager has a paint window.
void CDialogBuilder::ApplyWindowSettings(CMarkupNode& root, CPaintManagerUI* manager) {
    for (CMarkupNode node = root.GetChild(); node.IsValid(); node = node.GetSibling()) {
        LPCWSTR name = node.GetName();
        if (Is(name, L"Image"))
            ApplyImage(node, manager);
        else if (Is(name, L"Font"))
            ApplyFont(node, manager);
        else if (Is(name, L"Default"))
            ApplyDefault(node, manager);
    }
    if (!Is(root.GetName(), L"Window") || !manager->GetPaintWindow()) return;
    for (int i = 0; i < root.GetAttributeCount(); ++i)
        ApplyWindowAttribute(manager, root.GetAttributeName(i), root.GetAttributeValue(i));
}

bool CDialogBuilder::ParseInclude(CMarkupNode& node, CControlUI* parentControl, CPaintManagerUI* manager,
                                  CControlUI** first) {
    // One copy unless a count attribute says otherwise.
    int count = 1;
    std::wstring source;
    for (int i = 0; i < node.GetAttributeCount(); ++i) {
        LPCWSTR key = node.GetAttributeName(i);
        LPCWSTR value = node.GetAttributeValue(i);
        if (Is(key, L"count")) count = std::min(ParseInt(value), kMaxIncludeCount);
        if (Is(key, L"source")) source.assign(value, wcsnlen(value, kMaxIncludeSource));
    }
    // In a resource-loaded layout the source is a decimal id ("5" is id 5). Otherwise it is a path
    // or markup.
    LPCWSTR layout = m_pstrtype ? MAKEINTRESOURCEW(_wtoi(source.c_str())) : source.c_str();
    // An empty source in a file layout includes nothing and is not an error.
    if (!m_pstrtype && source.empty()) return true;
    // An include nested too deeply, or one that names a layout still open
    // above it, fails like a missing file: its controls are left out.
    IncludeChain& chain = *m_pChain;
    std::wstring key = SourceKey(layout, m_pstrtype);
    // depth counts both element levels and include levels, so an include deep inside nested markup
    // reaches the bound sooner.
    if (chain.depth >= kMaxNesting) return true;
    if (std::find(chain.open.begin(), chain.open.end(), key) != chain.open.end()) return true;
    chain.open.push_back(key);
    ++chain.depth;
    // chain.built rises even for copies that fail, because continue still runs the increment.
    // Failed copies therefore count toward the per-build cap.
    for (int i = 0; i < count && chain.built < kMaxIncludesPerBuild && chain.elements <= kMaxIncludedElements;
         ++i, ++chain.built) {
        // Each copy needs its own builder because loading replaces m_xml; all copies share the
        // chain by reference.
        CDialogBuilder builder;
        builder.m_pCallback = m_pCallback;
        CControlUI* control = builder.CreateIncluded(chain, layout, m_pstrtype, manager, parentControl);
        if (!control) continue;
        // The nested build has already added its controls to parentControl. Without a parent, only
        // the first control is kept.
        if (first && !*first)
            *first = control;
        else if (!parentControl)
            delete control;  // nothing would own it
    }
    --chain.depth;
    chain.open.pop_back();
    return true;
}

bool CDialogBuilder::ParseChildren(CMarkupNode* parentNode, CControlUI* parentControl,
                                   CPaintManagerUI* manager, CControlUI** first) {
    // Raises the shared depth for this element level and restores it on every return path.
    struct Level {
        size_t& depth;
        explicit Level(size_t& d) : depth(++d) {}
        ~Level() { --depth; }
    } level(m_pChain->depth);
    for (CMarkupNode node = parentNode->GetChild(); node.IsValid(); node = node.GetSibling()) {
        LPCWSTR name = node.GetName();
        // Resource tags are skipped at every level; only the root's are applied, by
        // ApplyWindowSettings.
        if (Is(name, L"Image") || Is(name, L"Font") || Is(name, L"Default")) continue;
        if (Is(name, L"Include")) {
            if (!ParseInclude(node, parentControl, manager, first)) return false;
            continue;
        }

        CControlUI* control = CreateControlByName(name);
        // Built-in names are checked first, so the callback cannot replace them.
        if (!control && m_pCallback) control = m_pCallback->CreateControl(name);
        if (!control) continue;  // unknown: skipped with its subtree

        // Children are built before this control is attached. A failure anywhere deletes this
        // subtree and aborts the whole parse.
        if (node.HasChildren() && !ParseChildren(&node, control, manager, nullptr)) {
            delete control;
            return false;
        }
        if (parentControl) {
            // A parent that is not a container fails the parse. A container that refuses one
            // control only drops that control.
            auto* container = static_cast<IContainerUI*>(parentControl->GetInterface(L"IContainer"));
            if (!container) {
                delete control;
                return false;
            }
            if (!container->Add(control)) {
                delete control;
                continue;
            }
        }
        if (manager) {
            // The manager is attached only while attributes are applied. Default attributes come
            // first, so the element's own attributes override them.
            control->SetManager(manager, parentControl, false);
            if (LPCWSTR defaults = manager->GetDefaultAttributeList(name))
                control->ApplyAttributeList(defaults);
        }
        for (int i = 0; i < node.GetAttributeCount(); ++i)
            control->SetAttribute(node.GetAttributeName(i), node.GetAttributeValue(i));
        if (manager) control->SetManager(nullptr, parentControl, false);

        // Records the first top-level control. With a parent, later controls stay in the
        // container; without one they are deleted.
        if (first && !*first)
            *first = control;
        else if (first && !parentControl)
            delete control;  // a second top-level control would belong to nobody
    }
    return true;
}

// Reports the markup parser's last error text.
void CDialogBuilder::GetLastErrorMessage(LPWSTR message, SIZE_T max) const {
    m_xml.GetLastErrorMessage(message, max);
}

void CDialogBuilder::GetLastErrorLocation(LPWSTR source, SIZE_T max) const {
    m_xml.GetLastErrorLocation(source, max);
}

}  // namespace SkinUI
