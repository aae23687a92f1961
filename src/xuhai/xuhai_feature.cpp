// The game side of the expedition run and its map: the route select opened from the
// challenge page's expedition entry, the run start and the map the preparation page hands
// over to (offered to the gear feature as its run service), and the back request while the
// expedition dialog is on top.

#include "shell/game_feature.h"
#include "shell/game_host.h"
#include "shell/host.h"
#include "xuhai/xuhai_flow.h"
#include "xuhai/xuhai_guide_targets.h"
#include "xuhai/xuhai_map_screen.h"
#include "xuhai/xuhai_resume.h"
#include "xuhai/xuhai_route_catalog.h"
#include "xuhai/xuhai_run_rules.h"
#include "xuhai/xuhai_voyage_feature.h"
#include "xuhai_gear/xuhai_run_service.h"

namespace veltmar {

namespace xuhai {

namespace {

constexpr const char* MAP_FEATURE = "xuhai_map";

struct GameRun : xuhai_gear::XuhaiRunService {
    int64_t attempts_remaining(shell::GameHost& game) override {
        GameRunHost host(game, expedition_dialog(game));
        return xuhai::attempts_remaining(host);
    }
    bool route_unlocked(shell::GameHost& game, const std::string& route_id) override {
        GameRunHost host(game, expedition_dialog(game));
        return xuhai::route_unlocked(host, route_by_id(route_id));
    }
    std::string route_unlock_message(const std::string& route_id) override {
        return xuhai::route_unlock_message(route_by_id(route_id));
    }
    void open_map_select(shell::GameHost& game, const std::string& formation_id) override {
        xuhai::open_map_select(game, formation_id);
    }
    void close_and_end_pause(shell::GameHost& game) override { xuhai::close_and_end_pause(game); }
    void start_map(shell::GameHost& game, Dict& run, const std::string& formation_id,
                   const Dict& route) override {
        start_run(game, run, formation_id, route_by_id(route.get_string("id")));
    }
    void save_active_run(shell::GameHost& game, Dict& run, bool flush, bool background) override {
        GameRunHost host(game, expedition_dialog(game));
        xuhai::save_active_run(host, run, flush, background);
    }
    void write_active_run(Dict& run, Dict& state) override { xuhai::write_active_run(run, state); }
    void prepare_map(shell::GameHost& game, Control* dialog, const Dict& route) override {
        xuhai::prepare_map(game, dialog, route);
    }
    void draw_map(shell::GameHost& game, Dict& run, bool background_checkpoint) override {
        Control* dialog = expedition_dialog(game);
        if (dialog && run_of(game, dialog) == &run)
            xuhai::draw_map(game, dialog, background_checkpoint);
    }
    bool run_open(shell::GameHost& game) override { return xuhai::run_open(game); }
    void save_open_run(shell::GameHost& game) override { xuhai::save_open_run(game); }
    bool has_saved_run(shell::GameHost& game) override {
        return xuhai::has_saved_run(game.host().roster.state);
    }
};

}  // namespace

const shell::GameFeature& game_feature() {
    static const shell::GameFeature feature = [] {
        shell::GameFeature f;
        f.name = "xuhai";
        f.guide_targets = xuhai::guide_targets();
        f.opens = {
            // The challenge page's expedition entry: the route select, {"formation_id"}.
            {xuhai::MAP_FEATURE,
             [](shell::GameHost& game, const Dict& args) {
                 xuhai::open_map_select(game, args.get_string("formation_id"));
             }},
        };
        f.handle_back = [](shell::GameHost& game, bool from_backdrop) {
            return xuhai::handle_back(game, from_backdrop);
        };
        f.preload_scenes = {{"秘境选择", xuhai::MAP_SELECT_SCENE},
                            {"秘境地图", xuhai::MAP_SCREEN_SCENE}};
        // A run left open when the game closed is offered again.
        f.after_loaded_main_screen = [](shell::GameHost& game) {
            if (xuhai::has_resumable_run(game)) xuhai::show_resume_prompt(game);
        };
        f.install = [](shell::GameHost& game) {
            xuhai::register_map_layout_types();
            xuhai::install_voyage(game);
            auto& run = game.host().features.fields<xuhai::GameRun>();
            game.host().features.provide<xuhai_gear::XuhaiRunService>(run);
            game.host().features.provide<shell::OpenRun>(run);
        };
        return f;
    }();
    return feature;
}

}  // namespace xuhai

}  // namespace veltmar
