#include "ui/covered_text.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

#include "engine/control.h"
#include "engine/particles.h"
#include "engine/render/draw_list.h"
#include "engine/scene_tree.h"
#include "engine/widgets.h"

namespace veltmar::ui {

namespace {

// A pixel belongs to a glyph where the text's own coverage is at least this.
constexpr float INK_ALPHA = 0.5f;
// Labels fading in or out are judged when they have arrived.
constexpr float MIN_TEXT_ALPHA = 0.9f;
// A cover must hide this much of a text to count: an antialiased edge grazing the last
// stroke of a glyph is not a defect a player sees.
constexpr int MIN_COVERED_PIXELS = 6;
constexpr float MIN_COVERED_SHARE = 0.03f;
// A text or face this hidden under the frames a page scrolls under lies out of view, not
// under something laid on it.
constexpr float OUT_OF_VIEW_SHARE = 0.9f;

struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    int width() const { return x1 - x0; }
};

PixelRect pixels_of(Rect2 r) {
    // Pixel centres inside the rect.
    return {static_cast<int>(std::ceil(r.position.x - 0.5f)),
            static_cast<int>(std::ceil(r.position.y - 0.5f)),
            static_cast<int>(std::ceil(r.end().x - 0.5f)),
            static_cast<int>(std::ceil(r.end().y - 0.5f))};
}

PixelRect meet(PixelRect a, PixelRect b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// The canvas rectangle a command can touch: its vertices' bounds under its clip.
Rect2 bounds_of(const DrawList& list, const DrawCommand& c) {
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

float texture_alpha(const Texture& t, Vector2 uv) {
    const Image& img = t.image();
    if (img.empty()) return 1.0f;
    int x = std::clamp(static_cast<int>(uv.x * img.width), 0, img.width - 1);
    int y = std::clamp(static_cast<int>(uv.y * img.height), 0, img.height - 1);
    return img.pixel(x, y)[3] / 255.0f;
}

// The command's alpha at every pixel of `area`, kept as the largest seen in `out`
// (row-major over `area`). With `uv_box`, only where the texture coordinates fall inside it.
void raster(const DrawList& list, const DrawCommand& c, PixelRect area, std::vector<float>& out,
            const Rect2* uv_box = nullptr) {
    // `out` is laid over the whole `area`; a clipped command reaches only its clip of it.
    const PixelRect reach = c.clipped ? meet(area, pixels_of(c.clip)) : area;
    if (reach.empty()) return;
    const Vertex* v = list.vertices().data() + c.vertex_offset;
    const uint32_t* idx = list.indices().data() + c.index_offset;
    const Texture* tex = c.texture.get();
    for (uint32_t t = 0; t + 2 < c.index_count; t += 3) {
        const Vertex& a = v[idx[t]];
        const Vertex& b = v[idx[t + 1]];
        const Vertex& d = v[idx[t + 2]];
        const float area2 = (b.position.x - a.position.x) * (d.position.y - a.position.y) -
                            (b.position.y - a.position.y) * (d.position.x - a.position.x);
        if (std::fabs(area2) < 1e-6f) continue;
        Vector2 lo{std::min({a.position.x, b.position.x, d.position.x}),
                   std::min({a.position.y, b.position.y, d.position.y})};
        Vector2 hi{std::max({a.position.x, b.position.x, d.position.x}),
                   std::max({a.position.y, b.position.y, d.position.y})};
        PixelRect box = meet(reach, pixels_of({lo, hi - lo}));
        for (int y = box.y0; y < box.y1; ++y) {
            const float py = y + 0.5f;
            for (int x = box.x0; x < box.x1; ++x) {
                const float px = x + 0.5f;
                float w1 = ((px - a.position.x) * (d.position.y - a.position.y) -
                            (py - a.position.y) * (d.position.x - a.position.x)) /
                           area2;
                float w2 = ((b.position.x - a.position.x) * (py - a.position.y) -
                            (b.position.y - a.position.y) * (px - a.position.x)) /
                           area2;
                float w0 = 1.0f - w1 - w2;
                constexpr float EDGE = -1e-4f;
                if (w0 < EDGE || w1 < EDGE || w2 < EDGE) continue;
                float alpha = w0 * a.color.a + w1 * b.color.a + w2 * d.color.a;
                const Vector2 uv = a.uv * w0 + b.uv * w1 + d.uv * w2;
                if (uv_box && !uv_box->has_point(uv)) continue;
                if (tex && alpha > 0) alpha *= texture_alpha(*tex, uv);
                float& o = out[(y - area.y0) * area.width() + (x - area.x0)];
                o = std::max(o, alpha);
            }
        }
    }
}

std::string text_of(Control* c) {
    if (auto* l = dynamic_cast<Label*>(c)) return l->get_text();
    if (auto* b = dynamic_cast<Button*>(c)) return b->get_text();
    if (auto* r = dynamic_cast<RichTextLabel*>(c)) return r->get_text();
    return c->get_name();
}

bool in_scope(Node* scope, Control* c) {
    return c == scope || scope->is_ancestor_of(c);
}

constexpr const char* OVER_PAGE_META = "over_page";
constexpr const char* FACE_META = "face_uv";
constexpr const char* VIEW_EDGE_META = "view_edge";

bool view_edge(const Node* node) {
    for (const Node* n = node; n; n = n->get_parent())
        if (n->get_meta(VIEW_EDGE_META, Value(false)).as_bool()) return true;
    return false;
}

// The face part of a marked picture's texture, or nothing.
std::optional<Rect2> face_of(const Control* c) {
    if (!c || !c->has_meta(FACE_META)) return std::nullopt;
    const Array a = c->get_meta(FACE_META).as_array();
    if (a.size() != 4) return std::nullopt;
    return Rect2(static_cast<float>(a.get_float(0)), static_cast<float>(a.get_float(1)),
                 static_cast<float>(a.get_float(2)), static_cast<float>(a.get_float(3)));
}

bool over_page(const Node* node) {
    for (const Node* n = node; n; n = n->get_parent())
        if (n->get_meta(OVER_PAGE_META, Value(false)).as_bool() ||
            n->get_name().ends_with("Tooltip"))
            return true;
    return false;
}

// Glows, tints and particle motes do not hide what lies under them.
bool covers(const DrawCommand& c, Control* owner) {
    if (c.blend == BlendMode::Additive || c.blend == BlendMode::Multiply) return false;
    return !dynamic_cast<CpuParticles*>(owner);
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
        reach = any ? reach.merge(bounds[i]) : bounds[i];
        any = true;
    }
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
            int x = static_cast<int>(canvas.position.x + canvas.size.x * (gx + 0.5f) / GRID);
            int y = static_cast<int>(canvas.position.y + canvas.size.y * (gy + 0.5f) / GRID);
            a[0] = 0;
            for (size_t i : draws) raster(list, list.commands()[i], {x, y, x + 1, y + 1}, a);
            tinted += a[0] >= DIM;
        }
    return tinted * 5 >= GRID * GRID * 4;
}

}  // namespace

