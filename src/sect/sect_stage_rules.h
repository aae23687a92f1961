#pragma once

// The sect's 55 stages (11 levels of 5 stars): requirements, rewards, promotion seals and
// the member capacity each stage allows.

#include <string>

#include "core/value.h"
#include "sect/sect_host.h"
#include "sect/sect_roster.h"

namespace veltmar::sect {

inline constexpr int SECT_MAX_STAGE = 54;

const std::vector<std::string>& sect_levels();

int sect_stage(const Dict& state);
void set_sect_stage(Dict& state, int stage);
int sect_power_required_for_stage(int stage);
int sect_next_power_required(const Dict& state);
std::string sect_power_progress_text(const Dict& state);
int sect_stage_total_capacity(int stage);

std::string required_sect_promotion_credential_for_stage(int stage);
std::string next_sect_promotion_credential(const Dict& state);
Array ensure_sect_promotion_credentials(Dict& state);
bool has_sect_promotion_credential(const Dict& state, const std::string& seal_id);
bool grant_sect_promotion_credential(Dict& state, const std::string& seal_id);
std::string sect_promotion_credential_name(const std::string& seal_id);

// {small_level, count, label} for a stage in 1..54; empty otherwise. The label comes from
// the cultivation ladder's realm labels.
Dict sect_stage_member_requirement(int stage);

int round_sect_reward_to_ten(double value);
// {recruit_jade, aptitude_jade, formation_stone} for reaching `target_stage`.
Dict sect_upgrade_reward_amounts(int target_stage);

// Living roster people at or above a cultivation step.
int sect_members_at_or_above(SectHost& host, int small_level);
std::string sect_upgrade_block_reason(SectHost& host);
bool can_upgrade_sect(SectHost& host);

// The state changes of one climb: the stage, the task metric and the rewards. Returns the
// reward record, or an empty record when the sect cannot climb (the dialog then tells the
// block reason).
Dict apply_sect_upgrade(SectHost& host);

int sect_total_member_capacity(const Dict& state);
int sect_member_capacity(const SectRoster& roster);
std::string sect_member_count_text(const SectRoster& roster);

}  // namespace veltmar::sect
