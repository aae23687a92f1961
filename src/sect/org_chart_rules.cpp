/*
 * Answers questions about the department tree: its parents and depth, the names of its posts,
 * which leader seats are open, how many members a department takes and the state of its prompt.
 * The tree comes from org_table() and is treated as fixed: lookups over it are built on first use
 * and kept in function statics. What changes lives in SectRoster, above all the department_splits
 * record in its state, which decides child leader seats, leader post names and capacity. Post
 * names built from those splits are kept in post_cache, so a change of splits has to go through
 * mark_department_split or be followed by invalidate_department_post_cache.
 */
#include "sect/org_chart_rules.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "sect/department_hall_catalog.h"
#include "sect/org_chart_catalog.h"
#include "sect/roster_rules.h"

namespace veltmar::sect {

namespace {

using Children = std::vector<std::pair<std::string, std::vector<std::string>>>;

const Children& org_children_table() {
    return org_table().children;
}

constexpr const char* TEAM_PREFIXES[] = {"镇山", "巡山", "悬榜", "游历"};

}  // namespace

const std::vector<std::string>& org_root_departments() {
    return org_table().roots;
}

// The order is part of the contract: next_member_post hands out entries 0 to 2 by index, and
// post_rank turns an index into a rank.
const std::vector<std::string>& member_posts() {
    static const std::vector<std::string> posts = {"外门弟子", "内门弟子", "亲传弟子", "执事",
                                                   "护法",     "长老",     "掌门",     "太上长老"};
    return posts;
}

std::string department_leader_posts_entry(std::string_view department) {
    // std::less<> lets find take the string_view directly, without building a std::string for each
    // lookup.
    static const std::map<std::string, std::string, std::less<>> posts = {
        {"外务堂", "外务堂执事"}, {"内务堂", "内务堂执事"}, {"执法堂", "执法堂执事"},
        {"传法堂", "传法堂执事"}, {"事务堂", "事务堂执事"}, {"藏经阁", "藏经阁执事"},
        {"长老殿", "长老殿长老"},
    };
    auto it = posts.find(department);
    return it == posts.end() ? std::string() : it->second;
}

const std::vector<std::string>& department_children(std::string_view department) {
    static const std::unordered_map<std::string, std::vector<std::string>> index = [] {
        std::unordered_map<std::string, std::vector<std::string>> out;
        for (const auto& [parent, children] : org_children_table()) out[parent] = children;
        return out;
    }();
    // Shared result for leaves and unknown names, so the function can return a reference in every
    // case.
    static const std::vector<std::string> none;
    auto it = index.find(std::string(department));
    return it == index.end() ? none : it->second;
}

namespace {

// Child department to parent, open-addressed over the names themselves: the people rules ask
// for parents several times per person and month, so a lookup neither builds a key nor
// divides.
class ParentIndex {
  public:
    // The slot count is a power of two, at least 16 and at least twice the number of children: 20
    // children need 40 and get 64. The power of two lets find() mask instead of divide, and the
    // free half guarantees that probing meets a free slot and ends.
    ParentIndex() {
        size_t count = 0;
        for (const auto& [parent, children] : org_children_table()) count += children.size();
        size_t size = 16;
        while (size < count * 2) size *= 2;
        slots_.resize(size);
        // The first parent in table order wins, as a scan would find it.
        for (const auto& [parent, children] : org_children_table()) {
            for (const auto& child : children) {
                // The slots hold views, not copies, so the names in the org table must stay alive
                // and in place as long as this index does.
                Slot& slot = slots_[find(child)];
                if (slot.child.empty()) slot = Slot{child, parent};
            }
        }
    }
    // The parent, or empty.
    std::string_view parent_of(std::string_view department) const {
        // An empty child name marks a free slot, so an empty name can't serve as a key.
        if (department.empty()) return {};
        return slots_[find(department)].parent;
    }

