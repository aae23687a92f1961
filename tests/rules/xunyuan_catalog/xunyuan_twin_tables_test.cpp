// One walk over each story table of the encounter catalogue: the parallel stories, the
// twins' generated sentences and the non-human characters with their stories.

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core/utf8.h"
#include "platform/packaged_data.h"
#include "xunyuan_catalog/xunyuan_nonhuman_stories_catalog.h"
#include "xunyuan_catalog/xunyuan_parallel_stories_catalog.h"

using namespace veltmar;
using namespace veltmar::xunyuan_catalog;

namespace {

// The placeholder counts towards the length limits below with its seven characters, so an entry of
// 31 characters that holds it once has 24 of its own.
const std::string ACTOR = "{actor}";

// Limits are in characters, not bytes. A Chinese title of four characters such as 山门夜雨 has a
// size() of 12, so the bounds in these tests make sense only through this function.
size_t len(const std::string& s) {
    return utf8_length(s);
}
int twin_count_of(const std::string& text, const std::string& word) {
    int n = 0;
    // The search resumes one byte after each hit, so overlapping hits count too: "aa" occurs twice
    // in "aaa". The word must not be empty, since an empty one matches at each position.
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
}
bool starts_with_actor(const std::string& s) {
    // With a start position of 0, rfind can match at index 0 alone, which makes this a prefix test
    // that does not scan the rest of the string.
    return s.rfind(ACTOR, 0) == 0;
}
// Story text: Chinese in the game's voice, no placeholder but "{actor}", no stray Latin.
void expect_twin_story_text(const std::string& s, size_t lo, size_t hi) {
    // Many strings are checked in loops, so the text itself is attached to each failure message.
    SCOPED_TRACE(s);
    // Both bounds are inclusive and apply to the text as given, before the placeholder is taken
    // out.
    EXPECT_GE(len(s), lo);
    EXPECT_LE(len(s), hi);
    // The placeholder is removed from a copy first. Its own braces and Latin letters would
    // otherwise fail the character check that follows.
    std::string rest = s;
    for (size_t at = rest.find(ACTOR); at != std::string::npos; at = rest.find(ACTOR))
        rest.erase(at, ACTOR.size());
    // Digits fail here as well as letters. The bytes of Chinese characters are above 127 and may
    // be negative as plain char, and passing a negative value to isalnum is undefined, hence the
    // cast.
    for (char c : rest)
        EXPECT_FALSE(std::isalnum(static_cast<unsigned char>(c)) || c == '{' || c == '}' ||
                     c == '%');
}
bool overlap(const std::string& a, const std::string& b) {
    // Two empty captions would pass the equality test on the next line, so they are ruled out
    // first and count as different.
    if (a.empty() || b.empty()) return false;
    if (a == b) return true;
    // Both picks use the same comparison, so with equal lengths a becomes the short one and b the
    // long one, and no string is compared with itself.
    const std::string& s = len(a) <= len(b) ? a : b;
    const std::string& l = len(a) <= len(b) ? b : a;
    // A shared piece counts from two characters up: 入洞 overlaps 随它入洞, while a single character
    // found in a longer caption does not.
    return len(s) >= 2 && l.find(s) != std::string::npos;
}

// Fifteen rows with a second step. The set is compared as a whole with what the table yields, so
// giving a row a follow-up, or taking one away, needs the same change here.
const std::set<std::string> FOLLOWUP_ROWS = {"mirror_cave_maze",
                                             "cold_marsh_miasma",
                                             "crystal_shell_beneath_lake",
                                             "crystal_case_under_broken_bridge",
                                             "skyfire_falls_on_herb_mountain",
                                             "law_hall_missing_volume",
                                             "traitor_elder_scabbard",
                                             "founder_broken_sword",
                                             "star_officer_demands_seal",
                                             "guardian_tree_speaks",
                                             "stone_boat_guide",
                                             "merfolk_borrows_spring",
                                             "tide_listening_true_lord",
                                             "sun_chasing_convict_general",
                                             "sword_burial_gravekeeper"};
// Twenty-seven rows that carry a duel. Five of them, such as mirror_cave_maze and
// traitor_elder_scabbard, are also in the follow-up set, so the two parts are independent of each
// other. The duel opponent test at the end of the file uses this set again.
const std::set<std::string> BATTLE_ROWS = {"flame_crows_at_eaves",
                                           "stone_crab_at_well",
                                           "fire_ants_follow_medicine",
                                           "outer_talisman_cultivator",
                                           "mirror_cave_maze",
                                           "paper_puppet_in_storehouse",
                                           "stone_lion_tests_steps",
                                           "cold_marsh_miasma",
                                           "rock_spirit_wakes_in_mine",
                                           "bamboo_sea_illusion_array",
                                           "fire_lizard_guards_egg",
                                           "granary_mice_gnaw_array",
                                           "withered_tree_demon_blocks_road",
                                           "frost_river_scout",
                                           "bone_spear_challenger",
                                           "spirit_river_flows_backward",
                                           "traitor_elder_scabbard",
                                           "demon_locking_well_stele",
                                           "sea_dragon_demands_crossing",
                                           "cranes_press_the_clouds",
                                           "star_officer_demands_seal",
                                           "outer_sect_spear_disciple",
                                           "shadow_cultivator_with_back_lamp",
                                           "red_umbrella_blade_cultivator",
                                           "lost_sect_libationer",
                                           "rival_law_hall_master",
                                           "sun_chasing_convict_general"};

}  // namespace

