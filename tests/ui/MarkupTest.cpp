// The layout document reader: syntax errors with their locations, the
// accepted subset, entities, attribute maps, encodings and file loading.
#include <gtest/gtest.h>

#include <string>

#include "SkinTestSupport.h"
#include "common/TestSupport.h"
#include "ui/Markup.h"
#include "ui/PaintManagerUI.h"

using SkinUI::CMarkup;
using SkinUI::CMarkupNode;

namespace {

// One rejected document, the exact error message, and the remaining text at which the reader
// stopped; the location is empty when the text ran out first.
struct SyntaxCase {
    const wchar_t* text;
    const wchar_t* message;
    const wchar_t* location;
};

class MarkupSyntaxError : public ::testing::TestWithParam<SyntaxCase> {};

TEST_P(MarkupSyntaxError, ReportsMessageAndLocation) {
    const SyntaxCase& c = GetParam();
    CMarkup xml;
    EXPECT_FALSE(xml.Load(c.text));
    EXPECT_FALSE(xml.IsValid());
    EXPECT_EQ(c.message, xml.GetLastErrorMessage());
    EXPECT_EQ(c.location, xml.GetLastErrorLocation());
}

// The cases show these rules: values need double quotes, and a '-' in an attribute name is refused
// and reported at the '-'. A closing tag is compared with the open name and reported where the two
// first differ, and text after the root element's end is refused.
INSTANTIATE_TEST_SUITE_P(
    Documents, MarkupSyntaxError,
    ::testing::Values(
        SyntaxCase{L"<Window>text</Window> trailing", L"Expected start tag", L"trailing"},
        SyntaxCase{L"<Window><", L"Error parsing element name", L""},
        SyntaxCase{L"<Window><Label", L"Error parsing element name", L""},
        SyntaxCase{L"<Window><Label data-x=\"1\"/></Window>", L"Error while parsing attributes",
                   L"-x=\"1\"/></Window>"},
        SyntaxCase{L"<Window><Label text='a'/></Window>", L"Expected attribute value", L"'a'/></Window>"},
        SyntaxCase{L"<Window><Label text=\"abc", L"Error while parsing attribute string", L""},
        SyntaxCase{L"<Window><Label text=\"a\" x></Window>", L"Error while parsing attributes",
                   L"></Window>"},
        SyntaxCase{L"<Window><Label text=\"a\"/ ></Window>", L"Expected start-tag closing", L"/ ></Window>"},
        SyntaxCase{L"<Window><Label></Button></Window>", L"Unmatched closing tag", L"Button></Window>"},
        SyntaxCase{L"<Window><Label></Labelx></Window>", L"Unmatched closing tag", L"x></Window>"},
        SyntaxCase{L"<Window><A><B></B>", L"Expected start tag", L""},
        SyntaxCase{L"<Window><A><B/>", L"Expected start tag", L""},
        SyntaxCase{L"<Window><A><B>text", L"Expected end-tag start", L""},
        SyntaxCase{L"<Window>one<A/>two</Window>", L"Expected start tag", L"two</Window>"},
        // Truncated documents: an element still open where the text ends.
        SyntaxCase{L"<Window>", L"Expected end-tag start", L""},
        SyntaxCase{L"<Window><Label>", L"Expected end-tag start", L""},
        SyntaxCase{L"<Window><Label text=\"a\">", L"Expected end-tag start", L""},
        SyntaxCase{L"<Window><Label/><Button>some text", L"Expected end-tag start", L""},
        SyntaxCase{L"<Window><Label/>", L"Expected start tag", L""},
        SyntaxCase{L"<Window><Label></Label>  ", L"Expected start tag", L""}));

TEST(MarkupSyntax, LocationIsCutTo49Characters) {
    std::wstring tail(80, L'x');
    CMarkup xml;
    EXPECT_FALSE(xml.Load((L"<Window></Window>" + tail).c_str()));
    // The location keeps at most 49 characters of the remaining text.
    EXPECT_EQ(tail.substr(0, 49), xml.GetLastErrorLocation());
    wchar_t buffer[10];
    // The buffer form, given room for 10, copies 9 characters and the terminator.
    xml.GetLastErrorLocation(buffer, 10);
    EXPECT_STREQ(L"xxxxxxxxx", buffer);
}

// The element tree as text: name, attributes in brackets, children in
// braces, siblings after a blank; so a case shows names, values and shape.
std::wstring Dump(CMarkupNode node) {
    std::wstring out;
    for (; node.IsValid(); node = node.GetSibling()) {
        if (!out.empty()) out += L" ";
        out += node.GetName();
        if (node.HasAttributes()) {
            out += L"[";
            for (int i = 0; i < node.GetAttributeCount(); ++i)
                out += (i ? L"," : L"") + std::wstring(node.GetAttributeName(i)) + L"=" +
                       node.GetAttributeValue(i);
            out += L"]";
        }
        // Children are printed by recursing on the first child, whose loop then walks its own
        // siblings.
        if (node.HasChildren()) out += L"{" + Dump(node.GetChild()) + L"}";
    }
    return out;
}

struct AcceptedCase {
    const wchar_t* text;
    int elements;  // including the root
    const wchar_t* tree;
};

class MarkupAccepted : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(MarkupAccepted, ParsesDocument) {
    CMarkup xml;
    ASSERT_TRUE(xml.Load(GetParam().text)) << xml.GetLastErrorMessage().c_str();
    // The element count is one higher than the number of elements because the table also keeps
    // record 0.
    EXPECT_EQ(static_cast<ULONG>(GetParam().elements + 1), xml.GetElementCount());
    EXPECT_EQ(GetParam().tree, Dump(xml.GetRoot()));
}

// These cases show that the declaration and comments are skipped, and blanks before '>' and around
// '=' are allowed. A second top-level element becomes the root's sibling, &amp; is decoded, and
// text content does not appear in the dump.
INSTANTIATE_TEST_SUITE_P(
    Documents, MarkupAccepted,
    ::testing::Values(
        AcceptedCase{L"<Window></Window>", 1, L"Window"},
        AcceptedCase{L"<Window><Label text=\"a\"></Label></Window>", 2, L"Window{Label[text=a]}"},
        AcceptedCase{L"<Window><Label/><Button>some text</Button></Window>", 3, L"Window{Label Button}"},
        AcceptedCase{L"<?xml version=\"1.0\"?>\n<!-- note -->\n<Window/>", 1, L"Window"},
        AcceptedCase{L"<Window><Label ></Label ></Window>", 2, L"Window{Label}"},
        AcceptedCase{L"<Window a=\"1\" b = \"x y\"><A k=\"&amp;\"/><B/></Window><Other/>", 4,
                     L"Window[a=1,b=x y]{A[k=&] B} Other"},
        AcceptedCase{L"<Window>\n  <A><B c=\"2\"></B></A>\n</Window>\n", 3, L"Window{A{B[c=2]}}"}));

TEST(MarkupTree, EmptyElementFormsHaveNoChildren) {
    CMarkup xml(L"<Window><A /><B x=\"1\"/><C/></Window>");
    ASSERT_TRUE(xml.IsValid());
    CMarkupNode node = xml.GetRoot().GetChild();
    for (const wchar_t* name : {L"A", L"B", L"C"}) {
        ASSERT_TRUE(node.IsValid());
        EXPECT_STREQ(name, node.GetName());
        EXPECT_FALSE(node.HasChildren());
        // The empty-element forms give an empty value, not null.
        EXPECT_STREQ(L"", node.GetValue());
        node = node.GetSibling();
    }
    EXPECT_FALSE(node.IsValid());
    CMarkupNode b = xml.GetRoot().GetChild(L"B");
    EXPECT_EQ(1, b.GetAttributeCount());
    EXPECT_STREQ(L"1", b.GetAttributeValue(L"x"));
    EXPECT_EQ(0, xml.GetRoot().GetChild(L"C").GetAttributeCount());
}

TEST(MarkupTree, WalksParentsSiblingsAndValues) {
    CMarkup xml(L"<Window> lead <A>alpha</A><B><C/></B></Window><Tail/>");
    CMarkupNode root = xml.GetRoot();
    EXPECT_STREQ(L"Window", root.GetName());
    // Text before the first child becomes the root's value, with its spaces kept.
    EXPECT_STREQ(L" lead ", root.GetValue());
    EXPECT_TRUE(root.HasSiblings());
    EXPECT_STREQ(L"Tail", root.GetSibling().GetName());
    // The root has no parent, so its parent node is not valid.
    EXPECT_FALSE(root.GetParent().IsValid());
    CMarkupNode c = root.GetChild(L"B").GetChild();
    EXPECT_STREQ(L"C", c.GetName());
    EXPECT_STREQ(L"B", c.GetParent().GetName());
    EXPECT_STREQ(L"alpha", root.GetChild(L"A").GetValue());
    EXPECT_FALSE(root.GetChild(L"a").IsValid());  // names are case-sensitive
}

TEST(MarkupEntities, DecodesTheFiveAndKeepsOthers) {
    CMarkup xml(
        L"<Window a=\"Tom &amp; Jerry\" b=\"&lt;&gt;&quot;&apos;&amp;amp;\" c=\"x &nbsp; &#65; y\" "
        L"d=\"after\">&lt;b&gt; &amp; </Window>");
    ASSERT_TRUE(xml.IsValid());
    CMarkupNode root = xml.GetRoot();
    EXPECT_STREQ(L"Tom & Jerry", root.GetAttributeValue(L"a"));
    // Decoding is a single pass, so &amp;amp; yields &amp; and not &.
    EXPECT_STREQ(L"<>\"'&amp;", root.GetAttributeValue(L"b"));
    // Entities other than the five, named or numeric, are kept as written.
    EXPECT_STREQ(L"x &nbsp; &#65; y", root.GetAttributeValue(L"c"));
    // Values after a decoded one are still found where they are.
    EXPECT_STREQ(L"after", root.GetAttributeValue(L"d"));
    EXPECT_EQ(4, root.GetAttributeCount());
    EXPECT_STREQ(L"<b> & ", root.GetValue());
}

TEST(MarkupAttributes, ExposesOnlyTheFirst64) {
    std::wstring text = L"<Window";
    for (int i = 0; i < 70; ++i) text += L" a" + std::to_wstring(i) + L"=\"v" + std::to_wstring(i) + L"\"";
    text += L"/>";
    CMarkup xml(text.c_str());
    CMarkupNode root = xml.GetRoot();
    // Only the first 64 attributes are kept; by name or by index, anything past them reads as
    // empty or absent.
    ASSERT_EQ(64, root.GetAttributeCount());
    EXPECT_STREQ(L"a63", root.GetAttributeName(63));
    EXPECT_STREQ(L"v63", root.GetAttributeValue(63));
    EXPECT_STREQ(L"", root.GetAttributeValue(L"a64"));
    EXPECT_FALSE(root.HasAttribute(L"a69"));
    EXPECT_STREQ(L"", root.GetAttributeName(64));
}

TEST(MarkupAttributes, AbsentIsEmptyButInvalidNodeIsNull) {
    CMarkup xml(L"<Window text=\"a\"/>");
    CMarkupNode root = xml.GetRoot();
    // A missing attribute reads as an empty string, not null, and so does an index past the last
    // attribute.
    ASSERT_NE(nullptr, root.GetAttributeValue(L"missing"));
    EXPECT_STREQ(L"", root.GetAttributeValue(L"missing"));
    EXPECT_STREQ(L"", root.GetAttributeValue(5));
    wchar_t buffer[8] = L"keep";
    // The buffer form returns false for a missing name, and returns true after copying a present
    // value.
    EXPECT_FALSE(root.GetAttributeValue(L"missing", buffer, 8));
    EXPECT_TRUE(root.GetAttributeValue(L"text", buffer, 8));
    EXPECT_STREQ(L"a", buffer);

    // A default-constructed node is not valid, and its lookups return null instead of empty
    // strings.
    CMarkupNode invalid;
    EXPECT_EQ(nullptr, invalid.GetAttributeValue(L"text"));
    EXPECT_EQ(nullptr, invalid.GetName());
}

TEST(MarkupAttributes, AngleBracketsInValuesAreText) {
    CMarkup xml(
        L"<Window><Text name=\"lineTwo\" text=\"<x 32><f 3>提示内容</f></x>\" align=\"left\"/></Window>");
    ASSERT_TRUE(xml.IsValid());
    CMarkupNode text = xml.GetRoot().GetChild();
    // Inside a quoted value '<' and '>' are plain text, so the markup-like content is kept whole
    // and the following attribute is still found.
    EXPECT_STREQ(L"<x 32><f 3>提示内容</f></x>", text.GetAttributeValue(L"text"));
    EXPECT_STREQ(L"left", text.GetAttributeValue(L"align"));
}

TEST(MarkupDocument, EmptyOrCommentOnlyIsValidWithoutRoot) {
    // Empty text, whitespace alone, or a comment alone loads successfully, but there is no root
    // element.
    for (const wchar_t* text : {L"", L"  \r\n", L"<!-- nothing -->"}) {
        CMarkup xml;
        EXPECT_TRUE(xml.Load(text));
        EXPECT_TRUE(xml.IsValid());
        EXPECT_FALSE(xml.GetRoot().IsValid());
    }
}

TEST(MarkupDocument, WhitespaceCollapsesOnlyWhenAsked) {
    CMarkup keep(L"<A>a  \t b\tc</A>");
    EXPECT_STREQ(L"a  \t b\tc", keep.GetRoot().GetValue());
    CMarkup collapse;
    collapse.SetPreserveWhitespace(false);
    ASSERT_TRUE(collapse.Load(L"<A v=\"x   y\">a  \t b\tc</A>"));
    // A run of spaces and a tab shrinks to one space while the lone tab between b and c is kept;
    // attribute values collapse the same way.
    EXPECT_STREQ(L"a b\tc", collapse.GetRoot().GetValue());
    EXPECT_STREQ(L"x y", collapse.GetRoot().GetAttributeValue(L"v"));
}

TEST(MarkupDocument, ElementTableGrowsByHalfPlus500) {
    std::wstring text = L"<Window>";
    for (int i = 0; i < 498; ++i) text += L"<A/>";  // with record 0 and the root: 500
    CMarkup xml((text + L"</Window>").c_str());
    // Record 0, the root and the 498 children exactly fill the initial reservation of 500.
    EXPECT_EQ(500u, xml.GetElementCount());
    EXPECT_EQ(500u, xml.GetReservedElementCount());
    text += L"<A/>";
    // Loading again on the same object needs 501 records, and the table grows from 500 to 500 +
    // 500 / 2 + 500 = 1250.
    ASSERT_TRUE(xml.Load((text + L"</Window>").c_str()));
    EXPECT_EQ(501u, xml.GetElementCount());
    EXPECT_EQ(1250u, xml.GetReservedElementCount());
}

// The same small document in every encoding the reader accepts.
std::string Utf8Document() {
    return "<Window title=\"\xE6\x8F\x90\xE7\xA4\xBA\"><Label text=\"a&amp;b\"/></Window>";
}

// An ASSERT inside a helper returns only from the helper, so the caller's later checks still run.
void ExpectSameTree(CMarkup& xml) {
    ASSERT_TRUE(xml.IsValid()) << xml.GetLastErrorMessage().c_str();
    CMarkupNode root = xml.GetRoot();
    EXPECT_STREQ(L"Window", root.GetName());
    EXPECT_STREQ(L"提示", root.GetAttributeValue(L"title"));
    EXPECT_STREQ(L"a&b", root.GetChild().GetAttributeValue(L"text"));
}

TEST(MarkupEncoding, Utf8WithAndWithoutMarkGiveTheSameTree) {
    std::string plain = Utf8Document();
    // The UTF-8 byte order mark in front must be skipped for the tree to come out the same.
    std::string marked = "\xEF\xBB\xBF" + plain;
    CMarkup a, b;
    a.LoadFromMem(reinterpret_cast<const BYTE*>(plain.data()), static_cast<DWORD>(plain.size()));
    b.LoadFromMem(reinterpret_cast<const BYTE*>(marked.data()), static_cast<DWORD>(marked.size()));
    ExpectSameTree(a);
    ExpectSameTree(b);
}

// Splits each character into its high and low byte in the chosen order, which assumes 16-bit
// wchar_t units, and optionally puts the matching byte order mark first.
std::string Utf16Bytes(bool bigEndian, bool mark) {
    std::wstring text = L"<Window title=\"提示\"><Label text=\"a&amp;b\"/></Window>";
    std::string bytes;
    if (mark) bytes += bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (wchar_t ch : text) {
        char hi = static_cast<char>(ch >> 8), lo = static_cast<char>(ch & 0xFF);
        bytes += bigEndian ? hi : lo;
        bytes += bigEndian ? lo : hi;
    }
    return bytes;
}

TEST(MarkupEncoding, Utf16NeedsItsByteOrderMark) {
    for (bool bigEndian : {false, true}) {
        std::string bytes = Utf16Bytes(bigEndian, true);
        CMarkup xml;
        xml.LoadFromMem(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()),
                        CMarkup::XMLFILE_ENCODING_UNICODE);
        ExpectSameTree(xml);

        std::string unmarked = Utf16Bytes(bigEndian, false);
        CMarkup refused;
        // Without the mark the same bytes are refused in either byte order, and the object is left
        // invalid.
        EXPECT_FALSE(refused.LoadFromMem(reinterpret_cast<const BYTE*>(unmarked.data()),
                                         static_cast<DWORD>(unmarked.size()),
                                         CMarkup::XMLFILE_ENCODING_UNICODE));
        EXPECT_FALSE(refused.IsValid());
    }
}

