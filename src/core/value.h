#pragma once

// Keyed records: the game's data (state, persons, items, runs) are trees of Value.
// Arrays and dicts are shared handles: copying a Value, an Array or a Dict shares the
// same contents, as a roster and the dialog editing one of its persons must.
// `duplicate` copies, `same` tests identity, `==` compares content.
//
// Each array and dict counts its changes (`version`): every change made through any handle
// moves it, and so does every non-const access that could lead to one (`operator[]`, a
// non-const `find`, `begin`, `front`, ...). An unchanged version means unchanged contents
// at that level, as long as no reference or iterator taken earlier is written through.
//
// A container can also be watched (`watch`): it then counts each of its changes a second
// time in a process-wide table, at its watcher's slot (`watch_count`). A cache that read many
// containers marks each with one slot and, while that slot's count and WATCH_SHARED's stand
// still, knows none of them changed without reading their heads. A container marked by a
// second slot moves to WATCH_SHARED, and never back; slots only ever cost a cache a spurious
// check, never a missed change. A copy (`duplicate`, a reader's fill) starts unwatched.
// WATCH_YIELDING is the slot of a watcher that gives way: it marks only unwatched containers
// (the caller reads `watcher` to learn whose a container is), and another watcher marking one
// of them takes it whole, counting one change at WATCH_YIELDING as it does.
//
// A record may hold itself (an array pushed into itself, two dicts holding each other).
// Comparing, duplicating and printing walk at most VALUE_MAX_DEPTH levels, the cap the
// encoders refuse beyond: deeper, `==` tells identity only, a deep `duplicate` shares the
// deeper contents and `debug_string` prints "[...]" or "{...}".

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "core/math_types.h"

namespace veltmar {

inline constexpr int VALUE_MAX_DEPTH = 128;

// The watch table's slots: 0 is "unwatched", WATCH_SHARED the one of containers marked by
// more than one watcher.
inline constexpr uint32_t WATCH_SLOTS = uint32_t{1} << 16;
inline constexpr uint32_t WATCH_SHARED = WATCH_SLOTS - 1;
inline constexpr uint32_t WATCH_YIELDING = WATCH_SHARED - 1;

class Value;
class Array;
class Dict;

namespace detail {
// Changes made to the containers watched at each slot.
alignas(64) extern std::atomic<uint64_t> watch_counts[WATCH_SLOTS];

// A container's change count (the low bits) and the slot of its watcher (the top 16) in one
// word, so a watched change costs a test of the word it moves anyway. Atomic (relaxed, plain
// loads and stores) so that a watcher marking a record on one thread races with no reader of
// its version on another.
class ChangeWord {
  public:
    static constexpr int SLOT_SHIFT = 48;
    static constexpr uint64_t COUNT_MASK = (uint64_t{1} << SLOT_SHIFT) - 1;
    static_assert(WATCH_SLOTS == uint32_t{1} << (64 - SLOT_SHIFT));

    uint64_t count() const { return word_.load(std::memory_order_relaxed) & COUNT_MASK; }
    uint32_t slot() const {
        return static_cast<uint32_t>(word_.load(std::memory_order_relaxed) >> SLOT_SHIFT);
    }
    void bump() {
        const uint64_t w = word_.load(std::memory_order_relaxed);
        word_.store((w & ~COUNT_MASK) | ((w + 1) & COUNT_MASK), std::memory_order_relaxed);
        if (const uint64_t s = w >> SLOT_SHIFT)
            watch_counts[s].fetch_add(1, std::memory_order_relaxed);
    }
    // Unwatched: now `by`'s; another watcher's: shared from now on (see WATCH_YIELDING).
    void mark(uint32_t by) {
        by %= WATCH_SLOTS;
        const uint64_t w = word_.load(std::memory_order_relaxed);
        const uint64_t s = w >> SLOT_SHIFT;
        if (by == 0 || s == by || s == WATCH_SHARED) return;
        if (by == WATCH_YIELDING && s != 0) return;
        if (s == WATCH_YIELDING) watch_counts[s].fetch_add(1, std::memory_order_relaxed);
        const uint64_t next = s == 0 || s == WATCH_YIELDING ? by : WATCH_SHARED;
        word_.store((w & COUNT_MASK) | next << SLOT_SHIFT, std::memory_order_relaxed);
    }

  private:
    std::atomic<uint64_t> word_{0};
};

// The count of handles to one array's or dict's contents and its changes, kept at the head
// of its block so copying a handle or reading the version needs no call.
struct SharedCount {
    std::atomic<size_t> handles{1};
    ChangeWord changes;
};
}  // namespace detail

// The changes counted at `slot` so far (any slot below WATCH_SLOTS).
inline uint64_t watch_count(uint32_t slot) {
    return detail::watch_counts[slot].load(std::memory_order_relaxed);
}

class Array {
  public:
    using iterator = Value*;
    using const_iterator = const Value*;

