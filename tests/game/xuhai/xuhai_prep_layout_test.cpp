// The preparation page in the window's safe area: the bottom bar 12 above the safe bottom,
// the upper part moved by the top inset, the hold's frame and view grown by the height that
// is left; followed at every change of the safe area and kept by every redraw of the page.

#include <gtest/gtest.h>
#include <cmath>
#include <filesystem>

#include "battle/formation_rules.h"
#include "engine/headless_driver.h"
#include "engine/render/texture.h"
#include "engine/widgets.h"
#include "formations/formation_module.h"
#include "game/frame_rim.h"
#include "game/game_host_fixture.h"
#include "items/formation_catalog.h"
#include "shell/game_host.h"
#include "shell/host.h"
#include "treasury/host_treasury.h"
#include "ui/button_feedback.h"
#include "ui/window_layout_service.h"
#include "xuhai/xuhai_route_catalog.h"
#include "xuhai_gear/cargo_grid_view.h"
#include "xuhai_gear/xuhai_expedition_dialog.h"
#include "xuhai_gear/xuhai_gear_service.h"

namespace veltmar::xuhai_gear {
namespace {

class XuhaiPrepLayoutTest : public game_test::GameHostFixture {
  protected:
    XuhaiPrepLayoutTest() : GameHostFixture("xuhai_prep_layout") {}

    Dict& state() { return host().roster.state; }
    XuhaiExpeditionDialog* dialog() {
        auto* s = host().features.service<XuhaiGearService>();
        return s ? dynamic_cast<XuhaiExpeditionDialog*>(s->expedition_dialog(game())) : nullptr;
    }
    Control* part(const std::string& path) {
        XuhaiExpeditionDialog* d = dialog();
        return d ? d->get_node_as<Control>(path.empty() ? "PrepScreen" : "PrepScreen/" + path)
                 : nullptr;
    }

    // A new game with a seated formation and a hold in the treasury, on qingming's page with
    // the hold fitted.
    void open_prep_with_hold() {
        ASSERT_NO_FATAL_FAILURE(open_prep());
        fit_hold();
    }

    // On the open page: the hold's slot tapped, the treasury's first hold picked.
    void fit_hold() {
        std::string reason;
        ASSERT_TRUE(session->tap_path("XuhaiExpeditionDialog/PrepScreen/LoadoutCargo", reason))
            << reason;
        session->frames(20);
        ASSERT_TRUE(session->tap_path(
            "XuhaiExpeditionDialog/EquipmentPicker/ContentRoot/EquipmentIcon_0", reason))
            << reason;
        session->frames(30);
        ASSERT_NE(part("CargoGridViewport"), nullptr) << "the hold is fitted";
    }

    // The same page before the hold is fitted.
    void open_prep() {
        start_new_game();
        open_all_features();
        items::unlock_formation(state(), "formation_01");
        const int64_t leader = host().roster.leader.get_int("registry_no");
        ASSERT_TRUE(battle::set_formation_members(formations::host_formations(host()),
                                                  "formation_01", Array{leader}));
        state().set("active_formation_id", "formation_01");
        state().set("inventory_items", Array{Dict{{"instance_id", 43},
                                                  {"definition_id", "xuhai_cargo_green_1"},
                                                  {"quantity", 1},
                                                  {"inventory_page", 0},
                                                  {"gx", 0},
                                                  {"gy", 0},
                                                  {"storage_w", 3},
                                                  {"storage_h", 3}}});
        game().open_feature("xuhai_map", Dict{{"formation_id", "formation_01"}});
        session->frames(5);
        auto* service = host().features.service<XuhaiGearService>();
        ASSERT_NE(service, nullptr);
        service->show_prep(game(), "formation_01", xuhai::route_by_id("qingming"));
        session->frames(5);
    }

