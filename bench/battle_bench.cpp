// A headless 5-against-5 battle from run creation to result, and the rival catalogue
// build (the packaged table parsed and indexed), each beside an anchor of the same size:
// the generator draws a battle of that length takes, and a deep copy of the run record
// or of the catalogue table.

#include <benchmark/benchmark.h>

#include <unordered_map>

#include "battle/battle_actor_balance_rules.h"
#include "battle/battle_attack_rules.h"
#include "battle/battle_host.h"
#include "battle/battle_run_factory_rules.h"
#include "battle/combat_attribute_rules.h"
#include "core/random.h"
#include "core/record_io.h"
#include "people/people_host.h"
#include "platform/folders.h"

using namespace veltmar;

namespace {

class BenchPeopleHost : public people::PeopleHost {
  public:
    Dict state_;
    SeededRandom rng_{1};
    people::PeopleCaches caches_;
    Dict state() override { return state_; }
    SeededRandom* rng() override { return &rng_; }
    people::PeopleCaches& caches() override { return caches_; }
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
    void apply_enemy_combat_balance(const Dict& person, Dict stats) override {
        battle::BattleActorBalance::apply_combat_stats(person, stats);
    }
};

class BenchBattleHost : public battle::BattleHost {
  public:
    BenchPeopleHost people;
    Dict state_;
    SeededRandom rng_{2026};
    Dict run_, cache_;
    Dict state() override { return state_; }
    SeededRandom& rng() override { return rng_; }
    people::PeopleHost* people_host() override { return &people; }
    Dict sect_battle_run() override { return run_; }
    void set_sect_battle_run(Dict run) override { run_ = run; }
    Dict npc_power_cache() override { return cache_; }
};

Array player_people() {
    Array team;
    for (int64_t i = 0; i < 5; ++i) {
        Dict p{{"registry_no", i + 1},
               {"name", "门人"},
               {"jianghu_level_index", 2},
               {"jianghu_sublevel_index", 12},
               {"dharma_level", i == 0 ? 1 : 0}};
        for (const char* k :
             {"vitality", "attack", "defense", "speed", "initiative", "comprehension"})
            p.set(k, 140 + 10 * i);
        team.push_back(p);
    }
    return team;
}

// A raider group of five at the player's realm, with its formation shield.
Dict rival() {
    return Dict{{"id", "bench_raiders"},  {"name", "赤霄宗"},
                {"enemy_kind", "raider"}, {"member_count", 5},
                {"realm_index", 2},       {"sublevel_index", 12},
                {"difficulty", 1.0},      {"uses_equipment", true},
                {"uses_formation", true}, {"formation_id", "formation_02"},
                {"formation_level", 20}};
}

void BM_HeadlessFiveOnFiveBattle(benchmark::State& state) {
    BenchBattleHost host;
    Array team = player_people();
    Dict enemy = rival();
    int64_t turns = 0, battles = 0;
    for (auto _ : state) {
        Dict run = battle::SectBattleRunFactory::create_run(host, enemy, team);
        SeededRandom rng(static_cast<uint64_t>(battles));
        benchmark::DoNotOptimize(battle::simulate_sect_battle_stage(run, rng));
        turns += run.get_dict("battle_stats").get_int("turn_count");
        ++battles;
    }
    state.counters["turns_per_battle"] = static_cast<double>(turns) / std::max<int64_t>(1, battles);
}
BENCHMARK(BM_HeadlessFiveOnFiveBattle)->Unit(benchmark::kMicrosecond);

// The stage alone, on a copy of a prepared run.
void BM_HeadlessFiveOnFiveStageOnly(benchmark::State& state) {
    BenchBattleHost host;
    Dict prepared = battle::SectBattleRunFactory::create_run(host, rival(), player_people());
    uint64_t seed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Dict run = prepared.duplicate(true);
        state.ResumeTiming();
        SeededRandom rng(seed++);
        benchmark::DoNotOptimize(battle::simulate_sect_battle_stage(run, rng));
    }
}
BENCHMARK(BM_HeadlessFiveOnFiveStageOnly)->Unit(benchmark::kMicrosecond);

// Anchor: the draws of a 180-turn battle (target, dodge, spread, crit per turn).
void BM_AnchorBattleDraws(benchmark::State& state) {
    SeededRandom rng(7);
    for (auto _ : state) {
        double sum = 0.0;
        for (int i = 0; i < 180 * 4; ++i) sum += rng.randf();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_AnchorBattleDraws)->Unit(benchmark::kMicrosecond);

// Anchor: a deep copy of the 5-on-5 run record.
void BM_AnchorRunRecordCopy(benchmark::State& state) {
    BenchBattleHost host;
    Dict prepared = battle::SectBattleRunFactory::create_run(host, rival(), player_people());
    for (auto _ : state) benchmark::DoNotOptimize(prepared.duplicate(true));
}
BENCHMARK(BM_AnchorRunRecordCopy)->Unit(benchmark::kMicrosecond);

std::string catalogue_text() {
    auto read = platform::read_packaged_text("data/sect_battle_catalog.json");
    return read.ok() ? read.bytes : std::string();
}

// The rival catalogue build: the packaged table parsed, its rows indexed by id.
void BM_RivalCatalogueBuild(benchmark::State& state) {
    std::string text = catalogue_text();
    for (auto _ : state) {
        Dict table = parse_json(text).value.as_dict();
        std::unordered_map<std::string, int> index;
        Array rivals = table.get_array("rivals");
        for (size_t i = 0; i < rivals.size(); ++i)
            index.emplace(rivals[i].as_dict().get_string("id"), static_cast<int>(i));
        benchmark::DoNotOptimize(index.size());
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_RivalCatalogueBuild)->Unit(benchmark::kMicrosecond);

// Anchor: a deep copy of the parsed catalogue table.
void BM_AnchorCatalogueCopy(benchmark::State& state) {
    Dict table = parse_json(catalogue_text()).value.as_dict();
    for (auto _ : state) benchmark::DoNotOptimize(table.duplicate(true));
}
BENCHMARK(BM_AnchorCatalogueCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
