// The ranking world as a whole: creation under any budget, the month numbers, ensure with
// its one-call and staged forms, the migrations of old records, and six hundred months of
// the world's course.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "core/record_io.h"
#include "tianji/tianji_catalog.h"
#include "tianji/tianji_system_rules.h"
#include "tianji_test_host.h"

namespace veltmar::tianji {
namespace {

using testing::TianjiTestHost;

Dict created(TianjiTestHost& host, TianjiSystem& system, int64_t seed, int64_t budget,
             int* calls = nullptr) {
    system.begin_world_creation(seed, 0, 0);
    int n = 1;
    size_t last_index = 0;
    while (!system.step_world_creation(budget)) {
        // Every call while jobs remain makes at least one actor.
        if (last_index < system.creation_job_count()) {
            EXPECT_GT(system.creation_index(), last_index);
        }
        last_index = system.creation_index();
        ++n;
    }
    if (calls) *calls = n;
    system.publish_created_world();
    return host.state().get_dict("tianji");
}

// The month the rebuilds play at, and the world a state without one is made there.
constexpr int64_t REBUILD_MONTH = 37;
Dict made_at_rebuild_month(TianjiTestHost& host) {
    host.set_month(REBUILD_MONTH);
    TianjiSystem made(&host);
    EXPECT_TRUE(made.ensure());
    return host.state().get_dict("tianji");
}

// What `fn` writes to stderr.
template <class Fn>
std::string stderr_of(Fn&& fn) {
    ::testing::internal::CaptureStderr();
    fn();
    return ::testing::internal::GetCapturedStderr();
}

TEST(TianjiWorld, ANewWorldHasItsSectsGroupsAndFreeCultivators) {
    TianjiTestHost host;
    TianjiSystem system(&host);
    const Dict world = created(host, system, 20250101, 6000);
    EXPECT_EQ(world.get_int("version"), 11);
    EXPECT_EQ(world.get_int("month"), 0);
    EXPECT_EQ(world.get_int("anchor"), 0);
    EXPECT_EQ(world.get_int("settled"), 0);
    EXPECT_TRUE(world.get_dict("pending").empty());
    const Array sects = world.get_array("sects");
    ASSERT_EQ(sects.size(), 49u);
    std::map<int64_t, int> groups;
    std::map<int64_t, int> members;
    for (const Value& v : world.get_array("actors")) members[v.as_dict().get_int("sect")]++;
    const int founding[5] = {48, 36, 24, 16, 8};
    for (size_t i = 0; i < sects.size(); ++i) {
        const Dict s = sects.get_dict(static_cast<int64_t>(i));
        EXPECT_EQ(s.get_int("icon"), static_cast<int64_t>(i) + 1);
        EXPECT_EQ(s.get_string("name"), sect_name(static_cast<int>(i) + 1));
        EXPECT_EQ(s.get_string("id"), sect_id(static_cast<int>(i) + 1));
        const int64_t g = s.get_int("group");
        ++groups[g];
        const int64_t count = members[s.get_int("icon")];
        EXPECT_GE(count, founding[g]) << i;
        EXPECT_LE(count, founding[g] + 4) << i;
        // The serial was raised when the reserve was set up.
        EXPECT_GE(s.get_int("serial"), 1000);
        EXPECT_TRUE(world.get_dict("reserves").has(std::to_string(i + 1)));
    }
    EXPECT_EQ(groups[0], 3);
    EXPECT_EQ(groups[1], 2);
    EXPECT_EQ(groups[2], 5);
    EXPECT_EQ(groups[3], 13);
    EXPECT_EQ(groups[4], 26);
    int free = 0;
    for (const Value& v : world.get_array("actors")) {
        const Dict a = v.as_dict();
        if (a.get_int("sect") != -1) continue;
        ++free;
        EXPECT_EQ(a.get_int("group"), a.get_int("slot") < 6 ? 3 : 4);
        EXPECT_EQ(a.get_bool("champion"), a.get_int("slot") < 6);
    }
    EXPECT_EQ(free, 64);
    // The third holder of free slot 7, the first head of sect 12.
    EXPECT_EQ(system.make_actor(-1, 4, 7, 2, 0, false).get_string("id"), "-1:7:2");
    bool head = false;
    for (const Value& v : world.get_array("actors"))
        head = head || v.as_dict().get_string("id") == "12:0:0";
    EXPECT_TRUE(head);
}

TEST(TianjiWorld, OneSeedGivesOneWorldUnderEveryBudget) {
    std::string first;
    // The first makes the world in one call, unbudgeted.
    constexpr int64_t WHOLE = int64_t{1} << 40;
    for (int64_t budget : {WHOLE, int64_t{1}, int64_t{500}, int64_t{2000}, int64_t{6000}}) {
        TianjiTestHost host;
        TianjiSystem system(&host);
        int calls = 0;
        const Dict world = created(host, system, 77, budget, &calls);
        const std::string text = to_json(Value(world));
        if (first.empty())
            first = text;
        else
            EXPECT_EQ(text, first) << budget;
        // A budget of one microsecond makes one actor a call.
        if (budget == 1) {
            EXPECT_GE(calls, static_cast<int>(world.get_array("actors").size()));
        }
        if (budget == WHOLE) {
            EXPECT_EQ(calls, 1);
        }
    }
    TianjiTestHost host;
    TianjiSystem system(&host);
    EXPECT_NE(to_json(Value(created(host, system, 78, 6000))), first);
}

TEST(TianjiWorld, ABudgetStopsWhenWhatIsLeftWouldNotHoldAnItemLikeTheLast) {
    TianjiTestHost host;
    host.tick = 0;
    auto at = [&host](int64_t usec) {
        host.clock = usec;
        return &host;
    };
    platform::FrameBudget even = call_budget(at(0), 1000);
    at(300);
    EXPECT_TRUE(even.may_go_on_for_another());  // 300 used, 300 more fit
    at(600);
    EXPECT_TRUE(even.may_go_on_for_another());
    at(900);
    EXPECT_FALSE(even.may_go_on_for_another());  // another 300 would end at 1200
    platform::FrameBudget uneven = call_budget(at(0), 1000);
    at(100);
    EXPECT_TRUE(uneven.may_go_on_for_another());
    at(800);
    EXPECT_FALSE(uneven.may_go_on_for_another());  // a 700 item leaves too little for its like
    platform::FrameBudget cheap = call_budget(at(0), 1000);
    for (int64_t t = 50; t <= 900; t += 50) {
        at(t);
        EXPECT_TRUE(cheap.may_go_on_for_another()) << t;
    }
    at(950);
    EXPECT_FALSE(cheap.may_go_on_for_another());
}

TEST(TianjiWorld, MonthNumbers) {
    EXPECT_EQ(TianjiSystem::month_of(Dict{{"year", 0}, {"month", 1}}), 0);
    EXPECT_EQ(TianjiSystem::month_of(Dict{{"year", 10}, {"month", 1}}), 120);
    EXPECT_EQ(TianjiSystem::month_of(Dict{{"year", 3}, {"month", 12}}), 47);
    EXPECT_EQ(TianjiSystem::month_of(Dict{{"year", 0}, {"month", 0}}), 0);
    EXPECT_EQ(TianjiSystem::month_of(Dict{{"year", -2}, {"month", 5}}), 0);
}

TEST(TianjiWorld, EnsureLeavesACurrentWorldAndMakesAMissingOneFromTheSect) {
    TianjiTestHost host;
    host.set_month(37);
    TianjiSystem system(&host);
    // A loaded game without a world: seeded from the sect name and the roster, anchored at
    // the current month.
    ASSERT_TRUE(system.ensure());
    const Dict world = host.state().get_dict("tianji");
    EXPECT_EQ(world.get_int("version"), 11);
    EXPECT_EQ(world.get_int("month"), 37);
    EXPECT_EQ(world.get_int("anchor"), 37);
    EXPECT_EQ(system.next_settlement_month(), 157);
    EXPECT_EQ(world.get_array("sects").size(), 49u);
    const int64_t seed = world.get_int("seed");
    // Checking a current world, as every load does, changes nothing: not the state, the world
    // or its lists (what was built for the sect as it stood, the main view built ahead, stays
    // current).
    auto versions = [&] {
        return std::vector<uint64_t>{host.state().version(), world.version(),
                                     world.get_array("sects").version(),
                                     world.get_array("actors").version()};
    };
    const std::vector<uint64_t> before = versions();
    EXPECT_FALSE(system.ensure());
    EXPECT_TRUE(host.state().get_dict("tianji").same(world));
    EXPECT_EQ(versions(), before);

    // The same sect name and roster give the same seed; another name another.
    TianjiTestHost twin;
    twin.game.roster.leader = host.game.roster.leader.duplicate(true);
    twin.set_month(90);
    TianjiSystem twin_system(&twin);
    twin_system.ensure();
    EXPECT_EQ(twin.state().get_dict("tianji").get_int("seed"), seed);
    twin.state().set("sect_name", "紫云宗");
    twin.state().set("tianji", Dict());
    twin_system.ensure();
    EXPECT_NE(twin.state().get_dict("tianji").get_int("seed"), seed);
}

// A world whose parts do not hold together (a list gone, of the wrong kind, or pointing at
// nothing) is made anew behind the loading screen, as a missing one is, and the log says
// why; before, it loaded as a world of no persons and stayed so.
TEST(TianjiWorld, AWorldWhosePartsDoNotHoldTogetherIsRebuiltLikeAMissingOne) {
    TianjiTestHost fresh;
    const Dict intact = made_at_rebuild_month(fresh);
    const std::string intact_json = to_json(Value(intact));
    ASSERT_EQ(world_fault(intact), "");

    struct Case {
        const char* what;
        std::function<void(Dict)> damage;
    };
    auto actor = [](Dict w, int i) { return w.get_array("actors").get_dict(i); };
    auto sect = [](Dict w, int i) { return w.get_array("sects").get_dict(i); };
    const std::vector<Case> cases = {
        {"no persons", [](Dict w) { w.erase("actors"); }},
        {"persons null", [](Dict w) { w.set("actors", Value()); }},
        {"persons a number", [](Dict w) { w.set("actors", 5); }},
        {"persons a text", [](Dict w) { w.set("actors", "actors"); }},
        {"persons a flag", [](Dict w) { w.set("actors", true); }},
        {"persons a record",
         [](Dict w) {
             w.set("actors", Dict{{"0", Dict()}});
         }},
        {"persons an empty list", [](Dict w) { w.set("actors", Array()); }},
        {"persons numbers",
         [](Dict w) {
             w.set("actors", Array{1, 2, 3});
         }},
        {"a person a list", [](Dict w) { w.get_array("actors").set(4, Array()); }},
        {"a person without id", [&](Dict w) { actor(w, 3).erase("id"); }},
        {"a person with a number for id", [&](Dict w) { actor(w, 3).set("id", 7); }},
        {"a person with an empty id", [&](Dict w) { actor(w, 3).set("id", ""); }},
        {"two persons of one id",
         [&](Dict w) { actor(w, 3).set("id", actor(w, 4).get_string("id")); }},
        {"a person without sect", [&](Dict w) { actor(w, 9).erase("sect"); }},
        {"a person's sect a text", [&](Dict w) { actor(w, 9).set("sect", "1"); }},
        {"a person of no sect in the world", [&](Dict w) { actor(w, 9).set("sect", 999); }},
        {"a person without slot", [&](Dict w) { actor(w, 9).erase("slot"); }},
        {"no sects", [](Dict w) { w.erase("sects"); }},
        {"sects a text", [](Dict w) { w.set("sects", "sects"); }},
        {"sects an empty list", [](Dict w) { w.set("sects", Array()); }},
        {"a sect a number", [](Dict w) { w.get_array("sects").set(2, 5); }},
        {"a sect without icon", [&](Dict w) { sect(w, 2).erase("icon"); }},
        {"two sects of one icon", [&](Dict w) { sect(w, 2).set("icon", 1); }},
        {"version a text", [](Dict w) { w.set("version", "11"); }},
        {"no seed", [](Dict w) { w.erase("seed"); }},
        {"month a list", [](Dict w) { w.set("month", Array()); }},
        {"pending a number", [](Dict w) { w.set("pending", 3); }},
        {"own gain a list", [](Dict w) { w.set("own_gain", Array()); }},
        {"reserves a text", [](Dict w) { w.set("reserves", "reserves"); }},
        {"a sect's reserve gone", [](Dict w) { w.get_dict("reserves").erase("3"); }},
        {"anchor a text", [](Dict w) { w.set("anchor", "37"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TianjiTestHost host;
        host.set_month(REBUILD_MONTH);
        Dict damaged = intact.duplicate(true);
        c.damage(damaged);
        host.state().set("tianji", damaged);
        TianjiSystem system(&host);
        const std::string log = stderr_of([&] {
            ASSERT_TRUE(system.begin_staged_ensure());
            while (!system.step_staged_ensure(6000)) {
            }
        });
        EXPECT_NE(log.find("the ranking world in the save is rebuilt"), std::string::npos) << log;
        // The world a missing one would have been: the same seed, month and persons.
        EXPECT_EQ(to_json(Value(host.state().get_dict("tianji"))), intact_json);
        EXPECT_FALSE(system.ensure()) << "current once rebuilt";
    }

    // A world that holds together is left as it is.
    TianjiTestHost kept;
    kept.set_month(REBUILD_MONTH);
    kept.state().set("tianji", intact.duplicate(true));
    TianjiSystem system(&kept);
    EXPECT_FALSE(system.begin_staged_ensure());
    EXPECT_EQ(to_json(Value(kept.state().get_dict("tianji"))), intact_json);
}

// A ranking part of the save that is no world at all (a text, a number, a list, an empty
// record), or whose numbers lie outside their ranges (a negative month, an unknown version),
// is made anew as a missing one is, and the log says why; a state without the part has no
// world yet and is made without a word.
TEST(TianjiWorld, APartThatIsNoWorldOrOutOfRangeIsRebuiltAndTheLogSaysWhy) {
    TianjiTestHost fresh;
    const Dict intact = made_at_rebuild_month(fresh);
    const std::string intact_json = to_json(Value(intact));
    auto damaged = [&](const char* key, Value v) {
        Dict w = intact.duplicate(true);
        w.set(key, v);
        return Value(w);
    };
    const std::pair<const char*, Value> parts[] = {
        {"a text", Value("tianji")},
        {"a number", Value(11)},
        {"a list", Value(Array{1, 2})},
        {"null", Value()},
        {"an empty record", Value(Dict())},
        {"month negative", damaged("month", -5)},
        {"anchor negative", damaged("anchor", -120)},
        {"settled negative", damaged("settled", -3)},
        {"seed zero", damaged("seed", 0)},
        {"version zero", damaged("version", 0)},
        {"version unknown", damaged("version", TIANJI_VERSION + 1)}};
    for (const auto& [what, part] : parts) {
        SCOPED_TRACE(what);
        TianjiTestHost host;
        host.set_month(REBUILD_MONTH);
        host.state().set("tianji", part);
        TianjiSystem system(&host);
        // The creation is staged as for a missing world; one is carried out to the end.
        const std::string log = stderr_of([&] { ASSERT_TRUE(system.begin_staged_ensure()); });
        EXPECT_NE(log.find("the ranking world in the save is rebuilt"), std::string::npos) << log;
        EXPECT_GT(system.staged_ensure_total(), 900u);
        if (&part != &parts[0].second) continue;
        while (!system.step_staged_ensure(6000)) {
        }
        EXPECT_EQ(to_json(Value(host.state().get_dict("tianji"))), intact_json);
    }
    TianjiTestHost missing;
    missing.state().erase("tianji");
    EXPECT_EQ(stderr_of([&] { made_at_rebuild_month(missing); }), "");
    EXPECT_EQ(to_json(Value(missing.state().get_dict("tianji"))), intact_json);
}

// A world that holds together but whose pending rewards or experience tally name what is not
// there (a board the ranking has not, a resource its board never pays, no amount, a person
// not of the sect) keeps everything else: only those parts go, the log says why, and the
// mended record is saved.
TEST(TianjiWorld, RewardsAndTalliesNamingWhatIsNotThereAreMended) {
    TianjiTestHost host;
    Dict world = made_at_rebuild_month(host);
    const std::string own = std::to_string(host.game.roster.leader.get_int("registry_no", 0));
    world.set("pending",
              Dict{{"sect", Dict{{"rewards", Dict{{"aptitude_jade", 300}, {"funds", 30000}}},
                                 {"cycles", 1},
                                 {"rank", 1},
                                 {"name", ""}}},
                   {"person",
                    Dict{{"rewards",
                          Dict{{"aptitude_jade", 240}, {"funds", 99999}, {"recruit_jade", "many"}}},
                         {"cycles", 1},
                         {"rank", 2}}},
                   {"realm", Dict{{"rewards", Dict{{"formation_stone", -30}}}, {"cycles", 1}}},
                   {"treasure", Dict{{"rewards", Dict{{"aptitude_jade", 50}}}, {"cycles", 1}}}});
    // A person's number only in its own text: not padded, nor followed by more.
    world.set("own_gain",
              Dict{{own, 1200}, {"99999", 5000}, {"abc", 7}, {"0" + own, 9}, {own + "x", 4}});
    const Dict before = world.duplicate(true);

    TianjiSystem system(&host);
    const std::string log = stderr_of([&] {
        EXPECT_FALSE(system.begin_staged_ensure()) << "a current world needs no staged work";
    });
    EXPECT_NE(log.find("the ranking world in the save is repaired"), std::string::npos) << log;
    EXPECT_NE(log.find("treasure"), std::string::npos) << log;
    EXPECT_NE(log.find("99999"), std::string::npos) << log;
    EXPECT_TRUE(system.needs_save);

    const Dict mended = host.state().get_dict("tianji");
    EXPECT_EQ(mended.get_dict("pending").get_dict("sect"),
              before.get_dict("pending").get_dict("sect"));
    EXPECT_EQ(to_json(Value(mended.get_dict("pending").get_dict("person").get_dict("rewards"))),
              to_json(Value(Dict{{"aptitude_jade", 240}})));
    EXPECT_EQ(mended.get_dict("pending").get_dict("person").get_int("rank"), 2);
    EXPECT_FALSE(mended.get_dict("pending").has("realm"));
    EXPECT_FALSE(mended.get_dict("pending").has("treasure"));
    EXPECT_EQ(to_json(Value(mended.get_dict("own_gain"))), to_json(Value(Dict{{own, 1200}})));
    // Everything else is as it was, and the mended world is current.
    Dict rest = mended.duplicate(true), rest_before = before.duplicate(true);
    for (Dict* d : {&rest, &rest_before}) {
        d->erase("pending");
        d->erase("own_gain");
    }
    EXPECT_EQ(to_json(Value(rest)), to_json(Value(rest_before)));
    EXPECT_EQ(stderr_of([&] { EXPECT_FALSE(system.ensure()); }), "");

    // Through the one-call form the mend is a change the host saves.
    TianjiTestHost other;
    other.set_month(REBUILD_MONTH);
    Dict copy = before.duplicate(true);
    copy.set("own_gain", Dict{{"99999", 5000}});
    copy.set("pending", Dict());
    other.state().set("tianji", copy);
    TianjiSystem one_call(&other);
    EXPECT_NE(stderr_of([&] { EXPECT_TRUE(one_call.ensure()); }), "");
    EXPECT_TRUE(other.state().get_dict("tianji").get_dict("own_gain").empty());
}

TEST(TianjiWorld, TheStagedEnsureBuildsTheSameWorldBehindTheLoadingScreen) {
    TianjiTestHost one_call;
    one_call.set_month(25);
    TianjiSystem a(&one_call);
    a.ensure();
    TianjiTestHost staged;
    staged.game.roster.leader = one_call.game.roster.leader.duplicate(true);
    staged.set_month(25);
    TianjiSystem b(&staged);
    ASSERT_TRUE(b.begin_staged_ensure());
    EXPECT_TRUE(staged.state().get_dict("tianji").empty());  // nothing seen until published
    int steps = 0;
    while (!b.step_staged_ensure(6000)) ++steps;
    EXPECT_GT(steps, 1);
    EXPECT_EQ(to_json(Value(staged.state().get_dict("tianji"))),
              to_json(Value(one_call.state().get_dict("tianji"))));
    EXPECT_FALSE(b.ensure());
    EXPECT_FALSE(b.begin_staged_ensure());
}

// A world saved before the calendar existed: three sects, old reserve members carried as
// actors (slot 1000 and above), nothing of reserves, profiles or stories.
const char* V2_WORLD = R"({
 "version": 2, "seed": 4242, "anchor": 0, "month": 36, "settled": 0,
 "sects": [
  {"id": "flying_sword_01", "icon": 1, "name": "飞剑宗", "group": 4, "grade": 0, "serial": 9, "next_event": 40},
  {"id": "daoyuan_24", "icon": 24, "name": "道源宗", "group": 0, "grade": 7, "serial": 50, "next_event": 50},
  {"id": "tianji_sect_30", "icon": 30, "name": "九华宗", "group": 2, "grade": 4, "serial": 26, "next_event": 44}],
 "actors": [
  {"id": "1:0:0", "sect": 1, "group": 4, "slot": 0, "generation": 0, "step": 3, "progress": 10, "age_months": 400, "power": 900},
  {"id": "1:1:0", "sect": 1, "group": 4, "slot": 1, "generation": 0, "step": 2, "progress": 5, "age_months": 300, "power": 700},
  {"id": "1:1000:0", "sect": 1, "group": 4, "slot": 1000, "generation": 0, "step": 12, "progress": 0, "age_months": 700, "power": 1500},
  {"id": "1:1001:0", "sect": 1, "group": 4, "slot": 1001, "generation": 0, "step": 1, "progress": 0, "age_months": 260, "power": 0},
  {"id": "24:0:0", "sect": 24, "group": 0, "slot": 0, "generation": 0, "step": 120, "progress": 0, "age_months": 6000, "power": 90000},
  {"id": "24:1:1", "sect": 24, "group": 0, "slot": 1, "generation": 1, "step": 100, "progress": 40, "age_months": 3000, "power": 50000},
  {"id": "30:2:0", "sect": 30, "slot": 2, "generation": 0, "step": 20, "progress": 1, "age_months": 900, "power": 4000},
  {"id": "-1:0:0", "sect": -1, "group": 3, "slot": 0, "generation": 0, "step": 140, "progress": 0, "age_months": 5000, "power": 70000},
  {"id": "-1:9:0", "sect": -1, "group": 4, "slot": 9, "generation": 0, "step": 0, "progress": 0, "age_months": 230, "power": 300}],
 "pending": {}, "own_gain": {"1": 55}
})";

// A version 9 world: reserves exist; talent and rate are of an older rule.
const char* V9_WORLD = R"({
 "version": 9, "seed": 99, "anchor": 12, "month": 60, "settled": 0,
 "sects": [
  {"id": "flying_sword_01", "icon": 1, "name": "飞剑宗", "group": 4, "grade": 0, "serial": 1000, "next_event": 70}],
 "reserves": {"1": {"count": 5, "anchor_count": 5, "anchor_power": 9000, "anchor_month": 12,
                    "anchor_mean": 1800.0, "realms": [0, 5, 0, 0, 0, 0, 0, 0],
                    "distribution_month": 60, "anchor_composition": 1.03}},
 "actors": [
  {"id": "1:0:0", "sect": 1, "group": 4, "slot": 0, "generation": 0, "step": 14, "progress": 33,
   "rate": 9.0, "talent": 3, "factor": 1.2, "phase_end": 70, "wait": -1, "gear": 1, "gain": 12,
   "age_months": 640, "power": 12345, "base_power": 12345, "champion": true, "cohort": 1,
   "foundation_month": 60, "events": [[0, "入世", 3]], "history_begin": -400,
   "backstory": [[-200, "历练", 0]], "lifespan_months": 1600, "front_training": 0},
  {"id": "-1:6:0", "sect": -1, "group": 4, "slot": 6, "generation": 0, "step": 40, "progress": 7,
   "rate": 0.2, "talent": 0, "factor": 0.8, "phase_end": 66, "wait": 3, "gear": 0, "gain": 4,
   "age_months": 1000, "power": 555, "base_power": 555, "champion": false, "cohort": 0,
   "foundation_month": 60, "events": [[0, "入世", 30]], "history_begin": -100,
   "backstory": [], "lifespan_months": 3000, "front_training": 0}],
 "pending": {"sect": {"rewards": {"aptitude_jade": 50}, "cycles": 1, "rank": 21, "name": ""}},
 "own_gain": {}
})";

Dict parse(const char* text) {
    RecordResult r = parse_json(text);
    EXPECT_TRUE(r.ok) << r.reason;
    return r.value.as_dict();
}

TEST(TianjiWorld, AVersionTwoWorldIsPlacedOnTheCalendarAndMigratedToEleven) {
    TianjiTestHost host;
    host.set_month(40);
    host.state().set("tianji", parse(V2_WORLD));
    TianjiSystem system(&host);
    ASSERT_TRUE(system.ensure());
    const Dict world = host.state().get_dict("tianji");
    EXPECT_EQ(world.get_int("version"), 11);
    EXPECT_EQ(world.get_int("month"), 36);
    ASSERT_TRUE(world.get("reserves").is_dict());
    for (const char* icon : {"1", "24", "30"})
        EXPECT_TRUE(world.get_dict("reserves").has(icon)) << icon;
    EXPECT_EQ(world.get_dict("own_gain").get_int("1"), 55);
    const Calendar& cal = system.curve();
    std::set<std::string> ids;
    for (const Value& v : world.get_array("actors")) {
        const Dict a = v.as_dict();
        ids.insert(a.get_string("id"));
        // Every kept actor is on the calendar at the world's month, recalibrated, with a story.
        const GrowthProfile p = system.growth_profile(
            static_cast<int>(a.get_int("sect")), static_cast<int>(a.get_int("group")),
            static_cast<int>(a.get_int("slot")), a.get_string("id"));
        Dict placed;
        system.apply_calendar_experience(placed,
                                         system.calendar_experience(p, a.get_string("id"), 36));
        EXPECT_EQ(a.get_int("step"), placed.get_int("step")) << a.get_string("id");
        EXPECT_LT(a.get_int("progress"), cal[static_cast<size_t>(a.get_int("step"))].required);
        const Array events = a.get_array("events");
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.get_array(static_cast<int64_t>(events.size()) - 1).get_string(1),
                  "榜录校准");
        EXPECT_TRUE(a.get("backstory").is_array()) << a.get_string("id");
        EXPECT_EQ(a.get_int("foundation_month"), 36);
        EXPECT_GT(a.get_int("power"), 0);
        EXPECT_EQ(a.get_int("group"), a.get_string("id") == "30:2:0" ? 2 : a.get_int("group"));
    }
    // The founders and free cultivators stay actors; the old reserve members are protected
    // here (fewer than thirty actors in all), so they stay too.
    for (const char* id : {"1:0:0", "1:1:0", "24:0:0", "24:1:1", "30:2:0", "-1:0:0", "-1:9:0"})
        EXPECT_TRUE(ids.count(id)) << id;
    EXPECT_FALSE(system.ensure());
}

