/*
 * Answers the dialogs' questions from one in-memory sect and records their requests in plain
 * fields that a test can read back. Seats, levels and stones live in the sect's state, which tests
 * write directly and the dialogs reach through `state()`. A test adds people, unlocks a formation,
 * opens a dialog on the stack, steps the driver and then taps. Time runs on two counters, the
 * driver's frames and the host's `clock`, and stepping one does not move the other.
 */
#pragma once

// The interface kit's headless fixture with a formation screen host over a plain sect
// roster; people carry their battle power under "power".

#include <algorithm>
#include <string>
#include <vector>

#include "formations/formation_config_dialog.h"
#include "formations/formation_dialog.h"
#include "formations/formation_screen_host.h"
#include "formations/host_formations.h"
#include "game/ui/ui_fixture.h"
#include "items/formation_catalog.h"
#include "rules/formations/power_roster.h"
#include "sect/roster_rules.h"

namespace veltmar::formations::testing {

class FakeScreens : public FormationScreenHost {
  public:
    sect::SectRoster sect;
    ui::DialogStack* stack = nullptr;
    std::vector<std::string> tips;
    uint64_t clock = 10000;
    std::vector<std::string> starts;
    // False by default, so a start is recorded and then refused unless a test sets this.
    bool accept_start = false;
    int sect_battle_opens = 0;

    Dict& state() override { return sect.state; }
    Dict find_person_by_registry(int64_t no) override {
        return sect::find_person_by_registry(sect, no);
    }
    int64_t sect_battle_power(const Dict& p) override { return p.get_int("power"); }
    Array sorted_sect_battle_candidates(std::string_view) override { return living_by_power(sect); }
    ui::DialogStack* dialog_stack() override { return stack; }
    void show_small_tip(const std::string& text, const std::string&) override {
        tips.push_back(text);
    }
    // Notices share `tips` with the small tips; the prefix tells them apart.
    void open_notice(const std::string& text) override { tips.push_back("notice:" + text); }
    uint64_t now_ms() override { return clock; }
    bool start_sect_battle_from_formation_config(const Dict&, const std::string& id) override {
        state().set("active_formation_id", id);  // as the launcher does, also when it refuses
        starts.push_back(id);
        return accept_start;
    }
    void open_sect_battle_dialog() override { ++sect_battle_opens; }
};

class FormationFixture : public ui::testing::UiFixture {
  protected:
    explicit FormationFixture(RendererKind kind = RendererKind::Null) : UiFixture(kind) {
        // The base class is built before this body runs, so its `stack` already exists here.
        screens.stack = &stack;
        screens.sect.state = Dict{{"formation_stone", 0}};
        screens.sect.leader = person(1, 900, "云中客");
    }
    static Dict person(int64_t no, int64_t power, const char* name = "门人") {
        return Dict{{"registry_no", no},         {"name", name},   {"power", power},
                    {"member_post", "外门弟子"}, {"gender", "男"}, {"age_months", 240}};
    }
    // Numbers rise while power falls: three people are 10, 11 and 12 with power 100, 99 and 98,
    // all below the leader's 900.
    void add_people(int n, int64_t first = 10) {
        for (int i = 0; i < n; ++i)
            screens.sect.members.push_back(person(first + i, 100 - i, "门人"));
    }
    void unlock(const char* id) { items::unlock_formation(screens.state(), id); }
    Array seats(const char* id) { return battle::formation_registry_numbers(screens, id); }
    // Null when nothing is open and also when the field holds the list, since both dialogs use one
    // field and the cast checks the type.
    FormationConfigDialog* config() {
        return dynamic_cast<FormationConfigDialog*>(stack.dialog(FORMATION_DIALOG_FIELD));
    }
    FormationDialog* list() {
        return dynamic_cast<FormationDialog*>(stack.dialog(FORMATION_DIALOG_FIELD));
    }
    // A failed ASSERT leaves only this helper; the calling test runs on.
    void tap_card(int64_t no) {
        Node* card = config()->find_child(roster_card_name(no), true);
        ASSERT_NE(card, nullptr) << no;
        TapResult r = driver.tap(path_of(card));
        ASSERT_TRUE(r.ok) << r.reason;
        ASSERT_TRUE(r.reached == card || (r.reached && card->is_ancestor_of(r.reached)))
            << "the tap reached " << (r.reached ? path_of(r.reached) : "nothing");
        driver.advance(0.25);  // past the buttons' click rate limit
        screens.clock += 1000;
    }

    FakeScreens screens;
};

}  // namespace veltmar::formations::testing
