// The live battle dialog in the real game, headless: a battle stepped at 30, 60 and 144
// frames a second ends in the same state, leaving mid-battle is a loss, the start gate
// plays out while the tree is paused, a fixed duel shows both bars by name, and the words
// under small seat cards read by their strokes on the field's paint.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "battle/battle_module.h"
#include "battle/battle_template_rules.h"
#include "battle/sect_battle_system_rules.h"
#include "battle_view/artifact_flight_effect.h"
#include "battle_view/battle_avatar_card.h"
#include "battle_view/battle_dialog.h"
#include "battle_view/battle_start_gate.h"
#include "battle_view/formation_battle_field.h"
#include "battle_view/wall_bounce_effect.h"
#include "engine/headless_driver.h"
#include "engine/input.h"
#include "engine/line_strip.h"
#include "engine/scene_tree.h"
#include "game/game_host_fixture.h"
#include "shell/host.h"
#include "shell/settings_file.h"
#include "ui/resource_value_rules.h"
#include "ui/text_contrast_rules.h"

namespace veltmar::battle_view {
namespace {

Dict fighter(const char* side, int64_t index, int64_t hp, int64_t attack) {
    return Dict{{"id", std::string(side) + std::to_string(index)},
                {"name", std::string(side == std::string("enemy") ? "敌修" : "弟子") +
                             std::to_string(index)},
                {"side", side},
                {"index", index},
                {"hp", hp},
                {"max_hp", hp},
                {"attack", attack},
                {"defense", int64_t{8}},
                {"speed", int64_t{10 + index}},
                {"realm_index", int64_t{0}},
                {"artifact_speed_scale", 1.0 + 0.1 * static_cast<double>(index)},
                {"alive", true}};
}

Dict make_run(int players, int enemies, int64_t player_attack = 30) {
    Array p, e;
    for (int i = 0; i < players; ++i) p.push_back(fighter("player", i, 260, player_attack));
    for (int i = 0; i < enemies; ++i) e.push_back(fighter("enemy", i, 220, 26));
    Dict run = battle::SectBattleTemplate::make_run();
    run.set("player_team", p);
    run.set("enemy_team", e);
    run.set("rival_sect", Dict{{"name", "青云宗门"}});
    run.set("max_stages", 1);
    return run;
}

class BattleDialogTest : public game_test::GameHostFixture {
  protected:
    BattleDialogTest() : GameHostFixture("battle_view") {
        start_new_game();
        session->frames(2);
    }

