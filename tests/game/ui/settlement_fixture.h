/*
 * Gives tests a settlement host that records what it is asked to do, laid over the base fixture's
 * dialog stack, with a launcher built on that host.
 */
#pragma once

// The interface fixture with a settlement host over its dialog stack.

#include <string>
#include <vector>

#include "ui/settlement_host.h"
#include "ui/settlement_launcher.h"
#include "ui_fixture.h"

namespace veltmar::ui::testing {

struct TestSettlementHost : SettlementHost {
    explicit TestSettlementHost(DialogStack& s) : stack(s) {}
    DialogStack* dialog_stack() override { return &stack; }
    void show_main_screen() override { ++main_screen_shows; }
    bool is_main_screen_mode() override { return main_mode; }
    void play_ui_sound(const std::string& kind) override { sounds.push_back(kind); }
    // Calls the base first, so its own handling of the flag still runs, then logs the value;
    // repeated calls stay visible in the history.
    void set_reward_flight_active(bool active) override {
        SettlementHost::set_reward_flight_active(active);
        flight_history.push_back(active);
    }
    DialogStack& stack;
    bool main_mode = true;
    int main_screen_shows = 0;
    std::vector<std::string> sounds;
    std::vector<bool> flight_history;
};

class SettlementFixture : public UiFixture {
  protected:
    explicit SettlementFixture(RendererKind kind = RendererKind::Null)
        : UiFixture(kind), settlement_host(stack), launcher(settlement_host) {}

    // Advances frames for `seconds` of the fixed step.
    void run(double seconds) { driver.advance(seconds); }

    // Must stay declared before the launcher: members are built in declaration order, and the
    // launcher takes this host in its constructor.
    TestSettlementHost settlement_host;
    SettlementLauncher launcher;
};

}  // namespace veltmar::ui::testing
