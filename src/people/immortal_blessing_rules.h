#pragma once

// The immortal blessing (仙门赐福): a sect-wide boost of 72 hours earned by one rewarded
// video (claimed in daily/). These rules, below every feature that reads them, are the one
// place every boost is computed: income and experience,
// spirit products and the dividend, market prices and sale values, the free refresh cap,
// the safe box, the loot search and the blessed share of offline time. Every reader asks
// at the moment it computes; nothing is cached. `now` is unix seconds; -1 (the default) is
// the wall clock (the replay clock in seeded headless runs).

#include <cstdint>
#include <utility>
#include <vector>

#include "core/value.h"

namespace veltmar::people::immortal_blessing {

inline constexpr int64_t DURATION_SECONDS = 72 * 60 * 60;
inline constexpr double BONUS_RATE = 0.05;
inline constexpr double PURCHASE_RATE = 0.95;
inline constexpr double SEARCH_SPEED = 1.1;
inline constexpr int EXTRA_REFRESHES = 5;
inline constexpr int EXTRA_SAFE_CELLS = 2;
inline constexpr int DEFAULT_REFRESH_CAP = 10;
inline constexpr int SAFE_CAPACITY_MIN = 4;
inline constexpr int SAFE_CAPACITY_MAX = 12;
// Each second of offline time inside a blessing counts this much.
inline constexpr double OFFLINE_FACTOR = 1.0 + BONUS_RATE;

int64_t now_unix(int64_t now = -1);
// Started at or before now and expiring after it (a missing stamp reads as 0).
bool active(const Dict& state, int64_t now = -1);
int64_t remaining_seconds(const Dict& state, int64_t now = -1);

// base x 1.05, halves away from zero, for a positive base while active; else the base.
int64_t boosted_amount(const Dict& state, int64_t base, int64_t now = -1);
// base x 0.95 the same way and at least 1, for a positive base while active.
int64_t purchase_price(const Dict& state, int64_t base, int64_t now = -1);
int refresh_cap(const Dict& state, int base = DEFAULT_REFRESH_CAP, int64_t now = -1);
// The stored size clamped to 4..12, raised to the relic floor (at most 12), plus 2 while
// active: 4..14.
int safe_capacity(const Dict& state, double relic_floor, int64_t now = -1);
double search_duration(const Dict& state, double base_seconds, int64_t now = -1);

// The blessed spans an offline interval is weighed against: the stored periods, or the one
// span of the current stamps when none is stored. Pairs of (start, end), end exclusive.
std::vector<std::pair<int64_t, int64_t>> offline_spans(const Dict& state);
// The time-weighted mean over [from, to) of 1.05 inside a blessed span and 1 outside it;
// 1 for an empty interval. The offline reward's factor while no relics weigh it.
double offline_blessing_mean(const Dict& state, int64_t from_unix, int64_t to_unix);

}  // namespace veltmar::people::immortal_blessing
