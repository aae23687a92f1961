// The record, who takes part, the status line, the monthly schedule and the scan.

#include <set>

#include "core/stable_hash.h"
#include "rules/auto_xunyuan/auto_xunyuan_test_host.h"
#include "sect/roster_rules.h"

using namespace veltmar;
using namespace auto_xunyuan_test;
namespace ax = veltmar::auto_xunyuan;

namespace {

using AutoXunyuanSchedule = AutoXunyuanSect;

// Saved seeds, trigger times and rolls follow the text hash and the mix: frozen values.
TEST(AutoXunyuanDraws, HashMixAndSeedsAreFrozen) {
    EXPECT_EQ(text_hash32(""), 2166136261u);
    EXPECT_EQ(text_hash32("a"), 3826002220u);
    // The key is month stamp, month seed and registry number, in this order. The prefixes
    // "event/", "time/" and "chance/" give one person separate draws from the same key.
    EXPECT_EQ(ax::draw_key(13, 12345, 7), "13/12345/7");
    EXPECT_EQ(ax::ticket_seed("event/13/12345/7"), 3188529886u);
    EXPECT_DOUBLE_EQ(ax::uniform("time/13/12345/7"), 0.1897877890150994);
    EXPECT_DOUBLE_EQ(ax::uniform("chance/13/12345/7"), 0.205616214312613);
    EXPECT_DOUBLE_EQ(ax::uniform("time/25/4000000000/1"), 0.13121946435421705);
    // The time is the "time/" draw stretched over a window. From start 0 that is 0.02 + 0.189788 *
    // 8.98 = 1.724294; from start 6.0 it is 6.008 + 0.189788 * 3.592 = 6.689718.
    EXPECT_DOUBLE_EQ(ax::trigger_seconds_for_key(0.0, "13/12345/7"), 1.7242943453555928);
    EXPECT_DOUBLE_EQ(ax::trigger_seconds_for_key(6.0, "13/12345/7"), 6.689717738142237);
    // The same record and person give the same second on every call.
    Dict data{{"last_month", 13}, {"month_seed", 12345}, {"start_seconds", 0.0}};
    // Here the key is put together from the record's last_month and month_seed, so the result must
    // equal the one computed from the key above.
    EXPECT_DOUBLE_EQ(ax::trigger_seconds(data, 7), 1.7242943453555928);
}

// Five thousand registry numbers share one month and seed, so the spread comes from the registry
// number alone. The windows are 0.02 to 9.0 for an ordinary month and 6.008 to 9.6 for a start at
// 6.0.
TEST(AutoXunyuanDraws, TriggerTimesStayInsideTheirWindows) {
    double lo = 100, hi = -1, first_lo = 100, first_hi = -1;
    for (int64_t r = 0; r < 5000; ++r) {
        const std::string key = ax::draw_key(31, 987654321, r);
        const double t = ax::trigger_seconds_for_key(0.0, key);
        const double f = ax::trigger_seconds_for_key(6.0, key);
        lo = std::min(lo, t), hi = std::max(hi, t);
        first_lo = std::min(first_lo, f), first_hi = std::max(first_hi, f);
        const double u = ax::uniform("chance/" + key);
        // The chance roll is compared with "less than", so a range that includes 0 and leaves out
        // 1 makes probability 1.0 a sure win and 0.0 a sure loss.
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
    }
    EXPECT_GE(lo, 0.02);
    EXPECT_LE(hi, 9.0);
    EXPECT_LT(lo, 0.1) << "the window is used from its start";
    EXPECT_GT(hi, 8.9) << "and up to its end";
    EXPECT_GE(first_lo, 6.008);
    EXPECT_LE(first_hi, 9.6);
}

TEST(AutoXunyuanRecord, NewRecordGetsEveryDefault) {
    Dict state;
    Dict data = ax::ensure(state);
    // The returned record is the one stored in the state, so changes made through it need no
    // writing back.
    EXPECT_TRUE(data.same(state.get_dict(ax::STATE_KEY)));
    EXPECT_EQ(data.get_int("version"), 4);
    // The fallback passed here is the opposite of the expected value, so a missing key fails the
    // check instead of passing by luck.
    EXPECT_FALSE(data.get_bool("enabled", true));
    EXPECT_FALSE(data.get_bool("allow_funds", true));
    EXPECT_EQ(data.get_int("sequence", -1), 0);
    for (const char* key : {"pending", "summary", "considered"})
        EXPECT_TRUE(data.get(key).is_dict());
    for (const char* key : {"queue", "logs", "recent"}) EXPECT_TRUE(data.get(key).is_array());
    // A missing last_month is what marks a record that has not been scheduled yet.
    EXPECT_FALSE(data.has("last_month"));
    // Idempotent, and a malformed record is rebuilt.
    Dict again = ax::ensure(state);
    EXPECT_TRUE(again.same(data));
    state.set(ax::STATE_KEY, "broken");
    EXPECT_TRUE(ax::ensure(state).get("queue").is_array());
    // One field of the wrong type is repaired inside the existing record, and the handle data sees
    // the repair. Only a record that is no dictionary at all is replaced.
    data.set("considered", Array{1});
    data.set("allow_funds", true);
    state.set(ax::STATE_KEY, data);
    ax::ensure(state);
    EXPECT_TRUE(data.get("considered").is_dict());
    EXPECT_FALSE(data.get_bool("allow_funds", true)) << "never allowed while off";
}

// The summary is counted again from the logs: attack 2 - 1 = 1, lifespan -20 as 20 spent, one item
// because an empty "after" does not count. A step without battle_won is neither a win nor a loss.
TEST(AutoXunyuanRecord, VersionTwoRebuildsGrowthAndMarksThisMonth) {
    Dict entry_now{
        {"registry", 5},
        {"year", 3},
        {"month", 4},
        {"stats", Array{Dict{{"kind", "stat"}, {"stat", "attack"}, {"delta", 2}},
                        Dict{{"kind", "lifespan"}, {"stat", "lifespan"}, {"delta", -20}}}},
        {"items", Array{Dict{{"after", Dict{{"name", "剑"}}}}, Dict{{"after", Dict()}}}},
        {"steps", Array{Dict{{"battle_won", true}}, Dict{{"text", "x"}}}}};
    // Dated one month earlier: it adds to the summary but must not mark registry 6 as considered
    // this month.
    Dict entry_old{{"registry", 6},
                   {"year", 3},
                   {"month", 3},
                   {"stats", Array{Dict{{"kind", "stat"}, {"stat", "attack"}, {"delta", -1}}}},
                   {"steps", Array{Dict{{"battle_won", false}}}}};
    Dict state{{"year", 3},
               {"month", 4},
               {ax::STATE_KEY, Dict{{"version", 2},
                                    {"enabled", true},
                                    {"allow_funds", true},
                                    {"batch", 3},
                                    {"last_month", 40},
                                    {"queue", Array{Dict{{"registry", 9}}}},
                                    {"logs", Array{entry_now, entry_old}}}}};
    Dict data = ax::ensure(state);
    Dict summary = data.get_dict("summary");
    EXPECT_EQ(summary.get_dict("attributes").get_int("attack"), 1);
    EXPECT_EQ(summary.get_int("lifespan_spent"), 20);
    EXPECT_EQ(summary.get_int("obtained"), 1);
    EXPECT_EQ(summary.get_int("battle_wins"), 1);
    EXPECT_EQ(summary.get_int("battle_losses"), 1);
    // The old queue and the old month marker are dropped together, while the logs supply the marks
    // for this month.
    EXPECT_TRUE(data.get_array("queue").empty());
    EXPECT_FALSE(data.has("last_month"));
    EXPECT_FALSE(data.has("batch"));
    // The marks are keyed by the registry number written as text, not by the integer.
    EXPECT_EQ(data.get_dict("considered"), (Dict{{"5", true}}));
    EXPECT_TRUE(data.get_bool("allow_funds", false)) << "kept while switched on";
    EXPECT_EQ(data.get_int("version"), 4);
    // A record at 3 keeps its counters but still gets the month's marks.
    Dict three{
        {ax::STATE_KEY,
         Dict{{"version", 3}, {"summary", Dict{{"obtained", 7}}}, {"logs", Array{entry_now}}}},
        {"year", 3},
        {"month", 4}};
    Dict d3 = ax::ensure(three);
    // The log alone would give 1 item; 7 shows that the summary of a version 3 record is not
    // counted again.
    EXPECT_EQ(d3.get_dict("summary").get_int("obtained"), 7);
    EXPECT_TRUE(d3.get_dict("considered").has("5"));
}

// The first reason that applies is shown: switched off, then funds, then tokens. One stone and one
// token are enough to count as running.
TEST_F(AutoXunyuanSchedule, StatusOrder) {
    struct Row {
        bool enabled;
        int64_t funds, tokens;
        const char* text;
    };
    for (const Row& r :
         {Row{false, 0, 0, ax::STATUS_OFF}, Row{true, 0, 0, ax::STATUS_NO_FUNDS},
          Row{true, 0, 5, ax::STATUS_NO_FUNDS}, Row{true, 5, 0, ax::STATUS_NO_TOKENS},
          Row{true, 1, 1, ax::STATUS_RUNNING}}) {
        record().set("enabled", r.enabled);
        state().set("funds", r.funds);
        state().set("aptitude_jade", r.tokens);
        EXPECT_EQ(ax::status(adapter), r.text) << r.enabled << " " << r.funds << " " << r.tokens;
    }
}

// Each of the three changes is enough on its own to take a person out, and so is a missing
// registry number. Exclusion is a separate matter: an excluded person is still a living member,
// just not eligible.
TEST_F(AutoXunyuanSchedule, WhoTakesPart) {
    Dict a = add_member(2), b = add_member(3), c = add_member(4), d = add_member(5);
    b.set("vacant", true);
    c.set("member_post", ax::RIVAL_DUELIST_POST);
    d.set("deceased", true);
    EXPECT_TRUE(ax::living_member(a));
    EXPECT_FALSE(ax::living_member(b));
    EXPECT_FALSE(ax::living_member(c));
    EXPECT_FALSE(ax::living_member(d));
    EXPECT_FALSE(ax::living_member(Dict{{"name", "无号"}}));
    EXPECT_FALSE(ax::living_member(Dict()));
    a.set(ax::EXCLUDED_KEY, true);
    EXPECT_TRUE(ax::living_member(a));
    EXPECT_FALSE(ax::eligible(a));
}

TEST_F(AutoXunyuanSchedule, ExclusionListReplacesTheMarks) {
    Dict a = add_member(2), b = add_member(3), c = add_member(4);
    Dict dead = add_member(5);
    dead.set("deceased", true);
    b.set(ax::EXCLUDED_KEY, true);
    dead.set(ax::EXCLUDED_KEY, true);
    // Tickets already waiting for 2 and 4 have to leave the queue along with the new marks, or
    // those two would still be sent out.
    record().set("queue", Array{ticket(2), ticket(3), ticket(4)});
    // The list is the whole new state, not an addition: b loses its mark because the text "3" and
    // the number -1 are ignored.
    ax::set_excluded_registries(adapter, Array{2, 4, 5, -1, "3"});
    EXPECT_TRUE(a.get_bool(ax::EXCLUDED_KEY));
    EXPECT_FALSE(b.has(ax::EXCLUDED_KEY)) << "a text is not a registry number";
    EXPECT_TRUE(c.get_bool(ax::EXCLUDED_KEY));
    EXPECT_FALSE(dead.has(ax::EXCLUDED_KEY)) << "the dead keep no mark";
    Array queue = record().get_array("queue");
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue.get_dict(0).get_int("registry"), 3);
    ax::set_excluded_registries(adapter, Array());
    for (const Value& p : sect::get_roster(host.roster))
        EXPECT_FALSE(p.as_dict().has(ax::EXCLUDED_KEY));
}

