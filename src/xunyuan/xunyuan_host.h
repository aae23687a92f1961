#pragma once

// What the encounter rules need from the host: the state, the one seeded generator, the
// people rules' host, the catalogue and its revision layers, the settings and progress
// tables of the encounter flow, battle power and portraits. The rules take a XunyuanHost&
// so they stay testable with small fakes; every hook with a body is optional and its body
// is the answer of a game without that neighbour.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/value.h"
#include "xunyuan_catalog/xunyuan_catalog_rules.h"

namespace veltmar {
class SeededRandom;
}
namespace veltmar::people {
class PeopleHost;
}

namespace veltmar::xunyuan {

class XunyuanHost {
  public:
    virtual ~XunyuanHost() = default;

    // ---- core ---------------------------------------------------------------------------
    virtual Dict state() = 0;
    virtual SeededRandom& rng() = 0;
    virtual people::PeopleHost* people_host() { return nullptr; }

    // ---- catalogue ----------------------------------------------------------------------
    // The enabled templates in build order; the list and its records are never changed.
    virtual const xunyuan_catalog::TemplateCatalog& enabled_templates();
    // The designed battle roster: writes the profile of the person's
    // `xunyuan_combat_profile` into the person and returns it; empty when there is none.
    virtual Dict apply_designed_identity(Dict /*person*/) { return Dict(); }
    // The outcome of a stored duel outcome as paid at play time (the same call as the
    // catalogue build's, with the same seed text). Without the reward policy: a copy.
    virtual Dict battle_outcome_reward(const Dict& /*tpl*/, const Dict& effects, bool /*won*/,
                                       std::string_view /*seed*/) {
        return effects.duplicate(true);
    }
    // Years a lifespan-burning choice costs the person.
    virtual int64_t lifespan_choice_cost(const Dict& person);
    // The fixed portrait of an authored non-human character, or "".
    virtual std::string named_character_portrait(std::string_view /*name*/) { return {}; }

    // ---- story revisions (equipment copy) -------------------------------------------------
    // The paid copy of a top-tier equipment choice (the copy layer adds its texts). Without
    // the layer the copy is made all the same, texts unchanged, so that no premium choice is
    // left a video choice that can never be taken; any other choice comes back itself.
    virtual Dict paid_choice(const Dict& tpl, const Dict& choice);
    // The kind's text for a state ("first", "minor", "major", "unchanged", "minor_only",
    // "capped"), or "" without the layer.
    virtual std::string equipment_slot_text(std::string_view /*kind*/, std::string_view /*key*/) {
        return {};
    }
    // The repeat opening of an equipment story, or "".
    virtual std::string equipment_repeat_opening(std::string_view /*template_id*/) { return {}; }

    // ---- settings and progress of the encounter flow -------------------------------------
    // The reward multipliers (1, 2, 3, 5 or 10; 1 while an automatic encounter resolves).
    virtual int64_t funds_reward_multiplier() {
        return setting_multiplier("xunyuan_funds_multiplier");
    }
    virtual int64_t exp_reward_multiplier() { return setting_multiplier("xunyuan_exp_multiplier"); }
    virtual int64_t attribute_reward_multiplier() {
        return setting_multiplier("xunyuan_attribute_multiplier");
    }
    // The spirit stones of a reward scale by the sect's progress; none when the host has no
    // progress table.
    virtual std::optional<int64_t> progress_funds_reward(std::string_view /*scale*/) {
        return std::nullopt;
    }
    // The experience of a scale by the person's progress; 0 when the host has none.
    virtual int64_t progress_exp_reward(const Dict& /*person*/, int64_t /*rarity*/,
                                        std::string_view /*scale*/) {
        return 0;
    }

    // ---- people, battle, tasks --------------------------------------------------------------
    // The person's monthly spirit-stone income and monthly cultivation experience (before
    // the blessing, relic and cave multipliers), as the people rules give them.
    virtual int64_t monthly_income(const Dict& person);
    virtual int64_t monthly_cultivation(const Dict& person);
    virtual int64_t sect_battle_power(const Dict& person);
    // Counts a spend in the task metrics (`funds_spent`, `recruit_jade_spent`).
    virtual void increment_task_spent_resource(std::string_view resource_key, int64_t amount);

    // ---- portraits ---------------------------------------------------------------------------
    // The gender's packaged portrait cards, sorted by file name.
    virtual Array portrait_card_paths(std::string_view /*gender*/) { return Array(); }
    virtual std::string first_portrait_card_path(std::string_view gender);
    // Whether a portrait path names a packaged picture.
    virtual bool portrait_exists(std::string_view /*path*/) { return true; }

  protected:
    // A settings multiplier as stored: 1 while an automatic encounter resolves, else the
    // stored value capped at 10 and outside 1, 2, 3, 5, 10 read as 1.
    int64_t setting_multiplier(std::string_view key);
};

}  // namespace veltmar::xunyuan
