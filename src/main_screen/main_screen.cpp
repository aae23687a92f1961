#include "main_screen/main_screen.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "core/number_formatter.h"
#include "engine/layout.h"
#include "engine/render/font.h"
#include "engine/scene_tree.h"
#include "engine/tween.h"
#include "main_screen/ambient_particles_effect.h"
#include "main_screen/flying_riders_effect.h"
#include "main_screen/main_hud_rules.h"
#include "main_screen/navigation_cache_rules.h"
#include "main_screen/sect_home_flow_effect.h"
#include "people/chatter_catalog.h"
#include "sect/lifespan_death_rules.h"
#include "sect/org_chart_rules.h"
#include "sect/roster_rules.h"
#include "sect/sect_dialog_rules.h"
#include "sect/sect_dialogs.h"
#include "sect/sect_stage_rules.h"
#include "ui/button_feedback.h"
#include "ui/floating_gain.h"
#include "ui/responsive_game_layout.h"
#include "ui/role_card_placement.h"
#include "ui/role_card_rules.h"
#include "ui/role_card_scene.h"
#include "ui/text_styling.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"

namespace veltmar::main_screen {

namespace {

constexpr const char* NOTICE_NODE = "UpgradeNotice";

Color hex(const char* text) {
    return Color::from_html(text);
}

template <class T>
T* child_as(const Node* parent, std::string_view path) {
    return parent ? dynamic_cast<T*>(parent->get_node(path)) : nullptr;
}

void set_layer(Control* c, int layer, int input = -1) {
    if (!c) return;
    c->set_z_index(layer);
    if (input == 0) c->mouse_filter = MouseFilter::Stop;
    // "Passes" means the pointer reaches what lies below.
    if (input == 1) c->mouse_filter = MouseFilter::Ignore;
}

constexpr int STOPS = 0;
constexpr int PASSES = 1;

// Replaces earlier press handlers (rebuilds never stack them).
void wire(BaseButton* button, std::function<void()> action) {
    if (button) ui::connect_pressed_once(button, std::move(action));
}

// A control whose feature no module opens yet shows greyed and takes no press.
void show_feature_built(BaseButton* button, bool built) {
    if (!button) return;
    button->set_disabled(!built);
    button->modulate = built ? Color{1, 1, 1, 1} : Color::from_html(UNBUILT_FEATURE_TINT);
}

std::unique_ptr<Label> label(const std::string& text, int size, HAlign align = HAlign::Center) {
    auto l = ui::make_label(text, size, align);
    l->vertical_alignment = VAlign::Center;
    return l;
}

}  // namespace

MainScreen::MainScreen(MainScreenHost& host) : host_(host) {
    register_sect_home_flow_layout_types();
}

void MainScreen::seed_streams(uint64_t seed) {
    stream_seed_ = seed;
    chatter_ = ChatterSchedule(SeededRandom::derive_seed(seed, "chatter"));
}

MainScreen::~MainScreen() = default;

Node* MainScreen::main_screen_node(std::string_view path) const {
    if (Control* s = screen_.get()) {
        if (Node* direct = s->get_node(path)) return direct;
        if (Node* moved = ui::responsive_game_layout::find_main(s, path)) return moved;
        // A node the safe-area layout wrapped in a group: find its first segment anywhere.
        size_t slash = path.find('/');
        Node* first = s->find_child(path.substr(0, slash), true);
        if (!first || slash == std::string_view::npos) return first;
        return first->get_node(path.substr(slash + 1));
    }
    if (Control* r = root_.get()) return r->get_node(path);
    return nullptr;
}

Control* MainScreen::main_screen_control(std::string_view path) const {
    return to_control(main_screen_node(path));
}

// ---------------------------------------------------------------- building the views

void MainScreen::mount_fresh_root() {
    clear_bubbles();
    park_decorative_nodes();
    Control* root = host_.clear_root();
    root_ = root ? root->weak_ref<Control>() : WeakRef<Control>();
    screen_.reset();
    resource_labels_.clear();
    power_label_.reset();
    power_frame_.reset();
    date_label_.reset();
    play_pause_.reset();
    play_pause_label_.reset();
    shown_pause_state_ = -1;
    power_queue_.clear();
    if (root) ui::apply_game_font_theme(root);
}

bool MainScreen::build_scene(const char* path) {
    Control* root = root_.get();
    if (!root) return false;
    LayoutResult scene = instance_layout(path);
    if (!scene.ok || !scene.root || !scene.root->as_control()) return false;
    auto* control = static_cast<Control*>(scene.root.get());
    control->set_rect(Rect2(0, 0, 750, 1334));
    screen_ = control->weak_ref<Control>();
    root->add_child_node(std::move(scene.root));
    return true;
}

void MainScreen::show_main_screen() {
    if (restore_main_map_for_navigation()) return;
    building_ = true;
    host_.set_view(MainView::MAIN);
    if (host_.dialog_stack() && host_.dialog_stack()->depth() > 0) {
        host_.dialog_stack()->reset_depth();
        host_.dialog_stack()->sync_time_pause_state();
    }
    mount_fresh_root();
    if (!build_scene(MAIN_SCREEN_SCENE))
        std::fprintf(stderr, "Main screen scene not found, falling back to generated UI: %s\n",
                     MAIN_SCREEN_SCENE);
    build_main_hud();
    build_center_map();
    build_view_controls();
    build_bottom_tabs();
    build_side_shortcuts();
    apply_main_screen_layering();
    if (ui::WindowLayoutService* service = host_.window_layout(); service && screen_.valid()) {
        ui::responsive_game_layout::MainHooks hooks;
        hooks.map_offset = [this] { return offset_; };
        hooks.set_map_offset = [this](Vector2 v) { set_map_offset(v); };
        hooks.reset_touch_camera = [this] { drag_.cancel(); };
        ui::responsive_game_layout::install_main(service, screen_.get(), hooks);
    }
    building_ = false;
    refresh_main_upgrade_notices();
}

void MainScreen::show_sect_home_screen() {
    if (!host_.feature_entry_allowed("sect")) return;
    cache_main_map_for_navigation();
    building_ = true;
    host_.set_view(MainView::SECT_HOME);
    if (host_.dialog_stack() && host_.dialog_stack()->depth() > 0) {
        host_.dialog_stack()->reset_depth();
        host_.dialog_stack()->sync_time_pause_state();
    }
    mount_fresh_root();
    if (!build_scene(SECT_HOME_SCENE)) {
        std::fprintf(stderr, "Sect home screen scene not found: %s\n", SECT_HOME_SCENE);
        building_ = false;
        show_main_screen();
        return;
    }
    build_main_hud();
    configure_sect_home_screen();
    apply_sect_home_layering();
    if (ui::WindowLayoutService* service = host_.window_layout(); service && screen_.valid())
        ui::responsive_game_layout::install_sect_home(service, screen_.get());
    building_ = false;
    refresh_main_upgrade_notices();
}

// ---------------------------------------------------------------- navigation cache

void MainScreen::cache_main_map_for_navigation() {
    if (!may_park_main_screen(host_.view() == MainView::MAIN, dialog_depth(), screen_.valid()))
        return;
    if (Control* old = parked_root_.get(); old && old != root_.get()) old->queue_free();
    Control* root = root_.get();
    if (!root) return;
    parked_signature_ = main_map_content_signature(host_.roster());
    parked_screen_ = screen_;
    parked_hud_.resources = resource_labels_;
    parked_hud_.power = power_label_;
    parked_hud_.power_frame = power_frame_;
    parked_hud_.date = date_label_;
    parked_hud_.pause = play_pause_;
    parked_hud_.pause_label = play_pause_label_;
    parked_hud_.map_area = map_area_;
    parked_hud_.map_layer = map_layer_;
    parked_hud_.connector_layer = connector_layer_;
    parked_hud_.zoom_handle = zoom_handle_;
    parked_hud_.zoom_label = zoom_label_;
    parked_hud_.cards = role_cards_;
    park_decorative_nodes();
    // The parked root waits on the host, so clearing the root spares it.
    root->hide();
    root->set_process_mode(ProcessMode::Disabled);
    // The root clear spares a root marked so.
    root->set_meta("parked_main_root", true);
    root->reparent(host_.host_node());
    parked_root_ = root_;
    root_.reset();
}

bool MainScreen::restore_main_map_for_navigation() {
    Control* parked = parked_root_.get();
    if (!parked) return false;
    RestoreDecision decision =
        restore_decision(true, parked_signature_, main_map_content_signature(host_.roster()));
    if (decision != RestoreDecision::Reuse) {
        parked->queue_free();
        parked_root_.reset();
        parked_screen_.reset();
        return false;
    }
    host_.set_view(MainView::MAIN);
    park_decorative_nodes();
    Control* fresh = host_.clear_root();
    Node* mount = fresh ? fresh->get_parent() : host_.host_node();
    int index = fresh ? fresh->get_index() : -1;
    if (fresh && fresh->get_parent()) fresh->get_parent()->remove_child(fresh).reset();
    parked->reparent(mount, index);
    parked->show();
    parked->set_process_mode(ProcessMode::Inherit);
    parked->remove_meta("parked_main_root");
    if (host_.dialog_stack()) host_.dialog_stack()->set_root_layer(parked);
    root_ = parked_root_;
    screen_ = parked_screen_;
    resource_labels_ = parked_hud_.resources;
    power_label_ = parked_hud_.power;
    power_frame_ = parked_hud_.power_frame;
    date_label_ = parked_hud_.date;
    play_pause_ = parked_hud_.pause;
    play_pause_label_ = parked_hud_.pause_label;
    map_area_ = parked_hud_.map_area;
    map_layer_ = parked_hud_.map_layer;
    connector_layer_ = parked_hud_.connector_layer;
    zoom_handle_ = parked_hud_.zoom_handle;
    zoom_label_ = parked_hud_.zoom_label;
    role_cards_ = parked_hud_.cards;
    parked_root_.reset();
    parked_screen_.reset();
    parked_hud_ = ParkedHud();
    attach_decorative_nodes();
    if (host_.dialog_stack()) host_.dialog_stack()->sync_time_pause_state();
    refresh_resource_hud();
    shown_pause_state_ = -1;
    refresh_time_controls();
    reposition_map_layer();
    if (ui::WindowLayoutService* service = host_.window_layout(); service && screen_.valid())
        ui::responsive_game_layout::refresh_main(service, screen_.get());
    return true;
}

// ---------------------------------------------------------------- decorative nodes

void MainScreen::park_decorative_nodes() {
    Node* host = host_.host_node();
    for (WeakRef<Node>* ref : {&flying_roles_, &ambient_}) {
        Node* n = ref->get();
        if (!n || !host) continue;
        if (n->get_parent() != host) n->reparent(host);
        if (Control* c = to_control(n)) c->hide();
        n->set_process_mode(ProcessMode::Disabled);
    }
}

void MainScreen::attach_decorative_nodes() {
    Control* area = map_area_.get();
    if (!area) return;
    auto attach = [&](WeakRef<Node>& ref, const char* name, int layer, auto make) {
        if (Node* existing = area->get_node(name)) {
            ref = existing->weak_ref<Node>();
            return;
        }
        if (Node* parked = ref.get()) {
            parked->reparent(area);
        } else {
            auto node = make();
            node->set_name(name);
            ref = area->add_child(std::move(node))->template weak_ref<Node>();
        }
        if (Control* c = to_control(ref.get())) {
            c->set_position({0, 0});
            c->set_size({750, 1334});
            c->z_as_relative = false;
            c->set_z_index(layer);
            c->show();
        }
        ref->set_process_mode(ProcessMode::Inherit);
    };
    const uint64_t riders_seed = SeededRandom::derive_seed(stream_seed_, "flying_riders") | 1u;
    attach(flying_roles_, "MainScreenFlyingRoles", MAIN_LAYER_FLYING_ROLES, [riders_seed] {
        auto n = std::make_unique<FlyingRolesEffect>();
        n->configure(Rect2(0, 0, 750, 1334), true, riders_seed);
        return n;
    });
    attach(ambient_, "MainAmbientParticles", MAIN_LAYER_AMBIENT_PARTICLES, [] {
        auto n = std::make_unique<AmbientParticlesEffect>();
        n->configure(Rect2(0, 0, 750, 1334));
        return n;
    });
}

// ---------------------------------------------------------------- HUD

void MainScreen::build_main_hud() {
    Dict& state = host_.state();
    if (!main_screen_node("TopFrame") && !screen_.valid()) build_generated_hud();

    // Layout frames take their keyed art (a placeholder draws while the art is missing).
    struct KeyedArt {
        const char* path;
        const char* key;
    } art[] = {{"TopFrame", "main_top_frame"},
               {"SectNameFrame", "main_title_gate"},
               {"BattlePowerFrame", "main_battle_power_frame"},
               {"Resources/FundsSlot", "main_resource_frame"},
               {"Resources/RecruitJadeSlot", "main_resource_frame"},
               {"Resources/SectPowerSlot", "main_resource_frame"},
               {"Resources/AptitudeJadeSlot", "main_resource_frame"},
               {"RankButton", "main_rank"},
               {"EditNameButton", "main_edit"}};
    for (const KeyedArt& a : art) {
        Node* node = main_screen_node(a.path);
        if (auto* rect = dynamic_cast<TextureRect*>(node); rect && !rect->texture)
            ui::apply_scene_texture_rect(rect, a.key);
        else if (auto* button = dynamic_cast<TextureButton*>(node);
                 button && !button->texture_normal)
            ui::apply_scene_texture_button(button, a.key);
    }
    if (auto* rank = dynamic_cast<BaseButton*>(main_screen_node("RankButton"))) {
        wire(rank, [this] {
            sect::open_sect_upgrade_dialog(host_, [this](const Dict&) { show_main_screen(); });
        });
        rank->pivot_offset = RANK_PULSE_PIVOT;
        if (sect::can_upgrade_sect(host_.sect_host()) && !rank->has_meta("rank_pulse")) {
            rank->set_meta("rank_pulse", true);
            TweenRef pulse = create_tween(rank);
            pulse->set_loops(0).set_trans(Transition::Sine).set_ease(Ease::InOut);
            pulse->tween_property(rank, "modulate", Color::from_html(RANK_PULSE_TINT),
                                  RANK_PULSE_STEP_SECONDS);
            pulse->parallel().tween_property(rank, "scale",
                                             Vector2{RANK_PULSE_SCALE, RANK_PULSE_SCALE},
                                             RANK_PULSE_STEP_SECONDS);
            pulse->chain().tween_property(rank, "modulate", Color{1, 1, 1, 1},
                                          RANK_PULSE_STEP_SECONDS);
            pulse->parallel().tween_property(rank, "scale", Vector2{1, 1}, RANK_PULSE_STEP_SECONDS);
        }
    }
    if (auto* title = dynamic_cast<Label*>(main_screen_node("RankTitle"))) {
        title->set_text(rank_title_text(
            state.get_string("rank", sect::sect_rank_preview(sect::sect_stage(state)).level_name)));
        if (!title->has_meta("layout_x")) title->set_meta("layout_x", title->get_position().x);
        title->set_position({static_cast<float>(title->get_meta("layout_x").as_float()) - 5.0f,
                             title->get_position().y});
        // Light ink with a dark outline: the title is small and sits on the dark frame, and a
        // dark fill is lost there once the window scales it down.
        ui::style_scene_label(title, 25, hex("#fff4d6"), hex("#2b1d10"), 2);
        // The title ends before the resource bar, so a long rank never runs into 灵石.
        if (Control* bar = main_screen_control("Resources")) {
            float room = bar->get_global_position().x - 4.0f - title->get_global_position().x;
            if (room > 0 && title->get_size().x > room) {
                title->clip_text = true;  // else its text width is its minimum width
                title->set_size({room, title->get_size().y});
            }
        }
        title->shrink_to_fit(16);
    }
    if (auto* stars = main_screen_control("StarLayer")) {
        while (stars->get_child_count() > 0) stars->remove_child(stars->get_child(0)).reset();
        int n = clamp_sect_stars(state.get_int("sect_star", 0));
        float centre = MAIN_RANK_CENTER_X;
        float row_y = STAR_ROW_Y;
        if (auto* title = main_screen_control("RankTitle")) centre = title->get_rect().center().x;
        if (stars->has_meta("generated_hud")) {  // the HUD built without its layout
            centre = GENERATED_STAR_CENTER_X;
            row_y = GENERATED_STAR_ROW_Y;
        }
        Vector2 origin = stars->get_global_position();
        for (Vector2 p : star_row_positions(n, centre, row_y)) {
            auto star = ui::make_main_texture_rect("main_star", p - origin, {STAR_SIZE, STAR_SIZE});
            star->set_name("Star");
            star->mouse_filter = MouseFilter::Ignore;
            stars->add_child(std::move(star));
        }
    }
    remember_resource_float_positions();
    for (const auto& slot : resource_slots()) {
        if (auto* value = dynamic_cast<Label*>(main_screen_node(slot.label_path))) {
            resource_labels_[slot.key] = value->weak_ref<Label>();
            ui::style_scene_label(value, 19, hex("#fff6dc"), hex("#2a1b0e"), 3);
            value->horizontal_alignment = HAlign::Right;
            std::string name_path = std::string(slot.label_path);
            name_path.replace(name_path.size() - 5, 5, "Name");
            if (auto* name = dynamic_cast<Label*>(main_screen_node(name_path))) {
                ui::style_scene_label(name, 22, hex("#fff6dc"), hex("#2a1b0e"), 3);
                name->horizontal_alignment = HAlign::Left;
            }
        }
    }
    if (auto* power = dynamic_cast<Label*>(main_screen_node("BattlePowerValue"))) {
        ui::style_scene_label(power, 38, hex("#2b1d10"), hex("#fff4d6"), 3);
        power->horizontal_alignment = HAlign::Center;
        power_label_ = power->weak_ref<Label>();
        power_rest_position_ = power->get_position();
    }
    if (auto* frame = main_screen_control("BattlePowerFrame"))
        power_frame_ = frame->weak_ref<Control>();

    for (const char* name : {"YunyouTreasureButton", "SettingsButton", "WelfareButton",
                             "SignInButton", "ImmortalBlessingButton", "RelicCollectionButton"}) {
        auto* button = dynamic_cast<TextureButton*>(main_screen_node(name));
        const SideShortcut* s = find_side_shortcut(name);
        if (!button || !s) continue;
        ui::apply_sized_scene_texture_button(button, s->texture_key, s->position, s->size);
        button->focus_mode = FocusMode::None;
        std::string feature = *s->feature ? s->feature : "settings_dialog";
        wire(button, [this, feature] {
            if (feature != "settings_dialog" && !host_.feature_entry_allowed(feature)) return;
            host_.open_feature(feature);
        });
        show_feature_built(button, host_.feature_opens(feature));
    }
    if (auto* l = main_screen_control("SettingsButton/Label")) l->hide();

    refresh_resource_hud();

    if (auto* sect_label = dynamic_cast<Label*>(main_screen_node("SectLabel")))
        sect_label->set_text(state.get_string("sect_name", "无名宗"));
    if (auto* edit = dynamic_cast<BaseButton*>(main_screen_node("EditNameButton"))) {
        wire(edit, [this] {
            host_.open_sect_name_edit(host_.state().get_string("sect_name"),
                                      [this](const std::string& name) {
                                          host_.state().set("sect_name", name);
                                          show_main_screen();
                                      });
        });
    }
    layout_sect_name_group();
    if (Control* root = root_.get()) host_.add_feature_hud(*root);
}

void MainScreen::build_generated_hud() {
    Control* root = root_.get();
    if (!root) return;
    auto top = ui::make_main_texture_rect("main_top_frame", {0, 0}, {750, 219});
    top->set_name("TopFrame");
    root->add_child(std::move(top));
    auto rank = ui::make_main_texture_button("main_rank", {22, 18}, {104, 109});
    rank->set_name("RankButton");
    root->add_child(std::move(rank));
    auto title = label("", 25);
    title->set_name("RankTitle");
    title->set_rect(Rect2(121, 42, 116, 36));
    root->add_child(std::move(title));
    auto stars = std::make_unique<Control>("StarLayer");
    stars->mouse_filter = MouseFilter::Ignore;
    stars->set_meta("generated_hud", true);
    root->add_child(std::move(stars));
    auto bar = std::make_unique<Control>("Resources");
    bar->set_rect(Rect2(207, 18, 526, 134));
    bar->mouse_filter = MouseFilter::Ignore;
    const char* slots[] = {"FundsSlot", "RecruitJadeSlot", "SectPowerSlot", "AptitudeJadeSlot"};
    for (int i = 0; i < 4; ++i) {
        auto slot = ui::make_main_texture_rect("main_resource_frame",
                                               {263.0f * (i % 2), 67.0f * (i / 2)}, {263, 67});
        slot->set_name(slots[i]);
        slot->mouse_filter = MouseFilter::Ignore;
        auto name = label(resource_slots()[i].generated_title, 22, HAlign::Left);
        name->set_name("Name");
        name->set_rect(Rect2(18, 10, 80, 47));
        slot->add_child(std::move(name));
        auto value = label("0", 19, HAlign::Right);
        value->set_name("Value");
        value->set_rect(Rect2(96, 10, 150, 47));
        slot->add_child(std::move(value));
        bar->add_child(std::move(slot));
    }
    root->add_child(std::move(bar));
    auto gate = ui::make_main_texture_rect("main_title_gate", {191, 158}, {368, 140});
    gate->set_name("SectNameFrame");
    gate->set_z_index(20);
    gate->mouse_filter = MouseFilter::Ignore;
    root->add_child(std::move(gate));
    auto sect_label = label("", 31);
    sect_label->set_name("SectLabel");
    sect_label->set_z_index(21);
    sect_label->mouse_filter = MouseFilter::Ignore;
    root->add_child(std::move(sect_label));
    auto edit = ui::make_main_texture_button("main_edit", {425, 210}, {33, 34});
    edit->set_name("EditNameButton");
    edit->set_z_index(22);
    root->add_child(std::move(edit));
    auto settings = ui::make_main_texture_button("main_setting", {652, 282}, {81, 79});
    settings->set_name("SettingsButton");
    root->add_child(std::move(settings));
}

void MainScreen::layout_sect_name_group() {
    auto* name = dynamic_cast<Label*>(main_screen_node("SectLabel"));
    auto* edit = main_screen_control("EditNameButton");
    if (!name || !edit) return;
    ui::style_scene_label(name, SECT_NAME_FONT_SIZE, hex("#fff1b8"), hex("#1f3b29"), 5);
    name->horizontal_alignment = HAlign::Center;
    name->vertical_alignment = VAlign::Center;
    TextStyle style = name->text_style();
    float width = text_width(name->get_text(), style);
    Rect2 frame = SECT_NAME_FRAME_DEFAULT;
    if (auto* f = main_screen_control("SectNameFrame")) frame = f->get_rect();
    SectNameGroupLayout g = main_screen::layout_sect_name_group(width, frame);
    name->set_rect(g.label);
    edit->set_rect(g.edit_button);
}

void MainScreen::refresh_resource_hud(bool refresh_combat_power) {
    Dict& state = host_.state();
    if (refresh_combat_power) power_queue_.clear();
    auto put = [&](const char* key, const std::string& text) {
        auto it = resource_labels_.find(key);
        if (it != resource_labels_.end())
            if (Label* l = it->second.get()) l->set_text(text);
    };
    put("funds", NumberFormatter::compact(state.get_int("funds", 0)));
    put("recruit_jade", NumberFormatter::compact(state.get_int("recruit_jade", 0)));
    put("sect_power", sect::sect_power_progress_text(state));
    put("aptitude_jade", sect::sect_member_count_text(host_.roster()));
    if (refresh_combat_power && power_label_.valid()) {
        int64_t total = 0;
        sect::SectRoster& roster = host_.roster();
        sect::RosterCalculationScope scope(roster);
        for (const Value& v : sect::get_roster(roster)) {
            Dict p = v.as_dict();
            if (!p.get_bool("deceased") && !p.get_bool("vacant"))
                total += host_.sect_battle_power(p);
        }
        power_.bind(total);
        power_label_->set_text(NumberFormatter::compact(power_.displayed()));
    }
    if (dialog_depth() == 0 && !host_.xunyuan_animation_running() &&
        host_.view() != MainView::OTHER)
        refresh_main_upgrade_notices();
}

Label* MainScreen::resource_label(const std::string& key) const {
    auto it = resource_labels_.find(key);
    return it == resource_labels_.end() ? nullptr : it->second.get();
}

Label* MainScreen::battle_power_label() const {
    return power_label_.get();
}

void MainScreen::advance_monthly_power_refresh() {
    if (power_queue_.empty()) return;
    auto began = std::chrono::steady_clock::now();
    sect::SectRoster& roster = host_.roster();
    std::optional<sect::RosterCalculationScope> scope(std::in_place, roster);
    int taken = 0;
    while (power_cursor_ < power_queue_.size() && taken < MONTHLY_POWER_PEOPLE_PER_STEP) {
        Dict p = power_queue_[power_cursor_++];
        ++taken;
        if (!p.get_bool("deceased") && !p.get_bool("vacant") &&
            sect::roster_contains_in_scope(roster, p))
            power_total_ += host_.sect_battle_power(p);
        auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now() - began)
                      .count();
        if (us >= MONTHLY_POWER_BUDGET_US) break;
    }
    scope.reset();
    if (power_cursor_ >= power_queue_.size()) {
        power_queue_.clear();
        power_.bind(power_total_);
        if (Label* l = power_label_.get())
            l->set_text(NumberFormatter::compact(power_.displayed()));
    }
}

