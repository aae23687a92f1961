/*
 * balance_template_rewards grades the choices that end an event and rebuilds their effects through
 * balance_effect_rewards, which sends the two outcomes of a fight to battle_outcome_reward and is
 * called back by it for each. Within one reward the attribute gain is settled first, because the
 * resource sizes and the number of resource kinds depend on it. Picks that look random are hashes
 * of a seed built from template, node, position and text, so equal input gives equal rewards.
 * ensure_high_rarity_terminal_rewards is a separate pass that fills terminal choices and outcomes
 * still without a gain.
 */
#include "xunyuan_catalog/xunyuan_reward_policy_rules.h"

#include <algorithm>
#include <cmath>

#include "core/int_math.h"
#include "core/stable_hash.h"
#include "xunyuan_catalog/xunyuan_choice_rules.h"
#include "xunyuan_catalog/xunyuan_reward_amount_rules.h"
#include "xunyuan_catalog/xunyuan_template_rules.h"

namespace veltmar::xunyuan_catalog {

namespace {

// A gain of 4 or more occurs just at grade 2 of rarities 5 and 6, and these are the gains for
// which companion_grade steps down.
constexpr int ATTRIBUTE_GAINS[6][3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1},
                                       {2, 2, 3}, {2, 3, 4}, {2, 3, 5}};
constexpr const char* CAP_EXP_SCALES[3] = {"medium_exp", "large_exp", "huge_exp"};
constexpr const char* ENRICH_ORDER[4] = {"funds", "formation_stone", "recruit_jade",
                                         "aptitude_jade"};

int rarity_in_range(int64_t rarity) {
    return static_cast<int>(std::clamp<int64_t>(rarity, 1, 6));
}

int grade_in_range(int64_t grade) {
    return static_cast<int>(std::clamp<int64_t>(grade, 0, 2));
}

int template_rarity(const Dict& tpl) {
    return rarity_in_range(tpl.get_int("rarity", 1));
}

int companion_grade(int grade, int stat_gain) {
    return stat_gain >= 4 ? std::max(0, grade - 1) : grade;
}

int64_t hash(std::string_view text) {
    return stable_hash(text);
}

bool is_reward_attribute(std::string_view key) {
    return std::find(PROFILE_STAT_KEYS.begin(), PROFILE_STAT_KEYS.end(), key) !=
           PROFILE_STAT_KEYS.end();
}

bool above_zero(const Value* v) {
    return v != nullptr && v->is_number() && v->as_float() > 0.0;
}

bool ends_with(const std::string& text, std::string_view tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail.data(), tail.size()) == 0;
}

// Funds can be a number or the name of a scale. A name counts by its ending, so an empty string or
// "none" is no reward.
bool funds_positive(const Dict& effects) {
    const Value* funds = effects.find("funds");
    if (funds == nullptr) return false;
    if (funds->is_string()) return ends_with(funds->str(), "_reward");
    return above_zero(funds);
}

// The first attribute key of a stats record, empty when it holds none.
std::string first_attribute(const Dict& stats) {
    for (const auto& [key, value] : stats)
        if (is_reward_attribute(key)) return key;
    return {};
}

std::string inferred_stat(const Dict& tpl, std::string_view seed) {
    return inferred_reward_stat(tpl, tpl.get_string("entry") + " " + std::string(seed));
}

int64_t jade_value(int grade) {
    return grade == 2 ? 20 : 10;
}

bool has_equipment_kind(const Dict& effects) {
    for (const auto& row : EQUIPMENT_EVENT_RARITY)
        if (effects.has(row.kind)) return true;
    return false;
}

}  // namespace

int attribute_gain_for_reward(int rarity, int grade) {
    return ATTRIBUTE_GAINS[rarity_in_range(rarity) - 1][grade_in_range(grade)];
}

