// Hostile skin packages: a table of generated and hand-made layouts and ZIP
// packages (deep nesting, include cycles, huge counts, truncated and
// malformed documents, lying ZIP headers, oversized images). Each one is
// built, laid out and painted; none may crash, hang or keep GDI objects.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SkinTestSupport.h"
#include "tests/ui/UiPixelCanvas.h"
#include "ui/ControlUI.h"
#include "ui/DialogBuilder.h"
#include "ui/PaintManagerUI.h"

using namespace SkinUI;

namespace {

// splitmix64: the same numbers on every platform and compiler.
class Random {
public:
    // The seed is the whole state, so the same seed always yields the same sequence and a failing
    // "seed N" case can be rebuilt exactly.
    explicit Random(uint64_t seed) : state_(seed) {}
    // Each call moves the state by a fixed step, then mixes it with xor-shifts and
    // multiplications; unsigned arithmetic wraps, so overflow is well defined.
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Gives a value in [0, n) from the remainder of Next(), e.g. Next() = 10 with n = 4 gives 2;
    // an n of zero or below gives 0 instead of dividing by zero.
    int Below(int n) { return n <= 0 ? 0 : static_cast<int>(Next() % static_cast<uint64_t>(n)); }
    // True when Below(100) falls in 0..percent-1, so Chance(30) holds for 30 of the 100 possible
    // values and Chance(0) never does.
    bool Chance(int percent) { return Below(100) < percent; }
    template <class T>
    const T& Pick(const std::vector<T>& items) {
        // Precondition: items is not empty, because an empty vector still makes Below return 0 and
        // element 0 is read.
        return items[Below(static_cast<int>(items.size()))];
    }

private:
    uint64_t state_;
};

// Package contents as (entry name, bytes) pairs in the form BuildZip takes; their order is the
// order of the entries in the archive.
typedef std::vector<std::pair<std::string, std::string>> Files;

// One hostile package; label is shown through SCOPED_TRACE and in failure messages.
struct FuzzCase {
    std::string label;
    // An empty string makes Run install the program's own package instead of this one.
    std::string zip;     // the package, installed from memory
    std::wstring entry;  // the layout built from it
};

// Element names picked uniformly for generated trees, containers and leaf controls alike.
const std::vector<std::string> kControls = {
    "VerticalLayout", "HorizontalLayout", "Container", "Control",  "Label", "Text",
    "Button",         "Option",           "CheckBox",  "Progress", "List",  "ListContainerElement",
    "Edit",           "WebBrowser",       "Unknown"};

// Values for every numeric attribute: zero, signs, 16- and 32-bit limits and values past them,
// exponent syntax, empty text and a non-number.
const std::vector<std::string> kNumbers = {"0",          "1",     "-1",         "7",           "460",
                                           "32767",      "65536", "2147483647", "-2147483648", "99999999999",
                                           "4294967295", "1e9",   "",           "x",           "-0"};

// Image attribute values: plain names, some of which Images puts into a package and some it never
// does, an empty name, and descriptors with extreme corner, source and dest rectangles.
const std::vector<std::string> kImages = {
    "close.png",
    "defslides.jpg",
    "huge.png",
    "lying.png",
    "junk.png",
    "cut.png",
    "missing.png",
    "",
    "small.png",
    "file='huge.png' corner='1,1,1,1'",
    "file='small.png' source='0,0,99999,99999' dest='-5,-5,2147483647,9'",
    "file='small.png' corner='9999,9999,9999,9999' xtiled='true'",
    "res='12' restype='PNG'"};

// Label texts with huge offsets, unbalanced and repeated tags, known and unknown entities,
// non-ASCII bytes and a lone opening bracket.
const std::vector<std::string> kTexts = {"a",
                                         "<x 99999999999>far<x -99999999999>back",
                                         "<f 2147483647>font</f></f></f>",
                                         "<x 2147483647><x 2147483647>x",
                                         "{x 12}{n}{f -5}<b><i><c #FFFFFFFF>",
                                         "&amp;&lt;&gt;&quot;&apos;&bogus;",
                                         "\xe4\xb8\x8b\xe8\xbd\xbd <n><n><n>",
                                         "<"};

std::string Number(Random& r) { return r.Pick(kNumbers); }

// Four independent picks joined by commas, e.g. "0,-1,,x", so fields may be empty or not numbers
// at all.
std::string Rect4(Random& r) { return Number(r) + "," + Number(r) + "," + Number(r) + "," + Number(r); }

std::string Attribute(Random& r) {
    // Below(20) gives 0..19; cases 0 to 18 each have a one in twenty chance and 19 falls through
    // to the name attribute.
    switch (r.Below(20)) {
    case 0: return "width=\"" + Number(r) + "\"";
    case 1: return "height=\"" + Number(r) + "\"";
    case 2: return "pos=\"" + Rect4(r) + "\" float=\"true\"";
    case 3: return "padding=\"" + Rect4(r) + "\"";
    case 4: return "inset=\"" + Rect4(r) + "\"";
    case 5: return "bkcolor=\"#" + std::string(r.Chance(50) ? "FF00FF00" : "80123456") + "\"";
    case 6: return "bkimage=\"" + r.Pick(kImages) + "\"";
    case 7: return "text=\"" + r.Pick(kTexts) + "\" showhtml=\"true\"";
    case 8: return "font=\"" + Number(r) + "\"";
    case 9: return "childpadding=\"" + Number(r) + "\"";
    case 10: return "minwidth=\"" + Number(r) + "\" maxwidth=\"" + Number(r) + "\"";
    case 11: return "minheight=\"" + Number(r) + "\" maxheight=\"" + Number(r) + "\"";
    case 12: return "visible=\"" + std::string(r.Chance(70) ? "true" : "false") + "\"";
    case 13: return "normalimage=\"" + r.Pick(kImages) + "\" hotimage=\"" + r.Pick(kImages) + "\"";
    case 14: return "value=\"" + Number(r) + "\" min=\"" + Number(r) + "\" max=\"" + Number(r) + "\"";
    case 15: return "foreimage=\"" + r.Pick(kImages) + "\"";
    case 16: return "bordersize=\"" + Number(r) + "\" bordercolor=\"#FFFF0000\"";
    case 17: return "textpadding=\"" + Rect4(r) + "\" align=\"center\" valign=\"bottom\"";
    case 18: return "selected=\"true\" group=\"g\" selectedimage=\"" + r.Pick(kImages) + "\"";
    // Names come from only 50 values, so duplicate names within one tree are likely.
    default: return "name=\"n" + std::to_string(r.Below(50)) + "\"";
    }
}

// A random element tree, `depth` levels at most below this one.
void Element(Random& r, int depth, int files, std::string& out) {
    // Includes only happen when there are files to name; sources f0..f(files-1) match the entry
    // names GeneratedCases writes, so a file can include itself or another that includes it back.
    if (files > 0 && r.Chance(12)) {
        // One include in five asks for two billion copies; the others ask for 0 to 3.
        out += "<Include source=\"f" + std::to_string(r.Below(files)) + ".xml\" count=\"" +
               (r.Chance(20) ? std::string("2000000000") : std::to_string(r.Below(4))) + "\"/>";
        return;
    }
    const std::string name = r.Pick(kControls);
    out += "<" + name;
    // Zero to five attributes, drawn independently, so the same attribute may appear more than
    // once.
    for (int i = r.Below(6); i > 0; --i) out += " " + Attribute(r);
    // A leaf when the depth is used up, otherwise with a 35 % chance; depth 0 always gives a
    // self-closing tag.
    if (depth <= 0 || r.Chance(35)) {
        out += "/>";
        return;
    }
    out += ">";
    // Zero to four children, each one level shallower; with zero the element still gets an
    // explicit end tag.
    for (int i = r.Below(5); i > 0; --i) Element(r, depth - 1, files, out);
    out += "</" + name + ">";
}

std::string Window(Random& r, int depth, int files) {
    // The Window root has a fixed size; translucency, a Font, an Image and a Default are each
    // added only by chance.
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Window size=\"460,325\"";
    if (r.Chance(30)) out += " bktrans=\"true\" roundcorner=\"" + Number(r) + "," + Number(r) + "\"";
    out += ">";
    if (r.Chance(50))
        out += "<Font name=\"WenQuanYi Micro Hei\" size=\"" + Number(r) + "\" default=\"true\"/>";
    if (r.Chance(30)) out += "<Image name=\"" + r.Pick(kImages) + "\" mask=\"#FF00FF00\"/>";
    // The Default value is itself escaped markup, whose width comes from kNumbers.
    if (r.Chance(30))
        out += "<Default name=\"Label\" value=\"" + std::string("text=&quot;d&quot; width=&quot;") +
               Number(r) + "&quot;\"/>";
    out += "<VerticalLayout>";
    // At least one element, at most four, sits inside the outer VerticalLayout.
    for (int i = 1 + r.Below(4); i > 0; --i) Element(r, depth, files, out);
    out += "</VerticalLayout></Window>";
    return out;
}

// Damage of a document: cut short, bytes changed, or pieces repeated.
std::string Damage(Random& r, std::string text) {
    switch (r.Below(4)) {
    // Cut to a random length from 0 to the full size, e.g. a 10-byte text may keep 0 to 10 bytes.
    case 0: return text.substr(0, r.Below(static_cast<int>(text.size()) + 1));
    case 1:
        // One to eight bytes are replaced; the literal has nine characters, so index 9 picks its
        // terminating zero and a NUL byte can be written too.
        for (int i = 1 + r.Below(8); i > 0 && !text.empty(); --i)
            text[r.Below(static_cast<int>(text.size()))] = "<>/\"=& \x01\xff"[r.Below(10)];
        return text;
    case 2: {
        size_t at = r.Below(static_cast<int>(text.size()) + 1);
        // The head up to at is followed by the tail from at/2, so bytes [at/2, at) appear twice;
        // with size 10 and at 6 the result is bytes 0..5 then 3..9.
        return text.substr(0, at) + text.substr(at / 2);
    }
    // Below(4) == 3: one case in four leaves the text as it was.
    default: return text;
    }
}

void Images(Files& files) {
    // The only valid image that is small; the others are built to be oversized or broken.
    files.push_back({"small.png", skintest::GrayPng(6, 5, 0x40)});
    files.push_back({"huge.png", skintest::GrayPng(4097, 4096)});
    std::string lying = skintest::GrayPng(7, 1);
    // Bytes 16 and 20 are the high bytes of the big-endian IHDR width and height, after the 8-byte
    // signature and the chunk's 4-byte length and 4-byte type; the chunk CRC is not recomputed, so
    // it no longer matches.
    lying[16] = lying[20] = 0x7F;  // declares about 2 billion x 2 billion pixels
    files.push_back({"lying.png", lying});
    // A correct PNG signature followed by text, so only the signature check passes.
    files.push_back({"junk.png", "\x89PNG\r\n\x1a\n not really"});
    // Keeps the signature and the IHDR chunk, which end at byte 33, and cuts off what follows.
    files.push_back({"cut.png", skintest::GrayPng(40, 40).substr(0, 60)});
}

// Offsets of the central directory fields of each entry of a package made
// by BuildZip, so that headers can be made to lie.
std::vector<size_t> DirectoryEntries(const std::string& zip) {
    std::vector<size_t> at;
    // Checks every offset for the central directory signature; entry data holding the same four
    // bytes would add extra offsets, whose writes Put8 still keeps within the package.
    for (size_t i = 0; i + 4 <= zip.size(); ++i)
        if (zip.compare(i, 4, "PK\x01\x02", 4) == 0) at.push_back(i);
    return at;
}

// Writes only within the package, which an earlier lie may have cut short.
void Put8(std::string& zip, size_t at, uint32_t v) {
    // Writes past the end are dropped, so offsets found before a truncation never write out of
    // range.
    if (at < zip.size()) zip[at] = static_cast<char>(v & 0xFF);
}

void Put32(std::string& zip, size_t at, uint32_t v) {
    // Low byte first, the byte order ZIP headers use.
    for (int i = 0; i < 4; ++i) Put8(zip, at + i, v >> (8 * i));
}

std::string Lie(Random& r, std::string zip) {
    std::vector<size_t> entries = DirectoryEntries(zip);
    // One to three lies, each at a randomly picked entry; the offsets are found once, so after a
    // cut later writes may fall past the end and are dropped.
    for (int n = 1 + r.Below(3); n > 0 && !entries.empty(); --n) {
        size_t entry = r.Pick(entries);
        // Replacement values range from zero to all ones, including one byte past 4 MiB.
        static const uint32_t kValues[] = {0, 1, 0x7FFFFFFF, 0xFFFFFFFF, 4 * 1024 * 1024 + 1, 12345, 8};
        uint32_t value = kValues[r.Below(7)];
        // Field offsets within a central record as BuildZip lays it out; the default case cuts the
        // package instead.
        switch (r.Below(6)) {
        case 0: Put32(zip, entry + 20, value); break;        // compressed size
        case 1: Put32(zip, entry + 24, value); break;        // uncompressed size
        case 2: Put32(zip, entry + 42, value); break;        // local header offset
        case 3: Put8(zip, entry + 10, r.Below(256)); break;  // method
        // Only the low byte of the 16-bit name length changes.
        case 4: Put8(zip, entry + 28, r.Below(256)); break;  // name length
        // Cuts to fewer bytes than the package has, possibly to none.
        default: zip = zip.substr(0, r.Below(static_cast<int>(zip.size()))); break;
        }
    }
    // BuildZip's end record is its last 22 bytes and holds the directory offset 6 bytes before the
    // end; after a cut those bytes are whatever lies there.
    if (r.Chance(20) && zip.size() > 22)
        Put32(zip, zip.size() - 6, static_cast<uint32_t>(r.Next()));  // directory offset
    return zip;
}

std::vector<FuzzCase> HandMadeCases() {
    Files images;
    Images(images);
    // Takes files by value, so adding the images never changes the caller's list; images go after
    // the layouts, keeping the listed files first.
    auto with = [&](Files files) {
        files.insert(files.end(), images.begin(), images.end());
        return skintest::BuildZip(files);
    };
    std::string deep;
    // 100000 start tags with no Window root and no end tags.
    for (int i = 0; i < 100000; ++i) deep += "<VerticalLayout>";
    std::string deepClosed = "<Window>";
    // 190 nested layouts, each properly closed, so the document is deep but well formed.
    for (int i = 0; i < 190; ++i) deepClosed += "<HorizontalLayout padding=\"1,1,1,1\">";
    for (int i = 0; i < 190; ++i) deepClosed += "</HorizontalLayout>";
    deepClosed += "</Window>";
    std::string manyAttributes = "<Window><Label";
    // 70 repetitions of one attribute with values 0, 1000, ..., 69000.
    for (int i = 0; i < 70; ++i) manyAttributes += " width=\"" + std::to_string(i * 1000) + "\"";
    manyAttributes += "/></Window>";
    std::string wide = "<Window><HorizontalLayout>";
    // 3000 buttons of the largest int width in one row, each with a text whose offset is also the
    // largest int.
    for (int i = 0; i < 3000; ++i) wide += "<Button width=\"2147483647\" text=\"<x 2147483647>b\"/>";
    wide += "</HorizontalLayout></Window>";

    // In "include cycle" b.xml names A.xml, which the case-insensitive lookup resolves to a.xml;
    // "counts multiplied" asks for 1000 x 1000 x 1000 labels; "not a zip" carries only an end
    // signature; the backslash case looks up with a backslash an entry stored with a slash.
    return {
        {"self include",
         with({{"a.xml", "<Window><VerticalLayout><Include source=\"a.xml\"/></VerticalLayout></Window>"}}),
         L"a.xml"},
        {"include cycle",
         with(
             {{"a.xml",
               "<Window><VerticalLayout><Include source=\"b.xml\" count=\"3\"/></VerticalLayout></Window>"},
              {"b.xml",
               "<Window><VerticalLayout><Include source=\"A.xml\" count=\"3\"/></VerticalLayout></Window>"}}),
         L"a.xml"},
        {"huge count",
         with({{"a.xml",
                "<Window><VerticalLayout><Include source=\"b.xml\" count=\"2000000000\"/></VerticalLayout>"
                "</Window>"},
               {"b.xml", "<Window><Label text=\"x\"/></Window>"}}),
         L"a.xml"},
        {"counts multiplied",
         with({{"a.xml",
                "<Window><VerticalLayout><Include source=\"b.xml\" "
                "count=\"1000\"/></VerticalLayout></Window>"},
               {"b.xml",
                "<Window><VerticalLayout><Include source=\"c.xml\" "
                "count=\"1000\"/></VerticalLayout></Window>"},
               {"c.xml",
                "<Window><VerticalLayout><Include source=\"d.xml\" "
                "count=\"1000\"/></VerticalLayout></Window>"},
               {"d.xml", "<Window><Label/></Window>"}}),
         L"a.xml"},
        {"100000 levels", with({{"a.xml", deep}}), L"a.xml"},
        {"190 levels closed", with({{"a.xml", deepClosed}}), L"a.xml"},
        {"truncated after a start tag", with({{"a.xml", "<Window><Label>"}}), L"a.xml"},
        {"truncated in a value", with({{"a.xml", "<Window><Label text=\"abc"}}), L"a.xml"},
        {"70 attributes", with({{"a.xml", manyAttributes}}), L"a.xml"},
        {"3000 huge buttons", with({{"a.xml", wide}}), L"a.xml"},
        {"oversized images",
         with({{"a.xml",
                "<Window><Image name=\"huge.png\"/><VerticalLayout bkimage=\"huge.png\"><Label "
                "bkimage=\"lying.png\"/><Button normalimage=\"junk.png\" "
                "hotimage=\"cut.png\"/></VerticalLayout>"
                "</Window>"}}),
         L"a.xml"},
        {"empty entry", with({{"a.xml", ""}}), L"a.xml"},
        {"entry above 4 MiB",
         with({{"a.xml", "<Window>" + std::string(4 * 1024 * 1024 + 1, ' ') + "</Window>"}}), L"a.xml"},
        {"not a zip", "PK\x05\x06 this is not a package at all, only its end signature", L"a.xml"},
        {"stored entries",
         skintest::BuildZip({{"a.xml", "<Window><Label bkimage=\"small.png\"/></Window>"},
                             {"small.png", skintest::GrayPng(3, 3)}},
                            false),
         L"a.xml"},
        {"name with backslash", with({{"sub/a.xml", "<Window><Label/></Window>"}}), L"sub\\a.xml"},
        {"name of 300 characters", with({{std::string(300, 'a'), "<Window/>"}}), std::wstring(300, L'a')},
    };
}

std::vector<FuzzCase> GeneratedCases() {
    std::vector<FuzzCase> cases;
    Files images;
    Images(images);
    // Seeds 1 to 300, so 300 cases, each rebuilt the same way on every run.
    for (uint64_t seed = 1; seed <= 300; ++seed) {
        Random r(seed);
        // One to four files, named f0.xml onward, which Element's includes refer to.
        const int fileCount = 1 + r.Below(4);
        Files files;
        for (int f = 0; f < fileCount; ++f) {
            // Every tenth seed allows a depth of 1 to 60, the others 1 to 8.
            std::string text = Window(r, 1 + r.Below(seed % 10 == 0 ? 60 : 8), fileCount);
            if (r.Chance(25)) text = Damage(r, text);
            files.push_back({"f" + std::to_string(f) + ".xml", text});
        }
        if (r.Chance(50)) files.insert(files.end(), images.begin(), images.end());
        // Deflated in 85 % of packages, stored in the rest.
        std::string zip = skintest::BuildZip(files, !r.Chance(15));
        if (r.Chance(20)) zip = Lie(r, zip);
        // The layout is always f0.xml; damage or a lie may leave it missing or unreadable.
        cases.push_back({"seed " + std::to_string(seed), zip, L"f0.xml"});
    }
    return cases;
}

// Free slots of the process's GDI handle table: every object kept takes one.
size_t FreeGdiHandles() {
    std::vector<HBRUSH> taken;
    while (HBRUSH brush = ::CreateSolidBrush(RGB(3, 2, 1))) taken.push_back(brush);
    for (HBRUSH brush : taken) ::DeleteObject(brush);
    return taken.size();
}

class SkinFuzz : public ::testing::Test {
protected:
    // A hidden popup, without WS_VISIBLE, of the canvas size, giving each manager a window to
    // attach to.
    void SetUp() override {
        window_ = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 460, 325, nullptr, nullptr, nullptr,
                                    nullptr);
        ASSERT_NE(nullptr, window_);
    }
    void TearDown() override {
        // Restores the program's package even when a case failed, so later tests never see a fuzz
        // package.
        skintest::InstallProgramPackage();
        if (window_) ::DestroyWindow(window_);
    }

