/*
 * Pins down the first 140 encounter templates, first as rows of three packaged tables and then as
 * the templates built from them. The table tests read the raw rows and check lengths, labels,
 * stats and counts; the later tests build the list through base_list and compare it with tables
 * written out here. Shape functions turn a built template into one short text, so a changed
 * choice, cost or order shows up as a string difference. The list is ordered: 90 pool rows, 30
 * designed rows, 20 resource rows, and several tests pick their rows by index from that order.
 * Tests that look at profiles, highlight terms or final rarities run
 * normalize_template_event_rarity over the list first.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/utf8.h"
#include "platform/packaged_data.h"
#include "xunyuan_catalog/xunyuan_base_pool_catalog.h"
#include "xunyuan_catalog/xunyuan_catalog_rules.h"
#include "xunyuan_catalog/xunyuan_choice_rules.h"
#include "xunyuan_catalog/xunyuan_profile_rules.h"
#include "xunyuan_catalog/xunyuan_template_rules.h"

using namespace veltmar;
using namespace veltmar::xunyuan_catalog;

namespace {

// Gives the rows as they are stored, before a constructor has seen them. The table behind the
// array is shared, so a caller that wants to join or change rows copies them into an Array of its
// own first.
Array table_rows(const char* path) {
    return platform::packaged_data_table(path).as_dict().get_array("templates");
}

// Both ends are allowed: {4, 6} accepts 4, 5 and 6 characters.
struct Span {
    size_t min, max;
};

// Lengths count characters, the placeholder as written. `leading`: the text opens with it.
void expect_story_text(const std::string& text, Span span, bool leading, const std::string& where) {
    // The placeholder adds 7 characters to this count, so an entry allowed {26, 43} has 19 to 36
    // characters of its own text.
    const size_t n = utf8_length(text);
    EXPECT_GE(n, span.min) << where << " " << text;
    EXPECT_LE(n, span.max) << where << " " << text;
    const size_t at = text.find("{actor}");
    // An ASSERT leaves only this helper, not the calling test. It has to stand before the erase
    // below, because erasing at npos would throw.
    ASSERT_NE(at, std::string::npos) << where << " " << text;
    if (leading) {
        EXPECT_EQ(at, 0u) << where << " " << text;
    }
    // One sentence names the actor once. The search starts one byte after the first hit, so that
    // hit isn't found again.
    EXPECT_EQ(text.find("{actor}", at + 1), std::string::npos) << where << " twice";
    // No other placeholder, and one sentence.
    std::string rest = text;
    // "{actor}" is 7 bytes long, all ASCII, so the byte count and the character count agree here.
    rest.erase(at, 7);
    // Braces are ASCII and can't occur inside a multibyte UTF-8 character, so this byte search
    // gives no false hits in Chinese text.
    EXPECT_EQ(rest.find_first_of("{}"), std::string::npos) << where << " " << text;
    // find returns the first full stop, and requiring it at the very end rules out both a missing
    // stop and a second sentence. The stop takes 3 bytes in UTF-8: in a rest of 60 bytes it must
    // begin at byte 57.
    EXPECT_EQ(rest.find("。"), rest.size() - std::string("。").size()) << where << " " << text;
}

// A button label has 4 to 8 characters and holds no placeholder.
void expect_label(const std::string& label, const std::string& where) {
    const size_t n = utf8_length(label);
    EXPECT_GE(n, 4u) << where << " " << label;
    EXPECT_LE(n, 8u) << where << " " << label;
    EXPECT_EQ(label.find_first_of("{}"), std::string::npos) << where;
}

// Holds what differs between the two tables with nodes. Pool results run from 16 to 31 characters
// and may have the actor anywhere; designed results run from 20 to 31 and must open with the
// actor.
struct NodeForm {
    Span result;
    bool result_leads;
};

// The choices of one row node: labels, results, kinds and route targets.
void expect_node(const Dict& row, const std::string& node_id, const Array& choices, NodeForm form) {
    const std::string where = row.get_string("id") + "/" + node_id;
    // Labels are compared within one node only, so two nodes of a row may use similar words.
    std::vector<std::string> labels;
    for (const Value& v : choices) {
        const Dict c = v.as_dict();
        const std::string kind = c.get_string("kind");
        // These are the kinds a table row may use. An unknown kind costs the whole row later:
        // base_template_from_row gives back an empty template for it, as the last test shows.
        EXPECT_TRUE(kind == "stat" || kind == "effects" || kind == "route" || kind == "duel" ||
                    kind == "equipment" || kind == "recruit")
            << where << " kind " << kind;
        // A choice without a cost key counts as free, here and in the shape functions below.
        const std::string cost = c.get_string("cost", "none");
        EXPECT_TRUE(cost == "none" || cost == "low" || cost == "medium" || cost == "high" ||
                    cost == "ad")
            << where << " cost " << cost;
        // The three fixed recruit labels are checked on the built templates in
        // RecruitEquipmentCrystalAndVideoChoices.
        if (kind == "recruit") {
            EXPECT_FALSE(c.has("text")) << where << ": a recruit button reads its fixed label";
        } else {
            const std::string label = c.get_string("text");
            expect_label(label, where);
            // Each label is held against all earlier ones of its node, so three labels make three
            // comparisons. The constructor test further down depends on this: with no overlap, the
            // built labels stay equal to the authored ones.
            for (const std::string& earlier : labels)
                EXPECT_FALSE(choice_texts_overlap(earlier, label)) << where << " " << label;
            labels.push_back(label);
        }
        // A route only leads on, so it carries no result, and its target must be a node of the
        // same row. It has to leave the loop here, since the story check below would fail on its
        // absent text.
        if (kind == "route") {
            EXPECT_FALSE(c.has("result")) << where;
            EXPECT_TRUE(row.get_dict("nodes").has(c.get_string("next"))) << where;
            continue;
        }
        // Kinds other than route need a result sentence, duels and recruits included.
        expect_story_text(c.get_string("result"), form.result, form.result_leads, where);
        if (kind == "stat") {
            const std::string stat = c.get_string("stat");
            EXPECT_NE(std::find(PROFILE_STAT_KEYS.begin(), PROFILE_STAT_KEYS.end(), stat),
                      PROFILE_STAT_KEYS.end())
                << where << " " << stat;
            // A missing amount means a gain of one. Both values are exact in a double, so
            // comparing with == is sound.
            const double amount = c.get_float("amount", 1.0);
            EXPECT_TRUE(amount == 1.0 || amount == -1.0) << where;
        }
    }
}

// The length of a name, person field or battle persona.
void expect_span(const std::string& text, Span span, const std::string& where) {
    // Counts characters, not bytes: a name of 4 Chinese characters takes 12 bytes in UTF-8 but
    // counts as 4.
    const size_t n = utf8_length(text);
    EXPECT_GE(n, span.min) << where << " " << text;
    EXPECT_LE(n, span.max) << where << " " << text;
}

// Reads the rarity from the word before the first underscore: "blue_artifact_embryo" gives "blue"
// and so 3. An unknown word gives 0, which lies outside the range 1 to 6 and so stands out in a
// comparison.
int rarity_of_prefix(const std::string& id) {
    static const std::map<std::string, int> prefixes = {{"white", 1},  {"green", 2}, {"blue", 3},
                                                        {"purple", 4}, {"gold", 5},  {"red", 6}};
    auto it = prefixes.find(id.substr(0, id.find('_')));
    return it == prefixes.end() ? 0 : it->second;
}

// The order of the three calls fixes the indexes used below: 0 to 89 are the authored pool, 90 to
// 119 the designed rows and 120 to 139 the resource rows. Swapping calls, or adding a row to an
// earlier table, shifts what follows.
Array base_list() {
    Array list;
    append_authored_pool(list);
    append_designed_expansion(list);
    append_resource_expansion(list);
    return list;
}

// Searches from the front and returns the first match. An unknown id gives an empty Dict, which
// has no nodes and no encounter.
Dict find_template(const Array& list, const std::string& id) {
    for (const Value& v : list)
        if (v.as_dict().get_string("id") == id) return v.as_dict();
    return Dict();
}

// Works on built templates, where a node is a Dict with its list under "choices". In a raw table
// row the list stands directly under the node id, so this function doesn't fit there.
Array node_choices(const Dict& tpl, const char* node) {
    return tpl.get_dict("nodes").get_dict(node).get_array("choices");
}

}  // namespace

// Checks the raw rows of the authored pool one by one and gathers counts on the way. The totals at
// the end catch a row that is well formed but was added, removed or moved to another group.
TEST(BasePoolTable, EveryRowKeepsItsForm) {
    Array rows = table_rows(BASE_POOL_TABLE);
    ASSERT_EQ(rows.size(), 90u);
    // Ids and names must both be unique, and insert reports a repeat through its second value.
    std::set<std::string> ids, names;
    std::map<int, int> by_rarity;
    std::map<std::string, int> by_category;
    int two_node = 0, persons = 0, duels = 0;
    std::set<std::string> stats;
    for (const Value& v : rows) {
        const Dict row = v.as_dict();
        const std::string id = row.get_string("id");
        EXPECT_TRUE(ids.insert(id).second) << "repeated " << id;
        EXPECT_TRUE(names.insert(row.get_string("name")).second) << "repeated name " << id;
        // Rarity is stored twice, in the id's prefix and in its own field, and the two must agree.
        // Changing a row's rarity therefore means renaming it as well.
        EXPECT_EQ(row.get_int("rarity"), rarity_of_prefix(id)) << id;
        ++by_rarity[static_cast<int>(row.get_int("rarity"))];
        ++by_category[row.get_string("category")];
        expect_span(row.get_string("name"), {4, 6}, id + " name");
        expect_story_text(row.get_string("entry"), {26, 43}, true, id + " entry");
        const Dict nodes = row.get_dict("nodes");
        ASSERT_TRUE(nodes.has("start")) << id;
        // With exactly 10 rows of two nodes, the table holds 10 follow-up nodes. The route test
        // near the end lists them by name.
        if (nodes.size() == 2) ++two_node;
        for (const auto& [node_id, list] : nodes) {
            expect_node(row, node_id, list.as_array(), {{16, 31}, false});
            for (const Value& c : list.as_array()) {
                const Dict choice = c.as_dict();
                // Gathers the stats that choices name, so the check at the end can tell whether
                // one is left unused.
                if (choice.get_string("kind") == "stat") stats.insert(choice.get_string("stat"));
                // Only duels go past this line, so the battle checks below don't touch other
                // kinds.
                if (choice.get_string("kind") != "duel") continue;
                ++duels;
                const Dict battle = choice.get_dict("battle");
                EXPECT_EQ(battle.get_string("gender"), "男") << id;
                for (const char* key : {"name", "role", "persona", "martial_art", "artifact"})
                    EXPECT_FALSE(battle.get_string(key).empty()) << id << " " << key;
            }
        }
        if (row.has("person")) {
            const Dict person = row.get_dict("person");
            // This row's person entry describes an object, not someone met. It skips the count and
            // the field checks, which keeps the total at 13 instead of 14; the built template has
            // an empty encounter, as PersonsOmensAndOpponents checks.
            if (person.get_string("role") == "赤纹饰品") {
                EXPECT_EQ(id, "red_vientiane_accessory");
                continue;
            }
            ++persons;
            for (const char* key : {"name", "role", "persona", "artifact", "martial_art", "color"})
                EXPECT_FALSE(person.get_string(key).empty()) << id << " " << key;
        }
    }
    // The counts add up to the 90 rows: 30 + 24 + 16 + 10 + 6 + 4.
    EXPECT_EQ(by_rarity, (std::map<int, int>{{1, 30}, {2, 24}, {3, 16}, {4, 10}, {5, 6}, {6, 4}}));
    // Seven of the eight equipment kinds have a category of their own with one row each. The
    // eighth, artifact, shares its category with ordinary stories and is among the 16.
    EXPECT_EQ(by_category, (std::map<std::string, int>{{"artifact", 16},
                                                       {"daily", 14},
                                                       {"calamity", 13},
                                                       {"cultivation", 10},
                                                       {"battle", 10},
                                                       {"inheritance", 8},
                                                       {"trade", 8},
                                                       {"recruit", 4},
                                                       {"martial_art", 1},
                                                       {"armor", 1},
                                                       {"crown", 1},
                                                       {"heart_mirror", 1},
                                                       {"talisman", 1},
                                                       {"boots", 1},
                                                       {"accessory", 1}}));
    EXPECT_EQ(two_node, 10);
    EXPECT_EQ(persons, 13);
    EXPECT_EQ(duels, 25);
    // expect_node has already held each stat against PROFILE_STAT_KEYS, so equal sizes mean that
    // the pool touches every profile stat at least once.
    EXPECT_EQ(stats.size(), PROFILE_STAT_KEYS.size());
}

// Designed rows follow a tighter form than the pool: each has a full person, exactly three choices
// in a node, and results that open with the actor.
TEST(DesignedExpansionTable, EveryRowKeepsItsForm) {
    Array rows = table_rows(DESIGNED_EXPANSION_TABLE);
    ASSERT_EQ(rows.size(), 30u);
    // Indexed by rarity, with an empty text at 0 so that rarity 1 reads COLORS[1]. The index comes
    // straight from the row, so rarities must stay within 1 to 6.
    static const char* COLORS[] = {"",        "#8f9b82", "#5f966d", "#4f82b8",
                                   "#7861a8", "#b58a3f", "#b84757"};
    std::map<int, int> by_rarity;
    int two_node = 0;
    for (const Value& v : rows) {
        const Dict row = v.as_dict();
        const std::string id = row.get_string("id");
        const int rarity = static_cast<int>(row.get_int("rarity"));
        EXPECT_EQ(rarity, rarity_of_prefix(id)) << id;
        ++by_rarity[rarity];
        EXPECT_FALSE(row.get_string("type_id").empty()) << id;
        expect_span(row.get_string("name"), {4, 7}, id + " name");
        expect_story_text(row.get_string("entry"), {28, 43}, true, id + " entry");
        const Dict person = row.get_dict("person");
        EXPECT_EQ(person.get_string("color"), COLORS[rarity]) << id;
        expect_span(person.get_string("name"), {2, 3}, id + " person");
        expect_span(person.get_string("role"), {3, 7}, id + " role");
        expect_span(person.get_string("persona"), {10, 17}, id + " persona");
        expect_span(person.get_string("artifact"), {3, 4}, id + " artifact");
        // The ranges for name, role, persona, artifact and martial art are narrow and apply to
        // designed rows only. The pool's persons are merely required to have these fields filled.
        expect_span(person.get_string("martial_art"), {3, 5}, id + " martial art");
        // Every designed person is someone, with a generated profile.
        EXPECT_FALSE(is_non_person(person.get_string("name"), person.get_string("role"))) << id;
        // The opening names the person met.
        EXPECT_NE(row.get_string("entry").find(person.get_string("name")), std::string::npos) << id;
        const Dict nodes = row.get_dict("nodes");
        if (nodes.size() == 2) ++two_node;
        for (const auto& [node_id, list] : nodes) {
            // Three choices hold for follow-up nodes as well as for the start.
            EXPECT_EQ(list.as_array().size(), 3u) << id << "/" << node_id;
            expect_node(row, node_id, list.as_array(), {{20, 31}, true});
            for (const Value& c : list.as_array()) {
                const Dict choice = c.as_dict();
                if (choice.get_string("kind") != "duel") continue;
                const Dict battle = choice.get_dict("battle");
                // The battle persona is a shorter text of its own, 9 to 11 characters against 10
                // to 17 for the person. A later test also requires the two to differ once built.
                expect_span(battle.get_string("persona"), {9, 11}, id + " battle persona");
                // Only the shade has an identity of its own.
                EXPECT_EQ(battle.has("name"), id == "green_night_patrol_shadow_cultivator") << id;
            }
        }
    }
    EXPECT_EQ(by_rarity, (std::map<int, int>{{1, 10}, {2, 8}, {3, 5}, {4, 3}, {5, 2}, {6, 2}}));
    // The five are the rows leading to map_check, array_oath, mirror_step, thunder_chain and
    // soul_lamp.
    EXPECT_EQ(two_node, 5);
}

// Resource rows have no nodes. They hold three named choices, "reward", "insight" and "safe",
// which become the three choices of one start node in that order.
TEST(ResourceExpansionTable, EveryRowKeepsItsForm) {
    Array rows = table_rows(RESOURCE_EXPANSION_TABLE);
    ASSERT_EQ(rows.size(), 20u);
    // 玄晶 by rarity as the table holds it. The build pays 10 up to rarity 4 and 20 above,
    // and the result texts name what is paid.
    static const int CRYSTALS[] = {0, 1, 2, 3, 5, 8, 12};
    // The sentence and the stored number differ: a row of rarity 3 holds 3, while its text says
    // 十枚. Whoever changes what the build pays has to change these words and the result texts with
    // it.
    static const char* COUNTS[] = {"", "十枚", "十枚", "十枚", "十枚", "二十枚", "二十枚"};
    for (size_t i = 0; i < rows.size(); ++i) {
        const Dict row = rows[i].as_dict();
        const std::string id = row.get_string("id");
        const int rarity = static_cast<int>(row.get_int("rarity"));
        EXPECT_EQ(rarity, rarity_of_prefix(id)) << id;
        expect_span(row.get_string("name"), {4, 7}, id + " name");
        expect_story_text(row.get_string("entry"), {28, 43}, true, id + " entry");
        const Dict reward = row.get_dict("reward");
        // The ten spirit-stone rows come first.
        EXPECT_EQ(reward.has("funds"), i < 10) << id;
        // Rows with funds skip this block, so only crystal rows have an amount to name.
        if (reward.has("recruit_jade")) {
            EXPECT_EQ(reward.get_int("recruit_jade"), CRYSTALS[rarity]) << id;
            EXPECT_NE(reward.get_string("result").find(COUNTS[rarity]), std::string::npos) << id;
        }
        EXPECT_EQ(row.get_dict("insight").get_string("stat"), "comprehension") << id;
        std::vector<std::string> labels;
        for (const char* key : {"reward", "insight", "safe"}) {
            const Dict c = row.get_dict(key);
            expect_label(c.get_string("text"), id + " " + key);
            // The list grows across the three fields, so the safe label is held against both the
            // reward and the insight label.
            for (const std::string& earlier : labels)
                EXPECT_FALSE(choice_texts_overlap(earlier, c.get_string("text"))) << id;
            labels.push_back(c.get_string("text"));
            expect_story_text(c.get_string("result"), {20, 31}, true, id + " " + key);
        }
    }
}

// Fixes positions at the seams of the list. Other tests here pick rows by index range, so a
// shifted seam would make them look at the wrong group.
TEST(BasePool, PositionsOfTheHundredAndFortyTemplates) {
    const Array list = base_list();
    ASSERT_EQ(list.size(), 140u);
    struct Golden {
        // 55 is the first blue row, after 30 white and 24 green ones. 90 and 91 are the last pool
        // row and the first designed one, 121 opens the resource rows, 131 opens the crystal rows
        // and 140 ends the list.
        size_t position;  // counted from 1
        const char* id;
    };
    for (const Golden& g :
         {Golden{55, "blue_gate_medical_cultivator"}, Golden{90, "red_founder_final_lesson"},
          Golden{91, "white_dan_room_junior"}, Golden{121, "white_market_lost_purse"},
          Golden{131, "white_well_wall_crystal"}, Golden{140, "red_celestial_crystal_rain"}})
        EXPECT_EQ(list[g.position - 1].as_dict().get_string("id"), g.id) << g.position;
    // The full build starts with the same 140, in the same order.
    const Array built = build_templates();
    // The build may add templates behind these, so only a lower bound is asked for. It must hold
    // before the loop below indexes the first 140.
    ASSERT_GE(built.size(), 140u);
    for (size_t i = 0; i < 140; ++i)
        EXPECT_EQ(built[i].as_dict().get_string("id"), list[i].as_dict().get_string("id")) << i;
}

namespace {

// One choice as the pool lists it: gain or setback with its scales, duel, route, crystals,
// tier or recruit, then its cost.
std::string choice_shape(const Dict& c) {
    // The order of the branches decides the text, because one choice can hold several effects. A
    // crystal choice with a funds loss must be told as crystals, so that test comes before the one
    // for stats; a choice that fits no branch gives an empty text and fails the comparison.
    const Dict e = c.get_dict("effects");
    const std::string cost = c.get_string("cost", "none");
    std::string out;
    // Returns at once, so a recruit never gets the cost suffix. Its price is the separate
    // jade_cost, and the free offer reads "xunyuan_normal 0..2, crystal cost 0".
    if (const Dict recruit = e.get_dict("recruit"); !recruit.empty())
        return recruit.get_string("roll_mode") + " " +
               std::to_string(recruit.get_int("min_evaluation")) + ".." +
               std::to_string(recruit.get_int("max_evaluation")) + ", crystal cost " +
               std::to_string(c.get_int("jade_cost", 0));
    // Having a "next" is enough to be a route; its effects aren't looked at.
    if (c.has("next")) {
        out = "route to " + c.get_string("next");
    } else if (e.has("battle")) {
        out = "duel";
    } else if (e.has("recruit_jade")) {
        // For example "crystals 3, small_penalty" for three crystals with a funds loss, or
        // "crystals 3 (medium)" for three at a price.
        out = "crystals " + std::to_string(e.get_int("recruit_jade"));
        if (e.has("funds")) out += ", " + e.get_string("funds");
    } else if (const Dict stats = e.get_dict("stats"); !stats.empty()) {
        // Shows only the sign of the first stat, not which stat it is. Swapping one stat for
        // another in the pool leaves this text unchanged; the designed rows name theirs.
        out = stats.begin()->second.as_float() < 0 ? "setback" : "gain";
        if (e.has("martial_exp")) out += " + " + e.get_string("martial_exp");
        if (e.has("funds")) out += " + " + e.get_string("funds");
    } else {
        // An equipment effect is stored under its kind's name, so the known kinds are tried in
        // turn to find the tier.
        for (const auto& row : EQUIPMENT_EVENT_RARITY)
            if (e.has(row.kind))
                out = "tier " + std::to_string(e.get_dict(row.kind).get_int("choice_tier"));
    }
    // Free choices get no suffix, so "gain" is free and "gain (low)" has a low cost.
    if (cost != "none") out += " (" + cost + ")";
    return out;
}

// A template's nodes as the pool lists them; an equipment node names its kind and family.
std::string template_shape(const Dict& tpl) {
    // Joins the choices with "; " and the nodes with a dash. The expected texts put the start node
    // first, so they rely on the Dict giving its nodes in that order.
    const Dict nodes = tpl.get_dict("nodes");
    std::string out;
    for (const auto& [node_id, node] : nodes) {
        if (!out.empty()) out += " — ";
        // A template with a single node leaves the node's name out: "gain; gain; duel" is a lone
        // start node.
        if (nodes.size() > 1) out += node_id + ": ";
        const Array choices = node.as_dict().get_array("choices");
        for (const auto& row : EQUIPMENT_EVENT_RARITY) {
            // The first choice alone tells whether this is an equipment node and which family it
            // has. The boots template becomes "boots, family 1: tier 1; tier 2 (high); tier 3
            // (ad)".
            const Dict first = choices.get_dict(0).get_dict("effects");
            if (first.has(row.kind))
                out += std::string(row.kind) + ", family " +
                       std::to_string(first.get_dict(row.kind).get_int("family")) + ": ";
        }
        for (size_t i = 0; i < choices.size(); ++i)
            out += (i ? "; " : "") + choice_shape(choices.get_dict(static_cast<int64_t>(i)));
    }
    return out;
}

}  // namespace

// Compares the built pool with a full listing, row by row and in order.
TEST(BasePool, EveryTemplateHoldsItsListedCategoryAndChoices) {
    struct Row {
        const char* id;
        const char* category;
        const char* shape;
    };
    // Rows stand in pool order and are matched by index, so a new template needs its entry at the
    // same place. "gain + tiny_exp; gain; gain (low)" reads as three choices, the first also
    // giving experience and the last costing something. Costs stand last in a node because the
    // built choices are sorted by cost.
    const Row want[] = {
        {"white_pill_furnace_fire", "cultivation", "gain + tiny_exp; gain; gain (low)"},
        {"white_spirit_mouse_steals_pill", "battle", "gain; gain; duel"},
        {"white_thunder_talisman_out_of_control", "calamity", "gain; gain + tiny_exp; setback"},
        {"white_herb_field_insect_demon", "daily", "gain; gain; duel"},
        {"white_scripture_broken_page", "cultivation", "gain + tiny_exp; gain; setback"},
        {"white_refining_furnace_rings", "artifact", "gain + tiny_exp; gain; setback"},
        {"white_guard_array_loose", "daily", "gain; gain; gain"},
        {"white_spirit_vein_crack", "artifact", "gain; gain; setback"},
        {"white_closed_door_restless_mind", "cultivation", "gain; gain; setback"},
        {"white_teaching_mistake", "daily", "gain; gain + tiny_exp; setback"},
        {"white_pill_bottle_mistake", "daily", "gain; gain; setback"},
        {"white_wind_thunder_array", "cultivation", "gain; gain + tiny_exp; setback"},
        {"white_spirit_bamboo_bloom", "artifact", "gain; gain; setback"},
        {"white_old_incense_oath", "inheritance", "gain; gain; setback"},
        {"white_loose_talisman_papers", "calamity", "gain; gain; setback"},
        {"white_breakthrough_blocked", "cultivation", "gain; gain + tiny_exp; setback"},
        {"white_treasury_damp_qi", "daily", "gain; gain; setback"},
        {"white_pill_room_afterfire", "daily", "gain; gain; setback"},
        {"white_array_eye_hum", "artifact", "gain; gain; setback"},
        {"white_gate_spirit_mist", "daily", "gain; gain; setback"},
        {"white_scripture_shelf_gray_light", "cultivation", "gain + tiny_exp; gain; setback"},
        {"white_medicine_basket_leak", "trade", "gain; setback; gain (low)"},
        {"white_spirit_crane_lost", "daily", "gain; gain; setback"},
        {"white_night_spirit_lamp", "calamity", "gain; setback; gain (low)"},
        {"white_stone_stele_crack_words", "inheritance", "gain; gain; setback"},
        {"white_refining_scrap_glows", "artifact", "gain; gain + tiny_exp; setback"},
        {"white_beast_pen_alarm", "daily", "gain; gain; gain"},
        {"white_cloud_path_loose_stone", "calamity", "gain; gain; setback"},
        {"white_market_short_measure", "trade",
         "gain + tiny_reward; setback; gain + tiny_exp (low)"},
        {"white_pill_fragrance_bees", "battle", "gain; gain; duel"},
        {"green_spirit_spring_muddy", "calamity", "gain; gain; gain (low)"},
        {"green_market_fake_material", "trade",
         "gain + tiny_reward; setback; gain + small_exp (low)"},
        {"green_spirit_beast_cub", "daily", "gain; setback; gain (low)"},
        {"green_duel_platform_challenge", "battle", "gain + small_exp; duel; gain (low)"},
        {"green_array_plate_crack", "artifact", "gain + small_exp; gain; setback"},
        {"green_small_secret_realm_crack", "artifact",
         "start: gain; route to inside_crack; gain — inside_crack: gain + small_reward; duel"},
        {"green_outer_hall_demon_shadow", "calamity", "gain; gain; duel"},
        {"green_fellow_disciple_pill_argument", "daily", "gain; gain; setback"},
        {"green_array_spirit_asks_offering", "artifact", "gain; setback; gain (low)"},
        {"green_spirit_beast_tests_courage", "battle", "gain; gain; duel"},
        {"green_market_price_press", "trade",
         "gain + tiny_reward; setback; gain + small_reward (low)"},
        {"green_trial_stone_steps", "cultivation", "gain; gain + small_exp; setback"},
        {"green_demonic_blood_talisman", "calamity", "gain; gain; duel"},
        {"green_herb_valley_poison_mist", "calamity",
         "start: gain; setback; route to inside_valley (low) — inside_valley: gain + small_reward; "
         "duel"},
        {"green_talisman_hall_wrong_ink", "daily", "gain; gain + small_exp; setback"},
        {"green_spirit_mine_tide", "trade",
         "gain + small_reward; duel; gain + medium_reward (low)"},
        {"green_mist_ridge_array_gate", "artifact", "gain; duel; gain + small_exp (low)"},
        {"green_green_snake_nest", "battle", "gain; duel; gain + small_exp (low)"},
        {"green_frozen_message_talisman", "daily", "gain; gain; gain + small_exp (low)"},
        {"green_spirit_grain_insect_wave", "calamity", "gain; duel; gain (low)"},
        {"green_outer_demon_vine", "battle", "gain; gain; duel"},
        {"green_old_cave_stone_door", "artifact", "gain; setback; gain (low)"},
        {"green_lecture_hall_seat", "daily", "gain; gain; setback"},
        {"green_pill_trial_fire", "cultivation", "gain; gain + small_exp; setback"},
        {"blue_gate_medical_cultivator", "recruit",
         "xunyuan_normal 0..2, crystal cost 0; xunyuan_high 1..4, crystal cost 2; xunyuan_special "
         "5..7, crystal cost 20"},
        {"blue_gate_traveling_array_master", "recruit",
         "xunyuan_normal 0..2, crystal cost 0; xunyuan_high 1..4, crystal cost 2; xunyuan_special "
         "5..7, crystal cost 20"},
        {"blue_gate_guard_cultivator", "recruit",
         "xunyuan_normal 0..2, crystal cost 0; xunyuan_high 1..4, crystal cost 2; xunyuan_special "
         "5..7, crystal cost 20"},
        {"blue_gate_refining_apprentice", "recruit",
         "xunyuan_normal 0..2, crystal cost 0; xunyuan_high 1..4, crystal cost 2; xunyuan_special "
         "5..7, crystal cost 20"},
        {"blue_artifact_embryo", "artifact",
         "artifact, family 1: tier 1; tier 2 (high); tier 3 (ad)"},
        {"blue_martial_art_scroll", "martial_art",
         "martial_art, family 0: tier 1; tier 2 (high); tier 3 (ad)"},
        {"blue_secret_realm_crystal", "artifact",
         "start: gain; route to take_crystal; gain — take_crystal: crystals 1; crystals 3, "
         "small_penalty; crystals 3 (medium)"},
        {"blue_enemy_sect_probe", "battle", "gain + medium_exp; duel; gain (medium)"},
        {"blue_broken_tower_jade", "artifact",
         "start: gain; route to take_jade; gain — take_jade: crystals 1; crystals 3, "
         "small_penalty; crystals 3 (medium)"},
        {"blue_black_robed_duel", "battle", "gain + medium_exp; duel; gain (medium)"},
        {"blue_cave_pill_cauldron", "artifact", "gain + medium_exp; gain; setback"},
        {"blue_market_broken_map", "trade",
         "gain + small_reward; setback; gain + medium_reward (medium)"},
        {"blue_forbidden_forest_stone_egg", "artifact", "gain; duel; gain (medium)"},
        {"blue_heart_demon_echo", "cultivation", "gain + medium_exp; setback; gain (medium)"},
        {"blue_founder_small_seal", "inheritance", "gain; gain; setback"},
        {"blue_spirit_vein_dark_tide", "calamity", "gain; duel; gain (medium)"},
        {"purple_old_armor_piece", "armor", "armor, family 1: tier 1; tier 2 (high); tier 3 (ad)"},
        {"purple_thunder_crown_pattern", "crown",
         "crown, family 0: tier 1; tier 2 (high); tier 3 (ad)"},
        {"purple_spirit_vein_fire_calamity", "calamity",
         "start: gain; duel; route to suppress_fire (medium) — suppress_fire: gain; gain + "
         "large_exp; setback"},
        {"purple_old_oath_in_record", "inheritance",
         "start: route to old_oath; gain; setback — old_oath: gain + large_exp; gain; gain"},
        {"purple_mirror_platform_asks_heart", "cultivation",
         "gain + large_exp; setback; gain (medium)"},
        {"purple_old_enemy_soul_shadow", "inheritance",
         "start: route to old_story; duel; gain (medium) — old_story: gain + large_exp; gain; "
         "setback"},
        {"purple_ghost_market_contract", "trade", "gain + medium_reward; setback; gain (medium)"},
        {"purple_pill_calamity_fire_crow", "calamity", "gain + large_exp; duel; gain (medium)"},
        {"purple_forbidden_array_stele", "artifact", "gain + large_exp; duel; gain (medium)"},
        {"purple_demon_king_borrows_path", "battle", "gain; gain; duel"},
        {"gold_dream_well_heart_mirror", "heart_mirror",
         "heart_mirror, family 1: tier 1; tier 2 (high); tier 3 (ad)"},
        {"gold_wind_thunder_talisman", "talisman",
         "talisman, family 0: tier 1; tier 2 (high); tier 3 (ad)"},
        {"gold_half_sect_seal", "inheritance",
         "start: route to seal_memory; setback; gain (high) — seal_memory: gain + huge_exp; gain; "
         "gain"},
        {"gold_beast_tide_mountain", "battle", "gain + large_reward; duel; crystals 3 (high)"},
        {"gold_immortal_city_auction", "trade",
         "gain + large_reward; gain; gain + large_reward (high)"},
        {"gold_heart_demon_throne", "calamity", "gain; gain; setback"},
        {"red_star_path_boots", "boots", "boots, family 1: tier 1; tier 2 (high); tier 3 (ad)"},
        {"red_vientiane_accessory", "accessory",
         "accessory, family 0: tier 1; tier 2 (high); tier 3 (ad)"},
        {"red_heaven_gate_account", "inheritance",
         "start: route to thunder; gain; gain (high) — thunder: duel; gain + huge_exp"},
        {"red_founder_final_lesson", "inheritance",
         "start: gain; route to benevolence; gain + huge_exp — benevolence: gain; gain; gain + "
         "huge_exp (ad)"},
    };
    Array pool;
    append_authored_pool(pool);
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(pool.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        const Dict tpl = pool.get_dict(static_cast<int64_t>(i));
        // Names the expected id in each failure message below. If the order has shifted, the id
        // check right after shows the template found instead.
        SCOPED_TRACE(want[i].id);
        EXPECT_EQ(tpl.get_string("id"), want[i].id);
        EXPECT_EQ(tpl.get_string("category"), want[i].category);
        EXPECT_EQ(template_shape(tpl), want[i].shape);
    }
}

namespace {

// Prints a scale with at least one decimal. %g turns 1.0 into "1", which then gets ".0", while
// 0.94 stays "0.94". Its six significant digits hide rounding noise, and its longest output fits
// the 16 bytes.
std::string scale_text(double scale) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%g", scale);
    std::string out = buf;
    return out.find('.') == std::string::npos ? out + ".0" : out;
}

// One designed choice as its table lists it: the stat (−1 for a loss, + its exp scale),
// nothing, funds, a route, or a battle with its win and loss stats and scale; then its cost.
std::string designed_choice_shape(const Dict& c) {
    // Unlike choice_shape, this names the stats, so a changed stat shows. Routes, battles and
    // funds are tested before plain stats, and a choice with none of them reads "nothing".
    const Dict e = c.get_dict("effects");
    std::string out;
    if (c.has("next")) {
        out = "→ " + c.get_string("next");
    } else if (const Dict b = e.get_dict("battle"); !b.empty()) {
        // Shows the first stat changed by a win and by a loss, then the strength: "battle
        // attack/defense ×0.94". Both sides must have at least one stat for front() to be valid,
        // and a missing scale counts as 1.0.
        out = "battle " + b.get_dict("win").get_dict("stats").keys().front() + "/" +
              b.get_dict("loss").get_dict("stats").keys().front() + " ×" +
              scale_text(b.get_float("scale", 1.0));
    } else if (e.has("funds")) {
        out = "funds " + e.get_string("funds");
    } else if (const Dict stats = e.get_dict("stats"); !stats.empty()) {
        out = stats.begin()->first;
        // Any negative amount prints as −1. That is exact for these rows, since expect_node
        // accepts no amounts in the table but 1 and −1.
        if (stats.begin()->second.as_float() < 0) out += " −1";
        if (e.has("martial_exp")) out += " + " + e.get_string("martial_exp");
    } else {
        out = "nothing";
    }
    const std::string cost = c.get_string("cost", "none");
    if (cost != "none") out += " (" + cost + ")";
    return out;
}

// Same layout as template_shape without the equipment prefix, as the listed designed templates
// hold no equipment.
std::string designed_shape(const Dict& tpl) {
    const Dict nodes = tpl.get_dict("nodes");
    std::string out;
    for (const auto& [node_id, node] : nodes) {
        if (!out.empty()) out += " — ";
        if (nodes.size() > 1) out += node_id + ": ";
        const Array choices = node.as_dict().get_array("choices");
        for (size_t i = 0; i < choices.size(); ++i)
            out +=
                (i ? "; " : "") + designed_choice_shape(choices.get_dict(static_cast<int64_t>(i)));
    }
    return out;
}

}  // namespace

// The rows in their stored order: a costly choice stands after the free ones.
TEST(DesignedExpansion, EveryTemplateHoldsItsListedPersonAndChoices) {
    // realm and sublevel are the indexes stored in the built encounter, both counted from 0 or
    // above; they aren't display names.
    struct Row {
        const char* id;
        int64_t rarity;
        const char* category;
        const char* type;
        const char* gender;
        int64_t realm, sublevel;
        const char* shape;
    };
    // Realm is one below the rarity in all rows but the last, which has rarity 6 and realm 6. The
    // shapes show the sorted order: the healer's "comprehension (low)" comes last, behind the free
    // setback.
    const Row want[] = {
        {"white_dan_room_junior", 1, "daily", "gate_tales", "男", 0, 2,
         "comprehension; initiative; nothing"},
        {"white_herb_field_dew_guest", 1, "daily", "gate_tales", "女", 0, 3,
         "defense; initiative; comprehension"},
        {"white_talisman_hall_ink_borrower", 1, "daily", "gate_tales", "男", 0, 3,
         "initiative; comprehension; defense"},
        {"white_gate_path_asking_cultivator", 1, "daily", "gate_tales", "男", 0, 4,
         "defense; comprehension; initiative"},
        {"white_beast_shed_boy", 1, "daily", "gate_tales", "男", 0, 2,
         "vitality; initiative; vitality −1"},
        {"white_scripture_copyist", 1, "cultivation", "practice_insight", "男", 0, 3,
         "initiative; comprehension; defense"},
        {"white_array_plate_repairer", 1, "daily", "gate_tales", "女", 0, 4,
         "defense; comprehension; defense −1"},
        {"white_market_herb_child", 1, "trade", "market_chance", "女", 0, 2,
         "comprehension; funds small_reward; initiative"},
        {"white_late_lesson_guest", 1, "cultivation", "practice_insight", "男", 0, 4,
         "comprehension; initiative; nothing"},
        {"white_mountain_lamp_guard", 1, "daily", "gate_tales", "男", 0, 4,
         "defense; speed; initiative −1"},
        {"green_green_robed_array_cultivator", 2, "artifact", "secret_trace", "男", 1, 2,
         "defense; comprehension; initiative"},
        {"green_pill_poison_healer", 2, "calamity", "ill_omen", "女", 1, 3,
         "defense; vitality −1; comprehension (low)"},
        {"green_market_bargain_trader", 2, "trade", "market_chance", "女", 1, 4,
         "comprehension; funds medium_reward; defense"},
        {"green_beast_losing_control_tamer", 2, "calamity", "ill_omen", "女", 1, 4,
         "defense; speed; vitality −1"},
        {"green_duel_platform_outer_disciple", 2, "battle", "dao_duel", "男", 1, 4,
         "battle attack/defense ×0.94; initiative; nothing"},
        {"green_night_patrol_shadow_cultivator", 2, "calamity", "ill_omen", "男", 1, 4,
         "comprehension; battle attack/vitality ×0.95; defense"},
        {"green_broken_seal_treasure_hunter", 2, "artifact", "secret_trace", "男", 1, 4,
         "comprehension; funds medium_reward; vitality −1"},
        {"green_small_sect_steward", 2, "inheritance", "dao_echo", "男", 1, 4,
         "comprehension; initiative; nothing"},
        {"blue_black_robed_sword_tester", 3, "battle", "dao_duel", "男", 2, 3,
         "battle attack/defense ×0.98; comprehension; initiative (medium)"},
        {"blue_cave_map_keeper", 3, "artifact", "secret_trace", "男", 2, 4,
         "start: → map_check; comprehension; defense (medium) — map_check: speed; defense; "
         "vitality −1"},
        {"blue_spirit_vein_healer", 3, "calamity", "ill_omen", "女", 2, 4,
         "defense; comprehension; vitality −1"},
        {"blue_returning_exile_seal", 3, "inheritance", "dao_echo", "男", 2, 4,
         "comprehension; initiative; defense"},
        {"blue_market_appraiser_elder", 3, "trade", "market_chance", "男", 2, 4,
         "comprehension; defense; funds large_reward (medium)"},
        {"purple_demon_cultivator_borrows_array", 4, "battle", "dao_duel", "男", 3, 4,
         "start: → array_oath; battle attack/vitality ×1.0; funds large_reward (high) — "
         "array_oath: initiative; defense; defense −1"},
        {"purple_cloud_boat_talisman_master", 4, "artifact", "secret_trace", "男", 3, 4,
         "comprehension; vitality −1; defense (high)"},
        {"purple_fallen_sect_heir", 4, "inheritance", "dao_echo", "男", 3, 4,
         "comprehension; battle attack/defense ×1.01; initiative"},
        {"gold_mystic_mirror_fairy", 5, "cultivation", "practice_insight", "女", 4, 4,
         "start: → mirror_step; initiative; defense (high) — mirror_step: comprehension + "
         "huge_exp; initiative; comprehension −1"},
        {"gold_rival_sect_protector", 5, "battle", "dao_duel", "男", 4, 4,
         "battle defense/vitality ×1.03; initiative; comprehension"},
        {"red_abandoned_thunder_envoy", 6, "inheritance", "heaven_line", "男", 5, 4,
         "start: → thunder_chain; defense; battle attack/vitality ×1.05 — thunder_chain: "
         "comprehension + huge_exp; attack; initiative (high)"},
        {"red_ancestral_soul_lamp_keeper", 6, "inheritance", "heaven_line", "男", 6, 4,
         "start: → soul_lamp; initiative; vitality −1 — soul_lamp: defense; comprehension + "
         "huge_exp; initiative"},
    };
    Array list;
    append_designed_expansion(list);
    ASSERT_EQ(list.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        const Row& w = want[i];
        const Dict tpl = list.get_dict(static_cast<int64_t>(i));
        SCOPED_TRACE(w.id);
        EXPECT_EQ(tpl.get_string("id"), w.id);
        EXPECT_EQ(tpl.get_int("rarity", 0), w.rarity);
        EXPECT_EQ(tpl.get_string("category"), w.category);
        EXPECT_EQ(tpl.get_string("type_id"), w.type);
        const Dict person = tpl.get_dict("encounter");
        EXPECT_EQ(person.get_string("gender"), w.gender);
        // The default of −1 matters: white rows expect realm 0, and a missing index read as 0
        // would pass unnoticed.
        EXPECT_EQ(person.get_int("jianghu_level_index", -1), w.realm);
        EXPECT_EQ(person.get_int("jianghu_sublevel_index", -1), w.sublevel);
        EXPECT_EQ(designed_shape(tpl), w.shape);
    }
}

// Checks the fixed pattern of the resource templates: the resource first, one point of
// comprehension second, one point of a listed stat third.
TEST(ResourceExpansion, EveryTemplateHoldsItsListedReward) {
    struct Row {
        const char* id;
        int64_t rarity;
        const char* type;
        const char* category;
        const char* reward;
        const char* safe_stat;
    };
    // The first ten entries pay funds and the other ten crystals, the same split the table test
    // checks. The crystal amounts are the stored ones, such as 12 for the last red row.
    const Row want[] = {
        {"white_market_lost_purse", 1, "market_chance", "trade", "funds tiny_reward", "defense"},
        {"white_herb_drying_surplus", 1, "gate_tales", "daily", "funds small_reward", "initiative"},
        {"green_spirit_rice_bulk_sale", 2, "market_chance", "trade", "funds small_reward",
         "defense"},
        {"green_abandoned_mine_cart", 2, "secret_trace", "artifact", "funds medium_reward",
         "defense"},
        {"green_market_storage_compensation", 2, "market_chance", "trade", "funds medium_reward",
         "initiative"},
        {"blue_auction_missed_lot", 3, "market_chance", "trade", "funds medium_reward",
         "initiative"},
        {"blue_old_sect_debt_note", 3, "dao_echo", "inheritance", "funds large_reward",
         "initiative"},
        {"purple_ghost_city_price_gap", 4, "market_chance", "trade", "funds large_reward",
         "defense"},
        {"gold_ancient_treasury_dividend", 5, "dao_echo", "inheritance", "funds large_reward",
         "initiative"},
        {"red_heaven_market_refund", 6, "heaven_line", "inheritance", "funds large_reward",
         "initiative"},
        {"white_well_wall_crystal", 1, "secret_trace", "artifact", "recruit_jade 1", "defense"},
        {"white_spirit_bird_crystal", 1, "gate_tales", "daily", "recruit_jade 1", "initiative"},
        {"green_cave_drip_crystal", 2, "secret_trace", "artifact", "recruit_jade 2", "defense"},
        {"green_array_core_crystal", 2, "secret_trace", "artifact", "recruit_jade 2", "defense"},
        {"green_moon_pool_crystal", 2, "secret_trace", "artifact", "recruit_jade 2", "initiative"},
        {"blue_mine_vein_crystal_cluster", 3, "secret_trace", "artifact", "recruit_jade 3",
         "defense"},
        {"blue_merchant_crystal_payment", 3, "market_chance", "trade", "recruit_jade 3",
         "initiative"},
        {"purple_thunder_crystal_nest", 4, "secret_trace", "artifact", "recruit_jade 5", "defense"},
        {"gold_dragon_scale_crystal", 5, "dao_echo", "inheritance", "recruit_jade 8", "defense"},
        {"red_celestial_crystal_rain", 6, "heaven_line", "inheritance", "recruit_jade 12",
         "defense"},
    };
    Array list;
    append_resource_expansion(list);
    ASSERT_EQ(list.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        const Row& w = want[i];
        const Dict tpl = list.get_dict(static_cast<int64_t>(i));
        SCOPED_TRACE(w.id);
        EXPECT_EQ(tpl.get_string("id"), w.id);
        EXPECT_EQ(tpl.get_int("rarity", 0), w.rarity);
        EXPECT_EQ(tpl.get_string("type_id"), w.type);
        EXPECT_EQ(tpl.get_string("category"), w.category);
        // These encounters meet no one, so the encounter stays empty, and PersonsOmensAndOpponents
        // expects only the name and the fixed words among their highlight terms.
        EXPECT_TRUE(tpl.get_dict("encounter").empty());
        const Array choices = node_choices(tpl, "start");
        ASSERT_EQ(choices.size(), 3u);
        // The three places are fixed: none of these choices has a cost, so sorting by cost leaves
        // them as the row lists them.
        const Dict reward = choices.get_dict(0).get_dict("effects");
        EXPECT_EQ(reward.has("funds")
                      ? "funds " + reward.get_string("funds")
                      : "recruit_jade " + std::to_string(reward.get_int("recruit_jade")),
                  w.reward);
        // Compares the whole Dict, so a second stat or another amount fails too, not just a
        // missing comprehension.
        EXPECT_EQ(choices.get_dict(1).get_dict("effects").get_dict("stats"),
                  (Dict{{"comprehension", 1.0}}));
        EXPECT_EQ(choices.get_dict(2).get_dict("effects").get_dict("stats"),
                  (Dict{{w.safe_stat, 1.0}}));
        for (const Value& c : choices) EXPECT_EQ(c.as_dict().get_string("cost", "none"), "none");
    }
}

// Rebuilds the expected label order from the raw rows and compares it with the built nodes. This
// shows that building a template changes neither the words nor, apart from cost, the order.
TEST(BasePool, ConstructorsKeepTheAuthoredLabelsAndSortOnlyByCost) {
    const Array list = base_list();
    const Array rows = [] {
        Array all;  // the tables themselves are shared
        // Starts from an empty Array and appends copies of the row lists to it, so nothing is
        // added to the shared tables. The joined rows line up with indexes 0 to 119 of the built
        // list; resource rows are left out, as they have no nodes.
        all.append_array(table_rows(BASE_POOL_TABLE));
        all.append_array(table_rows(DESIGNED_EXPANSION_TABLE));
        return all;
    }();
    // No two labels of a node overlap, so the variety pass rewrote none; the stable cost sort
    // only moved the costly choices behind the free ones.
    for (size_t i = 0; i < rows.size(); ++i) {
        const Dict row = rows[i].as_dict();
        const Dict tpl = list[i].as_dict();
        for (const auto& [node_id, authored] : row.get_dict("nodes")) {
            std::vector<std::string> expected;
            // Two passes stand in for a stable sort: the first takes the free choices and the
            // second the costly ones, each in authored order. A node authored as free, low, free
            // is expected as first, third, second.
            for (int pass = 0; pass < 2; ++pass)
                for (const Value& c : authored.as_array()) {
                    const Dict a = c.as_dict();
                    const bool costly = a.get_string("cost", "none") != "none";
                    // Skips a choice that belongs to the other pass. Recruits are skipped in both,
                    // since their labels aren't in the table.
                    if (costly != (pass == 1) || a.get_string("kind") == "recruit") continue;
                    expected.push_back(a.get_string("text"));
                }
            std::vector<std::string> labels;
            // Leaves out recruits on the built side too, recognised here by their effect, so that
            // both lists cover the same choices.
            for (const Value& c : node_choices(tpl, node_id.c_str()))
                if (!c.as_dict().get_dict("effects").has("recruit"))
                    labels.push_back(c.as_dict().get_string("text"));
            EXPECT_EQ(labels, expected) << row.get_string("id") << "/" << node_id;
        }
    }

    // The paid route of the poison valley sorts after the free gain and setback.
    const Array valley =
        node_choices(find_template(list, "green_herb_valley_poison_mist"), "start");
    // The node's three choices differ in what they do, so these checks identify them by content:
    // vitality +1, defense −1, then the paid route.
    EXPECT_EQ(valley[0].as_dict().get_dict("effects").get_dict("stats").get_float("vitality"), 1.0);
    EXPECT_EQ(valley[1].as_dict().get_dict("effects").get_dict("stats").get_float("defense"), -1.0);
    EXPECT_EQ(valley[2].as_dict().get_string("next"), "inside_valley");
    EXPECT_EQ(valley[2].as_dict().get_string("cost"), "low");

    // Four designed nodes change order: the free choice after the costly one moves up.
    for (const char* id : {"green_pill_poison_healer", "purple_cloud_boat_talisman_master",
                           "blue_market_appraiser_elder", "blue_cave_map_keeper"}) {
        // Three choices with one cost among them: after sorting, the free one sits at index 1 and
        // the costly one at index 2.
        const Array start = node_choices(find_template(list, id), "start");
        EXPECT_EQ(start[1].as_dict().get_string("cost"), "none") << id;
        EXPECT_NE(start[2].as_dict().get_string("cost"), "none") << id;
    }
    const Array healer = node_choices(find_template(list, "green_pill_poison_healer"), "start");
    // Shows which choice moved up. The free vitality loss now stands before the paid comprehension
    // gain.
    EXPECT_EQ(healer[1].as_dict().get_dict("effects").get_dict("stats").get_float("vitality"),
              -1.0);
}

// Lists the 13 persons of the authored pool as the constructor builds them, before any
// normalising.
TEST(BasePool, ThePersonsMetHoldTheirListedIdentity) {
    // The colours don't follow COLORS of the designed rows throughout: green persons here have
    // #739f6b against #5f966d there, and the two red ones differ from each other. Realm isn't tied
    // to rarity either, as the last row has realm 7 and sublevel 9.
    struct Row {
        const char* id;
        const char* name;
        const char* role;
        const char* gender;
        int64_t realm, sublevel;
        const char* color;
    } want[] = {
        {"white_spirit_mouse_steals_pill", "金须灵鼠", "药库小妖", "男", 0, 3, "#8f9b82"},
        {"white_herb_field_insect_demon", "噬根虫妖", "药田小妖", "男", 0, 2, "#8f9b82"},
        {"green_spirit_beast_tests_courage", "山中灵兽", "成年灵兽", "男", 1, 1, "#739f6b"},
        {"green_talisman_hall_wrong_ink", "方既白", "符堂弟子", "男", 1, 0, "#739f6b"},
        {"green_green_snake_nest", "青鳞蛇母", "山涧妖修", "女", 1, 1, "#739f6b"},
        {"blue_gate_medical_cultivator", "背药箱医修", "山门来客", "男", 2, 0, "#4f82b8"},
        {"blue_gate_traveling_array_master", "游方阵师", "山门来客", "男", 2, 0, "#4f82b8"},
        {"blue_gate_guard_cultivator", "护阵散修", "山门来客", "男", 2, 0, "#4f82b8"},
        {"blue_gate_refining_apprentice", "炼器小师", "山门来客", "男", 2, 0, "#4f82b8"},
        {"blue_enemy_sect_probe", "崔岳", "紫霄宗执事", "男", 2, 0, "#4f82b8"},
        {"gold_beast_tide_mountain", "白猿王", "万兽山王", "男", 4, 2, "#b58a3f"},
        {"red_heaven_gate_account", "执雷真官", "天门雷官", "男", 5, 0, "#c44d4d"},
        {"red_founder_final_lesson", "开山祖师", "祖师真影", "男", 7, 9, "#c23f4e"},
    };
    Array pool;
    append_authored_pool(pool);
    std::set<std::string> met;
    // Gathers the templates that have a person. Together with the size check and the lookups
    // below, this shows that the listed 13 have one and no others do.
    for (const Value& v : pool)
        if (!v.as_dict().get_dict("encounter").empty()) met.insert(v.as_dict().get_string("id"));
    EXPECT_EQ(met.size(), std::size(want));
    for (const Row& w : want) {
        SCOPED_TRACE(w.id);
        const Dict person = find_template(pool, w.id).get_dict("encounter");
        EXPECT_EQ(person.get_string("name"), w.name);
        EXPECT_EQ(person.get_string("role"), w.role);
        EXPECT_EQ(person.get_string("gender"), w.gender);
        // As with the designed persons, −1 keeps a missing index from passing as the realm 0 that
        // the two white rows expect.
        EXPECT_EQ(person.get_int("jianghu_level_index", -1), w.realm);
        EXPECT_EQ(person.get_int("jianghu_sublevel_index", -1), w.sublevel);
        EXPECT_EQ(person.get_string("color"), w.color);
    }
}

// Follows the persons through the whole list: who has a profile, which templates have none, and
// whom the designed duels are fought against.
TEST(BasePool, PersonsOmensAndOpponents) {
    Array list = base_list();
    // Changes the templates in place: the edits made through as_dict() are seen when the list is
    // read again below. The checks on profiles and highlight terms run on this normalised list.
    for (Value& v : list) normalize_template_event_rarity(v.as_dict());
    int persons = 0;
    for (size_t i = 0; i < 140; ++i) {
        const Dict tpl = list[i].as_dict();
        const std::string id = tpl.get_string("id");
        const Dict encounter = tpl.get_dict("encounter");
        // Vitality stands for the whole profile here. A template with a person skips the exact
        // check of the terms, which holds only where no one is met.
        if (!encounter.empty()) {
            ++persons;
            EXPECT_TRUE(encounter.has("vitality")) << id << ": a person has a profile";
            continue;
        }
        // No person: the highlight terms are the name and the fixed words.
        const Array terms = tpl.get_array("highlight_terms");
        // One name plus the fixed words, with nothing else added. The size is asserted first so
        // that reading index 0 below is valid.
        ASSERT_EQ(terms.size(), 1 + HIGHLIGHT_FIXED_TERMS.size()) << id;
        EXPECT_EQ(terms.get_string(0), tpl.get_string("name")) << id;
    }
    // 13 of the pool, all 30 designed, none of the resource rows.
    EXPECT_EQ(persons, 43);
    // The row does have a person entry, but it describes an ornament, and the build must not turn
    // it into someone met.
    EXPECT_TRUE(find_template(list, "red_vientiane_accessory").get_dict("encounter").empty());

    // Designed duels fight the person met, except the shade that clings to the night patrol.
    for (size_t i = 90; i < 120; ++i) {
        const Dict tpl = list[i].as_dict();
        const Dict person = tpl.get_dict("encounter");
        for (const auto& [node_id, node] : tpl.get_dict("nodes"))
            for (const Value& c : node.as_dict().get_array("choices")) {
                const Dict battle = c.as_dict().get_dict("effects").get_dict("battle");
                // Choices that aren't duels have no battle and are passed over.
                if (battle.empty()) continue;
                const bool shade = tpl.get_string("id") == "green_night_patrol_shadow_cultivator";
                // One comparison covers both cases: the enemy's name must equal the person's in
                // ordinary duels and must differ for the shade.
                EXPECT_EQ(battle.get_string("enemy_name") == person.get_string("name"), !shade);
                if (shade) {
                    // The shade has a name of its own but fights at realm 1, sublevel 4, the same
                    // level as the person it clings to.
                    EXPECT_EQ(battle.get_int("enemy_realm_index"), 1);
                    EXPECT_EQ(battle.get_int("enemy_sublevel_index"), 4);
                    continue;
                }
                // Builds the battle's key from the person's, so "role" is read from "enemy_role".
                for (const char* key : {"role", "gender", "martial_art", "artifact"})
                    EXPECT_EQ(battle.get_string(std::string("enemy_") + key),
                              person.get_string(key))
                        << tpl.get_string("id") << " " << key;
                // The person and the battle name the same index differently: jianghu_level_index
                // on one side, enemy_realm_index on the other.
                EXPECT_EQ(battle.get_int("enemy_realm_index"),
                          person.get_int("jianghu_level_index"));
                // The persona is the one text not carried over: the duel keeps its own shorter
                // line.
                EXPECT_NE(battle.get_string("enemy_persona"), person.get_string("persona"));
            }
    }

    // Every choice of the fifty expansion templates carries the name's last four characters.
    for (size_t i = 90; i < 140; ++i) {
        const Dict tpl = list[i].as_dict();
        const std::string name = tpl.get_string("name");
        // The tables allow names of 4 to 7 characters, so the start lies between 0 and 3, and a
        // name of 4 characters is its own focus. A shorter name would make the subtraction wrap
        // around, so the lower bound in the table tests matters here.
        const std::string focus = utf8_substr(name, utf8_length(name) - 4);
        for (const auto& [node_id, node] : tpl.get_dict("nodes"))
            for (const Value& c : node.as_dict().get_array("choices"))
                EXPECT_EQ(c.as_dict().get_string("xunyuan_event_focus"), focus)
                    << tpl.get_string("id");
    }
}

// Covers the choices that cost or grant something special, on the normalised list.
TEST(BasePool, RecruitEquipmentCrystalAndVideoChoices) {
    Array list = base_list();
    for (Value& v : list) normalize_template_event_rarity(v.as_dict());
    for (const char* id : {"blue_gate_medical_cultivator", "blue_gate_traveling_array_master",
                           "blue_gate_guard_cultivator", "blue_gate_refining_apprentice"}) {
        const Dict tpl = find_template(list, id);
        // The ids say blue, which is 3, but normalising raises recruit encounters to 5. The prefix
        // therefore tells the authored rarity, not the final one.
        EXPECT_EQ(tpl.get_int("rarity"), 5) << id;
        const Array choices = node_choices(tpl, "start");
        ASSERT_EQ(choices.size(), 3u);
        const char* labels[] = {"查帖", "玄晶测灵", "玄晶洗髓塑道"};
        // Crystal prices of the three offers, in the order of the labels above.
        const int64_t costs[] = {0, 2, 20};
        for (size_t i = 0; i < 3; ++i) {
            const Dict c = choices[i].as_dict();
            EXPECT_EQ(c.get_string("text"), labels[i]) << id;
            // The free offer has no jade_cost key at all, rather than one holding 0; reading the
            // absent key still gives 0 on the next line.
            EXPECT_EQ(c.has("jade_cost"), costs[i] > 0) << id;
            EXPECT_EQ(c.get_int("jade_cost"), costs[i]) << id;
        }
    }

    // One equipment template per kind, at the kind's rarity, its third tier a video choice.
    std::set<std::string> kinds;
    // All equipment templates looked at here belong to the authored pool, so the first 90 are
    // enough.
    for (size_t i = 0; i < 90; ++i) {
        const Dict tpl = list[i].as_dict();
        if (!tpl.has("equipment_kind")) continue;
        const std::string kind = tpl.get_string("equipment_kind");
        kinds.insert(kind);
        EXPECT_EQ(tpl.get_string("category"), kind == "artifact" ? "artifact" : kind);
        const Array choices = node_choices(tpl, "start");
        for (size_t t = 0; t < 3; ++t) {
            // The grant is stored under the kind's own name, so a grant of another kind would read
            // as empty and fail the tier check.
            const Dict grant = choices[t].as_dict().get_dict("effects").get_dict(kind);
            // Tiers count from 1 while the index counts from 0: choice 0 grants tier 1 and choice
            // 2 grants tier 3.
            EXPECT_EQ(grant.get_int("choice_tier"), static_cast<int64_t>(t + 1));
            // The family depends on the kind alone: these four have 1 and the other four have 0,
            // and all three tiers of a template share it.
            const bool one =
                kind == "artifact" || kind == "armor" || kind == "heart_mirror" || kind == "boots";
            EXPECT_EQ(grant.get_int("family"), one ? 1 : 0) << kind;
        }
        // Tier 1 is free, tier 2 has a high cost, and tier 3 has the "ad" flag in addition to its
        // "ad" cost.
        EXPECT_EQ(choices[1].as_dict().get_string("cost"), "high");
        EXPECT_TRUE(choices[2].as_dict().get_bool("ad"));
    }
    EXPECT_EQ(kinds.size(), EQUIPMENT_EVENT_RARITY.size());

    // The crystal nodes: 1 free, 3 with a funds loss, 3 at a price.
    for (const auto& [id, node] :
         std::map<std::string, const char*>{{"blue_secret_realm_crystal", "take_crystal"},
                                            {"blue_broken_tower_jade", "take_jade"}}) {
        // These are follow-up nodes, reached by a route from the start, so the lookup names them
        // instead of "start".
        const Array choices = node_choices(find_template(list, id), node);
        ASSERT_EQ(choices.size(), 3u);
        EXPECT_EQ(choices[0].as_dict().get_dict("effects").get_int("recruit_jade"), 1);
        EXPECT_EQ(choices[1].as_dict().get_dict("effects").get_string("funds"), "small_penalty");
        EXPECT_EQ(choices[2].as_dict().get_string("cost"), "medium");
    }

    // Besides the equipment tiers, one story video choice, without the flag.
    int videos = 0;
    // Looks for a cost of "ad" on choices that grant no equipment. A template without a kind falls
    // back to the key "-", which isn't the name of an effect, so its choices aren't excluded.
    for (size_t i = 0; i < 140; ++i)
        for (const auto& [node_id, node] : list[i].as_dict().get_dict("nodes"))
            for (const Value& c : node.as_dict().get_array("choices"))
                if (c.as_dict().get_string("cost") == "ad" &&
                    !c.as_dict().get_dict("effects").has(
                        list[i].as_dict().get_string("equipment_kind", "-"))) {
                    ++videos;
                    EXPECT_EQ(list[i].as_dict().get_string("id"), "red_founder_final_lesson");
                    EXPECT_EQ(node_id, "benevolence");
                    // A story choice is marked by its cost alone; the separate "ad" flag belongs
                    // to the equipment tiers.
                    EXPECT_FALSE(c.as_dict().has("ad"));
                    EXPECT_EQ(c.as_dict().get_dict("effects").get_string("martial_exp"),
                              "huge_exp");
                }
    EXPECT_EQ(videos, 1);
}

// Guards against a follow-up node that no choice leads to, and against one reached by two choices
// of the start.
TEST(BasePool, EveryFollowUpNodeIsReachedByOneRouteFromTheStart) {
    const Array list = base_list();
    std::vector<std::string> follow_ups;
    for (const Value& v : list) {
        const Dict tpl = v.as_dict();
        // Counts the start's routes by target. A node no route names reads as 0 below, because
        // operator[] creates a zero entry, and so fails the check for exactly one.
        std::map<std::string, int> routes;
        for (const Value& c : node_choices(tpl, "start"))
            if (c.as_dict().has("next")) ++routes[c.as_dict().get_string("next")];
        for (const auto& [node_id, node] : tpl.get_dict("nodes")) {
            if (node_id == "start") continue;
            follow_ups.push_back(node_id);
            EXPECT_EQ(routes[node_id], 1) << tpl.get_string("id") << "/" << node_id;
            // Their situations come from the multiround context later.
            EXPECT_FALSE(node.as_dict().has("text")) << tpl.get_string("id");
        }
    }
    // In list order: ten from the authored pool, then five from the designed rows. Resource rows
    // add none.
    EXPECT_EQ(follow_ups,
              (std::vector<std::string>{
                  "inside_crack", "inside_valley", "take_crystal", "take_jade", "suppress_fire",
                  "old_oath", "old_story", "seal_memory", "thunder", "benevolence", "map_check",
                  "array_oath", "mirror_step", "thunder_chain", "soul_lamp"}));
}

// A row that can't be built gives an empty template instead of a half-filled one. Each case below
// spoils one thing in a row that is otherwise accepted.
TEST(BasePool, RowsOfAnotherShapeAreLeftOut) {
    // The label has two characters and the result is only the placeholder, yet the row is
    // accepted. Length and sentence rules are kept by the table tests, not by the constructor.
    const Dict stat{{"kind", "stat"}, {"text", "观望"}, {"stat", "defense"}, {"result", "{actor}"}};
    Dict row{{"id", "white_test"},  {"name", "试看一事"}, {"rarity", 1},
             {"category", "daily"}, {"entry", "{actor}"}, {"nodes", Dict{{"start", Array{stat}}}}};
    // Shows first that the plain row is good, so the refusals below come from the one change made
    // in each copy.
    EXPECT_FALSE(base_template_from_row(row).empty());
    // A deep copy, so that replacing the nodes leaves the shared starting row as it was for the
    // next case.
    Dict unknown = row.duplicate(true);
    // One choice of unknown kind is enough to refuse the whole row; it isn't dropped quietly from
    // its node.
    unknown.set("nodes", Dict{{"start", Array{Dict{{"kind", "wish"}, {"text", "许愿"}}}}});
    EXPECT_TRUE(base_template_from_row(unknown).empty());
    Dict no_start = row.duplicate(true);
    // The choice itself is valid, but it stands under "later", and a template without a start node
    // has no way in.
    no_start.set("nodes", Dict{{"later", Array{stat}}});
    EXPECT_TRUE(base_template_from_row(no_start).empty());
    Dict faceless = row.duplicate(true);
    faceless.set(
        "nodes",
        Dict{{"start", Array{Dict{{"kind", "duel"}, {"text", "迎战"}, {"battle", Dict()}}}}});
    EXPECT_TRUE(base_template_from_row(faceless).empty()) << "a duel against no one";
    // Resource rows are held to the same rule: an id alone, without the three choices, gives
    // nothing.
    EXPECT_TRUE(resource_template_from_row(Dict{{"id", "white_x"}}).empty());
}
