#pragma once

// Ageing and lifespan deaths: the dead keep their seats with their values frozen.

#include "core/value.h"
#include "sect/sect_host.h"

namespace veltmar::sect {

bool is_person_deceased(const Dict& person);
int64_t person_age_months(const Dict& person);
void age_roster_one_month(SectHost& host);
bool lifespan_expired(SectHost& host, const Dict& person);
Array reap_lifespan_deaths(SectHost& host);
void mark_person_deceased(SectHost& host, Dict person);
void ensure_deceased_experience(Dict person);
void restore_deceased_frozen_stats(Dict person);
void remove_person_from_functional_rosters(SectHost& host, const Dict& person);

}  // namespace veltmar::sect
