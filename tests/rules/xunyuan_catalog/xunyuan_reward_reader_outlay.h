#pragma once

// A priced choice tells what it costs: the player pays spirit stones, 玄晶 or years, so its
// result, its route or its won duel tells the actor spending, buying, hiring, renting or
// offering ("花一笔灵石请来匠人", "高价购来的避火衣", "倾玄晶洗髓", "耗去寿元"). A deed that
// spends nothing ("{actor}提气纵身越过岩生") leaves the price untold. The top tier of an
// equipment story is exempt: its price stands in for the video that unlocks the tier.

#include "xunyuan_reward_reader_words.h"

namespace reward_texts_test {

const char* const STONE_OUTLAYS[] = {
    "花",   "出资", "重金", "高价", "破费", "解囊", "耗",   "倾",   "付",   "买",
    "购",   "赎",   "雇",   "租",   "包下", "悬赏", "宴",   "厚礼", "重礼", "备礼",
    "备下", "献上", "奉上", "送上", "供奉", "以灵石", "掏"};

std::vector<std::string> untold_outlay_contradictions(const std::string& told,
                                                      const Dict& choice) {
    const std::string cost = choice.get_string("cost", "none");
    const bool stones = cost == "low" || cost == "medium" || cost == "high";
    const bool jade = asks(choice, Price::JADE);
    const bool years = asks(choice, Price::LIFESPAN);
    if (!stones && !jade && !years) return {};
    const std::u32string text = u32(told);
    auto tells = [&](const char* word) {
        const std::u32string w = u32(word);
        for (size_t at = text.find(w); at != std::u32string::npos; at = text.find(w, at + 1))
            if (!inside_not_cue(text, at)) return true;
        return false;
    };
    bool outlay = (jade && tells("玄晶")) || (years && tells("寿"));
    for (const char* word : STONE_OUTLAYS) outlay = outlay || (stones && tells(word));
    if (outlay) return {};
    return {"“" + told + "”: the choice asks a price, but its story spends nothing"};
}

}  // namespace reward_texts_test
