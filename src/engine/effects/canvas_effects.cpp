/*
 * Changes how controls look by having them draw into a scratch list, whose triangles are
 * recoloured or cut before they reach the real list. The effects sit in one table keyed by
 * instance id; setting them installs a painter hook, and a control's entry is removed through its
 * freed signal. The painter declines items without effects, which are then drawn the ordinary way.
 * Saturation multiplies down the node tree, while gradient, clip and blend apply only to the
 * control that carries them. The edge-extension and shimmer helpers draw straight into a list and
 * do not use the table.
 */
#include "engine/effects/canvas_effects.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/effects/effect_library.h"
#include "engine/scene_tree.h"

namespace veltmar {

namespace {

// A function-local static is built on first use, so it does not depend on the order in which other
// globals are initialised.
std::unordered_map<ObjectId, CanvasEffects>& registry() {
    static std::unordered_map<ObjectId, CanvasEffects> r;
    return r;
}

// Moves each channel towards the colour's luminance: 1 leaves the colour alone and 0 gives grey.
// With luminance 0.4 and s = 0.5, a red of 1.0 becomes 0.7. Alpha is untouched.
Color desaturate_color(Color c, float s) {
    float l = c.luminance();
    return Color(l + (c.r - l) * s, l + (c.g - l) * s, l + (c.b - l) * s, c.a);
}

Vertex lerp_vertex(const Vertex& a, const Vertex& b, float t) {
    return {a.position.lerp(b.position, t), a.color.lerp(b.color, t), a.uv.lerp(b.uv, t)};
}

// Keeps the part of a convex polygon where f(v) * sign >= limit * sign.
template <class F>
std::vector<Vertex> clip_polygon(const std::vector<Vertex>& poly, F f, float limit,
                                 bool keep_above) {
    // Walks the edges in order, keeping the inside corners and adding a vertex where an edge
    // crosses the limit. The result is convex again, or empty when nothing lies inside.
    std::vector<Vertex> out;
    size_t n = poly.size();
    for (size_t i = 0; i < n; ++i) {
        const Vertex& a = poly[i];
        const Vertex& b = poly[(i + 1) % n];
        float fa = f(a) - limit, fb = f(b) - limit;
        // Negating both distances lets the code below treat "inside" as zero or more in either
        // direction.
        if (!keep_above) {
            fa = -fa;
            fb = -fb;
        }
        // A corner exactly on the limit counts as inside for both directions, so pieces cut from
        // either side of it meet without a gap.
        if (fa >= 0) out.push_back(a);
        // Exactly one end is negative here, so the divisor cannot be zero. Distances 1 and -3 put
        // the cut at t = 0.25. This needs f to change linearly along the edge.
        if ((fa >= 0) != (fb >= 0)) out.push_back(lerp_vertex(a, b, fa / (fa - fb)));
    }
    return out;
}

// Re-adds one command of `src` to `out` with its clip and blend, after `edit` rewrote its
// triangles (a flat list of vertices, three per triangle).
template <class Edit>
void rewrite_commands(DrawList& out, const DrawList& src, Edit edit,
                      const std::function<TextureRef(const TextureRef&)>& swap_texture) {
    const auto& verts = src.vertices();
    const auto& idx = src.indices();
    // The source vertices are already in canvas space, so they are re-added under the identity
    // transform; the caller's transform is restored at the end.
    Transform2D saved = out.transform();
    out.set_transform(Transform2D());
    for (const DrawCommand& cmd : src.commands()) {
        std::vector<Vertex> tris;
        tris.reserve(cmd.index_count);
        for (uint32_t i = 0; i < cmd.index_count; ++i) {
            // Indices count from the command's own vertex offset; one that would read past the
            // vertex array is skipped.
            uint32_t v = cmd.vertex_offset + idx[cmd.index_offset + i];
            if (v < verts.size()) tris.push_back(verts[v]);
        }
        // The edit callbacks read vertices in threes, so an incomplete last triangle is cut off.
        tris.resize(tris.size() / 3 * 3);
        std::vector<Vertex> edited = edit(tris);
        if (edited.empty()) continue;
        std::vector<uint32_t> order(edited.size());
        // The edited list repeats shared corners, so its index list is simply 0, 1, 2 and so on.
        for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
        if (cmd.clipped) out.push_clip_rect(cmd.clip);
        out.push_blend_mode(cmd.blend);
        TextureRef tex = swap_texture ? swap_texture(cmd.texture) : cmd.texture;
        out.add_canvas_triangles(cmd.kind, edited, order, tex, cmd.filter, cmd.text_halo);
        out.pop_blend_mode();
        if (cmd.clipped) out.pop_clip_rect();
    }
    out.set_transform(saved);
}

// Draws an item with its effects; false for a plain item (the tree draws it itself).
bool paint_item_with_effects(const CanvasItem& item, Control* ctl, DrawList& list) {
    float sat = inherited_saturation(ctl);
    const CanvasEffects* own = canvas_effects(ctl);
    bool plain = sat >= 1.0f && (!own || (!own->gradient && !own->clip_below_y && !own->blend));
    if (plain) return false;
    // Returning true reports the item as handled: its clip is empty, so there is nothing to draw,
    // and the ordinary path must not draw it either.
    if (item.clipped && !item.clip.has_area()) return true;
    DrawList scratch;
    // Both clips are in canvas coordinates, so they are pushed under the identity before the
    // item's own transform is set. The second is a huge rectangle whose bottom edge lands on
    // clip_below_y: for 300 it starts at -1e6 and is 1000300 high.
    scratch.set_transform(Transform2D());
    if (item.clipped) scratch.push_clip_rect(item.clip);
    if (own && own->clip_below_y)
        scratch.push_clip_rect(Rect2(-1e6f, -1e6f, 2e6f, *own->clip_below_y + 1e6f));
    if (own && own->blend) scratch.set_blend_mode(*own->blend);
    scratch.set_transform(item.transform);
    scratch.set_modulate(item.modulate * ctl->self_modulate);
    ctl->on_draw(scratch);
    ctl->custom_draw.emit(scratch);
    // The clips are popped under the identity again, in the reverse of the order they were pushed.
    scratch.set_transform(Transform2D());
    if (own && own->clip_below_y) scratch.pop_clip_rect();
    if (item.clipped) scratch.pop_clip_rect();
    scratch.set_blend_mode(BlendMode::Normal);
    DrawList graded;
    const DrawList* stage = &scratch;
    // The gradient goes on before desaturation, so its colours are greyed along with the
    // control's. The inverse transform takes vertices back to the control's own space, where the
    // gradient's height is measured.
    if (own && own->gradient) {
        append_with_gradient(graded, scratch, item.transform.affine_inverse(), own->gradient_height,
                             *own->gradient);
        stage = &graded;
    }
    if (sat < 1.0f)
        append_desaturated(list, *stage, sat);
    else
        list.append(*stage);
    return true;
}

void install_painter() {
    set_canvas_item_painter(&paint_item_with_effects);
}

void draw_items(const std::vector<CanvasItem>& items, DrawList& list) {
    // Items hold plain pointers, and a control's drawing code may free another control still to
    // come. The weak references, taken before any drawing, let the loop skip those.
    std::vector<WeakRef<Control>> refs;
    refs.reserve(items.size());
    for (auto& item : items) refs.push_back(item.control->weak_ref<Control>());
    for (size_t i = 0; i < items.size(); ++i) {
        Control* ctl = refs[i].get();
        if (!ctl) continue;
        if (!paint_item_with_effects(items[i], ctl, list)) draw_canvas_item(items[i], ctl, list);
    }
    // Drawing an item leaves its transform and tint set on the list, so both are reset for
    // whatever is drawn next.
    list.set_transform(Transform2D());
    list.set_modulate(Color(1, 1, 1, 1));
}

}  // namespace

void set_canvas_effects(Control* control, const CanvasEffects& effects) {
    if (!control) return;
    install_painter();
    auto& r = registry();
    // The freed handler is connected only with a control's first entry; otherwise each later
    // change of its effects would add another handler.
    bool fresh = r.find(control->get_instance_id()) == r.end();
    r[control->get_instance_id()] = effects;
    if (fresh) control->freed.connect([](ObjectId id) { registry().erase(id); });
}

void clear_canvas_effects(Control* control) {
    if (!control) return;
    auto it = registry().find(control->get_instance_id());
    // The entry is reset, not erased. Its presence tells set_canvas_effects that the freed handler
    // is already connected.
    if (it != registry().end()) it->second = CanvasEffects{};
}

// The pointer leads into the table. Adding other controls does not move it, but it ends with the
// entry, and later changes to this control's effects show through it.
const CanvasEffects* canvas_effects(const Control* control) {
    if (!control || registry().empty()) return nullptr;
    auto it = registry().find(control->get_instance_id());
    return it == registry().end() || it->second.is_neutral() ? nullptr : &it->second;
}

void set_subtree_saturation(Control* control, float saturation) {
    if (!control) return;
    // Starts from the current effects so that changing the saturation keeps the gradient, clip and
    // blend.
    const CanvasEffects* cur = canvas_effects(control);
    CanvasEffects e = cur ? *cur : CanvasEffects{};
    e.saturation = std::clamp(saturation, 0.0f, 1.0f);
    set_canvas_effects(control, e);
}

float inherited_saturation(const Control* control) {
    if (registry().empty()) return 1.0f;
    float s = 1.0f;
    // Factors multiply along the parents: a control at 0.5 under a parent at 0.5 is drawn at 0.25.
    for (const Node* n = control; n; n = n->get_parent()) {
        auto it = registry().find(n->get_instance_id());
        if (it != registry().end()) s *= std::clamp(it->second.saturation, 0.0f, 1.0f);
    }
    return s;
}

void append_desaturated(DrawList& out, const DrawList& src, float saturation) {
    float s = std::clamp(saturation, 0.0f, 1.0f);
    // Colour can come from the vertices or from the texture, so both are graded; doing one alone
    // would leave the other's hue visible.
    rewrite_commands(
        out, src,
        [s](std::vector<Vertex>& tris) {
            for (Vertex& v : tris) v.color = desaturate_color(v.color, s);
            return tris;
        },
        [s](const TextureRef& t) -> TextureRef {
            return t ? apply_effect(t, "desaturate", {{"saturation", s}}) : t;
        });
}

void append_with_gradient(DrawList& out, const DrawList& src, const Transform2D& canvas_to_local,
                          float height, const Gradient& gradient) {
    // The floor keeps a zero or negative height from dividing by zero or flipping the gradient.
    float h = std::max(1e-3f, height);
    // Position down the gradient: 0 at the control's local top and 1 at its full height.
    auto f = [&](const Vertex& v) { return canvas_to_local.xform(v.position).y / h; };
    // Slab limits: the gradient's stops (inside 0..1) plus the clamped ends.
    std::vector<float> cuts{0.0f, 1.0f};
    for (auto& s : gradient.stops())
        if (s.offset > 0.0f && s.offset < 1.0f) cuts.push_back(s.offset);
    std::sort(cuts.begin(), cuts.end());
    // A triangle only blends between its corners, so one that spans a stop must be cut there to
    // show it. The infinite ends keep geometry outside 0..1: a single stop at 0.25 gives the
    // bounds -inf, 0, 0.25, 1, inf, which make four slabs.
    std::vector<float> bounds{-INFINITY};
    bounds.insert(bounds.end(), cuts.begin(), cuts.end());
    bounds.push_back(INFINITY);
    rewrite_commands(
        out, src,
        [&](std::vector<Vertex>& tris) {
            std::vector<Vertex> result;
            for (size_t t = 0; t + 2 < tris.size(); t += 3) {
                std::vector<Vertex> tri{tris[t], tris[t + 1], tris[t + 2]};
                for (size_t b = 0; b + 1 < bounds.size(); ++b) {
                    std::vector<Vertex> poly = tri;
                    // An infinite bound cuts nothing off, so clipping against it is skipped.
                    if (std::isfinite(bounds[b])) poly = clip_polygon(poly, f, bounds[b], true);
                    // Fewer than three corners means the triangle does not reach into this slab.
                    if (poly.size() < 3) continue;
                    if (std::isfinite(bounds[b + 1]))
                        poly = clip_polygon(poly, f, bounds[b + 1], false);
                    if (poly.size() < 3) continue;
                    // Within a slab the gradient is linear, so vertex colours are exact.
                    for (Vertex& v : poly)
                        v.color = v.color * gradient.sample(std::clamp(f(v), 0.0f, 1.0f));
                    // The piece is convex, so a fan from its first corner covers it: five corners
                    // give triangles 0-1-2, 0-2-3 and 0-3-4.
                    for (size_t k = 1; k + 1 < poly.size(); ++k) {
                        result.push_back(poly[0]);
                        result.push_back(poly[k]);
                        result.push_back(poly[k + 1]);
                    }
                }
            }
            return result;
        },
        nullptr);
}

void draw_edge_extended(DrawList& list, const TextureRef& texture, Rect2 art, Rect2 window,
                        Color modulate) {
    if (!texture || !art.has_area()) return;
    float w = static_cast<float>(texture->width()), h = static_cast<float>(texture->height());
    // Four x and four y positions make a three by three grid whose middle cell is the art. That
    // cell is drawn whole even where the art reaches beyond the window.
    float xs[4] = {window.position.x, art.position.x, art.end().x, window.end().x};
    float ys[4] = {window.position.y, art.position.y, art.end().y, window.end().y};
    // Outside the art the source is the whole edge pixel, stretched without filtering.
    float u_edge[3][2] = {{0.0f, 1.0f}, {0.0f, w}, {w - 1.0f, w}};
    // For a texture 100 high, the bottom row stretches the span from 99 to 100, which is the last
    // line of pixels.
    float v_edge[3][2] = {{0.0f, 1.0f}, {0.0f, h}, {h - 1.0f, h}};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            Rect2 dst(xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]);
            // A border cell has no area where the art touches that side of the window.
            if (!dst.has_area()) continue;
            TextureDraw how;
            how.modulate = modulate;
            if (row != 1 || col != 1) how.filter = TextureFilter::Nearest;
            float u0 = u_edge[col][0], u1 = u_edge[col][1];
            float v0 = v_edge[row][0], v1 = v_edge[row][1];
            how.src = Rect2(u0, v0, u1 - u0, v1 - v0);
            list.draw_texture_rect(texture, dst, how);
        }
}