TEST(XunyuanParallelStories, EveryRowIsWellFormed) {
    Array rows = xunyuan_parallel_stories::all();
    // A fatal check, because the fixed positions below are used as indexes and a shorter table
    // would be read past its end.
    ASSERT_EQ(rows.size(), xunyuan_parallel_stories::ROW_COUNT);
    // The pairing with the base pool is by position: spot the blocks' ends.
    const std::pair<size_t, const char*> at[] = {{0, "ember_sand_backflow"},
                                                 {54, "medicine_valley_exile"},
                                                 {58, "tideborn_copper_embryo"},
                                                 {89, "guardian_tree_speaks"},
                                                 {90, "firewood_boy_at_furnace"},
                                                 {119, "sword_burial_gravekeeper"},
                                                 {120, "stall_owner_overpays_spirit_sand"},
                                                 {130, "crystal_in_stream_stone"},
                                                 {139, "galaxy_crystal_tide"}};
    for (const auto& [i, id] : at) EXPECT_EQ(rows[i].as_dict().get_string("id"), id);

    // The walk gathers the ids that have a follow-up or a duel and counts the openings about a
    // woman. These totals are compared after the loop, since no single row can show that another
    // one is missing.
    std::set<std::string> ids, followups, battles;
    int she = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        Dict r = rows[i].as_dict();
        std::string id = r.get_string("id");
        SCOPED_TRACE(id);
        // insert reports false in its second member when the id is already present, so this one
        // line both records the id and rejects a duplicate.
        EXPECT_TRUE(ids.insert(id).second);
        // Ids are plain ASCII, as the character loop below requires, so size() is also their
        // character count. jade_slip_echo sits on the lower limit with 14 and
        // stall_owner_overpays_spirit_sand on the upper one with 32.
        EXPECT_GE(id.size(), 14u);
        EXPECT_LE(id.size(), 32u);
        for (char c : id) EXPECT_TRUE((c >= 'a' && c <= 'z') || c == '_');
        expect_twin_story_text(r.get_string("name"), 3, 7);
        expect_twin_story_text(r.get_string("focus"), 4, 5);
        std::string subject = r.get_string("subject");
        expect_twin_story_text(subject, 2, 4);
        std::string entry = r.get_string("entry");
        expect_twin_story_text(entry, 31, 46);
        // The prefix check and the count together fix the placeholder to one place: it opens the
        // sentence and does not return later in it.
        EXPECT_TRUE(starts_with_actor(entry));
        EXPECT_EQ(twin_count_of(entry, ACTOR), 1);
        // A row adds one to the count however often the pronoun occurs in its opening.
        if (entry.find("她") != std::string::npos) ++she;
        // The designed rows meet a person the opening names after 遇到 or 截住.
        if (i >= 90 && i < 120) {
            // The subject's first occurrence splits the opening, and the verb may stand anywhere
            // in the part before it. Position 90 is the first of these thirty rows and 119 the
            // last.
            size_t s = entry.find(subject);
            // Without a match s would be npos, and substr would then return the whole opening and
            // let the verb check pass on unrelated text.
            ASSERT_NE(s, std::string::npos);
            std::string before = entry.substr(0, s);
            EXPECT_TRUE(before.find("遇到") != std::string::npos ||
                        before.find("截住") != std::string::npos);
        }
        Array actions = r.get_array("actions");
        ASSERT_EQ(actions.size(), 3u);
        for (const Value& a : actions) expect_twin_story_text(a.as_string(), 4, 8);
        Array follow = r.get_array("followup_actions");
        Dict context = r.get_dict("followup_context");
        // Either part alone is enough to enter this branch, and the size checks inside then demand
        // both. A row with follow-up captions but no context therefore fails instead of being
        // skipped.
        if (!follow.empty() || !context.empty()) {
            followups.insert(id);
            ASSERT_EQ(follow.size(), 3u);
            for (const Value& a : follow) expect_twin_story_text(a.as_string(), 6, 8);
            // Two entries exactly, so with transition and text both read below there is no room
            // for a further field.
            ASSERT_EQ(context.size(), 2u);
            expect_twin_story_text(context.get_string("transition"), 26, 37);
            // Unlike the opening, the transition names no actor, so the placeholder must not occur
            // anywhere in it.
            EXPECT_EQ(twin_count_of(context.get_string("transition"), ACTOR), 0);
            expect_twin_story_text(context.get_string("text"), 31, 39);
        }
        Dict battle = r.get_dict("battle_context");
        // An empty record means that the row has no duel. When present it holds the caption that
        // starts the fight and the sentence that reports it, and nothing else.
        if (!battle.empty()) {
            battles.insert(id);
            ASSERT_EQ(battle.size(), 2u);
            expect_twin_story_text(battle.get_string("action"), 5, 8);
            std::string result = battle.get_string("result");
            expect_twin_story_text(result, 29, 38);
            EXPECT_TRUE(starts_with_actor(result));
        }
        // No two captions of one node may read as one another.
        for (size_t a = 0; a < actions.size(); ++a)
            for (size_t b = 0; b < a; ++b)
                EXPECT_FALSE(overlap(actions[a].as_string(), actions[b].as_string()));
    }
    // Set equality works both ways: it fails for a listed row that lost its follow-up and for an
    // unlisted row that gained one. The duel set on the next line is held to the same rule.
    EXPECT_EQ(followups, FOLLOWUP_ROWS);
    EXPECT_EQ(battles, BATTLE_ROWS);
    EXPECT_EQ(she, 8);
}

