/*
 * Records drawing calls as a list of commands over shared vertex and index buffers. A draw method
 * turns its shape into triangles between begin_command, which captures blend, clip and texture,
 * and end_command, which fixes the counts or drops a command with nothing to show; commands do not
 * nest. Vertices from add_vertex have the current transform and modulation baked in, and indices
 * count from the command's first vertex. Style boxes try a shared cache of rasterised textures
 * before they are tessellated, and text is drawn as images the font rasterises near their
 * on-screen size. A second shared cache holds tinted text lines.
 */
#include "engine/render/draw_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>
#include <unordered_map>

#include "engine/render/font.h"
#include "engine/render/rich_text.h"

namespace veltmar {

namespace {

constexpr float DRAW_PI = 3.14159265358979f;
// Width of the transparent fringe that softens edges, in the units of the points it is added to.
constexpr float AA_FEATHER = 1.0f;

Vector2 perp_of(Vector2 v) {
    // A quarter turn: (1, 0) becomes (0, 1), which points down on screen.
    return {-v.y, v.x};
}
float cross(Vector2 a, Vector2 b) {
    return a.x * b.y - a.y * b.x;
}

// Signed area (positive: clockwise on screen, as y grows downwards).
float signed_area(std::span<const Vector2> pts) {
    float a = 0;
    // The triangle (0,0), (1,0), (1,1) sums to 1 and gives 0.5, positive for a clockwise outline.
    // The modulo closes the outline from the last point to the first.
    for (size_t i = 0, n = pts.size(); i < n; ++i) a += cross(pts[i], pts[(i + 1) % n]);
    return a * 0.5f;
}

bool in_triangle(Vector2 p, Vector2 a, Vector2 b, Vector2 c) {
    float d1 = cross(b - a, p - a), d2 = cross(c - b, p - b), d3 = cross(a - c, p - c);
    bool neg = d1 < 0 || d2 < 0 || d3 < 0;
    bool pos = d1 > 0 || d2 > 0 || d3 > 0;
    // Works for either winding: the point is outside only when it lies left of one edge and right
    // of another. A point on an edge counts as inside, so triangulate will not clip an ear that
    // has another vertex on its border.
    return !(neg && pos);
}

// Ear clipping of a simple polygon; degenerate leftovers become a fan.
std::vector<uint32_t> triangulate(std::span<const Vector2> pts) {
    std::vector<uint32_t> out;
    size_t n = pts.size();
    // Fewer than three points yield no triangles; draw_polygon takes an empty result as nothing to
    // draw.
    if (n < 3) return out;
    std::vector<uint32_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint32_t>(i);
    // Multiplying by the winding's sign lets one convexity test serve clockwise and
    // counter-clockwise outlines.
    const float orient = signed_area(pts) >= 0 ? 1.0f : -1.0f;
    while (v.size() > 3) {
        bool clipped = false;
        for (size_t i = 0; i < v.size(); ++i) {
            uint32_t ia = v[(i + v.size() - 1) % v.size()], ib = v[i], ic = v[(i + 1) % v.size()];
            Vector2 a = pts[ia], b = pts[ib], c = pts[ic];
            if (cross(b - a, c - b) * orient <= 0) continue;  // reflex or flat
            bool empty = true;
            for (uint32_t k : v) {
                if (k == ia || k == ib || k == ic) continue;
                // Vertices at the same place as a corner are ignored by position, not just by
                // index. Otherwise an outline that visits a point twice would find its own
                // duplicate on the ear's border and block the clip.
                if (pts[k] == a || pts[k] == b || pts[k] == c) continue;
                if (in_triangle(pts[k], a, b, c)) {
                    empty = false;
                    break;
                }
            }
            if (!empty) continue;
            // The triangle keeps the original point numbers, since `v` holds indices into `pts`.
            // Restarting the scan after the erase is needed because both neighbours now have new
            // angles.
            out.insert(out.end(), {ia, ib, ic});
            v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
            clipped = true;
            break;
        }
        if (!clipped) {
            // Collinear runs or self-intersection: drop flat vertices, else fan the rest.
            bool removed = false;
            for (size_t i = 0; i < v.size(); ++i) {
                Vector2 a = pts[v[(i + v.size() - 1) % v.size()]], b = pts[v[i]],
                        c = pts[v[(i + 1) % v.size()]];
                if (std::fabs(cross(b - a, c - b)) < 1e-6f) {
                    v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
                    removed = true;
                    break;
                }
            }
            // Each pass of the outer loop either clips an ear, removes a flat vertex or returns,
            // so it ends for any input.
            if (removed) continue;
            for (size_t i = 1; i + 1 < v.size(); ++i) out.insert(out.end(), {v[0], v[i], v[i + 1]});
            return out;
        }
    }
    if (v.size() == 3) out.insert(out.end(), {v[0], v[1], v[2]});
    return out;
}

// Points around a rounded rectangle, clockwise from the top-left corner's left end. Each
// corner gives detail + 1 points even when square, so rings line up point for point.
std::vector<Vector2> rounded_ring(Rect2 r, const float radii[4], const float inset[4], int detail) {
    std::vector<Vector2> pts;
    // The count is exact: four corners of detail + 1 points, so detail 0 gives the four plain
    // corners.
    pts.reserve(static_cast<size_t>(detail + 1) * 4);
    const float x0 = r.position.x + inset[0], y0 = r.position.y + inset[1];
    const float x1 = r.end().x - inset[2], y1 = r.end().y - inset[3];
    // corner: radius, horizontal and vertical inset, arc centre, start angle
    struct Corner {
        float rx, ry;
        Vector2 c;
        float a0;
    };
    auto rad = [&](int i, float ix, float iy) {
        // Shrinking the radius by the inset keeps the arc centre in place: radius 10 with a 4 wide
        // border gives an inner radius of 6 around 4 + 6 = 10, the outer centre. A border wider
        // than the radius gives 0, and that corner's points fall together on one square corner.
        return std::pair{std::max(0.0f, radii[i] - ix), std::max(0.0f, radii[i] - iy)};
    };
    auto [r0x, r0y] = rad(0, inset[0], inset[1]);
    auto [r1x, r1y] = rad(1, inset[2], inset[1]);
    auto [r2x, r2y] = rad(2, inset[2], inset[3]);
    auto [r3x, r3y] = rad(3, inset[0], inset[3]);
    // With y growing downwards, the angle pi points left and 1.5 pi points up, so a quarter turn
    // from pi sweeps the top-left corner clockwise. The others follow as top right, bottom right
    // and bottom left, the order of the radii.
    const Corner corners[4] = {
        {r0x, r0y, {x0 + r0x, y0 + r0y}, DRAW_PI},
        {r1x, r1y, {x1 - r1x, y0 + r1y}, DRAW_PI * 1.5f},
        {r2x, r2y, {x1 - r2x, y1 - r2y}, 0.0f},
        {r3x, r3y, {x0 + r3x, y1 - r3y}, DRAW_PI * 0.5f},
    };
    for (const Corner& k : corners) {
        for (int i = 0; i <= detail; ++i) {
            float a =
                k.a0 + (DRAW_PI * 0.5f) * (detail > 0 ? static_cast<float>(i) / detail : 0.0f);
            pts.push_back({k.c.x + std::cos(a) * k.rx, k.c.y + std::sin(a) * k.ry});
        }
    }
    return pts;
}

}  // namespace

// --- state ---

void DrawList::clear() {
    // Drops the recorded commands and resets the drawing state with its stacks, so pushes left
    // open in one frame do not reach the next. text_raster_scale_ is not touched here.
    commands_.clear();
    vertices_.clear();
    indices_.clear();
    transform_ = Transform2D();
    modulate_ = Color(1, 1, 1, 1);
    blend_ = BlendMode::Normal;
    transforms_.clear();
    modulates_.clear();
    clips_.clear();
    blends_.clear();
}

void DrawList::append(const DrawList& other) {
    const uint32_t vbase = static_cast<uint32_t>(vertices_.size());
    const uint32_t ibase = static_cast<uint32_t>(indices_.size());
    vertices_.insert(vertices_.end(), other.vertices_.begin(), other.vertices_.end());
    indices_.insert(indices_.end(), other.indices_.begin(), other.indices_.end());
    for (DrawCommand c : other.commands_) {
        // Only the offsets move. The index values count from each command's own first vertex, so
        // they are copied unchanged. The other list's vertices are already in canvas space, and
        // this list's transform and clip are not applied to them.
        c.vertex_offset += vbase;
        c.index_offset += ibase;
        commands_.push_back(std::move(c));
    }
}

DrawList DrawList::without(const std::vector<bool>& drop) const {
    // The vertex and index buffers are kept whole, including the parts of dropped commands,
    // because the remaining commands' offsets point into them. Commands beyond the end of `drop`
    // are kept.
    DrawList kept = *this;
    kept.commands_.clear();
    for (size_t i = 0; i < commands_.size(); ++i)
        if (i >= drop.size() || !drop[i]) kept.commands_.push_back(commands_[i]);
    return kept;
}

void DrawList::push_transform(const Transform2D& t) {
    // The whole previous transform is saved, so popping restores it exactly instead of undoing `t`
    // by arithmetic.
    transforms_.push_back(transform_);
    transform_ = transform_ * t;
}

void DrawList::pop_transform() {
    // An unmatched pop leaves the current transform alone.
    if (transforms_.empty()) return;
    transform_ = transforms_.back();
    transforms_.pop_back();
}

void DrawList::push_clip_rect(Rect2 rect) {
    // All four corners are needed because a turned rectangle's extremes may lie at any of them.
    // The clip becomes their axis-aligned bounding box in canvas space, so later transform changes
    // do not move it.
    Vector2 p[4] = {transform_.xform(rect.position),
                    transform_.xform({rect.end().x, rect.position.y}), transform_.xform(rect.end()),
                    transform_.xform({rect.position.x, rect.end().y})};
    float x0 = p[0].x, y0 = p[0].y, x1 = p[0].x, y1 = p[0].y;
    for (const Vector2& q : p) {
        x0 = std::min(x0, q.x);
        y0 = std::min(y0, q.y);
        x1 = std::max(x1, q.x);
        y1 = std::max(y1, q.y);
    }
    Rect2 canvas_rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
    if (!clips_.empty()) {
        Rect2 inter = clips_.back().intersection(canvas_rect);
        // Rectangles that do not meet still push an entry, of zero size. That keeps pushes and
        // pops paired, and end_command then drops whatever is drawn under it.
        canvas_rect = inter.has_area() ? inter : Rect2(inter.position, {0, 0});
    }
    clips_.push_back(canvas_rect);
}

void DrawList::pop_clip_rect() {
    if (!clips_.empty()) clips_.pop_back();
}

void DrawList::push_blend_mode(BlendMode m) {
    blends_.push_back(blend_);
    blend_ = m;
}

void DrawList::pop_blend_mode() {
    if (blends_.empty()) return;
    blend_ = blends_.back();
    blends_.pop_back();
}

// --- command building ---

DrawCommand& DrawList::begin_command(DrawCommandKind kind, const TextureRef& texture,
                                     TextureFilter filter) {
    // The state is copied now, so later pushes and pops do not affect this command. The returned
    // reference is into commands_ and lasts until another command is added.
    DrawCommand c;
    c.kind = kind;
    c.blend = blend_;
    c.texture = texture;
    c.filter = filter;
    c.clipped = !clips_.empty();
    if (c.clipped) c.clip = clips_.back();
    c.vertex_offset = static_cast<uint32_t>(vertices_.size());
    c.index_offset = static_cast<uint32_t>(indices_.size());
    commands_.push_back(std::move(c));
    return commands_.back();
}

uint32_t DrawList::add_vertex(Vector2 local, Color color, Vector2 uv) {
    // Counts from the open command's start: with 100 vertices stored and a command that began at
    // 96, the next index is 4. A command must therefore be open, and it must be the last in the
    // list.
    const uint32_t index = static_cast<uint32_t>(vertices_.size()) - commands_.back().vertex_offset;
    // Transform and modulation are applied here once, so changing them later leaves recorded
    // vertices as they are.
    vertices_.push_back({transform_.xform(local), color * modulate_, uv});
    return index;
}

void DrawList::add_index(uint32_t a, uint32_t b, uint32_t c) {
    indices_.insert(indices_.end(), {a, b, c});
}

void DrawList::end_command() {
    DrawCommand& c = commands_.back();
    c.vertex_count = static_cast<uint32_t>(vertices_.size()) - c.vertex_offset;
    c.index_count = static_cast<uint32_t>(indices_.size()) - c.index_offset;
    // Nothing to draw, or clipped away entirely: drop it.
    if (c.index_count == 0 || (c.clipped && !c.clip.has_area())) {
        // Both buffers are cut back to where the command began, so a dropped command leaves no
        // stray vertices behind. Draw methods rely on this and may open a command before knowing
        // whether any triangle comes out of it.
        vertices_.resize(c.vertex_offset);
        indices_.resize(c.index_offset);
        commands_.pop_back();
    }
}

void DrawList::add_quad(Vector2 p0, Vector2 p1, Vector2 p2, Vector2 p3, Color color, Vector2 uv0,
                        Vector2 uv1, Vector2 uv2, Vector2 uv3) {
    // Corners are expected in order around the quad; the two triangles share the diagonal from the
    // first to the third.
    uint32_t a = add_vertex(p0, color, uv0), b = add_vertex(p1, color, uv1);
    uint32_t c = add_vertex(p2, color, uv2), d = add_vertex(p3, color, uv3);
    add_index(a, b, c);
    add_index(a, c, d);
}

// --- shapes ---

void DrawList::draw_rect(Rect2 rect, Color color, bool filled, float width) {
    if (filled) {
        if (rect.size.x <= 0 || rect.size.y <= 0) return;
        begin_command(DrawCommandKind::Rect, nullptr, TextureFilter::Linear);
        add_quad(rect.position, {rect.end().x, rect.position.y}, rect.end(),
                 {rect.position.x, rect.end().y}, color, {}, {}, {}, {});
        end_command();
        return;
    }
    // An outline is centred on the rectangle's edge: width 4 reaches 2 outwards and 2 inwards.
    // Widths below 1 are raised to 1.
    width = std::max(width, 1.0f);
    Rect2 outer = rect.grow(width * 0.5f);
    Rect2 inner = rect.grow(-width * 0.5f);
    // The stroke is so wide that its inner sides meet: there is no hole left, and the outer
    // rectangle is filled instead.
    if (inner.size.x <= 0 || inner.size.y <= 0) {
        draw_rect(outer, color, true);
        return;
    }
    begin_command(DrawCommandKind::Rect, nullptr, TextureFilter::Linear);
    const Vector2 o[4] = {outer.position,
                          {outer.end().x, outer.position.y},
                          outer.end(),
                          {outer.position.x, outer.end().y}};
    const Vector2 in[4] = {inner.position,
                           {inner.end().x, inner.position.y},
                           inner.end(),
                           {inner.position.x, inner.end().y}};
    uint32_t vo[4], vi[4];
    for (int i = 0; i < 4; ++i) vo[i] = add_vertex(o[i], color);
    for (int i = 0; i < 4; ++i) vi[i] = add_vertex(in[i], color);
    for (int i = 0; i < 4; ++i) {
        // Each side is a trapezoid from outer corner i to the next and back along the inner edge.
        // The sides meet at the corners without overlapping, so a translucent colour is not
        // doubled there.
        int j = (i + 1) % 4;
        add_index(vo[i], vo[j], vi[j]);
        add_index(vo[i], vi[j], vi[i]);
    }
    end_command();
}

void DrawList::draw_style_box(Rect2 rect, const StyleBoxFlat& s) {
    // Margins run left, top, right, bottom, so the position moves by the first two and the size
    // grows by both of each pair.
    Rect2 r(rect.position.x - s.expand_margin[0], rect.position.y - s.expand_margin[1],
            rect.size.x + s.expand_margin[0] + s.expand_margin[2],
            rect.size.y + s.expand_margin[1] + s.expand_margin[3]);
    if (r.size.x <= 0 || r.size.y <= 0) return;
    // True means the cached picture has been added already. Otherwise nothing was recorded and the
    // box is tessellated below.
    if (draw_cached_style_box(r, s)) return;
    begin_command(DrawCommandKind::StyleBox, nullptr, TextureFilter::Linear);
    add_style_box_geometry(r, s);
    end_command();
}

void DrawList::add_style_box_geometry(Rect2 r, const StyleBoxFlat& s) {
    // Radii that do not overlap: scale them down together when two share too short a side.
    float radii[4];
    float k = 1.0f;
    auto limit = [&](float side, float a, float b) {
        // Radii 80 and 40 on a side of 100 ask for a factor of 100 / 120, giving about 66.7 and
        // 33.3. The smallest factor over the four sides applies to all radii, so the corners keep
        // their proportions.
        if (a + b > side && a + b > 0) k = std::min(k, side / (a + b));
    };
    for (int i = 0; i < 4; ++i) radii[i] = std::max(0.0f, s.corner_radius[i]);
    limit(r.size.x, radii[0], radii[1]);
    limit(r.size.x, radii[3], radii[2]);
    limit(r.size.y, radii[0], radii[3]);
    limit(r.size.y, radii[1], radii[2]);
    bool rounded = false;
    for (float& v : radii) {
        v *= k;
        rounded = rounded || v > 0;
    }
    // A square box needs one point per corner, which detail 0 gives. A rounded one gets between 1
    // and 32 steps per corner.
    const int detail = rounded ? std::clamp(s.corner_detail, 1, 32) : 0;
    float borders[4];
    bool has_border = false;
    for (int i = 0; i < 4; ++i) {
        borders[i] = std::max(0.0f, s.border_width[i]);
        has_border = has_border || borders[i] > 0;
    }
    // Borders wider than the box are clamped so the inner ring never turns inside out.
    if (borders[0] + borders[2] > r.size.x) {
        float f = r.size.x / (borders[0] + borders[2]);
        borders[0] *= f;
        borders[2] *= f;
    }
    if (borders[1] + borders[3] > r.size.y) {
        float f = r.size.y / (borders[1] + borders[3]);
        borders[1] *= f;
        borders[3] *= f;
    }
    const float zero[4] = {0, 0, 0, 0};
    // The order below is back to front within one command: shadow, centre, border, then the soft
    // edge.
    std::vector<Vector2> outer = rounded_ring(r, radii, zero, detail);

    auto fill_ring = [&](const std::vector<Vector2>& ring, Color color, Vector2 shift) {
        // A fan around the average of the ring's points. The box and its rounded ring are convex,
        // so that point lies inside and the triangles do not overlap.
        Vector2 c{0, 0};
        for (const Vector2& p : ring) c += p;
        c = c / static_cast<float>(ring.size());
        uint32_t ic = add_vertex(c + shift, color);
        uint32_t first = 0;
        for (size_t i = 0; i < ring.size(); ++i) {
            uint32_t v = add_vertex(ring[i] + shift, color);
            if (i == 0) first = v;
            // v - 1 is the previous ring point because add_vertex numbers vertices in sequence;
            // nothing else may add a vertex inside this loop.
            if (i > 0) add_index(ic, v - 1, v);
        }
        add_index(ic, first + static_cast<uint32_t>(ring.size()) - 1, first);
    };
    auto strip = [&](const std::vector<Vector2>& a, Color ca, const std::vector<Vector2>& b,
                     Color cb, Vector2 shift) {
        // Joins two rings point by point, so both must be built with the same detail. Differing
        // colours fade from one ring to the other, which is how the shadow and the soft edge are
        // made.
        const size_t n = std::min(a.size(), b.size());
        uint32_t base_a = 0, base_b = 0;
        for (size_t i = 0; i < n; ++i) {
            uint32_t va = add_vertex(a[i] + shift, ca);
            if (i == 0) base_a = va;
        }
        for (size_t i = 0; i < n; ++i) {
            uint32_t vb = add_vertex(b[i] + shift, cb);
            if (i == 0) base_b = vb;
        }
        for (size_t i = 0; i < n; ++i) {
            uint32_t j = static_cast<uint32_t>((i + 1) % n), ii = static_cast<uint32_t>(i);
            add_index(base_a + ii, base_a + j, base_b + j);
            add_index(base_a + ii, base_b + j, base_b + ii);
        }
    };

    if (s.shadow_color.a > 0 && (s.shadow_size > 0 || s.shadow_offset != Vector2{})) {
        fill_ring(outer, s.shadow_color, s.shadow_offset);
        if (s.shadow_size > 0) {
            float grown[4];
            for (int i = 0; i < 4; ++i) grown[i] = radii[i] + s.shadow_size;
            // The rings are built anew with at least 4 steps: a square box has radius 0 but its
            // shadow's outer ring has radius shadow_size, and that arc needs several points.
            const int sd = std::max(detail, 4);
            std::vector<Vector2> inner_s = rounded_ring(r, radii, zero, sd);
            std::vector<Vector2> outer_s = rounded_ring(r.grow(s.shadow_size), grown, zero, sd);
            strip(inner_s, s.shadow_color, outer_s, s.shadow_color.with_alpha(0), s.shadow_offset);
        }
    }
    // The centre is filled only as far as the border's inner ring, so a translucent border does
    // not show the background colour beneath it.
    std::vector<Vector2> inner = has_border ? rounded_ring(r, radii, borders, detail) : outer;
    if (s.draw_center && s.bg_color.a > 0) fill_ring(inner, s.bg_color, {});
    if (has_border) strip(outer, s.border_color, inner, s.border_color, {});
    // Square boxes get no soft edge. The fringe grows outwards from the outer ring, taking the
    // border's colour when there is one and else the fill's, and it is left out when neither is
    // drawn.
    if (s.anti_aliased && rounded) {
        Color edge = has_border ? s.border_color : s.bg_color;
        if (has_border || s.draw_center) {
            float grown[4];
            for (int i = 0; i < 4; ++i) grown[i] = radii[i] + AA_FEATHER;
            std::vector<Vector2> feather = rounded_ring(r.grow(AA_FEATHER), grown, zero, detail);
            strip(outer, edge, feather, edge.with_alpha(0), {});
        }
    }
}

// --- cached style boxes ---

namespace {

// Everything that decides a rasterised box's pixels. Floats and ints only, zeroed first,
// so bytes compare and hash as the key.
struct BoxKey {
    float size[2];
    float shift[2];  // sub-pixel place of the box in its raster, in quarters
    float scale;
    float bg[4];
    float border_color[4];
    float shadow_color[4];
    float border_width[4];
    float corner_radius[4];
    float shadow_size;
    float shadow_offset[2];
    int32_t corner_detail;
    int32_t flags;

