/*
 * Shows the spirit products in an overview dialog of cards and lets the player raise one through
 * an upgrade popup. No levels or counts are kept here: each draw reads the roster state again
 * through the rules functions, which also carry out the upgrade. A card's button opens the popup,
 * whose confirm button submits the upgrade. A success redraws the cards and closes the popup,
 * while a refusal with a tip redraws the popup's material counts and leaves it open. Both dialogs
 * belong to the dialog stack under fixed keys, so button handlers reach them through weak
 * references.
 */
#include "facilities/spirit_product_dialog.h"

#include <algorithm>
#include <cstdio>

#include "engine/layout.h"
#include "facilities/sect_facility_dialog.h"
#include "facilities/spirit_product_rules.h"
#include "items/fangshi_catalog.h"
#include "registry/item_detail_service.h"
#include "shell/game_host.h"
#include "shell/host.h"
#include "shell/host_persistence.h"
#include "ui/button_feedback.h"
#include "ui/dialog_stack.h"
#include "ui/dialog_template.h"
#include "ui/item_icon_atlas.h"
#include "ui/node_util.h"
#include "ui/popup_effect.h"
#include "ui/resource_value_rules.h"
#include "ui/secondary_popup.h"
#include "ui/text_styling.h"
#include "ui/ui_textures.h"

namespace veltmar::facilities {

namespace {

// Held counts and levels are thin digits on the paper: these read at 5 : 1 there.
constexpr const char* GAIN_GREEN = "#17703d";
// The increase stands alone on the card's paper: a deeper green reads there.
constexpr const char* INCREASE_GREEN = "#155229";
constexpr const char* HELD_RED = "#a82e29";
constexpr const char* QUANTITY_BROWN = "#574632";
constexpr const char* REFUSAL_RED = "#c4233e";
constexpr const char* MAXED_GREY = "#6f6658";
constexpr const char* CARD_INK = "#1c1a19";
constexpr Color DISABLED_TINT{0.62f, 0.62f, 0.62f, 1.0f};
// Five slots take 5 * 92 + 4 * 4 = 476 of the 492 units, leaving 8 on each side. A sixth would
// need 572, so MAX_SLOTS, the slot size and the content width have to change together.
constexpr float SLOT_WIDTH = 92, SLOT_GAP = 4, CONTENT_WIDTH = 492;
constexpr int MAX_SLOTS = 5;
constexpr Rect2 CARD_ICON_RECT{34, 40, 96, 96};
constexpr Rect2 SLOT_ICON_RECT{8, 8, 76, 76};

// The index counts from 0 but the layout's node names count from 1 with two digits: slot 0 is
// "MaterialSlot01".
std::string slot_name(int i) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "MaterialSlot%02d", i + 1);
    return buf;
}

// Read from the host at each call, so a changed relic collection shows at the next redraw.
double relic_bonus(shell::GameHost& game) {
    return game.host().people_host.relic_collection_effects().get_float("spirit_products");
}

// The level is a parameter rather than read from the state, which lets a card ask for the next
// level's output before the upgrade is made.
int64_t gain(shell::GameHost& game, std::string_view type, int level) {
    return items::spirit_product_gain(game.host().roster.state, std::string(type), level,
                                      relic_bonus(game), true);
}

// Looks the dialog up by its stack key each time instead of keeping a pointer, since it may have
// been closed in between. Callers must handle null.
Control* overview(shell::GameHost& game) {
    return to_control(game.dialogs().dialog("spirit_product_dialog"));
}

// The size set in the layout wins, and the fallback counts only when the theme reports none: with
// a fallback of 26, a label laid out at 24 stays at 24. A null control or one that is not a Label
// is passed over, so callers need not check first.
void style_label(Control* c, int fallback, const char* colour = CARD_INK) {
    auto* l = dynamic_cast<Label*>(c);
    if (!l) return;
    const int size = l->get_theme_font_size();
    ui::style_scene_label(l, size > 0 ? size : fallback, Color::from_html(colour),
                          Color::from_html(colour), 0);
}