  private:
    struct Slot {
        std::string_view child;  // empty for a free slot
        std::string_view parent;
    };
    // Reads the name in 8-byte words; memcpy avoids unaligned access and leaves the unread bytes
    // of a short last word zero. A 9-byte name such as 外务堂 in UTF-8 takes one full word and one
    // word with a single byte. The size goes into the seed, so padding alone doesn't make two
    // names of different length start alike.
    static uint64_t hash(std::string_view key) {
        uint64_t h = 0x9E3779B97F4A7C15ull ^ key.size();
        for (size_t i = 0; i < key.size(); i += 8) {
            uint64_t word = 0;
            std::memcpy(&word, key.data() + i, std::min<size_t>(8, key.size() - i));
            h = (h ^ word) * 0xBF58476D1CE4E5B9ull;
            h ^= h >> 31;
        }
        return h;
    }
    // The slot holding `key`, or the free slot where it would go.
    size_t find(std::string_view key) const {
        const size_t mask = slots_.size() - 1;
        // Linear probing that wraps at the end of the table. It stops at a free slot or an equal
        // name, so names with the same hash still end up in separate slots.
        for (size_t s = hash(key) & mask;; s = (s + 1) & mask)
            if (slots_[s].child.empty() || slots_[s].child == key) return s;
    }
    std::vector<Slot> slots_;
};

}  // namespace

// Empty for a root as well as for a name the table doesn't know. The view points into the org
// table, not into the argument.
std::string_view department_parent_view(std::string_view department) {
    static const ParentIndex index;
    return index.parent_of(department);
}

std::string department_parent(std::string_view department) {
    return std::string(department_parent_view(department));
}

// A root counts as 1, its child as 2, a grandchild as 3; an unknown name also gives 1. The seen
// set ends the walk if the parents ever form a loop.
int department_depth(std::string_view department) {
    int depth = 1;
    std::string current(department);
    std::unordered_set<std::string> seen{current};
    for (std::string parent = department_parent(current); !parent.empty();
         parent = department_parent(parent)) {
        if (!seen.insert(parent).second) break;
        ++depth;
    }
    return depth;
}

// The search starts with the department itself and climbs to the nearest facility. Without one on
// the way up, the name comes back unchanged.
std::string facility_root_department(std::string_view department) {
    std::unordered_set<std::string> seen;
    for (std::string current(department); !current.empty(); current = department_parent(current)) {
        if (!seen.insert(current).second) break;
        if (is_facility_department(current)) return current;
    }
    return std::string(department);
}

// Parent first, then each child's subtree in table order. The check for names already listed drops
// duplicates and also stops the recursion on a loop.
void append_org_department(std::vector<std::string>& out, const std::string& department) {
    if (std::find(out.begin(), out.end(), department) != out.end()) return;
    out.push_back(department);
    for (const auto& child : department_children(department)) append_org_department(out, child);
}

// The order of this list decides ties: leader_post_department and first_unlocked_leader_department
// both take the first match in it.
const std::vector<std::string>& all_org_departments() {
    static const std::vector<std::string> all = [] {
        std::vector<std::string> out;
        for (const auto& root : org_root_departments()) append_org_department(out, root);
        return out;
    }();
    return all;
}

const std::vector<std::string>& sorted_facility_departments() {
    static const std::vector<std::string> sorted = [] {
        std::vector<std::string> out = facility_departments();
        // Stable, so facilities that need the same number of members keep their catalog order.
        std::stable_sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
            return facility_department_required_members(a) <
                   facility_department_required_members(b);
        });
        return out;
    }();
    return sorted;
}

// Cuts a leading team prefix by its byte length, so 巡山一队 becomes 一队; a name without such a prefix
// stays whole.
std::string department_team_suffix(std::string_view department) {
    for (const char* prefix : TEAM_PREFIXES)
        if (std::string_view(department).starts_with(prefix))
            return std::string(department.substr(std::string_view(prefix).size()));
    return std::string(department);
}

