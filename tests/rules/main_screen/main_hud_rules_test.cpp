/*
 * Pins the numbers behind the main screen's HUD and time panel by calling rule functions with
 * plain values and comparing the sizes, positions, texts and flags they return. Several tests walk
 * a table of cases and print the input on failure. Order matters in two tests: the annual bulletin
 * writes back into the Dict it is given, so its second call builds on the first, and the scroll is
 * configured before it is advanced.
 */
#include <gtest/gtest.h>

#include <set>

#include "main_screen/main_hud_rules.h"
#include "main_screen/time_panel_rules.h"

using namespace veltmar;
using namespace veltmar::main_screen;

TEST(MainHud, StarsAreClampedAndCentred) {
    struct Case {
        int64_t star;
        int shown;
    } cases[] = {{0, 0}, {-3, 0}, {3, 3}, {5, 5}, {7, 5}};
    for (const auto& c : cases) EXPECT_EQ(clamp_sect_stars(c.star), c.shown) << c.star;
    EXPECT_FLOAT_EQ(star_row_width(5), 101.0f);  // 21 each, overlapping by one
    auto stars = star_row_positions(5);
    ASSERT_EQ(stars.size(), 5u);
    // The row is centred on x 190: half of 101 is 50.5, so the stars start at 139.5, 159.5 and so
    // on.
    EXPECT_FLOAT_EQ(stars[0].x, 190 - 50.5f);
    EXPECT_FLOAT_EQ(stars[1].x - stars[0].x, 20.0f);
    EXPECT_FLOAT_EQ(stars[0].y, 80.0f);
    EXPECT_TRUE(star_row_positions(0).empty());
}