void MainScreen::set_main_upgrade_notice(Control* control, bool show,
                                         std::optional<Vector2> offset) {
    if (!control) return;
    bool wanted = notice_badge_wanted(show, control->get_meta("feature_locked").as_bool());
    Node* existing = control->get_node(NOTICE_NODE);
    if (!wanted) {
        if (existing) control->remove_child(existing).reset();
        return;
    }
    if (existing) return;  // keeps its wobble phase
    TextureRef frame_tex = ui::ui_texture("main_notice_frame");
    TextureRef mark_tex = ui::ui_texture("main_notice_mark");
    auto badge = std::make_unique<Control>(NOTICE_NODE);
    badge->set_size(MAIN_NOTICE_SIZE);
    badge->mouse_filter = MouseFilter::Ignore;
    badge->set_z_index(MAIN_NOTICE_LAYER);
    badge->set_position(offset ? *offset : notice_default_offset(control->get_size().x));
    auto frame = std::make_unique<TextureRect>();
    frame->set_name("Frame");
    frame->ignore_texture_size = true;
    frame->stretch_mode = StretchMode::KeepAspectCentered;
    if (frame_tex)
        frame->set_texture(frame_tex);
    else
        frame->set_texture_path("main_notice_frame");
    frame->set_rect(MAIN_NOTICE_FRAME_RECT);
    frame->mouse_filter = MouseFilter::Ignore;
    badge->add_child(std::move(frame));
    auto mark = std::make_unique<TextureRect>();
    mark->set_name("Mark");
    mark->ignore_texture_size = true;
    if (mark_tex) mark->set_texture(mark_tex);
    mark->set_rect(MAIN_NOTICE_MARK_RECT);
    mark->pivot_offset = MAIN_NOTICE_MARK_PIVOT;
    mark->mouse_filter = MouseFilter::Ignore;
    badge->add_child(std::move(mark));
    WobbleTiming timing = notice_wobble_timing(control->get_path());
    badge->set_meta("wobble_initial_delay", timing.initial_delay);
    badge->set_meta("wobble_repeat_delay", timing.repeat_delay);
    Control* added = control->add_child(std::move(badge));
    if (auto* m = added->get_node_as<Control>("Mark")) {
        TweenRef wobble = create_tween(m);
        wobble->set_loops(0).set_trans(Transition::Sine);
        wobble->tween_interval(timing.initial_delay);
        for (const WobbleStep& step : notice_wobble_steps())
            wobble->tween_property(m, "rotation", step.degrees * 3.14159265f / 180.0f,
                                   step.seconds);
        wobble->tween_interval(timing.repeat_delay);
    }
}

