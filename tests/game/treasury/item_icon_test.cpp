// Every item the catalogues define has a drawn icon: the treasury's icon lookup finds a
// picture for each row, and every icon file the path rule names for a row is packaged.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/game_host_fixture.h"
#include "items/fangshi_catalog.h"
#include "items/xuhai_item_catalog.h"
#include "platform/folders.h"
#include "treasury/host_treasury.h"
#include "treasury/item_detail_rules.h"

namespace veltmar::treasury {
namespace {

class ItemIconTest : public game_test::GameHostFixture {
  protected:
    ItemIconTest() : GameHostFixture("item-icons") {}
};

// Every row a player can hold: the market and treasury catalogue, the facility materials
// and pills, and the expedition's loot (the ordinary pools and the top pool).
std::vector<Dict> every_item_row() {
    std::vector<Dict> rows(items::all_items().begin(), items::all_items().end());
    for (int t = 1; t <= 6; ++t)
        for (const char* kind : {"crystal", "sand"})
            rows.push_back(items::facility_material(kind, t));
    for (int t = 1; t <= 8; ++t) rows.push_back(items::facility_material("herb", t));
    for (int kind = 0; kind < 8; ++kind)
        for (int t = 1; t <= 8; ++t)
            rows.push_back(Dict{{"definition_id",
                                 "facility_pill_" + std::to_string(kind) + "_" + std::to_string(t)},
                                {"category", "facility_pill"},
                                {"pill_kind", kind},
                                {"tier", t},
                                {"name", "丹药"}});
    for (const Value& v : items::loot_pool("rainbow")) rows.push_back(v.as_dict());
    for (const Value& v : items::top_loot_pool()) rows.push_back(v.as_dict());
    return rows;
}

TEST_F(ItemIconTest, EveryCatalogueRowHasItsDrawnIcon) {
    if (!platform::packaged_exists("美术素材/UI控件/bg/bg3.jpg"))
        GTEST_SKIP() << "the art is not rendered (rsvg-convert missing)";
    start_new_game();
    std::vector<std::string> missing_files, missing_icons;
    std::set<std::string> categories;
    for (const Dict& row : every_item_row()) {
        std::string id = row.get_string("definition_id", row.get_string("id"));
        categories.insert(row.get_string("category"));
        std::string path = inventory_icon_path(row);
        if (!path.empty() && !platform::packaged_exists(path))
            missing_files.push_back(id + " " + path);
        if (!inventory_icon_texture(game(), row)) missing_icons.push_back(id);
    }
    auto lines = [](const std::vector<std::string>& v) {
        std::string out;
        for (const std::string& s : v) out += "\n  " + s;
        return out;
    };
    EXPECT_TRUE(missing_files.empty()) << "icon files not packaged:" << lines(missing_files);
    EXPECT_TRUE(missing_icons.empty()) << "rows without an icon:" << lines(missing_icons);
    // The walk met every kind of item (a catalogue that lost a family would pass unseen).
    for (const char* cat :
         {"refining_furnace", "alchemy_material", "formation_fragment", "formation_complete",
          "treasure_map_fragment", "treasure_map_complete", "spirit_product_material",
          "inventory_material", "formation_stone", "luck_accessory", "facility_herb", "xuhai_ship",
          "xuhai_screen", "xuhai_banner", "xuhai_cargo", "xuhai_repair", "xuhai_escape",
          "xuhai_unlock", "facility_pill"})
        EXPECT_TRUE(categories.count(cat)) << cat;
}

}  // namespace
}  // namespace veltmar::treasury
