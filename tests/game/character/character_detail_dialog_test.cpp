// The character detail in the real game, headless: a card tap opens it over the map, the
// tabs switch pages, read-only hides what changes the person, outside presses close the
// tooltips, the long log draws only its band, and the close button gives the map back.

#include <gtest/gtest.h>

#include <filesystem>

#include "character/character_detail_dialog.h"
#include "character/character_detail_rules.h"
#include "core/number_formatter.h"
#include "core/utf8.h"
#include "engine/effects/canvas_effects.h"
#include "engine/render/asset_path.h"
#include "engine/widgets.h"
#include "facilities/sect_facility_catalog.h"
#include "main_screen/main_screen.h"
#include "people/combat_stats_rules.h"
#include "people/cultivation_rules.h"
#include "people/equipment_rules.h"
#include "people/income_rules.h"
#include "people/personality_rules.h"
#include "people/portrait_rules.h"
#include "platform/folders.h"
#include "shell/automated_run.h"
#include "shell/game_host.h"
#include "shell/settings_dialog.h"
#include "ui/dialog_stack.h"
#include "ui/secondary_popup.h"
#include "ui/ui_effects.h"

namespace veltmar::character {
namespace {

class CharacterDetailTest : public ::testing::Test {
  protected:
    CharacterDetailTest() {
        dir = std::filesystem::temp_directory_path() /
              ("veltmar-character-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        shell::use_fresh_user_folder(dir);
        session = std::make_unique<shell::GameSession>(std::vector<std::string>{});
        session->start();
        session->run_until_loaded();
        game().start_game();
        session->settle();
        game().set_user_time_paused(true);
        session->frames(2);
    }
    ~CharacterDetailTest() override {
        session.reset();
        ui::set_ui_effects_override(std::nullopt);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    shell::GameHost& game() { return session->game(); }
    CharacterDetailDialog* dialog() { return character_dialog(game()); }
    void tap(const std::string& path) {
        std::string why;
        ASSERT_TRUE(session->tap_path(path, why)) << why;
        session->frames(3);
    }
    Control* node(const std::string& path) {
        return dialog() ? dynamic_cast<Control*>(dialog()->get_node(path)) : nullptr;
    }

    std::filesystem::path dir;
    std::unique_ptr<shell::GameSession> session;
};

TEST_F(CharacterDetailTest, ACardTapOpensTheDetailAndTheTabsSwitchPages) {
    tap("FullCardHit");
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(game().dialogs().depth(), 1);
    EXPECT_EQ(dialog()->get_meta("dialog_kind").as_string(), "character_detail");
    EXPECT_EQ(dialog()->active_tab(), "属性");
    for (const char* path :
         {"PopupTop", "PopupMiddle", "PopupBottom", "TitleLabel", "CloseButton",
          "CharacterDetailContent/AttributePage/NameValue",
          "CharacterDetailContent/AttributePage/RadarPanel/ValuePolygon",
          "CharacterDetailContent/AttributePage/TalentPanel/TalentHit3",
          "CharacterDetailContent/AttributePage/PersonalityPanel",
          "CharacterDetailContent/DharmaPage/DharmaCondenseButton",
          "CharacterDetailContent/ExperiencePage/ExperienceScroll/ExperienceRows",
          "CharacterDetailContent/Tabs/Tab4/Label"})
        EXPECT_NE(node(path), nullptr) << path;
    // The leader shown is the host's record itself, with its four talents.
    EXPECT_TRUE(dialog()->person().same(game().host().roster.leader));
    EXPECT_EQ(game().host().roster.leader.get_array("traits").size(), 4u);
    EXPECT_EQ(static_cast<Label*>(node("TitleLabel"))->get_text(),
              game().host().roster.leader.get_string("name"));
    // The frame fits on the canvas as drawn (scaled to fit) and the tab row is centred on it.
    const Transform2D drawn = dialog()->get_global_transform();
    EXPECT_GE(drawn.xform({0, 0}).y, 0);
    EXPECT_LE(drawn.xform(dialog()->get_size()).y, 1334);
    EXPECT_FLOAT_EQ(node("CharacterDetailContent/Tabs")->get_position().x, 47);

    const char* pages[] = {"AttributePage", "BlankPage", "DharmaPage", "ExperiencePage"};
    // The tab row stays where it is on screen whichever page is open.
    auto tab_row_on_screen = [&] {
        return node("CharacterDetailContent/Tabs")->get_global_transform().origin;
    };
    const Vector2 row = tab_row_on_screen();
    for (int t = 4; t >= 1; --t) {
        tap("CharacterDetailDialog/CharacterDetailContent/Tabs/Tab" + std::to_string(t));
        EXPECT_EQ(dialog()->active_tab(), TAB_NAMES[t - 1]);
        EXPECT_NEAR(tab_row_on_screen().x, row.x, 0.5f) << TAB_NAMES[t - 1];
        EXPECT_NEAR(tab_row_on_screen().y, row.y, 0.5f) << TAB_NAMES[t - 1];
        for (int p = 0; p < 4; ++p)
            EXPECT_EQ(node(std::string("CharacterDetailContent/") + pages[p])->is_visible(),
                      p == t - 1);
        EXPECT_EQ(node("CharacterDetailContent/Tabs/Tab" + std::to_string(t))->get_z_index(), 20);
        // Tabs at x 0, 143, 286, 429, 145 x 54; the active word light on a dark green
        // outline, the others dark ink without one.
        for (int i = 0; i < 4; ++i) {
            const std::string tab = "CharacterDetailContent/Tabs/Tab" + std::to_string(i + 1);
            EXPECT_EQ(static_cast<Control*>(node(tab))->get_rect(), Rect2(143.0f * i, 0, 145, 54));
            auto* l = static_cast<Label*>(node(tab + "/Label"));
            const bool active = i == t - 1;
            EXPECT_EQ(l->get_theme_color("font_color"),
                      Color::from_html(active ? "#fff4bd" : "#1f140d"))
                << tab;
            // (3 asked; the scene styling widens a button's word outline to 6)
            if (active) {
                EXPECT_GE(l->get_theme_constant("outline_size"), 3) << tab;
                EXPECT_EQ(l->get_theme_color("font_outline_color"), Color::from_html("#173324"));
            } else {
                EXPECT_EQ(l->get_theme_constant("outline_size"), 0) << tab;
            }
        }
    }
    // Switching many times never moves the innate section further down.
    const float y = node("CharacterDetailContent/AttributePage/RadarPanel")->get_position().y;
    EXPECT_FLOAT_EQ(y, 656 + 112);

    tap("CharacterDetailDialog/CloseButton");
    session->frames(30);
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(game().dialogs().depth(), 0);
}

// The portrait lies on its rectangle under the header panel, the role background on the same
// one just beneath it; the close button keeps its laid-out distance below the bottom roll and
// the dialog ends at the lower of the two, rounded up, on every page.
TEST_F(CharacterDetailTest, ThePortraitSitsUnderTheHeaderAndTheCloseButtonFollowsTheRoll) {
    tap("FullCardHit");
    ASSERT_NE(dialog(), nullptr);
    const std::string page = "CharacterDetailContent/AttributePage/";
    Control* top = node(page + "TopPanel");
    Control* portrait = node(page + "Portrait");
    Control* back = node(page + "RoleBackground01");
    ASSERT_TRUE(top && portrait && back);
    const Vector2 at = top->get_position() + Vector2(8.1f, 51.328f);
    EXPECT_FLOAT_EQ(portrait->get_position().x, at.x);
    EXPECT_FLOAT_EQ(portrait->get_position().y, at.y);
    EXPECT_FLOAT_EQ(portrait->get_size().x, 192.384f);
    EXPECT_EQ(back->get_rect(), portrait->get_rect());
    EXPECT_LT(back->get_index(), portrait->get_index());
    EXPECT_GE(portrait->get_z_index(), 2);
    Control* close = node("CloseButton");
    Control* bottom = node("PopupBottom");
    ASSERT_TRUE(close && bottom);
    const float gap = close->get_position().y - (bottom->get_position().y + bottom->get_size().y);
    for (int t = 1; t <= 4; ++t) {
        tap("CharacterDetailDialog/CharacterDetailContent/Tabs/Tab" + std::to_string(t));
        EXPECT_NEAR(close->get_position().y - (bottom->get_position().y + bottom->get_size().y),
                    gap, 0.01f)
            << t;
        EXPECT_FLOAT_EQ(dialog()->get_size().x, 668);
        EXPECT_FLOAT_EQ(dialog()->get_size().y,
                        std::ceil(std::max(bottom->get_position().y + bottom->get_size().y,
                                           close->get_position().y + close->get_size().y)))
            << t;
    }
}

// A shown person always has four talents with bonuses, written into their record: two
// talents, one of them without bonuses, become four (the first kept, the bare one replaced
// by the game's roll) and the page shows the record's names; a later look changes nothing.
TEST_F(CharacterDetailTest, OpeningAPersonGivesTheirRecordFourTalents) {
    Dict& leader = game().host().roster.leader;
    leader.set("traits",
               Array{Dict{{"name", "剑心"}, {"tier", 2}, {"bonuses", Dict{{"attack", 5}}}},
                     Dict{{"name", "旧名"}}});
    tap("FullCardHit");  // the leader's card on the main screen
    ASSERT_NE(dialog(), nullptr);
    session->frames(10);
    const Array traits = game().host().roster.leader.get_array("traits");
    ASSERT_EQ(traits.size(), 4u) << "the record keeps four";
    EXPECT_EQ(traits.get_dict(0).get_string("name"), "剑心");
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(traits.get_dict(i).has("bonuses")) << i;
        EXPECT_NE(traits.get_dict(i).get_string("name"), "旧名") << i;
        auto* label = dynamic_cast<Label*>(node(
            "CharacterDetailContent/AttributePage/TalentPanel/TalentLabel" + std::to_string(i)));
        ASSERT_NE(label, nullptr) << i;
        EXPECT_EQ(label->get_text(), traits.get_dict(i).get_string("name")) << i;
    }
    const Dict after = game().host().roster.leader.duplicate(true);
    for (int t = 4; t >= 1; --t)
        tap("CharacterDetailDialog/CharacterDetailContent/Tabs/Tab" + std::to_string(t));
    tap("CharacterDetailDialog/CloseButton");
    session->frames(30);
    EXPECT_EQ(dialog(), nullptr);
    tap("FullCardHit");
    session->frames(10);
    EXPECT_TRUE(game().host().roster.leader.get_array("traits") == after.get_array("traits"))
        << "a second look rolled talents again";
}

// The header reads the person's real figures: the progress window of the bar, the
// effective income and yearly experience, and the three personality names.
TEST_F(CharacterDetailTest, TheHeaderShowsProgressIncomeExperienceAndPersonality) {
    Dict leader = game().host().roster.leader;
    leader.set("martial_exp", int64_t{30});
    tap("FullCardHit");
    ASSERT_NE(dialog(), nullptr);
    auto text = [&](const std::string& name) {
        auto* l = dynamic_cast<Label*>(node("CharacterDetailContent/AttributePage/" + name));
        return l ? l->get_text() : std::string("(missing)");
    };
    const people::CultivationProgress progress = people::cultivation_display_progress(leader);
    ASSERT_GT(progress.required, 1);
    EXPECT_EQ(text("CultivationExpValue"), NumberFormatter::compact(progress.current) + "/" +
                                               NumberFormatter::compact(progress.required));
    people::PeopleHost* ph = &game().host().people_host;
    const int64_t income = people::effective_martial_points(leader, ph);
    const int64_t yearly = people::effective_martial_exp_yearly(leader, ph);
    ASSERT_GT(income, 0);
    ASSERT_GT(yearly, 0);
    EXPECT_EQ(text("IncomeValue"), NumberFormatter::compact(income) + "/月");
    EXPECT_EQ(text("MonthlyExpValue"), NumberFormatter::compact(yearly) + "/年");
    // A gate fills the bar: current equals required.
    leader.set("breakthrough_ready", true);
    dialog()->refresh(leader, "属性");
    const std::string full = text("CultivationExpValue");
    EXPECT_EQ(full.substr(0, full.find('/')), full.substr(full.find('/') + 1));
    // The income opens where it comes from; a press on the paper closes it.
    tap("CharacterDetailDialog/CharacterDetailContent/AttributePage/IncomeValueHelpHit");
    auto* tip = dynamic_cast<Label*>(dialog()->get_node("SpiritRootTooltip/Text"));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->get_text().rfind("灵石赚取来源（每月）", 0), 0u) << tip->get_text();
    tap("CharacterDetailDialog/CharacterDetailContent/AttributePage/MonthlyExpValueHelpHit");
    tip = dynamic_cast<Label*>(dialog()->get_node("SpiritRootTooltip/Text"));
    ASSERT_NE(tip, nullptr);
    EXPECT_NE(tip->get_text().find("每年修行合计："), std::string::npos) << tip->get_text();
    // Its lines 5 apart, all inside the tooltip's text area.
    EXPECT_EQ(tip->get_theme_constant("line_spacing"), 5);
    EXPECT_LE(tip->content_height(), tip->get_size().y);
    const Array ids = leader.get_array("personality_traits");
    ASSERT_EQ(ids.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        auto* caption =
            dynamic_cast<Label*>(node("CharacterDetailContent/AttributePage/"
                                      "PersonalityPanel/Trait" +
                                      std::to_string(i) + "/Caption"));
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->get_text(), people::personality_trait(ids.get(i).as_string())->name);
    }
}

// Condensing a dharma redraws the person's card on the map: the background and badge of the
// new dharma, kept by the map that the sect home parks and gives back.
TEST_F(CharacterDetailTest, CondensingRedrawsTheCardsBackgroundAndBadge) {
    Dict leader = game().host().roster.leader;
    for (const char* key : {"comprehension", "initiative", "vitality"}) leader.set(key, 400);
    const int64_t no = leader.get_int("registry_no");
    auto picture = [&](const char* path) {
        Control* card = game().main_screen().role_card(no);
        return card ? card->get_node_as<TextureRect>(path) : nullptr;
    };
    ASSERT_NE(picture("CharacterPreview/DharmaTitleBadge"), nullptr);
    EXPECT_FALSE(picture("CharacterPreview/DharmaTitleBadge")->is_visible());
    const std::string plain = picture("CharacterPreview/RoleBg")->texture_path;

    tap("FullCardHit");
    ASSERT_NE(dialog(), nullptr);
    tap("CharacterDetailDialog/CharacterDetailContent/Tabs/Tab3");
    tap("CharacterDetailDialog/CharacterDetailContent/DharmaPage/DharmaCondenseButton");
    ASSERT_EQ(leader.get_int("dharma_level"), 1);
    tap("CharacterDetailDialog/CloseButton");
    session->frames(30);
    ASSERT_EQ(dialog(), nullptr);
    auto expect_condensed = [&](const char* where) {
        SCOPED_TRACE(where);
        TextureRect* badge = picture("CharacterPreview/DharmaTitleBadge");
        TextureRect* bg = picture("CharacterPreview/RoleBg");
        ASSERT_TRUE(badge && bg);
        EXPECT_TRUE(badge->is_visible());
        EXPECT_EQ(badge->texture_path, people::role_template_dharma_badge_path(leader));
        EXPECT_NE(badge->texture, nullptr);
        EXPECT_EQ(bg->texture_path, people::role_template_background_path(leader));
        EXPECT_NE(bg->texture_path, plain);
    };
    expect_condensed("after the dialog");
    game().show_sect_home_screen();
    session->frames(3);
    session->back();
    session->frames(3);
    expect_condensed("after the sect home");
}

TEST_F(CharacterDetailTest, ReadOnlyHidesCondensingAndTheLongLogDrawsOnlyItsBand) {
    Dict person = game().host().roster.leader.duplicate(true);
    Array log;
    for (int i = 0; i < 10000; ++i)
        log.push_back(
            Dict{{"name", "历练"}, {"tier_name", "历练"}, {"desc", "1年2月外出历练，斗法得胜"}});
    person.set("experiences", log);
    person.set("traits", Array{Dict{{"name", "剑心"}}});
    CharacterDetailDialog* d = open_character_dialog_scene(game(), person, "法器", false, true);
    ASSERT_NE(d, nullptr);
    session->frames(2);
    EXPECT_EQ(d->active_tab(), "装备");
    // Read-only too, a talent without bonuses is replaced in the record, padded to four.
    ASSERT_EQ(person.get_array("traits").size(), 4u);
    EXPECT_TRUE(person.get_array("traits").get_dict(0).has("bonuses"));
    EXPECT_EQ(dynamic_cast<Label*>(node("CharacterDetailContent/AttributePage/TalentPanel/"
                                        "TalentLabel0"))
                  ->get_text(),
              person.get_array("traits").get_dict(0).get_string("name"));
    auto* condense =
        dynamic_cast<BaseButton*>(node("CharacterDetailContent/DharmaPage/DharmaCondenseButton"));
    ASSERT_NE(condense, nullptr);
    EXPECT_FALSE(condense->is_visible());
    EXPECT_FALSE(d->try_condense_dharma());

    tap("CharacterDetailDialog/CharacterDetailContent/Tabs/Tab4");
    EXPECT_LE(d->experience_rows_built(), 8);
    d->set_experience_scroll(212.0f * 5000);
    session->frames(1);
    EXPECT_LE(d->experience_rows_built(), 16);
    EXPECT_NE(node("CharacterDetailContent/ExperiencePage/ExperienceScroll/ExperienceRows/"
                   "ExperienceItem5000"),
              nullptr);
    d->set_experience_scroll(1e9f);
    // The shown list: the 10,000 entries and a row for each item held that none names.
    const int shown = static_cast<int>(character_experiences(d->person(), {}).size());
    EXPECT_GE(shown, 10000);
    EXPECT_FLOAT_EQ(d->experience_scroll(),
                    experience_max_scroll(shown, node("CharacterDetailContent/ExperiencePage/"
                                                      "ExperienceScroll")
                                                     ->get_size()
                                                     .y));
    // Opening another replaces it without a second pause level; the tab refresh swaps the
    // person and tab of the open one, and refuses once none is open.
    open_character_dialog_scene(game(), game().host().roster.leader);
    EXPECT_EQ(game().dialogs().depth(), 1);
    EXPECT_TRUE(refresh_character_detail_tab(game(), person, "经历"));
    EXPECT_EQ(dialog()->active_tab(), "经历");
    EXPECT_TRUE(dialog()->person().same(person));
    game().dialogs().close_dialog_node(dialog());
    EXPECT_FALSE(refresh_character_detail_tab(game(), person, "属性"));
}

// A deceased person's page tells the death from the death fields, once, however often
// the page is built.
TEST_F(CharacterDetailTest, TheDeathEntryIsWrittenFromTheDeathFieldsOnce) {
    Dict person = game().host().roster.leader.duplicate(true);
    person.set("experiences", Array{Dict{{"name", "入门"}, {"desc", "1年1月加入宗门"}}});
    person.set("deceased", true);
    person.set("deceased_year", int64_t{12});
    person.set("deceased_month", int64_t{3});
    person.set("deceased_day", int64_t{9});
    person.set("deceased_age_months", int64_t{1205});
    auto deaths = [&] {
        int n = 0;
        for (const Value& v : person.get_array("experiences"))
            if (v.as_dict().get_string("name") == "圆寂") ++n;
        return n;
    };
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(open_character_dialog_scene(game(), person, "经历", false, true), nullptr);
        session->frames(2);
        EXPECT_EQ(deaths(), 1);
    }
    const Array shown = character_experiences(person, {});
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.get_dict(shown.size() - 1).get_string("desc"),
              "12年3月9日寿元耗尽，于静室中安然圆寂，享年100岁。");
}

