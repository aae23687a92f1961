/*
 * Checks the facility rules that act on people: refining equipment, taking pills, and sitting in
 * caves for extra cultivation. The calls take the state and a roster, change both in place, and
 * return an empty string on success or the reason for a refusal. Persons are shared handles, so a
 * test can alter one after it has joined the roster and the next call sees it. Cave credit is
 * built up by checkpoints, each covering the stretch since the last one at the seats as they are
 * then, so a checkpoint has to come before a change of seats or level.
 */
#include <gtest/gtest.h>

#include "facilities/sect_facility_rules.h"
#include "facility_test_support.h"
#include "people/attribute_rules.h"
#include "people/cultivation_rules.h"

using namespace veltmar;
using namespace veltmar::facilities;
using namespace veltmar::facilities::testing;

namespace {

Dict people_cave(Dict& state, int i) {
    return state.get_dict("sect_facilities").get_array("caves").get_dict(i);
}

// Gives a person one piece of gear for each kind. refine looks for the piece by its kind, and a
// slot without one is refused.
Dict armed(int64_t no, int realm_index, std::initializer_list<const char*> kinds) {
    Dict p = person(no, realm_index);
    Array gear;
    for (const char* k : kinds)
        gear.push_back(Dict{{"name", "器"}, {"kind", k}, {"major_tier", 1}});
    p.set("equipment", gear);
    return p;
}

}  // namespace

// ---------------------------------------------------------------- refinement

TEST(Refinement, CapsAndRefusals) {
    Dict s = fresh_state(100000);
    ensure(s, FACILITY_T0);
    // Six sands for five stars: one is left over, so the sixth attempt is refused for the cap and
    // not for missing sand.
    give(s, "sand", 1, 6);
    Dict p = armed(2, 0, {"artifact", "armor"});
    Array roster{p};
    SeededRandom rng(1);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(refine(s, roster, "2", "artifact", rng, FACILITY_T0), "") << i;
    EXPECT_EQ(stars(p, "artifact"), 5);
    // The five prices add up to 2500, so 97500 remains. The refused attempts that follow are made
    // with sand and funds at hand.
    EXPECT_EQ(s.get_int("funds"), 100000 - (100 + 250 + 450 + 700 + 1000));
    EXPECT_EQ(refine(s, roster, "2", "artifact", rng, FACILITY_T0), "已达锻台或角色境界的淬灵上限");
    EXPECT_EQ(refine(s, roster, "9", "artifact", rng, FACILITY_T0), "角色或部位不存在");
    // "hat" is no slot at all and gets the same answer as an unknown person. "crown" further down
    // is a real slot without gear and gets a different one.
    EXPECT_EQ(refine(s, roster, "2", "hat", rng, FACILITY_T0), "角色或部位不存在");

    // A tier-8 smith: a person of realm 2 stops at ten stars, and armor needs realm 3.
    s.get_dict("sect_facilities").set("smith", 8);
    p.set("jianghu_level_index", 1);
    p.get_dict("facility_refinement").set("artifact", 10);
    EXPECT_EQ(refine(s, roster, "2", "artifact", rng, FACILITY_T0), "已达锻台或角色境界的淬灵上限");
    EXPECT_EQ(refine(s, roster, "2", "armor", rng, FACILITY_T0), "部位未解锁或尚无装备");
    EXPECT_EQ(refine(s, roster, "2", "crown", rng, FACILITY_T0), "部位未解锁或尚无装备");
    // An 11th star wants a tier-2 sand; tier-1 sands do not serve.
    p.set("jianghu_level_index", 2);
    EXPECT_EQ(refine(s, roster, "2", "artifact", rng, FACILITY_T0), "灵砂不足");
    give(s, "sand", 2, 1);
    s.set("funds", 9999);
    EXPECT_EQ(refine(s, roster, "2", "artifact", rng, FACILITY_T0), "灵石不足");
    // The refusal for lack of funds leaves the sand in place, so the price is checked before
    // anything is spent.
    EXPECT_EQ(material_count(s, "sand", 2), 1);
    // Stored stars read clamped.
    p.get_dict("facility_refinement").set("boots", 99);
    EXPECT_EQ(stars(p, "boots"), 40);
}