// A team is shown under its parent's name in place of its own prefix: 巡山一队 below 外务堂 would read
// 外务堂一队. If the parent is a team too, its name is resolved the same way first.
std::string department_display_name(std::string_view department) {
    if (std::string_view(department).ends_with("队")) {
        std::string parent = department_parent(department);
        if (!parent.empty())
            return department_display_name(parent) + department_team_suffix(department);
        return department_team_suffix(department);
    }
    return std::string(department);
}

std::string department_disciple_post(SectRoster& roster, std::string_view department) {
    std::string key(department);
    auto& cache = roster.post_cache.disciple_post;
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    std::string post = department_display_name(department) + "弟子";
    cache.emplace(key, post);
    return post;
}

std::string department_leader_title(std::string_view department) {
    if (std::string_view(department).ends_with("队")) return "队长";
    int depth = department_depth(department);
    if (depth == 1) return "护法";
    if (depth == 2) return "执事";
    // From the third level down, a department without children is led like a team, one with
    // children like a hall.
    return department_children(department).empty() ? "队长" : "执事";
}

std::string department_leader_post(SectRoster& roster, std::string_view department) {
    std::string key(department);
    auto& cache = roster.post_cache.leader_post;
    if (auto it = cache.find(key); it != cache.end()) return it->second;

    std::string post;
    const auto& children = department_children(department);
    // The cases run from the deepest split upwards, and the first that fits wins. For 外务堂 with
    // children, the post is 外务堂执事 before any split, 外务堂护法 once it has split itself, and 外务堂长老 once
    // one of its children has split. That is why the cached name is only good until the splits
    // change.
    bool child_split = std::any_of(children.begin(), children.end(), [&](const std::string& c) {
        return department_has_split(roster, c);
    });
    if (child_split) {
        post = department_display_name(department) + "长老";
    } else if (department_has_split(roster, department) && !children.empty()) {
        post = department_display_name(department) + "护法";
    } else if (std::string fixed = department_leader_posts_entry(department); !fixed.empty()) {
        post = fixed;
    } else {
        post = department_display_name(department) + department_leader_title(department);
    }
    cache.emplace(key, post);
    return post;
}

bool is_leader_guard_post(std::string_view post) {
    return std::string_view(post).starts_with(LEADER_GUARD_POST) ||
           std::string_view(post).starts_with(LEGACY_LEADER_GUARD_POST);
}

std::string department_for_leader_post(SectRoster& roster, std::string_view post) {
    return leader_post_department(roster, post);
}

// The returned reference points at the one remembered answer in the roster's cache, which the next
// call for another post overwrites. Copy it to keep it longer, as department_for_leader_post does.
const std::string& leader_post_department(SectRoster& roster, std::string_view post) {
    auto& caches = roster.post_cache;
    // Repeated questions about the same post are answered here before a key string is built.
    if (caches.has_last_leader_post && caches.last_leader_post_asked == post)
        return caches.last_leader_post_department;
    std::string key(post);
    auto& cache = caches.department_for_leader_post;
    auto it = cache.find(key);
    if (it == cache.end()) {
        std::string found;
        // Guard posts belong to no department, so they skip the walk and are cached as empty.
        // Posts that match no department are cached as empty too, which spares later calls the
        // full walk.
        if (!is_leader_guard_post(post)) {
            for (const auto& department : all_org_departments()) {
                if (department_leader_post(roster, department) == post) {
                    found = department;
                    break;
                }
            }
        }
        it = cache.emplace(key, found).first;
    }
    caches.last_leader_post_asked = it->first;
    caches.last_leader_post_department = it->second;
    caches.has_last_leader_post = true;
    return caches.last_leader_post_department;
}

// The special posts are tested before the member list, so a post found in both keeps its special
// rank. Member posts follow from 3 on: 外门弟子 gives 3 and 执事 gives 6. A post that matches nothing
// gets 2, the same as a hall leader.
int post_rank(SectRoster& roster, std::string_view post) {
    if (post == LEADER_POST) return 0;
    if (post == EXTERNAL_HALL_POST) return 1;
    if (post == INNER_HALL_POST) return 2;
    if (is_leader_guard_post(post) || !department_for_leader_post(roster, post).empty()) return 2;
    const auto& posts = member_posts();
    for (size_t i = 0; i < posts.size(); ++i)
        if (posts[i] == post) return static_cast<int>(i) + 3;
    return 2;
}