// The expel button beside the name: a seated member shows it and its press asks the recruit
// feature's confirmation; the leader and a read-only view never show it.
TEST_F(CharacterDetailTest, OnlyASeatedMemberShowsTheExpelButtonAndItAsksFirst) {
    ASSERT_TRUE(session->set_value("members", Value(Array{Dict{{"registry_no", 7},
                                                               {"name", "林青"},
                                                               {"gender", "男"},
                                                               {"member_post", "外门弟子"},
                                                               {"lifespan", 150},
                                                               {"age_months", 240}}})));
    const char* expel = "CharacterDetailContent/AttributePage/ExpelButton";
    open_character_dialog_scene(game(), game().host().roster.leader, "属性", false);
    session->frames(2);
    ASSERT_NE(node(expel), nullptr);
    EXPECT_FALSE(node(expel)->is_visible());
    Dict member = game().host().roster.members.get_dict(0);
    open_character_dialog_scene(game(), member, "属性", false, true);
    session->frames(2);
    EXPECT_FALSE(node(expel)->is_visible());
    open_character_dialog_scene(game(), member, "属性", false);
    session->frames(2);
    ASSERT_TRUE(node(expel)->is_visible());
    tap(std::string("CharacterDetailDialog/") + expel);
    session->frames(10);
    EXPECT_EQ(game().dialogs().depth(), 2);  // the confirmation over the detail
    EXPECT_EQ(game().host().roster.members.size(), 1u);
}

