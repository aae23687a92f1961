/*
 * Hashes a save payload into one 64-bit number, in small pieces that can be spread over frames.
 * `prepare` turns the payload into a queue of items; `step` takes them from the front, hashes each
 * with its kind and path, and chains the result into `value_`. Persons and long arrays add further
 * items at the back as they are reached. The queue's order comes from the payload and not from the
 * budget, so many short steps and one call of `complete` give the same number. Call `prepare`
 * first, and compare `value_` once `step` has returned true.
 */
#include "shell/gameplay_fingerprint.h"

#include <bit>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/frame_budget.h"

namespace veltmar::shell {

namespace {

// The three person fields that grow without bound; the scan hashes them in slices.
constexpr std::string_view PERSON_HISTORY[] = {"experiences", "breakthrough_grade_history",
                                               "auto_xunyuan_history"};

// `add_dict` skips these fields and `step` queues them as items of their own. Both must work from
// one list, or a field would be hashed twice or not at all.
bool is_person_history(std::string_view key) {
    for (auto h : PERSON_HISTORY)
        if (h == key) return true;
    return false;
}

// Each line can be undone (a xor with a right shift, a product with an odd number modulo 2^64), so
// two different inputs cannot give the same output. The products are meant to wrap, which unsigned
// numbers allow.
constexpr uint64_t mix64(uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}

// The old state goes into each `add`, so the order of the calls counts.
struct Hasher {
    uint64_t h = 0x243f6a8885a308d3ULL;