void mark_over_page(Node* node, bool over) {
    if (!node) return;
    if (over)
        node->set_meta(OVER_PAGE_META, Value(true));
    else
        node->remove_meta(OVER_PAGE_META);
}

void mark_view_edge(Node* node) {
    if (node) node->set_meta(VIEW_EDGE_META, Value(true));
}

void mark_face(Control* picture, Rect2 uv) {
    if (!picture) return;
    if (!uv.has_area()) {
        picture->remove_meta(FACE_META);
        return;
    }
    picture->set_meta(FACE_META, Value(Array{uv.position.x, uv.position.y, uv.size.x, uv.size.y}));
}

std::optional<Rect2> face_rect(const Control* picture) {
    const std::optional<Rect2> uv = face_of(picture);
    auto* shown = dynamic_cast<const TextureRect*>(picture);
    if (!uv || !shown || !shown->texture) return std::nullopt;
    const Vector2 size = shown->texture->size();
    const StretchPlacement p = place_texture(shown->stretch_mode, size, shown->get_size());
    if (!p.src.has_area() || !p.dst.has_area()) return std::nullopt;
    // The face in texture pixels, carried onto where those pixels land.
    const Rect2 face{uv->position * size, uv->size * size};
    const Vector2 scale{p.dst.size.x / p.src.size.x, p.dst.size.y / p.src.size.y};
    const Rect2 local{p.dst.position + (face.position - p.src.position) * scale, face.size * scale};
    return picture->get_global_transform().xform_rect(local);
}

