#include "core/value.h"

#include "core/key_text.h"
#include "core/record_heap.h"
#include "core/value_parts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>

namespace veltmar {

namespace {

// The nesting of the record walks in progress on this thread (compare, duplicate, print).
thread_local int walk_depth = 0;
struct WalkLevel {
    WalkLevel() { ++walk_depth; }
    ~WalkLevel() { --walk_depth; }
    WalkLevel(const WalkLevel&) = delete;
    WalkLevel& operator=(const WalkLevel&) = delete;
    bool too_deep() const { return walk_depth > VALUE_MAX_DEPTH; }
};

const std::string& empty_string() {
    static const std::string s;
    return s;
}

const Value& null_value() {
    static const Value v;
    return v;
}

int64_t real_to_int(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
    if (d <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);  // truncates toward zero
}

}  // namespace

// ---------------------------------------------------------------- Rect2, Color

Rect2 Rect2::intersection(const Rect2& o) const {
    float x0 = std::max(position.x, o.position.x);
    float y0 = std::max(position.y, o.position.y);
    float x1 = std::min(position.x + size.x, o.position.x + o.size.x);
    float y1 = std::min(position.y + size.y, o.position.y + o.size.y);
    if (x1 <= x0 || y1 <= y0) return Rect2(x0, y0, 0, 0);
    return Rect2(x0, y0, x1 - x0, y1 - y0);
}

Rect2 Rect2::merge(const Rect2& o) const {
    float x0 = std::min(position.x, o.position.x);
    float y0 = std::min(position.y, o.position.y);
    float x1 = std::max(position.x + size.x, o.position.x + o.size.x);
    float y1 = std::max(position.y + size.y, o.position.y + o.size.y);
    return Rect2(x0, y0, x1 - x0, y1 - y0);
}

Color Color::from_html(const char* text) {
    return from_html(text, Color());
}

Color Color::from_html(const char* text, Color fallback) {
    if (!text) return fallback;
    std::string_view s(text);
    if (!s.empty() && s[0] == '#') s.remove_prefix(1);
    if (s.size() != 6 && s.size() != 8) return fallback;
    int parts[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < s.size() / 2; ++i) {
        int v = 0;
        for (size_t k = 0; k < 2; ++k) {
            char c = s[i * 2 + k];
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                return fallback;
            v = v * 16 + d;
        }
        parts[i] = v;
    }
    return from_rgba8(parts[0], parts[1], parts[2], parts[3]);
}

// ---------------------------------------------------------------- Change watches

alignas(64) std::atomic<uint64_t> detail::watch_counts[WATCH_SLOTS];

// ---------------------------------------------------------------- Array

namespace {

// Releases the items [first, last) to nulls.
void release_items(Value* first, Value* last) {
    for (Value* v = first; v != last; ++v) *v = Value();
}

// Releases the `n` items in `parts` consecutive shares of about equal count, one thread each
// (this one the last); fewer threads when none can be made.
void release_in_shares(Value* base, size_t n, unsigned parts) {
    std::vector<std::thread> threads;
    unsigned started = 0;
    try {
        threads.reserve(parts - 1);
        for (; started + 1 < parts; ++started)
            threads.emplace_back(release_items, base + n * started / parts,
                                 base + n * (started + 1) / parts);
    } catch (...) {
        // This thread releases the shares no thread took.
    }
    release_items(base + n * started / parts, base + n);
    for (std::thread& t : threads) t.join();
}

}  // namespace

// One block per array: the handle count and change count, then room for the items. An
// array that grows past the room it was made with moves its items to a block of their own;
// a decoded one, made with the room its count states, stays in one block (carved from a
// reader's slab chunk, see value_parts.h). `parts`: the items were made in that many shares
// on threads of their own (see ArrayParts), until they are reordered.
struct Array::Data : detail::SharedCount {
    // Rooms beyond this are not made up front; the array grows as items arrive.
    static constexpr size_t MAX_ROOM = size_t{1} << 22;

    Value* items;                      // `room` items, the first `count` made
    size_t count = 0;                  //
    size_t room;                       //
    DictSlab::Chunk* chunk = nullptr;  // the slab chunk this block was carved from
    uint32_t inline_room;              // items that fit in this block
    unsigned parts = 0;

    explicit Data(size_t n)
        : items(inline_items_at(this)), room(n), inline_room(static_cast<uint32_t>(n)) {}
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;
    ~Data() {
        if (parts > 1 && count >= 64) release_in_shares(items, count, parts);
        destroy_items(0);
        free_items();
    }

    static Value* inline_items_at(Data* d) { return reinterpret_cast<Value*>(d + 1); }
    static size_t block_bytes(size_t n) { return sizeof(Data) + n * sizeof(Value); }
    static Data* make(size_t n) {
        n = std::min(n, MAX_ROOM);
        return new (RecordHeap::take(block_bytes(n))) Data(n);
    }
    size_t own_block_bytes() const { return block_bytes(inline_room); }
    static void destroy(Data* d);

    void free_items() {
        if (items != inline_items_at(this)) RecordHeap::give(items, room * sizeof(Value));
    }
    // Releases the items from `from` on; a plain one has nothing to release.
    void destroy_items(size_t from) {
        for (Value *v = items + from, *end = items + count; v != end; ++v) {
            const Value::Type t = v->type();
            if (t == Value::Type::String || t == Value::Type::Array || t == Value::Type::Dict)
                std::destroy_at(v);
        }
        count = from;
    }

    // Room for at least `n` items, moving them to a larger block of their own.
    void grow(size_t n) {
        if (n <= room) return;
        constexpr size_t MAX_ITEMS = std::numeric_limits<size_t>::max() / sizeof(Value) / 2;
        if (n > MAX_ITEMS) throw std::length_error("array too large");
        n = std::min(std::max<size_t>({n, room * 2, 4}), MAX_ITEMS);
        Value* moved = static_cast<Value*>(RecordHeap::take(n * sizeof(Value)));
        std::uninitialized_move_n(items, count, moved);
        std::destroy_n(items, count);
        free_items();
        items = moved;
        room = n;
    }

