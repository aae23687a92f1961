/*
 * Starts a blessing by writing its start, end and period into the state, and formats the time
 * left.
 */
#include "daily/immortal_blessing_rules.h"

#include <algorithm>
#include <cstdio>

namespace veltmar::daily::immortal_blessing {

using people::immortal_blessing::active;
using people::immortal_blessing::now_unix;

bool activate(Dict& state, int64_t now) {
    const int64_t t = now_unix(now);
    if (active(state, t)) return false;
    state.set("immortal_blessing_started_at", t);
    state.set("immortal_blessing_expires_at", t + DURATION_SECONDS);
    // A period that ended at or before the last offline claim can never count again.
    const int64_t last =
        state.has("last_offline_reward_unix") ? state.get_int("last_offline_reward_unix", 0) : t;
    // The new period is appended to those that still reach past the last offline claim; with no
    // such claim on record, the cut is the present moment.
    Array kept;
    for (const Value& v : state.get_array("immortal_blessing_periods"))
        if (v.is_dict() && v.as_dict().get_int("end", 0) > last) kept.push_back(v);
    kept.push_back(Dict{{"start", t}, {"end", t + DURATION_SECONDS}});
    state.set("immortal_blessing_periods", kept);
    return true;
}

std::string countdown_text(int64_t remaining) {
    const long long left = std::max<int64_t>(0, remaining);
    // For 93784 seconds this gives 26, 03 and 04; hours are not wrapped into days, and a negative
    // rest shows as zeros.
    char text[64];
    std::snprintf(text, sizeof text, "赐福剩余 %02lld时%02lld分%02lld秒", left / 3600,
                  left / 60 % 60, left % 60);
    return text;
}

}  // namespace veltmar::daily::immortal_blessing
