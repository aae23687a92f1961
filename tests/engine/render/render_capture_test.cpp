#include <gtest/gtest.h>

#include "engine/render/draw_list.h"
#include "engine/render/font.h"
#include "engine/render/renderer.h"
#include "engine/render/rich_text.h"
#include "render_test_support.h"

namespace veltmar {
namespace {

constexpr Color CLEAR = Color::from_rgba8(20, 20, 20);
constexpr Color RED = Color(1, 0, 0);
constexpr Color BLUE = Color(0, 0, 1);

// "over" compositing of a straight-alpha colour on an opaque background.
Color over(Color top, Color under) {
    return {top.r * top.a + under.r * (1 - top.a), top.g * top.a + under.g * (1 - top.a),
            top.b * top.a + under.b * (1 - top.a), 1};
}

class CaptureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        renderer = create_offscreen_renderer(200, 200);
        ASSERT_NE(renderer, nullptr);
        renderer->set_canvas_size({200, 200});
    }
    Image render(const DrawList& list) {
        renderer->begin_frame(CLEAR);
        renderer->submit(list);
        renderer->end_frame();
        return renderer->capture();
    }
    std::unique_ptr<Renderer> renderer;
    DrawList list;
};

TEST_F(CaptureTest, LaterCommandsDrawOverEarlierOnes) {
    list.draw_rect({10, 10, 100, 100}, RED);
    list.draw_rect({60, 60, 100, 100}, BLUE);
    list.draw_rect({150, 10, 40, 40}, Color(0, 1, 0, 0.5f));
    Image img = render(list);
    ASSERT_EQ(img.width, 200);
    EXPECT_TRUE(test::near_color(img.get_pixel(30, 30), RED));
    EXPECT_TRUE(test::near_color(img.get_pixel(80, 80), BLUE));
    EXPECT_TRUE(test::near_color(img.get_pixel(150, 150), BLUE));
    EXPECT_TRUE(test::near_color(img.get_pixel(5, 5), CLEAR));
    EXPECT_TRUE(test::near_color(img.get_pixel(170, 30), over(Color(0, 1, 0, 0.5f), CLEAR)));
    // Rect edges land on whole pixels.
    EXPECT_TRUE(test::near_color(img.get_pixel(10, 10), RED));
    EXPECT_TRUE(test::near_color(img.get_pixel(9, 10), CLEAR));
}

TEST_F(CaptureTest, ClipRectsNestAndFollowTransforms) {
    list.push_transform(Transform2D::translation({50, 50}));
    list.push_clip_rect({0, 0, 60, 60});      // canvas 50..110
    list.push_clip_rect({40, 40, 100, 100});  // narrowed to canvas 90..110
    list.draw_rect({-50, -50, 200, 200}, RED);
    list.pop_clip_rect();
    list.draw_rect({0, 70, 10, 10}, BLUE);  // outside the outer clip: invisible
    list.pop_clip_rect();
    list.draw_rect({0, 100, 10, 10}, BLUE);  // unclipped again
    list.pop_transform();
    Image img = render(list);
    EXPECT_TRUE(test::near_color(img.get_pixel(100, 100), RED));
    EXPECT_TRUE(test::near_color(img.get_pixel(85, 85), CLEAR));
    EXPECT_TRUE(test::near_color(img.get_pixel(115, 100), CLEAR));
    EXPECT_TRUE(test::near_color(img.get_pixel(55, 125), CLEAR));
    EXPECT_TRUE(test::near_color(img.get_pixel(55, 155), BLUE));
    // An empty clip draws nothing at all.
    DrawList empty;
    empty.push_clip_rect({0, 0, 0, 10});
    empty.draw_rect({0, 0, 50, 50}, RED);
    EXPECT_TRUE(empty.empty());
}

