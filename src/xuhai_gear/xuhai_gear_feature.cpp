// The game side of the expedition's gear, loot and cargo: the icon service, the preparation
// page on the expedition dialog, the way back to it from the formation configuration, and
// until the run and map feature offers its own map selection, a plain list of the routes.

#include "items/xuhai_item_catalog.h"
#include "shell/feature_module.h"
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

constexpr const char* MAP_FEATURE = "xuhai_map";
constexpr const char* PREP_FEATURE = "xuhai_prep";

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

struct GameGear : XuhaiGearService, XuhaiPrepResume {
    shell::GameHost* game = nullptr;

    // Only the expedition's own items: gear, supports and loot records.
    TextureRef loot_icon_texture(const Dict& item) override {
        std::string id = item.get_string("definition_id");
        if (id.empty()) id = item.get_string("id");
        bool expedition = !xuhai_item_slot(item).empty() || id.rfind("loot_", 0) == 0 ||
                          item.get_string("inventory_kind") == "xuhai_loot";
        return expedition ? xuhai_gear::loot_icon_texture(item) : nullptr;
    }
    TextureRef equipment_icon_texture(const Dict& item) override {
        return xuhai_gear::equipment_icon_texture(item);
    }
    void show_prep(shell::GameHost& g, const std::string& formation_id,
                   const Dict& route) override {
        XuhaiExpeditionDialog* d = open_expedition_dialog(g);
        if (!d) return;
        d->show_prep(formation_id, route);
        auto weak = d->weak_ref<XuhaiExpeditionDialog>();
        g.dialogs().set_back_action(d, [weak] {
            if (XuhaiExpeditionDialog* dd = weak.get()) dd->press_back();
        });
    }
    void resume_prep_after_formation(const std::string& formation_id) override {
        if (!game) return;
        if (XuhaiExpeditionDialog* d = expedition_dialog(*game))
            d->resume_prep_after_formation(formation_id);
    }
};

GameGear& game_gear(shell::GameHost& game) {
    GameGear& g = game.host().features.fields<GameGear>();
    g.game = &game;
    return g;
}

// The map selection's stand-in: the six routes as plain buttons on the expedition dialog.
void open_route_list(shell::GameHost& game, const std::string& formation_id) {
    XuhaiExpeditionDialog* d = open_expedition_dialog(game);
    if (!d) return;
    for (int i = d->get_child_count() - 1; i >= 0; --i) d->get_child(i)->queue_free();
    auto bg = std::make_unique<TextureRect>();
    bg->set_name("Background");
    bg->set_rect({0, 0, 750, 1334});
    bg->ignore_texture_size = true;
    bg->stretch_mode = StretchMode::KeepAspectCovered;
    bg->mouse_filter = MouseFilter::Ignore;
    bg->set_texture_path("美术素材/UI控件/bg/bg4.jpg");
    d->add_child(std::move(bg));
    auto title = std::make_unique<Label>("虚海航路");
    title->set_name("RouteTitle");
    title->set_rect({0, 120, 750, 80});
    title->horizontal_alignment = HAlign::Center;
    title->vertical_alignment = VAlign::Center;
    ui::style_scene_label(title.get(), 44, Color::from_html("#22180c"), Color::from_html("#f5ecd6"),
                          3);
    d->add_child(std::move(title));
    shell::GameHost* g = &game;
    auto* service = game.host().features.service<XuhaiRunService>();
    int i = 0;
    for (const Value& v : items::xuhai_routes()) {
        Dict r = v.as_dict();
        std::string id = r.get_string("id");
        bool open = service ? service->route_unlocked(game, id) : i == 0;
        auto b = std::make_unique<Button>(r.get_string("name"));
        b->set_name("Route_" + id);
        b->set_rect({175, 260.0f + i * 120, 400, 90});
        b->focus_mode = FocusMode::None;
        Color fill = Color::from_html(open ? "#2f8a68" : "#8b9098");
        b->add_theme_stylebox_override("normal",
                                       ui::make_style(fill, Color::from_html("#221b14"), 2, 12));
        b->add_theme_stylebox_override("hover",
                                       ui::make_style(fill, Color::from_html("#221b14"), 2, 12));
        b->add_theme_stylebox_override("pressed",
                                       ui::make_style(fill, Color::from_html("#221b14"), 2, 12));
        b->add_theme_font_size_override("font_size", 34);
        b->add_theme_color_override("font_color", Color::from_html("#fff7dc"));
        Button* raw = d->add_child(std::move(b));
        raw->pressed.connect([g, id, formation_id, open] {
            g->call_deferred([g, id, formation_id, open] {
                XuhaiExpeditionDialog* dd = expedition_dialog(*g);
                if (!dd) return;
                if (!open) {
                    auto* s = g->host().features.service<XuhaiRunService>();
                    dd->show_notice(s ? s->route_unlock_message(id)
                                      : shell::authored_text("xuhai_gear.route_not_open"));
                    return;
                }
                game_gear(*g).show_prep(*g, formation_id, route_record(id));
            });
        });
        ++i;
    }
    auto back = std::make_unique<Button>("返回");
    back->set_name("RouteBack");
    back->set_rect({275, 1160, 200, 80});
    back->focus_mode = FocusMode::None;
    back->add_theme_stylebox_override(
        "normal", ui::make_style(Color::from_html("#b3382a"), Color::from_html("#221b14"), 2, 12));
    back->add_theme_font_size_override("font_size", 30);
    back->add_theme_color_override("font_color", Color::from_html("#fff7dc"));
    Button* raw = d->add_child(std::move(back));
    raw->pressed.connect([g] {
        g->call_deferred([g] {
            if (XuhaiExpeditionDialog* dd = expedition_dialog(*g))
                g->dialogs().close_dialog_node(dd);
        });
    });
    auto weak = d->weak_ref<XuhaiExpeditionDialog>();
    game.dialogs().set_back_action(d, [g, weak] {
        if (XuhaiExpeditionDialog* dd = weak.get()) g->dialogs().close_dialog_node(dd);
    });
}

}  // namespace

}  // namespace xuhai_gear

namespace features {

const shell::GameFeature& xuhai_gear_game_feature() {
    static const shell::GameFeature feature = [] {
        shell::GameFeature f;
        f.name = "xuhai_gear";
        f.opens = {
            // The challenge page's expedition entry: the routes (until the run and map
            // feature opens its own map selection under this id).
            {xuhai_gear::MAP_FEATURE,
             [](shell::GameHost& game, const Dict& args) {
                 xuhai_gear::open_route_list(game, args.get_string("formation_id"));
             }},
            // A route's preparation page: {"formation_id", "route_id"}.
            {xuhai_gear::PREP_FEATURE,
             [](shell::GameHost& game, const Dict& args) {
                 xuhai_gear::game_gear(game).show_prep(
                     game, args.get_string("formation_id"),
                     xuhai_gear::route_record(args.get_string("route_id", "qingming")));
             }},
        };
        f.preload_scenes = {{"远征整备", xuhai_gear::PREP_SCREEN_SCENE}};
        f.install = [](shell::GameHost& game) {
            xuhai_gear::GameGear& g = xuhai_gear::game_gear(game);
            game.host().features.provide<xuhai_gear::XuhaiGearService>(g);
            game.host().features.provide<xuhai_gear::XuhaiPrepResume>(g);
        };
        return f;
    }();
    return feature;
}

}  // namespace features

}  // namespace veltmar
