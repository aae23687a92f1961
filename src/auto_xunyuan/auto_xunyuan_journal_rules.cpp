/*
 * Turns the Dict of one encounter into rich-text markup for the journal and into a short plain
 * line for the person's own list. Both start from the same opening, which falls back from the
 * entry's text to a template, to a step and at last to a stock sentence. The markup path then adds
 * the steps, item links and summed changes, while the plain path cuts fragments out of the same
 * data and squeezes the finished line to a character limit. Searching works on UTF-8 bytes, but
 * limits count characters. The template cache and its sources are the state kept between calls,
 * under one mutex.
 */
#include "auto_xunyuan/auto_xunyuan_journal_rules.h"

#include <cstdio>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "core/utf8.h"
#include "xunyuan_catalog/xunyuan_catalog_rules.h"

namespace veltmar::auto_xunyuan::journal {

namespace {

constexpr const char* SENTENCE_ENDS[] = {"。", "！", "？"};
// A summary holding this mark is passed over by both story and personal_description, which then
// fall back on the battle result or the items.
constexpr const char* PLAIN_FALLBACK_MARK = "按“";
// compact_personal_text recognises a defeat by searching for the first four characters of this
// text, so the two have to change together.
constexpr const char* LOST_BATTLE = "斗法失利，返宗休整";

// Every limit on text length is compared with this count. Using size() instead would count each
// Chinese character as three.
size_t length(std::string_view s) {
    return utf8_length(s);
}

// The cast matters where char is signed: bytes of Chinese text would be negative there, compare
// below the space and be trimmed away. The full-width space is not removed.
std::string trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return std::string(s.substr(b, e - b));
}

// An empty `from` would match at every position without end, hence the early return.
std::string replace_all(std::string s, std::string_view from, std::string_view to) {
    if (from.empty()) return s;
    size_t at = 0;
    while ((at = s.find(from, at)) != std::string::npos) {
        s.replace(at, from.size(), to);
        // Stepping over the inserted text keeps it from being searched again. Escaping "[" to
        // "[lb]" would otherwise find its own bracket for ever.
        at += to.size();
    }
    return s;
}

bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool starts_with(std::string_view s, std::string_view head) {
    return s.substr(0, head.size()) == head;
}

bool contains(std::string_view s, std::string_view part) {
    return s.find(part) != std::string_view::npos;
}

// Removes one occurrence at most, so a text ending in the tail twice keeps one.
std::string strip_tail(std::string s, std::string_view tail) {
    if (ends_with(s, tail)) s.erase(s.size() - tail.size());
    return s;
}

std::string actor_of(const Dict& event) {
    std::string a = event.get_string("actor");
    return a.empty() ? "门人" : a;
}

std::string name_of(const Dict& event) {
    std::string n = event.get_string("name");
    return n.empty() ? "寻缘" : n;
}

// The first "%s" takes `a` and every later one takes `b`. Inserted text is not scanned, so a
// percent sign in a name stays as it is.
std::string fmt(const char* pattern, std::string_view a, std::string_view b) {
    std::string out;
    const std::string_view p(pattern);
    size_t arg = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        if (p[i] == '%' && i + 1 < p.size() && p[i + 1] == 's') {
            out += arg++ == 0 ? a : b;
            ++i;
        } else {
            out += p[i];
        }
    }
    return out;
}

// Cut after every sentence mark; `marks` end each piece, which keeps its mark.
std::vector<std::string> split_after(std::string_view text,
                                     std::initializer_list<const char*> marks) {
    std::vector<std::string> out;
    std::string piece;
    size_t i = 0;
    while (i < text.size()) {
        bool cut = false;
        for (const char* m : marks) {
            const std::string_view mark(m);
            // Comparing byte by byte cannot hit the middle of another character, because in UTF-8
            // a lead byte never equals a continuation byte.
            if (text.substr(i, mark.size()) == mark) {
                piece.append(mark);
                i += mark.size();
                out.push_back(piece);
                piece.clear();
                cut = true;
                break;
            }
        }
        if (cut) continue;
        piece += text[i++];
    }
    // Text after the last mark is kept as a piece without one; concise closes it through sentence.
    if (!piece.empty()) out.push_back(piece);
    return out;
}

