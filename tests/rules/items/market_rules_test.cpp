/*
 * Checks the market rules on small hand-built state records, with no host behind them. The helpers
 * build a state and its offer slots, fill the treasury and pin the clock; the tests then call the
 * rules directly and read the result back from the same record. Dict and Array act as shared
 * handles here: a slot fetched from the state and written to changes the state itself, and a test
 * that needs a snapshot takes a deep duplicate. Tests that price, buy or refresh pin the clock
 * first, because a blessing depends on the current time. Random steps run on seeded generators, so
 * a failure repeats.
 */
#include <gtest/gtest.h>

#include "items/fangshi_catalog.h"
#include "items/fangshi_rules.h"

using namespace veltmar;
using namespace veltmar::items;

namespace {

// Runs ensure_state before handing the record out, so the steps that happen once per record are
// already done when a test sets its own fields. A market_level set afterwards is therefore taken
// as it stands: 19 upgrades to 20.
Dict market_state(int64_t funds = 0) {
    Dict s{{"funds", funds}, {"aptitude_jade", 0}};
    ensure_state(s);
    return s;
}

// Builds one offer the way the market stores it. A display_tier of 0 means the item's own tier. A
// dusty slot has an empty real_definition_id, a real_tier of 0 and identified false, because its
// real item is rolled at purchase.
Dict slot_of(const std::string& id, bool dusty = false, int display_tier = 0) {
    Dict def = item_by_id(id);
    int tier = display_tier ? display_tier : static_cast<int>(def.get_int("tier"));
    // slot_id is 1 in each slot built here, which does no harm because the tests address slots by
    // their index in market_slots. The price is the raw catalogue price, before the selling factor
    // of 4 and the guest discount.
    return Dict{{"slot_id", 1},
                {"definition_id", id},
                {"real_definition_id", dusty ? "" : id},
                {"display_tier", tier},
                {"real_tier", dusty ? 0 : tier},
                {"dusty", dusty},
                {"identified", !dusty},
                {"price", def.get_int("price")},
                {"purchased", false}};
}

// The loop ends when add_item refuses for lack of room, so afterwards not even one more of this
// small material fits.
void fill_treasury(Dict& s) {
    while (add_item(s, "inventory_material_01_01")) {
    }
}

// Pins the clock to 1000. A state without blessing times then has no blessing, while one that
// starts at 0 and expires at 5000 is blessed, since 1000 lies between them.
void block_blessing() {
    fangshi_hooks().now_unix = [] { return int64_t{1000}; };
}

}  // namespace

