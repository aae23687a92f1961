/*
 * Maps retired branch names in free text to canonical sects and uses the result to attach a person
 * to a rival sect. The two tables behind it are loaded on first use, checked as a whole, and kept
 * in function statics. canonical_sect_text is the centre: sect_by_name searches its output,
 * apply_sect_identity writes the sect it found into the person, and unify_story walks a nested
 * value and rewrites its strings in place. The row checks in read_sect_branches are what let the
 * replacements run one after another without renaming a name twice.
 */
#include "people/sect_identity_rules.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "core/utf8.h"
#include "people/name_table_catalog.h"
#include "platform/packaged_data.h"

namespace veltmar::people {

namespace {

// The search resumes behind the inserted text, so a replacement that contains the searched name is
// not expanded again. An empty search string would match at each position and keep the loop
// growing the text, hence the early return.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    if (from.empty()) return text;
    size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
    return text;
}

bool unify_skips(std::string_view key) {
    for (std::string_view k :
         {"id", "next", "source", "portrait_card_path", "enemy_portrait_card_path"}) {
        if (key == k) return true;
    }
    return false;
}

// Recurses through arrays and records, writing back only strings that really change. Array items
// have no key of their own, so the skip list is not consulted for them.
void unify_value(Value& value) {
    if (value.is_array()) {
        for (Value& v : value.as_array()) {
            if (v.is_string()) {
                if (std::string c = canonical_sect_text(v.str()); c != v.str()) v = Value(c);
            } else {
                unify_value(v);
            }
        }
        return;
    }
    if (!value.is_dict()) return;
    // A handle on the same record, which is how the set below reaches the caller's data. It
    // replaces values of existing keys and adds none.
    Dict dict = value.as_dict();
    for (const std::string& key : dict.keys()) {
        Value* v = dict.find(key);
        if (v == nullptr) continue;
        if (v->is_string()) {
            if (unify_skips(key)) continue;
            // Most texts name no branch sect: those are left as they are.
            if (std::string c = canonical_sect_text(v->str()); c != v->str()) dict.set(key, c);
        } else {
            unify_value(*v);
        }
    }
}

}  // namespace

// One bad row empties the whole table, so callers see either all the renames or none. Several
// retired names may share one canonical sect, but A to B followed by B to C is refused, because B
// would then be both canonical and retired.
SectBranchTable read_sect_branches(const Value& data) {
    SectBranchTable out;
    std::string& error = out.error;
    const Value* rows = data.as_dict().find("branches");
    if (!rows || !rows->is_array() || rows->as_array().empty()) error = "no \"branches\" rows";
    for (const Value& v : error.empty() ? rows->as_array() : Array()) {
        // Rows before this one were all accepted, so the accepted count plus one is the row's
        // position counted from 1.
        const std::string where = "row " + std::to_string(out.rows.size() + 1);
        const Dict r = v.as_dict();
        std::string from = r.get_string("retired"), to = r.get_string("canonical");
        const auto named = [&](const std::string& name, bool retired) {
            return std::any_of(out.rows.begin(), out.rows.end(), [&](const auto& row) {
                return (retired ? row.first : row.second) == name;
            });
        };
        if (from.empty() || to.empty() || from == to) {
            error = where + " does not map a retired name to another canonical one";
        } else if (named(from, true)) {
            error = where + ": " + from + " is retired twice";
        } else if (named(to, true) || named(from, false)) {
            // Replacing in table order would then rename a name twice.
            error = where + " chains a retired name into another row";
        }
        if (!error.empty()) break;
        out.rows.emplace_back(std::move(from), std::move(to));
    }
    if (!error.empty()) out.rows.clear();
    return out;
}

const std::vector<std::pair<std::string, std::string>>& sect_branches() {
    static const std::vector<std::pair<std::string, std::string>> rows = [] {
        SectBranchTable t =
            read_sect_branches(platform::packaged_data_table(SECT_BRANCH_TABLE_PATH));
        if (!t.error.empty())
            std::fprintf(stderr, "sect identity: %s is malformed: %s\n", SECT_BRANCH_TABLE_PATH,
                         t.error.c_str());
        return std::move(t.rows);
    }();
    return rows;
}

