/*
 * Lets a test put a popup on screen, feed it a choice or result page, and see what the page asks
 * of its host. The usual path is template_of_rarity for the data, open_popup for the dialog, then
 * show_choice or show_result. Both pass the fixture's single recorder to the page, so the calls of
 * successive pages gather in the same lists. Game frames are run by the test itself, not by these
 * helpers.
 */
#pragma once

// A founded sect with the encounter popup opened in the dialog stack's encounter slot, driven
// by a recording stand-in for the encounter flow.

#include <filesystem>
#include <string>
#include <vector>

#include "game/game_host_fixture.h"
#include "shell/host.h"
#include "ui/dialog_stack.h"
#include "xunyuan/xunyuan_popup_service.h"
#include "xunyuan_catalog/xunyuan_catalog_rules.h"
#include "xunyuan_popup/xunyuan_template_dialog.h"

namespace veltmar::game_test {

// Records every call a page makes; every choice visible, no price text.
class RecordingPopupHost : public xunyuan::XunyuanPopupHost {
  public:
    // Choices are told apart by their text alone, so one entry in `hidden` hides every choice that
    // carries that text.
    bool choice_visible(const Dict&, const Dict&, const Dict& choice) override {
        return !hidden.has(Value(choice.get_string("text")));
    }
    std::string choice_cost_text(const Dict&, const Dict&, const Dict& choice) override {
        return cost_texts.get_string(choice.get_string("text"));
    }
    void request_choice(Dict, const Dict&, const Dict& choice) override {
        requested.push_back(choice);
    }
    void resolve_item_decision(Dict, Dict result, int index, bool replace) override {
        decisions.push_back(Dict{{"index", index}, {"replace", replace}});
        last_result = result;
    }
    int attribute_reward_multiplier() override { return 1; }

    Array hidden;
    Dict cost_texts;
    std::vector<Dict> requested;
    std::vector<Dict> decisions;
    Dict last_result;
};

class XunyuanPopupFixture : public GameHostFixture {
  protected:
    explicit XunyuanPopupFixture(const std::string& tag = "xunyuan-popup") : GameHostFixture(tag) {}

    // A subclass with its own SetUp must call this one first, since leader() and the popup helpers
    // need a game under way.
    void SetUp() override { start_new_game(); }

    Dict leader() { return host().roster.leader; }

    // The first enabled template of that rarity with a start node of at least `choices`.
    Dict template_of_rarity(int rarity, int choices = 3) {
        const auto& catalog = xunyuan_catalog::enabled_templates();
        for (size_t i = 0; i < catalog.size(); ++i) {
            const Dict& t = catalog[i];
            if (t.get_int("rarity", 1) != rarity) continue;
            // A template with two start choices is passed over when `choices` is 3, and the search
            // goes on to the next one.
            if (static_cast<int>(
                    t.get_dict("nodes").get_dict("start").get_array("choices").size()) < choices)
                continue;
            return catalog.copy(i);
        }
        // Nothing matched: callers can tell by testing the result with empty().
        return Dict();
    }

    // A new popup in the encounter slot, as the flow opens one.
    xunyuan_popup::XunyuanTemplateDialog* open_popup() {
        auto made = xunyuan_popup::XunyuanTemplateDialog::create(&game());
        if (!made) return nullptr;
        made->prepare_runtime_layout();
        // The stack takes ownership here, so the returned pointer is borrowed and must not be used
        // once the dialog is closed.
        Control* raw = game().dialogs().open_dialog("xunyuan_dialog", std::move(made));
        return dynamic_cast<xunyuan_popup::XunyuanTemplateDialog*>(raw);
    }

    void show_choice(xunyuan_popup::XunyuanTemplateDialog* d, const Dict& tpl,
                     const std::string& node = "start", const Dict& previous = Dict()) {
        d->set_meta("xunyuan_choice_locked", true);
        d->setup_choice(&flow, leader(), tpl, node, previous);
        d->fit_to_design_screen({750, 1334});
    }
    void show_result(xunyuan_popup::XunyuanTemplateDialog* d, const Dict& tpl, const Dict& result) {
        d->set_meta("xunyuan_choice_locked", false);
        // A deep copy, so later edits to the caller's result don't reach the stored one.
        d->set_meta("xunyuan_result_data", result.duplicate(true));
        d->setup_result(&flow, leader(), tpl, Dict(), result);
        d->fit_to_design_screen({750, 1334});
    }

    bool capture(const std::string& name) {
        std::filesystem::path shots = std::filesystem::current_path() / "xunyuan_popup_shots";
        std::filesystem::create_directories(shots);
        return session->capture((shots / (name + ".png")).string());
    }

    RecordingPopupHost flow;
};

}  // namespace veltmar::game_test
