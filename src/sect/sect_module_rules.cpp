// The sect as a feature module: the department splits record and the roster's derived
// caches.

#include "sect/sect_module_rules.h"

#include "sect/org_chart_rules.h"
#include "sect/roster_rules.h"

namespace veltmar::sect {

registry::FeatureModule sect_module(SectRoster& (*roster_of)(Host&)) {
    registry::FeatureModule m;
    m.name = "sect";
    m.state_keys = {"department_splits"};
    m.load_defaults = {{"department_splits", [](Host&) { return Value(Dict()); }}};
    m.reset_caches = [roster_of](Host& host) {
        SectRoster& roster = roster_of(host);
        roster.monthly_department_cache_enabled = false;
        clear_monthly_person_department_cache(roster);
        roster.roster_seats_kept.clear();
        invalidate_department_post_cache(roster);
    };
    return m;
}

}  // namespace veltmar::sect
