// The sect challenge in the real game host: the challenge tab's page and its entries, the
// carousel's arrows through the real input path, and a lost run's result over a dialog
// that stays.

#include <gtest/gtest.h>

#include <algorithm>

#include "battle/battle_catalog.h"
#include "battle/battle_flow_rules.h"
#include "battle/battle_module.h"
#include "battle/battle_run_factory_rules.h"
#include "battle_view/wall_bounce_effect.h"
#include "challenge/challenge_feature.h"
#include "challenge/challenge_screen.h"
#include "challenge/member_select_dialog.h"
#include "challenge/rival_carousel_screen.h"
#include "challenge/tournament_flow_rules.h"
#include "challenge/tournament_rules.h"
#include "core/record_io.h"
#include "engine/headless_driver.h"
#include "engine/render/font.h"
#include "game/game_host_fixture.h"
#include "items/formation_catalog.h"
#include "main_screen/main_screen.h"
#include "people/cultivation_rules.h"
#include "shell/game_feature.h"
#include "shell/host_persistence.h"
#include "ui/button_feedback.h"
#include "ui/popup_template.h"
#include "ui/settlement_dialog.h"
#include "ui/settlement_launcher.h"
#include "ui/text_size.h"
#include "ui/ui_textures.h"
#include "ui/window_layout_service.h"

