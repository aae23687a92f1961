/*
 * Checks what the facility screens show and how their actions commit: number and time texts, the
 * redraw fingerprint, the save transaction, and the views for brewing, refinement, construction
 * and pills. Rules report a refusal as a text and success as an empty string, and the transaction
 * and the status line both build on that convention. The transaction tests run on a full host with
 * a real save store that can be removed midway. The others mostly build a bare state Dict, move it
 * forward step by step and read the resulting view after each step.
 */
#include <gtest/gtest.h>

#include "../shell/shell_test_support.h"
#include "facilities/facility_module.h"
#include "facilities/facility_rules.h"
#include "facilities/facility_screen_rules.h"
#include "facilities/sect_facility_rules.h"
#include "facility_test_support.h"
#include "people/recruit_rules.h"
#include "sect/roster_rules.h"
#include "shell/authenticated_save.h"
#include "shell/host.h"
#include "shell/host_persistence.h"

using namespace veltmar;
using namespace veltmar::facilities;
using namespace veltmar::facilities::testing;

namespace {

TEST(FacilityScreenTexts, NumbersAndTimesReadAsThePavilionsShowThem) {
    struct Case {
        int64_t value;
        const char* count;
    };
    // A larger unit is used only if one decimal is enough. 123450000 would be 1.2345亿, so it drops
    // to 12345万; 12345 would be 1.2345万, so it stays in plain digits.
    const Case cases[] = {{16000, "1.6万"},     {100000, "10万"},       {1000000, "100万"},
                          {120000000, "1.2亿"}, {123450000, "12345万"}, {12345, "12345"},
                          {1800, "1800"}};
    for (const Case& c : cases) EXPECT_EQ(compact_count(c.value), c.count) << c.value;
    EXPECT_EQ(concise_duration(1800), "30分钟");
    // The largest unit that divides the time exactly is used: 115200 seconds is 32 hours but no
    // whole number of days. Likewise 90 stays in seconds, and 0, which divides by everything,
    // comes out in days.
    EXPECT_EQ(concise_duration(115200), "32小时");
    EXPECT_EQ(concise_duration(230400), "64小时");
    EXPECT_EQ(concise_duration(86400), "1天");
    EXPECT_EQ(concise_duration(90), "90秒");
    EXPECT_EQ(concise_duration(0), "0天");
    EXPECT_EQ(duration_text(0), "0时00分00秒");
    EXPECT_EQ(duration_text(3661), "1时01分01秒");
    EXPECT_EQ(duration_text(230400), "64时00分00秒") << "hours are not capped";
    // A time already past reads as zero, not as a negative clock.
    EXPECT_EQ(duration_text(-5), "0时00分00秒");
    EXPECT_EQ(clock_text(300), "05:00");
    EXPECT_EQ(clock_text(3600), "01:00:00");
    EXPECT_EQ(generic_page_title("auto"), "洞天世界");
    EXPECT_EQ(generic_page_title("refine"), "淬灵阁");
    // An unknown page key falls back to the 丹鼎阁 title.
    EXPECT_EQ(generic_page_title("nothing"), "丹鼎阁");
}

TEST(FacilityScreenTexts, TheFingerprintIgnoresTheClockAlone) {
    Dict state = fresh_state(500);
    ensure(state, FACILITY_T0);
    const int64_t before = facility_fingerprint(state);
    state.get_dict("sect_facilities").set("clock", FACILITY_T0 + 99);
    EXPECT_EQ(facility_fingerprint(state), before) << "an idle second never redraws";
    state.set("funds", 501);
    EXPECT_NE(facility_fingerprint(state), before);
}

// A host whose saves land in a folder of its own, until its store is taken away.
struct ScreenHost {
    Host host;
    int64_t clock = FACILITY_T0;
    shell::testing::TempDir dir;