std::vector<std::string> positive_resource_keys(const Dict& effects) {
    std::vector<std::string> out;
    if (funds_positive(effects)) out.emplace_back("funds");
    if (above_zero(effects.find("formation_stone"))) out.emplace_back("formation_stone");
    const Value* jade = effects.find("jade");
    // A jade entry decides for both crystal keys, so recruit_jade is not consulted beside it.
    // Either one is reported as recruit_jade, the name used in ENRICH_ORDER, so enrichment does
    // not add the crystal twice.
    if (jade != nullptr ? above_zero(jade) : above_zero(effects.find("recruit_jade")))
        out.emplace_back("recruit_jade");
    if (above_zero(effects.find("aptitude_jade"))) out.emplace_back("aptitude_jade");
    return out;
}

void add_companion_reward(Dict effects, int rarity, int grade, int stat_gain,
                          std::string_view seed) {
    const int r = rarity_in_range(rarity);
    const int g = grade_in_range(grade);
    const int cg = companion_grade(g, stat_gain);
    // The suffix separates this pick from the rolls made on the bare seed. Formation stone has two
    // of the six faces. At rarity 6, grade 2 and gain 5 the grade used for it drops to 1, so its
    // amount is 30 % of 250, that is 75.
    switch (hash(std::string(seed) + "|companion") % 6) {
        case 0:
            effects.set("martial_exp", exp_scale_for_reward(r, cg, stat_gain));
            break;
        case 1:
            effects.set("funds", funds_scale_for_reward(r, cg));
            break;
        case 2:
        case 3:
            effects.set("formation_stone", formation_stone_companion_amount(r, cg, stat_gain));
            break;
        case 4:
            // The crystal takes the full grade, unlike the other companions, so a large gain does
            // not lower it.
            effects.set("recruit_jade", jade_value(g));
            break;
        default:
            effects.set("aptitude_jade",
                        resource_amount_for_reward("aptitude_jade", r, cg, stat_gain));
            break;
    }
}

void enrich_high_rarity_resources(Dict effects, int rarity, int grade, int stat_gain,
                                  std::string_view seed) {
    const int r = rarity_in_range(rarity);
    if (r < 5) return;
    const int g = grade_in_range(grade);
    const int cg = companion_grade(g, stat_gain);
    // The number of kinds wanted falls as the gain rises: at rarity 5 from 4 to 3 to 2 for gains
    // of 0, 1-2 and 3 or more; at rarity 6 it is 4 up to a gain of 2, then 3, then 2. Experience
    // is not among the counted kinds.
    size_t wanted;
    if (r == 5)
        wanted = stat_gain == 0 ? 4 : stat_gain <= 2 ? 3 : 2;
    else
        wanted = stat_gain <= 2 ? 4 : stat_gain == 3 ? 3 : 2;
    std::vector<std::string> present = positive_resource_keys(effects);
    if (present.size() >= wanted) return;
    const int64_t start = hash(std::string(seed) + "|resource_order") % 4;
    // Goes round the four kinds once from a hashed start and leaves held kinds as they are. Rarity
    // 5, grade 1, gain 3 with funds held wants 2 kinds; from start 0 it passes funds and adds
    // formation_stone, 35 % of 160 rounded to 55.
    for (int64_t step = 0; step < 4 && present.size() < wanted; ++step) {
        const std::string kind = ENRICH_ORDER[(start + step) % 4];
        if (std::find(present.begin(), present.end(), kind) != present.end()) continue;
        if (kind == "funds")
            effects.set("funds", funds_scale_for_reward(r, cg));
        else if (kind == "formation_stone")
            effects.set("formation_stone",
                        resource_amount_for_reward("formation_stone", r, cg, stat_gain));
        else if (kind == "recruit_jade")
            effects.set("recruit_jade", jade_value(g));
        else
            effects.set("aptitude_jade",
                        resource_amount_for_reward("aptitude_jade", r, cg, stat_gain));
        present.push_back(kind);
    }
}

