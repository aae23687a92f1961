#include "people/income_rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include "core/int_math.h"
#include "core/number_formatter.h"
#include "people/attribute_rules.h"
#include "people/cultivation_rules.h"
#include "people/lifespan_rules.h"
#include "people/people_host.h"
#include "people/person_rules.h"
#include "people/person_view_rules.h"
#include "people/spirit_root_rules.h"

namespace veltmar::people {

namespace {

// The sect leader as the host keeps it, else in a handle of its own held in `held`.
const Dict& sect_leader(PeopleHost& host, std::optional<Dict>& held) {
    if (const Dict* kept = host.kept_leader()) return *kept;
    return held.emplace(host.leader());
}

// While the monthly caches run, the leader's answer is the table's for its registry number:
// remembered beside the record it came from until that record changes.
int64_t leader_comprehension(PeopleHost* host) {
    if (!host) return 0;
    std::optional<Dict> held;
    const Dict& leader = sect_leader(*host, held);
    if (leader.empty()) return 0;
    PeopleCaches& caches = host->caches();
    if (!caches.monthly_department_cache_enabled) return effective_comprehension(leader, host);
    if (caches.monthly_leader_identity == leader.identity() &&
        caches.monthly_leader_version == leader.version())
        return caches.monthly_leader_comprehension;
    int64_t value = effective_comprehension(leader, host);
    if (person_registry_no(leader) > 0) {
        caches.monthly_leader_identity = leader.identity();
        caches.monthly_leader_version = leader.version();
        caches.monthly_leader_comprehension = value;
    }
    return value;
}

// A seat counts as filled when it holds a living-or-dead person, not a vacancy.
bool seat_filled(const Dict& seat) {
    return !seat.empty() && !is_person_vacant(seat);
}

// is_leader_person on a view of the same record.
bool is_leader_view(const PersonView& v, const Dict& person, PeopleHost* host) {
    return !v.empty && is_leader_person(person, v.member_post, host);
}

// effective_comprehension on a view: the month's cache, else the view's sum with the
// warehouse bonus, clamped.
int64_t view_comprehension(const PersonView& v, const Dict& person, PeopleHost* host) {
    PeopleCaches* caches = host ? &host->caches() : nullptr;
    bool cached = caches && caches->monthly_department_cache_enabled && v.registry_no > 0;
    if (cached) {
        const MonthlyAnswers* known = caches->monthly_answers.find(v.registry_no);
        if (known && known->effective_comprehension) return *known->effective_comprehension;
    }
    int64_t warehouse = host ? host->warehouse_comprehension_bonus(person) : 0;
    int64_t value = std::clamp<int64_t>(v.comprehension_sum + warehouse, 1, v.attribute_cap);
    if (cached) caches->monthly_answers.at(v.registry_no).effective_comprehension = value;
    return value;
}

// A person's answers of the pay that both its income and its experience read, asked of the
// host once for the two.
struct PostAnswers {
    bool leader = false;      // the sect leader
    bool leadership = false;  // a post that leads a department (or guards the leader)
};

PostAnswers post_answers(const PersonView& v, const Dict& person, PeopleHost* host) {
    PostAnswers answers;
    answers.leader = is_leader_view(v, person, host);
    answers.leadership = is_leadership_post(v.member_post, host);
    return answers;
}

// The income of a living, non-empty person's view.
int64_t points_of(const PersonView& v, PeopleHost* host, const PostAnswers& post) {
    int64_t base = spirit_income_for_level(v.initiative, v.spirit_root_tier, v.small_level,
                                           post.leadership, post.leader);
    double percent = v.art_point_bonus + v.trait_income_percent;
    if (v.encounter || post.leader)
        return clamped_spirit_income(static_cast<double>(base) * (1.0 + percent));
    int64_t c = leader_comprehension(host);
    int64_t drive = floor_div(c, 12);
    if (post.leadership) drive += floor_div(c, 18);
    return clamped_spirit_income(static_cast<double>(base + drive) * (1.0 + percent));
}

int64_t view_base_points(const PersonView& v, const Dict& person, PeopleHost* host) {
    if (v.empty || v.deceased) return 0;
    return points_of(v, host, post_answers(v, person, host));
}

// A department's parent hall and that hall's leader seat, asked of the host once for both the
// direct leader and the parent hall's part of the bonus. The seat is read in place: a hall
// lives for one person's question, and answering it changes no seat of the roster.
struct ParentHall {
    std::optional<Dict> held;    // the host's answer, for a host that keeps no roster
    const Dict* seat = nullptr;  // the host's seat; null without a parent hall
    bool filled() const { return seat && seat_filled(*seat); }

