#pragma once

// A discourse held or a principle grasped ("请芮无尘坐下论道", "谈及草木枯荣之理") is a lesson:
// it pays 悟性, cultivation or an item, or tells what else it raised ("出手更见凌厉"); beside a
// bout or a climb that tells no growth it is a 悟性 the reward does not raise. A gathering's name
// ("论道会") holds no discourse, and a principle the actor applies ("以枯荣之理作答") is not
// learned.
// Below it, the growths the near reading of xunyuan_reward_reader_words.h misses: a state
// told grown, a growth told before its attribute or well behind it.

#include "xunyuan_reward_reader_words.h"

namespace reward_texts_test {

const char* const DISCOURSES[] = {"论道", "之理"};
const char* const NO_DISCOURSE[] = {"论道会"};
// A principle or a pattern worked out ("推出其中火理", "推出潮声变调的规律") is one too.
const char* const WORKED_OUT[] = {"推出", "推算出", "推敲出", "琢磨出", "想通"};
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

// A growth told well behind its attribute's word ("筋骨也在井边寒气里熬得更健", "掌风越扇越沉",
// "剑路顺了三分") is that attribute grown, unless another attribute's word stands nearer.
const char* const FAR_ATTRIBUTE_WORDS[][2] = {
    {"attack", "掌风"}, {"attack", "拳风"}, {"attack", "剑路"}, {"initiative", "神识"}};
const char* const FAR_GROWTH[] = {"更健", "更壮", "更强", "越沉", "更沉", "更坚",
                                  "坚固", "顺了", "更准", "更灵", "更轻"};
constexpr size_t FAR_REACH = 14;

void far_growth_contradictions(std::string_view text, const Dict& reward,
                               std::vector<std::string>& out) {
    static const auto table = [] {
        const Dict data =
            platform::packaged_data_table("data/xunyuan_attribute_words.json").as_dict();
        std::pair<std::vector<std::pair<std::u32string, std::string>>, std::vector<std::u32string>>
            out;
        for (const auto& [key, list] : data.get_dict("story_words"))
            for (const Value& w : list.as_array()) out.first.emplace_back(u32(w.str()), key);
        for (const auto& row : FAR_ATTRIBUTE_WORDS) out.first.emplace_back(u32(row[1]), row[0]);
        for (const Value& g : data.get_array("growth_words"))
            if (g.str() != "更") out.second.push_back(u32(g.str()));
        for (const char* g : FAR_GROWTH) out.second.push_back(u32(g));
        return out;
    }();
    const auto& [words, growth] = table;
    for (const char* key : ITEM_KEYS)
        if (reward.has(key)) return;
    for_each_clause(text, [&](const std::u32string& clause) {
        for (const auto& [word, key] : words) {
            const size_t at = clause.find(word);
            if (at == std::u32string::npos || granted(reward, "stats/" + key)) continue;
            std::u32string rest = clause.substr(at + word.size(), FAR_REACH);
            // "步法未见长进" grows nothing; "见识过...后修为大涨" is cultivation's.
            if (const size_t cut = rest.find_first_of(GROWTH_AVERTED); cut != std::u32string::npos)
                rest.resize(cut);
            if (const size_t cut = rest.find(U"修为"); cut != std::u32string::npos)
                rest.resize(cut);
            for (const auto& [other, other_key] : words)
                if (other_key != key)
                    if (const size_t cut = rest.find(other); cut != std::u32string::npos)
                        rest.resize(cut);
            for (const std::u32string& g : growth)
                if (rest.find(g) != std::u32string::npos) {
                    out.push_back("“" + utf8_encode(clause) + "”: " + key +
                                  " told grown, but the reward does not raise it");
                    return;
                }
        }
    });
}

}  // namespace reward_texts_test
