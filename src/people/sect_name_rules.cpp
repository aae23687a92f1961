#include "people/sect_name_rules.h"

#include "core/utf8.h"

namespace veltmar::people {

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

std::string random_sect_name(SeededRandom& rng, std::string_view excluded) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        const auto p = rng.randi_range(0, SECT_NAME_PREFIXES.size() - 1);
        const auto s = rng.randi_range(0, SECT_NAME_SUFFIXES.size() - 1);
        std::string name = std::string(SECT_NAME_PREFIXES[p]) + SECT_NAME_SUFFIXES[s];
        if (excluded.empty() || name != excluded) return name;
    }
    for (const char* p : SECT_NAME_PREFIXES)
        for (const char* s : SECT_NAME_SUFFIXES) {
            std::string name = std::string(p) + s;
            if (name != excluded) return name;
        }
    return {};
}

}  // namespace veltmar::people
