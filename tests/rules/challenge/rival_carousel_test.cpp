#include <gtest/gtest.h>

#include "challenge/rival_carousel_rules.h"

using namespace veltmar;
using namespace veltmar::challenge;

TEST(RivalCarouselCards, LooksTagsAndArt) {
    EXPECT_EQ(card_look(true, true, true).label, "已通关");
    EXPECT_EQ(card_look(false, false, true).label, "待挑战");
    EXPECT_EQ(card_look(false, false, false).label, "待解锁");
    EXPECT_EQ(card_look(false, true, true).label, "挑战");
    EXPECT_FLOAT_EQ(card_look(false, false, false).button_tint.r, 0.55f);
    EXPECT_EQ(realm_tag(7), "大乘");
    EXPECT_EQ(realm_tag(12), "大乘");
    EXPECT_EQ(card_art_path(0), card_art_path(9));
    EXPECT_EQ(card_art_path(18), "美术素材/UI控件/宗门挑战/1.png");
    EXPECT_EQ(card_button_art_path(4), "美术素材/UI控件/宗门挑战/5-5.png");
    EXPECT_EQ(reward_label("玄晶", 12345), "玄晶\n+1.23万");

    EXPECT_EQ(navigation_limit(-1), 0);
    EXPECT_EQ(navigation_limit(9), 10);
    EXPECT_EQ(navigation_limit(25), 25);
    // First three beaten of ten open: the fourth; all beaten: the limit.
    auto open_to = [](int64_t last) { return [last](int64_t i) { return i <= last; }; };
    EXPECT_EQ(initial_selection(10, open_to(9), open_to(2)), 3);
    EXPECT_EQ(initial_selection(25, open_to(25), open_to(25)), 25);
    EXPECT_EQ(initial_selection(1, open_to(0), open_to(-1)), 0);
}

TEST(RivalCarouselCards, PlacementByDistance) {
    CardPlacement centre = place_card(0.0);
    EXPECT_FLOAT_EQ(centre.position.x, 181.5f);
    EXPECT_FLOAT_EQ(centre.scale, 1.0f);
    EXPECT_EQ(centre.z, 100);
    EXPECT_FLOAT_EQ(centre.glow, 1.0f);
    CardPlacement right = place_card(1.0);
    EXPECT_FLOAT_EQ(right.position.x, 595.0f);
    EXPECT_FLOAT_EQ(right.scale, 0.88f);
    EXPECT_FLOAT_EQ(right.tint.r, 0.46f);
    EXPECT_EQ(right.z, 70);
    EXPECT_FLOAT_EQ(right.glow, 0.0f);
    CardPlacement far_left = place_card(-2.0);
    EXPECT_FLOAT_EQ(far_left.position.x, -440.0f);
    EXPECT_FLOAT_EQ(far_left.scale, 0.78f);
    EXPECT_EQ(far_left.z, 40);
    EXPECT_FALSE(place_card(2.1).visible);
    CardPlacement half = place_card(-0.5);
    EXPECT_FLOAT_EQ(half.position.x, (181.5f - 184.0f) / 2.0f);
    EXPECT_NEAR(place_card(0.5).glow, 0.325f, 1e-6);
}

TEST(RivalCarouselMotion, ArrowSlidesAndCooldown) {
    RivalCarouselMotion m;
    m.limit = 5;
    EXPECT_EQ(m.press_right(1000), CarouselBounce::CHROME_FORCED);
    EXPECT_TRUE(m.navigation_locked);
    EXPECT_DOUBLE_EQ(m.slide_seconds, 0.85);
    // The next rival comes in from the right: the offset runs toward -1.
    m.step(0.17);
    EXPECT_NEAR(m.drag_offset, -0.8, 1e-6);
    EXPECT_TRUE(m.step(1.0));
    EXPECT_EQ(m.selected, 1);
    EXPECT_DOUBLE_EQ(m.drag_offset, 0.0);
    EXPECT_TRUE(m.busy(1100));  // the cooldown still holds the challenge press
    EXPECT_FALSE(m.busy(1300));
    // Pressing left during a slide completes it and starts the next one.
    m.press_right(2000);
    m.step(0.1);
    EXPECT_EQ(m.press_left(2100), CarouselBounce::CHROME_FORCED);
    EXPECT_EQ(m.selected, 2);
    EXPECT_EQ(m.direction, -1);
}

