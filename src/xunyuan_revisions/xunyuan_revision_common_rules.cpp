/*
 * Gives the revision layers one guarded way to read templates and table files: a lookup that fails
 * yields null or an empty value instead of reading past the data. Template reads go through
 * dict_at, array_at and text_at, on which the node, choice and battle helpers and the two visitors
 * are built. Tables come in through packaged_table, and the map readers turn their records into
 * keyed rows, leaving out rows of the wrong shape. Warnings gather in one mutex-guarded list for
 * the whole process until take_developer_warnings empties it.
 */
#include "xunyuan_revisions/xunyuan_revision_common_rules.h"

#include <cstdio>
#include <deque>
#include <mutex>

#include "core/utf8.h"
#include "platform/folders.h"
#include "platform/packaged_data.h"

namespace veltmar::xunyuan_revisions {

namespace {

constexpr size_t KEPT_WARNINGS = 256;

// A function-local static is built on first use, so a warning raised while the program's globals
// are still being initialised finds a live mutex.
std::mutex& warnings_guard() {
    static std::mutex guard;
    return guard;
}

std::deque<std::string>& kept_warnings() {
    static std::deque<std::string> kept;
    return kept;
}

}  // namespace

void developer_warning(std::string message) {
    // Printed before the move below empties the message; the lock covers only the kept list.
    std::fprintf(stderr, "xunyuan revisions: %s\n", message.c_str());
    std::lock_guard<std::mutex> lock(warnings_guard());
    auto& kept = kept_warnings();
    kept.push_back(std::move(message));
    // Trimmed after the push, so the 257th warning pushes out the oldest one.
    if (kept.size() > KEPT_WARNINGS) kept.pop_front();
}

std::vector<std::string> take_developer_warnings() {
    std::lock_guard<std::mutex> lock(warnings_guard());
    auto& kept = kept_warnings();
    std::vector<std::string> out(kept.begin(), kept.end());
    kept.clear();
    return out;
}

size_t text_length(std::string_view text) {
    return utf8_length(text);
}

bool starts_with(std::string_view text, std::string_view prefix) {
    // substr clamps to the text's end, so a text shorter than the prefix simply compares unequal.
    return text.substr(0, prefix.size()) == prefix;
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

size_t count_of(std::string_view text, std::string_view part) {
    // An empty part is found at every position and would never move the search on.
    if (part.empty()) return 0;
    size_t n = 0;
    // Matches do not overlap: "aa" is counted once in "aaa".
    for (size_t at = text.find(part); at != std::string_view::npos;
         at = text.find(part, at + part.size()))
        ++n;
    return n;
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    if (from.empty()) return text;
    // The search resumes after the inserted text, so a replacement that contains `from` is not
    // replaced again: "a" to "aa" turns "aba" into "aabaa" and stops.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string fill(std::string_view pattern, std::initializer_list<std::string_view> args) {
    std::string out;
    auto next = args.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
            // A "%s" beyond the last argument is dropped, and arguments left over are ignored.
            // Inserted text is not scanned again, so a "%s" inside an argument stays as it is.
            if (next != args.end()) out += *next++;
            ++i;
            continue;
        }
        out += pattern[i];
    }
    return out;
}

const Dict* dict_at(const Dict& owner, std::string_view key) {
    const Value* v = owner.find(key);
    return v ? v->if_dict() : nullptr;
}

const Array* array_at(const Dict& owner, std::string_view key) {
    const Value* v = owner.find(key);
    return v ? v->if_array() : nullptr;
}

std::string text_at(const Dict& owner, std::string_view key) {
    const Value* v = owner.find(key);
    return v && v->is_string() ? v->str() : std::string();
}

const Dict* node_of(const Dict& tpl, std::string_view node_id) {
    const Dict* nodes = dict_at(tpl, "nodes");
    return nodes ? dict_at(*nodes, node_id) : nullptr;
}

Array choices_of(const Dict& node) {
    const Array* choices = array_at(node, "choices");
    return choices ? *choices : Array();
}

size_t choice_count(const Dict& node) {
    const Array* choices = array_at(node, "choices");
    return choices ? choices->size() : 0;
}

