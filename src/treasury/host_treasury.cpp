/*
 * Opens the treasury dialog over the game, refreshes it, and supplies the item icons, quality
 * frames and page unlock popup that go with it. Opening loads a layout, hands its root to the
 * dialog stack and keeps a weak reference in TreasuryFields; later calls find the dialog through
 * that reference. The root's type decides the path: a TreasuryDialog sets itself up, while another
 * Control is filled by the older slot view. A hidden copy can also be built and drawn before the
 * first open. Item data comes from the roster state, so code that changes it calls
 * populate_inventory_dialog() afterwards to bring an open treasury up to date.
 */
#include "treasury/host_treasury.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "engine/coroutine.h"
#include "engine/layout.h"
#include "engine/scene_tree.h"
#include "engine/screen_ahead.h"
#include "engine/widgets.h"
#include "items/fangshi_catalog.h"
#include "items/fangshi_rules.h"
#include "items/xuhai_item_catalog.h"
#include "registry/expedition_screen.h"
#include "shell/game_host.h"
#include "treasury/inventory_slot_view.h"
#include "treasury/item_detail_rules.h"
#include "treasury/treasury_dialog.h"
#include "treasury/treasury_rules.h"
#include "ui/button_feedback.h"
#include "ui/dialog_stack.h"
#include "ui/item_icon_atlas.h"
#include "ui/node_util.h"
#include "ui/notice_dialog.h"
#include "ui/popup_effect.h"
#include "ui/resource_value_rules.h"
#include "ui/secondary_popup.h"
#include "ui/text_styling.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"
#include "ui/window_layout_service.h"
#include "xuhai_gear/xuhai_gear_service.h"

