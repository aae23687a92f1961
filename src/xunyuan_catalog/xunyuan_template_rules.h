#pragma once

// The encounter template model: a template is a small story graph of keyed records.
//   template  {id, name, rarity, enabled, category, encounter, entry, nodes, highlight_terms, ...}
//   node      {choices, text?, entry?, standalone_continuation?}
//   choice    {text, cost, result_text?, next?, effects, ...}
//   effects   {stats?, funds?, martial_exp?, recruit_jade?, <equipment kind>?, recruit?, battle?}
//   battle    {enemy_*, scale, win, loss, ...}
// The constructors build fresh records on every call, so no two templates share a record.
// They are used only while the catalogue is built; afterwards the records are read-only.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/value.h"

namespace veltmar::xunyuan_catalog {

// The six stat keys, always tested in this order.
inline constexpr std::array<std::string_view, 6> PROFILE_STAT_KEYS = {
    "vitality", "attack", "defense", "speed", "initiative", "comprehension"};

struct EquipmentEventRarity {
    std::string_view kind;
    int rarity;
};
// The rarity of a template that grants equipment, by kind, in the order the kinds are tested.
inline constexpr std::array<EquipmentEventRarity, 8> EQUIPMENT_EVENT_RARITY = {{{"artifact", 3},
                                                                                {"martial_art", 3},
                                                                                {"armor", 4},
                                                                                {"crown", 4},
                                                                                {"heart_mirror", 5},
                                                                                {"talisman", 5},
                                                                                {"boots", 6},
                                                                                {"accessory", 6}}};

// Resource keys of effects, in their test order.
inline constexpr std::array<std::string_view, 5> RESOURCE_KEYS = {
    "funds", "jade", "recruit_jade", "formation_stone", "aptitude_jade"};

// Experience scale names, ascending.
inline constexpr std::array<std::string_view, 5> EXP_SCALE_NAMES = {
    "tiny_exp", "small_exp", "medium_exp", "large_exp", "huge_exp"};

struct RarityRow {
    std::string_view name;
    std::string_view color;
    double weight;
};
// Rarity 1 to 6.
inline constexpr std::array<RarityRow, 6> RARITY_INFO = {{{"白", "#F2F2E8", 30.0},
                                                          {"绿", "#2b8f4c", 27.0},
                                                          {"蓝", "#186bae", 20.0},
                                                          {"紫", "#49158c", 12.0},
                                                          {"金", "#e16211", 7.0},
                                                          {"红", "#c4233e", 4.0}}};

// Words every template highlights after its own name and person.
inline constexpr std::array<std::string_view, 12> HIGHLIGHT_FIXED_TERMS = {
    "秘境", "祖师", "雷劫", "丹劫", "天门", "魔尊", "鬼市", "仙城", "龙门", "心魔", "灵矿", "剑碑"};

// {name, color, weight} of the rarity clamped to 1..6.
Dict rarity_info(int64_t rarity);

// ---- templates

// A template of the single node "start" holding `choices`. `extra` keys overwrite the
// constructor's; then every node's choices are sorted by cost rank and normalised.
Dict make_template(std::string_view id, std::string_view name, int rarity,
                   std::string_view category, const Dict& encounter, std::string_view entry,
                   const Array& choices, const Dict& extra = Dict());
// The same over the given nodes (node id -> {choices, text?}).
Dict make_multi_template(std::string_view id, std::string_view name, int rarity,
                         std::string_view category, const Dict& encounter, std::string_view entry,
                         const Dict& nodes, const Dict& extra = Dict());

// ---- effects and choices

// {stats: {stat: amount}, funds?, martial_exp?}; empty scales are left out.
Dict make_effect(std::string_view stat, double amount = 1.0, std::string_view funds_scale = {},
                 std::string_view exp_scale = {});
// A terminal stat choice; a setback passes the amount -1.
Dict stat_choice(std::string_view text, std::string_view stat, std::string_view result_text,
                 std::string_view cost = "none", std::string_view funds_scale = {},
                 std::string_view exp_scale = {}, double amount = 1.0);
// A terminal choice with the given effects.
Dict effect_choice(std::string_view text, std::string_view result_text, const Dict& effects,
                   std::string_view cost = "none");
// An equipment grant {kind: {family, choice_tier}}; cost "ad" also sets `ad`.
Dict equipment_choice(std::string_view text, std::string_view result_text, std::string_view kind,
                      int family, int choice_tier, std::string_view cost = "none");
// A route choice to `next`; `requires_opposite_gender` only when asked.
Dict route_choice(std::string_view text, std::string_view next, std::string_view cost = "none",
                  bool requires_opposite_gender = false);
// A duel choice {effects: {battle}}.
Dict battle_choice(std::string_view text, std::string_view result_text, const Dict& battle,
                   std::string_view cost = "none");
// A duel record: the opponent's identity, its generated profile under `enemy_` keys (its
// four battle stats are not stored), `scale`, and win +1.0 of `win_stat`, loss -1.0 of
// `loss_stat`. Takes the martial art before the artifact.
Dict make_battle(std::string_view enemy_name, std::string_view enemy_role,
                 std::string_view enemy_gender, int realm_index, int sublevel_index,
                 std::string_view persona, std::string_view martial_art, std::string_view artifact,
                 std::string_view win_stat, std::string_view loss_stat, double scale = 1.0);
// A recruit choice; its label is the fixed one of its jade cost (`label` is not used).
Dict recruit_choice(std::string_view label, std::string_view result_text,
                    std::string_view roll_mode, int min_evaluation, int max_evaluation,
                    int jade_cost = 0);
// "玄晶洗髓塑道" from 20, "玄晶测灵" from 2, else "查帖".
std::string recruit_choice_text(int64_t jade_cost);

// Three choices, no person: a spirit-stone reward, an insight stat, a safe stat.
Dict resource_event(std::string_view id, std::string_view name, int rarity,
                    std::string_view type_id, std::string_view entry, std::string_view reward_label,
                    std::string_view reward_text, std::string_view funds_scale,
                    std::string_view insight_label, std::string_view insight_stat,
                    std::string_view insight_text, std::string_view safe_label,
                    std::string_view safe_stat, std::string_view safe_text);
// The same paying `crystal_count` 玄晶 on the first choice.
Dict jade_event(std::string_view id, std::string_view name, int rarity, std::string_view type_id,
                std::string_view entry, std::string_view reward_label, std::string_view reward_text,
                int crystal_count, std::string_view insight_label, std::string_view insight_stat,
                std::string_view insight_text, std::string_view safe_label,
                std::string_view safe_stat, std::string_view safe_text);

// The category of a template of that encounter type ("daily" for any other).
std::string category_for_type(std::string_view type_id);

// The name, the person's name, role, realm, artifact and martial art, then the fixed words;
// without empty texts and repeats.
Array default_highlight_terms(std::string_view name, const Dict& encounter);

// Calls `f(node_id, choices)` for the choice list of every node, in node order; nodes that
// are not records, or hold no list, are passed over. The list is the template's own.
template <class F>
void for_each_node_choices(const Dict& tpl, F&& f) {
    const Value* nodes = tpl.find("nodes");
    const Dict* node_map = nodes ? nodes->if_dict() : nullptr;
    if (!node_map) return;
    for (const auto& [node_id, node] : *node_map) {
        const Dict* n = node.if_dict();
        const Value* choices = n ? n->find("choices") : nullptr;
        if (const Array* list = choices ? choices->if_array() : nullptr) f(node_id, *list);
    }
}

// ---- the deep effect test

// True when the value, or a record or list nested in it at any depth, is a record with `key`.
bool parallel_dictionary_has_key(const Value& value, std::string_view key);
// True when the effects of any choice of any node hold `key` at any depth.
bool parallel_template_has_effect(const Dict& tpl, std::string_view key);

// A recruit template becomes rarity 5; else the first equipment kind granted sets the rarity
// and `equipment_kind`; else nothing changes. Idempotent.
void normalize_template_event_rarity(Dict tpl);

}  // namespace veltmar::xunyuan_catalog
