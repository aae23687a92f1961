// The packaged story revision tables walked row by row: counts, lengths, placeholders and
// endings. The layers skip a row of another shape, so these walks are where one is caught.

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/packaged_data.h"
#include "rules/xunyuan_revisions/table_checker.h"
#include "xunyuan_revisions/xunyuan_authored_revision_rules.h"
#include "xunyuan_revisions/xunyuan_concise_revision_rules.h"
#include "xunyuan_revisions/xunyuan_equipment_copy_rules.h"
#include "xunyuan_revisions/xunyuan_human_battle_stories_rules.h"
#include "xunyuan_revisions/xunyuan_story_coherence_rules.h"
#include "xunyuan_revisions/xunyuan_storybook_rules.h"

namespace veltmar::xunyuan_revisions {
namespace {

using fixture::TableChecker;

// Tells a sentence from a choice label in the plain endings. Both marks take three bytes in UTF-8,
// hence the 3, and the size check comes first because size() is unsigned and would wrap for a
// shorter text.
bool ends_with_sentence(const std::string& s) {
    return s.size() >= 3 &&
           (s.compare(s.size() - 3, 3, "。") == 0 || s.compare(s.size() - 3, 3, "？") == 0);
}

// Reads the JSON as packaged and not through a layer's parse(). A layer leaves out rows it cannot
// use, so only the raw table shows that one is there and has the wrong shape.
Value table(const char* name) {
    return platform::packaged_data_table(std::string("data/") + name);
}

// A macro, so that a failure is reported at the line of the test that uses it. It prints every
// collected fault in one message. The argument is written out several times and should be a plain
// variable; the do/while lets it end in a semicolon like a statement.
#define EXPECT_NO_FAULTS(checker)                                                                \
    do {                                                                                         \
        std::string all;                                                                         \
        for (const std::string& f : (checker).faults) all += f + "\n";                           \
        EXPECT_TRUE((checker).faults.empty()) << (checker).faults.size() << " faults:\n" << all; \
    } while (0)

// Each call of c.record() gives a table's name, its raw value, the expected number of rows and a
// check for one row. The numbers in c.text() are the least and greatest length and the count of
// actor placeholders, followed by the ending where the text must be a sentence. Faults pile up in
// `c` and are judged once at the end, so a single run shows all of them.
TEST(XunyuanRevisionTables, StoryCoherence) {
    const Dict t = table("xunyuan_story_coherence.json").as_dict();
    TableChecker c;
    c.record("endings", t.get("endings"), 140,
             [&](auto at, auto, const Value& v) { c.text(at, v, 21, 33, 0, "。"); });
    c.record("next_actions", t.get("next_actions"), 15,
             [&](auto at, auto, const Value& v) { c.text(at, v, 6, 7, 0); });
    // Counts the rows whose third value is filled. RowsAddressTheListedTemplates says which two
    // they are: flame_crows_at_eaves and granary_mice_gnaw_array.
    size_t with_character = 0;
    c.record("battle_identities", t.get("battle_identities"), 17,
             [&](auto at, auto, const Value& v) {
                 // c.list() gives null when the row is not a list of three, so the places are only
                 // read behind this check.
                 if (const Array* row = c.list(at, v, 3)) {
                     c.text(at + " name", (*row)[0], 2, 4, 0);
                     c.text(at + " role", (*row)[1], 4, 6, 0);
                     if (!row->get_string(2).empty()) ++with_character;
                 }
             });
    EXPECT_EQ(with_character, 2u);
    // The same first two places as a battle identity, but the third is the foe's gender and not a
    // character, and it has one permitted value.
    c.record("allied_battles", t.get("allied_battles"), 9, [&](auto at, auto, const Value& v) {
        if (const Array* row = c.list(at, v, 3)) {
            c.text(at + " name", (*row)[0], 2, 6, 0);
            c.text(at + " role", (*row)[1], 4, 8, 0);
            if ((*row)[2] != "男") c.fail(at, "the foe of an allied fight is a man");
        }
    });
    c.record("base_battle_endings", t.get("base_battle_endings"), 31,
             [&](auto at, auto, const Value& v) { c.text(at, v, 19, 30, 0, "。"); });
    // The 24 rows are the three start choices of each of the eight equipment twins. The endings
    // carry no actor placeholder because the layer writes one in front of them; a row with its own
    // would name the actor twice.
    c.record("equipment_endings", t.get("equipment_endings"), 24,
             [&](auto at, auto key, const Value& v) {
                 // The key is what a choice's ending is looked up by, so it is held to the length
                 // of a label too.
                 c.text(at + " key", Value(key), 4, 7, 0);
                 c.text(at, v, 10, 15, 0, "。");
             });
    EXPECT_NO_FAULTS(c);
    // The rows the layer reads are the rows written.
    const auto parsed = xunyuan_story_coherence::parse(Value(t));
    // Equal to the raw count checked above, so parse() has not left out a single row.
    EXPECT_EQ(parsed.endings.size(), 140u);
    EXPECT_EQ(parsed.battle_identities.size(), 17u);
}

namespace {

// For tables where only membership matters. Where a test compares keys() itself with a vector, the
// order of the rows in the file is held as well.
std::set<std::string> keys_of(const Dict& d) {
    // Kept in a variable because begin() and end() must belong to one vector; two calls of keys()
    // would give iterators into two different ones.
    const std::vector<std::string> k = d.keys();
    return {k.begin(), k.end()};
}

}  // namespace

// Which templates, stories and nodes each table addresses, as the layers' contracts list them.
TEST(XunyuanRevisionTables, RowsAddressTheListedTemplates) {
    // Pins the exact ids, where the other tests pin counts and shapes. A renamed or exchanged row
    // fails here even when the number of rows stays right, and the lists have to be changed
    // together with the packaged files.
    const Dict coherence = table("xunyuan_story_coherence.json").as_dict();
    // These ids stand without a prefix: mirror_cave_maze here is the story that the concise nodes
    // below call parallel_mirror_cave_maze. The same holds for the battle identities.
    EXPECT_EQ(keys_of(coherence.get_dict("next_actions")),
              (std::set<std::string>{
                  "mirror_cave_maze", "cold_marsh_miasma", "crystal_shell_beneath_lake",
                  "crystal_case_under_broken_bridge", "skyfire_falls_on_herb_mountain",
                  "law_hall_missing_volume", "traitor_elder_scabbard", "founder_broken_sword",
                  "star_officer_demands_seal", "guardian_tree_speaks", "stone_boat_guide",
                  "merfolk_borrows_spring", "tide_listening_true_lord",
                  "sun_chasing_convict_general", "sword_burial_gravekeeper"}));
    // Maps an id to the third value of its row. An empty text is a row that names no character.
    const std::map<std::string, std::string> identities = {
        {"flame_crows_at_eaves", "fire_crow"},
        {"stone_crab_at_well", ""},
        {"fire_ants_follow_medicine", ""},
        {"mirror_cave_maze", ""},
        {"paper_puppet_in_storehouse", ""},
        {"stone_lion_tests_steps", ""},
        {"cold_marsh_miasma", ""},
        {"rock_spirit_wakes_in_mine", ""},
        {"bamboo_sea_illusion_array", ""},
        {"fire_lizard_guards_egg", ""},
        {"granary_mice_gnaw_array", "spirit_mouse"},
        {"withered_tree_demon_blocks_road", ""},
        {"spirit_river_flows_backward", ""},
        {"traitor_elder_scabbard", ""},
        {"demon_locking_well_stele", ""},
        {"lost_sect_libationer", ""},
        {"sun_chasing_convict_general", ""}};
    // Only the third value is taken from each row; names and roles have their lengths checked in
    // the StoryCoherence test. Comparing two maps catches a wrong id and a wrong character at
    // once.
    std::map<std::string, std::string> got_identities;
    for (const auto& [id, row] : coherence.get_dict("battle_identities"))
        got_identities[id] = row.as_array().get_string(2);
    EXPECT_EQ(got_identities, identities);
    EXPECT_EQ(
        keys_of(coherence.get_dict("allied_battles")),
        (std::set<std::string>{"romance_male_004", "romance_male_010", "romance_male_040",
                               "romance_male_047", "romance_male_050", "romance_male_060",
                               "romance_female_010", "romance_female_013", "romance_female_029"}));
    EXPECT_EQ(keys_of(coherence.get_dict("base_battle_endings")),
              (std::set<std::string>{"white_spirit_mouse_steals_pill",
                                     "white_herb_field_insect_demon",
                                     "white_pill_fragrance_bees",
                                     "green_duel_platform_challenge",
                                     "green_small_secret_realm_crack",
                                     "green_outer_hall_demon_shadow",
                                     "green_spirit_beast_tests_courage",
                                     "green_demonic_blood_talisman",
                                     "green_herb_valley_poison_mist",
                                     "green_spirit_mine_tide",
                                     "green_mist_ridge_array_gate",
                                     "green_green_snake_nest",
                                     "green_spirit_grain_insect_wave",
                                     "green_outer_demon_vine",
                                     "blue_enemy_sect_probe",
                                     "blue_black_robed_duel",
                                     "purple_old_enemy_soul_shadow",
                                     "purple_pill_calamity_fire_crow",
                                     "purple_forbidden_array_stele",
                                     "purple_demon_king_borrows_path",
                                     "gold_beast_tide_mountain",
                                     "red_heaven_gate_account",
                                     "green_duel_platform_outer_disciple",
                                     "green_night_patrol_shadow_cultivator",
                                     "blue_black_robed_sword_tester",
                                     "purple_demon_cultivator_borrows_array",
                                     "purple_fallen_sect_heir",
                                     "gold_rival_sect_protector",
                                     "red_abandoned_thunder_envoy",
                                     "nh_ape_spirit_fruit",
                                     "nh_crane_sword_field"}));

    const Dict authored = table("xunyuan_authored_revision.json").as_dict();
    // Compared as a vector: the 106 ids must stand in this order, so a new row has to be put at
    // the same place in the file and in this list.
    EXPECT_EQ(authored.get_dict("revisions").keys(),
              (std::vector<std::string>{"parallel_listen_to_sword_under_fall",
                                        "parallel_blood_thread_on_gate_plaque",
                                        "parallel_pill_hall_fire_mismatch",
                                        "parallel_message_sword_stuck_in_tree",
                                        "parallel_stone_box_under_ruined_shrine",
                                        "parallel_teaching_jade_wall_seat",
                                        "parallel_refine_dew_with_flame",
                                        "parallel_tideborn_copper_embryo",
                                        "parallel_reverse_meridian_manual",
                                        "parallel_warm_jade_pill_trough",
                                        "parallel_thunder_cocoon_in_old_forest",
                                        "parallel_tide_inside_spiritual_sea",
                                        "parallel_teaching_elder_ink_seal",
                                        "parallel_black_tortoise_armor",
                                        "parallel_moon_laurel_crown",
                                        "parallel_sword_pool_reflects_heart",
                                        "parallel_nether_city_fate_lot",
                                        "parallel_azure_thunder_over_pill",
                                        "parallel_clear_sea_heart_mirror",
                                        "parallel_mountain_suppressing_talisman",
                                        "parallel_mirage_treasure_ship",
                                        "parallel_prison_of_ten_thousand_thoughts",
                                        "parallel_sun_chasing_cloud_boots",
                                        "parallel_mountain_river_spirit_pearl",
                                        "parallel_firewood_boy_at_furnace",
                                        "parallel_egg_hugging_youth",
                                        "parallel_stele_forest_rubbing_guest",
                                        "parallel_spirit_lamp_craftswoman",
                                        "parallel_spirit_fruit_vendor_child",
                                        "parallel_late_morning_lesson_cultivator",
                                        "parallel_old_spring_keeper",
                                        "parallel_vein_seeking_geomancer",
                                        "parallel_curse_lifting_healer",
                                        "parallel_beast_alarm_bell_maker",
                                        "parallel_seal_box_opener",
                                        "parallel_small_sect_stele_steward",
                                        "parallel_earthfire_physician",
                                        "parallel_exiled_disciple_returns_sword",
                                        "parallel_spiritwood_shopkeeper",
                                        "parallel_floating_island_mechanist",
                                        "parallel_stall_owner_overpays_spirit_sand",
                                        "parallel_empty_pill_bottles_residue",
                                        "parallel_whole_boat_spirit_tea",
                                        "parallel_old_quarry_token_contract",
                                        "parallel_guild_late_delivery_compensation",
                                        "parallel_dharma_fair_leftover_banners",
                                        "parallel_allied_sect_old_tribute_ledger",
                                        "parallel_founder_herb_garden_share",
                                        "parallel_crystal_in_stream_stone",
                                        "parallel_spirit_ape_brings_crystal",
                                        "parallel_crystal_in_tree_hollow",
                                        "parallel_abandoned_puppet_crystal_core",
                                        "parallel_morning_mist_crystal_beads",
                                        "parallel_earthvein_crystal_bell",
                                        "parallel_merchant_fleet_crystal_note",
                                        "parallel_ice_chasm_crystal_lotus",
                                        "parallel_phoenix_feather_seals_crystals",
                                        "parallel_galaxy_crystal_tide",
                                        "white_pill_furnace_fire",
                                        "white_thunder_talisman_out_of_control",
                                        "white_scripture_broken_page",
                                        "white_refining_furnace_rings",
                                        "white_guard_array_loose",
                                        "white_spirit_vein_crack",
                                        "white_closed_door_restless_mind",
                                        "white_teaching_mistake",
                                        "white_pill_bottle_mistake",
                                        "white_wind_thunder_array",
                                        "white_spirit_bamboo_bloom",
                                        "white_old_incense_oath",
                                        "white_loose_talisman_papers",
                                        "white_breakthrough_blocked",
                                        "white_treasury_damp_qi",
                                        "white_pill_room_afterfire",
                                        "white_array_eye_hum",
                                        "white_gate_spirit_mist",
                                        "parallel_melting_frost_seal",
                                        "parallel_reversed_jade_script",
                                        "parallel_forge_ash_hidden_marks",
                                        "parallel_herb_fence_tilts",
                                        "parallel_earthfire_soft_knock",
                                        "parallel_dream_bell_in_still_room",
                                        "parallel_sword_puppet_disorder",
                                        "parallel_spirit_medicine_mixed_scent",
                                        "parallel_cloud_stake_shadow",
                                        "parallel_moss_stone_spirit_dew",
                                        "parallel_ancestral_hall_old_bell",
                                        "parallel_smoking_talisman_case",
                                        "parallel_breathing_meridian_detour",
                                        "parallel_treasury_seal_wax_falls",
                                        "parallel_cold_ash_rekindles",
                                        "parallel_ruined_compass_turns",
                                        "parallel_guest_steps_frost",
                                        "parallel_jade_slip_echo",
                                        "parallel_herb_boy_overpays",
                                        "parallel_spirit_deer_in_corridor",
                                        "parallel_soul_lamp_black_bloom",
                                        "parallel_boundary_stele_old_name",
                                        "parallel_silver_light_in_casting_sand",
                                        "parallel_spirit_birds_cry_at_night",
                                        "parallel_floating_bridge_rope_loose",
                                        "parallel_spirit_well_turns_bitter",
                                        "parallel_wounded_cloud_marten",
                                        "parallel_water_seeping_array_corridor",
                                        "parallel_disciples_compete_for_still_room",
                                        "parallel_stele_spirit_asks_incense"}));
    // Order counts here as well. The parallel_ ids are written in full in this table, where the
    // next actions and battle identities leave the prefix out.
    EXPECT_EQ(authored.get_dict("battle_revisions").keys(),
              (std::vector<std::string>{"white_spirit_mouse_steals_pill",
                                        "white_herb_field_insect_demon",
                                        "green_duel_platform_challenge",
                                        "green_spirit_beast_tests_courage",
                                        "green_demonic_blood_talisman",
                                        "green_spirit_mine_tide",
                                        "green_green_snake_nest",
                                        "blue_enemy_sect_probe",
                                        "blue_black_robed_duel",
                                        "purple_pill_calamity_fire_crow",
                                        "gold_beast_tide_mountain",
                                        "red_heaven_gate_account",
                                        "green_duel_platform_outer_disciple",
                                        "blue_black_robed_sword_tester",
                                        "purple_demon_cultivator_borrows_array",
                                        "purple_fallen_sect_heir",
                                        "gold_rival_sect_protector",
                                        "red_abandoned_thunder_envoy",
                                        "parallel_flame_crows_at_eaves",
                                        "parallel_outer_talisman_cultivator",
                                        "parallel_granary_mice_gnaw_array",
                                        "parallel_frost_river_scout",
                                        "parallel_bone_spear_challenger",
                                        "parallel_sea_dragon_demands_crossing",
                                        "parallel_cranes_press_the_clouds",
                                        "parallel_star_officer_demands_seal",
                                        "parallel_outer_sect_spear_disciple",
                                        "parallel_shadow_cultivator_with_back_lamp",
                                        "parallel_red_umbrella_blade_cultivator",
                                        "parallel_rival_law_hall_master",
                                        "nh_ape_spirit_fruit",
                                        "nh_crane_sword_field",
                                        "nh_merfolk_spring_song",
                                        "nh_marten_winter_herbs",
                                        "nh_tree_asks_spring",
                                        "romance_male_004",
                                        "romance_male_009",
                                        "romance_male_010",
                                        "romance_male_030",
                                        "romance_male_040",
                                        "romance_male_045",
                                        "romance_male_047",
                                        "romance_male_050",
                                        "romance_female_010",
                                        "romance_female_013",
                                        "romance_female_024",
                                        "romance_female_029",
                                        "romance_female_030"}));
    // What one row of node_revisions must contain apart from its prose. romance_male_050, for
    // example, has an entry and a romance_deep list but no start list, and the third choice of
    // romance_deep is null.
    struct NodeRow {
        const char* id;
        bool start;
        // Id of the later node the row revises, empty when it revises none.
        const char* follow_up;
        // The node whose list holds a null; empty, with a choice number of 0, when the row has
        // none.
        const char* null_node;
        int64_t null_choice;  // counted from 1
    } node_rows[] = {
        {"romance_male_050", false, "romance_deep", "romance_deep", 3},
        {"parallel_bone_spear_challenger", true, "", "start", 2},
        {"parallel_sea_dragon_demands_crossing", true, "", "start", 3},
        {"parallel_array_ruler_borrower", true, "", "", 0},
        {"parallel_medicine_collecting_trader", true, "", "", 0},
        {"parallel_star_palace_redeems_seal", true, "", "", 0},
        {"red_heaven_gate_account", true, "thunder", "thunder", 1},
        {"red_founder_final_lesson", true, "benevolence", "", 0},
        {"red_ancestral_soul_lamp_keeper", true, "soul_lamp", "", 0},
        {"parallel_crystal_shell_beneath_lake", true, "take_crystal", "", 0},
        {"parallel_crystal_case_under_broken_bridge", true, "take_jade", "", 0},
        {"parallel_skyfire_falls_on_herb_mountain", true, "suppress_fire", "", 0},
        {"parallel_law_hall_missing_volume", true, "old_oath", "", 0},
        {"parallel_founder_broken_sword", true, "seal_memory", "", 0},
        {"parallel_star_officer_demands_seal", true, "thunder", "thunder", 1},
        {"parallel_guardian_tree_speaks", true, "benevolence", "", 0},
        {"parallel_stone_boat_guide", true, "map_check", "", 0},
        {"parallel_merfolk_borrows_spring", true, "array_oath", "", 0},
        {"parallel_tide_listening_true_lord", true, "mirror_step", "", 0},
        {"parallel_sword_burial_gravekeeper", true, "soul_lamp", "", 0},
    };
    const Dict node_revisions = authored.get_dict("node_revisions");
    // Has to stop the test on failure, because the loop reads keys()[i] for each expected row and
    // a shorter table would be read past its end.
    ASSERT_EQ(node_revisions.size(), std::size(node_rows));
    for (size_t i = 0; i < std::size(node_rows); ++i) {
        const NodeRow& w = node_rows[i];
        SCOPED_TRACE(w.id);
        EXPECT_EQ(node_revisions.keys()[i], w.id);
        const Dict row = node_revisions.get_dict(w.id);
        // Builds the key list in the order the file must use: for red_heaven_gate_account that is
        // entry, start, thunder.
        std::vector<std::string> want{"entry"};
        if (w.start) want.emplace_back("start");
        if (*w.follow_up) want.emplace_back(w.follow_up);
        EXPECT_EQ(row.keys(), want);
        std::string null_node;
        int64_t null_choice = 0;
        // Finds the null by walking all the lists of the row. Should a row have two, the later one
        // wins; the AuthoredRevision test covers that case by counting five nulls in all, the
        // number of rows above that name one.
        for (const auto& [node_id, list] : row) {
            if (!list.is_array()) continue;
            // Starts at 1 because place 0 is the node's situation, so `at` is also the number of
            // the choice counted from 1.
            for (int64_t at = 1; at < static_cast<int64_t>(list.as_array().size()); ++at)
                if (list.as_array()[at].is_null()) {
                    null_node = node_id;
                    null_choice = at;
                }
        }
        EXPECT_EQ(null_node, w.null_node);
        EXPECT_EQ(null_choice, w.null_choice);
    }

    // Each kind appears twice, once for a base event and once for its parallel twin, and both rows
    // must agree on the slot word.
    struct EquipmentRow {
        const char* id;
        const char* kind;
        const char* slot_word;
    } equipment[] = {{"blue_artifact_embryo", "artifact", "法器"},
                     {"parallel_tideborn_copper_embryo", "artifact", "法器"},
                     {"blue_martial_art_scroll", "martial_art", "功法"},
                     {"parallel_reverse_meridian_manual", "martial_art", "功法"},
                     {"purple_old_armor_piece", "armor", "道基"},
                     {"parallel_black_tortoise_armor", "armor", "道基"},
                     {"purple_thunder_crown_pattern", "crown", "命魂"},
                     {"parallel_moon_laurel_crown", "crown", "命魂"},
                     {"gold_dream_well_heart_mirror", "heart_mirror", "道种"},
                     {"parallel_clear_sea_heart_mirror", "heart_mirror", "道种"},
                     {"gold_wind_thunder_talisman", "talisman", "异火"},
                     {"parallel_mountain_suppressing_talisman", "talisman", "异火"},
                     {"red_star_path_boots", "boots", "仙骨"},
                     {"parallel_sun_chasing_cloud_boots", "boots", "仙骨"},
                     {"red_vientiane_accessory", "accessory", "灵源"},
                     {"parallel_mountain_river_spirit_pearl", "accessory", "灵源"}};
    const Dict stories = table("xunyuan_equipment_copy.json").as_dict().get_dict("stories");
    // Sixteen rows and sixteen ids looked up by name: together they leave no room for a row not
    // listed, whatever the order in the file.
    ASSERT_EQ(stories.size(), std::size(equipment));
    for (const EquipmentRow& w : equipment) {
        const Array row = stories.get_array(w.id);
        EXPECT_EQ(row.get_string(0), w.kind) << w.id;
        EXPECT_EQ(row.get_string(1), w.slot_word) << w.id;
    }

    const Dict concise = table("xunyuan_concise_revision.json").as_dict();
    // The 37 openings of the concise table are named by template alone, since an opening belongs
    // to the story as a whole; the nodes below need a node id as well.
    EXPECT_EQ(keys_of(concise.get_dict("entries")),
              (std::set<std::string>{"green_mist_ridge_array_gate",
                                     "green_duel_platform_outer_disciple",
                                     "purple_pill_calamity_fire_crow",
                                     "purple_forbidden_array_stele",
                                     "purple_demon_king_borrows_path",
                                     "purple_demon_cultivator_borrows_array",
                                     "purple_fallen_sect_heir",
                                     "gold_beast_tide_mountain",
                                     "gold_rival_sect_protector",
                                     "red_heaven_gate_account",
                                     "red_founder_final_lesson",
                                     "red_abandoned_thunder_envoy",
                                     "parallel_paper_puppet_in_storehouse",
                                     "parallel_granary_mice_gnaw_array",
                                     "parallel_withered_tree_demon_blocks_road",
                                     "parallel_spirit_river_flows_backward",
                                     "parallel_traitor_elder_scabbard",
                                     "parallel_demon_locking_well_stele",
                                     "parallel_sea_dragon_demands_crossing",
                                     "parallel_star_officer_demands_seal",
                                     "parallel_shadow_cultivator_with_back_lamp",
                                     "parallel_lost_sect_libationer",
                                     "parallel_rival_law_hall_master",
                                     "nh_ape_spirit_fruit",
                                     "nh_crane_sword_field",
                                     "nh_tree_asks_spring",
                                     "romance_male_009",
                                     "romance_male_010",
                                     "romance_male_030",
                                     "romance_male_040",
                                     "romance_male_045",
                                     "romance_male_047",
                                     "romance_male_049",
                                     "romance_male_060",
                                     "romance_female_010",
                                     "romance_female_029",
                                     "romance_female_030"}));
    // A key is a template id, a slash and a node id. Eight templates come twice with different
    // nodes, such as nh_ape_old_beast_oath with oath_core and old_gate, which is how 63 keys cover
    // 55 templates.
    EXPECT_EQ(keys_of(concise.get_dict("nodes")),
              (std::set<std::string>{"green_small_secret_realm_crack/inside_crack",
                                     "parallel_mirror_cave_maze/inside_crack",
                                     "green_herb_valley_poison_mist/inside_valley",
                                     "parallel_cold_marsh_miasma/inside_valley",
                                     "blue_secret_realm_crystal/take_crystal",
                                     "parallel_crystal_shell_beneath_lake/take_crystal",
                                     "blue_broken_tower_jade/take_jade",
                                     "parallel_crystal_case_under_broken_bridge/take_jade",
                                     "purple_spirit_vein_fire_calamity/suppress_fire",
                                     "parallel_skyfire_falls_on_herb_mountain/suppress_fire",
                                     "purple_old_oath_in_record/old_oath",
                                     "parallel_law_hall_missing_volume/old_oath",
                                     "purple_old_enemy_soul_shadow/old_story",
                                     "parallel_traitor_elder_scabbard/old_story",
                                     "gold_half_sect_seal/seal_memory",
                                     "parallel_founder_broken_sword/seal_memory",
                                     "red_heaven_gate_account/thunder",
                                     "parallel_star_officer_demands_seal/thunder",
                                     "red_founder_final_lesson/benevolence",
                                     "parallel_guardian_tree_speaks/benevolence",
                                     "blue_cave_map_keeper/map_check",
                                     "parallel_stone_boat_guide/map_check",
                                     "purple_demon_cultivator_borrows_array/array_oath",
                                     "parallel_merfolk_borrows_spring/array_oath",
                                     "gold_mystic_mirror_fairy/mirror_step",
                                     "parallel_tide_listening_true_lord/mirror_step",
                                     "red_abandoned_thunder_envoy/thunder_chain",
                                     "parallel_sun_chasing_convict_general/thunder_chain",
                                     "red_ancestral_soul_lamp_keeper/soul_lamp",
                                     "parallel_sword_burial_gravekeeper/soul_lamp",
                                     "nh_mouse_hidden_pill_tunnel/tunnel",
                                     "nh_firecrow_borrowed_flame/deep_flame",
                                     "nh_ape_old_beast_oath/oath_core",
                                     "nh_ape_old_beast_oath/old_gate",
                                     "nh_qingyan_border_hunt/testimony",
                                     "nh_dragon_sunken_bell/bell_core",
                                     "nh_merfolk_cold_pool_oath/cold_pool",
                                     "nh_tree_annual_ring_oath/oath_root",
                                     "nh_tree_annual_ring_oath/ring_memory",
                                     "romance_male_004/romance_followup",
                                     "romance_male_007/romance_followup",
                                     "romance_male_010/romance_followup",
                                     "romance_male_014/romance_followup",
                                     "romance_male_018/romance_followup",
                                     "romance_male_019/romance_followup",
                                     "romance_male_020/romance_followup",
                                     "romance_male_024/romance_followup",
                                     "romance_male_029/romance_followup",
                                     "romance_male_036/romance_followup",
                                     "romance_male_040/romance_followup",
                                     "romance_male_050/romance_followup",
                                     "romance_female_003/romance_followup",
                                     "romance_female_007/romance_followup",
                                     "romance_female_010/romance_followup",
                                     "romance_female_017/romance_followup",
                                     "romance_female_020/romance_followup",
                                     "romance_female_029/romance_followup",
                                     "romance_male_010/romance_deep",
                                     "romance_male_019/romance_deep",
                                     "romance_male_040/romance_deep",
                                     "romance_male_050/romance_deep",
                                     "romance_female_010/romance_deep",
                                     "romance_female_029/romance_deep"}));

    const Dict book = table("xunyuan_storybook.json").as_dict();
    // Six of the fifteen stories in the three books take a title. They are the ones without a
    // battle retreat: the other nine make up the list that follows.
    EXPECT_EQ(
        keys_of(book.get_dict("titles")),
        (std::set<std::string>{"red_heaven_gate_account", "gold_ancient_treasury_dividend",
                               "red_heaven_market_refund", "parallel_founder_herb_garden_share",
                               "parallel_star_palace_redeems_seal", "nh_dragon_rain_contract"}));
    // All nine come from the third book; nh_dragon_rain_contract, its one other story, stands
    // among the titles instead.
    EXPECT_EQ(
        keys_of(book.get_dict("battle_retreats")),
        (std::set<std::string>{"romance_male_004", "romance_male_018", "romance_male_024",
                               "romance_male_040", "romance_male_050", "romance_female_003",
                               "romance_female_010", "romance_female_017", "romance_female_020"}));
}

// The key is the label a choice has before the revision, and the row gives its new label and its
// ending.
TEST(XunyuanRevisionTables, ChoiceCopy) {
    TableChecker c;
    size_t same = 0;
    c.record("copy", table("xunyuan_choice_copy.json").as_dict().get("copy"), 118,
             [&](auto at, auto key, const Value& v) {
                 c.text(at + " key", Value(key), 4, 7, 0);
                 if (const Array* row = c.list(at, v, 2)) {
                     c.text(at + " label", (*row)[0], 4, 8, 0);
                     c.text(at + " ending", (*row)[1], 21, 41, 0, "。");
                     // A row must give a label even when it keeps the old one, by repeating the
                     // key. 43 rows do that, so the other 75 change the wording of the choice.
                     if (row->get_string(0) == key) ++same;
                 }
             });
    EXPECT_NO_FAULTS(c);
    EXPECT_EQ(same, 43u);  // the rows that change the ending alone
}

// Walks each story from its opening through the enemy to the choices of its nodes, and tallies
// across all stories what no single row can show: portraits in use, later nodes and where the
// fights stand.
TEST(XunyuanRevisionTables, HumanBattleStories) {
    const Value raw = table("xunyuan_human_battle_stories.json");
    TableChecker c;
    // Numbers already taken, by gender, so a man and a woman may both have portrait 5 but two men
    // may not.
    std::map<std::string, std::set<int64_t>> portraits;
    size_t two_node = 0, second_node_fights = 0;
    c.record("stories", raw.as_dict().get("stories"), 27, [&](auto at, auto, const Value& v) {
        const Dict s = v.as_dict();
        c.text(at + " name", s.get("name"), 4, 6, 0);
        c.text(at + " entry", s.get("entry"), 30, 70, fixture::ANY_ACTORS, "。");
        const Value enemy = s.get("enemy");
        // The seven places are name, role, gender, portrait number, persona, artifact and martial
        // art, in that fixed order.
        if (const Array* e = c.list(at + " enemy", enemy, 7)) {
            c.text(at + " enemy name", (*e)[0], 2, 4, 0);
            c.text(at + " enemy role", (*e)[1], 3, 8, 0);
            const std::string gender = e->get_string(2);
            if (gender != "男" && gender != "女") c.fail(at, "gender");
            const int64_t number = e->get_int(3);
            // The range is tested before the insert, and || stops there, so a number outside 1 to
            // 16 is never put in the set. insert() reports false when the number was there
            // already.
            if (number < 1 || number > 16 || !portraits[gender].insert(number).second)
                c.fail(at, "portrait number not 1-16 or used twice for its gender");
            c.text(at + " persona", (*e)[4], 10, 32, 0, "。");
            c.text(at + " artifact", (*e)[5], 2, 5, 0);
            c.text(at + " martial art", (*e)[6], 2, 6, 0);
        }
        const Dict nodes = s.get_dict("nodes");
        if (!nodes.has("start")) c.fail(at, "no start node");
        // Counted over all nodes of the story, since the one fight may stand in the start node or
        // in the later one.
        size_t fights = 0;
        for (const auto& [node_id, node] : nodes) {
            const Dict n = node.as_dict();
            const bool second = node_id != "start";
            if (second) {
                // Counts later nodes, so the total of 7 is also the number of stories with a
                // second node as long as none has three.
                ++two_node;
                // A later node may have only one of these ids, and the id also sets the number of
                // choices further down.
                static const std::set<std::string> seconds = {"inside_crack", "inside_valley",
                                                              "old_story", "thunder_chain"};
                if (!seconds.count(node_id)) c.fail(at, "second node " + node_id);
                c.text(at + " " + node_id + " text", n.get("text"), 25, 60, fixture::ANY_ACTORS,
                       "。");
            } else if (n.has("text")) {
                // The opening is given once, in entry. A text on the start node would be a second
                // opening for the same scene.
                c.fail(at, "the start node's text is the opening");
            }
            const Array rows = n.get_array("choices");
            // The two comparisons are joined before the ?: applies, so 2 holds for either of these
            // ids and 3 for any other node, start included.
            const size_t want = node_id == "inside_crack" || node_id == "inside_valley" ? 2 : 3;
            if (rows.size() != want) c.fail(at + " " + node_id, "row count");
            // New for each node, so a label must be unique among the choices shown together but
            // may come back in another node of the story.
            std::set<std::string> labels;
            for (const Value& r : rows) {
                const Array row = r.as_array();
                // Three values mark a fight: a label and two texts. Any other choice has a label
                // and one text.
                if (row.size() == 3) {
                    ++fights;
                    if (second) ++second_node_fights;
                }
                if (row.size() < 2 || row.size() > 3) c.fail(at, "row of another shape");
                c.text(at + " label", row.get(0), 4, 6, 0);
                if (!labels.insert(row.get_string(0)).second) c.fail(at, "label repeats");
                // Place 0 is the label, so the texts begin at 1; this covers both texts of a fight
                // row.
                for (size_t i = 1; i < row.size(); ++i)
                    c.text(at + " " + row.get_string(0), row.get(static_cast<int64_t>(i)), 25, 60,
                           fixture::SOME_ACTORS, "。");
            }
        }
        // Together with the total of 4 fights in later nodes this puts the fights of the other 23
        // stories in their start nodes.
        if (fights != 1) c.fail(at, "not exactly one fight row");
    });
    EXPECT_NO_FAULTS(c);
    EXPECT_EQ(two_node, 7u);
    EXPECT_EQ(second_node_fights, 4u);
    EXPECT_EQ(xunyuan_human_battle_stories::parse(raw).stories.size(), 27u);
}

TEST(XunyuanRevisionTables, AuthoredRevision) {
    const Value raw = table("xunyuan_authored_revision.json");
    const Dict t = raw.as_dict();
    TableChecker c;
    size_t texts = 0, nulls = 0, node_arrays = 0, battle_openings = 0;
    // Measures one text and counts it. The prose of all three tables passes through here, so the
    // total at the end also proves that no loop has passed over a row.
    const auto prose = [&](const std::string& at, const Value& v, int actors) {
        ++texts;
        c.text(at, v, 26, 73, actors, "。");
    };
    c.record("revisions", t.get("revisions"), 106, [&](auto at, auto id, const Value& v) {
        // Only these two prefixes stand in the plain table; the other two tables hold further ones
        // such as red_ and romance_.
        if (!starts_with(id, "parallel_") && !starts_with(id, "white_")) c.fail(at, "id form");
        if (const Array* row = c.list(at, v, 4))
            for (const Value& text : *row) prose(at, text, fixture::SOME_ACTORS);
    });
    c.record("node_revisions", t.get("node_revisions"), 20, [&](auto at, auto, const Value& v) {
        const Dict d = v.as_dict();
        // entry is a single text and is checked on its own, which is why the loop over the nodes
        // passes it by.
        prose(at + " entry", d.get("entry"), fixture::ANY_ACTORS);
        for (const auto& [node_id, value] : d) {
            if (node_id == "entry") continue;
            ++node_arrays;
            const Array list = value.as_array();
            // Four values are a situation and three choices, three values a situation and two
            // choices.
            if (list.size() != 4 && list.size() != 3) c.fail(at + " " + node_id, "array length");
            // The scene of the start node is already told by entry, so its first place must be an
            // empty text, while a later node has to describe where the story has gone.
            if (node_id == "start" ? list.get_string(0) != "" : list.get_string(0).empty())
                c.fail(at + " " + node_id, "the start has no situation, a later node has one");
            for (size_t i = 0; i < list.size(); ++i) {
                if (i == 0 && list.get_string(0).empty()) continue;
                // A null holds the place of a choice so that the ones after it keep their numbers.
                // It is counted, not measured.
                if (list[i].is_null())
                    ++nulls;
                else
                    prose(at + " " + node_id, list[i], fixture::ANY_ACTORS);
            }
        }
    });
    c.record("battle_revisions", t.get("battle_revisions"), 48, [&](auto at, auto, const Value& v) {
        if (const Array* row = c.list(at, v, 4))
            for (size_t i = 0; i < 4; ++i) {
                // The opening is optional in this table: place 0 is an empty text in 43 of the 48
                // rows, while the other three places must always be filled.
                if (i == 0 && row->get_string(0).empty()) continue;
                if (i == 0) ++battle_openings;
                prose(at, (*row)[i], fixture::SOME_ACTORS);
            }
    });
    EXPECT_NO_FAULTS(c);
    // 19 rows have a start list and 15 a later node, as the node rows of
    // RowsAddressTheListedTemplates show: 34 lists.
    EXPECT_EQ(node_arrays, 34u);
    EXPECT_EQ(nulls, 5u);
    EXPECT_EQ(battle_openings, 5u);
    // The sum can be traced: 106 plain rows of four give 424, the battle rows give 48 * 3 + 5 =
    // 149, and the node rows give the remaining 130, made of 20 entries and 110 texts in the 34
    // lists.
    EXPECT_EQ(texts, 703u);
    // Five templates stand in both the node and the battle table; none of the plain one
    // stands in another.
    const auto parsed = xunyuan_authored_revision::parse(raw);
    // The five are also the rows of the node table with a null choice: romance_male_050,
    // parallel_bone_spear_challenger, parallel_sea_dragon_demands_crossing,
    // red_heaven_gate_account and parallel_star_officer_demands_seal. A change to one of them has
    // to be weighed in both tables.
    size_t both = 0;
    for (const auto& [id, revision] : parsed.node_revisions.rows) {
        if (parsed.battle_revisions.has(id)) ++both;
        // Keeps one owner for each plain story, so its texts do not depend on which table is
        // applied last.
        EXPECT_FALSE(parsed.revisions.has(id)) << id;
    }
    for (const auto& [id, revision] : parsed.battle_revisions.rows)
        EXPECT_FALSE(parsed.revisions.has(id)) << id;
    EXPECT_EQ(both, 5u);
}

TEST(XunyuanRevisionTables, EquipmentCopy) {
    const Value raw = table("xunyuan_equipment_copy.json");
    const Dict t = raw.as_dict();
    // The slot kinds, their words and their two events.
    const std::map<std::string, std::vector<std::string>> kinds = {
        {"artifact", {"法器", "blue_artifact_embryo", "parallel_tideborn_copper_embryo"}},
        {"martial_art", {"功法", "blue_martial_art_scroll", "parallel_reverse_meridian_manual"}},
        {"armor", {"道基", "purple_old_armor_piece", "parallel_black_tortoise_armor"}},
        {"crown", {"命魂", "purple_thunder_crown_pattern", "parallel_moon_laurel_crown"}},
        {"heart_mirror",
         {"道种", "gold_dream_well_heart_mirror", "parallel_clear_sea_heart_mirror"}},
        {"talisman",
         {"异火", "gold_wind_thunder_talisman", "parallel_mountain_suppressing_talisman"}},
        {"boots", {"仙骨", "red_star_path_boots", "parallel_sun_chasing_cloud_boots"}},
        {"accessory", {"灵源", "red_vientiane_accessory", "parallel_mountain_river_spirit_pearl"}}};
    // The table above turned round, from template id to slot kind, so a row can be checked by its
    // own key. Eight kinds with two events each give 16 ids.
    std::map<std::string, std::string> kind_of;
    for (const auto& [kind, row] : kinds) kind_of[row[1]] = kind_of[row[2]] = kind;
    TableChecker c;
    c.record("stories", t.get("stories"), 16, [&](auto at, auto id, const Value& v) {
        const Array* row = c.list(at, v, 7);
        // Nothing below can be read from a row that is not a list of seven, so the walk goes on to
        // the next row.
        if (!row) return;
        const std::string kind = row->get_string(0);
        // An id outside the sixteen looks up an empty kind, which differs from the row's own and
        // is reported here.
        if (kind_of[id] != kind) c.fail(at, "slot kind");
        // at() throws for an unknown kind, so count() has to be asked first.
        if (kinds.count(kind) && row->get_string(1) != kinds.at(kind)[0]) c.fail(at, "slot word");
        c.text(at + " title", (*row)[2], 5, 5, 0);
        c.text(at + " opening", (*row)[3], 30, 60, 1, "。");
        // Places 4, 5 and 6 are tiers 1, 2 and 3, each a pair of label and result. The parsed
        // tables count them from 0, so tiers[2] of a story is place 6 here.
        for (size_t tier = 4; tier < 7; ++tier)
            if (const Array* pair = c.list(at + " tier", (*row)[tier], 2)) {
                c.text(at + " label", (*pair)[0], 6, 7, 0);
                c.text(at + " result", (*pair)[1], 20, 50, 1, "。");
            }
    });
    c.record("repeat_openings", t.get("repeat_openings"), 16,
             [&](auto at, auto id, const Value& v) {
                 if (!kind_of.count(id)) c.fail(at, "not one of the sixteen");
                 c.text(at, v, 25, 60, 1, "。");
                 // The length check before this allows exactly one actor placeholder, so together
                 // they make it the first thing in the text and its only mention.
                 if (!starts_with(v.str(), ACTOR)) c.fail(at, "does not begin with the actor");
             });
    c.record("slot_states", t.get("slot_states"), 8, [&](auto at, auto kind, const Value& v) {
        if (!kinds.count(kind)) c.fail(at, "slot kind");
        const Dict d = v.as_dict();
        // The loop below asks only for the keys it knows, so an extra or misspelt key would go
        // unseen without this count.
        if (d.size() != 6) c.fail(at, "six texts");
        for (std::string_view key : xunyuan_equipment_copy::SLOT_STATE_KEYS) {
            // These three name the actor once, the other states not at all; a placeholder in one
            // of those is reported.
            const bool actor = key == "first" || key == "minor_only" || key == "capped";
            c.text(at + " " + std::string(key), d.get(key), 10, 40, actor ? 1 : 0, "。");
        }
    });
    EXPECT_NO_FAULTS(c);
    EXPECT_EQ(xunyuan_equipment_copy::parse(raw).stories.size(), 16u);
}

TEST(XunyuanRevisionTables, ConciseRevision) {
    const Dict t = table("xunyuan_concise_revision.json").as_dict();
    TableChecker c;
    // Openings that need not name a realm. With 37 entries that leaves the 35 counted below.
    static const std::set<std::string> plain_openings = {"red_founder_final_lesson",
                                                         "romance_male_049"};
    size_t naming_realm = 0;
    c.record("entries", t.get("entries"), 37, [&](auto at, auto id, const Value& v) {
        c.text(at, v, 44, 54, 1, "。");
        // The others name their designed opponent's realm and phase, "筑基前期" and the like.
        for (const char* phase : {"前期", "中期", "后期"})
            if (contains(v.str(), phase)) {
                // One phase word is enough: the break keeps an entry naming two phases from being
                // counted twice.
                ++naming_realm;
                break;
            }
        // A weaker test than the count, since all three phase words end in this character. It
        // names the entry at issue, while the count of 35 only says that some entry is wrong.
        if (!plain_openings.count(id) && !contains(v.str(), "期")) c.fail(at, "no realm label");
    });
    EXPECT_EQ(naming_realm, 35u);
    std::set<std::string> templates;
    c.record("nodes", t.get("nodes"), 63, [&](auto at, auto key, const Value& v) {
        // For green_small_secret_realm_crack/inside_crack the template is the part before the
        // slash and the node the part after.
        const size_t slash = key.find('/');
        // The npos test has to come first: npos + 1 wraps to 0, and substr() would then return the
        // whole key as a node id.
        if (slash == std::string::npos || key.substr(slash + 1) == "start")
            c.fail(at, "not a later node of a template");
        else
            templates.insert(key.substr(0, slash));
        c.text(at, v, 43, 53, 1, "。");
    });
    EXPECT_EQ(templates.size(), 55u);
    c.record("win_texts", t.get("win_texts"), 2, [&](auto at, auto id, const Value& v) {
        if (id != "nh_beast_night_gate" && id != "romance_female_015") c.fail(at, "template");
        c.text(at, v, 30, 60, 1, "。");
    });
    EXPECT_NO_FAULTS(c);
}

// All three maps go from a whole old text to its new wording, so a key has to match to the letter
// and is checked for length like its value.
TEST(XunyuanRevisionTables, ConciseAndPlainEndings) {
    const Dict concise = table("xunyuan_concise_endings.json").as_dict().get_dict("copy");
    const Dict plain = table("xunyuan_plain_endings.json").as_dict();
    const Dict text = plain.get_dict("text"), loss = plain.get_dict("loss_text");
    TableChecker c;
    size_t without_actor = 0;
    c.record("concise", Value(concise), 86, [&](auto at, auto key, const Value& v) {
        c.text(at + " key", Value(key), 40, 80, 1, "。");
        // The value may drop the actor although the key must name one. It happens in one row,
        // which the count below holds fixed.
        const bool actor = contains(v.str(), ACTOR);
        if (!actor) ++without_actor;
        c.text(at, v, 33, 42, actor ? 1 : 0, "。");
        // The length ranges overlap between 40 and 42, so they alone do not prove that the new
        // form is shorter.
        if (text_length(v.str()) >= text_length(key)) c.fail(at, "not shorter");
        // A result that was itself a key would be changed again by a second pass over the same
        // text, and the outcome would depend on how often the map is applied.
        if (concise.has(v.str())) c.fail(at, "the concise form is itself a key");
    });
    EXPECT_EQ(without_actor, 1u);
    size_t labels = 0, with_actor = 0, question = 0, longer = 0;
    c.record("text", Value(text), 320, [&](auto at, auto key, const Value& v) {
        const bool actor = contains(key, ACTOR);
        with_actor += actor;
        c.text(at + " key", Value(key), 4, 61, actor ? 1 : 0);
        // Key and value are held to the same actor count, so a plain form neither gains nor loses
        // the actor.
        c.text(at, v, 4, 54, actor ? 1 : 0);
        // A key without a closing mark is a choice label, and its replacement must fit a label
        // too: the 4 to 54 allowed above is then narrowed to 4 to 6.
        if (!ends_with_sentence(key)) {
            ++labels;
            c.text(at, v, 4, 6, 0);
        }
        question += v.str().find("？") != std::string::npos;
        // Plain does not have to mean shorter: up to three rows may be longer than what they
        // replace.
        longer += text_length(v.str()) > text_length(key);
        if (text.has(v.str())) c.fail(at, "the plain form is itself a key");
    });
    EXPECT_EQ(labels, 13u);
    // 320 - 306 leaves 14 keys without the actor: the 13 labels, which may not contain one, and a
    // single sentence.
    EXPECT_EQ(with_actor, 306u);
    EXPECT_EQ(question, 1u);
    EXPECT_LE(longer, 3u);
    size_t after_text = 0, after_concise = 0;
    // Results of the other two maps, gathered to see which loss keys are worded the way those maps
    // leave a text.
    std::set<std::string> text_values;
    for (const auto& [key, v] : text) text_values.insert(v.str());
    std::set<std::string> concise_values;
    for (const auto& [key, v] : concise) concise_values.insert(v.str());
    c.record("loss_text", Value(loss), 20, [&](auto at, auto key, const Value& v) {
        c.text(at + " key", Value(key), 30, 39, 1, "。");
        c.text(at, v, 32, 37, 1, "。");
        // Were the key also in the text map, that map could turn the text into something else and
        // the loss row would no longer be met.
        if (text.has(key)) c.fail(at, "a loss key is a key of the text map");
        // Neither map may change a loss text again once it is written.
        if (text.has(v.str()) || loss.has(v.str())) c.fail(at, "a loss value is a key");
        after_text += text_values.count(key);
        after_concise += concise_values.count(key);
    });
    // Nine loss keys are results of the text map and three are results of the concise map. In such
    // a row the old wording comes out of the other map, so the order in which the maps are applied
    // matters.
    EXPECT_EQ(after_text, 9u);
    EXPECT_EQ(after_concise, 3u);
    EXPECT_NO_FAULTS(c);
}

TEST(XunyuanRevisionTables, Storybook) {
    // The books are plain lines and not JSON, so they are taken through the layer's own tables(),
    // already split up; titles, retreats and personas are read raw further down.
    const auto& t = xunyuan_storybook::tables();
    ASSERT_EQ(t.books.size(), 3u);
    // One set for each book, in the order of the books: 3, 2 and 10 stories.
    const std::vector<std::set<std::string>> templates = {
        {"red_heaven_gate_account", "gold_ancient_treasury_dividend", "red_heaven_market_refund"},
        {"parallel_founder_herb_garden_share", "parallel_star_palace_redeems_seal"},
        {"nh_dragon_rain_contract", "romance_male_004", "romance_male_018", "romance_male_024",
         "romance_male_040", "romance_male_050", "romance_female_003", "romance_female_010",
         "romance_female_017", "romance_female_020"}};
    TableChecker c;
    for (size_t b = 0; b < 3; ++b) {
        std::set<std::string> named;
        for (const auto& line : t.books[b]) {
            const std::string at = "book " + std::to_string(b) + " " + line.key;
            named.insert(line.template_id);
            // A line's key may name a node after a slash, but each line of the packaged books has
            // to mean start.
            if (line.node_id != "start") c.fail(at, "the books revise start nodes");
            c.text(at + " opening", Value(line.opening), 30, 70, 1, "。");
            if (line.cells.size() != 3) c.fail(at, "three choice cells");
            for (const auto& parts : line.cells) {
                // The first part of a cell is the choice's label and up to two texts follow, so
                // the loop over the texts begins at 1.
                c.text(at + " label", Value(parts[0]), 4, 7, 0);
                if (parts.size() > 3) c.fail(at, "a cell of more than three parts");
                for (size_t i = 1; i < parts.size(); ++i)
                    c.text(at + " " + parts[0], Value(parts[i]), 20, 60, 1, "。");
            }
        }
        // Compares what the lines name with what the book should hold, so a lost story and a
        // strange one both show. A story on two lines still counts once.
        EXPECT_EQ(named, templates[b]) << "book " << b;
    }
    c.record("titles", Value(table("xunyuan_storybook.json").as_dict().get("titles")), 6,
             [&](auto at, auto, const Value& v) { c.text(at, v, 4, 4, 0); });
    size_t without_actor = 0;
    c.record("retreats", table("xunyuan_storybook.json").as_dict().get("battle_retreats"), 9,
             [&](auto at, auto id, const Value& v) {
                 // templates[2] is the third book, whose stories are the only ones that may have a
                 // retreat text.
                 if (!templates[2].count(id)) c.fail(at, "not a story of the characters' book");
                 const bool actor = contains(v.str(), ACTOR);
                 without_actor += !actor;
                 c.text(at, v, 20, 45, actor ? 1 : 0, "。");
             });
    EXPECT_EQ(without_actor, 1u);
    // A single persona is written here, and the row count of 1 and the id check together fix whose
    // it is.
    c.record("personas", table("xunyuan_storybook.json").as_dict().get("personas"), 1,
             [&](auto at, auto id, const Value& v) {
                 if (id != "red_heaven_gate_account") c.fail(at, "template");
                 c.text(at, v, 12, 40, 0, "。");
             });
    EXPECT_NO_FAULTS(c);
}

// Shortens labels: 6 to 10 characters become 4 to 6, without a sentence ending on either side. A
// label that is not in the map is answered unchanged by the service, so a mistyped key would go
// unnoticed in play.
TEST(XunyuanRevisionTables, KnownChoiceCopy) {
    TableChecker c;
    c.record("short_actions",
             table("xunyuan_known_choice_copy.json").as_dict().get("short_actions"), 65,
             [&](auto at, auto key, const Value& v) {
                 c.text(at + " key", Value(key), 6, 10, 0);
                 c.text(at, v, 4, 6, 0);
             });
    EXPECT_NO_FAULTS(c);
}

}  // namespace
}  // namespace veltmar::xunyuan_revisions
