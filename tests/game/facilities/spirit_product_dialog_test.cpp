#include <gtest/gtest.h>

#include "../game_host_fixture.h"
#include "facilities/spirit_product_dialog.h"
#include "facilities/spirit_product_rules.h"
#include "facilities/warehouse_rules.h"
#include "items/fangshi_rules.h"
#include "main_screen/main_screen.h"
#include "sect/roster_rules.h"
#include "ui/secondary_popup.h"

namespace veltmar::game_test {
namespace {

using namespace facilities;

class SpiritProductDialogTest : public GameHostFixture {
  protected:
    SpiritProductDialogTest() : GameHostFixture("spirit-products") {}

    void SetUp() override {
        found_sect();
        open_all_features();
    }
    Dict& state() { return host().roster.state; }
    bool tapped(const std::string& path) {
        std::string reason;
        const bool ok = session->tap_path(path, reason);
        EXPECT_TRUE(ok) << reason;
        session->frames(10);
        return ok;
    }
    bool tip_shown(const std::string& text) const {
        for (const std::string& t : session->game().shown_tips())
            if (t == text) return true;
        return false;
    }
    void give(const std::string& id, int n) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(items::add_item(state(), id)) << id;
    }
    Control* overview() { return to_control(game().dialogs().dialog("spirit_product_dialog")); }
    Node* popup() { return game().dialogs().dialog("notice_dialog"); }
    std::string rich(Node* owner, const std::string& path) {
        auto* l = owner ? dynamic_cast<RichTextLabel*>(owner->get_node(path)) : nullptr;
        return l ? l->get_parsed_text() : std::string("<none>");
    }
    std::string text(Node* owner, const std::string& path) {
        auto* l = owner ? dynamic_cast<Label*>(owner->get_node(path)) : nullptr;
        return l ? l->get_text() : std::string("<none>");
    }
    void enter_sect_home() {
        game().show_sect_home_screen();
        session->frames(5);
    }
};

// The sect home's 宗门灵产 opens the overview; the spring's card opens its upgrade popup,
// which refuses while a material is short and keeps every material, then takes them and
// raises the level once they are all held.
TEST_F(SpiritProductDialogTest, TheOverviewAndUpgradeFromTheSectHome) {
    enter_sect_home();
    tapped("Buildings/SpiritProduct/BuildingButton");
    Control* o = overview();
    ASSERT_NE(o, nullptr) << "the building opens the overview";
    EXPECT_EQ(o->get_name(), SPIRIT_PRODUCT_PANEL);
    EXPECT_EQ(game().dialogs().depth(), 1);
    EXPECT_EQ(text(o, "ProductCards/SpiritVeinCard/NameLabel"), "灵石矿脉");
    // No picture for the material yet: its first character stands in.
    EXPECT_NE(o->get_node("ProductCards/SpiritVeinCard/Icon"), nullptr);
    EXPECT_EQ(rich(o, "ProductCards/SpiritSpringCard/LevelLabel"), "当前等级 Lv.0");
    EXPECT_EQ(rich(o, "ProductCards/SpiritSpringCard/IncomeLabel"), "灵石产出 0/月");
    EXPECT_EQ(text(o, "ProductCards/SpiritFieldCard/UpgradeGainLabel"), "+486/月");
    EXPECT_EQ(text(o, "ProductCards/SpiritSpringCard/UpgradeButton/Label"), "升级");
    EXPECT_TRUE(session->capture("spirit_product_overview.png"));

    // From level 0 the spring needs two 聚灵石 and one 蕴灵玉; one 聚灵石 is short.
    give("spirit_product_material_common_01", 1);
    give("spirit_product_material_common_02", 1);
    tapped("ProductCards/SpiritSpringCard/UpgradeButton");
    Node* p = popup();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->get_name(), "spirit_springUpgradeDialog");
    EXPECT_EQ(dynamic_cast<ui::SecondaryPopup*>(p)->title(), "升级灵泉");
    auto* first = to_control(p->get_node("ContentRoot/MaterialSlot01"));
    auto* second = to_control(p->get_node("ContentRoot/MaterialSlot02"));
    auto* third = to_control(p->get_node("ContentRoot/MaterialSlot03"));
    ASSERT_TRUE(first && second && third);
    EXPECT_TRUE(first->is_visible() && second->is_visible());
    EXPECT_FALSE(third->is_visible());
    // Two slots of 92 with a gap of 4, centred in 492.
    EXPECT_FLOAT_EQ(first->get_position().x, 152);
    EXPECT_FLOAT_EQ(second->get_position().x, 248);
    EXPECT_EQ(text(first, "NameLabel"), "聚灵石");
    EXPECT_EQ(rich(first, "CountLabel"), "1/2");
    EXPECT_EQ(rich(second, "CountLabel"), "1/1");
    EXPECT_TRUE(session->capture("spirit_product_upgrade.png"));
    tapped("ContentRoot/ConfirmButton");
    EXPECT_TRUE(tip_shown("灵泉升级失败：材料不足"));
    EXPECT_EQ(popup(), p) << "a refusal keeps the popup";
    EXPECT_EQ(items::inventory_quantity(state(), "spirit_product_material_common_01"), 1);
    EXPECT_EQ(items::inventory_quantity(state(), "spirit_product_material_common_02"), 1);
    EXPECT_EQ(spirit_product_level(state(), "spirit_spring"), 0);

