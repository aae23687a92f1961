/*
 * Swaps one ordinary choice of each listed parallel story for a copy paid with years of life, and
 * prices those years by realm. `apply_all` only marks the choice with `lifespan_cost` and the
 * grade; no price is stored on it, since `cost` needs the person. Prices and story rows come from
 * one packaged table, read once.
 */
#include "xunyuan_catalog/xunyuan_lifespan_choices_rules.h"

#include <algorithm>
#include <string>

#include "platform/packaged_data.h"

namespace veltmar::xunyuan_catalog::xunyuan_lifespan_choices {

namespace {

const Dict& table() {
    static const Dict t =
        platform::packaged_data_table("data/xunyuan_lifespan_choices.json").as_dict();
    return t;
}

const Dict* entry_for(std::string_view tpl_id) {
    for (const Value& v : table().get_array("entries")) {
        const Dict* row = v.if_dict();
        if (row != nullptr && "parallel_" + row->get_string("story") == tpl_id) return row;
    }
    return nullptr;
}

}  // namespace

// Out-of-range realms take the nearest end: with the fallback prices, realm -1 costs 10 and realm
// 9 costs 300. A `costs` list of any length but 8 is ignored as a whole.
int64_t cost_for_realm(int64_t realm) {
    // The shipped prices stand in for a damaged table.
    static constexpr int64_t FALLBACK[8] = {10, 20, 40, 70, 110, 160, 220, 300};
    const int64_t r = std::clamp<int64_t>(realm, 0, 7);
    Array costs = table().get_array("costs");
    return costs.size() == 8 ? costs.get_int(r, FALLBACK[r]) : FALLBACK[r];
}

int64_t cost(const Dict& person) {
    return cost_for_realm(person.get_int("jianghu_level_index", 0));
}

// Missing or malformed `effects` or `stats` count as not negative, and so do a zero and amounts
// that are not numbers.
bool is_negative(const Dict& choice) {
    const Value* effects = choice.find("effects");
    if (effects == nullptr || !effects->is_dict()) return false;
    const Value* stats = effects->as_dict().find("stats");
    if (stats == nullptr || !stats->is_dict()) return false;
    for (const auto& [key, amount] : stats->as_dict())
        if (amount.is_number() && amount.as_float() < 0.0) return true;
    return false;
}

void apply_all(Array templates) {
    const std::string prefix = table().get_string("price_prefix");
    for (const Value& t : templates) {
        const Dict* tpl = t.if_dict();
        if (tpl == nullptr) continue;
        const Dict* row = entry_for(tpl->get_string("id"));
        if (row == nullptr) continue;
        const std::string grade = row->get_string("grade");
        Array choices = tpl->get_dict("nodes").get_dict("start").get_array("choices");
        for (size_t i = 0; i < choices.size(); ++i) {
            const Dict* choice = choices[i].if_dict();
            // The choice must end the story, cost no stat and carry the row's reward grade. The
            // break below limits the swap to the first such choice, and a story without one stays
            // unchanged.
            if (choice == nullptr || choice->has("next") || is_negative(*choice) ||
                choice->get_string("reward_grade") != grade)
                continue;
            // The copy keeps the reward and the rest of the choice; only the payment and
            // the words change.
            Dict paid = choice->duplicate(true);
            paid.set("text", row->get_string("label"));
            paid.set("cost", "none");
            paid.set("lifespan_cost", true);
            paid.set("lifespan_reward_grade", grade);
            std::string result = choice->get_string("result_text");
            // "{actor}" is 7 bytes long; it is cut only from the front, where the price prefix now
            // opens the sentence.
            if (result.rfind("{actor}", 0) == 0) result.erase(0, 7);
            paid.set("result_text", prefix + result);
            // Stored by index into the template's own list; the original choice record is not
            // modified.
            choices.set(static_cast<int64_t>(i), paid);
            break;
        }
    }
}

}  // namespace veltmar::xunyuan_catalog::xunyuan_lifespan_choices
