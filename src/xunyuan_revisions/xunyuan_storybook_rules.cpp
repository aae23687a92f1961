/*
 * Rewrites story templates in place from line-based book texts and a small table of titles,
 * retreat texts and personas. parse_book turns text into BookLine records, line_fault tests each
 * against the templates, and apply_line writes those that pass; a faulty line is reported and
 * skipped whole. The order inside apply_all matters: choices are stamped while they still hold
 * their old labels, then the lines are applied, and only then are the values derived from names
 * and openings set.
 */
#include "xunyuan_revisions/xunyuan_storybook_rules.h"

namespace veltmar::xunyuan_revisions::xunyuan_storybook {

namespace {

// White space and control characters at either end of a line.
bool is_trimmed(unsigned char c) {
    // Callers cast to unsigned char first. As signed chars the bytes of Chinese UTF-8 text would
    // be negative, pass the 0x20 test and be cut away.
    return c <= 0x20 || c == 0x7f;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_trimmed(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && is_trimmed(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Every part between separators, empty parts included.
std::vector<std::string> split(std::string_view s, char separator) {
    // The result has at least one part, even for empty input, so callers may read index 0
    // unchecked. "a||b" gives "a", "" and "b".
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at = s.find(separator); at != std::string_view::npos;
         at = s.find(separator, from)) {
        parts.emplace_back(s.substr(from, at - from));
        from = at + 1;
    }
    parts.emplace_back(s.substr(from));
    return parts;
}

void stamp_choices(const Array& templates) {
    for (const Value& t : templates) {
        const Dict* tpl = t.if_dict();
        if (!tpl) continue;
        const std::string id = text_at(*tpl, "id");
        for_each_choice(*tpl, [&](const std::string& node_id, size_t index, Dict choice) {
            // Has to happen before apply_line replaces the label, or the seed would hold the
            // revised text.
            choice.set("reward_seed_text", text_at(choice, "text"));
            choice.set("story_source", id + "/" + node_id + "/" + std::to_string(index));
        });
    }
}

// Expects a line that line_fault has accepted: the node pointer, the choices and cells[i] are used
// without a further test. Dict values act as shared handles, so setting keys on these local copies
// changes the templates themselves.
void apply_line(Dict tpl, const BookLine& line, const Tables& tables) {
    Dict node = *node_of(tpl, line.node_id);
    if (line.node_id == "start") {
        tpl.set("entry", line.opening);
        tpl.set("storybook_revision", 1);
    } else {
        node.set("entry", line.opening);
        node.set("text", line.opening);
        node.set("standalone_continuation", true);
    }
    const Array choices = choices_of(node);
    for (size_t i = 0; i < choices.size(); ++i) {
        Dict choice = choices[i].as_dict();
        const std::vector<std::string>& parts = line.cells[i];
        choice.set("text", parts[0]);
        // An empty battle record takes no texts: it would read as a fight afterwards.
        const Dict* battle = has_live_battle(choice) ? battle_of(choice) : nullptr;
        const bool battle_key = has_battle_key(choice);
        // A choice that leads on takes its second part as the transition, and a live fight reuses
        // it as its win text. With the label alone the transition becomes empty, replacing any
        // earlier one.
        if (choice.has("next")) {
            const std::string transition = parts.size() > 1 ? parts[1] : std::string();
            choice.set("transition_text", transition);
            if (battle) {
                Dict b = *battle;
                b.set("story_win_text", transition);
                // Without a retreat text the fight keeps the loss text it had.
                if (const std::string* retreat = tables.battle_retreats.find(text_at(tpl, "id")))
                    b.set("story_loss_text", *retreat);
                else
                    developer_warning("Storybook retreat text missing: " + text_at(tpl, "id"));
            } else if (!battle_key) {
                choice.set("cost", "none");
            }
        } else if (battle_key) {
            // A fight without a next node restates its label as the result: "应战" becomes
            // "{actor}应战。". The second and third parts are the win and loss texts; a missing one
            // leaves the old text standing.
            choice.set("result_text", fill("{actor}%s。", {parts[0]}));
            if (battle) {
                Dict b = *battle;
                if (parts.size() > 1) b.set("story_win_text", parts[1]);
                if (parts.size() > 2) b.set("story_loss_text", parts[2]);
            }
        } else if (parts.size() > 1) {
            choice.set("result_text", parts[1]);
        }
    }
}

}  // namespace

std::vector<BookLine> parse_book(std::string_view data) {
    std::vector<BookLine> lines;
    for (const std::string& raw : split(data, '\n')) {
        const std::string_view line = trim(raw);
        if (line.empty() || line.front() == '#') continue;
        // "t1/n2|Opening|Go~Done|Stay" yields template "t1", node "n2", the opening, and the cells
        // {"Go", "Done"} and {"Stay"}. A key without a slash means the start node; "t1/" gives an
        // empty node id, which line_fault rejects.
        std::vector<std::string> cells = split(line, '|');
        BookLine out;
        out.key = cells[0];
        const std::vector<std::string> key_parts = split(out.key, '/');
        out.template_id = key_parts[0];
        out.node_id = key_parts.size() > 1 ? key_parts[1] : "start";
        if (cells.size() > 1) out.opening = cells[1];
        for (size_t i = 2; i < cells.size(); ++i) out.cells.push_back(split(cells[i], '~'));
        lines.push_back(std::move(out));
    }
    return lines;
}

Tables parse(const Value& raw, const std::vector<std::string>& book_texts) {
    Tables t;
    for (const std::string& text : book_texts) t.books.push_back(parse_book(text));
    if (const Dict* d = raw.if_dict()) {
        t.titles = read_text_map(d->get("titles"), "storybook titles");
        t.battle_retreats = read_text_map(d->get("battle_retreats"), "storybook battle retreats");
        t.personas = read_text_map(d->get("personas"), "storybook personas");
    }
    return t;
}

const Tables& tables() {
    static const Tables t = [] {
        std::vector<std::string> books;
        for (std::string_view path : BOOKS) books.push_back(packaged_text(path));
        return parse(packaged_table("data/xunyuan_storybook.json"), books);
    }();
    return t;
}

std::string line_fault(const Dict& by_id, const BookLine& line) {
    const Dict* tpl = dict_at(by_id, line.template_id);
    if (!tpl) return "Unknown story: " + line.template_id;
    const Dict* node = line.node_id.empty() ? nullptr : node_of(*tpl, line.node_id);
    if (!node) return "Unknown story node: " + line.key;
    // A node with three choices needs three cells after the opening; with fewer, apply_line would
    // index past the end.
    if (line.cells.size() != choice_count(*node)) return "Choice count: " + line.key;
    for (const Value& c : choices_of(*node))
        if (!c.is_dict()) return "Choice count: " + line.key;
    return {};
}

void apply_routes(Dict /*by_id*/) {}

void apply_all(Array templates) {
    apply_all(templates, tables());
}

void apply_all(Array templates, const Tables& tables) {
    Dict by_id;
    for (const Value& t : templates)
        if (const Dict* tpl = t.if_dict()) by_id.set(text_at(*tpl, "id"), *tpl);
    stamp_choices(templates);
    // Lines apply in reading order, so a later line for the same node overwrites the opening and
    // labels of an earlier one.
    for (const std::vector<BookLine>& book : tables.books)
        for (const BookLine& line : book) {
            if (const std::string fault = line_fault(by_id, line); !fault.empty()) {
                developer_warning(fault);
                continue;
            }
            apply_line(by_id.get_dict(line.template_id), line, tables);
        }
    apply_routes(by_id);
    for (const Value& t : templates) {
        const Dict* tp = t.if_dict();
        if (!tp) continue;
        Dict tpl = *tp;
        const std::string id = text_at(tpl, "id");
        if (const std::string* title = tables.titles.find(id)) tpl.set("name", *title);
        if (const std::string* persona = tables.personas.find(id))
            for_each_choice(tpl, [&](const std::string&, size_t, Dict choice) {
                if (has_live_battle(choice))
                    Dict(*battle_of(choice)).set("enemy_persona", *persona);
            });
        // Set after the title, so that the term matches the new name.
        tpl.set("highlight_terms", Array{tpl.get("name", Value(""))});
        // Built from the opening as the books left it: "发现" turns into "再次发现" and "找到" into "又找到".
        if (tpl.has("equipment_kind"))
            tpl.set("equipment_repeat_entry",
                    replace_all(replace_all(text_at(tpl, "entry"), "发现", "再次发现"), "找到",
                                "又找到"));
    }
}

}  // namespace veltmar::xunyuan_revisions::xunyuan_storybook
