#pragma once

// The fixed name tables new people and sects draw from, each a file under assets/data read
// once. A draw picks by index, so the order of a list is part of every seeded game.

#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"

namespace veltmar::people {

// The list under `key` of the parsed table: texts of `chars` characters each (any length for
// 0), none twice. Empty with `error` set when it is not.
std::vector<std::string> read_name_list(const Dict& table, std::string_view key, size_t chars,
                                        std::string& error);

inline constexpr const char* PERSON_NAME_TABLE_PATH = "data/person_names.json";

struct PersonNameTable {
    std::vector<std::string> surnames;            // one character each
    std::vector<std::string> male_given_names;    // two characters each
    std::vector<std::string> female_given_names;  // two characters each
    std::string error;  // empty when the table read whole; else what is wrong, and all is empty
};
PersonNameTable read_person_names(const Value& data);
// The packaged table; a malformed file is reported on stderr and gives empty lists.
const PersonNameTable& person_name_table();

inline constexpr const char* SECT_NAME_PARTS_TABLE_PATH = "data/sect_name_parts.json";

struct SectNameParts {
    std::vector<std::string> prefixes;  // two characters each
    std::vector<std::string> suffixes;  // two characters each
    std::string error;  // empty when the table read whole; else what is wrong, and all is empty
};
SectNameParts read_sect_name_parts(const Value& data);
// The packaged table; a malformed file is reported on stderr and gives empty lists.
const SectNameParts& sect_name_parts();

}  // namespace veltmar::people