TEST(XunyuanParallelStories, RowsStandInTheirPairingOrder) {
    // The index in this list is the row's index in the table. A row inserted in the middle shifts
    // all that follow it, so the full order is spelled out here where the test above samples only
    // the block ends.
    const char* want[] = {"ember_sand_backflow",
                          "flame_crows_at_eaves",
                          "melting_frost_seal",
                          "stone_crab_at_well",
                          "reversed_jade_script",
                          "forge_ash_hidden_marks",
                          "herb_fence_tilts",
                          "earthfire_soft_knock",
                          "dream_bell_in_still_room",
                          "sword_puppet_disorder",
                          "spirit_medicine_mixed_scent",
                          "cloud_stake_shadow",
                          "moss_stone_spirit_dew",
                          "ancestral_hall_old_bell",
                          "smoking_talisman_case",
                          "breathing_meridian_detour",
                          "treasury_seal_wax_falls",
                          "cold_ash_rekindles",
                          "ruined_compass_turns",
                          "guest_steps_frost",
                          "jade_slip_echo",
                          "herb_boy_overpays",
                          "spirit_deer_in_corridor",
                          "soul_lamp_black_bloom",
                          "boundary_stele_old_name",
                          "silver_light_in_casting_sand",
                          "spirit_birds_cry_at_night",
                          "floating_bridge_rope_loose",
                          "spirit_tea_mixed_leaves",
                          "fire_ants_follow_medicine",
                          "spirit_well_turns_bitter",
                          "counterfeit_beast_bone",
                          "wounded_cloud_marten",
                          "outer_talisman_cultivator",
                          "water_seeping_array_corridor",
                          "mirror_cave_maze",
                          "paper_puppet_in_storehouse",
                          "disciples_compete_for_still_room",
                          "stele_spirit_asks_incense",
                          "stone_lion_tests_steps",
                          "spirit_boat_rent_dispute",
                          "listen_to_sword_under_fall",
                          "blood_thread_on_gate_plaque",
                          "cold_marsh_miasma",
                          "pill_hall_fire_mismatch",
                          "rock_spirit_wakes_in_mine",
                          "bamboo_sea_illusion_array",
                          "fire_lizard_guards_egg",
                          "message_sword_stuck_in_tree",
                          "granary_mice_gnaw_array",
                          "withered_tree_demon_blocks_road",
                          "stone_box_under_ruined_shrine",
                          "teaching_jade_wall_seat",
                          "refine_dew_with_flame",
                          "medicine_valley_exile",
                          "starwatch_array_master",
                          "retired_mountain_patroller",
                          "mute_forge_apprentice",
                          "tideborn_copper_embryo",
                          "reverse_meridian_manual",
                          "crystal_shell_beneath_lake",
                          "frost_river_scout",
                          "crystal_case_under_broken_bridge",
                          "bone_spear_challenger",
                          "warm_jade_pill_trough",
                          "bonechange_market_map",
                          "thunder_cocoon_in_old_forest",
                          "tide_inside_spiritual_sea",
                          "teaching_elder_ink_seal",
                          "spirit_river_flows_backward",
                          "black_tortoise_armor",
                          "moon_laurel_crown",
                          "skyfire_falls_on_herb_mountain",
                          "law_hall_missing_volume",
                          "sword_pool_reflects_heart",
                          "traitor_elder_scabbard",
                          "nether_city_fate_lot",
                          "azure_thunder_over_pill",
                          "demon_locking_well_stele",
                          "sea_dragon_demands_crossing",
                          "clear_sea_heart_mirror",
                          "mountain_suppressing_talisman",
                          "founder_broken_sword",
                          "cranes_press_the_clouds",
                          "mirage_treasure_ship",
                          "prison_of_ten_thousand_thoughts",
                          "sun_chasing_cloud_boots",
                          "mountain_river_spirit_pearl",
                          "star_officer_demands_seal",
                          "guardian_tree_speaks",
                          "firewood_boy_at_furnace",
                          "water_watcher_in_spirit_field",
                          "array_ruler_borrower",
                          "lost_beast_handler",
                          "egg_hugging_youth",
                          "stele_forest_rubbing_guest",
                          "spirit_lamp_craftswoman",
                          "spirit_fruit_vendor_child",
                          "late_morning_lesson_cultivator",
                          "old_spring_keeper",
                          "vein_seeking_geomancer",
                          "curse_lifting_healer",
                          "medicine_collecting_trader",
                          "beast_alarm_bell_maker",
                          "outer_sect_spear_disciple",
                          "shadow_cultivator_with_back_lamp",
                          "seal_box_opener",
                          "small_sect_stele_steward",
                          "red_umbrella_blade_cultivator",
                          "stone_boat_guide",
                          "earthfire_physician",
                          "exiled_disciple_returns_sword",
                          "spiritwood_shopkeeper",
                          "merfolk_borrows_spring",
                          "floating_island_mechanist",
                          "lost_sect_libationer",
                          "tide_listening_true_lord",
                          "rival_law_hall_master",
                          "sun_chasing_convict_general",
                          "sword_burial_gravekeeper",
                          "stall_owner_overpays_spirit_sand",
                          "empty_pill_bottles_residue",
                          "whole_boat_spirit_tea",
                          "old_quarry_token_contract",
                          "guild_late_delivery_compensation",
                          "dharma_fair_leftover_banners",
                          "allied_sect_old_tribute_ledger",
                          "sea_market_spirit_boat_freight",
                          "founder_herb_garden_share",
                          "star_palace_redeems_seal",
                          "crystal_in_stream_stone",
                          "spirit_ape_brings_crystal",
                          "crystal_in_tree_hollow",
                          "abandoned_puppet_crystal_core",
                          "morning_mist_crystal_beads",
                          "earthvein_crystal_bell",
                          "merchant_fleet_crystal_note",
                          "ice_chasm_crystal_lotus",
                          "phoenix_feather_seals_crystals",
                          "galaxy_crystal_tide"};
    Array rows = xunyuan_parallel_stories::all();
    // The expected count is taken from the list itself, and the check is fatal because the loop
    // indexes the rows by that count.
    ASSERT_EQ(rows.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i)
        EXPECT_EQ(rows[i].as_dict().get_string("id"), want[i]) << i;
}

TEST(XunyuanParallelStories, EveryCallBuildsFreshRecords) {
    Array first = xunyuan_parallel_stories::all();
    // Row 35 is used because it has a follow-up as well as actions, so edits can be tried at three
    // depths: a field, an element of a list and a field of a nested record.
    Dict row = first[35].as_dict();
    row.set("name", "改过");
    row.get_array("actions").set(0, "改过");
    row.get_dict("followup_context").set("text", "改过");
    // The second call comes after the edits. If all() handed out one stored table, or reused its
    // nested lists and records, the changed text would appear here.
    Dict again = xunyuan_parallel_stories::all()[35].as_dict();
    // Confirms that the same row is being compared. Otherwise the inequalities below could hold
    // simply because another row had moved to index 35.
    EXPECT_EQ(again.get_string("id"), "mirror_cave_maze");
    EXPECT_NE(again.get_string("name"), "改过");
    EXPECT_NE(again.get_array("actions").get_string(0), "改过");
    EXPECT_NE(again.get_dict("followup_context").get_string("text"), "改过");
    // A row without a part gets an empty one of its own.
    EXPECT_TRUE(xunyuan_parallel_stories::all()[0].as_dict().get_dict("battle_context").empty());
}

