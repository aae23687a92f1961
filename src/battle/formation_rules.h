#pragma once

// The host's formation accessors and actions over the live state: seat limits and seated
// people, the power figure and the bonus record of a formation, the formation record a
// battle run takes, the fighter bonuses, the member actions and the level upgrade. The
// screens turn the outcomes into notices and redraws.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/value.h"

namespace veltmar::battle {

// What the formation rules need of the host. The battle power and the candidate order
// belong to the battle rules; the host forwards them.
class FormationHost {
  public:
    virtual ~FormationHost() = default;
    virtual Dict& state() = 0;
    // The person with that registry number on the sect's rosters (dead ones too), or empty.
    virtual Dict find_person_by_registry(int64_t registry_no) = 0;
    virtual int64_t sect_battle_power(const Dict& person) = 0;
    // Living people of the sect, strongest first, equal power by lower registry number.
    virtual Array sorted_sect_battle_candidates(std::string_view mode) = 0;
    // A nestable scope in which person lookups share one index.
    virtual void begin_roster_calculation() {}
    virtual void end_roster_calculation() {}
    // The relic collection's formation shield fraction.
    virtual double relic_shield_effect() { return 0.0; }
    virtual void increment_task_metric(std::string_view name, int64_t amount);
};

// One roster calculation scope for the length of a block.
class RosterScope {
  public:
    explicit RosterScope(FormationHost& host) : host_(host) { host_.begin_roster_calculation(); }
    ~RosterScope() { host_.end_roster_calculation(); }
    RosterScope(const RosterScope&) = delete;
    RosterScope& operator=(const RosterScope&) = delete;

  private:
    FormationHost& host_;
};

// The bonus keys a formation may give; the first eight change one fighter.
inline constexpr const char* BONUS_KEYS[] = {
    "health_percent",         "battle_defense",    "artifact_damage",
    "artifact_speed_percent", "crit_chance",       "crit_damage_percent",
    "dodge_chance",           "lifesteal_percent", "formation_shield_percent"};

// ---- accessors (each normalises the state first)
void ensure_formations_state(FormationHost& host);
bool formation_unlocked(FormationHost& host, std::string_view id);
int64_t formation_level(FormationHost& host, std::string_view id);
Dict current_formation_definition(FormationHost& host);
// max(3, seats) of that formation; of the active one for "" or an unknown id.
int64_t formation_member_limit(FormationHost& host, std::string_view id = {});
Array formation_registry_numbers(FormationHost& host, std::string_view id);
// Found and living people of the seats, in seat order.
Array formation_configured_members(FormationHost& host, std::string_view id);

// ---- power and bonuses
int64_t formation_base_power(FormationHost& host, std::string_view id);
int64_t formation_total_power(FormationHost& host, std::string_view id);
Dict formation_bonus_values(FormationHost& host, std::string_view id);
Dict current_formation_run_info(FormationHost& host);
// Applies the run's `formation_bonuses` to the fighter in place.
void apply_formation_bonuses_to_fighter(Dict fighter, const Dict& run);
std::string formation_power_text(FormationHost& host, std::string_view id);
std::string formation_bonus_summary_text(FormationHost& host, std::string_view id);
std::string formation_main_bonus_text(FormationHost& host, std::string_view id);
std::string formation_sub_bonus_text(FormationHost& host, std::string_view id);

// ---- actions
inline constexpr const char* NOT_UNLOCKED_NOTICE = "该阵法尚未解锁。";
inline constexpr const char* STONES_SHORT_NOTICE = "阵法石不足，暂不能升级阵法。";
inline constexpr const char* UPGRADED_TIP = "阵法升级成功";

// Stores the living people of `registry_numbers` as the seats and makes the formation
// active. False (nothing changed) for an id outside the catalogue.
bool set_formation_members(FormationHost& host, std::string_view id, const Array& registry_numbers);
bool toggle_formation_member(FormationHost& host, std::string_view id, int64_t registry_no);
bool clear_formation_members(FormationHost& host, std::string_view id);
bool auto_configure_formation(FormationHost& host, std::string_view id);

enum class UpgradeResult { NOTHING, STONES_SHORT, UPGRADED };
UpgradeResult upgrade_formation(FormationHost& host, std::string_view id);

}  // namespace veltmar::battle
