#include "main_screen/main_screen.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "engine/layout.h"
#include "engine/scene_tree.h"
#include "main_screen/chatter_view.h"
#include "main_screen/decorations_view.h"
#include "main_screen/main_hud_rules.h"
#include "main_screen/main_hud_view.h"
#include "main_screen/main_map_view.h"
#include "main_screen/map_motion_rules.h"
#include "main_screen/navigation_cache_rules.h"
#include "main_screen/sect_dialogs.h"
#include "main_screen/sect_home_flow_effect.h"
#include "main_screen/sect_home_view.h"
#include "main_screen/time_panel_view.h"
#include "platform/frame_budget.h"
#include "sect/lifespan_death_rules.h"
#include "sect/roster_rules.h"
#include "ui/button_feedback.h"
#include "ui/covered_text.h"
#include "ui/floating_gain.h"
#include "ui/node_util.h"
#include "ui/responsive_game_layout.h"
#include "ui/role_card_placement.h"
#include "ui/text_size.h"
#include "ui/text_styling.h"
#include "ui/ui_textures.h"

namespace veltmar::main_screen {

namespace {

constexpr const char* PERSISTENT_PART_META = "persistent_layout_canvas";

// Depth first as `find_child`, but around the map's layer: its cards hold no control of the
// view, and there are hundreds of them.
Node* find_in_view(const Node* node, std::string_view name) {
    if (name.find_first_of("*?") != std::string_view::npos) return node->find_child(name, true);
    for (const auto& child : node->children()) {
        if (child->get_name() == name) return child.get();
        if (child->get_name() == "MapLayer") continue;
        if (Node* deeper = find_in_view(child.get(), name)) return deeper;
    }
    return nullptr;
}

}  // namespace

MainScreen::MainScreen(MainScreenHost& host)
    : host_(host),
      life_(std::make_shared<LifeToken>()),
      card_stock_(std::make_unique<CardStock>()) {
    life_->object = this;
    register_sect_home_flow_layout_types();
    // The chatter and the decorations outlive every view, so they wait on the host.
    Node* parent = host_.host_node();
    if (!parent) {
        own_parts_ = std::make_unique<Node>("MainScreenParts");
        parent = own_parts_.get();
    }
    auto chatter = std::make_unique<ChatterView>(*this);
    auto decorations = std::make_unique<DecorationsView>(*this);
    for (Node* part : {static_cast<Node*>(chatter.get()), static_cast<Node*>(decorations.get())})
        part->set_meta(PERSISTENT_PART_META, true);  // root clears spare them
    chatter_ = parent->add_child(std::move(chatter))->weak_ref<ChatterView>();
    decorations_ = parent->add_child(std::move(decorations))->weak_ref<DecorationsView>();
}

MainScreen::~MainScreen() {
    life_->object = nullptr;
}

void MainScreen::seed_streams(uint64_t seed) {
    if (ChatterView* c = chatter_.get()) c->seed(seed);
    if (DecorationsView* d = decorations_.get()) d->seed(seed);
}

MainHudView* MainScreen::hud() const {
    return hud_.get();
}
MainMapView* MainScreen::map() const {
    return map_.get();
}
TimePanelView* MainScreen::time_panel() const {
    return time_.get();
}

Node* MainScreen::main_screen_node(std::string_view path) const {
    if (Control* s = screen_.get()) {
        if (Node* direct = s->get_node(path)) return direct;
        if (Node* moved = ui::responsive_game_layout::find_main(s, path)) return moved;
        // A node the safe-area layout wrapped in a group: find its first segment anywhere.
        size_t slash = path.find('/');
        Node* first = find_in_view(s, path.substr(0, slash));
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

template <class Part>
Part* MainScreen::add_part() {
    Control* root = root_.get();
    if (!root) return nullptr;
    return root->add_child(std::make_unique<Part>(*this));
}

void MainScreen::mount_fresh_root() {
    clear_bubbles();
    park_decorative_nodes();
    Control* root = host_.clear_root();
    root_ = root ? root->weak_ref<Control>() : WeakRef<Control>();
    screen_.reset();
    hud_.reset();
    map_.reset();
    time_.reset();
    home_.reset();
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

void MainScreen::find_parts() {
    Control* root = root_.get();
    auto find = [root]<class T>(WeakRef<T>& ref, const char* name) {
        T* part = root ? root->get_node_as<T>(name) : nullptr;
        ref = part ? part->template weak_ref<T>() : WeakRef<T>();
    };
    find(hud_, MAIN_HUD_PART);
    find(map_, MAIN_MAP_PART);
    find(time_, TIME_PANEL_PART);
    find(home_, SECT_HOME_PART);
}

// A new view starts with no dialog open over it.
void MainScreen::begin_building(MainView view) {
    building_ = true;
    host_.set_view(view);
    if (host_.dialog_stack() && host_.dialog_stack()->depth() > 0) {
        host_.dialog_stack()->reset_depth();
        host_.dialog_stack()->sync_time_pause_state();
    }
}

void MainScreen::return_to_main_view() {
    if (!keep_shown_main_view()) show_main_screen();
}

void MainScreen::return_to_main_view_after_signing() {
    if (!keep_shown_main_view(true)) show_main_screen();
}

void MainScreen::show_main_screen() {
    platform::note_busy_frame();
    if (restore_main_map_for_navigation()) return;
    if (show_main_ahead()) return;
    // The cards on the map come along to the new one where they still fit.
    if (MainMapView* m = map()) m->stock_cards(*card_stock_);
    begin_building(MainView::MAIN);
    mount_fresh_root();
    if (!build_scene(MAIN_SCREEN_SCENE))
        std::fprintf(stderr, "Main screen scene not found, falling back to generated UI: %s\n",
                     MAIN_SCREEN_SCENE);
    build_main_parts();
    drag_.cancel();
    if (MainMapView* map = this->map()) map->build();
    build_main_frame();
    building_ = false;
    power_ahead_.reset();
    refresh_main_upgrade_notices();
}

void MainScreen::build_main_parts() {
    remember_resource_float_positions();
    MainHudView* hud = add_part<MainHudView>();
    MainMapView* map = add_part<MainMapView>();
    TimePanelView* time = add_part<TimePanelView>();
    if (hud) hud_ = hud->weak_ref<MainHudView>();
    if (map) map_ = map->weak_ref<MainMapView>();
    if (time) time_ = time->weak_ref<TimePanelView>();
    if (hud) hud->build_top();
}

void MainScreen::build_main_frame() {
    MainHudView* hud = this->hud();
    MainMapView* map = this->map();
    TimePanelView* time = time_panel();
    card_stock_->ahead.reset();
    if (time && map) time->build(map->map_area());
    if (map) map->build_zoom_rail();
    if (hud) hud->build_navigation();
    if (map) map->apply_layers();
    if (time) time->apply_layers();
    if (hud) hud->apply_main_layers();
    if (ui::WindowLayoutService* service = host_.window_layout(); service && screen_.valid())
        ui::responsive_game_layout::install_main(service, screen_.get(), layout_hooks());
}

ui::responsive_game_layout::MainHooks MainScreen::layout_hooks() const {
    ui::responsive_game_layout::MainHooks hooks;
    ScreenRef ref = screen_ref();
    hooks.map_offset = [ref] {
        MainScreen* s = ref.get();
        return s ? s->map_offset() : Vector2{};
    };
    hooks.set_map_offset = [ref](Vector2 v) {
        if (MainScreen* s = ref.get()) s->set_map_offset(v);
    };
    hooks.reset_touch_camera = [ref] {
        if (MainScreen* s = ref.get()) s->cancel_main_map_drag();
    };
    return hooks;
}

// ---------------------------------------------------------------- the view built ahead

void MainScreen::swap_ahead_view() {
    std::swap(root_, ahead_.root);
    std::swap(screen_, ahead_.screen);
    std::swap(hud_, ahead_.hud);
    std::swap(map_, ahead_.map);
    std::swap(time_, ahead_.time);
}

bool MainScreen::build_main_ahead(int64_t budget_usec) {
    if (ahead_step_ == AheadStep::DONE || ahead_step_ == AheadStep::UNAVAILABLE) return true;
    prepare_stage_ = ahead_step_ == AheadStep::NONE      ? "view: scene"
                     : ahead_step_ == AheadStep::PARTS   ? "view: parts"
                     : ahead_step_ == AheadStep::FRAME   ? "view: frame"
                     : ahead_step_ == AheadStep::CARDS   ? "view: cards"
                     : ahead_step_ == AheadStep::BUTTONS ? "view: buttons"
                                                         : "view: stamp";
    if (ahead_step_ == AheadStep::NONE) {
        // Only a first build goes ahead: nothing shown or parked that it would replace.
        if (root_.valid() || parked_root_.valid() || !host_.stage_root(view_ahead_) ||
            !view_ahead_.screen()) {
            ahead_step_ = AheadStep::UNAVAILABLE;
            return true;
        }
        Control* staged = view_ahead_.screen();
        ahead_ = {};
        ahead_.root = staged->weak_ref<Control>();
        ui::apply_game_font_theme(staged);
        swap_ahead_view();
        building_ = true;
        if (!build_scene(MAIN_SCREEN_SCENE))
            std::fprintf(stderr, "Main screen scene not found, falling back to generated UI: %s\n",
                         MAIN_SCREEN_SCENE);
        building_ = false;
        swap_ahead_view();
        ahead_step_ = AheadStep::PARTS;
        return false;
    }
    if (!view_ahead_.screen()) {
        // The staged root went with a screen change.
        ahead_ = {};
        ahead_step_ = AheadStep::UNAVAILABLE;
        return true;
    }
    swap_ahead_view();
    building_ = true;
    if (ahead_step_ == AheadStep::PARTS) {
        // A frame of its own: a process's first build meets its fonts' sizes here.
        build_main_parts();
        if (MainMapView* m = map()) m->build(true);
        ahead_step_ = AheadStep::FRAME;
    } else if (ahead_step_ == AheadStep::FRAME) {
        build_main_frame();
        ahead_step_ = AheadStep::CARDS;
    } else if (ahead_step_ == AheadStep::CARDS) {
        MainMapView* m = map();
        if (!m || m->place_cards(budget_usec)) ahead_step_ = AheadStep::BUTTONS;
    } else if (ahead_step_ == AheadStep::BUTTONS) {
        // As the screen's root prepares what enters it; the view's children entered unseen.
        // A frame of its own: with 2,000 cards it and the stamp below take 8 ms each.
        if (Control* root = root_layer())
            for (const auto& child : root->children()) {
                ui::prepare_buttons_in_tree(child.get());
                ui::set_meta_flag(child.get(), ui::BUTTONS_PREPARED_META);
            }
        ahead_step_ = AheadStep::STAMP;
    } else {
        if (DecorationsView* d = decorations_.get()) d->read_pictures_ahead();
        // Placed and zoomed as it will show, so its pictures are drawn ahead at their size.
        if (MainMapView* m = map()) m->reposition();
        ahead_step_ = AheadStep::DONE;
        // Built for the sect as it is now (its readiness checks may have written to it).
        // Nothing runs while the game loads; should the sect change all the same, the view
        // is built afresh.
        view_ahead_.built([this, stamp = main_map_content_stamp(host_.roster())] {
            return map_content_unchanged(stamp, host_.roster());
        });
    }
    building_ = false;
    swap_ahead_view();
    return ahead_step_ == AheadStep::DONE;
}

bool MainScreen::show_main_ahead() {
    const AheadStep step = std::exchange(ahead_step_, AheadStep::NONE);
    if (step == AheadStep::NONE || step == AheadStep::UNAVAILABLE) return false;
    // Shown whole or not at all: what was not drawn ahead yet is drawn as it shows. A sect
    // that changed while it loaded (a read through a writable handle counts) is shown by it
    // all the same while its chart seats everyone where its map does: its cards are refreshed
    // in place over the next frames, as after a month away on the sect's pages, instead of
    // every card made again in the hand-over's frame (80-95 ms with 2,000 persons; the chart
    // laid out again takes 3-6 ms).
    bool refresh_cards = false;
    if (ahead_.map.valid() && view_ahead_.whole() && !view_ahead_.current()) {
        swap_ahead_view();
        MainMapView* m = map();
        refresh_cards = m && m->chart_still_fits();
        swap_ahead_view();
    }
    Control* root = ahead_.map.valid() ? view_ahead_.take(refresh_cards) : nullptr;
    if (!root) {
        discard_main_ahead();
        return false;
    }
    begin_building(MainView::MAIN);
    clear_bubbles();
    park_decorative_nodes();
    if (host_.show_staged_root(root) != root) {
        building_ = false;
        discard_main_ahead();
        root->queue_free();
        return false;
    }
    swap_ahead_view();
    ahead_ = {};
    home_.reset();
    drag_.cancel();
    if (MainMapView* m = map()) {
        attach_decorations(m->map_area());
        m->reposition();
    }
    if (TimePanelView* t = time_panel()) t->forget_shown_state();
    // The safe-area layout measured the view while it was hidden: measured again now it
    // shows, as for the first time (a map moved for a changed viewport would move here).
    if (ui::WindowLayoutService* service = host_.window_layout(); service && screen_.valid()) {
        screen_->remove_meta("scene_viewport");
        ui::responsive_game_layout::refresh_main(service, screen_.get(), layout_hooks());
    }
    building_ = false;
    power_ahead_.reset();
    // The notices scan the sect (3-4 ms with 2,000 persons): a few frames on, beside neither
    // the hand-over nor the first drawing of the whole view.
    notices_due_ = NOTICES_AFTER_FRAMES;
    if (refresh_cards) mark_month_passed();
    return true;
}

void MainScreen::discard_main_ahead() {
    if (ahead_.root.valid()) {
        swap_ahead_view();
        if (MainMapView* m = map()) m->stock_cards(*card_stock_);
        swap_ahead_view();
    }
    view_ahead_.drop();
    ahead_ = {};
    ahead_step_ = AheadStep::NONE;
}

void MainScreen::show_sect_home_screen() {
    if (!host_.feature_entry_allowed("sect")) return;
    cache_main_map_for_navigation();
    // A map that could not be parked keeps its cards for the way back.
    if (MainMapView* m = map()) m->stock_cards(*card_stock_);
    begin_building(MainView::SECT_HOME);
    mount_fresh_root();
    if (!build_scene(SECT_HOME_SCENE)) {
        std::fprintf(stderr, "Sect home screen scene not found: %s\n", SECT_HOME_SCENE);
        building_ = false;
        show_main_screen();
        return;
    }
    remember_resource_float_positions();
    MainHudView* hud = add_part<MainHudView>();
    SectHomeView* home = add_part<SectHomeView>();
    if (hud) hud_ = hud->weak_ref<MainHudView>();
    if (home) home_ = home->weak_ref<SectHomeView>();
    if (hud) hud->build_top();
    if (home) home->build();
    if (home) home->apply_layers();
    if (hud) hud->apply_sect_home_layers();
    if (ui::WindowLayoutService* service = host_.window_layout(); service && screen_.valid())
        ui::responsive_game_layout::install_sect_home(service, screen_.get());
    building_ = false;
    refresh_main_upgrade_notices();
}

// ---------------------------------------------------------------- navigation cache

Node* MainScreenHost::park_root(Control* root) {
    root->hide();
    root->set_process_mode(ProcessMode::Disabled);
    // The root clear spares a root marked so.
    root->set_meta("parked_main_root", true);
    root->reparent(host_node());
    return root;
}

void MainScreenHost::show_parked_root(Control* root) {
    Control* fresh = clear_root();
    Node* mount = fresh ? fresh->get_parent() : host_node();
    int index = fresh ? fresh->get_index() : -1;
    if (fresh && fresh->get_parent()) fresh->get_parent()->remove_child(fresh).reset();
    root->reparent(mount, index);
    root->show();
    root->set_process_mode(ProcessMode::Inherit);
    root->remove_meta("parked_main_root");
    if (dialog_stack()) dialog_stack()->set_root_layer(root);
}

void MainScreen::drop_parked_root() {
    Node* holder = parked_holder_.get();
    if (holder && (!parked_root_.valid() || parked_root_.get() != root_.get()))
        holder->queue_free();
    parked_holder_.reset();
    parked_root_.reset();
    parked_screen_.reset();
}

void MainScreen::cache_main_map_for_navigation() {
    if (!may_park_main_screen(host_.view() == MainView::MAIN, dialog_depth(), screen_.valid()))
        return;
    drop_parked_root();
    Control* root = root_.get();
    if (!root) return;
    // With time running the sect changes within its first day away (a third of a second), so
    // a stamp would not hold at the return; it costs a walk of the whole sect (8 ms with 2,000
    // persons) in the tap's frame. Without one, the way back refreshes the cards in place.
    parked_stamp_.reset();
    if (host_.is_time_paused()) parked_stamp_ = main_map_content_stamp(host_.roster());
    parked_screen_ = screen_;
    park_decorative_nodes();
    // Clearing the root spares the parked one; its parts go with it and come back with it.
    Node* holder = host_.park_root(root);
    parked_holder_ = holder ? holder->weak_ref() : WeakRef<Node>();
    parked_root_ = root_;
    root_.reset();
    hud_.reset();
    map_.reset();
    time_.reset();
}

bool MainScreen::keep_shown_main_view(bool mend_cards) {
    if (building_ || host_.view() != MainView::MAIN || !root_.valid() || !screen_.valid() ||
        parked_root_.valid() || ahead_step_ != AheadStep::NONE)
        return false;
    platform::note_busy_frame();
    MainMapView* m = map();
    Control* root = root_.get();
    // A dialog still open goes with a fresh root, as a rebuild clears it.
    if (!m || !hud() || !root->is_inside_tree() ||
        (host_.dialog_stack() && host_.dialog_stack()->depth() > 0) ||
        !(m->chart_still_fits() || (mend_cards && m->mend_chart())))
        return false;
    drag_.cancel();
    // The power total is counted again a few persons a frame with the month's refresh; the
    // notices scan the sect a few frames on.
    if (MainHudView* h = hud()) h->refresh_resources(false);
    host_.sync_xunyuan_token_cost_label();
    notices_due_ = NOTICES_AFTER_FRAMES;
    if (TimePanelView* t = time_panel()) t->forget_shown_state();
    refresh_time_controls();
    m->reposition();
    mark_month_passed();
    return true;
}

bool MainScreen::restore_main_map_for_navigation() {
    Control* parked = parked_root_.get();
    if (!parked) return false;
    RestoreDecision decision = restore_decision(
        true, parked_stamp_ && map_content_unchanged(*parked_stamp_, host_.roster()));
    // A month passed meanwhile ages every person: while the chart seats them as the map
    // does, its cards are refreshed in place over the next frames, as at a month's end on
    // the map (their looks the refresh's to mend), instead of every card made again in one
    // frame.
    auto* parked_map = parked->get_node_as<MainMapView>(MAIN_MAP_PART);
    const bool refresh_cards =
        decision != RestoreDecision::Reuse && parked_map && parked_map->chart_still_fits();
    if (decision != RestoreDecision::Reuse && !refresh_cards) {
        if (auto* m = parked->get_node_as<MainMapView>(MAIN_MAP_PART)) m->stock_cards(*card_stock_);
        drop_parked_root();
        return false;
    }
    host_.set_view(MainView::MAIN);
    park_decorative_nodes();
    host_.show_parked_root(parked);
    root_ = parked_root_;
    screen_ = parked_screen_;
    parked_holder_.reset();
    parked_root_.reset();
    parked_screen_.reset();
    find_parts();
    if (MainMapView* m = map()) attach_decorations(m->map_area());
    if (host_.dialog_stack()) host_.dialog_stack()->sync_time_pause_state();
    // The notices scan the sect (4 ms with 2,000 persons): a few frames on.
    if (MainHudView* h = hud()) h->refresh_resources(true);
    host_.sync_xunyuan_token_cost_label();
    notices_due_ = NOTICES_AFTER_FRAMES;
    if (TimePanelView* t = time_panel()) t->forget_shown_state();
    refresh_time_controls();
    if (MainMapView* m = map()) m->reposition();
    if (ui::WindowLayoutService* service = host_.window_layout(); service && screen_.valid())
        ui::responsive_game_layout::refresh_main(service, screen_.get());
    if (refresh_cards) mark_month_passed();
    return true;
}

// ---------------------------------------------------------------- decorative nodes

void MainScreen::park_decorative_nodes() {
    if (DecorationsView* d = decorations_.get()) d->park();
}

void MainScreen::attach_decorations(Control* area) {
    if (DecorationsView* d = decorations_.get()) d->attach(area);
}

Node* MainScreen::flying_roles() const {
    DecorationsView* d = decorations_.get();
    return d ? d->flying_roles() : nullptr;
}

Node* MainScreen::ambient_particles() const {
    DecorationsView* d = decorations_.get();
    return d ? d->ambient_particles() : nullptr;
}

// ---------------------------------------------------------------- HUD

void MainScreen::refresh_resource_hud(bool refresh_combat_power, bool notices_now) {
    if (MainHudView* h = hud()) h->refresh_resources(refresh_combat_power);
    host_.sync_xunyuan_token_cost_label();
    if (!notices_now)
        ask_notices(NOTICES_AFTER_FRAMES);
    else if (dialog_depth() == 0 && !host_.xunyuan_animation_running() &&
             host_.view() != MainView::OTHER)
        refresh_main_upgrade_notices();
}

void MainScreen::refresh_auto_xunyuan_hud() {
    if (MainHudView* h = hud()) h->refresh_resources(false);
}

Label* MainScreen::resource_label(const std::string& key) const {
    MainHudView* h = hud();
    return h ? h->resource_label(key) : nullptr;
}

Label* MainScreen::battle_power_label() const {
    MainHudView* h = hud();
    return h ? h->battle_power_label() : nullptr;
}

void MainScreen::set_main_upgrade_notice(Control* control, bool show,
                                         std::optional<Vector2> offset) {
    MainHudView::set_notice(control, show, offset);
}

void MainScreen::refresh_feature_groups() {
    if (ui::WindowLayoutService* service = host_.window_layout(); service && screen_.valid())
        ui::responsive_game_layout::refresh_feature_groups(service, screen_.get(), layout_hooks());
}

void MainScreen::refresh_main_upgrade_notices() {
    if (building_ || !screen_.valid()) return;
    if (MainHudView* h = hud()) h->refresh_notices();
}

// ---------------------------------------------------------------- the map

Control* MainScreen::map_layer() const {
    MainMapView* m = map();
    return m ? m->map_layer() : nullptr;
}

Control* MainScreen::connector_layer() const {
    MainMapView* m = map();
    return m ? m->connector_layer() : nullptr;
}

Control* MainScreen::role_card(int64_t registry_no) const {
    MainMapView* m = map();
    return m ? m->role_card(registry_no) : nullptr;
}

size_t MainScreen::role_card_count() const {
    MainMapView* m = map();
    return m ? m->role_card_count() : 0;
}

void MainScreen::set_chart(sect::ChartLayout chart) {
    chart_ = std::move(chart);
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
    map()->refresh_card(person);
}

void MainScreen::refresh_role_card_breakthrough_button(Control* card, const Dict& person) {
    if (MainMapView* m = map()) m->refresh_breakthrough_button(card, person);
}

void MainScreen::sync_main_role_ready_badge(Control* card, bool ready) {
    if (MainMapView* m = map()) m->sync_ready_badge(card, ready);
}

void MainScreen::track_visible_card_animation(Control* card, const TweenRef& animation) {
    if (MainMapView* m = map()) m->track_visible_animation(card, animation);
}

void MainScreen::sync_role_card_breakthrough_particles_layout(Control* card) {
    if (MainMapView* m = map()) m->sync_breakthrough_particles_layout(card);
}

void MainScreen::refresh_main_map_role_card_text_antialiasing() {
    if (MainMapView* m = map()) m->refresh_text_antialiasing();
}

void MainScreen::play_card_animations(Node* card, bool play) {
    if (MainMapView* m = map()) m->play_animations(card, play);
}

bool MainScreen::prepare_main_view(int64_t budget_usec, bool decode_portraits,
                                   bool wait_drawn_ahead) {
    if (!cards_ahead_done_) {
        const CardStock& stock = *card_stock_;
        prepare_stage_ = !stock.ahead          ? "cards ahead: chart"
                         : !stock.connectors   ? "cards ahead: connectors"
                         : !stock.ahead_listed ? "cards ahead: portraits listed"
                                               : "cards ahead";
        cards_ahead_done_ =
            MainMapView::make_cards_ahead(*this, *card_stock_, budget_usec, decode_portraits);
        return false;  // the power total takes a step of its own
    }
    if (!power_ahead_done_) {
        // Summed in the roster's order a budget at a time; nothing changes the sect meanwhile.
        prepare_stage_ = "battle power";
        platform::FrameBudget budget(budget_usec);
        if (!power_roster_) {
            power_roster_ = sect::get_roster(host_.roster());
            power_next_ = 0;
            power_sum_ = 0;
        }
        sect::SectRoster& roster = host_.roster();
        sect::RosterCalculationScope scope(roster);
        while (power_next_ < power_roster_->size()) {
            Dict p = power_roster_->get_dict(static_cast<int64_t>(power_next_++));
            power_sum_ += host_.living_battle_power(p);
            if (power_next_ < power_roster_->size() && !budget.may_go_on()) break;
        }
        if (power_next_ < power_roster_->size()) return false;
        power_roster_.reset();
        power_ahead_ = power_sum_;
        power_ahead_done_ = true;
        return false;
    }
    if (!build_main_ahead(budget_usec)) return false;
    // Its text and pictures drawn ahead as well, so the hand-over's frame only draws; a
    // caller that runs no frame between its calls does not wait for that.
    if (SceneTree* tree = SceneTree::current(); wait_drawn_ahead && tree && tree->ahead().busy() &&
                                                tree->frame_count() != drawn_ahead_frame_) {
        drawn_ahead_frame_ = tree->frame_count();
        prepare_stage_ = "view: drawn ahead";
        return false;
    }
    cards_ahead_done_ = false;
    power_ahead_done_ = false;
    return true;
}

int64_t MainScreen::sect_power_total() {
    int64_t total = 0;
    sect::SectRoster& roster = host_.roster();
    sect::RosterCalculationScope scope(roster);
    for (const Value& v : sect::get_roster(roster)) total += host_.living_battle_power(v.as_dict());
    return total;
}

void MainScreen::refresh_role_cards() {
    for (const Value& v : sect::get_roster(host_.roster())) {
        Dict p = v.as_dict();
        if (!p.get_bool("vacant")) refresh_role_card(p, true);
    }
}

void MainScreen::set_map_zoom(double zoom) {
    zoom_ = clamp_map_zoom(zoom);
    if (MainMapView* m = map()) {
        m->reposition();
        m->update_zoom_controls();
    }
}

void MainScreen::set_map_offset(Vector2 offset) {
    offset_ = offset;
    if (MainMapView* m = map()) m->reposition();
}

void MainScreen::focus_map_point(Vector2 p) {
    set_map_offset(focus_map_offset(p, zoom_));
}

namespace {

// The part of a frame (its own coordinates) that hides what passes under it: the rows nearly
// all opaque, counted from the side that meets the screen's edge. A frame's curls and
// fringes toward the map let the map show between them.
Rect2 solid_part(const TextureRect& frame, bool from_top) {
    const Rect2 whole{{0, 0}, frame.get_size()};
    if (!frame.texture) return whole;
    const Image& image = frame.texture->image();
    const StretchPlacement p = place_texture(frame.stretch_mode, frame.texture->size(), whole.size);
    if (image.empty() || !p.src.has_area() || !p.dst.has_area()) return whole;
    const int x0 = static_cast<int>(p.src.position.x), x1 = static_cast<int>(p.src.end().x);
    const int y0 = static_cast<int>(p.src.position.y), y1 = static_cast<int>(p.src.end().y);
    int rows = 0;
    for (; rows < y1 - y0; ++rows) {
        const int y = from_top ? y0 + rows : y1 - 1 - rows;
        int solid = 0;
        for (int x = x0; x < x1; ++x) solid += image.pixel(x, y)[3] >= 180;
        if (solid * 10 < (x1 - x0) * 9) break;
    }
    const float h = p.dst.size.y * static_cast<float>(rows) / p.src.size.y;
    return from_top ? Rect2(p.dst.position.x, p.dst.position.y, p.dst.size.x, h)
                    : Rect2(p.dst.position.x, p.dst.end().y - h, p.dst.size.x, h);
}

// The largest rectangle about the middle of a round picture (the compass) whose rim is all
// opaque, as drawn (its own coordinates): what it hides whole of what passes under it. Its
// corners let what passes behind show.
Rect2 solid_core(const TextureRef& texture, StretchMode mode, Vector2 size) {
    const Rect2 whole{{0, 0}, size};
    if (!texture) return whole;
    const Image& image = texture->image();
    const StretchPlacement p = place_texture(mode, texture->size(), size);
    if (image.empty() || !p.src.has_area() || !p.dst.has_area()) return whole;
    auto opaque = [&](Vector2 at) {
        const int x = std::clamp(static_cast<int>(at.x), 0, image.width - 1);
        const int y = std::clamp(static_cast<int>(at.y), 0, image.height - 1);
        return image.pixel(x, y)[3] >= 180;
    };
    constexpr int STEPS = 32, SAMPLES = 16;
    const Vector2 centre = p.src.center();
    for (int k = STEPS; k > 0; --k) {
        const Vector2 half = p.src.size * (0.5f * static_cast<float>(k) / STEPS);
        const Rect2 r{centre - half, half * 2};
        bool solid = true;
        for (int i = 0; i <= SAMPLES && solid; ++i) {
            const float t = static_cast<float>(i) / SAMPLES;
            const float x = r.position.x + (r.size.x - 1) * t,
                        y = r.position.y + (r.size.y - 1) * t;
            solid = opaque({x, r.position.y}) && opaque({x, r.end().y - 1}) &&
                    opaque({r.position.x, y}) && opaque({r.end().x - 1, y});
        }
        if (!solid) continue;
        const Vector2 scale{p.dst.size.x / p.src.size.x, p.dst.size.y / p.src.size.y};
        return Rect2(p.dst.position + (r.position - p.src.position) * scale, r.size * scale);
    }
    return {};
}

}  // namespace

namespace {

// A control and each visible piece it holds (a shortcut's reward mark beside its strip, the
// time panel's pause line over it), in the root's coordinates, each as it is drawn.
void add_pieces(const Control* c, const Transform2D& to_screen, std::vector<Rect2>& out) {
    if (c->get_size().x > 0 && c->get_size().y > 0)
        out.push_back(to_screen.xform_rect(c->get_global_rect()));
    for (const auto& child : c->children())
        if (auto* part = dynamic_cast<const Control*>(child.get()); part && part->is_visible())
            add_pieces(part, to_screen, out);
}

// The rows of a picture's middle half that are nearly all opaque, as one band across the
// picture as drawn (its own coordinates): what it hides of what passes under it.
Rect2 solid_body(const TextureRect& picture) {
    const Rect2 whole{{0, 0}, picture.get_size()};
    if (!picture.texture) return whole;
    const Image& image = picture.texture->image();
    const StretchPlacement p =
        place_texture(picture.stretch_mode, picture.texture->size(), whole.size);
    if (image.empty() || !p.src.has_area() || !p.dst.has_area()) return whole;
    const int x0 = static_cast<int>(p.src.position.x + p.src.size.x * 0.25f);
    const int x1 = static_cast<int>(p.src.position.x + p.src.size.x * 0.75f);
    const int y0 = static_cast<int>(p.src.position.y), y1 = static_cast<int>(p.src.end().y);
    int first = -1, last = -1;
    for (int y = y0; y < y1; ++y) {
        int solid = 0;
        for (int x = x0; x < x1; ++x) solid += image.pixel(x, y)[3] >= 180;
        if (solid * 10 < (x1 - x0) * 9) continue;
        if (first < 0) first = y;
        last = y;
    }
    if (first < 0) return {};
    const float k = p.dst.size.y / p.src.size.y;
    return Rect2(p.dst.position.x, p.dst.position.y + (first - y0) * k, p.dst.size.x,
                 (last - first + 1) * k);
}

}  // namespace

namespace {

// The first node named `name` below `root` in the order `find_child` walks, passing by the
// map's cards and connectors (some 40,000 nodes with 2,000 persons).
Node* find_beside_map(const Node* root, std::string_view name, const Node* cards,
                      const Node* connectors) {
    for (const auto& c : root->children()) {
        if (c->get_name() == name) return c.get();
        if (c.get() == cards || c.get() == connectors) continue;
        if (Node* deeper = find_beside_map(c.get(), name, cards, connectors)) return deeper;
    }
    return nullptr;
}

}  // namespace

FocusScene MainScreen::hud_over_map() const {
    FocusScene scene;
    scene.view = MAIN_SCENE_RECT_DEFAULT;
    Control* root = screen_.get();
    if (!root) return scene;
    const Transform2D to_screen = root->get_global_transform().affine_inverse();
    const Node* cards = map_layer();
    const Node* connectors = connector_layer();
    auto find = [&]<class T = Control>(std::string_view name) {
        return dynamic_cast<T*>(find_beside_map(root, name, cards, connectors));
    };
    auto add = [&](std::vector<Rect2>& to, std::string_view name) {
        auto* c = find(name);
        if (c && c->is_visible_in_tree()) to.push_back(to_screen.xform_rect(c->get_global_rect()));
    };
    // With the pieces each holds (the task's reward beside its strip, the pause line).
    auto add_all = [&](std::vector<Rect2>& to, std::string_view name) {
        auto* c = find(name);
        if (c && c->is_visible_in_tree()) add_pieces(c, to_screen, to);
    };
    add(scene.hud_top, "BattlePowerFrame");
    // The power's pill waits under the figure while it rolls, as a new member makes it do.
    if (auto* figure = find("BattlePowerValue"))
        if (auto* hud = dynamic_cast<Control*>(figure->get_parent()))
            scene.hud_top.push_back(to_screen.xform_rect(hud->get_global_transform().xform_rect(
                Rect2(POWER_BADGE_CENTER - POWER_BADGE_SIZE * 0.5f, POWER_BADGE_SIZE))));
    // The year's bulletin, shown or waiting to be: news, as the tournament lines are, it
    // fades where a card's words or head pass under it.
    if (ChatterView* c = chatter_.get())
        if (std::optional<Rect2> band = c->bulletin_band())
            if (const Node* host = host_.host_node(); auto* h = dynamic_cast<const Control*>(host))
                scene.yielding.push_back(
                    to_screen.xform_rect(h->get_global_transform().xform_rect(*band)));
    // The tournament lines, also while a rebuilt screen waits for them to come back.
    if (forecast_area_) scene.yielding.push_back(*forecast_area_);
    add(scene.yielding, "TournamentForecastBand");
    // The tabs rise above the bottom frame, each with its lock while its feature is shut.
    for (const char* name : {"TaskShortcutButton", "TaskListButton", "TimePanel", "XunyuanButton",
                             "SectButton", "WarehouseButton", "TrainButton", "FightButton"})
        add_all(scene.hud_bottom, name);
    // The frames, as far as they hide what passes under them, and the plate hanging from the
    // top one.
    // Each reaches the screen's edge beyond it: what shows in the sliver between them (the
    // top frame stands below the window's safe top) is cut by both, out of view.
    for (const auto& [name, from_top] : {std::pair{"TopFrame", true}, {"BottomFrame", false}})
        if (auto* frame = find.operator()<TextureRect>(name);
            frame && frame->is_visible_in_tree()) {
            Rect2 solid = to_screen.xform_rect(
                frame->get_global_transform().xform_rect(solid_part(*frame, from_top)));
            if (from_top)
                solid =
                    solid.merge(Rect2(solid.position.x, scene.screen.position.y, solid.size.x, 0));
            else
                solid = solid.merge(Rect2(solid.position.x, scene.screen.end().y, solid.size.x, 0));
            scene.hud_edges.push_back(solid);
        }
    // The button columns down the sides, each button whole with its marks.
    for (const char* column : {"SafeLeftButtons", "SafeRightButtons"})
        if (auto* c = find(column); c && c->is_visible_in_tree())
            for (const auto& child : c->children())
                if (auto* art = dynamic_cast<const Control*>(child.get()); art && art->is_visible())
                    for (const auto& button : art->children())
                        if (auto* b = dynamic_cast<const Control*>(button.get());
                            b && b->is_visible()) {
                            std::vector<Rect2> pieces;
                            add_pieces(b, to_screen, pieces);
                            if (pieces.empty()) continue;
                            Rect2 whole = pieces.front();
                            for (const Rect2& p : pieces) whole = whole.merge(p);
                            scene.hud_sides.push_back(whole);
                        }
    // The compass stands on the bottom frame: what its round body and the frame hide whole is
    // out of view.
    if (auto* compass = find.operator()<TextureButton>("XunyuanButton");
        compass && compass->is_visible_in_tree())
        scene.hud_edges.push_back(to_screen.xform_rect(compass->get_global_transform().xform_rect(
            solid_core(compass->texture_normal, compass->stretch_mode, compass->get_size()))));
    // The plate as much as it hides: its body, not the cords above it and the clouds at its
    // ends; the map scrolls under it as under the frames.
    if (auto* plate = find.operator()<TextureRect>("SectNameFrame");
        plate && plate->is_visible_in_tree()) {
        scene.hud_edges.push_back(
            to_screen.xform_rect(plate->get_global_transform().xform_rect(solid_body(*plate))));
    }
    return scene;
}

MapView MainScreen::open_view_focus(Control* card, bool opening,
                                    std::optional<double> at_zoom) const {
    const double start_zoom = at_zoom.value_or(zoom_);
    const Vector2 point = card ? ui::role_card_visible_center_position(card) : Vector2{};
    const MapView centred{start_zoom, focus_map_offset(point, start_zoom)};
    Control* root = screen_.get();
    MainMapView* m = const_cast<MainScreen*>(this)->map();
    Control* layer = map_layer();
    if (!card || !root || !m || !layer) return centred;
    const Transform2D to_screen = root->get_global_transform().affine_inverse();
    // The map's own rectangles in its unscaled space: each stands on screen at the layer's
    // origin plus its place times the zoom, and the origin moves with the offset.
    const Transform2D to_map = (to_screen * layer->get_global_transform()).affine_inverse();
    const Vector2 origin = to_screen.xform(layer->get_global_transform().origin) - offset_;
    auto in_map = [&](const Rect2& global) {
        return to_map.xform_rect(to_screen.xform_rect(global));
    };
    const Rect2 card_rect = in_map(card->get_global_rect());
    auto* cards = dynamic_cast<Control*>(card->get_parent());
    // The card it hangs from: the nearest card of the row above.
    const Vector2 slot = card->get_meta("slot_position").as_vector2(card->get_position());
    Control* above = nullptr;
    Vector2 above_slot;
    for (int i = 0; cards && i < cards->get_child_count(); ++i) {
        auto* other = dynamic_cast<Control*>(cards->get_child(i));
        if (!other || other == card || !other->has_meta("slot_position")) continue;
        const Vector2 at = other->get_meta("slot_position").as_vector2();
        if (at.y >= slot.y) continue;
        if (!above || at.y > above_slot.y ||
            (at.y == above_slot.y && std::abs(at.x - slot.x) < std::abs(above_slot.x - slot.x))) {
            above = other;
            above_slot = at;
        }
    }
    // Every card that could come into view at any zoom tried: its words and its head.
    const Rect2 near =
        card_rect.grow(MAIN_SCENE_RECT_DEFAULT.size.y / static_cast<float>(ZOOM_MIN));
    std::vector<Rect2> words, heads, head_cards, pictures, picture_words;
    std::vector<std::vector<Rect2>> head_words;
    // The map may zoom out only as far as every card's words stay at the readable size.
    double readable_zoom = ZOOM_MIN;
    // A card on the layer itself is placed by its own transform alone: far ones are passed
    // by without their global transforms (2,000 of them at a restart's first frame).
    auto card_in_map = [&](Control* c) {
        if (c->get_parent() == layer && !c->top_level)
            return c->get_transform().xform_rect(Rect2(Vector2(), c->get_size()));
        return in_map(c->get_global_rect());
    };
    for (const auto& [no, ref] : m->role_cards()) {
        Control* c = ref.get();
        if (!c || !card_in_map(c).intersects(near)) continue;
        if (c != card && !c->is_visible_in_tree()) continue;
        // The card's words: with them gone under the frames or the plate, so is its head.
        std::optional<Rect2> its_words;
        std::vector<Rect2> each_word;
        for (const char* w : {"CharacterPreview/RoleLabel", "CharacterPreview/LevelBadge"})
            if (auto* label = c->get_node_as<Control>(w); label && label->is_visible()) {
                words.push_back(in_map(label->get_global_rect()));
                each_word.push_back(words.back());
                its_words = its_words ? its_words->merge(words.back()) : words.back();
                if (auto* l = dynamic_cast<Label*>(label); l && zoom_ > 0) {
                    const Transform2D t = l->get_global_transform();
                    const double shown = l->text_style().size *
                                         std::min(t.x.length(), t.y.length()) *
                                         ui::DEFAULT_WINDOW_SCALE;
                    if (shown > 0)
                        readable_zoom =
                            std::max(readable_zoom, zoom_ * ui::MIN_TEXT_PIXELS / shown);
                }
            }
        if (auto* face = c->get_node_as<Control>("CharacterPreview/AvatarMask"))
            if (std::optional<Rect2> f = ui::face_rect(face); f && face->is_visible()) {
                heads.push_back(in_map(*f));
                head_cards.push_back(its_words ? *its_words : in_map(c->get_global_rect()));
                head_words.push_back(each_word);
            }
        if (auto* picture = c->get_node_as<Control>("CharacterPreview/RoleBg");
            opening && its_words && picture && picture->is_visible()) {
            pictures.push_back(in_map(picture->get_global_rect()));
            picture_words.push_back(*its_words);
        }
    }
    const FocusScene hud = hud_over_map();
    auto scene_at = [&](double zoom, float sideways) {
        const Vector2 offset = focus_map_offset(point, zoom) + Vector2(sideways, 0);
        const float z = static_cast<float>(zoom);
        auto on_screen = [&](Rect2 r) {
            return Rect2(origin + offset + r.position * z, r.size * z);
        };
        FocusScene scene = hud;
        scene.card = on_screen(card_rect);
        if (above) scene.above = on_screen(in_map(above->get_global_rect()));
        // The place moves the map by less than two screens: what lies further off stays out
        // of view at any of them (of a long chain, most cards).
        const Rect2 reach = hud.screen.grow(2 * hud.screen.size.y);
        for (const Rect2& w : words)
            if (const Rect2 at = on_screen(w); at.intersects(reach)) scene.words.push_back(at);
        for (size_t i = 0; i < heads.size(); ++i) {
            const Rect2 its_card = on_screen(head_cards[i]);
            if (!its_card.intersects(reach)) continue;
            scene.faces.push_back(on_screen(heads[i]));
            scene.face_cards.push_back(its_card);
            std::vector<Rect2>& each = scene.face_words.emplace_back();
            for (const Rect2& w : head_words[i]) each.push_back(on_screen(w));
        }
        scene.opening = opening;
        for (size_t i = 0; i < pictures.size(); ++i) {
            const Rect2 its_words = on_screen(picture_words[i]);
            if (!its_words.intersects(reach)) continue;
            scene.pictures.push_back(on_screen(pictures[i]));
            scene.picture_words.push_back(its_words);
        }
        return std::pair{scene, offset};
    };
    auto view_at = [&](double zoom, float sideways, FocusPlace& place, FocusScene* seen = nullptr) {
        auto [scene, offset] = scene_at(zoom, sideways);
        place = focus_place(scene);
        if (seen) *seen = std::move(scene);
        return MapView{zoom, offset + Vector2(0, place.shift)};
    };
    // A button down a side may stand over a card beside the focused one: the map then moves
    // sideways, by no more than a column's width, to the few places the cards' edges and the
    // buttons' give (each judged once, not a search across the map).
    float column = 0;
    for (const Rect2& b : hud.hud_sides) column = std::max(column, b.size.x);
    column += FOCUS_MARGIN;
    constexpr size_t SIDE_TRIES = 3;
    auto less_hidden = [](const FocusPlace& a, const FocusPlace& b) {
        if (a.room != b.room) return a.room;
        if (a.words != b.words) return a.words < b.words;
        return a.faces < b.faces - 1e-3f;
    };
    // At the map's zoom, unless that leaves a card's words or head (opening, its picture)
    // under the HUD: then moved sideways, then at the nearest zoom further out, with every
    // card's words still readable, that leaves none there; where none does, the place at the
    // map's zoom that leaves least there.
    FocusPlace place, least;
    FocusScene seen;
    MapView kept = view_at(start_zoom, 0, least, &seen);
    if (least.unhidden()) return kept;
    for (const float by : side_moves(seen, least.shift, column, SIDE_TRIES)) {
        const MapView moved = view_at(start_zoom, by, place);
        if (place.unhidden() && place.room) return moved;
        if (less_hidden(place, least)) {
            least = place;
            kept = moved;
        }
    }
    constexpr double OUT_STEP = 0.02;
    for (double zoom = start_zoom - OUT_STEP; zoom >= readable_zoom - 1e-9; zoom -= OUT_STEP) {
        const MapView further = view_at(zoom, 0, place);
        if (place.unhidden() && place.room) return further;
    }
    return kept;
}

void MainScreen::animate_focus_on_person_card(const Dict& person, double seconds,
                                              std::function<void()> done) {
    MainMapView* m = map();
    if (!m) {
        if (done) done();
        return;
    }
    m->animate_focus(role_card(person.get_int("registry_no", -1)), seconds, std::move(done));
}

std::vector<std::string> MainScreen::cards_under_hud() {
    std::vector<std::string> cut;
    Control* root = screen_.get();
    MainMapView* m = map();
    SceneTree* tree = root ? root->get_tree() : nullptr;
    if (!root || !m || !tree) return cut;
    const Transform2D to_screen = root->get_global_transform().affine_inverse();
    const FocusScene hud = hud_over_map();
    // Words hidden this much under the frames and the plate are scrolled away with their card;
    // what lies off the screen is not looked at.
    constexpr float OUT_OF_VIEW = 0.9f;
    auto under_edges = [&](Rect2 r) {
        r = r.intersection(hud.screen);
        const float area = r.size.x * r.size.y;
        float hidden = 0;
        for (const Rect2& e : hud.hud_edges) {
            const Rect2 part = r.intersection(e);
            if (part.size.x > 0 && part.size.y > 0) hidden += part.size.x * part.size.y;
        }
        return area > 0 ? hidden / area : 1.0f;
    };
    // Each card whose words show is looked at whole, as a figure a player must see: its frame,
    // its portrait (hat and hair with the face) and its words.
    std::vector<Control*> pictures;
    std::vector<std::pair<Control*, std::optional<Rect2>>> portraits;
    std::vector<std::string> card_words;
    for (const auto& [no, ref] : m->role_cards()) {
        Control* card = ref.get();
        if (!card || !card->is_visible_in_tree()) continue;
        auto* picture = card->get_node_as<Control>("CharacterPreview/RoleBg");
        if (!picture || !picture->is_visible_in_tree() || ui::face_rect(picture)) continue;
        std::optional<Rect2> words;
        for (const char* w : {"CharacterPreview/RoleLabel", "CharacterPreview/LevelBadge"})
            if (auto* label = card->get_node_as<Control>(w); label && label->is_visible_in_tree()) {
                const Rect2 r = to_screen.xform_rect(label->get_global_rect());
                words = words ? words->merge(r) : r;
            }
        if (!words || !words->intersects(hud.screen) || under_edges(*words) >= OUT_OF_VIEW)
            continue;
        ui::mark_figure(picture, card);
        pictures.push_back(picture);
        if (auto* portrait = card->get_node_as<Control>("CharacterPreview/AvatarMask");
            portrait && portrait->is_visible_in_tree()) {
            portraits.emplace_back(portrait, ui::face_uv(portrait));
            ui::mark_figure(portrait, card);
        }
        for (const char* w : {"CharacterPreview/RoleLabel", "CharacterPreview/LevelBadge"})
            if (auto* label = card->get_node_as<Control>(w); label && label->is_visible_in_tree())
                card_words.push_back(label->get_path());
    }
    if (pictures.empty()) return cut;
    for (Control* picture : pictures) card_words.push_back(picture->get_path());
    for (const auto& [portrait, uv] : portraits) card_words.push_back(portrait->get_path());
    // Any cut at all: a corner under the task's reward shows as much as a side under the date.
    for (const ui::CoveredText& t : ui::find_covered_text(tree, root, {0, 0, 750, 1334}, 0.0f))
        if (std::find(card_words.begin(), card_words.end(), t.path) != card_words.end())
            cut.push_back(ui::describe(t));
    for (Control* picture : pictures) ui::mark_face(picture, Rect2());
    // The portraits keep the head their card marked.
    for (const auto& [portrait, uv] : portraits) {
        ui::mark_face(portrait, Rect2());
        if (uv) ui::mark_face(portrait, *uv);
    }
    return cut;
}

void MainScreen::center_on_leader() {
    int64_t no = host_.roster().leader.get_int("registry_no", -1);
    Control* card = role_card(no);
    if (!card) return;
    const MapView view = open_view_focus(card, true);
    set_map_zoom(view.zoom);
    set_map_offset(view.offset);
}

// ---------------------------------------------------------------- time panel

Label* MainScreen::time_date_label() const {
    TimePanelView* t = time_panel();
    return t ? t->date_label() : nullptr;
}

BaseButton* MainScreen::time_play_pause_button() const {
    TimePanelView* t = time_panel();
    return t ? t->play_pause_button() : nullptr;
}

void MainScreen::refresh_time_controls() {
    if (TimePanelView* t = time_panel()) t->refresh();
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
    if (ChatterView* c = chatter_.get()) c->advance_bulletin(delta);
    bool visible = main_time_ui_visible();
    MainMapView* m = map();
    if (!visible) {
        if (m) m->clear_level_ups();
        if (floating_gains_) floating_gains_->clear_active();
        host_.sect_host().pending_monthly_point_gains().clear();
        return;
    }
    if (m) m->advance_level_ups(delta);
    if (monthly_ui_dirty_) {
        monthly_ui_dirty_ = false;
        // The notices scan the sect (4 ms with 2,000 persons): a few frames on, not beside
        // the month's own work or a return to the map.
        refresh_resource_hud(false, false);
        refresh_time_controls();
        role_refresh_queue_.clear();
        upkeep_taken_ = 0;
        std::vector<Dict> people;
        for (const Value& v : sect::get_roster(host_.roster())) {
            role_refresh_queue_.push_back(v.as_dict());
            people.push_back(v.as_dict());
        }
        if (MainHudView* h = hud()) h->queue_power_refresh(std::move(people));
    }
    // A frame of no time (an automated run's, see platform::note_work_left) only goes on
    // with what a spent budget left of the last frame's share.
    const bool timed = delta > 0;
    if (MainHudView* h = hud()) h->advance_power_refresh(timed);
    if (timed) upkeep_taken_ = 0;
    platform::FrameBudget budget(UPKEEP_CARD_BUDGET_US);
    for (bool first = true; upkeep_taken_ < UPKEEP_CARDS_PER_FRAME && !role_refresh_queue_.empty();
         first = false) {
        if (!first && !budget.may_go_on()) break;
        Dict p = role_refresh_queue_.front();
        role_refresh_queue_.pop_front();
        ++upkeep_taken_;
        refresh_role_card(p, false);
    }
    // At most six gains start per frame; the rest wait in the list for the next frames.
    Array& pending = host_.sect_host().pending_monthly_point_gains();
    if (floating_gains_ && !pending.empty()) {
        if (timed) floating_gains_->show_pending_monthly_gain_floaters(pending);
    } else {
        pending.clear();
    }
    if (role_refresh_queue_.empty()) {
        std::vector<int64_t> entries = pending_upgrades_.entries();
        for (int64_t no : entries) {
            if (Control* card = role_card(no)) {
                if (main_time_ui_visible()) map()->show_level_up(card);
                pending_upgrades_.erase(no);
            }
        }
    }
    if (main_screen::death_notice_opening(*this)) return;
    Dict& shortfall = host_.sect_host().pending_yearly_stipend_shortfall();
    if (!shortfall.empty() && !shortfall.get_bool("prompted")) {
        host_.open_yearly_stipend_shortfall_dialog();  // before any death notice
        return;
    }
    main_screen::open_next_lifespan_death_notice(host_, *this);
}

void MainScreen::advance_frame(double delta) {
    bool active = main_time_ui_visible();
    if (ChatterView* c = chatter_.get()) c->advance(delta);
    if (MainHudView* h = hud()) h->advance_power(delta, active);
    if (notices_due_ > 0 && --notices_due_ == 0 && dialog_depth() == 0 &&
        !host_.xunyuan_animation_running() && host_.view() != MainView::OTHER)
        refresh_main_upgrade_notices();
    keep_forecast_off_cards(delta);
}

bool MainScreen::card_words_or_head_meet(Rect2 over) const {
    MainMapView* m = const_cast<MainScreen*>(this)->map();
    if (!m) return false;
    const Control* parent = nullptr;
    Transform2D parent_xf;
    for (const auto& [no, ref] : m->role_cards()) {
        Control* card = ref.get();
        if (!card) continue;
        // Its words and face lie inside its draw reach: a card whose reach misses is passed
        // by without looking its parts up.
        if (const std::optional<float>& reach = card->draw_reach(); reach && !card->top_level) {
            Transform2D xf;
            if (const Control* p = to_control(card->get_parent())) {
                if (p != parent) {
                    parent = p;
                    parent_xf = p->get_global_transform();
                }
                xf = parent_xf * card->get_transform();
            } else {
                xf = card->get_global_transform();
            }
            const Rect2 r = xf.xform_rect(Rect2({0, 0}, card->get_size()).grow(*reach));
            if (!r.intersects(over)) continue;
        }
        if (!card->is_visible_in_tree()) continue;
        for (const char* words : {"CharacterPreview/RoleLabel", "CharacterPreview/LevelBadge"})
            if (auto* w = card->get_node_as<Control>(words);
                w && w->is_visible_in_tree() && w->get_global_rect().intersects(over))
                return true;
        if (auto* face = card->get_node_as<Control>("CharacterPreview/AvatarMask");
            face && face->is_visible_in_tree())
            if (std::optional<Rect2> f = ui::face_rect(face); f && f->intersects(over)) return true;
    }
    return false;
}

void MainScreen::keep_forecast_off_cards(double delta) {
    Control* root = screen_.get();
    MainMapView* m = map();
    if (!root || !m) return;
    // Beside the time panel, where the tournament puts them: no walk of the whole screen
    // every frame.
    Control* panel = to_control(main_screen_node("MapArea/TimePanel"));
    Node* area = panel ? panel->get_parent() : nullptr;
    Control* lines = area ? to_control(area->get_node("TournamentForecast")) : nullptr;
    Control* band = area ? to_control(area->get_node("TournamentForecastBand")) : nullptr;
    if (band) {
        // Kept while the screen is built anew: the lines come back where they stood.
        forecast_area_.reset();
        if (band->is_visible_in_tree())
            forecast_area_ =
                root->get_global_transform().affine_inverse().xform_rect(band->get_global_rect());
    }
    if (!lines || !band || !lines->is_visible_in_tree()) return;
    // The tournament lines are news; a card's name and realm are the chart itself. Where a
    // card's words pass under the lines (the map panned up), the lines fade away until the
    // words move on. The cards are looked at again only once the lines, the map's place or
    // a card changed (2,000 of them every frame took up to 1.5 ms).
    const Rect2 over = band->get_global_rect().merge(lines->get_global_rect());
    Control* layer = m->map_layer();
    const ForecastKey key{m, over, layer ? layer->get_global_transform() : Transform2D(),
                          m->role_cards().size(), m->card_changes()};
    if (!forecast_key_ || !(*forecast_key_ == key)) {
        forecast_under_ = card_words_or_head_meet(over);
        forecast_key_ = key;
    }
    const bool under = forecast_under_;
    constexpr float FADE_PER_SECOND = 6.0f;
    const float step = static_cast<float>(std::max(0.0, delta)) * FADE_PER_SECOND;
    const float alpha = std::clamp(lines->modulate.a + (under ? -step : step), 0.0f, 1.0f);
    lines->modulate.a = alpha;
    band->modulate.a = alpha;
}

void MainScreen::forget_sect() {
    power_ = PowerMotionState();
    power_ahead_.reset();
    power_roster_.reset();
    power_next_ = 0;
    power_sum_ = 0;
    cards_ahead_done_ = power_ahead_done_ = false;
    if (MainHudView* h = hud()) h->forget_power();
    monthly_ui_dirty_ = false;
    notices_due_ = 0;
    role_refresh_queue_.clear();
    upkeep_taken_ = 0;
    pending_upgrades_.clear();
    forecast_area_.reset();
    forecast_key_.reset();
    drag_.cancel();
    drop_parked_root();
    parked_stamp_.reset();
    discard_main_ahead();
    card_stock_->clear();
    card_stock_->geometry.reset();
    chart_ = sect::ChartLayout();
    reset_chatter();
}

// ---------------------------------------------------------------- chatter

void MainScreen::clear_bubbles() {
    if (ChatterView* c = chatter_.get()) c->clear_bubbles();
}

void MainScreen::reset_chatter() {
    if (ChatterView* c = chatter_.get()) c->reset();
}

size_t MainScreen::bubble_count() const {
    ChatterView* c = chatter_.get();
    return c ? c->bubble_count() : 0;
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
    set_map_offset(offset_ + delta);
}

}  // namespace veltmar::main_screen
