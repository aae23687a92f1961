/*
 * Flies copies of a result screen's reward icons to their landing points and ends the flight
 * through one shared exit. The dismissal path collects textures and screen rectangles from the
 * reward cells, closes the dialog, then hands the icons to the animation, which draws them on its
 * own canvas layer above an input blocker. A counter of running tweens decides when the flight is
 * over, and overlapping flights share the layer, the counter and the queue of completion
 * callbacks. Losing the layer early leads to the same exit, so the active flag is lowered and the
 * callbacks run in that case too.
 */
#include "ui/reward_flight.h"

#include "engine/scene_tree.h"
#include "ui/node_util.h"
#include "ui/role_card_placement.h"
#include "ui/settlement_launcher.h"
#include "ui/settlement_reward_rules.h"
#include "ui/ui_textures.h"
#include "ui/window_layout_service.h"

namespace veltmar::ui {

namespace {

// Maps a reward key to a node path on the main screen. Keys without an entry of their own, such as
// "item", land on the warehouse button.
const char* slot_path(const std::string& key) {
    if (key == "funds") return "Resources/FundsSlot";
    if (key == "recruit_jade") return "Resources/RecruitJadeSlot";
    if (key == "sect_power") return "Resources/SectPowerSlot";
    if (key == "formation_stone") return "FormationShortcutButton";
    return "BottomTabs/WarehouseButton";
}

}  // namespace

// Entries stay until they are overwritten, so a point recorded on the main screen can still serve
// a flight that starts when that control is no longer live.
std::map<std::string, Vector2>& RewardFlight::target_positions() {
    static std::map<std::string, Vector2> positions;
    return positions;
}

// Does nothing outside main screen mode, which leaves the earlier points in place. Controls that
// are not live are skipped in the same way and keep their last recorded point.
void RewardFlight::remember_targets() {
    if (!host_.is_main_screen_mode()) return;
    for (const char* key :
         {"funds", "recruit_jade", "aptitude_jade", "formation_stone", "sect_power", "item"}) {
        // This reward lands on the cost frame inside the button rather than on a slot path.
        // Without the frame, the point 78 below the button's centre stands in for it.
        if (std::string(key) == "aptitude_jade") {
            if (Control* b = host_.xunyuan_button()) {
                Control* frame = b->get_node_as<Control>("TokenCostFrame");
                target_positions()[key] = frame ? frame->get_global_rect().center()
                                                : b->get_global_rect().center() + Vector2{0, 78};
            }
            continue;
        }
        if (Control* c = host_.main_screen_control(slot_path(key)); is_live(c))
            target_positions()[key] = c->get_global_rect().center();
    }
}

// Resolves a key in order: a role card for "person:" keys, the live control on the main screen,
// the remembered point, and last the design centre. Live controls come first because a remembered
// point may predate a layout change.
Vector2 RewardFlight::destination(const std::string& key) {
    constexpr std::string_view person = "person:";
    if (key.rfind(person, 0) == 0) {
        // "person:12" yields 12. A card that is not live sends the icon to the design centre,
        // without trying the remembered points.
        int64_t no = std::strtoll(key.c_str() + person.size(), nullptr, 10);
        Control* card = host_.role_card_for(no);
        if (!is_live(card)) return DESIGN_CENTER;
        Rect2 b = role_template_visible_bounds(card);
        // The bounds are in the card's own coordinates, so the global transform is needed to carry
        // the card's position and scale into the result.
        return card->get_global_transform().xform(b.center());
    }
    if (key == "aptitude_jade" && host_.is_main_screen_mode()) {
        if (Control* b = host_.xunyuan_button(); is_live(b)) {
            Control* frame = b->get_node_as<Control>("TokenCostFrame");
            return frame ? frame->get_global_rect().center()
                         : b->get_global_rect().center() + Vector2{0, 78};
        }
    }
    if (Control* c = host_.main_screen_control(slot_path(key)); is_live(c))
        return c->get_global_rect().center();
    auto it = target_positions().find(key);
    return it != target_positions().end() ? it->second : DESIGN_CENTER;
}

void RewardFlight::dismiss_xunyuan(Node* screen) {
    // The mark on the screen makes a second call a no-op. The flight path in dismiss uses the same
    // mark.
    if (!is_live(screen) || meta_flag(screen, "reward_flight_started")) return;
    set_meta_flag(screen, "reward_flight_started");
    if (DialogStack* stack = host_.dialog_stack()) stack->close_dialog_node(screen);
}

// Runs the callback exactly once or not at all: at once when there is nothing to fly, before the
// flight for a reward page or a return to main, otherwise when the flight ends. A missing or
// already marked dialog returns without calling it.
void RewardFlight::dismiss(std::function<void()> callback) {
    SettlementDialog* screen = launcher_.settlement_dialog();
    if (!screen || meta_flag(screen, "reward_flight_started")) return;
    set_meta_flag(screen, "reward_flight_started");
    // These values are read from the dialog now because it is closed before they are used.
    bool return_to_main = meta_flag(screen, "reward_return_to_main");
    std::string kind = screen->current_kind();
    bool reward_page = kind == "reward";
    bool preserve = meta_flag(screen, "preserve_reward_source");

    std::vector<FlightIcon> icons;
    if (!meta_flag(screen, "skip_reward_flight") && kind != "feature" && kind != "failure" &&
        kind != "extraction_failure") {
        for (Control* cell : screen->reward_cells()) {
            auto* icon = cell->get_node_as<TextureRect>("Icon");
            // Cells without a textured icon contribute nothing. Texture and rectangle are stored
            // by value in the icon, so the flight does not depend on the cell staying alive.
            if (!icon || !icon->texture) continue;
            Dict entry = cell->get_meta("reward_entry").as_dict();
            icons.push_back({icon->texture, icon->get_global_rect(), reward_flight_key(entry)});
        }
    }
    if (icons.empty()) {
        launcher_.close_settlement_dialog();
        if (callback) callback();
        return;
    }
    // Landing points are recorded before the dialog closes and before the callback can change the
    // screen.
    remember_targets();
    // Raised before the dialog closes and the callback runs, so both already see a flight in
    // progress.
    host_.set_reward_flight_active(true);
    launcher_.close_settlement_dialog();
    if (reward_page || return_to_main) {
        if (callback) callback();
        // Cleared so that the completion lambda below does not run it a second time.
        callback = nullptr;
    }
    // Checked after the callback, so a dialog or screen it opened counts here. A running
    // expedition is saved before the main screen replaces it.
    if (reward_page && !preserve && (host_.dialog_depth() > 0 || !host_.is_main_screen_mode())) {
        if (host_.expedition_running()) host_.save_active_expedition();
        host_.show_main_screen();
    }
    if (reward_page) host_.play_ui_sound("reward_flight");
    play(icons, [callback] {
        if (callback) callback();
    });
}

// Starts tweens for the icons and returns at once. Called during a running flight, it adds to the
// same layer and counter, so the queued callbacks wait for both sets of icons.
void RewardFlight::play(const std::vector<FlightIcon>& icons, std::function<void()> done) {
    host_.set_reward_flight_active(true);
    host_.sync_time_pause_state();
    // Queued before the early exit below, so finish still runs it when there is no root or no
    // icon.
    if (done) done_.push_back(std::move(done));
    Control* root = host_.root_layer();
    if (!root || icons.empty()) return finish();

    CanvasLayer* canvas = layer_.get();
    if (!canvas) {
        WindowLayoutService* layout = WindowLayoutService::of(root->get_tree());
        canvas = layout
                     ? layout->create_design_canvas(root, "RewardFlightLayer", RESULT_CANVAS_LAYER)
                     : root->add_child(std::make_unique<CanvasLayer>(RESULT_CANVAS_LAYER));
        canvas->set_name("RewardFlightLayer");
        Rect2 full = layout ? layout->full_design_rect() : Rect2{0, 0, 750, 1334};
        auto blocker = std::make_unique<Control>("FlightInputBlocker");
        blocker->set_rect(full);
        blocker->mouse_filter = MouseFilter::Stop;
        canvas->add_child(std::move(blocker));
        layer_ = canvas->weak_ref<CanvasLayer>();
        watch_layer(canvas);
    }
    // The real landing spot may be covered or absent here, so a temporary marker is shown there,
    // one per key.
    bool over_dialog = host_.dialog_depth() > 0 || !host_.is_main_screen_mode();
    std::map<std::string, bool> marked;
    // Counts a tween and ends the flight when the last one finishes. Two "funds" icons and one
    // "martial_exp" icon over a dialog give four tweens: two flights, one marker and one fade.
    // Null tweens are not counted, so they cannot hold the flight open.
    auto track = [this](const TweenRef& t) {
        if (!t) return;
        t->set_pause_mode(TweenPauseMode::Process);
        ++pending_;
        tweens_.push_back(t);
        ConnectOptions bound;
        bound.owner = life_;
        t->finished.connect(
            [this] {
                if (--pending_ == 0) finish();
            },
            bound);
    };
    for (size_t i = 0; i < icons.size(); ++i) {
        const FlightIcon& f = icons[i];
        auto rect = std::make_unique<TextureRect>();
        rect->set_name("RewardFlight_" + f.key);
        rect->set_texture(f.texture);
        rect->ignore_texture_size = true;
        rect->stretch_mode = StretchMode::KeepAspectCentered;
        rect->mouse_filter = MouseFilter::Ignore;
        rect->set_rect(f.rect);
        TextureRect* icon = canvas->add_child(std::move(rect));
        // This key has no landing point, so the icon fades where it stands.
        if (f.key == "martial_exp") {
            TweenRef t = create_tween(icon);
            if (t) t->tween_property(icon, "modulate:a", 0.0f, REWARD_FLIGHT_EXP_FADE);
            track(t);
            continue;
        }
        Vector2 target = destination(f.key);
        if (over_dialog && !marked[f.key]) {
            marked[f.key] = true;
            auto marker = std::make_unique<TextureRect>();
            marker->set_name("RewardFlightMarker_" + f.key);
            // Items show the warehouse picture as their marker. Other keys, or a missing picture,
            // use the flying icon's own texture.
            TextureRef look = f.key == "item" ? ui_texture("main_nav_warehouse") : nullptr;
            marker->set_texture(look ? look : f.texture);
            marker->ignore_texture_size = true;
            marker->stretch_mode = StretchMode::KeepAspectCentered;
            marker->mouse_filter = MouseFilter::Ignore;
            marker->set_rect(
                {target - REWARD_FLIGHT_MARKER_SIZE / 2.0f, REWARD_FLIGHT_MARKER_SIZE});
            TextureRect* m = canvas->add_child(std::move(marker));
            TweenRef t = create_tween(m);
            if (t) {
                t->tween_interval(REWARD_FLIGHT_MARKER_HOLD);
                t->tween_property(m, "modulate:a", 0.0f, REWARD_FLIGHT_MARKER_FADE);
            }
            track(t);
        }
        double delay = reward_flight_delay(static_cast<int>(i));
        TweenRef t = create_tween(icon);
        if (!t) continue;
        t->tween_interval(delay);
        // Half the end size is subtracted so that the shrunken icon's centre, not its corner,
        // meets the target. Position and size run in parallel after the delay, and the fade
        // follows them.
        t->tween_property(icon, "position", target - REWARD_FLIGHT_ICON_END_SIZE / 2.0f,
                          REWARD_FLIGHT_DURATION)
            .set_trans(Transition::Cubic)
            .set_ease(Ease::InOut);
        t->parallel()
            .tween_property(icon, "size", REWARD_FLIGHT_ICON_END_SIZE, REWARD_FLIGHT_DURATION)
            .set_trans(Transition::Cubic)
            .set_ease(Ease::InOut);
        t->tween_property(icon, "modulate:a", 0.0f, REWARD_FLIGHT_FADE);
        track(t);
    }
    // Covers the case where no tween could be created, since no finished signal would then arrive.
    if (pending_ == 0) finish();
}

void RewardFlight::watch_layer(CanvasLayer* canvas) {
    layer_id_ = canvas->get_instance_id();
    ConnectOptions bound;
    bound.owner = life_;
    // The id is captured by value so that a late signal from an older layer can be told from one
    // of the current layer.
    canvas->tree_exiting.connect([this, id = layer_id_] { layer_gone(id, false); }, bound);
    canvas->freed.connect([this](ObjectId id) { layer_gone(id, true); }, bound);
}

void RewardFlight::layer_gone(ObjectId id, bool freed) {
    if (id == 0 || id != layer_id_) return;  // our own finish, or an older layer
    // Cleared first, so the freed signal that follows the queued free below is ignored.
    layer_id_ = 0;
    // After a free there is no object left to fetch. On a tree exit the layer still exists and has
    // to be released here.
    CanvasLayer* canvas = freed ? nullptr : layer_.get();
    layer_.reset();
    for (const TweenRef& t : tweens_)
        if (t) t->kill();
    // Out of the tree it would only come back later as a stale input blocker.
    if (canvas) canvas->queue_free();
    finish();
}

void RewardFlight::finish() {
    layer_id_ = 0;  // freeing the layer below is no longer a loss
    if (CanvasLayer* canvas = layer_.get()) detach_and_free_deferred(canvas);
    layer_.reset();
    tweens_.clear();
    pending_ = 0;
    host_.set_reward_flight_active(false);
    host_.sync_time_pause_state();
    // Moved out after the state is reset, so a callback may start a new flight without its own
    // callback joining this loop or its counter being wiped.
    std::vector<std::function<void()>> done = std::move(done_);
    done_.clear();
    for (auto& fn : done)
        if (fn) fn();
}

}  // namespace veltmar::ui
