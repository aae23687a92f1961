#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "../game_host_fixture.h"
#include "core/number_formatter.h"
#include "engine/effects/canvas_effects.h"
#include "facilities/cultivation_streaks_effect.h"
#include "facilities/facility_module.h"
#include "facilities/facility_notice_rules.h"
#include "facilities/facility_rules.h"
#include "facilities/facility_screen_rules.h"
#include "facilities/sect_facility_catalog.h"
#include "facilities/sect_facility_dialog.h"
#include "facilities/sect_facility_rules.h"
#include "items/fangshi_rules.h"
#include "main_screen/main_screen.h"
#include "sect/roster_rules.h"
#include "shell/host_persistence.h"
#include "shell/text_catalog.h"
#include "treasury/host_treasury.h"
#include "treasury/treasury_dialog.h"
#include "ui/node_util.h"
#include "ui/secondary_popup.h"
#include "ui/text_styling.h"
#include "ui/ui_effects.h"
#include "xunyuan/xunyuan_character_select_rules.h"

namespace veltmar::game_test {
namespace {

using namespace facilities;

constexpr int64_t T0 = 1'800'000'000;

class FacilityScreensTest : public GameHostFixture {
  protected:
    FacilityScreensTest() : GameHostFixture("facility-screens") {}

    void SetUp() override {
        found_sect();
        open_all_features();
        facility_fields(host()).now_unix = [this] { return clock; };
        Dict p{{"registry_no", 2},         {"name", "林青"},      {"member_post", "外门弟子"},
               {"gender", "男"},           {"age_months", 240},   {"lifespan", 100000},
               {"jianghu_level_index", 0}, {"equipment", Array()}};
        host().roster.members.push_back(p);
        sync_facility_roster(host());
    }

    Node* dialog() const {
        Control* root = game_ptr()->dialogs().root_layer();
        return root ? root->get_node(SECT_FACILITY_DIALOG) : nullptr;
    }
    shell::GameHost* game_ptr() const { return &session->game(); }
    Dict member() { return host().roster.members.get_dict(0); }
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

    static std::string fmt_seat(int i) { return "Content/Seat" + std::to_string(i); }