    Array();  // a new, empty array
    Array(std::initializer_list<Value> values);

    Array(const Array& o) noexcept : data_(o.data_) {
        data_->handles.fetch_add(1, std::memory_order_relaxed);
    }
    Array(Array&& o) noexcept : data_(std::exchange(o.data_, nullptr)) {}
    Array& operator=(const Array& o) noexcept {
        Array(o).swap(*this);
        return *this;
    }
    Array& operator=(Array&& o) noexcept {
        Array(std::move(o)).swap(*this);
        return *this;
    }
    ~Array() {
        if (data_ && data_->handles.fetch_sub(1, std::memory_order_acq_rel) == 1) release();
    }
    void swap(Array& o) noexcept { std::swap(data_, o.data_); }

    size_t size() const;
    bool empty() const;
    void clear();
    void reserve(size_t n);
    void resize(size_t n);

    // Unchecked access, like a vector's.
    Value& operator[](size_t i);
    const Value& operator[](size_t i) const;
    // Checked read: `fallback` when out of range (negative indices count from the end).
    Value get(int64_t i, const Value& fallback) const;
    Value get(int64_t i) const;
    int64_t get_int(int64_t i, int64_t fallback = 0) const;
    double get_float(int64_t i, double fallback = 0.0) const;
    std::string get_string(int64_t i, const std::string& fallback = {}) const;
    Dict get_dict(int64_t i) const;
    Array get_array(int64_t i) const;
    bool set(int64_t i, Value v);

    Value& front();
    Value& back();
    const Value& front() const;
    const Value& back() const;

    void push_back(Value v);
    void append(Value v);
    void append_array(const Array& other);
    void insert(size_t at, Value v);  // at >= size appends
    void erase_at(size_t at);         // out of range does nothing
    bool erase(const Value& v);       // removes the first equal element
    Value pop_back();                 // null when empty
    Value pop_front();

    int64_t find(const Value& v, int64_t from = 0) const;  // -1 when absent
    bool has(const Value& v) const { return find(v) >= 0; }
    int64_t count(const Value& v) const;

    Array duplicate(bool deep = false) const;
    Array slice(int64_t begin, int64_t end) const;  // [begin, end) clamped
    void sort_custom(const std::function<bool(const Value&, const Value&)>& less);
    void reverse();

    iterator begin();
    iterator end();
    const_iterator begin() const;
    const_iterator end() const;

    bool operator==(const Array& o) const;
    bool same(const Array& o) const { return data_ == o.data_; }
    const void* identity() const { return data_; }
    uint64_t version() const { return data_->changes.count(); }
    // Marks the array as watched by `slot` (1 to WATCH_SHARED - 1); see the header comment.
    void watch(uint32_t slot) const { data_->changes.mark(slot); }
    uint32_t watcher() const { return data_->changes.slot(); }  // 0 when unwatched

  private:
    struct Data;
    explicit Array(detail::SharedCount* data) : data_(data) {}
    Data& data() const;
    void release();  // the last handle went
    detail::SharedCount* data_;
    friend struct ArrayParts;
    friend class DictSlab;
};

class Dict {
  public:
    // An entry: its key, one shared text for every dict holding that key (equal keys read
    // through the same text), and its value.
    struct Entry;
    using const_iterator = const Entry*;

    Dict();  // a new, empty dict
    Dict(std::initializer_list<std::pair<std::string, Value>> entries);
    // A new, empty dict with room for `n` entries in its own block (a decoder knows the
    // count up front): no further block until it grows past them.
    static Dict with_room(size_t n);

    Dict(const Dict& o) noexcept : data_(o.data_) {
        data_->handles.fetch_add(1, std::memory_order_relaxed);
    }
    Dict(Dict&& o) noexcept : data_(std::exchange(o.data_, nullptr)) {}
    Dict& operator=(const Dict& o) noexcept {
        Dict(o).swap(*this);
        return *this;
    }
    Dict& operator=(Dict&& o) noexcept {
        Dict(std::move(o)).swap(*this);
        return *this;
    }
    ~Dict() {
        if (data_ && data_->handles.fetch_sub(1, std::memory_order_acq_rel) == 1) release();
    }
    void swap(Dict& o) noexcept { std::swap(data_, o.data_); }

    size_t size() const;
    bool empty() const;
    void clear();
    // Room for `n` entries without regrowing (a decoder knows the count up front).
    void reserve(size_t n);

