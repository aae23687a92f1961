// The fingerprint scan and the history snapshot the autosave is built from.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/value_marks.h"
#include "shell/gameplay_fingerprint.h"
#include "shell/history_save_snapshot.h"

namespace veltmar::shell {
namespace {

// Each value follows from the arguments: person(2, 3) has martial_exp 20 and three experiences
// with months 0 to 2, and a history_len of 0 leaves an empty list. A test below counts on the 20
// when it looks at an older snapshot.
Dict person(int64_t registry_no, int64_t history_len) {
    Array exp;
    for (int64_t i = 0; i < history_len; ++i)
        exp.push_back(Value(Dict{{"month", i}, {"text", "修炼"}}));
    return Dict{{"registry_no", registry_no},
                {"name", "林" + std::to_string(registry_no)},
                {"martial_exp", 10 * registry_no},
                {"experiences", Value(exp)},
                {"breakthrough_grade_history", Value(Array{1, 2})}};
}

// Built anew on each call, so one test's writes cannot reach another. It seats registry numbers 1
// to 5 as leader, two members, a hall's member and a hall's leader, and leaves
// external_hall_member an empty record that the person cache still counts, hence the six seats
// expected below. The lengths matter too: 130 experiences for the leader, five logs and three
// actors are indexed directly.
Dict sample_payload() {
    Array logs;
    for (int i = 0; i < 5; ++i)
        logs.push_back(Value(Dict{{"id", "log" + std::to_string(i)}, {"n", i}}));
    Array actors;
    for (int i = 0; i < 3; ++i) actors.push_back(Value(Dict{{"name", "甲" + std::to_string(i)}}));
    Dict state{{"year", 3},
               {"day", 4},
               {"funds", 1000},
               {"market_refresh_timer", 1.5},
               {"sect_auto_xunyuan", Value(Dict{{"enabled", true}, {"logs", Value(logs)}})},
               {"tianji", Value(Dict{{"actors", Value(actors)}, {"seed", 9}})},
               {"tail", "last"}};
    return Dict{{"version", 2},
                {"saved_at_unix", 1700000000},
                {"state", Value(state)},
                {"leader", Value(person(1, 130))},
                {"members", Value(Array{Value(person(2, 3)), Value(person(3, 0))})},
                {"department_members", Value(Dict{{"外务堂", Value(Array{Value(person(4, 70))})}})},
                {"department_leaders", Value(Dict{{"外务堂", Value(person(5, 1))}})},
                {"external_hall_member", Value(Dict())},
                {"month_timer", 3.25},
                {"pending_yearly_stipend_shortfall", Value(Dict{{"total", 5}})},
                {"rng_state", 77}};
}

TEST(GameplayFingerprint, IgnoresClockKeysOnly) {
    Dict p = sample_payload();
    const int64_t base = GameplayFingerprint::complete(p);
    // The monitor's stored hash is 0 until its first scan, so a scanned payload must not give that
    // value.
    EXPECT_NE(base, 0);
    EXPECT_EQ(base, GameplayFingerprint::complete(p.duplicate(true))) << "content, not identity";

    // The four keys set here move with the clock, two at the top of the payload and two inside
    // state. All change at once and the hash must still equal base; if one of them counted,
    // passing time alone would look like something to save.
    Dict q = p.duplicate(true);
    q.set("saved_at_unix", 1);
    q.set("month_timer", 9.0);
    q.get_dict("state").set("day", 30);
    q.get_dict("state").set("market_refresh_timer", 99.0);
    EXPECT_EQ(base, GameplayFingerprint::complete(q));

    using Change = std::function<void(Dict&)>;
    // Each entry changes one thing in its own deep copy of p, so the changes do not add up.
    // Between them they touch the last of five logs, the last of 130 experiences, persons inside
    // hall lists and plain top-level values; a scan that stopped early or skipped one of these
    // would return base again. "int to real" turns 1000 into 1000.0, where only the type of the
    // value can make the hash differ.
    const std::vector<std::pair<const char*, Change>> changes = {
        {"state field", [](Dict& d) { d.get_dict("state").set("funds", 1001); }},
        {"int to real", [](Dict& d) { d.get_dict("state").set("funds", 1000.0); }},
        {"log entry",
         [](Dict& d) {
             d.get_dict("state")
                 .get_dict("sect_auto_xunyuan")
                 .get_array("logs")[4]
                 .as_dict()
                 .set("n", 0);
         }},
        {"history past the first slice",
         [](Dict& d) {
             d.get_dict("leader").get_array("experiences")[129].as_dict().set("text", "x");
         }},
        {"chain member",
         [](Dict& d) {
             d.get_dict("department_members")
                 .get_array("外务堂")[0]
                 .as_dict()
                 .set("martial_exp", 1);
         }},
        {"department leader",
         [](Dict& d) { d.get_dict("department_leaders").get_dict("外务堂").set("name", "y"); }},
        {"members order", [](Dict& d) { d.get_array("members").reverse(); }},
        {"stipend",
         [](Dict& d) { d.get_dict("pending_yearly_stipend_shortfall").set("total", 6); }},
        {"rng", [](Dict& d) { d.set("rng_state", 78); }},
    };
    for (const auto& [name, change] : changes) {
        Dict c = p.duplicate(true);
        change(c);
        EXPECT_NE(base, GameplayFingerprint::complete(c)) << name;
    }
}

// The scan reads the payload only: no container's version moves, so the copies and caches
// kept by their marks still hold after it.
TEST(GameplayFingerprint, SteppedScanEqualsCompleteOneAndChangesNoVersion) {
    Dict p = sample_payload();
    // Gives the scan a list within a list to walk through. It is set before the marks are
    // recorded, because the write itself moves versions and the marks would not hold afterwards.
    p.get_array("members")[0].as_dict().set("stats", Value(Array{1, Value(Array{2})}));
    ValueMarks marks;
    marks.record(Value(p), size_t{1} << 14);
    ASSERT_FALSE(marks.seen.empty());
    GameplayFingerprint f;
    f.prepare(p);
    int steps = 0;
    while (!f.step(0)) ++steps;  // a zero budget stops after every item
    // The count leaves out the last call, the one that returns true. More than 20 unfinished calls
    // show that the scan really was cut into pieces, so the equality below covers resumed work and
    // not one single pass.
    EXPECT_GT(steps, 20);
    EXPECT_EQ(f.value(), GameplayFingerprint::complete(p));
    EXPECT_EQ(f.pending_items(), 0u);
    EXPECT_TRUE(marks.hold_for(Value(p)));
}

TEST(HistorySaveSnapshot, CaptureSharesNothingLiveAndFingerprintsAlike) {
    Dict live = sample_payload();
    HistorySaveSnapshot cache;
    // The second round works on what the first one changed: the leader then has 131 experiences
    // and tianji four actors, so handing out the parts of the first round untested would fail the
    // equality check.
    for (int cold = 0; cold < 2; ++cold) {  // a cold capture, then one from parts
        Dict snap = cache.capture(live);
        EXPECT_EQ(snap, live);
        EXPECT_EQ(snap.keys(), live.keys());
        EXPECT_EQ(snap.get_dict("state").keys(), live.get_dict("state").keys());
        EXPECT_EQ(GameplayFingerprint::complete(snap), GameplayFingerprint::complete(live));
        // same asks whether two handles refer to one container, while == compares content. A
        // snapshot that shared a container with the live payload would pass the checks above and
        // still change later.
        EXPECT_FALSE(snap.get_dict("state").same(live.get_dict("state")));
        EXPECT_FALSE(snap.get_dict("leader").same(live.get_dict("leader")));
        EXPECT_FALSE(
            snap.get_array("members")[0].as_dict().same(live.get_array("members")[0].as_dict()));
        EXPECT_FALSE(snap.get_dict("leader")
                         .get_array("experiences")
                         .same(live.get_dict("leader").get_array("experiences")));
        EXPECT_FALSE(snap.get_dict("pending_yearly_stipend_shortfall")
                         .same(live.get_dict("pending_yearly_stipend_shortfall")));
        // This has to be a deep copy: a second handle to snap would change along with it, and the
        // comparison after the two writes could not fail.
        Dict before = snap.duplicate(true);
        live.get_dict("leader").get_array("experiences").push_back(Value("new"));
        live.get_dict("state").get_dict("tianji").get_array("actors").push_back(Value(1));
        EXPECT_EQ(snap, before) << "a later change of the live payload must not reach a snapshot";
    }
}

TEST(HistorySaveSnapshot, UnchangedHistoriesAreSharedChangedOnesCopied) {
    Dict live = sample_payload();
    HistorySaveSnapshot cache;
    cache.warm(live, 1000000);
    EXPECT_EQ(cache.pending_warm_items(), 0u);
    Dict first = cache.capture(live);
    Dict second = cache.capture(live);
    // Returns a handle, so exp(live).push_back below writes into the live payload itself.
    auto exp = [](const Dict& p) { return p.get_dict("leader").get_array("experiences"); };
    EXPECT_TRUE(exp(first).same(exp(second)));
    EXPECT_FALSE(exp(first).same(exp(live)));

    exp(live).push_back(Value("breakthrough"));
    // The cache must replace its copy here and not append to it, since first and second still hold
    // the old one. Theirs stays at 130 entries while the live list and third have 131.
    Dict third = cache.capture(live);
    EXPECT_FALSE(exp(third).same(exp(second)));
    EXPECT_EQ(exp(third), exp(live));
    EXPECT_EQ(exp(second).size(), 130u) << "the earlier snapshot keeps its copy";
}

// A person equal to its last copy is handed out again; any change, however deep, and a
// person who moved seats are copied afresh.
TEST(HistorySaveSnapshot, UnchangedPersonsAreSharedChangedOnesCopied) {
    Dict live = sample_payload();
    HistorySaveSnapshot cache;
    cache.warm(live, 1000000);
    Dict first = cache.capture(live);
    auto member = [](const Dict& p, size_t i) { return p.get_array("members")[i].as_dict(); };
    auto dept = [](const Dict& p) {
        return p.get_dict("department_members").get_array("外务堂")[0].as_dict();
    };
    member(live, 0).set("martial_exp", 999);
    // A comparison by number alone would miss this edit. The fingerprint tells an int from a real
    // as well, so a snapshot that kept the old 1 would no longer match the live payload's hash.
    dept(live).get_array("breakthrough_grade_history").set(0, Value(1.0));  // same number, a real
    Dict second = cache.capture(live);
    EXPECT_EQ(second, live);
    EXPECT_TRUE(member(second, 1).same(member(first, 1)));
    EXPECT_TRUE(second.get_dict("leader").same(first.get_dict("leader")));
    EXPECT_FALSE(member(second, 0).same(member(first, 0)));
    EXPECT_EQ(member(first, 0).get_int("martial_exp"), 20) << "the earlier snapshot is untouched";
    EXPECT_FALSE(dept(second).same(dept(first)));
    EXPECT_FALSE(member(second, 1).same(member(live, 1)));

    // Swaps the two members by their handles: both records keep identity and content, only the
    // seats change. Seat 0 must then give registry number 3, so a cached copy may be used only if
    // it belongs to the person now sitting there.
    Array members = live.get_array("members");
    Value moved = members[0];
    members.set(0, members[1]);
    members.set(1, moved);
    Dict third = cache.capture(live);
    EXPECT_EQ(third, live);
    EXPECT_EQ(member(third, 0).get_int("registry_no"), 3);
    // Seats are counted, not copies made: the new copies of the swapped members replace the ones
    // before, so three captures still leave six.
    EXPECT_EQ(cache.person_cache_size(), 6u);  // leader, two members, a chain, a leader, a hall
}

// The change marks: a change made deep inside a person through a handle kept from before
// the capture reaches the next one; a mere non-const read leaves the copy shared.
TEST(HistorySaveSnapshot, ChangesThroughKeptHandlesReachTheNextCapture) {
    Dict live = sample_payload();
    Dict gear{{"slot", "剑"}, {"stars", Value(Array{1, 2})}};
    live.get_array("members")[1].as_dict().set("equipment", Value(gear));
    HistorySaveSnapshot cache;
    cache.warm(live, 1000000);
    Dict first = cache.capture(live);
    auto member = [](const Dict& p, size_t i) { return p.get_array("members")[i].as_dict(); };

    // The write lands in the stars list alone, with no call on the person or on gear. A cache that
    // looked no deeper than the person's own fields would hand out the copy that still holds 1.
    Array stars = gear.get_array("stars");
    stars[0] = Value(5);  // written through an index, two levels below the person
    Dict second = cache.capture(live);
    EXPECT_EQ(second, live);
    EXPECT_EQ(member(second, 1).get_dict("equipment").get_array("stars").get_int(0), 5);
    EXPECT_EQ(member(first, 1).get_dict("equipment").get_array("stars").get_int(0), 1);
    EXPECT_TRUE(member(second, 0).same(member(first, 0)));

    // Indexing a non-const array gives a reference that could be written through, so the access
    // alone proves no change. Counting it as one would copy persons again after mere reads.
    Array history = member(live, 0).get_array("experiences");
    EXPECT_TRUE(history[0].is_dict());  // a non-const read, no change
    Dict third = cache.capture(live);
    EXPECT_TRUE(member(third, 0).same(member(second, 0)));
    EXPECT_TRUE(member(third, 1).same(member(second, 1)));

    history[0].as_dict().set("text", "闭关");
    Dict fourth = cache.capture(live);
    EXPECT_EQ(fourth, live);
    EXPECT_FALSE(member(fourth, 0).same(member(third, 0)));
    EXPECT_EQ(member(third, 0).get_array("experiences").get_dict(0).get_string("text"), "修炼");
}

// A person whose numbers changed (a month) is copied again, sharing the copies of its lists
// that did not change; a list changed deep down, moved to another key, or only read
// through a non-const handle is told apart, and each snapshot equals what it was taken from.
TEST(HistorySaveSnapshot, ACopiedPersonSharesItsUnchangedListsWithTheCopyBefore) {
    Dict live = sample_payload();
    Dict gear{{"slot", "剑"}, {"stars", Value(Array{1, 2})}};
    Dict stats{{"attack", 5}, {"growth", Value(Dict{{"attack", 1.5}})}};
    // p is a handle to the live member 0, and gear and stats become part of it without being
    // copied, so the steps below change the live payload through these three.
    Dict p = live.get_array("members")[0].as_dict();
    p.set("equipment", Value(gear));
    p.set("stats", Value(stats));
    p.set("traits", Value(Array{"勤", "慧"}));
    HistorySaveSnapshot cache;
    cache.warm(live, 1000000);
    auto field = [](const Dict& snap, const char* key) {
        return snap.get_array("members")[0].as_dict().get(key);
    };
    Dict before = cache.capture(live);
    // A key named in neither vector is still covered by the comparison of the whole snapshot; the
    // step then says nothing about whether its copy is shared.
    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<const char*> shared;  // lists handed out as the copy before
        std::vector<const char*> copied;  // lists copied afresh
    };
    // The steps run in this order on one live record, each compared with the snapshot left by the
    // step before. The first three also set age_months so that the person itself differs;
    // otherwise the whole person could be handed out again and the sharing checks would hold for
    // that reason alone.
    const Step steps[] = {
        {"a number", [&] { p.set("age_months", 13); }, {"equipment", "stats", "traits"}, {}},
        {"a deep change",
         [&] {
             p.set("age_months", 14);
             stats.get_dict("growth").set("attack", 2.0);
         },
         {"equipment", "traits"},
         {"stats"}},
        {"a non-const read",
         [&] {
             p.set("age_months", 15);
             gear.find("slot");
         },
         {"equipment", "stats", "traits"},
         {}},
        {"two lists swap keys",
         [&] {
             // From here on equipment holds the container first called stats, and stats holds
             // gear; the later steps keep it so. Finding the earlier copy by key and looking no
             // further would put the old list under the wrong key, which the comparison of snap
             // with live catches.
             p.set("equipment", Value(stats));
             p.set("stats", Value(gear));
         },
         {},
         {}},
        {"a list added before the others",
         [&] {
             // The shallow copy keeps the handles to the child lists while p is emptied and
             // refilled, so live still reaches the same record. skills goes in first and the older
             // keys follow it, yet their lists must stay shared: finding an earlier copy cannot
             // depend on a key's position.
             Dict moved = p.duplicate(false);
             p.clear();
             p.set("skills", Value(Array{"剑法"}));
             for (const auto& [k, v] : moved) p.set(k, v);
         },
         {"equipment", "stats", "traits"},
         {"skills"}},
        {"the new list changed",
         [&] { p.get_array("skills").push_back(Value("拳法")); },
         {"equipment", "stats", "traits"},
         {"skills"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Deep, so that it would show if the next capture wrote into a container it shares with
        // the snapshot before.
        const Dict kept = before.duplicate(true);
        step.change();
        Dict snap = cache.capture(live);
        EXPECT_EQ(snap, live);
        EXPECT_EQ(before, kept) << "the snapshot before is untouched";
        for (const char* key : step.shared)
            EXPECT_TRUE(same(field(snap, key), field(before, key))) << key;
        for (const char* key : step.copied) {
            // The first check rules out the old copy, the second the live list itself.
            EXPECT_FALSE(same(field(snap, key), field(before, key))) << key;
            EXPECT_FALSE(same(field(snap, key), p.get(key))) << key;
        }
        before = snap;
    }
}

TEST(HistorySaveSnapshot, LogsKeyedByIdActorsByIndex) {
    Dict live = sample_payload();
    HistorySaveSnapshot cache;
    cache.warm(live, 1000000);
    cache.capture(live);
    Value log3 = cache.entry("auto/log3");
    Value actor1 = cache.entry("rows/world/1");
    ASSERT_TRUE(log3.is_dict());
    ASSERT_TRUE(actor1.is_dict());

    Dict state = live.get_dict("state");
    // Both lists get a new first element, so the rest moves on by one. log3 goes from index 3 to 4
    // and is still found by its id, while world row 1 held 甲1 and now has to hold 甲0.
    state.get_dict("sect_auto_xunyuan").get_array("logs").insert(0, Value(Dict{{"id", "new"}}));
    state.get_dict("tianji").get_array("actors").insert(0, Value(Dict{{"name", "新"}}));
    Dict snap = cache.capture(live);
    EXPECT_TRUE(same(cache.entry("auto/log3"), log3)) << "an id keeps its cache entry";
    EXPECT_TRUE(
        same(snap.get_dict("state").get_dict("sect_auto_xunyuan").get_array("logs")[4], log3));
    EXPECT_FALSE(same(cache.entry("rows/world/1"), actor1)) << "actors move with their index";
    EXPECT_EQ(snap, live);
}

// A commit adopts a new state record: its lists are warmed again, the copies of what did
// not change are handed out again, and what changed in the new record is copied.
TEST(HistorySaveSnapshot, NewStateObjectKeepsUnchangedCopies) {
    Dict live = sample_payload();
    HistorySaveSnapshot cache;
    cache.warm(live, 1000000);
    Dict first = cache.capture(live);
    Value old_entry = cache.entry("leader/experiences");
    EXPECT_FALSE(cache.needs_warm(live.get_dict("state"))) << "warm and bound: nothing to build";
    live.set("state",
             Value(live.get_dict("state").duplicate(true)));  // a commit adopts a new record
    live.get_dict("state").get_dict("tianji").get_array("actors").push_back(Value(7));
    EXPECT_TRUE(cache.needs_warm(live.get_dict("state")));
    // Without a budget some lists stay open, so the capture below starts from a partly warmed
    // cache and must still give the full payload.
    cache.warm(live, 0);
    EXPECT_TRUE(cache.needs_warm(live.get_dict("state"))) << "lists left to warm";
    Dict snap = cache.capture(live);
    EXPECT_EQ(snap, live);
    EXPECT_FALSE(snap.get_dict("state").same(live.get_dict("state")));
    // The leader sits outside state, so a new state record is no reason to copy that history or
    // that person again.
    EXPECT_TRUE(same(cache.entry("leader/experiences"), old_entry));
    EXPECT_TRUE(snap.get_dict("leader").same(first.get_dict("leader")));
    EXPECT_NE(snap.get_dict("state"), first.get_dict("state"));
}

// The first save after a load copies its persons a budget at a time too; a person changed
// after its seat was filled is copied again by the capture.
TEST(HistorySaveSnapshot, PersonsCopiedBeforeTheFirstCaptureAreHandedOut) {
    Dict live = sample_payload();
    HistorySaveSnapshot cache;
    cache.warm(live, 1000000);
    EXPECT_FALSE(cache.warm_persons(live, 0)) << "a person a call without budget";
    // Counts the calls that return false, the one above included. Six of them fill the six seats,
    // and the seventh, which returns true and ends the loop, is not counted. The limit of 20 keeps
    // a warming that never finishes from hanging the test.
    int calls = 1;
    while (!cache.warm_persons(live, 0) && calls < 20) ++calls;
    EXPECT_EQ(calls, 6);
    EXPECT_EQ(cache.person_cache_size(), 6u);
    Dict member = live.get_array("members")[1].as_dict();
    // This person, registry number 3, starts at 30. The copy in the seat was made before the
    // write, so the capture has to notice that it is out of date and not use it merely because it
    // is there.
    member.set("martial_exp", 31);
    Dict snap = cache.capture(live);
    EXPECT_EQ(snap, live);
    EXPECT_EQ(snap.get_array("members")[1].as_dict().get_int("martial_exp"), 31);
    EXPECT_FALSE(snap.get_dict("leader").same(live.get_dict("leader")));
    EXPECT_EQ(cache.person_cache_size(), 6u);
}

// The world's persons a month changed are copied ahead with the persons, and the capture
// hands those copies out.
TEST(HistorySaveSnapshot, ChangedStateListsAreCopiedAheadOfTheCapture) {
    Dict live = sample_payload();
    HistorySaveSnapshot cache;
    cache.warm(live, 1000000);
    cache.capture(live);
    const Value before = cache.entry("rows/world/1");
    live.get_dict("state").get_dict("tianji").get_array("actors").get_dict(1).set("name", "乙");
    EXPECT_TRUE(cache.warm_persons(live, 1000000));
    const Value ahead = cache.entry("rows/world/1");
    EXPECT_FALSE(same(ahead, before));
    EXPECT_EQ(ahead.as_dict().get_string("name"), "乙");
    Dict snap = cache.capture(live);
    EXPECT_EQ(snap, live);
    // Identity is the point here: an equal but newly made row would mean that the capture repeated
    // the copying done ahead.
    EXPECT_TRUE(same(snap.get_dict("state").get_dict("tianji").get_array("actors")[1], ahead));
    EXPECT_EQ(before.as_dict().get_string("name"), "甲1") << "the earlier copy is untouched";
}

// Warming and capturing read the live payload without counting a change (a counted one
// makes every copy kept by its marks look stale), also after a commit's new state record.
TEST(HistorySaveSnapshot, WarmingAndCapturingCountNoChange) {
    Dict live = sample_payload();
    HistorySaveSnapshot cache;
    cache.warm(live, 1000000);
    cache.capture(live);
    // Put in place before the versions are first read, so that this write is not counted against
    // the warming and capturing that follow.
    live.set("state", Value(live.get_dict("state").duplicate(true)));
    // Reads the version of six containers, inside and outside state. The const locals make the
    // calls on them const ones, so taking the measurement cannot itself pass for a change.
    auto versions = [&live] {
        const Array members = live.get_array("members");
        const Array logs = live.get_dict("state").get_dict("sect_auto_xunyuan").get_array("logs");
        const Dict depts = live.get_dict("department_members");
        return std::vector<uint64_t>{
            live.get_dict("leader").version(),   members.version(), members.get_dict(0).version(),
            depts.get_array("外务堂").version(), logs.version(),    logs.get_dict(0).version()};
    };
    const std::vector<uint64_t> before = versions();
    cache.warm(live, 1000000);
    EXPECT_TRUE(cache.warm_persons(live, 1000000));
    EXPECT_EQ(cache.capture(live), live);
    EXPECT_EQ(versions(), before);
}

}  // namespace
}  // namespace veltmar::shell