    ParentHall() = default;
    ParentHall(const ParentHall&) = delete;
    ParentHall& operator=(const ParentHall&) = delete;
};

void parent_hall_of(const std::string& department, PeopleHost* host, ParentHall& hall) {
    if (department.empty()) return;
    std::string parent = host->department_parent(department);
    if (!parent.empty()) hall.seat = host->department_leader_seat(parent, hall.held);
}

// The parent hall's leader when it counts besides `direct_leader`, else null.
const Dict* counted_parent_leader(const ParentHall& hall, const Dict& direct_leader) {
    if (!hall.filled()) return nullptr;
    if (!direct_leader.empty() && same_person_identity(*hall.seat, direct_leader)) return nullptr;
    return hall.seat;
}

// The direct leader of a non-empty `person`, from the fields the record and the view both
// give; `department` is the person's, asked of the host once. A caller that has asked for
// the parent hall and whether the post leads one already passes both.
Dict direct_leader_of(const Dict& person, int64_t registry_no, const std::string& member_post,
                      bool leader, const std::string& department, PeopleHost* host,
                      const ParentHall* known_hall = nullptr,
                      const bool* known_position = nullptr) {
    if (!host || leader) return Dict();
    PeopleCaches& caches = host->caches();
    bool cached = caches.monthly_department_cache_enabled && registry_no > 0;
    if (cached) {
        const MonthlyAnswers* known = caches.monthly_answers.find(registry_no);
        if (known && known->direct_leader) return *known->direct_leader;
    }
    // The answer is handed on, not copied again; the sect leader is asked for only when it
    // is the answer.
    auto remember = [&](Dict found) {
        if (cached) caches.monthly_answers.at(registry_no).direct_leader = found;
        return found;
    };
    if (department.empty() || department == "掌门峰") return remember(host->leader());
    ParentHall asked;
    if (!known_hall) parent_hall_of(department, host, asked);
    const ParentHall& hall = known_hall ? *known_hall : asked;
    bool position = known_position ? *known_position : is_leadership_position(member_post, host);
    if (position) return remember(hall.filled() ? *hall.seat : host->leader());
    std::optional<Dict> held;
    const Dict* own = host->department_leader_seat(department, held);
    if (own && seat_filled(*own) && !same_person_identity(*own, person))
        return remember(held ? std::move(*held) : *own);
    if (hall.filled()) return remember(*hall.seat);
    return remember(host->leader());
}

// leadership_exp_bonus of a non-empty `person`, as direct_leader_of takes it; `known_position`
// as for direct_leader_of.
int64_t leadership_bonus_of(const Dict& person, int64_t registry_no, const std::string& member_post,
                            bool leader, const std::string& department, PeopleHost* host,
                            const bool* known_position = nullptr) {
    if (!host) return 0;
    PeopleCaches& caches = host->caches();
    bool cached = caches.monthly_department_cache_enabled && registry_no > 0;
    bool direct_known = false;  // the month holds the direct leader already
    if (cached) {
        const MonthlyAnswers* known = caches.monthly_answers.find(registry_no);
        if (known && known->leadership_exp_bonus) return *known->leadership_exp_bonus;
        direct_known = known && known->direct_leader;
    }
    int64_t bonus = 0;
    std::optional<Dict> found_direct;  // a direct leader this call worked out, kept below
    if (!leader) {
        int64_t c = leader_comprehension(host);
        bonus = floor_div(c, 24);
        const bool position =
            known_position ? *known_position : is_leadership_position(member_post, host);
        if (position) {
            bonus += floor_div(c, 10);
        } else {
            ParentHall hall;
            parent_hall_of(department, host, hall);
            // Worked out here unless the month holds it, and kept with the bonus in one write.
            Dict direct = direct_known ? direct_leader_of(person, registry_no, member_post, leader,
                                                          department, host, &hall, &position)
                                       : direct_leader_of(person, 0, member_post, leader,
                                                          department, host, &hall, &position);
            if (!direct.empty()) bonus += floor_div(effective_comprehension(direct, host), 14);
            if (const Dict* parent = counted_parent_leader(hall, direct))
                bonus += floor_div(effective_comprehension(*parent, host), 18);
            // Handed on to the slot, not copied: nothing reads it here after this.
            if (cached && !direct_known) found_direct.emplace(std::move(direct));
        }
    }
    if (cached) {
        MonthlyAnswers& slot = caches.monthly_answers.at(registry_no);
        if (found_direct) slot.direct_leader = std::move(found_direct);
        slot.leadership_exp_bonus = bonus;
    }
    return bonus;
}

// `known`: the post's answers, when the caller has asked them already.
int64_t view_before_speed_trait(const PersonView& v, const Dict& person, PeopleHost* host,
                                const PostAnswers* known = nullptr) {
    if (v.empty || v.deceased) return 0;
    int64_t comprehension = view_comprehension(v, person, host);
    bool leader = known ? known->leader : is_leader_view(v, person, host);
    int64_t d = martial_exp_daily_for_comprehension(comprehension, v.spirit_root_tier, leader);
    int64_t base = round_to_int(static_cast<double>(d) * (1.0 + v.art_exp_bonus));
    if (v.encounter) return std::max<int64_t>(1, base);
    std::string department = host ? host->person_department(person) : std::string();
    int64_t facility = host ? host->department_exp_bonus(department) : 0;
    // is_leadership_position from the post's answer.
    const bool position = known && known->leadership && v.member_post != LEADER_POST;
    return std::max<int64_t>(
        1, base + facility +
               leadership_bonus_of(person, v.registry_no, v.member_post, leader, department, host,
                                   known ? &position : nullptr));
}

int64_t view_exp_daily(const PersonView& v, const Dict& person, PeopleHost* host,
                       bool include_blessing, bool include_cave,
                       const PostAnswers* known = nullptr) {
    if (v.empty || v.deceased) return 0;
    if (v.tianji) return v.tianji_monthly_exp;
    double base = static_cast<double>(
        round_to_int(static_cast<double>(view_before_speed_trait(v, person, host, known)) *
                     (1.0 + v.trait_speed_percent)));
    double m = 1.0;
    if (host && host->is_relic_collection_member(person))
        m += host->relic_collection_effects().get_float("passive_exp", 0.0);
    if (include_blessing && !v.encounter && host && host->immortal_blessing_active())
        m *= IMMORTAL_BLESSING_MULTIPLIER;
    double cave = (include_cave && host) ? host->cave_multiplier(person) : 1.0;
    return round_to_int(base * m * cave);
}

}  // namespace

int64_t clamped_spirit_income(double value) {
    return std::clamp(spirit_stone_value(value), MIN_EFFECTIVE_SPIRIT_INCOME,
                      MAX_EFFECTIVE_SPIRIT_INCOME);
}

bool is_encounter_person(const Dict& person) {
    return person.get_bool("xunyuan_encounter", false);
}

bool is_tianji_person(const Dict& person) {
    return person.has("tianji_id") && person.has("tianji_monthly_exp");
}

bool is_leader_guard_post(std::string_view post) {
    return std::string_view(post).starts_with(LEADER_GUARD_POST) ||
           post == LEGACY_LEADER_GUARD_POST;
}

bool is_leadership_post(std::string_view post, PeopleHost* host) {
    if (post.empty()) return false;
    if (is_leader_guard_post(post)) return true;
    return host && host->is_department_leader_post(post);
}

bool is_leadership_position(std::string_view post, PeopleHost* host) {
    return post != LEADER_POST && is_leadership_post(post, host);
}

double base_spirit_income_for_level(int64_t small_level) {
    // One figure per step, worked out once: every month asks for every person's.
    static const std::array<double, JIANGHU_TOTAL_RANK_COUNT> incomes =
        per_step_figures([](const CultivationIndices& idx, double p) {
            double base = REALM_INCOME_BASES[idx.realm];
            double cap = REALM_INCOME_CAPS[idx.realm];
            return base * std::pow(cap / base, p);
        });
    return incomes[static_cast<size_t>(clamp_step(small_level))];
}

int64_t spirit_income_for_level(int64_t initiative, int64_t mentorship_index, int64_t small_level,
                                bool is_department_leader, bool is_leader) {
    double realm = base_spirit_income_for_level(small_level);
    int64_t expected = expected_mental_stat_for_level(small_level, mentorship_index, is_leader);
    double dao = std::clamp(
        static_cast<double>(initiative) / static_cast<double>(std::max<int64_t>(1, expected)), 0.8,
        1.2);
    double role = is_leader ? 1.1 : (is_department_leader ? 1.08 : 1.0);
    return clamped_spirit_income(realm * dao * role *
                                 spirit_root_income_multiplier(mentorship_index));
}

double trait_spirit_stone_income_bonus(const Dict& person) {
    return trait_percent_bonus(person, "spirit_stone_income_percent");
}

int64_t base_effective_martial_points(const Dict& person, PeopleHost* host) {
    PersonView scratch;
    return view_base_points(person_view(person, host, scratch), person, host);
}

namespace {

// The month's remembered view of `person` (or one read into `scratch`); the slot of the
// person's monthly answers is fetched ahead, as the pay asks for them next.
const PersonView& pay_view(const Dict& person, PeopleHost* host, PersonView& scratch) {
    PersonViewMemo* memo = nullptr;
    const PersonView& v = person_view(person, host, scratch, &memo);
    if (memo && v.registry_no > 0) host->caches().monthly_answers.prefetch(v.registry_no);
    return v;
}

int64_t blessed_points(const PersonView& v, PeopleHost* host, int64_t value,
                       bool include_blessing) {
    if (include_blessing && value > 0 && !v.encounter && host && host->immortal_blessing_active())
        value = round_to_int(static_cast<double>(value) * IMMORTAL_BLESSING_MULTIPLIER);
    return value;
}

}  // namespace

int64_t effective_martial_points(const Dict& person, PeopleHost* host, bool include_blessing) {
    PersonView scratch;
    const PersonView& v = pay_view(person, host, scratch);
    return blessed_points(v, host, view_base_points(v, person, host), include_blessing);
}

MonthlyPay monthly_pay(const Dict& person, PeopleHost* host) {
    // Nothing between the two reads the view could have moved: the income asks the host and
    // the leader's record only, so the experience reads the same view and post answers.
    PersonView scratch;
    const PersonView& v = pay_view(person, host, scratch);
    MonthlyPay pay;
    PostAnswers post;
    const bool living = !v.empty && !v.deceased;
    if (living) {
        post = post_answers(v, person, host);
        pay.points = blessed_points(v, host, points_of(v, host, post), true);
    }
    double monthly = host ? host->cave_monthly_multiplier(person, SETTLED_EXP_MONTH_SECONDS) : 1.0;
    pay.exp = round_to_int(static_cast<double>(view_exp_daily(v, person, host, true, false,
                                                              living ? &post : nullptr)) *
                           monthly);
    return pay;
}

int64_t cultivation_before_speed_trait(const Dict& person, PeopleHost* host) {
    PersonView scratch;
    return view_before_speed_trait(person_view(person, host, scratch), person, host);
}

int64_t base_effective_martial_exp_daily(const Dict& person, PeopleHost* host) {
    PersonView scratch;
    const PersonView& v = person_view(person, host, scratch);
    return round_to_int(static_cast<double>(view_before_speed_trait(v, person, host)) *
                        (1.0 + v.trait_speed_percent));
}

int64_t effective_martial_exp_daily(const Dict& person, PeopleHost* host, bool include_blessing,
                                    bool include_cave) {
    PersonView scratch;
    return view_exp_daily(person_view(person, host, scratch), person, host, include_blessing,
                          include_cave);
}

int64_t effective_martial_exp_yearly(const Dict& person, PeopleHost* host) {
    return effective_martial_exp_daily(person, host) * 12;
}

int64_t settled_facility_exp(const Dict& person, PeopleHost* host) {
    double monthly = host ? host->cave_monthly_multiplier(person, SETTLED_EXP_MONTH_SECONDS) : 1.0;
    PersonView scratch;
    const PersonView& v = person_view(person, host, scratch);
    return round_to_int(static_cast<double>(view_exp_daily(v, person, host, true, false)) *
                        monthly);
}

Dict direct_leader_for_person(const Dict& person, PeopleHost* host) {
    if (!host || person.empty() || is_leader_person(person, host)) return Dict();
    return direct_leader_of(person, person_registry_no(person), person.get_string("member_post"),
                            false, host->person_department(person), host);
}

Dict parent_hall_leader_for_person(const Dict& person, const Dict& direct_leader,
                                   PeopleHost* host) {
    if (!host) return Dict();
    ParentHall hall;
    parent_hall_of(host->person_department(person), host, hall);
    const Dict* parent = counted_parent_leader(hall, direct_leader);
    return parent ? *parent : Dict();
}

int64_t leadership_exp_bonus(const Dict& person, PeopleHost* host) {
    if (!host || person.empty()) return 0;
    return leadership_bonus_of(person, person_registry_no(person), person.get_string("member_post"),
                               is_leader_person(person, host), host->person_department(person),
                               host);
}

int64_t yearly_stipend_for_income(int64_t monthly_realm_income, bool is_department_leader,
                                  bool is_leader) {
    double post = is_leader ? 1.15 : (is_department_leader ? 1.08 : 1.0);
    return std::max<int64_t>(
        20, spirit_stone_value(static_cast<double>(monthly_realm_income) * 2.0 * post));
}

void ensure_stipend_factor(Dict person, PeopleHost* host) {
    if (person.has("stipend_factor")) return;
    person.set("stipend_factor", host_randf_range(host, 0.8, 1.2));
}

int64_t yearly_stipend_for_person(Dict person, PeopleHost* host) {
    ensure_stipend_factor(person, host);
    return yearly_stipend_at_level(person, host, current_small_level(person),
                                   is_leadership_post(person.get_string("member_post"), host),
                                   is_leader_person(person, host));
}

int64_t yearly_stipend_at_level(Dict person, PeopleHost* host, int64_t small_level,
                                bool is_department_leader, bool is_leader) {
    ensure_stipend_factor(person, host);
    int64_t income = round_to_int(base_spirit_income_for_level(small_level));
    int64_t base = yearly_stipend_for_income(income, is_department_leader, is_leader);
    return std::max<int64_t>(20, spirit_stone_value(static_cast<double>(base) *
                                                    person.get_float("stipend_factor", 1.0)));
}

}  // namespace veltmar::people
