/*
 * Turns item dictionaries into what the item detail popup shows: description, tier colour, icon
 * path, title with footprint, attribute rows, price and buttons, plus the layout of the page
 * unlock popup. detail_definition merges the saved inventory entry into the item definition, and
 * the other functions read the dictionary they are handed, so pass them the merged result when
 * per-instance values matter. Most decisions hang on the item's "category" string and the
 * context's "source" string, which names the screen the popup was opened from. Nothing is stored
 * between calls; buttons are returned as action strings and are not carried out here.
 */
#include "treasury/item_detail_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/number_formatter.h"
#include "facilities/sect_facility_catalog.h"
#include "items/fangshi_catalog.h"
#include "items/fangshi_rules.h"
#include "items/xuhai_item_catalog.h"
#include "treasury/treasury_rules.h"
#include "xuhai_gear/xuhai_storage_rules.h"

namespace veltmar::treasury {

namespace {

// Splices the text in by search and replace instead of printf, so a percent sign inside an item
// name stays literal and length is unlimited. Just the first %s is replaced; a pattern without one
// comes back unchanged.
std::string fmt(const char* pattern, const std::string& a) {
    std::string out = pattern;
    size_t at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, a);
    return out;
}

// The pattern must hold exactly one %lld, with %% for a literal percent sign. The cast matches
// %lld on platforms where int64_t is a plain long. Results are cut at 127 bytes, so keep patterns
// short.
std::string fmt_int(const char* pattern, int64_t v) {
    char buf[128];
    std::snprintf(buf, sizeof buf, pattern, static_cast<long long>(v));
    return buf;
}

std::string trim(const std::string& s) {
    const char* blanks = " \t\r\n";
    size_t a = s.find_first_not_of(blanks);
    // Text made up of blanks becomes an empty string, which lets callers test for empty and fall
    // back. Past this point a non-blank character exists, so the search from the end must succeed.
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(blanks);
    return s.substr(a, b - a + 1);
}

std::string id_of(const Dict& d) {
    std::string id = d.get_string("definition_id");
    return id.empty() ? d.get_string("id") : id;
}

// Clamps in 64 bits before narrowing, so a huge stored value becomes 8 rather than wrapping. The 1
// to 8 range is what makes indexing eight-entry tables with tier - 1 valid.
int clamp_tier(int64_t t) {
    return static_cast<int>(std::clamp<int64_t>(t, 1, 8));
}

std::string compact(int64_t v) {
    return NumberFormatter::compact(v);
}

// Rounding matters for percentages: 0.29 * 100 is slightly below 29 in floating point, and a plain
// cast would show 28. Halves go away from zero, so 2.5 gives 3.
int64_t round_half_away(double v) {
    return static_cast<int64_t>(std::llround(v));
}

}  // namespace

// ---------------------------------------------------------------- texts

std::string fangshi_item_description(const Dict& d) {
    std::string copy = items::description(d);
    if (!copy.empty()) return copy;
    return "可在宗门经营与门人培养中使用";
}

std::string treasure_map_reward_preview_text(const Dict& d) {
    return items::treasure_map_description(clamp_tier(d.get_int("tier", 1)));
}

