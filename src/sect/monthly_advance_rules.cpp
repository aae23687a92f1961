#include "sect/monthly_advance_rules.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/int_math.h"
#include "core/value_parts.h"
#include "sect/lifespan_death_rules.h"
#include "sect/roster_rules.h"
#include "sect/stipend_rules.h"

namespace veltmar::sect {

namespace {

// Seated people in payment order: leader, guards, hall leaders, department leaders,
// outer hall members, then the department chains.
template <class Visit>
void for_each_paid_person(const SectRoster& roster, Visit&& visit) {
    visit(roster.leader, true);
    for (const Value& guard : roster.leader_guards)
        if (guard.is_dict() && !guard.as_dict().empty()) visit(guard.as_dict(), false);
    if (roster.external_hall_unlocked && !roster.external_hall_member.empty())
        visit(roster.external_hall_member, false);
    if (roster.inner_hall_unlocked && !roster.inner_hall_member.empty())
        visit(roster.inner_hall_member, false);
    for (const auto& [department, leader] : roster.department_leaders)
        if (leader.is_dict() && !leader.as_dict().empty()) visit(leader.as_dict(), false);
    for (const Value& member : roster.members)
        if (member.is_dict() && !member.as_dict().get_bool("vacant"))
            visit(member.as_dict(), false);
    for (const auto& [department, chain] : roster.department_members)
        for (const Value& member : chain.as_array())
            if (member.is_dict() && !member.as_dict().get_bool("vacant"))
                visit(member.as_dict(), false);
}

// One person's line of the month's gains. The lines after the first are made like it: the
// same two keys in the same order, each taken as it stands instead of looked up.
Dict point_gain(DictSlab& slab, const Dict* model, int64_t registry_no, int64_t amount) {
    if (model) {
        const Value values[] = {registry_no, amount};
        return slab.make_like(*model, values, 2);
    }
    Dict gain = slab.make(2);
    gain.set("registry_no", registry_no);
    gain.set("amount", amount);
    return gain;
}

}  // namespace

MonthlyAdvanceResult advance_month(SectHost& host) {
    MonthlyAdvanceResult result;
    if (host.feature_unlock_blocks_time()) return result;
    result.advanced = true;
    registry::MonthlyAdvance advance;

    host.run_advance_point(registry::AdvancePoint::BEFORE_MONTH, advance);
    SectRoster& roster = host.roster();
    Dict& state = host.state();
    {
        // The roster scope and the monthly caches, for the month's calculations.
        RosterCalculationScope scope(host, true);
        int64_t funds_baseline = state.get_int("funds");
        int64_t relic_dividend = host.relic_monthly_dividend();
        Array& gains = host.pending_monthly_point_gains();
        gains = Array();
        host.run_advance_point(registry::AdvancePoint::BEFORE_PAY, advance);

        state.set("month", state.get_int("month", 1) + 1);
        state.set("day", 1);
        host.run_advance_point(registry::AdvancePoint::MONTH_START, advance);
        state.set("recruits_this_month", 0);

        // Persons of the roster groups are collected first: paying must not reorder seats.
        // While the roster is as the scope found it, its seats are that list.
        const bool seats_current = calculation_seats_current(roster);
        std::vector<std::pair<Dict, bool>> paid;
        if (!seats_current) {
            for_each_paid_person(roster, [&](const Dict& person, bool is_leader) {
                paid.emplace_back(person, is_leader);
            });
        }
        const size_t paid_count =
            seats_current ? roster.roster_calculation.seats.size() : paid.size();
        gains.reserve(paid_count + 2);
        // Everyone but the leader ages right after being paid, while at hand, when no record
        // sits in two seats.
        const bool age_at_pay = seats_current && !roster.roster_calculation.repeats;
        PaidAgeing ageing;
        if (age_at_pay) {
            ageing.aged.assign(paid_count, 0);
            ageing.months_before.assign(paid_count, 0);
        }
        int64_t character_total = 0;
        // The month's gain lines are made together and let go together, when the next month
        // replaces them: carved from a few large blocks, not one allocation each.
        DictSlab slab;
        std::optional<Dict> first_gain;
        // The pay's running totals are kept here and stored when the pay is done: nothing
        // the pay calls reads them. Each key is also stored at its first change, so a key
        // the state lacked is added where it always was.
        int64_t funds = state.get_int("funds");
        bool funds_stored = false;
        int64_t member_exp = 0;
        bool member_exp_stored = false;
        auto& seats = roster.roster_calculation.seats;
        for (size_t i = 0; i < paid_count; ++i) {
            if (seats_current && i >= seats.size()) break;  // only an unbalanced scope end
            // A handle of its own: the hooks the pay calls (ranking, role changes, the
            // breakthrough screens) may seat another record, and this one must outlive its turn.
            const Dict person = seats_current ? seats[i].person : paid[i].first;
            const bool is_leader = seats_current ? i == 0 : paid[i].second;
            if (seats_current) roster.roster_calculation.working = static_cast<uint32_t>(i + 1);
            // The income and the experience together; the experience is applied below.
            const SectHost::PersonPay pay = host.monthly_pay(person);
            const int64_t points = pay.points;
            // The seat's number holds while the record is as its seat last saw it.
            // (-1 stands for a record without one, which reads as 0, but also for a stored
            // -1: that one is read again.)
            const int64_t registry_no =
                seats_current && person.version() == seats[i].version && seats[i].registry_no != -1
                    ? seats[i].registry_no
                    : person.get_int("registry_no", 0);
            Dict gain = point_gain(slab, first_gain ? &*first_gain : nullptr, registry_no, points);
            if (!first_gain) first_gain = gain;
            gains.push_back(std::move(gain));
            character_total = saturating_add(character_total, points);
            funds = saturating_add(funds, points);
            if (!funds_stored) state.set("funds", funds);
            funds_stored = true;
            const int64_t exp = pay.exp;
            host.apply_monthly_cultivation(person, exp);
            if (is_leader) {
                state.set("martial_exp", person.get_int("martial_exp"));
            } else {
                if (!member_exp_stored) member_exp = state.get_int("member_martial_exp");
                member_exp = saturating_add(member_exp, exp);
                if (!member_exp_stored) state.set("member_martial_exp", member_exp);
                member_exp_stored = true;
            }
            // Still seated as found? Asked now, while the record is at hand (or known to the
            // people rules, which just read it).
            if (seats_current) {
                RosterSeat& seat = seats[i];
                if (host.person_seat_known(person, seat.registry_no)) {
                    seat.held = true;
                    seat.version = person.version();
                } else {
                    recheck_calculation_seat(seat);
                }
                if (age_at_pay && i > 0 && i < seats.size())
                    age_seat_at_pay(host, ageing, seats, i);
            }
        }
        roster.roster_calculation.working = 0;
        if (funds_stored) state.set("funds", funds);
        if (member_exp_stored) state.set("member_martial_exp", member_exp);
        gains.push_back(Dict{
            {"resource", "funds"}, {"amount", character_total}, {"source", "character_total"}});
        if (relic_dividend > 0) {
            state.set("funds", saturating_add(state.get_int("funds"), relic_dividend));
            gains.push_back(Dict{
                {"resource", "funds"}, {"amount", relic_dividend}, {"source", "relic_dividend"}});
        }
        host.run_advance_point(registry::AdvancePoint::AFTER_PAY, advance);
        // Income the features added before and after the pay, in the order they added it.
        for (const registry::MonthlyIncome& income : advance.incomes) {
            if (income.amount <= 0) continue;
            state.set("funds", saturating_add(state.get_int("funds"), income.amount));
            gains.push_back(
                Dict{{"resource", "funds"}, {"amount", income.amount}, {"source", income.source}});
        }
        state.set("annual_spirit_income", saturating_add(state.get_int("annual_spirit_income"),
                                                         state.get_int("funds") - funds_baseline));
        if (!roster.leader.empty()) host.update_person_jianghu_level(roster.leader);

        // Ageing moves nobody: one enumeration serves the ageing and the deaths.
        Array dead;
        if (age_at_pay) {
            dead = finish_paid_ageing_and_reap_deaths(host, roster, ageing);
        } else if (seats_current && calculation_seats_current(roster)) {
            dead = age_seats_and_reap_deaths(host, roster.roster_calculation.seats,
                                             !roster.roster_calculation.repeats);
        } else {
            const Array seated = get_roster(roster);
            age_roster_one_month(host, seated);
            dead = reap_lifespan_deaths(host, seated);
        }

        if (state.get_int("month") > GAME_MONTHS_PER_YEAR) {
            state.set("month", 1);
            state.set("year", state.get_int("year") + 1);
            state.set("recruits_this_year", 0);
            advance.year_turned = true;
            host.run_advance_point(registry::AdvancePoint::YEAR_TURN, advance);
            int64_t before = state.get_int("funds");
            settle_yearly_stipends(host);
            advance.stipend_paid = before - state.get_int("funds");
            host.queue_annual_bulletin(advance.stipend_paid);
            host.run_advance_point(registry::AdvancePoint::AFTER_YEAR, advance);
        }
        if (!dead.empty()) {
            result.someone_died = true;
            Value* notices = state.find("pending_lifespan_notices");
            if (!notices || !notices->is_array()) {
                state.set("pending_lifespan_notices", Array());
                notices = state.find("pending_lifespan_notices");
            }
            notices->as_array().append_array(dead);
        }
    }
    host.run_advance_point(registry::AdvancePoint::AFTER_MONTH, advance);
    host.increment_task_metric("months", 1);
    host.mark_autosave_dirty();
    host.set_monthly_ui_dirty();
    return result;
}

int day_from_month_timer(double month_timer) {
    int day = static_cast<int>(std::floor(month_timer / GAME_SECONDS_PER_DAY)) + 1;
    return std::clamp(day, 1, GAME_DAYS_PER_MONTH);
}

bool tick_month_clock(SectHost& host, double& month_timer, double delta) {
    month_timer += delta;
    host.state().set("day", day_from_month_timer(month_timer));
    if (month_timer < GAME_SECONDS_PER_MONTH) return false;
    // The month is taken off before it is advanced: a save made during the advance stores
    // the timer after it, so a reload never replays the month.
    month_timer -= GAME_SECONDS_PER_MONTH;
    if (!advance_month(host).advanced) {
        month_timer = GAME_SECONDS_PER_MONTH;  // held, never more than one month owed
        return false;
    }
    return true;
}

}  // namespace veltmar::sect
