/*
 * Turns an item's kind, tier, family and spelling variant into the words shown for it, using a
 * packaged name table that is read once, on the first lookup, and kept for the whole run. A lookup
 * goes from kind, tier and family to a base name, and from that base name to its alternative
 * spellings. refresh_equipment_name writes the result into an entry, asking the equipment rules
 * for kind, major, minor and family. Those rules in turn match the current name against this
 * catalog to find the family, so the family has to be read before the name is replaced. The rest
 * formats stat labels, values and the bonus line from the combat bonuses.
 */
#include "people/equipment_name_catalog.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "core/number_formatter.h"
#include "people/equipment_rules.h"
#include "platform/packaged_data.h"

namespace veltmar::people {

namespace {

struct NameCatalog {
    // kind -> 8 tiers x 2 families
    std::unordered_map<std::string, std::vector<std::array<std::string, 2>>> base;
    // Keyed by base name, not by kind; the pair holds the two alternatives, and the base spelling
    // itself is the key.
    std::unordered_map<std::string, std::array<std::string, 2>> variants;
    int base_count = 0;
    bool ok = false;
};

const NameCatalog& names() {
    // A function-local static, so the table is loaded by the first caller and the references
    // handed out stay valid afterwards.
    static const NameCatalog cat = [] {
        NameCatalog c;
        Dict table = platform::packaged_data_table("data/equipment_names.json").as_dict();
        bool ok = true;
        for (const auto& [kind, tiers] : table.get_dict("base_names")) {
            std::vector<std::array<std::string, 2>> rows;
            for (const Value& tier : tiers.as_array()) {
                Array pair = tier.as_array();
                rows.push_back({pair.get_string(0), pair.get_string(1)});
                c.base_count += 2;
            }
            // A wrong number of tiers marks the catalog incomplete but the rows are still kept, so
            // lookups must clamp to the real row count.
            if (rows.size() != EQUIPMENT_MAJOR_TIERS) ok = false;
            c.base[kind] = std::move(rows);
        }
        for (const auto& [base_name, spellings] : table.get_dict("variants")) {
            Array pair = spellings.as_array();
            // An entry without exactly two spellings is left out; equipment_name_variants then
            // repeats the base name for it.
            if (pair.size() == 2) c.variants[base_name] = {pair.get_string(0), pair.get_string(1)};
        }
        // Compares the number of kinds with the number of slot definitions, so a new slot kind
        // needs its names in the table too.
        c.ok = ok && c.base.size() == equipment_slot_defs().size();
        if (!c.ok) std::fprintf(stderr, "equipment names: table incomplete\n");
        return c;
    }();
    return cat;
}

// FNV-1a over the bytes: stable on every platform, unlike std::hash.
uint32_t string_hash32(std::string_view text) {
    uint32_t h = 2166136261u;
    // Reading the bytes as unsigned matters for the Chinese text: sign-extended bytes would give
    // other hashes where char is signed.
    for (unsigned char c : text) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

}  // namespace

bool equipment_kind_has_names(std::string_view kind) {
    const auto& base = names().base;
    auto it = base.find(std::string(kind));
    // A kind with an empty tier list counts as nameless, the same test by which
    // equipment_kind_name takes its fallback.
    return it != base.end() && !it->second.empty();
}

std::string equipment_kind_name(std::string_view kind, int tier_index, int family_index,
                                std::string_view fallback) {
    const auto& base = names().base;
    auto it = base.find(std::string(kind));
    if (it == base.end() || it->second.empty()) return std::string(fallback);
    const auto& rows = it->second;
    // The emptiness test above keeps the upper bound from becoming -1, which std::clamp does not
    // allow.
    size_t t = static_cast<size_t>(std::clamp(tier_index, 0, static_cast<int>(rows.size()) - 1));
    return rows[t][static_cast<size_t>(std::clamp(family_index, 0, 1))];
}

std::vector<std::string> equipment_name_variants(std::string_view kind, int tier_index,
                                                 int family_index) {
    // The result has three elements in every case, so callers may index it with a variant of 0 to
    // 2. A kind without names gives the generic word three times.
    std::string base_name = equipment_kind_name(kind, tier_index, family_index, "装备");
    const auto& variants = names().variants;
    auto it = variants.find(base_name);
    if (it == variants.end()) return {base_name, base_name, base_name};
    return {base_name, it->second[0], it->second[1]};
}

bool equipment_name_matches(std::string_view text, std::string_view kind, int tier_index,
                            int family_index) {
    for (const std::string& spelling : equipment_name_variants(kind, tier_index, family_index)) {
        // An empty spelling has to be skipped, since find reports an empty string as present in
        // every text.
        if (!spelling.empty() && text.find(spelling) != std::string_view::npos) return true;
    }
    return false;
}

std::string equipment_item_name(int major, std::string_view spelling, int minor) {
    return "[" + equipment_tier_name(std::clamp(major, 1, 8) - 1) + "]" + std::string(spelling) +
           "·" + std::to_string(std::clamp(minor, 1, 10)) + "阶";
}

void refresh_equipment_name(Dict entry, std::string_view owner_seed) {
    std::string kind = personal_item_kind(entry);
    if (!equipment_kind_has_names(kind)) return;
    if (!entry.has("major_tier") && !entry.has("tier")) return;
    int major = personal_item_major(entry);
    int family = personal_item_family(entry);
    // The family is taken from the name the entry still carries; major is 1-based while the tier
    // index is 0-based.
    std::vector<std::string> spellings = equipment_name_variants(kind, major - 1, family);
    int64_t variant = 0;
    // A stored variant wins. Without one, an alternative spelling found in the current name is
    // kept, then the owner's hash decides, and with no owner seed the base spelling is used.
    if (entry.has("name_variant")) {
        variant = entry.get_int("name_variant", 0);
    } else {
        std::string current = entry.get_string("name");
        bool matched = false;
        for (int i = 1; i <= 2; ++i) {
            if (current.find(spellings[static_cast<size_t>(i)]) != std::string::npos) {
                variant = i;
                matched = true;
            }
        }
        if (!matched && !owner_seed.empty()) {
            // Built from owner, kind, major and family, so the same person gets the same spelling
            // for the same sort of item on every run.
            std::string seed =
                std::string(owner_seed) + kind + std::to_string(major) + std::to_string(family);
            variant = string_hash32(seed) % 3;
        }
    }
    variant = std::clamp<int64_t>(variant, 0, 2);
    // Written only where they differ: each write counts as a change of the entry, and every
    // person's power is worked out through here.
    const Dict& read = entry;
    auto put = [&](std::string_view key, Value v) {
        const Value* now = read.find(key);
        if (!now || !(*now == v)) entry.set(key, std::move(v));
    };
    put("name_variant", variant);
    put("slot", equipment_slot_def(kind).slot);
    put("name", equipment_item_name(major, spellings[static_cast<size_t>(variant)],
                                    personal_item_minor(entry)));
}

void refresh_person_equipment_names(Dict person) {
    std::string seed = person.get_string("id");
    if (seed.empty()) seed = person.get_string("name");
    if (seed.empty()) seed = "角色";
    for (const char* list : {"equipment", "martial_arts"}) {
        const Array items = person.get_array(list);
        for (const Value& item : items) {
            if (item.is_dict()) refresh_equipment_name(item.as_dict(), seed);
        }
    }
}

std::string combat_stat_label(std::string_view stat_key) {
    static const std::unordered_map<std::string_view, const char*> labels = {
        {"armor_penetration", "破甲率"},
        {"damage_reduction", "减伤率"},
        {"health_value", "生命"},
        {"crit_chance", "暴击率"},
        {"artifact_speed_percent", "法宝速度"},
        {"dodge_chance", "闪避率"},
        {"artifact_damage", "法宝伤害"},
        {"battle_defense", "防御"},
        {"lifesteal_percent", "汲取率"},
        {"crit_damage_percent", "暴击伤害"},
    };
    auto it = labels.find(stat_key);
    return it == labels.end() ? std::string(stat_key) : std::string(it->second);
}

std::string trim_float(double value, int digits) {
    double scale = std::pow(10.0, digits);
    double rounded = std::round(value * scale) / scale;
    // For example -0.04 at one digit rounds to -0.0, which compares equal to 0.0 and is replaced
    // by the positive zero.
    if (rounded == 0.0) rounded = 0.0;  // no "-0"
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed);
    std::string text(buf, res.ptr);
    if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0)
        text.resize(text.size() - 2);
    return text;
}

