// World actors and their persons: the growth profile's fixed cases, making founders and
// successors, the person cache and its rebuild from the same identity, posts, talents,
// dharma, front-runner training, the life story and the items of a world person.

#include <gtest/gtest.h>

#include <set>

#include "core/utf8.h"
#include "people/cultivation_rules.h"
#include "people/spirit_root_rules.h"
#include "tianji/tianji_equipment_rules.h"
#include "tianji/tianji_innate_rules.h"
#include "tianji/tianji_story_rules.h"
#include "tianji/tianji_system_rules.h"
#include "tianji/tianji_talent_rules.h"
#include "tianji_test_host.h"

namespace veltmar::tianji {
namespace {

using testing::TianjiTestHost;

// A system with a staged world of a seed (no actors made), so that rolls and the calendar
// are there.
struct Staged {
    // The host must stay declared before the system: members are initialised in order of
    // declaration, and the system is given the host's address.
    TianjiTestHost host;
    TianjiSystem system{&host};
    // The identity test spells this default out in its "2024|" prefix, so a new default seed has
    // to be changed there as well.
    explicit Staged(int64_t seed = 2024) { system.begin_world_creation(seed, 0, 0); }
};

TEST(TianjiActors, FoundersStartAtTheirStartStepAndSuccessorsArriveLater) {
    Staged s;
    const Calendar& cal = s.system.curve();
    // The id joins the first, third and fourth arguments (12, 0 and 0 give "12:0:0"). The second
    // argument, 4, is not part of it, so two actors that differ only there would share an id.
    const Dict founder = s.system.make_actor(12, 4, 0, 0, 0, true);
    EXPECT_EQ(founder.get_string("id"), "12:0:0");
    // The profile is asked for again from the same numbers and id. The test relies on this giving
    // the very profile make_actor used.
    const GrowthProfile p = s.system.growth_profile(12, 4, 0, "12:0:0");
    // At month 0 the calendar experience is the headstart: the start step itself.
    EXPECT_DOUBLE_EQ(cal[static_cast<size_t>(founder.get_int("step"))].months, p.headstart);
    EXPECT_EQ(founder.get_int("progress"), 0);
    // The age in months is the start age, held to ten twelfths of the lifespan but with that limit
    // no lower than 216 months (18 years). The division drops the remainder: a lifespan of 1205
    // months gives 100 x 10 = 1000.
    EXPECT_EQ(
        founder.get_int("age_months"),
        std::min<int64_t>(p.start_age * 12,
                          std::max<int64_t>(216, founder.get_int("lifespan_months") / 12 * 10)));
    // A recorded event is a triple of month, kind and step, and a founder begins with just the one
    // for its arrival.
    EXPECT_EQ(founder.get_array("events"), (Array{Array{0, "入世", founder.get_int("step")}}));
    EXPECT_TRUE(founder.get_bool("champion"));
    EXPECT_GT(founder.get_int("power"), 0);
    EXPECT_GT(founder.get_int("base_power"), 0);

    // A successor at month 1200: 65 to 90 per cent of the calendar experience, start age
    // plus forty years.
    const Dict next = s.system.make_actor(-1, 4, 9, 3, 1200, false);
    const GrowthProfile q = s.system.growth_profile(-1, 4, 9, "-1:9:3");
    const double full = s.system.calendar_experience(q, "-1:9:3", 1200);
    // These empty records only receive the steps that 65 and 90 per cent of the experience lead
    // to. The successor's own share is not known here, so its step is checked against both ends,
    // which may be the same step.
    Dict low, high;
    s.system.apply_calendar_experience(low, full * 0.65);
    s.system.apply_calendar_experience(high, full * 0.90);
    EXPECT_GE(next.get_int("step"), low.get_int("step"));
    EXPECT_LE(next.get_int("step"), high.get_int("step"));
    // The 480 are forty years of twelve months. They are added before the limit is applied, so a
    // successor with a short life can still end at the limit.
    EXPECT_EQ(next.get_int("age_months"),
              std::min<int64_t>(q.start_age * 12 + 480,
                                std::max<int64_t>(216, next.get_int("lifespan_months") / 12 * 10)));
}

TEST(TianjiActors, GrowthProfilesOfTheFixedSlots) {
    Staged s;
    // Cohorts: the old ancestor of a great sect, its core, its young; free cultivators.
    EXPECT_EQ(s.system.growth_profile(24, 0, 0, "24:0:0").cohort, 2);
    // The pairs sit on either side of a boundary to catch a shift by one: slot 8 is still core and
    // slot 9 is young in sect 24, while in sect 5 the change falls between slots 1 and 2.
    EXPECT_EQ(s.system.growth_profile(24, 0, 8, "24:8:0").cohort, 1);
    EXPECT_EQ(s.system.growth_profile(24, 0, 9, "24:9:0").cohort, 0);
    EXPECT_EQ(s.system.growth_profile(5, 4, 1, "5:1:0").cohort, 1);
    EXPECT_EQ(s.system.growth_profile(5, 4, 2, "5:2:0").cohort, 0);
    EXPECT_EQ(s.system.growth_profile(-1, 3, 5, "-1:5:0").cohort, 1);
    EXPECT_EQ(s.system.growth_profile(-1, 4, 6, "-1:6:0").cohort, 0);
    // The three slots after the core of sects 20 to 26 have fixed talents.
    EXPECT_EQ(s.system.growth_profile(26, 0, 9, "26:9:0").talent, 3);
    EXPECT_EQ(s.system.growth_profile(26, 0, 10, "26:10:0").talent, 2);
    EXPECT_EQ(s.system.growth_profile(24, 0, 9, "24:9:0").talent, 2);
    EXPECT_EQ(s.system.growth_profile(20, 2, 5, "20:5:0").talent, 1);
    EXPECT_EQ(s.system.growth_profile(20, 2, 7, "20:7:0").talent, 1);
    // A reserve proxy: cohort 1, talent 0, never the head.
    const GrowthProfile proxy = s.system.growth_profile(3, 4, 1000, "reserve:3:0");
    // The proxy is known by its own form of id, "reserve:3:0", and not by the usual sect, slot and
    // generation triple.
    EXPECT_EQ(proxy.cohort, 1);
    EXPECT_EQ(proxy.talent, 0);
    EXPECT_FALSE(proxy.champion);
    EXPECT_GE(proxy.start_age, 50);
    EXPECT_LE(proxy.start_age, 150);
    // Every rate is at least the floor's 0.1 x 0.95.
    for (int slot = 0; slot < 40; ++slot)
        EXPECT_GE(s.system.growth_profile(25, 0, slot, "25:" + std::to_string(slot) + ":0").rate,
                  0.095);
}

TEST(TianjiActors, APersonIsCachedAndRebuiltFromTheSameIdentity) {
    Staged s;
    Dict actor = s.system.make_actor(7, 4, 3, 0, 0, true);
    Dict a = s.system.person_for(actor, true);
    // Two calls for an unchanged actor must give one shared record. Code that wants to alter a
    // person should therefore duplicate it first, as the item test below does.
    Dict b = s.system.person_for(actor, true);
    EXPECT_TRUE(a.same(b));
    EXPECT_EQ(a.get_string("tianji_id"), "7:3:0");
    EXPECT_EQ(a.get_int("registry_no"), -1);
    EXPECT_EQ(a.get_string("registry_label"), "无");
    EXPECT_TRUE(a.get_bool("xunyuan_encounter"));
    EXPECT_EQ(a.get_string("battle_balance_context"), "tianji");
    EXPECT_EQ(a.get_string("tianji_sect"), "玄雷宗");
    EXPECT_EQ(a.get_string("xunyuan_affiliation"), "玄雷宗");
    EXPECT_EQ(a.get_string("sect_id"), sect_id(7));
    EXPECT_FALSE(a.get_string("portrait_card_path").empty());
    EXPECT_TRUE(a.has("tianji_monthly_exp"));
    EXPECT_FALSE(a.get_array("experiences").empty());
    EXPECT_FALSE(a.get_array("stats").empty());
    const std::string name = a.get_string("name");
    const std::string gender = a.get_string("gender");
    const size_t cached = s.system.detail_cache_size();

    // The step moves but the id does not. Name and gender come from rolls on the id, so they must
    // survive the rebuild, while the realm has to follow the new step.
    actor.set("step", actor.get_int("step") + 1);
    actor.set("power", 0);
    Dict c = s.system.person_for(actor, false);
    EXPECT_FALSE(c.same(a));
    EXPECT_EQ(c.get_string("name"), name);
    EXPECT_EQ(c.get_string("gender"), gender);
    EXPECT_EQ(s.system.detail_cache_size(), cached);  // the old record left the cache
    EXPECT_EQ(c.get_int("jianghu_level_index"),
              people::cultivation_indices_from_step(actor.get_int("step")).realm);
}

TEST(TianjiActors, PostsTalentNamesAndNames) {
    Staged s;
    const Dict head = s.system.person_for(s.system.make_actor(9, 4, 0, 0, 0, true), false);
    EXPECT_EQ(head.get_string("member_post"), "掌门");
    const Dict elder = s.system.person_for(s.system.make_actor(9, 4, 1, 0, 0, true), false);
    EXPECT_EQ(elder.get_string("member_post"), "长老");
    const Dict young = s.system.person_for(s.system.make_actor(9, 4, 5, 0, 0, true), false);
    // Slot 5 lies beyond the core, which for a sect of this group ends at slot 1 in the cohort
    // checks above.
    EXPECT_EQ(young.get_string("member_post"), "弟子");
    // Slot 0 would be the head in a sect, so it shows that having no sect decides the post before
    // the slot does. Slots below 6 are made with group 3 and later ones with group 4, as in the
    // cohort checks.
    for (int slot : {0, 3, 40}) {
        const Dict free =
            s.system.person_for(s.system.make_actor(-1, slot < 6 ? 3 : 4, slot, 0, 0, true), false);
        EXPECT_EQ(free.get_string("member_post"), "散修");
        EXPECT_EQ(free.get_string("tianji_sect"), "散修");
        EXPECT_EQ(free.get_string("sect_id"), "");
    }
    // The talent title is the higher of the actor's class and its innate grade's.
    for (int slot = 0; slot < 16; ++slot) {
        Dict actor = s.system.make_actor(26, 0, slot, 0, 0, true);
        const Dict p = s.system.person_for(actor, false);
        const int grade = s.system.innate_profile(actor)->grade;
        // Maps innate grades 0 to 4 to talent classes, so a further grade would need another entry
        // here. An actor of class 1 with grade 3 maps to 2, and the higher of the two, 2, picks
        // the title.
        const int by_grade = std::vector<int>{0, 1, 1, 2, 3}[static_cast<size_t>(grade)];
        const int cls = std::max<int>(static_cast<int>(actor.get_int("talent")), by_grade);
        EXPECT_EQ(p.get_string("tianji_talent"), catalog().talent_names[static_cast<size_t>(cls)])
            << slot;
        // Two or three characters: a surname and a given name.
        EXPECT_GE(p.get_string("name").size(), 6u);
    }
}

// A new person's identity comes from the world rolls of its id: surname and given name from
// the tables (a reserve member takes the first character of its given name and the second of
// another), gender by the parity of its identity hash, its spirit root and lifespan factor;
// a reserve member is 执事 exactly when its office roll is 0.
TEST(TianjiActors, IdentityOfANewPersonFromTheRolls) {
    Staged s;
    const TianjiCatalog& c = catalog();
    int stewards = 0, disciples = 0;
    std::vector<std::pair<int, int>> people = {{12, 0}, {12, 4}, {-1, 7}, {30, 9}};
    // Sixty reserve members are added because only an office roll of 0 makes a steward, and a
    // handful of people might contain none.
    for (int slot = RESERVE_SLOT; slot < RESERVE_SLOT + 60; ++slot) people.push_back({5, slot});
    for (const auto& [sect, slot] : people) {
        const Dict actor = s.system.make_actor(sect, sect < 0 ? 4 : 2, slot, 0, 0, true);
        const std::string id = actor.get_string("id");
        SCOPED_TRACE(id);
        const Dict p = s.system.person_for(actor, false);
        // The label is part of what a roll depends on, so these strings must match the ones the
        // system uses exactly. A changed label would give existing people other names.
        const std::string surname =
            c.surnames[static_cast<size_t>(s.system.event_roll(id, "surname", 0, 25))];
        const std::string given =
            c.given[static_cast<size_t>(s.system.event_roll(id, "given", 0, 40))];
        if (slot < RESERVE_SLOT) {
            EXPECT_EQ(p.get_string("name"), surname + given);
        } else {
            // With given names AB and CD the reserve member is called by the surname, then A, then
            // D. The cuts count characters and not bytes, since each of these characters takes
            // several bytes.
            const std::string second =
                c.given[static_cast<size_t>(s.system.event_roll(id, "second_given_v7", 0, 40))];
            EXPECT_EQ(p.get_string("name"),
                      surname + utf8_substr(given, 0, 1) + utf8_substr(second, 1, 1));
            const bool steward = s.system.event_roll(id, "member_office_v7", 0, 10) == 0;
            EXPECT_EQ(p.get_string("member_post"), steward ? "执事" : "弟子");
            (steward ? stewards : disciples) += 1;
        }
        // The hash runs over seed and id together, so the same id may have another gender in a
        // world of another seed.
        const std::string identity = "2024|" + id;  // the staged world's seed
        EXPECT_EQ(p.get_string("gender"),
                  TianjiSystem::identity_hash(identity) % 2 == 0 ? "女" : "男");
        const int64_t root = s.system.event_roll(id, "root", 0, 5);
        EXPECT_EQ(p.get_int("mentorship_index"), root);
        EXPECT_EQ(p.get_string("mentorship"),
                  std::string(people::MENTORSHIP_TIERS[static_cast<size_t>(root)]));
        // The factor runs up from 0.94 in steps of a hundredth: a roll of 6 gives 0.94 + 0.06 =
        // 1.00.
        EXPECT_DOUBLE_EQ(
            p.get_float("lifespan_factor"),
            0.94 + static_cast<double>(s.system.event_roll(id, "lifespan", 0, 13)) / 100.0);
    }
    // Both counts must be above zero, or one of the two posts would have gone unchecked without
    // any failure.
    EXPECT_GT(stewards, 0);
    EXPECT_GT(disciples, 0);
}

// Front-runner stars add to every refinement entry of the person, up to (realm + 1) x 5.
TEST(TianjiActors, FrontRunnerStarsRaiseRefinementUpToTheRealmCap) {
    Staged s;
    int capped = 0, raised = 0;
    // Step 3 is in realm 0, where the cap is 5, and step 120 in realm 4, where it is 25. At the
    // low cap a base of 0 with 8 stars stops at 5, while 4 stars give 4.
    for (int step : {3, 120}) {
        Dict actor = s.system.make_actor(-1, 4, 40, 0, 0, true);
        actor.set("step", step);
        actor.set("power", 0);
        // A deep copy keeps the untrained values fixed while the same actor is trained and its
        // person rebuilt below.
        const Dict plain =
            s.system.person_for(actor, false).get_dict("facility_refinement").duplicate(true);
        const int64_t realm = people::cultivation_indices_from_step(step).realm;
        ASSERT_FALSE(plain.empty());
        // The larger number comes first on purpose for the check: the second round must come out
        // as base plus 4, which fails if the stars of the first round were still counted.
        for (int stars : {8, 4}) {
            SCOPED_TRACE(std::to_string(step) + " " + std::to_string(stars));
            actor.set("front_training", stars);
            actor.set("power", 0);
            const Dict trained = s.system.person_for(actor, false).get_dict("facility_refinement");
            EXPECT_EQ(trained.size(), plain.size());
            for (const auto& [kind, base] : plain) {
                // The default of -1 makes a missing entry fail, as the wanted value is not
                // negative.
                const int64_t want = std::min<int64_t>((realm + 1) * 5, base.as_int() + stars);
                EXPECT_EQ(trained.get_int(kind, -1), want) << kind;
                (want < base.as_int() + stars ? capped : raised) += 1;
            }
        }
    }
    EXPECT_GT(capped, 0);
    EXPECT_GT(raised, 0);
}

TEST(TianjiActors, DharmaFromTheSixTotals) {
    EXPECT_EQ(dharma_level_for_totals({950, 950, 950, 100, 100, 100}), 3);
    EXPECT_EQ(dharma_level_for_totals({900, 900, 900, 900, 900, 900}), 4);
    EXPECT_EQ(dharma_level_for_totals({900, 900, 900, 900, 900, 899}), 3);
    EXPECT_EQ(dharma_level_for_totals({500, 500, 500, 10, 10, 10}), 2);
    // What counts is how many totals reach a threshold, not their order or sum: 300, 300 and 1000
    // make three at 300 or more. In the next case only the two totals of 2000 reach it, so the
    // level is 0.
    EXPECT_EQ(dharma_level_for_totals({300, 300, 299, 1000, 1, 1}), 1);
    EXPECT_EQ(dharma_level_for_totals({299, 299, 299, 299, 2000, 2000}), 0);
    // The talent grade agrees with the dharma level on these rows, including the need for all six
    // totals at 900 for grade 4.
    EXPECT_EQ(talent_grade_for({950, 950, 950, 100, 100, 100}), 3);
    EXPECT_EQ(talent_grade_for({920, 930, 900, 990, 901, 905}), 4);
    EXPECT_EQ(talent_grade_for({299, 299, 299, 299, 2000, 2000}), 0);
}

TEST(TianjiActors, TwentyFrontRunnersByBasePowerThenId) {
    TianjiTestHost host;
    TianjiSystem system(&host);
    system.begin_world_creation(555, 0, 0);
    // Creation runs in portions, and each call reports whether the world is finished. The loop has
    // to end before the world is published, because the actors are read from the published state.
    while (!system.step_world_creation(1'000'000)) {
    }
    system.publish_created_world();
    std::vector<Dict> actors;
    for (const Value& v : host.state().get_dict("tianji").get_array("actors"))
        actors.push_back(v.as_dict());
    // The test builds its own ranking so that it does not depend on the order in which the actors
    // are stored. Equal base power is settled by comparing ids as text, where "10:0:0" comes
    // before "9:0:0".
    std::stable_sort(actors.begin(), actors.end(), [](const Dict& a, const Dict& b) {
        if (a.get_int("base_power") != b.get_int("base_power"))
            return a.get_int("base_power") > b.get_int("base_power");
        return a.get_string("id") < b.get_string("id");
    });
    for (size_t i = 0; i < actors.size(); ++i) {
        // The index counts from zero: 4 is the last with 8 stars, 9 the last with 6 and 19 the
        // last with 4. An actor without the field reads as 0.
        const int64_t want = i < 5 ? 8 : i < 10 ? 6 : i < 20 ? 4 : 0;
        EXPECT_EQ(actors[i].get_int("front_training", 0), want) << i;
    }
    // Starred items never stand above the actor's step, and refinement stays capped.
    for (size_t i = 0; i < 20; ++i) {
        const Dict p = system.person_for(actors[i], false);
        // Realms count from 0 and item tiers from 1, so a person of realm 0 may carry tier 1 and
        // one of realm 7 up to tier 8.
        const int64_t realm = p.get_int("jianghu_level_index");
        for (const auto& [kind, stars] : p.get_dict("facility_refinement"))
            EXPECT_LE(stars.as_int(), (realm + 1) * 5) << kind;
        for (const char* list : {"equipment", "martial_arts"})
            for (const Value& item : p.get_array(list))
                EXPECT_LE(item.as_dict().get_int("major_tier"), realm + 1);
    }
}

TEST(TianjiActors, ItemsAndRefinementOfAWorldPerson) {
    Staged s;
    // Realm 0 carries two items, realm 7 all eight.
    Dict low = s.system.make_actor(-1, 4, 30, 0, 0, true);
    low.set("step", 3);
    low.set("power", 0);
    const Dict lp = s.system.person_for(low, false);
    // The two lists are added up because only the total is fixed by the realm, not how it divides
    // between them.
    EXPECT_EQ(lp.get_array("equipment").size() + lp.get_array("martial_arts").size(), 2u);
    EXPECT_TRUE(lp.get_dict("facility_refinement").get_int("artifact", 0) == 0);
    Dict high = s.system.make_actor(24, 0, 2, 0, 0, true);
    high.set("step", 200);
    high.set("power", 0);
    const Dict hp = s.system.person_for(high, false);
    EXPECT_EQ(hp.get_array("equipment").size() + hp.get_array("martial_arts").size(), 8u);
    for (const auto& [kind, stars] : hp.get_dict("facility_refinement")) {
        EXPECT_GE(stars.as_int(), 0) << kind;
        EXPECT_LE(stars.as_int(), 12) << kind;
    }
    EXPECT_EQ(hp.get_int("npc_refinement_version"), 2);
    // The same numbers give the very same items, signature by signature.
    Dict again = hp.duplicate(true);
    // The items are written into a deep copy; on the shared record the lists would be compared
    // with themselves. Equality also shows that equipping replaces what the person carried instead
    // of adding to it.
    equip_world_person(s.system, again, high, 0);
    for (const char* list : {"equipment", "martial_arts"})
        EXPECT_EQ(again.get_array(list), hp.get_array(list));
    // Step 25 and below: no supply lag, never below step 0.
    Dict start = s.system.make_actor(-1, 4, 31, 0, 0, true);
    start.set("step", 20);
    Dict sp = s.system.person_for(start, false).duplicate(true);
    equip_world_person(s.system, sp, start, 0);
    for (const Value& item : sp.get_array("equipment"))
        EXPECT_GE(item.as_dict().get_int("major_tier"), 1);
}

TEST(TianjiActors, LifeStories) {
    // Months before year 0.
    const Dict early = history_entry(-13, "身世", "x");
    // Minus 13 is two years back plus eleven months (-24 + 11), hence the twelfth month of the
    // second year before. Plain integer division would round towards zero and give the wrong year,
    // so the split must round down.
    EXPECT_EQ(early.get_string("date_text"), "修仙历前2年");
    EXPECT_EQ(early.get_int("year"), 0);
    EXPECT_EQ(early.get_int("month"), 12);
    EXPECT_EQ(early.get_int("tianji_history_month"), -13);
    EXPECT_EQ(early.get_string("color"), "#5e8d78");
    const Dict later = history_entry(30, "突破", "y");
    EXPECT_FALSE(later.has("date_text"));
    // 30 is 2 x 12 + 6, and months are shown from 1, so this is month 7 of year 2. The year and
    // month suffice here, so no date text is stored.
    EXPECT_EQ(later.get_int("year"), 2);
    EXPECT_EQ(later.get_int("month"), 7);

    Staged s;
    // Builds a past for an actor who arrives at month 600 and counts its invented breakthroughs
    // and journeys. The actor's backstory field receives the result.
    auto story_of = [&](int64_t step, int64_t age) {
        Dict a{{"id", "x"}, {"step", step}, {"age_months", age},
               {"sect", 4}, {"cohort", 1},  {"events", Array{Array{600, "入世", step}}}};
        build_world_backstory(s.system, a, 600);
        int breakthroughs = 0, journeys = 0;
        for (const Value& e : a.get_array("backstory")) {
            breakthroughs += e.as_array().get_string(1) == "突破";
            journeys += e.as_array().get_string(1) == "历练";
        }
        return std::make_tuple(breakthroughs, journeys, a);
    };
    // Step 8 is the last of realm 0, so no realm was entered yet, while step 20 lies in realm 1
    // and needs one breakthrough.
    EXPECT_EQ(std::get<0>(story_of(8, 600)), 0);
    EXPECT_EQ(std::get<0>(story_of(20, 600)), 1);
    // Step 195 is in realm 7, yet the story tells three breakthroughs and not one for each realm.
    EXPECT_EQ(std::get<0>(story_of(195, 6000)), 3);
    EXPECT_EQ(std::get<1>(story_of(20, 600)), 1);
    EXPECT_EQ(std::get<1>(story_of(20, 236)), 0);  // a span of 20 months: no journey
    // A breakthrough recorded at the current step limits the invented past to the step below.
    Dict a{{"id", "y"},          {"step", 39},
           {"age_months", 3000}, {"sect", -1},
           {"cohort", 0},        {"events", Array{Array{500, "入世", 30}, Array{560, "突破", 39}}}};
    // Step 39 is the first of realm 2 and was reached by the recorded event at month 560. The
    // invented past therefore ends at step 38, in realm 1, which leaves one breakthrough, placed
    // before 560.
    build_world_backstory(s.system, a, 600);
    int breakthroughs = 0;
    for (const Value& e : a.get_array("backstory")) {
        const Array ev = e.as_array();
        if (ev.get_string(1) != "突破") continue;
        ++breakthroughs;
        EXPECT_LT(ev.get_int(0), 560);
    }
    EXPECT_EQ(breakthroughs, 1);
    // The opening entry joins two parts: the first follows the sect, here -1 for a wanderer, and
    // the second follows the talent title. The last check of this test shows both parts changing.
    const Array story = life_story(a, Dict{{"tianji_talent", "妖孽"}});
    EXPECT_EQ(story.get_dict(0).get_string("name"), "身世");
    EXPECT_EQ(story.get_dict(0).get_string("desc"), "独自行走四方，踏上求道之路。屡有奇悟。");
    // Without this flag the test would pass if the recorded event were dropped, since the check on
    // its text would simply not run.
    bool recorded = false;
    for (const Value& v : story) {
        const Dict e = v.as_dict();
        if (e.get_int("tianji_history_month") == 560) {
            recorded = true;
            EXPECT_EQ(e.get_string("desc"),
                      "闭关有所悟，修为进至" + people::jianghu_detailed_label_from_small_level(39) +
                          "。");
        }
        if (e.get_string("name") == "历练") {
            EXPECT_EQ(e.get_string("desc"), "游历险地得遇机缘，凭一己之力精进修为。");
        }
    }
    EXPECT_TRUE(recorded);
    EXPECT_EQ(life_background(Dict{{"sect", 3}},
                              Dict{{"tianji_sect", "丹霞宗"}, {"tianji_talent", "寻常"}}),
              "拜入丹霞宗，开始研习宗中传承。勤修不辍。");
}

TEST(TianjiActors, InnateProfilesAndTheirTargets) {
    Staged s;
    InnateProfile p;
    p.initial = {10, 20, 30, 40, 50, 60};
    p.peak = {110, 120, 130, 140, 150, 160.4};
    p.delay = 100;
    p.duration = 200;
    EXPECT_EQ(innate_targets(p, 50), (std::array<int64_t, 6>{10, 20, 30, 40, 50, 60}));
    EXPECT_EQ(innate_targets(p, 300), (std::array<int64_t, 6>{110, 120, 130, 140, 150, 160}));
    // Month 200 is halfway through the growth from 100 to 300, so each value stands midway: 10 and
    // 110 give 60. The last is 60 + 100.4 / 2 = 110.2, which becomes 110.
    EXPECT_EQ(innate_targets(p, 200), (std::array<int64_t, 6>{60, 70, 80, 90, 100, 110}));
    // Reserve members never have a grade; a cohort-2 peak never passes 560.
    for (int sect = 1; sect <= 49; ++sect) EXPECT_EQ(special_grade(s.system, sect, 4, 1000), 0);
    for (int sect = 20; sect <= 26; ++sect) {
        const InnateProfile senior =
            build_innate_profile(s.system, Dict{{"id", std::to_string(sect) + ":0:0"},
                                                {"sect", sect},
                                                {"group", 0},
                                                {"slot", 0},
                                                {"cohort", 2},
                                                {"talent", 0}});
        for (double v : senior.peak) EXPECT_LE(v, 560.0 * 1.25);
    }
    // A grade-1 sect slot: focus attributes peak at 320 to 360, the others at 75 to 155.
    int grade_one = 0;
    for (int sect = 27; sect <= 49; ++sect) {
        // Which of these sects have the grade depends on the world's rolls, so the others are
        // passed over and the count after the loop makes sure that at least one was examined.
        if (special_grade(s.system, sect, 2, 2) != 1) continue;
        ++grade_one;
        const InnateProfile g =
            build_innate_profile(s.system, Dict{{"id", std::to_string(sect) + ":2:0"},
                                                {"sect", sect},
                                                {"group", 2},
                                                {"slot", 2},
                                                {"cohort", 1},
                                                {"talent", 0}});
        int strong = 0;
        for (double v : g.peak) {
            // No peak may fall between 155 and 320, so 320 cleanly separates the focus attributes
            // from the rest, and exactly three must lie above it.
            strong += v >= 320;
            EXPECT_TRUE((v >= 320 && v <= 360) || (v >= 75 && v <= 155)) << v;
        }
        EXPECT_EQ(strong, 3);
    }
    EXPECT_GT(grade_one, 0);
    // This slot moves with the seed, so the test adds the same roll to 12 instead of naming a
    // slot. The slots in the checks below are written as fixed numbers.
    EXPECT_EQ(
        special_grade(s.system, 26, 0, 12 + static_cast<int>(s.system.roll("26", "gifted_slot"))),
        3);
    EXPECT_EQ(special_grade(s.system, 20, 2, 8), 2);
    EXPECT_EQ(special_grade(s.system, 22, 1, 10), 2);
    EXPECT_EQ(special_grade(s.system, -1, 4, 7), 1);
}

TEST(TianjiActors, WorldTalentsFitUnderTheTargetsAndNeverRepeat) {
    Staged s;
    for (int slot = 0; slot < 24; ++slot) {
        Dict actor = s.system.make_actor(25, 0, slot, 0, 0, true);
        actor.set("step", 180);
        actor.set("power", 0);
        const Dict p = s.system.person_for(actor, false);
        std::set<std::string> names;
        for (const Value& t : p.get_array("traits")) {
            // The insertion reports false for a name already in the set, which is how a repeated
            // talent shows up.
            EXPECT_TRUE(names.insert(t.as_dict().get_string("name")).second) << slot;
        }
        EXPECT_LE(p.get_array("traits").size(), 4u);
        for (std::string_view key : STAT_KEYS) EXPECT_GE(p.get_int(key), 1);
    }
    // Targets of grade 0 leave the talents as they are.
    Dict person{{"traits", Array{Dict{{"name", "原有"}}}}, {"talent_archetype", "balanced"}};
    // Six totals of 100 reach no threshold, so the grade is 0 and the one talent already there
    // must remain alone.
    apply_world_talents(s.system, person, Dict{{"id", "1:1:0"}}, {100, 100, 100, 100, 100, 100});
    EXPECT_EQ(person.get_array("traits").size(), 1u);
    // The same seed, actor and targets give the same talents.
    Dict a{{"traits", Array()}, {"talent_archetype", "duelist"}};
    Dict b{{"traits", Array()}, {"talent_archetype", "duelist"}};
    // All six targets are above 900, which is grade 4, and the empty lists are filled to four
    // talents. Two separate persons are used so that equal lists come from equal rolls and not
    // from one shared list.
    const std::array<int64_t, 6> targets{950, 960, 970, 980, 990, 999};
    apply_world_talents(s.system, a, Dict{{"id", "9:9:9"}}, targets);
    apply_world_talents(s.system, b, Dict{{"id", "9:9:9"}}, targets);
    EXPECT_EQ(a.get_array("traits"), b.get_array("traits"));
    EXPECT_EQ(a.get_array("traits").size(), 4u);
}

}  // namespace
}  // namespace veltmar::tianji
