/*
 * Parses XML layout text in place, in a wide-character buffer the markup owns. The text comes from
 * a string, from memory in UTF-8, ANSI or marked UTF-16, or from a file under the resource path or
 * in the resource zip. Parsing writes terminators into the text to cut out names, values and
 * character data, decodes entities, and records elements in a growing array whose parent, child
 * and next links are indexes, with 0 meaning none. CMarkupNode is a handle of owner and index that
 * follows those links and maps attributes on first query.
 */
#include "ui/Markup.h"

#include <cwchar>
#include <cwctype>

#include "base/FileRead.h"
#include "ui/PaintManagerUI.h"
#include "ui/SkinZip.h"

namespace SkinUI {

namespace {

// The same limit applies to disk files and zip entries.
const DWORD kMaxFileBytes = 4 * 1024 * 1024;
const SIZE_T kMaxErrorMessage = 99;
// Lengths in characters kept from an error message and from the text at the error point.
const SIZE_T kMaxErrorLocation = 49;
// Layouts nest a handful of levels; a bound keeps hostile documents from
// exhausting the stack of the recursive parser and builder.
const ULONG kMaxDepth = 200;

// Any nonzero character up to the space counts, including tabs, newlines and other control
// characters.
bool IsWhitespace(wchar_t ch) { return ch != 0 && ch <= L' '; }
// The colon lets a prefixed name such as a:b through as one identifier.
bool IsIdentifierChar(wchar_t ch) { return ch != 0 && (iswalnum(ch) || ch == L'_' || ch == L':'); }

// Copies at most max - 1 characters and always terminates, so max 4 turns abcdef into abc. Nothing
// is written for a null buffer or a zero max.
void CopyBounded(const std::wstring& text, LPWSTR buffer, SIZE_T max) {
    if (!buffer || max == 0) return;
    SIZE_T n = text.size() < max - 1 ? text.size() : max - 1;
    wmemcpy(buffer, text.c_str(), n);
    buffer[n] = 0;
}

}  // namespace

// ---------------------------------------------------------------- CMarkupNode

CMarkupNode::CMarkupNode(CMarkup* owner, int pos) : m_iPos(pos), m_pOwner(owner) {}

bool CMarkupNode::IsValid() const { return m_pOwner != nullptr; }

// Record 0 stands for none, so a top-level element has no parent node.
CMarkupNode CMarkupNode::GetParent() {
    if (!m_pOwner) return CMarkupNode();
    ULONG pos = m_pOwner->m_pElements[m_iPos].iParent;
    return pos == 0 ? CMarkupNode() : CMarkupNode(m_pOwner, pos);
}

CMarkupNode CMarkupNode::GetSibling() {
    if (!m_pOwner) return CMarkupNode();
    ULONG pos = m_pOwner->m_pElements[m_iPos].iNext;
    return pos == 0 ? CMarkupNode() : CMarkupNode(m_pOwner, pos);
}

bool CMarkupNode::HasSiblings() const { return m_pOwner && m_pOwner->m_pElements[m_iPos].iNext > 0; }

CMarkupNode CMarkupNode::GetChild() {
    if (!m_pOwner) return CMarkupNode();
    ULONG pos = m_pOwner->m_pElements[m_iPos].iChild;
    return pos == 0 ? CMarkupNode() : CMarkupNode(m_pOwner, pos);
}

// Walks the child chain and returns the first child whose name matches exactly.
CMarkupNode CMarkupNode::GetChild(LPCWSTR name) {
    if (!m_pOwner || !name) return CMarkupNode();
    ULONG pos = m_pOwner->m_pElements[m_iPos].iChild;
    while (pos != 0) {
        if (wcscmp(m_pOwner->m_pstrXML.get() + m_pOwner->m_pElements[pos].iStart, name) == 0)
            return CMarkupNode(m_pOwner, pos);
        pos = m_pOwner->m_pElements[pos].iNext;
    }
    return CMarkupNode();
}

bool CMarkupNode::HasChildren() const { return m_pOwner && m_pOwner->m_pElements[m_iPos].iChild != 0; }

// Points into the owner's buffer, so it lasts only until the markup is released or reloaded.
LPCWSTR CMarkupNode::GetName() const {
    if (!m_pOwner) return nullptr;
    return m_pOwner->m_pstrXML.get() + m_pOwner->m_pElements[m_iPos].iStart;
}

// The decoded character data after the start tag. A self-closing element's data starts at a
// terminator, so its value is empty.
LPCWSTR CMarkupNode::GetValue() const {
    if (!m_pOwner) return nullptr;
    return m_pOwner->m_pstrXML.get() + m_pOwner->m_pElements[m_iPos].iData;
}

bool CMarkupNode::HasAttributes() { return GetAttributeCount() > 0; }

bool CMarkupNode::HasAttribute(LPCWSTR name) {
    if (!m_pOwner || !name) return false;
    MapAttributes();
    for (int i = 0; i < m_nAttributes; ++i)
        if (wcscmp(m_pOwner->m_pstrXML.get() + m_aAttributes[i].iName, name) == 0) return true;
    return false;
}

int CMarkupNode::GetAttributeCount() {
    if (!m_pOwner) return 0;
    MapAttributes();
    return m_nAttributes;
}

// An index out of range gives an empty string; null comes only from an invalid node.
LPCWSTR CMarkupNode::GetAttributeName(int index) {
    if (!m_pOwner) return nullptr;
    MapAttributes();
    if (index < 0 || index >= m_nAttributes) return L"";
    return m_pOwner->m_pstrXML.get() + m_aAttributes[index].iName;
}

LPCWSTR CMarkupNode::GetAttributeValue(int index) {
    if (!m_pOwner) return nullptr;
    MapAttributes();
    if (index < 0 || index >= m_nAttributes) return L"";
    return m_pOwner->m_pstrXML.get() + m_aAttributes[index].iValue;
}

LPCWSTR CMarkupNode::GetAttributeValue(LPCWSTR name) {
    if (!m_pOwner) return nullptr;
    MapAttributes();
    if (name)
        for (int i = 0; i < m_nAttributes; ++i)
            if (wcscmp(m_pOwner->m_pstrXML.get() + m_aAttributes[i].iName, name) == 0)
                return m_pOwner->m_pstrXML.get() + m_aAttributes[i].iValue;
    return L"";
}

bool CMarkupNode::GetAttributeValue(int index, LPWSTR buffer, SIZE_T max) {
    if (!m_pOwner) return false;
    MapAttributes();
    if (index < 0 || index >= m_nAttributes) return false;
    CopyBounded(m_pOwner->m_pstrXML.get() + m_aAttributes[index].iValue, buffer, max);
    return true;
}

// Returns false when the name is absent; a long value is cut to fit the buffer.
bool CMarkupNode::GetAttributeValue(LPCWSTR name, LPWSTR buffer, SIZE_T max) {
    if (!m_pOwner || !name) return false;
    MapAttributes();
    for (int i = 0; i < m_nAttributes; ++i) {
        if (wcscmp(m_pOwner->m_pstrXML.get() + m_aAttributes[i].iName, name) == 0) {
            CopyBounded(m_pOwner->m_pstrXML.get() + m_aAttributes[i].iValue, buffer, max);
            return true;
        }
    }
    return false;
}

// Runs once per handle and keeps at most MAX_XML_ATTRIBUTES, ignoring any further ones. After
// parsing, <a x="1"> reads a, terminator, x, terminator, quote, 1, terminator. The walk skips the
// name, takes x, steps over its terminator and the quote to 1, then stops at the next character
// because it is no identifier.
void CMarkupNode::MapAttributes() {
    if (m_bAttributesMapped) return;
    m_bAttributesMapped = true;
    m_nAttributes = 0;
    LPCWSTR text = m_pOwner->m_pstrXML.get();
    const CMarkup::XMLELEMENT& element = m_pOwner->m_pElements[m_iPos];
    // Names and values were cut out in place; decoded values are padded
    // with blanks, so each one is followed by its terminator.
    LPCWSTR p = text + element.iStart;
    p += wcslen(p) + 1;
    LPCWSTR dataStart = text + element.iData;
    while (p < dataStart && m_nAttributes < MAX_XML_ATTRIBUTES) {
        while (IsWhitespace(*p)) ++p;
        if (p >= dataStart || !IsIdentifierChar(*p)) break;
        ULONG name = static_cast<ULONG>(p - text);
        p += wcslen(p) + 1;
        while (IsWhitespace(*p)) ++p;
        if (*p != L'"') break;
        ++p;
        ULONG value = static_cast<ULONG>(p - text);
        p += wcslen(p) + 1;
        m_aAttributes[m_nAttributes++] = {name, value};
    }
}

// ---------------------------------------------------------------- CMarkup

CMarkup::CMarkup(LPCWSTR xml) {
    if (xml) Load(xml);
}

CMarkup::~CMarkup() { Release(); }

bool CMarkup::IsValid() const { return m_pElements != nullptr; }

void CMarkup::SetPreserveWhitespace(bool preserve) { m_bPreserveWhitespace = preserve; }

// On a parse failure the text is released, but the error message stays readable.
bool CMarkup::Load(LPCWSTR xml) {
    Release();
    if (!xml) return false;
    SIZE_T length = wcslen(xml);
    m_pstrXML.reset(new wchar_t[length + 1]);
    wmemcpy(m_pstrXML.get(), xml, length + 1);
    if (!Parse()) {
        Release();
        return false;
    }
    return true;
}

bool CMarkup::LoadFromMem(const BYTE* data, DWORD size, int encoding) {
    Release();
    m_sErrorMsg.clear();
    m_sErrorXML.clear();
    // For UTF-8 or ANSI, empty input parses as a document with no root. Null data is allowed only
    // with size 0.
    if (!data && size > 0) return false;
    if (encoding == XMLFILE_ENCODING_UTF8 || encoding == XMLFILE_ENCODING_ASNI) {
        UINT codePage = CP_UTF8;
        if (encoding == XMLFILE_ENCODING_UTF8) {
            // A UTF-8 byte-order mark is skipped; ANSI text uses the system code page.
            if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
                data += 3;
                size -= 3;
            }
        } else {
            codePage = CP_ACP;
        }
        // The first conversion call only measures; the second fills the buffer.
        int length = size > 0 ? ::MultiByteToWideChar(codePage, 0, reinterpret_cast<LPCSTR>(data),
                                                      static_cast<int>(size), nullptr, 0)
                              : 0;
        if (size > 0 && length <= 0) return Failed(L"Could not convert file");
        m_pstrXML.reset(new wchar_t[length + 1]);
        if (length > 0)
            ::MultiByteToWideChar(codePage, 0, reinterpret_cast<LPCSTR>(data), static_cast<int>(size),
                                  m_pstrXML.get(), length);
        m_pstrXML[length] = 0;
    } else {
        // UTF-16 needs its byte-order mark.
        if (size < 2) return false;
        bool littleEndian = data[0] == 0xFF && data[1] == 0xFE;
        bool bigEndian = data[0] == 0xFE && data[1] == 0xFF;
        if (!littleEndian && !bigEndian) return false;
        // Counts the characters after the mark and drops an odd last byte, so 9 bytes give 3
        // characters.
        DWORD length = size / 2 - 1;
        m_pstrXML.reset(new wchar_t[length + 1]);
        for (DWORD i = 0; i < length; ++i) {
            BYTE first = data[2 + 2 * i], second = data[3 + 2 * i];
            // Each byte pair is combined in the order the mark names.
            m_pstrXML[i] = littleEndian ? static_cast<wchar_t>(first | (second << 8))
                                        : static_cast<wchar_t>(second | (first << 8));
        }
        m_pstrXML[length] = 0;
    }
    if (!Parse()) {
        Release();
        return false;
    }
    return true;
}

