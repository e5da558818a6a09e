// The resource side of the paint manager: process-wide resource settings,
// fonts, the image cache, default attribute lists and the name map.
#include "ui/PaintManagerUI.h"

#include <cwchar>

#include "ui/ControlUI.h"
#include "ui/ImageDescriptor.h"
#include "ui/SkinZip.h"

namespace SkinUI {

namespace {

// Process-wide state shared by every manager: the static getters and setters below read and write
// these directly, so one setting applies to every window.
HINSTANCE g_instance = nullptr;
// Null means resources come from g_instance, because GetResourceDll falls back to it.
HINSTANCE g_resourceInstance = nullptr;
std::wstring g_resourcePath;
std::wstring g_resourceZip;
// True keeps g_resourceZipHandle open between reads; the memory overload of SetResourceZip always
// sets it.
bool g_cachedResourceZip = false;
std::unique_ptr<CSkinZip> g_resourceZipHandle;

// The name stored for a package given from memory; SetResourceZip compares against it to refuse a
// second memory package.
const wchar_t kMemoryPackageName[] = L"membuffer";

// Reads the font's metrics into info->tm by selecting the handle into a measuring DC, then selects
// the previous object back so the font is not left selected when it is later deleted.
void MeasureFont(TFontInfo* info, HDC windowDC) {
    MeasureDC dc(windowDC);
    HGDIOBJ old = ::SelectObject(dc.Get(), info->hFont);
    ::GetTextMetricsW(dc.Get(), &info->tm);
    ::SelectObject(dc.Get(), old);
}

// The system's default GUI font with our face, size and styles.
HFONT CreateSkinFont(LPCWSTR name, int size, bool bold, bool underline, bool italic) {
    // Starts from the stock GUI font's LOGFONT, so every field not set below keeps the system's
    // value.
    LOGFONTW lf = {};
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
    if (name) {
        // A name longer than the face buffer is cut to LF_FACESIZE - 1 characters and terminated;
        // a null name keeps the system face.
        wcsncpy(lf.lfFaceName, name, LF_FACESIZE - 1);
        lf.lfFaceName[LF_FACESIZE - 1] = 0;
    }
    lf.lfCharSet = DEFAULT_CHARSET;
    // A negative height asks GDI for that character height rather than cell height: size 16 gives
    // lfHeight -16.
    lf.lfHeight = -size;
    if (bold) lf.lfWeight += FW_BOLD;
    if (underline) lf.lfUnderline = TRUE;
    if (italic) lf.lfItalic = TRUE;
    return ::CreateFontIndirectW(&lf);
}

// Walk callback for MapNames: it always returns null so the walk goes on through the whole tree,
// entering each named control and skipping unnamed ones.
CControlUI* CALLBACK MapControlName(CControlUI* control, LPVOID data) {
    auto* names = static_cast<std::map<std::wstring, CControlUI*>*>(data);
    std::wstring name = control->GetName();
    if (!name.empty()) (*names)[name] = control;  // a later control of the name wins
    return nullptr;
}

// Carries the sought name to MatchControlName through the walk's void pointer.
struct NameQuery {
    LPCWSTR name;
};

// Returning the control stops the walk at the first match; an empty query name matches the first
// unnamed control.
CControlUI* CALLBACK MatchControlName(CControlUI* control, LPVOID data) {
    return control->GetName() == static_cast<NameQuery*>(data)->name ? control : nullptr;
}

}  // namespace

// ---- Process-wide resource settings ----

HINSTANCE CPaintManagerUI::GetInstance() { return g_instance; }
void CPaintManagerUI::SetInstance(HINSTANCE instance) { g_instance = instance; }

HINSTANCE CPaintManagerUI::GetResourceDll() { return g_resourceInstance ? g_resourceInstance : g_instance; }
void CPaintManagerUI::SetResourceDll(HINSTANCE instance) { g_resourceInstance = instance; }

// A null g_instance makes GetModuleFileNameW report the process's executable. The folder keeps its
// trailing separator, so C:\app\run.exe gives C:\app\; a result with no separator gives an empty
// string.
std::wstring CPaintManagerUI::GetInstancePath() {
    wchar_t path[MAX_PATH + 1] = {};
    DWORD length = ::GetModuleFileNameW(g_instance, path, MAX_PATH);
    std::wstring folder(path, length);
    size_t slash = folder.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash + 1);
}

// GetCurrentDirectoryW returns the needed size when the buffer is too small, so a length above
// MAX_PATH gives an empty string; a failure returns 0 and also gives an empty string.
std::wstring CPaintManagerUI::GetCurrentPath() {
    wchar_t path[MAX_PATH + 1] = {};
    DWORD length = ::GetCurrentDirectoryW(MAX_PATH, path);
    return length <= MAX_PATH ? std::wstring(path, length) : std::wstring();
}

