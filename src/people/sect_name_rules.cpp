/*
 * Filters text down to Chinese characters and draws sect names by joining one prefix with one
 * suffix, using the seeded generator so that a seed repeats its names.
 */
#include "people/sect_name_rules.h"

#include "core/utf8.h"
#include "people/name_table_catalog.h"

namespace veltmar::people {

// The limit counts kept characters, not bytes or skipped ones: "剑-宗A" with a limit of 2 gives
// "剑宗". A limit of zero or less gives an empty string.
std::string sanitize_chinese_name(std::string_view text, int max_length) {
    std::string out;
    int kept = 0;
    size_t pos = 0;
    while (pos < text.size() && kept < max_length) {
        const char32_t c = utf8_next(text, pos);
        if (!is_cjk_ideograph(c)) continue;
        utf8_append(out, c);
        ++kept;
    }
    return out;
}

const std::vector<std::string>& sect_name_prefixes() {
    return sect_name_parts().prefixes;
}

const std::vector<std::string>& sect_name_suffixes() {
    return sect_name_parts().suffixes;
}

std::string random_sect_name(SeededRandom& rng, std::string_view excluded) {
    const std::vector<std::string>& prefixes = sect_name_prefixes();
    const std::vector<std::string>& suffixes = sect_name_suffixes();
    // A malformed table was reported on load; draw nothing from an empty one.
    if (prefixes.empty() || suffixes.empty()) return {};
    for (int attempt = 0; attempt < 16; ++attempt) {
        // The prefix is drawn before the suffix, and swapping them would change the names a seed
        // yields. The fallback below draws nothing more.
        const auto p = rng.randi_range(0, static_cast<int64_t>(prefixes.size()) - 1);
        const auto s = rng.randi_range(0, static_cast<int64_t>(suffixes.size()) - 1);
        std::string name = prefixes[static_cast<size_t>(p)] + suffixes[static_cast<size_t>(s)];
        if (excluded.empty() || name != excluded) return name;
    }
    for (const std::string& p : prefixes)
        for (const std::string& s : suffixes) {
            std::string name = p + s;
            if (name != excluded) return name;
        }
    return {};
}

}  // namespace veltmar::people