// The twins' generated sentences: each holds exactly the slots its caller fills.
TEST(XunyuanParallelSentences, EveryTemplateHasItsSlots) {
    // The sentences are read from the packaged table directly and not through a story function, so
    // the raw format strings are what gets checked.
    Dict t = platform::packaged_data_table("data/xunyuan_parallel_sentences.json").as_dict();
    ASSERT_FALSE(t.empty());
    // The arguments are the expected number of string slots, the expected number of integer slots
    // and whether the sentence opens with the actor placeholder.
    auto check = [](const std::string& s, int strings, int numbers, bool actor) {
        SCOPED_TRACE(s);
        EXPECT_EQ(twin_count_of(s, "%s"), strings);
        EXPECT_EQ(twin_count_of(s, "%d"), numbers);
        // The total of percent signs must equal the slots already counted. That leaves no room for
        // another conversion, a literal percent sign or a slot with a width in it.
        EXPECT_EQ(twin_count_of(s, "%"), strings + numbers);
        EXPECT_EQ(starts_with_actor(s), actor);
        // Where an actor is expected, the placeholder stands at the start and nowhere else. Where
        // none is expected, it may not occur at all.
        EXPECT_EQ(twin_count_of(s, ACTOR), actor ? 1 : 0);
        // The length is taken with the slots still unfilled, so each %s or %d adds two characters
        // whatever is put there later.
        EXPECT_GE(len(s), 12u);
        EXPECT_LE(len(s), 40u);
    };
    check(t.get_string("fallback_node_text"), 1, 0, false);
    check(t.get_string("fallback_transition"), 1, 0, false);
    Dict rewrite = t.get_dict("rewrite");
    // The number beside each key is its count of string slots. The recruit sentence has none, and
    // the equipment sentence has two.
    const std::pair<const char*, int> rewrites[] = {
        {"battle", 1}, {"equipment", 2}, {"recruit", 0}, {"jade", 1}, {"opposite_gender", 1}};
    // The size check catches an entry added to the data but not listed here, which the loop over
    // the listed keys would pass by.
    EXPECT_EQ(rewrite.size(), std::size(rewrites));
    // Only the jade sentence takes an integer slot. The key is compared through std::string
    // because comparing two char pointers would test addresses and not text.
    for (const auto& [key, n] : rewrites)
        check(rewrite.get_string(key), n, key == std::string("jade") ? 1 : 0, true);
    // The slot count alone cannot tell where a slot stands. This pins one of the two equipment
    // slots to the noun position at the end of the phrase.
    EXPECT_NE(rewrite.get_string("equipment").find("一件可替换或分解的%s"), std::string::npos);
    Dict fallback = t.get_dict("fallback_result");
    EXPECT_EQ(fallback.size(), 7u);
    // These sentences are checked by value with one rule for all seven, so renaming a key would
    // not fail here, while changing their number would.
    for (const auto& [key, v] : fallback) check(v.as_string(), 1, 0, true);
    Dict authored = t.get_dict("authored_result");
    // Here jade has two string slots and no integer, unlike the jade entry among the rewrites, so
    // its amount has to arrive as text. The two duel fallbacks and funds have a single slot and
    // the rest have two.
    const std::pair<const char*, int> results[] = {{"setback", 2},
                                                   {"battle_no_result", 1},
                                                   {"battle_no_context", 1},
                                                   {"recruit", 2},
                                                   {"funds", 1},
                                                   {"jade", 2},
                                                   {"exp", 2},
                                                   {"vitality", 2},
                                                   {"attack", 2},
                                                   {"defense", 2},
                                                   {"speed", 2},
                                                   {"initiative", 2},
                                                   {"comprehension", 2},
                                                   {"otherwise", 2}};
    // Fourteen entries, of which six are the character stats. A new kind of result has to be added
    // to the list above before this passes.
    EXPECT_EQ(authored.size(), std::size(results));
    for (const auto& [key, n] : results) check(authored.get_string(key), n, 0, true);
}

TEST(XunyuanNonhumanStories, EveryCharacterIsWellFormed) {
    const Dict& chars = xunyuan_nonhuman_stories::characters();
    ASSERT_EQ(chars.size(), 12u);
    std::set<std::string> names;
    std::set<int64_t> portraits;
    const char* stats[] = {"vitality", "attack", "defense", "speed", "initiative", "comprehension"};
    for (const auto& [id, v] : chars) {
        SCOPED_TRACE(id);
        Dict c = v.as_dict();
        EXPECT_TRUE(names.insert(c.get_string("name")).second);
        // Twelve characters with distinct portraits, each in the range 1 to 12, leave no number
        // unused. The uniqueness and range checks together prove that portraits and characters
        // pair off one to one.
        EXPECT_TRUE(portraits.insert(c.get_int("portrait", 0)).second);
        EXPECT_GE(c.get_int("portrait", 0), 1);
        EXPECT_LE(c.get_int("portrait", 0), 12);
        expect_twin_story_text(c.get_string("persona"), 14, 19);
        // These fields are only required to be filled. Their exact values are compared one by one
        // in a later test.
        for (const char* key : {"name", "role", "artifact", "martial_art"})
            EXPECT_FALSE(c.get_string(key).empty());
        EXPECT_TRUE(c.get_string("gender") == "男" || c.get_string("gender") == "女");
        Dict fixed = xunyuan_nonhuman_stories::fixed_attributes(id);
        // Zero is a valid level, so the fallback of -1 is what separates a missing field from a
        // real zero. For the stats below zero is not allowed, and a fallback of 0 is enough to
        // make a missing one fail.
        EXPECT_GE(fixed.get_int("dharma", -1), 0);
        for (const char* s : stats) EXPECT_GT(fixed.get_dict("stats").get_int(s, 0), 0) << s;
    }
}