void CPaintManagerUI::SetCurrentPath(LPCWSTR path) { ::SetCurrentDirectoryW(path); }

const std::wstring& CPaintManagerUI::GetResourcePath() { return g_resourcePath; }

void CPaintManagerUI::SetResourcePath(LPCWSTR path) {
    g_resourcePath = path ? path : L"";
    if (g_resourcePath.empty()) return;
    wchar_t last = g_resourcePath.back();
    if (last != L'\\' && last != L'/') g_resourcePath += L'\\';
}

// The name is set before OpenMemory runs, so a second memory package is ignored even when the
// first failed to open; the handle then stays null.
void CPaintManagerUI::SetResourceZip(const void* data, unsigned int size) {
    if (g_resourceZip == kMemoryPackageName) return;  // the first package wins
    g_resourceZipHandle.reset();
    g_resourceZip = kMemoryPackageName;
    g_cachedResourceZip = true;
    auto zip = std::make_unique<CSkinZip>();
    if (zip->OpenMemory(data, size)) g_resourceZipHandle = std::move(zip);
}

// Same name and cached flag do nothing; otherwise the old handle is closed first. An uncached or
// empty name leaves the handle null, so GetResourceZipHandle returns null for it.
void CPaintManagerUI::SetResourceZip(LPCWSTR name, bool cached) {
    std::wstring zipName = name ? name : L"";
    if (g_resourceZip == zipName && g_cachedResourceZip == cached) return;
    g_resourceZipHandle.reset();
    g_resourceZip = zipName;
    g_cachedResourceZip = cached;
    if (!cached || zipName.empty()) return;
    auto zip = std::make_unique<CSkinZip>();
    // A failed open also leaves the handle null while the name and flag stay set, so a repeat call
    // with the same arguments does not try again.
    if (zip->OpenFile(g_resourcePath + zipName)) g_resourceZipHandle = std::move(zip);
}

const std::wstring& CPaintManagerUI::GetResourceZip() { return g_resourceZip; }
bool CPaintManagerUI::IsCachedResourceZip() { return g_cachedResourceZip; }
CSkinZip* CPaintManagerUI::GetResourceZipHandle() { return g_resourceZipHandle.get(); }

// Resets the package settings to none; the instance, resource instance and resource path are kept.
void CPaintManagerUI::Term() {
    g_resourceZipHandle.reset();
    g_resourceZip.clear();
    g_cachedResourceZip = false;
    ReleaseSharedDrawingObjects();
}

// ---- Life ----

CPaintManagerUI::CPaintManagerUI() {
    // The default font starts as the stock GUI font at its own height; SetDpi later rebuilds it at
    // Scale(iSize).
    LOGFONTW lf = {};
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
    m_DefaultFontInfo.hFont = ::CreateFontIndirectW(&lf);
    m_DefaultFontInfo.sFontName = lf.lfFaceName;
    m_DefaultFontInfo.iSize = -lf.lfHeight;
    // No window DC exists yet, so the metrics are taken with a null window DC.
    MeasureFont(&m_DefaultFontInfo, nullptr);
}

CPaintManagerUI::~CPaintManagerUI() {
    TermWindowSide();
    // TermWindowSide has already cleared every window-side pointer into the tree, and the root
    // pointer is cleared before the delete so GetRoot returns null while the tree is destroyed.
    CControlUI* root = m_pRoot;
    m_pRoot = nullptr;
    delete root;
    RemoveAllFonts();
    if (m_DefaultFontInfo.hFont) ::DeleteObject(m_DefaultFontInfo.hFont);
    RemoveAllImages();
}

// ---- Fonts ----

HFONT CPaintManagerUI::AddFont(LPCWSTR name, int size, bool bold, bool underline, bool italic) {
    // The handle is made at the current scale while iSize keeps the unscaled size, so RecreateFont
    // can rebuild it for a new DPI. When GDI fails nothing is added and null is returned.
    HFONT font = CreateSkinFont(name, Scale(size), bold, underline, italic);
    if (!font) return nullptr;
    auto* info = new TFontInfo;
    info->hFont = font;
    info->sFontName = name ? name : L"";
    info->iSize = size;
    info->bBold = bold;
    info->bUnderline = underline;
    info->bItalic = italic;
    // m_hDcPaint is null before Init.
    MeasureFont(info, m_hDcPaint);
    // A font's index for GetFont and GetFontInfo is its position here: the first font added is
    // index 0.
    m_aCustomFonts.push_back(info);
    return font;
}

int CPaintManagerUI::GetCustomFontCount() const { return static_cast<int>(m_aCustomFonts.size()); }

