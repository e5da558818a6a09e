/*
 * Declares an XML document that owns one wide-character text buffer and a flat array of XMLELEMENT
 * rows, and the node handle used to walk them. A CMarkupNode holds only an owner pointer, a
 * position and its own inline array of attribute records, so it is cheap to create but must not
 * outlive its document. CMarkupNode's position constructor is private and CMarkup is its friend,
 * so only the document can hand out a node with an owner. Each class is the other's friend, so
 * nodes read the document's table and text directly.
 */
#pragma once
// A small XML reader for layout files: one UTF-16 buffer parsed in place
// into a flat table of elements, walked through light node handles.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace SkinUI {

class CMarkup;

// A handle into a document; valid while the document lives unchanged.
class CMarkupNode {
    friend class CMarkup;

public:
    // Each node carries this many attribute records inline: 64 entries of two 4-byte ULONGs, 512
    // bytes copied with every node returned by value.
    enum { MAX_XML_ATTRIBUTES = 64 };

    // A default node has no owner and position 0.
    CMarkupNode() = default;

    bool IsValid() const;
    CMarkupNode GetParent();
    CMarkupNode GetSibling();
    CMarkupNode GetChild();
    CMarkupNode GetChild(LPCWSTR name);
    bool HasSiblings() const;
    bool HasChildren() const;
    LPCWSTR GetName() const;
    LPCWSTR GetValue() const;

    bool HasAttributes();
    bool HasAttribute(LPCWSTR name);
    int GetAttributeCount();
    LPCWSTR GetAttributeName(int index);
    LPCWSTR GetAttributeValue(int index);
    LPCWSTR GetAttributeValue(LPCWSTR name);
    bool GetAttributeValue(int index, LPWSTR buffer, SIZE_T max);
    bool GetAttributeValue(LPCWSTR name, LPWSTR buffer, SIZE_T max);

private:
    CMarkupNode(CMarkup* owner, int pos);
    void MapAttributes();

    // One name and one value position per attribute, as ULONGs.
    struct XMLATTRIBUTE {
        ULONG iName;
        ULONG iValue;
    };
    int m_iPos = 0;
    int m_nAttributes = 0;
    bool m_bAttributesMapped = false;
    XMLATTRIBUTE m_aAttributes[MAX_XML_ATTRIBUTES] = {};
    CMarkup* m_pOwner = nullptr;
};

class CMarkup {
    friend class CMarkupNode;

public:
    // The loaders take the encoding as a plain int, defaulting to the value 0.
    enum Encoding { XMLFILE_ENCODING_UTF8 = 0, XMLFILE_ENCODING_UNICODE = 1, XMLFILE_ENCODING_ASNI = 2 };

    explicit CMarkup(LPCWSTR xml = nullptr);
    ~CMarkup();
    // Deleting the copy, together with the declared destructor, also suppresses the implicit move,
    // so a document never changes address under the m_pOwner pointers of its nodes.
    CMarkup(const CMarkup&) = delete;
    CMarkup& operator=(const CMarkup&) = delete;

    bool Load(LPCWSTR xml);
    bool LoadFromMem(const BYTE* data, DWORD size, int encoding = XMLFILE_ENCODING_UTF8);
    // Through the skin package when one is set, else resource path + name.
    bool LoadFromFile(LPCWSTR name, int encoding = XMLFILE_ENCODING_UTF8);
    void Release();
    bool IsValid() const;

    void SetPreserveWhitespace(bool preserve = true);
    // Buffer-filling forms of the two std::wstring getters below, for callers that want a
    // caller-supplied buffer of size max.
    void GetLastErrorMessage(LPWSTR message, SIZE_T max) const;
    void GetLastErrorLocation(LPWSTR source, SIZE_T max) const;
    const std::wstring& GetLastErrorMessage() const { return m_sErrorMsg; }
    const std::wstring& GetLastErrorLocation() const { return m_sErrorXML; }

    CMarkupNode GetRoot();

    // Element table figures (used, reserved), for diagnostics.
    ULONG GetElementCount() const { return m_nElements; }
    ULONG GetReservedElementCount() const { return m_nReservedElements; }

private:
    // One row per element; its five fields are ULONG values rather than pointers, so the rows can
    // sit in one plain array.
    struct XMLELEMENT {
        ULONG iStart;
        ULONG iChild;
        ULONG iNext;
        ULONG iParent;
        ULONG iData;
    };
    typedef XMLELEMENT tagXMLELEMENT;

    bool Parse();
    bool ParseList(LPWSTR& p, ULONG parent, ULONG depth);
    ULONG ReserveElement();
    // Each skip helper comes in LPWSTR& and LPCWSTR& forms because a reference to one pointer type
    // does not bind to the other.
    void SkipWhitespace(LPWSTR& p) const;
    void SkipWhitespace(LPCWSTR& p) const;
    void SkipIdentifier(LPWSTR& p) const;
    void SkipIdentifier(LPCWSTR& p) const;
    bool ParseData(LPWSTR& p, LPWSTR& dest, wchar_t end);
    void ParseMetaChar(LPWSTR& p, LPWSTR& dest);
    bool ParseAttributes(LPWSTR& p);
    bool Failed(LPCWSTR message, LPCWSTR location = nullptr);
    bool LoadFileBytes(LPCWSTR name, std::vector<BYTE>& bytes);

    // Text and element table are owned here and freed with the document, which invalidates every
    // node handed out.
    std::unique_ptr<wchar_t[]> m_pstrXML;
    std::unique_ptr<XMLELEMENT[]> m_pElements;
    ULONG m_nElements = 0;
    ULONG m_nReservedElements = 0;
    std::wstring m_sErrorMsg;
    std::wstring m_sErrorXML;
    // Whitespace is kept unless SetPreserveWhitespace(false) is called, since that setter's
    // parameter also defaults to true.
    bool m_bPreserveWhitespace = true;
};

}  // namespace SkinUI
