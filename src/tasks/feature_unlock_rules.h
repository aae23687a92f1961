#pragma once

// The fifteen main-screen features that open as game months pass: the table
// (assets/data/feature_unlocks.json), the month count, the questions every entry point asks
// and the record of the flow that presents them. A feature is unlocked once its month is
// reached (or it was presented), open once presented, and due in between: its entries let
// the player in, its button still looks locked and world time stands still.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/value.h"

namespace veltmar::tasks {

inline constexpr const char* FEATURE_UNLOCK_TABLE_PATH = "data/feature_unlocks.json";
inline constexpr const char* FEATURE_UNLOCK_SEEN_KEY = "feature_unlock_seen";
inline constexpr int64_t LOCK_TIP_THROTTLE_MS = 1900;
inline constexpr const char* LOCK_TIP_COLOUR = "#3b2b1c";
inline constexpr double FEATURE_UNLOCK_TICK_SECONDS = 0.1;
inline constexpr const char* FEATURE_LOCK_ART = "美术素材/UI控件/主界面/图标锁.png";

struct FeatureRow {
    std::string id;
    std::string title;
    // The entry button's path inside the main screen.
    std::string path;
    // "left", "right" or "bottom".
    std::string column;
    int64_t unlock_month = 0;
    // Its HUD picture (an interface texture key or a packaged path), for a page shown while
    // the button itself is missing.
    std::string icon;
    // Two lines joined by a line break.
    std::string description;
};

// The table in its fixed order; empty when the data file is missing.
const std::vector<FeatureRow>& feature_rows();
const FeatureRow* feature_by_id(std::string_view id);
const FeatureRow* feature_by_path(std::string_view path);

// max(0, year x 12 + month - 1).
int64_t feature_months(const Dict& state);
bool feature_seen(const Dict& state, std::string_view id);
// An id no row names is unlocked.
bool feature_unlocked(const Dict& state, std::string_view id);
// Unlocked and presented; a path no row names is open.
bool feature_path_unlocked(const Dict& state, std::string_view path);
// "再修行%d个月开放", "新功能即将开放" once due, "继续修行待开放" for a path of no feature.
std::string feature_wait_text(const Dict& state, std::string_view path);
// The first row, in table order, that is unlocked and not yet presented; null when none.
const FeatureRow* first_due_feature(const Dict& state);
// Appends the id to the presented list (once).
void mark_feature_seen(Dict& state, std::string_view id);
// "%s功能于%d个月后解锁" for a row at this month count.
std::string lock_tip_text(const FeatureRow& row, int64_t months);
// Every feature's id, in table order (the presented list of a sect that has met them all).
Array all_feature_ids();
// A fingerprint of the presented list that changes with it.
int64_t seen_fingerprint(const Dict& state);

// The flow's own record: nothing here is saved.
struct FeatureUnlockFlow {
    bool presenting = false;
    double timer = 0.0;
    // Feature id -> the monotonic millisecond before which its lock tip stays silent.
    std::unordered_map<std::string, int64_t> locked_tip_until;
    // The main screen's identity, the month count and the presented list's fingerprint.
    Array refresh_key;

    // While a feature is due or being presented.
    bool blocks_time(const Dict& state) const;
    // `unlocked`; when refused, the tip to show now (empty inside the throttle).
    bool guard(const Dict& state, std::string_view id, int64_t now_ms, std::string& tip);
    void reset_progress();
};

}  // namespace veltmar::tasks
