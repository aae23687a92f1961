#pragma once

// The account feature's game-side fields and the settings dialog's diagnostics copy.

#include <functional>
#include <memory>
#include <string>

namespace veltmar::shell {
class GameHost;
}

namespace veltmar::account {

struct AccountGameFields {
    // A diagnostics copy is being composed.
    bool copying = false;
    // Puts text on the clipboard; empty: the system's (none in headless runs).
    std::function<bool(const std::string&)> clipboard;
};

AccountGameFields& account_game_fields(shell::GameHost& game);

// The ad service's diagnostic report, a blank line and the storage report, to the
// clipboard, with the tips of its progress.
void copy_ad_diagnostics(shell::GameHost& game);

}  // namespace veltmar::account