    void open(Dict run) {
        battle::battle_fields(host()).battle_host().set_sect_battle_run(run);
        open_team_battle_dialog(game(), run);
    }
    // Frames of `dt` seconds with world time held, so no month turns mid-battle.
    void step(double dt, double seconds) {
        for (double t = 0; t < seconds; t += dt) {
            game().set_user_time_paused(true);
            session->driver().tree().step(dt);
        }
    }
    bool decided(const Dict& run) { return run.has("battle_result"); }
    // The battle opened and stepped past its start gate: its formation field.
    void open_field(Dict run, FormationBattleField*& field) {
        open(run);
        step(1.0 / 60.0, 3.0);
        field = current_battle_session(game())->ui.battle_field.get();
        ASSERT_NE(field, nullptr);
    }
};

TEST_F(BattleDialogTest, FrameRatesEndInTheSameState) {
    struct End {
        double clock;
        int64_t turns;
        std::vector<int64_t> hp;
        bool win;
    };
    std::vector<End> ends;
    for (double dt : {1.0 / 30.0, 1.0 / 60.0, 1.0 / 144.0}) {
        host().rng.set_state(424242);
        Dict run = make_run(3, 3);
        open(run);
        for (int i = 0; i < 4000 && !decided(run); ++i) step(dt, dt);
        ASSERT_TRUE(decided(run)) << dt;
        End end{run.get_float("battle_clock"),
                battle::SectBattleSystem::battle_stats(run).get_int("turn_count"),
                {},
                run.get_dict("battle_result").get_bool("win")};
        for (const char* side : {"player", "enemy"})
            for (const Value& v : battle::side_team(run, side))
                end.hp.push_back(v.as_dict().get_int("hp"));
        ends.push_back(end);
        step(dt, 1.5);  // the finish delay and the hand-over
        EXPECT_EQ(battle_dialog(game()), nullptr);
        EXPECT_TRUE(battle::battle_fields(host()).battle_host().sect_battle_run().empty());
    }
    for (size_t i = 1; i < ends.size(); ++i) {
        EXPECT_DOUBLE_EQ(ends[i].clock, ends[0].clock) << i;
        EXPECT_EQ(ends[i].turns, ends[0].turns) << i;
        EXPECT_EQ(ends[i].hp, ends[0].hp) << i;
        EXPECT_EQ(ends[i].win, ends[0].win) << i;
    }
    EXPECT_GT(ends[0].turns, 3);
}

TEST_F(BattleDialogTest, CardsStandOnTheirSeatsAndArtifactsFlyWithTrailsAndDigits) {
    Dict run = make_run(5, 5);
    run.set("player_uses_formation", true);
    run.set("enemy_uses_formation", true);
    battle::SectBattleSystem::initialize_side_shields(run);
    // A run resumed from the save: its shake cooldown ran on the last process's clock.
    run.set("player_fall_shake_cooldown_until_ms", int64_t{7000});
    open(run);
    auto s = current_battle_session(game());
    EXPECT_EQ(s->run.get_int("player_fall_shake_cooldown_until_ms"), 0);
    FormationBattleField* field = s->ui.battle_field.get();
    ASSERT_NE(field, nullptr);
    for (const char* side : {"player", "enemy"}) {
        Array team = battle::side_team(run, side);
        ASSERT_EQ(field->cards(side).size(), team.size());
        for (const Value& v : team) {
            Control* card = field->card_for_fighter(v.as_dict());
            ASSERT_NE(card, nullptr);
            EXPECT_NE(card->get_node("RoleHpBar"), nullptr);
            Vector2 seat = record_point(v.as_dict().get("formation_position"));
            Vector2 anchor = field->anchor_of(v.as_dict()).to_vector2();
            EXPECT_NEAR(anchor.x, seat.x, 0.5f) << side;  // the card's art centres its seat
            EXPECT_NEAR(anchor.y, seat.y, 0.5f) << side;
        }
    }
    Control* effects = s->ui.effects_layer.get();
    bool flew = false, trailed = false, digits = false;
    for (int i = 0; i < 900 && !(flew && trailed && digits); ++i) {
        step(1.0 / 60.0, 1.0 / 60.0);
        flew = flew || effects->find_child_as<BattleArtifact>("*") != nullptr;
        trailed = trailed || effects->find_child("ArtifactTrail*") != nullptr;
        digits = digits || effects->find_child("BattleFloat") != nullptr;
    }
    EXPECT_TRUE(flew);
    EXPECT_TRUE(trailed);
    EXPECT_TRUE(digits);
    // Each trail line narrows to its far end by its layer's curve, fades in along its length
    // and across its width (edges clear, middle full, e and s of the layer's power between).
    struct Layer {
        const char* suffix;
        float far, mid_at, mid, head, top_alpha, e, s;
    } layers[] = {{"HaloFar", 0.01f, 0.26f, 0.22f, 1, 0.26f, 0.02f, 0.18286f},
                  {"HaloNear", 0.015f, 0.34f, 0.32f, 1, 0.42f, 0.02414f, 0.22069f},
                  {"SoftBody", 0.015f, 0.72f, 0.82f, 1, 0.72f, 0.02917f, 0.26667f},
                  {"Body", 0.015f, 0.46f, 0.52f, 1, 0.92f, 0.03684f, 0.33684f},
                  {"Core", 0.01f, 0.48f, 0.42f, 0.88f, 1.0f, 0.04861f, 0.44444f}};
    for (const Layer& l : layers) {
        SCOPED_TRACE(l.suffix);
        auto* line = effects->find_child_as<LineStrip>(std::string("ArtifactTrail") + l.suffix);
        ASSERT_NE(line, nullptr);
        EXPECT_NEAR(line->style.width_curve.sample(0), l.far, 1e-4);
        EXPECT_NEAR(line->style.width_curve.sample(l.mid_at), l.mid, 1e-4);
        EXPECT_NEAR(line->style.width_curve.sample(1), l.head, 1e-4);
        EXPECT_NEAR(line->style.gradient.sample(0).a, 0, 1e-4);
        EXPECT_NEAR(line->style.gradient.sample(1).a, l.top_alpha, 1e-4);
        ASSERT_TRUE(line->texture);
        EXPECT_EQ(line->style.texture_mode, LineTextureMode::Stretch);
        const Image& fade = line->texture->image();
        ASSERT_EQ(fade.width, 16);
        ASSERT_EQ(fade.height, 96);
        auto alpha_at = [&](float v) { return fade.get_pixel(8, std::lround(v * 95)).a; };
        EXPECT_NEAR(alpha_at(0), 0, 0.01);
        EXPECT_NEAR(alpha_at(1), 0, 0.01);
        EXPECT_NEAR(alpha_at(0.5f), 1, 0.03);
        EXPECT_NEAR(alpha_at(0.3f), l.s, 0.03);
        EXPECT_NEAR(alpha_at(0.7f), l.s, 0.03);
        EXPECT_NEAR(alpha_at(0.12f), l.e, 0.01);
    }
    std::filesystem::path out = std::filesystem::path("captures") / "battle_view";
    std::filesystem::create_directories(out);  // under the build tree, never committed
    EXPECT_TRUE(session->capture((out / "live_battle_five.png").string()));
    for (int i = 0; i < 4000 && !decided(run); ++i) step(1.0 / 60.0, 1.0 / 60.0);
    ASSERT_TRUE(decided(run));
    step(1.0 / 60.0, 0.5);  // artifacts fade and go with the battle
    if (battle_dialog(game())) {
        EXPECT_EQ(effects->find_child_as<BattleArtifact>("*"), nullptr);
    }
}

TEST_F(BattleDialogTest, ZoomRailAndFingersMoveTheCameraAndTheNextBattleRestoresIt) {
    Dict run = make_run(3, 3);
    open(run);
    session->frames(2);
    auto s = current_battle_session(game());
    FormationBattleField* field = s->ui.battle_field.get();
    EXPECT_FALSE(field->camera().state.user_adjusted);  // framed on the player's formation
    Control* plus = s->ui.hud_layer.get()->find_child_as<Control>("BattleZoomPlusButton");
    ASSERT_NE(plus, nullptr);
    step(1.0 / 60.0, 2.5);  // the gate gives the field free
    Vector2 at;
    ASSERT_TRUE(session->driver().visible_center(plus, at));
    session->driver().tap_at(at);
    session->frames(2);
    EXPECT_NEAR(field->camera().state.zoom, 1.08, 1e-9);
    EXPECT_EQ(static_cast<Label*>(s->ui.hud_layer.get()->find_child("BattleZoomLabel"))->get_text(),
              "54%");
    EXPECT_NEAR(field->formation_layer()->get_scale().x, 1.08f, 1e-6f);
    const Dict& kept = game().audio_settings().multiplayer_battle_camera();
    EXPECT_NEAR(kept.get_float("zoom"), 1.08, 1e-9);
    EXPECT_FALSE(game().audio_settings().battle_camera_settings_dirty());  // written at once

    // Two fingers spreading zoom in; one finger's drag then pans the field.
    auto& driver = session->driver();
    driver.send(InputEvent::touch({300, 700}, true, 0));
    driver.send(InputEvent::touch({450, 700}, true, 1));
    driver.send(InputEvent::touch_drag({550, 700}, {100, 0}, 1));
    driver.send(InputEvent::touch({300, 700}, false, 0));
    driver.send(InputEvent::touch({550, 700}, false, 1));
    session->frames(2);
    EXPECT_GT(field->camera().state.zoom, 1.5);
    double zoomed = field->camera().state.zoom;
    Vector2 before = field->camera().state.pan.to_vector2();
    driver.send(InputEvent::touch({375, 700}, true, 0));
    for (int i = 1; i <= 4; ++i)
        driver.send(InputEvent::touch_drag({375, 700.0f + 15 * i}, {0, 15}, 0));
    driver.send(InputEvent::touch({375, 760}, false, 0));
    session->frames(2);
    EXPECT_NEAR(field->camera().state.pan.y - before.y, 60.0, 0.5);
    EXPECT_NEAR(field->camera().state.zoom, zoomed, 1e-9);
    EXPECT_FALSE(game().audio_settings().battle_camera_settings_dirty());  // written on lift
    Vector2 pan = field->camera().state.pan.to_vector2();
    // A finger or the mouse starting on the left control strip or the lower-right control
    // box pans nothing.
    for (Vector2 from : {Vector2{10, 420}, Vector2{740, 940}}) {
        driver.send(InputEvent::touch(from, true, 0));
        for (int i = 1; i <= 4; ++i)
            driver.send(InputEvent::touch_drag(from + Vector2{0, -15.0f * i}, {0, -15}, 0));
        driver.send(InputEvent::touch(from + Vector2{0, -60}, false, 0));
        driver.drag(from, from + Vector2{0, -60}, 4);
        session->frames(2);
        EXPECT_NEAR(field->camera().state.pan.x, pan.x, 0.01) << from.x << "," << from.y;
        EXPECT_NEAR(field->camera().state.pan.y, pan.y, 0.01) << from.x << "," << from.y;
    }

    Dict next = make_run(4, 2);  // the next battle opens on the remembered camera
    open(next);
    session->frames(2);
    FormationBattleField* again = current_battle_session(game())->ui.battle_field.get();
    ASSERT_NE(again, field);
    EXPECT_TRUE(again->camera().state.user_adjusted);
    EXPECT_NEAR(again->camera().state.zoom, zoomed, 1e-9);
    EXPECT_NEAR(again->camera().state.pan.x, pan.x, 0.01);
    EXPECT_NEAR(again->camera().state.pan.y, pan.y, 0.01);
}

// The zoom rail stands where the main screen's does; its handle dragged up by half its run
// from zoom 1.0 zooms to 1.9, follows to its place and writes the camera on release.
TEST_F(BattleDialogTest, TheZoomHandleDraggedUpHalfItsRunZoomsTo19) {
    open(make_run(3, 3));
    step(1.0 / 60.0, 2.5);  // the gate gives the field free
    auto s = current_battle_session(game());
    FormationBattleField* field = s->ui.battle_field.get();
    Control* hud = s->ui.hud_layer.get();
    auto* handle = hud->find_child_as<Control>("BattleZoomHandle");
    auto* plus = hud->find_child_as<Control>("BattleZoomPlusButton");
    auto* minus = hud->find_child_as<Control>("BattleZoomMinusButton");
    auto* label = hud->find_child_as<Label>("BattleZoomLabel");
    ASSERT_TRUE(handle && plus && minus && label);
    auto drawn = [](Control* c) {
        return Rect2(c->get_position(), c->get_size() * c->get_scale());
    };
    for (const auto& [control, place] :
         {std::pair{handle, Rect2(27, 500 - 195 * 0.8f / 1.8f, 41, 41)},
          {plus, Rect2(27, 270, 41, 41)},
          {minus, Rect2(27, 535, 41, 41)},
          {static_cast<Control*>(label), Rect2(13, 221, 70, 34)}}) {
        Rect2 r = drawn(control);
        EXPECT_NEAR(r.position.x, place.position.x, 1e-3) << control->get_name();
        EXPECT_NEAR(r.position.y, place.position.y, 1e-3) << control->get_name();
        EXPECT_NEAR(r.size.x, place.size.x, 1e-3) << control->get_name();
        EXPECT_NEAR(r.size.y, place.size.y, 1e-3) << control->get_name();
    }
    EXPECT_EQ(label->get_text(), "50%");
    Vector2 at;
    ASSERT_TRUE(session->driver().visible_center(handle, at));
    session->driver().drag(at, at - Vector2(0, 97.5f), 5);
    session->frames(1);
    EXPECT_NEAR(field->camera().state.zoom, 1.9, 1e-4);
    EXPECT_TRUE(field->camera().state.user_adjusted);
    EXPECT_NEAR(handle->get_position().y, zoom_handle_y(1.9), 1e-3);
    EXPECT_EQ(label->get_text(), "95%");
    EXPECT_FALSE(game().audio_settings().battle_camera_settings_dirty()) << "written on release";
    EXPECT_NEAR(game().audio_settings().multiplayer_battle_camera().get_float("zoom"), 1.9, 1e-4);
}

// A camera moved while the fingers stay down is written once half a second after the last
// change, not only when they lift.
TEST_F(BattleDialogTest, ACameraHeldByTheFingersIsWrittenHalfASecondLater) {
    open(make_run(3, 3));
    step(1.0 / 60.0, 2.5);  // the gate gives the field free
    FormationBattleField* field = current_battle_session(game())->ui.battle_field.get();
    ASSERT_NE(field, nullptr);
    auto& driver = session->driver();
    driver.send(InputEvent::touch({300, 700}, true, 0));
    driver.send(InputEvent::touch({450, 700}, true, 1));
    driver.send(InputEvent::touch_drag({550, 700}, {100, 0}, 1));
    session->frames(1);
    ASSERT_GT(field->camera().state.zoom, 1.0);
    shell::AudioSettings& settings = game().audio_settings();
    ASSERT_TRUE(settings.battle_camera_settings_dirty()) << "the fingers are still down";
    step(1.0 / 60.0, 0.3);
    EXPECT_TRUE(settings.battle_camera_settings_dirty()) << "not before half a second";
    step(1.0 / 60.0, 0.3);
    EXPECT_FALSE(settings.battle_camera_settings_dirty());
    EXPECT_FALSE(settings.camera_timer_running());
    EXPECT_NEAR(settings.multiplayer_battle_camera().get_float("zoom"), field->camera().state.zoom,
                1e-9);
    driver.send(InputEvent::touch({300, 700}, false, 0));
    driver.send(InputEvent::touch({550, 700}, false, 1));
}

TEST_F(BattleDialogTest, LeavingMidBattleIsALossEvenWhenAhead) {
    Dict run = make_run(3, 1, 9);  // far ahead on score, but the enemy still stands
    run.get_array("enemy_team").get_dict(0).set("hp", 5000);
    run.get_array("enemy_team").get_dict(0).set("max_hp", 5000);
    open(run);
    step(1.0 / 60.0, 3.0);  // past the gate, into the loop
    ASSERT_FALSE(run.get_bool("battle_waiting_for_start"));
    ASSERT_FALSE(decided(run));
    session->back();
    step(1.0 / 60.0, 1.5);
    ASSERT_TRUE(decided(run));
    EXPECT_FALSE(run.get_dict("battle_result").get_bool("win"));
    EXPECT_EQ(battle_dialog(game()), nullptr);
    EXPECT_TRUE(battle::battle_fields(host()).battle_host().sect_battle_run().empty());
    EXPECT_EQ(game().dialogs().depth(), 0);
}

// The music's battle test: on while the team battle is on screen, off once a settlement
// opens over it and after the battle has left.
TEST_F(BattleDialogTest, BattleMusicFollowsTheTeamBattleOnScreen) {
    EXPECT_FALSE(game().team_battle_on_screen());
    Dict run = make_run(3, 1, 9);
    run.get_array("enemy_team").get_dict(0).set("hp", 5000);
    run.get_array("enemy_team").get_dict(0).set("max_hp", 5000);
    open(run);
    step(1.0 / 60.0, 0.5);
    EXPECT_TRUE(game().team_battle_on_screen()) << "the start gate counts as the battle";
    step(1.0 / 60.0, 2.5);
    EXPECT_TRUE(game().team_battle_on_screen());
    session->back();
    step(1.0 / 60.0, 1.5);
    ASSERT_TRUE(decided(run));
    EXPECT_FALSE(game().team_battle_on_screen());

    open(make_run(3, 1, 9));
    step(1.0 / 60.0, 0.5);
    ASSERT_TRUE(game().team_battle_on_screen());
    game().open_reward_settlement(Dict{{"funds", 10}}, {});
    step(1.0 / 60.0, 0.1);
    EXPECT_FALSE(game().team_battle_on_screen()) << "a settlement over the battle";
}

// A battle that its wave cap ends with both sides standing is decided by the hit points each
// side has left: three disciples of 260 against one foe of 600.
TEST_F(BattleDialogTest, TheWaveCapEndsTheLoopAndTheScoreDecides) {
    Dict run = make_run(3, 1, 9);
    run.get_array("enemy_team").get_dict(0).set("hp", 600);
    run.get_array("enemy_team").get_dict(0).set("max_hp", 600);
    run.set("battle_template", Dict{{"loop", Dict{{"max_waves", 3}}}});
    open(run);
    for (int i = 0; i < 40 && !decided(run); ++i) step(1.0 / 60.0, 0.5);
    ASSERT_TRUE(decided(run)) << "three waves end the battle";
    EXPECT_TRUE(run.get_dict("battle_result").get_bool("win"));
    EXPECT_GT(run.get_array("enemy_team").get_dict(0).get_int("hp"), 0) << "the foe still stood";
    EXPECT_LE(run.get_dict("battle_stats").get_int("turn_count"), 3 * 4) << "no fourth wave";
}

TEST(BattleStartGateTest, PlaysWhileTheTreeIsPausedAndRestoresWhatItMoved) {
    HeadlessDriver driver(HeadlessOptions{RendererKind::Null});
    Control* root = driver.tree().root()->create_child<Control>();
    root->set_size({750, 1334});
    Label* title = root->create_child<Label>("宗门挑战");
    title->set_position({164, 20});
    Control* bar = root->create_child<Control>();
    bar->set_position({170, 1236});
    Label* name = bar->create_child<Label>("昆吾");
    name->set_name("NameLabel");
    name->add_theme_color_override("font_color", Color{0.2f, 0.3f, 0.4f, 1});
    auto* gate = root->create_child<BattleStartGate>();
    int requested = 0;
    gate->battle_start_requested.connect([&requested] { ++requested; });
    driver.tree().set_paused(true);
    gate->play_sequence(nullptr, title, nullptr, bar);
    gate->play_sequence(nullptr, nullptr, nullptr, nullptr);  // a second call does nothing
    EXPECT_EQ(title->get_position(), (Vector2{164, -300}));   // sent 320 above its place
    EXPECT_EQ(name->get_theme_color("font_color"), Color::from_html(BRIGHT_NAME_COLOR));
    driver.advance(0.5);
    EXPECT_EQ(title->get_position(), (Vector2{164, 187}));  // at its focus after the intro
    EXPECT_TRUE(gate->rings_turning());
    driver.advance(1.6);  // 2.1 s
    EXPECT_EQ(requested, 0);
    driver.advance(0.25);  // past 2.24 s and the frame the sequence waited for
    EXPECT_EQ(requested, 1);
    EXPECT_EQ(title->get_position(), (Vector2{164, 20}));
    EXPECT_EQ(bar->get_position(), (Vector2{170, 1236}));
    EXPECT_EQ(name->get_theme_color("font_color"), (Color{0.2f, 0.3f, 0.4f, 1}));
    driver.advance(1.0);
    EXPECT_EQ(requested, 1);
}

TEST(BattleStartGateTest, FreedDuringTheHoldRestoresAndNeverAsks) {
    HeadlessDriver driver(HeadlessOptions{RendererKind::Null});
    Control* root = driver.tree().root()->create_child<Control>();
    Label* title = root->create_child<Label>("宗门挑战");
    title->set_position({164, 20});
    auto* gate = root->create_child<BattleStartGate>();
    int requested = 0;
    gate->battle_start_requested.connect([&requested] { ++requested; });
    gate->play_sequence(nullptr, title, nullptr, nullptr);
    driver.advance(0.8);
    gate->queue_free();
    driver.advance(3.0);
    EXPECT_EQ(requested, 0);
    EXPECT_EQ(title->get_position(), (Vector2{164, 20}));
    EXPECT_EQ(title->get_z_index(), 0);
}

TEST_F(BattleDialogTest, FixedDuelShowsBothBarsByNameAndTheSpeedCycles) {
    Dict run = make_run(1, 1);
    for (const char* side : {"player", "enemy"}) {
        battle::side_team(run, side).get_dict(0).set("hp", 50000);
        battle::side_team(run, side).get_dict(0).set("max_hp", 50000);
    }
    run.set("use_direct_battle_loop", true);  // two fighters striking in turn, no artifacts
    open(run);
    auto s = current_battle_session(game());
    ASSERT_TRUE(s && s->fixed_duel);
    Control* enemy = s->ui.enemy_bar.get();
    Control* player = s->ui.player_bar.get();
    ASSERT_TRUE(enemy && player);
    session->frames(2);
    for (Control* bar : {enemy, player}) {  // no shield: the name only
        EXPECT_NE(bar->get_node("NameFrame"), nullptr);
        EXPECT_EQ(bar->get_node("ShieldProgress"), nullptr);
    }
    EXPECT_EQ(static_cast<Label*>(enemy->get_node("NameLabel"))->get_text(), "青云");
    step(1.0 / 60.0, 2.5);  // the gate has put the bars back
    EXPECT_GT(battle::SectBattleSystem::battle_stats(run).get_int("turn_count"), 1);
    EXPECT_NE(s->ui.effects_layer.get()->find_child("BattleFloat"), nullptr);
    // No zoom rail in a duel; the two cards stand centred, clear under and above the bars.
    EXPECT_EQ(s->ui.hud_layer.get()->find_child("BattleZoomPlusButton"), nullptr);
    FormationBattleField* field = s->ui.battle_field.get();
    Control* layer = s->ui.formation_layer.get();
    Rect2 enemy_cards = field->side_visible_bounds("enemy");
    Rect2 player_cards = field->side_visible_bounds("player");
    auto in_layer = [layer](Control* c) {
        Transform2D t = layer->get_global_transform().affine_inverse() * c->get_global_transform();
        return t.xform_rect(Rect2({}, c->get_size()));
    };
    EXPECT_NEAR(enemy_cards.position.y, in_layer(enemy).end().y + 20.0f, 0.5f);
    EXPECT_LE(player_cards.end().y, in_layer(player).position.y - 30.0f + 0.5f);
    // The player's card stands over its bar with the words hanging under it (HP figure,
    // name, realm): none of them runs under the bar.
    EXPECT_NEAR(field->side_bounds_with_words("player").end().y,
                in_layer(player).position.y - 30.0f, 0.5f);
    Control* seat = battle_role_template_card(field->cards("player").at(0));
    ASSERT_NE(seat, nullptr);
    int words = 0;
    for (Label* l : {seat->get_node_as<Label>("CharacterPreview/RoleLabel"),
                     seat->get_node_as<Label>("CharacterPreview/LevelBadge"),
                     field->cards("player").at(0)->get_node_as<Label>("RoleHpBar/ValueLabel")}) {
        if (!l || !l->is_visible_in_tree()) continue;
        ++words;
        // A few points of give for the card's hit shake.
        EXPECT_LE(in_layer(l).end().y, in_layer(player).position.y - 20.0f) << l->get_text();
    }
    EXPECT_EQ(words, 3);
    EXPECT_NEAR(enemy_cards.center().x, 375.0f, 0.5f);
    EXPECT_NEAR(player_cards.center().x, 375.0f, 0.5f);
    std::filesystem::path out = std::filesystem::path("captures") / "battle_view";
    std::filesystem::create_directories(out);
    EXPECT_TRUE(session->capture((out / "fixed_duel.png").string()));
    for (int press = 0; press < 3; ++press) {
        std::string why;
        Control* button = s->ui.speed_label.get()->get_parent()->as_control();
        Vector2 at;
        ASSERT_TRUE(session->driver().visible_center(button, at));
        session->driver().tap_at(at);
        session->frames(20);
        EXPECT_EQ(run.get_float("battle_speed"), press == 2 ? 1.0 : press + 2.0);
    }  // 1 -> 2 -> 3 -> 1
}

}  // namespace
}  // namespace veltmar::battle_view