TEST_F(AutoXunyuanSchedule, ScheduleDrawsOnceAMonth) {
    set_month(2, 5);
    host.month_timer = 6.0;
    record().set("enabled", true);
    // The state is kept so that the single draw made by schedule can be repeated on a second
    // generator below.
    const uint64_t before = host.rng.state();
    ax::schedule(adapter);
    Dict data = record();
    // The stamp is year times 12 plus month, here 29, so it differs between the same month of two
    // years.
    EXPECT_EQ(data.get_int("last_month"), 2 * 12 + 5);
    EXPECT_DOUBLE_EQ(data.get_float("start_seconds"), 6.0) << "a first month starts now";
    EXPECT_DOUBLE_EQ(data.get_float("probability"), 0.2);
    SeededRandom expected(0);
    expected.set_state(before);
    // Exactly one 32-bit draw becomes the month seed. It is kept as a signed 64-bit value, so the
    // upper half of the range does not turn negative.
    EXPECT_EQ(data.get_int("month_seed"), static_cast<int64_t>(expected.next_u32()));
    const uint64_t after = host.rng.state();
    ax::schedule(adapter);
    EXPECT_EQ(host.rng.state(), after) << "the same month is not drawn again";
    // Leftovers from the old month are planted to show that a new month clears both the marks and
    // the waiting tickets.
    data.get_dict("considered").set("9", true);
    data.get_array("queue").push_back(ticket(9));
    set_month(2, 6);
    ax::schedule(adapter);
    // The clock still reads 6.0, yet the window starts at 0: only the first month after switching
    // on starts from the current time.
    EXPECT_DOUBLE_EQ(data.get_float("start_seconds"), 0.0);
    EXPECT_TRUE(data.get_dict("considered").empty());
    EXPECT_TRUE(data.get_array("queue").empty());
    ax::schedule(adapter, 3.0);
    // The month has to change before a new probability is taken up; the 3.0 is then held down to
    // 1.0.
    set_month(2, 7);
    ax::schedule(adapter, 3.0);
    EXPECT_DOUBLE_EQ(data.get_float("probability"), 1.0);
}

