#pragma once

// The facilities feature as the host sees it: its fields on the host and the service it
// offers other features. Registered by the `FEATURE(facilities)` line of the host's list.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/value.h"
#include "facilities/facility_rules.h"
#include "facilities/warehouse_rules.h"
#include "people/people_services.h"

namespace veltmar::shell {
class Host;
}

namespace veltmar {
using shell::Host;
}

namespace veltmar::facilities {

// What other features read of the facilities: the people's hall bonuses and the refinement
// stars.
class FacilityService : public people::HallBonuses {
  public:
    // A person's refinement stars on one equipment kind (0 for an empty person), and what
    // that many stars add to the kind's main value.
    virtual int refinement_stars(const Dict& person, std::string_view kind) = 0;
    virtual double refinement_value(std::string_view kind, int stars) = 0;
};

// The facilities' fields on the host.
struct FacilityFields : FacilityService {
    Host* host = nullptr;
    // Experience per hall; emptied with the other derived-progress caches.
    FacilityExpCache department_exp_bonus_cache;
    WarehouseBonusCache warehouse_cache;
    // Real seconds since the last facility tick of the frame clock.
    double tick_elapsed = 0.0;
    // The wall clock in whole Unix seconds; tests set their own.
    std::function<int64_t()> now_unix;
    // The frame clock's running milliseconds (monotonic, and the same in a replay), and
    // its time of the last accepted department facility upgrade.
    double frame_msec = 0.0;
    int64_t last_upgrade_msec = -1000;

    int64_t department_exp_bonus(std::string_view department) override;
    int64_t warehouse_comprehension_bonus(const Dict& person) override;
    double cave_multiplier(const Dict& person) override;
    double cave_monthly_multiplier(const Dict& person, double month_seconds) override;
    Dict cave_seat(const Dict& person) override;
    Dict refinement_bonuses(const Dict& person) override;
    int refinement_stars(const Dict& person, std::string_view kind) override;
    double refinement_value(std::string_view kind, int stars) override;
};

FacilityFields& facility_fields(Host& host);
int64_t facility_now(Host& host);

// Marks a sect-home building page as seen (a task metric) and saves; the cave,
// refinement and alchemy pages open here once they exist. False for an unknown page.
bool record_sect_facility_view(Host& host, std::string_view page);

// The host's calls into the facility rules, with its roster, month timer and clock.
bool sync_facility_roster(Host& host);
void facility_checkpoint(Host& host, double month_seconds = -1.0);
bool facility_tick(Host& host);
// The once-a-second step of the frame clock: roster, credit when a cave job ended, the
// real-time jobs, and a save when something changed. True when it ran.
bool facility_second(Host& host, double delta);
// Raises a warehouse card for the host's roster and empties the bonus cache.
bool upgrade_warehouse_card(Host& host, std::string_view id);

}  // namespace veltmar::facilities