// The equipment page: slots open by realm, a filled slot's tooltip toggles, and a locked
// slot closes it and says where it opens.
TEST_F(CharacterDetailTest, EquipmentSlotsOpenByRealmAndTheTooltipToggles) {
    Dict leader = game().host().roster.leader;
    leader.set("jianghu_level_index", int64_t{0});
    leader.set("equipment", Array{people::make_personal_item("artifact", 2, 3, 1)});
    ASSERT_FALSE(people::character_equipment_item_for_kind(leader, "artifact").empty());
    open_character_dialog_scene(game(), leader, "装备", false);
    session->frames(2);
    const std::string page = "CharacterDetailDialog/CharacterDetailContent/BlankPage/";
    for (const EquipmentSlotPlace& p : EQUIPMENT_SLOT_PLACES)
        EXPECT_EQ(node(std::string("CharacterDetailContent/BlankPage/EquipmentSlot_") + p.kind +
                       "/Lock") != nullptr,
                  std::string(p.kind) != "artifact" && std::string(p.kind) != "martial_art")
            << p.kind;
    auto tooltip = [&] { return node("CharacterDetailContent/BlankPage/EquipmentTooltip"); };
    tap(page + "EquipmentSlot_artifact/Hit");
    ASSERT_NE(tooltip(), nullptr);
    EXPECT_EQ(dynamic_cast<Label*>(tooltip()->get_node("EquipmentName"))->get_text(),
              people::character_equipment_item_for_kind(leader, "artifact").get_string("name"));
    session->frames(20);  // past the button's click rate limit
    tap(page + "EquipmentSlot_artifact/Hit");
    EXPECT_EQ(tooltip(), nullptr);
    session->frames(20);
    tap(page + "EquipmentSlot_artifact/Hit");
    tap(page + "EquipmentSlot_crown/Hit");
    EXPECT_EQ(tooltip(), nullptr);
    auto* value =
        dynamic_cast<Label*>(node("CharacterDetailContent/BlankPage/EquipmentStatFrame/"
                                  "Value_crit_damage_percent"));
    ASSERT_NE(value, nullptr);
    EXPECT_NE(value->get_text().find('%'), std::string::npos);
}

