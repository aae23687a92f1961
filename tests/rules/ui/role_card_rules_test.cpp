/*
 * Pins the arithmetic of role cards and item icons with literal numbers, without drawing anything.
 * People and items go in as Dict records; badge indexes, texture keys, rectangles, font sizes and
 * colours come out. The geometry cases scale from ROLE_CARD_SIZE, which the expected values put at
 * 500 x 460, often to a target of half that size. Text width is passed in as a callback, so the
 * title rules run without a font. The tests share no state and do not depend on their order.
 */
#include <gtest/gtest.h>

#include "people/person_rules.h"
#include "ui/item_icon_catalog.h"
#include "ui/role_card_rules.h"

namespace veltmar::ui {
namespace {

TEST(RoleCardRules, RealmBadgeIndex) {
    // The badge index is one-based, so level index 3 gives badge 4; the huge experience and the
    // encounter flag beside it must not move it.
    EXPECT_EQ(
        realm_badge_index_for_person(Dict{
            {"jianghu_level_index", 3}, {"martial_exp", 99999999}, {"xunyuan_encounter", true}}),
        4);
    // Results clamp to badges 1 to 8: index 11 would give 12 and becomes 8, -4 would give -3 and
    // becomes 1. A record without the key gets badge 1 as well.
    EXPECT_EQ(realm_badge_index_for_person(Dict{{"jianghu_level_index", 11}}), 8);
    EXPECT_EQ(realm_badge_index_for_person(Dict{{"jianghu_level_index", -4}}), 1);
    EXPECT_EQ(realm_badge_index_for_person(Dict()), 1);
    EXPECT_EQ(realm_badge_texture_key(Dict{{"jianghu_level_index", 2}}), "realm_badge_3");
    // An empty post adds neither text nor a separating space.
    EXPECT_EQ(role_card_title_text("", "张三"), "张三");
    EXPECT_EQ(role_card_title_text("长老", "张三"), "长老 张三");
    EXPECT_TRUE(people::is_person_deceased(Dict{{"deceased", true}}));
    EXPECT_FALSE(people::is_person_deceased(Dict()));
}

TEST(RoleCardRules, ScalingFromTheAuthoredBase) {
    Vector2 half{250, 230};
    // The zero base stands for the authored size, so the factor is 250 / 500 = 0.5. Rectangles
    // keep their fractions: 67 becomes 33.5.
    Rect2 r = role_template_scaled_rect_from_base({16, 296}, {468, 67}, {0, 0}, half);
    EXPECT_EQ(r, (Rect2{8, 148, 234, 33.5f}));
    EXPECT_EQ(role_template_scaled_font_size_from_base(50, ROLE_CARD_SIZE, half), 25);
    EXPECT_EQ(role_template_scaled_font_size_from_base(30, ROLE_CARD_SIZE, half), 15);
    // A factor of about 0.01 would round size 1 down to nothing, so font sizes stop at 1. An
    // outline of 0, by contrast, stays 0.
    EXPECT_EQ(role_template_scaled_font_size_from_base(1, ROLE_CARD_SIZE, {5, 5}), 1);
    EXPECT_EQ(role_template_scaled_outline_size_from_base(0, ROLE_CARD_SIZE, half), 0);
    // 13 * 0.5 = 6.5 goes up to 7.
    EXPECT_EQ(role_template_scaled_outline_size_from_base(13, ROLE_CARD_SIZE, half), 7);
    // A target of zero keeps the base.
    EXPECT_EQ(role_template_scaled_font_size_from_base(50, ROLE_CARD_SIZE, {0, 10}), 50);
    // A long title shrinks from 25 and stops at 15.
    EXPECT_EQ(role_card_title_font_size(25, 15, 7, 234, [](int s) { return s * 100.0f; }), 15);
    // At 8 units per point, size 25 measures 200, inside the 234 available, so no shrinking
    // starts.
    EXPECT_EQ(role_card_title_font_size(25, 15, 7, 234, [](int s) { return s * 8.0f; }), 25);
    EXPECT_EQ(dharma_badge_rect(half), (Rect2{0, 28, 50, 116}));
}

TEST(RoleCardRules, ReadableTitleGrowsAndDropsThePostOnlyWhenItMust) {
    // One glyph per UTF-8 character, each as wide as the font is tall.
    auto measure = [](const std::string& text, int size) {
        float glyphs = 0;
        // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a character of
        // several bytes counts once.
        for (unsigned char ch : text)
            if ((ch & 0xC0) != 0x80) glyphs += 1;
        return glyphs * static_cast<float>(size);
    };
    // font is the size the layout arrived at, floor the smallest readable size and room the width
    // available.
    struct Case {
        const char* post;
        const char* name;
        int font;
        int floor;
        float room;
        const char* text;
        int size;
    };
    // Widths at the floor of 54 decide: seven glyphs with the space take 378 and fit in 400, nine
    // take 486 and do not, so the post goes. The last name needs 432 in a room of 300 and still
    // grows, as there is no post to drop.
    const Case cases[] = {
        // Already readable: kept as laid out, even where it is wider than the room.
        {"外门弟子", "林青", 60, 54, 100, "外门弟子 林青", 60},
        // Too small, and both fit at the floor.
        {"外门弟子", "林青", 46, 54, 400, "外门弟子 林青", 54},
        // Too small, and post and name overrun the card at the floor: the name alone.
        {"外门弟子", "欧阳青云", 46, 54, 400, "欧阳青云", 54},
        // No post: the name grows even where it cannot fit.
        {"", "欧阳青云甲乙丙丁", 46, 54, 300, "欧阳青云甲乙丙丁", 54},
    };
    for (const Case& c : cases) {
        ReadableRoleTitle t = readable_role_title(c.post, c.name, c.font, c.floor, c.room, measure);
        EXPECT_EQ(t.text, c.text) << c.post << " " << c.name;
        EXPECT_EQ(t.font_size, c.size) << c.post << " " << c.name;
    }
}

TEST(RoleCardRules, GrownPreviewLinesStackInsideTheCard) {
    // The authored card: lines already apart keep their places.
    PreviewLines authored = stack_preview_lines(329.5f, 50, 408.0f, 65, 460.0f);
    // Half heights of 25 and 32.5 add up to 57.5, less than the 78.5 between the centres, and the
    // realm reaches down to 408 + 0.7 * 65 = 453.5, short of 460. Nothing has to move.
    EXPECT_FLOAT_EQ(authored.title_centre, 329.5f);
    EXPECT_FLOAT_EQ(authored.realm_centre, 408.0f);
    // Previews drawn small grow both lines about the authored centres; they must come apart
    // and the realm must stay above the card's foot.
    struct Case {
        int title, realm;
    };
    // At 88/88 the foot limits the realm centre to 460 - 61.6 = 398.4, which pushes the title
    // centre to 310.4 or higher. At 61/65 and 88/65 the authored centres already satisfy the
    // bounds.
    for (Case c : {Case{61, 65}, Case{88, 88}, Case{110, 110}, Case{88, 65}}) {
        PreviewLines l = stack_preview_lines(329.5f, c.title, 408.0f, c.realm, 460.0f);
        // The realm needs 0.7 of its font size below its centre, more than the half used between
        // the lines; the tolerance absorbs float rounding.
        EXPECT_LE(l.realm_centre + 0.7f * c.realm, 460.0f + 1e-3f) << c.title << "/" << c.realm;
        EXPECT_LE(l.title_centre + 0.5f * c.title, l.realm_centre - 0.5f * c.realm)
            << c.title << "/" << c.realm;
        // Room is made upwards only, so the title may rise but not sink.
        EXPECT_LE(l.title_centre, 329.5f);
    }
}

TEST(RoleCardRules, PlaceholderMetrics) {
    PlaceholderCardMetrics m = placeholder_card_metrics({118, 136});
    // 54.28 is 0.46 of the width 118, and the corner of 27 checked below is half that side in
    // whole pixels.
    EXPECT_NEAR(m.emblem_side, 54.28f, 1e-4);
    EXPECT_EQ(m.initial_font, 22);
    EXPECT_EQ(m.name_font, 18);
    EXPECT_EQ(m.realm_font, 15);
    EXPECT_EQ(m.emblem_corner, 27);
}

TEST(RoleCardRules, PlacementCentresTheVisibleArt) {
    EXPECT_FLOAT_EQ(role_card_holder_factor(ROLE_CARD_SIZE, {250, 230}), 0.5f);
    // The optional last argument multiplies the fitted 0.5. Zero does not collapse the card: it
    // acts as 0.01, giving 0.005. A card without size yields 1 instead of a division by zero.
    EXPECT_FLOAT_EQ(role_card_holder_factor(ROLE_CARD_SIZE, {250, 230}, 1.5f), 0.75f);
    EXPECT_FLOAT_EQ(role_card_holder_factor(ROLE_CARD_SIZE, {250, 230}, 0.0f), 0.005f);
    EXPECT_FLOAT_EQ(role_card_holder_factor({0, 0}, {250, 230}), 1.0f);
    // Art in the middle 100..400 x 60..400 of the box.
    Rect2 art{100, 60, 300, 340};
    Vector2 visual = ROLE_CARD_SIZE * MAIN_MAP_ROLE_CARD_SCALE;
    Vector2 pos = main_map_card_position({50, 80}, visual, art, 1.0f);
    // 162.5 and 149.5 are half of the 325 x 299 visual box, and (250, 230) is the centre of the
    // art, so the art rather than its box ends up centred.
    EXPECT_EQ(pos, (Vector2{50 + 162.5f - 250, 80 + 149.5f - 230}));
    // The inset is half the spare height, (299 - 221) / 2 = 39, and stops at 0 when the art is
    // taller than the box.
    EXPECT_FLOAT_EQ(main_map_card_vertical_inset(460 * 0.65f, 340 * 0.65f), 39);
    EXPECT_FLOAT_EQ(main_map_card_vertical_inset(100, 200), 0);
    Vector2 above = role_template_size_above(ROLE_CARD_SIZE, 100, 335, 1.0f);
    EXPECT_FLOAT_EQ(above.y, 230);
    // Here the 0.3 sets the size directly, 500 * 0.3 = 150, whereas the call before is limited to
    // half size despite its 1.0.
    EXPECT_FLOAT_EQ(role_template_size_above(ROLE_CARD_SIZE, 100, 90, 0.3f).x, 150);
    EXPECT_FLOAT_EQ(main_map_role_card_x(ROLE_CARD_SIZE), (750 - 325) / 2.0f);
}

TEST(RoleCardLook, FollowsWhatTheCardShowsAndNothingElse) {
    const Dict person{{"registry_no", 7},
                      {"name", "云中客"},
                      {"gender", "男"},
                      {"age_months", 240},
                      {"income", 30},
                      {"jianghu_level", "炼气一层"},
                      {"portrait_card_path", "a.png"}};
    const std::string look = role_card_look(person, "外门弟子");
    // A deep copy must give the same string, so the look depends on the contents and not on which
    // record holds them.
    EXPECT_EQ(role_card_look(person.duplicate(true), "外门弟子"), look);
    EXPECT_NE(role_card_look(person, "内门弟子"), look) << "the seat is on the title";
    struct Case {
        const char* key;
        Value value;
        bool shows;
    } cases[] = {{"age_months", 241, false},
                 {"income", 99, false},
                 {"name", "风无痕", true},
                 {"portrait_card_path", "b.png", true},
                 {"jianghu_level", "筑基一层", true},
                 {"deceased", true, true}};
    // Each case edits a fresh copy, so one change cannot hide or cause the next difference. Both
    // directions count: an age or income change must leave the look equal.
    for (const Case& c : cases) {
        Dict changed = person.duplicate(true);
        changed.set(c.key, c.value);
        EXPECT_EQ(role_card_look(changed, "外门弟子") != look, c.shows) << c.key;
    }
}

TEST(ItemIconCatalog, FramesStarsBadgesAndStyles) {
    // Words are trimmed and matched without regard to case; an unknown word takes the fallback,
    // while a number is used itself and clamped, 12 to 8. The exact lookup below does no such
    // folding and gives 0.
    EXPECT_EQ(item_frame_tier_for_quality(Value(" Purple "), 1), 5);
    EXPECT_EQ(item_frame_tier_for_quality(Value("道品"), 1), 8);
    EXPECT_EQ(item_frame_tier_for_quality(Value("odd"), 3), 3);
    EXPECT_EQ(item_frame_tier_for_quality(Value(12), 3), 8);
    EXPECT_EQ(quality_word_tier_exact("Purple"), 0);
    struct Star {
        int star, tier, count;
    };
    // Stars come in groups of five: 6 is tier (6 - 1) / 5 = 1 with (6 - 1) % 5 + 1 = 1 icon, and
    // 40 is tier 7 with 5. Zero stars show nothing.
    for (Star s : {Star{1, 0, 1}, Star{5, 0, 5}, Star{6, 1, 1}, Star{40, 7, 5}, Star{0, 0, 0}}) {
        SCOPED_TRACE(s.star);
        EXPECT_EQ(refinement_star_tier(s.star), s.tier);
        EXPECT_EQ(refinement_star_icon_count(s.star), s.count);
    }
    // The facility category suppresses the badge even for a top-tier item; -1 means no badge.
    EXPECT_EQ(item_badge_kind(Dict{{"category", "facility_pill"}, {"top_tier", true}}), -1);
    EXPECT_EQ(item_badge_kind(Dict{{"top_tier", true}, {"quality", "rainbow"}}), 1);
    EXPECT_EQ(item_badge_kind(Dict{{"top_tier", true}}), 0);
    EXPECT_EQ(item_badge_kind(Dict{{"id", "inventory_material_iron"}}), 2);
    EXPECT_EQ(item_badge_kind(Dict{{"id", "sword"}}), -1);
    // Category and tier are read out of the id, so an id without the trailing number gives no
    // icon.
    FacilityIconRef ref = facility_icon_for_item(Dict{{"id", "facility_herb_3"}});
    EXPECT_EQ(ref.kind, FacilityIconRef::Kind::Material);
    EXPECT_EQ(ref.category, "herb");
    EXPECT_EQ(ref.tier, 3);
    EXPECT_EQ(facility_icon_for_item(Dict{{"id", "facility_herb"}}).kind,
              FacilityIconRef::Kind::None);
    EXPECT_EQ(facility_material_layout_key("crystal", 1), "crystal:1");
    EXPECT_EQ(facility_pill_layout_key(0, 1), "pill64:0:1");
    EXPECT_FALSE(facility_material_tier_valid("sand", 7));
    PaddedRegion stone = formation_stone_cell(9);
    EXPECT_EQ(stone.region, (IconRegion{1051, 15, 202, 225}));
    EXPECT_EQ(stone.side, 268);
    // The 202-wide region is centred in the 268 square: (268 - 202) / 2 = 33.
    EXPECT_EQ(stone.pad_before_x, 33);
    EXPECT_EQ(realm_badge_text_style(6).outline_size, 6);
    EXPECT_EQ(realm_badge_text_style(2).font_color, "#2b1b0f");
    EXPECT_EQ(ranking_badge_text_style(2).outline_color, "#fff8df");
    auto greens = character_detail_equipment_gradient_colors(2);
    EXPECT_EQ(greens[0], Color::from_html("#43ea80"));
    EXPECT_EQ(greens[4], Color::from_html("#38f8d4"));
    EXPECT_EQ(character_detail_equipment_gradient_colors(-3)[2], Color::from_html("#d1d1d1"));
    EXPECT_EQ(clean_item_icon_key("ab", 1, 2, 3, 4, true), "ab_1_2_3_4_1");
}

}  // namespace
}  // namespace veltmar::ui
