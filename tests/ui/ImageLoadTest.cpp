// Decoding images into premultiplied bitmaps, the mask rule, where the
// bytes come from, and the per-window image cache.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SkinTestSupport.h"
#include "common/TestSupport.h"
#include "ui/PaintManagerUI.h"
#include "ui/RenderEngine.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

using namespace SkinUI;

namespace {

void AppendBytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), size);
}

// A PNG of the given RGBA pixels (one row).
std::string Png(const std::vector<unsigned char>& rgba) {
    std::string out;
    int width = static_cast<int>(rgba.size() / 4);
    stbi_write_png_to_func(AppendBytes, &out, width, 1, 4, rgba.data(), width * 4);
    return out;
}

std::vector<DWORD> Pixels(const TImageInfo* image) {
    BITMAP bm = {};
    ::GetObjectW(image->hBitmap, sizeof(bm), &bm);
    const DWORD* bits = static_cast<const DWORD*>(bm.bmBits);
    return std::vector<DWORD>(bits, bits + image->nX * image->nY);
}

struct Deleter {
    void operator()(TImageInfo* image) const { CRenderEngine::FreeImage(image); }
};
typedef std::unique_ptr<TImageInfo, Deleter> ImagePtr;

TEST(ImageLoad, PremultipliesTranslucentPixels) {
    std::string png = Png({200, 100, 50, 128, 10, 20, 30, 255, 255, 255, 255, 0});
    ImagePtr image(CRenderEngine::LoadImageFromMemory(png.data(), png.size()));
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(3, image->nX);
    EXPECT_EQ(1, image->nY);
    EXPECT_TRUE(image->alphaChannel);
    BITMAP bm = {};
    ASSERT_NE(0, ::GetObjectW(image->hBitmap, sizeof(bm), &bm));
    EXPECT_EQ(32, bm.bmBitsPixel);
    std::vector<DWORD> px = Pixels(image.get());
    EXPECT_EQ(0x80643219u, px[0]);  // 200*128/255=100, 100*128/255=50, 50*128/255=25
    EXPECT_EQ(0xFF0A141Eu, px[1]);
    EXPECT_EQ(0x00000000u, px[2]);
}

TEST(ImageLoad, OpaqueImageHasNoAlphaUnlessMasked) {
    std::string png = Png({0, 255, 0, 255, 1, 2, 3, 255});
    ImagePtr plain(CRenderEngine::LoadImageFromMemory(png.data(), png.size(), 0));
    ASSERT_NE(nullptr, plain);
    EXPECT_FALSE(plain->alphaChannel);
    EXPECT_EQ(0xFF00FF00u, Pixels(plain.get())[0]);

    ImagePtr sixDigits(CRenderEngine::LoadImageFromMemory(png.data(), png.size(), 0x00FF00));
    EXPECT_FALSE(sixDigits->alphaChannel);  // alpha 0 in the mask: matches no opaque pixel
    EXPECT_EQ(0xFF00FF00u, Pixels(sixDigits.get())[0]);

    ImagePtr masked(CRenderEngine::LoadImageFromMemory(png.data(), png.size(), 0xFF00FF00));
    EXPECT_TRUE(masked->alphaChannel);
    EXPECT_EQ(0u, Pixels(masked.get())[0]);
    EXPECT_EQ(0xFF010203u, Pixels(masked.get())[1]);
    EXPECT_EQ(0xFF00FF00u, masked->dwMask);
}

TEST(ImageLoad, UndecodableBytesGiveNoImage) {
    std::string junk = "definitely not an image";
    EXPECT_EQ(nullptr, CRenderEngine::LoadImageFromMemory(junk.data(), junk.size()));
    EXPECT_EQ(nullptr, CRenderEngine::LoadImageFromMemory(nullptr, 0));
    std::string png = Png({1, 2, 3, 255});
    EXPECT_EQ(nullptr, CRenderEngine::LoadImageFromMemory(png.data(), png.size() / 2));
}

TEST(ImageLoad, PicturesAboveSixteenMegapixelsAreRefusedLikeUnreadableOnes) {
    // A few hundred kilobytes of PNG that would decode to 64 MiB and more.
    std::string wide = skintest::GrayPng(4097, 4096);
    ASSERT_LT(wide.size(), 4u * 1024 * 1024);
    EXPECT_EQ(nullptr, CRenderEngine::LoadImageFromMemory(wide.data(), wide.size()));
    // A header that only declares a huge picture is refused the same way.
    std::string lying = skintest::GrayPng(30000, 1);
    lying[20] = 0;  // the height, big-endian: 1 becomes 30000
    lying[21] = 0;
    lying[22] = 0x75;
    lying[23] = 0x30;
    EXPECT_EQ(nullptr, CRenderEngine::LoadImageFromMemory(lying.data(), lying.size()));
    std::string fits = skintest::GrayPng(4096, 16);
    ImagePtr image(CRenderEngine::LoadImageFromMemory(fits.data(), fits.size()));
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(4096, image->nX);
    EXPECT_EQ(0xFF808080u, Pixels(image.get())[0]);
}

class ImageSources : public ::testing::Test {
protected:
    void SetUp() override { skintest::InstallProgramPackage(); }
    void TearDown() override { skintest::InstallProgramPackage(); }
};

