/*
 * Checks that redrawing only what changed gives the same picture as redrawing everything. The
 * first tests work on plain rectangles and hashes: regions are gathered and joined, two recorded
 * frames are compared, and a command's content is hashed. The KeptFrames tests then send draw
 * lists to offscreen renderers, one of which lives through many frames, while others draw the same
 * list whole for comparison. Equal pixels alone would not show that a shortcut was taken, so the
 * frame statistics are read after a draw and checked as well. Scene supplies repeatable
 * pseudo-random draw lists for two of these tests.
 */
#include "engine/render/changed_regions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/draw_list.h"
#include "engine/render/font.h"
#include "engine/render/renderer.h"

namespace veltmar {
namespace {

// True only when one single rectangle contains r. An r covered by two rectangles together but by
// neither alone gives false, which makes this stricter than asking whether the area is covered.
bool holds(const ChangedRegions& regions, const Rect2i& r) {
    for (const Rect2i& e : regions.rects())
        if (rect_contains(e, r)) return true;
    return false;
}

TEST(ChangedRegions, NeighboursJoinFarOnesStayApartAndTheCountIsBounded) {
    ChangedRegions regions;
    regions.add({10, 10, 20, 20});
    regions.add({32, 10, 20, 20});  // beside it: one rectangle
    regions.add({300, 300, 10, 10});
    // An empty rectangle must add nothing: the count below stays at two.
    regions.add({});
    ASSERT_EQ(regions.rects().size(), 2u);
    EXPECT_TRUE(holds(regions, {10, 10, 42, 20}));
    // The joined rectangle runs from x 10 to 52, so the two clear columns between the neighbours
    // (30 and 31) count as changed too: 42 * 20 + 100 = 940.
    EXPECT_EQ(regions.area(), 42 * 20 + 100);

    // Many far apart specks: never more than the bound, every speck still held.
    ChangedRegions specks;
    std::vector<Rect2i> added;
    for (int i = 0; i < 40; ++i)
        for (int k = 0; k < 3; ++k) {
            // The products are reduced before the sum, so k picks one of three bands 400 high and
            // i scatters a speck within the band's first 300 rows: i = 30, k = 1 gives x 2910 %
            // 1000 = 910 and y 400 + 390 % 300 = 490.
            added.push_back({i * 97 % 1000, k * 400 + i * 13 % 300, 5, 5});
            specks.add(added.back());
        }
    EXPECT_LE(specks.rects().size(), ChangedRegions::MAX_RECTS);
    for (const Rect2i& r : added) EXPECT_TRUE(holds(specks, r)) << r.x << "," << r.y;
    // Joining everything into one box would satisfy both checks above. This limit, 300,000 of
    // about 1,200,000 pixels, is what rules that out.
    EXPECT_LT(specks.area(), 1000 * 1200 / 4) << "the joined rectangles stay small";
}

TEST(ChangedRegions, ARectangleCutTakesTheWholeOneOnly) {
    ChangedRegions regions;
    regions.add({0, 0, 50, 50});
    regions.add({400, 400, 20, 20});
    // Against the region from 0 to 50, the first lies wholly within, the second touches neither
    // region, and the third runs from 40 to 70 and so crosses the corner at 50. Only a partial
    // overlap counts as a cut.
    const Rect2i inside{10, 10, 20, 20}, apart{200, 0, 30, 30}, across{40, 40, 30, 30};
    EXPECT_FALSE(regions.cuts(inside));
    EXPECT_FALSE(regions.cuts(apart));
    EXPECT_TRUE(regions.cuts(across));
    EXPECT_FALSE(regions.take_whole(apart));
    // Taking it whole grows the region it cuts to the union, 0 to 70 both ways, and returns true
    // because something grew. Afterwards the rectangle lies inside, so it is no longer cut, and
    // the far region is left as it was.
    EXPECT_TRUE(regions.take_whole(across));
    EXPECT_FALSE(regions.cuts(across));
    EXPECT_TRUE(holds(regions, {0, 0, 70, 70}));
    EXPECT_TRUE(holds(regions, {400, 400, 20, 20}));
    EXPECT_EQ(regions.rects().size(), 2u);
}

TEST(ChangedRegions, CommandsMatchInOrderAMovedOneMarksBothPlacesABornOneItsOwn) {
    DrawnFrame before, now;
    // Each command pairs a content hash with its bounds: hashes 1 to 10, standing at x 0, 100, up
    // to 900.
    for (int i = 0; i < 10; ++i)
        before.commands.push_back({static_cast<uint64_t>(i + 1), {i * 100, 0, 10, 10}});
    now.commands = before.commands;
    now.commands[3] = {99, {330, 500, 10, 10}};                             // moved
    now.commands.insert(now.commands.begin() + 6, {77, {600, 600, 5, 5}});  // born
    // The insertion above moved later commands up by one, so index 9 now holds what was index 8:
    // hash 9 at x 800. Swapping these two steps would erase a different command.
    now.commands.erase(now.commands.begin() + 9);                           // gone: the 9th
    ChangedRegions regions;
    find_changes(before, now, regions);
    EXPECT_TRUE(holds(regions, {300, 0, 10, 10}));
    EXPECT_TRUE(holds(regions, {330, 500, 10, 10}));
    EXPECT_TRUE(holds(regions, {600, 600, 5, 5}));
    EXPECT_TRUE(holds(regions, {800, 0, 10, 10}));
    // Three 10 by 10 places (the old and the new one of the moved command, and that of the erased
    // one) and the 5 by 5 newcomer make 325. Comparing index by index would mark the commands
    // after the insertion too and exceed it.
    EXPECT_EQ(regions.area(), 3 * 100 + 25) << "the rest matched across the shift";

    // A command kept in parts marks only its parts, wherever its bounds reach.
    DrawnFrame sparks;
    // The last two numbers refer to the parts list: starting at entry 0, two entries.
    sparks.commands.push_back({5, {0, 0, 1000, 1000}, 0, 2});
    sparks.parts = {{10, 10, 4, 4}, {900, 900, 4, 4}};
    ChangedRegions gone;
    find_changes(sparks, DrawnFrame{}, gone);
    // Two parts of 4 by 4 make 32, where the bounds would have given 1,000,000. Comparing with an
    // empty frame makes the command count as gone.
    EXPECT_EQ(gone.area(), 32);
}

// Two frames' commands are matched by this hash, so a difference it missed would leave old pixels
// on screen. The two textures have equal pixels on purpose: the hash must tell them apart as
// textures, not by their colours.
TEST(ChangedRegions, TheContentHashSeesEveryVertexAndTheTexture) {
    TextureRef a = Texture::create(Image::create(4, 4, Color(1, 0, 0)), "a");
    TextureRef b = Texture::create(Image::create(4, 4, Color(1, 0, 0)), "b");
    // Builds a list with a single textured quad and hashes its command 0, so each expectation
    // below varies one input against the base.
    auto hash = [](const TextureRef& t, Rect2 at, Color c, bool in = true) {
        DrawList list;
        TextureDraw how;
        how.modulate = c;
        list.draw_texture_rect(t, at, how);
        return drawn_content(list, 0, in);
    };
    const uint64_t base = hash(a, {1, 2, 30, 40}, Color(1, 1, 1));
    EXPECT_EQ(base, hash(a, {1, 2, 30, 40}, Color(1, 1, 1)));
    EXPECT_NE(base, hash(b, {1, 2, 30, 40}, Color(1, 1, 1)));
    // A shift of a thousandth of a pixel must already count, since smoothing at edges can turn it
    // into a different colour.
    EXPECT_NE(base, hash(a, {1, 2.001f, 30, 40}, Color(1, 1, 1)));
    EXPECT_NE(base, hash(a, {1, 2, 30, 40}, Color(1, 1, 1, 0.99f)));
    // The flag goes into the hash too, so the same quad with the other value does not match.
    EXPECT_NE(base, hash(a, {1, 2, 30, 40}, Color(1, 1, 1), false));
}

// A scene of every kind of command a screen draws, some of which change from frame to
// frame: moved a fraction of a pixel, faded, born, gone.
// Opaque inside a soft edge (two clear pixels, two half clear), as a dialog's paper.
TextureRef paper() {
    Image p = Image::create(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            // Distance in pixels to the nearest side: 0 and 1 are clear, 2 and 3 half clear, 4 and
            // more opaque. That leaves an opaque inside from 4 to 35 across and 4 to 25 down.
            const int edge = std::min({x, y, 39 - x, 29 - y});
            p.set_pixel(x, y,
                        Color(0.8f - y * 0.01f, 0.7f, 0.5f + x * 0.01f,
                              edge < 2   ? 0.0f
                              : edge < 4 ? 0.5f
                                         : 1.0f));
        }
    return Texture::create(p, "panel");
}

// Holds the state from which list() builds a frame. The constructor fills things from the seed,
// change() and show_cover() alter them between frames, and list() only reads. As the random
// numbers come from a fixed seed, a failing frame number comes back on the next run.
struct Scene {
    // One drawn item; kind selects the case in list(), and the other fields mean only what that
    // case reads from them.
    struct Thing {
        int kind = 0;
        Rect2 at;
        // Read only by kind 4. Turning another kind leaves its command the same, which gives
        // frames where a change alters no pixel.
        float turn = 0;
        float fade = 1;
        bool shown = true;
    };
    std::vector<Thing> things;
    TextureRef soft, opaque, glow, frame, sheet, panel;
    // Shared by every call of next(), so adding, removing or reordering a call changes the whole
    // scene after it, and with it the counts the tests expect.
    uint32_t seed = 12345;

