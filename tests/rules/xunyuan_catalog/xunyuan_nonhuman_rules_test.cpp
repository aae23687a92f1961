// The twelve non-human characters in the catalogue: their story templates, their fixed
// identity, and the curation pass every template goes through.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "platform/packaged_data.h"
#include "xunyuan_catalog/xunyuan_base_pool_catalog.h"
#include "xunyuan_catalog/xunyuan_human_identity_rules.h"
#include "xunyuan_catalog/xunyuan_nonhuman_rules.h"
#include "xunyuan_catalog/xunyuan_nonhuman_stories_catalog.h"
#include "xunyuan_catalog/xunyuan_parallel_expansion_rules.h"
#include "xunyuan_catalog/xunyuan_template_rules.h"

namespace veltmar::xunyuan_catalog {
namespace {

// The size is compared first because the subtraction is unsigned and would wrap round for a string
// shorter than the tail.
bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The base pool with its twins, as the curation pass meets them.
const Array& base_and_twins() {
    // Built on first use and shared by the tests that follow, so it has to stay unchanged; fresh()
    // hands out copies for that reason.
    static const Array list = [] {
        Array l;
        append_authored_pool(l);
        append_designed_expansion(l);
        append_resource_expansion(l);
        // Rarities are settled before the twins are made, because a twin takes over the rarity of
        // its source. as_dict() gives access to the stored template, so the list itself is
        // changed.
        for (Value& t : l) normalize_template_event_rarity(t.as_dict());
        // Twins are paired with base templates by position, so this has to come after the three
        // appends, when the base list is complete and in its final order.
        append_parallel_expansion(l);
        return l;
    }();
    return list;
}

// Returns a deep copy, so a test may curate it without changing the shared list. An unknown id
// gives an empty Dict.
Dict fresh(std::string_view id) {
    for (const Value& v : base_and_twins())
        if (v.as_dict().get_string("id") == id) return v.as_dict().duplicate(true);
    return {};
}

// Calls `each` on every duel record of the template.
template <class Each>
void each_battle(const Dict& tpl, Each each) {
    for (const std::string& node : tpl.get_dict("nodes").keys())
        for (const Value& c : tpl.get_dict("nodes").get_dict(node).get_array("choices")) {
            // A choice without a duel yields an empty Dict here and is skipped. The battle handed
            // on is the template's own record, so a caller that wants to keep its state from
            // before curation has to duplicate it.
            Dict battle = c.as_dict().get_dict("effects").get_dict("battle");
            if (!battle.empty()) each(c.as_dict(), battle);
        }
}

TEST(XunyuanNonhumanRules, TheExpansionAppendsThe36Stories) {
    // The list starts with a foreign entry to show that the expansion appends behind what is
    // there: 1 + 36 = 37, and the stories run from index 1 to 36.
    Array list{Dict{{"id", "already_there"}}};
    append_nonhuman_story_expansion(list);
    ASSERT_EQ(list.size(), 37u);
    EXPECT_EQ(list[0].as_dict(), (Dict{{"id", "already_there"}}));
    // The first and last id pin the order at both ends of the appended stretch.
    EXPECT_EQ(list[1].as_dict().get_string("id"), "nh_mouse_moon_grain");
    EXPECT_EQ(list[36].as_dict().get_string("id"), "nh_tree_thunder_night");
    int battles = 0;
    for (size_t i = 1; i < list.size(); ++i) {
        Dict tpl = list[i].as_dict();
        SCOPED_TRACE(tpl.get_string("id"));
        EXPECT_EQ(tpl.get_string("category"), category_for_type(tpl.get_string("type_id")));
        // Goes from the template id to the character id and on to the character, whose name both
        // the encounter and any duel opponent must carry.
        Dict character = xunyuan_nonhuman_stories::character(
            xunyuan_nonhuman_stories::event_character().get_string(tpl.get_string("id")));
        EXPECT_EQ(tpl.get_dict("encounter").get_string("name"), character.get_string("name"));
        for (const std::string& node : tpl.get_dict("nodes").keys())
            for (const Value& c : tpl.get_dict("nodes").get_dict(node).get_array("choices")) {
                // These two keys must be gone from the finished choices; a duel is expected as a
                // full record under effects.battle instead.
                EXPECT_FALSE(c.as_dict().has("xunyuan_pending_character_battle"));
                EXPECT_FALSE(c.as_dict().has("xunyuan_battle_win_stat"));
            }
        each_battle(tpl, [&](const Dict& choice, const Dict& battle) {
            ++battles;
            // The default of -1 makes a missing grade fail instead of passing for some valid
            // value.
            EXPECT_EQ(battle.get_int("route_reward_grade", -1), 2);
            EXPECT_EQ(battle.get_dict("loss").get_dict("stats").get_float("vitality", 0), -1.0);
            EXPECT_EQ(battle.get_string("enemy_name"), character.get_string("name"));
            EXPECT_EQ(choice.get_string("cost"), "none");
            // The opponent's strength rises with rarity by 0.025 a step from 0.9: rarity 2 gives
            // 0.95 and rarity 4 gives 1.0.
            const double scale = 0.9 + tpl.get_int("rarity", 0) * 0.025;
            EXPECT_DOUBLE_EQ(battle.get_float("scale", 0), scale);
        });
    }
    // The count also proves that the checks in the lambda ran at all, since a story without duels
    // calls it zero times.
    EXPECT_EQ(battles, 5);
}

TEST(XunyuanNonhumanRules, CharactersByEvent) {
    EXPECT_EQ(nonhuman_character_for_event("purple_pill_calamity_fire_crow"), "fire_crow");
    EXPECT_EQ(nonhuman_character_for_event("nh_crane_sword_field"), "crane_king");
    // The lookup goes by id, not by words in it: this id speaks of crows, yet it is tied to no
    // character and gives an empty string.
    EXPECT_EQ(nonhuman_character_for_event("parallel_flame_crows_at_eaves"), "");
    EXPECT_EQ(nonhuman_portrait_for_event("no_such_event"), "");
    EXPECT_TRUE(
        ends_with(nonhuman_portrait_for_event("parallel_merfolk_borrows_spring"), "/06.png"));
    // The two maps share no id, and tie 48 templates to characters.
    std::set<std::string> ids;
    for (const EventCharacter& e : base_nonhuman_event_characters()) ids.insert(e.template_id);
    for (const auto& [id, c] : xunyuan_nonhuman_stories::event_character()) ids.insert(id);
    // Twelve base rows and 36 story ids make 48 when all differ; one id in both maps would bring
    // the set down to 47.
    EXPECT_EQ(ids.size(), 48u);
}

// Every template of the base pool and the twins tied to a character, in its order.
TEST(XunyuanNonhumanRules, EveryBaseEventCharacterRow) {
    struct Row {
        const char *template_id, *character_id;
    } rows[] = {
        {"white_spirit_mouse_steals_pill", "spirit_mouse"},
        {"white_herb_field_insect_demon", "root_insect"},
        {"green_spirit_beast_tests_courage", "mountain_beast"},
        {"purple_pill_calamity_fire_crow", "fire_crow"},
        {"green_green_snake_nest", "snake_mother"},
        {"gold_beast_tide_mountain", "ape_king"},
        {"purple_demon_cultivator_borrows_array", "qingyan"},
        {"parallel_sea_dragon_demands_crossing", "sea_dragon"},
        {"parallel_cranes_press_the_clouds", "crane_king"},
        {"parallel_merfolk_borrows_spring", "merfolk"},
        {"parallel_wounded_cloud_marten", "cloud_marten"},
        {"parallel_guardian_tree_speaks", "tree_ancestor"},
    };
    const auto& table = base_nonhuman_event_characters();
    // A stop, not a mere failure, because the loop below reads both tables with the same index.
    ASSERT_EQ(table.size(), std::size(rows));
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].template_id, rows[i].template_id) << i;
        EXPECT_EQ(table[i].character_id, rows[i].character_id) << rows[i].template_id;
        // Asks the lookup functions as well as the table, so a row that is listed but not found by
        // id is noticed too.
        EXPECT_EQ(nonhuman_character_for_event(rows[i].template_id), rows[i].character_id);
        EXPECT_FALSE(nonhuman_portrait_for_event(rows[i].template_id).empty())
            << rows[i].template_id;
    }
}

