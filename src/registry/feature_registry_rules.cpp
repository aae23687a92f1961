/*
 * Admits feature modules to an ordered list and walks that list for the host, calling the
 * functions a module supplies and skipping absent ones. `add` runs `check_feature_module` and then
 * compares the newcomer with the modules already held, so the walks can rely on unique names,
 * singly owned state keys and advance steps that have a function. Registration order is the order
 * of every walk.
 */
#include "registry/feature_module.h"

namespace veltmar {

namespace registry {

// Returns the first fault found. `start_state` is really run here on an empty scratch table, and
// again for each default table built, so it must not count on keys already being there or on
// running once.
std::string check_feature_module(const FeatureModule& module) {
    if (module.name.empty()) return "a feature module has no name";
    const std::string& n = module.name;
    Dict start;
    if (module.start_state) module.start_state(start);
    for (const std::string& key : module.state_keys) {
        if (key.empty()) return n + ": an owned state key is empty";
        bool covered = start.has(key);
        for (const LoadDefault& d : module.load_defaults)
            if (d.key == key) covered = true;
        if (!covered) return n + ": state key '" + key + "' has no start value and no load default";
    }
    for (const LoadDefault& d : module.load_defaults) {
        if (d.key.empty() || !d.make) return n + ": a load default lacks its key or its function";
    }
    // The reverse check: a start key left undeclared would escape the ownership comparison in
    // `add`, which looks only at `state_keys`.
    for (const auto& [key, value] : start) {
        bool owned = false;
        for (const std::string& k : module.state_keys) owned = owned || k == key;
        if (!owned) return n + ": start key '" + key + "' is not among its state keys";
    }
    for (const AdvanceStep& step : module.advance)
        if (!step.run) return n + ": an advance step has no function";
    return {};
}

std::string FeatureRegistry::add(const FeatureModule& module) {
    std::string error = check_feature_module(module);
    if (error.empty() && find(module.name)) error = module.name + ": registered twice";
    if (error.empty()) {
        // The loops do not stop at a clash, so with several the last one found is reported.
        for (const FeatureModule* other : modules_)
            for (const std::string& key : other->state_keys)
                for (const std::string& mine : module.state_keys)
                    if (key == mine)
                        error = module.name + ": state key '" + key + "' belongs to " + other->name;
    }
    if (!error.empty()) {
        errors_.push_back(error);
        return error;
    }
    // Keeps the address, not a copy: the module must outlive the registry and stay where it is.
    modules_.push_back(&module);
    return {};
}

const FeatureModule* FeatureRegistry::find(std::string_view name) const {
    for (const FeatureModule* m : modules_)
        if (m->name == name) return m;
    return nullptr;
}

Dict modules_start_state(const FeatureRegistry& registry, const Dict& base) {
    // The deep copy keeps the modules' writes out of `base`.
    Dict state = base.duplicate(true);
    for (const FeatureModule* m : registry)
        if (m->start_state) m->start_state(state);
    return state;
}

// Steps sharing a point run module by module, and within a module in its own list order. They
// share `advance`, so a later step sees incomes an earlier one added.
void run_advance_point(const FeatureRegistry& registry, Host& host, AdvancePoint point,
                       MonthlyAdvance& advance) {
    for (const FeatureModule* m : registry)
        for (const AdvanceStep& step : m->advance)
            if (step.point == point) step.run(host, advance);
}

bool modules_hold_time(const FeatureRegistry& registry, Host& host) {
    // Stops at the first module that holds time; the ones after it are not asked.
    for (const FeatureModule* m : registry)
        if (m->holds_time && m->holds_time(host)) return true;
    return false;
}

void forget_person(const FeatureRegistry& registry, Host& host, int64_t registry_no) {
    for (const FeatureModule* m : registry)
        if (m->forget_person) m->forget_person(host, registry_no);
}

Value snapshot_selections(const FeatureRegistry& registry, Host& host) {
    Dict out;
    for (const FeatureModule* m : registry)
        if (m->snapshot_selections && m->restore_selections)
            out.set(m->name, m->snapshot_selections(host));
    return Value(out);
}

void restore_selections(const FeatureRegistry& registry, Host& host, const Value& snapshot) {
    if (!snapshot.is_dict()) return;
    const Dict taken = snapshot.as_dict();
    // A module without an entry keeps its current selections. The `has` test also guards the
    // dereference of `find`.
    for (const FeatureModule* m : registry)
        if (m->restore_selections && taken.has(m->name))
            m->restore_selections(host, *taken.find(m->name));
}

// Each module gets its defaults and then its `ensure_loaded` before the next module starts, so
// that function cannot count on defaults of later modules. A key already present is kept and its
// `make` is not called.
void run_load_defaults(const FeatureRegistry& registry, Host& host, Dict& state) {
    for (const FeatureModule* m : registry) {
        for (const LoadDefault& d : m->load_defaults)
            if (!state.has(d.key)) state.set(d.key, d.make(host));
        if (m->ensure_loaded) m->ensure_loaded(host);
    }
}

}  // namespace registry

}  // namespace veltmar
