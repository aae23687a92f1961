#pragma once

// The immortal blessing's claim: the rewarded video's placement, starting a blessing and the
// dialog's countdown. The boosts it grants are the people's rules
// (`people/immortal_blessing_rules.h`).

#include <cstdint>
#include <string>

#include "core/value.h"
#include "people/immortal_blessing_rules.h"

namespace veltmar::daily::immortal_blessing {

using people::immortal_blessing::DURATION_SECONDS;
inline constexpr const char* PLACEMENT = "immortal_blessing";

// Starts a blessing of 72 hours unless one runs (a clock set back before the last start reads
// as none, so it starts from the device's time); drops the periods that ended at or before
// the last offline claim and appends the new one. False (nothing changed) while active.
bool activate(Dict& state, int64_t now = -1);

// "赐福剩余 %02d时%02d分%02d秒" with the whole hours, minutes and seconds.
std::string countdown_text(int64_t remaining_seconds);

}  // namespace veltmar::daily::immortal_blessing