bool CMarkup::LoadFileBytes(LPCWSTR name, std::vector<BYTE>& bytes) {
    // Without a configured resource zip, the file is read from the resource path; otherwise it
    // comes from the zip.
    if (CPaintManagerUI::GetResourceZip().empty()) {
        switch (ReadWholeFile(CPaintManagerUI::GetResourcePath() + name, kMaxFileBytes, bytes)) {
        case FileReadResult::kRead: return true;
        case FileReadResult::kOpenFailed: return Failed(L"Error opening file");
        case FileReadResult::kEmpty: return Failed(L"File is empty");
        case FileReadResult::kTooLarge: return Failed(L"File too large");
        case FileReadResult::kReadFailed: return Failed(L"Could not read file");
        }
        return false;
    }

    CSkinZip ownZip;  // a package file opened for this call only
    // A cached zip handle is used when present. In cached mode without one, the load fails instead
    // of opening the file.
    CSkinZip* zip = CPaintManagerUI::GetResourceZipHandle();
    if (!zip) {
        if (CPaintManagerUI::IsCachedResourceZip() ||
            !ownZip.OpenFile(CPaintManagerUI::GetResourcePath() + CPaintManagerUI::GetResourceZip()))
            return Failed(L"Error opening zip file");
        zip = &ownZip;
    }
    int index = -1;
    unsigned int size = 0;
    if (!zip->Find(name, &index, &size)) return Failed(L"Could not find ziped file");
    if (size == 0) return Failed(L"File is empty");
    // Checked before resizing, so an oversized entry allocates nothing.
    if (size > kMaxFileBytes) return Failed(L"File too large");
    bytes.resize(size);
    if (!zip->Unzip(index, bytes.data(), size)) return Failed(L"Could not unzip file");
    return true;
}

