// The centre gradient's colours sampled from a frame picture: synthetic pictures whose
// quadrants, border and soft pixels are known, so the regions, the step, the opacity weights
// and the fallbacks each show when wrong.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "xuhai_gear/xuhai_frame_color_rules.h"

using namespace veltmar;
using namespace veltmar::xuhai_gear;

namespace {

struct Rgba {
    uint8_t r, g, b, a;
};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes;

    Picture(int w, int h, const std::function<Rgba(int, int)>& paint) : width(w), height(h) {
        bytes.resize(static_cast<size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                Rgba p = paint(x, y);
                uint8_t* o = bytes.data() + (static_cast<size_t>(y) * w + x) * 4;
                o[0] = p.r, o[1] = p.g, o[2] = p.b, o[3] = p.a;
            }
    }
    FramePixels pixels() const { return {width, height, bytes.data()}; }
};

void expect_color(Color got, Color want, const char* what) {
    EXPECT_NEAR(got.r, want.r, 1e-4) << what;
    EXPECT_NEAR(got.g, want.g, 1e-4) << what;
    EXPECT_NEAR(got.b, want.b, 1e-4) << what;
    EXPECT_NEAR(got.a, want.a, 1e-4) << what;
}

const Color DISPLAY = Color::from_rgba8(0x4e, 0x8a, 0x3c, 0xcc);

}  // namespace

TEST(XuhaiFrameColors, RegionsOfTheInsetQuarters) {
    // Inset 10 below 100 px, a tenth above; odd sizes give the extra column and row to the
    // right and bottom quarters.
    using R = FrameRegion;
    EXPECT_EQ(frame_sample_regions(48, 40),
              (std::array<R, 4>{
                  {{10, 10, 14, 10}, {24, 10, 14, 10}, {10, 20, 14, 10}, {24, 20, 14, 10}}}));
    EXPECT_EQ(frame_sample_regions(204, 204),
              (std::array<R, 4>{
                  {{20, 20, 82, 82}, {102, 20, 82, 82}, {20, 102, 82, 82}, {102, 102, 82, 82}}}));
    EXPECT_EQ(
        frame_sample_regions(301, 250),
        (std::array<R, 4>{
            {{25, 25, 125, 100}, {150, 25, 126, 100}, {25, 125, 125, 100}, {150, 125, 126, 100}}}));
}

// A 48 x 40 picture with an opaque black border outside the inset (any region reaching into
// it turns darker) and four quarters:
// - top-left: red columns and a third-opaque blue between them: weighted 3 : 1;
// - top-right: green, with every other row a white at opacity 20/255 (too faint to count);
// - bottom-left: only faint pixels: the fallback;
// - bottom-right: one opaque colour, half of it at opacity 0.5 (weight changes nothing).
TEST(XuhaiFrameColors, QuartersAreOpacityWeightedMeans) {
    Picture pic(48, 40, [](int x, int y) -> Rgba {
        if (x < 10 || y < 10 || x >= 38 || y >= 30) return {0, 0, 0, 255};
        bool left = x < 24, top = y < 20;
        if (top && left) return x % 2 == 0 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 85};
        if (top) return y % 2 == 0 ? Rgba{0, 255, 0, 255} : Rgba{255, 255, 255, 20};
        if (left) return {200, 200, 10, 20};
        return {102, 51, 204, static_cast<uint8_t>(x % 2 ? 255 : 128)};
    });
    FrameColors got = frame_gradient_colors(pic.pixels(), DISPLAY);
    expect_color(got[0], Color(0.75f, 0, 0.25f, 1), "top-left");
    expect_color(got[1], Color(0, 1, 0, 1), "top-right");
    expect_color(got[2], DISPLAY.with_alpha(1), "bottom-left falls back");
    expect_color(got[3], Color(0.4f, 0.2f, 0.8f, 1), "bottom-right");

    // The base is the mean of the four at 0.8; dimmed takes 0.3 off each channel.
    const float r = (0.75f + 0 + DISPLAY.r + 0.4f) / 4, g = (0 + 1 + DISPLAY.g + 0.2f) / 4,
                b = (0.25f + 0 + DISPLAY.b + 0.8f) / 4;
    expect_color(frame_base_color(got, DISPLAY, false), Color(r, g, b, 0.8f), "base");
    expect_color(frame_base_color(got, DISPLAY, true), Color(r * 0.7f, g * 0.7f, b * 0.7f, 0.8f),
                 "dimmed base");
}

// A large picture samples every step-th pixel from the region's corner: on a 400 px frame
// the inset is 40 and the step 8, and only the pixels on that lattice are red.
TEST(XuhaiFrameColors, LargeFramesSampleTheLattice) {
    Picture pic(400, 400, [](int x, int y) -> Rgba {
        if (x % 8 == 0 && y % 8 == 0) return {255, 0, 0, 255};
        return {0, 0, 255, 255};
    });
    FrameColors got = frame_gradient_colors(pic.pixels(), DISPLAY);
    for (const Color& c : got) expect_color(c, Color(1, 0, 0, 1), "lattice");
}

TEST(XuhaiFrameColors, Fallbacks) {
    const Color opaque = DISPLAY.with_alpha(1);
    const Color lighter(opaque.r + (1 - opaque.r) * 0.06f, opaque.g + (1 - opaque.g) * 0.06f,
                        opaque.b + (1 - opaque.b) * 0.06f, 1);
    const Color darker(opaque.r * 0.94f, opaque.g * 0.94f, opaque.b * 0.94f, 1);
    struct Case {
        const char* what;
        Picture pic;
        FrameColors want;
    };
    const Case cases[] = {
        // No picture: the display colour with a faint lift and shade.
        {"no image",
         Picture(0, 0, [](int, int) { return Rgba{}; }),
         {opaque, lighter, darker, opaque}},
        // Too small for the inset: every region is empty.
        {"no area",
         Picture(12, 12,
                 [](int, int) {
                     return Rgba{255, 0, 0, 255};
                 }),
         {opaque, opaque, opaque, opaque}},
        // Nothing opaque enough to count.
        {"all transparent",
         Picture(60, 60,
                 [](int, int) {
                     return Rgba{255, 0, 0, 20};
                 }),
         {opaque, opaque, opaque, opaque}},
    };
    for (const Case& c : cases) {
        FrameColors got = frame_gradient_colors(c.pic.pixels(), DISPLAY);
        for (size_t i = 0; i < 4; ++i) expect_color(got[i], c.want[i], c.what);
    }
    // Without samples the base is the display colour at 0.8.
    expect_color(frame_base_color(std::nullopt, DISPLAY, false), DISPLAY.with_alpha(0.8f),
                 "no samples");
}

TEST(XuhaiFrameColors, UnknownQualitiesSampleGray) {
    for (const char* q : {"gray", "white", "green", "blue", "purple", "orange", "red", "rainbow"})
        EXPECT_EQ(frame_sample_quality(q), q);
    for (const char* q : {"", "top_red", "gold", "Green"})
        EXPECT_EQ(frame_sample_quality(q), "gray");
}
