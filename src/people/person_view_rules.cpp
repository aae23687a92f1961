#include "people/person_view_rules.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <new>
#include <tuple>

#include "people/attribute_rules.h"
#include "people/cultivation_rules.h"
#include "people/people_host.h"
#include "people/person_rules.h"
#include "people/spirit_root_rules.h"
#include "people/talent_catalog.h"

namespace veltmar::people {

namespace {

using Parts = PersonViewParts;

// The typed reads of Dict::get_* on a value already found.
int64_t int_of(const Value* v, int64_t fallback) {
    return v ? v->as_int(fallback) : fallback;
}

bool bool_of(const Value* v, bool fallback) {
    return v ? v->as_bool(fallback) : fallback;
}

double float_of(const Dict& d, std::string_view key) {
    const Value* v = d.find(key);
    return v ? v->as_float(0.0) : 0.0;
}

const Dict* dict_of(const Value* v) {
    return v ? v->if_dict() : nullptr;
}

void remember(Parts* parts, const Value& container) {
    if (parts) parts->add(container);
}

uint64_t version_of(const Value& container) {
    if (const Dict* d = container.if_dict()) return d->version();
    if (const Array* a = container.if_array()) return a->version();
    return 0;
}

struct TraitBases {
    double initiative = 0.0;
    double comprehension = 0.0;
    double lifespan = 0.0;
};

struct TraitSums {
    double initiative = 0.0;
    double comprehension = 0.0;
    double lifespan = 0.0;
    double income = 0.0;
    double speed = 0.0;