TEST_F(CaptureTest, MissingTextureDrawsThePlaceholderPanel) {
    list.draw_texture_rect(nullptr, {20, 30, 80, 50});
    ASSERT_EQ(list.commands().size(), 1u);
    EXPECT_EQ(list.commands()[0].kind, DrawCommandKind::Placeholder);
    Image img = render(list);
    EXPECT_TRUE(test::near_color(img.get_pixel(60, 55), over(PLACEHOLDER_FILL, CLEAR)));
    Color border = over(PLACEHOLDER_BORDER, over(PLACEHOLDER_FILL, CLEAR));
    EXPECT_TRUE(test::near_color(img.get_pixel(20, 55), border));
    EXPECT_TRUE(test::near_color(img.get_pixel(60, 79), border));
    EXPECT_TRUE(test::near_color(img.get_pixel(60, 81), CLEAR));
}

TEST_F(CaptureTest, TexturesDrawRegionsFlippedAndModulated) {
    // Left half red, right half blue.
    Image img = Image::create(4, 2, RED);
    for (int y = 0; y < 2; ++y)
        for (int x = 2; x < 4; ++x) img.set_pixel(x, y, BLUE);
    TextureRef tex = Texture::create(img, "halves");
    TextureDraw how;
    how.filter = TextureFilter::Nearest;
    list.draw_texture_rect(tex, {0, 0, 40, 20}, how);
    how.flip_h = true;
    list.draw_texture_rect(tex, {0, 40, 40, 20}, how);
    TextureDraw region;
    region.src = {2, 0, 2, 2};  // the blue half only
    region.modulate = Color(1, 1, 1, 0.5f);
    list.draw_texture_rect(tex, {100, 0, 40, 40}, region);
    Image out = render(list);
    EXPECT_TRUE(test::near_color(out.get_pixel(5, 10), RED));
    EXPECT_TRUE(test::near_color(out.get_pixel(35, 10), BLUE));
    EXPECT_TRUE(test::near_color(out.get_pixel(5, 50), BLUE));
    EXPECT_TRUE(test::near_color(out.get_pixel(35, 50), RED));
    EXPECT_TRUE(test::near_color(out.get_pixel(105, 5), over(BLUE.with_alpha(0.5f), CLEAR), 4));
}

TEST_F(CaptureTest, NinePatchKeepsCornersAndStretchesTheMiddle) {
    // A 6x6 frame: 2-pixel red border, blue centre.
    Image img = Image::create(6, 6, RED);
    for (int y = 2; y < 4; ++y)
        for (int x = 2; x < 4; ++x) img.set_pixel(x, y, BLUE);
    const float margins[4] = {2, 2, 2, 2};
    TextureDraw how;
    how.filter = TextureFilter::Nearest;
    list.draw_nine_patch(Texture::create(img), {10, 10, 100, 60}, margins, true, how);
    list.draw_nine_patch(Texture::create(img), {10, 100, 100, 60}, margins, false, how);
    Image out = render(list);
    EXPECT_TRUE(test::near_color(out.get_pixel(11, 11), RED));
    EXPECT_TRUE(test::near_color(out.get_pixel(108, 68), RED));
    EXPECT_TRUE(test::near_color(out.get_pixel(13, 40), BLUE));  // the border stays 2 wide
    EXPECT_TRUE(test::near_color(out.get_pixel(60, 40), BLUE));
    EXPECT_TRUE(test::near_color(out.get_pixel(60, 130), CLEAR));  // no centre
    EXPECT_TRUE(test::near_color(out.get_pixel(60, 101), RED));
}

TEST_F(CaptureTest, NinePatchWhoseMarginsFillTheSourceLeavesNoGap) {
    // Margins of 4 on a 6-pixel picture shrink to 3 + 3: no middle is left in the source,
    // yet a taller destination must be covered (the meeting line stretches).
    Image img = Image::create(6, 6, RED);
    const float margins[4] = {4, 4, 4, 4};
    TextureDraw how;
    how.filter = TextureFilter::Nearest;
    list.draw_nine_patch(Texture::create(img), {10, 10, 100, 60}, margins, true, how);
    Image out = render(list);
    EXPECT_TRUE(test::near_color(out.get_pixel(60, 40), RED));
    EXPECT_TRUE(test::near_color(out.get_pixel(12, 40), RED));
    EXPECT_TRUE(test::near_color(out.get_pixel(60, 12), RED));
}

