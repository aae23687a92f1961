/*
 * Draws the expedition's preparation page and storage page from one shared Dict, run_, and feeds
 * clicks and drops back into it. Moves go through rule functions that change the run and say
 * whether anything changed; the page is then rebuilt whole instead of patched. Most rebuilds are
 * only requested, and on_process carries them out once no drag is active, so a carried card is not
 * freed under the pointer. The storage page also runs the box search: start_search picks an item,
 * step_search times and reveals it, then starts the next. setup has to come first, since it
 * supplies game_ and gear_.
 */
#include "xuhai_gear/xuhai_expedition_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "battle/battle_flow_rules.h"
#include "battle/battle_module.h"
#include "core/number_formatter.h"
#include "engine/effects/effect_library.h"
#include "engine/effects/panel_effects.h"
#include "engine/input.h"
#include "engine/layout.h"
#include "engine/scene_tree.h"
#include "engine/tween.h"
#include "items/fangshi_rules.h"
#include "items/xuhai_item_catalog.h"
#include "registry/item_detail_service.h"
#include "shell/game_host.h"
#include "shell/game_state_rules.h"
#include "shell/host.h"
#include "shell/text_catalog.h"
#include "ui/dialog_stack.h"
#include "ui/item_icon_atlas.h"
#include "ui/node_util.h"
#include "ui/secondary_popup.h"
#include "ui/text_styling.h"
#include "ui/widget_factory.h"
#include "ui/window_layout_service.h"
#include "xuhai_gear/cargo_grid_view.h"
#include "xuhai_gear/xuhai_drag_widgets.h"
#include "xuhai_gear/xuhai_frame_color_rules.h"
#include "xuhai_gear/xuhai_item_icons.h"
#include "xuhai_gear/xuhai_loadout_caption_rules.h"
#include "xuhai_gear/xuhai_loadout_rules.h"
#include "xuhai_gear/xuhai_loot_box_rules.h"
#include "xuhai_gear/xuhai_loot_rules.h"
#include "xuhai_gear/xuhai_run_service.h"
#include "xuhai_gear/xuhai_search_audio.h"
#include "xuhai_gear/xuhai_storage_rules.h"
#include "xuhai_gear/xuhai_zone_rules.h"

