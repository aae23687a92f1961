// The relic collection: the catalogue's texts and rows, the record's migration, ranks and
// effects, economy periods, the collection plan, collect with its refusals in order, combat
// stats, offline multipliers and the expedition run sequences.

#include "yunyou/relic_collection_rules.h"

#include <gtest/gtest.h>

#include "items/fangshi_rules.h"
#include "items/xuhai_item_catalog.h"
#include "yunyou/relic_collection_catalog.h"
#include "yunyou/relic_expedition_progress_rules.h"

namespace veltmar::yunyou {
namespace {

// Version 3 is the one normalize writes, so a record built here can go straight to rank, remaining
// and effects without a migration. It has no economy periods or run sequences.
Dict collection_with(Dict entries, int64_t version = 3) {
    return Dict{{"version", version}, {"entries", entries}};
}

// Rank goes by the sum of the two counts, so entry(2, 1) would rank like entry(3).
Dict entry(int64_t natural, int64_t credit = 0) {
    return Dict{{"natural_copies", natural}, {"legacy_credit", credit}};
}

// A treasury item of a relic with a quantity.
Dict relic_item(const std::string& id, int64_t instance, int64_t quantity = 1) {
    // The instance id is stored as a number here, while collect and collection_plan take it as
    // text: item 13 is asked for as "13".
    return Dict{{"instance_id", instance}, {"definition_id", id}, {"quantity", quantity}};
}

// The texts are compared whole, so a change of wording, separator or sign in the catalogue fails
// here. Ranks outside 1 to 5 are asked for on purpose: zero and below give no effects, and 7 still
// answers with 0.15.
TEST(RelicCatalogue, RankValuesTextsAndRows) {
    EXPECT_EQ(rank_effects("loot_top_red_1", 7), (Dict{{"hp", 0.15}}));
    EXPECT_TRUE(rank_effects("loot_top_red_1", 0).empty());
    EXPECT_TRUE(rank_effects("loot_top_red_1", -1).empty());
    EXPECT_TRUE(rank_effects("loot_green_1", 1).empty());
    EXPECT_EQ(effect_text("loot_top_rainbow_1", 1), "气血 +4%；法宝伤害 +3%；防御 +4%");
    EXPECT_EQ(effect_text("loot_top_red_5", 0), "尚未收藏");
    EXPECT_EQ(effects_text(Dict()), "尚无永久加成");
    EXPECT_EQ(effect_text("loot_top_red_7", 1), "汲取率 +0.5%");
    EXPECT_EQ(effect_text("loot_top_red_7", 3), "汲取率 +1.5%");
    EXPECT_EQ(effects_text(Dict{{"hp", 0.6}}), "气血 +60%");
    // In doubles 0.07 * 100 is 7.000000000000001, so a check for whole numbers by exact equality
    // would print a decimal tail.
    EXPECT_EQ(number_text(0.07 * 100), "7") << "a hair above 7 prints as 7";
    EXPECT_EQ(number_text(35.0), "35");
    EXPECT_EQ(number_text(1.5), "1.5");
    // Lifespan, voyage time and item counts are flat amounts with a unit, so they must not go
    // through the scaling by 100 that the percentage effects get.
    EXPECT_EQ(effect_text("loot_top_rainbow_3", 1), "寿命 +200年");
    EXPECT_EQ(effect_text("loot_top_red_10", 1), "初始航时 +3点");
    EXPECT_EQ(effect_text("loot_top_rainbow_5", 1), "非满箱搜刮数量 +1件（满箱不增加）");
    EXPECT_EQ(effect_text("loot_top_rainbow_8", 1), "保命本匣至少6格");
    // Zero and negative values are left out together with their separator, so the one positive
    // effect stands alone.
    EXPECT_EQ(effects_text(Dict{{"hp", 0.0}, {"crit", -1.0}, {"shield", 0.05}}), "阵盾增幅 +5%");

    // Rows split label from value and put 全宗 before the label, unlike effect_text, which joins
    // everything into one sentence.
    auto rows = attribute_rows("loot_top_rainbow_5", 2);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].label, "全宗搜刮数量");
    EXPECT_EQ(rows[0].value, "+2件");
    // This value is a floor and not an addition, hence 至少 with no plus sign. It goes from 6 cells
    // at rank 1 to 12 at rank 5.
    rows = attribute_rows("loot_top_rainbow_8", 5);
    EXPECT_EQ(rows[0].label, "全宗保命本匣");
    EXPECT_EQ(rows[0].value, "至少12格");
    rows = attribute_rows("loot_top_rainbow_1", 1);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].label, "全宗气血");
    EXPECT_EQ(rows[1].label, "全宗法宝伤害");
    EXPECT_EQ(rows[2].value, "+4%");
    // Rank 0 gives no rows at all, whereas effect_text answers the same rank with a phrase.
    EXPECT_TRUE(attribute_rows("loot_top_rainbow_1", 0).empty());

    // The order is fixed as well as the count: ten red relics at indexes 0 to 9, then the ten
    // rainbow ones from index 10.
    EXPECT_EQ(ids().size(), 20u);
    EXPECT_EQ(ids().front(), "loot_top_red_1");
    EXPECT_EQ(ids()[10], "loot_top_rainbow_1");
    EXPECT_TRUE(is_relic("loot_top_rainbow_10"));
    EXPECT_FALSE(is_relic("loot_top_red_11"));
    // An id outside the collection gives an empty record and not an error, so callers can test it
    // with empty().
    EXPECT_TRUE(definition("loot_orange_1").empty());
    Dict a = definition("loot_top_red_4");
    Dict b = definition("loot_top_red_4");
    EXPECT_EQ(a, b);
    // Dict is a handle that several holders can share, so equality alone would not show that two
    // calls return separate records. Were they the same one, the rename below would change the
    // catalogue for everybody.
    EXPECT_FALSE(a.same(b));
    a.set("name", "改");
    EXPECT_EQ(definition("loot_top_red_4").get_string("name"), "九劫雷池") << "copies";
    EXPECT_EQ(b.get_string("definition_id"), "loot_top_red_4");
    EXPECT_EQ(b.get_string("true_tier_label"), "真红");
    EXPECT_TRUE(b.get_bool("top_tier"));
    // One value per rank, five in all.
    EXPECT_EQ(b.get_dict("effects").get_array("crit").size(), 5u);
}