    void push(Value&& v) {
        if (count == room) grow(count + 1);
        new (items + count) Value(std::move(v));
        ++count;
    }
    void push_copy(const Value* from, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            new (items + count) Value(from[i]);
            ++count;
        }
    }
    void erase_at(size_t at) {
        std::move(items + at + 1, items + count, items + at);
        std::destroy_at(items + count - 1);
        --count;
    }

    Value* begin() { return items; }
    Value* end() { return items + count; }
    const Value* begin() const { return items; }
    const Value* end() const { return items + count; }
};

void ArrayParts::made_in(Array& a, unsigned parts) {
    a.data().parts = parts;
}

Array::Data& Array::data() const {
    return *static_cast<Data*>(data_);
}
void Array::release() {
    Data::destroy(static_cast<Data*>(std::exchange(data_, nullptr)));
}

Array::Array() : data_(Data::make(0)) {}
Array::Array(std::initializer_list<Value> values) : data_(Data::make(values.size())) {
    data().grow(values.size());
    data().push_copy(values.begin(), values.size());
}

size_t Array::size() const {
    return data().count;
}
bool Array::empty() const {
    return data().count == 0;
}
void Array::clear() {
    Data& d = data();
    d.changes.bump();
    d.parts = 0;
    d.destroy_items(0);
}
void Array::reserve(size_t n) {
    data().grow(n);
}
void Array::resize(size_t n) {
    Data& d = data();
    d.changes.bump();
    d.parts = 0;
    if (n <= d.count) {
        d.destroy_items(n);
        return;
    }
    d.grow(n);
    while (d.count < n) {
        new (d.items + d.count) Value();
        ++d.count;
    }
}
Value& Array::operator[](size_t i) {
    Data& d = data();
    d.changes.bump();
    return d.items[i];
}
const Value& Array::operator[](size_t i) const {
    return data().items[i];
}

Value Array::get(int64_t i, const Value& fallback) const {
    const Data& d = data();
    int64_t n = static_cast<int64_t>(d.count);
    if (i < 0) i += n;
    if (i < 0 || i >= n) return fallback;
    return d.items[static_cast<size_t>(i)];
}
Value Array::get(int64_t i) const {
    return get(i, null_value());
}
int64_t Array::get_int(int64_t i, int64_t fallback) const {
    return get(i).as_int(fallback);
}
double Array::get_float(int64_t i, double fallback) const {
    return get(i).as_float(fallback);
}
std::string Array::get_string(int64_t i, const std::string& fallback) const {
    return get(i).as_string(fallback);
}
Dict Array::get_dict(int64_t i) const {
    return get(i).as_dict();
}
Array Array::get_array(int64_t i) const {
    return get(i).as_array();
}

bool Array::set(int64_t i, Value v) {
    Data& d = data();
    d.changes.bump();
    int64_t n = static_cast<int64_t>(d.count);
    if (i < 0) i += n;
    if (i < 0 || i >= n) return false;
    d.items[static_cast<size_t>(i)] = std::move(v);
    return true;
}

Value& Array::front() {
    Data& d = data();
    d.changes.bump();
    return d.items[0];
}
Value& Array::back() {
    Data& d = data();
    d.changes.bump();
    return d.items[d.count - 1];
}
const Value& Array::front() const {
    return data().items[0];
}
const Value& Array::back() const {
    const Data& d = data();
    return d.items[d.count - 1];
}

void Array::push_back(Value v) {
    Data& d = data();
    d.changes.bump();
    d.push(std::move(v));
}
void Array::append(Value v) {
    push_back(std::move(v));
}
void Array::append_array(const Array& other) {
    Data& d = data();
    d.changes.bump();
    const size_t n = other.data().count;
    d.grow(d.count + n);
    // Read after the growth: an array appended to itself has just moved.
    d.push_copy(other.data().items, n);
}
void Array::insert(size_t at, Value v) {
    Data& d = data();
    d.changes.bump();
    d.parts = 0;
    d.push(std::move(v));
    if (at < d.count - 1) std::rotate(d.items + at, d.items + d.count - 1, d.items + d.count);
}
void Array::erase_at(size_t at) {
    Data& d = data();
    d.changes.bump();
    d.parts = 0;
    if (at < d.count) d.erase_at(at);
}
bool Array::erase(const Value& v) {
    int64_t i = find(v);
    if (i < 0) return false;
    erase_at(static_cast<size_t>(i));
    return true;
}
Value Array::pop_back() {
    Data& d = data();
    d.changes.bump();
    if (d.count == 0) return Value();
    Value v = std::move(d.items[d.count - 1]);
    std::destroy_at(d.items + d.count - 1);
    --d.count;
    return v;
}
Value Array::pop_front() {
    Data& d = data();
    d.changes.bump();
    if (d.count == 0) return Value();
    Value v = std::move(d.items[0]);
    d.erase_at(0);
    return v;
}

int64_t Array::find(const Value& v, int64_t from) const {
    const Data& d = data();
    for (size_t i = static_cast<size_t>(std::max<int64_t>(0, from)); i < d.count; ++i)
        if (d.items[i] == v) return static_cast<int64_t>(i);
    return -1;
}
int64_t Array::count(const Value& v) const {
    const Data& d = data();
    return std::count(d.begin(), d.end(), v);
}

Array Array::duplicate(bool deep) const {
    WalkLevel level;
    deep = deep && !level.too_deep();
    const Data& mine = data();
    Array out(Data::make(mine.count));
    Data& copy = out.data();
    copy.grow(mine.count);
    for (const Value& v : mine) copy.push(deep ? v.duplicate(true) : Value(v));
    return out;
}

