#pragma once

// Growth told far behind the word of its attribute ("筋骨也在井边寒气里熬得更健"), told as a
// settled state of it ("心境安定") or as its word honed ("磨砺了出手"): a promise of that
// attribute as much as a near growth word. Read beside growth_promises, which reads the near
// growth words. And an insight read out of a text, a lesson the reward must pay, and one growth
// told twice.

#include "xunyuan_reward_reader_words.h"

namespace reward_texts_test {

// A clause may carry its attribute's word and its growth word on either end of a deed
// ("筋骨也在井边寒气里熬得更健").
constexpr size_t FAR_GROWTH_REACH = 14;
// A state told settled or a word told strengthened beside the word of an attribute ("心境安定",
// "筋骨随之增强").
const char* const SETTLED[] = {"安定", "增强"};
// A word grown by degrees ("掌风越扇越沉") is that attribute grown.
const char32_t BY_DEGREES = U'越';
// Words of an attribute the stories use beside the reader's ("掌风越扇越沉").
const char* const FAR_GROWTH_EXTRA_WORDS[][2] = {{"attack", "掌风"}};
// A word honed ("反震之力磨砺了出手", "练出了一手稳当的守势") is that attribute grown.
const char* const HONED[] = {"磨砺了", "磨炼了", "砥砺了", "练出了"};
constexpr size_t HONED_REACH = 4;
// Growth behind one of these is theirs ("见识过那位剑修的手段后修为大涨").
const char* const GROWING_TOO[] = {"修为", "灵石", "玄晶", "阵法石", "宗门令"};

std::vector<StrongPromise> far_or_settled_growth_promises(std::string_view text) {
    static const auto words = [] {
        auto out = attribute_words();
        for (const auto& row : MORE_ATTRIBUTE_WORDS) out.emplace_back(u32(row[1]), row[0]);
        for (const auto& row : FAR_GROWTH_EXTRA_WORDS) out.emplace_back(u32(row[1]), row[0]);
        return out;
    }();
    static const std::vector<std::u32string> harms = harm_words();
    auto starts = [](const std::u32string& clause, size_t pos, const char* word) {
        return clause.compare(pos, u32(word).size(), u32(word)) == 0;
    };
    std::vector<StrongPromise> out;
    for_each_clause(text, [&](const std::u32string& clause) {
        for (const std::u32string& h : harms)
            if (clause.find(h) != std::u32string::npos) return;
        std::vector<std::string> keys;
        for (const auto& [word, key] : words)
            for (size_t at = clause.find(word); at != std::u32string::npos;
                 at = clause.find(word, at + 1)) {
                for (const char* verb : HONED) {
                    const std::u32string v = u32(verb);
                    const size_t by = clause.rfind(v, at);
                    if (by != std::u32string::npos && by + v.size() <= at &&
                        at - by - v.size() <= HONED_REACH &&
                        std::find(keys.begin(), keys.end(), key) == keys.end())
                        keys.push_back(key);
                }
                for (size_t pos = at + word.size(); pos < clause.size(); ++pos) {
                    const size_t distance = pos - at - word.size();
                    if (distance > FAR_GROWTH_REACH) break;
                    if (GROWTH_AVERTED.find(clause[pos]) != std::u32string::npos) break;
                    bool nearer = false;
                    for (const auto& [other, unused] : words)
                        nearer = nearer || clause.compare(pos, other.size(), other) == 0;
                    for (const char* w : GROWING_TOO) nearer = nearer || starts(clause, pos, w);
                    if (nearer) break;
                    bool grown = false;
                    // Near growth words are growth_promises' to read.
                    if (distance > GROWTH_REACH) {
                        for (const char* g : GROWTH) grown = grown || starts(clause, pos, g);
                        for (const char* g : STRONG_GROWTH) grown = grown || starts(clause, pos, g);
                    }
                    for (const char* g : SETTLED)
                        grown = grown || (distance <= GROWTH_REACH && starts(clause, pos, g));
                    grown = grown || (distance <= GROWTH_REACH && clause[pos] == BY_DEGREES &&
                                      pos + 2 < clause.size() && clause[pos + 2] == BY_DEGREES);
                    if (!grown) continue;
                    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
                    break;
                }
            }
        for (const std::string& key : keys) out.push_back({key, utf8_encode(clause)});
    });
    return out;
}

void far_or_settled_growth_contradictions(std::string_view text, const Dict& reward,
                                          std::vector<std::string>& out) {
    // A recruit's result tells the candidate's growth, not the actor's.
    if (reward.has("recruit")) return;
    for (const StrongPromise& p : far_or_settled_growth_promises(text))
        if (!granted(reward, "stats/" + p.attribute))
            out.push_back("“" + p.clause + "”: " + p.attribute +
                          " told grown or settled, but the reward does not raise it");
}

// Something read out of a text ("读出几处从前没留意的字眼"), a way another details ("细述了
// 新丹的炼法") or a thing come to be known ("识得玄晶矿相", "认得几味生僻灵草") is an insight: it
// pays 悟性 or cultivation, or the text tells the growth it pays.
const char* const INSIGHTS_READ[] = {"读出", "细述", "识得", "认得几"};
const char* const TALES[] = {"旧事", "往事", "来历"};
// A pattern or knack worked out or seen ("看清开合的规律", "看出雾气流转的门道") is one too (a
// principle worked out is the discourse rule's).
const char* const PATTERN_SEEN[] = {"推出", "推算出", "看清", "看出", "摸清"};
const char* const PATTERNS[] = {"规律", "门道"};

void read_insight_contradictions(std::string_view text, const Dict& reward, const Teller& teller,
                                 std::vector<std::string>& out) {
    if (teller.label || reward.has("recruit") || granted(reward, "stats/comprehension") ||
        granted(reward, "martial_exp"))
        return;
    for (const char* key : ITEM_KEYS)
        if (reward.has(key)) return;
    for (const StrongPromise& p : growth_promises(text))
        if (granted(reward, "stats/" + p.attribute)) return;
    for_each_clause(text, [&](const std::u32string& clause) {
        // A past read out ("读出一段开山时的旧事") is a tale, not a lesson.
        for (const char* tale : TALES)
            if (clause.find(u32(tale)) != std::u32string::npos) return;
        for (const char* word : INSIGHTS_READ)
            for (size_t at : actions_of(clause, word))
                if (!averted(clause, at))
                    out.push_back("“" + utf8_encode(clause) +
                                  "”: an insight read, but the reward raises neither 悟性 nor "
                                  "cultivation and the text tells no growth it pays");
        for (const char* word : PATTERN_SEEN)
            for (const char* pattern : PATTERNS)
                if (const size_t at = clause.find(u32(word));
                    at != std::u32string::npos &&
                    clause.find(u32(pattern), at) != std::u32string::npos)
                    out.push_back("“" + utf8_encode(clause) +
                                  "”: a pattern worked out, but the reward raises neither 悟性 "
                                  "nor cultivation and the text tells no growth it pays");
    });
}

// One attribute told grown by the same words in two clauses of a text ("{actor}身法见长，又踩着
// 潮头往返滩涂，步法见长") is a growth a layer added beside the one the story tells.
void doubled_growth_contradictions(std::string_view text, std::vector<std::string>& out) {
    struct Told {
        std::u32string phrase;  // an attribute's word with its growth word behind it
        std::string attribute;
        std::u32string growth;
    };
    static const std::vector<Told> phrases = [] {
        auto words = attribute_words();
        for (const auto& row : MORE_ATTRIBUTE_WORDS) words.emplace_back(u32(row[1]), row[0]);
        std::vector<Told> out;
        for (const auto& [word, key] : words)
            for (const char* g : GROWTH) out.push_back({word + u32(g), key, u32(g)});
        return out;
    }();
    // "attribute/growth word", and the clause that told it
    std::vector<std::pair<std::u32string, std::u32string>> told;
    bool doubled = false;
    for_each_clause(text, [&](const std::u32string& clause) {
        for (const Told& t : phrases) {
            if (doubled || clause.find(t.phrase) == std::u32string::npos) continue;
            const std::u32string growth = u32(t.attribute) + U"/" + t.growth;
            for (const auto& [seen, where] : told)
                if (seen == growth && where != clause && !doubled) {
                    doubled = true;
                    out.push_back("“" + utf8_encode(where) + "”, “" + utf8_encode(clause) +
                                  "”: " + t.attribute + " told grown twice");
                }
            told.emplace_back(growth, clause);
        }
    });
}

// The actor's spirit sense told stronger ("神识比往日坚固了许多") is the mind grown: 道心, 守御
// or 悟性, or cultivation.
const char* const MIND_SENSE = "神识";
const char* const MIND_GROWN[] = {"坚固", "更强", "更稳", "更凝", "凝实", "大涨", "大进", "见长"};
constexpr size_t MIND_REACH = 6;

void mind_sense_contradictions(std::string_view text, const Dict& reward,
                               std::vector<std::string>& out) {
    for (const char* key :
         {"stats/initiative", "stats/defense", "stats/comprehension", "martial_exp"})
        if (granted(reward, key)) return;
    for_each_clause(text, [&](const std::u32string& clause) {
        const size_t at = clause.find(u32(MIND_SENSE));
        if (at == std::u32string::npos) return;
        for (const char* g : MIND_GROWN)
            if (const size_t by = clause.find(u32(g), at);
                by != std::u32string::npos && by - at <= MIND_REACH + 2 && !averted(clause, by)) {
                out.push_back("“" + utf8_encode(clause) +
                              "”: the mind told grown, but the reward raises neither 道心, 守御, "
                              "悟性 nor cultivation");
                return;
            }
    });
}

// A thing traded in a deal ("请宋墨以一张护身符换墨") comes to hand: the reward gives an item.
const std::u32string TRADED_UNITS = U"张枚件块颗把只";
const char32_t TRADED = U'换';

void traded_thing_contradictions(std::string_view text, const Dict& reward,
                                 std::vector<std::string>& out) {
    for (const char* key : ITEM_KEYS)
        if (reward.has(key)) return;
    for_each_clause(text, [&](const std::u32string& clause) {
        if (mentions_a_resource(clause)) return;
        for (size_t at = clause.find(U"以一"); at != std::u32string::npos;
             at = clause.find(U"以一", at + 1))
            if (at + 2 < clause.size() &&
                TRADED_UNITS.find(clause[at + 2]) != std::u32string::npos &&
                clause.find(TRADED, at + 3) != std::u32string::npos) {
                out.push_back("“" + utf8_encode(clause) +
                              "”: a thing traded, but the reward gives no item");
                return;
            }
    });
}

// Every rule of this header, as the reader gathers its contradictions.
void far_growth_insight_and_trade_contradictions(std::string_view text, const Dict& reward,
                                                 const Teller& teller,
                                                 std::vector<std::string>& out) {
    far_or_settled_growth_contradictions(text, reward, out);
    read_insight_contradictions(text, reward, teller, out);
    doubled_growth_contradictions(text, out);
    mind_sense_contradictions(text, reward, out);
    traded_thing_contradictions(text, reward, out);
}

}  // namespace reward_texts_test