TEST(XunyuanNonhumanStories, EveryStoryIsWellFormed) {
    Array stories = xunyuan_nonhuman_stories::all();
    // Twelve characters with three stories each give 36. The first and last ids then show that the
    // list begins and ends where it should.
    ASSERT_EQ(stories.size(), 36u);
    EXPECT_EQ(stories[0].as_dict().get_string("id"), "nh_mouse_moon_grain");
    EXPECT_EQ(stories[35].as_dict().get_string("id"), "nh_tree_thunder_night");
    std::set<std::string> ids;
    // Totals gathered over the whole walk. They guard the rules that allow exceptions, such as an
    // opening without the actor, from becoming looser unnoticed.
    int actor_entries = 0, battles = 0, results = 0, named_openings = 0, routes = 0, texts = 0;
    for (const Value& v : stories) {
        Dict s = v.as_dict();
        std::string id = s.get_string("id");
        SCOPED_TRACE(id);
        EXPECT_TRUE(ids.insert(id).second);
        EXPECT_EQ(id.rfind("nh_", 0), 0u);
        expect_twin_story_text(s.get_string("name"), 4, 5);
        Dict character = xunyuan_nonhuman_stories::character(s.get_string("character_id"));
        // Fatal, because the character's name is needed further down to judge results that open
        // with it.
        ASSERT_FALSE(character.empty());
        // A story names its character in its own field, and event_character() maps the story id to
        // a character as well. Both routes have to agree, so moving a story to another character
        // means changing both.
        EXPECT_EQ(xunyuan_nonhuman_stories::event_character().get_string(id),
                  s.get_string("character_id"));
        std::string entry = s.get_string("entry");
        expect_twin_story_text(entry, 25, 37);
        // The placeholder is optional in these openings, in contrast to the parallel rows, where
        // it is required at the start. The count afterwards fixes how many use it.
        if (entry.find(ACTOR) != std::string::npos) ++actor_entries;
        Dict nodes = s.get_dict("nodes");
        ASSERT_TRUE(nodes.has("start"));
        for (const auto& [node_id, nv] : nodes) {
            Dict node = nv.as_dict();
            if (node_id == "start") {
                // The start node has no text of its own, and the story's entry field holds the
                // opening. The nodes reached later must bring their own text of 24 to 32
                // characters.
                EXPECT_FALSE(node.has("text"));
            } else {
                ++texts;
                expect_twin_story_text(node.get_string("text"), 24, 32);
            }
            Array choices = node.get_array("choices");
            ASSERT_EQ(choices.size(), 3u);
            for (size_t g = 0; g < choices.size(); ++g) {
                Dict c = choices[g].as_dict();
                // The grade equals the choice's position, 0, 1 and 2, so reordering the choices of
                // a node without changing their grades fails here. The fallback of -1 matches no
                // position and exposes a missing grade.
                EXPECT_EQ(c.get_int("xunyuan_reward_grade_override", -1), static_cast<int64_t>(g));
                expect_twin_story_text(c.get_string("text"), 5, 8);
                if (c.has("next")) {
                    ++routes;
                    // A route may lead only to a node of the same story. A misspelt target would
                    // otherwise leave the choice with nowhere to go.
                    EXPECT_TRUE(nodes.has(c.get_string("next")));
                    std::string t = c.get_string("transition_text");
                    EXPECT_TRUE(starts_with_actor(t));
                    // The transition repeats the caption directly after the placeholder and sets a
                    // comma behind it. For the caption 随它入洞 it begins with {actor}随它入洞， and then
                    // continues freely.
                    EXPECT_EQ(t.rfind(ACTOR + c.get_string("text") + "，", 0), 0u) << t;
                    // A route ends its checks here, because the result rules below apply to
                    // choices that finish the story.
                    continue;
                }
                ++results;
                std::string r = c.get_string("result_text");
                expect_twin_story_text(r, 23, 52);
                // The placeholder occurs once even when the sentence does not begin with it, so
                // the player is named in each result.
                EXPECT_EQ(twin_count_of(r, ACTOR), 1);
                if (c.get_bool("xunyuan_pending_character_battle")) ++battles;
                // A result may open with something other than the actor in one case: the choice is
                // a duel and the sentence begins with the character's name.
                if (!starts_with_actor(r)) {
                    ++named_openings;
                    EXPECT_TRUE(c.get_bool("xunyuan_pending_character_battle"));
                    EXPECT_EQ(r.rfind(character.get_string("name"), 0), 0u);
                }
            }
        }
    }
    EXPECT_EQ(actor_entries, 5);
    EXPECT_EQ(battles, 5);
    // The totals fit together: 36 start nodes and 17 further ones make 53, three choices each make
    // 159, and that equals 142 results plus 17 routes. Adding a node or a route changes several of
    // these numbers at once.
    EXPECT_EQ(results, 142);
    EXPECT_EQ(routes, 17);
    EXPECT_EQ(texts, 17);
    // Three of the five duel results open with the character's name, and the other two begin with
    // the actor.
    EXPECT_EQ(named_openings, 3);

    Dict table = platform::packaged_data_table("data/xunyuan_nonhuman_stories.json").as_dict();
    // These sentences come from the packaged table itself, outside the stories' choices. Each must
    // open with the actor, without the exception made for duels above.
    Dict text_only = table.get_dict("text_only_results");
    EXPECT_EQ(text_only.size(), 8u);
    for (const auto& [id, t] : text_only) {
        SCOPED_TRACE(id);
        expect_twin_story_text(t.as_string(), 23, 29);
        EXPECT_TRUE(starts_with_actor(t.as_string()));
    }
}

