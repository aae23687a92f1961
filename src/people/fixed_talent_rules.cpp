/*
 * Derives four fixed talents for a character from name, role, realm and an optional style, with no
 * random draws, so the same input gives the same talents. Text is first reduced to an archetype
 * key, which selects a build: one pair of stats plus three single stats. The realm then sets a
 * quality tier per slot, and the first fitting definition in the trait pool of that tier fills the
 * slot. A few names get a signature talent in slot 0 instead. The apply functions at the end
 * gather these inputs from person and template records and write the results back into them.
 */
#include "people/fixed_talent_rules.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "people/talent_catalog.h"

namespace veltmar::people {

namespace {

// Holds the installed lookup in a function-local static. It is an empty std::function until the
// setter runs, which is why talent_archetype tests it before calling.
ProfileStyleLookup& profile_lookup() {
    static ProfileStyleLookup lookup;
    return lookup;
}

// Row order is priority, since the first row with a matching word wins. "丹师" gives healer because
// that row precedes caster, whose shorter "丹" would match too. Moving a row can therefore change
// existing characters.
const std::vector<std::pair<std::string, std::vector<std::string>>>& archetype_keywords() {
    static const std::vector<std::pair<std::string, std::vector<std::string>>> table = {
        {"merchant", {"商", "贩", "掌柜", "摊主", "账", "卖", "船主"}},
        {"healer", {"医", "药师", "药徒", "丹师", "采药", "花露", "灵植"}},
        {"artisan", {"炼器", "匠", "机关", "拓字", "修复"}},
        {"mentor", {"祖师", "教习", "传功", "祭酒", "先生"}},
        {"guard", {"守", "护", "阵", "甲", "碑", "门卫"}},
        {"swift", {"风", "影", "盗", "鼠", "蜂", "狐", "燕", "信使"}},
        {"caster", {"符", "丹", "雷", "火", "琴", "画", "镜"}},
        {"duelist", {"剑", "刀", "锋", "斗", "战", "劫"}},
        {"durable", {"兽", "妖", "猿", "龟", "蛟", "山"}},
    };
    return table;
}

// Keyed by style and matched against the full sect name, not by substring as the keywords are.
// Each style here must also be a build key.
const std::vector<std::pair<std::string, std::vector<std::string>>>& sect_styles() {
    static const std::vector<std::pair<std::string, std::vector<std::string>>> table = {
        {"duelist", {"飞剑宗", "古玄宗"}},
        {"guard", {"玄甲宗", "沧澜宗", "玉衡宗", "玄冥宗"}},
        {"healer", {"丹霞宗"}},
        {"durable", {"青木宗", "冥河宗", "归墟宗"}},
        {"caster", {"烈阳宗", "玄雷宗", "金焰宗", "紫霄宗", "炽焱宗", "星罗宗", "昊日宗"}},
        {"balanced", {"灵泉宗", "无量宗", "太初仙庭", "归一道庭"}},
        {"swift", {"月华宗", "天罗宗", "太虚宗"}},
        {"mentor", {"太乙宗", "道源宗"}},
    };
    return table;
}

struct Special {
    const char* name;
    const char* talent;
    int tier;
    // Flat stat amounts; they become the `bonuses` of the signature talent.
    std::vector<std::pair<const char*, int>> bonuses;
};

const std::vector<Special>& specials() {
    static const std::vector<Special> table = {
        {"开山祖师", "薪火传道", 5, {{"initiative", 72}, {"comprehension", 72}}},
        {"执雷真官", "天雷执律", 5, {{"attack", 96}, {"initiative", 48}}},
        {"闻烬", "断锁惊雷", 5, {{"attack", 96}, {"speed", 48}}},
        {"木祖", "万木同根", 4, {{"vitality", 80}, {"defense", 40}}},
        {"江倒流", "逆水成阵", 3, {{"defense", 56}, {"comprehension", 28}}},
        {"沈归灯", "长明守魂", 5, {{"initiative", 96}, {"vitality", 48}}},
    };
    return table;
}

// The two stats may be given in either order, but a definition with a third bonus is rejected.
// Pool order decides between several fits, and an empty Dict means there was none.
Dict first_pair_definition(int tier, const std::string& a, const std::string& b) {
    for (const Value& v : character_trait_pool(tier)) {
        Dict def = v.as_dict();
        Dict bonuses = def.get_dict("bonuses");
        if (bonuses.size() == 2 && bonuses.has(a) && bonuses.has(b)) return def;
    }
    return Dict();
}

Dict first_single_definition(int tier, const std::string& stat) {
    for (const Value& v : character_trait_pool(tier)) {
        Dict def = v.as_dict();
        // Pair talents carry `bonuses`, so they are skipped here even if they also have a matching
        // `stat`.
        if (!def.has("bonuses") && def.get_string("stat") == stat) return def;
    }
    return Dict();
}

std::string plain_fixed_description(std::string_view key, double value) {
    std::string label = trait_stat_label(key);
    // Magnitudes below 1 are read as rates and the rest as flat amounts: 0.05 becomes "+5%", 72
    // becomes "+72", and exactly 1 becomes "+1".
    if (std::fabs(value) < 1.0) {
        return label + " +" + std::to_string(static_cast<int64_t>(std::round(value * 100.0))) + "%";
    }
    return label + " +" + std::to_string(static_cast<int64_t>(std::round(value)));
}

}  // namespace

const std::vector<FixedTalentBuild>& fixed_talent_builds() {
    static const std::vector<FixedTalentBuild> builds = {
        {"duelist", "speed", "attack", {"attack", "initiative", "cultivation_speed_percent"}},
        {"swift", "speed", "comprehension", {"speed", "attack", "initiative"}},
        {"guard", "vitality", "defense", {"defense", "initiative", "vitality"}},
        {"durable", "vitality", "initiative", {"vitality", "defense", "lifespan"}},
        {"caster",
         "initiative",
         "comprehension",
         {"comprehension", "attack", "cultivation_speed_percent"}},
        {"healer",
         "initiative",
         "comprehension",
         {"comprehension", "vitality", "cultivation_speed_percent"}},
        {"merchant",
         "speed",
         "comprehension",
         {"spirit_stone_income_percent", "initiative", "comprehension"}},
        {"artisan",
         "attack",
         "defense",
         {"comprehension", "initiative", "spirit_stone_income_percent"}},
        {"mentor",
         "initiative",
         "comprehension",
         {"initiative", "comprehension", "cultivation_speed_percent"}},
        {"balanced", "attack", "defense", {"vitality", "speed", "cultivation_speed_percent"}},
    };
    return builds;
}

// The pointer leads into the static table and stays valid for the whole run. Null doubles as the
// test for "not a build key" in talent_archetype.
const FixedTalentBuild* fixed_talent_build(std::string_view archetype) {
    for (const FixedTalentBuild& b : fixed_talent_builds()) {
        if (b.archetype == archetype) return &b;
    }
    return nullptr;
}

void set_fixed_talent_profile_style_lookup(ProfileStyleLookup lookup) {
    profile_lookup() = std::move(lookup);
}

std::string talent_archetype(std::string_view name, std::string_view role,
                             std::string_view override_style) {
    if (fixed_talent_build(override_style) != nullptr) return std::string(override_style);
    // Calling an empty std::function would throw. A style that is empty or not a build key falls
    // through to the keywords.
    if (profile_lookup()) {
        std::string style = profile_lookup()(name);
        if (fixed_talent_build(style) != nullptr) return style;
    }
    std::string joined = std::string(name) + std::string(role);
    for (const auto& [archetype, words] : archetype_keywords()) {
        for (const std::string& word : words) {
            if (joined.find(word) != std::string::npos) return archetype;
        }
    }
    return "balanced";
}

// A listed sect name decides first. Other rivals are judged by their strongest modifier, or by the
// keywords when they have no `modifiers`.
std::string rival_talent_style(const Dict& rival) {
    std::string name = rival.get_string("name");
    for (const auto& [style, sects] : sect_styles()) {
        if (std::find(sects.begin(), sects.end(), name) != sects.end()) return style;
    }
    if (!rival.has("modifiers")) return talent_archetype(name, rival.get_string("enemy_kind"));
    Dict modifiers = rival.get_dict("modifiers");
    static const std::pair<const char*, const char*> order[] = {
        {"attack", "duelist"}, {"defense", "guard"}, {"speed", "swift"}, {"vitality", "durable"}};
    const char* best = "duelist";
    double best_value = modifiers.get_float("attack", 1.0);
    for (const auto& [key, style] : order) {
        double v = modifiers.get_float(key, 1.0);
        // The strict comparison keeps the earlier stat on a tie. With attack 1.1, defense 1.2 and
        // speed 1.2 the result is guard; with all four equal, or missing and read as 1.0, it is
        // duelist.
        if (v > best_value) {
            best_value = v;
            best = style;
        }
    }
    return best;
}

Dict make_fixed_trait_entry(const Dict& definition, int tier) {
    Dict entry = trait_entry_from_definition(tier, definition);
    entry.erase("color");
    std::string desc;
    // The text is rebuilt from the bonuses of the finished entry, replacing whatever `desc` it
    // had, so wording and numbers agree.
    for (const auto& [key, v] : entry.get_dict("bonuses")) {
        if (!desc.empty()) desc += "、";
        desc += plain_fixed_description(key, v.as_float());
    }
    entry.set("desc", desc);
    return entry;
}

Array fixed_character_traits(std::string_view name, std::string_view role, int64_t realm,
                             std::string_view style) {
    const FixedTalentBuild* build = fixed_talent_build(talent_archetype(name, role, style));
    if (build == nullptr) build = fixed_talent_build("balanced");
    // Realm 3 gives 1.95, rounded to tier 2; realm 8 gives 5.2, so tier 5.
    int tier = std::clamp(static_cast<int>(std::round(static_cast<double>(realm) * 0.65)), 0, 5);
    // Slot 1 is one tier better from realm 3 on, and slot 3 is one tier worse. Realm 3 yields 2,
    // 3, 2, 1. The clamp below keeps realm 0 from asking for tier -1 and realm 8 from asking for
    // tier 6.
    int qualities[4] = {tier, realm >= 3 ? tier + 1 : tier, tier, tier - 1};
    for (int& q : qualities) q = std::clamp(q, 0, 5);

    Array out;
    Dict pair = first_pair_definition(qualities[0], build->pair_first, build->pair_second);
    out.push_back(make_fixed_trait_entry(pair, qualities[0]));
    for (int slot = 1; slot <= 3; ++slot) {
        Dict single = first_single_definition(qualities[slot], build->slot_stats[slot - 1]);
        out.push_back(make_fixed_trait_entry(single, qualities[slot]));
    }
    // Needs the exact name. Only slot 0 is replaced, and with the special's own tier whatever the
    // realm; the slots pushed above guarantee that out[0] exists.
    for (const Special& s : specials()) {
        if (name != s.name) continue;
        Dict bonuses;
        for (const auto& [key, value] : s.bonuses) bonuses.set(key, value);
        out[0] = make_fixed_trait_entry(Dict{{"name", s.talent}, {"bonuses", bonuses}}, s.tier);
    }
    return out;
}

void apply_fixed_talents(Dict person, std::string_view style) {
    std::string name = person.get_string("name");
    if (name.empty()) name = person.get_string("enemy_name");
    std::string role = person.get_string("role");
    if (role.empty()) role = person.get_string("member_post");
    if (role.empty()) role = person.get_string("post");
    // Persona, artifact and martial art join the role text, so a sword in the artifact name can
    // decide the archetype.
    role += person.get_string("persona") + person.get_string("artifact") +
            person.get_string("martial_art");
    int64_t realm = person.get_int("jianghu_level_index", 0);
    // In this context the realm kept in the growth origin replaces the current one, if it was
    // recorded.
    if (person.get_string("battle_balance_context") == "xunyuan") {
        Dict origin = person.get_dict("xunyuan_growth_origin");
        if (origin.has("realm")) realm = origin.get_int("realm", realm);
    }
    // A stored archetype beats the `style` argument. As the resolved key is written back below, a
    // second call keeps the same archetype even if the role or artifact has changed since.
    std::string chosen_style =
        person.has("talent_archetype") ? person.get_string("talent_archetype") : std::string(style);
    person.set("traits", fixed_character_traits(name, role, realm, chosen_style));
    person.set("fixed_talent_version", FIXED_TALENT_VERSION);
    person.set("talent_archetype", talent_archetype(name, role, chosen_style));
}

void apply_fixed_talent_templates(Array templates) {
    auto visit_node = [](const Value& node) {
        for (const Value& choice : node.as_dict().get_array("choices")) {
            // The new traits are set through this nested Dict and reach the template itself.
            // Choices without a battle yield an empty one and are skipped.
            Dict battle = choice.as_dict().get_dict("effects").get_dict("battle");
            if (battle.empty()) continue;
            // Battle enemies receive only the traits; version and archetype are written for
            // encounter persons alone.
            battle.set("enemy_traits",
                       fixed_character_traits(battle.get_string("enemy_name"),
                                              battle.get_string("enemy_role"),
                                              battle.get_int("enemy_realm_index", 0)));
        }
    };
    for (const Value& t : templates) {
        Dict tpl = t.as_dict();
        Dict encounter = tpl.get_dict("encounter");
        if (!encounter.empty()) apply_fixed_talents(encounter);
        const Value* nodes = tpl.find("nodes");
        if (nodes == nullptr) continue;
        // Nodes may be a list or a map keyed by id; both forms get the same visit.
        if (nodes->is_array()) {
            for (const Value& node : nodes->as_array()) visit_node(node);
        } else if (nodes->is_dict()) {
            for (const auto& [id, node] : nodes->as_dict()) visit_node(node);
        }
    }
}

}  // namespace veltmar::people
