/*
 * Holds the geometry, theme lookup and drawing order of controls. Anchors and offsets are the
 * lasting layout data: position_ and size_ are resolved from them when the parent area changes,
 * and direct moves are written back as offsets. Size changes run down to the children at once,
 * while minimum size changes run up to the parent and, inside a tree, wait for the layout pass.
 * Drawing flushes that pass, collects the visible controls with their transform, clip and tint,
 * sorts them and runs their draw methods.
 */
#include "engine/control.h"

#include <algorithm>
#include <cmath>

#include "engine/scene_tree.h"

namespace veltmar {

// ---------------------------------------------------------------- CanvasLayer

void CanvasLayer::canvas_resized() {
    // Deeper controls are not visited here: a direct child whose size changes passes it on through
    // apply_size.
    for (const auto& c : children())
        if (auto* ctl = to_control(c.get())) ctl->parent_rect_changed();
}

// ---------------------------------------------------------------- Control

Control::Control() = default;
Control::Control(std::string name) : Node(std::move(name)) {}
Control::~Control() = default;

// The control's own signals, hover state, pending drag preview and layout flags are not in this
// list, so a copy starts without them. A new member that should survive copying has to be added by
// hand.
Control::Control(const Control& o)
    : Node(o),
      pivot_offset(o.pivot_offset),
      modulate(o.modulate),
      self_modulate(o.self_modulate),
      clip_contents(o.clip_contents),
      top_level(o.top_level),
      z_as_relative(o.z_as_relative),
      mouse_filter(o.mouse_filter),
      focus_mode(o.focus_mode),
      cursor_shape(o.cursor_shape),
      tooltip_text(o.tooltip_text),
      drag_data_hook(o.drag_data_hook),
      can_drop_hook(o.can_drop_hook),
      drop_hook(o.drop_hook),
      size_flags_horizontal(o.size_flags_horizontal),
      size_flags_vertical(o.size_flags_vertical),
      size_flags_stretch_ratio(o.size_flags_stretch_ratio),
      theme(o.theme),
      color_overrides_(o.color_overrides_),
      constant_overrides_(o.constant_overrides_),
      font_size_overrides_(o.font_size_overrides_),
      font_overrides_(o.font_overrides_),
      stylebox_overrides_(o.stylebox_overrides_),
      position_(o.position_),
      size_(o.size_),
      custom_minimum_size_(o.custom_minimum_size_),
      scale_(o.scale_),
      rotation_(o.rotation_),
      z_index_(o.z_index_),
      draw_reach_(o.draw_reach_),
      visible_(o.visible_) {
    std::copy(std::begin(o.anchors_), std::end(o.anchors_), anchors_);
    std::copy(std::begin(o.offsets_), std::end(o.offsets_), offsets_);
}

Control* Control::parent_control() const {
    return to_control(get_parent());
}

// Anchors are resolved against this area. A top level control, or one directly under a plain node
// or a canvas layer, gets the whole canvas; outside a tree the current tree's canvas stands in,
// and a fixed size if there is none.
Rect2 Control::get_parent_area() const {
    if (!top_level) {
        if (Control* p = parent_control()) return {{0, 0}, p->get_size()};
    }
    if (SceneTree* tree = get_tree()) return {{0, 0}, tree->canvas_size()};
    if (SceneTree* tree = SceneTree::current()) return {{0, 0}, tree->canvas_size()};
    return {{0, 0}, {750, 1334}};
}

Vector2 Control::get_combined_minimum_size() const {
    Vector2 own = get_minimum_size();
    return {std::max(own.x, custom_minimum_size_.x), std::max(own.y, custom_minimum_size_.y)};
}

// In a parent 400 wide, anchors 0.25 and 0.75 with offsets 10 and -10 give left 110, right 290 and
// width 180. A minimum of 200 widens it to the right, with left still at 110. The offsets are not
// touched, so the control can shrink again once the minimum drops.
void Control::recompute_from_offsets() {
    Rect2 area = get_parent_area();
    float left = anchors_[SIDE_LEFT] * area.size.x + offsets_[SIDE_LEFT];
    float top = anchors_[SIDE_TOP] * area.size.y + offsets_[SIDE_TOP];
    float right = anchors_[SIDE_RIGHT] * area.size.x + offsets_[SIDE_RIGHT];
    float bottom = anchors_[SIDE_BOTTOM] * area.size.y + offsets_[SIDE_BOTTOM];
    Vector2 min = get_combined_minimum_size();
    Vector2 size{std::max(right - left, min.x), std::max(bottom - top, min.y)};
    position_ = {left, top};
    apply_size(size, true);
}

// The inverse of recompute_from_offsets: keeps the anchors and finds the offsets that give this
// rectangle now. Code that sets a rectangle directly has to call it, or the next change of the
// parent area would undo the move.
void Control::offsets_from_rect(Rect2 rect) {
    Rect2 area = get_parent_area();
    offsets_[SIDE_LEFT] = rect.position.x - anchors_[SIDE_LEFT] * area.size.x;
    offsets_[SIDE_TOP] = rect.position.y - anchors_[SIDE_TOP] * area.size.y;
    offsets_[SIDE_RIGHT] = rect.position.x + rect.size.x - anchors_[SIDE_RIGHT] * area.size.x;
    offsets_[SIDE_BOTTOM] = rect.position.y + rect.size.y - anchors_[SIDE_BOTTOM] * area.size.y;
}

void Control::apply_size(Vector2 size, bool notify_children) {
    // Equal sizes stop here, which also ends the walk down the tree. Otherwise the new size is
    // stored first, so that the children resolve against it, and the signal goes out last.
    if (size == size_) return;
    size_ = size;
    if (notify_children) {
        for (const auto& c : children())
            if (auto* ctl = to_control(c.get())) ctl->parent_rect_changed();
    }
    on_notification(NOTIFICATION_RESIZED);
    queue_layout();
    resized.emit();
}

void Control::set_position(Vector2 position) {
    position_ = position;
    offsets_from_rect({position_, size_});
}

void Control::set_size(Vector2 size) {
    Vector2 min = get_combined_minimum_size();
    size = {std::max(size.x, min.x), std::max(size.y, min.y)};
    offsets_from_rect({position_, size});
    apply_size(size, true);
}

Vector2 Control::get_global_position() const {
    return get_global_transform().origin;
}

void Control::set_global_position(Vector2 position) {
    Transform2D parent_xf;
    if (!top_level) {
        if (Control* p = parent_control())
            parent_xf = p->get_global_transform();
        else if (CanvasLayer* layer = canvas_layer())
            parent_xf = layer->transform;
    } else if (CanvasLayer* layer = canvas_layer()) {
        parent_xf = layer->transform;
    }
    // The pivot keeps the rect's origin where the transform puts it.
    Vector2 local = parent_xf.affine_inverse().xform(position);
    // The origin of a scaled or rotated control differs from position_ because of the pivot, so
    // the difference is applied and not the point itself. With scale 2 and pivot 50 at position 0
    // the origin is at -50; a target of 100 then shifts by 150.
    Transform2D own = get_transform();
    Vector2 shift = local - own.origin;
    set_position(position_ + shift);
}

// The global position is read before the move, because the new parent changes it. Just the origin
// is kept; scale and rotation of the new ancestors still take effect.
bool Control::reparent_keep_global(Node* new_parent, int index) {
    Vector2 global = get_global_position();
    if (!reparent(new_parent, index)) return false;
    set_global_position(global);
    return true;
}

// Bounding box of the four transformed corners; a 100x40 control turned by 90 degrees gives
// 40x100.
Rect2 Control::get_global_rect() const {
    Transform2D xf = get_global_transform();
    Vector2 pts[4] = {xf.xform({0, 0}), xf.xform({size_.x, 0}), xf.xform(size_),
                      xf.xform({0, size_.y})};
    Vector2 lo = pts[0], hi = pts[0];
    for (auto& p : pts) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return {lo, hi - lo};
}

void Control::set_custom_minimum_size(Vector2 size) {
    if (size == custom_minimum_size_) return;
    custom_minimum_size_ = size;
    update_minimum_size();
}

// Grows the control but does not shrink it, and unlike recompute_from_offsets stores the grown
// size in the offsets. The position stays, so growth goes right and down.
void Control::clamp_to_minimum() {
    Vector2 min = get_combined_minimum_size();
    if (size_.x < min.x || size_.y < min.y) {
        Vector2 size{std::max(size_.x, min.x), std::max(size_.y, min.y)};
        offsets_from_rect({position_, size});
        apply_size(size, true);
    }
}

void Control::update_minimum_size() {
    // Inside a tree the growth waits for the layout pass, so a passing state (a label
    // before its wrap is set) does not grow its parents for good.
    if (get_tree())
        queue_layout();
    else
        clamp_to_minimum();
    // The parent is told even when this control's own size stays the same, since a container's
    // minimum is built from its children's.
    if (Control* p = parent_control()) p->child_minimum_changed();
    minimum_size_changed.emit();
}

// In a parent 400 wide, moving the left anchor from 0 to 1 with offset 10 puts the edge at 410
// when the offset is kept; otherwise the edge stays at 10 and the offset becomes -390.
void Control::set_anchor(Side side, float anchor, bool keep_offset) {
    Rect2 rect = get_rect();
    anchors_[side] = anchor;
    if (keep_offset)
        recompute_from_offsets();
    else
        offsets_from_rect(rect);
}

void Control::set_offset(Side side, float offset) {
    offsets_[side] = offset;
    recompute_from_offsets();
}

namespace {
// Equal anchors on an axis pin the control to a point, 0 and 1 stretch it across. VCenterWide is a
// full height strip at mid width, HCenterWide a full width strip at mid height.
void preset_anchors(LayoutPreset p, float a[4]) {
    // left, top, right, bottom
    switch (p) {
        case LayoutPreset::TopLeft:
            a[0] = 0, a[1] = 0, a[2] = 0, a[3] = 0;
            break;
        case LayoutPreset::TopRight:
            a[0] = 1, a[1] = 0, a[2] = 1, a[3] = 0;
            break;
        case LayoutPreset::BottomLeft:
            a[0] = 0, a[1] = 1, a[2] = 0, a[3] = 1;
            break;
        case LayoutPreset::BottomRight:
            a[0] = 1, a[1] = 1, a[2] = 1, a[3] = 1;
            break;
        case LayoutPreset::CenterLeft:
            a[0] = 0, a[1] = .5f, a[2] = 0, a[3] = .5f;
            break;
        case LayoutPreset::CenterTop:
            a[0] = .5f, a[1] = 0, a[2] = .5f, a[3] = 0;
            break;
        case LayoutPreset::CenterRight:
            a[0] = 1, a[1] = .5f, a[2] = 1, a[3] = .5f;
            break;
        case LayoutPreset::CenterBottom:
            a[0] = .5f, a[1] = 1, a[2] = .5f, a[3] = 1;
            break;
        case LayoutPreset::Center:
            a[0] = .5f, a[1] = .5f, a[2] = .5f, a[3] = .5f;
            break;
        case LayoutPreset::LeftWide:
            a[0] = 0, a[1] = 0, a[2] = 0, a[3] = 1;
            break;
        case LayoutPreset::TopWide:
            a[0] = 0, a[1] = 0, a[2] = 1, a[3] = 0;
            break;
        case LayoutPreset::RightWide:
            a[0] = 1, a[1] = 0, a[2] = 1, a[3] = 1;
            break;
        case LayoutPreset::BottomWide:
            a[0] = 0, a[1] = 1, a[2] = 1, a[3] = 1;
            break;
        case LayoutPreset::VCenterWide:
            a[0] = .5f, a[1] = 0, a[2] = .5f, a[3] = 1;
            break;
        case LayoutPreset::HCenterWide:
            a[0] = 0, a[1] = .5f, a[2] = 1, a[3] = .5f;
            break;
        case LayoutPreset::FullRect:
            a[0] = 0, a[1] = 0, a[2] = 1, a[3] = 1;
            break;
    }
}
}  // namespace

void Control::set_anchors_preset(LayoutPreset preset, bool keep_offsets) {
    Rect2 rect = get_rect();
    preset_anchors(preset, anchors_);
    if (keep_offsets)
        recompute_from_offsets();
    else
        offsets_from_rect(rect);
}

// The preset's anchors just choose the target rectangle; the offsets are then computed against the
// anchors the control really has, which stay unchanged.
void Control::set_offsets_preset(LayoutPreset preset, int margin) {
    float a[4];
    preset_anchors(preset, a);
    Rect2 area = get_parent_area();
    Vector2 min = get_combined_minimum_size();
    Vector2 size{std::max(size_.x, min.x), std::max(size_.y, min.y)};
    float m = static_cast<float>(margin);
    // Wide sides stretch with the margin; point anchors keep the size, aligned by anchor.
    float x0, x1, y0, y1;
    if (a[0] != a[2]) {
        x0 = a[0] * area.size.x + m;
        x1 = a[2] * area.size.x - m;
    } else {
        float ax = a[0] * area.size.x;
        // For BottomRight with margin 10, size 100 and area width 400, x0 = 400 - 10 - 100 = 290
        // and x1 = 390; if the control's anchors are 1 as well, its offsets become -110 and -10. A
        // middle anchor ignores the margin.
        x0 = a[0] == 0 ? ax + m : (a[0] == 1 ? ax - m - size.x : ax - size.x * 0.5f);
        x1 = x0 + size.x;
    }
    if (a[1] != a[3]) {
        y0 = a[1] * area.size.y + m;
        y1 = a[3] * area.size.y - m;
    } else {
        float ay = a[1] * area.size.y;
        y0 = a[1] == 0 ? ay + m : (a[1] == 1 ? ay - m - size.y : ay - size.y * 0.5f);
        y1 = y0 + size.y;
    }
    offsets_[SIDE_LEFT] = x0 - anchors_[SIDE_LEFT] * area.size.x;
    offsets_[SIDE_TOP] = y0 - anchors_[SIDE_TOP] * area.size.y;
    offsets_[SIDE_RIGHT] = x1 - anchors_[SIDE_RIGHT] * area.size.x;
    offsets_[SIDE_BOTTOM] = y1 - anchors_[SIDE_BOTTOM] * area.size.y;
    recompute_from_offsets();
}

void Control::set_anchors_and_offsets_preset(LayoutPreset preset, int margin) {
    // Anchors come first because the offsets are worked out against them.
    preset_anchors(preset, anchors_);
    set_offsets_preset(preset, margin);
}

Transform2D Control::get_transform() const {
    // Read from right to left: the pivot is moved to the origin, the control is scaled and rotated
    // there, then put in place. The pivot point therefore stays at position_ + pivot_offset
    // whatever the rotation or scale.
    Transform2D t = Transform2D::translation(position_ + pivot_offset) *
                    Transform2D::make({0, 0}, rotation_, scale_) *
                    Transform2D::translation(-pivot_offset);
    return t;
}

CanvasLayer* Control::canvas_layer() const {
    for (Node* n = get_parent(); n; n = n->get_parent())
        if (auto* layer = to_canvas_layer(n)) return layer;
    return nullptr;
}

int Control::canvas_layer_index() const {
    CanvasLayer* layer = canvas_layer();
    return layer ? layer->layer : 0;
}

Transform2D Control::get_global_transform() const {
    // parent_control looks just one step up, so a plain node between two controls breaks the chain
    // and the lower one is placed from its canvas layer.
    if (!top_level) {
        if (Control* p = parent_control()) return p->get_global_transform() * get_transform();
    }
    if (CanvasLayer* layer = canvas_layer()) return layer->transform * get_transform();
    return get_transform();
}

// Climbs while multiplying local transforms, leaving out the ancestor's own. A top level control
// or a gap in the chain of controls ends the climb; the answer then goes through canvas
// coordinates, which also serves when the ancestor is the control itself.
Transform2D Control::get_transform_to(const Control* ancestor) const {
    Transform2D t = get_transform();
    const Control* at = this;
    while (true) {
        if (at->top_level) break;
        Control* p = at->parent_control();
        if (!p || p == ancestor) {
            if (p == ancestor && p) return t;
            break;
        }
        t = p->get_transform() * t;
        at = p;
    }
    // Not an ancestor: relative to the canvas.
    if (ancestor) return ancestor->get_global_transform().affine_inverse() * get_global_transform();
    return get_global_transform();
}

Vector2 Control::to_local(Vector2 canvas_point) const {
    return get_global_transform().affine_inverse().xform(canvas_point);
}

Vector2 Control::to_global(Vector2 local_point) const {
    return get_global_transform().xform(local_point);
}

bool Control::has_point(Vector2 p) const {
    bool hit = false;
    if (has_point_override(p, hit)) return hit;
    // Left and top edges are inside, right and bottom are not, so two controls that share an edge
    // do not both claim it.
    return p.x >= 0 && p.y >= 0 && p.x < size_.x && p.y < size_.y;
}

void Control::set_visible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    on_notification(NOTIFICATION_VISIBILITY_CHANGED);
    // Told for showing and hiding alike, since a hidden child gives up its space in a container.
    if (Control* p = parent_control()) p->child_minimum_changed();
    if (visible_) queue_layout();
    visibility_changed.emit();
}