// Errors are cleared first, so any message left afterwards belongs to this load.
bool CMarkup::LoadFromFile(LPCWSTR name, int encoding) {
    Release();
    m_sErrorMsg.clear();
    m_sErrorXML.clear();
    if (!name) return Failed(L"Error opening file");
    std::vector<BYTE> bytes;
    if (!LoadFileBytes(name, bytes)) return false;
    return LoadFromMem(bytes.data(), static_cast<DWORD>(bytes.size()), encoding);
}

// Error texts are kept, so they can still be read after a failed load.
void CMarkup::Release() {
    m_pstrXML.reset();
    m_pElements.reset();
    m_nElements = 0;
    m_nReservedElements = 0;
}

void CMarkup::GetLastErrorMessage(LPWSTR message, SIZE_T max) const {
    CopyBounded(m_sErrorMsg, message, max);
}

void CMarkup::GetLastErrorLocation(LPWSTR source, SIZE_T max) const { CopyBounded(m_sErrorXML, source, max); }

// Record 1 is the first element at document level, since comments and declarations add no records.
// With fewer than two records there is no root.
CMarkupNode CMarkup::GetRoot() {
    if (m_nElements < 2) return CMarkupNode();
    return CMarkupNode(this, 1);
}

// Returns false, so callers can return its result. The location is the text from the error point,
// cut to 49 characters.
bool CMarkup::Failed(LPCWSTR message, LPCWSTR location) {
    m_sErrorMsg.assign(message, wcsnlen(message, kMaxErrorMessage));
    if (location)
        m_sErrorXML.assign(location, wcsnlen(location, kMaxErrorLocation));
    else
        m_sErrorXML.clear();
    return false;
}

