/*
 * Implements the encounter host interface on public fields that a test can set. Many overrides
 * follow one pattern: an optional value or function fixes the answer, and otherwise the call goes
 * on to the XunyuanHost base or gives an empty or zero result. State lives in the people host's
 * dictionary, so both sides see the same funds and calendar. The free functions build the people
 * and templates to feed in; a template pushed to the list is picked up at the next catalogue
 * request.
 */
#pragma once

// A small host for the encounter rules: one state shared with a people host wired to the
// combat formulas (so battle power is real), one generator, a fixture catalogue, and
// switchable answers of the neighbouring features (progress tables, multipliers, the
// equipment copy, the designed roster, the reward policy), with the calls recorded.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "battle/sect_battle_power_rules.h"
#include "core/random.h"
#include "people/cultivation_rules.h"
#include "people/lifespan_rules.h"
#include "people/person_rules.h"
#include "people/recruit_rules.h"
#include "rules/battle/battle_test_host.h"
#include "xunyuan/xunyuan_host.h"
#include "xunyuan/xunyuan_module.h"
#include "xunyuan/xunyuan_roll_rules.h"

namespace xunyuan_test {

using namespace veltmar;

class TestXunyuanHost : public xunyuan::XunyuanHost {
  public:
    battle_test::TestPeopleHost people;
    SeededRandom rng_{20270101};
    Array templates;
    // Multipliers; empty: the state's settings as stored.
    std::optional<int64_t> funds_multiplier, exp_multiplier, attribute_multiplier;
    // The progress funds table by scale; empty: the host has none.
    std::map<std::string, int64_t> progress_funds;
    // This flag decides, not whether the map is empty: false answers nullopt, while true answers 0
    // for a scale the map lacks.
    bool has_progress_funds = false;
    // Left empty, this gives 0 instead of falling back to the base class.
    std::function<int64_t(const Dict&, int64_t, std::string_view)> progress_exp;
    std::function<Dict(const Dict&, const Dict&)> paid;
    std::map<std::string, std::string> slot_texts;  // "kind/state"
    std::map<std::string, std::string> repeat_openings;
    std::map<std::string, Dict> designed;  // profile id -> six stats, realm, rank, dharma
    std::function<Dict(const Dict&, const Dict&, bool, std::string_view)> outcome_reward;
    std::vector<std::string> outcome_seeds;
    std::map<std::string, int64_t> spent;
    // Fixed income and cultivation per month; empty: the people rules'.
    std::optional<int64_t> income, cultivation;
    Array male_cards, female_cards;

    TestXunyuanHost() {
        people.state_ = Dict{{"funds", 100000}, {"recruit_jade", 100}, {"year", 0}, {"month", 1}};
        for (int i = 1; i <= 40; ++i) male_cards.push_back(card("男", i));
        for (int i = 1; i <= 56; ++i) female_cards.push_back(card("女", i));
        xunyuan::install_rules_hooks();
    }
    static std::string card(const char* gender, int n) {
        // The path takes 58 bytes in UTF-8 plus the terminator, and numbers are padded, so 3 gives
        // 03.png.
        char buf[96];
        std::snprintf(buf, sizeof buf, "美术素材/UI控件/角色模板/角色立绘/%s/%02d.png", gender, n);
        return buf;
    }

    // The calendar at a game month (year × 12 + month − 1).
    void set_game_month(int64_t month) {
        // Month 25 becomes year 2, month 2: the remainder starts at 0, the stored month at 1.
        // Expects a month of 0 or more.
        people.state_.set("year", month / 12);
        people.state_.set("month", month % 12 + 1);
    }

