/*
 * Keeps the encounter settings valid inside the host's state record and derives token costs,
 * progress rewards and label text from them. Readers normalise the state first and then read it,
 * so a stale multiplier or a designee who has died is repaired on the next access. A dialog works
 * on a separate draft, which reaches the state only on confirmation and is normalised again there.
 * The code writes through the record returned by the host and later reads it back from the host,
 * so that record must be shared and not a private copy. Reward and label functions store nothing.
 */
#include "xunyuan/xunyuan_settings_rules.h"

#include <algorithm>
#include <cmath>

#include "core/number_formatter.h"
#include "people/cultivation_rules.h"
#include "people/person_rules.h"
#include "sect/sect_stage_rules.h"
#include "xunyuan/xunyuan_flow_host.h"
#include "xunyuan/xunyuan_result_rules.h"

namespace veltmar::xunyuan {

// ---------------------------------------------------------------- the flow's host

Dict XunyuanFlowHost::find_person(int64_t registry_no) {
    // Negative numbers mean that nobody is designated, so the roster is not searched for them.
    if (registry_no < 0) return Dict();
    for (const Value& v : roster()) {
        if (!v.is_dict()) continue;
        Dict p = v.as_dict();
        if (p.has("registry_no") && p.get_int("registry_no", -1) == registry_no) return p;
    }
    return Dict();
}

int XunyuanFlowHost::sect_stage() {
    return sect::sect_stage(state());
}

// ---------------------------------------------------------------- multipliers

bool multiplier_allowed(int64_t value) {
    return std::find(ALLOWED_MULTIPLIERS.begin(), ALLOWED_MULTIPLIERS.end(), value) !=
           ALLOWED_MULTIPLIERS.end();
}

int64_t normalized_multiplier(const Value* value) {
    int64_t v = value && value->is_number() ? value->as_int(1) : 1;
    // The cap comes before the membership test, so 25 becomes 10 and not 1. A value between
    // allowed ones is not rounded to a neighbour: 7 becomes 1, as do 0 and negatives.
    v = std::min<int64_t>(10, v);
    return multiplier_allowed(v) ? v : 1;
}

Dict living_person(const PersonLookup& lookup, int64_t registry_no) {
    // Calling an empty std::function throws, so a missing lookup is answered like a missing
    // person.
    if (registry_no < 0 || !lookup) return Dict();
    Dict p = lookup(registry_no);
    if (p.empty() || people::is_person_deceased(p)) return Dict();
    return p;
}

namespace {

// The returned function refers to the host without owning it and must not outlive it; the callers
// here use it at once.
PersonLookup lookup_of(XunyuanFlowHost& host) {
    return [&host](int64_t no) { return host.find_person(no); };
}

int64_t registry_of(const Dict& record) {
    const Value* v = record.find(SELECTED_REGISTRY_KEY);
    return v && v->is_number() ? v->as_int(-1) : -1;
}

}  // namespace

void ensure_xunyuan_settings_state(XunyuanFlowHost& host) {
    Dict state = host.state();
    for (const char* key : SETTING_KEYS) {
        int64_t v = normalized_multiplier(state.find(key));
        // Writes only when something differs. The type test also replaces a number that equals the
        // result but is not stored as an integer, and a missing key reads as 0, which no
        // normalised value can be.
        if (state.get_int(key, 0) != v || !state.get(key).is_int()) state.set(key, v);
    }
    int64_t no = registry_of(state);
    if (no >= 0 && living_person(lookup_of(host), no).empty()) no = -1;
    // Folds other negative numbers, such as -5, into the single value -1.
    if (no < 0) no = -1;
    if (!state.get(SELECTED_REGISTRY_KEY).is_int() || state.get_int(SELECTED_REGISTRY_KEY) != no)
        state.set(SELECTED_REGISTRY_KEY, no);
}

int64_t xunyuan_setting_multiplier(XunyuanFlowHost& host, std::string_view key) {
    Dict state = host.state();
    // Returns before the normalising step, so asking during an automatic encounter leaves the
    // stored settings untouched.
    if (state.get_bool(AUTO_RESOLVING_FLAG, false)) return 1;
    ensure_xunyuan_settings_state(host);
    return std::max<int64_t>(1, state.get_int(key, 1));
}

Dict selected_xunyuan_person(XunyuanFlowHost& host) {
    ensure_xunyuan_settings_state(host);
    return living_person(lookup_of(host), host.state().get_int(SELECTED_REGISTRY_KEY, -1));
}

// Multipliers of 2, 3 and 5 cost 30 tokens, or 90 with a designee. The record is taken as it is,
// without normalising, so the final minimum also covers a product of zero or less.
int64_t token_cost(const Dict& settings, bool has_selected_character) {
    int64_t cost = 1;
    for (const char* key : SETTING_KEYS) cost *= settings.get_int(key, 1);
    if (has_selected_character) cost *= 3;
    return std::max<int64_t>(1, cost);
}

int64_t current_xunyuan_token_cost(XunyuanFlowHost& host) {
    // This lookup normalises the state as a side effect, so it must come before the multipliers
    // are read for the cost. A designee who has died therefore no longer triples it.
    bool designee = !selected_xunyuan_person(host).empty();
    return token_cost(host.state(), designee);
}

// ---------------------------------------------------------------- the draft

Dict normalized_settings_draft(const Dict& draft, const PersonLookup& lookup) {
    // Starting from an empty record drops unknown keys and leaves the caller's draft unchanged.
    Dict out;
    for (const char* key : SETTING_KEYS) out.set(key, normalized_multiplier(draft.find(key)));
    int64_t no = registry_of(draft);
    if (no < 0 || living_person(lookup, no).empty()) no = -1;
    out.set(SELECTED_REGISTRY_KEY, no);
    return out;
}

// Copies plain numbers into a new record, so edits to the draft do not show in the state before
// confirmation.
Dict settings_draft_from_state(XunyuanFlowHost& host) {
    ensure_xunyuan_settings_state(host);
    Dict state = host.state();
    Dict out;
    for (const char* key : SETTING_KEYS) out.set(key, state.get_int(key, 1));
    out.set(SELECTED_REGISTRY_KEY, state.get_int(SELECTED_REGISTRY_KEY, -1));
    return out;
}

void confirm_xunyuan_settings(XunyuanFlowHost& host, const Dict& settings) {
    Dict clean = normalized_settings_draft(settings, lookup_of(host));
    Dict state = host.state();
    // Only the four setting keys can be written here, whatever else the caller's record held. The
    // metric below counts each confirmation, even one that changes nothing.
    for (const auto& e : clean) state.set(e.first, e.second);
    host.increment_task_metric(SETTINGS_SAVED_METRIC, 1);
}

// ---------------------------------------------------------------- progress rewards

namespace {

struct FundsRow {
    std::string_view scale;
    std::array<int64_t, 8> by_realm;
};
// Columns are realm indices 0 to 7, so `medium_reward` at index 3 pays 18000.
constexpr std::array<FundsRow, 4> FUNDS_TABLE = {{
    {"tiny_reward", {300, 600, 1500, 3000, 10000, 25000, 50000, 90000}},
    {"small_reward", {600, 1500, 4000, 9000, 30000, 70000, 130000, 240000}},
    {"medium_reward", {1200, 3000, 8000, 18000, 60000, 140000, 260000, 480000}},
    {"large_reward", {2200, 5500, 15000, 36000, 120000, 280000, 520000, 960000}},
}};

constexpr std::array<double, 6> EXP_RANK_SHARE = {0.02, 0.03, 0.05, 0.08, 0.12, 0.18};

// `multiplier` scales the share of a rank's experience; `floor_base` is the minimum for rarity 1
// in realm 0, before realm and rarity raise it.
struct ExpScale {
    std::string_view scale;
    double multiplier;
    double floor_base;
};
// The second row doubles as the fallback for unknown scales and is picked by position, so
// reordering the rows changes that default.
constexpr std::array<ExpScale, 5> EXP_SCALES = {{
    {"tiny_exp", 0.5, 100},
    {"small_exp", 1.0, 200},
    {"medium_exp", 1.75, 300},
    {"large_exp", 2.75, 400},
    {"huge_exp", 4.0, 500},
}};

}  // namespace

int xunyuan_progress_realm_index(int sect_stage) {
    int stage = std::clamp(sect_stage, 0, sect::SECT_MAX_STAGE);
    // Integer division spreads the stages over eight indices: stage 6 gives 48 / 55 = 0, stage 7
    // gives 56 / 55 = 1, and stage 20 gives 160 / 55 = 2.
    return std::clamp(stage * 8 / 55, 0, 7);
}

int64_t xunyuan_progress_funds_reward_for_realm(std::string_view scale, int realm_index) {
    for (const FundsRow& row : FUNDS_TABLE)
        if (row.scale == scale)
            return std::max<int64_t>(
                1, row.by_realm[static_cast<size_t>(std::clamp(realm_index, 0, 7))]);
    return 0;
}

int64_t xunyuan_progress_funds_reward(XunyuanFlowHost& host, std::string_view scale) {
    return xunyuan_progress_funds_reward_for_realm(scale,
                                                   xunyuan_progress_realm_index(host.sect_stage()));
}

// The last realm whose first step is reached wins, and a step before realm 1 stays at 0.
int realm_index_of_step(int64_t step) {
    int index = 0;
    for (int r = 1; r <= 7; ++r)
        if (step >= people::realm_start_step(r)) index = r;
    return index;
}

// Takes the larger of a share of the rank's experience and a floor that doubles with each realm.
// With 10000 rank experience, rarity 3 and `medium_exp`, the share is 10000 × 0.05 × 1.75 = 875.
// The floor is 300 × 1.4 = 420 in realm 0, so the share wins; in realm 2 it is 1680 and the floor
// wins. Rounding comes last.
int64_t xunyuan_progress_exp_reward(const Dict& person, int64_t rarity, std::string_view scale) {
    if (person.empty()) return 0;
    const int64_t step = people::current_small_level(person);
    const double rank_exp =
        static_cast<double>(std::max<int64_t>(100, people::cultivation_rank_exp_for_step(step)));
    const size_t r = static_cast<size_t>(std::clamp<int64_t>(rarity, 1, 6));
    const ExpScale* s = &EXP_SCALES[1];
    for (const ExpScale& row : EXP_SCALES)
        if (row.scale == scale) s = &row;
    const double raw = rank_exp * EXP_RANK_SHARE[r - 1] * s->multiplier;
    const double floor_factor = 1.0 + static_cast<double>(r - 1) * 0.2;
    const double floor = s->floor_base * std::pow(2.0, realm_index_of_step(step)) * floor_factor;
    return rounded_xunyuan_exp_reward(std::max(raw, floor));
}

// ---------------------------------------------------------------- the token label

std::string xunyuan_token_cost_text(int64_t held, int64_t cost) {
    return NumberFormatter::compact(held) + "/" + NumberFormatter::compact(cost);
}

std::string xunyuan_token_cost_rich_text(int64_t held, int64_t cost) {
    // Compares the exact amounts, not the shortened texts, so the warning can show even when both
    // parts read alike. Holding exactly the cost is enough.
    const char* held_color = held < cost ? TOKEN_INSUFFICIENT_COLOR : TOKEN_TEXT_COLOR;
    return std::string("[center][color=") + held_color + "]" + NumberFormatter::compact(held) +
           "[/color][color=" + TOKEN_TEXT_COLOR + "]/" + NumberFormatter::compact(cost) +
           "[/color][/center]";
}

int xunyuan_token_label_font_size(const std::string& text,
                                  const std::function<float(const std::string&, int)>& width) {
    // 121 less 10 leaves 111 for the text. The sizes tried are 22 and then 21; without a measuring
    // function the first is taken, and text too wide for both still gets 21.
    const float room = TOKEN_LABEL_WIDTH - 10;
    for (int size = TOKEN_LABEL_FONT_SIZE; size >= TOKEN_LABEL_MIN_FONT_SIZE; --size)
        if (!width || width(text, size) <= room) return size;
    return TOKEN_LABEL_MIN_FONT_SIZE;
}

}  // namespace veltmar::xunyuan