Array Array::slice(int64_t b, int64_t e) const {
    const Data& d = data();
    int64_t n = static_cast<int64_t>(d.count);
    b = std::clamp<int64_t>(b < 0 ? b + n : b, 0, n);
    e = std::clamp<int64_t>(e < 0 ? e + n : e, 0, n);
    Array out;
    for (int64_t i = b; i < e; ++i) out.push_back(d.items[static_cast<size_t>(i)]);
    return out;
}

void Array::sort_custom(const std::function<bool(const Value&, const Value&)>& less) {
    Data& d = data();
    d.changes.bump();
    d.parts = 0;
    std::stable_sort(d.begin(), d.end(), less);
}
void Array::reverse() {
    Data& d = data();
    d.changes.bump();
    d.parts = 0;
    std::reverse(d.begin(), d.end());
}

Array::iterator Array::begin() {
    Data& d = data();
    d.changes.bump();
    return d.begin();
}
Array::iterator Array::end() {
    Data& d = data();
    d.changes.bump();
    return d.end();
}
Array::const_iterator Array::begin() const {
    return data().begin();
}
Array::const_iterator Array::end() const {
    return data().end();
}

bool Array::operator==(const Array& o) const {
    if (data_ == o.data_) return true;
    WalkLevel level;
    if (level.too_deep()) return false;
    const Data& mine = data();
    const Data& theirs = o.data();
    return mine.count == theirs.count && std::equal(mine.begin(), mine.end(), theirs.begin());
}

// ---------------------------------------------------------------- Dict

namespace {

// A dict's key is one shared text for every entry holding that key: found (or added) once
// in a table of keys that live as long as the program, through a cache of the keys this
// thread met last. The table is bounded, since a forged file is read before its tag
// fails: past MAX_SHARED_KEYS keys, and for keys longer than MAX_SHARED_KEY_BYTES, an
// entry owns a text of its own. Before each text sits its hash and whether it is owned.
struct KeyHead {
    uint32_t hash;
    uint32_t owned;
};
constexpr size_t KEY_TEXT_AT = 16;  // the text's place in its block, aligned as a string
constexpr size_t KEY_BLOCK = KEY_TEXT_AT + sizeof(std::string);
static_assert(sizeof(KeyHead) <= KEY_TEXT_AT && alignof(std::string) <= KEY_TEXT_AT);

constexpr size_t MAX_SHARED_KEYS = size_t{1} << 15;
constexpr size_t MAX_SHARED_KEY_BYTES = 64;
constexpr size_t KEY_CACHE_SLOTS = 512;  // sets of two

const std::string* make_key(std::string_view text, uint32_t hash, bool owned) {
    char* block = static_cast<char*>(RecordHeap::take(KEY_BLOCK));
    new (block) KeyHead{hash, owned ? 1u : 0u};
    try {
        return new (block + KEY_TEXT_AT) std::string(text);
    } catch (...) {
        RecordHeap::give(block, KEY_BLOCK);
        throw;
    }
}

const KeyHead& head_of(const std::string& key) {
    return *std::launder(
        reinterpret_cast<const KeyHead*>(reinterpret_cast<const char*>(&key) - KEY_TEXT_AT));
}

// The entry holding `key` is gone.
void drop_key(const std::string& key) {
    if (!head_of(key).owned) return;
    std::string* text = const_cast<std::string*>(&key);
    std::destroy_at(text);
    RecordHeap::give(reinterpret_cast<char*>(text) - KEY_TEXT_AT, KEY_BLOCK);
}

// The key for another entry holding `key`: the same text, or a copy of an owned one.
const std::string& share_key(const std::string& key) {
    const KeyHead& head = head_of(key);
    return head.owned ? *make_key(key, head.hash, true) : key;
}

class KeyTable {
  public:
    // The shared text of `text`, or nullptr once the table is full.
    const std::string* find_or_add(std::string_view text, uint32_t hash) {
        std::lock_guard lock(mutex_);
        if (slots_.empty()) slots_.assign(1024, nullptr);
        size_t at = 0;
        if (const std::string* known = find(text, hash, at)) return known;
        if (count_ >= MAX_SHARED_KEYS) return nullptr;
        if ((count_ + 1) * 2 > slots_.size()) {
            std::vector<const std::string*> old(slots_.size() * 2, nullptr);
            old.swap(slots_);
            for (const std::string* k : old)
                if (k) slots_[free_slot(head_of(*k).hash)] = k;
            at = free_slot(hash);
        }
        const std::string* added = make_key(text, hash, false);
        slots_[at] = added;
        ++count_;
        return added;
    }

  private:
    const std::string* find(std::string_view text, uint32_t hash, size_t& empty) const {
        const size_t mask = slots_.size() - 1;
        for (size_t s = hash & mask;; s = (s + 1) & mask) {
            const std::string* k = slots_[s];
            if (!k) {
                empty = s;
                return nullptr;
            }
            if (head_of(*k).hash == hash && *k == text) return k;
        }
    }
    size_t free_slot(uint32_t hash) const {
        const size_t mask = slots_.size() - 1;
        size_t s = hash & mask;
        while (slots_[s]) s = (s + 1) & mask;
        return s;
    }

    std::mutex mutex_;
    std::vector<const std::string*> slots_;
    size_t count_ = 0;
};

// Never destroyed: records in static storage may drop their keys after it would be.
KeyTable& key_table() {
    static KeyTable* table = new KeyTable;
    return *table;
}

// Two ways per hash, the newer first, so two keys of one record that share a set do not
// push each other out.
thread_local const std::string* key_cache[KEY_CACHE_SLOTS][2];

// The key for a new entry under `text` (whose hash is `hash`).
const std::string& key_for(std::string_view text, uint32_t hash) {
    const std::string** set = key_cache[hash & (KEY_CACHE_SLOTS - 1)];
    for (int way = 0; way < 2; ++way) {
        const std::string* k = set[way];
        if (k && head_of(*k).hash == hash && same_text(*k, text)) return *k;
    }
    if (text.size() <= MAX_SHARED_KEY_BYTES) {
        if (const std::string* shared = key_table().find_or_add(text, hash)) {
            set[1] = set[0];
            set[0] = shared;
            return *shared;
        }
    }
    return *make_key(text, hash, true);
}

}  // namespace

