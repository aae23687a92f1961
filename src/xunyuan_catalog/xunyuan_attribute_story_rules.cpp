/*
 * Rewords encounter stories so that what they tell of an attribute agrees with the reward of the
 * same slot. A word table, loaded once from packaged JSON, drives the matching, which works on
 * byte offsets in UTF-8 text. word_stories_by_their_rewards sends a story through three passes in
 * a fixed order: plain words for attributes the reward leaves alone, removal of clauses claiming
 * growth it does not give, then smaller words for small gains. Each pass reads the text of the one
 * before and returns a new string. attributes_named and attributes_told_grown query the same table
 * and change nothing.
 */
#include "xunyuan_catalog/xunyuan_attribute_story_rules.h"

#include <algorithm>

#include "core/utf8.h"
#include "platform/packaged_data.h"
#include "xunyuan_catalog/xunyuan_attribute_balance_rules.h"
#include "xunyuan_catalog/xunyuan_template_rules.h"

namespace veltmar::xunyuan_catalog {

namespace {

// One rewording: where `phrase` stands and the reward leaves `attribute` alone, `plain` takes its
// place. The phrase may be longer than the attribute's bare name, which is why the speech check
// looks for the name inside it.
struct PlainWord {
    std::string attribute;
    std::string phrase;
    std::string plain;
};

// Two vocabularies for the same keys: `names` holds one formal name per attribute, `story_words`
// any number of looser words. "Longest" is measured in bytes, and words of equal length keep their
// table order.
struct StoryWords {
    std::vector<std::pair<std::string, std::string>> names;  // key, name, in key order
    std::vector<std::string> harm;
    std::vector<std::string> speech;
    std::vector<PlainWord> plain;            // longest phrase first
    std::vector<std::string> strong_growth;  // longest first
    Dict plain_growth;                       // attribute key -> modest growth word
    std::vector<std::pair<std::string, std::string>> story_words;  // word, key; longest first
    std::vector<std::string> growth;                               // longest first
    std::vector<std::string> averting;
};

// Empty strings are left out because an empty word matches at every position: one empty harm word
// would mark every clause as harmful, and one empty averting word would stop every growth search.
std::vector<std::string> strings_of(const Dict& table, std::string_view key) {
    std::vector<std::string> out;
    for (const Value& v : table.get_array(key))
        if (v.is_string() && !v.str().empty()) out.push_back(v.str());
    return out;
}

// Built on the first call and unchanged afterwards, so pointers and references into it, such as
// `hit` in plainly_worded, stay valid.
const StoryWords& words() {
    static const StoryWords table = [] {
        StoryWords out;
        const Dict data =
            platform::packaged_data_table("data/xunyuan_attribute_words.json").as_dict();
        const Dict names = data.get_dict("names");
        // Walking PROFILE_STAT_KEYS rather than the JSON object fixes the order of `names`, and
        // with it the order of the keys that attributes_named returns.
        for (std::string_view key : PROFILE_STAT_KEYS) {
            const std::string name = names.get_string(key);
            // An empty name must not get in: each_name would find it at the same offset again and
            // again and never finish.
            if (!name.empty()) out.names.emplace_back(std::string(key), name);
        }
        out.harm = strings_of(data, "harm_words");
        out.speech = strings_of(data, "speech_words");
        for (const Value& v : data.get_array("plain")) {
            if (!v.is_array() || v.as_array().size() != 3) continue;
            const Array row = v.as_array();
            // An empty phrase would match everywhere and move plainly_worded forward by zero
            // bytes, so its loop would not end.
            if (row.get_string(1).empty()) continue;
            out.plain.push_back({row.get_string(0), row.get_string(1), row.get_string(2)});
        }
        out.strong_growth = strings_of(data, "strong_growth");
        // A longer word has to be tried before a shorter one that begins it, or the shorter would
        // match first and the tail of the longer would stay behind in the story.
        std::stable_sort(
            out.strong_growth.begin(), out.strong_growth.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
        out.plain_growth = data.get_dict("plain_growth");
        for (const auto& [key, list] : data.get_dict("story_words"))
            if (list.is_array())
                for (const Value& w : list.as_array())
                    if (w.is_string() && !w.str().empty())
                        out.story_words.emplace_back(w.str(), key);
        std::stable_sort(
            out.story_words.begin(), out.story_words.end(),
            [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
        out.growth = strings_of(data, "growth_words");
        std::stable_sort(
            out.growth.begin(), out.growth.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
        out.averting = strings_of(data, "averting_words");
        // plainly_worded takes the first phrase that fits, so a phrase that extends a bare name
        // must come before that name.
        std::stable_sort(out.plain.begin(), out.plain.end(),
                         [](const PlainWord& a, const PlainWord& b) {
                             return a.phrase.size() > b.phrase.size();
                         });
        return out;
    }();
    return table;
}

constexpr std::string_view CLAUSE_ENDS[] = {"，", "。", "；", "！", "？", "：", "\n"};

// Where a name at `at` stands in a speech verb's "道" ("答道心便是…").
bool spoken(std::string_view text, size_t at, std::string_view name) {
    // Only a name that begins with "道" can be cut out of a speech verb this way. In "答道心" the name
    // "道心" is found at byte 3, and the verb "答" fills bytes 0 to 2, ending exactly where the name
    // starts.
    if (name.rfind("道", 0) != 0) return false;
    for (const std::string& verb : words().speech)
        if (at >= verb.size() && text.substr(at - verb.size(), verb.size()) == verb) return true;
    return false;
}

// Takes the nearest mark on either side of the `length` bytes at `at`, or the edge of the text
// where there is none; the marks themselves are left out. In "甲，道心大进。" the name stands at 6, the
// comma at 3 gives a start of 6 and the full stop gives an end of 18, so the clause is "道心大进".
std::string_view clause_around(std::string_view text, size_t at, size_t length) {
    size_t from = 0, to = text.size();
    for (std::string_view end : CLAUSE_ENDS) {
        const size_t before = text.rfind(end, at);
        if (before != std::string_view::npos && before + end.size() <= at)
            from = std::max(from, before + end.size());
        const size_t after = text.find(end, at + length);
        if (after != std::string_view::npos) to = std::min(to, after);
    }
    return text.substr(from, to - from);
}

// Calls `fn` attribute by attribute, not in reading order. The search resumes behind each match,
// and names that are part of speech are passed over.
template <class Fn>
void each_name(std::string_view text, Fn&& fn) {
    for (const auto& [key, name] : words().names)
        for (size_t at = text.find(name); at != std::string_view::npos;
             at = text.find(name, at + name.size()))
            if (!spoken(text, at, name)) fn(key, name, at);
}

// A plain word keeps a great gain said of it ("守御之法大进") only this far behind it.
constexpr size_t GROWTH_REACH = 2;

// Where a great-gain word stands right behind `from` in its clause, with no other name
// between: {offset, length}, or length 0.
std::pair<size_t, size_t> strong_growth_behind(std::string_view text, size_t from) {
    size_t at = from;
    // Gaps 0, 1 and 2 are tried. For "守御之法大进", searched from behind "守御", the loop steps over "之"
    // and "法" and finds "大进" at gap 2; one more character between them would put it out of reach.
    // The offset returned counts from the start of `text`, not from `from`.
    for (size_t gap = 0; gap <= GROWTH_REACH && at < text.size(); ++gap) {
        for (const std::string& w : words().strong_growth)
            if (text.compare(at, w.size(), w) == 0) return {at, w.size()};
        for (std::string_view end : CLAUSE_ENDS)
            if (text.compare(at, end.size(), end) == 0) return {at, 0};
        for (const auto& [key, name] : words().names)
            if (text.compare(at, name.size(), name) == 0) return {at, 0};
        utf8_next(text, at);
    }
    return {at, 0};
}

// A loss counts as a change as well: with an amount of -1 this is true while raises() is false, so
// the attribute keeps its name in the story but may not be told as grown. Missing stats or an
// amount that is not a number count as unchanged.
bool changes(const Dict& reward, std::string_view attribute) {
    const Value* stats = reward.find("stats");
    if (stats == nullptr || !stats->is_dict()) return false;
    const Value* amount = stats->as_dict().find(attribute);
    return amount != nullptr && amount->is_number() && amount->as_float() != 0.0;
}

void add_once(std::vector<std::string>& keys, const std::string& key) {
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
}

// How many characters a growth word may stand behind the word of its attribute
// ("步法却越发轻快").
constexpr size_t TOLD_GROWTH_REACH = 6;

bool clause_has_any(std::string_view text, const std::vector<std::string>& words) {
    for (const std::string& w : words)
        if (text.find(w) != std::string_view::npos) return true;
    return false;
}

// The attribute keys a clause tells as grown by any word of theirs: a word of the attribute
// with a growth word close behind, not averted ("未见长") and in no clause of harm.
std::vector<std::string> clause_growths(std::string_view clause) {
    std::vector<std::string> keys;
    if (clause_has_any(clause, words().harm)) return keys;
    for (const auto& [word, key] : words().story_words)
        for (size_t at = clause.find(word); at != std::string_view::npos;
             at = clause.find(word, at + 1)) {
            if (spoken(clause, at, word)) continue;
            size_t pos = at + word.size();
            // Step 0 looks directly behind the word, step 6 behind six more characters. Stops are
            // tested before growth at each position, so an averting word wins over a growth word
            // that starts at the same place.
            for (size_t step = 0; step <= TOLD_GROWTH_REACH && pos < clause.size(); ++step) {
                // The growth of a word nearer to it ("出剑的步法却越发轻快" grows 步法).
                bool stop = false;
                // The list includes `word` itself, so a repeat of it ends this search too; the
                // later occurrence gets its own search from the loop outside.
                for (const auto& [other, unused] : words().story_words)
                    stop = stop || clause.compare(pos, other.size(), other) == 0;
                for (const std::string& a : words().averting)
                    stop = stop || clause.compare(pos, a.size(), a) == 0;
                if (stop) break;
                bool grown = false;
                for (const std::string& g : words().growth)
                    grown = grown || clause.compare(pos, g.size(), g) == 0;
                if (grown) {
                    add_once(keys, key);
                    break;
                }
                utf8_next(clause, pos);
            }
        }
    return keys;
}

// Strictly above zero: a loss, a zero or a missing entry gives a story no right to tell of growth.
bool raises(const Dict& reward, std::string_view attribute) {
    return reward.get_dict("stats").get_float(attribute, 0.0) > 0.0;
}

// Unlike CLAUSE_ENDS this has neither "：" nor the line break, so words behind a colon are judged
// together with those that introduce them, and a quote mark or resource on one side keeps both.
constexpr std::string_view LAYER_CLAUSE_ENDS[] = {"，", "。", "；", "！", "？"};
// A clause that names a resource or stands in speech keeps its words for the readers of
// those.
constexpr std::string_view KEEPS_CLAUSE[] = {"灵石", "玄晶", "阵法石", "宗门令", "修为",
                                             "“",    "”",    "「",     "」"};

}  // namespace

// An outcome other than "win" or "loss" goes straight to `result_text`; so does a duel whose story
// for that outcome is empty.
std::string slot_story_text(const Dict& choice, std::string_view outcome) {
    if (outcome == "win" || outcome == "loss") {
        const Value* effects = choice.find("effects");
        const Value* battle =
            effects != nullptr && effects->is_dict() ? effects->as_dict().find("battle") : nullptr;
        if (battle != nullptr && battle->is_dict()) {
            const std::string story = battle->as_dict().get_string(
                outcome == "win" ? "story_win_text" : "story_loss_text");
            if (!story.empty()) return story;
        }
    }
    return choice.get_string("result_text");
}

std::vector<std::string> attributes_named(std::string_view text) {
    std::vector<std::string> keys;
    each_name(text,
              [&](const std::string& key, const std::string&, size_t) { add_once(keys, key); });
    return keys;
}

// No growth word is looked for here, unlike in clause_growths: a formal name in a clause without
// harm is enough.
std::vector<std::string> attributes_told_grown(std::string_view text) {
    std::vector<std::string> keys;
    each_name(text, [&](const std::string& key, const std::string& name, size_t at) {
        const std::string_view clause = clause_around(text, at, name.size());
        // The return leaves the callback for this one occurrence only, so a name that stands in a
        // harmful clause and again in a harmless one is still added.
        for (const std::string& harm : words().harm)
            if (clause.find(harm) != std::string_view::npos) return;
        add_once(keys, key);
    });
    return keys;
}

// Scans the original text once from left to right and builds the result apart from it, so words
// put in are not matched again.
std::string plainly_worded(std::string_view text, const Dict& reward) {
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        const PlainWord* hit = nullptr;
        for (const PlainWord& w : words().plain) {
            if (text.compare(at, w.phrase.size(), w.phrase) != 0 || changes(reward, w.attribute))
                continue;
            // The name inside the phrase must be a name here, not speech.
            bool speech = false;
            // The phrase may begin before the name, so speech is tested at the name's own place,
            // `at + inner`. A phrase that does not contain the name cannot be speech. After a
            // speech match the outer loop goes on to the shorter phrases.
            for (const auto& [key, name] : words().names) {
                const size_t inner = w.phrase.find(name);
                if (key == w.attribute && inner != std::string::npos)
                    speech = spoken(text, at + inner, name);
            }
            if (!speech) {
                hit = &w;
                break;
            }
        }
        if (hit != nullptr) {
            out += hit->plain;
            at += hit->phrase.size();
            // An attribute the reward leaves alone gains modestly, never greatly.
            const std::string modest = words().plain_growth.get_string(hit->attribute);
            // What lies between the phrase and the gain is copied as it is: with "守御" as the
            // phrase in "守御之法大进", "之法" stays and only "大进" is exchanged. An attribute without a
            // modest word keeps its great one.
            const auto [growth, length] = strong_growth_behind(text, at);
            if (length > 0 && !modest.empty()) {
                out += text.substr(at, growth - at);
                out += modest;
                at = growth + length;
            }
        } else {
            // Copies a single byte; the other bytes of a character follow on the next turns.
            out += text[at++];
        }
    }
    return out;
}

std::string great_gains_sized(std::string_view text, const Dict& reward) {
    std::string out(text);
    const Dict stats = reward.get_dict("stats");
    for (const auto& [key, name] : words().names) {
        const double raised = stats.get_float(key, 0);
        const std::string modest = words().plain_growth.get_string(key);
        // Only raises strictly between 0 and 2 are toned down: a raise of 1 turns the great word
        // into the modest one, a raise of 2 keeps it.
        if (raised <= 0 || raised >= 2 || modest.empty()) continue;
        for (size_t at = out.find(name); at != std::string::npos;
             at = out.find(name, at + name.size())) {
            if (spoken(out, at, name)) continue;
            const auto [growth, length] = strong_growth_behind(out, at + name.size());
            // The replaced word lies behind the name, so `at` stays correct although `out` may
            // change its length.
            if (length > 0) out.replace(growth, length, modest);
        }
    }
    return out;
}

std::string untrue_growth_dropped(std::string_view text, const Dict& reward) {
    // Holds views into `text`, so pieces must not outlive it. Joined in order, the unchanged
    // pieces give back the whole text.
    struct Piece {
        std::string_view clause, end;
        std::string_view lead = {};  // the actor, carried over from a dropped clause
    };
    std::vector<Piece> pieces;
    // Cuts at the earliest mark: "甲，乙" gives "甲" with the end "，" and "乙" with an empty end.
    for (size_t at = 0; at < text.size();) {
        size_t to = text.size(), length = 0;
        for (std::string_view end : LAYER_CLAUSE_ENDS) {
            const size_t found = text.find(end, at);
            if (found != std::string_view::npos && found < to) {
                to = found;
                length = end.size();
            }
        }
        pieces.push_back({text.substr(at, to - at), text.substr(to, length)});
        at = to + length;
    }
    std::vector<Piece> kept;
    bool dropped = false;
    // "{actor}道心更宽，修为大涨" without its first clause still tells whose cultivation grew.
    constexpr std::string_view ACTOR = "{actor}";
    bool orphaned = false;
    for (Piece p : pieces) {
        bool untrue = false, keep = false, grows = false;
        // One clause can set both flags, when it tells growth of one attribute the reward raises
        // and one it does not; `keep` then wins and the clause stays whole.
        for (const std::string& key : clause_growths(p.clause)) {
            (raises(reward, key) ? keep : untrue) = true;
            grows = true;
        }
        for (std::string_view w : KEEPS_CLAUSE)
            keep = keep || p.clause.find(w) != std::string_view::npos;
        if (!untrue || keep) {
            // The actor is put back on the piece directly behind the dropped clause, unless that
            // piece opens with its own. "{actor}道心更宽，修为大涨" thus becomes "{actor}修为大涨" when the
            // first clause is dropped.
            const bool own_subject = p.clause.substr(0, ACTOR.size()) == ACTOR;
            if (orphaned && !own_subject && (grows || p.clause.find("修为") == 0)) p.lead = ACTOR;
            orphaned = false;
            kept.push_back(p);
            continue;
        }
        orphaned = p.clause.substr(0, ACTOR.size()) == ACTOR;
        // From here a dropped clause hands its closing mark to the last kept one. An empty end is
        // handed on too, so "A，B" without B reads "A", with no comma left hanging.
        dropped = true;
        // "A，B。" without B reads "A。".
        if (p.end != "，" && !kept.empty() && kept.back().end == "，") kept.back().end = p.end;
    }
    // If every clause would go, the text is returned as it came, so dropping never leaves a slot
    // without a story.
    if (!dropped || kept.empty()) return std::string(text);
    std::string out;
    for (const Piece& p : kept) {
        out += p.lead;
        out += p.clause;
        out += p.end;
    }
    return out;
}

void word_stories_by_their_rewards(Array templates) {
    visit_reward_slots(templates, [](const RewardSlot& slot) {
        const std::string story = slot_story_text(slot.choice, slot.outcome);
        // The order matters: the clause check must see names already put plainly, and sizing works
        // on what is left. The strings between the passes are temporaries that live until the end
        // of this statement, which is enough because each pass returns a string of its own.
        const std::string plain = great_gains_sized(
            untrue_growth_dropped(plainly_worded(story, slot.reward), slot.reward), slot.reward);
        // Without this return, a duel that reads the shared `result_text` would be given a story
        // of its own even when no word changed.
        if (plain == story) return;
        if (slot.outcome == "direct") {
            Dict choice = slot.choice;
            choice.set("result_text", plain);
            return;
        }
        // A duel's own story for this outcome, so the other outcome keeps its words.
        Dict battle = slot.choice.get_dict("effects").get_dict("battle");
        battle.set(slot.outcome == "win" ? "story_win_text" : "story_loss_text", plain);
    });
}

}  // namespace veltmar::xunyuan_catalog
