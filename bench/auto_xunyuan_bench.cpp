// Automatic encounters beside the 16.7 ms frame: one slice of the monthly scan over a sect
// of 100 and of 10,000 members (its own budget is 400 µs), one ticket played headless with a
// duel (goal: a quarter of a frame, 4.2 ms), the texts of a journal page of 20 entries, and
// the journal page itself built in the settings dialog (its first 6 rows filled at once).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "auto_xunyuan/auto_xunyuan_journal_rules.h"
#include "auto_xunyuan/auto_xunyuan_module.h"
#include "auto_xunyuan/auto_xunyuan_panel.h"
#include "auto_xunyuan/auto_xunyuan_rules.h"
#include "bench_sect.h"
#include "engine/render/asset_path.h"
#include "people/cultivation_rules.h"
#include "people/recruit_rules.h"
#include "platform/folders.h"
#include "shell/automated_run.h"
#include "shell/game_host.h"
#include "shell/host.h"
#include "tasks/feature_unlock_rules.h"
#include "ui/dialog_stack.h"
#include "ui/secondary_popup.h"
#include "ui/ui_effects.h"
#include "xunyuan/xunyuan_settings_dialog.h"

using namespace veltmar;

namespace {

// One frame at 60 frames a second, 1000 / 60 rounded to 16.7. This and the budget below are only
// printed as counters beside the results; nothing here fails when a figure exceeds them.
constexpr double FRAME_MS = 16.7;
constexpr double BUDGET_US = 400;

// A rules-side sect of `members` outer-hall members with the feature on and the month due.
struct Sect {
    Host host;
    // The generator is seeded before the leader and the candidate are rolled, so every run
    // measures the same sect. One candidate is rolled and then copied, which leaves the members
    // differing only in registry number.
    Sect(int members) {
        host.roster.state = shell::fresh_host_state(host);
        host.seed_generator(11);
        Dict leader = shell::roll_host_leader(host);
        grow(leader, 40);
        Dict model = people::generate_recruit_candidate(&host.people_host);
        for (int i = 0; i < members; ++i) {
            // A Dict is a handle to a shared record, so the deep copy is what gives each member a
            // record of their own. Without it every pass would renumber the same person. With 100
            // members the numbers run from 2 to 101.
            Dict p = model.duplicate(true);
            p.set("registry_no", static_cast<int64_t>(2 + i));
            p.set("member_post", "外门弟子");
            host.roster.members.push_back(p);
        }
        host.roster.state.set("funds", int64_t{50000000});
        host.roster.state.set("aptitude_jade", int64_t{1000000});
        auto_xunyuan::ensure(host.roster.state).set("enabled", true);
    }
    // The person is passed by value, yet the caller's record changes, because the copy is a handle
    // to the same record. The experience must be set before the level update, which works the
    // level out from it.
    void grow(Dict person, int step) {
        person.set("cultivation_bank_model", false);
        person.set("martial_exp", people::cultivation_exp_for_step(step));
        people::update_person_jianghu_level(person, &host.people_host, true);
    }
    auto_xunyuan::AutoXunyuanHost& rules() { return auto_xunyuan::auto_xunyuan_host(host); }
};

void BM_ScanSlice(benchmark::State& state) {
    Sect sect(static_cast<int>(state.range(0)));
    auto_xunyuan::schedule(sect.rules(), 0.0);  // nobody wins the roll: every slice visits 48
    Dict data = auto_xunyuan::ensure(sect.host.roster.state);
    sect.host.month_timer = 9.5;  // everyone is due
    for (auto _ : state) {
        state.PauseTiming();
        // Each slice has to start from the same point: nobody considered, nothing queued and the
        // scan's pass at its beginning. Otherwise later iterations would continue the earlier scan
        // and find fewer members left to visit. The reset is kept out of the measured time.
        data.set("considered", Dict());
        data.get_array("queue").clear();
        auto_xunyuan::auto_xunyuan_fields(sect.host).cursor.pass = auto_xunyuan::ScanPass();
        state.ResumeTiming();
        auto_xunyuan::scan_due(sect.rules(), data);
    }
    state.counters["budget_us"] = BUDGET_US;
    state.counters["frame_ms"] = FRAME_MS;
    // The considered record is replaced at the start of each iteration, so this counts the visits
    // of the last slice, not a total over the run.
    state.counters["visits"] = static_cast<double>(data.get_dict("considered").size());
}
// At 48 visits a slice, even the sect of 100 fills the first one, so the two rows do equal visits
// and a difference between them comes from the size of the roster.
BENCHMARK(BM_ScanSlice)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A one-node story whose only choice is a duel a realm above the person.
Dict duel_story() {
    Dict battle{{"enemy_name", "拦路刀客"},
                {"enemy_realm_index", 2},
                {"win", Dict{{"stats", Dict{{"attack", 1.0}}}}},
                {"loss", Dict{{"martial_exp", "tiny_exp"}}}};
    Dict choice{{"text", "拔剑相迎"},
                {"cost", "none"},
                {"result_text", "{actor}与刀客斗了一场。"},
                {"effects", Dict{{"battle", battle}}}};
    return Dict{{"id", "bench_duel"},
                {"name", "山道拦路"},
                {"rarity", 3},
                {"enabled", true},
                {"category", "battle"},
                {"encounter", Dict()},
                {"entry", "{actor}行至山道，一名刀客横刀拦路。"},
                {"nodes", Dict{{"start", Dict{{"choices", Array{choice}}}}}}};
}

void BM_TicketWithDuel(benchmark::State& state) {
    Sect sect(3);
    Dict person = sect.host.roster.members.get_dict(0);
    // The person must be grown before the snapshot below is taken, since each iteration puts the
    // snapshot back.
    sect.grow(person, 25);
    const Dict tpl = duel_story();
    const Dict person_before = person.duplicate(true);
    int64_t battles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        person.clear();
        // The record is emptied and refilled in place, so the roster and this handle still share
        // it. The snapshot is copied again each time; merged directly, its nested records would be
        // shared with the person, and one ticket's changes would leak into the next.
        person.merge(person_before.duplicate(true), true);
        // An empty journal each time keeps the cost of a ticket from depending on how many were
        // played before it.
        auto_xunyuan::ensure(sect.host.roster.state).set("logs", Array());
        state.ResumeTiming();
        Dict entry = auto_xunyuan::execute(sect.rules(), person, tpl,
                                           Dict{{"registry", person.get_int("registry_no")},
                                                {"seed", 7},
                                                {"year", 0},
                                                {"month", 1}});
        // Adds 1 when the first step records a duel's outcome, won or lost. The duels counter
        // below is therefore 1.0 when every ticket fought, and a lower value means the time
        // includes tickets without a duel.
        battles += entry.get_array("steps").get_dict(0).has("battle_won");
    }
    state.counters["goal_ms"] = FRAME_MS / 4;
    state.counters["frame_ms"] = FRAME_MS;
    state.counters["duels"] =
        static_cast<double>(battles) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TicketWithDuel)->Unit(benchmark::kMillisecond);