    // One step of a linear congruential generator, relying on unsigned wrap-around. The low 8 bits
    // are dropped, and the remaining 24 fit a float exactly, so the result runs from 0 up to but
    // not including range. The index computed in change() depends on that upper bound.
    float next(float range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) * range;
    }

    explicit Scene(Vector2 canvas) {
        // Red steps by 7 of 37 per column and wraps (column 6 gives 42 % 37 = 5), so neighbouring
        // pixels differ clearly and a small sampling shift shows up. A third of the pixels have
        // alpha 0.4, so the picture is not opaque.
        Image img = Image::create(37, 23);
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x)
                img.set_pixel(x, y,
                              Color((x * 7 % 37) / 37.0f, (y * 5 % 23) / 23.0f, 0.3f,
                                    (x + y) % 3 == 0 ? 0.4f : 1.0f));
        soft = Texture::create(img, "soft");
        // No alpha is given for its pixels, so they are all opaque; the cover over the whole
        // canvas relies on that.
        Image solid = Image::create(19, 31);
        for (int y = 0; y < 31; ++y)
            for (int x = 0; x < 19; ++x)
                solid.set_pixel(x, y, Color(0.9f - x * 0.03f, 0.2f + y * 0.02f, 0.4f));
        opaque = Texture::create(solid, "opaque");
        Image g = Image::create(24, 24);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) {
                // Distance from the centre in units of 12 pixels. Corners lie at about 1.36, where
                // 1 - d would be negative, hence the clamp to 0 below.
                const float d = std::hypot(x - 11.5f, y - 11.5f) / 12;
                g.set_pixel(x, y, Color(1, 0.8f, 0.3f, std::max(0.0f, 1 - d)));
            }
        glow = Texture::create(g, "glow");
        Image f = Image::create(12, 12, Color(0.2f, 0.1f, 0.6f, 0.9f));
        for (int i = 0; i < 12; ++i) {
            f.set_pixel(i, 0, Color(1, 1, 1));
            f.set_pixel(0, i, Color(1, 1, 1));
            f.set_pixel(i, 11, Color(1, 1, 0));
            f.set_pixel(11, i, Color(1, 1, 0));
        }
        frame = Texture::create(f, "frame");
        // Same pixels as soft but a texture of its own, from which only a part is drawn.
        sheet = Texture::create(img, "sheet");
        panel = paper();
        // Three rounds of all the kinds, 45 things. In the first round the index equals the kind,
        // which show_cover() relies on when it uses things[11].
        const int kinds = 15;
        for (int i = 0; i < 3 * kinds; ++i) {
            Thing t;
            t.kind = i % kinds;
            // Positions run from 5% before the canvas to 5% past it (-10 to 210 for a width of
            // 200), so some things hang over an edge. Braces evaluate left to right, which fixes
            // which random number goes to x, y, width and height.
            t.at = {next(canvas.x * 1.1f) - canvas.x * 0.05f,
                    next(canvas.y * 1.1f) - canvas.y * 0.05f, 4 + next(canvas.x * 0.5f),
                    4 + next(canvas.y * 0.5f)};
            t.turn = next(6.28f);
            t.fade = 0.3f + next(0.7f);
            t.shown = t.kind != 11;  // the cover comes and goes by show_cover
            if (t.kind >= 13) t.at.size = t.at.size * 1.5f;  // panels over the others
            things.push_back(t);
        }
    }

    void show_cover(bool on) { things[11].shown = on; }

    // A few things change (of those from `lowest` up); now and then one comes or goes.
    void change(size_t lowest = 0) {
        // One to four picks. The same thing may be picked twice, so it can be hidden and shown
        // again within one call.
        const int count = 1 + static_cast<int>(next(4));
        for (int k = 0; k < count; ++k) {
            // With 45 things and lowest 34, next(11) truncates to 0 to 10, giving indices 34 to
            // 44.
            Thing& t = things[lowest + static_cast<size_t>(
                                           next(static_cast<float>(things.size() - lowest)))];
            // Only show_cover() decides about the cover; a pick that lands here is simply used up.
            if (t.kind == 11) continue;
            // 0 to 4, where both 3 and 4 move the thing, so a move is twice as likely as each
            // other change. A move is up to 4.5 pixels each way and seldom a whole number.
            const int how = static_cast<int>(next(5));
            if (how == 0)
                t.shown = !t.shown;
            else if (how == 1)
                t.fade = 0.2f + next(0.8f);
            else if (how == 2)
                t.turn += next(0.3f);
            else
                t.at.position += Vector2{next(9) - 4.5f, next(9) - 4.5f};
        }
    }

    DrawList list(Vector2 canvas, float raster_scale) const {
        // The order of things is the painting order, so a higher index lies on top. Equal state
        // gives an equal list, which is what lets commands of two frames match.
        DrawList out;
        out.set_text_raster_scale(raster_scale);
        // Covers the canvas first, so later things blend with a known colour.
        out.draw_rect({{0, 0}, canvas}, Color(0.1f, 0.3f, 0.2f));
        for (const Thing& t : things) {
            if (!t.shown) continue;
            TextureDraw how;
            how.modulate = Color(1, 1, 1, t.fade);
            switch (t.kind) {
                case 0:
                    out.draw_rect(t.at, Color(0.8f, 0.2f, 0.1f, t.fade));
                    break;
                case 1:
                    out.draw_texture_rect(soft, t.at, how);
                    break;
                case 2:  // its own size
                    out.draw_texture_rect(soft, {t.at.position, soft->size()}, how);
                    break;
                case 3:
                    how.src = {5, 3, 17, 11};
                    out.draw_texture_rect(sheet, t.at, how);
                    break;
                case 4:
                    // The origin moves to the thing's position and the quad is laid out around it,
                    // so it turns about its own middle. Without the pop, everything after it would
                    // be turned as well.
                    out.push_transform(Transform2D::make(t.at.position, t.turn, {1, 1}));
                    out.draw_texture_rect(opaque, {{-t.at.size.x / 2, -t.at.size.y / 2}, t.at.size},
                                          how);
                    out.pop_transform();
                    break;
                case 5:
                    out.set_blend_mode(BlendMode::Additive);
                    out.draw_texture_rect(glow, t.at, how);
                    // The blend mode stays set for later draws, so it has to go back to normal
                    // here.
                    out.set_blend_mode(BlendMode::Normal);
                    break;
                case 6: {
                    const float margins[4] = {3, 3, 3, 3};
                    out.draw_nine_patch(frame, t.at, margins, true, how);
                    break;
                }
                case 7:
                    out.draw_circle(t.at.center(), t.at.size.x / 3,
                                    Color(0.2f, 0.5f, 0.9f, t.fade));
                    break;
                case 8: {  // sparks: many quads in one command
                    std::vector<Vertex> v;
                    std::vector<uint32_t> ix;
                    for (int p = 0; p < 12; ++p) {
                        // The remainder takes values 0 to 10, so a tenth of the width per step
                        // spreads the sparks from the left side to the right: p = 1 gives 37 % 11
                        // = 4, or 0.4 of the width. The row below does the same with 0 to 6.
                        const float x =
                            t.at.position.x + static_cast<float>(p * 37 % 11) * t.at.size.x / 10;
                        const float y =
                            t.at.position.y + static_cast<float>(p * 53 % 7) * t.at.size.y / 6;
                        const float s = 3 + static_cast<float>(p % 4) * 2.5f;
                        const Color c(1, 1, 1, t.fade);
                        const uint32_t b = static_cast<uint32_t>(v.size());
                        v.push_back({{x, y}, c, {0, 0}});
                        v.push_back({{x + s, y}, c, {1, 0}});
                        v.push_back({{x + s, y + s}, c, {1, 1}});
                        v.push_back({{x, y + s}, c, {0, 1}});
                        // Two triangles per quad; b shifts the indices to this quad's four
                        // vertices.
                        for (uint32_t q : {0u, 1u, 2u, 0u, 2u, 3u}) ix.push_back(b + q);
                    }
                    out.draw_triangles(v, ix, glow);
                    break;
                }
                case 9: {
                    TextStyle style;
                    // Fading a text also resizes it: fade 0.5 gives size 17, so its glyphs change
                    // along with its alpha.
                    style.size = 14 + t.fade * 6;
                    style.color = Color(1, 0.9f, 0.5f, t.fade);
                    style.outline_size = 1;
                    style.outline_color = Color(0, 0, 0);
                    out.draw_text(t.at, "宗门 七", style);
                    break;
                }
                case 10:
                    // The clip is half as wide and half as high as the picture, so only its top
                    // left quarter is visible.
                    out.push_clip_rect({t.at.position, t.at.size * 0.5f});
                    out.draw_texture_rect(soft, t.at, how);
                    out.pop_clip_rect();
                    break;
                case 11:  // an opaque picture over the whole canvas
                    // Drawn without the fade, so it stays opaque. It hides the background and the
                    // things before index 11, while later ones still show.
                    out.draw_texture_rect(opaque, {{0, 0}, canvas});
                    break;
                case 13:  // hides what is under its inside, unless faded
                    // From 0.4 up the panel is fully opaque: a fade going from 0.5 to 0.8 changes
                    // nothing, while one dropping to 0.3 makes everything below show through
                    // again.
                    how.modulate = Color(1, 1, 1, t.fade < 0.4f ? t.fade : 1);
                    out.draw_texture_rect(panel, t.at, how);
                    break;
                case 14:
                    out.draw_rect(t.at, Color(0.3f, 0.3f, 0.6f, t.fade < 0.4f ? t.fade : 1));
                    break;
                case 12: {
                    StyleBoxFlat box;
                    box.bg_color = Color(0.9f, 0.9f, 0.8f, t.fade);
                    box.set_corner_radius_all(6);
                    box.set_border_width_all(2);
                    box.border_color = Color(0.3f, 0.2f, 0.1f);
                    out.draw_style_box(t.at, box);
                    break;
                }
            }
        }
        return out;
    }
};