namespace veltmar::challenge::testing {
namespace {

class ChallengeFeatureTest : public game_test::GameHostFixture {
  protected:
    ChallengeFeatureTest() : GameHostFixture("challenge") {}
    battle::BattleHost& battle() { return battle::battle_fields(host()).battle_host(); }
};

// The notice dot on a control (".") or on a named button inside it.
bool has_notice(Control* page, const char* button) {
    Node* b = !page ? nullptr : std::string(button) == "." ? page : page->find_child(button, true);
    return b && b->get_node("UpgradeNotice");
}

// The tournament forecast under the sect's name plate: one line per coming event, readable in
// the default window, its outlined glyphs clear of the next line's (a wide outline on small
// text ran the strokes and the lines together).
TEST_F(ChallengeFeatureTest, TheTournamentForecastsLinesStayApart) {
    session->start();
    session->run_until_loaded();
    game().start_game();
    session->settle();    // the main screen is made behind the naming screen
    open_all_features();  // the forecast waits for formations
    // A member under the leader: the map's second row of cards.
    ASSERT_TRUE(session->set_value(
        "members", parse_json(R"([{"registry_no":2,"name":"林青","member_post":"外门弟子",)"
                              R"("gender":"男","age_months":240,"jianghu_level_index":0,)"
                              R"("jianghu_sublevel_index":3}])")
                       .value));
    game().show_main_screen();
    session->frames(90);
    auto* label = dynamic_cast<Label*>(game().find_child("TournamentForecast"));
    ASSERT_NE(label, nullptr);
    ASSERT_NE(label->get_text().find('\n'), std::string::npos) << "the event and the next";
    const TextStyle style = label->text_style();
    const float pitch = text_line_height(style) + style.line_spacing;
    const float ink = static_cast<float>(style.size + 2 * style.outline_size);
    EXPECT_GE(pitch, ink) << "a line's outlined glyphs reach into the next";
    EXPECT_LE(style.outline_size * 4, style.size) << "the outline leaves the strokes open";
    for (const ui::SmallText& t : ui::find_small_text(label))
        ADD_FAILURE() << "too small to read in the default window: " << t.pixels << " px";
    // Both lines whole inside the label, which ends above the panel.
    EXPECT_LE(text_height(label->get_text(), style, 0), label->get_size().y);
    EXPECT_LE(text_width(label->get_text(), style), label->get_size().x);
    auto* panel = dynamic_cast<Control*>(game().find_child("TimePanel"));
    ASSERT_NE(panel, nullptr);
    const Rect2 r = label->get_rect();
    EXPECT_LE(r.position.y + r.size.y + style.outline_size, panel->get_rect().position.y);
    // A band under the lines, so they read over whatever card lies there, and the whole
    // forecast over the map's cards as the panel is.
    auto* band = dynamic_cast<Control*>(game().find_child("TournamentForecastBand"));
    ASSERT_NE(band, nullptr);
    EXPECT_TRUE(band->is_visible());
    const Rect2 b = band->get_rect();
    EXPECT_LE(b.position.x, r.position.x + r.size.x - text_width(label->get_text(), style));
    EXPECT_LE(b.position.y, r.position.y + r.size.y - text_height(label->get_text(), style, 0));
    EXPECT_GE(b.position.x + b.size.x, r.position.x + r.size.x);
    EXPECT_LT(band->get_index(), label->get_index()) << "drawn under the text";
    EXPECT_EQ(label->get_z_index(), panel->get_z_index());

    // The lines stand clear of the map's role cards as a new sect's map frames them.
    const Rect2 lines = band->get_global_rect();
    for (Node* n : game().find_children("RoleCard*")) {
        auto* card = dynamic_cast<Control*>(n);
        if (card && card->is_visible_in_tree()) {
            EXPECT_FALSE(lines.intersects(card->get_global_rect())) << card->get_path();
        }
    }

    // Paused, the panel's note stands whole and clear of the lines, not behind them.
    game().toggle_time_pause();
    session->frames(2);
    auto* note = dynamic_cast<Control*>(panel->get_node("TimePausedLabel"));
    ASSERT_NE(note, nullptr);
    ASSERT_TRUE(note->is_visible_in_tree());
    const Rect2 n = note->get_global_rect();
    EXPECT_FALSE(n.intersects(lines));
    EXPECT_GE(n.position.y, 0);
}

// Where a card's words pass under the forecast (the map moved up), the lines fade away and
// stay away while the map stands so; moved on, the words leave them and the lines return.
TEST_F(ChallengeFeatureTest, TheForecastFadesWhileACardsWordsStandUnderIt) {
    session->start();
    session->run_until_loaded();
    game().start_game();
    session->settle();
    open_all_features();
    game().show_main_screen();
    session->frames(90);
    auto* lines = dynamic_cast<Control*>(game().find_child("TournamentForecast"));
    auto* band = dynamic_cast<Control*>(game().find_child("TournamentForecastBand"));
    main_screen::MainScreen& screen = game().main_screen();
    Control* card = screen.role_card(host().roster.leader.get_int("registry_no"));
    auto* words = card ? card->get_node_as<Control>("CharacterPreview/RoleLabel") : nullptr;
    ASSERT_TRUE(lines && band && words);
    ASSERT_TRUE(lines->is_visible_in_tree());
    EXPECT_FLOAT_EQ(lines->modulate.a, 1.0f);
    // The map moved so the leader's words stand on the band's middle.
    const Vector2 start = screen.map_offset();
    const Vector2 at = words->get_global_rect().center();
    screen.set_map_offset(start + Vector2{100, 100});
    session->frames(1);
    const Vector2 per = (words->get_global_rect().center() - at) / 100.0f;
    ASSERT_GT(per.y, 0);
    const Vector2 need = band->get_global_rect().center() - at;
    screen.set_map_offset(start + Vector2{need.x / per.x, need.y / per.y});
    session->frames(1);
    ASSERT_TRUE(words->get_global_rect().intersects(band->get_global_rect()));
    session->frames(30);
    EXPECT_FLOAT_EQ(lines->modulate.a, 0.0f);
    EXPECT_FLOAT_EQ(band->modulate.a, 0.0f);
    session->frames(30);
    EXPECT_FLOAT_EQ(lines->modulate.a, 0.0f) << "the words still there";
    screen.set_map_offset(start);
    session->frames(30);
    EXPECT_FLOAT_EQ(lines->modulate.a, 1.0f);
    EXPECT_FLOAT_EQ(band->modulate.a, 1.0f);
}

// The challenge tab's page: its dots, its press tint, its safe-area layout (installed once,
// re-placed on a layout change, never enlarged) and the sect challenge entry.
TEST_F(ChallengeFeatureTest, TabOpensThePageWithItsDotsLayoutAndEntry) {
    EXPECT_TRUE(shell::feature_opens("challenge"));
    EXPECT_TRUE(shell::feature_opens("tournament"));
    start_new_game();
    open_all_features();
    ASSERT_EQ(host().screen_mode, ScreenMode::MAIN);
    std::string reason;
    // The tab itself carries a dot while 飞剑宗 waits.
    game().main_screen().refresh_main_upgrade_notices();
    EXPECT_TRUE(has_notice(game().main_screen_control("BottomTabs/FightButton"), "."));
    ASSERT_TRUE(session->tap_path("BottomTabs/FightButton", reason)) << reason;
    session->frames(10);
    ChallengeScreen* page = open_challenge_page(game());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(game().dialogs().depth(), 1);
    EXPECT_TRUE(page->responsive_page());
    // 飞剑宗 waits. A new sect has its expedition attempts, but no formation to sail with
    // and no route map built: the expedition cannot start, so its entry shows no dot.
    EXPECT_TRUE(has_notice(page, "SectChallengeButton"));
    EXPECT_FALSE(has_notice(page, "XuhaiChallengeButton"));
    session->capture(std::string(VELTMAR_CAPTURE_DIR) + "/challenge_page.png");

    // Nothing to do on either side: no dot. A second setup installs no second layout.
    battle::mark_sect_battle_rival_defeated(battle(),
                                            battle::SectBattleCatalog::rivals()[0].as_dict());
    host().roster.state.set("xuhai_attempts", 0);
    page->setup(&challenge_page_host(game()));
    EXPECT_FALSE(has_notice(page, "SectChallengeButton"));
    EXPECT_FALSE(has_notice(page, "XuhaiChallengeButton"));
    game().main_screen().refresh_main_upgrade_notices();
    EXPECT_FALSE(has_notice(game().main_screen_control("BottomTabs/FightButton"), "."));
    int roots = 0;
    for (const auto& child : page->children()) roots += child->get_name() == "SafeHudRoot";
    EXPECT_EQ(roots, 1);

    // Held down, an entry is tinted; released, it is white again.
    auto* sect = dynamic_cast<BaseButton*>(page->find_child("SectChallengeButton", true));
    ASSERT_NE(sect, nullptr);
    Vector2 centre;
    ASSERT_TRUE(session->driver().visible_center(sect, centre));
    session->driver().press_at(centre);
    session->frames(1);
    EXPECT_FLOAT_EQ(sect->modulate.r, 0.92f);
    session->driver().release_at(centre + Vector2(0, 500));  // let go elsewhere: no press
    session->frames(1);
    EXPECT_FLOAT_EQ(sect->modulate.r, 1.0f);
    EXPECT_EQ(open_challenge_page(game()), page);

    // A notch and a home bar, then a window wider than the canvas.
    auto* service = ui::WindowLayoutService::of(&session->driver().tree());
    ASSERT_NE(service, nullptr);
    Control* root = page->get_node_as<Control>("SafeHudRoot");
    Control* content = page->get_node_as<Control>("SafeHudRoot/ChallengeContent");
    Control* back = page->get_node_as<Control>("SafeHudRoot/ChallengeBack");
    ASSERT_TRUE(root && content && back);
    for (const Dict& snapshot : {Dict{{"window", Array{750, 1334}}, {"bars", Array{0, 120, 0, 60}}},
                                 Dict{{"window", Array{1000, 1334}}}}) {
        service->set_test_snapshot(Value(snapshot));
        session->frames(2);
        Rect2 safe = service->safe_design_rect();
        EXPECT_EQ(root->get_position(), safe.position);
        EXPECT_LE(content->get_size().x, 700.0f + 1e-3f) << "never enlarged";
        EXPECT_NEAR(content->get_position().x + content->get_size().x / 2, safe.size.x / 2, 1e-3);
        EXPECT_NEAR(back->get_position().y + back->get_size().y, safe.size.y - 24, 1e-3);
    }

    ASSERT_TRUE(session->tap_path("SectChallengeButton", reason)) << reason;
    session->frames(5);
    EXPECT_EQ(open_challenge_page(game()), nullptr);
    RivalCarouselScreen* screen = open_rival_screen(game());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(game().dialogs().depth(), 1) << "the page's level ended as the carousel's began";
}

// The expedition entry checks the formation first, then opens the expedition dialog on its
// routes. Back returns to the challenge page, and back again closes it.
TEST_F(ChallengeFeatureTest, ExpeditionEntryChecksTheFormationAndBackCloses) {
    start_new_game();
    open_all_features();
    std::string reason;
    game().open_feature("challenge", Dict());
    session->frames(5);
    ASSERT_TRUE(session->tap_path("XuhaiChallengeButton", reason)) << reason;
    session->frames(5);
    EXPECT_EQ(open_challenge_page(game()), nullptr);
    EXPECT_TRUE(session->visible_text_contains("尚未解锁阵法。"));
    game().dialogs().close_top_dialog();
    session->frames(30);
    EXPECT_EQ(game().dialogs().depth(), 0);

    host().roster.state.get_dict("formations").get_dict("formation_01").set("unlocked", true);
    game().open_feature("challenge", Dict());
    session->frames(5);
    ASSERT_TRUE(session->tap_path("XuhaiChallengeButton", reason)) << reason;
    session->frames(5);
    EXPECT_TRUE(session->visible_text_contains("青岚浮山"));
    EXPECT_EQ(game().dialogs().depth(), 1);
    session->back();
    session->frames(30);
    EXPECT_NE(open_challenge_page(game()), nullptr);
    EXPECT_EQ(game().dialogs().depth(), 1);
    session->back();
    session->frames(30);
    EXPECT_EQ(game().dialogs().depth(), 0);

    game().open_feature("challenge", Dict());
    session->frames(5);
    ASSERT_NE(open_challenge_page(game()), nullptr);
    session->back();
    session->frames(30);
    EXPECT_EQ(open_challenge_page(game()), nullptr);
    EXPECT_EQ(game().dialogs().depth(), 0);
}

// The rival carousel: the arrows through the real input path, the limit's bounce, back.
TEST_F(ChallengeFeatureTest, CarouselArrowsMoveItAndStopAtTheLimit) {
    start_new_game();
    open_all_features();
    ASSERT_EQ(host().screen_mode, ScreenMode::MAIN);
    game().open_feature("sect_challenge", Dict());
    session->frames(5);
    RivalCarouselScreen* screen = open_rival_screen(game());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(game().dialogs().depth(), 1);
    EXPECT_EQ(screen->selected_index(), 0);
    EXPECT_EQ(screen->motion().limit, 1);
    // The arrows press deeper and spring further than other buttons.
    auto* right = screen->get_node_as<BaseButton>("RightArrowButton");
    ASSERT_NE(right, nullptr);
    ui::ButtonImpactEffect* impact = ui::button_impact(right);
    ASSERT_NE(impact, nullptr);
    EXPECT_FLOAT_EQ(impact->charge_scale.x, 0.965f);
    EXPECT_FLOAT_EQ(impact->impact_scale.x, 1.08f);
    EXPECT_DOUBLE_EQ(impact->recover_duration, 0.22);
    // Fitted to the safe area, and fitted again when it changes.
    auto* service = ui::WindowLayoutService::of(&session->driver().tree());
    ASSERT_NE(service, nullptr);
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            service->set_test_snapshot(
                Value(Dict{{"window", Array{750, 1334}}, {"bars", Array{0, 140, 0, 80}}}));
            session->frames(2);
        }
        Rect2 safe = service->safe_design_rect();
        CarouselFrame f = carousel_frame(safe, {520, 120}, {230, 82}, {230, 82});
        EXPECT_FLOAT_EQ(screen->get_scale().x, f.factor) << pass;
        // In the root layer's units, where the safe design rectangle is given.
        auto* layer = dynamic_cast<Control*>(screen->get_parent());
        ASSERT_NE(layer, nullptr);
        Rect2 title = screen->get_node_as<Control>("Title")->get_global_rect();
        title.position -= layer->get_global_rect().position;
        EXPECT_NEAR(title.center().x, safe.center().x, 0.5) << pass;
        EXPECT_NEAR(title.position.y, safe.position.y + 16 * f.factor, 0.5) << pass;
    }
    std::string reason;
    ASSERT_TRUE(session->tap_path("SectBattleRivalDialog/RightArrowButton", reason)) << reason;
    session->frames(70);
    EXPECT_EQ(screen->selected_index(), 1);
    auto* button =
        screen->get_node_as<BaseButton>("CardsViewport/CardsLayer/CenterCard/ChallengeButton");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->is_disabled()) << "the neighbour is locked";
    // At the limit the right arrow only bounces: the strip with the wall-bounce effect,
    // rightwards by 10 at its hardest, and back on its resting place at the end.
    auto* strip = screen->get_node_as<Control>("CardsViewport/CardsLayer");
    ASSERT_NE(strip, nullptr);
    const Vector2 rest = strip->get_position();
    ASSERT_TRUE(session->tap_path("SectBattleRivalDialog/RightArrowButton", reason)) << reason;
    EXPECT_EQ(strip->get_meta(battle_view::WALL_BOUNCE_BASE_META).as_vector2({}), rest);
    float furthest = 0, recoil = 0;
    for (int i = 0; i < 30; ++i) {
        session->frames(1);
        furthest = std::max(furthest, strip->get_position().x - rest.x);
        recoil = std::min(recoil, strip->get_position().x - rest.x);
    }
    EXPECT_GT(furthest, 8.0f);
    EXPECT_LE(furthest, 10.01f);
    EXPECT_LT(recoil, -2.0f) << "it springs back past its place before it settles";
    session->frames(40);
    EXPECT_EQ(strip->get_position(), rest);
    EXPECT_EQ(screen->selected_index(), 1);
    ASSERT_TRUE(session->tap_path("SectBattleRivalDialog/BackButton", reason)) << reason;
    session->frames(5);
    EXPECT_EQ(game().dialogs().depth(), 0);
}