    // Hands out the live dictionary, not a snapshot, so changes made through it reach the people
    // rules too.
    Dict state() override { return people.state_; }
    SeededRandom& rng() override { return rng_; }
    people::PeopleHost* people_host() override { return &people; }
    // The fixture list as the catalogue hands it out, made again whenever the list moved.
    const xunyuan_catalog::TemplateCatalog& enabled_templates() override {
        // The flag is needed besides the version, since a list's version could equal the starting
        // 0. A rebuild overwrites the catalogue in place, so a reference kept from before shows
        // the new contents.
        if (!catalog_made || templates.version() != catalog_version) {
            catalog = xunyuan_catalog::TemplateCatalog(templates);
            catalog_version = templates.version();
            catalog_made = true;
        }
        return catalog;
    }
    xunyuan_catalog::TemplateCatalog catalog;
    uint64_t catalog_version = 0;
    bool catalog_made = false;
    // person shares storage with the caller's dictionary, so the fields set here remain after the
    // return. An empty result means the profile has no design.
    Dict apply_designed_identity(Dict person) override {
        auto it = designed.find(person.get_string("xunyuan_combat_profile"));
        if (it == designed.end()) return Dict();
        for (const auto& [k, v] : it->second)
            if (k != "id") person.set(k, v);
        return it->second;
    }
    Dict battle_outcome_reward(const Dict& tpl, const Dict& effects, bool won,
                               std::string_view seed) override {
        // Recorded whichever path answers, and as an owned string because the view may end with
        // the call.
        outcome_seeds.emplace_back(seed);
        if (outcome_reward) return outcome_reward(tpl, effects, won, seed);
        return XunyuanHost::battle_outcome_reward(tpl, effects, won, seed);
    }
    Dict paid_choice(const Dict& tpl, const Dict& choice) override {
        return paid ? paid(tpl, choice) : XunyuanHost::paid_choice(tpl, choice);
    }
    std::string equipment_slot_text(std::string_view kind, std::string_view key) override {
        auto it = slot_texts.find(std::string(kind) + "/" + std::string(key));
        return it == slot_texts.end() ? std::string() : it->second;
    }
    std::string equipment_repeat_opening(std::string_view id) override {
        auto it = repeat_openings.find(std::string(id));
        return it == repeat_openings.end() ? std::string() : it->second;
    }
    int64_t funds_reward_multiplier() override {
        return funds_multiplier ? *funds_multiplier : XunyuanHost::funds_reward_multiplier();
    }
    int64_t exp_reward_multiplier() override {
        return exp_multiplier ? *exp_multiplier : XunyuanHost::exp_reward_multiplier();
    }
    int64_t attribute_reward_multiplier() override {
        return attribute_multiplier ? *attribute_multiplier
                                    : XunyuanHost::attribute_reward_multiplier();
    }
    std::optional<int64_t> progress_funds_reward(std::string_view scale) override {
        if (!has_progress_funds) return std::nullopt;
        auto it = progress_funds.find(std::string(scale));
        return it == progress_funds.end() ? 0 : it->second;
    }
    int64_t progress_exp_reward(const Dict& person, int64_t rarity,
                                std::string_view scale) override {
        return progress_exp ? progress_exp(person, rarity, scale) : 0;
    }
    int64_t monthly_income(const Dict& person) override {
        return income ? *income : XunyuanHost::monthly_income(person);
    }
    int64_t monthly_cultivation(const Dict& person) override {
        return cultivation ? *cultivation : XunyuanHost::monthly_cultivation(person);
    }
    int64_t sect_battle_power(const Dict& person) override {
        // A fresh cache for each call, so a person changed between two calls is measured anew.
        battle::SectBattlePowerCache cache;
        return cache.sect_battle_power(person, &people, false);
    }
    void increment_task_spent_resource(std::string_view key, int64_t amount) override {
        // Keeps a tally for the test without replacing the base behaviour.
        spent[std::string(key)] += amount;
        XunyuanHost::increment_task_spent_resource(key, amount);
    }
    Array portrait_card_paths(std::string_view gender) override {
        // Anything other than 女 gets the male list, an empty gender included.
        return gender == "女" ? female_cards : male_cards;
    }
    bool portrait_exists(std::string_view path) override {
        // No file is looked up; a card exists when a fixture list holds its path.
        return male_cards.has(Value(std::string(path))) ||
               female_cards.has(Value(std::string(path)));
    }
};

// A seeded sect member at a cultivation step, with its realm and lifespan synced.
inline Dict seeded_person(TestXunyuanHost& host, uint64_t seed, int step) {
    // Saved and restored around the candidate, so its draws do not advance the sequence that later
    // rules see.
    SeededRandom saved = host.people.rng_;
    host.people.rng_.seed(seed);
    Dict person = people::generate_recruit_candidate(&host.people);
    host.people.rng_ = saved;
    // Numbers run from 100 to 1099, and seeds 1000 apart collide: 5 and 1005 both give 105.
    person.set("registry_no", static_cast<int64_t>(100 + seed % 1000));
    person.set("cultivation_bank_model", false);
    person.set("breakthrough_ready", false);
    person.set("martial_exp", people::cultivation_exp_for_step(step));
    // Has to follow the experience set above, or the realm would be synced to the generated value
    // instead of to step.
    people::update_person_jianghu_level(person, &host.people, true);
    return person;
}

// A one-node template of `choices`.
inline Dict fixture_template(const std::string& id, int64_t rarity, Array choices,
                             const std::string& category = "daily", Dict extra = Dict()) {
    Dict tpl{{"id", id},
             {"name", "试炼" + id},
             {"rarity", rarity},
             {"enabled", true},
             {"category", category},
             {"encounter", Dict()},
             {"entry", "{actor}行至山门。"},
             {"nodes", Dict{{"start", Dict{{"choices", choices}}}}},
             {"highlight_terms", Array()}};
    // Applied last, so extra wins over the defaults: an enabled of false turns the template off.
    // Nested values are replaced whole, so passing nodes drops the start node built above.
    for (const auto& [k, v] : extra) tpl.set(k, v);
    return tpl;
}

// The text doubles as the result sentence after {actor}. The amount is a double, so fractions can
// be passed.
inline Dict stat_choice(const std::string& text, const std::string& stat, double amount,
                        const std::string& cost = "none") {
    return Dict{{"text", text},
                {"cost", cost},
                {"result_text", "{actor}" + text + "。"},
                {"effects", Dict{{"stats", Dict{{stat, amount}}}}}};
}

// Takes the effects as given, for choices beyond a single stat; the result sentence is fixed,
// whatever the text.
inline Dict effect_choice(const std::string& text, Dict effects, const std::string& cost = "none") {
    return Dict{
        {"text", text}, {"cost", cost}, {"result_text", "{actor}得了机缘。"}, {"effects", effects}};
}

}  // namespace xunyuan_test