// Draws one complete frame and reads it back. The statistics describe the frame just ended, so
// callers read them before drawing another with the same renderer.
Image draw(Renderer& r, const DrawList& list) {
    r.begin_frame(Color(0.05f, 0.05f, 0.1f, 1));
    r.submit(list);
    r.end_frame();
    return r.capture();
}

// A frame drawn over the kept last one, only where it changed, gives the very pixels of the
// same frame drawn whole by a fresh renderer, at the canvas size and scaled down into a
// window that letterboxes it.
TEST(KeptFrames, EachFrameDrawnOverTheLastGivesTheWholeFramesPixels) {
    struct Size {
        Vector2 canvas;
        int w, h;
    };
    // The first size draws one to one. In the second, 180 / 300 = 0.6 is the smaller ratio, so the
    // canvas takes up 180 by 240 and 20 rows are left for the bars.
    for (const Size& size : {Size{{200, 200}, 200, 200}, Size{{300, 400}, 180, 260}}) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        std::unique_ptr<Renderer> kept = create_offscreen_renderer(size.w, size.h);
        ASSERT_NE(kept, nullptr);
        kept->set_canvas_size(size.canvas);
        Scene scene(size.canvas);
        int partial = 0, covered = 0;
        for (int frame = 0; frame < 80; ++frame) {
            // Both renderers get this same list, text scale included, so a difference in pixels
            // can only come from how it was drawn.
            const DrawList list = scene.list(size.canvas, kept->mapping().scale);
            const Image shown = draw(*kept, list);
            partial += kept->last_frame_stats().regions > 0;
            covered += kept->last_frame_stats().covered_commands > 0;
            // Made anew for each frame, so nothing of an earlier frame can carry over into the
            // expected picture.
            std::unique_ptr<Renderer> whole = create_offscreen_renderer(size.w, size.h);
            whole->set_canvas_size(size.canvas);
            whole->set_draws_changes_only(false);
            const Image expected = draw(*whole, list);
            ASSERT_EQ(shown.pixels.size(), expected.pixels.size());
            // The whole buffers are compared first; the slow loop runs only after a mismatch, to
            // report the first differing pixel.
            if (shown.pixels != expected.pixels) {
                for (int y = 0; y < shown.height; ++y)
                    for (int x = 0; x < shown.width; ++x)
                        ASSERT_TRUE(shown.get_pixel(x, y) == expected.get_pixel(x, y))
                            << "frame " << frame << " at " << x << "," << y;
            }
            scene.change();
            // Takes effect in the next frame, so the cover is up in frames 31 to 50.
            scene.show_cover(frame >= 30 && frame < 50);
        }
        // At most 79 of the 80 frames can count, as the first has no earlier one to be drawn over.
        EXPECT_GT(partial, 40) << "most frames drew only their changes";
        EXPECT_GE(covered, 15) << "and some left out what the cover hides";
    }
}

