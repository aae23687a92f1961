// The save fault sweep: every file step of a save is made to fail, to fail its sync, to
// store truncated or flipped bytes, or to be the last thing done before the process dies;
// then the game starts again. Each case must come back at the last good save or at the new
// one, and go on saving; none may lose progress or refuse to start.
//
//   save_fault_sweep [--budget N]   N cases at most, spread over every step (0: all)
//
// Then main files that exist, intact, but cannot be read (an I/O error, no permission, over
// the size limit, a folder or a pipe in their place): the start falls back to the backup,
// and the file must still be there, whole, after the next save. And main files whose read
// fails once: read again, they load the latest save. Last, the ranking world's part of a
// save damaged every way: the loaded world is as saved or made anew, never left broken.
//
// Prints the figures with the time of one clean save beside them; exits 1 when any case
// lost progress or refused to start.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/record_io.h"
#include "platform/crypto.h"
#include "platform/fault_file_system.h"
#include "platform/file_system.h"
#include "shell/authenticated_save.h"
#include "shell/game_state_rules.h"
#include "shell/host.h"
#include "tianji/tianji_module.h"
#include "tianji/tianji_system_rules.h"

namespace {

using namespace veltmar;
namespace fs = std::filesystem;

enum class Fault { FAIL, FAIL_SYNC, TRUNCATE, FLIP, KILL };
const char* fault_name(Fault f) {
    switch (f) {
        case Fault::FAIL:
            return "fail";
        case Fault::FAIL_SYNC:
            return "fail sync";
        case Fault::TRUNCATE:
            return "truncate";
        case Fault::FLIP:
            return "flip a byte";
        case Fault::KILL:
            return "kill";
    }
    return "?";
}

enum class Step { READ, WRITE, COPY, REMOVE, RENAME, SYNC_FOLDER, OPEN_FOLDER, MAKE_FOLDER };

bool applies(Fault f, Step s) {
    switch (f) {
        case Fault::FAIL:
        case Fault::KILL:
            return true;
        case Fault::FAIL_SYNC:
            return s == Step::WRITE || s == Step::COPY || s == Step::SYNC_FOLDER;
        case Fault::TRUNCATE:
        case Fault::FLIP:
            return s == Step::READ || s == Step::WRITE || s == Step::RENAME;
    }
    return false;
}

std::string damaged(std::string bytes, Fault f, int where) {
    if (bytes.empty()) return bytes;
    if (f == Fault::TRUNCATE) {
        bytes.resize(bytes.size() * static_cast<size_t>(where + 1) / 5);
    } else {
        // Magic, IV, ciphertext and tag in turn.
        const size_t at[] = {0, 12, bytes.size() / 2, bytes.size() - 1};
        bytes[at[where % 4] % bytes.size()] ^= 0x20;
    }
    return bytes;
}

// The real file system with one fault at the numbered step (-1: none). It also lists the
// steps of a clean run.
class SweepFileSystem final : public platform::FileSystem {
  public:
    SweepFileSystem(int target, Fault fault, int where)
        : target_(target), fault_(fault), where_(where) {}
    std::vector<Step> steps;

