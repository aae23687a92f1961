/*
 * Paints the lock state onto the main screen's buttons and walks one due feature at a time through
 * its presentation. `tick` drives both: it refreshes when the key changes and calls `present` for
 * the first due row. Control then passes through callbacks: `present` opens the page, the page's
 * callback calls `finish`, which marks the feature and starts the flight, the tween calls `land`,
 * and `land` reaches `end`, or `abandon` if the progress epoch has changed. The `presenting` flag
 * stays set along this path so that `tick` starts no second presentation.
 */
#include "tasks/feature_unlock_view.h"

#include <algorithm>

#include "engine/tween.h"
#include "engine/widgets.h"
#include "main_screen/main_screen.h"
#include "people/breakthrough_rules.h"
#include "registry/task_shortcut_service.h"
#include "shell/game_host.h"
#include "shell/host_persistence.h"
#include "tasks/tasks_module.h"
#include "ui/settlement_launcher.h"
#include "ui/ui_texture_catalog.h"
#include "ui/ui_textures.h"

namespace veltmar::tasks {

namespace {

constexpr Vector2 LEFT_ANCHOR{20, 988};
constexpr Vector2 RIGHT_ANCHOR{652, 371};
constexpr float COLUMN_PITCH = 87.0f;
constexpr Color MASK_TINT{0, 0, 0, 0.6f};
constexpr const char* UNBUILT_TINT = "#8a8a8a";

// Both conditions matter: `tick` dereferences the root layer right after this check.
bool main_live(shell::GameHost& game) {
    return game.host().screen_mode == ScreenMode::MAIN && game.main_screen().root_layer();
}

// Its HUD picture, for a page whose button is missing.
TextureRef row_icon(const FeatureRow& row) {
    // A slash marks a packaged path; anything else is a key of the interface texture catalog.
    if (row.icon.find('/') != std::string::npos) return texture_cache().get(row.icon);
    return ui::ui_texture(row.icon);
}

// The page's data carries a path, not a texture, so the loaded texture's own name comes first and
// the row's icon is the fallback for a null or unnamed one.
std::string icon_path(const FeatureRow& row, const TextureRef& texture) {
    if (texture && !texture->name().empty()) return texture->name();
    return row.icon.find('/') != std::string::npos ? row.icon : ui::ui_texture_path(row.icon);
}

// The control's rectangle in the local space of `root`.
Rect2 rect_in(const Control* root, const Control* control) {
    Transform2D to_root =
        root->get_global_transform().affine_inverse() * control->get_global_transform();
    // Two opposite corners are mapped and then sorted, so a mirrored control still gives a
    // positive size: corners (300, 50) and (200, 90) become position (200, 50), size (100, 40).
    Vector2 a = to_root.xform(Vector2{0, 0});
    Vector2 b = to_root.xform(control->get_size());
    return {Vector2{std::min(a.x, b.x), std::min(a.y, b.y)},
            Vector2{std::abs(b.x - a.x), std::abs(b.y - a.y)}};
}

void clear_overlay(shell::GameHost& game) {
    if (ColorRect* overlay = game.dialogs().dialog_overlay()) overlay->color = Color{0, 0, 0, 0};
}

std::unique_ptr<TextureRect> cover_rect(const char* name, TextureRef texture, Vector2 size) {
    auto rect = std::make_unique<TextureRect>();
    rect->set_name(name);
    // Lets the rectangle keep the button's size instead of growing to the texture's.
    rect->ignore_texture_size = true;
    rect->stretch_mode = StretchMode::KeepAspectCentered;
    rect->set_texture(std::move(texture));
    rect->set_rect(Rect2({0, 0}, size));
    return rect;
}

// The mask repeats the button's own picture, tinted dark, so the shade follows its outline; a
// button that is not a `TextureButton` gets a mask without a picture. The covers are made once per
// button, and `refresh` afterwards only shows or hides them.
void add_covers(shell::GameHost& game, BaseButton* button, const std::string& id) {
    auto* textured = dynamic_cast<TextureButton*>(button);
    auto mask = cover_rect(FEATURE_MASK_NODE, textured ? textured->texture_normal : nullptr,
                           button->get_size());
    mask->modulate = MASK_TINT;
    mask->mouse_filter = MouseFilter::Ignore;
    button->add_child(std::move(mask));
    auto lock =
        cover_rect(FEATURE_LOCK_NODE, texture_cache().get(FEATURE_LOCK_ART), button->get_size());
    // The lock takes the tap itself because the button beneath is disabled. The mask ignores the
    // mouse so that it does not compete for it.
    lock->mouse_filter = MouseFilter::Stop;
    TextureRect* raw = button->add_child(std::move(lock));
    shell::GameHost* host = &game;
    // The id is captured by value because the handler outlives this call.
    raw->gui_input.connect([raw, host, id](const InputEvent& event) {
        // A tap counts once: the mouse event a touch makes is not another tap.
        if (event.emulated || !ui::DialogStack::is_dismiss_click(event)) return;
        host->feature_entry_allowed(id);
        raw->accept_event();
    });
}

// The greyed batch shortcut says why it waits instead of ignoring the tap: a cover over it,
// shown only while nobody is ready.
constexpr const char* BATCH_WAITING_COVER = "BatchWaitingCover";
constexpr const char* BATCH_WAITING_TIP = "暂无可突破的门人，修为圆满后可一键突破";

void show_batch_waiting(shell::GameHost& game, BaseButton* button, bool waiting) {
    auto* cover = button->get_node_as<Control>(BATCH_WAITING_COVER);
    // The cover is made the first time it is needed and kept, so later calls only switch its
    // visibility and the handler is connected once.
    if (!cover && waiting) {
        auto made = std::make_unique<Control>();
        made->set_name(BATCH_WAITING_COVER);
        made->mouse_filter = MouseFilter::Stop;
        made->set_rect(Rect2({0, 0}, button->get_size()));
        cover = button->add_child(std::move(made));
        shell::GameHost* host = &game;
        cover->gui_input.connect([cover, host](const InputEvent& event) {
            if (event.emulated || !ui::DialogStack::is_dismiss_click(event)) return;
            host->show_small_tip(BATCH_WAITING_TIP, LOCK_TIP_COLOUR);
            cover->accept_event();
        });
    }
    if (cover) cover->set_visible(waiting);
}

}  // namespace

// The struct is local, so its type, which selects the stored fields, cannot be named elsewhere and
// this function is the way to the presenter.
FeatureUnlockPresenter& feature_unlock_presenter(shell::GameHost& game) {
    struct Screens {
        FeatureUnlockPresenter presenter;
    };
    return game.host().features.fields<Screens>().presenter;
}

// The presenter has no fields of its own; the flow record lives with the tasks module's fields.
FeatureUnlockFlow& FeatureUnlockPresenter::flow(shell::GameHost& game) const {
    return tasks_fields(game.host()).unlocks.flow;
}

Array FeatureUnlockPresenter::refresh_key(shell::GameHost& game) const {
    const Dict& state = game.host().roster.state;
    Control* root = game.main_screen().root_layer();
    // A rebuilt main screen has a new root and so a new id, which changes the key even when month
    // and list stand still. Without a root the id is 0.
    return Array{Value(static_cast<int64_t>(root ? root->get_instance_id() : 0)),
                 Value(feature_months(state)), Value(seen_fingerprint(state))};
}

void FeatureUnlockPresenter::refresh(shell::GameHost& game, int batch_ready) {
    if (!main_live(game)) return;
    Host& h = game.host();
    const Dict& state = h.roster.state;
    // Stored up front, so the next `tick` compares against the state this pass has drawn.
    flow(game).refresh_key = refresh_key(game);
    // A negative `batch_ready` means the caller does not know, and the people are asked; 0 is a
    // definite no.
    bool ready =
        batch_ready < 0 ? people::has_batch_breakthrough_ready(&h.people_host) : batch_ready > 0;
    std::vector<std::pair<const FeatureRow*, Control*>> left, right;
    for (const char* column : {"left", "right", "bottom"}) {
        // Starts over for each column: a locked feature on the left hides nothing on the right.
        bool locked_met = false;
        for (const FeatureRow& row : feature_rows()) {
            if (row.column != column) continue;
            auto* button = dynamic_cast<BaseButton*>(game.main_screen_control(row.path));
            // A row whose button is missing is skipped before it can count as the locked one, so
            // it does not hide the rows after it.
            if (!button) continue;
            const bool opened = feature_seen(state, row.id);
            // The side columns show what has been presented plus the first locked row. With A
            // presented and B and C locked, A and B are shown and C is hidden; the bottom tabs are
            // all shown.
            const bool visible = row.column == "bottom" || opened || !locked_met;
            if (!opened) locked_met = true;
            button->set_visible(visible);
            if (visible && row.column == "left") left.push_back({&row, button});
            if (visible && row.column == "right") right.push_back({&row, button});
            // The plain look is restored first and the cases below override it, so a tint from an
            // earlier refresh cannot linger.
            button->set_disabled(!opened);
            button->modulate = Color{1, 1, 1, 1};
            // The sect home is the main screen's own; a feature no module opens yet stays
            // greyed once open.
            if (opened && row.id != "sect" && !game.feature_opens(row.id)) {
                button->set_disabled(true);
                button->modulate = Color::from_html(UNBUILT_TINT);
            }
            if (opened && row.id == "batch" && !ready) {
                button->set_disabled(true);
                button->modulate = Color::from_html(BATCH_WAITING_TINT);
            }
            if (row.id == "batch") show_batch_waiting(game, button, opened && !ready);
            // Comes after the colour resets above, which would otherwise make the button reappear
            // while its icon is still flying towards it.
            if (button->get_meta(FEATURE_IN_FLIGHT_META).as_bool()) button->modulate.a = 0.0f;
            button->set_meta(FEATURE_LOCKED_META, !opened);
            if (!opened && !button->get_node(FEATURE_LOCK_NODE)) add_covers(game, button, row.id);
            for (const char* cover : {FEATURE_MASK_NODE, FEATURE_LOCK_NODE})
                if (auto* c = button->get_node_as<Control>(cover)) c->set_visible(!opened);
        }
        if (std::string_view(column) == "left") {
            // Moves the entry to the top of the column if it is shown. The later call wins the top
            // place, so `yunyou` ends above `relic_collection`.
            auto to_front = [&left](const char* id) {
                auto it = std::find_if(left.begin(), left.end(),
                                       [id](const auto& e) { return e.first->id == id; });
                if (it == left.end()) return;
                auto entry = *it;
                left.erase(it);
                left.insert(left.begin(), entry);
            };
            to_front("relic_collection");
            to_front("yunyou");
            for (size_t i = 0; i < left.size(); ++i) {
                // The left column grows upwards from its anchor, the last entry sitting on it:
                // three entries stand at y 814, 901 and 988.
                float above = static_cast<float>(left.size() - 1 - i) * COLUMN_PITCH;
                left[i].second->set_position({LEFT_ANCHOR.x, LEFT_ANCHOR.y - above});
            }
        } else if (std::string_view(column) == "right") {
            // The right column grows downwards instead: its entries stand at y 369, 456, 543 and
            // so on.
            for (size_t i = 0; i < right.size(); ++i)
                right[i].second->set_position(
                    {RIGHT_ANCHOR.x, RIGHT_ANCHOR.y - 2.0f + COLUMN_PITCH * static_cast<float>(i)});
        }
    }
    game.main_screen().refresh_feature_groups();
}

void FeatureUnlockPresenter::tick(shell::GameHost& game, double delta) {
    if (!main_live(game)) return;
    FeatureUnlockFlow& f = flow(game);
    // A main screen built since the last refresh shows every feature open, as built: it gets
    // its locks in its first frame, not at the next tick.
    const Control* root = game.main_screen().root_layer();
    // After `reset_progress` the key is empty and the default -1 is read, which also leads to a
    // refresh.
    if (f.refresh_key.get_int(0, -1) != static_cast<int64_t>(root->get_instance_id()))
        refresh(game, -1);
    // A negative delta is ignored, so the timer cannot run backwards.
    f.timer += std::max(0.0, delta);
    if (f.timer < FEATURE_UNLOCK_TICK_SECONDS) return;
    f.timer = 0.0;
    // Runs before the checks below, so the locks keep up even while a presentation or dialog holds
    // back the next one.
    if (!(refresh_key(game) == f.refresh_key)) refresh(game, -1);
    Host& h = game.host();
    // A due feature is not lost by waiting: it stays due and is tried again at a later tick.
    if (f.presenting || h.reward_flight_active || game.dialogs().depth() > 0 ||
        game.xunyuan_animation_running())
        return;
    if (const FeatureRow* row = first_due_feature(h.roster.state)) present(game, *row);
}

void FeatureUnlockPresenter::present(shell::GameHost& game, const FeatureRow& row) {
    FeatureUnlockFlow& f = flow(game);
    // Set before the pause state is synced and before the page opens, so that a tick in the
    // meantime does not present the same row again.
    f.presenting = true;
    game.sync_time_pause_state();
    auto* button = dynamic_cast<TextureButton*>(game.main_screen_control(row.path));
    // A button missing now still gets its page, with the HUD's own picture.
    TextureRef texture = button && button->texture_normal ? button->texture_normal : row_icon(row);
    // Remembered here and compared in the callback: once a game has been loaded or started anew,
    // the old page must not mark its feature in the new state.
    const int64_t epoch = game.host().progress_epoch;
    Dict data{{"kind", "feature"},
              {"feature_icon", icon_path(row, texture)},
              {"description", row.description}};
    shell::GameHost* host = &game;
    const std::string id = row.id;
    ui::SettlementDialog* page =
        game.settlement_launcher().open_settlement_dialog(data, [this, host, id, texture, epoch] {
            if (host->host().progress_epoch != epoch) return;
            if (const FeatureRow* r = feature_by_id(id)) finish(*host, *r, texture);
        });
    // Without a page there is no callback to wait for, so the feature is finished at once and does
    // not stay due.
    if (!page) {
        finish(game, row, texture);
        return;
    }
    clear_overlay(game);
}

void FeatureUnlockPresenter::finish(shell::GameHost& game, const FeatureRow& row,
                                    const TextureRef& texture) {
    Host& h = game.host();
    const int64_t epoch = h.progress_epoch;
    // Must precede the refresh below, which reads the presented list to show, enable and place the
    // button; the flight's target is measured from that result.
    mark_feature_seen(h.roster.state, row.id);
    // Holds the pause through the flight. It is matched by `end_dialog_pause` in the early exit
    // below or in `end`.
    game.dialogs().begin_dialog_pause(true);
    clear_overlay(game);
    refresh(game, -1);
    Control* button = game.main_screen_control(row.path);
    Control* root = game.root_layer();
    // With nothing to fly to, the presentation closes here; the feature is already marked and will
    // not come due again.
    if (!button || !root) {
        flow(game).presenting = false;
        game.dialogs().end_dialog_pause();
        game.sync_time_pause_state();
        return;
    }
    // Measured in the root's space because the flying picture is added as a child of the root.
    const Rect2 target = rect_in(root, button);
    const bool side = row.column != "bottom";
    auto made = std::make_unique<TextureRect>();
    made->set_name(FEATURE_FLIGHT_NODE);
    made->mouse_filter = MouseFilter::Ignore;
    made->ignore_texture_size = true;
    made->stretch_mode = StretchMode::KeepAspectCentered;
    made->set_z_index(FEATURE_FLIGHT_Z);
    TextureRect* flight = root->add_child(std::move(made));
    TweenRef tween = create_tween(&game);
    shell::GameHost* host = &game;
    const std::string id = row.id;
    if (!side) {
        // The lock bursts off the tab.
        flight->set_texture(texture_cache().get(FEATURE_LOCK_ART));
        flight->set_rect(target);
        // Makes the lock grow about its middle rather than its top left corner.
        flight->pivot_offset = target.size * 0.5f;
        tween->set_parallel(true);
        tween->tween_property(flight, "scale", Vector2{1.7f, 1.7f}, 0.6)
            .set_trans(Transition::Quad)
            .set_ease(Ease::Out);
        tween->tween_property(flight, "modulate:a", 0.0f, 0.6).set_trans(Transition::Linear);
    } else {
        Vector2 size = texture ? texture->size() : target.size;
        flight->set_texture(texture);
        // Starts centred on a width of 750: a picture 110 wide begins at x = (750 - 110) / 2 =
        // 320.
        flight->set_rect(Rect2({(750.0f - size.x) / 2.0f, FEATURE_PAGE_ICON_TOP}, size));
        // The mark keeps the button invisible through any refresh during the flight; `land` takes
        // it off again.
        button->set_meta(FEATURE_IN_FLIGHT_META, true);
        button->modulate.a = 0.0f;
        // Position and size run together, so the picture reaches the button's place and size at
        // the same moment.
        tween->set_parallel(true);
        tween->tween_property(flight, "position", target.position, 0.65)
            .set_trans(Transition::Cubic)
            .set_ease(Ease::InOut);
        tween->tween_property(flight, "size", target.size, 0.65)
            .set_trans(Transition::Cubic)
            .set_ease(Ease::InOut);
    }
    // The root owns the picture and may free it before the tween ends. The weak reference then
    // gives null, and `land` still runs.
    WeakRef<TextureRect> weak = flight->weak_ref<TextureRect>();
    // `chain` makes the callback wait for the parallel steps; without it the callback would start
    // alongside them.
    tween->chain().tween_callback([this, host, id, epoch, side, weak] {
        if (TextureRect* f = weak.get()) f->queue_free();
        land(*host, id, epoch, side);
    });
}

void FeatureUnlockPresenter::land(shell::GameHost& game, const std::string& id, int64_t epoch,
                                  bool side) {
    if (game.host().progress_epoch != epoch) return abandon(game);
    const FeatureRow* row = feature_by_id(id);
    Control* button = row ? game.main_screen_control(row->path) : nullptr;
    // Undone for the bottom tabs too, where it changes nothing that `finish` had set.
    if (button) {
        button->remove_meta(FEATURE_IN_FLIGHT_META);
        button->modulate.a = 1.0f;
    }
    // A tab has had its lock burst and gets no bounce, and a button gone meanwhile has nothing to
    // animate; both go straight to the end.
    if (!button || !side) return end(game, epoch);
    // The bounce scales about the centre, so the button swells to 1.16 and returns without
    // shifting.
    button->pivot_offset = button->get_size() * 0.5f;
    TweenRef bounce = create_tween(&game);
    bounce->tween_property(button, "scale", Vector2{1.16f, 1.16f}, 0.12);
    bounce->tween_property(button, "scale", Vector2{1, 1}, 0.25)
        .set_trans(Transition::Back)
        .set_ease(Ease::Out);
    shell::GameHost* host = &game;
    bounce->tween_callback([this, host, epoch] { end(*host, epoch); });
}

void FeatureUnlockPresenter::end(shell::GameHost& game, int64_t epoch) {
    // Checked again because the bounce takes time, in which the game may have been replaced.
    if (game.host().progress_epoch != epoch) return abandon(game);
    // Cleared before the sync, since `blocks_time` answers true for as long as it is set.
    flow(game).presenting = false;
    game.dialogs().end_dialog_pause();
    game.sync_time_pause_state();
    game.main_screen().refresh_main_upgrade_notices();
    if (auto* shortcut = game.host().features.service<registry::TaskShortcutService>())
        shortcut->refresh_main_task_shortcut();
    // The checkpoint comes last, when the feature is marked and the presentation is over.
    if (game.host().autosave_ready) shell::request_gameplay_checkpoint(game.host());
}

// The game was loaded or started anew meanwhile: nothing of the old presentation holds
// time any longer.
void FeatureUnlockPresenter::abandon(shell::GameHost& game) {
    flow(game).presenting = false;
    game.sync_time_pause_state();
}

}  // namespace veltmar::tasks