// One block per dict: the handle count and change count, then room for the entries in
// insertion order, then (from SMALL_DICT entries of room on) the hash slots. A dict that
// grows past the room it was made with moves its entries (or slots) to a block of their
// own; a decoded record, made with the room its count states, stays in one block (carved
// from a reader's slab chunk, see value_parts.h). An entry holds its key's shared text.
// Small dicts are scanned; larger ones probe an open-addressed table kept at most half
// full, whose slot holds the key's hash beside its entry number, so a probe reads the
// entries only for a likely match.
struct Dict::Data : detail::SharedCount {
    static constexpr size_t SMALL_DICT = 8;
    static constexpr size_t NPOS = static_cast<size_t>(-1);
    // Rooms beyond this are not made up front; the dict grows as entries arrive.
    static constexpr size_t MAX_ROOM = size_t{1} << 22;
    // A slot holds the entry number + 1 below its top byte.
    static constexpr size_t MAX_ENTRIES = (size_t{1} << 24) - 2;

    Entry* entries;                    // `room` entries, the first `count` made
    uint32_t* slots = nullptr;         // 0 empty, else hash's top byte << 24 | entry number + 1
    uint32_t count = 0;                //
    uint32_t room;                     //
    uint32_t slot_count = 0;           // a power of two; 0 while the dict is scanned
    uint32_t inline_room;              // entries that fit in this block
    uint32_t inline_slots;             // slots that fit in this block
    uint32_t owned_keys = 0;           // entries owning their key (most share theirs)
    DictSlab::Chunk* chunk = nullptr;  // the slab chunk this block was carved from

    Data(size_t entries_room, size_t slots_room)
        : entries(inline_entries_at(this)),
          room(static_cast<uint32_t>(entries_room)),
          inline_room(static_cast<uint32_t>(entries_room)),
          inline_slots(static_cast<uint32_t>(slots_room)) {
        if (slots_room > 0) {
            slots = inline_slot_area();
            slot_count = inline_slots;
            std::fill_n(slots, slot_count, uint32_t{0});
        }
    }
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;
    ~Data() {
        destroy_entries();
        free_entries();
        free_slots();
    }
    void destroy_entries() {
        // An entry holding a plain value has nothing to release: its destructor is skipped;
        // nor has a shared key, so the keys are visited only when some are owned.
        const auto release = [](Entry* e) {
            const Value::Type t = e->second.type();
            if (t == Value::Type::String || t == Value::Type::Array || t == Value::Type::Dict)
                std::destroy_at(e);
        };
        Entry* const end = entries + count;
        if (owned_keys == 0) {
            for (Entry* e = entries; e != end; ++e) release(e);
        } else {
            for (Entry* e = entries; e != end; ++e) {
                drop_key(e->first);
                release(e);
            }
        }
        owned_keys = 0;
    }

    static Entry* inline_entries_at(Data* d) { return reinterpret_cast<Entry*>(d + 1); }
    uint32_t* inline_slot_area() {
        return reinterpret_cast<uint32_t*>(inline_entries_at(this) + inline_room);
    }
    void free_entries() {
        if (entries != inline_entries_at(this)) RecordHeap::give(entries, room * sizeof(Entry));
    }
    void free_slots() {
        if (slots && slots != inline_slot_area())
            RecordHeap::give(slots, slot_count * sizeof(uint32_t));
    }

    static size_t slots_for(size_t entries_room) {
        size_t n = 16;
        while (n < entries_room * 2) n *= 2;
        return n;
    }

    static size_t slot_room_for(size_t n) { return n > SMALL_DICT ? slots_for(n) : 0; }
    static size_t block_bytes(size_t n) {
        return sizeof(Data) + n * sizeof(Entry) + slot_room_for(n) * sizeof(uint32_t);
    }
    // A block with room for `n` entries (and their slots when that many are indexed).
    static Data* make(size_t n) {
        n = std::min(n, MAX_ROOM);
        return new (RecordHeap::take(block_bytes(n))) Data(n, slot_room_for(n));
    }
    size_t own_block_bytes() const {
        return sizeof(Data) + inline_room * sizeof(Entry) + inline_slots * sizeof(uint32_t);
    }
    static void destroy(Data* d);

    // Room for at least `n` entries, moving them to a larger block of their own.
    void grow(size_t n) {
        if (n <= room) return;
        if (n > MAX_ENTRIES) throw std::length_error("dict too large");
        n = std::min(std::max<size_t>({n, size_t{room} * 2, 4}), MAX_ENTRIES);
        Entry* moved = static_cast<Entry*>(RecordHeap::take(n * sizeof(Entry)));
        std::uninitialized_move_n(entries, count, moved);
        std::destroy_n(entries, count);
        free_entries();
        entries = moved;
        room = static_cast<uint32_t>(n);
    }

