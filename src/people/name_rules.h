#pragma once

// Names of new people: gender, a surname and a given name from fixed tables
// (assets/data/person_names.json, read by `name_table_catalog`), checked
// against a list of real people's full names (assets/data/name_exclusions.json), and the
// portrait tint colour.

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/value.h"

namespace veltmar {
class SeededRandom;
}

namespace veltmar::people {

constexpr std::string_view FALLBACK_GIVEN_NAME = "问岚";
constexpr int GIVEN_NAME_ATTEMPTS = 32;

const std::vector<std::string>& surnames();
const std::vector<std::string>& male_given_names();
const std::vector<std::string>& female_given_names();
// Portrait tints "#9fc9ff" ... by gender ("女", anything else male).
const std::vector<std::string>& portrait_colors(std::string_view gender);
// Full names a generated name must never be.
const std::unordered_set<std::string>& generated_name_exclusions();

// "男" for a draw of 0, "女" for 1.
std::string random_gender(SeededRandom& rng);
std::string random_surname(SeededRandom& rng);
std::string random_given_name(SeededRandom& rng, std::string_view gender);
// Up to 32 draws until surname + given name is not excluded; then "问岚".
std::string safe_generated_given_name(SeededRandom& rng, std::string_view surname,
                                      std::string_view gender);
std::string safe_generated_given_name(SeededRandom& rng, std::string_view surname,
                                      std::string_view gender,
                                      const std::unordered_set<std::string>& exclusions);
Color random_portrait_color(SeededRandom& rng, std::string_view gender);

struct GeneratedName {
    std::string gender;
    std::string surname;
    std::string given_name;
    std::string name() const { return surname + given_name; }
};
// Gender, surname and given name in that draw order.
GeneratedName generate_person_name(SeededRandom& rng);

}  // namespace veltmar::people