    ScreenHost() {
        host.persistence.protected_save =
            std::make_unique<shell::AuthenticatedSave>(platform::real_file_system());
        host.save_path = dir.file("autosave.dat");
        // Seeded before the leader and the recruit are rolled, so both come out the same on each
        // run.
        host.seed_generator(7);
        // The lambda holds this, so a ScreenHost must stay where it was built: a copied or moved
        // one would go on reading the clock of the original object.
        facility_fields(host).now_unix = [this] { return clock; };
        shell::roll_host_leader(host);
        shell::found_sect(host, "青云宗", FACILITY_T0);
        Dict p = people::generate_recruit_candidate(&host.people_host);
        p.set("registry_no", 2);
        p.set("lifespan", 100000);
        host.roster.members.push_back(p);
        host.screen_mode = ScreenMode::MAIN;
    }
    // Leaves the host without a store, so the next attempt to save fails and the transaction takes
    // its rollback path.
    void break_saves() { host.persistence.protected_save.reset(); }
};

TEST(FacilityTransaction, AFailedSaveRestoresTheStateAndThePeopleInPlace) {
    ScreenHost sh;
    Host& h = sh.host;
    h.roster.state.set("funds", 1000);
    Dict member = h.roster.members.get_dict(0);  // the very record every holder shares
    sh.break_saves();
    // The action itself succeeds, as its empty string says, so the rollback can only come from the
    // failed save. It changes an old key, adds a new one and touches a person, because each must
    // be undone differently: restoring old values alone would leave stray_key behind.
    TransactionResult r = perform_facility_action(h, [&] {
        h.roster.state.set("funds", 10);
        h.roster.state.set("stray_key", 1);
        member.set("facility_innate", 5);
        return std::string();
    });
    EXPECT_TRUE(r.rolled_back);
    EXPECT_EQ(perform_status(r), SAVE_ROLLBACK_TEXT);
    EXPECT_EQ(h.roster.state.get_int("funds"), 1000);
    EXPECT_FALSE(h.roster.state.has("stray_key"));
    EXPECT_FALSE(member.has("facility_innate")) << "the live record itself is put back";
    // The rollback must refill the existing record, not swap in a saved copy. With a swap, code
    // holding the old handle would keep the undone edit and lose touch with the roster.
    EXPECT_TRUE(h.roster.members.get_dict(0).same(member));
}

TEST(FacilityTransaction, ARefusalIsSavedAndShownAsTheRulesWords) {
    ScreenHost sh;
    // Without options a refusal is still saved; its text then becomes the status unchanged, while
    // an empty one turns into the general done text.
    TransactionResult r = perform_facility_action(sh.host, [] { return std::string("灵石不足"); });
    EXPECT_TRUE(r.saved);
    EXPECT_EQ(perform_status(r), "灵石不足");
    TransactionResult done = perform_facility_action(sh.host, [] { return std::string(); });
    EXPECT_EQ(perform_status(done), ACTION_DONE_TEXT);
    // A refinement refusal does not pay, so nothing is saved; the three paid outcomes are.
    sh.break_saves();
    TransactionOptions refine_saves;
    // The predicate decides from the returned text whether to save. With the store gone a save
    // attempt would roll back, so rolled_back staying false below proves that none was made.
    refine_saves.saves = refinement_paid;
    TransactionResult refused = run_facility_transaction(
        sh.host, [] { return std::string("灵砂不足"); }, refine_saves);
    EXPECT_FALSE(refused.rolled_back);
    EXPECT_EQ(refused.reason, "灵砂不足");
    // A failed refinement has still used up its materials, so both failure texts count as paid, as
    // does the empty string for success.
    for (const char* paid : {"", "淬灵失败", "淬灵失败，装备淬灵等级降低一级"})
        EXPECT_TRUE(refinement_paid(paid)) << paid;
}

TEST(AlchemyQueueView, ABrewReadsWaitingThenCountsDownThenOffersItsClaim) {
    Dict state = fresh_state(100000);
    give(state, "herb", 1, 6);
    ensure(state, FACILITY_T0);
    ASSERT_EQ(enqueue_pill(state, 0, 1, FACILITY_T0), "");
    ASSERT_EQ(enqueue_pill(state, 1, 1, FACILITY_T0), "");
    Array queue = state.get_dict("sect_facilities").get_array("alchemy_queue");
    QueueCardView first = queue_card_view(queue.get_dict(0), FACILITY_T0);
    QueueCardView second = queue_card_view(queue.get_dict(1), FACILITY_T0);
    EXPECT_TRUE(first.brewing);
    EXPECT_EQ(first.status, "炼制中");
    EXPECT_EQ(first.tooltip, "一品 · " + pill(0, 1).name);
    EXPECT_EQ(second.status, "等待中") << "one brew at a time";
    const int64_t end = queue.get_dict(0).get_int("end");
    EXPECT_EQ(first.countdown, clock_text(end - FACILITY_T0));
    // Fifty seconds past the end the countdown holds at zero.
    EXPECT_EQ(queue_card_view(queue.get_dict(0), end + 50).countdown, "00:00");
    // The queue has entries beyond the two brews, and an unused one reads as free.
    EXPECT_EQ(queue_card_view(queue.get_dict(4), FACILITY_T0).status, "空闲");

    // Ticking to exactly the end is enough to finish the first brew, and the same tick starts the
    // second. The queue is read again afterwards so that the views reflect the state as it now
    // stands.
    tick(state, end);
    queue = state.get_dict("sect_facilities").get_array("alchemy_queue");
    EXPECT_TRUE(queue_card_view(queue.get_dict(0), end).ready);
    EXPECT_EQ(queue_card_view(queue.get_dict(0), end).status, "领取");
    EXPECT_TRUE(queue_card_view(queue.get_dict(1), end).brewing) << "the next one starts";
    // The first argument is capped by the second, so 5 becomes 3, but the result never falls below
    // grade 1, even with a cap of 0.
    EXPECT_EQ(alchemy_initial_grade(5, 3), 3);
    EXPECT_EQ(alchemy_initial_grade(0, 0), 1);
}

TEST(RefinementStart, TheFirstReasonThatHoldsIsShown) {
    // Starts with no funds and no sand, so several refusals hold at once. Each step below removes
    // just the one being shown, which exposes the next and pins the order of the checks.
    Dict state = fresh_state(0);
    ensure(state, FACILITY_T0);
    Dict p = person(2);
    EXPECT_EQ(refinement_validation_reason(state, Dict(), "artifact"), "请选择角色");
    EXPECT_EQ(refinement_validation_reason(state, p, "artifact"), "请选择已有装备");
    Dict item{{"kind", "artifact"}, {"name", "青锋剑"}};
    Dict seed{{"kind", "heart_mirror"}, {"name", "道种"}};
    // Both pieces are worn, so the heart_mirror refusal below is about the locked slot and not a
    // missing item.
    p.set("equipment", Array{Value(item), Value(seed)});
    p.set("facility_highest_realm", 1);
    EXPECT_EQ(refinement_validation_reason(state, p, "heart_mirror"), "装备部位尚未解锁");
    // Smith tier 1 and a first realm cap the stars at 5, before anything else is asked.
    p.set("facility_refinement", Dict{{"artifact", 5}});
    EXPECT_EQ(refinement_validation_reason(state, p, "artifact"), "已达锻台或角色境界的淬灵上限");
    p.set("facility_refinement", Dict());
    EXPECT_EQ(refinement_validation_reason(state, p, "artifact"), "灵砂不足");
    give(state, "sand", sand_tier(1), 1);
    EXPECT_EQ(refinement_validation_reason(state, p, "artifact"), "灵石不足");
    // Funds equal to the price are enough, and the empty result means that refinement may start.
    state.set("funds", refine_gold(1));
    EXPECT_EQ(refinement_validation_reason(state, p, "artifact"), "");
}

TEST(ConstructionCards, ACardTellsItsLevelActionAndWhetherTheFundsCoverIt) {
    Dict state = fresh_state(0);
    ensure_facilities(state);
    const Dict first = facility_definitions().front();
    ConstructionCardView v = construction_card_view(state, first);
    EXPECT_EQ(v.level, 0);
    EXPECT_EQ(v.action_label, "激活");
    EXPECT_EQ(v.action_texture, "facility_activate");
    EXPECT_EQ(v.level_value, "lv.0");
    EXPECT_FALSE(v.affordable);
    // Having exactly the price counts as affordable.
    state.set("funds", v.cost);
    EXPECT_TRUE(construction_card_view(state, first).affordable);
    // Level 100 is the top: the label changes and the cost falls to 0, matching the upgrade price
    // rule at that level.
    state.get_dict("facilities").set(first.get_string("id"), 100);
    v = construction_card_view(state, first);
    EXPECT_TRUE(v.maxed);
    EXPECT_EQ(v.action_label, "满级");
    EXPECT_EQ(v.cost, 0);
    // 传法堂 is the fourth hall shown, 藏经阁 the seventh.
    EXPECT_EQ(facility_icon_number(3, 0), 4);
    EXPECT_EQ(facility_icon_number(6, 4), 10);
    EXPECT_EQ(facility_icon_number(0, 2), 3);
    EXPECT_EQ(facility_icon_number(1, 2), 8);
}

// The flag selects the wording with the bottle count; without it the count is left out. An empty
// name becomes 角色, and a refusal replaces the whole sentence.
TEST(PillConsumerTip, OneOrAllAndTheRefusalAsItStands) {
    EXPECT_EQ(pill_consumer_tip("林青", 1, "启悟丹", false, ""), "林青服用了启悟丹");
    EXPECT_EQ(pill_consumer_tip("林青", 3, "启悟丹", true, ""), "林青服用3瓶启悟丹");
    EXPECT_EQ(pill_consumer_tip("", 1, "启悟丹", false, ""), "角色服用了启悟丹");
    EXPECT_EQ(pill_consumer_tip("林青", 0, "启悟丹", false, "丹药不足"), "丹药不足");
}

}  // namespace