namespace veltmar::battle_view {
namespace {

TEST(WallBounceEffectTest, BouncesSettlesRestartsAndSkipsHiddenControls) {
    HeadlessDriver driver(HeadlessOptions{RendererKind::Null});
    Control* root = driver.tree().root()->create_child<Control>();
    Control* card = root->create_child<Control>();
    card->set_position({100, 200});
    TweenRef first = WallBounceEffect::play(card, {3, 0}, 12.0f);
    ASSERT_TRUE(first);
    driver.advance(0.05);
    EXPECT_GT(card->get_position().x, 105.0f);  // towards the wall, to the right
    // A second bounce starts again from the resting place; the first one no longer moves it.
    TweenRef second = WallBounceEffect::play(card, {0, 0}, 10.0f);  // zero: upwards
    EXPECT_EQ(card->get_position(), (Vector2{100, 200}));
    EXPECT_FALSE(first->is_valid());
    driver.advance(0.05);
    EXPECT_FLOAT_EQ(card->get_position().x, 100.0f);
    EXPECT_LT(card->get_position().y, 200.0f);
    driver.advance(0.4);
    EXPECT_EQ(card->get_position(), (Vector2{100, 200}));
    // A negative amount moves nothing but still runs its 0.31 s.
    TweenRef still = WallBounceEffect::play(card, {1, 0}, -5.0f);
    driver.advance(0.2);
    EXPECT_EQ(card->get_position(), (Vector2{100, 200}));
    EXPECT_TRUE(still->is_valid());
    driver.advance(0.2);
    EXPECT_FALSE(still->is_valid());
    // Off screen: nothing, and no resting place stored.
    Control* hidden = root->create_child<Control>();
    hidden->hide();
    EXPECT_FALSE(WallBounceEffect::play(hidden));
    EXPECT_FALSE(hidden->has_meta(WALL_BOUNCE_BASE_META));
    card->set_position({40, 40});
    WallBounceEffect::reset(card);
    EXPECT_EQ(card->get_position(), (Vector2{100, 200}));
}

}  // namespace
}  // namespace veltmar::battle_view

