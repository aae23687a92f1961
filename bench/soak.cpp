// The long soak: a sect with members played headless for many game years, as a player
// would (recruits signed to keep the halls filled, every dialog answered), with the game's
// invariants checked at each year's end:
//   - funds never negative, every counter whole;
//   - every living person's cultivation step in 0..218 and age within 0..lifespan;
//   - the org chart shows a card for every living seated person;
//   - the save holds exactly the live state, and once a century a real restart reads it back
//     to the same state.
// Prints the wall time, the resident memory and the save's size at each century.
//
//   soak [--years N] [--members N] [--persons N] [--restart-every N] [--report-every N]
//        [--no-draw]
//   (defaults: 1000 years, 30 members, a restart each 100 years, 0 for none; a report row
//   each century, and each N years with --report-every; --persons seats that many made
//   persons at the start, past what the halls would recruit; every frame is drawn as the
//   window draws it, unless --no-draw)
//
// Exits 1 at the first broken invariant, or when resident memory at the end, before the last
// restart, is more than 10 % above year 10's (above the first restart's, when one comes
// before the end).

#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/record_heap.h"
#include "core/record_io.h"
#include "core/value.h"
#include "engine/render/asset_path.h"
#include "engine/render/texture.h"
#include "people/cultivation_rules.h"
#include "people/person_rules.h"
#include "people/recruit_rules.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "sect/monthly_advance_rules.h"
#include "shell/automated_run.h"
#include "shell/game_host.h"
#include "shell/host_persistence.h"
#include "shell/settings_dialog.h"
#include "tasks/feature_unlock_rules.h"
#include "ui/secondary_popup.h"
#include "ui/ui_effects.h"

namespace {

using namespace veltmar;
namespace fs = std::filesystem;

// Bytes the C heap has handed out and not taken back, and bytes carved for records.
double malloc_in_use_mb() {
    return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);
}
double records_carved_mb() {
    return static_cast<double>(RecordHeap::figures().carved_bytes) / (1024.0 * 1024.0);
}

double resident_mb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

// Every dialog answered: the back request first, then the top dialog's own buttons (a
// notice that must be acknowledged, a recruit to sign).
void answer_dialogs(shell::GameSession& session) {
    for (int round = 0; round < 20 && session.game().dialogs().depth() > 0; ++round) {
        const int before = session.game().dialogs().depth();
        session.back();
        session.frames(3);
        if (session.game().dialogs().depth() < before) continue;
        std::string reason;
        for (const char* path : {"CloseButton", "ConfirmButton", "OkButton"})
            if (session.tap_path(path, reason)) break;
        for (const char* text : {"知道了", "确定", "确认", "关闭"})
            if (session.tap_text(text, reason)) break;
        session.frames(30);
    }
}

// The living persons the roster seats, the leader included.
std::vector<Dict> living_seated(Host& host) {
    std::vector<Dict> out;
    auto add = [&](const Dict& p) {
        if (!p.empty() && !p.get_bool("vacant", false) && !people::is_person_deceased(p))
            out.push_back(p);
    };
    const sect::SectRoster& r = host.roster;
    add(r.leader);
    for (const Value& v : r.leader_guards) add(v.as_dict());
    for (const Value& v : r.members) add(v.as_dict());
    add(r.external_hall_member);
    add(r.inner_hall_member);
    for (const auto& [hall, leader] : r.department_leaders) add(leader.as_dict());
    for (const auto& [hall, chain] : r.department_members)
        for (const Value& v : chain.as_array()) add(v.as_dict());
    return out;
}

