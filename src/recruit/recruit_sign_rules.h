#pragma once

// Signing a recruit: the seat is decided anew at signing, the person is written into the
// org chart, the sect's counters and sect power move, a full department splits. The
// screens (the card flight, the floating gain, the split tip) follow the outcome.

#include <cstdint>
#include <string>
#include <vector>

#include "core/random.h"
#include "core/value.h"
#include "people/people_host.h"
#include "sect/sect_host.h"

namespace veltmar::recruit {

inline constexpr int64_t RECRUIT_SECT_POWER_GAIN = 10;
inline constexpr const char* JOIN_EXPERIENCE_COLOR = "#4aa3ff";
inline constexpr const char* SPLIT_TIP_COLOR = "#4f7f68";
inline constexpr const char* SECT_POWER_GAIN_COLOR = "#ffd64d";

// The refusals give back what the encounter's offer charged and say what the player can do
// (texts "recruit.refused.*" of the text table).

struct SignWorld {
    sect::SectHost& sect;
    people::PeopleHost& people;
    // The unsaved generator a split shuffles with.
    SeededRandom& shuffle;
    Dict& cache;
};

enum class SignRefusal { NONE, GUARD_SEAT, MEMBER_CAPACITY, CHAIN_FULL };

struct SignOutcome {
    bool signed_in = false;
    SignRefusal refusal = SignRefusal::NONE;
    std::string notice;  // the refusal's message
    Dict person;         // the signed record, as placed
    int64_t registry_no = 0;
    bool refilled = false;
    std::string chain_department;
    std::vector<std::string> split_children;
};

// Signs `candidate` (the host's `recruit_candidate`; its target keys and posts are
// rewritten, its innate attributes capped, also on a refusal).
SignOutcome sign_recruit_candidate(SignWorld& world, Dict candidate);

// Marks `leader_guard_unlocked_%d` for the seats unlocked now; returns the newly marked.
std::vector<int> check_leader_guard_unlocks(sect::SectRoster& roster);

// Gives back what an offer charged: {resource key: amount}.
void refund_recruit_offer(Dict state, const Dict& charged);

// The joining entry of the person's life story ("%d年%d月加入%s宗门").
void add_join_experience(Dict person, const Dict& state);

}  // namespace veltmar::recruit