// A held item in a locked slot stays hidden; a left-column tooltip opens to the slot's right,
// a right-column one to its left. An item that stores no secondary value (as a journal line
// may hand one over) reads it from its bonuses, where a missing main entry is the main value.
TEST_F(CharacterDetailTest, TheEquipmentTooltipOpensAwayFromItsColumnAndReadsStoredBonuses) {
    Dict leader = game().host().roster.leader;
    leader.set("jianghu_level_index", int64_t{1});
    leader.set("equipment", Array{people::make_personal_item("artifact", 2, 3, 1),
                                  people::make_personal_item("armor", 2, 3, 1)});
    leader.set("martial_arts", Array{people::make_personal_item("martial_art", 2, 3, 1)});
    open_character_dialog_scene(game(), leader, "装备", false);
    session->frames(2);
    const std::string page = "CharacterDetailDialog/CharacterDetailContent/BlankPage/";
    auto tooltip = [&] { return node("CharacterDetailContent/BlankPage/EquipmentTooltip"); };
    EXPECT_NE(node("CharacterDetailContent/BlankPage/EquipmentSlot_armor/Lock"), nullptr);
    EXPECT_EQ(node("CharacterDetailContent/BlankPage/EquipmentSlot_armor/Icon"), nullptr);
    tap(page + "EquipmentSlot_armor/Hit");
    EXPECT_EQ(tooltip(), nullptr) << "realm 1 does not open the armor slot";

    tap(page + "EquipmentSlot_artifact/Hit");
    ASSERT_NE(tooltip(), nullptr);
    EXPECT_FLOAT_EQ(tooltip()->get_position().x, 30 + 104 - 8);
    EXPECT_FLOAT_EQ(tooltip()->get_position().y, 36 - 14);
    session->frames(20);
    tap(page + "EquipmentSlot_martial_art/Hit");
    Control* tip = tooltip();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->get_meta("equipment_kind").as_string(), "martial_art");
    EXPECT_FLOAT_EQ(tip->get_position().x, 477.5f - tip->get_size().x + 8);

    CharacterDetailDialog bare;
    bare.setup(&game(), Dict(), "属性", true);
    Control parent;
    parent.set_size({600, 800});
    Control spot;
    const Dict bare_art{{"kind", "martial_art"},
                        {"major_tier", 3},
                        {"minor_stage", 2},
                        {"main_combat_stat", "health_value"},
                        {"substat_key", "health_value"},
                        {"substat_tier", 2}};
    bare.show_equipment_tooltip(&parent, &spot, "martial_art", bare_art);
    auto* sub = dynamic_cast<Label*>(parent.get_node("EquipmentTooltip/SubStat"));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->get_text(),
              people::combat_stat_label("health_value") + " +" +
                  people::combat_value_text("health_value",
                                            people::equipment_main_value("health_value", 3, 2)));
}