    // Comparing bytes requires the whole key to be zeroed before it is filled, as
    // draw_cached_style_box does. Two keys holding 0.0 and -0.0 count as different, which costs an
    // extra entry but not a wrong picture.
    bool operator==(const BoxKey& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};

struct BoxKeyHash {
    size_t operator()(const BoxKey& k) const {
        const auto* p = reinterpret_cast<const unsigned char*>(&k);
        uint64_t h = 1469598103934665603ull;
        for (size_t i = 0; i < sizeof k; ++i) h = (h ^ p[i]) * 1099511628211ull;
        return static_cast<size_t>(h);
    }
};

void put_color(float out[4], Color c) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

// Textures most recently drawn first; bounded by count and by pixels.
template <class Key, class Hash, size_t MaxEntries, size_t MaxPixels>
struct TextureLru {
    struct Entry {
        Key key;
        TextureRef texture;
    };
    std::list<Entry> order;
    // The map points into the list. List iterators survive splicing, so moving an entry to the
    // front needs no change here.
    std::unordered_map<Key, typename std::list<Entry>::iterator, Hash> index;
    size_t pixels = 0;

    TextureRef find(const Key& key) {
        auto it = index.find(key);
        if (it == index.end()) return nullptr;
        // Moving the entry to the front marks it as just used without copying it; eviction takes
        // entries from the back.
        order.splice(order.begin(), order, it->second);
        return it->second->texture;
    }
    void insert(const Key& key, TextureRef texture) {
        // The key must not be present yet; both callers look it up with find first. A texture over
        // the pixel limit by itself empties the cache and is then stored alone.
        const size_t px = static_cast<size_t>(texture->width()) * texture->height();
        while (!order.empty() && (order.size() >= MaxEntries || pixels + px > MaxPixels)) {
            const Entry& old = order.back();
            pixels -= static_cast<size_t>(old.texture->width()) * old.texture->height();
            // The map entry goes first, while `old` still refers to a live list element that holds
            // the key.
            index.erase(old.key);
            order.pop_back();
        }
        order.push_front({key, std::move(texture)});
        index.emplace(key, order.begin());
        pixels += px;
    }
    void clear() {
        order.clear();
        index.clear();
        pixels = 0;
    }
};

// 32 MiB of pixels at most.
struct BoxCache : TextureLru<BoxKey, BoxKeyHash, 1024, size_t{8} << 20> {
    static constexpr size_t MAX_BOX_PIXELS = size_t{2} << 20;  // bigger boxes are tessellated
    bool enabled = true;
};

BoxCache& box_cache() {
    // One cache serves all draw lists, so boxes of the same look share a texture across lists and
    // frames.
    static BoxCache cache;
    return cache;
}

// Rasterises coloured triangles (positions in pixels) into a transparent image, sampling
// pixel centres and compositing each triangle over the ones before (straight alpha, as a
// backend blends). Shared edges belong to exactly one of their two triangles, so fans and
// strips neither double nor drop a pixel along them.
Image rasterize_triangles(std::span<const Vertex> verts, std::span<const uint32_t> idx, int width,
                          int height) {
    // A band of rows at a time, every triangle over it in order: a small buffer stays in the
    // cache where a whole box's (16 bytes a pixel) was a fresh allocation to fault in.
    constexpr int BAND_ROWS = 32;
    Image img = Image::create(width, height);
    // Colours are stored multiplied by alpha, so laying one triangle over another is a plain
    // weighted sum.
    std::vector<float> acc(static_cast<size_t>(width) * BAND_ROWS * 4);  // premultiplied
    for (int band = 0; band < height; band += BAND_ROWS) {
        const int band_end = std::min(height, band + BAND_ROWS);
        // The buffer is reused for the next band, so the previous band's colours must be cleared.
        // A triangle spanning several bands is visited in each and clipped to its rows, which
        // keeps the triangle order the same for every pixel.
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (size_t t = 0; t + 2 < idx.size(); t += 3) {
            const Vertex* v[3] = {&verts[idx[t]], &verts[idx[t + 1]], &verts[idx[t + 2]]};
            float area = cross(v[1]->position - v[0]->position, v[2]->position - v[0]->position);
            // The negated test also skips a triangle whose area is NaN, which would pass a plain
            // "too small" comparison.
            if (!(std::fabs(area) > 1e-9f)) continue;
            if (area < 0) {
                // Swapping two corners makes the area positive, so inside points have weights of
                // zero or more for both windings. Colours move along, as the pointers are to whole
                // vertices.
                std::swap(v[1], v[2]);
                area = -area;
            }
            const Vector2 p0 = v[0]->position, p1 = v[1]->position, p2 = v[2]->position;
            const int y0 =
                std::max(band, static_cast<int>(std::floor(std::min({p0.y, p1.y, p2.y}))));
            const int y1 =
                std::min(band_end, static_cast<int>(std::ceil(std::max({p0.y, p1.y, p2.y}))));
            if (y0 >= y1) continue;
            const int x0 = std::max(0, static_cast<int>(std::floor(std::min({p0.x, p1.x, p2.x}))));
            const int x1 =
                std::min(width, static_cast<int>(std::ceil(std::max({p0.x, p1.x, p2.x}))));
            // An edge owns its own line when it runs one way; its twin runs the other.
            auto owns = [](Vector2 a, Vector2 b) {
                Vector2 d = b - a;
                return d.y > 0 || (d.y == 0 && d.x > 0);
            };
            // Edge k lies opposite corner k, matching weights w0 to w2 below. A neighbour with the
            // same winding runs the shared edge the other way, so exactly one of the two owns it.
            const bool own0 = owns(p1, p2), own1 = owns(p2, p0), own2 = owns(p0, p1);
            const float inv = 1.0f / area;
            const Color c0 = v[0]->color, c1 = v[1]->color, c2 = v[2]->color;
            // Each row scans only where its edges cross it, a pixel wider each side than the
            // crossings; the test below still decides every pixel. A big box's fan from its
            // centre made each thin slice scan a quarter of the box.
            const Vector2 e[3][2] = {{p1, p2}, {p2, p0}, {p0, p1}};
            const float fx0 = static_cast<float>(x0), fx1 = static_cast<float>(x1);
            for (int y = y0; y < y1; ++y) {
                const float py = y + 0.5f + 1.0f / 512;
                float lo = fx0, hi = fx1;
                for (const auto& [a, b] : e) {
                    const Vector2 d = b - a;
                    // A horizontal edge has no single crossing with a row and would divide by
                    // zero; the other two edges bound the row.
                    if (d.y == 0) continue;
                    const float cross_x = a.x + d.x * (py - a.y) / d.y - 0.5f;
                    if (!std::isfinite(cross_x)) continue;
                    // With this winding, edges running up bound the left and edges running down
                    // the right. A left edge at x = 10 gives 9.5, hence a start at 8; a right edge
                    // at x = 20 gives 19.5, hence an end before 21. The pixels inside are 10 to
                    // 19.
                    if (d.y < 0)
                        lo = std::max(lo, std::floor(cross_x) - 1.0f);
                    else
                        hi = std::min(hi, std::floor(cross_x) + 2.0f);
                }
                // Clamping before the conversion keeps the values in integer range and inside the
                // image.
                const int row_x0 = static_cast<int>(std::clamp(lo, fx0, fx1));
                const int row_x1 = static_cast<int>(std::clamp(hi, fx0, fx1));
                float* row = &acc[static_cast<size_t>(y - band) * width * 4];
                for (int x = row_x0; x < row_x1; ++x) {
                    // Just past the centre: an edge through the centre itself (a box on a
                    // half pixel) then falls the same way all along, whatever rounding the
                    // ring's points carry.
                    const Vector2 p{x + 0.5f + 1.0f / 512, py};
                    // Each weight is twice the area of the triangle formed by the pixel and one
                    // edge: negative beyond that edge, zero on it.
                    const float w0 = cross(p2 - p1, p - p1);
                    const float w1 = cross(p0 - p2, p - p2);
                    const float w2 = cross(p1 - p0, p - p0);
                    if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                    if ((w0 == 0 && !own0) || (w1 == 0 && !own1) || (w2 == 0 && !own2)) continue;
                    // The third share is what the other two leave, so the three add up to one.
                    const float b0 = w0 * inv, b1 = w1 * inv, b2 = 1.0f - b0 - b1;
                    const float a = std::clamp(c0.a * b0 + c1.a * b1 + c2.a * b2, 0.0f, 1.0f);
                    if (a <= 0) continue;
                    float* d = &row[static_cast<size_t>(x) * 4];
                    const float keep = 1.0f - a;
                    // Half-transparent colour laid twice on an empty pixel gives alpha 0.5, then
                    // 0.5 + 0.5 * 0.5 = 0.75.
                    d[0] = (c0.r * b0 + c1.r * b1 + c2.r * b2) * a + d[0] * keep;
                    d[1] = (c0.g * b0 + c1.g * b1 + c2.g * b2) * a + d[1] * keep;
                    d[2] = (c0.b * b0 + c1.b * b1 + c2.b * b2) * a + d[2] * keep;
                    d[3] = a + d[3] * keep;
                }
            }
        }
        // Rounded half away from zero, as std::lround, of values never below zero: a float
        // plus a half is exact as a double.
        auto byte = [](float v) {
            return static_cast<uint8_t>(static_cast<double>(std::clamp(v, 0.0f, 1.0f) * 255.0f) +
                                        0.5);
        };
        const size_t first = static_cast<size_t>(band) * width;
        for (size_t i = 0, n = static_cast<size_t>(band_end - band) * width; i < n; ++i) {
            const float* s = &acc[i * 4];
            // Pixels no triangle touched keep the image's initial value, and the division below is
            // spared a zero alpha.
            if (s[3] <= 0) continue;
            uint8_t* d = &img.pixels[(first + i) * 4];
            // Back to straight alpha, as the image is blended like any other texture later.
            const float un = 1.0f / s[3];
            for (int k = 0; k < 3; ++k) d[k] = byte(s[k] * un);
            d[3] = byte(s[3]);
        }
    }
    return img;
}

}  // namespace

void set_style_box_cache_enabled(bool on) {
    box_cache().enabled = on;
    // Turning the cache off also lets go of its textures. Commands already recorded hold their own
    // references.
    if (!on) box_cache().clear();
}

size_t style_box_cache_size() {
    return box_cache().order.size();
}

bool DrawList::draw_cached_style_box(Rect2 r, const StyleBoxFlat& s) {
    BoxCache& cache = box_cache();
    // Each refusal from here on comes before this list is changed, so on false the caller can
    // tessellate as if nothing had been tried.
    if (!cache.enabled) return false;
    // Only plain translation: a zoom or a turn would need a raster per frame of its motion.
    if (transform_.x != Vector2{1, 0} || transform_.y != Vector2{0, 1}) return false;
    const bool has_shadow =
        s.shadow_color.a > 0 && (s.shadow_size > 0 || s.shadow_offset != Vector2{});
    // A faded box with a shadow under it blends differently as one layer than as triangles.
    if (has_shadow && modulate_.a < 1) return false;
    const float scale = text_raster_scale_;
    const Vector2 at = (r.position + transform_.origin) * scale;  // output pixels, less the bars
    // A position that is infinite or NaN could not be split into whole and fractional pixels
    // below.
    if (!std::isfinite(at.x) || !std::isfinite(at.y)) return false;
    float reach = AA_FEATHER;
    if (has_shadow)
        reach =
            std::max(reach, std::max(0.0f, s.shadow_size) + std::max(std::fabs(s.shadow_offset.x),
                                                                     std::fabs(s.shadow_offset.y)));
    if (!std::isfinite(reach) || reach > 256) return false;
    // Room around the box for the soft edge or shadow. A shadow of size 8 offset by 4 reaches 12,
    // so at scale 2 the pad is 24 + 1 = 25 pixels.
    const int pad = static_cast<int>(std::ceil(reach * scale)) + 1;
    float whole[2], quarter[2];
    for (int i = 0; i < 2; ++i) {
        const float v = i == 0 ? at.x : at.y;
        whole[i] = std::floor(v);
        // Snapping the fraction to quarters limits a moving box to four rasters per axis. At 10.9
        // the fraction rounds up to a full pixel, so the whole part becomes 11 and the quarter 0.
        quarter[i] = std::round((v - whole[i]) * 4.0f) / 4.0f;
        if (quarter[i] >= 1.0f) {
            whole[i] += 1.0f;
            quarter[i] = 0.0f;
        }
    }
    // A box 100 wide at scale 1 with pad 2 and shift 0.5 needs 4 + 0.5 + 100 = 104.5, so 105
    // pixels.
    const float fw = std::ceil(2 * pad + quarter[0] + r.size.x * scale);
    const float fh = std::ceil(2 * pad + quarter[1] + r.size.y * scale);
    // Checked as floats first: a huge or broken size must not reach an integer.
    if (!(fw > 0 && fh > 0 && fw * fh <= static_cast<float>(BoxCache::MAX_BOX_PIXELS)))
        return false;
    const int width = static_cast<int>(fw), height = static_cast<int>(fh);

    BoxKey key;
    // Cleared as raw bytes because the key is compared and hashed as raw bytes.
    std::memset(&key, 0, sizeof key);
    key.size[0] = r.size.x;
    key.size[1] = r.size.y;
    key.shift[0] = quarter[0];
    key.shift[1] = quarter[1];
    key.scale = scale;
    // The style's own colours go into the key, without the current modulation. That is applied
    // when the picture is drawn, so fading or tinting a box reuses the same raster.
    put_color(key.bg, s.bg_color);
    put_color(key.border_color, s.border_color);
    put_color(key.shadow_color, s.shadow_color);
    for (int i = 0; i < 4; ++i) {
        key.border_width[i] = s.border_width[i];
        key.corner_radius[i] = s.corner_radius[i];
    }
    key.shadow_size = s.shadow_size;
    key.shadow_offset[0] = s.shadow_offset.x;
    key.shadow_offset[1] = s.shadow_offset.y;
    key.corner_detail = s.corner_detail;
    key.flags = (s.draw_center ? 1 : 0) | (s.anti_aliased ? 2 : 0);

    TextureRef texture = cache.find(key);
    if (!texture) {
        DrawList raster;
        // Maps the box's local origin to pad plus the quarter shift and scales to output pixels,
        // so the vertices come out directly in raster pixels.
        raster.set_transform(
            {{scale, 0},
             {0, scale},
             {static_cast<float>(pad) + quarter[0], static_cast<float>(pad) + quarter[1]}});
        raster.begin_command(DrawCommandKind::StyleBox, nullptr, TextureFilter::Linear);
        raster.add_style_box_geometry(Rect2({0, 0}, r.size), s);
        raster.end_command();
        // A style with nothing visible leaves no command. A one-pixel empty picture is cached for
        // it, so the next draw finds the key and skips this work.
        if (raster.commands_.empty()) {
            texture = Texture::create(Image::create(1, 1), "style box");
        } else {
            texture = Texture::create(
                rasterize_triangles(raster.vertices_, raster.indices_, width, height), "style box");
        }
        // Without a texture the box falls back to tessellation, and the failure is not remembered.
        if (!texture) return false;
        cache.insert(key, texture);
    }
    // The raster's top left sits on a whole output pixel; the canvas bars are whole pixels.
    const Vector2 p0{(whole[0] - pad) / scale, (whole[1] - pad) / scale};
    const Vector2 p1 = p0 + Vector2{static_cast<float>(width), static_cast<float>(height)} / scale;
    // Raster pixels and output pixels match one to one, so nearest sampling copies them without
    // blurring.
    begin_command(DrawCommandKind::StyleBox, texture, TextureFilter::Nearest);
    // The vertices are stored directly: `at` already includes the transform's origin, and
    // add_vertex would apply it a second time. The modulation is therefore set by hand.
    vertices_.push_back({p0, modulate_, {0, 0}});
    vertices_.push_back({{p1.x, p0.y}, modulate_, {1, 0}});
    vertices_.push_back({p1, modulate_, {1, 1}});
    vertices_.push_back({{p0.x, p1.y}, modulate_, {0, 1}});
    add_index(0, 1, 2);
    add_index(0, 2, 3);
    end_command();
    return true;
}

void DrawList::draw_line(Vector2 from, Vector2 to, Color color, float width, bool antialiased) {
    const Vector2 pts[2] = {from, to};
    const Color cols[2] = {color, color};
    begin_command(DrawCommandKind::Line, nullptr, TextureFilter::Linear);
    add_strip(pts, cols, width, antialiased, false);
    end_command();
}

void DrawList::draw_polyline(std::span<const Vector2> points, Color color, float width,
                             bool antialiased, bool closed) {
    std::vector<Color> cols(points.size(), color);
    begin_command(DrawCommandKind::Polyline, nullptr, TextureFilter::Linear);
    add_strip(points, cols, width, antialiased, closed);
    end_command();
}

void DrawList::draw_polyline_colors(std::span<const Vector2> points, std::span<const Color> colors,
                                    float width, bool antialiased) {
    // A list of colours shorter than the points is extended with its last colour; an empty one
    // gives the default colour throughout.
    std::vector<Color> cols(points.size(), colors.empty() ? Color() : colors.back());
    for (size_t i = 0; i < cols.size() && i < colors.size(); ++i) cols[i] = colors[i];
    begin_command(DrawCommandKind::Polyline, nullptr, TextureFilter::Linear);
    add_strip(points, cols, width, antialiased, false);
    end_command();
}

void DrawList::add_strip(std::span<const Vector2> in_points, std::span<const Color> in_colors,
                         float width, bool antialiased, bool closed) {
    // Drop repeated points: they have no direction.
    std::vector<Vector2> pts;
    std::vector<Color> cols;
    for (size_t i = 0; i < in_points.size(); ++i) {
        // The comparison is with the last point kept, so a run of tiny steps collapses to its
        // first point. Colours are dropped with their points to keep the two lists in step.
        if (!pts.empty() && (in_points[i] - pts.back()).length_squared() < 1e-8f) continue;
        pts.push_back(in_points[i]);
        cols.push_back(in_colors[i]);
    }
    // A closed outline that repeats its first point at the end would get a closing segment of no
    // length.
    if (closed && pts.size() > 2 && (pts.front() - pts.back()).length_squared() < 1e-8f) {
        pts.pop_back();
        cols.pop_back();
    }
    const size_t n = pts.size();
    // Returns with no geometry added; the caller's end_command then drops the command.
    if (n < 2) return;
    if (n < 3) closed = false;
    const float half = std::max(width, 1.0f) * 0.5f;
    auto seg_normal = [&](size_t i) {  // normal of the segment i -> i + 1
        return perp_of((pts[(i + 1) % n] - pts[i]).normalized());
    };
    std::vector<Vector2> offsets(n);  // miter offset of length ~half
    for (size_t i = 0; i < n; ++i) {
        bool has_prev = closed || i > 0, has_next = closed || i + 1 < n;
        // The modulo is what gives point 0 of a closed outline its previous segment, n - 1 to 0.
        Vector2 n_prev = has_prev ? seg_normal((i + n - 1) % n) : Vector2{};
        Vector2 n_next = has_next ? seg_normal(i) : Vector2{};
        if (!has_prev) {
            offsets[i] = n_next * half;
        } else if (!has_next) {
            offsets[i] = n_prev * half;
        } else {
            // The joint's offset runs along the average of both normals and is lengthened so the
            // stroke keeps its width. At a right angle d is about 0.707, so the offset is about
            // 1.41 times half the width.
            Vector2 m = (n_prev + n_next).normalized();
            float d = m.dot(n_next);
            // Opposite normals cancel and leave no direction, and a small d would stretch the
            // joint: 0.25 is where it reaches four times half the width.
            if (m.length_squared() < 0.5f || d < 0.25f) {
                offsets[i] = n_next * half;  // a hairpin: no miter spike
            } else {
                offsets[i] = m * (half / d);
            }
        }
    }
    // Across the stroke there are either two solid edges, or four lanes: transparent, solid,
    // solid, transparent. All points add the same number of vertices, so point i starts at base +
    // i * lanes.
    const size_t lanes = antialiased ? 4 : 2;
    uint32_t base = 0;
    for (size_t i = 0; i < n; ++i) {
        Vector2 off = offsets[i];
        Vector2 dir = off.normalized();
        Color c = cols[i];
        uint32_t v;
        if (antialiased) {
            v = add_vertex(pts[i] + off + dir * AA_FEATHER, c.with_alpha(0));
            add_vertex(pts[i] + off, c);
            add_vertex(pts[i] - off, c);
            // This lane mirrors the first; the loop below relies on the order running from one
            // side of the stroke to the other.
            add_vertex(pts[i] - off - dir * AA_FEATHER, c.with_alpha(0));
        } else {
            v = add_vertex(pts[i] + off, c);
            add_vertex(pts[i] - off, c);
        }
        if (i == 0) base = v;
    }
    const size_t segs = closed ? n : n - 1;
    for (size_t i = 0; i < segs; ++i) {
        uint32_t a = base + static_cast<uint32_t>(i * lanes);
        // For a closed outline the last segment wraps round to the vertices of point 0.
        uint32_t b = base + static_cast<uint32_t>(((i + 1) % n) * lanes);
        // One quad per pair of neighbouring lanes: one without antialiasing, three with it.
        for (uint32_t l = 0; l + 1 < lanes; ++l) {
            add_index(a + l, b + l, b + l + 1);
            add_index(a + l, b + l + 1, a + l + 1);
        }
    }
}

void DrawList::draw_polygon(std::span<const Vector2> points, std::span<const Color> colors,
                            std::span<const Vector2> uvs, const TextureRef& texture) {
    if (points.size() < 3) return;
    std::vector<uint32_t> tris = triangulate(points);
    if (tris.empty()) return;
    begin_command(DrawCommandKind::Polygon, texture, TextureFilter::Linear);
    // Texture coordinates arrive in pixels and are divided down to the 0 to 1 range; without a
    // texture the divisor of 1 leaves them as given.
    const Vector2 tex_size = texture ? texture->size() : Vector2{1, 1};
    for (size_t i = 0; i < points.size(); ++i) {
        // No colours means the default, a single one covers all points, and a list that is too
        // short repeats its last.
        Color c = colors.empty()       ? Color()
                  : colors.size() == 1 ? colors[0]
                                       : colors[std::min(i, colors.size() - 1)];
        Vector2 uv =
            i < uvs.size() ? Vector2{uvs[i].x / tex_size.x, uvs[i].y / tex_size.y} : Vector2{};
        add_vertex(points[i], c, uv);
    }
    // The triangle indices number the input points. They fit the command unchanged because all
    // points were added in order, with nothing before them.
    indices_.insert(indices_.end(), tris.begin(), tris.end());
    end_command();
}

void DrawList::draw_circle(Vector2 center, float radius, Color color, bool filled, float width,
                           bool antialiased) {
    if (radius <= 0) return;
    const float scale = std::max(transform_.x.length(), transform_.y.length());
    // Segments follow the size on the canvas: radius 50 at scale 1 gives 37, at scale 2 gives 75.
    // The limits keep small circles round and large ones affordable.
    const int segs = std::clamp(static_cast<int>(radius * scale * 0.75f), 16, 128);
    std::vector<Vector2> pts(static_cast<size_t>(segs));
    for (int i = 0; i < segs; ++i) {
        float a = 2.0f * DRAW_PI * i / segs;
        pts[static_cast<size_t>(i)] = center + Vector2{std::cos(a), std::sin(a)} * radius;
    }
    if (!filled) {
        std::vector<Color> cols(pts.size(), color);
        begin_command(DrawCommandKind::Circle, nullptr, TextureFilter::Linear);
        add_strip(pts, cols, width, antialiased, true);
        end_command();
        return;
    }
    begin_command(DrawCommandKind::Circle, nullptr, TextureFilter::Linear);
    // The centre is vertex c and the rim follows as c + 1 to c + segs, which the index sums below
    // depend on.
    uint32_t c = add_vertex(center, color);
    for (int i = 0; i < segs; ++i) add_vertex(pts[static_cast<size_t>(i)], color);
    for (int i = 0; i < segs; ++i)
        add_index(c, c + 1 + static_cast<uint32_t>(i),
                  c + 1 + static_cast<uint32_t>((i + 1) % segs));
    if (antialiased) {
        // Dividing by the scale keeps the fringe about one canvas unit wide when the circle is
        // enlarged. The lower bound avoids dividing by zero under a collapsed transform.
        const float feather = AA_FEATHER / std::max(scale, 0.001f);
        uint32_t f = 0;
        for (int i = 0; i < segs; ++i) {
            Vector2 dir = (pts[static_cast<size_t>(i)] - center).normalized();
            uint32_t v =
                add_vertex(pts[static_cast<size_t>(i)] + dir * feather, color.with_alpha(0));
            if (i == 0) f = v;
        }
        for (int i = 0; i < segs; ++i) {
            uint32_t a = c + 1 + static_cast<uint32_t>(i),
                     b = c + 1 + static_cast<uint32_t>((i + 1) % segs);
            uint32_t fa = f + static_cast<uint32_t>(i),
                     fb = f + static_cast<uint32_t>((i + 1) % segs);
            // Joins the solid rim to the transparent one, a quad for each segment.
            add_index(a, b, fb);
            add_index(a, fb, fa);
        }
    }
    end_command();
}

void DrawList::draw_arc(Vector2 center, float radius, float start_angle, float end_angle,
                        int point_count, Color color, float width, bool antialiased) {
    if (point_count < 2 || radius <= 0) return;
    std::vector<Vector2> pts(static_cast<size_t>(point_count));
    for (int i = 0; i < point_count; ++i) {
        // Both end angles are included: 5 points from 0 to pi lie a quarter of pi apart. At least
        // two points are required above, so the divisor is not zero.
        float a = start_angle + (end_angle - start_angle) * i / (point_count - 1);
        pts[static_cast<size_t>(i)] = center + Vector2{std::cos(a), std::sin(a)} * radius;
    }
    std::vector<Color> cols(pts.size(), color);
    begin_command(DrawCommandKind::Arc, nullptr, TextureFilter::Linear);
    add_strip(pts, cols, width, antialiased, false);
    end_command();
}

void DrawList::draw_triangles(std::span<const Vertex> vertices, std::span<const uint32_t> indices,
                              const TextureRef& texture, TextureFilter filter) {
    if (vertices.empty()) return;
    // One index out of range refuses the whole call before anything is recorded.
    for (uint32_t i : indices)
        if (i >= vertices.size()) return;
    if (indices.empty() && vertices.size() < 3) return;
    begin_command(DrawCommandKind::Triangles, texture, filter);
    for (const Vertex& v : vertices) add_vertex(v.position, v.color, v.uv);
    if (indices.empty()) {
        // Without indices each three vertices form a triangle and leftovers are ignored: 7
        // vertices give 2 triangles.
        for (uint32_t i = 0; i + 2 < vertices.size(); i += 3) add_index(i, i + 1, i + 2);
    } else {
        for (size_t i = 0; i + 2 < indices.size(); i += 3)
            add_index(indices[i], indices[i + 1], indices[i + 2]);
    }
    end_command();
}

void DrawList::add_canvas_triangles(DrawCommandKind kind, std::span<const Vertex> vertices,
                                    std::span<const uint32_t> indices, const TextureRef& texture,
                                    TextureFilter filter, bool text_halo) {
    for (uint32_t i : indices)
        if (i >= vertices.size()) return;
    if (vertices.empty() || indices.size() < 3) return;
    begin_command(kind, texture, filter).text_halo = text_halo;
    // These vertices are stored as they come, already in canvas space: neither transform nor
    // modulation is applied. Clip and blend mode still come from the current state through
    // begin_command.
    vertices_.insert(vertices_.end(), vertices.begin(), vertices.end());
    for (size_t i = 0; i + 2 < indices.size(); i += 3)
        add_index(indices[i], indices[i + 1], indices[i + 2]);
    end_command();
}

// --- textures ---

void DrawList::draw_placeholder(Rect2 dst) {
    if (dst.size.x <= 0 || dst.size.y <= 0) return;
    begin_command(DrawCommandKind::Placeholder, nullptr, TextureFilter::Linear);
    const Vector2 a = dst.position, b = dst.end();
    add_quad(a, {b.x, a.y}, b, {a.x, b.y}, PLACEHOLDER_FILL, {}, {}, {}, {});
    // A one-point border inside the rect.
    const float w = std::min({1.0f, dst.size.x * 0.5f, dst.size.y * 0.5f});
    // The side edges are shortened by the width of the top and bottom ones, so the corners are not
    // painted twice.
    const Rect2 edges[4] = {{a.x, a.y, dst.size.x, w},
                            {a.x, b.y - w, dst.size.x, w},
                            {a.x, a.y + w, w, dst.size.y - 2 * w},
                            {b.x - w, a.y + w, w, dst.size.y - 2 * w}};
    for (const Rect2& e : edges) {
        if (e.size.x <= 0 || e.size.y <= 0) continue;
        add_quad(e.position, {e.end().x, e.position.y}, e.end(), {e.position.x, e.end().y},
                 PLACEHOLDER_BORDER, {}, {}, {}, {});
    }
    end_command();
}

void DrawList::draw_texture(const TextureRef& texture, Vector2 position, Color modulate) {
    if (!texture) return;  // no size to take a placeholder from
    TextureDraw how;
    how.modulate = modulate;
    draw_texture_rect(texture, {position, texture->size()}, how);
}

void DrawList::draw_texture_quad(const TextureRef& texture, Rect2 dst, Rect2 src,
                                 const TextureDraw& how) {
    // Adds a quad to the command the caller has open. The source region is in texture pixels and
    // becomes 0 to 1 coordinates here.
    const Vector2 ts = texture->size();
    float u0 = src.position.x / ts.x, v0 = src.position.y / ts.y;
    float u1 = src.end().x / ts.x, v1 = src.end().y / ts.y;
    if (how.flip_h) std::swap(u0, u1);
    if (how.flip_v) std::swap(v0, v1);
    const Vector2 a = dst.position, b = dst.end();
    // Swapping the middle corners exchanges the axes: the top right of the destination shows the
    // bottom left of the source.
    if (how.transpose) {
        add_quad(a, {b.x, a.y}, b, {a.x, b.y}, how.modulate, {u0, v0}, {u0, v1}, {u1, v1},
                 {u1, v0});
    } else {
        add_quad(a, {b.x, a.y}, b, {a.x, b.y}, how.modulate, {u0, v0}, {u1, v0}, {u1, v1},
                 {u0, v1});
    }
}

void DrawList::draw_texture_rect(const TextureRef& texture, Rect2 dst, const TextureDraw& how) {
    if (!texture) {
        draw_placeholder(dst);
        return;
    }
    if (dst.size.x == 0 || dst.size.y == 0) return;
    // A region without area stands for the whole texture.
    Rect2 src = how.src.has_area() ? how.src : Rect2({0, 0}, texture->size());
    begin_command(DrawCommandKind::Texture, texture, how.filter);
    if (!how.tile) {
        draw_texture_quad(texture, dst, src, how);
    } else {
        // Repeat the region at its native size; the last row and column are cut short.
        const float tw = how.transpose ? src.size.y : src.size.x;
        const float th = how.transpose ? src.size.x : src.size.y;
        const float W = std::fabs(dst.size.x), H = std::fabs(dst.size.y);
        // Limits the quads a tiny tile over a large area can produce; the rest of the area is then
        // left bare.
        const int max_tiles = 4096;
        int count = 0;
        for (float y = 0; y < H && count < max_tiles; y += th) {
            for (float x = 0; x < W && count < max_tiles; x += tw, ++count) {
                // A 32 wide tile over 80 gives widths of 32, 32 and 16, and the last shows half
                // the region, so the picture is cut and not squeezed.
                float w = std::min(tw, W - x), h = std::min(th, H - y);
                Rect2 part_src = src;
                if (how.transpose) {
                    // When transposed, width on screen is taken from the source's height and the
                    // other way round, so the cut fractions change places as well.
                    part_src.size = {src.size.x * (h / th), src.size.y * (w / tw)};
                } else {
                    part_src.size = {src.size.x * (w / tw), src.size.y * (h / th)};
                }
                // A flipped tile begins with the source's far end, so a cut one must take its part
                // from there: 16 of 32 pixels come from 16 to 32, not 0 to 16.
                if (how.flip_h && !how.transpose)
                    part_src.position.x = src.end().x - part_src.size.x;
                if (how.flip_v && !how.transpose)
                    part_src.position.y = src.end().y - part_src.size.y;
                draw_texture_quad(texture, {dst.position.x + x, dst.position.y + y, w, h}, part_src,
                                  how);
            }
        }
    }
    end_command();
}

void DrawList::draw_nine_patch(const TextureRef& texture, Rect2 dst, const float margins[4],
                               bool draw_center, const TextureDraw& how) {
    if (!texture) {
        draw_placeholder(dst);
        return;
    }
    if (dst.size.x <= 0 || dst.size.y <= 0) return;
    Rect2 src = how.src.has_area() ? how.src : Rect2({0, 0}, texture->size());
    float m[4];
    // Margins run left, top, right, bottom; negative ones count as none.
    for (int i = 0; i < 4; ++i) m[i] = std::max(0.0f, margins[i]);
    // Margins larger than the source or the destination shrink in proportion.
    auto fit = [](float& a, float& b, float room) {
        // Margins of 30 and 30 in a source 40 wide shrink by 40 / 60 to 20 each, so the two cuts
        // meet but do not cross.
        if (a + b > room && a + b > 0) {
            float f = room / (a + b);
            a *= f;
            b *= f;
        }
    };
    float sm[4] = {m[0], m[1], m[2], m[3]};
    fit(sm[0], sm[2], src.size.x);
    fit(sm[1], sm[3], src.size.y);
    // A destination narrower (or lower) than the margins draws the whole picture squeezed on
    // that axis: shrinking the margins alone would drop the middle and join two parts of the
    // picture that never touch (a seam down a small button).
    auto squeeze = [](float& a, float& b, float room, float source) {
        // Margins of 20 and 20 from a source 60 wide, drawn 30 wide, are halved to 10 each. The
        // middle goes from 20 to 10, the same factor, so the whole picture shrinks evenly.
        if (a + b > room && source > 0) {
            float f = room / source;
            a *= f;
            b *= f;
        }
    };
    // Margins that use up the whole source leave nothing to stretch on that axis: a larger
    // destination scales the whole picture there too (stretching the line where the margins
    // meet drew a band of streaks across a textured button).
    auto grow = [](float& a, float& b, float sa, float sb, float room, float source) {
        // Margins of 20 and 20 fill a source 40 wide; drawn 80 wide they double to 40 each. The
        // small tolerance absorbs rounding left by the fitting step.
        if (source > 0 && room > source && sa + sb >= source - 0.01f) {
            float f = room / source;
            a *= f;
            b *= f;
        }
    };
    float dm[4] = {sm[0], sm[1], sm[2], sm[3]};
    // At most one of the two adjustments acts on an axis: the fitted margins are no larger than
    // the source, so squeezing implies a destination smaller than the source and growing a larger
    // one.
    squeeze(dm[0], dm[2], dst.size.x, src.size.x);
    squeeze(dm[1], dm[3], dst.size.y, src.size.y);
    grow(dm[0], dm[2], sm[0], sm[2], dst.size.x, src.size.x);
    grow(dm[1], dm[3], sm[1], sm[3], dst.size.y, src.size.y);
    // The cut lines on both axes, in texture pixels for the source and local units for the
    // destination. Cell (i, j) lies between lines i and i + 1 and lines j and j + 1.
    const float sx[4] = {src.position.x, src.position.x + sm[0], src.end().x - sm[2], src.end().x};
    const float sy[4] = {src.position.y, src.position.y + sm[1], src.end().y - sm[3], src.end().y};
    const float dx[4] = {dst.position.x, dst.position.x + dm[0], dst.end().x - dm[2], dst.end().x};
    const float dy[4] = {dst.position.y, dst.position.y + dm[1], dst.end().y - dm[3], dst.end().y};
    // Only the modulation is carried over to the slices; flips, transposition and tiling in `how`
    // have no effect here.
    TextureDraw plain;
    plain.modulate = how.modulate;
    begin_command(DrawCommandKind::NinePatch, texture, how.filter);
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            if (i == 1 && j == 1 && !draw_center) continue;
            Rect2 d(dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]);
            Rect2 s(sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j]);
            // Margins that use up the whole source leave no middle to stretch: the line
            // where they meet stands in, so a wider destination shows no gap.
            if (i == 1 && s.size.x <= 0 && d.size.x > 0)
                s = Rect2(sx[1] - 0.5f, s.position.y, 1, s.size.y);
            if (j == 1 && s.size.y <= 0 && d.size.y > 0)
                s = Rect2(s.position.x, sy[1] - 0.5f, s.size.x, 1);
            // Cells without area on either side are skipped, such as a corner whose margin is
            // zero.
            if (d.size.x <= 0 || d.size.y <= 0 || s.size.x <= 0 || s.size.y <= 0) continue;
            // Inner edges overlap by half a pixel: slices meeting at a fractional place
            // (a scaled popup) leave no hairline seam.
            if (i < 2 && dx[i + 2] > dx[i + 1]) d.size.x += 0.5f;
            if (j < 2 && dy[j + 2] > dy[j + 1]) d.size.y += 0.5f;
            draw_texture_quad(texture, d, s, plain);
        }
    }
    end_command();
}

