/*
 * Plays the overlay in which collected copies fly from their cards to a main screen control.
 * flight_origins gives the start rectangles and must run while the cards are still shown.
 * play_collect_flight then chains its steps: gather in the middle, rise while the shade darkens,
 * bring back the main screen, clear the shade, fly home, finish. The busy mark and the held time
 * are set at the start and given back by finish, or by the layer if it leaves the tree early. The
 * steps before finish reach the layer through weak references and stop if it is gone.
 */
#include "yunyou/relic_flight.h"

#include <memory>

#include "engine/scene_tree.h"
#include "engine/tween.h"
#include "main_screen/main_screen.h"
#include "shell/game_host.h"
#include "ui/covered_text.h"
#include "ui/dialog_stack.h"
#include "xuhai_gear/xuhai_gear_service.h"
#include "yunyou/relic_actions.h"

namespace veltmar::yunyou {

namespace {

constexpr Vector2 SCREEN{750, 1334};
constexpr Vector2 CENTRE{375, 667};

// The card of a planned copy, by its store's card prefix.
Control* card_for(Control* root, const Dict& row) {
    const std::string source = row.get_string("source");
    const char* prefix = source == "inventory" ? "TreasuryItem_"
                         : source == "cargo"   ? "CargoItem_"
                         : source == "safe"    ? "SafeItem_"
                                               : nullptr;
    if (!root || !prefix) return nullptr;
    return dynamic_cast<Control*>(root->find_child(prefix + row.get_string("instance_id"), true));
}

// The flight's layer: left before its end (a reset of the whole scene), it still gives
// back the busy mark and the time it held.
class FlightLayer : public CanvasLayer {
  public:
    explicit FlightLayer(shell::GameHost& game) : CanvasLayer(FLIGHT_LAYER), game_(&game) {}
    // Called by finish after it has given the marks back, so that the later exit from the tree
    // does not clear a busy mark set by something else meanwhile.
    void finished() { done_ = true; }

  protected:
    void on_exit_tree() override {
        if (!done_ && game_) {
            done_ = true;
            set_transaction_busy(*game_, false);
            game_->set_reward_flight_active(false);
            game_->sync_time_pause_state();
        }
        CanvasLayer::on_exit_tree();
    }