    int64_t clock = T0;
};

// The upgrade takes funds that another card's cost needed: that card greys too.
TEST_F(FacilityScreensTest, AnUpgradeRefreshesEveryCardsAffordability) {
    ensure_facilities(host().roster.state);
    const Dict first = facility_definitions()[0], second = facility_definitions()[1];
    const int64_t cost1 = facility_upgrade_cost(first, 0), cost2 = facility_upgrade_cost(second, 0);
    host().roster.state.set("funds", cost2 + cost1 / 2);
    ASSERT_GE(host().roster.state.get_int("funds"), cost1);
    game().open_feature("construction");
    session->frames(10);
    Node* d = game().dialogs().dialog("facility_dialog");
    ASSERT_NE(d, nullptr);
    auto frame = [&](int card) {
        char path[80];
        std::snprintf(path, sizeof path, "FacilityScroll/FacilityList/FacilityCard%02d/CostFrame",
                      card);
        return to_control(d->get_node(path));
    };
    ASSERT_NE(frame(2), nullptr);
    EXPECT_EQ(frame(2)->self_modulate, Color(1, 1, 1, 1));
    {
        // The cost: stone and figure one row centred across the frame, 5 apart, the figure
        // as wide as its text plus 4 and centred on the stone.
        auto* icon = to_control(frame(2)->get_node("CostIcon"));
        auto* cost = dynamic_cast<Label*>(frame(2)->get_node("CostLabel"));
        ASSERT_TRUE(icon && cost);
        const int size = cost->get_theme_font_size();
        const float cost_w = std::ceil(ui::text_width_for_font(cost->get_text(), size)) + 4;
        const float cost_h = std::max(icon->get_size().y, size + 10.0f);
        const float width = frame(2)->get_size().x;
        EXPECT_FLOAT_EQ(icon->get_position().x, (width - (icon->get_size().x + 5 + cost_w)) / 2);
        EXPECT_EQ(cost->get_size(), Vector2(cost_w, cost_h));
        EXPECT_EQ(cost->get_position(),
                  Vector2(icon->get_position().x + icon->get_size().x + 5,
                          icon->get_position().y - (cost_h - icon->get_size().y) / 2));
        EXPECT_EQ(cost->horizontal_alignment, HAlign::Left);
    }
    tapped("FacilityCard01/ActionButton");
    EXPECT_EQ(host().roster.state.get_dict("facilities").get_int(first.get_string("id")), 1);
    EXPECT_TRUE(tip_shown(first.get_string("name") + "已激活"));
    EXPECT_LT(host().roster.state.get_int("funds"), cost2);
    EXPECT_NE(frame(2)->self_modulate, Color(1, 1, 1, 1)) << "the other card greys as well";
    auto* label = dynamic_cast<Label*>(
        d->get_node("FacilityScroll/FacilityList/FacilityCard01/DescLabel/TintValueLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->get_text(), "lv.1");
    // A press the funds cannot cover changes nothing.
    session->frames(30);
    const int64_t funds = host().roster.state.get_int("funds");
    tapped("FacilityCard02/ActionButton");
    EXPECT_EQ(host().roster.state.get_dict("facilities").get_int(second.get_string("id")), 0);
    EXPECT_EQ(host().roster.state.get_int("funds"), funds);
    // It says so in its own words, not in the breakthrough's.
    session->frames(5);
    // The shortfall offers the funds supply.
    EXPECT_TRUE(session->visible_text_contains("领取补给"));
    EXPECT_FALSE(session->visible_text_contains("无法突破"));
}

// The sect home's three facility buildings carry the red dots the facility notices report.
TEST_F(FacilityScreensTest, TheBuildingsShowTheFacilityNotices) {
    for (int i = 0; i < 4; ++i) items::add_xuhai_loot(host().roster.state, material("herb", 1));
    host().roster.state.set("funds", 100000000);
    game().show_sect_home_screen();
    session->frames(5);
    game().main_screen().refresh_main_upgrade_notices();
    session->frames(2);
    const Dict flags = facility_notice_flags(host().roster.state, sect::get_roster(host().roster),
                                             facility_now(host()));
    EXPECT_TRUE(flags.get_bool("AlchemyPavilion")) << "herbs and stones for a pill";
    for (const char* building : {"CaveWorld", "ForgePavilion", "AlchemyPavilion"}) {
        Control* plate =
            game().main_screen_control(std::string("Buildings/") + building + "/NamePlate");
        ASSERT_NE(plate, nullptr) << building;
        EXPECT_EQ(plate->get_node("UpgradeNotice") != nullptr, flags.get_bool(building))
            << building;
    }
    EXPECT_TRUE(session->capture("sect_home_facility_dots.png"));
    // On the main screen they light the sect tab.
    game().show_main_screen();
    session->frames(5);
    game().main_screen().refresh_main_upgrade_notices();
    Control* tab = game().main_screen_control("BottomTabs/SectButton");
    ASSERT_NE(tab, nullptr);
    EXPECT_NE(tab->get_node("UpgradeNotice"), nullptr);
}

TEST_F(FacilityScreensTest, TheAlchemyQueueCountsDownAndOffersItsClaim) {
    for (int i = 0; i < 4; ++i) items::add_xuhai_loot(host().roster.state, material("herb", 1));
    host().roster.state.set("funds", 100000);
    game().open_feature("AlchemyPavilion");
    session->frames(10);
    auto* alchemy = dynamic_cast<AlchemyDialog*>(dialog());
    ASSERT_NE(alchemy, nullptr);
    EXPECT_EQ(game().dialogs().depth(), 1);
    // A card names its pill (the first kind's name carries the realm, set smaller) and its
    // gain: the stat's word in ink, the figure in green.
    for (int kind : {0, 1, 7}) {
        Control* card = alchemy->find_child_as<Control>("PillCard" + std::to_string(kind));
        ASSERT_NE(card, nullptr) << kind;
        auto* name = card->get_node_as<Label>("RecipeName");
        auto* word = card->get_node_as<Label>("StatWord");
        auto* gain = card->get_node_as<Label>("StatGain");
        ASSERT_TRUE(name && word && gain) << kind;
        EXPECT_EQ(name->get_theme_font_size("font_size"), kind == 0 ? 21 : 24) << kind;
        EXPECT_EQ(word->get_theme_color("font_color"), Color::from_html("#292318")) << kind;
        EXPECT_EQ(gain->get_theme_color("font_color"), Color::from_html("#086b50")) << kind;
        EXPECT_EQ(gain->get_text().rfind("+", 0), 0u) << kind;
        EXPECT_LE(word->get_rect().end().x, gain->get_rect().position.x + 0.5f) << kind;
        if (kind == 7) {
            EXPECT_EQ(gain->get_text().substr(gain->get_text().size() - 3), "年");
        }
    }
    host().roster.state.set("funds", 100087);  // a month's income on top
    tapped("PillCard1/BrewButton");
    ASSERT_NE(alchemy->recipe_popup(), nullptr);
    // The held funds read as the round amount did, not digit by digit.
    std::vector<std::string> held;
    std::function<void(Node*)> walk = [&](Node* n) {
        if (auto* l = dynamic_cast<Label*>(n); l && l->get_text().rfind("持有", 0) == 0)
            held.push_back(l->get_text());
        for (const auto& c : n->children()) walk(c.get());
    };
    walk(alchemy->recipe_popup());
    EXPECT_NE(std::find(held.begin(), held.end(), "持有 " + NumberFormatter::compact(100087)),
              held.end());
    for (const std::string& t : held) EXPECT_EQ(t.find("100087"), std::string::npos) << t;
    tapped("ConfirmBrew");
    EXPECT_EQ(alchemy->recipe_popup(), nullptr) << "a brew that starts closes the popup";
    const Dict entry =
        host().roster.state.get_dict("sect_facilities").get_array("alchemy_queue").get_dict(0);
    ASSERT_EQ(entry.get_string("status"), "brewing");
    const int64_t end = entry.get_int("end");
    auto countdown = [&] {
        auto* l = dynamic_cast<Label*>(dialog()->get_node("Content/Queue0/Countdown"));
        return l ? l->get_text() : std::string();
    };
    EXPECT_EQ(countdown(), clock_text(end - T0));
    clock = T0 + 61;
    session->frames(70);
    EXPECT_EQ(countdown(), clock_text(end - clock)) << "the clock rewrites it each second";
    EXPECT_EQ(dialog()->get_node("Content/Queue0/Claim"), nullptr);
    clock = end + 1;
    session->frames(70);
    ASSERT_NE(dialog()->get_node("Content/Queue0/Claim"), nullptr) << "ready once its end passed";
    tapped("Queue0/Claim");
    EXPECT_TRUE(tip_shown("丹药已放入宝库"));
    EXPECT_EQ(pill_count(host().roster.state, 1, 1), 1);
    EXPECT_EQ(dialog()->get_node("Content/Queue0/Claim"), nullptr);

    // Five brews waiting: a brew button answers that the queue is full and opens nothing.
    for (int i = 0; i < 5; ++i) items::add_xuhai_loot(host().roster.state, material("herb", 1));
    for (int i = 0; i < 5; ++i) ASSERT_EQ(enqueue_pill(host().roster.state, 2, 1, clock), "");
    session->frames(70);
    tapped("PillCard2/BrewButton");
    EXPECT_TRUE(tip_shown("队列已满"));
    EXPECT_EQ(alchemy->recipe_popup(), nullptr);
}

// The outcome animation is awaited before the attempt ends, and ends with its dialog.
TEST_F(FacilityScreensTest, RefinementWaitsForItsStarAndStopsWithItsDialog) {
    ui::set_ui_effects_override(true);
    Dict p = member();
    p.set("equipment", Array{Value(Dict{{"kind", "artifact"}, {"name", "青锋剑"}})});
    p.set("facility_highest_realm", 1);
    for (int i = 0; i < 3; ++i) items::add_xuhai_loot(host().roster.state, material("sand", 1));
    host().roster.state.set("funds", 1000000);
    game().open_feature("ForgePavilion");
    session->frames(60);
    auto* refine = dynamic_cast<RefinementDialog*>(dialog());
    ASSERT_NE(refine, nullptr);
    refine->choose_person_id("2");
    EXPECT_EQ(refine->validation_reason(), "");

    refine->start_refine();
    EXPECT_TRUE(refine->busy());
    EXPECT_EQ(stars(member(), "artifact"), 1) << "the outcome is saved before it is shown";
    EXPECT_EQ(refine->visual_star(), 0) << "the old stars stay while the star flies";
    EXPECT_FALSE(tip_shown("淬灵成功"));
    // The start button's burst (23 frames, 1.84 s), then the star's flight.
    session->wait(4.0);
    EXPECT_FALSE(refine->busy());
    EXPECT_EQ(refine->animations_finished(), 1);
    EXPECT_EQ(refine->click_flashes(), 1) << "the start button's flash comes first";
    EXPECT_EQ(refine->visual_star(), -1);
    EXPECT_TRUE(tip_shown("淬灵成功"));

    const size_t tips = game().shown_tips().size();
    refine->start_refine();
    ASSERT_TRUE(refine->busy());
    session->frames(3);
    session->back();  // the back request frees the dialog mid-flight
    session->frames(60);
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(stars(member(), "artifact"), 2) << "the new star stays saved";
    EXPECT_EQ(game().shown_tips().size(), tips) << "no tip from a closed dialog";
    EXPECT_EQ(game().dialogs().depth(), 0);
}

TEST_F(FacilityScreensTest, RefinementSlotCaptionsStandClearOfTheSlots) {
    Dict p = member();
    p.set("equipment", Array{Value(Dict{{"kind", "artifact"}, {"name", "青锋剑"}})});
    host().roster.members.set(0, p);
    game().open_feature("ForgePavilion");
    session->frames(60);
    auto* refine = dynamic_cast<RefinementDialog*>(dialog());
    ASSERT_NE(refine, nullptr);
    refine->choose_person_id("2");
    session->frames(2);
    std::vector<Rect2> slots;
    for (int k = 0; k < 8; ++k) {
        auto* slot = refine->find_child_as<Control>("Equipment" + std::to_string(k));
        ASSERT_NE(slot, nullptr) << k;
        slots.push_back(slot->get_rect());
    }
    for (int k = 0; k < 8; ++k) {
        auto* caption = refine->find_child_as<Label>("SlotCaption" + std::to_string(k));
        ASSERT_NE(caption, nullptr) << k;
        Rect2 r = caption->get_rect();
        // Tall enough for its glyphs, so none spill out of it.
        EXPECT_GE(r.size.y, static_cast<float>(caption->get_theme_font_size())) << k;
        for (int j = 0; j < 8; ++j)
            EXPECT_FALSE(r.intersects(slots[j])) << "caption " << k << " over slot " << j;
    }
}

TEST_F(FacilityScreensTest, TheForgeAndTheCauldronShowTheirPictures) {
    // Each pavilion's head shows its smith or furnace drawn, not a character on a tile.
    for (const auto& [opener, stand_in] :
         {std::pair{"ForgePavilion", "锻"}, std::pair{"AlchemyPavilion", "炉"}}) {
        game().open_feature(opener);
        session->frames(60);
        ASSERT_NE(dialog(), nullptr) << opener;
        bool drawn = false, lettered = false;
        ui::walk_tree(dialog(), [&](Node* n) {
            if (auto* t = dynamic_cast<TextureRect*>(n); t && t->get_name() == "Icon")
                drawn = drawn || t->texture != nullptr;
            if (auto* l = dynamic_cast<Label*>(n); l && l->get_text() == stand_in) lettered = true;
        });
        EXPECT_TRUE(drawn) << opener;
        EXPECT_FALSE(lettered) << opener;
        session->back();
        session->frames(60);
    }
}

TEST_F(FacilityScreensTest, ThePillConsumerTakesOneOrAllAndShowsARefusal) {
    ASSERT_TRUE(grant_pills(host().roster.state, Dict{{"1:1", 3}, {"7:1", 1}}));
    auto first_pill = [&](int kind) {
        for (const Value& v : host().roster.state.get_array("inventory_items"))
            if (is_pill_entry(v.as_dict(), kind, 1)) return v.as_dict();
        return Dict();
    };
    // All that the rules allow: three held of ten allowed, with the treasury open behind.
    game().open_feature("warehouse");
    session->frames(10);
    const std::string card =
        "TreasuryItem_" + items::instance_id_text(first_pill(1).get("instance_id"));
    Control* treasury = treasury::inventory_dialog(game());
    ASSERT_NE(treasury, nullptr);
    ASSERT_NE(treasury->find_child(card), nullptr);
    game().open_feature("pill_consumer", Dict{{"pill_kind", 1}, {"tier", 1}, {"maximum", true}});
    session->frames(10);
    ASSERT_NE(game().dialogs().dialog("notice_dialog"), nullptr);
    tapped("Character_002");
    EXPECT_EQ(treasury->find_child(card), nullptr) << "the open treasury is redrawn";
    EXPECT_EQ(game().dialogs().dialog("notice_dialog"), nullptr) << "the picker closes";
    EXPECT_TRUE(tip_shown("林青服用3瓶" + pill(1, 1).name));
    EXPECT_EQ(pill_count(host().roster.state, 1, 1), 0);
    EXPECT_EQ(member().get_dict("facility_pill_uses").get_int(pill_key(1, 1)), 3);

    // The leader needs no life pill: refused, nothing taken, nothing else closed.
    const Dict life = first_pill(7);
    ASSERT_FALSE(life.empty());
    choose_pill_consumer(game(), life, false);
    session->frames(10);
    tapped(xunyuan::picker::card_name(host().roster.leader.get_int("registry_no")));
    EXPECT_TRUE(tip_shown("掌门无需服用延寿丹"));
    EXPECT_EQ(pill_count(host().roster.state, 7, 1), 1);
    EXPECT_EQ(game().dialogs().dialog("notice_dialog"), nullptr);
    EXPECT_EQ(game().dialogs().depth(), 1) << "only the treasury stays";
}

// A cave upgrade whose save fails is rolled back and told, never shown as done.
TEST_F(FacilityScreensTest, AFailedSaveRollsTheCaveUpgradeBackAndSaysSo) {
    host().roster.state.set("funds", 100000);
    game().open_feature("CaveWorld");
    session->frames(10);
    auto* cave = dynamic_cast<CaveWorldDialog*>(dialog());
    ASSERT_NE(cave, nullptr);
    tapped("Content/Upgrade");
    ASSERT_NE(cave->upgrade_popup(), nullptr);
    // A save the worker is writing ends first: its store goes away here.
    shell::finish_gameplay_autosave(host(), true);
    host().persistence.protected_save.reset();
    tapped("ConfirmUpgrade");
    EXPECT_TRUE(tip_shown(SAVE_ROLLBACK_TEXT));
    EXPECT_EQ(host().roster.state.get_int("funds"), 100000);
    EXPECT_EQ(host().roster.state.get_dict("sect_facilities").get_array("jobs").size(), 0u);
    EXPECT_NE(cave->upgrade_popup(), nullptr) << "the popup stays with its reason";
}

// The cave world as a player meets it: a locked tab says which realm opens it, the eighth level
// shows its second seat page, the top level cannot be upgraded, and the upgrade popup shows a
// crystal card only from the fourth level on, and tells a level changed under it.
TEST_F(FacilityScreensTest, TheCaveWorldShowsItsSeatsTabsAndUpgradeCosts) {
    Dict& state = host().roster.state;
    auto cave = [&] { return ensure(state, clock).get_array("caves").get_dict(0); };
    auto open_caves = [&] {
        if (auto* open = dynamic_cast<CaveWorldDialog*>(dialog())) {
            open->request_close();
            session->wait(1.0);
        }
        game().open_feature("CaveWorld");
        session->frames(10);
        return dynamic_cast<CaveWorldDialog*>(dialog());
    };
    // A tap on a control of the open dialog, where the player sees it.
    auto tap_on = [&](const char* path) {
        auto* c = dialog() ? dialog()->get_node_as<Control>(path) : nullptr;
        ASSERT_NE(c, nullptr) << path;
        session->tap_point(c->get_global_transform().xform(c->get_size() * 0.5f));
        session->frames(10);
    };
    auto seat = [&](int i) { return dialog()->get_node_as<BaseButton>(fmt_seat(i)); };
    cave().set("level", 8);
    CaveWorldDialog* d = open_caves();
    ASSERT_NE(d, nullptr);
    // Unselected tabs are veiled by their own picture in black, not by a box.
    auto* veil = d->get_node_as<TextureRect>("Content/CaveTab1/UnselectedMask");
    auto* tab = d->get_node_as<TextureButton>("Content/CaveTab1");
    ASSERT_TRUE(veil && tab);
    EXPECT_EQ(veil->texture, tab->texture_normal);
    EXPECT_EQ(veil->modulate, Color(0, 0, 0, 0.2f));
    EXPECT_EQ(d->get_node("Content/CaveTab0/UnselectedMask"), nullptr);
    ASSERT_NE(d->get_node("Content/CaveTab0/SelectedFrame"), nullptr);

    tap_on("Content/CaveTab7");
    EXPECT_TRUE(tip_shown(std::string("宗门弟子突破") + REALMS[7] + "境界后解锁"));
    EXPECT_EQ(d->cave_index, 0) << "the selection stays";

    auto* up = d->get_node_as<BaseButton>("Content/Upgrade");
    ASSERT_NE(up, nullptr);
    EXPECT_TRUE(up->is_disabled()) << "no level above the eighth";
    EXPECT_FLOAT_EQ(up->modulate.a, 0.5f);
    tap_on("Content/SeatPageButton");
    for (int i = 6; i < 12; ++i) {
        auto* b = seat(i);
        ASSERT_NE(b, nullptr) << i;
        EXPECT_EQ(b->is_disabled(), i >= 8) << i;
        EXPECT_EQ(b->tooltip_text, i >= 8 ? "洞天最多容纳8位弟子" : "选择入驻弟子") << i;
    }
    cave().set("level", 7);
    d = open_caves();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(cave().get_int("level"), 7);
    tap_on("Content/SeatPageButton");
    ASSERT_NE(seat(7), nullptr);
    EXPECT_TRUE(seat(7)->is_disabled());
    EXPECT_EQ(seat(7)->tooltip_text, "升级洞天后解锁");

    // Upgrades to the third level cost stones alone, the card centred; from the fourth on a
    // crystal card stands beside it.
    struct Case {
        int level;
        bool crystal;
    };
    for (const Case& c : {Case{2, false}, Case{3, true}}) {
        cave().set("level", c.level);
        d = open_caves();
        ASSERT_NE(d, nullptr);
        tap_on("Content/Upgrade");
        ui::SecondaryPopup* popup = d->upgrade_popup();
        ASSERT_NE(popup, nullptr) << c.level;
        Control* root = popup->content_root();
        auto* gold = root->get_node_as<Control>("GoldCostFrame");
        ASSERT_NE(gold, nullptr) << c.level;
        EXPECT_EQ(root->get_node("CrystalCostFrame") != nullptr, c.crystal) << c.level;
        EXPECT_NEAR(gold->get_rect().center().x, c.crystal ? 246 - 112 : 246, 1e-3) << c.level;
        game().dialogs().close_dialog_node(popup);
        session->frames(5);
    }
    // The level moves under an open popup: the next second says so and confirm is refused.
    cave().set("level", 2);
    d = open_caves();
    tap_on("Content/Upgrade");
    ASSERT_NE(d->upgrade_popup(), nullptr);
    cave().set("level", 3);
    session->wait(1.2);
    auto* ok = d->upgrade_popup()->content_root()->get_node_as<BaseButton>("ConfirmUpgrade");
    if (!ok) ok = d->upgrade_popup()->get_node_as<BaseButton>("ConfirmUpgrade");
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->is_disabled());
    EXPECT_TRUE(session->visible_text_contains("洞天等级已变化，请重新打开"));
}

// The pavilion opens on the highest grade its furnace brews; a grade above it only says which
// furnace unlocks it; a brew short of herbs is grey yet opens its recipe, which says so.
TEST_F(FacilityScreensTest, TheAlchemyGradesAndAShortBrewAsAPlayerMeetsThem) {
    Dict& state = host().roster.state;
    ensure(state, clock).set("furnace", 3);
    state.set("funds", 100000000);
    AlchemyDialog::launch(game(), 5);
    session->frames(10);
    auto* alchemy = dynamic_cast<AlchemyDialog*>(dialog());
    ASSERT_NE(alchemy, nullptr);
    EXPECT_EQ(alchemy->pill_tier, 3);
    auto tap_on = [&](const std::string& path) {
        auto* c = dialog() ? dialog()->get_node_as<Control>(path) : nullptr;
        ASSERT_NE(c, nullptr) << path;
        session->tap_point(c->get_global_transform().xform(c->get_size() * 0.5f));
        session->frames(10);
    };
    tap_on("Content/Grade4");
    EXPECT_TRUE(tip_shown(std::string("获取") + FURNACES[3] + "后解锁" + GRADES[3] + "炼制"));
    EXPECT_EQ(alchemy->pill_tier, 3) << "the grade stays";
    tap_on("Content/Grade1");
    ASSERT_EQ(alchemy->pill_tier, 1);
    // No herbs held: the button is grey, not darkened, and its caption light grey.
    auto* brew = dialog()->get_node_as<Control>("Content/PillCard0/BrewButton");
    ASSERT_NE(brew, nullptr);
    EXPECT_FLOAT_EQ(inherited_saturation(brew), 0.0f);
    EXPECT_EQ(brew->modulate, Color(1, 1, 1, 1));
    auto* caption = brew->get_node_as<Label>("Caption");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->get_theme_color("font_color"), Color::from_html("#f1f1f1"));
    tap_on("Content/PillCard0/BrewButton");
    ui::SecondaryPopup* popup = alchemy->recipe_popup();
    ASSERT_NE(popup, nullptr) << "a grey brew still opens its recipe";
    EXPECT_TRUE(session->visible_text_contains("药材不足"));
    auto* ok = popup->find_child_as<BaseButton>("ConfirmBrew");
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->is_disabled());
    std::vector<Color> held;
    std::function<void(Node*)> walk = [&](Node* n) {
        if (auto* l = dynamic_cast<Label*>(n); l && l->get_text().rfind("持有", 0) == 0)
            held.push_back(l->get_theme_color("font_color"));
        for (const auto& c : n->children()) walk(c.get());
    };
    walk(popup);
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0], Color::from_html("#086b50")) << "the stones cover the price";
    EXPECT_EQ(held[1], Color::from_html("#a43526")) << "the herbs do not";
}

