// The market screen and its popups in a headless game: rows, prices, purchase, refresh,
// the refresh timer, the rewarded-ad refresh count, the upgrade and the guest level.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/widgets.h"
#include "game/game_host_fixture.h"
#include "items/fangshi_catalog.h"
#include "items/fangshi_dialog.h"
#include "items/fangshi_rules.h"
#include "shell/automated_run.h"
#include "shell/game_host.h"
#include "ui/dialog_stack.h"
#include "ui/node_util.h"
#include "ui/notice_dialog.h"
#include "ui/secondary_popup.h"
#include "ui/settlement_launcher.h"
#include "ui/small_widgets.h"
#include "ui/text_styling.h"

namespace veltmar::items {
namespace {

// An ad service whose answers the test gives by hand.
struct ManualAds : registry::RewardedAdService {
    std::function<void(bool, std::string)> waiting;
    std::function<bool()> wanted;
    int confirmed = 0;
    void request(const std::string&, std::function<void(bool, std::string)> done,
                 std::function<bool()> still_wanted) override {
        waiting = std::move(done);
        wanted = std::move(still_wanted);
    }
    // What the service asks as the video ends: whether the answer would be taken at all.
    bool answer_wanted() const { return !wanted || wanted(); }
    void confirm_reward_received(const std::string&) override { ++confirmed; }
    int remaining_today(const std::string&) override { return 5; }
    void answer(bool earned) {
        auto w = std::move(waiting);
        waiting = nullptr;
        if (w) w(earned, "receipt-1");
    }
};

class FangshiScreenTest : public game_test::GameHostFixture {
  protected:
    FangshiScreenTest() : GameHostFixture("fangshi") {
        start_new_game();
        open_all_features();
        fangshi_hooks().now_unix = [] { return int64_t{1000}; };
    }
    Dict& state() { return game().host().roster.state; }
    Control* dialog() { return fangshi_dialog(game()); }
    template <class T>
    T* node(const std::string& path) {
        return dialog() ? dynamic_cast<T*>(dialog()->get_node(path)) : nullptr;
    }
    std::string row(int i, const char* child) {
        return "ProductsScroll/ProductsList/ProductRow0" + std::to_string(i + 1) + "/" + child;
    }
    void tap(const std::string& path) {
        std::string why;
        ASSERT_TRUE(session->tap_path(path, why)) << why;
        session->frames(3);
    }
    Dict slot(const std::string& id, bool dusty = false) {
        Dict def = item_by_id(id);
        return Dict{{"slot_id", 1},
                    {"definition_id", id},
                    {"real_definition_id", dusty ? "" : id},
                    {"display_tier", def.get_int("tier")},
                    {"real_tier", dusty ? 0 : def.get_int("tier")},
                    {"dusty", dusty},
                    {"identified", !dusty},
                    {"price", def.get_int("price")},
                    {"purchased", false}};
    }
    void capture(const std::string& name) {
        // Under the build tree (ctest runs here); never committed.
        std::filesystem::path out = std::filesystem::path("captures") / name;
        std::filesystem::create_directories(out.parent_path());
        session->frames(2);
        ASSERT_TRUE(session->capture(out.string()));
    }
};

TEST_F(FangshiScreenTest, RowsPricesAndPurchase) {
    state().set("funds", 200000);
    state().set(
        "market_slots",
        Array{slot("inventory_material_02_01"), slot("treasure_map_01_upper", true),
              slot("formation_stone_bundle"), slot("facility_herb_1"), slot("luck_accessory_01")});
    game().open_feature("market", Dict());
    session->frames(5);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(game().dialogs().depth(), 1);
    EXPECT_EQ(node<Label>(row(0, "ItemNameLabel"))->get_text(), "空冥石");
    EXPECT_EQ(node<Label>(row(0, "PriceStatusLabel"))->get_text(), "480");
    EXPECT_EQ(node<Label>(row(1, "ItemNameLabel"))->get_text(), "蒙尘商品");
    EXPECT_EQ(node<Label>(row(1, "ItemUseLabel"))->get_text(), "购买后显示真实物品");
    EXPECT_EQ(node<Label>("GuestLevelFrame/GuestLevelLabel")->get_text(), "贵客\n一级");
    EXPECT_EQ(node<Label>("ReputationValueLabel")->get_text(), "0/7.5万");
    EXPECT_EQ(node<Label>(row(0, "PurchaseButton/Label"))->get_text(), "立即购买");
    capture("items/fangshi_market.png");

    tap(row(0, "PurchaseButton"));
    EXPECT_EQ(inventory_quantity(state(), "inventory_material_02_01"), 1);
    EXPECT_EQ(state().get_int("funds"), 200000 - 480);
    EXPECT_EQ(state().get_dict("task_metrics").get_int("market_purchases"), 1);
    EXPECT_EQ(node<Label>(row(0, "PurchaseButton/Label"))->get_text(), "售罄");
    EXPECT_TRUE(node<TextureButton>(row(0, "PurchaseButton"))->is_disabled());
    EXPECT_TRUE(node<Label>(row(0, "ItemSlot/HeldBadge"))->is_visible());
    EXPECT_EQ(node<Label>("ReputationValueLabel")->get_text(), "120/7.5万");

    // Too little funds: the button stays enabled and says so instead of buying.
    state().set("funds", 10);
    game().open_feature("market", Dict());
    session->frames(3);
    EXPECT_EQ(node<Label>(row(3, "PurchaseButton/Label"))->get_text(), "立即购买");
    tap(row(3, "PurchaseButton"));
    EXPECT_EQ(inventory_quantity(state(), "facility_herb_1"), 0);
    EXPECT_EQ(state().get_int("funds"), 10);
    // The shortfall offers the funds supply over the market; back leaves it first.
    EXPECT_TRUE(session->visible_text_contains("领取补给"));
    session->back();
    session->frames(20);
    EXPECT_FALSE(session->visible_text_contains("领取补给"));
    EXPECT_NE(dialog(), nullptr);

    // The back request closes the market as its close button does; no quit prompt opens.
    session->back();
    session->frames(20);
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(game().dialogs().depth(), 0);
    EXPECT_FALSE(session->visible_text_contains("确定要退出"));
}

// A modal level lost by some other screen (its pause, backdrop, blocker and a full-screen
// shade left standing with no dialog open) is let go when the market opens: the market sits
// at depth 1 with its transparent, non-dismissing backdrop, and once closed the main screen
// takes taps again. A narrower shade is not the market's to remove.
TEST_F(FangshiScreenTest, OpeningOverAStaleModalLevelLetsItGo) {
    ui::DialogStack& stack = game().dialogs();
    Control* root = stack.root_layer();
    ASSERT_NE(root, nullptr);
    session->frames(3);
    stack.begin_dialog_pause();
    stack.add_notice_blocker();
    auto* shade = root->create_named<ColorRect>("StaleShade", Color(0, 0, 0, 0.5f));
    shade->set_rect({0, 0, 750, 1334});
    shade->mouse_filter = MouseFilter::Stop;
    auto* strip = root->create_named<ColorRect>("NarrowShade", Color(0, 0, 0, 0));
    strip->set_rect({0, 0, 740, 1334});
    strip->mouse_filter = MouseFilter::Stop;
    auto* painted = root->create_named<ColorRect>("PaintedShade", Color(0, 0, 0, 0));
    painted->set_rect({0, 0, 750, 1334});
    painted->mouse_filter = MouseFilter::Ignore;
    ColorRect* stale_overlay = stack.dialog_overlay();
    ASSERT_NE(stale_overlay, nullptr);
    ASSERT_EQ(stack.depth(), 1);

    game().open_feature("market", Dict());
    session->frames(3);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(stack.depth(), 1);
    EXPECT_TRUE(stack.notice_blockers().empty());
    EXPECT_EQ(root->get_node("StaleShade"), nullptr);
    EXPECT_NE(root->get_node("NarrowShade"), nullptr);
    EXPECT_NE(root->get_node("PaintedShade"), nullptr);
    ColorRect* overlay = stack.dialog_overlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_NE(overlay, stale_overlay);
    EXPECT_EQ(overlay->color.a, 0.0f);
    EXPECT_TRUE(ui::meta_flag(overlay, "block_without_dismiss"));

    root->get_node("NarrowShade")->queue_free();
    tap("CloseButton");
    session->frames(20);
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(stack.depth(), 0);
    EXPECT_EQ(stack.dialog_overlay(), nullptr);
    tap("BottomTabs/TrainButton");
    session->frames(5);
    EXPECT_NE(dialog(), nullptr) << "the main screen takes the tap again";

    // With a dialog open the market changes nothing under it.
    tap("CloseButton");
    session->frames(20);
    ui::open_notice_dialog(stack, "提示");
    session->frames(3);
    ColorRect* under = stack.dialog_overlay();
    game().open_feature("market", Dict());
    session->frames(3);
    EXPECT_EQ(stack.depth(), 2);
    EXPECT_EQ(stack.dialog_overlay(), under);
    EXPECT_NE(stack.dialog("notice_dialog"), nullptr);

    // Opened while the encounter's entry flight holds its blocker (a guide's jump): the
    // blocker goes and time runs again.
    session->back();
    session->back();
    session->frames(20);
    ASSERT_EQ(stack.depth(), 0);
    state().set("aptitude_jade", 1);
    game().play_xunyuan_sequence();
    ASSERT_TRUE(game().xunyuan_entry_pause_active());
    game().open_feature("market", Dict());
    EXPECT_FALSE(game().xunyuan_entry_pause_active());
    EXPECT_EQ(root->get_node("XunyuanEntryBlocker"), nullptr);
}

// A bought formation-stone bundle opens its own page: the bundle's picture in its tier's
// frame, the stones counted up and then named with their amount, and one 确定 that alone
// leaves it (a tap beside it does not); the market is still open under it.
TEST_F(FangshiScreenTest, AFormationStoneBundleShowsItsOwnRewardPage) {
    state().set("funds", 200000);
    state().set("formation_stone", 0);
    state().set("market_slots", Array{slot("inventory_material_02_01"), slot("facility_herb_1"),
                                      slot("formation_stone_bundle"), slot("facility_herb_1"),
                                      slot("luck_accessory_01")});
    game().open_feature("market", Dict());
    session->frames(5);
    ASSERT_NE(dialog(), nullptr);
    auto* market_icon = node<TextureRect>(row(2, "ItemSlot/Icon"));
    ASSERT_TRUE(market_icon && market_icon->texture);
    const TextureRef bundle_picture = market_icon->texture;
    tap(row(2, "PurchaseButton"));
    const int64_t stones = state().get_int("formation_stone");
    ASSERT_GT(stones, 0);
    ui::SettlementDialog* page = game().settlement_launcher().settlement_dialog();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->reward_cells().size(), 1u);
    Control* cell = page->reward_cells().front();
    auto* icon = cell->get_node_as<TextureRect>("Icon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->texture, bundle_picture) << "the bundle's own picture";
    session->wait(3.0);  // the page reveals, the count runs up, then the name shows
    auto* left = page->get_node_as<Control>("ActionRow/LeftActionButton");
    auto* right = page->get_node_as<Control>("ActionRow/RightActionButton");
    ASSERT_TRUE(left && right);
    EXPECT_TRUE(left->is_visible_in_tree());
    EXPECT_FALSE(right->is_visible_in_tree());
    EXPECT_EQ(left->get_node_as<Label>("Label")->get_text(), "确定");
    auto* name = cell->get_node_as<Label>("ItemName");
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->is_visible_in_tree());
    EXPECT_EQ(name->get_text(), "阵法石 x " + std::to_string(stones));
    session->tap_point({375, 200});  // beside the reward
    session->frames(20);
    EXPECT_EQ(game().settlement_launcher().settlement_dialog(), page) << "only 确定 leaves it";
    capture("items/formation_stone_bundle_reward.png");
    std::string why;
    ASSERT_TRUE(session->tap_path(left->get_path(), why)) << why;
    session->wait(2.0);
    EXPECT_EQ(game().settlement_launcher().settlement_dialog(), nullptr);
    EXPECT_NE(dialog(), nullptr) << "the market stays open under it";
}

TEST_F(FangshiScreenTest, RefreshAndTimer) {
    state().set("market_free_refreshes", 0);
    state().set("market_bonus_refreshes", 0);
    state().set("market_refresh_timer", 0.0);
    game().open_feature("market", Dict());
    session->frames(3);
    EXPECT_TRUE(node<TextureButton>("RefreshButton")->is_disabled());
    EXPECT_FALSE(node<TextureButton>("GetRefreshButton")->is_disabled());
    update_fangshi_auto_refresh(game(), 25.0);
    EXPECT_EQ(state().get_int("market_free_refreshes"), 2);
    EXPECT_NEAR(state().get_float("market_refresh_timer"), 5.0, 0.1);  // frames run the timer too
    EXPECT_EQ(node<Label>("RefreshCountTag/RefreshTimesLabel")->get_text(), "余2次");
    auto* pie = node<ui::RefreshProgressPie>("RefreshCountTag/RefreshAutoProgress");
    ASSERT_NE(pie, nullptr);
    EXPECT_NEAR(pie->progress(), 0.5f, 0.01);
    Array before = state().get_array("market_slots");
    tap("RefreshButton");
    EXPECT_FALSE(state().get_array("market_slots").same(before));
    EXPECT_EQ(state().get_int("market_free_refreshes"), 1);
    EXPECT_LT(state().get_float("market_refresh_timer"), 0.1) << "a refresh restarts the countdown";

    state().set("market_free_refreshes", 9);
    state().set("market_refresh_timer", 9.0);
    update_fangshi_auto_refresh(game(), 3.0);
    EXPECT_EQ(state().get_int("market_free_refreshes"), 10);
    EXPECT_DOUBLE_EQ(state().get_float("market_refresh_timer"), 0.0);
    EXPECT_NEAR(pie->progress(), 0.0f, 1e-6);
    EXPECT_TRUE(has_fangshi_notice(game()));

    // Gifted refreshes have no cap: a long count shrinks (not below 12) to fit its tag.
    state().set("market_bonus_refreshes", 12345);
    populate_fangshi_dialog(game());
    auto* times = node<Label>("RefreshCountTag/RefreshTimesLabel");
    EXPECT_EQ(times->get_text(), "余12355次");
    EXPECT_GE(times->text_style().size, 12);
    EXPECT_LT(times->text_style().size, 21);
    EXPECT_LE(ui::text_width_for_font(times->get_text(), times->text_style().size),
              times->get_size().x);
}

// An earned ad is granted once its save succeeds and only then counts; a failed save
// leaves a retry that needs no new ad, and an answer after the popup closed still grants.
TEST_F(FangshiScreenTest, RefreshCountPopupGrantsWhatWasWatched) {
    ManualAds ads;
    game().host().features.provide<registry::RewardedAdService>(ads);
    state().set("market_bonus_refreshes", 35);
    state().set("market_free_refreshes", 10);
    game().open_feature("market", Dict());
    session->frames(3);
    auto open_popup = [&] {
        tap("GetRefreshButton");
        return dynamic_cast<ui::SecondaryPopup*>(game().dialogs().dialog("notice_dialog"));
    };
    auto button = [](Node* popup, const char* name) {
        return popup ? dynamic_cast<TextureButton*>(
                           popup->get_node(std::string("ContentRoot/") + name))
                     : nullptr;
    };
    ui::SecondaryPopup* popup = open_popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->get_name(), "FangshiRefreshCountDialog");
    capture("items/fangshi_refresh_count.png");

