/*
 * Ends a battle that stands on its own and registers the battle screens as a feature module that
 * has just a name.
 */
#include "battle_view/battle_view_module.h"

#include "battle/battle_flow_rules.h"
#include "battle/battle_host.h"
#include "battle/sect_battle_system_rules.h"
#include "registry/feature_module.h"

namespace veltmar {

namespace battle_view {

void finish_single_battle_stage(battle::BattleHost& host, bool success) {
    Dict run = host.sect_battle_run();
    // The run is emptied at the end, so a repeated call stops here and does not hand out a result
    // twice.
    if (run.empty()) return;
    run.set("battle_cancelled", true);
    battle::SectBattleSystem::record_stage_end(run, success);
    host.close_dialog("sect_battle_team_dialog");
    host.clear_battle_view_state();
    // One ending is chosen, and the treasure-map flag wins if both flags are set. A run with
    // neither flag goes back to the main screen.
    if (run.get_bool("treasure_map_boss"))
        battle::resolve_treasure_map_boss_result(host, success);
    else if (run.get_bool("xuhai_battle"))
        host.resolve_xuhai_battle_result(success);
    else
        host.show_main_screen();
    host.set_sect_battle_run(Dict());
}

const registry::FeatureModule& feature_module() {
    static const registry::FeatureModule module = [] {
        registry::FeatureModule m;
        m.name = "battle_view";
        return m;
    }();
    return module;
}

}  // namespace battle_view

}  // namespace veltmar
