#pragma once

// The reader's rules for what the other blocks miss: a force that mounts as the deed goes on
// ("步子越迈越稳"), one growth told twice, a mood in a word the tables lack or settled, a lead
// sentence told twice, a growth that reads as another's. Included by xunyuan_reward_reader.h, which
// calls these with its other rules.

#include "xunyuan_reward_reader_words.h"

namespace reward_texts_test {

// A blow's or a step's force, beside the attribute words: what mounts in these stories.
const char* const MOUNTING_FORCES[][2] = {
    {"attack", "掌风"}, {"attack", "拳风"}, {"attack", "剑风"},
    {"attack", "刀风"}, {"attack", "掌劲"}, {"speed", "步子"},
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

// One attribute told grown twice by its endings ("身法见长，又踩着潮头往返滩涂，步法见长") is
// two endings stacked by layers, not a story; a state beside its growth ("心境澄明，道心更定")
// is not an ending.
const char* const GROWTH_ENDINGS[] = {"见长", "渐长", "略长", "长进", "精进", "大进",
                                      "大涨", "更健", "更稳", "更定", "更熟"};

void doubled_growth_contradictions(std::string_view text, std::vector<std::string>& out) {
    std::vector<StrongPromise> ended;
    for (const StrongPromise& p : growth_promises(text)) {
        bool ending = false;
        for (const char* e : GROWTH_ENDINGS)
            ending = ending || u32(p.clause).find(u32(e)) != std::u32string::npos;
        if (ending) ended.push_back(p);
    }
    for (size_t i = 0; i < ended.size(); ++i)
        for (size_t j = i + 1; j < ended.size(); ++j)
            if (ended[i].attribute == ended[j].attribute && ended[i].clause != ended[j].clause)
                out.push_back("“" + ended[j].clause + "”: " + ended[j].attribute +
                              " told grown twice");
}

// The mind's mood in a word the tables lack ("心绪随笔锋沉静下来"), or settled in a word the
// growth table lacks ("心境安定"), tells 道心 raised.
const char* const MORE_MIND_WORDS[] = {"心绪"};
const char* const MIND_SETTLED[] = {"安定", "安稳"};
constexpr size_t MIND_SETTLED_REACH = 2;

void mood_contradictions(std::string_view text, const Dict& reward, std::vector<std::string>& out) {
    if (reward.has("recruit")) return;
    static const auto mind_words = [] {
        std::vector<std::u32string> out;
        for (const auto& [word, key] : attribute_words())
            if (key == "initiative") out.push_back(word);
        return out;
    }();
    for_each_clause(text, [&](const std::u32string& clause) {
        const std::string where = "“" + utf8_encode(clause) + "”: ";
        if (!granted(reward, "stats/initiative"))
            for (const std::u32string& word : mind_words)
                for (const char* settled : MIND_SETTLED) {
                    const size_t at = clause.find(word);
                    const size_t hit = at == std::u32string::npos
                                           ? std::u32string::npos
                                           : clause.find(u32(settled), at + word.size());
                    if (hit != std::u32string::npos && hit - at - word.size() <= MIND_SETTLED_REACH)
                        out.push_back(where +
                                      "initiative told settled, but the reward does not raise it");
                }
        for (const char* mood : MORE_MIND_WORDS) {
            const size_t at = clause.find(u32(mood));
            if (at == std::u32string::npos || granted(reward, "stats/initiative")) continue;
            for (const char* g : GROWTH) {
                const size_t hit = clause.find(u32(g), at + 2);
                if (hit != std::u32string::npos && hit - at - 2 <= GROWTH_REACH) {
                    out.push_back(where +
                                  "initiative told grown, but the reward does not raise it");
                    break;
                }
            }
        }
    });
}

// A label set before its story as a sentence of its own ("{actor}出资换晶。") whose story then
// tells the same deed again ("出资换下…", "他假扮买家…") says it twice.
constexpr size_t LEAD_SENTENCE_MAX = 8;
const std::u32string LEAD_PRONOUNS = U"他她";

void doubled_lead_contradictions(std::string_view text, std::vector<std::string>& out) {
    const std::u32string whole = u32(text);
    const std::u32string actor = U"{actor}";
    if (whole.rfind(actor, 0) != 0) return;
    const size_t stop = whole.find(U'。');
    if (stop == std::u32string::npos || stop - actor.size() > LEAD_SENTENCE_MAX ||
        stop - actor.size() < 2)
        return;
    const std::u32string deed = whole.substr(actor.size(), 2);
    size_t next = stop + 1;
    if (next < whole.size() && LEAD_PRONOUNS.find(whole[next]) != std::u32string::npos) ++next;
    if (whole.compare(next, deed.size(), deed) == 0)
        out.push_back("“" + std::string(text) + "”: the lead sentence's deed told twice");
}

// A growth with no one named ("修为大涨") right after another's reaction ("商会掌柜大为感佩",
// "封岳拱手道谢") reads as theirs, not the actor's. One after another's deed ("程云篆当众点出
// 其中三处可改之处，守御之法更熟") is the lesson the actor takes, and passes.
const char* const REACTIONS[] = {"感佩", "服气", "道谢", "叹服", "致谢", "拜谢"};

void growth_of_another_contradictions(std::string_view text, const Teller& teller,
                                      std::vector<std::string>& out) {
    if (teller.label) return;
    static const auto words = [] {
        auto all = attribute_words();
        all.emplace_back(U"修为", "cultivation");
        return all;
    }();
    std::u32string last;
    for_each_clause(text, [&](const std::u32string& clause, bool opens) {
        const std::u32string before = opens ? std::u32string() : last;
        last = clause;
        if (before.empty() || before.rfind(U"{actor}", 0) == 0) return;
        bool reaction = false;
        for (const char* r : REACTIONS)
            reaction = reaction ||
                       (before.size() >= u32(r).size() &&
                        before.compare(before.size() - u32(r).size(), u32(r).size(), u32(r)) == 0);
        if (!reaction) return;
        bool unnamed_growth = false;
        for (const auto& [word, key] : words)
            if (clause.rfind(word, 0) == 0) {
                for (const char* g : GROWTH)
                    unnamed_growth = unnamed_growth || clause.find(u32(g)) != std::u32string::npos;
                for (const char* g : STRONG_GROWTH)
                    unnamed_growth = unnamed_growth || clause.find(u32(g)) != std::u32string::npos;
            }
        if (unnamed_growth)
            out.push_back("“" + utf8_encode(before) + "，" + utf8_encode(clause) +
                          "”: a growth after another's deed reads as theirs");
    });
}

// Steps told lighter ("步法轻了几分") are 身法 grown; a blade's or sword's intent handed to the
// actor ("将一缕刀意相赠") is 攻击 given.
const char* const LIGHTER[] = {"轻了", "轻灵了"};
constexpr size_t LIGHTER_REACH = 2;
const char* const INTENTS[] = {"刀意", "剑意", "拳意", "枪意"};
const char* const HANDED[] = {"相赠", "相传", "传给", "赠给"};
constexpr size_t HANDED_REACH = 2;

void lighter_steps_and_intent_contradictions(std::string_view text, const Dict& reward,
                                             std::vector<std::string>& out) {
    static const auto speed_words = [] {
        std::vector<std::u32string> out;
        for (const auto& [word, key] : attribute_words())
            if (key == "speed") out.push_back(word);
        return out;
    }();
    if (reward.has("recruit")) return;
    for_each_clause(text, [&](const std::u32string& clause) {
        const std::string where = "“" + utf8_encode(clause) + "”: ";
        if (!granted(reward, "stats/speed"))
            for (const std::u32string& word : speed_words)
                for (const char* l : LIGHTER) {
                    const size_t at = clause.find(word);
                    const size_t hit = at == std::u32string::npos
                                           ? std::u32string::npos
                                           : clause.find(u32(l), at + word.size());
                    if (hit != std::u32string::npos && hit - at - word.size() <= LIGHTER_REACH)
                        out.push_back(where +
                                      "speed told lighter, but the reward does not raise it");
                }
        if (granted(reward, "stats/attack") || granted(reward, "martial_exp")) return;
        for (const char* intent : INTENTS)
            for (const char* h : HANDED) {
                const size_t at = clause.find(u32(intent));
                const size_t hit =
                    at == std::u32string::npos ? std::u32string::npos : clause.find(u32(h), at + 2);
                if (hit != std::u32string::npos && hit - at - 2 <= HANDED_REACH)
                    out.push_back(where +
                                  "an intent handed over, but the reward raises neither 攻击 "
                                  "nor cultivation");
            }
    });
}

// "{actor}看在眼里" leads to what the actor took from it ("出手之力也为之一振"); a clause after it
// that tells no growth ("画上的小舟与明月") is left by a cut.
const char* const HANGING_LEADS[] = {"看在眼里"};

void hanging_lead_contradictions(std::string_view text, std::vector<std::string>& out) {
    std::u32string last;
    for_each_clause(text, [&](const std::u32string& clause, bool opens) {
        const std::u32string before = opens ? std::u32string() : last;
        last = clause;
        bool hanging = false;
        for (const char* lead : HANGING_LEADS)
            hanging = hanging || (before.size() >= u32(lead).size() &&
                                  before.compare(before.size() - u32(lead).size(), u32(lead).size(),
                                                 u32(lead)) == 0);
        if (!hanging || clause.rfind(U"{actor}", 0) == 0) return;
        bool grown = false;
        for (const char* g : GROWTH) grown = grown || clause.find(u32(g)) != std::u32string::npos;
        if (!grown)
            out.push_back("“" + utf8_encode(before) + "，" + utf8_encode(clause) +
                          "”: a lead left hanging by a cut");
    });
}

}  // namespace reward_texts_test