    // A save that fails: nothing granted, nothing counted, a retry without a new ad.
    // (the transactional save refuses while no sect leader is loaded)
    Dict leader = game().host().roster.leader;
    game().host().roster.leader = Dict();
    button(popup, "ConfirmButton")->emit_click();
    session->wait(0.3);  // past the click rate limit
    ASSERT_TRUE(static_cast<bool>(ads.waiting));
    ads.answer(true);
    EXPECT_EQ(state().get_int("market_bonus_refreshes"), 35);
    EXPECT_EQ(ads.confirmed, 0);
    auto* retry = dynamic_cast<Label*>(button(popup, "ConfirmButton")->get_node("Label"));
    EXPECT_EQ(retry->get_text(), "重试领取");
    EXPECT_EQ(game().shown_tips().back().rfind("进货次数保存失败，请点击重试领取。", 0), 0u);
    game().host().roster.leader = leader;
    button(popup, "ConfirmButton")->emit_click();
    session->wait(0.3);  // past the click rate limit
    EXPECT_FALSE(static_cast<bool>(ads.waiting)) << "the retry shows no new ad";
    EXPECT_EQ(state().get_int("market_bonus_refreshes"), 45);
    EXPECT_EQ(ads.confirmed, 1);
    session->frames(30);
    EXPECT_EQ(node<Label>("RefreshCountTag/RefreshTimesLabel")->get_text(), "余55次");

