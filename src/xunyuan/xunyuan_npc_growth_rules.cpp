/*
 * Grows the people met in encounters as game time passes, without storing running progress.
 * prepare() fixes a person's origin once and derives the current level from it; apply() then
 * raises the attributes along a smooth curve. Variation comes from stable hashes of the identity,
 * not from the random generator, so the same identity, origin and month give the same schedule and
 * potential. Both change the person passed in, through the Dict handle.
 */
#include "xunyuan/xunyuan_npc_growth_rules.h"

#include <algorithm>
#include <string>

#include "core/int_math.h"
#include "core/stable_hash.h"
#include "people/attribute_rules.h"
#include "people/cultivation_rules.h"
#include "people/people_host.h"

namespace veltmar::xunyuan::npc_growth {

namespace {

// A fixed growth limit for a named character: the highest realm and sublevel, the pace through the
// reference calendar and the full attribute gain before each attribute's share.
struct NamedPotential {
    std::string_view name;
    int ceiling;
    int sub;
    double rate;
    int gain;
};

constexpr NamedPotential POTENTIALS[] = {
    {"柳清弦", 1, 8, 0.4, 18}, {"谢临风", 2, 8, 0.55, 32},     {"桃夭宁", 2, 5, 0.35, 22},
    {"叶回青", 2, 3, 0.3, 20}, {"柳无涯", 6, 12, 0.45, 60},    {"木祖", 6, 8, 0.18, 50},
    {"闻烬", 7, 20, 0.6, 110}, {"执雷真官", 7, 29, 0.25, 120},
};

const NamedPotential* named_potential(const Dict& person) {
    std::string profile = person.get_string("xunyuan_combat_profile");
    // The combat profile wins over the name, so a person shown under another name still finds the
    // right row.
    const std::string key = profile.empty() ? person.get_string("name") : profile;
    for (const NamedPotential& p : POTENTIALS)
        if (p.name == key) return &p;
    return nullptr;
}

// The suffix separates the draws: each trait gets its own hash from one identity. Changing a
// suffix changes that trait for everyone.
int64_t h(std::string_view identity, std::string_view suffix) {
    std::string text(identity);
    text += suffix;
    return veltmar::stable_hash(text);
}

double smoothstep(double s) {
    s = std::clamp(s, 0.0, 1.0);
    // Slow at both ends and fastest in the middle: 0.25 gives 0.15625, 0.5 gives 0.5 and 1 gives
    // 1.
    return 3.0 * s * s - 2.0 * s * s * s;
}

bool skipped(const Dict& person) {
    std::string name = person.get_string("name");
    return name.empty() || name == "有缘人" || person.has("tianji_id");
}

Dict origin_of(const Dict& person) {
    const Value* o = person.find("xunyuan_growth_origin");
    return o && o->is_dict() ? o->as_dict() : Dict();
}

int64_t max_sub(int64_t realm) {
    return realm == 0 ? 8 : 29;
}

int64_t game_month(people::PeopleHost* host) {
    return host ? month_of(host->state()) : 0;
}

}  // namespace

int64_t stable_hash(std::string_view text) {
    return veltmar::stable_hash(text);
}

// Counts months from year 0, month 1. Year 2, month 3 gives 24 + 3 - 1 = 26; a month outside 1 to
// 12 is clamped first.
int64_t month_of(const Dict& state) {
    int64_t month = std::clamp<int64_t>(state.get_int("month", 1), 1, 12);
    return std::max<int64_t>(0, state.get_int("year", 0) * 12 + month - 1);
}

// Growth moves in steps, and the phase spreads the refreshes of different people over different
// months. If REFRESH_MONTHS were 12 and the phase 5, months 7 to 18 would share checkpoint 7 and
// month 19 would start the next; before month 7 it is 0.
Dict schedule(std::string_view identity, int64_t realm, int64_t month) {
    int64_t phase = h(identity, "|foundation-phase") % REFRESH_MONTHS;
    int64_t checkpoint =
        std::max<int64_t>(0, floor_div(month + phase, REFRESH_MONTHS) * REFRESH_MONTHS - phase);
    // This factor multiplies the duration, so a larger value means slower growth. A remainder of
    // 15 gives exactly 1.0.
    double speed = 0.85 + static_cast<double>(h(identity, "|foundation-speed") % 31) / 100.0;
    int64_t duration = round_to_int(
        DURATION_MONTHS[static_cast<size_t>(std::clamp<int64_t>(realm, 0, 7))] * speed);
    double progress =
        duration > 0 ? smoothstep(static_cast<double>(checkpoint) / static_cast<double>(duration))
                     : 1.0;
    return Dict{{"checkpoint", checkpoint}, {"duration", duration}, {"progress", progress}};
}

// Interpolates linearly between calendar entries, which must rise strictly or the division fails.
// A step below the first entry gets the first year, one past the last gets the last year.
double reference_year(int64_t step) {
    for (size_t i = 1; i < CALENDAR_STEPS.size(); ++i) {
        if (CALENDAR_STEPS[i] < step) continue;
        double from = CALENDAR_STEPS[i - 1], to = CALENDAR_STEPS[i];
        double t = std::clamp((static_cast<double>(step) - from) / (to - from), 0.0, 1.0);
        return CALENDAR_YEARS[i - 1] + (CALENDAR_YEARS[i] - CALENDAR_YEARS[i - 1]) * t;
    }
    return CALENDAR_YEARS.back();
}

Dict potential(const Dict& person, std::string_view identity) {
    Dict origin = origin_of(person);
    // Limits are drawn from the stored origin, not the current level; otherwise each rise would
    // lift the ceiling again.
    int64_t realm = origin.get_int("realm", person.get_int("jianghu_level_index", 0));
    int64_t sub = origin.get_int("sub", person.get_int("jianghu_sublevel_index", 0));
    if (const NamedPotential* p = named_potential(person))
        return Dict{{"ceiling", p->ceiling}, {"sub", p->sub}, {"rate", p->rate}, {"gain", p->gain}};
    realm = std::clamp<int64_t>(realm, 0, 7);
    // Without a table row a person stays in the origin realm. In realm 0 at sublevel 6, a
    // remainder of 3 gives 6 + 1 + 3 = 10, cut to 8.
    int64_t ceiling_sub =
        std::min<int64_t>(sub + 1 + h(identity, "|stagnation") % 5, max_sub(realm));
    double rate = 0.15 + static_cast<double>(h(identity, "|rate") % 16) / 100.0;
    int64_t gain = 6 + h(identity, "|potential") % 11;
    return Dict{{"ceiling", realm}, {"sub", ceiling_sub}, {"rate", rate}, {"gain", gain}};
}

void prepare(people::PeopleHost* host, Dict person, std::string_view identity) {
    if (skipped(person)) return;
    Dict origin = origin_of(person);
    // The origin is written once, before the level fields are overwritten below. Later calls start
    // from it again, so repeating one in the same month does not add growth twice.
    if (origin.empty()) {
        origin = Dict{{"realm", person.get_int("jianghu_level_index", 0)},
                      {"sub", person.get_int("jianghu_sublevel_index", 0)},
                      {"seed", std::string(identity)}};
        person.set("xunyuan_growth_origin", origin);
    }
    int64_t origin_realm = origin.get_int("realm", 0);
    int start = people::small_level_from_indices(origin_realm, origin.get_int("sub", 0));
    Dict pot = potential(person, identity);
    // Never below the start, so a table limit under the person's origin cannot lower the level.
    int ceiling = std::max(
        start, people::small_level_from_indices(pot.get_int("ceiling", 0), pot.get_int("sub", 0)));
    Dict plan = schedule(identity, origin_realm, game_month(host));
    // Age is a position on the reference calendar, not the person's own age. A checkpoint of 60
    // months at rate 0.2 adds 60 / 12 * 0.2 = 1 year to the starting step's year.
    double age = reference_year(start) +
                 static_cast<double>(plan.get_int("checkpoint", 0)) / 12.0 * pot.get_float("rate");
    int step = start;
    // A step is reached when its reference year is at most the age; the tolerance keeps a
    // year met exactly from slipping on the last bit of a division.
    while (step < ceiling && reference_year(step + 1) <= age + 1e-9) ++step;
    people::CultivationIndices idx = people::cultivation_indices_from_step(step);
    person.set("jianghu_level_index", idx.realm);
    person.set("jianghu_sublevel_index", idx.sublevel);
    person.set("jianghu_level", people::jianghu_full_label(idx.realm, idx.sublevel));
}

void apply(people::PeopleHost* host, Dict person, std::string_view identity) {
    if (skipped(person)) return;
    Dict origin = origin_of(person);
    int64_t realm = origin.get_int("realm", person.get_int("jianghu_level_index", 0));
    int64_t month = game_month(host);
    Dict plan = schedule(identity, realm, month);
    Dict pot = potential(person, identity);
    // Attributes take longer than the scheduled duration: 100 months become 150 for a named
    // character and 300 for others.
    double factor = named_potential(person) ? 1.5 : 3.0;
    int64_t duration = round_to_int(static_cast<double>(plan.get_int("duration", 0)) * factor);
    int64_t checkpoint = plan.get_int("checkpoint", 0);
    double progress =
        duration > 0 ? smoothstep(static_cast<double>(checkpoint) / static_cast<double>(duration))
                     : 1.0;
    int64_t cap = people::base_attribute_cap(person);
    Dict initial, targets;
    for (const char* key : KEYS) {
        int64_t base = people::base_attribute_value(person, key, host);
        initial.set(key, base);
        // Each attribute draws its own share, so people differ in what they are good at. A
        // remainder of 30 gives 0.8, which turns a potential gain of 20 into 16.
        double share =
            0.5 + static_cast<double>(h(identity, std::string("|peak|") + key) % 51) / 100.0;
        int64_t gain = round_to_int(static_cast<double>(pot.get_int("gain", 0)) * share);
        // The peak stays below the cap, yet a base already at or above it is kept. With base 40,
        // gain 10, cap 100 and progress 0.5, the peak is 50 and the target 45.
        int64_t peak = std::max(base, std::min(cap - 1, base + gain));
        int64_t target = std::max(base, round_to_int(static_cast<double>(base) +
                                                     static_cast<double>(peak - base) * progress));
        targets.set(key, target);
        if (target <= base) continue;
        // The largest stored value whose effective value stays within the target.
        int64_t lo = person.get_int(key, 1), hi = cap;
        while (lo < hi) {
            // Rounding up makes the loop end: with lo 4 and hi 5, mid is 5, so either bound moves.
            // The search relies on the effective value not falling as the stored one rises.
            int64_t mid = lo + (hi - lo + 1) / 2;
            // The trial value is written into the person because base_attribute_value reads it
            // from there.
            person.set(key, mid);
            if (people::base_attribute_value(person, key, host) <= target)
                lo = mid;
            else
                hi = mid - 1;
        }
        // The last trial may have been too high, so the value found is written back.
        person.set(key, lo);
    }
    // Records how the result came about. The initial and target figures are effective values, not
    // the stored ones found by the search.
    person.set("xunyuan_growth", Dict{{"version", VERSION},
                                      {"month", month},
                                      {"checkpoint", checkpoint},
                                      {"duration", duration},
                                      {"initial", initial},
                                      {"targets", targets},
                                      {"potential", pot}});
}

}  // namespace veltmar::xunyuan::npc_growth