namespace veltmar::battle_view {
namespace {

// Light words read by their strokes inside a dark rim: the median of the pixels the word
// drew lighter than the field behind it against the median of those it drew darker. A rim
// or strokes too thin to hold their colour come out grey and close together; 0 where the
// strokes vanished altogether.
double strokes_against_rim(const Image& with, const Image& without, Rect2 box) {
    std::vector<double> light, dark;
    for (int y = std::max(0, static_cast<int>(box.position.y));
         y < std::min(with.height, static_cast<int>(box.end().y)); ++y)
        for (int x = std::max(0, static_cast<int>(box.position.x));
             x < std::min(with.width, static_cast<int>(box.end().x)); ++x) {
            const uint8_t* a = with.pixel(x, y);
            const uint8_t* b = without.pixel(x, y);
            if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) < 48)
                continue;  // not drawn by the word
            double la = ui::relative_luminance(Color(a[0] / 255.0f, a[1] / 255.0f, a[2] / 255.0f));
            double lb = ui::relative_luminance(Color(b[0] / 255.0f, b[1] / 255.0f, b[2] / 255.0f));
            (la > lb ? light : dark).push_back(la);
        }
    if (light.empty() || dark.empty()) return 0.0;
    auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    return (median(light) + 0.05) / (median(dark) + 0.05);
}

