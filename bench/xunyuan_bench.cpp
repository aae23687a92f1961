// The encounter rules on a tap: a manual roll over the whole catalogue (goal 0.5 ms), an
// automatic roll from its cached pool (0.1 ms), a typical choice resolved and an encounter
// person's detail built (1 ms each), all beside the 16.7 ms frame. While the authored
// catalogue is smaller than a full one, the rolls run over a stand-in of 420 templates of
// every type and rarity, so the figures keep their size; the run says which it used.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "battle/combat_attribute_rules.h"
#include "battle/sect_battle_power_rules.h"
#include "core/random.h"
#include "people/cultivation_rules.h"
#include "people/people_host.h"
#include "people/recruit_rules.h"
#include "xunyuan/xunyuan_choice_rules.h"
#include "xunyuan/xunyuan_detail_rules.h"
#include "xunyuan/xunyuan_host.h"
#include "xunyuan/xunyuan_module.h"
#include "xunyuan/xunyuan_roll_rules.h"
#include "xunyuan_catalog/xunyuan_catalog_rules.h"

using namespace veltmar;

namespace {

// Times four encounter rules through one small host instead of a running game. BenchHost answers
// for the encounter rules and holds a BenchPeople, which answers for the people rules; both hand
// out the same state record, but each keeps its own seeded generator. A benchmark takes the one
// static host, builds its input before the timed loop, runs one rule per iteration and then adds
// its goal and the catalogue size as counters. Goals are only printed beside the timings, so
// missing one fails nothing. The host outlives each benchmark, so what one leaves in it the next
// one finds.
constexpr double FRAME_MS = 16.7;
constexpr size_t FULL_CATALOGUE = 420;

class BenchPeople : public people::PeopleHost {
  public:
    // BM_ResolveChoice sets the funds back to this same 5000000 before each iteration; change the
    // two together.
    Dict state_record{{"funds", 5000000}, {"recruit_jade", 500}, {"year", 12}, {"month", 3}};
    SeededRandom generator{3};
    people::PeopleCaches store;
    Dict state() override { return state_record; }
    SeededRandom* rng() override { return &generator; }
    people::PeopleCaches& caches() override { return store; }
    Dict leader() override { return Dict(); }
    Array roster() override { return Array(); }
    bool immortal_blessing_active() override { return false; }
    Dict combat_rates(int64_t speed, int64_t defense, int64_t attack, int64_t comprehension,
                      int64_t initiative, int64_t vitality, const Dict& equipment) override {
        return battle::CombatAttributeRules::person_combat_rates(
            static_cast<double>(speed), static_cast<double>(defense), static_cast<double>(attack),
            static_cast<double>(comprehension), static_cast<double>(initiative),
            static_cast<double>(vitality), equipment);
    }
    // The cache lives for one call only, so no power is remembered between calls and each one pays
    // the full computation.
    int64_t sect_battle_power(const Dict& person) override {
        battle::SectBattlePowerCache cache;
        return cache.sect_battle_power(person, this, false);
    }
};

// Type and rarity both follow from the index. As 7 leaves 1 when divided by 6, the rarity is 1 + i
// % 6: index 0 gives 1, 5 gives 6, 6 gives 1 again. Types repeat every 12, so 420 templates hold
// 35 of each type and 70 of each rarity, and a type keeps one rarity throughout (index 1 and index
// 13 are both market_chance at rarity 2).
Array stand_in_catalogue() {
    const char* types[] = {"gate_tales",       "market_chance", "practice_insight", "dao_duel",
                           "ill_omen",         "secret_trace",  "dao_echo",         "artifact_seed",
                           "scripture_scroll", "armor_guard",   "crown_spirit",     "gate_guest"};
    Array out;
    for (size_t i = 0; i < FULL_CATALOGUE; ++i) {
        Array choices;
        // The third choice is the one with a cost; the first two are free, and all three carry the
        // same effects.
        for (int c = 0; c < 3; ++c)
            choices.push_back(Dict{
                {"text", "择" + std::to_string(c)},
                {"cost", c == 2 ? "medium" : "none"},
                {"effects", Dict{{"stats", Dict{{"attack", 1.0}}}, {"funds", "small_reward"}}}});
        out.push_back(Dict{{"id", "bench_" + std::to_string(i)},
                           {"name", "试"},
                           {"rarity", static_cast<int64_t>(1 + (i * 7) % 6)},
                           {"enabled", true},
                           {"type_id", types[i % 12]},
                           {"nodes", Dict{{"start", Dict{{"choices", choices}}}}}});
    }
    return out;
}

class BenchHost : public xunyuan::XunyuanHost {
  public:
    BenchPeople people;
    // Separate from the generator in BenchPeople: the automatic roll reseeds this one and leaves
    // the people's sequence alone.
    SeededRandom generator{9};
    xunyuan_catalog::TemplateCatalog catalog;
    bool stand_in = false;
    BenchHost() {
        const xunyuan_catalog::TemplateCatalog& built = xunyuan_catalog::enabled_templates();
        // The catalogue is chosen once, when the host is built, and stays the same for all
        // benchmarks of the run. The test is against half of the full size, so an authored
        // catalogue of 300 templates is measured as it is, with 300 shown in the templates
        // counter.
        if (built.size() >= FULL_CATALOGUE / 2) {
            Array copy;
            for (const Dict& t : built) copy.push_back(t);
            catalog = xunyuan_catalog::TemplateCatalog(copy);
        } else {
            catalog = xunyuan_catalog::TemplateCatalog(stand_in_catalogue());
            stand_in = true;
        }
        xunyuan::install_rules_hooks();
    }
    // Hands out the people's record, not a second one, so funds and date agree whichever host a
    // rule asks.
    Dict state() override { return people.state_record; }
    SeededRandom& rng() override { return generator; }
    people::PeopleHost* people_host() override { return &people; }
    const xunyuan_catalog::TemplateCatalog& enabled_templates() override { return catalog; }
    int64_t sect_battle_power(const Dict& person) override {
        return people.sect_battle_power(person);
    }
};

// Built on first use, so the catalogue is put together before the first benchmark's timed loop and
// not inside it.
BenchHost& bench_host() {
    static BenchHost host;
    return host;
}

// Makes a recruit and raises it to the experience of step 80. The experience must be set before
// update_person_jianghu_level runs, since the level is brought up to date from the person's
// fields.
Dict actor(BenchHost& host) {
    Dict person = people::generate_recruit_candidate(&host.people);
    person.set("registry_no", 7);
    person.set("cultivation_bank_model", false);
    person.set("martial_exp", people::cultivation_exp_for_step(80));
    people::update_person_jianghu_level(person, &host.people, true);
    return person;
}

void report(benchmark::State& state, const BenchHost& host, double goal_ms) {
    state.counters["templates"] = static_cast<double>(host.catalog.size());
    state.counters["stand_in"] = host.stand_in ? 1 : 0;
    state.counters["goal_ms"] = goal_ms;
    state.counters["frame_ms"] = FRAME_MS;
}

void BM_ManualRollOverTheCatalogue(benchmark::State& state) {
    BenchHost& host = bench_host();
    Dict context{{"person", actor(host)},
                 {"can_recruit", true},
                 {"roster_count", 12},
                 {"sect_stage", 20},
                 {"last_type_id", "gate_tales"},
                 {"same_type_streak", 1},
                 {"last_rarity", 2},
                 {"same_rarity_streak", 1},
                 {"rarity_weight_multipliers", Dict{{"5", 1.35}}},
                 {"cycle_seen_ids", Array{"bench_1", "bench_2"}}};
    Array recent{"bench_3", "bench_4", "bench_5"};
    xunyuan::roll_template(host, recent, 1, context);  // the type cache warmed, as at loading
    for (auto _ : state) benchmark::DoNotOptimize(xunyuan::roll_template(host, recent, 1, context));
    report(state, host, 0.5);
}
BENCHMARK(BM_ManualRollOverTheCatalogue)->Unit(benchmark::kMicrosecond);

void BM_AutomaticPoolRoll(benchmark::State& state) {
    BenchHost& host = bench_host();
    Dict context{{"auto_xunyuan", true},
                 {"can_recruit", false},
                 {"person", actor(host)},
                 {"sect_stage", 20},
                 {"dao_heart_factor", 1.1}};
    // Starts at 1 on each entry to the function, so every run goes through the same seeds 1, 2, 3
    // and on, and two runs with equal iteration counts roll from the same seeds.
    uint64_t seed = 1;
    // An untimed roll first, so that filling the pool is not charged to the loop below.
    xunyuan::roll_template(host, Array(), 1, context);
    for (auto _ : state) {
        host.generator.seed(seed++);  // the automatic encounters reseed before each roll
        benchmark::DoNotOptimize(xunyuan::roll_template(host, Array(), 1, context));
    }
    report(state, host, 0.1);
}
BENCHMARK(BM_AutomaticPoolRoll)->Unit(benchmark::kMicrosecond);

void BM_ResolveChoice(benchmark::State& state) {
    BenchHost& host = bench_host();
    Dict person = actor(host);
    Dict choice{{"text", "参悟"},
                {"cost", "medium"},
                {"effects", Dict{{"stats", Dict{{"comprehension", 2.0}}},
                                 {"funds", "small_reward"},
                                 {"martial_exp", "medium_exp"}}}};
    // The template's start node offers the very choice that is resolved, so the two arguments
    // agree.
    Dict tpl{{"id", "bench_resolve"},
             {"rarity", 5},
             {"nodes", Dict{{"start", Dict{{"choices", Array{choice}}}}}}};
    for (auto _ : state) {
        // Each iteration resolves on a fresh deep copy of the person and with full funds. Without
        // this, gains and costs would pile up over the iterations and later ones would measure a
        // different person. The timer is stopped meanwhile, so the copying is not counted.
        state.PauseTiming();
        Dict p = person.duplicate(true);
        host.people.state_record.set("funds", 5000000);
        state.ResumeTiming();
        benchmark::DoNotOptimize(xunyuan::resolve_choice(host, host.state(), p, tpl, choice));
    }
    report(state, host, 1.0);
}
BENCHMARK(BM_ResolveChoice)->Unit(benchmark::kMicrosecond);

void BM_DetailPerson(benchmark::State& state) {
    BenchHost& host = bench_host();
    // Built once outside the loop; each iteration turns the same record into a detail person.
    Dict met{{"name", "沈照"},           {"role", "青霄宗外务执事"},
             {"gender", "女"},           {"portrait_color", "#a0c8f0"},
             {"jianghu_level_index", 3}, {"jianghu_sublevel_index", 12},
             {"persona", "言语温和"},    {"artifact", "照影镜"},
             {"martial_art", "流云诀"}};
    for (auto _ : state) benchmark::DoNotOptimize(xunyuan::xunyuan_detail_person(host, met));
    report(state, host, 1.0);
}
BENCHMARK(BM_DetailPerson)->Unit(benchmark::kMicrosecond);

}  // namespace