// Grows by half plus 500 (0 to 500, then 1250) and copies the old records. Each new record is
// zeroed and its index returned.
ULONG CMarkup::ReserveElement() {
    if (m_nElements >= m_nReservedElements) {
        ULONG reserve = m_nReservedElements + m_nReservedElements / 2 + 500;
        std::unique_ptr<XMLELEMENT[]> grown(new XMLELEMENT[reserve]);
        for (ULONG i = 0; i < m_nElements; ++i) grown[i] = m_pElements[i];
        m_pElements.swap(grown);
        m_nReservedElements = reserve;
    }
    m_pElements[m_nElements] = {0, 0, 0, 0, 0};
    return m_nElements++;
}

void CMarkup::SkipWhitespace(LPWSTR& p) const {
    while (IsWhitespace(*p)) ++p;
}
void CMarkup::SkipWhitespace(LPCWSTR& p) const {
    while (IsWhitespace(*p)) ++p;
}
void CMarkup::SkipIdentifier(LPWSTR& p) const {
    while (IsIdentifierChar(*p)) ++p;
}
void CMarkup::SkipIdentifier(LPCWSTR& p) const {
    while (IsIdentifierChar(*p)) ++p;
}

bool CMarkup::Parse() {
    m_sErrorMsg.clear();
    m_sErrorXML.clear();
    ReserveElement();  // record 0: "none" in every link
    LPWSTR p = m_pstrXML.get();
    return ParseList(p, 0, 0);
}

