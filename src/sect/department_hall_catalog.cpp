/*
 * Turns the packaged hall table into typed rows and answers lookups by hall name. The first call
 * of department_halls() loads the data and checks it through read_hall_table(), where a RowReader
 * pulls typed cells out of each record and reports into one shared error text. The first error
 * stops the reading and empties the result. The rows are then kept for the life of the process,
 * and the other lookups search them or build static lists from them once, so returned references
 * stay valid.
 */
#include "sect/department_hall_catalog.h"

#include <cstdio>
#include <set>

#include "platform/packaged_data.h"

namespace veltmar::sect {

namespace {

// Each reader names the row and key it gave up on, so a bad edit is found at once.
struct RowReader {
    const Dict& row;
    const std::string& where;
    std::string& error;

    // Gives null once an error stands, even for a key the row holds, so the first error is the one
    // reported and later reads fall through to empty values. Callers must test the pointer before
    // use.
    const Value* need(const char* key) {
        const Value* v = error.empty() ? row.find(key) : nullptr;
        if (!v && error.empty()) error = where + " lacks \"" + key + "\"";
        return v;
    }
    void wrong(const char* key, const char* kind) {
        error = where + " \"" + key + "\" is not " + kind;
    }
    std::string text(const char* key) {
        const Value* v = need(key);
        if (!v) return {};
        if (!v->is_string() || v->as_string().empty()) wrong(key, "a text");
        return v->as_string();
    }
    int64_t whole(const char* key) {
        const Value* v = need(key);
        if (!v) return 0;
        if (!v->is_int() || v->as_int() < 0) wrong(key, "a whole number of 0 or more");
        return v->as_int();
    }
    double real(const char* key) {
        const Value* v = need(key);
        if (!v) return 0.0;
        if (!v->is_number() || v->as_float() <= 0.0) wrong(key, "a number above 0");
        return v->as_float();
    }
};

// Null when the name is not in the table, which after a malformed file means every name; the
// callers turn null into their own fallback.
const HallRow* find_hall(std::string_view department) {
    for (const HallRow& row : department_halls())
        if (department == row.name) return &row;
    return nullptr;
}

}  // namespace

HallTable read_hall_table(const Value& data) {
    HallTable out;
    std::string& error = out.error;
    const Dict top = data.as_dict();
    const Value* list = top.find("halls");
    if (!list || !list->is_array() || list->as_array().empty()) {
        error = "no \"halls\" list";
        return out;
    }
    // One set takes hall names, hall ids and facility ids alike, so none may equal another across
    // the whole table: a hall whose name and id are both "outer" is refused. Facility names are
    // not checked.
    std::set<std::string> seen;
    const Array halls = list->as_array();
    for (size_t h = 0; h < halls.size() && error.empty(); ++h) {
        const std::string where = "hall " + std::to_string(h + 1);
        if (!halls[h].is_dict()) {
            error = where + " is not a record";
            break;
        }
        const Dict r = halls[h].as_dict();
        // The reader keeps references to `r`, `where` and `error`, so all three must outlive it.
        RowReader read{r, where, error};
        HallRow hall;
        hall.name = read.text("name");
        hall.id = read.text("id");
        hall.required_members = static_cast<int>(read.whole("required_members"));
        const Value* fs = read.need("facilities");
        // need() gave null if any read above failed, so leaving here keeps `fs` from being
        // dereferenced as null.
        if (!error.empty()) break;
        if (!fs->is_array() || fs->as_array().size() != FACILITIES_PER_HALL) {
            error = where + " does not hold five facilities";
            break;
        }
        if (!seen.insert(hall.name).second || !seen.insert(hall.id).second) {
            error = where + " repeats a hall";
            break;
        }
        const Array facilities = fs->as_array();
        for (size_t i = 0; i < facilities.size() && error.empty(); ++i) {
            const std::string at = where + " facility " + std::to_string(i + 1);
            if (!facilities[i].is_dict()) {
                error = at + " is not a record";
                break;
            }
            const Dict f = facilities[i].as_dict();
            RowReader cell{f, at, error};
            FacilityRow row;
            row.id = cell.text("id");
            row.name = cell.text("name");
            row.phrase = cell.text("phrase");
            row.base_gain = cell.whole("base_gain");
            row.growth = cell.whole("growth");
            row.cost_base = cell.whole("cost_base");
            row.cost_growth = cell.real("cost_growth");
            // Testing `error` first keeps an earlier cell's message from being replaced, and keeps
            // an empty id out of the set.
            if (error.empty() && !seen.insert(row.id).second) error = at + " repeats its id";
            hall.facilities.push_back(std::move(row));
        }
        out.halls.push_back(std::move(hall));
    }
    // Halls read before the bad row are dropped too: a fault in the third hall leaves none, not
    // two.
    if (!error.empty()) out.halls.clear();
    return out;
}

const std::vector<HallRow>& department_halls() {
    static const std::vector<HallRow> halls = [] {
        HallTable t =
            read_hall_table(platform::packaged_data_table(DEPARTMENT_FACILITY_TABLE_PATH));
        if (!t.error.empty())
            std::fprintf(stderr, "department facilities: %s is malformed: %s\n",
                         DEPARTMENT_FACILITY_TABLE_PATH, t.error.c_str());
        return std::move(t.halls);
    }();
    return halls;
}

const std::vector<std::string>& facility_departments() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const HallRow& row : department_halls()) out.push_back(row.name);
        return out;
    }();
    return names;
}

bool is_facility_department(std::string_view department) {
    return find_hall(department) != nullptr;
}

int facility_department_required_members(std::string_view department) {
    const HallRow* row = find_hall(department);
    return row ? row->required_members : 1;
}

std::string department_to_id(std::string_view department) {
    const HallRow* row = find_hall(department);
    return row ? row->id : "facility";
}

const std::vector<std::string>& facility_names_by_department(std::string_view department) {
    // Built in the order of department_halls(), so names[i] belongs to halls[i]; the lookup below
    // relies on that shared index.
    static const std::vector<std::vector<std::string>> names = [] {
        std::vector<std::vector<std::string>> out;
        for (const HallRow& hall : department_halls()) {
            out.emplace_back();
            for (const FacilityRow& f : hall.facilities) out.back().push_back(f.name);
        }
        return out;
    }();
    static const std::vector<std::string> none;
    const auto& halls = department_halls();
    for (size_t i = 0; i < halls.size(); ++i)
        if (department == halls[i].name) return names[i];
    return none;
}

}  // namespace veltmar::sect