TEST(TianjiWorld, AVersionNineWorldKeepsItsStepsAndAgesAndRedoesTalentRateAndPower) {
    TianjiTestHost host;
    host.set_month(60);
    host.state().set("tianji", parse(V9_WORLD));
    TianjiSystem system(&host);
    ASSERT_TRUE(system.ensure());
    const Dict world = host.state().get_dict("tianji");
    EXPECT_EQ(world.get_int("version"), 11);
    EXPECT_EQ(world.get_dict("pending").get_dict("sect").get_int("rank"), 21);
    const Array actors = world.get_array("actors");
    ASSERT_EQ(actors.size(), 2u);
    const Dict head = actors.get_dict(0);
    EXPECT_EQ(head.get_int("step"), 14);
    EXPECT_EQ(head.get_int("progress"), 33);
    EXPECT_EQ(head.get_int("age_months"), 640);
    const GrowthProfile p = system.growth_profile(1, 4, 0, "1:0:0");
    EXPECT_EQ(head.get_float("rate"), p.rate);
    EXPECT_EQ(head.get_int("talent"), p.talent);
    EXPECT_NE(head.get_int("power"), 12345);
    const Dict free = actors.get_dict(1);
    EXPECT_EQ(free.get_int("step"), 40);
    EXPECT_EQ(free.get_int("wait"), 3);
    EXPECT_EQ(free.get_int("age_months"), 1000);
    EXPECT_EQ(world.get_dict("reserves").get_dict("1").get_int("count"), 5);
}