TEST_F(BattleDialogTest, SeatCardWordsReadByTheirStrokesOnTheFieldsPaint) {
    // A formation battle drawn far enough out that the cards' words hang grown under them.
    Dict run = make_run(2, 2);
    run.set("player_uses_formation", true);
    run.set("enemy_uses_formation", true);
    FormationBattleField* field = nullptr;
    ASSERT_NO_FATAL_FAILURE(open_field(run, field));
    int words = 0;
    for (const char* side : {"player", "enemy"})
        for (Control* card : field->cards(side)) {
            Control* tpl = battle_role_template_card(card);
            ASSERT_NE(tpl, nullptr);
            for (Label* l : {tpl->get_node_as<Label>("CharacterPreview/RoleLabel"),
                             tpl->get_node_as<Label>("CharacterPreview/LevelBadge"),
                             card->get_node_as<Label>("RoleHpBar/ValueLabel")}) {
                ASSERT_NE(l, nullptr);
                if (!l->is_visible_in_tree()) continue;
                ++words;
                Image with = session->capture_image();
                l->set_visible(false);
                Image without = session->capture_image();
                l->set_visible(true);
                Rect2 box = l->get_global_transform().xform_rect({{0, 0}, l->get_size()});
                EXPECT_GE(strokes_against_rim(with, without, box), ui::MIN_TEXT_CONTRAST)
                    << side << " " << l->get_text();
            }
        }
    EXPECT_EQ(words, 12);
}