// Parses the siblings under parent. It returns either at the end of the text, which is allowed at
// document level only, or at a closing tag, leaving p on its < for the caller to match.
bool CMarkup::ParseList(LPWSTR& p, ULONG parent, ULONG depth) {
    if (depth > kMaxDepth) return Failed(L"Elements nested too deeply", p);
    ULONG previous = 0;
    for (;;) {
        SkipWhitespace(p);
        // Only the document level may end with the text; an element still
        // open there makes the document truncated.
        if (*p == 0 && parent == 0) return true;
        if (*p != L'<') return Failed(L"Expected start tag", p);
        if (p[1] == L'/') return true;  // the caller's closing tag
        *p++ = 0;                       // ends the parent's character data
        SkipWhitespace(p);
        // A ! construct ends at ->, a ? one at ?>; without such an end the scan stops at the end
        // of the text.
        if (*p == L'!' || *p == L'?') {
            // Comments, declarations and processing instructions.
            wchar_t closing = *p == L'!' ? L'-' : L'?';
            while (*p && !(p[0] == closing && p[1] == L'>')) ++p;
            if (*p) p += 2;
            continue;
        }
        SkipWhitespace(p);

        // The new record becomes the next sibling of the previous one or, if it is the first, its
        // parent's first child. Top-level elements are linked only through next.
        ULONG pos = ReserveElement();
        m_pElements[pos].iStart = static_cast<ULONG>(p - m_pstrXML.get());
        m_pElements[pos].iParent = parent;
        if (previous != 0)
            m_pElements[previous].iNext = pos;
        else if (parent > 0)
            m_pElements[parent].iChild = pos;
        previous = pos;

        // The name's end is terminated only after the element is done, because until then that
        // character may be the > or / that the checks below read.
        LPCWSTR name = p;
        SkipIdentifier(p);
        LPWSTR nameEnd = p;
        if (*p == 0) return Failed(L"Error parsing element name", p);
        if (!ParseAttributes(p)) return false;
        SkipWhitespace(p);

        // For a self-closing tag, the data offset points at the slash, which becomes a terminator,
        // so the value is empty.
        if (p[0] == L'/' && p[1] == L'>') {
            m_pElements[pos].iData = static_cast<ULONG>(p - m_pstrXML.get());
            *p = 0;
            p += 2;
        } else {
            if (*p != L'>') return Failed(L"Expected start-tag closing", p);
            m_pElements[pos].iData = static_cast<ULONG>(++p - m_pstrXML.get());
            LPWSTR dest = p;
            if (!ParseData(p, dest, L'<')) return false;
            if (dest < p) *dest = 0;  // decoded data is shorter than its source
            if (*p != L'<') return Failed(L"Expected end-tag start", p);
            // Child elements recurse one level deeper; afterwards p rests on this element's
            // closing tag.
            if (p[1] != L'/') {
                if (!ParseList(p, pos, depth + 1)) return false;
            }
            if (p[0] == L'<' && p[1] == L'/') {
                *p = 0;
                p += 2;
                SkipWhitespace(p);
                SIZE_T nameLength = nameEnd - name;
                // The closing name must match the opening name and be followed only by blanks and
                // >, so </ab> does not close a.
                if (wcsncmp(p, name, nameLength) != 0) return Failed(L"Unmatched closing tag", p);
                p += nameLength;
                SkipWhitespace(p);
                if (*p != L'>') return Failed(L"Unmatched closing tag", p);
                ++p;
            }
        }
        *nameEnd = 0;
    }
}