// Pieces between separators, trimmed, empty ones dropped.
std::vector<std::string> split_at(std::string_view text, std::initializer_list<const char*> seps) {
    std::vector<std::string> out;
    std::string piece;
    size_t i = 0;
    auto flush = [&] {
        std::string t = trim(piece);
        if (!t.empty()) out.push_back(t);
        piece.clear();
    };
    while (i < text.size()) {
        bool cut = false;
        for (const char* m : seps) {
            const std::string_view sep(m);
            if (text.substr(i, sep.size()) == sep) {
                flush();
                i += sep.size();
                cut = true;
                break;
            }
        }
        if (!cut) piece += text[i++];
    }
    flush();
    return out;
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += sep;
        out += parts[i];
    }
    return out;
}

// The placeholder is filled in first, so line breaks inside the name go too. Breaks are deleted,
// not turned into spaces.
std::string one_line(std::string_view value, std::string_view actor) {
    std::string s = replace_all(std::string(value), "{actor}", actor);
    s = replace_all(s, "\r", "");
    s = replace_all(s, "\n", "");
    return trim(s);
}

// The plain text with every occurrence of `name` coloured; data is escaped piece by piece,
// so a name can never split an escape or reach into markup.
std::string coloured_names(std::string_view plain, std::string_view name) {
    // find with an empty name succeeds at every position without advancing, and the loop below
    // would never end.
    if (name.empty()) return escape(plain);
    std::string out;
    size_t from = 0;
    while (true) {
        const size_t at = plain.find(name, from);
        if (at == std::string_view::npos) break;
        out += escape(plain.substr(from, at - from));
        out += "[color=";
        out += ACTOR_COLOUR;
        out += "]" + escape(name) + "[/color]";
        from = at + name.size();
    }
    out += escape(plain.substr(from));
    return out;
}

// The key goes into the tag unescaped, so it must hold no bracket. body_text builds it from
// numbers, colons and a fixed word.
std::string item_link(std::string_view key, const Dict& item, const char* fallback) {
    std::string name = item.get_string("name");
    if (name.empty()) name = fallback;
    return "[url=" + std::string(key) + "][color=" + ITEM_COLOUR + "]" + escape(name) +
           "[/color][/url]";
}

// ---- the template cache
const xunyuan_catalog::TemplateCatalog* installed_catalog = nullptr;
// Guards the installed catalogue, the map and the source it was filled from; use_templates and
// cached_template both take it.
std::mutex cache_mutex;
std::unordered_map<std::string, Dict>& cache() {
    static std::unordered_map<std::string, Dict> map;
    return map;
}
const xunyuan_catalog::TemplateCatalog* cache_source = nullptr;

// Fills the map on the first lookup and again whenever the catalogue's address differs from the
// one it was filled from. A change made inside the same catalogue does not trigger a refill, so
// its contents must be settled before the first lookup.
Dict cached_template(std::string_view key) {
    std::lock_guard<std::mutex> lock(cache_mutex);
    const xunyuan_catalog::TemplateCatalog* source =
        installed_catalog ? installed_catalog : &xunyuan_catalog::enabled_templates();
    std::unordered_map<std::string, Dict>& map = cache();
    if (cache_source != source) {
        map.clear();
        cache_source = source;
        for (const Dict& tpl : *source) {
            // Of two templates with one id the later wins, unlike names, where a clash cancels
            // both.
            map["id:" + tpl.get_string("id")] = tpl;
            const std::string name = "name:" + tpl.get_string("name");
            // A second template of the same name overwrites the entry with an empty Dict rather
            // than erasing it. The entry stays in place, so a third one finds it and cannot bring
            // the name back.
            auto it = map.find(name);
            if (it == map.end())
                map.emplace(name, tpl);
            else
                it->second = Dict();
        }
    }
    auto it = map.find(std::string(key));
    return it == map.end() ? Dict() : it->second;
}

// Judges sums, not rows: +5 and -5 of one resource count as no gain, while +5 and -3 count as one.
bool positive_net(const Array& rows) {
    for (const Value& v : net_changes(rows))
        if (v.as_dict().get_int("delta", 0) > 0) return true;
    return false;
}

}  // namespace