// Feeds old or out-of-range fields through the migration and ensure_state and checks what they
// become.
TEST(MarketState, Normalisation) {
    // A null version stands for a save without the version field. Its level is mapped onto the
    // 20-level scale: 5 becomes 12, 0 is lifted to 1 and 11 stops at 20. With version 2 the level
    // 5 is already on that scale and stays.
    struct {
        Value version;
        int level;
        int expected;
    } progression[] = {{Value(), 5, 12}, {Value(), 0, 1}, {Value(), 11, 20}, {Value(2), 5, 5}};
    for (const auto& c : progression) {
        Dict s{{"market_level", c.level}};
        // The field is left out rather than stored as null, so the record looks like a real save
        // from before the field existed.
        if (!c.version.is_null()) s.set("market_progression_version", c.version);
        migrate_market_progression(s);
        EXPECT_EQ(s.get_int("market_level"), c.expected);
    }
    // Three upgrades on top of the first page give 4 pages, which overrules the stored count of 1,
    // and 4 pages of 120 cells make 480. The timer is held within 0 to 10, so 37.5 drops to 10.
    Dict pages{{"inventory_upgrade_count", 3},
               {"inventory_unlocked_pages", 1},
               {"market_refresh_timer", 37.5}};
    ensure_state(pages);
    EXPECT_EQ(pages.get_int("inventory_unlocked_pages"), 4);
    EXPECT_EQ(pages.get_int("inventory_capacity"), 480);
    EXPECT_DOUBLE_EQ(pages.get_float("market_refresh_timer"), 10.0);
    // Twelve pages are cut to nine: 9 x 120 = 1080 cells.
    Dict many{{"inventory_unlocked_pages", 12},
              {"inventory_active_page", 5},
              {"market_refresh_timer", -2.0}};
    ensure_state(many);
    EXPECT_EQ(many.get_int("inventory_capacity"), 1080);
    EXPECT_DOUBLE_EQ(many.get_float("market_refresh_timer"), 0.0);
    // The active page counts from 0, so with two pages the last valid index is 1 and a stored 5
    // falls back to it.
    Dict two{{"inventory_unlocked_pages", 2}, {"inventory_active_page", 5}};
    ensure_state(two);
    EXPECT_EQ(two.get_int("inventory_active_page"), 1);

    // Old herb stock collapses to one unit per slot: a stock of 2 becomes a sold-out slot, while 4
    // or no stock field becomes 1. The stone pack's stored price of 9 is replaced by 25000.
    Dict herbs{
        {"market_slots", Array{Dict{{"definition_id", "facility_herb_1"}, {"stock", 2}},
                               Dict{{"definition_id", "facility_herb_2"}, {"stock", 4}},
                               Dict{{"definition_id", "facility_herb_1"}},
                               Dict{{"definition_id", "formation_stone_pack"}, {"price", 9}}}}};
    ensure_state(herbs);
    Array slots = herbs.get_array("market_slots");
    EXPECT_TRUE(slots.get_dict(0).get_bool("purchased"));
    EXPECT_EQ(slots.get_dict(0).get_int("stock"), 0);
    EXPECT_EQ(slots.get_dict(1).get_int("stock"), 1);
    EXPECT_EQ(slots.get_dict(2).get_int("stock"), 1);
    EXPECT_EQ(slots.get_dict(3).get_int("price"), 25000);
    // slots is a handle on the array inside herbs, so this write lands in the state. If the price
    // step ran on each call, the next ensure_state would turn the 9 back into 25000.
    slots.get_dict(3).set("price", 9);
    ensure_state(herbs);
    EXPECT_EQ(slots.get_dict(3).get_int("price"), 9) << "the migration runs once";
}

// Inside read_view, ensure_state leaves the viewed record alone, even with a timer of 50 that it
// would otherwise cut to 10. The exemption goes by identity and not by content, which the deep
// copy shows: it holds the same fields and is normalised all the same.
TEST(MarketState, ReadViewSkipsOnlyThatRecord) {
    Dict s = market_state();
    read_view(s, [&] {
        s.set("market_refresh_timer", 50.0);
        ensure_state(s);
        EXPECT_DOUBLE_EQ(s.get_float("market_refresh_timer"), 50.0);
        Dict copy = s.duplicate(true);
        ensure_state(copy);
        EXPECT_DOUBLE_EQ(copy.get_float("market_refresh_timer"), 10.0);
        return 0;
    });
    // The exemption ends with the callback, so the same record is normalised again here.
    ensure_state(s);
    EXPECT_DOUBLE_EQ(s.get_float("market_refresh_timer"), 10.0);
}

// Collecting a furnace that is already owned adds no second entry, yet it lifts both the furnace
// level and the smith facility from 1 to the furnace's tier, 3.
TEST(MarketState, FacilityCollection) {
    Dict s = market_state();
    s.set("sect_facilities", Dict{{"smith", 1}});
    s.set("refining_furnaces", Array{Dict{{"definition_id", "refining_furnace_03"}, {"tier", 3}}});
    collect_facility_item(s, item_by_id("refining_furnace_03"));
    EXPECT_EQ(s.get_array("refining_furnaces").size(), 1u);
    EXPECT_EQ(s.get_int("refining_furnace_level"), 3);
    EXPECT_EQ(s.get_dict("sect_facilities").get_int("smith"), 3);
    // Uniqueness is per tier: owning the tier 2 accessory blocks another of tier 2 but not one of
    // tier 3.
    add_item(s, "luck_accessory_02");
    EXPECT_TRUE(inventory_has_same_unique_tier(s, item_by_id("luck_accessory_02")));
    EXPECT_FALSE(inventory_has_same_unique_tier(s, item_by_id("luck_accessory_03")));
}

