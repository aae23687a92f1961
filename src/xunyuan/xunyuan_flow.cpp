#include "xunyuan/xunyuan_flow.h"

#include <algorithm>

#include "battle/battle_module.h"
#include "engine/coroutine.h"
#include "engine/scene_tree.h"
#include "engine/widgets.h"
#include "main_screen/main_screen.h"
#include "main_screen/map_zoom_rules.h"
#include "sect/roster_rules.h"
#include "shell/game_host.h"
#include "ui/dialog_layer_rules.h"
#include "ui/dialog_stack.h"
#include "ui/node_util.h"
#include "ui/notice_dialog.h"
#include "ui/responsive_game_layout.h"
#include "ui/role_card_placement.h"
#include "ui/settlement_launcher.h"
#include "ui/text_styling.h"
#include "ui/ui_sound_manager.h"
#include "ui/ui_textures.h"
#include "ui/window_layout_service.h"
#include "xunyuan/xunyuan_flow_module.h"
#include "xunyuan/xunyuan_module.h"
#include "xunyuan/xunyuan_pity_rules.h"
#include "xunyuan/xunyuan_popup_service.h"
#include "xunyuan/xunyuan_settings_rules.h"

namespace veltmar::xunyuan {

using ui::is_live;
using ui::meta_flag;
using ui::set_meta_flag;

namespace {

// Where the token frame and its label sit on the 158 x 183 button.
constexpr Rect2 TOKEN_FRAME_RECT{17, 160, 121, 36};
constexpr Rect2 TOKEN_LABEL_RECT{17, 161, TOKEN_LABEL_WIDTH, TOKEN_LABEL_HEIGHT};

// The flight, then the rest of the sequence (also when the effect went meanwhile).
Task<void> fly_then(XunyuanButtonEffectControl* effect, Vector2 target,
                    std::function<void(double)> focus, Control* parent,
                    std::function<void()> done) {
    co_await effect->play_to_target(target, std::move(focus), parent);
    if (done) done();
}

}  // namespace

XunyuanFlow::XunyuanFlow(shell::GameHost& game)
    : game_(game), life_(std::make_shared<LifeToken>(LifeToken{this})) {}

XunyuanFlow::~XunyuanFlow() {
    life_->object = nullptr;
}

XunyuanHost& XunyuanFlow::rules() {
    return flow().rules();
}

HostXunyuanFlow& XunyuanFlow::flow() {
    return xunyuan_flow(game_.host());
}

// ---------------------------------------------------------------- the button and its label

Control* XunyuanFlow::xunyuan_button() {
    if (Control* b = game_.main_screen().main_screen_control("BottomTabs/XunyuanButton");
        is_live(b))
        return b;
    Control* root = game_.dialogs().root_layer();
    Control* b = root ? root->get_node_as<Control>("XunyuanButton") : nullptr;
    return is_live(b) ? b : nullptr;
}

int64_t XunyuanFlow::current_xunyuan_token_cost() {
    return xunyuan::current_xunyuan_token_cost(flow());
}

void XunyuanFlow::sync_xunyuan_token_cost_label() {
    Control* button = xunyuan_button();
    if (!button) return;
    auto* frame = button->get_node_as<TextureRect>("TokenCostFrame");
    if (!frame) {
        auto made = std::make_unique<TextureRect>();
        made->set_name("TokenCostFrame");
        made->texture = ui::ui_texture("main_xunyuan_token_frame");
        made->ignore_texture_size = true;
        made->stretch_mode = StretchMode::Scale;
        made->set_rect(TOKEN_FRAME_RECT);
        made->mouse_filter = MouseFilter::Ignore;
        frame = button->add_child(std::move(made));
        button->move_child(frame, 0);  // drawn behind the label
    }
    Node* old = button->get_node("TokenCostLabel");
    auto* label = dynamic_cast<RichTextLabel*>(old);
    if (old && !label) {
        ui::detach_and_free_deferred(old);
    }
    if (!label) {
        auto made = std::make_unique<RichTextLabel>();
        made->set_name("TokenCostLabel");
        made->set_rect(TOKEN_LABEL_RECT);
        made->mouse_filter = MouseFilter::Ignore;
        label = button->add_child(std::move(made));
    }
    const int64_t held = game_.host().roster.state.get_int("aptitude_jade", 0);
    const int64_t cost = current_xunyuan_token_cost();
    const std::string plain = xunyuan_token_cost_text(held, cost);
    const int size = xunyuan_token_label_font_size(
        plain, [](const std::string& text, int s) { return ui::text_width_for_font(text, s); });
    label->add_theme_font_size_override("normal_font_size", size);
    label->add_theme_color_override("default_color", Color::from_html(TOKEN_TEXT_COLOR, Color()));
    label->set_text(xunyuan_token_cost_rich_text(held, cost));
}

// ---------------------------------------------------------------- the sequence

void XunyuanFlow::play_xunyuan_sequence() {
    Host& host = game_.host();
    if (animation_running_ || host.screen_mode != ScreenMode::MAIN || game_.dialogs().depth() > 0)
        return;
    // The tap lets game time flow again.
    game_.set_user_time_paused(false);
    game_.sync_time_pause_state();
    game_.refresh_time_controls();
    if (auto* sounds = ui::UISoundManager::of(game_.get_tree())) sounds->play_button_sound();
    const int64_t cost = current_xunyuan_token_cost();
    if (host.roster.state.get_int("aptitude_jade", 0) < cost) {
        open_xunyuan_resource_ad_dialog("aptitude_jade");
        return;
    }
    animation_running_ = true;
    show_xunyuan_entry_blocker();
    if (auto* b = dynamic_cast<BaseButton*>(xunyuan_button())) b->set_disabled(true);

    Dict actor = xunyuan_target_person();
    remember_xunyuan_actor(host.roster.state, actor);
    Dict tpl = roll_xunyuan_template(actor);
    if (tpl.empty()) {
        if (auto* b = dynamic_cast<BaseButton*>(xunyuan_button())) b->set_disabled(false);
        animation_running_ = false;
        clear_xunyuan_entry_blocker();
        ui::open_notice_dialog(game_.dialogs(), NO_TEMPLATE_TEXT);
        return;
    }
    const int64_t rarity = std::clamp<int64_t>(tpl.get_int("rarity", 1), 1, 6);
    if (rarity >= 5)
        game_.play_ui_sound("xunyuan_high");
    else if (rarity >= 3)
        game_.play_ui_sound("xunyuan_mid");
    // The label shows the new count at once; no floating cost (the time display, and with
    // it the floating gains, are hidden while the sequence runs).
    host.roster.state.set("aptitude_jade", host.roster.state.get_int("aptitude_jade", 0) - cost);
    // The encounter is kept with its token from this moment, so no save holds the one
    // without the other.
    keep_open_encounter(actor, tpl, "start", Dict(), cost);
    game_.main_screen().refresh_resource_hud(false);
    sync_xunyuan_token_cost_label();
    std::shared_ptr<LifeToken> life = life_;
    animate_xunyuan_to_person(actor, static_cast<int>(rarity), [this, life, actor, tpl] {
        if (life->alive()) finish_sequence(actor, tpl);
    });
}

void XunyuanFlow::finish_sequence(const Dict& actor, const Dict& tpl) {
    // The root may have been rebuilt meanwhile: the button is touched only if it is there.
    if (auto* b = dynamic_cast<BaseButton*>(xunyuan_button())) b->set_disabled(false);
    animation_running_ = false;
    open_xunyuan_template_dialog(actor, tpl, "start");
    clear_xunyuan_entry_blocker();
}

Dict XunyuanFlow::xunyuan_target_person() {
    return xunyuan::xunyuan_target_person(flow());
}

Dict XunyuanFlow::roll_xunyuan_template(const Dict& person) {
    return xunyuan::roll_xunyuan_template(flow(), person);
}

// ---------------------------------------------------------------- the entry blocker

void XunyuanFlow::show_xunyuan_entry_blocker() {
    Control* root = game_.dialogs().root_layer();
    if (!root) return;
    game_.main_screen().cancel_main_map_drag();
    entry_pause_active_ = true;
    game_.sync_time_pause_state();
    game_.refresh_time_controls();
    if (blocker_.get()) return;
    auto rect = std::make_unique<ColorRect>(Color(0, 0, 0, 0));
    rect->set_name(ENTRY_BLOCKER_NAME);
    rect->set_rect({0, 0, 750, 1334});
    rect->set_z_index(ui::DIALOG_OVERLAY_LAYER);
    rect->mouse_filter = MouseFilter::Stop;
    ColorRect* raw = root->add_child(std::move(rect));
    if (ui::WindowLayoutService* layout = game_.window_layout()) layout->register_fullscreen(raw);
    root->move_child(raw, static_cast<int>(root->get_child_count()) - 1);
    blocker_ = raw->weak_ref<Control>();
}

void XunyuanFlow::clear_xunyuan_entry_blocker() {
    if (Control* b = blocker_.get()) ui::DialogStack::release_input_blocker_immediately(b);
    blocker_.reset();
    entry_pause_active_ = false;
    game_.sync_time_pause_state();
    game_.refresh_time_controls();
}

// ---------------------------------------------------------------- the map's turn

Vector2 XunyuanFlow::xunyuan_target_map_point(const Dict& person) {
    main_screen::MainScreen& screen = game_.main_screen();
    if (Control* card = screen.role_card(person.get_int("registry_no", -1)))
        return ui::role_card_visible_center_position(card);
    for (const Value& v : sect::get_roster(game_.host().roster))
        if (Control* card = screen.role_card(v.as_dict().get_int("registry_no", -1)))
            return ui::role_card_visible_center_position(card);
    return ui::responsive_game_layout::main_scene_rect(screen.main_screen()).size * 0.5f;
}

void XunyuanFlow::animate_xunyuan_to_person(const Dict& person, int rarity,
                                            std::function<void()> done) {
    main_screen::MainScreen& screen = game_.main_screen();
    const Vector2 target = xunyuan_target_map_point(person);
    auto* popups = game_.host().features.service<XunyuanPopupService>();
    XunyuanButtonEffectControl* effect = popups ? popups->button_effect() : nullptr;
    if (!effect) {
        // No flight to watch: the map jumps to the actor at the current zoom, placed as the
        // flight would place it.
        if (Control* card = screen.role_card(person.get_int("registry_no", -1))) {
            const main_screen::MapView view = screen.open_view_focus(card);
            screen.set_map_zoom(view.zoom);
            screen.set_map_offset(view.offset);
        } else {
            screen.focus_map_point(target);
            screen.set_map_zoom(screen.map_zoom());
        }
        if (done) done();
        return;
    }
    effect->configure_rarity(std::clamp(rarity, 1, 6));
    const double start_zoom = screen.map_zoom();
    const Vector2 start_offset = screen.map_offset();
    double end_zoom = main_screen::MAIN_DEFAULT_MAP_ZOOM;
    Vector2 end_offset = main_screen::focus_map_offset(target, end_zoom);
    // The actor's card ends where the map's moves to a card leave it: about the middle, and
    // with the card it hangs from (the leader, for the first disciple) clear of the name
    // plate and the rest of the HUD; centred, that card lay under the plate.
    if (Control* card = screen.role_card(person.get_int("registry_no", -1))) {
        const main_screen::MapView view = screen.open_view_focus(card, false, end_zoom);
        end_zoom = view.zoom;
        end_offset = view.offset;
    }
    const Rect2 scene = ui::responsive_game_layout::main_scene_rect(screen.main_screen());
    main_screen::MainScreen* s = &screen;
    std::shared_ptr<LifeToken> life = life_;
    spawn(&game_, fly_then(
                      effect, scene.center(),
                      [s, life, start_zoom, start_offset, end_zoom, end_offset](double progress) {
                          if (!life->alive()) return;
                          const double t = std::clamp(progress, 0.0, 1.0);
                          s->set_map_zoom(start_zoom + (end_zoom - start_zoom) * t);
                          s->set_map_offset(start_offset +
                                            (end_offset - start_offset) * static_cast<float>(t));
                      },
                      game_.dialogs().root_layer(), std::move(done)));
}

// ---------------------------------------------------------------- the game's hooks

void XunyuanFlow::reset_dialog_state() {
    animation_running_ = false;
    entry_pause_active_ = false;
    blocker_.reset();
    settings_draft_ = Dict();
    // The duel's dialog went with the old screen. Left set, it would hold the automatic
    // encounters and the reopening for good; the open encounter in the state still keeps
    // the duel, so the flow brings it back.
    if (auto* battles = game_.host().features.service<battle::BattleService>())
        battles->battle_host().set_pending_xunyuan_battle(Dict());
}

void XunyuanFlow::frame(double delta) {
    // Not in the frames of no time in which an automated run finishes a frame's work (the
    // loading's last, a screen drawn ahead): the dialog and its opening motion would start a
    // frame ahead of a fast machine's, as the month clock would.
    if (delta <= 0) return;
    Host& host = game_.host();
    if (host.screen_mode != ScreenMode::MAIN || game_.dialogs().depth() != 0 ||
        animation_running_ || game_.recruit_transition_running())
        return;
    if (!host.roster.state.get_dict(PENDING_ITEM_DECISION_KEY).empty()) {
        reopen_pending_item_decision();
        return;
    }
    if (host.roster.state.get_dict(OPEN_ENCOUNTER_KEY).empty()) return;
    // A duel of this run is still being fought (its dialog may sit under no pause).
    if (auto* battles = host.features.service<battle::BattleService>();
        battles && !battles->battle_host().pending_xunyuan_battle().empty())
        return;
    reopen_open_encounter();
}

void XunyuanFlow::dismiss_xunyuan_result(Node* dialog) {
    game_.settlement_launcher().flight().dismiss_xunyuan(dialog);
}

}  // namespace veltmar::xunyuan