// Stores only the pointer, so the catalogue must live as long as it is installed. Null goes back
// to the enabled templates. The map itself is refilled at the next lookup.
void use_templates(const xunyuan_catalog::TemplateCatalog* catalog) {
    std::lock_guard<std::mutex> lock(cache_mutex);
    installed_catalog = catalog;
}

// Apply it once to raw text only: a second pass would turn "[lb]" into "[lb]lb]" and show the
// leftover. The closing bracket needs nothing, since no tag can begin without the opening one.
std::string escape(std::string_view value) {
    return replace_all(std::string(value), "[", "[lb]");
}

std::string actor_link(const Dict& event) {
    std::string text =
        std::string("[color=") + ACTOR_COLOUR + "]" + escape(actor_of(event)) + "[/color]";
    // Only an integer of zero or more makes a link. A missing or differently typed registry gives
    // the coloured name alone, and 0 is a valid target.
    const Value* r = event.find("registry");
    const int64_t registry = r && r->is_int() ? r->as_int() : -1;
    if (registry < 0) return text;
    return "[url=actor:" + std::to_string(registry) + "]" + text + "[/url]";
}

std::string title(const Dict& event) {
    return actor_link(event) + " · " + escape(name_of(event));
}

// Empty input stays empty instead of becoming a lone full stop, which lets concise and the line
// builders pass in whatever they have.
std::string sentence(std::string_view value) {
    std::string s = trim(value);
    if (s.empty()) return s;
    for (const char* end : SENTENCE_ENDS)
        if (ends_with(s, end)) return s;
    return s + "。";
}

// `limit` counts sentences, not characters: "甲。乙！丙" with limit 2 gives "甲。乙！". Blank pieces do not
// use up the limit.
std::string concise(std::string_view value, std::string_view actor, int limit) {
    std::string out;
    int taken = 0;
    for (const std::string& piece : split_after(one_line(value, actor), {"。", "！", "？"})) {
        if (taken >= limit) break;
        std::string s = sentence(piece);
        if (s.empty()) continue;
        out += s;
        ++taken;
    }
    return out;
}

std::string opening(const Dict& event) {
    std::string text = event.get_string("encounter");
    if (trim(text).empty()) {
        // The id is tried before the name because it is the exact match. The template's text may
        // hold the {actor} placeholder, which concise fills in at the end.
        Dict tpl = cached_template("id:" + event.get_string("template_id"));
        if (tpl.empty()) tpl = cached_template("name:" + event.get_string("name"));
        if (!tpl.empty()) {
            text = tpl.get_string("entry");
            if (trim(text).empty())
                text = tpl.get_dict("nodes").get_dict("start").get_string("text");
        }
    }
    if (trim(text).empty())
        for (const Value& v : event.get_array("steps")) {
            if (!v.is_dict()) continue;
            std::string e = v.as_dict().get_string("encounter");
            if (!trim(e).empty()) {
                text = e;
                break;
            }
        }
    // personal_description looks for the "遇到「…」" part of this sentence to notice that no real
    // opening was found, so keep the wording of both in step.
    if (trim(text).empty()) text = fmt("%s外出历练，遇到「%s」。", actor_of(event), name_of(event));
    return concise(text, actor_of(event), 2);
}

// Appends to the opening, for each step in order, its scene, the choice and then either the
// outcome or the battle result.
std::string story(const Dict& event) {
    const std::string actor = actor_of(event);
    // With items present the summaries are left out, as body_text tells what became of each item
    // itself.
    const bool has_items = !event.get_array("items").empty();
    std::string text = opening(event);
    bool first = true;
    for (const Value& v : event.get_array("steps")) {
        if (!v.is_dict()) continue;
        const Dict step = v.as_dict();
        const std::string scene = concise(step.get_string("encounter"), actor, 1);
        // The first step's scene is skipped when an opening exists, since it would tell the same
        // beginning again. Later scenes are added unless the text already contains them.
        if (!scene.empty() && !contains(text, scene) && (!first || text.empty())) text += scene;
        first = false;
        if (const std::string choice = step.get_string("text"); !choice.empty())
            text += fmt("%s选择「%s」。", actor, strip_tail(choice, "。"));
        const std::string outcome =
            trim(strip_tail(step.get_string("summary"), "获得了大量奖励。"));
        // The battle result is a substitute: it is written only when the summary is empty, carries
        // the fallback mark or is suppressed by items.
        if (!outcome.empty() && !contains(outcome, PLAIN_FALLBACK_MARK) && !has_items)
            text += concise(outcome, actor, 1);
        else if (const Value* won = step.find("battle_won"))
            text += won->as_bool() ? "斗法获胜。" : "斗法失利。";
    }
    return text;
}