// --- text ---

namespace {

struct TextPass {
    int outline;
    Color color;
    Vector2 shift;
};

std::vector<TextPass> text_passes(int outline_size, Color color, Color outline_color,
                                  const TextStyle& style) {
    // Back to front, with the fill last and present even when nothing else is. draw_rich_text
    // picks passes by position, so this order must hold. The shadow uses the outline's size, so it
    // is as broad as the outlined text.
    std::vector<TextPass> passes;
    if (style.shadow_color.a > 0)
        passes.push_back({outline_size, style.shadow_color, style.shadow_offset});
    if (outline_size > 0 && outline_color.a > 0)
        passes.push_back({outline_size, outline_color, {}});
    passes.push_back({0, color, {}});
    return passes;
}

}  // namespace

namespace {

// Lines of text in their final colour: a copy with a colour modulation takes SDL's software
// renderer about twice as long as a plain copy, so the software backend tints each (line,
// colour) once and draws it unmodulated. Least recently drawn go first, bounded by count and
// pixels. Only that backend asks, so building a draw list never pays for it.
struct TintKey {
    // The texture is named by its id, so a key does not keep the untinted line alive.
    uint64_t texture;
    uint32_t rgba;
    bool operator==(const TintKey&) const = default;
};
struct TintKeyHash {
    size_t operator()(const TintKey& k) const {
        return static_cast<size_t>(k.texture * 0x9E3779B97F4A7C15ull ^ k.rgba);
    }
};
using TintCache = TextureLru<TintKey, TintKeyHash, 4096, size_t{8} << 20>;

TintCache& tint_cache() {
    static TintCache cache;
    return cache;
}

}  // namespace

