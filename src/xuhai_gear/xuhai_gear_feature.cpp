// The game side of the expedition's gear, loot and cargo: the icon service, the expedition
// dialog with its preparation page, and the way back to it from the formation configuration.

#include "items/xuhai_item_catalog.h"
#include "registry/feature_module.h"
#include "shell/game_feature.h"
#include "shell/game_host.h"
#include "shell/host.h"
#include "shell/text_catalog.h"
#include "ui/dialog_stack.h"
#include "ui/text_styling.h"
#include "ui/widget_factory.h"
#include "xuhai_gear/xuhai_expedition_dialog.h"
#include "xuhai_gear/xuhai_gear_service.h"
#include "xuhai_gear/xuhai_item_icons.h"
#include "xuhai_gear/xuhai_loot_rules.h"
#include "xuhai_gear/xuhai_run_service.h"
#include "xuhai_gear/xuhai_storage_rules.h"

namespace veltmar {

namespace xuhai_gear {

namespace {

constexpr const char* PREP_FEATURE = "xuhai_prep";

// Finds a route by id and adds its computed quality. The quality is set on a duplicate, so the
// listed record is not the one written to. An unknown id gives an empty record, which the caller
// still passes on.
Dict route_record(const std::string& route_id) {
    for (const Value& v : items::xuhai_routes()) {
        Dict r = v.as_dict();
        if (r.get_string("id") != route_id) continue;
        Dict out = r.duplicate(true);
        out.set("quality", xuhai_gear::route_quality(route_id));
        return out;
    }
    return Dict();
}

// One object behind two interfaces: the gear service other features call, and the resume hook.
// Dialog arguments arrive as plain Control pointers, so each method casts first; a null or a
// different control makes it do nothing, or return null or false.
struct GameGear : XuhaiGearService, registry::XuhaiPrepResume {
    shell::GameHost* game = nullptr;

