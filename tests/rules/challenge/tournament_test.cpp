/*
 * Checks the tournament rules beneath the flow: the record kept in the state, the calendar,
 * rewards, opponents and their training. schedule fills the current and the next event, and
 * complete closes the current one and moves the next up. make_run builds the whole bracket and the
 * player's team in advance, and prepare_round sets up each round from them. Random results are
 * tested by repeating a seed or identity, which must give equal records, and by counting over many
 * draws.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "challenge/tournament_rules.h"
#include "challenge/tournament_training_rules.h"
#include "core/random.h"
#include "rules/battle/battle_test_host.h"

using namespace veltmar;
using namespace veltmar::challenge;
using battle_test::TestBattleHost;

namespace {

using T = TournamentSystem;

// The names and full health of a team (the side shields add their own keys to fighters).
std::vector<std::string> roll_call(const Array& team) {
    std::vector<std::string> out;
    for (const Value& v : team) {
        Dict f = v.as_dict();
        out.push_back(f.get_string("name") + "/" + std::to_string(f.get_int("max_hp", 0)) + "/" +
                      std::to_string(f.get_int("hp", 0)));
    }
    return out;
}

Dict date(int64_t year, int64_t month = 3, int64_t day = 7) {
    return Dict{{"year", year}, {"month", month}, {"day", day}};
}

// Realm, seed and id are free; the rest is fixed at tier 0, so two events that differ only in seed
// must differ in their brackets for that reason alone.
Dict solo_event(int64_t realm, int64_t seed, int64_t id = 1) {
    return Dict{{"id", id}, {"type", "solo"}, {"realm", realm}, {"year", 40},         {"month", 1},
                {"day", 1}, {"tier", 0},      {"seed", seed},   {"status", "preview"}};
}

}  // namespace

TEST(TournamentRecord, CreatedAndMigrated) {
    Dict state = date(50);
    // Asking for the record creates it in the state if there is none, so a new game needs no setup
    // step.
    Dict fresh = T::data(state);
    EXPECT_EQ(fresh.get_int("version", 0), 4);
    EXPECT_TRUE(fresh.get_dict("event").empty());
    EXPECT_TRUE(fresh.get_dict("next_event").empty());
    EXPECT_TRUE(fresh.get_dict("active").empty());
    // Realm 0 is a real realm, so -1 marks that no solo event has been held.
    EXPECT_EQ(fresh.get_int("last_realm", 0), -1);
    EXPECT_FALSE(T::due(state));

    // An old record whose event lies 30 years ahead is pulled to 12 years; the next event
    // keeps its gap, clamped to 12.
    Dict old = date(50);
    old.set("tournament",
            Dict{{"version", 1},
                 {"event", Dict{{"type", "solo"}, {"year", 80}, {"month", 1}, {"day", 1}}},
                 {"next_event", Dict{{"type", "team"}, {"year", 100}, {"month", 1}, {"day", 1}}},
                 {"active", Dict()}});
    // From year 50 the event may lie at most 12 years ahead, so 80 becomes 62. The old gap of 100
    // - 80 = 20 is cut to 12, which puts the next event at 62 + 12 = 74.
    Dict migrated = T::data(old);
    EXPECT_EQ(migrated.get_int("version", 0), 4);
    EXPECT_EQ(migrated.get_dict("event").get_int("year", 0), 62);
    EXPECT_EQ(migrated.get_dict("next_event").get_int("year", 0), 74);
    EXPECT_EQ(migrated.get_dict("next_event").get_int("tier", -1), 0);
}

TEST(TournamentRecord, TiersTitlesAndDates) {
    struct Case {
        int64_t year, tier;
    } cases[] = {{0, 0}, {100, 0}, {101, 1}, {500, 1}, {501, 2}, {1000, 2}, {2000, 3}, {2001, 4}};
    for (const Case& c : cases) EXPECT_EQ(T::tier(c.year), c.tier) << c.year;
    EXPECT_EQ(T::title(Dict{{"type", "team"}}), "万宗镇世大典");
    EXPECT_EQ(T::title(solo_event(3, 1)), "元婴天极大典");
    EXPECT_EQ(T::title(solo_event(12, 1)), "大乘诸天大典");
    EXPECT_EQ(T::date_number(Dict()), 0);
    // Years have 360 days and months 30, with month and day counted from zero: year 2, month 3,
    // day 4 gives 720 + 60 + 3 = 783.
    EXPECT_EQ(T::date_number(date(2, 3, 4)), 2 * 360 + 60 + 3);
    // Due on the event's own day, not the day before.
    Dict state = date(10, 5, 2);
    T::data(state).set("event", Dict{{"year", 10}, {"month", 5}, {"day", 3}});
    EXPECT_FALSE(T::due(state));
    state.set("day", 3);
    EXPECT_TRUE(T::due(state));
}

TEST(TournamentSchedule, AcrossDatesSameSeedSameCalendar) {
    // Plays 30 events from one seed. Each pass schedules, checks the pair of events, moves the
    // year to the event and completes it, so the event scheduled as next becomes the current one
    // in the following pass.
    auto run_calendar = [](uint64_t seed) {
        Dict state = date(20, 4, 9);
        SeededRandom rng(seed);
        std::vector<Dict> held;
        EXPECT_TRUE(T::schedule(state, {}, rng).empty());  // nobody to send: nothing
        for (int i = 0; i < 30; ++i) {
            Dict event = T::schedule(state, {0, 1, 2}, rng);
            Dict record = T::data(state);
            Dict next = record.get_dict("next_event");
            EXPECT_EQ(next.get_int("id", 0), event.get_int("id", 0) + 1);
            int64_t gap = next.get_int("year", 0) - event.get_int("year", 0);
            EXPECT_GE(gap, 6);
            EXPECT_LE(gap, 12);
            // Only the year is moved on, so events keep the month and day of the starting date.
            EXPECT_EQ(event.get_int("month", 0), 4);
            EXPECT_EQ(event.get_int("day", 0), 9);
            // The tier follows the year the event is held in, not the year it was scheduled.
            EXPECT_EQ(event.get_int("tier", -1), T::tier(event.get_int("year", 0)));
            EXPECT_GE(event.get_int("seed", -1), 0);
            EXPECT_LE(event.get_int("seed", -1), int64_t{0xffffffff});
            // Copied deeply, so that later changes to the record cannot alter the events kept for
            // comparison.
            held.push_back(event.duplicate(true));
            state.set("year", event.get_int("year", 0));
            T::complete(state);
        }
        return held;
    };
    std::vector<Dict> a = run_calendar(99), b = run_calendar(99), c = run_calendar(100);
    ASSERT_EQ(a.size(), b.size());
    bool differs = false;
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_TRUE(a[i] == b[i]) << i;
        // One differing event is enough: two seeds may agree on some of them.
        differs = differs || !(a[i] == c[i]);
    }
    EXPECT_TRUE(differs);
    // Never two team events running; never a fourth solo event in a row.
    int streak = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        bool team = a[i].get_string("type") == "team";
        if (i > 0 && a[i - 1].get_string("type") == "team") {
            EXPECT_FALSE(team) << i;
        }
        // Solo, solo, solo, team counts 1, 2, 3, 0, so a fourth solo in a row would reach 4 and
        // fail.
        streak = team ? 0 : streak + 1;
        EXPECT_LE(streak, 3) << i;
    }
}

TEST(TournamentSchedule, SoloRealmWeights) {
    // Realms 0, 3 and 5 with the last solo at 5 weigh 10, 10 and 25.
    SeededRandom rng(5);
    std::map<int64_t, int> counts;
    int solos = 0;
    for (int i = 0; i < 6000; ++i) {
        // A new record for each draw keeps the streak and the last realm fixed, so every draw has
        // the same odds. Scheduling in sequence would shift them.
        Dict record{
            {"serial", 0}, {"last_type", "solo"}, {"personal_streak", 0}, {"last_realm", 5}};
        Dict e = T::generate_event(date(10), record, {0, 3, 5}, rng);
        if (e.get_string("type") != "solo") continue;
        ++solos;
        ++counts[e.get_int("realm", -1)];
    }
    // Enough solo events are needed for the tolerance to hold: with 3000 of them a share of 25/45
    // has a standard deviation of about 0.009, well below 0.03.
    ASSERT_GT(solos, 3000);
    EXPECT_NEAR(counts[0] / double(solos), 10.0 / 45.0, 0.03);
    EXPECT_NEAR(counts[3] / double(solos), 10.0 / 45.0, 0.03);
    EXPECT_NEAR(counts[5] / double(solos), 25.0 / 45.0, 0.03);
    EXPECT_EQ(counts.size(), 3u);
}

TEST(TournamentRun, RewardsAndMemberSpecs) {
    Dict team2{{"type", "team"}, {"tier", 2}};
    Dict one = T::rewards(team2, 1);
    EXPECT_EQ(one.get_int("funds", 0), 2250000);
    EXPECT_EQ(one.get_int("recruit_jade", 0), 54);
    EXPECT_EQ(one.get_int("formation_stone", 0), 675);
    EXPECT_EQ(one.get_int("aptitude_jade", 0), 432);
    EXPECT_EQ(T::rewards(solo_event(0, 1), 0).get_int("funds", 0), 6000);
    EXPECT_EQ(T::rewards(solo_event(7, 1), 3).get_int("aptitude_jade", 0), 464);
    // Nine wins are more than three rounds can give; the call must still return an amount.
    EXPECT_EQ(T::rewards(solo_event(7, 1), 9).get_int("funds", 0), 8000000);

    // Rounds and slots count from zero, so round 2 is the final. In the tier 0 final, slot 1 has
    // sub 17 while both ends, slots 0 and 9, have 29: strength does not simply rise along the
    // slots.
    struct Case {
        Dict event;
        int64_t round, slot, realm, sub;
    } cases[] = {
        {solo_event(0, 1), 2, 0, 0, 8},
        {solo_event(5, 1), 0, 0, 5, 12},
        {Dict{{"type", "team"}, {"tier", 0}}, 2, 1, 1, 17},
        {Dict{{"type", "team"}, {"tier", 0}}, 2, 0, 1, 29},
        {Dict{{"type", "team"}, {"tier", 0}}, 2, 9, 1, 29},
        {Dict{{"type", "team"}, {"tier", 0}}, 0, 0, 1, 23},
        {Dict{{"type", "team"}, {"tier", 1}}, 1, 0, 3, 5},
        {Dict{{"type", "team"}, {"tier", 1}}, 1, 5, 2, 25},
        {Dict{{"type", "team"}, {"tier", 3}}, 2, 7, 7, 9},
        {Dict{{"type", "team"}, {"tier", 3}}, 2, 8, 6, 29},
        // Tier 4 final: 49 members, 7 leaders at the end.
        {Dict{{"type", "team"}, {"tier", 4}}, 2, 42, 6, 29},
        {Dict{{"type", "team"}, {"tier", 4}}, 2, 41, 7, 29},
    };
    for (const Case& c : cases) {
        auto [realm, sub] = T::enemy_spec(c.event, c.round, c.slot);
        EXPECT_EQ(realm, c.realm) << c.round << "/" << c.slot;
        EXPECT_EQ(sub, c.sub) << c.round << "/" << c.slot;
    }
}

TEST(TournamentRun, SameEventSameBracketAndRoundsRestoreTheTeam) {
    TestBattleHost host;
    Array entrants{battle_test::make_person(1, 2, 10, 200)};
    Dict event = solo_event(2, 424242);
    Dict a = T::make_run(host, event, entrants);
    // The same host is used again, so the bracket must not depend on anything the first call left
    // there.
    Dict b = T::make_run(host, event, entrants);
    // Eight places less the player's own make seven opponents: four for the first round, two for
    // the second and one for the final. The player meets those at indices 0, 4 and 6.
    ASSERT_EQ(a.get_array("tournament_opponents").size(), 7u);
    EXPECT_TRUE(a.get_array("tournament_opponents") == b.get_array("tournament_opponents"));
    Dict other = T::make_run(host, solo_event(2, 7), entrants);
    EXPECT_FALSE(a.get_array("tournament_opponents") == other.get_array("tournament_opponents"));

    EXPECT_TRUE(a.get_bool("tournament"));
    EXPECT_EQ(a.get_int("max_stages", 0), 3);
    EXPECT_TRUE(a.get_bool("hide_formations"));
    EXPECT_EQ(a.get_string("battle_subtitle"), "八强赛  第1/3战");
    Dict opponent0 = a.get_array("tournament_opponents")[0].as_dict();
    EXPECT_EQ(opponent0.get_dict("rival").get_string("id"), "tournament_1_0");
    EXPECT_EQ(opponent0.get_array("fighters").size(), 1u);
    EXPECT_EQ(roll_call(a.get_array("enemy_team")), roll_call(opponent0.get_array("fighters")));

    // The round's fighters are hurt; the next round starts from the built team.
    Dict hurt = a.get_array("player_team")[0].as_dict();
    // This handle shares the run's fighter, so the team really goes into the next round hurt. The
    // roll call includes current health and would show it.
    hurt.set("hp", 1);
    // A wave left over from the finished round must be removed, or the new round would look as if
    // it were already under way.
    a.set("tournament_wave", 4);
    T::prepare_round(host, a, 1);
    EXPECT_EQ(a.get_string("stage_name"), "半决赛");
    EXPECT_EQ(a.get_string("battle_subtitle"), "半决赛  第2/3战");
    EXPECT_FALSE(a.has("tournament_wave"));
    EXPECT_EQ(roll_call(a.get_array("player_team")), roll_call(a.get_array("frozen_player_team")));
    EXPECT_EQ(roll_call(a.get_array("enemy_team")),
              roll_call(a.get_array("tournament_opponents")[4].as_dict().get_array("fighters")));
}

TEST(TournamentRun, TeamEventBuildsFormationOpponents) {
    TestBattleHost host;
    Array entrants{battle_test::make_person(1, 1, 20, 150),
                   battle_test::make_person(2, 1, 12, 140)};
    Dict event{{"id", 3}, {"type", "team"}, {"realm", 1}, {"year", 60}, {"tier", 0}, {"seed", 5}};
    Dict run = T::make_run(host, event, entrants);
    EXPECT_TRUE(run.get_bool("player_uses_formation"));
    EXPECT_EQ(run.get_array("enemy_team").size(), 5u);
    Array opponents = run.get_array("tournament_opponents");
    EXPECT_EQ(opponents[6].as_dict().get_array("fighters").size(), 10u);
    // Index 6 is the final's opponent, with ten fighters against the five met in the first round.
    EXPECT_EQ(opponents[6].as_dict().get_dict("rival").get_int("formation_level", 0), 40);
    // A shield of zero is valid; the default of -1 only catches a missing value.
    EXPECT_GE(run.get_float("enemy_formation_shield_percent", -1.0), 0.0);
}

TEST(TournamentTraining, QualityRollsAndDeterminism) {
    // In round 0 the rolls 0 to 9999 split into 20 for quality 3, 100 for quality 2, 600 for
    // quality 1 and the rest for 0. By round 2 the limits are wider: 99 still gives 3, and 2999
    // still gives 1.
    struct Case {
        int64_t roll, round;
        int quality;
    } cases[] = {{0, 0, 3},   {19, 0, 3},   {20, 0, 2}, {119, 0, 2}, {120, 0, 1},  {719, 0, 1},
                 {720, 0, 0}, {9999, 0, 0}, {99, 2, 3}, {100, 2, 2}, {3000, 2, 0}, {2999, 2, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(TournamentTraining::quality_from_roll(c.roll, c.round), c.quality) << c.roll;
    EXPECT_EQ(TournamentTraining::solo_final_band(14), 0);
    EXPECT_EQ(TournamentTraining::solo_final_band(15), 1);
    EXPECT_EQ(TournamentTraining::solo_final_band(85), 3);

    TestBattleHost host;
    // apply writes into the person, so each call starts from a new one. Equal identity and round
    // must then lead to an equal result.
    auto trained = [&](const std::string& identity, int64_t round) {
        Dict p = battle_test::make_person(-1000, 3, 12);
        p.set("talent_archetype", "duelist");
        TournamentTraining::apply(host, p, round, identity);
        return p;
    };
    Dict a = trained("9|1|0", 1), b = trained("9|1|0", 1);
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.get_int("tournament_quality", -1), TournamentTraining::quality_for("9|1|0", 1));
    EXPECT_EQ(a.get_array("traits").size(), 4u);
    EXPECT_FALSE(a.get_array("equipment").empty());
    double p = TournamentTraining::power(host, a);
    // The power must lie in the range stored with the person; the small factors only allow for
    // floating-point rounding.
    EXPECT_LE(p, a.get_float("tournament_power_max", 0.0) * 1.0001);
    EXPECT_GE(p, a.get_float("tournament_power_min", 0.0) * 0.9999 - 1e-9 * p);
}

TEST(TournamentTraining, SoloFinalistAtOrdinaryQualityIsBisected) {
    TestBattleHost host;
    // Find identities whose final roll is ordinary; those never take the reference build.
    int seen = 0;
    // Identities are tried until two have quality 0 in the final round. The search is the same on
    // every run, since quality depends only on identity and round.
    for (int i = 0; i < 40 && seen < 2; ++i) {
        std::string id = "77|6|" + std::to_string(i);
        if (TournamentTraining::quality_for(id, 2) != 0) continue;
        ++seen;
        Dict p = battle_test::make_person(-1000, 2, 29);
        TournamentTraining::apply(host, p, 2, id, true);
        EXPECT_TRUE(p.has("tournament_final_band")) << id;
        EXPECT_EQ(p.get_string("tournament_build_seed"), id);
        // An empty refinement is accepted only if a positive target was recorded; having neither
        // fails.
        EXPECT_FALSE(p.get_dict("facility_refinement").empty() &&
                     p.get_float("tournament_final_target", 0.0) <= 0.0);
    }
    // Without this check the test would pass without testing anything if no ordinary identity
    // turned up.
    EXPECT_EQ(seen, 2);
}
