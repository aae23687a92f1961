/*
 * Shows short-lived gain figures that rise, fade and free themselves. Each show method checks that
 * the main UI is visible, builds a control, hands it to its parent, tracks it through a weak
 * reference and then starts the shared float_up tween. The parent owns the control, so returned
 * pointers are only good until the tween ends or clear_active runs. Monthly gains are sorted by
 * destination: the resource HUD, a role card or the sect button.
 */
#include "ui/floating_gain.h"

#include "ui/covered_text.h"

#include "ui/responsive_game_layout.h"

#include "engine/scene_tree.h"
#include "engine/tween.h"
#include "ui/node_util.h"
#include "ui/role_card_placement.h"
#include "ui/text_styling.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"

namespace veltmar::ui {

namespace {

Color hexc(const char* h) {
    return Color::from_html(h);
}

// The control needs its final position before this call, since the target y is worked out here: y
// 500 with rise 90 ends at 410.
void float_up(Control* c, float rise, double duration, double fade_delay) {
    TweenRef t = create_tween(c);
    if (!t) return;
    t->set_parallel(true);
    t->tween_property(c, "position:y", c->get_position().y - rise, duration)
        .set_trans(Transition::Sine)
        .set_ease(Ease::Out);
    // The fade runs for the full duration after its delay, so it ends later than the rise: with
    // duration 1.0 and delay 0.5, movement stops at 1.0 and the fade at 1.5.
    t->tween_property(c, "modulate:a", 0.0f, duration).set_delay(fade_delay);
    // In parallel mode the callback would otherwise start along with the animations and free the
    // control at once; chaining makes it wait for both.
    t->chain();
    // The control may be freed before the tween finishes, for example through clear_active, so the
    // callback holds a weak reference and checks it.
    WeakRef<Control> weak = c->weak_ref<Control>();
    t->tween_callback([weak] {
        if (Control* n = weak.get()) n->queue_free();
    });
}

}  // namespace

void FloatingGains::track(Control* c) {
    // Dropping dead references on each add keeps the list from growing with floaters that have
    // already freed themselves.
    std::erase_if(active_, [](const WeakRef<Control>& w) { return !w.valid(); });
    active_.push_back(c->weak_ref<Control>());
}

std::vector<Control*> FloatingGains::active() const {
    std::vector<Control*> out;
    for (const auto& w : active_)
        if (Control* c = w.get(); c && !c->is_queued_for_deletion()) out.push_back(c);
    return out;
}

void FloatingGains::clear_active() {
    for (Control* c : active()) {
        // queue_free is deferred, so hiding first makes the figure vanish at once. The loop runs
        // over the copy returned by active(), and the tracking list is emptied afterwards.
        c->hide();
        c->queue_free();
    }
    active_.clear();
}

Control* FloatingGains::show_floating_gain(const std::string& text, Vector2 start, Color color) {
    Control* root = host_.root_layer();
    if (!root || !host_.main_time_ui_visible()) return nullptr;
    auto label = make_label(text, FLOATING_GAIN_FONT_SIZE, HAlign::Center);
    style_scene_label(label.get(), FLOATING_GAIN_FONT_SIZE, color, hexc(GAIN_OUTLINE_COLOR), 4);
    // `start` is not the label's corner: the label begins 70 to its left, so a start of (300, 200)
    // places it at (230, 200).
    label->set_position(start - Vector2{70, 0});
    label->set_size(FLOATING_GAIN_SIZE);
    label->set_z_index(FLOATING_GAIN_Z);
    label->mouse_filter = MouseFilter::Ignore;
    Label* shown = root->add_child(std::move(label));
    track(shown);
    float_up(shown, FLOATING_GAIN_RISE, FLOATING_GAIN_DURATION, FLOATING_GAIN_FADE_DELAY);
    return shown;
}

void FloatingGains::show_pending_monthly_gain_floaters(Array pending) {
    if (!host_.main_time_ui_visible()) {
        pending.clear();
        return;
    }
    for (const MonthlyFloater& f : take_monthly_floaters(pending)) {
        switch (f.where) {
            case MonthlyFloater::Where::SpiritProduct:
                show_spirit_product_floating_gain(f.amount);
                break;
            case MonthlyFloater::Where::Funds:
                show_floating_gain(f.text, resource_float_position("funds"), hexc(f.color.c_str()));
                break;
            case MonthlyFloater::Where::Card:
                // A figure whose card is absent or no longer live is skipped, and the remaining
                // figures still show.
                if (Control* card = host_.role_card_for(f.registry_no); is_live(card))
                    show_card_floating_gain(card, f.text, hexc(f.color.c_str()));
                break;
        }
    }
}

Control* FloatingGains::show_card_floating_gain(Control* card, const std::string& text,
                                                Color color) {
    if (!is_live(card) || !host_.main_time_ui_visible() || !main_role_intersects_viewport(card))
        return nullptr;
    // Bounds stored on the card take precedence and are measured from the template only when that
    // metadata is not a Rect2. They are in the card's own coordinates, as the floater becomes its
    // child: x 10, width 200, y 30 gives the point (110, 50).
    Value meta = card->get_meta("visible_bounds");
    Rect2 bounds =
        meta.type() == Value::Type::Rect2 ? meta.as_rect2() : role_template_visible_bounds(card);
    Vector2 top_center{bounds.center().x, bounds.position.y + 20.0f};
    return create_spirit_income_floater(card, text, color, top_center);
}

// `top_center` is in the parent's coordinates. The band, figure and icon share one group, so a
// single tween moves and fades them together.
Control* FloatingGains::create_spirit_income_floater(Control* parent, const std::string& text,
                                                     Color color, Vector2 top_center, float rise) {
    if (!parent) return nullptr;
    SpiritFloaterGeometry g =
        spirit_floater_geometry(text_width_for_font(text, FLOATING_GAIN_FONT_SIZE), top_center);
    auto group = std::make_unique<Control>("MonthlySpiritGain");
    group->set_position(g.group_position);
    group->set_size({g.group_width, 44});
    group->set_z_index(1);
    group->mouse_filter = MouseFilter::Ignore;
    mark_over_page(group.get());  // starts on the card's top and rises off it, fading
    // A dark band under the figure and its stone: it starts over a portrait's pale sky and
    // face, where the green on its thin rim alone does not read.
    auto band = std::make_unique<Panel>();
    band->set_name("GainBand");
    band->mouse_filter = MouseFilter::Ignore;
    // Reaches 8 past the group on the left and 6 on the right: a group 120 wide gets a band from
    // -8 to 126. It is added first so that the figure and icon draw over it.
    band->set_rect(Rect2(-8, 1, g.group_width + 14, 42));
    band->add_theme_stylebox_override(
        "panel", make_style(hexc(GAIN_OUTLINE_COLOR).with_alpha(0.82f), Color(0, 0, 0, 0), 0, 21));
    group->add_child(std::move(band));
    auto label = make_label(text, FLOATING_GAIN_FONT_SIZE, HAlign::Center);
    style_scene_label(label.get(), FLOATING_GAIN_FONT_SIZE, color, hexc(GAIN_OUTLINE_COLOR), 5);
    label->set_position({0, 0});
    label->set_size({g.text_width, 44});
    group->add_child(std::move(label));
    auto icon = std::make_unique<TextureRect>();
    icon->set_name("SpiritStoneIcon");
    icon->stretch_mode = StretchMode::KeepAspectCentered;
    icon->ignore_texture_size = true;
    icon->mouse_filter = MouseFilter::Ignore;
    icon->set_texture(load_ui_image(SPIRIT_STONE_ICON_PATH));
    icon->set_position(g.icon_position);
    icon->set_size({SPIRIT_ICON_SIDE, SPIRIT_ICON_SIDE});
    group->add_child(std::move(icon));
    Control* shown = parent->add_child(std::move(group));
    track(shown);
    float_up(shown, rise, SPIRIT_FLOATER_DURATION, SPIRIT_FLOATER_FADE_DELAY);
    return shown;
}

Control* FloatingGains::show_spirit_product_floating_gain(int64_t amount) {
    Control* root = host_.root_layer();
    if (amount <= 0 || !root || !host_.main_time_ui_visible()) return nullptr;
    Control* button = host_.main_screen_control("BottomTabs/SectButton");
    if (!is_live(button) || !main_role_intersects_viewport(button)) return nullptr;
    Rect2 r = button->get_global_rect();
    // The button's rectangle is global but the floater is a child of the root layer, so button and
    // view points are brought into the root's space before they are compared.
    Transform2D to_root = root->get_global_transform().affine_inverse();
    Vector2 top = to_root.xform({r.center().x, r.position.y});
    Vector2 bottom = to_root.xform({r.center().x, r.end().y});
    Rect2 view = root->get_tree() ? root->get_tree()->visible_rect() : Rect2{0, 0, 750, 1334};
    Vector2 view_pos = to_root.xform(view.position);
    Vector2 view_end = to_root.xform(view.end());
    Vector2 start = bottom;
    // Starts at the button's bottom, but at least 46 above the view's lower edge. With the button
    // from 1250 to 1330 and the view ending at 1334, start is 1288 and rise 82, so the starting
    // point ends 44 above the button's top in either case.
    start.y = std::min(start.y, view_end.y - 46.0f);
    float rise = start.y - top.y + 44.0f;
    Control* f = create_spirit_income_floater(root, signed_gain_text(amount),
                                              hexc(GAIN_POSITIVE_COLOR), start, rise);
    if (!f) return nullptr;
    f->set_name("SpiritProductGain");
    f->set_z_index(SPIRIT_PRODUCT_FLOATER_Z);
    Vector2 p = f->get_position();
    float max_x = view_end.x - 8.0f - f->get_size().x;
    // Keeps an 8 pixel side margin: in a view 750 wide, a floater 120 wide at x 700 moves to 622.
    // The left margin is applied last and wins if both cannot be met.
    p.x = std::max(view_pos.x + 8.0f, std::min(p.x, max_x));
    // Only x changes here. The tween is already running and drives y, so the y just read is
    // written back as it was.
    f->set_position(p);
    host_.play_ui_sound("reward_flight");
    return f;
}

// Unknown keys use the default point. The jade point follows the bottom HUD and the others follow
// the top one; without a live main screen the authored point is returned as it is.
Vector2 FloatingGains::resource_float_position(const std::string& key) const {
    auto it = resource_float_positions.find(key);
    Vector2 p = it == resource_float_positions.end() ? DEFAULT_RESOURCE_FLOAT_POSITION : it->second;
    // Once the responsive layout has moved the HUD, the authored point moves with it.
    Control* main = host_.main_screen_control("");
    if (!is_live(main)) return p;
    return responsive_game_layout::art_point(
        main, key == "aptitude_jade" ? "SafeBottomHud" : "SafeTopHud", p);
}

// Prefers the centre of the cost frame, then a point 78 below the button's centre, so (600, 900)
// gives (600, 978). The fixed point serves only when there is no live button.
Vector2 FloatingGains::xunyuan_token_float_position() {
    Control* button = host_.xunyuan_button();
    if (!is_live(button)) return MAIN_XUNYUAN_TOKEN_FLOAT_POSITION;
    if (auto* frame = button->get_node_as<Control>("TokenCostFrame"))
        return frame->get_global_rect().center();
    return button->get_global_rect().center() + Vector2{0, 78};
}

bool main_role_intersects_viewport(const Control* control) {
    if (!is_live(control) || !control->is_visible_in_tree()) return false;
    SceneTree* tree = control->get_tree();
    Rect2 view = tree ? tree->visible_rect() : Rect2{0, 0, 750, 1334};
    // Narrows the view by each clipping ancestor, so a card scrolled out of its list is rejected
    // even though its rectangle still lies within the window.
    for (const Node* n = control->get_parent(); n; n = n->get_parent()) {
        const Control* c = n->as_control();
        if (c && c->clip_contents) view = view.intersection(c->get_global_rect());
    }
    if (!view.has_area()) return false;
    return control->get_global_rect().intersects(view);
}

}  // namespace veltmar::ui
