/*
 * Replaces retired wording in texts, using a table of term and replacement rows read from packaged
 * data on first use. A text first passes quick checks (empty, resource path, no listed term
 * inside) and only then meets the combined pattern, whose matches are looked up by term. The tree
 * walk applies this to strings nested in records and arrays, skips preserved keys and edits the
 * tree in place. If the pattern fails to build, texts come back unchanged.
 */
#include "people/copy_revision_rules.h"

#include <cstdio>
#include <unordered_map>

#include "core/utf8.h"
#include "people/text_pattern_rules.h"
#include "platform/packaged_data.h"

namespace veltmar::people {

namespace {

struct Revision {
    std::vector<std::pair<std::string, std::string>> rows;
    std::unordered_map<std::string, std::string> by_term;  // first row of a term wins
    // The terms by their first character: most texts hold none, and a literal look finds
    // that far sooner than the pattern of every term does.
    std::unordered_map<char32_t, std::vector<std::string>> by_first;
    TextPattern pattern;
};

// Built once on first use and kept for the run.
const Revision& revision() {
    static const Revision r = [] {
        Revision out;
        Dict table = platform::packaged_data_table("data/copy_revision.json").as_dict();
        std::string alternatives;
        for (const Value& row : table.get_array("replacements")) {
            Array pair = row.as_array();
            std::string term = pair.get_string(0);
            // An empty term would add an empty alternative, which matches at any position, and it
            // has no first character to index.
            if (term.empty()) continue;
            out.rows.emplace_back(term, pair.get_string(1));
            out.by_term.emplace(term, pair.get_string(1));
            size_t first = 0;
            out.by_first[utf8_next(term, first)].push_back(term);
            // Alternatives keep the table's order because the earlier one wins at a position, and
            // escaping makes each term match literally.
            if (!alternatives.empty()) alternatives += '|';
            alternatives += TextPattern::escape(term);
        }
        if (!alternatives.empty()) {
            out.pattern = TextPattern(alternatives);
            if (!out.pattern.ok()) {
                std::fprintf(stderr, "copy revision: pattern failed: %s\n",
                             out.pattern.error().c_str());
            }
        }
        return out;
    }();
    return r;
}

// Walks the text one character at a time and compares only the terms that begin with that
// character; at keeps the character's start, since utf8_next has already moved pos past it.
bool holds_a_term(const Revision& r, std::string_view text) {
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t at = pos;
        auto it = r.by_first.find(utf8_next(text, pos));
        if (it == r.by_first.end()) continue;
        for (const std::string& term : it->second)
            if (text.substr(at).starts_with(term)) return true;
    }
    return false;
}

bool is_resource_path(std::string_view text) {
    for (std::string_view prefix : {"res://", "user://", "美术素材/"}) {
        if (text.substr(0, prefix.size()) == prefix) return true;
    }
    return false;
}

void rewrite_value(Value& value);

// Strings are revised here because rewrite_value handles only containers. Array is a handle to
// shared contents, so taking it by value still edits the caller's tree.
void rewrite_array(Array array) {
    for (Value& v : array) {
        if (v.is_string()) {
            v = Value(revise_copy_text(v.str()));
        } else {
            rewrite_value(v);
        }
    }
}

void rewrite_dict(Dict dict) {
    for (const std::string& key : dict.keys()) {
        // A preserved key shields its whole subtree, so a record stored under "source" is not
        // walked either.
        if (is_copy_revision_preserved_key(key)) continue;
        Value* v = dict.find(key);
        if (v == nullptr) continue;
        if (v->is_string()) {
            std::string revised = revise_copy_text(v->str());
            if (revised != v->str()) dict.set(key, revised);
        } else {
            rewrite_value(*v);
        }
    }
}

void rewrite_value(Value& value) {
    if (value.is_dict()) {
        rewrite_dict(value.as_dict());
    } else if (value.is_array()) {
        rewrite_array(value.as_array());
    }
}

}  // namespace

const std::vector<std::pair<std::string, std::string>>& copy_revision_rows() {
    return revision().rows;
}

bool copy_revision_loaded() {
    return !revision().rows.empty() && revision().pattern.ok();
}

bool is_copy_revision_preserved_key(std::string_view key) {
    for (std::string_view k :
         {"id", "next", "source", "seed", "xunyuan_reward_seed_text", "xunyuan_balance_profile",
          "enemy_balance_profile", "balance_profile"}) {
        if (key == k) return true;
    }
    return false;
}

std::string revise_copy_text(std::string_view text) {
    if (text.empty() || is_resource_path(text)) return std::string(text);
    const Revision& r = revision();
    if (!r.pattern.ok() || !holds_a_term(r, text)) return std::string(text);
    return r.pattern.replace_all(text, [&r](const TextMatch& m) {
        // Group 0 is the matched text, which is itself the key into by_term; a match with no row
        // is put back as it was.
        auto it = r.by_term.find(m.groups.empty() ? std::string() : m.groups[0]);
        return it == r.by_term.end() ? (m.groups.empty() ? std::string() : m.groups[0])
                                     : it->second;
    });
}

void rewrite_tree(Value value) {
    rewrite_value(value);
}

std::string identity_seed_role(std::string_view role) {
    if (role == "行云阵师") return "祈雨祭司";
    return std::string(role);
}

}  // namespace veltmar::people
