#pragma once

// A discourse held or a principle grasped ("请芮无尘坐下论道", "谈及草木枯荣之理") is a lesson:
// it pays 悟性, cultivation or an item, or tells what else it raised ("出手更见凌厉"); beside a
// bout or a climb that tells no growth it is a 悟性 the reward does not raise. A gathering's name
// ("论道会") holds no discourse, and a principle the actor applies ("以枯荣之理作答") is not
// learned.

#include "xunyuan_reward_reader_words.h"

namespace reward_texts_test {

const char* const DISCOURSES[] = {"论道", "之理"};
const char* const NO_DISCOURSE[] = {"论道会"};
// A principle or a pattern worked out ("推出其中火理", "推出潮声变调的规律") is one too.
const char* const WORKED_OUT[] = {"推出", "推算出"};
const char* const PRINCIPLES[] = {"理", "规律"};

void discourse_contradictions(std::string_view text, const Dict& reward, const Teller& teller,
                              std::vector<std::string>& out) {
    if (teller.label || granted(reward, "stats/comprehension") || granted(reward, "martial_exp"))
        return;
    for (const char* key : ITEM_KEYS)
        if (reward.has(key)) return;
    for (const StrongPromise& p : growth_promises(text))
        if (granted(reward, "stats/" + p.attribute)) return;
    for_each_clause(text, [&](const std::u32string& clause) {
        for (const char* word : WORKED_OUT) {
            const size_t at = clause.find(u32(word));
            if (at == std::u32string::npos) continue;
            for (const char* what : PRINCIPLES)
                if (clause.find(u32(what), at) != std::u32string::npos) {
                    out.push_back("“" + utf8_encode(clause) +
                                  "”: a principle worked out, but the reward raises neither "
                                  "悟性 nor cultivation");
                    break;
                }
        }
        for (const char* word : DISCOURSES) {
            const size_t at = clause.find(u32(word));
            if (at == std::u32string::npos) continue;
            bool named = false;
            for (const char* gathering : NO_DISCOURSE)
                named = named || clause.find(u32(gathering)) != std::u32string::npos;
            const bool applied = clause.rfind(U'以', at) != std::u32string::npos;
            if (!named && !applied)
                out.push_back("“" + utf8_encode(clause) +
                              "”: a lesson held, but the reward raises neither 悟性 nor "
                              "cultivation");
        }
    });
}

// A guard grown round the body ("丹力在周身结成一层护体灵光") or a spirit told firmer ("出来时神识
// 比往日坚固了许多") is that attribute grown; a guard raised for a deed ("撑起护体灵光替金团挡下
// 一道余雷") is not.
const char* const STATES_GROWN[][2] = {{"defense", "结成一层护体"}, {"initiative", "神识比往日"}};

void grown_state_contradictions(std::string_view text, const Dict& reward,
                                std::vector<std::string>& out) {
    for (const char* key : ITEM_KEYS)
        if (reward.has(key)) return;
    for_each_clause(text, [&](const std::u32string& clause) {
        for (const auto& [attribute, word] : STATES_GROWN)
            if (clause.find(u32(word)) != std::u32string::npos &&
                !granted(reward, std::string("stats/") + attribute))
                out.push_back("“" + utf8_encode(clause) + "”: " + attribute +
                              " told grown, but the reward does not raise it");
    });
}

// A growth told before the attribute's word ("反震之力磨砺了出手") is that attribute grown.
const char* const GROWN_BEFORE[] = {"磨砺了", "磨炼了"};

void growth_before_contradictions(std::string_view text, const Dict& reward,
                                  std::vector<std::string>& out) {
    static const auto words = attribute_words();
    for_each_clause(text, [&](const std::u32string& clause) {
        for (const char* verb : GROWN_BEFORE)
            for (size_t at = clause.find(u32(verb)); at != std::u32string::npos;
                 at = clause.find(u32(verb), at + 1)) {
                const size_t after = at + u32(verb).size();
                for (const auto& [word, key] : words)
                    if (clause.compare(after, word.size(), word) == 0 &&
                        !granted(reward, "stats/" + key))
                        out.push_back("“" + utf8_encode(clause) + "”: " + key +
                                      " told grown, but the reward does not raise it");
            }
    });
}

}  // namespace reward_texts_test
