// The ranking in a running game: the button and its gate, the dialog's scopes, renders and
// offsets, a world person's read-only detail kept current and closed when it leaves the
// board, a claim that pays or keeps the reward when its save fails, the portraits' caches
// and warm-up, an old save's world made behind the loading screen, and a restart.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <algorithm>

#include "engine/headless_driver.h"
#include "engine/render/texture.h"
#include "game/game_host_fixture.h"
#include "shell/game_host.h"
#include "shell/host_persistence.h"
#include "tianji/tianji_dialog.h"
#include "tianji/tianji_dialog_rules.h"
#include "tianji/tianji_module.h"
#include "tianji/tianji_portrait.h"
#include "tianji/tianji_rank_list.h"
#include "tianji/tianji_system_rules.h"
#include "ui/node_util.h"

namespace veltmar::tianji {
namespace {

class TianjiDialogTest : public game_test::GameHostFixture {
  protected:
    TianjiDialogTest() : GameHostFixture("tianji") {
        found_sect();
        // The game's own clock stands still: the tests move the calendar themselves.
        game().set_user_time_paused(true);
    }
    Dict& state() { return host().roster.state; }
    TianjiSystem* system() { return tianji_fields(host()).live_system(); }
    Dict world() { return state().get_dict("tianji"); }
    TianjiDialog* dialog() { return tianji_dialog(game()); }
    void tap(const std::string& path) {
        std::string why;
        ASSERT_TRUE(session->tap_path(path, why)) << why;
    }
    TianjiDialog* open() {
        open_all_features();
        session->frames(3);
        tap("TianjiButton");
        session->frames(20);
        return dialog();
    }
    // Runs frames until the world stands at the game's month.
    void follow_world() {
        // Bounded far above need: the months are made a time budget a frame, so a slow machine
        // takes many more frames than a fast one.
        for (int i = 0; i < 1000000 && world().get_int("month") < TianjiSystem::month_of(state());
             ++i)
            session->frames(1);
    }
    void next_month() {
        const int64_t m = TianjiSystem::month_of(state()) + 1;
        state().set("year", m / 12);
        state().set("month", m % 12 + 1);
        follow_world();
    }
};

TEST_F(TianjiDialogTest, ANewGamesWorldIsPublishedAndTheButtonOpensTheRanking) {
    ASSERT_NE(system(), nullptr);
    EXPECT_EQ(world().get_int("version"), 11);
    EXPECT_EQ(world().get_array("sects").size(), 49u);
    EXPECT_EQ(world().get_int("month"), 0);
    EXPECT_EQ(world().get_int("anchor"), 0);
    // Locked until its month: the opener refuses with the lock tip.
    session->frames(3);
    EXPECT_EQ(open_tianji_dialog(game()), nullptr);
    EXPECT_EQ(game().dialogs().depth(), 0);
    TianjiDialog* d = open();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(game().dialogs().depth(), 1);
    EXPECT_EQ(d->get_size(), TIANJI_DIALOG_SIZE);
    EXPECT_EQ(d->get_meta("dialog_kind").as_string(), "tianji");
    EXPECT_TRUE(session->visible_text_contains("宗内排行"));
    EXPECT_TRUE(session->visible_text_contains("世界排行"));
    // One at a time.
    EXPECT_EQ(open_tianji_dialog(game()), nullptr);
    EXPECT_EQ(dialog(), d);
    // The world scope has three boards of thirty.
    tap("TianjiDialog/Page/Scope1");
    session->frames(2);
    EXPECT_TRUE(d->world_page());
    for (int b = 0; b < 3; ++b) {
        tap("TianjiDialog/Page/Category" + std::to_string(b));
        session->frames(2);
        ASSERT_NE(d->list(), nullptr);
        EXPECT_EQ(d->list()->entry_count(), 30u) << b;
        EXPECT_EQ(d->list()->content()->get_child_count(), 8) << b;  // seven rows and one more
    }
    game().handle_back_request();
    session->frames(30);
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(game().dialogs().depth(), 0);
}

// The sect board cuts its icons from a 1600 x 800 sheet (5 MB): the open ranking holds it,
// the closed one leaves it to the shared cache's budget (the system's art cache kept it for
// the whole game, the warm-up loading it before the ranking ever opened).
TEST_F(TianjiDialogTest, TheSectIconSheetIsHeldOnlyWhileTheRankingIsOpen) {
    const std::string sheet = std::string(RANKING_ART_FOLDER) + SECT_ICON_SHEET + ".png";
    // Its holders beside the shared cache.
    auto held = [&] {
        TextureRef t = texture_cache().peek(sheet);
        return t ? t.use_count() - 2 : 0;
    };
    open_all_features();
    session->frames(3 + static_cast<int>(ranking_art_paths().size()) + 10);
    EXPECT_EQ(held(), 0) << "the warm-up leaves it alone";
    TianjiDialog* d = open();
    ASSERT_NE(d, nullptr);
    EXPECT_GT(held(), 0) << "asked for at the opening, to decode before a sect board";
    tap("TianjiDialog/Page/Scope1");
    session->frames(2);
    tap("TianjiDialog/Page/Category0");
    session->frames(2);
    ASSERT_NE(d->list(), nullptr);
    auto* icon = dynamic_cast<TextureRect*>(d->list()->content()->find_child("SectIcon", true));
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(icon->texture, nullptr);
    EXPECT_EQ(icon->texture->size(), Vector2(160, 160)) << "a cell of the sheet's ten by five";
    game().handle_back_request();
    session->frames(30);
    ASSERT_EQ(dialog(), nullptr);
    EXPECT_EQ(held(), 0);
    EXPECT_FALSE(visuals_of(*system()).ui_textures.count(sheet));
}

TEST_F(TianjiDialogTest, RendersAreCoalescedAndOffsetsKeptPerPage) {
    TianjiDialog* d = open();
    ASSERT_NE(d, nullptr);
    d->select_scope(true);
    const int before = d->renders();
    d->request_render();
    d->request_render();
    d->select_board(1);
    session->frames(1);
    EXPECT_EQ(d->renders(), before + 1);
    d->list()->scroll_to(500);
    d->select_board(2);
    session->frames(1);
    EXPECT_EQ(d->list()->offset(), 0.0f);
    d->select_board(1);
    session->frames(1);
    EXPECT_EQ(d->list()->offset(), 500.0f);
    d->select_scope(false);
    session->frames(1);
    d->select_scope(true);
    session->frames(1);
    EXPECT_EQ(d->list()->offset(), 500.0f);
    // A restored offset past the end is clamped.
    d->list()->scroll_to(99999);
    EXPECT_EQ(d->list()->offset(), d->list()->max_offset());
    EXPECT_EQ(d->list()->max_offset(), 2116.0f);
}

TEST_F(TianjiDialogTest, AWorldPersonOpensReadOnlyFollowsTheMonthsAndLeavesWhenItDies) {
    TianjiDialog* d = open();
    ASSERT_NE(d, nullptr);
    d->select_scope(true);
    d->select_board(1);
    session->frames(2);
    const Dict entry = system()->monthly_world("person").get_dict(0);
    d->open_person(entry);
    session->frames(20);
    auto* detail = dynamic_cast<Control*>(game().dialogs().dialog("character_dialog"));
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(d->detail_id(), entry.get_dict("actor").get_string("id"));
    EXPECT_EQ(detail->get_meta("tianji_affiliation").as_string(),
              system()->person_for(entry.get_dict("actor"), false).get_string("tianji_sect"));
    // Both post labels of the detail read the world sect's name (or 散修), in place of the
    // person's post; a refresh for a new world month keeps them so.
    const std::string affiliation =
        system()->person_for(entry.get_dict("actor"), false).get_string("tianji_sect");
    auto expect_affiliation = [&](const char* when) {
        for (const char* post : {"PostValue", "PostMiddleValue"}) {
            auto* l = dynamic_cast<Label*>(
                detail->get_node(std::string("CharacterDetailContent/AttributePage/") + post));
            ASSERT_NE(l, nullptr) << when << " " << post;
            EXPECT_EQ(l->get_text(), affiliation) << when << " " << post;
            EXPECT_FALSE(l->get_text().empty()) << when << " " << post;
        }
    };
    expect_affiliation("opened");
    // A second tap while the detail is open does nothing.
    d->open_person(system()->monthly_world("person").get_dict(1));
    EXPECT_EQ(game().dialogs().dialog("character_dialog"), detail);
    // The world moves on under the dialog; the detail follows it.
    next_month();
    session->frames(40);
    EXPECT_EQ(game().dialogs().dialog("character_dialog"), detail);
    expect_affiliation("a month on");
    // Its holder dies: the detail closes with the tip.
    for (const Value& v : world().get_array("actors")) {
        Dict a = v.as_dict();
        if (a.get_string("id") == d->detail_id())
            a.set("age_months", a.get_int("lifespan_months") + 2400);
    }
    next_month();
    session->frames(60);
    EXPECT_EQ(game().dialogs().dialog("character_dialog"), nullptr);
    const auto& tips = game().shown_tips();
    EXPECT_NE(std::find(tips.begin(), tips.end(), LEFT_BOARD_TIP), tips.end());
    EXPECT_TRUE(d->detail_id().empty());
}

TEST_F(TianjiDialogTest, AClaimPaysOnceAndAFailedSaveKeepsTheRewardWithItsTip) {
    TianjiDialog* d = open();
    ASSERT_NE(d, nullptr);
    state().set("aptitude_jade", 7);
    state().set("funds", 100);
    world().get_dict("pending").set(
        "sect", Dict{{"rewards", Dict{{"funds", 42000}, {"aptitude_jade", 300}}},
                     {"cycles", 2},
                     {"rank", 4},
                     {"name", ""}});
    d->select_scope(true);
    d->select_board(0);
    session->frames(2);
    EXPECT_TRUE(session->visible_text_contains("本宗最佳第4名 · 待领取 · 累计2期"));
    auto store = std::move(host().persistence.protected_save);
    tap("TianjiDialog/Page/ClaimButton");
    frames_until_saved();
    EXPECT_EQ(state().get_int("aptitude_jade"), 7);
    EXPECT_EQ(state().get_int("funds"), 100);
    EXPECT_TRUE(world().get_dict("pending").has("sect"));
    const auto& tips = game().shown_tips();
    EXPECT_NE(std::find(tips.begin(), tips.end(), CLAIM_FAILED_TIP), tips.end());
    auto* button = dynamic_cast<BaseButton*>(dialog()->find_child("ClaimButton", true));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->is_disabled());  // offered again
    host().persistence.protected_save = std::move(store);
    tap("TianjiDialog/Page/ClaimButton");
    frames_until_saved();
    EXPECT_EQ(state().get_int("aptitude_jade"), 307);
    EXPECT_EQ(state().get_int("funds"), 42100);
    EXPECT_FALSE(world().get_dict("pending").has("sect"));
    // Paid once, and kept across a reload.
    session->start(true);
    session->run_until_loaded();
    EXPECT_EQ(host().roster.state.get_int("aptitude_jade"), 307);
    EXPECT_FALSE(host().roster.state.get_dict("tianji").get_dict("pending").has("sect"));
}

TEST_F(TianjiDialogTest, TheWorldFollowsTheGameAndSettlesEveryTenYears) {
    for (int m = 1; m <= 3; ++m) next_month();
    EXPECT_EQ(world().get_int("month"), 3);
    state().set("year", 10);
    state().set("month", 1);
    follow_world();
    EXPECT_EQ(world().get_int("month"), 120);
    EXPECT_EQ(world().get_int("settled"), 1);
    EXPECT_EQ(system()->next_settlement_month(), 240);
    // The monthly cultivation reports the leader's experience.
    EXPECT_TRUE(world().get_dict("own_gain").empty());
    host().sect_host.apply_monthly_cultivation(host().roster.leader, 40);
    EXPECT_EQ(world().get_dict("own_gain").get_int("1"), 40);
}

TEST_F(TianjiDialogTest, PortraitsShareTheirSmoothedCopiesAndFocusAndTheWarmUpRunsOnce) {
    session->frames(400);
    ASSERT_NE(system(), nullptr);
    // Each portrait waits for its pictures, which decode on workers as fast as they go.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (system()->ui_warming && std::chrono::steady_clock::now() < give_up) {
        session->frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(system()->ui_warmed);
    EXPECT_FALSE(system()->ui_warming);
    TianjiVisuals& v = visuals_of(*system());
    for (const std::string& path : ranking_art_paths())
        EXPECT_TRUE(v.ui_textures.count(path)) << path;
    // Two rows of one portrait share the copy and the focus; each layer has its own texture.
    const Dict person = system()->person_for(world().get_array("actors").get_dict(3), true);
    auto a = make_ranking_portrait(v, person);
    auto b = make_ranking_portrait(v, person);
    smooth_portrait(v, a.get());
    smooth_portrait(v, b.get());
    const size_t copies = v.portrait_mipmaps.size();
    focus_portrait(v, a.get());
    focus_portrait(v, b.get());
    EXPECT_EQ(v.portrait_mipmaps.size(), copies);
    auto* ma = dynamic_cast<TextureRect*>(a->find_child("AvatarMask", true));
    auto* mb = dynamic_cast<TextureRect*>(b->find_child("AvatarMask", true));
    ASSERT_TRUE(ma && mb && ma->texture && mb->texture);
    EXPECT_EQ(ma->texture, mb->texture);
    EXPECT_EQ(a->get_size(), RANKING_PORTRAIT_SIZE);
    // A warmed system never warms again.
    warm_visuals(game(), system());
    EXPECT_FALSE(system()->ui_warming);
}

// A ranked person whose record names no portrait (an older member, a stand-in) shows the
// gender's, as a role card does, not an empty frame.
TEST_F(TianjiDialogTest, ARankedPersonWithoutAPortraitShowsTheGendersFace) {
    TianjiVisuals& v = visuals_of(*system());
    for (const char* gender : {"男", "女"}) {
        auto card = make_ranking_portrait(v, Dict{{"name", "林青"}, {"gender", gender}});
        auto* face = dynamic_cast<TextureRect*>(card->find_child("AvatarMask", true));
        ASSERT_NE(face, nullptr);
        EXPECT_NE(face->texture, nullptr) << gender;
    }
}

TEST(TianjiPortraitFocus, TheHeadBandFramesThePortrait) {
    // No used pixels: the default focus.
    Image empty = Image::create(100, 100);
    EXPECT_EQ(measure_head_focus(empty), Vector2(0.5f, 0.28f));
    // A figure standing right of centre: the head band's mean column.
    Image figure = Image::create(100, 100);
    for (int y = 10; y < 90; ++y)
        for (int x = 60; x < 80; ++x) figure.pixel(x, y)[3] = 255;
    const Vector2 f = measure_head_focus(figure);
    EXPECT_NEAR(f.x, 0.69f, 0.02f);
    EXPECT_NEAR(f.y, (10 + 80 * 0.27f) / 100.0f, 0.005f);
    // Used pixels, none solid in the head band: the centre, not the picture's left edge.
    Image faint = Image::create(100, 100);
    for (int y = 10; y < 90; ++y)
        for (int x = 20; x < 60; ++x) faint.pixel(x, y)[3] = y < 40 ? 60 : 255;
    EXPECT_EQ(measure_head_focus(faint).x, 0.5f);
    // The smoothed copy is half the size; a picture without pixels has none.
    EXPECT_EQ(smoothed_copy(nullptr), nullptr);
    TextureRef t = Texture::create(figure, "figure");
    TextureRef half = smoothed_copy(t);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->width(), 50);
    EXPECT_EQ(half->height(), 50);
    EXPECT_NE(half->name(), t->name());
}

