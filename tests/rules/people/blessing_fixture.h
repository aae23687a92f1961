#pragma once

#include "people/immortal_blessing_rules.h"

namespace veltmar::test {

// A moment well after the blessing's first day, and a state blessed from `start`.
constexpr int64_t BLESSING_T = 1'800'000'000;

inline Dict blessed_from(int64_t start) {
    return Dict{
        {"immortal_blessing_started_at", start},
        {"immortal_blessing_expires_at", start + people::immortal_blessing::DURATION_SECONDS},
        {"immortal_blessing_periods", Array()}};
}

}  // namespace veltmar::test