TEST(RivalCarouselMotion, DragsSwipesAndEdges) {
    struct Case {
        double dx;    // total drag
        int samples;  // equal steps, 100 ms apart (slow) or 5 ms (flick)
        int gap_ms;
        int64_t selected_after;
    } cases[] = {
        {-60, 6, 100, 2},  // slow and short: settles back
        {-78, 6, 100, 3},  // the threshold slides one rival
        {60, 6, 100, 2},   // the other way, short
        {-50, 2, 5, 3},    // a fast flick slides
        {-900, 10, 5, 3},  // however long, at most one rival
    };
    for (const Case& c : cases) {
        RivalCarouselMotion m;
        m.limit = 5;
        m.selected = 2;
        uint64_t t = 10000;
        m.begin_drag({400, 600}, t);
        for (int i = 1; i <= c.samples; ++i) {
            t += static_cast<uint64_t>(c.gap_ms);
            m.update_drag({static_cast<float>(400 + c.dx * i / c.samples), 600}, t);
        }
        if (std::fabs(c.dx) > 340) {
            EXPECT_NEAR(m.drag_offset, -0.94, 1e-9);
        }
        m.finish_drag(t);
        if (c.gap_ms == 5) {
            EXPECT_DOUBLE_EQ(m.slide_seconds, 0.8);  // a fast release slides in 0.80 s
        }
        while (!m.step(0.05)) {
        }
        EXPECT_EQ(m.selected, c.selected_after) << c.dx << " " << c.gap_ms;
    }

    // At the first rival a drag to the right counts 0.28 of the way and bounces the
    // cards to the left once.
    RivalCarouselMotion edge;
    edge.limit = 3;
    edge.begin_drag({300, 600}, 0);
    EXPECT_EQ(edge.update_drag({306, 600}, 100), CarouselBounce::NONE);
    EXPECT_EQ(edge.update_drag({400, 600}, 200), CarouselBounce::BOUNDARY_LEFT);
    EXPECT_EQ(edge.update_drag({440, 600}, 300), CarouselBounce::NONE);
    EXPECT_NEAR(edge.drag_offset, 140 * 0.28 / 340.0, 1e-9);
    edge.finish_drag(300);
    while (!edge.step(0.05)) {
    }
    EXPECT_EQ(edge.selected, 0);
    // At the limit the right arrow only bounces.
    RivalCarouselMotion end;
    end.limit = 1;
    end.selected = 1;
    EXPECT_EQ(end.press_right(0), CarouselBounce::BOUNDARY_RIGHT);
    EXPECT_FALSE(end.sliding);
    // A second swipe within the cooldown still slides.
    RivalCarouselMotion quick;
    quick.limit = 5;
    quick.begin_drag({400, 600}, 0);
    quick.update_drag({300, 600}, 100);
    quick.finish_drag(100);
    quick.begin_drag({400, 600}, 150);
    quick.update_drag({300, 600}, 200);
    quick.finish_drag(200);
    EXPECT_EQ(quick.selected, 1);
    while (!quick.step(0.05)) {
    }
    EXPECT_EQ(quick.selected, 2);
}

// The screen in safe areas of several shapes: scaled down only where the safe area is
// narrower than the canvas or shorter than 1200, centred on it, with the chrome at its edges.
TEST(RivalCarouselFrame, SafeAreasPlaceTheScreenAndItsChrome) {
    const Vector2 title{520, 120}, back{230, 82}, label{230, 82};
    struct Case {
        Rect2 safe;
        float factor;
    } cases[] = {
        {Rect2(0, 0, 750, 1334), 1.0f},                // the design canvas
        {Rect2(-60, 0, 870, 1334), 1.0f},              // wider: never enlarged
        {Rect2(0, 90, 750, 1180), 1180.0f / 1200.0f},  // notch and home bar
        {Rect2(50, 0, 650, 1334), 650.0f / 750.0f},    // narrow
    };
    for (const Case& c : cases) {
        CarouselFrame f = carousel_frame(c.safe, title, back, label);
        EXPECT_FLOAT_EQ(f.factor, c.factor) << c.safe.size.x << "x" << c.safe.size.y;
        // The screen's centre is the safe area's centre.
        Vector2 centre = f.screen_position + CAROUSEL_DESIGN_SIZE * f.factor / 2.0f;
        EXPECT_NEAR(centre.x, c.safe.center().x, 1e-3);
        EXPECT_NEAR(centre.y, c.safe.center().y, 1e-3);
        // In screen units the chrome sits 16 inside the safe area, centred.
        const Rect2& r = f.safe_local;
        EXPECT_NEAR(f.title_position.y, r.position.y + 16, 1e-3);
        EXPECT_NEAR(f.title_position.x + title.x / 2, r.center().x, 1e-3);
        EXPECT_NEAR(f.back_position.y + back.y, r.position.y + r.size.y - 16, 1e-3);
        // The centre card's centre lies on the safe area's centre.
        Vector2 card_centre = f.cards_position + Vector2(181.5f, 298) + CAROUSEL_CARD_SIZE / 2.0f;
        EXPECT_NEAR(card_centre.x, r.center().x, 1e-3);
        EXPECT_NEAR(card_centre.y, r.center().y, 1e-3);
        // Back in window units the safe area is where it was.
        EXPECT_NEAR(f.screen_position.x + r.position.x * f.factor, c.safe.position.x, 1e-3);
    }
}
