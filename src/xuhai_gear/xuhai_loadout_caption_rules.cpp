/*
 * Builds the short text for a loadout card from the item record, without changing the item or the
 * run. `loadout_caption` handles the gear slots by slot name and the supports by their kind, since
 * a support slot can hold different kinds. Missing fields fall back step by step, and limits are
 * forced to at least 1 before a current value is clamped against them.
 */
#include "xuhai_gear/xuhai_loadout_caption_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/number_formatter.h"
#include "items/xuhai_item_catalog.h"
#include "xuhai_gear/xuhai_storage_rules.h"

namespace veltmar::xuhai_gear {

namespace {

// A rate as whole percent, halves up, never below 0.
long long percent(double rate) {
    return std::max(0LL, static_cast<long long>(std::floor(rate * 100 + 0.5)));
}

// Unused trailing arguments are ignored by `snprintf`, so one helper serves formats with one to
// three numbers. Text beyond 63 bytes is cut.
std::string text(const char* f, long long a, long long b = 0, long long c = 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, a, b, c);
    return buf;
}

}  // namespace

std::pair<int64_t, int64_t> ship_visual_durability(const Dict& ship) {
    int64_t maximum = ship.has("durability_max") ? ship.get_int("durability_max")
                      : ship.has("durability_original_max")
                          ? ship.get_int("durability_original_max")
                          : items::equipment_tier_durability(ship.get_int("tier", 0));
    maximum = std::max<int64_t>(1, maximum);
    // A missing current value reads as full, and one above the maximum is cut: 120 of 100 shows as
    // 100/100.
    return {std::clamp<int64_t>(ship.get_int("durability_current", maximum), 0, maximum), maximum};
}

std::pair<int64_t, int64_t> screen_loadout_durability(const Dict& screen) {
    // Unlike the ship, the last fallback is the record's own `durability_new_max`, not a value by
    // tier.
    int64_t maximum = screen.has("durability_max") ? screen.get_int("durability_max")
                      : screen.has("durability_original_max")
                          ? screen.get_int("durability_original_max")
                          : screen.get_int("durability_new_max", 1);
    maximum = std::max<int64_t>(1, maximum);
    return {std::clamp<int64_t>(screen.get_int("durability_current", maximum), 0, maximum),
            maximum};
}

std::string loadout_caption(std::string_view slot, const Dict& item, const Dict& charges_owner) {
    if (item.empty()) return {};
    if (slot == "ship") {
        auto [current, maximum] = ship_visual_durability(item);
        return text("%lld/%lld", current, maximum);
    }
    if (slot == "screen") {
        auto [current, maximum] = screen_loadout_durability(item);
        return text("阵盾+%lld%%\n%lld/%lld", percent(item.get_float("shield_rate", 0)), current,
                    maximum);
    }
    if (slot == "banner") {
        const double m = item.has("artifact_damage_multiplier")
                             ? item.get_float("artifact_damage_multiplier")
                             : item.get_float("attack_multiplier", 1.0);
        // The multiplier includes the base damage, so 1.25 shows as +25%, and a value below 1
        // shows as +0%.
        return text("+%lld%%", percent(m - 1.0));
    }
    if (slot == "cargo") return text("%lld×%lld", item.get_int("w"), item.get_int("h"));
    const std::string charges = std::string(slot) + "_charges";
    const std::string kind = support_kind(item);
    if (kind == "escape") {
        const Dict e = items::normalize_escape_item(item);
        return text("%lld/%lld", items::escape_remaining_uses(e), items::escape_max_uses(e));
    }
    if (kind == "unlock")
        return text("%lld/5", items::unlock_remaining_uses(items::normalize_unlock_item(item)));
    if (kind == "repair") {
        // The cap is the item's full restore value, or what it has left when that field is
        // missing. The run's charge wins over the item's own reserve, which may lag behind during
        // a voyage.
        const int64_t maximum = std::max<int64_t>(
            1, item.has("restore_value") ? item.get_int("restore_value")
                                         : item.get_int("remaining_restore_value", 1));
        const int64_t left = charges_owner.has(charges)
                                 ? charges_owner.get_int(charges)
                                 : item.get_int("remaining_restore_value", maximum);
        return NumberFormatter::compact(std::clamp<int64_t>(left, 0, maximum));
    }
    // Other kinds show a plain count, at least 1 even when the record holds 0.
    return std::to_string(std::max<int64_t>(1, charges_owner.has(charges)
                                                   ? charges_owner.get_int(charges)
                                                   : item.get_int("quantity", 1)));
}

}  // namespace veltmar::xuhai_gear
