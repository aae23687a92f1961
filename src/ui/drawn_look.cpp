/*
 * Turns the scene tree into a list of draw commands and measures what those commands cover.
 * draw_for_look fills a DrawnLook whose owner list runs parallel to its commands, and first_on_top
 * uses that pairing to find where the topmost backdrop ends. raster_alpha is the shared core: it
 * walks a command's triangles on the CPU and keeps the largest alpha per pixel, and the backdrop
 * test calls it on single pixels. Nothing is cached between calls.
 */
#include "ui/drawn_look.h"

#include <algorithm>
#include <cmath>

#include "engine/control.h"
#include "engine/particles.h"
#include "engine/render/texture.h"
#include "engine/widgets.h"

namespace veltmar::ui {

namespace {

// Nearest-texel lookup without filtering. Coordinates outside 0 to 1 clamp to the edge: at width
// 64, u = 1.0 gives 64 and is pulled back to 63. A texture without pixel data counts as opaque.
float texture_alpha(const Texture& t, Vector2 uv) {
    const Image& img = t.image();
    if (img.empty()) return 1.0f;
    int x = std::clamp(static_cast<int>(uv.x * img.width), 0, img.width - 1);
    int y = std::clamp(static_cast<int>(uv.y * img.height), 0, img.height - 1);
    return img.pixel(x, y)[3] / 255.0f;
}

// A backdrop: what one control draws over the whole canvas to dim most of it (a modal's
// shade, the guide's spotlight mask, in one draw or in several). What lies under it is not
// what the player reads now. A full-screen frame or vignette with a clear middle is not one.
bool is_backdrop(const DrawList& list, const std::vector<size_t>& draws,
                 const std::vector<Rect2>& bounds, Rect2 canvas) {
    Rect2 reach;
    bool any = false;
    for (size_t i : draws) {
        const DrawCommand& c = list.commands()[i];
        if (c.blend != BlendMode::Normal && c.blend != BlendMode::Premultiplied) return false;
        // The first bounds are taken as they are, since merging with the default rectangle would
        // pull the canvas origin into the reach.
        reach = any ? reach.merge(bounds[i]) : bounds[i];
        any = true;
    }
    // The union of bounds must reach all four canvas edges, with one pixel of slack for rounding.
    // This cheap test spares most controls the sampling below.
    if (!any || reach.position.x > canvas.position.x + 1 ||
        reach.position.y > canvas.position.y + 1 || reach.end().x < canvas.end().x - 1 ||
        reach.end().y < canvas.end().y - 1)
        return false;
    constexpr int GRID = 7;
    constexpr float DIM = 0.15f;
    int tinted = 0;
    std::vector<float> a(1);
    for (int gy = 0; gy < GRID; ++gy)
        for (int gx = 0; gx < GRID; ++gx) {
            // Samples sit at the centres of a 7 x 7 grid: on a canvas 750 wide, x runs from 53 to
            // 696.
            int x = static_cast<int>(canvas.position.x + canvas.size.x * (gx + 0.5f) / GRID);
            int y = static_cast<int>(canvas.position.y + canvas.size.y * (gy + 0.5f) / GRID);
            a[0] = 0;
            // Draws share one cell that keeps the maximum, so two overlapping draws of alpha 0.1
            // stay at 0.1 and do not reach DIM.
            for (size_t i : draws) raster_alpha(list, list.commands()[i], {x, y, x + 1, y + 1}, a);
            tinted += a[0] >= DIM;
        }
    // Four fifths in whole numbers: 40 of 49 samples pass (200 >= 196), 39 do not (195).
    return tinted * 5 >= GRID * GRID * 4;
}

}  // namespace

// A null owner is accepted, as the cast then yields null and only the blend mode decides.
bool draws_over(const DrawCommand& c, const Control* owner) {
    if (c.blend == BlendMode::Additive || c.blend == BlendMode::Multiply) return false;
    return !dynamic_cast<const CpuParticles*>(owner);
}

size_t first_on_top(const DrawnLook& look, Rect2 canvas) {
    const std::vector<DrawCommand>& commands = look.list.commands();
    std::vector<Rect2> bounds(commands.size());
    for (size_t i = 0; i < commands.size(); ++i) bounds[i] = command_bounds(look.list, commands[i]);
    // Walks from the last span back, so the first match is the topmost backdrop. The owner check
    // leaves out commands inside the span that belong to another control.
    for (size_t k = look.spans.size(); k-- > 0;) {
        const DrawnSpan& s = look.spans[k];
        std::vector<size_t> draws;
        for (size_t i = s.first; i < s.end && i < commands.size(); ++i)
            if (look.owner[i] == s.control && draws_over(commands[i], look.owner[i]))
                draws.push_back(i);
        if (is_backdrop(look.list, draws, bounds, canvas)) return std::min(s.end, commands.size());
    }
    return 0;
}

DrawnLook draw_for_look(SceneTree* tree, float text_scale) {
    DrawnLook look;
    if (!tree) return look;
    look.list.set_text_raster_scale(text_scale);
    draw_tree(tree, look.list, &look.spans);
    look.owner.assign(look.list.commands().size(), nullptr);
    // Where spans overlap, the later one in the list overwrites the earlier, so each command ends
    // with a single owner.
    for (const DrawnSpan& s : look.spans)
        for (size_t i = s.first; i < s.end && i < look.owner.size(); ++i) look.owner[i] = s.control;
    return look;
}

// Pixel i has its centre at i + 0.5, hence ceil(edge - 0.5). A span from 10.6 to 20.5 gives pixels
// 11 to 19, and rectangles sharing an edge never claim the same pixel.
PixelRect pixels_of(Rect2 r) {
    return {static_cast<int>(std::ceil(r.position.x - 0.5f)),
            static_cast<int>(std::ceil(r.position.y - 0.5f)),
            static_cast<int>(std::ceil(r.end().x - 0.5f)),
            static_cast<int>(std::ceil(r.end().y - 0.5f))};
}

// Rectangles that do not overlap can come out inverted; empty() reports those as empty and pixel
// loops over them do not run.
PixelRect meet(PixelRect a, PixelRect b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

Rect2 command_bounds(const DrawList& list, const DrawCommand& c) {
    const std::vector<Vertex>& v = list.vertices();
    if (c.vertex_count == 0) return {};
    Vector2 lo = v[c.vertex_offset].position, hi = lo;
    for (uint32_t i = 1; i < c.vertex_count; ++i) {
        const Vector2 p = v[c.vertex_offset + i].position;
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    Rect2 r{lo, hi - lo};
    return c.clipped ? r.intersection(c.clip) : r;
}

void raster_alpha(const DrawList& list, const DrawCommand& c, PixelRect area,
                  std::vector<float>& out, const Rect2* uv_box, OutputMapping at) {
    // `out` is laid over the whole `area`; a clipped command reaches only its clip of it.
    const PixelRect reach = c.clipped ? meet(area, pixels_of(at.place(c.clip))) : area;
    if (reach.empty()) return;
    const Vertex* v = list.vertices().data() + c.vertex_offset;
    const uint32_t* idx = list.indices().data() + c.index_offset;
    const Texture* tex = c.texture.get();
    auto place = [&](Vector2 p) { return at.offset + p * at.scale; };
    for (uint32_t t = 0; t + 2 < c.index_count; t += 3) {
        const Vertex& a = v[idx[t]];
        const Vertex& b = v[idx[t + 1]];
        const Vertex& d = v[idx[t + 2]];
        const Vector2 pa = place(a.position), pb = place(b.position), pd = place(d.position);
        // Twice the signed area. Dividing the weights by it keeps them positive inside the
        // triangle for either winding, and slivers near zero are skipped to avoid dividing by
        // nothing.
        const float area2 = (pb.x - pa.x) * (pd.y - pa.y) - (pb.y - pa.y) * (pd.x - pa.x);
        if (std::fabs(area2) < 1e-6f) continue;
        Vector2 lo{std::min({pa.x, pb.x, pd.x}), std::min({pa.y, pb.y, pd.y})};
        Vector2 hi{std::max({pa.x, pb.x, pd.x}), std::max({pa.y, pb.y, pd.y})};
        PixelRect box = meet(reach, pixels_of({lo, hi - lo}));
        for (int y = box.y0; y < box.y1; ++y) {
            const float py = y + 0.5f;
            for (int x = box.x0; x < box.x1; ++x) {
                const float px = x + 0.5f;
                // Barycentric weights of the pixel centre. For corners (0,0), (10,0), (0,10),
                // pixel (2,3) gives w1 = 0.25, w2 = 0.35 and w0 = 0.40.
                float w1 = ((px - pa.x) * (pd.y - pa.y) - (py - pa.y) * (pd.x - pa.x)) / area2;
                float w2 = ((pb.x - pa.x) * (py - pa.y) - (pb.y - pa.y) * (px - pa.x)) / area2;
                float w0 = 1.0f - w1 - w2;
                constexpr float EDGE = -1e-4f;
                // The small tolerance keeps centres on a shared edge from falling between two
                // triangles. Both may claim such a pixel, which the maximum below makes harmless.
                if (w0 < EDGE || w1 < EDGE || w2 < EDGE) continue;
                float alpha = w0 * a.color.a + w1 * b.color.a + w2 * d.color.a;
                const Vector2 uv = a.uv * w0 + b.uv * w1 + d.uv * w2;
                if (uv_box && !uv_box->has_point(uv)) continue;
                if (tex && alpha > 0) alpha *= texture_alpha(*tex, uv);
                // Indexed from the origin of `area`, not of the clipped reach, so calls with
                // different clips can fill the same buffer.
                float& o = out[(y - area.y0) * area.width() + (x - area.x0)];
                o = std::max(o, alpha);
            }
        }
    }
}

bool in_scope(const Node* scope, const Control* c) {
    return c == scope || (scope && scope->is_ancestor_of(c));
}

// The control must not be null. A text control with no words returns an empty string, not its
// name.
std::string text_of(const Control* c) {
    if (auto* l = dynamic_cast<const Label*>(c)) return l->get_text();
    if (auto* b = dynamic_cast<const Button*>(c)) return b->get_text();
    if (auto* r = dynamic_cast<const RichTextLabel*>(c)) return r->get_parsed_text();
    return c->get_name();
}

}  // namespace veltmar::ui
