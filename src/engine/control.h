#pragma once

// Controls: rectangles placed by anchors and offsets in their parent, with pivot, scale,
// rotation, modulate, z index, clipping, mouse filter and an inherited theme. Canvas layers
// draw their controls above (or below) the tree's own in layer order.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/math_types.h"
#include "engine/input.h"
#include "engine/node.h"
#include "engine/render/draw_list.h"
#include "engine/theme.h"

namespace veltmar {

class Control;

// Gives a node class its kind name and a copying duplicate.
#define VELTMAR_NODE_CLASS(Name)                        \
  public:                                               \
    const char* class_name() const override {           \
        return #Name;                                   \
    }                                                   \
                                                        \
  protected:                                            \
    std::unique_ptr<Node> clone_self() const override { \
        return std::unique_ptr<Node>(new Name(*this));  \
    }                                                   \
                                                        \
  public:

enum Side : int { SIDE_LEFT = 0, SIDE_TOP = 1, SIDE_RIGHT = 2, SIDE_BOTTOM = 3 };

enum class MouseFilter { Stop, Pass, Ignore };
enum class FocusMode { None, Click, All };
enum class CursorShape { Arrow, PointingHand, IBeam, Move, Drag, Forbidden };

// Size flags for containers.
enum SizeFlags : int {
    SIZE_SHRINK_BEGIN = 0,
    SIZE_FILL = 1,
    SIZE_EXPAND = 2,
    SIZE_EXPAND_FILL = 3,
    SIZE_SHRINK_CENTER = 4,
    SIZE_SHRINK_END = 8,
};

enum class LayoutPreset {
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
    CenterLeft,
    CenterTop,
    CenterRight,
    CenterBottom,
    Center,
    LeftWide,
    TopWide,
    RightWide,
    BottomWide,
    VCenterWide,
    HCenterWide,
    FullRect,
};

// A numbered layer drawn in order: negative below the tree's own controls (layer 0),
// positive above. Controls under it lay out against the canvas.
class CanvasLayer : public Node {
    VELTMAR_NODE_CLASS(CanvasLayer)
    CanvasLayer() = default;
    explicit CanvasLayer(int layer) : layer(layer) {}

    CanvasLayer* as_canvas_layer() override { return this; }
    const CanvasLayer* as_canvas_layer() const override { return this; }

    int layer = 1;
    bool visible = true;
    Transform2D transform;  // applied to everything on the layer

    void canvas_resized();

  protected:
    CanvasLayer(const CanvasLayer&) = default;
};

class Control : public Node {
    VELTMAR_NODE_CLASS(Control)
    Control();
    explicit Control(std::string name);
    ~Control() override;
    Control* as_control() override { return this; }
    const Control* as_control() const override { return this; }

    // ---- geometry (parent space)
    Vector2 get_position() const { return position_; }
    Vector2 get_size() const { return size_; }
    Rect2 get_rect() const { return {position_, size_}; }
    void set_position(Vector2 position);
    void set_size(Vector2 size);
    void set_rect(Rect2 rect) {
        set_position(rect.position);
        set_size(rect.size);
    }
    Vector2 get_global_position() const;
    void set_global_position(Vector2 position);
    // Reparents and keeps the control where it was on the canvas (reparent() keeps the
    // local position instead).
    bool reparent_keep_global(Node* new_parent, int index = -1);
    // The rect in canvas coordinates (the bounds of the transformed rect).
    Rect2 get_global_rect() const;
    // The rect of the parent control, or of the canvas.
    Rect2 get_parent_area() const;

    Vector2 custom_minimum_size() const { return custom_minimum_size_; }
    void set_custom_minimum_size(Vector2 size);
    // What the control needs by itself (text, style box); override in widgets.
    virtual Vector2 get_minimum_size() const { return {}; }
    Vector2 get_combined_minimum_size() const;
    // Call when what get_minimum_size reports may have changed.
    void update_minimum_size();

