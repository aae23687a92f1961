/*
 * Turns the feature table, read once, and two facts of the state, the month count and the list of
 * presented ids, into lock answers. Rows are found by id or by button path, and one that is not
 * found counts as open. `first_due_feature` and `mark_feature_seen` work as a pair: a feature
 * stays due, and holds time, until it is marked.
 */
#include "tasks/feature_unlock_rules.h"

#include <algorithm>
#include <cstdio>

#include "core/stable_hash.h"
#include "platform/packaged_data.h"

namespace veltmar::tasks {

namespace {

std::vector<FeatureRow> read_table() {
    std::vector<FeatureRow> rows;
    Dict table = platform::packaged_data_table(FEATURE_UNLOCK_TABLE_PATH).as_dict();
    for (const Value& v : table.get_array("features")) {
        Dict r = v.as_dict();
        FeatureRow row;
        row.id = r.get_string("id");
        row.title = r.get_string("title");
        row.path = r.get_string("path");
        row.column = r.get_string("column");
        row.unlock_month = r.get_int("unlock_month", 0);
        row.icon = r.get_string("icon");
        std::string text;
        for (const Value& line : r.get_array("description")) {
            if (!text.empty()) text += "\n";
            text += line.str();
        }
        row.description = text;
        // A row without an id is dropped, since the presented list could not record it.
        if (!row.id.empty()) rows.push_back(std::move(row));
    }
    return rows;
}

// A missing or mistyped list reads as nothing presented, and entries that are not strings are
// passed over.
bool seen_holds(const Dict& state, std::string_view id) {
    Value seen = state.get(FEATURE_UNLOCK_SEEN_KEY);
    if (!seen.is_array()) return false;
    for (const Value& v : seen.as_array())
        if (v.is_string() && v.str() == id) return true;
    return false;
}

}  // namespace

const std::vector<FeatureRow>& feature_rows() {
    // The rows are never changed after this first read, so the pointers the lookups return stay
    // valid.
    static const std::vector<FeatureRow> rows = read_table();
    return rows;
}

const FeatureRow* feature_by_id(std::string_view id) {
    for (const FeatureRow& r : feature_rows())
        if (r.id == id) return &r;
    return nullptr;
}

const FeatureRow* feature_by_path(std::string_view path) {
    for (const FeatureRow& r : feature_rows())
        if (r.path == path) return &r;
    return nullptr;
}

int64_t feature_months(const Dict& state) {
    // Year 2, month 3 gives 2 * 12 + 3 - 1 = 26; year 0, month 1 gives 0.
    return std::max<int64_t>(0, state.get_int("year", 0) * 12 + state.get_int("month", 1) - 1);
}

bool feature_seen(const Dict& state, std::string_view id) {
    return seen_holds(state, id);
}

bool feature_unlocked(const Dict& state, std::string_view id) {
    const FeatureRow* row = feature_by_id(id);
    if (!row) return true;
    // Being presented is enough by itself, so a feature already shown stays unlocked even if its
    // row asks for a later month.
    return seen_holds(state, id) || feature_months(state) >= row->unlock_month;
}

bool feature_path_unlocked(const Dict& state, std::string_view path) {
    const FeatureRow* row = feature_by_path(path);
    if (!row) return true;
    return feature_unlocked(state, row->id) && seen_holds(state, row->id);
}

std::string feature_wait_text(const Dict& state, std::string_view path) {
    const FeatureRow* row = feature_by_path(path);
    if (!row) return "继续修行待开放";
    // With an unlock month of 30 and 26 months passed, 4 remain.
    int64_t remaining = std::max<int64_t>(0, row->unlock_month - feature_months(state));
    if (remaining <= 0) return "新功能即将开放";
    char text[64];
    std::snprintf(text, sizeof text, "再修行%lld个月开放", static_cast<long long>(remaining));
    return text;
}

const FeatureRow* first_due_feature(const Dict& state) {
    for (const FeatureRow& r : feature_rows())
        if (feature_unlocked(state, r.id) && !seen_holds(state, r.id)) return &r;
    return nullptr;
}

void mark_feature_seen(Dict& state, std::string_view id) {
    if (seen_holds(state, id)) return;
    Value current = state.get(FEATURE_UNLOCK_SEEN_KEY);
    Array list = current.is_array() ? current.as_array() : Array();
    if (!current.is_array()) state.set(FEATURE_UNLOCK_SEEN_KEY, Value(list));
    list.push_back(std::string(id));
}

std::string lock_tip_text(const FeatureRow& row, int64_t months) {
    char text[160];
    std::snprintf(text, sizeof text, "%s功能于%lld个月后解锁", row.title.c_str(),
                  static_cast<long long>(std::max<int64_t>(0, row.unlock_month - months)));
    return text;
}

Array all_feature_ids() {
    Array ids;
    for (const FeatureRow& r : feature_rows()) ids.push_back(r.id);
    return ids;
}

int64_t seen_fingerprint(const Dict& state) {
    Value seen = state.get(FEATURE_UNLOCK_SEEN_KEY);
    // No list at all is told apart by a fixed -1; otherwise the order, the ids and the length all
    // enter the result.
    if (!seen.is_array()) return -1;
    std::string joined;
    for (const Value& v : seen.as_array()) {
        joined += v.is_string() ? v.str() : std::string("?");
        joined += '|';
    }
    return stable_hash(joined) * 31 + static_cast<int64_t>(seen.as_array().size());
}

bool FeatureUnlockFlow::blocks_time(const Dict& state) const {
    if (presenting) return true;
    // An empty state would count as month 0 and make any row with unlock month 0 due, so it is let
    // through first.
    if (state.empty()) return false;
    return first_due_feature(state) != nullptr;
}

bool FeatureUnlockFlow::guard(const Dict& state, std::string_view id, int64_t now_ms,
                              std::string& tip) {
    tip.clear();
    if (feature_unlocked(state, id)) return true;
    // The row cannot be null here: an id without a row is unlocked and has already returned.
    const FeatureRow* row = feature_by_id(id);
    std::string key(id);
    // A refusal inside the throttle leaves the tip empty and does not extend the wait. A tip shown
    // at 10000 ms silences that feature until 11900; other features have their own entry.
    auto it = locked_tip_until.find(key);
    if (it != locked_tip_until.end() && now_ms < it->second) return false;
    locked_tip_until[key] = now_ms + LOCK_TIP_THROTTLE_MS;
    tip = lock_tip_text(*row, feature_months(state));
    return false;
}

void FeatureUnlockFlow::reset_progress() {
    presenting = false;
    timer = 0.0;
    locked_tip_until.clear();
    // An empty key matches no real one, so the presenter refreshes again.
    refresh_key = Array();
}

}  // namespace veltmar::tasks