// Groups come in a fixed order: leader, guards, members, the outer hall's holder, department
// leaders, department members. Number 61 is missing from the result, since only the external hall
// is unlocked here.
TEST_F(AutoXunyuanSchedule, ScanSourcesFollowTheSeats) {
    Dict guard{{"registry_no", 50}};
    host.roster.leader_guards.push_back(guard);
    add_member(2);
    host.roster.external_hall_member = Dict{{"registry_no", 60}};
    host.roster.inner_hall_member = Dict{{"registry_no", 61}};
    host.roster.external_hall_unlocked = true;
    host.roster.department_leaders.set("丹堂", Dict{{"registry_no", 70}});
    host.roster.department_members.set("丹堂", Array{Dict{{"registry_no", 71}}});
    std::vector<std::vector<int64_t>> seen;
    for (const ax::ScanGroup& g : ax::scan_sources(adapter)) {
        std::vector<int64_t> row;
        for (size_t i = 0; i < g.size(); ++i) row.push_back(g.at(i).get_int("registry_no", -1));
        seen.push_back(row);
    }
    const int64_t leader = host.roster.leader.get_int("registry_no");
    EXPECT_EQ(seen, (std::vector<std::vector<int64_t>>{{leader}, {50}, {2}, {60}, {70}, {71}}));
}