// A scene that changes only above a still part draws that part once into a layer of its
// own and each changed rectangle from it; its frames keep the whole frames' pixels, and a
// change under the layer's top makes it again.
TEST(KeptFrames, WhatStaysStillUnderTheChangesIsDrawnOnceIntoALayer) {
    const Vector2 canvas{300, 400};
    std::unique_ptr<Renderer> kept = create_offscreen_renderer(180, 260);
    kept->set_canvas_size(canvas);
    Scene scene(canvas);
    // Frames drawn in part, frames among them that used the layer, and how many times a layer was
    // made.
    int partial = 0, from_layer = 0, made = 0;
    for (int frame = 0; frame < 60; ++frame) {
        const DrawList list = scene.list(canvas, kept->mapping().scale);
        const Image shown = draw(*kept, list);
        partial += kept->last_frame_stats().regions > 0;
        from_layer += kept->last_frame_stats().under_layer_regions > 0;
        made += kept->last_frame_stats().under_layers_made;
        std::unique_ptr<Renderer> whole = create_offscreen_renderer(180, 260);
        whole->set_canvas_size(canvas);
        whole->set_draws_changes_only(false);
        const Image expected = draw(*whole, list);
        ASSERT_TRUE(shown.pixels == expected.pixels) << "frame " << frame;
        // Once, something deep in the still part moves.
        scene.change(frame == 30 ? 0 : 34);
        // The random pick from 0 up may miss the still part, so one thing near the bottom is also
        // moved by hand. Other frames change only indices 34 to 44.
        if (frame == 30) scene.things[3].at.position += Vector2{5, 3};
    }
    EXPECT_GT(partial, 30);
    // At least 80% in whole numbers: 50 partial frames need 40 from the layer.
    EXPECT_GE(from_layer * 10, partial * 8) << "most frames drew their changes over the layer";
    EXPECT_GE(made, 2) << "made at the start and again after the deep change";
    EXPECT_LE(made, 6) << "and not every frame";
}