// When the name is followed directly by > or />, nothing is written. Otherwise each name="value"
// pair is cut in place: = becomes a blank and then the name's end becomes a terminator, so when
// both are the same character the terminator wins.
bool CMarkup::ParseAttributes(LPWSTR& p) {
    if (*p == L'>') return true;
    if (p[0] == L'/' && p[1] == L'>') return true;
    *p++ = 0;  // the name's terminator
    SkipWhitespace(p);
    while (*p && *p != L'>' && *p != L'/') {
        SkipIdentifier(p);
        LPWSTR identifierEnd = p;
        SkipWhitespace(p);
        if (*p != L'=') return Failed(L"Error while parsing attributes", p);
        *p++ = L' ';
        *identifierEnd = 0;
        SkipWhitespace(p);
        if (*p != L'"') return Failed(L"Expected attribute value", p);
        ++p;
        LPWSTR dest = p;
        if (!ParseData(p, dest, L'"')) return false;
        if (*p == 0) return Failed(L"Error while parsing attribute string", p);
        // An undecoded value ends at its closing quote. A shortened value ends at dest, and the
        // quote becomes a blank that the attribute walk skips.
        if (dest == p) {
            *p++ = 0;  // the closing quote ends the value
        } else {
            *dest = 0;
            *p++ = L' ';
        }
        SkipWhitespace(p);
    }
    return true;
}

// Copies from p to dest until end or the end of the text, decoding entities. Unless whitespace is
// preserved, a space followed by more whitespace collapses, so a, three spaces, b gives a b. p
// stays on end, and dest is left for the caller to terminate.
bool CMarkup::ParseData(LPWSTR& p, LPWSTR& dest, wchar_t end) {
    while (*p && *p != end) {
        if (*p == L'&') {
            ParseMetaChar(++p, dest);
        } else if (*p == L' ' && !m_bPreserveWhitespace) {
            *dest++ = *p++;
            while (IsWhitespace(*p)) ++p;
        } else {
            *dest++ = *p++;
        }
    }
    // Blank out what decoding freed, so the attribute walk stays aligned.
    for (LPWSTR fill = dest + 1; fill < p; ++fill) *fill = L' ';
    return true;
}

// p points just after the &. Only the five named entities are decoded: &lt; gives < and moves p
// past lt;. Anything else, numeric references included, keeps the & and leaves the rest as plain
// text.
void CMarkup::ParseMetaChar(LPWSTR& p, LPWSTR& dest) {
    struct Entity {
        const wchar_t* text;
        SIZE_T length;
        wchar_t ch;
    };
    static const Entity kEntities[] = {
        {L"amp;", 4, L'&'}, {L"lt;", 3, L'<'}, {L"gt;", 3, L'>'}, {L"quot;", 5, L'"'}, {L"apos;", 5, L'\''}};
    for (const Entity& entity : kEntities) {
        if (wcsncmp(p, entity.text, entity.length) == 0) {
            *dest++ = entity.ch;
            p += entity.length;
            return;
        }
    }
    *dest++ = L'&';  // not a known reference: kept as text
}

}  // namespace SkinUI
