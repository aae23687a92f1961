/*
 * Rewrites the amounts of single-attribute rewards in two passes. The first walks the reward slots
 * and gathers the qualifying ones into groups; the second sorts each group and hands out grades by
 * quota. Ranking needs the whole group, so nothing is written until the walk has ended. The
 * entries hold the effects records themselves, so setting a value on an entry changes the
 * catalogue.
 */
#include "xunyuan_catalog/xunyuan_attribute_amounts_rules.h"

#include <algorithm>

#include "core/stable_hash.h"
#include "xunyuan_catalog/xunyuan_attribute_balance_rules.h"

namespace veltmar::xunyuan_catalog::xunyuan_attribute_amounts {

// Each missing place goes to the largest remainder, the lower grade on a tie. A total of 7 gives
// 4, 2, 0 with remainders 20, 10, 70, so the last place makes it 4, 2, 1. A total of 5 gives 3, 1,
// 0 with remainders 0, 50, 50 and ends as 3, 2, 0. A negative total counts as 0.
std::array<int64_t, 3> quota_counts(int64_t total) {
    std::array<int64_t, 3> counts{};
    std::array<int64_t, 3> remainders{};
    int64_t missing = std::max<int64_t>(0, total);
    for (size_t g = 0; g < 3; ++g) {
        counts[g] = std::max<int64_t>(0, total) * WEIGHTS[g] / 100;
        remainders[g] = std::max<int64_t>(0, total) * WEIGHTS[g] % 100;
        missing -= counts[g];
    }
    for (; missing > 0; --missing) {
        size_t best = 0;
        for (size_t g = 1; g < 3; ++g)
            if (remainders[g] > remainders[best]) best = g;
        ++counts[best];
        remainders[best] = -1;  // no grade takes two of the missing
    }
    return counts;
}

void collect(Groups& groups, const Dict& tpl, std::string_view node_id, int64_t index,
             std::string_view outcome, const Dict& reward) {
    const int64_t rarity = tpl.get_int("rarity", 1);
    // The range must match RANGES, which apply_all indexes with rarity - 4.
    if (rarity < 4 || rarity > 6) return;
    const std::string stat = single_positive_attribute(reward);
    if (stat.empty()) return;
    Entry entry;
    entry.id = reward_slot_id(tpl.get_string("id"), node_id, index, outcome);
    entry.rarity = static_cast<int>(rarity);
    entry.stat = stat;
    entry.amount = reward.get_dict("stats").get_float(stat);
    entry.effects = reward;
    groups[std::to_string(rarity) + "/" + (outcome == "direct" ? "direct" : "battle")].push_back(
        std::move(entry));
}

void apply_all(Array templates) {
    Groups groups;
    visit_reward_slots(templates, [&](const RewardSlot& slot) {
        collect(groups, slot.tpl, slot.node_id, slot.index, slot.outcome, slot.reward);
    });
    for (auto& [key, entries] : groups) {
        // Equal amounts are ordered by the hash of the id, then by the id itself, so the grades do
        // not depend on the order of the walk.
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            if (a.amount != b.amount) return a.amount < b.amount;
            const uint32_t ha = text_hash32(a.id), hb = text_hash32(b.id);
            if (ha != hb) return ha < hb;
            return a.id < b.id;
        });
        const std::array<int64_t, 3> counts = quota_counts(static_cast<int64_t>(entries.size()));
        size_t at = 0;
        for (int grade = 0; grade < 3; ++grade) {
            for (int64_t n = 0; n < counts[grade] && at < entries.size(); ++n, ++at) {
                Entry& e = entries[at];
                // Replaces the whole stats record, which held just this attribute. For rarity 5
                // and grade 1 the amount is RANGES[1][1] = 3.
                e.effects.set("stats",
                              Dict{{e.stat, static_cast<double>(RANGES[e.rarity - 4][grade])}});
                e.effects.set(VERSION_KEY, VERSION);
            }
        }
    }
}

}  // namespace veltmar::xunyuan_catalog::xunyuan_attribute_amounts