void draw_shimmer(DrawList& list, Rect2 rect, float phase, Color color, float width) {
    if (!rect.has_area()) return;
    // Only the fraction counts, so phase can grow without limit: 1.25 acts as 0.25, and -0.25 as
    // 0.75.
    float f = phase - std::floor(phase);
    float diag = rect.size.x + rect.size.y;
    // The width is a share of the rectangle's width plus height, held to at least 1 so that the
    // band does not vanish.
    float band = std::max(1.0f, std::clamp(width, 0.01f, 1.0f) * diag);
    // The band's centre line is x + y = c in rect space, c sweeping past both corners.
    float c = -band + (diag + 2 * band) * f;
    Vector2 o = rect.position;
    // Two points on x + y = k (rect space), above and below the rect.
    auto line_points = [&](float k, Vector2& a, Vector2& b) {
        // The points lie one rectangle height above the top and one below the bottom, so the
        // slanted strip spans the full height wherever it is.
        a = o + Vector2(k + rect.size.y, -rect.size.y);
        b = o + Vector2(k - 2 * rect.size.y, 2 * rect.size.y);
    };
    Vector2 l0, l1, m0, m1, r0, r1;
    line_points(c - band * 0.5f, l0, l1);
    line_points(c, m0, m1);
    line_points(c + band * 0.5f, r0, r1);
    // Keeps the same colour with zero alpha, so the outer edges fade out without changing hue.
    Color clear = color.with_alpha(0.0f);
    Vertex v[] = {{l0, clear, {}}, {l1, clear, {}}, {m0, color, {}},
                  {m1, color, {}}, {r0, clear, {}}, {r1, clear, {}}};
    // Two quads of two triangles each, sharing the bright centre line m0-m1.
    uint32_t idx[] = {0, 2, 3, 0, 3, 1, 2, 4, 5, 2, 5, 3};
    // The strip overhangs the rectangle above and below, and the clip trims it to shape.
    list.push_clip_rect(rect);
    list.push_blend_mode(BlendMode::Additive);
    list.draw_triangles(v, idx);
    list.pop_blend_mode();
    list.pop_clip_rect();
}

void draw_tree_with_effects(SceneTree* tree, DrawList& list) {
    install_painter();
    draw_tree(tree, list);
}

void draw_subtree_with_effects(Control* root, DrawList& list) {
    if (!root || !root->get_tree()) return;
    // Layout must be settled before collecting, because each item carries the transform and clip
    // it had at that moment.
    root->get_tree()->flush_layout();
    std::vector<CanvasItem> items = collect_canvas_items(root->get_tree());
    // Keeps root and its descendants from the whole tree's items; remove_if preserves their order,
    // and with it what is drawn over what.
    items.erase(std::remove_if(items.begin(), items.end(),
                               [root](const CanvasItem& i) {
                                   return i.control != root && !root->is_ancestor_of(i.control);
                               }),
                items.end());
    draw_items(items, list);
}

}  // namespace veltmar