    platform::ReadResult read_file(const std::string& p, int64_t max) override {
        if (hit(Step::READ)) {
            if (fault_ == Fault::FAIL) return {{}, EIO};
            platform::ReadResult r = inner_.read_file(p, max);
            if (fault_ == Fault::TRUNCATE || fault_ == Fault::FLIP)
                r.bytes = damaged(r.bytes, fault_, where_);
            return r;
        }
        return inner_.read_file(p, max);
    }
    int write_file(const std::string& p, std::string_view b,
                   const platform::WriteOptions& o) override {
        if (hit(Step::WRITE)) {
            switch (fault_) {
                case Fault::FAIL:
                    inner_.write_file(p, b.substr(0, b.size() / 2), o);
                    return EIO;
                case Fault::FAIL_SYNC:
                    inner_.write_file(p, b, o);
                    return EIO;
                case Fault::TRUNCATE:
                case Fault::FLIP:
                    return inner_.write_file(p, damaged(std::string(b), fault_, where_), o);
                case Fault::KILL:
                    return 0;
            }
        }
        return dead_ ? 0 : inner_.write_file(p, b, o);
    }
    int copy_file(const std::string& f, const std::string& t,
                  const platform::WriteOptions& o) override {
        if (hit(Step::COPY)) {
            if (fault_ == Fault::FAIL_SYNC) inner_.copy_file(f, t, o);
            return fault_ == Fault::KILL ? 0 : EIO;
        }
        return dead_ ? 0 : inner_.copy_file(f, t, o);
    }
    int remove_file(const std::string& p) override {
        if (hit(Step::REMOVE)) return fault_ == Fault::KILL ? 0 : EIO;
        return dead_ ? 0 : inner_.remove_file(p);
    }
    int rename_file(const std::string& f, const std::string& t) override {
        if (hit(Step::RENAME)) {
            if (fault_ == Fault::FAIL) return EIO;
            if (fault_ == Fault::KILL) return 0;
            // Done, and the file then holds other bytes than were written.
            int code = inner_.rename_file(f, t);
            platform::ReadResult r = inner_.read_file(t);
            inner_.write_file(t, damaged(r.bytes, fault_, where_));
            return code;
        }
        return dead_ ? 0 : inner_.rename_file(f, t);
    }
    int sync_folder(const std::string& f) override {
        if (hit(Step::SYNC_FOLDER)) return fault_ == Fault::KILL ? 0 : EIO;
        return dead_ ? 0 : inner_.sync_folder(f);
    }
    int open_folder(const std::string& f) override {
        if (hit(Step::OPEN_FOLDER)) return fault_ == Fault::KILL ? 0 : EIO;
        return inner_.open_folder(f);
    }
    bool exists(const std::string& p) override { return inner_.exists(p); }
    bool is_folder(const std::string& p) override { return inner_.is_folder(p); }
    platform::ListResult list_folder(const std::string& f, platform::ListKind k) override {
        return inner_.list_folder(f, k);
    }
    int make_folder(const std::string& f, unsigned m) override {
        if (hit(Step::MAKE_FOLDER)) return fault_ == Fault::KILL ? 0 : EIO;
        return dead_ ? 0 : inner_.make_folder(f, m);
    }

