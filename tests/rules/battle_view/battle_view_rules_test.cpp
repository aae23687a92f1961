// The battle view's smaller rules: digits, bars, camera, sprites and trails, the carousel
// motion and the field layout.

#include <gtest/gtest.h>

#include <cmath>

#include "battle_view/artifact_sprite_rules.h"
#include "battle_view/battle_bar_rules.h"
#include "battle_view/battle_camera_rules.h"
#include "battle_view/card_carousel_rules.h"
#include "battle_view/damage_digit_rules.h"
#include "battle_view/formation_battle_field_rules.h"

namespace veltmar::battle_view {
namespace {

using Glyphs = std::vector<std::string>;

// The float text helpers are checked in three steps: which glyphs a text breaks into, how wide
// they run, and how the layout and the kind of float follow from them. A glyph's advance depends
// on the glyph after it, so a width has to be summed pair by pair.
TEST(DamageDigits, GlyphListsAndWidths) {
    // Characters without a glyph, here the leading word and the space, are dropped and the order
    // of the rest is kept.
    EXPECT_EQ(battle_float_characters("会心 -1.23万", false),
              (Glyphs{"-", "1", ".", "2", "3", "万"}));
    EXPECT_EQ(battle_float_characters("+25", true), (Glyphs{"+", "2", "5"}));
    // There is at least one digit to draw: an empty text becomes "0" and a lone minus becomes
    // "-0".
    EXPECT_EQ(battle_float_characters("", false), (Glyphs{"0"}));
    EXPECT_EQ(battle_float_characters("-", false), (Glyphs{"-", "0"}));
    Glyphs crit = battle_float_characters("会心 -1.23万", false);
    // The fraction in 311.15 comes from the "1" before the ".", which advances 53 x 0.55 = 29.15.
    // The last glyph counts with its full width of 100. The scale is applied to the sum.
    EXPECT_NEAR(battle_float_digit_width(CRIT_DIGITS_KEY, crit, 0.43), 311.15 * 0.43, 1e-9);
    EXPECT_NEAR(battle_float_digit_width(DAMAGE_DIGITS_KEY, crit, 0.38), 311.15 * 0.38, 1e-9);
    // At scale 1 the sum is 42 for "+" before "2", 62 for "2" before "5" and 69 for the closing
    // "5". That makes 173, and 173 x 0.4 = 69.2.
    EXPECT_NEAR(battle_float_digit_width(HEAL_DIGITS_KEY, {"+", "2", "5"}, 0.4), 69.2, 1e-9);
    // A pair the table lacks advances by 0.55 of the first glyph's width.
    EXPECT_NEAR(battle_float_glyph_advance(DAMAGE_DIGITS_KEY, "1", "x", 1.0), 53 * 0.55, 1e-9);
    // The heal sheet has no such glyph. The lookup answers with an empty region instead of
    // failing, so a caller can test for it.
    EXPECT_TRUE(battle_float_glyph_region(HEAL_DIGITS_KEY, "万").empty());

    FloatLayout c = float_layout("会心 -1.23万", true, {100, 200});
    // A critical float is 68 wider than its digits, and its digits use scale 0.43 where the plain
    // ones use 0.38.
    EXPECT_NEAR(c.size.x, 311.15 * 0.43 + 68, 1e-3);
    FloatLayout d = float_layout("-1.23万", false, {100, 200});
    // The height is the sheet's row height times the scale: 119 x 0.38 = 45.22 here and 110 x 0.4
    // = 44 for the heal below.
    EXPECT_NEAR(d.glyph_height, 45.22, 1e-9);
    // The float is centred on its anchor: half the width of 118.24 is about 59.12, so its left
    // edge rests at 40.88.
    EXPECT_NEAR(d.rest.x, 100 - 311.15 * 0.38 / 2, 1e-3);
    EXPECT_NEAR(float_layout("+25", false, {}).glyph_height, 44, 1e-9);
    // The text decides before the flag does. A dodge word or a leading plus wins even when the
    // flag is true, and the flag makes a Crit of the plain "-12".
    EXPECT_EQ(float_kind("回避", true), FloatKind::Dodge);
    EXPECT_EQ(float_kind("闪避", false), FloatKind::Dodge);
    EXPECT_EQ(float_kind("+12", true), FloatKind::Heal);
    EXPECT_EQ(float_kind("-12", true), FloatKind::Crit);
}

// The glyph regions of the sheets and the telling rows of their advance tables.
TEST(DamageDigits, RegionsAndTellingRows) {
    // The order of this list matters twice: it matches the x and w arrays below, and it is the
    // column order of the damage advance rows further down.
    const Glyphs damage{"-", ".", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "万", "亿"};
    const int damage_x[14] = {7,   99,  176, 294,  378,  493,  601,
                              723, 835, 957, 1068, 1186, 1297, 1439};
    const int damage_w[14] = {55, 34, 82, 53, 74, 74, 83, 76, 80, 78, 79, 75, 100, 99};
    // Both damage sheets are held to the same numbers, so their art has to keep identical glyph
    // positions.
    for (int i = 0; i < 14; ++i)
        for (const char* sheet : {DAMAGE_DIGITS_KEY, CRIT_DIGITS_KEY}) {
            GlyphRegion r = battle_float_glyph_region(sheet, damage[i]);
            EXPECT_EQ(r.x, damage_x[i]) << sheet << damage[i];
            EXPECT_EQ(r.y, 0);
            EXPECT_EQ(r.w, damage_w[i]) << sheet << damage[i];
            EXPECT_EQ(r.h, 119);
        }
    // The heal sheet has its own glyph set, with a plus but no minus, point or large-number units.
    // Its columns therefore differ from the damage ones.
    const Glyphs heal{"+", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    const int heal_x[11] = {6, 118, 235, 319, 432, 543, 662, 776, 899, 1009, 1127};
    const int heal_w[11] = {53, 72, 43, 66, 67, 74, 69, 71, 68, 70, 66};
    for (int i = 0; i < 11; ++i) {
        GlyphRegion r = battle_float_glyph_region(HEAL_DIGITS_KEY, heal[i]);
        EXPECT_EQ(r.x, heal_x[i]) << heal[i];
        EXPECT_EQ(r.w, heal_w[i]) << heal[i];
        EXPECT_EQ(r.h, 110);
    }
    EXPECT_TRUE(battle_float_glyph_region(DAMAGE_DIGITS_KEY, "+").empty());

    // One row of an advance table: advances[i] is the step from `glyph` when the i-th glyph of
    // that sheet's list follows it.
    struct Row {
        const char* sheet;
        const char* glyph;
        std::vector<double> advances;
    };
    // Two entries show the fallback inside a full row: "1" before "." is 53 x 0.55 = 29.15, and
    // "." before "-" is 34 x 0.55 = 18.7.
    const Row rows[] = {
        {DAMAGE_DIGITS_KEY, "0", {70, 59, 69, 66, 62, 65, 63, 65, 68, 68, 66, 70, 61, 73}},
        {DAMAGE_DIGITS_KEY, "1", {37, 29.15, 36, 32, 31, 34, 32, 34, 34, 40, 33, 39, 35, 40}},
        {DAMAGE_DIGITS_KEY, ".", {18.7, 22, 23, 23, 24, 27, 24, 27, 24, 19, 24, 20, 23, 21}},
        {CRIT_DIGITS_KEY, "1", {37, 29.15, 36, 32, 31, 34, 32, 34, 34, 40, 33, 39, 35, 40}},
        {HEAL_DIGITS_KEY, "+", {51, 49, 44, 42, 43, 36, 44, 46, 36, 44, 48}},
        {HEAL_DIGITS_KEY, "1", {34, 31, 27, 28, 30, 29, 30, 28, 39, 29, 32}},
    };
    for (const Row& row : rows) {
        // Wrapping the key in a std::string compares the text; two const char pointers would be
        // compared by address.
        const Glyphs& next = std::string(row.sheet) == HEAL_DIGITS_KEY ? heal : damage;
        // The assertion ends the test on a length mismatch, because the loop below would otherwise
        // read past the end of the row.
        ASSERT_EQ(row.advances.size(), next.size());
        // Scale 2 instead of 1 also proves that the advance grows in proportion to the scale.
        for (size_t i = 0; i < next.size(); ++i)
            EXPECT_NEAR(battle_float_glyph_advance(row.sheet, row.glyph, next[i], 2.0),
                        row.advances[i] * 2.0, 1e-9)
                << row.sheet << " " << row.glyph << next[i];
    }
    // The six pairs left at 0.55 of their first glyph's width.
    for (const auto& [a, b] :
         {std::pair{"-", "."}, {"-", "7"}, {"-", "万"}, {".", "-"}, {"1", "."}, {"7", "."}})
        EXPECT_NEAR(battle_float_glyph_advance(DAMAGE_DIGITS_KEY, a, b, 1.0),
                    battle_float_glyph_region(DAMAGE_DIGITS_KEY, a).w * 0.55, 1e-9)
            << a << b;
    // An empty next glyph marks the end of the text, so the step is the full width: 69 x 0.4 =
    // 27.6.
    EXPECT_NEAR(battle_float_glyph_advance(HEAL_DIGITS_KEY, "5", "", 0.4), 69 * 0.4, 1e-9)
        << "the last glyph advances by its width";
}

// Each pair has to overlap a little yet still move forward. A table entry at or above the glyph's
// width would open a gap, and one at zero would stack two glyphs.
TEST(DamageDigits, AdvancesNeverReachTheirGlyphsWidth) {
    const Glyphs damage = battle_float_characters("-.0123456789万亿", false);
    for (const auto& a : {"-", ".", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "万", "亿"})
        for (const auto& b :
             {"-", ".", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "万", "亿"}) {
            double w = battle_float_glyph_region(DAMAGE_DIGITS_KEY, a).w;
            double adv = battle_float_glyph_advance(DAMAGE_DIGITS_KEY, a, b, 1.0);
            EXPECT_GT(adv, 0.0) << a << b;
            EXPECT_LT(adv, w) << a << b;
        }
    for (const auto& a : {"+", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9"})
        for (const auto& b : {"+", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9"})
            EXPECT_LT(battle_float_glyph_advance(HEAL_DIGITS_KEY, a, b, 1.0),
                      battle_float_glyph_region(HEAL_DIGITS_KEY, a).w)
                << a << b;
    (void)damage;
}

TEST(HitFeedback, CardReactionFallShakeAndTremble) {
    // The base time of 0.525 is divided by the second argument, which counts as at least 1. So 3
    // gives 0.175, while 0.4 stays at 0.525 instead of stretching to 1.3125. The flag does not
    // change the base.
    EXPECT_NEAR(card_hit_duration(false, 1), 0.525, 1e-9);
    EXPECT_NEAR(card_hit_duration(true, 3), 0.175, 1e-9);
    EXPECT_NEAR(card_hit_duration(false, 0.4), 0.525, 1e-9);
    EXPECT_NEAR(formation_hit_step(1) * 5, 0.275, 1e-9);

    // The cooldown's end is kept in the run record itself, so consecutive calls on `run` affect
    // one another. The refused call at 13000 does not push the end back, or 14500 would be refused
    // too.
    Dict run;
    EXPECT_TRUE(take_fall_shake(run, 10000));
    EXPECT_FALSE(take_fall_shake(run, 13000)) << "3 s later";
    EXPECT_TRUE(take_fall_shake(run, 14500)) << "4.5 s after the first";
    // A resumed run's cooldown came from the clock of another process.
    Dict resumed{{"player_fall_shake_cooldown_until_ms", int64_t(900000000)}};
    // The stored end lies far beyond any cooldown that could have started by 5000, so it is
    // ignored rather than muting the shake for days.
    EXPECT_TRUE(take_fall_shake(resumed, 5000));
    // An end only 2 s ahead looks like a running cooldown, so its size does not give it away. The
    // rebase has to come before the first shake is asked for.
    Dict stored{{"player_fall_shake_cooldown_until_ms", int64_t(7000)}};
    rebase_resumed_feedback_clock(stored);
    EXPECT_TRUE(take_fall_shake(stored, 5000));
    // Defeat darkens the colour channels, 1 to 0.58 for red, and leaves the alpha alone, so a card
    // that is fading keeps its fade.
    Color grey = defeated_modulate(Color(1, 1, 1, 0.5f));
    EXPECT_NEAR(grey.r, 0.58f, 1e-6);
    EXPECT_EQ(grey.a, 0.5f);
}

// The live value jumps at once while the delayed value waits and then drains after it. The steps
// share one bar, so each block starts from the state the block before it left.
TEST(BattleBars, DelayedBarStates) {
    DelayedBar bar;
    bar.update(1000, 1000);
    EXPECT_EQ(bar.live(), 1000);
    EXPECT_EQ(bar.delayed(), 1000);
    EXPECT_FALSE(bar.draining()) << "the first update shows no strip";

    // The second hit comes 0.2 s into the wait and restarts it. The strip keeps its old top of
    // 1000, so both hits will drain as one.
    bar.update(600, 1000);
    bar.advance(0.2);
    bar.update(400, 1000);
    EXPECT_EQ(bar.live(), 400);
    EXPECT_EQ(bar.delayed(), 1000);
    // Counted from the first hit 0.54 s have passed, so a wait that did not restart would already
    // be draining here.
    bar.advance(0.34);
    EXPECT_EQ(bar.delayed(), 1000) << "the strip waits 0.35 s after the last hit";
    // The first 0.01 s ends the wait and the rest goes into the drain within the same call. Half
    // of the 0.85 s drain brings 1000 to 700 on the way to 400.
    bar.advance(0.01 + 0.425);
    EXPECT_NEAR(bar.delayed(), 700, 1e-6) << "half way through a sine drain";
    // The step is longer than the 0.425 s left, so the strip has to stop exactly on the live value
    // and not run past it.
    bar.advance(0.5);
    EXPECT_EQ(bar.delayed(), 400);
    EXPECT_FALSE(bar.draining());

    // A rise has no loss to show, so the delayed value is lifted together with the live one.
    bar.update(700, 1000);  // a heal
    EXPECT_EQ(bar.live(), 700);
    EXPECT_EQ(bar.delayed(), 700);
    bar.update(300, 2000);  // a new capacity: both at once, even on a fall
    EXPECT_EQ(bar.delayed(), 300);
    EXPECT_FALSE(bar.draining());
    // A maximum below 1 becomes 1, which keeps the fill ratio from dividing by zero, and a
    // negative value becomes 0.
    bar.update(-50, 0);
    EXPECT_EQ(bar.maximum(), 1);
    EXPECT_EQ(bar.live(), 0);
}

TEST(BattleBars, TextsLayoutAndMask) {
    // The display record is repaired before it is turned into text, so the bar reads "0/1" instead
    // of showing a negative value over zero.
    HpDisplay broken = fighter_hp_display(Dict{{"hp", -5}, {"max_hp", 0}});
    EXPECT_EQ(hp_bar_text(broken), "0/1");
    EXPECT_EQ(hp_bar_text(fighter_hp_display(Dict{{"hp", 12345}, {"max_hp", 20000}})),
              "1.23万/2万");
    // Without a stored maximum the current value stands in for it, so the bar shows full.
    EXPECT_EQ(fighter_hp_display(Dict{{"hp", 40}}).max_hp, 40);
    EXPECT_EQ(shield_bar_text(-3, 0), "0/1");

    // With a badge the bar takes the badge's left edge and width. The badge ends at y 50 + 20 =
    // 70, and the bar starts one point higher, at 69.
    HpBarLayout l = role_hp_bar_layout({10, 80, 60, 20}, {20, 50, 40, 20}, {120, 18});
    EXPECT_EQ(l.rect.size.x, 40);
    EXPECT_EQ(l.rect.position.x, 20);
    EXPECT_EQ(l.rect.position.y, 69) << "overlapping the badge's lower edge by one";
    EXPECT_EQ(l.value_font_size, 10);
    // Without a badge the bar falls back to the first rectangle's width. With no size given
    // either, the height follows from the ratio 37 to 184, about 12.07 for a width of 60.
    HpBarLayout on_name = role_hp_bar_layout({10, 80, 60, 20}, {}, {});
    EXPECT_EQ(on_name.rect.size.x, 60);
    EXPECT_NEAR(on_name.rect.size.y, 60 * 37 / 184.0, 1e-4);

    // At 2.5 the cooldown that began at 1.0 is half through its 3 s, and 0.5 x 0.98 = 0.49.
    // Progress stops at 1, so the reveal stays at 0.98 while the launch is awaited.
    Dict f{{"artifact_cooldown_start_time", 1.0},
           {"artifact_cooldown_duration", 3.0},
           {"artifact_cooldown_waiting_for_launch", true}};
    EXPECT_NEAR(cooldown_mask_reveal(f, 2.5), 0.49, 1e-9);
    EXPECT_NEAR(cooldown_mask_reveal(f, 6.0), 0.98, 1e-9) << "ended 2 s ago, still waiting";
    // The waiting flag decides whether there is a mask at all. A negative reveal means none, even
    // in the middle of the cooldown's time.
    f.set("artifact_cooldown_waiting_for_launch", false);
    EXPECT_LT(cooldown_mask_reveal(f, 2.5), 0.0);
}

TEST(BattleCamera, FramingZoomAndMemory) {
    CameraState s;
    s.has_viewport = true;
    s.viewport = {0, 214, 750, 872};
    // The point's x of 375 is the middle of the 750 wide viewport, so no sideways pan is needed.
    // Its y of 825 is the player formation's centre in the default layout.
    Vec2d pan = apply_camera(s, {375, 825});
    EXPECT_NEAR(pan.x, 0, 1e-9);
    EXPECT_NEAR(pan.y, 25.56, 1e-9);

    // Zoom runs from 0.2 to 2.0 while the label runs from 10% to 100%. A zoom of 1.0 reads 10 + 90
    // x 0.8 / 1.8 = 50%, and a step past either end stops there.
    EXPECT_EQ(zoom_label_text(clamp_zoom(1.96 + ZOOM_STEP)), "100%");
    EXPECT_EQ(zoom_label_text(clamp_zoom(0.25 - ZOOM_STEP)), "10%");
    EXPECT_EQ(zoom_label_text(1.0), "50%");
    // Dragging up zooms in: 97.5 points add 0.9, half of the 1.8 range, so the full range takes
    // 195 points of travel.
    EXPECT_NEAR(zoom_after_handle_drag(1.0, -97.5), 1.9, 1e-12);
    // A slider percent back to a zoom: 0.2 + 1.8 x clamp((percent - 10) / 90, 0, 1).
    for (const auto& [percent, zoom] :
         {std::pair{50.0, 1.0}, {10.0, 0.2}, {100.0, 2.0}, {0.0, 0.2}, {140.0, 2.0}, {55.0, 1.1}})
        EXPECT_NEAR(battle_formation_zoom_for_percent(percent), zoom, 1e-12) << percent;
    EXPECT_NEAR(zoom_handle_y(2.0), 305, 1e-12);

    // A fixed duel keeps the pan it was given. It is also neither remembered nor restored, so its
    // camera cannot leak into other battles.
    CameraState duel;
    duel.fixed_duel = true;
    duel.pan = {10, 20};
    apply_camera(duel, {375, 825});
    EXPECT_EQ(duel.pan, Vec2d(10, 20)) << "a duel is never framed";
    EXPECT_TRUE(remembered_camera_record(duel).empty());
    EXPECT_FALSE(restore_camera(duel, Value(Dict{{"zoom", 1.0}, {"pan", Array{1.0, 2.0}}})));

    CameraState later;
    // The stored zoom of 9 is clamped to 2. Restoring also sets user_adjusted, and the framing
    // call below then leaves the pan alone.
    ASSERT_TRUE(restore_camera(later, Value(Dict{{"zoom", 9.0}, {"pan", Array{-30.0, 40.0}}})));
    EXPECT_EQ(later.zoom, 2.0);
    EXPECT_TRUE(later.user_adjusted);
    apply_camera(later, {375, 825});
    EXPECT_EQ(later.pan, Vec2d(-30, 40)) << "a restored camera is not framed again";
    // A zoom that is not a number has to be refused outright, since comparisons with NaN are false
    // and a clamp cannot be relied on to repair it.
    EXPECT_FALSE(restore_camera(later, Value(Dict{{"zoom", NAN}, {"pan", Array{1.0, 2.0}}})));
}

TEST(ArtifactSprites, IndicesPalettesAndIdentity) {
    // Numbers wrap in a cycle of 24 that starts at 1: 25 becomes 1, 24 stays 24 and 30 becomes 6.
    EXPECT_EQ(artifact_index_for_actor(Dict{{"registry_no", 25}}), 1);
    EXPECT_EQ(artifact_index_for_actor(Dict{{"registry_no", 24}}), 24);
    EXPECT_EQ(artifact_index_for_actor(Dict{{"battle_artifact_index", 30}}), 6);
    // A fighter without a number or role id is identified by its descriptive fields joined with
    // bars. An absent field leaves an empty place, hence the double bar. A copy has to get the
    // same artifact, so the index may rest on content alone.
    Dict npc{{"side", "enemy"}, {"name", "血刀客"}, {"member_post", "长老"}};
    EXPECT_EQ(artifact_identity_key(npc), "enemy|血刀客||长老");
    EXPECT_EQ(artifact_index_for_actor(npc), artifact_index_for_actor(npc.duplicate(true)));
    EXPECT_EQ(artifact_identity_key(Dict{{"role_id", "  r7 "}}), "role_id:r7");

    ArtifactSprite s = artifact_sprite(13);
    EXPECT_EQ(s.sheet, 2);
    EXPECT_EQ(s.cell, 0);
    EXPECT_NEAR(s.drawn_size.x, 67.2, 1e-5);
    EXPECT_NEAR(s.drawn_size.y, 14.67, 0.01);
    EXPECT_EQ(trail_palette(1, "player").to_record().get_string("base"), "#9fe8ff");
    // Palettes repeat every eight artifacts, so 17 and 9 share one.
    EXPECT_EQ(trail_palette(17, "player").to_record(), trail_palette(9, "player").to_record());
    EXPECT_EQ(trail_palette(8, "player").to_record().get_string("soft"), "#2f8cff");
    // The side changes the soft colour of a palette but not its bright colour.
    TrailPalette enemy = trail_palette(1, "enemy"), player = trail_palette(1, "player");
    EXPECT_GT(enemy.soft.b - player.soft.b, -1.0f);
    EXPECT_NE(enemy.to_record().get_string("soft"), player.to_record().get_string("soft"));
    EXPECT_EQ(enemy.to_record().get_string("bright"), player.to_record().get_string("bright"));

    // Both teams are counted together and a missing team counts as none: 20 fighters are not
    // crowded, and the 21st tips it.
    Array twenty, one;
    for (int i = 0; i < 20; ++i) twenty.push_back(Dict());
    one.push_back(Dict());
    EXPECT_FALSE(crowded_battle(Dict{{"player_team", twenty}}));
    EXPECT_TRUE(crowded_battle(Dict{{"player_team", twenty}, {"enemy_team", one}}));
}

TEST(ArtifactTrails, PruningSmoothingAndSimplification) {
    std::vector<TrailPoint> pts;
    add_trail_point(pts, {0, 0}, 0.0);
    add_trail_point(pts, {1, 0}, 0.1);
    EXPECT_EQ(pts.size(), 1u) << "closer than 2.25 is not kept";
    add_trail_point(pts, {3, 0}, 0.2);
    // This point adds no distance, so it is not stored. Its time makes both older points stale,
    // yet pruning stops at two because a trail needs a segment to draw.
    add_trail_point(pts, {3, 0}, 50.0);
    EXPECT_EQ(pts.size(), 2u) << "a still artifact keeps two points however old";
    // The points are 3 apart, so distance rejects none, and they share one time, so age removes
    // none of them. What holds the list at 46 is the cap on its length.
    for (int i = 0; i < 100; ++i) add_trail_point(pts, {10.0 + 3 * i, 0}, 60.0);
    EXPECT_EQ(pts.size(), 46u);

    std::vector<Vec2d> line{{0, 0}, {10, 0}, {20, 0}, {30, 0}};
    // Smoothing must not move points that already lie on a straight line. Simplifying drops the
    // inner ones, since the two ends describe the same line.
    EXPECT_EQ(smooth_trail_points(line), line);
    EXPECT_EQ(simplify_trail_points(line), (std::vector<Vec2d>{{0, 0}, {30, 0}}));
    std::vector<Vec2d> three{{0, 0}, {5, 9}, {10, 0}};
    // Three points are too few to reshape and pass through untouched. A single stored point is
    // joined to the second argument, so there is still a line to draw.
    EXPECT_EQ(trail_geometry({{{0, 0}, 0}, {{5, 9}, 0}, {{10, 0}, 0}}, {}), three);
    EXPECT_EQ(trail_geometry({{{4, 4}, 0}}, {7, 7}), (std::vector<Vec2d>{{4, 4}, {7, 7}}));
    std::vector<Vec2d> bent{{0, 0}, {10, 0}, {20, 10}, {30, 10}, {40, 10}};
    std::vector<Vec2d> smooth = smooth_trail_points(bent);
    // The corner at (10, 0) is drawn toward its neighbour at y 10, while the first point keeps its
    // place so the trail does not come loose at its end.
    EXPECT_NEAR(smooth[1].y, 2.4, 1e-12);
    EXPECT_EQ(smooth.front(), bent.front());

    ArtifactSprite s = artifact_sprite(1);
    // The tail lies opposite to the direction of flight. Since y grows downward, an artifact
    // flying up has its tail at a larger y.
    Vec2d tail = artifact_tail(s, {100, 100}, {-1, 0});
    EXPECT_GT(tail.x, 100) << "the art points left, its tail is on the right";
    Vec2d up = artifact_tail(s, {100, 100}, {0, -1});
    EXPECT_GT(up.y, 100);
}

// The slide covers 0.775 of its way in the first tenth of the time and creeps through the
// remainder. Times outside 0 to 1 are clamped to the ends.
TEST(CardCarousel, TwoPhaseSlide) {
    using M = CardCarouselMotion;
    struct Case {
        double p, progress;
    } cases[] = {{0, 0},        {0.1, 0.775}, {0.2, 0.8}, {0.5, 0.9111},
                 {0.6, 0.9414}, {1, 1},       {-1, 0},    {2, 1}};
    for (const auto& c : cases) EXPECT_NEAR(M::two_phase_progress(c.p), c.progress, 1e-4) << c.p;
    // The split point is kept between 0.05 and 0.95, so neither phase can shrink to nothing and
    // divide by zero.
    EXPECT_EQ(M::two_phase_progress(0.03, 0.0, 0.8), M::two_phase_progress(0.03, 0.05, 0.8));
    EXPECT_EQ(M::two_phase_progress(0.5, 0.2, 1.0), M::two_phase_progress(0.5, 0.2, 0.95));
    // The content starts later than its frame. It stands still until 0.14 and then runs through
    // the same curve: (0.57 - 0.14) / 0.86 = 0.5, which matches the frame at 0.5.
    EXPECT_EQ(M::content_offset(0, -1, 0, 0.14), 0.0);
    EXPECT_NEAR(M::content_offset(0, -1, 0, 0.57), M::frame_offset(0, -1, 0, 0.5), 1e-9);
    EXPECT_NEAR(M::frame_offset(1, 0, 0, 0.5), 1 - 0.9111, 1e-4);
    // A heavier flick shortens the slide, by 0.05 at full weight, and the result is kept between
    // 0.64 and 0.92.
    EXPECT_NEAR(M::duration_for_velocity(0.8, 0), 0.85, 1e-12);
    EXPECT_NEAR(M::duration_for_velocity(0.8, 1), 0.8, 1e-12);
    EXPECT_EQ(M::duration_for_velocity(0.1, 1), 0.64);
    EXPECT_EQ(M::duration_for_velocity(5, 0), 0.92);
    // Without a direction there is no overshoot. With one, the target moves on by 0.3 + 0.2 x 0.5
    // = 0.4, so -1 becomes -1.4.
    EXPECT_EQ(M::overshoot_target(-1, 0, 0.3, 0.2, 1), -1);
    EXPECT_NEAR(M::overshoot_target(-1, -1, 0.3, 0.2, 0.5), -1.4, 1e-12);
    // The weight ignores the sign, so a flick to either side counts alike.
    EXPECT_NEAR(M::velocity_weight(-1100), 0.5, 1e-12);
}

// Builds the smallest fighter record that seating needs. The id joins side and index, as in
// "enemy0", so it stays unique across both teams.
Dict seat_fighter(const char* side, int index) {
    return Dict{
        {"id", std::string(side) + std::to_string(index)}, {"side", side}, {"index", index}};
}

TEST(BattleField, ArtsTiersAndLayout) {
    BattleFormationLayout l = battle_formation_layout(Dict(), {}, {});
    EXPECT_NEAR(l.player_rect.size.x, 603.2, 1e-3);
    EXPECT_NEAR(l.player_rect.size.y, 605.8, 1e-3);
    EXPECT_NEAR(l.enemy_rect.size.y, 790.4, 1e-3);
    // The vertical numbers hang together: from the player's centre at 825 go up half its height,
    // the gap and half the enemy's height, 825 - 302.9 - 279.24 - 395.2 = -152.34. The enemy
    // formation is therefore centred above the top edge, at a negative y.
    EXPECT_NEAR(l.formation_gap, 279.24, 1e-3);
    EXPECT_NEAR(l.player_rect.center().y, 825, 1e-3);
    EXPECT_NEAR(l.enemy_rect.center().y, -152.34, 1e-3);
    EXPECT_EQ(l.player_key, "battle_formation_player");

    // A formation can be found by its name or by its id, and a side with neither gets tier 1.
    EXPECT_EQ(battle_formation_texture_key("player", Dict{{"formation_name", "四象阵"}}),
              "battle_formation_03");
    EXPECT_EQ(battle_formation_texture_key("player", Dict{{"formation_id", "formation_05"}}),
              "battle_formation_05");
    EXPECT_EQ(battle_formation_tier_for_side("player", Dict()), 1);
    // An explicit enemy tier is clamped to the range 1 to 8, so 0 and 12 still lead to existing
    // art.
    EXPECT_EQ(battle_formation_texture_key("enemy", Dict{{"enemy_formation_tier", 0}}),
              "battle_formation_01");
    EXPECT_EQ(battle_formation_texture_key("enemy", Dict{{"enemy_formation_tier", 12}}),
              "battle_formation_08");
    // The reward band counts from zero and wins over the realm index: band 2 gives tier 3, not
    // something derived from 6.
    Dict rival{{"reward_realm_band", 2}, {"realm_index", 6}};
    EXPECT_EQ(battle_formation_tier_for_side("enemy", Dict{{"rival_sect", rival}}), 3);
    // The same rival is present, but the flag makes the enemy's own level decide: index 4 gives
    // tier 5.
    Dict duel{{"rival_sect", rival},
              {"xunyuan_battle", true},
              {"xunyuan_enemy", Dict{{"jianghu_level_index", 4}}}};
    EXPECT_EQ(battle_formation_tier_for_side("enemy", duel), 5);
}

TEST(BattleField, SeatsAndPlacement) {
    // The seats are deliberately out of order and have a gap. The entry numbered 0 is left out,
    // the others are sorted, and they are renumbered from 0, so seat 5 becomes slot 2. Its x of 50
    // in a 100 wide area gives 0.5.
    std::vector<ConfigSeat> seats{{5, {50, 50}, {10, 10}},
                                  {1, {10, 10}, {10, 10}},
                                  {2, {30, 10}, {10, 10}},
                                  {0, {0, 0}, {1, 1}}};
    auto slots = slot_entries_from_seats(seats, {0, 0, 100, 100});
    ASSERT_EQ(slots.size(), 3u);
    EXPECT_EQ(slots[0].index, 0);
    EXPECT_EQ(slots[2].index, 2);
    EXPECT_NEAR(slots[2].point.x, 0.5, 1e-6);
    // Without configured seats the 17 built-in ones are used, so there are places even with an
    // empty configuration.
    EXPECT_EQ(slot_entries_from_seats({}, {0, 0, 100, 100}).size(), 17u);
    EXPECT_NEAR(builtin_slot_entries()[1].point.y, 118 / 1254.0, 1e-6);

    // Three fighters of a side without formation stand in a line.
    Array team;
    for (int i = 0; i < 3; ++i) team.push_back(seat_fighter("enemy", i));
    // Records are shared handles: the call writes through `run`, and the results are read back
    // through `team`.
    Dict run{{"enemy_team", team}, {"enemy_uses_formation", false}};
    assign_formation_positions(run, "enemy", {0, 0, 400, 400}, builtin_slot_entries());
    // The line is centred on x 375, not on the rectangle passed in. Neighbours stand 172 apart,
    // which leaves 22 between slots 150 wide.
    EXPECT_EQ(record_point(team.get_dict(0).get("formation_position")), Vector2(203, 300));
    EXPECT_EQ(record_point(team.get_dict(2).get("formation_position")), Vector2(547, 300));
    EXPECT_EQ(record_point(team.get_dict(1).get("formation_slot_size")), Vector2(150, 138));

    // A lone fighter without formation takes seat 0 of its tier; a boss stands at its focus.
    Array lone{seat_fighter("player", 0)};
    Dict one{{"player_team", lone}, {"player_uses_formation", false}};
    assign_formation_positions(one, "player", {100, 100, 200, 200}, builtin_slot_entries());
    // Seat 0 falls on the middle of the rectangle: 100 + 200 / 2 = 200 on both axes.
    EXPECT_EQ(record_point(lone.get_dict(0).get("formation_position")), Vector2(200, 200));
    Dict boss = seat_fighter("enemy", 0);
    boss.set("xuhai_boss", true);
    Array bosses{boss};
    Dict boss_run{{"enemy_team", bosses}};
    assign_formation_positions(boss_run, "enemy", {0, 0, 400, 400}, builtin_slot_entries());
    // The boss ignores both the seats and the rectangle, whose middle would be (200, 200).
    EXPECT_EQ(record_point(boss.get("formation_position")), Vector2(375, 330));
    Vector2 seat = record_point(boss.get("formation_slot_size"));
    // The boss card grows from the slot size stored by the call above, so positions have to be
    // assigned first. A record without a stored slot takes its width from the given area: 500 x
    // 0.21 x 0.7 = 73.5.
    EXPECT_EQ(formation_avatar_card_size(boss, true, {500, 460}), seat * 2.5f);
    Dict plain;
    EXPECT_NEAR(formation_avatar_card_size(plain, false, {500, 460}).x, 500 * 0.21 * 0.7, 1e-4);

    // More fighters than seats stand on the art's centre.
    auto entries = slot_screen_entries({slots[0]}, 2, {0, 0, 566.4f, 456});
    // One seat serves two fighters, so the second gets the centre, 566.4 / 2 = 283.2, and still
    // receives a usable slot size.
    EXPECT_EQ(entries[1].position, Vector2(283.2f, 228));
    EXPECT_NEAR(entries[1].slot_size.x, 100, 1e-4);
    EXPECT_TRUE(slot_screen_entries(slots, -1, {}).empty());

    // Each sheet holds two by two cells and counting starts at 0: 7 = 4 + 3, which is the last
    // cell of sheet 1. An index as high as 40 still yields sheet 2.
    BossArtCell cell = xuhai_boss_art_cell(7, {400, 300});
    EXPECT_EQ(cell.sheet, 1);
    EXPECT_EQ(cell.column, 1);
    EXPECT_EQ(cell.row, 1);
    EXPECT_EQ(cell.region, Rect2(200, 150, 200, 150));
    EXPECT_EQ(xuhai_boss_art_cell(40, {400, 300}).sheet, 2);
}

}  // namespace
}  // namespace veltmar::battle_view