bool Control::is_visible_in_tree() const {
    // Plain nodes on the way up are passed over, while a hidden canvas layer hides what is under
    // it. Outside a tree the result is false.
    for (const Node* n = this; n; n = n->get_parent()) {
        if (auto* c = to_control(n)) {
            if (!c->visible_) return false;
        } else if (auto* layer = to_canvas_layer(n)) {
            if (!layer->visible) return false;
        }
    }
    return is_inside_tree();
}

void Control::set_z_index(int z) {
    z_index_ = std::clamp(z, -4096, 4096);
}

// With a parent at 5, an own index of 2 gives 7 when relative and 2 when not; an absolute control
// also cuts its children off from the z above it.
int Control::effective_z_index() const {
    if (!z_as_relative) return z_index_;
    Control* p = parent_control();
    return (p ? p->effective_z_index() : 0) + z_index_;
}

Color Control::modulate_in_tree() const {
    Color c = modulate;
    // self_modulate is not included: it tints the control's own drawing and is not passed to
    // children.
    for (Control* p = parent_control(); p; p = p->parent_control()) c = p->modulate * c;
    return c;
}

void Control::accept_event() {
    if (SceneTree* tree = get_tree()) tree->gui().accept_event();
}

void Control::grab_focus() {
    if (SceneTree* tree = get_tree()) tree->gui().set_focus(this);
}

