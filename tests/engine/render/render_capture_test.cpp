#include <gtest/gtest.h>

#include <cmath>
#include <future>

#include "engine/effects/spotlight_mask.h"
#include "engine/render/draw_list.h"
#include "engine/render/font.h"
#include "engine/render/renderer.h"
#include "engine/render/rich_text.h"
#include "platform/clock.h"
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

// A window leaves out a picture still decoding and says so, so that its next frame is
// presented; an off-screen renderer (captures, tests) waits for the pixels.
TEST_F(CaptureTest, APictureStillDecodingIsLeftOutOnlyWhereNotWaitedFor) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    TextureRef later = Texture::create_later(20, 20, "later", [released] {
        released.wait();
        return Image::create(20, 20, RED);
    });
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->size(), Vector2(20, 20));
    list.draw_texture(later, {10, 10});
    renderer->set_waits_for_pictures(false);
    // A worker may hold it already or not: either way it is not in.
    Image shown = render(list);
    EXPECT_FALSE(later->ready());
    EXPECT_TRUE(test::near_color(shown.get_pixel(15, 15), CLEAR));
    EXPECT_TRUE(renderer->frame_lacked_pictures());
    release.set_value();
    later->image();
    ASSERT_TRUE(later->ready());
    EXPECT_TRUE(test::near_color(render(list).get_pixel(15, 15), RED));
    EXPECT_FALSE(renderer->frame_lacked_pictures());

    // Waiting, a picture nobody decoded yet is made for the frame that draws it.
    renderer->set_waits_for_pictures(true);
    DrawList waited;
    waited.draw_texture(
        Texture::create_later(20, 20, "waited", [] { return Image::create(20, 20, BLUE); }),
        {10, 10});
    EXPECT_TRUE(test::near_color(render(waited).get_pixel(15, 15), BLUE));
    EXPECT_FALSE(renderer->frame_lacked_pictures());
}

// The tutorial's shade: dim everywhere but the focus, the same dim on both sides of the
// square about the focus where its drawn fan meets the plain rectangles, and no triangle far
// from the focus (a fan over the whole window cost a software renderer most of a frame).
TEST_F(CaptureTest, TheSpotlightShadeRasterisesOnlyAboutItsFocus) {
    SpotlightMask mask;
    mask.viewport_size = {200, 200};
    mask.focus_center = {60, 80};
    mask.focus_radius = 30;
    mask.feather_width = 10;
    mask.dim_color = Color(0, 0, 0, 0.5f);
    mask.on_draw(list);
    for (const DrawCommand& c : list.commands()) {
        if (c.kind == DrawCommandKind::Rect) continue;
        for (uint32_t i = 0; i < c.vertex_count; ++i) {
            const Vector2 p = list.vertices()[c.vertex_offset + i].position;
            EXPECT_LE(std::fabs(p.x - 60), 31.5f);
            EXPECT_LE(std::fabs(p.y - 80), 31.5f);
        }
    }
    const Image img = render(list);
    const Color dim = over(Color(0, 0, 0, 0.5f), CLEAR);
    struct Probe {
        int x, y;
        bool dimmed;
    };
    const Probe probes[] = {{60, 80, false}, {5, 5, true},    {195, 195, true}, {90, 49, true},
                            {92, 80, true},  {29, 111, true}, {28, 80, true},   {60, 113, true},
                            {84, 104, true}, {120, 80, true}};
    for (const Probe& p : probes) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_TRUE(test::near_color(img.get_pixel(p.x, p.y), p.dimmed ? dim : CLEAR, 3));
    }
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