// A seated resident's card carries the rising streaks, in a phase of its own number, and
// they move from frame to frame.
TEST_F(FacilityScreensTest, ASeatedResidentCarriesStreaksInItsOwnPhase) {
    ensure(host().roster.state, clock).get_array("caves").get_dict(0).set("level", 1);
    ASSERT_EQ(choose_empty_seat(host().roster.state, sect::get_roster(host().roster),
                                host().month_timer, 0, 0, "2", clock),
              "");
    game().open_feature("CaveWorld");
    session->frames(10);
    ASSERT_NE(dialog(), nullptr);
    auto* streaks = dynamic_cast<CultivationStreaksEffect*>(
        dialog()->get_node("Content/Seat0/CultivationStreaks"));
    ASSERT_NE(streaks, nullptr);
    EXPECT_EQ(streaks->phase(), 2);
    EXPECT_EQ(streaks->get_size(), Vector2(196.8f, 196.8f));
    EXPECT_EQ(streaks->mouse_filter, MouseFilter::Ignore) << "the seat still takes the press";
    EXPECT_TRUE(streaks->get_meta("adaptive_scroll_native_clip", false).as_bool());
    EXPECT_EQ(dialog()->get_node("Content/Seat1/CultivationStreaks"), nullptr) << "empty seat";
    auto drawn = [&] {
        DrawList list;
        draw_subtree_with_effects(streaks, list);
        return list;
    };
    const DrawList before = drawn();
    EXPECT_FALSE(before.empty());
    session->frames(6);
    EXPECT_FALSE(drawn().same_as(before)) << "the streaks rise";
    for (const auto& [number, phase] :
         std::vector<std::pair<std::string, int>>{{"1010", 1}, {"1009", 0}, {"", 0}, {"12a", 0}})
        EXPECT_EQ(CultivationStreaksEffect::phase_of(number), phase) << number;
}

