#pragma once

// Expelling a person (逐出): at most twice per game year, never the sect leader. The seat
// stays on the chart as a greyed vacancy that the next recruits refill first. Saved at
// once and undone completely when the save fails.

#include <functional>
#include <string>

#include "core/value.h"
#include "people/portrait_rules.h"
#include "sect/sect_host.h"

namespace veltmar::recruit {

inline constexpr int64_t EXPULSIONS_PER_YEAR = 2;
inline constexpr const char* EXPEL_LIMIT_TIP = "每年只能逐出2名弟子，请来年再试";
inline constexpr const char* EXPEL_SAVE_FAILED_TIP = "保存失败，未逐出弟子，请稍后重试";
inline constexpr const char* EXPEL_CONFIRM_TITLE = "逐出宗门";
inline constexpr const char* EXPEL_CONFIRM_TEXT = "确定要将该弟子逐出宗门吗？\n逐出操作无法还原。";

// The person's seat as an expelled slot (without `background_path`); empty for the sect
// leader, an empty record or a person with no seat.
Dict character_slot(sect::SectRoster& roster, const Dict& person);
int64_t regular_member_index_for_person(const sect::SectRoster& roster, const Dict& person);
bool expulsion_limit_reached(const Dict& state);
// The first recorded slot of that kind, department and index, else empty.
Dict expelled_fixed_slot(const sect::SectRoster& roster, std::string_view kind,
                         std::string_view department = {}, int64_t index = -1);

enum class ExpelResult { NO_SEAT, LIMIT_REACHED, EXPELLED, SAVE_FAILED };

struct ExpelWorld {
    sect::SectHost& sect;
    people::PortraitDeck& portraits;
    std::function<bool()> save;
    // The host's selections (battle team, batch breakthrough): taken before, put back on a
    // failed save.
    std::function<Value()> snapshot_selections = {};
    std::function<void(const Value&)> restore_selections = {};
};

ExpelResult confirm_expel_character(ExpelWorld& world, const Dict& person);

}  // namespace veltmar::recruit
