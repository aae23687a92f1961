/*
 * Carries an expedition from the route list to the map and back to the main screen: it offers the
 * routes, starts a run, builds or reuses the map, sails the ship between nodes and ends a run that
 * is given up. The run is a Dict reached through run_of, and the scene nodes are drawn from it; a
 * fresh map and a parked one both end in refresh_map_state, which redraws the run's parts and then
 * saves. Work that goes on past the current call (tweens, deferred calls, coroutines, save
 * answers) holds the dialog weakly and looks the run up again when it needs it. While the
 * preparation page shows, a map can be built hidden a few pieces a frame, and build_map takes it
 * over if it is whole and for the run's route.
 */
#include "xuhai/xuhai_flow.h"
#include "shell/host_persistence.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

#include "core/number_formatter.h"
#include "core/utf8.h"
#include "engine/containers.h"
#include "engine/coroutine.h"
#include "engine/easing.h"
#include "engine/layout.h"
#include "engine/scene_tree.h"
#include "engine/screen_ahead.h"
#include "engine/tween.h"
#include "items/xuhai_item_catalog.h"
#include "platform/frame_budget.h"
#include "registry/task_shortcut_service.h"
#include "shell/game_host.h"
#include "shell/host.h"
#include "shell/host_persistence.h"
#include "shell/text_catalog.h"
#include "ui/covered_text.h"
#include "ui/dialog_stack.h"
#include "ui/node_util.h"
#include "ui/notice_dialog.h"
#include "ui/secondary_popup.h"
#include "ui/text_styling.h"
#include "xuhai/xuhai_enemy_catalog.h"
#include "xuhai/xuhai_map_layout_rules.h"
#include "xuhai/xuhai_map_screen.h"
#include "xuhai/xuhai_map_select_screen.h"
#include "xuhai/xuhai_resume.h"
#include "xuhai/xuhai_route_catalog.h"
#include "xuhai/xuhai_run_rules.h"
#include "xuhai/xuhai_run_start_rules.h"
#include "xuhai/xuhai_voyage_feature.h"
#include "xuhai/xuhai_voyage_flow.h"
#include "xuhai/xuhai_voyage_rules.h"
#include "xuhai_gear/xuhai_expedition_dialog.h"
#include "xuhai_gear/xuhai_gear_service.h"
#include "xuhai_gear/xuhai_item_icons.h"
#include "xuhai_gear/xuhai_live_run.h"
#include "xuhai_gear/xuhai_loadout_rules.h"
#include "xuhai_gear/xuhai_loot_box_rules.h"
#include "xuhai_gear/xuhai_run_service.h"
#include "xuhai_gear/xuhai_storage_rules.h"

