#pragma once

// What the story revision layers share: the developer warnings a mismatched table entry
// gives (the entry is then skipped whole), text lengths in code points, and guarded access
// to the template records, so that no layer reads past a list or writes to a node or a
// record that the template lacks.

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/value.h"

namespace veltmar::xunyuan_revisions {

// The actor placeholder: stored, compared and matched unfilled.
inline constexpr std::string_view ACTOR = "{actor}";

// A developer warning: to stderr, and kept (the last 256) for the checks that read them.
void developer_warning(std::string message);
// The warnings kept since the last call, oldest first; the list is emptied.
std::vector<std::string> take_developer_warnings();

// Characters of a text (code points), "{actor}" counted as its seven.
size_t text_length(std::string_view text);
bool starts_with(std::string_view text, std::string_view prefix);
bool contains(std::string_view text, std::string_view part);
size_t count_of(std::string_view text, std::string_view part);
std::string replace_all(std::string text, std::string_view from, std::string_view to);
// `pattern` with each "%s" replaced by the next argument, in order.
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> args);

// The record under `key` when it holds one, else null. The pointer stays valid while the
// owner keeps its shape; the handle it points to shares the stored record.
const Dict* dict_at(const Dict& owner, std::string_view key);
const Array* array_at(const Dict& owner, std::string_view key);
// The text under `key`, or "" when it holds none.
std::string text_at(const Dict& owner, std::string_view key);

// A template's node of that id, or null.
const Dict* node_of(const Dict& tpl, std::string_view node_id);
// The choices of a node (an empty list when it has none).
Array choices_of(const Dict& node);
// The number of choices of a node.
size_t choice_count(const Dict& node);
// The battle record of a choice's effects when the effects hold one, else null.
const Dict* battle_of(const Dict& choice);
// A choice whose effects hold a non-empty battle record.
bool has_live_battle(const Dict& choice);
// A choice whose effects hold the key `battle` at all (an empty record counts).
bool has_battle_key(const Dict& choice);

// Each node of a template in its stored order, with its id.
void for_each_node(const Dict& tpl, const std::function<void(const std::string&, Dict)>& visit);
// Each choice of each node, in stored order: node id, the choice's index, the choice.
void for_each_choice(const Dict& tpl,
                     const std::function<void(const std::string&, size_t, Dict)>& visit);

// A table of the packaged data folder, or null with a warning when it cannot be read.
Value packaged_table(std::string_view relative_path);
// A packaged text file (a story book), or "" with a warning.
std::string packaged_text(std::string_view relative_path);

// Reading a table value of a given shape: a text; a list of exactly `n` texts (any number
// when `n` is 0). False when the value has another shape.
bool read_text(const Value& v, std::string& out);
bool read_texts(const Value& v, size_t n, std::vector<std::string>& out);

// A table keyed by text, in its stored order, looked up by the exact whole key. A copy
// given a set of `hits` records every key found in it: the catalogue dump lists the keys a
// pass never meets that way.
template <class T>
struct KeyedRows {
    std::vector<std::pair<std::string, T>> rows;
    std::map<std::string, size_t, std::less<>> index;
    std::shared_ptr<std::set<std::string>> hits;

    const T* find(std::string_view key) const {
        auto it = index.find(key);
        if (it == index.end()) return nullptr;
        if (hits) hits->insert(it->first);
        return &rows[it->second].second;
    }
    // The keys no lookup found since `hits` was given.
    std::vector<std::string> unmet() const {
        std::vector<std::string> out;
        for (const auto& [key, value] : rows)
            if (!hits || !hits->count(key)) out.push_back(key);
        return out;
    }
    bool has(std::string_view key) const { return index.find(key) != index.end(); }
    size_t size() const { return rows.size(); }
    // A later row of a key already held replaces nothing: the first stands.
    bool add(std::string key, T value) {
        if (has(key)) return false;
        index.emplace(key, rows.size());
        rows.emplace_back(std::move(key), std::move(value));
        return true;
    }
};
using TextMap = KeyedRows<std::string>;
using TextListMap = KeyedRows<std::vector<std::string>>;

// The rows of a record of texts (`table` names it in the warnings): a row whose value is
// not a text, or whose key repeats, is left out with a warning.
TextMap read_text_map(const Value& v, std::string_view table);
// The rows of a record of text lists of `n` texts each (any number when `n` is 0).
TextListMap read_text_list_map(const Value& v, size_t n, std::string_view table);

}  // namespace veltmar::xunyuan_revisions
