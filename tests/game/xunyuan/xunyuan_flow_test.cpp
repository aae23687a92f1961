// The encounter flow in the real game: the button's sequence and its token, the choice
// requests in their order, duels and item decisions, the dead actor, the top-up popup and its
// ad answers, the settings dialog with the roster picker.

#include <gtest/gtest.h>

#include <set>

#include "battle/battle_flow_rules.h"
#include "battle/battle_module.h"
#include "engine/containers.h"
#include "engine/render/texture.h"
#include "engine/widgets.h"
#include "game/game_host_fixture.h"
#include "main_screen/main_screen.h"
#include "shell/host_persistence.h"
#include "ui/dialog_stack.h"
#include "ui/floating_gain.h"
#include "ui/settlement_launcher.h"
#include "xunyuan/xunyuan_auto_panel_service.h"
#include "xunyuan/xunyuan_character_select_dialog.h"
#include "xunyuan/xunyuan_character_select_rules.h"
#include "xunyuan/xunyuan_choice_rules.h"
#include "xunyuan/xunyuan_flow.h"
#include "xunyuan/xunyuan_flow_module.h"
#include "xunyuan/xunyuan_module.h"
#include "xunyuan/xunyuan_settings_dialog.h"
#include "xunyuan/xunyuan_settings_rules.h"
#include "xunyuan_popup/xunyuan_popup_layout_rules.h"
#include "xunyuan_popup/xunyuan_template_dialog.h"

namespace veltmar::xunyuan {
namespace {

Dict stat_choice(const std::string& text, const std::string& cost = "none") {
    return Dict{{"text", text},
                {"cost", cost},
                {"result_text", "{actor}" + text + "。"},
                {"effects", Dict{{"stats", Dict{{"comprehension", 1}}}}}};
}

Dict one_node(const std::string& id, Array choices, Dict nodes = Dict()) {
    nodes.set("start", Dict{{"text", "山风拂过。"}, {"choices", choices}});
    return Dict{{"id", id},
                {"name", "试炼" + id},
                {"rarity", 2},
                {"entry", "{actor}行至山门。"},
                {"category", "daily"},
                {"encounter", Dict()},
                {"nodes", nodes}};
}

class XunyuanFlowTest : public game_test::GameHostFixture {
  protected:
    XunyuanFlowTest() : GameHostFixture("xunyuan-flow") {}
    void SetUp() override {
        found_sect();
        leader = host().roster.leader;
    }

    XunyuanFlow& flow() {
        return *static_cast<XunyuanFlow*>(host().features.service<battle::XunyuanFlowService>());
    }
    XunyuanHost& rules() { return xunyuan_fields(host()).rules_host(); }
    Dict state() { return host().roster.state; }
    ui::DialogStack& stack() { return game().dialogs(); }
    Control* dialog() { return flow().xunyuan_dialog(); }
    Node* notice() { return stack().dialog("notice_dialog"); }
    bool shows(const std::string& text) { return session->visible_text_contains(text); }
    bool tap(const std::string& path) {
        std::string reason;
        const bool ok = session->tap_path(path, reason);
        EXPECT_TRUE(ok) << reason;
        session->frames(5);
        return ok;
    }
    void close_notice() {
        if (Node* n = notice()) stack().close_dialog_node(n);
        session->frames(2);
    }
    // Saved and started again from the file, as a quit or a kill and the next start.
    void save_and_reload() {
        ASSERT_TRUE(shell::save_game(host()));
        session->start(true);
        session->run_until_loaded();
        session->frames(5);
    }
    Dict open_record() { return state().get_dict(OPEN_ENCOUNTER_KEY); }
    int64_t cost_of(const Dict& tpl, const Dict& choice) {
        return choice_funds_cost(rules(), leader, tpl, choice);
    }

    Dict leader;
};

// ---------------------------------------------------------------- the button

// A finger held on the map when the entry flight starts is blocked: no pan, no tap.
TEST_F(XunyuanFlowTest, TheEntryPauseTakesTheMapFromTheTouchCamera) {
    state().set("aptitude_jade", 1);
    GuiInput& gui = session->driver().tree().gui();
    const Vector2 from{375, 700};
    ASSERT_EQ(game().current_surface(), game().main_screen().map_layer());
    gui.dispatch(InputEvent::touch(from, true));
    flow().play_xunyuan_sequence();
    ASSERT_TRUE(flow().entry_pause_active());
    EXPECT_EQ(game().current_surface(), nullptr);
    const Vector2 offset = game().main_screen().map_offset();
    gui.dispatch(InputEvent::touch_drag(from + Vector2{0, 40}, {0, 40}));
    EXPECT_EQ(game().main_screen().map_offset(), offset);
    gui.dispatch(InputEvent::touch(from + Vector2{0, 40}, false));
    session->wait(2);
}

TEST_F(XunyuanFlowTest, ExactTokensRunTheEncounterAndLeaveZero) {
    state().set("aptitude_jade", 1);
    game().set_user_time_paused(true);
    flow().play_xunyuan_sequence();
    session->wait(2);  // the button's spin and flight, then the popup
    EXPECT_FALSE(game().user_time_paused()) << "the tap lets time flow again";
    ASSERT_NE(dialog(), nullptr) << "the intro recruit opens";
    EXPECT_EQ(state().get_int("aptitude_jade"), 0);
    EXPECT_FALSE(flow().animation_running());
    EXPECT_FALSE(flow().entry_pause_active());
    EXPECT_EQ(stack().root_layer()->get_node(ENTRY_BLOCKER_NAME), nullptr) << "blocker down";
    auto* label = flow().xunyuan_button()->get_node_as<RichTextLabel>("TokenCostLabel");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->get_parsed_text(), "0/1");
    EXPECT_NE(label->get_text().find(TOKEN_INSUFFICIENT_COLOR), std::string::npos);