// Deletes every custom handle, so any HFONT returned by AddFont is invalid afterwards; the default
// font is kept.
void CPaintManagerUI::RemoveAllFonts() {
    for (TFontInfo* info : m_aCustomFonts) {
        ::DeleteObject(info->hFont);
        delete info;
    }
    m_aCustomFonts.clear();
}

HFONT CPaintManagerUI::GetFont(int index) { return GetFontInfo(index)->hFont; }

TFontInfo* CPaintManagerUI::GetFontInfo(int index) {
    // An out-of-range index such as -1 falls back to the default font, so the result is never
    // null.
    if (index < 0 || index >= static_cast<int>(m_aCustomFonts.size())) return GetDefaultFontInfo();
    return m_aCustomFonts[index];
}

// Searches the custom fonts first, then the default; an unknown handle gives null.
TFontInfo* CPaintManagerUI::GetFontInfo(HFONT font) {
    for (TFontInfo* info : m_aCustomFonts)
        if (info->hFont == font) return info;
    return m_DefaultFontInfo.hFont == font ? &m_DefaultFontInfo : nullptr;
}

TFontInfo* CPaintManagerUI::GetDefaultFontInfo() { return &m_DefaultFontInfo; }

void CPaintManagerUI::SetDefaultFont(LPCWSTR name, int size, bool bold, bool underline, bool italic) {
    // The old default is deleted only after the new handle exists, so a failed creation leaves the
    // previous font in place.
    HFONT font = CreateSkinFont(name, Scale(size), bold, underline, italic);
    if (!font) return;
    if (m_DefaultFontInfo.hFont) ::DeleteObject(m_DefaultFontInfo.hFont);
    m_DefaultFontInfo.hFont = font;
    m_DefaultFontInfo.sFontName = name ? name : L"";
    m_DefaultFontInfo.iSize = size;
    m_DefaultFontInfo.bBold = bold;
    m_DefaultFontInfo.bUnderline = underline;
    m_DefaultFontInfo.bItalic = italic;
    MeasureFont(&m_DefaultFontInfo, m_hDcPaint);
}

// A font's size stays in layout units; its handle is made again at the
// current scale, so text is rendered at the scaled size rather than stretched.
void CPaintManagerUI::RecreateFont(TFontInfo* info) {
    // An empty stored name passes null, so CreateSkinFont keeps the system face.
    HFONT font = CreateSkinFont(info->sFontName.empty() ? nullptr : info->sFontName.c_str(),
                                Scale(info->iSize), info->bBold, info->bUnderline, info->bItalic);
    // On failure the old handle and metrics stay.
    if (!font) return;
    if (info->hFont) ::DeleteObject(info->hFont);
    info->hFont = font;
    MeasureFont(info, m_hDcPaint);
}

// ---- Display scale ----

void CPaintManagerUI::SetDpi(int dpi) {
    // Zero, negative or unchanged DPI does nothing, so repeated calls with the window's DPI cost
    // nothing.
    if (dpi <= 0 || dpi == m_scale.Dpi()) return;
    m_scale = CDpiScale(dpi);
    RecreateFont(&m_DefaultFontInfo);
    for (TFontInfo* info : m_aCustomFonts) RecreateFont(info);
    // Layout and repaint are asked for only with a tree attached; without one the fonts are still
    // rebuilt.
    if (m_pRoot) {
        m_pRoot->NeedUpdate();
        NeedUpdate();
        Invalidate();
    }
}

// ---- Images ----

const TImageInfo* CPaintManagerUI::GetImage(LPCWSTR name) {
    // Only looks and never loads. This manager's cache is searched before each parent resource
    // manager in turn, so a name cached here hides the parent's.
    if (!name) return nullptr;
    for (CPaintManagerUI* pm = this; pm; pm = pm->m_pParentResourcePM) {
        auto it = pm->m_mImageHash.find(name);
        if (it != pm->m_mImageHash.end()) return it->second;
    }
    return nullptr;
}

const TImageInfo* CPaintManagerUI::GetImageEx(LPCWSTR name, LPCWSTR type, DWORD mask) {
    const TImageInfo* image = GetImage(name);
    // A miss loads into this manager's own cache, not a parent's.
    return image ? image : AddImage(name, type, mask);
}

const TImageInfo* CPaintManagerUI::AddImage(LPCWSTR name, LPCWSTR type, DWORD mask) {
    // Null or empty names are refused; an existing entry is returned as it is, even when type or
    // mask differ.
    if (!name || !*name) return nullptr;
    auto it = m_mImageHash.find(name);
    if (it != m_mImageHash.end()) return it->second;
    TImageInfo* image = CRenderEngine::LoadImageW(name, type, mask);
    // A failed load is not cached, so each later call tries to load it again.
    if (!image) return nullptr;
    image->sResType = type ? type : L"";
    image->dwMask = mask;
    m_mImageHash[name] = image;
    return image;
}

