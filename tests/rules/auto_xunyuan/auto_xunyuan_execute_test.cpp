// Playing a ticket: the roll and the walk, the choosing, item swaps, parked gains, the
// journal's bookkeeping and the claim; the mends for a month that ended while the step was
// held and for a story that cannot begin.

#include <map>
#include <set>
#include <tuple>

#include "core/record_io.h"
#include "people/attribute_rules.h"
#include "people/equipment_rules.h"
#include "people/personality_rules.h"
#include "rules/auto_xunyuan/auto_xunyuan_test_host.h"
#include "sect/roster_rules.h"
#include "shell/host_persistence.h"
#include "tasks/feature_unlock_rules.h"

using namespace veltmar;
using namespace auto_xunyuan_test;
namespace ax = veltmar::auto_xunyuan;

namespace {

using AutoXunyuanExecute = AutoXunyuanSect;

// Puts `from`'s contents back into the record `into` (which rosters share).
void restore(Dict into, const Dict& from) {
    into.clear();
    // The deep copy keeps the snapshot apart from the live record, so the next run changes only
    // `into` and the same snapshot can be restored after every seed.
    into.merge(from.duplicate(true), true);
}

// Gives the first row of the entry's "resources" with that key, or an empty Dict when there is
// none, so callers test for a missing row with empty().
Dict resource_row(const Dict& entry, const std::string& key) {
    for (const Value& v : entry.get_array("resources"))
        if (v.as_dict().get_string("resource") == key) return v.as_dict();
    return Dict();
}

// Tries ticket seeds from 1 up, rolling everything back after each, until one yields a duel; then
// plays that seed once more from the same starting state and expects an equal entry.
TEST_F(AutoXunyuanExecute, SameTicketSameEntryAndTheGeneratorUntouched) {
    Dict person = add_member(2, 30);
    record().set("enabled", true);
    ax::schedule(adapter);
    host.month_timer = 0.0;  // nobody's time has come: the queue holds only our ticket
    // Taken after the schedule and the timer are set, so each restore returns to a month already
    // scheduled. The person needs a snapshot too, since an encounter changes people as well as the
    // state.
    const Dict state_before = state().duplicate(true);
    const Dict person_before = person.duplicate(true);
    // The first ticket seed whose story holds a duel, so the replay covers a battle.
    Dict first;
    int64_t seed = 0;
    for (int64_t s = 1; s < 200 && first.empty(); ++s) {
        // The record is asked for again on every pass, because restore() clears the state and
        // refills it with fresh copies; a handle kept from an earlier pass could point at the old
        // contents.
        record().set("queue", Array{ticket(2, s)});
        const uint64_t rng_before = host.rng.state();
        ax::step(adapter);
        ASSERT_EQ(host.rng.state(), rng_before) << "the main sequence is left where it was";
        Dict entry = record().get_array("logs").get_dict(0);
        bool duel = false;
        // The key's presence marks a battle whatever its value, so a lost duel counts as well as a
        // won one.
        for (const Value& st : entry.get_array("steps")) duel |= st.as_dict().has("battle_won");
        if (duel) {
            // A deep copy, so that neither the restore below nor the replay can alter the entry it
            // is compared with.
            first = entry.duplicate(true);
            seed = s;
        }
        // Runs for the matching seed too, before the loop condition ends the search, so the replay
        // starts where the first run started.
        restore(state(), state_before);
        restore(person, person_before);
    }
    ASSERT_FALSE(first.empty()) << "no seed below 200 rolls a duel";
    record().set("queue", Array{ticket(2, seed)});
    ax::step(adapter);
    EXPECT_EQ(record().get_array("logs").get_dict(0), first);
    EXPECT_FALSE(state().has(ax::RESOLVING_KEY));
}

// A frame takes its ticket once its scan is through: after a scan its budget cut short, in
// the frame of no time that finishes it, and not again before the next frame of time.
TEST_F(AutoXunyuanExecute, AFramesTicketWaitsForItsScan) {
    for (int64_t r = 2; r < 10; ++r) add_member(r, 30);
    record().set("enabled", true);
    ax::schedule(adapter);
    host.month_timer = 0.0;  // nobody's time has come: the queue holds only our tickets
    record().set("queue", Array{ticket(2, 1), ticket(3, 2), ticket(4, 3)});
    auto queued = [&] { return record().get_array("queue").size(); };
    adapter.step_usec = 200;  // the scan's budget runs out at its second visit
    ax::step(adapter);
    EXPECT_EQ(queued(), 3u);
    // With the budget no longer running out, the next call can finish the scan that was cut short.
    adapter.step_usec = 0;
    // The false marks a frame in which no time passes. It may still finish the scan left over and
    // take the one ticket owed to that frame, so the queue goes from 3 to 2.
    ax::step(adapter, false);
    EXPECT_EQ(queued(), 2u);
    // A second frame without time has no unfinished scan to complete, so it takes nothing; the
    // step with time after it takes the next ticket.
    ax::step(adapter, false);
    EXPECT_EQ(queued(), 2u);
    ax::step(adapter);
    EXPECT_EQ(queued(), 1u);
}

TEST_F(AutoXunyuanExecute, HalfOfEachGainWaitsAndAttributesLandInFull) {
    Dict person = add_member(2);
    struct Row {
        int64_t gain, parked;
    };
    // Halves are rounded down: a gain of 1 parks 0, and 101 parks 50.
    for (const Row& r : {Row{1, 0}, Row{101, 50}}) {
        // Both amounts are read afresh for each row, since what one row parks stays in the record
        // for the next; the check is on the growth, not the total.
        const int64_t pending = record().get_dict("pending").get_int("formation_stone", 0);
        const int64_t stock = state().get_int("formation_stone", 0);
        Dict tpl = one_node(
            "gain_" + std::to_string(r.gain),
            Array{plain_choice("拾石", Dict{{"formation_stone", r.gain},
                                            {"xunyuan_reward_diversification_version", 1}})});
        Dict entry = ax::execute(adapter, person, tpl, ticket(2));
        ASSERT_FALSE(entry.empty());
        EXPECT_EQ(record().get_dict("pending").get_int("formation_stone", 0) - pending, r.parked);
        EXPECT_EQ(state().get_int("formation_stone", 0), stock) << "nothing to the stock";
        Dict row = resource_row(entry, "formation_stone");
        if (r.parked == 0) {
            EXPECT_TRUE(row.empty()) << "a half of 0 leaves no row";
        } else {
            EXPECT_EQ(row.get_int("delta"), r.parked);
            EXPECT_TRUE(row.get_bool("pending_claim"));
        }
    }
    // The player's ×10 attribute setting reads 1 while the encounter resolves; the points
    // go to the person at once.
    state().set("xunyuan_attribute_multiplier", int64_t{10});
    const int64_t attack = people::base_attribute_value(person, "attack", &host.people_host);
    Dict tpl = one_node("attack_gain",
                        Array{plain_choice("练剑", Dict{{"stats", Dict{{"attack", 1.0}}}})});
    Dict entry = ax::execute(adapter, person, tpl, ticket(2));
    // Sums the deltas of every attribute row, then compares the sum with the change in attack
    // alone, so a point landing on another attribute would break the equality below.
    int64_t gained = 0;
    for (const Value& v : entry.get_array("stats")) gained += v.as_dict().get_int("delta", 0);
    EXPECT_GT(gained, 0);
    // Ten times a one-point gain would reach 10, so a result from 1 to 9 shows that the player's
    // multiplier was left out.
    EXPECT_LT(gained, 10);
    EXPECT_EQ(people::base_attribute_value(person, "attack", &host.people_host), attack + gained);
}

// Pure decisions on plain Dicts: no person is added and nothing is equipped, so each row tests
// only the traits and the two items. The three trait lists differ in their last trait alone.
TEST_F(AutoXunyuanExecute, ReplaceEquipmentCases) {
    Dict plain{{"personality_traits", Array{"cautious", "kind", "curious"}}};
    Dict nostalgic{{"personality_traits", Array{"cautious", "kind", "nostalgic"}}};
    Dict martial{{"personality_traits", Array{"cautious", "kind", "martial"}}};
    auto item = [](int64_t major, int64_t minor, const char* key, double value) {
        return Dict{{"major_tier", major},
                    {"minor_stage", minor},
                    {"substat_key", key},
                    {"substat_value", value}};
    };
    struct Row {
        const char* what;
        Dict person, before, after;
        bool replace;
    };
    // At equal level a substat going from 5 to 10 is enough, while 10 to 14 is not. A nostalgic
    // person refuses stage 3 to 4 but accepts 3 to 6, and a martial one takes even an identical
    // item. A lower major tier loses despite ten times the value. The last row's "tier" of 1
    // stands for major tier 2.
    const Row rows[] = {
        {"nothing offered", plain, item(1, 1, "crit", 1), Dict(), false},
        {"a first item", nostalgic, Dict(), item(1, 1, "crit", 1), true},
        {"same level, twice the value", plain, item(2, 3, "crit", 5), item(2, 3, "crit", 10), true},
        {"same level, a bit more", plain, item(2, 3, "crit", 10), item(2, 3, "crit", 14), false},
        {"one level up", plain, item(2, 3, "crit", 5), item(2, 4, "hp", 1), true},
        {"nostalgic, one level up", nostalgic, item(2, 3, "crit", 5), item(2, 4, "crit", 5), false},
        {"nostalgic, three levels up", nostalgic, item(2, 3, "crit", 5), item(2, 6, "hp", 5), true},
        {"martial, same item", martial, item(2, 3, "crit", 5), item(2, 3, "crit", 5), true},
        {"a lower item", plain, item(3, 1, "crit", 5), item(2, 9, "crit", 50), false},
        {"tier read as major minus one", plain, Dict{{"tier", 1}}, item(2, 2, "hp", 1), true},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ax::replace_equipment(r.person, Dict{{"before", r.before}, {"after", r.after}}),
                  r.replace)
            << r.what;
}

TEST_F(AutoXunyuanExecute, FirstItemCountsAsObtainedOnly) {
    Dict person = add_member(2, 30);
    // Emptied so that the offer meets no held item; "before" must then be an empty Dict and no
    // replacement may be counted.
    person.set("equipment", Array());
    Dict tpl = one_node("first_blade",
                        Array{plain_choice("取剑", Dict{{"artifact", Dict{{"choice_tier", 1}}}})});
    Dict entry = ax::execute(adapter, person, tpl, ticket(2));
    ASSERT_EQ(entry.get_array("items").size(), 1u);
    Dict item = entry.get_array("items").get_dict(0);
    EXPECT_TRUE(item.get_bool("replace"));
    EXPECT_TRUE(item.get_dict("before").empty());
    EXPECT_EQ(item.get_string("kind"), "artifact");
    // The entry's reason for an item is the person's personality names, the same text the people
    // rules produce.
    EXPECT_EQ(item.get_string("reason"), people::personality_names(person));
    Dict summary = record().get_dict("summary");
    EXPECT_EQ(summary.get_int("obtained"), 1);
    EXPECT_EQ(summary.get_int("replaced"), 0) << "nothing was there to replace";
    EXPECT_EQ(summary.get_int("decomposed"), 0);
    // Looks at the person and not the entry: the item must really have been put on, not merely
    // reported.
    EXPECT_FALSE(people::best_personal_item(person.get_array("equipment"), "artifact").empty());
}

// Beside a held item every offer is obtained; only an offer that takes the held one's place
// is a replacement (the old one broken down), and one kept back is broken down itself.
TEST_F(AutoXunyuanExecute, AnOfferOverAHeldItemCountsAsReplacedOnlyWhenEquipped) {
    struct Row {
        const char* what;
        int major, minor;
        bool replace;
        int64_t replaced, decomposed;
    };
    // The offer is the same in both rows; the held item's tier and stage, 1/1 against 8/10, decide
    // the outcome. One item is broken down either way, so "decomposed" is 1 in both.
    const Row rows[] = {
        {"a weak held item gives way", 1, 1, true, 1, 1},
        {"a strong held item stays", 8, 10, false, 0, 1},
    };
    Dict person = add_member(2, 30);
    Dict tpl = one_node("second_blade",
                        Array{plain_choice("取剑", Dict{{"artifact", Dict{{"choice_tier", 1}}}})});
    for (const Row& r : rows) {
        const Dict held = people::make_personal_item("artifact", r.major, r.minor, 0);
        person.set("equipment", Array{held});
        // The summary keeps adding up across rows, so a copy is taken before each encounter and
        // grew() compares against it. Without the copy both names could refer to one live record
        // and every difference would be 0.
        const Dict before = record().get_dict("summary").duplicate(true);
        Dict entry = ax::execute(adapter, person, tpl, ticket(2));
        ASSERT_EQ(entry.get_array("items").size(), 1u) << r.what;
        Dict item = entry.get_array("items").get_dict(0);
        EXPECT_FALSE(item.get_dict("before").empty()) << r.what;
        EXPECT_EQ(item.get_bool("replace"), r.replace) << r.what;
        Dict summary = record().get_dict("summary");
        auto grew = [&](const char* key) { return summary.get_int(key) - before.get_int(key); };
        EXPECT_EQ(grew("obtained"), 1) << r.what;
        EXPECT_EQ(grew("replaced"), r.replaced) << r.what;
        EXPECT_EQ(grew("decomposed"), r.decomposed) << r.what;
    }
}

// The journal holds at most 2000 entries and a person's history at most 100, newest first. Both
// are filled to the limit here, so one more encounter must push out the last of each.
TEST_F(AutoXunyuanExecute, JournalAndHistoryKeepTheirNewest) {
    Dict person = add_member(2);
    // This is a handle to the record's own array, so the entries pushed below land in the journal
    // itself, and the later checks on `logs` see what execute() did to it.
    Array logs = record().get_array("logs");
    // Ids run from 0 down to -1999. With the new entry in front, -1999 falls off and -1998 moves
    // to index 1999; in the history, -99 goes and -98 ends at index 99.
    for (int i = 0; i < 2000; ++i) logs.push_back(Dict{{"id", -i}});
    Array history;
    for (int i = 0; i < 100; ++i) history.push_back(Dict{{"id", -i}});
    person.set(ax::HISTORY_KEY, history);
    Dict tpl = one_node("plain", Array{plain_choice("静坐", Dict{{"martial_exp", "tiny_exp"}})});
    // Registry 2, seed 1, year 4, month 7: the entry must carry the ticket's date, not the
    // calendar's.
    Dict entry = ax::execute(adapter, person, tpl, ticket(2, 1, 4, 7));
    ASSERT_FALSE(entry.empty());
    EXPECT_EQ(logs.size(), 2000u);
    // Tests identity, not equality: the journal and the person's history share one entry record,
    // so a change made through one shows in the other.
    EXPECT_TRUE(logs.get_dict(0).same(entry));
    EXPECT_EQ(logs.get_dict(1999).get_int("id"), -1998) << "the oldest went";
    EXPECT_EQ(history.size(), 100u);
    EXPECT_TRUE(history.get_dict(0).same(entry));
    EXPECT_EQ(history.get_dict(99).get_int("id"), -98);
    EXPECT_EQ(entry.get_int("id"), 1);
    EXPECT_EQ(entry.get_int("year"), 4) << "dated by its ticket";
    EXPECT_EQ(entry.get_int("month"), 7);
    EXPECT_EQ(entry.get_int("token_cost"), 1);
    EXPECT_EQ(record().get_array("recent").get_string(0), "plain");
    Dict summary = record().get_dict("summary");
    // Counts the one encounter played, not the 2000 filler entries, so the summary is a running
    // tally and not a recount of the journal.
    EXPECT_EQ(summary.get_int("count"), 1);
    EXPECT_EQ(summary.get_int("tokens"), 1);
    EXPECT_EQ(summary.get_int("exp"), entry.get_int("exp"));
    EXPECT_GT(entry.get_int("exp"), 0);
}

// Only known resources are paid out, yet the whole pending record is emptied, the unknown key
// included. A second claim therefore returns an empty Dict and leaves the stock alone.
TEST_F(AutoXunyuanExecute, ClaimPaysOnceThenNothing) {
    record().set("pending", Dict{{"aptitude_jade", 3}, {"funds", 12000}, {"junk", 5}});
    const int64_t funds = state().get_int("funds"), tokens = state().get_int("aptitude_jade");
    Dict paid = ax::claim(adapter);
    EXPECT_EQ(paid, (Dict{{"aptitude_jade", 3}, {"funds", 12000}}));
    // The key list is compared apart from the contents because the order matters here as well: it
    // follows the order in which the amounts were pending.
    EXPECT_EQ(paid.keys(), (std::vector<std::string>{"aptitude_jade", "funds"})) << "pending order";
    EXPECT_EQ(state().get_int("funds"), funds + 12000);
    EXPECT_EQ(state().get_int("aptitude_jade"), tokens + 3);
    EXPECT_TRUE(record().get_dict("pending").empty());
    EXPECT_TRUE(ax::claim(adapter).empty());
    EXPECT_EQ(state().get_int("funds"), funds + 12000);
    // A known resource at 0 and an unknown one above 0 both fail to count as something to claim.
    EXPECT_FALSE(ax::has_pending_rewards(Dict{{"funds", 0}, {"other", 9}}));
    EXPECT_TRUE(ax::has_pending_rewards(Dict{{"formation_stone", 1}}));
}

TEST_F(AutoXunyuanExecute, ChooserSkipsWhatItMayNotPay) {
    Dict person = add_member(2);
    // One choice for each kind of price: an "ad" cost, a jade cost, a "high" price and none. At
    // first only the free one may be picked.
    const Array choices{
        plain_choice("观望", Dict{{"martial_exp", "tiny_exp"}}, "ad"),
        Dict{{"text", "献晶"}, {"cost", "none"}, {"jade_cost", 5}, {"effects", Dict()}},
        plain_choice("买药", Dict{{"martial_exp", "tiny_exp"}}, "high"),
        plain_choice("打坐", Dict{{"martial_exp", "tiny_exp"}})};
    Dict tpl = one_node("chooser", choices);
    record().set("enabled", true);
    // The pick is random, so it is repeated; a single draw could miss a forbidden choice by luck.
    for (int i = 0; i < 20; ++i) {
        Dict picked = ax::choose(adapter, person, tpl, choices, Array());
        EXPECT_EQ(picked.get_dict("choice").get_string("text"), "打坐");
    }
    // With spirit stones allowed the priced choice competes, tagged as a spend.
    record().set("allow_funds", true);
    std::set<std::string> seen;
    for (int i = 0; i < 40; ++i) {
        Dict picked = ax::choose(adapter, person, tpl, choices, Array());
        seen.insert(picked.get_dict("choice").get_string("text"));
        if (picked.get_dict("choice").get_string("text") == "买药") {
            EXPECT_TRUE(picked.get_array("tags").has(Value("spend")));
        }
    }
    // Allowing funds opens only the priced choice. The ad and jade choices stay shut, and a node
    // offering nothing else gives an empty pick.
    EXPECT_FALSE(seen.count("观望"));
    EXPECT_FALSE(seen.count("献晶"));
    EXPECT_TRUE(ax::choose(adapter, person, tpl, Array{choices[0], choices[1]}, Array()).empty());
}

// Funds are not allowed here, so the first node has no choice to take. That has to be found out
// before the token is spent and the sequence number used, or the journal's ids and the token count
// would drift apart.
TEST_F(AutoXunyuanExecute, StoryThatCannotBeginCostsNothing) {
    Dict person = add_member(2);
    Dict tpl = one_node("all_priced",
                        Array{plain_choice("买药", Dict{{"martial_exp", "tiny_exp"}}, "high"),
                              plain_choice("看戏", Dict{}, "ad")});
    const int64_t tokens = state().get_int("aptitude_jade");
    const uint64_t rng = host.rng.state();
    EXPECT_TRUE(ax::execute(adapter, person, tpl, ticket(2)).empty());
    EXPECT_EQ(state().get_int("aptitude_jade"), tokens);
    EXPECT_EQ(record().get_int("sequence"), 0);
    EXPECT_TRUE(record().get_array("logs").empty());
    EXPECT_EQ(host.rng.state(), rng);
}

TEST_F(AutoXunyuanExecute, RefusalsSpendNothingAndLeaveNoMark) {
    Dict person = add_member(2);
    Dict good = one_node("good", Array{plain_choice("打坐", Dict{{"martial_exp", "tiny_exp"}})});
    Dict recruit = one_node("recruiting",
                            Array{plain_choice("收徒", Dict{{"recruit", Dict{{"name", "阿福"}}}})});
    // A deep copy, because replacing "nodes" must not touch `good`, which other rows and the final
    // run still use. The person is copied for the same reason before being marked excluded.
    Dict no_start = good.duplicate(true);
    no_start.set("nodes", Dict{{"elsewhere", Dict{{"choices", Array()}}}});
    Dict excluded = person.duplicate(true);
    excluded.set(ax::EXCLUDED_KEY, true);
    struct Row {
        const char* what;
        Dict person, tpl;
        int64_t funds, tokens;
    };
    // Each row breaks a single condition and leaves the others met. The "no stones" row refuses
    // even a story whose only choice is free, so having no funds is enough to keep a person home.
    const Row rows[] = {{"excluded", excluded, good, 1000, 5},
                        {"no stones", person, good, 0, 5},
                        {"no token", person, good, 1000, 0},
                        {"recruitment", person, recruit, 1000, 5},
                        {"no start node", person, no_start, 1000, 5}};
    for (const Row& r : rows) {
        state().set("funds", r.funds);
        state().set("aptitude_jade", r.tokens);
        const uint64_t rng = host.rng.state();
        EXPECT_TRUE(ax::execute(adapter, r.person, r.tpl, ticket(2)).empty()) << r.what;
        EXPECT_EQ(state().get_int("aptitude_jade"), r.tokens) << r.what;
        EXPECT_FALSE(state().has(ax::RESOLVING_KEY)) << r.what;
        EXPECT_EQ(host.rng.state(), rng) << r.what;
    }
    // The counterpart to the refusals: the same person and story with both stocks filled does run,
    // spends exactly one token (5 to 4), clears the resolving mark and still leaves the main
    // generator alone.
    state().set("funds", int64_t{1000});
    state().set("aptitude_jade", int64_t{5});
    const uint64_t rng = host.rng.state();
    EXPECT_FALSE(ax::execute(adapter, person, good, ticket(2)).empty());
    EXPECT_EQ(state().get_int("aptitude_jade"), 4);
    EXPECT_FALSE(state().has(ax::RESOLVING_KEY));
    EXPECT_EQ(host.rng.state(), rng);
}

// A walk that cannot go on is closed with an extra step in the entry, so the step count is the
// choices made plus one: two plus one for the loop, one plus one for the dead end.
TEST_F(AutoXunyuanExecute, WalkEndsWithItsClosingSteps) {
    Dict person = add_member(2);
    // start -> deep -> start again: the second visit of start stops the walk.
    Dict loop = one_node("loop", Array{Dict{{"text", "入谷"}, {"cost", "none"}, {"next", "deep"}}});
    // get_dict returns the template's own nodes record, so setting "deep" extends the story in
    // place.
    loop.get_dict("nodes").set(
        "deep",
        Dict{{"text", "{actor}行至谷底。"},
             {"choices", Array{Dict{{"text", "折返"}, {"cost", "none"}, {"next", "start"}}}}});
    Dict entry = ax::execute(adapter, person, loop, ticket(2));
    Array steps = entry.get_array("steps");
    ASSERT_EQ(steps.size(), 3u);
    // The {actor} mark in a node's text is replaced with the person's name before it is written to
    // the journal.
    EXPECT_EQ(steps.get_dict(1).get_string("encounter"), person.get_string("name") + "行至谷底。");
    EXPECT_EQ(steps.get_dict(0).get_string("summary"), "") << "leading on pays nothing";
    EXPECT_EQ(steps.get_dict(2),
              (Dict{{"text", "止步归宗"}, {"reason", "前路不明"}, {"summary", "未继续深入。"}}));
    // A later node with nothing to take: the token stays spent.
    Dict stuck =
        one_node("stuck", Array{Dict{{"text", "入谷"}, {"cost", "none"}, {"next", "deep"}}});
    stuck.get_dict("nodes").set(
        "deep",
        Dict{{"choices", Array{plain_choice("买药", Dict{{"martial_exp", "tiny_exp"}}, "high")}}});
    const int64_t tokens = state().get_int("aptitude_jade");
    entry = ax::execute(adapter, person, stuck, ticket(2));
    steps = entry.get_array("steps");
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps.get_dict(1).get_string("text"), "暂歇归宗");
    EXPECT_EQ(steps.get_dict(1).get_string("summary"), "没有可行的选择，未再花费资源。");
    // The refusal comes after the first node was played, so unlike a story that cannot begin, this
    // one has cost its token.
    EXPECT_EQ(state().get_int("aptitude_jade"), tokens - 1);
}

