// The rewarded-ad button and its hint: the video layout (text and icon centred, shrunk to
// fit but never below 16), and the binding's states by the day's status.

#include <gtest/gtest.h>

#include "account/rewarded_ad_button_view.h"
#include "engine/widgets.h"
#include "game/game_host_fixture.h"

namespace veltmar::account {
namespace {

// Puts a 240 by 70 button and a hint label under one owner on the cleared root of a new game.
// label() and icon() look the button's children up by name at each call and give null while the
// child is absent, so a test checks them before use.
class AdButtonViewTest : public game_test::GameHostFixture {
  protected:
    AdButtonViewTest() : GameHostFixture("ad-button") {
        start_new_game();
        owner = game().clear_root()->create_named<Control>("Offer");
        owner->set_rect({{0, 0}, {500, 300}});
        button = owner->create_named<Button>("Button");
        button->set_rect({{20, 20}, {240, 70}});
        hint = owner->create_named<Label>("DailyAdHint");
    }
    Label* label() { return dynamic_cast<Label*>(button->get_node("Label")); }
    Control* icon() { return dynamic_cast<Control*>(button->get_node("VideoIcon")); }

    Control* owner = nullptr;
    Button* button = nullptr;
    Label* hint = nullptr;
};

TEST_F(AdButtonViewTest, TheTextAndIconFormOneCentredGroupShrunkToFitDownTo16) {
    apply_video_button(button, "领取补给", 27);
    ASSERT_NE(label(), nullptr);
    ASSERT_NE(icon(), nullptr);
    EXPECT_TRUE(icon()->is_visible());
    EXPECT_TRUE(button->get_meta(VIDEO_BUTTON_META, false).as_bool());
    // The group's left margin must equal its right one in the 240 wide button: a group from 40 to
    // 200 leaves 40 on both sides.
    const float left = label()->get_position().x;
    const float right = icon()->get_position().x + icon()->get_size().x;
    EXPECT_NEAR(left, 240 - right, 1.5f);  // centred
    EXPECT_NEAR(icon()->get_position().x - (left + label()->get_size().x), VIDEO_ICON_GAP, 0.01f);
    EXPECT_EQ(label()->get_theme_font_size("font_size"), 27);

    // Laid out again on the same button, with a caption long enough that shrinking from 30 has to
    // stop exactly at the floor.
    apply_video_button(button, "这是一段很长很长很长很长很长的领取文字", 30);
    EXPECT_EQ(label()->get_theme_font_size("font_size"), VIDEO_MIN_FONT);

    // A big caption shrinks until it and the icon stay off the art's rim on both sides.
    button->set_size({250, 100});
    // At a width of 250 the bounds 20 and 230 leave 20 free on each side, with half a pixel of
    // slack.
    apply_video_button(button, "赐福三日", 42);
    EXPECT_LT(label()->get_theme_font_size("font_size"), 42);
    EXPECT_GE(label()->get_position().x, 20.0f - 0.5f);
    EXPECT_LE(icon()->get_position().x + icon()->get_size().x, 230.0f + 0.5f);
}

TEST_F(AdButtonViewTest, TheBindingFollowsTheDaysStatus) {
    struct Case {
        const char* name;
        DailyAdStatus status;
        bool pending;
        const char* text;
        bool disabled;
        bool icon;
    };
    DailyAdStatus open{"2026-12-31", 3, 10, 2, false, true, ""};
    DailyAdStatus capped{"2026-12-31", 10, 10, 10, true, false, "limit"};
    DailyAdStatus calendar{"2027-01-02", 0, 10, 0, false, false, "calendar"};
    DailyAdStatus free{"2026-12-31", 4, 10, 10, true, true, ""};
    // The cases share one button, so their order tests the changes too: the icon must go after the
    // first case and return in the last, and the ad-free day must enable a button the two cases
    // before it disabled.
    for (const Case& c : {Case{"open", open, false, "领取补给", false, true},
                          Case{"cap", capped, false, AD_LIMIT_TEXT, true, false},
                          Case{"date went back", calendar, false, AD_LIMIT_TEXT, true, false},
                          Case{"ad-free day", free, false, "免广告领取", false, false},
                          Case{"request running", open, true, "领取补给", true, true}}) {
        SCOPED_TRACE(c.name);
        // Written for each case before the refresh, so no earlier value carries over. In the last
        // case it alone disables the button, while the open status keeps its caption and icon.
        owner->set_meta(AD_PENDING_META, c.pending);
        DailyAdStatus s = c.status;
        AdStatusSource source{[s](const std::string&) { return s; },
                              [](const std::string& p) { return "hint of " + p; }};
        refresh_ad_status(owner, button, hint, {"funds", "领取补给", "免广告领取", 27}, source);
        ASSERT_NE(label(), nullptr);
        EXPECT_EQ(label()->get_text(), c.text);
        EXPECT_EQ(button->is_disabled(), c.disabled);
        // A missing icon and a hidden one both count as no icon.
        EXPECT_EQ(icon() && icon()->is_visible(), c.icon);
        EXPECT_EQ(button->get_meta(VIDEO_BUTTON_META, false).as_bool(), c.icon);
        EXPECT_EQ(hint->get_text(), "hint of funds");
    }
}

TEST_F(AdButtonViewTest, TheBoundButtonRefreshesEverySecond) {
    DailyAdStatus status{"2026-12-31", 3, 10, 2, false, true, ""};
    // Captured by reference, so the later assignment to status reaches the bound source without
    // binding again.
    AdStatusSource source{[&status](const std::string&) { return status; },
                          [](const std::string&) { return std::string(); }};
    bind_ad_status(owner, button, hint, {"funds", "领取补给", "免广告领取", 27}, source);
    EXPECT_EQ(label()->get_text(), "领取补给");
    status = DailyAdStatus{"2026-12-31", 10, 10, 3, false, false, "limit"};
    // Half a second is too early for a refresh, so the old caption stays; the next wait brings the
    // total to 1.1 seconds, just past the one-second refresh.
    session->wait(0.5);
    EXPECT_EQ(label()->get_text(), "领取补给");
    session->wait(0.6);
    EXPECT_EQ(label()->get_text(), AD_LIMIT_TEXT);
}

}  // namespace
}  // namespace veltmar::account