void Control::release_focus() {
    // The focus is cleared just when this control holds it, so a late call cannot take it from
    // another.
    if (SceneTree* tree = get_tree())
        if (tree->gui().focused() == this) tree->gui().set_focus(nullptr);
}

bool Control::has_focus() const {
    SceneTree* tree = get_tree();
    return tree && tree->gui().focused() == this;
}

void Control::set_hovered(bool hovered) {
    if (hovered == hovered_) return;
    hovered_ = hovered;
    if (hovered)
        mouse_entered.emit();
    else
        mouse_exited.emit();
}

Value Control::get_drag_data(Vector2 at) {
    return drag_data_hook ? drag_data_hook(at) : Value();
}

bool Control::can_drop_data(Vector2 at, const Value& data) {
    return can_drop_hook ? can_drop_hook(at, data) : false;
}

void Control::drop_data(Vector2 at, const Value& data) {
    if (drop_hook) drop_hook(at, data);
}

void Control::set_drag_preview(std::unique_ptr<Control> preview) {
    pending_preview_ = std::move(preview);
}

// Returns the nearest whole theme. theme_lookup differs: it goes past a theme that lacks the
// wanted entry.
ThemeRef Control::get_theme() const {
    for (const Node* n = this; n; n = n->get_parent())
        if (auto* c = to_control(n))
            if (c->theme) return c->theme;
    if (SceneTree* tree = get_tree())
        if (tree->theme) return tree->theme;
    return Theme::default_theme();
}