    // Builds, lays out and paints one package's layout with a window's
    // manager, then frees everything; the milliseconds it took.
    // An empty package stands for the program's own.
    DWORD Run(const FuzzCase& c) {
        if (c.zip.empty()) {
            skintest::InstallProgramPackage();
        } else {
            // Cleared first because, as SkinPackageTest shows, a package set from memory while
            // another is installed is ignored.
            skintest::ClearPackage();
            CPaintManagerUI::SetResourceZip(c.zip.data(), static_cast<unsigned>(c.zip.size()));
        }
        // GetTickCount is coarse, which is enough for the hang bound below.
        const DWORD start = ::GetTickCount();
        {
            // The inner scope makes the manager's teardown part of the measured time and part of
            // what must release its GDI objects before the next count.
            CPaintManagerUI manager;
            manager.Init(window_);
            CDialogBuilder builder;
            std::unique_ptr<CControlUI> root(
                builder.Create(c.entry.c_str(), nullptr, nullptr, &manager, nullptr));
            // A failed build gives null and skips layout and painting; the case still passes if
            // nothing crashes.
            if (root) {
                manager.InitControls(root.get());
                RECT rc = {0, 0, 460, 325};
                root->SetPos(rc);
                // The canvas is shared by all cases, so it is cleared before each paint.
                canvas_.Clear(RGB(0, 0, 0));
                root->DoPaint(canvas_.dc(), rc);
                root.reset();
            }
        }
        // Unsigned DWORD subtraction gives the right elapsed time even if the tick count wraps
        // between the two reads.
        return ::GetTickCount() - start;
    }