// At the zoom a battle opens at, every seat card's HP figure reads "now/max" whole, and hangs
// under its bar when grown to read, so the bar's fill shows.
TEST_F(BattleDialogTest, SeatCardsShowTheWholeHpFigureAndTheBarsFill) {
    Dict run = make_run(3, 3);
    run.set("player_uses_formation", true);
    run.set("enemy_uses_formation", true);
    FormationBattleField* field = nullptr;
    ASSERT_NO_FATAL_FAILURE(open_field(run, field));
    int grown = 0;
    for (const char* side : {"player", "enemy"})
        for (Control* card : field->cards(side)) {
            auto* bar = card->get_node_as<Control>("RoleHpBar");
            ASSERT_NE(bar, nullptr);
            auto* value = bar->get_node_as<Label>("ValueLabel");
            auto* fill = bar->get_node_as<Control>("HpProgress");
            ASSERT_TRUE(value && fill);
            const Array shown = card->get_meta("battle_hp_display").as_array();
            std::string text = value->get_text();
            std::erase(text, '\n');
            EXPECT_EQ(text, ui::formatted_resource_value(shown.get_int(0)) + "/" +
                                ui::formatted_resource_value(shown.get_int(1)));
            if (value->get_theme_font_size() == bar->get_meta("value_font_size").as_int()) continue;
            ++grown;
            EXPECT_GE(value->get_global_rect().position.y, fill->get_global_rect().end().y - 0.5f)
                << side << " " << text << ": the figure lies over the fill";
        }
    EXPECT_GT(grown, 0) << "the battle opens far enough out that the figures grow";
}