TextureRef tinted_line(const TextureRef& line, const uint8_t c[4]) {
    // White at full opacity would change nothing, so the line itself is returned and takes no
    // cache space.
    if (c[0] == 255 && c[1] == 255 && c[2] == 255 && c[3] == 255) return line;
    TintCache& cache = tint_cache();
    const TintKey key{line->id(), static_cast<uint32_t>(c[0]) | static_cast<uint32_t>(c[1]) << 8 |
                                      static_cast<uint32_t>(c[2]) << 16 |
                                      static_cast<uint32_t>(c[3]) << 24};
    if (TextureRef kept = cache.find(key)) return kept;
    const Image& src = line->image();
    Image img = src;
    // Adding 127 before dividing by 255 rounds to the nearest value: 200 times 128 gives (25600 +
    // 127) / 255 = 100.
    for (size_t i = 0; i < img.pixels.size(); i += 4) {
        // As a modulated copy would: each channel times the colour's.
        for (int k = 0; k < 4; ++k)
            img.pixels[i + k] = static_cast<uint8_t>((src.pixels[i + k] * c[k] + 127) / 255);
    }
    TextureRef tinted = Texture::create(std::move(img), line->name());
    // If no texture can be made, the untinted line is returned and nothing is cached.
    if (!tinted) return line;
    cache.insert(key, tinted);
    return tinted;
}

