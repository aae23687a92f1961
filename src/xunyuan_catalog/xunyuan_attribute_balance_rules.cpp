/*
 * Walks the catalogue's reward slots and chooses anew which attribute each single-attribute reward
 * grants. visit_enabled_choices finds the choices, visit_reward_slots turns them into slots,
 * collect sorts the qualifying slots into buckets of like rewards, and apply_all then assigns
 * attributes one entry at a time. Each assignment raises tallies that steer the next ones, so the
 * order of buckets and entries decides the result. Slots carry the effects records themselves,
 * which is how the new stats reach the catalogue.
 */
#include "xunyuan_catalog/xunyuan_attribute_balance_rules.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "xunyuan_catalog/xunyuan_template_rules.h"

namespace veltmar::xunyuan_catalog {

namespace {

struct AttributeWords {
    std::string_view key;
    std::vector<std::string_view> words;
};

// The rows must keep the order of PROFILE_STAT_KEYS, because apply_all uses one index for both.
const std::array<AttributeWords, 6>& attribute_words() {
    static const std::array<AttributeWords, 6> table = {{
        {"vitality", {"体魄", "气血", "肉身", "疗伤", "药", "果", "扛", "搬", "酒"}},
        {"attack", {"剑", "刀", "出手", "击", "斗法", "拳", "掌"}},
        {"defense", {"守御", "护", "守", "阵", "封", "挡"}},
        {"speed", {"身法", "追", "赶", "步", "绕", "跃", "逃", "风", "路"}},
        {"initiative", {"道心", "坚持", "劝", "承诺", "拒", "心", "等"}},
        {"comprehension", {"悟性", "参", "悟", "经", "辨", "查", "看", "听"}},
    }};
    return table;
}

bool is_attribute(std::string_view key) {
    return std::find(PROFILE_STAT_KEYS.begin(), PROFILE_STAT_KEYS.end(), key) !=
           PROFILE_STAT_KEYS.end();
}

// A missing or mistyped entry gives a new empty Dict that is not attached to the record, so
// writing to it does not change the catalogue.
Dict dict_at(const Dict& record, std::string_view key) {
    const Value* v = record.find(key);
    return v != nullptr && v->is_dict() ? v->as_dict() : Dict();
}

}  // namespace

std::string reward_slot_id(std::string_view tpl_id, std::string_view node_id, int64_t index,
                           std::string_view outcome) {
    return std::string(tpl_id) + "/" + std::string(node_id) + "/" + std::to_string(index) + "/" +
           std::string(outcome);
}

void visit_enabled_choices(const Array& templates, const ChoiceVisitor& visitor) {
    for (const Value& t : templates) {
        const Dict* tpl = t.if_dict();
        if (tpl == nullptr || !tpl->get_bool("enabled")) continue;
        for (const auto& [node_id, node_value] : dict_at(*tpl, "nodes")) {
            const Dict* node = node_value.if_dict();
            if (node == nullptr) continue;
            const Value* list = node->find("choices");
            if (list == nullptr || !list->is_array()) continue;
            const Array choices = list->as_array();
            // The index is the position in the array; entries that are not records are skipped but
            // still counted, so slot ids keep pointing at the right place.
            for (size_t i = 0; i < choices.size(); ++i)
                if (const Dict* choice = choices[i].if_dict())
                    visitor.choice(*tpl, node_id, static_cast<int64_t>(i), *choice);
        }
        // Also called for an enabled template that yielded no choice. This callback may be left
        // empty; the choice callback may not, since it is called without a test.
        if (visitor.template_done) visitor.template_done(*tpl);
    }
}

void visit_reward_slots(const Array& templates, const std::function<void(const RewardSlot&)>& fn) {
    ChoiceVisitor visitor;
    visitor.choice = [&fn](const Dict& tpl, const std::string& node_id, int64_t index,
                           const Dict& choice) {
        const std::string tpl_id = tpl.get_string("id");
        RewardSlot slot{tpl, node_id, index, choice, {}, {}, {}};
        const Dict effects = dict_at(choice, "effects");
        const Value* battle = effects.find("battle");
        // With a battle record the rewards are those inside it, and the surrounding effects do not
        // form a slot of their own.
        if (battle != nullptr && battle->is_dict()) {
            for (const char* outcome : {"win", "loss"}) {
                if (std::string_view(outcome) == "win" && choice.has("next")) continue;
                slot.outcome = outcome;
                slot.reward = dict_at(battle->as_dict(), outcome);
                slot.id = reward_slot_id(tpl_id, node_id, index, outcome);
                fn(slot);
            }
        } else if (!choice.has("next")) {
            slot.outcome = "direct";
            slot.reward = effects;
            slot.id = reward_slot_id(tpl_id, node_id, index, "direct");
            fn(slot);
        }
    };
    visit_enabled_choices(templates, visitor);
}

std::string single_positive_attribute(const Dict& reward) {
    const Dict stats = dict_at(reward, "stats");
    // A second key disqualifies the reward even when its amount is zero or it is no attribute.
    if (stats.size() != 1) return {};
    const auto& [key, amount] = *stats.begin();
    if (!is_attribute(key) || !amount.is_number() || amount.as_float() <= 0.0) return {};
    return key;
}

// to_chars writes the shortest text that reads back as the same number, without a point for whole
// values. So 2 becomes "2" and then "2.0", while 0.5 and exponent forms stay as they are.
std::string real_text(double value) {
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), value);
    std::string text(buffer, error == std::errc() ? end : buffer);
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