TEST(Refinement, SeededOutcomesAtTheSixteenthStar) {
    Dict s = fresh_state(0);
    ensure(s, FACILITY_T0).set("smith", 4);
    Dict p = armed(2, 3, {"artifact"});
    Array roster{p};
    SeededRandom rng(20260101);
    int ok = 0, kept = 0, dropped = 0;
    const int N = 3000;
    for (int i = 0; i < N; ++i) {
        // Each trial starts again at 15 stars with one sand and the exact price. Both must then
        // read 0 afterwards, and the outcomes stay independent of earlier trials.
        p.set("facility_refinement", Dict{{"artifact", 15}});
        give(s, "sand", 2, 1);
        s.set("funds", refine_gold(16));
        const std::string r = refine(s, roster, "2", "artifact", rng, FACILITY_T0);
        EXPECT_EQ(s.get_int("funds"), 0);
        EXPECT_EQ(material_count(s, "sand", 2), 0) << "the sand is spent whatever the outcome";
        if (r.empty()) {
            ++ok;
            EXPECT_EQ(stars(p, "artifact"), 16);
        } else if (r == "淬灵失败") {
            ++kept;
            EXPECT_EQ(stars(p, "artifact"), 15);
        } else {
            ASSERT_EQ(r, "淬灵失败，装备淬灵等级降低一级");
            ++dropped;
            EXPECT_EQ(stars(p, "artifact"), 14);
        }
    }
    // The tolerances are a little over three standard deviations. For 3000 trials at 0.48 one
    // deviation is about 0.009, and for the roughly 1560 failures at 0.10 it is about 0.008. The
    // seed is fixed, so the result is the same in each run.
    EXPECT_NEAR(ok / double(N), 0.48, 0.03);
    EXPECT_NEAR(dropped / double(kept + dropped), 0.10, 0.025);
    // Failed attempts are counted as well, so the metric equals the number of trials.
    EXPECT_EQ(s.get_dict("task_metrics").get_int("refinement_attempts"), N);

    // The same seed gives the same outcomes.
    SeededRandom a(5), b(5);
    // Deep copies, because plain handles would share one state and the second call would see what
    // the first had changed. Each side has its own generator, so the order in which the two
    // arguments are evaluated does not matter.
    Dict s2 = s.duplicate(true);
    Dict p2 = p.duplicate(true);
    Array roster2{p2};
    for (int i = 0; i < 20; ++i) {
        for (Dict* q : {&p, &p2}) q->set("facility_refinement", Dict{{"artifact", 15}});
        give(s, "sand", 2, 1);
        give(s2, "sand", 2, 1);
        s.set("funds", 20000);
        s2.set("funds", 20000);
        EXPECT_EQ(refine(s, roster, "2", "artifact", a, FACILITY_T0),
                  refine(s2, roster2, "2", "artifact", b, FACILITY_T0));
    }
    // Below the sixteenth star a failure never costs a star.
    int failures = 0;
    for (int i = 0; i < 200; ++i) {
        p.set("facility_refinement", Dict{{"artifact", 14}});
        give(s, "sand", 2, 1);
        s.set("funds", refine_gold(15));
        if (refine(s, roster, "2", "artifact", rng, FACILITY_T0) == "淬灵失败") {
            ++failures;
            EXPECT_EQ(stars(p, "artifact"), 14);
        }
    }
    // Makes sure that failures did occur, since the check inside the loop would otherwise pass
    // without having run.
    EXPECT_GT(failures, 0);
}

TEST(Refinement, BonusesOnlyForEquippedSlots) {
    // The crown has ten stars but no gear, so it adds no crit_chance. The martial_art slot counts
    // as filled through the martial_arts list and not through the equipment.
    Dict p = armed(2, 7, {"artifact", "accessory"});
    p.set("martial_arts", Array{Dict{{"category", "martial_art"}}});
    p.set("facility_refinement",
          Dict{{"crown", 10}, {"artifact", 5}, {"martial_art", 5}, {"accessory", 5}});
    Dict b = refinement_bonuses(p);
    EXPECT_FALSE(b.has("crit_chance"));
    EXPECT_DOUBLE_EQ(b.get_float("artifact_damage"), refine_value("artifact", 5));
    EXPECT_DOUBLE_EQ(b.get_float("health_value"), 2 * refine_value("martial_art", 5));
}

