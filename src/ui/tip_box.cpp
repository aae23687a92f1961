/*
 * Shows a one-line message that rises from below the canvas, holds, drifts up while fading and
 * then frees itself. The nodes come from a layout or, failing that, from code, and both must offer
 * the same child paths. The text is styled, measured, widened for and fitted before the tip is
 * positioned, since each step uses the result of the one before. Metadata records the tip's row so
 * that a newer tip can lift it, and a group lets clear_small_tips find the tips still showing.
 */
#include "ui/tip_box.h"

#include "engine/layout.h"
#include "engine/render/font.h"
#include "engine/scene_tree.h"
#include "engine/tween.h"
#include "ui/covered_text.h"
#include "ui/node_util.h"
#include "ui/text_styling.h"
#include "ui/ui_textures.h"

namespace veltmar::ui {

// Node names and nesting must match the paths show_long_info_float looks up, such as
// "Frame/Content/Prefix". The content is inset by 32 and 10 on either side: 32 + 356 + 32 = 420
// and 10 + 44 + 10 = 64, with 356 equal to TIP_MAX_TEXT_WIDTH.
std::unique_ptr<Control> build_tip_box_fallback() {
    auto root = std::make_unique<Control>("SmallTipBox");
    root->set_size({420, 64});
    root->mouse_filter = MouseFilter::Ignore;
    auto frame = std::make_unique<NinePatchRect>();
    frame->set_name("Frame");
    frame->set_size({420, 64});
    frame->mouse_filter = MouseFilter::Ignore;
    frame->texture = ui_texture("tip_frame");
    auto content = std::make_unique<HBoxContainer>();
    content->set_name("Content");
    content->set_position({32, 10});
    content->set_size({356, 44});
    content->mouse_filter = MouseFilter::Ignore;
    auto prefix = std::make_unique<Label>();
    prefix->set_name("Prefix");
    auto icon = std::make_unique<TextureRect>();
    icon->set_name("Icon");
    icon->mouse_filter = MouseFilter::Ignore;
    auto amount = std::make_unique<Label>();
    amount->set_name("Amount");
    content->add_child(std::move(prefix));
    content->add_child(std::move(icon));
    content->add_child(std::move(amount));
    frame->add_child(std::move(content));
    root->add_child(std::move(frame));
    return root;
}

// Style the label first: its current text style is what gets measured, and only the size is
// varied. A null label returns the smallest size.
int fit_small_tip_label(Label* label, const std::string& message, float max_width) {
    if (!label) return TIP_MIN_FONT_SIZE;
    label->set_wrap(WrapMode::None);
    // Takes effect when even the smallest size is too wide, so the line is cut with an ellipsis
    // instead of spilling out.
    label->set_ellipsis(true);
    label->clip_text = true;
    Vector2 min = label->custom_minimum_size();
    label->set_custom_minimum_size({min.x, TIP_MIN_LABEL_HEIGHT});
    label->size_flags_horizontal = SIZE_EXPAND_FILL;
    TextStyle style = label->text_style();
    // Tries sizes from 28 downward. If width scales with size, a message 400 wide at 28 is still
    // 357.1 at 25, over the limit of 356, and settles on 24 at 342.9.
    TipFit fit = choose_tip_font_size(
        [&](int size) {
            TextStyle s = style;
            s.size = size;
            return text_width(message, s);
        },
        max_width);
    label->add_theme_font_size_override("font_size", fit.font_size);
    return fit.font_size;
}

Node* tip_box_parent(SettlementHost& host) {
    Node* settlement = host.settlement_dialog();
    if (is_live(settlement)) {
        Value canvas = settlement->get_meta("result_canvas_layer");
        // The layer is stored as an instance id, not a pointer, and is looked up and checked on
        // each call. If any step fails, the root layer is used.
        if (canvas.is_int()) {
            Node* layer = Node::from_instance_id(static_cast<ObjectId>(canvas.as_int()));
            if (is_live(layer)) return layer;
        }
    }
    return host.root_layer();
}

Control* show_small_tip_box(SettlementHost& host, const std::string& message, Color color,
                            int row_index, double delay, int level_index) {
    return show_long_info_float(host, message, color, row_index, delay, level_index);
}

// The parent layer owns the tip once it is added. The returned pointer is for brief use only,
// because the tip frees itself when its motion ends and clear_small_tips may free it earlier.
Control* show_long_info_float(SettlementHost& host, const std::string& message, Color color,
                              int row_index, double delay, int level_index) {
    Node* parent = tip_box_parent(host);
    if (!parent) return nullptr;
    LayoutResult made = instance_layout(TIP_BOX_SCENE_PATH);
    std::unique_ptr<Control> tip;
    if (made.ok && made.root && made.root->as_control()) {
        // The root was checked to be a control before release gives up ownership, so the node
        // cannot be lost between the two owners.
        tip.reset(made.root.release()->as_control());
    }
    // A failure must never go unsaid: without the layout, the tip is built in code.
    if (!tip || !tip->get_node("Frame/Content/Prefix")) tip = build_tip_box_fallback();
    tip->set_name("SmallTipBox");
    tip->set_meta("small_tip_box", true);
    tip->add_to_group(SMALL_TIP_GROUP);
    mark_over_page(tip.get());  // a message that rises over the screen and fades
    tip->theme = game_theme();
    tip->set_z_index(FLOATING_UI_LAYER);
    tip->mouse_filter = MouseFilter::Ignore;
    if (auto* prefix = tip->get_node_as<Label>("Frame/Content/Prefix")) {
        // The row stretches to the text's first, unfitted width; once fitted, it goes back to
        // its laid-out size so the text stays centred inside the frame.
        Control* content = tip->get_node_as<Control>("Frame/Content");
        const Vector2 laid_out = content ? content->get_size() : Vector2{};
        prefix->set_text(message);
        // Comes before the measuring below, which has to see the face the message is drawn in.
        style_scene_label(prefix, TIP_FONT_SIZE, tip_text_color(color),
                          Color::from_html(TIP_TEXT_RIM_COLOR), 1);
        // A line too long at the smallest readable size widens the tip, frame and all.
        TextStyle at_min = prefix->text_style();
        at_min.size = TIP_MIN_FONT_SIZE;
        const float widen = tip_widening(text_width(message, at_min));
        if (widen > 0) {
            tip->set_size(tip->get_size() + Vector2{widen, 0});
            if (auto* frame = tip->get_node_as<Control>("Frame"))
                frame->set_size(frame->get_size() + Vector2{widen, 0});
        }
        fit_small_tip_label(prefix, message, TIP_MAX_TEXT_WIDTH + widen);
        if (content) content->set_size(laid_out + Vector2{widen, 0});
        // Applied last, as the styling above would clear a gradient. A level index of 0 or more
        // replaces the requested colour; a negative one keeps it.
        if (level_index >= 0) apply_level_text_color(prefix, level_index, prefix->get_size().y);
    }
    for (const char* path : {"Frame/Content/Icon", "Frame/Content/Amount"})
        if (auto* c = tip->get_node_as<Control>(path)) c->hide();
    Vector2 size = tip->get_size();
    // Uses the size after widening, so the tip stays centred: 420 wide starts at x 165, 690 wide
    // at x 30.
    tip->set_position(tip_start_position(size));
    tip->modulate.a = 0.0f;
    tip->set_meta("small_tip_row", static_cast<int64_t>(row_index));
    // A tip of this row still rising away would lie under the new one: lift its band a
    // row higher, clear of it (its own motion carries on from there).
    for (int i = 0; i < parent->get_child_count(); ++i) {
        // The new tip is not a child of the parent yet, so this search cannot find and lift it.
        Node* older = parent->get_child(i);
        if (!is_live(older) || !older->has_meta("small_tip_box") ||
            older->get_meta("small_tip_row", -1).as_int() != row_index)
            continue;
        if (auto* frame = older->get_node_as<Control>("Frame")) {
            // The lift moves the frame inside the older tip, because that tip's own tween is
            // already driving its position and the two would overwrite each other.
            TweenRef lift = create_tween(frame);
            if (!lift) continue;
            lift->set_pause_mode(TweenPauseMode::Process);
            lift->tween_property(frame, "position:y", frame->get_position().y - TIP_ROW_PITCH,
                                 TIP_RISE)
                .set_trans(Transition::Cubic)
                .set_ease(Ease::Out);
        }
    }
    Control* shown = parent->add_child(std::move(tip));

    float target_y = tip_target_y(row_index);
    TweenRef t = create_tween(shown);
    if (!t) return shown;
    t->set_pause_mode(TweenPauseMode::Process);
    if (delay > 0) t->tween_interval(delay);
    // After any delay the fade-in and the rise start together, then come the hold and the
    // departure: 0.24 + 0.35 + 1.25 = 1.84 seconds. Row 0 stops at 586.96 and leaves towards
    // 466.96; row 1 stops at 674.96.
    t->tween_property(shown, "modulate:a", 1.0f, TIP_FADE_IN);
    t->parallel()
        .tween_property(shown, "position:y", target_y, TIP_RISE)
        .set_trans(Transition::Cubic)
        .set_ease(Ease::Out);
    t->tween_interval(TIP_HOLD);
    t->tween_property(shown, "position:y", target_y - TIP_LEAVE_RISE, TIP_LEAVE)
        .set_trans(Transition::Sine)
        .set_ease(Ease::InOut);
    t->parallel().tween_property(shown, "modulate:a", 0.0f, TIP_LEAVE);
    // Held weakly because the tip may be gone before the tween reaches its last step.
    WeakRef<Control> weak = shown->weak_ref<Control>();
    t->tween_callback([weak] {
        if (Control* c = weak.get()) c->queue_free();
    });
    return shown;
}

void clear_small_tips(SceneTree* tree) {
    if (!tree) return;
    for (Node* n : tree->get_nodes_in_group(SMALL_TIP_GROUP)) {
        auto* tip = dynamic_cast<Control*>(n);
        if (!tip || !is_live(tip) || tip->is_queued_for_deletion()) continue;
        // Hidden at once, since queue_free only schedules the deletion. Tips already queued are
        // skipped above.
        tip->hide();
        tip->queue_free();
    }
}

}  // namespace veltmar::ui