namespace veltmar::xuhai {

using xuhai_gear::LiveRun;

namespace {

constexpr const char* ART = "美术素材/UI控件/";
constexpr const char* TIP_GREEN_HTML = "#2b8f4c";
constexpr const char* TIP_RED_HTML = "#c4233e";

// May give null, so the callers here test the result before using it.
xuhai_gear::XuhaiGearService* gear_service(shell::GameHost& game) {
    return game.host().features.service<xuhai_gear::XuhaiGearService>();
}

// Resumes in the next frame, however early in this one it is asked (a task waiting for the
// next frame from the frame's input runs again in the same frame's processing), and only in
// one in which time passes: what it starts (a save that copies the month timer, the map's
// building) then starts in the same frame however fast the machine finished the last one.
// Work spread over frames that notes what it leaves takes `any_frame`, going on in the frames
// of no time in which an automated run finishes it.
detail::WaitAwaiter later_frame(SceneTree* tree, bool any_frame = false) {
    // The frame number is noted at the call, not at the first check. Asked in frame 10, a check
    // still made in frame 10 fails; frame 11 passes if time went by in it, or at once with
    // any_frame.
    const uint64_t frame = tree->frame_count();
    WaitClock clock;
    clock.process_always = true;
    return wait_until(
        [tree, frame, any_frame] {
            return tree->frame_count() > frame && (any_frame || tree->last_unscaled_delta() > 0);
        },
        clock);
}

// Gives null for a null parent as well as for a node that is not a Control, so lookups can be
// chained, as with HUD and then button, and tested once at the end.
Control* child_control(Node* parent, const std::string& path) {
    return parent ? dynamic_cast<Control*>(parent->get_node(path)) : nullptr;
}

// The format must read its numbers with %lld, as both are passed as long long; one with a single
// placeholder leaves b unread. The result is cut at 95 characters.
std::string fmt(const char* f, long long a, long long b = 0) {
    char buf[96];
    std::snprintf(buf, sizeof buf, f, a, b);
    return buf;
}

// Expects at least two numbers in the array; node_point checks that for the run's positions before
// it calls this.
Vector2 to_vec(const Array& p) {
    return {static_cast<float>(p.get_float(0)), static_cast<float>(p.get_float(1))};
}

// The position laid out for the run wins, and the route's own "p" is the fallback. Just the
// "map_node_positions" key is read from the first argument, so a Dict holding nothing else will
// do; MapScreenBuilder passes one like that because it may work before a run exists.
Vector2 node_point(const Dict& run, const Dict& route, const std::string& id) {
    Array p = run.get_dict("map_node_positions").get_array(id);
    if (p.size() >= 2) return to_vec(p);
    return to_vec(route_node(route, id).get_array("p"));
}

// Looks in the list of `from` alone, so a link counts in the direction in which it is listed. It
// can be sailed both ways when both nodes name each other.
bool linked(const Dict& route, const std::string& from, const std::string& to) {
    for (const Value& v : route_node(route, from).get_array("n"))
        if (v.str() == to) return true;
    return false;
}

// ---- the run's marks on the dialog (the task guide reads where the ship is and may go)

void mirror_run_marks(Control* dialog, const Dict& run) {
    // LiveRun wraps a mutable Dict, hence the cast. This function calls just its readers.
    LiveRun live(const_cast<Dict&>(run));
    dialog->set_meta("current", live.current());
    dialog->set_meta("moving", live.moving());
    dialog->set_meta("route", live.route());
    dialog->set_meta("formation_id", live.formation_id());
}

// ---- the time row

void draw_remaining_time_value(Dict& run, Control* hud) {
    // The row is made anew at each draw instead of being updated, because its colour and its pulse
    // depend on the remaining time and on a flag in the run.
    Control* frame = child_control(hud, "TimeFrame");
    auto* label = dynamic_cast<Label*>(child_control(hud, "TimeFrame/TimeLabel"));
    if (!frame) return;
    if (Node* old = frame->get_node("RemainingTimeRow")) {
        // queue_free leaves the old row in the tree for a while, so it gives up its name first;
        // the new row can then be found under that name at the next draw.
        old->set_name("RemainingTimeRow_retired");
        old->queue_free();
    }
    // The scene's own label would show through the row that replaces it.
    if (label) label->hide();
    LiveRun live(run);
    int64_t remaining = live.time_remaining();
    int64_t maximum = live.time_max();
    TimeRowStyle style = time_row_style(remaining, run.get_bool("pulse_low_time_on_next_draw"));
    auto row = std::make_unique<HBoxContainer>();
    row->set_name("RemainingTimeRow");
    row->set_rect({0, 0, frame->get_size().x, frame->get_size().y});
    row->alignment = BoxAlignment::Center;
    row->mouse_filter = MouseFilter::Ignore;
    // Returns a plain pointer to a label the row owns. Moving the row into the frame later does
    // not move the label, so `value` stays good for the pulse below.
    auto add = [&](const char* name, const std::string& text, Color colour) {
        auto l = std::make_unique<Label>(text);
        l->set_name(name);
        l->vertical_alignment = VAlign::Center;
        l->size_flags_vertical = SIZE_EXPAND_FILL;
        ui::style_scene_label(l.get(), 28, colour, Color::from_html("#17242a"), 5);
        return row->add_child(std::move(l));
    };
    Color white(1, 1, 1, 1);
    add("TimePrefixLabel", "剩余航时：", white);
    Label* value = add("TimeValueLabel", std::to_string(remaining),
                       style.low ? Color::from_html("#c64430") : white);
    add("TimeMaximumLabel", fmt("/%lld", static_cast<long long>(maximum)), white);
    frame->add_child(std::move(row));
    if (style.pulse) {
        // The flag asks for a single pulse. It is cleared in the run before refresh_map_state
        // saves, so neither the next redraw nor the record handed to the save asks for the pulse
        // again.
        run.set("pulse_low_time_on_next_draw", false);
        auto weak = value->weak_ref<Label>();
        // Put off because the label gets its size when the container lays the row out, and the
        // pivot needs that size: a label of 40 by 56 turns on (20, 28) and so grows from its
        // middle. The row may have been replaced by then, hence the weak reference.
        value->call_deferred([weak] {
            Label* v = weak.get();
            if (!v) return;
            v->set_pivot_offset(v->get_size() * 0.5f);
            TweenRef t = create_tween(v);
            if (!t) return;
            t->tween_property(v, "scale", Vector2{2, 2}, 0.1)
                .set_trans(Transition::Quad)
                .set_ease(Ease::Out);
            t->tween_property(v, "scale", Vector2{1, 1}, 0.14)
                .set_trans(Transition::Quad)
                .set_ease(Ease::In);
        });
    }
}

// ---- the status bar (the support slots' uses are the voyage's)

void draw_run_status(shell::GameHost& game, Control* dialog, Dict& run, Control* hud) {
    // Without the bottom bar, as on the map built in code, there is nothing to fill in.
    Control* frame = child_control(hud, "BottomGroup/RealmFrame");
    if (!frame) return;
    int64_t maximum = xuhai_gear::shield_max_value(run);
    int64_t current = xuhai_gear::shield_current_value(run);
    // The divisor is at least 1, so a maximum of 0 cannot divide by zero, and the clamp keeps a
    // shield above its maximum from overrunning the bar. 300 of 1200 gives 0.25.
    double fraction =
        std::clamp(static_cast<double>(current) / std::max<int64_t>(1, maximum), 0.0, 1.0);
    if (auto* title = dynamic_cast<Label*>(frame->get_node("ShieldTitle")))
        title->set_text("飞舟阵盾值");
    if (auto* value = dynamic_cast<Label*>(frame->get_node("ShieldValue")))
        value->set_text(NumberFormatter::compact(current) + "/" +
                        NumberFormatter::compact(maximum));
    if (Control* clip = child_control(frame, "ShieldFillClip")) {
        // The window over the bar is narrowed and the fill itself is not squeezed: at 0.25 it is
        // 91.25 of 365 wide. The fill is also hidden at zero.
        clip->set_size({static_cast<float>(365 * fraction), 27});
        if (Control* fill = child_control(clip, "ShieldBarFill")) fill->set_visible(current > 0);
    }
    auto* gear = gear_service(game);
    for (int slot = 1; slot <= 2; ++slot) {
        auto* button = dynamic_cast<BaseButton*>(frame->get_node(fmt("SupportSlot%lld", slot)));
        if (!button) continue;
        // The slots are numbered from 1 in the scene and in the run alike: SupportSlot1 shows
        // "support_1_item" with "support_1_charges".
        std::string key = slot == 1 ? "support_1" : "support_2";
        Dict item = run.get_dict(key + "_item");
        int64_t charges = run.get_int(key + "_charges");
        auto* icon = dynamic_cast<TextureRect*>(button->get_node("Icon"));
        auto* count = dynamic_cast<Label*>(button->get_node("Count"));
        // Picture, count and text are wiped before the empty-slot exit below, so an item that has
        // left the slot leaves nothing of itself behind.
        if (icon) icon->texture = nullptr;
        if (count) count->set_text("");
        if (auto* b = dynamic_cast<Button*>(button)) b->set_text("");
        // An item with no uses left keeps its picture and shows a count of 0, but it cannot be
        // pressed.
        button->set_disabled(item.empty() || charges <= 0);
        // An empty slot still shows its gray box, so both slots read as there.
        if (gear) gear->style_slot_button(button, item.get_string("quality"), !item.empty());
        if (item.empty()) continue;
        if (icon && gear) icon->texture = gear->equipment_icon_texture(item);
        if (icon && !icon->texture)
            if (auto* b = dynamic_cast<Button*>(button)) {
                // An item without a picture is shown by the first character of its name, cut by
                // character and not by byte, since a Chinese character takes three bytes in UTF-8.
                // The default here covers a missing name, the test below an empty one.
                std::string name = item.get_string("name", "援");
                b->set_text(name.empty() ? "援" : utf8_substr(name, 0, 1));
            }
        if (count) count->set_text(std::to_string(charges));
    }
    (void)dialog;
}

// ---- the ship marker

void place_ship_marker(Control* content, Vector2 at, bool idle) {
    Control* marker = child_control(content, "ShipMarker");
    if (!marker) return;
    // `at` is a node's point in the map content's coordinates. The anchor is the place inside the
    // marker that has to lie on that point, so it is taken off the marker's corner.
    marker->set_position({at.x - SHIP_ANCHOR_X, at.y - SHIP_ANCHOR_Y});
    if (auto* bob = dynamic_cast<XuhaiShipMarkerIdle*>(marker->get_node("FloatVisual")))
        bob->set_idle_enabled(idle);
    // The ship at rest shows where the run stands: no plate or marker may lie on its hull.
    if (auto* hull = dynamic_cast<Control*>(marker->get_node("FloatVisual/Icon"))) {
        if (idle)
            ui::mark_figure(hull, marker);
        else
            ui::mark_face(hull, Rect2());
    }
}

void center_map_later(Control* screen, Vector2 focus) {
    // The screen can be freed before the deferred call runs, so the viewport and the content are
    // looked up again then and not captured here.
    auto weak = screen->weak_ref<Control>();
    screen->call_deferred([weak, focus] {
        Control* s = weak.get();
        if (!s) return;
        auto* view = dynamic_cast<XuhaiMapPan*>(s->get_node("MapViewport"));
        Control* content = child_control(s, "MapViewport/MapContent");
        if (view && content) view->configure(content, focus);
    });
}

void refresh_map_state(shell::GameHost& game, Control* dialog, Dict& run, Control* screen,
                       bool background) {
    LiveRun live(run);
    // Set before the marks are mirrored and the run is saved, so that both tell of a ship at rest
    // at its current node, also when the map is redrawn after a sail that did not finish.
    live.set_moving(false);
    Dict route = live.route();
    std::string current = live.current();
    Control* hud = child_control(screen, "FixedHUD");
    draw_remaining_time_value(run, hud);
    Dict current_node = route_node(route, current);
    Control* nodes = child_control(screen, "MapViewport/MapContent/Nodes");
    if (nodes)
        for (const Value& v : route.get_array("nodes")) {
            std::string id = v.as_dict().get_string("id");
            auto* hit = dynamic_cast<BaseButton*>(nodes->get_node("MapNode_" + id + "/HitArea"));
            // With the ship at A and A listing B, B is open and C is not. Both stay tappable, and
            // enter_node gives the refusal for C; the node the ship is at is the one that takes no
            // tap.
            const bool open = id != current && linked(route, current, id);
            // A node out of reach still takes the tap, to say why the ship stays.
            if (hit) hit->set_disabled(id == current);
            // Marked are the nodes one move away and the extract nodes wherever they lie, but not
            // the node the ship is at, which has the ship's own mark.
            mark_node_must_see(dynamic_cast<Control*>(nodes->get_node("MapNode_" + id)),
                               id != current && (open || v.as_dict().get_string("t") == "extract"));
        }
    Control* content = child_control(screen, "MapViewport/MapContent");
    Vector2 at = node_point(run, route, current);
    place_ship_marker(content, at, true);
    center_map_later(screen, at);
    if (Control* actions = child_control(hud, "SearchActions")) actions->show();
    draw_run_status(game, dialog, run, hud);
    mirror_run_marks(dialog, run);
    draw_voyage_layer(game, *dialog, run);
    GameRunHost host(game, dialog);
    // Comes last, so the save is handed the cleared moving flag, the used-up pulse flag and the
    // node positions written before this call.
    save_active_run(host, run, true, background);
}

// The caller owns the returned screen and must give it to a parent. The scene file is tried first,
// and a plain screen built in code stands in when it cannot be loaded or its root is not a
// Control.
Control* make_map_screen() {
    register_map_layout_types();
    if (LayoutRef made = load_layout(MAP_SCREEN_SCENE)) {
        LayoutResult result = made->instance();
        if (result.ok && result.root) {
            auto* c = dynamic_cast<Control*>(result.root.get());
            if (c) {
                // Ownership is let go once the cast has held. On a root of another type the result
                // keeps it and frees it, and the code below builds the screen instead.
                result.root.release();
                return c;
            }
        }
    }
    std::fprintf(stderr, "xuhai: %s unavailable; the map is built in code\n", MAP_SCREEN_SCENE);
    // The names given below are those that the drawing code looks up by path, so they must change
    // together. What this screen lacks, such as the bottom bar and its cargo button, is passed
    // over by the null tests at the places that use it.
    auto* screen = new Control();
    screen->set_rect({0, 0, 750, 1334});
    auto view = std::make_unique<XuhaiMapPan>();
    view->set_rect({0, 0, 750, 1334});
    auto content = std::make_unique<Control>();
    content->set_name("MapContent");
    content->mouse_filter = MouseFilter::Ignore;
    for (const char* name : {"Background", "Links", "Nodes"}) {
        // The background has to be a TextureRect, because MapScreenBuilder casts to that type
        // before it sets the picture and the size.
        std::unique_ptr<Control> part = std::string(name) == "Background"
                                            ? std::make_unique<TextureRect>()
                                            : std::make_unique<Control>();
        part->set_name(name);
        part->mouse_filter = MouseFilter::Ignore;
        content->add_child(std::move(part));
    }
    auto marker = std::make_unique<Control>();
    marker->set_name("ShipMarker");
    marker->mouse_filter = MouseFilter::Ignore;
    marker->set_size({111, 140});
    marker->add_child(std::make_unique<XuhaiShipMarkerIdle>());
    content->add_child(std::move(marker));
    view->add_child(std::move(content));
    screen->add_child(std::move(view));
    auto hud = std::make_unique<Control>();
    hud->set_name("FixedHUD");
    hud->set_rect({0, 0, 750, 1334});
    // The HUD covers the whole 750 by 1334 screen, so it must let input through or it would take
    // the taps and drags meant for the map beneath.
    hud->mouse_filter = MouseFilter::Ignore;
    auto title = std::make_unique<Control>();
    title->set_name("TitleFrame");
    title->set_rect({165, 12, 420, 78});
    auto map_title = std::make_unique<Label>();
    map_title->set_name("MapTitle");
    map_title->set_rect({0, 0, 420, 78});
    title->add_child(std::move(map_title));
    hud->add_child(std::move(title));
    auto time = std::make_unique<Control>();
    time->set_name("TimeFrame");
    time->set_rect({225, 110, 300, 56});
    hud->add_child(std::move(time));
    auto abandon = std::make_unique<Button>("放弃探索");
    abandon->set_name("AbandonExplorationButton");
    abandon->set_rect({12, 25, 110, 56});
    hud->add_child(std::move(abandon));
    auto actions = std::make_unique<Control>();
    actions->set_name("SearchActions");
    actions->set_rect({0, 1030, 750, 150});
    hud->add_child(std::move(actions));
    screen->add_child(std::move(hud));
    return screen;
}

// ---- the route's part of the map screen

// Builds the map screen's parts that are the route's alone (the scene, the title, the
// background, the links and the node widgets: what a refresh never touches) a piece at a
// time. The run's parts (time row, hit areas, rivals, ship, status) are the refresh's.
class MapScreenBuilder {
  public:
    // Makes the whole screen except for the links and node widgets, which step() adds. `name`
    // decides whether lookups of "MapScreen" find it yet. `current` is empty when the map is built
    // before the run has a position; refresh_map_state later sets the hit areas for the real one.
    MapScreenBuilder(shell::GameHost& game, Control* dialog, Dict route, const char* name,
                     std::string current)
        : route_(std::move(route)), current_(std::move(current)) {
        Control* screen = make_map_screen();
        screen->set_name(name);
        // draw_map compares this mark with the run's route to tell whether a parked screen can be
        // shown again.
        screen->set_meta("route_id", route_.get_string("id"));
        dialog->add_child(std::unique_ptr<Control>(screen));
        screen->set_rect({0, 0, 750, 1334});
        screen_ = screen->weak_ref<Control>();
        Control* hud = child_control(screen, "FixedHUD");
        shell::GameHost* g = &game;
        auto weak_dialog = dialog->weak_ref<Control>();
        // Given to the node widgets as their tap action. It names no run, since a map built ahead
        // has none yet; enter_node looks it up at the tap.
        sail_ = [g, weak_dialog](const std::string& to) {
            if (Control* d = weak_dialog.get()) enter_node(*g, d, to);
        };
        if (auto* abandon =
                dynamic_cast<BaseButton*>(child_control(hud, "AbandonExplorationButton"))) {
            abandon->focus_mode = FocusMode::None;
            abandon->pressed.connect([g, weak_dialog] {
                if (Control* d = weak_dialog.get()) show_abandon_exploration(*g, d);
            });
        }
        // The hold view over the parked map.
        if (auto* cargo =
                dynamic_cast<BaseButton*>(child_control(hud, "BottomGroup/OpenCargoButton"))) {
            cargo->focus_mode = FocusMode::None;
            cargo->pressed.connect([g, weak_dialog] {
                // The hold view opens after the button's signal has returned. The ship may have
                // set sail or the dialog may have closed in between, so the dialog, the run and
                // the moving flag are checked at that point and not at the press.
                g->call_deferred([g, weak_dialog] {
                    Control* d = weak_dialog.get();
                    Dict* run = run_of(*g, d);
                    if (!d || !run || LiveRun(*run).moving()) return;
                    if (auto* gear = gear_service(*g)) gear->show_cargo(d);
                });
            });
        }
        positions_ = build_map_layout(route_);
        // Wraps the positions under the key node_point reads from a run, so links and widgets are
        // placed by the same function that later places the ship.
        places_.set("map_node_positions", positions_);
        if (auto* title = dynamic_cast<Label*>(child_control(hud, "TitleFrame/MapTitle"))) {
            std::string title_text = route_.get_string("name");
            title->set_text(title_text.empty() ? "秘境地图" : title_text);
        }
        content_ = child_control(screen, "MapViewport/MapContent")->weak_ref<Control>();
        if (Control* content = content_.get()) {
            Array size = route_.get_array("content_size");
            // A route without a width and a height gets a map of 1500 by 2250.
            Vector2 csize{size.size() >= 2 ? static_cast<float>(size.get_float(0)) : 1500.0f,
                          size.size() >= 2 ? static_cast<float>(size.get_float(1)) : 2250.0f};
            content->set_custom_minimum_size(csize);
            content->set_rect({0, 0, csize.x, csize.y});
            if (auto* bg = dynamic_cast<TextureRect*>(content->get_node("Background"))) {
                bg->set_rect({0, 0, csize.x, csize.y});
                bg->ignore_texture_size = true;
                bg->stretch_mode = StretchMode::Scale;
                std::string path = route_.get_string("background_path");
                if (!path.empty()) {
                    bg->set_texture_path(path);
                } else {
                    bg->texture = nullptr;
                    bg->self_modulate = Color::from_html("#ede1d1");
                }
            }
        }
        route_id_ = route_.get_string("id");
        curves_ = authored_curve_cache(route_id_);
        nodes_ = route_.get_array("nodes");
    }

