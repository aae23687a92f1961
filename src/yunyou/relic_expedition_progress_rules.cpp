/*
 * Numbers the expedition runs so that a run is settled once. begin_run takes the next number from
 * the collection and puts it in the run; prepare_settlement later compares it with the highest
 * number settled. Both return a normalised copy that the caller must store, or the same number
 * would be handed out again.
 */
#include "yunyou/relic_expedition_progress_rules.h"

#include <algorithm>

#include "yunyou/relic_collection_rules.h"

namespace veltmar::yunyou {

Dict begin_run(const Dict& collection, const std::string& route_id, const Dict& effects) {
    Dict candidate = normalize(collection);
    // Sequence 0 and progress version 0 make this run fail eligible_run later.
    if (!supported(candidate))
        return Dict{{"collection", candidate},
                    {"run", Dict{{"run_sequence", 0},
                                 {"route_id", route_id},
                                 {"relic_progress_version", 0},
                                 {"relic_effects", Dict()},
                                 {"relic_attempt_consumed", true}}}};
    // Both counters are honoured, so a settled number is not reused: with next 4 and last settled
    // 6, the run gets 7 and next becomes 8.
    const int64_t sequence =
        std::max(std::max<int64_t>(1, candidate.get_int("next_run_sequence", 1)),
                 candidate.get_int("last_settled_run_sequence", 0) + 1);
    candidate.set("next_run_sequence", sequence + 1);
    return Dict{{"collection", candidate},
                {"run", Dict{{"run_sequence", sequence},
                             {"route_id", route_id},
                             {"relic_progress_version", RULE_VERSION},
                             {"relic_effects", effects.duplicate(true)},
                             {"relic_attempt_consumed", true}}}};
}

bool eligible_run(const Dict& run) {
    const std::string route = run.get_string("route_id");
    return run.get_int("run_sequence", 0) > 0 &&
           run.get_int("relic_progress_version", 0) == RULE_VERSION &&
           run.get_bool("relic_attempt_consumed", false) &&
           std::find(std::begin(ROUTE_IDS), std::end(ROUTE_IDS), route) != std::end(ROUTE_IDS);
}

Dict prepare_settlement(const Dict& collection, const Dict& run, bool /*success*/) {
    Dict candidate = normalize(collection);
    Dict answer{{"collection", candidate}, {"duplicate", false}};
    if (!eligible_run(run) || !supported(candidate)) return answer;
    const int64_t sequence = run.get_int("run_sequence", 0);
    // Once run 7 is settled, run 6 also counts as a duplicate.
    if (sequence <= candidate.get_int("last_settled_run_sequence", 0)) {
        answer.set("duplicate", true);
        return answer;
    }
    candidate.set("last_settled_run_sequence", sequence);
    return answer;
}

}  // namespace veltmar::yunyou