void DrawList::add_text_quad(const TextureRef& line, Rect2 dst, Color color, bool halo) {
    TextureDraw how;
    how.modulate = color;
    // Each line image gets a command of its own, since a command holds one texture. `halo` marks
    // shadow and outline passes as opposed to the fill.
    begin_command(DrawCommandKind::Text, line, TextureFilter::Linear).text_halo = halo;
    draw_texture_quad(line, dst, {{0, 0}, line->size()}, how);
    end_command();
}

bool DrawList::same_as(const DrawList& other) const {
    // Equal counts are checked first: this settles many differences cheaply and keeps the lookups
    // into the other list in range below.
    if (commands_.size() != other.commands_.size() || vertices_.size() != other.vertices_.size() ||
        indices_.size() != other.indices_.size())
        return false;
    for (size_t i = 0; i < commands_.size(); ++i) {
        const DrawCommand& a = commands_[i];
        const DrawCommand& b = other.commands_[i];
        // Textures are compared by identity, not by content, and the clip counts only where both
        // commands are clipped.
        if (a.kind != b.kind || a.blend != b.blend || a.texture.get() != b.texture.get() ||
            a.filter != b.filter || a.clipped != b.clipped || (a.clipped && a.clip != b.clip) ||
            a.vertex_offset != b.vertex_offset || a.vertex_count != b.vertex_count ||
            a.index_offset != b.index_offset || a.index_count != b.index_count)
            return false;
    }
    for (size_t i = 0; i < vertices_.size(); ++i) {
        const Vertex& a = vertices_[i];
        const Vertex& b = other.vertices_[i];
        if (!(a.position == b.position) || !(a.color == b.color) || !(a.uv == b.uv)) return false;
    }
    return indices_ == other.indices_;
}

