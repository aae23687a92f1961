/*
 * Answers the calls the people rules make on their host from plain public fields, so a test builds
 * its world by assigning fields and reads the recorded calls afterwards. Lookups by key fall back
 * to an empty or zero value when the key is unknown. Calls that would show or queue something only
 * append to a list or raise a counter, while add_person_experience writes into the person's own
 * record.
 */
#pragma once

// A plain host for the person rules: a state record, a seeded generator, a roster and
// switchable services, with every call the rules make on it recorded.

#include <map>
#include <string>
#include <vector>

#include "core/random.h"
#include "core/value.h"
#include "people/people_host.h"

namespace veltmar::people::testing {

class PersonRulesHost : public PeopleHost {
  public:
    Dict state_record;
    // The fixed seed gives each new host the same sequence, so two runs can be compared draw by
    // draw, as long as they draw equally often and in the same order.
    SeededRandom generator{12345};
    bool use_generator = true;
    // Handed out by reference, so a cache flag a test switches here is the one the rules see, and
    // cached entries last across calls on the same host.
    PeopleCaches cache_store;
    Dict leader_record;
    Array roster_list;
    bool blessing = false;

    // Organisation: person registry -> department; department -> parent; department ->
    // leader seat; leader post -> department.
    std::map<int64_t, std::string> departments;
    std::map<std::string, std::string> parents;
    std::map<std::string, Dict> department_leaders;
    std::map<std::string, std::string> leader_posts;
    std::map<std::string, int64_t> department_bonuses;
    int64_t warehouse_bonus = 0;
    // Both cave factors start at 1.0, which leaves a multiplied amount unchanged until a test sets
    // them.
    double cave = 1.0;
    double cave_monthly = 1.0;
    Dict cave_seat_record;
    Dict refinement;
    bool relic_members = false;
    Dict relic_effects;
    bool dialog_opens = true;
    bool deferred = false;

    // Recorded calls.
    std::vector<std::pair<int64_t, int64_t>> ranking_reports;
    int upgrades_queued = 0;
    std::map<std::string, int64_t> task_metrics;
    std::vector<std::string> notices;
    int funds_dialogs = 0;
    std::vector<std::pair<std::string, std::string>> tips;
    std::vector<Array> result_rows;
    int refreshes = 0;

    // A Dict is a handle to shared contents, so a rule that writes into the returned record
    // changes state_record too.
    Dict state() override { return state_record; }
    // Clearing use_generator makes this null, which exercises the rules' path without random
    // draws.
    SeededRandom* rng() override { return use_generator ? &generator : nullptr; }
    PeopleCaches& caches() override { return cache_store; }
    Dict leader() override { return leader_record; }
    Array roster() override { return roster_list; }
    bool immortal_blessing_active() override { return blessing; }

    // A person without a registry number is looked up under 0, so an entry for 0 would apply to
    // all such records.
    std::string person_department(const Dict& person) override {
        auto it = departments.find(person.get_int("registry_no", 0));
        return it == departments.end() ? std::string() : it->second;
    }
    std::string department_parent(const std::string& department) override {
        auto it = parents.find(department);
        return it == parents.end() ? std::string() : it->second;
    }
    Dict department_leader_member(const std::string& department) override {
        auto it = department_leaders.find(department);
        return it == department_leaders.end() ? Dict() : it->second;
    }
    std::string department_for_leader_post(const std::string& post) override {
        auto it = leader_posts.find(post);
        return it == leader_posts.end() ? std::string() : it->second;
    }
    int64_t warehouse_comprehension_bonus(const Dict&) override { return warehouse_bonus; }
    int64_t department_exp_bonus(const std::string& department) override {
        auto it = department_bonuses.find(department);
        return it == department_bonuses.end() ? 0 : it->second;
    }
    double cave_multiplier(const Dict&) override { return cave; }
    double cave_monthly_multiplier(const Dict&, double) override { return cave_monthly; }
    Dict cave_seat(const Dict&) override { return cave_seat_record; }
    Dict refinement_bonuses(const Dict&) override { return refinement; }
    // The switch covers the whole roster at once, but a deceased person is refused even while it
    // is on.
    bool is_relic_collection_member(const Dict& person) override {
        return relic_members && !person.get_bool("deceased", false);
    }
    Dict relic_collection_effects() override { return relic_effects; }

    void record_ranking_exp(const Dict& person, int64_t amount) override {
        ranking_reports.emplace_back(person.get_int("registry_no", 0), amount);
    }
    void queue_main_role_upgrade(const Dict&) override { ++upgrades_queued; }
    // Amounts add up per metric: reports of 2 and 3 leave 5, since a metric not seen before starts
    // at zero.
    void increment_task_metric(std::string_view metric, int64_t amount) override {
        task_metrics[std::string(metric)] += amount;
    }
    void add_person_experience(Dict person, const std::string& tier_name, const std::string& name,
                               const std::string& desc, const std::string& color) override {
        Array list = person.get_array("experiences");
        // When the field is missing or not an array, the list just read is not part of the record,
        // so it is attached first. The handle is shared, so the entry pushed next lands in the
        // record as well.
        if (!person.get("experiences").is_array()) person.set("experiences", list);
        list.push_back(
            Dict{{"name", name}, {"tier_name", tier_name}, {"color", color}, {"desc", desc}});
    }
    bool batch_breakthrough_ui_deferred() override { return deferred; }
    void show_notice(const std::string& text) override { notices.push_back(text); }
    void open_funds_supply_dialog() override { ++funds_dialogs; }
    void show_small_tip(const std::string& text, const std::string& color) override {
        tips.emplace_back(text, color);
    }
    // The rows are recorded even when dialog_opens is false, so a test can refuse the dialog and
    // still see what would have been shown.
    bool open_breakthrough_result_dialog(const Dict&, bool, const Array& rows) override {
        result_rows.push_back(rows);
        return dialog_opens;
    }
    void refresh_after_breakthrough(const Dict&, bool) override { ++refreshes; }
};

}  // namespace veltmar::people::testing