// The code-built list scrolls by the dialog's own drag: the offset follows the pointer's
// whole-number movement, stops at the top, and a release ends the drag.
TEST_F(FacilityScreensTest, TheBuiltConstructionListScrollsByItsOwnDrag) {
    open_built_facility_dialog(game(), "掌门峰");
    session->frames(5);
    Node* d = game().dialogs().dialog("facility_dialog");
    ASSERT_NE(d, nullptr);
    auto* scroll = dynamic_cast<ScrollContainer*>(d->find_child("FacilityScroll"));
    ASSERT_NE(scroll, nullptr);
    // A window shorter than the list, so there is something to scroll.
    scroll->set_custom_minimum_size({520, 300});
    scroll->size_flags_vertical = SIZE_SHRINK_BEGIN;
    session->frames(2);
    ASSERT_GT(scroll->max_scroll_vertical(), 120.0f);
    const Vector2 from = scroll->get_global_rect().position + Vector2(60, 200);
    session->drag(from, from - Vector2(0, 80.4f), 4);
    EXPECT_EQ(scroll->get_scroll_vertical(), 80.0f);
    EXPECT_FALSE(construction_fields(game()).is_facility_dragging) << "released";
    session->drag(from, from + Vector2(0, 300), 6);
    EXPECT_EQ(scroll->get_scroll_vertical(), 0.0f) << "never above the top";
    // The constructed layout's own list fits its window and stays at the top.
    game().open_feature("construction");
    session->frames(5);
    auto* fitted = dynamic_cast<ScrollContainer*>(
        game().dialogs().dialog("facility_dialog")->find_child("FacilityScroll"));
    ASSERT_NE(fitted, nullptr);
    const Vector2 at = fitted->get_global_rect().position + Vector2(60, 100);
    session->drag(at, at - Vector2(0, 90), 4);
    EXPECT_EQ(fitted->get_scroll_vertical(), 0.0f);
}