// Text written for the item wins over everything below. After that the checks run from specific to
// general, and an item that matches none ends with the fixed sentence in fangshi_item_description.
std::string item_detail_material_description(const Dict& d) {
    std::string copy = items::description(d);
    if (!copy.empty()) return copy;
    std::string cat = d.get_string("category");
    std::string material = d.get_string("facility_material");
    if (cat == "facility_pill") {
        // Kind 7 is described as having no limit on doses; the other kinds get the sentence with
        // the ten-per-disciple limit. A missing kind reads as -1 and so takes the limited text.
        if (d.get_int("pill_kind", -1) == 7) return "增加寿命，不限服用次数。";
        return fmt("每名弟子最多服用10枚%s（同品阶分别计数）。", d.get_string("name", "丹药"));
    }
    if (material == "crystal") return "升级宗门洞天世界的必备物品";
    if (material == "sand") {
        // material_tier, when present, overrides the general tier, which otherwise defaults to 1.
        int64_t tier = d.has("material_tier") ? d.get_int("material_tier") : d.get_int("tier", 1);
        return facilities::sand_description(static_cast<int>(tier));
    }
    if (d.get_string("inventory_kind") == "xuhai_loot") {
        // The loot catalogue is looked up by id because the entry itself may carry no description.
        // Trimming makes a blank catalogue text count as missing, so the generic sentence built
        // from the name is used instead.
        std::string desc = trim(items::loot_by_id(id_of(d)).get_string("desc"));
        if (!desc.empty()) return desc;
        return fmt("%s是在秘境遗迹中发现的旧物，形制少见，表面保留着清楚的岁月痕迹。",
                   d.get_string("name", "这件物品"));
    }
    // Three categories have their own sentence here; other items with this flag drop through to
    // the checks below.
    if (d.get_bool("xuhai_item")) {
        if (cat == "xuhai_ship")
            return fmt("这艘%s是为秘境远征准备的，装上后可以在秘境里探索更久。",
                       d.get_string("name", "飞舟"));
        if (cat == "xuhai_screen")
            return fmt("这件%s装在飞舟上后会撑起阵盾，用来挡住秘境里的攻击。",
                       d.get_string("name", "阵枢"));
        if (cat == "xuhai_banner")
            return fmt("这面%s能加强远征队使用的法宝，让弟子在战斗中打出更高伤害。",
                       d.get_string("name", "战幡"));
    }
    if (cat == "formation_complete") return "完整阵法。点击解锁后才会加入阵法界面。";
    if (cat == "treasure_map_complete") return treasure_map_reward_preview_text(d);
    return fangshi_item_description(d);
}

// A dusty item may show a different tier from the one it holds, through display_tier. Colour and
// dusty icon both go through this function when they need the shown tier, so they agree with each
// other.
int item_display_tier(const Dict& d) {
    if (d.get_string("category") == "dusty_item" && d.has("display_tier"))
        return clamp_tier(d.get_int("display_tier", 1));
    return clamp_tier(d.get_int("tier", 1));
}

std::string item_tier_color(const Dict& d) {
    static const char* colours[] = {"#8B9098", "#F2F2E8", "#2b8f4c", "#186bae",
                                    "#49158c", "#e16211", "#c4233e", "#e16211"};
    // The display tier is already clamped to 1 to 8, so the index stays between 0 and 7.
    return colours[item_display_tier(d) - 1];
}

// ---------------------------------------------------------------- icons

std::string inventory_icon_path(const Dict& d) {
    std::string cat = d.get_string("category");
    int tier = clamp_tier(d.get_int("tier", 1));
    std::string root = ICON_ROOT;
    auto file = [&](const std::string& folder, const std::string& name) {
        return root + "/" + folder + "/" + name + ".png";
    };
    if (cat == "refining_furnace" || cat == "alchemy_material" || cat == "luck_accessory")
        return file(cat, std::to_string(tier));
    // Fragments and complete items share a folder and differ by suffix: a tier 3 fragment is
    // 3-1.png and the complete formation is 3-2.png. Treasure maps follow the same scheme.
    if (cat == "formation_fragment") return file("formation", std::to_string(tier) + "-1");
    if (cat == "formation_complete") return file("formation", std::to_string(tier) + "-2");
    if (cat == "treasure_map_fragment") return file("treasure_map", std::to_string(tier) + "-1");
    if (cat == "treasure_map_complete") return file("treasure_map", std::to_string(tier) + "-2");
    // icon_index can go up to 11, beyond the tier range, so it has its own clamp. Without the
    // field, the tier picks the picture.
    if (cat == "spirit_product_material")
        return file(cat, std::to_string(std::clamp<int64_t>(d.get_int("icon_index", tier), 1, 11)));
    // Tiers above 5 reuse picture 5, so a tier 7 material shows 5.png.
    if (cat == "inventory_material") return file(cat, std::to_string(std::min(tier, 5)));
    // A fixed path that does not go through ICON_ROOT and ignores the tier.
    if (cat == "formation_stone") return "美术素材/UI控件/资源图标/阵法石.png";
    if (cat == "dusty_item") return file("dusty_item", std::to_string(item_display_tier(d)));
    // rfind with position 0 is a prefix test. Categories starting with xuhai_ return no path,
    // except xuhai_safe_expand, which goes on to the dusty item picture like any unknown category.
    if (cat.rfind("xuhai_", 0) == 0 && cat != "xuhai_safe_expand") return {};
    return file("dusty_item", std::to_string(tier));
}