TEST_F(ChallengeFeatureTest, LostRunGrantsItsConsolationWithoutRowsAndKeepsTheDialogBeneath) {
    start_new_game();
    open_all_features();
    ASSERT_EQ(host().screen_mode, ScreenMode::MAIN);
    game().open_settings_dialog();
    session->frames(3);
    ASSERT_EQ(game().dialogs().depth(), 1);

    // A three-stage rival, lost in the third stage after two wins.
    Dict rival = battle::SectBattleCatalog::rivals()[15].as_dict();
    Dict fighter{{"registry_no", 9},
                 {"name", "韩立"},
                 {"member_post", "外门弟子"},
                 {"jianghu_level_index", 5},
                 {"jianghu_sublevel_index", 10},
                 {"age_months", 240}};
    Array team{fighter};
    Dict run = battle::SectBattleRunFactory::create_run(battle(), rival, team);
    battle().set_sect_battle_run(run);
    finish_sect_challenge_stage(game(), true);
    session->frames(2);
    finish_sect_challenge_stage(game(), true);
    session->frames(2);
    int64_t funds = host().roster.state.get_int("funds", 0);
    finish_sect_challenge_stage(game(), false);
    session->frames(5);

    ui::SettlementDialog* result = game().settlement_launcher().settlement_dialog();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->current_kind(), "failure");
    EXPECT_GT(host().roster.state.get_int("funds", 0), funds);
    EXPECT_TRUE(result->reward_cells().empty()) << "a lost run shows no reward rows";
    EXPECT_FALSE(session->visible_text_contains("修行经验"));

    session->frames(240);  // the reveal runs before the result may be left
    session->capture(std::string(VELTMAR_CAPTURE_DIR) + "/challenge_lost_result.png");
    ui::request_settlement_dismiss(result);
    session->frames(10);
    EXPECT_EQ(game().dialogs().depth(), 1) << "the settings dialog keeps its own level";
    EXPECT_NE(game().settings_dialog(), nullptr);
    EXPECT_TRUE(battle().sect_battle_run().empty());
}

}  // namespace
}  // namespace veltmar::challenge::testing

