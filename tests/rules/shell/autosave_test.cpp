// The autosave monitor, its debounce and checkpoints, and the one worker thread.
#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>

#include "platform/fault_file_system.h"
#include "shell/host.h"
#include "shell/host_persistence.h"
#include "shell_test_support.h"

namespace veltmar::shell {
namespace {

using platform::FileOp;

// Holds writes of the staging file until the test opens the gate, so a test can act while
// the worker is busy.
class GateFileSystem final : public testing::ForwardingFileSystem {
  public:
    using ForwardingFileSystem::ForwardingFileSystem;
    void close_gate() {
        std::lock_guard lock(m_);
        open_ = false;
    }
    // The lock ends before the notify, so a woken writer can take the mutex at once. Opening the
    // gate early does no harm either: a write that comes later finds open_ true and does not wait.
    void open_gate() {
        {
            std::lock_guard lock(m_);
            open_ = true;
        }
        cv_.notify_all();
    }
    int staging_writes() {
        std::lock_guard lock(m_);
        return writes_;
    }

    // Runs on the thread that saves. The write is counted before it waits, so staging_writes
    // includes one that is still held. The lock ends with the inner block, so the real write
    // happens without it and the test can use the gate meanwhile. Paths without the .writing
    // ending pass straight through.
    int write_file(const std::string& p, std::string_view b,
                   const platform::WriteOptions& o) override {
        if (p.ends_with(".writing")) {
            std::unique_lock lock(m_);
            ++writes_;
            cv_.wait(lock, [this] { return open_; });
        }
        return inner_.write_file(p, b, o);
    }

  private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = true;
    int writes_ = 0;
};

class AutosaveTest : public ::testing::Test {
  protected:
    testing::TempDir dir;
    platform::FaultFileSystem faults;
    // Forwards to faults, so faults has to be declared first. host comes after both and is
    // therefore destroyed before them, as its protected save is built on fs.
    GateFileSystem fs{faults};
    Host host;
    std::vector<std::string> tips;

    void SetUp() override {
        host.save_path = dir.file("autosave.dat");
        host.persistence.protected_save = std::make_unique<AuthenticatedSave>(fs);
        host.small_tip_sink = [this](const std::string& t, const std::string&) {
            tips.push_back(t);
        };
        Array history;
        for (int i = 0; i < 300; ++i) history.push_back(Value(Dict{{"month", i}}));
        host.roster.state = Dict{
            {"year", 1},
            {"day", 1},
            {"funds", 10},
            {"market_refresh_timer", 0.0},
            {"sect_auto_xunyuan", Value(Dict{{"logs", Value(Array{Value(Dict{{"id", 1}})})}})}};
        host.roster.leader =
            Dict{{"registry_no", 1}, {"name", "林远"}, {"experiences", Value(history)}};
        host.roster.members =
            Array{Value(Dict{{"registry_no", 2}, {"experiences", Value(Array{1, 2})}})};
        host.screen_mode = ScreenMode::MAIN;
        host.autosave_ready = true;
    }