TEST(XunyuanNonhumanStories, EveryCharacterHoldsItsListedValues) {
    // The members follow the order of the initialisers below, and neighbours of the same type are
    // easily swapped: realm comes before sublevel, portrait before dharma.
    struct Row {
        const char* id;
        const char* name;
        const char* role;
        const char* gender;
        int64_t realm, sublevel;
        const char* artifact;
        const char* martial_art;
        const char* color;
        int64_t portrait, dharma;
        int64_t stats[6];
    };
    // Rows stand in the order of the character table. In these values the colour goes with the
    // realm: both realm 0 rows share one, realms 1, 3 and 4 have one each, and realm 5 has its
    // own. The dharma level rises in steps too, with 0 for realms 0 and 1, 1 for realms 3 and 4,
    // and 2 for realm 5. Realm 2 does not occur.
    const Row want[] = {
        {"spirit_mouse",
         "金团",
         "药库金须灵鼠",
         "男",
         0,
         3,
         "金须铃",
         "钻风步",
         "#8f9b82",
         8,
         0,
         {32, 27, 24, 39, 31, 26}},
        {"root_insect",
         "阿壤",
         "药田噬根虫妖",
         "男",
         0,
         2,
         "泥壳甲",
         "噬根术",
         "#8f9b82",
         2,
         0,
         {35, 28, 33, 22, 25, 20}},
        {"mountain_beast",
         "岩生",
         "守山灵兽",
         "男",
         1,
         1,
         "厚鳞甲",
         "撞山劲",
         "#739f6b",
         3,
         0,
         {68, 61, 72, 53, 49, 44}},
        {"fire_crow",
         "赤翎",
         "丹劫火鸦",
         "男",
         3,
         1,
         "赤焰羽",
         "火羽术",
         "#8061a8",
         1,
         1,
         {328, 350, 305, 286, 240, 260}},
        {"snake_mother",
         "青娘",
         "山涧青鳞蛇母",
         "女",
         1,
         1,
         "青鳞环",
         "盘涧毒息",
         "#739f6b",
         12,
         0,
         {63, 55, 61, 74, 52, 48}},
        {"ape_king",
         "袁苍",
         "万兽山白猿王",
         "男",
         4,
         2,
         "裂山骨棒",
         "万兽撼山诀",
         "#b58a3f",
         7,
         1,
         {440, 421, 465, 350, 330, 300}},
        {"qingyan",
         "青魇",
         "受伤妖修",
         "男",
         3,
         4,
         "青骨长刃",
         "妖骨化形诀",
         "#8061a8",
         11,
         1,
         {335, 372, 318, 348, 296, 310}},
        {"sea_dragon",
         "沧角",
         "沧江拦舟海蛟",
         "男",
         3,
         2,
         "镇潮龙铃",
         "沧浪化蛟诀",
         "#8061a8",
         4,
         1,
         {380, 355, 398, 310, 320, 305}},
        {"crane_king",
         "玄翎",
         "铁羽鹤王",
         "男",
         4,
         0,
         "玄铁翎",
         "凌云鹤舞",
         "#b58a3f",
         9,
         1,
         {390, 430, 370, 480, 365, 330}},
        {"merfolk",
         "沧璃",
         "寒泉鲛人",
         "女",
         3,
         4,
         "寒鳞珠",
         "听潮引泉诀",
         "#8061a8",
         6,
         1,
         {330, 290, 345, 360, 315, 390}},
        {"cloud_marten",
         "雪团",
         "踏云灵貂",
         "女",
         1,
         1,
         "踏云灵爪",
         "敛息诀",
         "#739f6b",
         10,
         0,
         {52, 46, 49, 76, 63, 55}},
        {"tree_ancestor",
         "木祖",
         "护山神木",
         "男",
         5,
         0,
         "万年木心",
         "青帝回春篇",
         "#9f3f35",
         5,
         2,
         {620, 540, 660, 420, 510, 590}},
    };
    // This order must match the six numbers in each row, because name and number are paired by
    // index. Listing speed before defense here would compare the wrong values.
    const char* keys[] = {"vitality", "attack", "defense", "speed", "initiative", "comprehension"};
    const Dict& chars = xunyuan_nonhuman_stories::characters();
    ASSERT_EQ(chars.size(), std::size(want));
    const std::vector<std::string> ids = chars.keys();
    for (size_t i = 0; i < std::size(want); ++i) {
        const Row& w = want[i];
        SCOPED_TRACE(w.id);
        // Checks the order as well as the names, so a character inserted in the middle of the data
        // shifts every later comparison.
        EXPECT_EQ(ids[i], w.id);
        Dict c = xunyuan_nonhuman_stories::character(w.id);
        EXPECT_EQ(c.get_string("name"), w.name);
        EXPECT_EQ(c.get_string("role"), w.role);
        EXPECT_EQ(c.get_string("gender"), w.gender);
        // Realm 0 is a real value, held by the mouse and the insect, so the fallback is -1. With 0
        // as fallback a missing realm would pass for them.
        EXPECT_EQ(c.get_int("realm", -1), w.realm);
        EXPECT_EQ(c.get_int("sublevel", -1), w.sublevel);
        EXPECT_EQ(c.get_string("artifact"), w.artifact);
        EXPECT_EQ(c.get_string("martial_art"), w.martial_art);
        EXPECT_EQ(c.get_string("color"), w.color);
        EXPECT_EQ(c.get_int("portrait", 0), w.portrait);
        // The dharma level and the six stats come from this separate lookup and not from the
        // character record read above.
        Dict fixed = xunyuan_nonhuman_stories::fixed_attributes(w.id);
        EXPECT_EQ(fixed.get_int("dharma", -1), w.dharma);
        for (size_t k = 0; k < 6; ++k)
            EXPECT_EQ(fixed.get_dict("stats").get_int(keys[k], -1), w.stats[k]) << keys[k];
    }
}

namespace {

// Each node's three choices from grade 0 up: a stat pays it, "→ node" leads on, "battle
// stat" fights the character for that stat.
std::string story_shape(const Dict& story) {
    // The result is a one-line summary that can be compared as plain text. A story with two nodes
    // gives, for example, "start: defense / → tunnel / initiative; tunnel: speed / comprehension /
    // defense".
    std::string out;
    // Nodes are written in the order the record yields them, so that order is part of the
    // comparison. The separator is added before each node but the first, which keeps the ends of
    // the text clean.
    for (const auto& [node_id, node] : story.get_dict("nodes")) {
        if (!out.empty()) out += "; ";
        out += node_id + ": ";
        bool first = true;
        for (const Value& v : node.as_dict().get_array("choices")) {
            Dict c = v.as_dict();
            if (!first) out += " / ";
            first = false;
            // The order of the tests matters. A duel choice has empty effects, as the builder test
            // below shows, so it has to be caught before the last branch, which takes the first
            // stat key and needs at least one to exist.
            if (c.has("next"))
                out += "→ " + c.get_string("next");
            else if (c.get_bool("xunyuan_pending_character_battle"))
                out += "battle " + c.get_string("xunyuan_battle_win_stat");
            else
                out += c.get_dict("effects").get_dict("stats").keys().front();
        }
    }
    return out;
}

}  // namespace