// Works on a deep copy and returns it, so the caller has to store the result. Battle, equipment
// and recruit are tested in that order and each returns early; the stat and resource rules below
// see the remaining rewards. Effects that are not a record give an empty one.
Dict balance_effect_rewards(const Dict& tpl, const Value& effects, int rarity, int grade,
                            std::string_view seed_in) {
    const Dict* source = effects.if_dict();
    if (source == nullptr) return Dict();
    const int r = rarity_in_range(rarity);
    const int g = grade_in_range(grade);
    const std::string seed(seed_in);
    Dict out = source->duplicate(true);

    if (const Value* battle = out.find("battle"); battle != nullptr && battle->is_dict()) {
        Dict b = battle->as_dict();
        // A route grade replaces the usual 2 for a win and 0 for a loss, with the loss one grade
        // lower: 2 gives 2 and 1, while 0 gives 0 and 0. Passing -1 keeps the usual grades. The
        // key is erased once used.
        const int route = b.has("route_reward_grade")
                              ? static_cast<int>(b.get_int("route_reward_grade", -1))
                              : -1;
        b.set("win", battle_outcome_reward(tpl, b.get("win"), true, seed + "|battle", route));
        b.set("loss", battle_outcome_reward(tpl, b.get("loss"), false, seed + "|battle",
                                            route >= 0 ? std::max(0, route - 1) : -1));
        b.erase("route_reward_grade");
        return out;
    }

    for (const auto& row : EQUIPMENT_EVENT_RARITY) {
        const Value* kind = out.find(row.kind);
        if (kind == nullptr) continue;
        Dict item = kind->is_dict() ? kind->as_dict() : Dict();
        // A tier already present is kept within 1..3, otherwise it is the grade plus one.
        // choice_reward_grade reverses this by taking one off.
        item.set("choice_tier", std::clamp<int64_t>(item.get_int("choice_tier", g + 1), 1, 3));
        item.erase("match_actor_realm");
        item.set("current_realm_cap_exp", CAP_EXP_SCALES[g]);
        out.set(row.kind, item);
        return out;
    }

    if (out.has("recruit")) return out;

    int gain = 0;
    if (const Value* sv = out.find("stats"); sv != nullptr && sv->is_dict()) {
        const Dict stats = sv->as_dict();
        const std::string key = first_attribute(stats);
        Dict rebuilt;
        if (!key.empty()) {
            // The size written in the template is ignored: a cost becomes -1 and anything else the
            // table gain. Other entries are dropped. A cost leaves the gain at 0, so the resources
            // below are not cut for it.
            if (stats.get_float(key, 0.0) < 0.0) {
                rebuilt.set(key, -1.0);
            } else {
                gain = attribute_gain_for_reward(r, g);
                rebuilt.set(key, static_cast<double>(gain));
            }
        }
        out.set("stats", rebuilt);
    }

    const int cg = companion_grade(g, gain);
    // funds_scale_for_reward takes no gain, so its cut comes through the lowered grade. Stone,
    // aptitude jade and experience get the full grade because their functions apply the gain
    // themselves.
    if (out.has("funds")) out.set("funds", funds_scale_for_reward(r, cg));
    if (out.has("jade")) out.set("jade", jade_value(g));
    if (out.has("recruit_jade")) out.set("recruit_jade", jade_value(g));
    if (out.has("formation_stone"))
        out.set("formation_stone", resource_amount_for_reward("formation_stone", r, g, gain));
    if (out.has("aptitude_jade"))
        out.set("aptitude_jade", resource_amount_for_reward("aptitude_jade", r, g, gain));
    if (out.has("martial_exp")) out.set("martial_exp", exp_scale_for_reward(r, g, gain));

    const bool base_reward = has_positive_resource(out) || out.has("martial_exp");
    if (gain == 0) {
        // At rarity 6 an empty reward is built from nothing: an attribute, one companion, then
        // further kinds up to the wanted number.
        if (r == 6 && !base_reward) {
            gain = attribute_gain_for_reward(r, g);
            out.set("stats", Dict{{inferred_stat(tpl, seed), static_cast<double>(gain)}});
            add_companion_reward(out, r, g, gain, seed);
            enrich_high_rarity_resources(out, r, g, gain, seed);
            return out;
        }
        const int64_t roll = hash(seed) % 6;
        // A reward that already pays something also gets an attribute at rarity 6, on four rolls
        // of six at rarity 5 and on three of six at rarity 4. Lower rarities get none here.
        const bool add = base_reward && (r == 6 || (r == 5 && roll < 4) || (r == 4 && roll < 3));
        if (add) {
            gain = attribute_gain_for_reward(r, g);
            out.set("stats", Dict{{inferred_stat(tpl, seed), static_cast<double>(gain)}});
            // The resources were sized above for a gain of 0 and have to shrink now that one is
            // added: 150 formation stone at rarity 4, grade 2 becomes 55 beside a gain of 3.
            reduce_effect_resources_for_stat(out, r, g, gain);
        }
        enrich_high_rarity_resources(out, r, g, gain, seed);
        return out;
    }

    const bool bare = !out.has("martial_exp") && !has_positive_resource(out);
    // Low rarities mostly leave an attribute to stand alone. Experience joins it when the entry or
    // seed speaks of training, or else on one hash in four.
    if (r <= 3) {
        const std::string text = tpl.get_string("entry") + " " + seed;
        if (bare &&
            (text_has_any(text, std::array<std::string_view, 8>{"修行", "参悟", "功法", "口诀",
                                                                "灵纹", "阵", "经", "悟"}) ||
             hash(seed) % 4 == 0))
            out.set("martial_exp", exp_scale_for_reward(r, g, gain));
        return out;
    }
    if (bare) {
        const int64_t roll = hash(seed) % 6;
        // A lone attribute gets a companion at rarity 6, on five rolls of six at rarity 5 and on
        // half of them at rarity 4.
        if (r == 6 || (r == 5 && roll < 5) || (r == 4 && roll < 3))
            add_companion_reward(out, r, g, gain, seed);
    }
    enrich_high_rarity_resources(out, r, g, gain, seed);
    return out;
}

