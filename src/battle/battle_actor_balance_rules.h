#pragma once

// Preparation of battle persons outside the sect (NPCs), deterministic from a context and
// an identity text: realm, dharma tier, attributes, experience, equipment, refinement and
// talents. The same identity always gives the same person. Also the world combat bonuses
// of the battle contexts and the world formation shield of enemy formations.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/value.h"

namespace veltmar::people {
class PeopleHost;
}

namespace veltmar::battle {

// The growth of encounter persons with game time, given by the encounter rules: `prepare`
// runs before the attributes of the "xunyuan" context are worked out, `apply` last. Without
// them encounter persons keep the realm and attributes they were met with.
struct XunyuanGrowthHooks {
    std::function<void(people::PeopleHost*, Dict, std::string_view)> prepare;
    std::function<void(people::PeopleHost*, Dict, std::string_view)> apply;
};
void set_xunyuan_growth_hooks(XunyuanGrowthHooks hooks);

struct BattleActorBalance {
    static constexpr int VERSION = 8;
    static constexpr int REFINEMENT_VERSION = 2;
    static constexpr double WORLD_FORMATION_SHIELD[8] = {0.02, 0.04, 0.06, 0.09,
                                                         0.12, 0.16, 0.21, 0.28};
    static constexpr double OUTSTANDING_CHANCE[8] = {0, 0, 4, 5, 6, 6, 7, 8};
    static constexpr double PRODIGY_CHANCE[8] = {0, 0, 0, 0, 0, 0.1, 0.2, 0.5};
    static constexpr int ROSTER_OUTSTANDING[8] = {0, 0, 0, 1, 1, 1, 2, 2};
    static constexpr int REFINEMENT_CAPS[3][8] = {
        {1, 2, 3, 4, 5, 6, 7, 8}, {2, 3, 5, 7, 9, 11, 13, 15}, {3, 5, 7, 9, 11, 14, 17, 20}};

    static int64_t stable_hash(std::string_view text);
    // {hp, damage, defense, speed, crit, crit_damage} or empty for persons without one.
    static Dict combat_profile(const Dict& person);
    // Raises the display stats of a person with a profile, in place.
    static void apply_combat_stats(const Dict& person, Dict stats);
    static double formation_shield_bonus(int64_t realm);
    static int encounter_dharma(int64_t realm, std::string_view identity);
    static int roster_dharma(int64_t realm, int64_t slot, int64_t team_size,
                             bool final_stage = false, std::string_view identity = {});
    // The designed identity of an encounter person: when the person names a designed
    // profile, writes its realm, dharma and attributes onto the person and returns the
    // profile ({realm, sub, dharma, style, innate}); otherwise an empty record. The
    // encounter catalogue installs it; without it "xunyuan" persons are rolled as others.
    using DesignedIdentityLookup = std::function<Dict(Dict person)>;
    static void set_designed_identity_lookup(DesignedIdentityLookup lookup);

    static void apply(people::PeopleHost* host, Dict person, std::string_view context,
                      std::string_view identity, int dharma_override = -1, bool equipped = true);
    static void equip(Dict person, std::string_view identity);
    static void ensure_refinement(Dict person);
};

}  // namespace veltmar::battle