// What an opaque picture over the whole canvas hides is left out; a faded one, one that
// leaves a strip, or one still decoding in a window hides nothing.
TEST(KeptFrames, OnlyAnOpaquePictureOverTheWholeCanvasHidesWhatIsUnderIt) {
    std::unique_ptr<Renderer> r = create_offscreen_renderer(100, 100);
    r->set_canvas_size({100, 100});
    TextureRef opaque = Texture::create(Image::create(8, 8, Color(0.2f, 0.4f, 0.6f)), "opaque");
    // One half clear pixel among 64 is enough for the picture to hide nothing.
    Image holed = Image::create(8, 8, Color(0.2f, 0.4f, 0.6f));
    holed.set_pixel(3, 3, Color(1, 1, 1, 0.5f));
    TextureRef soft = Texture::create(holed, "holed");
    // Two fills lie under the picture and one over it, so the count is 2 when it hides them and 0
    // when it does not. The renderer is shared, hence the invalidate() before each case, so that a
    // count does not lean on the previous frame.
    auto covered_by = [&](const TextureRef& top, Rect2 at, Color modulate) {
        DrawList list;
        list.draw_rect({10, 10, 20, 20}, Color(1, 0, 0));
        list.draw_rect({40, 40, 20, 20}, Color(0, 1, 0));
        TextureDraw how;
        how.modulate = modulate;
        list.draw_texture_rect(top, at, how);
        list.draw_rect({70, 70, 5, 5}, Color(0, 0, 1));
        r->invalidate();
        draw(*r, list);
        return r->last_frame_stats().covered_commands;
    };
    EXPECT_EQ(covered_by(opaque, {0, 0, 100, 100}, Color(1, 1, 1)), 2);
    // Both an overhang and a darker tint still hide everything, as the alpha stays 1.
    EXPECT_EQ(covered_by(opaque, {-5, -5, 110, 110}, Color(0.5f, 0.5f, 0.5f)), 2);
    EXPECT_EQ(covered_by(opaque, {0, 0, 100, 100}, Color(1, 1, 1, 0.9f)), 0);
    // The bottom two rows stay open.
    EXPECT_EQ(covered_by(opaque, {0, 0, 100, 98}, Color(1, 1, 1)), 0);
    EXPECT_EQ(covered_by(soft, {0, 0, 100, 100}, Color(1, 1, 1)), 0);

    std::unique_ptr<Renderer> window_like = create_offscreen_renderer(100, 100);
    window_like->set_canvas_size({100, 100});
    // The first frame has to be drawn without the picture. A renderer that waited for it would
    // hang here, because go is set only after that frame.
    window_like->set_waits_for_pictures(false);
    // Atomic because the loader may read it on another thread. The loader holds it by reference,
    // so it has to outlive the loading.
    std::atomic<bool> go{false};
    TextureRef later = Texture::create_later(8, 8, "later", [&go] {
        while (!go) std::this_thread::yield();
        return Image::create(8, 8, Color(0.2f, 0.4f, 0.6f));
    });
    DrawList list;
    list.draw_rect({10, 10, 20, 20}, Color(1, 0, 0));
    list.draw_texture_rect(later, {0, 0, 100, 100});
    const Image before = draw(*window_like, list);
    EXPECT_EQ(window_like->last_frame_stats().covered_commands, 0);
    EXPECT_TRUE(window_like->frame_lacked_pictures());
    EXPECT_TRUE(before.get_pixel(15, 15) == Color(1, 0, 0));
    // Must come before image(): the loader spins until go is true and has no picture to give
    // before that.
    go = true;
    (void)later->image();
    const Image after = draw(*window_like, list);  // the same list, its picture now in
    // Only the red fill lies under the picture. The list itself did not change, so the picture's
    // arrival alone has to cause this redraw.
    EXPECT_EQ(window_like->last_frame_stats().covered_commands, 1);
    EXPECT_FALSE(after.get_pixel(15, 15) == Color(1, 0, 0));
    EXPECT_FALSE(after.get_pixel(50, 50) == before.get_pixel(50, 50));
}

