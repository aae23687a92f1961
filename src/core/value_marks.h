#pragma once

// What a record looked like when something was worked out from it: each of its containers with
// the version it had. While every one still reads that version nothing in the record changed,
// so the result can be handed back without reading the record again. Holding the containers
// keeps their addresses from being reused.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/value.h"

namespace veltmar {

struct ValueMarks {
    std::vector<std::pair<Value, uint64_t>> seen;
    // Past `limit` containers nothing is kept: such a record is read again instead.
    void record(const Value& live, size_t limit);
    // Adds the containers of `live`, a part of a record `depth` levels down, after those kept
    // (a record marked a part at a time): false once `limit` is passed, the record then to be
    // read again (the caller clears `seen`).
    bool add(const Value& live, size_t limit, int depth);
    // `live` is the very record marked, and none of its containers changed since.
    bool hold_for(const Value& live) const;
    // The same for one part of it: the containers `begin` to `end` kept by `add`, the first
    // of them `live`'s own.
    bool hold_range(size_t begin, size_t end, const Value& live) const;
};

}  // namespace veltmar
