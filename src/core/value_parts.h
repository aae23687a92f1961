#pragma once

// For the record readers only: an array whose items were made in `parts` consecutive shares
// of about equal count, each share's records allocated on a thread of its own. Releasing
// such an array splits the same way, so no two releasing threads free into one allocator
// arena. A hint only: the array behaves the same with or without it.

#include <initializer_list>

#include "core/value.h"

namespace veltmar {

struct ArrayParts {
    static void made_in(Array& a, unsigned parts);
};

// For the makers of many dicts at once (the record readers, the month's gain lines): the
// blocks of the dicts (and arrays) one maker makes, carved in turn from large chunks instead
// of one allocation each. A chunk is given back once the last container carved from it is
// gone (whichever thread lets it go), so a loaded record frees in a few large blocks; until
// then a chunk keeps the room of its containers already gone. One too large for a chunk, and
// every one made otherwise, has a block of its own. One slab serves one thread at a time.
class DictSlab {
  public:
    DictSlab() = default;
    DictSlab(const DictSlab&) = delete;
    DictSlab& operator=(const DictSlab&) = delete;
    ~DictSlab();

    // Like Dict::with_room(n).
    Dict make(size_t n);
    // A dict holding `model`'s first keys in its order with the `n` values, one each: the
    // entries, keys and change count that setting each key in turn on `make(n)` gives,
    // without a lookup. Values past the model's count are not taken.
    Dict make_like(const Dict& model, const Value* values, size_t n);
    // A new, empty array with room for `n` items in its block.
    Array make_array(size_t n);

    struct Chunk;  // known to the dicts carved from it
    class Fill;

  private:
    Chunk* chunk_ = nullptr;  // the one being carved; this slab holds it too
    size_t used_ = 0;         // bytes of it carved
    size_t chunk_size_ = 0;   // bytes of that chunk (each next one twice as many, to a cap)
    void start_chunk();
    void* carve(size_t bytes);  // nullptr when too large for a chunk
};

// For the record readers: fills a fresh dict entry by entry as `operator[]` would, against
// a model (the last dict of the same kind the reader filled). Records of one kind are made
// alike, so their keys come in the same order: while they follow the model's, each entry
// takes the model's key (no hashing, no lookup: keys that came alike so far are distinct),
// and a dict that came wholly alike takes the model's hash table as it stands. The result
// holds the same entries, keys and change count as `operator[]` key by key makes.
class DictSlab::Fill {
  public:
    // `models`: the candidates, the likelier first; the first key picks one.
    Fill(Dict& d, std::initializer_list<const Dict*> models);
    Fill(const Fill&) = delete;
    Fill& operator=(const Fill&) = delete;
    // The slot for the value under `key` (a repeated key gives its earlier slot).
    Value& entry(std::string_view key);
    // Every entry is in; the dict is whole again (its table built). The candidate it came
    // wholly alike, or -1.
    int finish();

  private:
    void diverge();
    static constexpr int MAX_MODELS = 2;
    Dict::Data& d_;
    const Dict::Data* models_[MAX_MODELS] = {};
    int model_count_ = 0;
    const Dict::Data* model_ = nullptr;  // nullptr once the keys left its order
    int picked_ = -1;
};
using DictFill = DictSlab::Fill;

}  // namespace veltmar