    bool has(std::string_view key) const;
    // The value under `key`, or `fallback` when absent.
    Value get(std::string_view key, const Value& fallback) const;
    Value get(std::string_view key) const;
    // Non-throwing typed reads. A real read as an integer truncates toward zero; an
    // integer read as a real converts; any other type gives the fallback.
    int64_t get_int(std::string_view key, int64_t fallback = 0) const;
    double get_float(std::string_view key, double fallback = 0.0) const;
    bool get_bool(std::string_view key, bool fallback = false) const;
    std::string get_string(std::string_view key, const std::string& fallback = {}) const;
    // The stored dict or array (shared) when the key holds one, else `fallback`
    // (a fresh empty one when not given).
    Dict get_dict(std::string_view key) const;
    Dict get_dict(std::string_view key, const Dict& fallback) const;
    Array get_array(std::string_view key) const;
    Array get_array(std::string_view key, const Array& fallback) const;
    // Pointer to the stored value, or nullptr. Valid until the dict changes shape.
    const Value* find(std::string_view key) const;
    Value* find(std::string_view key);

    void set(std::string_view key, Value v);
    // Inserts null when absent.
    Value& operator[](std::string_view key);
    // operator[] for a caller that kept the reference an earlier one gave: while `known` is
    // still this dict's entry under `key` it is used without a lookup (a stale or foreign
    // pointer is only compared, never read through). A write like any other.
    Value& at_known(std::string_view key, const Value* known);
    bool erase(std::string_view key);
    // Copies every entry of `other` in; existing keys are kept unless `overwrite`.
    void merge(const Dict& other, bool overwrite = false);

    std::vector<std::string> keys() const;
    Array values() const;

    Dict duplicate(bool deep = false) const;

    // The entries in insertion order. Valid until the dict changes shape.
    const_iterator begin() const;
    const_iterator end() const;

    // Content equality; key order does not matter.
    bool operator==(const Dict& o) const;
    bool same(const Dict& o) const { return data_ == o.data_; }
    const void* identity() const { return data_; }
    uint64_t version() const { return data_->changes.count(); }
    void watch(uint32_t slot) const { data_->changes.mark(slot); }  // as Array::watch
    uint32_t watcher() const { return data_->changes.slot(); }

  private:
    struct Data;
    explicit Dict(detail::SharedCount* data) : data_(data) {}
    Data& data() const;
    void release();  // the last handle went
    detail::SharedCount* data_;
    friend class DictSlab;
};

class Value {
  public:
    enum class Type { Null, Bool, Int, Float, String, Array, Dict, Vector2, Rect2, Color };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
        Value(T i)
        : v_(static_cast<int64_t>(i)) {}
    template <class T>
    requires std::is_floating_point_v<T> Value(T d) : v_(static_cast<double>(d)) {}
    Value(const char* s) : v_(std::string(s ? s : "")) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    Value(Array a) : v_(std::move(a)) {}
    Value(Dict d) : v_(std::move(d)) {}
    Value(Vector2 v) : v_(v) {}
    Value(Rect2 r) : v_(r) {}
    Value(Color c) : v_(c) {}

    Type type() const { return static_cast<Type>(v_.index()); }
    bool is_null() const { return type() == Type::Null; }
    bool is_bool() const { return type() == Type::Bool; }
    bool is_int() const { return type() == Type::Int; }
    bool is_float() const { return type() == Type::Float; }
    bool is_number() const { return is_int() || is_float(); }
    bool is_string() const { return type() == Type::String; }
    bool is_array() const { return type() == Type::Array; }
    bool is_dict() const { return type() == Type::Dict; }

    // Non-throwing reads with a fallback for the wrong type.
    bool as_bool(bool fallback = false) const;
    int64_t as_int(int64_t fallback = 0) const;  // reals truncate toward zero; bools give 0/1
    double as_float(double fallback = 0.0) const;
    std::string as_string(const std::string& fallback = {}) const;  // text only
    const std::string& str() const;                                 // text, or an empty string
    Array as_array() const;  // shared handle, or a fresh empty array
    Dict as_dict() const;    // shared handle, or a fresh empty dict
    // The held array or dict without taking a handle, or nullptr: for walks that only read.
    const Array* if_array() const { return std::get_if<Array>(&v_); }
    const Dict* if_dict() const { return std::get_if<Dict>(&v_); }
    Vector2 as_vector2(Vector2 fallback = {}) const;
    Rect2 as_rect2(Rect2 fallback = {}) const;
    Color as_color(Color fallback = {}) const;

    // Like a script's truth test: null, false, 0, 0.0, "" and empty containers are false.
    bool truthy() const;

    Value duplicate(bool deep = false) const;

    // Content equality. Types must match: 1 and 1.0 differ, as they do on disk.
    bool operator==(const Value& o) const;
    bool operator==(const char* s) const { return is_string() && str() == s; }

    // A short readable text for logs and messages (not JSON).
    std::string debug_string() const;

  private:
    std::variant<std::monostate, bool, int64_t, double, std::string, Array, Dict, Vector2, Rect2,
                 Color>
        v_;

    friend bool same(const Value& a, const Value& b);
};

struct Dict::Entry {
    const std::string& first;
    Value second;
};

// Identity: the same array or dict object, or equal plain values.
bool same(const Value& a, const Value& b);

}  // namespace veltmar