  private:
    shell::GameHost* game_ = nullptr;
    bool done_ = false;
};

// The open item detail's picture of the item, or null.
Control* detail_icon(shell::GameHost& game) {
    Node* detail = game.dialogs().dialog("item_detail_dialog");
    if (!detail) return nullptr;
    if (auto* icon = dynamic_cast<Control*>(detail->find_child("ItemIcon", true))) return icon;
    auto* frame = dynamic_cast<Control*>(detail->find_child("IconFrame", true));
    if (!frame) return nullptr;
    auto* icon = dynamic_cast<Control*>(frame->find_child("Icon", true));
    return icon ? icon : frame;
}

// Runs `fn` after `frames` frames of time, unless the node is gone by then. A deferred call
// would not do: every deferred round runs at the end of the same frame. Frames in which no
// time passes (an automated run's, finishing a budget's work) do not count: how many of them
// there are depends on the machine, and the flight would land sooner on a slow one.
void after_frames(Node* node, int frames, std::function<void()> fn) {
    SceneTree* tree = node->get_tree();
    if (frames <= 0 || !tree) {
        fn();
        return;
    }
    // A connection serves one frame, since fn is moved out when it fires, and the next call
    // connects anew with the rest of the count. For 2 frames with deltas 0.016, 0 and 0.016, the
    // count goes 2, 1, 1, 0 before fn runs.
    WeakRef<Node> weak = node->weak_ref<Node>();
    tree->process_frame.connect_bound(
        node->life_token(),
        [weak, frames, fn = std::move(fn)](double delta) mutable {
            if (Node* n = weak.get())
                after_frames(n, delta > 0 ? frames - 1 : frames, std::move(fn));
        },
        true);
}

}  // namespace

Rect2 screen_rect(const Control* control) {
    if (!control) return {};
    return control->get_global_rect();
}

// With first set, the answer is one rectangle: the detail popup's icon or a fixed place. Otherwise
// a row gives one rectangle per copy, so quantity 3 yields three icons leaving the same spot.
// Missing or hidden cards use the popup's place, and a plan that yields nothing still gives one
// start, so the flight has an icon to move.
std::vector<Rect2> flight_origins(shell::GameHost& game, const Array& plan, bool first) {
    Rect2 fallback({325, 500}, {100, 100});
    if (Control* icon = detail_icon(game)) fallback = screen_rect(icon);
    if (first) return {fallback};
    std::vector<Rect2> starts;
    Control* root = game.root_layer();
    for (const Value& v : plan) {
        if (!v.is_dict()) continue;
        const Dict row = v.as_dict();
        Rect2 start = fallback;
        if (Control* card = card_for(root, row); card && card->is_visible_in_tree()) {
            auto* icon = dynamic_cast<Control*>(card->find_child("Icon", true));
            start = screen_rect(icon ? icon : card);
        }
        for (int64_t k = 0; k < row.get_int("quantity", 1); ++k) starts.push_back(start);
    }
    if (starts.empty()) starts.push_back(fallback);
    return starts;
}

CanvasLayer* collect_flight(shell::GameHost& game) {
    Node* top = game.get_tree() ? game.get_tree()->root() : nullptr;
    return top ? dynamic_cast<CanvasLayer*>(top->find_child(FLIGHT_NAME, false)) : nullptr;
}

void play_collect_flight(shell::GameHost& game, const Dict& definition,
                         const std::vector<Rect2>& starts,
                         std::function<void(shell::GameHost&)> arrived,
                         const std::string& target_path, TextureRef texture) {
    // Without a given texture the gear service supplies one; if that service is absent too, the
    // texture stays empty.
    if (!texture)
        if (auto* gear = game.host().features.service<xuhai_gear::XuhaiGearService>())
            texture = gear->loot_icon_texture(definition);
    auto layer_node = std::make_unique<FlightLayer>(game);
    layer_node->set_name(FLIGHT_NAME);
    ui::mark_over_page(layer_node.get());
    // At the top of the scene, beside the host: the main screen's rebuild leaves it alone.
    Node* top = game.get_tree() ? game.get_tree()->root() : nullptr;
    if (!top) top = &game;
    CanvasLayer* layer = top->add_child(std::move(layer_node));
    auto stage_node = std::make_unique<Control>("Stage");
    stage_node->set_rect(Rect2({0, 0}, SCREEN));
    stage_node->mouse_filter = MouseFilter::Ignore;
    Control* stage = layer->add_child(std::move(stage_node));
    // The design canvas as the screen root shows it.
    if (Control* root = game.root_layer()) stage->set_rect(root->get_global_rect());

    // The marks are set once the layer has joined the tree, so its exit handler is already in
    // place to release them.
    set_transaction_busy(game, true);
    game.set_reward_flight_active(true);
    game.sync_time_pause_state();

    auto shade_node = std::make_unique<ColorRect>();
    shade_node->set_name("CollectionShade");
    shade_node->color = Color(0, 0, 0, 1);
    // The shade starts transparent, yet it stops the mouse from the beginning of the flight.
    shade_node->modulate.a = 0.0f;
    shade_node->mouse_filter = MouseFilter::Stop;
    shade_node->set_rect(Rect2({0, 0}, SCREEN));
    ColorRect* shade = stage->add_child(std::move(shade_node));

    // The stage's coordinates from screen coordinates.
    const Transform2D to_stage = stage->get_global_transform().affine_inverse();
    std::vector<WeakRef<TextureRect>> icons;
    for (size_t i = 0; i < starts.size(); ++i) {
        auto t = std::make_unique<TextureRect>();
        t->set_name("FlyingRelic" + std::to_string(i + 1));
        t->set_texture(texture);
        t->ignore_texture_size = true;
        t->stretch_mode = StretchMode::KeepAspectCentered;
        t->mouse_filter = MouseFilter::Ignore;
        // Both corners are converted, not just the position, so the size follows the stage's
        // scale: at scale 2, a rectangle 100 wide on screen becomes 50 wide here.
        const Vector2 a = to_stage.xform(starts[i].position);
        const Vector2 b = to_stage.xform(starts[i].position + starts[i].size);
        t->set_rect(Rect2(a, b - a));
        icons.push_back(stage->add_child(std::move(t))->weak_ref<TextureRect>());
    }
    // The popup's own icon seems to have left it.
    if (Control* icon = detail_icon(game)) icon->hide();

    shell::GameHost* host = &game;
    WeakRef<CanvasLayer> weak_layer = layer->weak_ref<CanvasLayer>();
    WeakRef<ColorRect> weak_shade = shade->weak_ref<ColorRect>();
    // Holds its own copy of the weak references, because the callbacks run after this function has
    // returned, and passes over icons that are gone.
    auto each = [icons](const std::function<void(TextureRect*)>& fn) {
        for (const auto& w : icons)
            if (TextureRect* t = w.get()) fn(t);
    };
    // The marks are released before arrived runs, so the callback finds them already cleared.
    // finished must come before queue_free, or the layer's exit would release them a second time.
    auto finish = [host, weak_layer, each, arrived] {
        each([](TextureRect* t) { t->hide(); });
        set_transaction_busy(*host, false);
        host->set_reward_flight_active(false);
        host->sync_time_pause_state();
        host->main_screen().refresh_main_upgrade_notices();
        if (auto* l = dynamic_cast<FlightLayer*>(weak_layer.get())) {
            l->finished();
            l->queue_free();
        }
        if (arrived) arrived(*host);
    };
    auto fly = [host, weak_layer, weak_shade, each, finish, target_path] {
        CanvasLayer* l = weak_layer.get();
        if (!l) return;
        auto* stage = dynamic_cast<Control*>(l->find_child("Stage", false));
        // The target when the control is not found: an 81 by 79 rectangle around the middle of the
        // canvas, its corner at (334.5, 627.5).
        Rect2 target({CENTRE.x - 40.5f, CENTRE.y - 39.5f}, {81, 79});
        // The control is looked up at this point and not at the start, because the main screen has
        // been rebuilt in between.
        if (Control* button = host->main_screen_control(target_path); button && stage) {
            const Transform2D to = stage->get_global_transform().affine_inverse();
            const Rect2 r = button->get_global_rect();
            const Vector2 a = to.xform(r.position), b = to.xform(r.position + r.size);
            target = Rect2(a, b - a);
        }
        // The shade clears first; only then do the icons fly home.
        auto move_home = [weak_layer, each, finish, target] {
            CanvasLayer* l2 = weak_layer.get();
            if (!l2) return;
            TweenRef move = create_tween(l2);
            move->set_parallel(true);
            each([&](TextureRect* t) {
                move->tween_property(t, "position", target.position, 0.32)
                    .set_trans(Transition::Cubic)
                    .set_ease(Ease::In);
                move->tween_property(t, "size", target.size, 0.32)
                    .set_trans(Transition::Cubic)
                    .set_ease(Ease::In);
            });
            // One more frame passes after landing before finish hides the icons.
            move->chain().tween_callback([l2, finish] { after_frames(l2, 1, finish); });
        };
        ColorRect* s = weak_shade.get();
        if (!s) return move_home();
        TweenRef fade = create_tween(l);
        fade->tween_property(s, "modulate:a", 0.0f, 0.18);
        fade->chain().tween_callback(move_home);
    };
    auto rise = [host, weak_layer, weak_shade, each, fly] {
        CanvasLayer* l = weak_layer.get();
        if (!l) return;
        TweenRef tween = create_tween(l);
        tween->set_parallel(true);
        each([&](TextureRect* t) {
            // Position is the top left corner, so it has to move along with the size: (270, 507)
            // with 210 by 210 puts the icon's middle at (375, 612), 55 above the centre of the
            // canvas.
            tween->tween_property(t, "position", CENTRE - Vector2{105, 160}, 0.95)
                .set_trans(Transition::Sine);
            tween->tween_property(t, "size", Vector2{210, 210}, 0.95).set_trans(Transition::Sine);
        });
        if (ColorRect* s = weak_shade.get())
            tween->tween_property(s, "modulate:a", 0.9f, 0.95).set_trans(Transition::Sine);
        tween->chain().tween_callback([host, weak_layer, fly] {
            // The main screen comes back under the overlay; its rebuild clears the busy mark.
            host->show_main_screen();
            set_transaction_busy(*host, true);
            // fly measures the control's rectangle, so it waits two frames after the rebuild
            // instead of running at once.
            if (CanvasLayer* l2 = weak_layer.get()) after_frames(l2, 2, fly);
        });
    };
    // The four tweens take 0.45, 0.95, 0.18 and 0.32 seconds, 1.9 together, plus three waited
    // frames. Position and size run in parallel within a step, and chain() holds the callback back
    // until both are done.
    TweenRef gather = create_tween(layer);
    gather->set_parallel(true);
    each([&](TextureRect* t) {
        gather->tween_property(t, "position", CENTRE - Vector2{70, 70}, 0.45)
            .set_trans(Transition::Cubic)
            .set_ease(Ease::Out);
        gather->tween_property(t, "size", Vector2{140, 140}, 0.45)
            .set_trans(Transition::Cubic)
            .set_ease(Ease::Out);
    });
    gather->chain().tween_callback(rise);
}

}  // namespace veltmar::yunyou