    // With keep_offset the offsets stay and the rect moves; otherwise the rect stays.
    void set_anchor(Side side, float anchor, bool keep_offset = false);
    void set_offset(Side side, float offset);
    void set_anchors_preset(LayoutPreset preset, bool keep_offsets = false);
    void set_offsets_preset(LayoutPreset preset, int margin = 0);
    void set_anchors_and_offsets_preset(LayoutPreset preset, int margin = 0);
    void set_full_rect() { set_anchors_and_offsets_preset(LayoutPreset::FullRect); }

    Vector2 pivot_offset;  // call queue_redraw() after changing transform fields directly
    void set_pivot_offset(Vector2 p) { pivot_offset = p; }
    Vector2 get_scale() const { return scale_; }
    void set_scale(Vector2 s) { scale_ = s; }
    float get_rotation() const { return rotation_; }
    void set_rotation(float radians) { rotation_ = radians; }
    void set_rotation_degrees(float degrees) { rotation_ = degrees * 3.14159265358979f / 180.0f; }

    // ---- transforms
    // Local to parent: translate(position + pivot) * rotate * scale * translate(-pivot).
    Transform2D get_transform() const;
    // Local to canvas.
    Transform2D get_global_transform() const;
    // Local to `ancestor`'s local space (the canvas when null or not an ancestor).
    Transform2D get_transform_to(const Control* ancestor) const;
    Vector2 to_local(Vector2 canvas_point) const;
    Vector2 to_global(Vector2 local_point) const;
    bool has_point(Vector2 local_point) const;  // override for round or shaped hit areas
    virtual bool has_point_override(Vector2 local_point, bool& hit) const {
        (void)local_point;
        (void)hit;
        return false;
    }

    // ---- look
    Color modulate{1, 1, 1, 1};       // applies to children too
    Color self_modulate{1, 1, 1, 1};  // this control only
    bool is_visible() const { return visible_; }
    void set_visible(bool visible);
    void show() { set_visible(true); }
    void hide() { set_visible(false); }
    bool is_visible_in_tree() const;
    bool clip_contents = false;
    bool top_level = false;  // ignores the parent's transform and clip
    int get_z_index() const { return z_index_; }
    void set_z_index(int z);
    bool z_as_relative = true;
    int effective_z_index() const;
    // Says that all this control and its subtree draw and take taps in (top-level children
    // included) lies within its own rect grown by `margin`: the frame's draw and the hit
    // tests then skip the subtree while that lies wholly outside the view or its clip. For
    // owners that know their reach (a map's cards and connectors); unset, always walked.
    void set_draw_reach(std::optional<float> margin) { draw_reach_ = margin; }
    const std::optional<float>& draw_reach() const { return draw_reach_; }
    // Which canvas layer draws this control (0 when none).
    int canvas_layer_index() const;
    CanvasLayer* canvas_layer() const;
    Color modulate_in_tree() const;  // product of the ancestors' modulates and this one's

    // ---- input
    MouseFilter mouse_filter = MouseFilter::Stop;
    FocusMode focus_mode = FocusMode::None;
    CursorShape cursor_shape = CursorShape::Arrow;
    std::string tooltip_text;
    // Sees events with positions local to this control; return true to accept (stops the
    // event). Subclasses override; the gui_input signal is emitted for all events first.
    virtual bool on_gui_input(const InputEvent& event) {
        (void)event;
        return false;
    }
    Signal<const InputEvent&> gui_input{signal_block_flag()};
    // Ancestors see pointer events meant for their descendants first: a press (to note where
    // it began), the following motion and wheels. Returning true on a motion takes the
    // pointer over (the pressed descendant gets a cancelled release); on a wheel, handles it.
    virtual bool intercept_pointer(const InputEvent& event) {
        (void)event;
        return false;
    }
    void accept_event();
    void grab_focus();
    void release_focus();
    bool has_focus() const;
    virtual void on_focus_changed(bool focused) { (void)focused; }
    // Hover state, kept by the input path.
    bool is_hovered() const { return hovered_; }
    void set_hovered(bool hovered);

