#pragma once

// For the record readers only: an array whose items were made in `parts` consecutive shares
// of about equal count, each share's records allocated on a thread of its own. Releasing
// such an array splits the same way, so no two releasing threads free into one allocator
// arena. A hint only: the array behaves the same with or without it.

#include "core/value.h"

namespace veltmar {

struct ArrayParts {
    static void made_in(Array& a, unsigned parts);
};

// For the makers of many dicts at once (the record readers, the month's gain lines): the
// blocks of the dicts one maker makes, carved in turn from large chunks instead of one
// allocation each. A chunk is given back once the last dict carved from it is gone
// (whichever thread lets it go), so a loaded record frees in a few large blocks; until then
// a chunk keeps the room of its dicts already gone. A dict too large for a chunk, and every
// dict made otherwise, has a block of its own. One slab serves one thread at a time.
class DictSlab {
  public:
    DictSlab() = default;
    DictSlab(const DictSlab&) = delete;
    DictSlab& operator=(const DictSlab&) = delete;
    ~DictSlab();

    // Like Dict::with_room(n).
    Dict make(size_t n);

    struct Chunk;  // known to the dicts carved from it

  private:
    Chunk* chunk_ = nullptr;  // the one being carved; this slab holds it too
    size_t used_ = 0;         // bytes of it carved
    size_t chunk_size_ = 0;   // bytes of that chunk (each next one twice as many, to a cap)
    void start_chunk();
};

}  // namespace veltmar
