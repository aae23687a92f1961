#pragma once

// The catalogue's side of the twelve non-human characters: their 36 stories made templates,
// the fixed identity (combat profile, encounter person, duel opponent) of every template
// tied to a character, and the curation pass every template goes through once: creatures and
// omens lose their person card unless the opening names them, creature opponents hide their
// role card, remaining persons get a human portrait, and eight fights end without one.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"

namespace veltmar::xunyuan_catalog {

struct EventCharacter {
    std::string template_id;
    std::string character_id;
};
// The templates of the base pool and of the twins that feature a character, one template per
// character (assets/data/nonhuman_event_characters.json, read once; a malformed file is reported
// on stderr and ties no template).
inline constexpr const char* NONHUMAN_EVENT_CHARACTER_PATH = "data/nonhuman_event_characters.json";
const std::vector<EventCharacter>& base_nonhuman_event_characters();
struct EventCharacterTable {
    std::vector<EventCharacter> rows;
    std::string error;  // empty when every row read; else what is wrong, and `rows` is empty
};
// Rows of a template id and a character id, neither empty nor standing a second time.
EventCharacterTable read_nonhuman_event_characters(const Value& data);

// Events whose fights end in a text outcome (their texts: the non-human story table's
// `text_only_results`), all but the merfolk's also losing their person.
inline constexpr std::array<std::string_view, 8> XUNYUAN_TEXT_ONLY_EVENTS = {
    "blue_forbidden_forest_stone_egg",  "blue_spirit_vein_dark_tide",
    "purple_spirit_vein_fire_calamity", "parallel_skyfire_falls_on_herb_mountain",
    "parallel_azure_thunder_over_pill", "parallel_thunder_cocoon_in_old_forest",
    "parallel_merfolk_borrows_spring",  "parallel_blood_thread_on_gate_plaque"};
inline constexpr std::array<std::string_view, 7> XUNYUAN_TEXT_ONLY_NO_ROLE_EVENTS = {
    "blue_forbidden_forest_stone_egg",     "blue_spirit_vein_dark_tide",
    "purple_spirit_vein_fire_calamity",    "parallel_skyfire_falls_on_herb_mountain",
    "parallel_azure_thunder_over_pill",    "parallel_thunder_cocoon_in_old_forest",
    "parallel_blood_thread_on_gate_plaque"};

// Creatures, animated objects and phenomena: a person whose name, role or opening holds one
// is not treated as human.
inline constexpr std::array<std::string_view, 53> NONHUMAN_ROLE_KEYWORDS = {
    "灵鼠",     "虫妖", "灵蜂", "小妖", "妖影", "灵兽", "毒蛇", "傀儡", "蛇母", "虫群", "妖藤",
    "妖胎",     "暗潮", "劫火", "魂影", "火鸦", "阵灵", "妖王", "白猿", "魔影", "灵鸦", "石螯",
    "火蚁",     "符阵", "纸傀", "石狮", "血线", "毒瘴", "岩灵", "幻阵", "火蜥", "根妖", "冰针",
    "白骨长枪", "巨茧", "灵河", "天火", "旧鞘", "青雷", "石碑", "海蛟", "妖鹤", "法印", "灵枪",
    "灯影",     "灵伞", "寒鳞", "祖册", "刑尺", "罪链", "木祖", "灵猿", "灵鹿"};

// Appends the 36 story templates; changes nothing already in the list.
void append_nonhuman_story_expansion(Array list);

// The character of a template id (the base and twin map first, then the stories), or "".
std::string nonhuman_character_for_event(std::string_view template_id);
// That character's portrait, or "" for a template without one.
std::string nonhuman_portrait_for_event(std::string_view template_id);

// The generated combat profile with the character's fixed dharma, six stats and the two
// texts built from them; empty for an unknown character.
Dict fixed_nonhuman_runtime_profile(std::string_view character_id);
// The character as an encounter person carrying that profile; empty for an unknown one.
Dict fixed_nonhuman_encounter(std::string_view character_id);
// Writes the character as the duel's opponent (identity, six stats, profile lists and texts)
// and leaves scale, outcomes, grades, story texts and ally flags alone.
void apply_fixed_nonhuman_battle(Dict battle, std::string_view character_id);

// The per-template curation pass, in place.
void curate_nonhuman_role_event(Dict tpl);
// Every non-empty duel of the template pays its win effects (comprehension 1.0 when it has
// none) with `result_text` instead, in place.
void convert_xunyuan_battles_to_text(Dict tpl, std::string_view result_text);
bool looks_nonhuman_role_text(std::string_view text);
// The text outcome of a text-only event, or "" for any other id.
std::string text_only_event_result(std::string_view template_id);

}  // namespace veltmar::xunyuan_catalog
