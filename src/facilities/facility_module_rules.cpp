#include "facilities/facility_module.h"

#include "shell/feature_module.h"
#include "shell/host.h"

namespace veltmar {

namespace facilities {

int64_t FacilityFields::department_exp_bonus(std::string_view department) {
    return host ? exp_cache.department_exp_bonus(host->state, department) : 0;
}

FacilityFields& facility_fields(Host& host) {
    return host.features.fields<FacilityFields>();
}

bool record_sect_facility_view(Host& host, std::string_view page) {
    const char* metric = page == "caves"     ? "cave_views"
                         : page == "refine"  ? "refine_views"
                         : page == "alchemy" ? "alchemy_views"
                                             : nullptr;
    if (!metric) return false;
    Dict metrics = host.state.get_dict("task_metrics");
    metrics.set(metric, 1);
    host.state.set("task_metrics", Value(metrics));
    shell::save_game(host);
    return true;
}

}  // namespace facilities

namespace features {

const shell::FeatureModule& facilities_module() {
    static const shell::FeatureModule module = [] {
        shell::FeatureModule m;
        m.name = "facilities";
        m.state_keys = {"facilities"};
        m.install = [](Host& host) {
            facilities::FacilityFields& fields = facilities::facility_fields(host);
            fields.host = &host;
            host.features.provide<facilities::FacilityExpService>(fields);
        };
        m.new_game = [](Host& host) {
            host.state.set("facilities", Value(facilities::default_facility_levels()));
        };
        m.load_defaults = {
            {"facilities", [](Host&) { return Value(facilities::default_facility_levels()); }}};
        m.reset_caches = [](Host& host) { facilities::facility_fields(host).exp_cache.clear(); };
        return m;
    }();
    return module;
}

}  // namespace features

}  // namespace veltmar