namespace veltmar::challenge::testing {
namespace {

TEST_F(ChallengeFeatureTest, MemberSelectionPagesSelectsAndStarts) {
    start_new_game();
    open_all_features();
    Array roster;
    for (int i = 0; i < 10; ++i)
        roster.push_back(Dict{{"registry_no", i + 2},
                              {"name", "门人" + std::to_string(i)},
                              {"member_post", "外门弟子"},
                              {"power", 100 - i}});
    std::vector<int64_t> selected{5};
    int64_t page = 0;
    std::string mode;
    Array started;
    MemberSelectHost h;
    h.stack = &game().dialogs();
    h.sorted = [&](const std::string&) { return roster; };
    h.power = [](const Dict& p) { return p.get_int("power", 0); };
    h.limit = 3;
    h.selected = &selected;
    h.page = &page;
    h.mode = &mode;
    std::string previous;
    h.previous_mode = &previous;
    h.cards = &game();
    h.start = [&](const Array& team) { started = team; };
    ASSERT_NE(open_member_select_dialog(h, 7, "charm", false), nullptr);
    session->frames(3);
    EXPECT_TRUE(selected.empty()) << "a fresh opening starts with nobody";
    EXPECT_EQ(page, 1) << "clamped to the last page";
    EXPECT_EQ(mode, "power");
    EXPECT_TRUE(session->visible_text_contains("2/2"));
    EXPECT_TRUE(session->visible_text_contains("已选 0/3"));
    // Each card names the person's post and name, and under them the power.
    EXPECT_TRUE(session->visible_text_contains("战力 91"));
    EXPECT_TRUE(session->visible_text_contains("外门弟子 门人9"));
    session->capture(std::string(VELTMAR_CAPTURE_DIR) + "/member_select_cards.png", 450, 800);
    {
        // The scroll frame is the shared template, and the page arrows are their art: on the
        // last page the right one keeps its picture, drawn without colour.
        Node* d = game().dialogs().dialog("sect_battle_member_dialog");
        ASSERT_NE(d, nullptr);
        EXPECT_NE(d->get_node(ui::TEMPLATE_NODE_NAME), nullptr);
        auto* left = d->get_node_as<TextureButton>("PageLeftButton");
        auto* right = d->get_node_as<TextureButton>("PageRightButton");
        ASSERT_TRUE(left && right) << "the arrows are picture buttons";
        EXPECT_EQ(left->texture_normal, ui::ui_texture("page_arrow_left"));
        EXPECT_EQ(right->texture_normal, ui::ui_texture("page_arrow_right"));
        EXPECT_FALSE(left->is_disabled());
        EXPECT_TRUE(right->is_disabled());
        const Image shot = session->capture_image();
        // The most colourful pixel of the arrow's disc (the paper around it is tinted).
        auto chroma = [&](const Control* c) {
            const Vector2 centre = c->get_global_rect().center();
            int most = 0;
            for (int dy = -14; dy <= 14; ++dy)
                for (int dx = -14; dx <= 14; ++dx) {
                    if (dx * dx + dy * dy > 14 * 14) continue;
                    const uint8_t* p = shot.pixel(static_cast<int>(centre.x) + dx,
                                                  static_cast<int>(centre.y) + dy);
                    most =
                        std::max(most, std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}));
                }
            return most;
        };
        EXPECT_GT(chroma(left), 40) << "the live arrow keeps its colour";
        EXPECT_LT(chroma(right), 8) << "the disabled arrow is grey";
    }
    std::string why;
    ASSERT_TRUE(session->tap_path("SectBattleMemberDialog/PageLeftButton", why)) << why;
    session->frames(3);
    for (const char* card :
         {"MemberGridCard01", "MemberGridCard02", "MemberGridCard03", "MemberGridCard04"}) {
        ASSERT_TRUE(session->tap_path(std::string("SectBattleMemberDialog/") + card, why)) << why;
        session->frames(3);
    }
    EXPECT_EQ(selected, (std::vector<int64_t>{2, 3, 4}));
    EXPECT_TRUE(session->visible_text_contains("已选 3/3"));
    // The cards carry the role preview: portrait and realm; a chosen one greyed to 0.48.
    Node* dialog = game().dialogs().dialog("sect_battle_member_dialog");
    ASSERT_NE(dialog, nullptr);
    auto* chosen = dialog->get_node_as<Control>("MemberGridCard01/RoleSlot/MainRolePreview");
    auto* free_card = dialog->get_node_as<Control>("MemberGridCard05/RoleSlot/MainRolePreview");
    ASSERT_TRUE(chosen && free_card);
    EXPECT_NE(chosen->find_child("AvatarMask", true), nullptr);
    EXPECT_NE(chosen->find_child("RealmTag", true), nullptr);
    EXPECT_EQ(chosen->modulate, Color(0.48f, 0.48f, 0.48f, 1));
    EXPECT_EQ(free_card->modulate, Color(1, 1, 1, 1));
    EXPECT_NE(dialog->get_node("MemberGridCard01/CheckIcon"), nullptr);
    // A tab press slides the highlight from the old tab to the new one.
    auto* highlight = dialog->get_node_as<Control>("SelectedTabButton");
    ASSERT_NE(highlight, nullptr);
    const Vector2 from = highlight->get_position();
    ASSERT_TRUE(session->tap_path("SectBattleMemberDialog/FilterTabsTab02", why)) << why;
    session->frames(1);
    dialog = game().dialogs().dialog("sect_battle_member_dialog");
    highlight = dialog->get_node_as<Control>("SelectedTabButton");
    ASSERT_NE(highlight, nullptr);
    EXPECT_LT(highlight->get_position().x - from.x, 60.0f) << "it starts near the old tab";
    session->wait(0.3);
    auto* tab2 = dialog->get_node_as<Control>("FilterTabsTab02");
    EXPECT_NEAR(highlight->get_rect().center().x, tab2->get_rect().center().x, 1.0f);
    EXPECT_TRUE(previous.empty());
    EXPECT_EQ(game().dialogs().depth(), 1) << "each rebuild keeps one level";
    session->capture(std::string(VELTMAR_CAPTURE_DIR) + "/challenge_member_select.png");
    session->capture(std::string(VELTMAR_CAPTURE_DIR) + "/challenge_member_select_450.png", 450,
                     800);
    ASSERT_TRUE(session->tap_path("SectBattleMemberDialog/StartBattleButton", why)) << why;
    session->frames(3);
    EXPECT_EQ(started.size(), 3u);
    EXPECT_EQ(game().dialogs().depth(), 0);
}

}  // namespace
}  // namespace veltmar::challenge::testing