TEST(MarketPrices, Amounts) {
    block_blessing();
    // Amounts of 100 or more are cut down to two leading digits, never rounded up: 1050 gives
    // 1000, 199 gives 190 and 12345678 gives 12000000. Below 100 just the fraction is dropped, so
    // 99.9 gives 99.
    const std::pair<double, int64_t> stone[] = {
        {99.9, 99}, {100, 100}, {999, 990}, {1050, 1000},
        {0.4, 0},   {384, 380}, {199, 190}, {12345678, 12000000}};
    for (const auto& [in, out] : stone) EXPECT_EQ(spirit_stone_value(in), out) << in;
    // The price is the base times 4, less 4% per guest level, then cut to two leading digits.
    // Level 1 on 100 gives 400 x 0.96 = 384, so 380; level 10 on 120 gives 480 x 0.6 = 288, so
    // 280. A base of 0 counts as 1, hence 4.
    EXPECT_EQ(discounted_price(0, 0), 4);
    EXPECT_EQ(discounted_price(120, 10), 280);
    EXPECT_EQ(discounted_price(100, 1), 380);
    // A purchase earns a quarter of its price under the same cut: 4520 / 4 = 1130 gives 1100, and
    // 361 / 4 = 90.25 gives 90. The smallest gain is 1, as the price of 3 shows.
    const std::pair<int64_t, int64_t> rep[] = {{380, 95}, {361, 90}, {4520, 1100}, {3, 1}};
    for (const auto& [price, gain] : rep) EXPECT_EQ(reputation_gain_for_purchase(price), gain);
    EXPECT_EQ(guest_level_for_reputation(74999), 0);
    EXPECT_EQ(guest_level_for_reputation(75000), 1);
    EXPECT_EQ(guest_reputation_required_for_next_level(9), 1000000000);
    // Level 10 is the top, so the reputation needed for a next level is reported as 0.
    EXPECT_EQ(guest_reputation_required_for_next_level(10), 0);

    // A guest level saved under an older balance version is kept and also recorded as the legacy
    // level.
    Dict legacy{{"market_guest_level", 3},
                {"market_reputation", 700000},
                {"market_guest_balance_version", 1}};
    ensure_state(legacy);
    EXPECT_EQ(legacy.get_int("market_guest_level"), 3);
    EXPECT_EQ(legacy.get_int("market_guest_legacy_level"), 3);
}

TEST(MarketPrices, SlotPricesWithDiscountAndBlessing) {
    Dict s = market_state();
    s.set("market_reputation", 450000);  // guest level 2
    s.set("market_slots", Array{slot_of("treasure_map_01_upper"), slot_of("facility_herb_1"),
                                slot_of("inventory_material_01_01")});
    // Replaces the catalogue price through the shared handle, so the third slot has a round base
    // to work from.
    s.get_array("market_slots").get_dict(2).set("price", 100);
    block_blessing();
    // Guest level 2 takes 8% off. The fragment and the herb come out at 920 and 552, which are
    // 1000 and 600 less 8%; 552 shows that these fixed prices skip the two-digit cut which turns
    // the material's 368 into 360.
    EXPECT_EQ(market_slot_price(s, 0), 920);
    EXPECT_EQ(market_slot_price(s, 1), 552);
    EXPECT_EQ(market_slot_price(s, 2), 360);  // 100 x 4 x 0.92 = 368
    // The window 0 to 5000 contains the pinned 1000, so a further 5% comes off: 920 x 0.95 = 874,
    // and 552 x 0.95 = 524.4 gives 524.
    s.set("immortal_blessing_started_at", 0);
    s.set("immortal_blessing_expires_at", 5000);
    EXPECT_EQ(market_slot_price(s, 0), 874);
    EXPECT_EQ(market_slot_price(s, 1), 524);
    // An index past the last slot prices as 0 instead of failing.
    EXPECT_EQ(market_slot_price(s, 9), 0);
}