float DrawList::on_screen_text_scale() const {
    // The canvas scale times the node's own scale (a zoomed map's cards), so text is
    // rasterised at the size it is seen rather than drawn at design size and resampled.
    float sx = std::sqrt(transform_.x.x * transform_.x.x + transform_.x.y * transform_.x.y);
    float sy = std::sqrt(transform_.y.x * transform_.y.x + transform_.y.y * transform_.y.y);
    // The longer axis decides, so text stretched unevenly is rasterised fine enough for its larger
    // direction.
    float s = text_raster_scale_ * std::max(sx, sy);
    // Zero, NaN and infinite scales have no useful step, so the canvas scale is used alone.
    if (!(s > 0) || !std::isfinite(s)) return text_raster_scale_;
    // Stepped, so a zoom in progress reuses the cached lines. Below half size a sixteenth
    // would be a large share of the scale (a far zoom's cards drawn at 0.15 were rasterised
    // at 0.125 and blurred up): there the steps are a share of the scale, taken upwards, so
    // text is rasterised a little larger than it is seen and drawn shrunk.
    if (s < 0.5f)
        s = std::exp2(std::ceil(std::log2(std::max(s, 1.0f / 16.0f)) * 16.0f - 1e-3f) / 16.0f);
    else
        s = std::round(s * 16.0f) / 16.0f;
    // By the steps above 0.8 becomes 13 / 16 = 0.8125 and 0.15 becomes about 0.155. The small
    // amount subtracted before rounding up keeps a scale already on a step, such as 0.25, from
    // moving to the next.
    return std::clamp(s, 1.0f / 16.0f, 4.0f);
}

