#pragma once

// Moving the device's older single save to an account's own path. The save's tag covers
// its own path, so a byte copy would not authenticate under the new name: the save is read
// under its old path and written, sealed, under the new one. The old file stays.

#include <string>

#include "shell/authenticated_save.h"

namespace veltmar::account {

// True when the save at `to` reads back with the payload of `from`.
bool move_legacy_save(shell::AuthenticatedSave& from_store, shell::AuthenticatedSave& to_store,
                      const std::string& from, const std::string& to);

}  // namespace veltmar::account
