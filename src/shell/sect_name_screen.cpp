// The new-game screen: the rolled leader, a random sect name and the founding of the sect.

#include <cstdio>
#include <utility>

#include "engine/layout.h"
#include "engine/line_edit.h"
#include "engine/scene_tree.h"
#include "engine/widgets.h"
#include "shell/game_host.h"
#include "shell/guide_service.h"
#include "shell/shell_services.h"

#include "main_screen/main_screen.h"
#include "people/sect_name_rules.h"
#include "platform/clock.h"
#include "shell/game_state_rules.h"
#include "ui/role_card_placement.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"

namespace veltmar::shell {

namespace {

constexpr const char* SECT_NAME_TITLE = "开宗立派";
constexpr const char* SECT_NAME_DEFAULT_TIP = "点击随机，更换宗门名";
constexpr const char* SECT_NAME_WAIT_TIP = "正在开宗立派…";
constexpr const char* SECT_NAME_INVALID_TIP = "请使用中文为宗门取名";
using people::random_sect_name;
using people::sanitize_chinese_name;
using people::SECT_NAME_MAX_LENGTH;

constexpr float SECT_NAME_DESIGN_W = 750.0f;
constexpr float SECT_NAME_DESIGN_H = 1334.0f;

int64_t unix_seconds() {
    return platform::unix_time();
}

Label* add_label(Control* parent, const std::string& name, const std::string& text, int size,
                 Color colour, Rect2 rect) {
    auto* l = parent->create_named<Label>(name, text);
    l->add_theme_font_size_override("font_size", size);
    l->add_theme_color_override("font_color", colour);
    l->horizontal_alignment = HAlign::Center;
    l->vertical_alignment = VAlign::Center;
    l->set_rect(rect);
    return l;
}

// The field shows a drawn name only: no typing, no focus, no pointer.
void configure_random_only_name_field(LineEdit* field) {
    field->set_editable(false);
    field->focus_mode = FocusMode::None;
    field->mouse_filter = MouseFilter::Ignore;
    field->placeholder_text.clear();
    field->add_theme_color_override("font_color", Color::from_html("#21160d"));
    field->add_theme_color_override("font_uneditable_color", Color::from_html("#21160d"));
}

}  // namespace

LineEdit* GameHost::sect_name_input() const {
    return sect_name_input_.get();
}

void GameHost::begin_new_world_preparation() {
    if (auto* tianji = host_->features.service<shell::WorldPreparation>())
        tianji->begin_new_world_preparation();
    else
        prepared_new_world_ = true;  // no ranking world to make
}

bool GameHost::step_new_world_preparation(int budget_usec) {
    if (auto* tianji = host_->features.service<shell::WorldPreparation>())
        prepared_new_world_ = tianji->step_new_world_preparation(budget_usec);
    else
        prepared_new_world_ = true;
    return prepared_new_world_;
}

void GameHost::update_sect_name_tip(const std::string& message) {
    if (auto* tip = sect_name_tip_.get())
        tip->set_text(message.empty() ? SECT_NAME_DEFAULT_TIP : message);
}

void GameHost::randomize_sect_name_field() {
    LineEdit* field = sect_name_input();
    if (!field) return;
    const std::string current = field->get_text();
    field->set_text(
        sanitize_chinese_name(random_sect_name(host_->rng, current), SECT_NAME_MAX_LENGTH));
    field->set_caret_column(static_cast<int>(field->get_text().size()));
    update_sect_name_tip();
}

void GameHost::show_name_screen() {
    begin_new_world_preparation();
    host_->screen_mode = ScreenMode::NAME_SECT;
    platform::note_work_left();  // the new world in the making
    clear_root();
    if (!show_name_screen_scene()) build_name_screen_code();
    // Its first drawing is paid ahead while the loading screen's last frame stays.
    if (SceneTree* tree = get_tree()) tree->ahead().hold_until_drawn(screen_root());
}

// The leader's role card, as the org chart will show it, fitted into the slot.
void GameHost::refresh_sect_name_leader_preview(Control* slot) {
    if (!slot) return;
    for (const auto& child : slot->children()) child->queue_free();
    auto holder = std::make_unique<Control>("LeaderPreview");
    holder->set_rect({{0, 0}, slot->get_size()});
    holder->mouse_filter = MouseFilter::Ignore;
    Control* card_holder = slot->add_child(std::move(holder));
    Control* card = card_holder->add_child(
        ui::make_node_card(*this, host_->roster.leader.get_string("name", ""), "掌门", "", true,
                           host_->roster.leader, true, false));
    ui::place_scaled_role_card_in_holder(card, slot->get_size());
    leader_preview_ = card_holder->weak_ref<Control>();
    leader_pictures_.clear();
}

bool GameHost::show_name_screen_scene() {
    LayoutRef layout = assets_.feature_scene("scenes/sect_name_screen");
    if (!layout) return false;
    LayoutResult made = layout->instance();
    if (!made.ok || !made.root || !made.root->as_control()) return false;
    std::unique_ptr<Control> screen(made.root.release()->as_control());
    if (screen->get_size().x <= 0 || screen->get_size().y <= 0) screen->set_size({668, 880});
    const Vector2 size = screen->get_size();
    screen->set_position({(SECT_NAME_DESIGN_W - size.x) / 2, (SECT_NAME_DESIGN_H - size.y) / 2});
    screen->theme = ui::game_theme();
    Control* s = screen_root()->add_child(std::move(screen));

    if (auto* frame = s->get_node_as<Panel>("Frame"))
        frame->add_theme_stylebox_override("panel", ui::make_ui_style("panel", 24));
    // The light title reads on the title plate.
    if (auto* title = s->get_node_as<Label>("TitleLabel")) {
        auto plate = std::make_unique<TextureRect>();
        plate->set_name("TitlePlate");
        plate->set_texture(ui::ui_texture("title_frame"));
        plate->ignore_texture_size = true;
        plate->stretch_mode = StretchMode::Scale;
        plate->mouse_filter = MouseFilter::Ignore;
        Rect2 r = title->get_rect();
        plate->set_rect({r.position + Vector2{20, 4}, r.size - Vector2{40, 8}});
        s->add_child(std::move(plate));
        s->move_child(s->get_node("TitlePlate"), title->get_index());
    }
    if (auto* frame = s->get_node_as<Panel>("InputFrame"))
        frame->add_theme_stylebox_override("panel", ui::make_ui_style("character_info_long"));
    if (auto* title = s->get_node_as<Label>("TitleLabel")) {
        title->set_text(SECT_NAME_TITLE);
        // A dark rim keeps the light title readable on the plate in a small window.
        title->add_theme_constant_override("outline_size", 4);
        title->add_theme_color_override("font_outline_color", Color::from_html("#0f2a20"));
    }
    // The buttons' light words likewise on their red plates.
    for (const char* path : {"RandomButton/RandomLabel", "StartButton/StartLabel"})
        if (auto* word = s->get_node_as<Label>(path)) {
            word->add_theme_constant_override("outline_size", 4);
            word->add_theme_color_override("font_outline_color", Color::from_html("#4a140c"));
        }
    for (const char* hidden : {"LeaderLabel", "LeaderFrame"})
        if (auto* c = dynamic_cast<Control*>(s->get_node(hidden))) c->hide();
    auto* slot = dynamic_cast<Control*>(s->get_node("PortraitSlot"));
    refresh_sect_name_leader_preview(slot);
    WeakRef<Control> weak_slot = slot ? slot->weak_ref<Control>() : WeakRef<Control>();
    if (auto* tip = s->get_node_as<Label>("TipLabel")) {
        tip->set_text(SECT_NAME_DEFAULT_TIP);
        tip->add_theme_font_size_override("font_size", 22);
        tip->add_theme_color_override("font_color", Color::from_html("#21160a"));
        sect_name_tip_ = tip->weak_ref<Label>();
    }
    if (auto* field = dynamic_cast<LineEdit*>(s->find_child("SectNameInput"))) {
        field->alignment = HAlign::Center;
        field->add_theme_font_size_override("font_size", 24);
        field->add_theme_color_override("caret_color", Color::from_html("#21160d"));
        auto none = StyleBox::make_empty();
        for (const char* state : {"normal", "focus", "read_only"})
            field->add_theme_stylebox_override(state, none);
        configure_random_only_name_field(field);
        field->set_text(sanitize_chinese_name(random_sect_name(host_->rng), SECT_NAME_MAX_LENGTH));
        sect_name_input_ = field->weak_ref<LineEdit>();
    }
    if (auto* random = dynamic_cast<BaseButton*>(s->get_node("RandomButton"))) {
        if (auto* tb = dynamic_cast<TextureButton*>(random))
            ui::apply_scene_texture_button(tb, "button_short_secondary");
        random->pressed.connect_bound(random->life_token(), [this, weak_slot] {
            if (founding_build_) return;  // the sect is founded with this leader already
            roll_host_leader(*host_);
            refresh_sect_name_leader_preview(weak_slot.get());
            randomize_sect_name_field();
        });
    }
    if (auto* start = dynamic_cast<BaseButton*>(s->get_node("StartButton"))) {
        if (auto* tb = dynamic_cast<TextureButton*>(start))
            ui::apply_scene_texture_button(tb, "button_secondary");
        start->pressed.connect_bound(start->life_token(), [this] { start_game(); });
    }
    return true;
}

void GameHost::build_name_screen_code() {
    Control* root = screen_root();
    auto* panel = root->create_named<Panel>("SectNamePanel");
    const Vector2 size{610, 760};
    panel->set_rect({{(SECT_NAME_DESIGN_W - size.x) / 2, (SECT_NAME_DESIGN_H - size.y) / 2}, size});
    panel->add_theme_stylebox_override("panel", ui::make_ui_style("panel", 24));
    auto* title_frame = panel->create_named<ColorRect>("TitleFrame", Color::from_html("#6b4a26"));
    title_frame->mouse_filter = MouseFilter::Ignore;
    title_frame->set_rect({{125, 24}, {360, 92}});

    add_label(panel, "TitleLabel", SECT_NAME_TITLE, 36, Color::from_html("#fff4c8"),
              {{125, 24}, {360, 92}});
    sect_name_tip_ = add_label(panel, "TipLabel", SECT_NAME_DEFAULT_TIP, 21,
                               Color::from_html("#352518"), {{0, 130}, {size.x, 36}})
                         ->weak_ref<Label>();

    auto* slot = panel->create_named<Control>("PortraitSlot");
    slot->set_rect({{0, 184}, {size.x, 320}});
    slot->mouse_filter = MouseFilter::Ignore;
    refresh_sect_name_leader_preview(slot);

    auto* field = panel->create_named<LineEdit>("SectNameInput");
    field->set_rect({{60, 540}, {370, 56}});
    field->alignment = HAlign::Center;
    field->add_theme_font_size_override("font_size", 24);
    auto frame =
        StyleBox::make_flat(Color::from_html("#fbf5e6"), 8, 2, Color::from_html("#8a6a3c"));
    frame->content_margin[0] = frame->content_margin[2] = 16;
    for (const char* state : {"normal", "focus", "read_only"})
        field->add_theme_stylebox_override(state, frame);
    configure_random_only_name_field(field);
    field->set_text(sanitize_chinese_name(random_sect_name(host_->rng), SECT_NAME_MAX_LENGTH));
    sect_name_input_ = field->weak_ref<LineEdit>();

    auto* random = panel->create_named<Button>("RandomButton", "随机");
    random->add_theme_font_size_override("font_size", 24);
    random->set_rect({{446, 540}, {104, 56}});
    random->pressed.connect_bound(random->life_token(), [this] { randomize_sect_name_field(); });

    auto* start = panel->create_named<Button>("StartButton", "开始游戏");
    start->add_theme_font_size_override("font_size", 25);
    start->set_rect({{196, 640}, {218, 75}});
    start->pressed.connect_bound(start->life_token(), [this] { start_game(); });
}

void GameHost::start_game() {
    Host& h = *host_;
    if (starting_new_game_ || h.screen_mode != ScreenMode::NAME_SECT) return;
    LineEdit* field = sect_name_input();
    const std::string clean =
        sanitize_chinese_name(field ? field->get_text() : std::string(), SECT_NAME_MAX_LENGTH);
    if (clean.empty()) {
        update_sect_name_tip(SECT_NAME_INVALID_TIP);
        return;
    }
    starting_new_game_ = true;
    platform::note_work_left();  // the start waits for the new world
    if (auto* guide = h.features.service<shell::GuideService>()) guide->stop();
    pending_sect_name_ = clean;
    // The world must be complete first: the frames go on stepping it until it is (not the
    // tap's frame, which founds the sect when it is).
    if (prepared_new_world_) {
        finish_start_game();
    } else {
        update_sect_name_tip(SECT_NAME_WAIT_TIP);
    }
}

void GameHost::finish_start_game() {
    Host& h = *host_;
    if (!starting_new_game_ || h.screen_mode != ScreenMode::NAME_SECT || founding_build_) return;
    const std::string clean = std::exchange(pending_sect_name_, std::string());
    found_sect(h, clean, unix_seconds());
    // The prepared world becomes the game's; the next new game prepares its own.
    if (auto* tianji = h.features.service<shell::WorldPreparation>())
        tianji->publish_prepared_world();
    prepared_new_world_ = false;
    // A new sect starts with quiet members, its own power figure unrolled, no old bulletin
    // and the map at its default zoom.
    forget_shown_sect();
    main_screen().set_map_zoom(main_screen::MAIN_DEFAULT_MAP_ZOOM);
    // The main screen is made behind the naming screen a frame's budget at a time, from the
    // next frame on, as a loaded game's is behind the loading screen: the founding tap's
    // frame stays short.
    founding_build_ = true;
    founding_view_ready_ = founding_saving_ = false;
}

void GameHost::forget_shown_sect() {
    main_screen().forget_sect();
    if (Node* bulletin = get_node("AnnualBulletin")) bulletin->queue_free();
    // A map cached for another sect must not come back for this one.
    for (const auto& child : children())
        if (child->has_meta(PARKED_ROOT_META)) child->queue_free();
}

void GameHost::step_founding_build() {
    if (!founding_build_) return;
    Host& h = *host_;
    if (!founding_saving_) {
        // The save's copy of the new world is made meanwhile, so its capture copies little.
        const bool copy_ready = prepare_tracked_save(h, LOADING_FRAME_BUDGET_USEC / 3);
        if (!founding_view_ready_)
            // Not waiting for it to be drawn ahead: the founding's frames stay as few as
            // they were, and what is left is drawn as it shows.
            founding_view_ready_ =
                main_screen().prepare_main_view(LOADING_FRAME_BUDGET_USEC, true, false);
        if (!founding_view_ready_ || !copy_ready) return;
        // Written on the save worker; the main screen shows once the sect is on the disk (a
        // failed save says so in its tip, and the sect plays on unsaved as after any).
        founding_saving_ = true;
        start_tracked_save(h);
        return;
    }
    if (tracked_save_progress(h) == SaveProgress::WRITING) return;
    founding_build_ = founding_view_ready_ = founding_saving_ = false;
    show_main_screen();
    main_screen().center_on_leader();
    for (const GameFeature* f : game_features())
        if (f->founded_main_screen) f->founded_main_screen(*this);
    h.autosave_ready = true;
    starting_new_game_ = false;
}

}  // namespace veltmar::shell