Dict battle_outcome_reward(const Dict& tpl, const Value& effects, bool won,
                           std::string_view seed_in, int grade_override) {
    const int r = template_rarity(tpl);
    const int g = grade_override >= 0 ? grade_in_range(grade_override) : (won ? 2 : 0);
    const std::string seed(seed_in);
    Dict copy = effects.is_dict() ? effects.as_dict().duplicate(true) : Dict();
    // A stamped outcome is final: play time must pay what the catalogue shows.
    if (copy.get_int("xunyuan_attribute_amount_version", 0) == 1) return copy;
    std::string stat = first_attribute(copy.get_dict("stats"));
    if (stat.empty()) stat = inferred_stat(tpl, seed);
    // The 1 marks which attribute to pay, and it replaces any cost the outcome had.
    // balance_effect_rewards then puts in the table gain: at rarity 5 without an override, 4 for a
    // win and 2 for a loss.
    copy.set("stats", Dict{{stat, 1.0}});
    Dict result = balance_effect_rewards(tpl, Value(copy), r, g, seed);
    // Outcomes with equipment or a recruit come back with the stat still at 1, and others may come
    // back with the attribute alone. Both get a companion here, sized by the gain actually in the
    // result.
    if (!has_positive_resource(result) && !result.has("martial_exp")) {
        const Value* amount = result.get_dict("stats").find(stat);
        const int gain = amount != nullptr ? static_cast<int>(round_to_int(amount->as_float())) : 1;
        add_companion_reward(result, r, g, gain, seed + "|battle_companion");
    }
    return result;
}

// ---- grading