// One step per 8 entries in the outer chain, capped at the third post: 0 to 7 entries give 外门弟子, 8
// to 15 内门弟子, 16 or more 亲传弟子. The size counts entries, vacant or not.
std::string next_member_post(const SectRoster& roster) {
    int64_t index = std::clamp<int64_t>(static_cast<int64_t>(roster.members.size()) / 8, 0, 2);
    return member_posts()[static_cast<size_t>(index)];
}

void invalidate_department_post_cache(SectRoster& roster) {
    roster.post_cache.clear();
}

namespace {

// `recruited` holds the sect's recruited count once taken (-1 before): a walk over every
// department takes it once.
// `splits` is the state's department splits, fetched once by a walk over every department.
bool department_leader_unlocked(const SectRoster& roster, std::string_view department,
                                int& recruited, const Dict& splits) {
    if (department == LEADER_PEAK) return false;
    // A department without a parent opens by recruited count and only if it is a facility; one
    // with a parent opens when that parent has split, whatever the count.
    const std::string_view parent = department_parent_view(department);
    if (parent.empty()) {
        if (!is_facility_department(department)) return false;
        if (recruited < 0) recruited = recruited_member_count(roster);
        return recruited >= facility_department_required_members(department);
    }
    return splits.get_bool(parent);
}

}  // namespace

bool department_leader_unlocked(const SectRoster& roster, std::string_view department) {
    int recruited = -1;
    return department_leader_unlocked(roster, department, recruited,
                                      roster.state.get_dict("department_splits"));
}

Dict department_leader_member(const SectRoster& roster, std::string_view department) {
    if (department == OUTER_HALL) return roster.external_hall_member;
    if (department == INNER_HALL) return roster.inner_hall_member;
    return roster.department_leaders.get_dict(department);
}

// Seating a leader also settles the department's prompt, and for the outer and inner halls it sets
// the unlocked flag, whatever the record in person holds.
void set_department_leader_member(SectRoster& roster, std::string_view department, Dict person) {
    if (department == OUTER_HALL) {
        roster.external_hall_unlocked = true;
        roster.external_hall_member = person;
    } else if (department == INNER_HALL) {
        roster.inner_hall_unlocked = true;
        roster.inner_hall_member = person;
    } else {
        roster.department_leaders.set(department, person);
    }
    clear_department_prompt_pending(roster, department);
}

std::vector<std::string> unlocked_leader_departments(const SectRoster& roster) {
    std::vector<std::string> out;
    int recruited = -1;
    const Dict splits = roster.state.get_dict("department_splits");
    for (const auto& department : all_org_departments())
        if (department_leader_unlocked(roster, department, recruited, splits))
            out.push_back(department);
    return out;
}

std::string first_unlocked_leader_department(const SectRoster& roster) {
    return first_unlocked_leader_department(roster, -1);
}

// A negative count means not taken yet, and it is then taken only if the walk reaches a facility
// root. A caller that already knows the count can pass it to save that work.
std::string first_unlocked_leader_department(const SectRoster& roster, int recruited) {
    const Dict splits = roster.state.get_dict("department_splits");
    for (const auto& department : all_org_departments())
        if (department_leader_unlocked(roster, department, recruited, splits)) return department;
    return std::string();
}

// The outer hall's chain is the roster's own members array. For other departments a missing or
// non-array entry is first stored as an empty array, so even a plain read can change the roster.
Array department_member_chain(SectRoster& roster, std::string_view department) {
    if (department == OUTER_HALL) return roster.members;
    Value* chain = roster.department_members.find(department);
    if (chain && chain->is_array()) return chain->as_array();
    Array fresh;
    roster.department_members.set(department, fresh);
    return fresh;
}

