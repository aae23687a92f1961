#include "sect/lifespan_death_rules.h"

#include <algorithm>
#include <cstdio>
#include <regex>

#include "people/person_rules.h"
#include "sect/roster_rules.h"

namespace veltmar::sect {

namespace {

constexpr const char* DEATH_WORD = "圆寂";

// Reads "<digits><unit>" out of an older entry text; -1 when absent.
int64_t number_before(const std::string& text, const char* unit) {
    std::string pattern = std::string("([0-9]+)") + unit;
    std::smatch match;
    if (std::regex_search(text, match, std::regex(pattern))) {
        try {
            return std::stoll(match[1].str());
        } catch (...) {
            return -1;
        }
    }
    return -1;
}

// After a seat's person aged (and perhaps died), checked while at hand, so the next scope
// finds the seat as it is: a record unchanged since its check that only aged keeps its
// vacancy and number.
void keep_seat_checked(std::vector<RosterSeat>& seats, size_t i, bool unchanged, bool died,
                       const Dict& person) {
    if (i >= seats.size()) return;
    if (unchanged && !died)
        seats[i].version = person.version();
    else
        recheck_calculation_seat(seats[i]);
}

void age_one_month(Dict& person) {
    if (person.empty() || is_person_deceased(person)) return;
    int64_t months = person_age_months(person) + 1;
    person.set("age_months", months);
    person.set("age", months / 12);
}

// Registry numbers taken by the deaths' pass: each number is checked once.
class RegistrySet {
  public:
    explicit RegistrySet(size_t expected) {
        size_t size = 16;
        while (size < expected * 2) size *= 2;
        slots_.assign(size, 0);
    }
    // False when `registry_no` (> 0) was taken before.
    bool insert(int64_t registry_no) {
        if (count_ * 2 >= slots_.size()) grow();
        const size_t mask = slots_.size() - 1;
        for (size_t s = slot_of(registry_no, mask);; s = (s + 1) & mask) {
            if (slots_[s] == registry_no) return false;
            if (slots_[s] == 0) {
                slots_[s] = registry_no;
                ++count_;
                return true;
            }
        }
    }