ExpeditionSectTable read_expedition_sects(const Value& data) {
    ExpeditionSectTable out;
    out.sects = read_name_list(data.as_dict(), "sects", 0, out.error);
    // The count is checked only when the names themselves read well, so the more specific error
    // from read_name_list is not overwritten.
    if (out.error.empty() && out.sects.size() != EXPEDITION_SECT_COUNT)
        out.error = "\"sects\" holds " + std::to_string(out.sects.size()) +
                    " names, not one for each of the " + std::to_string(EXPEDITION_SECT_COUNT) +
                    " raider levels";
    if (!out.error.empty()) out.sects.clear();
    return out;
}

const std::vector<std::string>& expedition_sects() {
    static const std::vector<std::string> names = [] {
        ExpeditionSectTable t =
            read_expedition_sects(platform::packaged_data_table(EXPEDITION_SECT_TABLE_PATH));
        if (!t.error.empty())
            std::fprintf(stderr, "sect identity: %s is malformed: %s\n", EXPEDITION_SECT_TABLE_PATH,
                         t.error.c_str());
        return std::move(t.sects);
    }();
    return names;
}

namespace {

// True when a branch name occurs in the text. No replacement makes a branch name, so a text
// without one comes out unchanged; most texts name none.
bool names_a_branch(std::string_view text) {
    // Groups the branch names by first character, so most positions in a text cost one hash
    // lookup. The views point into the static rows of sect_branches, which outlive this map.
    static const auto by_first = [] {
        std::unordered_map<char32_t, std::vector<std::string_view>> m;
        for (const auto& [from, to] : sect_branches()) {
            size_t at = 0;
            m[utf8_next(from, at)].push_back(from);
        }
        return m;
    }();
    size_t pos = 0;
    while (pos < text.size()) {
        // Keeps the start of the character, because utf8_next moves pos past it and the prefix
        // test needs the full name.
        const size_t at = pos;
        auto it = by_first.find(utf8_next(text, pos));
        if (it == by_first.end()) continue;
        for (std::string_view name : it->second)
            if (text.substr(at).starts_with(name)) return true;
    }
    return false;
}

}  // namespace

std::string canonical_sect_text(std::string_view text) {
    std::string out(text);
    if (!names_a_branch(text)) return out;
    for (const auto& [from, to] : sect_branches()) out = replace_all(std::move(out), from, to);
    return out;
}

// The match is by substring, so a longer title such as a sect name followed by a post still finds
// its sect. A rival with an empty name is skipped because an empty string occurs in any text.
Dict sect_by_name(std::string_view text, const Array& rival_sects) {
    std::string canonical = canonical_sect_text(text);
    for (const Value& sect : rival_sects) {
        Dict d = sect.as_dict();
        std::string name = d.get_string("name");
        if (!name.empty() && canonical.find(name) != std::string::npos) return d;
    }
    return Dict();
}

void apply_sect_identity(Dict person, std::string_view affiliation, const Array& rival_sects) {
    Dict sect = sect_by_name(affiliation, rival_sects);
    if (sect.empty()) return;
    // A person without a member_post takes the affiliation text as its post, with branch names
    // replaced as well.
    std::string post =
        canonical_sect_text(person.get_string("member_post", std::string(affiliation)));
    person.set("sect_id", sect.get("id", Value("")));
    person.set("sect_name", sect.get_string("name"));
    // A deep copy, so later edits to the person's traits do not reach the rival sect's own tags.
    person.set("sect_traits", sect.get_array("tags").duplicate(true));
    person.set("member_post", post);
    person.set("post", post);
    person.set("xunyuan_affiliation", sect.get_string("name"));
}

void unify_story(Value value) {
    unify_value(value);
}

}  // namespace veltmar::people
