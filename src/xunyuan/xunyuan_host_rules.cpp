/*
 * Supplies the default answers of the rules' host, so the encounter rules can run on a host that
 * implements little more than the state and the generator. Several defaults build on other virtual
 * hooks, so overriding people_host(), state() or portrait_card_paths() changes their results too.
 */
#include <algorithm>
#include <array>

#include "people/income_rules.h"
#include "people/people_host.h"
#include "people/portrait_rules.h"
#include "sect/sect_host.h"
#include "xunyuan/xunyuan_equipment_rules.h"
#include "xunyuan/xunyuan_host.h"

namespace veltmar::xunyuan {

const xunyuan_catalog::TemplateCatalog& XunyuanHost::enabled_templates() {
    // Static, so the returned reference stays valid after the call.
    static const xunyuan_catalog::TemplateCatalog none;
    return none;
}

Dict XunyuanHost::paid_choice(const Dict& tpl, const Dict& choice) {
    const Value* effect = choice.get_dict("effects").find(tpl.get_string("equipment_kind"));
    if (!effect || equipment_xunyuan_choice_tier(*effect) != 3) return choice;
    // The deep copy keeps the catalogue's record unchanged; only the copy loses "ad" and gets the
    // premium cost.
    Dict paid = choice.duplicate(true);
    paid.set("cost", "equipment_premium");
    paid.erase("ad");
    return paid;
}

int64_t XunyuanHost::lifespan_choice_cost(const Dict& person) {
    // Indexed by realm and clamped to the table: realm 3 costs 70, realm 9 reads as 7 and costs
    // 300, and a person without a realm costs 10.
    static constexpr std::array<int64_t, 8> COSTS = {10, 20, 40, 70, 110, 160, 220, 300};
    return COSTS[static_cast<size_t>(
        std::clamp<int64_t>(person.get_int("jianghu_level_index", 0), 0, 7))];
}

int64_t XunyuanHost::monthly_income(const Dict& person) {
    return people::effective_martial_points(person, people_host());
}

int64_t XunyuanHost::monthly_cultivation(const Dict& person) {
    return people::base_effective_martial_exp_daily(person, people_host());
}

int64_t XunyuanHost::sect_battle_power(const Dict& person) {
    people::PeopleHost* ph = people_host();
    return ph ? ph->sect_battle_power(person) : 0;
}

void XunyuanHost::increment_task_spent_resource(std::string_view resource_key, int64_t amount) {
    // Zero and negative amounts are not spends; resources other than the two below are not
    // counted.
    if (amount <= 0) return;
    if (resource_key == "funds") sect::add_state_task_metric(state(), "funds_spent", amount);
    if (resource_key == "recruit_jade")
        sect::add_state_task_metric(state(), "recruit_jade_spent", amount);
}

std::string XunyuanHost::first_portrait_card_path(std::string_view gender) {
    Array paths = portrait_card_paths(gender);
    if (!paths.empty() && !paths.front().str().empty()) return paths.front().str();
    return people::fallback_portrait_card_path(gender);
}

int64_t XunyuanHost::setting_multiplier(std::string_view key) {
    Dict s = state();
    if (s.get_bool("_auto_xunyuan_resolving", false)) return 1;
    // Values above 10 are capped before the check, so 25 gives 10, while 4, 0 and -3 are not in
    // the list and give 1.
    int64_t value = std::min<int64_t>(10, s.get_int(key, 1));
    return value == 1 || value == 2 || value == 3 || value == 5 || value == 10 ? value : 1;
}

}  // namespace veltmar::xunyuan
