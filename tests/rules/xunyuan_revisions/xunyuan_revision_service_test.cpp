// What the encounter rules read of the story revisions at play time, through the game's
// host: the premium copy of a top-tier equipment choice with its texts, the slot texts, and
// the openings an equipment event shows an actor by the item the actor holds.

#include <gtest/gtest.h>

#include "people/equipment_rules.h"
#include "shell/host.h"
#include "xunyuan/xunyuan_module.h"
#include "xunyuan/xunyuan_text_rules.h"
#include "xunyuan_catalog/xunyuan_catalog_rules.h"
#include "xunyuan_revisions/xunyuan_equipment_copy_rules.h"
#include "xunyuan_revisions/xunyuan_revisions_service.h"

namespace veltmar::xunyuan_revisions {
namespace {

class XunyuanRevisionService : public ::testing::Test {
  protected:
    Host host;
    xunyuan::XunyuanHost& rules() { return *host.features.service<xunyuan::XunyuanHost>(); }
    const Dict& event(const char* id) {
        const Dict* tpl = xunyuan_catalog::enabled_templates().find(id);
        EXPECT_NE(tpl, nullptr) << id;
        return *tpl;
    }
};

TEST_F(XunyuanRevisionService, TheRulesHostAnswersFromTheEquipmentCopy) {
    ASSERT_NE(host.features.service<StoryRevisionService>(), nullptr);
    const Dict& embryo = event("blue_artifact_embryo");
    const auto& story = *xunyuan_equipment_copy::tables().stories.find("blue_artifact_embryo");
    const Array choices = embryo.get_dict("nodes").get_dict("start").get_array("choices");
    // The built event already holds the premium copy; asking again keeps its label and
    // price (the result is the story's own: an equipment event tells its outcome by slot).
    const Dict top = choices.get_dict(2);
    EXPECT_EQ(top.get_string("cost"), "equipment_premium");
    EXPECT_EQ(top.get_string("text"), story.tiers[2][0]);
    const Dict again = rules().paid_choice(embryo, top);
    EXPECT_EQ(again.get_string("text"), top.get_string("text"));
    EXPECT_EQ(again.get_string("cost"), "equipment_premium");
    EXPECT_EQ(rules().paid_choice(embryo, again), again);
    // A video-priced tier 3 as the base catalogue built it takes the story's texts.
    Dict video = top.duplicate(true);
    video.set("cost", "ad");
    video.set("ad", true);
    video.set("text", "旧标签");
    const Dict paid = rules().paid_choice(embryo, video);
    EXPECT_EQ(paid.get_string("text"), story.tiers[2][0]);
    EXPECT_EQ(paid.get_string("result_text"), story.tiers[2][1]);
    EXPECT_FALSE(paid.has("ad"));
    EXPECT_TRUE(rules().paid_choice(embryo, choices.get_dict(0)).same(choices.get_dict(0)));
    EXPECT_EQ(rules().equipment_slot_text("armor", "unchanged"),
              xunyuan_equipment_copy::slot_text("armor", "unchanged"));
    EXPECT_EQ(rules().equipment_repeat_opening("blue_artifact_embryo"),
              xunyuan_equipment_copy::repeat_opening("blue_artifact_embryo"));
    EXPECT_EQ(host.features.service<StoryRevisionService>()->known_choice_action("不是标签"),
              "不是标签");
}

TEST_F(XunyuanRevisionService, AnEquipmentEventOpensByTheActorsItem) {
    const Dict& embryo = event("blue_artifact_embryo");
    // Realm index 1: the current major tier is 2, the top of it level 20.
    const auto actor = [](int major, int minor) {
        Dict person{{"name", "林霜"}, {"jianghu_level_index", 1}};
        if (major > 0)
            person.set("equipment", Array{people::make_personal_item("artifact", major, minor, 0)});
        return person;
    };
    struct Case {
        int major, minor;
        std::string opening;
    } cases[] = {
        {0, 0, embryo.get_string("entry")},
        {2, 10, embryo.get_string("equipment_capped_entry")},
        {2, 9, xunyuan_equipment_copy::slot_text("artifact", "minor_only")},
        {1, 10, embryo.get_string("equipment_repeat_entry")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.major) + "/" + std::to_string(c.minor));
        ASSERT_FALSE(c.opening.empty());
        EXPECT_EQ(xunyuan::equipment_choice_story(rules(), actor(c.major, c.minor), embryo),
                  c.opening);
    }
    EXPECT_EQ(embryo.get_string("equipment_capped_entry"),
              xunyuan_equipment_copy::slot_text("artifact", "capped"));
}

}  // namespace
}  // namespace veltmar::xunyuan_revisions