// A bad edit of the event characters is refused whole, naming the row.
TEST(XunyuanNonhumanRules, MalformedEventCharacterTableIsRefused) {
    const Value packaged = platform::packaged_data_table(NONHUMAN_EVENT_CHARACTER_PATH);
    // The unspoilt table has to read without an error first; otherwise the messages below could
    // come from the packaged data and not from the edit.
    EXPECT_EQ(read_nonhuman_event_characters(packaged).error, "");
    // Rows are picked from 0 here but counted from 1 in the messages, so spoiling row(t, 3) is
    // reported as "row 4". The Dict returned shares storage with t, which lets erase() and set()
    // reach the table.
    const auto row = [](Dict& t, int i) { return t.get_array("event_characters").get_dict(i); };
    struct Case {
        const char* what;
        std::function<void(Dict&)> spoil;
        const char* error;
    } cases[] = {
        {"no rows", [](Dict& t) { t.erase("event_characters"); }, "no \"event_characters\" rows"},
        {"no character", [&](Dict& t) { row(t, 3).erase("character_id"); },
         "row 4 lacks a \"template_id\" or a \"character_id\""},
        {"a template twice",
         [&](Dict& t) { row(t, 8).set("template_id", "white_spirit_mouse_steals_pill"); },
         "row 9: \"template_id\" white_spirit_mouse_steals_pill a second time"},
        {"a character twice", [&](Dict& t) { row(t, 11).set("character_id", "merfolk"); },
         "row 12: \"character_id\" merfolk a second time"},
    };
    for (const Case& c : cases) {
        // Every case starts from its own deep copy, so one edit does not carry over into the next
        // or into the packaged table.
        Dict spoilt = packaged.as_dict().duplicate(true);
        c.spoil(spoilt);
        const EventCharacterTable t = read_nonhuman_event_characters(spoilt);
        EXPECT_EQ(t.error, c.error) << c.what;
        // A single bad row leaves no rows at all, so a caller cannot go on with half a table.
        EXPECT_TRUE(t.rows.empty()) << c.what;
    }
}

