// The ranking dialog's arithmetic and texts without a screen: the list's offsets, rows and
// taps, the value texts, the calendar lines and the reward strip.

#include <gtest/gtest.h>

#include "tianji/tianji_dialog_rules.h"
#include "tianji/tianji_rank_list_rules.h"

namespace veltmar::tianji {
namespace {

TEST(TianjiRankList, OffsetsRowsAndTheScrollBar) {
    // Rows stand 92 apart: 30 entries in a view of 7 leave 23 rows to scroll, and 23 x 92 = 2116.
    // A list that fits its view has a largest offset of 0, not a negative one.
    EXPECT_EQ(rank_list_max_offset(30, 7), 2116.0f);
    EXPECT_EQ(rank_list_max_offset(7, 7), 0.0f);
    EXPECT_EQ(rank_list_max_offset(3, 8), 0.0f);
    EXPECT_EQ(rank_list_clamp(5000, 2116), 2116.0f);
    EXPECT_EQ(rank_list_clamp(-3, 2116), 0.0f);
    EXPECT_EQ(rank_list_first_row(0), 0);
    EXPECT_EQ(rank_list_first_row(91.9f), 0);
    EXPECT_EQ(rank_list_first_row(92), 1);
    // One row more than the view holds is built, because a scrolled view can cut a row at both
    // edges. The list's end limits the count: from row 23 of 30 there are 7 left.
    EXPECT_EQ(rank_list_built_rows(30, 0, 7), 8);
    EXPECT_EQ(rank_list_built_rows(30, 23, 7), 7);
    EXPECT_EQ(rank_list_built_rows(4, 0, 8), 4);
    // Row 1 begins 92 down the list, so at offset 100 its top lies 92 - 100 = -8 from the view's.
    EXPECT_EQ(rank_list_content_y(100, 1), 8.0f - 16.0f);
    EXPECT_EQ(rank_list_clip_height(7), 639.0f);
    EXPECT_EQ(rank_list_clip_height(8), 731.0f);
    EXPECT_EQ(rank_list_thumb_y(0, 640, 156, 0, 2116), 0.0f);
    // A thumb of 156 on a track of 640 can travel 484, which stands for the whole offset of 2116.
    // Half of it, 242, therefore gives 1058 in the next two checks; the jump first takes off half
    // the thumb, 78.
    EXPECT_EQ(rank_list_thumb_y(0, 640, 156, 2116, 2116), 484.0f);
    // A press off the thumb puts its centre on the point.
    EXPECT_FLOAT_EQ(rank_list_track_jump(78 + 242, 0, 640, 156, 2116), 1058.0f);
    EXPECT_FLOAT_EQ(rank_list_track_drag(0, 242, 640, 156, 2116), 1058.0f);
}

TEST(TianjiRankList, TapsOnThePortraitColumn) {
    RankListGeometry world;
    world.visible_rows = 7;
    // Press and release coincide here, so the position alone decides: 174 and 268 are the last
    // points inside, 173 and 269 the first outside.
    EXPECT_TRUE(rank_list_is_tap(world, {268, 40}, {268, 40}, false, false));
    EXPECT_FALSE(rank_list_is_tap(world, {269, 40}, {269, 40}, false, false));
    EXPECT_TRUE(rank_list_is_tap(world, {174, 40}, {174, 40}, false, false));
    EXPECT_FALSE(rank_list_is_tap(world, {173, 40}, {173, 40}, false, false));
    RankListGeometry internal;
    internal.portrait_from = 154;
    internal.portrait_to = 248;
    EXPECT_TRUE(rank_list_is_tap(internal, {250, 10}, {248, 10}, false, false));
    EXPECT_FALSE(rank_list_is_tap(internal, {260, 10}, {260, 10}, false, false));
    // Moved, cancelled, beyond the slop or below the view: no tap.
    EXPECT_FALSE(rank_list_is_tap(world, {200, 40}, {200, 40}, true, false));
    EXPECT_FALSE(rank_list_is_tap(world, {200, 40}, {200, 40}, false, true));
    EXPECT_FALSE(rank_list_is_tap(world, {200, 40}, {200, 49}, false, false));
    // The slop excludes its own limit: a travel of 8.9 is a tap, 9 is not.
    EXPECT_TRUE(rank_list_is_tap(world, {200, 40}, {200, 48.9f}, false, false));
    EXPECT_FALSE(rank_list_is_tap(world, {200, 700}, {200, 700}, false, false));
    EXPECT_EQ(rank_list_tap_index(40, 0, 30), 0);
    // The offset is added before dividing by the row step: (40 + 2116) / 92 = 23.4, so row 23.
    EXPECT_EQ(rank_list_tap_index(40, 2116, 30), 23);
    EXPECT_EQ(rank_list_tap_index(600, 0, 5), -1);  // the empty space below the last entry
}

TEST(TianjiDialogTexts, ValuesCalendarAndCountdown) {
    // False picks the internal boards and true the world's, so one index can mean different
    // things: board 2 shows a plain number here and a realm step there.
    EXPECT_EQ(board_value_text(false, 0, 1234567), "123万");
    EXPECT_EQ(board_value_text(false, 0, 12345), "1.23万");
    EXPECT_EQ(board_value_text(false, 2, 1234567), "1234567");
    EXPECT_EQ(board_value_text(false, 3, 20000), "2万/月");
    EXPECT_EQ(board_value_text(false, 4, 88), "88灵石/月");
    EXPECT_EQ(board_value_text(true, 1, 88), "88");
    EXPECT_EQ(board_value_text(true, 2, 12), "筑基前期4阶");
    // Steps count from zero, so step 3 reads as the fourth layer.
    EXPECT_EQ(board_value_text(false, 1, 3), "炼气四层");
    EXPECT_EQ(calendar_text(3, 7), "修仙历3年7月");
    EXPECT_EQ(countdown_text(25), "距离结算排名2年1月");
    EXPECT_EQ(countdown_text(0), "距离结算排名0年0月");
    EXPECT_EQ(internal_subtitle(12, "战力"), "全宗12人 · 战力排行");
    EXPECT_EQ(board_headers(true, 0).name, "宗门");
    EXPECT_EQ(board_headers(true, 2).value, "境界");
    EXPECT_EQ(board_headers(false, 3).value, "修行");
    EXPECT_EQ(row_name(Dict()), "无名");
    EXPECT_EQ(row_post(Dict{{"post", "外门"}}), "外门");
    EXPECT_EQ(row_post(Dict()), "弟子");
    EXPECT_EQ(row_affiliation(-1, "青云宗"), "散修");
    EXPECT_EQ(row_affiliation(0, "青云宗"), "青云宗");
    EXPECT_EQ(row_affiliation(27, "青云宗"), "问剑宗");
    EXPECT_EQ(sect_icon_cell(0), (std::pair<int, int>{0, 0}));
    EXPECT_EQ(sect_icon_cell(37), (std::pair<int, int>{7, 3}));
    // The size shrinks from 29 until the text fits: 25 x 4 is exactly 100. It stops at 14 even
    // when that is still too wide, as in the next check.
    EXPECT_EQ(fitted_font_size(29, 100, [](int s) { return s * 4.0f; }), 25);
    EXPECT_EQ(fitted_font_size(29, 10, [](int s) { return s * 4.0f; }), 14);
}

TEST(TianjiDialogTexts, TheRewardStrip) {
    // Nothing pending, no own entry in the top 30.
    RewardStrip none = reward_strip("person", Dict(), Dict(), 120);
    EXPECT_EQ(none.summary, "本宗未入前30名 · 本期预览");
    EXPECT_TRUE(none.rewards.empty());
    EXPECT_FALSE(none.claimable);
    // A preview of the best own place, the sect board's funds at the next settlement.
    RewardStrip preview = reward_strip("sect", Dict(), Dict{{"rank", 4}}, 240);
    EXPECT_EQ(preview.summary, "本宗最佳第4名 · 本期预览");
    ASSERT_EQ(preview.rewards.size(), 2u);
    // At month 240 the funds are 1.8 times the base: 18000 x 1.8 = 32400.
    EXPECT_EQ(preview.rewards[0], (std::pair<std::string, int64_t>{"funds", 18000 + 14400}));
    EXPECT_EQ(preview.rewards[1], (std::pair<std::string, int64_t>{"aptitude_jade", 180}));
    // Pending from two settlements: its own rank and name, not the board's.
    const Dict pending{{"rewards", Dict{{"aptitude_jade", 600}, {"recruit_jade", 200}}},
                       {"cycles", 2},
                       {"rank", 1},
                       {"name", "林青云"}};
    RewardStrip due =
        reward_strip("person", pending, Dict{{"rank", 9}, {"person", Dict{{"name", "别人"}}}}, 360);
    EXPECT_EQ(due.summary, "本宗林青云获得第1名 · 待领取 · 累计2期");
    ASSERT_EQ(due.rewards.size(), 2u);
    // The strip has its own order of resources; the pending record lists aptitude_jade first.
    EXPECT_EQ(due.rewards[0].first, "recruit_jade");
    EXPECT_EQ(due.rewards[1].first, "aptitude_jade");
    EXPECT_TRUE(due.claimable);
    EXPECT_NE(dialog_revision(5, "a", Dict()), dialog_revision(6, "a", Dict()));
    EXPECT_NE(dialog_revision(5, "a", Dict()), dialog_revision(5, "a", pending));
    // The revision follows the content, not the identity of the record, so a deep copy gives the
    // same one.
    EXPECT_EQ(dialog_revision(5, "a", pending), dialog_revision(5, "a", pending.duplicate(true)));
}

}  // namespace
}  // namespace veltmar::tianji
