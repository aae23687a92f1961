#pragma once

// The reader's rules for growth told without a growth word: a force that mounts as the deed
// goes on ("掌风越扇越沉", "身法越走越轻快") tells its attribute raised. Included by
// xunyuan_reward_reader.h, which calls mounting_growth_contradictions with its other rules.

#include "xunyuan_reward_reader_words.h"

namespace reward_texts_test {

// A blow's or a step's force, beside the attribute words: what mounts in these stories.
const char* const MOUNTING_FORCES[][2] = {
    {"attack", "掌风"}, {"attack", "拳风"}, {"attack", "剑风"}, {"attack", "刀风"},
    {"attack", "掌劲"}, {"speed", "步子"},
};
// How far "越" may stand behind the force, and its second "越" behind the first.
constexpr size_t MOUNTING_REACH = 2;
constexpr size_t MOUNTING_SPAN = 3;

void mounting_growth_contradictions(std::string_view text, const Dict& reward,
                                    std::vector<std::string>& out) {
    static const auto words = [] {
        auto all = attribute_words();
        for (const auto& row : MOUNTING_FORCES) all.emplace_back(u32(row[1]), row[0]);
        return all;
    }();
    if (reward.has("recruit")) return;
    for_each_clause(text, [&](const std::u32string& clause) {
        for (const auto& [word, key] : words)
            for (size_t at = clause.find(word); at != std::u32string::npos;
                 at = clause.find(word, at + 1)) {
                const size_t first = clause.find(U'越', at + word.size());
                if (first == std::u32string::npos || first - at - word.size() > MOUNTING_REACH)
                    continue;
                const size_t second = clause.find(U'越', first + 1);
                if (second == std::u32string::npos || second - first > MOUNTING_SPAN) continue;
                if (!granted(reward, "stats/" + key))
                    out.push_back("“" + utf8_encode(clause) + "”: " + key +
                                  " told mounting, but the reward does not raise it");
            }
    });
}

}  // namespace reward_texts_test