// Covers four inputs: version 1, version 2, a version newer than the rules know, and nothing at
// all. The second argument is the current time, used as the start of the first economy period when
// the record brings none.
TEST(RelicRecord, NormalizeMigratesOlderVersions) {
    // Version 1 counted one copy per rank: the credit keeps each rank.
    Dict v1 = normalize(Dict{{"entries", Dict{{"loot_top_red_1", entry(3)},
                                              {"loot_top_red_2", entry(9)},
                                              {"loot_green_1", entry(2)},
                                              {"loot_top_red_3", 4}}},
                             {"red_resonance", 2},
                             {"tutorial_claimed", true}},
                        100);
    // The input has no version key and is read as version 1.
    EXPECT_EQ(v1.get_int("version"), 3);
    Dict e1 = v1.get_dict("entries").get_dict("loot_top_red_1");
    EXPECT_EQ(e1.get_int("natural_copies"), 3);
    // Rank 3 now takes 6 copies, so the 3 old copies get a credit of 6 - 3 = 3. Without it the
    // player would fall to rank 2.
    EXPECT_EQ(e1.get_int("legacy_credit"), 3);
    EXPECT_EQ(copies(v1, "loot_top_red_1"), 6);
    EXPECT_EQ(rank(v1, "loot_top_red_1"), 3);
    Dict e2 = v1.get_dict("entries").get_dict("loot_top_red_2");
    // Nine old copies are cut to the top rank of 5 before the credit is worked out. Rank 5 takes
    // 15 copies, so the credit comes to 10.
    EXPECT_EQ(e2.get_int("natural_copies"), 5);
    EXPECT_EQ(copies(v1, "loot_top_red_2"), 15);
    EXPECT_EQ(rank(v1, "loot_top_red_2"), 5);
    EXPECT_EQ(v1.get_dict("entries").size(), 2u) << "other ids and non-records dropped";
    EXPECT_FALSE(v1.has("red_resonance"));
    EXPECT_FALSE(v1.has("tutorial_claimed"));
    // Run numbers start at 1, which leaves 0 free to mean that nothing has been settled.
    EXPECT_EQ(v1.get_int("next_run_sequence"), 1);
    EXPECT_EQ(v1.get_string("last_transaction_id"), "");
    ASSERT_EQ(v1.get_array("economy_periods").size(), 1u);
    EXPECT_EQ(v1.get_array("economy_periods").get_dict(0).get_int("start"), 100);

    // Version 2 keeps its totals and folds research into the credit; other keys survive.
    Dict v2 = normalize(
        Dict{{"version", 2},
             {"intro_seen", true},
             {"entries", Dict{{"loot_top_red_5", Dict{{"natural_copies", 2},
                                                      {"research_copies", 1},
                                                      {"legacy_credit", 1},
                                                      {"note", "x"}}}}},
             {"economy_periods",
              Array{Dict{{"start", 300}, {"passive_exp", 2.0}, {"spirit_products", -1}}, Value(5),
                    Dict{{"start", 100}, {"role_income_dividend", 0.2}, {"z", 1}}}}},
        50);
    Dict e = v2.get_dict("entries").get_dict("loot_top_red_5");
    EXPECT_EQ(e.get_int("natural_copies"), 2);
    // One credit plus one research copy makes 2. With the 2 natural copies the total is 4, which
    // lies between the 3 needed for rank 2 and the 6 needed for rank 3.
    EXPECT_EQ(e.get_int("legacy_credit"), 2);
    EXPECT_FALSE(e.has("research_copies"));
    EXPECT_EQ(e.get_string("note"), "x");
    EXPECT_EQ(rank(v2, "loot_top_red_5"), 2);
    EXPECT_TRUE(v2.get_bool("intro_seen"));
    Array periods = v2.get_array("economy_periods");
    // The time passed in, 50, adds no period of its own, because the record already has usable
    // rows.
    ASSERT_EQ(periods.size(), 2u) << "a row that is not a record is dropped";
    EXPECT_EQ(periods.get_dict(0).get_int("start"), 100) << "oldest first";
    EXPECT_FALSE(periods.get_dict(0).has("z"));
    // Bonuses read from a record are held to a range: 2.0 comes down to 0.8, and the -1 below
    // comes up to 0.
    EXPECT_DOUBLE_EQ(periods.get_dict(1).get_float("passive_exp"), 0.8);
    EXPECT_DOUBLE_EQ(periods.get_dict(1).get_float("spirit_products"), 0.0);

    // A newer game's record is left alone and reads as unsupported.
    Dict v4{{"version", 4}, {"entries", Dict{{"loot_top_red_1", entry(15)}}}, {"future", 1}};
    // The whole record is compared, so even the version number must stay at 4. Writing 3 over it
    // would make a newer record pass for a supported one.
    EXPECT_EQ(normalize(v4, 10), v4);
    EXPECT_FALSE(supported(v4));
    // Fifteen copies would be rank 5, but an unsupported record is read as if nothing were
    // collected.
    EXPECT_EQ(rank(v4, "loot_top_red_1"), 0);
    EXPECT_TRUE(effects(v4).empty());

    // A null value is accepted and gives a complete record, so callers need no special case for a
    // first start.
    Dict fresh = normalize(Value(), 77);
    EXPECT_EQ(fresh.get_int("revision"), 0);
    EXPECT_EQ(fresh.get_int("last_settled_run_sequence"), 0);
    EXPECT_TRUE(fresh.get_dict("entries").empty());
    // The first period carries zero bonuses from the moment of creation, so later time spans have
    // a row to fall back on.
    EXPECT_EQ(fresh.get_array("economy_periods"), (Array{Dict{{"start", 77},
                                                              {"passive_exp", 0.0},
                                                              {"spirit_products", 0.0},
                                                              {"role_income_dividend", 0.0}}}));
    // A record without a version counts as old and not as too new, so it can still be migrated.
    EXPECT_TRUE(supported(Dict()));
}