TEST_F(BattleDialogTest, ABossDrawnSmallShowsNoEmptyRealmBadge) {
    Dict run = make_run(3, 1);
    Dict boss = battle::side_team(run, "enemy").get_dict(0);
    boss.set("xuhai_boss", true);
    boss.set("boss_art_index", 2);
    boss.set("name", "负甲旋龟");
    run.set("player_uses_formation", true);
    FormationBattleField* field = nullptr;
    ASSERT_NO_FATAL_FAILURE(open_field(run, field));
    ASSERT_EQ(field->cards("enemy").size(), 1u);
    Control* tpl = battle_role_template_card(field->cards("enemy").at(0));
    ASSERT_NE(tpl, nullptr);
    auto* badge = tpl->get_node_as<Control>("CharacterPreview/RealmTag");
    auto* realm = tpl->get_node_as<Label>("CharacterPreview/LevelBadge");
    ASSERT_TRUE(badge && realm);
    ASSERT_TRUE(realm->is_visible_in_tree());
    EXPECT_FALSE(realm->get_text().empty());
    // The realm reads in its badge, or, grown and hanging under the card, without the badge
    // left behind as an empty plate.
    const Rect2 words = realm->get_global_rect();
    const Rect2 plate = badge->get_global_rect();
    const bool inside = plate.grow(2.0f).has_point(words.center());
    EXPECT_TRUE(inside || !badge->is_visible_in_tree()) << realm->get_text();
}

// A flight that loses its target three times in a row on a living foe still deals the hit;
// the misses count again from nought after it.
TEST_F(BattleDialogTest, ThreeMissesInARowStillDealTheHit) {
    Dict run = make_run(1, 1);
    Dict enemy = battle::side_team(run, "enemy").get_dict(0);
    enemy.set("hp", 50000);
    enemy.set("max_hp", 50000);
    open(run);
    auto s = current_battle_session(game());
    ASSERT_TRUE(s);
    Dict stats = battle::SectBattleSystem::battle_stats(run);
    for (int tick = 0; tick < 3000 && stats.get_int("player_artifact_hit_count") < 3; ++tick) {
        // The foe's card reads as fallen to every flight, though the foe lives.
        if (FormationBattleField* field = s->ui.battle_field.get())
            set_battle_role_card_defeated(field->cards("enemy").at(0), true);
        step(1.0 / 60.0, 1.0 / 60.0);
        stats = battle::SectBattleSystem::battle_stats(run);
    }
    const int64_t hits = stats.get_int("player_artifact_hit_count");
    ASSERT_GE(hits, 3);
    EXPECT_EQ(stats.get_int("player_artifact_miss_count"), 3 * hits);
    EXPECT_EQ(stats.get_int("artifact_guidance_recovery_count"), hits);
    EXPECT_EQ(run.get_string("last_artifact_miss_reason"), "target_lost");
    EXPECT_LT(enemy.get_int("hp"), 50000) << "the hits were dealt";
}