void MainScreen::refresh_main_upgrade_notices() {
    if (building_ || !screen_.valid()) return;
    sect::SectRoster& roster = host_.roster();
    sect::RosterCalculationScope scope(roster);
    bool can_upgrade = sect::can_upgrade_sect(host_.sect_host());
    if (host_.view() == MainView::MAIN) {
        set_main_upgrade_notice(main_screen_control("RankButton"), can_upgrade);
        if (auto* batch =
                dynamic_cast<BaseButton*>(main_screen_node("BatchBreakthroughShortcutButton"))) {
            show_feature_built(batch, host_.feature_opens("batch"));
        }
        struct Row {
            const char* path;
            const char* feature;
        } rows[] = {{"SpiritVeinShortcutButton", "construction"},
                    {"FormationShortcutButton", "formation"},
                    {"WelfareButton", "welfare"},
                    {"DaoyouGiftsButton", "daoyou_gifts"},
                    {"SignInButton", "sign_in"},
                    {"ImmortalBlessingButton", "blessing"},
                    {"RelicCollectionButton", "relic_collection"},
                    {"YunyouTreasureButton", "yunyou"},
                    {"BottomTabs/SectButton", "sect"},
                    {"BottomTabs/TrainButton", "market"},
                    {"BottomTabs/FightButton", "challenge"}};
        for (const Row& r : rows) {
            Control* c = main_screen_control(r.path);
            if (!c) continue;
            bool show = host_.feature_unlocked(r.feature) && host_.feature_path_available(r.path) &&
                        host_.notice_condition(r.path);
            std::optional<Vector2> offset;
            if (std::string_view(r.path) == "BottomTabs/FightButton") offset = Vector2{99, 5};
            set_main_upgrade_notice(c, show, offset);
        }
        bool batch_ready = false;
        if (host_.feature_unlocked("batch"))
            for (const Value& v : sect::get_roster(roster))
                if (host_.breakthrough_ready(v.as_dict())) batch_ready = true;
        set_main_upgrade_notice(
            main_screen_control("BatchBreakthroughShortcutButton"),
            batch_ready && host_.feature_path_available("BatchBreakthroughShortcutButton"));
    } else if (host_.view() == MainView::SECT_HOME) {
        set_main_upgrade_notice(main_screen_control("RankButton"), can_upgrade);
        for (const char* path :
             {"Buildings/ZongmenHall/BuildingButton", "Buildings/SpiritProduct/BuildingButton",
              "Buildings/ZongmenHall/NamePlate"})
            set_main_upgrade_notice(main_screen_control(path), false);
        for (const char* building :
             {"CaveWorld", "ForgePavilion", "AlchemyPavilion", "SpiritProduct"}) {
            std::string path = std::string("Buildings/") + building + "/NamePlate";
            Control* plate = main_screen_control(path);
            if (!plate) continue;
            set_main_upgrade_notice(
                plate, host_.notice_condition(path),
                Vector2{(plate->get_size().x - 29) / 2.0f, SECT_NAMEPLATE_NOTICE_Y});
        }
    }
}

// ---------------------------------------------------------------- the map

