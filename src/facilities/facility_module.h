#pragma once

// The facilities feature as the host sees it: its fields on the host and the service it
// offers other features. Registered by the `FEATURE(facilities)` line of the host's list.

#include <cstdint>
#include <string>
#include <string_view>

#include "facilities/facility_rules.h"

namespace veltmar {
class Host;
}

namespace veltmar::facilities {

// The monthly experience the department facilities give a department's people; the
// people rules reach it through the host.
class FacilityExpService {
  public:
    virtual ~FacilityExpService() = default;
    virtual int64_t department_exp_bonus(std::string_view department) = 0;
};

// The facilities' fields on the host.
struct FacilityFields : FacilityExpService {
    Host* host = nullptr;
    // Experience per hall; emptied with the other derived-progress caches.
    FacilityExpCache exp_cache;
    int64_t department_exp_bonus(std::string_view department) override;
};

FacilityFields& facility_fields(Host& host);

// Marks a sect-home building page as seen (a task metric) and saves; the cave,
// refinement and alchemy pages open here once they exist. False for an unknown page.
bool record_sect_facility_view(Host& host, std::string_view page);

}  // namespace veltmar::facilities
