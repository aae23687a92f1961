#pragma once

// The parallel twins: each of the 140 base templates, copied once and told again as the
// story of its row of the parallel story table (same graph, choice order, costs, rarity and
// rewards; new name, opening, person, captions, results and duel opponents). A twin is
// exactly a template with `parallel_source_id`; its id is "parallel_" + the row's id.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/value.h"

namespace veltmar::xunyuan_catalog {

// The roles a twin's duel opponent takes, one of them by the row's id.
inline constexpr std::array<std::string_view, 3> PARALLEL_DUEL_ROLES = {
    "飞剑宗斗法弟子", "玄雷宗斗法弟子", "天罗宗执法弟子"};

// Appends one twin for every template of `list` (which holds exactly the base pool, its
// rarity already normalised), paired by position with the rows of the story table. When
// the counts differ nothing is appended: a development build stops on it, a release build
// writes "寻缘新故事数量与原事件池不一致：<rows>/<templates>" to stderr and goes on.
void append_parallel_expansion(Array list);
void append_parallel_expansion(Array list, const Array& rows);

// The type id a twin takes from its source: the source's own, else by its equipment,
// recruit, rarity and category, duels, crystals and secret-place words. Kept apart from the
// roll's inference on purpose: the twins were typed this way from the start.
std::string parallel_source_type_id(const Dict& tpl);
// True when the template's id, name, entry and illustration hold any of the words.
bool parallel_template_text_has_any(const Dict& tpl, const std::vector<std::string_view>& words);
// Every twin's type id again from its source as the source stands now.
void sync_parallel_type_ids(Array list);

// ---- the parts of one twin (in place unless they return)

void parallel_rebuild_encounter(Dict twin, const Dict& source, const Dict& row);
// {artifact, martial art} of a twin's person by the source's category.
std::pair<std::string, std::string> parallel_cultivation_kit(std::string_view category);
std::string existing_sect_role(const std::array<std::string_view, 3>& options,
                               std::string_view seed);
void parallel_rewrite_nodes(Dict twin, const Dict& row);
void parallel_rewrite_choice(Dict choice, const Dict& row, std::string_view category,
                             int64_t node_index, int64_t choice_index);
std::string parallel_authored_result(const Dict& choice, const Dict& row, std::string_view action);
std::array<std::string, 3> parallel_story_actions(const Dict& row, std::string_view category,
                                                  bool deep_round);
std::string parallel_stat_action(const Dict& effects, std::string_view focus, int64_t variant);
std::string parallel_result_text(const Dict& effects, std::string_view focus);
void parallel_rebuild_battle(Dict effects, const Dict& row);
std::string parallel_first_stat_key(const Value& value, std::string_view fallback);
// The first equipment kind that is a key of the effects themselves (not searched deeper).
std::string parallel_equipment_kind(const Dict& effects);
std::string parallel_equipment_label(std::string_view kind);

}  // namespace veltmar::xunyuan_catalog