TEST_F(CaptureTest, ShapesCoverWhatTheyShould) {
    // A concave L: the notch stays empty.
    const Vector2 l_shape[] = {{10, 10}, {90, 10}, {90, 40}, {40, 40}, {40, 90}, {10, 90}};
    list.draw_colored_polygon(l_shape, RED);
    list.draw_circle({150, 50}, 30, BLUE);
    StyleBoxFlat box;
    box.bg_color = BLUE;
    box.set_border_width_all(4);
    box.border_color = RED;
    box.set_corner_radius_all(20);
    list.draw_style_box({110, 110, 80, 80}, box);
    list.draw_line({10, 150}, {90, 150}, RED, 4);
    Image out = render(list);
    EXPECT_TRUE(test::near_color(out.get_pixel(20, 80), RED));
    EXPECT_TRUE(test::near_color(out.get_pixel(80, 20), RED));
    EXPECT_TRUE(test::near_color(out.get_pixel(70, 70), CLEAR));
    EXPECT_TRUE(test::near_color(out.get_pixel(150, 50), BLUE));
    EXPECT_TRUE(test::near_color(out.get_pixel(125, 25), CLEAR));  // outside the circle
    EXPECT_TRUE(test::near_color(out.get_pixel(150, 150), BLUE));
    EXPECT_TRUE(test::near_color(out.get_pixel(150, 111), RED));    // top border
    EXPECT_TRUE(test::near_color(out.get_pixel(111, 111), CLEAR));  // rounded corner
    EXPECT_TRUE(test::near_color(out.get_pixel(50, 150), RED));
    EXPECT_TRUE(test::near_color(out.get_pixel(50, 155), CLEAR));
}

TEST_F(CaptureTest, BlendModesAndVertexColours) {
    list.draw_rect({0, 0, 100, 100}, Color(0.5f, 0.25f, 0, 1));
    list.set_blend_mode(BlendMode::Additive);
    list.draw_rect({0, 0, 50, 50}, Color(0.25f, 0.25f, 0.25f, 1));
    list.set_blend_mode(BlendMode::Normal);
    // One triangle list, red to blue across.
    const Vertex quad[] = {{{120, 0}, RED, {}}, {{200, 0}, BLUE, {}},  {{200, 80}, BLUE, {}},
                           {{120, 0}, RED, {}}, {{200, 80}, BLUE, {}}, {{120, 80}, RED, {}}};
    list.draw_triangles(quad);
    Image out = render(list);
    Color added = out.get_pixel(25, 25);
    EXPECT_TRUE(test::near_color(added, Color(0.75f, 0.5f, 0.25f, 1), 4))
        << added.r << " " << added.g << " " << added.b;
    EXPECT_TRUE(test::near_color(out.get_pixel(75, 75), Color(0.5f, 0.25f, 0, 1)));
    Color left = out.get_pixel(122, 40), right = out.get_pixel(198, 40);
    EXPECT_GT(left.r, 0.9f);
    EXPECT_GT(right.b, 0.9f);
    // Bad indices drop the call instead of reading past the vertices.
    const uint32_t bad[] = {0, 1, 9};
    DrawList other;
    other.draw_triangles(quad, bad);
    EXPECT_TRUE(other.empty());
}

TEST_F(CaptureTest, TextInksInsideItsBoxInItsColour) {
    TextStyle style;
    style.size = 32;
    style.color = Color(1, 1, 0);
    style.outline_size = 2;
    style.outline_color = Color(0, 0, 0);
    style.h_align = HAlign::Center;
    list.draw_text({0, 0, 200, 60}, "宗门◆›", style);
    Image out = render(list);
    int yellow = 0, dark = 0, outside = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 200; ++x) {
            Color c = out.get_pixel(x, y);
            bool inked = !test::near_color(c, CLEAR, 2);
            if (y >= 64 && inked) ++outside;
            if (test::near_color(c, style.color, 20)) ++yellow;
            if (c.r < 0.03f && c.g < 0.03f) ++dark;
        }
    }
    EXPECT_GT(yellow, 100);
    EXPECT_GT(dark, 50);  // the outline
    EXPECT_EQ(outside, 0);
    // Clipped text never inks outside its box.
    DrawList clipped;
    style.clip = true;
    clipped.draw_text({0, 100, 40, 20}, "宗门宗门宗门", style);
    Image c = render(clipped);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 200; ++x) {
            if (x >= 40 || y < 100 || y >= 120) {
                ASSERT_TRUE(test::near_color(c.get_pixel(x, y), CLEAR)) << x << "," << y;
            }
        }
    }
}

