// The skin package: entry lookup rules, inflating, damaged archives, and
// installing the executable's packed skin as the process-wide package.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SkinTestSupport.h"
#include "common/TestSupport.h"
#include "ui/ImageDescriptor.h"
#include "ui/Markup.h"
#include "ui/PaintManagerUI.h"
#include "ui/SkinPackage.h"
#include "ui/SkinZip.h"

using SkinUI::CPaintManagerUI;
using SkinUI::CSkinZip;

namespace {

// Gives the entry's bytes, or "<missing>" or "<unzip failed>" for the test to compare; a size of 0
// skips Unzip, so an empty entry yields an empty string.
std::string Unzipped(const CSkinZip& zip, const std::wstring& name) {
    int index = -1;
    unsigned size = 0;
    if (!zip.Find(name, &index, &size)) return "<missing>";
    std::string bytes(size, '\0');
    if (size > 0 && !zip.Unzip(index, &bytes[0], size)) return "<unzip failed>";
    return bytes;
}

TEST(SkinZip, LooksUpNamesByTheRules) {
    std::string longName(255, 'n');
    std::string tooLong(256, 'n');
    std::string zipBytes = skintest::BuildZip({{"msgbox.xml", "first"},
                                               {"sub/Pic.png", "nested"},
                                               {"\xCD\xBC.png", "chinese"},  // "图.png" in code page 936
                                               {longName, "255"},
                                               {tooLong, "256"},
                                               {"MSGBOX.xml", "second"}});
    CSkinZip zip;
    ASSERT_TRUE(zip.OpenMemory(zipBytes.data(), zipBytes.size()));
    // Shows the lookup rules: case does not matter, a backslash matches a slash, a wide name is
    // matched in code page 936, up to 255 characters match, and of two names differing only in
    // case the first entry wins.
    struct Case {
        std::wstring name;
        std::string content;
    } cases[] = {
        {L"msgbox.xml", "first"},  // the first matching entry wins
        {L"MsgBox.XML", "first"},         {L"sub/pic.PNG", "nested"},
        {L"sub\\Pic.png", "nested"},      {L"图.png", "chinese"},
        {std::wstring(255, L'N'), "255"}, {std::wstring(256, L'n'), "<missing>"},
        {L"msgbox.xm", "<missing>"},      {L"", "<missing>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.content, Unzipped(zip, c.name)) << std::string(c.name.begin(), c.name.end());
}

TEST(SkinZip, ReadsStoredEntriesAndMoreDataStillCountsAsSuccess) {
    // false makes BuildZip store the data without deflating it.
    std::string stored = skintest::BuildZip({{"a.txt", "stored text"}}, false);
    CSkinZip zip;
    ASSERT_TRUE(zip.OpenMemory(stored.data(), stored.size()));
    EXPECT_EQ("stored text", Unzipped(zip, L"a.txt"));

    std::string deflated = skintest::BuildZip({{"b.txt", std::string(1000, 'b')}});
    ASSERT_TRUE(zip.OpenMemory(deflated.data(), deflated.size()));
    int index = -1;
    unsigned size = 0;
    ASSERT_TRUE(zip.Find(L"b.txt", &index, &size));
    std::string part(10, '\0');
    // Reading only 10 of the 1000 bytes still counts as success and fills the buffer with the
    // first 10.
    EXPECT_TRUE(zip.Unzip(index, &part[0], 10));
    EXPECT_EQ(std::string(10, 'b'), part);
}

TEST(SkinZip, RefusesDamagedArchives) {
    std::string good = skintest::BuildZip({{"a.txt", std::string(300, 'a')}});
    CSkinZip zip;
    // The first 10 bytes hold no end record.
    EXPECT_FALSE(zip.OpenMemory(good.data(), 10));
    EXPECT_FALSE(zip.OpenMemory("not a zip at all, not at all", 28));

    // Central directory offset beyond the end.
    std::string badDirectory = good;
    // The end record is the last 22 bytes, with the directory offset 6 to 3 bytes from the end;
    // this sets its high byte, pointing far past the data.
    badDirectory[badDirectory.size() - 3] = '\x7F';
    EXPECT_FALSE(zip.OpenMemory(badDirectory.data(), badDirectory.size()));

    // An entry whose data lies outside the archive is found but not read.
    std::string badEntry = good;
    size_t central = badEntry.find("PK\x01\x02");
    ASSERT_NE(std::string::npos, central);
    // Sets the high byte of the local header offset at central + 42, moving it to 0x40000000 or
    // beyond.
    badEntry[central + 42 + 3] = '\x40';  // local header offset
    ASSERT_TRUE(zip.OpenMemory(badEntry.data(), badEntry.size()));
    std::string out(300, '\0');
    int index = -1;
    ASSERT_TRUE(zip.Find(L"a.txt", &index, nullptr));
    EXPECT_FALSE(zip.Unzip(index, &out[0], 300));

    // Corrupt deflate data.
    std::string badData = good;
    // The data starts after the 30-byte local header and the 5-byte name "a.txt"; 0xFF bytes give
    // a deflate block of type 3, which deflate reserves.
    for (size_t i = 30 + 5; i < 30 + 5 + 4; ++i) badData[i] = '\xFF';
    ASSERT_TRUE(zip.OpenMemory(badData.data(), badData.size()));
    ASSERT_TRUE(zip.Find(L"a.txt", &index, nullptr));
    EXPECT_FALSE(zip.Unzip(index, &out[0], 300));
}

class SkinPackageInstall : public ::testing::Test {
protected:
    // Each test starts and ends with the executable's own package installed, whatever it changed.
    void SetUp() override { skintest::InstallProgramPackage(); }
    void TearDown() override { skintest::InstallProgramPackage(); }
};

TEST_F(SkinPackageInstall, UsesTheResourceInPlace) {
    HMODULE module = ::GetModuleHandleW(nullptr);
    HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(110), L"ZIP");
    ASSERT_NE(nullptr, resource);
    const void* bytes = ::LockResource(::LoadResource(module, resource));
    EXPECT_EQ(L"membuffer", CPaintManagerUI::GetResourceZip());
    EXPECT_TRUE(CPaintManagerUI::IsCachedResourceZip());
    ASSERT_NE(nullptr, CPaintManagerUI::GetResourceZipHandle());
    // The same address shows the package reads the resource bytes in place rather than a copy of
    // them.
    EXPECT_EQ(bytes, CPaintManagerUI::GetResourceZipHandle()->Data());
    EXPECT_EQ(module, CPaintManagerUI::GetInstance());
    EXPECT_EQ(module, CPaintManagerUI::GetResourceDll());
}

TEST_F(SkinPackageInstall, CarriesTheLayoutsAndImages) {
    CSkinZip* zip = CPaintManagerUI::GetResourceZipHandle();
    ASSERT_NE(nullptr, zip);
    const wchar_t* entries[] = {
        L"downLoad.xml",       L"settings.xml",       L"exitTip.xml",          L"trayMenu.xml",
        L"msgbox.xml",         L"setting.png",        L"minimize.png",         L"close.png",
        L"defslides.jpg",      L"process.png",        L"folder.png",           L"startDownload.png",
        L"stopDownload.png",   L"keepOnDownload.png", L"copyright.jpg",        L"title2.png",
        L"title3.png",         L"bar_bottom.png",     L"checkbox.png",         L"checkbox_click.png",
        L"radio.png",          L"radio_click.png",    L"submit.png",           L"apply.png",
        L"cancel.png",         L"tray_menu_bk.png",   L"tray_menu_hot_bk.png", L"close_normal.png",
        L"close_hover.png",    L"mb_but_normal.png",  L"mb_but_hover.png",     L"mb_but_normal_2.png",
        L"mb_but_hover_2.png", L"copyright1.png",     L"defslides1.jpg"};
    // Counts the entries expected to have a double-size version, for the total checked below.
    int doubled = 0;
    for (const wchar_t* name : entries) {
        unsigned size = 0;
        // The message gives only the name's length, since a wide string is not printed directly.
        EXPECT_TRUE(zip->Find(name, nullptr, &size)) << std::wstring(name).size();
        EXPECT_GT(size, 0u);
        // Every picture but the two stretched gradients has its version for screens above 150 %.
        const std::wstring entry = name;
        // Layouts and the two gradients have no double-size version.
        if (entry.find(L".xml") != std::wstring::npos || entry == L"process.png" ||
            entry == L"bar_bottom.png")
            continue;
        const std::wstring twice = SkinUI::CImageDescriptor::DoubleSizeName(entry);
        EXPECT_TRUE(zip->Find(twice.c_str(), nullptr, &size)) << twice.size();
        ++doubled;
    }
    // An exact count: the 35 listed entries plus one double-size entry per counted picture, and
    // nothing else.
    EXPECT_EQ(35 + doubled, zip->GetEntryCount());
}

TEST_F(SkinPackageInstall, FirstPackageFromMemoryWins) {
    std::string other = skintest::BuildZip({{"other.xml", "<Window/>"}});
    CSkinZip* before = CPaintManagerUI::GetResourceZipHandle();
    CPaintManagerUI::SetResourceZip(other.data(), static_cast<unsigned>(other.size()));
    // A memory package given while one is installed is ignored, so the handle and the lookups stay
    // with the first package.
    EXPECT_EQ(before, CPaintManagerUI::GetResourceZipHandle());
    SkinUI::CMarkup xml;
    EXPECT_TRUE(xml.LoadFromFile(L"msgbox.xml"));
    EXPECT_FALSE(xml.LoadFromFile(L"other.xml"));
    // Loading the program's package again also leaves the installed one in place, yet still
    // reports success.
    EXPECT_TRUE(SkinUI::LoadSkinPackage(::GetModuleHandleW(nullptr)));
    EXPECT_EQ(before, CPaintManagerUI::GetResourceZipHandle());
}

TEST_F(SkinPackageInstall, NamedPackageFileIsOpenedOnceWhenCached) {
    std::wstring folder = skintest::FreshTempFolder(L"package");
    ASSERT_TRUE(testsupport::WriteFileBytes(folder + L"skin.zip", skintest::BuildZip({{"a.xml", "<A/>"}})));
    skintest::ClearPackage();
    CPaintManagerUI::SetResourcePath(folder.c_str());
    // true asks for the opened package to be kept as a handle.
    CPaintManagerUI::SetResourceZip(L"skin.zip", true);
    CSkinZip* handle = CPaintManagerUI::GetResourceZipHandle();
    ASSERT_NE(nullptr, handle);
    CPaintManagerUI::SetResourceZip(L"skin.zip", true);  // same name and flag: nothing happens
    EXPECT_EQ(handle, CPaintManagerUI::GetResourceZipHandle());
    // The file may go: the kept handle still reads it.
    ::DeleteFileW((folder + L"skin.zip").c_str());
    SkinUI::CMarkup xml;
    EXPECT_TRUE(xml.LoadFromFile(L"a.xml"));
    // The same name with the flag changed drops the handle, so each read opens the file, which is
    // now gone.
    CPaintManagerUI::SetResourceZip(L"skin.zip", false);  // not cached: opened per read
    EXPECT_EQ(nullptr, CPaintManagerUI::GetResourceZipHandle());
    EXPECT_FALSE(xml.LoadFromFile(L"a.xml"));
    EXPECT_EQ(L"Error opening zip file", xml.GetLastErrorMessage());
}

TEST(SkinResourceSettings, PathsEndInASeparator) {
    struct Case {
        const wchar_t* given;
        const wchar_t* stored;
    } cases[] = {
        {L"", L""}, {L"C:\\skin", L"C:\\skin\\"}, {L"C:\\skin\\", L"C:\\skin\\"}, {L"skin/", L"skin/"}};
    // An empty path stays empty; otherwise a backslash is added unless the path already ends in a
    // backslash or a slash.
    for (const Case& c : cases) {
        CPaintManagerUI::SetResourcePath(c.given);
        EXPECT_EQ(std::wstring(c.stored), CPaintManagerUI::GetResourcePath());
    }
    CPaintManagerUI::SetResourcePath(L"");
    // With the resource path empty again, the instance path is the module's folder.
    EXPECT_EQ(testsupport::ModuleFolder(), CPaintManagerUI::GetInstancePath());
}

}  // namespace