const Dict* battle_of(const Dict& choice) {
    const Dict* effects = dict_at(choice, "effects");
    return effects ? dict_at(*effects, "battle") : nullptr;
}

bool has_live_battle(const Dict& choice) {
    const Dict* battle = battle_of(choice);
    return battle && !battle->empty();
}

bool has_battle_key(const Dict& choice) {
    const Dict* effects = dict_at(choice, "effects");
    return effects && effects->has("battle");
}

// The visitor receives a handle by value that shares the stored record, so a set inside the
// visitor changes the template itself. Nodes that are not records are passed over.
void for_each_node(const Dict& tpl, const std::function<void(const std::string&, Dict)>& visit) {
    const Dict* nodes = dict_at(tpl, "nodes");
    if (!nodes) return;
    for (const auto& [id, node] : *nodes)
        if (const Dict* n = node.if_dict()) visit(id, *n);
}

void for_each_choice(const Dict& tpl,
                     const std::function<void(const std::string&, size_t, Dict)>& visit) {
    for_each_node(tpl, [&](const std::string& node_id, Dict node) {
        const Array choices = choices_of(node);
        // The index is the position in the stored list: if entry 1 is not a record, the visitor
        // sees 0 and 2.
        for (size_t i = 0; i < choices.size(); ++i)
            if (const Dict* c = choices[i].if_dict()) visit(node_id, i, *c);
    });
}

Value packaged_table(std::string_view relative_path) {
    Value table = platform::packaged_data_table(relative_path);
    // The value is still returned after the warning; the parse functions turn a non-record into
    // empty tables.
    if (!table.is_dict())
        developer_warning("table " + std::string(relative_path) + " is missing or not a record");
    return table;
}

std::string packaged_text(std::string_view relative_path) {
    platform::ReadResult read = platform::read_packaged_text(relative_path);
    if (!read.ok()) {
        developer_warning("cannot read " + std::string(relative_path));
        return {};
    }
    return read.bytes;
}

bool read_text(const Value& v, std::string& out) {
    if (!v.is_string()) return false;
    out = v.str();
    return true;
}

bool read_texts(const Value& v, size_t n, std::vector<std::string>& out) {
    const Array* list = v.if_array();
    if (!list || (n != 0 && list->size() != n)) return false;
    // Cleared only once the length fits. A false result can leave `out` untouched or holding the
    // texts before the bad element, so callers use it only on true.
    out.clear();
    for (const Value& e : *list) {
        if (!e.is_string()) return false;
        out.push_back(e.str());
    }
    return true;
}

TextMap read_text_map(const Value& v, std::string_view table) {
    TextMap out;
    const Dict* rows = v.if_dict();
    if (!rows) {
        // Null passes silently as an empty table; a value of any other wrong shape is reported.
        if (!v.is_null()) developer_warning(std::string(table) + " is not a record");
        return out;
    }
    for (const auto& [key, value] : *rows) {
        // A bad row is skipped alone and the remaining rows still load.
        if (!value.is_string())
            developer_warning(std::string(table) + " row \"" + key + "\" is not a text");
        else if (!out.add(key, value.str()))
            developer_warning(std::string(table) + " row \"" + key + "\" repeats");
    }
    return out;
}

TextListMap read_text_list_map(const Value& v, size_t n, std::string_view table) {
    TextListMap out;
    const Dict* rows = v.if_dict();
    if (!rows) {
        if (!v.is_null()) developer_warning(std::string(table) + " is not a record");
        return out;
    }
    for (const auto& [key, value] : *rows) {
        std::vector<std::string> texts;
        // The length check here is what lets code that loaded a map with n = 3 index [0] to [2] of
        // a found row without testing its size.
        if (!read_texts(value, n, texts))
            developer_warning(std::string(table) + " row \"" + key + "\" has another shape");
        else if (!out.add(key, std::move(texts)))
            developer_warning(std::string(table) + " row \"" + key + "\" repeats");
    }
    return out;
}

}  // namespace veltmar::xunyuan_revisions