namespace veltmar::xuhai_gear {

namespace {

// Joined directly in front of picture paths, so the trailing slash has to stay.
constexpr const char* ART = "美术素材/UI控件/";
// Top-left corner of the loadout group on the preparation page; draw_loadout adds each slot's own
// offset to it.
const Vector2 PREP_EQUIPMENT_ORIGIN{40, 363};
const std::pair<double, double> PREP_SAFE_ORIGIN{349, 363};
// Shared by the hold's cells, cards, drop zone and viewport on the preparation page. They have to
// use one value, or the ghost and the cards would no longer sit on the drawn cells.
constexpr float CARGO_TOP = 648;
constexpr float CONFIRM_BODY_BAND = 142;  // a confirmation's paper above its buttons
const Color BORDER = Color::from_html("#22180c");

// Output is cut at 511 bytes, as snprintf keeps one for the closing zero. The arguments travel as
// C varargs: pass c_str() instead of a std::string, and cast an int64_t to long long for %lld.
std::string fmt(const char* f, auto... args) {
    char buf[512];
    std::snprintf(buf, sizeof buf, f, args...);
    return buf;
}

std::string compact(int64_t v) {
    return NumberFormatter::compact(v);
}

// The parent owns the label. The returned pointer serves for finishing touches, such as a vertical
// alignment, and must not be kept beyond the parent's life.
Label* add_label(Control* parent, const std::string& name, const std::string& text, Rect2 rect,
                 int size, Color color, HAlign align = HAlign::Center,
                 Color outline = Color(0, 0, 0, 0), int outline_size = 0) {
    auto l = std::make_unique<Label>(text);
    l->set_name(name);
    l->set_rect(rect);
    ui::style_scene_label(l.get(), size, color, outline, outline_size);
    l->horizontal_alignment = align;
    return parent->add_child(std::move(l));
}

// The picture is stretched to the rect whatever its own size; callers that want its proportions
// change stretch_mode afterwards. It ignores the mouse, so art laid over a button does not take
// its clicks.
TextureRect* add_art(Control* parent, const std::string& name, const std::string& path,
                     Rect2 rect) {
    auto t = std::make_unique<TextureRect>();
    t->set_name(name);
    t->set_rect(rect);
    t->ignore_texture_size = true;
    t->stretch_mode = StretchMode::Scale;
    t->mouse_filter = MouseFilter::Ignore;
    t->set_texture_path(path);
    return parent->add_child(std::move(t));
}

// The effect is applied to a blank texture as large as the rect. Sizes are cut to whole pixels and
// kept at 1 or more, so that a rect of 0.5 x 20 still gets a texture of 1 x 20.
TextureRect* add_effect(Control* parent, const std::string& name, Rect2 rect, const char* effect,
                        const EffectParams& params) {
    auto t = std::make_unique<TextureRect>();
    t->set_name(name);
    t->set_rect(rect);
    t->ignore_texture_size = true;
    t->stretch_mode = StretchMode::Scale;
    t->mouse_filter = MouseFilter::Ignore;
    int w = std::max(1, static_cast<int>(rect.size.x)),
        h = std::max(1, static_cast<int>(rect.size.y));
    t->set_texture(apply_effect(blank_texture(w, h), effect, params));
    return parent->add_child(std::move(t));
}

Color lighten(Color c, float f) {
    return Color(c.r + (1 - c.r) * f, c.g + (1 - c.g) * f, c.b + (1 - c.b) * f, c.a);
}

// The counterpart of lighten, towards black: 0.8 with f = 0.25 becomes 0.6, alpha again unchanged.
Color darken(Color c, float f) {
    return Color(c.r * (1 - f), c.g * (1 - f), c.b * (1 - f), c.a);
}

}  // namespace

// May be called again whenever the slot's item changes: the style boxes are overridden anew and
// the rainbow child is added or taken away to match. An empty quality counts as gray, and a null
// button is ignored.
void apply_quality_slot_style(Control* button, const std::string& quality, bool holds_item) {
    if (!button) return;
    std::string q = quality.empty() ? "gray" : quality;
    Color fill = loot_quality_color(q);
    // A rainbow box is clear: its rainbow fill, drawn under the icon, shows through.
    fill.a = q == "rainbow" ? 0 : 0.8f;
    const int radius = 5;
    button->add_theme_stylebox_override("normal", ui::make_style(fill, BORDER, 1, radius));
    button->add_theme_stylebox_override("hover",
                                        ui::make_style(lighten(fill, 0.1f), BORDER, 1, radius));
    button->add_theme_stylebox_override("pressed",
                                        ui::make_style(lighten(fill, 0.1f), BORDER, 1, radius));
    // An empty slot is disabled too, and shows plain gray rather than a darker box.
    button->add_theme_stylebox_override(
        "disabled", ui::make_style(holds_item ? darken(fill, 0.25f) : fill, BORDER, 1, radius));
    if (auto* b = dynamic_cast<Button*>(button)) b->flat = false;
    Node* rainbow = button->get_node("RainbowQualityFill");
    if (q != "rainbow") {
        if (rainbow) {
            // Taken off the button at once and deleted later. With queue_free alone, another call
            // in the same frame could still find the dying node by name and take it for a valid
            // fill.
            button->remove_child(rainbow);
            rainbow->queue_free();
        }
        return;
    }
    // A fill already in place is kept, so repeated calls do not stack several.
    if (rainbow) return;
    Vector2 size = button->get_size();
    // The fill lies one pixel inside the border on each side, hence a corner radius one smaller
    // than the frame's.
    TextureRect* fill_art = add_effect(button, "RainbowQualityFill", {1, 1, size.x - 2, size.y - 2},
                                       "rainbow_fill", {{"corner_radius", radius - 1}});
    // Moved to the front of the child list, so that it is drawn before, and so beneath, the
    // button's other children.
    button->move_child(fill_art, 0);
}

namespace {

// Alpha is dropped, so a colour at 0.8 opacity is stored as if opaque; the drag ghost sets its own
// opacity anyway. Each channel is clamped, then rounded: 0.8 becomes 204, written cc.
std::string hex(Color c) {
    auto b = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return fmt("#%02x%02x%02x", b(c.r), b(c.g), b(c.b));
}

// The frame pattern: its picture at its own size, centred (a small card shows its middle),
// above the centre gradient and below everything else.
void add_loot_frame_texture(Control* card) {
    // The pattern keeps its own size and may be larger than the card; clipping cuts off what hangs
    // over.
    card->clip_contents = true;
    auto* pattern = dynamic_cast<TextureRect*>(card->get_node("LootFrameTexture"));
    if (!pattern) {
        auto made = std::make_unique<TextureRect>();
        made->set_name("LootFrameTexture");
        made->mouse_filter = MouseFilter::Ignore;
        made->stretch_mode = StretchMode::KeepCentered;
        made->ignore_texture_size = true;
        made->set_texture_path(std::string(ART) + "搜刮页/底纹.png");
        pattern = card->add_child(std::move(made));
    }
    pattern->set_rect({{0, 0}, card->get_size()});
    // With the gradient at index 0 the pattern goes to 1. A rainbow card or one not yet searched
    // has no gradient node, and there the pattern takes 0, beneath even a rainbow fill.
    card->move_child(pattern, card->get_node("QualityCenterGradient") ? 1 : 0);
}

// The lasting gleam of a rare find still in the box it was found in: a band of the quality's
// light sweeping across the card, wider and stronger the rarer the find, then a rest.
constexpr double SHIMMER_SWEEP_SECONDS = 1.4;
// Sweep and rest together make a cycle of 2.5 s.
constexpr double SHIMMER_REST_SECONDS = 1.1;

// The index in RANKED is the rank handed to the effect, from purple at 0 to rainbow at 3, where
// the effect's rainbow switch is set as well. Any other quality gets no overlay at all.
void add_search_quality_shimmer(Control* card, const std::string& quality, Color display) {
    static const char* const RANKED[] = {"purple", "orange", "red", "rainbow"};
    int rank = -1;
    for (int i = 0; i < 4; ++i)
        if (quality == RANKED[i]) rank = i;
    if (rank < 0) return;
    const Vector2 size = card->get_size();
    auto overlay = std::make_unique<Control>("SearchQualityShimmer");
    overlay->mouse_filter = MouseFilter::Ignore;
    overlay->clip_contents = true;
    overlay->set_rect({{0, 0}, size});
    Control* raw = card->add_child(std::move(overlay));
    display.a = 1.0f;
    TextureRect* gleam = add_effect(raw, "Gleam", {{0, 0}, size}, "loot_shimmer",
                                    {{"frame_color_r", display.r},
                                     {"frame_color_g", display.g},
                                     {"frame_color_b", display.b},
                                     {"frame_color_a", 1.0f},
                                     {"rainbow", rank == 3 ? 1.0f : 0.0f},
                                     {"quality_rank", static_cast<float>(rank)},
                                     {"phase", 0.5f}});
    if (!gleam) return;
    // Starts one card width to the left, where the overlay clips it away, and the sweep ends one
    // width to the right, out of sight again. On a card 68 wide it runs from -68 to 68, so the
    // jump back to the start is not seen.
    gleam->set_position({-size.x, 0});
    if (TweenRef t = create_tween(gleam)) {
        t->set_loops(0);
        t->tween_property(gleam, "position", Vector2{size.x, 0}, SHIMMER_SWEEP_SECONDS)
            .from(Vector2{-size.x, 0})
            .set_trans(Transition::Sine)
            .set_ease(Ease::InOut);
        t->tween_interval(SHIMMER_REST_SECONDS);
    }
}

// The quality frame: border, centre gradient (or the rainbow fill) and the frame pattern.
Color apply_item_quality_frame(Control* card, const std::string& quality, bool dimmed) {
    // The returned colour is not what paints the card, which comes from the fill nodes; loot_card
    // uses it for the gleam and stores it as the item's display_color.
    Color display = loot_quality_color(quality);
    display.a = 0.8f;
    Vector2 size = card->get_size();
    // Leaves the one-pixel border free; the floor of 1 keeps a tiny card from getting a zero or
    // negative fill.
    Rect2 inner{1, 1, std::max(1.0f, size.x - 2), std::max(1.0f, size.y - 2)};
    // The frame's fill is see-through in every state (lightened, it stays so): the gradient
    // or the rainbow under it is the card's colour. A rainbow frame sets focus and disabled
    // alike.
    const Color clear(0, 0, 0, 0);
    card->add_theme_stylebox_override("normal", ui::make_style(clear, BORDER, 1, 5));
    for (const char* state : {"hover", "pressed"})
        card->add_theme_stylebox_override(state,
                                          ui::make_style(lighten(clear, 0.1f), BORDER, 1, 5));
    if (quality == "rainbow")
        for (const char* state : {"focus", "disabled"})
            card->add_theme_stylebox_override(state, ui::make_style(clear, BORDER, 1, 5));
    if (quality == "rainbow") {
        auto* fill = add_effect(card, "RainbowQualityFill", inner, "rainbow_fill",
                                {{"corner_radius", 4},
                                 {"fill_opacity", 0.8f},
                                 {"center_lighten", 0.22f},
                                 {"edge_darkening", 0.16f}});
        // The rainbow has no single base colour to darken beforehand, so dimming multiplies the
        // finished picture by 0.7 instead.
        if (dimmed) fill->modulate = Color(0.7f, 0.7f, 0.7f, 1);
        card->move_child(fill, 0);
    } else {
        Color base = loot_frame_base_color(quality, dimmed);
        auto* g = add_effect(card, "QualityCenterGradient", inner, "center_gradient",
                             {{"base_color_r", base.r},
                              {"base_color_g", base.g},
                              {"base_color_b", base.b},
                              {"base_color_a", base.a},
                              {"center_lighten", 0.22f},
                              {"edge_darkening", 0.16f},
                              {"corner_radius", 4}});
        card->move_child(g, 0);
    }
    // Has to follow the fill: the pattern picks its place in the child order by looking for the
    // gradient node.
    add_loot_frame_texture(card);
    return display;
}

// The icon laid out in a frame, turned a quarter when a slotless item lies on its side.
void layout_icon(TextureRect* icon, const Dict& item, Vector2 frame, float padding) {
    // Example of a turned icon: a 135 x 68 frame with padding 5 leaves 125 x 58. The icon is laid
    // out as 58 x 125 at (38.5, -28.5), and the quarter turn about its centre makes it cover
    // exactly those 125 x 58.
    Vector2 avail{std::max(1.0f, frame.x - 2 * padding), std::max(1.0f, frame.y - 2 * padding)};
    auto [w, h] = xuhai_storage_footprint(item);
    // Sand goes by the opposite rule: it is turned when its footprint is taller than wide, other
    // slotless items when wider than tall. An item that has a slot is not turned at all.
    bool sand = item.get_string("facility_material") == "sand";
    bool turned = xuhai_item_slot(item).empty() && (sand ? h > w : w > h);
    Vector2 size = turned ? Vector2{avail.y, avail.x} : avail;
    icon->set_rect({(frame.x - size.x) / 2, (frame.y - size.y) / 2, size.x, size.y});
    icon->set_pivot_offset(size * 0.5f);
    icon->set_rotation(turned ? 1.5707964f : 0.0f);
}

// The preparation page in the window's safe area: the bottom bar sits a little above the safe
// bottom, everything above it follows the top inset, and the hold's frame and view take the
// height that is left, so a taller screen shows more rows of the hold without scrolling.
constexpr float PREP_BOTTOM_BAR_TOP = 1110;
constexpr float PREP_BOTTOM_GAP = 12;
// Width of the rim on each side of the frame's picture that the nine-patch leaves unstretched.
constexpr float CARGO_FRAME_MARGIN = 28;
// Meta key under which each part of the page keeps its rect as first drawn. Layout passes read
// this and not the current rect, so running them repeatedly does not add one shift to another.
constexpr const char* PREP_RECT = "prep_rect";

// The frame's picture moves into a nine-patch child the first time, so its rim keeps its
// width however tall the frame grows.
void grow_cargo_frame(Control* frame, float height) {
    // At least 56 tall, room for the upper and lower rim of 28 each without overlap.
    frame->set_size({frame->get_size().x, std::max(height, 2 * CARGO_FRAME_MARGIN)});
    auto* patch = frame->get_node_as<NinePatchRect>("CargoFramePatch");
    if (!patch) {
        auto made = std::make_unique<NinePatchRect>();
        made->set_name("CargoFramePatch");
        made->mouse_filter = MouseFilter::Ignore;
        for (float& m : made->patch_margin) m = CARGO_FRAME_MARGIN;
        if (auto* picture = dynamic_cast<TextureRect*>(frame)) {
            // The patch takes the texture before the frame lets go of it. From then on the patch
            // alone draws the picture, and later calls find it by name and only resize it.
            made->texture = picture->texture;
            picture->set_texture(nullptr);
            picture->texture_path.clear();  // the frame itself no longer asks for a picture
        }
        patch = frame->add_child(std::move(made));
        frame->move_child(patch, 0);
    }
    patch->set_rect({{0, 0}, frame->get_size()});
}

// Does nothing for a null page, one outside the tree, or without the layout service; the page then
// stays as drawn.
void apply_prep_safe_layout(Control* page) {
    SceneTree* tree = page ? page->get_tree() : nullptr;
    ui::WindowLayoutService* service = tree ? ui::WindowLayoutService::of(tree) : nullptr;
    if (!service) return;
    const Rect2 safe = service->safe_design_rect();
    std::vector<Control*> parts;
    for (int i = 0; i < page->get_child_count(); ++i) {
        auto* c = dynamic_cast<Control*>(page->get_child(i));
        if (!c || c->get_name() == "Background" || c->is_queued_for_deletion()) continue;
        // Every pass starts from the page as drawn.
        if (!c->has_meta(PREP_RECT)) c->set_meta(PREP_RECT, Value(c->get_rect()));
        parts.push_back(c);
    }
    // The back button's drawn bottom edge is the reference for the whole shift, so without it
    // there is nothing to measure from and no part is moved.
    auto* back = page->get_node_as<Control>("BackButton");
    if (!back || !back->has_meta(PREP_RECT)) return;
    // Example: a back button drawn down to 1300, a safe area from 40 to 1400. The bottom bar moves
    // by 1400 - 12 - 1300 = 88, the parts above it by 40, and the hold gains the difference of 48
    // in height.
    const float bottom_shift =
        safe.end().y - PREP_BOTTOM_GAP - back->get_meta(PREP_RECT).as_rect2().end().y;
    const float extra_height = bottom_shift - safe.position.y;
    for (Control* c : parts) {
        const Rect2 r = c->get_meta(PREP_RECT).as_rect2();
        // The drawn top edge alone decides which group a part belongs to: from 1110 down it moves
        // with the bottom bar, above that with the top inset.
        const bool bottom_bar = r.position.y >= PREP_BOTTOM_BAR_TOP;
        c->set_position(
            {r.position.x, r.position.y + (bottom_bar ? bottom_shift : safe.position.y)});
        if (c->get_name() == "CargoFrame") grow_cargo_frame(c, r.size.y + extra_height);
        // The viewport gains the same height as the frame around it, and a screen too short for it
        // ends at zero instead of a negative height.
        if (auto* view = dynamic_cast<xuhai_gear::CargoGridViewport*>(c))
            view->set_view_height(std::max(0.0f, r.size.y + extra_height));
    }
}

// Laid out now, again on the next frame (the service may settle the window first) and at
// every change of the safe area. The page is drawn anew on every change of its contents,
// and each new page follows the service itself.
void follow_prep_safe_layout(Control* page) {
    SceneTree* tree = page->get_tree();
    ui::WindowLayoutService* service = tree ? ui::WindowLayoutService::of(tree) : nullptr;
    if (!service) return;
    ui::set_meta_flag(page, "responsive_page");
    // connect_bound ties the connection to the page's life token, so a discarded page stops
    // listening. The weak reference also covers the deferred call below, which may come after the
    // page is gone.
    WeakRef<Control> weak = page->weak_ref<Control>();
    service->layout_changed.connect_bound(page->life_token(), [weak] {
        if (Control* p = weak.get()) apply_prep_safe_layout(p);
    });
    apply_prep_safe_layout(page);
    page->call_deferred([weak] {
        if (Control* p = weak.get()) apply_prep_safe_layout(p);
    });
}

}  // namespace

// ---------------------------------------------------------------- the gear host of a screen

GameGearHost::GameGearHost(shell::GameHost& game) : HostGear(game.host()), game_(game) {}

// Saving is the run service's work; where none is registered the call does nothing.
void GameGearHost::write_active_run(Dict& run, Dict& state) {
    if (auto* r = game_.host().features.service<XuhaiRunService>()) r->write_active_run(run, state);
}

void GameGearHost::show_tip(const std::string& text, bool success) {
    game_.show_small_tip(text, success ? "#2b8f4c" : "#c4233e");
}

// ---------------------------------------------------------------- the dialog

XuhaiExpeditionDialog::XuhaiExpeditionDialog() {
    set_name("XuhaiExpeditionDialog");
    set_rect({0, 0, 750, 1334});
    // Presses that miss every widget of the page end here instead of reaching what lies behind the
    // dialog.
    mouse_filter = MouseFilter::Stop;
    // Its pages place themselves: the route map fills the window and pins its HUD to the safe
    // area, so the stack does not fit the dialog into the safe area as a popup.
    set_meta("responsive_page", true);
}

// A null game leaves gear_ empty. The show methods test game_ and return early, but gear()
// dereferences without a test, so it may only be called after a setup with a real game.
void XuhaiExpeditionDialog::setup(shell::GameHost* game) {
    game_ = game;
    gear_ = game ? std::make_shared<GameGearHost>(*game) : nullptr;
    // The host is shared and may outlive the dialog, so its callback holds a weak reference and
    // does nothing once the dialog is gone.
    if (gear_)
        gear_->on_put_back = [weak = weak_ref<XuhaiExpeditionDialog>()] {
            XuhaiExpeditionDialog* d = weak.get();
            if (!d) return;
            // A pick whose save failed: the page was not redrawn for it, and its picker stays.
            if (std::exchange(d->pick_saving_, false)) return;
            // In all other cases the cards on screen may no longer match, so whichever page is
            // open is drawn again from the run as it now stands.
            if (d->storage_open())
                d->defer_storage_refresh();
            else
                d->defer_prep_refresh();
        };
}

GearHost& XuhaiExpeditionDialog::gear() {
    return *gear_;
}

// Retires the current page before a new one is built. With keep_map an existing map screen stays
// as a hidden child instead of being freed, which the storage page uses to return to it.
void XuhaiExpeditionDialog::clear_pages(bool keep_map) {
    std::vector<Node*> kids;
    for (int i = 0; i < get_child_count(); ++i) kids.push_back(get_child(i));
    for (Node* k : kids) {
        if (k->get_name() == SEARCH_AUDIO_NAME) continue;  // stopped by the search, kept
        if (k->get_name() == MAP_SCREEN_AHEAD) continue;   // the run start takes it
        if (keep_map && k->get_name() == "MapScreen") {
            // Parked: hidden, and its per-frame work (the ship's bob, ring and glow) stopped.
            if (auto* map = dynamic_cast<Control*>(k)) map->hide();
            k->set_process_mode(ProcessMode::Disabled);
            continue;
        }
        // queue_free deletes later, while the next page is built right away under the same names.
        // Renaming the old nodes lets lookups such as "LoadoutFrame" or "LootItem_" find the new
        // ones, and lets storage_open see at once that a page has gone.
        k->set_name(k->get_name() + "_retired");
        k->queue_free();
    }
}

// True means the press was used up here; false leaves it to the caller. The order is popup,
// preparation page, storage page, so one press closes one layer.
bool XuhaiExpeditionDialog::handle_back() {
    // The popup drawn on top first: its cancel, else its acknowledgement.
    ui::SecondaryPopup* top = nullptr;
    for (int i = 0; i < get_child_count(); ++i) {
        auto* p = dynamic_cast<ui::SecondaryPopup*>(get_child(i));
        if (!p || p->is_queued_for_deletion() || !p->is_visible()) continue;
        // With equal z indexes the later child wins, the same one that is drawn on top.
        if (!top || p->get_z_index() >= top->get_z_index()) top = p;
    }
    if (top) {
        // The popup's own button is pressed, so its handlers run as they would for a tap. The
        // first name found decides: if that button is disabled the press is still swallowed, and
        // the popup stays open.
        for (const char* name : {"CancelButton", "CancelEnterButton", "AcknowledgeButton"})
            if (auto* b = dynamic_cast<BaseButton*>(top->find_child(name, true))) {
                if (!b->is_disabled()) b->pressed.emit();
                return true;
            }
        // A popup with none of these buttons is closed directly. It is renamed first, so that a
        // lookup by name does not return it before the delayed delete.
        top->set_name(top->get_name() + "_retired");
        top->queue_free();
        return true;
    }
    if (get_node("PrepScreen")) {
        press_back();
        return true;
    }
    if (storage_open()) {
        close_storage();
        return true;
    }
    return false;
}

void XuhaiExpeditionDialog::show_prep(const std::string& formation_id, const Dict& route) {
    if (!game_) return;
    clear_children();
    run_.set("formation_id", formation_id);
    // A deep copy, so that later changes to the caller's route do not reach the run.
    run_.set("route", route.duplicate(true));
    // Marks the run as being prepared. draw_prep, on_process and open_detail all branch on this
    // value.
    run_.set("item_detail_source", "xuhai_prep");
    // Only keys the run lacks are filled in from the saved state. When the page is shown again,
    // whatever the player has already arranged in run_ therefore stays.
    const Dict view = prep_view_from_state(gear_->state());
    for (const char* key :
         {"equipment", "cargo_items", "support_1_item", "support_2_item", "safe_items"})
        if (!run_.has(key)) run_.set(key, view.get(key));
    draw_prep();
}

// Redraws with the newly chosen formation and leaves the rest of the run alone. Without a route
// show_prep has not run, so there is no page to come back to.
void XuhaiExpeditionDialog::resume_prep_after_formation(const std::string& formation_id) {
    if (!run_.has("route")) return;
    run_.set("formation_id", formation_id);
    draw_prep();
}

void XuhaiExpeditionDialog::loot_title(Control* parent, const std::string& text, float center_y,
                                       float width, float left, int font) {
    add_label(parent, "Title_" + text, text, {left + 40, center_y - 21, width - 80, 36}, font,
              BORDER, HAlign::Center, Color::from_html("#f5ecd6"), 2);
    // The ornaments follow the measured text, 10 away from it on either side. For text 100 wide
    // centred on 175, the left one spans 89 to 115, the text 125 to 225, and the right one starts
    // at 235.
    float tw = ui::text_width_for_font(text, font);
    float centre = left + width / 2;
    add_art(parent, "TitleLeft_" + text, std::string(ART) + "搜刮页/标题左装饰.png",
            {centre - tw / 2 - 36, center_y - 7.5f, 26, 15});
    add_art(parent, "TitleRight_" + text, std::string(ART) + "搜刮页/标题右装饰.png",
            {centre + tw / 2 + 10, center_y - 7.5f, 26, 15});
}

void XuhaiExpeditionDialog::draw_grid_cells(Control* parent, Vector2 origin,
                                            std::pair<int, int> grid, float cell, float step,
                                            int capacity, const std::string& prefix) {
    // Cells lie `step` apart and are `cell` wide. At 68 and 67 neighbours overlap by one pixel and
    // so share a single border line instead of showing a double one.
    for (int y = 0; y < grid.second; ++y)
        for (int x = 0; x < grid.first; ++x) {
            // The prefix matters beyond looks: the hold's viewport picks its cells out of the page
            // by the name CargoCell_.
            std::string name =
                prefix.empty() ? fmt("Cell_%d_%d", x, y) : fmt("%s_%d_%d", prefix.c_str(), x, y);
            auto* c = add_art(parent, name, std::string(ART) + "搜刮页/格子.png",
                              {origin.x + x * step, origin.y + y * step, cell, cell});
            // A capacity of -1 leaves all cells bright. The safe box's drop zone is given the same
            // capacity, so the cells darkened here are also the ones that refuse an item.
            if (capacity >= 0 && !safe_cell_is_enabled({x, y}, capacity, grid))
                c->modulate = Color(0.34f, 0.34f, 0.34f, 0.76f);
        }
}

XuhaiLootDropZone* XuhaiExpeditionDialog::add_drop_zone(Control* parent, const std::string& name,
                                                        const std::string& zone, Vector2 at,
                                                        std::pair<int, int> grid, float step,
                                                        int capacity) {
    auto z = std::make_unique<XuhaiLootDropZone>();
    z->set_name(name);
    z->zone = zone;
    // Cells are taken as one pixel wider than their step, so the zone also covers the far edge of
    // the last row and column.
    auto px = grid_pixel_size(grid, step + 1, step);
    z->set_rect({at.x, at.y, static_cast<float>(px.first), static_cast<float>(px.second)});
    auto weak = weak_ref<XuhaiExpeditionDialog>();
    // The zone name doubles as the key of its list: "cargo" reads cargo_items, "safe" reads
    // safe_items and "loot" reads loot_items. Renaming a zone therefore means renaming its list in
    // the run too.
    std::string key = zone + "_items";
    // The getter reads the run at the moment of each test, not a list taken while drawing, so the
    // overlap test knows about moves made since. Once the dialog is gone it yields an empty list.
    z->configure(
        grid, step,
        [weak, key] {
            XuhaiExpeditionDialog* d = weak.get();
            return d ? d->run().get_array(key) : Array();
        },
        capacity);
    return parent->add_child(std::move(z));
}

XuhaiLootDragItem* XuhaiExpeditionDialog::loot_card(Control* parent, const Dict& in,
                                                    const std::string& zone, Rect2 rect,
                                                    const std::string& name) {
    Dict item = in;
    std::string slot = xuhai_item_slot(item);
    // Filled out before anything is read from the record, so that quality, icon and badges all
    // come from the normalised fields.
    if (slot == "escape") item.merge(items::normalize_escape_item(item), true);
    if (slot == "unlock") item.merge(items::normalize_unlock_item(item), true);
    auto made = std::make_unique<XuhaiLootDragItem>();
    XuhaiLootDragItem* card = made.get();
    card->set_name(name);
    card->loot = item;
    card->source_zone = zone;
    card->set_rect(rect);
    // Only an item in a box can be hidden, and a record without a "searched" entry counts as
    // searched. search_locked then blocks both clicks and drags on the card.
    bool hidden = zone == "loot" && !item.get_bool("searched", true);
    card->search_locked = hidden;
    std::string quality = inventory_entry_quality(item);
    item.set("quality", quality);
    parent->add_child(std::move(made));
    Color display;
    if (hidden) {
        // One gray for all hidden finds, and no icon: neither the frame nor the stored display
        // colour gives the quality away. Only the card's size shows.
        display = Color::from_html("#d4cfc8");
        display.a = 0.8f;
        card->add_theme_stylebox_override("normal", ui::make_style(display, BORDER, 1, 5));
        card->add_theme_stylebox_override("hover",
                                          ui::make_style(lighten(display, 0.1f), BORDER, 1, 5));
        card->add_theme_stylebox_override("pressed",
                                          ui::make_style(lighten(display, 0.1f), BORDER, 1, 5));
        add_loot_frame_texture(card);
        add_effect(card, "SearchMask_" + item.get_string("instance_id"),
                   {3, 3, std::max(1.0f, rect.size.x - 6), std::max(1.0f, rect.size.y - 6)},
                   "equal_stripe", {{"stripe_width", 14}, {"corner_radius", 4}});
    } else {
        display = apply_item_quality_frame(card, quality, false);
        auto icon = std::make_unique<TextureRect>();
        icon->set_name("Icon");
        icon->ignore_texture_size = true;
        icon->stretch_mode = StretchMode::KeepAspectCentered;
        icon->mouse_filter = MouseFilter::Ignore;
        icon->set_texture(loot_icon_texture(item));
        // Seven percent of the shorter side, kept between 5 and 10: a 68 card would get 4.8 and is
        // raised to 5, a 135 card gets about 9.5, a 201 card is held at 10.
        float pad = std::clamp(std::min(rect.size.x, rect.size.y) * 0.07f, 5.0f, 10.0f);
        layout_icon(icon.get(), item, rect.size, pad);
        card->add_child(std::move(icon));
        ui::ItemBadgeAtlas::add_to(card, item, rect.size);
        // A missing quantity counts as 1. Cards under 80 wide, such as a single cell, use a font
        // of 14, larger ones 20.
        if (item.get_string("facility_material") == "sand")
            add_label(card, "FacilityMaterialQuantity",
                      "×" + std::to_string(item.get_int("quantity", 1)),
                      {0, 0, rect.size.x - 3, rect.size.y - 2}, rect.size.x < 80 ? 14 : 20,
                      Color::from_html("#fff3cd"), HAlign::Right, Color::from_html("#202925"), 4)
                ->vertical_alignment = VAlign::Bottom;
        // A remaining value takes precedence even when it is 0; only a record without that entry
        // shows its full restore_value. Values below zero are shown as 0.
        if (support_kind(item) == "repair") {
            int64_t left = std::max<int64_t>(0, item.has("remaining_restore_value")
                                                    ? item.get_int("remaining_restore_value")
                                                    : item.get_int("restore_value", 0));
            add_label(card, "RepairRemainingValue", compact(left),
                      {4, rect.size.y - 34, rect.size.x - 8, 30}, 20, Color::from_html("#fff4d6"),
                      HAlign::Right, BORDER, 6)
                ->vertical_alignment = VAlign::Bottom;
        }
    }
    // A rare find gleams for as long as it lies in the box it was found in.
    if (zone == "loot" && !hidden && !item.get_bool("search_shimmer_consumed"))
        add_search_quality_shimmer(card, quality, display);
    item.set("display_color", hex(display));
    // Set a second time because the record has since gained quality and display_color, which the
    // drag preview and the ghost read from the card.
    card->loot = item;
    return card;
}

XuhaiLootDragItem* XuhaiExpeditionDialog::loadout_card(Control* parent, const std::string& slot,
                                                       const Dict& in, Rect2 rect,
                                                       const std::string& caption,
                                                       const std::string& name) {
    Dict item = in;
    std::string s = xuhai_item_slot(item);
    if (s == "escape") item.merge(items::normalize_escape_item(item), true);
    if (s == "unlock") item.merge(items::normalize_unlock_item(item), true);
    auto made = std::make_unique<XuhaiLootDragItem>();
    XuhaiLootDragItem* card = made.get();
    card->set_name(name);
    card->loot = item;
    // This pair makes the card a drop target for its slot. The card compares a dragged item's
    // source zone with "equipment:" plus the target slot to refuse its own item, so both have to
    // be built from the same name.
    card->source_zone = "equipment:" + slot;
    card->equipment_target_slot = slot;
    card->set_rect(rect);
    // Above the grids' cards at 5 and the hold's viewport at 4.
    card->set_z_index(20);
    if (!item.empty()) {
        // The slot is square, but the item is carried in the shape it will take in the hold, with
        // the hold's cells of 68 at a step of 67.
        auto fp = xuhai_storage_footprint(item);
        auto px = grid_pixel_size(fp, 68, 67);
        card->drag_preview_size = {static_cast<float>(px.first), static_cast<float>(px.second)};
    }
    parent->add_child(std::move(made));
    // Separates the two slot sizes draw_loadout uses: 67.5 is small, 134 is not. Insets and
    // caption height depend on it.
    bool small = rect.size.x <= 68.5f;
    if (item.empty()) {
        Color fill = Color::from_html("#d5c9b2");
        card->add_theme_stylebox_override("normal",
                                          ui::make_style(fill, Color::from_html("#a18260"), 1, 7));
        card->add_theme_stylebox_override("hover",
                                          ui::make_style(fill, Color::from_html("#a18260"), 1, 7));
        card->add_theme_stylebox_override("pressed",
                                          ui::make_style(fill, Color::from_html("#a18260"), 1, 7));
        // The slot has to be one of these six, since at() throws for any other name. Both support
        // slots share one picture.
        static const std::map<std::string, std::string> SIL = {
            {"ship", "飞舟"},  {"screen", "阵枢"},        {"banner", "战幡"},
            {"cargo", "货箱"}, {"support_1", "支援道具"}, {"support_2", "支援道具"}};
        float inset = small ? 13 : 24;
        auto* sil = add_art(card, "EquipmentSilhouette",
                            std::string(ART) + "宝库/剪影/" + SIL.at(slot) + ".png",
                            {inset, inset, rect.size.x - 2 * inset, rect.size.y - 2 * inset});
        sil->stretch_mode = StretchMode::KeepAspectCentered;
        sil->modulate = Color(0.24f, 0.19f, 0.12f, 0.42f);
        // The record stays empty here, so the card gives no drag, yet it still accepts a fitting
        // item and still reports clicks, which open a picker on the preparation page.
        return card;
    }
    std::string quality = item.get_string("quality", "gray");
    Color display = loot_quality_color(quality.empty() ? "gray" : quality);
    // The rainbow's box is clear so that the fill below can be seen. Its display_color keeps the
    // hue all the same, since hex leaves alpha out.
    display.a = quality == "rainbow" ? 0 : 0.8f;
    card->add_theme_stylebox_override("normal", ui::make_style(display, BORDER, 1, 5));
    card->add_theme_stylebox_override("hover", ui::make_style(display, BORDER, 1, 5));
    card->add_theme_stylebox_override("pressed", ui::make_style(display, BORDER, 1, 5));
    if (quality == "rainbow")
        add_effect(card, "RainbowQualityFill", {1, 1, rect.size.x - 2, rect.size.y - 2},
                   "rainbow_fill", {{"corner_radius", 4}, {"fill_opacity", 0.8f}});
    float inset = small ? 6 : 9;
    auto icon = std::make_unique<TextureRect>();
    icon->set_name("EquipmentIcon");
    icon->ignore_texture_size = true;
    icon->stretch_mode = StretchMode::KeepAspectCentered;
    icon->mouse_filter = MouseFilter::Ignore;
    icon->set_rect({inset, inset, rect.size.x - 2 * inset, rect.size.y - 2 * inset});
    icon->set_texture(equipment_icon_texture(item));
    card->add_child(std::move(icon));
    if (!caption.empty()) {
        float h = small ? 27 : 33;
        Label* l = add_label(card, "EquipmentCaption", caption,
                             {2, rect.size.y - 2 - h, rect.size.x - 4, h}, 20,
                             Color::from_html("#fff4d6"), HAlign::Right, BORDER, 8);
        l->vertical_alignment = VAlign::Bottom;
    }
    item.set("display_color", hex(display));
    card->loot = item;
    return card;
}

void XuhaiExpeditionDialog::draw_loadout(Control* parent, Vector2 origin, bool prep_mode) {
    const float L = 134, S = 67.5f;
    Dict equipment = run_.get_dict("equipment");
    struct Slot {
        const char* slot;
        const char* name;
        float x, y, size;
    };
    // Slots overlap by one pixel like the grid cells. Four small ones end at 199.5 + 67.5 = 267,
    // the same edge as two large ones at 133 + 134, so both rows line up.
    const Slot slots[] = {{"ship", "LoadoutShip", 0, 0, L},
                          {"screen", "LoadoutScreen", 133, 0, L},
                          {"banner", "LoadoutBanner", 0, 133, S},
                          {"cargo", "LoadoutCargo", 66.5f, 133, S},
                          {"support_1", "LoadoutSupport1", 133, 133, S},
                          {"support_2", "LoadoutSupport2", 199.5f, 133, S}};
    for (const Slot& s : slots) {
        std::string slot = s.slot;
        // Support items lie directly in the run as support_1_item and support_2_item; the other
        // four slots are entries of the equipment Dict.
        Dict item =
            is_support_slot(slot) ? run_.get_dict(slot + "_item") : equipment.get_dict(slot);
        // The same numbers as the treasury's loadout cards; charges from the run.
        const std::string caption = loadout_caption(slot, item, run_);
        XuhaiLootDragItem* card = loadout_card(
            parent, slot, item, {origin.x + s.x, origin.y + s.y, s.size, s.size}, caption, s.name);
        auto weak = weak_ref<XuhaiExpeditionDialog>();
        // The move is put off until the card has finished dealing with the drop. The dialog may
        // disappear before the signal or before the deferred call, so the weak reference is
        // checked both times.
        card->equipment_dropped.connect(
            [weak](const std::string& target, const Dict& dragged, const std::string& zone) {
                XuhaiExpeditionDialog* d = weak.get();
                if (d)
                    d->call_deferred([weak, target, dragged, zone] {
                        if (XuhaiExpeditionDialog* dd = weak.get())
                            dd->handle_equipment_drop(target, dragged, zone);
                    });
            });
        // A loadout card has no double click, so it reports at once instead of waiting out the
        // delay.
        card->single_click_only = true;
        // A filled slot opens the item's details. An empty one opens a picker, but only on the
        // preparation page; on the storage page it does nothing.
        card->single_clicked.connect([weak, slot, prep_mode](const Dict& shown) {
            XuhaiExpeditionDialog* d = weak.get();
            if (!d) return;
            if (!shown.empty()) {
                d->open_detail(shown, slot);
            } else if (prep_mode) {
                if (is_support_slot(slot))
                    d->show_support_picker(slot);
                else
                    d->show_equipment_picker(slot);
            }
        });
    }
}

void XuhaiExpeditionDialog::draw_prep() {
    // A redraw requested earlier may arrive after the expedition has begun, and must not put the
    // preparation page over it.
    if (!game_ || run_.get_string("item_detail_source") == "xuhai_exploration") return;
    clear_children();
    // The task guide reads the page's formation from the dialog's mark.
    set_meta("formation_id", run_.get_string("formation_id"));
    Control* page = nullptr;
    if (LayoutRef made = load_layout(PREP_SCREEN_SCENE)) {
        LayoutResult result = made->instance();
        if (result.ok && result.root) {
            result.root->set_name("PrepScreen");
            page = dynamic_cast<Control*>(add_child(std::move(result.root)));
        }
    }
    // If the layout cannot be loaded, a bare page takes its place. The lookups of labels and
    // buttons below then find nothing and are skipped, while the grids, cards and loadout are
    // still drawn by code.
    if (!page) {
        auto fallback = std::make_unique<Control>();
        fallback->set_name("PrepScreen");
        fallback->set_rect({0, 0, 750, 1334});
        page = add_child(std::move(fallback));
    }
    page->set_rect({0, 0, 750, 1334});
    Dict& state = gear_->state();
    items::ensure_state(state);
    int capacity = run_safe_capacity(Dict(), state);
    run_.set("safe_capacity", capacity);
    // on_process compares this with a fresh run_safe_capacity made with the same arguments.
    // Without the stored value the default of -1 would differ each frame, and the page would be
    // redrawn without end.
    run_.set("blessing_capacity_seen", capacity);

    // The carried value against the route's entry value.
    std::string route_id = run_.get_dict("route").get_string("id");
    int64_t carried = prep_carried_value(run_);
    int64_t entry = route_entry_value(route_id);
    // Green from the entry value upwards, an exact match included, and red below it. For example
    // 500 against 500 is green.
    if (auto* v = dynamic_cast<RichTextLabel*>(page->get_node("CurrentValueLabel")))
        v->set_text(
            fmt("[center][color=#302314]携带价值：[/color][color=%s]%s[/color][color=#302314]/%s[/"
                "color][/center]",
                carried >= entry ? "#278348" : "#b64136", compact(carried).c_str(),
                compact(entry).c_str()));
    // The formation line and the power advice.
    std::string formation_id = run_.get_string("formation_id");
    Dict formation = gear_->formation_by_id(formation_id);
    int64_t seated =
        formation_id.empty()
            ? 0
            : static_cast<int64_t>(gear_->formation_configured_members(formation_id).size());
    std::string line =
        fmt("阵法：%s%lld/%lld", formation.empty() ? "无" : formation.get_string("name").c_str(),
            static_cast<long long>(seated),
            static_cast<long long>(formation.get_int("member_count", 0)));
    // Steps down from 23 until the text is no wider than 242, but not below 15, whatever the width
    // then is.
    auto fit = [](const std::string& text) {
        int size = 23;
        while (size > 15 && ui::text_width_for_font(text, size) > 242) --size;
        return size;
    };
    if (auto* l = dynamic_cast<Label*>(page->get_node("FormationInfo/Label"))) {
        l->set_text(line);
        ui::style_scene_label(l, fit(line), Color::from_html("#302314"),
                              Color::from_html("#f5ecd6"), 2);
        l->horizontal_alignment = HAlign::Left;
    }
    int64_t power = gear_->formation_total_power(formation_id);
    int64_t advised = route_recommended_power(route_id);
    // The font size is measured on this plain text, because the marked-up string below would count
    // its tags as width.
    std::string advice = "探索建议：" + compact(power) + "/" + compact(advised);
    if (auto* p = dynamic_cast<RichTextLabel*>(page->get_node("PowerInfo/Label")))
        p->set_text(
            fmt("[font_size=%d][color=#302314]探索建议：[/color][color=%s]%s[/"
                "color][color=#302314]/%s[/color][/font_size]",
                fit(advice), power >= advised ? "#287b45" : "#bc4034", compact(power).c_str(),
                compact(advised).c_str()));

    loot_title(page, "当前装备", 340, 292, 28);
    loot_title(page, "保命本匣", 340, 292, 337);
    // Below the hold frame's rim and above its cells, which leave a font of 24 the room.
    loot_title(page, "飞舟货舱", 638, 695, 28, 24);

    // The safe box.
    Array safe = run_.get_array("safe_items");
    auto safe_grid = safe_display_grid(capacity, safe);
    auto so = safe_origin(safe_grid, PREP_SAFE_ORIGIN);
    Vector2 safe_at{static_cast<float>(so.first), static_cast<float>(so.second)};
    // Step and cell size follow from the grid's shape, and the same pair goes to the cells, the
    // drop zone and the cards. A different step for one of them would put cards beside the places
    // the ghost shows.
    float sstep = static_cast<float>(safe_cell_step(safe_grid)),
          ssize = static_cast<float>(safe_cell_size(safe_grid));
    draw_grid_cells(page, safe_at, safe_grid, ssize, sstep, capacity, "SafeCell");
    // The hold.
    auto cargo_grid = cargo_grid_size(run_.get_dict("equipment"));
    auto cargo_px = grid_pixel_size(cargo_grid, 68, 67);
    // Centres the grid in the frame, which spans 695 from x 28. Ten columns are 68 + 9 x 67 = 671
    // wide and start at 28 + 24 / 2 = 40, the x the viewport is attached at. A zero width means no
    // hold is equipped.
    Vector2 cargo_at = cargo_grid.first > 0
                           ? Vector2{static_cast<float>(28 + (695 - cargo_px.first) / 2), CARGO_TOP}
                           : Vector2{375, CARGO_TOP};
    run_.set("prep_cargo_origin", Array{cargo_at.x, cargo_at.y});
    if (cargo_grid.first > 0)
        draw_grid_cells(page, cargo_at, cargo_grid, 68, 67, -1, "CargoCell");
    else  // the hold view's words: an empty frame would look like a hold with nothing in it
        add_label(page, "NoCargoHint", "未装备货舱", {78, 791, 594, 96}, 24,
                  Color::from_html("#3f3122"), HAlign::Center, Color::from_html("#fbf1d6"), 2);
    draw_loadout(page, PREP_EQUIPMENT_ORIGIN, true);

    auto weak = weak_ref<XuhaiExpeditionDialog>();
    auto zone_of = [&](const std::string& name, const std::string& zone, Vector2 at,
                       std::pair<int, int> grid, float step, int cap) {
        // The drop is handled within the zone's own signal. That works because on_prep_drop only
        // asks for a redraw; drawing here would discard the zone while it is still reporting.
        add_drop_zone(page, name, zone, at, grid, step, cap)
            ->dropped.connect([weak](const std::string& zn, const Dict& item,
                                     const std::string& from, std::pair<int, int> slot,
                                     std::pair<int, int> size) {
                if (XuhaiExpeditionDialog* d = weak.get())
                    d->on_prep_drop(zn, item, from, slot, size);
            });
    };
    zone_of("SafeDropZone", "safe", safe_at, safe_grid, sstep, capacity);
    if (cargo_grid.first > 0) zone_of("CargoDropZone", "cargo", cargo_at, cargo_grid, 67, -1);

    auto card_for = [&](const Dict& item, const std::string& zone, Vector2 origin, float step,
                        float cell) {
        auto fp = xuhai_storage_footprint(item);
        auto px = grid_pixel_size(fp, cell, step);
        // The viewport adopts hold cards by the CargoItem_ prefix, and the instance id tells the
        // cards of one grid apart.
        std::string name =
            (zone == "safe" ? "SafeItem_" : "CargoItem_") + item.get_string("instance_id");
        // gx and gy count cells: gx = 2 at a step of 67 puts the card 134 to the right of the
        // grid's origin. The size covers the whole footprint.
        XuhaiLootDragItem* card =
            loot_card(page, item, zone,
                      {origin.x + item.get_int("gx") * step, origin.y + item.get_int("gy") * step,
                       static_cast<float>(px.first), static_cast<float>(px.second)},
                      name);
        card->set_z_index(5);
        card->single_clicked.connect([weak](const Dict& shown) {
            if (XuhaiExpeditionDialog* d = weak.get()) d->open_detail(shown, "");
        });
        card->double_clicked.connect([weak, zone](const Dict& shown) {
            if (XuhaiExpeditionDialog* d = weak.get()) d->quick_move(shown, zone);
        });
    };
    for (const Value& v : safe) card_for(v.as_dict(), "safe", safe_at, sstep, ssize);
    if (cargo_grid.first > 0)
        for (const Value& v : run_.get_array("cargo_items"))
            card_for(v.as_dict(), "cargo", cargo_at, 67, 68);
    // Attached only now, because it adopts children that already exist. A cell, card or drop zone
    // added after this would stay on the page and not scroll with the rest.
    if (cargo_grid.first > 0)
        if (auto* view = xuhai_gear::CargoGridViewport::attach(
                page, {40, CARGO_TOP}, cargo_grid.first, cargo_grid.second, this))
            view->set_z_index(4);

    // The four buttons.
    auto connect = [&](const char* path, std::function<void(XuhaiExpeditionDialog&)> action) {
        // The buttons come from the layout, so one that is absent is passed over and null is
        // returned; the enter button is tested for that below.
        auto* b = dynamic_cast<BaseButton*>(page->get_node(path));
        if (!b) return static_cast<BaseButton*>(nullptr);
        b->focus_mode = FocusMode::None;
        // Deferred, since an action may replace the very page that holds the pressed button.
        b->pressed.connect([weak, action] {
            if (XuhaiExpeditionDialog* d = weak.get())
                d->call_deferred([weak, action] {
                    if (XuhaiExpeditionDialog* dd = weak.get()) action(*dd);
                });
        });
        return b;
    };
    connect("TreasuryButton/Action", [](XuhaiExpeditionDialog& d) {
        if (auto* s = d.game_->host().features.service<registry::ItemDetailService>())
            s->open_treasury_for_prep(&d);
    });
    connect("FormationButton/Action", [](XuhaiExpeditionDialog& d) {
        if (auto* b = d.game_->host().features.service<battle::BattleService>())
            battle::open_xuhai_prep_formation_config(b->battle_host(),
                                                     d.run_.get_string("formation_id"),
                                                     d.run_.get_dict("route").get_string("id"));
    });
    connect("BackButton/Action", [](XuhaiExpeditionDialog& d) { d.press_back(); });
    BaseButton* enter =
        connect("EnterButton/Action", [](XuhaiExpeditionDialog& d) { d.request_enter_map(); });
    // The run service counts the attempts where there is one, otherwise the saved state does. At
    // zero the enter button is disabled and no map is prepared.
    auto* run_service = game_->host().features.service<XuhaiRunService>();
    int64_t attempts = run_service ? run_service->attempts_remaining(*game_)
                                   : shell::xuhai_attempts_remaining(state);
    if (enter) enter->set_disabled(attempts <= 0);
    // Comes after all parts are on the page: the first pass records each part's drawn rect and
    // shifts it, and a part added later would keep its unshifted place until another pass.
    follow_prep_safe_layout(page);
    // The map is prepared while the player is still packing; show_prep's route decides which one.
    if (run_service && attempts > 0) run_service->prepare_map(*game_, this, run_.get_dict("route"));
}

void XuhaiExpeditionDialog::defer_prep_refresh() {
    // A pick waiting for its save redraws the page once the write holds.
    if (refresh_pending_ || pick_saving_) return;
    // However many changes come in before the next frame, they share one flag and cost one redraw.
    refresh_pending_ = true;
    set_process(true);
}

// The storage page has first claim on the frame and returns early, so a pending preparation redraw
// is not drawn over it.
void XuhaiExpeditionDialog::on_process(double delta) {
    if (storage_open()) {
        sync_discard_strip();
        step_search(delta);
        SceneTree* tree = get_tree();
        // Redrawing discards all cards, the carried one included, so it waits for the end of the
        // drag. draw_storage clears the pending flag itself.
        if (storage_refresh_pending_ && !(tree && tree->gui().is_drag_active())) draw_storage();
        return;
    }
    // The capacity follows the blessing: a redraw when it turns on or off.
    if (game_ && run_.get_string("item_detail_source") == "xuhai_prep" &&
        run_.get_int("blessing_capacity_seen", -1) != run_safe_capacity(Dict(), gear_->state()))
        refresh_pending_ = true;
    if (!refresh_pending_) return;
    SceneTree* tree = get_tree();
    if (tree && tree->gui().is_drag_active()) return;
    // Cleared before drawing, so that a request made while the page is being drawn is kept for the
    // next frame.
    refresh_pending_ = false;
    draw_prep();
}

// The tip and the redraw are independent: a refused move can explain itself without changing
// anything, and a move that worked may have nothing to say.
void XuhaiExpeditionDialog::on_prep_drop(const std::string& zone, const Dict& item,
                                         const std::string& from, std::pair<int, int> slot,
                                         std::pair<int, int> size) {
    ZoneMove m = handle_prep_drop(*gear_, run_, zone, item, from, slot, size);
    if (!m.tip.empty()) show_notice(m.tip);
    if (m.changed) defer_prep_refresh();
}

// A double click sends an item across: from the safe box to the hold, from anywhere else to the
// safe box. Without a hold there is no second side, and the click has no effect.
void XuhaiExpeditionDialog::quick_move(const Dict& item, const std::string& from) {
    if (cargo_grid_size(run_.get_dict("equipment")).first <= 0) return;
    ZoneMove m = quick_move_prep_item(*gear_, run_, item, from, from == "safe" ? "cargo" : "safe");
    if (!m.tip.empty()) show_notice(m.tip);
    if (m.changed) defer_prep_refresh();
}

void XuhaiExpeditionDialog::handle_equipment_drop(const std::string& slot, const Dict& item,
                                                  const std::string& zone) {
    // The move's own commit carries the saved run; no second save follows.
    if (!move_item_to_equipment(*gear_, run_, slot, item, zone)) return;
    if (storage_open()) {
        defer_storage_refresh();
    } else {
        defer_prep_refresh();
    }
}

// `slot` names the loadout slot for a loadout card and is empty for a card from a grid. The
// context built here tells the popup where the item lies, and so which actions it can offer.
void XuhaiExpeditionDialog::open_detail(const Dict& item, const std::string& slot) {
    auto* s = game_->host().features.service<registry::ItemDetailService>();
    if (!s || item.empty()) return;
    Dict shown = normalize_return_loot(item);
    std::string source = run_.get_string("item_detail_source", "xuhai_exploration");
    std::string id = item_instance_id(item);
    Dict context{{"source", source}, {"instance_id", id}, {"xuhai_dialog", source}};
    const bool time_core = support_kind_of(shown) == "time_core";
    if (!slot.empty()) {
        context.set("xuhai_equipment_slot", slot);
        // Ship and screen override the source set above, while banner, cargo box and support items
        // keep the page's own.
        if (slot == "ship" || slot == "screen") context.set("source", "xuhai_equipped");
        if (is_support_slot(slot)) {
            // The popup offers 使用 for the talisman or core in this slot, checked by identity.
            Dict held = run_.get_dict(slot + "_item");
            // The inventory id is preferred, with the record's own instance id as the fallback.
            std::string held_id = instance_text(held.get("inventory_instance_id"));
            if (held_id.empty()) held_id = instance_text(held.get("instance_id"));
            context.set("xuhai_support_slot", slot);
            context.set("support_instance_id", held_id);
            if (time_core) {
                context.set("time_core_zone", slot);
                context.set("time_core_instance_id", held_id);
            }
        }
    } else {
        // The caller does not name the grid, so the item is looked up by its id in the live lists.
        // An item found in none of them gets no storage_zone, and the branch below is then skipped
        // as well.
        for (const char* zone : {"cargo", "safe", "loot"})
            if (!live_zone_item(run_, zone, Dict{{"instance_id", id}}).empty()) {
                context.set("storage_zone", zone);
                if (time_core) {
                    context.set("time_core_zone", zone);
                    context.set("time_core_instance_id", id);
                }
            }
        // On the preparation page, items in the hold and the safe box are shown as return storage.
        // The run's lists are written to the state first, so that the popup finds there the
        // arrangement now on screen.
        if (source == "xuhai_prep" && context.has("storage_zone") &&
            context.get_string("storage_zone") != "loot") {
            persist_return_storage(run_, gear_->state());
            context.set("source", "return_storage");
        }
    }
    s->open_item_detail(shown, context);
}

// ---------------------------------------------------------------- the slot

// ---------------------------------------------------------------- the storage screen

namespace {

// sync_discard_strip finds the strip and its drop zone among the children by these two marks, not
// by their node names.
constexpr const char* DISCARD_VISUAL = "loot_discard_visual";
constexpr const char* DISCARD_ZONE = "loot_discard_zone";
// The close button, the discard strip and the discard zone share this rect; which of them answers
// depends on whether a drag is active.
const Rect2 CLOSE_RECT{27, 1272, 697, 53};

// Loot cells shrink for a tall box so that the grid stays within 403.
float storage_loot_step(std::pair<int, int> grid) {
    // Six rows give 402 / 6 = 67, the usual step. Eight rows give 50.25, cut to 50, and the grid
    // is then 8 x 50 + 1 = 401 tall. Zero rows are counted as one to avoid a division by zero.
    return std::min(67.0f, std::floor(402.0f / std::max(1, grid.second)));
}

TextureButton* art_button(Control* parent, const std::string& name, const std::string& picture,
                          const std::string& text, Rect2 rect) {
    auto b = std::make_unique<TextureButton>();
    b->set_name(name);
    b->set_texture_paths(std::string(ART) + picture);
    b->ignore_texture_size = true;
    b->stretch_mode = StretchMode::Scale;
    b->focus_mode = FocusMode::None;
    b->set_rect(rect);
    TextureButton* raw = parent->add_child(std::move(b));
    bool narrow = rect.size.x < 200;
    // Narrow buttons keep 20: smaller words drop below what a small window can show.
    add_label(raw, "Label", text, {0, 0, rect.size.x, rect.size.y}, narrow ? 20 : 25,
              Color::from_html("#f9efd2"), HAlign::Center, BORDER, narrow ? 3 : 4);
    return raw;
}

}  // namespace

// Made on first use. stop_search_sound does its own lookup instead of calling this, so that
// stopping a sound does not create a player.
XuhaiSearchAudio* XuhaiExpeditionDialog::search_audio() {
    if (auto* a = dynamic_cast<XuhaiSearchAudio*>(get_node(SEARCH_AUDIO_NAME))) return a;
    return add_child(std::make_unique<XuhaiSearchAudio>());
}

void XuhaiExpeditionDialog::stop_search_sound() {
    if (auto* a = dynamic_cast<XuhaiSearchAudio*>(get_node(SEARCH_AUDIO_NAME))) a->stop_all();
}

// No flag is kept: the page counts as open while a LoadoutFrame hangs directly under the dialog,
// and draw_storage adds one in both of its modes. The const_cast is there because get_node is
// called from a const method.
bool XuhaiExpeditionDialog::storage_open() const {
    Node* frame = const_cast<XuhaiExpeditionDialog*>(this)->get_node("LoadoutFrame");
    return frame && !frame->is_queued_for_deletion();
}

void XuhaiExpeditionDialog::show_loot(const Dict& node, const std::string& box_key,
                                      const std::string& source) {
    if (!game_) return;
    // The search of an earlier box ends first, in the run as well as in the timer and the sound.
    // Otherwise its time could run out while another box is on screen.
    cancel_loot_search(run_);
    search_item_.clear();
    stop_search_sound();
    std::string key = box_key.empty() ? loot_box_key(node, source) : box_key;
    Dict box = ensure_loot_box(run_, node, key, source, gear_->rng());
    run_.set("active_loot_box_key", key);
    Array grid = box.get_array("grid_size");
    // A stored size with fewer than two numbers is replaced by 10 x 6, the same default
    // draw_storage starts from.
    run_.set("loot_grid_size", grid.size() >= 2 ? grid : Array{10, 6});
    // Key, size and items are all in the run before drawing, because draw_storage reads the cards
    // from loot_items and ends by syncing the active box and saving.
    run_.set("loot_items", box.get_array("items"));
    draw_storage(box);
    // Follows the drawing, since the magnifier is hung on the card of the item being searched, and
    // that card has to exist.
    start_search();
}

void XuhaiExpeditionDialog::show_cargo() {
    if (!game_) return;
    cancel_loot_search(run_);
    search_item_.clear();
    stop_search_sound();
    // Synced while the run still names the box and holds its items. After the next two lines there
    // would be nothing left to sync.
    sync_active_loot_box(run_);
    run_.set("active_loot_box_key", std::string());
    run_.set("loot_items", Array());
    run_.set("storage_has_loot", false);
    run_.erase("storage_loot_box");
    draw_storage();
}

// Ends the search and syncs the box before control passes to the run service, which draws the map
// again.
void XuhaiExpeditionDialog::close_storage() {
    cancel_loot_search(run_);
    search_item_.clear();
    stop_search_sound();
    sync_active_loot_box(run_);
    if (!game_) return;
    if (auto* run = game_->host().features.service<XuhaiRunService>())
        run->draw_map(*game_, run_, true);
}

void XuhaiExpeditionDialog::draw_storage(const Dict& box_in) {
    if (!game_) return;
    Dict box;
    // A box passed in is remembered for later. A redraw passes none and reuses the remembered one
    // as long as storage_has_loot is set; otherwise only the hold is shown. The box supplies the
    // mode and the title, while the cards come from loot_items.
    if (!box_in.empty()) {
        run_.set("storage_loot_box", box_in.duplicate(true));
        box = box_in;
    } else if (run_.get_bool("storage_has_loot")) {
        box = run_.get_dict("storage_loot_box");
    }
    clear_pages(true);
    // Cleared here and not by the caller, so a direct call also settles a request that was still
    // waiting.
    storage_refresh_pending_ = false;
    set_process(true);
    const bool loot_mode = !box.empty();
    run_.set("storage_has_loot", loot_mode);
    Dict& state = gear_->state();
    auto weak = weak_ref<XuhaiExpeditionDialog>();

    auto* bg = add_art(
        this, "LootBackground",
        loot_mode ? std::string(ART) + "bg/bg4.jpg" : std::string(ART) + "秘境整备/货舱bg.jpg",
        {0, 0, 750, 1334});
    bg->stretch_mode = StretchMode::KeepAspectCovered;

    auto zone_of = [&](const std::string& name, const std::string& zone, Vector2 at,
                       std::pair<int, int> grid, float step, int cap) {
        XuhaiLootDropZone* raw = add_drop_zone(this, name, zone, at, grid, step, cap);
        raw->dropped.connect([weak](const std::string& zn, const Dict& item,
                                    const std::string& from, std::pair<int, int> slot,
                                    std::pair<int, int> size) {
            if (XuhaiExpeditionDialog* d = weak.get())
                d->on_storage_drop(zn, item, from, slot, size, false);
        });
        return raw;
    };
    auto card_for = [&](const Dict& item, const std::string& zone, Vector2 origin, float step,
                        float cell, const char* prefix) {
        auto fp = xuhai_storage_footprint(item);
        auto px = grid_pixel_size(fp, cell, step);
        XuhaiLootDragItem* card =
            loot_card(this, item, zone,
                      {origin.x + item.get_int("gx") * step, origin.y + item.get_int("gy") * step,
                       static_cast<float>(px.first), static_cast<float>(px.second)},
                      prefix + item.get_string("instance_id"));
        card->set_z_index(5);
        card->single_clicked.connect([weak](const Dict& shown) {
            if (XuhaiExpeditionDialog* d = weak.get()) d->open_detail(shown, "");
        });
        card->double_clicked.connect([weak, zone](const Dict& shown) {
            if (XuhaiExpeditionDialog* d = weak.get()) d->storage_quick_move(shown, zone);
        });
        return card;
    };

    // The open box.
    Vector2 loot_at;
    float loot_step = 67;
    std::pair<int, int> loot_grid{10, 6};
    if (loot_mode) {
        add_art(this, "LootFrame", std::string(ART) + "搜刮页/格子展示框.png", {28, 18, 695, 464});
        std::string title = box.get_string("title");
        loot_title(this, title.empty() ? "物资箱" : title, 47, 695, 28);
        Array g = run_.get_array("loot_grid_size");
        if (g.size() >= 2)
            loot_grid = {static_cast<int>(g.get_int(0)), static_cast<int>(g.get_int(1))};
        loot_step = storage_loot_step(loot_grid);
        auto px = grid_pixel_size(loot_grid, loot_step + 1, loot_step);
        // Centred in the frame and cut to a whole pixel. An 8 x 8 box at step 50 is 401 wide and
        // starts at 28 + 294 / 2 = 175.
        loot_at = {static_cast<float>(std::floor(28 + (695 - px.first) / 2.0)), 67};
        draw_grid_cells(this, loot_at, loot_grid, loot_step + 1, loot_step, -1, "LootCell");
        zone_of("LootDropZone", "loot", loot_at, loot_grid, loot_step, -1);
    }

    // The loadout and the safe box.
    add_art(this, "LoadoutFrame", std::string(ART) + "搜刮页/格子展示框小.png",
            {28, 506, 292, 266});
    add_art(this, "SafeFrame", std::string(ART) + "搜刮页/格子展示框小.png", {337, 506, 292, 266});
    loot_title(this, "当前装备", 538, 292, 28);
    loot_title(this, "保命本匣", 538, 292, 337);
    draw_loadout(this, {40, 560}, false);
    // Asked with the run, unlike on the preparation page, which passes an empty Dict and so goes
    // by the state alone.
    int capacity = run_safe_capacity(run_, state);
    Array safe = run_.get_array("safe_items");
    auto safe_grid = safe_display_grid(capacity, safe);
    auto so = safe_origin(safe_grid, {349, 560});
    Vector2 safe_at{static_cast<float>(so.first), static_cast<float>(so.second)};
    float sstep = static_cast<float>(safe_cell_step(safe_grid)),
          ssize = static_cast<float>(safe_cell_size(safe_grid));
    draw_grid_cells(this, safe_at, safe_grid, ssize, sstep, capacity, "SafeCell");
    zone_of("SafeDropZone", "safe", safe_at, safe_grid, sstep, capacity);
    // Items are deleted one by one on the strip a drag shows; the button says how.
    TextureButton* bulk =
        art_button(this, "BulkDeleteButton", "短通用按钮1.png", "批量删除", {630, 614, 112, 49});
    bulk->pressed.connect([weak] {
        if (XuhaiExpeditionDialog* d = weak.get())
            d->gear_->show_tip("按住物品拖到底部即可删除", false);
    });

    // The hold.
    add_art(this, "CargoFrame", std::string(ART) + "搜刮页/格子展示框.png", {28, 796, 695, 464});
    Dict hold = run_.get_dict("equipment").get_dict("cargo");
    auto cargo_grid = cargo_grid_size(run_.get_dict("equipment"));
    const bool has_hold = cargo_grid.first > 0 && cargo_grid.second > 0;
    if (has_hold) {
        TextureButton* organize = art_button(this, "CargoOrganizeButton", "短通用按钮2.png",
                                             "一键整理", {630, 723, 112, 49});
        organize->pressed.connect([weak] {
            XuhaiExpeditionDialog* d = weak.get();
            if (!d) return;
            // Deferred past the press. If organize_cargo returns false, neither a redraw nor a
            // save follows.
            d->call_deferred([weak] {
                XuhaiExpeditionDialog* dd = weak.get();
                if (!dd || !organize_cargo(dd->run_, dd->gear_->state())) return;
                dd->defer_storage_refresh();
                dd->checkpoint_run();
            });
        });
    }
    std::string hold_name = hold.get_string("name");
    loot_title(this, hold_name.empty() ? "飞舟货舱" : hold_name, 825, 695, 28);
    Vector2 cargo_at{375, 845};
    if (has_hold) {
        auto px = grid_pixel_size(cargo_grid, 68, 67);
        cargo_at = {static_cast<float>(std::floor(28 + (695 - px.first) / 2.0)), 845};
        draw_grid_cells(this, cargo_at, cargo_grid, 68, 67, -1, "CargoCell");
    } else {
        add_label(this, "NoCargoHint", "未装备货舱", {78, 950, 594, 96}, 24,
                  Color::from_html("#3f3122"), HAlign::Center, Color::from_html("#fbf1d6"), 2);
    }
    if (loot_mode) {
        // 21 reads at the default window; the line starts further left to hold it.
        add_art(this, "CargoSpiritStoneIcon", std::string(ART) + "资源图标/灵石.png",
                {497, 812, 25, 26});
        add_label(this, "CargoValueLabel",
                  "当前收获：" + compact(cargo_value(run_.get_array("cargo_items"),
                                                     run_.get_array("safe_items"))),
                  {524, 807, 186, 34}, 21, BORDER, HAlign::Left, Color::from_html("#f5ecd6"), 2);
    }
    if (has_hold) zone_of("CargoDropZone", "cargo", cargo_at, cargo_grid, 67, -1);

    // Close, and over it the discard strip a drag shows.
    TextureButton* close =
        art_button(this, "CloseStorageButton", "搜刮页/超长通用按钮1.png", "点击关闭", CLOSE_RECT);
    // Deferred as well, because closing brings up the map and gives up the page this button sits
    // on.
    close->pressed.connect([weak] {
        if (XuhaiExpeditionDialog* d = weak.get())
            d->call_deferred([weak] {
                if (XuhaiExpeditionDialog* dd = weak.get()) dd->close_storage();
            });
    });
    TextureButton* strip =
        art_button(this, "DiscardHint", "搜刮页/超长通用按钮2.png", "拖动到此处删除", CLOSE_RECT);
    // The strip is only a picture; the drop is taken by the zone placed over it. It stays hidden
    // until a drag begins.
    strip->mouse_filter = MouseFilter::Ignore;
    strip->set_meta(DISCARD_VISUAL, true);
    strip->hide();
    // The discard zone has no cells and answers before any search for a place, so the 0 x 0 grid
    // and the step of 1 do not matter. Its rect is set by hand on the next line, as such a grid
    // gives it no usable size.
    XuhaiLootDropZone* discard =
        zone_of("DiscardDropZone", "discard", CLOSE_RECT.position, {0, 0}, 1, -1);
    discard->set_rect(CLOSE_RECT);
    // It covers the close button, so it lets presses through until a drag begins.
    discard->mouse_filter = MouseFilter::Ignore;
    discard->set_meta(DISCARD_ZONE, true);
    // Matches the strip as just drawn, hidden. If a drag is active at the next frame, it then
    // counts as a change and the strip is shown.
    drag_seen_ = false;

    // The cards of the three grids.
    if (loot_mode)
        for (const Value& v : run_.get_array("loot_items")) {
            Dict item = v.as_dict();
            XuhaiLootDragItem* card =
                card_for(item, "loot", loot_at, loot_step, loot_step + 1, "LootItem_");
            // A redraw in the middle of a search discards the card with its magnifier, so the new
            // card gets one again. search_locked leaves out a card that no longer hides its item.
            if (item.get_string("instance_id") == search_item_ && card->search_locked) {
                auto* glass = add_art(card, "SearchMagnifier",
                                      std::string(ART) + "搜刮页/放大镜.png", {0, 0, 40, 40});
                glass->set_z_index(2);
            }
        }
    for (const Value& v : safe) card_for(v.as_dict(), "safe", safe_at, sstep, ssize, "SafeItem_");
    if (has_hold) {
        for (const Value& v : run_.get_array("cargo_items"))
            card_for(v.as_dict(), "cargo", cargo_at, 67, 68, "CargoItem_");
        if (auto* view = xuhai_gear::CargoGridViewport::attach(this, {40, 845}, cargo_grid.first,
                                                               cargo_grid.second, this))
            view->set_z_index(4);
    }
    // The box is synced before the save, so that the saved run carries its present contents.
    sync_active_loot_box(run_);
    checkpoint_run();
}

// Safe to request from within a card's or zone's signal, since the drawing itself happens in
// on_process.
void XuhaiExpeditionDialog::defer_storage_refresh() {
    storage_refresh_pending_ = true;
    set_process(true);
}

void XuhaiExpeditionDialog::checkpoint_run() {
    if (!game_) return;
    if (auto* run = game_->host().features.service<XuhaiRunService>())
        run->save_active_run(*game_, run_, true, true);
}

void XuhaiExpeditionDialog::on_storage_drop(const std::string& zone, const Dict& item,
                                            const std::string& from, std::pair<int, int> slot,
                                            std::pair<int, int> size, bool confirmed) {
    // The first pass may only ask for confirmation. The popup then calls this method again with
    // the same arguments and confirmed set, so handle_drop judges the move anew against the run as
    // it is by then.
    ZoneMove m = handle_drop(*gear_, run_, zone, item, from, slot, size, confirmed);
    if (m.needs_confirm) {
        std::string name = item.get_string("name", "该物品");
        // The authored text serves as the format string, so it has to hold one %s for the item's
        // name and no other specifier. The result is cut at 511 bytes.
        char body[512];
        std::snprintf(body, sizeof body, shell::authored_text("xuhai_gear.discard_confirm").c_str(),
                      name.c_str());
        auto weak = weak_ref<XuhaiExpeditionDialog>();
        confirm_popup("DiscardConfirmPopup", "丢弃物品", body,
                      [weak, zone, item, from, slot, size] {
                          if (XuhaiExpeditionDialog* d = weak.get())
                              d->on_storage_drop(zone, item, from, slot, size, true);
                      });
        return;
    }
    if (!m.tip.empty()) gear_->show_tip(m.tip, false);
    // A change to the loadout alone also counts: its cards are on this page too.
    if (m.changed || m.loadout_changed) {
        defer_storage_refresh();
        checkpoint_run();
    }
}

// Sends an item where a double click would want it: a find goes through store_loot, an item in the
// safe box goes to the hold, and one in the hold goes to the safe box.
void XuhaiExpeditionDialog::storage_quick_move(const Dict& item, const std::string& from) {
    Dict& state = gear_->state();
    ZoneMove m = from == "loot"   ? store_loot(run_, state, item, from)
                 : from == "safe" ? store_in_zone(run_, state, item, from, "cargo")
                                  : store_in_zone(run_, state, item, from, "safe");
    if (!m.tip.empty()) gear_->show_tip(m.tip, false);
    if (m.changed) {
        defer_storage_refresh();
        checkpoint_run();
    }
}

// Called when a box is opened and again after each item, which makes the search run through the
// box until start_next_loot_search reports nothing more to start. The looping sound is stopped at
// that point.
void XuhaiExpeditionDialog::start_search() {
    search_item_.clear();
    SearchStart s = start_next_loot_search(run_, gear_->state());
    if (!s.started) {
        if (auto* a = dynamic_cast<XuhaiSearchAudio*>(get_node(SEARCH_AUDIO_NAME)))
            a->stop_search();
        return;
    }
    search_audio()->play_clip("search");
    search_item_ = s.item_id;
    search_box_ = s.box_key;
    // Box key and serial are handed back when the time is up, so that the finish is matched with
    // this search and not with another.
    search_serial_ = s.serial;
    search_seconds_ = s.seconds;
    search_elapsed_ = 0;
    // The magnifier goes onto the card now being searched.
    if (auto* card = dynamic_cast<Control*>(get_node("LootItem_" + s.item_id)))
        if (!card->get_node("SearchMagnifier"))
            add_art(card, "SearchMagnifier", std::string(ART) + "搜刮页/放大镜.png", {0, 0, 40, 40})
                ->set_z_index(2);
    set_process(true);
}

void XuhaiExpeditionDialog::step_search(double delta) {
    if (search_item_.empty()) return;
    search_elapsed_ += delta;
    // The magnifier circles tightly about the hidden card's centre while it is searched:
    // one orbit in about 1.5 s, a radius of 3..8 so it stays over the card however small.
    if (auto* glass =
            dynamic_cast<Control*>(get_node("LootItem_" + search_item_ + "/SearchMagnifier"))) {
        auto* card = dynamic_cast<Control*>(glass->get_parent());
        Vector2 size = card->get_size();
        // Of the card's shorter side: 51 gives 2.8, raised to 3; 135 gives 7.4; 201 gives 11.1,
        // held at 8.
        float r = std::clamp(std::max(1.0f, std::min(size.x, size.y)) * 0.055f, 3.0f, 8.0f);
        double a = std::fmod(search_elapsed_ * 4.2, 6.283185307179586);
        Vector2 half = glass->get_size() / 2;
        glass->set_position({size.x / 2 - half.x + r * static_cast<float>(std::cos(a)),
                             size.y / 2 - half.y + r * static_cast<float>(std::sin(a))});
    }
    // The clock keeps running during a drag, so a search that ends meanwhile is revealed in the
    // first frame after the drop.
    if (search_elapsed_ < search_seconds_) return;
    SceneTree* tree = get_tree();
    if (tree && tree->gui().is_drag_active()) return;  // the reveal waits for the drop
    // The id is put aside and the member cleared before the redraw below, so draw_storage hangs no
    // magnifier on the item just found.
    std::string id = search_item_;
    search_item_.clear();
    SearchFinish f = finish_loot_search_item(run_, search_box_, id, search_serial_, gear_->rng());
    if (f.done && f.found) {
        search_audio()->play_clip(reward_kind(f.quality));
        draw_storage();
        // The reveal: the found item's icon pops back to its size (a rare find's card gleams
        // from its drawing on).
        if (auto* icon = dynamic_cast<Control*>(get_node("LootItem_" + id + "/Icon"))) {
            // The icon was given its centre as pivot by layout_icon, so it shrinks from 1.5
            // towards its middle. It is looked up after the redraw, because the earlier card has
            // been replaced.
            icon->set_scale({1.5f, 1.5f});
            if (TweenRef t = create_tween(icon))
                t->tween_property(icon, "scale", Vector2{1, 1}, 0.18)
                    .set_trans(Transition::Quad)
                    .set_ease(Ease::Out);
        }
    }
    // The finished search is released whether or not anything was found, and only then is the next
    // one asked for.
    release_loot_search(run_);
    start_search();
}

void XuhaiExpeditionDialog::sync_discard_strip() {
    SceneTree* tree = get_tree();
    bool dragging = tree && tree->gui().is_drag_active();
    // Acts only when a drag begins or ends; in all other frames the walk over the children is
    // skipped.
    if (dragging == drag_seen_) return;
    drag_seen_ = dragging;
    for (int i = 0; i < get_child_count(); ++i) {
        auto* c = dynamic_cast<Control*>(get_child(i));
        if (!c) continue;
        if (c->has_meta(DISCARD_VISUAL)) c->set_visible(dragging);
        if (c->has_meta(DISCARD_ZONE))
            c->mouse_filter = dragging ? MouseFilter::Stop : MouseFilter::Ignore;
    }
}

// Null if the field holds no dialog, and also if the one it holds is of another type.
XuhaiExpeditionDialog* expedition_dialog(shell::GameHost& game) {
    return dynamic_cast<XuhaiExpeditionDialog*>(game.dialogs().dialog(XUHAI_DIALOG_FIELD));
}

// An expedition dialog already open is returned as it is, with its run. A dialog of another type
// in the same field is closed first to make room.
XuhaiExpeditionDialog* open_expedition_dialog(shell::GameHost& game) {
    if (XuhaiExpeditionDialog* d = expedition_dialog(game)) return d;
    if (Node* other = game.dialogs().dialog(XUHAI_DIALOG_FIELD))
        game.dialogs().close_dialog_node(other);
    auto made = std::make_unique<XuhaiExpeditionDialog>();
    XuhaiExpeditionDialog* raw = made.get();
    // Set up before it is handed over, so that the dialog already has its game when the stack
    // opens it.
    raw->setup(&game);
    // Ownership passes to the dialog stack here. If the stack refuses, the raw pointer must not be
    // used any more, and the caller gets null.
    if (!game.dialogs().open_dialog(XUHAI_DIALOG_FIELD, std::move(made))) return nullptr;
    return raw;
}

}  // namespace veltmar::xuhai_gear
