// The story revision layers: each over the catalogue as the build hands it to that layer
// (every template, a fresh copy per run), printed layer by layer beside the 16.7 ms frame and
// the 30 ms all ten may take together inside the catalogue build on the loading screen; the
// first read of each packaged table; the answers the rules ask for at play time, per call.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "xunyuan_revisions/xunyuan_authored_revision_rules.h"
#include "xunyuan_revisions/xunyuan_choice_copy_rules.h"
#include "xunyuan_revisions/xunyuan_concise_endings_rules.h"
#include "xunyuan_revisions/xunyuan_concise_revision_rules.h"
#include "xunyuan_revisions/xunyuan_equipment_copy_rules.h"
#include "xunyuan_revisions/xunyuan_human_battle_stories_rules.h"
#include "xunyuan_revisions/xunyuan_known_choice_copy_rules.h"
#include "xunyuan_revisions/xunyuan_plain_endings_rules.h"
#include "xunyuan_revisions/xunyuan_revision_common_rules.h"
#include "xunyuan_revisions/xunyuan_revision_dump_rules.h"
#include "xunyuan_revisions/xunyuan_revisions_rules.h"
#include "xunyuan_revisions/xunyuan_story_coherence_rules.h"
#include "xunyuan_revisions/xunyuan_storybook_rules.h"

using namespace veltmar;
using namespace veltmar::xunyuan_revisions;
using Clock = std::chrono::steady_clock;