namespace veltmar::challenge::testing {
namespace {

// The tournament is asked first on every back request and backdrop tap: a tap beside the
// invitation does nothing, a back request asks whether to skip, and a back request on that
// question only closes it.
// Leaving a tournament's result over the main screen keeps that screen (it is not built
// again, which costs a sect of thousands tens of milliseconds), and the HUD shows the grant
// once the reward is up.
TEST_F(ChallengeFeatureTest, TournamentResultLeftKeepsTheMainScreenAndTheHudShowsTheGrant) {
    start_new_game();
    open_all_features();
    ASSERT_EQ(host().screen_mode, ScreenMode::MAIN);
    host().roster.state.set("tutorials_skipped_all", true);
    host().roster.state.set("funds", 1000);
    RecordResult record =
        parse_json(R"({"version":4,"serial":2,"personal_streak":0,"last_type":"","last_realm":-1,)"
                   R"("event":{"id":1,"type":"solo","realm":0,"year":0,"month":1,"day":1,"tier":0,)"
                   R"("seed":77,"status":"preview"},"next_event":{"id":2,"type":"team","realm":0,)"
                   R"("year":8,"month":1,"day":1,"tier":0,"seed":7,"status":"preview"},)"
                   R"("active":{"phase":"result","success":false,"wins":1,"granted":false,)"
                   R"("rewards":{"funds":5000},"run":{"tournament_event":{"id":1,"type":"solo",)"
                   R"("realm":0,"tier":0}}}})");
    ASSERT_TRUE(record.ok) << record.reason;
    host().roster.state.set("tournament", record.value);
    game().refresh_resource_hud();
    Control* screen = game().main_screen().root_layer();
    ASSERT_NE(screen, nullptr);
    Label* funds = game().main_screen().resource_label("funds");
    ASSERT_NE(funds, nullptr);
    const std::string funds_before = funds->get_text();
    ui::SettlementDialog* result = nullptr;
    for (int i = 0; i < 120 && !result; ++i) {
        session->frames(1);
        result = game().settlement_launcher().settlement_dialog();
    }
    ASSERT_NE(result, nullptr) << "the result shows again after a start";
    session->frames(240);  // the reveal runs before the result may be left
    ui::request_settlement_dismiss(result);
    session->frames(30);
    ui::SettlementDialog* reward = game().settlement_launcher().settlement_dialog();
    ASSERT_NE(reward, nullptr);
    EXPECT_EQ(reward->current_kind(), "reward");
    EXPECT_EQ(host().roster.state.get_int("funds", 0), 6000);
    EXPECT_EQ(game().main_screen().root_layer(), screen) << "the main screen is kept";
    EXPECT_EQ(game().main_screen().resource_label("funds"), funds);
    EXPECT_NE(funds->get_text(), funds_before) << "the HUD shows the grant";
}

// The tournament's grant and its close are saved off their frames; a failed write of either
// tells so itself, as a claim does (the save's own tip shows once a run of failures, and a
// failure before it used that up), and what it did is put back: the grant is offered again,
// the event stays open.
TEST_F(ChallengeFeatureTest, AFailedTournamentGrantOrCloseIsTold) {
    start_new_game();
    open_all_features();
    host().roster.state.set("tutorials_skipped_all", true);
    host().roster.state.set("funds", 1000);
    RecordResult record =
        parse_json(R"({"version":4,"serial":2,"personal_streak":0,"last_type":"","last_realm":-1,)"
                   R"("event":{"id":1,"type":"solo","realm":0,"year":0,"month":1,"day":1,"tier":0,)"
                   R"("seed":77,"status":"preview"},"next_event":{"id":2,"type":"team","realm":0,)"
                   R"("year":8,"month":1,"day":1,"tier":0,"seed":7,"status":"preview"},)"
                   R"("active":{"phase":"result","success":false,"wins":1,"granted":false,)"
                   R"("rewards":{"funds":5000},"run":{"tournament_event":{"id":1,"type":"solo",)"
                   R"("realm":0,"tier":0}}}})");
    ASSERT_TRUE(record.ok) << record.reason;
    host().roster.state.set("tournament", record.value);
    auto shown = [this] {
        ui::SettlementDialog* d = nullptr;
        for (int i = 0; i < 120 && !d; ++i) {
            session->frames(1);
            d = game().settlement_launcher().settlement_dialog();
        }
        return d;
    };
    ui::SettlementDialog* result = shown();
    ASSERT_NE(result, nullptr);
    session->frames(240);
    fail_saves();
    ASSERT_FALSE(shell::save_game(host()));  // the save's own tip told this run of failures
    ui::request_settlement_dismiss(result);
    session->frames(30);
    EXPECT_EQ(host().roster.state.get_int("funds", 0), 1000) << "the grant put back";
    ASSERT_FALSE(game().shown_tips().empty());
    EXPECT_EQ(game().shown_tips().back(), TOURNAMENT_GRANT_SAVE_FAILED_TIP);

    mend_saves();
    ui::SettlementDialog* reward = shown();
    ASSERT_NE(reward, nullptr) << "offered again";
    EXPECT_EQ(reward->current_kind(), "reward");
    EXPECT_EQ(host().roster.state.get_int("funds", 0), 6000);
    session->frames(240);
    fail_saves();
    ASSERT_FALSE(shell::save_game(host()));
    const Value tournament = host().roster.state.get("tournament").duplicate(true);
    ui::request_settlement_dismiss(reward);
    session->frames(30);
    EXPECT_EQ(game().shown_tips().back(), TOURNAMENT_CLOSE_SAVE_FAILED_TIP);
    EXPECT_EQ(host().roster.state.get("tournament"), tournament) << "the event stays open";
}

// The tournament's entry is saved off its frame too: a failed write tells so, the entry is
// put back and the formation stays open, so the next tap enters.
TEST_F(ChallengeFeatureTest, AFailedTournamentEntryIsToldAndTheNextTapEnters) {
    start_new_game();
    open_all_features();
    RecordResult members = parse_json(
        R"([{"registry_no":2,"name":"林青","member_post":"外门弟子","gender":"男","age_months":240,)"
        R"("jianghu_level_index":0,"jianghu_sublevel_index":1},{"registry_no":3,"name":"苏婉",)"
        R"("member_post":"外门弟子","gender":"女","age_months":230,"jianghu_level_index":0,)"
        R"("jianghu_sublevel_index":1}])");
    ASSERT_TRUE(members.ok) << members.reason;
    host().roster.members = members.value.as_array();
    Dict formation = host().roster.state.get_dict("formations").get_dict("formation_01");
    formation.set("unlocked", true);
    formation.set("members", Array{Value(2), Value(3)});
    host().roster.state.set("active_formation_id", "formation_01");
    RecordResult record = parse_json(
        R"({"version":4,"serial":2,"personal_streak":0,"last_type":"","last_realm":-1,)"
        R"("event":{"id":1,"type":"team","realm":0,"year":0,"month":1,"day":1,"tier":0,)"
        R"("seed":77,"status":"preview"},"next_event":{"id":2,"type":"solo","realm":0,)"
        R"("year":8,"month":1,"day":1,"tier":0,"seed":7,"status":"preview"},"active":{}})");
    ASSERT_TRUE(record.ok) << record.reason;
    host().roster.state.set("tournament", record.value);
    session->frames(30);
    ASSERT_TRUE(session->visible_text_contains("万宗镇世大典即将开始"));
    std::string why;
    ASSERT_TRUE(session->tap_path("TournamentInvitation/ParticipateButton", why)) << why;
    session->frames(20);
    ASSERT_TRUE(session->tap_text("选择", why)) << why;
    session->frames(20);
    fail_saves();
    ASSERT_FALSE(shell::save_game(host()));  // the save's own tip told this run of failures
    const size_t tips = game().shown_tips().size();
    ASSERT_TRUE(session->tap_path("FormationConfigDialog/StartBattleButton", why)) << why;
    session->frames(20);
    ASSERT_EQ(game().shown_tips().size(), tips + 1);
    EXPECT_EQ(game().shown_tips().back(), TOURNAMENT_ENTRY_SAVE_FAILED_TIP);
    EXPECT_TRUE(TournamentSystem::data(host().roster.state).get_dict("active").empty())
        << "the entry put back";
    EXPECT_TRUE(session->visible_text_contains("上阵人数：2/3")) << "the formation stays open";
    session->capture(std::string(VELTMAR_CAPTURE_DIR) + "/tournament_entry_save_failed.png");

    mend_saves();
    ASSERT_TRUE(session->tap_path("FormationConfigDialog/StartBattleButton", why)) << why;
    session->frames(20);
    EXPECT_EQ(TournamentSystem::data(host().roster.state).get_dict("active").get_string("phase"),
              "battle");
}

TEST_F(ChallengeFeatureTest, TournamentTakesBackRequestsAndBackdropTapsFirst) {
    start_new_game();
    open_all_features();
    host().roster.state.get_dict("formations").get_dict("formation_01").set("unlocked", true);
    RecordResult record = parse_json(
        R"({"version":4,"serial":2,"personal_streak":0,"last_type":"","last_realm":-1,)"
        R"("event":{"id":1,"type":"team","realm":0,"year":0,"month":1,"day":1,"tier":0,)"
        R"("seed":77,"status":"preview"},"next_event":{"id":2,"type":"solo","realm":0,)"
        R"("year":8,"month":1,"day":1,"tier":0,"seed":7,"status":"preview"},"active":{}})");
    ASSERT_TRUE(record.ok) << record.reason;
    host().roster.state.set("tournament", record.value);
    session->frames(30);
    ASSERT_TRUE(session->visible_text_contains("万宗镇世大典即将开始"));
    ASSERT_EQ(game().dialogs().depth(), 1);

    EXPECT_TRUE(game().dialogs().close_top_dialog(true));
    session->frames(10);
    EXPECT_EQ(game().dialogs().depth(), 1) << "the backdrop tap is swallowed";
    EXPECT_FALSE(session->visible_text_contains("放弃本届比赛"));

    session->back();
    session->frames(10);
    EXPECT_TRUE(session->visible_text_contains("放弃本届比赛"));
    EXPECT_EQ(game().dialogs().depth(), 2);
    session->back();
    session->frames(30);
    EXPECT_FALSE(session->visible_text_contains("放弃本届比赛"));
    EXPECT_EQ(game().dialogs().depth(), 1);
    EXPECT_TRUE(session->visible_text_contains("万宗镇世大典即将开始"));
    EXPECT_EQ(TournamentSystem::data(host().roster.state).get_dict("event").get_int("id", 0), 1);
}

// The invitation wears the scroll-paper frame of the feature dialogs, from 125 down to 1190,
// with the event's title on its plate; its close button, under the frame, asks to skip.
TEST_F(ChallengeFeatureTest, TheInvitationWearsTheScrollPaperFrame) {
    start_new_game();
    open_all_features();
    RecordResult record = parse_json(
        R"({"version":4,"serial":2,"personal_streak":0,"last_type":"","last_realm":-1,)"
        R"("event":{"id":1,"type":"team","realm":0,"year":0,"month":1,"day":1,"tier":0,)"
        R"("seed":77,"status":"preview"},"next_event":{"id":2,"type":"solo","realm":0,)"
        R"("year":8,"month":1,"day":1,"tier":0,"seed":7,"status":"preview"},"active":{}})");
    ASSERT_TRUE(record.ok) << record.reason;
    host().roster.state.set("tournament", record.value);
    session->frames(30);
    Control* root = game().dialogs().root_layer();
    ASSERT_NE(root, nullptr);
    auto* invitation = root->get_node_as<Control>("TournamentInvitation");
    ASSERT_NE(invitation, nullptr);
    auto* frame = invitation->get_node_as<ui::PopupTemplate>(ui::TEMPLATE_NODE_NAME);
    ASSERT_NE(frame, nullptr) << "a plain panel instead of the scroll-paper frame";
    EXPECT_EQ(frame->options().get_float("frame_width", 0), 750);
    EXPECT_EQ(frame->options().get_float("frame_top", 0), 125);
    EXPECT_EQ(frame->options().get_float("frame_height", 0), 1190);
    EXPECT_TRUE(frame->is_visible_in_tree());
    auto* title = invitation->get_node_as<Label>("TitleLabel");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->get_text(), "万宗镇世大典");
    EXPECT_LT(title->get_position().y, 200) << "the title sits on the frame's plate";
    auto* join = invitation->get_node_as<Control>("ParticipateButton");
    auto* close = invitation->get_node_as<Control>("CloseButton");
    ASSERT_TRUE(join && close);
    EXPECT_LE(join->get_position().y + join->get_size().y, 1130) << "clear of the bottom roll";
    EXPECT_GE(close->get_position().y, 1190) << "the close button hangs under the frame";
    std::string why;
    ASSERT_TRUE(session->tap_path("TournamentInvitation/CloseButton", why)) << why;
    session->frames(10);
    EXPECT_TRUE(session->visible_text_contains("放弃本届比赛"));
}

}  // namespace
}  // namespace veltmar::challenge::testing

