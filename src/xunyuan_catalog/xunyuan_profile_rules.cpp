/*
 * Builds the combat profile of an encountered person from name, role, realm, rank and persona. The
 * dharma level is settled first, because the attributes are raised by it; the attributes then feed
 * the descriptive texts, and realm, rank and words in the name choose the gear. Variation comes
 * from hashes of the inputs and not from a random source, so changing a hashed string, its parts
 * or their order changes existing people and items.
 */
#include "xunyuan_catalog/xunyuan_profile_rules.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/int_math.h"
#include "core/number_formatter.h"
#include "core/stable_hash.h"
#include "people/fixed_talent_rules.h"
#include "xunyuan_catalog/xunyuan_reward_amount_rules.h"

namespace veltmar::xunyuan_catalog {

namespace {

// Attribute range by realm: rank 0 starts at the floor and rank 29 reaches the cap, before dharma,
// jitter and word bonuses.
constexpr int STAT_FLOORS[8] = {18, 42, 78, 116, 154, 196, 238, 268};
constexpr int STAT_CAPS[8] = {40, 76, 112, 150, 190, 230, 266, 300};
// Indexed by dharma level; shares of these numbers become the minimum of the last two attributes.
constexpr int DHARMA_REQUIRED[4] = {0, 300, 500, 700};
constexpr const char* ITEM_TIER_NAMES[8] = {"残品", "凡品", "良品", "上品",
                                            "珍品", "灵品", "仙品", "道品"};
// Sub stats are taken from this ring, starting at a hash of the kind.
constexpr const char* SUBSTAT_RING[8] = {
    "health_value",    "crit_chance",    "artifact_speed_percent", "dodge_chance",
    "artifact_damage", "battle_defense", "lifesteal_percent",      "crit_damage_percent"};

bool has_any(std::string_view text, std::initializer_list<std::string_view> words) {
    return text_has_any(text, words);
}

int64_t clamp_realm(int64_t realm) {
    return std::clamp<int64_t>(realm, 0, 7);
}

std::string str(int64_t v) {
    return std::to_string(v);
}

// The separator keeps neighbouring parts distinct in a hash key: "ab","c" gives "ab|c", while
// "a","bc" gives "a|bc".
std::string joined(std::initializer_list<std::string_view> parts) {
    std::string out;
    bool first = true;
    for (std::string_view p : parts) {
        if (!first) out += '|';
        out += p;
        first = false;
    }
    return out;
}

// Flat bonus for one attribute from words in the person's text. Several matching words still count
// once, and a key not named here falls to the last word list.
int64_t adjustment(std::string_view key, const std::string& text) {
    std::string_view k = key;
    if (k == "vitality")
        return has_any(text, {"兽", "妖", "王", "血", "火", "山", "猿", "甲"}) ? 22 : 0;
    if (k == "attack")
        return has_any(text, {"剑", "雷", "火", "魔", "妖", "王", "锋", "战", "杀", "斗"}) ? 24 : 0;
    if (k == "defense")
        return has_any(text, {"护", "甲", "阵", "碑", "傀儡", "山", "守", "壳"}) ? 22 : 0;
    if (k == "speed")
        return has_any(text, {"风", "影", "蛇", "蜂", "灵鼠", "玄衣", "履", "快"}) ? 22 : 0;
    if (k == "initiative")
        return has_any(text, {"祖师", "真官", "守", "律", "道", "心", "誓", "王", "规矩"}) ? 20 : 0;
    return has_any(text, {"阵", "医", "丹", "符", "经", "祖师", "商", "镜", "师"}) ? 20 : 0;
}

// Rates are stored as fractions (0.02 means 2 %), the other stats as plain amounts; both the
// printed text and the size of a sub stat depend on this split.
bool is_rate(std::string_view key) {
    return key == "crit_chance" || key == "crit_damage_percent" || key == "dodge_chance" ||
           key == "artifact_speed_percent" || key == "lifesteal_percent";
}

std::string bonus_label(std::string_view key) {
    static const std::pair<std::string_view, const char*> labels[] = {
        {"artifact_damage", "法宝伤害"},
        {"health_value", "生命"},
        {"battle_defense", "防御"},
        {"crit_chance", "暴击率"},
        {"crit_damage_percent", "暴击伤害"},
        {"dodge_chance", "闪避率"},
        {"artifact_speed_percent", "法宝速度"},
        {"lifesteal_percent", "汲取率"}};
    for (const auto& [k, label] : labels)
        if (k == key) return label;
    return std::string(key);
}

std::string bonus_text(std::string_view key, double amount) {
    std::string out = bonus_label(key) + " +";
    // For example 0.022 becomes 22 tenths and prints as "2.2%".
    if (is_rate(key)) {
        // Tenths of a per cent, counted as an integer so 4.55 % never prints as 4.5.
        const int64_t tenths = round_to_int(amount * 1000.0);
        return out + str(tenths / 10) + "." + str(tenths % 10) + "%";
    }
    return out + str(round_to_int(amount));
}

struct MainStat {
    const char* slot;
    const char* stat;
};

MainStat main_stat_of(std::string_view kind) {
    if (kind == "artifact") return {"法器", "artifact_damage"};
    if (kind == "martial_art") return {"功法", "health_value"};
    if (kind == "armor") return {"防具", "battle_defense"};
    if (kind == "crown") return {"法冠", "crit_chance"};
    if (kind == "heart_mirror") return {"护心镜", "crit_damage_percent"};
    if (kind == "talisman") return {"灵符", "dodge_chance"};
    if (kind == "boots") return {"道履", "artifact_speed_percent"};
    if (kind == "accessory") return {"饰品", "health_value"};
    return {"装备", "health_value"};
}

// Only flat stats grow with the minor stage. With major 3 and minor 5 an artifact gives 3*24 + 5*4
// = 92 and a martial art 920 health, while a crown gives 0.01 + 0.018 = 0.028 at any minor stage.
double main_amount(std::string_view kind, int64_t major, int64_t minor) {
    const double flat = static_cast<double>(major * 24 + minor * 4);
    const double m = static_cast<double>(major);
    if (kind == "artifact" || kind == "armor") return flat;
    if (kind == "crown") return 0.01 + 0.006 * m;
    if (kind == "heart_mirror") return 0.04 + 0.014 * m;
    if (kind == "talisman") return 0.01 + 0.005 * m;
    if (kind == "boots") return 0.02 + 0.007 * m;
    return flat * 10.0;  // martial arts, accessories and unknown kinds give health
}

}  // namespace

// Remainders of this hash index arrays below, so it must never be negative: in C++ a negative
// value keeps its sign under %.
int64_t profile_hash(std::string_view text) {
    return stable_hash(text);
}

// Realm 0 counts single layers and stays on the ninth from rank 8 up. Higher realms take three
// ranks to a phase (0-2, 3-5, 6-8), and from rank 9 up read as complete.
std::string realm_label(int64_t realm, int64_t rank) {
    const int64_t r = clamp_realm(realm);
    const int64_t s = std::max<int64_t>(0, rank);
    if (r == 0) return std::string("炼气") + QI_RANKS[std::min<int64_t>(s, 8)] + "层";
    if (s >= 9) return std::string(REALM_NAMES[r]) + "圆满";
    return std::string(REALM_NAMES[r]) + REALM_PHASES[std::min<int64_t>(s / 3, 2)];
}

// The two roles must match exactly, but the item words match anywhere in name and role run
// together, so a person whose name holds one of them is taken for an object.
bool is_non_person(std::string_view name, std::string_view role) {
    if (role == "寻缘异象" || role == "赤纹饰品") return true;
    const std::string t = std::string(name) + std::string(role);
    return has_any(t, {"器胚", "残卷", "玄晶", "古甲", "法冠", "护心镜", "灵符", "道履", "玉珏"});
}

// The words for weak creatures and minor roles win over the realm, giving 0 even at realm 7.
// Otherwise a fixed roll of 0-99 decides: from realm 6 up, 45 in 100 get level 3, 37 level 2 and
// 18 level 1, so none is left without.
int profile_dharma_level(std::string_view name, std::string_view role, int64_t realm) {
    const std::string t = std::string(name) + std::string(role);
    if (has_any(t, {"灵鼠", "虫", "灵蜂", "小妖", "毒蛇", "幼", "低阶", "小师", "医修", "散修"}))
        return 0;
    const int64_t roll = profile_hash(joined({name, role, "dharma"})) % 100;
    if (realm >= 6) return roll < 45 ? 3 : roll < 82 ? 2 : 1;
    if (realm == 5) return roll < 58 ? 2 : roll < 82 ? 1 : 0;
    if (realm == 3 || realm == 4) return roll < 52 ? 1 : 0;
    if (realm == 2) return roll < 18 ? 1 : 0;
    return 0;
}

Dict profile_stats(std::string_view name, std::string_view role, int64_t realm, int64_t rank,
                   std::string_view persona, int dharma) {
    const int64_t r = clamp_realm(realm);
    const int d = std::clamp(dharma, 0, 3);
    // Ten-step ranks are read on the thirty-rank scale too, as authored.
    const double p = std::clamp(static_cast<double>(rank) / 29.0, 0.0, 1.0);
    // The exponent above 1 makes early ranks gain slowly. At realm 2, rank 9, p is about 0.31 and
    // the result about 78 + 34*0.25 = 86.5; dharma level 1 then adds 42 + 10 = 52.
    const double natural = STAT_FLOORS[r] + (STAT_CAPS[r] - STAT_FLOORS[r]) * std::pow(p, 1.18);
    const int64_t base = round_to_int(natural + d * (42.0 + 5.0 * static_cast<double>(r)));
    const int64_t limit = PROFILE_DHARMA_CAPS[d];
    const std::string words = std::string(name) + std::string(role) + std::string(persona);
    const int64_t floor = PROFILE_DHARMA_BATTLE_FLOORS[d][r];
    const int64_t required = DHARMA_REQUIRED[d];

    int64_t values[6];
    for (int i = 0; i < 6; ++i) {
        const std::string_view key = PROFILE_STAT_KEYS[i];
        int64_t v =
            base + (profile_hash(joined({name, role, key})) % 37 - 18) + adjustment(key, words);
        v = std::clamp<int64_t>(v, 1, limit);
        // With dharma, each attribute gets a minimum chosen by its index, so the order of
        // PROFILE_STAT_KEYS matters here. The first three land 10 to 33 above the battle floor; at
        // level 1 the last two get at least 216 and 237. The second clamp is needed because these
        // minimums may pass the level's limit.
        if (d > 0) {
            if (i < 3)
                v = std::max(
                    v,
                    floor + 10 + profile_hash(joined({name, role, "dharma_headroom", key})) % 24);
            else if (i == 3)
                v = std::max(v, round_to_int(static_cast<double>(floor) * 0.9));
            else if (i == 4)
                v = std::max(v, round_to_int(static_cast<double>(required) * 0.72));
            else
                v = std::max(v, round_to_int(static_cast<double>(required) * 0.79));
            v = std::clamp<int64_t>(v, 1, limit);
        }
        values[i] = v;
    }
    // No two attributes alike (unless both are 1): a later one steps down past the taken.
    std::set<int64_t> taken;
    Dict out;
    for (int i = 0; i < 6; ++i) {
        // Values 80, 80, 79 become 80, 79, 78. Among the first three a value steps down by at most
        // 2, which the headroom of 10 above the battle floor absorbs.
        int64_t v = values[i];
        while (taken.count(v) && v > 1) --v;
        taken.insert(v);
        out.set(PROFILE_STAT_KEYS[i], v);
    }
    return out;
}

// Nine ranks weigh as much as one realm: realm 2, rank 3 gives 21 * 1200 = 25200. Negative input
// ends at 0.
int64_t profile_martial_exp(int64_t realm, int64_t rank) {
    return std::max<int64_t>(0, (realm * 9 + rank) * 1200);
}

// Either the person's own realm or the one above, fixed by the parity of the hash and held to 0-7.
int64_t profile_mentorship_index(std::string_view name, std::string_view role, int64_t realm) {
    return std::clamp<int64_t>(realm + profile_hash(std::string(name) + std::string(role)) % 2, 0,
                               7);
}

Array profile_traits(std::string_view name, std::string_view role, std::string_view,
                     int64_t realm) {
    return people::fixed_character_traits(name, role, realm);
}

std::string profile_movement_attr(std::string_view martial_art, int64_t speed) {
    return "身法 " + str(speed) + "，主用" +
           (martial_art.empty() ? std::string("基础身法") : std::string(martial_art));
}

// Takes the experience from the same formula as the martial_exp field, so text and number agree.
std::string profile_cultivation_attr(int64_t comprehension, int64_t realm, int64_t rank) {
    return "悟性 " + NumberFormatter::compact(comprehension) + "，修行经验 " +
           NumberFormatter::compact(profile_martial_exp(realm, rank));
}

// Makes one item wholly from kind, name, realm and rank. The owner is not hashed, so two people of
// the same realm and rank who carry the same named item get identical copies.
Dict profile_item(std::string_view kind, std::string_view item_name, int64_t realm, int64_t rank) {
    static constexpr int64_t MAJOR_SHIFT[4] = {-1, 0, 0, 1};
    static constexpr int64_t SUB_SHIFT[4] = {-2, -1, 0, 1};
    const int64_t seed = profile_hash(joined({kind, item_name, str(realm), str(rank)}));
    // Half of the remainders keep realm + 1, the others move one tier down or up: realm 3 gives 3,
    // 4, 4 or 5. The clamp keeps major - 1 a valid index into the eight tier names.
    const int64_t major = std::clamp<int64_t>(realm + 1 + MAJOR_SHIFT[seed % 4], 1, 8);
    // Hashed from the item name alone, so the minor stage stays the same at every realm.
    const int64_t minor = 1 + profile_hash(joined({item_name, "minor"})) % 10;
    const MainStat main = main_stat_of(kind);
    const double amount = main_amount(kind, major, minor);

    int64_t family = 0;
    if (kind == "artifact") {
        if (has_any(item_name, {"幡", "旗"}))
            family = 1;
        else if (has_any(item_name, {"镜", "轮"}))
            family = 2;
    }
    // The start depends on kind and family only, so items of one kind share a sub stat; artifacts
    // can differ between their three families.
    const int64_t start = (family + profile_hash(kind)) % 8;
    std::string substat;
    for (int64_t i = 0; i < 8; ++i) {
        const char* key = SUBSTAT_RING[(start + i) % 8];
        // Skipping the main stat matters because both amounts go into one record by key: an equal
        // key would overwrite the main amount.
        if (std::string_view(key) != main.stat) {
            substat = key;
            break;
        }
    }
    // The sub tier lies between two below and one above major - 1, held to 1-6: major 4 gives 1,
    // 2, 3 or 4, and major 8 gives 5 or 6.
    const int64_t sub_tier = std::clamp<int64_t>(
        major - 1 + SUB_SHIFT[profile_hash(joined({kind, item_name, "substat"})) % 4], 1, 6);
    // With sub tier 3 and minor 5 a rate is 0.004 + 0.012 + 0.002 = 0.018, a flat stat 30 + 10 =
    // 40, and health ten times that, 400.
    double sub_value;
    if (is_rate(substat))
        sub_value =
            0.004 + 0.004 * static_cast<double>(sub_tier) + 0.0004 * static_cast<double>(minor);
    else
        sub_value = static_cast<double>(sub_tier * 10 + minor * 2) *
                    (substat == "health_value" ? 10.0 : 1.0);

    Dict bonuses;
    bonuses.set(main.stat, amount);
    bonuses.set(substat, sub_value);
    Dict item;
    item.set("kind", kind);
    item.set("category", kind);
    item.set("slot", main.slot);
    item.set("name", item_name);
    item.set("desc", "主属性：" + bonus_text(main.stat, amount) + "，副属性：[" +
                         PROFILE_TIER_NAMES[sub_tier - 1] + "] " + bonus_text(substat, sub_value));
    item.set("major_tier", major);
    item.set("minor_stage", minor);
    item.set("family", family);
    // The tier fields count from 0 while major_tier counts from 1, so major 4 is stored as tier 3.
    item.set("tier", major - 1);
    item.set("tier_level_index", major - 1);
    item.set("tier_name", ITEM_TIER_NAMES[major - 1]);
    item.set("main_combat_stat", main.stat);
    item.set("substat_key", substat);
    item.set("substat_tier", sub_tier);
    item.set("substat_tier_name", PROFILE_TIER_NAMES[sub_tier - 1]);
    item.set("substat_value", sub_value);
    // The sub value is fixed by the hash, so its range is that single value.
    item.set("substat_value_min", sub_value);
    item.set("substat_value_max", sub_value);
    item.set("combat_bonuses", bonuses);
    item.set("bonuses", Dict());
    if (kind == "martial_art") {
        item.set("point_bonus", 0.01 * static_cast<double>(major));
        item.set("exp_bonus", 0.01 * static_cast<double>(major));
    }
    item.set("source", "xunyuan_profile");
    return item;
}

// Slots open with the realm and stay open above it. Armor, crown and heart mirror also need a
// matching word in name or role; talisman, boots and accessory come by realm alone, from 5, 6 and
// 7. A named artifact is given at any realm and stands first in the list.
Array profile_equipment(std::string_view name, std::string_view role, int64_t realm, int64_t rank,
                        std::string_view artifact) {
    const std::string t = std::string(name) + std::string(role);
    Array out;
    if (!artifact.empty()) out.push_back(profile_item("artifact", artifact, realm, rank));
    if (realm >= 2 && has_any(t, {"护", "阵", "甲", "妖", "兽", "王", "傀儡", "碑"}))
        out.push_back(profile_item(
            "armor", has_any(t, {"妖", "兽", "王"}) ? "厚鳞妖甲" : "护身法衣", realm, rank));
    if (realm >= 3 && has_any(t, {"雷", "祖师", "真官", "王", "阵", "魂"}))
        out.push_back(profile_item("crown", has_any(t, {"雷", "真官"}) ? "执雷法冠" : "定神法冠",
                                   realm, rank));
    if (realm >= 4 && has_any(t, {"心", "祖师", "镜", "魔", "雷"}))
        out.push_back(profile_item("heart_mirror", "清心护镜", realm, rank));
    if (realm >= 5) out.push_back(profile_item("talisman", "镇厄灵符", realm, rank));
    if (realm >= 6) out.push_back(profile_item("boots", "踏云道履", realm, rank));
    if (realm >= 7) out.push_back(profile_item("accessory", "守心玉珏", realm, rank));
    return out;
}

// The computed dharma level must reach profile_stats, and the texts at the end read the finished
// attributes, so the speed and comprehension they quote equal the stored fields.
Dict profile(std::string_view name, std::string_view role, int64_t realm, int64_t rank,
             std::string_view persona, std::string_view artifact, std::string_view martial_art) {
    const int dharma = profile_dharma_level(name, role, realm);
    Dict out;
    out.set("dharma_level", dharma);
    out.set("dharma_level_index", dharma);
    Dict stats = profile_stats(name, role, realm, rank, persona, dharma);
    for (std::string_view key : PROFILE_STAT_KEYS) out.set(key, stats.get_int(key));
    out.set("martial_exp", profile_martial_exp(realm, rank));
    out.set("mentorship_index", profile_mentorship_index(name, role, realm));
    out.set("traits", profile_traits(name, role, persona, realm));
    out.set("equipment", profile_equipment(name, role, realm, rank, artifact));
    Array arts;
    if (!martial_art.empty()) arts.push_back(profile_item("martial_art", martial_art, realm, rank));
    out.set("martial_arts", arts);
    out.set("movement_attr", profile_movement_attr(martial_art, stats.get_int("speed")));
    out.set("cultivation_attr",
            profile_cultivation_attr(stats.get_int("comprehension"), realm, rank));
    return out;
}

// Returns an empty record for an object, which a caller must tell apart from a person. Realm and
// rank are stored as given; only the label limits them.
Dict encounter_person(std::string_view name, std::string_view role, std::string_view gender,
                      int64_t realm, int64_t rank, std::string_view persona,
                      std::string_view artifact, std::string_view martial_art,
                      std::string_view color) {
    if (is_non_person(name, role)) return Dict();
    Dict out;
    out.set("name", name);
    out.set("role", role);
    out.set("gender", gender);
    out.set("color", color);
    out.set("persona", persona);
    out.set("artifact", artifact);
    out.set("martial_art", martial_art);
    out.set("realm", realm_label(realm, rank));
    out.set("jianghu_level_index", realm);
    out.set("jianghu_sublevel_index", rank);
    Dict generated = profile(name, role, realm, rank, persona, artifact, martial_art);
    // The profile is merged last, so its value would win wherever a key is already set above.
    for (const auto& [key, value] : generated) out.set(key, value);
    return out;
}

}  // namespace veltmar::xunyuan_catalog
