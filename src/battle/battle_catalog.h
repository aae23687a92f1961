#pragma once

// The authored data of the sect challenge: 26 rival sects in challenge order, the loot
// cards, the stage names and one characteristic label per rival. The tables live in
// assets/data/sect_battle_catalog.json and are read once; the handles returned are the
// catalogue's own records, so callers copy before they change one.

#include <cstdint>
#include <string>

#include "core/value.h"

namespace veltmar::battle {

inline constexpr int RIVAL_COUNT = 26;

struct SectBattleCatalog {
    static Array rivals();       // SECT_BATTLE_RIVALS, read only
    static Array loot_cards();   // SECT_BATTLE_LOOT_CARDS
    static Array stage_names();  // SECT_BATTLE_STAGE_NAMES, ten texts
    static Array characteristics();
    // The row of an id, or an empty record.
    static Dict rival_by_id(const std::string& id);
    // Catalogue index of the rival's id, -1 when not in the catalogue.
    static int catalog_index_of(const Dict& rival);
    static bool is_catalog_rival(const Dict& rival);
    // "炼气" .. "大乘" at the rival's realm index clamped to 0..7.
    static std::string major_realm_label(const Dict& rival);
    // The characteristic of the catalogue row with the rival's id; "均衡攻防" for others.
    static std::string characteristic_label(const Dict& rival);
    // Whether the packaged table was read whole (26 rivals, 12 cards, 10 stages).
    static bool complete();
};

}  // namespace veltmar::battle