TEST(Refinement, ABattleOpponentsStarsAreFilledBeforeTheyAreRead) {
    // An opponent kept from an older balance (no version mark) gets its stars on first read,
    // so its bonuses count in battle; a sect member's stored stars are left as they are.
    Dict foe = armed(7, 3, {"artifact", "armor", "boots"});
    foe.set("battle_balance_seed", "foe-7");
    foe.set("jianghu_level_index", 3);
    int filled = 0;
    // Reading is what fills in the stars here: stars writes them, together with the version mark,
    // into the opponent it is given.
    for (const char* k : {"artifact", "armor", "boots"}) filled += stars(foe, k);
    EXPECT_GT(filled, 0);
    EXPECT_TRUE(foe.has("npc_refinement_version"));

    // A member recruited from an encounter keeps its seed, and its own stars.
    Dict member = armed(2, 3, {"artifact", "armor", "boots"});
    member.set("battle_balance_seed", "foe-7");
    member.set("jianghu_level_index", 3);
    member.set("facility_refinement", Dict{{"artifact", 3}});
    Array roster{member};
    Dict s = fresh_state();
    // The member has the same seed, realm and gear as the opponent. The sync must run before the
    // stars are read, as it settles that this person belongs to the sect and keeps the armor at 0
    // stars.
    sync_roster(s, roster, FACILITY_T0);
    EXPECT_EQ(stars(member, "artifact"), 3);
    EXPECT_EQ(stars(member, "armor"), 0);
    EXPECT_FALSE(member.has("npc_refinement_version"));
}

// ---------------------------------------------------------------- pills

TEST(Pills, TakingPillsWithinTheirCaps) {
    Dict s = fresh_state();
    ensure(s, FACILITY_T0);
    Dict p = person(2, 2);
    Array roster{p};
    // The keys are kind and tier, so this grants twelve pills of kind 1 tier 3 and a single one of
    // tier 2.
    ASSERT_TRUE(grant_pills(s, Dict{{"1:3", 12}, {"1:2", 1}}));
    PillUseResult r = use_pills(s, roster, "2", 1, 3, "", false, nullptr, FACILITY_T0);
    EXPECT_EQ(r.reason, "");
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(p.get_dict("facility_innate").get_int("comprehension"), 3);
    EXPECT_EQ(pill_count(s, 1, 3), 11);

    // Room below the cap decides the doses.
    const int64_t cap = people::base_attribute_cap(p);
    const int64_t now_value = people::base_attribute_value(p, "comprehension", nullptr);
    // Sets the value to 7 below the cap. A tier-3 dose adds 3, so two fit and the remaining room
    // of 1 cannot take a third: a dose is refused rather than partly wasted.
    p.set("comprehension", p.get_int("comprehension") + (cap - now_value) - 7);
    r = use_pills(s, roster, "2", 1, 3, "", true, nullptr, FACILITY_T0);
    EXPECT_EQ(r.count, 2);
    r = use_pills(s, roster, "2", 1, 3, "", true, nullptr, FACILITY_T0);
    EXPECT_EQ(r.reason, "先天属性上限不足以完整吸收此丹");
    // Counts the single dose from the start and the two taken in bulk; the refused one is not
    // added.
    EXPECT_EQ(p.get_dict("facility_pill_uses").get_int("1:3"), 3);

    // Realm, the ten-dose limit, counted per tier.
    Dict q = person(3, 1);
    roster.push_back(q);
    EXPECT_EQ(use_pills(s, roster, "3", 1, 3, "", false, nullptr, FACILITY_T0).reason,
              "当前境界不能服用此品丹药");
    q.set("jianghu_level_index", 2);
    // Ten doses of tier 3 block that tier alone. The tier-2 pill is still accepted, and the
    // attempt after it fails because just one had been granted.
    q.set("facility_pill_uses", Dict{{"1:3", 10}});
    EXPECT_EQ(use_pills(s, roster, "3", 1, 3, "", false, nullptr, FACILITY_T0).reason,
              "本角色该种该品丹药已服满十枚");
    EXPECT_EQ(use_pills(s, roster, "3", 1, 2, "", false, nullptr, FACILITY_T0).reason, "");
    EXPECT_EQ(use_pills(s, roster, "3", 1, 2, "", false, nullptr, FACILITY_T0).reason, "丹药不足");
    EXPECT_EQ(use_pills(s, roster, "3", 8, 2, "", false, nullptr, FACILITY_T0).reason,
              "丹药或角色无效");
    // The person is still at the ten-dose limit for this pill, yet the answer is about the entry,
    // so a chosen entry that is gone is reported before the limit.
    EXPECT_EQ(use_pills(s, roster, "3", 1, 3, "nope", false, nullptr, FACILITY_T0).reason,
              "该丹药已不在宝库");
}