TEST(TianjiWorld, SixHundredMonthsOfTheWorld) {
    TianjiTestHost host;
    TianjiSystem system(&host);
    created(host, system, 31337, 6000);
    const Calendar& cal = system.curve();
    std::vector<std::pair<int64_t, int64_t>> places;
    for (const Value& v : host.state().get_dict("tianji").get_array("actors"))
        places.emplace_back(v.as_dict().get_int("sect"), v.as_dict().get_int("slot"));
    int64_t settled = 0;
    int successors = 0;
    for (int64_t month = 1; month <= 600; ++month) {
        // Now and then one of them reaches the end of its years.
        if (month % 100 == 50) {
            Dict old = host.state().get_dict("tianji").get_array("actors").get_dict(month);
            old.set("age_months", old.get_int("lifespan_months") + 1200);
        }
        host.set_month(month);
        while (host.state().get_dict("tianji").get_int("month") < month)
            system.step_monthly_update(2000);
        const Dict world = host.state().get_dict("tianji");
        // A world that lived on still holds together: a load would not rebuild it.
        if (month % 100 == 0) {
            ASSERT_EQ(world_fault(world), "") << month;
        }
        const Array actors = world.get_array("actors");
        ASSERT_EQ(actors.size(), places.size());
        int stars[9] = {};
        for (size_t i = 0; i < actors.size(); ++i) {
            const Dict a = actors.get_dict(static_cast<int64_t>(i));
            const int64_t step = a.get_int("step");
            ASSERT_GE(step, 0);
            ASSERT_LE(step, 218);
            // Below the step's experience, but for an actor held at a gate, whose surplus
            // carries over once its wait runs out.
            if (a.get_int("progress") >= cal[static_cast<size_t>(step)].required) {
                ASSERT_GT(a.get_int("wait"), 0) << a.get_string("id");
                ASSERT_TRUE(step == 8 || (step > 8 && (step - 8) % 10 == 0)) << step;
            }
            ASSERT_EQ(a.get_int("sect"), places[i].first);
            ASSERT_EQ(a.get_int("slot"), places[i].second);
            const int64_t s = a.get_int("front_training");
            ASSERT_TRUE(s == 0 || s == 4 || s == 6 || s == 8);
            ++stars[s];
            if (month == 600 && a.get_int("generation") > 0) ++successors;
        }
        ASSERT_EQ(stars[8], 5) << month;
        ASSERT_EQ(stars[6], 5) << month;
        ASSERT_EQ(stars[4], 10) << month;
        if (month % 120 == 0) ++settled;
        ASSERT_EQ(world.get_int("settled"), settled) << month;
        ASSERT_EQ(system.next_settlement_month(), (settled + 1) * 120);
    }
    EXPECT_GT(successors, 0);
    EXPECT_LE(system.detail_cache_size(), places.size() + 64);
}

}  // namespace
}  // namespace veltmar::tianji
