#pragma once

// A priced choice tells what it costs: the player pays spirit stones, 玄晶 or years, so its
// result, its route or its won duel tells the actor spending, buying, hiring, renting or
// offering ("花一笔灵石请来匠人", "高价购来的避火衣", "倾玄晶洗髓", "耗去寿元"). A deed that
// spends nothing ("{actor}提气纵身越过岩生") leaves the price untold. The top tier of an
// equipment story is exempt: its price stands in for the video that unlocks the tier.

#include "xunyuan_reward_reader_words.h"

namespace reward_texts_test {

const char* const STONE_OUTLAYS[] = {"花",   "出资", "重金", "高价",   "破费", "解囊", "耗",
                                     "倾",   "付",   "买",   "购",     "赎",   "雇",   "租",
                                     "包下", "悬赏", "宴",   "厚礼",   "重礼", "备礼", "备下",
                                     "献上", "奉上", "供奉", "以灵石", "掏"};

std::vector<std::string> untold_outlay_contradictions(const std::string& told, const Dict& choice) {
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

// The actor giving away a thing of its own ("{actor}留下一瓶驱寒丹", "{actor}赠给沧璃几味养伤灵药")
// spends it, which a free choice does not; one made or gathered on the spot ("{actor}连夜画了一叠
// 护城符箓留下") costs nothing. Spirit stones and the like are the resource reading's.
const char* const GIVEN_AWAY[] = {"留下", "留给", "赠给", "赠了", "送给", "塞给", "分出"};
const std::u32string GIFT_COUNTS = U"一二两三四五六七八九十几数半";
const std::u32string GIFT_UNITS = U"瓶叠粒味张枚颗块包袋株把柄卷册本壶坛罐盒份串";
// A note left ("留下一张字条") costs nothing.
const char* const WRITTEN_THINGS[] = {"字条", "纸条", "书信", "口信", "名帖"};
// Provisions left for another ("留下半月的清水干粮") are the actor's too.
const char* const PROVISIONS[] = {"干粮", "口粮", "盘缠"};
constexpr size_t GIFT_REACH = 6;

void own_gift_contradictions(std::string_view text, const Dict& choice,
                             std::vector<std::string>& out) {
    if (asks(choice, Price::STONES) || asks(choice, Price::JADE) || asks(choice, Price::LIFESPAN))
        return;
    const std::u32string actor = U"{actor}";
    for_each_clause(text, [&](const std::u32string& clause) {
        if (clause.rfind(actor, 0) != 0) return;
        for (const char* thing : WRITTEN_THINGS)
            if (clause.find(u32(thing)) != std::u32string::npos) return;
        // "{actor}给冯画屏留下...": the one given to may stand before the deed.
        size_t head = actor.size();
        if (clause.compare(head, 1, U"给") == 0)
            for (size_t n = head + 1; n < clause.size() && n <= head + 1 + GIFT_REACH; ++n)
                for (const char* word : GIVEN_AWAY)
                    if (clause.compare(n, u32(word).size(), u32(word)) == 0) head = n;
        for (const char* word : GIVEN_AWAY) {
            const std::u32string w = u32(word);
            if (clause.compare(head, w.size(), w) != 0) continue;
            const size_t from = head + w.size();
            bool given = false;
            for (size_t n = from; n + 1 < clause.size() && n <= from + GIFT_REACH; ++n)
                given = given || (GIFT_COUNTS.find(clause[n]) != std::u32string::npos &&
                                  GIFT_UNITS.find(clause[n + 1]) != std::u32string::npos &&
                                  !mentions_a_resource(clause.substr(n)));
            for (const char* food : PROVISIONS)
                given = given || clause.find(u32(food), from) != std::u32string::npos;
            if (given) {
                out.push_back("“" + utf8_encode(clause) +
                              "”: a thing of the actor's given away, but the choice asks no price");
                return;
            }
        }
    });
}

}  // namespace reward_texts_test