    // Calls the monitor once per dt of game time. The 1e-9 absorbs rounding in the running sum:
    // 0.3 seconds at 0.05 are six frames, where a sum ending just below 0.3 would otherwise add a
    // seventh.
    void frames(double seconds, double dt = 0.05) {
        for (double t = 0; t < seconds - 1e-9; t += dt) monitor_gameplay_autosave(host, dt);
    }
    // Frames until the worker is collected, or a minute: the limit ends only a hung worker.
    void until_collected() {
        for (int i = 0; i < 60000 && autosave_worker_running(host); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // A step of 0.0 collects the worker without moving the debounce clock, so waiting here
            // cannot bring the next save closer.
            monitor_gameplay_autosave(host, 0.0);
        }
    }
    // Reads the file back with a new reader that goes around the gate, so the result comes from
    // the disk and not from the host's records. A save without funds gives -1.
    int64_t saved_funds() {
        AuthenticatedSave reader(faults);
        return reader.read_save(host.save_path).get_dict("state").get_int("funds", -1);
    }
    bool saved() { return testing::exists(host.save_path); }
};

TEST_F(AutosaveTest, FirstScanOnlyAdoptsTheBaseline) {
    // Four frames are too few for a finished scan and two more are enough. The first result is
    // only stored: with nothing to compare it to, it must not count as a change, so two further
    // seconds write no file.
    frames(0.2);
    EXPECT_EQ(host.persistence.gameplay_save_snapshot_hash, 0);
    frames(0.1);
    EXPECT_EQ(host.persistence.gameplay_save_snapshot_hash, capture_gameplay_save_hash(host));
    frames(2.0);
    EXPECT_FALSE(saved());
    EXPECT_FALSE(autosave_worker_running(host));
}

TEST_F(AutosaveTest, ChangeSavesAfterTheDebounceAndARevertCancels) {
    frames(0.3);
    host.roster.state.set("funds", 11);
    frames(0.3);  // the first differing scan starts the change timer
    // A value of zero or more means the change timer is running, a negative one that no change is
    // waiting.
    EXPECT_EQ(host.persistence.autosave_dirty_elapsed >= 0.0, true);
    host.roster.state.set("funds", 10);
    frames(0.3);
    EXPECT_LT(host.persistence.autosave_dirty_elapsed, 0.0) << "an equal scan cancels";
    frames(1.0);
    EXPECT_FALSE(saved());

    host.roster.state.set("funds", 12);
    frames(0.3);
    EXPECT_FALSE(autosave_worker_running(host)) << "not before the debounce";
    frames(0.5);
    until_collected();
    ASSERT_TRUE(saved());
    EXPECT_EQ(saved_funds(), 12);
    EXPECT_TRUE(host.has_loaded_save);
    // A finished save makes the saved state the new baseline. If the old hash stayed, the next
    // scan would differ again and save the same content once more.
    EXPECT_EQ(host.persistence.gameplay_save_snapshot_hash, capture_gameplay_save_hash(host));
    EXPECT_LT(host.persistence.autosave_dirty_elapsed, 0.0);
}

TEST_F(AutosaveTest, ClockKeysAloneNeverSave) {
    frames(0.3);
    // Twenty rounds of 0.1 seconds make two seconds, well past the 0.8 that is enough for a save
    // after a real change in the debounce test.
    for (int i = 0; i < 20; ++i) {
        host.roster.state.set("day", i % 30 + 1);
        host.roster.state.set("market_refresh_timer", i * 0.5);
        host.month_timer = i * 0.4;
        frames(0.1);
    }
    EXPECT_FALSE(saved());
    EXPECT_LT(host.persistence.autosave_dirty_elapsed, 0.0);
}

TEST_F(AutosaveTest, NotReadyOrNoLeaderNeverScans) {
    host.autosave_ready = false;
    host.roster.state.set("funds", 99);
    frames(2.0);
    EXPECT_EQ(host.persistence.gameplay_save_snapshot_hash, 0);
    EXPECT_FALSE(saved());
}

TEST_F(AutosaveTest, CheckpointWhileTheWorkerRunsStartsAnotherOnCollection) {
    fs.close_gate();
    request_gameplay_checkpoint(host);
    ASSERT_TRUE(autosave_worker_running(host));
    // Set after the first worker took its snapshot, so the value 20 can reach the file only
    // through the second checkpoint.
    host.roster.state.set("funds", 20);
    request_gameplay_checkpoint(host);
    EXPECT_TRUE(host.persistence.gameplay_checkpoint_pending);
    frames(0.5);  // the worker is still held
    EXPECT_TRUE(autosave_worker_running(host));
    EXPECT_TRUE(host.persistence.gameplay_checkpoint_pending);

    fs.open_gate();
    // The frame that collects the busy worker starts the checkpoint's write: no frame passes
    // with neither a write running nor the checkpoint started.
    for (int i = 0;
         i < 60000 && host.persistence.gameplay_checkpoint_pending && autosave_worker_running(host);
         ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        monitor_gameplay_autosave(host, 0.0);
    }
    EXPECT_FALSE(host.persistence.gameplay_checkpoint_pending);
    // The second worker may have finished before this line runs, so a running worker alone cannot
    // be required. The first save accounts for one staging write; a count of two shows that the
    // second got as far as its own.
    EXPECT_TRUE(autosave_worker_running(host) || fs.staging_writes() >= 2);
    until_collected();
    EXPECT_EQ(saved_funds(), 20);
}

TEST_F(AutosaveTest, SynchronousSaveWaitsForTheWorkerThenWritesTheNewerState) {
    fs.close_gate();
    request_gameplay_checkpoint(host);
    ASSERT_TRUE(autosave_worker_running(host));
    host.roster.state.set("funds", 30);
    // save_game blocks this thread until the worker is done, and the worker waits at the gate, so
    // the gate has to be opened from another thread or neither would go on.
    std::thread opener([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        fs.open_gate();
    });
    EXPECT_TRUE(save_game(host));
    opener.join();
    EXPECT_FALSE(autosave_worker_running(host));
    // The worker's snapshot still held 10. Finding 30 shows that the newer state was written after
    // it and not overwritten by it.
    EXPECT_EQ(saved_funds(), 30);
}

TEST_F(AutosaveTest, FailedAutosaveTipsOnceAndRetries) {
    frames(0.3);
    // Fails the opening of the staging file as a full disk would. ENOSPC is 28 on Linux, the
    // number at the end of the expected message.
    faults.fail(FileOp::Open, ENOSPC, ".writing");
    host.roster.state.set("funds", 40);
    frames(0.8);
    until_collected();
    EXPECT_EQ(save_failure_reason(host), "无法写入存档，请检查可用存储空间。[S03:28]");
    ASSERT_EQ(tips.size(), 1u);
    // The timer still runs after the failure, and that is what brings the retry without a new
    // change.
    EXPECT_GE(host.persistence.autosave_dirty_elapsed, 0.0);
    frames(0.8);  // retried after another debounce, silently
    until_collected();
    EXPECT_EQ(tips.size(), 1u);

    faults.clear_faults();
    frames(0.8);
    until_collected();
    EXPECT_EQ(saved_funds(), 40);
    EXPECT_TRUE(save_failure_reason(host).empty());
}

TEST_F(AutosaveTest, WithoutKeyOrLeaderTheAutosaveIsSynchronous) {
    host.roster.leader = Dict();
    request_gameplay_checkpoint(host);
    EXPECT_FALSE(autosave_worker_running(host));
    EXPECT_EQ(save_failure_reason(host), "掌门数据未就绪，请重新进入游戏。[S09]");

    // Run again by hand to put the leader back and to give the host a new protected save before
    // the key file is replaced.
    SetUp();
    // A sealed save whose key file is no key.
    testing::spit(host.save_path, std::string("ORSAVE03") + std::string(64, 'x'));
    testing::spit(host.save_path + ".key", "bad");
    request_gameplay_checkpoint(host);
    EXPECT_FALSE(autosave_worker_running(host));
    EXPECT_NE(save_failure_reason(host).find("[K03]"), std::string::npos);
}

TEST_F(AutosaveTest, LeavingTheTreeSettlesTheLastSave) {
    fs.close_gate();
    request_gameplay_checkpoint(host);
    // Opened before the exit call, which waits for the worker on this same thread.
    fs.open_gate();
    persistence_on_host_exit(host);
    EXPECT_FALSE(autosave_worker_running(host));
    EXPECT_TRUE(saved());

    host.roster.state.set("funds", 55);
    host.persistence.gameplay_checkpoint_pending = true;
    persistence_on_host_exit(host);
    EXPECT_EQ(saved_funds(), 55);
}

// A checkpoint spread over frames (the month's end) starts in a later frame, the modules'
// steps before a save (here the facilities' roster sync) in a frame before its copy; a wait
// for the autosave or a quit before it starts still writes it.
TEST_F(AutosaveTest, SpreadCheckpointIsWrittenLaterOrByAQuit) {
    host.roster.state.set("funds", 60);
    request_gameplay_checkpoint(host, true);
    EXPECT_FALSE(autosave_worker_running(host)) << "not in the frame that asked";
    EXPECT_TRUE(host.persistence.gameplay_checkpoint_pending);
    // One frame runs the modules' steps and starts no worker; the facility field on the leader
    // shows they ran. The loop after it passes no time, so the checkpoint has to advance by frames
    // alone.
    monitor_gameplay_autosave(host, 0.0);
    EXPECT_FALSE(autosave_worker_running(host));
    EXPECT_TRUE(host.roster.leader.has("facility_highest_realm"));
    for (int i = 0; i < 50 && host.persistence.gameplay_checkpoint_pending; ++i)
        monitor_gameplay_autosave(host, 0.0);
    EXPECT_FALSE(host.persistence.gameplay_checkpoint_pending);
    until_collected();
    EXPECT_EQ(saved_funds(), 60);

    host.roster.state.set("funds", 61);
    request_gameplay_checkpoint(host, true);
    // No frame has run since the request, so this call has to write the waiting checkpoint itself
    // before it returns.
    finish_gameplay_autosave(host, true);
    EXPECT_FALSE(autosave_worker_running(host));
    EXPECT_EQ(saved_funds(), 61);

    host.roster.state.set("funds", 62);
    request_gameplay_checkpoint(host, true);
    persistence_on_host_exit(host);
    EXPECT_EQ(saved_funds(), 62);
}

// The worker serialises its snapshot while the main thread keeps changing the live
// records and warming the history cache. Run under ThreadSanitizer to see the sharing.
TEST_F(AutosaveTest, WorkerNeverSeesLiveChanges) {
    for (int round = 0; round < 10; ++round) {
        host.roster.state.set("funds", 100 + round);
        request_gameplay_checkpoint(host);
        ASSERT_TRUE(autosave_worker_running(host));
        Array exp = host.roster.leader.get_array("experiences");
        // The changes go into the very records the snapshot was taken from. The monitor gets no
        // time, so the debounce cannot run out and save the 999; what the file must hold is 100 +
        // round, the value at the moment of the request.
        for (int n = 0; n < 200 && autosave_worker_running(host); ++n) {
            exp.push_back(Value(Dict{{"month", round}}));
            host.roster.leader.set("martial_exp", round);
            host.roster.members[0].as_dict().get_array("experiences").push_back(Value(round));
            host.roster.state.set("funds", 999);
            host.roster.state.get_dict("sect_auto_xunyuan")
                .get_array("logs")
                .push_back(Value(Dict{{"id", round * 1000 + static_cast<int>(exp.size())}}));
            monitor_gameplay_autosave(host, 0.0);
        }
        finish_gameplay_autosave(host, true);
        EXPECT_EQ(saved_funds(), 100 + round);
    }
}

}  // namespace
}  // namespace veltmar::shell