    // ---- drag and drop: override these, or set the hooks
    virtual Value get_drag_data(Vector2 at);
    virtual bool can_drop_data(Vector2 at, const Value& data);
    virtual void drop_data(Vector2 at, const Value& data);
    std::function<Value(Vector2)> drag_data_hook;
    std::function<bool(Vector2, const Value&)> can_drop_hook;
    std::function<void(Vector2, const Value&)> drop_hook;
    // Called from get_drag_data: the preview that follows the pointer.
    void set_drag_preview(std::unique_ptr<Control> preview);
    std::unique_ptr<Control> take_drag_preview() { return std::move(pending_preview_); }

    // ---- containers
    int size_flags_horizontal = SIZE_FILL;
    int size_flags_vertical = SIZE_FILL;
    float size_flags_stretch_ratio = 1.0f;

    // ---- theme
    ThemeRef theme;              // null: inherited
    ThemeRef get_theme() const;  // nearest up the tree, else the default
    // Kind used for theme lookups; widgets return their own ("Label", "Button").
    virtual std::string theme_kind() const { return class_name(); }
    Color get_theme_color(const std::string& name, Color fallback = {}) const;
    int get_theme_constant(const std::string& name, int fallback = 0) const;
    int get_theme_font_size(const std::string& name = "font_size") const;
    FontRef get_theme_font(const std::string& name = "font") const;
    StyleBoxRef get_theme_stylebox(const std::string& name) const;
    void add_theme_color_override(const std::string& name, Color c);
    bool has_theme_color_override(const std::string& name) const {
        return color_overrides_.count(name) > 0;
    }
    void add_theme_constant_override(const std::string& name, int v);
    void add_theme_font_size_override(const std::string& name, int v);
    void add_theme_font_override(const std::string& name, FontRef f);
    void add_theme_stylebox_override(const std::string& name, StyleBoxRef s);

    // ---- drawing: local coordinates, transform and modulate already set
    virtual void on_draw(DrawList& list) { (void)list; }
    // Drawn after every descendant (scroll bars, focus rings); say so with has_overlay.
    virtual bool has_overlay() const { return false; }
    virtual void on_draw_overlay(DrawList& list) { (void)list; }
    // Draws a picture or words: drawn ahead even in a copy made for its pictures and words
    // only (DrawAheadQueue::add). A control that draws a texture or text says so.
    virtual bool draws_pictures_or_words() const { return false; }
    // Emitted after on_draw so any control can take custom drawing.
    Signal<DrawList&> custom_draw;
    void queue_redraw() {}

    // ---- layout
    // Asks for a layout pass this frame (deduplicated); containers sort their children then.
    void queue_layout();
    virtual void on_layout() {}
    // A child's minimum size or visibility changed; containers pass it up.
    virtual void child_minimum_changed() { queue_layout(); }
    void run_layout();
    void parent_rect_changed();  // the parent's rect changed: re-anchor

    Signal<> resized{signal_block_flag()};
    Signal<> mouse_entered{signal_block_flag()};
    Signal<> mouse_exited{signal_block_flag()};
    Signal<> focus_entered{signal_block_flag()};
    Signal<> focus_exited{signal_block_flag()};
    Signal<> visibility_changed{signal_block_flag()};
    Signal<> minimum_size_changed{signal_block_flag()};

    // Places a child in a rect of this control's space, honouring its size flags within
    // the rect (used by containers).
    static void fit_child_in_rect(Control* child, Rect2 rect);

  protected:
    Control(const Control& other);
    void on_enter_tree() override;
    void on_exit_tree() override;
    void on_children_changed() override;
    void on_notification(int what) override;

