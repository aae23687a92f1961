// The card gradient's colours taken from the packaged item frame atlas: every quality's frame
// gives its own sampled colours (not the fallback of a missing picture), in its own hue.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/render/asset_path.h"
#include "platform/folders.h"
#include "xuhai_gear/xuhai_frame_color_rules.h"
#include "xuhai_gear/xuhai_item_icons.h"

namespace veltmar::xuhai_gear {
namespace {

// Compares red, green and blue within 0.001 each and ignores alpha, which the test checks
// separately.
bool same(Color a, Color b) {
    return std::abs(a.r - b.r) < 1e-3 && std::abs(a.g - b.g) < 1e-3 && std::abs(a.b - b.b) < 1e-3;
}

TEST(XuhaiFrameAtlasColors, EveryQualitySamplesItsFrame) {
    set_asset_root(platform::packaged_dir());
    // Coarse hue classes rather than exact colours, so the art can be retouched within its hue.
    // Any sets no hue condition and serves rainbow.
    enum Hue { Neutral, Light, Red, Green, Blue, Violet, Any };
    struct Case {
        const char* quality;
        Hue hue;
    };
    const Case cases[] = {{"gray", Neutral},  {"white", Light}, {"green", Green}, {"blue", Blue},
                          {"purple", Violet}, {"orange", Red},  {"red", Red},     {"rainbow", Any}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quality);
        FrameColors got = loot_frame_gradient_colors(c.quality);
        // Empty pixels force the fallback path, giving the colours this quality would get with no
        // picture.
        FrameColors fallback = frame_gradient_colors(FramePixels{}, loot_quality_color(c.quality));
        int from_art = 0;
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(got[i].a, 1.0f);
            // A corner counts as sampled only if it differs from both the fallback at its own
            // position and the fallback's first colour.
            if (!same(got[i], fallback[i]) && !same(got[i], fallback[0])) ++from_art;
        }
        EXPECT_EQ(from_art, 4) << "every corner comes from the picture";

        Color base = loot_frame_base_color(c.quality, false);
        EXPECT_FLOAT_EQ(base.a, 0.8f);
        // The spread hi - lo measures how colourful the base is: 0.50, 0.52, 0.55 spreads 0.05 and
        // passes as neutral, while 0.50, 0.52, 0.60 spreads 0.10 and fails.
        const float hi = std::max({base.r, base.g, base.b}),
                    lo = std::min({base.r, base.g, base.b});
        switch (c.hue) {
            case Neutral:
                EXPECT_LT(hi - lo, 0.08f);
                break;
            case Light:
                EXPECT_GT(lo, 0.85f);
                break;
            case Red:
                // Exact equality is sound because hi is a copy of one of the three channels.
                // Orange shares this case, so green is only required not to exceed red.
                EXPECT_EQ(hi, base.r);
                EXPECT_GT(base.r - base.b, 0.2f);
                break;
            case Green:
                EXPECT_EQ(hi, base.g);
                break;
            case Blue:
                EXPECT_EQ(hi, base.b);
                break;
            case Violet:
                // Green must be strictly the lowest channel; red and blue may come in either
                // order.
                EXPECT_LT(base.g, base.r);
                EXPECT_LT(base.g, base.b);
                break;
            case Any:
                break;
        }
        // The true flag scales the colour by 0.7, so a channel of 0.5 becomes 0.35.
        Color dimmed = loot_frame_base_color(c.quality, true);
        EXPECT_NEAR(dimmed.r, base.r * 0.7f, 1e-5);
        EXPECT_NEAR(dimmed.b, base.b * 0.7f, 1e-5);
    }
    // A word outside the eight takes gray's frame.
    FrameColors gray = loot_frame_gradient_colors("gray");
    FrameColors other = loot_frame_gradient_colors("top_red");
    for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(same(gray[i], other[i]));
}

}  // namespace
}  // namespace veltmar::xuhai_gear