std::vector<CoveredText> find_covered_text(SceneTree* tree, Node* scope, Rect2 canvas) {
    std::vector<CoveredText> found;
    if (!tree || !scope) return found;
    DrawList list;
    std::vector<DrawnSpan> spans;
    draw_tree(tree, list, &spans);
    const std::vector<DrawCommand>& commands = list.commands();
    std::vector<Control*> owner(commands.size(), nullptr);
    std::map<Control*, bool> passing, edges;
    for (const DrawnSpan& s : spans) {
        passing.try_emplace(s.control, over_page(s.control));
        edges.try_emplace(s.control, view_edge(s.control));
        for (size_t i = s.first; i < s.end && i < commands.size(); ++i) owner[i] = s.control;
    }
    std::vector<Rect2> bounds(commands.size());
    for (size_t i = 0; i < commands.size(); ++i) bounds[i] = bounds_of(list, commands[i]);
    // Only what is drawn after the last backdrop is on top.
    size_t first = 0;
    for (size_t k = spans.size(); k-- > 0 && first == 0;) {
        const DrawnSpan& s = spans[k];
        std::vector<size_t> draws;
        for (size_t i = s.first; i < s.end && i < commands.size(); ++i)
            if (owner[i] == s.control && covers(commands[i], owner[i])) draws.push_back(i);
        if (is_backdrop(list, draws, bounds, canvas)) first = std::min(s.end, commands.size());
    }

    // Per text control: its glyph pixels, and how many of them each cover hides.
    struct Tally {
        int ink = 0;
        int out_of_view = 0;  // glyph pixels under the frames the page scrolls under
        std::map<Control*, int> covered;
    };
    std::map<Control*, Tally> tallies;
    std::vector<Control*> order;
    const PixelRect screen = pixels_of(canvas);
    std::vector<float> ink, cover;
    std::vector<char> under;
    for (size_t i = first; i < commands.size(); ++i) {
        Control* text_owner = owner[i];
        if (!text_owner) continue;
        // A text's glyphs, or the face part of a marked picture.
        std::optional<Rect2> face;
        if (commands[i].kind != DrawCommandKind::Text) {
            face = commands[i].texture ? face_of(text_owner) : std::nullopt;
            if (!face) continue;
        }
        if (!in_scope(scope, text_owner) || text_owner->modulate_in_tree().a < MIN_TEXT_ALPHA)
            continue;
        PixelRect area = meet(screen, pixels_of(bounds[i]));
        if (area.empty()) continue;
        const size_t n = static_cast<size_t>(area.width()) * (area.y1 - area.y0);
        ink.assign(n, 0.0f);
        raster(list, commands[i], area, ink, face ? &*face : nullptr);
        int ink_count = 0;
        for (float a : ink) ink_count += a >= INK_ALPHA;
        if (ink_count == 0) continue;
        auto [it, fresh] = tallies.try_emplace(text_owner);
        if (fresh) order.push_back(text_owner);
        it->second.ink += ink_count;
        under.assign(n, 0);
        for (size_t j = i + 1; j < commands.size(); ++j) {
            Control* by = owner[j];
            if (!by || by == text_owner || passing[by] || !covers(commands[j], by)) continue;
            if (!bounds[j].intersects(bounds[i])) continue;
            cover.assign(n, 0.0f);
            raster(list, commands[j], area, cover);
            int hidden = 0;
            const bool edge = edges[by];
            for (size_t k = 0; k < n; ++k) {
                if (cover[k] < COVER_ALPHA || ink[k] < INK_ALPHA) continue;
                ++hidden;
                if (edge) under[k] = 1;
            }
            if (hidden > 0) it->second.covered[by] += hidden;
        }
        for (char u : under) it->second.out_of_view += u;
    }
    for (Control* c : order) {
        const Tally& t = tallies[c];
        if (t.out_of_view >= OUT_OF_VIEW_SHARE * t.ink) continue;
        for (const auto& [by, hidden] : t.covered) {
            if (hidden < MIN_COVERED_PIXELS || hidden < MIN_COVERED_SHARE * t.ink) continue;
            found.push_back({face_of(c) ? std::string(FACE_TEXT) : text_of(c), c->get_path(),
                             by->get_path(), hidden, t.ink});
        }
    }
    return found;
}

std::string describe(const CoveredText& t) {
    return "\"" + t.text + "\" at " + t.path + " is covered by " + t.cover + " (" +
           std::to_string(t.covered_pixels) + " of " + std::to_string(t.ink_pixels) + " pixels)";
}

}  // namespace veltmar::ui
