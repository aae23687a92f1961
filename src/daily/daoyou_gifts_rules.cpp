/*
 * Works out which milestone and repeat gifts an account has earned from its lifetime video count,
 * and pays them through a batch kept in the ledger. available uses the same tests as claim's first
 * phase, so the two must change together. claim ties the ledger's record to the game state by the
 * batch id. Once the batch is stored, a failure leaves it pending and the next call resumes with
 * it.
 */
#include "daily/daoyou_gifts_rules.h"

#include <algorithm>

#include "core/int_math.h"
#include "facilities/sect_facility_rules.h"
#include "platform/crypto.h"

namespace veltmar::daily::daoyou_gifts {

namespace {

bool holds(const Array& list, int64_t at) {
    for (const Value& v : list)
        if (v.is_int() && v.as_int() == at) return true;
    return false;
}

// Amounts of zero or less add no key, so the maps list just what is granted.
void add_to(Dict& map, const std::string& key, int64_t amount) {
    if (amount <= 0) return;
    map.set(key, saturating_add(map.get_int(key, 0), amount));
}

// A row taken `times` times into the batch's rewards and pills. The supply is paid in
// spirit stones of one supply each time; the row's value itself is no multiplier.
void accumulate(Dict& rewards, Dict& pills, const GiftRow& row, int64_t times,
                int64_t supply_funds) {
    for (int64_t i = 0; i < times; ++i) {
        add_to(rewards, "recruit_jade", row.recruit_jade);
        add_to(rewards, "aptitude_jade", row.aptitude_jade);
        add_to(rewards, "formation_stone", row.formation_stone);
        if (row.supply) add_to(rewards, "funds", supply_funds);
        // The key pairs 0 with the tier, so tier 3 goes under "0:3"; reward_parts looks up the
        // pill's name with the same 0.
        if (row.pill_tier > 0 && row.pills > 0)
            add_to(pills, "0:" + std::to_string(row.pill_tier), row.pills);
    }
}

Dict fail(const char* why) {
    return Dict{{"ok", false}, {"reason", why}};
}

}  // namespace

// Counts whole steps past the threshold. With a threshold of 100 and a step of 10, a total of 127
// gives 27 / 10 = 2; a total of 95 gives a negative difference, held at 0.
int64_t repeat_count(int64_t lifetime_total) {
    const GiftTable& t = gift_table();
    return std::max<int64_t>(0, (lifetime_total - t.repeat_after) / t.repeat_every);
}

bool available(GiftLedger& ledger, const std::string& account) {
    Dict record = ledger.gifts(account);
    // A pending batch is claimable whatever the count says, because its delivery or its closing is
    // still owed.
    if (record.get("pending").is_dict() && !record.get_dict("pending").empty()) return true;
    const int64_t total = ledger.lifetime(account);
    Array claimed = record.get_array("claimed");
    for (const GiftRow& row : gift_table().rows)
        if (row.at <= total && !holds(claimed, row.at)) return true;
    return repeat_count(total) > record.get_int("repeat", 0);
}

Array reward_parts(const GiftRow& row) {
    Array parts;
    if (row.supply)
        parts.push_back(Dict{{"name", "灵石补给"}, {"amount", 1}, {"resource", "supply"}});
    const struct {
        const char* key;
        const char* name;
        int64_t amount;
    } resources[] = {{"recruit_jade", "玄晶", row.recruit_jade},
                     {"aptitude_jade", "宗门令", row.aptitude_jade},
                     {"formation_stone", "阵法石", row.formation_stone}};
    for (const auto& r : resources)
        if (r.amount > 0)
            parts.push_back(Dict{{"name", r.name}, {"amount", r.amount}, {"resource", r.key}});
    if (row.pill_tier > 0 && row.pills > 0)
        parts.push_back(Dict{{"name", facilities::pill_item(0, row.pill_tier).get_string("name")},
                             {"amount", row.pills},
                             {"pill_tier", row.pill_tier}});
    return parts;
}

Dict claim(GiftWorld& world, GiftLedger& ledger, const std::string& account) {
    Dict record = ledger.gifts(account);
    Dict batch = record.get("pending").is_dict() ? record.get_dict("pending") : Dict();

    // Phase 1: the batch, stored before anything is paid.
    if (batch.empty()) {
        const int64_t total = ledger.lifetime(account);
        Array claimed = record.get_array("claimed").duplicate(false);
        Dict rewards, pills;
        int64_t batches = 0;
        const int64_t supply = world.supply_funds ? world.supply_funds() : 0;
        for (const GiftRow& row : gift_table().rows) {
            // The mark is added to the same list this test reads, so a second row with an equal
            // threshold would be skipped.
            if (row.at > total || holds(claimed, row.at)) continue;
            claimed.push_back(row.at);
            ++batches;
            accumulate(rewards, pills, row, 1, supply);
        }
        const int64_t repeats = repeat_count(total);
        // "repeat" holds the number of repeat gifts paid so far, not the last batch's share: 5
        // earned with 2 recorded pays 3, and the batch carries 5.
        const int64_t extra = std::max<int64_t>(0, repeats - record.get_int("repeat", 0));
        if (extra > 0) {
            accumulate(rewards, pills, gift_table().repeat, extra, supply);
            batches += extra;
        }
        if (batches == 0) return fail(NOTHING_TO_CLAIM);
        const std::string id = world.batch_id ? world.batch_id() : std::string();
        // Without an id the state could not show that the batch was delivered, so the claim stops
        // before storing it.
        if (id.empty()) return fail(RECORD_FAILED);
        batch = Dict{{"id", id},           {"claimed", claimed}, {"repeat", repeats},
                     {"rewards", rewards}, {"pills", pills},     {"batches", batches}};
        // The old "claimed" and "repeat" stay in the record until phase 3; the new values travel
        // inside the batch.
        Dict stored = record.duplicate(true);
        stored.set("pending", batch);
        if (!ledger.store_gifts(account, stored)) return fail(RECORD_FAILED);
        record = stored;
    }

    // Phase 2: delivery, unless this state holds the batch already.
    const std::string id = batch.get_string("id");
    Dict live = world.state ? world.state() : Dict();
    // One receipt is enough: no new batch is built while one is pending, so the last delivered id
    // is the one a retry has to recognise.
    if (live.get_string(RECEIPT_KEY) != id) {
        // Rewards, pills and receipt go into one copy and are committed together. A full treasury
        // or a failed save drops the copy, and the batch stays pending.
        Dict copy = live.duplicate(true);
        for (const auto& [key, amount] : batch.get_dict("rewards"))
            if (amount.is_int())
                copy.set(key, saturating_add(copy.get_int(key, 0),
                                             std::max<int64_t>(0, amount.as_int())));
        if (!facilities::grant_pills(copy, batch.get_dict("pills"))) return fail(TREASURY_FULL);
        copy.set(RECEIPT_KEY, id);
        if (!world.commit || !world.commit(copy)) return fail(SAVE_FAILED);
    }

    // Phase 3: the record closed.
    Dict closed = record.duplicate(true);
    // The marks come from the batch, not from today's count, so videos watched between a failed
    // claim and its retry stay claimable.
    closed.set("claimed", batch.get_array("claimed").duplicate(true));
    closed.set("repeat", batch.get_int("repeat", 0));
    closed.erase("pending");
    if (!ledger.store_gifts(account, closed)) return fail(CLOSE_FAILED);
    return Dict{{"ok", true},
                {"batches", batch.get_int("batches", 0)},
                {"rewards", batch.get_dict("rewards").duplicate(true)},
                {"pills", batch.get_dict("pills").duplicate(true)}};
}

// Two digits per byte, high half first: 0xA7 becomes "a7". A short read gives an empty id, which
// claim refuses.
std::string secure_batch_id() {
    const std::string bytes = platform::secure_random_bytes(16);
    if (bytes.size() != 16) return {};
    static const char* HEX = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(HEX[c >> 4]);
        out.push_back(HEX[c & 15]);
    }
    return out;
}

}  // namespace veltmar::daily::daoyou_gifts
