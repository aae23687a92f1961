/*
 * Turns the visible window and an optional bridge snapshot into one layout frame, then places
 * registered controls by it. Size changes, snapshot text and app resume lead to request_layout,
 * which folds several requests into one deferred reflow; a test snapshot reflows at once. reflow
 * recomputes frame_, shifts the design canvases, emits layout_changed, then places popups and
 * full-window controls. These groups are held as weak references, so the service owns none of them
 * and freed ones drop out. Backgrounds can also register themselves: added nodes are filtered
 * first and examined in a deferred call.
 */
#include "ui/window_layout_service.h"

#include <algorithm>
#include <cmath>

#include "engine/widgets.h"
#include "platform/plugin_registry.h"
#include "ui/node_util.h"
#include "ui/popup_effect.h"

namespace veltmar::ui {

namespace {

// Takes the axis-aligned box around the four mapped corners. Mapping just position and end would
// give a wrong or negative size once the transform rotates or mirrors.
Rect2 transformed_bounds(const Transform2D& t, Rect2 r) {
    Vector2 corners[4] = {t.xform(r.position), t.xform({r.end().x, r.position.y}),
                          t.xform({r.position.x, r.end().y}), t.xform(r.end())};
    Vector2 lo = corners[0], hi = corners[0];
    for (Vector2 c : corners) {
        lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
        hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
    }
    return {lo, hi - lo};
}

bool is_page_background(const Node* node) {
    if (meta_flag(node, "window_page_background")) return true;
    auto* t = dynamic_cast<const TextureRect*>(node);
    return t && t->texture_path.starts_with("美术素材/UI控件/bg/");
}

}  // namespace

WindowLayoutService::WindowLayoutService() {
    set_name(WINDOW_LAYOUT_SERVICE_NAME);
    set_process_mode(ProcessMode::Always);
    // Gives the getters a usable frame before the service enters a tree or has any snapshot.
    frame_ = compute_layout_frame(visible_rect_, std::nullopt);
}

WindowLayoutService* WindowLayoutService::of(SceneTree* tree) {
    return tree ? tree->service_as<WindowLayoutService>(WINDOW_LAYOUT_SERVICE_NAME) : nullptr;
}

WindowLayoutService* WindowLayoutService::install(SceneTree& tree) {
    if (auto* s = of(&tree)) return s;
    return static_cast<WindowLayoutService*>(
        tree.add_service(std::make_unique<WindowLayoutService>()));
}

template <class T>
void WindowLayoutService::prune(std::vector<WeakRef<T>>& list) {
    // Drops entries whose control is gone and keeps the rest in order. It moves elements, so it
    // must not run on a list that is being iterated.
    list.erase(
        std::remove_if(list.begin(), list.end(), [](const WeakRef<T>& w) { return !w.valid(); }),
        list.end());
}

void WindowLayoutService::on_enter_tree() {
    SceneTree* tree = get_tree();
    tree->canvas_resized.connect_bound(life_token(), [this](Vector2 size) {
        set_visible_rect({0, 0, size.x, size.y});
    });
    // A cheap first filter for each added node; the real decision is left to examine_backdrop.
    node_added_ = tree->node_added.connect_bound(life_token(), [this](Node* node) {
        bool candidate = dynamic_cast<ColorRect*>(node) || is_page_background(node);
        if (auto* t = dynamic_cast<TextureRect*>(node)) {
            const std::string& n = t->get_name();
            candidate =
                candidate || n == "Background" || n == "LoginBackground" || n == "LootBackground";
        }
        if (!candidate) return;
        // Examination waits because flags, groups, parent and size may still be set after the node
        // is added. The weak reference covers a node freed before the deferred call runs.
        WeakRef<Node> weak = node->weak_ref();
        call_deferred([this, weak] {
            if (Node* n = weak.get()) examine_backdrop(n);
        });
    });
    reflow();
}

void WindowLayoutService::on_exit_tree() {
    if (SceneTree* tree = get_tree()) tree->node_added.disconnect(node_added_);
    node_added_ = 0;
}

void WindowLayoutService::on_notification(int what) {
    if (what == NOTIFICATION_APP_RESUMED) {
        if (plugins_ && plugins_->has_singleton(WINDOW_LAYOUT_BRIDGE))
            plugins_->call(WINDOW_LAYOUT_BRIDGE, "refresh");
        request_layout();
    }
}

void WindowLayoutService::set_visible_rect(Rect2 full_rect) {
    // An empty or negative size is ignored, so the last usable rectangle stays in force.
    if (full_rect.size.x <= 0 || full_rect.size.y <= 0) return;
    visible_rect_ = full_rect;
    request_layout();
}

void WindowLayoutService::attach_plugins(platform::PluginRegistry* registry) {
    plugins_ = registry;
    if (!registry || !registry->has_singleton(WINDOW_LAYOUT_BRIDGE)) return;
    // This connection is not bound to the life token as the tree signals are, so the callback must
    // check the token before it touches the service.
    std::shared_ptr<LifeToken> life = life_token();
    registry->connect(WINDOW_LAYOUT_BRIDGE, "layout_changed", [this, life](const Array& args) {
        if (life->alive() && !args.empty()) accept_snapshot_text(args[0].as_string());
    });
    // The first state is read after subscribing, so a change between the two steps still arrives
    // through the signal.
    Value text = registry->call(WINDOW_LAYOUT_BRIDGE, "getSnapshot");
    if (text.is_string()) accept_snapshot_text(text.str());
}

void WindowLayoutService::accept_snapshot_text(std::string text) {
    // The test flag is checked when the text is applied, not when it arrives, so text already
    // queued before set_test_snapshot is dropped too. Text that fails to parse leaves the previous
    // snapshot in place.
    auto apply = [this, text = std::move(text)] {
        if (test_snapshot_) return;  // a test snapshot takes the native one's place
        if (auto s = parse_layout_snapshot_json(text)) {
            snapshot_ = s;
            request_layout();
        }
    };
    if (get_tree())
        call_deferred(apply);
    else
        apply();
}

// Once a valid test snapshot is set, test_snapshot_ stays true and bridge text no longer has an
// effect. An invalid one changes nothing.
void WindowLayoutService::set_test_snapshot(const Value& snapshot) {
    auto s = parse_layout_snapshot(snapshot);
    if (!s) return;
    snapshot_ = s;
    test_snapshot_ = true;
    reflow();
}

void WindowLayoutService::request_layout() {
    if (layout_pending_) return;
    if (!get_tree()) {
        reflow();
        return;
    }
    layout_pending_ = true;
    call_deferred([this] {
        // Cleared before reflow, so a request made by a layout_changed listener schedules another
        // pass instead of being swallowed.
        layout_pending_ = false;
        reflow();
    });
}

// The order matters: canvases move before layout_changed, so listeners see the new transform, and
// popups are placed after it, so sizes changed by listeners are taken into account. The loops
// after the signal run over copies, which stay valid if placing one control registers another.
void WindowLayoutService::reflow() {
    frame_ = compute_layout_frame(visible_rect_, snapshot_);
    prune(canvases_);
    for (auto& c : canvases_)
        if (CanvasLayer* layer = c.get()) layer->transform = design_transform();
    layout_changed.emit();
    prune(popups_);
    for (auto& p : std::vector<WeakRef<Control>>(popups_))
        if (Control* c = p.get(); c && c->is_inside_tree()) place_popup(c);
    prune(fullscreen_);
    for (auto& f : std::vector<WeakRef<Control>>(fullscreen_))
        if (Control* c = f.get(); c && c->is_inside_tree()) place_fullscreen(c);
}

// Canvas units become design units by subtracting the canvas shift: with content at (0, 150) and a
// design offset of (0, 100), the result starts at (0, 50).
Rect2 WindowLayoutService::safe_design_rect() const {
    return {frame_.content_rect.position - frame_.design_offset, frame_.content_rect.size};
}

Rect2 WindowLayoutService::full_design_rect() const {
    return {frame_.full_rect.position - frame_.design_offset, frame_.full_rect.size};
}

CanvasLayer* WindowLayoutService::create_design_canvas(Node* parent, const std::string& name,
                                                       int layer) {
    if (!parent) return nullptr;
    auto canvas = std::make_unique<CanvasLayer>(layer);
    canvas->set_name(name);
    // Set here because the stored reference only helps from the next reflow on.
    canvas->transform = design_transform();
    CanvasLayer* raw = parent->add_child(std::move(canvas));
    canvases_.push_back(raw->weak_ref<CanvasLayer>());
    return raw;
}

// A null root still yields the empty canvas; with a null parent there is no canvas and the root is
// destroyed with its pointer.
CanvasLayer* WindowLayoutService::mount_design_root(Node* parent, std::unique_ptr<Control> root) {
    CanvasLayer* canvas = create_design_canvas(parent, "SafeGameCanvas", 0);
    if (!canvas || !root) return canvas;
    root->set_position({0, 0});
    root->set_size(DESIGN);
    canvas->add_child(std::move(root));
    return canvas;
}

// The window_popup flag keeps a popup from being listed twice. Later calls just replace the
// maximum scale, which is kept as metadata so that reflow can place the popup again without the
// caller.
void WindowLayoutService::fit_popup(Control* popup, float max_scale) {
    if (!popup || meta_flag(popup, "responsive_page")) return;
    if (!meta_flag(popup, "window_popup")) {
        set_meta_flag(popup, "window_popup");
        // Popups come and go all session; the freed ones are dropped as new ones come.
        if (popups_.size() >= 32) prune(popups_);
        popups_.push_back(popup->weak_ref<Control>());
    }
    popup->set_meta("window_popup_max_scale", Value(static_cast<double>(max_scale)));
    place_popup(popup);
}

void WindowLayoutService::place_popup(Control* popup) {
    if (!popup || meta_flag(popup, "responsive_page")) return;
    Vector2 size = popup->get_size();
    // A popup without a size is left alone until a later fit_popup or reflow finds it sized.
    if (size.x <= 0 || size.y <= 0) return;
    Rect2 footprint = popup->get_meta("window_popup_footprint").as_rect2();
    float max_scale =
        static_cast<float>(popup->get_meta("window_popup_max_scale", Value(1.0)).as_float(1.0));
    // The ui:: prefix is needed, since the member of the same name hides the free function.
    PopupPlacement p = ui::place_popup(size, footprint, frame_.content_rect.size, max_scale);
    popup->set_pivot_offset(p.pivot);
    popup->set_scale({p.factor, p.factor});
    popup->set_position(p.position);
    // The reveal behaviour keeps its own base scale and must be told the fitted one.
    if (RevealBehaviour* r = find_reveal_behaviour(popup))
        r->set_reveal_base_state({p.factor, p.factor}, popup->modulate);
}

// Safe to repeat: a control already marked is merely placed again. Fixed artwork takes a detour
// through prepare_fixed_artwork, which sets its flag and comes back here.
void WindowLayoutService::register_fullscreen(Control* c) {
    if (!c) return;
    if (meta_flag(c, "window_fixed_artwork") && !meta_flag(c, "window_artwork_prepared")) {
        prepare_fixed_artwork(c);
        return;
    }
    if (meta_flag(c, "window_fullscreen")) {
        place_fullscreen(c);
        return;
    }
    set_meta_flag(c, "window_fullscreen");
    // The z values are saved before they are overwritten below; place_fullscreen starts from them
    // each time, so repeated placing does not add the ancestors' z twice.
    c->set_meta("window_fullscreen_original_z", Value(c->get_z_index()));
    c->set_meta("window_fullscreen_relative_z", Value(c->z_as_relative));
    if (fullscreen_.size() >= 32) prune(fullscreen_);
    fullscreen_.push_back(c->weak_ref<Control>());
    c->z_as_relative = false;
    // Top-left anchors and a zero minimum size let the explicit position and size take effect
    // unaltered.
    c->set_anchors_preset(LayoutPreset::TopLeft);
    c->set_custom_minimum_size({0, 0});
    if (auto* t = dynamic_cast<TextureRect*>(c)) {
        t->top_level = true;
        t->ignore_texture_size = true;
        t->stretch_mode = meta_flag(c, "window_artwork_prepared") ? StretchMode::Scale
                                                                  : StretchMode::KeepAspectCovered;
        t->mouse_filter = MouseFilter::Ignore;
    }
    place_fullscreen(c);
    WeakRef<Control> weak = c->weak_ref<Control>();
    // Placed once more later, as ancestors may still move or change z in the meantime.
    call_deferred([this, weak] {
        if (Control* n = weak.get(); n && n->is_inside_tree()) place_fullscreen(n);
    });
}

void WindowLayoutService::place_fullscreen(Control* c) {
    if (!c) return;
    int z = static_cast<int>(c->get_meta("window_fullscreen_original_z", Value(0)).as_int());
    bool relative = c->get_meta("window_fullscreen_relative_z", Value(true)).as_bool(true);
    // The control now has an absolute z, so the sum of its ancestors is worked out by hand, up to
    // and including the first absolute one. Own z 2, a parent with z 3 and open layer 10, and an
    // absolute grandparent with z 5 give 2 + 10 + 5 = 17.
    if (relative) {
        int base = z;
        for (Node* n = c->get_parent(); n; n = n->get_parent()) {
            auto* a = dynamic_cast<Control*>(n);
            if (!a) break;
            int open_layer = static_cast<int>(a->get_meta("dialog_open_layer", Value(0)).as_int());
            z += std::max(a->get_z_index(), open_layer);
            if (!a->z_as_relative) break;
        }
        // A picture with no z of its own goes one step lower, behind siblings that share the
        // ancestors' sum.
        if (dynamic_cast<TextureRect*>(c) && base == 0) z -= 1;
    }
    c->set_z_index(std::clamp(z, -4096, 4096));
    // full_rect is in canvas units, while position and size are in the space the control is placed
    // in. For a top-level picture on a canvas shifted by (0, 100), a window starting at (0, 0)
    // starts at (0, -100).
    Transform2D to_parent;
    auto* parent = dynamic_cast<Control*>(c->get_parent());
    if (parent && !c->top_level) {
        to_parent = parent->get_global_transform().affine_inverse();
    } else if (CanvasLayer* layer = c->canvas_layer()) {
        to_parent = layer->transform.affine_inverse();
    }
    Rect2 r = transformed_bounds(to_parent, frame_.full_rect);
    c->set_scale({1, 1});
    c->set_position(r.position);
    c->set_size(r.size);
}

// The flag must be set before register_fullscreen is called, or the two methods would call each
// other without end.
void WindowLayoutService::prepare_fixed_artwork(Control* c) {
    // The edge extension is a look of the art alone; the placement is what matters here.
    set_meta_flag(c, "window_artwork_prepared");
    if (auto* t = dynamic_cast<TextureRect*>(c)) t->stretch_mode = StretchMode::Scale;
    register_fullscreen(c);
}

void WindowLayoutService::examine_backdrop(Node* node) {
    auto* c = dynamic_cast<Control*>(node);
    // The node may have left this tree between being added and this deferred call.
    if (!c || !is_live(c) || c->get_tree() != get_tree()) return;
    if (meta_flag(c, "window_fixed_artwork")) {
        if (!meta_flag(c, "window_artwork_prepared")) prepare_fixed_artwork(c);
        return;
    }
    auto* parent = dynamic_cast<Control*>(c->get_parent());
    bool parent_ok = parent && parent->get_name() != "MapContent";
    if (c->is_in_group("modal_backdrops") && c->get_child_count() == 0) {
        register_fullscreen(c);
    } else if (is_page_background(c) && parent_ok) {
        // A parent named MapContent rules a picture out, as does a parent that is not a Control.
        // Plain "Background" names must also measure at least 700 by 1200, so small panel
        // backgrounds are not stretched over the window.
        register_fullscreen(c);
    } else if ((c->get_name() == "Background" || c->get_name() == "LootBackground") && parent_ok &&
               c->get_size().x >= 700 && c->get_size().y >= 1200) {
        register_fullscreen(c);
    }
}

}  // namespace veltmar::ui
