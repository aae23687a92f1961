// The month-based feature unlocks: the table, the month count, the questions entries ask,
// the lock tip's throttle and what holds world time.

#include "tasks/feature_unlock_rules.h"

#include <gtest/gtest.h>

#include <set>

#include "shell/feature_unlock_service.h"
#include "shell/game_state_rules.h"
#include "shell/host.h"
#include "shell/host_persistence.h"
#include "tasks/tasks_module.h"

namespace veltmar::tasks {
namespace {

// Years count from 0 and months from 1, so the month count is year * 12 + month - 1: at(3, 10)
// gives 36 + 9 = 45.
Dict at(int64_t year, int64_t month) {
    return Dict{{"year", year}, {"month", month}};
}

// Rows are compared by position, so their order is part of the rule: due features are presented in
// table order, which is also the order of their months.
TEST(FeatureUnlockTable, EveryRowAsTheGameOpensIt) {
    struct Expected {
        const char* id;
        const char* title;
        const char* path;
        const char* column;
        int64_t month;
    } expected[] = {
        {"formation", "阵法", "FormationShortcutButton", "left", 3},
        {"warehouse", "宝库", "BottomTabs/WarehouseButton", "bottom", 6},
        {"challenge", "挑战", "BottomTabs/FightButton", "bottom", 9},
        {"market", "坊市", "BottomTabs/TrainButton", "bottom", 12},
        {"sect", "宗门", "BottomTabs/SectButton", "bottom", 15},
        {"welfare", "每日福利", "WelfareButton", "right", 18},
        {"sign_in", "7天签到", "SignInButton", "right", 21},
        {"blessing", "仙门赐福", "ImmortalBlessingButton", "right", 24},
        {"construction", "宗门建设", "SpiritVeinShortcutButton", "left", 27},
        {"settings", "寻缘设置", "YunyouShortcutButton", "left", 30},
        {"batch", "一键突破", "BatchBreakthroughShortcutButton", "left", 36},
        {"relic_collection", "藏珍录", "RelicCollectionButton", "left", 39},
        {"yunyou", "云游寻珍", "YunyouTreasureButton", "left", 42},
        {"tianji", "天机榜", "TianjiButton", "right", 45},
        {"daoyou_gifts", "道友厚礼", "DaoyouGiftsButton", "right", 48},
    };
    const std::vector<FeatureRow>& rows = feature_rows();
    ASSERT_EQ(rows.size(), std::size(expected));
    for (size_t i = 0; i < rows.size(); ++i) {
        const FeatureRow& r = rows[i];
        EXPECT_EQ(r.id, expected[i].id);
        EXPECT_EQ(r.title, expected[i].title) << r.id;
        EXPECT_EQ(r.path, expected[i].path) << r.id;
        EXPECT_EQ(r.column, expected[i].column) << r.id;
        EXPECT_EQ(r.unlock_month, expected[i].month) << r.id;
        EXPECT_FALSE(r.icon.empty()) << r.id;
        // Two lines, each a sentence of its own.
        size_t br = r.description.find('\n');
        // A missing break has to end the test here: npos + 1 wraps to 0, and the checks on br
        // below would then judge the wrong place.
        ASSERT_NE(br, std::string::npos) << r.id;
        EXPECT_GT(br, 0u) << r.id;
        EXPECT_LT(br + 1, r.description.size()) << r.id;
        EXPECT_EQ(r.description.find('\n', br + 1), std::string::npos) << r.id;
    }
    EXPECT_EQ(rows[0].description,
              "在这里查看阵法，学习后可配置门人、升级阵法。\n任务赠送完整聚气阵；宝库开放后，"
              "使用物品学习。");
    EXPECT_EQ(all_feature_ids().size(), 15u);
}

TEST(FeatureUnlockRules, ANewGameHasEverythingLockedAndTimeRunning) {
    // Three ways to be at the start. at(0, 0) would work out to -1, so the count stops at 0, and a
    // state without a calendar reads as 0 too.
    for (Dict state : {at(0, 1), at(0, 0), Dict()}) {
        EXPECT_EQ(feature_months(state), 0);
        for (const FeatureRow& r : feature_rows()) {
            EXPECT_FALSE(feature_unlocked(state, r.id)) << r.id;
            EXPECT_FALSE(feature_path_unlocked(state, r.path)) << r.id;
        }
        EXPECT_FALSE(FeatureUnlockFlow().blocks_time(at(0, 1)));
    }
    EXPECT_EQ(feature_wait_text(at(0, 1), "TianjiButton"), "再修行45个月开放");
    EXPECT_EQ(feature_months(at(3, 10)), 45);
}

// feature_unlocked and guard already pass once the month is reached, while the feature's path
// opens only when it is marked as seen. Between the two the feature is due and holds world time.
TEST(FeatureUnlockRules, AReachedMonthIsDueUntilPresented) {
    Dict state = at(0, 4);  // month count 3
    FeatureUnlockFlow flow;
    // A leftover text shows that guard clears the tip when it lets the caller through.
    std::string tip = "unset";
    EXPECT_TRUE(feature_unlocked(state, "formation"));
    EXPECT_TRUE(flow.guard(state, "formation", 0, tip));
    EXPECT_TRUE(tip.empty());
    EXPECT_FALSE(feature_path_unlocked(state, "FormationShortcutButton"));
    EXPECT_EQ(feature_wait_text(state, "FormationShortcutButton"), "新功能即将开放");
    EXPECT_EQ(feature_wait_text(state, "BottomTabs/WarehouseButton"), "再修行3个月开放");
    EXPECT_TRUE(flow.blocks_time(state));
    ASSERT_NE(first_due_feature(state), nullptr);
    EXPECT_EQ(first_due_feature(state)->id, "formation");

    mark_feature_seen(state, "formation");
    // Marking twice leaves one entry, so a repeated presentation does not grow the saved list.
    mark_feature_seen(state, "formation");
    EXPECT_EQ(state.get_array(FEATURE_UNLOCK_SEEN_KEY).size(), 1u);
    EXPECT_TRUE(feature_path_unlocked(state, "FormationShortcutButton"));
    EXPECT_FALSE(flow.blocks_time(state));
    EXPECT_EQ(first_due_feature(state), nullptr);

    // A presentation under way holds time by itself, and a reset forgets it.
    flow.presenting = true;
    EXPECT_TRUE(flow.blocks_time(state));
    flow.reset_progress();
    EXPECT_FALSE(flow.presenting);
    EXPECT_FALSE(flow.blocks_time(state));
}

TEST(FeatureUnlockRules, AnOldSaveWithoutTheListPresentsAllFifteenInTurn) {
    Dict state = at(4, 1);  // month count 48
    FeatureUnlockFlow flow;
    std::vector<std::string> order;
    // The loop ends because marking a feature takes it off the due list. A count of 48 reaches the
    // last row's month, so all fifteen are due from the start.
    while (const FeatureRow* due = first_due_feature(state)) {
        EXPECT_TRUE(flow.blocks_time(state)) << "before " << due->id;
        order.push_back(due->id);
        mark_feature_seen(state, due->id);
    }
    std::vector<std::string> ids;
    for (const Value& v : all_feature_ids()) ids.push_back(v.str());
    EXPECT_EQ(order, ids);
    EXPECT_FALSE(flow.blocks_time(state));
}

// A name outside the table counts as open, so an entry without a rule is not locked by it. If such
// a path is asked for its wait text, it gets a general one without a number of months.
TEST(FeatureUnlockRules, NamesOfNoFeatureAreOpenAndChangeNothing) {
    Dict state = at(0, 1);
    FeatureUnlockFlow flow;
    std::string tip;
    EXPECT_TRUE(feature_unlocked(state, "no_such_feature"));
    EXPECT_TRUE(flow.guard(state, "no_such_feature", 0, tip));
    EXPECT_TRUE(tip.empty());
    EXPECT_TRUE(feature_path_unlocked(state, "BottomTabs/XunyuanButton"));
    EXPECT_TRUE(feature_path_unlocked(state, "RankButton"));
    EXPECT_TRUE(feature_path_unlocked(state, ""));
    EXPECT_EQ(feature_wait_text(state, "RankButton"), "继续修行待开放");
    // A stranger in the presented list opens nothing and holds nothing.
    state.set(FEATURE_UNLOCK_SEEN_KEY, Array{Value("no_such_feature"), Value(7)});
    EXPECT_FALSE(feature_unlocked(state, "formation"));
    EXPECT_FALSE(flow.blocks_time(state));
    // A list of the wrong kind reads as empty and is replaced by the first presentation.
    state.set(FEATURE_UNLOCK_SEEN_KEY, "formation");
    EXPECT_FALSE(feature_unlocked(state, "formation"));
    mark_feature_seen(state, "formation");
    // The month count is still 0 here, short of the 3 the formation needs: being marked as seen is
    // enough to open its path.
    EXPECT_TRUE(feature_path_unlocked(state, "FormationShortcutButton"));
}

// Times are in milliseconds. The refusal at 11,899 is silent and does not restart the spell begun
// at 10,000, or the call at 11,900 would be silent as well. Exactly 1,900 ms is long enough to
// speak again.
TEST(FeatureUnlockRules, TheLockTipSpeaksOncePerFeatureInEachSpell) {
    Dict state = at(0, 1);
    FeatureUnlockFlow flow;
    std::string tip;
    EXPECT_FALSE(flow.guard(state, "formation", 10'000, tip));
    EXPECT_EQ(tip, "阵法功能于3个月后解锁");
    EXPECT_FALSE(flow.guard(state, "formation", 10'000 + 1899, tip));
    EXPECT_TRUE(tip.empty()) << "refused, silently, inside 1.9 s";
    // Another feature has a throttle of its own.
    EXPECT_FALSE(flow.guard(state, "tianji", 10'500, tip));
    EXPECT_EQ(tip, "天机榜功能于45个月后解锁");
    EXPECT_FALSE(flow.guard(state, "formation", 10'000 + 1900, tip));
    EXPECT_EQ(tip, "阵法功能于3个月后解锁");
    // The months left follow the calendar.
    state.set("month", 3);
    // Month 3 is a count of 2, and 6 - 2 leaves 4.
    EXPECT_FALSE(flow.guard(state, "warehouse", 20'000, tip));
    EXPECT_EQ(tip, "宝库功能于4个月后解锁");
    flow.reset_progress();
    // Only 1 ms has passed since the last tip at 11,900, so without the reset this call would
    // refuse without a text.
    EXPECT_FALSE(flow.guard(state, "formation", 10'000 + 1901, tip));
    EXPECT_FALSE(tip.empty()) << "a reset forgets the throttle";
}

TEST(FeatureUnlockRules, ADueFeatureHoldsTheCalendarOfTheHost) {
    Host host;
    host.roster.state = shell::fresh_host_state(host);
    host.rng.seed(5);
    shell::roll_host_leader(host);
    host.roster.state.set("month", 3);
    // 9.9 + 0.2 passes the 10 s of a month. Nothing is due at a count of 2, so the clock may run;
    // the turn itself brings the count to 3 and makes the formation due.
    host.month_timer = 9.9;
    ASSERT_TRUE(shell::advance_world_clock(host, 0.2)) << "month count 2: nothing due yet";
    EXPECT_EQ(host.roster.state.get_int("month"), 4);
    auto* unlocks = host.features.service<shell::FeatureUnlockService>();
    ASSERT_NE(unlocks, nullptr);
    EXPECT_TRUE(unlocks->blocks_time());
    // The timer goes back to the value that turned the month a moment ago, so the refusal comes
    // from the due feature and not from a lack of time.
    host.month_timer = 9.9;
    EXPECT_FALSE(shell::advance_world_clock(host, 0.2)) << "the formation waits for its page";
    EXPECT_EQ(host.roster.state.get_int("month"), 4);
    mark_feature_seen(host.roster.state, "formation");
    EXPECT_FALSE(unlocks->blocks_time());
    EXPECT_TRUE(unlocks->path_unlocked("FormationShortcutButton"));
    // A load (or a new game, or a restart) abandons a presentation under way.
    tasks_fields(host).unlocks.flow.presenting = true;
    EXPECT_TRUE(unlocks->blocks_time());
    // The reset clears the flow and leaves the seen list in the state alone; a lost mark would
    // make the formation due and hold time again.
    shell::reset_progress_calculation_caches(host);
    EXPECT_FALSE(unlocks->presenting());
    EXPECT_FALSE(unlocks->blocks_time());
}

}  // namespace
}  // namespace veltmar::tasks
