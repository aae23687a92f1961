/*
 * Loads the chatter lines and their authored break positions once, then answers lookups from that
 * shared table. A bubble line is split by its authored break when it has one, and otherwise by
 * length.
 */
#include "people/chatter_catalog.h"

#include <algorithm>
#include <unordered_map>

#include "core/utf8.h"
#include "platform/packaged_data.h"

namespace veltmar::people {

namespace {

struct ChatterTable {
    std::vector<std::string> male;
    std::vector<std::string> female;
    std::unordered_map<std::string, int> breaks;
};

const ChatterTable& table() {
    // Built on the first call and kept until the program ends, so references returned from it stay
    // valid.
    static const ChatterTable t = [] {
        ChatterTable out;
        Dict data = platform::packaged_data_table("data/chatter_lines.json").as_dict();
        for (const Value& v : data.get_array("male")) out.male.push_back(v.as_string());
        for (const Value& v : data.get_array("female")) out.female.push_back(v.as_string());
        for (const Value& row : data.get_array("wrap_breaks")) {
            Array pair = row.as_array();
            // A repeated text keeps the last break read.
            out.breaks[pair.get_string(0)] = static_cast<int>(pair.get_int(1));
        }
        return out;
    }();
    return t;
}

}  // namespace

const std::vector<std::string>& chatter_lines_for_gender(std::string_view gender) {
    return gender == "女" ? table().female : table().male;
}

int chatter_wrap_break(std::string_view text) {
    const auto& breaks = table().breaks;
    auto it = breaks.find(std::string(text));
    return it == breaks.end() ? -1 : it->second;
}

size_t chatter_wrap_row_count() {
    return table().breaks.size();
}

std::string wrap_chatter_line(std::string_view text) {
    size_t length = utf8_length(text);
    int authored = chatter_wrap_break(text);
    if (authored < 0 && length <= CHATTER_WRAP_LIMIT) return std::string(text);
    // Counted in characters, not bytes: 13 characters break after 7, and 24 after 10.
    size_t at = authored >= 0 ? static_cast<size_t>(authored)
                              : std::min(CHATTER_WRAP_LIMIT, (length + 1) / 2);
    // A break at or past the end would leave an empty second row.
    if (at >= length) return std::string(text);
    return utf8_substr(text, 0, at) + "\n" + utf8_substr(text, at);
}

}  // namespace veltmar::people