// The generic pages: a locked cave selected shows the rule's reason, and the recipe page
// offers exactly the one pill its rule takes.
// The generic caves page: the eighth level's second seat page holds seats 7 and 8 alone, every
// seat leads to the residents page, and a running job counts down.
TEST_F(FacilityScreensTest, TheGenericCavesPageSeatsCountdownAndPlan) {
    Dict& state = host().roster.state;
    Dict cave = ensure(state, clock).get_array("caves").get_dict(0);
    game().open_feature("sect_facility", Dict{{"page", "auto"}});
    session->frames(10);
    auto* generic = dynamic_cast<SectFacilityDialog*>(dialog());
    ASSERT_NE(generic, nullptr);
    auto buttons = [&] {
        std::vector<Button*> out;
        std::function<void(Node*)> walk = [&](Node* n) {
            if (auto* b = dynamic_cast<Button*>(n); b && b->is_visible_in_tree()) out.push_back(b);
            for (const auto& c : n->children()) walk(c.get());
        };
        walk(dialog());
        return out;
    };
    auto button_with = [&](const std::string& text) -> Button* {
        for (Button* b : buttons())
            if (b->get_text() == text) return b;
        return nullptr;
    };
    cave.set("level", 8);
    generic->navigate("caves");
    session->frames(2);
    Button* flip = button_with("切换席位页 1/2");
    ASSERT_NE(flip, nullptr);
    session->tap_point(flip->get_global_transform().xform(flip->get_size() * 0.5f));
    session->frames(5);
    std::vector<std::string> seats;
    for (Button* b : buttons())
        if (b->get_text().rfind("[弟子 ", 0) == 0) seats.push_back(b->get_text());
    EXPECT_EQ(seats, (std::vector<std::string>{"[弟子 7]\n+ 空位", "[弟子 8]\n+ 空位"}));
    Button* seat = button_with("[弟子 8]\n+ 空位");
    ASSERT_NE(seat, nullptr);
    session->tap_point(seat->get_global_transform().xform(seat->get_size() * 0.5f));
    session->frames(5);
    EXPECT_EQ(generic->page, "residents");

    // A running job: the title, then the time; after a clock second two spaces between.
    cave.set("level", 2);
    state.set("funds", 100000000);
    ASSERT_EQ(start_cave(state, 0, clock), "");
    generic->navigate("caves");
    session->frames(2);
    auto* countdown = dialog()->find_child_as<Label>("CaveCountdown");
    ASSERT_NE(countdown, nullptr);
    const std::string title = "升级中至3级，剩余";
    EXPECT_EQ(countdown->get_text().rfind(title, 0), 0u) << countdown->get_text();
    EXPECT_NE(countdown->get_text().substr(title.size(), 1), " ");
    session->wait(1.2);
    countdown = dialog()->find_child_as<Label>("CaveCountdown");
    ASSERT_NE(countdown, nullptr);
    EXPECT_EQ(countdown->get_text().rfind(title + "  ", 0), 0u) << countdown->get_text();
}

