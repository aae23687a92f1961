#pragma once

// Ageing and lifespan deaths: the dead keep their seats with their values frozen.

#include <vector>

#include "core/value.h"
#include "people/lifespan_rules.h"
#include "people/person_rules.h"
#include "sect/sect_host.h"

namespace veltmar::sect {

// The people rules own these; the sect's death rules use them as they are.
using people::is_person_deceased;
using people::person_age_months;
// Over the seated roster; the month's advance hands in the list it built once for both.
void age_roster_one_month(SectHost& host);
void age_roster_one_month(SectHost& host, const Array& seated);
bool lifespan_expired(SectHost& host, const Dict& person);
Array reap_lifespan_deaths(SectHost& host);
Array reap_lifespan_deaths(SectHost& host, const Array& seated);
// Both over the seats of the open calculation scope; with `one_pass` each person is aged and
// checked before the next (no record may sit in two seats: the ageing and the death of a
// person read and write that person alone, so the order between persons does not show).
Array age_seats_and_reap_deaths(SectHost& host, std::vector<RosterSeat>& seats, bool one_pass);
void mark_person_deceased(SectHost& host, Dict person);
void ensure_deceased_experience(Dict person);
void restore_deceased_frozen_stats(Dict person);
void remove_person_from_functional_rosters(SectHost& host, const Dict& person);

}  // namespace veltmar::sect