    // The missing one bought meanwhile: the popup's counts follow the treasury on confirm.
    give("spirit_product_material_common_01", 1);
    tapped("ContentRoot/ConfirmButton");
    EXPECT_TRUE(tip_shown("灵泉升级成功"));
    EXPECT_EQ(popup(), nullptr) << "a success closes the popup";
    EXPECT_EQ(spirit_product_level(state(), "spirit_spring"), 1);
    EXPECT_EQ(items::inventory_quantity(state(), "spirit_product_material_common_01"), 0);
    EXPECT_EQ(items::inventory_quantity(state(), "spirit_product_material_common_02"), 0);
    EXPECT_EQ(state().get_dict("task_metrics").get_int("spirit_product_upgrades"), 1);
    // The overview, still open, shows the new level and income.
    EXPECT_EQ(overview(), o);
    EXPECT_EQ(rich(o, "ProductCards/SpiritSpringCard/LevelLabel"), "当前等级 Lv.1");
    EXPECT_EQ(rich(o, "ProductCards/SpiritSpringCard/IncomeLabel"), "灵石产出 570/月");
    EXPECT_EQ(game().dialogs().depth(), 1);
    // Back closes the overview.
    EXPECT_TRUE(game().dialogs().close_top_dialog());
    session->frames(30);
    EXPECT_EQ(overview(), nullptr);
    EXPECT_EQ(game().dialogs().depth(), 0);
}