    // Every part where the safe area puts it (page coordinates are design coordinates).
    void expect_laid_out(Rect2 safe, const char* what) {
        SCOPED_TRACE(what);
        const float top = safe.position.y;
        const float shift = safe.end().y - 12 - (1160 + 64);
        const float extra = shift - top;
        Control* back = part("BackButton");
        ASSERT_NE(back, nullptr);
        EXPECT_NEAR(back->get_rect().end().y, safe.end().y - 12, 1e-3) << "12 above the bottom";
        for (const char* name : {"TreasuryButton", "FormationButton", "EnterButton"}) {
            Control* b = part(name);
            ASSERT_NE(b, nullptr) << name;
            EXPECT_NEAR(b->get_position().y, back->get_position().y, 1e-3) << name;
        }
        struct Upper {
            const char* name;
            float y;
        };
        for (Upper u :
             {Upper{"InfoFrame", 150}, Upper{"LoadoutFrame", 304}, Upper{"SafeFrame", 304},
              Upper{"CurrentValueLabel", 246}, Upper{"CargoFrame", 604},
              Upper{"CargoGridViewport", 648}, Upper{"LoadoutCargo", 0}}) {
            Control* c = part(u.name);
            ASSERT_NE(c, nullptr) << u.name;
            const Rect2 drawn = c->get_meta("prep_rect").as_rect2();
            if (u.y > 0) {
                EXPECT_FLOAT_EQ(drawn.position.y, u.y) << u.name << " as drawn";
            }
            EXPECT_NEAR(c->get_position().y, drawn.position.y + top, 1e-3) << u.name;
            EXPECT_FLOAT_EQ(c->get_position().x, drawn.position.x) << u.name;
        }
        EXPECT_EQ(part("Background")->get_meta("prep_rect", Value()), Value())
            << "the background is the window service's";
        // The hold's frame and view take what is left, the frame's rim in a nine-patch.
        Control* frame = part("CargoFrame");
        EXPECT_NEAR(frame->get_size().y, 470 + extra, 1e-3);
        auto* patch = part("CargoFrame/CargoFramePatch");
        auto* nine = dynamic_cast<NinePatchRect*>(patch);
        ASSERT_NE(nine, nullptr);
        EXPECT_NE(nine->texture, nullptr);
        auto* picture = dynamic_cast<TextureRect*>(frame);
        EXPECT_EQ(picture->texture, nullptr) << "drawn once";
        EXPECT_EQ(picture->texture_path, "") << "and not asked for";
        for (float m : nine->patch_margin) EXPECT_FLOAT_EQ(m, 28);
        EXPECT_EQ(patch->get_size(), frame->get_size());
        EXPECT_NEAR(part("CargoGridViewport/Clip")->get_size().y, 403 + extra, 1e-3);
    }
};

// Without a hold the hold's frame says so, as the expedition's hold view does, instead of
// standing empty; fitting one puts its grid in the hint's place.
// A pick whose save fails leaves the item in the treasury, the slot empty, the tip said and
// the picker open for another try; with saves working again the same pick fits the hold and
// closes the picker.
TEST_F(XuhaiPrepLayoutTest, APickWhoseSaveFailsLeavesThePickerOpen) {
    ASSERT_NO_FATAL_FAILURE(open_prep());
    fail_saves();
    std::string reason;
    ASSERT_TRUE(session->tap_path("XuhaiExpeditionDialog/PrepScreen/LoadoutCargo", reason))
        << reason;
    session->frames(20);
    const std::string pick = "XuhaiExpeditionDialog/EquipmentPicker/ContentRoot/EquipmentIcon_0";
    ASSERT_TRUE(session->tap_path(pick, reason)) << reason;
    frames_until_saved();
    session->frames(5);
    EXPECT_NE(dialog()->get_node("EquipmentPicker"), nullptr) << "the picker stays open";
    EXPECT_EQ(part("CargoGridViewport"), nullptr);
    EXPECT_EQ(state().get_array("inventory_items").size(), 1u);
    ASSERT_FALSE(game().shown_tips().empty());
    EXPECT_EQ(game().shown_tips().back(), EQUIP_SAVE_FAILED_TIP);

    mend_saves();
    // A second press past the button's rate limit.
    session->wait(ui::DEFAULT_INTERVAL_SECONDS);
    ASSERT_TRUE(session->tap_path(pick, reason)) << reason;
    frames_until_saved();
    session->frames(5);
    EXPECT_EQ(dialog()->get_node("EquipmentPicker"), nullptr);
    EXPECT_NE(part("CargoGridViewport"), nullptr) << "the hold is fitted";
    EXPECT_TRUE(state().get_array("inventory_items").empty());

    // A support slot's picker likewise, its slot and charges kept empty.
    state()
        .get_array("inventory_items")
        .push_back(Dict{{"instance_id", 44},
                        {"definition_id", "xuhai_repair_gray"},
                        {"quantity", 1},
                        {"inventory_page", 0},
                        {"gx", 0},
                        {"gy", 0}});
    fail_saves();
    session->wait(ui::DEFAULT_INTERVAL_SECONDS);
    ASSERT_TRUE(session->tap_path("XuhaiExpeditionDialog/PrepScreen/LoadoutSupport1", reason))
        << reason;
    session->frames(20);
    const std::string support = "XuhaiExpeditionDialog/EquipmentPicker/ContentRoot/SupportIcon_0";
    ASSERT_TRUE(session->tap_path(support, reason)) << reason;
    frames_until_saved();
    session->frames(5);
    EXPECT_NE(dialog()->get_node("EquipmentPicker"), nullptr) << "the support picker stays open";
    EXPECT_EQ(state().get_array("inventory_items").size(), 1u);
    EXPECT_TRUE(state().get_dict("xuhai_support_1_loadout").empty());
    EXPECT_EQ(game().shown_tips().back(), EQUIP_SAVE_FAILED_TIP);
    mend_saves();
    session->wait(ui::DEFAULT_INTERVAL_SECONDS);
    ASSERT_TRUE(session->tap_path(support, reason)) << reason;
    frames_until_saved();
    session->frames(5);
    EXPECT_EQ(dialog()->get_node("EquipmentPicker"), nullptr);
    EXPECT_EQ(state().get_dict("xuhai_support_1_loadout").get_string("inventory_instance_id"),
              "44");
}

// The same pick from the treasury the page opens, through the item's popup: a failed save
// leaves the popup open over the treasury and the page's hold unfitted; a written one closes
// it and the page shows the hold.
TEST_F(XuhaiPrepLayoutTest, AnEquipFromTheTreasurysPopupWaitsForItsSave) {
    ASSERT_NO_FATAL_FAILURE(open_prep());
    std::string reason;
    ASSERT_TRUE(session->tap_path("XuhaiExpeditionDialog/PrepScreen/TreasuryButton", reason))
        << reason;
    session->frames(10);
    ASSERT_TRUE(session->tap_path("PageView/PageContent/TreasuryItem_43", reason)) << reason;
    session->frames(10);
    const std::string equip = "ItemDetailDialog/ContentRoot/ActionButton";
    fail_saves();
    ASSERT_TRUE(session->tap_path(equip, reason)) << reason;
    frames_until_saved();
    session->frames(5);
    ASSERT_FALSE(game().shown_tips().empty());
    EXPECT_EQ(game().shown_tips().back(), EQUIP_SAVE_FAILED_TIP);
    EXPECT_NE(treasury::item_detail_dialog(game()), nullptr) << "the popup stays open";
    std::filesystem::create_directories("captures/xuhai");
    EXPECT_TRUE(session->capture("captures/xuhai/prep_treasury_equip_save_failed.png"));
    EXPECT_EQ(state().get_array("inventory_items").size(), 1u);
    EXPECT_TRUE(state().get_dict("xuhai_equipment_loadout").get_dict("cargo").empty());

    mend_saves();
    session->wait(ui::DEFAULT_INTERVAL_SECONDS);
    ASSERT_TRUE(session->tap_path(equip, reason)) << reason;
    frames_until_saved();
    session->frames(5);
    EXPECT_EQ(game().shown_tips().back(), "装备成功");
    EXPECT_EQ(treasury::item_detail_dialog(game()), nullptr);
    EXPECT_TRUE(state().get_array("inventory_items").empty());
    EXPECT_NE(part("CargoGridViewport"), nullptr) << "the page shows the hold";
}

TEST_F(XuhaiPrepLayoutTest, AnEmptyHoldFrameSaysNoHoldIsFitted) {
    open_prep();
    ASSERT_EQ(part("CargoGridViewport"), nullptr) << "no hold yet";
    auto* hint = dynamic_cast<Label*>(part("NoCargoHint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->is_visible_in_tree());
    EXPECT_EQ(hint->get_text(), "未装备货舱");
    const Rect2 frame = part("CargoFrame")->get_global_rect();
    const Rect2 words = hint->get_global_rect();
    EXPECT_TRUE(frame.has_point(words.position) && frame.has_point(words.end()))
        << "inside the hold's frame";
    EXPECT_TRUE(session->visible_text_contains("未装备货舱"));
    EXPECT_TRUE(session->small_text().empty());

    ASSERT_NO_FATAL_FAILURE(fit_hold());
    EXPECT_FALSE(session->visible_text_contains("未装备货舱"));
}

TEST_F(XuhaiPrepLayoutTest, TheBoxHeadingsSitInsideTheirFramesClearOfTheRim) {
    open_prep();
    auto* service = ui::WindowLayoutService::of(&session->driver().tree());
    ASSERT_NE(service, nullptr);
    const float top = service->safe_design_rect().position.y;
    struct Box {
        const char* title;
        const char* frame;
    };
    for (Box b : {Box{"Title_当前装备", "LoadoutFrame"}, Box{"Title_保命本匣", "SafeFrame"}}) {
        SCOPED_TRACE(b.title);
        auto* title = dynamic_cast<Label*>(part(b.title));
        auto* frame = dynamic_cast<TextureRect*>(part(b.frame));
        ASSERT_NE(title, nullptr);
        ASSERT_TRUE(frame && frame->texture);
        const Rect2 words = title->get_global_rect();
        const float centre = words.position.y + words.size.y / 2;
        EXPECT_NEAR(centre - top, 340, 4) << "centred on y 340";
        // The glyphs' band, as tall as the font: the rim above it, the cards below it.
        const float half = title->get_theme_font_size() / 2.0f;
        EXPECT_GE(centre - half, game_test::rim_bottom(frame))
            << "struck through by the frame's top rim";
        EXPECT_LE(centre + half, part("LoadoutShip")->get_global_rect().position.y);
    }
    // The hold's heading likewise, above the hold's words (a hold fitted: above its cells).
    auto* title = dynamic_cast<Label*>(part("Title_飞舟货舱"));
    auto* rim = dynamic_cast<NinePatchRect*>(part("CargoFrame/CargoFramePatch"));
    ASSERT_NE(title, nullptr);
    ASSERT_TRUE(rim && rim->texture);
    const Rect2 words = title->get_global_rect();
    const float centre = words.position.y + words.size.y / 2;
    const float half = title->get_theme_font_size() / 2.0f;
    EXPECT_GE(centre - half, game_test::rim_bottom(rim) + 4) << "the hold's heading on the rim";
    EXPECT_LE(centre + half, part("NoCargoHint")->get_global_rect().position.y);
    fit_hold();
    title = dynamic_cast<Label*>(part("Title_飞舟货舱"));
    ASSERT_NE(title, nullptr);
    const float below = title->get_global_rect().position.y + title->get_global_rect().size.y / 2;
    EXPECT_LE(below + half, part("CargoGridViewport")->get_global_rect().position.y)
        << "the hold's heading on its cells";
}

TEST_F(XuhaiPrepLayoutTest, ThePageFollowsTheSafeArea) {
    open_prep_with_hold();
    auto* service = ui::WindowLayoutService::of(&session->driver().tree());
    ASSERT_NE(service, nullptr);
    EXPECT_TRUE(part("")->get_meta("responsive_page", Value(false)).as_bool());
    expect_laid_out(service->safe_design_rect(), "the design window");

    // A tall phone with a notch and a home bar: the canvas grows, the safe area with it.
    SceneTree& tree = session->driver().tree();
    tree.set_canvas_size({750, 1800});
    service->set_test_snapshot(Value(Dict{{"window", Array{750, 1800}},
                                          {"render", Array{0, 0, 750, 1800}},
                                          {"bars", Array{0, 90, 0, 60}}}));
    session->frames(2);
    const Rect2 tall = service->safe_design_rect();
    ASSERT_GT(tall.size.y, 1400) << "a taller safe area";
    ASSERT_LT(tall.position.y, 0) << "above the design canvas";
    expect_laid_out(tall, "a tall phone");
    // The hold shows more of itself: its view reaches further down than on the design window.
    EXPECT_GT(part("CargoGridViewport/Clip")->get_size().y, 403 + 300);

    // A redraw of the page (a move, a pick) lays the new page out in the same frame.
    dialog()->draw_prep();
    expect_laid_out(tall, "redrawn");

    // A short window with insets: the frame and the view shrink, the bar still 12 above.
    tree.set_canvas_size({750, 1334});
    service->set_test_snapshot(
        Value(Dict{{"window", Array{750, 1334}}, {"bars", Array{0, 60, 0, 40}}}));
    session->frames(2);
    expect_laid_out(service->safe_design_rect(), "insets on the design window");
}

}  // namespace
}  // namespace veltmar::xuhai_gear
