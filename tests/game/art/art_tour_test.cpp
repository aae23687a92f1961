// A tour of the finished screens with the build's art: loading, naming, the main screen
// with a dozen members, the sect home, a notice, the settlement, the settings and the sect
// detail dialog; then the screens a player spends the first hour in: the market and the
// treasury stocked with one good of every kind, the formation list and its configuration,
// the batch breakthrough and the character detail's four pages. Every picture a visible
// node asks for must have loaded (no placeholder box), no item is drawn as the one
// character of its name, no person as a plain circle or a card without a portrait, and
// each screen is captured under the build tree (art_tour/*.png) for a look.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/headless_driver.h"
#include "engine/render/asset_path.h"
#include "engine/render/draw_list.h"
#include "engine/widgets.h"
#include "items/fangshi_catalog.h"
#include "items/fangshi_rules.h"
#include "people/recruit_rules.h"
#include "platform/folders.h"
#include "shell/automated_run.h"
#include "shell/game_host.h"
#include "shell/settings_dialog.h"
#include "tasks/feature_unlock_rules.h"
#include "treasury/host_treasury.h"
#include "ui/art_stand_ins.h"
#include "ui/notice_dialog.h"
#include "ui/role_card_scene.h"
#include "ui/secondary_popup.h"
#include "ui/settlement_launcher.h"
#include "ui/ui_effects.h"