namespace veltmar::challenge::testing {
namespace {

// A two-stage challenge fought in the live battle: the first stage's end brings the second
// stage's battle on the next frame, the second's end the victory with its rewards, and the
// loop of each finished battle reports once.
TEST_F(ChallengeFeatureTest, TwoStageChallengeFoughtLiveEndsInVictory) {
    start_new_game();
    open_all_features();
    game().set_user_time_paused(true);
    Dict rival = battle::SectBattleCatalog::rivals()[6].as_dict();  // 玄雷宗, two stages
    Array team;
    for (int64_t no : {2, 3})
        team.push_back(Dict{{"registry_no", no},
                            {"name", no == 2 ? "林青" : "苏婉"},
                            {"member_post", "外门弟子"},
                            {"age_months", 240},
                            {"martial_exp", people::cultivation_exp_for_step(95)},
                            {"attack", 2400},
                            {"defense", 2400},
                            {"vitality", 2400},
                            {"speed", 2400}});
    Dict run = battle::SectBattleRunFactory::create_run(battle(), rival, team);
    ASSERT_EQ(run.get_int("max_stages", 0), 2);
    battle().set_sect_battle_run(run);
    battle::battle_fields(host()).battle_host().open_team_battle_dialog(run);
    int64_t funds = host().roster.state.get_int("funds", 0);
    bool second_stage = false;
    ui::SettlementDialog* result = nullptr;
    for (int i = 0; i < 20000 && !result; ++i) {
        session->driver().tree().step(1.0 / 30.0);
        Dict now = battle().sect_battle_run();
        if (now.get_int("stage_index", 0) == 1) second_stage = true;
        result = game().settlement_launcher().settlement_dialog();
    }
    ASSERT_NE(result, nullptr) << "the challenge ends";
    EXPECT_TRUE(second_stage);
    EXPECT_EQ(result->current_kind(), "victory");
    EXPECT_FALSE(result->reward_cells().empty());
    // 修行经验 is a row only for the experience the rewards themselves hold (剑意如虹), not
    // for the base every participant cultivates.
    const int64_t reward_exp =
        battle().sect_battle_run().get_dict("final_rewards").get_int("martial_exp", 0);
    EXPECT_EQ(session->visible_text_contains("修行经验"), reward_exp > 0) << reward_exp;
    EXPECT_GT(host().roster.state.get_int("funds", 0), funds);
    EXPECT_TRUE(battle::is_sect_battle_rival_defeated(battle(), rival));
    EXPECT_EQ(battle().sect_battle_run().get_int("win_count", 0), 2);
    session->frames(120);
    EXPECT_EQ(game().settlement_launcher().settlement_dialog(), result) << "reported once";
}

}  // namespace
}  // namespace veltmar::challenge::testing
