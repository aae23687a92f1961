// Saving and loading cost of a large roster: ~2000 persons of ~60 keys each, written and read
// as JSON text and as CBOR bytes.

#include <benchmark/benchmark.h>

#include <string>

#include "core/random.h"
#include "core/record_io.h"

using namespace veltmar;

namespace {

// Sets the size of the shared roster, so all four benchmarks scale with it.
constexpr int PERSON_COUNT = 2000;

// Builds one record of 58 top-level keys: 16 set singly, 16 from the attribute loop, 10 from the
// combat loop and 16 after it. Values come from the caller's generator in sequence, so adding or
// removing a draw changes the values that follow, in this person and in the later ones.
Dict make_person(SeededRandom& rng, int64_t registry_no) {
    static const char* const SURNAMES[] = {"沈", "陆", "燕", "顾", "谢", "秦", "楚", "花"};
    static const char* const GIVEN[] = {"清玄", "照微", "临渊", "惊鸿", "听霄", "照雪"};
    Dict p;
    p.set("registry_no", registry_no);
    // The upper bounds are the last indexes of the two tables and must follow their lengths. 8 by
    // 6 gives only 48 names, so names repeat across the roster and `registry_no` is what tells
    // persons apart.
    p.set("name", std::string(SURNAMES[rng.randi_range(0, 7)]) + GIVEN[rng.randi_range(0, 5)]);
    p.set("gender", rng.randi_range(0, 1) ? "女" : "男");
    p.set("age", rng.randi_range(16, 300));
    p.set("age_months", rng.randi_range(0, 11));
    p.set("lifespan", rng.randi_range(80, 1000));
    p.set("martial_exp", rng.randi_range(0, 50000000));
    p.set("cultivation_base_step", rng.randi_range(0, 218));
    p.set("mentorship_index", rng.randi_range(0, 7));
    p.set("dharma_level", rng.randi_range(0, 4));
    p.set("monthly_income", rng.randi_range(10, 8000));
    p.set("monthly_stipend", rng.randi_range(0, 100000));
    p.set("portrait_card_path", "美术素材/UI控件/角色模板/角色立绘/女/07.png");
    // JSON has no colour type, nor one for the vector in `card_offset` below, so these two keys
    // bring the codecs' handling of engine values into the measurement.
    p.set("portrait_color", Color::from_html("#f2a7b5"));
    p.set("deceased", false);
    p.set("vacant", false);
    for (const char* key : {"strength", "agility", "constitution", "spirit", "comprehension",
                            "dao_heart", "luck", "charm"}) {
        p.set(key, rng.randi_range(1, 100));
        // Each attribute yields two keys, a whole number and a fraction: `luck` and `luck_growth`,
        // for example.
        p.set(std::string(key) + "_growth", rng.randf_range(0.5, 2.5));
    }
    for (const char* key : {"attack", "defense", "max_hp", "speed", "crit_rate", "crit_damage",
                            "dodge_chance", "accuracy_rate", "damage_reduction", "lifesteal"}) {
        p.set(key, rng.randf_range(0.0, 10000.0));
    }
    Array traits;
    for (int i = 0; i < 3; ++i)
        traits.push_back(Dict{{"id", "trait_" + std::to_string(i)},
                              {"tier", rng.randi_range(1, 6)},
                              {"bonus", rng.randf()}});
    p.set("traits", traits);
    p.set("personality_traits", Array{"cautious", "loyal", "curious"});
    p.set("personality_version", 2);
    // The deepest nesting of the record: each item is a dictionary in an array and holds an array
    // of its own, `substats`.
    Array equipment;
    for (int i = 0; i < 2; ++i) {
        equipment.push_back(Dict{{"slot", i},
                                 {"tier", rng.randi_range(1, 8)},
                                 {"name", "青锋剑"},
                                 {"power", rng.randf_range(0, 500)},
                                 {"substats", Array{rng.randf(), rng.randf(), rng.randf()}}});
    }
    p.set("equipment", equipment);
    // An empty array, so that case is encoded and decoded too.
    p.set("martial_arts", Array());
    p.set("realm_label", "筑基中期");
    p.set("member_post", "内门弟子");
    p.set("department", "丹房");
    p.set("joined_year", rng.randi_range(1, 500));
    p.set("joined_month", rng.randi_range(1, 12));
    p.set("xunyuan_encounter", false);
    p.set("role_template_background_path", "美术素材/UI控件/角色模板/角色背景/01.png");
    p.set("card_offset", Vector2(0.0f, -12.5f));
    p.set("last_battle_power", rng.randi_range(0, 10000000));
    p.set("breakthrough_failures", rng.randi_range(0, 5));
    p.set("pity", rng.randf());
    return p;
}

// Built once, on the first call, and then shared by reference, so every benchmark works on the
// same value. The fixed seed keeps the draws the same between runs.
const Value& roster() {
    static const Value value = [] {
        SeededRandom rng(2026);
        Array members;
        members.reserve(PERSON_COUNT);
        // Registry numbers run from 2 to 2001.
        for (int i = 0; i < PERSON_COUNT; ++i) members.push_back(make_person(rng, i + 2));
        return Value(Dict{{"version", 2}, {"members", members}});
    }();
    return value;
}

void BM_to_json(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) {
        std::string text = to_json(roster());
        // The roster never changes, so every pass gives the same size and the last one can stand
        // for all of them in the total below.
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_parse_json(benchmark::State& state) {
    // Encoded before the loop, so only parsing is timed, from memory and with no file access.
    const std::string text = to_json(roster());
    for (auto _ : state) {
        RecordResult r = parse_json(text);
        // A failed parse marks the run as an error with the parser's reason, so its time isn't
        // reported as a valid result.
        if (!r.ok) state.SkipWithError(r.reason.c_str());
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_encode_cbor(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) {
        // The string serves as a byte buffer here: CBOR may contain zero bytes, so its length must
        // come from `size()`.
        std::string out = encode_cbor(roster());
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_decode_cbor(benchmark::State& state) {
    const std::string bytes = encode_cbor(roster());
    for (auto _ : state) {
        RecordResult r = decode_cbor(bytes);
        if (!r.ok) state.SkipWithError(r.reason.c_str());
        benchmark::DoNotOptimize(r);
    }
    // The rate counts encoded bytes, and the two formats need different numbers of them for the
    // same roster. To compare CBOR with JSON, use the time per iteration, not bytes per second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

}  // namespace

BENCHMARK(BM_to_json)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_parse_json)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_encode_cbor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_decode_cbor)->Unit(benchmark::kMillisecond);
