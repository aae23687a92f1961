#pragma once

// Sect names of a new game: a prefix and a suffix from two fixed tables, and the filter
// that keeps only CJK unified ideographs.

#include <array>
#include <string>
#include <string_view>

#include "core/random.h"

namespace veltmar::people {

inline constexpr std::array<const char*, 24> SECT_NAME_PREFIXES = {
    "青云", "玄霜", "太虚", "赤霞", "归元", "藏锋", "映月", "凌霄", "问玄", "飞星", "紫府", "天衍",
    "沧澜", "玉衡", "碧落", "九华", "灵墟", "长生", "寒月", "云岚", "栖霞", "玄璇", "昆吾", "瀚海"};
inline constexpr std::array<const char*, 20> SECT_NAME_SUFFIXES = {
    "仙宗", "玄门", "灵宗", "道宗", "仙谷", "洞天", "仙阁", "剑宗", "丹宗", "道院",
    "仙门", "灵谷", "道宫", "仙府", "灵山", "剑阁", "丹阁", "道庭", "仙盟", "灵院"};

inline constexpr int SECT_NAME_MAX_LENGTH = 6;

// Keeps, in order, the characters U+4E00..U+9FFF, stopping at `max_length` of them.
std::string sanitize_chinese_name(std::string_view text, int max_length = 10);

// A random prefix + suffix that differs from `excluded` (16 draws, then the first pair in
// table order that differs).
std::string random_sect_name(SeededRandom& rng, std::string_view excluded = {});

}  // namespace veltmar::people
