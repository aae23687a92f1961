/*
 * Runs the facility rules through a complete Host, where the other facility tests call them on a
 * plain state. FacilityHost founds a sect with a clock that the test moves by hand, and the tests
 * then drive the month advance, the frame tick, saving and loading. Two measures of time run side
 * by side: the unix clock finishes caves and pills, while month_timer, from 0 to 10, decides how
 * much cave credit a resident earns. Credit must be checkpointed before a cave changes level or
 * the month advances, and the long run keeps that order.
 */
#include <gtest/gtest.h>

#include <set>

#include "../shell/shell_test_support.h"
#include "facilities/facility_module.h"
#include "facilities/sect_facility_rules.h"
#include "facilities/spirit_product_rules.h"
#include "facility_test_support.h"
#include "people/income_rules.h"
#include "people/recruit_rules.h"
#include "sect/monthly_advance_rules.h"
#include "sect/roster_rules.h"
#include "shell/authenticated_save.h"
#include "shell/host.h"
#include "shell/host_persistence.h"

using namespace veltmar;
using namespace veltmar::facilities;
using namespace veltmar::facilities::testing;

namespace {

// Not to be copied or moved: the clock callback holds this, so it would go on reading the old
// object.
struct FacilityHost {
    Host host;
    int64_t clock = FACILITY_T0;
    shell::testing::TempDir dir;

    explicit FacilityHost(int members) {
        host.persistence.protected_save =
            std::make_unique<shell::AuthenticatedSave>(platform::real_file_system());
        host.save_path = dir.file("autosave.dat");
        // The generator is seeded before the leader and the recruits are rolled, so the same
        // people appear in each run.
        host.seed_generator(99);
        facility_fields(host).now_unix = [this] { return clock; };
        shell::roll_host_leader(host);
        shell::found_sect(host, "青云宗", FACILITY_T0);
        for (int i = 0; i < members; ++i) {
            Dict p = people::generate_recruit_candidate(&host.people_host);
            // Recruits are numbered from 2 upwards. The number is what a cave seat stores as text,
            // so it must be unique within the roster.
            p.set("registry_no", i + 2);
            // Long enough to outlast the 1200-month run, so that old age does not empty the roster
            // halfway.
            p.set("lifespan", 100000);
            host.roster.members.push_back(p);
        }
        host.screen_mode = ScreenMode::MAIN;
    }
    Array roster() { return sect::get_roster(host.roster); }
    Dict member(int i) { return host.roster.members.get_dict(i); }
};

// Returns a handle to the cave inside the state, not a copy, so it shows the level as it stands at
// the time of the call.
Dict cave(Dict& state, int i) {
    return state.get_dict("sect_facilities").get_array("caves").get_dict(i);
}

}  // namespace

TEST(FacilityModule, TheMonthCreditsTheCaveAndPaysTheProducts) {
    FacilityHost fh(3);
    Host& h = fh.host;
    sync_facility_roster(h);
    const std::string id = registry_text(fh.member(0));
    // Sitting down at month second 0.0 makes the whole month count. From second 4, six of the ten
    // seconds would be credited.
    ASSERT_EQ(assign(h.roster.state, fh.roster(), 0.0, 0, id, fh.clock), "");
    h.roster.state.get_dict("spirit_products").set("spirit_vein", 1);
    // Taken before the month advances, as the month may change the person. The rate leaves the
    // cave out, so the settled value can be compared with exactly twice this number.
    const int64_t plain =
        people::effective_martial_exp_daily(fh.member(0), &h.people_host, true, false);
    EXPECT_DOUBLE_EQ(h.people_host.cave_multiplier(fh.member(0)), 2.0);
    EXPECT_EQ(h.people_host.cave_seat(fh.member(0)).get_string("name"), "云岫洞天");

    ASSERT_TRUE(sect::advance_month(h.sect_host).advanced);
    // The checkpoint before the month credited the whole ten seconds.
    EXPECT_NEAR(monthly_multiplier(h.roster.state, fh.member(0), 10.0), 2.0, 1e-9);
    EXPECT_EQ(people::settled_facility_exp(fh.member(0), &h.people_host), plain * 2);
    int paid = 0;
    // The list may hold gains from other sources too, so the entries are filtered before they are
    // counted.
    for (const Value& v : h.pending_monthly_point_gains)
        if (v.as_dict().get_string("source") == "spirit_product") {
            ++paid;
            EXPECT_EQ(v.as_dict().get_int("amount"), 528);
        }
    EXPECT_EQ(paid, 1) << "the products pay once a month";
    // The warehouse's gate camp reaches everyone's comprehension.
    EXPECT_EQ(h.people_host.warehouse_comprehension_bonus(fh.member(1)), 5);
}