// A caption too long for its button ends in "…" within the face; one that fits is drawn whole.
TEST_F(FacilityScreensTest, TheGenericPagesEndAnOverlongCaptionWithAnEllipsis) {
    const std::string name = "欧阳青云长风万里独行客";
    host().roster.members.get_dict(0).set("name", name);
    game().open_feature("sect_facility", Dict{{"page", "residents"}});
    session->frames(10);
    ASSERT_NE(dynamic_cast<SectFacilityDialog*>(dialog()), nullptr);
    auto button_starting = [&](const std::string& text) -> Button* {
        Button* found = nullptr;
        std::function<void(Node*)> walk = [&](Node* n) {
            if (auto* b = dynamic_cast<Button*>(n);
                b && b->is_visible_in_tree() && b->get_text().rfind(text, 0) == 0)
                found = b;
            for (const auto& c : n->children()) walk(c.get());
        };
        walk(dialog());
        return found;
    };
    auto press = [&](Button* b) {
        ASSERT_NE(b, nullptr);
        session->tap_point(b->get_global_transform().xform(b->get_size() * 0.5f));
        session->frames(5);
    };
    press(button_starting(name));
    press(button_starting("返回洞天"));
    Button* seat = button_starting("[弟子 1]");
    ASSERT_NE(seat, nullptr);
    ASSERT_EQ(seat->get_text(), "[弟子 1]\n" + name);
    session->frames(2);
    const TextLayout shown = seat->caption_layout();
    ASSERT_EQ(shown.lines.size(), 2u);
    EXPECT_EQ(shown.lines[0].text, "[弟子 1]");
    const std::string& cut = shown.lines[1].text;
    EXPECT_TRUE(cut.size() > 3 && cut.compare(cut.size() - 3, 3, "…") == 0) << cut;
    EXPECT_EQ(name.rfind(cut.substr(0, cut.size() - 3), 0), 0u) << "the name's start: " << cut;
    EXPECT_LE(shown.lines[1].width, shown.box_size.x);
    Button* upgrade = button_starting("升级洞天");
    ASSERT_NE(upgrade, nullptr);
    const TextLayout whole = upgrade->caption_layout();
    EXPECT_FALSE(whole.truncated);
    ASSERT_EQ(whole.lines.size(), 1u);
    EXPECT_EQ(whole.lines[0].text, "升级洞天");
}