    // Keys are short names: eight bytes at a time through a multiply and a fold (the last
    // eight overlapping, a short key in two or three loads), far cheaper than the library's
    // byte-wise hash and as well spread in the low bits the table probes by.
    static uint64_t load8(const char* p) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        return w;
    }
    static uint64_t load4(const char* p) {
        uint32_t w;
        std::memcpy(&w, p, 4);
        return w;
    }
    static uint64_t mix(uint64_t h, uint64_t w) {
        h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
        return h ^ (h >> 29);
    }
    static uint32_t hash_of(std::string_view key) {
        const char* p = key.data();
        const size_t n = key.size();
        uint64_t h = 0x9E3779B97F4A7C15ull ^ (n * 0xC2B2AE3D27D4EB4Full);
        if (n >= 8) {
            size_t i = 0;
            for (; i + 8 < n; i += 8) h = mix(h, load8(p + i));
            h = mix(h, load8(p + n - 8));
        } else if (n >= 4) {
            h = mix(h, load4(p) | load4(p + n - 4) << 32);
        } else if (n > 0) {
            const auto byte = [&](size_t i) { return uint64_t{static_cast<unsigned char>(p[i])}; };
            h = mix(h, byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16);
        }
        h *= 0x94D049BB133111EBull;
        return static_cast<uint32_t>(h ^ (h >> 32));
    }
    static uint32_t slot_of(uint32_t h, size_t i) {
        return (h & 0xFF000000u) | static_cast<uint32_t>(i + 1);
    }
    // Whether slot `s` may hold a key of hash `h` (its top byte matches).
    static bool slot_may_hold(uint32_t s, uint32_t h) { return ((s ^ h) >> 24) == 0; }
    static size_t slot_entry(uint32_t s) { return static_cast<size_t>(s & 0x00FFFFFFu) - 1; }

    bool indexed() const { return slot_count != 0; }

    size_t scan(std::string_view key) const {
        for (size_t i = 0; i < count; ++i)
            if (same_text(entries[i].first, key)) return i;
        return NPOS;
    }

    // The entry holding `key`, or NPOS; `empty_slot` receives where it would go.
    size_t probe(std::string_view key, uint32_t h, size_t* empty_slot = nullptr) const {
        const size_t mask = slot_count - 1;
        for (size_t s = h & mask;; s = (s + 1) & mask) {
            const uint32_t e = slots[s];
            if (e == 0) {
                if (empty_slot) *empty_slot = s;
                return NPOS;
            }
            if (slot_may_hold(e, h)) {
                const std::string& k = entries[slot_entry(e)].first;
                if (head_of(k).hash == h && same_text(k, key)) return slot_entry(e);
            }
        }
    }

    size_t index_of(std::string_view key) const {
        return indexed() ? probe(key, hash_of(key)) : scan(key);
    }

    // A table of `n` slots for the entries (each key's hash kept with its text); `erased`
    // names an entry just removed, whose followers moved down by one.
    void rebuild(size_t n, size_t erased = NPOS) {
        uint32_t* old = slots;
        const size_t old_count = slot_count;
        std::unique_ptr<uint32_t[]> kept;  // the old table, when the new one takes its place
        uint32_t* fresh = n <= inline_slots ? inline_slot_area() : nullptr;
        if (fresh && fresh == old) {
            kept = std::make_unique_for_overwrite<uint32_t[]>(old_count);
            std::copy_n(old, old_count, kept.get());
            old = kept.get();
        } else if (!fresh) {
            fresh = static_cast<uint32_t*>(RecordHeap::take(n * sizeof(uint32_t)));
        }
        std::fill_n(fresh, n, uint32_t{0});
        const size_t mask = n - 1;
        auto place = [&](uint32_t h, size_t i) {
            size_t s = h & mask;
            while (fresh[s] != 0) s = (s + 1) & mask;
            fresh[s] = slot_of(h, i);
        };
        if (old_count == 0) {
            for (size_t i = 0; i < count; ++i) place(head_of(entries[i].first).hash, i);
        } else {
            for (size_t k = 0; k < old_count; ++k) {
                const uint32_t e = old[k];
                if (e == 0) continue;
                size_t i = slot_entry(e);
                if (erased != NPOS) {
                    if (i == erased) continue;
                    if (i > erased) --i;
                }
                place(head_of(entries[i].first).hash, i);
            }
        }
        if (!kept) free_slots();
        slots = fresh;
        slot_count = static_cast<uint32_t>(n);
    }

    void build_index(size_t for_entries) { rebuild(slots_for(for_entries)); }

    // A table for the entries as they stand, whatever the slots held (a dict filled
    // without them).
    void index_entries() {
        if (!indexed() && count <= SMALL_DICT) return;
        const size_t n = std::max<size_t>(slot_count, slots_for(count));
        free_slots();
        slots = nullptr;
        slot_count = 0;
        rebuild(n);
    }

    void reserve(size_t n) {
        grow(n);
        if (n > SMALL_DICT && slot_count < n * 2) build_index(n);
    }

    Value& append(std::string_view key, uint32_t h) {
        if (count == room) grow(size_t{count} + 1);
        Entry* e = new (entries + count) Entry{key_for(key, h), Value()};
        ++count;
        owned_keys += head_of(e->first).owned;
        return e->second;
    }

    // One lookup: the existing value, or a null one appended under `key`.
    Value& get_or_insert(std::string_view key) {
        changes.bump();
        if (!indexed()) {
            if (size_t i = scan(key); i != NPOS) return entries[i].second;
            Value& v = append(key, hash_of(key));
            if (count > SMALL_DICT) build_index(count);
            return v;
        }
        const uint32_t h = hash_of(key);
        size_t empty_slot = 0;
        if (size_t i = probe(key, h, &empty_slot); i != NPOS) return entries[i].second;
        if ((size_t{count} + 1) * 2 > slot_count) {
            rebuild(size_t{slot_count} * 2);
            probe(key, h, &empty_slot);
        }
        const size_t at = count;
        Value& v = append(key, h);
        slots[empty_slot] = slot_of(h, at);
        return v;
    }

    // get_or_insert, first trying `known` as the value of entry number i under `key`.
    Value& get_or_insert_at(std::string_view key, const Value* known) {
        if (known && count > 0) {
            const auto at = reinterpret_cast<uintptr_t>(known);
            const auto first = reinterpret_cast<uintptr_t>(&entries[0].second);
            if (at >= first) {
                const size_t i = (at - first) / sizeof(Entry);
                if (i < count && &entries[i].second == known && same_text(entries[i].first, key)) {
                    changes.bump();
                    return entries[i].second;
                }
            }
        }
        return get_or_insert(key);
    }

    bool erase(std::string_view key) {
        const size_t at = index_of(key);
        if (at == NPOS) return false;
        changes.bump();
        owned_keys -= head_of(entries[at].first).owned;
        drop_key(entries[at].first);
        for (size_t i = at; i + 1 < count; ++i) {
            std::destroy_at(entries + i);
            new (entries + i) Entry(std::move(entries[i + 1]));
        }
        --count;
        std::destroy_at(entries + count);
        if (indexed()) rebuild(slot_count, at);
        return true;
    }

    void clear() {
        changes.bump();
        destroy_entries();
        count = 0;
        free_slots();
        slots = nullptr;
        slot_count = 0;
    }

    const Entry* find(std::string_view key) const {
        const size_t i = index_of(key);
        return i == NPOS ? nullptr : &entries[i];
    }
    Entry* find(std::string_view key) {
        const size_t i = index_of(key);
        return i == NPOS ? nullptr : &entries[i];
    }
};

