/*
 * Checks the decisions behind the formation dialogs as plain functions, without building a dialog:
 * layout sizes, labels, button states, seat previews and what a tap or drag does. RosterDrag is
 * the one that carries state, from begin through update to end, with times passed in as
 * milliseconds. The occupancy test also seats people through the battle rules on a fake host and
 * feeds the resulting save to the dialog functions.
 */
#include "formations/formation_dialog_rules.h"

#include <gtest/gtest.h>

#include "fake_formation_host.h"

namespace veltmar::formations::testing {
namespace {

TEST(FormationCardRules, SeatGridRowsAndInput) {
    // Five seats go in a row, and there is at least one row even for no seats. The first row is 72
    // high and each further one adds 77, so 49 seats need 10 rows and 72 + 9 * 77 = 765.
    struct Case {
        int64_t limit;
        int rows;
        float height;
        bool input;
    } cases[] = {{0, 1, 72, false}, {3, 1, 72, false}, {10, 2, 149, false}, {49, 10, 765, true}};
    for (const Case& c : cases) {
        SeatGrid g = card_seat_grid(c.limit);
        EXPECT_EQ(g.rows, c.rows) << c.limit;
        EXPECT_FLOAT_EQ(g.min_size.x, 380) << c.limit;
        EXPECT_FLOAT_EQ(g.min_size.y, c.height) << c.limit;
        EXPECT_EQ(g.takes_input, c.input) << c.limit;
    }
    EXPECT_EQ(card_seat_grid(-4).cells, 0);
}

TEST(FormationCardRules, NamesMarksAndButton) {
    // A name that is empty, or holds a "?" or the UTF-8 replacement character U+FFFD, counts as
    // damaged and is replaced by the name for the tier. An intact name is shown as it is.
    EXPECT_EQ(card_display_name("四?阵", 3), "四象阵");
    EXPECT_EQ(card_display_name("\xEF\xBF\xBD", 0), "聚气阵");
    EXPECT_EQ(card_display_name("", 9), "归墟阵");
    EXPECT_EQ(card_display_name("离火阵", 2), "离火阵");
    // The mark is the first character, not the first byte, as 云 takes three bytes in UTF-8. A
    // value without a usable name gets 上.
    EXPECT_EQ(seat_mark_text(Value(Dict{{"name", "云中客"}})), "云");
    EXPECT_EQ(seat_mark_text(Value(Dict())), "上");
    EXPECT_EQ(seat_mark_text(Value(3)), "上");
    EXPECT_EQ(card_button_text(false, true), "未解锁");
    EXPECT_EQ(card_button_text(true, true), "选择");
    EXPECT_EQ(card_button_text(true, false), "人员配置");
    EXPECT_EQ(stat_label("crit_chance"), "暴击率");
    EXPECT_EQ(stat_label("odd"), "");
    // An unknown stat has no label but still gets an icon region, so drawing code has something to
    // show.
    EXPECT_EQ(stat_icon_region("odd").x, 1);
    EXPECT_EQ(stat_icon_region("dodge_chance").x, 699);
    EXPECT_EQ(formation_icon_region(0).x, 0);
    EXPECT_EQ(formation_icon_region(9).x, 435);
    EXPECT_EQ(formation_icon_region(9).y, 124);
}

TEST(FormationPlaceholderRules, PreviewsDiametersAndSpiral) {
    // Avatars stop at ten and the rest becomes overflow, so 12 living give 10 and 2. Empty seats
    // only pad a short row: 2 living on 31 seats show 4 of them, and 7 living on 10 seats show
    // none.
    struct Case {
        int64_t living, seats;
        int avatars, empty, overflow;
    } cases[] = {{0, 3, 0, 3, 0}, {2, 31, 2, 4, 0}, {12, 49, 10, 0, 2}, {7, 10, 7, 0, 0}};
    for (const Case& c : cases) {
        PreviewRow r = list_card_preview(c.living, c.seats);
        EXPECT_EQ(r.avatars, c.avatars);
        EXPECT_EQ(r.empty, c.empty);
        EXPECT_EQ(r.overflow, c.overflow);
    }
    EXPECT_NEAR(placeholder_avatar_diameter(49), 27.42, 1e-9);
    EXPECT_DOUBLE_EQ(placeholder_avatar_diameter(3), 44);
    Vector2 board{400, 300};
    Vector2 c = placeholder_slot_position(0, 10, board);
    // The first seat is centred across the board, but 14 below its middle: 300 / 2 + 14 = 164. The
    // distance to the last seat is measured from here.
    EXPECT_FLOAT_EQ(c.x, 200);
    EXPECT_FLOAT_EQ(c.y, 164);
    Vector2 last = placeholder_slot_position(9, 10, board);
    EXPECT_NEAR((last - c).length(), 120, 1e-3) << "the last seat sits on the rim";
}

TEST(FormationConfigRules, SeatsInNumberOrder) {
    // Seat 0 is a valid answer, so a name without a valid number has to give an empty result and
    // not a zero.
    EXPECT_EQ(seat_number("FormationSlot0"), 0);
    EXPECT_FALSE(seat_number("FormationSlot-1"));
    EXPECT_EQ(board_layer_name(3), "Formation03");
}

TEST(FormationConfigRules, UpgradeStateAndBattleButtons) {
    // An upgrade needs as many stones as the current level, and exactly enough will do. At level
    // 200 the stone count no longer matters.
    struct Case {
        int64_t level, stones;
        bool enabled;
        const char* text;
    } cases[] = {{200, 99999, false, "已满级"},
                 {15, 14, false, "15/14"},
                 {15, 15, true, "15/15"},
                 {3, 35000, true, "3/3.5万"}};
    for (const Case& c : cases) {
        UpgradeState s = upgrade_state(c.level, c.stones);
        EXPECT_EQ(s.enabled, c.enabled) << c.level;
        EXPECT_EQ(s.cost_text, c.text) << c.level;
        EXPECT_EQ(s.full, c.level >= 200);
    }
    BattleButtons none = battle_buttons(Dict());
    EXPECT_TRUE(none.back_visible);
    EXPECT_FALSE(none.change_visible);
    EXPECT_FALSE(none.start_visible);
    // In this fight the back button is hidden and the change button takes over its role, with the
    // text 返回.
    BattleButtons boss = battle_buttons(Dict{{"treasure_map_boss", true}, {"id", "b"}});
    EXPECT_FALSE(boss.back_visible);
    EXPECT_EQ(boss.change_text, "返回");
    EXPECT_EQ(boss.start_text, "确定");
    EXPECT_EQ(battle_buttons(Dict{{"xuhai", true}, {"xuhai_prep", true}}).start_text, "确定配置");
    BattleButtons rival = battle_buttons(Dict{{"id", "rival_01"}});
    EXPECT_EQ(rival.change_text, "更换阵法");
    EXPECT_EQ(rival.start_text, "进入战斗");
    EXPECT_EQ(config_back_target(Dict()), "formation");
    EXPECT_EQ(config_back_target(Dict{{"xuhai_prep", true}}), "xuhai_prep");
    EXPECT_EQ(config_back_target(Dict{{"tournament", true}}), "sect_battle");
    EXPECT_EQ(config_back_target(Dict{{"xuhai", true}}), "challenge");
    // Both keys may be set at once, and then the preparation screen wins over the challenge
    // screen.
    EXPECT_EQ(config_back_target(Dict{{"xuhai", true}, {"xuhai_prep", true}}), "xuhai_prep");
}

TEST(FormationRosterRules, GridAndRenderWindow) {
    EXPECT_FLOAT_EQ(roster_grid_min_size(3).y, 276);
    EXPECT_FLOAT_EQ(roster_grid_min_size(9).y, 414);
    EXPECT_FLOAT_EQ(roster_grid_min_size(9).x, 600);
    // The figures fit four cards to a row, rows 138 apart and one spare row beyond each edge, with
    // end exclusive. At offset 500 the top visible row is 3, so drawing starts at row 2, card 8.
    // The lower edge at 900 lies in row 6, so it ends after row 7, at card 32. A short roster cuts
    // end to its own size.
    RenderWindow top = roster_render_window(100, 0, 400);
    EXPECT_EQ(top.first, 0);
    EXPECT_EQ(top.end, 16);
    RenderWindow mid = roster_render_window(100, 500, 400);
    EXPECT_EQ(mid.first, 8);
    EXPECT_EQ(mid.end, 32);
    RenderWindow few = roster_render_window(5, 0, 400);
    EXPECT_EQ(few.end, 5);
    EXPECT_EQ(roster_card_name(7), "RoleCard007");
    EXPECT_EQ(roster_card_name(1234), "RoleCard1234");
}

TEST(FormationRosterRules, DragAgainstTap) {
    const Vector2 area{576, 400};
    RosterDrag drag;
    // A press that begin refuses starts no drag: x 560 lies inside the area's 576 but on the
    // strip, and y 450 lies below its height of 400.
    EXPECT_FALSE(drag.begin({560, 50}, area, 0)) << "the scroll bar strip";
    EXPECT_FALSE(drag.begin({50, 450}, area, 0));

    // Nine units is still a tap.
    ASSERT_TRUE(drag.begin({50, 50}, area, 100));
    EXPECT_FALSE(drag.update({0, 9}, 1000));
    EXPECT_FALSE(drag.end(1010));
    EXPECT_TRUE(drag.taps_allowed(1010));

    // Ten units scrolls, content following the finger; the release taps nothing.
    ASSERT_TRUE(drag.begin({50, 50}, area, 100));
    auto offset = drag.update({0, -10}, 2000);
    ASSERT_TRUE(offset);
    EXPECT_DOUBLE_EQ(*offset, 110);
    EXPECT_FALSE(drag.taps_allowed(2000));
    // Movement is measured from the press and not from the previous update: 100 - 3.6 = 96.4,
    // returned as 96. Adding it to the last offset of 110 would give a different answer.
    offset = drag.update({0, 3.6f}, 2050);  // once dragging, any movement scrolls
    EXPECT_DOUBLE_EQ(*offset, 96);
    // end reports whether the gesture was a scroll. The block on taps then runs from this moment,
    // 2100 + 180 = 2280, and not from the last update.
    EXPECT_TRUE(drag.end(2100));
    EXPECT_FALSE(drag.taps_allowed(2279)) << "blocked 180 ms after the end";
    EXPECT_TRUE(drag.taps_allowed(2280));
    EXPECT_FALSE(drag.update({0, 50}, 2300)) << "no pointer down";
}

TEST(FormationRosterRules, TapOutcomes) {
    // Being seated elsewhere is checked before the limit, so a full formation still asks. Refusals
    // and questions return no seats; a caller must not write that empty list back as the new
    // seating.
    const std::string here = "formation_01";
    struct Case {
        const char* name;
        Array seated;
        int64_t limit;
        std::string occupied_by;
        int64_t tapped;
        TapAction action;
        Array seats;
    } cases[] = {
        {"unseat moves the rest up", ints({5, 9, 12}), 3, here, 9, TapAction::UNSEATED,
         ints({5, 12})},
        {"seat after the last", ints({5}), 3, "", 7, TapAction::SEATED, ints({5, 7})},
        {"full refuses", ints({5, 9, 12}), 3, "", 7, TapAction::FULL, Array()},
        {"elsewhere asks", ints({5}), 3, "formation_02", 7, TapAction::ASK_REASSIGN, Array()},
        {"elsewhere asks even when full", ints({5, 9, 12}), 3, "formation_02", 7,
         TapAction::ASK_REASSIGN, Array()},
    };
    for (const Case& c : cases) {
        TapOutcome o = roster_tap(c.seated, c.limit, c.occupied_by, here, c.tapped);
        EXPECT_EQ(o.action, c.action) << c.name;
        EXPECT_EQ(o.seats, c.seats) << c.name;
    }
    EXPECT_EQ(roster_tap(ints({}), 3, "formation_02", here, 7).other_formation, "formation_02");

    // With no person pending, marked by -1, confirming only closes the question. Otherwise the
    // limit is checked here, since the tap asks even when the formation is full.
    EXPECT_EQ(reassignment_confirm(-1, ints({}), 3), ConfirmAction::CLOSE_ONLY);
    EXPECT_EQ(reassignment_confirm(7, ints({1, 2, 3}), 3), ConfirmAction::FULL);
    EXPECT_EQ(reassignment_confirm(7, ints({1, 2}), 3), ConfirmAction::MOVE);
    EXPECT_EQ(reassignment_message("林青", "离火阵"),
              "林青已在离火阵中上阵，\n是否改派至当前阵法？");
    EXPECT_EQ(reassignment_message("", ""), "该弟子已在其他阵法中上阵，\n是否改派至当前阵法？");
}

TEST(FormationRosterRules, OccupancyAndTheDialogsAutomaticFill) {
    FakeFormationHost host;
    for (int64_t no : {2, 3, 4, 5}) host.add(no, 10);
    host.unlock("formation_01");
    host.unlock("formation_02");
    // Number 4 ends up in both formations, because seating someone doesn't remove them elsewhere.
    // The map follows formation order and not time: formation_02 was filled first and still wins.
    battle::set_formation_members(host, "formation_02", ints({2, 4}));
    battle::set_formation_members(host, "formation_01", ints({4}));
    Dict formations = host.state().get_dict("formations");
    Dict map = occupancy_map(formations);
    EXPECT_EQ(map.get_string("4"), "formation_02") << "the later formation wins";
    EXPECT_EQ(map.get_string("2"), "formation_02");
    // The formation being edited takes precedence over the map, so 4 counts as seated here
    // although the map names formation_02.
    EXPECT_EQ(occupied_formation_id(formations, "formation_01", 4), "formation_01");
    EXPECT_EQ(occupied_formation_id(formations, "formation_01", 2), "formation_02");
    EXPECT_EQ(occupied_formation_id(formations, "formation_01", 5), "");

    auto roster = [](std::initializer_list<int64_t> nos) {
        Array a;
        for (int64_t n : nos) a.push_back(Dict{{"registry_no", n}});
        return a;
    };
    // A elsewhere, B, C here, D: B C D.
    EXPECT_EQ(dialog_auto_seats(roster({1, 2, 3, 4}), ints({3}), ints({1}), 3), ints({2, 3, 4}));
    EXPECT_TRUE(dialog_auto_seats(roster({1, 2}), ints({}), ints({1, 2}), 3).empty());
    // A negative number and an entry that isn't a dictionary are passed over without using up a
    // seat.
    Array odd = roster({-1, 6});
    odd.push_back(5);
    EXPECT_EQ(dialog_auto_seats(odd, ints({}), ints({}), 3), ints({6}));
}

}  // namespace
}  // namespace veltmar::formations::testing
