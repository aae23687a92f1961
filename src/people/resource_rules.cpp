/*
 * Applies resource gains and costs to the game state, logs them in a result record, and derives
 * the affiliation and post labels of people met in encounters. adjust_resource either changes the
 * holding at once or, for gains during automatic resolving, sets a reduced share aside as pending.
 * encounter_post_label uses encounter_affiliation_label when the person has no stored affiliation,
 * then cuts that prefix from the role.
 */
#include "people/resource_rules.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/int_math.h"
#include "core/utf8.h"

namespace veltmar::people {

namespace {

bool is_space(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\v' || c == U'\f' ||
           c == 0x3000 || c == 0xA0;
}

// Works on decoded characters because the ideographic and no-break spaces take several bytes in
// UTF-8. Text made only of spaces becomes empty.
std::string trim(std::string_view text) {
    std::u32string chars = utf8_decode(text);
    size_t begin = 0;
    size_t end = chars.size();
    while (begin < end && is_space(chars[begin])) ++begin;
    while (end > begin && is_space(chars[end - 1])) --end;
    return utf8_encode(std::u32string_view(chars).substr(begin, end - begin));
}

// The first non-empty text among the keys.
std::string first_text(const Dict& person, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        std::string value = person.get_string(key);
        if (!value.empty()) return value;
    }
    return {};
}

}  // namespace

std::string resource_label(std::string_view resource_key) {
    if (resource_key == "funds") return "灵石";
    if (resource_key == "recruit_jade") return "玄晶";
    if (resource_key == "aptitude_jade") return "宗门令";
    if (resource_key == "formation_stone") return "阵法石";
    return std::string(resource_key);
}

void adjust_resource(Dict state, std::string_view resource_key, int64_t delta, Dict result,
                     std::string_view source) {
    if (delta == 0) return;
    std::string key(resource_key);
    Array changes = result.get_array("resource_changes");
    // A list created here must be attached to the result, or the entries pushed below would be
    // lost. The dictionaries further down follow the same pattern.
    if (!result.get("resource_changes").is_array()) result.set("resource_changes", changes);

    // Only gains are held back; costs during automatic resolving still reach the state at once.
    if (delta > 0 && state.get_bool("_auto_xunyuan_resolving", false)) {
        Dict full = result.get_dict("_auto_normal_resource_rewards");
        if (!result.get("_auto_normal_resource_rewards").is_dict())
            result.set("_auto_normal_resource_rewards", full);
        full.set(key, saturating_add(full.get_int(key, 0), delta));
        auto held = static_cast<int64_t>(
            std::floor(static_cast<double>(delta) * AUTO_RESOURCE_REWARD_MULTIPLIER));
        // The share is rounded down, so a small gain can leave nothing pending, though its full
        // amount is already noted in the result.
        if (held <= 0) return;
        Dict automation = state.get_dict("sect_auto_xunyuan");
        if (!state.get("sect_auto_xunyuan").is_dict()) state.set("sect_auto_xunyuan", automation);
        Dict pending = automation.get_dict("pending");
        if (!automation.get("pending").is_dict()) automation.set("pending", pending);
        pending.set(key, saturating_add(pending.get_int(key, 0), held));
        changes.push_back(Dict{{"kind", "resource"},
                               {"resource", key},
                               {"label", resource_label(key)},
                               {"delta", held},
                               {"source", source},
                               {"pending_claim", true}});
        return;
    }

    int64_t before = state.get_int(key, 0);
    int64_t after = saturating_add(before, delta);
    // Counters are whole and never negative (only reputation may be); a cost larger than
    // the holding empties it rather than leaving a debt in the save.
    if (key != "reputation") after = std::max<int64_t>(0, after);
    // The log carries what really changed, not what was asked: a cost of 50 against a holding of
    // 30 is logged as -30, and against 0 it is not logged at all.
    int64_t applied = after - before;
    if (applied == 0) return;
    state.set(key, after);
    changes.push_back(Dict{{"kind", "resource"},
                           {"resource", key},
                           {"label", resource_label(key)},
                           {"before", before},
                           {"after", after},
                           {"delta", applied},
                           {"source", source}});
}

std::string encounter_affiliation_label(std::string_view role_text) {
    std::string text = trim(role_text);
    if (text.empty()) return "寻缘来客";
    static constexpr std::array<std::string_view, 8> markers = {"宗", "门", "宫", "阁",
                                                                "殿", "观", "盟", "庭"};
    // Markers are tried in list order, not by their place in the text. "青云宗长老" gives "青云宗", while
    // "掌门" is too short at two characters and falls through to the full text.
    for (std::string_view marker : markers) {
        size_t at = text.find(marker);
        if (at == std::string::npos) continue;
        // Byte offsets are fine here, as a whole UTF-8 character is matched and the cut falls
        // right after it.
        std::string candidate = text.substr(0, at + marker.size());
        if (utf8_length(candidate) >= 3) return candidate;
    }
    if (text.find("散修") != std::string::npos) return "散修";
    if (text.find("妖修") != std::string::npos) return "妖修";
    return text;
}

std::string encounter_post_label(const Dict& person) {
    std::string role = trim(first_text(person, {"xunyuan_original_role", "member_post", "post"}));
    if (!person.get_bool("xunyuan_encounter", false)) return role;
    std::string affiliation = person.get_string("xunyuan_affiliation");
    if (affiliation.empty()) affiliation = encounter_affiliation_label(role);
    affiliation = trim(affiliation);
    // "青云宗长老" with affiliation "青云宗" becomes "长老". A role equal to its affiliation, such as "散修",
    // is kept whole so that the label does not end up empty.
    if (!affiliation.empty() && std::string_view(role).starts_with(affiliation) &&
        role != affiliation)
        return trim(std::string_view(role).substr(affiliation.size()));
    return role;
}

}  // namespace veltmar::people