    // The same terms in the same order as trait_scaled_bonus and trait_percent_bonus.
    void add(std::string_view stat, double b, const TraitBases& base) {
        if (stat == "initiative")
            initiative += std::fabs(b) < 1.0 ? base.initiative * b : b;
        else if (stat == "comprehension")
            comprehension += std::fabs(b) < 1.0 ? base.comprehension * b : b;
        else if (stat == "lifespan")
            lifespan += std::fabs(b) < 1.0 ? base.lifespan * b : b;
        else if (stat == "spirit_stone_income_percent")
            income += b;
        else if (stat == "cultivation_speed_percent")
            speed += b;
    }
};

TraitSums trait_sums(const Dict& person, const TraitBases& bases, Parts* parts) {
    TraitSums sums;
    if (!parts) {
        if (const TraitBonusList* list = trait_bonus_list(person))
            for (const auto& [stat, b] : *list) sums.add(stat, b, bases);
        return sums;
    }
    // The walk trait_bonus_list makes, keeping each container it reads.
    const Value* t = person.find("traits");
    if (!t || !t->if_array()) return sums;
    remember(parts, *t);
    for (const Value& v : *t->if_array()) {
        const Dict* trait = v.if_dict();
        if (!trait) continue;
        remember(parts, v);
        const Value* b = trait->find("bonuses");
        const Dict* table = dict_of(b);
        if (!table) continue;
        remember(parts, *b);
        for (const auto& [stat, amount] : *table) sums.add(stat, amount.as_float(0.0), bases);
    }
    return sums;
}

int64_t view_record_int(const Dict* record, std::string_view key) {
    return record ? record->get_int(key, 0) : 0;
}

}  // namespace

int view_small_level(const PersonView& v) {
    if (v.bank_form) {
        int base = clamp_step(v.base_step);
        int64_t effective = cultivation_exp_for_step(base) + std::max<int64_t>(0, v.martial_exp);
        int gate = cultivation_gate_step_for_step(base);
        const bool at_gate = is_breakthrough_gate(gate);
        // Waiting at the gate (its start reached): no search for how far past it.
        if (at_gate && (base >= gate || effective >= cultivation_exp_for_step(gate))) return gate;
        int reached = std::max(base, cultivation_step_for_exp(effective));
        if (at_gate) return std::min(reached, gate);
        return std::min(reached, MAX_JIANGHU_SMALL_LEVEL);
    }
    if (v.breakthrough_ready)
        return clamp_step(v.gate_numeric ? v.gate_step : cultivation_step_for_exp(v.martial_exp));
    return cultivation_step_for_exp(v.martial_exp);
}

PersonView read_person_view(const Dict& person, Parts* parts) {
    PersonView v;
    if (parts) parts->add_record(person);
    v.empty = person.empty();
    v.registry_no = int_of(person.find("registry_no"), 0);
    v.deceased = !v.empty && bool_of(person.find("deceased"), false);
    v.vacant = bool_of(person.find("vacant"), false);
    v.encounter = bool_of(person.find("xunyuan_encounter"), false);
    const Value* tianji_exp = person.find("tianji_monthly_exp");
    v.tianji = tianji_exp && person.has("tianji_id");
    v.tianji_monthly_exp = int_of(tianji_exp, 0);
    if (const Value* post = person.find("member_post")) v.member_post = post->as_string();
    v.spirit_root_tier = clamp_spirit_root_tier(int_of(person.find("mentorship_index"), 0));

    v.bank_form = bool_of(person.find("cultivation_bank_model"), false);
    v.martial_exp = int_of(person.find("martial_exp"), 0);
    v.base_step = int_of(person.find("cultivation_base_step"), 0);
    const Value* ready = person.find("breakthrough_ready");
    v.breakthrough_ready = bool_of(ready, false);
    v.ready_stored_false = ready && ready->is_bool() && !ready->as_bool();
    v.ready_stored_true = ready && ready->is_bool() && ready->as_bool();
    const Value* gate = person.find("breakthrough_gate_step");
    v.has_gate_key = gate != nullptr;
    v.gate_numeric = gate && (gate->is_int() || gate->is_float() || gate->is_bool());
    v.gate_step = int_of(gate, 0);
    v.gate_stored_int = gate && gate->is_int();
    v.gate_last = gate && std::prev(person.end())->first == "breakthrough_gate_step";
    const Value* level = person.find("jianghu_level");
    v.jianghu_level_empty = !level || level->str().empty();
    v.small_level = view_small_level(v);

    int64_t dharma = person.has("dharma_level") ? int_of(person.find("dharma_level"), 0)
                                                : int_of(person.find("dharma_level_index"), 0);
    v.attribute_cap =
        BASE_ATTRIBUTE_DHARMA_CAPS[std::clamp<int64_t>(dharma, 0, DHARMA_LEVEL_COUNT - 1)];
    const Value* innate_value = person.find("facility_innate");
    const Dict* innate = dict_of(innate_value);
    if (innate) remember(parts, *innate_value);
    const Value* adjustment_value = person.find("recruit_innate_adjustment");
    const Dict* adjustment = dict_of(adjustment_value);
    if (adjustment) remember(parts, *adjustment_value);
    int64_t initiative = int_of(person.find("initiative"), 0);
    int64_t comprehension = int_of(person.find("comprehension"), 0);
    v.lifespan = int_of(person.find("lifespan"), 0);
    v.facility_lifespan = int_of(person.find("facility_lifespan"), 0);
    v.lifespan_sacrificed = int_of(person.find("lifespan_sacrificed"), 0);
    const Value* age_months = person.find("age_months");
    const Value* age = person.find("age");
    v.age_months = age_months ? age_months->as_int(0) : int_of(age, 0) * 12;
    v.months_stored_int = age_months && age_months->is_int();
    v.age_stored_int = age && age->is_int();
    v.age_stored = v.age_stored_int ? age->as_int(0) : 0;
    TraitBases bases{static_cast<double>(initiative), static_cast<double>(comprehension),
                     static_cast<double>(v.lifespan)};
    TraitSums traits = trait_sums(person, bases, parts);
    v.lifespan_trait_bonus = static_cast<int64_t>(std::round(traits.lifespan));
    v.trait_income_percent = traits.income;
    v.trait_speed_percent = traits.speed;
    int64_t value = initiative + view_record_int(innate, "initiative") +
                    static_cast<int64_t>(std::round(traits.initiative)) -
                    view_record_int(adjustment, "initiative");
    v.initiative = std::clamp<int64_t>(value, 1, v.attribute_cap);
    v.comprehension_sum = comprehension + view_record_int(innate, "comprehension") +
                          static_cast<int64_t>(std::round(traits.comprehension)) -
                          view_record_int(adjustment, "comprehension");

    const Value* arts = person.find("martial_arts");
    if (arts && arts->if_array()) {
        remember(parts, *arts);
        for (const Value& entry : *arts->if_array()) {
            const Dict* art = entry.if_dict();
            if (!art) continue;
            remember(parts, entry);
            v.art_exp_bonus += float_of(*art, "exp_bonus");
            v.art_point_bonus += float_of(*art, "point_bonus");
        }
    }
    return v;
}

void PersonViewParts::clear() {
    for (uint32_t i = 0; i < count_; ++i) {
        if (is_array(i))
            std::destroy_at(std::launder(reinterpret_cast<Array*>(slots_[i].handle)));
        else
            std::destroy_at(std::launder(reinterpret_cast<Dict*>(slots_[i].handle)));
    }
    count_ = 0;
    arrays_ = 0;
    slot_ = 0;
    more_.clear();
}

void PersonViewParts::put(const Dict* dict, const Array* array, uint64_t version) {
    slot_ = 0;  // not yet marked
    if (count_ == ROOM) {
        if (array)
            more_.emplace_back(std::piecewise_construct, std::forward_as_tuple(*array),
                               std::forward_as_tuple(version));
        else
            more_.emplace_back(std::piecewise_construct, std::forward_as_tuple(*dict),
                               std::forward_as_tuple(version));
        return;
    }
    Slot& slot = slots_[count_];
    if (array) {
        new (slot.handle) Array(*array);
        arrays_ |= 1u << count_;
    } else {
        new (slot.handle) Dict(*dict);
    }
    slot.version = version;
    ++count_;
}

void PersonViewParts::add_record(const Dict& person) {
    clear();
    put(&person, nullptr, person.version());
}

void PersonViewParts::add(const Value& container) {
    if (const Dict* d = container.if_dict())
        put(d, nullptr, d->version());
    else if (const Array* a = container.if_array())
        put(nullptr, a, a->version());
}

void PersonViewParts::copy_from(const PersonViewParts& o) {
    for (uint32_t i = 0; i < o.count_; ++i) {
        if (o.is_array(i))
            put(nullptr, &o.slots_[i].array(), o.slots_[i].version);
        else
            put(&o.slots_[i].dict(), nullptr, o.slots_[i].version);
    }
    more_ = o.more_;
    // The same parts, marked the same: the counts vouch for them as for the original's.
    slot_ = o.slot_;
    seen_own_ = o.seen_own_;
    seen_shared_ = o.seen_shared_;
}

void PersonViewParts::watch(uint32_t slot) {
    slot_ = 0;
    if (count_ == 0 || slot == 0 || slot >= WATCH_YIELDING) return;
    for (uint32_t i = 1; i < count_; ++i) {
        if (is_array(i))
            slots_[i].array().watch(slot);
        else
            slots_[i].dict().watch(slot);
    }
    for (const auto& [container, version] : more_) {
        if (const Dict* d = container.if_dict())
            d->watch(slot);
        else if (const Array* a = container.if_array())
            a->watch(slot);
    }
    // Taken once all are marked; the caller has just read them, so they are current.
    slot_ = slot;
    seen_own_ = watch_count(slot);
    seen_shared_ = watch_count(WATCH_SHARED);
}

bool PersonViewParts::nested_hold() const {
    for (uint32_t i = 1; i < count_; ++i)
        if (version_now(i) != slots_[i].version) return false;
    for (const auto& [container, version] : more_)
        if (version_of(container) != version) return false;
    return true;
}

bool PersonViewParts::hold(const Dict& person, bool nested) const {
    if (count_ == 0) return false;
    const Dict& own = slots_[0].dict();
    if (!own.same(person) || own.version() != slots_[0].version) return false;
    if (!nested) return true;
    if (!slot_) return nested_hold();
    const uint64_t own_now = watch_count(slot_);
    const uint64_t shared_now = watch_count(WATCH_SHARED);
    if (own_now == seen_own_ && shared_now == seen_shared_) return true;
    if (!nested_hold()) return false;
    // Found current: nothing changed since the counts were read (one thread checks).
    seen_own_ = own_now;
    seen_shared_ = shared_now;
    return true;
}

void PersonViewParts::set_record_version(uint64_t version) {
    if (count_ != 0) slots_[0].version = version;
}

namespace {

// The memory a walk will read of the person behind `memo`: its remembered view, the record
// and the nested containers the view checks, the entry the walk writes (the pay the
// experience, the ageing the age) and the list of versions. Each line once.
void record_hint(PersonViewHint& hint, PersonViewMemo& memo, uint64_t generation, size_t walk) {
    if (hint.identity == memo.identity && hint.memo == &memo && hint.generation == generation &&
        hint.reads == memo.reads && hint.exp_slot == memo.exp_slot &&
        hint.age_slot == memo.age_slot)
        return;  // as the month before
    hint.identity = memo.identity;
    hint.memo = &memo;
    hint.generation = generation;
    hint.reads = memo.reads;
    hint.exp_slot = memo.exp_slot;
    hint.age_slot = memo.age_slot;
    uint32_t n = 0;
    uintptr_t last_line = 0;
    auto add_span = [&](const void* p, size_t bytes) {
        const uintptr_t from = reinterpret_cast<uintptr_t>(p) & ~uintptr_t{63};
        const uintptr_t to = reinterpret_cast<uintptr_t>(p) + bytes;
        for (uintptr_t line = from; line < to && n < PersonViewHint::LINES; line += 64) {
            if (line == last_line) continue;
            hint.lines[n++] = reinterpret_cast<const void*>(line);
            last_line = line;
        }
    };
    // The memo up to the last part its check reads: the view and the versions it checks.
    add_span(&memo, static_cast<size_t>(static_cast<const char*>(memo.parts.end_of_checked()) -
                                        reinterpret_cast<const char*>(&memo)));
    // A container's head (its count, version and where its entries are) from its identity:
    // the record's is read whole, the nested ones for their versions unless watched (their
    // count read instead).
    size_t head = 64;
    const bool watched = memo.parts.watched();
    memo.parts.for_each_identity([&](const void* identity) {
        if (head == 64 || !watched) add_span(identity, head);
        head = 16;
    });
    if (watched) add_span(&detail::watch_counts[memo.watch_slot()], sizeof(uint64_t));
    // The entries the walk writes (the pay the experience and, ageing each person as it is
    // paid, the age; the ageing's own walk the age). An entry holds its key just before its
    // value.
    auto add_entry = [&](const Value* slot) {
        if (slot)
            add_span(reinterpret_cast<const char*>(slot) - (sizeof(Dict::Entry) - sizeof(Value)),
                     sizeof(Dict::Entry));
    };
    if (walk == 0) add_entry(memo.exp_slot);
    add_entry(memo.age_slot);
    // A post too long to sit in the view itself (the pay compares it).
    const std::string& post = memo.view.member_post;
    const auto text = reinterpret_cast<uintptr_t>(post.data());
    if (text < reinterpret_cast<uintptr_t>(&memo) || text >= reinterpret_cast<uintptr_t>(&memo + 1))
        add_span(post.data(), post.size());
    hint.count = n;
}

// The month's memo of the person `id`, made empty when there is none yet.
PersonViewMemo& kept_view(PeopleCaches& caches, const void* id) {
    PersonViewMemo*& kept = caches.monthly_person_views[id];
    if (!kept) {
        kept = caches.person_view_pool.make();
        kept->identity = id;
    }
    return *kept;
}

// Reads the view into `memo` unless it still holds `person`; returns whether it read.
bool read_into(PersonViewMemo& memo, const Dict& person, bool nested) {
    if (memo.holds(person, nested)) return false;
    memo.parts.clear();
    memo.view = read_person_view(person, &memo.parts);
    memo.parts.watch(memo.watch_slot());
    ++memo.reads;
    return true;
}

// The month comes to a person other than the last one asked for: the remembered view, found
// through the walk's hints while it follows last month's order, else by lookup.
PersonViewMemo& arrive_at(PeopleCaches& caches, const void* id) {
    PersonViewMemo* memo = nullptr;
    for (size_t walk = 0; walk < caches.person_view_hints.size() && !memo; ++walk) {
        const auto& hints = caches.person_view_hints[walk];
        size_t& at = caches.person_view_hint_at[walk];
        // The same person in turn, or the one after: the person in turn left.
        for (size_t step = 0; step < 2 && at + step < hints.size(); ++step) {
            const PersonViewHint& hint = hints[at + step];
            if (hint.identity != id) continue;
            if (hint.generation == caches.person_view_generation && hint.memo->identity == id)
                memo = hint.memo;
            at += step;
            break;
        }
    }
    if (!memo) memo = &kept_view(caches, id);
    if (memo->stamp != caches.person_view_clock) memo->arrivals = 0;
    const size_t walk = std::min<size_t>(memo->arrivals, caches.person_view_hints.size() - 1);
    ++memo->arrivals;
    // Written out here: the compiler drops a prefetch in a helper that changes nothing else.
    const auto& hints = caches.person_view_hints[walk];
    if (const size_t next = caches.person_view_hint_at[walk] + 1; next < hints.size()) {
        const PersonViewHint& hint = hints[next];
        for (uint32_t i = 0; i < hint.count; ++i) {
#if defined(__GNUC__) || defined(__clang__)
            __builtin_prefetch(hint.lines[i]);
#endif
        }
    }
    return *memo;
}

// Keeps where this person's month read, in its walk's turn.
void note_arrival(PeopleCaches& caches, PersonViewMemo& memo) {
    const size_t walk = std::min<size_t>(memo.arrivals - 1, caches.person_view_hints.size() - 1);
    auto& hints = caches.person_view_hints[walk];
    size_t& at = caches.person_view_hint_at[walk];
    if (at >= hints.size()) hints.resize(at + 1);
    record_hint(hints[at], memo, caches.person_view_generation, walk);
    ++at;
}

}  // namespace

PersonViewMemo* monthly_person_view(const Dict& person, PeopleHost* host, bool nested) {
    if (!host) return nullptr;
    PeopleCaches& caches = host->caches();
    if (!caches.monthly_department_cache_enabled) return nullptr;
    const void* id = person.identity();
    const bool arrival = caches.last_view_identity != id;
    if (arrival) {
        caches.last_view = &arrive_at(caches, id);
        caches.last_view_identity = id;
    }
    PersonViewMemo& entry = *caches.last_view;
    read_into(entry, person, nested);
    entry.stamp = caches.person_view_clock;
    caches.person_views_touched = true;
    if (arrival) note_arrival(caches, entry);
    return &entry;
}

PersonView& person_view(const Dict& person, PeopleHost* host, PersonView& scratch,
                        PersonViewMemo** memo) {
    PersonViewMemo* entry = monthly_person_view(person, host);
    if (memo) *memo = entry;
    if (entry) return entry->view;
    scratch = read_person_view(person);
    return scratch;
}

size_t warm_person_views(PeopleHost& host, size_t budget) {
    PeopleCaches& caches = host.caches();
    if (caches.monthly_department_cache_enabled || caches.person_views_warm) return 0;
    const Array people = host.roster();
    size_t& at = caches.person_view_warm_at;
    size_t read = 0;
    for (; at < people.size() && read < budget; ++at) {
        const Dict* person = people[at].if_dict();
        if (!person || person->empty()) continue;
        PersonViewMemo& kept = kept_view(caches, person->identity());
        // Stamped as the month does, so the sweep keeps what was read ahead.
        kept.stamp = caches.person_view_clock;
        caches.person_views_touched = true;
        if (read_into(kept, *person, true)) ++read;
    }
    if (at >= people.size()) {
        at = 0;
        caches.person_views_warm = read == 0;
    }
    return read;
}

void forget_person_view(const Dict& person, PeopleHost* host) {
    if (!host) return;
    PeopleCaches& caches = host->caches();
    if (!caches.monthly_department_cache_enabled) return;
    // Kept in place, to be read afresh: the walks' hints still lead to it.
    auto found = caches.monthly_person_views.find(person.identity());
    if (found != caches.monthly_person_views.end()) found->second->parts.clear();
}

}  // namespace veltmar::people
