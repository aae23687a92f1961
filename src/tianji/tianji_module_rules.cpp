#include "tianji/tianji_module.h"

#include <algorithm>

#include "core/random.h"
#include "core/stable_hash.h"
#include "people/portrait_rules.h"
#include "platform/clock.h"
#include "platform/frame_budget.h"
#include "registry/feature_module.h"
#include "registry/xunyuan_service.h"
#include "sect/roster_rules.h"
#include "shell/host.h"
#include "shell/host_persistence.h"
#include "shell/loading_task_rules.h"

namespace veltmar {

namespace tianji {

TianjiFields& tianji_fields(Host& host) {
    return host.features.fields<TianjiFields>();
}

// ---------------------------------------------------------------- the world's host

Dict& HostTianji::state() {
    return host->roster.state;
}

Array HostTianji::roster() {
    return sect::get_roster(host->roster);
}

people::PeopleHost* HostTianji::people() {
    return &host->people_host;
}

int64_t HostTianji::own_battle_power(const Dict& person) {
    return host->people_host.sect_battle_power(person);
}

Dict HostTianji::refinement_bonuses(const Dict& person) {
    return host->people_host.refinement_bonuses(person);
}

std::string HostTianji::fixed_portrait_card_path(std::string_view gender, std::string_view seed) {
    if (auto* xunyuan = host->features.service<registry::XunyuanService>())
        return xunyuan->fixed_portrait_card_path(gender, seed);
    // Without the encounter rules: the same stable pick among the gender's cards.
    const Array paths = host->portraits.portrait_card_paths(gender);
    if (paths.empty()) return people::fallback_portrait_card_path(gender);
    const std::string key = std::string(seed) + "|portrait|" + people::portrait_gender(gender);
    return paths.get_string(veltmar::stable_hash(key) % static_cast<int64_t>(paths.size()));
}

void HostTianji::begin_roster_calculation() {
    shell::begin_roster_calculation(*host);
}

void HostTianji::end_roster_calculation() {
    shell::end_roster_calculation(*host);
}

bool HostTianji::save_game() {
    return shell::save_game(*host);
}

void HostTianji::save_game_in_background(std::function<void()> put_back,
                                         std::function<void(bool saved)> answered) {
    shell::save_in_background(*host, std::move(put_back), std::move(answered));
}

int64_t HostTianji::now_usec() {
    return platform::thread_cpu_usec();
}

// ---------------------------------------------------------------- the two systems

TianjiSystem& TianjiFields::ensure_live() {
    if (!live) live = std::make_unique<TianjiSystem>(&adapter);
    return *live;
}

void TianjiFields::begin_new_world_preparation() {
    if (prepared) return;
    prepared = std::make_unique<TianjiSystem>(&adapter);
    // Each new world of a run draws its seed from the run's own stream.
    SeededRandom draw(host->stream_seed("tianji_world:" + std::to_string(preparations++)));
    prepared->begin_world_creation(draw.randi_range(1, 2147483646), 0, 0);
}

bool TianjiFields::step_new_world_preparation(int64_t budget_usec) {
    begin_new_world_preparation();
    return prepared->step_world_creation(budget_usec);
}

bool TianjiFields::publish_prepared_world() {
    if (!prepared || !prepared->creation_complete()) return false;
    live = std::move(prepared);
    live->publish_created_world();
    live->needs_save = false;
    return true;
}

void TianjiFields::drop_systems() {
    live.reset();
    prepared.reset();
    loading_mode = 0;
}

bool TianjiFields::ensure_tianji_system() {
    TianjiSystem& system = ensure_live();
    if (!host->roster.leader.empty() && system.ensure()) system.needs_save = true;
    if (system.needs_save && host->has_loaded_save) {
        if (!shell::save_game(*host)) return false;
        system.needs_save = false;
    }
    return true;
}

void TianjiFields::record_exp(const Dict& person, int64_t amount) {
    if (live) live->record_exp(person, amount);
}

bool TianjiFields::step_loading(double& progress, int total) {
    auto scaled = [total](size_t done, size_t all) {
        return static_cast<double>(total) * static_cast<double>(done) /
               static_cast<double>(std::max<size_t>(1, all));
    };
    if (loading_mode == 0) {
        if (host->has_loaded_save) {
            // A loaded game's world made or migrated here, a budget at a time, so the main
            // screen finds it current.
            TianjiSystem& system = ensure_live();
            loading_mode = !host->roster.leader.empty() && system.begin_staged_ensure() ? 2 : 3;
            prepared.reset();  // begun before the save was known to exist
        } else {
            begin_new_world_preparation();
            loading_mode = 1;
        }
    }
    if (loading_mode == 1) {
        if (!prepared) return true;  // dropped meanwhile
        const bool done = prepared->step_world_creation(shell::LOADING_FRAME_BUDGET_USEC);
        progress = scaled(prepared->creation_index(), prepared->creation_job_count());
        if (!done) return false;
    } else if (loading_mode == 2) {
        TianjiSystem& system = ensure_live();
        const bool done = system.step_staged_ensure(shell::LOADING_FRAME_BUDGET_USEC);
        progress = scaled(system.staged_ensure_done(), system.staged_ensure_total());
        if (!done) return false;
        system.needs_save = true;
    }
    loading_mode = 3;
    progress = total;
    return true;
}

const registry::FeatureModule& feature_module() {
    static const registry::FeatureModule module = [] {
        registry::FeatureModule m;
        m.name = "tianji";
        m.state_keys = {tianji::TIANJI_STATE_KEY};
        // A state without a world: one is made when the game starts or when it is loaded.
        m.start_state = [](Dict& s) { s.set(tianji::TIANJI_STATE_KEY, Dict()); };
        m.install = [](Host& host) {
            tianji::TianjiFields& f = tianji::tianji_fields(host);
            f.host = &host;
            f.adapter.host = &host;
            host.features.provide<tianji::TianjiService>(f);
            host.features.provide<people::ExperienceReports>(f);
            host.features.provide<shell::WorldPreparation>(f);
        };
        // A new loading screen decides the world anew (a load or a new game).
        m.loading_tasks = [](Host& host, std::vector<registry::LoadingTask>& tasks) {
            tianji::TianjiFields& f = tianji::tianji_fields(host);
            f.loading_mode = 0;
            int total = tianji::LOADING_WORLD_UNITS;
            if (!host.has_loaded_save) {
                f.begin_new_world_preparation();
                total = static_cast<int>(f.prepared->creation_job_count());
            }
            Host* h = &host;
            tasks.push_back({tianji::LOADING_WORLD_TASK,
                             std::max(1, total),
                             registry::LoadingStep::WORLD,
                             {},
                             [h, total](double& progress) {
                                 return tianji::tianji_fields(*h).step_loading(progress,
                                                                               std::max(1, total));
                             }});
        };
        // The world follows the game, a budget a frame (not while loading or naming).
        m.frame_tick = [](Host& host, double) {
            tianji::TianjiFields& f = tianji::tianji_fields(host);
            if (!f.live) return;
            f.live->step_monthly_update(tianji::DEFAULT_BUDGET_USEC);
            // Once the ranking's pictures are warm, its first board is kept ready, in frames
            // that hold no heavy moment (a board of 2,000 takes 3-4 ms).
            if (f.live->ui_warmed && !platform::frame_busy()) f.live->warm_month_boards();
        };
        // The month begins with a current world; a failed save here lets the month run and
        // is tried again at the next one.
        m.advance = {
            {registry::AdvancePoint::BEFORE_MONTH, [](Host& host, registry::MonthlyAdvance&) {
                 tianji::tianji_fields(host).ensure_tianji_system();
             }}};
        return m;
    }();
    return module;
}

}  // namespace tianji

}  // namespace veltmar
