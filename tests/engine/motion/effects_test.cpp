/*
 * Checks visual effects by reading back pixels. The EffectCapture tests build a small scene of
 * Swatch controls or a bare DrawList, render it offscreen at 100 by 100 and probe points picked to
 * fall inside or outside an effect. The ImageEffects test calls functions that turn one Image into
 * another and needs no renderer. The EffectLibrary test looks effects up by name and compares the
 * texture references returned, which shows when a cached variant is shared.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/control.h"
#include "engine/effects/canvas_effects.h"
#include "engine/effects/effect_library.h"
#include "engine/effects/image_effects.h"
#include "engine/render/renderer.h"
#include "engine/scene_tree.h"

namespace veltmar {
namespace {

// Alpha is compared too, so a right colour with the wrong opacity fails. The default tolerance is
// about 7 steps of an 8-bit channel.
bool near(Color a, Color b, float tol = 0.03f) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol &&
           std::abs(a.a - b.a) <= tol;
}

// A filled rect, optionally with a texture.
class Swatch : public Control {
  public:
    Color color{1, 0, 0, 1};
    TextureRef texture;
    // Draws from the local origin, as the node's own position is applied by the tree walk. A
    // texture takes the place of the colour, which is then ignored.
    void on_draw(DrawList& list) override {
        if (texture)
            list.draw_texture_rect(texture, {{}, get_size()});
        else
            list.draw_rect({{}, get_size()}, color);
    }
};

class EffectCapture : public ::testing::Test {
  protected:
    // The set-up is done here and not in a constructor because ASSERT_NE returns from the function
    // on failure. Canvas and target have the same size, so one canvas unit is one pixel and the
    // tests can probe at layout coordinates.
    void SetUp() override {
        renderer = create_offscreen_renderer(100, 100);
        ASSERT_NE(renderer, nullptr);
        renderer->set_canvas_size({100, 100});
    }
    // Clears to opaque black first, so a pixel that nothing covered reads as (0, 0, 0, 1). The
    // tests rely on that for clipped areas.
    Image render_tree() {
        DrawList list;
        draw_tree_with_effects(&tree, list);
        renderer->begin_frame(Color(0, 0, 0, 1));
        renderer->submit(list);
        renderer->end_frame();
        return renderer->capture();
    }
    // The parent owns the swatch, and rect is relative to that parent.
    Swatch* swatch(Node* parent, Rect2 rect, Color c) {
        auto* s = parent->add_child(std::make_unique<Swatch>());
        s->set_rect(rect);
        s->color = c;
        return s;
    }
    SceneTree tree{{100, 100}};
    std::unique_ptr<Renderer> renderer;
};

TEST_F(EffectCapture, GreyscaleSubtreeIsInheritedAndComparedWithTolerance) {
    Color green(0.2f, 0.8f, 0.3f, 1);
    Swatch* card = swatch(tree.root(), {0, 0, 50, 50}, Color(1, 0, 0, 1));
    Image pixels = Image::create(4, 4, Color(0, 0, 1, 1));
    // Placed at (10, 10) inside the card, so it covers 10 to 30 on screen: (20, 20) probes the
    // icon and (5, 5) the bare card. The icon has a texture and the card a plain colour, so both
    // ways of drawing are covered.
    Swatch* icon = swatch(card, {10, 10, 20, 20}, Color());
    icon->texture = Texture::create(pixels, "blue");
    swatch(tree.root(), {60, 60, 30, 30}, green);  // outside: keeps its colour
    // Set on the card alone; the icon must pick it up from its parent.
    set_subtree_saturation(card, 0.0f);

    Image img = render_tree();
    float red_l = Color(1, 0, 0).luminance(), blue_l = Color(0, 0, 1).luminance();
    EXPECT_TRUE(near(img.get_pixel(5, 5), Color(red_l, red_l, red_l, 1)));
    EXPECT_TRUE(near(img.get_pixel(20, 20), Color(blue_l, blue_l, blue_l, 1)));
    EXPECT_TRUE(near(img.get_pixel(75, 75), green));

    // Full saturation must bring the colours back, so greying may not alter the stored colour or
    // texture.
    set_subtree_saturation(card, 1.0f);
    img = render_tree();
    EXPECT_TRUE(near(img.get_pixel(5, 5), Color(1, 0, 0, 1)));
    EXPECT_TRUE(near(img.get_pixel(20, 20), Color(0, 0, 1, 1)));
}

TEST_F(EffectCapture, GradientClipLineAndAdditiveBlend) {
    Swatch* bar = swatch(tree.root(), {0, 0, 20, 100}, Color(1, 1, 1, 1));
    CanvasEffects fx;
    Color five[5] = {Color(1, 0, 0), Color(0, 1, 0), Color(0, 0, 1), Color(1, 1, 0),
                     Color(1, 1, 1)};
    // Five bands put their stops a quarter apart, 25 pixels on this bar. The centre of row 37 lies
    // at 37.5 / 100 = 0.375, halfway between green at 0.25 and blue at 0.5.
    fx.gradient = five_band_gradient(five);
    fx.gradient_height = 100;
    set_canvas_effects(bar, fx);
    Swatch* cut = swatch(tree.root(), {40, 0, 20, 100}, Color(1, 1, 1, 1));
    CanvasEffects clip;
    clip.clip_below_y = 30.0f;
    set_canvas_effects(cut, clip);
    swatch(tree.root(), {70, 0, 20, 20}, Color(0.5f, 0, 0, 1));
    // Lies exactly over the dark red swatch and is drawn after it. Added together they give (0.5,
    // 0, 0.5); ordinary blending would leave only the blue.
    Swatch* glow = swatch(tree.root(), {70, 0, 20, 20}, Color(0, 0, 0.5f, 1));
    CanvasEffects add;
    add.blend = BlendMode::Additive;
    set_canvas_effects(glow, add);

    Image img = render_tree();
    EXPECT_TRUE(near(img.get_pixel(10, 0), Color(1, 0, 0, 1), 0.05f));
    EXPECT_TRUE(
        near(img.get_pixel(10, 37), Color(0, 0.5f, 0.5f, 1), 0.05f));  // between bands 1 and 2
    EXPECT_TRUE(near(img.get_pixel(10, 50), Color(0, 0, 1, 1), 0.05f));
    EXPECT_TRUE(near(img.get_pixel(10, 99), Color(1, 1, 1, 1), 0.05f));
    EXPECT_TRUE(near(img.get_pixel(50, 20), Color(1, 1, 1, 1)));
    EXPECT_TRUE(near(img.get_pixel(50, 40), Color(0, 0, 0, 1)));
    EXPECT_TRUE(near(img.get_pixel(80, 10), Color(0.5f, 0, 0.5f, 1)));
}

TEST_F(EffectCapture, EdgeExtensionAndShimmer) {
    Image art = Image::create(4, 4, Color(0, 1, 0, 1));
    for (int y = 0; y < 4; ++y) art.set_pixel(0, y, Color(1, 0, 0, 1));  // red left column
    for (int x = 0; x < 4; ++x) art.set_pixel(x, 3, Color(0, 0, 1, 1));  // blue bottom row
    DrawList list;
    // The 4 by 4 art fills 40 to 60 across and 20 to 40 down, and its border pixels are stretched
    // to fill the rest of the 100 by 60 area. The probes beyond the art therefore show the colour
    // of its nearest edge or corner.
    draw_edge_extended(list, Texture::create(art, "art"), {40, 20, 20, 20}, {0, 0, 100, 60});
    // At progress 0.5 the band is centred on the rect, at (50, 85). The strip from y 60 to 70
    // belongs to neither drawing and must stay black.
    draw_shimmer(list, {0, 70, 100, 30}, 0.5f, Color(0.6f, 0.6f, 0.6f, 1), 0.2f);
    renderer->begin_frame(Color(0, 0, 0, 1));
    renderer->submit(list);
    renderer->end_frame();
    Image img = renderer->capture();
    EXPECT_TRUE(near(img.get_pixel(5, 25), Color(1, 0, 0, 1), 0.1f));   // left: the red column
    EXPECT_TRUE(near(img.get_pixel(50, 55), Color(0, 0, 1, 1), 0.1f));  // below: the blue row
    EXPECT_TRUE(near(img.get_pixel(80, 10), Color(0, 1, 0, 1), 0.1f));  // above right: green
    EXPECT_TRUE(near(img.get_pixel(50, 30), Color(0, 1, 0, 1), 0.1f));  // the art itself
    EXPECT_GT(img.get_pixel(50, 85).r, 0.4f);                           // the band's middle
    EXPECT_LT(img.get_pixel(2, 72).r, 0.05f);                           // a far corner
    EXPECT_LT(img.get_pixel(50, 65).r, 0.05f);                          // outside the rect
}

TEST(ImageEffects, PixelRules) {
    Image red = Image::create(8, 8, Color(1, 0, 0, 1));
    Color g = image_desaturate(red, 0.0f).get_pixel(3, 3);
    EXPECT_NEAR(g.r, 0.2126f, 0.01f);
    EXPECT_NEAR(g.g, g.r, 1e-6f);
    // Full saturation must return the pixels unchanged, so the comparison is exact.
    EXPECT_EQ(image_desaturate(red, 1.0f).pixels, red.pixels);

    Image disc = image_circular_clip(red);
    // The corner pixel's centre is about 4.9 from the middle, beyond the radius of 4; pixel (4, 4)
    // is only 0.7 away.
    EXPECT_EQ(disc.get_pixel(0, 0).a, 0.0f);
    EXPECT_EQ(disc.get_pixel(4, 4).a, 1.0f);

    Image glow = image_outer_glow(red, 4, Color(1, 1, 0, 1));
    // The glow adds its radius on both sides: 8 + 2 * 4 = 16. The picture now starts at 4, so x =
    // 2 lies in the halo and (8, 8) in the picture.
    EXPECT_EQ(glow.width, 16);
    EXPECT_GT(glow.get_pixel(2, 8).a, 0.0f);  // halo beside the picture
    EXPECT_TRUE(near(glow.get_pixel(8, 8), Color(1, 0, 0, 1)));

    Image mixed = Image::create(2, 1);
    mixed.set_pixel(0, 0, Color(0, 0, 0, 1));
    mixed.set_pixel(1, 0, Color(1, 1, 1, 1));
    Image keyed = image_luminance_alpha(mixed);
    EXPECT_EQ(keyed.get_pixel(0, 0).a, 0.0f);
    EXPECT_EQ(keyed.get_pixel(1, 0).a, 1.0f);

    // The brightest channel keys the alpha along a smooth step: a dark ground goes, a
    // saturated colour stays even where its luminance is low.
    Image burst = Image::create(4, 1);
    burst.set_pixel(0, 0, Color::from_rgba8(5, 5, 5));    // below the step
    burst.set_pixel(1, 0, Color::from_rgba8(12, 10, 8));  // inside it: a little
    burst.set_pixel(2, 0, Color::from_rgba8(0, 0, 60));   // deep blue: kept
    burst.set_pixel(3, 0, Color::from_rgba8(255, 200, 90, 128));
    Image key = image_channel_key_alpha(burst, 0.025f, 0.16f);
    EXPECT_EQ(key.get_pixel(0, 0).a, 0.0f);
    // The brightest channel, 12, is scaled to its place between the two thresholds; 0.135 is 0.16
    // - 0.025. That gives t of about 0.163 and an alpha of about 0.07.
    const float t = (12 / 255.0f - 0.025f) / 0.135f;
    EXPECT_NEAR(key.get_pixel(1, 0).a, t * t * (3 - 2 * t), 1.0f / 255);
    EXPECT_EQ(key.get_pixel(2, 0).a, 1.0f);
    // The key is 1 for so bright a pixel, and it multiplies the alpha already there instead of
    // replacing it.
    EXPECT_NEAR(key.get_pixel(3, 0).a, 128 / 255.0f, 1e-3f) << "its own opacity kept";
    EXPECT_LT(image_luminance_alpha(burst, 0.025f, 0.16f).get_pixel(2, 0).a, 0.1f)
        << "where luminance alone would drop it";

    Image cd = image_cooldown(red, 0.5f, 0.25f);
    EXPECT_NEAR(cd.get_pixel(0, 0).r, 0.5f, 0.01f);  // top: not yet revealed
    // The bottom row is at full brightness while the top is still dimmed, so the reveal rises from
    // below.
    EXPECT_NEAR(cd.get_pixel(0, 7).r, 1.0f, 0.01f);
    EXPECT_EQ(image_edge_extend(red, 2).width, 12);
    // The limit is a fraction of the height: 0.5 of 8 rows is row 4, so row 5 is cut.
    EXPECT_EQ(image_clip_below(red, 0.5f).get_pixel(0, 5).a, 0.0f);

    Gradient two = two_color_five_band_gradient(Color(1, 0, 0), Color(0, 0, 1));
    EXPECT_EQ(two.stops().size(), 5u);
    // The five stops lie on a straight blend between the two colours, so a quarter of the way
    // leaves 0.75 of the red.
    EXPECT_NEAR(two.sample(0.25f).r, 0.75f, 1e-5f);
}

TEST(EffectLibrary, VariantsAreCachedByKeyAndWarmable) {
    TextureRef src = Texture::create(Image::create(4, 4, Color(0, 1, 0, 1)), "src");
    TextureRef a = apply_effect(src, "desaturate", {{"saturation", 0.0f}});
    // Parameters are rounded when the key is built, so a tiny difference, as from an animated
    // value, reuses the same texture.
    TextureRef b = apply_effect(src, "desaturate", {{"saturation", 0.0001f}});  // same rounded key
    TextureRef c = apply_effect(src, "desaturate", {{"saturation", 0.5f}});
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // An unknown name hands back the source itself, so a caller still has a picture to draw. Only
    // has_effect or prepare_effect tells that the name is missing.
    EXPECT_EQ(apply_effect(src, "no_such_effect"), src);
    EXPECT_EQ(apply_effect(nullptr, "greyscale"), nullptr);
    for (const char* name : {"middle_clip", "scroll_clip", "outer_glow", "title_glow"})
        EXPECT_TRUE(prepare_effect(name)) << name;
    EXPECT_TRUE(register_effect_alias("popup_glow_alias", "outer_glow"));
    EXPECT_TRUE(has_effect("popup_glow_alias"));
    EXPECT_FALSE(prepare_effect("missing"));
}

}  // namespace
}  // namespace veltmar
