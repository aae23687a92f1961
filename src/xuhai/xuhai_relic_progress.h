#pragma once

// What an expedition run asks of the relic collection: numbering each run and settling it
// once. The relic collection feature offers it (`host.features.provide<RelicRunProgress>`);
// without that feature a run keeps the answer of a collection this bookkeeping does not
// support (sequence 0, version 0, no effects, never a duplicate). Interface only.

#include <string>

#include "core/value.h"

namespace veltmar::xuhai {

struct RelicRunProgress {
    virtual ~RelicRunProgress() = default;
    struct Begun {
        Dict collection;  // with its next run sequence advanced
        Dict run;         // run_sequence, route_id, relic_progress_version, relic_effects,
                          // relic_attempt_consumed
    };
    virtual Begun begin_run(const Dict& collection, const std::string& route_id,
                            const Dict& effects) = 0;
    struct Prepared {
        Dict collection;
        bool duplicate = false;
    };
    virtual Prepared prepare_settlement(const Dict& collection, const Dict& run, bool success) = 0;
    virtual bool supported(const Dict& collection) = 0;
    virtual bool is_relic(const std::string& definition_id) = 0;
};

}  // namespace veltmar::xuhai
