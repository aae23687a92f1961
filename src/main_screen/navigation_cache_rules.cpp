#include "main_screen/navigation_cache_rules.h"

namespace veltmar::main_screen {

namespace {

void stamp_containers(const Value& v, MapContentStamp& stamp, int depth) {
    if (depth > VALUE_MAX_DEPTH) return;
    if (const Dict* d = v.if_dict()) {
        stamp.containers.emplace_back(d->identity(), d->version());
        for (const auto& [key, value] : *d)
            if (value.is_dict() || value.is_array()) stamp_containers(value, stamp, depth + 1);
    } else if (const Array* a = v.if_array()) {
        stamp.containers.emplace_back(a->identity(), a->version());
        for (const Value& e : *a)
            if (e.is_dict() || e.is_array()) stamp_containers(e, stamp, depth + 1);
    }
}

}  // namespace

MapContentStamp main_map_content_stamp(const sect::SectRoster& r) {
    MapContentStamp stamp;
    for (const Value& v :
         {Value(r.state), Value(r.leader), Value(r.leader_guards), Value(r.members),
          Value(r.department_leaders), Value(r.department_members), Value(r.external_hall_member),
          Value(r.inner_hall_member)})
        stamp_containers(v, stamp, 0);
    stamp.external_hall_unlocked = r.external_hall_unlocked;
    stamp.inner_hall_unlocked = r.inner_hall_unlocked;
    return stamp;
}

bool may_park_main_screen(bool mode_main, int dialog_pause_depth, bool main_screen_valid) {
    return mode_main && dialog_pause_depth == 0 && main_screen_valid;
}

RestoreDecision restore_decision(bool has_parked, bool unchanged) {
    if (!has_parked) return RestoreDecision::NothingParked;
    return unchanged ? RestoreDecision::Reuse : RestoreDecision::Discard;
}

}  // namespace veltmar::main_screen