    // With a dialog open the button does nothing; with no token it offers the supply.
    flow().play_xunyuan_sequence();
    EXPECT_EQ(state().get_int("aptitude_jade"), 0);
    // Closed unsettled, the paid encounter comes back on the next idle frame; settled (its
    // record gone), it stays closed.
    stack().close_dialog_node(dialog());
    session->frames(2);
    ASSERT_NE(dialog(), nullptr) << "the token is spent: the encounter is not lost";
    state().set(OPEN_ENCOUNTER_KEY, Dict());
    stack().close_dialog_node(dialog());
    session->frames(2);
    EXPECT_EQ(dialog(), nullptr);
    flow().play_xunyuan_sequence();
    session->frames(2);
    EXPECT_TRUE(shows("宗门令不足"));
    EXPECT_EQ(dialog(), nullptr);
}

// ---------------------------------------------------------------- requests

// A spent token rises from the centre of the button's cost frame; a button without the
// frame gives its own centre lowered by 78.
TEST_F(XunyuanFlowTest, TheSpentTokenRisesFromTheButtonsCostFrame) {
    session->frames(3);
    Control* button = game().xunyuan_button();
    ASSERT_NE(button, nullptr);
    auto* frame = button->get_node_as<Control>("TokenCostFrame");
    ASSERT_NE(frame, nullptr);
    ui::FloatingGains& gains = game().floating_gains();
    EXPECT_EQ(gains.xunyuan_token_float_position(), frame->get_global_rect().center());
    frame->set_name("NotTheCostFrame");
    EXPECT_EQ(gains.xunyuan_token_float_position(),
              button->get_global_rect().center() + Vector2(0, 78));
    frame->set_name("TokenCostFrame");
}

TEST_F(XunyuanFlowTest, RequestsTakeExactlyOneWayEach) {
    state().set("xunyuan_intro_draw_count", -1);
    Dict paid = stat_choice("以灵石换悟", "medium");
    Dict ad = stat_choice("观影", "ad");
    Dict route{{"text", "循声而去"}, {"cost", "high"}, {"next", "deep"}};
    Dict jade = stat_choice("玄晶相酬");
    jade.set("jade_cost", 30);
    Dict both = stat_choice("重金相酬", "medium");
    both.set("jade_cost", 30);
    Dict tpl = one_node(
        "req", Array{paid, ad, route, jade, both},
        Dict{{"deep", Dict{{"text", "洞中幽深。"}, {"choices", Array{stat_choice("静坐")}}}}});
    const int64_t cost = cost_of(tpl, paid);
    ASSERT_GT(cost, 0);
    flow().open_xunyuan_template_dialog(leader, tpl);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_TRUE(dialog()->get_meta(CHOICE_LOCKED_META, false).as_bool());

    struct Case {
        const char* name;
        Dict choice;
        int64_t funds, jade;
        const char* expect_text;  // shown by the outcome ("" for none)
        bool resolved;
    } cases[] = {
        {"one spirit stone short", paid, cost - 1, 100, "灵石不足", false},
        {"short of both: the funds popup only", both, 0, 0, "灵石不足", false},
        {"short of 玄晶", jade, cost, 29, "玄晶不足", false},
        {"an ad outside equipment", ad, cost, 100, NO_VIDEO_TEXT, false},
        {"exactly the funds", paid, cost, 100, "", true},
    };
    for (const Case& c : cases) {
        state().set("funds", c.funds);
        state().set("recruit_jade", c.jade);
        flow().request_xunyuan_choice(leader, tpl, c.choice);
        session->frames(3);
        if (*c.expect_text) {
            EXPECT_TRUE(shows(c.expect_text)) << c.name;
        }
        if (c.choice == both) {
            EXPECT_FALSE(shows("玄晶不足")) << c.name;
        }
        EXPECT_EQ(state().get_int("funds"), c.resolved ? 0 : c.funds) << c.name;
        EXPECT_EQ(dialog() && dialog()->has_meta(RESULT_DATA_META), c.resolved) << c.name;
        close_notice();
    }
    EXPECT_EQ(state().get_dict("task_metrics").get_int("xunyuan_choices"), 1);

    // A route without a duel shows no price and needs none: the next page, nothing paid.
    flow().open_xunyuan_template_dialog(leader, tpl);
    state().set("funds", 0);
    EXPECT_EQ(flow().xunyuan_choice_cost_text(leader, tpl, route), "");
    EXPECT_TRUE(flow().xunyuan_choice_available(leader, tpl, route));
    flow().request_xunyuan_choice(leader, tpl, route);
    session->frames(3);
    EXPECT_FALSE(shows("灵石不足"));
    EXPECT_TRUE(shows("洞中幽深。"));
    EXPECT_EQ(state().get_int("funds"), 0);
}

// A choice once taken without a fight tells its gain on its button the next time it shows.
TEST_F(XunyuanFlowTest, AKnownGainShowsOnItsChoiceTheNextTime) {
    Dict sit = stat_choice("静坐");
    Dict leave{{"text", "离去"}, {"cost", "none"}, {"effects", Dict()}};
    Dict tpl = one_node("known", Array{sit, leave});
    flow().open_xunyuan_template_dialog(leader, tpl);
    session->frames(3);
    EXPECT_FALSE(shows("悟性+1"));
    flow().request_xunyuan_choice(leader, tpl, sit);
    session->frames(3);
    ASSERT_TRUE(dialog() && dialog()->has_meta(RESULT_DATA_META));
    stack().close_dialog_node(dialog());
    session->frames(3);
    flow().open_xunyuan_template_dialog(leader, tpl);
    session->frames(3);
    EXPECT_TRUE(shows("(悟性+1)")) << "a rarity-2 gain of one, times the setting's 1";
    EXPECT_TRUE(shows("离去"));
}

TEST_F(XunyuanFlowTest, LifespanTwiceOnAPageBurnsOnceAndAFullSectRefusesTheRecruit) {
    Dict life = stat_choice("燃寿悟道");
    life.set("lifespan_cost", true);
    Dict tpl = one_node("life", Array{life});
    flow().open_xunyuan_template_dialog(leader, tpl);
    const int64_t before = leader.get_int("lifespan_sacrificed", 0);
    // The first tap resolves onto the result page; a second tap on the same (stale) page is
    // refused by the committed flag.
    flow().request_xunyuan_choice(leader, tpl, life);
    const int64_t once = leader.get_int("lifespan_sacrificed", 0);
    EXPECT_GT(once, before);
    dialog()->set_meta(LIFESPAN_COMMITTED_META, true);
    flow().request_xunyuan_choice(leader, tpl, life);
    EXPECT_EQ(leader.get_int("lifespan_sacrificed", 0), once) << "burned once";

    // A full sect: the quota notice, nothing spent, the dialog still there.
    for (int i = 0; i < 40 && flow().flow().can_recruit_more_members(); ++i)
        host().roster.members.push_back(Dict{{"registry_no", 100 + i},
                                             {"name", "填席" + std::to_string(i)},
                                             {"member_post", "外门弟子"}});
    ASSERT_FALSE(flow().flow().can_recruit_more_members());
    Dict recruit{{"text", "延揽"}, {"cost", "low"}, {"effects", Dict{{"recruit", Dict()}}}};
    Dict guest = one_node("guest", Array{recruit});
    flow().open_xunyuan_template_dialog(leader, guest);
    const int64_t funds = state().get_int("funds");
    flow().request_xunyuan_choice(leader, guest, recruit);
    session->frames(3);
    EXPECT_TRUE(shows(SECT_FULL_TEXT));
    EXPECT_EQ(state().get_int("funds"), funds);
    EXPECT_NE(dialog(), nullptr);
}

TEST_F(XunyuanFlowTest, AWonRouteDuelReopensOnItsNodeAndADeadActorIsRefused) {
    Dict duel{{"text", "拔剑"},
              {"cost", "none"},
              {"next", "after"},
              {"effects", Dict{{"battle", Dict{{"enemy_name", "黑袍客"},
                                               {"enemy_role", "青霄宗外务执事"},
                                               {"enemy_gender", "男"},
                                               {"enemy_realm_index", 0},
                                               {"enemy_sublevel_index", 1}}}}}};
    Dict tpl = one_node(
        "duel", Array{duel},
        Dict{{"after", Dict{{"text", "黑袍客退去。"}, {"choices", Array{stat_choice("收剑")}}}}});
    flow().open_xunyuan_template_dialog(leader, tpl);
    flow().request_xunyuan_choice(leader, tpl, duel);
    session->frames(3);
    EXPECT_EQ(dialog(), nullptr) << "the dialog leaves for the duel";
    battle::BattleHost& bh = host().features.service<battle::BattleService>()->battle_host();
    ASSERT_FALSE(bh.pending_xunyuan_battle().empty());
    battle::finish_xunyuan_battle(bh, true);
    session->frames(3);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_TRUE(shows("黑袍客退去。"));
    EXPECT_EQ(state().get_dict("task_metrics").get_int("xunyuan_choices"), 0)
        << "a won route duel is no result";

    // The actor dies with the page open: the choice is refused, nothing paid, the page goes.
    leader.set("deceased", true);
    const Dict before = leader.duplicate(true);
    flow().request_xunyuan_choice(leader, tpl, stat_choice("收剑"));
    session->frames(3);
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_TRUE(shows("[X01]"));
    EXPECT_EQ(leader.get_int("comprehension"), before.get_int("comprehension"));
    // And a duel settled after the actor died pays nothing either way.
    Dict refused = flow().finish_battle_choice(leader, tpl, duel, Dict{{"battle", Dict()}}, true);
    EXPECT_TRUE(refused.get_bool("refused"));
}

// ---------------------------------------------------------------- the open encounter

TEST_F(XunyuanFlowTest, AnEncounterOpenAtAReloadComesBackAtItsPageWithItsTokenSpentOnce) {
    state().set("aptitude_jade", 10);
    tap("BottomTabs/XunyuanButton");
    session->wait(2);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(state().get_int("aptitude_jade"), 9);
    const Dict kept = open_record().duplicate(true);
    ASSERT_FALSE(kept.empty()) << "kept with the token that paid for it";
    EXPECT_EQ(kept.get_int("token_cost"), 1);
    EXPECT_EQ(kept.get_string("node"), "start");
    const std::string id = kept.get_dict("template").get_string("id");
    ASSERT_FALSE(id.empty());
    EXPECT_TRUE(shows("查帖"));

    save_and_reload();
    ASSERT_NE(dialog(), nullptr) << "the encounter comes back on the main screen";
    EXPECT_TRUE(shows("查帖"));
    EXPECT_TRUE(shows("[X04]"));
    EXPECT_EQ(state().get_int("aptitude_jade"), 9) << "neither lost nor charged again";
    EXPECT_EQ(open_record().get_dict("template").get_string("id"), id);
    // Played on, it ends as it would have: the recruit dialog takes over with its own record.
    std::string reason;
    ASSERT_TRUE(session->tap_text("查帖", reason)) << reason;
    session->frames(30);
    EXPECT_TRUE(shows("招纳贤士"));
    EXPECT_TRUE(open_record().empty());
    EXPECT_TRUE(state().get_dict("recruit_pending_offer").has("candidate"));
}

// An encounter the save kept comes back in a frame in which time passes: opened in the
// frames of no time that finish the loading's last work, it and its opening motion ran a
// frame ahead of a fast machine's.
TEST_F(XunyuanFlowTest, AnEncounterTheSaveKeptComesBackOnlyInAFrameOfTime) {
    state().set("aptitude_jade", 10);
    tap("BottomTabs/XunyuanButton");
    session->wait(2);
    ASSERT_NE(dialog(), nullptr);
    ASSERT_TRUE(shell::save_game(host()));
    session->start(true);
    session->run_until_loaded();
    ASSERT_EQ(host().screen_mode, ScreenMode::MAIN);
    ASSERT_EQ(dialog(), nullptr);
    for (int i = 0; i < 3; ++i) session->driver().tree().step(0.0);
    EXPECT_EQ(dialog(), nullptr) << "opened in a frame of no time";
    session->frames(5);
    EXPECT_NE(dialog(), nullptr);
}

// The popup keeps its layout's templates of every rarity for their places; their pictures
// are let go, in the shared cache too (it kept every rarity's frame, 8 MB, in place of
// pictures shown elsewhere), so of the other rarities' frames none comes alive.
TEST_F(XunyuanFlowTest, TheOpenPopupBringsNoOtherRaritysFrameAlive) {
    texture_cache().clear();
    auto alive = [] {
        std::set<std::string> names;
        for (const LiveTexture& t : live_textures()) names.insert(t.name);
        return names;
    };
    const std::set<std::string> before = alive();
    state().set("aptitude_jade", 10);
    tap("BottomTabs/XunyuanButton");
    session->wait(2);
    auto* popup = dynamic_cast<xunyuan_popup::XunyuanTemplateDialog*>(dialog());
    ASSERT_NE(popup, nullptr);
    const int shown = popup->current_rarity();
    const std::set<std::string> after = alive();
    for (int rarity = 1; rarity <= 6; ++rarity)
        for (int piece = 0; piece <= 3; ++piece) {
            const std::string path = xunyuan_popup::frame_piece_path(rarity, piece);
            SCOPED_TRACE(path);
            if (rarity == shown) {
                EXPECT_TRUE(after.count(path)) << "the frame it shows";
            } else if (rarity != 1) {  // the layout's own frame, drawn until its own is built
                EXPECT_EQ(after.count(path), before.count(path));
            }
        }
}

TEST_F(XunyuanFlowTest, AnOpenEncounterNobodyCanGoOnWithGivesItsTokenBack) {
    state().set("aptitude_jade", 10);
    tap("BottomTabs/XunyuanButton");
    session->wait(2);
    ASSERT_NE(dialog(), nullptr);
    ASSERT_EQ(state().get_int("aptitude_jade"), 9);
    open_record().set("registry_no", 9999);  // the actor left the sect before the load
    save_and_reload();
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(state().get_int("aptitude_jade"), 10);
    EXPECT_TRUE(open_record().empty());
    EXPECT_TRUE(shows("[X06]"));
    // An edited record of another shape is dropped on load, its token given back too.
    state().set(OPEN_ENCOUNTER_KEY, Dict{{"template", "broken"}, {"token_cost", 3}});
    save_and_reload();
    EXPECT_EQ(state().get_int("aptitude_jade"), 13);
    EXPECT_TRUE(open_record().empty());
}

TEST_F(XunyuanFlowTest, ALaterPageAndADuelInProgressComeBackAfterAReload) {
    Dict duel{{"text", "拔剑"},
              {"cost", "none"},
              {"effects", Dict{{"battle", Dict{{"enemy_name", "黑袍客"},
                                               {"enemy_role", "青霄宗外务执事"},
                                               {"enemy_gender", "男"},
                                               {"enemy_realm_index", 0},
                                               {"enemy_sublevel_index", 1}}}}}};
    Dict on{{"text", "循声前行"}, {"cost", "none"}, {"next", "glade"}};
    Dict tpl =
        one_node("glade", Array{on},
                 Dict{{"glade", Dict{{"text", "林间有人拦路。"}, {"choices", Array{duel}}}}});
    flow().open_xunyuan_template_dialog(leader, tpl);
    session->frames(5);
    tap("XunyuanTemplateDialog/SceneContent/ChoiceButtons/ChoiceButton");
    ASSERT_TRUE(shows("林间有人拦路。"));
    EXPECT_EQ(open_record().get_string("node"), "glade");

    // The second page, after a reload.
    save_and_reload();
    ASSERT_NE(dialog(), nullptr);
    EXPECT_TRUE(shows("林间有人拦路。"));
    EXPECT_EQ(open_record().get_dict("previous_choice").get_string("text"), "循声前行");

    // The duel, fought when the game went down: it comes back against the same opponent.
    tap("XunyuanTemplateDialog/SceneContent/ChoiceButtons/ChoiceButton");
    session->frames(10);
    EXPECT_EQ(dialog(), nullptr) << "the page left for the duel";
    const Dict enemy = open_record()
                           .get_dict("duel")
                           .get_dict("pending_result")
                           .get_dict("battle")
                           .get_dict("enemy_person")
                           .duplicate(true);
    ASSERT_FALSE(enemy.empty());
    EXPECT_TRUE(shows("寻缘斗法"));
    save_and_reload();
    battle::BattleHost& bh = host().features.service<battle::BattleService>()->battle_host();
    ASSERT_FALSE(bh.pending_xunyuan_battle().empty()) << "the duel is fought again";
    EXPECT_EQ(bh.pending_xunyuan_battle()
                  .get_dict("pending_result")
                  .get_dict("battle")
                  .get_dict("enemy_person"),
              enemy);
    EXPECT_TRUE(shows("寻缘斗法"));
    EXPECT_TRUE(shows("[X05]"));
    EXPECT_EQ(dialog(), nullptr) << "no page over the fight";
    // Fought to its end, the result page settles it: nothing is left to come back.
    // Bounded far above need: a sanitizer build steps the fight's budget slower.
    for (int i = 0; i < 4000 && !dialog(); ++i) session->wait(0.5);
    ASSERT_NE(dialog(), nullptr) << "the result page";
    EXPECT_TRUE(bh.pending_xunyuan_battle().empty());
    EXPECT_TRUE(open_record().empty());
    EXPECT_EQ(state().get_dict("task_metrics").get_int("xunyuan_choices"), 1);
}

// The screen rebuilt under a duel (its dialog goes with the old root): the duel is not left
// pending in memory, where it would hold the automatic encounters and the reopening for good;
// the open encounter brings it back against the same opponent.
TEST_F(XunyuanFlowTest, AScreenRebuiltUnderADuelLeavesNoDuelPending) {
    Dict duel{{"text", "拔剑"},
              {"cost", "none"},
              {"effects", Dict{{"battle", Dict{{"enemy_name", "黑袍客"},
                                               {"enemy_role", "青霄宗外务执事"},
                                               {"enemy_gender", "男"},
                                               {"enemy_realm_index", 0},
                                               {"enemy_sublevel_index", 1}}}}}};
    flow().open_xunyuan_template_dialog(leader, one_node("duel", Array{duel}));
    session->frames(5);
    tap("XunyuanTemplateDialog/SceneContent/ChoiceButtons/ChoiceButton");
    session->frames(10);
    battle::BattleHost& bh = host().features.service<battle::BattleService>()->battle_host();
    ASSERT_FALSE(bh.pending_xunyuan_battle().empty());
    ASSERT_TRUE(shows("寻缘斗法"));
    const Dict enemy = open_record()
                           .get_dict("duel")
                           .get_dict("pending_result")
                           .get_dict("battle")
                           .get_dict("enemy_person")
                           .duplicate(true);
    game().clear_root();
    EXPECT_TRUE(bh.pending_xunyuan_battle().empty()) << "the duel's dialog is gone";
    game().show_main_screen();
    session->frames(10);
    EXPECT_TRUE(shows("寻缘斗法")) << "the open encounter brings the duel back";
    EXPECT_EQ(bh.pending_xunyuan_battle()
                  .get_dict("pending_result")
                  .get_dict("battle")
                  .get_dict("enemy_person"),
              enemy);
}

// ---------------------------------------------------------------- item decisions

TEST_F(XunyuanFlowTest, AnOfferedItemWaitsThroughBackAndComesBackAfterAClose) {
    Dict gift{{"text", "取剑"},
              {"cost", "none"},
              {"effects", Dict{{"artifact", Dict{{"family", 0}, {"choice_tier", 1}}}}}};
    Dict tpl = one_node("sword", Array{gift});
    tpl.set("equipment_kind", "artifact");
    leader.set("equipment", Array());  // nothing of the kind held: a first acquisition
    flow().open_xunyuan_template_dialog(leader, tpl);
    flow().request_xunyuan_choice(leader, tpl, gift);
    session->frames(3);
    ASSERT_NE(dialog(), nullptr);
    Dict pending = state().get_dict(PENDING_ITEM_DECISION_KEY);
    ASSERT_FALSE(pending.empty()) << "kept in the state until decided";
    EXPECT_TRUE(dialog()->get_meta(CHOICE_LOCKED_META, false).as_bool());
    session->back();
    session->frames(5);
    EXPECT_NE(dialog(), nullptr) << "back leaves an undecided item open";

    // Closed some other way (the root rebuilt): the next idle frame offers it again.
    game().show_main_screen();
    session->frames(5);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_TRUE(shows("获得"));
    const size_t held = leader.get_array("equipment").size();
    tap("XunyuanTemplateDialog/SceneContent/EquipmentResultContent/AcquireEquipmentButton");
    EXPECT_EQ(dialog(), nullptr) << "a first acquisition closes the dialog";
    EXPECT_EQ(leader.get_array("equipment").size(), held + 1);
    EXPECT_TRUE(state().get_dict(PENDING_ITEM_DECISION_KEY).empty());
    // A second decision on the same result does nothing.
    Dict result = pending.get_dict("result");
    flow().resolve_xunyuan_item_decision(leader, result, 0, true);
    EXPECT_EQ(leader.get_array("equipment").size(), held + 1);
}

// ---------------------------------------------------------------- the top-up

TEST_F(XunyuanFlowTest, TopUpGrantsOncePerWatchedAdAndOnlyForItsGame) {
    std::vector<std::function<void(bool)>> answers;
    flow().ad_requester = [&answers](const std::string&, std::function<void(bool)> answer) {
        answers.push_back(std::move(answer));
    };
    flow().open_xunyuan_resource_ad_dialog("formation_stone");
    EXPECT_EQ(notice(), nullptr) << "no supply of formation stones";

    int finished = 0;
    state().set("aptitude_jade", 0);
    flow().open_xunyuan_resource_ad_dialog("aptitude_jade", [&finished] { ++finished; });
    session->frames(3);
    ASSERT_TRUE(shows("可领取宗门令 × 200"));
    tap(std::string(TOPUP_POPUP_NAME) + "/ContentRoot/WatchButton");
    ASSERT_EQ(answers.size(), 1u);
    // While the ad is out, back does not close the popup.
    session->back();
    session->frames(3);
    EXPECT_NE(notice(), nullptr);
    answers[0](true);
    answers[0](true);  // a second answer to the same request
    session->frames(3);
    EXPECT_EQ(state().get_int("aptitude_jade"), 200) << "granted once";
    EXPECT_EQ(finished, 1);

    EXPECT_NE(game().settlement_launcher().settlement_dialog(), nullptr)
        << "the settlement of the supply";
    game().settlement_launcher().close_settlement_dialog();
    session->frames(3);

    // An answer that comes after the game was replaced grants nothing.
    flow().open_xunyuan_resource_ad_dialog("recruit_jade");
    session->frames(3);
    const int64_t jade = state().get_int("recruit_jade");
    tap(std::string(TOPUP_POPUP_NAME) + "/ContentRoot/WatchButton");
    ASSERT_EQ(answers.size(), 2u);
    ++host().progress_epoch;
    answers[1](true);
    EXPECT_EQ(state().get_int("recruit_jade"), jade);

    // Declining runs the completion; a failed ad leaves both buttons usable.
    int declined = 0;
    flow().open_xunyuan_resource_ad_dialog("funds", [&declined] { ++declined; });
    session->frames(3);
    tap(std::string(TOPUP_POPUP_NAME) + "/ContentRoot/WatchButton");
    answers.back()(false);
    session->frames(2);
    auto* watch = notice()->get_node_as<BaseButton>("ContentRoot/WatchButton");
    ASSERT_NE(watch, nullptr);
    EXPECT_FALSE(watch->is_disabled());
    tap(std::string(TOPUP_POPUP_NAME) + "/ContentRoot/DeclineButton");
    session->frames(20);
    EXPECT_EQ(declined, 1);
}

// The year's stipend short of stones offers the supply: declining it pays what the sect
// holds and leaves the rest owed; a back closes the offer and settles nothing.
TEST_F(XunyuanFlowTest, AStipendShortfallsOfferSettlesOnDeclineAndNotOnBack) {
    state().set("funds", 300);
    host().pending_yearly_stipend_shortfall = Dict{{"total", 1000}};
    game().show_main_screen();
    session->frames(20);
    ASSERT_NE(notice(), nullptr);
    EXPECT_EQ(notice()->get_name(), TOPUP_POPUP_NAME);
    EXPECT_TRUE(shows("灵石不足"));
    session->back();
    session->frames(20);
    EXPECT_EQ(notice(), nullptr);
    EXPECT_EQ(state().get_int("funds"), 300) << "a back pays nothing";
    EXPECT_EQ(host().pending_yearly_stipend_shortfall.get_int("total"), 1000);

    host().pending_yearly_stipend_shortfall.set("prompted", false);
    game().show_main_screen();
    session->frames(20);
    ASSERT_NE(notice(), nullptr);
    tap(std::string(TOPUP_POPUP_NAME) + "/ContentRoot/DeclineButton");
    session->frames(20);
    EXPECT_EQ(notice(), nullptr);
    EXPECT_EQ(state().get_int("funds"), 0) << "what the sect held went to the stipends";
    EXPECT_EQ(host().pending_yearly_stipend_shortfall.get_int("total"), 700);
}

// ---------------------------------------------------------------- settings and picker

class StubPanel : public Control, public AutoEncounterPanel {
  public:
    bool journal = false;
    int refreshed = 0;
    bool journal_mode() const override { return journal; }
    void set_journal_mode(bool j) override { journal = j; }
    void refresh() override {
        ++refreshed;
        journal_view_changed.emit(journal);
    }
};

class StubPanels : public AutoEncounterPanelFactory {
  public:
    std::unique_ptr<Control> make_auto_encounter_panel(shell::GameHost&) override {
        return std::make_unique<StubPanel>();
    }
};

TEST_F(XunyuanFlowTest, TheDraftSurvivesThePickerAndOnlyConfirmationWrites) {
    open_all_features();
    host().roster.members.push_back(
        Dict{{"registry_no", 2}, {"name", "林青"}, {"member_post", "外门弟子"}, {"gender", "男"}});
    host().roster.members.push_back(Dict{
        {"registry_no", 3}, {"name", "苏晚"}, {"member_post", "外门弟子"}, {"deceased", true}});
    flow().open_xunyuan_settings_dialog();
    session->frames(3);
    ASSERT_TRUE(tap("XunyuanSettingsDialog/Content/xunyuan_funds_multiplierButton"));
    tap("XunyuanSettingsDialog/Content/MultiplierList/Options/Option5");
    tap("XunyuanSettingsDialog/Content/SelectedCharacterSlot/CharacterSelectButton");
    session->frames(3);
    auto* picker = dynamic_cast<XunyuanCharacterSelectDialog*>(notice());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->people().size(), 2u) << "the dead are not listed";
    // A pick of somebody who died meanwhile is ignored; the picker stays.
    flow().on_character_selected(3);
    EXPECT_EQ(notice(), picker);
    tap(std::string(CHARACTER_SELECT_DIALOG_NAME) +
        "/Content/CharacterScroll/CharacterGrid/Character_002");
    session->frames(3);
    auto* settings = dynamic_cast<XunyuanSettingsDialog*>(notice());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->draft_settings().get_int(FUNDS_MULTIPLIER_KEY), 5);
    EXPECT_EQ(settings->draft_settings().get_int(SELECTED_REGISTRY_KEY), 2);
    EXPECT_TRUE(shows("15")) << "5 x 3 with a designee";
    EXPECT_EQ(state().get_int(FUNDS_MULTIPLIER_KEY), 1) << "nothing written yet";

    // Closing by its button drops the draft; the next opening starts from the state.
    tap("XunyuanSettingsDialog/Content/CloseButton");
    session->frames(20);
    EXPECT_EQ(state().get_int(SELECTED_REGISTRY_KEY), -1);
    flow().open_xunyuan_settings_dialog();
    session->frames(3);
    settings = dynamic_cast<XunyuanSettingsDialog*>(notice());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->draft_settings().get_int(FUNDS_MULTIPLIER_KEY), 1);
    tap("XunyuanSettingsDialog/Content/ConfirmButton");
    session->frames(20);
    EXPECT_EQ(state().get_dict("task_metrics").get_int(SETTINGS_SAVED_METRIC), 1)
        << "a confirmation without a change still counts";
}