// Under the inside of an opaque panel (a picture with a soft edge, stretched; a plain fill)
// a change is drawn from the panel on; a faded panel, or a change reaching its edge, draws
// everything under it. The pixels are a whole frame's either way.
TEST(KeptFrames, APanelHidesWhatChangesUnderItsInside) {
    const TextureRef panel = paper();
    const TextureRef spot = Texture::create(Image::create(6, 6, Color(1, 1, 1, 0.5f)), "spot");
    // hides states whether the panel should spare the renderer the work below it; the pixels must
    // match in either case.
    struct Case {
        const char* name;
        Rect2 moving;  // where the change under the panel is
        float panel_alpha;
        bool fill;  // a plain fill as the panel
        bool hides;
    };
    // Stretched to 150 by 130, the paper's four soft columns become 4 * 3.75 = 15 pixels, x 20 to
    // 35. A change at 27 to 39 crosses them, while one starting at 60 stays inside. The fill has
    // no soft edge, so its case starts at 15, left of the panel's side at 20.
    const Case cases[] = {
        {"inside a picture", {60, 60, 12, 12}, 1, false, true},
        {"inside a fill", {60, 60, 12, 12}, 1, true, true},
        {"a faded picture", {60, 60, 12, 12}, 0.9f, false, false},
        {"at the picture's soft edge", {27, 60, 12, 12}, 1, false, false},
        {"past the fill's edge", {15, 60, 12, 12}, 1, true, false},
    };
    // The second size scales the canvas by 0.75, so panel edges fall between pixels.
    for (const Vector2 out : {Vector2{200, 200}, Vector2{150, 230}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(int(out.x)));
            std::unique_ptr<Renderer> kept =
                create_offscreen_renderer(static_cast<int>(out.x), static_cast<int>(out.y));
            kept->set_canvas_size({200, 200});
            int hidden = 0;
            int64_t drawn_again = 0;
            for (int frame = 0; frame < 6; ++frame) {
                DrawList list;
                list.draw_rect({0, 0, 200, 200}, Color(0.1f, 0.3f, 0.2f));
                // The spot goes right and the red fill left by 1.5 a frame, at most 7.5, which
                // keeps the inside cases inside the panel.
                const Vector2 step{static_cast<float>(frame) * 1.5f, 0};
                list.draw_texture_rect(spot, {c.moving.position + step, c.moving.size});
                list.draw_rect({c.moving.position + Vector2{2, 3} - step, {5, 5}},
                               Color(1, 0, 0, 0.7f));
                const Rect2 at{20, 20, 150, 130};
                if (c.fill) {
                    list.draw_rect(at, Color(0.3f, 0.3f, 0.6f, c.panel_alpha));
                } else {
                    TextureDraw how;
                    how.modulate = Color(0.9f, 1, 1, c.panel_alpha);
                    list.draw_texture_rect(panel, at, how);
                }
                list.draw_rect({100, 100, 8, 8}, Color(1, 1, 0));  // over the panel
                const Image shown = draw(*kept, list);
                // Counts both ways of saving work: commands left out within a redrawn region, and
                // changes that caused no region at all.
                hidden += kept->last_frame_stats().hidden_in_regions +
                          kept->last_frame_stats().hidden_changes;
                // The first frame is skipped since everything in it is drawn for the first time.
                if (frame > 0) drawn_again += kept->last_frame_stats().region_pixels;
                std::unique_ptr<Renderer> whole =
                    create_offscreen_renderer(static_cast<int>(out.x), static_cast<int>(out.y));
                whole->set_canvas_size({200, 200});
                whole->set_draws_changes_only(false);
                ASSERT_TRUE(shown.pixels == draw(*whole, list).pixels) << "frame " << frame;
            }
            EXPECT_EQ(hidden > 0, c.hides) << hidden;
            // Under an unchanged top that hides it, a change is not drawn again at all (the
            // fill is drawn in one batch with the moving fill before it: that batch changed).
            if (!c.fill) {
                // Checked in both directions: a hidden change redraws no pixels, and one that
                // shows must redraw some.
                EXPECT_EQ(drawn_again == 0, c.hides) << drawn_again;
            }
        }
    }
}