const TImageInfo* CPaintManagerUI::GetDoubleSizeImage(LPCWSTR name, LPCWSTR type, DWORD mask) {
    // Returns null at or below one and a half times the base DPI, for empty names and for typed
    // resources: only untyped names get a doubled version.
    if (m_scale.Dpi() <= CDpiScale::kBaseDpi * 3 / 2 || !name || !*name || (type && *type)) return nullptr;
    const std::wstring doubled = CImageDescriptor::DoubleSizeName(name);
    // GetImage also finds the doubled image in a parent's cache.
    if (const TImageInfo* image = GetImage(doubled.c_str())) return image;
    // A doubled name that failed once is not loaded again until RemoveAllImages clears this set.
    if (m_missingDoubleSize.count(doubled)) return nullptr;
    const TImageInfo* image = AddImage(doubled.c_str(), type, mask);
    if (!image) m_missingDoubleSize.insert(doubled);
    return image;
}

bool CPaintManagerUI::RemoveImage(LPCWSTR name) {
    // Removes only from this manager's cache; a parent's image of the same name stays, and
    // GetImage then returns that one.
    auto it = m_mImageHash.find(name ? name : L"");
    if (it == m_mImageHash.end()) return false;
    CRenderEngine::FreeImage(it->second);
    m_mImageHash.erase(it);
    return true;
}

void CPaintManagerUI::RemoveAllImages() {
    for (auto& entry : m_mImageHash) CRenderEngine::FreeImage(entry.second);
    m_mImageHash.clear();
    m_missingDoubleSize.clear();
}

// ---- Default attribute lists ----

void CPaintManagerUI::AddDefaultAttributeList(LPCWSTR controlName, LPCWSTR attributes) {
    if (!controlName || !attributes) return;
    // A second list for the same name replaces the first.
    m_DefaultAttrHash[controlName] = attributes;
}

LPCWSTR CPaintManagerUI::GetDefaultAttributeList(LPCWSTR controlName) const {
    // The returned pointer points into the stored string and is valid until that entry is replaced
    // or removed.
    auto it = m_DefaultAttrHash.find(controlName ? controlName : L"");
    return it == m_DefaultAttrHash.end() ? nullptr : it->second.c_str();
}

bool CPaintManagerUI::RemoveDefaultAttributeList(LPCWSTR controlName) {
    return m_DefaultAttrHash.erase(controlName ? controlName : L"") > 0;
}

void CPaintManagerUI::RemoveAllDefaultAttributeList() { m_DefaultAttrHash.clear(); }

// ---- Window attributes ----

void CPaintManagerUI::SetInitSize(int cx, int cy) {
    // Stored in layout units; GetInitSize scales it.
    m_szInitWindowSize = {cx, cy};
    const SIZE size = GetInitSize();
    // The window is resized only before a root is attached; after that only the stored value
    // changes.
    if (!m_pRoot && m_hWndPaint)
        ::SetWindowPos(m_hWndPaint, nullptr, 0, 0, size.cx, size.cy,
                       SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
}

// ---- Control tree and names ----

bool CPaintManagerUI::InitControls(CControlUI* control, CControlUI* parent) {
    if (!control) return false;
    // Without an explicit parent the control keeps its current one.
    control->SetManager(this, parent ? parent : control->GetParent(), true);
    MapNames(control);
    return true;
}

void CPaintManagerUI::MapNames(CControlUI* control) {
    control->FindControl(MapControlName, &m_mNameHash, UIFIND_ALL);
}

void CPaintManagerUI::ReapObjects(CControlUI* control) {
    // Removes every entry that points at the control, whatever its key, then drops the window-side
    // references.
    for (auto it = m_mNameHash.begin(); it != m_mNameHash.end();) {
        if (it->second == control)
            it = m_mNameHash.erase(it);
        else
            ++it;
    }
    ReapWindowSide(control);
}

CControlUI* CPaintManagerUI::FindControl(LPCWSTR name) const {
    // Null is looked up as an empty name, which MapControlName never enters, so the result is
    // null.
    auto it = m_mNameHash.find(name ? name : L"");
    return it == m_mNameHash.end() ? nullptr : it->second;
}

CControlUI* CPaintManagerUI::FindSubControlByName(CControlUI* parent, LPCWSTR name) const {
    if (!parent || !name) return nullptr;
    NameQuery query = {name};
    return parent->FindControl(MatchControlName, &query, UIFIND_ALL);
}

}  // namespace SkinUI