    // Builds while `budget` lets it go on, at least one node's links or widget a call; true
    // once the screen is whole, or gone.
    bool step(platform::FrameBudget& budget) {
        Control* content = content_.get();
        // A freed screen counts as finished, which ends the caller's loop. The caller has to find
        // out for itself that the screen is gone, as build_map_ahead does.
        if (!screen_.get() || !content) return true;
        Control* links = child_control(content, "Links");
        Control* nodes = child_control(content, "Nodes");
        const size_t count = nodes_.size();
        // One counter covers two passes, so a later call can go on where the last one stopped.
        // With 3 nodes, 0 to 2 draw the links of nodes 0 to 2, and 3 to 5 draw their widgets. The
        // first piece skips the budget test, so a spent budget slows the work but cannot stall it.
        for (bool first = true; next_ < 2 * count; first = false) {
            if (!first && !budget.may_go_on()) return false;
            if (next_ < count)
                draw_links(links, nodes_.get_dict(static_cast<int64_t>(next_)));
            else
                draw_node(nodes, nodes_.get_dict(static_cast<int64_t>(next_ - count)));
            ++next_;
        }
        return true;
    }

    Control* screen() const { return screen_.get(); }
    const Dict& positions() const { return positions_; }

  private:
    // Links, each once (from the end whose id sorts first).
    void draw_links(Control* links, const Dict& node) {
        const bool authored = !curves_.empty();
        // Routes with drawn curves and routes with straight lines leave different gaps between a
        // line's end and the node. The choice is made for the route as a whole, so a link that
        // lacks a curve on a curved route still gets the curved gap.
        const double gap = authored ? MAP_CONNECTION_ENDPOINT_GAP : MAP_LINE_ENDPOINT_GAP;
        std::string a = node.get_string("id");
        for (const Value& o : node.get_array("n")) {
            std::string b = o.str();
            // A link listed by both ends is drawn from A to B and passed over from B to A, and a
            // node linked to itself is passed over too. The comparison is of text, so "n10" comes
            // before "n2"; the order itself does not matter as long as it is strict.
            if (!(a < b)) continue;
            std::string key = a + ">" + b;
            Vector2 start = node_point(places_, route_, a), end = node_point(places_, route_, b);
            std::string start_id = a, end_id = b;
            Curve2D curve;
            bool has_curve = false;
            if (authored) {
                CurveLookup look = authored_curve_between(route_id_, a, b);
                if (look.found) {
                    has_curve = true;
                    // The curve may be stored in the other direction, so both ids are read back
                    // from its key. For n2 and n5 stored as "n5>n2", the start becomes n5, and the
                    // insets below are then measured at the nodes where the curve really begins
                    // and ends.
                    key = look.key;
                    start_id = key.substr(0, key.find('>'));
                    end_id = key.substr(key.find('>') + 1);
                    curve = Curve2D::from_points(look.curve);
                }
            }
            Vector2 start_dir, end_dir;
            if (has_curve) {
                start = curve.sample_by_distance(0);
                end = curve.sample_by_distance(curve.length());
                start_dir = curve.tangent_at(0, MAP_CURVE_TANGENT_SAMPLE);
                Vector2 t = curve.tangent_at(curve.length(), MAP_CURVE_TANGENT_SAMPLE);
                // The tangent at the end points out of the curve. It is turned round so that both
                // directions lead from their node into the line, as the straight case below also
                // has it.
                end_dir = {-t.x, -t.y};
            } else {
                start_dir = end - start;
                end_dir = start - end;
            }
            // The inset is asked for with the direction in which the line leaves the node, so the
            // two ends of one link can be shortened by different amounts.
            double si = node_connection_inset(route_, route_node(route_, start_id), start_dir, gap);
            double ei = node_connection_inset(route_, route_node(route_, end_id), end_dir, gap);
            draw_map_connection(links, start, end, si, ei, authored, has_curve ? &curve : nullptr,
                                key);
        }
    }

