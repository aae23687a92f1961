/*
 * Turns realm numbers into short names and shortens realm mentions in story data. The tree walk
 * rewrites strings under the story keys and in the highlight lists, passing each through
 * `simplify_realm_mentions`.
 */
#include "people/realm_text_rules.h"

#include <algorithm>
#include <array>

#include "people/text_pattern_rules.h"

namespace veltmar::people {

namespace {

constexpr std::array<const char*, 8> REALMS = {"炼气", "筑基", "结丹", "元婴",
                                               "化神", "炼虚", "合体", "大乘"};
constexpr std::array<const char*, 3> PHASES = {"前期", "中期", "后期"};
constexpr std::array<const char*, 9> QI_RANKS = {"一", "二", "三", "四", "五",
                                                 "六", "七", "八", "九"};

bool is_story_field(std::string_view key) {
    for (std::string_view k : {"entry", "text", "desc", "summary", "result_text", "story_win_text",
                               "story_loss_text", "win_text", "loss_text"}) {
        if (key == k) return true;
    }
    return false;
}

// Group 1 holds realm and phase, the part that is kept; the number and 阶 are dropped, so "筑基中期第3阶"
// becomes "筑基中期". 炼气 is not in the pattern and stays as written.
const TextPattern& mention_pattern() {
    static const TextPattern pattern(
        "((?:筑基|结丹|元婴|化神|炼虚|合体|大乘)(?:前期|初期|中期|后期|圆满))(?:第)?"
        "[0-9０-９一二三四五六七八九十]+阶");
    return pattern;
}

void simplify_value(Value& value) {
    if (value.is_array()) {
        for (Value& v : value.as_array()) simplify_value(v);
        return;
    }
    if (!value.is_dict()) return;
    Dict dict = value.as_dict();
    for (const std::string& key : dict.keys()) {
        Value* v = dict.find(key);
        if (v == nullptr) continue;
        if (v->is_string() && is_story_field(key)) {
            dict.set(key, simplify_realm_mentions(v->str()));
        } else if (v->is_array() && key == "highlight_terms") {
            for (Value& term : v->as_array()) {
                if (term.is_string()) {
                    // Terms get the same rewrite as the texts, so a term quoting a mention still
                    // matches the shortened wording.
                    term = Value(simplify_realm_mentions(term.str()));
                } else {
                    simplify_value(term);
                }
            }
        } else {
            // Strings under other keys arrive here too and stay unchanged.
            simplify_value(*v);
        }
    }
}

}  // namespace

// Both numbers count from 0 and are clamped. Realm 0 with sublevel 2 gives "炼气三层"; realm 1 with
// sublevel 14 gives 14 / 10 = 1, so "筑基中期".
std::string realm_summary_from_indices(int64_t realm, int64_t sublevel) {
    int64_t r = std::clamp<int64_t>(realm, 0, 7);
    if (r == 0) {
        return std::string("炼气") +
               QI_RANKS[static_cast<size_t>(std::clamp<int64_t>(sublevel, 0, 8))] + "层";
    }
    int64_t phase = std::clamp<int64_t>(sublevel, 0, 29) / 10;
    return std::string(REALMS[static_cast<size_t>(r)]) + PHASES[static_cast<size_t>(phase)];
}

std::string simplify_realm_mentions(std::string_view text) {
    // Every mention ends in "阶": a text without it is left as it is, without the pattern.
    if (text.find("阶") == std::string_view::npos) return std::string(text);
    return mention_pattern().replace_all(
        text, [](const TextMatch& m) { return m.groups.size() > 1 ? m.groups[1] : m.groups[0]; });
}

void simplify_story_tree(Value value) {
    simplify_value(value);
}

}  // namespace veltmar::people
