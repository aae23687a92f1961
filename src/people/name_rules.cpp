/*
 * Turns draws from the caller's generator into a gender, a surname, a given name and a portrait
 * tint. The word lists belong to the catalog's table, which is loaded on first use, while the
 * tints are fixed here. Generating a full name ties the steps together: gender comes first because
 * it selects the given-name list, then the surname because the exclusion check needs both parts.
 * The number and order of draws decide what a seed reproduces.
 */
#include "people/name_rules.h"

#include "core/random.h"
#include "people/name_table_catalog.h"
#include "platform/packaged_data.h"

namespace veltmar::people {

namespace {

// Returns a reference into the list, so the list must outlive its use; the callers here pass lists
// with static storage.
const std::string& pick(SeededRandom& rng, const std::vector<std::string>& list) {
    // A malformed table was reported on load; draw nothing from an empty one.
    static const std::string none;
    if (list.empty()) return none;
    // Both ends of the draw are included, hence size - 1: four tints give an index from 0 to 3.
    return list[static_cast<size_t>(rng.randi_range(0, static_cast<int64_t>(list.size()) - 1))];
}

}  // namespace

const std::vector<std::string>& surnames() {
    return person_name_table().surnames;
}

const std::vector<std::string>& male_given_names() {
    return person_name_table().male_given_names;
}

const std::vector<std::string>& female_given_names() {
    return person_name_table().female_given_names;
}

const std::vector<std::string>& portrait_colors(std::string_view gender) {
    static const std::vector<std::string> male = {"#9fc9ff", "#8fb7d8", "#b7c4e8", "#a6d6c9"};
    static const std::vector<std::string> female = {"#f2a7b5", "#f4b6d2", "#c8a5ff", "#e8b7a2"};
    return gender == "女" ? female : male;
}

const std::unordered_set<std::string>& generated_name_exclusions() {
    static const std::unordered_set<std::string> names = [] {
        std::unordered_set<std::string> out;
        for (const Value& v : platform::packaged_data_table("data/name_exclusions.json")
                                  .as_dict()
                                  .get_array("names")) {
            // Rows that are not text are skipped without a message, and the set folds duplicates.
            if (v.is_string()) out.insert(v.str());
        }
        return out;
    }();
    return names;
}

std::string random_gender(SeededRandom& rng) {
    return rng.randi_range(0, 1) == 0 ? "男" : "女";
}

std::string random_surname(SeededRandom& rng) {
    return pick(rng, surnames());
}

std::string random_given_name(SeededRandom& rng, std::string_view gender) {
    return pick(rng, gender == "女" ? female_given_names() : male_given_names());
}

std::string safe_generated_given_name(SeededRandom& rng, std::string_view surname,
                                      std::string_view gender,
                                      const std::unordered_set<std::string>& exclusions) {
    // The surname stays fixed and only the given name is drawn again. Each rejected candidate from
    // a non-empty list costs one more draw and shifts later results: if two are excluded and the
    // third passes, three draws are spent.
    for (int attempt = 0; attempt < GIVEN_NAME_ATTEMPTS; ++attempt) {
        std::string given = random_given_name(rng, gender);
        if (exclusions.count(std::string(surname) + given) == 0) return given;
    }
    return std::string(FALLBACK_GIVEN_NAME);
}

std::string safe_generated_given_name(SeededRandom& rng, std::string_view surname,
                                      std::string_view gender) {
    return safe_generated_given_name(rng, surname, gender, generated_name_exclusions());
}

Color random_portrait_color(SeededRandom& rng, std::string_view gender) {
    return Color::from_html(pick(rng, portrait_colors(gender)).c_str());
}

GeneratedName generate_person_name(SeededRandom& rng) {
    GeneratedName out;
    out.gender = random_gender(rng);
    out.surname = random_surname(rng);
    out.given_name = safe_generated_given_name(rng, out.surname, out.gender);
    return out;
}

}  // namespace veltmar::people
