/*
 * Builds the roster, generators, portrait deck and cache that the recruit tests share, and wires
 * them into the worlds the rules take. Those worlds work on the members declared here, so a test
 * can edit roster, packaged or cache directly and the next rule call sees it. recruit_one runs the
 * normal path from target to candidate to signing.
 */
#pragma once

// A sect with real people rules, a portrait deck over a made-up folder and the recruit
// cache, for the recruit rules.

#include <set>
#include <string>
#include <vector>

#include "core/random.h"
#include "people/portrait_rules.h"
#include "people/recruit_rules.h"
#include "recruit/recruit_candidate_rules.h"
#include "recruit/recruit_sign_rules.h"
#include "recruit/recruit_target_rules.h"
#include "sect/sect_people_rules.h"
#include "sect/sect_stage_rules.h"

namespace veltmar::recruit::testing {

struct RecruitSect {
    sect::SectRoster roster;
    // Fixed seeds make each run draw the same people.
    SeededRandom rng{20261231};
    SeededRandom shuffle{7};
    people::PeopleCaches caches;
    Array gains;
    Dict shortfall;
    // Members are built in declaration order, and each world takes the ones above it, so they
    // cannot be reordered freely. The deck's lambdas also hold this object's address, so a
    // RecruitSect must not be copied or moved.
    sect::SectPeopleHost people{roster, &rng, caches};
    sect::PeopleSectHost host{roster, people, gains, shortfall};
    // Portrait files 01..N of each gender; the set lists what is "packaged".
    std::set<std::string> packaged;
    people::PortraitDeck deck{
        [this](std::string_view folder) {
            // Returns bare file names under the folder, in the sorted order of the set, so the
            // listing is the same on each run.
            std::vector<std::string> names;
            for (const auto& p : packaged)
                if (p.rfind(std::string(folder) + "/", 0) == 0)
                    names.push_back(p.substr(folder.size() + 1));
            return names;
        },
        [this](std::string_view path) { return packaged.count(std::string(path)) > 0; }};
    Dict cache;
    CandidateWorld candidates{roster, people, deck, cache};
    SignWorld signing{host, people, shuffle, cache};

    explicit RecruitSect(int stage = 30, int portraits_per_gender = 20) {
        roster.state = Dict{{"year", 3},       {"month", 2},          {"day", 1},
                            {"funds", 100000}, {"recruit_jade", 100}, {"next_registry_no", 2},
                            {"sect_power", 0}, {"disciples", 0},      {"sect_name", "云岫"}};
        // This has to follow the assignment above, which replaces the whole state.
        sect::set_sect_stage(roster.state, stage);
        for (int i = 1; i <= portraits_per_gender; ++i)
            for (const char* g : {"男", "女"}) packaged.insert(portrait(g, i));
        roster.leader = people::roll_leader(&people);
        // The leader takes number 1, which is why next_registry_no starts at 2.
        roster.leader.set("registry_no", 1);
        roster.leader.set("portrait_card_path", portrait("男", 1));
    }

    static std::string portrait(const std::string& gender, int n) {
        char name[8];
        // Numbers are padded to two digits, so 3 gives 03.png; the buffer fits up to three digits
        // with the final null.
        std::snprintf(name, sizeof name, "%02d.png", n);
        return std::string(people::PORTRAIT_FOLDER) + "/" + gender + "/" + name;
    }

    // Opens the next seat's candidate (as the encounter does) and signs it.
    SignOutcome recruit_one(std::string_view mode = "xunyuan_normal") {
        // The target is worked out afresh on each call, since the previous signing may have filled
        // a seat or opened another.
        Dict target = next_xunyuan_recruit_target(roster);
        Dict candidate = cached_recruit_candidate(
            candidates, target.get_string("target_post"), target.get_int("target_member_index"),
            target.get_string("target_department_chain"), true, mode);
        return sign_recruit_candidate(signing, candidate);
    }
};

}  // namespace veltmar::recruit::testing
