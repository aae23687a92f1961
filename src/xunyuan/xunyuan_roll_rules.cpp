/*
 * Draws an encounter template by weight in two stages, first a type and then a template of that
 * type. roll_template filters the host's templates by the context, leaves out those already seen
 * in the current cycle, rolls the type, sets aside the latest ids and picks among the rest. Type
 * weights come from a packaged table read on first use; rarity, streaks, sect stage and dao heart
 * scale them. Inferred types, automatic permission and automatic pools are kept in static caches,
 * so clear_roll_caches has to run whenever the templates change.
 */
#include "xunyuan/xunyuan_roll_rules.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <deque>
#include <map>
#include <unordered_map>

#include "core/random.h"
#include "platform/packaged_data.h"
#include "xunyuan/xunyuan_host.h"

namespace veltmar::xunyuan {

namespace {

// Stage factors at stage index 1..4 and the dao-heart slope with its floor and ceiling; a
// type without them has factor 1 at every stage and a dao-heart multiplier of 1.
struct TypeTerms {
    std::string_view id;
    std::array<double, 4> stage;
    double k;
    double floor;
    double ceiling;
};

// The packaged type table, read once into storage the views of the rows point into.
struct XunyuanTypeStore {
    // A deque keeps its elements in place while it grows at the end, so views into earlier texts
    // stay valid. In a vector, a reallocation would leave the views of short strings dangling.
    std::deque<std::string> texts;
    std::vector<XunyuanTypeDef> defs;
    std::vector<TypeTerms> terms;