// A slab chunk: the count of holds on it (one per dict carved from it, one for the slab
// while it carves), then the blocks.
struct DictSlab::Chunk {
    std::atomic<size_t> holds{1};
    size_t bytes;
    explicit Chunk(size_t n) : bytes(n) {}
    void drop() {
        if (holds.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            const size_t n = bytes;
            this->~Chunk();
            RecordHeap::give(this, n);
        }
    }
};

namespace {
// Chunks stay below the size the allocator would map on its own, so making and freeing
// them takes no system call of its own; the first ones are small, for small records.
constexpr size_t SLAB_FIRST_CHUNK = 16 * 1024;
constexpr size_t SLAB_LAST_CHUNK = 128 * 1024 - 64;
constexpr size_t SLAB_LARGEST_BLOCK = SLAB_LAST_CHUNK / 4;
constexpr size_t SLAB_HEAD = (sizeof(DictSlab::Chunk) + 15) & ~size_t{15};

// A dict's or array's block: back to its slab chunk, or to the heap it came from.
template <class Block>
void destroy_block(Block* d) {
    DictSlab::Chunk* chunk = d->chunk;
    const size_t bytes = d->own_block_bytes();
    d->~Block();
    if (chunk)
        chunk->drop();
    else
        RecordHeap::give(d, bytes);
}
}  // namespace

void Dict::Data::destroy(Data* d) {
    destroy_block(d);
}

DictSlab::~DictSlab() {
    if (chunk_) chunk_->drop();
}

void DictSlab::start_chunk() {
    chunk_size_ = std::clamp(chunk_size_ * 2, SLAB_FIRST_CHUNK, SLAB_LAST_CHUNK);
    Chunk* fresh = new (RecordHeap::take(chunk_size_)) Chunk(chunk_size_);
    if (chunk_) chunk_->drop();
    chunk_ = fresh;
    used_ = SLAB_HEAD;
}

void* DictSlab::carve(size_t bytes) {
    bytes = (bytes + 15) & ~size_t{15};
    if (bytes > SLAB_LARGEST_BLOCK) return nullptr;
    if (!chunk_ || used_ + bytes > chunk_size_) start_chunk();
    void* at = reinterpret_cast<char*>(chunk_) + used_;
    used_ += bytes;
    chunk_->holds.fetch_add(1, std::memory_order_relaxed);
    return at;
}

Dict DictSlab::make(size_t n) {
    using Data = Dict::Data;
    n = std::min(n, Data::MAX_ROOM);
    void* at = carve(Data::block_bytes(n));
    if (!at) return Dict::with_room(n);
    Data* d = new (at) Data(n, Data::slot_room_for(n));
    d->chunk = chunk_;
    return Dict(d);
}

Dict DictSlab::make_like(const Dict& model, const Value* value, size_t n) {
    using Entry = Dict::Entry;
    const Dict::Data& m = model.data();
    n = std::min<size_t>(m.count, n);
    Dict d = make(n);
    Dict::Data& out = d.data();
    if (m.owned_keys != 0 || n > out.room) {
        // Keys the model owns are its own: each is taken the usual way.
        for (size_t i = 0; i < n; ++i) d.set(m.entries[i].first, value[i]);
        return d;
    }
    // The model's keys are distinct and shared: each entry takes its key as it stands.
    for (size_t i = 0; i < n; ++i) {
        out.changes.bump();
        new (out.entries + i) Entry{m.entries[i].first, value[i]};
    }
    out.count = static_cast<uint32_t>(n);
    if (out.indexed() && n == m.count && out.slot_count == m.slot_count)
        std::copy_n(m.slots, m.slot_count, out.slots);
    else
        out.index_entries();
    return d;
}

Array DictSlab::make_array(size_t n) {
    using Data = Array::Data;
    n = std::min(n, Data::MAX_ROOM);
    void* at = carve(Data::block_bytes(n));
    Data* d = at ? new (at) Data(n) : Data::make(n);
    if (at) d->chunk = chunk_;
    return Array(d);
}

void Array::Data::destroy(Data* d) {
    destroy_block(d);
}

DictFill::Fill(Dict& d, std::initializer_list<const Dict*> models) : d_(d.data()) {
    if (d_.count != 0) return;
    // A model whose entries all share their keys: an entry taking one needs no copy.
    for (const Dict* m : models)
        if (m && !m->same(d) && m->data().owned_keys == 0 && model_count_ < MAX_MODELS)
            models_[model_count_++] = &m->data();
    if (model_count_ > 0) {
        model_ = models_[0];
        picked_ = 0;
    }
}

void DictFill::diverge() {
    model_ = nullptr;
    picked_ = -1;
    d_.index_entries();
}

