/*
 * Builds the warehouse dialog: a header, two summary cells and a scrolling list with a card for
 * each warehouse definition. The figures are read from the roster state while the controls are
 * built and aren't updated in place. A successful upgrade therefore refreshes the resource display
 * and opens the dialog anew without its reveal. The button callbacks hold weak references to the
 * controls they act on, so a press after one is gone does nothing.
 */
#include <algorithm>
#include <cstdio>

#include "engine/containers.h"
#include "facilities/facility_module.h"
#include "facilities/sect_facility_dialog.h"
#include "facilities/spirit_product_dialog.h"
#include "facilities/warehouse_rules.h"
#include "sect/roster_rules.h"
#include "shell/game_host.h"
#include "shell/host.h"
#include "ui/button_feedback.h"
#include "ui/dialog_stack.h"
#include "ui/node_util.h"
#include "ui/resource_value_rules.h"
#include "ui/widget_factory.h"

namespace veltmar::facilities {

namespace {

// The panel less its side margins of 28 each leaves 620, exactly the card width, so these two
// sizes must change together.
constexpr Vector2 WAREHOUSE_PANEL_SIZE{676, 1020};
constexpr Vector2 WAREHOUSE_CARD_SIZE{620, 150};
constexpr Vector2 WAREHOUSE_BUTTON_SIZE{144, 70};
constexpr float STRIP_HEIGHT = 46;
// Dark ink on the pale cards: a paper rim keeps small strokes whole in the small window.
constexpr const char* PAPER_RIM = "#fbf1d6";

void rim(Label* l) {
    l->add_theme_color_override("font_outline_color", Color::from_html(PAPER_RIM));
    l->add_theme_constant_override("outline_size", 2);
}

// The parent owns the label; the returned pointer lets the caller name it or override its colours.
// The label ignores the mouse so that it doesn't take input meant for the controls around it.
Label* place_label(Control* parent, const std::string& text, Rect2 rect, int size,
                   HAlign align = HAlign::Left, const char* colour = "#2b2418") {
    auto l = ui::make_label(text, size, align);
    l->set_rect(rect);
    l->vertical_alignment = VAlign::Center;
    l->add_theme_color_override("font_color", Color::from_html(colour));
    rim(l.get());
    l->mouse_filter = MouseFilter::Ignore;
    return parent->add_child(std::move(l));
}

// The name expands and pushes the figure to the right edge, where its minimum width of 118 keeps
// room for it.
std::unique_ptr<PanelContainer> make_info_cell(const std::string& label, const std::string& value) {
    auto cell = std::make_unique<PanelContainer>();
    cell->set_custom_minimum_size({310, 48});
    cell->add_theme_stylebox_override(
        "panel", ui::make_style(Color::from_html("#fffaf0"), Color::from_html("#564832"), 3, 10));
    auto row = std::make_unique<HBoxContainer>();
    row->add_theme_constant_override("separation", 8);
    auto name = ui::make_label(label, 21, HAlign::Left);
    rim(name.get());
    name->size_flags_horizontal = SIZE_EXPAND_FILL;
    name->vertical_alignment = VAlign::Center;
    name->add_theme_color_override("font_color", Color::from_html("#2b2418"));
    row->add_child(std::move(name));
    auto figure = ui::make_label(value, 21, HAlign::Right);
    rim(figure.get());
    figure->set_name("Value");
    figure->set_custom_minimum_size({118, 0});
    figure->vertical_alignment = VAlign::Center;
    figure->add_theme_color_override("font_color", Color::from_html("#2f4935"));
    row->add_child(std::move(figure));
    cell->add_child(std::move(row));
    return cell;
}

// `id` refers to the string held by the pressed button's callback, and reopening closes the dialog
// that holds this button. Keep the reopening last and don't use `id` after it.
void press_upgrade(shell::GameHost& game, const std::string& id) {
    // A refused upgrade says nothing: its button was locked anyway.
    if (!upgrade_warehouse_card(game.host(), id)) return;
    game.refresh_resource_hud();
    open_warehouse_dialog(game, false);
}

}  // namespace

// Returns null for an unknown id, which the list builder skips. The card is a snapshot: level,
// cost and lock stay as built until the dialog is opened again.
std::unique_ptr<Control> make_warehouse_card(shell::GameHost& game, std::string_view id) {
    const WarehouseCardDefinition* def = warehouse_by_id(id);
    if (!def) return nullptr;
    Dict& state = game.host().roster.state;
    const int level = warehouse_level(state, id);
    const int64_t cost = warehouse_upgrade_cost(*def, level);
    // The headcount is asked for the level being bought, hence level + 1, while the cost is looked
    // up by the current level.
    const int64_t required = warehouse_unlock_required(*def, level + 1);
    const int64_t people = static_cast<int64_t>(sect::get_roster(game.host().roster).size());
    // Both the headcount and the jade must suffice; a missing jade entry counts as 0.
    const bool affordable = people >= required && state.get_int("aptitude_jade", 0) >= cost;

    auto card = std::make_unique<Panel>();
    card->set_name("WarehouseCard_" + def->id);
    card->set_meta("warehouse_id", Value(def->id));
    card->set_custom_minimum_size(WAREHOUSE_CARD_SIZE);
    card->set_size(WAREHOUSE_CARD_SIZE);
    card->mouse_filter = MouseFilter::Pass;
    card->size_flags_horizontal = SIZE_SHRINK_CENTER;
    card->add_theme_stylebox_override(
        "panel", ui::make_style(Color::from_html("#fffdf8"), Color::from_html("#393939"), 4, 10));
    auto strip = std::make_unique<Panel>();
    strip->set_name("TitleStrip");
    // The strip is inset by 4 on the left, top and right, the same as the card's border width, so
    // the border stays visible around it.
    strip->set_rect(Rect2(4, 4, WAREHOUSE_CARD_SIZE.x - 8, STRIP_HEIGHT));
    strip->mouse_filter = MouseFilter::Ignore;
    strip->add_theme_stylebox_override(
        "panel", ui::make_style(Color::from_html("#8f58f2"), Color::from_html("#8f58f2"), 0, 7));
    Control* s = card->add_child(std::move(strip));
    Label* title = place_label(s, def->name, Rect2(16, 0, 400, STRIP_HEIGHT), 29);
    title->set_name("NameLabel");
    // These overrides replace the dark ink and paper rim set by place_label, since the title
    // stands on the violet strip and not on the pale card.
    title->add_theme_color_override("font_color", Color::from_html("#ffffff"));
    title->add_theme_color_override("font_outline_color", Color::from_html("#22223a"));
    title->add_theme_constant_override("outline_size", 4);

    const float top = STRIP_HEIGHT + 10;
    place_label(card.get(), def->asset, Rect2(20, top, 300, 30), 22)->set_name("AssetLabel");
    char lv[24];
    std::snprintf(lv, sizeof lv, "lv%d", level);
    place_label(card.get(), lv, Rect2(320, top, 116, 30), 22, HAlign::Right)
        ->set_name("LevelLabel");
    Label* effect = place_label(card.get(), warehouse_effect_text(*def, level),
                                Rect2(20, top + 32, 416, 56), 21, HAlign::Left, "#4a3b29");
    effect->set_name("EffectLabel");
    effect->set_wrap(WrapMode::Word);

    // The button column starts at 620 - 20 - 144 = 456, which leaves 20 to the texts ending at
    // 436.
    const float column = WAREHOUSE_CARD_SIZE.x - 20 - WAREHOUSE_BUTTON_SIZE.x;
    // Centres the button below the strip: 46 + (150 - 46 - 70) / 2 = 63.
    float button_y =
        STRIP_HEIGHT + (WAREHOUSE_CARD_SIZE.y - STRIP_HEIGHT - WAREHOUSE_BUTTON_SIZE.y) / 2.0f;
    // Shown only when people are lacking, not when jade alone is short. The notice covers y 48 to
    // 74, so the button moves from 63 to 74 and ends at 144, still inside the card's 150. The
    // notice's centre, 430 + 98 = 528, is also the button's, 456 + 72.
    if (required > 0 && people < required) {
        char need[48];
        std::snprintf(need, sizeof need, "需宗门满%lld人", static_cast<long long>(required));
        place_label(card.get(), need, Rect2(column - 26, STRIP_HEIGHT + 2, 196, 26), 21,
                    HAlign::Center, "#8a2626")
            ->set_name("RequiredLabel");
        button_y = STRIP_HEIGHT + 28;
    }
    // Level 0 shows the definition's own action word, later levels the upgrade word, each with the
    // cost.
    const std::string caption =
        ui::cost_button_text(level == 0 ? def->action : "升级", "aptitude_jade", cost);
    std::unique_ptr<Button> button =
        affordable ? ui::make_primary_button(caption, WAREHOUSE_BUTTON_SIZE)
                   : ui::make_disabled_action_button(caption, WAREHOUSE_BUTTON_SIZE);
    button->set_name("UpgradeButton");
    button->add_theme_font_size_override("font_size", 21);
    button->set_position({column, button_y});
    button->set_disabled(!affordable);
    // The callback needs its own copy of the id, because the `id` parameter is only a view of the
    // caller's text.
    const std::string card_id = def->id;
    WeakRef<Control> game_ref = game.weak_ref<Control>();
    button->pressed.connect([game_ref, card_id] {
        // The cast is valid because the weak reference was taken from a GameHost.
        if (auto* g = static_cast<shell::GameHost*>(game_ref.get())) press_upgrade(*g, card_id);
    });
    card->add_child(std::move(button));
    return card;
}

void open_warehouse_dialog(shell::GameHost& game, bool animate_open) {
    ui::DialogStack& stack = game.dialogs();
    // An open warehouse dialog is closed first, so that a rebuild replaces it and doesn't stack a
    // second one under the same key.
    if (Node* open = stack.dialog("warehouse_dialog")) stack.close_dialog_node(open);
    Dict& state = game.host().roster.state;
    // Must run before the bonus total and the cards below read the warehouse state.
    ensure_warehouse(state);
    auto panel = ui::make_center_panel(WAREHOUSE_PANEL_SIZE);
    panel->set_name(WAREHOUSE_DIALOG);
    if (!animate_open) ui::set_meta_flag(panel.get(), "suppress_popup_reveal");
    Control* raw = panel.get();

    auto column = std::make_unique<VBoxContainer>();
    column->add_theme_constant_override("separation", 10);
    auto header = std::make_unique<HBoxContainer>();
    auto blank = std::make_unique<Control>();
    // Stands opposite the close button, so that the expanding title sits near the middle of the
    // header.
    blank->set_custom_minimum_size({66, 66});
    header->add_child(std::move(blank));
    auto title = ui::make_label("宗门宝库", 42, HAlign::Center);
    title->set_name("TitleLabel");
    title->size_flags_horizontal = SIZE_EXPAND_FILL;
    header->add_child(std::move(title));
    auto close = ui::make_close_button();
    close->set_name("CloseButton");
    // The stack is captured as a plain pointer and must outlive the dialog; the panel is held
    // weakly.
    ui::DialogStack* s = &stack;
    WeakRef<Control> weak = raw->weak_ref<Control>();
    close->pressed.connect([s, weak] {
        if (Control* d = weak.get()) s->close_dialog_with_effect(d);
    });
    header->add_child(std::move(close));
    column->add_child(std::move(header));

    auto cells = std::make_unique<HBoxContainer>();
    cells->add_theme_constant_override("separation", 0);
    auto jade = make_info_cell("现有宗门令", std::to_string(state.get_int("aptitude_jade", 0)));
    jade->set_name("JadeCell");
    jade->size_flags_horizontal = SIZE_EXPAND_FILL;
    cells->add_child(std::move(jade));
    auto gap = std::make_unique<Control>();
    gap->set_custom_minimum_size({10, 0});
    cells->add_child(std::move(gap));
    auto total =
        make_info_cell("宝库总加成", "悟性 +" + std::to_string(total_warehouse_bonus(state)));
    total->set_name("BonusCell");
    total->size_flags_horizontal = SIZE_EXPAND_FILL;
    cells->add_child(std::move(total));
    column->add_child(std::move(cells));

    auto scroll = make_facility_drag_scroll(game, raw);
    scroll->set_name("WarehouseScroll");
    scroll->set_custom_minimum_size({620, 800});
    scroll->size_flags_vertical = SIZE_EXPAND_FILL;
    auto list = std::make_unique<VBoxContainer>();
    list->set_name("WarehouseList");
    list->add_theme_constant_override("separation", 12);
    for (const WarehouseCardDefinition& def : warehouse_definitions())
        if (auto card = make_warehouse_card(game, def.id)) list->add_child(std::move(card));
    scroll->add_child(std::move(list));
    column->add_child(std::move(scroll));
    column->set_position({28, 20});
    // 676 - 56 = 620 wide and 1020 - 40 = 980 high, which gives equal margins of 28 at the sides
    // and 20 above and below.
    column->set_size(WAREHOUSE_PANEL_SIZE - Vector2{56, 40});
    raw->add_child(std::move(column));
    // Ownership passes to the stack here, after the panel is complete and its reveal flag is set.
    stack.open_dialog("warehouse_dialog", std::move(panel));
}

}  // namespace veltmar::facilities