// An opaque picture drawn opaque is copied without blending on the software backend: scaled,
// turned, tinted or over half-transparent ground, every pixel is the one blending gives, and
// a picture that is not wholly opaque, or drawn faded, still blends.
TEST_F(CaptureTest, OpaqueTexturesCopiedUnblendedGiveTheBlendedPixels) {
    Image img = Image::create(37, 23, RED);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            img.set_pixel(x, y, Color((x * 7 % 37) / 37.0f, (y * 5 % 23) / 23.0f, 0.3f));
    TextureRef opaque = Texture::create(img, "opaque pattern");
    img.set_pixel(0, 0, Color(1, 1, 1, 0.5f));
    TextureRef holed = Texture::create(img, "pattern with one soft pixel");
    list.draw_rect({0, 0, 200, 200}, Color(0.2f, 0.6f, 0.4f, 0.5f));
    list.draw_texture_rect(opaque, {3.3f, 4.7f, 151.2f, 71.9f});  // scaled
    TextureDraw tinted;
    tinted.modulate = Color(0.9f, 0.5f, 0.7f, 1);
    tinted.filter = TextureFilter::Nearest;
    list.draw_texture_rect(opaque, {20, 90, 60, 30}, tinted);
    list.draw_texture_rect(holed, {100, 90, 60, 30});
    list.push_transform(Transform2D::make({60, 150}, 0.4f, {1.3f, 0.8f}));  // turned
    list.draw_texture_rect(opaque, {-30, -15, 60, 30});
    list.pop_transform();
    list.draw_rect({0, 180, 10, 10}, BLUE);  // so that the faded copy is a batch of its own
    TextureDraw faded;
    faded.modulate = Color(1, 1, 1, 0.6f);
    list.draw_texture_rect(opaque, {120, 130, 70, 40}, faded);

    const Image unblended = render(list);
    const int copies = renderer->last_frame_stats().unblended_batches;
    renderer->set_opaque_textures_unblended(false);
    const Image blended = render(list);
    renderer->set_opaque_textures_unblended(true);
    EXPECT_EQ(copies, 3) << "the scaled, the tinted and the turned copy";
    EXPECT_EQ(renderer->last_frame_stats().unblended_batches, 0);
    ASSERT_EQ(unblended.pixels.size(), blended.pixels.size());
    EXPECT_TRUE(unblended.pixels == blended.pixels);
}

// A quad that scales a whole picture is drawn from a copy stretched once to its size: over
// many sizes and places, tinted, faded, opaque or not, in the window, past its edge and cut
// by a clip inside it, the pixels are the ones stretching at every draw gives, frame after
// frame.
TEST_F(CaptureTest, KeptStretchedCopiesGiveTheStretchedPixels) {
    renderer->set_draws_changes_only(false);  // each frame whole: its copies counted
    Image img = Image::create(37, 23, RED);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            img.set_pixel(x, y,
                          Color((x * 7 % 37) / 37.0f, (y * 5 % 23) / 23.0f, 0.3f,
                                (x + y) % 3 == 0 ? 0.4f : 1.0f));
    TextureRef soft = Texture::create(img, "soft pattern");
    Image solid = Image::create(19, 31, BLUE);
    for (int y = 0; y < 31; ++y) solid.set_pixel(y % 19, y, Color(0.9f, 0.8f, 0.1f));
    TextureRef opaque = Texture::create(solid, "opaque pattern");
    list.draw_rect({0, 0, 200, 200}, Color(0.2f, 0.6f, 0.4f, 0.5f));
    uint32_t seed = 7;
    auto next = [&seed](float range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) * range;
    };
    for (int i = 0; i < 60; ++i) {
        TextureDraw how;
        if (i % 3 == 1) how.modulate = Color(0.9f, 0.5f, 0.7f, 1);
        if (i % 3 == 2) how.modulate = Color(1, 1, 1, 0.6f);
        const Rect2 at{next(190) - 10, next(190) - 10, 3 + next(120), 3 + next(120)};
        list.draw_texture_rect(i % 2 ? soft : opaque, at, how);
        list.draw_rect({next(200), next(200), 2, 2}, RED);  // each copy a batch of its own
    }
    list.draw_texture_rect(soft, {10.5f, 10.25f, 37, 23});  // its own size: no copy kept
    // Cut by a clip inside the window: SDL stretches the part of the picture the clip
    // leaves, and so is the copy kept of it.
    list.push_clip_rect({40, 40, 100, 100});
    const Rect2 cut[] = {{30, 50, 50, 40}, {100, 60, 60, 50}, {50, 30, 40, 50}, {60, 120, 50, 40}};
    for (const Rect2& at : cut) {
        list.draw_texture_rect(soft, at);
        list.draw_rect({at.position.x + 12, at.position.y + 12, 2, 2}, RED);
    }
    list.pop_clip_rect();
    for (int i = 0; i < 24; ++i) {
        TextureDraw how;
        if (i % 3 == 1) how.modulate = Color(0.9f, 0.5f, 0.7f, 1);
        if (i % 3 == 2) how.modulate = Color(1, 1, 1, 0.6f);
        const Rect2 at{next(150) + 5, next(150) + 5, 8 + next(60), 8 + next(60)};
        list.push_clip_rect({at.position.x + next(at.size.x / 2),
                             at.position.y + next(at.size.y / 2), 4 + next(at.size.x),
                             4 + next(at.size.y)});
        list.draw_texture_rect(i % 2 ? soft : opaque, at, how);
        list.pop_clip_rect();
        list.draw_rect({next(200), next(200), 2, 2}, RED);
    }

    const Image first = render(list);
    const Image again = render(list);  // the kept copies now
    const int kept = renderer->last_frame_stats().stretched_copies;
    renderer->set_stretched_copies_kept(false);
    const Image stretched = render(list);
    renderer->set_stretched_copies_kept(true);
    EXPECT_GT(kept, 50 + 4 + 20) << "copies in the window, past its edge and cut by a clip";
    EXPECT_EQ(renderer->last_frame_stats().stretched_copies, 0);
    ASSERT_EQ(stretched.pixels.size(), first.pixels.size());
    EXPECT_TRUE(first.pixels == stretched.pixels);
    EXPECT_TRUE(again.pixels == stretched.pixels);
}