namespace {
// Searches outward for one entry and stops at the first theme that has it. Callers that ignore the
// result put their fallback in out beforehand and rely on the getter leaving it alone on a miss.
template <class T, class Getter>
bool theme_lookup(const Control* self, const std::string& name, T& out, Getter get) {
    std::string kind = self->theme_kind();
    for (const Node* n = self; n; n = n->get_parent()) {
        if (auto* c = to_control(n))
            if (c->theme && get(*c->theme, name, kind, out)) return true;
    }
    // Then the tree's theme (reaches controls under canvas layers too), then the default.
    if (SceneTree* tree = self->get_tree())
        if (tree->theme && get(*tree->theme, name, kind, out)) return true;
    return get(*Theme::default_theme(), name, kind, out);
}
}  // namespace

Color Control::get_theme_color(const std::string& name, Color fallback) const {
    if (auto it = color_overrides_.find(name); it != color_overrides_.end()) return it->second;
    Color out = fallback;
    theme_lookup(this, name, out,
                 [](const Theme& t, const std::string& n, const std::string& k, Color& o) {
                     return t.get_color(n, k, o);
                 });
    return out;
}

int Control::get_theme_constant(const std::string& name, int fallback) const {
    if (auto it = constant_overrides_.find(name); it != constant_overrides_.end())
        return it->second;
    int out = fallback;
    theme_lookup(this, name, out,
                 [](const Theme& t, const std::string& n, const std::string& k, int& o) {
                     return t.get_constant(n, k, o);
                 });
    return out;
}