namespace veltmar::treasury {

using ui::set_meta_flag;

// One record in the host's feature store, shared with the slot view. It is not tied to a dialog,
// so the icon cache, the chosen tab and the last blessing value outlast a closed treasury.
TreasuryFields& treasury_fields(shell::GameHost& game) {
    return game.host().features.fields<TreasuryFields>();
}

// ---------------------------------------------------------------- the treasury

Control* inventory_dialog_node(shell::GameHost& game) {
    // A dialog queued for deletion still exists for a while, so a non-null pointer is not enough.
    // Treating it as closed keeps callers from refreshing or closing a treasury that is already on
    // its way out.
    Control* d = treasury_fields(game).dialog.get();
    return d && ui::is_live(d) && !d->is_queued_for_deletion() ? d : nullptr;
}

// Null has two meanings here: no treasury is open, or the open one has a plain root drawn by the
// slot view. Callers that must tell them apart ask inventory_dialog_node() next, as
// populate_inventory_dialog() does.
TreasuryDialog* inventory_dialog(shell::GameHost& game) {
    return dynamic_cast<TreasuryDialog*>(inventory_dialog_node(game));
}

void open_inventory_dialog(shell::GameHost& game) {
    // The entry check belongs to this overload alone; a caller that passes its own layout to the
    // other one skips it. The dialog type is registered before the layout is instanced, so that
    // the root can be built as a TreasuryDialog.
    if (!game.feature_entry_allowed("warehouse")) return;
    TreasuryDialog::register_layout_type();
    open_inventory_dialog(game, instance_layout(TREASURY_LAYOUT));
}

void open_inventory_dialog(shell::GameHost& game, LayoutResult scene) {
    ui::DialogStack& stack = game.dialogs();
    // Reopening replaces the dialog rather than stacking a second one. The old one closes before
    // the new layout is checked, so a layout that fails to load leaves no treasury open.
    if (Control* old = inventory_dialog_node(game)) stack.close_dialog_node(old);
    items::ensure_state(game.host().roster.state);
    // The root's type is tested while the layout result still owns it. Only after the test is
    // ownership released, so a root of the wrong type is still freed along with the result on the
    // early return.
    auto* root = dynamic_cast<Control*>(scene.root.get());
    if (!scene.ok || !root) {
        std::fprintf(stderr, "treasury: layout %s unavailable (%s)\n", TREASURY_LAYOUT,
                     scene.reason.c_str());
        return;
    }
    std::unique_ptr<Control> owned(static_cast<Control*>(scene.root.release()));
    if (ThemeRef theme = game.game_theme()) owned->theme = theme;
    owned->set_rect({0, 0, 750, 1334});
    // The stack takes ownership here, and from this point only the returned pointer is used. On
    // null, the weak reference is left alone and nothing is drawn.
    Control* dialog = stack.open_dialog("inventory_dialog", std::move(owned));
    if (!dialog) return;
    // The first modal level: the overlay stays, see-through, and a tap on it closes nothing.
    if (stack.depth() == 1)
        if (ColorRect* overlay = stack.dialog_overlay()) {
            overlay->color = Color(0, 0, 0, 0);
            set_meta_flag(overlay, "block_without_dismiss");
        }
    // Stored before the contents are built, so from here on inventory_dialog() and
    // populate_inventory_dialog() find the new dialog, even when called during its setup.
    treasury_fields(game).dialog = dialog->weak_ref<Control>();
    if (auto* treasury = dynamic_cast<TreasuryDialog*>(dialog))
        treasury->setup(game);
    else
        draw_inventory_slot_view(game, dialog);
    // The reveal starts last, when the contents are already in place.
    ui::play_popup_reveal(dialog);
}

namespace {

// The main screen's first frames and its own drawing ahead go before the hidden treasury.
constexpr int TREASURY_AHEAD_AFTER_FRAMES = 3;
constexpr const char* TREASURY_AHEAD_NAME = "TreasuryDrawnAhead";

// Runs as a task spread over several frames: wait for the main screen, wait for other drawing
// ahead, build a full treasury, hold it until it is drawn. The stack is not involved and
// TreasuryFields::dialog is not set, so the copy does not count as an open treasury.
Task<void> draw_treasury_ahead(shell::GameHost* game) {
    SceneTree* tree = game->get_tree();
    WaitClock clock;
    clock.process_always = true;
    for (int i = 0; i < TREASURY_AHEAD_AFTER_FRAMES; ++i) co_await next_frame(clock);
    // Waits its turn, so that this copy is not built while another screen is still being drawn
    // ahead.
    co_await wait_until([tree] { return !tree->ahead().busy(); }, clock);
    // Things may have changed during the waits. If the player has left the main screen or has
    // already opened the treasury, the copy would bring no gain, so the task ends before building
    // anything.
    if (game->host().screen_mode != ScreenMode::MAIN || inventory_dialog_node(*game)) co_return;
    TreasuryDialog::register_layout_type();
    LayoutResult scene = instance_layout(TREASURY_LAYOUT);
    // Only a real TreasuryDialog is worth preparing; the slot view is not drawn ahead. This test
    // is also what allows the static_cast on the held node further down.
    if (!scene.ok || !dynamic_cast<TreasuryDialog*>(scene.root.get())) co_return;
    std::unique_ptr<Control> owned(static_cast<Control*>(scene.root.release()));
    if (ThemeRef theme = game->game_theme()) owned->theme = theme;
    owned->set_name(TREASURY_AHEAD_NAME);
    owned->set_rect({0, 0, 750, 1334});
    // Beside the game's scene, not in it: a search of the screens by name never finds the
    // hidden copy's buttons. Let go once drawn, or with the task (its game gone first).
    ScreenAhead ahead;
    auto* copy = static_cast<TreasuryDialog*>(ahead.hold_under(tree->root(), std::move(owned)));
    copy->setup(*game);
    // Signalled after setup(), so that the wait below concerns the finished contents and not an
    // empty root.
    ahead.built();
    // The wait ends when the copy is drawn or when its screen has gone, so a lost screen cannot
    // hold the task forever. The lambda may refer to the local holder because the coroutine's
    // frame keeps it alive across the suspension; leaving the function then releases the copy.
    co_await wait_until([&ahead] { return !ahead.screen() || ahead.drawn(); }, clock);
}

}  // namespace

// Does nothing without a scene tree or with drawing ahead switched off, so the first open then
// simply builds the treasury itself.
void draw_inventory_dialog_ahead(shell::GameHost& game) {
    SceneTree* tree = game.get_tree();
    if (!tree || !tree->ahead().enabled()) return;
    // The game's own task: it ends with the game (a restart makes another), and so does the
    // copy it made.
    spawn(&game, draw_treasury_ahead(&game));
}

void open_inventory_dialog_for_prep(shell::GameHost& game, Node* prep_screen) {
    open_inventory_dialog(game);
    // The link to the preparation screen is made after the ordinary setup. With no treasury open,
    // or with the plain slot view, there is nothing to link and the call is skipped.
    if (TreasuryDialog* d = inventory_dialog(game)) d->setup_xuhai_prep(game, prep_screen);
}

namespace {

// Working records standing in for the preparation screen's own.
class PrepStandIn : public Node, public registry::XuhaiPrepScreen {
  public:
    explicit PrepStandIn(Dict records) : Node("XuhaiPrepStandIn"), records_(std::move(records)) {}
    Dict& prep_records() override { return records_; }
    // Counts redraws in the records instead of painting. Two calls on fresh records leave "draws"
    // at 2, which a test can read back. A deferred refresh adds nothing to the count.
    void draw_prep() override { records_.set("draws", records_.get_int("draws") + 1); }
    void defer_prep_refresh() override {}
    void show_prep_notice(const std::string& text) override {
        std::fprintf(stderr, "treasury: preparation notice: %s\n", text.c_str());
    }

