// The people as a feature module: the copy-text migration of a save, the leader's
// longevity, and each person's personality, trait names, spirit roots and level-scaled
// stats after a load; the people's derived caches.

#include "people/people_module_rules.h"

#include "people/copy_revision_rules.h"
#include "people/lifespan_rules.h"
#include "people/person_rules.h"
#include "people/person_view_rules.h"
#include "people/personality_rules.h"
#include "people/talent_catalog.h"

namespace veltmar::people {

namespace {
constexpr size_t PERSON_VIEWS_WARMED_PER_FRAME = 200;
}

registry::FeatureModule people_module(PeopleHost& (*people_of)(Host&),
                                      bool (*quiet_frame)(const Host&, double delta)) {
    registry::FeatureModule m;
    m.name = "people";
    m.migrate_payload = [](Host&, Dict& payload) { rewrite_tree(Value(payload)); };
    m.ensure_loaded = [people_of](Host& host) {
        PeopleHost& people = people_of(host);
        const Dict leader = people.leader();
        if (!leader.empty()) ensure_leader_longevity(leader, &people);
    };
    m.load_person = [](Host&, Dict& person) {
        ensure_personality(person);
        apply_legacy_trait_renames(person);
    };
    m.load_living_person = [people_of](Host& host, Dict& person) {
        migrate_person_spirit_root_balance(person, &people_of(host));
        sync_level_scaled_stats(person, &people_of(host));
    };
    // The month's views read ahead in quiet frames, so the first month after a load does not
    // read 2,000 records in its own frame (a few hundred a frame take well under a ms).
    m.frame_tick = [people_of, quiet_frame](Host& host, double delta) {
        if (quiet_frame(host, delta))
            warm_person_views(people_of(host), PERSON_VIEWS_WARMED_PER_FRAME);
    };
    m.reset_caches = [people_of](Host& host) {
        PeopleCaches& caches = people_of(host).caches();
        caches.normalized_equipment_bonus_cache.clear();
        caches.monthly_department_cache_enabled = false;
        caches.clear_monthly();
    };
    return m;
}

}  // namespace veltmar::people
