/*
 * Stands in for the game around a run, so that run rules can be tested with chosen outcomes. The
 * gear host inside it takes the state commits, while save results, the realm and the relic
 * bookkeeping are set by the test through plain fields. Calls are answered at once and leave
 * counts or lists behind to check.
 */
#pragma once

// A run host over a plain state: saves and commits succeed or fail on demand, notices and
// counters are recorded, the relic bookkeeping is a small counting fake when wanted.

#include <string>
#include <utility>
#include <vector>

#include "rules/xuhai_gear/xuhai_gear_fake_host.h"
#include "xuhai/xuhai_run_host.h"

namespace veltmar::xuhai::testing {

struct FakeRelics : RelicRunProgress {
    Begun begin_run(const Dict& collection, const std::string& route_id,
                    const Dict& effects) override {
        // Works on a deep copy, so the caller's collection stays as it was until the returned one
        // is committed.
        Dict c = collection.duplicate(true);
        // Takes a number past the last settled one even if the stored counter lags: next 1 with
        // last settled 4 gives 5, and 6 is stored as the next.
        int64_t seq = std::max<int64_t>(c.get_int("next_run_sequence", 1),
                                        c.get_int("last_settled_run_sequence") + 1);
        c.set("next_run_sequence", seq + 1);
        return {c, Dict{{"run_sequence", seq},
                        {"route_id", route_id},
                        {"relic_progress_version", 1},
                        {"relic_effects", effects.duplicate(true)},
                        {"relic_attempt_consumed", true}}};
    }
    Prepared prepare_settlement(const Dict& collection, const Dict& run, bool) override {
        Dict c = collection.duplicate(true);
        int64_t seq = run.get_int("run_sequence");
        // A run at or below the last settled number was settled before. The flag says so and the
        // collection comes back unchanged, so settling twice counts once.
        if (seq <= c.get_int("last_settled_run_sequence")) return {c, true};
        c.set("last_settled_run_sequence", seq);
        return {c, false};
    }
    bool supported(const Dict&) override { return true; }
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    bool is_relic(const std::string& id) override { return id.rfind("loot_top_", 0) == 0; }
};

struct FakeRunHost : RunHost {
    xuhai_gear::testing::FakeGearHost g;
    // Governs save_game alone; the result of a commit comes from the gear host.
    bool save_ok = true;
    int saves = 0;
    int checkpoints = 0;
    bool checkpoint_offered = true;
    std::string failure_reason;
    std::vector<std::pair<std::string, std::string>> notices;  // title, text
    std::vector<std::pair<std::string, int64_t>> metrics;
    int realm = 0;
    int time_resumed = 0;
    // Not owned: the test keeps the object alive. Null means the host offers no relic bookkeeping.
    FakeRelics* relics = nullptr;

    xuhai_gear::GearHost& gear() override { return g; }
    bool save_game() override {
        ++saves;
        return save_ok;
    }
    std::string save_failure_reason() override { return save_ok ? "" : failure_reason; }
    bool offers_checkpoint() override { return checkpoint_offered; }
    void request_gameplay_checkpoint() override { ++checkpoints; }
    bool commit_relic_expedition(const Dict& candidate, const Dict& collection) override {
        Dict c = candidate;
        // The collection goes inside the candidate, so a single commit carries both or neither.
        c.set("relic_collection", collection);
        return g.commit_state(c);
    }
    RelicRunProgress* relic_progress() override { return relics; }
    int strongest_living_realm() override { return realm; }
    // Counted into the state, as the tasks count, so a put back undoes it.
    void increment_task_metric(const std::string& m, int64_t n) override {
        // This list stays as a record of the calls even when the state is put back.
        metrics.push_back({m, n});
        Dict& s = state();
        if (!s.get("task_metrics").is_dict()) s.set("task_metrics", Dict());
        Dict table = s.get_dict("task_metrics");
        table.set(m, table.get_int(m, 0) + n);
    }
    void show_notice(const std::string& text, const std::string& title) override {
        notices.push_back({title, text});
    }
    void resume_world_time_for_activity() override { ++time_resumed; }
};

}  // namespace veltmar::xuhai::testing