void MainScreen::build_center_map() {
    drag_.cancel();
    Control* root = root_.get();
    if (!root) return;
    Control* area = main_screen_control("MapArea");
    if (!area) {
        auto made = std::make_unique<Control>("MapArea");
        area = root->add_child_at(std::move(made), 0);
    }
    area->set_rect(Rect2(0, 0, 750, 1334));
    area->clip_contents = true;
    area->mouse_filter = MouseFilter::Ignore;
    area->set_z_index(MAIN_LAYER_MAP);
    map_area_ = area->weak_ref<Control>();

    auto layer = std::make_unique<Control>("MapLayer");
    layer->mouse_filter = MouseFilter::Ignore;
    layer->set_size({1, 1});
    layer->set_scale({static_cast<float>(zoom_), static_cast<float>(zoom_)});
    Control* map_layer = area->add_child_at(std::move(layer), 0);
    map_layer_ = map_layer->weak_ref<Control>();
    reposition_map_layer();

    attach_decorative_nodes();

    auto connectors = std::make_unique<Control>("ConnectorLayer");
    connectors->mouse_filter = MouseFilter::Ignore;
    connectors->set_size({1800, sect::connector_layer_height(content_height_)});
    connectors->set_z_index(MAIN_LAYER_CONNECTORS);
    connector_layer_ = map_layer->add_child_at(std::move(connectors), 0)->weak_ref<Control>();

    {
        sect::RosterCalculationScope scope(host_.roster());
        build_member_chain();
    }

    if (Control* c = connector_layer_.get()) {
        c->set_z_index(MAIN_LAYER_CONNECTORS);
        map_layer->move_child(c, 0);
    }
    reposition_map_layer();
    build_time_controls();
    apply_main_screen_layering();
}

Control* MainScreen::make_map_card(const Dict& person, const std::string& post, Vector2 slot) {
    Control* layer = map_layer_.get();
    if (!layer) return nullptr;
    Control* card = layer->add_child(ui::make_node_card(
        host_, person.get_string("name"), post,
        role_card_income_text(person, host_.monthly_income(person)), true, person));
    ui::place_main_map_role_card(card, slot);
    card->set_z_index(MAIN_LAYER_ROLE_CARD);
    return card;
}

void MainScreen::add_connector(const Rect2& outline) {
    Control* layer = connector_layer_.get();
    if (!layer) layer = map_layer_.get();
    if (!layer) return;
    auto out = std::make_unique<ColorRect>(hex(sect::CONNECTOR_OUTLINE_COLOR));
    out->set_rect(outline);
    out->mouse_filter = MouseFilter::Ignore;
    layer->add_child(std::move(out));
    auto line = std::make_unique<ColorRect>(hex(sect::CONNECTOR_LINE_COLOR));
    line->set_rect(sect::connector_line_rect(outline));
    line->set_z_index(1);
    line->mouse_filter = MouseFilter::Ignore;
    layer->add_child(std::move(line));
}

void MainScreen::build_member_chain() {
    role_cards_.clear();
    sect::SectRoster& roster = host_.roster();
    // The inset of the card art decides where connectors meet the cards.
    sect::MapCardGeometry geometry;
    if (Control* probe = make_map_card(roster.leader, sect::LEADER_POST, {0, 0})) {
        Vector2 visual = probe->get_meta("visual_size").as_vector2({325, 299});
        Rect2 bounds = probe->get_meta("visible_bounds").as_rect2(Rect2(0, 0, 325, 299));
        geometry.width = visual.x;
        geometry.height = visual.y;
        geometry.vertical_inset = std::max(0.0f, (visual.y - bounds.size.y) / 2.0f);
        probe->get_parent()->remove_child(probe).reset();
    }
    chart_ = sect::build_member_chain_layout(roster, geometry);
    content_height_ = chart_.content_height;
    for (const Rect2& bar : chart_.bars) add_connector(bar);
    for (const auto& bow : chart_.bows) {
        if (!bow.visible) continue;
        auto knot = std::make_unique<TextureRect>();
        knot->set_name("ConnectorBow");
        knot->set_meta("connector_bow", true);
        knot->ignore_texture_size = true;
        knot->stretch_mode = StretchMode::KeepAspectCentered;
        knot->set_texture_path("美术素材/UI控件/主界面/蝴蝶结.png");
        Vector2 size{sect::CONNECTOR_BOW_WIDTH, sect::CONNECTOR_BOW_HEIGHT};
        knot->set_rect(Rect2(bow.center - size * 0.5f, size));
        knot->set_z_index(3);
        knot->mouse_filter = MouseFilter::Ignore;
        if (Control* layer = connector_layer_.get()) {
            layer->set_meta(sect::connector_bow_key(bow.center), true);
            layer->add_child(std::move(knot));
        }
    }
    for (const auto& c : chart_.cards) {
        if (c.kind == sect::ChartCardKind::ExpelledSeat) {
            Control* card =
                make_map_card(Dict{{"name", "空缺"}, {"deceased", true}}, c.post, c.slot);
            if (card) card->set_meta("expelled_seat", true);
            continue;
        }
        Control* card = make_map_card(c.person, c.post, c.slot);
        int64_t no = c.person.get_int("registry_no", -1);
        if (card && no > 0) {
            role_cards_[no] = card->weak_ref<Control>();
            refresh_role_card_breakthrough_button(card, c.person);
        }
    }
}

Control* MainScreen::role_card(int64_t registry_no) const {
    auto it = role_cards_.find(registry_no);
    return it == role_cards_.end() ? nullptr : it->second.get();
}

size_t MainScreen::role_card_count() const {
    size_t n = 0;
    for (const auto& [no, card] : role_cards_)
        if (card.valid()) ++n;
    return n;
}

void MainScreen::refresh_role_card(const Dict& person, bool /*sync_attributes*/) {
    if (!person.empty() && !person.get_bool("vacant"))
        host_.sect_host().update_person_jianghu_level(person);
    Control* card = role_card(person.get_int("registry_no", -1));
    if (!card) return;
    int step = host_.sect_host().current_small_level(person);
    if (card->has_meta("last_displayed_cultivation_step"))
        pending_upgrades_.queue(
            person.get_int("registry_no"),
            static_cast<int>(card->get_meta("last_displayed_cultivation_step").as_int()), step);
    card->set_meta("last_displayed_cultivation_step", static_cast<int64_t>(step));
    if (auto* level = card->get_node_as<Label>("CharacterPreview/LevelBadge"))
        ui::apply_role_card_realm_label(level, person);
    if (auto* role = card->get_node_as<Label>("CharacterPreview/RoleLabel"))
        role->set_text(role_card_title(person));
    if (auto* name = card->get_node_as<Label>("CharacterPreview/NameLabel")) name->hide();
    if (auto* income = card->get_node_as<Label>("CharacterPreview/IncomeLabel"))
        income->set_text(role_card_income_text(person, host_.monthly_income(person)));
    ui::apply_role_card_deceased_visuals(card, person);
    refresh_role_card_breakthrough_button(card, person);
}

void MainScreen::refresh_role_card_breakthrough_button(Control* card, const Dict& person) {
    if (!card || person.empty()) return;
    if (Node* old = card->get_node("BreakthroughButton")) card->remove_child(old).reset();
    auto* light = card->get_node_as<Control>("CharacterPreview/BreakthroughReadyEffect");
    if (!light) return;  // such a card shows no badge either
    bool ready = !person.get_bool("vacant") && !person.get_bool("deceased") &&
                 host_.breakthrough_ready(person);
    sync_main_role_ready_badge(card, ready);
    light->set_visible(ready);
    if (Node* spin = card->get_node("CharacterPreview/BreakthroughSpinParticles"))
        spin->get_parent()->remove_child(spin).reset();
    auto running = [](const Value& v) { return v.as_bool(); };
    if (!ready) {
        if (running(light->get_meta("breakthrough_ready_running"))) {
            light->remove_meta("breakthrough_ready_running");
            auto it = card_animations_.find(light->get_instance_id());
            if (it != card_animations_.end()) {
                for (auto& t : it->second)
                    if (t) t->kill();
                card_animations_.erase(it);
            }
        }
        light->set_rotation(0);
        return;
    }
    if (running(light->get_meta("breakthrough_ready_running"))) return;
    light->set_rotation(0);
    light->pivot_offset = light->get_size() * 0.5f;
    light->set_meta("breakthrough_ready_running", true);
    light->set_meta("breakthrough_rotation_seconds", ROLE_TEMPLATE_BREAKTHROUGH_ROTATION_SECONDS);
    TweenRef spin = create_tween(light);
    spin->set_loops(0);
    spin->tween_method([light](float a) { light->set_rotation(a); }, 0.0f, 6.2831853f,
                       ROLE_TEMPLATE_BREAKTHROUGH_ROTATION_SECONDS);
    card_animations_[light->get_instance_id()].push_back(spin);
    track_visible_card_animation(card, spin);
}

void MainScreen::sync_main_role_ready_badge(Control* card, bool ready) {
    if (!card) return;
    auto* badge = card->get_node_as<TextureRect>("MainBreakthroughReadyBadge");
    if (!badge && !ready) return;
    if (!badge) {
        auto made = std::make_unique<TextureRect>();
        made->set_name("MainBreakthroughReadyBadge");
        made->set_texture_path(READY_BADGE_IMAGE);
        made->ignore_texture_size = true;
        made->stretch_mode = StretchMode::KeepAspectCentered;
        made->mouse_filter = MouseFilter::Ignore;
        made->set_z_index(READY_BADGE_LAYER);
        badge = card->add_child(std::move(made));
    }
    Rect2 bounds({0, 0}, card->get_size());
    if (auto* bg = card->get_node_as<TextureRect>("CharacterPreview/RoleBg")) {
        Rect2 local = ui::texture_rect_visible_bounds(bg);
        Transform2D to_card = bg->get_transform_to(card);
        Vector2 a = to_card.xform(local.position), b = to_card.xform(local.end());
        bounds = Rect2(a, b - a);
    }
    Rect2 r = ready_badge_rect(bounds);
    badge->set_rect(r);
    badge->pivot_offset = r.size * 0.5f;
    badge->set_visible(ready);
    auto running = badge->get_meta("pulse_running").as_bool();
    if (!ready) {
        if (running) {
            badge->remove_meta("pulse_running");
            auto it = card_animations_.find(badge->get_instance_id());
            if (it != card_animations_.end()) {
                for (auto& t : it->second)
                    if (t) t->kill();
                card_animations_.erase(it);
            }
        }
        badge->set_scale({1, 1});
        return;
    }
    if (running) return;
    badge->set_meta("pulse_running", true);
    TweenRef pulse = create_tween(badge);
    pulse->set_loops(0).set_trans(Transition::Sine).set_ease(Ease::InOut);
    pulse->tween_property(badge, "scale", Vector2{READY_BADGE_PULSE_SCALE, READY_BADGE_PULSE_SCALE},
                          READY_BADGE_PULSE_SECONDS);
    pulse->tween_property(badge, "scale", Vector2{1, 1}, READY_BADGE_PULSE_SECONDS);
    card_animations_[badge->get_instance_id()].push_back(pulse);
    track_visible_card_animation(card, pulse);
}