// Talent frames by tier (0 → frame 2 in dark ink, 1..5 → frames 3..7 in bright words, a
// stored 9 drawn as 5) and the spirit root's ink by index (1 dark on a light outline, 2 in
// its level colour).
TEST_F(CharacterDetailTest, TalentFramesFollowTheTierAndTheRootItsIndex) {
    Dict& leader = game().host().roster.leader;
    struct Case {
        int tier;
        int frame;
        bool bright;
    } cases[] = {{0, 2, false}, {1, 3, true}, {5, 7, true}, {9, 7, true}};
    Array traits;
    for (const Case& c : cases)
        traits.push_back(Dict{{"name", "天赋"}, {"tier", c.tier}, {"bonuses", Dict{{"speed", 1}}}});
    leader.set("traits", traits);
    leader.set("mentorship_index", 1);
    tap("FullCardHit");
    ASSERT_NE(dialog(), nullptr);
    const std::string panel = "CharacterDetailContent/AttributePage/TalentPanel/";
    for (int i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        auto* frame = dynamic_cast<TextureRect*>(node(panel + "TalentFrame" + std::to_string(i)));
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->texture,
                  dialog()->texture("character_detail_realm_" + std::to_string(c.frame)))
            << "tier " << c.tier;
        auto* l = static_cast<Label*>(node(panel + "TalentLabel" + std::to_string(i)));
        EXPECT_EQ(l->get_theme_color("font_color"),
                  Color::from_html(c.bright ? "#fff8df" : "#1f140d"))
            << "tier " << c.tier;
        EXPECT_EQ(l->get_theme_constant("outline_size"), c.bright ? 4 : 0) << "tier " << c.tier;
        if (c.bright) {
            EXPECT_EQ(l->get_theme_color("font_outline_color"), Color::from_html("#3b2412"));
        }
    }
    auto* root = static_cast<Label*>(node("CharacterDetailContent/AttributePage/RootValue"));
    EXPECT_EQ(root->get_theme_color("font_color"), Color::from_html("#1f140d"));
    EXPECT_EQ(root->get_theme_constant("outline_size"), 1);
    EXPECT_EQ(root->get_theme_color("font_outline_color"), Color::from_html("#fff8df"));
    // (Its green reads about 3 : 1 on the paper, so it keeps a dark outline to be read.)
    leader.set("mentorship_index", 2);
    dialog()->refresh(leader, "属性");
    EXPECT_EQ(root->get_theme_color("font_color"), Color::from_html("#2b8f4c"));
}