TEST(XunyuanNonhumanRules, TheFixedOpponentOfTheSeaDragon) {
    Dict battle =
        make_battle("拦路人", "散修", "女", 0, 0, "无", "无", "无", "speed", "defense", 1.25);
    // These two keys are added to the plain duel to show that replacing the opponent leaves the
    // route's grade and story text alone.
    battle.set("route_reward_grade", 1);
    battle.set("story_win_text", "{actor}胜。");
    // Taken before the call as deep copies, because apply_fixed_nonhuman_battle writes into the
    // battle itself.
    const Dict win = battle.get_dict("win").duplicate(true);
    const Dict loss = battle.get_dict("loss").duplicate(true);
    apply_fixed_nonhuman_battle(battle, "sea_dragon");
    EXPECT_EQ(battle.get_string("enemy_name"), "沧角");
    EXPECT_EQ(battle.get_string("enemy_role"), "沧江拦舟海蛟");
    EXPECT_EQ(battle.get_string("enemy_gender"), "男");
    EXPECT_EQ(battle.get_string("enemy_realm"), "元婴初期");
    EXPECT_EQ(battle.get_int("enemy_dharma_level", -1), 1);
    const int64_t stats[] = {380, 355, 398, 310, 320, 305};
    // Paired with stats by position, so both arrays have to be reordered together: the fourth pair
    // is enemy_speed with 310.
    const char* keys[] = {"enemy_vitality", "enemy_attack",     "enemy_defense",
                          "enemy_speed",    "enemy_initiative", "enemy_comprehension"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(battle.get_int(keys[i], 0), stats[i]) << keys[i];
    // The scale given to make_battle survives: the fixed identity sets the opponent's own values,
    // while the strength factor stays with the route.
    EXPECT_EQ(battle.get_float("scale", 0), 1.25);
    EXPECT_EQ(battle.get_dict("win"), win);
    EXPECT_EQ(battle.get_dict("loss"), loss);
    EXPECT_EQ(battle.get_int("route_reward_grade", 0), 1);
    EXPECT_EQ(battle.get_string("story_win_text"), "{actor}胜。");
    // The 310 in this text is the speed checked above, so a change to the speed has to show here
    // as well.
    EXPECT_EQ(battle.get_string("enemy_movement_attr"), "身法 310，主用沧浪化蛟诀");
    // An unknown character changes nothing.
    Dict untouched = battle.duplicate(true);
    apply_fixed_nonhuman_battle(untouched, "no_such_character");
    EXPECT_EQ(untouched, battle);
    EXPECT_TRUE(fixed_nonhuman_encounter("no_such_character").empty());
    // The encounter holds the same kind of values under plain keys such as "speed", where the
    // battle record uses "enemy_speed".
    Dict merfolk = fixed_nonhuman_encounter("merfolk");
    EXPECT_EQ(merfolk.get_string("name"), "沧璃");
    EXPECT_EQ(merfolk.get_int("speed", 0), 360);
    EXPECT_EQ(merfolk.get_int("dharma_level", 0), 1);
}

TEST(XunyuanNonhumanRules, CurationOfTheListedEvents) {
    // The fire crow has no person before; after, the fixed 赤翎 with its portrait, as
    // person and as opponent.
    Dict crow = fresh("purple_pill_calamity_fire_crow");
    ASSERT_FALSE(crow.empty());
    // Shows that the person found after curation was put there by it and not carried over from the
    // pool.
    EXPECT_TRUE(crow.get_dict("encounter").empty());
    curate_nonhuman_role_event(crow);
    EXPECT_TRUE(crow.get_bool("xunyuan_nonhuman_role_event"));
    EXPECT_EQ(crow.get_dict("encounter").get_string("name"), "赤翎");
    EXPECT_TRUE(ends_with(crow.get_dict("encounter").get_string("portrait_card_path"),
                          "非人类立绘/01.png"));
    int fights = 0;
    each_battle(crow, [&](const Dict&, const Dict& battle) {
        ++fights;
        EXPECT_EQ(battle.get_string("enemy_name"), "赤翎");
        EXPECT_TRUE(battle.get_bool("show_role_card"));
        EXPECT_TRUE(ends_with(battle.get_string("enemy_portrait_card_path"), "/01.png"));
    });
    // Without this count the checks in the lambda would also pass on a template that had lost its
    // duel.
    EXPECT_EQ(fights, 1);

    // The merfolk's fight ends in a text outcome paying what the win paid; she stays.
    Dict merfolk = fresh("parallel_merfolk_borrows_spring");
    // The win has to be saved before curation, which takes the duel out of the template, and as a
    // deep copy, so that later edits cannot reach it.
    Dict win;
    each_battle(merfolk,
                [&](const Dict&, const Dict& b) { win = b.get_dict("win").duplicate(true); });
    ASSERT_FALSE(win.empty());
    curate_nonhuman_role_event(merfolk);
    each_battle(merfolk, [&](const Dict&, const Dict&) { ADD_FAILURE() << "a fight is left"; });
    // The choice keeps its place at index 1 of "start"; what changes is that its effects are now
    // the former win and its ending is told by result_text.
    const Dict battle_choice =
        merfolk.get_dict("nodes").get_dict("start").get_array("choices")[1].as_dict();
    EXPECT_EQ(battle_choice.get_dict("effects"), win);
    EXPECT_EQ(battle_choice.get_string("result_text"),
              text_only_event_result("parallel_merfolk_borrows_spring"));
    EXPECT_EQ(merfolk.get_dict("encounter").get_string("name"), "沧璃");
    EXPECT_TRUE(
        ends_with(merfolk.get_dict("encounter").get_string("portrait_card_path"), "06.png"));

    // The dark tide: no person, no fight, not featured.
    Dict tide = fresh("blue_spirit_vein_dark_tide");
    curate_nonhuman_role_event(tide);
    EXPECT_TRUE(tide.get_dict("encounter").empty());
    each_battle(tide, [&](const Dict&, const Dict&) { ADD_FAILURE() << "a fight is left"; });
    // The default of true makes a missing flag fail, so curation has to write an explicit false
    // for this event.
    EXPECT_FALSE(tide.get_bool("xunyuan_nonhuman_role_event", true));
}

// A small template for the person rules.
Dict nonhuman_story(std::string_view id, std::string_view entry, Dict person) {
    // One harmless choice and no duel, so the id, the opening and the person are what decides the
    // outcome in the tests below.
    Dict tpl = make_template(id, "山中一事", 1, "daily", Dict(), entry,
                             Array{stat_choice("看看再说", "defense", "{actor}看。")});
    tpl.set("encounter", person);
    return tpl;
}
Dict person(std::string_view name, std::string_view role) {
    // No portrait path is given, so a path found after curation was assigned by it.
    return Dict{{"name", name}, {"role", role}, {"gender", "女"}};
}

TEST(XunyuanNonhumanRules, WhoKeepsAPersonCard) {
    // Named in the opening: kept even with a creature's word, and given a human portrait.
    Dict named = nonhuman_story("white_named", "{actor}遇到灵鼠阿青。", person("阿青", "灵鼠"));
    curate_nonhuman_role_event(named);
    // The human portrait depends on the gender and the template id, so the expected path is worked
    // out from the same two values.
    EXPECT_EQ(named.get_dict("encounter").get_string("portrait_card_path"),
              xunyuan_human_portrait_path("女", "white_named"));
    // A stone tablet in the opening and the person unnamed: the card goes, but not on a
    // romance story.
    Dict stele = nonhuman_story("white_stele", "{actor}在石碑前站定。", person("阿青", "守碑人"));
    curate_nonhuman_role_event(stele);
    EXPECT_TRUE(stele.get_dict("encounter").empty());
    Dict romance =
        nonhuman_story("romance_male_001", "{actor}在石碑前站定。", person("阿青", "守碑人"));
    // The opening and the person are those of the stele case; the id and this flag are what
    // differs, and the card stays.
    romance.set("xunyuan_romance_story", true);
    curate_nonhuman_role_event(romance);
    EXPECT_EQ(romance.get_dict("encounter").get_string("name"), "阿青");
    // A person who has a portrait keeps it; a featured template always takes its own.
    Dict kept = nonhuman_story("white_kept", "{actor}闲坐。", person("阿青", "散修"));
    kept.get_dict("encounter")
        .set("portrait_card_path", "美术素材/UI控件/角色模板/角色立绘/女/05.png");
    curate_nonhuman_role_event(kept);
    EXPECT_TRUE(
        ends_with(kept.get_dict("encounter").get_string("portrait_card_path"), "女/05.png"));
    // The same ordinary person and portrait as in the case before, but under an id tied to a
    // character: both the name and the picture are replaced.
    Dict mouse =
        nonhuman_story("white_spirit_mouse_steals_pill", "{actor}闲坐。", person("阿青", "散修"));
    mouse.get_dict("encounter")
        .set("portrait_card_path", "美术素材/UI控件/角色模板/角色立绘/女/05.png");
    curate_nonhuman_role_event(mouse);
    EXPECT_EQ(mouse.get_dict("encounter").get_string("name"), "金团");
    EXPECT_TRUE(ends_with(mouse.get_dict("encounter").get_string("portrait_card_path"), "/08.png"));

    // Twins: rows 90..119 and the listed stories keep their person; others lose it unless
    // the opening names it.
    struct Case {
        const char* id;
        int64_t index;
        const char* entry;
        bool kept;
    } twins[] = {{"parallel_some_designed_row", 95, "{actor}闲坐。", true},
                 {"parallel_herb_boy_overpays", 21, "{actor}闲坐。", true},
                 {"parallel_jade_slip_echo", 20, "{actor}闲坐。", false},
                 {"parallel_jade_slip_echo", 20, "{actor}遇到阿青。", true}};
    for (const Case& c : twins) {
        SCOPED_TRACE(c.id);
        Dict twin = nonhuman_story(c.id, c.entry, person("阿青", "散修"));
        // The expansion writes this index on real twins; here it is set by hand. Index 95 lies
        // within 90..119 and keeps the person, 21 lies outside but its id is listed, and the two
        // cases with index 20 differ in nothing but whether the opening names 阿青.
        twin.set("parallel_story_index", c.index);
        curate_nonhuman_role_event(twin);
        EXPECT_EQ(!twin.get_dict("encounter").empty(), c.kept);
        if (c.kept) {
            // Keeping the person includes giving it a portrait, since person() supplies none.
            EXPECT_FALSE(twin.get_dict("encounter").get_string("portrait_card_path").empty());
        }
    }

    // A creature opponent hides its card; nothing else of it changes.
    Dict fight =
        make_template("white_fight", "山中一战", 1, "battle", Dict(), "{actor}迎敌。",
                      Array{battle_choice("迎战", "{actor}战。",
                                          make_battle("灵鼠", "药库小妖", "男", 0, 3, "贪嘴",
                                                      "钻风步", "金须铃", "attack", "vitality"))});
    // Copied deeply before curation, which edits the battle in place.
    Dict before;
    each_battle(fight, [&](const Dict&, const Dict& b) { before = b.duplicate(true); });
    curate_nonhuman_role_event(fight);
    each_battle(fight, [&](const Dict&, const Dict& b) {
        // The default of true means the key has to be present and false; leaving it out would not
        // hide the card.
        EXPECT_FALSE(b.get_bool("show_role_card", true));
        Dict rest = b.duplicate(true);
        // The original record has no such key, so with it removed the two must be equal, which
        // shows that curation added this one entry and touched nothing else.
        rest.erase("show_role_card");
        EXPECT_EQ(rest, before);
    });
}

}  // namespace
}  // namespace veltmar::xunyuan_catalog