  private:
    void recompute_from_offsets();
    void clamp_to_minimum();
    void offsets_from_rect(Rect2 rect);
    void apply_size(Vector2 size, bool notify_children);
    Control* parent_control() const;
    std::map<std::string, Color> color_overrides_;
    std::map<std::string, int> constant_overrides_;
    std::map<std::string, int> font_size_overrides_;
    std::map<std::string, FontRef> font_overrides_;
    std::map<std::string, StyleBoxRef> stylebox_overrides_;

    Vector2 position_;
    Vector2 size_;
    Vector2 custom_minimum_size_;
    float anchors_[4] = {0, 0, 0, 0};
    float offsets_[4] = {0, 0, 0, 0};
    Vector2 scale_{1, 1};
    float rotation_ = 0;
    int z_index_ = 0;
    std::optional<float> draw_reach_;
    bool visible_ = true;
    bool hovered_ = false;
    bool in_layout_ = false;
    bool relayout_ = false;
    std::unique_ptr<Control> pending_preview_;
};

inline Control* to_control(Node* n) {
    return n ? n->as_control() : nullptr;
}
inline const Control* to_control(const Node* n) {
    return n ? n->as_control() : nullptr;
}
inline CanvasLayer* to_canvas_layer(Node* n) {
    return n ? n->as_canvas_layer() : nullptr;
}
inline const CanvasLayer* to_canvas_layer(const Node* n) {
    return n ? n->as_canvas_layer() : nullptr;
}

// Every visible control of the tree in draw order (layers, then z, then tree order), with
// the clip each must draw under (canvas space; size 0 when none).
struct CanvasItem {
    Control* control = nullptr;
    int layer = 0;
    int z = 0;
    uint64_t order = 0;
    bool clipped = false;
    Rect2 clip;
    Transform2D transform;       // local to canvas (layer transform included)
    Color modulate{1, 1, 1, 1};  // inherited modulate, self_modulate not included
};
// With `view`, what the frame's draw leaves out (a draw reach wholly outside it) is left out.
std::vector<CanvasItem> collect_canvas_items(SceneTree* tree,
                                             std::optional<Rect2> view = std::nullopt);

// Draws one item the plain way: its clip, transform and modulate, then its draw hooks.
void draw_canvas_item(const CanvasItem& item, Control* control, DrawList& list);
// Draws one item as draw_tree does: by the painter when it takes the item, else the plain
// way (overlays aside).
void draw_canvas_item_painted(const CanvasItem& item, Control* control, DrawList& list);

// A painter may take over an item (the effects do, for greyscale and gradients); it
// returns false to leave the item to the plain way.
using CanvasItemPainter = bool (*)(const CanvasItem& item, Control* control, DrawList& list);
void set_canvas_item_painter(CanvasItemPainter painter);

// The commands one draw hook of a control added to a list: [first, end).
struct DrawnSpan {
    Control* control = nullptr;
    size_t first = 0;
    size_t end = 0;
};

// Draws the tree into `list`: every canvas item in order, then the drag preview. With
// `spans`, also says which control drew which commands (the look checks read it). What
// has a draw reach wholly outside `view` (canvas space; by default the tree's visible rect
// and canvas) is left out.
void draw_tree(SceneTree* tree, DrawList& list, std::vector<DrawnSpan>* spans = nullptr,
               std::optional<Rect2> view = std::nullopt);
// Whether a subtree reaching over `reach` (canvas space) may show in `view`, under `clip`
// when clipped: edges that touch count as showing.
bool reach_may_show(Rect2 reach, Rect2 view, const Rect2* clip);
// The controls under `root` that would draw were it shown (its own visibility, or its canvas
// layer's, aside), in draw order: what a screen built hidden will draw. With `view`, those
// whose draw reach lies wholly outside it are left out, as the frame's draw leaves them.
std::vector<CanvasItem> collect_canvas_items_under(Node* root,
                                                   std::optional<Rect2> view = std::nullopt);
// What the frame's draw culls against by default: the tree's visible rect and its canvas.
Rect2 default_draw_view(const SceneTree& tree);

}  // namespace veltmar