// One state goes through a normal purchase, a repeat, a bad index and a full treasury; separate
// states cover herb stock and missing funds.
TEST(MarketPurchase, OrdinaryAndRefusals) {
    block_blessing();
    Dict s = market_state(100000);
    s.set("market_slots", Array{slot_of("inventory_material_02_01"),
                                slot_of("formation_stone_bundle"), slot_of("facility_herb_1")});
    SeededRandom rng(7);
    Dict r = purchase_market_slot(s, 0, &rng);
    ASSERT_TRUE(r.get_bool("ok"));
    // Guest level 0 gives no discount, so the material costs 480, and a quarter of that, 120,
    // becomes reputation.
    EXPECT_EQ(r.get_int("price"), 480);
    EXPECT_EQ(s.get_int("funds"), 100000 - 480);
    EXPECT_EQ(s.get_int("market_reputation"), 120);
    EXPECT_EQ(inventory_quantity(s, "inventory_material_02_01"), 1);
    EXPECT_EQ(market_slot_purchase_reason(s, 0), "already_purchased");
    EXPECT_EQ(market_slot_purchase_reason(s, 7), "invalid_slot");

    // With no cell free the herb is refused, but the bundle still sells: its stones go to the
    // formation_stone counter and take no room in the treasury.
    fill_treasury(s);
    EXPECT_EQ(market_slot_purchase_reason(s, 2), "inventory_full");
    Dict bundle = purchase_market_slot(s, 1, &rng);
    ASSERT_TRUE(bundle.get_bool("ok")) << bundle.get_string("reason");
    int64_t stones = bundle.get_dict("formation_stone_reward").get_int("quantity");
    // The bundle pays either a flat 250 or a rolled 40 to 60. Both are accepted, so the test does
    // not hang on what seed 7 draws.
    EXPECT_TRUE(stones == 250 || (stones >= 40 && stones <= 60));
    EXPECT_EQ(s.get_int("formation_stone"), stones);

    // Needs a fresh state because the treasury of s is full. Buying the herb leaves a stock of 0.
    Dict herb = market_state(100000);
    herb.set("market_slots", Array{slot_of("facility_herb_1")});
    ASSERT_TRUE(purchase_market_slot(herb, 0, &rng).get_bool("ok"));
    EXPECT_EQ(herb.get_array("market_slots").get_dict(0).get_int("stock"), 0);

    Dict poor = market_state(10);
    poor.set("market_slots", Array{slot_of("inventory_material_02_01")});
    EXPECT_EQ(purchase_market_slot(poor, 0, &rng).get_string("reason"), "funds_insufficient");
    EXPECT_EQ(poor.get_int("funds"), 10);
}