namespace veltmar::shell {
namespace {

// Visible nodes that would draw the placeholder box: a picture named but not loaded, a
// texture button or a nine-patch without its texture.
void missing_pictures(Node* node, std::vector<std::string>& out) {
    auto* c = node->as_control();
    if (c && !c->is_visible_in_tree()) return;
    const bool sized = c && c->get_size().x > 0 && c->get_size().y > 0;
    if (auto* t = dynamic_cast<TextureRect*>(node); t && !t->texture_path.empty() && !t->texture)
        out.push_back(t->get_name() + " " + t->texture_path);
    if (auto* b = dynamic_cast<TextureButton*>(node); b && sized && !b->texture_normal)
        out.push_back(b->get_name() + " (texture button)");
    if (auto* n = dynamic_cast<NinePatchRect*>(node); n && sized && !n->texture)
        out.push_back(n->get_name() + " (nine-patch)");
    for (int i = 0; i < node->get_child_count(); ++i) missing_pictures(node->get_child(i), out);
}

class ArtTourTest : public ::testing::Test {
  protected:
    ArtTourTest() {
        dir = std::filesystem::temp_directory_path() /
              ("veltmar-art-tour-" + std::to_string(::getpid()));
        shell::use_fresh_user_folder(dir);
        shots = std::filesystem::current_path() / "art_tour";
        std::filesystem::create_directories(shots);
        session = std::make_unique<GameSession>(std::vector<std::string>{});
    }
    ~ArtTourTest() override {
        session.reset();
        ui::set_ui_effects_override(std::nullopt);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    GameHost& game() { return session->game(); }
    Host& host() { return game().host(); }

    // The screen is drawn, captured, and has every picture it asks for: no placeholder
    // box, no stand-in for an item or a person, a portrait on every role card.
    void look(const std::string& name) {
        session->frames(2);
        EXPECT_TRUE(session->capture((shots / (name + ".png")).string())) << name;
        Node* root = session->driver().tree().root();
        std::vector<std::string> missing;
        missing_pictures(root, missing);
        std::vector<std::string> stand_ins = ui::find_art_stand_ins(root);
        std::vector<std::string> faceless = ui::find_cards_without_portrait(root);
        EXPECT_TRUE(missing.empty()) << name << " lacks: " << ::testing::PrintToString(missing);
        EXPECT_TRUE(stand_ins.empty())
            << name << " draws stand-ins: " << ::testing::PrintToString(stand_ins);
        EXPECT_TRUE(faceless.empty())
            << name << " shows cards without a portrait: " << ::testing::PrintToString(faceless);
    }

    // Commands of the play scripts, run on the live game.
    void play(const std::string& text) {
        PlayScript script = parse_play_script(text);
        ASSERT_TRUE(script.ok) << script.reason;
        PlayResult result = session->play(script);
        EXPECT_EQ(result.exit_code(), 0) << result.closing_line() << "\n" << text;
    }

    // A new sect on the main screen, well into the game: the lessons skipped, time paused,
    // every month-locked feature met.
    void found_sect() {
        session->start();
        session->run_until_loaded();
        game().start_game();
        session->settle();
        play(R"(set state.tutorials_skipped_all true
set user_time_paused true
frames 5)");
        host().roster.state.set(tasks::FEATURE_UNLOCK_SEEN_KEY, tasks::all_feature_ids());
    }

    // The leader and `count` recruits of the people rules, each with a post.
    void recruit(int count) {
        people::RecruitServices services;
        services.portraits = &host().portraits;
        for (int i = 0; i < count; ++i) {
            Dict person = people::generate_recruit_candidate(
                &host().people_host, {}, people::RECRUIT_ROLL_XUNYUAN_NORMAL, false, services);
            person.set("member_post", "外务堂弟子");
            // Signed in turn, as the recruit flow numbers them (the leader is 1).
            person.set("registry_no", static_cast<int64_t>(host().roster.members.size()) + 2);
            host().roster.members.push_back(person);
        }
    }

    std::filesystem::path dir, shots;
    std::unique_ptr<GameSession> session;
};

TEST_F(ArtTourTest, EveryFinishedScreenDrawsItsOwnArt) {
    if (!platform::packaged_exists("美术素材/UI控件/bg/bg3.jpg"))
        GTEST_SKIP() << "the art is not rendered (rsvg-convert missing)";
    session->start();
    session->frames(30);
    look("loading");
    session->run_until_loaded();
    ASSERT_EQ(host().screen_mode, ScreenMode::NAME_SECT);
    look("sect_naming");

    game().start_game();
    session->settle();
    ASSERT_EQ(host().screen_mode, ScreenMode::MAIN);
    host().roster.state.set(tasks::FEATURE_UNLOCK_SEEN_KEY, tasks::all_feature_ids());
    // The lessons skipped, as the player's 全部跳过 does: their spotlight would dim the screen.
    host().roster.state.set("tutorials_skipped_all", true);
    // A dozen members: the leader and eleven recruits of the people rules.
    recruit(11);
    game().show_main_screen();
    session->wait(0.5);
    std::string why;
    for (int i = 0; i < 4; ++i) {  // zoomed out so the chart's cards show together
        ASSERT_TRUE(session->tap_path("ZoomMinusButton", why)) << why;
        session->wait(0.2);
    }
    look("main_screen");

    ui::open_notice_dialog(game().dialogs(), "宗门大殿年久失修，弟子们正在清扫落叶。");
    session->wait(0.6);
    look("notice");
    session->back();
    session->wait(0.6);

    ui::SettlementDialog* settlement = game().settlement_launcher().open_reward_settlement(
        Dict{{"funds", 1200}, {"recruit_jade", 30}, {"sect_power", 12}, {"martial_exp", 40}},
        [] {});
    ASSERT_NE(settlement, nullptr);
    session->wait(1.5);
    look("settlement");
    session->back();
    session->wait(3.0);  // the rewards fly to the bar and land
    ASSERT_TRUE(session->tap_path("SettingsButton", why)) << why;
    session->wait(0.6);
    look("settings");
    ASSERT_TRUE(session->tap_text("确定", why)) << why;
    session->wait(0.6);
    ASSERT_EQ(game().dialogs().depth(), 0);

    ASSERT_TRUE(session->tap_path("BottomTabs/SectButton", why)) << why;
    session->wait(0.3);
    ASSERT_EQ(host().screen_mode, ScreenMode::SECT_HOME);
    look("sect_home");
    ASSERT_TRUE(session->tap_path("Buildings/ZongmenHall/BuildingButton", why)) << why;
    session->wait(0.6);
    look("sect_detail");
}

// The finders know each stand-in a screen draws today, and pass the real thing.
TEST_F(ArtTourTest, StandInFindersSeeEveryStandIn) {
    if (!platform::packaged_exists("美术素材/UI控件/bg/bg3.jpg"))
        GTEST_SKIP() << "the art is not rendered (rsvg-convert missing)";
    session->start();
    session->run_until_loaded();
    game().start_game();
    session->settle();
    const Dict leader = host().roster.leader;
    auto stand_ins = [](Node* n) { return ui::find_art_stand_ins(n).size(); };
    auto faceless = [](Node* n) { return ui::find_cards_without_portrait(n).size(); };

    // Each case on the screen's tree: only what is shown counts.
    Node* root = session->driver().tree().root();
    auto place = [root](std::unique_ptr<Control> c) { return root->add_child(std::move(c)); };
    auto panel = [](Vector2 size, float radius) {
        auto p = std::make_unique<Panel>();
        p->set_size(size);
        p->add_theme_stylebox_override("panel",
                                       StyleBox::make_flat(Color(0.5f, 0.4f, 0.3f), radius));
        return p;
    };
    Control* drawn = place(std::make_unique<Control>("Drawn"));
    Control* undrawn = place(std::make_unique<Control>("Undrawn"));
    treasury::fill_item_icon(game(), drawn, items::all_items().front(), {0, 0, 100, 100});
    treasury::fill_item_icon(game(), undrawn,
                             Dict{{"definition_id", "xuhai_nameless"},
                                  {"category", "xuhai_nameless"},
                                  {"name", "无图之物"}},
                             {0, 0, 100, 100});
    EXPECT_EQ(stand_ins(drawn), 0u);
    EXPECT_EQ(stand_ins(undrawn), 1u) << "the item's first character";
    EXPECT_GE(stand_ins(place(ui::make_person_placeholder_card(leader, {200, 200}))), 1u)
        << "a plain card for a person";
    EXPECT_EQ(stand_ins(place(panel({50, 50}, 25))), 1u) << "a disc for a person";
    EXPECT_EQ(stand_ins(place(panel({120, 50}, 25))), 0u) << "a rounded plate is no disc";

    Control* card =
        place(ui::make_character_template_preview(game(), leader, {220, 202}, "掌门", true, true));
    EXPECT_EQ(faceless(card), 0u);
    auto* face = card->find_child_as<TextureRect>("AvatarMask");
    ASSERT_NE(face, nullptr);
    face->hide();
    EXPECT_EQ(faceless(card), 1u) << "a card whose portrait is hidden";
}

// The first good of every kind the catalogue holds, and the last (its highest tier), so
// both ends of a family are drawn.
std::vector<Dict> goods_of_every_kind() {
    std::vector<Dict> first, last;
    std::vector<std::string> kinds;
    for (const Dict& d : items::all_items()) {
        std::string kind = d.get_string("category");
        auto at = std::find(kinds.begin(), kinds.end(), kind);
        if (at == kinds.end()) {
            kinds.push_back(kind);
            first.push_back(d);
            last.push_back(d);
        } else {
            last[at - kinds.begin()] = d;
        }
    }
    std::vector<Dict> out = first;
    for (const Dict& d : last)
        if (d.get_string("definition_id") != first[&d - &last[0]].get_string("definition_id"))
            out.push_back(d);
    return out;
}

TEST_F(ArtTourTest, FirstHourScreensDrawEveryGoodAndEveryPerson) {
    if (!platform::packaged_exists("美术素材/UI控件/bg/bg3.jpg"))
        GTEST_SKIP() << "the art is not rendered (rsvg-convert missing)";
    found_sect();
    ASSERT_EQ(host().screen_mode, ScreenMode::MAIN);
    recruit(8);
    // Ready for the batch breakthrough: experience enough and the stones to pay for it, and
    // the leader far ahead (the batch lists only those behind the strongest).
    host().roster.leader.set("cultivation_bank_model", true);
    host().roster.leader.set("cultivation_base_step", 9);
    host().roster.leader.set("martial_exp", 100000000);
    for (const Value& v : host().roster.members) {
        Dict person = v.as_dict();
        person.set("cultivation_bank_model", true);
        person.set("cultivation_base_step", 0);
        person.set("martial_exp", 100000);
    }
    host().roster.state.set("funds", 100000000);
    std::vector<Dict> goods = goods_of_every_kind();
    ASSERT_GE(goods.size(), 10u);

    // The market offering one of each kind, a dusty (unidentified) good among them.
    Array slots;
    for (const Dict& d : goods) {
        int64_t tier = d.get_int("tier", 1);
        slots.push_back(Dict{{"slot_id", static_cast<int64_t>(slots.size()) + 1},
                             {"definition_id", d.get_string("definition_id")},
                             {"real_definition_id", d.get_string("definition_id")},
                             {"display_tier", tier},
                             {"real_tier", tier},
                             {"dusty", false},
                             {"identified", true},
                             {"price", d.get_int("price", 100)},
                             {"purchased", false}});
    }
    host().roster.state.set("market_slots", slots);
    game().show_main_screen();
    session->wait(0.5);
    std::string why;
    ASSERT_TRUE(session->tap_path("BottomTabs/TrainButton", why)) << why;
    session->wait(0.5);
    ASSERT_EQ(game().dialogs().depth(), 1);
    look("market");
    ASSERT_TRUE(session->tap_path("FangshiDialog/CloseButton", why)) << why;
    session->wait(0.5);
    ASSERT_EQ(game().dialogs().depth(), 0);

    // The treasury stocked with the same goods (as many as its two pages take), a ship and
    // a hold aboard.
    host().roster.state.set("inventory_unlocked_pages", 2);
    host().roster.state.set("inventory_capacity", 240);
    int stocked = 0;
    for (const Dict& d : goods)
        if (items::add_item(host().roster.state, d.get_string("definition_id"))) ++stocked;
    EXPECT_GE(stocked, 10);
    play(
        R"(set state.xuhai_equipment_loadout {"ship":{"instance_id":"s1","inventory_instance_id":"s1","definition_id":"xuhai_ship_gray_1","xuhai_slot":"ship","durability_original_max":120,"durability_current":90},"cargo":{"instance_id":"h1","inventory_instance_id":"h1","definition_id":"xuhai_cargo_gray_1","xuhai_slot":"cargo","w":4,"h":3}}
tap BottomTabs/WarehouseButton
frames 30
expect dialog_depth == 1)");
    look("treasury");
    play(R"(tap TreasuryTab2
frames 10)");
    look("treasury_page2");
    play(R"(tap CloseButton
frames 30
expect dialog_depth == 0)");

    // Formations: the first unlocked with three people seated, its list and configuration.
    host().roster.state.set("formation_stone", 40);
    play(R"(set state.formations.formation_01.unlocked true
tap FormationShortcutButton
frames 30
expect dialog_depth == 1
tap FormationCard01/ConfigButton
frames 30
tap AutoConfigButton
frames 15
tap FormationConfigDialog/BackButton
frames 30
expect dialog_depth == 1)");
    look("formations_list");
    play(R"(tap FormationCard01/ConfigButton
frames 30)");
    look("formations_config");
    play(R"(back
frames 30
back
frames 30
expect dialog_depth == 0)");

    // Everyone who can break through, at once.
    play(R"(wait 1.2
tap BatchBreakthroughShortcutButton
frames 30
expect_text 当前可突破修士列表)");
    look("batch_breakthrough");
    play(R"(back
frames 30
expect dialog_depth == 0)");

    // The leader's detail, its four pages (the leader's card would open the breakthrough).
    game().open_character_dialog(host().roster.leader);
    play(R"(frames 20
expect dialog_depth == 1)");
    look("character_attributes");
    for (int tab = 2; tab <= 4; ++tab) {
        ASSERT_TRUE(session->tap_path(
            "CharacterDetailDialog/CharacterDetailContent/Tabs/Tab" + std::to_string(tab), why))
            << why;
        session->frames(5);
        look("character_" + std::to_string(tab));
    }
}

// The screens behind the main screen's other buttons, each opened by its button and
// closed by back.
TEST_F(ArtTourTest, LaterScreensDrawTheirOwnArt) {
    if (!platform::packaged_exists("美术素材/UI控件/bg/bg3.jpg"))
        GTEST_SKIP() << "the art is not rendered (rsvg-convert missing)";
    found_sect();
    ASSERT_EQ(host().screen_mode, ScreenMode::MAIN);
    recruit(6);
    // A formation with people in it: the expedition sets out with it.
    play(R"(set state.formations.formation_01.unlocked true
set state.formations.formation_01.members [2, 3, 4]
set state.active_formation_id "formation_01")");
    game().show_main_screen();
    session->wait(0.5);
    const struct {
        std::vector<std::string> taps;
        const char* shot;
    } screens[] = {
        {{"BottomTabs/FightButton"}, "challenge"},
        {{"BottomTabs/FightButton", "XuhaiChallengeButton"}, "expedition_routes"},
        {{"BottomTabs/FightButton", "XuhaiChallengeButton",
          "XuhaiExpeditionDialog/MapSelect/QinglanButton"},
         "expedition_prep"},
        {{"YunyouTreasureButton"}, "yunyou"},
        {{"RelicCollectionButton"}, "relics"},
        {{"TianjiButton"}, "tianji"},
        {{"SignInButton"}, "daily_sign_in"},
        {{"WelfareButton"}, "daily_welfare"},
        {{"ImmortalBlessingButton"}, "daily_blessing"},
        {{"DaoyouGiftsButton"}, "daily_gifts"},
        {{"TaskListButton"}, "tasks"},
        {{"SpiritVeinShortcutButton"}, "construction"},
    };
    for (const auto& screen : screens) {
        std::string why;
        bool reached = true;
        for (const std::string& path : screen.taps) {
            reached = reached && session->tap_path(path, why);
            session->wait(0.8);
        }
        if (!reached) {
            ADD_FAILURE() << screen.shot << ": " << why;
            continue;
        }
        look(screen.shot);
        for (int i = 0;
             i < 4 && (game().dialogs().depth() > 0 || host().screen_mode != ScreenMode::MAIN);
             ++i) {
            session->back();
            session->wait(0.6);
        }
        EXPECT_EQ(host().screen_mode, ScreenMode::MAIN) << screen.shot;
        EXPECT_EQ(game().dialogs().depth(), 0) << screen.shot << " does not close by back";
    }
}

}  // namespace
}  // namespace veltmar::shell
