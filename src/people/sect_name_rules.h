#pragma once

// Sect names of a new game: a prefix and a suffix from two fixed tables, and the filter
// that keeps only CJK unified ideographs.

#include <string>
#include <string_view>
#include <vector>

#include "core/random.h"

namespace veltmar::people {

// The two tables in draw order (assets/data/sect_name_parts.json, read by
// `name_table_catalog`): 24 prefixes and 20 suffixes.
const std::vector<std::string>& sect_name_prefixes();
const std::vector<std::string>& sect_name_suffixes();

inline constexpr int SECT_NAME_MAX_LENGTH = 6;

// Keeps, in order, the characters U+4E00..U+9FFF, stopping at `max_length` of them.
std::string sanitize_chinese_name(std::string_view text, int max_length = 10);

// A random prefix + suffix that differs from `excluded` (16 draws, then the first pair in
// table order that differs).
std::string random_sect_name(SeededRandom& rng, std::string_view excluded = {});

}  // namespace veltmar::people