TEST(Pills, LongevityForAllButTheLeaderAndTheChosenEntryFirst) {
    Dict s = fresh_state();
    Dict f = ensure(s, FACILITY_T0);
    Dict p = person(2, 0), leader = person(1, 0);
    leader.set("member_post", "掌门");
    Array roster{leader, p};
    ASSERT_TRUE(grant_pills(s, Dict{{"7:1", 15}}));
    EXPECT_EQ(use_pills(s, roster, "1", 7, 1, "", true, nullptr, FACILITY_T0).reason,
              "掌门无需服用延寿丹");
    PillUseResult r = use_pills(s, roster, "2", 7, 1, "", true, nullptr, FACILITY_T0);
    // All fifteen are taken, so the limit of ten doses does not apply to kind 7. Each adds 100,
    // which makes 1500.
    EXPECT_EQ(r.count, 15);
    EXPECT_EQ(p.get_int("facility_lifespan"), 1500);
    EXPECT_EQ(p.get_dict("facility_pill_uses").get_int("7:1"), 15);
    EXPECT_EQ(pill_count(s, 7, 1), 0);

    // The chosen entry goes first, then the older stock, then the rest from the last.
    ASSERT_TRUE(grant_pills(s, Dict{{"2:1", 3}}));
    // Older stock is kept as a plain count in the facilities, apart from the inventory entries.
    // With the three granted pills this makes four in total.
    f.get_dict("pills").set("2:1", 1);
    Array inv = s.get_array("inventory_items");
    // The grant put three separate entries at the end, so the third from last is the first of
    // them. Choosing it shows that the chosen entry is used, since the usual order starts from the
    // last.
    const Value first_id = inv.get_dict(inv.size() - 3).get("instance_id");
    r = use_pills(s, roster, "2", 2, 1, items::instance_id_text(first_id), false, nullptr,
                  FACILITY_T0);
    ASSERT_EQ(r.reason, "");
    bool first_left = false;
    for (const Value& v : s.get_array("inventory_items"))
        if (v.as_dict().get("instance_id") == first_id) first_left = true;
    EXPECT_FALSE(first_left);
    EXPECT_EQ(f.get_dict("pills").get_int("2:1"), 1);
    r = use_pills(s, roster, "2", 2, 1, "", false, nullptr, FACILITY_T0);
    EXPECT_EQ(f.get_dict("pills").get_int("2:1"), 0) << "the older stock before the treasury";
    // Of the four pills one chosen entry and the older one are gone, which leaves two in the
    // treasury.
    EXPECT_EQ(pill_count(s, 2, 1), 2);
}