TEST(RelicRecord, RanksRemainingAndLabels) {
    // The steps lie at 1, 3, 6, 10 and 15 copies. The table tests both sides of each step: 5
    // copies are still rank 2 with one to go, and 6 are rank 3 with 10 - 6 = 4 to go.
    const struct {
        int64_t copies, rank, remaining;
    } cases[] = {{0, 0, 1}, {1, 1, 2}, {2, 1, 1},  {3, 2, 3},  {5, 2, 1},
                 {6, 3, 4}, {9, 3, 1}, {10, 4, 5}, {14, 4, 1}, {15, 5, 0}};
    for (const auto& c : cases) {
        Dict col = collection_with(Dict{{"loot_top_red_8", entry(c.copies)}});
        EXPECT_EQ(rank(col, "loot_top_red_8"), c.rank) << c.copies;
        EXPECT_EQ(remaining(col, "loot_top_red_8"), c.remaining) << c.copies;
    }
    // A relic with no entry answers like one with zero copies.
    EXPECT_EQ(remaining(collection_with(Dict()), "loot_top_red_8"), 1);
    EXPECT_EQ(rank_label(0), "未收录");
    EXPECT_EQ(rank_label(2), "收录等级二");
    // Labels stop at the top rank, so 9 reads as five.
    EXPECT_EQ(rank_label(9), "收录等级五");
    EXPECT_EQ(progress_text(collection_with(Dict{{"loot_top_red_8", entry(3)}}), "loot_top_red_8"),
              "收录等级二");
    // Effects sum every relic at its rank.
    Dict col = collection_with(Dict{{"loot_top_red_1", entry(1)},
                                    {"loot_top_rainbow_1", entry(3)},
                                    {"loot_top_rainbow_10", entry(0)}});
    // The first relic is at rank 1 and gives 0.03 hp. The second has 3 copies, so rank 2, and
    // gives 0.08 hp and 0.06 attack. The third has an entry but no copies, so it must add nothing.
    Dict e = effects(col);
    EXPECT_NEAR(e.get_float("hp"), 0.03 + 0.08, 1e-12);
    EXPECT_NEAR(e.get_float("attack"), 0.06, 1e-12);
    // An effect that nothing grants has no key, as opposed to a key holding zero.
    EXPECT_FALSE(e.has("passive_exp"));
}

