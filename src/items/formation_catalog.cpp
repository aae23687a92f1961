/*
 * Looks up the fixed formation table, keeps the formations part of a save in a valid shape, and
 * computes levelled bonuses and their texts. The functions that take a mutable state run
 * ensure_formation_state before reading a record, so callers may pass a raw save. Those records
 * live under "formations" by id, beside "active_formation_id" and a flag for a one-time migration.
 * Bonus functions work on the record built by definition_record and a level, without touching the
 * save.
 */
#include "items/formation_catalog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>

#include "core/int_math.h"

namespace veltmar::items {

// Out-of-range tiers move to the nearest end. The index is the tier minus one, so the table must
// stay in tier order without gaps.
const FormationRow& row_for_tier(int64_t tier) {
    int64_t t = std::clamp<int64_t>(tier, 1, FORMATION_COUNT);
    return FORMATION_DEFS[static_cast<size_t>(t - 1)];
}

// The loop variable is a reference, so the returned pointer leads into the table itself and not to
// a copy.
const FormationRow* row_for_id(std::string_view id) {
    for (const FormationRow& row : FORMATION_DEFS)
        if (id == row.id) return &row;
    return nullptr;
}

std::string formation_name_for_tier(int64_t tier) {
    return row_for_tier(tier).name;
}

std::string formation_board_art_path(int64_t tier) {
    // Unlike row_for_tier, a tier above the range falls back to the first picture, not the last.
    if (tier < 1 || tier > FORMATION_COUNT) tier = 1;
    return FORMATION_TEXTURE_PATHS[static_cast<size_t>(tier - 1)];
}

// These keys are read back by name in interpolated_value and bonus_summary, so renaming one here
// silently turns its bonus into 0 or its label into an empty text.
Dict definition_record(const FormationRow& row) {
    return Dict{{"id", row.id},
                {"tier", row.tier},
                {"name", row.name},
                {"member_count", row.member_count},
                {"power_bonus_start", row.power_bonus_start},
                {"power_bonus_end", row.power_bonus_end},
                {"main_stat", row.main_stat},
                {"main_label", row.main_label},
                {"main_start", row.main_start},
                {"main_end", row.main_end},
                {"sub_stat", row.sub_stat},
                {"sub_label", row.sub_label},
                {"sub_start", row.sub_start},
                {"sub_end", row.sub_end}};
}

Array all_formations() {
    Array out;
    for (const FormationRow& row : FORMATION_DEFS) out.push_back(definition_record(row));
    return out;
}

Dict formation_by_id(std::string_view id) {
    const FormationRow* row = row_for_id(id);
    return row ? definition_record(*row) : Dict();
}

namespace {

// A saved member: numbers and numeric texts count; anything else is dropped.
bool member_number(const Value& v, int64_t& out) {
    if (v.is_number() || v.is_bool()) {
        out = v.as_int();
        return true;
    }
    if (v.is_string()) {
        const std::string& text = v.str();
        if (text.empty()) return false;
        char* end = nullptr;
        long long parsed = std::strtoll(text.c_str(), &end, 10);
        // The whole text must be a number: "12" passes, while "12a" stops at the a and is dropped.
        if (!end || *end != '\0') return false;
        out = parsed;
        return true;
    }
    return false;
}

int64_t clamp_level(const Value* v) {
    if (!v) return 1;
    return std::clamp<int64_t>(v->as_int(1), 1, MAX_LEVEL);
}

// Rewrites only these three keys, so others such as "unlocked_by_item" survive. Each value is
// looked up again after the previous set, since a set may move what an earlier pointer led to.
void normalise_entry(Dict& entry, const FormationRow& row) {
    Value* unlocked = entry.find("unlocked");
    entry.set("unlocked", unlocked ? unlocked->truthy() : false);
    entry.set("level", clamp_level(entry.find("level")));
    Value* members = entry.find("members");
    entry.set("members", normalized_members(members ? *members : Value(), row.member_count));
}

}  // namespace

// Keeps the first valid, distinct members in their saved order. With a limit of 2, [3, "3", -1,
// "x", 5] becomes [3, 5]: the repeat, the negative and the text are skipped without using up a
// place.
Array normalized_members(const Value& list, int64_t limit) {
    Array out;
    if (!list.is_array() || limit <= 0) return out;
    std::unordered_set<int64_t> taken;
    for (const Value& v : list.as_array()) {
        if (static_cast<int64_t>(out.size()) >= limit) break;
        int64_t n = 0;
        if (!member_number(v, n) || n < 0 || taken.count(n)) continue;
        taken.insert(n);
        out.push_back(n);
    }
    return out;
}

// The last unlocked row wins, which is the highest only while the table rises by tier. Nothing
// unlocked gives an empty string.
std::string highest_unlocked_id(const Dict& state) {
    Dict formations = state.get_dict("formations");
    std::string best;
    for (const FormationRow& row : FORMATION_DEFS) {
        Dict entry = formations.get_dict(row.id);
        if (entry.get_bool("unlocked")) best = row.id;
    }
    return best;
}

// Repairs the records first, then runs the migration, then settles the active id, because each
// step relies on the one before. Running it again on a repaired state changes nothing.
void ensure_formation_state(Dict& state) {
    Value* f = state.find("formations");
    if (!f || !f->is_dict()) state.set("formations", Dict());
    Dict formations = state.get_dict("formations");
    for (const FormationRow& row : FORMATION_DEFS) {
        Value* v = formations.find(row.id);
        Dict entry = (v && v->is_dict()) ? v->as_dict() : Dict();
        normalise_entry(entry, row);
        formations.set(row.id, entry);
    }
    // Saves from before formations came from items stood with all eight open.
    if (!state.get_bool("formation_item_unlock_migrated")) {
        bool all_open = formations.size() == FORMATION_DEFS.size();
        for (const FormationRow& row : FORMATION_DEFS)
            if (!formations.get_dict(row.id).get_bool("unlocked")) all_open = false;
        if (all_open) {
            for (const FormationRow& row : FORMATION_DEFS) {
                Dict entry = formations.get_dict(row.id);
                // A formation stays open if an item unlocked it, it was levelled or it has
                // members. One at level 1 with no members and no item closes again.
                bool keep = entry.get_bool("unlocked_by_item") || entry.get_int("level", 1) > 1 ||
                            !entry.get_array("members").empty();
                // The entry is not stored back, so this relies on get_dict returning a handle to
                // the saved record.
                entry.set("unlocked", keep);
            }
        }
        // Set even when nothing was closed, so the check runs once per save.
        state.set("formation_item_unlock_migrated", true);
    }
    std::string active = state.get_string("active_formation_id");
    if (!row_for_id(active)) active = DEFAULT_FORMATION_ID;
    // A locked choice moves to the highest open formation. With none open it stays, so the active
    // formation can be a locked one, as in a new save.
    if (!formations.get_dict(active).get_bool("unlocked")) {
        std::string highest = highest_unlocked_id(state);
        if (!highest.empty()) active = highest;
    }
    state.set("active_formation_id", active);
}

Dict formation_state(Dict& state, std::string_view id) {
    ensure_formation_state(state);
    if (!row_for_id(id)) return Dict();
    return state.get_dict("formations").get_dict(id);
}

bool is_unlocked(Dict& state, std::string_view id) {
    // An unknown id is answered without touching the state; a known one normalises it as a side
    // effect.
    if (!row_for_id(id)) return false;
    return formation_state(state, id).get_bool("unlocked");
}

// Opens the formation and returns its definition, or an empty record for an unknown id. Level and
// members already saved are kept within their limits.
Dict unlock_formation(Dict& state, std::string_view id) {
    ensure_formation_state(state);
    const FormationRow* row = row_for_id(id);
    if (!row) return Dict();
    Dict entry = state.get_dict("formations").get_dict(id);
    entry.set("unlocked", true);
    entry.set("unlocked_by_item", true);
    entry.set("level", std::max<int64_t>(1, entry.get_int("level", 1)));
    entry.set("members", normalized_members(entry.get("members"), row->member_count));
    std::string active = state.get_string("active_formation_id");
    const FormationRow* active_row = row_for_id(active);
    // The new formation becomes active unless the current one is open and of a higher tier: with
    // tier 5 active, unlocking tier 3 changes nothing, while tier 6 takes over.
    bool take = !active_row ||
                !state.get_dict("formations").get_dict(active).get_bool("unlocked") ||
                row->tier >= active_row->tier;
    if (take) state.set("active_formation_id", std::string(id));
    return definition_record(*row);
}

std::string active_formation_id(Dict& state) {
    ensure_formation_state(state);
    return state.get_string("active_formation_id");
}

Dict active_formation(Dict& state) {
    return formation_by_id(active_formation_id(state));
}

Array formation_piece_id_array(std::string_view id) {
    Array out;
    const FormationRow* row = row_for_id(id);
    if (!row) return out;
    for (const char* suffix : PIECE_SUFFIX_IDS) {
        char buf[48];
        // The tier is padded to two digits, so tier 3 gives ids starting with formation_03_.
        std::snprintf(buf, sizeof buf, "formation_%02d_%s", row->tier, suffix);
        out.push_back(std::string(buf));
    }
    return out;
}

// Runs from 0 at level 1 to 1 at MAX_LEVEL, which must therefore be above 1.
double level_ratio(int64_t level) {
    int64_t l = std::clamp<int64_t>(level, 1, MAX_LEVEL);
    return static_cast<double>(l - 1) / static_cast<double>(MAX_LEVEL - 1);
}

// A straight line between the two ends: from 0.10 to 0.30, a ratio of 0.5 gives 0.20. Missing keys
// count as 0, so an empty definition gives no bonus and a power multiplier of 1.0.
double interpolated_value(const Dict& definition, std::string_view start_key,
                          std::string_view end_key, int64_t level) {
    double start = definition.get_float(start_key, 0.0);
    double end = definition.get_float(end_key, 0.0);
    return start + (end - start) * level_ratio(level);
}

double main_bonus_value(const Dict& definition, int64_t level) {
    return interpolated_value(definition, "main_start", "main_end", level);
}

double sub_bonus_value(const Dict& definition, int64_t level) {
    return interpolated_value(definition, "sub_start", "sub_end", level);
}

double power_bonus(const Dict& definition, int64_t level) {
    return interpolated_value(definition, "power_bonus_start", "power_bonus_end", level);
}

double power_multiplier(const Dict& definition, int64_t level) {
    return 1.0 + power_bonus(definition, level);
}

// The next level costs as many stones as the current level, 4 at level 4, and at least 1. Zero
// means the top level is reached.
int64_t upgrade_stone_cost(const Dict& /*definition*/, int64_t current_level) {
    if (current_level >= MAX_LEVEL) return 0;
    return std::max<int64_t>(1, current_level);
}

std::string format_percent(double fraction) {
    double p = fraction * 100.0;
    int64_t whole = round_to_int(p);
    char buf[48];
    // Values within 0.01 of a whole percent drop the decimal: 0.05 gives 5%, 0.125 gives 12.5%,
    // and 0.1202 is just too far off and gives 12.0%.
    if (std::fabs(p - static_cast<double>(whole)) <= 0.01) {
        std::snprintf(buf, sizeof buf, "%lld%%", static_cast<long long>(whole));
        return buf;
    }
    double snapped = std::floor(p / 0.1 + 0.5) * 0.1;
    std::snprintf(buf, sizeof buf, "%.1f%%", snapped);
    return buf;
}

std::string bonus_summary(const Dict& definition, int64_t level) {
    if (definition.empty()) return "";
    return definition.get_string("main_label") + " +" +
           format_percent(main_bonus_value(definition, level)) + " / " +
           definition.get_string("sub_label") + " +" +
           format_percent(sub_bonus_value(definition, level));
}

}  // namespace veltmar::items