TEST_F(AutoXunyuanSchedule, ExcludedNeverDrawnAndEachPersonOnce) {
    for (int64_t r = 2; r < 80; ++r) add_member(r);
    host.roster.members.get_dict(0).set(ax::EXCLUDED_KEY, true);  // registry 2
    record().set("enabled", true);
    set_month(1, 3);
    host.month_timer = 0.0;
    ax::schedule(adapter);
    ax::schedule(adapter);
    Dict data = record();
    data.set("start_seconds", 0.0);  // an ordinary month
    // This is past 9.0, the end of an ordinary month's window, so everybody is due and only the
    // roll decides.
    host.month_timer = 9.5;
    // A multiset keeps duplicates, so a person drawn twice would be seen.
    std::multiset<int64_t> drawn;
    for (int frame = 0; frame < 20; ++frame) {
        ax::scan_due(adapter, data);
        for (const Value& t : data.get_array("queue"))
            drawn.insert(t.as_dict().get_int("registry"));
        // The queue is emptied after each frame, because a full queue of eight would hold back the
        // rest of the scan.
        data.get_array("queue").clear();
    }
    Dict considered = data.get_dict("considered");
    EXPECT_FALSE(considered.has("2"));
    EXPECT_EQ(considered.size(), 78u) << "the leader and 77 members";
    EXPECT_FALSE(drawn.count(2));
    for (int64_t r : drawn) EXPECT_EQ(drawn.count(r), 1u);
    // The chance roll decides who got a ticket.
    const int64_t stamp = data.get_int("last_month"), seed = data.get_int("month_seed");
    size_t expected = 0;
    for (const Value& p : sect::get_roster(host.roster)) {
        const int64_t r = p.as_dict().get_int("registry_no");
        if (!ax::eligible(p.as_dict())) continue;
        // Repeats the roll from the stored stamp and seed, so the test checks every person's
        // result and not just the total.
        const bool wins = ax::uniform("chance/" + ax::draw_key(stamp, seed, r)) < 0.2;
        expected += wins;
        EXPECT_EQ(drawn.count(r) == 1, wins) << r;
    }
    // With 78 people at 0.2 about 15 wins are likely; the bound keeps the comparison from passing
    // with hardly any winners.
    EXPECT_GT(expected, 5u);
}

