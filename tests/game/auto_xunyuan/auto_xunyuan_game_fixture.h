#pragma once

// A founded sect with every feature met, members on demand and the settings dialog opened
// on its automatic tab, as the player reaches the panel.

#include "auto_xunyuan/auto_xunyuan_panel.h"
#include "auto_xunyuan/auto_xunyuan_rules.h"
#include "game/game_host_fixture.h"
#include "people/cultivation_rules.h"
#include "people/recruit_rules.h"
#include "sect/roster_rules.h"
#include "ui/dialog_stack.h"
#include "xunyuan/xunyuan_settings_dialog.h"

namespace veltmar::auto_xunyuan {

class AutoXunyuanGameTest : public game_test::GameHostFixture {
  protected:
    explicit AutoXunyuanGameTest(const std::string& tag) : GameHostFixture(tag) {}
    void SetUp() override {
        found_sect();
        open_all_features();
    }

    Dict state() { return host().roster.state; }
    Dict record() { return ensure(state()); }
    ui::DialogStack& stack() { return game().dialogs(); }
    Dict member(int64_t registry) { return sect::find_person_by_registry(host().roster, registry); }

    // A member of the outer hall at cultivation step `step`.
    Dict add_member(int64_t registry, int step = 20) {
        Dict person = people::generate_recruit_candidate(&host().people_host);
        person.set("registry_no", registry);
        person.set("member_post", "外门弟子");
        person.set("cultivation_bank_model", false);
        person.set("martial_exp", people::cultivation_exp_for_step(step));
        people::update_person_jianghu_level(person, &host().people_host, true);
        host().roster.members.push_back(person);
        return person;
    }

    xunyuan::XunyuanSettingsDialog* settings() {
        return dynamic_cast<xunyuan::XunyuanSettingsDialog*>(stack().dialog("notice_dialog"));
    }
    AutoXunyuanPanel* open_panel() {
        game().open_feature("settings", Dict());
        session->frames(3);
        xunyuan::XunyuanSettingsDialog* d = settings();
        if (!d) return nullptr;
        d->select_mode(true);
        session->frames(2);
        return dynamic_cast<AutoXunyuanPanel*>(d->auto_panel());
    }
};

}  // namespace veltmar::auto_xunyuan
