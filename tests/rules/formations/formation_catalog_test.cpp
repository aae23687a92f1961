/*
 * Exercises the formation catalogue on bare Dict saves, with no host or roster. Shaping and
 * unlocking change the passed state in place, so the tests call them and then read the same Dict
 * back. The remaining tests cover the pure functions: cleaning member lists, the level curve with
 * its stone cost, and the display texts, names and art paths.
 */
#include "items/formation_catalog.h"

#include <gtest/gtest.h>

namespace veltmar::items {
namespace {

// Builds the save the one-time migration looks for: each formation open at level 1 with nobody
// seated. Passing true adds the flag that stops the migration from running.
Dict all_open_save(bool migrated) {
    Dict formations;
    for (const FormationRow& row : FORMATION_DEFS)
        formations.set(row.id, Dict{{"unlocked", true}, {"level", 1}, {"members", Array()}});
    Dict state{{"formations", formations}, {"active_formation_id", "formation_05"}};
    if (migrated) state.set("formation_item_unlock_migrated", true);
    return state;
}

TEST(FormationCatalog, FreshStateHasEightLockedEntriesAndTheFirstActive) {
    Dict state;
    ensure_formation_state(state);
    Dict formations = state.get_dict("formations");
    ASSERT_EQ(formations.size(), 8u);
    for (const FormationRow& row : FORMATION_DEFS) {
        Dict e = formations.get_dict(row.id);
        EXPECT_FALSE(e.get_bool("unlocked"));
        EXPECT_EQ(e.get("level"), Value(1));
        EXPECT_TRUE(e.get("members").is_array());
    }
    EXPECT_EQ(state.get_string("active_formation_id"), "formation_01");
    EXPECT_TRUE(state.get_bool("formation_item_unlock_migrated"));
    // The first formation is active although it is still locked, so an active id doesn't imply an
    // unlocked formation.
    EXPECT_EQ(highest_unlocked_id(state), "");
}

TEST(FormationCatalog, RepairsMalformedEntriesAndKeepsForeignKeys) {
    // Levels are clamped to 1..200, so 0 becomes 1 and 500 becomes 200. The integer 1 counts as a
    // true unlock, and an entry that isn't a dictionary is replaced by one. The flag is already
    // set, which keeps the migration out of this repair.
    Dict state{{"formations", Dict{{"formation_01", Dict{{"level", 0}, {"unlocked_by_item", true}}},
                                   {"formation_02", Dict{{"level", 500}, {"unlocked", 1}}},
                                   {"formation_03", 7},
                                   {"custom", Dict{{"x", 1}}}}},
               {"active_formation_id", "nonsense"},
               {"formation_item_unlock_migrated", true}};
    ensure_formation_state(state);
    Dict f = state.get_dict("formations");
    EXPECT_EQ(f.get_dict("formation_01").get_int("level"), 1);
    EXPECT_TRUE(f.get_dict("formation_01").get_bool("unlocked_by_item"));
    EXPECT_EQ(f.get_dict("formation_02").get_int("level"), 200);
    EXPECT_TRUE(f.get_dict("formation_02").get_bool("unlocked"));
    EXPECT_TRUE(f.get("formation_03").is_dict());
    EXPECT_TRUE(f.has("custom"));
    // An unknown active id falls back to the first, then to the highest unlocked one.
    EXPECT_EQ(state.get_string("active_formation_id"), "formation_02");
}

TEST(FormationCatalog, OneTimeMigrationRelocksAnOldAllOpenSave) {
    Dict state = all_open_save(false);
    // A handle onto the dictionary inside state: the edits below reach the save, and after the
    // call the same handle shows which entries were relocked.
    Dict f = state.get_dict("formations");
    // Each of these edits is a sign of real use, and one is enough to keep a formation open: an
    // item unlock, a level of 4 instead of 1, or a seated member.
    f.get_dict("formation_02").set("unlocked_by_item", true);
    f.get_dict("formation_03").set("level", 4);
    f.get_dict("formation_04").set("members", Array{Value(9)});
    ensure_formation_state(state);
    std::vector<std::string> open;
    for (const FormationRow& row : FORMATION_DEFS)
        if (f.get_dict(row.id).get_bool("unlocked")) open.push_back(row.id);
    EXPECT_EQ(open, (std::vector<std::string>{"formation_02", "formation_03", "formation_04"}));
    EXPECT_TRUE(state.get_bool("formation_item_unlock_migrated"));
    // The relocked active formation moves to the highest unlocked one.
    EXPECT_EQ(state.get_string("active_formation_id"), "formation_04");

    // Nothing left open: the active id stays, now locked.
    Dict bare = all_open_save(false);
    ensure_formation_state(bare);
    EXPECT_EQ(bare.get_string("active_formation_id"), "formation_05");
    EXPECT_EQ(highest_unlocked_id(bare), "");

    // With the flag already set all eight stay open.
    Dict done = all_open_save(true);
    ensure_formation_state(done);
    for (const FormationRow& row : FORMATION_DEFS)
        EXPECT_TRUE(done.get_dict("formations").get_dict(row.id).get_bool("unlocked"));
}

TEST(FormationCatalog, NormalisedMembersKeepFirstOccurrencesUpToTheLimit) {
    // With a limit of 3, the first 5 is taken, the second 5 and the -1 are dropped, 7 and 3 fill
    // the list, and 9 comes too late.
    Array raw{Value(5), Value(5), Value(-1), Value(7), Value(3), Value(9)};
    EXPECT_EQ(normalized_members(Value(raw), 3), (Array{Value(5), Value(7), Value(3)}));
    // 2.9 is cut to 2 and the string "4" is read as 4, so the final 4 is a duplicate. The
    // unreadable string and the dictionary are skipped without ending the list.
    Array mixed{Value(2.9), Value("4"), Value("x"), Value(Dict()), Value(4)};
    EXPECT_EQ(normalized_members(Value(mixed), 10), (Array{Value(2), Value(4)}));
    EXPECT_TRUE(normalized_members(Value(7), 3).empty());
}

TEST(FormationCatalog, UnlockingMovesTheActiveFormationOnlyUpward) {
    Dict state;
    EXPECT_TRUE(unlock_formation(state, "nope").empty());
    // Unlocking works on an empty state without a prior ensure_formation_state, and returns the
    // definition of the formation; an unknown id returns an empty Dict.
    EXPECT_EQ(unlock_formation(state, "formation_03").get_string("name"), "四象阵");
    EXPECT_EQ(state.get_string("active_formation_id"), "formation_03");
    unlock_formation(state, "formation_02");
    EXPECT_EQ(state.get_string("active_formation_id"), "formation_03") << "离火阵 keeps 四象阵";
    unlock_formation(state, "formation_05");
    EXPECT_EQ(state.get_string("active_formation_id"), "formation_05");
    Dict entry = formation_state(state, "formation_02");
    EXPECT_TRUE(entry.get_bool("unlocked_by_item"));
    EXPECT_EQ(highest_unlocked_id(state), "formation_05");
    EXPECT_TRUE(formation_state(state, "formation_09").empty());
    EXPECT_FALSE(is_unlocked(state, "formation_09"));
}

TEST(FormationCatalog, LevelCurveAndStoneCost) {
    Dict def = formation_by_id("formation_01");
    // The bonus runs in a straight line from 0.2 at level 1 to 0.6 at level 200, and levels
    // outside that range take the nearer end. Level 100 gives 0.2 + 0.4 * 99 / 199, about 0.399,
    // which the percent test below relies on.
    EXPECT_DOUBLE_EQ(main_bonus_value(def, 1), 0.2);
    EXPECT_DOUBLE_EQ(main_bonus_value(def, 200), 0.6);
    EXPECT_DOUBLE_EQ(main_bonus_value(def, 0), 0.2);
    EXPECT_DOUBLE_EQ(main_bonus_value(def, 500), 0.6);
    // The multiplier is one plus the power bonus, here 1 + 1.4.
    EXPECT_DOUBLE_EQ(power_multiplier(def, 1), 2.4);
    EXPECT_EQ(upgrade_stone_cost(def, 1), 1);
    EXPECT_EQ(upgrade_stone_cost(def, 199), 199);
    // The cost equals the current level, except that the top level costs 0 because there is
    // nothing left to buy.
    EXPECT_EQ(upgrade_stone_cost(def, 200), 0);
    EXPECT_DOUBLE_EQ(interpolated_value(Dict(), "a", "b", 50), 0.0);
}

TEST(FormationCatalog, PercentTexts) {
    // Stripping a trailing ".0" from the finished text would break the "96.0%" case, which keeps
    // its decimal, while "309%" comes out without one.
    struct Case {
        double fraction;
        const char* text;
    } cases[] = {
        {0.2, "20%"},
        {main_bonus_value(formation_by_id("formation_01"), 100), "39.9%"},
        {power_bonus(formation_by_id("formation_04"), 2), "96.0%"},
        {power_bonus(formation_by_id("formation_03"), 199), "309%"},
        {0.005, "0.5%"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_percent(c.fraction), c.text) << c.fraction;
    EXPECT_EQ(bonus_summary(formation_by_id("formation_01"), 1), "生命 +20% / 防御 +8%");
    EXPECT_EQ(bonus_summary(Dict(), 1), "");
}

TEST(FormationCatalog, OneSourceOfNamesPiecesAndArt) {
    Array all = all_formations();
    ASSERT_EQ(all.size(), 8u);
    for (int tier = 1; tier <= 8; ++tier) {
        // The array must stay in tier order, since a tier is found at index tier - 1.
        Dict def = all.get_dict(tier - 1);
        EXPECT_EQ(def.get_int("tier"), tier);
        EXPECT_EQ(formation_name_for_tier(tier), def.get_string("name"));
        // The seventh art's file keeps 诸 where the formation's name has 诛.
        std::string name = tier == 7 ? "诸天古阵" : def.get_string("name");
        EXPECT_EQ(formation_board_art_path(tier), "美术素材/UI控件/战斗/" + name + ".png");
    }
    // Tiers out of range are handled in two ways: the art falls back to tier 1 on both sides,
    // while the names differ for 0 and 9.
    EXPECT_EQ(formation_board_art_path(0), formation_board_art_path(1));
    EXPECT_EQ(formation_board_art_path(9), formation_board_art_path(1));
    EXPECT_EQ(formation_name_for_tier(0), "聚气阵");
    EXPECT_EQ(formation_name_for_tier(9), "归墟阵");
    EXPECT_EQ(formation_piece_id_array("formation_06"),
              (Array{Value("formation_06_upper"), Value("formation_06_middle"),
                     Value("formation_06_lower")}));
    EXPECT_TRUE(formation_piece_id_array("x").empty());
}

}  // namespace
}  // namespace veltmar::items