void MainScreen::track_visible_card_animation(Control* card, const TweenRef& animation) {
    if (!card || !animation) return;
    auto* watcher = card->get_node_as<VisibleOnScreenNotifier>("AnimationVisibility");
    if (!watcher) {
        auto made = std::make_unique<VisibleOnScreenNotifier>();
        made->set_name("AnimationVisibility");
        // Its rectangle is set from the card's bounds here, never by the map's resizing.
        made->set_meta("main_map_skip_authored_scale", true);
        Rect2 bounds = card->get_meta("visible_bounds").as_rect2(Rect2({0, 0}, card->get_size()));
        float grow = std::max(bounds.size.x, bounds.size.y) * 0.5f;
        made->rect = bounds.grow(grow);
        watcher = card->add_child(std::move(made));
        auto weak_watcher = watcher->weak_ref<VisibleOnScreenNotifier>();
        watcher->screen_exited.connect([this, weak_watcher] {
            if (VisibleOnScreenNotifier* w = weak_watcher.get())
                for (auto& t : card_animations_for(w->get_parent())) t->pause();
        });
        watcher->screen_entered.connect([this, weak_watcher] {
            if (VisibleOnScreenNotifier* w = weak_watcher.get())
                for (auto& t : card_animations_for(w->get_parent())) t->play();
        });
    }
    if (!watcher->is_on_screen() && watcher->is_node_ready()) animation->pause();
}

void MainScreen::sync_role_card_breakthrough_particles_layout(Control* card) {
    if (!card) return;
    if (Node* spin = card->get_node("CharacterPreview/BreakthroughSpinParticles"))
        spin->get_parent()->remove_child(spin).reset();
    if (auto* light = card->get_node_as<Control>("CharacterPreview/BreakthroughReadyEffect"))
        light->pivot_offset = light->get_size() * 0.5f;
}

void MainScreen::relay_role_card_effects(Control* card) {
    if (!card) return;
    sync_role_card_breakthrough_particles_layout(card);
    if (auto* badge = card->get_node_as<Control>("MainBreakthroughReadyBadge"))
        sync_main_role_ready_badge(card, badge->is_visible());
    if (auto* watcher = card->get_node_as<VisibleOnScreenNotifier>("AnimationVisibility")) {
        Rect2 bounds = card->get_meta("visible_bounds").as_rect2(Rect2({0, 0}, card->get_size()));
        watcher->rect = bounds.grow(std::max(bounds.size.x, bounds.size.y) * 0.5f);
    }
}

void MainScreen::refresh_main_map_role_card_text_antialiasing() {
    for (auto it = role_cards_.begin(); it != role_cards_.end();) {
        Control* card = it->second.get();
        if (!card) {
            it = role_cards_.erase(it);
            continue;
        }
        ui::apply_main_map_role_card_text_antialiasing(card);
        relay_role_card_effects(card);
        ++it;
    }
}

std::vector<TweenRef> MainScreen::card_animations_for(Node* card) {
    std::vector<TweenRef> out;
    if (!card) return out;
    for (const char* path :
         {"CharacterPreview/BreakthroughReadyEffect", "MainBreakthroughReadyBadge"})
        if (Node* n = card->get_node(path)) {
            auto it = card_animations_.find(n->get_instance_id());
            if (it != card_animations_.end())
                for (auto& t : it->second)
                    if (t && t->is_valid()) out.push_back(t);
        }
    return out;
}

void MainScreen::refresh_role_cards() {
    for (const Value& v : sect::get_roster(host_.roster())) {
        Dict p = v.as_dict();
        if (!p.get_bool("vacant")) refresh_role_card(p, true);
    }
}

void MainScreen::show_main_role_upgrade(Control* card) {
    if (!card || !main_time_ui_visible() || card->get_node("MainRoleUpgrade")) return;
    Rect2 bounds = card->get_meta("visible_bounds").as_rect2(Rect2({0, 0}, card->get_size()));
    LevelUpFrame f = level_up_frame(bounds, 0);
    auto pic = std::make_unique<TextureRect>();
    pic->set_name("MainRoleUpgrade");
    pic->ignore_texture_size = true;
    pic->stretch_mode = StretchMode::KeepAspectCentered;
    pic->set_texture_path(LEVEL_UP_IMAGE);
    pic->mouse_filter = MouseFilter::Ignore;
    pic->set_rect(f.rect);
    pic->set_z_index(LEVEL_UP_LAYER);
    pic->modulate.a = 0;
    Control* node = card->add_child(std::move(pic));
    level_ups_.push_back({node->weak_ref<Control>(), bounds, 0});
}

void MainScreen::update_level_up_effects(double delta) {
    for (size_t i = level_ups_.size(); i-- > 0;) {
        LevelUpEffect& e = level_ups_[i];
        Control* node = e.node.get();
        if (!node) {
            level_ups_.erase(level_ups_.begin() + static_cast<long>(i));
            continue;
        }
        e.t += delta;
        LevelUpFrame f = level_up_frame(e.bounds, e.t);
        node->set_rect(f.rect);
        node->modulate.a = f.alpha;
        if (f.done) {
            node->queue_free();
            level_ups_.erase(level_ups_.begin() + static_cast<long>(i));
        }
    }
}

void MainScreen::reposition_map_layer() {
    Control* layer = map_layer_.get();
    if (!layer) return;
    Vector2 area = map_area_.valid() ? map_area_->get_position() : Vector2{};
    // However far it is dragged, part of the chart stays in view.
    if (!chart_.cards.empty()) {
        Rect2 content(chart_.cards.front().slot, ui::ROLE_CARD_SIZE);
        for (const sect::ChartCard& c : chart_.cards)
            content = content.merge(Rect2(c.slot, ui::ROLE_CARD_SIZE));
        offset_ = clamp_map_offset(offset_, content, zoom_);
    }
    layer->set_position(map_layer_position(MAIN_SCENE_RECT_DEFAULT, offset_, area));
    layer->set_scale({static_cast<float>(zoom_), static_cast<float>(zoom_)});
}

void MainScreen::set_map_zoom(double zoom) {
    zoom_ = clamp_map_zoom(zoom);
    reposition_map_layer();
    update_zoom_controls();
}

void MainScreen::set_map_offset(Vector2 offset) {
    offset_ = offset;
    reposition_map_layer();
}

void MainScreen::focus_map_point(Vector2 p) {
    offset_ = focus_map_offset(p, zoom_);
    reposition_map_layer();
}

void MainScreen::animate_focus_on_person_card(const Dict& person, double seconds,
                                              std::function<void()> done) {
    Control* card = role_card(person.get_int("registry_no", -1));
    Control* layer = map_layer_.get();
    if (!card || !layer) {
        if (done) done();
        return;
    }
    Vector2 target = focus_map_offset(ui::role_card_visible_center_position(card), zoom_);
    if (seconds <= 0.0) {
        set_map_offset(target);
        if (done) done();
        return;
    }
    Vector2 from = offset_;
    TweenRef tween = create_tween(layer);
    tween->set_pause_mode(TweenPauseMode::Process);
    tween
        ->tween_method([this, from, target](float t) { set_map_offset(from.lerp(target, t)); },
                       0.0f, 1.0f, seconds)
        .set_trans(Transition::Sine)
        .set_ease(Ease::InOut);
    tween->tween_callback([done] {
        if (done) done();
    });
}

void MainScreen::center_on_leader() {
    int64_t no = host_.roster().leader.get_int("registry_no", -1);
    Control* card = role_card(no);
    if (!card) return;
    focus_map_point(ui::role_card_visible_center_position(card));
}

// ---------------------------------------------------------------- time panel

void MainScreen::build_time_controls() {
    Control* area = map_area_.get();
    if (!area) return;
    Control* panel = main_screen_control("MapArea/TimePanel");
    auto find = [&](const char* name) -> Node* {
        if (Node* n = main_screen_node(std::string("MapArea/TimePanel/") + name)) return n;
        return main_screen_node(std::string("MapArea/") + name);
    };
    Label* date = dynamic_cast<Label*>(find("TimeDateLabel"));
    auto* status = to_control(find("TimeStatusButton"));
    auto* play = dynamic_cast<BaseButton*>(find("TimePlayPauseButton"));
    if (!panel && !date && !play) {
        auto made = std::make_unique<Control>("TimePanel");
        panel = area->add_child(std::move(made));
        auto frame = ui::make_main_texture_rect("main_time_panel", {0, 0}, MAIN_TIME_FRAME_SIZE);
        frame->set_name("TimeFrame");
        panel->add_child(std::move(frame));
        auto l = label("", TIME_DATE_FONT_SIZE);
        l->set_name("TimeDateLabel");
        date = panel->add_child(std::move(l));
        auto b = std::make_unique<Button>();
        b->set_name("TimePlayPauseButton");
        play = panel->add_child(std::move(b));
    }
    if (panel) {
        panel->set_rect(Rect2(MAIN_TIME_PANEL_POSITION, MAIN_TIME_PANEL_SIZE));
        panel->set_z_index(MAIN_LAYER_STATIC_UI);
        panel->mouse_filter = MouseFilter::Ignore;
        if (auto* frame = child_as<TextureRect>(panel, "TimeFrame")) {
            frame->set_rect(Rect2({0, 0}, MAIN_TIME_FRAME_SIZE));
            ui::apply_scene_texture_rect(frame, "main_time_panel");
            frame->ignore_texture_size = true;
            frame->stretch_mode = StretchMode::KeepAspectCentered;
        }
    }
    if (date) {
        Rect2 r = TIME_DATE_LABEL_RECT;
        if (date->get_parent() != panel) r.position += MAIN_TIME_PANEL_POSITION;
        date->set_rect(r);
        date->horizontal_alignment = HAlign::Center;
        date->vertical_alignment = VAlign::Center;
        ui::style_scene_label(date, TIME_DATE_FONT_SIZE, hex("#4a2e16"), hex("#4a2e16"), 0);
        date_label_ = date->weak_ref<Label>();
    }
    if (status) {
        status->hide();
        status->mouse_filter = MouseFilter::Ignore;
    }
    if (play) {
        Rect2 r = TIME_PLAY_PAUSE_RECT;
        if (play->get_parent() != panel) r.position += MAIN_TIME_PANEL_POSITION;
        play->set_rect(r);
        play->set_custom_minimum_size(r.size);
        play->mouse_filter = MouseFilter::Stop;
        if (auto* b = dynamic_cast<Button*>(play)) b->set_text("");
        if (!play->has_meta("time_toggle_connected")) {
            play->set_meta("time_toggle_connected", true);
            play->pressed.connect([this] {
                host_.toggle_time_pause();
                refresh_time_controls();
            });
        }
        play_pause_ = play->weak_ref<BaseButton>();
    }
    shown_pause_state_ = -1;
    refresh_time_controls();
}

