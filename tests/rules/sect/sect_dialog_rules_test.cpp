/*
 * Checks the text, numbers and positions that the sect dialogs show: detail rows, the rank view,
 * the unlock notice and the death notice. The detail and rank cases set up a FakeSectHost and
 * build rows or views from it, while the layout and text helpers are called with plain values.
 */
#include <gtest/gtest.h>

#include "fake_sect_host.h"
#include "sect/sect_dialog_rules.h"
#include "sect/sect_stage_rules.h"

using namespace veltmar;
using namespace veltmar::sect;

TEST(SectDialogs, DetailRowsNameTheStipendRowByVersion) {
    FakeSectHost host;
    host.sect.leader = Dict{{"registry_no", 1}, {"income", 300}, {"stipend", 50}};
    host.add_member(2, Dict{{"income", 200}, {"stipend", 20}});
    host.relic = 40;
    auto rows = sect_detail_basic_rows(host, true);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].value, "2人");
    // Income and stipend are summed over the leader and the member: 300 + 200 and 50 + 20.
    EXPECT_EQ(rows[2].value, "+500");
    EXPECT_EQ(rows[3].value, "+40");
    EXPECT_EQ(rows[4].label, "年奉");
    EXPECT_EQ(rows[4].value, "70灵石/年");
    EXPECT_EQ(sect_detail_basic_rows(host, false)[4].label, "每年年奉");
    EXPECT_EQ(sect_detail_realm_rows(host.sect).size(), 8u);
    EXPECT_EQ(sect_detail_realm_rows(host.sect)[0].value, "2人");
    EXPECT_EQ(sect_detail_chronicle_rows(host.state()).size(), 8u);
    // Rows fill two columns, so index 3 is the second place on the second line. Six rows make
    // three lines, 2 * 52 + 48 = 152 high.
    EXPECT_EQ(sect_detail_basic_row_position(3), Vector2(300, 52));
    EXPECT_EQ(sect_detail_basic_group_size(6), Vector2(585, 152));
}

TEST(SectDialogs, RankViewAtTheTopStageAndCredentialStages) {
    FakeSectHost host;
    host.sect.leader = Dict{{"registry_no", 1}};
    set_sect_stage(host.state(), SECT_MAX_STAGE);
    RankDialogView top = build_sect_rank_view(host);
    // At the top there is no further stage, so next repeats current and does not run past the end.
    EXPECT_EQ(top.current.stage, top.next.stage);
    EXPECT_FALSE(top.can_upgrade);

    set_sect_stage(host.state(), 4);  // target 5: a multiple of five asks for a seal
    RankDialogView seal = build_sect_rank_view(host);
    EXPECT_TRUE(seal.credential.shown);
    EXPECT_FLOAT_EQ(seal.condition_block_height, 295);
    EXPECT_NE(seal.credential.text.find("（0/1）"), std::string::npos);
    set_sect_stage(host.state(), 1);
    RankDialogView plain = build_sect_rank_view(host);
    EXPECT_FALSE(plain.credential.shown);
    // Without the seal condition the block is 101 lower, 194 against 295.
    EXPECT_FLOAT_EQ(plain.condition_block_height, 194);
    EXPECT_EQ(plain.current.stars, 2);
    EXPECT_NE(plain.reputation.text.find("宗门声望0/"), std::string::npos);
    auto stars = rank_star_positions(3, 200);
    // Three stars of 31 with gaps of 3 are 93 + 6 = 99 wide, so in 200 the first starts at 50.5
    // and each next one 34 further on.
    EXPECT_FLOAT_EQ(stars[0].x, (200 - (93 + 6)) / 2.0f);
    EXPECT_FLOAT_EQ(stars[1].x - stars[0].x, 34);

    // The line under the previews names what the next stage changes.
    EXPECT_EQ(sect_rank_change_text(top.current, top.next), "宗门已至最高品");
    EXPECT_EQ(sect_rank_change_text(plain.current, plain.next), "升至3星，门人上限6→7");
    EXPECT_EQ(sect_rank_change_text(seal.current, seal.next), "晋阶为灵脉初稳，门人上限9→11");
}

TEST(SectDialogs, UnlockNoticeShowsOnlyGrantedReputation) {
    auto tags = department_unlock_tag_positions(3, 560);
    // Three tags of 150 with gaps of 16 take 482 of the 560, so the first starts at 39 and the
    // step is 166.
    EXPECT_FLOAT_EQ(tags[0].x, (560 - 450 - 32) / 2.0f);
    EXPECT_FLOAT_EQ(tags[2].x - tags[1].x, 166);
    EXPECT_EQ(department_unlock_tag_name(1), "Tag01");
    EXPECT_EQ(department_unlock_power_text(3, true), "+30");
    EXPECT_EQ(department_unlock_power_text(2, false), "+0");  // opening halls grants nothing
}

TEST(SectDialogs, DeathNoticeBody) {
    // The state's date differs from the date of death on purpose: the text must give year 8, month
    // 2 from the person's record.
    Dict state{{"year", 9}, {"month", 4}};
    EXPECT_EQ(lifespan_death_body(
                  Dict{{"name", "林青"}, {"deceased_year", 8}, {"deceased_month", 2}}, state),
              "林青寿元已尽，于修仙历8年2月圆寂。\n其修为、属性与生平停留在此刻。");
    EXPECT_EQ(lifespan_death_body(Dict(), state).substr(0, 9), "该门人");
}