TEST(MarkupEncoding, AnsiUsesTheSystemCodePage) {
    std::string gbk = "<Window title=\"\xCC\xE1\xCA\xBE\"/>";  // "提示" in code page 936
    CMarkup xml;
    // The bytes are converted with the system ANSI code page, so this check passes only where that
    // page is the one named in the comment above.
    ASSERT_TRUE(xml.LoadFromMem(reinterpret_cast<const BYTE*>(gbk.data()), static_cast<DWORD>(gbk.size()),
                                CMarkup::XMLFILE_ENCODING_ASNI));
    EXPECT_STREQ(L"提示", xml.GetRoot().GetAttributeValue(L"title"));
}

TEST(MarkupDocument, RefusesHostileNestingInsteadOfOverflowingTheStack) {
    std::wstring deep;
    // The depth limit is enforced while tags are still opening, so this fails with its own message
    // rather than with the error for truncated text.
    for (int i = 0; i < 100000; ++i) deep += L"<A>";
    CMarkup xml;
    EXPECT_FALSE(xml.Load(deep.c_str()));
    EXPECT_EQ(L"Elements nested too deeply", xml.GetLastErrorMessage());
    std::wstring fine;
    for (int i = 0; i < 150; ++i) fine += L"<A>";
    for (int i = 0; i < 150; ++i) fine += L"</A>";
    // 150 levels are within the limit, and the same object loads again after its failure.
    EXPECT_TRUE(xml.Load(fine.c_str()));
}