    XunyuanTypeStore() {
        XunyuanTypeTable t =
            read_xunyuan_type_table(platform::packaged_data_table(XUNYUAN_TYPE_TABLE_PATH));
        // A malformed table is reported and leaves no rows. Type rolls then return an empty text,
        // and roll_template picks from its whole set instead.
        if (!t.error.empty())
            std::fprintf(stderr, "xunyuan types: %s is malformed: %s\n", XUNYUAN_TYPE_TABLE_PATH,
                         t.error.c_str());
        for (const XunyuanTypeRow& row : t.rows) {
            const std::string_view id = texts.emplace_back(row.id);
            defs.push_back({id, texts.emplace_back(row.label), row.weight});
            // Only rows with terms get an entry here; for the others terms_of returns null and
            // callers use neutral factors.
            if (row.has_terms)
                terms.push_back({id, row.stage_factors, row.dao_heart_k, row.dao_heart_floor,
                                 row.dao_heart_ceiling});
        }
    }
};

// Built at the first call and kept until the program ends, which the views handed out in the type
// rows depend on.
const XunyuanTypeStore& type_table() {
    static const XunyuanTypeStore table;
    return table;
}

const std::vector<TypeTerms>& type_terms() {
    return type_table().terms;
}

const TypeTerms* terms_of(std::string_view type_id) {
    for (const TypeTerms& t : type_terms())
        if (t.id == type_id) return &t;
    return nullptr;
}

// The weights add up to 100, so before any other factor each is a percentage: rarity 6 has 4
// against 30 for rarity 1.
constexpr std::array<double, 6> RARITY_WEIGHTS = {30.0, 27.0, 20.0, 12.0, 7.0, 4.0};
constexpr std::array<const char*, 6> RARITY_NAMES = {"白", "绿", "蓝", "紫", "金", "红"};
constexpr std::array<const char*, 6> RARITY_COLORS = {"#F2F2E8", "#2b8f4c", "#186bae",
                                                      "#49158c", "#e16211", "#c4233e"};

int64_t clamp_rarity(int64_t rarity) {
    return std::clamp<int64_t>(rarity, 1, 6);
}

// Deliberately left unclamped: roll_template compares this raw value with its rarity limits, and
// code that indexes by rarity clamps it first.
int64_t template_rarity(const Dict& tpl) {
    return tpl.get_int("rarity", 1);
}

bool text_contains_any(const std::string& text, std::initializer_list<std::string_view> words) {
    for (std::string_view w : words)
        if (text.find(w) != std::string::npos) return true;
    return false;
}

// id, name, entry and illustration joined by blanks, then each node's text.
std::string template_text(const Dict& tpl) {
    std::string text = tpl.get_string("id") + " " + tpl.get_string("name") + " " +
                       tpl.get_string("entry") + " " + tpl.get_string("illustration");
    const Value* nodes = tpl.find("nodes");
    if (nodes && nodes->is_dict())
        for (const auto& entry : nodes->as_dict())
            text += " " + entry.second.as_dict().get_string("text");
    return text;
}

// Calls `visit` for the choices of each node until it returns true, which ends the whole walk and
// not just the current node. Nodes may be a dictionary or an array.
template <class Visit>
void for_each_choice(const Dict& tpl, Visit&& visit) {
    const Value* nodes = tpl.find("nodes");
    if (!nodes) return;
    auto walk_node = [&](const Value& node) {
        for (const Value& choice : node.as_dict().get_array("choices"))
            if (visit(choice.as_dict())) return true;
        return false;
    };
    if (nodes->is_dict()) {
        for (const auto& entry : nodes->as_dict())
            if (walk_node(entry.second)) return;
    } else if (nodes->is_array()) {
        for (const Value& node : nodes->as_array())
            if (walk_node(node)) return;
    }
}

// The first matching test wins, so their order is part of the rule. A battle template that also
// grants jade becomes "dao_duel", because the battle test precedes the jade test, and an equipment
// effect outranks every category.
std::string infer_type(const Dict& tpl) {
    for (const EquipmentKindType& k : equipment_kind_type_ids())
        if (template_has_effect(tpl, k.kind)) return std::string(k.type_id);
    std::string category = tpl.get_string("category");
    std::string content_type = tpl.get_string("content_type");
    if (category == "recruit" || content_type == "recruit" || template_has_effect(tpl, "recruit"))
        return "gate_guest";
    std::string text = template_text(tpl);
    // The rarity 6 case must come before the plain inheritance test: an inheritance of rarity 6
    // becomes "heaven_line", one of rarity 5 "dao_echo". 天门 is in both word lists, so at lower
    // rarities it can lead to "secret_trace".
    if (template_rarity(tpl) >= 6 &&
        (category == "inheritance" ||
         text_contains_any(text, {"天命", "祖师", "天门", "大梦", "飞升"})))
        return "heaven_line";
    if (category == "inheritance") return "dao_echo";
    if (category == "calamity" || content_type == "calamity") return "ill_omen";
    if (category == "battle" || template_has_effect(tpl, "battle")) return "dao_duel";
    if (template_has_effect(tpl, "jade") || template_has_effect(tpl, "recruit_jade") ||
        text_contains_any(text,
                          {"秘境", "鬼市", "仙城", "龙门", "天门", "古井", "月火", "血图", "暗巷"}))
        return "secret_trace";
    if (category == "trade") return "market_chance";
    if (category == "cultivation" || category == "martial_art") return "practice_insight";
    if (category == "artifact") return "secret_trace";
    return "gate_tales";
}

// Inferred types by template id. Templates with their own type_id never enter it.
std::unordered_map<std::string, std::string>& type_cache() {
    static std::unordered_map<std::string, std::string> cache;
    return cache;
}
// Answers of template_auto_allowed by template id, which save searching the nodes again.
std::unordered_map<std::string, bool>& auto_allowed_cache() {
    static std::unordered_map<std::string, bool> cache;
    return cache;
}
// Automatic pools by the context key that auto_template_pool builds.
std::map<std::string, Array>& auto_pools() {
    static std::map<std::string, Array> pools;
    return pools;
}

// A template as the roll weighs it: its type and rarity worked out once per roll.
struct Entry {
    Dict tpl;
    std::string type;
    int64_t rarity;
};

// The type is needed repeatedly while weighing, so it is worked out here once for each template.
std::vector<Entry> entries_of(const std::vector<Dict>& templates) {
    std::vector<Entry> out;
    out.reserve(templates.size());
    for (const Dict& t : templates) out.push_back({t, template_type_id(t), template_rarity(t)});
    return out;
}

// The context can raise or lower a rarity: {"6": 2.0} doubles rarity 6. A missing or non-numeric
// entry means 1, and a negative one counts as 0.
double rarity_boost(int64_t rarity, const Dict& context) {
    const Value* map = context.find("rarity_weight_multipliers");
    if (!map || !map->is_dict()) return 1.0;
    // Keys are texts in our records, so the integer and the text form of a rarity meet.
    const Value* v = map->as_dict().find(std::to_string(rarity));
    if (!v || !v->is_number()) return 1.0;
    return std::max(0.0, v->as_float());
}

bool boost_map_empty(const Dict& context) {
    const Value* map = context.find("rarity_weight_multipliers");
    return !map || !map->is_dict() || map->as_dict().empty();
}

// The average of boost times repeat factor over the type's templates, weighted by rarity. With one
// template of rarity 1 and one of rarity 4, and rarity 4 drawn once just before, it is (30 + 12 *
// 0.6) / 42, about 0.89. A type thus loses weight only as far as its templates have the affected
// rarities.
double type_rarity_multiplier(std::string_view type_id, const std::vector<Entry>& set,
                              const Dict& context) {
    int64_t last = std::clamp<int64_t>(context.get_int("last_rarity", 0), 0, 6);
    // Without boosts and without a rarity streak every factor below would be 1, so the loop can be
    // skipped.
    if (boost_map_empty(context) && (last == 0 || context.get_int("same_rarity_streak", 0) <= 0))
        return 1.0;
    double base = 0.0, weighted = 0.0;
    for (const Entry& e : set) {
        if (e.type != type_id) continue;
        int64_t r = clamp_rarity(e.rarity);
        double w = std::max(0.01, rarity_weight(r));
        base += w;
        weighted += w * rarity_boost(r, context) * xunyuan_rarity_repeat_multiplier(r, context);
    }
    // A base of 0 means the set has no template of this type; 1 avoids the division by zero.
    return base == 0.0 ? 1.0 : weighted / base;
}

bool has_type(const std::vector<Entry>& set, std::string_view type_id) {
    return std::any_of(set.begin(), set.end(), [&](const Entry& e) { return e.type == type_id; });
}

// Only types that are in the table and have a template in `set` can be drawn. With weights 10 and
// 30, a random 0.5 gives a roll of 20; the running sum reaches 10, then 40, so the second type is
// taken. Returns an empty text when no type has a positive weight.
std::string roll_type(XunyuanHost& host, const std::vector<Entry>& set, const Dict& context) {
    struct Row {
        std::string_view id;
        double weight;
    };
    std::vector<Row> rows;
    double total = 0.0;
    for (const XunyuanTypeDef& def : xunyuan_type_defs()) {
        if (!has_type(set, def.id)) continue;
        double w = def.weight * xunyuan_type_context_multiplier(def.id, context) *
                   type_rarity_multiplier(def.id, set, context);
        // Barred types are left out of the rows entirely, so neither a roll of exactly 0 nor the
        // fallback to the last row can return one.
        if (w <= 0.0) continue;
        rows.push_back({def.id, w});
        total += w;
    }
    if (rows.empty()) return {};
    double roll = host.rng().randf() * std::max(0.001, total);
    double running = 0.0;
    for (const Row& row : rows) {
        running += row.weight;
        if (running >= roll) return std::string(row.id);
    }
    // Reached when rounding, or the lower bound on the total, leaves the roll above the running
    // sum.
    return std::string(rows.back().id);
}

// `candidates` must not be empty. The result refers to one of the caller's entries, so those have
// to outlive its use.
const Entry& pick(XunyuanHost& host, const std::vector<const Entry*>& candidates,
                  const Array& recent, const Dict& context) {
    std::vector<double> weights;
    weights.reserve(candidates.size());
    double total = 0.0;
    for (const Entry* e : candidates) {
        double w = template_final_weight(e->tpl, recent, context);
        weights.push_back(w);
        total += w;
    }
    // Every weight can be 0, for instance when all candidates are recent and of rarity 4 or more.
    // An even draw still gives a result then.
    if (total <= 0.0) {
        int64_t i = host.rng().randi_range(0, static_cast<int64_t>(candidates.size()) - 1);
        return *candidates[static_cast<size_t>(i)];
    }
    double roll = host.rng().randf() * std::max(0.001, total);
    double running = 0.0;
    for (size_t i = 0; i < candidates.size(); ++i) {
        running += weights[i];
        if (running >= roll) return *candidates[i];
    }
    return *candidates.back();
}

std::string trim_lower(std::string_view text) {
    size_t b = 0, e = text.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (b < e && blank(text[b])) ++b;
    while (e > b && blank(text[e - 1])) --e;
    std::string out(text.substr(b, e - b));
    // The cast to unsigned char keeps the argument in the range tolower is defined for, as the
    // bytes of Chinese characters can be negative as plain char.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

// All or nothing: the first faulty row ends the reading, its message goes into `error`, and the
// rows already read are dropped.
XunyuanTypeTable read_xunyuan_type_table(const Value& data) {
    XunyuanTypeTable out;
    std::string& error = out.error;
    const Value* rows = data.as_dict().find("types");
    if (!rows || !rows->is_array() || rows->as_array().empty()) error = "no \"types\" rows";
    const auto number = [](const Value* v) { return v && v->is_number(); };
    // `rows` may be null when an error is set, so it is only dereferenced while there is none.
    for (const Value& v : error.empty() ? rows->as_array() : Array()) {
        // Counts from 1 and names the row being read, since accepted rows are appended at the end
        // of each pass.
        const std::string where = "row " + std::to_string(out.rows.size() + 1);
        const Dict r = v.as_dict();
        XunyuanTypeRow row;
        row.id = r.get_string("id");
        row.label = r.get_string("label");
        const Value* weight = r.find("weight");
        if (row.id.empty() || row.label.empty()) {
            error = where + " lacks an id or a label";
        } else if (std::any_of(out.rows.begin(), out.rows.end(),
                               [&](const XunyuanTypeRow& o) { return o.id == row.id; })) {
            // Ids must be unique because lookups by id stop at the first match.
            error = where + ": " + row.id + " a second time";
        } else if (!number(weight) || weight->as_float() < 0.0) {
            // A weight of 0 is accepted: the type keeps its label but is never rolled from the
            // table.
            error = where + " \"weight\" is not a number of 0 or more";
        }
        // Has to come before the weight is read, as `weight` may be null after a failed test.
        if (!error.empty()) break;
        row.weight = weight->as_float();
        if (const Value* stage = r.find("stage_factors")) {
            const Array list = stage->as_array();
            if (list.size() != 4 || !std::all_of(list.begin(), list.end(), [](const Value& x) {
                    return x.is_number() && x.as_float() >= 0.0;
                })) {
                error = where + " \"stage_factors\" is not four numbers of 0 or more";
                break;
            }
            for (size_t i = 0; i < 4; ++i) row.stage_factors[i] = list[i].as_float();
            row.has_terms = true;
        }
        if (const Value* dao = r.find("dao_heart")) {
            const Dict d = dao->as_dict();
            // The floor may not exceed the ceiling, because std::clamp with its bounds reversed is
            // undefined.
            if (!number(d.find("k")) || !number(d.find("floor")) || !number(d.find("ceiling")) ||
                d.get_float("floor") > d.get_float("ceiling")) {
                error = where + " \"dao_heart\" is not a slope with a floor up to its ceiling";
                break;
            }
            row.dao_heart_k = d.get_float("k");
            row.dao_heart_floor = d.get_float("floor");
            row.dao_heart_ceiling = d.get_float("ceiling");
            // Either group of terms is enough to give the type an entry in the terms list.
            row.has_terms = true;
        }
        out.rows.push_back(std::move(row));
    }
    if (!error.empty()) out.rows.clear();
    return out;
}

const std::vector<XunyuanTypeDef>& xunyuan_type_defs() {
    return type_table().defs;
}

// Each row holds the effect key, the type id and the lowest realm at which the kind appears.
// infer_type tries the rows in this order, so a template with both an artifact and an armor effect
// becomes "artifact_seed".
const std::vector<EquipmentKindType>& equipment_kind_type_ids() {
    static const std::vector<EquipmentKindType> rows = {
        {"artifact", "artifact_seed", 0},
        {"martial_art", "scripture_scroll", 0},
        {"armor", "armor_guard", 2},
        {"crown", "crown_spirit", 3},
        {"heart_mirror", "heart_mirror_fate", 4},
        {"talisman", "talisman_ward", 5},
        {"boots", "cloud_boots", 6},
        {"accessory", "personal_jade", 7},
    };
    return rows;
}

// An unknown kind gives 0, the same as a kind without a realm requirement.
int equipment_kind_unlock_realm(std::string_view kind) {
    for (const EquipmentKindType& k : equipment_kind_type_ids())
        if (k.kind == kind) return k.unlock_realm;
    return 0;
}

// Values outside 1..6 take the nearest row: 0 is shown as 白 and 9 as 红.
Dict rarity_info(int64_t rarity) {
    size_t i = static_cast<size_t>(clamp_rarity(rarity) - 1);
    return Dict{
        {"name", RARITY_NAMES[i]}, {"color", RARITY_COLORS[i]}, {"weight", RARITY_WEIGHTS[i]}};
}

double rarity_weight(int64_t rarity) {
    return RARITY_WEIGHTS[static_cast<size_t>(clamp_rarity(rarity) - 1)];
}

// An explicit type_id wins over the cache, and inference comes last. A template without an id is
// inferred anew each time, since an empty key would make all such templates share one cached type.
std::string template_type_id(const Dict& tpl) {
    std::string explicit_type = tpl.get_string("type_id");
    if (!explicit_type.empty()) return explicit_type;
    std::string id = tpl.get_string("id");
    if (!id.empty()) {
        auto it = type_cache().find(id);
        if (it != type_cache().end()) return it->second;
    }
    std::string type = infer_type(tpl);
    if (!id.empty()) type_cache().emplace(id, type);
    return type;
}

// An id missing from the table is returned as its own label.
std::string xunyuan_type_label(std::string_view type_id) {
    for (const XunyuanTypeDef& def : xunyuan_type_defs())
        if (def.id == type_id) return std::string(def.label);
    return std::string(type_id);
}

std::string template_type_label(const Dict& tpl) {
    return xunyuan_type_label(template_type_id(tpl));
}

bool type_is_equipment(std::string_view type_id) {
    return !equipment_kind_of_type(type_id).empty();
}

// The reverse of the kind table; an empty text means the type is not equipment, which
// type_is_equipment relies on.
std::string equipment_kind_of_type(std::string_view type_id) {
    for (const EquipmentKindType& k : equipment_kind_type_ids())
        if (k.type_id == type_id) return std::string(k.kind);
    return {};
}

bool template_is_equipment(const Dict& tpl) {
    return type_is_equipment(template_type_id(tpl));
}

// Searches depth first through dictionaries and arrays. The key's presence is enough; its value is
// not looked at, so an effect set to 0 counts too.
bool dictionary_has_key_recursive(const Value& value, std::string_view key) {
    if (const Dict* d = value.if_dict()) {
        if (d->has(key)) return true;
        for (const auto& entry : *d)
            if (dictionary_has_key_recursive(entry.second, key)) return true;
        return false;
    }
    if (const Array* a = value.if_array()) {
        for (const Value& v : *a)
            if (dictionary_has_key_recursive(v, key)) return true;
    }
    return false;
}

// Looks only under the "effects" of choices, so the same key elsewhere in a template does not
// count.
bool template_has_effect(const Dict& tpl, std::string_view key) {
    bool found = false;
    for_each_choice(tpl, [&](const Dict& choice) {
        const Value* effects = choice.find("effects");
        found = effects && dictionary_has_key_recursive(*effects, key);
        // Returning `found` stops the walk at the first hit; without that, the next choice would
        // overwrite it.
        return found;
    });
    return found;
}

// Either figure alone can lift the stage, tested from the highest down: realm 0 with sect stage 20
// gives 3. The result stays within 1..4, and the stage factors are indexed with it minus 1.
int xunyuan_stage_index(const Dict& context) {
    int64_t realm = context.get_dict("person").get_int("jianghu_level_index", 0);
    int64_t stage = context.get_int("sect_stage", 0);
    if (realm >= 5 || stage >= 32) return 4;
    if (realm >= 3 || stage >= 16) return 3;
    if (realm >= 1 || stage >= 5) return 2;
    return 1;
}

// A numeric factor in the context is preferred; otherwise the person's initiative is measured
// against the fallback base. Both paths end within the same bounds.
double xunyuan_dao_heart_factor(const Dict& context) {
    if (const Value* f = context.find("dao_heart_factor"); f && f->is_number())
        return std::clamp(f->as_float(), XUNYUAN_DAO_HEART_FACTOR_MIN,
                          XUNYUAN_DAO_HEART_FACTOR_MAX);
    double initiative = context.get_dict("person").get_float("initiative", 100.0);
    return std::clamp(initiative / XUNYUAN_DAO_HEART_FALLBACK_BASE, XUNYUAN_DAO_HEART_FACTOR_MIN,
                      XUNYUAN_DAO_HEART_FACTOR_MAX);
}

// A factor of 1 is neutral before the floor and ceiling apply. A slope of 0.5 at factor 1.4 gives
// 1 + 0.5 * 0.4 = 1.2, and a negative slope turns the effect round.
double xunyuan_dao_heart_type_multiplier(std::string_view type_id, const Dict& context) {
    const TypeTerms* t = terms_of(type_id);
    if (!t) return 1.0;
    return std::clamp(1.0 + t->k * (xunyuan_dao_heart_factor(context) - 1.0), t->floor, t->ceiling);
}

// A result of 0 bars the type from the roll, while an empty context leaves all types at 1.
double xunyuan_type_context_multiplier(std::string_view type_id, const Dict& context) {
    if (context.empty()) return 1.0;
    int stage = xunyuan_stage_index(context);
    if (type_id == "heaven_line" && context.get_int("heaven_line_cooldown", 0) > 0) return 0.0;
    if (type_id == "gate_guest" && !context.get_bool("can_recruit", false)) return 0.0;
    // Both conditions must hold: with 6 people on the roster, or from stage 2 on, the type is open
    // again.
    if (type_id == "ill_omen" && context.get_int("roster_count", 0) < 6 && stage < 2) return 0.0;
    // After three equipment encounters in a row all equipment types are barred together, not just
    // the latest one.
    if (type_is_equipment(type_id) && context.get_int("equipment_streak", 0) >= 3) return 0.0;
    // The same type twice running cuts its next weight to 0.35; a single occurrence has no effect.
    double repeat =
        context.get_string("last_type_id") == type_id && context.get_int("same_type_streak", 0) >= 2
            ? 0.35
            : 1.0;
    const TypeTerms* t = terms_of(type_id);
    double stage_factor = t ? t->stage[static_cast<size_t>(stage - 1)] : 1.0;
    return stage_factor * repeat * xunyuan_dao_heart_type_multiplier(type_id, context);
}

double xunyuan_rarity_repeat_multiplier(int64_t rarity, const Dict& context) {
    if (rarity != context.get_int("last_rarity", 0)) return 1.0;
    int64_t streak = std::max<int64_t>(0, context.get_int("same_rarity_streak", 0));
    if (streak >= 2) return 0.35;
    if (streak == 1) return 0.6;
    return 1.0;
}

double xunyuan_type_rarity_multiplier(std::string_view type_id, const std::vector<Dict>& templates,
                                      const Dict& context) {
    return type_rarity_multiplier(type_id, entries_of(templates), context);
}

bool xunyuan_type_has_template(const std::vector<Dict>& templates, std::string_view type_id) {
    return std::any_of(templates.begin(), templates.end(),
                       [&](const Dict& t) { return template_type_id(t) == type_id; });
}

// At stage 1, rarity 5 and up is held back except for equipment; from stage 3 on three types gain
// a little.
double template_stage_multiplier(const Dict& tpl, int stage_index) {
    std::string type = template_type_id(tpl);
    if (stage_index <= 1 && template_rarity(tpl) >= 5 && !type_is_equipment(type)) return 0.55;
    if (stage_index >= 3 && (type == "dao_echo" || type == "secret_trace" || type == "dao_duel"))
        return 1.15;
    return 1.0;
}

// Multiplies priority, rarity, streak, recency and stage. Priority 1 at rarity 3 starts from 20
// and falls to 4 if the id is recent. An empty context counts as stage 1, so the early penalty for
// high rarities applies there too.
double template_final_weight(const Dict& tpl, const Array& recent_ids, const Dict& context) {
    int64_t r = clamp_rarity(template_rarity(tpl));
    // The lower bound means that a priority of 0 or less makes a template very rare but does not
    // exclude it.
    double w = std::max(0.01, tpl.get_float("priority", 1.0));
    w *= std::max(0.01, rarity_weight(r));
    w *= rarity_boost(r, context);
    w *= xunyuan_rarity_repeat_multiplier(r, context);
    if (recent_ids.has(Value(tpl.get_string("id")))) {
        // Recent templates of rarity 4 and up drop to 0, lower ones to a fifth, so a repeat of a
        // common encounter stays possible.
        if (r >= 4)
            w = 0.0;
        else
            w *= 0.2;
    }
    w *= template_stage_multiplier(tpl, xunyuan_stage_index(context));
    return std::max(0.0, w);
}

// " Male " and "m" both give 男. Unknown text gives an empty result, which as a template's
// requirement means that there is none.
std::string normalized_gender(std::string_view text) {
    std::string g = trim_lower(text);
    if (g == "男" || g == "male" || g == "m" || g == "man") return "男";
    if (g == "女" || g == "female" || g == "f" || g == "woman") return "女";
    return {};
}

// Decides on hard requirements, apart from the weights. A template that requires a gender needs a
// person to check it against, so it fails when the context has none.
bool template_available_for_context(const Dict& tpl, const Dict& context) {
    std::string required = normalized_gender(tpl.get_string("required_actor_gender"));
    Dict person = context.get_dict("person");
    if (!required.empty()) {
        if (context.empty() || person.empty()) return false;
        if (normalized_gender(person.get_string("gender")) != required) return false;
    }
    if (context.empty()) return true;
    std::string type = template_type_id(tpl);
    if (type == "gate_guest" && !context.get_bool("can_recruit", false)) return false;
    // Asks the type's weight instead of repeating the roster and stage test, so the two rules
    // cannot drift apart.
    if (type == "ill_omen" && xunyuan_type_context_multiplier("ill_omen", context) <= 0.0)
        return false;
    if (person.empty()) return true;
    std::string kind = equipment_kind_of_type(type);
    // Armor, for example, needs realm 2. Without a person this test is skipped and equipment
    // passes.
    if (!kind.empty())
        return person.get_int("jianghu_level_index", 0) >= equipment_kind_unlock_realm(kind);
    return true;
}

// Automatic encounters leave out any template with a "recruit" key anywhere in its nodes, not only
// under a choice's effects.
bool template_auto_allowed(const Dict& tpl) {
    std::string id = tpl.get_string("id");
    if (!id.empty()) {
        auto it = auto_allowed_cache().find(id);
        if (it != auto_allowed_cache().end()) return it->second;
    }
    const Value* nodes = tpl.find("nodes");
    bool allowed = !(nodes && dictionary_has_key_recursive(*nodes, "recruit"));
    if (!id.empty()) auto_allowed_cache().emplace(id, allowed);
    return allowed;
}

// Filters the enabled templates once per kind of context and reuses the list afterwards.
Array auto_template_pool(XunyuanHost& host, const Dict& context) {
    Dict person = context.get_dict("person");
    bool low = context.get_int("roster_count", 0) < 6 && xunyuan_stage_index(context) < 2;
    // A man at realm 2 who can recruit, with 8 people on the roster, gives "0|男|2|1|0". A context
    // value that the filter newly reads has to join this key, or a pool made for another context
    // would be returned.
    std::string key = std::string(person.empty() ? "1" : "0") + "|" +
                      normalized_gender(person.get_string("gender")) + "|" +
                      std::to_string(person.get_int("jianghu_level_index", 0)) + "|" +
                      (context.get_bool("can_recruit", false) ? "1" : "0") + "|" +
                      (low ? "1" : "0");
    auto& pools = auto_pools();
    auto it = pools.find(key);
    if (it != pools.end()) return it->second;
    Array pool;
    for (const Dict& tpl : host.enabled_templates())
        if (template_auto_allowed(tpl) && template_available_for_context(tpl, context))
            pool.push_back(tpl);
    // At the limit the whole cache is emptied before the new pool goes in, which keeps its size
    // bounded without tracking use.
    if (pools.size() >= AUTO_TEMPLATE_POOL_LIMIT) pools.clear();
    pools.emplace(key, pool);
    return pool;
}

// Rolls the type alone; cycle and recent ids play no part here.
std::string roll_xunyuan_type(XunyuanHost& host, const std::vector<Dict>& templates,
                              const Dict& context) {
    return roll_type(host, entries_of(templates), context);
}

// Skips the type stage and weighs all candidates against each other. The template is returned
// without a deep copy, unlike in roll_template; no candidates give an empty dictionary.
Dict weighted_template_pick(XunyuanHost& host, const std::vector<Dict>& candidates,
                            const Array& recent_ids, const Dict& context) {
    if (candidates.empty()) return Dict();
    std::vector<Entry> entries = entries_of(candidates);
    std::vector<const Entry*> refs;
    // Pointers into `entries` are taken only once it is complete, since growth could move its
    // elements.
    for (const Entry& e : entries) refs.push_back(&e);
    return pick(host, refs, recent_ids, context).tpl;
}

// An empty result means that no template passed the filters. Cycle and recency never cause that,
// as both give way when they would leave nothing to choose from.
Dict roll_template(XunyuanHost& host, const Array& excluded_ids, int64_t min_rarity,
                   const Dict& context) {
    const bool automatic = context.get_bool("auto_xunyuan", false);
    const bool equipment_only = context.get_bool("equipment_only", false);
    const bool exclude_equipment = context.get_bool("exclude_equipment", false);
    const std::string forced = context.get_string("forced_type_id");
    // The presence of the key switches the test on, so even an exact rarity of 0 is compared.
    const bool exact = context.has("exact_rarity");
    const int64_t exact_rarity = context.get_int("exact_rarity", 0);

    std::vector<Entry> passing;
    auto consider = [&](const Dict& tpl) {
        Entry e{tpl, template_type_id(tpl), template_rarity(tpl)};
        bool equipment = type_is_equipment(e.type);
        if (equipment_only && !equipment) return;
        if (exclude_equipment && equipment) return;
        if (!forced.empty() && e.type != forced) return;
        if (exact && e.rarity != exact_rarity) return;
        if (e.rarity < min_rarity) return;
        // The automatic pool has already applied this test to its templates.
        if (!automatic && !template_available_for_context(tpl, context)) return;
        passing.push_back(std::move(e));
    };
    if (automatic)
        for (const Value& v : auto_template_pool(host, context)) consider(v.as_dict());
    else
        for (const Dict& tpl : host.enabled_templates()) consider(tpl);
    if (passing.empty()) return Dict();

    bool cycle_reset = false;
    Array cycle_ids;
    std::vector<Entry> set;
    if (context.has("cycle_seen_ids")) {
        Array seen = context.get_array("cycle_seen_ids");
        // Collects the ids of all passing templates, seen or not, for use if the cycle starts
        // over. With A, B and C passing and A and B seen, only C remains; once C is seen too, all
        // three return and the reset is flagged.
        for (const Entry& e : passing) {
            Value id(e.tpl.get_string("id"));
            cycle_ids.push_back(id);
            if (!seen.has(id)) set.push_back(e);
        }
        if (set.empty()) {
            set = passing;
            cycle_reset = true;
        }
    } else {
        set = std::move(passing);
    }

    std::string type;
    // A forced type skips the roll, and with it the weights that could bar it: "heaven_line" can
    // be forced during its cooldown.
    if (!forced.empty() && has_type(set, forced))
        type = forced;
    else
        type = roll_type(host, set, context);

    std::vector<const Entry*> candidates;
    if (!type.empty())
        for (const Entry& e : set)
            if (e.type == type) candidates.push_back(&e);
    // When no type could be rolled, the whole set competes on template weights alone.
    if (candidates.empty())
        for (const Entry& e : set) candidates.push_back(&e);

    // Only the front of excluded_ids is barred outright, so the ids to be kept away most strictly
    // must come first. The full list still goes to pick, where it lowers weights.
    Array hard = excluded_ids.slice(0, XUNYUAN_HARD_RECENT_LIMIT);
    std::vector<const Entry*> kept;
    for (const Entry* e : candidates)
        if (!hard.has(Value(e->tpl.get_string("id")))) kept.push_back(e);
    // If every candidate is barred, the bar is dropped rather than returning nothing.
    if (!kept.empty()) candidates = std::move(kept);

    // The deep copy keeps the two selection fields added below out of the host's own template.
    Dict result = pick(host, candidates, excluded_ids, context).tpl.duplicate(true);
    result.set("selection_cycle_reset", cycle_reset);
    // The ids come along only after a reset; otherwise the list is empty and the caller's cycle
    // carries on.
    result.set("selection_cycle_ids", cycle_reset ? cycle_ids : Array());
    return result;
}

// All three go together, since the pools are built from the other two caches' answers. The type
// table is not reread.
void clear_roll_caches() {
    type_cache().clear();
    auto_allowed_cache().clear();
    auto_pools().clear();
}

}  // namespace veltmar::xunyuan
