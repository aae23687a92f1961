/*
 * Checks how a game reaches its save file and comes back, with a Host over a file system that can
 * be told to fail. A save goes out at once through save_game, as a candidate state through
 * commit_state, or through the background calls, which queue it while the autosave is ready and
 * answer from poll_background_saves. These paths share one live host.roster.state and one file, so
 * the tests compare memory with read_back() after both success and failure. The load tests write a
 * payload directly, then check what load_game restores, clamps, fills in and calls.
 */
#include "shell/host_persistence.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "host_store_fixture.h"
#include "platform/fault_file_system.h"
#include "sect/roster_rules.h"
#include "shell/host.h"
#include "shell/standard_features.h"

namespace veltmar::shell {
namespace {

using platform::FileOp;

// Fixture holding a small known game. The values recur in the tests below: funds 500 and
// reputation -2 are what a change that is put back must return to. The leader record must not be
// empty, since both a save and a commit are refused without one.
class HostSaveTest : public testing::HostOverStore {
  protected:
    // Text and colour of each tip shown, in order, so a test can count how often the player was
    // told.
    std::vector<std::pair<std::string, std::string>> tips;

    // Also called by hand in the middle of a test to bring back the leader and a working store. It
    // leaves the tips already collected alone.
    void SetUp() override {
        attach_store();
        host.small_tip_sink = [this](const std::string& t, const std::string& c) {
            tips.emplace_back(t, c);
        };
        host.roster.state = Dict{{"year", 12}, {"month", 3}, {"funds", 500}, {"reputation", -2}};
        host.roster.leader = Dict{{"registry_no", 1}, {"name", "林远"}, {"martial_exp", 10}};
        host.roster.members = Array{Value(Dict{{"registry_no", 2}, {"name", "苏青"}})};
        host.roster.department_members =
            Dict{{"外务堂", Value(Array{Value(Dict{{"registry_no", 3}})})}};
        host.roster.department_leaders = Dict{{"外务堂", Value(Dict{{"registry_no", 4}})}};
        host.month_timer = 4.5;
        // A fixed generator state gives the payload test an exact number to look for.
        host.rng.set_state(424242);
    }
};

TEST_F(HostSaveTest, PayloadKeysInOrderLiveAndDeep) {
    Dict live = game_save_payload(host, false);
    const std::vector<std::string> keys = {"version",
                                           "saved_at_unix",
                                           "state",
                                           "leader",
                                           "members",
                                           "department_members",
                                           "department_leaders",
                                           "external_hall_unlocked",
                                           "external_hall_member",
                                           "external_hall_prompt_shown",
                                           "inner_hall_unlocked",
                                           "inner_hall_member",
                                           "inner_hall_prompt_shown",
                                           "leader_guards",
                                           "month_timer",
                                           "user_time_paused",
                                           "pending_yearly_stipend_shortfall",
                                           "rng_state"};
    // Comparing against a vector fixes the order of the keys as well as their names, so a key
    // moved or added in the payload must be changed here too.
    EXPECT_EQ(live.keys(), keys);
    EXPECT_EQ(live.get_int("version"), 2);
    EXPECT_EQ(live.get_int("rng_state"), 424242);
    EXPECT_TRUE(live.get_dict("state").same(host.roster.state));
    // The live form copies the outer list but not the records in it. Editing a member shows in
    // both the payload and the host, while adding or removing one touches just one of the two
    // lists.
    EXPECT_TRUE(live.get_array("members")[0].as_dict().same(host.roster.members[0].as_dict()));
    EXPECT_FALSE(live.get_array("members").same(host.roster.members));

    Dict deep = game_save_payload(host, true);
    EXPECT_EQ(deep.keys(), keys);
    EXPECT_EQ(deep.get_dict("state"), host.roster.state);
    EXPECT_FALSE(deep.get_dict("state").same(host.roster.state));
    EXPECT_FALSE(deep.get_array("members")[0].as_dict().same(host.roster.members[0].as_dict()));
    // This looks at a record inside a list inside a record, so a copy that stops at the department
    // lists is caught.
    EXPECT_FALSE(deep.get_dict("department_members")
                     .get_array("外务堂")[0]
                     .as_dict()
                     .same(host.roster.department_members.get_array("外务堂")[0].as_dict()));
}

TEST_F(HostSaveTest, SaveFailureTipShowsOncePerRunOfFailures) {
    // Without a leader the save is refused before it counts as a failed write: a reason is set but
    // no tip is shown, so the first real failure below still gets its tip.
    host.roster.leader = Dict();
    EXPECT_FALSE(save_game(host));
    EXPECT_EQ(save_failure_reason(host), "掌门数据未就绪，请重新进入游戏。[S09]");
    EXPECT_TRUE(tips.empty());

    SetUp();
    // The fault strikes when the finished file should replace the old one. The reason ends in the
    // system's error number, here 28 for ENOSPC.
    fs.fail(FileOp::Rename, ENOSPC, "autosave.dat");
    EXPECT_FALSE(save_game(host));
    EXPECT_EQ(save_failure_reason(host), "无法替换存档文件，原存档已保留。[S07:28]");
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_EQ(tips[0], std::make_pair(save_failure_reason(host), std::string("#c4723d")));
    EXPECT_FALSE(save_game(host));
    EXPECT_EQ(tips.size(), 1u) << "later failures stay silent";

    fs.clear_faults();
    EXPECT_TRUE(save_game(host));
    // A success wipes the old reason, so a caller that finds text there knows the last save
    // failed.
    EXPECT_TRUE(save_failure_reason(host).empty());
    EXPECT_TRUE(host.has_loaded_save);
    // The stored hash equals one taken from the live game right after the write, so it describes
    // what is now on disk.
    EXPECT_EQ(host.persistence.gameplay_save_snapshot_hash, capture_gameplay_save_hash(host));
    fs.fail(FileOp::Rename, ENOSPC, "autosave.dat");
    EXPECT_FALSE(save_game(host));
    EXPECT_EQ(tips.size(), 2u) << "a success re-arms the tip";
}

TEST_F(HostSaveTest, SaveWithoutAStoreMessageUsesS11) {
    // With no store object at all, the reason kept for callers and the tip shown to the player use
    // different sentences but the same S11 code.
    host.persistence.protected_save.reset();
    EXPECT_FALSE(save_game(host));
    EXPECT_EQ(save_failure_reason(host), "存档服务暂不可用，原存档已保留。[S11]");
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_EQ(tips[0].first, "存档写入失败，上一份存档已保留。[S11]");
    // A commit reports its own S13 reason in the same situation, replacing the S11 text, because
    // what matters to its caller is that items and progress did not change.
    EXPECT_FALSE(commit_state(host, host.roster.state.duplicate(true)));
    EXPECT_EQ(save_failure_reason(host), "存档写入失败，物品和进度未改变。[S13]");
}

TEST_F(HostSaveTest, CommitAdoptsTheCandidateOnlyAfterAWrite) {
    ASSERT_TRUE(save_game(host));
    // A second handle on the live record, not a copy, so same() can later tell whether the host
    // still holds that very object.
    Dict before = host.roster.state;
    // The candidate must be a deep copy: setting funds on a shared record would change the live
    // game before anything was written.
    Dict candidate = host.roster.state.duplicate(true);
    candidate.set("funds", 100);

    // Failing to open the temporary file stops the write before the real save is touched, so both
    // memory and disk stay at 500.
    fs.fail(FileOp::Open, ENOSPC, ".writing");
    EXPECT_FALSE(commit_state(host, candidate));
    EXPECT_TRUE(host.roster.state.same(before)) << "the live state stays the same object";
    EXPECT_EQ(host.roster.state.get_int("funds"), 500);
    EXPECT_EQ(save_failure_reason(host), "无法写入存档，请检查可用存储空间。[S03:28]");
    EXPECT_TRUE(tips.empty()) << "the caller shows the reason";
    EXPECT_EQ(read_back().get_dict("state").get_int("funds"), 500);

    fs.clear_faults();
    ASSERT_TRUE(commit_state(host, candidate));
    // The host takes over the candidate object itself. An edit made through this handle after the
    // commit is therefore an edit of the live game.
    EXPECT_TRUE(host.roster.state.same(candidate));
    EXPECT_EQ(read_back().get_dict("state").get_int("funds"), 100);
    EXPECT_EQ(host.persistence.gameplay_save_snapshot_hash, capture_gameplay_save_hash(host));

    Dict collection{{"entries", Value(Array{Value(Dict{{"id", "r1"}})})}};
    Dict with_collection = host.roster.state.duplicate(true);
    with_collection.set("relic_collection", Value(collection));
    ASSERT_TRUE(commit_state(host, with_collection));
    // Nested records are adopted as they are too: the host ends up with the same collection object
    // the caller built, not a copy of it.
    EXPECT_TRUE(host.roster.state.get_dict("relic_collection").same(collection));
    EXPECT_EQ(read_back().get_dict("state").get_dict("relic_collection"), collection);

    // The missing leader gives a commit the S12 reason, where save_game gives S09.
    host.roster.leader = Dict();
    EXPECT_FALSE(commit_state(host, host.roster.state.duplicate(true)));
    EXPECT_EQ(save_failure_reason(host), "存档数据未就绪，请重新进入游戏。[S12]");
}

// A change made in memory is saved off its frame: the world's time waits for the worker's
// answer, which keeps it when the file is written and puts it back when it is not.
TEST_F(HostSaveTest, AChangeSavedInTheBackgroundIsKeptOrPutBackByItsAnswer) {
    // The background path needs this flag. Without it, save_in_background saves at once and
    // answers before it returns.
    host.autosave_ready = true;
    ASSERT_TRUE(save_game(host));
    for (const bool writes : {true, false}) {
        SCOPED_TRACE(writes ? "written" : "the write fails on the worker");
        // No path is given, so renames keep failing until clear_faults at the end of the round.
        if (!writes) fs.fail(FileOp::Rename, EIO);
        host.roster.state.set("funds", 600);
        std::vector<bool> answers;
        // The first callback undoes the change and is needed only when the write fails; the second
        // receives the result in either case. The change itself is already live when the call is
        // made.
        save_in_background(
            host, [this] { host.roster.state.set("funds", 500); },
            [&answers](bool saved) { answers.push_back(saved); });
        EXPECT_TRUE(world_time_stopped(host));
        EXPECT_FALSE(advance_world_clock(host, 30.0)) << "no month while it saves";
        // Each pass stands for one frame. The pause gives the worker time to write, and the limit
        // of 100000 passes at 200 microseconds means at least 20 seconds before the test gives up
        // instead of hanging.
        for (int frame = 0; frame < 100000 && answers.empty(); ++frame) {
            poll_background_saves(host);
            if (answers.empty()) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // The braces make a list of one element, so this also proves that the answer came exactly
        // once.
        ASSERT_EQ(answers, std::vector<bool>{writes});
        EXPECT_FALSE(world_time_stopped(host));
        EXPECT_FALSE(background_saves_pending(host));
        EXPECT_EQ(host.roster.state.get_int("funds"), writes ? 600 : 500);
        EXPECT_EQ(read_back().get_dict("state").get_int("funds"), writes ? 600 : 500);
        // Puts 500 back in memory and on disk, so the failing round starts from a file that holds
        // the value it must return to.
        host.roster.state.set("funds", 500);
        fs.clear_faults();
        ASSERT_TRUE(save_game(host));
    }
}

// A synchronous save settles what waits first, so the payload it builds holds no change
// that its own save would put back; the answer still comes in a frame, never inside a save.
TEST_F(HostSaveTest, ASaveThatStartsFirstSettlesTheChangesWaiting) {
    host.autosave_ready = true;
    ASSERT_TRUE(save_game(host));
    for (const bool writes : {true, false}) {
        SCOPED_TRACE(writes ? "written" : "every write fails");
        if (!writes) fs.fail(FileOp::Rename, EIO);
        host.roster.state.set("funds", 700);
        std::vector<bool> answers;
        save_in_background(
            host, [this] { host.roster.state.set("funds", 500); },
            [&answers](bool saved) { answers.push_back(saved); });
        // In the failing round the waiting change is put back first, then this save's own write
        // fails as well, so the result is false and funds are already 500 when it returns.
        EXPECT_EQ(save_game(host), writes);
        EXPECT_TRUE(answers.empty()) << "answered by the next frame's poll";
        EXPECT_EQ(host.roster.state.get_int("funds"), writes ? 700 : 500);
        // This poll only delivers the answer; the change was settled inside the save above.
        poll_background_saves(host);
        EXPECT_EQ(answers, std::vector<bool>{writes});
        EXPECT_FALSE(background_saves_pending(host));
        host.roster.state.set("funds", 500);
        fs.clear_faults();
        ASSERT_TRUE(save_game(host));
    }
    // Without a worker (the autosave not ready) it is saved at once.
    host.autosave_ready = false;
    host.roster.state.set("funds", 800);
    bool answered = false;
    // An empty undo is accepted. The flag is read right after the call with no poll between, so
    // the answer must have come before the call returned.
    save_in_background(host, {}, [&answered](bool saved) { answered = saved; });
    EXPECT_TRUE(answered);
    EXPECT_EQ(read_back().get_dict("state").get_int("funds"), 800);
}

// Changes waiting for one save that fails are put back newest first, each onto the state its
// own change left: whichever kind comes first, the first change is undone too, live and on
// disk.
TEST_F(HostSaveTest, FailedChangesArePutBackNewestFirst) {
    host.autosave_ready = true;
    ASSERT_TRUE(save_game(host));
    // Both helpers start from the live state at the time of the call, so the second change is
    // stacked on the first. This one swaps in a new state object, while set_funds edits the
    // current one.
    auto commit_funds = [this](int64_t funds) {
        Dict candidate = host.roster.state.duplicate(true);
        candidate.set("funds", funds);
        commit_state_in_background(host, candidate, {}, {});
    };
    auto set_funds = [this](int64_t funds) {
        // Captured by value, since the undo runs long after this helper has returned.
        const int64_t before = host.roster.state.get_int("funds");
        host.roster.state.set("funds", funds);
        save_in_background(host, [this, before] { host.roster.state.set("funds", before); }, {});
    };
    struct Case {
        const char* order;
        std::function<void()> first, second;
    };
    // Mixing the kinds is what makes order matter. Take a commit to 600, then a change in place to
    // 700: undoing the oldest first would bring back the record with 500 and then write 600 into
    // it. Newest first gives 600 on the committed record, then the old record with 500.
    const Case cases[] = {
        {"a commit, then a change in place", [&] { commit_funds(600); }, [&] { set_funds(700); }},
        {"a change in place, then a commit", [&] { set_funds(600); }, [&] { commit_funds(700); }},
        {"two commits", [&] { commit_funds(600); }, [&] { commit_funds(700); }},
        {"two changes in place", [&] { set_funds(600); }, [&] { set_funds(700); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        fs.fail(FileOp::Rename, EIO);
        c.first();
        c.second();
        // Both changes are live before any write is done, including the one made by a background
        // commit.
        EXPECT_EQ(host.roster.state.get_int("funds"), 700);
        // The fault must stay on until the queue is settled. Cleared sooner, the write could
        // succeed and 700 would be kept.
        settle_background_saves();
        EXPECT_EQ(host.roster.state.get_int("funds"), 500);
        fs.clear_faults();
        EXPECT_EQ(read_back().get_dict("state").get_int("funds"), 500);
    }
}

// A change made once its batch's save has taken its copy (code the frame drives can make
// one; taps wait) is not in what that save writes: the next write answers it, whether the
// frames start one or a synchronous save does. A failed write puts back both, later first.
TEST_F(HostSaveTest, AChangeMadeWhileItsSaveWritesWaitsForTheNextWrite) {
    host.autosave_ready = true;
    ASSERT_TRUE(save_game(host));
    // One round of the test: whether the writes succeed, and whether a synchronous save or the
    // frames alone settle what waits.
    struct Case {
        bool writes;
        bool settled_by_a_save;
    };
    for (const Case c :
         {Case{true, false}, Case{true, true}, Case{false, false}, Case{false, true}}) {
        SCOPED_TRACE(std::string(c.writes ? "written" : "every write fails") +
                     (c.settled_by_a_save ? ", settled by a save" : ", settled by the frames"));
        if (!c.writes) fs.fail(FileOp::Rename, EIO);
        std::vector<std::string> answers;
        // Makes a change in place with an undo and an answer that names the key, so the expected
        // list can show which change was answered and in what order.
        auto change = [&](const char* key, int64_t to) {
            const int64_t before = host.roster.state.get_int(key);
            host.roster.state.set(key, to);
            save_in_background(
                host, [this, key, before] { host.roster.state.set(key, before); },
                [&answers, key](bool saved) {
                    answers.push_back(std::string(key) + (saved ? " saved" : " put back"));
                });
        };
        change("funds", 600);
        // Polls until the save has started and so holds its copy of the state. Making the second
        // change sooner would put it in the same write, and the case under test would not arise.
        for (int frame = 0; frame < 1000 && !host.persistence.background_save_started; ++frame)
            poll_background_saves(host);
        ASSERT_TRUE(host.persistence.background_save_started);
        change("reputation", 9);
        if (c.settled_by_a_save) {
            EXPECT_EQ(save_game(host), c.writes);
        }
        settle_background_saves();
        // Answers come in the order the changes were made, also after a failure, although the
        // changes are then put back in the opposite order.
        const std::vector<std::string> expected =
            c.writes ? std::vector<std::string>{"funds saved", "reputation saved"}
                     : std::vector<std::string>{"funds put back", "reputation put back"};
        EXPECT_EQ(answers, expected);
        fs.clear_faults();
        const Dict saved = read_back().get_dict("state");
        EXPECT_EQ(saved.get_int("funds"), c.writes ? 600 : 500);
        EXPECT_EQ(saved.get_int("reputation"), c.writes ? 9 : -2);
        EXPECT_EQ(host.roster.state.get_int("funds"), c.writes ? 600 : 500);
        EXPECT_EQ(host.roster.state.get_int("reputation"), c.writes ? 9 : -2);
        // Restores both values and saves them, because a successful round leaves 600 and 9 in
        // memory and on disk.
        host.roster.state.set("funds", 500);
        host.roster.state.set("reputation", -2);
        ASSERT_TRUE(save_game(host));
    }
}

// A commit whose candidate was built while a change waited for its save: the save fails
// (once), the change is put back, and the candidate, which still holds it, is not written;
// the commit fails with that save's reason. Built again on the settled state, it holds.
// When the waiting save holds, the commit goes ahead on it.
TEST_F(HostSaveTest, ACommitBuiltOnAChangePutBackIsNotWritten) {
    host.autosave_ready = true;
    ASSERT_TRUE(save_game(host));
    for (const bool waiting_save_holds : {false, true}) {
        SCOPED_TRACE(waiting_save_holds ? "the waiting save holds" : "the waiting save fails");
        // The reset stands at the start of the round because the failing round ends with
        // reputation 9 committed by the second attempt.
        host.roster.state.set("funds", 500);
        host.roster.state.set("reputation", -2);
        ASSERT_TRUE(save_game(host));
        // This fault strikes a single rename, unlike fail() in the tests above. The commit built
        // again further down succeeds while no fault has been cleared in between.
        if (!waiting_save_holds) fs.add_fault({FileOp::Rename, EIO, {}, 0, 1});
        host.roster.state.set("funds", 600);
        std::vector<bool> answers;
        save_in_background(
            host, [this] { host.roster.state.set("funds", 500); },
            [&answers](bool saved) { answers.push_back(saved); });
        // The copy is taken while funds are 600 and still unsaved, so the candidate carries that
        // change along with its own reputation 9. Writing it after the change was put back would
        // bring the 600 back into the game.
        Dict candidate = host.roster.state.duplicate(true);
        candidate.set("reputation", 9);
        EXPECT_EQ(commit_state(host, candidate), waiting_save_holds);
        const int64_t funds = waiting_save_holds ? 600 : 500;
        EXPECT_EQ(host.roster.state.get_int("funds"), funds);
        EXPECT_EQ(read_back().get_dict("state").get_int("funds"), funds);
        EXPECT_EQ(read_back().get_dict("state").get_int("reputation"), waiting_save_holds ? 9 : -2);
        if (!waiting_save_holds) {
            EXPECT_FALSE(save_failure_reason(host).empty());
            // A refused candidate cannot be reused. Copied again from the settled state it holds
            // funds 500, and only the reputation changes.
            candidate = host.roster.state.duplicate(true);
            candidate.set("reputation", 9);
            EXPECT_TRUE(commit_state(host, candidate));
            EXPECT_EQ(read_back().get_dict("state").get_int("funds"), 500);
            EXPECT_EQ(read_back().get_dict("state").get_int("reputation"), 9);
        }
        // The commit settled the waiting change, but its answer is still held until a frame polls.
        poll_background_saves(host);
        EXPECT_EQ(answers, std::vector<bool>{waiting_save_holds});
        fs.clear_faults();
    }
}

// Adds helpers for loading to the saving fixture, so the same small game serves as the source of
// the payloads.
class HostLoadTest : public HostSaveTest {
  protected:
    // Writes a payload as a save file, then loads it into a fresh host.
    bool load(const Dict& payload) {
        // A separate writer puts the payload on disk as given, without the checks save_game makes.
        // The load then runs on the fixture's own host, so values set on that host beforehand are
        // still there for the load to replace.
        AuthenticatedSave writer(fs);
        if (!writer.write_save(host.save_path, payload)) return false;
        return load_game(host);
    }
    // A deep copy, so a test can erase or spoil entries without touching the live game.
    Dict base_payload() {
        Dict p = game_save_payload(host, true);
        return p;
    }
};

TEST_F(HostLoadTest, SaveThenLoadRestoresTheSameGame) {
    host.roster.external_hall_unlocked = true;
    host.roster.external_hall_member = Dict{{"registry_no", 7}};
    host.roster.leader_guards = Array{Value(Dict{{"registry_no", 8}})};
    host.pending_yearly_stipend_shortfall = Dict{{"total", 300}, {"shortfall", 20}};
    host.user_time_paused = true;
    // Loading fills in defaults that a save lacks. Adding them before the save keeps the loaded
    // payload from holding more keys than the saved one, which would fail the comparison below.
    for (const auto& [key, value] : fresh_host_state(host))
        if (!host.roster.state.has(key)) host.roster.state.set(key, value);
    ASSERT_TRUE(save_game(host));
    Dict saved = game_save_payload(host, true);
    const uint64_t rng = host.rng.state();

    Host other(no_features());
    other.save_path = host.save_path;
    other.persistence.protected_save = std::make_unique<AuthenticatedSave>(fs);
    ASSERT_TRUE(load_game(other));
    Dict loaded = game_save_payload(other, true);
    // The time of saving is taken anew for each payload and may differ between the two, so it is
    // left out.
    saved.erase("saved_at_unix");
    loaded.erase("saved_at_unix");
    EXPECT_EQ(loaded, saved);
    EXPECT_EQ(other.rng.state(), rng);
    EXPECT_EQ(other.rng.next_u32(), host.rng.next_u32()) << "the same sequence goes on";
}

// A missing file is not treated as a damaged one: the load reports false, the state stays the same
// object and the store is not blocked.
TEST_F(HostLoadTest, NoSaveLeavesTheStartupState) {
    Dict state = host.roster.state;
    EXPECT_FALSE(load_game(host));
    EXPECT_TRUE(host.roster.state.same(state));
    EXPECT_FALSE(host.persistence.protected_save->blocked);
}

TEST_F(HostLoadTest, RestoresRecordsAndClampsAndDefaults) {
    Dict p = base_payload();
    p.get_dict("state").erase("year");
    p.get_dict("state").set("year", 12);
    // Above the upper limit, so it loads as 10.0; further down -1.0 loads as 0.0.
    p.set("month_timer", 12.5);
    p.get_array("members").push_back(Value(5));  // not a record
    p.set("external_hall_unlocked", true);
    // With the hall unlocked and this flag absent, the load takes the prompt as already shown. It
    // also clears the pending prompt set on the host below, so the player is not asked again.
    p.erase("external_hall_prompt_shown");
    p.set("user_time_paused", true);
    // The generator state is stored as a signed integer and must come back with the same bits: -7
    // becomes 18446744073709551609 as an unsigned value.
    p.set("rng_state", int64_t{-7});
    host.roster.external_hall_prompt_pending = true;

    ASSERT_TRUE(load(p));
    EXPECT_EQ(host.roster.state.get_int("funds"), 500);
    EXPECT_EQ(host.roster.state.get_string("rank"), "初立宗门") << "a default the save lacks";
    // The payload has no attempt count, so it starts at 2. The grant year is set to the current
    // year 12 and not 0, so the years already played bring no attempts.
    EXPECT_EQ(host.roster.state.get_int("xuhai_attempts"), 2);
    EXPECT_EQ(host.roster.state.get_int("xuhai_attempt_cap"), 5);
    EXPECT_EQ(host.roster.state.get_int("xuhai_last_attempt_grant_year"), 12);
    EXPECT_EQ(host.month_timer, 10.0);
    EXPECT_EQ(host.roster.members.size(), 1u);
    EXPECT_TRUE(host.roster.external_hall_prompt_shown);
    EXPECT_FALSE(host.roster.external_hall_prompt_pending);
    EXPECT_TRUE(host.user_time_paused);
    EXPECT_TRUE(host.is_time_paused);
    EXPECT_EQ(host.rng.state(), static_cast<uint64_t>(int64_t{-7}));
    EXPECT_EQ(host.persistence.gameplay_save_snapshot_hash, capture_gameplay_save_hash(host));

    p.set("month_timer", -1.0);
    // A run in progress has already used an attempt, so the missing count becomes 2 - 1 = 1. The
    // earlier loads worked from the file and added nothing to p, which is why the count is still
    // missing here.
    p.get_dict("state").set("xuhai_saved_run", Value(Dict{{"active", true}}));
    ASSERT_TRUE(load(p));
    EXPECT_EQ(host.month_timer, 0.0);
    EXPECT_EQ(host.roster.state.get_int("xuhai_attempts"), 1);
    // The active run is still in the payload, but a saved count is not reduced for it.
    p.get_dict("state").set("xuhai_attempts", 4);
    ASSERT_TRUE(load(p));
    EXPECT_EQ(host.roster.state.get_int("xuhai_attempts"), 4) << "a saved count is kept";
}

TEST_F(HostLoadTest, StepsRunInOrderAndDeadPeopleLeaveTheRosters) {
    std::vector<std::string> calls;
    // A module whose steps only log their calls, so the order of the load can be read from one
    // list.
    registry::FeatureModule probe;
    probe.name = "probe";
    // Builds a step that logs its name and the person's number, which shows who got which step.
    auto note_person = [&calls](const char* name) {
        return [&calls, name](Host&, Dict& p) {
            calls.push_back(std::string(name) + ":" + std::to_string(p.get_int("registry_no")));
        };
    };
    probe.migrate_payload = [&calls](Host&, Dict&) { calls.push_back("payload"); };
    probe.migrate_state = [&calls](Host&, Dict&) { calls.push_back("state"); };
    probe.ensure_loaded = [&calls](Host&) { calls.push_back("ensure"); };
    probe.load_person = note_person("person");
    probe.load_living_person = note_person("living");
    registry::FeatureRegistry registry;
    ASSERT_EQ(registry.add(probe), "");
    ASSERT_EQ(registry.add(*standard_feature_registry().find("sect")), "");
    ASSERT_EQ(registry.add(*standard_feature_registry().find("shell")), "");
    Host loaded(registry);
    loaded.save_path = host.save_path;
    loaded.persistence.protected_save = std::make_unique<AuthenticatedSave>(fs);

    Dict p = base_payload();
    // The plain attack of 1 differs from the frozen 90, so the check below can tell whether the
    // frozen value was put back over it.
    Dict dead{{"registry_no", 2},
              {"deceased", true},
              {"attack", 1},
              {"deceased_frozen_stats", Value(Dict{{"attack", 90}})}};
    p.set("members", Value(Array{Value(dead)}));
    // Emptying the departments leaves just the leader and the dead member to visit, which keeps
    // the expected call list short and exact.
    p.set("department_members", Value(Dict()));
    p.set("department_leaders", Value(Dict()));
    // Points at the dead member. The record stays in the members list, but the selection must fall
    // back to -1.
    p.get_dict("state").set("xunyuan_selected_registry_no", 2);
    AuthenticatedSave writer(fs);
    ASSERT_TRUE(writer.write_save(host.save_path, p));
    ASSERT_TRUE(load_game(loaded));
    // The payload is migrated before the state, and both before the loaded game is completed;
    // people come last. For the leader the living step directly follows the general one.
    EXPECT_EQ(calls, (std::vector<std::string>{"payload", "state", "ensure", "person:1", "living:1",
                                               "person:2"}))
        << "the dead take no living step";
    EXPECT_EQ(loaded.roster.members[0].as_dict().get_int("attack"), 90) << "frozen stats restored";
    EXPECT_EQ(loaded.roster.state.get_int("xunyuan_selected_registry_no"), -1)
        << "left the rosters";
    EXPECT_TRUE(loaded.roster.state.has("department_splits")) << "the sect's load default";
    EXPECT_TRUE(loaded.roster.state.has("warehouse")) << "the shell's load default";
}

}  // namespace
}  // namespace veltmar::shell
