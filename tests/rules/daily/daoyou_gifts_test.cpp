/*
 * Runs the milestone gift claim against an in-memory ledger and game state, so that each step can
 * be made to fail by itself. A claim reads the account's view count and record from the ledger,
 * stores the due gifts there as a pending batch, commits the paid state, then stores the record
 * again without the pending entry. The state carries a receipt with the batch id, which lets a
 * retry tell a paid batch from an unpaid one. The tests cover the amounts due, the order of reward
 * parts, recovery from failures and the batch ids.
 */
#include <gtest/gtest.h>

#include "daily/daoyou_gifts_rules.h"
#include "daily_test_host.h"
#include "facilities/sect_facility_rules.h"

using namespace veltmar;
using namespace veltmar::daily;
namespace gifts = veltmar::daily::daoyou_gifts;

namespace {

// Holds one record whatever account is asked for. Reads and stores both go through deep copies, so
// edits the claim makes to its own Dict reach the record only by store_gifts.
struct FakeLedger : gifts::GiftLedger {
    int64_t views = 0;
    Dict record;
    int stores = 0;
    bool fail_store = false;
    int64_t lifetime(const std::string&) override { return views; }
    Dict gifts(const std::string&) override { return record.duplicate(true); }
    bool store_gifts(const std::string&, const Dict& g) override {
        if (fail_store) return false;
        ++stores;
        record = g.duplicate(true);
        return true;
    }
};

// Starts with the four resources at zero. The lambdas capture this, so a GiftWorld built earlier
// still sees later changes to state and fail_commit.
struct FakeWorld {
    Dict state{{"funds", 0}, {"recruit_jade", 0}, {"aptitude_jade", 0}, {"formation_stone", 0}};
    bool fail_commit = false;
    int commits = 0;
    int ids = 0;
    gifts::GiftWorld world() {
        gifts::GiftWorld w;
        w.state = [this] { return state; };
        w.commit = [this](Dict candidate) {
            if (fail_commit) return false;
            ++commits;
            // Replaces the state in one step and only after the failure check, so a refused commit
            // leaves nothing half paid.
            state = candidate;
            return true;
        };
        w.supply_funds = [] { return int64_t{3000}; };
        // Ids count up as batch1, batch2, which makes a batch that was drawn anew distinguishable
        // from one that was resumed.
        w.batch_id = [this] { return "batch" + std::to_string(++ids); };
        return w;
    }
    Dict claim(FakeLedger& ledger) {
        gifts::GiftWorld w = world();
        return gifts::claim(w, ledger, "acc");
    }
};

}  // namespace

