/*
 * Checks how a settlement's reward bundle becomes a sorted list of display entries, and how its
 * text, sounds, cell layout and flight animation are chosen. settlement_reward_entries turns a
 * Dict of resources and items into uniform records; the rank, shimmer and flight rules then read
 * such records by key. The rules return plain values, so the tests compare texts and numbers
 * directly.
 */
#include <gtest/gtest.h>

#include "ui/settlement_reward_rules.h"

namespace veltmar::ui {
namespace {

// Reduces entries to their names so that order and filtering can be checked in one comparison.
std::vector<std::string> names(const Array& entries) {
    std::vector<std::string> out;
    for (const Value& v : entries) out.push_back(v.as_dict().get_string("name"));
    return out;
}

TEST(SettlementEntries, MixedBundleSortsByQualityAndKeepsTies) {
    // Amounts of zero or less are dropped, as are an item without an icon and a value that is not
    // a record. icon_path is accepted for icon, and title for name.
    Dict bundle{{"funds", 100},
                {"aptitude_jade", 5},
                {"martial_exp", 30},
                {"sect_power", 0},
                {"recruit_jade", -4},
                {"items", Array{Dict{{"icon", "a.png"}, {"name", "紫甲"}, {"quality", "purple"}},
                                Dict{{"icon", "b.png"}, {"title", "紫乙"}, {"quality", "purple"}},
                                Dict{{"name", "无图"}, {"quality", "red"}}, Value("not a record"),
                                Dict{{"icon_path", "c.png"}, {"name", "古玉"}, {"rarity", 9}},
                                Dict{{"icon", "d.png"}, {"name", "凡物"}, {"amount", 3}}}}};
    Array entries = settlement_reward_entries(bundle);
    // Ranks run 8, 6, then four entries at 5, then green. Within the tie the funds resource
    // precedes the items, and the items keep their bundle order.
    EXPECT_EQ(names(entries), (std::vector<std::string>{"古玉", "宗门令", "灵石", "紫甲", "紫乙",
                                                        "凡物", "修行经验"}));
    Dict jade = entries[1].as_dict();
    EXPECT_EQ(jade.get_string("resource_key"), "aptitude_jade");
    EXPECT_EQ(jade.get_string("quality"), "orange");
    EXPECT_EQ(jade.get_int("tier"), 6);
    EXPECT_EQ(jade.get_string("frame"), item_frame_reference(6));
    EXPECT_EQ(jade.get_string("icon"), "美术素材/UI控件/资源图标/宗门令.png");
    Dict relic = entries[0].as_dict();
    EXPECT_EQ(relic.get_int("tier"), 8);  // rarity 9 clamps
    EXPECT_EQ(relic.get_string("icon"), "c.png");
    Dict plain = entries[5].as_dict();
    EXPECT_EQ(plain.get_int("tier"), 5);  // neither tier nor rarity
    EXPECT_EQ(plain.get_int("amount"), 3);
    EXPECT_EQ(plain.get_string("amount_text"), "3");
    // The order key must not remain on the finished entries.
    for (const Value& v : entries) EXPECT_FALSE(v.as_dict().has("order"));
}

TEST(SettlementEntries, CredentialComesLastWithoutQuality) {
    Array entries =
        settlement_reward_entries(Dict{{"promotion_credential", "seal_a"}, {"martial_exp", 10}});
    // A wrong size stops the test here, before entries[1] is read.
    ASSERT_EQ(entries.size(), 2u);
    Dict credential = entries[1].as_dict();
    // Rank 0 puts the credential behind even the green experience, although its table row below
    // has tier 6. Its value is a text, so the amount shown is 1.
    EXPECT_EQ(settlement_reward_quality_rank(credential), 0);
    EXPECT_FALSE(credential.has("quality"));
    EXPECT_EQ(credential.get_string("amount_text"), "1");
    EXPECT_TRUE(settlement_reward_entries(Dict()).empty());
}

TEST(SettlementEntries, QualityRankFallsBackToTierThenRarity) {
    EXPECT_EQ(settlement_reward_quality_rank(Dict{{"quality", "rainbow"}}), 8);
    EXPECT_EQ(settlement_reward_quality_rank(Dict{{"quality", "gray"}}), 1);
    // The word must match exactly: capitalised Purple is not recognised, so tier 3 decides.
    // Numbers clamp to 0 to 8, turning rarity 12 into 8 and tier -2 into 0.
    EXPECT_EQ(settlement_reward_quality_rank(Dict{{"quality", "Purple"}, {"tier", 3}}), 3);
    EXPECT_EQ(settlement_reward_quality_rank(Dict{{"rarity", 12}}), 8);
    EXPECT_EQ(settlement_reward_quality_rank(Dict{{"tier", -2}}), 0);
}

TEST(SettlementTables, ResourceRowsAndIcons) {
    EXPECT_EQ(resource_item_quality("martial_exp"), "green");
    EXPECT_EQ(resource_item_definition("promotion_credential").get_int("tier"), 6);
    // Unknown keys give an empty record or an empty path, not a default row.
    EXPECT_TRUE(resource_item_definition("unknown").empty());
    EXPECT_EQ(settlement_resource_icon_path("sect_power"), "美术素材/UI控件/资源图标/声望.png");
    EXPECT_EQ(settlement_resource_icon_path("gold"), "");
    Dict a = resource_item_definition("funds");
    a.set("tier", 1);
    EXPECT_EQ(resource_item_definition("funds").get_int("tier"), 5);  // a copy each time
}

TEST(SettlementDescription, HighlightsLongestFirstAndEscapes) {
    // 张三 is also the beginning of 张三丰; were it matched first, the longer name would be split. The
    // empty name is ignored, since it would match everywhere. Only the opening bracket is escaped,
    // which is enough to keep the text from being read as a tag.
    std::string out = format_settlement_description("张三丰胜张三[一]", Array{"张三", "张三丰", ""},
                                                    DESCRIPTION_COLOR);
    EXPECT_EQ(out,
              "[center][color=#efe5d4][color=#ffb129]张三丰[/color]胜[color=#ffb129]张三[/color]"
              "[lb]一][/color][/center]");
    // An empty text gives an empty result, without the surrounding tags.
    EXPECT_EQ(format_settlement_description("", Array{"a"}, DESCRIPTION_COLOR), "");
    EXPECT_EQ(format_settlement_description("ab", Array(), "c9d3d1"),
              "[center][color=#c9d3d1]ab[/color][/center]");
}

TEST(SettlementDescription, BattleSentences) {
    auto won = battle_settlement_sentence(true, "甲", "乙");
    EXPECT_EQ(won.description, "甲击败了乙");
    EXPECT_EQ(battle_settlement_sentence(true, "甲", "乙", "山门").description, "甲在山门击败了乙");
    auto lost = battle_settlement_sentence(false, "甲", "乙", "山门");
    // The place appears only in the sentence for a win. The highlights keep the order of the
    // arguments, whoever won.
    EXPECT_EQ(lost.description, "甲被乙击败");
    EXPECT_EQ(lost.highlights, (Array{"甲", "乙"}));
    EXPECT_EQ(ad_reward_notice_text("market_refresh"), "已获得坊市刷新次数×10");
    EXPECT_EQ(ad_reward_notice_text("other"), "");
}

TEST(SettlementKinds, SoundsTitlesAndActions) {
    struct Row {
        const char* kind;
        bool waits;
        const char* sound;
        int title;
    };
    // Waiting and dimming are opposites in these rows. feature borrows the victory sound but does
    // not wait for it, and extraction_success alone uses title 2.
    for (Row r : {Row{"reward", false, "reward", 1}, Row{"victory", true, "victory", 1},
                  Row{"failure", true, "failure", 1}, Row{"feature", false, "victory", 1},
                  Row{"extraction_success", true, "victory", 2},
                  Row{"extraction_failure", true, "failure", 1}}) {
        SCOPED_TRACE(r.kind);
        EXPECT_EQ(settlement_kind_waits_for_sound(r.kind), r.waits);
        EXPECT_EQ(settlement_kind_dims(r.kind), !r.waits);
        EXPECT_EQ(settlement_sound_kind(r.kind), r.sound);
        EXPECT_EQ(settlement_title_index(r.kind), r.title);
    }
    // These kinds need an action by themselves; other records can ask for one through the flag.
    EXPECT_TRUE(settlement_requires_action(Dict{{"kind", "feature"}}));
    EXPECT_TRUE(settlement_requires_action(Dict{{"kind", "extraction_success"}}));
    EXPECT_FALSE(settlement_requires_action(Dict()));
    EXPECT_TRUE(settlement_requires_action(Dict{{"requires_action", true}}));
}

TEST(SettlementCells, SingleRowShrinksAndMultiRowScrolls) {
    RewardCellLayout three = reward_cell_layout(3, false, 400, 150);
    EXPECT_EQ(three.columns, 3);
    EXPECT_FALSE(three.scroll);
    // Three cells of 150 need 450 plus two gaps of 12. Only the cells shrink, the gaps do not, so
    // the scale is 376 / 450, and the row fills the width from x = 0.
    EXPECT_NEAR(three.scale, (400 - 24) / 450.0, 1e-5);
    EXPECT_NEAR(three.start_x, 0.0, 1e-4);
    EXPECT_NEAR(three.positions[2].x, 2 * (150 * three.scale + 12), 1e-3);

    RewardCellLayout seven = reward_cell_layout(7, true, 650, 110);
    EXPECT_EQ(seven.columns, 5);
    // Seven cells in five columns make two rows of 174. Cells keep their full size here and the
    // area scrolls instead.
    EXPECT_TRUE(seven.scroll);
    EXPECT_FLOAT_EQ(seven.area_width, 620);
    EXPECT_FLOAT_EQ(seven.area_height, 2 * 174);
    EXPECT_FLOAT_EQ(seven.scale, 1);
    // Index 5 is the first cell of the second row, directly below index 0.
    EXPECT_FLOAT_EQ(seven.positions[5].y, 174);
    EXPECT_FLOAT_EQ(seven.positions[5].x, seven.positions[0].x);
    // Five cells of 110 and four gaps of 12 take 598, leaving 11 on either side of the 620.
    EXPECT_FLOAT_EQ(seven.start_x, (620 - (550 + 48)) / 2.0f);
    EXPECT_TRUE(reward_cell_layout(0, true, 600, 100).positions.empty());
}

TEST(SettlementCells, ShimmerFromExactQualityWord) {
    EXPECT_EQ(settlement_entry_display_tier(Dict{{"quality", "orange"}, {"tier", 2}}), 6);
    // The capital letter defeats the exact match, so the tier takes over.
    EXPECT_EQ(settlement_entry_display_tier(Dict{{"quality", "Orange"}, {"tier", 2}}), 2);
    EXPECT_FALSE(reward_shimmer_look(4).shown);
    ShimmerLook rainbow = reward_shimmer_look(8);
    EXPECT_TRUE(rainbow.shown && rainbow.rainbow);
    EXPECT_EQ(rainbow.quality_rank, 3);
    EXPECT_EQ(reward_shimmer_look(5).frame_color, "#49158c");
}

TEST(RewardFlightRules, KeysAndTiming) {
    // The resource key wins over the name; without it a known resource name is looked up, and the
    // rest fly as item.
    EXPECT_EQ(reward_flight_key(Dict{{"resource_key", "funds"}, {"name", "玄晶"}}), "funds");
    EXPECT_EQ(reward_flight_key(Dict{{"name", "宗门声望"}}), "sect_power");
    EXPECT_EQ(reward_flight_key(Dict{{"name", "古剑"}}), "item");
    EXPECT_DOUBLE_EQ(reward_flight_delay(0), 0.0);
    EXPECT_DOUBLE_EQ(reward_flight_delay(10), 0.14);
    // The start delay is capped at 0.14, so more rewards do not lengthen the flight without limit:
    // index 10 and a total of 9 both use the cap.
    EXPECT_NEAR(reward_flight_total_duration(9), 0.14 + 0.75 + 0.12, 1e-9);
}

}  // namespace
}  // namespace veltmar::ui
