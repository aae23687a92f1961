/*
 * Plugs the treasury into the shell through one feature record holding its name, openers,
 * callbacks and preload list. The install callback also publishes an adapter under the registry's
 * item detail interface, so code holding only that interface can reach the treasury's dialogs and
 * icons. The adapter keeps no item data: its calls go on to the treasury's functions with the host
 * that install stored in it.
 */
#include "registry/item_detail_service.h"
#include "shell/game_feature.h"
#include "shell/game_host.h"
#include "treasury/host_treasury.h"
#include "treasury/treasury_dialog.h"
#include "treasury/treasury_guide_targets.h"
#include "xuhai_gear/xuhai_gear_service.h"
#include "xuhai_gear/xuhai_item_icons.h"

namespace veltmar::treasury {

namespace {

struct TreasuryItemDetail : registry::ItemDetailService {
    // Null until install sets it; the methods below dereference it unchecked.
    shell::GameHost* game_ = nullptr;
    void open_item_detail(const Dict& definition, const Dict& context) override {
        treasury::open_item_detail_dialog(*game_, definition, context);
    }
    void refresh_treasury() override { treasury::populate_inventory_dialog(*game_); }
    TextureRef inventory_icon(const Dict& definition) override {
        return treasury::inventory_icon_texture(*game_, definition);
    }
    bool inventory_icon_ready(const Dict& definition) override {
        // Only a gear icon is cut from a sheet; the others are pictures of their own.
        auto* gear = game_->host().features.service<xuhai_gear::XuhaiGearService>();
        // Ready at once when there is no gear service or the definition has no sheet cell, as
        // there is no sheet to wait for. The order matters: the null test guards the call on
        // `gear` at the end.
        return !gear || xuhai_gear::gear_sheet_cell(definition).path.empty() ||
               gear->loot_icon_ready(definition);
    }
    void fill_item_icon(Control* owner, const Dict& definition, Rect2 rect) override {
        treasury::fill_item_icon(*game_, owner, definition, rect, false);
    }
    void open_treasury_for_prep(Node* prep_screen) override {
        treasury::open_inventory_dialog_for_prep(*game_, prep_screen);
    }
    void set_exploration_screen(Node* screen) override {
        treasury::set_exploration_screen(*game_, screen);
    }
    // Null in two cases: there is no treasury dialog, or the dialog has no living preparation
    // screen linked to it.
    registry::XuhaiPrepScreen* linked_prep_screen() override {
        treasury::TreasuryDialog* d = treasury::inventory_dialog(*game_);
        return d ? d->xuhai_prep() : nullptr;
    }
};

}  // namespace

const shell::GameFeature& game_feature() {
    // Built once, on the first call, and shared afterwards; the callbacks therefore capture
    // nothing and take the host as an argument.
    static const shell::GameFeature feature = [] {
        shell::GameFeature f;
        f.name = "treasury";
        f.guide_targets = treasury::guide_targets();
        // The bottom tab 宝库.
        // `{"xuhai_prep": RECORDS}` opens it as the expedition preparation's storage view,
        // over a stand-in for that screen's working records.
        f.opens = {{"warehouse",
                    [](shell::GameHost& game, const Dict& args) {
                        // The key's presence decides, not its contents: an empty record set still
                        // opens the preparation view.
                        if (args.has("xuhai_prep"))
                            treasury::open_inventory_dialog_with_prep_stand_in(
                                game, args.get_dict("xuhai_prep"));
                        else
                            treasury::open_inventory_dialog(game);
                    }},
                   {"treasure_map_beast", treasury::explore_map_into_beast}};
        f.frame = [](shell::GameHost& game, double) { treasury::watch_blessing(game); };
        f.preload_scenes = {{"宝库", "scenes/inventory_dialog"},
                            {"物品详情", "scenes/item_detail_dialog"}};
        f.founded_main_screen = treasury::draw_inventory_dialog_ahead;
        f.after_loaded_main_screen = treasury::draw_inventory_dialog_ahead;
        f.install = [](shell::GameHost& game) {
            TreasuryItemDetail& service = game.host().features.fields<TreasuryItemDetail>();
            // Set before the service is provided, so nobody can obtain it with a null host. The
            // raw pointer requires the host to outlive the service's use.
            service.game_ = &game;
            game.host().features.provide<registry::ItemDetailService>(service);
        };
        f.reset_dialog_state = [](shell::GameHost& game) {
            auto& fields = treasury::treasury_fields(game);
            fields.dialog.reset();
            fields.item_detail.reset();
            fields.exploration_screen.reset();
            // Cleared along with the dialog references, so a busy mark from the previous dialogs
            // does not carry over.
            fields.equip_busy = false;
        };
        return f;
    }();
    return feature;
}

}  // namespace veltmar::treasury
