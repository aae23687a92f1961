/*
 * Turns the sign-in progress kept in the state into rewards and pays them. ensure must run first:
 * it fills missing keys, rolls a finished cycle over and settles the picks of the two bonus slots.
 * reward then combines a schedule row with its slot's pick, and grant pays that row and advances
 * the day. Picks are stored by slot, while their histories are stored by quality in the first two
 * cycles and by group name afterwards. The histories outlive a cycle, which is how later draws
 * avoid earlier items.
 */
#include "daily/seven_day_sign_in_rules.h"

#include <algorithm>
#include <vector>

#include "daily/daily_rewards_catalog.h"
#include "facilities/sect_facility_rules.h"
#include "items/fangshi_rules.h"
#include "items/xuhai_item_catalog.h"

namespace veltmar::daily::sign_in {

namespace {

constexpr const char* QUALITY_ORDER[] = {"gray",   "white",  "green", "blue",
                                         "purple", "orange", "red",   "rainbow"};

bool contains(const Array& list, const std::string& id) {
    for (const Value& v : list)
        if (v.is_string() && v.str() == id) return true;
    return false;
}

bool is_relic(const std::string& id) {
    for (const Value& v : items::top_loot_pool())
        if (v.is_dict() && v.as_dict().get_string("id") == id) return true;
    return false;
}

// Candidates avoid the history; once the pool is used up the history starts afresh and
// only its last id is avoided (when the pool holds more than one).
std::string draw_avoiding(const Array& pool, Array& history, SeededRandom& rng) {
    if (pool.empty()) return {};
    std::vector<std::string> candidates;
    for (const Value& v : pool)
        if (!contains(history, v.str())) candidates.push_back(v.str());
    // With pool A, B and history A, B, the last id is B, so A is the one candidate and the history
    // is emptied. The caller appends the drawn id, which leaves the history as just A.
    if (candidates.empty()) {
        const std::string last = history.empty() ? std::string() : history.back().str();
        for (const Value& v : pool)
            if (pool.size() <= 1 || v.str() != last) candidates.push_back(v.str());
        history = Array();
    }
    if (candidates.empty()) return {};
    // One number is taken from the generator per draw, and an empty pool returns earlier without
    // taking any, so the sequence of a seeded run depends on which picks are missing.
    const auto i = rng.randi_range(0, static_cast<int64_t>(candidates.size()) - 1);
    return candidates[static_cast<size_t>(i)];
}

// A missing or mistyped key yields a new map that is not attached to the state, so callers have to
// set the map back after changing it.
Dict map_at(Dict& state, const char* key) {
    Value v = state.get(key);
    return v.is_dict() ? v.as_dict() : Dict();
}

int64_t cycle_number(const Dict& state) {
    return std::max<int64_t>(1, state.get_int("sign_in_cycle_number", 1));
}

// Negative amounts count as zero, and odd ones round up: 5 becomes 3, 1 stays 1 and 0 stays 0.
int64_t half_up(int64_t v) {
    return (std::max<int64_t>(0, v) + 1) / 2;
}

}  // namespace

Array relic_pool(const std::string& quality, bool limited) {
    const SignInTable& t = sign_in_table();
    // Red and rainbow have a price limit from the table. Another quality gets 0, so its limited
    // pool keeps just the entries with no positive sell price.
    const int64_t limit = quality == "red"       ? t.relic_max_price_red
                          : quality == "rainbow" ? t.relic_max_price_rainbow
                                                 : 0;
    Array out;
    for (const Value& v : items::top_loot_pool()) {
        if (!v.is_dict()) continue;
        Dict d = v.as_dict();
        if (d.get_string("quality") != quality) continue;
        if (limited && d.get_int("sell_price", 0) > limit) continue;
        out.push_back(d.get_string("id"));
    }
    return out;
}

const Dict& ordinary_items() {
    static const Dict map = [] {
        Dict m;
        const auto& qualities = sign_in_table().ordinary_qualities;
        // The rainbow loot pool is the source for all the ordinary qualities, so each entry is
        // still filtered by its own quality. Relics are left out here because they have their own
        // pools.
        for (const Value& v : items::loot_pool("rainbow")) {
            if (!v.is_dict()) continue;
            Dict d = v.as_dict();
            const std::string id = d.get_string("id");
            if (std::find(qualities.begin(), qualities.end(), d.get_string("quality")) ==
                    qualities.end() ||
                id.empty() || is_relic(id))
                continue;
            // A deep copy keeps the map independent of the loot pool's own records.
            m.set(id, d.duplicate(true));
        }
        return m;
    }();
    return map;
}

Dict bonus_item(const std::string& id) {
    if (id.empty()) return {};
    // Relics are resolved through the loot catalogue and other ids through the ordinary map. An id
    // found in neither gives an empty Dict, which callers treat as a missing pick.
    if (is_relic(id)) return items::loot_by_id(id);
    Value v = ordinary_items().get(id);
    return v.is_dict() ? v.as_dict().duplicate(true) : Dict();
}

Array repeat_reward_pool(const std::string& group) {
    // A group name is a kind and a quality joined by the first underscore, so relic_red becomes
    // relic and red. A name without an underscore, or with another kind, has an empty pool.
    const size_t underscore = group.find('_');
    if (underscore == std::string::npos) return {};
    const std::string kind = group.substr(0, underscore), quality = group.substr(underscore + 1);
    if (kind == "relic") return relic_pool(quality, true);
    Array out;
    if (kind == "ordinary")
        for (const auto& [id, def] : ordinary_items())
            if (def.is_dict() && def.as_dict().get_string("quality") == quality) out.push_back(id);
    return out;
}

bool is_repeat_reward(const std::string& id) {
    if (id.empty()) return false;
    if (ordinary_items().has(id)) return true;
    // The limited pools are used here, so a relic priced above its quality's limit is not accepted
    // as a repeat reward even if the catalogue still has it.
    return contains(relic_pool("red", true), id) || contains(relic_pool("rainbow", true), id);
}

bool ensure_repeat_reward(Dict& state, SeededRandom& rng, const std::string& key) {
    Dict picks = map_at(state, "sign_in_relic_rewards");
    // A valid pick stays as it is and uses no random number, so calling this again does not reroll
    // the slot.
    if (is_repeat_reward(picks.get_string(key))) return false;
    const auto& groups = sign_in_table().repeat_groups;
    if (groups.empty()) return false;
    int64_t r = rng.randi_range(1, 100);
    // The last group is the fallback when the weights add up to less than the roll. With weights
    // 60 and 40, a roll of 75 leaves 15 after the first and -25 after the second, so the second is
    // chosen.
    const RepeatGroup* chosen = &groups.back();
    for (const RepeatGroup& g : groups) {
        r -= g.weight;
        if (r <= 0) {
            chosen = &g;
            break;
        }
    }
    Array pool = repeat_reward_pool(chosen->name);
    Dict histories = map_at(state, "sign_in_relic_history");
    // The draw and the append work on a copy, so the stored history stays as it was when the pool
    // is empty and the function returns without a pick.
    Array history = histories.get_array(chosen->name).duplicate(false);
    const std::string id = draw_avoiding(pool, history, rng);
    if (id.empty()) return false;
    history.push_back(id);
    picks.set(key, id);
    histories.set(chosen->name, history);
    state.set("sign_in_relic_rewards", picks);
    state.set("sign_in_relic_history", histories);
    return true;
}

bool ensure(Dict& state, SeededRandom& rng, int64_t today) {
    bool changed = !state.has("sign_in_cycle_day") || !state.has("sign_in_last_claim_day");
    // The day counts claims made in this cycle, from 0 to 7. A value of 7 means the cycle is
    // complete but has not rolled over yet.
    int64_t day = std::clamp<int64_t>(state.get_int("sign_in_cycle_day", 0), 0, SIGN_IN_CYCLE_DAYS);
    const int64_t last = state.get_int("sign_in_last_claim_day", -1);
    if (!state.get("sign_in_relic_rewards").is_dict()) {
        state.set("sign_in_relic_rewards", Dict());
        changed = true;
    }
    if (!state.get("sign_in_relic_history").is_dict()) {
        state.set("sign_in_relic_history", Dict());
        changed = true;
    }
    if (!state.has("sign_in_cycle_number")) {
        const int64_t claims = state.get_dict("task_metrics").get_int("sign_in_claims", 0);
        // A state without a cycle number gets one from its total claims: 16 claims at day 2 give 1
        // + 14 / 7 = 3. The first two histories can raise the result to 2, since more than one
        // relic of a quality points to an earlier cycle.
        int64_t cycle = 1 + std::max<int64_t>(0, claims - day) / SIGN_IN_CYCLE_DAYS;
        Dict histories = state.get_dict("sign_in_relic_history");
        if (histories.get_array("red").size() > 1 || histories.get_array("rainbow").size() > 1)
            cycle = std::max<int64_t>(cycle, 2);
        state.set("sign_in_cycle_number", cycle);
        changed = true;
    }
    // The completed cycle stays in place for the rest of the day of its seventh claim and rolls
    // over on a later date. The picks are dropped at that point, but the histories are kept.
    if (day == SIGN_IN_CYCLE_DAYS && today > last) {
        day = 0;
        state.set("sign_in_cycle_number", cycle_number(state) + 1);
        state.set("sign_in_relic_rewards", Dict());
        changed = true;
    }
    state.set("sign_in_cycle_day", day);
    state.set("sign_in_last_claim_day", last);

    const int64_t cycle = cycle_number(state);
    const struct {
        int row;
        const char* key;
        const char* quality;
    } slots[] = {{2, RED_SLOT, "red"}, {6, RAINBOW_SLOT, "rainbow"}};
    for (const auto& slot : slots) {
        Dict picks = state.get_dict("sign_in_relic_rewards");
        std::string chosen = picks.get_string(slot.key);
        // A row below the day has been claimed, so its pick is left alone as long as the id still
        // resolves to an item.
        if (day > slot.row && !bonus_item(chosen).empty()) continue;
        if (cycle >= 3) {
            changed = ensure_repeat_reward(state, rng, slot.key) || changed;
            continue;
        }
        // The price limit applies to rows still to be claimed in cycle 2. A claimed row gets here
        // when its id no longer resolves, and it is redrawn from the full pool.
        const bool limited = cycle == 2 && day <= slot.row;
        Array pool = relic_pool(slot.quality, limited);
        Dict histories = state.get_dict("sign_in_relic_history");
        Array stored = histories.get_array(slot.quality);
        // A pick stands if it is in both the pool and the stored history; otherwise the history is
        // rebuilt and, where needed, a new relic drawn.
        if (contains(pool, chosen) && contains(stored, chosen)) continue;
        changed = true;
        // The rebuild drops duplicates, non-strings and ids outside the current pool. A cycle 1
        // relic too dear for cycle 2 therefore leaves the history here.
        Array history;
        for (const Value& v : stored)
            if (v.is_string() && contains(pool, v.str()) && !contains(history, v.str()))
                history.push_back(v);
        if (!contains(pool, chosen)) {
            chosen = draw_avoiding(pool, history, rng);
            if (!chosen.empty()) {
                picks.set(slot.key, chosen);
                state.set("sign_in_relic_rewards", picks);
            }
        }
        if (!chosen.empty() && !contains(history, chosen)) history.push_back(chosen);
        histories.set(slot.quality, history);
        state.set("sign_in_relic_history", histories);
    }
    return changed;
}

Dict schedule_row(int day_index) {
    const auto& schedule = sign_in_table().schedule;
    if (schedule.empty()) return {};
    const size_t i = static_cast<size_t>(
        std::clamp<int64_t>(day_index, 0, static_cast<int64_t>(schedule.size()) - 1));
    const SignInDay& d = schedule[i];
    Dict row{{"recruit_jade", d.recruit_jade}, {"aptitude_jade", d.aptitude_jade}};
    if (!d.relic_quality.empty()) {
        row.set("relic_quality", d.relic_quality);
        // This id stands in until a pick is known; reward replaces it with the slot's own pick.
        row.set("relic_id", "loot_top_" + d.relic_quality + "_1");
    } else {
        row.set("pill_tier", d.pill_tier);
        row.set("pills", d.pills);
    }
    return row;
}

bool schedule_has_pill_tier(int tier) {
    for (const SignInDay& d : sign_in_table().schedule)
        if (d.relic_quality.empty() && d.pill_tier == tier && tier > 0) return true;
    return false;
}

Dict reward(const Dict& state, int day_index) {
    Dict row = schedule_row(std::clamp(day_index, 0, SIGN_IN_CYCLE_DAYS - 1));
    if (row.empty()) return row;
    if (cycle_number(state) > sign_in_table().full_reward_cycles) {
        row.set("recruit_jade", half_up(row.get_int("recruit_jade")));
        row.set("aptitude_jade", half_up(row.get_int("aptitude_jade")));
        if (row.has("pills")) row.set("pills", half_up(row.get_int("pills")));
    }
    if (row.has("relic_quality")) {
        const int slot = std::clamp(day_index, 0, SIGN_IN_CYCLE_DAYS - 1);
        // The slot key is the row index as text, so row 2 reads key "2", the same as RED_SLOT. A
        // missing pick leaves an empty id, which grant refuses.
        row.set("relic_id",
                state.get_dict("sign_in_relic_rewards").get_string(std::to_string(slot)));
    }
    return row;
}

Dict grant(Dict& candidate, const Dict& reward, int64_t today) {
    auto refuse = [](const char* why) { return Dict{{"ok", false}, {"reason", why}}; };
    const int64_t last = candidate.get_int("sign_in_last_claim_day", -1);
    if (last > today) return refuse(DATE_BEFORE_LAST);
    if (last == today) return refuse(ALREADY_CLAIMED);
    // The bonus goes first because it is the part that can be refused for lack of room. On a
    // refusal the jade, the claim day and the claim count have not been touched.
    if (reward.has("relic_quality") || reward.has("relic_id")) {
        Dict item = bonus_item(reward.get_string("relic_id"));
        if (item.empty()) return refuse(PICK_MISSING);
        if (!items::add_xuhai_loot(candidate, item)) return refuse(TREASURY_FULL);
    } else if (reward.get_int("pill_tier", 0) > 0 && reward.get_int("pills", 0) > 0) {
        Dict pills{{"0:" + std::to_string(reward.get_int("pill_tier")), reward.get_int("pills")}};
        if (!facilities::grant_pills(candidate, pills)) return refuse(TREASURY_FULL);
    }
    for (const char* key : {"recruit_jade", "aptitude_jade"})
        candidate.set(key, candidate.get_int(key, 0) + std::max<int64_t>(0, reward.get_int(key)));
    candidate.set("sign_in_last_claim_day", today);
    // The result stops at 7, so ensure has to reset a completed cycle to 0 before the next claim.
    // A claim at day 6 gives 7, and one right after the reset gives 1.
    candidate.set(
        "sign_in_cycle_day",
        std::clamp<int64_t>(candidate.get_int("sign_in_cycle_day", 0) + 1, 1, SIGN_IN_CYCLE_DAYS));
    Dict metrics = candidate.get_dict("task_metrics");
    // A missing metrics map must be attached before the count is written, or the write would go to
    // a loose map. An existing one is changed in place through its shared handle.
    if (!candidate.get("task_metrics").is_dict()) candidate.set("task_metrics", metrics);
    metrics.set("sign_in_claims", std::max<int64_t>(0, metrics.get_int("sign_in_claims", 0)) + 1);
    return Dict{{"ok", true}};
}

int quality_tier(const std::string& quality) {
    // The tier is the position in the quality order plus one, so blue at index 3 is tier 4.
    for (int i = 0; i < 8; ++i)
        if (quality == QUALITY_ORDER[i]) return i + 1;
    return 0;
}

Dict bonus_display(const Dict& reward) {
    if (reward.has("relic_quality") || reward.has("relic_id")) {
        const std::string id = reward.get_string("relic_id");
        Dict item = bonus_item(id);
        if (item.empty()) return {};
        const std::string quality = item.get_string("quality");
        return Dict{{"name", item.get_string("name")},
                    {"amount", 1},
                    {"quality", quality},
                    {"tier", quality_tier(quality)},
                    {"relic_id", id}};
    }
    const int tier = static_cast<int>(reward.get_int("pill_tier", 0));
    // A row without a positive pill tier has nothing to show, and the empty result tells the card
    // to hide its bonus.
    if (tier <= 0) return {};
    Dict pill = facilities::pill_item(0, tier);
    return Dict{{"name", pill.get_string("name")},
                {"amount", reward.get_int("pills", 0)},
                {"quality", pill.get_string("quality")},
                {"tier", tier},
                {"pill_tier", tier}};
}

}  // namespace veltmar::daily::sign_in
