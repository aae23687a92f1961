/*
 * Prices, sells and rolls the goods on the market board, working on a state dictionary that holds
 * the funds, reputation, pity counters and slots. A refresh spends one resource, then
 * generate_market_slots fills the board; an ordinary slot is rolled as a group, then a tier, then
 * a definition. A slot may turn out dusty: it shows a tier but hides its contents, and the
 * delivered item is rolled only at purchase. A purchase first asks for a refusal reason, then
 * delivers, and last takes the funds and adds reputation, which feeds the guest level used for
 * later prices. The rolling functions do not call ensure_state, so the state must have been
 * through it before they run.
 */
#include <algorithm>
#include <cmath>

#include "items/fangshi_catalog.h"
#include "items/fangshi_rules.h"
#include "items/xuhai_item_catalog.h"

namespace veltmar::items {

namespace {

// Clamps on reading and leaves the stored level untouched, so an out-of-range value in the state
// still gives a usable level between 1 and MARKET_MAX_LEVEL.
int market_level_of(const Dict& state) {
    return static_cast<int>(
        std::clamp<int64_t>(state.get_int("market_level", 1), 1, MARKET_MAX_LEVEL));
}

// An index outside the board gives an empty Dict. For a valid index, purchase_market_slot depends
// on the result still referring to the stored slot, because it writes the purchase marks through
// it.
Dict slot_at(const Dict& state, int index) {
    Array slots = state.get_array("market_slots");
    if (index < 0 || index >= static_cast<int>(slots.size())) return Dict();
    return slots.get_dict(index);
}

bool slot_in_range(const Dict& state, int index) {
    return index >= 0 && index < static_cast<int>(state.get_array("market_slots").size());
}

// The fallback is chosen by the presence of the key, not by its content: a slot that has a blank
// real_definition_id returns that blank and not the shown id.
std::string real_id_of(const Dict& slot) {
    return slot.has("real_definition_id") ? slot.get_string("real_definition_id")
                                          : slot.get_string("definition_id");
}

// Adds one bonus field over the luck accessories in the inventory, counting each entry once per
// unit of its quantity (1 when absent). The cap applies to the total, not per item: two
// accessories worth 0.03 each under a cap of 0.05 give 0.05.
double accessory_sum(const Dict& state, const char* field, double cap) {
    double sum = 0.0;
    for (const Value& v : state.get_array("inventory_items")) {
        Dict e = v.as_dict();
        Dict def = item_by_id(e.get_string("definition_id"));
        if (def.get_string("category") != "luck_accessory") continue;
        sum += def.get_float(field) * static_cast<double>(e.get_int("quantity", 1));
    }
    return std::min(sum, cap);
}

// market_roll_excluded is set on the working copy that generate_market_slots builds, which keeps
// one board from offering the same definition twice. A state without that key excludes nothing.
bool excluded(const Dict& state, const Dict& d) {
    std::string id = d.get_string("definition_id");
    if (id.empty()) id = d.get_string("id");
    return state.get_dict("market_roll_excluded").has(id);
}

std::vector<Dict> available_items(const std::string& group, int tier, int level,
                                  const Dict& state) {
    std::vector<Dict> out;
    for (const Dict& d : items_for_group_and_tier(group, tier))
        if (market_item_unlocked(d, level) && market_definition_available(state, d))
            out.push_back(d);
    return out;
}

}  // namespace

bool slot_unidentified_dusty(const Dict& slot) {
    return slot.get_bool("dusty") && !slot.get_bool("identified");
}

// Drops the sign and the fraction, then keeps the two leading digits and zeroes the rest, always
// downwards. For 1234 there are 4 digits, so place becomes 100 and the result is 1200; 987 gives
// 980. Amounts below 100 are returned whole, and anything below 1 gives 0.
int64_t spirit_stone_value(double amount) {
    double a = std::floor(std::fabs(amount));
    if (a <= 0) return 0;
    auto n = static_cast<int64_t>(a);
    if (n < 100) return n;
    int digits = static_cast<int>(std::to_string(n).size());
    int64_t place = 1;
    for (int i = 0; i < digits - 2; ++i) place *= 10;
    return n / place * place;
}

// Returns the highest level whose requirement is met. The loop runs through all levels and does
// not stop at the first unmet one.
int guest_level_for_reputation(int64_t reputation) {
    int level = 0;
    for (int l = 0; l <= MARKET_GUEST_MAX_LEVEL; ++l)
        if (guest_reputation_requirement(l) <= reputation) level = l;
    return level;
}

// Keeps the guest level at the better of two values: the one the current requirements give for the
// reputation, and a floor saved once from the earlier balance. Call it after each change of
// market_reputation, since the stored level is not updated otherwise.
void sync_guest_progress(Dict& state) {
    int64_t rep = std::max<int64_t>(0, state.get_int("market_reputation"));
    // Runs once per balance version. The floor is the higher of the stored level and the level the
    // legacy requirements grant, so a change of balance cannot take away a level already reached.
    // With a stored level of 3 and legacy requirements met up to 5, the floor becomes 5.
    if (state.get_int("market_guest_balance_version", 0) < MARKET_GUEST_BALANCE_VERSION) {
        int floor_level =
            static_cast<int>(std::clamp<int64_t>(state.get_int("market_guest_level"), 0, 10));
        for (int l = 0; l <= MARKET_GUEST_MAX_LEVEL; ++l)
            if (guest_legacy_reputation_requirement(l) <= rep)
                floor_level = std::max(floor_level, l);
        state.set("market_guest_legacy_level", floor_level);
        state.set("market_guest_balance_version", MARKET_GUEST_BALANCE_VERSION);
    }
    int legacy =
        static_cast<int>(std::clamp<int64_t>(state.get_int("market_guest_legacy_level"), 0, 10));
    state.set("market_guest_level", std::max(legacy, guest_level_for_reputation(rep)));
}

int guest_level(Dict& state) {
    ensure_state(state);
    return static_cast<int>(
        std::clamp<int64_t>(state.get_int("market_guest_level"), 0, MARKET_GUEST_MAX_LEVEL));
}

// Returns the total reputation the next level asks for, not the amount still lacking. At the top
// level it returns 0, meaning there is no next level.
int64_t guest_reputation_required_for_next_level(int level) {
    level = std::clamp(level, 0, MARKET_GUEST_MAX_LEVEL);
    return level >= MARKET_GUEST_MAX_LEVEL ? 0 : guest_reputation_requirement(level + 1);
}

double guest_discount_rate_for_level(int level) {
    return guest_discount_rate(std::clamp(level, 0, MARKET_GUEST_MAX_LEVEL));
}

int64_t discounted_price(int64_t base, int level) {
    double raw = static_cast<double>(std::max<int64_t>(1, base)) * MARKET_PRICE_MULTIPLIER *
                 guest_discount_rate_for_level(level);
    // Rounding to a whole number comes before the cut to two leading digits, and the order
    // matters: 999.6 rounds to 1000 and stays 1000, while cutting it directly would give 990. Both
    // steps keep the price at 1 or more.
    int64_t price = std::max<int64_t>(1, std::llround(raw));
    return std::max<int64_t>(1, spirit_stone_value(static_cast<double>(price)));
}

int64_t reputation_gain_for_purchase(int64_t price) {
    return std::max<int64_t>(1,
                             spirit_stone_value(static_cast<double>(std::max<int64_t>(1, price)) *
                                                MARKET_REPUTATION_GAIN_RATE));
}

int64_t market_slot_price(Dict& state, int index) {
    ensure_state(state);
    if (!slot_in_range(state, index)) return 0;
    Dict slot = slot_at(state, index);
    Dict def = item_by_id(real_id_of(slot));
    // The price saved in the slot wins over the definition's, so goods already on the board keep
    // the price they were rolled with. Escape and time_core items are the exception: they follow
    // the definition's current price even when the slot has its own.
    int64_t base = slot.has("price") ? slot.get_int("price") : def.get_int("price");
    std::string kind = def.get_string("xuhai_slot");
    if (kind == "escape" || kind == "time_core") base = def.get_int("price");
    int level = guest_level(state);
    int64_t price =
        def.get_bool("standard_price")
            ? std::max<int64_t>(1, std::llround(static_cast<double>(def.get_int("price")) *
                                                guest_discount_rate_for_level(level)))
            : discounted_price(base, level);
    return blessing_purchase_price(state, price);
}

// Gives what the buyer may see of a slot. An unidentified dusty slot yields a masked version with
// a generic name, category and tier; otherwise the plain definition is returned. The result is
// empty for a bad index or for a definition that no longer belongs to a market group.
Dict market_slot_definition(Dict& state, int index) {
    ensure_state(state);
    if (!slot_in_range(state, index)) return Dict();
    Dict slot = slot_at(state, index);
    Dict def = item_by_id(slot.get_string("definition_id"));
    if (!definition_is_current_market_item(def)) return Dict();
    if (!slot_unidentified_dusty(slot)) return def;
    // The masking is done on a deep duplicate, because writing these fields into the definition
    // itself would rename the item wherever else it is used.
    Dict copy = def.duplicate(true);
    int tier = static_cast<int>(
        std::clamp<int64_t>(slot.get_int("display_tier", def.get_int("tier", 1)), 1, 8));
    copy.set("name", "蒙尘商品");
    copy.set("category", "dusty_item");
    copy.set("tier", tier);
    copy.set("display_tier", tier);
    copy.set("tier_name", tier_name(tier));
    copy.set("tier_color", tier_color(tier));
    copy.set("display_tier_color", tier_color(tier));
    copy.set("price", slot.has("price") ? slot.get_int("price") : def.get_int("price"));
    copy.set("sell_price", 0);
    return copy;
}

Dict market_preview_definition(const Dict& definition) {
    Dict copy = definition.duplicate(true);
    if (!copy.get_bool("random_substat")) return copy;
    int tier = static_cast<int>(std::clamp<int64_t>(copy.get_int("tier", 1), 1, 8));
    // The preview does not roll: it takes the first substat key and its value at the item's tier,
    // so repeated previews agree and no random draw is spent. The key list must not be empty.
    std::string key = combat_substat_keys().front();
    double value = combat_substat_value(key, tier);
    Dict bonuses;
    bonuses.set(key, value);
    copy.set("substat_key", key);
    copy.set("substat_tier", tier);
    copy.set("substat_quality", combat_substat_quality(tier));
    copy.set("substat_value", value);
    copy.set("base_substat_value", value);
    copy.set("xuhai_substat_version", COMBAT_SUBSTAT_VERSION);
    copy.set("combat_bonuses", bonuses);
    return copy;
}

// Returns an empty string when the purchase may go ahead, otherwise the first reason that applies,
// so the order of the checks decides what the player is told. A slot whose definition has become
// unavailable since the roll is reported as already_purchased.
std::string market_slot_purchase_reason(Dict& state, int index) {
    ensure_state(state);
    if (!slot_in_range(state, index)) return "invalid_slot";
    Dict slot = slot_at(state, index);
    if (slot.get_bool("purchased")) return "already_purchased";
    bool dusty = slot_unidentified_dusty(slot);
    Dict def = item_by_id(dusty ? slot.get_string("definition_id") : real_id_of(slot));
    if (def.empty()) return "definition_missing";
    if (!market_definition_available(state, def)) return "already_purchased";
    // Formation stones go to a counter in the state and not into the inventory, so a full
    // inventory does not block them.
    bool bundle = def.get_string("category") == "formation_stone";
    if (!bundle && inventory_free_slots(state) <= 0) return "inventory_full";
    if (state.get_int("funds") < market_slot_price(state, index)) return "funds_insufficient";
    // The remaining checks concern the item that will be delivered. For a dusty slot that item is
    // not known until the purchase rolls it, so they are left out here, and purchase_market_slot
    // still handles a failed delivery.
    if (dusty) return "";
    if (def.get_string("category") == "refining_furnace" &&
        inventory_has_same_unique_tier(state, def))
        return "facility_already_owned";
    if (!bundle && !can_add_item(state, def.get_string("definition_id"))) return "inventory_full";
    return "";
}

Dict purchase_market_slot(Dict& state, int index, SeededRandom* rng) {
    ensure_state(state);
    std::string reason = market_slot_purchase_reason(state, index);
    if (!reason.empty()) return Dict{{"ok", false}, {"reason", reason}};
    SeededRandom& r = rng ? *rng : fallback_random();
    Dict slot = slot_at(state, index);
    std::string shown = slot.get_string("definition_id");
    // The price is taken before anything changes. Adding reputation further down can raise the
    // guest level, and the slot's real id may be rewritten, either of which could alter a price
    // computed later.
    int64_t price = market_slot_price(state, index);
    bool dusty = slot_unidentified_dusty(slot);
    std::string deliver = real_id_of(slot);
    int64_t real_tier = slot.get_int("real_tier");
    // The real item of a dusty slot is rolled on a copy of the generator and kept only when
    // the purchase goes through: a refusal must not spend draws nor rewrite the slot.
    SeededRandom trial = r;
    if (dusty) {
        Dict real = roll_dusty_purchase_definition(state, slot, trial);
        if (real.empty()) return Dict{{"ok", false}, {"reason", "definition_missing"}};
        deliver = real.get_string("definition_id");
        real_tier = real.get_int("tier", slot.get_int("display_tier"));
    }
    Dict def = item_by_id(deliver);
    Dict stone_reward;
    if (def.get_string("category") == "formation_stone") {
        stone_reward = roll_formation_stone_bundle(def, &trial);
        state.set("formation_stone",
                  state.get_int("formation_stone") + stone_reward.get_int("quantity"));
    } else if (!add_item(state, deliver, 1, &trial)) {
        return Dict{{"ok", false}, {"reason", "inventory_full"}};
    }
    // Commits the draws used by the dusty roll, the stone bundle or add_item. Without this line
    // the next roll would repeat the same random sequence.
    r = trial;
    if (dusty) {
        slot.set("definition_id", deliver);
        slot.set("real_definition_id", deliver);
        slot.set("real_tier", real_tier);
    }
    state.set("funds", state.get_int("funds") - price);
    int64_t gain = reputation_gain_for_purchase(price);
    state.set("market_reputation", state.get_int("market_reputation") + gain);
    sync_guest_progress(state);
    slot.set("purchased", true);
    if (def.get_string("category") == "facility_herb") slot.set("stock", 0);
    slot.set("identified", true);
    return Dict{{"ok", true},
                {"price", price},
                {"reputation_gain", gain},
                {"definition_id", deliver},
                {"display_definition_id", shown},
                {"dusty", slot.get_bool("dusty")},
                {"quantity", 1},
                {"completed_treasure_maps", Array()},
                {"completed_formations", Array()},
                {"formation_stone_reward", stone_reward}};
}

// Pays with the first resource at hand, in the order free refresh, bonus refresh, then
// TOKEN_REFRESH_COST aptitude_jade. If none suffices, the board and all three counters stay as
// they were.
Dict refresh_market(Dict& state, SeededRandom& rng) {
    ensure_state(state);
    std::string source;
    if (state.get_int("market_free_refreshes") > 0) {
        state.set("market_free_refreshes", state.get_int("market_free_refreshes") - 1);
        source = "free";
    } else if (state.get_int("market_bonus_refreshes") > 0) {
        state.set("market_bonus_refreshes", state.get_int("market_bonus_refreshes") - 1);
        source = "bonus";
    } else if (state.get_int("aptitude_jade") >= TOKEN_REFRESH_COST) {
        state.set("aptitude_jade", state.get_int("aptitude_jade") - TOKEN_REFRESH_COST);
        source = "token";
    } else {
        return Dict{{"ok", false}, {"reason", "refresh_resource_insufficient"}};
    }
    generate_market_slots(state, rng);
    return Dict{{"ok", true}, {"source", source}};
}

int64_t add_monthly_refresh(Dict& state) {
    ensure_state(state);
    int64_t free = state.get_int("market_free_refreshes");
    // The cap only stops the gain. A count already above it is kept, so with a cap of 3, a player
    // holding 5 free refreshes still has 5 afterwards.
    if (free < refresh_cap(state)) state.set("market_free_refreshes", ++free);
    return free;
}

Dict upgrade_market(Dict& state) {
    ensure_state(state);
    int current = market_level_of(state);
    if (current >= MARKET_MAX_LEVEL) return Dict{{"ok", false}, {"reason", "market_max_level"}};
    int target = current + 1;
    int64_t cost = market_upgrade_cost(target);
    if (state.get_int("funds") < cost)
        return Dict{{"ok", false}, {"reason", "funds_insufficient"}, {"cost", cost}};
    state.set("funds", state.get_int("funds") - cost);
    state.set("market_level", target);
    state.set("market_bonus_refreshes",
              state.get_int("market_bonus_refreshes") + market_upgrade_refresh_gift(target));
    return Dict{{"ok", true}, {"level", target}, {"cost", cost}};
}

// ---- the roll ----

int weighted_index_for_draw(const std::vector<double>& weights, double draw) {
    double total = 0.0;
    for (double w : weights) total += std::max(0.0, w);
    if (total <= 0.0) return 0;
    double roll = draw * total;
    double running = 0.0;
    int last_positive = 0;
    for (size_t i = 0; i < weights.size(); ++i) {
        double w = std::max(0.0, weights[i]);
        if (w <= 0.0) continue;  // a weight of 0 is never chosen, also for a draw of exactly 0
        running += w;
        last_positive = static_cast<int>(i);
        if (running >= roll) return static_cast<int>(i);
    }
    // Reached when rounding leaves the running sum just below the roll. The last index with a
    // positive weight is then the right answer.
    return last_positive;
}

int weighted_index(const std::vector<double>& weights, SeededRandom& rng) {
    double total = 0.0;
    for (double w : weights) total += std::max(0.0, w);
    // Returns before drawing, so a list without positive weights does not advance the generator.
    // The 0 is also returned for an empty list, so callers that use it as an index must make sure
    // their list has entries.
    if (total <= 0.0) return 0;
    return weighted_index_for_draw(weights, rng.randf());
}

bool market_definition_available(const Dict& state, const Dict& d) {
    if (excluded(state, d)) return false;
    std::string cat = d.get_string("category");
    if (cat == "luck_accessory" && inventory_has_same_unique_tier(state, d)) return false;
    Dict facilities = state.get_dict("sect_facilities");
    if (cat == "facility_herb" && d.get_int("tier", 1) > facilities.get_int("highest_realm", 1))
        return false;
    if (cat == "refining_furnace" || cat == "alchemy_material") {
        // The installed tier counts as at least 1, so tier 1 of these two categories is never on
        // offer, and higher tiers appear only above the one installed. With smith at 3, a refining
        // furnace of tier 4 can be offered and one of tier 3 cannot.
        int64_t installed = std::max<int64_t>(
            1, facilities.get_int(cat == "refining_furnace" ? "smith" : "furnace", 1));
        if (d.get_int("tier", 1) <= installed) return false;
        if (facility_has_same_unique_tier(state, d)) return false;
    }
    return is_market_group(d.get_string("market_group"));
}

std::string roll_group(SeededRandom& rng) {
    std::vector<std::string> g = groups();
    std::vector<double> w;
    for (const auto& name : g) w.push_back(group_weight(name));
    return g[static_cast<size_t>(weighted_index(w, rng))];
}

double accessory_high_tier_weight_bonus(const Dict& state) {
    return accessory_sum(state, "high_tier_weight_bonus", ACCESSORY_HIGH_TIER_BONUS_CAP);
}

double dusty_chance(const Dict& state) {
    return std::clamp(
        DUSTY_BASE_CHANCE + accessory_sum(state, "dusty_chance_bonus", ACCESSORY_DUSTY_BONUS_CAP),
        0.0, 1.0);
}

int roll_tier(int top, int highest, SeededRandom& rng, const Dict& state) {
    const auto& row = tier_probabilities(top);
    double bonus = accessory_high_tier_weight_bonus(state);
    std::vector<double> w;
    for (int t = 1; t <= std::max(1, highest); ++t) {
        double weight = row[static_cast<size_t>(t - 1)];
        // The accessory bonus lifts only the board's two highest tiers, measured from top and not
        // from the group's own limit. With top 5 and a bonus of 0.2, tiers 4 and 5 weigh 1.2 times
        // as much; a group that ends at tier 3 gains nothing. Weights need not add up to 1, since
        // the draw is scaled to their total.
        if (t >= std::max(1, top - 1)) weight *= 1.0 + bonus;
        w.push_back(weight);
    }
    return weighted_index(w, rng) + 1;
}

Dict roll_definition_from_group(const std::string& group, int tier, int level, SeededRandom& rng,
                                const Dict& state) {
    std::vector<Dict> candidates = available_items(group, tier, level, state);
    if (candidates.empty()) return Dict();
    std::vector<double> w;
    for (const Dict& d : candidates)
        w.push_back(std::max(0.01, d.get_float("market_weight_multiplier", 1.0)));
    return candidates[static_cast<size_t>(weighted_index(w, rng))];
}

// The last resort when weighted rolling finds nothing: every available definition up to the
// level's top tier is equally likely, and group and tier weights play no part. Empty means there
// is nothing left to offer.
Dict roll_any_available_market_definition(int level, SeededRandom& rng, const Dict& state) {
    int top = market_max_tier(level);
    std::vector<Dict> all;
    for (const auto& group : groups())
        for (int t = 1; t <= std::min(top, group_max_tier(group)); ++t)
            for (const Dict& d : available_items(group, t, level, state)) all.push_back(d);
    if (all.empty()) return Dict();
    return all[static_cast<size_t>(rng.randi_range(0, static_cast<int64_t>(all.size()) - 1))];
}

Dict roll_market_definition(int level, SeededRandom& rng, const Dict& state) {
    int top = market_max_tier(level);
    // Each attempt draws the group and tier anew, so a group with no available goods at that tier
    // does not block the roll. The number of draws spent therefore varies from call to call.
    for (int attempt = 0; attempt < ORDINARY_ROLL_ATTEMPTS; ++attempt) {
        std::string group = roll_group(rng);
        int highest = std::min(top, group_max_tier(group));
        int tier = roll_tier(top, highest, rng, state);
        Dict d = roll_definition_from_group(group, tier, level, rng, state);
        if (!d.empty()) return d;
    }
    return roll_any_available_market_definition(level, rng, state);
}

// Groups that cannot supply this tier are removed before the weighted draw, so one draw is enough
// and the result is empty only if no group has such an item.
Dict roll_definition_for_exact_tier(int tier, int level, SeededRandom& rng, const Dict& state) {
    std::vector<std::string> eligible;
    std::vector<double> w;
    for (const auto& group : groups()) {
        if (tier > group_max_tier(group)) continue;
        if (available_items(group, tier, level, state).empty()) continue;
        eligible.push_back(group);
        w.push_back(group_weight(group));
    }
    if (eligible.empty()) return Dict();
    std::string group = eligible[static_cast<size_t>(weighted_index(w, rng))];
    return roll_definition_from_group(group, tier, level, rng, state);
}

Dict make_market_slot(int slot_id, const Dict& d, int, SeededRandom& rng, const Dict& state) {
    Dict slot{{"slot_id", slot_id},
              {"definition_id", d.get_string("definition_id")},
              {"real_definition_id", d.get_string("definition_id")},
              {"display_tier", d.get_int("tier", 1)},
              {"real_tier", d.get_int("tier", 1)},
              {"dusty", false},
              {"identified", true},
              {"price", d.get_int("price")},
              {"purchased", false}};
    if (d.get_bool("dusty_eligible", true) && rng.randf() < dusty_chance(state)) {
        // Blanking the real id and setting the real tier to 0 marks the contents as undecided. The
        // 0 also means that update_pity does not count a dusty slot as a hit.
        slot.set("real_definition_id", "");
        slot.set("real_tier", 0);
        slot.set("dusty", true);
        slot.set("identified", false);
    }
    return slot;
}

// Each counter holds the number of refreshes in a row without a hit. With top 5, near is 3: a best
// slot of tier 4 resets the near-top counter but adds one to the top counter.
void update_pity(Dict& state, const Array& slots, int level) {
    int top = market_max_tier(level);
    int near = std::max(1, top - 2);
    bool near_hit = false, top_hit = false;
    for (const Value& v : slots) {
        int64_t t = v.as_dict().get_int("real_tier");
        near_hit = near_hit || t >= near;
        top_hit = top_hit || t >= top;
    }
    state.set("market_pity_near_top", near_hit ? 0 : state.get_int("market_pity_near_top") + 1);
    state.set("market_pity_top", top_hit ? 0 : state.get_int("market_pity_top") + 1);
}

Array generate_market_slots(Dict& state, SeededRandom& rng) {
    int level = market_level_of(state);
    int top = market_max_tier(level);
    int forced = 0;
    if (state.get_int("market_pity_top") >= PITY_TOP_REFRESHES)
        forced = top;
    else if (state.get_int("market_pity_near_top") >= PITY_NEAR_TOP_REFRESHES)
        forced = std::max(1, top - 2);
    // Rolling reads from a shallow duplicate, so the exclusion list never ends up in the player's
    // state. The loop adds ids to excluded_ids after it was stored in the duplicate and depends on
    // those additions being visible there.
    Dict copy = state.duplicate(false);
    Dict excluded_ids;
    copy.set("market_roll_excluded", excluded_ids);
    bool herb_found = false;
    Array slots;
    int64_t misses_for_force = state.get_int("facility_herb_misses", HERB_FORCE_MISSES);
    int64_t highest_realm = state.get_dict("sect_facilities").get_int("highest_realm", 1);
    for (int pos = 0; pos < MARKET_SLOT_COUNT; ++pos) {
        Dict item;
        if (pos == 0 && forced > 0) {
            item = roll_definition_for_exact_tier(forced, level, rng, copy);
        } else {
            item = roll_market_definition(level, rng, copy);
            double u = rng.randf();
            // A herb takes over a slot by chance, or in the last position if the board has none
            // yet and enough refreshes have passed without one. A state that has no miss counter
            // yet is treated as having waited long enough.
            bool herb = u < HERB_SLOT_CHANCE || (!herb_found && pos == MARKET_SLOT_COUNT - 1 &&
                                                 misses_for_force >= HERB_FORCE_MISSES);
            if (herb) {
                int herb_tier = 1;
                if (top >= 2 && highest_realm >= 2 && rng.randf() >= 0.5) herb_tier = 2;
                // Tries the chosen tier and then the other one: 3 - herb_tier turns 1 into 2 and 2
                // into 1. If neither is allowed, the item rolled before stays in the slot.
                for (int t : {herb_tier, 3 - herb_tier}) {
                    Dict h = item_by_id("facility_herb_" + std::to_string(t));
                    if (!h.empty() && h.get_int("tier") <= top &&
                        market_definition_available(copy, h)) {
                        item = h;
                        break;
                    }
                }
            }
        }
        if (item.empty()) item = roll_any_available_market_definition(level, rng, copy);
        // With nothing left to offer the position is skipped, so the board can be shorter than
        // MARKET_SLOT_COUNT, and slot_id can then differ from the array index plus 1.
        if (item.empty()) continue;
        excluded_ids.set(item.get_string("definition_id"), true);
        if (item.get_string("category") == "facility_herb") herb_found = true;
        slots.push_back(make_market_slot(pos + 1, item, level, rng, copy));
    }
    state.set("market_slots", slots);
    state.set("facility_herb_misses",
              herb_found ? 0 : state.get_int("facility_herb_misses", 0) + 1);
    update_pity(state, slots, level);
    return slots;
}

// Decides what an unidentified dusty slot really holds. It first rolls near the displayed tier
// within the shown item's group, then falls back to an even draw over that group, then over all
// groups. Unique items the player already owns are skipped throughout, and the result is empty
// only when no unlocked candidate remains.
Dict roll_dusty_purchase_definition(const Dict& state, const Dict& slot, SeededRandom& rng) {
    Dict shown = item_by_id(slot.get_string("definition_id"));
    if (shown.empty()) return Dict();
    std::string group = shown.get_string("market_group");
    int display = static_cast<int>(
        std::clamp<int64_t>(slot.get_int("display_tier", shown.get_int("tier", 1)), 1, 8));
    int level = market_level_of(state);
    int top = market_max_tier(level);
    auto highest_for = [&](const std::string& g) { return std::min({top, group_max_tier(g), 8}); };
    int highest = highest_for(group);
    const Dict empty_state;
    auto owned = [&](const Dict& d) { return dusty_definition_is_owned_unique(state, d); };
    const auto& offsets = dusty_tier_offsets();
    const auto& offset_weights = dusty_tier_offset_weights();
    for (int attempt = 0; attempt < DUSTY_ROLL_ATTEMPTS; ++attempt) {
        // The index is the tier itself, so entry 0 stays at zero weight and tiers 1 to 8 fit.
        // Offsets that reach past either end add their weight to the end tier: with display 5 and
        // highest 5, the weight of an offset of +1 goes to tier 5.
        std::vector<double> w(9, 0.0);
        for (size_t i = 0; i < offsets.size(); ++i)
            w[static_cast<size_t>(std::clamp(display + offsets[i], 1, std::max(1, highest)))] +=
                offset_weights[i];
        int tier = weighted_index(w, rng);
        // The empty state lifts the exclusions and the limits from the player's facilities,
        // leaving the defaults of 1 for installed tier and highest realm. Ownership is checked on
        // the next line against the real state.
        Dict d = roll_definition_from_group(group, tier, level, rng, empty_state);
        if (d.empty() || owned(d)) continue;
        return d;
    }
    std::vector<Dict> pool;
    for (int t = 1; t <= highest; ++t)
        for (const Dict& d : items_for_group_and_tier(group, t))
            if (market_item_unlocked(d, level) && !owned(d)) pool.push_back(d);
    if (pool.empty()) {
        for (const auto& g : groups())
            for (int t = 1; t <= highest_for(g); ++t)
                for (const Dict& d : items_for_group_and_tier(g, t))
                    if (market_item_unlocked(d, level) && !owned(d)) pool.push_back(d);
    }
    if (pool.empty()) return Dict();
    return pool[static_cast<size_t>(rng.randi_range(0, static_cast<int64_t>(pool.size()) - 1))];
}

}  // namespace veltmar::items