// A dusty purchase that is refused after its real item was rolled changes nothing: the slot
// keeps its disguise and its price, and the generator has spent no draws.
TEST(MarketPurchase, RefusedDustyPurchaseChangesNothing) {
    block_blessing();
    Dict s = market_state(10000000);
    // The level and the funds are set high so that neither can be the reason for the refusal this
    // test waits for.
    s.set("market_level", 20);
    // One free 2 x 2 cell block is not enough when the roll gives a 3 x 3 item, but the
    // shown fragment passes the one-free-cell test. Fill all but two cells.
    fill_treasury(s);
    // Erasing through the handle frees the cells of one small material in the state itself.
    Array items = s.get_array("inventory_items");
    items.erase_at(items.size() - 1);
    Dict slot = slot_of("xuhai_ship_gray_1", true, 1);
    s.set("market_slots", Array{slot});
    // A shown expedition item: its group holds many 3 x 3 gear items and 2 x 2 talismans.
    SeededRandom rng(11);
    int refused = 0;
    // Whether the rolled item fits depends on the stream, so up to 200 streams are tried until one
    // is refused.
    for (int attempt = 0; attempt < 200 && refused == 0; ++attempt) {
        // Must be a deep copy: a plain assignment would share the record with s, and the
        // comparison after the purchase would compare it with itself.
        Dict before = s.duplicate(true);
        uint64_t state_before = rng.state();
        Dict r = purchase_market_slot(s, 0, &rng);
        if (r.get_bool("ok")) {
            s = before;  // put it back and try the next stream
            // Moving the generator state on by one gives a new stream. Going back to state_before
            // would roll the same fitting item again.
            rng.set_state(state_before + 1);
            continue;
        }
        ++refused;
        EXPECT_EQ(r.get_string("reason"), "inventory_full");
        // With the generator back where it was, trying the same purchase again rolls the same
        // item, so a refusal cannot be used to reroll.
        EXPECT_EQ(rng.state(), state_before);
        EXPECT_TRUE(s == before);
        // Read afresh from s, because after a restored attempt s is the copy and slot still points
        // into the earlier record.
        Dict kept = s.get_array("market_slots").get_dict(0);
        EXPECT_EQ(kept.get_string("real_definition_id"), "");
        EXPECT_EQ(kept.get_int("real_tier"), 0);
        EXPECT_FALSE(kept.get_bool("identified"));
    }
    // Fails the test if no stream led to a refusal, since the checks inside the loop would then
    // not have run.
    EXPECT_EQ(refused, 1);
}

// Before purchase the slot hides its name, category and resale value. The purchase rolls a real
// item and writes it into the slot.
TEST(MarketPurchase, DustyIdentification) {
    block_blessing();
    Dict s = market_state(10000000);
    s.set("market_level", 10);
    s.set("market_slots", Array{slot_of("treasure_map_03_upper", true, 3)});
    Dict shown = market_slot_definition(s, 0);
    EXPECT_EQ(shown.get_string("name"), "蒙尘商品");
    EXPECT_EQ(shown.get_string("category"), "dusty_item");
    EXPECT_EQ(shown.get_int("sell_price"), 0);
    // Taken before the purchase, because identification rewrites definition_id. The stored 12000 x
    // 4 gives 48000, and the final funds check shows that this quoted price is what gets charged.
    int64_t price = market_slot_price(s, 0);
    EXPECT_EQ(price, discounted_price(12000, 0))
        << "priced from the stored price, not as a standard-price fragment";
    SeededRandom rng(3);
    Dict r = purchase_market_slot(s, 0, &rng);
    ASSERT_TRUE(r.get_bool("ok"));
    Dict slot = s.get_array("market_slots").get_dict(0);
    EXPECT_TRUE(slot.get_bool("identified"));
    // dusty stays true after identification, so identified is the flag that tells whether the real
    // item is known.
    EXPECT_TRUE(slot.get_bool("dusty"));
    EXPECT_EQ(slot.get_string("definition_id"), r.get_string("definition_id"));
    // The roll stays in the market group of the shown item: a fragment turns into a fragment.
    EXPECT_EQ(item_by_id(r.get_string("definition_id")).get_string("market_group"),
              "treasure_map_fragment");
    // The shown tier is 3, and the real one may lie up to two tiers to either side.
    int64_t real_tier = slot.get_int("real_tier");
    EXPECT_GE(real_tier, 1);
    EXPECT_LE(real_tier, 5);
    EXPECT_EQ(s.get_int("funds"), 10000000 - price);
}