TEST(Pills, CultivationPillsStopAtTheLastStep) {
    Dict s = fresh_state();
    ensure(s, FACILITY_T0);
    Dict p = person(2, 7);
    const int last = people::max_jianghu_small_level();
    // Starts 1000 short of the last step. One dose is not enough and two are, so a bulk use has to
    // look at the step again after each dose and stop early.
    p.set("martial_exp", people::cultivation_exp_for_step(last) - 1000);
    Array roster{p};
    ASSERT_LT(people::current_small_level(p), last);
    ASSERT_TRUE(grant_pills(s, Dict{{"0:1", 5}}));
    // The second dose reaches the last step: two are taken, three stay in the treasury.
    PillUseResult r = use_pills(s, roster, "2", 0, 1, "", true, nullptr, FACILITY_T0);
    EXPECT_EQ(r.reason, "");
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(pill_count(s, 0, 1), 3);
    EXPECT_EQ(p.get_dict("facility_pill_uses").get_int("0:1"), 2);
    EXPECT_EQ(people::current_small_level(p), last);
    // Three pills are still there, so the refusal comes from the full cultivation and not from
    // missing stock.
    EXPECT_EQ(use_pills(s, roster, "2", 0, 1, "", false, nullptr, FACILITY_T0).reason, "修行已满");
}

// ---------------------------------------------------------------- cave seats and credit

TEST(CaveCredit, MonthlyMultiplierFromTheCreditedStretches) {
    // The extra is the sum of seconds times the multiplier less one. A level-1 seat has 2.0, so
    // ten seconds give 10 and six give 6. With the upgrade at second 5 it is 5 * 1.0 + 5 * 1.2 =
    // 11, and the month's multiplier becomes 1 + 11 / 10 = 2.1.
    struct Case {
        const char* what;
        double seat_at;     // month second the person sits down
        double upgrade_at;  // month second cave 0 goes to level 2 (negative: never)
        double extra;
    } cases[] = {{"whole month", 0.0, -1.0, 10.0},
                 {"from second 4", 4.0, -1.0, 6.0},
                 {"upgraded at second 5", 0.0, 5.0, 11.0}};
    for (const Case& c : cases) {
        Dict s = fresh_state();
        ensure(s, FACILITY_T0);
        Dict p = person(2);
        Array roster{p};
        // Closes the stretch before the person sits down. Without it the first four seconds of the
        // second case would be credited as if the seat had been taken from the start.
        checkpoint(s, roster, c.seat_at);
        ASSERT_EQ(assign(s, roster, c.seat_at, 0, "2", FACILITY_T0), "");
        if (c.upgrade_at >= 0) {
            // The seconds so far must be booked while the cave is still at level 1, so the level
            // is changed only after this checkpoint.
            checkpoint(s, roster, c.upgrade_at);
            people_cave(s, 0).set("level", 2);
        }
        checkpoint(s, roster, CAVE_MONTH_SECONDS);
        Dict seg = s.get_dict("facility_cultivation_segment");
        EXPECT_NEAR(seg.get_dict("extra").get_float("2"), c.extra, 1e-9) << c.what;
        EXPECT_NEAR(monthly_multiplier(s, p, 10.0), 1.0 + c.extra / 10.0, 1e-9) << c.what;
        EXPECT_DOUBLE_EQ(monthly_multiplier(s, person(3), 10.0), 1.0);
    }
}

// The month's credit goes to each resident at the multiplier of the first seat naming them,
// none to an encounter figure in a seat nor to anyone unseated.
TEST(CaveCredit, TheCreditOfEachPersonIsTheirSeatsMultiplier) {
    Dict s = fresh_state();
    ensure(s, FACILITY_T0);
    Dict encounter = person(4);
    encounter.set("xunyuan_encounter", true);
    Array roster{person(2), person(3), encounter, person(5)};
    people_cave(s, 0).set("level", 1);
    people_cave(s, 0).set("residents", Array{"2"});
    people_cave(s, 1).set("level", 3);
    // Covers the odd entries in one list: a blank seat, a person already named in cave 0, and an
    // encounter figure. Person 5 sits nowhere.
    people_cave(s, 1).set("residents", Array{"", "3", "2", "4"});
    checkpoint(s, roster, 4.0);
    const Dict extra = s.get_dict("facility_cultivation_segment").get_dict("extra");
    for (const Value& v : roster) {
        const Dict p = v.as_dict();
        const std::string id = std::to_string(p.get_int("registry_no"));
        const double m = multiplier(s, p);
        EXPECT_NEAR(extra.get_float(id), m > 1.0 ? 4.0 * (m - 1.0) : 0.0, 1e-9) << id;
        // People without a bonus get no entry at all, not an entry of 0.
        EXPECT_EQ(extra.has(id), m > 1.0) << id;
    }
    // Person 2 is also named in the level-3 cave but keeps the lower rate of cave 0, because the
    // first seat that names them decides.
    EXPECT_GT(multiplier(s, roster.get_dict(1)), multiplier(s, roster.get_dict(0)));
}