// ---------------------------------------------------------------- the detail popup

Dict detail_definition(const Dict& state, const Dict& definition, const Dict& context) {
    Dict shown = definition.duplicate(true);
    std::string source = context.get_string("source");
    if (source == "inventory") {
        Array inv = state.get_array("inventory_items");
        int64_t index = context.get_int("slot_index", -1);
        // A missing slot_index reads as -1 and fails this test, as does an index past the end; the
        // plain definition is then used without overrides.
        if (index >= 0 && index < static_cast<int64_t>(inv.size())) {
            Dict entry = inv.get_dict(index).duplicate(true);
            // Fields the entry lacks keep the definition's value. With a definition of tier 2 and
            // an entry holding tier 4 but no quality, the popup shows tier 4 and the definition's
            // quality.
            for (const char* f : {"quality", "tier", "display_tier"})
                if (entry.has(f)) shown.set(f, entry.get(f).duplicate(true));
            for (const std::string& f : items::xuhai_instance_fields())
                if (entry.has(f)) shown.set(f, entry.get(f).duplicate(true));
        }
    }
    std::string cat = shown.get_string("category");
    // This has to come after the merge, since the durability helpers need to see the instance
    // fields copied from the entry.
    if (cat == "xuhai_screen") return items::apply_screen_durability(shown);
    if (cat == "xuhai_ship") return items::apply_ship_durability(shown);
    if (cat == "xuhai_unlock" || cat == "xuhai_escape") {
        // The definition rebuilt from the entry replaces the merged one completely. If it comes
        // back empty, the merged copy is still shown.
        Dict derived = items::inventory_entry_definition_from_entry(shown);
        if (!derived.empty()) return derived;
    }
    return shown;
}

std::pair<int, int> item_detail_footprint(const Dict& state, const Dict& d, const Dict& context) {
    std::string source = context.get_string("source");
    // Aboard, an item measures as the expedition's grids measure it.
    if (source == "return_storage") return xuhai_gear::xuhai_storage_footprint(d);
    // The saved entry is passed along with the definition when the slot is valid, so the entry can
    // take part in the measurement. An invalid slot falls through to the rules below.
    if (source == "inventory") {
        Array inv = state.get_array("inventory_items");
        int64_t index = context.get_int("slot_index", -1);
        if (index >= 0 && index < static_cast<int64_t>(inv.size()))
            return items::inventory_entry_footprint(inv.get_dict(index), d);
    }
    // Loot serves as its own entry, because its instance data sits in the same dictionary. Other
    // items are measured with an empty entry, from the definition alone.
    if (d.get_string("inventory_kind") == "xuhai_loot")
        return items::inventory_entry_footprint(d, d);
    return items::inventory_entry_footprint(Dict(), d);
}

// Appends the footprint directly to the name, so a 2 by 1 item called 飞舟 reads 飞舟2x1. Loot shows
// its name alone.
std::string item_detail_title(const Dict& d, std::pair<int, int> fp) {
    std::string name = d.get_string("name");
    if (name.empty()) name = "未知物品";
    if (d.get_string("inventory_kind") == "xuhai_loot") return name;
    return name + std::to_string(fp.first) + "x" + std::to_string(fp.second);
}