Value& DictFill::entry(std::string_view key) {
    using Entry = Dict::Entry;
    while (model_) {
        Dict::Data& d = d_;
        if (d.count < model_->count) {
            const std::string& known = model_->entries[d.count].first;
            if (same_text(known, key)) {
                d.changes.bump();
                if (d.count == d.room) d.grow(size_t{d.count} + 1);
                Entry* e = new (d.entries + d.count) Entry{known, Value()};
                ++d.count;
                return e->second;
            }
        }
        // The first key picks among the candidates; a later one leaves the order for good.
        if (d.count == 0 && picked_ + 1 < model_count_) {
            model_ = models_[++picked_];
            continue;
        }
        diverge();
    }
    return d_.get_or_insert(key);
}

int DictFill::finish() {
    if (!model_) return -1;  // filled by lookups since the keys left the order, or always
    const Dict::Data& m = *model_;
    model_ = nullptr;
    if (d_.count == m.count && d_.indexed() && d_.slot_count == m.slot_count) {
        std::copy_n(m.slots, m.slot_count, d_.slots);
        return picked_;
    }
    d_.index_entries();
    return d_.count == m.count ? picked_ : -1;
}

Dict::Data& Dict::data() const {
    return *static_cast<Data*>(data_);
}
void Dict::release() {
    Data::destroy(static_cast<Data*>(std::exchange(data_, nullptr)));
}

Dict::Dict() : data_(Data::make(0)) {}
Dict::Dict(std::initializer_list<std::pair<std::string, Value>> entries)
    : data_(Data::make(entries.size())) {
    for (const auto& e : entries) set(e.first, e.second);
}
Dict Dict::with_room(size_t n) {
    return Dict(Data::make(n));
}

size_t Dict::size() const {
    return data().count;
}
bool Dict::empty() const {
    return data().count == 0;
}
void Dict::clear() {
    data().clear();
}
void Dict::reserve(size_t n) {
    data().reserve(n);
}

bool Dict::has(std::string_view key) const {
    return data().find(key) != nullptr;
}

Value Dict::get(std::string_view key, const Value& fallback) const {
    const Entry* e = std::as_const(data()).find(key);
    return e ? e->second : fallback;
}
Value Dict::get(std::string_view key) const {
    return get(key, null_value());
}

const Value* Dict::find(std::string_view key) const {
    const Entry* e = std::as_const(data()).find(key);
    return e ? &e->second : nullptr;
}
Value* Dict::find(std::string_view key) {
    Data& d = data();
    d.changes.bump();
    Entry* e = d.find(key);
    return e ? &e->second : nullptr;
}

int64_t Dict::get_int(std::string_view key, int64_t fallback) const {
    const Value* v = find(key);
    return v ? v->as_int(fallback) : fallback;
}
double Dict::get_float(std::string_view key, double fallback) const {
    const Value* v = find(key);
    return v ? v->as_float(fallback) : fallback;
}
bool Dict::get_bool(std::string_view key, bool fallback) const {
    const Value* v = find(key);
    return v ? v->as_bool(fallback) : fallback;
}
std::string Dict::get_string(std::string_view key, const std::string& fallback) const {
    const Value* v = find(key);
    return v ? v->as_string(fallback) : fallback;
}
Dict Dict::get_dict(std::string_view key) const {
    const Value* v = find(key);
    return v && v->is_dict() ? v->as_dict() : Dict();
}
Dict Dict::get_dict(std::string_view key, const Dict& fallback) const {
    const Value* v = find(key);
    return v && v->is_dict() ? v->as_dict() : fallback;
}
Array Dict::get_array(std::string_view key) const {
    const Value* v = find(key);
    return v && v->is_array() ? v->as_array() : Array();
}
Array Dict::get_array(std::string_view key, const Array& fallback) const {
    const Value* v = find(key);
    return v && v->is_array() ? v->as_array() : fallback;
}

void Dict::set(std::string_view key, Value v) {
    data().get_or_insert(key) = std::move(v);
}

Value& Dict::operator[](std::string_view key) {
    return data().get_or_insert(key);
}
Value& Dict::at_known(std::string_view key, const Value* known) {
    return data().get_or_insert_at(key, known);
}

bool Dict::erase(std::string_view key) {
    return data().erase(key);
}

void Dict::merge(const Dict& other, bool overwrite) {
    if (same(other)) return;
    for (const auto& [k, v] : other)
        if (overwrite || !has(k)) set(k, v);
}

std::vector<std::string> Dict::keys() const {
    std::vector<std::string> out;
    out.reserve(size());
    for (const auto& e : *this) out.push_back(e.first);
    return out;
}

Array Dict::values() const {
    Array out;
    out.reserve(size());
    for (const auto& e : *this) out.push_back(e.second);
    return out;
}

Dict Dict::duplicate(bool deep) const {
    WalkLevel level;
    deep = deep && !level.too_deep();
    const Data& mine = data();
    Dict out = with_room(mine.count);
    Data& copy = out.data();
    for (const auto& [k, v] : *this) {
        const Entry* e =
            new (copy.entries + copy.count) Entry{share_key(k), deep ? v.duplicate(true) : v};
        ++copy.count;
        copy.owned_keys += head_of(e->first).owned;
    }
    // The copy's table is its own size; the same size takes the hashes as they stand.
    if (copy.indexed()) {
        if (copy.slot_count == mine.slot_count) {
            std::copy_n(mine.slots, mine.slot_count, copy.slots);
        } else {
            copy.slots = nullptr;
            copy.slot_count = 0;
            copy.rebuild(copy.inline_slots);
        }
    }
    return out;
}

Dict::const_iterator Dict::begin() const {
    return data().entries;
}
Dict::const_iterator Dict::end() const {
    const Data& d = data();
    return d.entries + d.count;
}

