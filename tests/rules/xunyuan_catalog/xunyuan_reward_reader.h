#pragma once

// The reader of the encounter texts: what a label, a result or a duel story tells, held to what
// its choice pays and asks, by the words of xunyuan_reward_reader_words.h. Its one includer is
// xunyuan_reward_texts_test.cpp, whose tests hold each rule to texts that agree and that do not.

#include "xunyuan_reward_reader_discourse.h"
#include "xunyuan_reward_reader_far_growth.h"
#include "xunyuan_reward_reader_handed.h"
#include "xunyuan_reward_reader_lead.h"
#include "xunyuan_reward_reader_outlay.h"
#include "xunyuan_reward_reader_remnants.h"
#include "xunyuan_reward_reader_words.h"

namespace reward_texts_test {

// Months of the sect's income a spirit-stone scale pays, and what a price tier takes of its
// scale, by rarity: a reward against its price.
double scale_months(const std::string& scale) {
    if (scale == "tiny_reward") return 0.25;
    if (scale == "small_reward") return 0.5;
    if (scale == "medium_reward") return 1.5;
    if (scale == "large_reward") return 3.5;
    return 0.0;
}
double price_months(const Dict& choice, int64_t rarity) {
    static const double RARITY[] = {0.6, 0.75, 0.9, 1.0, 1.15, 1.3};
    const std::string tier = choice.get_string("cost", "none");
    const double factor = RARITY[std::clamp<int64_t>(rarity, 1, 6) - 1];
    if (tier == "low") return 0.5 * 0.45 * factor;
    if (tier == "medium") return 1.5 * 0.65 * factor;
    if (tier == "high") return 3.5 * 0.85 * factor;
    return 0.0;
}

bool has_word(const std::u32string& clause, const char* word) {
    return !actions_of(clause, word).empty();
}

bool pays_resources(const Dict& reward) {
    for (const char* key : {"funds", "recruit_jade", "jade", "aptitude_jade", "formation_stone"})
        if (granted(reward, key)) return true;
    return false;
}

// A ware made or sold in a result ("丹成后", "卖丹的灵石") is one its story has: a kiln that
// fires porcelain sells no pills. A shop after the word ("转卖丹铺") is where, not what.
void ware_contradictions(std::string_view text, const Teller& teller,
                         std::vector<std::string>& out) {
    if (teller.story.empty()) return;
    const std::u32string t = u32(text), story = u32(teller.story);
    static const std::u32string WARES = U"丹瓷符", SHOPS = U"铺房堂坊阁";
    for (char32_t ware : WARES) {
        if (story.find(ware) != std::u32string::npos) continue;
        const std::u32string made = std::u32string(1, ware) + U"成后";
        const std::u32string sold = std::u32string(U"卖") + ware;
        bool told = t.find(made) != std::u32string::npos;
        for (size_t at = t.find(sold); !told && at != std::u32string::npos;
             at = t.find(sold, at + 1))
            told = at + 2 >= t.size() || SHOPS.find(t[at + 2]) == std::u32string::npos;
        if (told)
            out.push_back("“" + std::string(text) + "”: " + utf8_encode(std::u32string(1, ware)) +
                          " made or sold, but its story has none");
    }
}

bool passed_on(const std::u32string& clause, size_t after) {
    for (const char* word : LESSON_PASSED_ON)
        if (clause.compare(after, u32(word).size(), u32(word)) == 0) return true;
    return false;
}

void further_contradictions(std::string_view text, const Dict& reward, const Dict& choice,
                            const Teller& teller, std::vector<std::string>& out) {
    ware_contradictions(text, teller, out);
    const bool item = [&] {
        for (const char* key : ITEM_KEYS)
            if (reward.has(key)) return true;
        return false;
    }();
    // A recruit's result tells the candidate's growth, not the actor's.
    const bool recruit = reward.has("recruit");
    bool growth_paid = false;
    for (const StrongPromise& p : growth_promises(text)) {
        growth_paid = growth_paid || granted(reward, "stats/" + p.attribute);
        if (!recruit && !granted(reward, "stats/" + p.attribute))
            out.push_back("“" + p.clause + "”: " + p.attribute +
                          " told grown, but the reward does not raise it");
    }
    if (!teller.label && !growth_paid && !item && !recruit &&
        !granted(reward, "stats/comprehension") && !granted(reward, "martial_exp"))
        for_each_clause(text, [&](const std::u32string& clause) {
            for (const char* word : LESSONS)
                for (size_t at : actions_of(clause, word))
                    if (!averted(clause, at) && !passed_on(clause, at + u32(word).size()))
                        out.push_back("“" + utf8_encode(clause) +
                                      "”: a lesson learned, but the reward raises neither 悟性 "
                                      "nor cultivation and the text tells no growth it pays");
        });
    if (!teller.label && !growth_paid && !item && !recruit &&
        !granted(reward, "stats/comprehension") && !granted(reward, "martial_exp"))
        for_each_clause(text, [&](const std::u32string& clause) {
            // A clause the actor opens teaches another ("{actor}教她以心火养灯芯").
            const bool by_actor = clause.rfind(U"{actor}", 0) == 0;
            // A thing's past told ("铜铃的来历") is a tale, not a lesson.
            const bool tale = clause.find(U"来历") != std::u32string::npos;
            for (const char* word : TEACHINGS)
                if (!by_actor && !tale && has_word(clause, word))
                    out.push_back("“" + utf8_encode(clause) +
                                  "”: taught by another, but the reward raises neither 悟性 nor "
                                  "cultivation and the text tells no growth it pays");
            for (const char* word : UNDERSTOOD)
                if (has_word(clause, word))
                    out.push_back("“" + utf8_encode(clause) +
                                  "”: an insight gained, but the reward raises neither 悟性 nor "
                                  "cultivation and the text tells no growth it pays");
            for (const char* verb : METHODS_TAKEN_IN)
                for (const char* method : METHODS)
                    if (const size_t at = clause.find(u32(verb));
                        at != std::u32string::npos &&
                        clause.find(u32(method), at) != std::u32string::npos)
                        out.push_back("“" + utf8_encode(clause) +
                                      "”: a method taken in, but the reward raises neither 悟性 "
                                      "nor cultivation and the text tells no growth it pays");
            const size_t asks = clause.find(U'请');
            const bool asked_of_actor = asks != std::u32string::npos && asks + 1 < clause.size() &&
                                        (clause[asks + 1] == U'他' || clause[asks + 1] == U'她' ||
                                         clause.compare(asks + 1, 7, U"{actor}") == 0);
            if (asks != std::u32string::npos && !asked_of_actor)
                for (const char* word : ASKED_TEACHING)
                    if (const size_t at = clause.find(u32(word), asks);
                        at != std::u32string::npos && !averted(clause, at) &&
                        clause.compare(at, 3, U"请教头") != 0 &&
                        clause.compare(at, 3, U"请教习") != 0)
                        out.push_back("“" + utf8_encode(clause) +
                                      "”: a teaching asked for, but the reward raises neither "
                                      "悟性 nor cultivation and the text tells no growth it pays");
        });
    for_each_clause(text, [&](const std::u32string& clause) {
        const std::string where = "“" + utf8_encode(clause) + "”: ";
        if (const size_t at = clause.find(u32(PROMISED)); !item && at != std::u32string::npos)
            for (size_t n = at + 3; n + 1 < clause.size(); ++n)
                if (PROMISED_MAKING.find(clause[n - 1]) != std::u32string::npos &&
                    ITEM_COUNTS.find(clause[n]) != std::u32string::npos &&
                    ITEM_UNITS.find(clause[n + 1]) != std::u32string::npos &&
                    !mentions_a_resource(clause.substr(n))) {
                    out.push_back(where + "an item promised, but the reward holds none");
                    break;
                }
        for (const char* word : FEET_LIGHTENED)
            if (!item && has_word(clause, word) && !granted(reward, "stats/speed"))
                out.push_back(where + "feet told lighter, but the reward does not raise 身法");
        for (const char* word : MIND_EASED)
            if (has_word(clause, word) && !granted(reward, "stats/initiative"))
                out.push_back(where + "道心 told eased, but the reward does not raise it");
        for (size_t at = clause.find(u32(TURNED_UP)); !item && at != std::u32string::npos;
             at = clause.find(u32(TURNED_UP), at + 1))
            if (at + 3 < clause.size() &&
                ITEM_COUNTS.find(clause[at + 2]) != std::u32string::npos &&
                (ITEM_UNITS.find(clause[at + 3]) != std::u32string::npos ||
                 clause[at + 3] == U'方') &&
                !mentions_a_resource(clause.substr(at)))
                out.push_back(where + "an item turned up, but the reward holds none");
        if (const size_t at = clause.find(u32(TAKEN_ALONE));
            !item && at != std::u32string::npos && !mentions_a_resource(clause.substr(at)))
            out.push_back(where + "a thing kept, but the reward holds none");
        for (const auto& [word, key] : USED_RESOURCES) {
            bool given = false;
            for (const char* g : GIVEN) given = given || has_word(clause, g);
            if (!given && clause.find(u32(word)) != std::u32string::npos && granted(reward, key))
                out.push_back(where + "a resource used up, but the reward pays it");
        }
        for (const auto& [attribute, word] : BODY_STATES)
            if (!item && has_word(clause, word) &&
                !granted(reward, std::string("stats/") + attribute))
                out.push_back(where + "the body told changed, but the reward does not raise " +
                              attribute);
    });
    if (!teller.label && !growth_paid && !item && !recruit && !granted(reward, "stats/vitality"))
        for_each_clause(text, [&](const std::u32string& clause) {
            for (const char* word : TEMPERINGS)
                if (has_word(clause, word))
                    out.push_back("“" + utf8_encode(clause) +
                                  "”: the body tempered, but the reward raises no 体魄 and the "
                                  "text tells no growth it pays");
        });
    const std::string funds = reward.get_string("funds");
    Payer payer(teller);
    std::u32string before;
    for_each_clause(text, [&](const std::u32string& clause, bool opens) {
        payer.next(clause, opens);
        const std::string where = "“" + utf8_encode(clause) + "”: ";
        const bool actor = teller.label || !headed_by_another(clause, teller);
        if (actor && !teller.lost_duel && !inflicts_loss(reward, choice))
            for (const char* word : SETBACKS)
                for (size_t at : actions_of(clause, word))
                    if (!averted(clause, at))
                        out.push_back(where +
                                      "a setback to the actor, but the choice takes nothing");
        if (payer.actor()) {
            for (const char* word : SALES)
                if (has_word(clause, word) && !granted(reward, "funds"))
                    out.push_back(where + "a sale, but the reward pays no spirit stones");
        }
        for (const char* word : REFUSALS)
            if (has_word(clause, word) && pays_resources(reward))
                out.push_back(where + "a payment declined, but the reward pays it");
        for (const char* word : ITEM_GAINS)
            for (size_t at : actions_of(clause, word)) {
                size_t n = at + u32(word).size();
                if (n < clause.size() && (clause[n] == U'他' || clause[n] == U'她')) ++n;
                if (n + 1 >= clause.size() || ITEM_COUNTS.find(clause[n]) == std::u32string::npos ||
                    ITEM_UNITS.find(clause[n + 1]) == std::u32string::npos)
                    continue;
                if (mentions_a_resource(clause.substr(n))) continue;
                if (!item) out.push_back(where + "an item given, but the reward holds none");
            }
        if (clause.rfind(U"{actor}", 0) != 0 && !item)
            for (const char* word : PAPERS_LEFT)
                if (has_word(clause, word))
                    out.push_back(where + "a paper left the actor, but the reward holds none");
        if (clause.rfind(U"{actor}", 0) != 0 && !item)
            for (const char* word : TOKENS_LEFT)
                if (has_word(clause, word) && !mentions_a_resource(clause))
                    out.push_back(where + "a token left the actor, but the reward holds none");
        if (actor && !item)
            for (const char* word : BROUGHT_HOME)
                if (has_word(clause, word) && !mentions_a_resource(clause))
                    out.push_back(where + "a thing brought home, but the reward holds none");
        if (actor && !item && !pays_resources(reward))
            for (const char* word : CARRIED_OFF)
                if (has_word(clause, word) && !mentions_a_resource(clause))
                    out.push_back(where + "a thing carried off, but the reward holds none");
        // A thing given as thanks ("以一枚镇海贝相谢") is an item unless it is a resource.
        if (!item && clause.rfind(U"{actor}", 0) != 0)
            for (const char* word : {"相谢", "作谢", "为谢"})
                for (size_t at : actions_of(clause, word)) {
                    const size_t by = clause.rfind(U'以', at);
                    if (by == std::u32string::npos || by + 2 >= at ||
                        ITEM_COUNTS.find(clause[by + 1]) == std::u32string::npos ||
                        ITEM_UNITS.find(clause[by + 2]) == std::u32string::npos ||
                        mentions_a_resource(clause.substr(by, at - by)))
                        continue;
                    out.push_back(where + "an item given as thanks, but the reward holds none");
                }
        if (!item)
            for (const char* word : GRANTED_THING)
                if (has_word(clause, word))
                    out.push_back(where +
                                  "what the actor sought granted, but the reward holds none");
        if (clause.rfind(U"{actor}", 0) != 0 && !item) {
            const size_t hold = clause.find(U'把');
            for (const char* word : HANDED_OVER)
                for (size_t at : actions_of(clause, word))
                    if (hold != std::u32string::npos && hold < at &&
                        !mentions_a_resource(clause.substr(hold)))
                        out.push_back(where + "an item handed over, but the reward holds none");
        }
        if (const size_t at = clause.find(U"修为"); at != std::u32string::npos) {
            const std::string exp = reward.get_string("martial_exp");
            for (const char* word : GREAT_EXP) {
                const size_t g = clause.find(u32(word), at + 2);
                if (g != std::u32string::npos && g - at - 2 <= STRONG_REACH &&
                    (exp == "tiny_exp" || exp == "small_exp"))
                    out.push_back(where + "a great gain of cultivation, but the reward pays " +
                                  exp);
            }
        }
        for (const char* word : LIFE_GAINS)
            for (size_t at : actions_of(clause, word))
                if (!averted(clause, at)) out.push_back(where + "years of life given");
        if (recruit && clause.find_first_of(U"他她") != std::u32string::npos)
            out.push_back(where + "the candidate told, but the offer rolls one of either gender");
        const bool stones = clause.find(U"灵石") != std::u32string::npos;
        for (const char* word : MULTIPLES)
            if (stones && has_word(clause, word)) {
                const double price = price_months(choice, teller.rarity);
                if (price <= 0 || scale_months(funds) < 2 * price)
                    out.push_back(where + "several times the price, but the reward pays " +
                                  (funds.empty() ? "no spirit stones" : funds));
            }
        for (const char* word : GREAT_SUMS)
            if (stones && has_word(clause, word) && scale_months(funds) < 1.5)
                out.push_back(where + "a great sum, but the reward pays " +
                              (funds.empty() ? "no spirit stones" : funds));
        for (size_t at = clause.find(SWAPPED_LIFE); at != std::u32string::npos;
             at = clause.find(SWAPPED_LIFE, at + 1))
            if (at + 2 >= clause.size() || clause[at + 2] != U' ')
                out.push_back(where + "生命 where the copy revision swapped a word");
        // "心境澄明，心境更定" tells one word twice.
        std::u32string head = clause.rfind(U"{actor}", 0) == 0 ? clause.substr(7) : clause;
        if (!opens && head.size() >= 2 && before.size() >= 2 &&
            head.compare(0, 2, before, 0, 2) == 0)
            out.push_back(where + "opens with the word of the clause before it");
        before = clause.rfind(U"{actor}", 0) == 0 ? clause.substr(7) : clause;
    });
}

// The copy revision's retired terms: a label cut inside one ("引潮水滴血认" of 滴血认主) or a
// label still telling blood over a result the revision reworded.
std::vector<std::string> label_contradictions(const std::string& label, const std::string& result,
                                              const Dict& choice) {
    std::vector<std::string> out;
    if (label.empty()) return out;
    const std::u32string l = u32(label), r = u32(result);
    for (const auto& [term, replacement] : people::copy_revision_rows()) {
        const std::u32string t = u32(term);
        for (size_t cut = 2; cut < t.size(); ++cut)
            if (l.size() >= cut && l.compare(l.size() - cut, cut, t, 0, cut) == 0 &&
                t.substr(0, cut).find(U'血') != std::u32string::npos)
                out.push_back("label " + label + " cut from " + term);
    }
    const bool price = choice.get_bool("lifespan_cost", false) && l.rfind(U"燃血", 0) == 0;
    if (!price && l.find(U'血') != std::u32string::npos && !r.empty() &&
        r.find(U'血') == std::u32string::npos)
        out.push_back("label " + label + " tells blood, its result none");
    // A blow the label strikes ("举剑劈卵") is struck in a result that fights no duel.
    static const std::u32string BLOWS = U"斩劈砍砸", STRUCK = U"斩劈砍砸剑刀拳掌击";
    const Dict effects = choice.get_dict("effects");
    if (!choice.has("next") && !effects.has("battle") && !r.empty() &&
        l.find_first_of(BLOWS) != std::u32string::npos &&
        r.find_first_of(STRUCK) == std::u32string::npos)
        out.push_back("label " + label + " strikes a blow its result does not tell");
    // A thing a duel's label takes ("引开火蜥取石") is taken in its opening or its win.
    static const std::u32string TAKEN = U"取抽捞拿收拾摘采夺";
    const std::u32string won = u32(effects.get_dict("battle").get_string("story_win_text"));
    if (const size_t take = l.find(U'取'); effects.has("battle") && !choice.has("next") &&
                                           !r.empty() && take != std::u32string::npos &&
                                           take + 1 < l.size() && l[take + 1] != U'一' &&
                                           (r + won).find_first_of(TAKEN) == std::u32string::npos)
        out.push_back("label " + label + " takes a thing its result does not");
    // The lifespan price ("燃血", "献寿") opens the label of the deed its result tells.
    if (choice.get_bool("lifespan_cost", false) && l.size() > 2) {
        const std::u32string deed = l.substr(2);
        bool shared = false;
        for (size_t i = 0; i + 1 < deed.size(); ++i)
            shared = shared || r.find(deed.substr(i, 2)) != std::u32string::npos;
        if (!shared) out.push_back("label " + label + " tells another deed than its result");
    }
    return out;
}

// A sword the label draws ("拔剑相试") is drawn in its result or its won duel.
std::vector<std::string> sword_label_contradictions(const std::string& label,
                                                    const std::string& told, const Dict& choice) {
    static const char* const DRAWN[] = {"持剑", "拔剑", "挥剑", "举剑", "提剑", "以剑意"};
    std::vector<std::string> out;
    if (choice.has("next") || told.empty() || told.find("剑") != std::string::npos) return out;
    for (const char* word : DRAWN)
        if (label.find(word) != std::string::npos)
            out.push_back("label " + label + " draws a sword its result does not");
    return out;
}

// A sword the label draws ("持剑逼出石螯") is in the hand of its result or its duel's win, not
// a hand pushing or a sleeve waving.
std::vector<std::string> drawn_sword_contradictions(const std::string& label,
                                                    const std::string& result, const Dict& choice) {
    std::vector<std::string> out;
    const std::u32string l = u32(label);
    const std::u32string won =
        u32(choice.get_dict("effects").get_dict("battle").get_string("story_win_text"));
    bool drawn = false;
    for (const char* word : {"持剑", "拔剑", "举剑", "仗剑", "挥剑"})
        drawn = drawn || l.rfind(u32(word), 0) == 0;
    if (drawn && !choice.has("next") && !result.empty() &&
        (u32(result) + won).find(U'剑') == std::u32string::npos)
        out.push_back("label " + label + " draws a sword its result never holds");
    // "以剑意和歌切磋" wields the sword's intent; "以酒代剑" puts one away.
    if (l.find(U"以剑") != std::u32string::npos && !choice.has("next") && !result.empty() &&
        (u32(result) + won).find(U'剑') == std::u32string::npos)
        out.push_back("label " + label + " wields a sword its result never holds");
    // A duel's label striking a blow ("斩落背后灯影") strikes it in the opening or the win, not
    // with a fire talisman alone.
    static const std::u32string BLOWS = U"斩劈砍砸扫", STRUCK = U"斩劈砍砸扫剑刀拳掌击";
    if (choice.get_dict("effects").has("battle") && !choice.has("next") && !result.empty() &&
        l.find_first_of(BLOWS) != std::u32string::npos &&
        (u32(result) + won).find_first_of(STRUCK) == std::u32string::npos)
        out.push_back("label " + label + " strikes a blow its duel never strikes");
    return out;
}

// Another's teaching the actor receives ("纪霜华教他看灵茶的火候", "{actor}请沧角讲解潮信") is a
// lesson too: it pays 悟性 or cultivation, or tells what else it raised. A tale told ("铜铃的
// 来历") teaches nothing, and the actor teaching another ("请{actor}指点枪法", "请他指点")
// learns nothing.
const char* const TAUGHT[] = {"教他", "教她", "教了", "讲给他听", "讲给她听",
                              "讲了", "讲解", "指点", "传授",     "授他",
                              "授她", "细讲", "点出", "诀窍",     "答了半"};
// The actor asking for a lesson ("{actor}向他请教枯荣之理") is taught it.
const char* const ASKED_LESSONS[] = {"请教", "求教", "讨教"};

// A knack the actor keeps ("往后采买多了几分把握", "再遇上她心里有了底", "终于明白错在君臣
// 配伍") is a lesson as well,
// and so is a technique written down ("记下了一段失传的心法").
const char* const KNACKS[] = {"多了几分把握", "心里有了底", "心中有了底", "终于明白",
                              "受益匪浅",     "了悟",       "明悟",       "学了半日"};

void teaching_contradictions(std::string_view text, const Dict& reward, const Teller& teller,
                             std::vector<std::string>& out) {
    if (teller.label || reward.has("recruit") || granted(reward, "stats/comprehension") ||
        granted(reward, "martial_exp"))
        return;
    for (const char* key : ITEM_KEYS)
        if (reward.has(key)) return;
    for (const StrongPromise& p : growth_promises(text))
        if (granted(reward, "stats/" + p.attribute)) return;
    Payer payer(teller);
    for_each_clause(text, [&](const std::u32string& clause, bool opens) {
        payer.next(clause, opens);
        if (payer.actor())
            for (const char* word : KNACKS)
                if (has_word(clause, word))
                    out.push_back("“" + utf8_encode(clause) +
                                  "”: a knack kept, but the reward raises neither 悟性 nor "
                                  "cultivation and the text tells no growth it pays");
        for (size_t at : actions_of(clause, "记下"))
            for (const char* way : {"心法", "口诀", "法门"}) {
                const size_t w = clause.find(u32(way), at);
                if (w != std::u32string::npos && w - at <= 10)
                    out.push_back("“" + utf8_encode(clause) +
                                  "”: a technique kept, but the reward raises neither 悟性 nor "
                                  "cultivation and the text tells no growth it pays");
            }
        if (clause.find(U"来历") != std::u32string::npos) return;
        if (payer.actor())
            for (const char* word : ASKED_LESSONS)
                for (size_t at : actions_of(clause, word))
                    // "请教头陪练" hires a drill master (教头): no lesson asked.
                    if (!averted(clause, at) && clause.compare(at + 1, 2, U"教头") != 0)
                        out.push_back("“" + utf8_encode(clause) +
                                      "”: a lesson asked for, but the reward raises neither 悟性 "
                                      "nor cultivation and the text tells no growth it pays");
        for (const char* word : TAUGHT)
            for (size_t at : actions_of(clause, word)) {
                const std::u32string before = clause.substr(0, at);
                const size_t ask = before.rfind(U'请');
                const std::u32string asked_of =
                    ask == std::u32string::npos ? U"" : before.substr(ask + 1);
                if (asked_of.rfind(U"{actor}", 0) == 0 || asked_of == U"他" || asked_of == U"她")
                    continue;
                const bool asked = ask != std::u32string::npos;
                if (at > 0 && clause[at - 1] == U'受') continue;  // "受教了": taught, thanks
                const bool by_another =
                    !payer.actor() && before.find(U"{actor}") == std::u32string::npos;
                if ((asked || by_another) && !averted(clause, at))
                    out.push_back("“" + utf8_encode(clause) +
                                  "”: another's teaching, but the reward raises neither 悟性 nor "
                                  "cultivation and the text tells no growth it pays");
            }
    });
}

// A label is the deed a player picks: one that asks for a lesson ("请教渡劫", "请她指点修行",
// "观雨悟天") pays 悟性 or cultivation, and one that names an attribute it works on
// ("以泉水淬炼体魄", "演练步法") raises that attribute. The actor pointing out another's fault
// ("指点画意") learns nothing, and a duel's bout ("讨教几招") is its battle.
std::vector<std::string> lesson_label_contradictions(const std::string& label, const Dict& choice) {
    std::vector<std::string> out;
    if (label.empty() || choice.has("next")) return out;
    const Dict effects = choice.get_dict("effects");
    const bool duel = effects.has("battle");
    const Dict reward = duel ? effects.get_dict("battle").get_dict("win") : effects;
    const bool learns = granted(reward, "stats/comprehension") || granted(reward, "martial_exp");
    bool gives_more = reward.has("recruit");
    for (const char* key : ITEM_KEYS) gives_more = gives_more || reward.has(key);
    const std::u32string l = u32(label);
    static const char* const LESSONS[] = {"悟",   "请教", "求教", "讨教", "参详", "参透",
                                          "研读", "研习", "研究", "论道", "学"};
    bool lesson = false;
    for (const char* word : LESSONS) lesson = lesson || has_word(l, word);
    if (const size_t at = l.find(U"指点"); at != std::u32string::npos)
        lesson = lesson || l.substr(0, at).find(U'请') != std::u32string::npos;
    if (lesson && !duel && !learns && !gives_more)
        out.push_back("label " + label +
                      " asks a lesson its choice pays neither 悟性 nor cultivation");
    static const struct {
        const char* attribute;
        const char* word;
    } WORKED[] = {{"vitality", "体魄"},   {"vitality", "筋骨"}, {"vitality", "肉身"},
                  {"vitality", "淬体"},   {"vitality", "炼体"}, {"speed", "步法"},
                  {"speed", "身法"},      {"speed", "轻功"},    {"defense", "守御"},
                  {"initiative", "道心"}, {"attack", "攻击"},   {"comprehension", "悟性"}};
    for (const auto& w : WORKED)
        if (has_word(l, w.word) && !granted(reward, std::string("stats/") + w.attribute) &&
            !(std::string_view(w.attribute) == "comprehension" && learns))
            out.push_back("label " + label + " works on " + w.word + " its choice does not raise");
    return out;
}

// A resale ("转手卖给藏家") sells what the actor took, found or bought first; a taking at a
// price ("按公道价收下") is a purchase. On a choice that asks no spirit stones, the story
// before the sale has to tell how the thing came to hand.
const char* const RESALES[] = {"转手卖", "转卖"};
const std::u32string COME_TO_HAND = U"收取拾捞带得挖采摘替吞包买拍换赊";
const char* const PRICED_TAKINGS[] = {"公道价", "按价收", "原价收", "市价收"};

void resale_contradictions(std::string_view text, const Dict& choice, const Teller& teller,
                           std::vector<std::string>& out) {
    // A label names the deal; its result tells how the thing came to hand.
    if (teller.label || asks(choice, Price::STONES)) return;
    Payer payer(teller);
    std::u32string told;
    for_each_clause(text, [&](const std::u32string& clause, bool opens) {
        payer.next(clause, opens);
        const std::string where = "“" + utf8_encode(clause) + "”: ";
        if (payer.actor()) {
            // "按公道价卖给丹铺" sells at the price: no taking.
            for (const char* word : PRICED_TAKINGS)
                if (has_word(clause, word) && clause.find(U'卖') == std::u32string::npos)
                    out.push_back(where + "a taking at a price, but the choice asks no price");
            for (const char* word : RESALES)
                for (size_t at : actions_of(clause, word))
                    if ((told + clause.substr(0, at)).find_first_of(COME_TO_HAND) ==
                        std::u32string::npos)
                        out.push_back(where + "a resale of what never came to hand");
        }
        told += clause;
    });
}

// A thing that turns up for the actor ("第二日她的案头多了一方好砚") is an item; so is a
// candidate's ware the actor keeps ("收下来人的新剑"), where a recruit's card is only read.
// The actor's guard shaken apart ("护体灵气震散") is a harm, and so is a burn or a limp; a
// thing traded for ("换来一捆解毒灵草"), taken away or promised is an item.
const std::u32string FOUND_UNITS = U"枚颗罐株瓶卷块件柄把串只粒片盏截根面本册张壶坛包袋方";
const char* const SHAKEN[] = {"震散", "震乱"};
const char* const HANDED_ON[] = {"交给", "送交", "交库", "入库", "献给", "交还"};
const std::u32string TAKEN_THINGS = U"简册卷谱书图珠镜铃印";
// A burn or a limp told of the actor ("被火舌舔中双腿，行走不便").
const char* const LAMED[] = {"行走不便", "舔中", "燎伤", "烫伤"};
constexpr size_t SHAKEN_REACH = 2;

void found_thing_contradictions(std::string_view text, const Dict& reward, const Dict& choice,
                                const Teller& teller, std::vector<std::string>& out) {
    bool item = false;
    for (const char* key : ITEM_KEYS) item = item || reward.has(key);
    for_each_clause(text, [&](const std::u32string& clause) {
        const std::string where = "“" + utf8_encode(clause) + "”: ";
        for (size_t at : actions_of(clause, "多了")) {
            const size_t n = at + 2;
            if (n + 1 < clause.size() && ITEM_COUNTS.find(clause[n]) != std::u32string::npos &&
                FOUND_UNITS.find(clause[n + 1]) != std::u32string::npos &&
                !mentions_a_resource(clause.substr(n)) && !item)
                out.push_back(where + "a thing turned up, but the reward holds none");
        }
        for (const char* word : {"换来", "换回"})
            for (size_t at : actions_of(clause, word)) {
                const size_t n = at + 2;
                if (n + 1 < clause.size() && ITEM_COUNTS.find(clause[n]) != std::u32string::npos &&
                    (FOUND_UNITS.find(clause[n + 1]) != std::u32string::npos ||
                     clause[n + 1] == U'捆') &&
                    !mentions_a_resource(clause.substr(n)) && !item)
                    out.push_back(where + "a thing traded for, but the reward holds none");
            }
        if (!teller.lost_duel && !inflicts_loss(reward, choice) &&
            !headed_by_another(clause, teller))
            for (const char* word : LAMED)
                for (size_t at : actions_of(clause, word))
                    if (!averted(clause, at))
                        out.push_back(where + "the actor hurt, but the choice takes nothing");
        // "以一批灵药换下鲛绡" trades for a thing; one handed on ("送交器堂") is the sect's.
        for (const char* word : {"换下", "换来", "换得"})
            for (size_t at : actions_of(clause, word)) {
                const size_t by = clause.rfind(U'以', at);
                if (by == std::u32string::npos || mentions_a_resource(clause.substr(at)) || item ||
                    teller.label)  // a label names the deal; its result tells where it went
                    continue;
                bool handed_on = false;
                for (const char* on : HANDED_ON) handed_on = handed_on || has_word(clause, on);
                if (!handed_on)
                    out.push_back(where + "a thing traded for, but the reward holds none");
            }
        // "答应为她打一柄剑": a thing promised is a thing the reward would hold.
        for (const char* word : {"答应", "许诺", "应允"})
            for (size_t at : actions_of(clause, word))
                for (size_t n = at + 2; !item && n + 2 < clause.size() && n <= at + 8; ++n)
                    if (std::u32string(U"打铸炼送赠").find(clause[n]) != std::u32string::npos &&
                        ITEM_COUNTS.find(clause[n + 1]) != std::u32string::npos &&
                        FOUND_UNITS.find(clause[n + 2]) != std::u32string::npos &&
                        !mentions_a_resource(clause.substr(n))) {
                        out.push_back(where + "a thing promised, but the reward holds none");
                        break;
                    }
        // "只取了玉简": a thing the actor takes away.
        if (!item && !teller.label && !headed_by_another(clause, teller))
            for (const char* word : {"取了", "只取", "取走"})
                for (size_t at : actions_of(clause, word)) {
                    const std::u32string after = clause.substr(at + 2, 5);
                    if (after.find_first_of(TAKEN_THINGS) != std::u32string::npos &&
                        !mentions_a_resource(after))
                        out.push_back(where + "a thing taken, but the reward holds none");
                }
        if (reward.has("recruit"))
            for (size_t at : actions_of(clause, "收下来人的"))
                if (clause.find(U'帖', at) == std::u32string::npos)
                    out.push_back(where + "a candidate's thing kept, but the offer holds none");
        if (!teller.lost_duel && !inflicts_loss(reward, choice) &&
            !headed_by_another(clause, teller))
            for (const auto& body : BODY_WORDS)
                for (size_t at = clause.find(u32(body.word)); at != std::u32string::npos;
                     at = clause.find(u32(body.word), at + 1))
                    for (const char* word : SHAKEN) {
                        const size_t end = at + u32(body.word).size();
                        const size_t hit = clause.find(u32(word), end);
                        if (hit != std::u32string::npos && hit - end <= SHAKEN_REACH &&
                            !averted(clause, hit))
                            out.push_back(where + "the actor shaken, but the choice takes nothing");
                    }
    });
}

// A sentence closing on the lead-in of a growth ("来回搬动蜡锅", "一路手足并用") lost the
// growth it led to: a cut, not an ending.
const char* const LEAD_INS[] = {"来回", "往返", "一路", "一番"};
const std::u32string LEAD_IN_DEEDS = U"搬奔走跑挪腾手攀跳";

void cut_lead_in_contradictions(std::string_view text, std::vector<std::string>& out) {
    std::u32string last;
    for_each_clause(text, [&](const std::u32string& clause, bool opens) {
        if (opens && !last.empty()) {
            bool grown = false;
            for (const char* g : GROWTH) grown = grown || has_word(last, g);
            for (const char* lead : LEAD_INS)
                if (last.rfind(u32(lead), 0) == 0 && last.size() > 2 &&
                    LEAD_IN_DEEDS.find(last[2]) != std::u32string::npos && !grown &&
                    last.find(U'到') == std::u32string::npos)  // "一路走到…" arrives
                    out.push_back("“" + utf8_encode(last) + "”: a lead-in closing its sentence");
        }
        last = clause;
    });
}

// Sect tokens and formation stones are never a choice's price: one used up for a deed
// ("以宗门令镇住古印") is a price no choice asks; one given as thanks ("以阵法石相赠") is not.
const char* const NEVER_PRICED[] = {"宗门令", "阵法石"};
const char* const GIVEN_AS_THANKS[] = {"相谢", "相赠", "作谢", "为谢", "作酬", "为酬"};

void never_priced_contradictions(std::string_view text, std::vector<std::string>& out) {
    for_each_clause(text, [&](const std::u32string& clause) {
        for (const char* word : NEVER_PRICED) {
            const std::u32string used = U"以" + u32(word);
            const size_t at = clause.find(used);
            if (at == std::u32string::npos || at + used.size() >= clause.size()) continue;
            bool thanks = false;
            for (const char* t : GIVEN_AS_THANKS) thanks = thanks || has_word(clause, t);
            if (!thanks)
                out.push_back("“" + utf8_encode(clause) + "”: " + word +
                              " used up, but no choice asks it");
        }
    });
}

// A rent the actor collects ("按年收取借泉的租金") on a choice that asks spirit stones: the
// story must tell what the actor spent, or the player pays a price the story never has.
const char* const RENTS[] = {"收取", "收租", "租金"};
const char* const OUTLAYS[] = {"花", "重金", "出资", "垫付", "买", "购"};

void collected_rent_contradictions(std::string_view text, const Dict& choice, const Teller& teller,
                                   std::vector<std::string>& out) {
    if (teller.label || !asks(choice, Price::STONES)) return;
    const std::u32string whole = u32(text);
    bool rent = false, outlay = false;
    for (const char* w : RENTS) rent = rent || has_word(whole, w);
    for (const char* w : OUTLAYS) outlay = outlay || has_word(whole, w);
    if (rent && !outlay)
        out.push_back("“" + std::string(text) +
                      "”: a rent collected, but the choice asks a price the story never spends");
}

// What a text tells that its reward or its choice's price contradicts; empty when it agrees.
// Something the actor hands over ("{actor}奉上旧约的渡礼", "{actor}送了他几张护身符箓") is a
// price the choice asks.
const char* const OFFERED[] = {"{actor}奉上", "{actor}献上", "{actor}送上", "{actor}送了",
                               "{actor}赠了"};
// A shortfall the actor makes up ("{actor}二话不说补足了三钱") is paid.
const char* const MADE_UP[] = {"补足了", "补上了", "垫付", "代付"};
// The actor thrown back or dragged off by something ("被镜光弹出湖面", "被急流拽下了船") is a
// setback, unless it nearly happened ("险些被急流拽下船").
const char* const THROWN_BACK[] = {"弹出", "弹开", "弹回", "震飞", "拽下"};
// The actor shamed ("{actor}讪讪收手") is a setback too.
const char* const SHAMED[] = {"讪讪", "碰了一鼻子灰", "自讨没趣"};
// A candidate's own thing kept ("收下来人的新剑") is an item the offer does not give; the
// papers a candidate shows ("验过来人的山牌") are not.
const char* const KEPT_FROM_CANDIDATE = "收下来人的";
const char* const CANDIDATE_PAPERS[] = {"帖", "牌", "信", "荐书"};
// A stomach turned ("腹中翻腾了一夜") is one too.
const char* const UPSET[] = {"腹中翻腾", "翻江倒海"};
constexpr size_t THROWN_BACK_REACH = 5;
// An insight in other words ("把一段剑意化进雪中任他体悟", "受益匪浅", "道出其中关窍") is a
// lesson too.
const char* const MORE_LESSONS[] = {"体悟", "感悟", "顿悟", "受益匪浅", "关窍"};
// A feast the actor gives ("设宴款待柏青阳") is paid for.
const char* const FEASTS[] = {"设宴", "摆宴", "宴请", "置酒", "做东"};
// Goods taken in at a price ("按公道价收下阿芷的药草") are bought.
const char* const BOUGHT_AT[] = {"公道价收", "原价收", "市价收", "照价收", "高价收", "平价收"};
// A find left where it lies ("留待日后再取") is not paid now, unless the text tells who pays
// instead ("宗门记功赏下十枚玄晶").
const char* const LEFT_FOR_LATER[] = {"日后再取", "改日再取", "下回再取"};
const char* const PAID_INSTEAD[] = {"赏", "酬", "相赠", "作谢", "为谢"};
// A share of a harvest promised to the actor ("今年的收成分她两成") is a gain the reward holds.
const std::u32string SHARE_TO = U"他她";
const std::u32string SHARE_COUNTS = U"一二两三四五六七八九几";
// Goods handed into the sect's store or to one of its halls ("运出三车矿石，交予宗门库房",
// "筛出几粒银砂交给器堂") are a gain the reward holds.
const char* const STORED[] = {"交予宗门库房", "交进库房", "交库",     "入库",     "入了库",
                              "交给了药堂",   "交给药堂", "交给器堂", "交给阵堂", "交给丹堂"};
const char* const GOODS[] = {"矿", "晶", "灵材", "药材", "灵草", "灵石", "灵芝", "银砂"};

void offering_setback_and_insight_contradictions(std::string_view text, const Dict& reward,
                                                 const Dict& choice, const Teller& teller,
                                                 std::vector<std::string>& out) {
    const bool priced =
        asks(choice, Price::STONES) || asks(choice, Price::JADE) || asks(choice, Price::LIFESPAN);
    bool growth_paid = false;
    for (const StrongPromise& p : growth_promises(text))
        growth_paid = growth_paid || granted(reward, "stats/" + p.attribute);
    bool item = reward.has("recruit");
    for (const char* key : ITEM_KEYS) item = item || reward.has(key);
    const bool lesson_paid = growth_paid || item || granted(reward, "stats/comprehension") ||
                             granted(reward, "martial_exp");
    for_each_clause(text, [&](const std::u32string& clause) {
        const std::string where = "“" + utf8_encode(clause) + "”: ";
        // A label is the actor's own deed: "奉上渡礼".
        for (const char* word : OFFERED)
            if (!priced && clause.rfind(teller.label ? u32(word).substr(7) : u32(word), 0) == 0)
                out.push_back(where + "a thing handed over, but the choice asks no price");
        const bool actor = teller.label || !headed_by_another(clause, teller);
        for (const char* word : MADE_UP)
            if (!priced && clause.rfind(U"{actor}", 0) == 0 && !actions_of(clause, word).empty())
                out.push_back(where + "a shortfall made up, but the choice asks no price");
        if (const size_t at = clause.find(u32(KEPT_FROM_CANDIDATE)); at != std::u32string::npos) {
            const std::u32string thing = clause.substr(at + 5, 2);
            bool papers = false;
            for (const char* p : CANDIDATE_PAPERS) papers = papers || has_word(thing, p);
            bool given = false;
            for (const char* key : ITEM_KEYS) given = given || reward.has(key);
            if (!papers && !given)
                out.push_back(where + "a candidate's thing kept, but the reward holds none");
        }
        for (const char* word : FEASTS)
            if (actor && !priced && !actions_of(clause, word).empty())
                out.push_back(where + "a feast given, but the choice asks no price");
        for (const char* word : BOUGHT_AT)
            if (actor && !priced && has_word(clause, word))
                out.push_back(where + "goods bought, but the choice asks no price");
        bool paid_instead = false;
        for (const char* word : PAID_INSTEAD)
            paid_instead = paid_instead || has_word(u32(text), word);
        bool goods = false;
        for (const char* word : GOODS) goods = goods || has_word(u32(text), word);
        for (const char* word : STORED)
            if (goods && !item && !pays_resources(reward) && has_word(clause, word))
                out.push_back(where + "goods handed into the store, but the reward holds none");
        for (size_t at = clause.find(U'分'); at != std::u32string::npos && at + 3 < clause.size();
             at = clause.find(U'分', at + 1))
            if (SHARE_TO.find(clause[at + 1]) != std::u32string::npos &&
                SHARE_COUNTS.find(clause[at + 2]) != std::u32string::npos &&
                clause[at + 3] == U'成' && !item && !pays_resources(reward))
                out.push_back(where + "a share promised, but the reward holds none");
        for (const char* word : LEFT_FOR_LATER)
            if (!paid_instead && has_word(clause, word) && pays_resources(reward))
                out.push_back(where + "a find left for later, but the reward pays now");
        if (actor && !teller.lost_duel && !inflicts_loss(reward, choice)) {
            for (const char* word : SHAMED)
                if (has_word(clause, word))
                    out.push_back(where + "the actor shamed, but the choice takes nothing");
            for (const char* word : UPSET)
                if (has_word(clause, word))
                    out.push_back(where +
                                  "the actor's stomach turned, but the choice takes nothing");
            for (const char* word : THROWN_BACK)
                for (size_t at : actions_of(clause, word)) {
                    const size_t by = clause.rfind(U'被', at);
                    if (by != std::u32string::npos && at - by <= THROWN_BACK_REACH &&
                        !averted(clause, by))
                        out.push_back(where +
                                      "the actor thrown back, but the choice takes nothing");
                }
        }
        if (!teller.label && !lesson_paid)
            for (const char* word : MORE_LESSONS)
                for (size_t at : actions_of(clause, word))
                    if (!averted(clause, at))
                        out.push_back(where +
                                      "an insight gained, but the reward raises neither 悟性 nor "
                                      "cultivation and the text tells no growth it pays");
    });
}

std::vector<std::string> contradictions(std::string_view text, const Dict& reward,
                                        const Dict& choice, Tally* tally = nullptr,
                                        const Teller& teller = Teller()) {
    std::vector<std::string> out;
    spending_contradictions(text, reward, choice, teller, tally, out);
    further_contradictions(text, reward, choice, teller, out);
    teaching_contradictions(text, reward, teller, out);
    resale_contradictions(text, choice, teller, out);
    found_thing_contradictions(text, reward, choice, teller, out);
    cut_lead_in_contradictions(text, out);
    never_priced_contradictions(text, out);
    offering_setback_and_insight_contradictions(text, reward, choice, teller, out);
    collected_rent_contradictions(text, choice, teller, out);
    own_gift_contradictions(text, choice, out);
    handed_provisions_contradictions(text, choice, out);
    discourse_contradictions(text, reward, teller, out);
    grown_state_contradictions(text, reward, out);
    growth_before_contradictions(text, reward, out);
    far_growth_contradictions(text, reward, out);
    remnant_contradictions(text, reward, choice, teller, out);
    far_growth_insight_and_trade_contradictions(text, reward, teller, out);
    doubled_lead_contradictions(text, out);
    // A lost duel's story tells of the defeat, which is its harm.
    if (!teller.lost_duel)
        for (const Harm& h : harms_to_actor(text, teller)) {
            const std::string where = "“" + h.clause + "”: ";
            if (!h.attribute.empty() && granted(reward, "stats/" + h.attribute))
                out.push_back(where + "a harm to " + h.attribute + ", which the reward raises");
            else if (!inflicts_loss(reward, choice))
                out.push_back(where + "a harm to the actor, but the choice takes nothing");
        }
    for (const StrongPromise& p : strong_promises(text)) {
        if (tally) ++tally->strong;
        const double raised = reward.get_dict("stats").get_float(p.attribute, 0);
        if (raised <= 0)
            out.push_back("“" + p.clause + "”: a great gain of " + p.attribute +
                          ", but the reward does not raise it");
        // One point is the least a reward raises an attribute by: a great gain needs more.
        else if (raised < 2)
            out.push_back("“" + p.clause + "”: a great gain of " + p.attribute +
                          ", but the reward raises it by one point");
    }
    for (const Claim& c : claims(text)) {
        const Resource& r = *c.resource;
        const std::string where = "“" + c.clause + "”: ";
        if (c.way == Way::SPENT) {
            if (r.price == Price::UNCHECKED) continue;
            if (tally) ++tally->spendings;
            if (!asks(choice, r.price)) {
                out.push_back(where + r.word + " spent, but the choice asks no such price");
            } else if (c.count) {
                if (tally) ++tally->counts;
                const int64_t price =
                    r.price == Price::JADE ? xunyuan::choice_jade_cost(choice) : -1;
                if (price < c.count->first || price > c.count->second)
                    out.push_back(where + "a price of " + range_text(*c.count) + " " + r.word +
                                  (price < 0 ? ", which the actor's realm and income set"
                                             : ", the choice asks " + std::to_string(price)));
            }
            continue;
        }
        if (tally) ++tally->claims;
        bool any = false;
        for (const std::string& key : r.grants) any = any || granted(reward, key);
        if (!any) {
            out.push_back(where + r.word + " gained, but the reward holds none");
            continue;
        }
        if (!c.count) continue;
        if (tally) ++tally->counts;
        const std::optional<int64_t> amount = fixed_amount(reward, r);
        if (!amount)
            out.push_back(where + range_text(*c.count) + " " + r.word +
                          ", an amount the sect's income sets");
        else if (*amount < c.count->first || *amount > c.count->second)
            out.push_back(where + range_text(*c.count) + " " + r.word + ", the reward pays " +
                          std::to_string(*amount));
    }
    return out;
}

Dict reward_of(const char* key, Value amount) {
    return Dict{{key, amount}, {"xunyuan_reward_diversification_version", 2}};
}

Dict none_reward() {
    return Dict();
}

Dict raising(const char* attribute, double amount = 1.0) {
    return Dict{{"stats", Dict{{attribute, amount}}}};
}

// One text, what its choice pays and asks, who tells it, and whether the reader lets it pass.
struct Reading {
    const char* text;
    Dict reward;
    Dict choice;
    Teller teller;
    bool agrees;
};

void expect_readings(const std::vector<Reading>& readings) {
    for (const Reading& c : readings) {
        const std::vector<std::string> found =
            contradictions(c.text, c.reward, c.choice, nullptr, c.teller);
        EXPECT_EQ(found.empty(), c.agrees)
            << c.text << (found.empty() ? std::string() : " -> " + found.front());
    }
}

}  // namespace reward_texts_test
