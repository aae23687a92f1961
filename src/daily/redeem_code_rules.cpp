/*
 * Cleans a typed code, finds its status and writes its gift into the state. The checks compare
 * normalised codes, so case and separators do not matter. redeem repeats the status check itself
 * before granting, so callers need not have called can_redeem first.
 */
#include "daily/redeem_code_rules.h"

#include <limits>

#include "core/int_math.h"
#include "daily/daily_rewards_catalog.h"
#include "facilities/sect_facility_rules.h"
#include "people/immortal_blessing_rules.h"

namespace veltmar::daily::redeem {

namespace {

// The pointer leads into the packaged table and is not owned by the caller.
const RedeemCode* find_code(const std::string& code) {
    for (const RedeemCode& c : redeem_table().codes)
        if (c.code == code) return &c;
    return nullptr;
}

bool list_holds(const Dict& state, const std::string& code) {
    for (const Value& v : state.get_array("redeemed_codes"))
        if (v.is_string() && v.str() == code) return true;
    return false;
}

// An overflow gives the largest value, which is right for operands that are not negative; redeem
// makes sure of that before calling.
int64_t saturating_mul(int64_t a, int64_t b) {
    int64_t out = 0;
    if (!__builtin_mul_overflow(a, b, &out)) return out;
    return std::numeric_limits<int64_t>::max();
}

}  // namespace

std::string normalize_code(std::string_view text) {
    std::string out;
    // Works byte by byte: "ab-1 c" becomes "AB1C", and the bytes of a UTF-8 character outside
    // ASCII match no range and are dropped.
    for (unsigned char c : text) {
        if (c >= 'a' && c <= 'z')
            out.push_back(static_cast<char>(c - 'a' + 'A'));
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            out.push_back(static_cast<char>(c));
    }
    return out;
}

std::string input_form(std::string_view text) {
    std::string out = normalize_code(text);
    const size_t max = static_cast<size_t>(redeem_table().max_length);
    // Cut after cleaning, so separators do not use up the length.
    if (out.size() > max) out.resize(max);
    return out;
}

bool has_redeemed(const Dict& state, std::string_view text) {
    const std::string code = normalize_code(text);
    // An old code in the saved list blocks the code it counts for; the saved list itself is not
    // rewritten.
    for (const LegacyCode& l : redeem_table().legacy)
        if (l.counts_for == code && list_holds(state, l.code)) return true;
    return list_holds(state, code);
}

std::string redemption_status(const Dict& state, std::string_view text, int64_t now) {
    const std::string code = normalize_code(text);
    const RedeemCode* c = find_code(code);
    if (!c) return STATUS_INVALID;
    // Tested before the window, so a code already used reads as redeemed even after its window has
    // closed.
    if (has_redeemed(state, code)) return STATUS_REDEEMED;
    if (c->windowed) {
        // The start belongs to the window and the end does not: at exactly window_end the code is
        // expired.
        const int64_t t = people::immortal_blessing::now_unix(now);
        if (t < c->window_start) return STATUS_NOT_STARTED;
        if (t >= c->window_end) return STATUS_EXPIRED;
    }
    return STATUS_AVAILABLE;
}

bool can_redeem(const Dict& state, std::string_view text, int64_t now) {
    return redemption_status(state, text, now) == STATUS_AVAILABLE;
}

Dict redeem(Dict& state, std::string_view text, int64_t now, int64_t funds_supply_amount,
            Refusal* why) {
    auto refuse = [why](Refusal r) {
        if (why) *why = r;
        return Dict();
    };
    if (why) *why = Refusal::NONE;
    const std::string code = normalize_code(text);
    if (!can_redeem(state, code, now)) return refuse(Refusal::UNAVAILABLE);
    // The status check above has shown that the code exists, so the lookup cannot give null here.
    Dict gift = find_code(code)->gift.duplicate(true);
    if (gift.has("supply")) {
        // A supply becomes funds at the caller's rate: 3 supplies at 5000 with 200 funds in the
        // gift make 15200. The "supply" key is erased so that the loop below does not write it
        // into the state.
        if (funds_supply_amount <= 0) return refuse(Refusal::NO_SUPPLY);
        const int64_t supply = std::max<int64_t>(0, gift.get_int("supply"));
        gift.erase("supply");
        gift.set("funds", saturating_add(gift.get_int("funds", 0),
                                         saturating_mul(funds_supply_amount, supply)));
    }
    if (!facilities::grant_pills(state, gift.get_dict("pills"))) return refuse(Refusal::NO_ROOM);
    for (const auto& [key, amount] : gift) {
        if (key == "pills" || !amount.is_int()) continue;
        state.set(key,
                  saturating_add(state.get_int(key, 0), std::max<int64_t>(0, amount.as_int())));
    }
    // The normalised form is recorded, which is what list_holds compares with.
    Array list = state.get_array("redeemed_codes").duplicate(false);
    list.push_back(code);
    state.set("redeemed_codes", list);
    return gift;
}

}  // namespace veltmar::daily::redeem
