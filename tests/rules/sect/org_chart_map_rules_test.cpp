/*
 * Checks how a SectRoster becomes a drawable chart of cards, connecting bars and bows, down to
 * exact coordinates. The ChartTest cases fill the fixture's roster and call
 * build_member_chain_layout, which reads the roster and also writes to it by padding guard seats
 * and rewriting guard posts. Who gets a card depends on the recruited count, so several cases
 * first raise it with slots that draw nothing, then look cards up by registry number. The
 * connector helpers are tested apart, without a roster.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "sect/org_chart_map_rules.h"
#include "sect/org_chart_rules.h"

using namespace veltmar;
using namespace veltmar::sect;

namespace {

// The post is only the stored member_post. The layout may show another: number 10 is stored as
// "外门弟子" and drawn as "外务堂弟子".
Dict person(int64_t no, const char* post = "外门弟子") {
    return Dict{{"registry_no", no}, {"name", "门人"}, {"member_post", post}, {"gender", "男"}};
}

class ChartTest : public ::testing::Test {
  protected:
    SectRoster roster;
    MapCardGeometry card;  // 325 x 299, no inset

    void SetUp() override {
        roster.state = Dict{{"year", 1}, {"month", 1}, {"day", 1}};
        // Number 1 is how tests find the leader's card, and card_of returns the first match, so
        // other records need other numbers.
        roster.leader = person(1, "掌门");
    }
    // Recorded expelled chain slots count as recruited members without drawing anything.
    void recruited_padding(int n) {
        // The new list replaces the old one, so calls do not add up: 18 and then 19 leaves 19
        // slots, not 37.
        Array slots;
        for (int i = 0; i < n; ++i) slots.push_back(Dict{{"kind", "chain"}, {"department", "无"}});
        roster.state.set("expelled_slots", slots);
    }
    // The pointer leads into chart.cards, so it is valid only while that chart lives. nullptr is a
    // real answer: the closed guard seat is checked by it.
    const ChartCard* card_of(const ChartLayout& chart, int64_t no) {
        for (const auto& c : chart.cards)
            if (c.person.get_int("registry_no") == no) return &c;
        return nullptr;
    }
    // chart.bows also holds hidden bows, so this can be less than bows.size(), as with 2 of 3 in
    // the split test.
    int visible_bows(const ChartLayout& chart) {
        return static_cast<int>(std::count_if(chart.bows.begin(), chart.bows.end(),
                                              [](const ChartBow& b) { return b.visible; }));
    }
};

TEST_F(ChartTest, NewSectShowsTheLeaderAloneCentred) {
    ChartLayout chart = build_member_chain_layout(roster, card);
    ASSERT_EQ(chart.cards.size(), 1u);
    // One card is centred in a width of 750: (750 - 325) / 2 = 212.5. The content ends at the
    // card's bottom edge, 24 + 299 = 323, with no margin.
    EXPECT_EQ(chart.cards[0].slot, Vector2(212.5f, 24.0f));
    EXPECT_EQ(chart.cards[0].post, "掌门");
    EXPECT_FLOAT_EQ(chart.content_height, 323.0f);
    EXPECT_TRUE(chart.bars.empty());
    EXPECT_EQ(roster.leader_guards.size(), 6u);  // padded
}

TEST_F(ChartTest, WithoutAHallMembersHangInOneCentreColumnAndVacanciesCloseUp) {
    roster.members.push_back(person(2));
    roster.members.push_back(Dict{{"vacant", true}});
    // Two members: no hall opens below three recruits.
    ChartLayout one = build_member_chain_layout(roster, card);
    ASSERT_EQ(one.cards.size(), 2u);
    EXPECT_EQ(one.cards[1].slot, Vector2(212.5f, 455.0f));
    ASSERT_EQ(one.bars.size(), 1u);
    // The bar is 8 wide and centred on the card, 212.5 + 162.5 - 4 = 371. It runs from the
    // leader's bottom edge at 323 to the member's top at 455.
    EXPECT_EQ(one.bars[0], Rect2(371, 323, 8, 132));
    EXPECT_FLOAT_EQ(one.content_height, 455.0f + 299.0f);
}

TEST_F(ChartTest, HallWithoutLeaderStartsItsFirstMemberInTheHallSlot) {
    for (int i = 0; i < 3; ++i) roster.members.push_back(person(10 + i));
    roster.members.insert(1, Dict{{"vacant", true}});  // a plain vacancy takes no row
    ChartLayout chart = build_member_chain_layout(roster, card);
    ASSERT_EQ(chart.cards.size(), 4u);
    EXPECT_EQ(card_of(chart, 1)->slot, Vector2(212.5f, 24.0f));
    EXPECT_EQ(card_of(chart, 10)->slot, Vector2(212.5f, 455.0f));
    // Rows repeat every 380, a card of 299 plus a gap of 81. If the vacancy took a row, number 11
    // would land at 1215.
    EXPECT_EQ(card_of(chart, 11)->slot, Vector2(212.5f, 835.0f));
    EXPECT_EQ(card_of(chart, 12)->slot, Vector2(212.5f, 1215.0f));
    EXPECT_EQ(card_of(chart, 10)->post, "外务堂弟子");
    // Leader to hall (straight), then two chain links.
    ASSERT_EQ(chart.bars.size(), 3u);
    EXPECT_EQ(chart.bars[0], Rect2(371, 323, 8, 132));
    EXPECT_EQ(chart.bars[1], Rect2(371, 754, 8, 81));
    EXPECT_FLOAT_EQ(chart.content_height, 1215.0f + 299.0f);
}

TEST_F(ChartTest, SevenRootHallsMakeAWideRowStartingAt112) {
    recruited_padding(120);
    int64_t no = 100;
    for (const char* hall : {"长老殿", "执法堂", "传法堂", "事务堂", "外务堂", "内务堂", "藏经阁"})
        set_department_leader_member(roster, hall, person(no++, "执事"));
    ChartLayout chart = build_member_chain_layout(roster, card);
    // Seven cards and six gaps are 7 * 325 + 6 * 86 = 2791 wide. Starting at 112, their middle is
    // 1507.5, and the leader is centred there: 1507.5 - 162.5 = 1345.
    EXPECT_EQ(card_of(chart, 1)->slot, Vector2(1345.0f, 24.0f));
    EXPECT_EQ(card_of(chart, 100)->slot.x, 112.0f);
    EXPECT_EQ(card_of(chart, 106)->slot.x, 112.0f + 6 * (325.0f + 86.0f));
    EXPECT_EQ(chart.cards.size(), 8u);
}

TEST_F(ChartTest, GuardSeatsOpenAtTwentyRecruitsBesideTheLeadersRealSlot) {
    recruited_padding(18);
    roster.leader_guards = Array{person(50, "掌门护法")};
    // 18 padding + the guard = 19: no seat yet.
    ChartLayout closed = build_member_chain_layout(roster, card);
    EXPECT_EQ(card_of(closed, 50), nullptr);
    // The stored post "掌门护法" was rewritten by the layout although the seat is closed and has no
    // card.
    EXPECT_EQ(roster.leader_guards.get_dict(0).get_string("post"), "宗门亲传");

    recruited_padding(19);
    ChartLayout open = build_member_chain_layout(roster, card);
    const ChartCard* guard = card_of(open, 50);
    ASSERT_NE(guard, nullptr);
    // Seat 0 is the outermost on the left, two steps of 280 beyond the place 210 away from the
    // leader, which gives x = -882.5.
    EXPECT_EQ(guard->slot, Vector2(212.5f - 210 - 325 - 2 * 280, 24.0f));
    EXPECT_EQ(guard->post, "宗门亲传");
    // The focus point of a seat uses the leader at y 24, not 80.
    EXPECT_EQ(leader_guard_slot_position(roster, card, 3), Vector2(212.5f + 325 + 210, 24.0f));
    // Connector at mid-card height from the leader's left edge to the slot's right edge.
    Rect2 expected;
    ASSERT_TRUE(connector_segment_rect({212.5f, 173.5f}, {guard->slot.x + 325, 173.5f}, expected));
    EXPECT_NE(std::find(open.bars.begin(), open.bars.end(), expected), open.bars.end());
}

TEST_F(ChartTest, SplitBranchesPutElbowsWithBowsOnlyWhereALineContinuesDown) {
    recruited_padding(20);
    set_department_leader_member(roster, "外务堂", person(2, "外务堂护法"));
    mark_department_split(roster, "外务堂");
    set_department_leader_member(roster, "山门院", person(3, "山门院执事"));
    set_department_leader_member(roster, "会盟阁", person(4, "会盟阁执事"));
    ChartLayout two = build_member_chain_layout(roster, card);
    Vector2 hall = card_of(two, 2)->slot;
    float left_x = card_of(two, 3)->slot.x, right_x = card_of(two, 4)->slot.x;
    EXPECT_FLOAT_EQ(card_of(two, 3)->slot.y, hall.y + 299 + 230);
    // Total 2w + 96, centred under the parent.
    EXPECT_FLOAT_EQ((left_x + right_x + 325) / 2.0f, hall.x + 162.5f);
    EXPECT_FLOAT_EQ(right_x - left_x, 325.0f + 96.0f);
    EXPECT_EQ(two.bows.size(), 3u);   // junction + two lower corners
    EXPECT_EQ(visible_bows(two), 2);  // the junction bow is hidden

    // 游历堂 stands between 山门院 and 会盟阁 in the tree, so number 5 takes the middle although it was
    // seated last. A third child also narrows the gap from 96 to 72.
    set_department_leader_member(roster, "游历堂", person(5, "游历堂执事"));
    ChartLayout three = build_member_chain_layout(roster, card);
    EXPECT_FLOAT_EQ(card_of(three, 5)->slot.x, card_of(three, 2)->slot.x);  // middle straight down
    EXPECT_FLOAT_EQ(card_of(three, 4)->slot.x - card_of(three, 5)->slot.x, 325.0f + 72.0f);
    EXPECT_EQ(visible_bows(three), 3);  // the junction stays over the straight line
}

TEST_F(ChartTest, HiddenHallsAndExpelledLeaderSeats) {
    recruited_padding(20);
    mark_department_split(roster, "外务堂");
    // A split hall whose children hold nobody draws no branch and is one card wide.
    EXPECT_FLOAT_EQ(department_tree_width(roster, "外务堂", 325), 325.0f);
    EXPECT_FALSE(department_tree_has_visible_person(roster, "外务堂"));
    Array slots = roster.state.get_array("expelled_slots");
    // slots shares its storage with the list in roster.state, so this push reaches the roster
    // without a set.
    slots.push_back(Dict{{"kind", "leader"}, {"department", "执法堂"}});
    ChartLayout chart = build_member_chain_layout(roster, card);
    ASSERT_EQ(chart.cards.size(), 2u);
    EXPECT_EQ(chart.cards[1].kind, ChartCardKind::ExpelledSeat);
    EXPECT_EQ(chart.cards[1].department, "执法堂");
}

TEST(ChartConnectors, PrimitivesSkipEmptyShapes) {
    Rect2 r;
    EXPECT_FALSE(connector_segment_rect({5, 5}, {5.05f, 5}, r));
    EXPECT_FALSE(chain_connector_rect(10, 10, 0, r));
    ASSERT_TRUE(connector_segment_rect({10, 20}, {10, 60}, r));
    // The segment reaches 4 past both ends, from 16 to 64 for points at 20 and 60, so two segments
    // meeting at a corner overlap there.
    EXPECT_EQ(r, Rect2(6, 16, 8, 48));
    // The drawn line is 5 thick and centred across the 8 of the bar, (8 - 5) / 2 = 1.5. The length
    // stays as it is.
    EXPECT_EQ(connector_line_rect(r), Rect2(7.5f, 16, 5, 48));
    EXPECT_EQ(connector_line_rect(Rect2(0, 0, 40, 8)), Rect2(0, 1.5f, 40, 5));
    // The key counts in tenths, so points that differ by less, such as x 12.34 and 12.31, can
    // share one key.
    EXPECT_EQ(connector_bow_key({12.34f, 5}), "bow_123_50");
    EXPECT_FLOAT_EQ(connector_layer_height(0), 1004.0f);
    EXPECT_FLOAT_EQ(connector_layer_height(1000), 1600.0f);
    EXPECT_EQ(leader_guard_unlock_count(9), 200);
}

}  // namespace
