#include "engine/render/image_compare.h"

#include <gtest/gtest.h>

namespace veltmar {
namespace {

void paint(Image& image, Rect2i r, Color c) {
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) image.set_pixel(x, y, c);
}

// A window's shot beside a headless one: rounding drift and the letterbox's last pixel pass,
// a patch drawn otherwise fails and is located, and pictures of two sizes never match.
TEST(ImageCompare, APatchDrawnOtherwiseFailsWhereRoundingAndTheEdgePass) {
    const Color ground(0.5f, 0.4f, 0.3f, 1);
    Image headless = Image::create(450, 800, ground);
    Image window = headless;
    EXPECT_TRUE(compare_images(window, headless).within_bound());

    paint(window, {0, 0, 450, 800}, Color(0.53f, 0.37f, 0.33f, 1));  // under 24 a channel
    paint(window, {449, 0, 1, 800}, Color(0, 0, 0, 1));              // the edge column
    EXPECT_TRUE(compare_images(window, headless).within_bound());

    paint(window, {100, 200, 30, 30}, Color(1, 1, 1, 1));
    const ImageDifference d = compare_images(window, headless);
    EXPECT_FALSE(d.within_bound());
    EXPECT_EQ(d.differing, 900);
    EXPECT_EQ(d.where, (Rect2i{100, 200, 30, 30}));
    EXPECT_NE(d.describe().find("900 of 360000 pixels"), std::string::npos) << d.describe();

    EXPECT_FALSE(compare_images(Image::create(750, 1334, ground), headless).within_bound());
    EXPECT_FALSE(compare_images(window, Image{}).within_bound());
}

}  // namespace
}  // namespace veltmar
