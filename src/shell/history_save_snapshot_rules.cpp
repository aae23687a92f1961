/*
 * Makes deep copies of the save payload cheaply by keeping copies of log records, actor rows and
 * persons between captures. `bind` ties the caches to a state and leader record, `warm` and
 * `warm_persons` fill them ahead within a budget, and `capture` assembles the snapshot and copies
 * what no kept copy covers. `cache_` holds history lists by key; `person_cache_` holds persons by
 * seat, each seat pointing at its entries in `cache_`. The walks over the payload must build the
 * same keys, or a warmed copy is not found. `generation_` marks what a capture used, and the rest
 * is dropped.
 */
#include "shell/history_save_snapshot.h"

#include <iterator>
#include <string_view>

#include "platform/frame_budget.h"

namespace veltmar::shell {

namespace {

constexpr std::string_view HISTORY[] = {"experiences", "auto_xunyuan_history",
                                        "breakthrough_grade_history"};

// These fields get entries of their own in `cache_`, so a person whose numbers changed can be
// copied anew without its long lists.
bool is_history(std::string_view key) {
    for (auto h : HISTORY)
        if (h == key) return true;
    return false;
}

// Read through a const record: a non-const look-up would count as a change of the log.
std::string log_key(const Value& record, size_t index) {
    // The id comes first so that a log keeps its entry when its place in the list changes: id 7
    // gives "auto/7" wherever it stands, as text or as number.
    if (const Dict* log = record.if_dict()) {
        if (const Value* id = log->find("id")) {
            if (id->is_string()) return "auto/" + id->str();
            if (id->is_int()) return "auto/" + std::to_string(id->as_int());
            if (!id->is_null()) return "auto/" + id->debug_string();
        }
    }
    // Without an id, or with a null one, the place stands in: the third log gives "auto/2". Should
    // two logs share a key, `cache_item` still checks the contents, so neither is handed the
    // other's differing copy.
    return "auto/" + std::to_string(index);
}

// Actors go by place, so removing one shifts those behind it onto other entries, which are then
// compared and copied again where they differ.
std::string actor_key(size_t index) {
    return "rows/world/" + std::to_string(index);
}

void visit_person(const std::string& path, const Value& person,
                  const std::function<void(const std::string&, const Value&)>& visit) {
    // A seat that holds no dict has no histories to visit, and a missing field is passed over.
    const Dict* p = person.if_dict();
    if (!p) return;
    for (auto field : HISTORY)
        if (const Value* h = p->find(field)) visit(path + "/" + std::string(field), *h);
}

// Marks beyond this many containers are not kept: such a record is compared instead.
constexpr size_t MARKS_LIMIT = size_t{1} << 14;

}  // namespace

// The keys given here must match those of `capture_person_value` and `copy_person`: the fourth
// member's experiences are "members/3/experiences", the leader's are "leader/experiences", and a
// department leader's path ends in "/0".
void for_each_history_item(const Dict& payload,
                           const std::function<void(const std::string&, const Value&)>& visit) {
    // Read const throughout: a non-const look-up would count as a change of each record.
    const Dict state = payload.get_dict("state");
    const Array logs = state.get_dict("sect_auto_xunyuan").get_array("logs");
    for (size_t i = 0; i < logs.size(); ++i) visit(log_key(logs[i], i), logs[i]);
    const Array actors = state.get_dict("tianji").get_array("actors");
    for (size_t i = 0; i < actors.size(); ++i) visit(actor_key(i), actors[i]);

    for (const char* key : {"leader", "external_hall_member", "inner_hall_member"})
        visit_person(key, payload.get(key), visit);
    for (const char* key : {"members", "leader_guards"}) {
        const Array list = payload.get_array(key);
        for (size_t i = 0; i < list.size(); ++i)
            visit_person(std::string(key) + "/" + std::to_string(i), list[i], visit);
    }
    const Dict departments = payload.get_dict("department_members");
    for (const auto& [dept, list] : departments) {
        const Array people = list.as_array();
        for (size_t i = 0; i < people.size(); ++i)
            visit_person("department_members/" + dept + "/" + std::to_string(i), people[i], visit);
    }
    const Dict leaders = payload.get_dict("department_leaders");
    for (const auto& [dept, person] : leaders)
        visit_person("department_leaders/" + dept + "/0", person, visit);
}

// Counts filled seats and not the vectors' sizes, since growing a vector to reach a later place
// leaves unfilled seats in between.
size_t HistorySaveSnapshot::person_cache_size() const {
    size_t n = 0;
    for (const auto& [list, seats] : person_cache_)
        for (const PersonSlot& slot : seats) n += slot.filled ? 1 : 0;
    return n;
}

// An unknown key gives a null value.
Value HistorySaveSnapshot::entry(const std::string& key) const {
    auto it = cache_.find(key);
    return it == cache_.end() ? Value() : it->second.copy;
}

void HistorySaveSnapshot::bind(const Dict& payload) {
    Dict state = payload.get_dict("state");
    // Identity of the state record decides, not its contents: changes inside the same record keep
    // the binding and are left to the marks.
    if (bound_ && state.same(state_)) return;
    state_ = state;
    bound_ = true;
    // A commit adopts a new state record on a tap's frame and keeps the roster's lists:
    // the copies stay (each is handed out only while its marks hold or it equals the live
    // record), as freeing 2,000 persons' copies there would take ~10 ms. A load, which
    // makes a new leader record, starts cold.
    const Dict leader = payload.get_dict("leader");
    if (!leader.same(leader_)) {
        cache_.clear();
        person_cache_.clear();
    }
    leader_ = leader;
    // The queue is rebuilt even when the copies stay, because its items refer to the lists of the
    // state bound before.
    warm_.clear();
    cursor_ = 0;
    for_each_history_item(payload, [this](const std::string& key, const Value& live) {
        warm_.push_back({key, live});
    });
}

HistorySaveSnapshot::CacheItem& HistorySaveSnapshot::cache_item(const std::string& key,
                                                                const Value& live) {
    // Entries of the map do not move when others are added, and the seats rely on that: they keep
    // pointers to the items returned here.
    auto [it, fresh] = cache_.try_emplace(key);
    CacheItem& item = it->second;
    if (!fresh) {
        if (item.marks.hold_for(live)) return item;
        // Equal contents under moved marks keep the old copy and take new marks, so the next look
        // is quick again.
        if (item.copy == live) {
            item.marks.record(live, MARKS_LIMIT);
            return item;
        }
    }
    // The entry gets a new copy and the old one is left untouched, as an earlier snapshot may
    // still share it.
    item.copy = live.duplicate(true);
    item.marks.record(live, MARKS_LIMIT);
    return item;
}

Value HistorySaveSnapshot::cache_entry(const std::string& key, const Value& live) {
    CacheItem& item = cache_item(key, live);
    // Stamped here and not in `cache_item`, so that warming alone does not count as use by a
    // capture.
    item.used = generation_;
    return item.copy;
}

void HistorySaveSnapshot::warm(const Dict& payload, int64_t budget_usec) {
    bind(payload);
    if (cursor_ >= warm_.size()) return;
    // On the main thread's CPU: on a busy machine the cache fills in as many frames as on an
    // idle one, so the saves that wait for it start where they start there.
    platform::FrameBudget budget(budget_usec);
    while (cursor_ < warm_.size()) {
        // One item is handled before the clock is asked, so even a spent budget moves the queue
        // forward.
        const WarmItem& item = warm_[cursor_++];
        cache_item(item.key, item.live);
        if (cursor_ < warm_.size() && !budget.may_go_on()) break;
    }
    // Emptying the finished queue lets go of the live lists and makes `needs_warm` false until
    // another state record comes.
    if (cursor_ >= warm_.size()) {
        warm_.clear();
        cursor_ = 0;
    }
}

Value HistorySaveSnapshot::capture_person_value(std::vector<PersonSlot>& seats, size_t index,
                                                const std::string& list_path, bool single,
                                                const Value& person) {
    const Dict* live = person.if_dict();
    // A person that is not a dict is copied whole each time and takes no seat.
    if (!live) return person.duplicate(true);
    // Grown before the reference below is taken, since growing would leave that reference
    // dangling.
    if (seats.size() <= index) seats.resize(index + 1);
    PersonSlot& slot = seats[index];
    if (slot.filled) {
        bool holds = slot.marks.hold_for(person);
        // The full comparison runs when the marks fail. If the person is still equal, the old copy
        // stays and gets marks for the live record as it is now.
        if (!holds && slot.copy == *live) {
            mark_person(person, slot);
            holds = true;
        }
        if (holds) {
            slot.used = generation_;
            // The histories must be stamped along with the seat. Otherwise the clean-up at the end
            // of `capture` would erase them while this seat still points at them.
            for (CacheItem* h : slot.histories) h->used = generation_;
            return Value(slot.copy);
        }
    }
    // The leader at place 0 keeps the path "leader"; the member at place 3 gets "members/3".
    const std::string path = single ? list_path : list_path + "/" + std::to_string(index);
    slot.copy = copy_person(path, person, slot);
    slot.filled = true;
    slot.used = generation_;
    return Value(slot.copy);
}

// Works on a person already found equal to `slot.copy`, so just the marks and field ranges are
// rebuilt and nothing is copied. The history entries keep their old marks until `cache_item` next
// looks at them.
void HistorySaveSnapshot::mark_person(const Value& person, PersonSlot& slot) {
    Marks& marks = slot.marks;
    marks.seen.clear();
    slot.fields.clear();
    marks.seen.emplace_back(person, person.if_dict()->version());
    for (const auto& [k, v] : *person.if_dict()) {
        if (!v.is_dict() && !v.is_array()) continue;
        // Each field owns a range of `seen`, after the person's own mark at 0. If the first field
        // adds three marks and the second one, their ranges are 1 to 4 and 4 to 5, ends excluded.
        const size_t begin = marks.seen.size();
        // Past the limit all marks go, and the seat is compared in full next time.
        if (!marks.add(v, MARKS_LIMIT, 1)) {
            marks.seen.clear();
            slot.fields.clear();
            return;
        }
        // A history's marks count for the person as a whole, but its copy belongs to `cache_` and
        // not to `fields`.
        if (is_history(k)) continue;
        if (const Value* copy = slot.copy.find(k))
            slot.fields.push_back(
                {static_cast<uint32_t>(begin), static_cast<uint32_t>(marks.seen.size()), *copy});
    }
}

Dict HistorySaveSnapshot::copy_person(const std::string& path, const Value& person,
                                      PersonSlot& slot) {
    const Dict& live = *person.if_dict();
    // The copy before is never changed once made, so its fields' copies can be shared.
    const Dict before = slot.filled ? slot.copy : Dict::with_room(0);
    // The old marks, fields and histories are moved out because the slot is refilled below while
    // they are still being searched.
    Marks before_marks = std::move(slot.marks);
    const std::vector<FieldCopy> before_fields = std::move(slot.fields);
    const std::vector<CacheItem*> before_histories = std::move(slot.histories);
    slot.histories.clear();
    Marks& marks = slot.marks;
    marks.seen.clear();
    marks.seen.reserve(before_marks.seen.size());
    // The person's own version comes first; it stands for the plain fields, which get no marks of
    // their own.
    marks.seen.emplace_back(person, live.version());
    slot.fields.clear();
    slot.fields.reserve(before_fields.size());
    bool marked = true;
    // The field's copy before, while its marks hold: its place first (fields keep their
    // order), then any place.
    size_t next = 0;
    // Say fields A, B and C were kept and B has changed. A matches at place 0 and `next` becomes
    // 1; B matches nothing; C fails at place 1 and is found at place 2 by the search.
    auto kept = [&](const Value& v) -> const FieldCopy* {
        auto holds = [&](const FieldCopy& f) { return before_marks.hold_range(f.begin, f.end, v); };
        if (next < before_fields.size() && holds(before_fields[next]))
            return &before_fields[next++];
        for (const FieldCopy& f : before_fields)
            if (holds(f)) return &f;
        return nullptr;
    };
    // A shallow copy settles the plain fields. Its container fields are still the live ones, so
    // each branch of the loop has to replace them, or the snapshot would share records with the
    // game.
    Dict out = live.duplicate(false);
    for (const auto& [k, v] : live) {
        if (!v.is_dict() && !v.is_array()) continue;
        Value* into = out.find(k);
        const size_t begin = marks.seen.size();
        if (is_history(k)) {
            // The seat's own entries first: no key to build and look up while they hold.
            CacheItem* held = nullptr;
            for (CacheItem* h : before_histories)
                if (h->marks.hold_for(v)) held = h;
            CacheItem& item = held ? *held : cache_item(path + "/" + k, v);
            item.used = generation_;
            slot.histories.push_back(&item);
            *into = item.copy;
            if (marked) marked = marks.add(v, MARKS_LIMIT, 1);
            continue;
        }
        // Reuse needs the marks to fit under the limit too, as they move over to the new list with
        // the copy.
        if (const FieldCopy* f = kept(v);
            f && marked && begin + (f->end - f->begin) <= MARKS_LIMIT) {
            // Each field's marks are taken once: a field found twice is no longer held.
            marks.seen.insert(marks.seen.end(),
                              std::make_move_iterator(before_marks.seen.begin() + f->begin),
                              std::make_move_iterator(before_marks.seen.begin() + f->end));
            *into = f->copy;
        } else {
            // The marks did not help, so the earlier copy under the same key is compared. If it is
            // equal it is shared, otherwise the field is copied deeply.
            const Value* was = before.find(k);
            *into = was && *was == v ? *was : v.duplicate(true);
            if (marked) marked = marks.add(v, MARKS_LIMIT, 1);
        }
        if (marked)
            slot.fields.push_back(
                {static_cast<uint32_t>(begin), static_cast<uint32_t>(marks.seen.size()), *into});
    }
    // A partial set of marks must not stay: a change in an unmarked field would go unseen and the
    // old copy would be handed out.
    if (!marked) {
        marks.seen.clear();
        slot.fields.clear();
    }
    return out;
}

bool HistorySaveSnapshot::warm_persons(const Dict& payload, int64_t budget_usec) {
    bind(payload);
    // Before the first capture too: after a load that would copy every person in one frame.
    platform::FrameBudget budget(budget_usec);
    // Once set, the rest of the walk does nothing and the call returns false, even if the last
    // stale item was just copied. The next call passes over what holds and can then return true.
    bool spent = false;
    // The state's long lists first: a month moves every person of the ranking's world.
    auto item = [&](const std::string& key, const Value& live) {
        if (spent) return;
        // Copies that still hold skip the clock, so the budget goes to the ones that moved.
        if (auto it = cache_.find(key); it != cache_.end() && it->second.marks.hold_for(live))
            return;
        cache_item(key, live);
        spent = !budget.may_go_on();
    };
    const Dict state = payload.get_dict("state");
    const Array logs = state.get_dict("sect_auto_xunyuan").get_array("logs");
    for (size_t i = 0; i < logs.size(); ++i) item(log_key(logs[i], i), logs[i]);
    const Array actors = state.get_dict("tianji").get_array("actors");
    for (size_t i = 0; i < actors.size(); ++i) item(actor_key(i), actors[i]);
    // Persons wait for a later call as long as the state's lists use up the budget.
    if (spent) return false;
    auto seat = [&](const std::string& list, size_t index, bool single, const Value& person) {
        if (spent || !person.is_dict()) return;
        std::vector<PersonSlot>& seats = person_cache_[list];
        // Tested before the call because `capture_person_value` would hand out the held copy
        // anyway, and the clock would be read for each unchanged person.
        if (seats.size() > index && seats[index].filled && seats[index].marks.hold_for(person))
            return;
        capture_person_value(seats, index, list, single, person);
        spent = !budget.may_go_on();
    };
    for (const auto& [key, val] : payload) {
        if (key == "leader" || key == "external_hall_member" || key == "inner_hall_member") {
            seat(key, 0, true, val);
        } else if ((key == "members" || key == "leader_guards") && val.is_array()) {
            const Array& live = *val.if_array();
            for (size_t i = 0; i < live.size(); ++i) seat(key, i, false, live[i]);
        } else if (key == "department_members" && val.is_dict()) {
            for (const auto& [dept, lv] : *val.if_dict())
                if (const Array* live = lv.if_array())
                    for (size_t i = 0; i < live->size(); ++i)
                        seat(key + "/" + dept, i, false, (*live)[i]);
        } else if (key == "department_leaders" && val.is_dict()) {
            for (const auto& [dept, person] : *val.if_dict())
                seat(key + "/" + dept, 0, false, person);
        }
        if (spent) return false;
    }
    return true;
}

Dict HistorySaveSnapshot::capture(const Dict& payload) {
    bind(payload);
    // Nothing is cached yet for this binding, so one deep copy of the whole payload is made and
    // its own history lists become the cache entries. They get no marks here; a later `cache_item`
    // compares them and records the marks. Seats are not filled on this path.
    if (cache_.empty() && cursor_ < warm_.size()) {
        Dict copy = payload.duplicate(true);
        for_each_history_item(
            copy, [this](const std::string& key, const Value& v) { cache_[key].copy = v; });
        warm_.clear();
        cursor_ = 0;
        return copy;
    }

    // Raised before anything is stamped, so entries from earlier captures, and warmed ones that
    // this capture does not reach, differ from it in the clean-up.
    ++generation_;
    // Lists are read through const references: a non-const read would count as a change.
    auto seats_of = [this](const std::string& list) -> std::vector<PersonSlot>& {
        return person_cache_[list];
    };
    Dict snapshot;
    for (const auto& [key, val] : payload) {
        if (key == "state" && val.is_dict()) {
            Dict state_copy;
            for (const auto& [field, fv] : *val.if_dict()) {
                if (field == "sect_auto_xunyuan" && fv.is_dict()) {
                    Dict sub;
                    for (const auto& [k, v] : *fv.if_dict()) {
                        // The long list goes record by record through the cache, while its
                        // neighbours in the same dict are copied deeply. If the value is not an
                        // array it is copied like them.
                        if (k == "logs" && v.is_array()) {
                            const Array& live = *v.if_array();
                            Array logs;
                            logs.reserve(live.size());
                            for (size_t i = 0; i < live.size(); ++i)
                                logs.push_back(cache_entry(log_key(live[i], i), live[i]));
                            sub.set(k, Value(logs));
                        } else {
                            sub.set(k, v.duplicate(true));
                        }
                    }
                    state_copy.set(field, Value(sub));
                } else if (field == "tianji" && fv.is_dict()) {
                    Dict sub;
                    for (const auto& [k, v] : *fv.if_dict()) {
                        if (k == "actors" && v.is_array()) {
                            const Array& live = *v.if_array();
                            Array actors;
                            actors.reserve(live.size());
                            for (size_t i = 0; i < live.size(); ++i)
                                actors.push_back(cache_entry(actor_key(i), live[i]));
                            sub.set(k, Value(actors));
                        } else {
                            sub.set(k, v.duplicate(true));
                        }
                    }
                    state_copy.set(field, Value(sub));
                } else {
                    state_copy.set(field, fv.duplicate(true));
                }
            }
            snapshot.set(key, Value(state_copy));
        } else if (key == "leader" || key == "external_hall_member" || key == "inner_hall_member") {
            snapshot.set(key, capture_person_value(seats_of(key), 0, key, true, val));
        } else if ((key == "members" || key == "leader_guards") && val.is_array()) {
            const Array& live = *val.if_array();
            std::vector<PersonSlot>& seats = seats_of(key);
            Array list;
            list.reserve(live.size());
            for (size_t i = 0; i < live.size(); ++i)
                list.push_back(capture_person_value(seats, i, key, false, live[i]));
            snapshot.set(key, Value(list));
        } else if (key == "department_members" && val.is_dict()) {
            Dict depts;
            for (const auto& [dept, lv] : *val.if_dict()) {
                // A department whose value is not a list has no seats and is copied whole.
                if (!lv.is_array()) {
                    depts.set(dept, lv.duplicate(true));
                    continue;
                }
                const Array& live = *lv.if_array();
                const std::string list_path = key + "/" + dept;
                std::vector<PersonSlot>& seats = seats_of(list_path);
                Array list;
                list.reserve(live.size());
                for (size_t i = 0; i < live.size(); ++i)
                    list.push_back(capture_person_value(seats, i, list_path, false, live[i]));
                depts.set(dept, Value(list));
            }
            snapshot.set(key, Value(depts));
        } else if (key == "department_leaders" && val.is_dict()) {
            // Each department leader has a seat list of its own with place 0. `single` is false
            // here, which gives the path the "/0" that the history keys use.
            Dict depts;
            for (const auto& [dept, person] : *val.if_dict())
                depts.set(dept, capture_person_value(seats_of(key + "/" + dept), 0,
                                                     key + "/" + dept, false, person));
            snapshot.set(key, Value(depts));
        } else {
            // Scalars as they are; any container (the stipend record included) copied.
            snapshot.set(key, val.duplicate(true));
        }
    }

    // Seats and lists this capture did not reach are forgotten.
    for (auto it = person_cache_.begin(); it != person_cache_.end();) {
        // If the members shrink from 10 to 8, seats 8 and 9 are emptied and the list stays. A list
        // with no seat used is removed altogether.
        bool any = false;
        for (PersonSlot& slot : it->second) {
            if (slot.used == generation_) {
                any = true;
            } else if (slot.filled) {
                slot = PersonSlot{};
            }
        }
        if (any)
            ++it;
        else
            it = person_cache_.erase(it);
    }
    // Runs after the seats: those left were used by this capture and stamped their histories, so
    // no seat keeps a pointer to an entry erased here.
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (it->second.used == generation_)
            ++it;
        else
            it = cache_.erase(it);
    }
    // This capture has cached the lists still waiting in the queue, so there is nothing left to
    // warm for this state.
    warm_.clear();
    cursor_ = 0;
    return snapshot;
}

}  // namespace veltmar::shell