TEST(CaveCredit, APausedClockCreditsNothingAndANewMonthStartsAfresh) {
    Dict s = fresh_state();
    ensure(s, FACILITY_T0);
    Dict p = person(2);
    Array roster{p};
    assign(s, roster, 0.0, 0, "2", FACILITY_T0);
    checkpoint(s, roster, 3.0);
    checkpoint(s, roster, 3.0);  // the timer stood still however long
    checkpoint(s, roster, 2.0);  // and never runs back
    EXPECT_NEAR(s.get_dict("facility_cultivation_segment").get_dict("extra").get_float("2"), 3.0,
                1e-9);
    // A new month changes the period from which the segment is built, so the 3 seconds already
    // credited are dropped and one second gives 1.0, not 4.0.
    s.set("month", 2);
    checkpoint(s, roster, 1.0);
    EXPECT_EQ(s.get_dict("facility_cultivation_segment").get_string("period"), "0:2");
    EXPECT_NEAR(s.get_dict("facility_cultivation_segment").get_dict("extra").get_float("2"), 1.0,
                1e-9);
    // Deceased and encounter figures have no multiplier even in a seat.
    Dict d = p.duplicate(true);
    d.set("deceased", true);
    EXPECT_DOUBLE_EQ(multiplier(s, d), 1.0);
    Dict e = p.duplicate(true);
    e.set("xunyuan_encounter", true);
    EXPECT_DOUBLE_EQ(multiplier(s, e), 1.0);
    EXPECT_DOUBLE_EQ(multiplier(s, p), 2.0);
}

TEST(CaveSeats, AssignMovesTogglesAndRefuses) {
    Dict s = fresh_state();
    Dict f = ensure(s, FACILITY_T0);
    Dict a = person(2, 1), b = person(3), c = person(4);
    Array roster{a, b, c};
    sync_roster(s, roster, FACILITY_T0);  // realm 2 opens cave 1
    people_cave(s, 0).set("level", 2);
    EXPECT_EQ(assign(s, roster, 0, 9, "2", FACILITY_T0), "洞天不存在");
    ASSERT_EQ(assign(s, roster, 0, 0, "2", FACILITY_T0), "");
    ASSERT_EQ(assign(s, roster, 0, 0, "3", FACILITY_T0), "");
    EXPECT_EQ(assign(s, roster, 0, 0, "4", FACILITY_T0), "洞天席位已满");
    ASSERT_EQ(assign(s, roster, 0, 1, "2", FACILITY_T0), "") << "moves from cave 0";
    // The seat left behind stays as a blank entry, so person 3 keeps the second seat and does not
    // slide into the first.
    EXPECT_EQ(people_cave(s, 0).get_array("residents"), (Array{"", "3"}));
    EXPECT_EQ(people_cave(s, 1).get_array("residents"), (Array{"2"}));
    ASSERT_EQ(assign(s, roster, 0, 1, "2", FACILITY_T0), "") << "the toggle removes";
    // Blanks at the end are dropped, so a cave whose last resident leaves has an empty list again.
    EXPECT_TRUE(people_cave(s, 1).get_array("residents").empty());

    // Seats count from 0, so a cave of level 2 has seats 0 and 1, and seat 2 is still locked.
    EXPECT_EQ(assign_seat(s, roster, 0, 0, 2, "4", FACILITY_T0), "席位尚未解锁");
    EXPECT_EQ(assign_seat(s, roster, 0, 0, 0, "77", FACILITY_T0), "角色已离宗或圆寂");
    ASSERT_EQ(assign_seat(s, roster, 0, 0, 0, "4", FACILITY_T0), "");
    ASSERT_EQ(assign_seat(s, roster, 0, 0, 1, "", FACILITY_T0), "")
        << "an empty id clears the seat";
    EXPECT_EQ(people_cave(s, 0).get_array("residents"), (Array{"4"}));

    // Unlike assign, choose_empty_seat moves nobody: it refuses a taken seat as well as a person
    // who already lives in a cave. A blank id gets the same refusal as a seated person.
    EXPECT_EQ(choose_empty_seat(s, roster, 0, 2, 0, "3", FACILITY_T0), "洞天尚未解锁");
    EXPECT_EQ(choose_empty_seat(s, roster, 0, 0, 0, "3", FACILITY_T0), "此席位已有弟子");
    EXPECT_EQ(choose_empty_seat(s, roster, 0, 1, 0, "4", FACILITY_T0), "该弟子已入驻洞天");
    EXPECT_EQ(choose_empty_seat(s, roster, 0, 1, 0, "", FACILITY_T0), "该弟子已入驻洞天");
    EXPECT_EQ(choose_empty_seat(s, roster, 0, 1, 1, "3", FACILITY_T0), "席位尚未解锁");
    EXPECT_EQ(choose_empty_seat(s, roster, 0, 1, 0, "3", FACILITY_T0), "");
    // The ids come cave by cave and by seat within a cave, with blank seats left out.
    EXPECT_EQ(assigned_ids(s), (std::vector<std::string>{"4", "3"}));
    (void)f;
}