    // The popup closed while the ad ran: the watched ad is still granted and counted once.
    popup = open_popup();
    ASSERT_NE(popup, nullptr);
    button(popup, "ConfirmButton")->emit_click();
    session->wait(0.3);  // past the click rate limit
    game().dialogs().close_dialog_node(popup);
    session->frames(2);
    ads.answer(true);
    EXPECT_EQ(state().get_int("market_bonus_refreshes"), 55);
    EXPECT_EQ(ads.confirmed, 2);

    // An answer for a game since reloaded grants nothing and is not counted.
    popup = open_popup();
    button(popup, "ConfirmButton")->emit_click();
    session->wait(0.3);  // past the click rate limit
    ++game().host().progress_epoch;
    EXPECT_FALSE(ads.answer_wanted()) << "the service is told not to count it";
    ads.answer(true);
    EXPECT_EQ(state().get_int("market_bonus_refreshes"), 55);
    EXPECT_EQ(ads.confirmed, 2);
    game().host().features.withdraw<registry::RewardedAdService>();
}

TEST_F(FangshiScreenTest, UpgradeAndGuestLevelPopups) {
    state().set("funds", 18000);
    game().open_feature("market", Dict());
    session->frames(3);
    tap("UpgradeButton");
    Node* popup = game().dialogs().dialog("notice_dialog");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->get_name(), "FangshiUpgradeDialog");
    EXPECT_FALSE(node<TextureButton>("CloseButton")->is_visible()) << "suspended under the popup";
    capture("items/fangshi_upgrade.png");
    // The upgrade's cost: stone and figure one row centred in their 132-wide tag, the figure
    // as wide as its text plus 4, left-aligned and centred on the 28-high stone.
    auto* tag = dynamic_cast<Control*>(popup->find_child("UpgradeCostTag", true));
    ASSERT_NE(tag, nullptr);
    auto* stone = dynamic_cast<Control*>(tag->get_node("SpiritStoneIcon"));
    auto* cost = dynamic_cast<Label*>(tag->get_node("CostLabel"));
    ASSERT_TRUE(stone && cost);
    const float cost_w = std::ceil(ui::text_width_for_font(cost->get_text(), 21)) + 4;
    EXPECT_EQ(stone->get_size(), Vector2(28, 28));
    EXPECT_EQ(stone->get_position(), Vector2((132 - (28 + 3 + cost_w)) / 2, 11));
    EXPECT_EQ(cost->get_size(), Vector2(cost_w, 31));
    EXPECT_EQ(cost->get_position(), Vector2(stone->get_position().x + 28 + 3, 9.5f));
    EXPECT_EQ(cost->horizontal_alignment, HAlign::Left);
    EXPECT_EQ(cost->vertical_alignment, VAlign::Center);
    // A good of the preview opens its own detail over the popup, which stays.
    auto* hit = dynamic_cast<BaseButton*>(
        popup->find_child("UpgradePreviewGrid", true)->get_node("PreviewItem01/Hit"));
    ASSERT_NE(hit, nullptr);
    hit->pressed.emit();
    session->frames(10);
    Node* preview = game().dialogs().dialog("item_detail_dialog");
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->get_meta("item_context").as_dict().get_string("source"), "market_preview");
    EXPECT_EQ(game().dialogs().dialog("notice_dialog"), popup);
    capture("items/fangshi_upgrade_preview_detail.png");
    session->back();
    session->frames(30);
    EXPECT_EQ(game().dialogs().dialog("item_detail_dialog"), nullptr);
    EXPECT_EQ(game().dialogs().dialog("notice_dialog"), popup);
    auto* ok = dynamic_cast<TextureButton*>(popup->get_node("ContentRoot/UpgradeConfirmButton"));
    ASSERT_NE(ok, nullptr);
    // A second press in the same frame, while the popup closes, changes nothing.
    ok->emit_click();
    ok->emit_click();
    session->frames(40);
    EXPECT_EQ(state().get_int("market_level"), 2);
    EXPECT_EQ(state().get_int("funds"), 0);
    EXPECT_EQ(state().get_int("market_bonus_refreshes"), 10);
    EXPECT_EQ(state().get_dict("task_metrics").get_int("market_upgrades"), 1);
    EXPECT_TRUE(node<TextureButton>("CloseButton")->is_visible()) << "restored when the popup went";
    EXPECT_EQ(node<Label>("UpgradeLevelTag/UpgradeLevelLabel")->get_text(), "商店2级");

    state().set("market_reputation", 100000);
    open_fangshi_guest_level_dialog(game());
    session->frames(3);
    Node* guest = game().dialogs().dialog("notice_dialog");
    ASSERT_NE(guest, nullptr);
    EXPECT_EQ(guest->get_name(), "FangshiGuestLevelDialog");
    auto* body = dynamic_cast<Label*>(guest->get_node("ContentRoot/BodyLabel"));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->get_text(), "当前贵客等级二级\n享受折扣：9.6折\n当前商誉值10万/45万");
    capture("items/fangshi_guest_level.png");
}

}  // namespace
}  // namespace veltmar::items