TEST(MarkupDocument, FailedLoadReleasesThePreviousDocument) {
    CMarkup xml(L"<Window/>");
    ASSERT_TRUE(xml.IsValid());
    // The failed Load drops the earlier valid document rather than keeping it.
    EXPECT_FALSE(xml.Load(L"<Window"));
    EXPECT_FALSE(xml.IsValid());
    EXPECT_FALSE(xml.GetRoot().IsValid());
}

// Loading files goes through the process-wide package settings.
class MarkupFileLoad : public ::testing::Test {
protected:
    // Tests here change the process-wide resource settings, so the program package is restored
    // after each one to keep file loads working in the other tests.
    void TearDown() override { skintest::InstallProgramPackage(); }

    // File errors carry no location. The message is narrowed character by character, which keeps
    // only ASCII messages intact.
    static std::string Load(const wchar_t* name) {
        CMarkup xml;
        bool ok = xml.LoadFromFile(name);
        std::string message(xml.GetLastErrorMessage().begin(), xml.GetLastErrorMessage().end());
        EXPECT_TRUE(xml.GetLastErrorLocation().empty());
        return ok ? "ok" : message;
    }
};

TEST_F(MarkupFileLoad, ReadsLayoutsFromTheProgramPackage) {
    skintest::InstallProgramPackage();
    EXPECT_EQ("ok", Load(L"msgbox.xml"));
    // Entry names in the package are matched regardless of case.
    EXPECT_EQ("ok", Load(L"DOWNLOAD.XML"));
    EXPECT_EQ("Could not find ziped file", Load(L"missing.xml"));
}