TEST_F(XunyuanFlowTest, TabsHostThePanelAndASwitchClearsTheOpenList) {
    open_all_features();
    StubPanels panels;
    host().features.provide<AutoEncounterPanelFactory>(panels);
    flow().open_xunyuan_settings_dialog();
    session->frames(3);
    auto* settings = dynamic_cast<XunyuanSettingsDialog*>(notice());
    ASSERT_NE(settings, nullptr);
    EXPECT_FLOAT_EQ(settings->get_size().y, SETTINGS_PAGE_HEIGHT);
    auto* confirm = settings->get_node_as<Control>("Content/ConfirmButton");
    EXPECT_FLOAT_EQ(confirm->get_position().y, 1040 + MANUAL_TAB_SHIFT);
    settings->open_multiplier_list(EXP_MULTIPLIER_KEY);
    EXPECT_EQ(settings->_active_multiplier_key(), EXP_MULTIPLIER_KEY);
    EXPECT_EQ(settings->get_meta("_active_multiplier_key").str(), EXP_MULTIPLIER_KEY)
        << "the task guide reads it off the node";
    settings->select_mode(true);
    EXPECT_EQ(settings->_active_multiplier_key(), "") << "a switch leaves no key behind";
    EXPECT_FALSE(settings->get_node_as<Control>("Content/MultiplierList")->is_visible());
    auto* panel = dynamic_cast<StubPanel*>(settings->auto_panel());
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->is_visible());
    panel->journal = true;
    panel->refresh();
    EXPECT_EQ(settings->get_node_as<Label>("TitleLabel")->get_text(), "寻缘日志");
    EXPECT_FALSE(settings->get_node_as<Control>("Content/ModeTabs")->is_visible());
    panel->journal = false;
    panel->refresh();
    settings->select_mode(false);
    // An option with no key open is ignored; after the switch the list opens normally.
    settings->choose_multiplier(5);
    EXPECT_EQ(settings->draft_settings().get_int(EXP_MULTIPLIER_KEY), 1);
    settings->open_multiplier_list(EXP_MULTIPLIER_KEY);
    settings->choose_multiplier(5);
    EXPECT_EQ(settings->draft_settings().get_int(EXP_MULTIPLIER_KEY), 5);
    EXPECT_EQ(settings->get_meta("draft_settings").as_dict().get_int(EXP_MULTIPLIER_KEY), 5);
    host().features.withdraw<AutoEncounterPanelFactory>();
}

