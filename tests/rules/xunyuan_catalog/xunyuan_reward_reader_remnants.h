#pragma once

// What a dropped growth clause leaves behind: a state that still tells the attribute the
// clause named ("符成灵光护体" before "守御见长"), held to the reward that now pays another.
// Included by xunyuan_reward_reader.h, which calls remnant_contradictions with its others.

#include "xunyuan_reward_reader_words.h"

namespace reward_texts_test {

// A guard told formed about the actor ("阵光护身", "在周身结成一层护体灵光") is 守御 grown; the
// actor raising one himself ("撑起护体灵光") is a deed and stays allowed.
const char* const GUARD_FORMED[] = {"光护身", "光护体", "结成一层护体"};

void remnant_contradictions(std::string_view text, const Dict& reward,
                            std::vector<std::string>& out) {
    bool item = reward.has("recruit");
    for (const char* key : ITEM_KEYS) item = item || reward.has(key);
    if (item || granted(reward, "stats/defense")) return;
    for_each_clause(text, [&](const std::u32string& clause) {
        for (const char* word : GUARD_FORMED)
            if (clause.find(u32(word)) != std::u32string::npos)
                out.push_back("“" + utf8_encode(clause) +
                              "”: a guard told formed, but the reward does not raise defense");
    });
}

}  // namespace reward_texts_test
