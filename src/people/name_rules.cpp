#include "people/name_rules.h"

#include "core/random.h"
#include "platform/packaged_data.h"

namespace veltmar::people {

namespace {

const std::string& pick(SeededRandom& rng, const std::vector<std::string>& list) {
    return list[static_cast<size_t>(rng.randi_range(0, static_cast<int64_t>(list.size()) - 1))];
}

}  // namespace

const std::vector<std::string>& surnames() {
    static const std::vector<std::string> names = {"沈", "陆", "燕", "顾", "谢", "秦", "楚",
                                                   "花", "叶", "温", "林", "苏", "柳", "萧",
                                                   "洛", "宁", "白", "江", "季", "孟"};
    return names;
}

const std::vector<std::string>& male_given_names() {
    static const std::vector<std::string> names = {
        "清玄", "照微", "临渊", "不尘", "玄策", "归尘", "问真", "怀锋", "知白", "云峥",
        "长风", "明川", "怀瑾", "承岳", "行舟", "景行", "墨寒", "凌川", "修远", "云铮"};
    return names;
}

const std::vector<std::string>& female_given_names() {
    static const std::vector<std::string> names = {
        "惊鸿", "听霄", "照雪", "凝霜", "晚晴", "疏桐", "扶摇", "青萝", "绾月", "若兰",
        "望舒", "栖霞", "云舒", "沐雪", "灵溪", "芷柔", "素心", "婉清", "映棠", "含烟"};
    return names;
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