    // Only the expedition's own items: gear, supports and loot records.
    TextureRef loot_icon_texture(const Dict& item) override {
        // The definition id is preferred, and the record's own id stands in when there is none.
        std::string id = item.get_string("definition_id");
        if (id.empty()) id = item.get_string("id");
        // rfind with position 0 is a prefix test: "loot_x" matches, "my_loot_x" does not. Any one
        // of the three signs is enough.
        bool expedition = !xuhai_item_slot(item).empty() || id.rfind("loot_", 0) == 0 ||
                          item.get_string("inventory_kind") == "xuhai_loot";
        // The namespace qualifier matters here and in the other forwarding methods: without it the
        // name would resolve to this member, not to the free function.
        return expedition ? xuhai_gear::loot_icon_texture(item) : nullptr;
    }
    bool loot_icon_ready(const Dict& item) override { return xuhai_gear::loot_icon_ready(item); }
    TextureRef equipment_icon_texture(const Dict& item) override {
        return xuhai_gear::equipment_icon_texture(item);
    }
    void style_slot_button(Control* button, const std::string& quality, bool holds_item) override {
        apply_quality_slot_style(button, quality, holds_item);
    }
    void show_prep(shell::GameHost& g, const std::string& formation_id,
                   const Dict& route) override {
        // This calls the namespace function, which returns the concrete dialog type; the member of
        // the same name returns only a Control. When no dialog opens, the request is dropped.
        if (XuhaiExpeditionDialog* d = xuhai_gear::open_expedition_dialog(g))
            d->show_prep(formation_id, route);
    }
    Control* open_expedition_dialog(shell::GameHost& g) override {
        auto made = std::make_unique<XuhaiExpeditionDialog>();
        // The raw pointer is taken before ownership moves to the dialog stack, because made is
        // empty afterwards. It is handed out only if the stack accepted the dialog.
        XuhaiExpeditionDialog* raw = made.get();
        raw->setup(&g);
        if (!g.dialogs().open_dialog(XUHAI_DIALOG_FIELD, std::move(made))) return nullptr;
        return raw;
    }
    Control* expedition_dialog(shell::GameHost& g) override {
        return xuhai_gear::expedition_dialog(g);
    }
    // The preparation page is checked first, so it alone is refreshed even if the storage screen
    // is open too. With no dialog, or neither page showing, nothing is scheduled.
    void defer_redraw(shell::GameHost& g) override {
        auto* d = dynamic_cast<XuhaiExpeditionDialog*>(xuhai_gear::expedition_dialog(g));
        if (!d) return;
        if (d->get_node("PrepScreen"))
            d->defer_prep_refresh();
        else if (d->storage_open())
            d->defer_storage_redraw();
    }
    // Returns the address of the dialog's record rather than a copy, so a caller's writes change
    // the run itself. The pointer is borrowed and should not be kept beyond the dialog.
    Dict* run_record(Control* dialog) override {
        auto* d = dynamic_cast<XuhaiExpeditionDialog*>(dialog);
        return d ? &d->run() : nullptr;
    }
    void clear_expedition_dialog(Control* dialog, bool keep_map) override {
        if (auto* d = dynamic_cast<XuhaiExpeditionDialog*>(dialog)) d->clear_pages(keep_map);
    }
    void show_notice(Control* dialog, const std::string& message,
                     const std::string& title) override {
        if (auto* d = dynamic_cast<XuhaiExpeditionDialog*>(dialog)) d->show_notice(message, title);
    }
    bool handle_back(Control* dialog) override {
        auto* d = dynamic_cast<XuhaiExpeditionDialog*>(dialog);
        return d && d->handle_back();
    }
    void show_cargo(Control* dialog) override {
        if (auto* d = dynamic_cast<XuhaiExpeditionDialog*>(dialog)) d->show_cargo();
    }
    void show_loot(Control* dialog, const Dict& node, const std::string& box_key,
                   const std::string& source) override {
        // An empty source is replaced by a general label before it reaches the dialog.
        if (auto* d = dynamic_cast<XuhaiExpeditionDialog*>(dialog))
            d->show_loot(node, box_key, source.empty() ? "物资箱" : source);
    }
    void resume_prep_after_formation(const std::string& formation_id) override {
        // This interface passes no host, so the method relies on the pointer game_gear stores;
        // before that has been set, or with no dialog live, the call does nothing.
        if (!game) return;
        if (XuhaiExpeditionDialog* d = xuhai_gear::expedition_dialog(*game))
            d->resume_prep_after_formation(formation_id);
    }
};

// The object lives in the host's feature storage, and callers get a reference to it. Going through
// here instead of reading the fields directly is what sets the game pointer that resuming needs.
GameGear& game_gear(shell::GameHost& game) {
    GameGear& g = game.host().features.fields<GameGear>();
    g.game = &game;
    return g;
}

}  // namespace

// The descriptor is built once, on the first call, and later calls return the same object.
const shell::GameFeature& game_feature() {
    static const shell::GameFeature feature = [] {
        shell::GameFeature f;
        f.name = "xuhai_gear";
        f.opens = {
            // A route's preparation page: {"formation_id", "route_id"}.
            {xuhai_gear::PREP_FEATURE,
             [](shell::GameHost& game, const Dict& args) {
                 // Arguments without a route_id open the qingming route; an id that is given but
                 // unknown is not replaced by it.
                 xuhai_gear::game_gear(game).show_prep(
                     game, args.get_string("formation_id"),
                     xuhai_gear::route_record(args.get_string("route_id", "qingming")));
             }},
        };
        f.preload_scenes = {{"远征整备", xuhai_gear::PREP_SCREEN_SCENE}};
        // Registers the same object under both interfaces. Because it is obtained through
        // game_gear, its game pointer is set before another feature can look it up.
        f.install = [](shell::GameHost& game) {
            xuhai_gear::GameGear& g = xuhai_gear::game_gear(game);
            game.host().features.provide<xuhai_gear::XuhaiGearService>(g);
            game.host().features.provide<registry::XuhaiPrepResume>(g);
        };
        return f;
    }();
    return feature;
}

}  // namespace xuhai_gear

}  // namespace veltmar
