#pragma once

// What the battle rules need from the host: the state, the one seeded generator, the
// people rules' host, the formation figures (answered by the formations feature), the
// neighbouring features' hooks and the dialogs. Rules take a BattleHost& so they stay
// testable with small fakes; every hook with a body is optional and its body is the
// neutral answer.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/value.h"

namespace veltmar {
class SeededRandom;
}
namespace veltmar::people {
class PeopleHost;
}

namespace veltmar::battle {

class BattleHost {
  public:
    virtual ~BattleHost() = default;

    // ---- core -----------------------------------------------------------------------------
    virtual Dict state() = 0;
    virtual SeededRandom& rng() = 0;
    virtual people::PeopleHost* people_host() { return nullptr; }
    // The battle in progress (`sect_battle_run`); an empty record when none.
    virtual Dict sect_battle_run() = 0;
    virtual void set_sect_battle_run(Dict run) = 0;
    // The pending encounter battle; an empty record when none.
    virtual Dict pending_xunyuan_battle() { return Dict(); }
    virtual void set_pending_xunyuan_battle(Dict /*pending*/) {}
    // Memory-only cache of expedition enemy powers (`battle_npc_power_cache`).
    virtual Dict npc_power_cache() = 0;

    // ---- formations -------------------------------------------------------------------------
    // The active formation's run information (id, name, level, member count, bonuses,
    // power bonus); empty when the active id names no catalogue formation.
    virtual Dict current_formation_run_info() { return Dict(); }
    // The living seated people of a formation, in seat order.
    virtual Array formation_configured_members(const std::string& /*formation_id*/) {
        return Array();
    }
    virtual bool formation_unlocked(const std::string& /*formation_id*/) { return false; }
    virtual std::string highest_unlocked_formation_id() { return {}; }
    virtual void set_active_formation_id(const std::string& formation_id) {
        state().set("active_formation_id", formation_id);
    }
    virtual void open_formation_config_dialog(const std::string& /*formation_id*/,
                                              const Dict& /*target*/) {}

    // ---- roster and gates -------------------------------------------------------------------
    virtual int64_t strongest_roster_small_level() { return 0; }
    // The sect's rosters in roster order (leader, guards, halls, departments), vacant
    // seats left out.
    virtual Array roster_people() { return Array(); }
    virtual bool feature_available(const std::string& /*feature*/) { return true; }
    // Shows the gate's own tip when it refuses.
    virtual bool feature_entry_allowed(const std::string& /*feature*/) { return true; }
    virtual std::string fixed_portrait_card_path(std::string_view /*gender*/,
                                                 std::string_view /*seed*/) {
        return {};
    }

    // ---- interface ----------------------------------------------------------------------------
    virtual void show_notice(const std::string& /*text*/) {}
    // Closes a dialog slot ("formation_dialog", "sect_battle_dialog",
    // "sect_battle_member_dialog", "sect_battle_card_dialog", "sect_battle_team_dialog",
    // "xunyuan_dialog") when open.
    virtual void close_dialog(std::string_view /*slot*/) {}
    virtual void open_team_battle_dialog(Dict /*run*/) {}
    // Formation layer none, zoom state empty, panning off.
    virtual void clear_battle_view_state() {}
    virtual void show_main_screen() {}
    virtual void refresh_main_upgrade_notices() {}
    virtual void refresh_resource_hud() {}
    virtual bool autosave_ready() { return false; }
    virtual bool save_game() { return false; }
    virtual void open_challenge_screen() {}
    virtual void open_rival_dialog() {}
    virtual void open_xuhai_map_select(const std::string& /*formation_id*/) {}
    virtual void open_reward_settlement(const Dict& /*rewards*/) {}
    virtual void populate_inventory_dialog() {}

    // ---- neighbouring features -----------------------------------------------------------------
    virtual void tournament_start(const Array& /*party*/) {}
    virtual void tournament_finish_round(bool /*success*/) {}
    // The formation battle loop after every wave of a tournament run with no artifact in
    // flight (`tournament_wave` set to the waves played).
    virtual void tournament_checkpoint(Dict /*run*/) {}
    virtual void sect_battle_finish_stage(bool /*success*/) {}
    virtual void resume_prep_after_formation(const std::string& /*formation_id*/) {}
    virtual bool grant_sect_promotion_credential(const std::string& /*id*/) { return false; }
    // Encounter rules: completes a battle choice with its outcome.
    virtual Dict finish_battle_choice(const Dict& /*person*/, const Dict& /*tpl*/,
                                      const Dict& /*choice*/, const Dict& pending_result,
                                      bool won) {
        Dict out = pending_result.duplicate(true);
        out.set("pending", false);
        out.set("won", won);
        return out;
    }
    virtual void xunyuan_after_result(const Dict& /*person*/, const Dict& /*tpl*/,
                                      const Dict& /*choice*/, const Dict& /*result*/) {}
    virtual void open_xunyuan_template_dialog(const Dict& /*person*/, const Dict& /*tpl*/,
                                              const std::string& /*node_id*/,
                                              const Dict& /*previous_choice*/) {}
    virtual void open_xunyuan_result_dialog(const Dict& /*person*/, const Dict& /*tpl*/,
                                            const Dict& /*choice*/, const Dict& /*result*/) {}
    // Items: grants a treasure-map boss's rewards from the pending record the items rules
    // keep for the explored map (kept from the exploration until this grant, so a battle
    // that never ends loses nothing). Empty when nothing could be granted.
    virtual Dict grant_pending_treasure_map_boss_rewards(const Dict& /*context*/,
                                                         bool /*success*/) {
        return Dict();
    }
    // Items: hands the explored map of a pending treasure-map boss back to the treasury
    // (`ok`, or `reason` "inventory_full"); a context without a pending record has nothing
    // to hand back and answers `ok`.
    virtual Dict refund_pending_treasure_map(const Dict& /*context*/) { return Dict{{"ok", true}}; }
    // Expedition enemy catalogue: route ids in route order, level range {low, high} of a
    // route tier, the raider definition of a level, a boss definition.
    virtual Array xuhai_route_ids() { return Array(); }
    virtual Dict xuhai_level_range(int64_t /*route_tier*/) { return Dict(); }
    virtual Dict xuhai_level_data(int64_t /*level*/) { return Dict(); }
    virtual Dict xuhai_boss_data(int64_t /*route_tier*/, const std::string& /*boss_size*/,
                                 const std::string& /*node_quality*/,
                                 const std::string& /*route_id*/) {
        return Dict();
    }
    // The name of an expedition node: looked up in the route of that id, else in the route
    // the open expedition holds; empty when neither has the node.
    virtual std::string xuhai_node_name(const std::string& /*route_id*/,
                                        const std::string& /*node_id*/) {
        return "";
    }
    virtual void resolve_xuhai_battle_result(bool /*success*/) {}
    // The ship shield the expedition works out for a formation and its gear; 0 without the
    // expedition (a fight then stands behind its formation shield).
    virtual int64_t xuhai_ship_shield_estimate(const std::string& /*formation_id*/,
                                               const Dict& /*equipment*/) {
        return 0;
    }
};

}  // namespace veltmar::battle