// A period holds the bonuses in force from its start until the next period starts, which lets
// offline income be worked out for the time before a change.
TEST(RelicRecord, EconomyPeriodsRecordAndPrune) {
    Dict col = normalize(Dict(), 100);
    // The entry is written straight into the record, past collect, so the stored period still
    // shows zero bonuses until the next call records them.
    col.get_dict("entries").set("loot_top_rainbow_9", entry(1));
    record_economy_period(col, 100);
    ASSERT_EQ(col.get_array("economy_periods").size(), 1u) << "the same second is replaced";
    EXPECT_DOUBLE_EQ(col.get_array("economy_periods").get_dict(0).get_float("role_income_dividend"),
                     0.05);
    record_economy_period(col, 200);
    record_economy_period(col, 300);
    // Pruning works in place, so each cutoff gets its own deep copy.
    Dict a = col.duplicate(true);
    // The period from 200 began before the cutoff but was still running at 250, so it has to stay.
    // The one from 100 ended when the next began at 200 and can go.
    prune_economy_periods(a, 250);
    Array starts;
    for (const Value& v : a.get_array("economy_periods"))
        starts.push_back(v.as_dict().get("start"));
    EXPECT_EQ(starts, (Array{200, 300}));
    Dict b = col.duplicate(true);
    // A cutoff before the first period removes nothing.
    prune_economy_periods(b, 50);
    EXPECT_EQ(b.get_array("economy_periods").size(), 3u);
}

// Starts from an empty treasury and a fresh record, whose first economy period begins at 1000. The
// tests collect at later times, so their periods are added after it.
class RelicCollect : public ::testing::Test {
  protected:
    void SetUp() override {
        items::ensure_state(state);
        state.set("relic_collection", normalize(Dict(), 1000));
        state.set("year", 2);
        state.set("month", 5);
    }
    // Appends without merging, so a test can hold several stacks of one relic and control their
    // order.
    void hold(Dict item) { state.get_array("inventory_items").push_back(item); }
    Dict state;
};