// A refresh is paid from the free ones first, then the bonus ones, then 5 aptitude_jade. With 1
// free and 4 bonus the first two calls use one of each.
TEST(MarketCounters, RefreshMonthlyUpgrade) {
    block_blessing();
    SeededRandom rng(1);
    Dict s = market_state();
    s.set("market_free_refreshes", 1);
    s.set("market_bonus_refreshes", 4);
    EXPECT_EQ(refresh_market(s, rng).get_string("source"), "free");
    EXPECT_EQ(refresh_market(s, rng).get_string("source"), "bonus");
    // Three bonus refreshes are left at this point and would be spent before the jade, so they are
    // cleared.
    s.set("market_bonus_refreshes", 0);
    s.set("aptitude_jade", 4);
    EXPECT_EQ(refresh_market(s, rng).get_string("reason"), "refresh_resource_insufficient");
    s.set("aptitude_jade", 5);
    EXPECT_EQ(refresh_market(s, rng).get_string("source"), "token");
    EXPECT_EQ(s.get_int("aptitude_jade"), 0);

    // The free count stops at 10, and a running blessing raises that limit to 11. The call returns
    // the count after the addition.
    s.set("market_free_refreshes", 10);
    EXPECT_EQ(add_monthly_refresh(s), 10);
    s.set("immortal_blessing_started_at", 0);
    s.set("immortal_blessing_expires_at", 5000);
    EXPECT_EQ(add_monthly_refresh(s), 11);

    // The funds match the first upgrade's cost exactly, so it leaves nothing and the attempt at
    // level 19 fails on funds.
    Dict u = market_state(18000);
    Dict up = upgrade_market(u);
    EXPECT_TRUE(up.get_bool("ok"));
    EXPECT_EQ(up.get_int("cost"), 18000);
    EXPECT_EQ(u.get_int("market_bonus_refreshes"), 10);
    u.set("market_level", 19);
    EXPECT_EQ(upgrade_market(u).get_string("reason"), "funds_insufficient");
    u.set("funds", 54000000);
    EXPECT_EQ(upgrade_market(u).get_int("level"), 20);
    EXPECT_EQ(upgrade_market(u).get_string("reason"), "market_max_level");
}

// The second half fixes the draw to reach boundaries that random draws would hardly hit.
TEST(MarketRoll, WeightedIndex) {
    SeededRandom rng(5);
    // With no positive weight there is nothing to choose, and the index falls back to 0.
    EXPECT_EQ(weighted_index({0, 0, 0}, rng), 0);
    // A weight of 0 is never chosen, whatever the draw; the first positive weight takes a
    // draw of exactly 0.
    for (int i = 0; i < 2000; ++i) EXPECT_NE(weighted_index({0, 2, 2}, rng), 0);
    for (int i = 0; i < 2000; ++i) EXPECT_NE(weighted_index({1, 0, 1}, rng), 1);
    // The draw is a fraction of the total weight. For {0, 2, 2} the total is 4: a draw of 0.5
    // lands on 2, the edge between the last two, and goes to index 1, while 1.0 lands on 4 and
    // gives index 2.
    EXPECT_EQ(weighted_index_for_draw({0, 2, 2}, 0.0), 1);
    EXPECT_EQ(weighted_index_for_draw({0, 2, 2}, 0.5), 1);  // a roll on a boundary goes low
    EXPECT_EQ(weighted_index_for_draw({0, 2, 2}, 1.0), 2);
    // A full draw must not run on into a trailing zero weight.
    EXPECT_EQ(weighted_index_for_draw({3, 0}, 1.0), 0);
}