// A fill or a picture drawn over or added with no alpha anywhere changes no pixel: it is
// left out. One that multiplies, or has some alpha in a corner, is drawn.
TEST(KeptFrames, ABatchWithNoAlphaIsLeftOutItsPixelsTheSame) {
    const TextureRef glow = Texture::create(Image::create(8, 8, Color(1, 0.8f, 0.3f)), "glow");
    // The first flag adds four draws: a clear fill, an added picture, a multiplied picture and a
    // triangle. The second value is the alpha of one triangle corner, which decides whether the
    // triangle counts as invisible.
    auto list_of = [&](bool invisible, float corner_alpha) {
        DrawList list;
        list.draw_rect({0, 0, 100, 100}, Color(0.1f, 0.3f, 0.2f));
        list.draw_rect({10, 10, 30, 30}, Color(0.9f, 0.2f, 0.1f, 0.6f));
        if (invisible) {
            list.draw_rect({0, 0, 100, 100}, Color(0, 0, 0, 0));
            TextureDraw how;
            how.modulate = Color(1, 1, 1, 0);
            list.set_blend_mode(BlendMode::Additive);
            list.draw_texture_rect(glow, {5, 5, 50, 50}, how);
            // Same clear tint as the added picture, but multiplying still alters what is below, so
            // zero alpha is no reason to skip it.
            list.set_blend_mode(BlendMode::Multiply);
            list.draw_texture_rect(glow, {60, 60, 20, 20}, how);
            list.set_blend_mode(BlendMode::Normal);
            const std::vector<Vertex> v = {{{50, 50}, Color(1, 1, 1, 0), {0, 0}},
                                           {{90, 50}, Color(1, 1, 1, corner_alpha), {0, 0}},
                                           {{70, 90}, Color(1, 1, 1, 0), {0, 0}}};
            const std::vector<uint32_t> ix = {0, 1, 2};
            list.draw_triangles(v, ix, nullptr);
        }
        list.draw_rect({20, 20, 8, 8}, Color(1, 1, 0));
        return list;
    };
    std::unique_ptr<Renderer> r = create_offscreen_renderer(100, 100);
    r->set_canvas_size({100, 100});
    // With whole frames the counts cover the full list, not just the changed part.
    r->set_draws_changes_only(false);
    const Image plain = draw(*r, list_of(false, 0));
    const Image with_multiplied = draw(*r, list_of(true, 0));
    EXPECT_EQ(r->last_frame_stats().invisible_batches, 3) << "the multiplied picture is drawn";
    const Image with_corner = draw(*r, list_of(true, 1));
    // The corner at (90, 50) now has alpha 1, which blends across the triangle, so only the fill
    // and the added picture are left out.
    EXPECT_EQ(r->last_frame_stats().invisible_batches, 2);
    EXPECT_FALSE(with_corner.pixels == with_multiplied.pixels);
    // The multiplied one darkens its place only: elsewhere the same pixels as without them.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            if (x < 59 || y < 59) {
                // Checks everything except the square from 59 on in both directions: the
                // multiplied picture starts at 60, and one pixel is left as a margin.
                ASSERT_TRUE(with_multiplied.get_pixel(x, y) == plain.get_pixel(x, y))
                    << x << "," << y;
            }
}