TEST_F(AutoXunyuanExecute, StepDropsTicketsOfPeopleWhoLeft) {
    Dict person = add_member(2);
    record().set("enabled", true);
    ax::schedule(adapter);
    host.month_timer = 0.0;
    person.set(ax::EXCLUDED_KEY, true);
    // The ticket was valid when queued, but its person is now excluded; the step discards it
    // without writing an entry.
    record().set("queue", Array{ticket(2, 5)});
    ax::step(adapter);
    EXPECT_TRUE(record().get_array("queue").empty());
    EXPECT_TRUE(record().get_array("logs").empty());
    // Held: nothing happens at all.
    person.erase(ax::EXCLUDED_KEY);
    record().set("queue", Array{ticket(2, 5)});
    // A paused step must not even discard tickets, so the queue still holds its one.
    host.user_time_paused = true;
    ax::step(adapter);
    EXPECT_EQ(record().get_array("queue").size(), 1u);
    host.user_time_paused = false;
    // Off: the queue is emptied.
    record().set("enabled", false);
    ax::step(adapter);
    EXPECT_TRUE(record().get_array("queue").empty());
}

// A month that ends while a dialog holds the step loses no draws: they are made after the
// turn with that month's own seed, and only for the people it had not drawn.
TEST_F(AutoXunyuanExecute, MonthEndedWhileHeldHasItsDrawsMadeUp) {
    for (int64_t r = 2; r < 60; ++r) add_member(r);
    bool held = false;
    // The callback captures `held` by reference, so flipping the variable opens or closes the
    // dialog for later steps.
    ax::auto_xunyuan_fields(host).screen_holds_step = [&] { return held; };
    record().set("enabled", true);
    set_month(1, 1);
    host.month_timer = 0.0;
    ax::step(adapter);
    // Moves partway into the month, so some people have been considered and others are still
    // waiting when the dialog opens.
    host.month_timer = 3.0;
    for (int i = 0; i < 20; ++i) ax::step(adapter);
    held = true;
    host.month_timer = 9.5;
    for (int i = 0; i < 5; ++i) ax::step(adapter);
    Dict data = record();
    // Copied now, along with the stamp and seed, because scheduling the new month replaces them in
    // the live record that `data` refers to.
    const Dict considered = data.get_dict("considered").duplicate(true);
    const int64_t stamp = data.get_int("last_month"), seed = data.get_int("month_seed");
    std::set<int64_t> expected;
    for (const Value& p : sect::get_roster(host.roster)) {
        const int64_t r = p.as_dict().get_int("registry_no");
        if (considered.has(std::to_string(r))) continue;
        // Repeats the rule's own draw for each person not yet considered: a uniform number keyed
        // by month stamp, month seed and registry, below 0.2 for an encounter. Being keyed and not
        // taken from a sequence, it gives the same answer whenever it is made.
        if (ax::uniform("chance/" + ax::draw_key(stamp, seed, r)) < 0.2) expected.insert(r);
    }
    ASSERT_GE(expected.size(), 3u) << "the fixture leaves some draws for after the turn";
    ASSERT_LT(considered.size(), 59u);
    // Entry ids rise by one, so anything above this was written after the turn.
    const int64_t last_id = data.get_int("sequence");
    set_month(1, 2);
    host.month_timer = 0.0;
    ax::step(adapter);  // still held across the turn
    held = false;
    // A frame plays at most one ticket, so the made-up encounters need many frames to drain.
    for (int i = 0; i < 40; ++i) ax::step(adapter);
    std::set<int64_t> made_up;
    for (const Value& v : data.get_array("logs")) {
        Dict e = v.as_dict();
        // Made-up tickets keep the date of the month they belong to, which separates them from the
        // new month's entries.
        if (e.get_int("id") > last_id && e.get_int("month") == 1)
            made_up.insert(e.get_int("registry"));
    }
    EXPECT_EQ(made_up, expected);
    EXPECT_EQ(data.get_int("last_month"), stamp + 1) << "the new month is scheduled as well";

    // Held across two turns: the month before the last is not made up.
    held = true;
    host.month_timer = 9.5;
    ax::step(adapter);
    // Jumps from month 2 to month 4, so the month last scheduled is no longer the one just ended,
    // and its undrawn people are let go.
    set_month(1, 4);
    host.month_timer = 0.0;
    held = false;
    const int64_t before = data.get_int("sequence");
    for (int i = 0; i < 20; ++i) ax::step(adapter);
    for (const Value& v : data.get_array("logs")) {
        Dict e = v.as_dict();
        if (e.get_int("id") > before) {
            EXPECT_EQ(e.get_int("month"), 4);
        }
    }
}

