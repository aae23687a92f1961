// The daily rewards beside the 16.7 ms frame: the offline claim over a roster of 2,000
// persons on its whole path (preview, the snapshot of state and roster, the pay, and the
// in-place restore after a failed save), and the ad-view gifts dialog's once-a-second
// refresh when nothing it shows changed (a ledger read and a comparison, no redraw).

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_sect.h"
#include "daily/daily_reward_rules.h"
#include "daily/daily_screens.h"
#include "daily/daoyou_gifts_dialog.h"
#include "engine/render/asset_path.h"
#include "people/recruit_rules.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/folders.h"
#include "shell/automated_run.h"
#include "shell/game_host.h"
#include "shell/host.h"
#include "shell/host_persistence.h"
#include "tasks/feature_unlock_rules.h"
#include "ui/dialog_stack.h"
#include "ui/secondary_popup.h"
#include "ui/ui_effects.h"

using namespace veltmar;

namespace {

constexpr double FRAME_MS = 16.7;
constexpr int64_t T0 = 1'790'000'000;

// The anchor beside each figure: the frame, and the figure's share of it.
void report_against_frame(benchmark::State& st) {
    st.counters["frame_ms"] = FRAME_MS;
    st.counters["share_of_frame"] =
        benchmark::Counter(static_cast<double>(st.iterations()) * FRAME_MS / 1000.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A founded sect of `members` persons whose every save fails, so each claim takes the
// restore path too; with `store`, saved to a real file in a fresh folder instead.
struct ClaimHost {
    Host host;
    int64_t now = T0;
    std::filesystem::path dir;
    explicit ClaimHost(int members, bool store = false) {
        host.seed_generator(5);
        daily::daily_fields(host).clock = {[this] { return now; },
                                           [] { return int64_t{20260922}; }};
        shell::roll_host_leader(host);
        shell::found_sect(host, "青云宗", T0);
        for (int i = 0; i < members; ++i) {
            Dict p = people::generate_recruit_candidate(&host.people_host);
            p.set("registry_no", i + 2);
            host.roster.members.push_back(p);
        }
        host.roster.state.set("feature_unlock_seen", tasks::all_feature_ids());
        host.roster.state.set("feature_welfare_starter_claimed", true);
        host.persistence.protected_save.reset();
        if (store) {
            dir = std::filesystem::temp_directory_path() /
                  ("veltmar-claim-bench-" + std::to_string(::getpid()));
            std::filesystem::create_directories(dir);
            host.persistence.protected_save =
                std::make_unique<shell::AuthenticatedSave>(platform::real_file_system());
            host.save_path = (dir / "autosave.dat").string();
            shell::save_game(host);  // the autosave's cache is warm, as in a running game
        }
        host.autosave_ready = true;
        now = T0 + 12 * 3600;
    }
    ~ClaimHost() {
        shell::finish_gameplay_autosave(host, true, false);
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
};

using bench::thread_cpu_ms;

// A claim that is written: in one step as the tap's frame did it (the pay, the rollback's
// copy and the save), and over frames with the save on the save worker, whose longest step
// (the main thread's CPU) is what a player's frame holds. Each claim comes a day later.
// One claim before the measured ones: the records' heap then hands out memory already touched
// (the first touch of fresh pages costs this machine several ms a 2 MB page).
void warm_claims(ClaimHost& c) {
    c.now += 86400;
    daily::claim_offline_rewards(c.host);
}

void BM_OfflineClaimSavedInOneStep(benchmark::State& st) {
    ClaimHost c(static_cast<int>(st.range(0)), true);
    warm_claims(c);
    double longest = 0;
    for (auto _ : st) {
        c.now += 86400;
        const double began = thread_cpu_ms();
        const daily::OfflineClaim claim = daily::claim_offline_rewards(c.host);
        longest = std::max(longest, thread_cpu_ms() - began);
        if (claim.outcome != daily::ClaimOutcome::PAID) st.SkipWithError("not paid");
    }
    st.counters["longest_step_cpu_ms"] = longest;
    report_against_frame(st);
}
BENCHMARK(BM_OfflineClaimSavedInOneStep)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_OfflineClaimOverFrames(benchmark::State& st) {
    ClaimHost c(static_cast<int>(st.range(0)), true);
    warm_claims(c);
    double longest = 0, frames = 0, opened = 0;
    for (auto _ : st) {
        c.now += 86400;
        // The dialog shows the preview in the frame it opens, before the tap on its button.
        double began = thread_cpu_ms();
        benchmark::DoNotOptimize(daily::offline_reward_preview(c.host).total_exp);
        opened = std::max(opened, thread_cpu_ms() - began);
        daily::OfflineClaimInFlight flight;
        began = thread_cpu_ms();
        if (daily::begin_offline_claim(c.host, flight).outcome != daily::ClaimOutcome::PAID)
            st.SkipWithError("not paid");
        longest = std::max(longest, thread_cpu_ms() - began);
        int n = 1;
        for (;; ++n) {
            began = thread_cpu_ms();
            std::optional<daily::OfflineClaim> answer = daily::poll_offline_claim(c.host, flight);
            longest = std::max(longest, thread_cpu_ms() - began);
            if (answer) {
                if (answer->outcome != daily::ClaimOutcome::PAID) st.SkipWithError("not saved");
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(16667));
        }
        frames = n + 1;
    }
    st.counters["longest_step_cpu_ms"] = longest;
    st.counters["dialog_open_cpu_ms"] = opened;
    st.counters["frames"] = frames;
    report_against_frame(st);
}
BENCHMARK(BM_OfflineClaimOverFrames)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_OfflineClaimRolledBack(benchmark::State& st) {
    ClaimHost c(static_cast<int>(st.range(0)));
    for (auto _ : st) {
        const daily::OfflineClaim claim = daily::claim_offline_rewards(c.host);
        if (claim.outcome != daily::ClaimOutcome::SAVE_FAILED) st.SkipWithError("not rolled back");
        benchmark::DoNotOptimize(claim.paid.total_exp);
    }
    report_against_frame(st);
}
BENCHMARK(BM_OfflineClaimRolledBack)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

// The preview alone: what the dialog and the welfare task ask.
void BM_OfflinePreview(benchmark::State& st) {
    ClaimHost c(static_cast<int>(st.range(0)));
    for (auto _ : st) benchmark::DoNotOptimize(daily::offline_reward_preview(c.host).total_exp);
    report_against_frame(st);
}
BENCHMARK(BM_OfflinePreview)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

// The gifts dialog open on a headless game, refreshed with nothing changed.
void BM_GiftsRefreshUnchanged(benchmark::State& st) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("veltmar-daily-bench-" + std::to_string(::getpid()));
    shell::use_fresh_user_folder(dir);
    {
        shell::GameSession session(std::vector<std::string>{});
        session.start();
        session.run_until_loaded();
        session.game().start_game();
        session.settle();
        Host& host = session.game().host();
        host.roster.state.set("tutorials_skipped_all", true);
        host.roster.state.set(tasks::FEATURE_UNLOCK_SEEN_KEY, tasks::all_feature_ids());
        daily::open_daoyou_gifts_dialog(session.game());
        session.frames(30);
        auto* dialog = dynamic_cast<daily::DaoyouGiftsDialog*>(
            session.game().dialogs().dialog(daily::GIFTS_DIALOG_FIELD));
        if (!dialog) {
            st.SkipWithError("the gifts dialog did not open");
        } else {
            const int before = dialog->redraws();
            for (auto _ : st) dialog->refresh();
            if (dialog->redraws() != before) st.SkipWithError("an unchanged refresh redrew");
        }
        report_against_frame(st);
    }
    ui::set_ui_effects_override(std::nullopt);
    std::error_code ec;  // the session is gone, its save worker with it
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_GiftsRefreshUnchanged)->Unit(benchmark::kMicrosecond);

}  // namespace