namespace xunyuan_attribute_balance {

void collect(Buckets& buckets, const Dict& tpl, const Dict& choice, const Dict& reward,
             std::string_view node_id, int64_t index, std::string_view outcome) {
    const std::string attribute = single_positive_attribute(reward);
    if (attribute.empty()) return;
    Entry entry;
    entry.id = reward_slot_id(tpl.get_string("id"), node_id, index, outcome);
    entry.event = tpl.get_string("id");
    entry.effects = reward;
    entry.amount = dict_at(reward, "stats").get_float(attribute);
    entry.old = attribute;
    entry.text = choice.get_string("text") + " " + choice.get_string("result_text");
    std::string type = tpl.get_string("type_id");
    if (type.empty()) type = tpl.get_string("category");
    if (type.empty()) type = "daily";
    // Only rewards alike in all six parts share a bucket, for instance
    // "4|2.0|daily|direct|false|none" for a plain choice of rarity 4 without type, category or
    // cost.
    const std::string key = std::to_string(tpl.get_int("rarity", 1)) + "|" +
                            real_text(entry.amount) + "|" + type + "|" + std::string(outcome) +
                            "|" + (choice.get_bool("requires_opposite_gender") ? "true" : "false") +
                            "|" + choice.get_string("cost", "none");
    buckets[key].push_back(std::move(entry));
}

// Gives each entry the attribute with the lowest score. Uses within the bucket weigh most, then
// uses within the template, then uses overall; each keyword found takes off 2 and the old
// attribute 1. With all tallies at zero, a text whose only keyword is 剑 and whose old attribute is
// defense scores attack -2 and defense -1, so attack wins. The next entry of that bucket and
// template starts attack at 100000 + 1000 + 10.
void apply_all(Array templates) {
    Buckets buckets;
    visit_reward_slots(templates, [&](const RewardSlot& slot) {
        collect(buckets, slot.tpl, slot.choice, slot.reward, slot.node_id, slot.index,
                slot.outcome);
    });
    std::map<std::string, std::array<int64_t, 6>> event_tally;
    std::array<int64_t, 6> total_tally{};
    // Buckets and their entries in code-point order of their texts (UTF-8 bytes sort so).
    for (auto& [key, entries] : buckets) {
        // The ids fix the order of assignment, so the same catalogue gives the same attributes
        // however its slots were visited.
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b) { return a.id < b.id; });
        // Starts afresh for each bucket, while the template and overall tallies run on through all
        // of them.
        std::array<int64_t, 6> bucket_tally{};
        for (Entry& entry : entries) {
            // A template seen for the first time gets a tally of six zeros.
            std::array<int64_t, 6>& event = event_tally[entry.event];
            size_t best = 0;
            int64_t best_score = 0;
            for (size_t k = 0; k < 6; ++k) {
                int64_t score = 100000 * bucket_tally[k] + 1000 * event[k] + 10 * total_tally[k];
                for (std::string_view word : attribute_words()[k].words)
                    if (entry.text.find(word) != std::string::npos) score -= 2;
                if (PROFILE_STAT_KEYS[k] == entry.old) score -= 1;
                // The first attribute seeds the comparison, as scores can be negative; the strict
                // test leaves ties to the earlier attribute.
                if (k == 0 || score < best_score) {
                    best = k;
                    best_score = score;
                }
            }
            // Replaces the whole stats record, so the old attribute goes and its amount passes to
            // the new one.
            entry.effects.set("stats", Dict{{std::string(PROFILE_STAT_KEYS[best]), entry.amount}});
            ++bucket_tally[best];
            ++event[best];
            ++total_tally[best];
        }
    }
}

}  // namespace xunyuan_attribute_balance

}  // namespace veltmar::xunyuan_catalog
