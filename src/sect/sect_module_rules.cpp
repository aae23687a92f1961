// The sect as a feature module: the department splits record and the roster's derived
// caches.

#include "sect/org_chart_rules.h"
#include "sect/roster_rules.h"
#include "shell/feature_module.h"
#include "shell/host.h"

namespace veltmar::features {

const shell::FeatureModule& sect_module() {
    static const shell::FeatureModule module = [] {
        shell::FeatureModule m;
        m.name = "sect";
        m.state_keys = {"department_splits"};
        m.load_defaults = {{"department_splits", [](Host&) { return Value(Dict()); }}};
        m.reset_caches = [](Host& host) {
            host.roster.monthly_department_cache_enabled = false;
            sect::clear_monthly_person_department_cache(host.roster);
            host.roster.roster_seats_kept.clear();
            sect::invalidate_department_post_cache(host.roster);
        };
        return m;
    }();
    return module;
}

}  // namespace veltmar::features
