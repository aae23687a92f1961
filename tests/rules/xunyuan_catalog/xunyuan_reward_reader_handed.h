#pragma once

// The actor's own provisions or medicine handed to another ("{actor}把随身干粮分给叶知秋") are
// spent, which a choice that asks no price does not; the one told as its object ("把...分给")
// stands where the own-gift reading, which reads the deed right after the actor, does not look.
// Ones gathered or made on the spot ("把采来的灵药分给村民") cost nothing.

#include "xunyuan_reward_reader_outlay.h"

namespace reward_texts_test {

const char* const HANDED_THINGS[] = {"干粮", "口粮", "盘缠", "丹药", "灵药", "伤药"};
const char* const HANDED_TO[] = {"分给", "送给", "留给", "塞给", "赠给"};
const char* const MADE_ON_THE_SPOT[] = {"采来", "采下", "炼出", "就地", "当场"};
constexpr size_t HANDED_REACH = 12;

void handed_provisions_contradictions(std::string_view text, const Dict& choice,
                                      std::vector<std::string>& out) {
    if (asks(choice, Price::STONES) || asks(choice, Price::JADE) || asks(choice, Price::LIFESPAN))
        return;
    for_each_clause(text, [&](const std::u32string& clause) {
        const size_t ba = clause.find(U"{actor}把");
        if (ba == std::u32string::npos) return;
        for (const char* thing : HANDED_THINGS) {
            const size_t at = clause.find(u32(thing), ba);
            if (at == std::u32string::npos || at - ba > HANDED_REACH) continue;
            bool made = false;
            for (const char* m : MADE_ON_THE_SPOT)
                made = made || clause.substr(ba, at - ba).find(u32(m)) != std::u32string::npos;
            if (made) continue;
            for (const char* to : HANDED_TO)
                if (const size_t h = clause.find(u32(to), at);
                    h != std::u32string::npos && h - at <= HANDED_REACH) {
                    out.push_back("“" + utf8_encode(clause) +
                                  "”: the actor's own provisions handed over, but the choice "
                                  "asks no price");
                    return;
                }
        }
    });
}

}  // namespace reward_texts_test
