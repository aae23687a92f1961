/*
 * The whole catalogue is walked once to collect a Row for each slot that can pay out, and the rows
 * are rewritten afterwards, because the choice of templates that keep their attributes needs the
 * full count per rarity. A Row holds handles to the template's own records, so what normalize
 * writes to row.effects or row.choice lands in the catalogue. normalize settles the attribute,
 * then the resources, then the stamps, and ends with the story text, which depends on what the
 * reward finally holds. The version stamp makes a second run leave a finished reward alone.
 */
#include "xunyuan_catalog/xunyuan_reward_diversification_rules.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "core/stable_hash.h"
#include "platform/packaged_data.h"
#include "xunyuan_catalog/xunyuan_attribute_balance_rules.h"
#include "xunyuan_catalog/xunyuan_attribute_story_rules.h"
#include "xunyuan_catalog/xunyuan_template_rules.h"

namespace veltmar::xunyuan_catalog::xunyuan_reward_diversification {

namespace {

constexpr const char* FUNDS_SCALES[4] = {"tiny_reward", "small_reward", "medium_reward",
                                         "large_reward"};
constexpr const char* EXP_SCALES[4] = {"tiny_exp", "small_exp", "medium_exp", "large_exp"};
constexpr int64_t STONE_BASES[6] = {10, 20, 30, 50, 100, 200};
constexpr int64_t STONE_FACTORS_PERCENT[3] = {75, 100, 125};
// Martial experience 4 in 10, funds 3 in 10, each crystal 1 in 10.
constexpr const char* HASHED_KINDS[10] = {
    "martial_exp",     "funds", "martial_exp",  "funds",       "martial_exp",
    "formation_stone", "funds", "recruit_jade", "martial_exp", "aptitude_jade"};

bool is_attribute(std::string_view key) {
    return std::find(PROFILE_STAT_KEYS.begin(), PROFILE_STAT_KEYS.end(), key) !=
           PROFILE_STAT_KEYS.end();
}

bool holds_any(const Dict& reward, std::initializer_list<std::string_view> keys) {
    for (std::string_view k : keys)
        if (reward.has(k)) return true;
    return false;
}

// This namespace's RESOURCE_KEYS includes martial_exp, so experience is wiped together with funds
// and crystals.
void erase_resources(Dict reward) {
    for (std::string_view key : RESOURCE_KEYS) reward.erase(key);
}

// The search resumes behind the inserted text, so a replacement that contains the searched phrase
// is not expanded again. An empty phrase would match everywhere and is turned away first.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    if (from.empty()) return text;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

bool contains(std::string_view text, std::string_view word) {
    return !word.empty() && text.find(word) != std::string_view::npos;
}

Dict battle_of(const Dict& choice) {
    const Value* effects = choice.find("effects");
    if (effects == nullptr || !effects->is_dict()) return Dict();
    const Value* battle = effects->as_dict().find("battle");
    return battle != nullptr && battle->is_dict() ? battle->as_dict() : Dict();
}

// Needed beside battle_of, which returns an empty record both for a choice without a battle and
// for one whose battle is empty.
bool has_battle(const Dict& choice) {
    const Value* effects = choice.find("effects");
    if (effects == nullptr || !effects->is_dict()) return false;
    const Value* battle = effects->as_dict().find("battle");
    return battle != nullptr && battle->is_dict();
}

int rarity_of(const Dict& tpl) {
    return static_cast<int>(std::clamp<int64_t>(tpl.get_int("rarity", 1), 1, 6));
}

}  // namespace

const std::vector<std::string_view>& training_words() {
    static const std::vector<std::string_view> words = {
        "参悟", "感悟", "悟道", "淬体", "炼体", "洗髓", "淬炼", "炼心", "磨砺", "修炼",
        "顿悟", "领悟", "修行", "服用", "吞服", "食用", "调息", "入定", "练剑", "运功",
        "炼化", "静坐", "演练", "听讲", "研读", "细读", "参详", "体悟", "领会", "观摩",
        "请教", "切磋", "指点", "读通", "练熟", "磨炼", "练习"};
    return words;
}

// The win and loss rows of one battle share the choice's words, so a keyword there steers both.
// The outcome goes into the slot id, which is what the hash pick in reward_kind is drawn from.
Row entry(const Dict& tpl, const Dict& choice, const Dict& effects, std::string_view node_id,
          int64_t index, std::string_view outcome) {
    Row row;
    row.id = reward_slot_id(tpl.get_string("id"), node_id, index, outcome);
    row.tpl = tpl;
    row.choice = choice;
    row.effects = effects;
    row.outcome = std::string(outcome);
    row.text = choice.get_string("text") + " " + choice.get_string("result_text") + " " +
               choice.get_string("reward_seed_text");
    return row;
}

bool has_positive_stat(const Dict& reward) {
    const Value* stats = reward.find("stats");
    if (stats == nullptr || !stats->is_dict()) return false;
    for (const auto& [key, amount] : stats->as_dict())
        if (is_attribute(key) && amount.is_number() && amount.as_float() > 0.0) return true;
    return false;
}

void clear_transition_reward(Dict reward, bool battle) {
    erase_resources(reward);
    reward.erase("stats");
    // battle_outcome_reward returns a record with the attribute stamp unchanged. Without it, an
    // emptied win would be given a stat and a companion reward again.
    if (battle) {
        reward.set(ATTRIBUTE_VERSION_KEY, 1);
        reward.set(VERSION_KEY, VERSION);
    }
}

int reward_grade(const Row& row) {
    // Tested first, so losing a fight behind a high-cost choice still grades 0.
    if (row.outcome == "loss") return 0;
    if (row.outcome == "win" || row.choice.get_string("cost") == "high" ||
        row.choice.get_bool("lifespan_cost"))
        return 2;
    return 1;
}

std::string reward_kind(std::string_view text, std::string_view id,
                        const std::vector<std::string>& available) {
    static const std::vector<std::pair<std::string_view, std::vector<std::string_view>>> words = {
        {"funds", {"灵石", "酬劳", "售出", "卖出"}},
        {"formation_stone", {"阵法石"}},
        {"recruit_jade", {"玄晶"}},
        {"aptitude_jade", {"宗门令"}},
    };
    // List order settles texts that name several resources: 灵石 with 玄晶 gives funds. Training words
    // come next and outrank a single kind already held.
    for (const auto& [kind, list] : words)
        for (std::string_view w : list)
            if (contains(text, w)) return std::string(kind);
    for (std::string_view w : training_words())
        if (contains(text, w)) return "martial_exp";
    if (available.size() == 1) return available.front();
    // Reached with no kind or several kinds held, and the pick need not be one of them. A masked
    // hash ending in the digit 7 gives recruit_jade.
    const uint32_t h = text_hash32(std::string(id) + "/resource") & 0x7fffffffu;
    return HASHED_KINDS[h % 10];
}

// Funds and experience keep the scale recorded in the snapshot and are computed only when it has
// none; crystal amounts are set afresh each time. For funds without a snapshot value, rarity 2 at
// grade 1 gives index 1, small_reward. An unknown kind changes nothing.
void set_reward(Dict reward, std::string_view kind, int rarity, int grade, const Dict& snapshot) {
    const int r = std::clamp(rarity, 1, 6);
    const int g = std::clamp(grade, 0, 2);
    if (kind == "funds") {
        reward.set("funds", snapshot.has("funds")
                                ? snapshot.get("funds")
                                : Value(FUNDS_SCALES[std::clamp(r - 2 + g, 0, 3)]));
    } else if (kind == "martial_exp") {
        reward.set("martial_exp", snapshot.has("martial_exp")
                                      ? snapshot.get("martial_exp")
                                      : Value(EXP_SCALES[std::clamp(r - 3 + g, 0, 3)]));
    } else if (kind == "recruit_jade") {
        reward.set("recruit_jade", r <= 4 ? 10 : 20);
    } else if (kind == "formation_stone") {
        // base x factor / 10, halves away from zero, in tens, at least 10.
        const int64_t n = STONE_BASES[r - 1] * STONE_FACTORS_PERCENT[g];
        // Rarity 5 at grade 2 is 100 x 125 = 12500, so 26000 / 2000 = 13 and the amount is 130,
        // the half of 125 going up.
        reward.set("formation_stone", std::max<int64_t>(10, (2 * n + 1000) / 2000 * 10));
    } else if (kind == "aptitude_jade") {
        reward.set("aptitude_jade", 10);
    }
}

const std::vector<std::pair<std::string, std::string>>& phrase_pairs() {
    // Loaded at first use and kept for the rest of the run. Entries that are not pairs, or whose
    // gift phrase is empty, are dropped; an empty retelling is allowed and deletes the phrase.
    static const std::vector<std::pair<std::string, std::string>> pairs = [] {
        std::vector<std::pair<std::string, std::string>> out;
        Dict table = platform::packaged_data_table("data/xunyuan_reward_phrases.json").as_dict();
        for (const Value& v : table.get_array("pairs")) {
            Array pair = v.as_array();
            if (pair.size() == 2 && !pair.get_string(0).empty())
                out.emplace_back(pair.get_string(0), pair.get_string(1));
        }
        return out;
    }();
    return pairs;
}

void sync_story_reward(const Row& row) {
    // Funds or any crystal means the promised gift may stand. Experience is not in this list, so a
    // reward of experience or an attribute alone still gets its story retold.
    if (holds_any(row.effects,
                  {"funds", "jade", "recruit_jade", "formation_stone", "aptitude_jade"}))
        return;
    Dict holder = row.outcome == "direct" ? row.choice : battle_of(row.choice);
    const char* key = row.outcome == "direct" ? "result_text"
                      : row.outcome == "win"  ? "story_win_text"
                                              : "story_loss_text";
    const Value* current = holder.find(key);
    if (current == nullptr || !current->is_string()) return;
    std::string text = current->str();
    // The pairs apply in table order, each to the text the earlier ones left. A short phrase
    // listed before a longer one that contains it would therefore break up the longer match.
    for (const auto& [gift, retold] : phrase_pairs())
        text = replace_all(std::move(text), gift, retold);
    // If the retelling removes everything, the old text stays rather than leaving an empty story.
    if (!text.empty()) holder.set(key, text);
}

void normalize(const Row& row, bool keep_stat) {
    Dict reward = row.effects;
    // An empty reward leaves here without a stamp, as do equipment and recruit rewards just below,
    // which keep whatever else they hold.
    if (reward.empty() || reward.get_int(VERSION_KEY, 0) >= VERSION) return;
    for (std::string_view key : EQUIPMENT)
        if (reward.has(key)) return;

    // A deep copy, because the stats and resources are erased from the live record below while
    // their old values are still needed for the attribute and for set_reward.
    const Dict snapshot = reward.duplicate(true);
    const Dict old_stats = snapshot.get_dict("stats");
    const bool had_stat = has_positive_stat(reward);

    // Costs and non-numeric entries go. This matters for records without a positive attribute,
    // since the others lose their whole stats record further down.
    if (const Value* s = reward.find("stats"); s != nullptr && s->is_dict()) {
        Dict stats = s->as_dict();
        for (const std::string& key : stats.keys()) {
            const Value* amount = stats.find(key);
            if (!amount->is_number() || amount->as_float() <= 0.0) stats.erase(key);
        }
        if (stats.empty()) reward.erase("stats");
    }
    std::string attribute;
    for (const auto& [key, amount] : old_stats)
        if (is_attribute(key) && amount.is_number() && amount.as_float() > 0.0) {
            attribute = key;
            break;
        }
    const int rarity = rarity_of(row.tpl);
    const int grade = reward_grade(row);
    if (had_stat) {
        reward.erase("stats");
        if (keep_stat) {
            // One attribute survives, the first positive one, at its rounded amount up to the cap:
            // 5 becomes 3 at rarity 6, and 2 becomes 1 at rarity 4.
            const int64_t amount = std::llround(old_stats.get_float(attribute));
            reward.set("stats", Dict{{attribute, static_cast<double>(std::min<int64_t>(
                                                     amount, ATTRIBUTE_CAPS[rarity - 1]))}});
        }
    }
    std::vector<std::string> available;
    for (std::string_view key : RESOURCE_KEYS) {
        if (!reward.has(key)) continue;
        // jade and recruit_jade count as one kind, so a reward holding just these two still has a
        // single kind for reward_kind.
        std::string kind(key == "jade" ? "recruit_jade" : key);
        if (std::find(available.begin(), available.end(), kind) == available.end())
            available.push_back(kind);
    }
    std::string primary = reward_kind(row.text, row.id, available);
    const bool loss = row.outcome == "loss";
    const bool lost_stat = had_stat && !keep_stat;

    // Up to rarity 4 a reward ends up with one thing: the kept attribute, or one resource. The
    // erased scales are still found in the snapshot.
    if (rarity <= 4) {
        erase_resources(reward);
        if (!keep_stat) set_reward(reward, loss ? "martial_exp" : primary, rarity, grade, snapshot);
    } else {
        if (reward.has("jade")) {
            reward.set("recruit_jade", reward.get("jade"));
            reward.erase("jade");
        }
        // Higher rarities keep the resources they hold and gain one more where nothing was held or
        // where an attribute was taken away.
        if (available.empty() || lost_stat)
            set_reward(reward, loss ? "martial_exp" : primary, rarity, grade, snapshot);
        if (loss) {
            // A loss pays experience alone. The empty snapshot forces a fresh scale at grade 0:
            // medium_exp at rarity 5, large_exp at rarity 6.
            erase_resources(reward);
            set_reward(reward, "martial_exp", rarity, 0, Dict());
        }
        for (const char* key : {"recruit_jade", "formation_stone", "aptitude_jade"})
            if (reward.has(key)) set_reward(reward, key, rarity, grade, snapshot);
    }
    reward.set(ATTRIBUTE_VERSION_KEY, 1);
    reward.set(VERSION_KEY, VERSION);

    // The attribute is gone, so the two stock phrases that promise a rise in strength are
    // exchanged for neutral ones.
    if (lost_stat) {
        Dict choice = row.choice;
        if (const Value* text = choice.find("result_text"); text != nullptr && text->is_string()) {
            std::string t = replace_all(text->str(), "实力有所提升", "有所收获");
            choice.set("result_text", replace_all(std::move(t), "提升了实力", "获得了奖励"));
        }
    }
    sync_story_reward(row);
}

void apply_all(Array templates) {
    std::vector<Row> rows;
    std::map<int, std::vector<std::string>> with_attributes;
    // Gathers over the choices of one template and is reset in template_done, so that callback has
    // to run after the template's last choice. Loss rows do not count towards it.
    bool attributes = false;
    ChoiceVisitor visitor;
    visitor.choice = [&](const Dict& tpl, const std::string& node_id, int64_t index,
                         const Dict& choice) {
        const bool leads_on = choice.has("next");
        if (has_battle(choice)) {
            Dict battle = battle_of(choice);
            if (leads_on) {
                // A won fight that leads on pays nothing; its record says so.
                Dict win = battle.get_dict("win");
                clear_transition_reward(win, true);
                battle.set("win", win);
            } else {
                Row win = entry(tpl, choice, battle.get_dict("win"), node_id, index, "win");
                attributes = attributes || has_positive_stat(win.effects);
                rows.push_back(std::move(win));
            }
            // Added whether or not the choice leads on, so a lost fight can pay even where the win
            // pays nothing.
            rows.push_back(entry(tpl, choice, battle.get_dict("loss"), node_id, index, "loss"));
        } else if (leads_on) {
            const Value* effects = choice.find("effects");
            if (effects != nullptr && effects->is_dict())
                clear_transition_reward(effects->as_dict(), false);
        } else {
            const Value* effects = choice.find("effects");
            Row direct = entry(
                tpl, choice, effects != nullptr && effects->is_dict() ? effects->as_dict() : Dict(),
                node_id, index, "direct");
            attributes = attributes || has_positive_stat(direct.effects);
            rows.push_back(std::move(direct));
        }
    };
    visitor.template_done = [&](const Dict& tpl) {
        if (attributes) with_attributes[rarity_of(tpl)].push_back(tpl.get_string("id"));
        attributes = false;
    };
    visit_enabled_choices(templates, visitor);

    std::set<std::string> retained;
    for (auto& [rarity, ids] : with_attributes) {
        std::vector<std::pair<uint32_t, std::string>> order;
        // Sorting by hash, with the id as tie-break, makes the selection independent of the order
        // of the templates.
        for (const std::string& id : ids) order.emplace_back(text_hash32(id + "/training"), id);
        std::sort(order.begin(), order.end());
        // Seven tenths rounded up: 1 of 1, 3 of 3, 4 of 5, 7 of 10.
        const size_t keep = (order.size() * EVENT_ATTRIBUTE_SHARE_TENTHS + 9) / 10;
        for (size_t i = 0; i < keep && i < order.size(); ++i) retained.insert(order[i].second);
    }
    for (const Row& row : rows) {
        const bool keep = retained.count(row.tpl.get_string("id")) > 0 && row.outcome != "loss" &&
                          has_positive_stat(row.effects);
        normalize(row, keep);
    }
    xunyuan_attribute_balance::apply_all(templates);
    word_stories_by_their_rewards(templates);
}

}  // namespace veltmar::xunyuan_catalog::xunyuan_reward_diversification
