#pragma once

// The wandering squads' record (`state.yunyou`) and the rules every yunyou screen reads:
// tiers and hours by squad index, the record's repair and the one-time refund of older
// price tables, who may be seated, each person's contribution, squad status by the wall
// clock, the display order and the snapshot taken at departure.
//
// Kept as written: squads trust the device clock (a clock set forward brings them home);
// `sync` repairs the live state without saving (the next save of any kind keeps it); a
// person below the tier may be seated by hand and then adds 0.

#include <cstdint>
#include <string>
#include <vector>

#include "core/value.h"
#include "yunyou/yunyou_host.h"

namespace veltmar::yunyou {

inline constexpr int64_t YUNYOU_VERSION = 4;
inline constexpr int SQUAD_SEATS = 6;

inline constexpr const char* STATUS_IDLE = "idle";
inline constexpr const char* STATUS_RUNNING = "running";
inline constexpr const char* STATUS_READY = "ready";

// ---- tiers and prices
int realm(int64_t index);
int64_t duration_seconds(int64_t index);
// The price of adding the squad at `index` (0 for the first); 0 outside the table.
int64_t price(int64_t index);
// The realm name of a tier (炼气 .. 大乘), the tier clamped to 0..7.
std::string realm_name(int64_t tier);

// ---- the record
Dict new_squad();
// Creates, repairs and migrates `state.yunyou` in place: a record older than version 4 is
// refunded once what the newer prices undercut; a person holds only their first seat.
Dict ensure(Dict& state);
// `ensure`, the highest realm raised, and the idle squads' seats cleaned; no save.
Dict sync(YunyouHost& host);

// ---- people
// Roster order; the dead, vacant seats, numbers below 0 and repeats left out.
std::vector<Dict> people(YunyouHost& host);
// 0..1: the mean base attribute against the tier's target; 0 below the tier. A negative
// tier is the person's own realm.
double bonus(YunyouHost& host, const Dict& person, int64_t tier = -1);
double contribution(YunyouHost& host, const Dict& person, int64_t tier);
std::string bonus_text(YunyouHost& host, const Dict& person, int64_t tier = -1);
// A share 0..1 as "87.5%" (one decimal, ".0" dropped).
std::string percent_text(double share);

// ---- squads
std::string status(const Dict& squad, int64_t now = -1);
// Registry numbers (as texts) seated anywhere, but the one named seat.
std::vector<std::string> excluded(const Dict& state, int64_t except_team = -1,
                                  int64_t except_slot = -1);
std::vector<int64_t> display_order(const Array& squads, int64_t now = -1);
int display_realm(int64_t index, const Dict& squad);
// Who can still be seated in squad `index` and counts for it, best first.
std::vector<Dict> available(YunyouHost& host, int64_t index);
// One row per seated living person: {person (a deep copy), tier, multiplier}.
Array snapshot(YunyouHost& host, int64_t index, const Array& slots);

// Whole-number reading of stored counts: non-numbers read as the fallback.
int64_t whole(const Value& v, int64_t fallback = 0);

}  // namespace veltmar::yunyou