// A decade of a sect of twenty: each person at most once a month, one token per entry, the
// waiting amounts never negative, no stones spent while that is off, and the resolving mark
// never outlives an encounter.
TEST_F(AutoXunyuanExecute, SeededDecadeKeepsItsBooks) {
    // Registries 2 to 20 are nineteen people, who with the one already in the sect make twenty.
    for (int64_t r = 2; r < 21; ++r) add_member(r, 10 + static_cast<int>(r));
    record().set("enabled", true);
    // Every feature presented already, so no unlock holds the calendar.
    state().set(tasks::FEATURE_UNLOCK_SEEN_KEY, tasks::all_feature_ids());
    const int64_t tokens_before = state().get_int("aptitude_jade");
    for (int frame = 0; state().get_int("year") < 10; ++frame) {
        // Allows 21 frames for each of 120 months, so a calendar that stands still fails the test
        // instead of looping forever.
        ASSERT_LT(frame, 120 * 21) << "the calendar is held";
        ax::step(adapter);
        ASSERT_FALSE(state().has(ax::RESOLVING_KEY));
        for (const auto& [k, v] : record().get_dict("pending")) ASSERT_GE(v.as_int(0), 0) << k;
        shell::advance_world_clock(host, 0.5);
    }
    Array logs = record().get_array("logs");
    ASSERT_GT(logs.size(), 100u);
    int battles = 0;
    for (const Value& v : logs)
        for (const Value& st : v.as_dict().get_array("steps"))
            battles += st.as_dict().has("battle_won");
    EXPECT_GT(battles, 0) << "the decade holds duels";
    std::map<std::tuple<int64_t, int64_t, int64_t>, int> per_month;
    int64_t stock_moves = 0;
    for (const Value& v : logs) {
        Dict e = v.as_dict();
        const auto key =
            std::make_tuple(e.get_int("registry"), e.get_int("year"), e.get_int("month"));
        // The count for a person and month must be 1 when first raised; a second entry with the
        // same key would make it 2.
        EXPECT_EQ(++per_month[key], 1);
        for (const Value& row : e.get_array("resources")) {
            Dict r = row.as_dict();
            EXPECT_FALSE(r.get_string("resource") == "funds" &&
                         r.get_string("source") == "choice_cost")
                << e.get_string("template_id");
            // Rows marked pending_claim never reached the stock, as nothing is claimed in this
            // test. The remaining jade rows changed it directly and are added up for the balance
            // below.
            if (r.get_string("resource") == "aptitude_jade" && !r.get_bool("pending_claim", false))
                stock_moves += r.get_int("delta");
        }
    }
    // These sums treat the journal's length as the number of encounters played, which holds only
    // while it stays below its limit of 2000 entries.
    EXPECT_EQ(record().get_dict("summary").get_int("tokens"), static_cast<int64_t>(logs.size()));
    EXPECT_EQ(record().get_int("sequence"), static_cast<int64_t>(logs.size()));
    // Closing balance: the opening stock, less one token for each entry, plus the direct moves
    // summed above.
    EXPECT_EQ(state().get_int("aptitude_jade"),
              tokens_before - static_cast<int64_t>(logs.size()) + stock_moves);
    Dict payload = shell::game_save_payload(host, false);
    // CBOR writes text as plain bytes, so searching the encoded payload finds the key at any
    // depth, not only at the top level.
    EXPECT_EQ(encode_cbor(payload).find(ax::RESOLVING_KEY), std::string::npos);
}

}  // namespace