TEST_F(FacilityScreensTest, TheGenericPagesShowTheRulesAndOfferOnlyWhatTheyAccept) {
    // Only the pages without a pavilion of their own open the generic dialog.
    game().open_feature("sect_facility", Dict{{"page", "residents"}});
    session->frames(10);
    auto* generic = dynamic_cast<SectFacilityDialog*>(dialog());
    ASSERT_NE(generic, nullptr);
    ASSERT_EQ(generic->class_name(), std::string("SectFacilityDialog"));
    EXPECT_EQ(game().dialogs().depth(), 1);
    generic->cave_index = 3;
    generic->navigate("caves");
    session->frames(2);
    auto* start = dynamic_cast<Button*>(dialog()->find_child("CaveUpgradeButton"));
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(start->is_disabled());
    EXPECT_EQ(start->get_text(), "洞天尚未解锁");
    generic->pill_kind = 1;
    generic->navigate("recipe");
    session->frames(2);
    auto* box = dynamic_cast<SpinBox*>(dialog()->find_child("QuantityBox"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->max_value, 1) << "no offered amount is refused";
    // Opening another facility dialog replaces this one and keeps one pause level.
    game().open_feature("CaveWorld");
    session->frames(10);
    EXPECT_NE(dynamic_cast<CaveWorldDialog*>(dialog()), nullptr);
    EXPECT_EQ(game().dialogs().depth(), 1);
}

}  // namespace
}  // namespace veltmar::game_test

