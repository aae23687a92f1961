// One world frozen: seed 424242 made and run for a year. The ties the rules leave open
// (focus attributes and talent candidates of equal rolls, story events of one month, the
// order of equal base powers) go by index, then id; this golden holds every one of those
// choices, and every event name and limit of the world's rolls, to what saved worlds hold.

#include <gtest/gtest.h>

#include "battle/sect_battle_power_rules.h"
#include "tianji/tianji_system_rules.h"
#include "tianji_test_host.h"

namespace veltmar::tianji {
namespace {

TEST(TianjiGolden, TheSameWorldYearAfterYear) {
    testing::TianjiTestHost host;
    TianjiSystem system(&host);
    system.begin_world_creation(424242, 0, 0);
    while (!system.step_world_creation(6000)) {
    }
    system.publish_created_world();
    host.set_month(12);
    while (host.state().get_dict("tianji").get_int("month") < 12) system.step_monthly_update(2000);
    const Dict world = host.state().get_dict("tianji");
    EXPECT_EQ(world.get_array("actors").size(), 902u);
    std::string groups;
    for (int i = 26; i < 49; ++i)
        groups += std::to_string(world.get_array("sects").get_dict(i).get_int("group"));
    EXPECT_EQ(groups, "33433444443243244443244");
    const Array people = system.world("person");
    const char* top[3][2] = {{"25:0:0", "温照夜"}, {"26:0:0", "柳望舒"}, {"24:0:0", "江修竹"}};
    const int64_t power[3] = {1017353, 955001, 672314};
    for (int i = 0; i < 3; ++i) {
        const Dict e = people.get_dict(i);
        EXPECT_EQ(e.get_string("id"), top[i][0]);
        EXPECT_EQ(e.get_int("value"), power[i]);
        EXPECT_EQ(system.person_for(e.get_dict("actor"), false).get_string("name"), top[i][1]);
    }
    EXPECT_EQ(battle::record_content_hash(Value(world.get_array("actors"))),
              14360890493053136089ull);
    EXPECT_EQ(battle::record_content_hash(Value(world.get_array("sects"))), 8172903635428811924ull);
    EXPECT_EQ(battle::record_content_hash(Value(world.get_dict("reserves"))),
              11808463419353754715ull);
}

}  // namespace
}  // namespace veltmar::tianji
