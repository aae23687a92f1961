/*
 * Carries out one order on the battle's run record: it checks that an order is allowed, takes a
 * point, then writes the effect into the fighters or the run. Edits go straight into the Dict and
 * Array handles and are not stored back, so the code relies on copies of those sharing their
 * contents.
 */
#include "battle_view/battle_command_rules.h"

#include "battle/sect_battle_system_rules.h"
#include "core/int_math.h"

namespace veltmar::battle_view {

using battle::SectBattleSystem;

bool battle_command_available(const Dict& run) {
    return run.get_int("command_points", 0) > 0 && SectBattleSystem::side_alive(run, "player");
}

bool use_formation_battle_command(Dict run, const std::string& id) {
    if (!battle_command_available(run)) return false;
    run.set("command_points", run.get_int("command_points", 0) - 1);
    SectBattleSystem::add_stat(run, "command_spent", 1);
    Array players = battle::side_team(run, "player");
    if (id == "strong") {
        for (const Value& v : players) {
            Dict f = v.as_dict();
            if (!battle::fighter_alive(f)) continue;
            if (!f.get("buffs").is_array()) f.set("buffs", Array());
            Array buffs = f.get_array("buffs");
            // A second "strong" order adds no duplicate entry to a fighter, though its point is
            // still spent.
            if (!buffs.has(Value("strong"))) buffs.push_back("strong");
        }
    } else if (id == "shield") {
        if (SectBattleSystem::side_has_shield(run, "player")) {
            int64_t capacity = SectBattleSystem::side_shield_capacity(run, "player");
            // A capacity of 1000 gives a restore of 250; without a shield the point buys nothing.
            SectBattleSystem::restore_side_shield(
                run, "player",
                round_to_int(SHIELD_COMMAND_RESTORE * static_cast<double>(capacity)));
        }
    } else if (id == "rescue") {
        Dict f = SectBattleSystem::lowest_hp_fighter(players, true);
        if (!f.empty()) {
            if (!f.get("battle_flags").is_dict()) f.set("battle_flags", Dict());
            Dict flags = f.get_dict("battle_flags");
            flags.set("avoid", true);
            flags.set("rescued", true);
            // Given at clock 10.0, the guard lasts until 12.4.
            run.set("player_rescue_guard_until",
                    run.get_float("battle_clock", 0.0) + RESCUE_GUARD_SECONDS);
        }
    }
    return true;
}

}  // namespace veltmar::battle_view