TEST(MainHud, SectNamePlateWidthAndEditButton) {
    // The label is the text plus 12, rounded up and held between 104 and 282: 150.2 becomes 162.2
    // and then 163, while an empty name still gets 104.
    struct Case {
        float text_width;
        float label_width;
    } cases[] = {{31, 104}, {0, 104}, {150.2f, 163}, {270, 282}, {900, 282}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(sect_name_label_width(c.text_width), c.label_width) << c.text_width;
    SectNameGroupLayout g = layout_sect_name_group(900);
    EXPECT_FLOAT_EQ(g.edit_button.position.x, g.label.end().x + 6);
    // Label, gap of 6 and button of 33 are centred on x 375 as one group. At the widest they span
    // 321, so the label starts at 214.5 and the button at 502.5.
    EXPECT_FLOAT_EQ(g.label.position.x + (282 + 6 + 33) / 2.0f, 191 + 184);
    EXPECT_FLOAT_EQ(g.label.position.y, 158 + (140 - 42) / 2.0f);
    EXPECT_FLOAT_EQ(g.edit_button.center().y, g.label.center().y);
    // A name too wide for the plate at 31 shrinks to fit it with room on each side, never
    // below 20 (the rename's ten characters fit at 25).
    const struct {
        // The lambda below measures a name as size times characters. Nine characters take 252 at
        // 28 but 261 at 29, and ten take 250 at 25 but 260 at 26, so the limit lies between 252
        // and 260.
        int characters;
        int size;
    } names[] = {{4, 31}, {8, 31}, {9, 28}, {10, 25}, {13, 20}, {30, 20}};
    for (const auto& n : names)
        EXPECT_EQ(sect_name_font_size([&](int size) { return float(size * n.characters); }), n.size)
            << n.characters;
    EXPECT_EQ(rank_title_text("外门\n宗门"), "外门宗门");
}

TEST(MainHud, ShortcutAndTabTables) {
    EXPECT_EQ(side_shortcuts().size(), 12u);
    const SideShortcut* tianji = find_side_shortcut("TianjiButton");
    ASSERT_NE(tianji, nullptr);
    // The tianji and gifts buttons sit 87 and 174 below the blessing button.
    EXPECT_FLOAT_EQ(tianji->position.y - find_side_shortcut("ImmortalBlessingButton")->position.y,
                    87);
    EXPECT_FLOAT_EQ(find_side_shortcut("DaoyouGiftsButton")->position.y - 549, 174);
    EXPECT_EQ(std::string(find_side_shortcut("YunyouShortcutButton")->feature), "settings");
    ASSERT_EQ(bottom_tabs().size(), 5u);
    EXPECT_EQ(std::string(bottom_tabs()[2].node), "XunyuanButton");
    EXPECT_EQ(std::string(bottom_tabs()[2].feature), "");
    EXPECT_EQ(xunyuan_effect_textures().size(), 8u);
    EXPECT_EQ(resource_slots()[3].float_position, MAIN_XUNYUAN_TOKEN_FLOAT_POSITION);
}

TEST(MainHud, NoticeBadgeWobbleIsPerPathAndInRange) {
    EXPECT_EQ(notice_default_offset(120), Vector2(99, -8));
    std::set<std::pair<double, double>> seen;
    for (const char* path : {"RankButton", "BottomTabs/SectButton", "BottomTabs/FightButton",
                             "WelfareButton", "SignInButton"}) {
        WobbleTiming t = notice_wobble_timing(path);
        EXPECT_GE(t.initial_delay, 1.0);
        EXPECT_LE(t.initial_delay, 3.99);
        EXPECT_GE(t.repeat_delay, 3.0);
        EXPECT_LE(t.repeat_delay, 5.99);
        // A second call for the same path must give identical numbers: timing may differ between
        // badges, not between calls.
        WobbleTiming again = notice_wobble_timing(path);
        EXPECT_EQ(t.initial_delay, again.initial_delay);
        EXPECT_EQ(t.repeat_delay, again.repeat_delay);
        seen.insert({t.initial_delay, t.repeat_delay});
    }
    // The set drops equal pairs, so at least four of the five paths need their own timing; one
    // clash is tolerated.
    EXPECT_GT(seen.size(), 3u);
    double steps = 0;
    for (const auto& s : notice_wobble_steps()) steps += s.seconds;
    EXPECT_NEAR(steps, 0.4, 1e-9);
    EXPECT_FALSE(notice_badge_wanted(true, true));
    EXPECT_TRUE(notice_badge_wanted(true, false));
}

TEST(MainHud, NoticeConditions) {
    EXPECT_TRUE(has_fangshi_notice(10, false, false));
    // With the second argument set, 10 no longer earns a notice but 15 does. The third is enough
    // by itself, even at 0.
    EXPECT_FALSE(has_fangshi_notice(10, true, false));
    EXPECT_TRUE(has_fangshi_notice(15, true, false));
    EXPECT_FALSE(has_fangshi_notice(-4, false, false));
    EXPECT_TRUE(has_fangshi_notice(0, false, true));
    EXPECT_TRUE(can_upgrade_fangshi_market(1, 5, 100, 100));
    EXPECT_FALSE(can_upgrade_fangshi_market(5, 5, 1000, 1));
    EXPECT_FALSE(can_upgrade_fangshi_market(2, 5, 99, 100));

    Dict claimed{{"sign_in_last_claim_day", calendar_day_id(2026, 12, 31)}};
    EXPECT_FALSE(sign_in_reward_claimable(claimed, calendar_day_id(2026, 12, 31)));
    // A claim blocks only its own day, also across the year end, where month and day both fall
    // back to 1. With no claim recorded the reward is open.
    EXPECT_TRUE(sign_in_reward_claimable(claimed, calendar_day_id(2027, 1, 1)));
    EXPECT_TRUE(sign_in_reward_claimable(Dict(), calendar_day_id(2026, 1, 1)));
}

TEST(TimePanel, DateAndPlayPause) {
    EXPECT_EQ(time_date_text(Dict{{"year", 3}, {"month", 11}, {"day", 27}}), "修仙历3年11月27日");
    EXPECT_EQ(time_date_text(Dict{{"year", 1}, {"month", 2}}), "修仙历1年2月1日");
    EXPECT_STREQ(play_pause_style(true), "main_time_start");
    EXPECT_STREQ(play_pause_style(false), "main_time_pause");
}

TEST(TimePanel, AnnualBulletinTexts) {
    // The bulletin covers the year just ended, so year 5 reports on year 4. Stipends are the 8000
    // passed in plus 2000 of adjustments, leaving 40000 of the 50000 income.
    Dict state{{"year", 5},
               {"funds", 123456},
               {"annual_spirit_income", 50000},
               {"annual_stipend_adjustments", 2000}};
    std::string text = queue_annual_bulletin(state, 8000, Dict());
    EXPECT_EQ(text,
              "修仙历4年，宗门共产出5万灵石，发放年奉消耗1万灵石，扣除年奉后结余4万灵石；"
              "年末库中尚余12.3万灵石。");
    EXPECT_EQ(state.get_array("annual_bulletins").size(), 1u);
    Dict last = state.get_dict("last_annual_finances");
    EXPECT_EQ(last.get_int("year"), 4);
    EXPECT_EQ(last.get_int("stipend_paid"), 10000);
    EXPECT_EQ(last.get_int("surplus"), 40000);
    // Both yearly totals are cleared once reported, or the next bulletin would count them again.
    EXPECT_EQ(state.get_int("annual_spirit_income"), 0);
    EXPECT_EQ(state.get_int("annual_stipend_adjustments"), 0);

    // The adjustments are already zero, so 300 against 800 is 500 short. The 4500 appears in the
    // text as passed, without that 500 added.
    state.set("annual_spirit_income", 300);
    std::string deficit = queue_annual_bulletin(state, 800, Dict{{"total", 4500}});
    EXPECT_NE(deficit.find("年奉超出本年产出500灵石"), std::string::npos);
    EXPECT_NE(deficit.find("尚有年奉4500灵石待补足。"), std::string::npos);
    EXPECT_EQ(state.get_array("annual_bulletins").size(), 2u);

    // A year without stipends: a surplus equal to the income.
    Dict quiet{{"year", 2}, {"annual_spirit_income", 70}};
    EXPECT_NE(
        queue_annual_bulletin(quiet, 0, Dict()).find("发放年奉消耗0灵石，扣除年奉后结余70灵石"),
        std::string::npos);
}

// The strip starts 10 below the frame's visible bottom: 158 + 140 + 10 = 308 without a texture.
// With one, half of the 70 spare units lies above it, so the used bottom is 158 + 35 + 60 = 253
// and the strip starts at 263.
TEST(TimePanel, BulletinPlacementAndScroll) {
    // A frame without a texture uses its own bottom edge.
    EXPECT_EQ(main_annual_bulletin_rect(Rect2(191, 158, 368, 140), {}, {}), Rect2(0, 308, 750, 38));
    // A 368 x 70 texture in a 368 x 140 frame sits centred: used bottom at 60 of 70 pixels.
    EXPECT_EQ(main_annual_bulletin_rect(Rect2(191, 158, 368, 140), {368, 70}, Rect2(0, 0, 368, 60)),
              Rect2(0, 158 + 35 + 60 + 10, 750, 38));

    // The strip stops short of a right-hand button at its height and starts after the zoom
    // rail; controls above or below leave it whole.
    Rect2 strip(0, 308, 750, 38);
    EXPECT_EQ(bulletin_clear_of_buttons(strip, {Rect2(655, 250, 76, 76)}), Rect2(0, 308, 647, 38));
    EXPECT_EQ(bulletin_clear_of_buttons(strip, {Rect2(655, 400, 76, 76), Rect2(655, 200, 76, 76)}),
              strip);
    // Both buttons overlap the strip's height, 308 to 346, and the leftmost decides: 600 less a
    // gap of 8 is 592.
    EXPECT_EQ(bulletin_clear_of_buttons(strip, {Rect2(655, 340, 76, 76), Rect2(600, 300, 40, 20)}),
              Rect2(0, 308, 592, 38));
    // The rail ends at 45, so the strip starts at 53 and runs to 647, which is 594 wide.
    EXPECT_EQ(bulletin_clear_of_buttons(strip, {Rect2(15, 330, 30, 100), Rect2(655, 250, 76, 76)}),
              Rect2(53, 308, 594, 38));

    BulletinScroll scroll;
    scroll.configure(99.3f);
    EXPECT_FLOAT_EQ(scroll.x, 718);
    EXPECT_FLOAT_EQ(scroll.line_width, 108);
    double t = 0;
    // The bound of 100 seconds stops a scroll that never finishes from hanging the test. Covering
    // 718 + 108 at 140 a second takes 5.9 seconds, and the tolerance below is one step.
    while (!scroll.finished && t < 100) {
        scroll.advance(0.1);
        t += 0.1;
    }
    EXPECT_NEAR(t, bulletin_duration(99.3f), 0.1);
    EXPECT_NEAR(bulletin_duration(100), (718 + 100 + 8) / 140.0, 1e-6);
}

TEST(TimePanel, VisibilityNeedsAnUnobstructedMainScreen) {
    TimeUiVisibility v;
    v.mode_main = true;
    v.main_screen_visible = true;
    // The starting state has to be visible, or the refusals below would prove nothing. Each copy
    // then changes one field, so each condition is tested by itself.
    EXPECT_TRUE(main_time_ui_visible(v));
    TimeUiVisibility blocked[] = {v, v, v, v, v, v};
    blocked[0].mode_main = false;
    blocked[1].dialog_pause_depth = 1;
    blocked[2].xunyuan_animation_running = true;
    blocked[3].xunyuan_entry_pause_active = true;
    blocked[4].recruit_transition_running = true;
    blocked[5].main_screen_visible = false;
    for (const auto& b : blocked) EXPECT_FALSE(main_time_ui_visible(b));
}