TEST(FacilityModule, TheSecondTickCompletesJobsAndSaves) {
    FacilityHost fh(1);
    Host& h = fh.host;
    h.roster.state.set("funds", 20000);
    ASSERT_EQ(start_cave(h.roster.state, 0, fh.clock), "");
    // Frame time adds up between calls: 0.5 is short of a second and does nothing, and the
    // following 0.6 brings the sum to 1.1 and triggers the work. Moving the clock alone completes
    // nothing.
    EXPECT_FALSE(facility_second(h, 0.5));
    fh.clock += 1800;
    EXPECT_TRUE(facility_second(h, 0.6));
    EXPECT_EQ(cave(h.roster.state, 0).get_int("level"), 2);
    EXPECT_TRUE(shell::testing::exists(h.save_path)) << "a change is saved";

    // The load finishes what ran while the game was closed, without a save of its own.
    give(h.roster.state, "herb", 1, 1);
    ASSERT_EQ(enqueue_pill(h.roster.state, 0, 1, fh.clock), "");
    // The save made by facility_second came before the pill was queued, so the state is written
    // again for the second host to find it.
    ASSERT_TRUE(shell::save_game(h));
    Host other;
    int64_t later = fh.clock + 1000;
    // The clock has to be in place before load_game, because the load itself finishes work that is
    // due. The 1000 seconds are enough for the pill, and no tick is called on this host.
    facility_fields(other).now_unix = [&] { return later; };
    other.persistence.protected_save =
        std::make_unique<shell::AuthenticatedSave>(platform::real_file_system());
    other.save_path = h.save_path;
    ASSERT_TRUE(shell::load_game(other));
    EXPECT_EQ(other.roster.state.get_dict("sect_facilities")
                  .get_array("alchemy_queue")
                  .get_dict(0)
                  .get_string("status"),
              "ready");
    EXPECT_EQ(cave(other.roster.state, 0).get_int("level"), 2);
}

