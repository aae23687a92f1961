// The people as a feature module: the copy-text migration of a save, the leader's
// longevity, and each person's personality, trait names, spirit roots and level-scaled
// stats after a load; the people's derived caches.

#include "people/copy_revision_rules.h"
#include "people/lifespan_rules.h"
#include "people/person_rules.h"
#include "people/personality_rules.h"
#include "people/talent_catalog.h"
#include "shell/feature_module.h"
#include "shell/host.h"

namespace veltmar::features {

const shell::FeatureModule& people_module() {
    static const shell::FeatureModule module = [] {
        shell::FeatureModule m;
        m.name = "people";
        m.migrate_payload = [](Host&, Dict& payload) { people::rewrite_tree(Value(payload)); };
        m.ensure_loaded = [](Host& host) {
            if (!host.roster.leader.empty())
                people::ensure_leader_longevity(host.roster.leader, &host.people_host);
        };
        m.load_person = [](Host&, Dict& person) {
            people::ensure_personality(person);
            people::apply_legacy_trait_renames(person);
        };
        m.load_living_person = [](Host& host, Dict& person) {
            people::migrate_person_spirit_root_balance(person, &host.people_host);
            people::sync_level_scaled_stats(person, &host.people_host);
        };
        m.reset_caches = [](Host& host) {
            host.people_caches.normalized_equipment_bonus_cache.clear();
            host.people_caches.monthly_department_cache_enabled = false;
            host.people_caches.clear_monthly();
        };
        return m;
    }();
    return module;
}

}  // namespace veltmar::features