  private:
    Dict records_;
};

}  // namespace

void open_inventory_dialog_with_prep_stand_in(shell::GameHost& game, const Dict& records) {
    ui::DialogStack& stack = game.dialogs();
    Control* root = stack.root_layer();
    if (!root) return;
    if (Node* old = root->get_node("XuhaiPrepStandIn")) {
        old->set_name("XuhaiPrepStandIn_retired");
        old->queue_free();
    }
    Dict work = holder_from_state(game.host().roster.state);
    // Given records override the holder built from the state, key by key, and keys not given keep
    // the state's version. Values are duplicated so that the treasury's edits do not write back
    // into the caller's Dict. "item_detail_source" is set after the loop, so a record of that name
    // cannot replace it.
    for (const auto& [k, v] : records) work.set(k, v.duplicate(true));
    work.set("item_detail_source", "xuhai_prep");
    Node* prep = root->add_child(std::make_unique<PrepStandIn>(work));
    open_inventory_dialog_for_prep(game, prep);
}

void set_exploration_screen(shell::GameHost& game, Node* screen) {
    // A node that does not implement the exploration interface is stored as none, just like null,
    // so a non-empty reference was checked for that interface when it was set.
    treasury_fields(game).exploration_screen =
        screen && dynamic_cast<registry::XuhaiExplorationScreen*>(screen) ? screen->weak_ref<Node>()
                                                                          : WeakRef<Node>();
}

void watch_blessing(shell::GameHost& game) {
    auto& fields = treasury_fields(game);
    bool on = items::blessing_active(game.host().roster.state);
    // Acts on the change only. With the blessing going off, on, on, off over four frames, the
    // dialog is refreshed on the second and fourth. The new value is stored even when no treasury
    // is open, so that change is not replayed later.
    if (on == fields.blessing_seen) return;
    fields.blessing_seen = on;
    if (TreasuryDialog* d = inventory_dialog(game)) d->refresh_blessing();
}

void populate_inventory_dialog(shell::GameHost& game) {
    // The two kinds of dialog refresh differently: a TreasuryDialog updates itself, another root
    // is redrawn by the slot view. With no treasury open this does nothing, so callers need not
    // check first.
    if (TreasuryDialog* d = inventory_dialog(game))
        d->refresh_treasury();
    else if (Control* other = inventory_dialog_node(game))
        draw_inventory_slot_view(game, other);
}

// ---------------------------------------------------------------- icons

TextureRef inventory_icon_texture(shell::GameHost& game, const Dict& d) {
    // Sources are tried from the most specific to the most general: dusty goods, the facility
    // atlas, expedition loot, the cache, formation stones, equipment art, and last an image path.
    // Null means that no art was found, and fill_item_icon() then draws a glyph.
    std::string cat = d.get_string("category");
    // Dusty goods first: two of one definition may show different display tiers.
    if (cat == "dusty_item") return ui::DustyItemAtlas::texture(item_display_tier(d));
    if (TextureRef t = ui::FacilityIconAtlas::for_item(d)) return t;
    auto* gear = game.host().features.service<xuhai_gear::XuhaiGearService>();
    // Expedition loot is no catalogue item: the gear feature draws it from its own sheets
    // and keeps its own cache (its picture follows the record's quality and footprint).
    std::string any_id = d.get_string("definition_id", d.get_string("id"));
    // rfind with position 0 is a prefix test: "loot_ring" matches, "old_loot_ring" does not. A
    // record counts as loot by its kind or by its id, and "id" stands in when "definition_id" is
    // absent.
    bool loot = d.get_string("inventory_kind") == "xuhai_loot" || any_id.rfind("loot_", 0) == 0;
    if (loot) return gear ? gear->loot_icon_texture(d) : nullptr;
    // Unlike the loot test, the cache key takes no fallback id. A definition without
    // "definition_id" is looked up afresh on each call and not stored, otherwise all such items
    // would share one picture under the empty key.
    std::string id = d.get_string("definition_id");
    auto& cache = treasury_fields(game).icon_cache;
    if (!id.empty())
        if (auto it = cache.find(id); it != cache.end()) return it->second;
    TextureRef found;
    if (cat == "formation_stone")
        found = ui::FormationStoneAtlas::texture(d.get_int("icon_index", 1));
    if (!found && gear) found = gear->equipment_icon_texture(d);
    if (!found) {
        std::string path = inventory_icon_path(d);
        if (!path.empty()) found = ui::load_ui_image(path);
    }
    // Only a found texture is cached, so an item without art is tried again on the next call. The
    // key is the definition id alone, which is why items whose picture varies within one
    // definition must return before this point.
    if (found && !id.empty()) cache.emplace(id, found);
    return found;
}

// Adds a new "Icon" child on each call and does not look for an earlier one, so a caller that
// redraws must retire the old icon first.
void fill_item_icon(shell::GameHost& game, Control* owner, const Dict& d, Rect2 rect, bool turned) {
    if (!owner) return;
    auto icon = std::make_unique<TextureRect>();
    icon->set_name("Icon");
    icon->mouse_filter = MouseFilter::Ignore;
    icon->ignore_texture_size = true;
    icon->stretch_mode = StretchMode::KeepAspectCentered;
    TextureRef tex = inventory_icon_texture(game, d);
    icon->set_texture(tex);
    if (turned && tex) {
        // A quarter turn about the centre: the rect swaps its sides.
        Vector2 c = rect.position + rect.size * 0.5f;
        // For a rect at 0,0 of 100 by 200 the centre is 50,100. The icon gets -50,50 with size 200
        // by 100 and pivot 100,50; a quarter turn (pi/2 radians) about that pivot covers the
        // original 100 by 200 again.
        icon->set_rect({c.x - rect.size.y / 2, c.y - rect.size.x / 2, rect.size.y, rect.size.x});
        icon->set_pivot_offset({rect.size.y / 2, rect.size.x / 2});
        icon->set_rotation(1.5707964f);
    } else {
        icon->set_rect(rect);
    }
    TextureRect* raw = owner->add_child(std::move(icon));
    if (tex) return;
    // No art: the first character of the name on the tier's colour.
    std::string name = d.get_string("name", "?");
    // Counts the bytes of the first UTF-8 character: continuation bytes have 10 as their top bits.
    // For "宝" the length grows from 1 to 3, for "A" it stays 1. Cutting inside a character would
    // leave invalid text.
    size_t len = 1;
    while (len < name.size() && (static_cast<unsigned char>(name[len]) & 0xC0) == 0x80) ++len;
    auto glyph = std::make_unique<Label>(name.substr(0, len));
    glyph->set_name("IconGlyph");
    glyph->set_rect({{0, 0}, rect.size});
    // The size follows the shorter side: 112 by 112 gives 61, a side of 20 gives 11 and is raised
    // to 14, and sides from about 117 upwards stop at 64.
    int size =
        static_cast<int>(std::clamp(std::min(rect.size.x, rect.size.y) * 0.55f, 14.0f, 64.0f));
    // Light on a dark rim, readable on every quality frame, the white ones included.
    ui::style_scene_label(glyph.get(), size, Color::from_html("#fff8df"),
                          Color::from_html("#221b14"), 3);
    glyph->horizontal_alignment = HAlign::Center;
    glyph->vertical_alignment = VAlign::Center;
    raw->add_child(std::move(glyph));
}

void apply_quality_frame(Control* owner, const std::string& quality, bool darkened) {
    if (!owner) return;
    // A negative index is raised to 0, so such a quality gets the first frame. Frames and tiers
    // count from 1, hence the index + 1 here and in the fallback colour.
    int index = std::max(0, items::equipment_quality_index(quality));
    TextureRef frame = ui::ItemFrameAtlas::texture_for_quality(Value(quality), index + 1);
    auto rect = std::make_unique<TextureRect>();
    rect->set_name("QualityFrame");
    rect->mouse_filter = MouseFilter::Ignore;
    rect->ignore_texture_size = true;
    rect->stretch_mode = StretchMode::Scale;
    rect->set_rect({{0, 0}, owner->get_size()});
    TextureRect* raw = owner->add_child(std::move(rect));
    // Placed as the first child, so that an icon or label already on the owner is drawn over the
    // frame.
    owner->move_child(raw, 0);
    if (frame) {
        raw->set_texture(frame);
    } else {
        auto panel = std::make_unique<Panel>();
        panel->set_name("ArtFallback");
        panel->mouse_filter = MouseFilter::Ignore;
        panel->set_full_rect();
        Color edge = Color::from_html(item_tier_color(Dict{{"tier", index + 1}}).c_str());
        panel->add_theme_stylebox_override("panel",
                                           ui::make_style(Color::from_html("#3a2c1c"), edge, 3, 6));
        raw->add_child(std::move(panel));
    }
    // Dims the frame node, not the owner, so the owner's other children keep their brightness.
    if (darkened) raw->modulate = Color(0.6f, 0.6f, 0.6f, 1);
}

// ---------------------------------------------------------------- the page unlock popup

namespace {

// The "notice_dialog" slot is shared with other popups. Checking the node's name as well keeps
// confirm_inventory_upgrade() from closing some other notice that has taken the slot.
ui::SecondaryPopup* unlock_popup(shell::GameHost& game) {
    auto* p = dynamic_cast<ui::SecondaryPopup*>(game.dialogs().dialog("notice_dialog"));
    return p && p->get_name() == "InventoryUpgradeDialog" && !p->is_queued_for_deletion() ? p
                                                                                          : nullptr;
}

Label* body(ui::SecondaryPopup* popup, const std::string& name, const std::string& text, Rect2 r,
            Color colour = Color::from_html("#3b2a14")) {
    Label* l = popup->add_body_label(name, text, r, HAlign::Center);
    l->set_wrap(WrapMode::None);
    l->add_theme_color_override("font_color", colour);
    return l;
}

}  // namespace

void open_inventory_upgrade_dialog(shell::GameHost& game) {
    ui::DialogStack& stack = game.dialogs();
    // This popup uses the shared notice slot, so whatever holds it is closed first, even if the
    // preview then shows that there is nothing left to unlock.
    if (Node* old = stack.dialog("notice_dialog")) stack.close_dialog_node(old);
    Dict& state = game.host().roster.state;
    Dict preview = items::inventory_upgrade_preview(state);
    if (!preview.get_bool("ok")) {
        game.show_small_tip("已解锁全部宝库", RED_TIP);
        return;
    }
    Array materials = preview.get_array("materials");
    int n = static_cast<int>(materials.size());
    float buttons = unlock_button_top(n);
    ui::SecondaryPopup* popup = ui::mount_secondary_popup(stack, "InventoryUpgradeDialog");
    if (!popup) return;
    // The height follows from the number of materials: the cards decide where the buttons start,
    // and 64 covers the 60 high buttons plus 4 below.
    popup->configure("解锁宝库", buttons + 64);
    body(popup, "Capacity",
         "解锁" + std::to_string(preview.get_int("unlock_page")) + "号宝库（10×12格）",
         {0, 0, 492, 38});
    std::string cost = "灵石×" + ui::formatted_resource_value(preview.get_int("cost"));
    float hw = std::ceil(ui::text_width_for_font("需要费用：", 25)) + 4;
    float cw = std::ceil(ui::text_width_for_font(cost, 25)) + 4;
    // Centres heading, stone and cost as one row in a width of 492; the 16 is two gaps of 8. With
    // hw 130 and cw 100, x0 is 104, the stone starts at 242 and the cost at 288, ending at 388,
    // which leaves 104 on the right as well.
    float x0 = (492 - hw - 38 - cw - 16) / 2;
    body(popup, "CostHeading", "需要费用：", {x0, 46, hw, 46});
    auto stone = std::make_unique<TextureRect>();
    stone->set_name("SpiritStone");
    stone->set_texture(ui::ui_texture("main_spirit_stone"));
    stone->ignore_texture_size = true;
    stone->stretch_mode = StretchMode::KeepAspectCentered;
    stone->set_rect({x0 + hw + 8, 50, 38, 38});
    popup->content_root()->add_child(std::move(stone));
    body(popup, "Cost", cost, {x0 + hw + 54, 46, cw, 46});
    Label* heading = body(popup, "MaterialsHeading", "需要材料：", {24, 98, 140, 36});
    heading->horizontal_alignment = HAlign::Left;
    items::read_view(state, [&] {
        for (int i = 0; i < n; ++i) {
            Dict m = materials.get_dict(i);
            Dict def = m.get_dict("material_definition");
            UnlockCardPlace at = unlock_card_place(i, n);
            int64_t tier = def.get_int("tier", 1);
            auto frame = std::make_unique<TextureRect>();
            frame->set_name("MaterialFrame" + std::to_string(i));
            frame->set_texture(ui::ItemFrameAtlas::texture_for_tier(tier));
            frame->ignore_texture_size = true;
            frame->stretch_mode = StretchMode::Scale;
            // A card is 148 wide: the 128 frame sits 10 in from each side and the 112 icon 8
            // inside the frame. The name starts 4 below the frame, and the amount follows directly
            // under its 42 high line.
            frame->set_rect({at.x + 10, at.y, 128, 128});
            Control* f = popup->content_root()->add_child(std::move(frame));
            if (!ui::ItemFrameAtlas::texture_for_tier(tier))
                f->add_theme_stylebox_override(
                    "panel",
                    ui::make_style(Color::from_html("#3a2c1c"), Color::from_html("#c99a3c"), 3, 8));
            auto holder = std::make_unique<Control>();
            holder->set_name("MaterialIcon" + std::to_string(i));
            holder->set_rect({at.x + 18, at.y + 8, 112, 112});
            holder->mouse_filter = MouseFilter::Ignore;
            Control* h = popup->content_root()->add_child(std::move(holder));
            fill_item_icon(game, h, def, {0, 0, 112, 112});
            // Tiers 1 and 2 use the popup's dark text colour; from tier 3 on, the name and amount
            // take the tier's own colour.
            Color c = tier <= 2 ? Color::from_html("#3b2a14")
                                : Color::from_html(item_tier_color(def).c_str());
            body(popup, "MaterialName" + std::to_string(i), def.get_string("name", "扩容材料"),
                 {at.x, at.y + 132, 148, 42}, c);
            std::string held =
                std::to_string(items::inventory_quantity(state, m.get_string("material_id")));
            // Shows the amount needed, then the amount held in brackets: "×3 (1)" means that three
            // are needed and one is there. A shortage does not disable the confirm button; the
            // upgrade itself reports it.
            body(popup, "MaterialLabel" + std::to_string(i),
                 "×" + std::to_string(m.get_int("material_quantity")) + " (" + held + ")",
                 {at.x, at.y + 174, 148, 42}, c);
        }
        return 0;
    });
    TextureButton* ok = popup->add_texture_button("ConfirmButton", "确定", ui::NOTICE_BUTTON_IMAGE,
                                                  {35, buttons, 196, 60}, 27);
    ok->set_size({196, 60});
    TextureButton* cancel = popup->add_texture_button(
        "CancelButton", "取消", ui::CANCEL_BUTTON_IMAGE, {261, buttons, 196, 60}, 27);
    cancel->set_size({196, 60});
    shell::GameHost* g = &game;
    ui::connect_pressed_once(ok, [g] { confirm_inventory_upgrade(*g); });
    // The popup may be gone by the time the handler runs, so the handler keeps a weak reference
    // and does nothing if it is empty.
    WeakRef<ui::SecondaryPopup> weak = popup->weak_ref<ui::SecondaryPopup>();
    ui::connect_pressed_once(cancel, [g, weak] {
        if (auto* p = weak.get()) g->dialogs().close_dialog_with_effect(p);
    });
    ui::finish_secondary_popup(stack, popup);
}

void confirm_inventory_upgrade(shell::GameHost& game) {
    Dict& state = game.host().roster.state;
    Dict result = items::upgrade_inventory_capacity(state);
    std::string reason = result.get_string("reason");
    // Too few funds leads to another popup, so this one closes at once without its closing effect
    // and the treasury is left as it was. The remaining outcomes share the path below.
    if (!result.get_bool("ok") && reason == "funds_insufficient") {
        if (auto* p = unlock_popup(game)) game.dialogs().close_dialog_node(p);
        game.open_funds_short("funds_short.treasury_page");
        return;
    }
    if (auto* p = unlock_popup(game)) game.dialogs().close_dialog_with_effect(p);
    game.refresh_resource_hud();
    if (result.get_bool("ok")) {
        // The new page appears only once the open treasury is redrawn. The tip reads the page
        // count from the state after the upgrade, so it names the page just unlocked.
        populate_inventory_dialog(game);
        game.show_small_tip(
            "已解锁" + std::to_string(state.get_int("inventory_unlocked_pages")) + "号宝库",
            GREEN_TIP);
        return;
    }
    game.show_small_tip(reason == "material_insufficient"   ? "解锁失败，材料不足"
                        : reason == "inventory_upgrade_max" ? "已解锁全部宝库"
                                                            : "解锁失败",
                        RED_TIP);
}

}  // namespace veltmar::treasury