// Adds up the rows that share a kind and a name, in order of first appearance. Rows of +5, +2 and
// -7 for one resource therefore vanish, while the name is taken from resource, then stat, then
// label.
Array net_changes(const Array& changes) {
    Array out;
    std::unordered_map<std::string, size_t> at;
    for (const Value& v : changes) {
        if (!v.is_dict()) continue;
        const Dict row = v.as_dict();
        std::string what = row.get_string("resource");
        if (what.empty()) what = row.get_string("stat");
        if (what.empty()) what = row.get_string("label");
        if (what.empty()) what = "变化";
        // The kind in front keeps a resource and a stat of the same name apart.
        const std::string key = row.get_string("kind") + "/" + what;
        auto it = at.find(key);
        if (it == at.end()) {
            at.emplace(key, out.size());
            // A duplicate goes into the result because later rows are summed into it, and the
            // entry's own row must keep its delta.
            out.push_back(row.duplicate(false));
        } else {
            Dict sum = out[it->second].as_dict();
            sum.set("delta", sum.get_int("delta", 0) + row.get_int("delta", 0));
        }
    }
    Array kept;
    // Zeros can be dropped only now, because a sum may pass through zero and leave it again.
    for (const Value& v : out)
        if (v.as_dict().get_int("delta", 0) != 0) kept.push_back(v);
    return kept;
}

// A year mark in the label moves behind the number: "甲（年）" with 5 reads "甲 +5年". Only the plus
// sign is added here, as to_string writes the minus itself; zero is shown as a gain.
std::string delta_text(std::string_view label, int64_t amount) {
    std::string shown(label);
    std::string unit;
    if (ends_with(shown, "（年）")) {
        shown = strip_tail(shown, "（年）");
        unit = "年";
    }
    return std::string("[color=") + (amount >= 0 ? GAIN_COLOUR : LOSS_COLOUR) + "]" +
           escape(shown) + " " + (amount >= 0 ? "+" : "") + std::to_string(amount) + unit +
           "[/color]";
}