// The dharma light turns 0.25 radians a second by its own flag, so also behind the 属性
// tab; a dialog whose kind mark is another refuses to redraw.
TEST_F(CharacterDetailTest, TheDharmaLightTurnsBehindOtherTabsAndAForeignKindRefusesRefresh) {
    tap("FullCardHit");
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->active_tab(), "属性");
    auto* light = node("CharacterDetailContent/DharmaPage/DharmaLight");
    ASSERT_NE(light, nullptr);
    ASSERT_TRUE(light->is_visible());
    EXPECT_FALSE(light->is_visible_in_tree());
    const float before = light->get_rotation();
    session->frames(120);  // 2 s of 1/60 s steps
    EXPECT_NEAR(light->get_rotation() - before, 0.5f, 0.01f);
    dialog()->set_meta("dialog_kind", std::string("other"));
    EXPECT_FALSE(dialog()->refresh(game().host().roster.leader, "经历"));
    EXPECT_EQ(dialog()->active_tab(), "属性");
    EXPECT_TRUE(node("CharacterDetailContent/AttributePage")->is_visible());
    EXPECT_FALSE(node("CharacterDetailContent/ExperiencePage")->is_visible());
}

// A talent's tooltip is as tall as its text wrapped in it, whatever the length: short texts
// keep the 72 floor, and a long one wraps within at most 420 and stays inside the dialog.
TEST_F(CharacterDetailTest, TheTalentTooltipHoldsItsWrappedText) {
    std::string long_desc;
    for (int i = 0; i < 9; ++i) long_desc += "修行之时心神澄明，悟道更快，";
    // The tutorial's lessons off, as 全部跳过 does, so the card opens the detail each time.
    game().host().roster.state.set("tutorials_skipped_all", true);
    struct Case {
        const char* desc;
    } cases[] = {{"短"}, {"心如止水，修行经验提高"}, {long_desc.c_str()}};
    for (const Case& c : cases) {
        game().host().roster.leader.set(
            "traits", Array{Dict{{"name", "长文"}, {"bonuses", Dict()}, {"desc", c.desc}}});
        tap("FullCardHit");
        ASSERT_NE(dialog(), nullptr) << c.desc;
        tap("CharacterDetailDialog/CharacterDetailContent/AttributePage/TalentPanel/TalentHit0");
        auto* tip = dynamic_cast<Control*>(dialog()->get_node("TalentTooltip"));
        ASSERT_NE(tip, nullptr) << c.desc;
        auto* text = dynamic_cast<Label*>(tip->get_node("Text"));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->get_text(), c.desc);
        EXPECT_LE(tip->get_size().x, 420.0f);
        EXPECT_GE(tip->get_size().x, 210.0f);
        EXPECT_FLOAT_EQ(tip->get_size().y, std::max(72.0f, std::ceil(text->content_height()) + 24))
            << c.desc;
        EXPECT_LE(text->content_height(), text->get_size().y) << c.desc;
        EXPECT_GE(tip->get_position().x, 12.0f);
        EXPECT_LE(tip->get_position().x + tip->get_size().x, dialog()->get_size().x - 12) << c.desc;
        tap("CharacterDetailDialog/CloseButton");
        session->frames(30);
        ASSERT_EQ(dialog(), nullptr);
    }
}