TEST(FacilityModule, TwelveHundredMonthsKeepTheirInvariants) {
    FacilityHost fh(12);
    Host& h = fh.host;
    SeededRandom rng(2026);
    std::set<int64_t> claimed;
    int64_t claims = 0;
    for (int month = 0; month < 1200; ++month) {
        h.roster.state.set("funds", h.roster.state.get_int("funds") + 50000);
        // The integer division gives 1 for a draw of 3 and 0 for the smaller ones, so most herbs
        // are tier 1 and some are tier 2.
        give(h.roster.state, "herb", 1 + static_cast<int>(rng.randi_range(0, 3) / 3), 1);
        if (month % 11 == 0) give(h.roster.state, "crystal", 1, 1);
        // Ten seconds of the frame clock, with real seconds passing alongside.
        for (int s = 0; s < 10; ++s) {
            fh.clock += 1 + rng.randi_range(0, 400);
            h.month_timer = s;
            Array roster = fh.roster();
            sync_roster(h.roster.state, roster, fh.clock);
            // The checkpoint must come before the tick. The tick raises the cave's level, and
            // seconds already spent would otherwise be credited at the new, higher multiplier.
            if (cave_completion_due(h.roster.state, fh.clock))
                checkpoint(h.roster.state, roster, s);
            tick(h.roster.state, fh.clock);
        }
        const Array roster = fh.roster();
        // The results are ignored on purpose: a lack of herbs, a full queue or a cave already
        // being built are ordinary refusals in a long run, and the invariants below must hold
        // either way.
        enqueue_pill(h.roster.state, 0, 1, fh.clock);
        start_cave(h.roster.state, static_cast<int>(rng.randi_range(0, 1)), fh.clock);
        if (month % 5 == 0) auto_assign_cave(h.roster.state, roster, 10.0, 0, fh.clock);
        Array queue = h.roster.state.get_dict("sect_facilities").get_array("alchemy_queue");
        for (int slot = 0; slot < 5; ++slot) {
            Dict e = queue.get_dict(slot);
            if (e.get_string("status") != "ready") continue;
            const int64_t id = e.get_int("id");
            // An empty string means success. The id goes into a set, so a pill that could be
            // claimed twice, or an id used again later, fails here.
            if (claim_pill(h.roster.state, slot, id, fh.clock).empty()) {
                EXPECT_TRUE(claimed.insert(id).second) << "pill " << id << " claimed twice";
                ++claims;
            }
        }
        // Months divisible by 3 leave 0, 3, 6 or 9 modulo 12, so the pills go to these four
        // members in turn.
        if (month % 3 == 0 && pill_count(h.roster.state, 0, 1) > 0)
            use_pills(h.roster.state, roster, registry_text(fh.member(month % 12)), 0, 1, "", false,
                      &h.people_host, fh.clock);
        if (month % 10 == 0) {
            // Keep the treasury from filling: sell off the materials nobody needs.
            Array inv = h.roster.state.get_array("inventory_items");
            // Walking from the end keeps the remaining indexes valid after an erase. The index is
            // signed so that the loop can stop at -1; an unsigned one would wrap around.
            for (int64_t i = static_cast<int64_t>(inv.size()) - 1; i >= 0; --i)
                if (inv.get_dict(i).get_string("category") == "facility_pill") inv.erase_at(i);
        }
        // The advance reads the timer as the end of the month, so it is set to the full ten
        // seconds first and back to zero afterwards.
        h.month_timer = 10.0;
        sect::advance_month(h.sect_host);
        h.month_timer = 0.0;

        // The invariants are assertions, so the run stops at the first broken month and does not
        // repeat the same failure for the rest.
        ASSERT_GE(h.roster.state.get_int("funds"), 0) << month;
        Dict f = h.roster.state.get_dict("sect_facilities");
        std::set<int64_t> busy;
        for (const Value& v : f.get_array("jobs"))
            ASSERT_TRUE(busy.insert(v.as_dict().get_int("cave")).second) << "two jobs on one cave";
        for (const Value& v : f.get_array("caves")) {
            ASSERT_GE(v.as_dict().get_int("level"), 0);
            ASSERT_LE(v.as_dict().get_int("level"), 8);
            // A cave has as many seats as its level. Blank seats in the list count towards its
            // size too.
            ASSERT_LE(static_cast<int64_t>(v.as_dict().get_array("residents").size()),
                      v.as_dict().get_int("level"));
        }
        int brewing = 0;
        for (const Value& v : f.get_array("alchemy_queue"))
            if (v.as_dict().get_string("status") == "brewing") ++brewing;
        ASSERT_LE(brewing, 1);
        // An entry without a quantity counts as one. An entry used up to 0 must have been removed,
        // not left behind.
        for (const Value& v : h.roster.state.get_array("inventory_items"))
            ASSERT_GT(v.as_dict().get_int("quantity", 1), 0);
        ASSERT_LE(f.get_int("clock"), fh.clock + CLOCK_MAX_LEAD);
    }
    EXPECT_EQ(h.roster.state.get_dict("sect_facilities").get_int("claimed_pills"), claims);
    // Guards against an empty success: without enough finished pills the checks above would have
    // tested very little.
    EXPECT_GT(claims, 100);
    EXPECT_GE(cave(h.roster.state, 0).get_int("level"), 2);
}
