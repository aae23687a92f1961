#include "challenge/challenge_module.h"

#include "challenge/tournament_rules.h"
#include "registry/feature_module.h"
#include "shell/host.h"

namespace veltmar {

namespace challenge {

ChallengeFields& challenge_fields(Host& host) {
    return host.features.fields<ChallengeFields>();
}

const registry::FeatureModule& feature_module() {
    static const registry::FeatureModule module = [] {
        registry::FeatureModule m;
        m.name = "challenge";
        // The tournament record is made on first access, never in the start state; a
        // loaded one is migrated at once.
        m.ensure_loaded = [](Host& host) {
            if (host.roster.state.get("tournament").is_dict())
                challenge::TournamentSystem::data(host.roster.state);
        };
        m.reset_caches = [](Host& host) {
            challenge::challenge_fields(host).tournament.reset_progress();
        };
        // A due or running event holds the calendar.
        m.holds_time = [](Host& host) {
            return challenge::challenge_fields(host).tournament.blocks_time(host.roster.state);
        };
        return m;
    }();
    return module;
}

}  // namespace challenge

}  // namespace veltmar
