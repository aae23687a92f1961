#pragma once

// What a dropped growth clause leaves behind: a state that still tells the attribute the
// clause named ("符成灵光护体" before "守御见长"), held to the reward that now pays another.
// Included by xunyuan_reward_reader.h, which calls remnant_contradictions with its others.

#include "xunyuan_reward_reader_words.h"

namespace reward_texts_test {

// A guard told formed about the actor ("阵光护身", "在周身结成一层护体灵光") is 守御 grown; the
// actor raising one himself ("撑起护体灵光") is a deed and stays allowed.
const char* const GUARD_FORMED[] = {"光护身", "光护体", "结成一层护体"};

// A weapon's way told smoother ("剑路顺了三分") is 攻击 grown.
const char* const WEAPON_WAYS[] = {"剑路", "刀路", "枪路", "拳路", "剑招",
                                   "刀法", "枪法", "剑法", "拳法"};
const char* const SMOOTHED[] = {"顺了", "更顺", "熟了", "更熟", "精熟", "快了", "更快"};
constexpr size_t SMOOTHED_REACH = 4;

// Another's thanks or bow ("封岳拱手道谢") heads its clause: a growth told bare right after it
// ("道心更宽", "修为大涨") reads as that person's.
const char* const REACTIONS[] = {"感佩", "服气", "道谢", "致谢", "称谢",  "叹服",
                                 "拜服", "一揖", "拱手", "行礼", "红着脸"};

// Growth the reader's own growth words miss: "筋骨随之增强", a force told growing as the deed
// goes on ("掌风越扇越沉", "身法越走越轻快"), and one made so however far off ("心性磨得更坚").
const char* const MORE_GROWTH[] = {"增强", "轻了几分", "安定"};
// A growth told before the attribute's word ("反震之力磨砺了出手").
const char* const GROWTH_BEFORE[] = {"磨砺了", "磨炼了", "砥砺了"};
const char* const FORCES[][2] = {{"attack", "掌风"}, {"attack", "拳风"}, {"attack", "剑风"}};

// An attribute's word the reader's tables lack, grown by any growth word ("心绪随笔锋沉静").
const char* const MORE_WORDS[][2] = {{"initiative", "心绪"}};

std::vector<std::string> more_growths(const std::u32string& clause) {
    static const auto words = [] {
        auto out = attribute_words();
        for (const auto& row : FORCES) out.emplace_back(u32(row[1]), row[0]);
        return out;
    }();
    std::vector<std::string> keys;
    for (const auto& [key, word] : MORE_WORDS)
        if (const size_t at = clause.find(u32(word)); at != std::u32string::npos)
            for (const char* g : GROWTH)
                if (clause.substr(at, GROWTH_REACH + 4).find(u32(g)) != std::u32string::npos) {
                    keys.push_back(key);
                    break;
                }
    for (const auto& [word, key] : words)
        for (const char* g : GROWTH_BEFORE)
            if (clause.find(u32(g) + word) != std::u32string::npos) keys.push_back(key);
    for (const auto& [word, key] : words)
        for (size_t at = clause.find(word); at != std::u32string::npos;
             at = clause.find(word, at + 1)) {
            const std::u32string after = clause.substr(at + word.size(), GROWTH_REACH);
            size_t more = std::u32string::npos;
            for (const char* g : MORE_GROWTH) more = std::min(more, after.find(u32(g)));
            const size_t first = after.find(U'越');
            const bool growing = first != std::u32string::npos && first + 2 < after.size() &&
                                 after[first + 2] == U'越';
            // "筋骨也在井边寒气里熬得更健": a growth 得更 stands as far off as the clause goes.
            const bool further = clause.find(U"得更", at + word.size()) != std::u32string::npos;
            if ((more != std::u32string::npos || growing || further) &&
                after.substr(0, more).find_first_of(GROWTH_AVERTED) == std::u32string::npos)
                keys.push_back(key);
        }
    return keys;
}

bool opens_with_growth(const std::u32string& clause) {
    static const auto words = [] {
        auto out = attribute_words();
        out.emplace_back(U"修为", "");
        return out;
    }();
    for (const auto& [word, key] : words)
        if (clause.rfind(word, 0) == 0) return true;
    return false;
}

// Lessons in words the reader's lesson tables miss: a method told at length ("细述了新丹的炼法"),
// a lecture noted and chewed over.
const char* const MORE_LESSONS_TOLD[][2] = {
    {"细述", "法"}, {"详述", "法"}, {"记下", "讲义"}, {"反复咀嚼", ""}, {"记下", "剑招"},
    {"推敲", ""},   {"识得", ""},   {"认得", ""},     {"化作", "古法"}, {"抄录", "参详"}};
// A blade's intent handed over ("将一缕刀意相赠") is 攻击 given.
const char* const INTENTS[] = {"刀意", "剑意"};
// The actor watching ("{actor}看在眼里") leads into what the watching gave: a growth, else the
// clause after it lost its own by a cut.
const char* const WATCHED = "看在眼里";

// Another's words ("他说她比看上去狠") head a clause: a growth told bare after it reads as part
// of what was said.
const char* const SPOKEN[] = {"说", "笑"};

// The actor's own old wound healing ("连旧伤都隐隐好转") is 体魄 grown; one healed for another
// ("替他疗好旧伤") is a deed.
const char* const HEALED[] = {"好转", "痊愈", "愈合"};

// The actor driven back ("被雷弧逼退了几回") on a choice that takes nothing is a setback it
// does not pay for, as much as one thrown back.
const char* const DRIVEN_BACK[] = {"逼退", "震退"};
constexpr size_t DRIVEN_BACK_REACH = 5;

void remnant_contradictions(std::string_view text, const Dict& reward, const Dict& choice,
                            const Teller& teller, std::vector<std::string>& out) {
    bool item = reward.has("recruit");
    for (const char* key : ITEM_KEYS) item = item || reward.has(key);
    // A label is the deed itself ("记下祖师剑招"): its result tells what came of it.
    bool insight_paid = teller.label || item || granted(reward, "stats/comprehension") ||
                        granted(reward, "martial_exp");
    for (const StrongPromise& p : growth_promises(text))
        insight_paid = insight_paid || granted(reward, "stats/" + p.attribute);
    std::u32string before;
    for_each_clause(text, [&](const std::u32string& clause) {
        const std::string where = "“" + utf8_encode(clause) + "”: ";
        for (const char* word : GUARD_FORMED)
            if (!item && !granted(reward, "stats/defense") &&
                clause.find(u32(word)) != std::u32string::npos)
                out.push_back(where + "a guard told formed, but the reward does not raise defense");
        for (const char* way : WEAPON_WAYS)
            for (size_t at = clause.find(u32(way));
                 !item && !granted(reward, "stats/attack") && at != std::u32string::npos;
                 at = clause.find(u32(way), at + 1))
                for (const char* word : SMOOTHED) {
                    const size_t grown = clause.find(u32(word), at + 2);
                    if (grown != std::u32string::npos && grown - at - 2 <= SMOOTHED_REACH)
                        out.push_back(where +
                                      "a weapon's way told smoother, but the reward does not "
                                      "raise attack");
                }
        for (const std::string& key : more_growths(clause))
            if (!item && !granted(reward, "stats/" + key))
                out.push_back(where + key + " told grown, but the reward does not raise it");
        for (const auto& [verb, object] : MORE_LESSONS_TOLD)
            if (!insight_paid && clause.find(u32(verb)) != std::u32string::npos &&
                clause.find(u32(object)) != std::u32string::npos)
                out.push_back(where +
                              "a lesson taken in, but the reward raises neither 悟性 nor "
                              "cultivation and the text tells no growth it pays");
        for (const char* intent : INTENTS)
            if (!item && !granted(reward, "stats/attack") &&
                clause.find(u32(intent)) != std::u32string::npos &&
                clause.find(U"赠") != std::u32string::npos)
                out.push_back(where +
                              "a blade's intent given, but the reward does not raise attack");
        if (before.rfind(U"{actor}", 0) == 0 && before.find(u32(WATCHED)) != std::u32string::npos &&
            !opens_with_growth(clause) && growth_promises(utf8_encode(clause)).empty())
            out.push_back(where + "the actor's watching leads into nothing it gave");
        const bool actor = teller.label || !headed_by_another(clause, teller);
        for (const char* word : DRIVEN_BACK)
            if (const size_t at = clause.find(u32(word)); actor && !teller.lost_duel &&
                                                          !inflicts_loss(reward, choice) &&
                                                          at != std::u32string::npos) {
                const size_t by = clause.rfind(U'被', at);
                if (by != std::u32string::npos && at - by <= DRIVEN_BACK_REACH)
                    out.push_back(where + "the actor driven back, but the choice takes nothing");
            }
        for (const char* word : HEALED)
            if (actor && !item && !granted(reward, "stats/vitality") &&
                clause.find(U"旧伤") != std::u32string::npos &&
                clause.find(u32(word)) != std::u32string::npos &&
                clause.find_first_of(U"替助为") == std::u32string::npos)
                out.push_back(where +
                              "an old wound told healed, but the reward does not raise "
                              "vitality");
        bool spoken = false;
        for (const char* word : SPOKEN)
            spoken = spoken || before.find(u32(word)) != std::u32string::npos;
        if (spoken && headed_by_another(before, teller) && opens_with_growth(clause))
            out.push_back(where + "a growth told bare after another's words, which reads as said");
        bool reaction = false;
        for (const char* word : REACTIONS)
            reaction = reaction || before.find(u32(word)) != std::u32string::npos;
        if (reaction && before.rfind(U"{actor}", 0) != 0 && opens_with_growth(clause))
            out.push_back(where +
                          "a growth told bare after another's thanks, which reads as theirs");
        before = clause;
    });
    // One attribute told grown twice in the same words ("身法见长，又踩着潮头往返滩涂，步法见长")
    // is a doubled telling; "心境澄明，道心更定" tells it once more in other words.
    std::vector<std::pair<std::string, std::u32string>> told;
    for (const StrongPromise& p : growth_promises(text)) {
        const std::u32string clause = u32(p.clause);
        const std::u32string tail =
            clause.substr(clause.size() - std::min<size_t>(2, clause.size()));
        if (std::find(told.begin(), told.end(), std::pair{p.attribute, tail}) != told.end())
            out.push_back("“" + p.clause + "”: " + p.attribute + " told grown twice");
        told.emplace_back(p.attribute, tail);
    }
}

}  // namespace reward_texts_test