// Rows appear in the order they are pushed. Categories without a branch give an empty list, and so
// does loot, which returns before the category chain.
std::vector<AttributeRow> item_detail_attribute_rows(const Dict& d) {
    std::vector<AttributeRow> rows;
    std::string cat = d.get_string("category");
    if (cat == "facility_pill") {
        facilities::PillRecipe r = facilities::pill(static_cast<int>(d.get_int("pill_kind", 0)),
                                                    static_cast<int>(d.get_int("tier", 1)));
        // The kind is clamped to 0 to 7 so that it is always a valid label index, whatever the
        // recipe lookup returned.
        rows.push_back({facilities::STAT_LABELS[static_cast<size_t>(std::clamp(r.kind, 0, 7))],
                        "+" + compact(r.effect)});
        return rows;
    }
    if (d.get_string("inventory_kind") == "xuhai_loot") return rows;
    // Shared by the screen and banner branches; it adds no row when the item has no substat key.
    auto substat = [&] {
        if (!d.get_string("substat_key").empty())
            rows.push_back(
                {items::combat_substat_label(d), items::combat_substat_display_value(d)});
    };
    if (cat == "xuhai_ship") {
        // The maximum falls back to the original maximum, then to 1. Keeping it at least 1 also
        // keeps the clamp below valid, since its upper bound must not be under 0.
        int64_t mx =
            std::max<int64_t>(1, d.has("durability_max") ? d.get_int("durability_max")
                                                         : d.get_int("durability_original_max", 1));
        // A missing current value counts as full. With a maximum of 80, a stored 95 is shown as
        // 80/80 and a negative value as 0/80.
        int64_t cur = std::clamp<int64_t>(d.get_int("durability_current", mx), 0, mx);
        rows.push_back({"航行时间", fmt_int("+%lld", d.get_int("time_bonus", 0))});
        rows.push_back({"耐久", std::to_string(cur) + "/" + std::to_string(mx)});
    } else if (cat == "xuhai_screen") {
        // The rate is a fraction, so 0.3 shows as +30%. Negative rates are shown as +0%.
        rows.push_back(
            {"阵盾增幅",
             fmt_int("+%lld%%",
                     round_half_away(std::max(0.0, d.get_float("shield_rate", 0)) * 100))});
        rows.push_back({"耐久", std::to_string(d.get_int("durability_current")) + "/" +
                                    std::to_string(d.get_int("durability_max"))});
        substat();
    } else if (cat == "xuhai_banner") {
        // The stored value is a multiplier, and the row shows the part above 1: 1.25 becomes +25%.
        // A multiplier of 1 or less shows +0%.
        rows.push_back(
            {"全体法宝伤害",
             fmt_int(
                 "+%lld%%",
                 round_half_away(std::max(0.0, d.get_float("artifact_damage_multiplier", 1.0) - 1) *
                                 100))});
        substat();
    } else if (cat == "xuhai_cargo") {
        rows.push_back(
            {"货舱容量", std::to_string(d.get_int("w")) + "×" + std::to_string(d.get_int("h"))});
    } else if (cat == "xuhai_unlock") {
        // The text has a fixed total of 5, so the count is held between 0 and 5 to match it. A
        // missing count means unused.
        rows.push_back(
            {"剩余使用次数",
             fmt_int("%lld/5次", std::clamp<int64_t>(d.get_int("remaining_uses", 5), 0, 5))});
        rows.push_back({"适用秘境", d.get_string("unlock_route_name")});
    } else if (cat == "xuhai_repair") {
        // A partly used item shows what it has left; one without that field shows its full restore
        // value.
        int64_t v = d.has("remaining_restore_value") ? d.get_int("remaining_restore_value")
                                                     : d.get_int("restore_value", 0);
        rows.push_back({"修复阵盾", "+" + compact(v)});
    } else if (cat == "xuhai_time_core") {
        // One value feeds both rows, because the item raises the remaining time and its upper
        // limit by the same amount.
        std::string v = fmt_int("+%lld", d.get_int("time_add", 6));
        rows.push_back({"剩余航时", v});
        rows.push_back({"航时上限", v});
    } else if (cat == "xuhai_escape") {
        rows.push_back({"遁走次数", std::to_string(items::escape_remaining_uses(d)) + "/" +
                                        std::to_string(items::escape_max_uses(d)) + "次"});
        rows.push_back({"脱战成功率", "100%"});
        rows.push_back({"随机移动范围", fmt_int("%lld格", d.get_int("escape_move_range", 1))});
    } else if (cat == "xuhai_scout") {
        rows.push_back({"探明相邻地点", fmt_int("%lld处", d.get_int("scout_count", 1))});
    } else if (cat == "xuhai_stealth") {
        rows.push_back({"持续移动次数", fmt_int("%lld次", d.get_int("stealth_duration", 5))});
        // The stored multiplier is shown directly as a percentage, not as a reduction: the default
        // 0.35 reads 35%.
        rows.push_back(
            {"普通遇敌率降至",
             fmt_int("%lld%%", round_half_away(d.get_float("encounter_multiplier", 0.35) * 100))});
    } else if (cat == "refining_furnace") {
        int t = clamp_tier(d.get_int("tier", 1));
        rows.push_back({"淬灵成功率", fmt_int("+%lld%%", facilities::SMITH_SUCCESS[t - 1])});
        // Five stars per tier, so a tier 3 furnace shows 15星.
        rows.push_back({"淬灵上限", fmt_int("%lld星", 5 * t)});
    } else if (cat == "alchemy_material") {
        int t = clamp_tier(d.get_int("tier", 1));
        rows.push_back({"炼丹速度", fmt_int("+%lld%%", facilities::FURNACE_SPEED[t - 1])});
        rows.push_back({"可炼制品阶", fmt_int("%lld品及以下", t)});
    } else if (cat == "luck_accessory") {
        int64_t luck = d.has("sect_luck") ? d.get_int("sect_luck") : d.get_int("tier", 1);
        rows.push_back({"宗门气运", fmt_int("+%lld", luck)});
    }
    return rows;
}

