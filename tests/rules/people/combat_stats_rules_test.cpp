/*
 * Follows combat numbers from a person's attributes through equipment, dharma level and relic
 * effects to the displayed stats. A host stub returns fixed rates and a simple battle power, so
 * each expected value can be worked out by hand. Other tests cover the equipment bonus cache with
 * its reuse and eviction, the gain from swapping an item, and the slot list. The last ones check
 * that malformed data is skipped and that returned lists are detached from the person.
 */
#include "people/combat_stats_rules.h"

#include <gtest/gtest.h>

#include "people/cultivation_rules.h"
#include "person_rules_host.h"

namespace veltmar::people {
namespace {

using testing::PersonRulesHost;

// The rates ignore the attributes passed in, so a changed stat must come from the rules under
// test. Battle power is just the summed artifact damage of the equipment, which makes a swap's
// gain readable from the items alone.
struct RatesHost : PersonRulesHost {
    Dict combat_rates(int64_t, int64_t, int64_t, int64_t, int64_t, int64_t, const Dict&) override {
        return Dict{{"crit_chance", 0.1},           {"dodge_chance", 0.05},
                    {"accuracy_rate", 0.9},         {"crit_resistance", 0.2},
                    {"artifact_speed_scale", 1.25}, {"armor_penetration", 0.3},
                    {"damage_reduction", 0.15}};
    }
    int64_t sect_battle_power(const Dict& person) override {
        double sum = 0;
        for (const Value& item : person.get_array("equipment"))
            sum += item.as_dict().get_dict("combat_bonuses").get_float("artifact_damage");
        return static_cast<int64_t>(sum);
    }
};

// Experience of 0 gives step 0 with coefficient 1.0, and there is no equipment or dharma level, so
// nothing scales the four values of 100 beyond the combat factor of 8.
Dict fighter() {
    return Dict{{"registry_no", 12}, {"name", "林青"}, {"vitality", 100}, {"attack", 100},
                {"defense", 100},    {"speed", 100},   {"martial_exp", 0}};
}

// Only the damage varies. The crit and lifesteal figures are constant so that tests can see them
// added.
Dict item(double damage) {
    return Dict{{"name", "青锋"},
                {"combat_bonuses", Dict{{"artifact_damage", damage},
                                        {"crit_damage_percent", 0.5},
                                        {"lifesteal_percent", 0.02}}}};
}

TEST(CombatStats, FixedPersonWithoutEquipment) {
    RatesHost host;
    CombatStats s = character_display_combat_stats(fighter(), &host);
    EXPECT_DOUBLE_EQ(s.artifact_damage, 800);  // 100 x 1.0 x 8
    EXPECT_DOUBLE_EQ(s.health_value, 8000);
    EXPECT_DOUBLE_EQ(s.battle_defense, 800);
    // 1.5 is the base without equipment. The speed scale of 1.25 is shown as the part above 1,
    // hence 0.25 below.
    EXPECT_DOUBLE_EQ(s.crit_damage_percent, 1.5);
    EXPECT_DOUBLE_EQ(s.lifesteal_percent, 0.0);
    EXPECT_DOUBLE_EQ(s.crit_chance, 0.1);
    EXPECT_DOUBLE_EQ(s.artifact_speed_percent, 0.25);
    EXPECT_DOUBLE_EQ(s.accuracy_rate, 0.9);
    EXPECT_EQ(character_combat_health(fighter(), &host), 8000);
}

TEST(CombatStats, EquipmentAndDharmaModifiers) {
    RatesHost host;
    Dict p = fighter();
    p.set("equipment", Array{item(50)});
    CombatStats base = character_display_combat_stats(p, &host);
    // Equipment damage is added after the attribute is scaled: 800 + 50. Crit damage adds to its
    // base in the same way, 1.5 + 0.5.
    EXPECT_DOUBLE_EQ(base.artifact_damage, 850);
    EXPECT_DOUBLE_EQ(base.crit_damage_percent, 2.0);
    EXPECT_DOUBLE_EQ(base.lifesteal_percent, 0.02);

    Dict top = p.duplicate(true);
    top.set("dharma_level", 4);
    CombatStats doubled = character_display_combat_stats(top, &host);
    // Level 4 has a multiplier of 2.0, and it covers the item's share too: 850 becomes 1700.
    // Accuracy, crit resistance, penetration and damage reduction stay outside it.
    EXPECT_DOUBLE_EQ(doubled.crit_chance, 2 * base.crit_chance);
    EXPECT_DOUBLE_EQ(doubled.crit_damage_percent, 2 * base.crit_damage_percent);
    EXPECT_DOUBLE_EQ(doubled.artifact_damage, 2 * base.artifact_damage);
    EXPECT_DOUBLE_EQ(doubled.accuracy_rate, base.accuracy_rate);
    EXPECT_DOUBLE_EQ(doubled.crit_resistance, base.crit_resistance);
    EXPECT_DOUBLE_EQ(doubled.armor_penetration, base.armor_penetration);
    EXPECT_DOUBLE_EQ(doubled.damage_reduction, base.damage_reduction);
}

TEST(CombatStats, RelicEffectsOnlyForTheOwnSect) {
    RatesHost host;
    host.relic_members = true;
    // Health and attack effects are fractions of the stat (8000 x 1.5, 800 x 1.25), while crit is
    // added to the chance (0.1 + 0.05).
    host.relic_effects = Dict{{"hp", 0.5}, {"attack", 0.25}, {"crit", 0.05}};
    CombatStats own = character_display_combat_stats(fighter(), &host);
    EXPECT_DOUBLE_EQ(own.health_value, 12000);
    EXPECT_DOUBLE_EQ(own.artifact_damage, 1000);
    EXPECT_NEAR(own.crit_chance, 0.15, 1e-12);
    // The host still offers the relic effects; the side argument alone keeps them away from an
    // enemy.
    CombatStats enemy = character_display_combat_stats(fighter(), &host, "enemy");
    EXPECT_DOUBLE_EQ(enemy.health_value, 8000);
}

TEST(CombatStats, BonusCacheIsSharedOnlyForEqualItems) {
    RatesHost host;
    Dict a = fighter();
    a.set("equipment", Array{item(50)});
    character_combat_bonuses(a, &host);
    ASSERT_EQ(host.cache_store.normalized_equipment_bonus_cache.size(), 1u);
    auto& entry = host.cache_store.normalized_equipment_bonus_cache.begin()->second;
    entry.bonuses.set("artifact_damage", 999.0);  // a marker: reuse shows it

    // A deep copy holds equal items in separate records, so getting the marker back shows that
    // equal content is enough for reuse.
    Dict same_items = a.duplicate(true);
    same_items.set("attack", 100);
    EXPECT_DOUBLE_EQ(character_combat_bonuses(same_items, &host).get_float("artifact_damage"), 999);
    // Same person number but another item: the kept entry must not answer, and 70 is worked out
    // afresh.
    Dict other_items = a.duplicate(true);
    other_items.set("equipment", Array{item(70)});
    EXPECT_DOUBLE_EQ(character_combat_bonuses(other_items, &host).get_float("artifact_damage"), 70);

    reset_progress_calculation_caches(host.cache_store);
    EXPECT_TRUE(host.cache_store.normalized_equipment_bonus_cache.empty());
}

TEST(CombatStats, AFullBonusCacheLetsGoOfItsOldestEntryOnly) {
    // Room for two entries, so the third key forces one out.
    EquipmentBonusCache cache(2);
    auto entry = [](double marker) {
        return EquipmentBonusCacheEntry{Array(), Dict{{"artifact_damage", marker}}};
    };
    cache.put("a", entry(1));
    cache.put("b", entry(2));
    cache.put("a", entry(3));  // a key held already is replaced, nothing let go
    ASSERT_EQ(cache.size(), 2u);
    EXPECT_DOUBLE_EQ(cache.find("a")->second.bonuses.get_float("artifact_damage"), 3);
    // `a` goes although it was written last: replacing a held key keeps its original place in the
    // order.
    cache.put("c", entry(4));
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache.find("a"), cache.end());
    EXPECT_NE(cache.find("b"), cache.end());
    // `b` was looked up just above and still goes next, so a lookup does not protect an entry.
    cache.put("d", entry(5));
    EXPECT_EQ(cache.find("b"), cache.end());
    EXPECT_NE(cache.find("c"), cache.end());
    EXPECT_NE(cache.find("d"), cache.end());
}

TEST(CombatStats, MarginalPowerNeverNegative) {
    RatesHost host;
    Dict p = fighter();
    auto of_kind = [](double damage, const char* kind) {
        Dict entry = item(damage);
        entry.set("kind", kind);
        return entry;
    };
    // The new sword replaces the old one; the armour stays in both copies.
    p.set("equipment", Array{of_kind(50, "sword"), of_kind(30, "armor")});
    // The gain is measured against the person with no sword at all: (80 + 30) - 30 = 80, not the
    // difference of 30 to the old sword.
    EXPECT_EQ(equipment_marginal_battle_power(p, of_kind(80, "sword"), &host), 80);
    // 10 - 30 = -20 is raised to 0, and an empty item also gives 0.
    EXPECT_EQ(equipment_marginal_battle_power(p, of_kind(-20, "sword"), &host), 0);
    EXPECT_EQ(equipment_marginal_battle_power(p, Dict(), &host), 0);
    EXPECT_EQ(p.get_array("equipment").size(), 2u);  // the person is not changed
}

TEST(CombatStats, SlotEntriesLockByRealm) {
    Dict p = fighter();
    p.set("jianghu_level_index", 2);
    // An armour sits in the list, but its slot unlocks at 结丹 (2); the crown at 元婴 (3).
    p.set("equipment", Array{Dict{{"kind", "armor"},
                                  {"name", "玄甲"},
                                  {"desc", "守御 +5"},
                                  {"tier", 1},
                                  {"tier_name", "凡品"}},
                             Dict{{"kind", "crown"}, {"name", "冠"}}});
    Array slots = character_equipment_slot_entries(p);
    // There is an entry for each slot whether it is filled, vacant or locked, so positions stay
    // fixed.
    ASSERT_EQ(slots.size(), 8u);
    EXPECT_TRUE(slots.get_dict(0).get_bool("empty"));
    EXPECT_EQ(slots.get_dict(0).get_string("value"), "空位");
    Dict armor = slots.get_dict(2);
    EXPECT_EQ(armor.get_string("slot"), "道基");
    // The label is the item's (refreshed) name.
    EXPECT_EQ(armor.get_string("label"), p.get_array("equipment").get_dict(0).get_string("name"));
    EXPECT_EQ(armor.get_int("tier_level_index"), 1);
    Dict crown = slots.get_dict(3);
    // The crown is in the person's list, but realm 2 is below the 3 its slot needs, so the lock
    // wins over the item.
    EXPECT_TRUE(crown.get_bool("locked"));
    EXPECT_EQ(crown.get_string("value"), "元婴解锁");
    EXPECT_EQ(crown.get_string("tier_name"), "未解锁");
}

TEST(CombatStats, AddBonusesIgnoresNonRecords) {
    Dict target{{"a", 1.0}};
    add_combat_bonuses(target, Value(5));
    // Numbers add to what is there (1 + 2) or start a new key; the text under `c` is dropped and
    // leaves no key behind.
    add_combat_bonuses(target, Value(Dict{{"a", 2}, {"b", 0.5}, {"c", "x"}}));
    EXPECT_DOUBLE_EQ(target.get_float("a"), 3.0);
    EXPECT_DOUBLE_EQ(target.get_float("b"), 0.5);
    EXPECT_FALSE(target.has("c"));
}

TEST(CombatStats, EntryListsAreDeepCopies) {
    Dict person{{"martial_arts", Array{Dict{{"name", "太极"}, {"level", 2}}}},
                {"equipment", Array{Dict{{"name", "青锋剑"}, {"level", 1}}}}};
    // Both functions have the same signature, so one loop can test them through a pointer.
    struct Case {
        const char* key;
        Array (*entries)(const Dict&);
    } cases[] = {{"martial_arts", &character_martial_art_entries},
                 {"equipment", &character_artifact_entries}};
    for (const Case& c : cases) {
        Array copy = c.entries(person);
        ASSERT_EQ(copy.size(), 1u) << c.key;
        // Two edits for two depths: this one would reach the person through a shared record, the
        // next through a shared list.
        copy.get_dict(0).set("level", 9);
        copy.push_back(Dict());
        EXPECT_EQ(person.get_array(c.key).size(), 1u) << c.key;
        // The original levels differ, 2 for the martial art and 1 for the equipment, and the key's
        // first letter picks the right one.
        EXPECT_EQ(person.get_array(c.key).get_dict(0).get_int("level"), c.key[0] == 'm' ? 2 : 1)
            << "an edit of the copy reaches the person: " << c.key;
    }
    EXPECT_TRUE(character_martial_art_entries(Dict()).empty());
    // Text where a list belongs is treated like a missing key and yields an empty list.
    EXPECT_TRUE(character_artifact_entries(Dict{{"equipment", "broken"}}).empty());
}

}  // namespace
}  // namespace veltmar::people
