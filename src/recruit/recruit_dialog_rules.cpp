/*
 * Works out the numbers behind the recruit dialog and mends a person's talents. The geometry,
 * timing and tier functions keep no state, so equal inputs give equal answers; the talent
 * functions write into the person they are handed. Repair renames old talents first and judges
 * duplicates afterwards, with new entries drawn from the caller's random stream.
 */
#include "recruit/recruit_dialog_rules.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "people/talent_catalog.h"

namespace veltmar::recruit {

Vector2 radar_point(Rect2 chart, int axis, double value) {
    // On the default chart (262 x 257 at 30, 0) the centre is about (161, 141) and the radius 93,
    // so 150 on axis 0 lands near (161, 94.5). Values outside 0 to 300 are held to the centre or
    // the rim.
    const float cx = chart.position.x + chart.size.x * 0.5f;
    const float cy = chart.position.y + chart.size.y * 0.548638f;
    const float full = std::min(0.355f * chart.size.x, 0.364f * chart.size.y);
    const double ratio = std::clamp(value / RADAR_VALUE_RANGE, 0.0, 1.0);
    const double angle = (-90.0 + 60.0 * axis) * M_PI / 180.0;
    return {cx + static_cast<float>(std::cos(angle) * full * ratio),
            cy + static_cast<float>(std::sin(angle) * full * ratio)};
}

Rect2 radar_backdrop_rect(Rect2 chart) {
    const Vector2 k{chart.size.x / 262.0f, chart.size.y / 257.0f};
    return {chart.position + Vector2{-97.0f * k.x, -21.0f * k.y}, {396.0f * k.x, 338.0f * k.y}};
}

TooltipSize recruit_tooltip_size(float text_width, std::string_view text) {
    TooltipSize out;
    // 36 of the width is padding, taken off again before wrapping: a text 500 wide gives a box of
    // 360, 324 of it for text, so two lines and a height of 84.
    out.width = std::clamp(text_width + 36.0f, 150.0f, 360.0f);
    const int breaks = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    const int by_width = static_cast<int>(std::ceil(text_width / (out.width - 36.0f)));
    out.lines = std::max(breaks + 1, by_width);
    out.height = 28.0f + 28.0f * static_cast<float>(out.lines);
    return out;
}

void migrate_trait_names(Dict person) {
    people::apply_legacy_trait_renames(person);
}

void ensure_person_trait_entries(Dict person, SeededRandom& rng) {
    if (person.empty()) return;
    const Value* traits = person.find("traits");
    if (!traits || !traits->is_array()) person.set("traits", Array());
    Array list = person.get_array("traits");
    Dict used;
    for (int64_t i = 0; i < static_cast<int64_t>(list.size()); ++i) {
        Dict entry = list.get_dict(i);
        bool replace = !entry.has("bonuses");
        if (!replace) {
            std::string name = entry.get_string("name");
            const std::string renamed = people::legacy_trait_rename(name);
            if (!renamed.empty() && renamed != name) {
                name = renamed;
                entry.set("name", name);
            }
            // The first holder of a name keeps it and a later one is replaced. The check follows
            // the rename, since an old and a new name may turn out to be the same talent.
            replace = name.empty() || used.has(name);
        }
        if (replace) {
            entry = people::generate_unique_trait_entry(rng, used);
            list.set(i, entry);
        }
        used.set(entry.get_string("name"), true);
    }
    // Pads up to four; a longer list keeps its extra entries.
    while (list.size() < 4) {
        Dict entry = people::generate_unique_trait_entry(rng, used);
        used.set(entry.get_string("name"), true);
        list.push_back(entry);
    }
}

double recruit_reveal_duration(int groups_present, bool stamp_present) {
    double total = groups_present * REVEAL_ELEMENT_CADENCE + REVEAL_STAMP_PAUSE;
    if (stamp_present) total += EVALUATION_SHRINK_DURATION + EVALUATION_SETTLE_DURATION;
    return total;
}

double accelerated_roll_remaining(double remaining) {
    return std::max(MIN_ACCELERATED_ROLL_REMAINING, remaining / REVEAL_ACCELERATED_SPEED);
}

std::string recruit_evaluation_sound(int64_t evaluation_index) {
    if (evaluation_index >= 6) return "recruit_evaluation_high";
    if (evaluation_index >= 4) return "recruit_evaluation_mid";
    return std::string();
}

bool talent_tier_flashes(int64_t tier) {
    return tier >= 4;
}

bool spirit_root_tier_flashes(int64_t tier) {
    return tier >= 5;
}

bool rollable_label_number(std::string_view text, int64_t& value) {
    std::string digits;
    for (char c : text)
        if (c != ',') digits.push_back(c);
    // Eighteen characters, a minus sign included, fit int64, so stoll cannot overflow. "1,234"
    // gives 1234; "-" and "12%" are refused and leave value untouched.
    if (digits.empty() || digits.size() > 18) return false;
    size_t start = digits[0] == '-' ? 1 : 0;
    if (start == digits.size()) return false;
    for (size_t i = start; i < digits.size(); ++i)
        if (digits[i] < '0' || digits[i] > '9') return false;
    value = std::stoll(digits);
    return true;
}

std::string recruit_evaluation_art_path(int64_t evaluation_index) {
    const int64_t n = std::clamp<int64_t>(evaluation_index, 0, 7) + 1;
    return std::string(RECRUIT_EVALUATION_ART_DIR) + "/" + std::to_string(n) + ".png";
}

}  // namespace veltmar::recruit
