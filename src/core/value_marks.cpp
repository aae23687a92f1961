/*
 * Walks a record's containers depth first, keeping each with its version, and later compares those
 * versions with the current ones to tell whether the record changed.
 */
#include "core/value_marks.h"

namespace veltmar {

namespace {

uint64_t version_of(const Value& v) {
    if (const Dict* d = v.if_dict()) return d->version();
    if (const Array* a = v.if_array()) return a->version();
    return 0;
}

// A parent goes in before its children, so the first entry is the record's own container, which
// hold_range checks. The limit is tested before adding: with limit 3 a fourth container gives
// false, and the three entries stay in `seen`.
bool mark(const Value& v, std::vector<std::pair<Value, uint64_t>>& seen, size_t limit, int depth) {
    const Dict* d = v.if_dict();
    const Array* a = v.if_array();
    if (!d && !a) return true;
    if (depth > VALUE_MAX_DEPTH || seen.size() >= limit) return false;
    seen.emplace_back(v, version_of(v));
    if (d) {
        for (const auto& [k, child] : *d)
            if (!mark(child, seen, limit, depth + 1)) return false;
    } else {
        for (const Value& child : *a)
            if (!mark(child, seen, limit, depth + 1)) return false;
    }
    return true;
}

}  // namespace

void ValueMarks::record(const Value& live, size_t limit) {
    seen.clear();
    if (!mark(live, seen, limit, 0)) seen.clear();
}

bool ValueMarks::add(const Value& live, size_t limit, int depth) {
    return mark(live, seen, limit, depth);
}

bool ValueMarks::hold_for(const Value& live) const {
    return hold_range(0, seen.size(), live);
}

// An empty range holds for nothing, so after a record() that gave up, or one given a plain value,
// the answer is false.
bool ValueMarks::hold_range(size_t begin, size_t end, const Value& live) const {
    if (begin >= end || end > seen.size() || !same(seen[begin].first, live)) return false;
    for (size_t i = begin; i < end; ++i)
        if (version_of(seen[i].first) != seen[i].second) return false;
    return true;
}

}  // namespace veltmar