namespace {

// Times the story revision layers in three ways. BM_RevisionLayers runs each layer on a copy of
// the list its pass receives, BM_TableReads loads and parses the packaged tables, and
// BM_PlayTimeAnswers calls the look-ups used during play. The first two keep their own clock per
// row, print a table of means to the standard output and put the sum in a counter; the third
// reports the time per call. The first and third need the catalogue layers registered and skip
// with an error otherwise.
constexpr double FRAME_MS = 16.7;
// A budget for the sum of the rows, not for a single layer; it is printed and set as a counter,
// and going over it stops nothing.
constexpr double ALL_TEN_BUDGET_MS = 30.0;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The labels of every choice of every node.
std::vector<std::string> labels_of(const Array& templates) {
    // Labels come out in template, node and choice order with repeats kept, so a label used by
    // twenty choices is looked up twenty times.
    std::vector<std::string> out;
    for (const Value& v : templates)
        for_each_node(v.as_dict(), [&](const std::string&, Dict node) {
            for (const Value& c : choices_of(node)) out.push_back(c.as_dict().get_string("text"));
        });
    return out;
}

// One row of the printed table. The name also matters to the code: BM_RevisionLayers leaves a row
// out of the sum by the start of its name.
struct Layer {
    const char* name;
    Pass pass;  // the list it meets
    std::function<void(Array)> run;
};

// The rows follow the order of the passes, except that the ending walk shares a pass with the
// concise revision. Layers rewrite the list they are given, so the caller must hand each run a
// copy of its own.
std::vector<Layer> layers() {
    return {
        {"story coherence", Pass::STORY_COHERENCE,
         [](Array t) { xunyuan_story_coherence::apply_all(t); }},
        {"choice copy (every label looked up)", Pass::STORY_COHERENCE,
         [](Array t) {
             // Fetched once for the whole list, so the loop measures the look-ups and the
             // gathering of the labels.
             const auto& tables = xunyuan_choice_copy::tables();
             for (const std::string& label : labels_of(t))
                 benchmark::DoNotOptimize(xunyuan_choice_copy::lookup(tables, label));
         }},
        {"human battle stories", Pass::HUMAN_BATTLE_STORIES,
         [](Array t) { xunyuan_human_battle_stories::apply_all(t); }},
        {"authored revision", Pass::AUTHORED_REVISION,
         [](Array t) { xunyuan_authored_revision::apply_all(t); }},
        {"equipment copy", Pass::EQUIPMENT_COPY,
         [](Array t) { xunyuan_equipment_copy::apply_all(t); }},
        {"concise revision (with its ending walk)", Pass::CONCISE_REVISION,
         [](Array t) {
             // Includes the ending walk, which the next row measures again by itself.
             xunyuan_concise_revision::apply_concise(t, xunyuan_concise_revision::tables(),
                                                     xunyuan_concise_endings::tables());
         }},
        {"concise endings (the walk alone)", Pass::CONCISE_REVISION,
         [](Array t) {
             xunyuan_concise_revision::rewrite_endings(t, xunyuan_concise_endings::tables());
         }},
        {"plain endings", Pass::PLAIN_ENDINGS, [](Array t) { xunyuan_plain_endings::apply(t); }},
        {"story books", Pass::STORYBOOK, [](Array t) { xunyuan_storybook::apply_all(t); }},
        {"known choice copy (every label)", Pass::FINISHED,
         [](Array t) {
             // This row runs on the finished catalogue, so it looks up the labels as all the
             // layers have left them.
             for (const std::string& label : labels_of(t))
                 benchmark::DoNotOptimize(xunyuan_known_choice_copy::action(label));
         }},
    };
}

void BM_RevisionLayers(benchmark::State& state) {
    if (!catalog_layers_registered()) return state.SkipWithError("layers not registered");
    const std::vector<Layer> all = layers();
    std::vector<Array> inputs;
    // One list per row, fetched before the loop, so inputs[i] belongs to all[i]. Rows with the
    // same pass each have an entry of their own.
    for (const Layer& layer : all) inputs.push_back(catalogue_at(layer.pass));
    std::vector<double> ms(all.size(), 0.0);
    for (auto _ : state) {
        for (size_t i = 0; i < all.size(); ++i) {
            // The deep copy keeps inputs[i] as its pass received it; without it the second
            // iteration would revise text already revised. The copy falls outside both clocks: the
            // benchmark's timer is paused, and the row's own clock starts only after it.
            state.PauseTiming();
            Array copy = inputs[i].duplicate(true);
            state.ResumeTiming();
            const Clock::time_point start = Clock::now();
            all[i].run(copy);
            // Summed over all iterations and divided by their number when printed.
            ms[i] += ms_since(start);
            benchmark::DoNotOptimize(copy);
        }
    }
    take_developer_warnings();
    const double n = static_cast<double>(state.iterations());
    // The build runs "concise endings" inside "concise revision", and the two look-up rows
    // stand for the work the layers do at their passes; the sum counts each layer once.
    double total = 0;
    std::printf("\n%-42s %9s %8s   (%zu templates; frame %.1f ms, all ten %.0f ms)\n", "layer",
                "ms", "frames", inputs[0].size(), FRAME_MS, ALL_TEN_BUDGET_MS);
    for (size_t i = 0; i < all.size(); ++i) {
        const double each = ms[i] / n;
        // With position 0, rfind tests only whether the name starts with these words. "concise
        // endings (the walk alone)" does and is left out; "concise revision (with its ending
        // walk)" does not and is counted. Renaming the row would count the walk twice.
        if (std::string(all[i].name).rfind("concise endings", 0) != 0) total += each;
        // The last column is the part of a frame the layer takes: 3.34 ms prints as 0.200.
        std::printf("%-42s %9.3f %8.3f\n", all[i].name, each, each / FRAME_MS);
    }
    // The share is of the 30 ms budget, so a total of 15 ms prints as 50%.
    std::printf("%-42s %9.3f %8.3f   (%.0f%% of %.0f ms)\n", "all ten", total, total / FRAME_MS,
                100.0 * total / ALL_TEN_BUDGET_MS, ALL_TEN_BUDGET_MS);
    state.counters["all_ten_ms"] = total;
    state.counters["budget_ms"] = ALL_TEN_BUDGET_MS;
    state.counters["frame_ms"] = FRAME_MS;
}

// The first read of each packaged table (file, JSON and rows; the books' lines included).
void BM_TableReads(benchmark::State& state) {
    // Each entry fetches its packaged tables and calls parse on them directly, not through the
    // tables() functions the layers use, so the parsing is done again in every iteration. Entries
    // with several tables give one figure for all of them.
    const std::vector<std::pair<const char*, std::function<void()>>> reads = {
        {"story coherence + choice copy",
         [] {
             benchmark::DoNotOptimize(xunyuan_story_coherence::parse(
                 packaged_table("data/xunyuan_story_coherence.json")));
             benchmark::DoNotOptimize(
                 xunyuan_choice_copy::parse(packaged_table("data/xunyuan_choice_copy.json")));
         }},
        {"human battle stories",
         [] {
             benchmark::DoNotOptimize(xunyuan_human_battle_stories::parse(
                 packaged_table("data/xunyuan_human_battle_stories.json")));
         }},
        {"authored revision",
         [] {
             benchmark::DoNotOptimize(xunyuan_authored_revision::parse(
                 packaged_table("data/xunyuan_authored_revision.json")));
         }},
        {"equipment copy",
         [] {
             benchmark::DoNotOptimize(
                 xunyuan_equipment_copy::parse(packaged_table("data/xunyuan_equipment_copy.json")));
         }},
        {"concise revision + endings + plain",
         [] {
             benchmark::DoNotOptimize(xunyuan_concise_revision::parse(
                 packaged_table("data/xunyuan_concise_revision.json")));
             benchmark::DoNotOptimize(xunyuan_concise_endings::parse(
                 packaged_table("data/xunyuan_concise_endings.json")));
             benchmark::DoNotOptimize(
                 xunyuan_plain_endings::parse(packaged_table("data/xunyuan_plain_endings.json")));
         }},
        {"story books",
         [] {
             // The parser takes the table and all the book texts together, so the texts are read
             // first, in the order of BOOKS, and their reading counts towards this row.
             std::vector<std::string> books;
             for (std::string_view path : xunyuan_storybook::BOOKS)
                 books.push_back(packaged_text(path));
             benchmark::DoNotOptimize(
                 xunyuan_storybook::parse(packaged_table("data/xunyuan_storybook.json"), books));
         }},
        {"known choice copy",
         [] {
             benchmark::DoNotOptimize(xunyuan_known_choice_copy::parse(
                 packaged_table("data/xunyuan_known_choice_copy.json")));
         }},
    };
    std::vector<double> ms(reads.size(), 0.0);
    for (auto _ : state)
        for (size_t i = 0; i < reads.size(); ++i) {
            const Clock::time_point start = Clock::now();
            reads[i].second();
            ms[i] += ms_since(start);
        }
    const double n = static_cast<double>(state.iterations());
    // Adds up the means, not the raw sums, so the total is the cost of reading all the tables
    // once.
    double total = 0;
    std::printf("\n%-42s %9s\n", "table read", "ms");
    for (size_t i = 0; i < reads.size(); ++i) {
        total += ms[i] / n;
        std::printf("%-42s %9.3f\n", reads[i].first, ms[i] / n);
    }
    std::printf("%-42s %9.3f\n", "all tables", total);
    state.counters["all_tables_ms"] = total;
}

// What the rules ask at play time: a paid choice of each start choice, the slot texts, a
// repeat opening and a button's short label; microseconds per call.
void BM_PlayTimeAnswers(benchmark::State& state) {
    if (!catalog_layers_registered()) return state.SkipWithError("layers not registered");
    const Array finished = catalogue_at(Pass::FINISHED);
    // Each choice of a start node is paired with its template ahead of the loop, so walking the
    // catalogue is not timed. Choices of later nodes are left out here, though their labels are in
    // the list below.
    std::vector<std::pair<Dict, Dict>> choices;
    for (const Value& v : finished) {
        const Dict tpl = v.as_dict();
        for (const Value& c : tpl.get_dict("nodes").get_dict("start").get_array("choices"))
            choices.emplace_back(tpl, c.as_dict());
    }
    const std::vector<std::string> labels = labels_of(finished);
    size_t calls = 0;
    for (auto _ : state) {
        for (const auto& [tpl, choice] : choices) {
            benchmark::DoNotOptimize(xunyuan_equipment_copy::paid_choice(tpl, choice));
            benchmark::DoNotOptimize(xunyuan_equipment_copy::repeat_opening(tpl.get_string("id")));
        }
        for (const std::string& label : labels)
            benchmark::DoNotOptimize(xunyuan_known_choice_copy::action(label));
        for (std::string_view key : xunyuan_equipment_copy::SLOT_STATE_KEYS)
            benchmark::DoNotOptimize(xunyuan_equipment_copy::slot_text("weapon", key));
        // Must match the calls above: two for each choice, one for each label and one for each
        // slot key. With 100 choices, 250 labels and 4 keys a pass adds 454. A call added to the
        // loop has to be added here as well, or the time per call comes out too high.
        calls +=
            2 * choices.size() + labels.size() + xunyuan_equipment_copy::SLOT_STATE_KEYS.size();
    }
    // The rate flag divides the calls by the elapsed seconds and the invert flag turns that over,
    // giving seconds per call: 1,000,000 calls in 0.5 s show as 500n, which is half a microsecond.
    state.counters["calls"] = benchmark::Counter(
        static_cast<double>(calls), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

// With a fixed count the library does not call the function again and again to find one, so the
// table is printed once, as a mean of five. The same holds for the table reads.
BENCHMARK(BM_RevisionLayers)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TableReads)->Unit(benchmark::kMillisecond)->Iterations(5);
// Prints no table of its own, so the library is free to choose the number of iterations.
BENCHMARK(BM_PlayTimeAnswers)->Unit(benchmark::kMillisecond);
