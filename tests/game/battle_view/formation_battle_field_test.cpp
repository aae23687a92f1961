// The battle field in a headless engine: cards on their seats, artifacts that fly the same
// at every frame rate, the strike feedback, and a capture of a field mid-flight.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "battle_view/battle_avatar_card.h"
#include "battle_view/battle_bar.h"
#include "battle_view/battle_camera.h"
#include "battle_view/damage_digit_effect.h"
#include "battle_view/formation_battle_field.h"
#include "engine/coroutine.h"
#include "engine/effects/canvas_effects.h"
#include "engine/headless_driver.h"
#include "engine/render/asset_path.h"
#include "engine/render/font.h"
#include "platform/folders.h"
#include "ui/role_card_placement.h"
#include "ui/settlement_host.h"
#include "ui/ui_effects.h"
#include "ui/ui_textures.h"

namespace veltmar::battle_view {
namespace {

// A fighter with the keys these tests need. Each one starts at 800 of 1000 HP, so a bar begins at
// 0.8 and a drop can be told from a full bar. The id joins side and index, as in "enemy_0", and
// must stay unique within a run.
Dict field_fighter(const std::string& side, int index, int64_t registry) {
    return Dict{{"id", side + "_" + std::to_string(index)},
                {"side", side},
                {"index", index},
                {"name", side == "enemy" ? "敌修" : "门人"},
                {"registry_no", registry},
                {"member_post", "外门弟子"},
                {"hp", 800},
                {"max_hp", 1000},
                {"alive", true},
                {"age_months", 240}};
}

// Every call builds fresh fighters, so one test's changes never reach another. Dict and Array act
// as shared handles: a test can set a value on a fighter after setup and the field sees it at its
// next refresh. Players get registry numbers from 2 upwards, while enemies all carry -1.
Dict field_run(int players, int enemies) {
    Array p, e;
    for (int i = 0; i < players; ++i) p.push_back(field_fighter("player", i, 2 + i));
    for (int i = 0; i < enemies; ++i) e.push_back(field_fighter("enemy", i, -1));
    return Dict{{"formation_id", "formation_02"},
                {"enemy_formation_tier", 3},
                {"battle_speed", 1},
                {"player_team", p},
                {"enemy_team", e}};
}

class BattleFieldTest : public ::testing::Test {
  protected:
    // The step is the length of one driver frame in seconds, so at the default 1/60 a call to
    // frame(3) moves the tree on by 0.05 s. The Null renderer is enough for tests that read only
    // node state; a test that needs pixels passes another kind.
    explicit BattleFieldTest(double step = 1.0 / 60.0, RendererKind kind = RendererKind::Null)
        : driver(HeadlessOptions{kind, 750, 1334, step}) {
        // The override outlives the fixture object, so the destructor has to hand it back as
        // nullopt; otherwise tests that run later in the same process would inherit the forced
        // setting.
        ui::set_ui_effects_override(false);
        // This has to be set before a test asks for art, because textures are looked up by name
        // under this root.
        set_asset_root(platform::packaged_dir());
        // Formation slots are cached outside the field, so each test starts from an empty cache
        // rather than from what an earlier test left there.
        reset_formation_slot_cache();
    }
    ~BattleFieldTest() override { ui::set_ui_effects_override(std::nullopt); }

    // Puts a field into the tree, sets it up and runs one frame, so positions can be read as soon
    // as this returns. The raw pointer is taken before the move because the tree owns the field
    // from then on. Setup also writes seat positions into the fighters of the run passed in, which
    // the tests read back.
    FormationBattleField* build(Dict run) {
        auto f = std::make_unique<FormationBattleField>();
        field = f.get();
        driver.tree().root()->add_child(std::move(f));
        field->setup(host, run);
        driver.frame();
        return field;
    }