    void draw_node(Control* nodes, const Dict& node) {
        std::string id = node.get_string("id");
        create_map_node(nodes, route_, node, node_point(places_, route_, id),
                        linked(route_, current_, id), current_, sail_);
    }

    Dict route_;
    std::string route_id_;
    std::string current_;
    Dict positions_;
    Dict places_;  // the positions where node_point reads them
    Dict curves_;
    Array nodes_;
    size_t next_ = 0;  // the nodes' links, then their widgets
    WeakRef<Control> screen_;
    WeakRef<Control> content_;
    std::function<void(const std::string&)> sail_;
};

// A frame of the preparation page builds the map ahead until this much of its CPU.
constexpr int64_t MAP_AHEAD_STEP_USEC = 2000;

// The route map built ahead while the preparation page shows, and the route it is for.
struct MapAheadFields {
    // Holds the screen from its first piece until it is taken over or dropped, so a pointer here
    // does not mean that the map is finished.
    ScreenAhead map;
    // Asked for, on this dialog: the map may not be begun yet.
    WeakRef<Control> dialog;
    std::string route_id;
};

MapAheadFields& map_ahead_fields(shell::GameHost& game) {
    // Kept with the host's features, so prepare_map, the building task and adopt_map_ahead all
    // work on the same record. A new request there overrides the one before.
    return game.host().features.fields<MapAheadFields>();
}

// From the frame after the page's: the screen made (its scene), its pieces a budget a frame,
// the run start's enemy tables, then the whole screen drawn ahead.
Task<void> build_map_ahead(shell::GameHost& game, WeakRef<Control> dialog, Dict route) {
    // The dialog and the route are taken by value because this coroutine runs on after prepare_map
    // has returned and its locals are gone.
    co_await later_frame(game.get_tree());
    Control* d = dialog.get();
    MapAheadFields& ahead = map_ahead_fields(game);
    const std::string route_id = route.get_string("id");
    // The request may have lapsed during the wait: the dialog closed, another route asked for, the
    // record cleared by adopt_map_ahead, a map already held, or a real map already on the dialog.
    if (!d || ahead.dialog.get() != d || ahead.route_id != route_id || ahead.map.screen() ||
        d->get_node("MapScreen"))
        co_return;
    // Built under a name of its own, so that draw_map does not take an unfinished screen for a
    // parked map of the run.
    MapScreenBuilder builder(game, d, route, xuhai_gear::MAP_SCREEN_AHEAD, std::string());
    Control* screen = builder.screen();
    // Hidden and with processing off while it grows, since the preparation page is what the player
    // sees. build_map undoes both when it takes the screen over.
    screen->hide();
    screen->set_process_mode(ProcessMode::Disabled);
    ahead.map.hold(screen, screen);
    for (;;) {
        co_await later_frame(game.get_tree(), true);
        // After each wait the screen may have been dropped or taken, and may even be freed. The
        // pointer is compared without being followed, and a mismatch ends the task.
        if (ahead.map.screen() != screen) co_return;
        platform::FrameBudget budget(MAP_AHEAD_STEP_USEC);
        if (builder.step(budget)) break;
    }
    // The enemy tables get a frame apart from the last building step, so the two costs do not fall
    // together.
    co_await later_frame(game.get_tree(), true);
    if (ahead.map.screen() != screen) co_return;
    enemies::prepare_catalog();
    // Whole for the route it was built for: a run on another shows a map of its own.
    shell::GameHost* g = &game;
    ahead.map.built([g, dialog, route_id] {
        Control* d = dialog.get();
        Dict* run = d ? run_of(*g, d) : nullptr;
        return run && LiveRun(*run).route_id() == route_id;
    });
}

// The map built ahead for the run's route, now the dialog's map screen (parked, as the
// dialog clearing leaves it); null when none was whole (one still building is dropped).
Control* adopt_map_ahead(shell::GameHost& game, Control* dialog) {
    MapAheadFields& ahead = map_ahead_fields(game);
    // The request is withdrawn first. A building task still in its opening wait then finds another
    // dialog in the record and stops, where it would otherwise build a second map beside the real
    // one.
    ahead.dialog.reset();
    ahead.route_id.clear();
    // A screen held for another dialog is not taken, and the drop below lets it go.
    Control* map = ahead.map.screen() && ahead.map.screen()->get_parent() == dialog
                       ? ahead.map.take()
                       : nullptr;
    ahead.map.drop();
    if (!map) return nullptr;
    if (auto* old = child_control(dialog, "MapScreen")) {
        // The map of an earlier route gives up its name before it is freed, because it stays in
        // the tree for a while and the adopted screen needs the name at once.
        old->set_name("MapScreen_retired");
        old->queue_free();
    }
    map->set_name("MapScreen");
    return map;
}

// Shows a new map screen for the run, taken over from the one built ahead or else built whole in
// this call. Either way the node positions must be in the run before refresh_map_state, which
// places the ship by them.
void build_map(shell::GameHost& game, Control* dialog, Dict& run, bool background) {
    auto* gear = gear_service(game);
    LiveRun live(run);
    live.set_moving(false);
    Dict route = live.route();
    // Taken over before the dialog is cleared, so that it already bears the name MapScreen when
    // the clearing is told to keep the map, the same call draw_map makes for a parked one.
    Control* screen = adopt_map_ahead(game, dialog);
    if (screen) {
        if (gear) gear->clear_expedition_dialog(dialog, true);
        // The screen was laid out before this run had a map, so the positions are worked out again
        // from the same route and stored where sailing and later redraws read them.
        run.set("map_node_positions", build_map_layout(route));
        screen->show();
        screen->set_process_mode(ProcessMode::Inherit);
    } else {
        if (gear) gear->clear_expedition_dialog(dialog, false);
        MapScreenBuilder builder(game, dialog, route, "MapScreen", live.current());
        // An unbounded budget lets a single step() go through every link and widget, so its result
        // needs no loop here.
        platform::FrameBudget whole = platform::FrameBudget::unbounded();
        builder.step(whole);
        screen = builder.screen();
        run.set("map_node_positions", builder.positions());
    }
    refresh_map_state(game, dialog, run, screen, background);
}

// ---- the return to the sect after a run ends without a result page

void complete_failure_return(shell::GameHost& game, Control* dialog) {
    // Emptied while the dialog is still there, since the record is found through the dialog. An
    // emptied record has no current node, so run_open answers false from here on.
    if (Dict* run = run_of(game, dialog)) run->clear();
    game.dialogs().close_dialog_node(dialog);
    game.return_to_main_screen();
}

// ---- the voyage between nodes

void complete_node_arrival(shell::GameHost& game, Control* dialog, const std::string& id) {
    // Every ending of a sail in enter_node comes through here, with or without its animation.
    voyage_arrival(game, dialog, id);
}

}  // namespace

// ---------------------------------------------------------------- the run host

GameRunHost::GameRunHost(shell::GameHost& game, Control* dialog)
    : HostRun(game.host()), game_(game), dialog_(dialog) {}

void GameRunHost::save_game_in_background(std::function<void()> put_back, SaveAnswer answered) {
    // The answer comes in a later frame: its host is made then, over the dialog if it lives.
    shell::GameHost* game = &game_;
    // Callers often make this host as a local, so it can be gone when the answer comes. The
    // callback therefore holds the game and a weak dialog and nothing of `this`.
    WeakRef<Control> dialog = dialog_ ? dialog_->weak_ref<Control>() : WeakRef<Control>();
    shell::save_in_background(game_.host(), std::move(put_back),
                              [game, dialog, answered = std::move(answered)](bool saved) {
                                  // If the dialog has closed, the fresh host gets a null one. Its
                                  // notices then open as ordinary dialogs, by the fallback in
                                  // show_secondary_notice.
                                  GameRunHost fresh(*game, dialog.get());
                                  if (answered) answered(fresh, saved);
                              });
}

void GameRunHost::commit_relic_expedition_in_background(const Dict& candidate,
                                                        const Dict& collection,
                                                        std::function<void()> put_back,
                                                        SaveAnswer answered) {
    // The answer may come in a later frame: its host is made then, over the dialog if it lives.
    shell::GameHost* game = &game_;
    WeakRef<Control> dialog = dialog_ ? dialog_->weak_ref<Control>() : WeakRef<Control>();
    // The base class passes a host to its answer too; it is left unused in favour of one that
    // knows the dialog.
    HostRun::commit_relic_expedition_in_background(
        candidate, collection, std::move(put_back),
        [game, dialog, answered = std::move(answered)](RunHost&, bool saved) {
            GameRunHost fresh(*game, dialog.get());
            if (answered) answered(fresh, saved);
        });
}

void GameRunHost::show_notice(const std::string& message, const std::string& title) {
    show_secondary_notice(game_, dialog_, message, title);
}

void GameRunHost::resume_world_time_for_activity() {
    game_.dialogs().resume_world_time_for_activity();
}

namespace {
Task<void> checkpoint_next_frame(WeakRef<shell::GameHost> game, SceneTree* tree) {
    // The game is held weakly over the wait, so a host freed in that frame means no checkpoint
    // instead of a call on a dead object.
    co_await later_frame(tree);
    if (shell::GameHost* g = game.get()) shell::request_gameplay_checkpoint(g->host());
}
}  // namespace

void GameRunHost::request_gameplay_checkpoint() {
    SceneTree* tree = game_.get_tree();
    // Without a scene tree there is no next frame to wait for, so the base class makes the request
    // directly.
    if (!tree) return HostRun::request_gameplay_checkpoint();
    spawn(&game_, checkpoint_next_frame(game_.weak_ref<shell::GameHost>(), tree));
}

void GameRunHost::refresh_task_shortcut() {
    if (auto* s = game_.host().features.service<registry::TaskShortcutService>())
        s->refresh_main_task_shortcut();
}

Control* expedition_dialog(shell::GameHost& game) {
    auto* gear = gear_service(game);
    return gear ? gear->expedition_dialog(game) : nullptr;
}

// Gives the dialog's own record and not a copy: writes through it change the run, and start_run
// compares addresses to know whose run it holds. Code that resumes in a later frame calls this
// again instead of keeping the pointer.
Dict* run_of(shell::GameHost& game, Control* dialog) {
    auto* gear = gear_service(game);
    return gear && dialog ? gear->run_record(dialog) : nullptr;
}

// ---------------------------------------------------------------- entry

void show_secondary_notice(shell::GameHost& game, Control* dialog, const std::string& message,
                           const std::string& title) {
    auto* gear = gear_service(game);
    // A dialog on its way out would take a notice placed inside it along, so the notice then opens
    // as a dialog of its own.
    if (gear && dialog && ui::is_live(dialog) && !dialog->is_queued_for_deletion()) {
        gear->show_notice(dialog, message, title);
        return;
    }
    ui::NoticeOptions options;
    options.show_title = true;
    (void)title;
    ui::open_notice_dialog(game.dialogs(), message, options);
}

void show_map_tip(shell::GameHost& game, Control* dialog, const std::string& message,
                  bool success) {
    (void)dialog;
    game.show_small_tip(message, success ? TIP_GREEN_HTML : TIP_RED_HTML);
}

void close_and_end_pause(shell::GameHost& game) {
    if (Node* d = game.dialogs().dialog("xuhai_dialog")) game.dialogs().close_dialog_node(d);
}

void show_saved_run_prompt(shell::GameHost& game) {
    show_resume_prompt(game);
}

void open_map_select(shell::GameHost& game, std::string formation_id) {
    Dict& state = game.host().roster.state;
    // An empty id means the roster's active formation. It is settled here, before the callbacks
    // copy it, so a later change of the active one does not alter this visit.
    if (formation_id.empty()) formation_id = state.get_string("active_formation_id");
    auto* gear = gear_service(game);
    if (!gear) return;
    // A saved voyage no dialog holds would be overwritten by the next start: offer it back.
    if (has_saved_run(state) && !run_open(game)) {
        show_saved_run_prompt(game);
        return;
    }
    // Opened after the saved-run check, so turning back to offer the old voyage leaves no empty
    // dialog behind.
    Control* dialog = gear->open_expedition_dialog(game);
    if (!dialog) return;
    auto made = std::make_unique<XuhaiMapSelectScreen>();
    XuhaiMapSelectScreen* screen = dialog->add_child(std::move(made));
    // The preparation page's pictures and words, drawn ahead while the routes show: the
    // loading screen's copy is long gone, and the picture cache has let its pictures go.
    game.draw_scene_ahead(load_layout(xuhai_gear::PREP_SCREEN_SCENE), screen);
    shell::GameHost* g = &game;
    auto weak = dialog->weak_ref<Control>();
    screen->route_requested.connect_bound(
        screen->life_token(), [g, weak, formation_id](const std::string& id) {
            // Put off until the route screen's signal has returned, because show_prep replaces
            // what the dialog shows and the screen is still in the middle of emitting.
            g->call_deferred([g, weak, formation_id, id] {
                Control* d = weak.get();
                if (!d) return;
                Dict route = route_by_id(id);
                GameRunHost host(*g, d);
                // Checked again at the tap: the screen was given its list of unlocked routes when
                // it opened, and the host has the present state.
                if (!route_unlocked(host, route)) {
                    show_secondary_notice(*g, d, route_unlock_message(route), "提示");
                    return;
                }
                if (auto* gs = gear_service(*g)) gs->show_prep(*g, formation_id, route);
            });
        });
    screen->locked_route_requested.connect_bound(
        screen->life_token(), [g, weak](const std::string& id) {
            if (Control* d = weak.get())
                show_secondary_notice(*g, d, route_unlock_message(route_by_id(id)), "提示");
        });
    screen->unavailable_attempts_requested.connect_bound(screen->life_token(), [g, weak] {
        if (Control* d = weak.get())
            show_secondary_notice(*g, d, NO_ATTEMPTS_TEXT, NO_ATTEMPTS_TITLE);
    });
    screen->back_requested.connect_bound(screen->life_token(), [g] {
        // Closing the dialog takes the screen with it, so that waits until the screen has finished
        // emitting.
        g->call_deferred([g] {
            close_and_end_pause(*g);
            g->open_feature("challenge", Dict());
        });
    });
    GameRunHost host(game, dialog);
    screen->configure(route_unlocks(host), attempts_remaining(host), ATTEMPT_CAP);
}

// ---------------------------------------------------------------- the run

void start_run(shell::GameHost& game, Dict& run, const std::string& formation_id,
               const Dict& route) {
    Control* dialog = expedition_dialog(game);
    // The run must be the open dialog's own record. The answer below finds the run through the
    // dialog, so a run from elsewhere would be started here and another one drawn.
    if (!dialog || run_of(game, dialog) != &run) return;
    GameRunHost host(game, dialog);
    // The map is drawn once the run's save holds.
    shell::GameHost* g = &game;
    WeakRef<Control> weak = dialog->weak_ref<Control>();
    start_map(host, run, formation_id, route, [g, weak](RunHost&, StartOutcome outcome) {
        Control* d = weak.get();
        // The answer can come after the dialog has closed or its run has gone, so both are looked
        // up anew, and a start that failed draws no map.
        if (outcome == StartOutcome::Started && d && run_of(*g, d)) draw_map(*g, d, true);
    });
}

void prepare_map(shell::GameHost& game, Control* dialog, const Dict& route) {
    SceneTree* tree = dialog ? dialog->get_tree() : nullptr;
    // Without a frame loop drawing ahead, the map would be built for nothing.
    if (!tree || !tree->ahead().enabled() || dialog->get_node("MapScreen")) return;
    const std::string route_id = route.get_string("id");
    // Just the id is used from the route passed in; the catalog's full entry is what gets built,
    // and an unknown id ends the matter below.
    Dict full = route_by_id(route_id);
    MapAheadFields& ahead = map_ahead_fields(game);
    // Asking again for the same route on the same dialog leaves the build in progress alone. Going
    // from route A to route B drops A's screen, and A's task stops at its next resume because the
    // record no longer fits it.
    if (full.empty() || (ahead.dialog.get() == dialog && ahead.route_id == route_id)) return;
    ahead.map.drop();
    // The request is written down before the task is spawned, as the task compares itself with
    // this record after its first wait.
    ahead.dialog = dialog->weak_ref<Control>();
    ahead.route_id = route_id;
    spawn(dialog, build_map_ahead(game, dialog->weak_ref<Control>(), full));
}

// Draws the run's map, showing the parked screen again when it is for the same route and building
// one otherwise. `background` is handed on to the save that ends the refresh.
void draw_map(shell::GameHost& game, Control* dialog, bool background) {
    Dict* run = run_of(game, dialog);
    if (!run) return;
    GameRunHost host(game, dialog);
    xuhai_gear::refresh_equipped_ship_shield(host.gear(), *run);
    // The stored loot is brought up to date once in a run; the flag travels in the run, so later
    // redraws skip the walk through the lists. A list the run does not have is passed over.
    if (!run->get_bool("loot_values_normalized")) {
        for (const char* key : {"cargo_items", "safe_items", "loot_items", "loot_boxes"})
            if (const Value* v = run->find(key)) items::refresh_stored_loot_values(*v);
        run->set("loot_values_normalized", true);
    }
    std::string route_id = LiveRun(*run).route_id();
    auto* screen = dynamic_cast<Control*>(dialog->get_node("MapScreen"));
    // A screen already queued for deletion still answers to its name, and one for another route
    // has the wrong nodes, so neither is shown again.
    if (screen && !screen->is_queued_for_deletion() &&
        screen->get_meta("route_id").str() == route_id) {
        if (auto* gear = gear_service(game)) gear->clear_expedition_dialog(dialog, true);
        screen->show();
        screen->set_process_mode(ProcessMode::Inherit);
        refresh_map_state(game, dialog, *run, screen, background);
        return;
    }
    build_map(game, dialog, *run, background);
}

namespace {
// The sect shown again in the frame after the one that learnt the run's settlement is
// written: the map's freeing and the main screen's drawing are a frame of their own.
Task<void> return_home_next_frame(shell::GameHost& game, WeakRef<Control> dialog) {
    co_await later_frame(game.get_tree());
    if (Control* d = dialog.get()) complete_failure_return(game, d);
}
}  // namespace

void show_abandon_exploration(shell::GameHost& game, Control* dialog) {
    Dict* run = run_of(game, dialog);
    if (!run || !ui::is_live(dialog) || dialog->is_queued_for_deletion()) return;
    LiveRun live(*run);
    // Refused without a word when the question is already open, when the run is over or being
    // ended, when an encounter is taking over, or when the dialog is out of sight. A ship under
    // way gets a tip instead, since waiting solves that.
    if (dialog->get_node(ABANDON_POPUP) || live.settled() || live.failure_finalizing() ||
        live.failure_popup_open() || live.encounter_transition_locked() ||
        !dialog->is_visible_in_tree())
        return;
    if (live.moving()) {
        show_map_tip(game, dialog, "请等待飞舟抵达后再操作", false);
        return;
    }
    auto popup = std::make_unique<ui::SecondaryPopup>();
    popup->set_name(ABANDON_POPUP);
    ui::SecondaryPopup* p = dialog->add_child(std::move(popup));
    p->set_z_index(950);
    const std::string body =
        "确定放弃此次探索吗？\n放弃后所有装备都会丢失\n（不含保命本匣内的物品）";
    float body_h = p->body_text_height(body, 468, 25, 5);
    // The height is the text, a gap of 30 and a button of 70. Text 90 high gives 190, with the
    // buttons from 120 to 190. They are 222 wide at 14 and at 256, which leaves 20 between them.
    p->configure("放弃探索", body_h + 30 + 70);
    p->center_on({750, 1334});
    p->install_backdrop({750, 1334}, {});
    if (Label* hint = p->dismiss_hint()) hint->hide();
    if (Label* l = p->add_body_label("AbandonBody", body, {12, 0, 468, body_h}, HAlign::Center))
        l->set_wrap(WrapMode::Word);
    TextureButton* ok = p->add_texture_button(
        "ConfirmButton", "确定", std::string(ART) + "长通用按钮1.png", {14, body_h + 30, 222, 70});
    TextureButton* no = p->add_texture_button(
        "CancelButton", "取消", std::string(ART) + "长通用按钮2.png", {256, body_h + 30, 222, 70});
    auto weak_popup = p->weak_ref<ui::SecondaryPopup>();
    auto weak_dialog = dialog->weak_ref<Control>();
    shell::GameHost* g = &game;
    if (no)
        no->pressed.connect([weak_popup] {
            ui::SecondaryPopup* pp = weak_popup.get();
            // While the settlement is being written the question cannot be dismissed, so the
            // player does not return to a map whose run may be about to end.
            if (!pp || pp->get_meta("submitting").as_bool()) return;
            // Renamed because the name is what stops a second popup. The freed one lingers in the
            // tree, and a new tap should be able to ask again at once.
            pp->set_name(std::string(ABANDON_POPUP) + "_retired");
            pp->queue_free();
        });
    if (ok)
        ok->pressed.connect([g, weak_popup, weak_dialog] {
            ui::SecondaryPopup* pp = weak_popup.get();
            Control* d = weak_dialog.get();
            if (!pp || !d || pp->is_queued_for_deletion() || pp->get_meta("submitting").as_bool())
                return;
            // Turns the waiting state on and off. It holds the popup weakly because the save's
            // answer calls it later, when the popup may be gone.
            auto submitting = [weak_popup](bool on) {
                ui::SecondaryPopup* p = weak_popup.get();
                if (!p) return;
                p->set_meta("submitting", on);
                for (const char* n : {"ConfirmButton", "CancelButton"})
                    if (auto* b = dynamic_cast<BaseButton*>(p->find_child(n, true)))
                        b->set_disabled(on);
            };
            submitting(true);
            // Once the settlement's write holds (off this frame), the sect shows again.
            auto answered = [g, weak_dialog, submitting](RunHost&, bool saved) {
                Control* dd = weak_dialog.get();
                if (!dd) return;
                if (!saved) {
                    // The popup comes back to life so that the player can try again. On success it
                    // stays locked until the dialog closes in the next frame, which keeps a second
                    // confirmation out.
                    submitting(false);
                    show_map_tip(*g, dd, "保存失败，探索进度未改变，请重试", false);
                    return;
                }
                g->refresh_resource_hud();
                spawn(dd, return_home_next_frame(*g, weak_dialog));
            };
            Dict* run = run_of(*g, d);
            GameRunHost host(*g, d);
            if (run)
                fail_expedition_in_background(host, *run, false, answered);
            else
                answered(host, false);
        });
}

// Sails the ship to a neighbouring node: the checks, the sail along the link, the slide of the map
// to the new node, and then the arrival. The run's current node is not changed here; that is left
// to voyage_arrival.
void enter_node(shell::GameHost& game, Control* dialog, const std::string& id) {
    Dict* run = run_of(game, dialog);
    if (!run) return;
    LiveRun live(*run);
    // A second tap during a sail is dropped without a tip, so two sails cannot run on one marker.
    if (live.moving()) return;
    Dict route = live.route();
    std::string from = live.current();
    // Both refusals come before the first change to the run or the screen, so a refused move
    // leaves nothing to undo.
    if (const std::string refusal = voyage::move_refusal(*run, id); !refusal.empty()) {
        show_map_tip(game, dialog, refusal, false);
        return;
    }
    if (reject_exhausted_time_action(game, dialog)) return;
    auto* view = dynamic_cast<XuhaiMapPan*>(dialog->get_node("MapScreen/MapViewport"));
    Control* content = child_control(dialog, "MapScreen/MapViewport/MapContent");
    Control* marker = child_control(content, "ShipMarker");
    // A map without its viewport, content or ship cannot show the sail, so the ship arrives at
    // once and the moving flag stays off.
    if (!view || !content || !marker) {
        complete_node_arrival(game, dialog, id);
        return;
    }
    live.set_moving(true);
    // The flag is kept twice, in the run and as the dialog's mark. refresh_map_state clears the
    // first and mirrors it to the second when the map is next drawn.
    dialog->set_meta("moving", true);
    if (Control* actions = child_control(dialog, "MapScreen/FixedHUD/SearchActions"))
        actions->hide();
    if (auto* bob = dynamic_cast<XuhaiShipMarkerIdle*>(marker->get_node("FloatVisual")))
        bob->set_idle_enabled(false);
    // Sailing, the ship passes under other nodes' plates.
    if (auto* hull = dynamic_cast<Control*>(marker->get_node("FloatVisual/Icon")))
        ui::mark_face(hull, Rect2());
    Vector2 a = node_point(*run, route, from), b = node_point(*run, route, id);
    // Shared because the tween's callback uses the curve long after this function has returned,
    // and a callback has to be copyable.
    auto curve = std::make_shared<Curve2D>();
    bool reversed = false;
    CurveLookup look = authored_curve_between(route.get_string("id"), from, id);
    if (look.found) {
        *curve = Curve2D::from_points(look.curve);
        reversed = look.reversed;
    }
    // Sailing time follows the path really taken, so a winding curve takes its own length and not
    // the straight distance between the two nodes.
    double distance = look.found ? curve->length() : (b - a).length();
    double duration = voyage::travel_seconds(distance);
    Vector2 anchor{SHIP_ANCHOR_X, SHIP_ANCHOR_Y};
    // The straight sail starts where the marker stands, so it does not jump if that differs from
    // the node's point.
    Vector2 from_pos = marker->get_position();
    shell::GameHost* g = &game;
    auto weak_dialog = dialog->weak_ref<Control>();
    auto weak_marker = marker->weak_ref<Control>();
    auto weak_content = content->weak_ref<Control>();
    auto weak_view = view->weak_ref<XuhaiMapPan>();
    TweenRef t = create_tween(marker);
    if (!t) {
        complete_node_arrival(game, dialog, id);
        return;
    }
    bool has_curve = look.found;
    t->tween_method(
         [weak_marker, curve, reversed, has_curve, from_pos, b, anchor, distance](float k) {
             Control* m = weak_marker.get();
             if (!m) return;
             if (has_curve) {
                 // A curve stored from the far end is followed backwards. On one 400 long, k =
                 // 0.25 gives 100 when stored in the sailing direction and 300 when reversed, and
                 // k = 1 then gives 0, the target's end.
                 double d = reversed ? distance - k * distance : k * distance;
                 Vector2 p = curve->sample_by_distance(d);
                 m->set_position(p - anchor);
             } else {
                 // Goes from the marker's own position at k = 0 to the target less the anchor at k
                 // = 1, the spot where place_ship_marker puts it after arrival.
                 m->set_position(from_pos + (b - anchor - from_pos) * static_cast<float>(k));
             }
         },
         0.0f, 1.0f, duration)
        .set_trans(Transition::Sine)
        .set_ease(Ease::InOut);
    t->finished.connect([g, weak_dialog, weak_content, weak_view, b, id] {
        Control* c = weak_content.get();
        XuhaiMapPan* v = weak_view.get();
        if (!weak_dialog.get() || !c || !v) return;
        TweenRef pan = create_tween(c);
        // Without a tween the slide is left out and the arrival follows at once.
        if (!pan) {
            if (Control* d = weak_dialog.get()) complete_node_arrival(*g, d, id);
            return;
        }
        pan->tween_property(c, "position", v->content_position_for_focus(b), 0.24)
            .set_trans(Transition::Sine)
            .set_ease(Ease::InOut);
        // The arrival waits for the slide to end, so whatever it shows comes over a map that has
        // stopped moving.
        pan->finished.connect([g, weak_dialog, id] {
            if (Control* d = weak_dialog.get()) complete_node_arrival(*g, d, id);
        });
    });
}

bool run_open(shell::GameHost& game) {
    Control* dialog = expedition_dialog(game);
    Dict* run = run_of(game, dialog);
    // A run counts as open once it has a current node and until it is settled. A record with no
    // current node, such as one just emptied, does not count, and open_map_select then looks at
    // the saved run instead.
    return run && !LiveRun(*run).current().empty() && !LiveRun(*run).settled();
}

void save_open_run(shell::GameHost& game) {
    Control* dialog = expedition_dialog(game);
    Dict* run = run_of(game, dialog);
    if (!run) return;
    GameRunHost host(game, dialog);
    // Saves with the background flag off, and does nothing when the dialog holds no run.
    save_active_run(host, *run, true, false);
}

// True means the request is used up and the caller should do no more; false leaves it to the
// caller. The order goes from the innermost view outwards: the gear's own pages, the route list,
// then the map.
bool handle_back(shell::GameHost& game, bool from_backdrop) {
    std::string field;
    Node* top = game.dialogs().top_most_dialog(&field);
    if (field != "xuhai_dialog") return false;
    Control* dialog = expedition_dialog(game);
    // Another dialog on top deals with its own back request.
    if (!dialog || top != dialog) return false;
    // A tap beside the dialog is taken and does nothing, so a stray touch cannot leave the
    // expedition.
    if (from_backdrop) return true;
    auto* gear = gear_service(game);
    if (gear && gear->handle_back(dialog)) return true;
    if (auto* select = dynamic_cast<XuhaiMapSelectScreen*>(dialog->get_node(MAP_SELECT_NAME))) {
        // Sends the signal of the screen's own back action, so both ways out run the handler that
        // open_map_select connected.
        select->back_requested.emit();
        return true;
    }
    // A run's map: the back request never frees the voyage's dialog.
    if (run_open(game) || dialog->get_node("MapScreen")) return true;
    return false;
}

}  // namespace veltmar::xuhai
