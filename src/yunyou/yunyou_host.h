#pragma once

// What the wandering-squad rules ask of the host: the live state, the roster, a person's
// base attributes, the expedition's highest realm, the transactional commit and a seed for
// each departure's own generator. The module's `HostYunyou` answers it from the `Host`;
// tests give a small fake.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/value.h"
#include "platform/clock.h"

namespace veltmar::yunyou {

class YunyouHost {
  public:
    virtual ~YunyouHost() = default;
    virtual Dict& state() = 0;
    // The roster in roster order (the dead and vacant included; the rules skip them).
    virtual Array roster() = 0;
    // Empty when nobody carries the number.
    virtual Dict find_person_by_registry(int64_t registry_no) = 0;
    virtual int64_t base_attribute_value(const Dict& person, std::string_view stat) = 0;
    // The highest realm the sect has reached (0..7); may raise the state's key of that name.
    virtual int xuhai_highest_realm_reached() = 0;
    // Writes a save of `candidate` and adopts it when the write succeeds.
    virtual bool commit_state(Dict candidate) = 0;
    virtual std::string save_failure_reason() = 0;
    // The seed of one departure's generator (squad `index` leaving at `start`), a stream of
    // its own: a departure never moves the game's generator.
    virtual uint64_t departure_seed(int64_t index, int64_t start) = 0;
    virtual int64_t now() { return platform::unix_time(); }
};

}  // namespace veltmar::yunyou