// Over many generations: five distinct items, at most one herb per tier, only unlocked and
// available items, and the pity counters force their tier on time.
TEST(MarketRoll, GenerationProperties) {
    block_blessing();
    for (int level : {1, 2, 6, 10, 20}) {
        Dict s = market_state();
        s.set("market_level", level);
        // The highest realm is held at 1, which ties the herbs to tier 1 whatever the market
        // level.
        s.set("sect_facilities", Dict{{"highest_realm", 1}});
        SeededRandom rng(static_cast<uint64_t>(level) * 977);
        int top = market_max_tier(level);
        int since_top = 0;
        for (int gen = 0; gen < 150; ++gen) {
            // Both counters are read before generating, since that call updates them and the
            // forcing depends on their earlier values.
            int64_t pity_top = s.get_int("market_pity_top");
            int64_t pity_near = s.get_int("market_pity_near_top");
            Array slots = generate_market_slots(s, rng);
            ASSERT_EQ(slots.size(), 5u) << level;
            std::set<std::string> ids;
            int herbs = 0;
            bool reached_top = false;
            for (const Value& v : slots) {
                Dict slot = v.as_dict();
                Dict def = item_by_id(slot.get_string("definition_id"));
                EXPECT_TRUE(ids.insert(slot.get_string("definition_id")).second);
                EXPECT_TRUE(market_item_unlocked(def, level));
                EXPECT_LE(def.get_int("tier"), top);
                if (def.get_string("category") == "facility_herb") {
                    ++herbs;
                    EXPECT_EQ(def.get_int("tier"), 1) << "herbs follow the highest realm";
                }
                if ((def.get_string("category") == "refining_furnace" ||
                     def.get_string("category") == "alchemy_material")) {
                    EXPECT_GT(def.get_int("tier"), 1);
                }
                // Counts the real tier and not the displayed one, so a slot whose real_tier is
                // still 0 does not end the wait for a top item.
                if (slot.get_int("real_tier") >= top) reached_top = true;
            }
            EXPECT_LE(herbs, 1);
            Dict first = slots.get_dict(0);
            // The top-tier pity wins when both are due, and it acts on the first slot. The
            // near-top one forces two tiers below the top but at least 1: a top of 5 gives 3, a
            // top of 2 gives 1.
            if (pity_top >= PITY_TOP_REFRESHES)
                EXPECT_EQ(first.get_int("display_tier"), top) << "forced top tier";
            else if (pity_near >= PITY_NEAR_TOP_REFRESHES) {
                EXPECT_EQ(first.get_int("display_tier"), std::max(1, top - 2));
            }
            // An independent count kept by the test, which the stored counter has to match after
            // each generation.
            since_top = reached_top ? 0 : since_top + 1;
            EXPECT_EQ(s.get_int("market_pity_top"), since_top);
            EXPECT_LE(s.get_int("market_pity_top"), PITY_TOP_REFRESHES + 1);
        }
    }
}

TEST(MarketRoll, HerbForcingAndStaleOffers) {
    block_blessing();
    Dict s = market_state();
    SeededRandom rng(9);
    initialize_market(s, rng);  // a new game: no miss counter, so a herb is forced
    int herbs = 0;
    for (const Value& v : s.get_array("market_slots"))
        herbs += item_by_id(v.as_dict().get_string("definition_id")).get_string("category") ==
                 "facility_herb";
    EXPECT_EQ(herbs, 1);
    EXPECT_EQ(s.get_int("facility_herb_misses"), 0);
    Array offer = s.get_array("market_slots");
    initialize_market(s, rng);
    // same() compares identity, so this proves that the offer was left alone and not rebuilt with
    // equal contents.
    EXPECT_TRUE(s.get_array("market_slots").same(offer)) << "a current offer stays";
    // Written through the handle, so the stored offer now names an item the catalogue lacks, and
    // the next call must replace the whole offer.
    offer.get_dict(0).set("definition_id", "gone_item");
    initialize_market(s, rng);
    EXPECT_FALSE(s.get_array("market_slots").same(offer));

    EXPECT_NEAR(dusty_chance(s), 0.08, 1e-12);
    // One accessory of each tier from 1 to 8 gives a weight bonus of 0.55 and lifts the dusty
    // chance from 0.08 by 0.115 to 0.195.
    for (int t = 1; t <= 8; ++t) add_item(s, "luck_accessory_0" + std::to_string(t));
    EXPECT_NEAR(accessory_high_tier_weight_bonus(s), 0.55, 1e-9);
    EXPECT_NEAR(dusty_chance(s), 0.195, 1e-9);
}