TEST_F(MarkupFileLoad, PackageEntryErrors) {
    std::string big(4 * 1024 * 1024 + 1, ' ');
    // The in-memory package holds an empty entry, an entry one byte over 4 * 1024 * 1024, and a
    // valid entry.
    std::string zip = skintest::BuildZip({{"empty.xml", ""}, {"big.xml", big}, {"ok.xml", "<Window/>"}});
    skintest::ClearPackage();
    SkinUI::CPaintManagerUI::SetResourceZip(zip.data(), static_cast<unsigned>(zip.size()));
    EXPECT_EQ("File is empty", Load(L"empty.xml"));
    EXPECT_EQ("File too large", Load(L"big.xml"));
    EXPECT_EQ("ok", Load(L"ok.xml"));
}

TEST_F(MarkupFileLoad, LooseFileErrors) {
    std::wstring folder = skintest::FreshTempFolder(L"markup");
    testsupport::WriteFileBytes(folder + L"empty.xml", "");
    testsupport::WriteFileBytes(folder + L"big.xml", std::string(4 * 1024 * 1024 + 1, ' '));
    testsupport::WriteFileBytes(folder + L"ok.xml", "\xEF\xBB\xBF<Window/>");
    skintest::ClearPackage();
    SkinUI::CPaintManagerUI::SetResourcePath(folder.c_str());
    // A missing loose file gives a different message from a missing package entry.
    EXPECT_EQ("Error opening file", Load(L"missing.xml"));
    EXPECT_EQ("File is empty", Load(L"empty.xml"));
    EXPECT_EQ("File too large", Load(L"big.xml"));
    EXPECT_EQ("ok", Load(L"ok.xml"));
}

TEST_F(MarkupFileLoad, PackageFileThatCannotBeOpened) {
    std::wstring folder = skintest::FreshTempFolder(L"markupzip");
    skintest::ClearPackage();
    SkinUI::CPaintManagerUI::SetResourcePath(folder.c_str());
    SkinUI::CPaintManagerUI::SetResourceZip(L"absent.zip", false);
    // Naming a zip that does not exist in the resource folder shows up as an error when a file is
    // loaded; once skin.zip is written there, setting it again makes its entries load.
    EXPECT_EQ("Error opening zip file", Load(L"msgbox.xml"));
    testsupport::WriteFileBytes(folder + L"skin.zip", skintest::BuildZip({{"a.xml", "<Window/>"}}));
    SkinUI::CPaintManagerUI::SetResourceZip(L"skin.zip", false);
    EXPECT_EQ("ok", Load(L"a.xml"));
}

}  // namespace