TEST(DaoyouGifts, MilestonesAndRepeatsAsGoldens) {
    EXPECT_EQ(gifts::repeat_count(0), 0);
    // Repeats count full tens of views past 100: 109 gives 0, 110 gives 1, and 135 gives 3 with
    // five views left over.
    EXPECT_EQ(gifts::repeat_count(109), 0);
    EXPECT_EQ(gifts::repeat_count(110), 1);
    EXPECT_EQ(gifts::repeat_count(135), 3);

    FakeLedger ledger;
    FakeWorld world;
    EXPECT_FALSE(gifts::available(ledger, "acc"));
    EXPECT_EQ(world.claim(ledger).get_string("reason"), gifts::NOTHING_TO_CLAIM);
    // A claim with nothing due must not write to the ledger at all.
    EXPECT_EQ(ledger.stores, 0);

    // Seven views reach the milestones at 1 and 5, hence two batches in a single claim with their
    // rewards summed.
    ledger.views = 7;
    ASSERT_TRUE(gifts::available(ledger, "acc"));
    Dict r = world.claim(ledger);
    ASSERT_TRUE(r.get_bool("ok")) << r.get_string("reason");
    EXPECT_EQ(r.get_int("batches"), 2);
    EXPECT_EQ(r.get_dict("rewards"), (Dict{{"funds", 3000}, {"recruit_jade", 60}}));
    // The pill key joins the two numbers that pill_count takes below, so "0:2" is read back with 0
    // and 2.
    EXPECT_EQ(r.get_dict("pills"), (Dict{{"0:2", 5}}));
    EXPECT_EQ(world.state.get_int("recruit_jade"), 60);
    EXPECT_EQ(facilities::pill_count(world.state, 0, 2), 5);
    EXPECT_EQ(ledger.record.get_array("claimed"), (Array{1, 5}));
    EXPECT_FALSE(ledger.record.has("pending"));
    EXPECT_FALSE(gifts::available(ledger, "acc"));

    // At exactly 100 views all sixteen milestones are due, but no repeat is yet.
    FakeLedger all;
    all.views = 100;
    FakeWorld fresh;
    r = fresh.claim(all);
    EXPECT_EQ(r.get_int("batches"), 16);
    EXPECT_EQ(all.record.get_array("claimed").size(), 16u);
    EXPECT_EQ(all.record.get_int("repeat"), 0);

    // Three repeats are due at 135 views and one is on record, so 3 - 1 = 2 are paid and the
    // record moves to 3.
    all.views = 135;
    all.record.set("repeat", 1);
    r = fresh.claim(all);
    ASSERT_TRUE(r.get_bool("ok"));
    EXPECT_EQ(r.get_int("batches"), 2);
    EXPECT_EQ(r.get_dict("rewards"), (Dict{{"aptitude_jade", 1000}, {"formation_stone", 400}}));
    EXPECT_EQ(all.record.get_int("repeat"), 3);

    // 139 views still make three repeats, all recorded; the fourth falls due at 140.
    all.views = 139;
    EXPECT_FALSE(gifts::available(all, "acc"));
    all.views = 140;
    EXPECT_TRUE(gifts::available(all, "acc"));
}

TEST(DaoyouGifts, RewardPartsInTheirOrder) {
    // Rows are in milestone order 1, 5, 10, 15, 20, 25, 30, 35, so index 7 is the gift at 35
    // views.
    const GiftRow& r35 = gift_table().rows[7];
    Array parts = gifts::reward_parts(r35);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts.get_dict(0).get_string("name"), "灵石补给");
    EXPECT_EQ(parts.get_dict(1).get_string("name"), "玄晶");
    parts = gifts::reward_parts(gift_table().rows[5]);  // 25: stones and tier-3 pills
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts.get_dict(0).get_string("resource"), "formation_stone");
    EXPECT_EQ(parts.get_dict(1).get_string("name"), "结丹聚元丹");
    EXPECT_EQ(parts.get_dict(1).get_int("pill_tier"), 3);
}

