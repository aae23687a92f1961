/*
 * Turns cultivation experience into a step on one ladder of ranks, and a step into realm, phase,
 * labels and a person's derived fields. Two tables built on first use, the cost of each step and
 * the running total, serve the conversions in both directions. A gain puts the record into bank
 * form: a base step plus the experience gathered since that step's start, with the step held at
 * the segment's gate until a new segment starts. The gain then refreshes the gate flags and runs
 * the level update when step or readiness changed or the realm text is empty. A remembered view
 * spares rereading the record.
 */
#include "people/cultivation_rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <utility>
#include <vector>

#include "core/int_math.h"
#include "people/attribute_rules.h"
#include "people/income_rules.h"
#include "people/key_hint.h"
#include "people/lifespan_rules.h"
#include "people/people_host.h"
#include "people/person_rules.h"
#include "people/person_view_rules.h"
#include "people/personality_rules.h"
#include "people/spirit_root_rules.h"
#include "people/stat_row_rules.h"

namespace veltmar::people {

Dict CultivationIndices::to_dict() const {
    return Dict{{"realm", realm},
                {"sublevel", sublevel},
                {"phase", phase},
                {"rank", rank},
                {"in_realm", in_realm}};
}

Dict CultivationProgress::to_dict() const {
    return Dict{{"step", step},       {"start_exp", start_exp},
                {"current", current}, {"required", required},
                {"ratio", ratio},     {"breakthrough_gate", breakthrough_gate}};
}

int max_jianghu_small_level() {
    return MAX_JIANGHU_SMALL_LEVEL;
}

// The clamp comes before the narrowing to int, so a huge 64-bit step ends at the last step instead
// of wrapping.
int clamp_step(int64_t step) {
    return static_cast<int>(std::clamp<int64_t>(step, 0, MAX_JIANGHU_SMALL_LEVEL));
}

// Steps 0 to 8 are the nine ranks of realm 0, which has no phases (phase is -1); later realms take
// 30 steps each, in three phases of ten. Step 47 gives p = 38, so realm 2, sublevel 8, phase 0,
// rank 9.
CultivationIndices cultivation_indices_from_step(int64_t step) {
    int s = clamp_step(step);
    CultivationIndices out;
    if (s < QI_REFINING_RANK_COUNT) {
        out.realm = 0;
        out.sublevel = s;
        out.phase = -1;
        out.rank = s + 1;
    } else {
        int p = s - QI_REFINING_RANK_COUNT;
        out.realm = std::clamp(1 + p / POST_QI_REALM_RANK_COUNT, 1, JIANGHU_REALM_COUNT - 1);
        out.sublevel = p % POST_QI_REALM_RANK_COUNT;
        out.phase = out.sublevel / REALM_PHASE_RANK_COUNT;
        out.rank = out.sublevel % REALM_PHASE_RANK_COUNT + 1;
    }
    out.in_realm = out.sublevel;
    return out;
}

int small_level_from_indices(int64_t realm, int64_t sublevel) {
    int64_t r = std::clamp<int64_t>(realm, 0, JIANGHU_REALM_COUNT - 1);
    if (r == 0) return static_cast<int>(std::clamp<int64_t>(sublevel, 0, 8));
    return static_cast<int>(QI_REFINING_RANK_COUNT + (r - 1) * POST_QI_REALM_RANK_COUNT +
                            std::clamp<int64_t>(sublevel, 0, POST_QI_REALM_RANK_COUNT - 1));
}

int realm_start_step(int64_t realm) {
    return small_level_from_indices(realm, 0);
}

// Stretches the old 0 to 9 sublevel over the 30 steps of a later realm so that both ends meet: 0
// stays 0, 9 becomes 29 and 5 becomes 16 (16.1 rounded). Realm 0 is not stretched, only clamped.
int legacy_realm_sublevel_to_step(int64_t realm, int64_t old_sublevel) {
    int64_t r = std::clamp<int64_t>(realm, 0, JIANGHU_REALM_COUNT - 1);
    if (r == 0) return small_level_from_indices(0, old_sublevel);
    double s = static_cast<double>(std::clamp<int64_t>(old_sublevel, 0, 9));
    return small_level_from_indices(r, static_cast<int64_t>(std::round(s / 9.0 * 29.0)));
}

double cultivation_reference_exp_income(int64_t step) {
    CultivationIndices idx = cultivation_indices_from_step(step);
    double income = CULTIVATION_REFERENCE_EXP_INCOME[idx.realm];
    // Realm 0 has phase -1, which must not be used as an index.
    if (idx.realm > 0) income *= CULTIVATION_PHASE_EXP_MULTIPLIERS[idx.phase];
    return income;
}

int64_t calculate_cultivation_rank_exp_for_step(int64_t step) {
    CultivationIndices idx = cultivation_indices_from_step(step);
    double years = 0.0;
    double rank_factor = 1.0;
    if (idx.realm == 0) {
        years = QI_REFINING_RANK_YEARS[idx.sublevel];
    } else {
        // The table's years cover a whole phase of ten ranks, hence a tenth for each. rank_factor
        // climbs from 0.82 at rank 1 to 1.18 at rank 10 and averages 1, so later ranks cost more
        // while the phase's total stays the same before rounding.
        years = CULTIVATION_PHASE_YEAR_REQUIREMENTS[idx.realm - 1][idx.phase] / 10.0;
        double t = (idx.rank - 1) / 9.0;
        rank_factor = 0.82 + 0.36 * t;
    }
    double raw = years * 12.0 * cultivation_reference_exp_income(step) * rank_factor;
    return std::max<int64_t>(100, static_cast<int64_t>(std::round(raw / 100.0)) * 100);
}

namespace {

// prefix[s] is the experience at which step s starts and prefix[s + 1] the point where it is
// complete, so the one extra entry gives the last step an end too.
struct ExpTables {
    std::vector<int64_t> step_exp;  // 219
    std::vector<int64_t> prefix;    // 220, prefix[0] = 0
};

// Built once; the table is a pure function of the constants above.
const ExpTables& exp_tables() {
    static const ExpTables tables = [] {
        ExpTables t;
        t.step_exp.reserve(JIANGHU_TOTAL_RANK_COUNT);
        t.prefix.reserve(JIANGHU_TOTAL_RANK_COUNT + 1);
        t.prefix.push_back(0);
        for (int s = 0; s < JIANGHU_TOTAL_RANK_COUNT; ++s) {
            int64_t value = calculate_cultivation_rank_exp_for_step(s);
            // Every step costs at least 100 more than the one before.
            if (s > 0) value = std::max(value, t.step_exp.back() + 100);
            t.step_exp.push_back(value);
            t.prefix.push_back(t.prefix.back() + value);
        }
        return t;
    }();
    return tables;
}

// The index may go one past the last step, unlike the range of clamp_step, so callers can ask for
// the end of the final step.
int64_t prefix_at(int64_t index) {
    const auto& prefix = exp_tables().prefix;
    return prefix[std::clamp<int64_t>(index, 0, JIANGHU_TOTAL_RANK_COUNT)];
}

}  // namespace

int64_t cultivation_rank_exp_for_step(int64_t step) {
    return exp_tables().step_exp[clamp_step(step)];
}

int64_t cultivation_exp_for_step(int64_t step) {
    return prefix_at(clamp_step(step));
}

// Returns the last step whose start is not above exp: exactly prefix[3] gives 3, one less gives 2.
// The search relies on prefix being strictly increasing, which exp_tables ensures.
int cultivation_step_for_exp(int64_t exp) {
    if (exp < 0) return 0;
    const auto& prefix = exp_tables().prefix;
    if (exp >= prefix[MAX_JIANGHU_SMALL_LEVEL]) return MAX_JIANGHU_SMALL_LEVEL;
    // The steps whose start is reached: a count of prefix[1..] <= exp, halving without
    // branches (every month asks this of every person, with no pattern to predict).
    const int64_t* base = prefix.data() + 1;
    size_t n = MAX_JIANGHU_SMALL_LEVEL;
    while (n > 1) {
        const size_t half = n / 2;
        base = base[half] <= exp ? base + half : base;
        n -= half;
    }
    // If base never moved, its entry has not been compared yet, so this last test is what tells
    // step 0 from step 1.
    return static_cast<int>(base - (prefix.data() + 1)) + (*base <= exp ? 1 : 0);
}

// The gate is the last step of the current segment: 8 in realm 0, then the tenth rank of each
// phase. Step 9 gives 18, 18 gives itself and 19 gives 28.
int cultivation_gate_step_for_step(int64_t step) {
    int s = clamp_step(step);
    if (s < QI_REFINING_RANK_COUNT) return QI_REFINING_RANK_COUNT - 1;
    return s + (9 - (s - QI_REFINING_RANK_COUNT) % REALM_PHASE_RANK_COUNT);
}

// Gates sit at 8, 18, 28 and so on, and breaking through leads to the step right after. The
// ladder's last step ends a phase as well but has nothing above it, so it returns -1 like an
// ordinary step.
int breakthrough_target_step_for_gate(int64_t gate) {
    int g = clamp_step(gate);
    if (g >= MAX_JIANGHU_SMALL_LEVEL) return -1;
    if (g == 8) return 9;
    if (g >= 9 && (g - 8) % 10 == 0) return g + 1;
    return -1;
}

bool is_breakthrough_gate(int64_t step) {
    return breakthrough_target_step_for_gate(step) >= 0;
}

int64_t cultivation_gate_cap_exp(int64_t gate) {
    return prefix_at(clamp_step(gate) + 1);
}

int cultivation_segment_start_step(int64_t step) {
    int s = clamp_step(step);
    if (s < QI_REFINING_RANK_COUNT) return 0;
    return QI_REFINING_RANK_COUNT + ((s - QI_REFINING_RANK_COUNT) / 10) * 10;
}

bool is_bank_form(const Dict& person) {
    return person.get_bool("cultivation_bank_model", false);
}

namespace {

int64_t banked_exp(const Dict& person) {
    return std::max<int64_t>(0, person.get_int("martial_exp", 0));
}

int bank_base_step(const Dict& person) {
    return clamp_step(person.get_int("cultivation_base_step", 0));
}

}  // namespace

// Brings both forms to one scale, the total counted from step 0. In bank form martial_exp counts
// only from the base step's start, so that start is added; otherwise it is the total already.
int64_t cultivation_effective_exp(const Dict& person) {
    int64_t e = banked_exp(person);
    if (!is_bank_form(person)) return e;
    return prefix_at(bank_base_step(person)) + e;
}

int current_small_level(const Dict& person) {
    if (is_bank_form(person)) {
        int base = bank_base_step(person);
        // Surplus may carry the total past the gate, but the step stops there: base 9 never gives
        // more than 18, whatever is banked. The last segment's gate is no breakthrough gate, so
        // there only the ladder's end is the limit.
        int reached = std::max(base, cultivation_step_for_exp(cultivation_effective_exp(person)));
        int gate = cultivation_gate_step_for_step(base);
        if (is_breakthrough_gate(gate)) return std::min(reached, gate);
        return std::min(reached, MAX_JIANGHU_SMALL_LEVEL);
    }
    int64_t exp = person.get_int("martial_exp", 0);
    // Outside bank form a waiting person's step is the stored gate, because a total that fills
    // gate 18 would by itself read as step 19.
    if (person.get_bool("breakthrough_ready", false))
        return clamp_step(person.get_int("breakthrough_gate_step", cultivation_step_for_exp(exp)));
    return cultivation_step_for_exp(exp);
}

namespace {

// Counts from the base step's start to the end of its gate step, so merely reaching the gate is
// not enough: base 9 needs prefix[19] - prefix[9], which covers step 18 as well. The given gate
// only caps the base, and the result is at least 1.
int64_t required_martial_exp_below(const Dict& person, int64_t gate) {
    gate = clamp_step(gate);
    int64_t base = std::clamp<int64_t>(person.get_int("cultivation_base_step", 0), 0, gate);
    int64_t base_gate = cultivation_gate_step_for_step(base);
    return std::max<int64_t>(1, prefix_at(base_gate + 1) - prefix_at(base));
}

}  // namespace

int64_t breakthrough_required_martial_exp(const Dict& person) {
    return required_martial_exp_below(
        person, person.get_int("breakthrough_gate_step",
                               cultivation_gate_step_for_step(current_small_level(person))));
}

// Leaves out the stored gate step, so the answer follows the person's current step even when
// breakthrough_gate_step says otherwise.
int64_t own_gate_required_martial_exp(const Dict& person) {
    return required_martial_exp_below(person,
                                      cultivation_gate_step_for_step(current_small_level(person)));
}

// Readiness and gate step go together: ready comes with a stored gate step, and not ready leaves
// that key absent. The base step alone picks the gate, so cultivation_base_step and martial_exp
// must be written before this runs.
void refresh_cultivation_bank_gate(Dict person) {
    int base = bank_base_step(person);
    int gate = cultivation_gate_step_for_step(base);
    // The required amount is measured from the base's own gate, not a stale stored one.
    person.erase("breakthrough_gate_step");
    if (is_breakthrough_gate(gate) &&
        banked_exp(person) >= breakthrough_required_martial_exp(person)) {
        person.set("breakthrough_ready", true);
        person.set("breakthrough_gate_step", int64_t{gate});
    } else {
        person.set("breakthrough_ready", false);
    }
}

// Experience beyond what the new segment needs is kept, and the refresh at the end may mark the
// person ready at once.
void start_cultivation_bank_segment(Dict person, int64_t base_step, int64_t remaining) {
    person.set("cultivation_bank_model", true);
    person.set("cultivation_base_step", int64_t{clamp_step(base_step)});
    person.set("martial_exp", std::max<int64_t>(0, remaining));
    refresh_cultivation_bank_gate(person);
}

void ensure_cultivation_bank_model(Dict person) {
    if (is_bank_form(person)) return;
    int64_t stored = banked_exp(person);
    int shown = cultivation_step_for_exp(stored);
    if (person.get_bool("breakthrough_ready", false))
        shown = clamp_step(person.get_int("breakthrough_gate_step", shown));
    // The base is the segment's start, not the step shown, so progress already made toward the
    // gate still counts. Someone ready at gate 18 gets base 9, and a stored total of prefix[19]
    // becomes prefix[19] - prefix[9], exactly the required amount, so the refresh finds them ready
    // again.
    int base = cultivation_segment_start_step(shown);
    person.set("cultivation_bank_model", true);
    person.set("cultivation_base_step", int64_t{base});
    person.set("martial_exp", std::max<int64_t>(0, stored - prefix_at(base)));
    refresh_cultivation_bank_gate(person);
}

namespace {

// What a person's month already knows that the level update would read again: the step, the
// effective initiative (its talents' part included), the spirit root, the post and whether
// the person leads the sect.
struct KnownLevelInputs {
    int step = 0;
    int64_t initiative = 0;
    int spirit_root_tier = 0;
    // Points into the remembered view, so that view must outlive the update and keep this field
    // untouched meanwhile.
    const std::string* member_post = nullptr;
    bool leader = false;
};

void update_level(Dict person, PeopleHost* host, bool sync_attributes,
                  const KnownLevelInputs* known);

// The level update writes the realm texts, the level-scaled combat stats, the lifespan, the
// income, the stipend, the personality and the leader's rows. Of these the view holds only
// the lifespan (its talent bonus scales with it) and whether the realm text is empty, so the
// remembered view is kept through it unless the lifespan moved.
void update_level_keeping_view(Dict person, PeopleHost* host, PersonViewMemo& memo) {
    const uint32_t reads = memo.reads;
    // A view current in every part it read gives the update its inputs (the update itself
    // changes none of them).
    if (!person.empty() && memo.holds(person)) {
        const PersonView& seen = memo.view;
        KnownLevelInputs known;
        known.step = seen.small_level;
        known.initiative = seen.initiative;
        known.spirit_root_tier = seen.spirit_root_tier;
        known.member_post = &seen.member_post;
        known.leader = is_leader_person(person, seen.member_post, host);
        update_level(person, host, true, &known);
    } else {
        update_person_jianghu_level(person, host, true);
    }
    // A view the update read for itself is as current as its versions say.
    if (memo.reads != reads) return;
    PersonView& v = memo.view;
    const Value* lifespan = person.find("lifespan");
    if ((lifespan ? lifespan->as_int(0) : 0) != v.lifespan) {
        memo.parts.clear();  // read afresh when next asked for
        return;
    }
    const Value* level = person.find("jianghu_level");
    v.jianghu_level_empty = !level || level->str().empty();
    // The update may have appended keys to the record, so whether the gate step is still the last
    // entry has to be looked up again.
    v.gate_last = v.has_gate_key && std::prev(person.end())->first == "breakthrough_gate_step";
    memo.record_person_version(person);
}

}  // namespace

// Experience keeps adding up while a person waits at a gate; only the step is held. A zero or
// negative amount changes nothing, so experience cannot be taken away through here.
void apply_monthly_cultivation(Dict person, int64_t amount, PeopleHost* host) {
    if (amount <= 0 || person.empty()) return;
    // Only the record's own entries are read here: the nested lists need not be checked.
    if (PersonViewMemo* seen = monthly_person_view(person, host, false)) {
        if (seen->view.deceased) return;
    } else if (is_person_deceased(person)) {
        return;
    }
    if (host) host->record_ranking_exp(person, amount);
    PersonView scratch;
    // Asked for again because the host call above lies between. Without a memo the view is read
    // into a local, and the bank branch then works the same way but leaves nothing remembered.
    PersonViewMemo* memo = monthly_person_view(person, host, false);
    if (!memo) scratch = read_person_view(person);
    PersonView& v = memo ? memo->view : scratch;
    if (v.bank_form) {
        // The bank form's gain from the view: the same writes as the general path below.
        int before_step = v.small_level;
        // The view's gate fields are overwritten further down; these copies tell what the record
        // held on entry, which decides later whether the two gate entries need writing at all.
        bool before_ready = v.breakthrough_ready;
        const bool held_ready = v.ready_stored_true;
        const bool held_gate = v.gate_stored_int;
        const int64_t held_gate_step = v.gate_step;
        int64_t exp = std::max<int64_t>(0, v.martial_exp) + amount;
        // The next lines may add martial_exp to the record. A changed size reveals that, and the
        // view's gate_last can then no longer be relied on.
        const size_t size_before = person.size();
        Value& exp_slot = person.at_known("martial_exp", memo ? memo->exp_slot : nullptr);
        exp_slot = exp;
        if (memo) memo->exp_slot = &exp_slot;
        int base = clamp_step(v.base_step);
        int gate = cultivation_gate_step_for_step(base);
        // A person waiting at a gate keeps the gate step as the record's last entry: erasing
        // it and putting it back would leave the same entries in the same order.
        bool gate_kept_in_place = false;
        if (v.has_gate_key) {
            // The view knows whether the gate is last, unless the experience was just added.
            const bool gate_last = person.size() == size_before
                                       ? v.gate_last
                                       : std::prev(person.end())->first == "breakthrough_gate_step";
            // Keeping the gate step in place also needs an existing breakthrough_ready entry: one
            // set later would be appended behind the gate step, while the general path puts it
            // ahead.
            gate_kept_in_place = gate_last && (held_ready || v.ready_stored_false ||
                                               person.has("breakthrough_ready"));
            if (!gate_kept_in_place) person.erase("breakthrough_gate_step");
        }
        // The view is cleared of readiness and gate step, as refresh_cultivation_bank_gate does to
        // the record, before the step and the required amount are worked out again.
        v.martial_exp = exp;
        v.breakthrough_ready = false;
        v.has_gate_key = false;
        v.gate_numeric = false;
        int after_step = view_small_level(v);
        v.small_level = after_step;
        bool after_ready = false;
        if (is_breakthrough_gate(gate)) {
            // breakthrough_required_martial_exp without a stored gate step.
            int64_t own_gate = clamp_step(cultivation_gate_step_for_step(after_step));
            int64_t from = std::clamp<int64_t>(v.base_step, 0, own_gate);
            int64_t base_gate = cultivation_gate_step_for_step(from);
            // With base 9 and a step of at most 18, from is 9 and base_gate is 18, so ready means
            // at least prefix[19] - prefix[9] banked.
            after_ready = exp >= std::max<int64_t>(1, prefix_at(base_gate + 1) - prefix_at(from));
        }
        // The gate step was left in place in case the person is still ready; when the amount falls
        // short it has to go after all.
        if (gate_kept_in_place && !after_ready) person.erase("breakthrough_gate_step");
        if (after_ready) {
            // Still waiting at the same gate: the record holds both already.
            if (!gate_kept_in_place || !held_ready || !held_gate || held_gate_step != gate) {
                person.set("breakthrough_ready", true);
                person.set("breakthrough_gate_step", int64_t{gate});
            }
            v.breakthrough_ready = true;
            v.has_gate_key = v.gate_numeric = true;
            v.gate_step = gate;
        } else if (!v.ready_stored_false) {
            person.set("breakthrough_ready", false);
        }
        v.ready_stored_false = !after_ready;
        v.ready_stored_true = after_ready;
        v.gate_stored_int = after_ready;
        // Ready: the gate step was kept last or put back last; else it is gone.
        v.gate_last = after_ready;
        // Taken after the writes above, so that update_level_keeping_view finds the view current
        // and can use its inputs.
        if (memo) memo->record_person_version(person);
        if (after_step > before_step && host) host->queue_main_role_upgrade(person);
        // A gain that stays inside a step, with readiness unchanged, alters no realm text or
        // level-based income, so the update is left out; an empty realm text forces it.
        if (after_step != before_step || after_ready != before_ready || v.jianghu_level_empty) {
            if (memo)
                update_level_keeping_view(person, host, *memo);
            else
                update_person_jianghu_level(person, host, true);
        }
        return;
    }
    // The conversion and the writes below bypass the view, so it is dropped rather than left
    // describing the old record.
    forget_person_view(person, host);
    // Conversion comes before the first reading of step and readiness, so the later comparison
    // shows the effect of the gain and not of the change of form.
    ensure_cultivation_bank_model(person);
    int before_step = current_small_level(person);
    bool before_ready = person.get_bool("breakthrough_ready", false);
    person.set("martial_exp", banked_exp(person) + amount);
    refresh_cultivation_bank_gate(person);
    int after_step = current_small_level(person);
    if (after_step > before_step && host) host->queue_main_role_upgrade(person);
    bool after_ready = person.get_bool("breakthrough_ready", false);
    if (after_step != before_step || after_ready != before_ready ||
        person.get_string("jianghu_level").empty())
        update_person_jianghu_level(person, host, true);
}

// Only gains are multiplied by the blessing, and with a null host the amount goes on unscaled. A
// negative amount reaches apply_monthly_cultivation, which ignores it.
void add_martial_exp(Dict person, int64_t amount, PeopleHost* host) {
    if (person.empty() || is_person_deceased(person)) return;
    if (amount > 0 && host && host->immortal_blessing_active())
        amount = round_to_int(static_cast<double>(amount) * IMMORTAL_BLESSING_MULTIPLIER);
    apply_monthly_cultivation(person, amount, host);
}

// Comprehension 23 gives a non-leader 4 + 23 / 5 = 8 and a leader 6 + 23 / 4 = 11 before the
// spirit root multiplier; the rounded result is held between 1 and 600.
int64_t martial_exp_daily_for_comprehension(int64_t comprehension, int64_t root_index,
                                            bool is_leader) {
    int64_t base = is_leader ? 6 : 4;
    int64_t divisor = is_leader ? 4 : 5;
    // floor division, also for a negative comprehension
    int64_t q = comprehension / divisor;
    // C++ division truncates toward zero, so -7 / 5 is -1 with remainder -2 and is lowered to -2
    // here.
    if (comprehension % divisor != 0 && comprehension < 0) --q;
    double value = static_cast<double>(base + q) * spirit_root_cultivation_multiplier(root_index);
    return std::clamp<int64_t>(static_cast<int64_t>(std::round(value)), 1, 600);
}

int64_t random_martial_exp_inside_step(int64_t step, SeededRandom* rng) {
    int s = clamp_step(step);
    // The largest offset is one short of the step's cost, so the total stays below the next step's
    // start. The result is a total from step 0, not a banked amount.
    int64_t span = std::max<int64_t>(0, cultivation_rank_exp_for_step(s) - 1);
    int64_t offset = randi_or_mid(rng, 0, span);
    return prefix_at(s) + offset;
}

Dict cultivation_progress_window_for_step(int64_t step) {
    int s = clamp_step(step);
    int64_t start = prefix_at(s);
    int64_t required = cultivation_rank_exp_for_step(s);
    // At a gate the window widens to the whole segment: step 18 runs from prefix[9] to prefix[19]
    // instead of covering only its own cost. The ladder's last step is no breakthrough gate and
    // keeps its own window.
    bool gate = cultivation_gate_step_for_step(s) == s && is_breakthrough_gate(s);
    if (gate) {
        start = prefix_at(cultivation_segment_start_step(s));
        required = prefix_at(s + 1) - start;
    }
    return Dict{{"step", s},
                {"start_exp", start},
                {"required", std::max<int64_t>(1, required)},
                {"breakthrough_gate", gate}};
}

CultivationProgress cultivation_display_progress(const Dict& person) {
    CultivationProgress out;
    out.step = current_small_level(person);
    Dict window = cultivation_progress_window_for_step(out.step);
    out.start_exp = window.get_int("start_exp");
    out.required = std::max<int64_t>(1, window.get_int("required", 1));
    out.breakthrough_gate = window.get_bool("breakthrough_gate");
    // The effective total can lie outside the window, for instance when surplus is banked beyond a
    // gate, so it is clamped to what the window can show.
    out.current =
        std::clamp<int64_t>(cultivation_effective_exp(person) - out.start_exp, 0, out.required);
    if (person.get_bool("breakthrough_ready", false) || out.step >= MAX_JIANGHU_SMALL_LEVEL)
        out.current = out.required;
    out.ratio =
        std::clamp(static_cast<double>(out.current) / static_cast<double>(out.required), 0.0, 1.0);
    return out;
}

// Unlike cultivation_display_progress, this measures inside the current step even at a gate, so
// the two can differ at step 18. 100 is kept for a ready person or the last step; otherwise the
// value stops at 99.
int jianghu_progress_percent(const Dict& person) {
    int step = current_small_level(person);
    if (person.get_bool("breakthrough_ready", false) || step >= MAX_JIANGHU_SMALL_LEVEL) return 100;
    int64_t need = cultivation_rank_exp_for_step(step);
    int64_t have =
        std::clamp<int64_t>(cultivation_effective_exp(person) - prefix_at(step), 0, need);
    // need is at least 100 by the way the table is built, so the division never meets zero.
    int64_t percent = have * 100 / need;
    return static_cast<int>(std::clamp<int64_t>(percent, 0, 99));
}

std::string jianghu_progress_text(const Dict& person) {
    return std::to_string(jianghu_progress_percent(person)) + "%";
}

std::string chinese_rank_number(int64_t n) {
    static constexpr std::array<std::string_view, 11> digits = {"零", "一", "二", "三", "四", "五",
                                                                "六", "七", "八", "九", "十"};
    return std::string(digits[std::clamp<int64_t>(n, 0, 10)]);
}

// Realm 0 names its rank, so step 8 reads 炼气九层; later realms name only the phase, whose ten ranks
// share one text.
std::string jianghu_label_from_small_level(int64_t step) {
    CultivationIndices idx = cultivation_indices_from_step(step);
    if (idx.realm == 0) return "炼气" + chinese_rank_number(idx.rank) + "层";
    return std::string(JIANGHU_LEVELS[idx.realm]) + std::string(REALM_PHASE_NAMES[idx.phase]);
}

std::string jianghu_detailed_label_from_small_level(int64_t step) {
    CultivationIndices idx = cultivation_indices_from_step(step);
    if (idx.realm == 0) return jianghu_label_from_small_level(step);
    return jianghu_label_from_small_level(step) + std::to_string(idx.rank) + "阶";
}

std::string jianghu_full_label(int64_t realm, int64_t sublevel) {
    return jianghu_label_from_small_level(small_level_from_indices(realm, sublevel));
}

std::string jianghu_detail_realm_rank_text(const Dict& person) {
    return jianghu_detailed_label_from_small_level(current_small_level(person));
}

std::string jianghu_detail_realm_text(const Dict& person) {
    return jianghu_detail_realm_rank_text(person) + jianghu_progress_text(person);
}

std::string jianghu_level_color(int64_t index) {
    return level_color_hex(index);
}

void update_person_jianghu_level(Dict person, PeopleHost* host, bool sync_attributes) {
    update_level(std::move(person), host, sync_attributes, nullptr);
}

namespace {

// The realm text of each step, made once: every level update writes one.
const std::string& level_label(int step) {
    static const std::array<std::string, JIANGHU_TOTAL_RANK_COUNT> labels = [] {
        std::array<std::string, JIANGHU_TOTAL_RANK_COUNT> out;
        for (int s = 0; s < JIANGHU_TOTAL_RANK_COUNT; ++s)
            out[static_cast<size_t>(s)] = jianghu_label_from_small_level(s);
        return out;
    }();
    return labels[static_cast<size_t>(clamp_step(step))];
}

// Writes the realm fields first, then what is derived from the step. Inputs passed in known are
// used unchecked, so a stale view would put wrong values straight into the income and stipend;
// with null they are read from the person.
void update_level(Dict person, PeopleHost* host, bool sync_attributes,
                  const KnownLevelInputs* known) {
    if (person.empty()) return;
    settle_personality(person);
    int step = known ? known->step : current_small_level(person);
    CultivationIndices idx = cultivation_indices_from_step(step);
    static const KeyHint realm_key("jianghu_level_index");
    static const KeyHint sublevel_key("jianghu_sublevel_index");
    static const KeyHint label_key("jianghu_level");
    realm_key.slot(person) = int64_t{idx.realm};
    sublevel_key.slot(person) = int64_t{idx.in_realm};
    label_key.slot(person) = level_label(step);
    if (host) {
        static const KeyHint highest_key("xuhai_highest_realm_reached");
        Dict state = host->state();
        const Value* highest = highest_key.find(state);
        // One state entry serves all people, so it is raised but never lowered: a person in realm
        // 1 leaves a stored 3 alone.
        if ((highest ? highest->as_int(0) : 0) < idx.realm)
            state.set("xuhai_highest_realm_reached", int64_t{idx.realm});
    }
    if (sync_attributes) sync_level_for_step(person, step, host);
    // The post is read in place: nothing is written before its last use.
    static const KeyHint post_key("member_post");
    std::string_view post;
    if (known) {
        post = *known->member_post;
    } else if (const Value* stored = post_key.find(person)) {
        post = stored->str();
    }
    const bool leader = known ? known->leader : is_leader_person(person, post, host);
    const bool leadership = is_leadership_post(post, host);
    const int64_t initiative = known ? known->initiative : effective_initiative(person, host);
    const int root = known ? known->spirit_root_tier : person_spirit_root_tier(person);
    static const KeyHint contribution_key("sect_contribution_daily");
    static const KeyHint stipend_key("monthly_stipend");
    contribution_key.slot(person) =
        spirit_income_for_level(initiative, root, step, leadership, leader);
    const int64_t stipend = yearly_stipend_at_level(person, host, step, leadership, leader);
    stipend_key.slot(person) = stipend;
    // Built last, when the level, income and stipend are already in the record it is given.
    if (leader) person.set("stats", build_leader_stats(person, host));
}

}  // namespace

}  // namespace veltmar::people