TEST_F(CharacterDetailTest, AnOutsidePressClosesTheTalentTooltipButATalentPressKeepsIt) {
    tap("FullCardHit");
    ASSERT_NE(dialog(), nullptr);
    tap("CharacterDetailDialog/CharacterDetailContent/AttributePage/TalentPanel/TalentHit0");
    ASSERT_NE(dialog()->get_node("TalentTooltip"), nullptr);
    tap("CharacterDetailDialog/CharacterDetailContent/AttributePage/TalentPanel/TalentHit1");
    EXPECT_NE(dialog()->get_node("TalentTooltip"), nullptr);
    tap("CharacterDetailDialog/CharacterDetailContent/AttributePage/NameValue");
    EXPECT_EQ(dialog()->get_node("TalentTooltip"), nullptr);
    // The help text opens over the dialog; the dialog beneath stays.
    tap("CharacterDetailDialog/CharacterDetailContent/AttributePage/InnateQuestionButton");
    EXPECT_NE(game().dialogs().dialog("notice_dialog"), nullptr);
    EXPECT_EQ(game().dialogs().depth(), 2);
    // Its six rich lines at 25 with 5 between them, all inside the body.
    auto* help = dynamic_cast<ui::SecondaryPopup*>(game().dialogs().dialog("notice_dialog"));
    ASSERT_NE(help, nullptr);
    auto* body = dynamic_cast<RichTextLabel*>(help->content_root()->get_node("BodyLabel"));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->get_theme_constant("line_spacing"), 5);
    EXPECT_EQ(body->get_theme_font_size("normal_font_size"), 25);
    EXPECT_FLOAT_EQ(body->get_size().x, 492);
    EXPECT_LE(body->get_content_height(), body->get_size().y);
    EXPECT_LE(body->get_size().y, help->content_root()->get_size().y);
    const std::filesystem::path shot =
        std::filesystem::path(VELTMAR_CAPTURE_DIR) / "character_help.png";
    std::filesystem::create_directories(shot.parent_path());
    EXPECT_TRUE(session->capture(shot.string()));
}

// Every row's badge reads its category's first two characters, the rows about held items
// (物品, 功法) too.
TEST_F(CharacterDetailTest, EveryExperienceRowReadsItsCategory) {
    Dict person = game().host().roster.leader.duplicate(true);
    person.set(
        "experiences",
        Array{Dict{{"name", "筑基"}, {"tier_name", "突破"}, {"desc", "1年6月突破至筑基期"}}});
    person.set(
        "equipment",
        Array{Dict{
            {"kind", "artifact"}, {"category", "artifact"}, {"major_tier", 3}, {"family", 0}}});
    person.set("martial_arts", Array{Dict{{"major_tier", 2}, {"family", 1}}});
    CharacterDetailDialog* d = open_character_dialog_scene(game(), person, "经历");
    ASSERT_NE(d, nullptr);
    session->frames(2);
    const std::string rows =
        "CharacterDetailContent/ExperiencePage/ExperienceScroll/ExperienceRows/";
    const Array shown = character_experiences(d->person(), {});
    int held = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        const std::string row = rows + "ExperienceItem" + std::to_string(i);
        const std::string category =
            shown.get_dict(static_cast<int64_t>(i)).get_string("tier_name");
        auto* word = dynamic_cast<Label*>(node(row + "/CategoryLabel"));
        ASSERT_NE(word, nullptr) << row;
        EXPECT_TRUE(word->is_visible_in_tree()) << category;
        EXPECT_EQ(word->get_text(), utf8_substr(category, 0, 2)) << category;
        EXPECT_EQ(node(row + "/CategoryIcon"), nullptr) << category;
        held += category == "物品" || category == "功法" ? 1 : 0;
    }
    EXPECT_EQ(held, 2);
}

TEST_F(CharacterDetailTest, TheJoiningEntryReachesTheLeadersLog) {
    const Array log = game().host().roster.leader.get_array("experiences");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.get_dict(0).get_string("tier_name"), "宗门");
}

// The scroll unrolls: the bottom roll starts under the top one and slides to its place,
// hiding what lies below it (the radar's fill too); closing rolls it up before the dialog
// goes. The close buttons of a dialog beneath hide while the detail is open.
TEST_F(CharacterDetailTest, TheScrollUnrollsOnOpenAndRollsUpOnClose) {
    auto beneath = std::make_unique<Control>("Beneath");
    beneath->set_z_index(1);
    auto* their_close = beneath->add_child(std::make_unique<TextureButton>());
    their_close->set_name("CloseButton");
    Control* under = game().dialogs().root_layer()->add_child(std::move(beneath));
    ui::set_ui_effects_override(true);
    CharacterDetailDialog* d = open_character_dialog_scene(game(), game().host().roster.leader);
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(their_close->is_visible());
    auto* top = dynamic_cast<Control*>(d->get_node("PopupTop"));
    auto* bottom = dynamic_cast<Control*>(d->get_node("PopupBottom"));
    const float rest = bottom->get_position().y;
    session->frames(2);
    const float early = bottom->get_position().y;
    EXPECT_GE(early, top->get_position().y + top->get_size().y - 1);
    EXPECT_LT(early, rest - 100);
    auto* fill = dynamic_cast<Control*>(
        d->get_node("CharacterDetailContent/AttributePage/RadarPanel/ValuePolygon"));
    ASSERT_NE(fill, nullptr);
    ASSERT_NE(canvas_effects(fill), nullptr);
    EXPECT_TRUE(canvas_effects(fill)->clip_below_y.has_value());
    session->frames(30);  // past 0.42 s
    EXPECT_FLOAT_EQ(bottom->get_position().y, rest);
    EXPECT_EQ(canvas_effects(fill), nullptr);

    tap("CharacterDetailDialog/CloseButton");
    ASSERT_NE(dialog(), nullptr);  // still rolling up
    EXPECT_LT(bottom->get_position().y, rest);
    session->frames(25);  // past 0.34 s
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(game().dialogs().depth(), 0);
    EXPECT_TRUE(their_close->is_visible());

    // Reopened without animation (as after a rename) it stands at once.
    d = open_character_dialog_scene(game(), game().host().roster.leader, "属性", false);
    ASSERT_NE(d, nullptr);
    bottom = dynamic_cast<Control*>(d->get_node("PopupBottom"));
    session->frames(1);
    EXPECT_FLOAT_EQ(bottom->get_position().y, rest);
    under->queue_free();
}

