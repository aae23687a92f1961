#pragma once

// The seat containers of the org chart, as the host keeps and saves them, plus the
// derived caches that live in memory only. The host owns one; the sect rules take it.

#include <string>
#include <unordered_map>

#include "core/value.h"

namespace veltmar::sect {

struct SectRoster {
    // The game state record (shared with the host): splits, prompt flags, expelled slots.
    Dict state;

    Dict leader;
    Array members;  // the chain of 外务堂
    Dict department_members;
    Dict department_leaders;
    bool external_hall_unlocked = false;
    Dict external_hall_member;
    bool external_hall_prompt_pending = false;  // not saved
    bool external_hall_prompt_shown = false;
    bool inner_hall_unlocked = false;
    Dict inner_hall_member;
    bool inner_hall_prompt_pending = false;  // not saved
    bool inner_hall_prompt_shown = false;
    Array leader_guards;

    // Post caches: cleared on every split and by the host's reset of derived caches.
    struct PostCaches {
        std::unordered_map<std::string, std::string> leader_post;
        std::unordered_map<std::string, std::string> disciple_post;
        std::unordered_map<std::string, std::string> department_for_leader_post;
        std::unordered_map<std::string, std::string> department_from_post;
        void clear() {
            leader_post.clear();
            disciple_post.clear();
            department_for_leader_post.clear();
            department_from_post.clear();
        }
    } post_cache;

    // Person department cache of one monthly advance.
    bool monthly_department_cache_enabled = false;
    std::unordered_map<int64_t, std::string> monthly_person_department_cache;

    // Nestable roster calculation scope: registry number to the roster records holding it.
    int roster_calculation_depth = 0;
    std::unordered_map<int64_t, Array> roster_calculation_members;
};

}  // namespace veltmar::sect