TEST_F(RelicCollect, ThePlanTakesTheTappedItemFirst) {
    state.get_dict("relic_collection").get_dict("entries").set("loot_top_red_3", entry(1));
    hold(relic_item("loot_top_red_3", 11, 2));
    hold(relic_item("loot_top_red_1", 12));
    hold(relic_item("loot_top_red_3", 13, 1));
    hold(relic_item("loot_top_red_3", 14, 2));
    // One copy is recorded and rank 2 takes 3, so the plan needs 2. The tapped stack 13 gives its
    // single piece, then the list is walked from the front and stack 11 gives one of its two.
    // Stack 14 is not reached.
    Array plan = collection_plan(state, "inventory", "13");
    EXPECT_EQ(plan, (Array{Dict{{"source", "inventory"}, {"instance_id", "13"}, {"quantity", 1}},
                           Dict{{"source", "inventory"}, {"instance_id", "11"}, {"quantity", 1}}}));
    // The item exists, but the plan is empty for the cargo as a source.
    EXPECT_TRUE(collection_plan(state, "cargo", "13").empty());
    EXPECT_TRUE(collection_plan(state, "inventory", "12").size() == 1u);
    EXPECT_TRUE(collection_plan(state, "inventory", "99").empty());
    // Collect has to consume what the plan listed, so the checks below follow the same stacks: 13
    // is used up and gone, 11 is down to 1, and 14 keeps its 2.
    Dict r = collect(state, "inventory", "13", 2000);
    ASSERT_TRUE(r.get_bool("ok")) << r.get_string("reason");
    EXPECT_EQ(r.get_int("rank"), 2);
    EXPECT_EQ(r.get_int("consumed_count"), 2);
    EXPECT_EQ(r.get_string("transaction_id"), "2000-1-loot_top_red_3");
    EXPECT_TRUE(owned_item(state, "inventory", "13").empty());
    EXPECT_EQ(owned_item(state, "inventory", "11").get_int("quantity"), 1);
    EXPECT_EQ(owned_item(state, "inventory", "14").get_int("quantity"), 2);
    Dict col = state.get_dict("relic_collection");
    EXPECT_EQ(col.get_int("revision"), 1);
    // The one copy from before plus the two consumed.
    EXPECT_EQ(col.get_dict("entries").get_dict("loot_top_red_3").get_int("natural_copies"), 3);
    Array periods = col.get_array("economy_periods");
    // Collecting records an economy period at its own time, so the new bonuses do not reach back
    // before 2000.
    EXPECT_EQ(periods.back().as_dict().get_int("start"), 2000);
    // A first collect opens the entry at the game month.
    ASSERT_TRUE(collect(state, "inventory", "12", 2001).get_bool("ok"));
    // Months are counted from the year and month of the state: 2 * 12 + 5 = 29.
    EXPECT_EQ(state.get_dict("relic_collection")
                  .get_dict("entries")
                  .get_dict("loot_top_red_1")
                  .get_int("first_collected_game_month"),
              2 * 12 + 5);
}

// Each stage adds a condition that must answer before the ones already met, so the sequence of the
// steps is part of the test.
TEST_F(RelicCollect, RefusalsInOrder) {
    hold(relic_item("loot_top_red_2", 1));
    hold(Dict{{"instance_id", 2}, {"definition_id", "loot_green_1"}});
    Dict tutorial = relic_item("loot_top_red_4", 3);
    tutorial.set("tutorial_protected", true);
    hold(tutorial);
    Dict empty = relic_item("loot_top_red_6", 4, 0);
    hold(empty);
    // Calls the real collect. An unexpected success would consume the item and give an empty
    // reason, and later checks would then start from a changed state.
    auto why = [&](const std::string& source, const std::string& id) {
        return collect(state, source, id, 5000).get_string("reason");
    };
    EXPECT_EQ(why("cargo", "1"), COLLECT_SOURCE_FIRST);
    // An item that is no relic and an id that is not there get the same answer.
    EXPECT_EQ(why("inventory", "2"), COLLECT_ITEM_MOVED);
    EXPECT_EQ(why("inventory", "77"), COLLECT_ITEM_MOVED);
    // Copies short by one: one in the treasury, two needed.
    state.get_dict("relic_collection").get_dict("entries").set("loot_top_red_2", entry(1));
    EXPECT_EQ(why("inventory", "1"), "数量不足，需要1/2");
    EXPECT_EQ(why("inventory", "4"), "数量不足，需要0/1");
    // The quantity is enough here, one of one, so only the protection stands in the way.
    EXPECT_EQ(why("inventory", "3"), COLLECT_TUTORIAL);
    state.set("xuhai_saved_run", Dict{{"active", true}});
    // A deep copy is needed, since a plain assignment would share the record and compare it with
    // itself.
    Dict before = state.duplicate(true);
    EXPECT_EQ(why("inventory", "1"), COLLECT_EXPEDITION);
    EXPECT_EQ(state, before) << "nothing changes";
    state.get_dict("relic_collection").get_dict("entries").set("loot_top_red_2", entry(15));
    EXPECT_EQ(why("inventory", "1"), COLLECT_FULL) << "a full rank answers before the voyage";
    // The voyage and the full rank both still apply, so this shows that the version is checked
    // before either.
    state.get_dict("relic_collection").set("version", 4);
    EXPECT_EQ(why("inventory", "1"), COLLECT_NEWER);
    EXPECT_FALSE(has_available_collection(state));
}

