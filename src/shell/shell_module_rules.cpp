// The shell's own steps as a feature module: the records of the features still to come
// that the shell keeps for them (the warehouse levels, the spirit products, the expedition
// attempts and highest realm).

#include "people/cultivation_rules.h"
#include "registry/feature_module.h"
#include "shell/game_state_rules.h"
#include "shell/host.h"

namespace veltmar::shell {

const registry::FeatureModule& feature_module() {
    static const registry::FeatureModule module = [] {
        registry::FeatureModule m;
        m.name = "shell";
        m.state_keys = {"warehouse"};
        m.load_defaults = {
            {"warehouse", [](Host&) { return Value(shell::default_warehouse_levels()); }}};
        m.ensure_loaded = [](Host& host) {
            shell::ensure_spirit_products(host.roster.state);
            shell::ensure_xuhai_attempt_state(host.roster.state);
        };
        m.load_person = [](Host& host, Dict& person) {
            const int64_t realm =
                people::cultivation_indices_from_step(people::current_small_level(person)).realm;
            if (realm > host.roster.state.get_int("xuhai_highest_realm_reached", 0))
                host.roster.state.set("xuhai_highest_realm_reached", realm);
        };
        m.advance = {{registry::AdvancePoint::YEAR_TURN, [](Host& host, registry::MonthlyAdvance&) {
                          shell::grant_xuhai_attempts_through_year(
                              host.roster.state, host.roster.state.get_int("year", 0));
                      }}};
        return m;
    }();
    return module;
}

}  // namespace veltmar::shell
