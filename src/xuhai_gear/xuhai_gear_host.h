#pragma once

// What the gear rules ask of the game: the state, the generator, the transactional commit,
// tips, and the formation, person and relic answers the ship shield reads. The module's
// adapter answers it from the host; tests answer it with a small fake.

#include <cstdint>
#include <functional>
#include <string>

#include "core/random.h"
#include "core/value.h"

namespace veltmar::xuhai_gear {

inline constexpr const char* EQUIP_SAVE_FAILED_TIP = "保存失败，装备和物品已恢复，请重试";

struct GearHost {
    virtual ~GearHost() = default;
    // The live state record; `set_state` hands a (changed or replaced) record back.
    virtual Dict& state() = 0;
    virtual void set_state(Dict state) = 0;
    virtual SeededRandom& rng() = 0;
    // Writes a save whose state is the candidate; on success the candidate is the live state.
    virtual bool can_commit() { return true; }
    virtual bool commit_state(const Dict& candidate) = 0;
    // The same off the frame where the host can: true with the candidate live at once; a
    // write that fails later hands the state back, runs `put_back` and tells the player.
    // False (nothing changed) when the commit here fails.
    virtual bool commit_state_off_frame(const Dict& candidate, std::function<void()> put_back) {
        (void)put_back;
        return commit_state(candidate);
    }
    virtual void show_tip(const std::string& /*text*/, bool /*success*/) {}

    virtual Dict formation_by_id(const std::string& /*id*/) { return Dict(); }
    virtual Array formation_configured_members(const std::string& /*id*/) { return Array(); }
    virtual Dict formation_bonus_values(const std::string& /*id*/) { return Dict(); }
    virtual int64_t formation_total_power(const std::string& /*id*/) { return 0; }
    virtual int64_t character_combat_health(const Dict& /*person*/) { return 1; }
    virtual Dict relic_collection_effects() { return Dict(); }
    virtual bool has_roster_calculation() { return false; }
    virtual void begin_roster_calculation() {}
    virtual void end_roster_calculation() {}
    // During a run: the live run written into `state` (its saved copy), without a file write.
    virtual void write_active_run(Dict& /*run*/, Dict& /*state*/) {}
};

}  // namespace veltmar::xuhai_gear