// A card's picture is drawn smaller than itself from its stretched copy: it holds no whole
// upload of its pixels for that. Drawn at its own size too, it is uploaded then and drawn
// right; once only the small draw is left, the upload goes within a few seconds (the
// pixels stay in the texture) and a later full-size draw uploads it again, drawn right.
TEST_F(CaptureTest, APictureDrawnOnlySmallHoldsNoWholeUpload) {
    renderer->set_draws_changes_only(false);  // each frame whole, every copy used
    Image img = Image::create(120, 110);
    for (int y = 0; y < 110; ++y)
        for (int x = 0; x < 120; ++x)
            img.set_pixel(x, y,
                          Color((x * 3 % 120) / 120.0f, (y * 7 % 110) / 110.0f, 0.5f,
                                (x / 10 + y / 10) % 2 ? 1.0f : 0.5f));
    TextureRef card = Texture::create(img, "card portrait");
    DrawList small;
    small.draw_rect({0, 0, 200, 200}, Color(0.1f, 0.2f, 0.4f, 1));
    small.draw_texture_rect(card, {10, 20, 60, 55});
    DrawList both = small;
    both.draw_texture_rect(card, {70, 80, 120, 110});
    const size_t copy_bytes = size_t{60} * 55 * 4, whole_bytes = size_t{120} * 110 * 4;

    int uploads = 0;
    for (int f = 0; f < 3; ++f) {
        render(small);
        uploads += renderer->last_frame_stats().texture_uploads;
        EXPECT_EQ(renderer->last_frame_stats().stretched_copies, 1);
    }
    EXPECT_EQ(uploads, 0);
    EXPECT_EQ(renderer->held_pixel_bytes(), copy_bytes) << "the copy alone";

    const Image after_small = render(both);
    EXPECT_EQ(renderer->last_frame_stats().texture_uploads, 1);
    EXPECT_EQ(renderer->held_pixel_bytes(), copy_bytes + whole_bytes);
    // Ten seconds of the small draw alone.
    for (int f = 0; f < 600; ++f) render(small);
    EXPECT_EQ(renderer->held_pixel_bytes(), copy_bytes) << "the upload let go";
    const Image again = render(both);
    EXPECT_EQ(renderer->last_frame_stats().texture_uploads, 1);

    SetUp();
    const Image fresh = render(both);
    ASSERT_EQ(fresh.pixels.size(), after_small.pixels.size());
    EXPECT_TRUE(after_small.pixels == fresh.pixels);
    EXPECT_TRUE(again.pixels == fresh.pixels);
}

// A picture let go (its screen closed) takes its upload and its stretched copies with it at
// the end of the next frame, not seconds later: a loading's screens drawn ahead and let go
// left 14 MB of copies behind.
TEST_F(CaptureTest, APictureLetGoTakesItsUploadAndCopiesWithIt) {
    renderer->set_draws_changes_only(false);
    TextureRef card =
        Texture::create(Image::create(120, 110, Color(0.3f, 0.6f, 0.2f, 0.8f)), "card portrait");
    TextureRef kept =
        Texture::create(Image::create(40, 30, Color(0.9f, 0.1f, 0.2f, 0.7f)), "still shown");
    DrawList shown;
    shown.draw_rect({0, 0, 200, 200}, Color(0.1f, 0.2f, 0.4f, 1));
    shown.draw_texture_rect(kept, {0, 0, 40, 30});
    DrawList both = shown;
    both.draw_texture_rect(card, {10, 20, 60, 55});
    both.draw_texture_rect(card, {70, 80, 120, 110});
    render(both);
    const size_t kept_bytes = size_t{40} * 30 * 4;
    EXPECT_EQ(renderer->held_pixel_bytes(), kept_bytes + size_t{60} * 55 * 4 + 120 * 110 * 4);
    both = DrawList{};
    card.reset();
    render(shown);
    EXPECT_EQ(renderer->held_pixel_bytes(), kept_bytes) << "held for a picture gone";
    // What is still shown stays.
    render(shown);
    EXPECT_EQ(renderer->last_frame_stats().texture_uploads, 0);
    EXPECT_EQ(renderer->held_pixel_bytes(), kept_bytes);
}