    HeadlessDriver driver;
    ui::SettlementHost host;
    // A borrowed pointer, null until build() has run. The driver's tree owns the object, so it
    // must never be deleted here.
    FormationBattleField* field = nullptr;
};

// The battle view's widget makers: a button showing one art in every state, stretched and
// never focused; a label with the battle's colours; an art's own size, or the fallback.
TEST_F(BattleFieldTest, TheBattleViewsWidgetMakers) {
    const std::string start = "battle_role_hp_frame";
    TextureRef art = ui::ui_texture(start);
    // Stops the test here if the art is not found: the checks below would compare null with null,
    // and art->size() would dereference it.
    ASSERT_TRUE(art);
    auto button = make_battle_texture_button(start, {10, 20}, {300, 40});
    EXPECT_EQ(button->texture_normal, art);
    EXPECT_EQ(button->texture_hover, art);
    EXPECT_EQ(button->texture_pressed, art);
    EXPECT_EQ(button->stretch_mode, StretchMode::Scale);
    EXPECT_TRUE(button->ignore_texture_size);
    EXPECT_EQ(button->focus_mode, FocusMode::None);
    EXPECT_EQ(button->get_rect(), Rect2(10, 20, 300, 40));
    EXPECT_EQ(battle_texture_original_size(start, {1, 1}), art->size());
    // An unknown name must give back the caller's own fallback size, here 64 x 32, so a layout
    // keeps its shape when an art is absent.
    EXPECT_EQ(battle_texture_original_size("battle_no_such_art", {64, 32}), Vector2(64, 32))
        << "not the stand-in panel's size";
    Control parent;
    Label* label = add_battle_label(&parent, "第1回合", {5, 6}, {200, 50}, 30);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->get_parent(), &parent);
    EXPECT_EQ(label->get_rect(), Rect2(5, 6, 200, 50));
    EXPECT_EQ(label->get_theme_font_size(), 30);
    EXPECT_EQ(label->get_theme_color("font_color"), Color::from_html("#fff4c8"));
    EXPECT_EQ(label->get_theme_color("font_outline_color"), Color::from_html("#1b1a17"));
    EXPECT_EQ(label->get_theme_constant("outline_size"), 4);
    EXPECT_EQ(label->horizontal_alignment, HAlign::Center);
    EXPECT_EQ(label->vertical_alignment, VAlign::Center);
    EXPECT_TRUE(label->clip_text);
    // Without a parent there is nobody to own the label, so the maker returns null instead of a
    // label that would leak.
    EXPECT_EQ(add_battle_label(nullptr, "x", {}, {1, 1}, 10), nullptr);
    // Pictures: a keyed one nearest filtered at exactly its size, keeping the stretch mode it
    // was given; a formation art linear filtered over its rectangle; both ignore input.
    auto pic = make_battle_texture_rect(start, {3, 4}, {90, 20}, StretchMode::KeepAspectCentered);
    EXPECT_EQ(pic->texture, art);
    EXPECT_EQ(pic->filter, TextureFilter::Nearest);
    EXPECT_EQ(pic->stretch_mode, StretchMode::KeepAspectCentered);
    EXPECT_EQ(pic->mouse_filter, MouseFilter::Ignore);
    EXPECT_EQ(pic->get_rect(), Rect2(3, 4, 90, 20));
    auto bare = make_battle_texture_rect("battle_no_such_art", {0, 0}, {40, 30});
    EXPECT_EQ(bare->get_size(), Vector2(40, 30)) << "without art it is just sized";
    auto formation = make_battle_formation_texture_rect("battle_formation_03", {10, 20, 300, 310});
    EXPECT_EQ(formation->texture, ui::ui_texture("battle_formation_03"));
    EXPECT_EQ(formation->filter, TextureFilter::Linear);
    EXPECT_EQ(formation->mouse_filter, MouseFilter::Ignore);
    EXPECT_EQ(formation->get_rect(), Rect2(10, 20, 300, 310));
    Control tree;
    auto* inner =
        tree.add_child(std::make_unique<Control>())->add_child(std::make_unique<Button>());
    // The button sits two levels down, so the check on it fails if the walk stops at the direct
    // children.
    disable_control_mouse_recursive(&tree);
    EXPECT_EQ(tree.mouse_filter, MouseFilter::Ignore);
    EXPECT_EQ(inner->mouse_filter, MouseFilter::Ignore);
}

// Six against ten is the crowded case, where the seats lie closest together. The run built here
// carries no positions; the ones compared below were written into its fighters by setup.
TEST_F(BattleFieldTest, CardsStandOnTheirSeatsInsideTheCanvasWithoutOverlap) {
    Dict run = field_run(6, 10);
    build(run);
    Rect2 canvas(0, 0, 750, 1334);
    for (const std::string side : {"player", "enemy"}) {
        Array team = run.get_array(side + "_team");
        std::vector<Control*> cards = field->cards(side);
        ASSERT_EQ(cards.size(), team.size()) << side;
        std::vector<Rect2> taken;
        for (size_t i = 0; i < cards.size(); ++i) {
            Dict f = team.get_dict(static_cast<int64_t>(i));
            Vector2 seat = record_point(f.get("formation_position"));
            Vector2 hit = record_point(f.get("formation_hit_position"));
            // The seat and the point where strikes land must coincide, since artifacts and numbers
            // aim at the hit position while the card is placed by its seat.
            EXPECT_NEAR(seat.x, hit.x, 0.01) << side << i << ": the visible centre is on the seat";
            EXPECT_NEAR(seat.y, hit.y, 0.01) << side << i;
            EXPECT_EQ(field->card_for_fighter(f), cards[i]);
            Rect2 on_screen = cards[i]->get_global_rect();
            EXPECT_TRUE(canvas.has_point(on_screen.position) &&
                        on_screen.end().x <= canvas.end().x && on_screen.end().y <= canvas.end().y)
                << side << i << " leaves the canvas";
            // Cards may touch at their transparent margins; their art must not overlap.
            Rect2 core(on_screen.position + on_screen.size * 0.2f, on_screen.size * 0.6f);
            // The core leaves out a fifth of the card on every side: a card 100 wide at x 200 has
            // its core from 220 to 280, so its neighbour in the same row must stand at least 60
            // away. Cards are compared within their own side only, as the list starts empty for
            // each side.
            for (const Rect2& other : taken)
                EXPECT_FALSE(other.intersects(core)) << side << i << " overlaps";
            taken.push_back(core);
            EXPECT_NE(cards[i]->get_node("RoleHpBar"), nullptr);
        }
    }
    // The HP figure sits on its bar where its own size reads; grown to read at this zoom it
    // hangs under the bar, and the bar's fill shows whole above it.
    auto* bar = field->cards("player")[1]->get_node_as<Control>("RoleHpBar");
    auto* value = bar->get_node_as<Label>("ValueLabel");
    // The bar remembers its own font size in metadata, which tells the two layouts apart. An
    // unchanged size means the figure is centred on the bar; a changed one means it was grown, and
    // its top may then not rise above the lower edge of the fill. Half a pixel is allowed for
    // rounding.
    if (value->get_theme_font_size() == bar->get_meta("value_font_size").as_int()) {
        EXPECT_NEAR(value->get_global_rect().center().y, bar->get_global_rect().center().y, 0.5);
    } else {
        EXPECT_GE(value->get_global_rect().position.y,
                  bar->get_node_as<Control>("HpProgress")->get_global_rect().end().y - 0.5f);
    }
    // Searching backwards from position 0 can match only at the very start, so this tests a prefix
    // and leaves room for whatever the name adds after it.
    EXPECT_EQ(field->cards("player")[0]->get_name().rfind("FormationRoleCardCenter", 0), 0u);
    EXPECT_EQ(field->cards("player")[1]->get_name().rfind("FormationRoleCard", 0), 0u);
    // A fighter without an id is found by its index; an index outside the list finds nothing.
    EXPECT_EQ(field->card_for_fighter(Dict{{"side", "enemy"}, {"index", 2}}),
              field->cards("enemy")[2]);
    // The index is in neither list of ten, so the lookup must answer null instead of reading past
    // the end.
    EXPECT_EQ(field->card_for_fighter(Dict{{"side", "enemy"}, {"index", 40}}), nullptr);
}

TEST_F(BattleFieldTest, GrownWordsOfNeighbouringCardsNeverRunTogether) {
    Dict run = field_run(6, 10);
    build(run);
    // The words' drawn boxes (their text's width, not the label's), on the canvas.
    auto drawn_box = [](Label* l) {
        Transform2D t = l->get_global_transform();
        // The lengths of the two transformed axes are the scales along x and y, and stay right if
        // the label is turned. The smaller one is used for both directions: text 60 wide at font
        // size 20 under a scale of 0.5 gives a box of 30 x 10 around the label's centre.
        float s = std::min(std::hypot(t.x.x, t.x.y), std::hypot(t.y.x, t.y.y));
        Rect2 r = l->get_global_rect();
        float w = text_width(l->get_text(), l->text_style()) * s;
        float h = static_cast<float>(l->text_style().size) * s;
        return Rect2(r.center().x - w / 2, r.center().y - h / 2, w, h);
    };
    for (const std::string side : {"player", "enemy"}) {
        std::vector<Control*> cards = field->cards(side);
        for (const char* path : {"RoleHpBar/ValueLabel", "CharacterPreview/RoleLabel",
                                 "CharacterPreview/LevelBadge"}) {
            std::vector<Rect2> boxes;
            for (Control* card : cards) {
                Label* l = card->get_node_as<Label>(path);
                // The HP bar hangs on the card itself, but the preview's labels live in the
                // template card inside it, so a path that fails on the first is tried on the
                // second.
                if (!l) l = battle_role_template_card(card)->get_node_as<Label>(path);
                // A hidden label takes no room on the screen, so it cannot collide and is left
                // out.
                if (!l || !l->is_visible_in_tree()) continue;
                boxes.push_back(drawn_box(l));
            }
            // Each pair is tested once, and only among labels of the same kind on the same side.
            for (size_t i = 0; i < boxes.size(); ++i)
                for (size_t j = i + 1; j < boxes.size(); ++j)
                    EXPECT_FALSE(boxes[i].intersects(boxes[j]))
                        << side << " " << path << ": cards " << i << " and " << j;
        }
        // Crowded, a card keeps the person's name and the HP now.
        Control* tpl = battle_role_template_card(cards[1]);
        EXPECT_NE(tpl->get_node_as<Label>("CharacterPreview/RoleLabel")
                      ->get_text()
                      .find(side == "enemy" ? "敌修" : "门人"),
                  std::string::npos);
        std::string hp = cards[1]->get_node_as<Label>("RoleHpBar/ValueLabel")->get_text();
        std::erase(hp, '\n');  // a crowded figure breaks before its maximum
        EXPECT_EQ(hp, "800/1000");
    }
}

// Changes the run behind the field's back and expects refresh() to bring every part of the view up
// to date, then undoes the changes and expects the earlier look again.
TEST_F(BattleFieldTest, RefreshShowsHpDefeatAndBrokenShields) {
    Dict run = field_run(3, 3);
    // A maximum above zero with nothing left is a broken shield, which fades the player's
    // formation art to half. The enemy has no shield values at all, and that must not count as
    // broken: its art stays at full strength.
    run.set("player_shield_max", 500);
    run.set("player_shield_current", 0);
    build(run);
    Array team = run.get_array("player_team");
    Dict first = team.get_dict(0);
    first.set("hp", 0);
    first.set("alive", false);
    team.get_dict(1).set("hp", 300);
    field->refresh();
    Control* dead = field->cards("player")[0];
    EXPECT_TRUE(battle_role_card_defeated(dead));
    EXPECT_NEAR(dead->modulate.r, 0.58f, 1e-6);
    auto* bar = field->cards("player")[1]->get_node_as<DelayedBarPair>("RoleHpBar");
    ASSERT_NE(bar, nullptr);
    // The live part jumps at once to 300/1000 = 0.3, while the delayed strip still stands at the
    // 0.8 it had from 800/1000. The 1.3 s that follow must cover both its wait and its drain.
    EXPECT_NEAR(bar->state().live(), 0.3, 1e-9);
    EXPECT_NEAR(bar->state().delayed(), 0.8, 1e-9) << "the strip waits before it drains";
    driver.advance(1.3);
    EXPECT_NEAR(bar->state().delayed(), 0.3, 1e-9);
    // The whole figure "now/max", on two lines where the field is too crowded for one.
    auto* value = bar->get_node_as<Label>("ValueLabel");
    EXPECT_TRUE(value->get_text() == "300/1000" || value->get_text() == "300\n/1000")
        << value->get_text();
    EXPECT_FLOAT_EQ(field->formation_art("player")->modulate.a, 0.5f);
    EXPECT_FLOAT_EQ(field->formation_art("enemy")->modulate.a, 1.0f);
    // The run had no such key before. Refresh writes the time until which another shake for a
    // fallen player is held back, so this shows that the fall was noticed.
    EXPECT_GT(run.get_int("player_fall_shake_cooldown_until_ms", 0), 0);
    // An artifact home and cooling down darkens the card until it launches again.
    Dict second = team.get_dict(1);
    // With the start at 2.0, a duration of 4.0 and the clock at 3.0, a quarter of the cooldown has
    // passed. The ratio expected below is 0.245, slightly under that quarter.
    second.set("artifact_cooldown_start_time", 2.0);
    second.set("artifact_cooldown_duration", 4.0);
    second.set("artifact_cooldown_waiting_for_launch", true);
    run.set("battle_clock", 3.0);
    field->refresh();
    auto* mask = field->cards("player")[1]->find_child_as<Control>("ArtifactCooldownMask");
    ASSERT_NE(mask, nullptr);
    EXPECT_TRUE(mask->is_visible());
    EXPECT_NEAR(mask->get_meta("reveal_ratio").as_float(), 0.245, 1e-9);
    // The clock is still inside the cooldown, which runs from 2.0 to 6.0, so it is this flag alone
    // that takes the mask away.
    second.set("artifact_cooldown_waiting_for_launch", false);
    field->refresh();
    EXPECT_FALSE(mask->is_visible());
    // Alive again: the look comes off exactly.
    first.set("alive", true);
    // The HP is still 0 here. The defeated look follows the alive flag and not the HP, so turning
    // the flag back is enough to remove it.
    field->refresh();
    EXPECT_FALSE(battle_role_card_defeated(dead));
    EXPECT_EQ(dead->modulate, Color(1, 1, 1, 1));
}

TEST_F(BattleFieldTest, HitFeedbackPlaysAndCleansUp) {
    Dict run = field_run(2, 2);
    build(run);
    Dict target = run.get_array("enemy_team").get_dict(0);
    Control* card = field->cards("enemy")[0];
    Vector2 rest = card->get_position();
    field->play_hit(target, true, "会心 -1.23万", 1.0);
    // Three frames are 0.05 s, early enough to catch the card while it is displaced and the number
    // while it exists.
    driver.frame(3);
    EXPECT_NE(card->get_position(), rest) << "the card dents";
    EXPECT_NE(field->effects_layer()->find_child("BattleFloat", false), nullptr);
    // The layer counts critical hits in its metadata, so the test can tell that the critical
    // effect was chosen even after its node has gone.
    EXPECT_EQ(
        field->effects_layer()->get_meta("battle_hit_effect_critical_count", int64_t(0)).as_int(),
        1);
    // Longer than the dent, the hit effect and the number's 1.18 s together need, as they all
    // start at the same moment. Position and scale are compared exactly, because any remainder
    // would add up over many strikes.
    driver.advance(1.5);
    EXPECT_EQ(card->get_position(), rest);
    EXPECT_EQ(card->get_scale(), Vector2(1, 1));
    EXPECT_EQ(field->effects_layer()->find_child("BattleFloat", false), nullptr)
        << "the number frees itself";
    EXPECT_EQ(field->effects_layer()->find_child("BattleHitEffect*", false), nullptr);
}

// A number rises from 32 below its target into its place over 0.28 s, holds, and frees
// itself at 1.18 s; a dodge shows its badge instead, centred, and leaves at 1.42 s.
TEST_F(BattleFieldTest, FloatsRiseHoldAndLeaveOnTheirOwnClock) {
    Dict run = field_run(2, 2);
    build(run);
    Dict target = run.get_array("enemy_team").get_dict(0);
    Vector2 c = record_point(target.get("formation_hit_position"));
    Control* num = field->show_float(target, "-1.23万", false);
    ASSERT_NE(num, nullptr);
    // The six glyphs are 311.15 wide at their natural size and are drawn at 0.38, which makes
    // about 118.24.
    double width = 311.15 * 0.38;
    EXPECT_NEAR(num->get_size().x, width, 1e-3);
    EXPECT_EQ(num->get_size().y, 76);
    EXPECT_EQ(num->get_z_index(), 116);
    // The digits are centred on the hit position by their drawn height, 119 x 0.38 = 45.22, so
    // they rest 22.61 above it. The control's own height of 76 plays no part in that.
    Vector2 rest(static_cast<float>(c.x - width / 2), static_cast<float>(c.y - 119 * 0.38 / 2));
    EXPECT_NEAR(num->get_position().y, rest.y + 32, 1e-3) << "starts 32 lower";
    EXPECT_EQ(num->modulate.a, 0.0f);
    ASSERT_EQ(num->get_child_count(), 6) << "- 1 . 2 3 万";
    auto* first = dynamic_cast<TextureRect*>(num->get_child(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->filter, TextureFilter::Nearest);
    EXPECT_EQ(first->get_scale(), Vector2(0.38f, 0.38f));
    // The region is in the art's own pixels; the scale of 0.38 is applied on top of it when
    // drawing.
    EXPECT_EQ(first->region, Rect2(7, 0, 55, 119));

    Control* crit = field->show_float(target, "会心 -1.23万", true);
    ASSERT_NE(crit, nullptr);
    // A critical number is drawn larger, at 0.43, and adds 68 for the burst: 133.79 + 68 = 201.79.
    // The first digit therefore starts at x 68, still over the burst, which reaches from -20 to
    // 134.
    EXPECT_NEAR(crit->get_size().x, 311.15 * 0.43 + 68, 1e-3);
    auto* burst = crit->get_node_as<Control>("CritBurst");
    ASSERT_NE(burst, nullptr);
    // Children are drawn in order, so the burst has to be the first child to stay beneath the
    // digits.
    EXPECT_EQ(crit->get_child(0), burst) << "the burst is behind the digits";
    EXPECT_EQ(burst->get_rect(), Rect2(-20, -20, 154, 100));
    EXPECT_EQ(to_control(crit->get_child(1))->get_position(), Vector2(68, -2));

    Control* dodge = field->show_float(target, "回避", false);
    ASSERT_NE(dodge, nullptr);
    // The badge is 112 x 65, so its corner lies half of that, 56 and 32.5, before the hit
    // position.
    EXPECT_EQ(dodge->get_rect(), Rect2(c - Vector2(56, 32.5f), Vector2(112, 65)));
    EXPECT_EQ(dodge->get_z_index(), 114);
    EXPECT_EQ(dodge->get_child_count(), 0) << "no digits";

    // Both controls free themselves while the driver advances, so from here on they are reached
    // through weak references; the raw pointers would dangle. The advances add up to 0.3, 1.1,
    // 1.25 and 1.45 s, on either side of the two leaving times.
    WeakRef<Control> n = num->weak_ref<Control>(), d = dodge->weak_ref<Control>();
    driver.advance(0.3);
    EXPECT_NEAR(n.get()->get_position().y, rest.y, 0.01);
    EXPECT_EQ(n.get()->modulate.a, 1.0f);
    driver.advance(0.8);
    ASSERT_TRUE(n.valid()) << "1.1 s in";
    driver.advance(0.15);
    EXPECT_FALSE(n.valid()) << "1.25 s in";
    ASSERT_TRUE(d.valid());
    driver.advance(0.2);
    EXPECT_FALSE(d.valid()) << "1.45 s in";
}

// The defeated look darkens the card, greys its name and everything under it, and comes off
// exactly; asked for twice it changes nothing the second time.
TEST_F(BattleFieldTest, TheDefeatedLookGoesOnOnceAndComesOffExactly) {
    Dict run = field_run(2, 2);
    build(run);
    Control* card = field->cards("player")[1];
    auto* name = battle_role_template_card(card)->get_node_as<Label>("CharacterPreview/RoleLabel");
    ASSERT_NE(name, nullptr);
    // Taken before the look goes on, so the end of the test can compare with the real colours of
    // this label.
    Color font = name->get_theme_color("font_color");
    Color outline = name->get_theme_color("font_outline_color");
    EXPECT_EQ(font, Color::from_html("#fff9e4"));
    set_battle_role_card_defeated(card, true);
    EXPECT_EQ(card->modulate, Color(0.58f, 0.58f, 0.58f, 1));
    EXPECT_EQ(name->get_theme_color("font_color"), Color::from_html("#b0b0b0"));
    EXPECT_EQ(name->get_theme_color("font_outline_color"), Color::from_html("#252525"));
    EXPECT_EQ(inherited_saturation(name), 0.0f);
    EXPECT_EQ(inherited_saturation(card->get_node_as<Control>("RoleHpBar")), 0.0f);
    EXPECT_EQ(inherited_saturation(card), 1.0f) << "the card itself only darkens";
    // Red is a marker that the look itself never sets. If the second call applied the look again,
    // the colour would be back at #b0b0b0. The same call must not save the red as the original
    // either, as the colours checked after removal are the first ones.
    name->add_theme_color_override("font_color", Color(1, 0, 0, 1));
    set_battle_role_card_defeated(card, true);
    EXPECT_EQ(name->get_theme_color("font_color"), Color(1, 0, 0, 1)) << "nothing changes";
    set_battle_role_card_defeated(card, false);
    EXPECT_EQ(card->modulate, Color(1, 1, 1, 1));
    EXPECT_EQ(name->get_theme_color("font_color"), font);
    EXPECT_EQ(name->get_theme_color("font_outline_color"), outline);
    EXPECT_EQ(inherited_saturation(name), 1.0f);
}

// A formation art trembles for 5 x 0.055 s; a strike during it does not start it again.
TEST_F(BattleFieldTest, AFormationArtsTrembleIsNeverRestarted) {
    build(field_run(2, 2));
    Control* art = field->formation_art("enemy");
    ASSERT_NE(art, nullptr);
    Vector2 home = art->get_position();
    animate_battle_formation_hit(art, 1.0);
    driver.advance(0.2);
    // The second strike comes at 0.2 s, inside the first tremble, which ends at 0.275 s. A restart
    // would keep the art moving until 0.475 s, so finding it exactly at home at 0.3 s shows that
    // the call was ignored.
    animate_battle_formation_hit(art, 1.0);
    driver.advance(0.1);
    EXPECT_EQ(art->get_position(), home) << "0.3 s after the first strike";
}

// The boss card's realm text is fitted into its badge: 0.82 of the badge's width, centred on
// it, its font falling one size at a time to 1 at the least.
TEST_F(BattleFieldTest, TheBossRealmTextFitsItsBadge) {
    Dict boss = field_fighter("enemy", 0, -1);
    boss.set("xuhai_boss", true);
    // No field lays this card out, so the slot size that the card is built from is given by hand.
    boss.set("formation_slot_size", Array{100.0, 100.0});
    auto holder = make_formation_avatar_card(host, boss, true, true, {500, 460});
    Control* tpl = battle_role_template_card(holder.get());
    ASSERT_NE(tpl, nullptr);
    auto* realm = tpl->get_node_as<Label>("CharacterPreview/LevelBadge");
    auto* badge = tpl->get_node_as<TextureRect>("CharacterPreview/RealmTag");
    ASSERT_TRUE(realm && badge);
    Rect2 plate = ui::texture_rect_visible_bounds(badge);
    // The visible bounds are measured inside the badge, while the label's rectangle is in their
    // common parent. Adding the badge's position brings both into the same space.
    plate.position += badge->get_position();
    EXPECT_NEAR(realm->get_size().x, plate.size.x * 0.82f, 0.01);
    EXPECT_NEAR(realm->get_rect().center().x, plate.center().x, 0.01);
    EXPECT_FALSE(realm->clip_text);
    std::string endless;
    for (int i = 0; i < 200; ++i) endless += "炼气九重";
    // 200 times four characters is far too wide at any size, so the fitting loop, starting from
    // 12, must stop at its lower limit instead of reaching 0 or running forever.
    realm->set_text(endless);
    realm->add_theme_font_size_override("font_size", 12);
    fit_xuhai_boss_realm_label(holder.get());
    EXPECT_EQ(realm->get_theme_font_size(), 1) << "a text that never fits ends at size 1";
}

// A struck card comes to rest on its seat even when the dialog moves its side while it
// shakes (a duel lays its two sides out again when the window changes).
TEST_F(BattleFieldTest, AStruckCardSettlesOnTheSeatItsSideWasMovedTo) {
    Dict run = field_run(2, 2);
    build(run);
    Dict target = run.get_array("enemy_team").get_dict(0);
    Control* card = field->cards("enemy")[0];
    Vector2 rest = card->get_position();
    animate_formation_avatar_hit(card, 1.0, false);
    EXPECT_EQ(card->modulate, Color::from_html("#ff7777")) << "the flash tints at once";
    driver.frame(4);
    // Moves the side while the shake is still running, 4 frames or about 0.067 s in. An animation
    // that put back the position it saw at the start would leave the card 40 too high; it has to
    // settle on the moved seat.
    field->move_side("enemy", {0, 40});
    driver.advance(0.6);
    EXPECT_EQ(card->get_position(), rest + Vector2(0, 40));
    EXPECT_EQ(card->get_scale(), Vector2(1, 1));
    EXPECT_EQ(card->modulate, Color(1, 1, 1, 1));
    Vec2d anchor = field->anchor_of(target);
    // Read only after the move, so the anchor that artifacts aim at and the fighter's recorded hit
    // position must agree about the new place.
    Vector2 seat = record_point(target.get("formation_hit_position"));
    EXPECT_NEAR(anchor.x, seat.x, 0.01);
    EXPECT_NEAR(anchor.y, seat.y, 0.01);
}

TEST_F(BattleFieldTest, CameraPansPinchesAndZoomsFromTheRail) {
    Dict run = field_run(3, 3);
    build(run);
    Control* layer = field->formation_layer();
    Vec2d pivot(layer->pivot_offset);
    // Fresh: framed with the player's formation at 73 % of the view.
    Vector2 centre = layer->get_global_transform().xform(layer->pivot_offset);
    // The pivot is the centre of the player's formation, and mapping it through the layer's
    // transform gives its place on the screen: 1334 x 0.73 = 973.82.
    EXPECT_NEAR(centre.y, 1334 * 0.73, 0.5);
    int remembered = 0;
    // Hooked in after the first framing, so only the changes made below are counted.
    field->camera().remember = [&](const CameraState&, bool) { ++remembered; };
    field->pan_by({0, -40});
    EXPECT_TRUE(field->camera().state.user_adjusted);
    EXPECT_NEAR(layer->get_global_transform().xform(layer->pivot_offset).y, 1334 * 0.73 - 40, 0.5);
    Vector2 fingers{375, 600};
    // The layer's own point beneath the fingers before the zoom. Mapped back to the screen
    // afterwards it must land in the same place, which holds only if the pan is corrected together
    // with the zoom.
    Vector2 under = layer->get_global_transform().affine_inverse().xform(fingers);
    field->pinch(1.5, fingers);
    // The pinch takes a factor, not a target: 1.5 on the starting zoom of 1 gives 1.5.
    EXPECT_NEAR(field->camera().state.zoom, 1.5, 1e-9);
    Vector2 after = layer->get_global_transform().xform(under);
    EXPECT_NEAR(after.x, fingers.x, 0.5) << "the pinch centre stays under the fingers";
    EXPECT_NEAR(after.y, fingers.y, 0.5);
    (void)pivot;

    // The name is part of the path used for the tap further down, so the two must change together.
    auto hud = std::make_unique<Control>("Hud");
    hud->set_rect(Rect2(0, 0, 750, 1334));
    hud->mouse_filter = MouseFilter::Ignore;
    Control* h = driver.tree().root()->add_child(std::move(hud));
    add_formation_zoom_controls(h, layer, field->camera());
    driver.frame();
    // The label is not the zoom times a hundred: a zoom of 1.5 reads 75%.
    EXPECT_EQ(h->get_node_as<Label>("BattleZoomLabel")->get_text(), "75%");
    // The rail fills its 19 x 252 box at (38, 300), the whole run of the handle.
    auto* rail = dynamic_cast<TextureRect*>(h->get_child(0));
    ASSERT_NE(rail, nullptr);
    // The whole local rectangle is mapped to the screen, because the node's own size says nothing
    // of a scale or turn it is drawn with.
    Rect2 drawn = rail->get_global_transform().xform_rect(Rect2({}, rail->get_size()));
    EXPECT_NEAR(drawn.position.x, 38, 0.01);
    EXPECT_NEAR(drawn.position.y, 300, 0.01);
    EXPECT_NEAR(drawn.size.x, 19, 0.01);
    EXPECT_NEAR(drawn.size.y, 252, 0.01);
    ASSERT_TRUE(driver.tap("Hud/BattleZoomPlusButton").ok);
    driver.frame();
    // One press of the button adds 0.08 to the zoom, and the handle must follow to the height that
    // belongs to the new value.
    EXPECT_NEAR(field->camera().state.zoom, 1.58, 1e-9);
    EXPECT_NEAR(h->get_node_as<Control>("BattleZoomHandle")->get_position().y, zoom_handle_y(1.58),
                1e-3);
    // The pan, the pinch and the button press each report once; adding the controls and running
    // frames report nothing.
    EXPECT_EQ(remembered, 3);

    Control* bars =
        driver.tree().root()->add_child(make_battle_shield_bar("player", "青云宗", {170, 1236}));
    Control* boss_bar =
        driver.tree().root()->add_child(make_battle_shield_bar("enemy", "妖兽", {170, 104}));
    run.set("player_shield_max", 20000);
    run.set("player_shield_current", 12345);
    // With this flag the enemy bar shows the boss's HP instead of a shield, hence 800/1000.
    // Figures from ten thousand up are shortened to two decimals at most: 12345 becomes 1.23万, and
    // 20000 becomes 2万 without empty decimals.
    run.set("xuhai_boss_health_bar", true);
    refresh_battle_hud_bars(run, bars, boss_bar);
    EXPECT_EQ(bars->get_node_as<Label>("ValueLabel")->get_text(), "1.23万/2万");
    EXPECT_EQ(boss_bar->get_node_as<Label>("ValueLabel")->get_text(), "800/1000");
}

// What is kept of a flight. It is copied out because the artifact may already be gone when the
// test looks at the result.
struct FlightEnd {
    Vec2d center;
    Vec2d velocity;
    std::string reason;
    bool hit = false;
    double distance = 0;
};

// One whole attack: a strike, a roam of 0.6, a second strike and the way home. The arguments are
// taken by value because the coroutine outlives the call that starts it. The artifact is held
// weakly, as it may be freed while the coroutine waits, and the result behind the pointer must
// live until it has been written.
Task<void> cast(FormationBattleField* field, WeakRef<BattleArtifact> a, Dict owner, Dict target,
                FlightEnd* end) {
    bool hit = co_await field->fly_strike(a, target, true, 40.0);
    // The hit comes from the first strike, while the reason, place and speed below are those left
    // by the second.
    end->hit = hit;
    co_await field->roam_between(a, target, 0.6, 40.0);
    co_await field->fly_strike(a, target, false, 40.0);
    // Read before the way home, which would move the body and overwrite these values.
    if (BattleArtifact* art = a.get()) {
        end->center = art->body.center;
        end->velocity = art->body.velocity;
        end->reason = art->body.end_reason;
        end->distance = art->body.flight_distance;
    }
    co_await field->return_home(a, owner);
}

// Builds its own driver, host and field for each rate, so nothing but the frame length differs
// between two flights. Battle speed 3 and the owner's 1.5 make the artifact fast, where errors
// from the frame length would show most.
FlightEnd fly_at_frame_rate(double step) {
    HeadlessDriver driver(HeadlessOptions{RendererKind::Null, 750, 1334, step});
    ui::SettlementHost host;
    Dict run = field_run(3, 3);
    run.set("battle_speed", 3);
    auto f = std::make_unique<FormationBattleField>();
    FormationBattleField* field = f.get();
    driver.tree().root()->add_child(std::move(f));
    field->setup(host, run);
    Dict owner = run.get_array("player_team").get_dict(1);
    owner.set("artifact_speed_scale", 1.5);
    Dict target = run.get_array("enemy_team").get_dict(2);
    BattleArtifact* a = field->launch_artifact(owner);
    FlightEnd end;
    spawn(field, cast(field, a->weak_ref<BattleArtifact>(), owner, target, &end));
    // Long enough for both strikes and the roam. A flight cut short would leave the result at its
    // defaults.
    driver.advance(4.0);
    return end;
}

TEST(BattleFieldFlight, SameFlightAt30And60And144FramesASecond) {
    set_asset_root(platform::packaged_dir());
    FlightEnd at60 = fly_at_frame_rate(1.0 / 60.0);
    // Guards the comparison: two flights that never finished would both hold zeros and an empty
    // reason, and would agree without proving anything.
    ASSERT_TRUE(at60.hit);
    EXPECT_EQ(at60.reason, "hit");
    // 144 is not a multiple of 60, so the frame borders fall at different moments. Equality to the
    // last few bits is possible only if the body moves in steps that do not depend on the frame
    // length; a tolerance here would hide a drift.
    for (double step : {1.0 / 30.0, 1.0 / 144.0}) {
        FlightEnd other = fly_at_frame_rate(step);
        EXPECT_EQ(other.hit, at60.hit) << step;
        EXPECT_EQ(other.reason, at60.reason) << step;
        EXPECT_DOUBLE_EQ(other.center.x, at60.center.x) << step;
        EXPECT_DOUBLE_EQ(other.center.y, at60.center.y) << step;
        EXPECT_DOUBLE_EQ(other.velocity.x, at60.velocity.x) << step;
        EXPECT_DOUBLE_EQ(other.distance, at60.distance) << step;
    }
}

// An artifact's trail after `frames` frames of its strike, each followed by `pause` of the
// wall's time (a busy machine's frames).
std::vector<TrailPoint> trail_after(int frames, std::chrono::milliseconds pause) {
    // A new driver for each call starts the tree's time afresh, so the time stamps of two trails
    // can be compared directly.
    HeadlessDriver driver(HeadlessOptions{RendererKind::Null, 750, 1334, 1.0 / 60.0});
    ui::SettlementHost host;
    Dict run = field_run(3, 3);
    run.set("battle_speed", 3);
    auto f = std::make_unique<FormationBattleField>();
    FormationBattleField* field = f.get();
    driver.tree().root()->add_child(std::move(f));
    field->setup(host, run);
    Dict owner = run.get_array("player_team").get_dict(1);
    Dict target = run.get_array("enemy_team").get_dict(2);
    WeakRef<BattleArtifact> a = field->launch_artifact(owner)->weak_ref<BattleArtifact>();
    FlightEnd end;
    spawn(field, cast(field, a, owner, target, &end));
    for (int i = 0; i < frames; ++i) {
        driver.frame();
        // Lets only the wall's clock run on; the tree still advances 1/60 s per frame.
        std::this_thread::sleep_for(pause);
    }
    // Copies the points out before the driver and its tree go away. An artifact that is already
    // gone gives an empty list, which the caller rejects.
    return a.get() ? a.get()->trail_points : std::vector<TrailPoint>{};
}

// A trail ages by the tree's time, not the wall's: on a busy machine a wall-clock trail lost
// its tail, and a replay of a battle drew it shorter than the run it replays.
TEST(BattleFieldFlight, ATrailIsTheSameHoweverLongTheFramesTake) {
    set_asset_root(platform::packaged_dir());
    // 40 frames 30 ms apart outlast the trail's 1.08 s on the wall.
    const std::vector<TrailPoint> quick = trail_after(40, std::chrono::milliseconds(0));
    const std::vector<TrailPoint> slow = trail_after(40, std::chrono::milliseconds(30));
    // Two empty trails would be equal, so there must be points to compare. In the tree's time 40
    // frames are only 0.67 s, less than the trail's life, so none of them may have aged away in
    // either run.
    ASSERT_GT(quick.size(), 2u);
    ASSERT_EQ(slow.size(), quick.size());
    for (size_t i = 0; i < quick.size(); ++i) {
        EXPECT_DOUBLE_EQ(slow[i].pos.x, quick[i].pos.x) << i;
        EXPECT_DOUBLE_EQ(slow[i].pos.y, quick[i].pos.y) << i;
        EXPECT_DOUBLE_EQ(slow[i].time, quick[i].time) << i;
    }
}

class BattleFieldCapture : public BattleFieldTest {
  protected:
    // Captures need real pixels, so this fixture renders offscreen where the others use the Null
    // renderer.
    BattleFieldCapture() : BattleFieldTest(1.0 / 60.0, RendererKind::Offscreen) {}
};

TEST_F(BattleFieldCapture, MidFlight) {
    Dict run = field_run(6, 10);
    build(run);
    Array players = run.get_array("player_team"), enemies = run.get_array("enemy_team");
    // Sized in full before the loop: each coroutine keeps a pointer to its element, and a vector
    // that grew later would leave those pointers dangling.
    std::vector<FlightEnd> ends(4);
    for (int i = 0; i < 4; ++i) {
        Dict owner = players.get_dict(i);
        BattleArtifact* a = field->launch_artifact(owner);
        spawn(field,
              cast(field, a->weak_ref<BattleArtifact>(), owner, enemies.get_dict(i * 2), &ends[i]));
    }
    // One float of each kind: a plain loss, a critical one, a gain and a dodge, on fighters that
    // neither launch an artifact nor, except for enemy 6, serve as a target.
    field->show_float(enemies.get_dict(5), "-1.23万", false);
    field->show_float(enemies.get_dict(6), "会心 -8650", true);
    field->show_float(players.get_dict(4), "+25", false);
    field->show_float(players.get_dict(5), "回避", false);
    // At 0.55 s the numbers have finished rising, which takes 0.28 s, and are still well before
    // their end at 1.18 s, so the picture shows them at rest.
    driver.advance(0.55);
    std::filesystem::path dir = std::filesystem::path(VELTMAR_CAPTURE_DIR);
    std::filesystem::create_directories(dir);
    // The test asserts only that the pictures can be made and are not empty; what they show is
    // left to the eye.
    EXPECT_TRUE(driver.capture_png((dir / "battle_field_mid_flight.png").string()));
    Image shot = driver.capture();
    EXPECT_FALSE(shot.empty());
    // Zoomed in on the player's side, as a pinch leaves it.
    field->pinch(2.0, {375, 980});
    // The pinch centre at y 980 is close to the player's formation, whose centre is framed at
    // 973.82, so that side stays in view at twice the zoom.
    driver.frame(2);
    EXPECT_TRUE(driver.capture_png((dir / "battle_field_zoomed.png").string()));
}

}  // namespace
}  // namespace veltmar::battle_view
