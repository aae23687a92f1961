#include "challenge/member_select_rules.h"

#include <algorithm>

#include "people/person_rules.h"

namespace veltmar::challenge {

std::string normalized_sort_mode(const std::string& mode) {
    for (const SortMode& m : SORT_MODES)
        if (mode == m.id) return mode;
    return "power";
}

Array sorted_members(const Array& people, const std::function<int64_t(const Dict&)>& score) {
    struct Row {
        int64_t score, registry;
        Value person;
    };
    std::vector<Row> rows;
    for (const Value& v : people) {
        if (!v.is_dict()) continue;
        Dict p = v.as_dict();
        if (p.empty() || p.get_bool("vacant") || people::is_person_deceased(p)) continue;
        rows.push_back({score(p), p.get_int("registry_no", 0), v});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return a.score != b.score ? a.score > b.score : a.registry < b.registry;
    });
    Array out;
    for (const Row& r : rows) out.push_back(r.person);
    return out;
}

int64_t member_page_count(int64_t roster_size) {
    return std::max<int64_t>(1, (roster_size + MEMBER_PAGE_SIZE - 1) / MEMBER_PAGE_SIZE);
}

int64_t clamp_member_page(int64_t page, int64_t roster_size) {
    return std::clamp<int64_t>(page, 0, member_page_count(roster_size) - 1);
}

std::vector<int64_t> trimmed_selection(std::vector<int64_t> selected, int64_t limit) {
    while (static_cast<int64_t>(selected.size()) > std::max<int64_t>(1, limit)) selected.pop_back();
    return selected;
}

std::vector<int64_t> toggled_selection(std::vector<int64_t> selected, int64_t registry_no,
                                       int64_t limit) {
    auto it = std::find(selected.begin(), selected.end(), registry_no);
    if (it != selected.end())
        selected.erase(it);
    else if (static_cast<int64_t>(selected.size()) < std::max<int64_t>(1, limit))
        selected.push_back(registry_no);
    return selected;
}

std::vector<int64_t> recommended_selection(const Array& by_power, int64_t limit) {
    std::vector<int64_t> out;
    for (const Value& v : by_power) {
        if (static_cast<int64_t>(out.size()) >= std::max<int64_t>(1, limit)) break;
        out.push_back(v.as_dict().get_int("registry_no", -1));
    }
    return out;
}

std::string selected_count_text(int64_t count, int64_t limit) {
    return "已选 " + std::to_string(count) + "/" + std::to_string(limit);
}

std::string page_text(int64_t page, int64_t page_count) {
    return std::to_string(page + 1) + "/" + std::to_string(page_count);
}

}  // namespace veltmar::challenge