  private:
    static size_t slot_of(int64_t registry_no, size_t mask) {
        uint64_t h = static_cast<uint64_t>(registry_no) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(h >> 32) & mask;
    }
    void grow() {
        std::vector<int64_t> old;
        old.swap(slots_);
        slots_.assign(old.size() * 2, 0);
        count_ = 0;
        for (int64_t r : old)
            if (r != 0) insert(r);
    }
    std::vector<int64_t> slots_;
    size_t count_ = 0;
};

// One person of the deaths' pass: skipped when its number was seen, marked when its lifespan
// ran out.
void reap_one(SectHost& host, Dict& person, int64_t registry_no, RegistrySet& seen, Array& dead) {
    if (registry_no > 0 && !seen.insert(registry_no)) return;
    if (person.empty() || !lifespan_expired(host, person)) return;
    mark_person_deceased(host, person);
    dead.push_back(person);
}

}  // namespace

void age_roster_one_month(SectHost& host) {
    age_roster_one_month(host, get_roster(host.roster()));
}

void SectHost::age_person_one_month(Dict person) {
    age_one_month(person);
}

void age_roster_one_month(SectHost& host, const Array& seated) {
    for (const Value& entry : seated) {
        Dict person = entry.as_dict();
        host.age_person_one_month(person);
    }
}

bool SectHost::person_age_plain(const Dict& person, int64_t& months) {
    const Value* stored = person.find("age_months");
    const Value* years = person.find("age");
    if (!stored || !stored->is_int() || !years || !years->is_int()) return false;
    months = stored->as_int(0);
    return years->as_int(0) == months / 12;
}

bool lifespan_expired(SectHost& host, const Dict& person) {
    return host.person_lifespan_expired(person);
}

bool SectHost::person_lifespan_expired(const Dict& person) {
    if (people::same_person_identity(person, roster().leader) || is_person_deceased(person))
        return false;
    return person_age_months(person) >= effective_lifespan_years(person) * 12;
}

Array reap_lifespan_deaths(SectHost& host) {
    return reap_lifespan_deaths(host, get_roster(host.roster()));
}

Array reap_lifespan_deaths(SectHost& host, const Array& seated) {
    Array dead;
    RegistrySet seen(seated.size());
    for (const Value& entry : seated) {
        Dict person = entry.as_dict();
        reap_one(host, person, person.get_int("registry_no", 0), seen, dead);
    }
    return dead;
}

Array age_seats_and_reap_deaths(SectHost& host, std::vector<RosterSeat>& seats, bool one_pass) {
    Array dead;
    RegistrySet seen(seats.size());
    if (one_pass) {
        for (size_t i = 0; i < seats.size(); ++i) {
            Dict person = seats[i].person;
            // The seat's number while the record is as its seat last saw it; ageing writes
            // only the age, so the number taken before it is the one after.
            const bool unchanged = person.version() == seats[i].version;
            const bool known = unchanged && seats[i].registry_no != -1;
            const int64_t registry_no = known ? seats[i].registry_no : -1;
            const size_t dead_before = dead.size();
            host.age_person_one_month(person);
            reap_one(host, person, known ? registry_no : person.get_int("registry_no", 0), seen,
                     dead);
            keep_seat_checked(seats, i, unchanged, dead.size() != dead_before, person);
        }
        return dead;
    }
    for (size_t i = 0; i < seats.size(); ++i) {
        Dict person = seats[i].person;
        host.age_person_one_month(person);
    }
    for (size_t i = 0; i < seats.size(); ++i) {
        Dict person = seats[i].person;
        reap_one(host, person, person.get_int("registry_no", 0), seen, dead);
    }
    return dead;
}

void age_seat_at_pay(SectHost& host, PaidAgeing& ageing, std::vector<RosterSeat>& seats, size_t i) {
    RosterSeat& seat = seats[i];
    // Read in the seat: the ageing writes the record's age alone and leaves the seats and
    // their handles as they are.
    const Dict& person = seat.person;
    int64_t before = 0;
    if (!host.person_age_plain(person, before)) return;
    const uint64_t version = person.version();
    host.age_person_one_month(person);
    if (person.version() == version) return;  // the deceased do not age
    ageing.aged[i] = 1;
    ageing.months_before[i] = before;
    if (lifespan_expired(host, person)) ageing.expiring.push_back(static_cast<uint32_t>(i));
    // The ageing wrote the age alone: the seat's vacancy and number are as checked.
    if (seat.version == version) seat.version = person.version();
}

namespace {

// The ageing at the pay taken back: the record's age as it was, when the ageing's is still
// there.
void undo_paid_ageing(Dict person, int64_t months_before) {
    const Dict& record = person;
    const Value* months = record.find("age_months");
    if (!months || !months->is_int() || months->as_int(0) != months_before + 1) return;
    person.set("age_months", months_before);
    const int64_t years = months_before / 12;
    const Value* stored = record.find("age");
    if (!stored || !stored->is_int() || stored->as_int(0) != years) person.set("age", years);
}

}  // namespace

Array finish_paid_ageing_and_reap_deaths(SectHost& host, SectRoster& roster, PaidAgeing& ageing) {
    std::vector<RosterSeat>& seats = roster.roster_calculation.seats;
    Array dead;
    if (calculation_seats_current(roster) && ageing.aged.size() == seats.size()) {
        // Every seat but the leader's holds its record unchanged since the pay: the pay's
        // answers stand. No record sits in two seats, so none is checked twice.
        size_t next_expiring = 0;
        for (size_t i = 0; i < seats.size(); ++i) {
            if (ageing.aged[i]) {
                if (next_expiring >= ageing.expiring.size() || ageing.expiring[next_expiring] != i)
                    continue;
                ++next_expiring;
                Dict person = seats[i].person;
                mark_person_deceased(host, person);
                dead.push_back(person);
                keep_seat_checked(seats, i, false, true, person);
                continue;
            }
            Dict person = seats[i].person;
            const bool unchanged = person.version() == seats[i].version;
            host.age_person_one_month(person);
            const size_t dead_before = dead.size();
            if (!person.empty() && lifespan_expired(host, person)) {
                mark_person_deceased(host, person);
                dead.push_back(person);
            }
            keep_seat_checked(seats, i, unchanged, dead.size() != dead_before, person);
        }
        return dead;
    }
    // A step after the pay changed the seats or wrote a record: the ageing and the deaths
    // take the roster as it stands. Each record aged at the pay stands for one ageing.
    const Array seated = get_roster(roster);
    std::vector<std::pair<const void*, size_t>> paid;
    for (size_t i = 0; i < ageing.aged.size() && i < seats.size(); ++i)
        if (ageing.aged[i]) paid.emplace_back(seats[i].person.identity(), i);
    std::sort(paid.begin(), paid.end());
    std::vector<uint8_t> counted(paid.size(), 0);
    for (const Value& entry : seated) {
        Dict person = entry.as_dict();
        auto found = std::lower_bound(paid.begin(), paid.end(),
                                      std::make_pair(person.identity(), size_t{0}));
        if (found != paid.end() && found->first == person.identity()) {
            uint8_t& done = counted[static_cast<size_t>(found - paid.begin())];
            if (!done) {
                done = 1;
                continue;
            }
        }
        host.age_person_one_month(person);
    }
    for (size_t k = 0; k < paid.size(); ++k)
        if (!counted[k])
            undo_paid_ageing(seats[paid[k].second].person, ageing.months_before[paid[k].second]);
    return reap_lifespan_deaths(host, seated);
}

void mark_person_deceased(SectHost& host, Dict person) {
    if (person.empty() || is_person_deceased(person)) return;
    const Dict& state = host.state();
    int64_t year = state.get_int("year", 0);
    int64_t month = state.get_int("month", 1);
    int64_t day = state.get_int("day", 1);
    // The advance that turns the year counts the month past 12 before deaths are taken.
    if (month > 12) {
        year += 1;
        month = 1;
        day = 1;
    }
    person.set("deceased", true);
    person.set("deceased_year", year);
    person.set("deceased_month", month);
    person.set("deceased_day", day);
    person.set("deceased_age_months", person_age_months(person));
    person.set("breakthrough_ready", false);
    person.erase("breakthrough_gate_step");
    Dict frozen;
    for (std::string_view key : people::FROZEN_STAT_KEYS)
        if (const Value* v = person.find(key)) frozen.set(key, v->duplicate(true));
    person.set("deceased_frozen_stats", frozen);
    remove_person_from_functional_rosters(host, person);
    ensure_deceased_experience(person);
}

void ensure_deceased_experience(Dict person) {
    Value* list = person.find("experiences");
    if (!list || !list->is_array()) {
        person.set("experiences", Array());
        list = person.find("experiences");
    }
    Array experiences = list->as_array();
    Dict entry;
    for (const Value& e : experiences) {
        if (!e.is_dict()) continue;
        Dict d = e.as_dict();
        if (d.get_string("name") == DEATH_WORD || d.get_string("tier_name") == DEATH_WORD) {
            entry = d;
            break;
        }
    }
    if (entry.empty()) {
        entry = Dict{{"name", DEATH_WORD}, {"color", "#777777"}};
        experiences.push_back(entry);
    }
    std::string old_desc = entry.get_string("desc");
    auto pick = [&](const char* death_key, const char* own_key, const char* unit, int64_t fallback,
                    int64_t minimum) {
        if (person.has(death_key)) return person.get_int(death_key);
        if (entry.has(own_key)) return entry.get_int(own_key);
        int64_t parsed = number_before(old_desc, unit);
        if (parsed >= 0) return std::max(parsed, minimum);
        return fallback;
    };
    int64_t year = pick("deceased_year", "year", "年", 0, 0);
    int64_t month = pick("deceased_month", "month", "月", 1, 0);
    int64_t day = pick("deceased_day", "day", "日", 1, 1);
    int64_t age_months = person.has("deceased_age_months") ? person.get_int("deceased_age_months")
                                                           : person_age_months(person);
    entry.set("year", year);
    entry.set("month", month);
    entry.set("day", day);
    entry.set("tier_name", DEATH_WORD);
    entry.set("name", DEATH_WORD);
    char buf[256];
    std::snprintf(buf, sizeof buf, "%lld年%lld月%lld日寿元耗尽，于静室中安然圆寂，享年%lld岁。",
                  static_cast<long long>(year), static_cast<long long>(month),
                  static_cast<long long>(day), static_cast<long long>(age_months / 12));
    entry.set("desc", std::string(buf));
}

void restore_deceased_frozen_stats(Dict person) {
    if (!is_person_deceased(person)) return;
    const Value* frozen = person.find("deceased_frozen_stats");
    if (!frozen || !frozen->is_dict()) return;
    for (const auto& [key, value] : frozen->as_dict()) person.set(key, value.duplicate(true));
}

void remove_person_from_functional_rosters(SectHost& host, const Dict& person) {
    int64_t r = person.get_int("registry_no", -1);
    if (r < 0) return;
    Dict& state = host.state();
    if (state.get_int("xunyuan_selected_registry_no", -1) == r)
        state.set("xunyuan_selected_registry_no", -1);
    if (state.get_int("xunyuan_last_actor_registry_no", -1) == r) {
        state.set("xunyuan_last_actor_registry_no", -1);
        state.set("xunyuan_actor_streak", 0);
    }
    host.remove_from_host_selections(r);
    // `formations` is a record of formation id to entry.
    for (const auto& [id, formation] : state.get_dict("formations")) {
        if (!formation.is_dict()) continue;
        Array members = formation.as_dict().get_array("members");
        while (members.erase(Value(r))) {
        }
    }
    host.refresh_formation_dialog_deferred();
    for (const Value& squad : state.get_dict("yunyou").get_array("squads")) {
        Dict s = squad.as_dict();
        if (s.get_float("end") > 0) continue;  // out on the road: keeps the person
        Array slots = s.get_array("slots");
        for (size_t i = 0; i < slots.size(); ++i)
            if (slots[i].as_int(-1) == r) slots[i] = Value(-1);
    }
}

}  // namespace veltmar::sect