int Control::get_theme_font_size(const std::string& name) const {
    if (auto it = font_size_overrides_.find(name); it != font_size_overrides_.end())
        return it->second;
    int out = 0;
    if (theme_lookup(this, name, out,
                     [](const Theme& t, const std::string& n, const std::string& k, int& o) {
                         return t.get_font_size(n, k, o);
                     }))
        return out;
    return get_theme()->default_font_size;
}

FontRef Control::get_theme_font(const std::string& name) const {
    // A null font override counts as none and the search goes on, while a null style box override
    // in get_theme_stylebox is returned as it is and so hides the theme's box.
    if (auto it = font_overrides_.find(name); it != font_overrides_.end() && it->second)
        return it->second;
    FontRef out;
    if (theme_lookup(this, name, out,
                     [](const Theme& t, const std::string& n, const std::string& k, FontRef& o) {
                         return t.get_font(n, k, o);
                     }) &&
        out)
        return out;
    ThemeRef t = get_theme();
    return t->default_font;  // null: the default font
}

StyleBoxRef Control::get_theme_stylebox(const std::string& name) const {
    if (auto it = stylebox_overrides_.find(name); it != stylebox_overrides_.end())
        return it->second;
    StyleBoxRef out;
    theme_lookup(this, name, out,
                 [](const Theme& t, const std::string& n, const std::string& k, StyleBoxRef& o) {
                     return t.get_stylebox(n, k, o);
                 });
    return out;
}