// Gives a buying price for the two market sources and a selling value for every other source.
int64_t item_detail_price(const Dict& state_in, const Dict& d, const Dict& context) {
    Dict state = state_in;
    std::string source = context.get_string("source");
    if (source == "market_preview") {
        int level = items::guest_level(state);
        if (d.has("standard_price"))
            return items::blessing_purchase_price(
                state,
                std::max<int64_t>(1, round_half_away(d.get_int("price") *
                                                     items::guest_discount_rate_for_level(level))));
        return items::blessing_purchase_price(state,
                                              items::discounted_price(d.get_int("price"), level));
    }
    // The price comes from the slot in the state rather than from the dictionary passed in, so
    // slot_index must point at the slot being shown.
    if (source == "market")
        return items::market_slot_price(state, static_cast<int>(context.get_int("slot_index", -1)));
    // The first field present wins, even if it holds zero: sell_price, then value, then price. The
    // blessing boost is applied to that base.
    int64_t base = d.has("sell_price") ? d.get_int("sell_price")
                   : d.has("value")    ? d.get_int("value")
                                       : d.get_int("price", 0);
    return items::blessing_boosted_amount(state, base);
}

// Ranks above 5 are shown as 5, and zero or below counts as not collected.
std::string relic_progress_text(int rank) {
    if (rank <= 0) return "未收录";
    return "收录等级" + items::numeral(std::min(rank, 5));
}

std::string relic_id(const Dict& d) {
    std::string id = d.get_string("definition_id");
    return id.empty() ? d.get_string("id") : id;
}

std::string item_detail_price_word(const Dict& d, const Dict& context, bool relic) {
    (void)d;
    std::string source = context.get_string("source");
    // Relics, storage views and the expedition sources show a value; the remaining cases show a
    // selling price.
    if (relic || context.get_bool("storage_view") || source == "xuhai_exploration" ||
        source == "xuhai_prep" || source == "return_storage")
        return "价值";
    return "售价";
}

