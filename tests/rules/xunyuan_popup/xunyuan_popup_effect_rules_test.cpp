// The popup's motion and dress: reveal timings, the frame's target and joins, the glow's
// values and bake states, the halo's layers, and the 寻缘 button's bloom and flight.

#include <gtest/gtest.h>

#include <cmath>

#include "xunyuan_popup/xunyuan_button_effect_rules.h"
#include "xunyuan_popup/xunyuan_popup_effect_rules.h"
#include "xunyuan_popup/xunyuan_popup_reveal_rules.h"

namespace {

using namespace veltmar;
using namespace veltmar::xunyuan_popup;

TEST(XunyuanPopupReveal, TypewriterAndStageTimings) {
    EXPECT_DOUBLE_EQ(typewriter_duration(10), 0.4);
    EXPECT_NEAR(typewriter_duration(60), 2.1, 1e-12);
    EXPECT_DOUBLE_EQ(typewriter_duration(200), 3.2);
    // The choice page: header 0.3 s (0.2 cadence + 0.1), the frame 0.2 s; the story's frame
    // 0.24 s; each button 0.3 s (0.15 + 0.15), its frame 0.15 s.
    StageTiming header = stage_timing(StageKind::Scale, 0.3, 0.2);
    EXPECT_DOUBLE_EQ(header.cadence + header.trailing_wait, 0.3);
    EXPECT_DOUBLE_EQ(header.frame_seconds, 0.2);
    StageTiming story = stage_timing(StageKind::Typewriter, 0, 0, 60);
    EXPECT_NEAR(story.cadence, 2.1, 1e-12);
    EXPECT_DOUBLE_EQ(story.frame_seconds, 0.24);
    EXPECT_DOUBLE_EQ(story.trailing_wait, 0);
    StageTiming button = stage_timing(StageKind::ButtonAppear, 0.3, 0.15);
    EXPECT_DOUBLE_EQ(button.cadence + button.trailing_wait, 0.3);
    EXPECT_DOUBLE_EQ(button.frame_seconds, 0.15);
    // A fade lets the next stage start after 58 % of it.
    StageTiming fade = stage_timing(StageKind::Fade, 0.14, 0.58 * 0.14);
    EXPECT_DOUBLE_EQ(fade.trailing_wait, 0);
    EXPECT_NEAR(fade.cadence, 0.0812, 1e-12);
    // Cadences never fall under 0.05.
    EXPECT_DOUBLE_EQ(stage_timing(StageKind::Fade, 0.1, 0.01).cadence, 0.05);
}

TEST(XunyuanPopupReveal, ResultNodesByName) {
    EXPECT_DOUBLE_EQ(result_fade_duration("EquipmentResultRoleTemplate"), 0.22);
    EXPECT_DOUBLE_EQ(result_fade_duration("SettlementEquipment"), 0.18);
    EXPECT_DOUBLE_EQ(result_fade_duration("ResourceChangeTitle"), 0.1);
    EXPECT_DOUBLE_EQ(result_fade_duration("StatChangeTitle"), 0.14);
    EXPECT_EQ(result_stage_kind("SettlementStatRow03", false), StageKind::Scale);
    EXPECT_EQ(result_stage_kind("CultivationProgressSection", false), StageKind::Scale);
    EXPECT_EQ(result_stage_kind("SettlementResourceGroup", false), StageKind::Scale);
    EXPECT_EQ(result_stage_kind("SettlementConfirmButton", true), StageKind::ButtonAppear);
    EXPECT_EQ(result_stage_kind("NewEquipmentCard", false), StageKind::Fade);
    EXPECT_TRUE(is_result_header_name("EquipmentResultHeader"));
    EXPECT_FALSE(is_result_header_name("SettlementStoryBlock"));
    EXPECT_DOUBLE_EQ(result_fade_duration("SettlementStoryBlock"), 0.14);
}

TEST(XunyuanPopupReveal, TheFrameFollowsTheNodeNeedingLeast) {
    // Never past the final place, never shrinking, and 82 under the story's separator.
    EXPECT_DOUBLE_EQ(stage_frame_target(700, 200, {300, 500}, StageKind::Typewriter), 382);
    EXPECT_DOUBLE_EQ(stage_frame_target(700, 400, {300}, StageKind::Scale), 400);
    EXPECT_DOUBLE_EQ(stage_frame_target(700, 200, {690}, StageKind::ButtonAppear), 700);
    EXPECT_DOUBLE_EQ(stage_frame_target(700, 200, {}, StageKind::Fade), 700);
    EXPECT_DOUBLE_EQ(frame_join_overlap(1.0), 3);
    EXPECT_DOUBLE_EQ(frame_join_overlap(0.5), 4);
    EXPECT_DOUBLE_EQ(frame_join_overlap(0.0), 200);
    EXPECT_DOUBLE_EQ(snap_to_pixel_row(10.3, 0.5, 0.0), 10.0);
    EXPECT_DOUBLE_EQ(snap_to_pixel_row(10.2, 1.0, 0.2), 9.8);
    EXPECT_DOUBLE_EQ(middle_reveal_ratio(97, 3, 200), 0.5);
    EXPECT_DOUBLE_EQ(middle_reveal_ratio(500, 3, 200), 1.0);
    EXPECT_EQ(realm_up_frame_path(9), "美术素材/特效/1/9.png");
    EXPECT_NEAR(REALM_UP_EFFECT_FRAME_COUNT * REALM_UP_EFFECT_FRAME_SECONDS, 0.495, 1e-12);
}

TEST(XunyuanPopupEffects, GlowValuesByRarity) {
    struct Case {
        int rarity;
        float alpha, inset, core, halo, cycle, width;
    } cases[] = {{2, 0.2f, 30, 0.492f, 0.148f, 6.2f, 0.063f},
                 {3, 0.4f, 37, 0.644f, 0.216f, 5.8f, 0.071f},
                 {4, 0.6f, 36, 0.796f, 0.284f, 5.4f, 0.079f},
                 {5, 0.8f, 36, 0.948f, 0.352f, 5.0f, 0.087f},
                 {6, 1.0f, 36, 1.1f, 0.42f, 4.6f, 0.095f}};
    for (const Case& c : cases) {
        RarityGlow g = rarity_glow(c.rarity);
        EXPECT_FLOAT_EQ(g.max_alpha, c.alpha) << c.rarity;
        EXPECT_FLOAT_EQ(g.side_inset, c.inset) << c.rarity;
        EXPECT_NEAR(g.core_strength, c.core, 1e-6) << c.rarity;
        EXPECT_NEAR(g.halo_strength, c.halo, 1e-6) << c.rarity;
        EXPECT_NEAR(g.travel_cycle_seconds, c.cycle, 1e-6) << c.rarity;
        EXPECT_NEAR(g.travel_width, c.width, 1e-6) << c.rarity;
    }
    EXPECT_FALSE(rarity_has_effects(1));
    EXPECT_FALSE(rarity_has_effects(0));
    EXPECT_TRUE(rarity_has_effects(7));
    EXPECT_EQ(rarity_popup_color("nonsense"), Color(1, 1, 1, 1));
    // The title glow breathes from 0 to its maximum over 2.8 s.
    EXPECT_FLOAT_EQ(title_glow_alpha(0, 0.6f), 0.0f);
    EXPECT_NEAR(title_glow_alpha(1.4, 0.6f), 0.6f, 1e-6);
    EXPECT_NEAR(title_glow_alpha(2.8, 0.6f), 0.0f, 1e-6);
}

TEST(XunyuanPopupEffects, ContourBakeStates) {
    ContourBake b;
    b.prime();
    EXPECT_EQ(b.state(), ContourState::Priming);
    EXPECT_FALSE(b.display_visible());
    EXPECT_FALSE(b.frame_drawn(false));
    EXPECT_EQ(b.state(), ContourState::Live);
    // Still: an invalidation bakes over two drawn frames.
    b.invalidate(false);
    EXPECT_EQ(b.revision(), 1);
    EXPECT_EQ(b.state(), ContourState::Baking);
    EXPECT_TRUE(b.bake_pending());
    EXPECT_TRUE(b.frame_drawn(false));  // render the bake now
    EXPECT_FALSE(b.frame_drawn(false));
    EXPECT_EQ(b.state(), ContourState::Cached);
    EXPECT_TRUE(b.use_cached_glow());
    // Moving: live, nothing bakes.
    b.invalidate(true);
    EXPECT_EQ(b.state(), ContourState::Live);
    EXPECT_FALSE(b.bake_pending());
    EXPECT_FALSE(b.frame_drawn(true));
    EXPECT_FALSE(b.use_cached_glow());
    // A contour change during the bake's two frames throws it away and bakes again.
    b.invalidate(false);
    EXPECT_TRUE(b.frame_drawn(false));
    b.invalidate(false);
    EXPECT_FALSE(b.frame_drawn(false));
    EXPECT_EQ(b.state(), ContourState::Baking);
    EXPECT_TRUE(b.frame_drawn(false));
    EXPECT_FALSE(b.frame_drawn(false));
    EXPECT_EQ(b.state(), ContourState::Cached);
    // Motion beginning during a bake: live again, no new bake.
    b.invalidate(false);
    EXPECT_TRUE(b.frame_drawn(false));
    EXPECT_FALSE(b.frame_drawn(true));
    EXPECT_EQ(b.state(), ContourState::Live);
    EXPECT_FALSE(b.bake_pending());
    // Never shown baked while moving: a pending bake is dropped when motion starts.
    b.invalidate(false);
    EXPECT_FALSE(b.frame_drawn(true));
    EXPECT_EQ(b.state(), ContourState::Live);
    EXPECT_FALSE(b.use_cached_glow());
}

TEST(XunyuanPopupEffects, HaloLayersByRarity) {
    struct Case {
        int rarity;
        int count;
    } cases[] = {{1, 0}, {2, 42}, {3, 62}, {4, 87}, {5, 115}, {6, 150}};
    for (const Case& c : cases) EXPECT_EQ(border_particle_count(c.rarity), c.count) << c.rarity;
    std::vector<ParticleLayer> three = border_particle_layers(3);
    ASSERT_EQ(three.size(), 6u);
    std::vector<int> amounts;
    for (const ParticleLayer& l : three) amounts.push_back(l.amount);
    EXPECT_EQ(amounts, (std::vector<int>{15, 10, 7, 5, 15, 10}));
    EXPECT_EQ(three[0].source, "SoftGlow");
    EXPECT_EQ(three[4].source, "SolidUp");
    EXPECT_NEAR(three[0].alpha, 0.74f * 0.64f, 1e-6);
    ParticleMotion m = border_particle_motion(6, 0.12f);
    EXPECT_FLOAT_EQ(m.emission_radius, 40);
    EXPECT_FLOAT_EQ(m.speed_min, 223);
    EXPECT_FLOAT_EQ(m.speed_max, 438);
    EXPECT_NEAR(m.lifetime, 3.148, 1e-6);
    EXPECT_FLOAT_EQ(border_particle_motion(2, 0).emission_radius, 28);
    // The flicker: up, dim, up again by the phase, out.
    auto fade = flicker_fade_stops(0.5f, 1.0f);
    ASSERT_EQ(fade.size(), 7u);
    EXPECT_FLOAT_EQ(fade[1].second, 0.5f);
    EXPECT_FLOAT_EQ(fade[3].second, 0.76f * 0.5f);
    EXPECT_FLOAT_EQ(fade.back().second, 0.0f);
    // The pulse: 25 points, from nothing to nothing, never above 1.35.
    auto pulse = pulse_scale_points(0.23f);
    ASSERT_EQ(pulse.size(), 25u);
    EXPECT_NEAR(pulse.front().second, 0.0f, 1e-6);
    EXPECT_NEAR(pulse.back().second, 0.0f, 1e-6);
    for (const auto& [t, v] : pulse) EXPECT_LE(v, 1.35f + 1e-6);
}

TEST(XunyuanPopupEffects, TheGlowFlightBendsAndEndsExactly) {
    Vector2 s{375, 1200};
    // Straight above (within 8 units): bends right by 150, lifts by 260.
    FlightCurve up = glow_flight_curve(s, {380, 1200});
    EXPECT_FLOAT_EQ(up.side, 1);
    EXPECT_FLOAT_EQ(up.lateral, 150 + 5 * 0.42f);
    EXPECT_FLOAT_EQ(up.lift, 260);
    FlightCurve same = glow_flight_curve(s, s);
    EXPECT_FLOAT_EQ(same.lateral, 150);
    // 400 to the left: 318 clamped to 310, to the left; 700 away vertically: 526 clamped to 520.
    FlightCurve left = glow_flight_curve(s, {-25, 500});
    EXPECT_FLOAT_EQ(left.side, -1);
    EXPECT_FLOAT_EQ(left.lateral, 310);
    EXPECT_FLOAT_EQ(left.lift, 520);
    Vector2 mid = s.lerp({-25, 500}, 0.48f);
    EXPECT_FLOAT_EQ(left.control.x, mid.x - 310);
    EXPECT_FLOAT_EQ(left.control.y, mid.y - 520);
    // The path runs r^2; the end is exactly the target, path 1, scale 1.
    ButtonEffectSettings settings;
    FlightFrame half = glow_flight_frame(left, 0.29, 1.0f, settings);
    EXPECT_NEAR(half.path, 0.25, 1e-9);
    FlightFrame peak = glow_flight_frame(left, 0.32 * 0.58, 1.0f, settings);
    EXPECT_NEAR(peak.scale, 1.28f, 1e-5);
    FlightFrame end = glow_flight_end(left, settings);
    EXPECT_EQ(end.path, 1.0);
    EXPECT_EQ(end.centre, (Vector2{-25, 500}));
    EXPECT_EQ(end.scale, 1.0f);
    EXPECT_NEAR(end.rotation, 1.5306, 1e-4);
    FlightFrame over = glow_flight_frame(left, 5.0, 1.0f, settings);
    EXPECT_EQ(over.path, 1.0);
    EXPECT_NEAR(bezier_point(left, 1.0f).x, -25, 1e-4);
    // The bloom's four scale steps fill the bloom.
    double shares = 0;
    for (const BloomStep& step : glow_bloom_scale_steps()) shares += step.share;
    EXPECT_NEAR(shares, 1.0, 1e-12);
    EXPECT_NEAR(settings.glow_reveal_rotation_speed * settings.glow_reveal_seconds, 6.4842, 1e-4);
    EXPECT_NEAR(settings.idle_spin_speed, 0.2827, 1e-4);
}

}  // namespace
