/*
 * Applies the effects of a timed blessing, read from start and expiry times in the state, to
 * amounts, prices, capacities and durations. Most functions ask active() and return their base
 * value unchanged when it says no. The offline mean instead weighs a whole past time window
 * against the recorded blessing periods.
 */
#include "people/immortal_blessing_rules.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/clock.h"

namespace veltmar::people::immortal_blessing {

// -1 stands for the current time; any other value is used as given.
int64_t now_unix(int64_t now) {
    return now == -1 ? platform::unix_time() : now;
}

// The start second counts and the expiry second does not. With both keys missing, the expiry of 0
// makes any positive time inactive.
bool active(const Dict& state, int64_t now) {
    const int64_t t = now_unix(now);
    return state.get_int("immortal_blessing_started_at", 0) <= t &&
           state.get_int("immortal_blessing_expires_at", 0) > t;
}

int64_t remaining_seconds(const Dict& state, int64_t now) {
    const int64_t t = now_unix(now);
    // Passes the resolved time on, so the check and the subtraction use the same instant.
    if (!active(state, t)) return 0;
    return std::max<int64_t>(0, state.get_int("immortal_blessing_expires_at", 0) - t);
}

int64_t boosted_amount(const Dict& state, int64_t base, int64_t now) {
    if (base > 0 && active(state, now))
        return std::llround(static_cast<double>(base) * (1.0 + BONUS_RATE));
    return base;
}

int64_t purchase_price(const Dict& state, int64_t base, int64_t now) {
    if (base > 0 && active(state, now))
        return std::max<int64_t>(1, std::llround(static_cast<double>(base) * PURCHASE_RATE));
    // Zero and negative prices stay as they are; the minimum of 1 applies only to discounted
    // positive prices.
    return base;
}

int refresh_cap(const Dict& state, int base, int64_t now) {
    return active(state, now) ? base + EXTRA_REFRESHES : base;
}

int safe_capacity(const Dict& state, double relic_floor, int64_t now) {
    int64_t cap = std::clamp<int64_t>(state.get_int("xuhai_safe_capacity", SAFE_CAPACITY_MIN),
                                      SAFE_CAPACITY_MIN, SAFE_CAPACITY_MAX);
    // The relic floor can raise the capacity but not beyond the maximum. The blessing's cells are
    // added afterwards, so an active blessing may exceed that maximum.
    if (std::isfinite(relic_floor) && relic_floor > static_cast<double>(cap))
        cap = std::min<int64_t>(SAFE_CAPACITY_MAX, static_cast<int64_t>(relic_floor));
    if (active(state, now)) cap += EXTRA_SAFE_CELLS;
    return static_cast<int>(cap);
}

double search_duration(const Dict& state, double base_seconds, int64_t now) {
    return active(state, now) ? base_seconds / SEARCH_SPEED : base_seconds;
}

std::vector<std::pair<int64_t, int64_t>> offline_spans(const Dict& state) {
    std::vector<std::pair<int64_t, int64_t>> spans;
    for (const Value& v : state.get_array("immortal_blessing_periods"))
        if (v.is_dict())
            spans.emplace_back(v.as_dict().get_int("start", 0), v.as_dict().get_int("end", 0));
    // Without recorded periods the current start and expiry serve as the only span.
    if (spans.empty())
        spans.emplace_back(state.get_int("immortal_blessing_started_at", 0),
                           state.get_int("immortal_blessing_expires_at", 0));
    return spans;
}

// Time-weighted mean factor of the window. For 0 to 100 with a blessing from 20 to 70, the cuts
// are 0, 20, 70, 100: 50 seconds count with OFFLINE_FACTOR and 50 with 1.0.
double offline_blessing_mean(const Dict& state, int64_t from_unix, int64_t to_unix) {
    if (to_unix <= from_unix) return 1.0;
    const auto spans = offline_spans(state);
    std::vector<int64_t> cuts{from_unix, to_unix};
    for (const auto& [start, end] : spans) {
        if (start > from_unix && start < to_unix) cuts.push_back(start);
        if (end > from_unix && end < to_unix) cuts.push_back(end);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    double sum = 0.0;
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        const int64_t a = cuts[i];
        bool blessed = false;
        // No span begins or ends inside a piece, so testing its start settles the whole piece.
        // Overlapping spans count once.
        for (const auto& [start, end] : spans)
            if (start <= a && a < end) blessed = true;
        sum += static_cast<double>(cuts[i + 1] - a) * (blessed ? OFFLINE_FACTOR : 1.0);
    }
    return sum / static_cast<double>(to_unix - from_unix);
}

}  // namespace veltmar::people::immortal_blessing