// A large picture is drawn from its stretched copy, never uploaded whole, in the frames drawn
// over the last one too: under a change it gives the whole frame's pixels, and an opaque one
// over the whole canvas hides what is under it.
TEST(KeptFrames, ALargePictureKeptFramesDrawFromItsCopyAlone) {
    Image art = Image::create(1500, 1400);
    Image solid = Image::create(1500, 1400);
    for (int y = 0; y < art.height; ++y)
        for (int x = 0; x < art.width; ++x) {
            // Squares of 100 pixels alternate between opaque and 0.6, so this picture hides
            // nothing, unlike the solid one.
            art.set_pixel(x, y,
                          Color((x % 97) / 97.0f, (y % 89) / 89.0f, 0.5f,
                                (x / 100 + y / 100) % 2 ? 1.0f : 0.6f));
            solid.set_pixel(x, y, Color(0.2f, (x % 31) / 31.0f, (y % 17) / 17.0f));
        }
    const TextureRef large = Texture::create(art, "large map");
    const TextureRef cover = Texture::create(solid, "large cover");
    auto list_of = [&](int frame) {
        DrawList list;
        list.draw_rect({0, 0, 200, 200}, Color(0.1f, 0.3f, 0.2f));
        list.draw_texture_rect(large, {-20, -10, 240, 230});
        // From frame 6 the opaque picture reaches 5 pixels past each side and hides the background
        // and the first picture, while the moving fill stays on top.
        if (frame >= 6) list.draw_texture_rect(cover, {-5, -5, 210, 210});
        // Moves 7 pixels a frame and is partly clear, so the redrawn picture beneath it shows in
        // the compared pixels.
        list.draw_rect({10.0f + frame * 7, 30, 25, 20}, Color(0.9f, 0.2f, 0.1f, 0.7f));
        return list;
    };
    std::unique_ptr<Renderer> kept = create_offscreen_renderer(200, 200);
    kept->set_canvas_size({200, 200});
    int partial = 0, covered = 0;
    for (int frame = 0; frame < 10; ++frame) {
        const DrawList list = list_of(frame);
        const Image shown = draw(*kept, list);
        const RenderStats stats = kept->last_frame_stats();
        // Holds for the first frame as well as for those drawn over an earlier one.
        EXPECT_EQ(stats.texture_uploads, 0) << "frame " << frame;
        partial += stats.regions > 0;
        covered += stats.covered_commands > 0;
        std::unique_ptr<Renderer> whole = create_offscreen_renderer(200, 200);
        whole->set_canvas_size({200, 200});
        whole->set_draws_changes_only(false);
        EXPECT_TRUE(shown.pixels == draw(*whole, list).pixels) << "frame " << frame;
    }
    EXPECT_GE(partial, 6);
    // The cover is there in frames 6 to 9, so three of those four have to count it as hiding
    // something.
    EXPECT_GE(covered, 3) << "the cover's copy is known opaque";
}

}  // namespace
}  // namespace veltmar
