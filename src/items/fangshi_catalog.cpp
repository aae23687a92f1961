/*
 * Builds an in-memory catalogue of game item records from one packaged JSON table and from the
 * formation and xuhai catalogues, and answers questions about prices, market tiers, unlock levels
 * and descriptions. The table is loaded once and shared by the lookups here; the item list is
 * built on the first call that needs it, indexed by definition_id, and not changed afterwards.
 * Lookups by id or by group and tier read that list, while the market functions read the table
 * directly. Tiers count from 1 and the table's arrays from 0, so tier lookups clamp first and then
 * subtract one.
 */
#include "items/fangshi_catalog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <unordered_map>

#include "items/formation_catalog.h"
#include "items/xuhai_item_catalog.h"
#include "platform/packaged_data.h"

namespace veltmar::items {

namespace {

// The initialiser runs once per process, so a missing table is reported a single time and later
// reads carry on with an empty Dict and their own fallback values.
const Dict& table() {
    static const Dict t = [] {
        Dict d = platform::packaged_data_table("data/fangshi_catalog.json").as_dict();
        if (d.empty()) std::fprintf(stderr, "fangshi catalogue: data table missing\n");
        return d;
    }();
    return t;
}

Dict market_table() {
    return table().get_dict("market");
}

// Keeps a tier within 1 to 8, so that tier - 1 is an index from 0 to 7. For example 0 becomes 1
// and 12 becomes 8.
int clamp_tier(int64_t tier) {
    return static_cast<int>(std::clamp<int64_t>(tier, 1, 8));
}

// Pads to at least two digits, so 3 gives "03" and 12 gives "12". Item ids are made with it both
// in build() and in piece_ids_for_formation(), so a change of width must reach both.
std::string two_digit(int n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

// A fifth of the price, rounded down: 99 gives 19.8 and so 19.
int64_t floor_fifth(int64_t price) {
    return static_cast<int64_t>(std::floor(static_cast<double>(price) * 0.2));
}

// The common start of the records made in build(), apart from the facility herbs. The tier is
// clamped before its name and colour are looked up, and sell_price follows from the price given
// here, so a caller that sets another price later must set sell_price again too.
Dict base_record(const std::string& id, const std::string& name, const std::string& category,
                 const std::string& group, int tier, int64_t price, bool stackable) {
    tier = clamp_tier(tier);
    return Dict{{"definition_id", id},
                {"name", name},
                {"category", category},
                {"market_group", group},
                {"tier", tier},
                {"tier_name", tier_name(tier)},
                {"tier_color", tier_color(tier)},
                {"price", price},
                {"sell_price", floor_fifth(price)},
                {"stackable", stackable},
                {"max_stack", 1}};
}

// Adds the reward data of one tier to a fragment or a complete map. The tier is used as an index
// without clamping, so callers pass 1 to 8. All pieces of a tier and its complete map get the same
// treasure_map_id, such as "treasure_map_03"; only piece tells them apart.
void treasure_map_extra(Dict& rec, int tier, const std::string& piece) {
    Dict m = table().get_array("treasure_maps").get_dict(tier - 1);
    double side = table().get_float("treasure_map_side_chance", 0.2);
    rec.set("treasure_map_id", "treasure_map_" + two_digit(tier));
    rec.set("standard_price", true);
    rec.set("piece", piece);
    rec.set("exchange_value", m.get_int("exchange_value"));
    rec.set("funds_min", m.get_array("funds").get_int(0));
    rec.set("funds_max", m.get_array("funds").get_int(1));
    rec.set("jackpot_min", m.get_array("jackpot").get_int(0));
    rec.set("jackpot_max", m.get_array("jackpot").get_int(1));
    rec.set("jackpot_chance", table().get_float("treasure_map_jackpot_chance", 0.005));
    // Each of the three side rewards has the same chance, but its own quantity range, read from a
    // two-element array of minimum and maximum under the reward's name.
    for (const char* k : {"recruit_jade", "aptitude_jade", "formation_stone"}) {
        std::string key = k;
        rec.set(key + "_chance", side);
        rec.set(key + "_min", m.get_array(key).get_int(0));
        rec.set(key + "_max", m.get_array(key).get_int(1));
    }
    rec.set("boss_chance", table().get_float("treasure_map_boss_chance", 0.2));
    rec.set("boss", table().get_array("treasure_map_bosses").get_dict(tier - 1).duplicate(true));
}

// Copied only when the option has them, so a record lacks the fields that don't apply to it.
// market_unlock_level() tests for its field with has(), and description() reads unlock_route_name,
// w, h, restore_value, time_add and scout_count; dropping one of those here would make the text
// fall back to its default.
const char* XUHAI_COPIED_FIELDS[] = {"unlock_icon_index",
                                     "market_unlock_level",
                                     "unlock_route_id",
                                     "unlock_route_name",
                                     "max_uses",
                                     "remaining_uses",
                                     "retail_price",
                                     "time_bonus",
                                     "base_time_bonus",
                                     "shield_rate",
                                     "base_shield_rate",
                                     "artifact_damage_multiplier",
                                     "attack_multiplier",
                                     "w",
                                     "h",
                                     "storage_w",
                                     "storage_h",
                                     "restore_value",
                                     "escape_chance",
                                     "escape_move_range",
                                     "variant",
                                     "random_substat",
                                     "utility_kind",
                                     "time_add",
                                     "scout_count",
                                     "stealth_duration",
                                     "encounter_multiplier",
                                     "durability_original_max",
                                     "durability_new_max"};

// Turns an option of the xuhai catalogue into a market record. The slot becomes part of the
// category, as in "xuhai_repair", and description() chooses its text by that string, so a renamed
// slot needs a change there as well.
Dict xuhai_definition(const Dict& option, const std::string& slot) {
    // Options count tiers from 0 and this catalogue from 1: an option of tier 0 becomes 1, one of
    // tier 7 becomes 8, and anything higher stays at 8.
    int tier = clamp_tier(option.get_int("tier", 0) + 1);
    std::string name = option.get_string("name", "沧溟秘境物品");
    Dict rec = base_record(option.get_string("id"), name, "xuhai_" + slot, "xuhai_supply", tier,
                           option.get_int("price"), false);
    bool gear = slot == "ship" || slot == "screen" || slot == "banner" || slot == "cargo";
    rec.set("category_label", gear ? "飞舟装备" : "远征道具");
    rec.set("xuhai_item", true);
    rec.set("xuhai_slot", slot);
    rec.set("xuhai_quality", option.get_string("quality", "gray"));
    rec.set("xuhai_catalog_id", option.get_string("id"));
    rec.set("desc", option.get_string("desc"));
    rec.set("dusty_eligible", false);
    rec.set("market_weight_multiplier", slot == "repair" ? 4.0 : 1.8);
    for (const char* k : XUHAI_COPIED_FIELDS)
        if (option.has(k)) rec.set(k, option.get(k).duplicate(true));
    return rec;
}

// index maps a definition_id to a position in items, not to a pointer, so items must keep its
// order once the index is filled.
struct Catalogue {
    std::vector<Dict> items;
    std::unordered_map<std::string, size_t> index;
};

// Runs inside the static initialiser of catalogue(), so nothing called from here may go back to
// catalogue(), all_items() or item_by_id(); that would enter the initialiser again before it has
// finished. The helpers used below read table() instead.
Catalogue build() {
    Catalogue c;
    auto& out = c.items;
    Array material_prices = table().get_array("material_prices");
    for (const Value& v : table().get_array("spirit_product_materials")) {
        Dict row = v.as_dict();
        // Tiers of this group end at 6, the same ceiling that group_max_tier() gives for it.
        int tier = static_cast<int>(std::clamp<int64_t>(row.get_int("tier", 1), 1, 6));
        Dict rec =
            base_record(row.get_string("id"), row.get_string("name"), "spirit_product_material",
                        "spirit_product_material", tier, material_prices.get_int(tier - 1), true);
        rec.set("category_label", "灵产材料");
        rec.set("production_type", row.get_string("production_type", "common"));
        rec.set("icon_index", row.get_int("icon_index", 1));
        out.push_back(rec);
    }
    for (const Value& v : formation_stone_bundles()) {
        Dict row = v.as_dict();
        // The average also stands in for a missing stone_min or stone_max, so a row with neither
        // describes a bundle of fixed size.
        int64_t mean = row.get_int("average_quantity", FORMATION_STONE_BUNDLE_SIZE);
        Dict rec =
            base_record(row.get_string("id"), row.get_string("name", "阵法石"), "formation_stone",
                        "formation_stone", static_cast<int>(row.get_int("tier", 2)),
                        row.get_int("price", FORMATION_STONE_BUNDLE_PRICE), false);
        rec.set("category_label", "阵法材料");
        rec.set("average_quantity", mean);
        rec.set("stone_min", row.get_int("stone_min", mean));
        rec.set("stone_max", row.get_int("stone_max", mean));
        rec.set("jackpot_chance", row.get_float("jackpot_chance", FORMATION_STONE_JACKPOT_CHANCE));
        rec.set("jackpot_multiplier", FORMATION_STONE_JACKPOT_MULTIPLIER);
        rec.set("icon_index", row.get_int("icon_index", 3));
        rec.set("dusty_eligible", false);
        out.push_back(rec);
    }
    Array smith_names = table().get_array("refining_furnace_names");
    for (int t = 1; t <= 8; ++t) {
        // The price of 0 is provisional. The pass over all records further down replaces it,
        // together with sell_price.
        Dict rec = base_record("refining_furnace_" + two_digit(t), smith_names.get_string(t - 1),
                               "refining_furnace", "refining_furnace", t, 0, false);
        rec.set("category_label", "锻造台");
        out.push_back(rec);
    }
    Array inv_names = table().get_array("inventory_material_names");
    // The row number is the tier and the place within the row the second number of the id, so the
    // third name of the second row becomes "inventory_material_02_03". Reordering names in the
    // table therefore changes which item an existing id means.
    for (size_t t = 1; t <= inv_names.size(); ++t) {
        Array names = inv_names.get_array(static_cast<int64_t>(t) - 1);
        for (size_t n = 1; n <= names.size(); ++n) {
            Dict rec = base_record("inventory_material_" + two_digit(static_cast<int>(t)) + "_" +
                                       two_digit(static_cast<int>(n)),
                                   names.get_string(static_cast<int64_t>(n) - 1),
                                   "inventory_material", "inventory_material", static_cast<int>(t),
                                   material_prices.get_int(static_cast<int64_t>(t) - 1), true);
            rec.set("category_label", "背包材料");
            out.push_back(rec);
        }
    }
    Array alch_names = table().get_array("alchemy_material_names");
    for (size_t t = 1; t <= alch_names.size(); ++t) {
        Array names = alch_names.get_array(static_cast<int64_t>(t) - 1);
        for (size_t n = 1; n <= names.size(); ++n) {
            // Also enters with a price of 0 and gets its real one in the later pass over the
            // records.
            Dict rec =
                base_record("alchemy_material_" + two_digit(static_cast<int>(t)) + "_" +
                                two_digit(static_cast<int>(n)),
                            names.get_string(static_cast<int64_t>(n) - 1), "alchemy_material",
                            "alchemy_material", static_cast<int>(t), 0, false);
            rec.set("category_label", "炼丹炉");
            out.push_back(rec);
        }
    }
    Array acc_names = table().get_array("luck_accessory_names");
    for (int t = 1; t <= 8; ++t) {
        Dict rec = base_record("luck_accessory_" + two_digit(t), acc_names.get_string(t - 1),
                               "luck_accessory", "luck_accessory", t,
                               table().get_array("accessory_prices").get_int(t - 1), false);
        rec.set("category_label", "聚宝饰品");
        rec.set("high_tier_weight_bonus",
                table().get_array("accessory_high_tier_bonuses").get_float(t - 1));
        rec.set("dusty_chance_bonus",
                table().get_array("accessory_dusty_bonuses").get_float(t - 1));
        rec.set("sect_luck", t);
        rec.set("accessory_description",
                table().get_array("accessory_descriptions").get_string(t - 1));
        out.push_back(rec);
    }
    const auto& piece_ids = formation_piece_ids();
    Array suffixes = table().get_array("map_fragment_suffixes");
    Array maps = table().get_array("treasure_maps");
    for (int t = 1; t <= 8; ++t) {
        Dict m = maps.get_dict(t - 1);
        // Each tier gives three fragments. The id ends in the piece id, while the visible name
        // ends in the suffix, which description() cuts off again to name the finished map.
        for (size_t p = 0; p < 3; ++p) {
            std::string suffix = suffixes.get_string(static_cast<int64_t>(p));
            Dict rec = base_record("treasure_map_" + two_digit(t) + "_" + piece_ids[p],
                                   m.get_string("name") + suffix, "treasure_map_fragment",
                                   "treasure_map_fragment", t, m.get_int("fragment_price"), true);
            treasure_map_extra(rec, t, suffix);
            out.push_back(rec);
        }
    }
    Array fragment_prices = table().get_array("formation_fragment_prices");
    const auto& labels = formation_piece_labels();
    for (const Value& v : catalogue_formations()) {
        Dict f = v.as_dict();
        int t = clamp_tier(f.get_int("tier", 1));
        // Labels are read by the same index as the piece ids, so the two lists in the table must
        // agree in order and length.
        for (size_t p = 0; p < piece_ids.size(); ++p) {
            // The id holds the formation's tier, not its own id, so ids stay distinct only while
            // each tier has one formation. The formation_id field keeps the link to the formation
            // itself.
            Dict rec = base_record("formation_" + two_digit(t) + "_" + piece_ids[p],
                                   f.get_string("name") + labels[p], "formation_fragment",
                                   "formation_fragment", t, fragment_prices.get_int(t - 1), true);
            rec.set("category_label", "阵法碎片");
            rec.set("formation_id", f.get_string("id"));
            rec.set("piece", piece_ids[p]);
            out.push_back(rec);
        }
    }
    for (int t = 1; t <= 8; ++t) {
        Dict m = maps.get_dict(t - 1);
        int64_t exchange = m.get_int("exchange_value");
        // A complete map is priced at five times its exchange value and sells for exactly that
        // value: an exchange value of 1000 gives a price of 5000 and a sale of 1000.
        Dict rec =
            base_record("treasure_map_" + two_digit(t) + "_complete", m.get_string("name"),
                        "treasure_map_complete", "treasure_map_complete", t, 5 * exchange, false);
        treasure_map_extra(rec, t, "complete");
        rec.set("sell_price", exchange);
        out.push_back(rec);
    }
    for (const Value& v : catalogue_formations()) {
        Dict f = v.as_dict();
        int t = clamp_tier(f.get_int("tier", 1));
        // Costs as much as three fragments of its tier. With fragments at 100 the price is 300,
        // and base_record() derives a sale of 60.
        Dict rec = base_record("formation_" + two_digit(t) + "_complete", f.get_string("name"),
                               "formation_complete", "formation_complete", t,
                               3 * fragment_prices.get_int(t - 1), false);
        rec.set("category_label", "完整阵法");
        rec.set("formation_id", f.get_string("id"));
        out.push_back(rec);
    }
    for (const Value& v : unlock_options()) out.push_back(xuhai_definition(v.as_dict(), "unlock"));
    for (const char* slot : {"ship", "screen", "banner", "cargo"})
        for (const Value& v : equipment_options(slot))
            out.push_back(xuhai_definition(v.as_dict(), slot));
    for (const char* slot : {"repair", "escape"})
        for (const Value& v : support_options(slot))
            out.push_back(xuhai_definition(v.as_dict(), slot));
    // For these options the utility_kind serves as the slot, which leads to categories such as
    // "xuhai_scout".
    for (const Value& v : utility_options())
        out.push_back(xuhai_definition(v.as_dict(), v.as_dict().get_string("utility_kind")));
    // Fills in the prices of the two categories that were added with 0. It has to set sell_price
    // as well, since base_record() worked that out from the 0.
    for (Dict& rec : out) {
        std::string cat = rec.get_string("category");
        if (cat != "refining_furnace" && cat != "alchemy_material") continue;
        int t = static_cast<int>(rec.get_int("tier"));
        // The names cross over here: refining_furnace records take smith_gold, while furnace_gold
        // prices the alchemy_material records.
        int64_t price = cat == "refining_furnace" ? smith_gold(t) : furnace_gold(t);
        rec.set("price", price);
        rec.set("standard_price", true);
        rec.set("dusty_eligible", false);
        rec.set("stackable", false);
        rec.set("sell_price", price / 5);
    }
    // Only herb tiers 1 and 2 are put on the market, in line with group_max_tier(). The record
    // from facility_material() gets a market group and a new category, but keeps its
    // facility_material field, by which description() recognises it.
    for (int t = 1; t <= 2; ++t) {
        Dict rec = facility_material("herb", t);
        rec.set("market_group", "facility_herb");
        rec.set("category", "facility_herb");
        rec.set("standard_price", true);
        rec.set("dusty_eligible", false);
        rec.set("tier_name", tier_name(t));
        rec.set("tier_color", tier_color(t));
        out.push_back(rec);
    }
    // Done last, when positions are final. emplace keeps the first entry for a repeated id, so a
    // later record with the same id stays in the list but can't be found through item_by_id().
    for (size_t i = 0; i < out.size(); ++i) c.index.emplace(out[i].get_string("definition_id"), i);
    return c;
}

const Catalogue& catalogue() {
    static const Catalogue c = build();
    return c;
}

// Shortens large amounts to units of ten thousand or a hundred million: 15000 becomes "1.5万" and
// 250000000 becomes "2.5亿". Up to six decimals are kept. Values below 10000, negative ones
// included, are written out in full.
std::string amount_text(int64_t value) {
    auto shortest = [](double v) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.6f", v);
        std::string s = buf;
        while (!s.empty() && s.back() == '0') s.pop_back();
        // Trimming zeros stops at the decimal point, so 20000 goes from "2.000000" to "2." and
        // needs this step to become "2". The point also protects zeros of the whole part, as in
        // "10.".
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    };
    if (value >= 100000000) return shortest(static_cast<double>(value) / 100000000.0) + "亿";
    if (value >= 10000) return shortest(static_cast<double>(value) / 10000.0) + "万";
    return std::to_string(value);
}

// Removes one UTF-8 character, not one byte. Bytes of the form 10xxxxxx continue a character, so
// the loop steps back over them to its first byte; a three-byte Chinese character is cut off
// whole. An empty string comes back unchanged.
std::string drop_last_character(const std::string& s) {
    if (s.empty()) return s;
    size_t i = s.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    return s.substr(0, i);
}

std::vector<std::string> strings_of(const Array& a) {
    std::vector<std::string> out;
    for (const Value& v : a) out.push_back(v.as_string());
    return out;
}

}  // namespace

const std::vector<Dict>& all_items() {
    return catalogue().items;
}

// Looks in the catalogue first, so the market versions of herbs 1 and 2 win over the plain
// facility records. Other facility ids are made on request, and an id that fits neither gives an
// empty Dict.
Dict item_by_id(const std::string& id) {
    const Catalogue& c = catalogue();
    auto it = c.index.find(id);
    if (it != c.index.end()) return c.items[it->second];
    if (id.rfind("facility_", 0) == 0) {
        size_t a = id.find('_');
        size_t b = id.find('_', a + 1);
        // Exactly two underscores are accepted. "facility_sand_3" splits at positions 8 and 13
        // into "sand" and "3".
        if (b != std::string::npos && id.find('_', b + 1) == std::string::npos) {
            std::string cat = id.substr(a + 1, b - a - 1);
            std::string num = id.substr(b + 1);
            // At most eight digits, and nothing but digits, so std::stoi can neither throw nor
            // overflow. Leading zeros pass: "facility_sand_03" yields the record whose id is
            // "facility_sand_3". A number beyond the table's rows gives an empty Dict from
            // facility_material().
            bool digits =
                !num.empty() && num.size() < 9 &&
                std::all_of(num.begin(), num.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
            if (digits && (cat == "sand" || cat == "crystal" || cat == "herb"))
                return facility_material(cat, std::stoi(num));
        }
    }
    return Dict();
}

// Scans the catalogue once per group and tier and caches the result, including an empty one.
// References handed out stay valid as the cache grows, because std::map doesn't move its entries.
// The tier isn't clamped, so tier 9 gives an empty list rather than that of tier 8.
const std::vector<Dict>& items_for_group_and_tier(const std::string& group, int tier) {
    static std::map<std::string, std::vector<Dict>> cache;
    std::string key = group + "_" + std::to_string(tier);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    std::vector<Dict> list;
    for (const Dict& d : all_items())
        if (d.get_string("market_group") == group && d.get_int("tier") == tier) list.push_back(d);
    return cache.emplace(key, std::move(list)).first->second;
}

std::vector<std::string> groups() {
    return strings_of(market_table().get_array("groups"));
}

bool is_market_group(const std::string& group) {
    static const std::vector<std::string> g = groups();
    return std::find(g.begin(), g.end(), group) != g.end();
}

double group_weight(const std::string& group) {
    return market_table().get_dict("group_weights").get_float(group, 0.0);
}

// These ceilings are fixed in code, apart from the table, so a group that gains tiers in the data
// needs a change here too. Any group not named gets 8.
int group_max_tier(const std::string& group) {
    if (group == "facility_herb") return 2;
    if (group == "formation_stone") return 7;
    if (group == "spirit_product_material") return 6;
    if (group == "inventory_material") return 5;
    return 8;
}

// Returns the highest tier whose start level has been reached, and 1 if there is none. With start
// levels 1, 3 and 5 for the first three tiers and higher ones after them, level 4 gives tier 2.
int market_max_tier(int level) {
    int best = 1;
    for (int t = 1; t <= 8; ++t)
        if (market_tier_start_level(t) <= level) best = t;
    return best;
}

// An explicit level on the record wins over everything else. Otherwise the level comes from the
// start of the item's tier, delayed by one for xuhai gear and by two for accessories and
// fragments.
int market_unlock_level(const Dict& d) {
    if (d.has("market_unlock_level")) return static_cast<int>(d.get_int("market_unlock_level"));
    int tier = clamp_tier(d.get_int("tier", 1));
    // Returning before the offsets are applied keeps first-tier accessories and fragments open
    // from level 1.
    if (tier == 1) return 1;
    std::string group = d.get_string("market_group");
    std::string slot = d.get_string("xuhai_slot");
    int offset = 0;
    if (group == "xuhai_supply" &&
        (slot == "ship" || slot == "screen" || slot == "banner" || slot == "cargo"))
        offset = 1;
    else if (group == "luck_accessory" || group == "treasure_map_fragment" ||
             group == "formation_fragment")
        offset = 2;
    // The legacy level is an upper limit on the delay: a start of 10 with offset 2 and a legacy
    // level of 11 gives 11, not 12.
    return std::min(market_tier_start_level(tier) + offset, market_legacy_level(tier));
}

bool market_item_unlocked(const Dict& d, int level) {
    return is_market_group(d.get_string("market_group")) && market_unlock_level(d) <= level;
}

// Picks the text by category, and the order matters for herbs. Categories without a branch, such
// as complete maps, complete formations and xuhai ships, give an empty string.
std::string description(const Dict& d) {
    int tier = clamp_tier(d.get_int("tier", 1));
    std::string grade = numeral(tier);
    // Tested before the category because a plain facility record has the category
    // "facility_material", which matches none of the branches below. material_tier is preferred,
    // with tier as the fallback.
    if (d.get_string("facility_material") == "herb")
        return "炼制" + numeral(clamp_tier(d.get_int("material_tier", tier))) + "品丹药所需药材";
    std::string cat = d.get_string("category");
    if (cat == "dusty_item") return dusty_text(tier);
    // Relies on the piece suffix being a single character: what is left after dropping it is the
    // name of the finished map or formation.
    if (cat == "treasure_map_fragment" || cat == "formation_fragment")
        return "集齐三片可合成" + drop_last_character(d.get_string("name"));
    if (cat == "spirit_product_material") {
        std::string p = d.get_string("production_type");
        std::string target = p == "spirit_vein"     ? "矿脉"
                             : p == "spirit_field"  ? "灵药园"
                             : p == "spirit_spring" ? "灵泉"
                                                    : "灵产";
        return "升级" + target + "的" + grade + "阶材料";
    }
    if (cat == "inventory_material") return "扩充宝库的" + grade + "阶材料";
    if (cat == "formation_stone") return "随机开出一定数量的阵法石";
    if (cat == "refining_furnace") return "提升淬灵成功率，提高淬灵上限";
    if (cat == "alchemy_material") return "可解锁" + grade + "品丹药的配方及炼制";
    if (cat == "luck_accessory")
        return "宗门气运增加" + std::to_string(d.get_int("sect_luck", tier)) + "点";
    if (cat == "facility_herb") return "炼制" + grade + "品丹药所需药材";
    if (cat == "xuhai_unlock") return "开启" + d.get_string("unlock_route_name") + "封印宝库";
    if (cat == "xuhai_cargo")
        return "提供" + std::to_string(d.get_int("w", 0)) + "×" +
               std::to_string(d.get_int("h", 0)) + "格货舱空间";
    if (cat == "xuhai_repair")
        return "累计可修复" + amount_text(d.get_int("restore_value", 0)) + "阵盾";
    if (cat == "xuhai_escape") return "在遇敌时使用可直接遁走";
    if (cat == "xuhai_time_core")
        return "增加" + std::to_string(d.get_int("time_add", 6)) + "点航时及上限";
    if (cat == "xuhai_scout")
        return "探明" + std::to_string(d.get_int("scout_count", 1)) + "处相邻地点";
    if (cat == "xuhai_stealth") return "减少被敌人发现的概率";
    return "";
}

std::string tier_name(int tier) {
    return table().get_array("tier_names").get_string(clamp_tier(tier) - 1);
}
std::string tier_color(int tier) {
    return table().get_array("tier_colors").get_string(clamp_tier(tier) - 1);
}
std::string numeral(int tier) {
    return table().get_array("numerals").get_string(clamp_tier(tier) - 1);
}
std::string dusty_text(int tier) {
    return table().get_array("dusty_texts").get_string(clamp_tier(tier) - 1);
}

// The weights of one row, chosen by top_tier. Rows absent from the table are filled up with eight
// zeros each, so the index is valid for any argument, even when the table is empty.
const std::vector<double>& tier_probabilities(int top_tier) {
    static const std::vector<std::vector<double>> rows = [] {
        std::vector<std::vector<double>> r;
        for (const Value& row : market_table().get_array("tier_probabilities")) {
            std::vector<double> w;
            for (const Value& x : row.as_array()) w.push_back(x.as_float());
            r.push_back(w);
        }
        while (r.size() < 8) r.push_back(std::vector<double>(8, 0.0));
        return r;
    }();
    return rows[clamp_tier(top_tier) - 1];
}

// Guest levels run from 0 to 10 and are used as the index directly, without the shift that tiers
// need. The two functions after this one work the same way.
int64_t guest_reputation_requirement(int level) {
    return market_table()
        .get_array("guest_reputation_requirements")
        .get_int(std::clamp(level, 0, 10));
}
int64_t guest_legacy_reputation_requirement(int level) {
    return market_table()
        .get_array("guest_legacy_reputation_requirements")
        .get_int(std::clamp(level, 0, 10));
}
double guest_discount_rate(int level) {
    return market_table()
        .get_array("guest_discount_rates")
        .get_float(std::clamp(level, 0, 10), 1.0);
}
// The target is the level being upgraded to and counts from 1, so the cost of reaching level 5 is
// at index 4. Targets outside the range take the nearest end. The refresh gift below follows the
// same rule.
int64_t market_upgrade_cost(int target_level) {
    return market_table()
        .get_array("upgrade_costs")
        .get_int(std::clamp(target_level, 1, MARKET_MAX_LEVEL) - 1);
}
int64_t market_upgrade_refresh_gift(int target_level) {
    return market_table()
        .get_array("upgrade_refresh_gifts")
        .get_int(std::clamp(target_level, 1, MARKET_MAX_LEVEL) - 1);
}
int market_tier_start_level(int tier) {
    return static_cast<int>(
        market_table().get_array("tier_start_levels").get_int(clamp_tier(tier) - 1));
}
// The argument is clamped like a tier, to 1 to 8, and market_unlock_level() passes one.
int market_legacy_level(int legacy_level) {
    return static_cast<int>(
        market_table().get_array("legacy_levels").get_int(clamp_tier(legacy_level) - 1));
}
const std::vector<int>& dusty_tier_offsets() {
    static const std::vector<int> v = [] {
        std::vector<int> o;
        for (const Value& x : market_table().get_array("dusty_tier_offsets"))
            o.push_back(static_cast<int>(x.as_int()));
        return o;
    }();
    return v;
}
const std::vector<double>& dusty_tier_offset_weights() {
    static const std::vector<double> v = [] {
        std::vector<double> o;
        for (const Value& x : market_table().get_array("dusty_tier_offset_weights"))
            o.push_back(x.as_float());
        return o;
    }();
    return v;
}
Array formation_stone_bundles() {
    return table().get_array("formation_stone_bundles");
}
Array inventory_upgrade_rows() {
    return table().get_array("inventory_upgrades");
}
std::string treasure_map_description(int tier) {
    return table()
        .get_array("treasure_maps")
        .get_dict(clamp_tier(tier) - 1)
        .get_string("description");
}

Array catalogue_formations() {
    static const Array list = items::all_formations();
    return list;
}
const std::vector<std::string>& formation_piece_ids() {
    static const std::vector<std::string> v = strings_of(table().get_array("formation_piece_ids"));
    return v;
}
const std::vector<std::string>& formation_piece_labels() {
    static const std::vector<std::string> v =
        strings_of(table().get_array("formation_piece_labels"));
    return v;
}
// Rebuilds the fragment ids in the form build() gives them, so each can be passed to item_by_id().
// A formation of tier 3 gives "formation_03_" followed by each piece id; an unknown formation
// gives an empty list.
std::vector<std::string> piece_ids_for_formation(const std::string& formation_id) {
    for (const Value& v : catalogue_formations()) {
        Dict f = v.as_dict();
        if (f.get_string("id") != formation_id) continue;
        std::vector<std::string> ids;
        for (const std::string& p : formation_piece_ids())
            ids.push_back("formation_" + two_digit(clamp_tier(f.get_int("tier", 1))) + "_" + p);
        return ids;
    }
    return {};
}

// Makes a fresh record from a table row that holds the name at 0 and the price at 1. Any category
// other than herb or sand is treated as crystal, and a tier without a row gives an empty Dict.
Dict facility_material(const std::string& category, int tier) {
    Dict m = table().get_dict("facility_materials");
    std::string cat = category == "herb" || category == "sand" ? category : "crystal";
    Array rows = m.get_array(cat);
    if (tier < 1 || tier > static_cast<int>(rows.size())) return Dict();
    Array row = rows.get_array(tier - 1);
    // Indexed by tier - 1 with only the row count as a limit, so the table may hold up to eight
    // herb rows and six each of sand and crystal. More rows need more names here.
    static const char* HERB_Q[] = {"gray",   "white",  "green", "blue",
                                   "purple", "orange", "red",   "rainbow"};
    static const char* MAT_Q[] = {"green", "blue", "purple", "orange", "red", "rainbow"};
    bool sand = cat == "sand";
    int64_t price = row.get_int(1);
    // Sand sells at its full price, the others at a fifth rounded down: a price of 500 gives 500
    // for sand and 100 for a crystal.
    int64_t sale = sand ? price : price / 5;
    std::string desc;
    if (cat == "herb") {
        desc = "炼丹所用药材，可以炼制" + std::to_string(tier) + "品丹药";
    } else if (cat == "crystal") {
        desc = "升级宗门洞天世界的必备物品";
    } else {
        // Finds the stars this sand serves. The 40 stars fall into eight bands of five, so stars 1
        // to 5 read band 0 and 36 to 40 band 7. If bands 0 and 1 both name tier 1 and no other
        // does, the text says 1 to 10. Only the first and last match are kept, so a tier's bands
        // need to be adjacent for the range to be exact.
        Array bands = m.get_array("sand_star_tiers");
        int first = 0, last = 0;
        for (int star = 1; star <= 40; ++star) {
            int band = std::clamp((star - 1) / 5, 0, 7);
            if (bands.get_int(band) != tier) continue;
            if (first == 0) first = star;
            last = star;
        }
        // first is still 0 when no band names this tier, which selects the general text. The 200
        // in the sentence repeats max_stack below, so the two must change together.
        desc = first ? "用于淬灵" + std::to_string(first) + "星-" + std::to_string(last) +
                           "星，可叠加，最多200个一组"
                     : "淬灵所用灵砂。";
    }
    std::string id = "facility_" + cat + "_" + std::to_string(tier);
    return Dict{{"id", id},
                {"definition_id", id},
                {"name", row.get_string(0)},
                {"facility_material", cat},
                {"material_tier", tier},
                {"category", "facility_material"},
                {"category_label", cat == "herb" ? "药材"
                                   : sand        ? "灵砂"
                                                 : "界晶"},
                {"quality", cat == "herb" ? HERB_Q[tier - 1] : MAT_Q[tier - 1]},
                {"tier", tier},
                {"w", 2},
                {"h", sand ? 1 : 2},
                {"storage_w", 2},
                {"storage_h", sand ? 1 : 2},
                {"quantity", 1},
                {"price", price},
                {"value", sale},
                {"sell_price", sale},
                {"stackable", sand},
                {"max_stack", sand ? 200 : 1},
                {"desc", desc},
                {"placeholder_icon", false}};
}

int64_t smith_gold(int tier) {
    return table().get_array("smith_gold").get_int(clamp_tier(tier) - 1);
}
int64_t furnace_gold(int tier) {
    return table().get_array("furnace_gold").get_int(clamp_tier(tier) - 1);
}

}  // namespace veltmar::items