  private:
    // True for the faulted step. From a kill on, nothing more reaches the disk.
    bool hit(Step s) {
        const int index = static_cast<int>(steps.size());
        steps.push_back(s);
        if (index != target_) return false;
        if (fault_ == Fault::KILL) dead_ = true;
        return true;
    }
    platform::FileSystem& inner_ = platform::real_file_system();
    int target_;
    Fault fault_;
    int where_;
    bool dead_ = false;
};

Dict payload(int64_t funds) {
    Array members;
    for (int i = 0; i < 20; ++i)
        members.push_back(Value(Dict{{"registry_no", i + 2}, {"name", "弟子"}, {"exp", i * 7}}));
    return Dict{{"version", 2},
                {"state", Value(Dict{{"funds", funds}, {"year", 3}, {"month", 4}})},
                {"leader", Value(Dict{{"registry_no", 1}, {"name", "林远"}})},
                {"members", Value(members)},
                {"month_timer", 2.5}};
}

// The ranking world's host over a fresh game host, as a loaded game has it.
struct SweepWorldHost : tianji::HostTianji {
    SweepWorldHost() {
        host = &game;
        game.roster.state = shell::fresh_host_state(game);
        game.rng.seed(5);
        shell::roll_host_leader(game);
        game.roster.state.set("sect_name", "青云宗");
        game.roster.state.set("year", 3);
        game.roster.state.set("month", 4);
    }
    bool save_game() override { return true; }
    Host game;
};

// Every part of a world record, and of its first sect and person, replaced by each kind of
// value or removed: what a damaged ranking part of a sealed save can hold.
std::vector<std::pair<std::string, std::function<void(Dict)>>> world_damages() {
    std::vector<std::pair<std::string, std::function<void(Dict)>>> out;
    const std::pair<const char*, Value> kinds[] = {{"null", Value()},
                                                   {"a number", Value(7)},
                                                   {"a text", Value("x")},
                                                   {"an empty list", Array()},
                                                   {"a list of numbers", Array{1, 2}},
                                                   {"an empty record", Dict()}};
    auto each_kind = [&](const std::string& what, std::function<Dict(Dict)> owner,
                         const char* key) {
        out.push_back({what + " removed", [owner, key](Dict w) { owner(w).erase(key); }});
        for (const auto& [name, value] : kinds)
            out.push_back({what + " " + name, [owner, key, v = value](Dict w) {
                               owner(w).set(key, v.duplicate(true));
                           }});
    };
    auto world = [](Dict w) { return w; };
    for (const char* key : {"version", "seed", "anchor", "month", "settled", "sects", "actors",
                            "pending", "own_gain", "reserves"})
        each_kind(std::string("the world's ") + key, world, key);
    for (const char* list : {"sects", "actors"})
        for (const auto& [name, value] : kinds)
            out.push_back(
                {std::string("the first of ") + list + " " + name,
                 [list, v = value](Dict w) { w.get_array(list).set(0, v.duplicate(true)); }});
    auto first_sect = [](Dict w) { return w.get_array("sects").get_dict(0); };
    auto first_person = [](Dict w) { return w.get_array("actors").get_dict(0); };
    for (const char* key : {"id", "icon"})
        each_kind(std::string("the first sect's ") + key, first_sect, key);
    for (const char* key : {"id", "sect", "slot"})
        each_kind(std::string("the first person's ") + key, first_person, key);
    return out;
}

struct Scenario {
    const char* name;
    bool has_last_good;
    std::function<void(const std::string& path)> setup;
};

std::vector<Scenario> scenarios() {
    auto save_a = [](const std::string& path, int times) {
        shell::AuthenticatedSave s(platform::real_file_system());
        for (int i = 0; i < times; ++i) s.write_save(path, payload(1));
    };
    return {
        {"first save", false, [](const std::string&) {}},
        {"next save", true, [save_a](const std::string& p) { save_a(p, 2); }},
        {"save after a recovery", true,
         [save_a](const std::string& p) {
             save_a(p, 2);
             platform::real_file_system().write_file(p, std::string(300, 'x'));
         }},
        {"save over an older-form file", true,
         [save_a](const std::string& p) {
             save_a(p, 2);
             // Tagged over the absolute path, as saves were before.
             const std::string key = platform::real_file_system().read_file(p + ".key").bytes;
             const std::string auth =
                 platform::hmac_sha256(key, "orlen/save-orsave03/authentication");
             for (const char* suffix : {"", ".bak"}) {
                 std::string bytes = platform::real_file_system().read_file(p + suffix).bytes;
                 const std::string body = bytes.substr(0, bytes.size() - 32);
                 platform::real_file_system().write_file(
                     p + suffix, body + platform::hmac_sha256(auth, p + body));
             }
         }},
    };
}

struct Case {
    size_t scenario;
    int step;
    Fault fault;
    int where;
};

std::string fresh_folder() {
    std::string tmpl = (fs::temp_directory_path() / "veltmar-fault-sweep-XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    return made ? made : "";
}

}  // namespace

int main(int argc, char** argv) {
    size_t budget = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--budget" && i + 1 < argc) {
            budget = static_cast<size_t>(std::strtoul(argv[++i], nullptr, 10));
        } else {
            std::fprintf(stderr, "usage: save_fault_sweep [--budget N]\n");
            return 2;
        }
    }
    const std::vector<Scenario> all = scenarios();

    // The steps of each clean save, and the anchor: one clean save.
    std::vector<Case> cases;
    double clean_ms = 0;
    for (size_t s = 0; s < all.size(); ++s) {
        const std::string dir = fresh_folder();
        const std::string path = dir + "/autosave.dat";
        all[s].setup(path);
        SweepFileSystem counting(-1, Fault::FAIL, 0);
        shell::AuthenticatedSave store(counting);
        if (!store.write_save(path, payload(2))) {
            std::fprintf(stderr, "%s: the clean save failed: %s\n", all[s].name,
                         store.error.c_str());
            return 1;
        }
        const std::vector<Step> steps = counting.steps;
        if (s == 1) {
            // The anchor: the same save, clean, a few times over.
            constexpr int ROUNDS = 5;
            const auto t0 = std::chrono::steady_clock::now();
            for (int r = 0; r < ROUNDS; ++r) store.write_save(path, payload(2));
            clean_ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count() /
                ROUNDS;
        }
        fs::remove_all(dir);
        for (int step = 0; step < static_cast<int>(steps.size()); ++step)
            for (Fault f :
                 {Fault::FAIL, Fault::FAIL_SYNC, Fault::TRUNCATE, Fault::FLIP, Fault::KILL}) {
                if (!applies(f, steps[step])) continue;
                const int variants = f == Fault::FLIP ? 4 : f == Fault::TRUNCATE ? 2 : 1;
                for (int w = 0; w < variants; ++w) cases.push_back({s, step, f, w});
            }
    }
    const size_t stride =
        budget > 0 && budget < cases.size() ? (cases.size() + budget - 1) / budget : 1;

    int tried = 0, at_last_good = 0, at_new = 0, lost = 0, reported_saved_came_back_old = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (size_t k = 0; k * stride < cases.size(); ++k) {
        // A budget walks every step; the offset turns so that it meets every kind of fault.
        const size_t i = std::min(cases.size() - 1, k * stride + k % stride);
        const Case& c = cases[i];
        const Scenario& sc = all[c.scenario];
        const std::string dir = fresh_folder();
        const std::string path = dir + "/autosave.dat";
        sc.setup(path);
        bool reported = false;
        {
            SweepFileSystem faulty(c.step, c.fault, c.where);
            shell::AuthenticatedSave store(faulty);
            reported = store.write_save(path, payload(2));
        }
        // Start again.
        shell::AuthenticatedSave restart(platform::real_file_system());
        Dict got = restart.read_save(path);
        ++tried;
        bool ok = !restart.blocked;
        if (ok && got == payload(2)) {
            ++at_new;
        } else if (ok && (sc.has_last_good ? got == payload(1) : got.empty())) {
            ++at_last_good;
            // A killed process reports nothing; any other case that said "saved" and came
            // back at the older save is listed.
            if (reported && c.fault != Fault::KILL) {
                ++reported_saved_came_back_old;
                std::printf("SAID SAVED: %s, step %d, %s (%d)\n", sc.name, c.step,
                            fault_name(c.fault), c.where);
            }
        } else {
            ok = false;
        }
        // And the game goes on saving.
        if (ok &&
            !(restart.write_save(path, payload(3)) &&
              shell::AuthenticatedSave(platform::real_file_system()).read_save(path) == payload(3)))
            ok = false;
        if (!ok) {
            ++lost;
            std::printf("LOST: %s, step %d, %s (%d): %s\n", sc.name, c.step, fault_name(c.fault),
                        c.where, restart.error.c_str());
        }
        fs::remove_all(dir);
    }
    const double sweep_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();

    // Unreadable but intact main files: kept whole through the recovery and the next save.
    struct Unreadable {
        const char* name;
        int read_error;  // failed reads of the main file, or 0
        bool folder;     // else a pipe, when read_error is 0
    };
    const Unreadable unreadable[] = {{"an I/O error", EIO, false},
                                     {"no permission", EACCES, false},
                                     {"over the size limit", EFBIG, false},
                                     {"a folder in its place", 0, true},
                                     {"a pipe in its place", 0, false}};
    int unreadable_tried = 0, unreadable_kept = 0, unreadable_lost = 0;
    for (const Unreadable& u : unreadable) {
        const std::string dir = fresh_folder();
        const std::string path = dir + "/autosave.dat";
        shell::AuthenticatedSave first(platform::real_file_system());
        first.write_save(path, payload(1));
        first.write_save(path, payload(2));
        if (u.read_error == 0) {
            // What the main file held goes where it would have been moved to.
            fs::rename(path, path + ".intact");
            if (u.folder) {
                fs::create_directory(path);
            } else {
                ::mkfifo(path.c_str(), 0600);
            }
        }
        platform::FaultFileSystem faults;
        if (u.read_error) faults.fail(platform::FileOp::Read, u.read_error, "autosave.dat");
        shell::AuthenticatedSave restart(faults);
        const bool recovered = restart.read_save(path) == payload(1);
        faults.clear_faults();
        const bool saved = restart.write_save(path, payload(3));
        ++unreadable_tried;
        bool kept = false;
        if (u.read_error) {
            kept =
                restart.decode(platform::real_file_system().read_file(path + ".damaged").bytes) ==
                payload(2);
        } else {
            kept = u.folder ? fs::is_directory(path + ".damaged") : fs::is_fifo(path + ".damaged");
        }
        const bool claimed = restart.damaged_main == shell::AuthenticatedSave::DamagedMain::KEPT;
        if (recovered && saved && kept && claimed) {
            ++unreadable_kept;
        } else {
            ++unreadable_lost;
            std::printf("LOST: unreadable main, %s: recovered %d, saved %d, kept %d, claimed %d\n",
                        u.name, recovered, saved, kept, claimed);
        }
        fs::remove_all(dir);
    }
    lost += unreadable_lost;

    // A main file whose read fails once (a passing fault): read again, it loads the latest
    // save and nothing is moved aside.
    const int passing_errors[] = {EIO, EINTR, EAGAIN};
    int passing_tried = 0, passing_latest = 0, passing_behind = 0;
    for (int error : passing_errors) {
        const std::string dir = fresh_folder();
        const std::string path = dir + "/autosave.dat";
        shell::AuthenticatedSave first(platform::real_file_system());
        first.write_save(path, payload(1));
        first.write_save(path, payload(2));
        platform::FaultFileSystem faults;
        // The key's look at the main file comes first; the fault meets the load's read.
        faults.add_fault({platform::FileOp::Read, error, "autosave.dat", 1, 1});
        shell::AuthenticatedSave restart(faults);
        const bool latest = restart.read_save(path) == payload(2) && !restart.recovered &&
                            !fs::exists(path + ".damaged");
        const bool saved =
            restart.write_save(path, payload(3)) &&
            shell::AuthenticatedSave(platform::real_file_system()).read_save(path) == payload(3);
        ++passing_tried;
        if (latest && saved) {
            ++passing_latest;
        } else {
            ++passing_behind;
            std::printf("BEHIND: a main read that failed once (%d): latest %d, saved %d\n", error,
                        latest, saved);
        }
        fs::remove_all(dir);
    }
    lost += passing_behind;

    // The ranking part of a sealed save damaged every way: the start loads the save, and the
    // world behind the loading screen either is what was saved or is made anew; never a
    // world of no persons, or one whose parts do not hold together.
    int world_tried = 0, world_kept = 0, world_remade = 0, world_broken = 0;
    {
        SweepWorldHost made;
        tianji::TianjiSystem maker(&made);
        maker.ensure();
        const Dict intact = made.state().get_dict(tianji::TIANJI_STATE_KEY);
        const auto damages = world_damages();
        const size_t world_stride =
            budget > 0 && budget < damages.size() ? (damages.size() + budget - 1) / budget : 1;
        for (size_t k = 0; k * world_stride < damages.size(); ++k) {
            const auto& [what, damage] = damages[k * world_stride];
            const std::string dir = fresh_folder();
            const std::string path = dir + "/autosave.dat";
            SweepWorldHost host;
            Dict world = intact.duplicate(true);
            damage(world);
            const std::string damaged_json = to_json(Value(world));
            Dict state = host.state().duplicate(true);
            state.set(tianji::TIANJI_STATE_KEY, world);
            Dict saved = payload(1);
            saved.set("state", state);
            shell::AuthenticatedSave(platform::real_file_system()).write_save(path, saved);
            // The start reads it and makes the world current behind the loading screen.
            shell::AuthenticatedSave restart(platform::real_file_system());
            host.game.roster.state = restart.read_save(path).get_dict("state");
            tianji::TianjiSystem system(&host);
            if (system.begin_staged_ensure())
                while (!system.step_staged_ensure(1'000'000)) {
                }
            const Dict now = host.state().get_dict(tianji::TIANJI_STATE_KEY);
            const std::string now_json = to_json(Value(now));
            ++world_tried;
            const bool whole =
                tianji::world_fault(now).empty() && now.get_array("actors").size() > 900;
            if (!whole) {
                ++world_broken;
                std::printf("BROKEN WORLD: %s: %zu persons, %s\n", what.c_str(),
                            now.get_array("actors").size(), tianji::world_fault(now).c_str());
            } else if (now_json == damaged_json) {
                ++world_kept;
            } else {
                ++world_remade;
            }
            fs::remove_all(dir);
        }
    }
    lost += world_broken;

    std::printf("save fault sweep: %zu scenarios, %zu cases in all, every %zu tried\n", all.size(),
                cases.size(), stride);
    std::printf("cases tried:                               %d\n", tried);
    std::printf("came back at the last good save:           %d\n", at_last_good);
    std::printf("  of which the write had reported success: %d\n", reported_saved_came_back_old);
    std::printf("came back at the new save:                 %d\n", at_new);
    std::printf(
        "unreadable but intact main files:          %d tried, %d kept whole, %d lost "
        "(must be 0)\n",
        unreadable_tried, unreadable_kept, unreadable_lost);
    std::printf(
        "main files whose read failed once:         %d tried, %d loaded the latest save, %d a "
        "save behind (must be 0)\n",
        passing_tried, passing_latest, passing_behind);
    std::printf(
        "ranking world parts damaged in the save:   %d tried, %d loaded as saved, %d rebuilt or "
        "migrated, %d left broken (must be 0)\n",
        world_tried, world_kept, world_remade, world_broken);
    std::printf("lost progress or refused to start:         %d (must be 0)\n", lost);
    std::printf("time per case: %.2f ms (anchor: one clean save %.2f ms, ratio %.1f)\n",
                tried ? sweep_ms / tried : 0.0, clean_ms,
                tried && clean_ms > 0 ? sweep_ms / tried / clean_ms : 0.0);
    return lost == 0 ? 0 : 1;
}
