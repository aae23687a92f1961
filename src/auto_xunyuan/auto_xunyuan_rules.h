#pragma once

// Automatic encounters (自主寻缘): the record under `sect_auto_xunyuan`, who takes part, the
// status line, the monthly schedule (one seeded draw a month; every person's trigger time,
// chance roll and ticket seed come from a hash of the month and the person), the scan that
// turns due people into tickets within a per-frame budget, and the headless play of one
// ticket: the person's personality picks every choice, duels are simulated, item swaps are
// decided, half of each resource gain waits in `pending` for the player's claim, and one
// journal entry is written. No state of its own: everything lives in the record and the
// host's transient scan cursor.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "auto_xunyuan/auto_xunyuan_host.h"
#include "core/value.h"

namespace veltmar::auto_xunyuan {

inline constexpr const char* STATE_KEY = "sect_auto_xunyuan";
inline constexpr const char* RESOLVING_KEY = "_auto_xunyuan_resolving";
inline constexpr const char* EXCLUDED_KEY = "auto_xunyuan_excluded";
inline constexpr const char* HISTORY_KEY = "auto_xunyuan_history";

inline constexpr int64_t VERSION = 4;
inline constexpr double PROBABILITY = 0.2;
inline constexpr size_t LOG_LIMIT = 2000;
inline constexpr size_t HISTORY_LIMIT = 100;
inline constexpr size_t RECENT_LIMIT = 12;
inline constexpr int SCAN_LIMIT = 48;
inline constexpr int64_t SCAN_BUDGET_USEC = 400;
inline constexpr size_t QUEUE_LIMIT = 8;
inline constexpr int WALK_NODE_LIMIT = 32;
inline constexpr std::array<const char*, 4> RESOURCE_KEYS = {"funds", "recruit_jade",
                                                             "aptitude_jade", "formation_stone"};
inline constexpr std::array<const char*, 6> ATTRIBUTE_KEYS = {
    "vitality", "attack", "defense", "speed", "initiative", "comprehension"};
inline constexpr const char* RIVAL_DUELIST_POST = "敌宗斗修";

inline constexpr const char* STATUS_OFF = "已关闭";
inline constexpr const char* STATUS_NO_FUNDS = "灵石不足，暂歇寻缘";
inline constexpr const char* STATUS_NO_TOKENS = "宗门令不足，暂歇寻缘";
inline constexpr const char* STATUS_RUNNING = "随游戏月份自行历练";

// ---- the record -----------------------------------------------------------------------
// The record stored in the state, made and migrated as needed; idempotent.
Dict ensure(Dict state);
// Attribute, lifespan, item and battle counts of one journal entry added to `summary`.
void collect_growth_details(Dict summary, const Dict& entry);

// ---- who takes part ---------------------------------------------------------------------
bool living_member(const Dict& person);
bool eligible(const Dict& person);
// The whole new exclusion list: living members among `registries` are marked, everyone
// else loses the mark; waiting tickets of people no longer eligible are dropped.
void set_excluded_registries(AutoXunyuanHost& host, const Array& registries);
std::string status(AutoXunyuanHost& host);

// ---- the schedule and the scan ----------------------------------------------------------
void schedule(AutoXunyuanHost& host, double probability = PROBABILITY);
// "%d/%d/%d" of the month stamp, the month's seed and the registry number.
std::string draw_key(int64_t stamp, int64_t month_seed, int64_t registry);
double uniform(std::string_view key);
uint32_t ticket_seed(std::string_view key);
double trigger_seconds(const Dict& data, int64_t registry);
double trigger_seconds_for_key(double start_seconds, std::string_view key);
std::vector<ScanGroup> scan_sources(AutoXunyuanHost& host);
// A frame's share of the walk: up to SCAN_LIMIT visits within SCAN_BUDGET_USEC. `timed`: a
// frame of time began, with a share of its own; a frame of no time (an automated run's, see
// platform::note_work_left) only goes on with what a spent budget left of the last one's.
// True once the frame's share is through.
bool scan_due(AutoXunyuanHost& host, Dict data, bool timed = true);

// ---- execution --------------------------------------------------------------------------
// A frame's scan, then its one ticket once the scan is through (`timed` as for `scan_due`).
void step(AutoXunyuanHost& host, bool timed = true);
// {choice, reason, tags}, or an empty record when nothing can be taken. Draws from the
// host's generator once per choice that is scored.
Dict choose(AutoXunyuanHost& host, const Dict& person, const Dict& tpl, const Array& choices,
            const Array& previous_tags);
// Whether some choice of the list could be taken (no draw).
bool has_takeable_choice(AutoXunyuanHost& host, const Dict& person, const Dict& tpl,
                         const Array& choices);
bool replace_equipment(const Dict& person, const Dict& change);
// The journal entry, or an empty record when nothing was done (and nothing spent). The
// generator and the resolving flag are as they were on every way out.
Dict execute(AutoXunyuanHost& host, Dict person, const Dict& tpl, const Dict& ticket);
void collect(Dict entry, const Dict& result);
bool has_pending_rewards(const Dict& pending);
Dict claim(AutoXunyuanHost& host);

}  // namespace veltmar::auto_xunyuan
