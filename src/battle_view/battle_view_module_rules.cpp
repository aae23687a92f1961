#include "battle_view/battle_view_module.h"

#include <algorithm>
#include <cstdio>

#include "battle/battle_flow_rules.h"
#include "battle/battle_host.h"
#include "battle/sect_battle_system_rules.h"
#include "registry/feature_module.h"

namespace veltmar {

namespace battle_view {

void finish_single_battle_stage(battle::BattleHost& host, bool success) {
    Dict run = host.sect_battle_run();
    if (run.empty()) return;
    run.set("battle_cancelled", true);
    battle::SectBattleSystem::record_stage_end(run, success);
    host.close_dialog("sect_battle_team_dialog");
    host.clear_battle_view_state();
    if (run.get_bool("treasure_map_boss"))
        battle::resolve_treasure_map_boss_result(host, success);
    else if (run.get_bool("xuhai_battle"))
        host.resolve_xuhai_battle_result(success);
    else
        host.show_main_screen();
    host.set_sect_battle_run(Dict());
}

Dict treasure_map_boss_rival(const Dict& exploration) {
    Dict boss = exploration.get_dict("boss");
    int64_t tier = std::clamp<int64_t>(boss.get_int("tier", 1), 1, 8);
    char id[40];
    std::snprintf(id, sizeof id, "treasure_map_boss_%02d", static_cast<int>(tier));
    std::string name = boss.get_string("name");
    if (name.empty()) name = "沧溟异兽";
    std::string map_name = exploration.get_string("map_name", "藏宝图");
    return Dict{{"id", std::string(id)},
                {"name", name},
                {"icon", "兽"},
                {"desc", boss.get_string("desc")},
                {"tags", Array{"沧溟异兽", "Boss", "厚体"}},
                {"difficulty", 0.96 + 0.035 * static_cast<double>(tier - 1)},
                {"modifiers", Array()},
                {"realm_index", boss.get_int("realm_index", tier - 1)},
                {"sublevel_index", boss.get_int("sublevel_index", 2)},
                {"display_realm", map_name + "藏宝图异兽"},
                {"treasure_map_boss", true},
                {"treasure_map_context", exploration.duplicate(true)}};
}

std::string treasure_map_boss_prompt_text(const Dict& exploration) {
    std::string name = exploration.get_dict("boss").get_string("name");
    if (name.empty()) name = "守宝异兽";
    return "发现" + name + "！获胜奖励翻倍，战败保留基础奖励。";
}

}  // namespace battle_view

namespace features {

const registry::FeatureModule& battle_view_module() {
    static const registry::FeatureModule module = [] {
        registry::FeatureModule m;
        m.name = "battle_view";
        return m;
    }();
    return module;
}

}  // namespace features

}  // namespace veltmar
