/*
 * Keeps a table of designed fighters, loaded once from packaged JSON, and stamps a fighter's fixed
 * identity onto a person who carries its id. install_identity_hooks hands the style and identity
 * lookups to the people and battle code, which reach the table through them. Installing reads no
 * data; the table is loaded by the first lookup.
 */
#include "xunyuan_catalog/xunyuan_battle_roster_rules.h"

#include <cstdio>

#include "battle/battle_actor_balance_rules.h"
#include "people/attribute_rules.h"
#include "people/fixed_talent_rules.h"
#include "platform/packaged_data.h"

namespace veltmar::xunyuan_catalog::xunyuan_battle_roster {

namespace {

Dict load_profiles() {
    Dict out;
    Dict table = platform::packaged_data_table("data/xunyuan_designed_roster.json").as_dict();
    for (const Value& v : table.get_array("profiles")) {
        Dict row = v.as_dict();
        std::string id = row.get_string("id");
        Array innate = row.get_array("innate");
        // The first row with an id wins and later duplicates are skipped. The length check lets
        // apply_identity read one innate value per attribute key without testing again.
        if (id.empty() || innate.size() != people::SIX_ATTRIBUTE_KEYS.size() || out.has(id)) {
            std::fprintf(stderr, "designed roster: row \"%s\" skipped\n", id.c_str());
            continue;
        }
        Dict profile;
        profile.set("realm", row.get_int("realm"));
        profile.set("sub", row.get_int("sub"));
        profile.set("dharma", row.get_int("dharma"));
        profile.set("style", row.get_string("style"));
        Array values;
        for (const Value& x : innate) values.push_back(x.as_int());
        profile.set("innate", values);
        out.set(id, profile);
    }
    return out;
}

}  // namespace

const Dict& profiles() {
    static const Dict table = load_profiles();
    return table;
}

Dict profile(std::string_view id) {
    const Value* row = profiles().find(id);
    if (row == nullptr || !row->is_dict()) return Dict();
    // Callers get a duplicate, so the shared table is not what they edit.
    return row->as_dict().duplicate(true);
}

Dict apply_identity(Dict person) {
    Dict row = profile(person.get_string("xunyuan_combat_profile"));
    // An unknown id leaves the person untouched, and the empty result tells the caller so.
    if (row.empty()) return row;
    person.set("jianghu_level_index", row.get_int("realm"));
    person.set("jianghu_sublevel_index", row.get_int("sub"));
    // The same dharma value goes under two keys, which have to be kept equal.
    person.set("dharma_level", row.get_int("dharma"));
    person.set("dharma_level_index", row.get_int("dharma"));
    person.set("xunyuan_combat_profile_version", VERSION);
    Array innate = row.get_array("innate");
    for (size_t i = 0; i < people::SIX_ATTRIBUTE_KEYS.size(); ++i)
        person.set(people::SIX_ATTRIBUTE_KEYS[i], innate.get_int(static_cast<int64_t>(i)));
    return row;
}

std::string style_of(std::string_view name) {
    // The name is matched against profile ids; an unknown one gives an empty style.
    const Value* row = profiles().find(name);
    return row != nullptr && row->is_dict() ? row->as_dict().get_string("style") : std::string();
}

void install_identity_hooks() {
    people::set_fixed_talent_profile_style_lookup(
        [](std::string_view name) { return style_of(name); });
    battle::BattleActorBalance::set_designed_identity_lookup(
        [](Dict person) { return apply_identity(person); });
}

}  // namespace veltmar::xunyuan_catalog::xunyuan_battle_roster