// A finished entry with a step, an item, a resource, a stat and experience, so that the text code
// has something to write for each kind. Only the id differs between entries.
Dict journal_entry(int64_t id) {
    Dict sword{{"name", "青锋剑"}, {"major_tier", 2}};
    return Dict{
        {"id", id},
        {"registry", 2},
        {"actor", "林青"},
        {"year", 3},
        {"month", 4},
        {"name", "山门试炼"},
        {"encounter", "林青行至山门，见一老者独坐石上。老者抬眼相望，似有所待。"},
        {"steps", Array{Dict{{"encounter", "老者递来一卷残经。"},
                             {"text", "上前问道"},
                             {"summary", "林青得老者指点，悟性更进一步。"}}}},
        {"items",
         Array{
             Dict{{"kind", "artifact"}, {"before", Dict()}, {"after", sword}, {"replace", true}}}},
        {"resources",
         Array{
             Dict{{"kind", "resource"}, {"resource", "funds"}, {"label", "灵石"}, {"delta", 500}}}},
        {"stats",
         Array{Dict{{"kind", "stat"}, {"stat", "comprehension"}, {"label", "悟性"}, {"delta", 2}}}},
        {"exp", 1200}};
}

void BM_JournalPageTexts(benchmark::State& state) {
    std::vector<Dict> entries;
    for (int i = 0; i < auto_xunyuan::JOURNAL_PAGE_SIZE; ++i)
        entries.push_back(journal_entry(i + 1));
    size_t bytes = 0;
    for (auto _ : state) {
        // One links record serves all the bodies of a page and starts empty each time, so nothing
        // piles up across iterations.
        Dict links;
        for (const Dict& e : entries) {
            bytes += auto_xunyuan::journal::title(e).size();
            bytes += auto_xunyuan::journal::body_text(e, links).size();
        }
    }
    benchmark::DoNotOptimize(bytes);
    state.counters["rows"] = auto_xunyuan::JOURNAL_PAGE_SIZE;
    state.counters["frame_ms"] = FRAME_MS;
}
BENCHMARK(BM_JournalPageTexts)->Unit(benchmark::kMicrosecond);

// One headless game with the settings dialog open on its automatic tab.
struct Game : bench::BenchSect {
    // Not owned here. It stays null when the dialog or its automatic panel isn't found, so it must
    // be checked before use.
    auto_xunyuan::AutoXunyuanPanel* panel = nullptr;
    Game() : bench::BenchSect("auto-xunyuan", 7) {
        Host& host = session->game().host();
        host.roster.state.set("tutorials_skipped_all", true);
        host.roster.state.set(tasks::FEATURE_UNLOCK_SEEN_KEY, tasks::all_feature_ids());
        session->game().refresh_feature_unlocks(-1);
        Array logs = auto_xunyuan::ensure(host.roster.state).get_array("logs");
        // The array is a handle into the state, so these entries land in the game's own journal.
        // They go in from id 40 down to 1, enough for two pages of 20.
        for (int i = 40; i >= 1; --i) logs.push_back(journal_entry(i));
        session->game().open_feature("settings", Dict());
        session->frames(3);
        auto* d = dynamic_cast<xunyuan::XunyuanSettingsDialog*>(
            session->game().dialogs().dialog("notice_dialog"));
        if (!d) return;
        d->select_mode(true);
        session->frames(2);
        panel = dynamic_cast<auto_xunyuan::AutoXunyuanPanel*>(d->auto_panel());
    }
};

void BM_JournalPageBuild(benchmark::State& state) {
    // The library may call this function several times while it settles on an iteration count.
    // Being static, the game is started once, outside the timed loop, and lives until the process
    // exits, when its folder is removed.
    static Game game;
    if (!game.panel) {
        state.SkipWithError("the settings dialog has no automatic panel");
        return;
    }
    for (auto _ : state) {
        game.panel->open_journal();  // a fresh page: 20 rows prepared, 6 filled
        state.PauseTiming();
        // Closing is untimed but needed, so that the next iteration opens the journal anew.
        game.panel->close_journal();
        state.ResumeTiming();
    }
    state.counters["rows"] = auto_xunyuan::JOURNAL_PAGE_SIZE;
    state.counters["filled_at_once"] = auto_xunyuan::JOURNAL_ROWS_AT_ONCE;
    state.counters["frame_ms"] = FRAME_MS;
}
BENCHMARK(BM_JournalPageBuild)->Unit(benchmark::kMillisecond);

}  // namespace