std::string check_year(shell::GameSession& session) {
    Host& host = session.game().host();
    const Dict& state = host.roster.state;
    for (const char* key : {"funds", "recruit_jade", "aptitude_jade", "formation_stone"}) {
        if (!state.get(key).is_int()) return std::string(key) + " is not a whole number";
        if (state.get_int(key) < 0) return std::string(key) + " is negative";
    }
    const std::vector<Dict> people_now = living_seated(host);
    for (const Dict& p : people_now) {
        const int step = people::current_small_level(p);
        if (step < 0 || step > people::MAX_JIANGHU_SMALL_LEVEL)
            return "a cultivation step out of range: " + std::to_string(step);
        const int64_t age = p.get_int("age", -1);
        if (age < 0 || age > p.get_int("lifespan", 0))
            return p.get_string("name") + " is aged " + std::to_string(age) + " of " +
                   std::to_string(p.get_int("lifespan", 0));
    }
    session.frames(2);  // the org chart rebuilds after the month's changes
    const int64_t cards = session.live_record().get_dict("main_map").get_int("role_cards", -1);
    if (cards != static_cast<int64_t>(people_now.size()))
        return "the org chart shows " + std::to_string(cards) + " cards for " +
               std::to_string(people_now.size()) + " seated persons";
    if (!shell::save_game(session.game().host())) return "a save failed";
    shell::AuthenticatedSave reader(platform::real_file_system());
    Dict saved = reader.read_save(platform::user_path("autosave.dat"));
    Dict live = shell::live_payload(session.game());
    if (saved.get_dict("state") != live.get_dict("state") ||
        saved.get_dict("leader") != live.get_dict("leader") ||
        saved.get("members") != live.get("members"))
        return "the save differs from the live state";
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    int years = 1000;
    int target_members = 30;
    int restart_every = 100;
    int report_every = 0;  // extra report rows between the centuries
    int persons = 0;
    const std::pair<const char*, int*> flags[] = {{"--years", &years},
                                                  {"--members", &target_members},
                                                  {"--persons", &persons},
                                                  {"--restart-every", &restart_every},
                                                  {"--report-every", &report_every}};
    bool draw = true;
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == std::string("--no-draw")) {
            draw = false;
            continue;
        }
        int* target = nullptr;
        for (const auto& [name, value] : flags)
            if (argv[i] == std::string(name)) target = value;
        if (!target || i + 1 >= argc) {
            std::fprintf(stderr,
                         "usage: soak [--years N] [--members N] [--persons N] "
                         "[--restart-every N] [--report-every N] [--no-draw]\n");
            return 2;
        }
        *target = std::atoi(argv[++i]);
    }
    if (years < 1 || target_members < 0) return 2;

    char folder[] = "/tmp/veltmar-soak-XXXXXX";
    if (!::mkdtemp(folder)) return 1;
    platform::set_user_dir(folder);
    shell::use_game_folders();
    ui::set_ui_effects_override(false);
    // Saves stamp the wall clock: a clock of the run's own keeps them comparable.
    platform::set_replay_wall_clock(1767225600);

    shell::GameSession session({});
    session.seed = 20270101;
    session.draws_frames = draw;
    session.start();
    session.run_until_loaded();
    session.game().start_game();
    session.settle();  // the world may still be in the making
    {
        // A player who skipped the guide and has seen every feature's unlock: nothing waits
        // on a tap the soak does not know.
        Host& host = session.game().host();
        host.roster.state.set("tutorials_skipped_all", true);
        host.roster.state.set(tasks::FEATURE_UNLOCK_SEEN_KEY, tasks::all_feature_ids());
        // Made persons, numbered after whoever is there.
        int64_t next_no = 2;
        for (const Dict& p : living_seated(host))
            next_no = std::max(next_no, p.get_int("registry_no", 0) + 1);
        for (int i = 0; i < persons; ++i) {
            Dict p = people::generate_recruit_candidate(&host.people_host);
            p.set("registry_no", next_no++);
            host.roster.members.push_back(Value(p));
        }
        if (persons > 0) {
            // Read back from the save, as a game of that many comes to the screen.
            shell::save_game(host);
            session.start();
            session.run_until_loaded();
        }
    }
    session.game().set_user_time_paused(false);

    const auto t0 = std::chrono::steady_clock::now();
    const double rss_start = resident_mb();
    // The mark the end is held to: year 10's, or after the first restart when one comes
    // before the end (a restart leaves the allocators' free lists fuller).
    double rss_mark = 0, rss_before_restart = 0;
    int mark_year = 0;
    bool marked_after_restart = false;
    std::printf("soak: %d years, %d members; resident at start %.1f MB\n", years, target_members,
                rss_start);
    std::printf("%6s %10s %12s %10s %10s %10s %8s\n", "year", "wall s", "resident MB", "malloc MB",
                "records MB", "save KB", "members");
    for (int year = 1; year <= years; ++year) {
        for (int month = 0; month < 12; ++month) {
            Host& host = session.game().host();
            // The month's last frames, as a player waiting sees them.
            host.month_timer = sect::GAME_SECONDS_PER_MONTH - 2.0 / 60.0;
            session.frames(4);
            answer_dialogs(session);
            if (static_cast<int>(living_seated(session.game().host()).size()) <
                target_members + 1) {
                session.game().open_feature("recruit_offer", Dict{{"roll_mode", "xunyuan_normal"}});
                session.frames(5);
                answer_dialogs(session);
            }
        }
        if (std::string why = check_year(session); !why.empty()) {
            std::printf("FAILED in year %d: %s\n", year, why.c_str());
            return 1;
        }
        const bool century = year % 100 == 0 || year == years;
        if (year == 10 && !marked_after_restart) {
            rss_mark = resident_mb();
            mark_year = 10;
        }
        if (year == years) rss_before_restart = resident_mb();
        if (restart_every > 0 && (year % restart_every == 0 || year == years)) {
            // A real restart reads the save back to the same state: every key kept, every
            // counter, text and flag as it was (the load may add the defaults of keys a new
            // game never wrote), and a second restart changes nothing at all. At a month's start,
            // so the restart's frames pass none.
            session.game().host().month_timer = 0.0;
            Dict before = shell::live_payload(session.game()).get_dict("state").duplicate(true);
            for (int restart = 0; restart < 2; ++restart) {
                shell::save_game(session.game().host());
                // A restart of the game is a new process: its shared picture cache starts
                // empty (kept across, it fills with each world's portraits toward its bound).
                texture_cache().clear();
                session.start();
                session.run_until_loaded();
                const Dict after =
                    shell::live_payload(session.game()).get_dict("state").duplicate(true);
                std::string differ;
                for (const auto& [key, value] : before)
                    // The first load renews its derived records (caches of the month);
                    // every counter, text and flag stays as saved.
                    if (!after.has(key) ||
                        ((restart == 1 || !value.is_dict()) && !(after.get(key) == value)))
                        differ += " " + key + " (" + to_json(value) + " / " +
                                  to_json(after.get(key)) + ")";
                if (restart == 1)
                    for (const auto& [key, value] : after)
                        if (!before.has(key)) differ += " +" + key;
                if (!differ.empty()) {
                    std::printf("FAILED in year %d: restart %d read another state:%s\n", year,
                                restart + 1, differ.c_str());
                    return 1;
                }
                before = after;
            }
            answer_dialogs(session);
            if (year < years && !marked_after_restart) {
                rss_mark = resident_mb();
                mark_year = year;
                marked_after_restart = true;
            }
        }
        if (century || (report_every > 0 && year % report_every == 0)) {
            const double wall =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            std::error_code ec;
            const auto bytes = fs::file_size(platform::user_path("autosave.dat"), ec);
            const double rss = resident_mb();
            std::printf("%6d %10.1f %12.1f %10.1f %10.1f %10.1f %8zu\n", year, wall, rss,
                        malloc_in_use_mb(), records_carved_mb(),
                        ec ? -1.0 : static_cast<double>(bytes) / 1024.0,
                        living_seated(session.game().host()).size() - 1);
            std::fflush(stdout);
        }
    }
    const double rss_end = resident_mb();
    std::printf("resident: start %.1f MB, end %.1f MB before its restart, %.1f MB after", rss_start,
                rss_before_restart, rss_end);
    int code = 0;
    if (rss_mark > 0 && mark_year < years) {
        const double growth = (rss_before_restart - rss_mark) / rss_mark;
        std::printf("; year %d %.1f MB, growth from it %.1f %% (at most 10 %%)", mark_year,
                    rss_mark, growth * 100.0);
        if (growth > 0.10) code = 1;
    }
    std::printf("\n");
    std::error_code ec;
    fs::remove_all(folder, ec);
    std::fflush(stdout);
    // For a heap profiler: end with everything still held, so its leak list is what the run
    // holds at its end.
    if (std::getenv("SOAK_QUICK_EXIT")) ::_exit(code);
    return code;
}
