/*
 * Reads the person and sect name tables from parsed data and accepts each table whole or not at
 * all. One list reader does the checking and reports through an error text; the table readers call
 * it list by list, stop at the first error and drop what was already read. The packaged accessors
 * do this on their first call, print a failure once and keep the result, filled or empty, for the
 * rest of the run.
 */
#include "people/name_table_catalog.h"

#include <cstdio>
#include <set>

#include "core/utf8.h"
#include "platform/packaged_data.h"

namespace veltmar::people {

// The error text must arrive empty: it is tested after each row, so an older message would discard
// a good list at its first row.
std::vector<std::string> read_name_list(const Dict& table, std::string_view key, size_t chars,
                                        std::string& error) {
    std::vector<std::string> out;
    const std::string where = "\"" + std::string(key) + "\"";
    const Value* list = table.find(key);
    if (!list || !list->is_array() || list->as_array().empty()) {
        error = where + " is not a list of names";
        return out;
    }
    std::set<std::string, std::less<>> seen;
    const Array names = list->as_array();
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string row = where + " row " + std::to_string(i + 1);
        const Value& name = names[i];
        // The type is tested first because the later checks read the text. Length counts
        // characters, not bytes: a common Chinese character takes three bytes in UTF-8 yet counts
        // as one.
        if (!name.is_string() || name.as_string().empty()) {
            error = row + " is not a name";
        } else if (chars != 0 && utf8_length(name.as_string()) != chars) {
            error = row + ": " + name.as_string() + " is not " + std::to_string(chars) +
                    (chars == 1 ? " character long" : " characters long");
        } else if (!seen.insert(name.as_string()).second) {
            error = row + ": " + name.as_string() + " stands twice";
        }
        if (!error.empty()) return {};
        out.push_back(name.as_string());
    }
    return out;
}

PersonNameTable read_person_names(const Value& data) {
    PersonNameTable out;
    const Dict top = data.as_dict();
    out.surnames = read_name_list(top, "surnames", 1, out.error);
    if (out.error.empty())
        out.male_given_names = read_name_list(top, "male_given_names", 2, out.error);
    if (out.error.empty())
        out.female_given_names = read_name_list(top, "female_given_names", 2, out.error);
    // A failure in the third list also empties the two read before it, so callers never draw from
    // a partly read table. The new value is built completely before the assignment, so moving the
    // error out of the old one is sound.
    if (!out.error.empty()) out = PersonNameTable{{}, {}, {}, std::move(out.error)};
    return out;
}

const PersonNameTable& person_name_table() {
    // Static initialisation runs once, so references to these lists stay valid between calls.
    static const PersonNameTable table = [] {
        PersonNameTable t =
            read_person_names(platform::packaged_data_table(PERSON_NAME_TABLE_PATH));
        if (!t.error.empty())
            std::fprintf(stderr, "names: %s is malformed: %s\n", PERSON_NAME_TABLE_PATH,
                         t.error.c_str());
        return t;
    }();
    return table;
}

SectNameParts read_sect_name_parts(const Value& data) {
    SectNameParts out;
    const Dict top = data.as_dict();
    out.prefixes = read_name_list(top, "prefixes", 2, out.error);
    if (out.error.empty()) out.suffixes = read_name_list(top, "suffixes", 2, out.error);
    if (!out.error.empty()) out = SectNameParts{{}, {}, std::move(out.error)};
    return out;
}

const SectNameParts& sect_name_parts() {
    static const SectNameParts table = [] {
        SectNameParts t =
            read_sect_name_parts(platform::packaged_data_table(SECT_NAME_PARTS_TABLE_PATH));
        if (!t.error.empty())
            std::fprintf(stderr, "sect names: %s is malformed: %s\n", SECT_NAME_PARTS_TABLE_PATH,
                         t.error.c_str());
        return t;
    }();
    return table;
}

}  // namespace veltmar::people
