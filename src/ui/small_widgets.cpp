/*
 * Holds small interface helpers: text fitting, a drag area for scrolling, a style that removes
 * hover looks, and a progress pie. The fitting functions measure text against a label's inner
 * width and write the result as a font size override. ScrollTouchArea starts a drag from its own
 * input, follows it through a tree-wide hook and reports movement by signals, leaving the
 * scrolling to its listeners. MobileInteractionStyle binds the buttons already in the tree, then
 * those added later. RefreshProgressPie draws from a clamped fraction.
 */
#include "ui/small_widgets.h"

#include <algorithm>
#include <cmath>

#include "engine/scene_tree.h"
#include "ui/node_util.h"
#include "ui/popup_frame_rules.h"
#include "ui/ui_textures.h"

namespace veltmar::ui {

// ---------------------------------------------------------------- numeric text

int fitted_size(const FontRef& font, const std::string& text, float width, int preferred) {
    // Falls back to the interface font; without any font, each byte counts as one `size` wide, so
    // fitting still gets a number.
    FontRef f = font ? font : ui_font();
    TextMeasure measure = [f](std::string_view s, int size) {
        return f ? f->string_width(s, size) : static_cast<float>(s.size() * size);
    };
    return ui::fitted_size(measure, text, width, preferred);
}

void fit_label(Label* label, int preferred, const std::string& widest_text) {
    if (!label) return;
    // The first call records the size before the override below replaces it. Later calls with a
    // negative `preferred` start from that record, so a label shrunk for a long text can grow back
    // for a short one.
    if (!label->has_meta("numeric_preferred_size"))
        label->set_meta("numeric_preferred_size", Value(label->get_theme_font_size()));
    if (preferred < 0)
        preferred = static_cast<int>(label->get_meta("numeric_preferred_size").as_int(24));
    label->set_wrap(WrapMode::None);
    label->clip_text = true;
    label->set_ellipsis(false);
    int outline = label->get_theme_constant("outline_size", 0);
    // The outline takes room on both sides, plus 4 spare: a label 100 wide with outline 3 leaves
    // 90 for text.
    float width = label->get_size().x - 2 * outline - 4;
    // Fitting to the widest expected text keeps the size steady while the shown text changes.
    const std::string& text = widest_text.empty() ? label->get_text() : widest_text;
    label->add_theme_font_size_override(
        "font_size", fitted_size(label->get_theme_font(), text, width, preferred));
}

// The caller passes the text without markup, since tags would otherwise be measured as visible
// characters. Unlike fit_label, no original size is remembered.
void fit_rich(RichTextLabel* label, const std::string& plain_text, int preferred) {
    if (!label) return;
    int outline = label->get_theme_constant("outline_size", 0);
    float width = label->get_size().x - 2 * outline - 4;
    label->fit_content = false;
    label->add_theme_font_size_override(
        "normal_font_size",
        fitted_size(label->get_theme_font("normal_font"), plain_text, width, preferred));
}

// Finds one size for both texts, then places two touching boxes as a centred group. With width
// 300, outline 3 (padding 10) and texts 80 and 40 wide, the boxes are 90 and 50, x is 80 and both
// texts meet at 170. The name's font measures both.
void center_pair(Label* name, Label* value, float width, float y, float height, int preferred) {
    if (!name || !value) return;
    for (Label* l : {name, value}) {
        l->clip_text = true;
        l->set_wrap(WrapMode::None);
        l->set_custom_minimum_size({0, 0});
    }
    int outline = std::max(name->get_theme_constant("outline_size", 0),
                           value->get_theme_constant("outline_size", 0));
    float padding = 2.0f * outline + 4;
    FontRef font = name->get_theme_font();
    if (!font) font = ui_font();
    int size =
        fitted_size(font, name->get_text() + value->get_text(), width - 2 * padding, preferred);
    auto text_w = [&](const std::string& t) {
        // Rounding up keeps a fraction of a pixel from making the text too wide for its box in the
        // fit_label calls below.
        return std::ceil(font ? font->string_width(t, size) : t.size() * size) + padding;
    };
    float name_w = text_w(name->get_text());
    float value_w = text_w(value->get_text());
    float x = (width - name_w - value_w) / 2;
    name->set_rect({x, y, name_w, height});
    name->horizontal_alignment = HAlign::Right;
    value->set_rect({x + name_w, y, value_w, height});
    value->horizontal_alignment = HAlign::Left;
    // Must follow set_rect, because fit_label reads the label's current size.
    fit_label(name, size);
    fit_label(value, size);
}

// ---------------------------------------------------------------- scroll touch area

ScrollTouchArea::ScrollTouchArea() {
    mouse_filter = MouseFilter::Stop;
    focus_mode = FocusMode::None;
}

// The hook sees input before the controls do, so a drag continues after the pointer leaves this
// area. Lost window focus ends the drag, as its release may never arrive.
void ScrollTouchArea::on_enter_tree() {
    Control::on_enter_tree();
    mouse_filter = MouseFilter::Stop;
    focus_mode = FocusMode::None;
    get_tree()->gui().add_pre_gui_hook([this](const InputEvent& e) { return on_any_input(e); },
                                       life_token());
    get_tree()->focus_lost.connect_bound(life_token(), [this] { cancel_drag(); });
}

void ScrollTouchArea::on_exit_tree() {
    cancel_drag();
    Control::on_exit_tree();
}

// Hiding this area or a parent of it ends the drag, so it does not resume when shown again.
void ScrollTouchArea::on_notification(int what) {
    Control::on_notification(what);
    if (what == NOTIFICATION_VISIBILITY_CHANGED && !is_visible_in_tree()) cancel_drag();
}

void ScrollTouchArea::cancel_drag() {
    finger_ = -1;
    mouse_drag_ = false;
}

// Starts drags and handles the wheel; movement is reported by on_any_input. A finger and the mouse
// never drag at once: each start is refused while the other holds. Further touches are consumed
// without taking over.
bool ScrollTouchArea::on_gui_input(const InputEvent& e) {
    SceneTree* tree = get_tree();
    if (tree && tree->gui().is_drag_active()) return false;
    if (e.type == InputEventType::Touch || e.type == InputEventType::TouchDrag) {
        if (e.type == InputEventType::Touch && e.pressed && !e.canceled && finger_ < 0 &&
            !mouse_drag_) {
            finger_ = e.finger;
            // The position here is already local, while on_any_input converts its own with
            // to_local; both must share one space for the differences to hold.
            last_y_ = e.position.y;
        }
        return true;
    }
    if (e.type == InputEventType::MouseButton) {
        // While a finger drags, mouse buttons are swallowed so that they cannot start a second
        // drag.
        if (finger_ >= 0) return true;
        if (e.button == MOUSE_BUTTON_LEFT) {
            if (e.pressed) {
                mouse_drag_ = true;
                last_y_ = e.position.y;
            }
            return true;
        }
        return false;
    }
    if (e.type == InputEventType::Wheel && e.wheel.y != 0) {
        // A positive wheel value is reported as -1 and a negative one as 1, whatever its size.
        wheel_scrolled.emit(e.wheel.y > 0 ? -1 : 1);
        return true;
    }
    return false;
}

// Moves are consumed, but the release that ends a drag returns false so that others still receive
// it.
bool ScrollTouchArea::on_any_input(const InputEvent& e) {
    if (!is_dragging()) return false;
    SceneTree* tree = get_tree();
    if (!is_visible_in_tree() || (tree && tree->gui().is_drag_active())) {
        cancel_drag();
        return false;
    }
    if (finger_ >= 0) {
        if (e.type == InputEventType::Touch && e.finger == finger_ && (!e.pressed || e.canceled)) {
            cancel_drag();
            return false;
        }
        if (e.type == InputEventType::TouchDrag && e.finger == finger_) {
            float y = to_local(e.position).y;
            // Reports the step since the last event, not the whole distance: from 100, moves to
            // 108 and 105 emit 8 and -3.
            dragged.emit(y - last_y_);
            last_y_ = y;
            return true;
        }
        return e.type == InputEventType::MouseMotion;  // the system's copies of the touch
    }
    if (e.type == InputEventType::MouseButton && e.button == MOUSE_BUTTON_LEFT && !e.pressed) {
        cancel_drag();
        return false;
    }
    if (e.type == InputEventType::MouseMotion) {
        // The release was missed (it happened off the window): the drag is over.
        if (!(e.button_mask & MOUSE_BUTTON_MASK_LEFT)) {
            cancel_drag();
            return false;
        }
        float y = to_local(e.position).y;
        dragged.emit(y - last_y_);
        last_y_ = y;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- mobile style

MobileInteractionStyle::MobileInteractionStyle() {
    set_name("MobileInteractionStyle");
    set_process_mode(ProcessMode::Always);
}

// Copies the normal look over the hover look, so hovering changes nothing visible. A texture
// button needs only its texture; a plain button needs its boxes and colours, and box styles it
// lacks are skipped.
void MobileInteractionStyle::apply_to(BaseButton* button) {
    if (!button) return;
    button->tooltip_text.clear();
    if (auto* t = dynamic_cast<TextureButton*>(button)) {
        t->texture_hover = t->texture_normal;
        return;
    }
    if (auto* b = dynamic_cast<Button*>(button)) {
        if (StyleBoxRef normal = b->get_theme_stylebox("normal"))
            b->add_theme_stylebox_override("hover", normal);
        if (StyleBoxRef pressed = b->get_theme_stylebox("pressed"))
            b->add_theme_stylebox_override("hover_pressed", pressed);
        Color font = b->get_theme_color("font_color", Color(1, 1, 1, 1));
        b->add_theme_color_override("font_hover_color", font);
        b->add_theme_color_override("font_hover_pressed_color",
                                    b->get_theme_color("font_pressed_color", font));
        Color icon = b->get_theme_color("icon_normal_color", Color(1, 1, 1, 1));
        b->add_theme_color_override("icon_hover_color", icon);
    }
}

void MobileInteractionStyle::bind(BaseButton* button) {
    // The flag allows one connection per button, even if the tree walk and the added-node signal
    // both reach it.
    if (!button || meta_flag(button, "mobile_hover_bound")) return;
    set_meta_flag(button, "mobile_hover_bound");
    apply_to(button);
    WeakRef<BaseButton> weak = button->weak_ref<BaseButton>();
    // Copies again on each hover, since the normal look may have changed after binding. The weak
    // reference avoids keeping the button alive from its own signal.
    button->mouse_entered.connect([weak] { apply_to(weak.get()); });
}

void MobileInteractionStyle::on_enter_tree() {
    SceneTree* tree = get_tree();
    walk_tree(tree->root(), [this](Node* n) { bind(dynamic_cast<BaseButton*>(n)); });
    tree->node_added.connect_bound(life_token(), [this](Node* n) {
        if (!dynamic_cast<BaseButton*>(n)) return;
        WeakRef<BaseButton> weak = n->weak_ref<BaseButton>();
        // Binding waits so that code adding the button can finish setting it up. The button may be
        // gone by then, and bind ignores null.
        call_deferred([this, weak] { bind(weak.get()); });
    });
}

// ---------------------------------------------------------------- progress pie

void RefreshProgressPie::set_progress(float p) {
    progress_ = std::clamp(p, 0.0f, 1.0f);
}

// Returns the centre followed by arc points, starting at the top and running clockwise. At
// progress 0.25 there are 12 steps, so 13 arc points from -90 to 0 degrees; at least 3 arc points
// are made, however small the share.
std::vector<Vector2> RefreshProgressPie::sector_points() const {
    float radius = std::floor(std::min(get_size().x, get_size().y) / 2) - 1;
    if (radius <= 0 || progress_ <= 0 || progress_ >= 0.999f) return {};
    Vector2 c = get_size() * 0.5f;
    int count = std::max(2, static_cast<int>(std::ceil(48 * progress_))) + 1;
    std::vector<Vector2> points{c};
    const float pi = 3.14159265358979f;
    for (int i = 0; i < count; ++i) {
        float a = -pi / 2 + 2 * pi * progress_ * static_cast<float>(i) / (count - 1);
        points.push_back(c + Vector2{std::cos(a), std::sin(a)} * radius);
    }
    return points;
}

void RefreshProgressPie::on_draw(DrawList& list) {
    float radius = std::floor(std::min(get_size().x, get_size().y) / 2) - 1;
    if (radius <= 0) return;
    Vector2 c = get_size() * 0.5f;
    list.draw_circle(c, radius, base_color, true);
    list.draw_arc(c, radius, 0, 2 * 3.14159265358979f, 48, outline_color, 1.0f, true);
    if (progress_ <= 0) return;
    // These limits must match those in sector_points, which returns no points for an empty or full
    // pie; a full one is drawn as a circle instead.
    if (progress_ >= 0.999f) {
        list.draw_circle(c, radius, fill_color, true);
        return;
    }
    std::vector<Vector2> points = sector_points();
    list.draw_colored_polygon(points, fill_color);
}

}  // namespace veltmar::ui