// Dropping them is the renderer's own housekeeping: what a frame's share leaves waits for the
// next frame's end, and no frames of a seeded run's own are asked for it (a slow machine got
// one more frame after the founding than a fast one, and its replay told another story).
TEST_F(CaptureTest, PicturesLetGoAskNoFramesOfTheRunsOwn) {
    renderer->set_draws_changes_only(false);
    std::vector<TextureRef> many;
    DrawList all;
    for (int i = 0; i < 4000; ++i) {
        many.push_back(Texture::create(Image::create(2, 2, Color(0.5f, 0.5f, 0.5f, 1)), "dot"));
        all.draw_texture_rect(many.back(), {float(i % 100) * 2, float(i / 100) * 2, 2, 2});
    }
    render(all);
    all = DrawList{};
    many.clear();
    platform::take_work_left();
    DrawList none;
    for (int frame = 0; frame < 40 && renderer->held_pixel_bytes() > 0; ++frame) {
        render(none);
        EXPECT_FALSE(platform::take_work_left()) << "frame " << frame;
    }
    EXPECT_EQ(renderer->held_pixel_bytes(), 0u) << "all dropped within the frames after";
}

// An added glow that scales its picture is blitted from a kept copy with its blend and its
// fading: over a backdrop it adds the light the per-pixel path adds (that path samples the
// nearest texel, the copy is filtered, so they agree about each glow's middle and, to a
// tenth, its sum, not texel for texel) and nothing outside the glows; past the window's edge
// it shows the very pixels of its part inside.
TEST_F(CaptureTest, AddedGlowsFromKeptCopiesAddWhatTheyAdd) {
    renderer->set_draws_changes_only(false);  // each frame whole: its copies counted
    Image img = Image::create(48, 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 48; ++x) {
            const float dx = (x - 23.5f) / 24, dy = (y - 11.5f) / 12;
            const float a = std::max(0.0f, 1 - std::sqrt(dx * dx + dy * dy));
            img.set_pixel(x, y, Color(1, 0.8f, 0.3f, a));
        }
    TextureRef glow = Texture::create(img, "soft glow");
    const Color backdrop(0.1f, 0.2f, 0.4f, 1);
    auto glows = [&](std::initializer_list<std::pair<Rect2, float>> places) {
        DrawList out;
        out.draw_rect({0, 0, 200, 200}, backdrop);
        for (const auto& [at, fade] : places) {
            out.set_blend_mode(BlendMode::Additive);
            TextureDraw how;
            how.modulate = Color(1, 1, 1, fade);
            out.draw_texture_rect(glow, at, how);
            out.set_blend_mode(BlendMode::Normal);
            out.draw_rect({0, 195, 2, 2}, RED);  // each glow a batch of its own
        }
        return out;
    };
    const Rect2 inside[] = {{20, 20, 90, 45}, {100, 110, 90, 70}};
    const DrawList two = glows({{inside[0], 1.0f}, {inside[1], 0.5f}});
    const Image first = render(two);
    const Image kept = render(two);
    EXPECT_EQ(renderer->last_frame_stats().stretched_copies, 2);
    renderer->set_stretched_copies_kept(false);
    const Image sampled = render(two);
    renderer->set_stretched_copies_kept(true);
    EXPECT_TRUE(kept.pixels == first.pixels) << "the copy made in the first frame";
    auto light = [&](const Image& out, Rect2 at) {
        double sum = 0;
        for (int y = static_cast<int>(at.position.y); y < static_cast<int>(at.end().y); ++y)
            for (int x = static_cast<int>(at.position.x); x < static_cast<int>(at.end().x); ++x) {
                const Color c = out.get_pixel(x, y);
                sum += (c.r - backdrop.r) + (c.g - backdrop.g) + (c.b - backdrop.b);
            }
        return sum;
    };
    for (const Rect2& at : inside) {
        SCOPED_TRACE(std::to_string(at.position.x) + "," + std::to_string(at.position.y));
        const double added = light(sampled, at);
        EXPECT_GT(added, 100.0);
        EXPECT_NEAR(light(kept, at), added, added * 0.1);
        const Vector2 mid = at.center();
        EXPECT_TRUE(test::near_color(
            kept.get_pixel(static_cast<int>(mid.x), static_cast<int>(mid.y)),
            sampled.get_pixel(static_cast<int>(mid.x), static_cast<int>(mid.y)), 6));
    }
    EXPECT_TRUE(test::near_color(kept.get_pixel(5, 150), backdrop, 1));

    // Past the left edge: the part inside is the same glow's, moved.
    render(glows({{{-30, 60, 110, 60}, 0.7f}}));
    const Image cut = render(glows({{{-30, 60, 110, 60}, 0.7f}}));
    EXPECT_EQ(renderer->last_frame_stats().stretched_copies, 1);
    const Image whole = render(glows({{{50, 60, 110, 60}, 0.7f}}));
    for (int y = 55; y < 125; ++y)
        for (int x = 0; x < 85; ++x)
            ASSERT_TRUE(cut.get_pixel(x, y) == whole.get_pixel(x + 80, y)) << x << "," << y;
}

