#pragma once

// The recruit feature as the host sees it: its fields on the host (the pending
// candidates, the shown candidate, what the open offer charged) and the worlds its rules
// run in. Registered by the `FEATURE(recruit)` line of the host's list.

#include <cstdint>
#include <string>

#include "core/random.h"
#include "core/value.h"
#include "people/portrait_rules.h"
#include "recruit/recruit_candidate_rules.h"
#include "recruit/recruit_sign_rules.h"

namespace veltmar::shell {
class Host;
}

namespace veltmar {
using shell::Host;
}

namespace veltmar::recruit {

struct RecruitFields {
    // recruit_candidate_cache and recruit_candidate: memory only.
    Dict candidate_cache;
    Dict candidate;
    // What the encounter's offer charged for the candidate shown ({resource: amount}); given
    // back when signing refuses the seat.
    Dict offer_charged;
    bool transition_running = false;
    // The frame of the last accepted reshape press.
    int64_t last_reshape_frame = -1;
    people::PortraitDeck portraits;
    // The dialog's screen layout; without it the dialog is built in code.
    std::string dialog_scene = "scenes/recruit_dialog";
    // The unsaved stream a split shuffles with.
    SeededRandom shuffle;
};

RecruitFields& recruit_fields(Host& host);
CandidateWorld candidate_world(Host& host);
SignWorld sign_world(Host& host);

// Empties the candidate cache and the shown candidate (new game, deleted save, load).
void forget_recruit_candidates(Host& host);

// The open offer is kept in the state ({candidate, charged}), the candidate by handle, so
// a quit or a reload with the dialog open finds the offer its charge paid for.
inline constexpr const char* RECRUIT_PENDING_OFFER_KEY = "recruit_pending_offer";
void remember_pending_offer(Host& host);
void forget_pending_offer(Host& host);

}  // namespace veltmar::recruit
