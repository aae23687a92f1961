#include "shell/game_host.h"

#include "people/breakthrough_rules.h"

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <utility>

#include "engine/audio/audio_device.h"
#include "engine/line_edit.h"
#include "engine/scene_tree.h"
#include "engine/widgets.h"
#include "main_screen/main_screen.h"
#include "main_screen/map_zoom_rules.h"
#include "people/equipment_rules.h"
#include "people/people_services.h"
#include "platform/clock.h"
#include "platform/crypto.h"
#include "platform/file_system.h"
#include "platform/folders.h"
#include "platform/frame_budget.h"
#include "platform/process_memory.h"
#include "shell/automated_run_rules.h"
#include "shell/feature_unlock_service.h"
#include "shell/game_state_rules.h"
#include "shell/guide_service.h"
#include "shell/host_music.h"
#include "shell/run_game.h"
#include "shell/settings_dialog.h"
#include "shell/shell_services.h"
#include "shell/text_catalog.h"
#include "ui/button_feedback.h"
#include "ui/floating_gain.h"
#include "ui/modal_backdrop_service.h"
#include "ui/name_edit_dialog.h"
#include "ui/node_util.h"
#include "ui/notice_dialog.h"
#include "ui/responsive_game_layout.h"
#include "ui/settlement_launcher.h"
#include "ui/tip_box.h"
#include "ui/ui_sound_manager.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"
#include "ui/window_layout_service.h"

