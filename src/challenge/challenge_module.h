#pragma once

// The sect challenge and tournament feature as the host sees it: the tournament flow's
// in-memory fields on the host. Registered by the `challenge` line of the host's list.

#include "challenge/tournament_flow_rules.h"

namespace veltmar::shell {
class Host;
}

namespace veltmar {
using shell::Host;
}

namespace veltmar::challenge {

struct ChallengeFields {
    TournamentFlow tournament;
};

ChallengeFields& challenge_fields(Host& host);

}  // namespace veltmar::challenge
