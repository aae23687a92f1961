#include "shell/history_save_snapshot.h"

#include <chrono>
#include <string_view>

namespace veltmar::shell {

namespace {

constexpr std::string_view HISTORY[] = {"experiences", "auto_xunyuan_history",
                                        "breakthrough_grade_history"};

bool is_history(std::string_view key) {
    for (auto h : HISTORY)
        if (h == key) return true;
    return false;
}

int64_t now_usec() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string log_key(const Value& record, size_t index) {
    if (record.is_dict()) {
        if (const Value* id = record.as_dict().find("id")) {
            if (id->is_string()) return "auto/" + id->str();
            if (id->is_int()) return "auto/" + std::to_string(id->as_int());
            if (!id->is_null()) return "auto/" + id->debug_string();
        }
    }
    return "auto/" + std::to_string(index);
}

std::string actor_key(size_t index) {
    return "rows/world/" + std::to_string(index);
}

void visit_person(const std::string& path, const Value& person,
                  const std::function<void(const std::string&, const Value&)>& visit) {
    if (!person.is_dict()) return;
    Dict p = person.as_dict();
    for (auto field : HISTORY)
        if (const Value* h = p.find(field)) visit(path + "/" + std::string(field), *h);
}

}  // namespace

void for_each_history_item(const Dict& payload,
                           const std::function<void(const std::string&, const Value&)>& visit) {
    Dict state = payload.get_dict("state");
    Array logs = state.get_dict("sect_auto_xunyuan").get_array("logs");
    for (size_t i = 0; i < logs.size(); ++i) visit(log_key(logs[i], i), logs[i]);
    Array actors = state.get_dict("tianji").get_array("actors");
    for (size_t i = 0; i < actors.size(); ++i) visit(actor_key(i), actors[i]);

    for (const char* key : {"leader", "external_hall_member", "inner_hall_member"})
        visit_person(key, payload.get(key), visit);
    for (const char* key : {"members", "leader_guards"}) {
        Array list = payload.get_array(key);
        for (size_t i = 0; i < list.size(); ++i)
            visit_person(std::string(key) + "/" + std::to_string(i), list[i], visit);
    }
    for (const auto& [dept, list] : payload.get_dict("department_members")) {
        Array people = list.as_array();
        for (size_t i = 0; i < people.size(); ++i)
            visit_person("department_members/" + dept + "/" + std::to_string(i), people[i], visit);
    }
    for (const auto& [dept, person] : payload.get_dict("department_leaders"))
        visit_person("department_leaders/" + dept + "/0", person, visit);
}

Value HistorySaveSnapshot::entry(const std::string& key) const {
    auto it = cache_.find(key);
    return it == cache_.end() ? Value() : it->second;
}

void HistorySaveSnapshot::bind(const Dict& payload) {
    Dict state = payload.get_dict("state");
    if (bound_ && state.same(state_)) return;
    state_ = state;
    bound_ = true;
    cache_.clear();
    person_cache_.clear();
    warm_.clear();
    cursor_ = 0;
    for_each_history_item(payload, [this](const std::string& key, const Value& live) {
        warm_.push_back({key, live});
    });
}

Value HistorySaveSnapshot::cache_entry(const std::string& key, const Value& live) {
    auto it = cache_.find(key);
    if (it != cache_.end() && it->second == live) return it->second;
    Value copy = live.duplicate(true);
    cache_[key] = copy;
    return copy;
}

void HistorySaveSnapshot::warm(const Dict& payload, int64_t budget_usec) {
    bind(payload);
    if (cursor_ >= warm_.size()) return;
    const int64_t started = now_usec();
    while (cursor_ < warm_.size()) {
        const WarmItem& item = warm_[cursor_++];
        cache_entry(item.key, item.live);
        if (now_usec() - started >= budget_usec) break;
    }
    if (cursor_ >= warm_.size()) {
        warm_.clear();
        cursor_ = 0;
    }
}

Dict HistorySaveSnapshot::capture_person(const std::string& path, const Dict& person,
                                         std::unordered_set<std::string>& used) {
    // Person copies live under their seat path in `used` too; the leading '@' keeps them
    // apart from the history keys.
    const std::string person_key = "@" + path;
    used.insert(person_key);
    auto it = person_cache_.find(person_key);
    if (it != person_cache_.end() && it->second == person) {
        for (const auto& [k, v] : it->second)
            if (is_history(k)) used.insert(path + "/" + k);
        return it->second;
    }
    Dict out = copy_person(path, person, used);
    person_cache_[person_key] = out;
    return out;
}

Dict HistorySaveSnapshot::copy_person(const std::string& path, const Dict& person,
                                      std::unordered_set<std::string>& used) {
    Dict out;
    for (const auto& [k, v] : person) {
        if (is_history(k)) {
            std::string key = path + "/" + k;
            used.insert(key);
            out.set(k, cache_entry(key, v));
        } else {
            out.set(k, v.duplicate(true));
        }
    }
    return out;
}

Value HistorySaveSnapshot::capture_person_value(const std::string& path, const Value& person,
                                                std::unordered_set<std::string>& used) {
    if (!person.is_dict()) return person.duplicate(true);
    return Value(capture_person(path, person.as_dict(), used));
}

Dict HistorySaveSnapshot::capture(const Dict& payload) {
    bind(payload);
    if (cache_.empty() && cursor_ < warm_.size()) {
        Dict copy = payload.duplicate(true);
        for_each_history_item(copy,
                              [this](const std::string& key, const Value& v) { cache_[key] = v; });
        warm_.clear();
        cursor_ = 0;
        return copy;
    }

    std::unordered_set<std::string> used;
    Dict snapshot;
    for (const auto& [key, val] : payload) {
        if (key == "state" && val.is_dict()) {
            Dict state_copy;
            for (const auto& [field, fv] : val.as_dict()) {
                if (field == "sect_auto_xunyuan" && fv.is_dict()) {
                    Dict sub;
                    for (const auto& [k, v] : fv.as_dict()) {
                        if (k == "logs" && v.is_array()) {
                            Array live = v.as_array();
                            Array logs;
                            logs.reserve(live.size());
                            for (size_t i = 0; i < live.size(); ++i) {
                                std::string ck = log_key(live[i], i);
                                used.insert(ck);
                                logs.push_back(cache_entry(ck, live[i]));
                            }
                            sub.set(k, Value(logs));
                        } else {
                            sub.set(k, v.duplicate(true));
                        }
                    }
                    state_copy.set(field, Value(sub));
                } else if (field == "tianji" && fv.is_dict()) {
                    Dict sub;
                    for (const auto& [k, v] : fv.as_dict()) {
                        if (k == "actors" && v.is_array()) {
                            Array live = v.as_array();
                            Array actors;
                            actors.reserve(live.size());
                            for (size_t i = 0; i < live.size(); ++i) {
                                std::string ck = actor_key(i);
                                used.insert(ck);
                                actors.push_back(cache_entry(ck, live[i]));
                            }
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
            snapshot.set(key, capture_person_value(key, val, used));
        } else if ((key == "members" || key == "leader_guards") && val.is_array()) {
            Array live = val.as_array();
            Array list;
            list.reserve(live.size());
            for (size_t i = 0; i < live.size(); ++i)
                list.push_back(capture_person_value(key + "/" + std::to_string(i), live[i], used));
            snapshot.set(key, Value(list));
        } else if (key == "department_members" && val.is_dict()) {
            Dict depts;
            for (const auto& [dept, lv] : val.as_dict()) {
                if (!lv.is_array()) {
                    depts.set(dept, lv.duplicate(true));
                    continue;
                }
                Array live = lv.as_array();
                Array list;
                list.reserve(live.size());
                for (size_t i = 0; i < live.size(); ++i)
                    list.push_back(capture_person_value(key + "/" + dept + "/" + std::to_string(i),
                                                        live[i], used));
                depts.set(dept, Value(list));
            }
            snapshot.set(key, Value(depts));
        } else if (key == "department_leaders" && val.is_dict()) {
            Dict depts;
            for (const auto& [dept, person] : val.as_dict())
                depts.set(dept, capture_person_value(key + "/" + dept + "/0", person, used));
            snapshot.set(key, Value(depts));
        } else {
            // Scalars as they are; any container (the stipend record included) copied.
            snapshot.set(key, val.duplicate(true));
        }
    }

    for (auto it = cache_.begin(); it != cache_.end();) {
        if (used.count(it->first))
            ++it;
        else
            it = cache_.erase(it);
    }
    for (auto it = person_cache_.begin(); it != person_cache_.end();) {
        if (used.count(it->first))
            ++it;
        else
            it = person_cache_.erase(it);
    }
    warm_.clear();
    cursor_ = 0;
    return snapshot;
}

}  // namespace veltmar::shell