int choice_reward_grade(const Dict& tpl, const Dict& choice, int index, int count) {
    (void)tpl;
    // The checks run from explicit signs to weak ones and the first that applies decides:
    // override, stat cost, battle, item tier, recruit price, ad, cost, wording, and last the
    // position in the list.
    if (const Value* o = choice.find("xunyuan_reward_grade_override"))
        return grade_in_range(o->as_int());
    const Dict effects = choice.get_dict("effects");
    // Standing before the battle check, this gives a choice that costs an attribute grade 0 even
    // when it leads to a fight.
    for (const auto& [key, value] : effects.get_dict("stats"))
        if (value.is_number() && value.as_float() < 0.0) return 0;
    if (effects.has("battle")) return 2;
    for (const auto& row : EQUIPMENT_EVENT_RARITY) {
        const Value* kind = effects.find(row.kind);
        if (kind == nullptr) continue;
        int64_t tier = 0;
        if (const Dict* item = kind->if_dict())
            tier = item->has("choice_tier") ? item->get_int("choice_tier")
                                            : item->get_int("xunyuan_tier", 0);
        // Tiers 1 to 3 become grades 0 to 2. Without a positive tier the later checks decide, and
        // a second kind of equipment is not looked at.
        if (tier > 0) return grade_in_range(tier - 1);
        break;
    }
    if (effects.has("recruit")) {
        const int64_t jade = std::max<int64_t>(0, choice.get_int("jade_cost", 0));
        return jade >= 10 ? 2 : jade >= 1 ? 1 : 0;
    }
    if (is_ad_choice(choice)) return 2;
    const std::string cost = choice.get_string("cost", "none");
    if (cost == "high") return 2;
    if (cost == "medium" || cost == "low") return 1;
    const std::string text = choice.get_string("text") + " " + choice.get_string("result_text");
    static constexpr std::array<std::string_view, 12> BOLD = {"深入", "迎战", "追击", "破阵",
                                                              "开阵", "解开", "硬闯", "全力",
                                                              "冒险", "夺取", "接住", "拔剑"};
    static constexpr std::array<std::string_view, 10> CAREFUL = {
        "参悟", "推演", "细查", "看清", "辨认", "调息", "稳住", "护住", "封印", "修补"};
    // Bold words are tried first, so a text with both 冒险 and 参悟 grades 2.
    if (text_has_any(text, BOLD)) return 2;
    if (text_has_any(text, CAREFUL)) return 1;
    // With three or more choices the places grade 1, 0, 2 and then repeat, so a fourth gets 1.
    // With fewer, the first gets 0 and the second 1.
    if (count >= 3) {
        static constexpr int BY_PLACE[3] = {1, 0, 2};
        return BY_PLACE[index % 3];
    }
    return std::clamp(index, 0, 1);
}

int64_t choice_reward_score(const Dict& tpl, const Dict& choice, int semantic_grade, int index) {
    // A grade weighs 100, but the other signs can outweigh it: a grade 0 fight at high cost scores
    // 60 + 55 = 115, above a plain grade 1 choice with 100.
    int64_t sum = grade_in_range(semantic_grade) * 100;
    if (is_ad_choice(choice)) sum += 80;
    const std::string cost = choice.get_string("cost", "none");
    if (cost == "high")
        sum += 60;
    else if (cost == "medium")
        sum += 35;
    else if (cost == "low")
        sum += 18;
    const Dict effects = choice.get_dict("effects");
    if (effects.has("battle")) sum += 55;
    if (effects.has("martial_exp")) sum += 15;
    const std::string key =
        tpl.get_string("id") + "|" + choice.get_string("text") + "|" + std::to_string(index);
    // The factor of 1000 keeps the hash a tie-break: it stays below 1000 and cannot overturn a
    // difference of one point.
    return sum * 1000 + hash(key) % 1000;
}

// Value and Dict act as handles here, so the erasure reaches the caller's record at every depth,
// including the win and loss records of a battle.
void remove_effect_key_recursive(Value value, std::string_view key) {
    if (value.is_dict()) {
        Dict d = value.as_dict();
        d.erase(key);
        for (const auto& [k, v] : d) remove_effect_key_recursive(v, key);
    } else if (value.is_array()) {
        for (const Value& v : value.as_array()) remove_effect_key_recursive(v, key);
    }
}