namespace veltmar::game_test {
namespace {

// Entering twice wires each plate and building to one action; the cave world never glows.
TEST_F(FacilityScreensTest, TheSectHomeBuildingsAndPlatesOpenTheirPavilionsOnce) {
    game().show_sect_home_screen();
    session->frames(5);
    game().show_sect_home_screen();
    session->frames(5);
    main_screen::MainScreen& screen = game().main_screen();
    auto* plate = screen.main_screen_control("Buildings/ForgePavilion/NamePlate");
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(plate->find_children("FacilityName").size(), 1u) << "labelled once";
    auto* forge = dynamic_cast<BaseButton*>(
        screen.main_screen_node("Buildings/ForgePavilion/BuildingButton"));
    auto* glow = screen.main_screen_control("Buildings/ForgePavilion/Glow");
    ASSERT_NE(forge, nullptr);
    ASSERT_NE(glow, nullptr);
    forge->button_down.emit();
    EXPECT_TRUE(glow->is_visible());
    forge->button_up.emit();
    EXPECT_FALSE(glow->is_visible());
    auto* cave =
        dynamic_cast<BaseButton*>(screen.main_screen_node("Buildings/CaveWorld/BuildingButton"));
    ASSERT_NE(cave, nullptr);
    cave->button_down.emit();
    EXPECT_FALSE(screen.main_screen_control("Buildings/CaveWorld/Glow")->is_visible());
    cave->button_up.emit();

    const int64_t before = host().roster.state.get_dict("task_metrics").get_int("refine_views");
    tapped("Buildings/ForgePavilion/NamePlateButton");
    EXPECT_NE(dynamic_cast<RefinementDialog*>(dialog()), nullptr);
    EXPECT_EQ(game().dialogs().depth(), 1) << "one press, one dialog";
    EXPECT_EQ(host().roster.state.get_dict("task_metrics").get_int("refine_views"), before + 1);
    EXPECT_EQ(plate->get_scale(), Vector2(1, 1)) << "no bounce without effects";
}

}  // namespace
}  // namespace veltmar::game_test
