#include "main_screen/navigation_cache_rules.h"

#include <bit>
#include <cstring>
#include <string_view>

namespace veltmar::main_screen {

namespace {

constexpr uint64_t FNV_OFFSET = 1469598103934665603ull;
constexpr uint64_t FNV_PRIME = 1099511628211ull;

uint64_t mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}

uint64_t bytes_hash(const void* data, size_t n, uint64_t h = FNV_OFFSET) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= FNV_PRIME;
    }
    return h;
}

uint64_t text_hash(std::string_view s) {
    return bytes_hash(s.data(), s.size());
}

// Spreads the bits so sums of entry hashes stay well mixed.
uint64_t finalize(uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ull;
    x ^= x >> 33;
    return x;
}

}  // namespace

uint64_t value_content_hash(const Value& v) {
    uint64_t h = static_cast<uint64_t>(v.type()) + 1;
    switch (v.type()) {
        case Value::Type::Null:
            return finalize(h);
        case Value::Type::Bool:
            return finalize(mix(h, v.as_bool() ? 1 : 2));
        case Value::Type::Int:
            return finalize(mix(h, static_cast<uint64_t>(v.as_int())));
        case Value::Type::Float: {
            double d = v.as_float();
            if (d == 0.0) d = 0.0;  // -0 and 0 compare equal
            uint64_t bits;
            std::memcpy(&bits, &d, sizeof bits);
            return finalize(mix(h, bits));
        }
        case Value::Type::String:
            return finalize(mix(h, text_hash(v.str())));
        case Value::Type::Array: {
            Array a = v.as_array();
            h = mix(h, a.size());
            for (const Value& e : a) h = mix(h, value_content_hash(e));
            return finalize(h);
        }
        case Value::Type::Dict: {
            Dict d = v.as_dict();
            uint64_t sum = 0;
            for (const auto& [key, value] : d)
                sum += finalize(mix(text_hash(key), value_content_hash(value)));
            return finalize(mix(mix(h, d.size()), sum));
        }
        case Value::Type::Vector2: {
            Vector2 p = v.as_vector2();
            return finalize(mix(h, bytes_hash(&p, sizeof p)));
        }
        case Value::Type::Rect2: {
            Rect2 r = v.as_rect2();
            return finalize(mix(h, bytes_hash(&r, sizeof r)));
        }
        case Value::Type::Color: {
            Color c = v.as_color();
            return finalize(mix(h, bytes_hash(&c, sizeof c)));
        }
    }
    return finalize(h);
}

uint64_t main_map_content_signature(const sect::SectRoster& r) {
    Array list{r.state,
               r.leader,
               r.leader_guards,
               r.members,
               r.department_leaders,
               r.department_members,
               r.external_hall_member,
               r.inner_hall_member,
               r.external_hall_unlocked,
               r.inner_hall_unlocked};
    return value_content_hash(list);
}

bool may_park_main_screen(bool mode_main, int dialog_pause_depth, bool main_screen_valid) {
    return mode_main && dialog_pause_depth == 0 && main_screen_valid;
}

RestoreDecision restore_decision(bool has_parked, uint64_t parked, uint64_t current) {
    if (!has_parked) return RestoreDecision::NothingParked;
    return parked == current ? RestoreDecision::Reuse : RestoreDecision::Discard;
}

}  // namespace veltmar::main_screen