// The kept copies are bounded in pixels: copies earlier frames left make room for the frame's
// own, so a frame gives the pixels it gives on a fresh renderer, whatever came before it.
TEST_F(CaptureTest, StretchedCopiesOfEarlierFramesMakeRoomForTheFramesOwn) {
    Image img = Image::create(40, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) img.set_pixel(x, y, Color(1, 0.7f, 0.2f, (x % 7) / 6.0f));
    TextureRef picture = Texture::create(img, "soft bars");
    auto frame = [&](const std::vector<Rect2>& places) {
        DrawList out;
        out.draw_rect({0, 0, 200, 200}, Color(0.1f, 0.2f, 0.4f, 1));
        for (const Rect2& at : places) {
            out.set_blend_mode(BlendMode::Additive);
            out.draw_texture_rect(picture, at);
            out.set_blend_mode(BlendMode::Normal);
            out.draw_rect({0, 195, 2, 2}, RED);  // each quad a batch of its own
        }
        return out;
    };
    const DrawList glow = frame({Rect2{5, 5, 190, 190}});
    const Image fresh = render(glow);
    SetUp();
    // Smaller copies of many sizes fill the budget (8 M pixels), a frame at a time.
    for (int f = 0; f < 6; ++f) {
        std::vector<Rect2> sizes;
        for (int i = 0; i < 80; ++i)
            sizes.push_back({0, 0, 170.0f - static_cast<float>(i % 20), 160.0f - f * 4 - i / 20});
        render(frame(sizes));
    }
    const Image after = render(glow);
    EXPECT_EQ(renderer->last_frame_stats().stretched_copies, 1);
    EXPECT_TRUE(after.pixels == fresh.pixels);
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

// Margins that use up the source's height leave no middle row: a taller destination shows the
// whole picture stretched, top half over bottom half, not one row of it drawn as a band.
TEST_F(CaptureTest, NinePatchWithNoMiddleStretchesTheWholePicture) {
    Image img = Image::create(6, 6, RED);
    for (int y = 3; y < 6; ++y)
        for (int x = 0; x < 6; ++x) img.set_pixel(x, y, BLUE);
    const float margins[4] = {1, 4, 1, 4};
    TextureDraw how;
    how.filter = TextureFilter::Nearest;
    list.draw_nine_patch(Texture::create(img), {10, 10, 100, 60}, margins, true, how);
    Image out = render(list);
    for (int x : {12, 60, 107}) {
        EXPECT_TRUE(test::near_color(out.get_pixel(x, 25), RED)) << x;
        EXPECT_TRUE(test::near_color(out.get_pixel(x, 55), BLUE)) << x;
    }
}

// A frame drawn narrower and lower than its margins shows its whole picture squeezed: the
// middle stays between the sides (dropping it joined the left edge to the right one).
TEST_F(CaptureTest, NinePatchSmallerThanItsMarginsKeepsItsMiddle) {
    constexpr Color GREEN = Color(0, 1, 0);
    // Columns: 4 red, 4 green, 4 blue; rows likewise cut by the same margins.
    Image img = Image::create(12, 12, RED);
    for (int y = 0; y < 12; ++y)
        for (int x = 4; x < 12; ++x) img.set_pixel(x, y, x < 8 ? GREEN : BLUE);
    const float margins[4] = {4, 4, 4, 4};
    TextureDraw how;
    how.filter = TextureFilter::Nearest;
    list.push_transform(Transform2D::make({0, 0}, 0.0f, {10, 10}));
    list.draw_nine_patch(Texture::create(img), {1, 1, 6, 6}, margins, true, how);
    list.pop_transform();
    Image out = render(list);
    // 60 output pixels across: a fifth red, a third green, the rest blue, in order.
    EXPECT_TRUE(test::near_color(out.get_pixel(14, 40), RED));
    EXPECT_TRUE(test::near_color(out.get_pixel(40, 40), GREEN));
    EXPECT_TRUE(test::near_color(out.get_pixel(66, 40), BLUE));
}

// A scaled frame puts its slices' joins between pixels: whatever the scale and place, no
// row or column between them shows what lies under the frame.
TEST_F(CaptureTest, ScaledNinePatchLeavesNoSeam) {
    Image img = Image::create(8, 8, RED);
    const float margins[4] = {3, 3, 3, 3};
    for (const float scale : {0.95f, 0.9267f, 0.8333f, 1.07f}) {
        for (const float at : {0.0f, 0.3f, 0.55f, 0.8f}) {
            list.clear();
            list.push_transform(Transform2D::make({at, at * 1.7f}, 0.0f, {scale, scale}));
            list.draw_nine_patch(Texture::create(img), {10.2f, 9.6f, 150.7f, 141.3f}, margins, true,
                                 TextureDraw());
            list.pop_transform();
            const Image out = render(list);
            // The frame's inside, a pixel clear of its outer edges.
            const int x0 = static_cast<int>(std::ceil(at + 10.2f * scale)) + 1;
            const int x1 = static_cast<int>((at + 160.9f * scale)) - 1;
            const int y0 = static_cast<int>(std::ceil(at * 1.7f + 9.6f * scale)) + 1;
            const int y1 = static_cast<int>((at * 1.7f + 150.9f * scale)) - 1;
            int gaps = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    if (!test::near_color(out.get_pixel(x, y), RED, 8)) ++gaps;
            EXPECT_EQ(gaps, 0) << "scale " << scale << " at " << at;
        }
    }
}

// Pictures stacked edge to edge (a popup's middle slices) leave no row between them at a
// scale that puts their joins between pixels.
// The rows not red down the middle of five red strips, 31.5 high from (10, 10), drawn at
// `scale` from (0.3, 0.55).
int seam_rows(const Image& out, float scale) {
    const int y0 = static_cast<int>(std::ceil(0.55f + 10 * scale)) + 1;
    const int y1 = static_cast<int>(0.55f + (10 + 31.5f * 5) * scale) - 1;
    const int x = static_cast<int>(0.3f + 80 * scale);
    int gaps = 0;
    for (int y = y0; y < y1; ++y)
        if (!test::near_color(out.get_pixel(x, y), RED, 8)) ++gaps;
    return gaps;
}

TEST_F(CaptureTest, ScaledPicturesLaidEdgeToEdgeLeaveNoSeam) {
    Image img = Image::create(8, 8, RED);
    for (const float scale : {0.6f, 0.9267f, 0.8333f}) {
        list.clear();
        list.push_transform(Transform2D::make({0.3f, 0.55f}, 0.0f, {scale, scale}));
        for (int i = 0; i < 5; ++i)
            list.draw_texture_rect(Texture::create(img), {10, 10 + 31.5f * i, 150, 31.5f});
        list.pop_transform();
        EXPECT_EQ(seam_rows(render(list), scale), 0) << "scale " << scale;
    }
}

// Parts of a large sheet keep each corner's own whole pixel (only a large picture drawn
// whole keeps one size wherever it sits): laid edge to edge they still leave no seam.
TEST_F(CaptureTest, PartsOfALargeSheetLaidEdgeToEdgeLeaveNoSeam) {
    TextureRef sheet = Texture::create(Image::create(1000, 1000, RED), "large sheet");
    for (const float scale : {0.6f, 0.9267f, 0.8333f}) {
        list.clear();
        list.push_transform(Transform2D::make({0.3f, 0.55f}, 0.0f, {scale, scale}));
        for (int i = 0; i < 5; ++i) {
            TextureDraw how;
            how.src = {0, 200.0f * i, 1000, 200};
            list.draw_texture_rect(sheet, {10, 10 + 31.5f * i, 150, 31.5f}, how);
        }
        list.pop_transform();
        EXPECT_EQ(seam_rows(render(list), scale), 0) << "scale " << scale;
    }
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

// The cached look of a style box is one textured quad; its pixels must match the box's
// triangles wherever it lands, at the canvas scale or a window's.
TEST(StyleBoxCache, CachedBoxesMatchTheirTriangles) {
    struct Case {
        const char* name;
        Vector2 position;
        Vector2 size;
        float radius;
        float border;
        float shadow;
        bool center;
        Color bg;
        Color modulate;
    };
    const Case cases[] = {
        {"plain rounded",
         {10, 10},
         {72, 24},
         4,
         0,
         0,
         true,
         Color(0.3f, 0.27f, 0.24f),
         {1, 1, 1, 1}},
        {"fractional place", {10.3f, 40.6f}, {61.5f, 23.25f}, 6, 0, 0, true, RED, {1, 1, 1, 1}},
        {"half pixels", {100.5f, 10.5f}, {40, 30}, 8, 2, 0, true, BLUE, {1, 1, 1, 1}},
        {"border only", {20, 90}, {60, 40}, 10, 3, 0, false, RED, {1, 1, 1, 1}},
        {"square translucent",
         {110, 60},
         {50, 20},
         0,
         1,
         0,
         true,
         Color(0, 1, 0, 0.5f),
         {1, 1, 1, 1}},
        {"shadowed", {120, 120}, {50, 40}, 6, 1, 5, true, Color(0.9f, 0.8f, 0.6f), {1, 1, 1, 1}},
        {"tinted and faded",
         {20, 150},
         {70, 30},
         5,
         2,
         0,
         true,
         Color(0.8f, 0.8f, 0.8f),
         Color(1, 0.5f, 0.5f, 0.6f)},
        {"radius past the size", {150, 10}, {20, 8}, 30, 0, 0, true, BLUE, {1, 1, 1, 1}},
    };
    for (Vector2 output : {Vector2{200, 200}, Vector2{300, 330}}) {
        auto renderer =
            create_offscreen_renderer(static_cast<int>(output.x), static_cast<int>(output.y));
        ASSERT_NE(renderer, nullptr);
        renderer->set_canvas_size({200, 200});
        for (const Case& c : cases) {
            auto draw = [&](bool cached) {
                set_style_box_cache_enabled(cached);
                StyleBoxFlat box;
                box.bg_color = c.bg;
                box.draw_center = c.center;
                box.set_border_width_all(c.border);
                box.border_color = Color(0.95f, 0.85f, 0.4f);
                box.set_corner_radius_all(c.radius);
                box.shadow_size = c.shadow;
                box.shadow_offset = c.shadow > 0 ? Vector2{2, 2} : Vector2{};
                DrawList list;
                list.set_text_raster_scale(renderer->mapping().scale);
                list.set_modulate(c.modulate);
                list.push_transform(Transform2D::translation(c.position));
                list.draw_style_box({{0, 0}, c.size}, box);
                renderer->begin_frame(CLEAR);
                renderer->submit(list);
                renderer->end_frame();
                return std::pair{renderer->capture(), list.commands().size() == 1 &&
                                                          list.commands()[0].texture != nullptr};
            };
            auto [triangles, was_copy] = draw(false);
            EXPECT_FALSE(was_copy);
            auto [cached, is_copy] = draw(true);
            EXPECT_TRUE(is_copy) << c.name;
            ASSERT_EQ(cached.width, triangles.width);
            // SDL's own triangles snap to whole pixels where the raster keeps the sub-pixel
            // place: on whole pixels every pixel of either picture has a close match within
            // a pixel of it in the other; anywhere, the inks cover the same area.
            auto unmatched = [](const Image& a, const Image& b) {
                int count = 0;
                for (int y = 0; y < a.height; ++y)
                    for (int x = 0; x < a.width; ++x) {
                        int best = 255;
                        for (int dy = -1; dy <= 1; ++dy)
                            for (int dx = -1; dx <= 1; ++dx) {
                                if (!b.contains(x + dx, y + dy)) continue;
                                int d = 0;
                                for (int k = 0; k < 3; ++k)
                                    d = std::max(
                                        d, std::abs(a.pixel(x, y)[k] - b.pixel(x + dx, y + dy)[k]));
                                best = std::min(best, d);
                            }
                        count += best > 96;
                    }
                return count;
            };
            // Opaque where anything was drawn over the background.
            auto inked = [](const Image& img) {
                Image out = Image::create(img.width, img.height);
                for (size_t i = 0; i < img.pixels.size(); i += 4)
                    for (int k = 0; k < 3; ++k)
                        if (std::abs(img.pixels[i + k] - 20) > 24) out.pixels[i + 3] = 255;
                return out;
            };
            auto ink = [](const Image& img) {
                double sum = 0;
                for (size_t i = 0; i < img.pixels.size(); i += 4)
                    for (int k = 0; k < 3; ++k) sum += std::abs(img.pixels[i + k] - 20);
                return sum;
            };
            const bool whole = output.x == 200 && c.position.x == std::floor(c.position.x) &&
                               c.position.y == std::floor(c.position.y);
            if (whole) {
                // SDL's corners come out a little lopsided: a stray pixel or two.
                EXPECT_LE(unmatched(cached, triangles), 4) << c.name;
                EXPECT_LE(unmatched(triangles, cached), 4) << c.name;
            }
            Rect2i a = image_opaque_bounds(inked(cached)),
                   b = image_opaque_bounds(inked(triangles));
            EXPECT_LE(std::abs(a.x - b.x) + std::abs(a.y - b.y), 2) << c.name << " at " << output.x;
            EXPECT_LE(std::abs(a.w - b.w) + std::abs(a.h - b.h), 2) << c.name << " at " << output.x;
            EXPECT_NEAR(ink(cached) / ink(triangles), 1.0, 0.05) << c.name << " at " << output.x;
        }
    }
    set_style_box_cache_enabled(true);
}

TEST(StyleBoxCache, ReusesOneTextureAndStaysBounded) {
    StyleBoxFlat box;
    box.set_corner_radius_all(4);
    DrawList a, b;
    a.draw_style_box({10, 10, 50, 20}, box);
    b.draw_style_box({10, 10, 50, 20}, box);
    ASSERT_EQ(a.commands().size(), 1u);
    EXPECT_TRUE(a.same_as(b));  // the window skips unchanged frames by this
    // A box growing every frame makes a new look each time; the oldest go.
    for (int i = 0; i < 1500; ++i) a.draw_style_box({0, 0, 4.0f + i * 0.25f, 6}, box);
    EXPECT_LE(style_box_cache_size(), 1024u);
    // Sizes no raster could hold go to the triangles, without a crash.
    const size_t before = style_box_cache_size();
    DrawList odd;
    odd.draw_style_box({0, 0, std::nanf(""), 10}, box);
    odd.draw_style_box({0, 0, 1e30f, 10}, box);
    EXPECT_EQ(style_box_cache_size(), before);
    // Turned or zoomed boxes keep their triangles.
    DrawList turned;
    turned.push_transform(Transform2D::make({50, 50}, 0.3f));
    turned.draw_style_box({0, 0, 50, 20}, box);
    ASSERT_EQ(turned.commands().size(), 1u);
    EXPECT_EQ(turned.commands()[0].texture, nullptr);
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
    // Lines are drawn in their colour times the modulate: half faded, the fill blends half
    // over the half-faded outline.
    DrawList faded;
    faded.set_modulate(Color(1, 1, 1, 0.5f));
    faded.draw_text({0, 0, 200, 60}, "宗门◆›", style);
    Image half = render(faded);
    int blended = 0, full = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 200; ++x) {
            if (!test::near_color(out.get_pixel(x, y), style.color, 2)) continue;
            ++full;
            blended += test::near_color(
                half.get_pixel(x, y),
                over(style.color.with_alpha(0.5f), over(Color(0, 0, 0, 0.5f), CLEAR)), 4);
        }
    }
    EXPECT_GT(full, 100);
    EXPECT_EQ(blended, full);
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

// A pale word ringed by its markup ("[outline_size=4]", a one-pixel ring each side in the
// 450 x 800 window) on a pale page: the ring must be dark where it is drawn, not only its soft
// edge. Counted: the pixels of the word's box at 4.5 : 1 or more against its fill.
TEST(RingedRichText, APaleWordsThinRingReadsDarkInTheSmallWindow) {
    auto renderer = create_offscreen_renderer(450, 800);
    ASSERT_NE(renderer, nullptr);
    renderer->set_canvas_size({750, 1334});
    TextStyle base;
    base.font = Font::default_font();
    ASSERT_NE(base.font, nullptr);
    base.size = 22;
    base.color = Color::from_rgba8(0x3b, 0x2a, 0x14);
    const Color page = Color::from_rgba8(0xf3, 0xe9, 0xd2),
                fill = Color::from_rgba8(0xf2, 0xf2, 0xe8);
    const RichTextLayout layout = layout_rich_text(
        parse_rich_text("[outline_size=4][outline_color=#2a1b12][color=#F2F2E8]2级[/color]"
                        "[/outline_color][/outline_size]"),
        base, 0);
    DrawList list;
    list.set_text_raster_scale(renderer->mapping().scale);
    list.draw_rect({0, 0, 750, 1334}, page);
    list.draw_rich_text({100, 100}, layout, base);
    renderer->begin_frame(CLEAR);
    renderer->submit(list);
    renderer->end_frame();
    const Image img = renderer->capture();
    auto luminance = [](const uint8_t* p) {
        auto lin = [](int v) {
            const double c = v / 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * lin(p[0]) + 0.7152 * lin(p[1]) + 0.0722 * lin(p[2]);
    };
    const uint8_t light[4] = {static_cast<uint8_t>(fill.r * 255),
                              static_cast<uint8_t>(fill.g * 255),
                              static_cast<uint8_t>(fill.b * 255), 255};
    const double pale = luminance(light);
    int dark = 0;
    for (int y = 50; y < 90; ++y)
        for (int x = 55; x < 95; ++x)
            if ((pale + 0.05) / (luminance(img.pixel(x, y)) + 0.05) >= 4.5) ++dark;
    // About 100 such pixels ring the word; drawn as the ring's soft edge alone, 4.
    EXPECT_GE(dark, 60);
}

}  // namespace
}  // namespace veltmar