namespace veltmar::shell {

namespace {

constexpr float DESIGN_W = 750.0f;
constexpr float DESIGN_H = 1334.0f;

// The one draw of outside entropy: the root seed of a run that was given none. Every
// generator of the game starts from the host's seed or a stream derived from it.
uint64_t entropy_seed() {
    const std::string bytes = platform::secure_random_bytes(8);
    uint64_t seed = 0;
    for (unsigned char c : bytes) seed = (seed << 8) | c;
    return seed;
}

Label* make_label(Control* parent, const std::string& name, const std::string& text, int size,
                  Color colour, Rect2 rect, HAlign align = HAlign::Center) {
    auto* l = parent->create_named<Label>(name, text);
    l->add_theme_font_size_override("font_size", size);
    l->add_theme_color_override("font_color", colour);
    l->horizontal_alignment = align;
    l->vertical_alignment = VAlign::Center;
    l->set_rect(rect);
    return l;
}

Button* make_button(Control* parent, const std::string& name, const std::string& text, int size,
                    Rect2 rect) {
    auto* b = parent->create_named<Button>(name, text);
    b->add_theme_font_size_override("font_size", size);
    b->add_theme_color_override("font_color", Color::from_html("#fff4bd"));
    b->set_rect(rect);
    return b;
}

}  // namespace

GameHost::GameHost(GameOptions options)
    : Control("GameHost"), options_(std::move(options)), host_(std::make_unique<Host>()) {
    set_rect({{0, 0}, {DESIGN_W, DESIGN_H}});
    mouse_filter = MouseFilter::Ignore;
    host_->persistence.protected_save =
        std::make_unique<AuthenticatedSave>(platform::real_file_system());
    host_->small_tip_sink = [this](const std::string& text, const std::string& colour) {
        show_small_tip(text, colour);
    };
    dialogs_ = std::make_unique<ui::DialogStack>(*this);
    name_edit_opener = [this](const std::string& title, const std::string& current, int max,
                              std::function<void(const std::string&)> done) {
        ui::open_name_edit_dialog({*dialogs_, host_->rng, this}, title, current, max,
                                  std::move(done), Dict{{"type", "sect"}});
    };
    settlement_launcher_ = std::make_unique<ui::SettlementLauncher>(*this);
    floating_gains_ = std::make_unique<ui::FloatingGains>(*this);
    touch_camera_ = std::make_unique<ui::TouchCamera>(*this);
    main_screen_ = std::make_unique<main_screen::MainScreen>(*this);
    main_screen_->set_floating_gains(floating_gains_.get());
    host_->annual_bulletin_sink = [this](int64_t paid) {
        main_screen_->queue_annual_bulletin(paid);
    };
    host_->resource_hud_sink = [this] { refresh_resource_hud(); };
    audio_settings_ = std::make_unique<AudioSettings>(platform::real_file_system(),
                                                      platform::user_path(SETTINGS_FILE_NAME));
    for (const GameFeature* f : game_features())
        if (f->install) f->install(*this);
    set_process(true);
}

GameHost::~GameHost() {
    // A load still running finishes before the records it writes go.
    if (save_load_.is_started()) save_load_.join();
    host_->annual_bulletin_sink = nullptr;
    host_->resource_hud_sink = nullptr;
    // Settle the last background write before the records go.
    persistence_on_host_exit(*host_);
    if (audio_settings_) audio_settings_->flush_battle_camera_settings();
}

void GameHost::on_enter_tree() {
    Control::on_enter_tree();
    // Put first, so the camera sees every touch before any other hook; what it consumes goes
    // no further. The main map's drag and zoom rail come next, still ahead of the controls.
    if (!touch_hook_)
        touch_hook_ = get_tree()->gui().prepend_pre_gui_hook(
            [this](const InputEvent& e) {
                // A paused tree (the account gate's lock, a showing video) takes no map
                // gestures; the overlay above gets the touch.
                if (get_tree() && get_tree()->is_paused()) return false;
                if (save_load_pending()) return false;
                if (touch_camera_->handle(e)) return true;
                return main_screen_->handle_input(e);
            },
            life_token());
    // A change waiting for its save may yet be put back: the player's taps wait for it.
    get_tree()->gui().set_hold([this] { return background_saves_pending(*host_); });
}

void GameHost::on_exit_tree() {
    if (touch_hook_ && get_tree()) get_tree()->gui().remove_pre_gui_hook(touch_hook_);
    touch_hook_ = 0;
    if (get_tree()) get_tree()->gui().set_hold({});
    touch_camera_->reset();
    Control::on_exit_tree();
}

void GameHost::on_ready() {
    SceneTree* tree = get_tree();
    if (!ui::WindowLayoutService::of(tree)) ui::WindowLayoutService::install(*tree);
    ui::ModalBackdropService::install(*tree);
    // Buttons that services and effect layers add outside the screen's root are prepared too.
    ui::install_button_tree_hook(tree);
    install_sound();
    tree->back_requested.connect_bound(life_token(), [this] { handle_back_request(); });
    tree->app_paused.connect_bound(life_token(), [this] { on_app_paused(); });
    tree->app_resumed.connect_bound(life_token(), [this] { on_app_resumed(); });
    if (!started_) start_up();
}

void GameHost::on_process(double delta) {
    // The camera's half-second save timer runs whatever the game's own clock does.
    audio_settings_->update(delta);
    if (update_enabled_) update(delta);
}

// ---------------------------------------------------------------- start-up

bool GameHost::configure_test_save_sandbox() {
    if (host_->save_path != platform::user_path(SAVE_FILE_NAME)) return false;
    std::string script = find_sandbox_script(options_.args);
    if (script.empty()) return false;
    host_->save_path = sandbox_save_path(platform::user_dir(), script);
    host_->autosave_ready = false;
    return true;
}

void GameHost::start_up() {
    if (started_) return;
    started_ = true;
    Host& h = *host_;
    // The game font for labels, buttons and text fields everywhere.
    if (SceneTree* tree = get_tree()) tree->theme = ui::apply_game_font_theme();
    h.seed_generator(options_.seed ? *options_.seed : entropy_seed());
    people::seed_item_name_generator(h.stream_seed("item_names"));
    main_screen_->seed_streams(h.stream_seed("main_screen"));
    audio_settings_->load_audio_settings();
    h.save_path = platform::user_path(SAVE_FILE_NAME);
    for (const GameFeature* f : game_features()) {
        if (f->start_gate && !f->start_gate(*this, h.save_path)) {
            // Without access nothing is read and nothing runs; the gate shows why.
            update_enabled_ = false;
            set_process(false);
            start_up_end_ = StartUpEnd::GATED;
            return;
        }
    }
    const bool sandbox = configure_test_save_sandbox();
    // The tag covers the save's name within this folder, wherever the folder lies.
    if (h.persistence.protected_save)
        h.persistence.protected_save->set_user_root(platform::user_dir());

    if (sandbox && !options_.sandbox_reads_save) {
        h.has_loaded_save = false;
    } else if (options_.load_in_background && start_save_load()) {
        return;
    } else {
        h.has_loaded_save = load_game(h);
    }
    finish_start_up(false);
}

bool GameHost::start_save_load() {
    Host& h = *host_;
    // The key is fetched here: a device-bound key comes through the plug-ins, which the
    // main thread pumps.
    if (AuthenticatedSave* store = h.persistence.protected_save.get()) store->prepare(h.save_path);
    // What the load tells the screens waits for the main thread.
    auto defer = [this](std::function<void()> call) {
        deferred_sink_calls_.push_back(std::move(call));
    };
    auto tip_sink = std::move(h.small_tip_sink);
    auto bulletin_sink = std::move(h.annual_bulletin_sink);
    auto hud_sink = std::move(h.resource_hud_sink);
    h.small_tip_sink = [defer, tip_sink](const std::string& text, const std::string& colour) {
        if (tip_sink) defer([tip_sink, text, colour] { tip_sink(text, colour); });
    };
    h.annual_bulletin_sink = [defer, bulletin_sink](int64_t paid) {
        if (bulletin_sink) defer([bulletin_sink, paid] { bulletin_sink(paid); });
    };
    h.resource_hud_sink = [defer, hud_sink] {
        if (hud_sink) defer(hud_sink);
    };
    restore_sinks_ = [this, tip_sink, bulletin_sink, hud_sink] {
        host_->small_tip_sink = tip_sink;
        host_->annual_bulletin_sink = bulletin_sink;
        host_->resource_hud_sink = hud_sink;
    };
    // The screen is up before the worker starts: from here on only the worker touches the
    // records until it is joined.
    show_loading_screen();
    if (save_load_.start([this] { return load_game(*host_); })) return true;
    // No thread: the load runs here.
    h.has_loaded_save = load_game(h);
    poll_save_load();
    finish_start_up(true);
    return true;
}

bool GameHost::poll_save_load() {
    if (save_load_.is_started() && !save_load_.is_finished()) return false;
    const bool ran = save_load_.is_started();
    if (ran) {
        const bool loaded = save_load_.join();
        host_->has_loaded_save = loaded && !save_load_.failed();
        if (save_load_.failed()) {
            // A load cut short leaves half a record: nothing may start over the save.
            std::fprintf(stderr, "veltmar: the save load stopped part-way\n");
            if (AuthenticatedSave* store = host_->persistence.protected_save.get()) {
                store->blocked = true;
                store->error = S12_REASON;
            }
        }
    }
    // The sinks come back, then hear what the load told them.
    if (restore_sinks_) std::exchange(restore_sinks_, nullptr)();
    for (auto& call : std::exchange(deferred_sink_calls_, {})) call();
    if (ran) finish_start_up(true);
    return true;
}

void GameHost::finish_save_load() {
    if (!save_load_.is_started()) return;
    while (!save_load_.is_finished()) std::this_thread::yield();
    poll_save_load();
}

void GameHost::finish_start_up(bool loading_screen_shown) {
    Host& h = *host_;
    AuthenticatedSave* store = h.persistence.protected_save.get();
    if (store && store->blocked) {
        update_enabled_ = false;
        start_up_end_ = StartUpEnd::BLOCKED;
        show_blocked_save_modal(store->error);
        return;
    }
    if (!h.has_loaded_save) {
        h.roster.state = fresh_host_state(h);
        roll_host_leader(h);
    }
    start_music();
    if (!loading_screen_shown) show_loading_screen();
    start_up_end_ = h.has_loaded_save ? StartUpEnd::LOADING_SAVED : StartUpEnd::LOADING_NEW;
    // Told once the main screen is up: a tip under the loading screen goes with it.
    recovered_tip_ = store && store->recovered ? recovered_save_tip(store->damaged_main) : "";
}

// The event sounds and the click through the process's device: the real one in the window
// build, the silent one in headless runs and tests. Its volume follows the settings.
void GameHost::install_sound() {
    SceneTree* tree = get_tree();
    if (!tree->service("AudioPump")) tree->add_service(std::make_unique<AudioPump>());
    ui::UISoundManager* sounds = ui::UISoundManager::install(*tree);
    sounds->set_volume_percent(audio_settings_->sound_effect_volume_percent());
    WeakRef<ui::UISoundManager> weak = sounds->weak_ref<ui::UISoundManager>();
    audio_settings_->on_sound_effect_volume = [weak](double v) {
        if (ui::UISoundManager* s = weak.get()) s->set_volume_percent(v);
    };
}

void GameHost::start_music() {
    if (options_.headless || music_) return;
    auto node = std::make_unique<BackgroundMusicNode>(audio_device(),
                                                      audio_settings_->music_volume_percent());
    music_ = node->weak_ref();
    auto* music = add_child(std::move(node));
    audio_settings_->on_music_volume = [music](double v) {
        music->director().set_volume_percent(v);
    };
    music->battle_active = [this] { return team_battle_on_screen(); };
}

bool GameHost::team_battle_on_screen() {
    const auto* battle = dynamic_cast<const Control*>(dialogs().dialog("sect_battle_team_dialog"));
    return battle && battle->is_visible_in_tree() && !dialogs().dialog("settlement_dialog");
}

void GameHost::show_blocked_save_modal(const std::string& message) {
    clear_root();
    Control* root = screen_root();
    auto* shade = root->create_named<ColorRect>("BlockedSaveShade", Color(0, 0, 0, 0.6f));
    shade->set_full_rect();
    auto* box = root->create_named<Panel>("BlockedSaveDialog");
    box->set_rect({{(DESIGN_W - 620) / 2, (DESIGN_H - 260) / 2}, {620, 260}});
    make_label(box, "Title", BLOCKED_SAVE_TITLE, 30, Color::from_html("#fff4c8"),
               {{0, 14}, {620, 44}});
    // Wrapping goes on before the label is sized: a one-line label would first stretch to
    // the whole message and keep that width.
    auto* text = box->create_named<Label>("Message", message);
    text->add_theme_font_size_override("font_size", 22);
    text->add_theme_color_override("font_color", Color::from_html("#fff7ec"));
    text->horizontal_alignment = HAlign::Center;
    text->vertical_alignment = VAlign::Center;
    text->set_wrap(WrapMode::Word);
    text->set_rect({{24, 64}, {572, 110}});
    // A long folder name in the message still fits, code and all.
    text->shrink_to_fit(14);
    auto* quit_button =
        make_button(box, "QuitButton", BLOCKED_SAVE_BUTTON, 26, {{210, 184}, {200, 60}});
    quit_button->pressed.connect_bound(quit_button->life_token(), [this] { quit(); });
    std::fprintf(stderr, "veltmar: %s: %s\n", BLOCKED_SAVE_TITLE, message.c_str());
    if (!options_.headless && SDL_WasInit(SDL_INIT_VIDEO)) {
        // Nothing was read, so nothing is saved: a quit signal meanwhile ends the start.
        show_error_box(BLOCKED_SAVE_TITLE, message);
        quit();
    }
}

void GameHost::quit() {
    quit_requested_ = true;
    if (on_quit) on_quit();
}

std::unique_ptr<Node> first_scene(SceneTree& tree, const GameOptions& options,
                                  std::function<void()> on_quit) {
    auto make_main = [options, on_quit]() -> std::unique_ptr<Node> {
        auto game = std::make_unique<GameHost>(options);
        game->on_quit = on_quit;
        return game;
    };
    BootWorld world{make_main, on_quit};
    for (const GameFeature* f : standard_game_features())
        if (f->boot_scene)
            if (std::unique_ptr<Node> boot = f->boot_scene(tree, world)) return boot;
    return make_main();
}

// ---------------------------------------------------------------- the frame

bool GameHost::waiting_on_workers() const {
    // A claim waiting for its save holds the world's clock: frames spent on it change nothing.
    if (save_load_.is_started() || host_->claim_holds_time || background_saves_pending(*host_))
        return true;
    const ScreenMode mode = host_->screen_mode;
    if (mode == ScreenMode::LOADING) return loading_.index < loading_.tasks.size();
    return mode == ScreenMode::NAME_SECT && (starting_new_game_ || !prepared_new_world_);
}

void GameHost::update(double delta) {
    // Work its workers still do is noted at the end of every frame it lasts (and by what
    // starts it, between frames too).
    struct NoteWorkLeft {
        const GameHost& game;
        ~NoteWorkLeft() {
            if (game.update_enabled_ && game.waiting_on_workers()) platform::note_work_left();
        }
    } note_work_left{*this};
    // While the save loads only the loading screen draws: the records are the worker's.
    if (!poll_save_load()) {
        platform::hold_replay_wall_clock(true);
        return;
    }
    Host& h = *host_;
    // A replayed run's clock starts with the sect: loading and naming take as many frames as
    // the machine's speed gives them.
    platform::hold_replay_wall_clock(h.screen_mode != ScreenMode::MAIN &&
                                     h.screen_mode != ScreenMode::SECT_HOME);
    if (!update_enabled_) return;
    if (h.screen_mode == ScreenMode::NAME_SECT) {
        // The new game's world is made while the sect is named; a start waits for it.
        if (founding_build_) {
            step_founding_build();
        } else if (starting_new_game_) {
            if (step_new_world_preparation(LOADING_FRAME_BUDGET_USEC)) finish_start_game();
        } else if (!prepared_new_world_) {
            step_new_world_preparation(2000);
        }
        return;
    }
    const bool has_leader = !h.roster.leader.empty();
    // The features' own clocks run once a sect exists and loading is over. They write the
    // state, so while a change waits for its save (which may yet put the state back) they
    // wait with the player's taps.
    if (has_leader && h.screen_mode != ScreenMode::LOADING && !frame_writers_wait(h))
        for (const registry::FeatureModule* m : h.modules)
            if (m->frame_tick) m->frame_tick(h, delta);
    for (const GameFeature* f : game_features())
        if (f->frame) f->frame(*this, delta);
    // The power number and the chatter run on the frame clock in every view.
    main_screen_->advance_frame(delta);
    // The autosave decides at the frame's end, once the world's clock has moved: a save whose
    // copy runs out of its budget is finished in frames of no time, so it copies the same
    // game as one that fits in the frame (else it held the month timer a frame short).
    struct AutosaveAtEnd {
        Host& h;
        double delta;
        ~AutosaveAtEnd() { monitor_gameplay_autosave(h, delta); }
    } autosave_at_end{h, delta};
    poll_background_saves(h);
    if (back_waits_for_save_ && !background_saves_pending(h)) {
        back_waits_for_save_ = false;
        handle_back_request();
    }
    const bool in_map_views =
        h.screen_mode == ScreenMode::MAIN || h.screen_mode == ScreenMode::SECT_HOME;
    button_effect_scan_timer_ += delta;
    // Not beside a save's steps (with 2,000 persons each is a few ms): the frames after it.
    if (button_effect_scan_timer_ >= BUTTON_EFFECT_SCAN_INTERVAL && !background_saves_pending(h)) {
        button_effect_scan_timer_ = 0.0;  // the blessing state comes with its feature
        // Not beside a heavy moment of this frame (the map's return, a month's end): the
        // next frame.
        if (dialogs_->depth() == 0 && in_map_views) {
            if (frame_has_room(h, delta))
                main_screen_->refresh_main_upgrade_notices();
            else
                main_screen_->ask_notices();
        }
    }
    if (h.screen_mode == ScreenMode::LOADING) {
        update_loading_progress(delta);
        return;
    }
    if (!in_map_views || !has_leader) return;
    if (h.screen_mode == ScreenMode::MAIN) main_screen_->flush_pending_map_drag();
    // A month passed (or a rule asked for a refresh) since the last upkeep.
    if (h.monthly_ui_dirty) {
        h.monthly_ui_dirty = false;
        main_screen_->mark_month_passed();
    }
    main_screen_->update_continuous_time_ui(delta);
    sync_time_pause_state();
    // Frames of time since the last heavy moment (an automated run's frames of no time do
    // not count).
    if (platform::frame_busy())
        frames_since_busy_ = 0;
    else if (delta > 0)
        ++frames_since_busy_;
    if (world_time_stopped(h)) return;
    // A month's end does not join a heavy moment (the main view built, shown or brought back,
    // often as the save that stopped time answers) in its frame or the two after it, where the
    // view finishes its return: those frames' time is taken with the next one's (never more
    // than a quarter second of it, however many heavy moments come in a row).
    const bool month_waits = delta > 0 && frames_since_busy_ < MONTH_WAITS_FRAMES_AFTER_BUSY &&
                             held_clock_delta_ + delta <= MONTH_HOLD_LIMIT_SECONDS &&
                             month_ends_this_frame(h, delta);
    if (month_waits) held_clock_delta_ += delta;
    // A month still owed is taken in the next frame of time, not in the frames of no time in
    // which an automated run finishes the work a frame left.
    const double clock_delta =
        delta > 0 && !month_waits ? delta + std::exchange(held_clock_delta_, 0.0) : 0.0;
    if (clock_delta > 0 && advance_world_clock(h, clock_delta)) {
        h.monthly_ui_dirty = false;
        main_screen_->mark_month_passed();
        // Months that pass unseen show no floating gains.
        if (!main_screen_->main_time_ui_visible()) h.pending_monthly_point_gains.clear();
    }
    refresh_time_controls();
}

// ---------------------------------------------------------------- screens

Control* GameHost::screen_root() const {
    // A main map restored from the navigation cache replaces the fresh root; the dialog
    // stack always holds the one in use.
    if (Control* layer = dialogs_->root_layer()) return layer;
    return root_.get();
}

bool GameHost::recruit_transition_running() {
    for (const auto& child : children())
        if (child->has_meta(HIDES_MAIN_TIME_UI_META) && !child->is_queued_for_deletion())
            return true;
    return false;
}

void GameHost::release_screen(const Node* keep) {
    main_screen_->clear_bubbles();
    main_screen_->park_decorative_nodes();
    auto long_lived = [](const Node* n) {
        if (n->has_meta(PARKED_ROOT_META) || n->has_meta(PERSISTENT_CANVAS_META)) return true;
        for (const char* name : LONG_LIVED_CHILDREN)
            if (n->get_name() == name) return true;
        return false;
    };
    // The old screen goes at the end of the frame; hidden and renamed now so nothing finds it.
    for (const auto& child : children()) {
        Node* n = child.get();
        if (n == keep || n == music_.get() || n->is_queued_for_deletion() || long_lived(n))
            continue;
        if (auto* layer = n->as_canvas_layer()) layer->visible = false;
        if (auto* c = n->as_control()) c->hide();
        n->set_name("Freed" + n->get_name());
        n->queue_free();
    }
    dialogs_->reset_dialog_runtime_state();
    loading_bar_.reset();
    loading_status_label_.reset();
    loading_status_panel_.reset();
    sect_name_input_.reset();
    sect_name_tip_.reset();
}

// The root layer with the page background, mounted on the design canvas where there is one.
Node* GameHost::mount_root(bool hidden, Control*& root) {
    auto made = std::make_unique<Control>("ScreenRoot");
    Control* raw = made.get();
    if (hidden) raw->hide();
    Node* mount = raw;
    if (auto* service = ui::WindowLayoutService::of(get_tree())) {
        CanvasLayer* canvas = service->mount_design_root(this, std::move(made));
        if (hidden) {
            canvas->visible = false;
            raw->show();
        }
        mount = canvas;
    } else {
        raw->set_rect({{0, 0}, {DESIGN_W, DESIGN_H}});
        add_child(std::move(made));
    }
    raw->theme = ui::game_theme();
    add_background(raw, assets_);
    if (!hidden) canvas_ = mount->weak_ref();
    root = raw;
    return mount;
}

Control* GameHost::clear_root() {
    release_screen(nullptr);
    Control* raw = nullptr;
    mount_root(false, raw);
    root_ = raw->weak_ref<Control>();
    dialogs_->set_root_layer(raw);
    return raw;
}

bool GameHost::stage_root(ScreenAhead& ahead) {
    Control* raw = nullptr;
    Node* mount = mount_root(true, raw);
    ahead.hold(mount, raw);
    return true;
}

Control* GameHost::show_staged_root(Control* raw) {
    Node* parent = raw ? raw->get_parent() : nullptr;
    Node* mount = parent == this ? raw : parent;
    if (!mount || mount->get_parent() != this || mount->is_queued_for_deletion()) return nullptr;
    release_screen(mount);
    // Named and placed as a root mounted now would be: the freed screen gave up the name.
    const bool canvas = mount != raw;
    mount->set_name(canvas ? "SafeGameCanvas" : "ScreenRoot");
    move_child(mount, -1);
    if (canvas) {
        mount->as_canvas_layer()->visible = true;
        canvas_ = mount->weak_ref();
    } else {
        raw->show();
    }
    root_ = raw->weak_ref<Control>();
    dialogs_->adopt_root_layer(raw);
    return raw;
}

Node* GameHost::park_root(Control* root) {
    Node* mount = root->get_parent();
    CanvasLayer* canvas =
        mount && mount != this && mount->get_parent() == this ? mount->as_canvas_layer() : nullptr;
    root->hide();
    root->set_process_mode(ProcessMode::Disabled);
    if (!canvas) return MainScreenHost::park_root(root);
    canvas->visible = false;
    canvas->set_meta(PARKED_ROOT_META, true);
    // The next screen's canvas takes the name.
    canvas->set_name("ParkedMainCanvas");
    if (canvas_.get() == canvas) canvas_.reset();
    if (root_.get() == root) root_.reset();
    return canvas;
}

void GameHost::show_parked_root(Control* root) {
    Node* mount = root->get_parent();
    CanvasLayer* canvas =
        mount && mount != this && mount->get_parent() == this && mount->has_meta(PARKED_ROOT_META)
            ? mount->as_canvas_layer()
            : nullptr;
    if (!canvas) {
        MainScreenHost::show_parked_root(root);
        return;
    }
    release_screen(canvas);
    canvas->remove_meta(PARKED_ROOT_META);
    canvas->set_name("SafeGameCanvas");
    move_child(canvas, -1);
    canvas->visible = true;
    canvas_ = canvas->weak_ref();
    root->show();
    root->set_process_mode(ProcessMode::Inherit);
    root_ = root->weak_ref<Control>();
    dialogs_->set_root_layer(root);
}

void GameHost::show_small_tip(const std::string& text, const std::string& colour) {
    shown_tips_.push_back(text);
    const Color ink = Color::from_html(TIP_INK_COLOUR);
    if (!ui::show_small_tip_box(*this, text, Color::from_html(colour.c_str(), ink)))
        std::fprintf(stderr, "veltmar: %s\n", text.c_str());  // no screen to show it on yet
}

// ---------------------------------------------------------------- loading screen

std::vector<registry::LoadingTask> GameHost::build_loading_tasks() {
    LoadingTaskActions a;
    a.equipment_name_count = loading_equipment_definition_count();
    a.equipment_affix_count = loading_equipment_affix_count();
    a.prepare_leader = [this] {
        assets_.feature_scene("scenes/character_detail_dialog");
        if (host_->roster.leader.empty()) roll_host_leader(*host_);
        // The leader's card, made once to start its pictures decoding: the naming screen
        // then shows it without waiting on them.
        std::unique_ptr<Control> probe =
            ui::make_node_card(*this, host_->roster.leader.get_string("name", ""), "掌门", "", true,
                               host_->roster.leader, true, false);
        leader_pictures_ = ui::pictures_of(probe.get());
    };
    a.leader_pictures_ready = [this] { return ui::pictures_ready(leader_pictures_); };
    a.preload_layout = [this](const std::string& path) {
        draw_scene_ahead(assets_.feature_scene(path));
    };
    a.layouts_ready = [this] { return scenes_waiting_ahead() < SCENES_AHEAD_AT_ONCE; };
    a.preload_texture = [this](const std::string& path) { assets_.preload_texture(path); };
    if (options_.load_in_background)
        a.textures_ready = [this] { return ui::pictures_ready(feature_pictures_); };
    for (const registry::FeatureModule* m : host_->modules)
        if (m->loading_tasks) m->loading_tasks(*host_, a.feature_tasks);
    for (const GameFeature* f : game_features()) {
        for (const Preload& p : f->preload_scenes) a.feature_layouts.emplace_back(p.name, p.path);
        for (const Preload& p : f->preload_textures)
            a.feature_textures.emplace_back(p.name, p.path);
    }
    // The warm-up builds the main view of a loaded sect under the loading screen, a frame's
    // budget at a time (its cards, the battle power, the view), so the hand-over only swaps
    // it in.
    a.visuals_step = [this](double&) {
        if (host_->has_loaded_save)
            return main_screen_->prepare_main_view(LOADING_FRAME_BUDGET_USEC,
                                                   options_.load_in_background);
        // The screens' copies drawn ahead go with the loading screen: drawn first.
        return !get_tree() || !get_tree()->ahead().busy();
    };
    return shell::build_loading_tasks(a);
}

void GameHost::draw_scene_ahead(const LayoutRef& layout, Control* under) {
    // A copy of the screen, hidden on the loading screen and gone with it, its pictures and
    // words drawn ahead: its first open finds them uploaded and rasterised.
    SceneTree* tree = get_tree();
    Control* loading = under ? under : screen_root();
    if (!layout || !tree || !tree->ahead().enabled() || !loading) return;
    LayoutResult made = layout->instance();
    if (!made.ok || !made.root || !made.root->as_control()) return;
    std::erase_if(scenes_ahead_, [](const auto& a) { return !a->screen(); });
    std::unique_ptr<Control> copy(made.root.release()->as_control());
    copy->theme = ui::game_theme();
    auto& ahead = *scenes_ahead_.emplace_back(std::make_unique<ScreenAhead>());
    ahead.hold_under(loading, std::move(copy));
    ahead.built({}, true);
}

void GameHost::show_loading_screen() {
    host_->screen_mode = ScreenMode::LOADING;
    platform::note_work_left();  // its tasks, and the save's read
    loading_.reset(build_loading_tasks());
    loading_memory_given_back_ = false;
    // The panel is as wide as the widest status text, so it never resizes while loading.
    float widest = LOADING_STATUS_MIN_WIDTH;
    TextStyle style;
    style.size = LOADING_STATUS_FONT_SIZE;
    for (const auto& t : loading_.tasks) {
        const float w =
            std::ceil(text_width(loading_status_text(t.name, t.total, t.total), style)) +
            2 * LOADING_STATUS_PADDING_X;
        widest = std::max(widest, w);
    }
    loading_status_width_ = std::min(widest, LOADING_STATUS_MAX_WIDTH);
    clear_root();
    build_loading_screen_nodes();
    update_loading_visuals();
    // The screen's own pictures were decoded here; the features' pictures decode meanwhile on
    // the picture workers, and the texture steps wait for them.
    feature_pictures_.clear();
    if (options_.load_in_background)
        for (const GameFeature* f : game_features())
            for (const Preload& p : f->preload_textures)
                if (TextureRef t = assets_.preload_texture(p.path))
                    feature_pictures_.push_back(std::move(t));
}

void GameHost::build_loading_screen_nodes() {
    Control* root = screen_root();
    auto image = [root](const std::string& name, const std::string& path, Rect2 rect) {
        auto* t = root->create_named<TextureRect>(name);
        t->set_texture_path(path);
        t->ignore_texture_size = true;
        t->stretch_mode = StretchMode::KeepAspectCentered;
        t->mouse_filter = MouseFilter::Ignore;
        t->set_rect(rect);
        return t;
    };
    auto* bg =
        image("LoadingBackground", "美术素材/UI控件/bg/bg3.jpg", {{0, 0}, {DESIGN_W, DESIGN_H}});
    bg->stretch_mode = StretchMode::KeepAspectCovered;
    if (auto* service = ui::WindowLayoutService::of(get_tree())) service->register_fullscreen(bg);
    image("LoadingGameLogo", "美术素材/UI控件/游戏logo.png", {{189.5f, 48}, {371, 352}});
    image("LoadingAgeNotice", "美术素材/UI控件/12+适龄提示.png", {{40, 40}, {111, 142}});
    image("LoadingHealthNotice", "美术素材/UI控件/健康游戏忠告 .png", {{55, 1210}, {640, 100}});
    auto* panel = root->create_named<Panel>("LoadingStatusPanel");
    panel->add_theme_stylebox_override(
        "panel", ui::make_style(Color(0, 0, 0, 0.7f), Color(0, 0, 0, 0), 0, 13));
    panel->mouse_filter = MouseFilter::Ignore;
    loading_status_panel_ = panel->weak_ref<Control>();
    auto* label = panel->create_named<Label>("LoadingStatusLabel");
    label->add_theme_font_size_override("font_size", LOADING_STATUS_FONT_SIZE);
    label->add_theme_color_override("font_color", Color::from_html("#fff7ec"));
    label->horizontal_alignment = HAlign::Center;
    label->vertical_alignment = VAlign::Center;
    loading_status_label_ = label->weak_ref<Label>();
    auto* bar = root->create_named<TextureProgressBar>("LoadingBarFill");
    bar->texture_progress = assets_.cached_feature_texture("美术素材/UI控件/加载条.png");
    bar->set_range(0.0, 1.0, 0.001);
    bar->mouse_filter = MouseFilter::Ignore;
    bar->set_rect({{65.5f + 29, 1107 + 10}, {561, 18}});
    loading_bar_ = bar->weak_ref<TextureProgressBar>();
    image("LoadingBarFrame", "美术素材/UI控件/加载条框.png", {{65.5f, 1107}, {619, 38}});
    // The panel takes its width first: the bottom group is the union of its parts.
    update_loading_visuals();
    ui::responsive_game_layout::install_loading(ui::WindowLayoutService::of(get_tree()), root);
}

void GameHost::update_loading_visuals() {
    if (auto* bar = loading_bar_.get())
        bar->set_value_no_signal(std::clamp(loading_.progress, 0.0, 1.0));
    auto* panel = loading_status_panel_.get();
    auto* label = loading_status_label_.get();
    if (!panel || !label) return;
    const LoadingStatus s = loading_.status();
    label->set_text(loading_status_text(s.name, s.current, s.total));
    const float w =
        std::clamp(loading_status_width_, LOADING_STATUS_MIN_WIDTH, LOADING_STATUS_MAX_WIDTH);
    panel->set_rect({{(DESIGN_W - w) / 2, LOADING_STATUS_Y}, {w, LOADING_STATUS_HEIGHT}});
    label->set_rect({{LOADING_STATUS_PADDING_X, 0},
                     {std::max(1.0f, w - 2 * LOADING_STATUS_PADDING_X), LOADING_STATUS_HEIGHT}});
}

void GameHost::update_loading_progress(double delta) {
    // The first frame of the completion delay draws only the full bar: the loading's freed
    // memory (the save's bytes, the parse, the preloads past the caches' budgets) goes back
    // there.
    if (loading_.index >= loading_.tasks.size() && !loading_memory_given_back_) {
        loading_memory_given_back_ = true;
        feature_pictures_.clear();  // the texture steps are through: the caches keep theirs
        platform::give_back_free_memory();
    }
    release_scenes_drawn_ahead(SCENES_RELEASED_PER_FRAME_USEC);
    loading_.update(delta);
    update_loading_visuals();
    if (loading_.finished && host_->screen_mode == ScreenMode::LOADING) finish_loading_flow();
}

void GameHost::release_scenes_drawn_ahead(int64_t budget_usec) {
    // Each screen's copy goes once drawn, a budget a frame, not all with the loading screen
    // in the hand-over's frame (some 5 ms with every feature's): the copies' pictures are
    // then held only by the caches, within their budgets.
    platform::FrameBudget budget(budget_usec);
    std::erase_if(scenes_ahead_, [&budget](const std::unique_ptr<ScreenAhead>& a) {
        if (a->screen() && (!a->drawn() || !budget.may_go_on())) return false;
        a->free_now();
        return true;
    });
}

int GameHost::scenes_waiting_ahead() const {
    return static_cast<int>(
        std::count_if(scenes_ahead_.begin(), scenes_ahead_.end(),
                      [](const auto& a) { return a->screen() && !a->drawn(); }));
}

void GameHost::finish_loading_flow() {
    feature_pictures_.clear();  // the texture cache keeps what it has room for
    if (host_->has_loaded_save) {
        show_main_screen();
        main_screen_->center_on_leader();
        host_->autosave_ready = true;
        if (!recovered_tip_.empty()) {
            show_small_tip(recovered_tip_, SAVE_TIP_COLOUR);
            recovered_tip_.clear();
        }
        for (const GameFeature* f : game_features())
            if (f->after_loaded_main_screen)
                call_deferred([this, f] { f->after_loaded_main_screen(*this); });
    } else {
        show_name_screen();
    }
}

// ---------------------------------------------------------------- main screen

void GameHost::show_main_screen() {
    host_->screen_mode = ScreenMode::MAIN;
    main_screen_->show_main_screen();
    refresh_time_controls();
}

void GameHost::return_to_main_screen() {
    host_->screen_mode = ScreenMode::MAIN;
    main_screen_->return_to_main_view();
    refresh_time_controls();
}

void GameHost::return_to_main_screen_after_signing() {
    host_->screen_mode = ScreenMode::MAIN;
    main_screen_->return_to_main_view_after_signing();
    refresh_time_controls();
}

void GameHost::show_sect_home_screen() {
    if (!feature_entry_allowed("sect")) return;
    main_screen_->show_sect_home_screen();
    refresh_time_controls();
}

void GameHost::refresh_time_controls() {
    main_screen_->refresh_time_controls();
}

int64_t GameHost::sect_battle_power(const Dict& person) {
    auto* battle = host_->features.service<people::CombatFormulas>();
    return battle ? battle->sect_battle_power(person) : 0;
}

void GameHost::refresh_resource_hud(bool refresh_combat_power) {
    main_screen_->refresh_resource_hud(refresh_combat_power);
}

void GameHost::refresh_role_card(const Dict& person) {
    main_screen_->refresh_role_card(person);
}

main_screen::MainView GameHost::view() {
    switch (host_->screen_mode) {
        case ScreenMode::MAIN:
            return main_screen::MainView::MAIN;
        case ScreenMode::SECT_HOME:
            return main_screen::MainView::SECT_HOME;
        default:
            return main_screen::MainView::OTHER;
    }
}

void GameHost::set_view(main_screen::MainView view) {
    if (view == main_screen::MainView::MAIN) host_->screen_mode = ScreenMode::MAIN;
    if (view == main_screen::MainView::SECT_HOME) host_->screen_mode = ScreenMode::SECT_HOME;
}

void GameHost::toggle_time_pause() {
    set_user_time_paused(!host_->user_time_paused);
    refresh_time_controls();
}

bool GameHost::person_ready_for_breakthrough(const Dict& person) {
    return people::is_person_breakthrough_ready(person);
}

bool GameHost::batch_breakthrough_ready() {
    return people::has_batch_breakthrough_ready(&host_->people_host);
}

void GameHost::open_breakthrough_dialog(const Dict& person) {
    open_feature("breakthrough", Dict{{"person", Value(person)}});
}

void GameHost::open_character_dialog(const Dict& person) {
    open_feature("character", Dict{{"person", Value(person)}});
}

void GameHost::close_breakthrough_result_dialog(Node* /*dialog*/) {
    if (auto* screens = host_->features.service<people::BreakthroughResults>())
        screens->close_result_dialog();
}

bool GameHost::xunyuan_animation_running() {
    auto* flow = host_->features.service<shell::EncounterButton>();
    return flow && flow->animation_running();
}

bool GameHost::xunyuan_entry_pause_active() {
    auto* flow = host_->features.service<shell::EncounterButton>();
    return flow && flow->entry_pause_active();
}

void GameHost::play_xunyuan_sequence() {
    if (auto* flow = host_->features.service<shell::EncounterButton>())
        flow->play_xunyuan_sequence();
}

void GameHost::sync_xunyuan_token_cost_label() {
    if (auto* flow = host_->features.service<shell::EncounterButton>())
        flow->sync_xunyuan_token_cost_label();
}

Control* GameHost::xunyuan_button() {
    auto* flow = host_->features.service<shell::EncounterButton>();
    return flow ? flow->xunyuan_button() : nullptr;
}

void GameHost::dismiss_xunyuan_result(Node* dialog) {
    if (auto* flow = host_->features.service<shell::EncounterButton>())
        flow->dismiss_xunyuan_result(dialog);
    else
        dialogs_->close_dialog_node(dialog);
}

void GameHost::open_feature(const std::string& id) {
    open_feature(id, Dict());
}

void GameHost::open_feature(const std::string& id, const Dict& args) {
    // Only registered features open; a control of one not built does nothing.
    if (const FeatureOpener* opener = game_features().opener(id)) opener->open(*this, args);
}

bool GameHost::notice_condition(const std::string& control_path) {
    return game_features().notice_shows(*this, control_path);
}

void GameHost::add_feature_hud(Control& hud) {
    for (const GameFeature* f : game_features())
        if (f->add_to_hud) f->add_to_hud(*this, hud);
}

void GameHost::reset_feature_dialog_state() {
    for (const GameFeature* f : game_features())
        if (f->reset_dialog_state) f->reset_dialog_state(*this);
}

void GameHost::open_sect_name_edit(const std::string& current,
                                   std::function<void(const std::string&)> done) {
    if (name_edit_opener)
        name_edit_opener(SECT_NAME_EDIT_TITLE, current, SECT_NAME_EDIT_MAX_LENGTH, std::move(done));
}

void GameHost::open_person_name_edit(Dict person, std::function<void()> after) {
    if (person.empty()) return;
    ui::open_name_edit_dialog(
        {*dialogs_, host_->rng, this}, PERSON_NAME_EDIT_TITLE, person.get_string("name"),
        ui::PERSON_NAME_MAX_LENGTH,
        [this, person, after](const std::string& name) mutable {
            // The autosave picks the change up; nothing is written here.
            person.set("name", name);
            show_main_screen();
            if (after) after();
        },
        Dict{{"type", "role"}, {"person", person}});
}

void GameHost::open_reward_settlement(const Dict& rewards, std::function<void()> on_dismiss) {
    if (!settlement_launcher_) {
        if (on_dismiss) on_dismiss();
        return;
    }
    settlement_launcher_->open_reward_settlement(rewards, std::move(on_dismiss));
}

ui::WindowLayoutService* GameHost::window_layout() {
    return ui::WindowLayoutService::of(get_tree());
}

Control* GameHost::main_screen_control(std::string_view path) {
    return main_screen_->main_screen_control(path);
}

Control* GameHost::role_card_for(int64_t registry_no) {
    return main_screen_->role_card(registry_no);
}

void GameHost::set_user_time_paused(bool paused) {
    host_->user_time_paused = paused;
    sync_time_pause_state();
}

// The expedition's run, through its service: the reward flight leaving for the main screen
// saves a voyage under way first.
bool GameHost::expedition_running() {
    auto* run = host_->features.service<shell::OpenRun>();
    return run && run->run_open(*this);
}

void GameHost::save_active_expedition() {
    if (auto* run = host_->features.service<shell::OpenRun>()) run->save_open_run(*this);
}

void GameHost::set_reward_flight_active(bool active) {
    host_->reward_flight_active = active;
    sync_time_pause_state();
}

void GameHost::request_settlement_dismiss(Node* dialog) {
    ui::request_settlement_dismiss(dialog);
}

bool GameHost::main_time_ui_visible() {
    return main_screen_->main_time_ui_visible();
}

void GameHost::play_ui_sound(const std::string& kind) {
    if (auto* sounds = ui::UISoundManager::of(get_tree())) sounds->play_event(kind);
}

Control* GameHost::current_surface() {
    // The map moves only while it is the screen in front.
    if (host_->screen_mode != ScreenMode::MAIN || dialogs_->depth() > 0) {
        auto* other = host_->features.service<ui::CameraSurfaceService>();
        return other ? other->camera_surface() : nullptr;
    }
    // The encounter's entry flight owns the map: a finger held since before it moves nothing.
    if (xunyuan_entry_pause_active()) return nullptr;
    return main_screen_->map_layer();
}

ui::CameraSurfaceService* GameHost::surface_service(const Control* surface) {
    auto* other = host_->features.service<ui::CameraSurfaceService>();
    return surface && other && other->camera_surface() == surface ? other : nullptr;
}

bool GameHost::is_map_layer(const Control* surface) const {
    return surface && surface == main_screen_->map_layer();
}

bool GameHost::point_in_drag_area(const Control* surface, Vector2 root_point) {
    if (auto* other = surface_service(surface)) return other->camera_accepts_point(root_point);
    if (!is_map_layer(surface)) return false;
    // The main screen knows where its rail is laid out on this window.
    return main_screen::is_main_map_drag_area(main_screen_->drag_context(), root_point);
}

void GameHost::cancel_mouse_map_drag() {
    main_screen_->cancel_main_map_drag();
}

void GameHost::pan_surface(Control* surface, Vector2 delta) {
    if (auto* other = surface_service(surface)) return other->pan_camera_surface(delta);
    if (!is_map_layer(surface)) return;
    main_screen_->set_map_offset(main_screen_->map_offset() + delta);
}

void GameHost::zoom_surface(Control* surface, float factor) {
    if (!(factor > 0.0f)) return;
    if (auto* other = surface_service(surface)) return other->zoom_camera_surface(factor);
    if (!is_map_layer(surface)) return;
    main_screen_->set_map_zoom(main_screen_->map_zoom() * factor);
}

void GameHost::save_battle_camera_if_changed() {
    if (auto* other = host_->features.service<ui::CameraSurfaceService>())
        other->camera_gesture_ended();
}

void GameHost::refresh_map_card_text() {
    main_screen_->refresh_main_map_role_card_text_antialiasing();
}

Rect2 GameHost::interaction_safe_rect() const {
    auto* layout = ui::WindowLayoutService::of(get_tree());
    return layout ? layout->interaction_safe_rect() : Rect2{};
}

void GameHost::push_input(const InputEvent& event) {
    if (SceneTree* tree = get_tree()) tree->gui().push_event(event);
}

uint64_t GameHost::now_ms() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

ThemeRef GameHost::game_theme() {
    return ui::game_theme();
}

bool GameHost::task_guide_blocks_time() const {
    auto* guide = host_->features.service<shell::GuideService>();
    return guide && guide->blocks_time();
}

bool GameHost::feature_unlock_blocks_time() const {
    return registry::modules_hold_time(host_->modules, *host_);
}

bool GameHost::feature_available(const std::string& feature_id) const {
    auto* unlocks = host_->features.service<shell::FeatureUnlockService>();
    return !unlocks || unlocks->unlocked(feature_id);
}
bool GameHost::feature_entry_allowed(const std::string& feature_id) {
    auto* unlocks = host_->features.service<shell::FeatureUnlockService>();
    const SceneTree* tree = get_tree();
    const auto now_ms =
        tree ? static_cast<int64_t>(std::llround(tree->elapsed_time() * 1000.0)) : 0;
    return !unlocks || unlocks->guard(feature_id, now_ms);
}
bool GameHost::feature_path_available(const std::string& node_path) {
    auto* unlocks = host_->features.service<shell::FeatureUnlockService>();
    return !unlocks || unlocks->path_unlocked(node_path);
}
void GameHost::refresh_feature_unlocks(int batch_ready) {
    if (auto* screens = host_->features.service<shell::FeatureUnlockScreens>())
        screens->refresh(*this, batch_ready);
}

void GameHost::open_funds_short(const std::string& text_id) {
    if (game_features().opens(FUNDS_SUPPLY_FEATURE)) {
        open_feature(FUNDS_SUPPLY_FEATURE, Dict{{"resource", "funds"}});
        return;
    }
    ui::open_notice_dialog(*dialogs_, authored_text(text_id));
}

// ---------------------------------------------------------------- back and quitting

void GameHost::handle_back_request() {
    if (!update_enabled_ || save_load_pending()) return;
    // As a tap does, the request waits for a change that may yet be put back.
    if (background_saves_pending(*host_)) {
        back_waits_for_save_ = true;
        return;
    }
    // A reward flight holds all input until it lands; a screen change now would free its
    // icons mid-flight.
    if (host_->reward_flight_active) return;
    // An open result screen takes the request in the dialog stack's order: a dismiss
    // (through `request_settlement_dismiss`), or swallowed while it needs an action.
    if (dialogs_->close_top_dialog()) return;
    if (host_->screen_mode == ScreenMode::SECT_HOME) {
        show_main_screen();
        return;
    }
    if (!screen_root()) {
        quit();
        return;
    }
    ui::open_confirm_dialog(*dialogs_, QUIT_CONFIRM_TEXT, [this] { save_and_quit(); });
}

bool GameHost::tournament_handle_back(bool from_backdrop) {
    for (const GameFeature* f : game_features())
        if (f->handle_back && f->handle_back(*this, from_backdrop)) return true;
    return false;
}

void GameHost::save_and_quit() {
    // Only a founded sect or a loaded game is saved: quitting from the loading or naming
    // screen must not leave an unnamed sect behind.
    if (host_->autosave_ready && !host_->roster.leader.empty() && !save_game(*host_)) {
        // Whatever tips were shown before, this quit says what it would lose. The code goes
        // on a line of its own so wrapping never splits it.
        std::string reason = save_failure_reason(*host_);
        if (const size_t code = reason.rfind('['); code != std::string::npos && code > 0)
            reason.insert(code, "\n");
        ui::open_confirm_dialog(
            *dialogs_, reason + "\n" + authored_text("quit.save_failed.text"),
            [this] {
                quit_save_failed_ = true;
                quit();
            },
            {}, authored_text("quit.save_failed.title"));
        return;
    }
    quit();
}

bool GameHost::save_on_close() {
    // Nothing loaded has been shown yet, so nothing is due.
    if (save_load_pending()) return true;
    if (quit_requested_) return !quit_save_failed_;
    if (!host_->autosave_ready || host_->roster.leader.empty()) return true;
    quit_requested_ = true;
    if (save_game(*host_)) return true;
    quit_save_failed_ = true;
    std::fprintf(stderr, "veltmar: %s: %s\n", authored_text("quit.save_failed.title").c_str(),
                 save_failure_reason(*host_).c_str());
    return false;
}

void GameHost::on_app_paused() {
    touch_camera_->reset();
    if (audio_settings_) audio_settings_->flush_battle_camera_settings();
    if (!save_load_pending() && host_->autosave_ready && !host_->roster.leader.empty())
        save_game(*host_);
    if (auto* music = dynamic_cast<BackgroundMusicNode*>(music_.get()))
        music->director().set_stream_paused(true);
    if (!options_.headless) audio_device().pause_music();
}

void GameHost::on_app_resumed() {
    if (auto* music = dynamic_cast<BackgroundMusicNode*>(music_.get()))
        music->director().set_stream_paused(false);
    if (!options_.headless) audio_device().resume_music();
}

SettingsDialog* GameHost::settings_dialog() const {
    return settings_dialog_.get();
}

Dict live_payload(GameHost& game) {
    return game_save_payload(game.host(), true);
}

}  // namespace veltmar::shell