// A save from before the ranking (no world in it), or one whose world lost its list of
// persons: the world is made behind the loading screen.
TEST_F(TianjiDialogTest, AnOldSaveWithoutAWorldGetsItBehindTheLoadingScreen) {
    const std::string sect = state().get_string("sect_name");
    const Dict intact = state().get_dict("tianji").duplicate(true);
    ASSERT_GT(intact.get_array("actors").size(), 800u);
    struct Case {
        const char* what;
        Value actors;  // null: no world at all
    };
    const Case cases[] = {{"no world", Value()},
                          {"persons not a list", Value("actors")},
                          {"persons an empty list", Value(Array())}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dict world;
        if (!c.actors.is_null()) {
            world = intact.duplicate(true);
            world.set("actors", c.actors);
        }
        state().set("tianji", world);
        tianji_fields(host()).drop_systems();
        ASSERT_TRUE(shell::save_game(host()));
        session->start(true);
        int world_frames = 0;
        // The driver's own frames, the loading's work not finished ahead of each.
        session->driver().set_settle({});
        for (int i = 0; i < 1000000 && host().screen_mode == ScreenMode::LOADING; ++i) {
            if (game().loading().status().name == LOADING_WORLD_TASK) ++world_frames;
            session->driver().frame();
        }
        EXPECT_GT(world_frames, 1);  // in budgeted steps, not one frame
        ASSERT_EQ(host().screen_mode, ScreenMode::MAIN);
        const Dict made = host().roster.state.get_dict("tianji");
        EXPECT_EQ(made.get_int("version"), 11);
        EXPECT_EQ(made.get_array("sects").size(), 49u);
        // About 900 when made; the months it catches up take some, by the seed the start drew.
        const size_t persons = made.get_array("actors").size();
        EXPECT_GT(persons, 800u);
        EXPECT_EQ(made.get_int("anchor"), TianjiSystem::month_of(host().roster.state));
        TianjiSystem* live = tianji_fields(host()).live_system();
        ASSERT_NE(live, nullptr);
        EXPECT_FALSE(live->ensure());    // current: nothing rebuilt at the main screen
        EXPECT_FALSE(live->needs_save);  // saved once shown
        // Kept: a reload finds the same world.
        const int64_t seed = made.get_int("seed");
        session->start(true);
        session->run_until_loaded();
        EXPECT_EQ(host().roster.state.get_dict("tianji").get_int("seed"), seed);
        EXPECT_EQ(host().roster.state.get_dict("tianji").get_array("actors").size(), persons);
        EXPECT_EQ(host().roster.state.get_string("sect_name"), sect);
    }
}

TEST_F(TianjiDialogTest, ARestartDropsBothWorlds) {
    ASSERT_NE(system(), nullptr);
    ASSERT_TRUE(game().delete_save_and_restart());
    EXPECT_EQ(tianji_fields(host()).live_system(), nullptr);
    EXPECT_EQ(host().screen_mode, ScreenMode::NAME_SECT);
    // The naming screen prepares a new world; starting founds the sect on it.
    session->frames(200);
    game().start_game();
    session->settle();  // however long the world still takes here
    session->frames(5);
    ASSERT_EQ(host().screen_mode, ScreenMode::MAIN);
    ASSERT_NE(system(), nullptr);
    EXPECT_EQ(world().get_int("version"), 11);
    EXPECT_EQ(world().get_int("month"), 0);
}

}  // namespace
}  // namespace veltmar::tianji