void Control::add_theme_color_override(const std::string& name, Color c) {
    // Colour does not affect size, so unlike the other overrides this one starts no size update.
    color_overrides_[name] = c;
}
void Control::add_theme_constant_override(const std::string& name, int v) {
    constant_overrides_[name] = v;
    update_minimum_size();
    queue_layout();
}
void Control::add_theme_font_size_override(const std::string& name, int v) {
    font_size_overrides_[name] = v;
    update_minimum_size();
}
void Control::add_theme_font_override(const std::string& name, FontRef f) {
    font_overrides_[name] = std::move(f);
    update_minimum_size();
}
void Control::add_theme_stylebox_override(const std::string& name, StyleBoxRef s) {
    stylebox_overrides_[name] = std::move(s);
    update_minimum_size();
}

void Control::queue_layout() {
    if (in_layout_) {
        // A child's minimum changed while we placed it (a wrapping label got its width).
        relayout_ = true;
        return;
    }
    // Outside a tree nothing is remembered; on_enter_tree queues the layout later.
    if (SceneTree* tree = get_tree()) tree->queue_layout(this);
}

void Control::run_layout() {
    // Applies the growth that update_minimum_size put off, so the children are placed in the grown
    // size.
    clamp_to_minimum();
    in_layout_ = true;
    // A wrapping label may need more height once it has its width, and the next pass takes that
    // into account. The limit of four stops children that keep changing their minimums from
    // looping forever.
    for (int pass = 0; pass < 4; ++pass) {
        relayout_ = false;
        on_layout();
        if (!relayout_) break;
    }
    in_layout_ = false;
}

void Control::parent_rect_changed() {
    recompute_from_offsets();
}

void Control::on_enter_tree() {
    // The parent area may differ from the one the offsets were made against.
    recompute_from_offsets();
    queue_layout();
}

void Control::on_exit_tree() {}

void Control::on_children_changed() {
    queue_layout();
}

void Control::on_notification(int /*what*/) {}

// Fill takes the whole space and wins over the shrink flags; other children get their minimum,
// placed at the start, centre or end. A 31 px child centred in 100 px starts at floor(34.5) = 34.
// A child whose minimum exceeds the space sticks out, as set_size does not go below it.
void Control::fit_child_in_rect(Control* child, Rect2 rect) {
    if (!child) return;
    Vector2 min = child->get_combined_minimum_size();
    Rect2 r = rect;
    auto place = [](int flags, float start, float avail, float want, float& pos, float& len) {
        if (flags & SIZE_FILL) {
            pos = start;
            len = avail;
        } else {
            len = std::min(want, avail);
            if (len < want) len = want;
            if (flags & SIZE_SHRINK_CENTER)
                pos = start + std::floor((avail - len) * 0.5f);
            else if (flags & SIZE_SHRINK_END)
                pos = start + avail - len;
            else
                pos = start;
        }
    };
    place(child->size_flags_horizontal, rect.position.x, rect.size.x, min.x, r.position.x,
          r.size.x);
    place(child->size_flags_vertical, rect.position.y, rect.size.y, min.y, r.position.y, r.size.y);
    child->set_position(r.position);
    child->set_size(r.size);
}

// ---------------------------------------------------------------- draw order

