/*
 * Builds the settings panel in code, then connects it to the host, whose half of the work follows
 * in the same file. User input leaves the dialog as signals, and open_settings_dialog ties these
 * to the audio settings, the feature screens and the save deletion. Stored values come in through
 * two setters that stay silent, so showing a preference never saves it again. Deleting goes
 * through a second popup, and only its confirm button reaches delete_save_and_restart, which
 * erases the file before it resets the game in memory.
 */
#include "shell/settings_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/layout.h"
#include "engine/widgets.h"
#include "shell/game_host.h"
#include "shell/guide_service.h"
#include "shell/shell_services.h"
#include "shell/text_catalog.h"
#include "ui/button_feedback.h"
#include "ui/dialog_stack.h"
#include "ui/node_util.h"
#include "ui/notice_dialog.h"
#include "ui/popup_frame_rules.h"
#include "ui/secondary_popup.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"

namespace veltmar::shell {

namespace {

constexpr Vector2 DIALOG_SIZE{640, 820};

// The name matters as much as the text: update_row and select_speed find their labels again by
// path, such as "MusicRow/Value". The rect is relative to the parent.
Label* label_at(Control* parent, const std::string& name, const std::string& text, int size,
                Rect2 rect, HAlign align = HAlign::Left) {
    auto* l = parent->create_named<Label>(name, text);
    l->add_theme_font_size_override("font_size", size);
    l->add_theme_color_override("font_color", Color::from_html("#fff4c8"));
    // An ink outline keeps the cream text readable on the paper panel.
    l->add_theme_color_override("font_outline_color", Color::from_html("#2a1b0e"));
    l->add_theme_constant_override("outline_size", 5);
    l->horizontal_alignment = align;
    l->vertical_alignment = VAlign::Center;
    l->set_rect(rect);
    return l;
}

// The jade button art, or the cinnabar one for the destructive action.
Button* button_at(Control* parent, const std::string& name, const std::string& text, Rect2 rect,
                  bool secondary = false) {
    std::unique_ptr<Button> made = secondary ? ui::make_secondary_button(text, rect.size)
                                             : ui::make_primary_button(text, rect.size);
    made->set_name(name);
    // Ownership moves to the parent here; callers get a borrowed pointer for connecting the press.
    Button* b = parent->add_child(std::move(made));
    b->add_theme_font_size_override("font_size", 24);
    b->set_rect(rect);
    return b;
}

}  // namespace

std::string volume_percent_text(double value) {
    // Rounding comes before the clamp, and the fraction is gone before the cast: 39.5 gives "40%",
    // 100.4 gives "100%" and -3 gives "0%".
    const double r = std::clamp(std::round(value), 0.0, 100.0);  // round: halves away from zero
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d%%", static_cast<int>(r));
    return buf;
}

SettingsDialog::SettingsDialog() : Control("SettingsDialog") {
    set_size(DIALOG_SIZE);
}

// Copies only the Control base. The signals, built_ and the speed start from their defaults, so a
// copy has none of the original's listeners and its build() will still run.
SettingsDialog::SettingsDialog(const SettingsDialog& other) : Control(other) {}

void SettingsDialog::register_layout_type() {
    // The namespace is needed: inside the class, the plain name would find this static method
    // instead of the free function.
    veltmar::register_layout_type("SettingsDialog",
                                  [] { return std::make_unique<SettingsDialog>(); });
}

// The host's setters may have built the dialog already, in which case this only repaints the speed
// held so far, without a signal.
void SettingsDialog::on_ready() {
    build();
    select_speed(battle_default_speed_, false);
}

HSlider* SettingsDialog::music_slider() const {
    return get_node_as<HSlider>("MusicRow/Slider");
}
HSlider* SettingsDialog::sound_effect_slider() const {
    return get_node_as<HSlider>("SoundEffectRow/Slider");
}

void SettingsDialog::build() {
    // on_ready and both setters call this, in whichever order they come. Without the guard a
    // second call would add every child again under the same names.
    if (built_) return;
    built_ = true;
    auto* frame = create_named<Panel>("Frame");
    frame->set_rect({{0, 0}, DIALOG_SIZE});
    frame->add_theme_stylebox_override("panel", ui::make_ui_style("panel", 24));
    auto* plate = create_named<TextureRect>("TitlePlate");
    plate->set_texture(ui::ui_texture("title_frame"));
    plate->ignore_texture_size = true;
    plate->stretch_mode = StretchMode::Scale;
    plate->mouse_filter = MouseFilter::Ignore;
    plate->set_rect({{DIALOG_SIZE.x / 2 - 150, 22}, {300, 64}});
    label_at(this, "TitleLabel", "设置", 34, {{0, 20}, {DIALOG_SIZE.x, 60}}, HAlign::Center);
    // Makes one volume row. The signal is a member of this dialog, so the reference the slider's
    // handler keeps stays valid after this lambda returns. The row name is captured by value for
    // the same reason.
    auto row = [this](const std::string& name, const std::string& title, float y,
                      Signal<double>& signal) {
        auto* r = create_named<Control>(name);
        r->set_rect({{40, y}, {560, 70}});
        label_at(r, "Title", title, 26, {{0, 0}, {100, 70}});
        // The bar shows the level and the slider takes the drag. They share range, left edge and
        // width, and both centre on y 35 (26 + 9 and 10 + 25), so changing one means changing the
        // other. The bar ignores the mouse to leave the input to the slider.
        auto* bar = r->create_named<ProgressBar>("Bar");
        bar->set_range(0, 100, 0.01);
        bar->set_rect({{110, 26}, {340, 18}});
        bar->mouse_filter = MouseFilter::Ignore;
        auto* slider = r->create_named<HSlider>("Slider");
        slider->set_range(0, 100, 0.01);
        slider->set_rect({{110, 10}, {340, 50}});
        label_at(r, "Value", "0%", 24, {{460, 0}, {100, 70}}, HAlign::Right);
        slider->value_changed.connect_bound(slider->life_token(), [this, name, &signal](double v) {
            update_row(name, v);
            // The row is redrawn on each change, but the host hears only of changes that did not
            // come from set_audio_values.
            if (!synchronizing_) signal.emit(v);
        });
    };
    // These names are also the paths used by music_slider, sound_effect_slider and
    // set_audio_values, so they must change together.
    row("MusicRow", "音乐", 110, music_volume_changed);
    row("SoundEffectRow", "音效", 200, sound_effect_volume_changed);

    label_at(this, "SpeedTitle", "默认战斗速度", 26, {{40, 300}, {300, 50}});
    for (int speed = 1; speed <= 3; ++speed) {
        auto* b = create_named<TextureButton>("SpeedButton" + std::to_string(speed));
        b->ignore_texture_size = true;
        // The buttons start at x 40, 230 and 420, each 170 wide with a gap of 20 between them.
        b->set_rect({{40.0f + (speed - 1) * 190.0f, 360}, {170, 64}});
        label_at(b, "Label", std::to_string(speed) + "倍", 26, {{0, 0}, {170, 64}}, HAlign::Center);
        b->pressed.connect_bound(b->life_token(), [this, speed] { select_speed(speed, true); });
    }
    auto* redeem = button_at(this, "RedeemCodeButton", "兑换码", {{40, 470}, {260, 70}});
    redeem->pressed.connect_bound(redeem->life_token(), [this] { redeem_code_requested.emit(); });
    auto* copy =
        button_at(this, "CopyAdDiagnosticsButton", "复制诊断信息", {{340, 470}, {260, 70}});
    copy->pressed.connect_bound(copy->life_token(),
                                [this] { copy_ad_diagnostics_requested.emit(); });
    auto* del =
        button_at(this, "DeleteSaveButton", DELETE_SAVE_TITLE, {{40, 570}, {560, 70}}, true);
    del->pressed.connect_bound(del->life_token(), [this] { delete_save_requested.emit(); });
    auto* ok = button_at(this, "ConfirmButton", "确定", {{190, 690}, {260, 80}});
    // Confirm only emits. The dialog does not close itself; the host's handler does that through
    // the dialog stack.
    ok->pressed.connect_bound(ok->life_token(), [this] { confirm_requested.emit(); });
}

// Writes the value to the bar and the text without raising a signal, and skips a node that is not
// there.
void SettingsDialog::update_row(const std::string& row, double value) {
    if (auto* bar = get_node_as<ProgressBar>(row + "/Bar")) bar->set_value_no_signal(value);
    if (auto* l = get_node_as<Label>(row + "/Value")) l->set_text(volume_percent_text(value));
}

void SettingsDialog::set_audio_values(double music_percent, double sound_effect_percent) {
    build();
    // Must be set before the sliders move: their value_changed handlers would otherwise emit, and
    // the host would save values it had just read.
    synchronizing_ = true;
    const double m = std::clamp(music_percent, 0.0, 100.0);
    const double e = std::clamp(sound_effect_percent, 0.0, 100.0);
    if (auto* s = music_slider()) s->set_value(m);
    if (auto* s = sound_effect_slider()) s->set_value(e);
    // The rows are also written directly, so they are right even if set_value raises no change,
    // for example when a new slider is given 0.
    update_row("MusicRow", m);
    update_row("SoundEffectRow", e);
    synchronizing_ = false;
}

void SettingsDialog::set_battle_default_speed(int value) {
    build();
    // Anything outside 1 to 3 becomes 1, so 0 and 4 both select the first button.
    select_speed(value >= 1 && value <= 3 ? value : 1, false);
}

void SettingsDialog::select_speed(int value, bool from_press) {
    // Compared before the field is overwritten, since the emit at the end depends on the old
    // value.
    const bool changed = value != battle_default_speed_;
    battle_default_speed_ = value;
    for (int speed = 1; speed <= 3; ++speed) {
        auto* b = get_node_as<TextureButton>("SpeedButton" + std::to_string(speed));
        if (!b) continue;
        const char* tex = speed == value ? SPEED_SELECTED_TEXTURE : SPEED_UNSELECTED_TEXTURE;
        // All four slots get the same picture, so the art depends only on which speed is chosen.
        b->set_texture_paths(tex, tex, tex, tex);
        b->set_pressed_no_signal(speed == value);
        // The chosen speed shows itself whatever the art: bright and outlined; the others
        // dimmed, their words still readable on a thin dark rim.
        const bool chosen = speed == value;
        b->self_modulate = chosen ? Color{1, 1, 1, 1} : Color::from_html("#8c8c8c");
        if (auto* l = b->get_node_as<Label>("Label")) {
            l->add_theme_color_override("font_color",
                                        Color::from_html(chosen ? "#fff4c8" : "#e4dccb"));
            l->add_theme_color_override("font_outline_color",
                                        Color::from_html(chosen ? "#4a2a08" : "#2a2118"));
            l->add_theme_constant_override("outline_size", chosen ? 4 : 2);
        }
    }
    // Pressing the speed already chosen repaints the buttons but emits nothing, so the host has
    // nothing to save.
    if (from_press && changed) battle_default_speed_changed.emit(value);
}

// ---------------------------------------------------------------- the host's side

void GameHost::open_settings_dialog() {
    // A weak reference, so it stops blocking once the dialog is gone, and a second call while it
    // is open does nothing.
    if (settings_dialog_) return;
    LayoutRef layout = assets_.feature_scene(SETTINGS_DIALOG_SCENE_PATH);
    if (!layout) {
        std::fprintf(stderr, "Settings dialog scene is unavailable: %s\n",
                     SETTINGS_DIALOG_SCENE_PATH);
        return;
    }
    LayoutResult made = layout->instance();
    auto* raw = made.ok ? dynamic_cast<SettingsDialog*>(made.root.get()) : nullptr;
    // On a wrong type the layout result still owns the root and frees it. Release comes only after
    // the cast has succeeded, so there is one owner at each step.
    if (!raw) return;
    made.root.release();
    std::unique_ptr<SettingsDialog> dialog(raw);
    dialog->set_name("SettingsDialog");
    // Centres the dialog in a 750 by 1334 area: at 640 by 820 it lands at (55, 257).
    dialog->set_position({(750 - dialog->get_size().x) / 2, (1334 - dialog->get_size().y) / 2});
    dialog->set_audio_values(audio_settings_->music_volume_percent(),
                             audio_settings_->sound_effect_volume_percent());
    // The getter returns exactly 1.0, 2.0 or 3.0, so the cast loses nothing.
    dialog->set_battle_default_speed(static_cast<int>(audio_settings_->get_default_battle_speed()));
    // The handlers keep this raw pointer, so the audio settings must outlive the dialog. They
    // leave persist at its default, so each emitted change also asks for a save.
    AudioSettings* audio = audio_settings_.get();
    dialog->music_volume_changed.connect([audio](double v) { audio->set_music_volume(v); });
    dialog->sound_effect_volume_changed.connect(
        [audio](double v) { audio->set_sound_effect_volume(v); });
    dialog->battle_default_speed_changed.connect(
        [audio](int v) { audio->set_default_battle_speed(v); });
    dialog->redeem_code_requested.connect([this] {
        if (game_features().opens("redeem_code"))
            open_feature("redeem_code", Dict{});
        else
            show_small_tip(authored_text("settings.redeem_soon"));
    });
    dialog->copy_ad_diagnostics_requested.connect([this] {
        if (game_features().opens("ad_diagnostics"))
            open_feature("ad_diagnostics", Dict{});
        else
            show_small_tip("当前环境不支持复制，请使用安装版游戏重试");
    });
    dialog->delete_save_requested.connect([this] { open_delete_save_confirm_dialog(); });
    // Taken before the dialog is moved into the stack. The handler may use it because the signal
    // that calls it belongs to the same dialog.
    SettingsDialog* d = dialog.get();
    dialog->confirm_requested.connect([this, d] { dialogs_->close_dialog_with_effect(d); });
    Control* opened = dialogs_->open_dialog("settings_dialog", std::move(dialog));
    // If the stack returns null the reference stays empty, and a later call can try again.
    settings_dialog_ = opened ? opened->weak_ref<SettingsDialog>() : WeakRef<SettingsDialog>();
}

// A popup of its own rather than the shared confirm: that one grows with its text, and this
// question has a fixed height. The buttons keep the confirm's row, pulled up to fit.
void GameHost::open_delete_save_confirm_dialog() {
    ui::DialogStack& stack = *dialogs_;
    ui::SecondaryPopup* popup = ui::mount_secondary_popup(stack, "DeleteSaveSecondaryDialog");
    if (!popup) return;
    if (stack.notice_blocker()) stack.add_notice_blocker();  // dims the settings under it
    popup->configure(DELETE_SAVE_TITLE, DELETE_SAVE_CONTENT_HEIGHT);
    // 205 - 84 puts the row at 121. The body gets the 111 above it, leaving a gap of 10, and the
    // 70-high buttons end at 191.
    constexpr float BUTTON_ROW_Y = DELETE_SAVE_CONTENT_HEIGHT - 84;
    const std::string wrapped = popup->wrap_body_text(DELETE_SAVE_WARNING, ui::CONFIRM_BODY_WIDTH);
    popup->add_body_label("BodyLabel", wrapped, {12, 0, ui::CONFIRM_BODY_WIDTH, BUTTON_ROW_Y - 10},
                          HAlign::Center);
    Color text = Color::from_rgba8(0xff, 0xf7, 0xdc);
    TextureButton* confirm = popup->add_texture_button(
        "ConfirmButton", "确定", ui::NOTICE_BUTTON_IMAGE, {14, BUTTON_ROW_Y, 222, 70}, 27, text);
    TextureButton* cancel = popup->add_texture_button(
        "CancelButton", "取消", ui::CANCEL_BUTTON_IMAGE, {256, BUTTON_ROW_Y, 222, 70}, 27, text);
    WeakRef<ui::SecondaryPopup> weak = popup->weak_ref<ui::SecondaryPopup>();
    // Makes the press handler for both buttons. The popup is held weakly because it may be gone
    // when a handler runs.
    auto choose = [&stack, weak](std::function<void()> action) {
        return [&stack, weak, action = std::move(action)] {
            ui::SecondaryPopup* p = weak.get();
            // The flag sits on the popup, so the first choice locks out the other button too. It
            // is set before the close effect starts, because the popup is still there while the
            // effect plays.
            if (!p || ui::meta_flag(p, "choice_submitted")) return;
            ui::set_meta_flag(p, "choice_submitted");
            // The delete waits for the close effect to end.
            stack.close_dialog_with_effect(p, [action] {
                if (action) action();
            });
        };
    };
    // The result is dropped because delete_save_and_restart shows its own notice on failure.
    ui::connect_pressed_once(confirm, choose([this] { delete_save_and_restart(); }));
    // An empty action: cancel only closes the popup.
    ui::connect_pressed_once(cancel, choose({}));
    ui::finish_secondary_popup(stack, popup);
}

bool GameHost::delete_save_and_restart() {
    Host& h = *host_;
    auto& ps = h.persistence;
    ps.gameplay_checkpoint_pending = false;
    ps.autosave_fingerprint.reset();
    finish_gameplay_autosave(h, true, false);
    // Autosaving is off during the erase. A failure restores the earlier state so the current game
    // goes on; after success it stays off here.
    const bool was_ready = h.autosave_ready;
    h.autosave_ready = false;
    AuthenticatedSave* store = ps.protected_save.get();
    // A missing store and a failed erase end the same way. The notice uses the store's own error
    // if it has one, otherwise the fixed text.
    if (!store || !store->erase_save(h.save_path)) {
        h.autosave_ready = was_ready;
        const std::string why = store && !store->error.empty()
                                    ? store->error
                                    : std::string("请保留应用数据并联系开发者。[D00]");
        ui::open_notice_dialog(*dialogs_, "删档失败。\n" + why);
        return false;
    }
    // Progress in memory is reset only from here on, once the file is erased. The name screen
    // comes last, after the resets and the leader roll.
    ps.save_warning_shown = false;
    h.has_loaded_save = false;
    if (auto* guide = h.features.service<shell::GuideService>()) guide->stop();
    reset_progress_calculation_caches(h);
    prepared_new_world_ = false;
    starting_new_game_ = false;
    founding_build_ = founding_view_ready_ = founding_saving_ = false;
    pending_sect_name_.clear();
    // Both ranking worlds go with the deleted game.
    if (auto* tianji = h.features.service<shell::WorldPreparation>()) tianji->drop_systems();
    reset_rosters_and_clock(h);
    h.monthly_ui_dirty = false;
    forget_shown_sect();
    dialogs_->reset_depth();
    roll_host_leader(h);
    show_name_screen();
    return true;
}

}  // namespace veltmar::shell