TEST_F(XunyuanFlowTest, ThePickerBuildsOnlyItsWindowInPlaceAndEachBuiltCardPicks) {
    for (int i = 0; i < 30; ++i)
        host().roster.members.push_back(Dict{{"registry_no", 10 + i},
                                             {"name", "弟子" + std::to_string(i)},
                                             {"member_post", "外门弟子"}});
    std::vector<int64_t> picked;
    RosterPickerRequest request;
    request.picked = [&picked](int64_t no) { picked.push_back(no); };
    Control* shown = flow().open_roster_picker(request);
    ASSERT_NE(shown, nullptr);
    session->frames(3);
    auto* picker = dynamic_cast<XunyuanCharacterSelectDialog*>(shown);
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(picker->people().size(), 31u);
    GridContainer* grid = picker->character_grid();
    // The grid's children are the window's cards, in the list's order, each at its row and
    // column of the whole list, with its portrait; a card picks its own person.
    auto check_window = [&](const char* where) {
        const auto [first, end] = picker->rendered();
        ASSERT_EQ(static_cast<size_t>(grid->get_child_count()), end - first) << where;
        for (size_t i = first; i < end; ++i) {
            auto* card = dynamic_cast<Control*>(grid->get_child(static_cast<int>(i - first)));
            ASSERT_NE(card, nullptr) << where;
            EXPECT_EQ(card->get_name(),
                      picker::card_name(picker->people()[i].get_int("registry_no")))
                << where << " " << i;
            const Vector2 at{static_cast<float>(i % picker::COLUMNS) *
                                 (picker::CARD_SIZE.x + picker::COLUMN_GAP),
                             static_cast<float>(i / picker::COLUMNS) * picker::ROW_HEIGHT};
            EXPECT_EQ(card->get_position(), at) << where << " " << i;
            EXPECT_NE(card->get_node("CharacterTemplate"), nullptr) << where << " " << i;
        }
        EXPECT_GE(grid->get_size().y, picker::content_height(31)) << where;
    };
    auto pick = [&](size_t i) {
        const int64_t no = picker->people()[i].get_int("registry_no");
        auto* card = grid->get_node_as<BaseButton>(picker::card_name(no));
        ASSERT_NE(card, nullptr) << i;
        picked.clear();
        card->pressed.emit();
        ASSERT_EQ(picked.size(), 1u);
        EXPECT_EQ(picked[0], no);
    };
    EXPECT_EQ(picker->rendered(), (std::pair<size_t, size_t>{0, 15}));
    check_window("at the top");
    pick(0);
    picker->scroll_to(picker->max_scroll());
    session->frames(2);
    EXPECT_GT(picker->rendered().first, 0u);
    EXPECT_EQ(picker->rendered().second, 31u);
    check_window("at the bottom");
    EXPECT_EQ(grid->get_node(picker::card_name(picker->people()[0].get_int("registry_no"))),
              nullptr)
        << "a card far above the view is not built";
    pick(30);
    picker->scroll_to(0);
    session->frames(2);
    check_window("back at the top");
    pick(1);
    // A wheel notch at the bottom stays there; the handle sits at the track's end.
    const float bottom = picker->max_scroll();
    picker->scroll_to(bottom + 80);
    EXPECT_EQ(picker->character_scroll()->get_scroll_vertical(), bottom);
    picker->scroll_to(-80);
    EXPECT_EQ(picker->character_scroll()->get_scroll_vertical(), 0);
}

}  // namespace
}  // namespace veltmar::xunyuan