TEST(XunyuanNonhumanStories, EveryStoryHoldsItsListedRarityTypeAndChoices) {
    // The shape is compared with the text from story_shape, so it must use the same separators,
    // arrows and spacing.
    struct Row {
        const char* id;
        int64_t rarity;
        const char* type;
        const char* character;
        const char* shape;
    };
    // Stories stand in groups of three, in the same character order as the character table. Long
    // shapes are split over several literals, which the language joins without adding anything, so
    // the space after an arrow has to be inside one of the pieces.
    const Row want[] = {
        {"nh_mouse_moon_grain", 1, "gate_tales", "spirit_mouse",
         "start: defense / comprehension / initiative"},
        {"nh_mouse_hidden_pill_tunnel", 2, "secret_trace", "spirit_mouse",
         "start: defense / → tunnel / initiative; tunnel: speed / comprehension / defense"},
        {"nh_mouse_thunder_seed", 3, "dao_echo", "spirit_mouse",
         "start: defense / comprehension / vitality"},
        {"nh_insect_withered_field", 1, "gate_tales", "root_insect",
         "start: vitality / comprehension / initiative"},
        {"nh_insect_nest_spirit_marrow", 2, "secret_trace", "root_insect",
         "start: defense / → nest / initiative; nest: speed / defense / vitality"},
        {"nh_insect_earth_vein_surge", 3, "ill_omen", "root_insect",
         "start: initiative / comprehension / defense"},
        {"nh_beast_cliff_trial", 2, "practice_insight", "mountain_beast",
         "start: defense / comprehension / speed"},
        {"nh_beast_ancient_mark", 3, "dao_echo", "mountain_beast",
         "start: defense / → altar / initiative; altar: comprehension / defense / initiative"},
        {"nh_beast_night_gate", 3, "dao_duel", "mountain_beast",
         "start: initiative / speed / attack"},
        {"nh_firecrow_return_flame", 3, "dao_echo", "fire_crow",
         "start: defense / comprehension / vitality"},
        {"nh_firecrow_borrowed_flame", 4, "ill_omen", "fire_crow",
         "start: defense / → bargain / initiative; bargain: comprehension / vitality / → "
         "deep_flame; deep_flame: defense / initiative / comprehension"},
        {"nh_firecrow_calamity_cry", 5, "dao_duel", "fire_crow",
         "start: initiative / comprehension / attack"},
        {"nh_snake_lost_eggs", 2, "gate_tales", "snake_mother",
         "start: defense / comprehension / speed"},
        {"nh_snake_shed_map", 3, "secret_trace", "snake_mother",
         "start: defense / → old_gorge / comprehension; old_gorge: speed / vitality / initiative"},
        {"nh_snake_poison_spring", 3, "market_chance", "snake_mother",
         "start: vitality / comprehension / defense"},
        {"nh_ape_asks_spring", 3, "gate_tales", "ape_king",
         "start: initiative / comprehension / defense"},
        {"nh_ape_old_beast_oath", 5, "dao_echo", "ape_king",
         "start: comprehension / → old_gate / initiative; old_gate: defense / comprehension / → "
         "oath_core; oath_core: defense / initiative / vitality"},
        {"nh_ape_spirit_fruit", 4, "dao_duel", "ape_king",
         "start: defense / comprehension / battle defense"},
        {"nh_qingyan_bone_wound", 3, "gate_tales", "qingyan",
         "start: vitality / comprehension / defense"},
        {"nh_qingyan_border_hunt", 4, "dao_duel", "qingyan",
         "start: initiative / → testimony / attack; testimony: comprehension / speed / initiative"},
        {"nh_qingyan_repay_array", 4, "dao_echo", "qingyan",
         "start: defense / comprehension / attack"},
        {"nh_dragon_borrows_tide", 3, "market_chance", "sea_dragon",
         "start: initiative / comprehension / defense"},
        {"nh_dragon_sunken_bell", 5, "secret_trace", "sea_dragon",
         "start: initiative / → sunken_ship / comprehension; sunken_ship: defense / comprehension "
         "/ → bell_core; bell_core: speed / defense / attack"},
        {"nh_dragon_rain_contract", 5, "dao_duel", "sea_dragon",
         "start: comprehension / initiative / defense"},
        {"nh_crane_lost_feather", 3, "gate_tales", "crane_king",
         "start: initiative / comprehension / speed"},
        {"nh_crane_cloud_nest_stele", 5, "dao_echo", "crane_king",
         "start: comprehension / → cloud_nest / speed; cloud_nest: comprehension / speed / attack"},
        {"nh_crane_sword_field", 4, "dao_duel", "crane_king",
         "start: initiative / comprehension / battle attack"},
        {"nh_merfolk_spring_song", 3, "practice_insight", "merfolk",
         "start: vitality / comprehension / battle initiative"},
        {"nh_merfolk_cold_pool_oath", 5, "dao_echo", "merfolk",
         "start: defense / → cold_pool / initiative; cold_pool: vitality / comprehension / → "
         "water_oath; water_oath: initiative / comprehension / defense"},
        {"nh_merfolk_silk_trade", 4, "market_chance", "merfolk",
         "start: vitality / comprehension / defense"},
        {"nh_marten_missing_cub", 2, "gate_tales", "cloud_marten",
         "start: defense / comprehension / initiative"},
        {"nh_marten_returns_favor", 3, "secret_trace", "cloud_marten",
         "start: defense / → north_forest / initiative; north_forest: vitality / speed / defense"},
        {"nh_marten_winter_herbs", 3, "market_chance", "cloud_marten",
         "start: vitality / comprehension / battle speed"},
        {"nh_tree_asks_spring", 4, "practice_insight", "tree_ancestor",
         "start: vitality / comprehension / battle defense"},
        {"nh_tree_annual_ring_oath", 6, "heaven_line", "tree_ancestor",
         "start: comprehension / → ring_memory / initiative; ring_memory: comprehension / defense "
         "/ → oath_root; oath_root: initiative / defense / attack"},
        {"nh_tree_thunder_night", 6, "ill_omen", "tree_ancestor",
         "start: initiative / defense / vitality"},
    };
    Array stories = xunyuan_nonhuman_stories::all();
    // Fatal, since the loop reads one story for each expected row.
    ASSERT_EQ(stories.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        const Row& w = want[i];
        Dict s = stories.get_dict(static_cast<int64_t>(i));
        SCOPED_TRACE(w.id);
        EXPECT_EQ(s.get_string("id"), w.id);
        // A missing rarity reads as 0, which no row lists, so it cannot pass as a match.
        EXPECT_EQ(s.get_int("rarity", 0), w.rarity);
        EXPECT_EQ(s.get_string("type_id"), w.type);
        EXPECT_EQ(s.get_string("character_id"), w.character);
        // One text comparison covers the number and order of nodes, the order of choices, the
        // route targets, the stats paid and the stat fought for.
        EXPECT_EQ(story_shape(s), w.shape);
    }
}