int filled_department_member_count(SectRoster& roster, std::string_view department) {
    int count = 0;
    // Vacant seats stay in the chain as records, so the chain's size is not the head count.
    for (const Value& seat : department_member_chain(roster, department))
        if (!seat.as_dict().get_bool("vacant")) ++count;
    return count;
}

bool department_has_split(const SectRoster& roster, std::string_view department) {
    return roster.state.get_dict("department_splits").get_bool(department);
}

bool can_department_split(const SectRoster& roster, std::string_view department) {
    return !department_children(department).empty() && !department_has_split(roster, department);
}

void mark_department_split(SectRoster& roster, std::string_view department) {
    Value* splits = roster.state.find("department_splits");
    if (!splits || !splits->is_dict()) {
        roster.state.set("department_splits", Dict());
        // Looked up again because the earlier pointer was null or led to a value that has just
        // been replaced.
        splits = roster.state.find("department_splits");
    }
    splits->as_dict().set(department, true);
    // Leader post names depend on the splits, so both the cached names and the reverse lookup from
    // post to department would be stale without this.
    invalidate_department_post_cache(roster);
}

// A department that can still split takes members up to the split threshold, and a leaf up to its
// terminal capacity. One that has children and has already split takes none itself and returns 0.
int department_recruit_capacity(const SectRoster& roster, std::string_view department) {
    if (can_department_split(roster, department)) return DEPARTMENT_SPLIT_THRESHOLD;
    if (department_children(department).empty()) return TERMINAL_DEPARTMENT_CAPACITY;
    return 0;
}

bool department_chain_full(SectRoster& roster, std::string_view department) {
    int capacity = department_recruit_capacity(roster, department);
    // Capacity 0 means no recruiting here rather than full, so a department that has split never
    // reports a full chain.
    return capacity > 0 && filled_department_member_count(roster, department) >= capacity;
}

std::string department_prompt_key(std::string_view department) {
    return "department_prompt_" + department_to_id(department);
}

bool is_department_prompt_pending(const SectRoster& roster, std::string_view department) {
    return roster.state.get_bool(department_prompt_key(department) + "_pending");
}

bool is_department_prompt_shown(const SectRoster& roster, std::string_view department) {
    return roster.state.get_bool(department_prompt_key(department) + "_shown");
}

namespace {

// A null pointer leaves that flag as it is. For the outer and inner halls the same values are also
// written to their own roster fields, so both copies stay in step; write these flags through this
// function.
void set_prompt_flags(SectRoster& roster, std::string_view department, const bool* pending,
                      const bool* shown) {
    std::string key = department_prompt_key(department);
    if (pending) roster.state.set(key + "_pending", *pending);
    if (shown) roster.state.set(key + "_shown", *shown);
    if (department == OUTER_HALL) {
        if (pending) roster.external_hall_prompt_pending = *pending;
        if (shown) roster.external_hall_prompt_shown = *shown;
    } else if (department == INNER_HALL) {
        if (pending) roster.inner_hall_prompt_pending = *pending;
        if (shown) roster.inner_hall_prompt_shown = *shown;
    }
}

}  // namespace

// Resets the shown flag as well, so a prompt that was shown before counts as new again.
void mark_department_prompt_pending(SectRoster& roster, std::string_view department) {
    bool pending = true, shown = false;
    set_prompt_flags(roster, department, &pending, &shown);
}

// Marks the prompt as shown even if it never was, so a settled department reads as neither pending
// nor unseen.
void clear_department_prompt_pending(SectRoster& roster, std::string_view department) {
    bool pending = false, shown = true;
    set_prompt_flags(roster, department, &pending, &shown);
}

// Leaves the pending flag alone: a prompt can be shown and still wait for an answer until
// clear_department_prompt_pending runs.
void mark_department_prompt_shown(SectRoster& roster, std::string_view department) {
    bool shown = true;
    set_prompt_flags(roster, department, nullptr, &shown);
}

}  // namespace veltmar::sect