bool Dict::operator==(const Dict& o) const {
    if (data_ == o.data_) return true;
    if (size() != o.size()) return false;
    WalkLevel level;
    if (level.too_deep()) return false;
    // A copy keeps its original's order, so most keys sit at the same place in both;
    // a key found elsewhere is looked up.
    const Entry* mine = data().entries;
    const Entry* theirs = o.data().entries;
    for (size_t i = 0, n = size(); i < n; ++i) {
        const auto& [k, v] = mine[i];
        const Value* other =
            &theirs[i].first == &k || theirs[i].first == k ? &theirs[i].second : o.find(k);
        if (!other || !(*other == v)) return false;
    }
    return true;
}

// ---------------------------------------------------------------- Value

bool Value::as_bool(bool fallback) const {
    if (auto* b = std::get_if<bool>(&v_)) return *b;
    return fallback;
}

int64_t Value::as_int(int64_t fallback) const {
    switch (type()) {
        case Type::Int:
            return std::get<int64_t>(v_);
        case Type::Float:
            return real_to_int(std::get<double>(v_));
        case Type::Bool:
            return std::get<bool>(v_) ? 1 : 0;
        default:
            return fallback;
    }
}

double Value::as_float(double fallback) const {
    switch (type()) {
        case Type::Int:
            return static_cast<double>(std::get<int64_t>(v_));
        case Type::Float:
            return std::get<double>(v_);
        case Type::Bool:
            return std::get<bool>(v_) ? 1.0 : 0.0;
        default:
            return fallback;
    }
}

std::string Value::as_string(const std::string& fallback) const {
    if (auto* s = std::get_if<std::string>(&v_)) return *s;
    return fallback;
}

const std::string& Value::str() const {
    if (auto* s = std::get_if<std::string>(&v_)) return *s;
    return empty_string();
}

Array Value::as_array() const {
    if (auto* a = std::get_if<Array>(&v_)) return *a;
    return Array();
}

Dict Value::as_dict() const {
    if (auto* d = std::get_if<Dict>(&v_)) return *d;
    return Dict();
}

Vector2 Value::as_vector2(Vector2 fallback) const {
    if (auto* v = std::get_if<Vector2>(&v_)) return *v;
    return fallback;
}
Rect2 Value::as_rect2(Rect2 fallback) const {
    if (auto* v = std::get_if<Rect2>(&v_)) return *v;
    return fallback;
}
Color Value::as_color(Color fallback) const {
    if (auto* v = std::get_if<Color>(&v_)) return *v;
    return fallback;
}

bool Value::truthy() const {
    switch (type()) {
        case Type::Null:
            return false;
        case Type::Bool:
            return std::get<bool>(v_);
        case Type::Int:
            return std::get<int64_t>(v_) != 0;
        case Type::Float:
            return std::get<double>(v_) != 0.0;
        case Type::String:
            return !std::get<std::string>(v_).empty();
        case Type::Array:
            return !std::get<Array>(v_).empty();
        case Type::Dict:
            return !std::get<Dict>(v_).empty();
        case Type::Vector2:
            return !(std::get<Vector2>(v_) == Vector2());
        case Type::Rect2:
            return !(std::get<Rect2>(v_) == Rect2());
        case Type::Color:
            return true;
    }
    return false;
}

Value Value::duplicate(bool deep) const {
    if (auto* a = std::get_if<Array>(&v_)) return Value(a->duplicate(deep));
    if (auto* d = std::get_if<Dict>(&v_)) return Value(d->duplicate(deep));
    return *this;
}

bool Value::operator==(const Value& o) const {
    if (v_.index() != o.v_.index()) return false;
    return v_ == o.v_;
}

std::string Value::debug_string() const {
    char buf[128];
    switch (type()) {
        case Type::Null:
            return "null";
        case Type::Bool:
            return std::get<bool>(v_) ? "true" : "false";
        case Type::Int:
            return std::to_string(std::get<int64_t>(v_));
        case Type::Float: {
            std::snprintf(buf, sizeof buf, "%.17g", std::get<double>(v_));
            return buf;
        }
        case Type::String:
            return "\"" + std::get<std::string>(v_) + "\"";
        case Type::Array: {
            WalkLevel level;
            if (level.too_deep()) return "[...]";
            std::string out = "[";
            bool first = true;
            for (const Value& v : std::get<Array>(v_)) {
                if (!first) out += ", ";
                first = false;
                out += v.debug_string();
            }
            return out + "]";
        }
        case Type::Dict: {
            WalkLevel level;
            if (level.too_deep()) return "{...}";
            std::string out = "{";
            bool first = true;
            for (const auto& [k, v] : std::get<Dict>(v_)) {
                if (!first) out += ", ";
                first = false;
                out += k + ": " + v.debug_string();
            }
            return out + "}";
        }
        case Type::Vector2: {
            auto v = std::get<Vector2>(v_);
            std::snprintf(buf, sizeof buf, "(%g, %g)", v.x, v.y);
            return buf;
        }
        case Type::Rect2: {
            auto r = std::get<Rect2>(v_);
            std::snprintf(buf, sizeof buf, "[P: (%g, %g), S: (%g, %g)]", r.position.x, r.position.y,
                          r.size.x, r.size.y);
            return buf;
        }
        case Type::Color: {
            auto c = std::get<Color>(v_);
            std::snprintf(buf, sizeof buf, "(%g, %g, %g, %g)", c.r, c.g, c.b, c.a);
            return buf;
        }
    }
    return "?";
}

bool same(const Value& a, const Value& b) {
    if (a.type() != b.type()) return false;
    if (auto* x = std::get_if<Array>(&a.v_)) return x->same(std::get<Array>(b.v_));
    if (auto* x = std::get_if<Dict>(&a.v_)) return x->same(std::get<Dict>(b.v_));
    return a == b;
}

}  // namespace veltmar
