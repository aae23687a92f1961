#include "tasks/task_catalog.h"

#include <algorithm>

#include "platform/packaged_data.h"

namespace veltmar::tasks {

namespace {

struct Catalogue {
    std::vector<Dict> tutorial;
    std::vector<Dict> cycle;
    Dict legacy;
    Array stone_rows;
    Array funds;
    Array qualities;
    Array supports;
    std::string starter_support;
    Array slots;
};

const Catalogue& catalogue() {
    static const Catalogue c = [] {
        Catalogue out;
        Dict d = platform::packaged_data_table(TASK_CATALOG_PATH).as_dict();
        for (const Value& v : d.get_array("tutorial_tasks")) out.tutorial.push_back(v.as_dict());
        for (const Value& v : d.get_array("cycle_tasks")) out.cycle.push_back(v.as_dict());
        out.legacy = d.get_dict("legacy_orders");
        out.stone_rows = d.get_array("formation_stone_rewards");
        out.funds = d.get_array("stage_funds");
        out.qualities = d.get_array("stage_qualities");
        out.supports = d.get_array("stage_supports");
        out.starter_support = d.get_string("starter_support");
        out.slots = d.get_array("stage_slots");
        return out;
    }();
    return c;
}

int64_t clamp_stage(int64_t stage) {
    return std::clamp<int64_t>(stage, 0, 7);
}

bool holds(const std::vector<std::string>& list, std::string_view id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

}  // namespace

const std::vector<Dict>& tutorial_rows() {
    return catalogue().tutorial;
}

const std::vector<Dict>& cycle_rows() {
    return catalogue().cycle;
}

Dict tutorial(int64_t index) {
    const auto& rows = tutorial_rows();
    if (index < 0 || index >= static_cast<int64_t>(rows.size())) return Dict();
    return rows[static_cast<size_t>(index)].duplicate(true);
}

Dict cycle(int64_t serial) {
    const auto& rows = cycle_rows();
    if (rows.empty()) return Dict();
    const int64_t n = static_cast<int64_t>(rows.size());
    return rows[static_cast<size_t>(((serial % n) + n) % n)].duplicate(true);
}

std::vector<std::string> legacy_order(std::string_view name) {
    std::vector<std::string> out;
    for (const Value& v : catalogue().legacy.get_array(name)) out.push_back(v.str());
    return out;
}

bool is_tutorial_id(std::string_view id) {
    for (const Dict& row : tutorial_rows())
        if (row.get_string("id") == id) return true;
    return false;
}

int64_t formation_stone_reward(std::string_view task_id, int64_t realm, int64_t fallback) {
    const int tier = realm <= 1 ? 0 : realm <= 3 ? 1 : 2;
    for (const Value& v : catalogue().stone_rows) {
        Dict row = v.as_dict();
        for (const Value& id : row.get_array("ids"))
            if (id.str() == task_id) return row.get_array("tiers").get_int(tier);
    }
    return std::clamp<int64_t>(fallback, 20, 200);
}

int64_t stage_funds(int64_t stage) {
    return catalogue().funds.get_int(clamp_stage(stage));
}

std::string stage_quality(int64_t stage) {
    return catalogue().qualities.get_string(clamp_stage(stage));
}

std::string stage_item_id(std::string_view kind, int64_t stage, int64_t serial) {
    const Catalogue& c = catalogue();
    if (kind == "starter_xuhai_support") return c.starter_support;
    if (kind == "stage_xuhai_support") {
        for (const Value& v : c.supports) {
            Dict row = v.as_dict();
            if (clamp_stage(stage) >= row.get_int("from_stage")) return row.get_string("item");
        }
        return std::string();
    }
    const std::string quality = stage_quality(stage);
    if (kind == "stage_xuhai_cargo") return "xuhai_cargo_" + quality + "_1";
    const int64_t n = std::max<int64_t>(1, static_cast<int64_t>(c.slots.size()));
    const std::string slot = c.slots.get_string(((serial % n) + n) % n);
    return "xuhai_" + slot + "_" + quality + "_1";
}

void migrate_tutorial_order(Dict& state) {
    if (state.get_bool("direct_expedition_tutorial_v2")) return;
    bool recent = state.get_bool("batch_tutorial_order_v3") &&
                  state.get_bool("feature_tutorial_v1") &&
                  state.get_bool("expedition_equip_tutorial_v2") &&
                  state.get_bool("formation_unlock_tutorial_migrated");
    const bool features = state.get_bool("feature_tutorial_v1");
    const bool formation = state.get_bool("formation_unlock_tutorial_migrated");

    std::vector<std::string> old =
        legacy_order(features ? "before_batch_delay" : "before_features");
    if (recent) old = legacy_order("before_early_expedition");
    if (state.get_bool("early_expedition_tutorial_v1")) {
        old = legacy_order("before_direct_expedition");
        recent = true;
    }
    auto drop = [&old](std::string_view id) {
        old.erase(std::remove(old.begin(), old.end(), id), old.end());
    };
    if (features && !state.get_bool("expedition_equip_tutorial_v2")) drop("tutorial_xuhai_equip");
    if (!formation) drop("tutorial_formation_unlock");

    const int64_t old_index = std::clamp<int64_t>(state.get_int("tutorial_task_index", 0), 0,
                                                  static_cast<int64_t>(old.size()));
    std::vector<std::string> claimed;
    Value stored = state.get("tutorial_claimed_ids");
    if (stored.is_array())
        for (const Value& v : stored.as_array())
            if (v.is_string() && !holds(claimed, v.str())) claimed.push_back(v.str());
    for (int64_t i = 0; i < old_index; ++i)
        if (!holds(claimed, old[static_cast<size_t>(i)]))
            claimed.push_back(old[static_cast<size_t>(i)]);

    if (holds(claimed, "tutorial_market_up")) state.set("tutorial_cargo_granted", true);
    if (holds(claimed, "tutorial_sect")) state.set("tutorial_extra_ship_granted", true);

    if (!recent && old_index >= static_cast<int64_t>(old.size())) {
        std::vector<std::string> early = legacy_order("before_early_expedition");
        for (size_t i = 0; i < early.size() && i < 17; ++i)
            if (!holds(claimed, early[i])) claimed.push_back(early[i]);
    }

    int64_t next = TUTORIAL_TASK_COUNT;
    const auto& rows = tutorial_rows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (!holds(claimed, rows[i].get_string("id"))) {
            next = static_cast<int64_t>(i);
            break;
        }

    Value task = state.get("tutorial_task");
    const std::string next_id = next < static_cast<int64_t>(rows.size())
                                    ? rows[static_cast<size_t>(next)].get_string("id")
                                    : std::string();
    if (!task.is_dict() || next_id.empty() || task.as_dict().get_string("id") != next_id)
        state.set("tutorial_task", Dict());

    if ((!features && old_index > 0) || (!formation && old_index == 1))
        state.set("formation_tutorial_item_pending", true);

    Array list;
    for (const std::string& id : claimed) list.push_back(id);
    state.set("tutorial_claimed_ids", list);
    state.set("tutorial_task_index", next);
    for (const char* flag : TUTORIAL_MIGRATION_FLAGS) state.set(flag, true);
}

}  // namespace veltmar::tasks