TEST_F(RelicCollect, AvailableCollection) {
    EXPECT_FALSE(has_available_collection(state));
    hold(relic_item("loot_top_red_9", 1));
    EXPECT_TRUE(has_available_collection(state));
    state.get_dict("relic_collection").get_dict("entries").set("loot_top_red_9", entry(1));
    EXPECT_FALSE(has_available_collection(state)) << "two needed, one held";
    // Two stacks of one piece add up to the two needed.
    hold(relic_item("loot_top_red_9", 2));
    EXPECT_TRUE(has_available_collection(state));
    // The key being present is enough, even with an empty record in it.
    state.set("xuhai_active_equipment", Dict());
    EXPECT_FALSE(has_available_collection(state));
    // Removed so that the full rank is the only thing left that can block the next check.
    state.erase("xuhai_active_equipment");
    state.get_dict("relic_collection").get_dict("entries").set("loot_top_red_9", entry(15));
    EXPECT_FALSE(has_available_collection(state)) << "rank 5";
}

// Attack and health scale the base value and are rounded to whole numbers, while the rates are
// added as they are.
TEST(RelicEffects, CombatStats) {
    Dict stats{{"health_value", 1001}, {"artifact_damage", 10.0}, {"crit_chance", 0.1}};
    apply_combat_stats(stats, Dict{{"hp", 0.1005},
                                   {"attack", 0.25},
                                   {"crit", 0.05},
                                   {"lifesteal", 0.01},
                                   {"crit_damage_add", 0.3},
                                   {"artifact_speed_add", 0.5}});
    EXPECT_EQ(stats.get_int("health_value"), 1102) << "1101.5 away from zero";
    // 10 * 1.25 is exactly 12.5, so this tells rounding away from zero from rounding to even,
    // which would give 12.
    EXPECT_EQ(stats.get_int("artifact_damage"), 13) << "12.5 away from zero";
    EXPECT_EQ(stats.get_int("battle_defense"), 0);
    // The plain double sum of 0.1 and 0.05. Scaling the base rate would give 0.105.
    EXPECT_DOUBLE_EQ(stats.get_float("crit_chance"), 0.15000000000000002);
    // The rate was not in the stats before, so it starts from zero, and it is stored under a
    // different key from the effect's.
    EXPECT_DOUBLE_EQ(stats.get_float("lifesteal_percent"), 0.01);
    EXPECT_DOUBLE_EQ(stats.get_float("crit_damage_percent"), 0.3);
    EXPECT_DOUBLE_EQ(stats.get_float("artifact_speed_percent"), 0.5);
}

TEST(RelicEffects, OfflineMultipliers) {
    Dict state{{"relic_collection",
                Dict{{"version", 3},
                     {"economy_periods",
                      Array{Dict{{"start", 0}, {"spirit_products", 0.1}, {"passive_exp", 0.0}}}}}},
               {"immortal_blessing_started_at", 50},
               {"immortal_blessing_expires_at", 150}};
    // The blessing covers 50 of the 100 seconds. Its 5% averages to 1.025 over the window and
    // multiplies the relic bonus: 1.1 * 1.025 = 1.1275, where adding them would give 1.125.
    Dict m = offline_multipliers(state, 0, 100);
    EXPECT_NEAR(m.get_float("spirit_products"), 1.1275, 1e-12);
    EXPECT_NEAR(m.get_float("passive_exp"), 1.025, 1e-12);
    EXPECT_NEAR(m.get_float("role_income_dividend"), 1.025, 1e-12);
    // An empty window must give plain factors of 1 and not divide by its length of zero.
    Dict same = offline_multipliers(state, 100, 100);
    for (const char* k : {"passive_exp", "spirit_products", "role_income_dividend"})
        EXPECT_DOUBLE_EQ(same.get_float(k), 1.0);
    // The blessing's stored spans take the place of the started/expires pair.
    state.set("immortal_blessing_periods", Array{Dict{{"start", 0}, {"end", 25}}});
    // The span covers 25 of 100 seconds, so 1 + 0.05 * 0.25 = 1.0125. The old pair is still in the
    // state and must not be counted on top.
    EXPECT_NEAR(offline_multipliers(state, 0, 100).get_float("passive_exp"), 1.0125, 1e-12);
    // A newer record gives no bonus.
    state.get_dict("relic_collection").set("version", 4);
    // The factor 1.1 is gone, but the blessing is stored outside the relic record and still
    // counts.
    EXPECT_NEAR(offline_multipliers(state, 0, 100).get_float("spirit_products"), 1.0125, 1e-12);
}