std::string combat_value_text(std::string_view stat_key, double value) {
    if (equipment_stat_is_rate(stat_key)) {
        double percent = value * 100.0;
        // Tiny rates get three decimals: 0.0004 is 0.04 percent and shows as "0.04%", where one
        // decimal would show "0%".
        return trim_float(percent, std::fabs(percent) < 0.1 ? 3 : 1) + "%";
    }
    return NumberFormatter::compact(value);
}

std::string combat_bonus_desc(const Dict& combat_bonuses, std::string_view substat_key,
                              int substat_tier, std::string_view main_stat, double substat_value) {
    // When the substat falls on the main stat, the bonuses hold one sum for both. With 112 stored
    // and a substat of 12, the line shows 100 as main part and 12 as substat. A negative
    // substat_value means the split is unknown and falls through to the plain list.
    if (!main_stat.empty() && substat_key == main_stat && substat_value >= 0.0) {
        double main_part = combat_bonuses.get_float(main_stat, 0.0) - substat_value;
        return "主属性：" + combat_stat_label(main_stat) + " +" +
               combat_value_text(main_stat, main_part) + "，副属性：[" +
               equipment_substat_tier_name(substat_tier) + "] " + combat_stat_label(substat_key) +
               " +" + combat_value_text(substat_key, substat_value);
    }
    static const char* const ORDER[] = {
        "health_value",           "artifact_damage", "battle_defense",    "crit_chance",
        "artifact_speed_percent", "dodge_chance",    "lifesteal_percent", "crit_damage_percent",
        "armor_penetration",      "damage_reduction"};
    std::string out;
    for (const char* key : ORDER) {
        double value = combat_bonuses.get_float(key, 0.0);
        // Written as a negated comparison so that NaN is skipped along with zero and negative
        // values.
        if (!(value > 0.0)) continue;
        std::string part;
        if (key == main_stat) {
            part = "主属性：";
        } else if (key == substat_key && substat_tier > 0) {
            part = "副属性：[" + equipment_substat_tier_name(substat_tier) + "] ";
        }
        part += combat_stat_label(key) + " +" + combat_value_text(key, value);
        if (!out.empty()) out += "，";
        out += part;
    }
    return out;
}

// Counts two names per tier row actually read, so an incomplete table still gives a number.
int equipment_base_name_count() {
    return names().base_count;
}
bool equipment_name_catalog_loaded() {
    return names().ok;
}

}  // namespace veltmar::people
