/*
 * Copies a save between two stores by reading and rewriting its payload, and reports success after
 * a matching read-back.
 */
#include "account/legacy_save_rules.h"

#include <cstdio>

namespace veltmar::account {

bool move_legacy_save(shell::AuthenticatedSave& from_store, shell::AuthenticatedSave& to_store,
                      const std::string& from, const std::string& to) {
    // An empty payload counts as unreadable, so nothing is written for it.
    Dict payload = from_store.read_save(from);
    if (payload.empty()) {
        fprintf(stderr, "[account] the older save cannot be read for the move: %s\n",
                from_store.error.c_str());
        return false;
    }
    if (!to_store.write_save(to, payload)) {
        fprintf(stderr, "[account] the older save cannot be written to the account: %s\n",
                to_store.error.c_str());
        return false;
    }
    // Compares what was stored, beyond trusting write_save's own answer.
    Dict back = to_store.read_save(to);
    return !back.empty() && back == payload;
}

}  // namespace veltmar::account