std::string body_text(const Dict& event, Dict links) {
    const std::string actor = actor_of(event);
    std::vector<std::string> parts;
    // The space after each full stop gives the panel a gap between sentences. It is added to plain
    // text, before colouring puts in any markup.
    std::string plain = trim(replace_all(story(event), "。", "。 "));
    parts.push_back(coloured_names(plain, actor));

    const std::string id = std::to_string(event.get_int("id", 0));
    const Array items = event.get_array("items");
    for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i].is_dict()) continue;
        const Dict record = items[i].as_dict();
        std::string kind = record.get_string("kind");
        if (kind.empty()) kind = "artifact";
        const Dict after = record.get_dict("after");
        const Dict before = record.get_dict("before");
        // For event 7 the first item gets "7:0:new", and the piece it displaced "7:0:old". The
        // index is the position in the entry's list, so skipped rows leave gaps but never shift a
        // key.
        const std::string new_key = id + ":" + std::to_string(i) + ":new";
        links.set(new_key, Dict{{"item", after}, {"kind", kind}});
        const std::string new_link = item_link(new_key, after, "新装备");
        // Without `replace` the new item is the one broken down, so it is linked and no old item
        // is mentioned. With it, an empty `before` means that the slot was free.
        if (!record.get_bool("replace", false)) {
            parts.push_back("保留旧器，将" + new_link + "分解后继续历练。");
        } else if (before.empty()) {
            parts.push_back("获得并装备" + new_link + "。");
        } else {
            const std::string old_key = id + ":" + std::to_string(i) + ":old";
            links.set(old_key, Dict{{"item", before}, {"kind", kind}});
            parts.push_back("换上" + new_link + "，将旧装备" +
                            item_link(old_key, before, "旧装备") + "分解后继续历练。");
        }
    }

    std::vector<std::string> gains;
    if (const int64_t exp = event.get_int("exp", 0); exp != 0)
        gains.push_back(delta_text("修行", exp));
    for (const Value& v : net_changes(event.get_array("stats"))) {
        const Dict row = v.as_dict();
        std::string label = row.get_string("label");
        if (label.empty()) label = "属性";
        gains.push_back(delta_text(label, row.get_int("delta", 0)));
    }
    for (const Value& v : net_changes(event.get_array("resources"))) {
        const Dict row = v.as_dict();
        std::string label = row.get_string("label");
        if (label.empty()) label = "资源";
        // Never zero here, since net_changes has dropped such rows; the word tells the direction
        // and the number is written without a sign.
        const int64_t delta = row.get_int("delta", 0);
        gains.push_back(std::string("[color=") + (delta > 0 ? GAIN_COLOUR : LOSS_COLOUR) + "]" +
                        (delta > 0 ? "获得" : "失去") + escape(label) +
                        std::to_string(delta > 0 ? delta : -delta) + "[/color]");
    }
    if (!gains.empty()) parts.push_back(join(gains, "，") + "。");
    std::vector<std::string> kept;
    for (const std::string& p : parts)
        if (!p.empty()) kept.push_back(p);
    return trim(join(kept, " "));
}

// Reduces text to comma-separated clauses without the actor's name and keeps as many leading ones
// as fit into `limit` characters. With omit_accounting it also drops stock reward phrases and
// every clause holding a plus sign or an ASCII digit, so "灵石+50" disappears whole.
std::string personal_fragment(std::string_view value, std::string_view actor, int limit,
                              bool omit_accounting) {
    std::string s = one_line(value, actor);
    if (!actor.empty()) s = replace_all(s, actor, "");
    if (omit_accounting)
        for (const char* phrase :
             {"获得了大量奖励", "获得了奖励", "提升了实力", "历练一番后归宗", "历练后归宗"})
            s = replace_all(s, phrase, "");
    for (const char* mark : {"。", "！", "？", "；"}) s = replace_all(s, mark, "，");
    std::vector<std::string> clauses;
    for (const std::string& c : split_at(s, {"，"})) {
        if (omit_accounting) {
            bool accounting = contains(c, "+") || contains(c, "＋");
            for (char ch : c)
                if (ch >= '0' && ch <= '9') accounting = true;
            if (accounting) continue;
        }
        clauses.push_back(c);
    }
    if (clauses.empty()) return {};
    const size_t cap = static_cast<size_t>(std::max(0, limit));
    // An overlong first clause is cut to leave room for the ellipsis: at a limit of 16, a clause
    // of 20 characters keeps 15. At least one character is kept even when the limit is 0.
    if (length(clauses[0]) > cap)
        return utf8_substr(clauses[0], 0, std::max<size_t>(1, cap > 0 ? cap - 1 : 0)) + "…";
    std::string out = clauses[0];
    for (size_t i = 1; i < clauses.size(); ++i) {
        std::string longer = out + "，" + clauses[i];
        // Stops at the first clause that does not fit instead of trying shorter ones behind it, so
        // the result stays an unbroken beginning.
        if (length(longer) > cap) break;
        out = std::move(longer);
    }
    return out;
}

