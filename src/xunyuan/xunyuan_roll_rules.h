#pragma once

// The encounter roll: a type drawn from the eighteen encounter types (weighted by the sect's
// stage, the actor's dao heart, repeats and pity), then one template of that type (weighted
// by rarity, pity, recent history and stage). Every draw comes from the host's generator, and
// how many draws a roll makes, and in which order, is fixed: the automatic encounters reseed
// the generator before each roll, so a seed always yields the same template.
//
// Type ids and the automatic pool are cached process-wide by template id; the catalogue does
// not change during a run, so nothing ever invalidates them (tests and benchmarks clear them).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"

namespace veltmar::xunyuan {

class XunyuanHost;

struct XunyuanTypeDef {
    std::string_view id;
    std::string_view label;
    double weight;
};

// The eighteen types, in the order the type draw walks them (assets/data/xunyuan_types.json,
// read once; a malformed file is reported on stderr and gives no types).
inline constexpr const char* XUNYUAN_TYPE_TABLE_PATH = "data/xunyuan_types.json";
const std::vector<XunyuanTypeDef>& xunyuan_type_defs();

// One row of the table: a type without stage factors has factor 1 at every stage, one
// without a dao-heart slope a dao-heart multiplier of 1.
struct XunyuanTypeRow {
    std::string id;
    std::string label;
    double weight = 0.0;
    bool has_terms = false;
    std::array<double, 4> stage_factors{1.0, 1.0, 1.0, 1.0};
    double dao_heart_k = 0.0, dao_heart_floor = 1.0, dao_heart_ceiling = 1.0;
};
struct XunyuanTypeTable {
    std::vector<XunyuanTypeRow> rows;
    std::string error;  // empty when every row read; else what is wrong, and `rows` is empty
};
XunyuanTypeTable read_xunyuan_type_table(const Value& data);

struct EquipmentKindType {
    std::string_view kind;
    std::string_view type_id;
    int unlock_realm;
};
// The eight personal item kinds in slot order with their encounter types and the realm
// from which a person may hold them.
const std::vector<EquipmentKindType>& equipment_kind_type_ids();
// The unlock realm of a kind; 0 for an unknown kind.
int equipment_kind_unlock_realm(std::string_view kind);

inline constexpr int XUNYUAN_HARD_RECENT_LIMIT = 6;
inline constexpr int XUNYUAN_HEAVEN_LINE_COOLDOWN = 80;
inline constexpr double XUNYUAN_DAO_HEART_FACTOR_MIN = 0.85;
inline constexpr double XUNYUAN_DAO_HEART_FACTOR_MAX = 1.25;
inline constexpr double XUNYUAN_DAO_HEART_FALLBACK_BASE = 100.0;
inline constexpr size_t AUTO_TEMPLATE_POOL_LIMIT = 64;

// {name, color, weight} of a rarity clamped to 1..6.
Dict rarity_info(int64_t rarity);
double rarity_weight(int64_t rarity);

// Type of a template: its own `type_id`, else inferred from its effects, category and
// texts (cached by id).
std::string template_type_id(const Dict& tpl);
std::string template_type_label(const Dict& tpl);
std::string xunyuan_type_label(std::string_view type_id);
bool type_is_equipment(std::string_view type_id);
bool template_is_equipment(const Dict& tpl);
// The kind of an equipment type, or "".
std::string equipment_kind_of_type(std::string_view type_id);
bool template_has_effect(const Dict& tpl, std::string_view key);
bool dictionary_has_key_recursive(const Value& value, std::string_view key);

// Whether the context's actor and sect may meet the template at all.
bool template_available_for_context(const Dict& tpl, const Dict& context);
// No `recruit` anywhere in the template's nodes (cached by id).
bool template_auto_allowed(const Dict& tpl);
// The enabled templates an automatic encounter of this context may roll, cached per
// context key (at most 64 pools).
Array auto_template_pool(XunyuanHost& host, const Dict& context);

// A deep copy of the chosen template with `selection_cycle_reset` and
// `selection_cycle_ids`, or an empty record (and no draw) when nothing qualifies.
Dict roll_template(XunyuanHost& host, const Array& excluded_ids = Array(), int64_t min_rarity = 1,
                   const Dict& context = Dict());

// The pieces of the roll.
std::string roll_xunyuan_type(XunyuanHost& host, const std::vector<Dict>& templates,
                              const Dict& context);
bool xunyuan_type_has_template(const std::vector<Dict>& templates, std::string_view type_id);
double xunyuan_type_context_multiplier(std::string_view type_id, const Dict& context);
double xunyuan_type_rarity_multiplier(std::string_view type_id, const std::vector<Dict>& templates,
                                      const Dict& context);
double xunyuan_rarity_repeat_multiplier(int64_t rarity, const Dict& context);
Dict weighted_template_pick(XunyuanHost& host, const std::vector<Dict>& candidates,
                            const Array& recent_ids, const Dict& context);
double template_final_weight(const Dict& tpl, const Array& recent_ids, const Dict& context);
double template_stage_multiplier(const Dict& tpl, int stage_index);
int xunyuan_stage_index(const Dict& context);
double xunyuan_dao_heart_factor(const Dict& context);
double xunyuan_dao_heart_type_multiplier(std::string_view type_id, const Dict& context);
// "男", "女" or "" (also for "male", "f", "woman" and the like).
std::string normalized_gender(std::string_view text);

// Empties the three caches. The catalogue never changes during a run, so only tests and
// benchmarks that swap catalogues call this.
void clear_roll_caches();

}  // namespace veltmar::xunyuan
