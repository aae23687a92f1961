// The character detail's arithmetic: tabs, talents, radar, tooltips, the scroll frame, the
// dharma stages, the experience texts and the log's rows in view.

#include <gtest/gtest.h>

#include "character/character_detail_rules.h"
#include "core/number_formatter.h"
#include "people/life_log_rules.h"

using namespace veltmar;
using namespace veltmar::character;

namespace {

TEST(CharacterDetailTabs, AliasesNormaliseAndTheRowIsPlacedOnTheDialog) {
    // The old names 法器 and 功法 both lead to 装备. Empty or unknown text lands on 属性, so a caller gets
    // a tab that exists for whatever string it passes.
    const std::pair<const char*, const char*> cases[] = {
        {"法器", "装备"}, {"功法", "装备"}, {"装备", "装备"}, {"法相", "法相"},
        {"经历", "经历"}, {"", "属性"},     {"随便", "属性"}, {"属性", "属性"}};
    for (const auto& [in, out] : cases) EXPECT_EQ(character_detail_normalized_tab(in), out) << in;
    EXPECT_EQ(character_detail_tab_names(),
              (std::vector<std::string>{"属性", "装备", "法相", "经历"}));
    for (int i = 0; i < 4; ++i) {
        // The step is 143 while a button is 145 wide, so neighbours overlap by 2. That overlap is
        // why the z order checked below matters.
        EXPECT_FLOAT_EQ(tab_button_rect(i).position.x, 143.0f * i);
        EXPECT_EQ(tab_button_rect(i).size, Vector2(145, 54));
    }
    // The active tab lies above both neighbours, whichever it is.
    for (int active = 0; active < 4; ++active)
        for (int i = 0; i < 4; ++i)
            if (i != active) {
                EXPECT_GT(tab_button_z(active, active), tab_button_z(i, active));
            }
    // Three steps of 143 plus the last button's 145 make 574. On the 668 wide dialog that leaves
    // (668 - 574) / 2 = 47 on each side.
    EXPECT_FLOAT_EQ(tab_row_width(), 574);
    EXPECT_FLOAT_EQ(tab_row_x(), 47);
}

TEST(CharacterDetailTalents, PaddedToFourWithBonusesAndWrittenIntoTheRecord) {
    Dict person{{"name", "张三"},
                {"traits", Array{Dict{{"name", "剑心"}, {"bonuses", Dict{{"attack", 5}}}},
                                 Dict{{"name", "旧名"}}}}};
    // The record is changed in place. 剑心 has bonuses and keeps its slot, 旧名 has none and is
    // replaced, and two more entries bring the list up to four.
    ensure_character_detail_traits(person, {});
    const Array traits = person.get_array("traits");
    ASSERT_EQ(traits.size(), 4u) << "the record keeps four";
    EXPECT_EQ(traits.get_dict(0).get_string("name"), "剑心");
    for (int i = 1; i < 4; ++i) {
        // The talent without bonuses is replaced; without a generator the built-in entry.
        EXPECT_EQ(traits.get_dict(i).get_string("name"), "天赋");
        // The default of -1 tells a stored 0 from a missing key, so the built-in entry has to
        // write its tier out.
        EXPECT_EQ(traits.get_dict(i).get_int("tier", -1), 0);
        EXPECT_EQ(traits.get_dict(i).get_string("tier_name"), "凡品");
        EXPECT_EQ(traits.get_dict(i).get_dict("bonuses").get_float("vitality"), 0.03);
        EXPECT_EQ(traits.get_dict(i).get_string("desc"), "体魄 +3%");
    }
    // A generator that answers is used; an empty answer falls back. A non-list becomes a list.
    Dict other{{"traits", "not a list"}};
    int calls = 0;
    ensure_character_detail_traits(other, [&] {
        // Only the first call answers with a talent. The later calls return an empty Dict, which
        // must give the built-in 天赋 and not an empty slot.
        return ++calls == 1 ? Dict{{"name", "灵慧"}, {"bonuses", Dict{{"comprehension", 3}}}}
                            : Dict();
    });
    ASSERT_EQ(other.get_array("traits").size(), 4u);
    EXPECT_EQ(other.get_array("traits").get_dict(0).get_string("name"), "灵慧");
    EXPECT_EQ(other.get_array("traits").get_dict(1).get_string("name"), "天赋");
    // A second look changes nothing; longer lists keep all their entries; an empty record is
    // left alone.
    const Dict once = other.duplicate(true);
    // This generator offers a different talent. If slot 0 were filled again, 灵慧 would be lost and
    // the comparison with the snapshot would fail.
    ensure_character_detail_traits(other, [] { return Dict{{"name", "X"}, {"bonuses", Dict()}}; });
    EXPECT_TRUE(other == once);
    Dict six;
    Array many;
    // Having bonuses is enough for an entry to count, as these carry no name. Four is a minimum
    // and not a cap, so six entries stay six.
    for (int i = 0; i < 6; ++i) many.push_back(Dict{{"bonuses", Dict{{"speed", 1}}}});
    six.set("traits", many);
    ensure_character_detail_traits(six, {});
    EXPECT_EQ(six.get_array("traits").size(), 6u);
    Dict empty;
    ensure_character_detail_traits(empty, {});
    // Not even a traits key may appear here, because an empty record stands for no person to fill
    // in.
    EXPECT_TRUE(empty.empty());
}

TEST(CharacterDetailTalents, BonusTextReadsFractionsAsPercentAndFallsBackToTheDescription) {
    // Known keys are shown under their Chinese names, one bonus to a line in the order of the
    // record. Whole values such as 8 stay plain, while 0.03 is read as a fraction and becomes 3%.
    EXPECT_EQ(
        character_detail_trait_bonus_text(Dict{{"bonuses", Dict{{"vitality", 8}, {"defense", 4}}}}),
        "体魄+8\n守御+4");
    EXPECT_EQ(character_detail_trait_bonus_text(Dict{{"bonuses", Dict{{"vitality", 0.03}}}}),
              "体魄+3%");
    // A key without a Chinese name is printed as it is, so an unknown bonus still shows.
    EXPECT_EQ(character_detail_trait_bonus_text(Dict{{"bonuses", Dict{{"luck", 2}}}}), "luck+2");
    // Without bonuses the description is used with its spaces taken out, the inner one and the
    // full-width U+3000 at the end included.
    EXPECT_EQ(character_detail_trait_bonus_text(Dict{{"desc", " 体魄 +3%\u3000"}}), "体魄+3%");
    EXPECT_EQ(character_detail_trait_bonus_text(Dict()), "");
}

TEST(CharacterDetailRadar, CentreRadiusAndValuesOnTheRim) {
    EXPECT_NEAR(radar_centre(RADAR_DEFAULT_CHART).x, 161, 0.01);
    EXPECT_NEAR(radar_centre(RADAR_DEFAULT_CHART).y, 141, 0.01);
    EXPECT_NEAR(radar_radius(RADAR_DEFAULT_CHART), 93.01, 0.01);
    const Vector2 c = radar_centre(RADAR_DEFAULT_CHART);
    EXPECT_EQ(character_detail_radar_point(RADAR_DEFAULT_CHART, 0, 0), c);
    // Axis 0 points straight up, where y gets smaller. The rim stands for 300, so 150 lies
    // halfway: 93.01 / 2 = 46.505 above the centre.
    EXPECT_NEAR(character_detail_radar_point(RADAR_DEFAULT_CHART, 0, 150).y, c.y - 46.505, 0.01);
    // Axis 3 points straight down. Values past 300 are held on the rim; unclamped, 2000 would land
    // about 620 below the centre, far outside the chart.
    for (double v : {300.0, 500.0, 2000.0})
        EXPECT_NEAR(character_detail_radar_point(RADAR_DEFAULT_CHART, 3, v).y, c.y + 93.01, 0.01);
    // Upper right lies right of and above the centre.
    const Vector2 ur = character_detail_radar_point(RADAR_DEFAULT_CHART, 1, 300);
    EXPECT_GT(ur.x, c.x);
    EXPECT_LT(ur.y, c.y);
    // The limit itself does not count as low: 49 is low, 50 is not.
    EXPECT_TRUE(radar_value_low(49));
    EXPECT_FALSE(radar_value_low(50));
}

TEST(CharacterDetailTooltips, SizesAndPlacesKeepInsideTheDialog) {
    // Width clamps between min(210, M) and M = min(420, dialog - 24).
    EXPECT_FLOAT_EQ(talent_tooltip_size(10, 20, 668).width, 210);
    // The text width gets 32 of padding and is rounded up: 300.2 + 32 = 332.2, which gives 333.
    EXPECT_FLOAT_EQ(talent_tooltip_size(300.2f, 20, 668).width, 333);
    EXPECT_FLOAT_EQ(talent_tooltip_size(900, 20, 668).width, 420);
    // In a narrow dialog M is 200 - 24 = 176, below the usual minimum of 210. The minimum has to
    // give way as well, or the box would be wider than its dialog.
    EXPECT_FLOAT_EQ(talent_tooltip_size(900, 20, 200).width, 176);
    EXPECT_FLOAT_EQ(talent_tooltip_size(10, 20, 668).height, 72);
    // The height adds 24 and rounds up: 90.5 + 24 = 114.5 gives 115. In the row above, 20 + 24 =
    // 44 falls under the minimum of 72.
    EXPECT_FLOAT_EQ(talent_tooltip_size(10, 90.5f, 668).height, 115);
    EXPECT_FLOAT_EQ(spirit_root_tooltip_size(100, 5, 24).width, 260);
    EXPECT_FLOAT_EQ(spirit_root_tooltip_size(600, 5, 24).width, 560);
    // Five rows of 29 and a fixed 32 make 177.
    EXPECT_FLOAT_EQ(spirit_root_tooltip_size(300, 5, 24).height, 32 + 5 * 29);
    const TooltipBox box{200, 80};
    // Without an anchor the rect is ignored and the box goes to a fixed place.
    EXPECT_EQ(talent_tooltip_position({}, false, box, {668, 1080}), Vector2(250, 860));
    // Centred over this corner anchor the box would start at x = 20 - 100 = -80 and above the top
    // edge, so both coordinates are held at the margin of 12.
    EXPECT_EQ(talent_tooltip_position(Rect2(0, 0, 40, 40), true, box, {668, 1080}),
              Vector2(12, 12));
    // The box is centred on the anchor, 350 - 100 = 250, and sits above it with a gap of 6: 500 -
    // 80 - 6 = 414. The spirit root tooltip below uses a gap of 8 and so gets 412.
    EXPECT_EQ(talent_tooltip_position(Rect2(300, 500, 100, 40), true, box, {668, 1080}),
              Vector2(250, 414));
    EXPECT_EQ(spirit_root_tooltip_position(Rect2(300, 500, 100, 40), true, box, {668, 1080}),
              Vector2(250, 412));
    EXPECT_EQ(spirit_root_tooltip_position({}, false, box, {668, 1080}), Vector2(54, 244));
}

TEST(CharacterDetailFrame, FrameGrowsWithTheContentAndNeverShrinksBelowTheRolls) {
    // The middle starts at 212.5 and is 670.5 high, so it ends at 883, 3 below the top of the
    // bottom piece at 880. The overlap leaves no seam between the two.
    const FrameLayout f = character_detail_frame_layout(120, 100, 100, 900);
    EXPECT_FLOAT_EQ(f.bottom_edge, 980);
    EXPECT_FLOAT_EQ(f.bottom_piece_y, 880);
    EXPECT_FLOAT_EQ(f.middle_y, 212.5f);
    EXPECT_FLOAT_EQ(f.middle_height, 670.5f);
    EXPECT_EQ(f.middle_tiles, 7);
    // The tab row hangs from the bottom edge, starting 7.248 above it, so it moves along when the
    // content grows.
    EXPECT_NEAR(f.tab_row_y, 972.752, 0.001);
    // With the same offset of 80 as above, the edge would come to 180, higher than the start of
    // the middle. It stops at 212.5 + 100 = 312.5 instead.
    EXPECT_FLOAT_EQ(character_detail_frame_layout(120, 100, 100, 100).bottom_edge, 312.5f);
    EXPECT_EQ(middle_piece_name(1), "MiddlePiece01");
    EXPECT_EQ(middle_piece_name(12), "MiddlePiece12");
}

TEST(CharacterDetailDharma, StagesThresholdsAndCondensing) {
    EXPECT_EQ(character_detail_dharma_level(Dict()), 0);
    EXPECT_EQ(character_detail_dharma_level(Dict{{"dharma_level_index", 2}}), 2);
    // Either key can hold the stage, and a stored value past the last stage is held at 4.
    EXPECT_EQ(character_detail_dharma_level(Dict{{"dharma_level", 9}}), 4);
    EXPECT_EQ(dharma_status_text(0), "尚未凝聚");
    EXPECT_EQ(dharma_status_text(4), "混元道相");
    // The last step breaks the pattern of ten percent a stage, so the gain cannot be worked out as
    // stage times ten.
    const double percents[] = {0, 10, 20, 30, 100};
    for (int l = 0; l <= 4; ++l) EXPECT_DOUBLE_EQ(dharma_power_gain_percent(l), percents[l]);
    // Reaching the threshold counts and 299 does not, so 300, 300 and 500 make three.
    EXPECT_EQ(dharma_complete_stat_count({300, 299, 300, 500, 0, 0}, 300), 3);
    EXPECT_EQ(dharma_requirement_text(0, false, 2),
              "[center]任意三项先天属性达到300，即可凝聚([color=#c4233e]2/3[/color])[/center]");
    // Seven of six is shown as 6/6: the count is held at what the stage requires.
    EXPECT_EQ(dharma_requirement_text(3, false, 7),
              "[center]先天六维全部达到900，即可凝聚([color=#c4233e]6/6[/color])[/center]");
    EXPECT_EQ(dharma_requirement_text(4, false, 6), "[center]混元道相已圆满[/center]");
    // Death goes before the stage and the count, so the text speaks of the end even with all six
    // attributes reached.
    EXPECT_EQ(dharma_requirement_text(1, true, 6), "[center]角色已圆寂，法相凝聚已停止[/center]");
    EXPECT_FALSE(dharma_can_condense(3, false, 5));
    EXPECT_TRUE(dharma_can_condense(3, false, 6));

    Dict person{{"experiences", "broken"}};
    // Only two attributes reach 300 where the first stage needs three. A refusal must leave the
    // record untouched, so no dharma_level may appear.
    EXPECT_FALSE(condense_dharma(person, {300, 300, 0, 0, 0, 0}, 3, 4, 5));
    EXPECT_FALSE(person.has("dharma_level"));
    // Success writes the stage under both keys, so readers of either one agree. The experiences
    // text is not a list and gives way to a new one that starts with this entry.
    EXPECT_TRUE(condense_dharma(person, {300, 300, 300, 0, 0, 0}, 3, 4, 5));
    EXPECT_EQ(person.get_int("dharma_level"), 1);
    EXPECT_EQ(person.get_int("dharma_level_index"), 1);
    const Dict entry = person.get_array("experiences").get_dict(0);
    EXPECT_EQ(entry.get_string("name"), "灵胎凝相");
    EXPECT_EQ(entry.get_string("tier_name"), "法相");
    EXPECT_EQ(entry.get_string("desc"), "凝聚灵胎凝相，法相之力初成。");
    EXPECT_EQ(entry.get_int("year"), 3);
    Dict dead{{"deceased", true}};
    // The attributes are more than enough for the first stage, so only the deceased flag can be
    // the reason for the refusal.
    EXPECT_FALSE(condense_dharma(dead, {900, 900, 900, 900, 900, 900}, 0, 1, 1));
}

TEST(CharacterDetailExperience, DatesTextsAndTheRecorder) {
    const ExperienceDate today{12, 7, 9};
    EXPECT_EQ(experience_date_text(Dict{{"year", 3}, {"month", 2}, {"day", 5}}, today),
              "修仙历3年2月5日");
    // A month-only description takes today's day; nothing at all takes today.
    EXPECT_EQ(experience_date_text(Dict{{"desc", "5年13月加入宗门"}}, today), "修仙历5年12月9日");
    EXPECT_EQ(experience_date_text(Dict(), today), "修仙历12年7月9日");
    // The entry brings a finished date text, which is returned unchanged. A year before the
    // calendar could not be built from today's date.
    EXPECT_EQ(experience_date_text(Dict{{"tianji_history_month", 1}, {"date_text", "修仙历前3年"}},
                                   today),
              "修仙历前3年");
    // The category is trimmed and 境界突破 is shortened to 境界. Without a tier_name the name serves,
    // and with neither the text is 经历.
    EXPECT_EQ(experience_category_text(Dict{{"tier_name", " 境界突破 "}}), "境界");
    EXPECT_EQ(experience_category_text(Dict{{"name", "宗门"}}), "宗门");
    EXPECT_EQ(experience_category_text(Dict{{"tier_name", ""}}), "经历");
    // The date at the front of the description is cut off, as it is shown apart, and the person's
    // name is put before the rest. The next case already starts with the name after its date, so
    // it is not doubled.
    EXPECT_EQ(character_detail_named_experience_text(Dict{{"desc", "5年3月，突破至筑基"}}, "张三"),
              "张三突破至筑基");
    EXPECT_EQ(character_detail_named_experience_text(
                  Dict{{"desc", "修仙历5年3月2日：张三拜入宗门"}}, "张三"),
              "张三拜入宗门");
    // 剑 is a single character and stays uncoloured. Only the opening bracket is escaped, which is
    // enough to keep the markup from reading it as a tag.
    EXPECT_EQ(character_detail_highlight_experience_text("张三得[剑]", "张三", "剑"),
              "[color=#8f2a12]张三[/color]得[lb]剑]");

    Dict person{{"name", "张三"}};
    // The date holds only a year, so the month falls back to 1 and the description starts with
    // 2年1月.
    people::append_person_experience(person, Dict{{"year", 2}}, "宗门", "开宗", "创立宗门",
                                     "#c94020");
    const Dict e = person.get_array("experiences").get_dict(0);
    EXPECT_EQ(e.get_string("desc"), "2年1月创立宗门");
    EXPECT_EQ(e.get_string("tier_name"), "宗门");
}

// Names are coloured in the plain text and escaped around, whatever they spell.
TEST(CharacterDetailExperience, HighlightedNamesNeverBreakTheMarkup) {
    // The names have to be found in the plain text. Escaping first would turn [ into [lb] and let
    // the name lb match inside it, and colouring one name after the other would let color match
    // inside the first name's tag.
    const std::string c = "[color=#8f2a12]", e = "[/color]";
    const struct {
        const char* text;
        const char* person;
        const char* entry;
        std::string expected;
    } cases[] = {
        // A name spelling the escape itself.
        {"lb得[剑]", "lb", "", c + "lb" + e + "得[lb]剑]"},
        // An entry name that the first name's markup holds.
        {"张三取color", "张三", "color", c + "张三" + e + "取" + c + "color" + e},
        {"张三得d64a22", "张三", "d64a22", c + "张三" + e + "得" + c + "d64a22" + e},
        // A name with a bracket of its own is escaped inside its colour.
        {"[阿]九来了", "[阿]九", "", c + "[lb]阿]九" + e + "来了"},
        // One name inside the other: the longer one at the same place.
        {"张三剑出鞘", "张三", "张三剑", c + "张三剑" + e + "出鞘"},
        // Names under two characters are not coloured.
        {"剑在[lb]", "剑", "", "剑在[lb]lb]"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(character_detail_highlight_experience_text(k.text, k.person, k.entry), k.expected)
            << k.text;
}

TEST(CharacterDetailExperience, ALongLogShowsOnlyTheBandInView) {
    // An empty log gives a last row of -1, so a loop from first to last does not run.
    EXPECT_EQ(experience_visible_rows(0, 0, 800).last, -1);
    const VisibleRows top = experience_visible_rows(10000, 0, 800);
    EXPECT_EQ(top.first, 0);
    EXPECT_EQ(top.last, 5);
    // Leaving the offset at the top aside, the view runs from row 5000 to 1060800 / 212 = 5003.77.
    // The band adds two rows at either end, 4998 to 5005, so eight rows are enough for ten
    // thousand entries.
    const VisibleRows mid = experience_visible_rows(10000, 212 * 5000, 800);
    EXPECT_EQ(mid.first, 4998);
    EXPECT_EQ(mid.last, 5005);
    EXPECT_LE(mid.last - mid.first + 1, 8);
    // At the very end the extra rows are cut off, so the index never runs past the last entry.
    const VisibleRows end = experience_visible_rows(10000, experience_max_scroll(10000, 800), 800);
    EXPECT_EQ(end.last, 9999);
    EXPECT_FLOAT_EQ(experience_rows_height(2), 23.498672f + 424);
    // Two rows are about 447 high and fit into 800, so the scroll range is 0 and not negative.
    EXPECT_FLOAT_EQ(experience_max_scroll(2, 800), 0);
}

}  // namespace

namespace veltmar::character {
namespace {

TEST(CharacterDetailEquipment, ValueTextsTipsAndTiers) {
    // Chances, rates, resistances and percent keys hold fractions and are shown times 100 without
    // trailing zeros. battle_defense is a plain amount and is rounded, 41.6 to 42.
    const std::pair<std::pair<const char*, double>, const char*> texts[] = {
        {{"crit_chance", 0.05}, "5%"},          {{"dodge_chance", 0.1234}, "12.34%"},
        {{"crit_damage_percent", 1.5}, "150%"}, {{"accuracy_rate", 1.0}, "100%"},
        {{"crit_resistance", 0.123}, "12.3%"},  {{"lifesteal_percent", 0}, "0%"},
        {{"battle_defense", 41.6}, "42"}};
    for (const auto& [in, out] : texts)
        EXPECT_EQ(character_detail_equipment_value_text(in.first, in.second), out) << in.first;
    EXPECT_EQ(character_detail_equipment_value_text("artifact_damage", 12345),
              NumberFormatter::compact(int64_t{12345}));
    EXPECT_NE(character_detail_equipment_value_text("artifact_damage", 12345).find("万"),
              std::string::npos);
    EXPECT_EQ(equipment_empty_slot_tip(true, 2), "通过寻缘获取");
    EXPECT_EQ(equipment_empty_slot_tip(false, 2), "结丹境界解锁");
    // Index 7 is the last realm, and larger ones keep its name.
    EXPECT_EQ(equipment_empty_slot_tip(false, 7), "大乘境界解锁");
    EXPECT_EQ(equipment_empty_slot_tip(false, 12), "大乘境界解锁");
    EXPECT_EQ(character_detail_equipment_major_tier(Dict()), 1);
    // tier counts from zero and major_tier from one, so tier 3 is the fourth. A missing value
    // gives 1, and 11 is held at 8.
    EXPECT_EQ(character_detail_equipment_major_tier(Dict{{"tier", 3}}), 4);
    EXPECT_EQ(character_detail_equipment_major_tier(Dict{{"major_tier", 11}}), 8);
    // The left column holds artifact, armor, heart mirror and boots; a kind outside the
    // table has no place.
    for (const char* kind : {"artifact", "armor", "heart_mirror", "boots"})
        EXPECT_FLOAT_EQ(equipment_slot_place(kind)->place.x, 30) << kind;
    EXPECT_FLOAT_EQ(equipment_slot_place("accessory")->place.y, 564);
    // An unknown kind gives a null pointer, so the result has to be checked before it is followed.
    EXPECT_EQ(equipment_slot_place("pill"), nullptr);
    // Refinement: the star row shows the current band of five, its line the band's colour.
    const std::array<int, 3> stars[] = {{0, 0, 0},  {1, 28, 0},   {5, 140, 0},
                                        {7, 56, 1}, {10, 140, 1}, {40, 140, 7}};
    // A star is 28 wide. Seven stars leave two in the second band, 56 wide, while exactly five
    // still fill band 0 and do not open an empty band 1.
    for (const auto& [count, width, band] : stars) {
        EXPECT_FLOAT_EQ(equipment_tooltip_stars_width(count), static_cast<float>(width)) << count;
        // Without stars there is no band to ask for, so 0 is checked for its width alone.
        if (count > 0) {
            EXPECT_EQ(refinement_star_band(count), band) << count;
        }
    }
}

// The shown list: stored entries worth telling, cleaned; then the current major realm and the
// held items and martial arts no entry names yet, dated today.
TEST(CharacterDetailExperience, TheShownListKeepsTheStoryAndAddsRealmAndItems) {
    // Joining the sect at 1年1月 and the first condensing are left out, and so is a step within a
    // major realm. Entering a major realm, a failed breakthrough and a death are told, and a
    // missing description does not hide an entry.
    const std::pair<Dict, bool> worth[] = {
        {Dict{{"tier_name", "宗门"}, {"desc", "1年1月加入青云宗门"}}, false},
        {Dict{{"tier_name", "宗门"}, {"desc", "3年2月晋升内门"}}, true},
        {Dict{{"tier_name", "境界"}, {"name", "筑基前期"}, {"desc", "以凡品突破至筑基前期"}}, true},
        {Dict{{"tier_name", "境界"}, {"name", "筑基中期"}, {"desc", "以凡品突破至筑基中期"}},
         false},
        {Dict{{"tier_name", "境界"}, {"name", "突破失败"}, {"desc", "失败"}}, true},
        {Dict{{"tier_name", "寻缘"}, {"desc", "结识散修"}}, true},
        {Dict{{"tier_name", "法相"}, {"desc", "凝聚灵胎凝相，法相之力初成。"}}, false},
        {Dict{{"name", "圆寂"}}, true},
        {Dict{{"tier_name", "物品"}}, true}};
    for (const auto& [entry, shown] : worth)
        EXPECT_EQ(character_experience_is_storyworthy(entry), shown) << entry.get_string("desc");
    EXPECT_EQ(character_experience_clean_text("获得【良品】剑与［道品］鼎，\\[残品\\]"),
              "获得良品剑与道品鼎，残品");

    Dict person{
        {"jianghu_level_index", 2},
        {"experiences", Array{Dict{{"tier_name", "宗门"}, {"desc", "1年1月加入宗门"}},
                              Dict{{"tier_name", "物品"},
                                   {"name", "[良品]青锋剑·3阶"},
                                   {"desc", "2年1月获得[良品]青锋剑·3阶"}}}},
        {"equipment", Array{Dict{{"name", "[良品]青锋剑·3阶"}}, Dict{{"name", "镇岳宝鼎"}}}},
        {"martial_arts", Array{Dict{}}}};
    // Of the stored entries only the sword remains. Realm index 2 adds 结丹前期, the cauldron is new,
    // and the nameless martial art is listed as 功法, which makes four. The sword in the equipment
    // is not added again, since an entry already names it.
    const Array shown = character_experiences(person, ExperienceDate{5, 6, 1});
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown.get_dict(0).get_string("name"), "良品青锋剑·3阶");
    EXPECT_EQ(shown.get_dict(1).get_string("desc"), "5年6月突破至结丹前期");
    EXPECT_EQ(shown.get_dict(2).get_string("desc"), "5年6月获得镇岳宝鼎");
    EXPECT_EQ(shown.get_dict(3).get_string("tier_name"), "功法");
    EXPECT_EQ(shown.get_dict(3).get_string("desc"), "5年6月习得功法");
    // A deceased person's list ends with the stored story; an encounter person's is its own.
    person.set("deceased", true);
    // Only the sword is left: neither the realm nor the held items are added after death.
    EXPECT_EQ(character_experiences(person, {}).size(), 1u);
    // The person is still marked deceased here, yet both stored entries return, the filtered sect
    // entry among them.
    person.set("xunyuan_encounter", true);
    EXPECT_EQ(character_experiences(person, {}).size(), 2u);
    // The automatic encounters come first, newest first, unfiltered, told with the name.
    person.set("xunyuan_encounter", false);
    // Both flags go back, so the four rows from before return behind the encounters.
    person.set("deceased", false);
    person.set("name", "林青云");
    person.set("auto_xunyuan_history",
               Array{Dict{{"name", "夜雨"}, {"year", 3}, {"month", 2}}, Dict{{"actor", "旧名"}}});
    // The teller gets the event and the person's name, and what it returns becomes the
    // description.
    const Array with_auto = character_experiences(
        person, ExperienceDate{5, 6, 1}, [](const Dict& event, const std::string& actor) {
            return actor + "|" + event.get_string("name", "?");
        });
    ASSERT_EQ(with_auto.size(), 6u);
    // The whole entry is compared, so a missing or additional key fails as well as a wrong value.
    EXPECT_EQ(with_auto.get_dict(0), (Dict{{"tier_name", "寻缘"},
                                           {"name", "夜雨"},
                                           {"desc", "林青云|夜雨"},
                                           {"color", "#467e69"},
                                           {"year", 3},
                                           {"month", 2}}));
    // The second event has no name, year or month and gets 寻缘, 0 and 1. The defaults of -1 show
    // that the numbers are really stored.
    EXPECT_EQ(with_auto.get_dict(1).get_string("name"), "寻缘");
    EXPECT_EQ(with_auto.get_dict(1).get_int("year", -1), 0);
    EXPECT_EQ(with_auto.get_dict(1).get_int("month", -1), 1);
    EXPECT_EQ(with_auto.get_dict(2).get_string("name"), "良品青锋剑·3阶");
}

}  // namespace
}  // namespace veltmar::character