void restore_original_funds_routes(Dict tpl) {
    if (!tpl.get_bool("xunyuan_original_has_funds")) return;
    if (parallel_template_has_effect(tpl, "funds")) return;
    static constexpr const char* SCALES[3] = {"tiny_reward", "small_reward", "medium_reward"};
    int counted = 0;
    for (const auto& [node_id, node] : tpl.get_dict("nodes")) {
        for (const Value& c : node.as_dict().get_array("choices")) {
            const Dict* choice = c.if_dict();
            if (choice == nullptr || choice->has("next")) continue;
            const int n = counted++;
            // Counts ending choices over the whole template, not per node, and pays those numbered
            // 0, 2, 4 and so on up to 12, which is at most seven.
            if (n % 2 != 0 || n > 12) continue;
            const char* scale =
                SCALES[grade_in_range(choice->get_int("xunyuan_reward_grade_override", 0))];
            Dict effects = choice->get_dict("effects");
            if (const Value* battle = effects.find("battle");
                battle != nullptr && battle->is_dict()) {
                Dict b = battle->as_dict();
                // Both outcomes get the same scale, so these funds do not depend on winning.
                for (const char* outcome : {"win", "loss"}) {
                    Dict o = b.get_dict(outcome);
                    o.set("funds", scale);
                    b.set(outcome, o);
                }
            } else {
                effects.set("funds", scale);
            }
            // The copied Dict is a writable handle to the same choice. Setting the effects back
            // matters when the choice had none and the scale went into a new record.
            Dict(*choice).set("effects", effects);
        }
    }
}

void balance_template_rewards(Dict tpl) {
    // The version is written at the very end, so balancing is not applied a second time to its own
    // results.
    if (tpl.get_int("reward_policy_version", 0) >= REWARD_POLICY_VERSION) return;
    const int rarity = template_rarity(tpl);
    const std::string id = tpl.get_string("id");
    const bool drop_funds =
        tpl.get_bool("xunyuan_generated_multiround") && !tpl.get_bool("xunyuan_original_has_funds");
    for (const auto& [node_id, node_value] : tpl.get_dict("nodes")) {
        Array choices = node_value.as_dict().get_array("choices");
        const int count = static_cast<int>(choices.size());
        struct Terminal {
            int index;
            int grade;
            int64_t score;
        };
        std::vector<Terminal> terminals;
        for (int i = 0; i < count; ++i) {
            const Dict* choice = choices[i].if_dict();
            // Choices that lead on take no part in the ranking, yet i remains the position in the
            // full list, which the grading by place and the lookup by index rely on.
            if (choice == nullptr || choice->has("next")) continue;
            const int grade = choice_reward_grade(tpl, *choice, i, count);
            terminals.push_back({i, grade, choice_reward_score(tpl, *choice, grade, i)});
        }
        // From three endings on, rank replaces the grades found so far, overrides included, so
        // each such node offers all three grades. The limit also keeps the divisor n - 1 above
        // zero.
        if (terminals.size() >= 3) {
            std::vector<Terminal> sorted = terminals;
            std::stable_sort(
                sorted.begin(), sorted.end(),
                [](const Terminal& a, const Terminal& b) { return a.score < b.score; });
            const int64_t n = static_cast<int64_t>(sorted.size());
            for (int64_t p = 0; p < n; ++p) {
                // p * 2 / (n - 1), halves up.
                const int grade = grade_in_range((4 * p + (n - 1)) / (2 * (n - 1)));
                for (Terminal& t : terminals)
                    if (t.index == sorted[p].index) t.grade = grade;
            }
        }
        size_t next_terminal = 0;
        for (int i = 0; i < count; ++i) {
            const Dict* c = choices[i].if_dict();
            if (c == nullptr) continue;
            Dict choice = *c;
            if (choice.has("next")) {
                choice.set("reward_grade", "route");
                continue;
            }
            // Read in the order in which the first loop filled the list. Both loops must skip the
            // same choices, or every later grade would shift to the wrong one.
            const int grade = terminals[next_terminal++].grade;
            choice.set("reward_grade", REWARD_GRADE_NAMES[grade]);
            // A stored seed text takes the place of the visible one, so rewording the choice
            // leaves this seed unchanged.
            const std::string seed_text = choice.has("xunyuan_reward_seed_text")
                                              ? choice.get_string("xunyuan_reward_seed_text")
                                              : choice.get_string("text");
            const std::string seed = id + "|" + node_id + "|" + std::to_string(i) + "|" + seed_text;
            Value effects = choice.has("effects") ? choice.get("effects") : Value(Dict());
            Dict balanced = balance_effect_rewards(tpl, effects, rarity, grade, seed);
            // Has to follow the balancing, which can itself add funds as a companion or while
            // enriching, also inside battle outcomes.
            if (drop_funds) remove_effect_key_recursive(Value(balanced), "funds");
            choice.set("effects", balanced);
        }
    }
    // Runs after the loop because it acts just when the balanced template has no funds left, and
    // its scales are not meant to be resized again.
    restore_original_funds_routes(tpl);
    tpl.set("reward_policy_version", REWARD_POLICY_VERSION);
}

