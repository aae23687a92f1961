/*
 * Tests the talent catalogue against its balance table, the lookup of saved talents under older
 * names, and the bonuses that talents add to a person. Definitions come from tier pools and are
 * turned into entries; the entries in a person's "traits" list are then summed by
 * trait_scaled_bonus. Those sums are kept in a memo shared between calls, so the memo test first
 * fills it with lists of its own. Rolls take a seeded generator, which makes their results
 * repeatable.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "core/random.h"
#include "people/talent_catalog.h"
#include "platform/packaged_data.h"

using namespace veltmar;
using namespace veltmar::people;

namespace {

Dict person_with_traits(std::initializer_list<Dict> traits) {
    Array list;
    for (const Dict& t : traits) list.push_back(t);
    return Dict{{"traits", list}};
}

}  // namespace

TEST(TalentCatalog, EveryRowLoadsWithItsTierValues) {
    ASSERT_TRUE(talent_catalog_loaded());
    // Value of each kind of definition by tier: single attribute, lifespan, fraction,
    // two-to-one pair and even pair.
    const double single[] = {10, 30, 50, 70, 100, 120};
    const double life[] = {100, 500, 2000, 5000, 20000, 100000};
    const double fraction[] = {0.05, 0.1, 0.2, 0.3, 0.4, 0.5};
    const double two_big[] = {8, 24, 40, 56, 80, 96};
    const double even[] = {6, 18, 30, 42, 60, 72};
    std::set<std::string> names;
    for (int tier = 0; tier < TALENT_TIER_COUNT; ++tier) {
        const Array& pool = character_trait_pool(tier);
        ASSERT_EQ(pool.size(), 15u) << tier;
        double weight = 0;
        for (const Value& v : pool) {
            Dict def = v.as_dict();
            std::string name = def.get_string("name");
            names.insert(name);
            EXPECT_EQ(trait_tier_for_name(name), tier) << name;
            // A row without a weight counts as 1. Fifteen rows must add up to 12, so some weigh
            // less than 1, and adding or changing a row means balancing the weights of its tier
            // again.
            weight += def.get_float("weight", 1.0);
            if (def.has("bonuses")) {
                Dict b = def.get_dict("bonuses");
                ASSERT_EQ(b.size(), 2u) << name;
                double first = b.begin()->second.as_float();
                double second = (b.begin() + 1)->second.as_float();
                // Equal values mark an even pair. Otherwise the larger must come first in the
                // stored order and the second is half of it: 8 and 4 in tier 0, 96 and 48 in tier
                // 5.
                if (first == second) {
                    EXPECT_EQ(first, even[tier]) << name;
                } else {
                    EXPECT_EQ(first, two_big[tier]) << name;
                    EXPECT_EQ(second, two_big[tier] / 2) << name;
                }
            } else {
                std::string stat = def.get_string("stat");
                double value = def.get_float("value");
                if (stat == "lifespan") {
                    EXPECT_EQ(value, life[tier]) << name;
                } else if (stat == "spirit_stone_income_percent" ||
                           stat == "cultivation_speed_percent") {
                    EXPECT_DOUBLE_EQ(value, fraction[tier]) << name;
                } else {
                    EXPECT_EQ(value, single[tier]) << name;
                }
            }
        }
        EXPECT_DOUBLE_EQ(weight, 12.0) << tier;
    }
    // Six pools of 15 give 90 only if no name occurs twice, within a tier or across tiers.
    EXPECT_EQ(names.size(), 90u);
    // Tier 5 lists the lifespan, income and cultivation talents first.
    EXPECT_EQ(character_trait_pool(5)[0].as_dict().get_string("name"), "长生道种");
    EXPECT_EQ(character_trait_pool(0)[0].as_dict().get_string("name"), "生机初萌");
}

TEST(TalentCatalog, LegacyRenamesResolveToCatalogueNames) {
    struct Case {
        const char* old_name;
        const char* current;
    };
    const Case cases[] = {
        {"初元坚体", "磐石之躯"}, {"道元灵慧", "神游太虚"}, {"玄元疾锋", "御风斩月"},
        {"仙元定魄", "擎天傲骨"}, {"灵芽初醒", "生机初萌"}, {"血芽初", "生机初萌"},
        {"气海渐盈", "气血充盈"}, {"龙元玄身", "龙象真身"}, {"寿火绵长", "寿元长青"}};
    for (const Case& c : cases) {
        EXPECT_EQ(legacy_trait_rename(c.old_name), c.current) << c.old_name;
        EXPECT_GE(trait_tier_for_name(c.current), 0) << c.current;
    }
    // A name that is already current has no rename, and the answer is then the empty string, not
    // the name itself.
    EXPECT_EQ(legacy_trait_rename("磐石之躯"), "");
    // Every row leads to a catalogue talent, and no old name is a current one.
    ASSERT_EQ(legacy_trait_renames().size(), 49u);
    for (const auto& [old_name, current] : legacy_trait_renames()) {
        EXPECT_GE(trait_tier_for_name(current), 0) << old_name << " -> " << current;
        // The lookup follows the rename on its own, so a talent saved under an old name is found
        // even before the person's list has been updated.
        EXPECT_TRUE(find_trait_definition(old_name).get_dict("definition").get_string("name") ==
                    current)
            << old_name;
    }

    Dict person = person_with_traits(
        {Dict{{"name", "初元坚体"}, {"tier", 0}}, Dict{{"name", "锋芒初露"}, {"tier", 0}}});
    EXPECT_TRUE(apply_legacy_trait_renames(person));
    EXPECT_EQ(person.get_array("traits").get_dict(0).get_string("name"), "磐石之躯");
    // The return value tells whether a name changed. The second pass finds nothing left to rename,
    // so the call can be repeated.
    EXPECT_FALSE(apply_legacy_trait_renames(person));
}

TEST(TalentCatalog, RevisedWordingStillFindsItsTalent) {
    // A saved 气血充盈 reads 生命充盈 after the wording revision of a load.
    EXPECT_EQ(canonical_trait_name("生命充盈"), "气血充盈");
    EXPECT_EQ(trait_tier_for_name("生命充盈"), 1);
    EXPECT_EQ(trait_description_for_name("生命充盈"), "体魄 +30");
    EXPECT_EQ(trait_tier_for_name("不存在的天赋"), -1);
    EXPECT_EQ(trait_description_for_name("不存在的天赋"), "");

    // The revised name blocks the catalogue entry in unique rolls.
    Dict used;
    for (int tier = 0; tier < TALENT_TIER_COUNT; ++tier) {
        for (const Value& v : character_trait_pool(tier)) {
            std::string name = v.as_dict().get_string("name");
            used.set(name == "气血充盈" ? "生命充盈" : name, true);
        }
    }
    used.erase("生命充盈");
    used.erase("锋意成形");
    used.set("生命充盈", true);
    // Only 锋意成形 is free now, and 气血充盈 is listed as used under its revised wording alone. If the
    // roll compared raw names, 气血充盈 would count as free too and could turn up in the twenty draws.
    SeededRandom rng(7);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(generate_unique_trait_entry(rng, used).get_string("name"), "锋意成形");
    }
}

TEST(TalentCatalog, EntryDescriptions) {
    Dict life = find_trait_definition("长生道种").get_dict("definition");
    Dict entry = trait_entry_from_definition(5, life);
    EXPECT_EQ(entry.get_string("desc"), "寿命 +10万");
    // Bonus tiers start at level 1, so tier 5 has level index 6 and takes that level's colour.
    EXPECT_EQ(entry.get_int("tier_level_index"), 6);
    EXPECT_EQ(entry.get_string("tier_name"), "道品");
    EXPECT_EQ(entry.get_string("color"), "#c4233e");

    EXPECT_EQ(
        trait_entry_from_definition(4, find_trait_definition("延寿仙姿").get_dict("definition"))
            .get_string("desc"),
        "寿命 +2万");
    EXPECT_EQ(
        trait_entry_from_definition(0, find_trait_definition("聚砂成财").get_dict("definition"))
            .get_string("desc"),
        "灵石赚取 +5%");
    EXPECT_EQ(
        trait_entry_from_definition(0, find_trait_definition("磐石之躯").get_dict("definition"))
            .get_string("desc"),
        "体魄 +8、守御 +4");

    // The entry's bonuses are its own copy.
    Dict pair_def = find_trait_definition("磐石之躯").get_dict("definition");
    Dict pair_entry = trait_entry_from_definition(0, pair_def);
    // Writing into the entry must leave the definition at 8. With shared bonuses, a change to one
    // person's talent would alter the definition that later entries are built from.
    pair_entry.get_dict("bonuses").set("vitality", 999);
    EXPECT_EQ(pair_def.get_dict("bonuses").get_int("vitality"), 8);

    // Defaults of a bare definition; the tier is clamped.
    Dict bare = trait_entry_from_definition(9, Dict());
    EXPECT_EQ(bare.get_string("name"), "天赋");
    EXPECT_EQ(bare.get_int("tier"), 5);
    EXPECT_TRUE(bare.get_dict("bonuses").has("vitality"));
    EXPECT_EQ(bonus_tier_level_index(-3), 1);
    // A stat without a label is shown by its key.
    EXPECT_EQ(trait_stat_label("unknown_key"), "unknown_key");
}

TEST(TalentCatalog, ScaledBonusRoundsTheSumOnce) {
    Dict person = person_with_traits({Dict{{"bonuses", Dict{{"comprehension", 0.05}}}},
                                      Dict{{"bonuses", Dict{{"comprehension", 30}}}},
                                      Dict{{"bonuses", "broken"}}, Dict{{"name", "无加成"}}});
    // A fraction is a share of the base and a larger value is flat: 0.05 * 100 + 30 = 35. Bonuses
    // that are absent or not a Dict add nothing.
    EXPECT_EQ(trait_scaled_bonus(person, "comprehension", 100), 35);
    EXPECT_EQ(trait_scaled_bonus(person, "comprehension", 0), 30);
    EXPECT_EQ(trait_scaled_bonus(person, "vitality", 100), 0);
    // 0.25 + 0.25 rounds once to 1, not twice to 0.
    Dict halves = person_with_traits(
        {Dict{{"bonuses", Dict{{"speed", 0.05}}}}, Dict{{"bonuses", Dict{{"speed", 0.05}}}}});
    EXPECT_EQ(trait_scaled_bonus(halves, "speed", 5), 1);
    EXPECT_EQ(trait_scaled_bonus(Dict(), "speed", 5), 0);
}

// The sums are remembered per talent list; a change anywhere in it counts at once.
TEST(TalentCatalog, BonusesFollowEveryChangeOfTheTalents) {
    Dict person = person_with_traits({Dict{{"bonuses", Dict{{"comprehension", 0.05}}}},
                                      Dict{{"bonuses", Dict{{"comprehension", 30}}}}});
    EXPECT_EQ(trait_scaled_bonus(person, "comprehension", 100), 35);
    // Array and Dict act as handles here: traits and first refer to the person's own data, so the
    // edits below reach the person without being set back. The memo must notice them all the same.
    Array traits = person.get_array("traits");
    Dict first = traits.get_dict(0);
    first.get_dict("bonuses").set("comprehension", 0.1);  // inside a talent's bonuses
    EXPECT_EQ(trait_scaled_bonus(person, "comprehension", 100), 40);
    first.set("bonuses", Dict{{"speed", 3}});  // a talent's bonuses replaced
    // The fraction went with the replaced bonuses, which leaves the flat 30.
    EXPECT_EQ(trait_scaled_bonus(person, "comprehension", 100), 30);
    EXPECT_EQ(trait_scaled_bonus(person, "speed", 100), 3);
    traits.push_back(Dict{{"bonuses", Dict{{"speed", 2}}}});  // a talent added
    EXPECT_EQ(trait_scaled_bonus(person, "speed", 100), 5);
    person.set("traits", Array{});  // the list replaced
    EXPECT_EQ(trait_scaled_bonus(person, "speed", 100), 0);
    Dict twin = person_with_traits({Dict{{"bonuses", Dict{{"speed", 7}}}}});
    EXPECT_EQ(trait_scaled_bonus(twin, "speed", 100), 7) << "another person's list";
}

// A full memo lets go of the list read longest ago, one a call: emptied at once, its
// thousands of lists were freed in one frame.
TEST(TalentCatalog, FullMemoDropsTheLeastRecentlyReadListOnly) {
    std::vector<Dict> people;
    for (size_t i = 0; i <= TRAIT_MEMO_LIMIT; ++i)
        people.push_back(person_with_traits(
            {Dict{{"bonuses", Dict{{"speed", static_cast<int64_t>(i % 7 + 1)}}}}}));
    // Reads one person fewer than the vector holds, which fills the memo exactly and pushes out
    // lists left by earlier tests.
    for (size_t i = 0; i < TRAIT_MEMO_LIMIT; ++i) trait_scaled_bonus(people[i], "speed", 100);
    ASSERT_EQ(trait_memo_size(), TRAIT_MEMO_LIMIT);
    EXPECT_EQ(trait_scaled_bonus(people[0], "speed", 100), 1);  // read again: now the latest
    // The memo is full, so this first read of the last person drops one list. people[0] was just
    // refreshed, which leaves people[1] as the one read longest ago.
    EXPECT_EQ(trait_scaled_bonus(people.back(), "speed", 100),
              static_cast<int64_t>(TRAIT_MEMO_LIMIT % 7 + 1));
    EXPECT_EQ(trait_memo_size(), TRAIT_MEMO_LIMIT);
    EXPECT_TRUE(trait_memo_holds(people[0]));
    EXPECT_FALSE(trait_memo_holds(people[1]));
    // trait_memo_holds must not count as a read. If this check refreshed people[2], building
    // people[1] again would drop a different list and the last expectation would fail.
    EXPECT_TRUE(trait_memo_holds(people[2]));
    EXPECT_EQ(trait_scaled_bonus(people[1], "speed", 100), 2) << "built again when read";
    EXPECT_FALSE(trait_memo_holds(people[2]));
}

TEST(TalentCatalog, RollsAreSeededAndFollowTheOdds) {
    SeededRandom a(123), b(123);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(generate_trait_entry(a), generate_trait_entry(b));
    }
    SeededRandom rng(99);
    int counts[6] = {};
    const int n = 20000;
    for (int i = 0; i < n; ++i) ++counts[roll_bonus_tier(rng)];
    const double expected[] = {0.46, 0.26, 0.16, 0.08, 0.03, 0.01};
    // With 20000 rolls the largest standard deviation is about 0.0035, for tier 0, so 0.015 leaves
    // ample room for chance. The fixed seed keeps the counts the same on each run.
    for (int t = 0; t < 6; ++t) EXPECT_NEAR(counts[t] / double(n), expected[t], 0.015) << t;
}

TEST(TalentCatalog, UniqueRollAvoidsUsedNamesAndFallsBackAcrossTiers) {
    SeededRandom rng(5);
    Dict used;
    std::set<std::string> seen;
    // Tier 0 has odds of 46%, some 41 rolls in 90, but only 15 talents. Once a tier is used up the
    // roll must move to another, and the entry carries the tier of the talent it ended on.
    for (int i = 0; i < 90; ++i) {
        Dict entry = generate_unique_trait_entry(rng, used);
        std::string name = entry.get_string("name");
        EXPECT_FALSE(used.has(name)) << name;
        EXPECT_EQ(entry.get_int("tier"), trait_tier_for_name(name));
        used.set(name, true);
        seen.insert(name);
    }
    EXPECT_EQ(seen.size(), 90u);
    // Every name used: a rolled talent that repeats a name.
    EXPECT_FALSE(generate_unique_trait_entry(rng, used).get_string("name").empty());
}

TEST(PeopleData, MissingOrOutsideTablesReadAsNull) {
    EXPECT_TRUE(platform::packaged_data_table("data/no_such_table.json").is_null());
    // A path that leads out of the data folder gets the same null as a missing table.
    EXPECT_TRUE(platform::packaged_data_table("../CMakeLists.txt").is_null());
    EXPECT_TRUE(platform::packaged_data_table("data/talents.json").is_dict());
}
