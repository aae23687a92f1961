#pragma once

// The pending recruit candidates of the running game, one per recruit seat, each wearing a
// portrait that no roster member, no other pending candidate and none of the last eight
// handed out already shows; and the once-per-save repair of duplicated portraits.
//
// Saved paths (`portrait_card_path`, `recent_recruit_portraits`, a vacancy's
// `background_path`) pass the packaged-art gate: a path that names no packaged picture is
// replaced by a dealt one, so a record never steers which file is opened.

#include <string>
#include <string_view>

#include "core/random.h"
#include "core/value.h"
#include "people/people_host.h"
#include "people/portrait_rules.h"
#include "sect/sect_roster.h"

namespace veltmar::recruit {

inline constexpr size_t RECENT_RECRUIT_PORTRAIT_LIMIT = 8;

// What the candidate rules work on. `people` must hand out the saved generator.
struct CandidateWorld {
    sect::SectRoster& roster;
    people::PeopleHost& people;
    people::PortraitDeck& portraits;
    // recruit_candidate_cache: cache key -> candidate (memory only).
    Dict& cache;

    SeededRandom& rng() { return *people.rng(); }
};

// A portrait path a saved record may keep: a packaged picture, or the gender's stand-in
// when no art is packaged.
bool portrait_path_allowed(people::PortraitDeck& portraits, std::string_view path,
                           std::string_view gender);
// A card background a vacancy may show; anything else reads as the normal background.
std::string gated_background_path(people::PortraitDeck& portraits, std::string_view path);

// The recent list with every entry that fails the gate dropped (at most the last 8).
Array recent_recruit_portraits(CandidateWorld& world);

std::string unique_recruit_portrait(CandidateWorld& world, std::string_view gender);

// A deep copy of the slot's candidate carrying `recruit_cache_key`; rolls a new one when
// asked, when none is stored, or when the stored one no longer fits the slot.
Dict cached_recruit_candidate(CandidateWorld& world, std::string_view target_post,
                              int64_t target_member_index, std::string_view target_department_chain,
                              bool force_reroll = false,
                              std::string_view roll_mode = "xunyuan_normal");

// The load step: gates the saved paths on every load, and once per save
// (`recruit_portrait_export_v2`) deals new portraits to repeated ones.
void repair_legacy_recruit_portraits(CandidateWorld& world);

}  // namespace veltmar::recruit