void MainScreen::refresh_time_controls() {
    if (Label* d = date_label_.get()) {
        d->set_text(time_date_text(host_.state()));
        // Paused time says so over the date bar, also when a restart keeps the pause.
        if (Control* parent = to_control(d->get_parent())) {
            auto* note = dynamic_cast<Label*>(parent->get_node("TimePausedLabel"));
            if (!note) {
                auto made = label("时间已暂停", 22);
                made->set_name("TimePausedLabel");
                made->set_rect(Rect2(d->get_position() - Vector2{0, 38}, {d->get_size().x, 34}));
                made->mouse_filter = MouseFilter::Ignore;
                ui::style_scene_label(made.get(), 22, hex("#fff4c8"), hex("#1a1008"), 4);
                note = parent->add_child(std::move(made));
            }
            note->set_visible(host_.is_time_paused());
        }
    }
    BaseButton* play = play_pause_.get();
    if (!play) return;
    int paused = host_.is_time_paused() ? 1 : 0;
    if (paused == shown_pause_state_) return;
    shown_pause_state_ = paused;
    const char* key = play_pause_style(paused != 0);
    play->set_meta("ui_texture_key", key);
    if (auto* b = dynamic_cast<Button*>(play)) {
        StyleBoxRef style = ui::make_ui_style(key, 0);
        for (const char* state : {"normal", "hover", "pressed"})
            b->add_theme_stylebox_override(state, style);
    } else if (auto* t = dynamic_cast<TextureButton*>(play)) {
        ui::apply_scene_texture_button(t, key);
    }
}

bool MainScreen::main_time_ui_visible() const {
    TimeUiVisibility v;
    v.mode_main = host_.view() == MainView::MAIN;
    v.dialog_pause_depth = const_cast<MainScreen*>(this)->dialog_depth();
    v.xunyuan_animation_running = host_.xunyuan_animation_running();
    v.xunyuan_entry_pause_active = host_.xunyuan_entry_pause_active();
    v.recruit_transition_running = host_.recruit_transition_running();
    Control* root = root_.get();
    v.main_screen_visible = root && root->is_visible_in_tree();
    return main_screen::main_time_ui_visible(v);
}

void MainScreen::queue_annual_bulletin(int64_t stipend_paid) {
    Dict& state = host_.state();
    main_screen::queue_annual_bulletin(state, stipend_paid,
                                       host_.sect_host().pending_yearly_stipend_shortfall());
}

void MainScreen::update_annual_bulletin_scroll(double delta) {
    Dict& state = host_.state();
    Array queue = state.get_array("annual_bulletins");
    if (!bulletin_.valid() && !queue.empty()) {
        Control* frame = main_screen_control("SectNameFrame");
        Node* host_node = host_.host_node();
        if (!frame || !host_node) return;
        Vector2 tex;
        Rect2 used;
        if (auto* t = dynamic_cast<TextureRect*>(frame); t && t->texture) {
            tex = t->texture->size();
            used = ui::texture_used_rect(t->texture);
        }
        Rect2 rect = main_annual_bulletin_rect(frame->get_global_rect(), tex, used);
        std::vector<Rect2> buttons;
        for (const SideShortcut& s : side_shortcuts())
            if (Control* b = main_screen_control(s.node); b && b->is_visible_in_tree())
                buttons.push_back(b->get_global_rect());
        for (const char* name : {"ZoomBar", "ZoomLabel", "ZoomPlusButton", "ZoomMinusButton"})
            if (Control* b = main_screen_control(name); b && b->is_visible_in_tree())
                buttons.push_back(b->get_global_rect());
        rect = bulletin_clear_of_buttons(rect, buttons);
        auto strip = std::make_unique<TextureRect>();
        strip->set_name("AnnualBulletin");
        strip->set_texture_path(BULLETIN_BACKGROUND);
        strip->stretch_mode = StretchMode::Scale;  // the strip may be narrowed between controls
        strip->ignore_texture_size = true;
        strip->set_rect(rect);
        strip->mouse_filter = MouseFilter::Ignore;
        strip->set_z_index(MAIN_LAYER_STATIC_UI);
        strip->set_meta("persistent_layout_canvas", true);
        auto clip = std::make_unique<Control>("Clip");
        clip->set_rect(Rect2(BULLETIN_CLIP_INSET_X, BULLETIN_CLIP_INSET_Y,
                             rect.size.x - 2 * BULLETIN_CLIP_INSET_X,
                             rect.size.y - 2 * BULLETIN_CLIP_INSET_Y));
        clip->clip_contents = true;
        clip->mouse_filter = MouseFilter::Ignore;
        auto line = label(queue.get_string(0), BULLETIN_FONT_SIZE, HAlign::Left);
        ui::style_scene_label(line.get(), BULLETIN_FONT_SIZE, hex(BULLETIN_TEXT_COLOR),
                              hex(BULLETIN_TEXT_COLOR), 0);
        bulletin_scroll_.configure(text_width(queue.get_string(0), line->text_style()),
                                   clip->get_size().x);
        line->set_rect(
            Rect2(bulletin_scroll_.x, 0, bulletin_scroll_.line_width, clip->get_size().y));
        bulletin_label_ = clip->add_child(std::move(line))->weak_ref<Label>();
        strip->add_child(std::move(clip));
        bulletin_ = host_node->add_child(std::move(strip))->weak_ref<Control>();
    }
    Control* strip = bulletin_.get();
    if (!strip) return;
    strip->set_visible(host_.view() == MainView::MAIN);
    bulletin_scroll_.advance(delta);
    if (Label* l = bulletin_label_.get()) l->set_position({bulletin_scroll_.x, 0});
    if (bulletin_scroll_.finished) {
        strip->queue_free();
        bulletin_.reset();
        if (!queue.empty()) queue.erase_at(0);
    }
}

void MainScreen::set_floating_gains(ui::FloatingGains* gains) {
    floating_gains_ = gains;
    remember_resource_float_positions();
}

void MainScreen::remember_resource_float_positions() {
    if (!floating_gains_) return;
    for (const auto& slot : resource_slots())
        floating_gains_->resource_float_positions[slot.key] = slot.float_position;
}

void MainScreen::update_continuous_time_ui(double delta) {
    update_annual_bulletin_scroll(delta);
    bool visible = main_time_ui_visible();
    if (!visible) {
        for (auto& e : level_ups_)
            if (Control* n = e.node.get()) n->queue_free();
        level_ups_.clear();
        if (floating_gains_) floating_gains_->clear_active();
        host_.sect_host().pending_monthly_point_gains().clear();
        return;
    }
    update_level_up_effects(delta);
    if (monthly_ui_dirty_) {
        monthly_ui_dirty_ = false;
        refresh_resource_hud(false);
        refresh_time_controls();
        role_refresh_queue_.clear();
        power_queue_.clear();
        for (const Value& v : sect::get_roster(host_.roster())) {
            role_refresh_queue_.push_back(v.as_dict());
            power_queue_.push_back(v.as_dict());
        }
        power_cursor_ = 0;
        power_total_ = 0;
    }
    advance_monthly_power_refresh();
    auto began = std::chrono::steady_clock::now();
    for (int i = 0; i < UPKEEP_CARDS_PER_FRAME && !role_refresh_queue_.empty(); ++i) {
        Dict p = role_refresh_queue_.front();
        role_refresh_queue_.pop_front();
        refresh_role_card(p, false);
        if (std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                  began)
                .count() >= UPKEEP_CARD_BUDGET_US)
            break;
    }
    // At most six gains start per frame; the rest wait in the list for the next frames.
    Array& pending = host_.sect_host().pending_monthly_point_gains();
    if (floating_gains_ && !pending.empty())
        floating_gains_->show_pending_monthly_gain_floaters(pending);
    else
        pending.clear();
    if (role_refresh_queue_.empty()) {
        std::vector<int64_t> entries = pending_upgrades_.entries();
        for (int64_t no : entries) {
            if (Control* card = role_card(no)) {
                show_main_role_upgrade(card);
                pending_upgrades_.erase(no);
            }
        }
    }
    if (sect::death_notice_opening(host_)) return;
    Dict& shortfall = host_.sect_host().pending_yearly_stipend_shortfall();
    if (!shortfall.empty() && !shortfall.get_bool("prompted")) {
        host_.open_yearly_stipend_shortfall_dialog();  // before any death notice
        return;
    }
    sect::open_next_lifespan_death_notice(host_, *this);
}

void MainScreen::advance_frame(double delta) {
    bool active = main_time_ui_visible();
    advance_chatter(delta);
    Vector2 centre = power_rest_position_;
    if (Label* l = power_label_.get()) centre = power_rest_position_ + l->get_size() * 0.5f;
    PowerMotionFrame f = power_.advance(delta, active && power_label_.valid(), centre);
    Label* l = power_label_.get();
    if (!l) return;
    if (f.rolling) {
        Control* badge = power_badge_.get();
        if (!badge && l->get_parent()) {
            auto made = std::make_unique<TextureRect>();
            made->set_name("BattlePowerChangeBadge");
            made->ignore_texture_size = true;
            made->set_texture_path(POWER_BADGE_TEXTURE);
            made->set_size(POWER_BADGE_SIZE);
            made->mouse_filter = MouseFilter::Ignore;
            made->set_z_index(l->get_z_index() + 1);
            auto amount = label("", 28);
            amount->set_name("Amount");
            amount->set_rect(Rect2({0, 0}, POWER_BADGE_SIZE));
            made->add_child(std::move(amount));
            badge = l->get_parent()->add_child(std::move(made));
            power_badge_ = badge->weak_ref<Control>();
        }
        if (badge) {
            badge->set_position(f.badge_position);
            badge->modulate.a = f.badge_alpha;
            if (auto* amount = badge->get_node_as<Label>("Amount")) {
                amount->set_text(f.amount_text);
                amount->add_theme_color_override("font_color",
                                                 hex(f.rise ? POWER_RISE_COLOR : POWER_FALL_COLOR));
            }
        }
        l->set_rotation_degrees(f.shake_degrees);
    } else if (Control* badge = power_badge_.get()) {
        badge->queue_free();
        power_badge_.reset();
        l->set_rotation(0);
    }
    l->set_text(NumberFormatter::compact(f.displayed));
}

// ---------------------------------------------------------------- chatter

void MainScreen::clear_bubbles() {
    for (auto& b : bubbles_)
        if (Control* n = b.node.get()) n->queue_free();
    bubbles_.clear();
}

void MainScreen::reset_chatter() {
    clear_bubbles();
    chatter_.reset();
}

