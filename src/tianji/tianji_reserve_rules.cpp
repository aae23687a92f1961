/*
 * Turns the members of a sect that are not simulated one by one into one bucket per sect, stored
 * under the world's "reserves" by the sect's icon as text. Setting up a bucket fixes an anchor
 * (count, power, mean and composition), and later power readings scale that anchor by how count,
 * unit power and realm spread have moved since. The realm spread is refreshed separately, so a
 * changed count shows in it after the next distribution update. Records are shared handles: a
 * write to a bucket fetched here lands in the world that `system.data()` returns at that moment.
 */
#include "tianji/tianji_reserve_rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/int_math.h"

namespace veltmar::tianji {

namespace {

// Eases 0..1 to 0..1 with no slope at either end, so values joined by it do not kink. For example
// 0.25 gives 0.1875 - 0.03125 = 0.15625. Callers must keep b within 0..1.
double smoothstep(double b) {
    return 3 * b * b - 2 * b * b * b;
}

// An empty Dict stands for "no bucket"; the power and distribution functions test for it and stop
// early.
Dict bucket_of(TianjiSystem& system, const Dict& sect) {
    const Dict reserves = system.data().get_dict("reserves");
    const Value* b = reserves.find(std::to_string(sect.get_int("icon")));
    return b && b->is_dict() ? b->as_dict() : Dict();
}

}  // namespace

// Power of one average reserve member in a month: a yearly curve per group, bent by a slow drift
// of the sect and by its fixed training factor. It depends on rolls and the month alone, so the
// same month gives the same value again.
double reserve_unit_power(TianjiSystem& system, const Dict& sect, int64_t month) {
    const TianjiCatalog& c = catalog();
    const int64_t m = std::max<int64_t>(0, month);
    const size_t group = static_cast<size_t>(std::clamp<int64_t>(sect.get_int("group", 4), 0, 4));
    const double year = static_cast<double>(m) / 12.0;
    const auto& years = c.reserve_years;
    const auto& power = c.reserve_power;
    // The last row is the answer for years past the end of the curve; the loop replaces it when
    // the year falls inside an interval.
    double v = power.empty() ? 0.0 : power.back()[group];
    for (size_t i = 0; i + 1 < years.size(); ++i) {
        if (year > years[i + 1]) continue;
        const double t = (year - years[i]) / (years[i + 1] - years[i]);
        // Interpolates the logarithms, so growth is by ratio: halfway between 100 and 400 lies
        // 200, not 250. The curve's powers must be positive for this.
        v = std::exp((1 - t) * std::log(power[i][group]) + t * std::log(power[i + 1][group]));
        break;
    }
    const std::string id = sect.get_string("id");
    // Each sect has its own drift period, so sects do not rise and fall together.
    const int64_t period = 60 + system.roll(id, "reserve_period");
    const int64_t k = m / period;
    const double blend = smoothstep(static_cast<double>(m % period) / static_cast<double>(period));
    // The end value of period k is the start value of period k + 1, which keeps the drift
    // continuous. With a period of 65, month 130 gives k = 2 and a blend of 0, exactly the value
    // period 1 ended on.
    const double first = 0.94 + static_cast<double>(system.roll(id, "reserve_phase", k)) / 100.0;
    const double next = 0.94 + static_cast<double>(system.roll(id, "reserve_phase", k + 1)) / 100.0;
    const double drift = first + (next - first) * blend;
    // Keyed by the icon, not the sect id, so this is the same roll that `growth_profile` applies
    // to the rate of the sect's reserve members.
    const double training = 0.85 + static_cast<double>(system.roll(
                                       std::to_string(sect.get_int("icon")), "sect_training")) /
                                       100.0;
    if (group == 1) v *= 1.02;
    // The exponent runs from 0.6 at year 0 to 1.4 at year 1000, so training matters more with
    // time: a factor of 0.9 costs about 6% at first and about 14% at the end.
    const double e = 0.6 + 0.8 * std::clamp(year / 1000.0, 0.0, 1.0);
    return v * std::pow(training, e) * drift;
}

// Moves from the group's first multiplier to its second over 3600 months and stays there; month
// 1800 is exactly halfway. Negative months count as 0.
double reserve_strength_multiplier(int64_t group, int64_t month) {
    const auto& row =
        catalog().strength_multipliers[static_cast<size_t>(std::clamp<int64_t>(group, 0, 4))];
    const double maturity = smoothstep(std::clamp(static_cast<double>(month) / 3600.0, 0.0, 1.0));
    return row[0] + (row[1] - row[0]) * maturity;
}

// Adds 3% for each realm of the members' average realm index. Ten members in realm 1 and ten in
// realm 2 weigh 30, so 1 + 0.03 * 30 / 20 = 1.045. A bucket without a distribution is neutral.
double reserve_composition(const Dict& bucket) {
    const Value* realms = bucket.find("realms");
    if (!realms || !realms->is_array()) return 1.0;
    const Array list = realms->as_array();
    double weighted = 0;
    for (size_t r = 0; r < list.size(); ++r)
        weighted += static_cast<double>(r) * list.get_float(static_cast<int64_t>(r));
    return 1.0 +
           0.03 * weighted / static_cast<double>(std::max<int64_t>(1, bucket.get_int("count", 0)));
}

int64_t reserve_base_power(TianjiSystem& system, const Dict& sect, int64_t now) {
    const Dict bucket = bucket_of(system, sect);
    if (bucket.empty()) return 0;
    const double mean = reserve_unit_power(system, sect, now);
    const double anchor_composition = bucket.get_float("anchor_composition", 1.0);
    // Compares today's spread with the one at anchoring, so the ratio is 1 right after the anchor
    // is set.
    const double structure =
        reserve_composition(bucket) / (anchor_composition != 0.0 ? anchor_composition : 1.0);
    const double count = static_cast<double>(bucket.get_int("count", 0));
    const int64_t anchor_count = bucket.get_int("anchor_count", 0);
    // A bucket anchored with no members has nothing to scale, so members who join later are priced
    // by unit power.
    if (anchor_count <= 0) return round_to_int(count * mean * structure);
    // An anchor of 1000 power for 10 members gives 1200 at 12 members, and 2400 if the unit power
    // has doubled as well.
    return round_to_int(static_cast<double>(bucket.get_int("anchor_power", 0)) * count /
                        static_cast<double>(anchor_count) * mean /
                        std::max(1.0, bucket.get_float("anchor_mean", 1.0)) * structure);
}

int64_t reserve_power(TianjiSystem& system, const Dict& sect, int64_t now) {
    return round_to_int(static_cast<double>(reserve_base_power(system, sect, now)) *
                        reserve_strength_multiplier(sect.get_int("group", 4), now));
}

void update_reserve_distribution(TianjiSystem& system, const Dict& sect, int64_t now) {
    Dict bucket = bucket_of(system, sect);
    if (bucket.empty()) return;
    const int icon = static_cast<int>(sect.get_int("icon"));
    const int group = static_cast<int>(sect.get_int("group", 4));
    const int64_t count = std::max<int64_t>(0, bucket.get_int("count", 0));
    std::array<int64_t, 8> realms{};
    const Calendar& curve = system.curve();
    for (int b = 0; b < 3; ++b) {
        const std::string id = "reserve:" + std::to_string(icon) + ":" + std::to_string(b);
        const GrowthProfile profile = system.growth_profile(icon, group, RESERVE_SLOT + b, id);
        Dict proxy;
        system.apply_calendar_experience(proxy, system.calendar_experience(profile, id, now));
        const int step =
            static_cast<int>(std::clamp<int64_t>(proxy.get_int("step", 0), 0, MAX_STEP));
        const int64_t share = b < 2 ? count / 3 : count - 2 * (count / 3);
        realms[static_cast<size_t>(curve[static_cast<size_t>(step)].realm)] += share;
    }
    Array list;
    for (int64_t n : realms) list.push_back(n);
    bucket.set("realms", list);
    bucket.set("distribution_month", now);
}

void initialize_reserve(TianjiSystem& system, Dict sect, int64_t count, int64_t now,
                        int64_t contribution) {
    const double mean = reserve_unit_power(system, sect, now);
    if (contribution < 0) contribution = round_to_int(mean * static_cast<double>(count));
    Dict world = system.data();
    if (!world.get("reserves").is_dict()) world.set("reserves", Dict());
    Dict bucket{{"count", count},
                {"anchor_count", count},
                {"anchor_power", contribution},
                {"anchor_month", now},
                {"anchor_mean", mean}};
    // The bucket must be in the world before the distribution update, which looks it up there.
    // `bucket` is the same record, so the new realms are visible through it below.
    world.get_dict("reserves").set(std::to_string(sect.get_int("icon")), bucket);
    sect.set("serial", std::max<int64_t>(RESERVE_SLOT, sect.get_int("serial", 0)));
    update_reserve_distribution(system, sect, now);
    // Taken after the distribution is written; earlier it would read the neutral 1.0 and every
    // later comparison would be off.
    bucket.set("anchor_composition", reserve_composition(bucket));
}

void ensure_reserves(TianjiSystem& system, int64_t now) {
    Dict world = system.data();
    if (world.has("reserves")) return;
    Array actors = world.get_array("actors");
    std::vector<Dict> list;
    for (const Value& v : actors) list.push_back(v.as_dict());
    // Holds record identities, not ids; `list` keeps the records alive while they are compared.
    std::unordered_set<const void*> protected_ids;
    // Marks the first 30 in the given order. Ties fall back to the id, so the same world folds the
    // same way on each run.
    auto protect_first = [&](auto&& before) {
        std::vector<Dict> order = list;
        std::stable_sort(order.begin(), order.end(), [&](const Dict& a, const Dict& b) {
            const int c = before(a, b);
            if (c != 0) return c < 0;
            return a.get_string("id") < b.get_string("id");
        });
        for (size_t i = 0; i < order.size() && i < 30; ++i)
            protected_ids.insert(order[i].identity());
    };
    protect_first([](const Dict& a, const Dict& b) {
        const int64_t pa = a.get_int("power", 0), pb = b.get_int("power", 0);
        return pa > pb ? -1 : (pa < pb ? 1 : 0);
    });
    protect_first([](const Dict& a, const Dict& b) {
        for (const char* key : {"step", "progress", "gain"}) {
            const int64_t x = a.get_int(key, 0), y = b.get_int(key, 0);
            if (x != y) return x > y ? -1 : 1;
        }
        return 0;
    });
    Array kept;
    std::map<int64_t, int64_t> kept_count, folded_count, folded_power;
    for (Dict actor : list) {
        const int64_t sect = actor.get_int("sect", -1);
        // Free cultivators, founding slots and protected persons stay simulated.
        if (sect <= 0 || actor.get_int("slot", 0) < RESERVE_SLOT ||
            protected_ids.count(actor.identity())) {
            kept.push_back(actor);
            ++kept_count[sect];
            continue;
        }
        // A power of 0 means not rated yet; rating writes it into the actor, so the sum below
        // misses nobody.
        if (actor.get_int("power", 0) <= 0) system.person_for(actor, false);
        ++folded_count[sect];
        folded_power[sect] += actor.get_int("power", 0);
    }
    world.set("actors", kept);
    world.set("reserves", Dict());
    for (const Value& v : world.get_array("sects")) {
        Dict sect = v.as_dict();
        const int64_t icon = sect.get_int("icon");
        if (folded_count[icon] > 0) {
            initialize_reserve(system, sect, folded_count[icon], now, folded_power[icon]);
        } else {
            // Nobody was folded here, so the bucket fills the sect up to its population, less the
            // members kept, at unit power.
            const int64_t count =
                std::max<int64_t>(0, system.sect_population(sect) - kept_count[icon]);
            initialize_reserve(system, sect, count, now, -1);
        }
    }
}

}  // namespace veltmar::tianji