namespace {
// What a node hands down to its children during the walk. The clip is already in canvas
// coordinates, so it needs no further transform on the way.
struct WalkContext {
    int layer = 0;
    Transform2D layer_xf;
    Transform2D parent_xf;
    bool has_parent_control = false;
    int parent_z = 0;
    Color modulate{1, 1, 1, 1};
    bool clipped = false;
    Rect2 clip;
};

// With `view`, a control whose draw reach lies wholly outside it (or its clip) is left out
// with its subtree.
void walk_items(Node* node, const WalkContext& ctx, uint64_t& order, std::vector<CanvasItem>& out,
                const Rect2* view = nullptr) {
    for (const auto& child_ptr : node->children()) {
        Node* child = child_ptr.get();
        if (auto* layer = to_canvas_layer(child)) {
            if (!layer->visible) continue;
            // A layer starts from a fresh context, so no transform, tint, z or clip from outside
            // reaches its controls.
            WalkContext next;
            next.layer = layer->layer;
            next.layer_xf = layer->transform;
            next.parent_xf = layer->transform;
            walk_items(child, next, order, out, view);
            continue;
        }
        auto* ctl = to_control(child);
        if (!ctl) {
            // A plain node breaks the control chain; its controls start afresh.
            WalkContext next;
            next.layer = ctx.layer;
            next.layer_xf = ctx.layer_xf;
            next.parent_xf = ctx.layer_xf;
            walk_items(child, next, order, out, view);
            continue;
        }
        if (!ctl->is_visible()) continue;
        CanvasItem item;
        item.control = ctl;
        item.layer = ctx.layer;
        // A top level control takes nothing from its parent control: its transform starts from the
        // layer, its z from 0, its tint from white, and it has no clip. Its own children chain to
        // it as usual.
        bool chained = ctx.has_parent_control && !ctl->top_level;
        int base_z = chained ? ctx.parent_z : 0;
        item.z = ctl->z_as_relative ? base_z + ctl->get_z_index() : ctl->get_z_index();
        item.order = order++;
        item.transform = (chained ? ctx.parent_xf : ctx.layer_xf) * ctl->get_transform();
        item.modulate = (chained ? ctx.modulate : Color(1, 1, 1, 1)) * ctl->modulate;
        if (!ctl->top_level && ctx.clipped) {
            item.clipped = true;
            item.clip = ctx.clip;
        }
        // Without a draw reach the control is kept wherever it lies. With one, the reach has to
        // cover what the subtree draws too, because the children are not visited once the test
        // fails.
        if (view && ctl->draw_reach() &&
            !reach_may_show(
                item.transform.xform_rect(Rect2({0, 0}, ctl->get_size()).grow(*ctl->draw_reach())),
                *view, item.clipped ? &item.clip : nullptr))
            continue;
        // Added before its children, so at equal z a parent is drawn beneath them.
        out.push_back(item);
        WalkContext next;
        next.layer = ctx.layer;
        next.layer_xf = ctx.layer_xf;
        next.parent_xf = item.transform;
        next.has_parent_control = true;
        next.parent_z = item.z;
        next.modulate = item.modulate;
        next.clipped = item.clipped;
        next.clip = item.clip;
        // Clips the children, not the control itself. Nested clips intersect, so an inner one
        // cannot show more than the outer.
        if (ctl->clip_contents) {
            Rect2 own = item.transform.xform_rect(Rect2({0, 0}, ctl->get_size()));
            next.clip = next.clipped ? next.clip.intersection(own) : own;
            next.clipped = true;
        }
        walk_items(child, next, order, out, view);
    }
}

// By layer, then z, then tree order.
void sort_draw_order(std::vector<CanvasItem>& items) {
    // A child with a relative z of -1 goes beneath its parent, and a high z lifts a control above
    // other branches, but neither leaves its layer.
    std::stable_sort(items.begin(), items.end(), [](const CanvasItem& a, const CanvasItem& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.z != b.z) return a.z < b.z;
        return a.order < b.order;
    });
}

}  // namespace

// Touching edges count as overlap, so the test errs toward drawing. View and clip are tested
// apart, not against their common area.
bool reach_may_show(Rect2 reach, Rect2 view, const Rect2* clip) {
    auto touches = [](const Rect2& a, const Rect2& b) {
        return a.position.x <= b.end().x && b.position.x <= a.end().x &&
               a.position.y <= b.end().y && b.position.y <= a.end().y;
    };
    return touches(reach, view) && (!clip || touches(reach, *clip));
}

std::vector<CanvasItem> collect_canvas_items(SceneTree* tree, std::optional<Rect2> view) {
    std::vector<CanvasItem> items;
    if (!tree) return items;
    uint64_t order = 0;
    walk_items(tree->root(), WalkContext{}, order, items, view ? &*view : nullptr);
    sort_draw_order(items);
    return items;
}

// Treats the subtree as if it stood alone: a control as root becomes the first item, with its
// global transform but just its own tint, and without the z or clip of its ancestors. Neither its
// visibility nor the view is checked for it.
std::vector<CanvasItem> collect_canvas_items_under(Node* root, std::optional<Rect2> view) {
    std::vector<CanvasItem> items;
    if (!root) return items;
    uint64_t order = 0;
    WalkContext ctx;
    if (CanvasLayer* layer = to_canvas_layer(root)) {
        ctx.layer = layer->layer;
        ctx.layer_xf = layer->transform;
        ctx.parent_xf = layer->transform;
    } else if (Control* ctl = to_control(root)) {
        CanvasItem item;
        item.control = ctl;
        item.order = order++;
        item.transform = ctl->get_global_transform();
        item.modulate = ctl->modulate;
        items.push_back(item);
        ctx.parent_xf = item.transform;
        ctx.has_parent_control = true;
        ctx.modulate = item.modulate;
        if (ctl->clip_contents) {
            ctx.clipped = true;
            ctx.clip = item.transform.xform_rect(Rect2({0, 0}, ctl->get_size()));
        }
    }
    walk_items(root, ctx, order, items, view ? &*view : nullptr);
    sort_draw_order(items);
    return items;
}