// The cast that fells the last foe ends the battle: its artifact does not fly home but
// fades where it is, and the caster's cooldown still starts.
TEST_F(BattleDialogTest, TheLastFoesFallEndsTheCastWhereItIs) {
    Dict run = make_run(1, 1);
    Dict enemy = battle::side_team(run, "enemy").get_dict(0);
    enemy.set("hp", 1);
    enemy.set("max_hp", 1);
    Dict player = battle::side_team(run, "player").get_dict(0);
    open(run);
    auto s = current_battle_session(game());
    ASSERT_TRUE(s);
    auto artifacts = [&] {
        std::vector<BattleArtifact*> out;
        if (Control* layer = s->ui.effects_layer.get())
            for (Node* n : layer->find_children("BattleArtifact"))
                if (auto* a = dynamic_cast<BattleArtifact*>(n)) out.push_back(a);
        return out;
    };
    int tick = 0;
    for (; tick < 3000 && battle::fighter_alive(enemy); ++tick) step(1.0 / 60.0, 1.0 / 60.0);
    ASSERT_FALSE(battle::fighter_alive(enemy));
    EXPECT_TRUE(run.get_bool("battle_cancelled"));
    FormationBattleField* field = s->ui.battle_field.get();
    ASSERT_NE(field, nullptr);
    const Vec2d home = field->anchor_of(player);
    std::vector<BattleArtifact*> left = artifacts();
    ASSERT_EQ(left.size(), 1u);
    const double at_kill = (left[0]->body.center - home).length();
    WeakRef<BattleArtifact> artifact = left[0]->weak_ref<BattleArtifact>();
    for (int i = 0; i < 90 && artifact.valid(); ++i) {
        EXPECT_GE((artifact.get()->body.center - home).length(), at_kill - 40.0)
            << "no flight home";
        step(1.0 / 60.0, 1.0 / 60.0);
    }
    EXPECT_FALSE(artifact.valid()) << "faded and freed";
    EXPECT_TRUE(player.get_bool("artifact_cooldown_waiting_for_launch"));
    EXPECT_GT(player.get_float("next_ready_time"),
              player.get_float("artifact_cooldown_start_time"));
}

// Equal speeds: the player strikes first in odd rounds and second in even ones; each strike
// lunges towards the foe by at most 52; after round 120 with both standing the score decides.
TEST_F(BattleDialogTest, DuelAlternatesItsOrderLungesAndStopsAfterRound120) {
    Dict run = make_run(1, 1);
    for (const char* side : {"player", "enemy"}) {
        Dict f = battle::side_team(run, side).get_dict(0);
        f.set("hp", 50000);
        f.set("max_hp", 50000);
        f.set("speed", 10);
    }
    run.set("use_direct_battle_loop", true);
    open(run);
    auto s = current_battle_session(game());
    ASSERT_TRUE(s);
    Dict player = battle::side_team(run, "player").get_dict(0);
    Dict enemy = battle::side_team(run, "enemy").get_dict(0);
    auto turns = [&] { return battle::SectBattleSystem::battle_stats(run).get_int("turn_count"); };
    std::string strikers;
    Vector2 rest, foe;
    float reach = 0;
    int64_t hp_p = player.get_int("hp"), hp_e = enemy.get_int("hp");
    int64_t seen = 0, last_hp_p = 0, last_hp_e = 0;
    for (int tick = 0; tick < 20000 && !decided(run); ++tick) {
        FormationBattleField* field = s->ui.battle_field.get();
        ASSERT_NE(field, nullptr);
        Control* mine = field->cards("player").at(0);
        if (turns() == 0) {
            rest = mine->get_position();
            foe = field->cards("enemy").at(0)->get_position();
        }
        step(1.0 / 60.0, 1.0 / 60.0);
        if (turns() == 1) reach = std::max(reach, (mine->get_position() - rest).length());
        if (turns() != seen) {
            seen = turns();
            if (strikers.size() < 8)
                strikers += enemy.get_int("hp") < hp_e    ? 'P'
                            : player.get_int("hp") < hp_p ? 'E'
                                                          : '?';
            if (seen == 4) run.set("battle_speed", 3.0);
        }
        hp_p = player.get_int("hp");
        hp_e = enemy.get_int("hp");
        if (!decided(run)) {
            last_hp_p = hp_p;
            last_hp_e = hp_e;
        }
    }
    EXPECT_EQ(strikers, "PEEPPEEP");
    const float distance = (foe - rest).length();
    EXPECT_NEAR(reach, std::min(52.0f, 0.18f * distance), 0.5f) << distance;
    ASSERT_TRUE(decided(run));
    EXPECT_EQ(turns(), 240) << "two strikes a round, 120 rounds";
    EXPECT_GT(last_hp_p, 0);
    EXPECT_GT(last_hp_e, 0);
    EXPECT_EQ(run.get_dict("battle_result").get_bool("win"), last_hp_p >= last_hp_e)
        << last_hp_p << " : " << last_hp_e;
}

}  // namespace
}  // namespace veltmar::battle_view