// A product at the top level: its card says so and its button is disabled; asked for
// anyway, the upgrade popup does not open.
TEST_F(SpiritProductDialogTest, ATopLevelProductOffersNoUpgrade) {
    state().get_dict("spirit_products").set("spirit_vein", SPIRIT_PRODUCT_MAX_LEVEL);
    state().get_dict("spirit_products").set("spirit_field", 49);
    game().open_feature("SpiritProduct");
    session->frames(10);
    Control* o = overview();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(text(o, "ProductCards/SpiritVeinCard/UpgradeGainLabel"), "已满级");
    EXPECT_EQ(text(o, "ProductCards/SpiritVeinCard/UpgradeButton/Label"), "满级");
    auto* button =
        dynamic_cast<BaseButton*>(o->get_node("ProductCards/SpiritVeinCard/UpgradeButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->is_disabled());
    // Level 49 to 50: round(53051 × 0.92) = 48807 to round(56000 × 0.92) = 51520.
    EXPECT_EQ(text(o, "ProductCards/SpiritFieldCard/UpgradeGainLabel"), "+2713/月");
    open_spirit_product_upgrade_dialog(game(), "spirit_vein");
    session->frames(5);
    EXPECT_EQ(popup(), nullptr);
    EXPECT_TRUE(tip_shown("灵石矿脉已达最高等级"));
}

// The spirit product building's name plate and the sect tab carry a red dot once every
// material of an upgrade is held; the sect hall's plate never does.
TEST_F(SpiritProductDialogTest, TheBuildingShowsADotWhileAnUpgradeIsAffordable) {
    enter_sect_home();
    game().main_screen().refresh_main_upgrade_notices();
    Control* plate = game().main_screen_control("Buildings/SpiritProduct/NamePlate");
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(plate->get_node("UpgradeNotice"), nullptr) << "nothing held";
    give("spirit_product_material_common_01", 1);
    game().main_screen().refresh_main_upgrade_notices();
    EXPECT_NE(plate->get_node("UpgradeNotice"), nullptr) << "the vein needs one 聚灵石";
    EXPECT_EQ(
        game().main_screen_control("Buildings/ZongmenHall/NamePlate")->get_node("UpgradeNotice"),
        nullptr);
    game().show_main_screen();
    session->frames(5);
    game().main_screen().refresh_main_upgrade_notices();
    Control* tab = game().main_screen_control("BottomTabs/SectButton");
    ASSERT_NE(tab, nullptr);
    EXPECT_NE(tab->get_node("UpgradeNotice"), nullptr);
}

// The sect hall's detail, opened from the sect home: each section's title stands 68.4 above
// its rows, the first at 188, the next 12 below the scaled rows, and no way to other dialogs.
TEST_F(SpiritProductDialogTest, TheSectDetailLaysItsSectionsOut) {
    enter_sect_home();
    tapped("Buildings/ZongmenHall/BuildingButton");
    Node* d = game().dialogs().dialog("sect_detail_dialog");
    ASSERT_NE(d, nullptr);
    float title_y = 188.0f;
    for (auto [title, rows] :
         {std::pair{"BasicTitle", "BasicInfoRows"}, std::pair{"RealmTitle", "RealmRows"},
          std::pair{"ChronicleTitle", "ChronicleRows"}}) {
        SCOPED_TRACE(title);
        Control* t = to_control(d->find_child(title, true));
        Control* r = to_control(d->find_child(rows, true));
        ASSERT_TRUE(t && r);
        EXPECT_NEAR(t->get_position().y, title_y, 0.01f);
        EXPECT_NEAR(r->get_position().y, title_y + 68.4f, 0.01f);
        EXPECT_NEAR(r->get_position().x, 30.0f, 0.01f);
        EXPECT_NEAR(r->get_scale().x, 608.0f / 585.0f, 1e-4f);
        title_y = r->get_position().y + r->get_size().y * r->get_scale().y + 12.0f;
    }
    EXPECT_EQ(d->find_child("TreasureHouseButton", true), nullptr);
    EXPECT_FALSE(session->visible_text_contains("宗门宝库"));
    EXPECT_TRUE(session->capture("sect_detail_dialog.png", 450, 800));
}

// The treasure-house cards over the sect detail: 山门灵坛 rises with 40 people and 40
// 宗门令, its bonus doubles for everybody, and the list redraws in place.
TEST_F(SpiritProductDialogTest, TheWarehouseCardsRiseOverTheSectDetail) {
    Array members = host().roster.members;
    for (int i = 0; i < 45; ++i)
        members.push_back(Dict{{"registry_no", 100 + i},
                               {"name", "门人" + std::to_string(i)},
                               {"member_post", "外门弟子"},
                               {"age_months", 240},
                               {"lifespan", 100000}});
    ASSERT_GE(static_cast<int64_t>(sect::get_roster(host().roster).size()), 40);
    state().set("aptitude_jade", 50);
    enter_sect_home();
    tapped("Buildings/ZongmenHall/BuildingButton");
    ASSERT_NE(game().dialogs().dialog("sect_detail_dialog"), nullptr);
    game().open_feature(WAREHOUSE_FEATURE, Dict());
    session->frames(2);
    Node* d = game().dialogs().dialog("warehouse_dialog");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->get_name(), WAREHOUSE_DIALOG);
    EXPECT_TRUE(session->visible_text_contains("宝库总加成"));
    EXPECT_TRUE(session->visible_text_contains("悟性 +5"));
    EXPECT_TRUE(session->visible_text_contains("需宗门满240人"));
    EXPECT_TRUE(session->capture("warehouse_dialog.png"));
    auto* gate = dynamic_cast<BaseButton*>(
        d->find_child("WarehouseCard_gate_camp")->get_node("UpgradeButton"));
    ASSERT_NE(gate, nullptr);
    EXPECT_FALSE(gate->is_disabled());
    EXPECT_TRUE(tapped("WarehouseCard_gate_camp/UpgradeButton"));
    EXPECT_EQ(warehouse_level(state(), "gate_camp"), 2);
    EXPECT_EQ(state().get_int("aptitude_jade"), 10);
    d = game().dialogs().dialog("warehouse_dialog");
    ASSERT_NE(d, nullptr) << "reopened with the new state";
    EXPECT_TRUE(session->visible_text_contains("悟性 +10"));
    // 80 people and 80 宗门令 for the next: the button locks.
    gate = dynamic_cast<BaseButton*>(
        d->find_child("WarehouseCard_gate_camp")->get_node("UpgradeButton"));
    ASSERT_NE(gate, nullptr);
    EXPECT_TRUE(gate->is_disabled());
    EXPECT_TRUE(session->visible_text_contains("需宗门满80人"));
}

}  // namespace
}  // namespace veltmar::game_test