size_t MainScreen::bubble_count() const {
    size_t n = 0;
    for (const auto& b : bubbles_)
        if (b.node.valid()) ++n;
    return n;
}

bool MainScreen::speaker_visible(int64_t registry_no) const {
    Control* card = role_card(registry_no);
    if (!card || !card->is_visible_in_tree()) return false;
    Vector2 head = default_head_position(card->get_size());
    if (auto* anchor = card->get_node_as<Control>("SpeechAnchor")) head = anchor->get_position();
    Control* root = root_.get();
    Vector2 design = card->to_global(head);
    if (root) design = root->to_local(design);
    return head_in_map_band(design);
}

Rect2 MainScreen::bubble_rect(int64_t registry_no) const {
    Control* card = role_card(registry_no);
    if (!card) return Rect2();
    Vector2 head = default_head_position(card->get_size());
    Rect2 local = bubble_local_rect(head);
    Vector2 a = card->to_global(local.position), b = card->to_global(local.end());
    return Rect2(a, b - a);
}

Control* MainScreen::show_chatter_for_person(const Dict& person) {
    if (bubble_count() >= static_cast<size_t>(CHATTER_MAX_ACTIVE) || !main_time_ui_visible())
        return nullptr;
    int64_t no = person.get_int("registry_no", -1);
    if (no < 0 || person.get_bool("vacant") || person.get_bool("deceased")) return nullptr;
    for (const auto& b : bubbles_)
        if (b.registry_no == no && b.node.valid()) return nullptr;
    if (!speaker_visible(no)) return nullptr;
    std::vector<Rect2> active;
    for (const auto& b : bubbles_)
        if (b.node.valid()) active.push_back(bubble_rect(b.registry_no));
    Rect2 mine = bubble_rect(no);
    if (bubble_overlaps(mine, active)) return nullptr;
    // A bubble never covers the right-hand shortcut column.
    if (Control* root = host_.root_layer();
        root && mine.end().x > root->to_global({MAIN_RIGHT_SHORTCUT_X - 6.0f, 0}).x)
        return nullptr;
    std::string gender = person.get_string("gender", "男");
    std::string line =
        chatter_.pick_line(people::chatter_lines_for_gender(gender == "女" ? "女" : "男"));
    if (line.empty()) return nullptr;
    Control* card = role_card(no);
    std::unique_ptr<Control> bubble;
    LayoutResult scene = instance_layout("scenes/character_speech_bubble");
    if (scene.ok && scene.root && scene.root->as_control()) {
        bubble.reset(static_cast<Control*>(scene.root.release()));
    } else {
        bubble = std::make_unique<Control>();
        bubble->set_size(BUBBLE_NATIVE_SIZE);
        auto back = ui::make_main_texture_rect("notice_panel", {}, BUBBLE_NATIVE_SIZE);
        back->set_name("Background");
        bubble->add_child(std::move(back));
        auto text = label("", 22);
        text->set_name("Text");
        text->set_rect(Rect2(16, 12, 214, 96));
        bubble->add_child(std::move(text));
    }
    bubble->set_name("Speech_" + std::to_string(no));
    bubble->mouse_filter = MouseFilter::Ignore;
    bubble->set_position(default_head_position(card->get_size()) - BUBBLE_TAIL_TIP);
    bubble->pivot_offset = BUBBLE_TAIL_TIP;
    bubble->z_as_relative = false;
    bubble->set_z_index(BUBBLE_LAYER);
    bubble->set_meta("main_map_skip_authored_scale", true);
    if (auto* text = bubble->get_node_as<Label>("Text"))
        text->set_text(people::wrap_chatter_line(line));
    float s0 = bubble_pop_scale(0);
    bubble->set_scale({s0, s0});
    Control* raw = card->add_child(std::move(bubble));
    bubbles_.push_back({no, raw->weak_ref<Control>(), 0});
    chatter_.set_last_speaker(no);
    return raw;
}

void MainScreen::advance_chatter(double delta) {
    if (!main_time_ui_visible()) {
        clear_bubbles();
        return;
    }
    for (size_t i = bubbles_.size(); i-- > 0;) {
        Bubble& b = bubbles_[i];
        Control* n = b.node.get();
        Control* card = role_card(b.registry_no);
        if (!n || !card || n->get_parent() != card) {
            if (n) n->queue_free();
            bubbles_.erase(bubbles_.begin() + static_cast<long>(i));
            continue;
        }
        b.elapsed += std::max(0.0, delta);
        float s = bubble_pop_scale(b.elapsed);
        n->set_scale({s, s});
        if (b.elapsed >= BUBBLE_LIFETIME) {
            n->queue_free();
            bubbles_.erase(bubbles_.begin() + static_cast<long>(i));
        }
    }
    if (!chatter_.tick(delta)) return;
    std::vector<int64_t> candidates;
    std::unordered_map<int64_t, Dict> people;
    for (const Value& v : sect::get_roster(host_.roster())) {
        Dict p = v.as_dict();
        int64_t no = p.get_int("registry_no", -1);
        if (p.empty() || p.get_bool("vacant") || p.get_bool("deceased") || !speaker_visible(no))
            continue;
        bool busy = false;
        for (const auto& b : bubbles_) busy = busy || (b.registry_no == no && b.node.valid());
        if (busy) continue;
        candidates.push_back(no);
        people[no] = p;
    }
    int64_t pick = chatter_.pick_speaker(candidates);
    if (pick >= 0) show_chatter_for_person(people[pick]);
}

// ---------------------------------------------------------------- zoom rail and tabs

void MainScreen::build_view_controls() {
    Control* root = root_.get();
    if (!root) return;
    struct Part {
        const char* name;
        const char* key;
        Rect2 rect;
    } parts[] = {{"ZoomBar", "main_zoom_bar", ZOOM_BAR_RECT},
                 {"ZoomPlusButton", "main_zoom_plus", ZOOM_PLUS_RECT},
                 {"ZoomMinusButton", "main_zoom_minus", ZOOM_MINUS_RECT},
                 {"ZoomHandle", "main_zoom_handle", Rect2(ZOOM_HANDLE_X, 305, 41, 41)}};
    for (const Part& p : parts) {
        Control* c = main_screen_control(p.name);
        if (!c && !screen_.valid()) {
            std::unique_ptr<Control> made;
            if (std::string_view(p.name) == "ZoomBar")
                made = ui::make_main_texture_rect(p.key, {}, p.rect.size);
            else
                made = ui::make_main_texture_button(p.key, {}, p.rect.size);
            made->set_name(p.name);
            c = root->add_child(std::move(made));
        }
        if (!c) continue;
        c->set_rect(p.rect);
        if (auto* rect = dynamic_cast<TextureRect*>(c); rect && !rect->texture)
            ui::apply_scene_texture_rect(rect, p.key);
        else if (auto* button = dynamic_cast<TextureButton*>(c); button && !button->texture_normal)
            ui::apply_scene_texture_button(button, p.key);
    }
    Label* zoom_label = dynamic_cast<Label*>(main_screen_node("ZoomLabel"));
    if (!zoom_label && !screen_.valid()) {
        auto made = label("", ZOOM_LABEL_FONT_SIZE);
        made->set_name("ZoomLabel");
        zoom_label = root->add_child(std::move(made));
    }
    if (zoom_label) {
        zoom_label->set_rect(ZOOM_LABEL_RECT);
        ui::style_scene_label(zoom_label, ZOOM_LABEL_FONT_SIZE, hex("#fff3d0"), hex("#1f3b29"), 3);
        zoom_label->horizontal_alignment = HAlign::Center;
        zoom_label_ = zoom_label->weak_ref<Label>();
    }
    if (auto* handle = main_screen_control("ZoomHandle"))
        zoom_handle_ = handle->weak_ref<Control>();
    if (auto* plus = dynamic_cast<BaseButton*>(main_screen_node("ZoomPlusButton")))
        wire(plus, [this] { set_map_zoom(zoom_ + ZOOM_STEP); });
    if (auto* minus = dynamic_cast<BaseButton*>(main_screen_node("ZoomMinusButton")))
        wire(minus, [this] { set_map_zoom(zoom_ - ZOOM_STEP); });
    update_zoom_controls();
}

void MainScreen::update_zoom_controls() {
    if (Label* l = zoom_label_.get()) l->set_text(zoom_percent_text(zoom_));
    if (Control* h = zoom_handle_.get()) h->set_position({ZOOM_HANDLE_X, zoom_handle_top(zoom_)});
}

void MainScreen::build_bottom_tabs() {
    Control* root = root_.get();
    if (!root) return;
    Control* tabs = main_screen_control("BottomTabs");
    Vector2 origin{};
    if (!tabs && !screen_.valid()) {
        auto frame = ui::make_main_texture_rect("main_bottom_frame", MAIN_BOTTOM_FRAME_POSITION,
                                                MAIN_BOTTOM_FRAME_SIZE);
        frame->set_name("BottomFrame");
        root->add_child(std::move(frame));
        origin = MAIN_BOTTOM_TABS_POSITION;
    } else if (auto* frame = dynamic_cast<TextureRect*>(main_screen_node("BottomFrame"))) {
        ui::apply_native_scene_texture_rect(frame, "main_bottom_frame", MAIN_BOTTOM_FRAME_POSITION,
                                            MAIN_BOTTOM_FRAME_SIZE);
    }
    for (const BottomTab& tab : bottom_tabs()) {
        auto* button = dynamic_cast<TextureButton*>(tabs ? tabs->get_node(tab.node) : nullptr);
        if (!button && !tabs) {
            auto made =
                ui::make_main_texture_button(tab.texture_key, origin + tab.position, tab.size);
            made->set_name(tab.node);
            button = root->add_child(std::move(made));
        } else if (button) {
            ui::apply_native_scene_texture_button(button, tab.texture_key, tab.position, tab.size);
            button->set_scale({1, 1});
        }
        if (!button) continue;
        std::string node = tab.node;
        std::string feature = tab.feature;
        wire(button, [this, node, feature] {
            if (node == "XunyuanButton") {
                host_.play_xunyuan_sequence();
                return;
            }
            if (!host_.feature_entry_allowed(feature)) return;
            if (node == "SectButton")
                show_sect_home_screen();
            else
                host_.open_feature(feature);
        });
        // The sect home and the encounter sequence are the main screen's own.
        if (node != "SectButton" && node != "XunyuanButton")
            show_feature_built(button, host_.feature_opens(feature));
    }
}