TEST(CaveSeats, RefillAndPlans) {
    Dict s = fresh_state();
    ensure(s, FACILITY_T0);
    // The expected order shows the ranking: realm first, then the third argument, both from high
    // to low. So 4 with (1, 3) comes before 3 with (1, 0). Persons 2 and 5 are equal at (0, 5),
    // and 2, who stands earlier in the roster, goes first.
    Array roster{person(2, 0, 5), person(3, 1, 0), person(4, 1, 3), person(5, 0, 5),
                 person(6, 0, 1)};
    sync_roster(s, roster, FACILITY_T0);
    people_cave(s, 0).set("level", 3);
    EXPECT_EQ(auto_assign_cave(s, roster, 0, 3, FACILITY_T0), "请先开辟洞天");
    ASSERT_EQ(auto_assign_cave(s, roster, 0, 0, FACILITY_T0), "");
    EXPECT_EQ(people_cave(s, 0).get_array("residents"), (Array{"4", "3", "2"}));
    ASSERT_EQ(auto_assign_cave(s, roster, 0, 1, FACILITY_T0), "");
    EXPECT_EQ(people_cave(s, 1).get_array("residents"), (Array{"5"}))
        << "others stay where they are";

    std::vector<CavePlanRow> plan = auto_plan(s, roster, nullptr, FACILITY_T0);
    ASSERT_EQ(plan.size(), 4u) << "three seats in cave 0, one in cave 1";
    EXPECT_EQ(plan[0].cave, 0) << "the best seats first: 2.4 in cave 0, then 2.2";
    EXPECT_EQ(plan[3].cave, 1);
    EXPECT_EQ(plan, auto_plan(s, roster, nullptr, FACILITY_T0)) << "the same every call";
    ASSERT_EQ(apply_plan(s, roster, 0, plan, nullptr, FACILITY_T0), "");
    // The plan is compared with the seats as a set of people, so the check does not depend on the
    // order inside a cave.
    std::vector<std::string> seated = assigned_ids(s);
    EXPECT_EQ(seated.size(), 4u);
    for (const CavePlanRow& row : plan)
        EXPECT_NE(std::find(seated.begin(), seated.end(), row.id), seated.end());
    // A changed sect makes the preview stale.
    roster.get_dict(4).set("deceased", true);
    roster.get_dict(3).set("deceased", true);
    std::vector<CavePlanRow> fresh = auto_plan(s, roster, nullptr, FACILITY_T0);
    roster.get_dict(2).set("deceased", true);
    EXPECT_EQ(apply_plan(s, roster, 0, fresh, nullptr, FACILITY_T0),
              "角色或洞天已有变化，请重新预览");
}
