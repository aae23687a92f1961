#pragma once

// The game state record: its default table and the defaults and migrations of the shell.
// Every new game and every load starts from a deep copy of `start_state()`.

#include <cstdint>

#include "core/value.h"
#include "shell/authenticated_save.h"  // SAVE_FORMAT_VERSION

namespace veltmar::shell {

inline constexpr int XUHAI_ATTEMPTS_PER_YEAR = 2;
inline constexpr int XUHAI_ATTEMPT_CAP = 5;
inline constexpr int SPIRIT_PRODUCT_MAX_LEVEL = 50;
inline constexpr const char* SAVE_FILE_NAME = "autosave.dat";
inline constexpr const char* SETTINGS_FILE_NAME = "settings.dat";

// The shell's part of the default table (START_STATE); the modules' slices go over it in
// `fresh_host_state`. Shared and never to be edited: take a deep copy.
const Dict& start_state();
Dict fresh_start_state();

// The eight resource counters; all but `reputation` are non-negative.
bool is_resource_counter(std::string_view key);
bool is_non_negative_counter(std::string_view key);
// Writes a counter; refuses a non-integer, and a negative value for a non-negative one.
bool set_resource_counter(Dict& state, std::string_view key, const Value& value);

Dict default_spirit_product_levels();
Dict default_warehouse_levels();

void ensure_spirit_products(Dict& state);
void ensure_xuhai_attempt_state(Dict& state);
// Attempts actually added for the years up to `target_year`.
int grant_xuhai_attempts_through_year(Dict& state, int64_t target_year);
int xuhai_attempts_remaining(Dict& state);
// Never lowered: the stored value, raised to `strongest_living_realm` when higher.
int xuhai_highest_realm_reached(Dict& state, int strongest_living_realm);

}  // namespace veltmar::shell
