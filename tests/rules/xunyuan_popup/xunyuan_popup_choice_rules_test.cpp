// The choice page's rules: the order of the choices, the body of a node, highlighting, who
// the header shows, the scroll row and the tap, and the price layouts.

#include <gtest/gtest.h>

#include "xunyuan_popup/xunyuan_popup_choice_rules.h"

namespace {

using namespace veltmar;
using namespace veltmar::xunyuan_popup;

Dict offer_choice(const char* text, const char* cost = "none", int64_t jade = 0, bool ad = false) {
    return Dict{{"text", text}, {"cost", cost}, {"jade_cost", jade}, {"ad", ad}};
}

TEST(XunyuanPopupChoices, TheRankTable) {
    struct Case {
        Dict c;
        int rank;
    } cases[] = {
        {offer_choice("a", "equipment_premium"), 4},
        {offer_choice("a", "ad"), 4},
        {offer_choice("a", "none", 0, true), 4},
        {offer_choice("a", "high"), 3},
        {offer_choice("a", "medium"), 2},
        {offer_choice("a", "low"), 1},
        {offer_choice("a", "low", 20), 1},
        {offer_choice("a", "none", 10), 3},
        {offer_choice("a", "none", 5), 1},
        {offer_choice("a", "none", 0), 0},
        {offer_choice("a", "none", -3), 0},
        {offer_choice("a", "equipment_premium", 1), 4},
    };
    for (const Case& c : cases) EXPECT_EQ(choice_sort_rank(c.c), c.rank) << c.c.get_string("cost");
}

TEST(XunyuanPopupChoices, SortedStablyAndShownThree) {
    std::vector<Dict> sorted =
        sort_choices({offer_choice("视频", "ad"), offer_choice("高", "high"), offer_choice("免一"),
                      offer_choice("低", "low"), offer_choice("免二")});
    std::vector<std::string> texts;
    for (const Dict& c : sorted) texts.push_back(c.get_string("text"));
    EXPECT_EQ(texts, (std::vector<std::string>{"免一", "免二", "低", "高", "视频"}));
    EXPECT_EQ(MAX_SHOWN_CHOICES, 3);
}

TEST(XunyuanPopupChoices, BodyOfANode) {
    Dict person{{"name", "林青"}};
    Dict node{{"entry", "洞中寒气逼人。"}, {"text", "备用"}};
    // The start node shows the opening alone, with the actor filled in.
    EXPECT_EQ(node_body_text(person, node, "start", offer_choice("走"), "{actor}来到山口。"),
              "林青来到山口。");
    // A later node: the previous choice's transition, then the situation.
    Dict previous{{"text", "入洞"}, {"transition_text", "{actor}俯身钻入洞中。"}};
    EXPECT_EQ(node_body_text(person, node, "deep", previous, ""),
              "林青俯身钻入洞中。 洞中寒气逼人。");
    // Without a transition text the sentence is made; without a text it says 继续查探.
    EXPECT_EQ(node_body_text(Dict(), node, "deep", Dict{{"cost", "none"}}, ""),
              "门人继续查探，眼前局势随之变化。 洞中寒气逼人。");
    EXPECT_EQ(
        node_body_text(person, Dict{{"text", "只见石门。"}}, "deep", Dict{{"text", "推门"}}, ""),
        "林青推门，眼前局势随之变化。 只见石门。");
    // No previous choice, or a node that stands alone: the situation only.
    EXPECT_EQ(node_body_text(person, node, "deep", Dict(), ""), "洞中寒气逼人。");
    Dict alone{{"entry", "另起一段。"}, {"standalone_continuation", true}};
    EXPECT_EQ(node_body_text(person, alone, "deep", previous, ""), "另起一段。");
    // A missing node id shows the start node.
    Dict tpl{{"nodes", Dict{{"start", Dict{{"text", "起"}}}}}};
    EXPECT_EQ(shown_node(tpl, "nowhere").get_string("text"), "起");
    EXPECT_TRUE(shown_node(Dict(), "start").empty());
}

TEST(XunyuanPopupChoices, HighlightingLongestFirstAndEscaped) {
    Dict person{{"name", "林"}, {"jianghu_level", "筑基前期第3阶"}};
    Dict tpl{{"name", "青木"},
             {"highlight_terms", Array{Value("青木宗"), Value("丹")}},
             {"encounter", Dict{{"name", "白鹤"}, {"role", "散修"}}},
             {"encounters", Array{Value(Dict{{"name", "玄龟"}})}}};
    std::vector<std::string> terms = highlight_terms(person, tpl);
    // One-character names never count; the realm's rank is simplified away.
    EXPECT_EQ(terms,
              (std::vector<std::string>{"筑基前期", "青木宗", "青木", "白鹤", "散修", "玄龟"}));
    std::string out = highlight_story_text("林在青木宗见到白鹤[秘]", terms);
    EXPECT_EQ(out, "林在[color=#e16211]青木宗[/color]见到[color=#e16211]白鹤[/color][lb]秘]");
    // A term inside another word is coloured all the same; no terms: escaped text only.
    EXPECT_EQ(highlight_story_text("大白鹤", {"白鹤"}), "大[color=#e16211]白鹤[/color]");
    EXPECT_EQ(highlight_story_text("[b]字", {}), "[lb]b]字");
}

Dict battle(const char* enemy, bool show = true) {
    Dict b{{"enemy_name", enemy}};
    if (!show) b.set("show_role_card", false);
    return b;
}

TEST(XunyuanPopupChoices, WhoTheHeaderShows) {
    Dict actor{{"name", "林青"}, {"jianghu_level", "炼气三层"}};
    auto build = [](const Dict& e) {
        return Dict{{"name", e.get_string("name")}, {"jianghu_level", e.get_string("realm")}};
    };
    auto fight = [](const Dict& b) {
        return Dict{{"name", b.get_string("enemy_name")}, {"jianghu_level", "结丹初期"}};
    };
    Dict node{{"choices", Array{Value(Dict{{"effects", Dict{{"battle", battle("白鹤")}}}}),
                                Value(Dict{{"effects", Dict{{"battle", battle("隐者", false)}}}}),
                                Value(Dict{{"effects", Dict()}}), Value(Dict{{"effects", Dict()}}),
                                Value(Dict{{"effects", Dict{{"battle", battle("第四战")}}}})}}};
    Dict tpl{{"entry", "林青遇见白鹤。"},
             {"encounter", Dict{{"name", "白鹤"}, {"realm", "炼气五层"}}},
             {"encounters", Array{Value(Dict{{"name", "林青"}, {"realm", "炼气三层"}}),
                                  Value(Dict{{"name", "林青"}, {"realm", "筑基初期"}}),
                                  Value(Dict{{"name", "无名客"}})}}};
    std::vector<Dict> people = header_people(actor, tpl, node, "故事里没有他", build, fight, false);
    std::vector<std::string> names;
    for (const Dict& p : people) names.push_back(person_signature(p));
    // The actor first; the actor's twin by name and realm is not added, another realm is; a
    // person the story never names stays out; an opponent already shown adds no card; a
    // hidden battle none; a fourth, unshown choice's battle still does.
    EXPECT_EQ(names, (std::vector<std::string>{"林青|炼气三层", "白鹤|炼气五层", "林青|筑基初期",
                                               "第四战|结丹初期"}));
    // A recruit encounter shows the actor alone.
    EXPECT_EQ(header_people(actor, tpl, node, "", build, fight, true).size(), 1u);
}

TEST(XunyuanPopupChoices, EncounterPersonsAsTheDetailShowsThem) {
    Dict actor{{"jianghu_level", "筑基初期"}, {"jianghu_level_index", 1}};
    std::string seed;
    auto portrait = [&](std::string_view gender, std::string_view s) {
        seed = std::string(gender) + ":" + std::string(s);
        return std::string("美术素材/x.png");
    };
    Dict p =
        encounter_person(actor, Dict{{"artifact", "青锋"}, {"color", "red"}}, "散修", portrait);
    EXPECT_EQ(p.get_string("name"), "有缘人");
    EXPECT_EQ(p.get_string("gender"), "男");
    EXPECT_EQ(p.get_string("member_post"), "寻缘");
    EXPECT_EQ(p.get_string("jianghu_level"), "筑基初期");
    EXPECT_EQ(p.get_int("jianghu_level_index", -1), 1);
    EXPECT_EQ(p.get_int("registry_no", 0), -1);
    EXPECT_EQ(p.get_string("registry_label"), "无");
    EXPECT_TRUE(p.get_bool("xunyuan_encounter", false));
    EXPECT_EQ(p.get_string("portrait_color"), "#9fc9ff");
    EXPECT_EQ(seed, "男:有缘人|寻缘|筑基初期");
    Array equipment = p.get_array("equipment");
    ASSERT_EQ(equipment.size(), 1u);
    EXPECT_EQ(equipment.get_dict(0).get_string("tier_name"), "法器");
    EXPECT_EQ(equipment.get_dict(0).get_int("tier", -1), 1);
    // The opponent built by the page itself.
    Dict o = fallback_battle_person(actor, Dict{{"enemy_attack", 80}}, "寻缘对手", {});
    EXPECT_EQ(o.get_string("name"), "寻缘对手");
    EXPECT_EQ(o.get_string("portrait_color"), "#b58a70");
    EXPECT_EQ(o.get_int("attack", 0), 80);
    EXPECT_TRUE(o.has("persona") && o.has("artifact") && o.has("martial_art"));
    EXPECT_EQ(role_card_role_text(Dict{{"xunyuan_affiliation", " 天剑门 "}}), "天剑门");
    EXPECT_EQ(role_card_role_text(Dict{{"xunyuan_affiliation", ""}, {"member_post", "长老"}}),
              "长老");
    EXPECT_EQ(role_card_role_text(Dict()), "寻缘来客");
}

TEST(XunyuanPopupChoices, ScrollRowTapAndCardScale) {
    EXPECT_FLOAT_EQ(encounter_scroll_card_x(2, 235), 470);
    EXPECT_FLOAT_EQ(encounter_scroll_row_width(3, 235, 221), 691);
    EXPECT_FLOAT_EQ(encounter_scroll_velocity(0, 10), 75.6f);
    // A slow flick stops where the finger left; a fast one travels 0.22 of its speed, held
    // to the row.
    EXPECT_FLOAT_EQ(encounter_scroll_inertia_target(100, 44, 691, 339), 100);
    EXPECT_FLOAT_EQ(encounter_scroll_inertia_target(100, 500, 691, 339), 210);
    EXPECT_FLOAT_EQ(encounter_scroll_inertia_target(300, 500, 691, 339), 352);
    EXPECT_FLOAT_EQ(encounter_scroll_inertia_target(50, -500, 691, 339), 0);
    EXPECT_TRUE(is_tap(8));
    EXPECT_FALSE(is_tap(9));
    EXPECT_FLOAT_EQ(role_card_fit_scale({500, 460}, {221, 203}), 203.0f / 460.0f);
    EXPECT_FLOAT_EQ(role_card_fit_scale({0, 0}, {221, 203}), 1.0f);
}

TEST(XunyuanPopupChoices, CostGroupShrinksThenStartsAtTheEdge) {
    auto measure = [](std::string_view t, int size) {
        return static_cast<float>(t.size() / 3 * size);  // CJK characters of `size`
    };
    CostGroupLayout small = cost_group_layout("采药", "-1万", 450, measure);
    EXPECT_EQ(small.font_size, 26);
    EXPECT_FLOAT_EQ(small.left, (450 - small.width) / 2);
    CostGroupLayout big =
        cost_group_layout("一二三四五六七八九十一二三四五六", "-12万", 450, measure);
    EXPECT_EQ(big.font_size, 22);
    EXPECT_FLOAT_EQ(big.left, 12);
    EXPECT_EQ(price_text(12345), "-1.23万");
    EXPECT_FLOAT_EQ(known_attribute_reserve(40, 36), 40 + 12 + 36 + 8);
    EXPECT_FLOAT_EQ(known_attribute_reserve(0, 0), 0);
}

}  // namespace
