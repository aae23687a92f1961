#pragma once

// Redeem codes: each code of the packaged table grants its gift once per save; a windowed
// code only inside its window; a legacy code that older saves recorded counts as having
// redeemed the code it stands for. The rules write into the state they are given, so the
// caller passes a copy and commits it.
//
// Kept as written: the window of the dated code lies in the past (it reads "expired").

#include <cstdint>
#include <string>
#include <string_view>

#include "core/value.h"

namespace veltmar::daily::redeem {

inline constexpr const char* STATUS_INVALID = "invalid";
inline constexpr const char* STATUS_REDEEMED = "redeemed";
inline constexpr const char* STATUS_NOT_STARTED = "not_started";
inline constexpr const char* STATUS_EXPIRED = "expired";
inline constexpr const char* STATUS_AVAILABLE = "available";

// Why `redeem` granted nothing.
enum class Refusal { NONE, UNAVAILABLE, NO_SUPPLY, NO_ROOM };

// The ASCII letters (upper-cased) and digits of `text`, in order; nothing else.
std::string normalize_code(std::string_view text);
// The input field's form: normalised and cut to the longest code's length.
std::string input_form(std::string_view text);
bool has_redeemed(const Dict& state, std::string_view text);
std::string redemption_status(const Dict& state, std::string_view text, int64_t now = -1);
bool can_redeem(const Dict& state, std::string_view text, int64_t now = -1);
// Grants the code's gift into `state` and marks it redeemed there; returns the gift as
// granted (`funds` in place of `supply`, `pills` as the map), or an empty record with the
// reason in `why`. The pills are granted first: on NO_ROOM the caller drops `state`.
Dict redeem(Dict& state, std::string_view text, int64_t now = -1, int64_t funds_supply_amount = 0,
            Refusal* why = nullptr);

}  // namespace veltmar::daily::redeem