bool effects_have_positive_reward(const Dict& effects) {
    for (const auto& [key, value] : effects.get_dict("stats"))
        if (value.is_number() && value.as_float() > 0.0) return true;
    if (funds_positive(effects)) return true;
    for (const char* key : {"jade", "recruit_jade", "formation_stone", "aptitude_jade"})
        if (above_zero(effects.find(key))) return true;
    // Experience is a scale name or a number; an empty name and "none" count as nothing.
    if (const Value* exp = effects.find("martial_exp")) {
        if (exp->is_string() ? !exp->str().empty() && exp->str() != "none" : above_zero(exp))
            return true;
    }
    return has_equipment_kind(effects);
}

void add_minimum_high_rarity_reward(Dict effects, int rarity, std::string_view seed) {
    const std::string_view key = PROFILE_STAT_KEYS[hash(seed) % 6];
    // Gives 1, 2 or 3 for rarities 4, 5 and 6. Below rarity 4 the amount would not be positive,
    // which is why the caller returns early there. The whole stats record is replaced, costs
    // included.
    effects.set("stats",
                Dict{{std::string(key), static_cast<double>(rarity_in_range(rarity) - 3)}});
}

void ensure_high_rarity_terminal_rewards(Dict tpl) {
    const int rarity = template_rarity(tpl);
    if (rarity < 4 || parallel_template_has_effect(tpl, "recruit")) return;
    const std::string id = tpl.get_string("id");
    for (const auto& [node_id, node_value] : tpl.get_dict("nodes")) {
        Array choices = node_value.as_dict().get_array("choices");
        for (size_t i = 0; i < choices.size(); ++i) {
            const Dict* c = choices[i].if_dict();
            if (c == nullptr || c->has("next")) continue;
            Dict choice = *c;
            // Edited as a deep copy and stored back below, so the nested battle record may be
            // changed freely in between.
            Dict effects = choice.get_dict("effects").duplicate(true);
            const std::string seed = id + "|" + node_id + "|" + std::to_string(i);
            if (const Value* battle = effects.find("battle");
                battle != nullptr && battle->is_dict()) {
                Dict b = battle->as_dict();
                for (const char* outcome : {"win", "loss"}) {
                    Dict o = b.get_dict(outcome);
                    if (effects_have_positive_reward(o)) continue;
                    // The outcome is part of the seed, so a win and a loss draw their attributes
                    // separately. A loss is filled too, so neither way out of a fight ends empty.
                    add_minimum_high_rarity_reward(o, rarity, seed + "|" + outcome);
                    b.set(outcome, o);
                }
            } else if (!effects_have_positive_reward(effects)) {
                add_minimum_high_rarity_reward(effects, rarity, seed);
            }
            choice.set("effects", effects);
        }
    }
}

}  // namespace veltmar::xunyuan_catalog
