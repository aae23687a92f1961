/*
 * Works out how an actor's innate attributes start, where they peak and how they grow between the
 * two. The profile builder first asks for the slot's special grade, then sets a base and peak by
 * reserve status or cohort, and spreads them over the attributes with a variance roll each. A
 * grade above 0 replaces those values and the growth window with rows from the catalogue. The
 * month targets need only the finished profile, so they can be computed for any month in any
 * order.
 */
#include "tianji/tianji_innate_rules.h"

#include <algorithm>
#include <numeric>
#include <string>

#include "core/int_math.h"

namespace veltmar::tianji {

namespace {

// Builds the identity text that slot rolls are keyed by, such as "26:12:0"; another format would
// change which slots qualify.
std::string slot_text(int sect, int slot, int generation) {
    return std::to_string(sect) + ":" + std::to_string(slot) + ":" + std::to_string(generation);
}

// The % operator gives a negative result for a negative a, which would put a wrapped slot below
// its window: -1 mod 4 must be 3.
int floor_mod(int a, int m) {
    const int r = a % m;
    return r < 0 ? r + m : r;
}

// Eases in and out, with p = 0.25 giving 0.15625. It needs p within 0 to 1, since beyond 1 the
// curve turns back down and reaches 0 again at 1.5.
double innate_smoothstep(double p) {
    return 3 * p * p - 2 * p * p * p;
}

}  // namespace

// Tests run from the highest claim down and the first match wins, so the peerless slot is settled
// before the fixed slots of the same sect are looked at.
int special_grade(const TianjiSystem& system, int sect, int group, int slot) {
    const TianjiCatalog& c = catalog();
    const RollDef& home = c.roll("peerless_home");
    const int64_t h = system.event_roll("world", home.event, 0, home.limit);
    // A negative home, also used when the list is empty, means the peerless actor belongs to no
    // sect.
    const int peerless_sect =
        c.peerless_homes.empty()
            ? -1
            : c.peerless_homes[static_cast<size_t>(h) % c.peerless_homes.size()];
    const bool free = peerless_sect < 0;
    int peerless_slot = (free ? 16 : 4) + static_cast<int>(system.roll("world", "peerless_slot"));
    const int attempts = free ? 32 : 4;
    // Walks the window from the rolled slot until one has an aptitude of at least 50: slots 16 to
    // 47 without a sect, 4 to 7 within one. The step wraps, so 47 is followed by 16 and 7 by 4.
    // Generation 0 is used throughout, which keeps the chosen slot the same for later generations.
    for (int i = 0; i < attempts; ++i) {
        if (system.roll(slot_text(peerless_sect, peerless_slot, 0), "slot_aptitude") >= 50) break;
        peerless_slot =
            free ? 16 + floor_mod(peerless_slot - 15, 32) : 4 + floor_mod(peerless_slot - 3, 4);
    }
    // When the presence roll is not 0 the world has no peerless actor, and this slot falls through
    // to the ordinary tests.
    if (sect == peerless_sect && slot == peerless_slot &&
        system.roll("world", "peerless_presence") == 0)
        return 4;
    if (sect == 26 && slot == 12 + system.roll("26", "gifted_slot")) return 3;
    if (sect >= 20 && sect <= 22) {
        static constexpr int BY_GROUP[5] = {8, 6, 4, 2, 0};
        // One slot for each group: groups 0 to 4 take slots 12, 10, 8, 6 and 4.
        if (group >= 0 && group < 5 && slot == BY_GROUP[group] + 4) return 2;
    }
    if (sect >= 27 && group == 2 && slot == 2) return 1;
    if (sect < 0) {
        if (slot == 6) return system.roll("world", "independent_prodigy") == 0 ? 3 : 1;
        if (slot == 7) return 1;
    }
    return 0;
}

InnateProfile build_innate_profile(const TianjiSystem& system, const Dict& actor) {
    const TianjiCatalog& c = catalog();
    const std::string id = actor.get_string("id");
    const int sect = static_cast<int>(actor.get_int("sect", -1));
    const int group = static_cast<int>(std::clamp<int64_t>(actor.get_int("group", 4), 0, 4));
    const int slot = static_cast<int>(actor.get_int("slot", 0));
    const int cohort = static_cast<int>(actor.get_int("cohort", 0));
    const int64_t talent = actor.get_int("talent", 0);
    const bool reserve = slot >= RESERVE_SLOT;
    auto roll = [&](const std::string& event, int64_t limit) {
        return system.event_roll(id, event, 0, limit);
    };

    InnateProfile p;
    // Reserve slots stay ordinary even where their number would match a special slot.
    p.grade = reserve ? 0 : special_grade(system, sect, group, slot);

    double base = 0;
    double peak = 0;
    if (reserve) {
        const InnateBaseRow& row = c.innate_base("reserve");
        base = static_cast<double>(row.base + roll(row.base_event, row.base_limit));
        peak = static_cast<double>(row.peak + roll(row.peak_event, row.peak_limit));
    } else if (cohort == 2) {
        const InnateBaseRow& row = c.innate_base("cohort2");
        // Sects 20 to 26 map to entries 0 to 6, with lower and higher sects held at the ends; an
        // entry past the table gives a base of 0.
        const size_t at = static_cast<size_t>(std::clamp(sect - 20, 0, 6));
        base = at < row.bases.size() ? static_cast<double>(row.bases[at]) : 0.0;
        peak = std::min(
            static_cast<double>(row.peak_cap),
            base + static_cast<double>(row.peak_over_base + roll(row.peak_event, row.peak_limit)));
    } else if (cohort == 1) {
        const InnateBaseRow& row = c.innate_base("cohort1");
        const Dict& cb = c.core_base;
        // With the fallback numbers, slot 1 of group 2 gets 8 + 3 * 4 = 20, which the factor below
        // turns into 15. Slots at or past the reach get only the start value.
        base = static_cast<double>(cb.get_int("start", 8)) +
               std::max(0, static_cast<int>(cb.get_int("slot_reach", 4)) - slot) *
                   std::max(cb.get_float("group_floor", 1.5),
                            static_cast<double>(cb.get_int("group_reach", 6) - group));
        if (group == 2 && slot == 0) base = static_cast<double>(cb.get_int("regional_leader", 32));
        if (group == 3 || group == 4)
            base = static_cast<double>(slot == 0 ? cb.get_int("minor_leader", 14)
                                                 : cb.get_int("minor_member", 9));
        base *= cb.get_float("factor", 0.75);
        const Array leading = cb.get_array("free_leading");
        // Set after the factor, so these table values are used unscaled; sectless slots beyond the
        // table keep the scaled formula.
        if (sect < 0 && slot >= 0 && slot < static_cast<int>(leading.size()))
            base = leading.get_float(slot);
        peak = static_cast<double>(row.peak + roll(row.peak_event, row.peak_limit));
    } else {
        const InnateBaseRow& row = c.innate_base("cohort0");
        base = static_cast<double>(row.base + roll(row.base_event, row.base_limit));
        peak = static_cast<double>(row.peak + roll(row.peak_event, row.peak_limit));
    }

    p.delay = roll(c.window_delay.event, c.window_delay.limit);
    p.duration = c.window_duration_base + roll(c.window_duration.event, c.window_duration.limit);

    // Focus attributes: the three with the lowest specialty rolls (equal rolls by index).
    const RollDef& specialty = c.roll("specialty");
    std::array<int64_t, STAT_COUNT> focus_roll{};
    for (int i = 0; i < STAT_COUNT; ++i)
        focus_roll[static_cast<size_t>(i)] =
            roll(specialty.event + std::to_string(i), specialty.limit);
    std::array<int, STAT_COUNT> order{};
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return focus_roll[static_cast<size_t>(a)] < focus_roll[static_cast<size_t>(b)];
    });
    auto is_focus = [&](int i) { return i == order[0] || i == order[1] || i == order[2]; };

    const SpecialPeakRow* special = nullptr;
    // The first matching row wins, so narrower rows must stand before broader ones. A talent or
    // home text other than the ones tested here puts no limit on the row.
    for (const SpecialPeakRow& row : c.special_peaks) {
        if (row.grade != p.grade) continue;
        if (row.talent == "none" && talent != 0) continue;
        if (row.talent == "gifted" && talent == 0) continue;
        if (row.home == "sect" && sect < 0) continue;
        if (row.home == "free" && sect >= 0) continue;
        special = &row;
        break;
    }
    double initial_share = 0.2;
    for (const auto& [grade, share] : c.special_initial)
        if (grade == p.grade) initial_share = share;
    const RollDef& variance = c.roll("innate_variance");
    const RollDef& gift = c.roll("gift");
    const RollDef& support = c.roll("support");
    for (int i = 0; i < STAT_COUNT; ++i) {
        const std::string key(STAT_KEYS[static_cast<size_t>(i)]);
        // One factor scales both ends, so an attribute that starts high also peaks high: 1.1 turns
        // 20 and 60 into 22 and 66.
        const double v = c.variance_low +
                         static_cast<double>(roll(variance.event + key, variance.limit)) / 100.0;
        double initial = base * v;
        double top = peak * v;
        // Without a matching row, a special grade keeps the ordinary values but can still get a
        // special window below.
        if (p.grade > 0 && special) {
            // Grades 3 and 4 are strong in every attribute, grades 1 and 2 only in their three
            // focus attributes.
            const bool strong = p.grade >= 3 || is_focus(i);
            top = strong ? static_cast<double>(special->strong +
                                               roll(gift.event + key, special->strong_limit))
                         : static_cast<double>(special->other +
                                               roll(support.event + key, special->other_limit));
            initial = top * initial_share;
        }
        p.initial[static_cast<size_t>(i)] = initial;
        p.peak[static_cast<size_t>(i)] = top;
    }
    if (p.grade > 0) {
        // Replaces the window drawn earlier, using the same events with this row's own limits.
        for (const SpecialWindowRow& w : c.special_windows) {
            if (std::find(w.grades.begin(), w.grades.end(), p.grade) == w.grades.end()) continue;
            p.delay = w.delay + roll(c.window_delay.event, w.delay_limit);
            p.duration = w.duration + roll(c.window_duration.event, w.duration_limit);
            break;
        }
    }
    p.phase = static_cast<int>(system.roll(id, "foundation_phase"));
    return p;
}

std::array<int64_t, STAT_COUNT> innate_targets(const InnateProfile& profile, int64_t month) {
    // Months up to the delay give the initial values and months past the window give the peaks.
    // With delay 12 and duration 48, month 24 is p = 0.25, so 10 growing to 74 stands at 10 + 64 *
    // 0.15625 = 20. The minimum of 1 prevents a division by zero.
    const double p = std::clamp(static_cast<double>(month - profile.delay) /
                                    static_cast<double>(std::max<int64_t>(1, profile.duration)),
                                0.0, 1.0);
    const double s = innate_smoothstep(p);
    std::array<int64_t, STAT_COUNT> out{};
    for (size_t i = 0; i < STAT_COUNT; ++i)
        out[i] = round_to_int(profile.initial[i] + (profile.peak[i] - profile.initial[i]) * s);
    return out;
}

}  // namespace veltmar::tianji
