#include "xuhai/xuhai_voyage_feature.h"

#include <memory>

#include "battle/battle_module.h"
#include "battle/battle_run_factory_rules.h"
#include "shell/game_host.h"
#include "shell/host.h"
#include "tasks/task_service.h"
#include "xuhai/xuhai_encounter_popup.h"
#include "xuhai/xuhai_enemy_catalog.h"
#include "xuhai/xuhai_voyage_host.h"
#include "xuhai/xuhai_voyage_service.h"

namespace veltmar::xuhai {

namespace {

class VoyageService : public XuhaiVoyageService {
  public:
    Array route_ids() override { return enemies::route_ids(); }
    Dict level_range(int64_t route_tier) override {
        auto [low, high] = enemies::level_range(route_tier);
        return Dict{{"low", low}, {"high", high}};
    }
    Dict level_data(int64_t level) override { return enemies::level_data(level); }
    Dict boss_data(int64_t route_tier, const std::string& boss_size,
                   const std::string& node_quality, const std::string& route_id) override {
        return enemies::boss_data(route_tier, boss_size, node_quality, route_id);
    }
};

}  // namespace

void install_voyage(shell::GameHost& game) {
    static VoyageService service;
    Host& host = game.host();
    host.features.provide<XuhaiVoyageService>(service);
    register_encounter_popup_type();
    set_voyage_hooks(VoyageHooks{
        [&host](Dict enemy) {
            if (auto* battle = host.features.service<battle::BattleService>())
                battle::SectBattleRunFactory::calibrate_xuhai_enemy(battle->battle_host(), enemy);
        },
        [&host]() -> std::string {
            auto* tasks = host.features.service<tasks::TaskService>();
            return tasks ? tasks->current_tutorial_task().get_string("id") : std::string();
        }});
}

void draw_voyage_layer(shell::GameHost& /*game*/, Control& /*dialog*/, Dict& /*run*/) {
    // The node actions, rival markers and status panel are drawn here once the map screen
    // and the loot page are in; the run's rules are all in xuhai_voyage_rules.h.
}

}  // namespace veltmar::xuhai