TEST_F(AutoXunyuanSchedule, PeopleWaitForTheirTriggerTime) {
    for (int64_t r = 2; r < 30; ++r) add_member(r);
    record().set("enabled", true);
    set_month(0, 2);
    ax::schedule(adapter);
    Dict data = record();
    data.set("start_seconds", 0.0);
    host.month_timer = 4.0;
    // Several frames are run because one frame visits only a limited number of people.
    for (int frame = 0; frame < 5; ++frame) ax::scan_due(adapter, data);
    Dict considered = data.get_dict("considered");
    for (const Value& p : sect::get_roster(host.roster)) {
        const int64_t r = p.as_dict().get_int("registry_no");
        // Checked in both directions: those whose time has come are marked, whether or not they
        // won the roll, and those still waiting are not.
        EXPECT_EQ(considered.has(std::to_string(r)), ax::trigger_seconds(data, r) <= 4.0) << r;
    }
}

TEST_F(AutoXunyuanSchedule, QueueStopsAtEightAndTheRestComeLater) {
    for (int64_t r = 2; r < 40; ++r) add_member(r);
    record().set("enabled", true);
    ax::schedule(adapter, 1.0);  // everybody wins the roll
    Dict data = record();
    // Later than the end of both windows, 9.0 and 9.6, so no one is left out for being early.
    host.month_timer = 9.99;
    ax::scan_due(adapter, data);
    EXPECT_EQ(data.get_array("queue").size(), 8u);
    ax::scan_due(adapter, data);
    EXPECT_EQ(data.get_array("queue").size(), 8u) << "nothing added while eight wait";
    std::set<int64_t> got;
    for (int frame = 0; frame < 40; ++frame) {
        // The array is the record's own, so popping from it makes room for the next scan.
        Array queue = data.get_array("queue");
        while (!queue.empty()) got.insert(queue.pop_front().as_dict().get_int("registry"));
        ax::scan_due(adapter, data);
    }
    // People who found the queue full must stay unmarked, otherwise they would be lost for the
    // month and the count would fall short of 39.
    EXPECT_EQ(got.size(), 39u) << "the leader and 38 members, each once";
}

TEST_F(AutoXunyuanSchedule, ScanSliceEndsWithItsBudget) {
    for (int64_t r = 2; r < 80; ++r) add_member(r);
    record().set("enabled", true);
    // With probability 0 nobody gets a ticket, so the queue cannot fill up and only the time
    // budget or the visit limit can end the slice.
    ax::schedule(adapter, 0.0);
    Dict data = record();
    host.month_timer = 9.99;
    adapter.step_usec = 200;  // 400 µs pass at the second visit
    // False reports that the time ran out before the frame's visits were used up; the two people
    // already visited keep their marks.
    EXPECT_FALSE(ax::scan_due(adapter, data));
    EXPECT_EQ(data.get_dict("considered").size(), 2u);
    adapter.step_usec = 0;
    // A frame of no time goes on with the rest of that frame's visits and no more; the next
    // frame of time makes a share of its own.
    EXPECT_TRUE(ax::scan_due(adapter, data, false));
    EXPECT_EQ(data.get_dict("considered").size(), static_cast<size_t>(ax::SCAN_LIMIT));
    EXPECT_TRUE(ax::scan_due(adapter, data, false));
    EXPECT_EQ(data.get_dict("considered").size(), static_cast<size_t>(ax::SCAN_LIMIT));
    ax::scan_due(adapter, data);
    EXPECT_EQ(data.get_dict("considered").size(), 79u) << "the leader and 78 members";
}

}  // namespace