Rect2 default_draw_view(const SceneTree& tree) {
    return tree.visible_rect().merge({{0, 0}, tree.canvas_size()});
}

namespace {
// Process-wide hook tried before a control's own drawing. A true result means it has dealt with
// the item; with null or false the normal drawing runs.
CanvasItemPainter canvas_item_painter = nullptr;
}

void set_canvas_item_painter(CanvasItemPainter painter) {
    canvas_item_painter = painter;
}

void draw_canvas_item(const CanvasItem& item, Control* ctl, DrawList& list) {
    if (item.clipped && !item.clip.has_area()) return;
    // The clip is in canvas coordinates, so it is pushed under the identity transform, before the
    // item's own transform is set.
    list.set_transform(Transform2D());
    if (item.clipped) list.push_clip_rect(item.clip);
    list.set_transform(item.transform);
    list.set_modulate(item.modulate * ctl->self_modulate);
    ctl->on_draw(list);
    ctl->custom_draw.emit(list);
    list.set_transform(Transform2D());
    if (item.clipped) list.pop_clip_rect();
}

void draw_canvas_item_painted(const CanvasItem& item, Control* ctl, DrawList& list) {
    if (!canvas_item_painter || !canvas_item_painter(item, ctl, list))
        draw_canvas_item(item, ctl, list);
}

void draw_tree(SceneTree* tree, DrawList& list, std::vector<DrawnSpan>* spans,
               std::optional<Rect2> view) {
    if (!tree) return;
    // Layout has to settle first, since the items copy transforms and clips that would otherwise
    // be out of date.
    tree->flush_layout();
    std::vector<CanvasItem> items =
        collect_canvas_items(tree, view ? *view : default_draw_view(*tree));
    // Drawing runs handlers that may delete controls, and the items hold bare pointers, so the
    // draw loop fetches each control again through its weak reference.
    std::vector<WeakRef<Control>> refs;
    refs.reserve(items.size());
    for (auto& item : items) refs.push_back(item.control->weak_ref<Control>());
    // Overlays go right after the last drawn item of their subtree.
    std::vector<std::vector<size_t>> overlays_after(items.size());
    // The items are in draw order, so the last descendant may be one raised by its z. A scroll bar
    // thus comes after the collected content of its container; overlays that share a last item
    // keep the order of their controls.
    for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i].control->has_overlay()) continue;
        size_t last = i;
        for (size_t j = 0; j < items.size(); ++j)
            if (j > last && items[i].control->is_ancestor_of(items[j].control)) last = j;
        overlays_after[last].push_back(i);
    }
    auto record = [&](Control* ctl, size_t first) {
        // Spans are half open index ranges into the command list. A control that added nothing
        // gets none, and one with an overlay can get two.
        if (spans && list.commands().size() > first)
            spans->push_back({ctl, first, list.commands().size()});
    };
    auto draw_overlay = [&](size_t i) {
        Control* ctl = refs[i].get();
        if (!ctl) return;
        const size_t first = list.commands().size();
        const CanvasItem& item = items[i];
        if (item.clipped && !item.clip.has_area()) return;
        list.set_transform(Transform2D());
        if (item.clipped) list.push_clip_rect(item.clip);
        list.set_transform(item.transform);
        list.set_modulate(item.modulate * ctl->self_modulate);
        ctl->on_draw_overlay(list);
        list.set_transform(Transform2D());
        if (item.clipped) list.pop_clip_rect();
        record(ctl, first);
    };
    for (size_t i = 0; i < items.size(); ++i) {
        if (Control* ctl = refs[i].get()) {
            const size_t first = list.commands().size();
            if (!canvas_item_painter || !canvas_item_painter(items[i], ctl, list))
                draw_canvas_item(items[i], ctl, list);
            record(ctl, first);
        }
        // Done even when this item's control is gone, since the overlays waiting here may belong
        // to its ancestors.
        for (size_t k : overlays_after[i]) draw_overlay(k);
    }
    // Leaves a neutral transform and tint for whatever is added to the list next.
    list.set_transform(Transform2D());
    list.set_modulate(Color(1, 1, 1, 1));
}

}  // namespace veltmar