// Dark ink on the grainy paper keeps its small strokes whole in the small window on a paper rim.
// A rich label of the layout in the card's ink.
RichTextLabel* rich_label(Control* owner, const char* path) {
    // A missing node or one of another type gives null, and callers skip that text.
    auto* l = dynamic_cast<RichTextLabel*>(owner->get_node(path));
    if (l) {
        l->add_theme_color_override("default_color", Color::from_html(CARD_INK));
        l->add_theme_font_override("normal_font", ui::ui_font());
    }
    return l;
}

// The text goes into the markup unescaped, so a square bracket in it could be read as a tag.
// Callers here pass only numbers and slashes.
std::string coloured(const std::string& text, const char* colour) {
    return std::string("[color=") + colour + "]" + text + "[/color]";
}

}  // namespace

// Answers true at the first product that is below the top level and has its materials. The level
// test comes first, so requirements are never asked for beyond the last level.
bool has_spirit_product_upgrade_available(shell::GameHost& game) {
    Dict& state = game.host().roster.state;
    for (const char* type : SPIRIT_PRODUCT_TYPE_SEQUENCE) {
        const int level = spirit_product_level(state, type);
        if (level < SPIRIT_PRODUCT_MAX_LEVEL &&
            has_material_requirements(spirit_product_material_requirements(state, type, level)))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------- the overview

void open_spirit_product_overview(shell::GameHost& game) {
    ui::DialogStack& stack = game.dialogs();
    // An overview that is already open is closed and built anew, so the key never stands for two
    // dialogs.
    if (Node* open = stack.dialog("spirit_product_dialog")) stack.close_dialog_node(open);
    LayoutResult scene = instance_layout(SPIRIT_PRODUCT_LAYOUT);
    // The as_control test also backs the static_cast below, which does no check of its own.
    if (!scene.ok || !scene.root || !scene.root->as_control()) {
        game.show_small_tip("宗门灵产场景加载失败", REFUSAL_RED);
        return;
    }
    std::unique_ptr<Control> dialog(static_cast<Control*>(scene.root.release()));
    dialog->set_name(SPIRIT_PRODUCT_PANEL);
    // Ownership moves to the stack in the open call, so the rest of the function works through
    // this plain pointer. It must not be used once that call has failed.
    Control* raw = dialog.get();
    auto* close = dynamic_cast<BaseButton*>(raw->get_node("CloseButton"));
    // The stack's open takes the pause, the layer and the reveal.
    if (!stack.open_dialog("spirit_product_dialog", std::move(dialog))) {
        game.show_small_tip("宗门灵产场景加载失败", REFUSAL_RED);
        return;
    }
    ui::fit_long_dialog_to_screen(stack.layout_service(), raw,
                                  Dict{{"resize_dialog", false},
                                       {"fit_frame_to_content", true},
                                       {"content_to_bottom_roll_gap", 50.0},
                                       {"bottom_roll_visual_top", 95.0},
                                       {"layout_close_button", true}});
    // The close button is checked only once the dialog is open. Without one the dialog is taken
    // down again through the stack, because the player would have no button to leave by.
    if (!close) {
        stack.close_dialog_node(raw);
        return;
    }
    // Only a button whose layout brought no texture gets the shared art.
    if (auto* t = dynamic_cast<TextureButton*>(close); t && !t->texture_normal)
        ui::apply_scene_texture_button(t, "dismiss_button");
    ui::layout_long_dialog_close_button(raw);
    // The handler holds the stack by plain pointer and the dialog by weak reference: the stack
    // must outlive the button, while the dialog may already be gone when the press arrives.
    ui::DialogStack* s = &stack;
    WeakRef<Control> weak = raw->weak_ref<Control>();
    ui::connect_pressed_once(close, [s, weak] {
        if (Control* d = weak.get()) s->close_dialog_with_effect(d);
    });
    if (auto* hint = dynamic_cast<Label*>(raw->get_node("HintLabel"))) {
        style_label(hint, 21, CARD_INK);
        paper_rim(hint);
        hint->horizontal_alignment = HAlign::Center;
    }
    populate_spirit_product_overview_cards(game);
    ui::prepare_buttons_in_tree(raw);
}

// Also called after a successful upgrade, when the overview may not be open; it then does nothing.
// Cards missing from the layout are skipped.
void populate_spirit_product_overview_cards(shell::GameHost& game) {
    Control* dialog = overview(game);
    Node* cards = dialog ? dialog->get_node("ProductCards") : nullptr;
    if (!cards) return;
    for (const char* type : SPIRIT_PRODUCT_TYPE_SEQUENCE)
        if (Control* card = to_control(cards->get_node(spirit_product_overview_card_name(type))))
            configure_spirit_product_overview_card(game, card, type);
}

// Runs again on the same card after an upgrade, so texts, tint and the disabled state are assigned
// for both the maxed and the normal case.
void configure_spirit_product_overview_card(shell::GameHost& game, Control* card,
                                            std::string_view type) {
    if (!card) return;
    Dict& state = game.host().roster.state;
    const int level = spirit_product_level(state, type);
    // At the top level next equals level, so the increase comes out as 0 instead of asking for a
    // level that does not exist.
    const int next = std::min(level + 1, SPIRIT_PRODUCT_MAX_LEVEL);
    const int64_t now = gain(game, type, level);
    // If the output were 120 now and 150 at the next level, the card would show +30. The floor at
    // 0 keeps a negative number from following the plus sign.
    const int64_t increase = std::max<int64_t>(0, gain(game, type, next) - now);
    const bool maxed = level >= SPIRIT_PRODUCT_MAX_LEVEL;
    card->set_meta("spirit_product_type", Value(std::string(type)));
    // The product's own first material stands for it.
    const std::string own_id = spirit_product_material_ids(type)[2];
    // An item without a tier entry gets the frame of tier 1.
    const Dict own = items::item_by_id(own_id);
    if (auto* frame = dynamic_cast<TextureRect*>(card->get_node("IconFrame")))
        frame->set_texture(ui::ItemFrameAtlas::texture_for_tier(own.get_int("tier", 1)));
    item_icon_at(game, card, own_id, CARD_ICON_RECT);
    if (auto* name = dynamic_cast<Label*>(card->get_node("NameLabel"))) {
        style_label(name, 26);
        name->horizontal_alignment = HAlign::Left;
        name->set_text(spirit_product_type_name(type));
    }
    if (auto* l = rich_label(card, "LevelLabel"))
        l->set_text("当前等级 Lv." + coloured(std::to_string(level), GAIN_GREEN));
    if (auto* l = rich_label(card, "IncomeLabel"))
        l->set_text("灵石产出 " + coloured(ui::formatted_resource_value(now), GAIN_GREEN) + "/月");
    if (auto* l = dynamic_cast<Label*>(card->get_node("UpgradeGainLabel"))) {
        style_label(l, 21, INCREASE_GREEN);
        paper_rim(l);
        l->set_text(maxed ? "已满级" : "+" + ui::formatted_resource_value(increase) + "/月");
    }
    auto* button = dynamic_cast<TextureButton*>(card->get_node("UpgradeButton"));
    if (!button) return;
    button->set_disabled(maxed);
    button->modulate = maxed ? DISABLED_TINT : Color(1, 1, 1, 1);
    if (auto* caption = dynamic_cast<Label*>(button->get_node("Label"))) {
        caption->set_text(maxed ? "满级" : "升级");
        const int size = caption->get_theme_font_size();
        ui::style_scene_label(caption, size > 0 ? size : 26, Color::from_html("#fff4be"),
                              Color::from_html("#000000"), 3);
    }
    // The button stays pressable when materials are short: the popup shows what is missing.
    WeakRef<Control> game_ref = game.weak_ref<Control>();
    // The handler outlives this call, so it keeps its own string; the view passed in may point at
    // text that is gone by then.
    const std::string id(type);
    ui::connect_pressed_once(button, [game_ref, id] {
        auto* g = static_cast<shell::GameHost*>(game_ref.get());
        if (g && !id.empty()) open_spirit_product_upgrade_dialog(*g, id);
    });
}

// ---------------------------------------------------------------- the upgrade popup

void open_spirit_product_upgrade_dialog(shell::GameHost& game, const std::string& type) {
    Dict& state = game.host().roster.state;
    const auto& seq = SPIRIT_PRODUCT_TYPE_SEQUENCE;
    // An unknown type is dropped without a tip, before any rule is asked about it.
    if (std::find_if(seq.begin(), seq.end(), [&](const char* t) { return type == t; }) == seq.end())
        return;
    const std::string name = spirit_product_type_name(type);
    if (spirit_product_level(state, type) >= SPIRIT_PRODUCT_MAX_LEVEL) {
        game.show_small_tip(name + "已达最高等级", MAXED_GREY);
        return;
    }
    ui::DialogStack& stack = game.dialogs();
    // The popup uses the general notice key, so whatever notice is open gives way to it.
    if (Node* old = stack.dialog("notice_dialog")) stack.close_dialog_node(old);
    ui::SecondaryPopup::register_layout_type();
    LayoutResult scene = instance_layout(SPIRIT_PRODUCT_UPGRADE_LAYOUT);
    auto* popup =
        scene.ok && scene.root ? dynamic_cast<ui::SecondaryPopup*>(scene.root.get()) : nullptr;
    Control* root = stack.root_layer();
    // Both failures are caught before the pause begins, so a popup that did not load leaves no
    // pause behind.
    if (!popup || !root) {
        game.show_small_tip("升级弹窗加载失败", REFUSAL_RED);
        return;
    }
    // Has to come before the z index is set, because the layer asked for there is the one of the
    // current pause.
    stack.begin_dialog_pause(true);
    // Two smart pointers hold the popup until the release on the next line; without that release
    // it would be deleted twice.
    std::unique_ptr<ui::SecondaryPopup> owned(popup);
    (void)scene.root.release();
    owned->set_name(type + "UpgradeDialog");
    if (ThemeRef theme = stack.host().game_theme()) owned->theme = theme;
    owned->top_level = true;
    owned->set_z_index(stack.dialog_layer_for_current_pause());
    // The key is registered while owned still holds the popup; after the move into the tree owned
    // is null and only popup may be used.
    stack.set_dialog("notice_dialog", owned.get());
    root->add_child(std::move(owned));
    popup->configure("升级" + name, 260);
    popup->center_on({750, 1334});
    if (Label* hint = popup->dismiss_hint()) hint->hide();
    configure_spirit_product_upgrade_materials(game, popup, type);
    WeakRef<Control> game_ref = game.weak_ref<Control>();
    WeakRef<Control> weak = popup->weak_ref<Control>();
    if (auto* confirm = dynamic_cast<BaseButton*>(popup->get_node("ContentRoot/ConfirmButton")))
        ui::connect_pressed_once(confirm, [game_ref, weak, type] {
            // Either the game or the popup may be gone when the press arrives, and then nothing is
            // submitted.
            auto* g = static_cast<shell::GameHost*>(game_ref.get());
            if (g && weak.valid()) submit_spirit_product_upgrade(*g, type, weak.get());
        });
    if (auto* cancel = dynamic_cast<BaseButton*>(popup->get_node("ContentRoot/CancelButton"))) {
        ui::DialogStack* s = &stack;
        ui::connect_pressed_once(cancel, [s, weak] {
            if (Control* p = weak.get()) s->close_dialog_with_effect(p);
        });
    }
    // Light words on the buttons' art hold on a dark rim.
    for (const char* path : {"ContentRoot/ConfirmButton/Label", "ContentRoot/CancelButton/Label"})
        if (auto* l = dynamic_cast<Label*>(popup->get_node(path))) {
            // Must run before the two overrides: style_label passes the text's own colour and a 0
            // as the outline arguments, which would replace the dark rim if it came later.
            style_label(l, 27, "#ffffff");
            l->add_theme_color_override("font_outline_color", Color::from_html("#27160f"));
            l->add_theme_constant_override("outline_size", 3);
        }
    ui::prepare_buttons_in_tree(popup);
    ui::play_popup_reveal(popup);
}

// Fills the popup when it opens and again after a refused upgrade, so the counts shown match the
// state the refusal was based on.
void configure_spirit_product_upgrade_materials(shell::GameHost& game, Control* dialog,
                                                std::string_view type) {
    if (!dialog) return;
    Dict& state = game.host().roster.state;
    const auto list =
        spirit_product_material_requirements(state, type, spirit_product_level(state, type));
    const int n = std::min<int>(static_cast<int>(list.size()), MAX_SLOTS);
    // Centres the row for the number of slots in use. Three slots are 3 * 92 + 2 * 4 = 284 wide
    // and start at (492 - 284) / 2 = 104, with the next ones at 200 and 296. The max keeps an
    // empty list from counting a negative gap.
    const float width = n * SLOT_WIDTH + std::max(0, n - 1) * SLOT_GAP;
    const float start = (CONTENT_WIDTH - width) / 2;
    for (int i = 0; i < MAX_SLOTS; ++i) {
        Control* slot = to_control(dialog->get_node("ContentRoot/" + slot_name(i)));
        if (!slot) continue;
        // Unused slots are hidden rather than removed, so a later call can show them again.
        slot->set_visible(i < n);
        if (i >= n) continue;
        const MaterialRequirement& r = list[i];
        // Only x is computed; the height stays as the layout placed it.
        slot->set_position({start + i * (SLOT_WIDTH + SLOT_GAP), slot->get_position().y});
        slot->set_meta("definition_id", Value(r.definition_id));
        if (auto* frame = dynamic_cast<TextureRect*>(slot->get_node("Frame")))
            frame->set_texture(ui::ItemFrameAtlas::texture_for_tier(r.tier));
        item_icon_at(game, slot, r.definition_id, SLOT_ICON_RECT);
        if (auto* name = dynamic_cast<Label*>(slot->get_node("NameLabel"))) {
            style_label(name, 18, CARD_INK);
            // The layout's 18 reads under 12 px at the default window.
            name->add_theme_font_size_override("font_size",
                                               std::max(21, name->get_theme_font_size()));
            paper_rim(name);
            name->set_text(r.name.empty() ? "升级材料" : r.name);
        }
        // Holding exactly the needed amount counts as enough: 5/5 shows a green 5, while 3/5 shows
        // a red 3.
        if (auto* count = rich_label(slot, "CountLabel"))
            count->set_text(
                "[center]" +
                coloured(std::to_string(r.held), r.held >= r.quantity ? GAIN_GREEN : HELD_RED) +
                coloured("/" + std::to_string(r.quantity), QUANTITY_BROWN) + "[/center]");
    }
}

void submit_spirit_product_upgrade(shell::GameHost& game, const std::string& type,
                                   Control* dialog) {
    Dict& state = game.host().roster.state;
    // The qualified call with two arguments picks the rules' overload, which decides and applies
    // the upgrade. This function only shows the outcome.
    const SpiritProductUpgrade r = facilities::submit_spirit_product_upgrade(state, type);
    if (!r.ok) {
        // A refusal without a tip changes nothing on screen. In both cases the popup stays open.
        if (!r.tip.empty()) {
            configure_spirit_product_upgrade_materials(game, dialog, type);
            game.show_small_tip(r.tip, REFUSAL_RED);
        }
        return;
    }
    // The rule counted the metric in the state; the task shortcut follows it.
    refresh_task_shortcut(game);
    // From here on each view that depends on the spent materials or the new level is redrawn from
    // the changed state before the popup closes.
    game.refresh_resource_hud();
    populate_spirit_product_overview_cards(game);
    redraw_open_treasury(game);
    if (dialog) game.dialogs().close_dialog_node(dialog);
    game.show_small_tip(r.tip, "#3e916d");
}

}  // namespace veltmar::facilities
