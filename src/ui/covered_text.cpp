#include "ui/covered_text.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

#include "engine/control.h"
#include "engine/render/draw_list.h"
#include "engine/scene_tree.h"
#include "engine/widgets.h"
#include "ui/drawn_look.h"
#include "ui/node_util.h"

namespace veltmar::ui {

namespace {

// A pixel belongs to a glyph where the text's own coverage is at least this.
constexpr float INK_ALPHA = 0.5f;
// Labels fading in or out are judged when they have arrived.
constexpr float MIN_TEXT_ALPHA = 0.9f;
// A cover must hide at least this many of a text's pixels to count.
constexpr int MIN_COVERED_PIXELS = 6;
// A text or face this hidden under the frames a page scrolls under lies out of view, not
// under something laid on it.
constexpr float OUT_OF_VIEW_SHARE = 0.85f;

constexpr const char* OVER_PAGE_META = "over_page";
constexpr const char* FACE_META = "face_uv";
constexpr const char* VIEW_EDGE_META = "view_edge";
constexpr const char* FIGURE_META = "figure";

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

bool figure_of(const Control* c) {
    return c && c->has_meta(FIGURE_META);
}

// What a figure's own group holds does not cover it.
bool own_part(const Control* figure, const Control* by) {
    if (!figure_of(figure)) return false;
    const Node* group = figure->get_node(figure->get_meta(FIGURE_META).as_string());
    return group && (group == by || group->is_ancestor_of(by));
}

bool over_page(const Node* node) {
    for (const Node* n = node; n; n = n->get_parent())
        if (n->get_meta(OVER_PAGE_META, Value(false)).as_bool() ||
            n->get_name().ends_with("Tooltip"))
            return true;
    return false;
}

}  // namespace

bool lies_over_page(const Node* node) {
    return over_page(node);
}

void mark_over_page(Node* node, bool over) {
    set_meta_flag(node, OVER_PAGE_META, over);
}

void mark_view_edge(Node* node) {
    if (node) node->set_meta(VIEW_EDGE_META, Value(true));
}

void mark_face(Control* picture, Rect2 uv) {
    if (!picture) return;
    if (!uv.has_area()) {
        picture->remove_meta(FACE_META);
        picture->remove_meta(FIGURE_META);
        return;
    }
    picture->set_meta(FACE_META, Value(Array{uv.position.x, uv.position.y, uv.size.x, uv.size.y}));
}

void mark_figure(Control* picture, const Node* own) {
    if (!picture) return;
    mark_face(picture, Rect2(0, 0, 1, 1));
    const std::string to_own = own ? picture->get_path_to(own) : std::string(".");
    picture->set_meta(FIGURE_META, Value(to_own.empty() ? std::string(".") : to_own));
}

std::optional<Rect2> face_uv(const Control* picture) {
    return face_of(picture);
}

bool shows_head(const Control* picture) {
    return face_of(picture).has_value() && !figure_of(picture);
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

std::vector<CoveredText> find_covered_text(SceneTree* tree, Node* scope, Rect2 canvas,
                                           float min_share) {
    if (!tree || !scope) return {};
    return find_covered_text(draw_for_look(tree), scope, canvas, min_share);
}

std::vector<CoveredText> find_covered_text(const DrawnLook& look, Node* scope, Rect2 canvas,
                                           float min_share) {
    std::vector<CoveredText> found;
    if (!scope) return found;
    const DrawList& list = look.list;
    const std::vector<DrawCommand>& commands = list.commands();
    const std::vector<Control*>& owner = look.owner;
    std::map<Control*, bool> passing, edges;
    for (Control* c : owner) {
        if (!c) continue;
        passing.try_emplace(c, over_page(c));
        edges.try_emplace(c, view_edge(c));
    }
    std::vector<Rect2> bounds(commands.size());
    for (size_t i = 0; i < commands.size(); ++i) bounds[i] = command_bounds(list, commands[i]);
    // Only what is drawn after the last backdrop is on top.
    const size_t first = first_on_top(look, canvas);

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
        raster_alpha(list, commands[i], area, ink, face ? &*face : nullptr);
        int ink_count = 0;
        for (float a : ink) ink_count += a >= INK_ALPHA;
        if (ink_count == 0) continue;
        auto [it, fresh] = tallies.try_emplace(text_owner);
        if (fresh) order.push_back(text_owner);
        it->second.ink += ink_count;
        under.assign(n, 0);
        for (size_t j = i + 1; j < commands.size(); ++j) {
            Control* by = owner[j];
            if (!by || by == text_owner || passing[by] || !draws_over(commands[j], by) ||
                own_part(text_owner, by))
                continue;
            if (!bounds[j].intersects(bounds[i])) continue;
            cover.assign(n, 0.0f);
            raster_alpha(list, commands[j], area, cover);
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
    auto scrolled_away = [&](Control* c) {
        const Tally& t = tallies[c];
        return t.out_of_view >= OUT_OF_VIEW_SHARE * t.ink;
    };
    // A head is out of view with its card: while the card's words beside it show, a head under
    // the frames or the plate is a head covered.
    auto out_of_view = [&](Control* c) {
        if (!scrolled_away(c)) return false;
        const Node* card = face_of(c) ? c->get_parent() : nullptr;
        if (!card) return true;
        for (Control* d : order)
            if (d != c && !face_of(d) && card->is_ancestor_of(d) && !scrolled_away(d)) return false;
        return true;
    };
    for (Control* c : order) {
        const Tally& t = tallies[c];
        if (out_of_view(c)) continue;
        for (const auto& [by, hidden] : t.covered) {
            if (hidden < MIN_COVERED_PIXELS || hidden < min_share * t.ink) continue;
            const std::string what = figure_of(c) ? std::string(FIGURE_TEXT)
                                     : face_of(c) ? std::string(FACE_TEXT)
                                                  : text_of(c);
            found.push_back({what, c->get_path(), by->get_path(), hidden, t.ink});
        }
    }
    return found;
}

std::string describe(const CoveredText& t) {
    return "\"" + t.text + "\" at " + t.path + " is covered by " + t.cover + " (" +
           std::to_string(t.covered_pixels) + " of " + std::to_string(t.ink_pixels) + " pixels)";
}

}  // namespace veltmar::ui