void MainScreen::build_side_shortcuts() {
    Control* parent = screen_.valid() ? screen_.get() : root_.get();
    if (!parent) return;
    for (const char* name :
         {"SpiritVeinShortcutButton", "YunyouShortcutButton", "FormationShortcutButton",
          "BatchBreakthroughShortcutButton", "TianjiButton", "DaoyouGiftsButton"}) {
        const SideShortcut* s = find_side_shortcut(name);
        if (!s) continue;
        auto* button = dynamic_cast<TextureButton*>(main_screen_node(name));
        if (!button && !screen_.valid()) continue;  // generated screens carry only their own
        if (!button) {
            auto made = std::make_unique<TextureButton>();
            made->set_name(name);
            button = parent->add_child(std::move(made));
        }
        std::string key = s->texture_key;
        if (key.find('/') != std::string::npos) {
            button->set_texture_paths(key);
            button->ignore_texture_size = true;
            button->stretch_mode = StretchMode::KeepAspectCentered;
            button->set_rect(Rect2(s->position, s->size));
            button->set_z_index(MAIN_LAYER_TOP_COVER + 1);
        } else {
            ui::apply_sized_scene_texture_button(button, key, s->position, s->size);
        }
        button->tooltip_text = s->tooltip;
        button->focus_mode = FocusMode::None;
        std::string feature = s->feature;
        wire(button, [this, feature] {
            if (!host_.feature_entry_allowed(feature)) return;
            host_.open_feature(feature);
        });
        show_feature_built(button, host_.feature_opens(feature));
    }
}

void MainScreen::apply_main_screen_layering() {
    Control* screen = screen_.get();
    if (!screen) return;
    set_layer(screen, MAIN_LAYER_MAP);
    set_layer(main_screen_control("MapArea"), MAIN_LAYER_MAP);
    if (Control* a = main_screen_control("MapArea")) a->mouse_filter = MouseFilter::Ignore;
    set_layer(connector_layer_.get(), MAIN_LAYER_CONNECTORS);
    struct Row {
        const char* path;
        int layer;
        int input;
    } rows[] = {{"MapArea/TimePanel", 30, PASSES},
                {"MapArea/TimePanel/TimeFrame", 30, PASSES},
                {"MapArea/TimePanel/TimeDateLabel", 31, PASSES},
                {"MapArea/TimePanel/TimeStatusButton", 32, PASSES},
                {"MapArea/TimePanel/TimePlayPauseButton", 32, STOPS},
                {"ZoomBar", 30, PASSES},
                {"ZoomProgress", 30, PASSES},
                {"ZoomLabel", 31, PASSES},
                {"ZoomHandle", 32, STOPS},
                {"ZoomPlusButton", 32, STOPS},
                {"ZoomMinusButton", 32, STOPS},
                {"SectNameFrame", 30, PASSES},
                {"SectLabel", 31, PASSES},
                {"EditNameButton", 32, STOPS},
                {"SettingsButton", 32, STOPS},
                {"WelfareButton", 32, STOPS},
                {"SignInButton", 32, STOPS},
                {"ImmortalBlessingButton", 32, STOPS},
                {"RelicCollectionButton", 32, STOPS},
                {"YunyouTreasureButton", 32, STOPS},
                {"TaskShortcutButton", 32, STOPS},
                {"FormationShortcutButton", 32, STOPS},
                {"BatchBreakthroughShortcutButton", 32, STOPS},
                {"SpiritVeinShortcutButton", 32, STOPS},
                {"YunyouShortcutButton", 32, STOPS},
                {"BottomFrame", 70, PASSES},
                {"BottomTabs", 71, PASSES},
                {"BottomTabs/XunyuanButtonEffect", 0, PASSES},
                {"BottomTabs/SectButton", 72, STOPS},
                {"BottomTabs/WarehouseButton", 72, STOPS},
                {"BottomTabs/XunyuanButton", 72, STOPS},
                {"BottomTabs/TrainButton", 72, STOPS},
                {"BottomTabs/FightButton", 72, STOPS},
                {"TopFrame", 80, PASSES},
                {"RankButton", 81, STOPS},
                {"RankTitle", 82, PASSES},
                {"StarLayer", 82, PASSES},
                {"Resources", 83, PASSES},
                {"BattlePowerFrame", 81, PASSES},
                {"BattlePowerValue", 82, PASSES}};
    for (const Row& r : rows) set_layer(main_screen_control(r.path), r.layer, r.input);
    // Children inside a group draw relative to it.
    if (Control* tabs = main_screen_control("BottomTabs"))
        for (const auto& child : tabs->children())
            if (Control* c = child->as_control(); c && c->get_z_index() >= 70)
                c->z_as_relative = false;
    if (Control* panel = main_screen_control("MapArea/TimePanel"))
        for (const auto& child : panel->children())
            if (Control* c = child->as_control()) c->z_as_relative = false;
    for (const char* name : {"MapArea",
                             "ZoomBar",
                             "ZoomProgress",
                             "ZoomLabel",
                             "ZoomHandle",
                             "ZoomPlusButton",
                             "ZoomMinusButton",
                             "SectNameFrame",
                             "SectLabel",
                             "EditNameButton",
                             "SettingsButton",
                             "WelfareButton",
                             "SignInButton",
                             "ImmortalBlessingButton",
                             "RelicCollectionButton",
                             "YunyouTreasureButton",
                             "TaskShortcutButton",
                             "FormationShortcutButton",
                             "BatchBreakthroughShortcutButton",
                             "SpiritVeinShortcutButton",
                             "YunyouShortcutButton",
                             "BottomFrame",
                             "BottomTabs",
                             "TopFrame",
                             "RankButton",
                             "RankTitle",
                             "StarLayer",
                             "Resources",
                             "BattlePowerFrame",
                             "BattlePowerValue"}) {
        Node* n = screen->get_node(name);
        if (n && n->get_parent() == screen) screen->move_child(n, -1);
    }
}

void MainScreen::apply_sect_home_layering() {
    Control* screen = screen_.get();
    if (!screen) return;
    set_layer(screen, 0, PASSES);
    set_layer(main_screen_control("Background"), 0, PASSES);
    set_layer(main_screen_control("CloudLayer"), 5, PASSES);
    set_layer(main_screen_control("Buildings"), 10, PASSES);
    for (const char* b :
         {"ZongmenHall", "CaveWorld", "SpiritProduct", "ForgePavilion", "AlchemyPavilion"}) {
        std::string base = std::string("Buildings/") + b;
        set_layer(main_screen_control(base), 10, PASSES);
        set_layer(main_screen_control(base + "/Glow"), 0, PASSES);
        set_layer(main_screen_control(base + "/BuildingButton"), 1, STOPS);
        set_layer(main_screen_control(base + "/ForgeFireAnimation"), 2);
        set_layer(main_screen_control(base + "/NamePlate"), 3, PASSES);
    }
    set_layer(main_screen_control("ReturnButton"), 72, STOPS);
    set_layer(main_screen_control("TopFrame"), 80, PASSES);
    set_layer(main_screen_control("RankButton"), 81, STOPS);
    set_layer(main_screen_control("RankTitle"), 82, PASSES);
    set_layer(main_screen_control("StarLayer"), 82, PASSES);
    set_layer(main_screen_control("Resources"), 83, PASSES);
    set_layer(main_screen_control("BattlePowerFrame"), 81, PASSES);
    set_layer(main_screen_control("BattlePowerValue"), 82, PASSES);
    for (const char* name : {"Buildings", "ReturnButton", "TopFrame", "RankButton", "RankTitle",
                             "StarLayer", "Resources", "BattlePowerFrame", "BattlePowerValue"}) {
        Node* n = screen->get_node(name);
        if (n && n->get_parent() == screen) screen->move_child(n, -1);
    }
}

// ---------------------------------------------------------------- input

DragAreaContext MainScreen::drag_context() const {
    DragAreaContext ctx;
    ctx.mode_main = host_.view() == MainView::MAIN;
    ctx.xunyuan_entry_pause = host_.xunyuan_entry_pause_active();
    ctx.dialog_pause_depth = const_cast<MainScreen*>(this)->dialog_depth();
    // The safe-area layout may move and scale the rail: recover its group transform.
    Control* bar = main_screen_control("ZoomBar");
    Control* root = root_.get();
    if (bar && root && bar->get_size().x > 0) {
        Vector2 a = root->to_local(bar->to_global({0, 0}));
        Vector2 b = root->to_local(bar->to_global(bar->get_size()));
        float scale = (b.x - a.x) / bar->get_size().x;
        if (scale > 0) {
            ctx.zoom_group_scale = {scale, scale};
            ctx.zoom_group_position = a - ZOOM_BAR_RECT.position * scale;
        }
    }
    return ctx;
}

bool MainScreen::handle_input(const InputEvent& raw) {
    DragAreaContext ctx = drag_context();
    // Pointer events in design coordinates of the screen root.
    InputEvent event = raw;
    if (Control* root = root_.get(); root && raw.is_pointer()) {
        event.position = root->to_local(raw.position);
        event.relative = root->to_local(raw.position + raw.relative) - event.position;
    }
    bool left_press = event.type == InputEventType::MouseButton &&
                      event.button == MOUSE_BUTTON_LEFT && event.pressed;
    bool left_release = event.type == InputEventType::MouseButton &&
                        event.button == MOUSE_BUTTON_LEFT && !event.pressed;
    bool taken = false;
    if (ctx.xunyuan_entry_pause) {
        drag_.cancel();
    } else if (!ctx.mode_main || ctx.dialog_pause_depth > 0) {
        zoom_handle_dragging_ = false;
    } else {
        // The rail first.
        Vector2 group = design_to_zoom_group(ctx, event.position);
        if (left_press && in_zoom_control_area(ctx, event.position) &&
            !zoom_step_button_hit(group)) {
            zoom_handle_dragging_ = true;
            drag_.cancel();
            set_map_zoom(zoom_from_rail_y(group.y));
            taken = true;
        } else if (left_release && zoom_handle_dragging_) {
            zoom_handle_dragging_ = false;
            drag_.cancel();
            taken = true;
        } else if (event.type == InputEventType::MouseMotion && zoom_handle_dragging_) {
            set_map_zoom(zoom_from_rail_y(group.y));
            drag_.cancel();
            taken = true;
        } else if (left_press && is_main_map_drag_area(ctx, event.position)) {
            drag_.press();  // not taken: the card under the finger still gets the press
        } else if (left_release && drag_.dragging) {
            flush_pending_map_drag();
            taken = drag_.release();
        } else if (event.type == InputEventType::MouseMotion && drag_.dragging) {
            taken = drag_.motion(event.relative);
        }
    }
    if (left_release) {
        drag_.dragging = false;
        zoom_handle_dragging_ = false;
    }
    return taken;
}

void MainScreen::flush_pending_map_drag() {
    Vector2 delta = drag_.flush();
    if (delta == Vector2{}) return;
    offset_ += delta;
    reposition_map_layer();
}

}  // namespace veltmar::main_screen
