#pragma once

// The encounter settings: three reward multipliers (1, 2, 3, 5 or 10) and a designated
// actor, the token cost they make (the product, tripled with a designee, at least 1), the
// draft the settings dialog and the roster picker pass between them, the progress rewards
// by the sect's realm (funds) and the person's step (experience), and the text of the token
// label on the encounter button.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/value.h"

namespace veltmar::xunyuan {

class XunyuanFlowHost;

inline constexpr std::array<int64_t, 5> ALLOWED_MULTIPLIERS = {1, 2, 3, 5, 10};
inline constexpr const char* FUNDS_MULTIPLIER_KEY = "xunyuan_funds_multiplier";
inline constexpr const char* EXP_MULTIPLIER_KEY = "xunyuan_exp_multiplier";
inline constexpr const char* ATTRIBUTE_MULTIPLIER_KEY = "xunyuan_attribute_multiplier";
inline constexpr const char* SELECTED_REGISTRY_KEY = "xunyuan_selected_registry_no";
inline constexpr std::array<const char*, 3> SETTING_KEYS = {
    FUNDS_MULTIPLIER_KEY, EXP_MULTIPLIER_KEY, ATTRIBUTE_MULTIPLIER_KEY};
inline constexpr const char* AUTO_RESOLVING_FLAG = "_auto_xunyuan_resolving";
inline constexpr const char* SETTINGS_SAVED_METRIC = "xunyuan_settings_saved";

// The token label on the encounter button.
// Never below 21: the bottom bar draws at 0.95, and 21 is the least that reads at the
// default window.
inline constexpr int TOKEN_LABEL_FONT_SIZE = 22;
inline constexpr int TOKEN_LABEL_MIN_FONT_SIZE = 21;
inline constexpr float TOKEN_LABEL_WIDTH = 121;
inline constexpr float TOKEN_LABEL_HEIGHT = 34;
inline constexpr const char* TOKEN_TEXT_COLOR = "#fffbf1";
inline constexpr const char* TOKEN_INSUFFICIENT_COLOR = "#ff4a4a";

// A stored or drafted multiplier: an integer (1 when missing or not a number), at most 10,
// and 1 unless it is one of the allowed five.
int64_t normalized_multiplier(const Value* value);
bool multiplier_allowed(int64_t value);

// Normalises the saved settings in place: the multipliers as above, a designee who is
// missing or dead becomes -1 (a missing key is stored as -1).
void ensure_xunyuan_settings_state(XunyuanFlowHost& host);
// 1 while an automatic encounter resolves, else the normalised stored value.
int64_t xunyuan_setting_multiplier(XunyuanFlowHost& host, std::string_view key);
// The designated person, or an empty record.
Dict selected_xunyuan_person(XunyuanFlowHost& host);
// funds × exp × attribute of the record (each 1 when missing), × 3 with a designee, >= 1.
int64_t token_cost(const Dict& settings, bool has_selected_character);
int64_t current_xunyuan_token_cost(XunyuanFlowHost& host);

// A living person of that registry number, or an empty record (negative numbers, missing
// or dead persons).
using PersonLookup = std::function<Dict(int64_t)>;
Dict living_person(const PersonLookup& lookup, int64_t registry_no);
// A normalised deep copy of a draft: the four keys, multipliers as above, a designee
// nobody living answers to set to -1.
Dict normalized_settings_draft(const Dict& draft, const PersonLookup& lookup);
// The four state keys as a draft (the state normalised first).
Dict settings_draft_from_state(XunyuanFlowHost& host);
// Writes a confirmed settings record into the state (normalised the same way) and counts
// the task metric once.
void confirm_xunyuan_settings(XunyuanFlowHost& host, const Dict& settings);

// Progress rewards.
// floor(stage × 8 / 55) of the stage clamped to 0..54, clamped to 0..7.
int xunyuan_progress_realm_index(int sect_stage);
// The funds table at the realm index clamped to 0..7; 0 for a scale outside the table.
int64_t xunyuan_progress_funds_reward_for_realm(std::string_view scale, int realm_index);
int64_t xunyuan_progress_funds_reward(XunyuanFlowHost& host, std::string_view scale);
// A share of one rank's experience at the person's step, at least the realm floor, rounded;
// 0 for an empty person. An unknown scale counts as "small_exp".
int64_t xunyuan_progress_exp_reward(const Dict& person, int64_t rarity, std::string_view scale);
// The realm index of a step: the highest realm whose first step it reached.
int realm_index_of_step(int64_t step);

// The token label: "held/cost" in the compact number form, the held part in the warning
// colour while it is below the cost.
std::string xunyuan_token_cost_text(int64_t held, int64_t cost);
std::string xunyuan_token_cost_rich_text(int64_t held, int64_t cost);
// The largest size from 18 down to 11 at which `width(text, size)` is at most 111; else 11.
int xunyuan_token_label_font_size(const std::string& text,
                                  const std::function<float(const std::string&, int)>& width);

}  // namespace veltmar::xunyuan
