/*
 * Decides whether a parallel story is told around a person, by its row index or its story id, and
 * picks a portrait file from a hash of the seed text, so equal seeds and genders give equal paths.
 */
#include "xunyuan_catalog/xunyuan_human_identity_rules.h"

#include <algorithm>
#include <cstdio>

#include "core/stable_hash.h"

namespace veltmar::xunyuan_catalog {

namespace {
constexpr std::string_view TWIN_PREFIX = "parallel_";
constexpr int64_t MALE_PORTRAITS = 18;
constexpr int64_t FEMALE_PORTRAITS = 22;
constexpr int64_t FEMALE_SKIPPED_NUMBER = 7;
}  // namespace

bool parallel_story_uses_person_role(const Dict& tpl, int64_t story_index) {
    if (story_index >= PERSON_ROLE_FIRST_INDEX && story_index <= PERSON_ROLE_LAST_INDEX)
        return true;
    const std::string id = tpl.get_string("id");
    std::string_view story = id;
    // Twins are listed without their prefix: "parallel_frost_river_scout" is looked up as
    // "frost_river_scout".
    if (story.starts_with(TWIN_PREFIX)) story.remove_prefix(TWIN_PREFIX.size());
    return std::find(PERSON_ROLE_STORY_IDS.begin(), PERSON_ROLE_STORY_IDS.end(), story) !=
           PERSON_ROLE_STORY_IDS.end();
}

std::string xunyuan_human_portrait_path(std::string_view gender, std::string_view seed_text) {
    const bool female = gender == "女";
    const int64_t h = stable_hash(std::string(seed_text) + "|human_portrait");
    int64_t number = 0;
    if (female) {
        number = h % FEMALE_PORTRAITS + 1;
        // Stepping over the skipped number keeps 22 distinct results: remainder 5 gives 06, 6
        // gives 08 and 21 gives 23.
        if (number >= FEMALE_SKIPPED_NUMBER) ++number;
    } else {
        number = h % MALE_PORTRAITS + 1;
    }
    char file[16];
    std::snprintf(file, sizeof file, "%02lld.png", static_cast<long long>(number));
    return std::string(XUNYUAN_HUMAN_PORTRAIT_ROOT) + "/" + (female ? "女" : "男") + "/" + file;
}

}  // namespace veltmar::xunyuan_catalog
