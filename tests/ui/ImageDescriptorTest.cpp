// Image descriptors: items, modifiers, several images, and the rectangle
// arithmetic of drawing one.
#include <gtest/gtest.h>

#include <vector>

#include "ui/ImageDescriptor.h"

using namespace SkinUI;

namespace {

// Turns a RECT into a vector so that EXPECT_EQ compares all four sides and prints them on failure.
std::vector<long> R(const RECT& rc) { return {rc.left, rc.top, rc.right, rc.bottom}; }

// A bare name and a file='...' item each give one image. Without dest, hasDest stays false, and
// fade defaults to 255.
TEST(ImageDescriptor, BareNameAndFileItemNameTheSameImage) {
    auto bare = CImageDescriptor::Parse(L"setting.png");
    auto item = CImageDescriptor::Parse(L"file='setting.png'");
    ASSERT_EQ(1u, bare.size());
    ASSERT_EQ(1u, item.size());
    EXPECT_EQ(L"setting.png", bare[0].name);
    EXPECT_EQ(L"setting.png", item[0].name);
    EXPECT_FALSE(item[0].hasDest);
    EXPECT_EQ(255, item[0].fade);
}

TEST(ImageDescriptor, ReadsEveryItem) {
    auto images = CImageDescriptor::Parse(
        L"file='checkbox.png'  corner='15,0,0,15' dest='1,2,3,4' source='5,6,7' mask='#00FFFF' fade='128' "
        L"hole='true' xtiled='true' ytiled='false'");
    ASSERT_EQ(1u, images.size());
    const TImageDrawItem& image = images[0];
    EXPECT_EQ(L"checkbox.png", image.name);
    EXPECT_EQ(R({15, 0, 0, 15}), R(image.corner));
    EXPECT_TRUE(image.hasDest);
    EXPECT_EQ(R({1, 2, 3, 4}), R(image.dest));
    // source='5,6,7' gives only three numbers, so the missing bottom reads as 0.
    EXPECT_EQ(R({5, 6, 7, 0}), R(image.source));
    // '#00FFFF' is stored as 0x0000FFFF, with no alpha byte added.
    EXPECT_EQ(0x0000FFFFu, image.mask);
    EXPECT_EQ(128, image.fade);
    EXPECT_TRUE(image.hole);
    EXPECT_TRUE(image.xtiled);
    EXPECT_FALSE(image.ytiled);
}

TEST(ImageDescriptor, MalformedItemsArePassedOver) {
    // Several items are skipped: one with no '=', a double-quoted one, an empty one, and one with
    // a space after '='. The later dest='0,0,9,9' is still read, while fade and mask keep 255 and
    // 0.
    auto images =
        CImageDescriptor::Parse(L"\tfile='a.png' junk dest=\"1,1,1,1\" fade='' mask= '#FF' dest='0,0,9,9'");
    ASSERT_EQ(1u, images.size());
    EXPECT_EQ(L"a.png", images[0].name);
    EXPECT_EQ(R({0, 0, 9, 9}), R(images[0].dest));
    EXPECT_EQ(255, images[0].fade);
    EXPECT_EQ(0u, images[0].mask);
}

TEST(ImageDescriptor, ModifierOverridesTheDescriptor) {
    // The modifier string applies on top of the descriptor. Its dest replaces {0,0,1,1}, and its
    // source sets hasSource.
    auto images = CImageDescriptor::Parse(L"file='process.png' dest='0,0,1,1'",
                                          L"dest='0,0,204,41' source='0,0,204,41'");
    ASSERT_EQ(1u, images.size());
    EXPECT_EQ(L"process.png", images[0].name);
    EXPECT_EQ(R({0, 0, 204, 41}), R(images[0].dest));
    EXPECT_TRUE(images[0].hasSource);
}

TEST(ImageDescriptor, SeveralImagesInOneDescriptor) {
    // Each file= or res= item starts a new image. Here restype='PNG' follows b.png but belongs to
    // the res='7' image.
    auto images =
        CImageDescriptor::Parse(L"file='a.png' dest='0,0,5,5' file='b.png' fade='9' restype='PNG' res='7'");
    ASSERT_EQ(3u, images.size());
    EXPECT_EQ(L"a.png", images[0].name);
    EXPECT_EQ(255, images[0].fade);
    EXPECT_EQ(L"b.png", images[1].name);
    EXPECT_EQ(9, images[1].fade);
    EXPECT_TRUE(images[1].resType.empty());
    EXPECT_EQ(L"7", images[2].name);
    EXPECT_EQ(L"PNG", images[2].resType);
    // When res comes first, the restype after it still attaches to that image.
    auto resource = CImageDescriptor::Parse(L"res='107' restype='PNG'");
    ASSERT_EQ(1u, resource.size());
    EXPECT_EQ(L"107", resource[0].name);
    EXPECT_EQ(L"PNG", resource[0].resType);
}

TEST(ImageDescriptor, DestIsRelativeAndClippedToTheControl) {
    const RECT item = {100, 50, 200, 90};
    TImageDrawItem whole;
    EXPECT_EQ(R(item), R(CImageDescriptor::DestRect(whole, item)));
    TImageDrawItem dest;
    dest.hasDest = true;
    dest.dest = {10, 5, 300, 20};
    // dest {10,5,300,20} is offset by the control's top-left (100,50) to {110,55,400,70}, then
    // clipped to the control's right edge at 200.
    EXPECT_EQ(R({110, 55, 200, 70}), R(CImageDescriptor::DestRect(dest, item)));
}

TEST(ImageDescriptor, SourceIsClippedToTheImage) {
    TImageDrawItem item;
    // Without source, the whole 30x22 image is used.
    EXPECT_EQ(R({0, 0, 30, 22}), R(CImageDescriptor::SourceRect(item, 30, 22)));
    item.hasSource = true;
    item.source = {0, 0, 204, 41};
    // A 204x41 source on a 1x40 image is clipped to {0,0,1,40}.
    EXPECT_EQ(R({0, 0, 1, 40}), R(CImageDescriptor::SourceRect(item, 1, 40)));
}

TEST(ImageDescriptor, DrawnOnlyWhereControlAndPaintAreaMeet) {
    const RECT item = {0, 0, 100, 100}, paint = {50, 50, 80, 80};
    // Drawing happens only where dest meets both the control and the paint area. {40,40,60,60}
    // overlaps paint {50,50,80,80}; {0,0,40,40} misses it, and {60,60,60,90} has zero width.
    EXPECT_TRUE(CImageDescriptor::ShouldDraw({40, 40, 60, 60}, item, paint));
    EXPECT_FALSE(CImageDescriptor::ShouldDraw({0, 0, 40, 40}, item, paint));
    EXPECT_FALSE(CImageDescriptor::ShouldDraw({60, 60, 60, 90}, item, paint));
}

}  // namespace
