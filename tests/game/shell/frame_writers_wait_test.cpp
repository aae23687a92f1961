#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include "../game_host_fixture.h"
#include "challenge/tournament_rules.h"
#include "engine/headless_driver.h"
#include "facilities/facility_module.h"
#include "facilities/sect_facility_rules.h"
#include "platform/clock.h"
#include "shell/host_persistence.h"

namespace veltmar::game_test {
namespace {

// A slow disk: the save's staging write waits until the test lets it go (or a writer that
// waits for it on the main thread would hang the test: then it goes after a few seconds).
class HeldFileSystem final : public platform::FileSystem {
  public:
    explicit HeldFileSystem(platform::FileSystem& inner) : inner_(inner) {}
    void hold(bool held) {
        {
            std::lock_guard lock(m_);
            held_ = held;
        }
        cv_.notify_all();
    }
    int write_file(const std::string& p, std::string_view b,
                   const platform::WriteOptions& o) override {
        if (p.ends_with(".writing")) {
            std::unique_lock lock(m_);
            cv_.wait_for(lock, std::chrono::seconds(5), [this] { return !held_; });
        }
        return inner_.write_file(p, b, o);
    }
    platform::ReadResult read_file(const std::string& p, int64_t max) override {
        return inner_.read_file(p, max);
    }
    int copy_file(const std::string& f, const std::string& t,
                  const platform::WriteOptions& o) override {
        return inner_.copy_file(f, t, o);
    }
    int remove_file(const std::string& p) override { return inner_.remove_file(p); }
    int rename_file(const std::string& f, const std::string& t) override {
        return inner_.rename_file(f, t);
    }
    int sync_folder(const std::string& f) override { return inner_.sync_folder(f); }
    int open_folder(const std::string& f) override { return inner_.open_folder(f); }
    bool exists(const std::string& p) override { return inner_.exists(p); }
    bool is_folder(const std::string& p) override { return inner_.is_folder(p); }
    platform::ListResult list_folder(const std::string& f, platform::ListKind k) override {
        return inner_.list_folder(f, k);
    }
    int make_folder(const std::string& f, unsigned m) override { return inner_.make_folder(f, m); }

  private:
    platform::FileSystem& inner_;
    std::mutex m_;
    std::condition_variable cv_;
    bool held_ = false;
};

class FrameWritersWaitTest : public GameHostFixture {
  protected:
    FrameWritersWaitTest() : GameHostFixture("frame-writers") {}
    platform::FaultFileSystem faults;
    HeldFileSystem disk{faults};

    void use_slow_failing_disk() {
        shell::finish_gameplay_autosave(host(), true);
        faults.fail(platform::FileOp::Rename, EIO);
        auto store = std::make_unique<shell::AuthenticatedSave>(disk);
        store->set_user_root(platform::user_dir());
        host().persistence.protected_save = std::move(store);
    }
};

// Code the frame drives writes nothing while a change waits for its save: the change (here a
// commit, as an equip's is) may yet be put back, and with it the whole state, taking along
// whatever was written meanwhile, or a save made meanwhile would settle it inside the
// writer's frame. Each clock due in the next frame waits until the answer, then goes on (on
// the state put back) and its own change is saved.
TEST_F(FrameWritersWaitTest, TheFramesClocksWaitForAChangeWaitingForItsSave) {
    start_new_game();
    open_all_features();
    host().autosave_ready = true;
    int64_t now = platform::unix_time();
    facilities::facility_fields(host()).now_unix = [&now] { return now; };
    struct Writer {
        const char* name;
        const char* key;
        std::function<void()> make_due;
    };
    const Writer writers[] = {
        {"the facilities' clock finishing a cave", "sect_facilities",
         [&] {
             host().roster.state.set("funds", 1000000);
             facilities::sync_facility_roster(host());
             ASSERT_EQ(facilities::start_cave(host().roster.state, 0, now), "");
             now += 1800;
             facilities::facility_fields(host()).tick_elapsed = 1.0;
         }},
        {"the market's refresh clock", "market_refresh_timer",
         [&] {
             host().roster.state.set("market_free_refreshes", 0);
             host().roster.state.set("market_refresh_timer", 0.0);
         }},
        {"the tournament's schedule", "tournament",
         [&] { challenge::TournamentSystem::data(host().roster.state).set("event", Dict()); }},
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        ASSERT_NO_FATAL_FAILURE(w.make_due());
        faults.clear_faults();
        ASSERT_TRUE(shell::save_game(host()));
        use_slow_failing_disk();
        disk.hold(true);
        Dict candidate = host().roster.state.duplicate(true);
        candidate.set("funds", candidate.get_int("funds") + 1);
        shell::commit_state_in_background(host(), candidate, {}, {});
        const Value before = candidate.get(w.key).duplicate(true);
        // A second and a half of frames while it writes: every clock comes due meanwhile.
        for (int frame = 0; frame < 90; ++frame) {
            // A window's frame of time: nothing waits for the worker first.
            session->driver().tree().step(session->driver().frame_step());
            if (!shell::background_saves_pending(host())) {
                ADD_FAILURE() << "settled by a save inside frame " << frame;
                break;
            }
            if (candidate.get(w.key) != before) {
                ADD_FAILURE() << "written in frame " << frame;
                break;
            }
        }
        disk.hold(false);
        for (int frame = 0; frame < 600 && shell::background_saves_pending(host()); ++frame)
            session->frames(1);
        ASSERT_FALSE(shell::background_saves_pending(host()));
        EXPECT_EQ(host().roster.state.get_int("funds"), candidate.get_int("funds") - 1)
            << "put back";
        faults.clear_faults();
        session->wait(2.5);
        frames_until_saved();
        EXPECT_NE(host().roster.state.get(w.key), before) << "the clock went on after";
        shell::finish_gameplay_autosave(host(), true);
        ASSERT_TRUE(shell::save_game(host()));
    }
}

}  // namespace
}  // namespace veltmar::game_test