// What each failure leaves in the ledger and the state, and what the next claim does: no
// batch is lost and none is paid twice.
TEST(DaoyouGifts, TheFailureTable) {
    // Listed in the order in which a claim meets them.
    enum Fail { STORE_BATCH, TREASURY_FULL, SAVE, CLOSE };
    struct Row {
        Fail fail;
        const char* reason;
        bool pending_kept;
        bool state_paid;
    } rows[] = {{STORE_BATCH, gifts::RECORD_FAILED, false, false},
                {TREASURY_FULL, gifts::TREASURY_FULL, true, false},
                {SAVE, gifts::SAVE_FAILED, true, false},
                {CLOSE, gifts::CLOSE_FAILED, true, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reason);
        FakeLedger ledger;
        ledger.views = 7;
        FakeWorld world;
        gifts::GiftWorld w = world.world();
        // The store of the batch fails at once; the close fails as the second store.
        int stores_allowed = row.fail == STORE_BATCH ? 0 : row.fail == CLOSE ? 1 : 99;
        if (row.fail == TREASURY_FULL) daily::testing::fill_treasury(world.state);
        if (row.fail == SAVE) world.fail_commit = true;
        // Taken after the treasury is filled, since filling changes the state too.
        const Dict state_before = world.state.duplicate(true);

        // Keeps a reference to the allowance, so raising stores_allowed later mends this same
        // ledger without building a new one.
        struct CountingLedger : gifts::GiftLedger {
            FakeLedger& inner;
            int& allowed;
            CountingLedger(FakeLedger& l, int& a) : inner(l), allowed(a) {}
            int64_t lifetime(const std::string& a) override { return inner.lifetime(a); }
            Dict gifts(const std::string& a) override { return inner.gifts(a); }
            bool store_gifts(const std::string& a, const Dict& g) override {
                // With an allowance of 1 the first store sees 1 and passes, and the second sees 0
                // and fails, which is the failed close.
                if (allowed-- <= 0) return false;
                return inner.store_gifts(a, g);
            }
        } counting(ledger, stores_allowed);

        Dict r = gifts::claim(w, counting, "acc");
        EXPECT_FALSE(r.get_bool("ok"));
        EXPECT_EQ(r.get_string("reason"), row.reason);
        EXPECT_EQ(ledger.record.has("pending"), row.pending_kept);
        EXPECT_EQ(world.state.get_int("recruit_jade") == 60, row.state_paid);
        if (!row.state_paid) {
            EXPECT_EQ(world.state, state_before);
        }
        // Empty when the first store failed, as no pending entry exists then; the receipt check
        // below is skipped in that case.
        const std::string batch = ledger.record.get_dict("pending").get_string("id");
        EXPECT_TRUE(gifts::available(ledger, "acc"));  // the gift still waits

        // The failure mended, the next claim pays exactly once.
        stores_allowed = 99;
        world.fail_commit = false;
        // Emptying the inventory makes room for the pills again.
        if (row.fail == TREASURY_FULL) world.state.set("inventory_items", Array());
        const int commits_before = world.commits;
        r = gifts::claim(w, counting, "acc");
        ASSERT_TRUE(r.get_bool("ok")) << r.get_string("reason");
        EXPECT_EQ(r.get_int("batches"), 2);
        EXPECT_EQ(r.get_dict("rewards").get_int("recruit_jade"), 60);
        EXPECT_EQ(world.state.get_int("recruit_jade"), 60);  // once, not twice
        EXPECT_EQ(facilities::pill_count(world.state, 0, 2), 5);
        // After a failed close the state was already paid and saved, so the retry only closes the
        // ledger and commits nothing.
        EXPECT_EQ(world.commits - commits_before, row.fail == CLOSE ? 0 : 1);
        if (!batch.empty()) {
            // The receipt bears the id from the first attempt, which shows that the retry
            // delivered the stored batch and drew no new one.
            EXPECT_EQ(world.state.get_string(gifts::RECEIPT_KEY), batch);
        }
        EXPECT_FALSE(ledger.record.has("pending"));
        EXPECT_FALSE(gifts::available(ledger, "acc"));
        EXPECT_EQ(gifts::claim(w, counting, "acc").get_string("reason"), gifts::NOTHING_TO_CLAIM);
    }
}

TEST(DaoyouGifts, AStoredBatchIsFinalAndAPendingOneIsAvailable) {
    FakeLedger ledger;
    ledger.views = 5;
    FakeWorld world;
    // The commit fails after the batch is stored, which leaves the gifts for 1 and 5 views
    // pending.
    world.fail_commit = true;
    world.claim(ledger);
    ASSERT_TRUE(ledger.record.has("pending"));
    // More views and a new game meanwhile: the stored batch is delivered as it was, into a
    // state without a receipt.
    ledger.views = 30;
    world.fail_commit = false;
    world.state = Dict{{"funds", 0}, {"recruit_jade", 0}};
    Dict r = world.claim(ledger);
    ASSERT_TRUE(r.get_bool("ok"));
    EXPECT_EQ(r.get_int("batches"), 2);
    EXPECT_TRUE(gifts::available(ledger, "acc"));  // 10..30 wait for the next claim
    // With every milestone up to 30 marked as claimed, the pending entry alone keeps the gift
    // available.
    ledger.record.set("claimed", Array{1, 5, 10, 15, 20, 25, 30});
    ledger.record.set("pending", Dict{{"id", "x"}});
    EXPECT_TRUE(gifts::available(ledger, "acc"));
}

TEST(DaoyouGifts, BatchIdsAreSecureHex) {
    const std::string a = gifts::secure_batch_id(), b = gifts::secure_batch_id();
    // 32 hex digits stand for 16 bytes.
    ASSERT_EQ(a.size(), 32u);
    EXPECT_NE(a, b);
    for (char c : a) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << c;
}
