/*
 * Loads the rival catalogue at first use and answers lookups from that one cached copy. Searches
 * go through an id index into the rival rows, and characteristic labels are matched to rivals by
 * row position, so both lists must keep the same order.
 */
#include "battle/battle_catalog.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "platform/packaged_data.h"

namespace veltmar::battle {

namespace {

constexpr const char* MAJOR_REALMS[8] = {"炼气", "筑基", "结丹", "元婴",
                                         "化神", "炼虚", "合体", "大乘"};

struct Catalog {
    Array rivals;
    Array cards;
    Array stages;
    Array characteristics;
    std::unordered_map<std::string, int> index_by_id;
    bool complete = false;
};

const Catalog& catalog() {
    // A local static is initialised once, even when several threads make the first call.
    static const Catalog cat = [] {
        Catalog c;
        Dict table = platform::packaged_data_table("data/sect_battle_catalog.json").as_dict();
        c.rivals = table.get_array("rivals");
        c.cards = table.get_array("loot_cards");
        c.stages = table.get_array("stage_names");
        c.characteristics = table.get_array("characteristics");
        // When an id occurs twice, emplace keeps the first row.
        for (size_t i = 0; i < c.rivals.size(); ++i)
            c.index_by_id.emplace(c.rivals[i].as_dict().get_string("id"), static_cast<int>(i));
        c.complete = c.rivals.size() == RIVAL_COUNT && c.cards.size() == 12 &&
                     c.stages.size() == 10 && c.characteristics.size() == RIVAL_COUNT;
        // An incomplete table is only reported; the rows that were read stay in use.
        if (!c.complete) std::fprintf(stderr, "battle: rival catalogue incomplete\n");
        // Added after the size check, so an empty stage list still counts as incomplete while
        // callers find at least one name.
        if (c.stages.empty()) c.stages.push_back("外门试探");
        return c;
    }();
    return cat;
}

}  // namespace

Array SectBattleCatalog::rivals() {
    return catalog().rivals;
}
Array SectBattleCatalog::loot_cards() {
    return catalog().cards;
}
Array SectBattleCatalog::stage_names() {
    return catalog().stages;
}
Array SectBattleCatalog::characteristics() {
    return catalog().characteristics;
}
bool SectBattleCatalog::complete() {
    return catalog().complete;
}

Dict SectBattleCatalog::rival_by_id(const std::string& id) {
    const Catalog& c = catalog();
    auto it = c.index_by_id.find(id);
    if (it == c.index_by_id.end()) return Dict();
    return c.rivals[static_cast<size_t>(it->second)].as_dict();
}

// Only the id is compared, so a changed copy of a rival still finds its row.
int SectBattleCatalog::catalog_index_of(const Dict& rival) {
    const Catalog& c = catalog();
    auto it = c.index_by_id.find(rival.get_string("id"));
    return it == c.index_by_id.end() ? -1 : it->second;
}

bool SectBattleCatalog::is_catalog_rival(const Dict& rival) {
    return catalog_index_of(rival) >= 0;
}

std::string SectBattleCatalog::major_realm_label(const Dict& rival) {
    // A realm index of 9 reads as 7, and a missing one as 0.
    int64_t r = std::clamp<int64_t>(rival.get_int("realm_index", 0), 0, 7);
    return MAJOR_REALMS[r];
}

std::string SectBattleCatalog::characteristic_label(const Dict& rival) {
    int i = catalog_index_of(rival);
    if (i < 0) return "均衡攻防";
    return catalog().characteristics.get_string(i, "均衡攻防");
}

}  // namespace veltmar::battle
