// The loadout cards' captions: durability, the shield and damage bonuses, the hold's size and
// each support's charges, read from the slot's charges when the run has them.

#include <gtest/gtest.h>

#include "items/xuhai_item_catalog.h"
#include "xuhai_gear/xuhai_loadout_caption_rules.h"

namespace veltmar::xuhai_gear {
namespace {

TEST(XuhaiLoadoutCaption, EachCardTellsItsOwnNumbers) {
    const Dict no_run;
    // One row is a card: its slot, the item in it, the run and the text expected. A missing
    // current durability reads as full, and one above the maximum is cut, so 500 of 120 shows
    // 120/120.
    struct Case {
        const char* slot;
        Dict item;
        // Charges are looked up by the card's own slot: the last row gives support_2_charges to a
        // support_1 card, which ignores them. A time core with 0 charges still reads 1.
        Dict run;
        const char* caption;
    } cases[] = {
        {"ship", Dict{{"durability_max", 200}, {"durability_current", 150}}, no_run, "150/200"},
        // Without its own maximum a ship reads its tier's full durability.
        {"ship", Dict{{"tier", 3}}, no_run, "360/360"},
        {"ship", Dict{{"durability_original_max", 120}, {"durability_current", 500}}, no_run,
         "120/120"},
        {"screen",
         Dict{{"shield_rate", 0.125}, {"durability_max", 280}, {"durability_current", 70}}, no_run,
         "阵盾+13%\n70/280"},
        {"screen", Dict{{"shield_rate", -0.2}, {"durability_new_max", 90}}, no_run,
         "阵盾+0%\n90/90"},
        {"banner", Dict{{"artifact_damage_multiplier", 1.35}}, no_run, "+35%"},
        {"banner", Dict{{"attack_multiplier", 1.2}}, no_run, "+20%"},
        {"banner", Dict{{"xuhai_slot", "banner"}}, no_run, "+0%"},
        {"cargo", Dict{{"w", 6}, {"h", 8}}, no_run, "6×8"},
        {"support_1", Dict{{"xuhai_slot", "unlock"}, {"remaining_uses", 3}}, no_run, "3/5"},
        {"support_2", Dict{{"restore_value", 40000}, {"remaining_restore_value", 12345}}, no_run,
         "1.23万"},
        // The run's charges win, held within the maximum.
        {"support_2", Dict{{"restore_value", 40000}}, Dict{{"support_2_charges", 90000}}, "4万"},
        {"support_1", Dict{{"utility_kind", "scout"}, {"quantity", 2}}, no_run, "2"},
        {"support_1", Dict{{"utility_kind", "time_core"}}, Dict{{"support_1_charges", 0}}, "1"},
        {"support_1", Dict{{"utility_kind", "stealth"}}, Dict{{"support_2_charges", 7}}, "1"},
    };
    // Rates become whole percents: 0.125 is 12.5 and rounds up to 13, -0.2 is held at 0, and a
    // multiplier of 1.35 shows the 35 above one. Large reserves are told in ten thousands, 12345
    // as 1.23万 and 40000 as 4万 without trailing zeros.
    for (const Case& c : cases)
        EXPECT_EQ(loadout_caption(c.slot, c.item, c.run), c.caption) << c.slot;
    EXPECT_EQ(loadout_caption("ship", Dict(), no_run), "") << "an empty card has none";
}

TEST(XuhaiLoadoutCaption, AnEscapeTalismanCountsItsUsesLeft) {
    const Dict fresh{{"id", "xuhai_escape_blue"}, {"xuhai_slot", "escape"}, {"escape_chance", 0.5}};
    // The maximum is asked of the catalog, so the test follows a change there. It has to exceed 1,
    // or a used talisman would read the same as a fresh one.
    const int most = items::escape_max_uses(fresh);
    ASSERT_GT(most, 1);
    EXPECT_EQ(loadout_caption("support_1", fresh, Dict()),
              std::to_string(most) + "/" + std::to_string(most));
    // A deep copy, so that setting the uses below leaves the fresh talisman as it is.
    Dict used = fresh.duplicate(true);
    used.set("remaining_uses", 1);
    used.set("max_uses", most);
    EXPECT_EQ(loadout_caption("support_1", used, Dict()), "1/" + std::to_string(most));
}

}  // namespace
}  // namespace veltmar::xuhai_gear