TEST_F(ImageSources, PackageEntriesThenPlainPaths) {
    ImagePtr packaged(CRenderEngine::LoadImageW(L"close_normal.png"));
    ASSERT_NE(nullptr, packaged);
    EXPECT_EQ(14, packaged->nX);
    EXPECT_EQ(14, packaged->nY);
    ImagePtr jpeg(CRenderEngine::LoadImageW(L"DEFSLIDES.JPG"));
    ASSERT_NE(nullptr, jpeg);
    EXPECT_FALSE(jpeg->alphaChannel);

    std::wstring folder = skintest::FreshTempFolder(L"images");
    ASSERT_TRUE(testsupport::WriteFileBytes(folder + L"loose.png", Png({9, 9, 9, 255, 9, 9, 9, 255})));
    // With a package, a name it lacks is not read from disk, even as a full path.
    EXPECT_EQ(nullptr, CRenderEngine::LoadImageW(folder + L"loose.png"));
    EXPECT_EQ(nullptr, CRenderEngine::LoadImageW(L"missing.png"));

    // Without a package: resource path + name.
    skintest::ClearPackage();
    CPaintManagerUI::SetResourcePath(folder.c_str());
    ImagePtr fromPath(CRenderEngine::LoadImageW(L"loose.png"));
    EXPECT_NE(nullptr, fromPath);
}

TEST_F(ImageSources, SixDigitMaskLeavesTheCloseButtonUnchanged) {
    ImagePtr plain(CRenderEngine::LoadImageW(L"close_normal.png", nullptr, 0));
    ImagePtr masked(CRenderEngine::LoadImageW(L"close_normal.png", nullptr, 0x00FFFF));
    ASSERT_NE(nullptr, plain);
    ASSERT_NE(nullptr, masked);
    EXPECT_EQ(Pixels(plain.get()), Pixels(masked.get()));
    EXPECT_EQ(plain->alphaChannel, masked->alphaChannel);
}

TEST_F(ImageSources, ResourceNamesMustBeDecimal) {
    EXPECT_EQ(nullptr, CRenderEngine::LoadImageW(L"close.png", L"ZIP"));
    EXPECT_EQ(nullptr, CRenderEngine::LoadImageW(L"110", L"ZIP"));  // found, but not an image
}

TEST_F(ImageSources, CacheKeepsTheFirstMaskPerNameAndWindow) {
    CPaintManagerUI pm;
    const TImageInfo* first = pm.GetImageEx(L"close.png", nullptr, 0xFF2D2D34);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, pm.GetImageEx(L"close.png", nullptr, 0));
    EXPECT_EQ(0xFF2D2D34u, first->dwMask);
    EXPECT_EQ(1, pm.GetImageCount());
    // The key is the name as written.
    const TImageInfo* other = pm.GetImageEx(L"CLOSE.png");
    ASSERT_NE(nullptr, other);
    EXPECT_NE(first, other);
    EXPECT_EQ(nullptr, pm.GetImageEx(L"missing.png"));
    EXPECT_EQ(2, pm.GetImageCount());

    CPaintManagerUI child;
    child.SetParentResource(&pm);
    EXPECT_EQ(first, child.GetImage(L"close.png"));
    EXPECT_EQ(0, child.GetImageCount());

    EXPECT_TRUE(pm.RemoveImage(L"close.png"));
    EXPECT_FALSE(pm.RemoveImage(L"close.png"));
    EXPECT_EQ(nullptr, pm.GetImage(L"close.png"));
}

}  // namespace

// Above 150 % the framework asks for "@2x" pictures that the package lacks
// for its stretched gradients. Pictures of those names in the current folder
// (the player's Downloads folder after a double-click) are never read, nor
// any other name the package lacks; without a package, only the resource
// path given on purpose is read.
TEST_F(ImageSources, PicturesMissingFromThePackageAreNeverTakenFromTheCurrentFolder) {
    const std::wstring folder = skintest::FreshTempFolder(L"current");
    const std::string red = Png({255, 0, 0, 255, 255, 0, 0, 255});
    const wchar_t* const planted[] = {L"process@2x.png", L"bar_bottom@2x.png", L"nowhere.png"};
    for (const wchar_t* name : planted) ASSERT_TRUE(testsupport::WriteFileBytes(folder + name, red));
    wchar_t previous[MAX_PATH] = {};
    ASSERT_NE(0u, GetCurrentDirectoryW(MAX_PATH, previous));
    ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));

    for (const wchar_t* name : planted) EXPECT_EQ(nullptr, ImagePtr(CRenderEngine::LoadImageW(name))) << name;
    {
        CPaintManagerUI pm;
        pm.SetDpi(192);
        EXPECT_EQ(nullptr, pm.GetDoubleSizeImage(L"process.png"));
        EXPECT_EQ(nullptr, pm.GetDoubleSizeImage(L"bar_bottom.png"));
        EXPECT_NE(nullptr, pm.GetDoubleSizeImage(L"startDownload.png"));  // the package's own
    }
    skintest::ClearPackage();
    CPaintManagerUI::SetResourcePath(L"");
    EXPECT_EQ(nullptr, ImagePtr(CRenderEngine::LoadImageW(L"nowhere.png")));

    SetCurrentDirectoryW(previous);
}