void DrawList::draw_text_layout(Vector2 origin, const TextLayout& layout, const TextStyle& style) {
    FontRef font = style_font(style);
    if (!font) return;
    const float ascent = font->ascent(style.size);
    const float rs = on_screen_text_scale();
    // The clip is the layout's box at the origin. It must be popped after the loops, which have no
    // early return.
    if (style.clip) push_clip_rect({origin, layout.box_size});
    const std::vector<TextPass> passes =
        text_passes(style.outline_size, style.color, style.outline_color, style);
    // Passes are the outer loop, so one line's shadow or outline is not laid over another line's
    // fill.
    for (const TextPass& pass : passes) {
        for (const TextLine& line : layout.lines) {
            Font::LineImage img = font->line_image(line.text, style.size, pass.outline, rs);
            if (!img.texture) continue;
            // The image is in raster pixels, so its padding and baseline are divided by the raster
            // scale: a pad of 6 at scale 2 moves the image 3 units left. This puts the glyphs
            // where the layout expects them, whatever the outline adds around them.
            Vector2 pos{origin.x + line.position.x - img.pad / rs + pass.shift.x,
                        origin.y + line.position.y + ascent - img.baseline / rs + pass.shift.y};
            // Comparing addresses tells the fill, which is last, from the other passes; it works
            // because the loop takes the passes by reference.
            add_text_quad(img.texture, {pos, img.texture->size() / rs}, pass.color,
                          &pass != &passes.back());
        }
    }
    if (style.clip) pop_clip_rect();
}

