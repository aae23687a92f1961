/*
 * Turns market numbers and refusal reasons into the labels, colours, heights and preview picks the
 * screen shows. The functions keep no state of their own; costs, discounts and unlock levels come
 * from the market rules and the catalogue. Refusals travel as the rules' snake_case reason
 * strings, which the button look and the reason text both match by exact spelling.
 */
#include "items/fangshi_screen_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "items/fangshi_catalog.h"
#include "items/fangshi_rules.h"

namespace veltmar::items {

namespace {

constexpr const char* CHINESE_LEVELS[] = {"一", "二", "三", "四", "五",  "六",
                                          "七", "八", "九", "十", "十一"};
constexpr const char* LEVEL_COLORS[] = {"#8B9098", "#F2F2E8", "#2b8f4c", "#186bae",
                                        "#49158c", "#e16211", "#c4233e", "#e16211"};

}  // namespace

// The table is indexed from zero, so level 0 reads 一 and level 4 reads 五. Levels past 10 stay at
// 十一.
std::string fangshi_chinese_level(int level) {
    return CHINESE_LEVELS[std::clamp(level, 0, 10)];
}

// Zero means there is no further level. fangshi_reputation_progress shows that as a full bar
// instead of dividing by it.
int64_t fangshi_reputation_required_for_next_level(int guest_level) {
    int g = std::clamp(guest_level, 0, MARKET_GUEST_MAX_LEVEL);
    return g >= MARKET_GUEST_MAX_LEVEL ? 0 : guest_reputation_required_for_next_level(g);
}

double fangshi_reputation_progress(int64_t reputation, int guest_level) {
    int64_t required = fangshi_reputation_required_for_next_level(guest_level);
    if (required <= 0) return 1.0;
    return std::clamp(static_cast<double>(reputation) / static_cast<double>(required), 0.0, 1.0);
}

// The rate is the share of the price still paid, shown in tenths: 0.9 gives 9折, 0.85 gives 8.5折,
// and 1.0 gives 无. The small tolerance keeps floating-point error from turning a whole tenth into
// 9.0折.
std::string fangshi_guest_discount_text(int level) {
    double r = guest_discount_rate_for_level(level);
    if (std::fabs(r - 1.0) < 1e-9) return "无";
    double d = r * 10.0;
    char buf[32];
    if (std::fabs(d - std::round(d)) < 1e-9)
        std::snprintf(buf, sizeof buf, "%d折", static_cast<int>(std::lround(d)));
    else
        std::snprintf(buf, sizeof buf, "%.1f折", d);
    return buf;
}

// The cost is looked up under the level being reached, so level 1 asks for market_upgrade_cost(2).
// At the top level it is zero.
int64_t fangshi_shop_upgrade_cost(int level) {
    int l = std::clamp(level, 1, MARKET_MAX_LEVEL);
    return l >= MARKET_MAX_LEVEL ? 0 : market_upgrade_cost(l + 1);
}

std::string fangshi_upgrade_level_markup(int target_level) {
    int t = std::clamp(target_level, 1, MARKET_MAX_LEVEL);
    // The colours start at level 1, hence the minus one. The second clamp follows the table's
    // eight entries, whatever the market's top level is.
    std::string colour = LEVEL_COLORS[std::clamp(t, 1, 8) - 1];
    std::string text = std::to_string(t) + "级";
    if (t == 2)
        return "[outline_size=4][outline_color=#2a1b12][color=" + colour + "]" + text +
               "[/color][/outline_color][/outline_size]";
    return "[color=" + colour + "]" + text + "[/color]";
}

// Picks up to 15 items that unlock exactly at this level, favouring variety. With A and B in one
// category and C in another, all named differently, the first pass takes A and C and the second
// adds B, so the order is A, C, B.
std::vector<Dict> fangshi_upgrade_preview_items(int target_level) {
    int l = std::clamp(target_level, 1, MARKET_MAX_LEVEL);
    std::vector<Dict> candidates;
    for (const Dict& d : all_items())
        if (market_item_unlocked(d, l) && market_unlock_level(d) == l) candidates.push_back(d);
    // Sorting by id makes the choice independent of the catalogue's order.
    std::sort(candidates.begin(), candidates.end(), [](const Dict& a, const Dict& b) {
        return a.get_string("definition_id") < b.get_string("definition_id");
    });
    std::set<std::string> names, categories, taken;
    std::vector<Dict> out;
    for (int pass = 0; pass < 2 && out.size() < 15; ++pass) {
        for (const Dict& d : candidates) {
            if (out.size() >= 15) break;
            std::string id = d.get_string("definition_id");
            if (taken.count(id)) continue;
            std::string name = d.get_string("name"), cat = d.get_string("category");
            // The first pass wants both a new name and a new category; the second lets categories
            // repeat, but a name is still shown once.
            bool take =
                pass == 0 ? !names.count(name) && !categories.count(cat) : !names.count(name);
            if (!take) continue;
            taken.insert(id);
            names.insert(name);
            categories.insert(cat);
            out.push_back(d.duplicate(true));
        }
    }
    return out;
}

// Five cells to a row, rounded up: 7 items make 2 rows, 2 * 90.4 + 4 = 184.8. The max keeps an
// empty grid at 0 instead of a negative gap.
float fangshi_upgrade_preview_grid_height(int count) {
    int n = std::clamp(count, 0, 15);
    int rows = (n + 4) / 5;
    return rows * 90.4f + 4.0f * std::max(0, rows - 1);
}

// For 7 items the grid ends at 44 + 184.8 and the next block starts at 242.8, giving 345.2 in all.
float fangshi_upgrade_content_height(int count) {
    float yb = 44 + fangshi_upgrade_preview_grid_height(count) + 14;
    return yb + 59.4f - 7 + 50;
}

std::string fangshi_purchase_reason_text(const std::string& reason) {
    if (reason == "already_purchased") return "已购";
    if (reason == "funds_insufficient") return "灵石不足";
    if (reason == "inventory_full") return "背包已满";
    if (reason == "stale_market_item") return "已下";
    if (fangshi_purchase_reason_is_owned_unique(reason)) return "已拥";
    return "不可购买";
}

bool fangshi_purchase_reason_is_owned_unique(const std::string& reason) {
    return reason == "facility_already_owned" || reason == "accessory_already_owned";
}

// Missing funds and an owned unique item leave the button green and enabled, so it can still be
// pressed. An empty reason means the slot can be bought.
PurchaseButtonLook purchase_button_look(const std::string& reason) {
    if (reason.empty() || reason == "funds_insufficient" ||
        fangshi_purchase_reason_is_owned_unique(reason))
        return {"立即购买", true, true, 24};
    if (reason == "already_purchased") return {"售罄", false, false, 24};
    if (reason == "inventory_full") return {"背包已满", false, false, 21};
    // A stale slot gets its own text here, and an unknown reason falls back to 不可购买.
    return {fangshi_purchase_reason_text(reason), false, false, 24};
}

// The item's own description wins; the rest are fallbacks by kind.
std::string fangshi_item_card_description(const Dict& d) {
    std::string copy = description(d);
    if (!copy.empty()) return copy;
    std::string cat = d.get_string("category");
    if (cat == "dusty_item") return "购买后鉴定真实物品";
    // This test comes before the other categories, so a xuhai item is described by its slot even
    // when its category has a text below.
    if (d.get_bool("xuhai_item")) {
        std::string slot = d.get_string("xuhai_slot");
        if (slot == "ship") return "增加秘境探索航时";
        if (slot == "screen") return "提高全队阵盾上限";
        if (slot == "banner") return "提高全队法宝伤害";
        if (slot == "cargo") return "扩充飞舟货舱容量";
        if (slot == "unlock") return "开启对应秘境封印宝库，可用5次";
        if (slot == "repair") return "修复全队阵盾";
        if (slot == "escape") return "必定逃离战斗并随机传送";
        if (slot == "time_core") return "补充秘境探索航时";
        if (slot == "scout") return "探查相邻未知地点";
        if (slot == "stealth") return "暂时降低秘境遇敌概率";
        if (slot == "safe_expand") return "扩充保命宝匣容量";
        return "用于沧溟秘境远征";
    }
    if (cat == "spirit_product_material") {
        std::string p = d.get_string("production_type");
        if (p == "spirit_vein") return "用于升级宗门灵脉";
        if (p == "spirit_field") return "用于升级宗门灵田";
        if (p == "spirit_spring") return "用于升级宗门灵泉";
        return "用于升级宗门灵产";
    }
    if (cat == "inventory_material") return "用于扩充宗门宝库";
    if (cat == "formation_stone") return "开出随机数量阵法石";
    if (cat == "refining_furnace") return "提高淬灵星数上限和成功率";
    if (cat == "facility_herb") return "可炼制" + std::to_string(d.get_int("tier", 1)) + "品丹药";
    if (cat == "alchemy_material") return "用于宗门炼丹设施";
    if (cat == "luck_accessory") return "提高珍品与蒙尘货出现率";
    if (cat == "formation_fragment") return "集齐上中下，合成阵法";
    if (cat == "formation_complete") return "使用后解锁对应阵法";
    if (cat == "treasure_map_fragment") return "集齐上中下，合成藏宝图";
    if (cat == "treasure_map_complete") return "探索宝藏，有几率发现兽巢";
    return "用于宗门经营与培养";
}

// The cap limits only the automatic recovery. The 10 is written into the text, so it has to change
// together with REFRESH_GRANT.
std::string fangshi_refresh_prompt(int cap) {
    return "每次领取可获得10次进货次数。\n自动恢复最多积攒" + std::to_string(cap) +
           "次。\n额外领取及升级赠送次数可另行累积。";
}

}  // namespace veltmar::items
