/*
 * Works out what the next level of a spirit product costs in materials, compares that with the
 * held items and carries the upgrade out. A type string becomes an index that picks the display
 * name, the item ids and the column of an amount table loaded from packaged JSON. Submitting goes
 * through level, requirements, check, removal and only then the level write, so a refusal leaves
 * the level and the items alone. The availability query follows the same steps on a copy and stops
 * before the removal.
 */
#include "facilities/spirit_product_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "items/fangshi_catalog.h"
#include "items/fangshi_rules.h"
#include "platform/packaged_data.h"

namespace veltmar::facilities {

// The order is an index shared by the name, card and id tables below and by `by_type` in the
// amount rows, so a reordering must reach all of them.
const std::array<const char*, 3> SPIRIT_PRODUCT_TYPE_SEQUENCE{"spirit_vein", "spirit_field",
                                                              "spirit_spring"};

namespace {

// Gives -1 for an unknown type. The id and amount lookups clamp that to 0 and so serve the first
// product, while the upgrade itself refuses it.
int type_index(std::string_view type) {
    for (int i = 0; i < 3; ++i)
        if (type == SPIRIT_PRODUCT_TYPE_SEQUENCE[i]) return i;
    return -1;
}

}  // namespace

std::string spirit_product_type_name(std::string_view type) {
    static const char* NAMES[3] = {"灵石矿脉", "灵药园", "灵泉"};
    const int i = type_index(type);
    return i < 0 ? "灵脉" : NAMES[i];
}

std::string spirit_product_overview_card_name(std::string_view type) {
    static const char* CARDS[3] = {"SpiritVeinCard", "SpiritFieldCard", "SpiritSpringCard"};
    const int i = type_index(type);
    return i < 0 ? CARDS[0] : CARDS[i];
}

int spirit_product_level(Dict& state, std::string_view type) {
    return items::spirit_product_level(state, std::string(type));
}

// The first two slots are common to the three products, the last three are the product's own:
// "spirit_field" ends in field_03, field_04 and field_05. The slot order matches the amounts.
std::array<std::string, 5> spirit_product_material_ids(std::string_view type) {
    static const char* OWN[3] = {"vein", "field", "spring"};
    const std::string own = OWN[std::max(0, type_index(type))];
    const std::string p = "spirit_product_material_";
    return {p + "common_01", p + "common_02", p + own + "_03", p + own + "_04", p + own + "_05"};
}

// Reads rows that must join without gap or overlap, starting at level 0. After a row 0..4 the next
// must start at 5; one starting at 6 stops the reading with an error naming row 2.
SpiritAmountTable read_spirit_product_amounts(const Value& data) {
    SpiritAmountTable out;
    const Array rows = data.as_dict().get_array("material_amounts");
    if (rows.empty()) out.error = "no \"material_amounts\" rows";
    int next_low = 0;
    for (size_t i = 0; i < rows.size() && out.error.empty(); ++i) {
        const std::string where = "row " + std::to_string(i + 1);
        const Dict r = rows[i].as_dict();
        const Value* low = r.find("low");
        const Value* high = r.find("high");
        if (!low || !high || !low->is_int() || !high->is_int()) {
            out.error = where + " lacks whole \"low\" and \"high\" levels";
            break;
        }
        if (low->as_int() != next_low || high->as_int() < low->as_int()) {
            out.error =
                where + " does not start at level " + std::to_string(next_low) + " and run upward";
            break;
        }
        SpiritAmountRow row{static_cast<int>(low->as_int()), static_cast<int>(high->as_int()), {}};
        next_low = row.high + 1;
        // A bad amount breaks only the slot loop; the error text then ends this loop and the row
        // loop through their conditions.
        for (int t = 0; t < 3 && out.error.empty(); ++t) {
            const char* type = SPIRIT_PRODUCT_TYPE_SEQUENCE[t];
            const Value* list = r.find(type);
            if (!list || !list->is_array() || list->as_array().size() != 5) {
                out.error = where + " \"" + type + "\" is not five amounts";
                break;
            }
            for (int slot = 0; slot < 5; ++slot) {
                const Value& v = list->as_array()[static_cast<size_t>(slot)];
                if (!v.is_int() || v.as_int() < 0) {
                    out.error = where + " \"" + type + "\" holds an amount that is not 0 or more";
                    break;
                }
                row.by_type[t][slot] = static_cast<int>(v.as_int());
            }
        }
        out.rows.push_back(row);
    }
    // The row that failed may already have been pushed half filled, so an error drops the whole
    // table.
    if (!out.error.empty()) out.rows.clear();
    return out;
}

// The table is read once, on the first call, so a malformed file is reported once and later edits
// need a restart. Levels below 1 are looked up as level 1.
std::array<int, 5> spirit_product_material_amounts(std::string_view type, int level) {
    static const std::vector<SpiritAmountRow> rows = [] {
        SpiritAmountTable t =
            read_spirit_product_amounts(platform::packaged_data_table(SPIRIT_PRODUCT_AMOUNT_PATH));
        if (!t.error.empty())
            std::fprintf(stderr, "spirit products: %s is malformed: %s\n",
                         SPIRIT_PRODUCT_AMOUNT_PATH, t.error.c_str());
        return std::move(t.rows);
    }();
    // No rows means five zeros, and the requirement list skips each zero slot.
    if (rows.empty()) return {};
    const int c = std::max(level, 1);
    const int t = std::max(0, type_index(type));
    for (const SpiritAmountRow& row : rows)
        if (c >= row.low && c <= row.high) return row.by_type[t];
    return rows.back().by_type[t];
}

// An id the item catalogue doesn't know gives an empty requirement. Otherwise the quantity is
// raised to at least 1 and the held count is a snapshot taken now.
MaterialRequirement item_material_requirement(Dict& state, const std::string& definition_id,
                                              int64_t quantity) {
    items::ensure_state(state);
    const Dict d = items::item_by_id(definition_id);
    MaterialRequirement r;
    if (d.empty()) return r;
    r.definition_id = definition_id;
    r.name = d.get_string("name", "所需材料");
    if (r.name.empty()) r.name = "所需材料";
    r.quantity = std::max<int64_t>(1, quantity);
    r.held = items::inventory_quantity(state, definition_id);
    r.tier = d.get_int("tier", 1);
    return r;
}

std::vector<MaterialRequirement> spirit_product_material_requirements(Dict& state,
                                                                      std::string_view type,
                                                                      int level) {
    std::vector<MaterialRequirement> out;
    if (level >= SPIRIT_PRODUCT_MAX_LEVEL) return out;
    const auto ids = spirit_product_material_ids(type);
    const auto amounts = spirit_product_material_amounts(type, level);
    for (int i = 0; i < 5; ++i) {
        // Zero slots must be skipped here, because the call below would turn an amount of 0 into
        // 1.
        if (amounts[i] <= 0) continue;
        MaterialRequirement r = item_material_requirement(state, ids[i], amounts[i]);
        if (!r.empty()) out.push_back(r);
    }
    return out;
}

bool has_material_requirement(const MaterialRequirement& r) {
    return r.empty() || r.held >= r.quantity;
}

// True for an empty list as well, as nothing is asked.
bool has_material_requirements(const std::vector<MaterialRequirement>& list) {
    return std::all_of(list.begin(), list.end(), has_material_requirement);
}

bool consume_material_requirement(Dict& state, const MaterialRequirement& r) {
    if (r.empty()) return true;
    return items::remove_item(state, r.definition_id, static_cast<int>(r.quantity));
}

bool consume_material_requirements(Dict& state, const std::vector<MaterialRequirement>& list) {
    if (!has_material_requirements(list)) return false;
    // A removal can fail only if the treasury changed since the check; nothing is lost then.
    Dict copy = state.duplicate(true);
    for (const MaterialRequirement& r : list)
        if (!consume_material_requirement(copy, r)) return false;
    // Only the item list is taken over; any other change made on the copy is dropped with it.
    state.set("inventory_items", copy.get("inventory_items"));
    return true;
}

SpiritProductUpgrade submit_spirit_product_upgrade(Dict& state, std::string_view type) {
    SpiritProductUpgrade out;
    if (type_index(type) < 0) return out;
    const std::string name = spirit_product_type_name(type);
    const int level = spirit_product_level(state, type);
    if (level >= SPIRIT_PRODUCT_MAX_LEVEL) {
        out.tip = name + "升级失败：已达最高等级";
        return out;
    }
    const auto list = spirit_product_material_requirements(state, type, level);
    if (!has_material_requirements(list)) {
        out.tip = name + "升级失败：材料不足";
        return out;
    }
    if (!consume_material_requirements(state, list)) {
        out.tip = name + "升级失败：材料扣除异常";
        return out;
    }
    // The entry is created first because the new count is set on the Dict that get_dict returns
    // and never written back. This relies on that Dict sharing its storage with the state, as does
    // the level write below.
    if (!state.get("task_metrics").is_dict()) state.set("task_metrics", Dict());
    Dict metrics = state.get_dict("task_metrics");
    metrics.set("spirit_product_upgrades", metrics.get_int("spirit_product_upgrades") + 1);
    state.get_dict("spirit_products").set(type, level + 1);
    out.ok = true;
    out.tip = name + "升级成功";
    return out;
}

// The deep copy is needed because the level and requirement helpers take a mutable state, and the
// latter runs ensure_state on it.
bool spirit_product_upgrade_available(const Dict& state, std::string_view type) {
    Dict copy = state.duplicate(true);
    const int level = spirit_product_level(copy, type);
    if (level >= SPIRIT_PRODUCT_MAX_LEVEL) return false;
    return has_material_requirements(spirit_product_material_requirements(copy, type, level));
}

}  // namespace veltmar::facilities