    void add(uint64_t x) { h = mix64(h ^ (x + 0x9e3779b97f4a7c15ULL)); }
    void add_bytes(std::string_view s) {
        // The length goes in first because the last word is padded with zeros: "a" and "a" plus a
        // zero byte fill the same word and differ in length alone. An 11-byte text adds 11, one
        // full word, then a word with the last 3 bytes.
        add(s.size());
        size_t i = 0;
        for (; i + 8 <= s.size(); i += 8) {
            uint64_t w;
            std::memcpy(&w, s.data() + i, 8);
            add(w);
        }
        if (i < s.size()) {
            uint64_t w = 0;
            std::memcpy(&w, s.data() + i, s.size() - i);
            add(w);
        }
    }
    // Floats count by their bits, so 0.0 and -0.0 hash differently although they compare equal.
    void add_float(double d) { add(std::bit_cast<uint64_t>(d)); }
    void add_value(const Value& v);
    void add_dict(const Dict& d, bool skip_history);
};

void Hasher::add_dict(const Dict& d, bool skip_history) {
    // Entries combine by addition so key order does not change the hash.
    uint64_t sum = 0;
    uint64_t count = 0;
    for (const auto& [key, val] : d) {
        if (skip_history && is_person_history(key)) continue;
        // A hasher per entry ties each key to its value. Were keys and values summed apart, two
        // keys could swap values without changing the sum.
        Hasher entry;
        entry.add_bytes(key);
        entry.add_value(val);
        sum += entry.h;
        ++count;
    }
    add(count);
    add(sum);
}

void Hasher::add_value(const Value& v) {
    // The type goes in before the content: `true` and the integer 1 both add 1 afterwards and
    // differ by this tag. Null adds the tag alone.
    add(static_cast<uint64_t>(v.type()) + 1);
    switch (v.type()) {
        case Value::Type::Null:
            break;
        case Value::Type::Bool:
            add(v.as_bool() ? 1 : 0);
            break;
        case Value::Type::Int:
            add(static_cast<uint64_t>(v.as_int()));
            break;
        case Value::Type::Float:
            add_float(v.as_float());
            break;
        case Value::Type::String:
            add_bytes(v.str());
            break;
        case Value::Type::Array: {
            // Everything is read through const handles: a non-const read would count as a
            // change, and every copy kept by its marks would be made again.
            const Array a = v.as_array();
            add(a.size());
            for (const auto& e : a) add_value(e);
            break;
        }
        case Value::Type::Dict:
            add_dict(v.as_dict(), false);
            break;
        case Value::Type::Vector2: {
            Vector2 p = v.as_vector2();
            add_float(p.x);
            add_float(p.y);
            break;
        }
        case Value::Type::Rect2: {
            Rect2 r = v.as_rect2();
            add_float(r.position.x);
            add_float(r.position.y);
            add_float(r.size.x);
            add_float(r.size.y);
            break;
        }
        case Value::Type::Color: {
            Color c = v.as_color();
            add_float(c.r);
            add_float(c.g);
            add_float(c.b);
            add_float(c.a);
            break;
        }
    }
}

// Keeps the keys in stored order and is hashed as an array, so here, unlike in `add_dict`,
// reordering the keys changes the fingerprint.
Array key_list(const Dict& d) {
    Array keys;
    keys.reserve(d.size());
    for (const auto& [k, v] : d) keys.push_back(Value(k));
    return keys;
}

// The clock is read once in this many items: a thread's CPU clock costs a system call.
constexpr int CLOCK_EVERY_ITEMS = 32;

}  // namespace

void GameplayFingerprint::add_value_item(std::string path, const Value& v) {
    // An array becomes a length item and, unless empty, a slice starting at 0. Any other value, a
    // dict with long arrays inside included, stays one item that `step` hashes without a pause.
    if (v.is_array()) {
        const Array a = v.as_array();
        chunks_.push_back({Kind::Plain, path, Value(static_cast<int64_t>(a.size())), {}, 0});
        if (!a.empty()) chunks_.push_back({Kind::Slice, std::move(path), {}, a, 0});
        return;
    }
    chunks_.push_back({Kind::Plain, std::move(path), v, {}, 0});
}

void GameplayFingerprint::add_person(std::string path, const Value& person) {
    chunks_.push_back({Kind::Person, std::move(path), person, {}, 0});
}

void GameplayFingerprint::prepare(const Dict& payload) {
    // Calling this in the middle of a scan drops what is left of it and starts over.
    chunks_.clear();
    value_ = FINGERPRINT_SEED;
    for (const auto& [key, val] : payload) {
        // Payloads that differ just in these two keys, or in the two state fields skipped below,
        // get the same fingerprint.
        if (key == "saved_at_unix" || key == "month_timer") continue;
        if (key == "state" && val.is_dict()) {
            chunks_.push_back({Kind::State, "state", {}, {}, 0});
            for (const auto& [field, fv] : val.as_dict()) {
                if (field == "day" || field == "market_refresh_timer") continue;
                std::string path = "state/" + field;
                // Split one level deeper, so that the arrays directly inside these two records are
                // sliced instead of hashed in one go.
                if ((field == "tianji" || field == "sect_auto_xunyuan") && fv.is_dict()) {
                    const Dict sub = fv.as_dict();
                    chunks_.push_back({Kind::Plain, path, Value(key_list(sub)), {}, 0});
                    for (const auto& [k, v] : sub) add_value_item(path + "/" + k, v);
                } else {
                    add_value_item(std::move(path), fv);
                }
            }
        } else if (key == "leader" || key == "external_hall_member" || key == "inner_hall_member") {
            add_person(key, val);
        } else if ((key == "members" || key == "leader_guards") && val.is_array()) {
            const Array list = val.as_array();
            chunks_.push_back({Kind::Plain, key, Value(static_cast<int64_t>(list.size())), {}, 0});
            for (size_t i = 0; i < list.size(); ++i)
                add_person(key + "/" + std::to_string(i), list[i]);
        } else if (key == "department_members" && val.is_dict()) {
            const Dict depts = val.as_dict();
            chunks_.push_back({Kind::Plain, key, Value(key_list(depts)), {}, 0});
            for (const auto& [dept, list_value] : depts) {
                std::string path = key + "/" + dept;
                if (!list_value.is_array()) {
                    add_value_item(path, list_value);
                    continue;
                }
                const Array list = list_value.as_array();
                chunks_.push_back(
                    {Kind::Plain, path, Value(static_cast<int64_t>(list.size())), {}, 0});
                for (size_t i = 0; i < list.size(); ++i)
                    add_person(path + "/" + std::to_string(i), list[i]);
            }
        } else if (key == "department_leaders" && val.is_dict()) {
            const Dict depts = val.as_dict();
            chunks_.push_back({Kind::Plain, key, Value(key_list(depts)), {}, 0});
            for (const auto& [dept, person] : depts) add_person(key + "/" + dept, person);
        } else {
            add_value_item(key, val);
        }
    }
}

void GameplayFingerprint::fold(uint64_t part_hash) {
    Hasher h;
    h.add(static_cast<uint64_t>(value_));
    h.add(part_hash);
    value_ = static_cast<int64_t>(h.h);
    if (value_ == 0) value_ = 1;  // 0 means "no baseline" to the monitor
}

bool GameplayFingerprint::step(int64_t budget_usec) {
    // On the main thread's CPU: another program taking the processor does not cut a slice
    // short, so on a busy machine a scan ends in the frame it ends in on an idle one (and the
    // autosave it decides copies the same game).
    platform::FrameBudget budget(budget_usec);
    // No budget stops after every item.
    const int clock_every = budget_usec > 0 ? CLOCK_EVERY_ITEMS : 1;
    int items = 0;
    while (!chunks_.empty()) {
        // The item leaves the queue before it is hashed, since the cases below may append
        // follow-up items or the item's own next slice.
        Item item = std::move(chunks_.front());
        chunks_.pop_front();
        Hasher part;
        part.add(static_cast<uint64_t>(item.kind));
        part.add_bytes(item.path);
        switch (item.kind) {
            case Kind::Person:
                if (item.value.is_dict()) {
                    const Dict person = item.value.as_dict();
                    // Each history present goes to the back of the queue, and the record is hashed
                    // now without it. A missing field queues nothing, while an empty array still
                    // queues its length 0, so the two differ.
                    for (auto field : PERSON_HISTORY) {
                        if (const Value* hist = person.find(field))
                            add_value_item(item.path + "/" + std::string(field), *hist);
                    }
                    part.add_dict(person, true);
                } else {
                    part.add_value(item.value);
                }
                break;
            case Kind::Slice: {
                const Array& array = item.array;
                const int64_t length = static_cast<int64_t>(array.size());
                const int64_t end = std::min(item.offset + FINGERPRINT_SLICE, length);
                part.add(static_cast<uint64_t>(item.offset));
                for (int64_t i = item.offset; i < end; ++i)
                    part.add_value(array[static_cast<size_t>(i)]);
                // With 150 elements the slices start at 0, 64 and 128, the last one ending at 150.
                // With exactly 128 the second slice is the last, as 64 + 64 is not below 128, so
                // no empty slice is queued.
                if (item.offset + FINGERPRINT_SLICE < length) {
                    item.offset += FINGERPRINT_SLICE;
                    chunks_.push_back(std::move(item));
                }
                break;
            }
            case Kind::Plain:
                part.add_value(item.value);
                break;
            case Kind::State:
                break;
        }
        fold(part.h);
        // At least one item is done per call, so a caller that repeats the call gets to the end.
        // Emptying the queue returns true even when the budget is used up.
        if (++items % clock_every == 0 && !chunks_.empty() && !budget.may_go_on()) return false;
    }
    return true;
}

int64_t GameplayFingerprint::complete(const Dict& payload) {
    GameplayFingerprint f;
    f.prepare(payload);
    while (!f.step(FINGERPRINT_COMPLETE_BUDGET_USEC)) {
    }
    return f.value();
}

}  // namespace veltmar::shell
