/*
 * Turns the packaged org chart table into an OrgTable, or into empty lists plus the first fault
 * found. Roots are placed at depth 1, then each row hangs its children under a name already
 * placed, one level deeper, so rows must run from the top of the tree down. One error string
 * steers the whole read: once it is set, the later checks are skipped and the lists are emptied
 * before returning. The shared table is read at the first request and then kept.
 */
#include "sect/org_chart_catalog.h"

#include <cstdio>
#include <map>

#include "platform/packaged_data.h"

namespace veltmar::sect {

namespace {

// The names of a list of texts, or empty with `error` set.
std::vector<std::string> name_list(const Value* v, const std::string& where, std::string& error) {
    std::vector<std::string> out;
    if (!v || !v->is_array() || v->as_array().empty()) {
        error = where + " is not a list of names";
        return out;
    }
    for (const Value& name : v->as_array()) {
        // One bad entry rejects the whole list, so a caller gets either all the names or none.
        if (!name.is_string() || name.as_string().empty()) {
            error = where + " holds something other than a name";
            return {};
        }
        out.push_back(name.as_string());
    }
    return out;
}

}  // namespace

OrgTable read_org_table(const Value& data) {
    OrgTable out;
    std::string& error = out.error;
    const Dict top = data.as_dict();
    // Depth of every name placed so far; a root stands at 1.
    std::map<std::string, int, std::less<>> depth;
    out.roots = name_list(top.find("roots"), "\"roots\"", error);
    for (const std::string& root : out.roots)
        if (error.empty() && !depth.emplace(root, 1).second) error = root + " is a root twice";
    const Value* rows = top.find("children");
    if (error.empty() && (!rows || !rows->is_array())) error = "no \"children\" list";
    // Parents that already had a row; a second one would put two child lists for the same parent
    // into `children`.
    std::map<std::string, bool, std::less<>> parents;
    if (error.empty()) {
        const Array list = rows->as_array();
        for (size_t i = 0; i < list.size() && error.empty(); ++i) {
            const std::string where = "row " + std::to_string(i + 1);
            const Dict row = list[i].as_dict();
            const std::string parent = row.get_string("parent");
            auto at = depth.find(parent);
            if (parent.empty()) {
                error = where + " names no parent";
            } else if (at == depth.end()) {
                error = where + ": " + parent + " is not yet in the tree";
            } else if (!parents.emplace(parent, true).second) {
                error = where + ": " + parent + " has a second row";
            } else if (at->second >= ORG_MAX_DEPTH) {
                error = where + ": " + parent + " would grow the tree past four levels";
            }
            if (!error.empty()) break;
            // Children of a root stand at 2 and those of a depth-3 name at 4; a name at 4 can have
            // no row.
            const int level = at->second + 1;
            std::vector<std::string> kids = name_list(row.find("children"), where, error);
            for (const std::string& kid : kids)
                if (error.empty() && !depth.emplace(kid, level).second)
                    error = where + ": " + kid + " already stands in the tree";
            out.children.emplace_back(parent, std::move(kids));
        }
    }
    // Rows read before the fault go too, so the tree is whole or absent.
    if (!error.empty()) {
        out.roots.clear();
        out.children.clear();
    }
    return out;
}

const OrgTable& org_table() {
    // A failed read is kept as well: it is reported once and not tried again.
    static const OrgTable table = [] {
        OrgTable t = read_org_table(platform::packaged_data_table(ORG_CHART_TABLE_PATH));
        if (!t.error.empty())
            std::fprintf(stderr, "org chart: %s is malformed: %s\n", ORG_CHART_TABLE_PATH,
                         t.error.c_str());
        return t;
    }();
    return table;
}

}  // namespace veltmar::sect
