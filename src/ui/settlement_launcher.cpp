/*
 * Builds the result screen from a record, puts it on its own canvas and routes its buttons. The
 * reward and battle openers turn their arguments into a record and end in open_settlement_dialog,
 * which closes an earlier screen, starts the dialog pause, configures the new screen and connects
 * its signals. Dismiss and left presses go through the reward flight with the caller's callback.
 * The canvas is found again through an instance id kept as metadata on the screen, which
 * close_settlement_dialog reads to take both down.
 */
#include "ui/settlement_launcher.h"

#include "engine/scene_tree.h"
#include "platform/text_catalog.h"
#include "ui/button_feedback.h"
#include "ui/node_util.h"
#include "ui/tip_box.h"
#include "ui/ui_textures.h"
#include "ui/window_layout_service.h"

namespace veltmar::ui {

// Does nothing while the record demands an action, dismissal is switched off or the sound is still
// pending. open_settlement_dialog sets requires_action for kind "feature" even when the record
// omits it, so a back request leaves such a screen up.
void request_settlement_dismiss(Node* dialog) {
    auto* screen = dynamic_cast<SettlementDialog*>(dialog);
    if (!is_live(screen) || meta_flag(screen, "requires_action") || !screen->dismiss_enabled() ||
        screen->sound_pending())
        return;
    screen->dismiss_requested.emit();
}

// flight_ is declared before dialog_, so the flight receives a launcher whose dialog_ is not
// constructed yet; its constructor may keep the reference but must not ask for the open screen.
SettlementLauncher::SettlementLauncher(SettlementHost& host) : host_(host), flight_(host, *this) {}

SettlementDialog* SettlementLauncher::settlement_dialog() const {
    SettlementDialog* d = dialog_.get();
    return is_live(d) ? d : nullptr;
}

CanvasLayer* SettlementLauncher::add_result_dialog_to_top_canvas(Control* screen) {
    Control* root = host_.root_layer();
    if (!root || !screen) return nullptr;
    std::string name = screen->get_name() + "TopCanvas";
    WindowLayoutService* layout = WindowLayoutService::of(root->get_tree());
    CanvasLayer* canvas = nullptr;
    if (layout) {
        canvas = layout->create_design_canvas(root, name, RESULT_CANVAS_LAYER);
    } else {
        auto made = std::make_unique<CanvasLayer>(RESULT_CANVAS_LAYER);
        made->set_name(name);
        canvas = root->add_child(std::move(made));
    }
    if (!canvas) return nullptr;
    // The canvas is checked before this move, so a failed canvas leaves the screen under its old
    // parent. remove_child hands over ownership and add_child_node takes it.
    if (Node* parent = screen->get_parent()) canvas->add_child_node(parent->remove_child(screen));
    if (layout) layout->fit_popup(screen);
    screen->set_meta("result_canvas_layer", static_cast<int64_t>(canvas->get_instance_id()));
    return canvas;
}

SettlementDialog* SettlementLauncher::open_settlement_dialog(const Dict& data,
                                                             std::function<void()> on_dismiss,
                                                             std::function<void()> on_left,
                                                             std::function<void()> on_right) {
    Control* root = host_.root_layer();
    DialogStack* stack = host_.dialog_stack();
    if (!root || !stack) return nullptr;
    // Runs after the root and stack checks, so a host that cannot show a screen keeps the one
    // already open.
    if (settlement_dialog()) close_settlement_dialog();

    std::string kind = data.get_string("kind", "reward");
    std::unique_ptr<SettlementDialog> screen = SettlementDialog::create();
    if (!screen) {
        host_.log_developer_error(std::string("Settlement dialog scene is missing: ") +
                                  SETTLEMENT_DIALOG_SCENE_PATH);
        return nullptr;
    }
    // The pause begins only once the screen exists, so a missing scene returns with nothing to
    // undo. From here on a failure has to end the pause, as the canvas check below does.
    stack->begin_dialog_pause(settlement_kind_dims(kind));
    screen->set_name("SettlementDialog");
    screen->theme = game_theme();
    screen->top_level = true;
    screen->set_z_index(stack->dialog_layer_for_current_pause());
    screen->set_meta("dialog_kind", "settlement");
    set_meta_flag(screen.get(), "disable_popup_effects");
    set_meta_flag(screen.get(), "suppress_popup_reveal");
    set_meta_flag(screen.get(), "requires_action",
                  data.get_bool("requires_action") || kind == "feature");
    screen->set_anchors_preset(LayoutPreset::TopLeft);
    screen->set_position({0, 0});
    screen->set_size({SETTLEMENT_DESIGN_WIDTH, SETTLEMENT_DESIGN_HEIGHT});
    screen->set_custom_minimum_size({SETTLEMENT_DESIGN_WIDTH, SETTLEMENT_DESIGN_HEIGHT});
    screen->pivot_offset = {0, 0};

    // The screen goes straight onto its own canvas above everything.
    std::string canvas_name = "SettlementDialogTopCanvas";
    WindowLayoutService* layout = WindowLayoutService::of(root->get_tree());
    CanvasLayer* canvas = layout
                              ? layout->create_design_canvas(root, canvas_name, RESULT_CANVAS_LAYER)
                              : root->add_child(std::make_unique<CanvasLayer>(RESULT_CANVAS_LAYER));
    if (!canvas) {
        stack->end_dialog_pause();
        return nullptr;
    }
    // Names the plain canvas too, which unlike the design canvas was made without a name.
    canvas->set_name(canvas_name);
    SettlementDialog* shown = canvas->add_child(std::move(screen));
    if (layout) layout->fit_popup(shown);
    shown->set_meta("result_canvas_layer", static_cast<int64_t>(canvas->get_instance_id()));
    stack->set_dialog("settlement_dialog", shown);
    shown->configure(data);

    shown->dismiss_requested.connect([this, on_dismiss] { flight_.dismiss(on_dismiss); });
    shown->left_action_requested.connect([this, on_left] { flight_.dismiss(on_left); });
    bool keep_open = data.get_bool("keep_right_action_open");
    // With keep_right_action_open the callback runs directly and the screen stays up, so it may
    // run once per press. These handlers hold a raw pointer to the launcher, which must outlive
    // the screen.
    shown->right_action_requested.connect([this, on_right, keep_open] {
        if (keep_open) {
            if (on_right) on_right();
            return;
        }
        flight_.dismiss(on_right);
    });
    prepare_buttons_in_tree(shown);
    dialog_ = shown->weak_ref<SettlementDialog>();
    return shown;
}

// The canvas id is read first, because closing may free the screen that carries it. dialog_ is
// cleared at once since a free may be deferred: settlement_dialog() must not hand out a screen on
// its way out.
void SettlementLauncher::close_settlement_dialog() {
    SettlementDialog* screen = settlement_dialog();
    if (!screen) return;
    Node* canvas = nullptr;
    Value id = screen->get_meta("result_canvas_layer");
    if (id.is_int()) canvas = Node::from_instance_id(static_cast<ObjectId>(id.as_int()));
    if (DialogStack* stack = host_.dialog_stack()) {
        stack->close_dialog_node(screen);
    } else {
        detach_and_free_deferred(screen);
    }
    dialog_.reset();
    if (is_live(canvas)) detach_and_free_deferred(canvas);
}

SettlementDialog* SettlementLauncher::open_reward_settlement(const Dict& bundle,
                                                             std::function<void()> on_dismiss,
                                                             bool multi_row) {
    Dict data{{"kind", "reward"},
              {"rewards", settlement_reward_entries(bundle)},
              {"multi_row_rewards", multi_row}};
    SettlementDialog* screen = open_settlement_dialog(data, std::move(on_dismiss));
    if (!screen) {
        // The rewards are already granted: say so rather than stay silent, and let the
        // caller's follow-up run.
        show_small_tip_box(host_, platform::authored_text("settlement.rewards_granted"),
                           Color::from_html("#2b8f4c"));
        if (on_dismiss) on_dismiss();
    }
    return screen;
}

// The mark is set after the screen has been configured and connected, so only code that runs after
// opening can see it.
SettlementDialog* SettlementLauncher::open_ad_resource_settlement(const Dict& bundle) {
    SettlementDialog* screen = open_reward_settlement(bundle);
    if (screen) set_meta_flag(screen, "preserve_reward_source");
    return screen;
}

// A lost battle ignores the bundle: the record gets an empty reward list even when the caller
// passed rewards.
SettlementDialog* SettlementLauncher::open_battle_settlement(bool success, const std::string& actor,
                                                             const std::string& enemy,
                                                             const std::string& place,
                                                             const Dict& bundle,
                                                             std::function<void()> on_dismiss) {
    BattleSentence s = battle_settlement_sentence(success, actor, enemy, place);
    Dict data{{"kind", success ? "victory" : "failure"},
              {"description", s.description},
              {"highlights", s.highlights},
              {"rewards", success ? settlement_reward_entries(bundle) : Array()}};
    return open_settlement_dialog(data, std::move(on_dismiss));
}

// A placement with no notice text shows nothing. The temporary string around the colour lives
// until the whole call has ended, so the pointer given to from_html stays valid during it.
void SettlementLauncher::show_ad_reward_notice(const std::string& placement) {
    std::string text = ad_reward_notice_text(placement);
    if (!text.empty())
        show_small_tip_box(host_, text,
                           Color::from_html(std::string(AD_REWARD_NOTICE_COLOR).c_str()));
}

}  // namespace veltmar::ui
