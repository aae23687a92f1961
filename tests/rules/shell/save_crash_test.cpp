// A process killed at any moment of a save or an erase leaves a save the next launch reads:
// the previous payload or the new one (or no save after a crash of the very first one),
// and never a blocked store.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "platform/file_system.h"
#include "shell/authenticated_save.h"
#include "shell_test_support.h"

namespace veltmar::shell {
namespace {

using testing::make_payload;

// Passes everything to the real file system, and kills the process just before the
// numbered changing operation (writes, removals, renames, folder syncs).
class KillingFileSystem final : public testing::ForwardingFileSystem {
  public:
    // Counts from 0: a value of 3 lets three changes through and dies before the fourth. A value
    // at or above the operation's number of changes lets it finish.
    explicit KillingFileSystem(int kill_before) : kill_before_(kill_before) {}
    int changes = 0;

    // Each override steps before it forwards, so the fatal change never reaches the disk. A
    // changing call has to be overridden here to become a kill point; other calls pass through the
    // base class uncounted.
    int write_file(const std::string& p, std::string_view b,
                   const platform::WriteOptions& o) override {
        step();
        return inner_.write_file(p, b, o);
    }
    int copy_file(const std::string& f, const std::string& t,
                  const platform::WriteOptions& o) override {
        step();
        return inner_.copy_file(f, t, o);
    }
    int remove_file(const std::string& p) override {
        step();
        return inner_.remove_file(p);
    }
    int rename_file(const std::string& f, const std::string& t) override {
        step();
        return inner_.rename_file(f, t);
    }
    int sync_folder(const std::string& f) override {
        step();
        return inner_.sync_folder(f);
    }
    int make_folder(const std::string& f, unsigned m) override {
        step();
        return inner_.make_folder(f, m);
    }

  private:
    void step() {
        // SIGKILL cannot be caught, so no destructor or cleanup code of the store runs, as in a
        // real crash.
        if (changes++ == kill_before_) raise(SIGKILL);
    }
    int kill_before_;
};

// FirstSave starts from an empty folder; the other two start with payload 1 on disk.
enum class Operation { FirstSave, NextSave, Erase };

// Runs the operation in a child that dies before its `kill_before`th change; returns the
// number of changes when it ran to the end (-1 when it was killed).
int run_in_child(const std::string& path, Operation op, int kill_before) {
    int fds[2];
    if (pipe(fds) != 0) return -2;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        KillingFileSystem fs(kill_before);
        AuthenticatedSave store(fs);
        bool ok = op == Operation::Erase ? store.erase_save(path)
                                         : store.write_save(path, make_payload(2));
        // -3 tells the parent that the store reported failure by itself, which is not the same as
        // being killed.
        int changes = ok ? fs.changes : -3;
        (void)!write(fds[1], &changes, sizeof changes);
        // Leaves without static destructors or flushing stdio buffers copied from the parent, and
        // never returns into the test body.
        _exit(0);
    }
    // The parent's copy of the write end must go before the read; otherwise a killed child would
    // never cause end of file and the read would block forever.
    close(fds[1]);
    int changes = -1;
    if (read(fds[0], &changes, sizeof changes) != sizeof changes) changes = -1;
    close(fds[0]);
    int status = 0;
    // Reaps the child, so it is certainly gone before the caller opens the save.
    waitpid(pid, &status, 0);
    return changes;
}

TEST(SaveCrashConsistency, KilledBeforeEveryFileOperation) {
    for (Operation op : {Operation::FirstSave, Operation::NextSave, Operation::Erase}) {
        // Has no bound of its own: an operation with N changes is killed at 0 to N - 1 and runs to
        // its end at k = N, where the loop breaks.
        for (int k = 0;; ++k) {
            testing::TempDir dir;
            const std::string path = dir.file("autosave.dat");
            if (op != Operation::FirstSave) {
                AuthenticatedSave setup(platform::real_file_system());
                ASSERT_TRUE(setup.write_save(path, make_payload(1)));
            }
            const int finished = run_in_child(path, op, k);
            ASSERT_NE(finished, -3) << "the operation failed without a crash";

            // A new store, as after a restart, knows only what is on disk.
            AuthenticatedSave reader(platform::real_file_system());
            Dict got = reader.read_save(path);
            const int op_index = static_cast<int>(op);
            EXPECT_FALSE(reader.blocked) << op_index << " killed at " << k << ": " << reader.error;
            const bool allowed =
                op == Operation::FirstSave  ? (got.empty() || got == make_payload(2))
                : op == Operation::NextSave ? (got == make_payload(1) || got == make_payload(2))
                                            : (got.empty() || got == make_payload(1));
            EXPECT_TRUE(allowed) << op_index << " killed at " << k;
            if (finished >= 0) {
                if (op == Operation::Erase) {
                    EXPECT_TRUE(got.empty());
                } else {
                    EXPECT_EQ(got, make_payload(2));
                }
                // Here k equals the number of changes. If the store bypassed the injected file
                // system, k would be 0 and the test would have crashed nothing.
                EXPECT_GT(k, 3) << "every operation has several steps";
                break;
            }
            // The game goes on from there.
            ASSERT_TRUE(reader.write_save(path, make_payload(3))) << reader.error;
            EXPECT_EQ(AuthenticatedSave(platform::real_file_system()).read_save(path),
                      make_payload(3));
            // Ends the loop with a failure if the operation never gets to complete.
            ASSERT_LT(k, 40);
        }
    }
}

TEST(SaveCrashConsistency, KilledAtRandomMomentsOfASaveLoop) {
    testing::TempDir dir;
    const std::string path = dir.file("autosave.dat");
    // The seed fixes the delays, but the point each kill hits still depends on scheduling.
    std::mt19937 rng(12345);
    int64_t survived = 0;  // the funds of the save on disk, 0 for none
    int64_t next = 1;
    for (int round = 0; round < 200; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const int64_t first = next;
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            AuthenticatedSave store(platform::real_file_system());
            for (int64_t funds = first;; ++funds) {
                // Each number is acknowledged only after write_save returned true; a failed write
                // exits normally, which the WIFSIGNALED check reports.
                if (!store.write_save(path, make_payload(funds))) _exit(1);
                (void)!write(fds[1], &funds, sizeof funds);
            }
        }
        close(fds[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 4000));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself";
        // The pipe keeps the acknowledgements after the child's death, and the last one read is
        // the newest.
        int64_t acked = 0, value = 0;
        while (read(fds[0], &value, sizeof value) == sizeof value) acked = value;
        close(fds[0]);

        AuthenticatedSave reader(platform::real_file_system());
        Dict got = reader.read_save(path);
        ASSERT_FALSE(reader.blocked) << "round " << round << ": " << reader.error;
        const int64_t funds = got.empty() ? 0 : got.get_dict("state").get_int("funds", -1);
        // The kill can land after the save is in place but before its acknowledgement. With first
        // = 10 and 12 acknowledged, 12 or 13 may be on disk; with none acknowledged, the earlier
        // survivor or 10.
        const int64_t in_flight = acked ? acked + 1 : first;
        const int64_t before = acked ? acked : survived;
        ASSERT_TRUE(funds == before || funds == in_flight)
            << "round " << round << ": read " << funds << ", last acknowledged " << acked;
        survived = funds;
        // Skips the number that was in flight, so a value is never written in two rounds: 13 in
        // flight makes the next round start at 14.
        next = std::max(in_flight, first) + 1;
    }
}

}  // namespace
}  // namespace veltmar::shell