// begin_run hands out a number and prepare_settlement accepts it once. Both return the changed
// collection, which the caller has to carry forward.
TEST(RelicRuns, SequencesAndDuplicates) {
    Dict fresh = normalize(Dict(), 1);
    Dict begun = begin_run(fresh, "qingming", Dict{{"voyage_time", 3.0}});
    EXPECT_EQ(begun.get_dict("run").get_int("run_sequence"), 1);
    EXPECT_EQ(begun.get_dict("collection").get_int("next_run_sequence"), 2);
    EXPECT_EQ(begun.get_dict("run").get_dict("relic_effects"), (Dict{{"voyage_time", 3.0}}));
    EXPECT_TRUE(eligible_run(begun.get_dict("run")));

    Dict behind = normalize(
        Dict{{"version", 3}, {"next_run_sequence", 3}, {"last_settled_run_sequence", 7}}, 1);
    begun = begin_run(behind, "guixu", Dict());
    // The next number, 3, lies behind the last settled one, 7. The run takes 7 + 1 = 8, as a run
    // numbered 3 would be turned away as a duplicate when it settles.
    EXPECT_EQ(begun.get_dict("run").get_int("run_sequence"), 8);
    EXPECT_EQ(begun.get_dict("collection").get_int("next_run_sequence"), 9);

    Dict newer{{"version", 4}, {"next_run_sequence", 5}};
    begun = begin_run(newer, "suiyun", Dict{{"hp", 0.1}});
    // The sequence is not advanced in a newer record. The run gets number 0 and loses the effects
    // passed in, so it can go ahead without touching relic progress.
    EXPECT_EQ(begun.get_dict("collection"), newer);
    Dict run = begun.get_dict("run");
    EXPECT_EQ(run.get_int("run_sequence"), 0);
    EXPECT_EQ(run.get_int("relic_progress_version"), 0);
    EXPECT_TRUE(run.get_dict("relic_effects").empty());
    EXPECT_TRUE(run.get_bool("relic_attempt_consumed"));
    Dict settled = prepare_settlement(newer, run, true);
    // Number 0 must not be compared with the settled sequence, or such a run would look like a
    // repeat.
    EXPECT_FALSE(settled.get_bool("duplicate"));
    EXPECT_EQ(settled.get_dict("collection"), newer);

    // The smallest run that eligible_run accepts; the cases further down break one field at a
    // time.
    auto run_of = [](int64_t seq) {
        return Dict{{"run_sequence", seq},
                    {"route_id", "xuanguan"},
                    {"relic_progress_version", 1},
                    {"relic_attempt_consumed", true}};
    };
    Dict col = normalize(Dict{{"version", 3}, {"last_settled_run_sequence", 5}}, 1);
    Dict after6 = prepare_settlement(col, run_of(6), true);
    EXPECT_FALSE(after6.get_bool("duplicate"));
    EXPECT_EQ(after6.get_dict("collection").get_int("last_settled_run_sequence"), 6);
    // The settled mark moves on in the returned record, so the repeats have to be tried against
    // that one.
    col = after6.get_dict("collection");
    // A repeat is refused whatever its outcome, and so is any lower number: 4 was never settled
    // here but lies below 6.
    for (bool success : {true, false}) {
        EXPECT_TRUE(prepare_settlement(col, run_of(6), success).get_bool("duplicate"));
        EXPECT_TRUE(prepare_settlement(col, run_of(4), success).get_bool("duplicate"));
    }
    Dict no_route = run_of(9);
    no_route.set("route_id", "");
    Dict unconsumed = run_of(9);
    unconsumed.set("relic_attempt_consumed", false);
    for (const Dict& r : {no_route, unconsumed, Dict()}) {
        EXPECT_FALSE(eligible_run(r));
        // Number 9 is above the mark of 6, yet an ineligible run neither counts as a duplicate nor
        // moves the mark.
        Dict answer = prepare_settlement(col, r, true);
        EXPECT_FALSE(answer.get_bool("duplicate"));
        EXPECT_EQ(answer.get_dict("collection").get_int("last_settled_run_sequence"), 6);
    }
}

}  // namespace
}  // namespace veltmar::yunyou
