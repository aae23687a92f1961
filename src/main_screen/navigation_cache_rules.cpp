/*
 * Records which containers a sect roster reaches, with their change counts, and later tells
 * whether the roster still matches that record. Taking a stamp walks the containers once and
 * leaves them watched; the comparison trusts the watch counts where they stand still and walks
 * again otherwise. Both walks must visit in the same order, so they share one list of roots and
 * one walker. The parking and restoring decisions at the end depend on their arguments alone.
 */
#include "main_screen/navigation_cache_rules.h"

#include <algorithm>

namespace veltmar::main_screen {

namespace {

// Each container of the roster in walk order, till `visit` says stop; false when it did.
template <typename Visit>
bool walk_containers(const Value& v, Visit& visit, int depth) {
    // Containers nested past the limit are passed over and the walk still counts as complete, so a
    // stamp and a later comparison stop at the same depth.
    if (depth > VALUE_MAX_DEPTH) return true;
    if (const Dict* d = v.if_dict()) {
        if (!visit(*d)) return false;
        for (const auto& [key, value] : *d)
            if ((value.is_dict() || value.is_array()) && !walk_containers(value, visit, depth + 1))
                return false;
    } else if (const Array* a = v.if_array()) {
        if (!visit(*a)) return false;
        for (const Value& e : *a)
            if ((e.is_dict() || e.is_array()) && !walk_containers(e, visit, depth + 1))
                return false;
    }
    return true;
}

// The order is part of the stamp: entries are compared by position, so moving a root here changes
// what every walk yields.
std::vector<Value> roster_roots(const sect::SectRoster& r) {
    return {Value(r.state),
            Value(r.leader),
            Value(r.leader_guards),
            Value(r.members),
            Value(r.department_leaders),
            Value(r.department_members),
            Value(r.external_hall_member),
            Value(r.inner_hall_member)};
}

std::vector<const void*> root_identities(const sect::SectRoster& r) {
    std::vector<const void*> out;
    for (const Value& v : roster_roots(r)) {
        if (const Dict* d = v.if_dict()) out.push_back(d->identity());
        if (const Array* a = v.if_array()) out.push_back(a->identity());
    }
    return out;
}

template <typename Visit>
bool walk_roster(const sect::SectRoster& r, Visit&& visit) {
    for (const Value& v : roster_roots(r))
        if (!walk_containers(v, visit, 0)) return false;
    return true;
}

}  // namespace

MapContentStamp main_map_content_stamp(const sect::SectRoster& r) {
    MapContentStamp stamp;
    std::vector<uint32_t> slots;
    walk_roster(r, [&](const auto& c) {
        stamp.containers.emplace_back(c.identity(), c.version());
        c.watch(WATCH_YIELDING);
        // A container already watched by another slot keeps it, so that slot's count has to be
        // recorded too.
        if (const uint32_t slot = c.watcher(); slot != WATCH_YIELDING) slots.push_back(slot);
        return true;
    });
    // Added once here instead of once per container. It also means a taken stamp has at least one
    // watch, while a default-built one has none and falls through to the walk.
    slots.push_back(WATCH_YIELDING);
    std::sort(slots.begin(), slots.end());
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
    // Taken once all are marked and read: they are current.
    for (uint32_t slot : slots) stamp.watches.emplace_back(slot, watch_count(slot));
    stamp.roots = root_identities(r);
    stamp.external_hall_unlocked = r.external_hall_unlocked;
    stamp.inner_hall_unlocked = r.inner_hall_unlocked;
    return stamp;
}

bool map_content_unchanged(const MapContentStamp& stamp, const sect::SectRoster& r) {
    // The flags are plain booleans outside the containers, so no watch count would show a change
    // in them.
    if (stamp.external_hall_unlocked != r.external_hall_unlocked ||
        stamp.inner_hall_unlocked != r.inner_hall_unlocked)
        return false;
    // A container that left the roster or joined it moved the version of the one that held
    // it; a change under any watcher moved its count.
    if (!stamp.watches.empty() && stamp.roots == root_identities(r) &&
        std::all_of(stamp.watches.begin(), stamp.watches.end(),
                    [](const auto& w) { return watch_count(w.first) == w.second; }))
        return true;
    // A moved count is not taken as proof of a difference; the walk decides, entry by entry.
    size_t i = 0;
    const bool same = walk_roster(r, [&](const auto& c) {
        if (i >= stamp.containers.size() ||
            stamp.containers[i] != std::pair<const void*, uint64_t>(c.identity(), c.version()))
            return false;
        ++i;
        return true;
    });
    // The count catches a roster that ran out early: five stamped containers against four matching
    // ones leave i at 4, which is a change.
    return same && i == stamp.containers.size();
}

bool may_park_main_screen(bool mode_main, int dialog_pause_depth, bool main_screen_valid) {
    return mode_main && dialog_pause_depth == 0 && main_screen_valid;
}

RestoreDecision restore_decision(bool has_parked, bool unchanged) {
    if (!has_parked) return RestoreDecision::NothingParked;
    return unchanged ? RestoreDecision::Reuse : RestoreDecision::Discard;
}

}  // namespace veltmar::main_screen