TEST_F(CaptureTest, CapturesWriteAsPng) {
    test::TempDir dir;
    list.draw_rect({0, 0, 200, 100}, BLUE);
    render(list);
    std::string path = dir.file("shot.png");
    ASSERT_TRUE(renderer->capture_png(path));
    Image back = image_decode_file(path);
    ASSERT_EQ(back.width, 200);
    EXPECT_TRUE(test::near_color(back.get_pixel(10, 10), BLUE));
    EXPECT_TRUE(test::near_color(back.get_pixel(10, 150), CLEAR));
    EXPECT_FALSE(create_null_renderer()->capture_png(dir.file("null.png")));
}

TEST(CanvasMapping, LetterboxesAndMapsBack) {
    CanvasMapping wide = CanvasMapping::fit({750, 1334}, {1500, 1334});
    EXPECT_FLOAT_EQ(wide.scale, 1.0f);
    EXPECT_EQ(wide.offset, Vector2(375, 0));
    CanvasMapping small = CanvasMapping::fit({750, 1334}, {375, 800});
    EXPECT_FLOAT_EQ(small.scale, 0.5f);
    EXPECT_EQ(small.offset, Vector2(0, 66));
    Vector2 p{300, 500};
    Vector2 back = small.output_to_canvas(small.canvas_to_output(p));
    EXPECT_NEAR(back.x, p.x, 1e-3);
    EXPECT_NEAR(back.y, p.y, 1e-3);

    // Bars stay clear; the canvas is drawn scaled inside them.
    auto r = create_offscreen_renderer(375, 800);
    ASSERT_NE(r, nullptr);
    DrawList list;
    list.draw_rect({0, 0, 750, 1334}, RED);
    r->begin_frame(CLEAR);
    r->submit(list);
    r->end_frame();
    Image img = r->capture();
    EXPECT_TRUE(test::near_color(img.get_pixel(100, 30), CLEAR));
    EXPECT_TRUE(test::near_color(img.get_pixel(100, 70), RED));
    EXPECT_TRUE(test::near_color(img.get_pixel(100, 790), CLEAR));
}

TEST(WindowRenderer, DrawsAndCapturesUnderTheOffscreenVideoDriver) {
    WindowOptions options;
    options.width = 150;
    options.height = 267;
    options.prefer_software = true;
    auto r = create_window_renderer(options);
    if (!r) GTEST_SKIP() << "no video driver";
    r->set_capture_enabled(true);
    EXPECT_EQ(r->kind(), RendererKind::Window);
    EXPECT_NEAR(r->mapping().scale, 0.2f, 1e-3);
    DrawList list;
    list.draw_rect({0, 0, 375, 1334}, RED);
    r->begin_frame(CLEAR);
    r->submit(list);
    r->end_frame();
    Image img = r->capture();
    ASSERT_EQ(img.width, 150);
    EXPECT_TRUE(test::near_color(img.get_pixel(30, 100), RED));
    EXPECT_TRUE(test::near_color(img.get_pixel(120, 100), CLEAR));
    Vector2 canvas = r->window_to_canvas({75, 0});
    EXPECT_NEAR(canvas.x, 375, 1);
}

TEST(NullRenderer, CountsWithoutPixels) {
    auto r = create_null_renderer();
    DrawList list;
    list.draw_rect({0, 0, 10, 10}, RED);
    list.draw_circle({50, 50}, 10, RED);
    r->begin_frame();
    r->submit(list);
    r->end_frame();
    EXPECT_EQ(r->last_frame_stats().commands, 2);
    EXPECT_GT(r->last_frame_stats().triangles, 2);
    EXPECT_TRUE(r->capture().empty());
    EXPECT_EQ(r->kind(), RendererKind::Null);
}

}  // namespace
}  // namespace veltmar
