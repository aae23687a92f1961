#pragma once

// The people rules' host while a world person is built: the battle rules' formulas and the
// refinement bonuses of the record itself, and nothing of the player's sect (no warehouse,
// cave, leader, relic or blessing bonus), so that one seed always gives one world.

#include <functional>

#include "core/random.h"
#include "people/people_host.h"

namespace veltmar::tianji {

class WorldPeopleHost : public people::PeopleHost {
  public:
    Dict state() override { return state_; }
    SeededRandom* rng() override { return nullptr; }
    people::PeopleCaches& caches() override { return caches_; }
    Dict leader() override { return Dict(); }
    Array roster() override { return Array(); }
    bool immortal_blessing_active() override { return false; }
    Dict refinement_bonuses(const Dict& person) override {
        return refinement_ ? refinement_(person) : Dict();
    }
    Dict combat_rates(int64_t speed, int64_t defense, int64_t attack, int64_t comprehension,
                      int64_t initiative, int64_t vitality, const Dict& equipment) override;

    void set_refinement_source(std::function<Dict(const Dict&)> source) {
        refinement_ = std::move(source);
    }

  private:
    Dict state_;
    people::PeopleCaches caches_;
    std::function<Dict(const Dict&)> refinement_;
};

// 战力 of a world person under the neutral host.
int64_t world_battle_power(const Dict& person, WorldPeopleHost& host);

}  // namespace veltmar::tianji