std::string personal_description(const Dict& event, std::string_view actor_name) {
    const std::string actor = actor_name.empty() ? actor_of(event) : std::string(actor_name);
    const std::string name = name_of(event);
    std::vector<std::string> parts;

    std::string told = opening(event);
    // The text carries the name stored in the entry. It is changed to the name asked for, or
    // personal_fragment would not find it to remove.
    if (const std::string old = actor_of(event); old != actor) told = replace_all(told, old, actor);
    std::string scene = personal_fragment(told, actor, 16);
    // The stock opening names the encounter, and so does the heading of the line, so only the
    // outing is kept.
    if (contains(told, "遇到「" + name + "」")) scene = "外出历练";
    if (!scene.empty()) parts.push_back(scene);

    std::vector<std::string> choices;
    std::string result;
    std::string battle_result;
    bool lost = false;
    for (const Value& v : event.get_array("steps")) {
        if (!v.is_dict()) continue;
        const Dict step = v.as_dict();
        const std::string choice = step.get_string("text");
        // Drops a choice only when it repeats the one just before it; the same choice made again
        // later still counts.
        if (!choice.empty() && (choices.empty() || choices.back() != choice))
            choices.push_back(choice);
        const std::string summary = step.get_string("summary");
        if (!contains(summary, PLAIN_FALLBACK_MARK)) {
            std::string f = personal_fragment(summary, actor, 12);
            // The last usable summary wins, as does the last battle below.
            if (!f.empty()) result = f;
        }
        if (const Value* won = step.find("battle_won")) {
            lost = !won->as_bool();
            battle_result = lost ? LOST_BATTLE : "斗法获胜";
        }
    }
    // Choices pass false for omit_accounting, so that a label with a number in it is not emptied.
    // With three or more, only the first and the last are named.
    if (choices.size() == 1) {
        parts.push_back("选择「" + personal_fragment(choices[0], actor, 14, false) + "」");
    } else if (choices.size() > 1) {
        parts.push_back("先选择「" + personal_fragment(choices.front(), actor, 6, false) +
                        "」，再「" + personal_fragment(choices.back(), actor, 6, false) + "」");
    }
    // A defeat replaces whatever the summary said, while a victory only fills in when there was no
    // summary.
    if (!battle_result.empty() && (lost || result.empty())) result = battle_result;
    const Array items = event.get_array("items");
    if (result.empty() && !items.empty())
        result =
            items[items.size() - 1].as_dict().get_bool("replace", false) ? "换上新器" : "保留旧器";
    if (!result.empty()) parts.push_back(result);
    const bool reward = !items.empty() || positive_net(event.get_array("resources"));
    const bool improved = event.get_int("exp", 0) > 0 || positive_net(event.get_array("stats"));
    if (reward) parts.push_back("获得了奖励");
    if (improved) parts.push_back("提升了实力");
    if (result.empty() && !reward && !improved) parts.push_back("历练后归宗");

    // This heading is the exact pattern heading_end looks for when the line must be shortened. The
    // encounter's name is cut with an empty actor, so nothing is removed from it.
    const std::string line =
        fmt("%s遭遇了「%s」。", actor, personal_fragment(name, "", 12, false)) +
        sentence(join(parts, "，"));
    return compact_personal_text(line, PERSONAL_LIMIT);
}

namespace {

// The beginning "…遭遇了「name」。" (at least one character before it), or npos.
size_t heading_end(std::string_view text) {
    const std::string_view met = "遭遇了「";
    size_t from = 1;
    while (true) {
        const size_t at = text.find(met, from);
        if (at == std::string_view::npos) return std::string_view::npos;
        const size_t name_start = at + met.size();
        const size_t close = text.find("」", name_start);
        if (close == std::string_view::npos) return std::string_view::npos;
        const size_t end = close + std::string_view("」").size();
        // A closing quote without a full stop behind it does not end the heading; the search then
        // goes on for a later opening.
        if (text.substr(end, std::string_view("。").size()) == "。")
            return end + std::string_view("。").size();
        from = at + 1;
    }
}

// "选择「name」" from the last "选择「name」" or "再「name」" of the body, else "".
std::string kept_choice(std::string_view body) {
    size_t best = std::string_view::npos;
    std::string name;
    for (std::string_view open : {std::string_view("选择「"), std::string_view("再「")}) {
        size_t from = 0;
        while (true) {
            const size_t at = body.find(open, from);
            if (at == std::string_view::npos) break;
            from = at + 1;
            const size_t start = at + open.size();
            const size_t close = body.find("」", start);
            if (close == std::string_view::npos || close == start) continue;
            // The opening furthest along wins, whichever form it has: "先选择「甲」，再「乙」" gives "选择「乙」",
            // so the latest decision survives shortening.
            if (best == std::string_view::npos || at > best) {
                best = at;
                name = std::string(body.substr(start, close - start));
            }
        }
    }
    return name.empty() ? std::string() : "选择「" + name + "」";
}

// Keeps one character of the limit for the ellipsis: 46 leaves 45 of text. Trailing marks are then
// removed in the listed order, each at most once, so the cut does not end in "，…" or an open
// quote.
std::string cut_with_ellipsis(const std::string& text, int limit) {
    std::string out = utf8_substr(text, 0, static_cast<size_t>(std::max(1, limit - 1)));
    for (const char* tail : {"，", "。", "「"}) out = strip_tail(out, tail);
    return out + "…";
}

}  // namespace

