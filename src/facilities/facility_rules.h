#pragma once

// The construction track: forty department facilities (five per root hall), each levelled
// 0..100 with spirit stones, each level adding monthly experience to its hall's people.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/value.h"
#include "sect/sect_roster.h"

namespace veltmar::facilities {

inline constexpr int FACILITY_MAX_LEVEL = 100;
inline constexpr int FACILITY_UPGRADE_MIN_EXPECTED_MEMBERS = 5;
inline constexpr int FACILITY_UPGRADE_MAX_EXPECTED_MEMBERS = 96;
inline constexpr int64_t FACILITY_UPGRADE_INTERVAL_MSEC = 200;
inline constexpr int64_t FACILITY_UPGRADE_MIN_COST = 120;
// The facility experience a hall's facilities reach at each realm stage 0..7.
inline constexpr std::array<int, 8> FACILITY_REALM_EXP_TARGETS = {8,   18,  40,  75,
                                                                  125, 190, 270, 380};

// A new sect's levels: every facility id at 0, in hall and position order.
Dict default_facility_levels();

// The forty definitions in hall and position order, built once.
const std::vector<Dict>& facility_definitions();
Dict facility_by_id(std::string_view id);

// Normalises the state's `facilities` record (every id present, levels as integers).
void ensure_facilities(Dict& state);
// The stored level clamped to 0..100 (0 for an id without one).
int facility_level(const Dict& state, std::string_view id);

int facility_realm_stage_index(int level);
double facility_realm_stage_progress(int level);
int facility_upgrade_reference_step(int target_level);
int facility_upgrade_expected_member_count(int target_level);
double facility_upgrade_cost_factor(const Dict& facility);
// Funds for the next level from `current_level`; 0 at level 100.
int64_t facility_upgrade_cost(const Dict& facility, int current_level);
// Monthly experience of a facility at a level; 0 at level 0.
int64_t facility_exp_gain(const Dict& facility, int level);

// The monthly experience every person of a department gets from its root hall's
// facilities, cached per root hall until an upgrade or a cache reset.
class FacilityExpCache {
  public:
    int64_t department_exp_bonus(const Dict& state, std::string_view department);
    void clear() { by_hall_.clear(); }

  private:
    std::unordered_map<std::string, int64_t> by_hall_;
};

// True for 掌门峰, else once the recruited member count reaches the hall's unlock count.
bool facility_department_unlocked(const sect::SectRoster& roster, std::string_view hall);
// Some facility of an unlocked hall below level 100 whose next level the funds cover: the
// construction shortcut's notice and the facility tutorial step read it.
bool has_facility_action_available(const sect::SectRoster& roster);

// What an upgrade press does, decided before anything changes.
enum class FacilityUpgradeOutcome { Ignored, NeedsFunds, Throttled, Upgraded };
struct FacilityUpgradeResult {
    FacilityUpgradeOutcome outcome = FacilityUpgradeOutcome::Ignored;
    int64_t cost = 0;
    int new_level = 0;
    std::string tip;  // "%s已激活" or "%s已升级至%d级" when upgraded
};
// Applies an accepted upgrade to the state (level, funds, the two task metrics) and
// records the time; `last_upgrade_msec` starts at -1000. The caller clears the exp cache,
// refreshes the screens, or opens the funds supply for NeedsFunds.
FacilityUpgradeResult upgrade_facility(Dict& state, std::string_view id, int64_t now_msec,
                                       int64_t& last_upgrade_msec);

}  // namespace veltmar::facilities
