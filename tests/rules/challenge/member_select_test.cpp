/*
 * Checks the rules behind a member picker as plain functions: sorting, paging and a selection with
 * a seat limit. A selection is a list of registry numbers in the order picked, and each change
 * returns a new list.
 */
#include <gtest/gtest.h>

#include "challenge/member_select_rules.h"

using namespace veltmar;
using namespace veltmar::challenge;

namespace {
// Ten people get powers 0, 2, 4, 1, 3 and the same again, so each score occurs twice and the tie
// rule is exercised.
Array select_roster(int n) {
    Array out;
    for (int i = 0; i < n; ++i)
        out.push_back(Dict{{"registry_no", i + 2}, {"name", "门人"}, {"power", (i * 7) % 5}});
    return out;
}
int64_t power(const Dict& p) {
    return p.get_int("power", 0);
}
}  // namespace

TEST(MemberSelect, SortPagesAndLimits) {
    EXPECT_EQ(normalized_sort_mode("realm"), "realm");
    EXPECT_EQ(normalized_sort_mode("charm"), "power");
    Array people = select_roster(10);
    // With power 99 this person would lead the list; being deceased, they are left out.
    people.push_back(Dict{{"registry_no", 40}, {"power", 99}, {"deceased", true}});
    Array sorted = sorted_members(people, power);
    ASSERT_EQ(sorted.size(), 10u);
    EXPECT_EQ(sorted[0].as_dict().get_int("power", 0), 4);
    // Equal scores keep the lower registry number first.
    for (size_t i = 1; i < sorted.size(); ++i) {
        Dict a = sorted[i - 1].as_dict(), b = sorted[i].as_dict();
        if (a.get_int("power", 0) == b.get_int("power", 0)) {
            EXPECT_LT(a.get_int("registry_no", 0), b.get_int("registry_no", 0));
        }
    }
    // An empty list still has one page. Pages count from zero but are shown from one, so page 5 of
    // two clamps to 1.
    EXPECT_EQ(member_page_count(0), 1);
    EXPECT_EQ(member_page_count(10), 2);
    EXPECT_EQ(clamp_member_page(5, 10), 1);
    EXPECT_EQ(page_text(0, 1), "1/1");

    // A three-seat limit: a fourth press changes nothing; a smaller limit trims from the end.
    std::vector<int64_t> s;
    for (int64_t no : {2, 3, 4, 5}) s = toggled_selection(s, no, 3);
    EXPECT_EQ(s, (std::vector<int64_t>{2, 3, 4}));
    EXPECT_EQ(selected_count_text(static_cast<int64_t>(s.size()), 3), "已选 3/3");
    // Pressing a chosen member removes them even when the seats are full.
    s = toggled_selection(s, 3, 3);
    EXPECT_EQ(s, (std::vector<int64_t>{2, 4}));
    EXPECT_EQ(trimmed_selection({2, 3, 4}, 2), (std::vector<int64_t>{2, 3}));
    EXPECT_EQ(recommended_selection(sorted, 3).size(), 3u);
    EXPECT_EQ(recommended_selection(sorted, 3)[0], sorted[0].as_dict().get_int("registry_no", 0));
}