std::string compact_personal_text(std::string_view value, int limit) {
    const size_t cap = static_cast<size_t>(std::max(0, limit));
    std::string text = trim(replace_all(std::string(value), "\n", "，"));
    if (length(text) <= cap) return text;
    // Besides saving characters, these rewrites produce the short forms by which the clause loop
    // below recognises gains, so they must come first.
    text = replace_all(text, "获得了大量奖励", "获得奖励");
    text = replace_all(text, "获得了奖励", "获得奖励");
    text = replace_all(text, "提升了实力", "提升实力");
    if (length(text) <= cap) return text;

    const size_t split = heading_end(text);
    const std::string heading = split == std::string::npos ? std::string() : text.substr(0, split);
    const std::string body = split == std::string::npos ? text : text.substr(split);
    const std::string choice = kept_choice(body);
    const std::vector<std::string> clauses = split_at(body, {"。", "；", "，"});

    std::string result;
    if (heading.empty()) {
        if (clauses.size() >= 2) {
            const std::string last = sentence(clauses.back());
            // Guarantees at least two characters of the first clause. With a limit of 46 and a
            // last sentence of 10, room is 34, and 34 plus the two marks plus 10 fill the limit
            // exactly.
            if (length(last) + 3 < cap) {
                const int room = limit - static_cast<int>(length(last)) - 2;
                std::string cut =
                    utf8_substr(clauses[0], 0, static_cast<size_t>(std::max(0, room)));
                return utf8_substr(cut + "…，" + last, 0, cap);
            }
        }
        return cut_with_ellipsis(text, limit);
    }

    std::string scene, outcome;
    std::vector<std::string> gains;
    for (size_t i = 0; i < clauses.size(); ++i) {
        const std::string& c = clauses[i];
        // Choice clauses are skipped because `choice` already holds the one to keep, and build
        // puts it back.
        if (contains(c, "选择「") || starts_with(c, "再「")) continue;
        if (contains(c, "获得奖励") || contains(c, "提升实力")) {
            gains.push_back(c);
        } else if (i == 0) {
            // Clauses too long or already shortened with an ellipsis are left out rather than cut
            // again. Only the first clause can be the scene; of the later ones the last that fits
            // becomes the outcome.
            if (length(c) <= 10 && !contains(c, "…")) scene = c;
        } else if (length(c) <= 12 && !contains(c, "…")) {
            outcome = c;
        }
    }
    const bool lost = contains(body, "斗法失利");
    // Splitting at commas tore the defeat text in two and may have left only its second half as
    // the outcome, so the whole is restored.
    if (lost) outcome = LOST_BATTLE;
    auto build = [&](bool with_scene, bool with_outcome) {
        std::vector<std::string> pieces;
        if (with_scene && !scene.empty()) pieces.push_back(scene);
        if (!choice.empty()) pieces.push_back(choice);
        if (with_outcome && !outcome.empty()) pieces.push_back(outcome);
        if (!gains.empty()) pieces.push_back(join(gains, "，"));
        return heading + sentence(join(pieces, "，"));
    };
    result = build(true, true);
    // The scene is given up first, then the outcome, though a defeat is never dropped. Heading,
    // choice and gains stay in every version, and if that is still too long the end is cut off.
    if (length(result) > cap) result = build(false, true);
    if (length(result) > cap && !lost) result = build(false, false);
    if (length(result) <= cap) return result;
    return cut_with_ellipsis(result.empty() ? text : result, limit);
}

}  // namespace veltmar::auto_xunyuan::journal