    HWND window_ = nullptr;
    uitest::PixelCanvas canvas_{460, 325};
};

}  // namespace

TEST_F(SkinFuzz, HostilePackagesBuildLayOutAndPaintWithoutLeaks) {
    std::vector<FuzzCase> cases = HandMadeCases();
    std::vector<FuzzCase> generated = GeneratedCases();
    cases.insert(cases.end(), generated.begin(), generated.end());
    // The generated cases alone number 300, so fewer means the tables were not built.
    ASSERT_GE(cases.size(), 300u);

    // The program's own layout first: what is made once per process (the
    // default font's metrics, shared drawing objects) is made before counting.
    Run({"program", std::string(), L"downLoad.xml"});
    // Counted after the program's own run, so objects made once per process do not count as kept.
    const DWORD objectsBefore = ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS);
    // A second measure of the same thing, through the free slots of the handle table.
    const size_t freeBefore = FreeGdiHandles();

    DWORD slowest = 0;
    std::string slowestLabel;
    for (const FuzzCase& c : cases) {
        SCOPED_TRACE(c.label);
        const DWORD took = Run(c);
        // A bound for hangs only: each case needs milliseconds.
        EXPECT_LT(took, 20000u) << c.label;
        // With >= a later case wins a tie, and since slowest starts at 0 the first case always
        // sets the label.
        if (took >= slowest) {
            slowest = took;
            slowestLabel = c.label;
        }
    }

    // Both counts must match their values from before all cases ran.
    EXPECT_EQ(objectsBefore, ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS));
    EXPECT_EQ(freeBefore, FreeGdiHandles()) << "GDI objects kept by some case";
    // Printed on every run, passed or failed, as a record of the slowest case and the counts.
    std::printf("%u cases; slowest %s: %lu ms; %lu GDI objects counted, %u handles free\n",
                static_cast<unsigned>(cases.size()), slowestLabel.c_str(),
                static_cast<unsigned long>(slowest), static_cast<unsigned long>(objectsBefore),
                static_cast<unsigned>(freeBefore));
}
