#pragma once

// The story books: plain texts of lines, one per story node they revise (its opening, its
// choice labels, endings and fight texts). Before any book is read every choice is stamped
// with its reward seed text and its story source, so rewards and remembered outcomes stay
// tied to the choice as it was. After the books: the routes pass, six fixed titles, one
// fixed opponent persona, the highlight terms and the repeat openings of equipment events
// (assets/data/xunyuan_storybook.json and the books xunyuan_storybook_*.txt beside it).

#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"
#include "xunyuan_revisions/xunyuan_revision_common_rules.h"

namespace veltmar::xunyuan_revisions::xunyuan_storybook {

// The books, read in this order.
inline constexpr std::string_view BOOKS[] = {"data/xunyuan_storybook_base.txt",
                                             "data/xunyuan_storybook_parallel.txt",
                                             "data/xunyuan_storybook_characters.txt"};

// One line of a book: the key cell, the template and node it names, the opening, and one
// cell per choice split at "~".
struct BookLine {
    std::string key;
    std::string template_id;
    std::string node_id;
    std::string opening;
    std::vector<std::vector<std::string>> cells;
};
// The lines of a book's text; comments and blank lines left out.
std::vector<BookLine> parse_book(std::string_view data);

struct Tables {
    std::vector<std::vector<BookLine>> books;  // in reading order
    TextMap titles;                            // template id -> title
    TextMap battle_retreats;                   // template id -> loss text of a continuing fight
    TextMap personas;                          // template id -> the persona of its opponents
};
Tables parse(const Value& raw, const std::vector<std::string>& book_texts);
const Tables& tables();

// What keeps a line off the list (empty when it fits): an unknown story or node, or a
// count of cells other than the node's choices and two.
std::string line_fault(const Dict& by_id, const BookLine& line);

// The routes of the books: called once with the templates by id after the last line.
// Nothing of the books asks for a route of its own yet, so it changes nothing.
void apply_routes(Dict by_id);

void apply_all(Array templates);
void apply_all(Array templates, const Tables& tables);

}  // namespace veltmar::xunyuan_revisions::xunyuan_storybook