std::string formatted_item_value_per_cell(int64_t total, int64_t cells) {
    cells = std::max<int64_t>(1, cells);
    // Even divisions stay in integers and others go through the double overload to keep the
    // fraction: 12 over 4 cells passes 3, while 10 over 4 passes 2.5. A cell count of zero or less
    // is treated as 1, which avoids dividing by zero.
    if (total % cells == 0) return compact(total / cells);
    return NumberFormatter::compact(static_cast<double>(total) / static_cast<double>(cells));
}

// Two conditions must hold: the popup was opened from a place that holds owned items, and the item
// has a non-empty expedition kind. Market sources therefore never offer equipping.
bool can_equip(const Dict& d, const Dict& context) {
    std::string s = context.get_string("source");
    if (s != "inventory" && s != "return_storage" && s != "xuhai_prep" &&
        s != "xuhai_exploration" && s != "xuhai_equipped")
        return false;
    return !expedition_kind(d).empty();
}

// Picks at most one primary, one extra and one sell button, in that order. The first chain sets a
// primary action from source and category; later steps may replace it or move it to the extra
// button, so their order matters.
std::vector<DetailButton> item_detail_buttons(const Dict& d, const Dict& context,
                                              const ButtonFacts& f) {
    std::vector<DetailButton> out;
    std::string source = context.get_string("source");
    // These sources are for viewing, so the popup has no buttons at all.
    if (source == "relic_catalog" || source == "sign_in_preview" || source == "market_preview")
        return out;
    if (f.relic && source != "inventory") return out;
    if (f.relic) {
        // Relics are collected or sold through the relic collection, protected or not.
        out.push_back({"ActionButton", "收藏", "relic:collect", true});
        out.push_back({"SecondaryButton", "出售", "relic:sell", true});
        return out;
    }
    std::string cat = d.get_string("category");
    std::string kind = expedition_kind(d);

    bool sell = false;
    std::string sell_action;
    // Selling needs an unprotected entry, and a return storage item must also have been found.
    // Each place has its own action string, and other sources leave selling off.
    if (source == "inventory") {
        sell = !f.inventory_entry_protected;
        sell_action = "sell_inventory";
    } else if (source == "return_storage" && f.return_entry_found && !f.return_entry_protected) {
        sell = true;
        sell_action = "return:sell";
    }

    DetailButton primary{"ActionButton", "", "", true};
    DetailButton extra{"ExtraActionButton", "", "", true};
    // Return storage actions carry the return: prefix and must be matched before the plain
    // category branches. The empty return_storage branch further down stops unmatched or missing
    // entries from reaching those branches and getting an inventory action.
    bool in_return = source == "return_storage" && f.return_entry_found;
    if (source == "market") {
        primary.label = "购买";
        primary.action = "purchase";
        // Three reasons leave the button enabled as 购买, so the player can still press it: lack of
        // funds and the two already-owned cases. Any other reason disables it, with 不可购买 for
        // reasons that have no label of their own.
        const std::string& r = f.market_reason;
        if (!r.empty() && r != "funds_insufficient" && r != "facility_already_owned" &&
            r != "accessory_already_owned") {
            primary.label = r == "already_purchased"   ? "已购"
                            : r == "inventory_full"    ? "背包已满"
                            : r == "stale_market_item" ? "已下"
                                                       : "不可购买";
            primary.enabled = false;
        }
    } else if (in_return && cat == "formation_stone") {
        primary = {"ActionButton", "使用", "return:open_bundle", true};
    } else if (in_return && cat == "treasure_map_fragment") {
        primary = {"ActionButton", "合成", "return:compose_map", true};
    } else if (in_return && cat == "formation_fragment") {
        primary = {"ActionButton", "合成", "return:compose_formation", true};
    } else if (in_return && cat == "treasure_map_complete") {
        primary = {"ActionButton", "探索", "return:explore_map", true};
        // A complete map cannot be sold from this popup, even when the entry is unprotected; the
        // inventory branch below does the same.
        sell = false;
    } else if (in_return && cat == "formation_complete") {
        primary = {"ActionButton", "解锁阵法", "return:unlock_formation", true};
    } else if (source == "return_storage") {
    } else if (source == "xuhai_exploration" && kind == "time_core" &&
               !context.get_string("time_core_zone").empty()) {
        primary = {"ActionButton", "使用", "use_time_core", true};
    } else if (source == "xuhai_exploration" && kind == "repair" &&
               (context.get_string("xuhai_support_slot") == "support_1" ||
                context.get_string("xuhai_support_slot") == "support_2")) {
        primary = {"ActionButton", "使用", "use_repair", true};
    } else if (source == "inventory" && (cat == "refining_furnace" || cat == "alchemy_material")) {
        primary = {"ActionButton", "使用", "use_furnace", true};
    } else if (source == "inventory" && cat == "facility_pill") {
        primary = {"ActionButton", "一键服用", "take_pills_max", true};
        extra = {"ExtraActionButton", "服用", "take_pill", true};
    } else if (cat == "formation_stone") {
        primary = {"ActionButton", "使用", "open_bundle", true};
    } else if (cat == "treasure_map_fragment") {
        primary = {"ActionButton", "合成", "compose_map", true};
    } else if (cat == "formation_fragment") {
        primary = {"ActionButton", "合成", "compose_formation", true};
    } else if (cat == "treasure_map_complete") {
        primary = {"ActionButton", "探索", "explore_map", true};
        sell = false;
    } else if (cat == "formation_complete") {
        primary = {"ActionButton", "解锁阵法", "unlock_formation", true};
    }
    // Replaces whatever the chain chose, and needs both facts: the repair is possible and there is
    // something to repair.
    if ((cat == "xuhai_screen" || cat == "xuhai_ship") && f.repair_possible && f.repair_needed)
        primary = {"ActionButton", "修复", "repair", true};
    if (can_equip(d, context)) {
        // Equipping takes the primary place, so a use or repair action moves to the extra button
        // first. The test compares the visible label, so changing those label texts breaks the
        // move. For example, a damaged ship that can be equipped from the inventory gets 装备 first
        // and 修复 second.
        if (primary.label == "使用" || primary.label == "修复")
            extra = {"ExtraActionButton", primary.label, primary.action, true};
        // An item already in a slot shows a disabled marker with no action, while the moved extra
        // button remains usable.
        if (!context.get_string("xuhai_equipment_slot").empty())
            primary = {"ActionButton", "已装备", "", false};
        else
            primary = {"ActionButton", "装备", "equip", true};
    } else if (d.get_string("facility_material") == "herb" && f.treasury_alive &&
               (source == "inventory" || source == "return_storage")) {
        primary = {"ActionButton", "去炼丹", "go_alchemy", true};
    }
    // An empty label means the button was never filled in, so it is left out rather than shown
    // blank.
    if (!primary.label.empty()) out.push_back(primary);
    if (!extra.label.empty()) out.push_back(extra);
    if (sell) out.push_back({"SecondaryButton", "出售", sell_action, true});
    return out;
}

// ---------------------------------------------------------------- page unlock popup

UnlockCardPlace unlock_card_place(int i, int n) {
    int r = i / 3;
    int c = std::min(3, n - 3 * r);
    return {(492.0f - c * 148.0f) / 2 + (i % 3) * 148.0f, 140.0f + r * 240.0f};
}

// Uses the same 140 start and 240 row step as unlock_card_place, so change them together. Adding 2
// before dividing rounds the row count up: 5 cards make 2 rows and give 140 + 240 + 216 + 28 =
// 624. With no cards the result is the same as for one row, 384.
float unlock_button_top(int n) {
    int rows = (n + 2) / 3;
    return 140.0f + std::max(0, rows - 1) * 240.0f + 216 + 28;
}

}  // namespace veltmar::treasury
