#pragma once

// The bridge between the sect and the people rules: a PeopleHost whose organisation
// answers come from the org chart, and a SectHost whose people services are the people
// rules. The game host builds on these and adds what only it knows (the blessing, the
// screens, saving).

#include <optional>
#include <string>

#include "people/immortal_blessing_rules.h"
#include "people/people_host.h"
#include "sect/sect_host.h"
#include "sect/sect_roster.h"

namespace veltmar::sect {

class SectPeopleHost : public people::PeopleHost {
  public:
    SectPeopleHost(SectRoster& roster, SeededRandom* rng, people::PeopleCaches& caches)
        : roster_(roster), rng_(rng), caches_(caches) {}

    Dict state() override { return roster_.state; }
    SeededRandom* rng() override { return rng_; }
    people::PeopleCaches& caches() override { return caches_; }
    Dict leader() override { return roster_.leader; }
    const Dict* kept_leader() override { return &roster_.leader; }
    Array roster() override;
    // The blessing's rules on the wall clock.
    bool immortal_blessing_active() override {
        return people::immortal_blessing::active(roster_.state);
    }

    std::string person_department(const Dict& person) override;
    std::string department_parent(const std::string& department) override;
    Dict department_leader_member(const std::string& department) override;
    // The roster's own handle of the seat, which lives while the roster is unchanged.
    const Dict* department_leader_seat(const std::string& department,
                                       std::optional<Dict>& held) override;
    std::string department_for_leader_post(const std::string& post) override;
    bool is_department_leader_post(std::string_view post) override;
    void increment_task_metric(std::string_view metric, int64_t amount) override;

  protected:
    SectRoster& roster_;
    SeededRandom* rng_;
    people::PeopleCaches& caches_;

  private:
    // The last department asked for its parent: the people rules ask twice per person,
    // and the people of one hall one after another. The parents never change.
    std::string last_parent_asked_;
    std::string last_parent_;
    bool has_last_parent_ = false;
    // The answer for a leader post nobody holds.
    Dict no_leader_;
    // The last department leader seat found in the leaders' table, with that table and its
    // change count then.
    const Dict* kept_seat_ = nullptr;
    Dict kept_seat_leaders_;
    uint64_t kept_seat_leaders_version_ = 0;
    std::string kept_seat_department_;
};

class PeopleSectHost : public SectHost {
  public:
    PeopleSectHost(SectRoster& roster, people::PeopleHost& people, Array& gains, Dict& shortfall)
        : roster_(roster), people_(people), gains_(gains), shortfall_(shortfall) {}

    SectRoster& roster() override { return roster_; }
    Array& pending_monthly_point_gains() override { return gains_; }
    Dict& pending_yearly_stipend_shortfall() override { return shortfall_; }

    int64_t effective_martial_points(const Dict& person, bool include_blessing) override;
    int64_t settled_facility_exp(const Dict& person) override;
    PersonPay monthly_pay(const Dict& person) override;
    void apply_monthly_cultivation(Dict person, int64_t amount) override;
    void update_person_jianghu_level(Dict person) override;
    int64_t yearly_stipend_for_person(Dict person) override;
    int64_t effective_lifespan_years(const Dict& person) override;
    int current_small_level(const Dict& person) override;
    // Through the people rules, which keep the person's monthly view in step.
    void age_person_one_month(Dict person) override;
    // From the person's monthly view while the month runs.
    bool person_age_plain(const Dict& person, int64_t& months) override;
    // The marker and the age from the person's monthly view while the month runs.
    bool person_lifespan_expired(const Dict& person) override;
    // From the people rules' monthly view of the record, while it follows the record.
    bool person_seat_known(const Dict& person, int64_t registry_no) override;
    void rebuild_person_stats(Dict person) override;
    void set_monthly_people_caches_enabled(bool enabled) override;

  protected:
    SectRoster& roster_;
    people::PeopleHost& people_;
    Array& gains_;
    Dict& shortfall_;
};

}  // namespace veltmar::sect