void DrawList::draw_text(Rect2 box, std::string_view text, const TextStyle& style) {
    // Laying out against the box's size and drawing at its position keeps the layout itself
    // independent of where it is shown.
    TextLayout layout = layout_text(text, style, box.size);
    draw_text_layout(box.position, layout, style);
}

void DrawList::draw_rich_text(Vector2 origin, const RichTextLayout& layout, const TextStyle& base) {
    // The font stored in the layout comes first, since the run positions belong to it; the base
    // style's font is the fallback.
    FontRef font = layout.font ? layout.font : style_font(base);
    if (!font) return;
    const float rs = on_screen_text_scale();
    // Shadows first, then outlines, then fills, so neighbouring runs never cover each other.
    for (int phase = 0; phase < 3; ++phase) {
        for (const RichRun& run : layout.runs) {
            std::vector<TextPass> passes =
                text_passes(run.outline_size, run.color, run.outline_color, base);
            const TextPass* pass = nullptr;
            bool has_shadow = base.shadow_color.a > 0;
            bool has_outline = run.outline_size > 0 && run.outline_color.a > 0;
            if (phase == 0 && has_shadow) pass = &passes[0];
            // The outline follows the shadow when there is one and is first otherwise. The two
            // conditions must stay the same as in text_passes, or the wrong pass would be picked.
            if (phase == 1 && has_outline) pass = &passes[has_shadow ? 1 : 0];
            if (phase == 2) pass = &passes.back();
            if (!pass) continue;
            // A ring under two screen pixels is drawn from a raster twice as fine: at the
            // screen's own, a one-pixel ring is only its soft edge, and a pale level word
            // ringed so on a pale page reads faint.
            const float at = phase == 1 && pass->outline * rs < 2 ? rs * 2 : rs;
            // An outline of 1 at scale 1 is under two pixels, so it is rasterised at 2. One of 2
            // at scale 1 keeps the normal scale.
            Font::LineImage img = font->line_image(run.text, run.size, pass->outline, at);
            if (!img.texture) continue;
            // Everything measured in the image is divided by `at`, the scale it was rasterised at,
            // not by rs. A finer outline raster thus still lines up with its fill.
            Vector2 pos{
                origin.x + run.position.x - img.pad / at + pass->shift.x,
                origin.y + run.position.y + run.baseline - img.baseline / at + pass->shift.y};
            add_text_quad(img.texture, {pos, img.texture->size() / at}, pass->color,
                          pass != &passes.back());
        }
    }
}

}  // namespace veltmar
