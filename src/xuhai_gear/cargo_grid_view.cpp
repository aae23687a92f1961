/*
 * Gathers a page's hold cells, items and drop zone under a clipped content node and scrolls them
 * as one. attach builds or reuses the viewport, adopt moves the nodes in, and the input handlers
 * change the shared scroll state. They then call apply, which places the content and the bar from
 * that state and writes the offset to the owner's metadata. The next attach reads it back, so a
 * rebuilt page keeps its scroll position.
 */
#include "xuhai_gear/cargo_grid_view.h"

#include <algorithm>
#include <memory>

#include "engine/scene_tree.h"
#include "engine/widgets.h"
#include "ui/node_util.h"
#include "ui/widget_factory.h"

namespace veltmar::xuhai_gear {

namespace {

constexpr const char* TRACK_ART = "美术素材/UI控件/宝库/滑动进度条底框.png";
constexpr const char* HANDLE_ART = "美术素材/UI控件/宝库/滑动按钮.png";

// A control whose input goes to one handler.
class InputStrip : public Control {
    VELTMAR_NODE_CLASS(InputStrip)
    InputStrip() = default;
    std::function<bool(const InputEvent&)> handler;

  protected:
    InputStrip(const InputStrip&) = default;
    bool on_gui_input(const InputEvent& event) override { return handler ? handler(event) : false; }
};

bool drag_in_progress(const Node* n) {
    SceneTree* tree = n ? n->get_tree() : nullptr;
    return tree && tree->gui().is_drag_active();
}

void skin_bar(TextureRect* rect, const char* art, Color fill) {
    rect->ignore_texture_size = true;
    rect->stretch_mode = StretchMode::Scale;
    if (!rect->set_texture_path(art)) {
        // When the art can't be set, a flat panel stands in for it. The panel ignores the mouse,
        // so presses still reach the rect that carries the track or handle input.
        rect->set_texture(nullptr);
        auto panel = std::make_unique<Panel>();
        panel->set_name("ArtFallback");
        panel->mouse_filter = MouseFilter::Ignore;
        panel->set_full_rect();
        panel->add_theme_stylebox_override("panel",
                                           ui::make_style(fill, Color::from_html("#4a3b2c"), 1, 5));
        rect->add_child(std::move(panel));
    }
}

}  // namespace

CargoGridViewport::CargoGridViewport() {
    set_name("CargoGridViewport");
    mouse_filter = MouseFilter::Ignore;
    set_size({PAGE_VIEW_WIDTH, PAGE_VIEW_HEIGHT});
}

// Null until attach has built the children, because the constructor makes none; callers check for
// that.
Control* CargoGridViewport::content() const {
    return dynamic_cast<Control*>(get_node("Clip/Content"));
}

CargoGridViewport* CargoGridViewport::attach(Control* page, Vector2 origin, int columns, int rows,
                                             Node* owner) {
    // Returns null without a page or with an empty grid. The viewport is found by name, so a page
    // has one, and later calls for the same page add to it. They need the same origin, since the
    // position is set at creation while adopt subtracts the origin it is given.
    if (!page || columns <= 0 || rows <= 0) return nullptr;
    auto* view = dynamic_cast<CargoGridViewport*>(page->get_node("CargoGridViewport"));
    if (!view) {
        auto made = std::make_unique<CargoGridViewport>();
        view = page->add_child(std::move(made));
        view->set_position(origin);
        auto clip = std::make_unique<InputStrip>();
        clip->set_name("Clip");
        clip->clip_contents = true;
        clip->mouse_filter = MouseFilter::Stop;
        clip->set_size({PAGE_VIEW_WIDTH, PAGE_VIEW_HEIGHT});
        // The handlers on the viewport's own children hold this plain pointer; the drop zone,
        // which comes from the page, gets a weak reference in adopt.
        CargoGridViewport* v = view;
        clip->handler = [v](const InputEvent& e) { return v->on_grid_input(e); };
        auto content = std::make_unique<Control>();
        content->set_name("Content");
        content->mouse_filter = MouseFilter::Pass;
        clip->add_child(std::move(content));
        view->add_child(std::move(clip));

        auto strip = std::make_unique<InputStrip>();
        strip->set_name("CargoScrollTouchArea");
        strip->mouse_filter = MouseFilter::Stop;
        strip->handler = [v](const InputEvent& e) {
            if (e.type == InputEventType::Wheel) {
                v->set_scroll_offset(v->scroll_offset() + (e.wheel.y > 0 ? -67.0f : 67.0f));
                return true;
            }
            // A touch drag scrolls without a recorded press, while mouse motion needs the button
            // held. Neither scrolls here while an item is being dragged.
            if (e.is_motion() && !drag_in_progress(v) &&
                (e.type == InputEventType::TouchDrag || v->grid_held_)) {
                v->scroll_.strip_drag(e.relative.y);
                v->apply();
                return true;
            }
            if (e.is_press()) v->grid_held_ = true;
            if (e.is_release()) v->grid_held_ = false;
            return e.is_press() || e.is_release();
        };
        view->add_child(std::move(strip));

        auto track = std::make_unique<TextureRect>();
        track->set_name("CargoScrollTrack");
        track->mouse_filter = MouseFilter::Stop;
        skin_bar(track.get(), TRACK_ART, Color::from_html("#c9ad78"));
        TextureRect* t = view->add_child(std::move(track));
        t->gui_input.connect([v](const InputEvent& e) { v->on_track_input(e, false); });
        auto handle = std::make_unique<TextureRect>();
        handle->set_name("CargoScrollHandle");
        handle->mouse_filter = MouseFilter::Stop;
        skin_bar(handle.get(), HANDLE_ART, Color::from_html("#2f8a68"));
        TextureRect* h = view->add_child(std::move(handle));
        h->gui_input.connect([v](const InputEvent& e) { v->on_track_input(e, true); });
        view->scroll_.content_height = span(rows);
    } else {
        // The content grows but never shrinks on reuse: 6 rows (403) attached after 12 rows (805)
        // leave the height at 805, so the earlier rows stay reachable.
        view->scroll_.content_height = std::max(view->scroll_.content_height, span(rows));
    }
    view->owner_ = owner ? owner->weak_ref<Node>() : WeakRef<Node>();
    view->adopt(page, origin);
    if (Control* c = view->content()) c->set_size({PAGE_VIEW_WIDTH, view->scroll_.content_height});
    // Read before set_scroll_offset, whose apply overwrites this metadata. The stored value is
    // clamped again, so 402 becomes 0 if the content now fits the view.
    float stored =
        owner ? static_cast<float>(owner->get_meta("cargo_scroll_offset", 0.0).as_float()) : 0.0f;
    view->set_process(true);
    view->set_scroll_offset(stored);
    (void)columns;
    return view;
}

void CargoGridViewport::adopt(Control* page, Vector2 origin) {
    Control* c = content();
    if (!c) return;
    // Collected first because reparenting changes the child list being walked. Nodes already
    // adopted are no longer children of the page, so another attach moves just the new ones.
    std::vector<Node*> moving;
    for (int i = 0; i < page->get_child_count(); ++i) {
        Node* n = page->get_child(i);
        const std::string& name = n->get_name();
        if (name.rfind("CargoCell_", 0) == 0 || name.rfind("CargoItem_", 0) == 0 ||
            (name.size() >= 13 && name.compare(name.size() - 13, 13, "CargoDropZone") == 0))
            moving.push_back(n);
    }
    for (Node* n : moving) {
        auto* ctl = dynamic_cast<Control*>(n);
        // Page coordinates become content coordinates: with an origin of (20, 100), a cell at (87,
        // 167) moves to (67, 67).
        if (ctl) ctl->set_position(ctl->get_position() - origin);
        n->reparent(c);
        // The drop zone lies over every cell: its input scrolls the hold too, or a drag on
        // the cells would move nothing.
        const std::string& name = n->get_name();
        // The flag on the node keeps a drop zone that is adopted again from being connected twice,
        // which would double each scroll step.
        if (ctl && name.size() >= 13 && name.compare(name.size() - 13, 13, "CargoDropZone") == 0 &&
            !ui::meta_flag(ctl, "cargo_grid_input")) {
            ui::set_meta_flag(ctl, "cargo_grid_input");
            WeakRef<CargoGridViewport> weak = weak_ref<CargoGridViewport>();
            ctl->gui_input.connect([weak](const InputEvent& e) {
                if (CargoGridViewport* v = weak.get()) v->on_grid_input(e);
            });
        }
    }
}

void CargoGridViewport::set_view_height(float height) {
    if (!content()) return;
    // The height is held to at least 68, one cell, and the offset is clamped again. The clip must
    // follow the same height, or the visible part would no longer match the scroll range.
    scroll_.set_view_height(height);
    if (auto* clip = dynamic_cast<Control*>(get_node("Clip")))
        clip->set_size({PAGE_VIEW_WIDTH, scroll_.view_height});
    apply();
}

void CargoGridViewport::set_scroll_offset(float offset) {
    scroll_.set_offset(offset);
    apply();
}

void CargoGridViewport::apply() {
    if (Control* c = content()) c->set_position({0, -scroll_.offset});
    if (Node* o = owner_.get()) o->set_meta("cargo_scroll_offset", Value(double(scroll_.offset)));
    bool scrolls = scroll_.range() > 0;
    auto* track = dynamic_cast<Control*>(get_node("CargoScrollTrack"));
    auto* handle = dynamic_cast<Control*>(get_node("CargoScrollHandle"));
    auto* strip = dynamic_cast<Control*>(get_node("CargoScrollTouchArea"));
    // The track starts 46 above the view and is 55 longer than it, so it ends 9 below. For a view
    // of 403 and content of 805, the handle's top runs from -46 to 334 and its bottom ends at 412.
    float track_top = -46;
    if (track) {
        track->set_rect({674, track_top, 11, scroll_.track_height()});
        track->set_visible(scrolls);
    }
    if (handle) {
        handle->set_rect({669, scroll_.handle_top(track_top), 21, HANDLE_HEIGHT});
        handle->set_visible(scrolls);
    }
    if (strip) {
        // The touch strip fills the space from the grid's right edge to x = 750: a viewport at
        // global x 40 gets 39 pixels. With no space left it is hidden.
        float width = std::max(0.0f, 750.0f - get_global_position().x - PAGE_VIEW_WIDTH);
        strip->set_rect({PAGE_VIEW_WIDTH, track_top, width, scroll_.track_height()});
        strip->set_visible(scrolls && width > 0);
    }
}

bool CargoGridViewport::on_grid_input(const InputEvent& e) {
    if (e.type == InputEventType::Wheel) {
        set_scroll_offset(scroll_.offset + (e.wheel.y > 0 ? -67.0f : 67.0f));
        return true;
    }
    // The held state is updated before the item drag check, so a release that ends a drag still
    // clears it.
    if (e.is_press()) grid_held_ = true;
    if (e.is_release()) grid_held_ = false;
    if (drag_in_progress(this)) return false;
    if (e.type == InputEventType::TouchDrag ||
        (e.type == InputEventType::MouseMotion && grid_held_)) {
        // The content follows the pointer, so moving up raises the offset, pixel for pixel. The
        // strip and the bar work the other way round: moving down raises it, scaled by range over
        // travel.
        set_scroll_offset(scroll_.offset - e.relative.y);
        return true;
    }
    return false;
}

bool CargoGridViewport::on_track_input(const InputEvent& e, bool from_handle) {
    if (e.is_press()) {
        dragging_track_ = true;
        if (!from_handle) {
            // A press on the bare track centres the handle on the pointer, within the track's
            // ends. A press on the handle skips this, so it doesn't jump before the drag starts.
            scroll_.track_jump(e.position.y);
            apply();
        }
        return true;
    }
    if (e.is_release()) {
        dragging_track_ = false;
        return true;
    }
    if (e.is_motion() && dragging_track_) {
        scroll_.strip_drag(e.relative.y);
        apply();
        return true;
    }
    return false;
}

void CargoGridViewport::on_process(double delta) {
    // Repeated each frame because the strip's width depends on the viewport's global position,
    // which can change without any scroll input.
    apply();
    SceneTree* tree = get_tree();
    if (!tree || !tree->gui().is_drag_active() || scroll_.range() <= 0) return;
    // While an item is dragged, the pointer is read from the drag state, so the hold scrolls even
    // when the pointer rests. Within 32 pixels of the top or bottom edge it moves 240 pixels a
    // second, or 4 in a frame of 1/60 second.
    Vector2 at = to_local(tree->gui().drag_state().position);
    if (at.x < 0 || at.x > PAGE_VIEW_WIDTH) return;
    scroll_.drag_edge_step(at.y, delta);
    apply();
}

}  // namespace veltmar::xuhai_gear