// An item's tooltip shows the person's refinement of that slot: the stars of the current
// band beside the name and the refinement line, on a taller tooltip; without stars (or with
// no person, as the encounter journal draws it) neither.
TEST_F(CharacterDetailTest, TheItemTooltipShowsTheSlotsRefinement) {
    Dict leader = game().host().roster.leader;
    leader.set("equipment", Array{people::make_personal_item("artifact", 2, 3, 1)});
    leader.set("facility_refinement", Dict{{"artifact", 7}});
    open_character_dialog_scene(game(), leader, "装备", false);
    session->frames(2);
    const std::string page = "CharacterDetailDialog/CharacterDetailContent/BlankPage/";
    tap(page + "EquipmentSlot_artifact/Hit");
    Control* tip = node("CharacterDetailContent/BlankPage/EquipmentTooltip");
    ASSERT_NE(tip, nullptr);
    EXPECT_FLOAT_EQ(tip->get_size().y, 181);
    auto* stars = dynamic_cast<Control*>(tip->get_node("RefinementName"));
    ASSERT_NE(stars, nullptr);
    EXPECT_EQ(stars->get_child_count(), 2);  // 7 stars: the second band, two of its five
    auto* name = dynamic_cast<Control*>(tip->get_node("EquipmentName"));
    EXPECT_FLOAT_EQ(stars->get_position().x, 138 + name->get_size().x - 4);
    auto* line = dynamic_cast<Label*>(tip->get_node("RefinementStat"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(
        line->get_text(),
        "[淬灵7星]" + people::combat_stat_label("artifact_damage") + " +" +
            people::combat_value_text("artifact_damage", facilities::refine_value("artifact", 7)));
    // A press on the stat frame, outside the tooltip and the slots, closes it.
    tap(page + "EquipmentStatFrame");
    EXPECT_EQ(node("CharacterDetailContent/BlankPage/EquipmentTooltip"), nullptr);

    leader.set("facility_refinement", Dict());
    dialog()->refresh(leader, "装备");
    session->frames(20);
    tap(page + "EquipmentSlot_artifact/Hit");
    tip = node("CharacterDetailContent/BlankPage/EquipmentTooltip");
    ASSERT_NE(tip, nullptr);
    EXPECT_FLOAT_EQ(tip->get_size().y, 154);
    EXPECT_EQ(tip->get_node("RefinementName"), nullptr);
    EXPECT_EQ(tip->get_node("RefinementStat"), nullptr);

    // The journal's bare instance: a host, no person.
    CharacterDetailDialog bare;
    bare.setup(&game(), Dict(), "属性", true);
    Control parent;
    parent.set_size({600, 800});
    Control spot;
    Dict refined = leader.get_array("equipment").get_dict(0);
    bare.show_equipment_tooltip(&parent, &spot, "artifact", refined);
    ASSERT_NE(parent.get_node("EquipmentTooltip"), nullptr);
    EXPECT_EQ(parent.get_node("EquipmentTooltip/RefinementName"), nullptr);
}

// The dharma page from the second level: figure and light shown, each arrow 6 right of its
// current value and the next value 6 beyond it; the question mark opens the dharma help.
TEST_F(CharacterDetailTest, TheDharmaRowsLineUpAndTheHelpOpens) {
    Dict leader = game().host().roster.leader;
    leader.set("dharma_level", int64_t{2});
    open_character_dialog_scene(game(), leader, "法相", false);
    session->frames(2);
    const std::string page = "CharacterDetailContent/DharmaPage/";
    EXPECT_TRUE(node(page + "DharmaFigure")->is_visible());
    EXPECT_NE(dynamic_cast<TextureRect*>(node(page + "DharmaLight"))->texture, nullptr);
    for (const char* row : {"Power", "Cap", "Level"}) {
        const std::string p = page + "Dharma" + row;
        Control* current = node(p + "Current");
        Control* arrow = node(p + "Arrow");
        Control* next = node(p + "Next");
        EXPECT_FLOAT_EQ(arrow->get_position().x,
                        current->get_position().x + current->get_size().x + 6)
            << row;
        EXPECT_FLOAT_EQ(next->get_position().x, arrow->get_position().x + arrow->get_size().x + 6)
            << row;
        EXPECT_GE(dynamic_cast<Label*>(current)->get_theme_font_size(), 16) << row;
    }
    tap("CharacterDetailDialog/" + page + "DharmaQuestionButton");
    EXPECT_NE(game().dialogs().dialog("notice_dialog"), nullptr);
    EXPECT_TRUE(session->visible_text_contains("法相说明"));
}

}  // namespace
}  // namespace veltmar::character
