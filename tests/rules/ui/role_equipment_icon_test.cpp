#include <gtest/gtest.h>

#include "people/equipment_name_catalog.h"
#include "ui/item_icon_catalog.h"

using namespace veltmar;

TEST(RoleEquipmentIcon, KindTierAndFamilyFromTheItem) {
    const std::string root = "assets/generated/role_equipment_named/";
    // The name decides the family when it matches one of the tier's names.
    std::string second_family = people::equipment_kind_name("artifact", 2, 1);
    Dict named{
        {"kind", "artifact"}, {"major_tier", 3}, {"name", "[良品]" + second_family + "·4阶"}};
    EXPECT_EQ(ui::role_equipment_icon_path_for_item(named), root + "artifact/3-2.png");
    // Tier from `tier` + 1, clamped; kind from `category` or given explicitly.
    Dict by_category{{"category", "artifact"}, {"tier", 20}};
    EXPECT_EQ(ui::role_equipment_icon_path_for_item(by_category).substr(0, root.size() + 11),
              root + "artifact/8-");
    EXPECT_EQ(
        ui::role_equipment_icon_path_for_item(Dict{{"tier", 0}}, "artifact").substr(root.size()),
        "artifact/1-1.png");
    // A kind without a name list has no art.
    EXPECT_EQ(ui::role_equipment_icon_path_for_item(Dict{{"kind", "pill"}}), "");
}