TEST(XunyuanNonhumanStories, PortraitsByCharacterAndByName) {
    auto ends_with = [](const std::string& s, const std::string& tail) {
        // The size test comes first because the subtraction is unsigned: with a tail longer than
        // the text it would wrap to a huge position.
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    };
    // Surrounding spaces are ignored when looking up a name. 金团 has portrait 8, and the file name
    // pads it to two digits, 08.
    EXPECT_TRUE(ends_with(xunyuan_nonhuman_stories::portrait_for_named_character(" 金团 "),
                          "非人类立绘/08.png"));
    EXPECT_EQ(xunyuan_nonhuman_stories::portrait_for_named_character(""), "");
    // A name of spaces alone is treated like an empty one and gives an empty path.
    EXPECT_EQ(xunyuan_nonhuman_stories::portrait_for_named_character("   "), "");
    // This text is part of the mouse's role, 药库金须灵鼠, and not its name. Roles and fragments of them
    // find no portrait.
    EXPECT_EQ(xunyuan_nonhuman_stories::portrait_for_named_character("金须灵鼠"), "");
    EXPECT_EQ(xunyuan_nonhuman_stories::portrait_path("merfolk"),
              "美术素材/UI控件/角色模板/角色立绘/非人类立绘/06.png");
    // The two lookups treat the unknown differently: an unknown id falls back to picture 01, which
    // is also the fire crow's portrait, while an unknown name gives an empty path. Callers can
    // detect a miss only in the lookup by name.
    EXPECT_TRUE(ends_with(xunyuan_nonhuman_stories::portrait_path("no_such"), "/01.png"));
}

TEST(XunyuanNonhumanStories, BuildersClampTheGradeAndPriceIt) {
    using namespace xunyuan_nonhuman_stories;
    // The inputs go past both ends of the range 0 to 2: -3 becomes 0 and 7 becomes 2. The cost
    // follows the clamped grade, so 7 is priced as medium just like 2.
    struct Case {
        int64_t grade, clamped;
        const char* cost;
    } cases[] = {
        {-3, 0, "none"}, {0, 0, "none"}, {1, 1, "none"}, {2, 2, "medium"}, {7, 2, "medium"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grade);
        // These builders take the grade as an argument and derive the cost from it. The amount is
        // not passed, and the stat is paid with 1.0 at every grade tried here.
        Dict g = stat_choice("护住丹炉炉口", "{actor}护住炉口。", c.grade, "defense");
        EXPECT_EQ(g.get_int("xunyuan_reward_grade_override", -1), c.clamped);
        EXPECT_EQ(g.get_string("cost"), c.cost);
        EXPECT_EQ(g.get_dict("effects").get_dict("stats").get_float("defense", 0), 1.0);
        // The text comes with spaces around it and its own placeholder. The builder trims it,
        // drops the leading {actor} and puts {actor}, the caption and a comma in front, so 跟着钻进暗道
        // ends up behind {actor}随它入洞， and the actor is named once.
        Dict r = route_choice("随它入洞", "tunnel", "  {actor}跟着钻进暗道 ", c.grade);
        EXPECT_EQ(r.get_string("cost"), c.cost);
        EXPECT_EQ(r.get_string("transition_text"), "{actor}随它入洞，跟着钻进暗道");
        // A duel costs nothing even at grade 2, where the other two builders charge medium. The
        // stat at stake goes into a field of its own and the effects stay empty, so nothing is
        // granted by the choice record before the fight is settled.
        Dict b = battle_choice("上场接它三棒", "{actor}接住三棒。", c.grade, "speed");
        EXPECT_EQ(b.get_string("cost"), "none");
        EXPECT_EQ(b.get_int("xunyuan_reward_grade_override", -1), c.clamped);
        EXPECT_TRUE(b.get_bool("xunyuan_pending_character_battle"));
        EXPECT_EQ(b.get_string("xunyuan_battle_win_stat"), "speed");
        EXPECT_TRUE(b.get_dict("effects").empty());
    }
}

// A twin's duel is bound to its designed opponent by name: the row's subject must be the
// name the enemy progression table gives that twin.
TEST(XunyuanParallelStories, DuelSubjectsAreTheDesignedOpponents) {
    // Indexes the stories by id, because the progression table refers to them by id and has an
    // order of its own.
    Dict by_id;
    for (const Value& v : xunyuan_parallel_stories::all())
        by_id.set(v.as_dict().get_string("id"), v);
    Dict table = platform::packaged_data_table("data/xunyuan_enemy_progression.json").as_dict();
    int twins = 0;
    for (const Value& v : table.get_array("revisions")) {
        Dict row = v.as_dict();
        std::string id = row.get_string("id");
        // The table also has rows that are not twins, which are skipped. The prefix "parallel_"
        // has nine characters, so substr(9) turns parallel_mirror_cave_maze into the story id
        // mirror_cave_maze.
        if (id.rfind("parallel_", 0) != 0) continue;
        ++twins;
        Dict story = by_id.get_dict(id.substr(9));
        // Renaming a subject in the story table alone, or an opponent in the progression table
        // alone, breaks the link and fails here with the id in the message.
        EXPECT_EQ(story.get_string("subject"), row.get_string("name")) << id;
        EXPECT_TRUE(BATTLE_ROWS.count(id.substr(9))) << id;
    }
    // The loop only shows that each twin found belongs to the duel set. The count equals the size
    // of that set, so with distinct ids no duel row is left without an opponent.
    EXPECT_EQ(twins, 27);
}
