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

// The month's ageing done in the pay, while each person is at hand: everyone but the leader
// (whose level update after the pay reads the age) ages right after being paid, and the
// lifespan is checked then. The deaths are still taken after the pay's steps, in seat order:
// a seat whose record is unchanged since keeps the pay's answer (nothing after the pay changes
// what a lifespan counts beyond the record itself: the person's lists, the relic
// collection); a record written since, or seats changed by a step, are checked again. Only
// while no record sits in two seats.
struct PaidAgeing {
    std::vector<uint8_t> aged;           // per seat: aged at the pay
    std::vector<int64_t> months_before;  // per seat aged: its age_months before
    std::vector<uint32_t> expiring;      // seats aged at the pay whose years ran out, in order
};
// Ages seat `i` after its pay. A record whose age is not held as whole months and years that
// agree, or the deceased, is left to the ageing after the pay's steps.
void age_seat_at_pay(SectHost& host, PaidAgeing& ageing, std::vector<RosterSeat>& seats, size_t i);
// After the pay's steps: ages whoever was not aged at the pay and takes the deaths. With the
// seats as the pay found them, that is the leader and the expiring seats alone; otherwise the
// roster is walked again as it stands, and a person aged at the pay who is no longer seated
// is a month younger again (the month ages those seated after the pay).
Array finish_paid_ageing_and_reap_deaths(SectHost& host, SectRoster& roster, PaidAgeing& ageing);
void mark_person_deceased(SectHost& host, Dict person);
void ensure_deceased_experience(Dict person);
void restore_deceased_frozen_stats(Dict person);
void remove_person_from_functional_rosters(SectHost& host, const Dict& person);

}  // namespace veltmar::sect
