// The staged reveal of a page and the roll-up close. Every step of a sequence carries the
// token it started with and acts only while that token is current; the sequence's tasks run
// in the popup's own family, so a cancel or the popup's end destroys every wait at once and
// nothing resumes into freed nodes.

#include <algorithm>
#include <cmath>

#include "engine/effects/canvas_effects.h"
#include "engine/scene_tree.h"
#include "shell/game_host.h"
#include "ui/dialog_stack.h"
#include "ui/node_util.h"
#include "ui/settlement_reveal_sequence.h"
#include "ui/ui_effects.h"
#include "xunyuan_popup/xunyuan_template_dialog.h"

namespace veltmar::xunyuan_popup {

namespace {

// Swaps only the clip line and copies the control's other canvas effects over, so a blend set
// elsewhere survives. Passing nullopt removes the line. A record left with nothing in it is
// cleared rather than stored, because create_scroll_close_tween passes over every control that
// still has one.
void set_clip_line(Control* c, std::optional<float> y) {
    if (!c) return;
    CanvasEffects fx;
    if (const CanvasEffects* old = canvas_effects(c)) fx = *old;
    fx.clip_below_y = y;
    if (fx.is_neutral())
        clear_canvas_effects(c);
    else
        set_canvas_effects(c, fx);
}

bool is_button(const Node* n) {
    return dynamic_cast<const BaseButton*>(n) != nullptr;
}

// Goes through global space, so the node may sit at any depth below the dialog. The node's current
// scale and offset count too: a row 100 high and shrunk to 0.82 about its centre ends at 91, not
// 100.
float node_bottom_in(const Control* node, const Control* dialog) {
    Transform2D to = dialog->get_global_transform().affine_inverse() * node->get_global_transform();
    Rect2 r = to.xform_rect(Rect2({0, 0}, node->get_size()));
    return r.end().y;
}

// Touches nothing but the alpha, so the node keeps its place and finish_stage_node or the stage's
// alpha tween is enough to bring it back.
void prepare_fade_node(Control* c) {
    c->modulate.a = 0.0f;
}

// Takes the control to the start of its bounce and blocks a button until it has arrived. Run it
// once per reveal: a second run before restore_disabled would record the disabled state made here
// as the button's own.
void prepare_scale_node(Control* c) {
    auto* b = dynamic_cast<BaseButton*>(c);
    c->set_meta("xunyuan_sequence_disabled", b ? b->is_disabled() : false);
    if (b) b->set_disabled(true);
    // Scaling works about the pivot, so it has to be the centre for the control to grow evenly
    // instead of out of its top left corner.
    c->set_pivot_offset(c->get_size() * 0.5f);
    c->set_scale({0.82f, 0.82f});
    c->modulate.a = 0.0f;
}

// As prepare_scale_node, with a vertical offset added where the parent allows one. Both the stage
// tween and finish_stage_node read the metas written here, so the names must match in all three
// places.
void prepare_button_appear_node(Control* c) {
    auto* b = dynamic_cast<BaseButton*>(c);
    c->set_meta("xunyuan_sequence_disabled", b ? b->is_disabled() : false);
    // A Container places its children itself and would fight a position tween, so buttons inside
    // one only scale and fade.
    bool moves = !dynamic_cast<Container*>(c->get_parent());
    c->set_meta("xunyuan_button_appear_uses_position", moves);
    if (moves) {
        // The resting place has to be stored before the offset is applied; it is the only record
        // of where the button belongs.
        c->set_meta("xunyuan_button_appear_position", c->get_position());
        c->set_position(c->get_position() + Vector2{0, static_cast<float>(BUTTON_APPEAR_OFFSET_Y)});
    }
    if (b) b->set_disabled(true);
    c->set_pivot_offset(c->get_size() * 0.5f);
    float s = static_cast<float>(BUTTON_APPEAR_START_SCALE);
    c->set_scale({s, s});
    c->modulate.a = 0.0f;
}

// Puts back the state recorded by the prepare functions, so a choice that was disabled before the
// reveal stays disabled after it. The meta is kept, which makes a repeated call harmless, and
// controls that are not buttons or were never prepared are left alone.
void restore_disabled(Control* c) {
    if (auto* b = dynamic_cast<BaseButton*>(c); b && c->has_meta("xunyuan_sequence_disabled"))
        b->set_disabled(c->get_meta("xunyuan_sequence_disabled").as_bool());
}

// Walks parents before children and siblings in order, and that is the order in which the numbers
// later roll. The references are weak because the rolls wait across frames, during which a label
// may be freed.
void collect_marked_labels(Node* node, std::vector<WeakRef<Label>>& out) {
    if (!node) return;
    if (auto* l = dynamic_cast<Label*>(node); l && l->has_meta("xunyuan_roll_to"))
        out.push_back(l->weak_ref<Label>());
    for (int i = 0; i < node->get_child_count(); ++i)
        collect_marked_labels(node->get_child(i), out);
}

// Looks at the node itself and not at its children, so the cultivation section must be a stage
// node of its own for its climb to play.
Control* exp_section_in(Node* node) {
    if (!node) return nullptr;
    if (node->has_meta("xunyuan_exp_animation")) return node->as_control();
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- starting and stopping

TweenRef XunyuanTemplateDialog::make_sequence_tween() {
    // Tweens made here start at the current speed, so stages that begin after a tap are fast from
    // their first frame. They are also kept in the list that cancelling and accelerating go
    // through. Callers must handle null.
    TweenRef t = create_tween(this);
    if (!t) return nullptr;
    t->set_pause_mode(TweenPauseMode::Process);
    t->set_speed_scale(speed_);
    tweens_.push_back(t);
    return t;
}

// The token moves on first, so a callback that still reaches the dialog finds itself out of date.
// Rows and the bottom roll stay where the reveal had them; nothing is brought to its finished
// look, and the close relies on this to roll up from the height shown at that moment.
void XunyuanTemplateDialog::cancel_content_reveal_sequence() {
    ++token_;
    tasks_.bump();
    for (const TweenRef& t : tweens_)
        if (t) t->kill();
    tweens_.clear();
    restore_middle_materials();
    reveal_in_progress_ = false;
}

// Builds the stages in reading order: the header, then separator and body text together as one
// stage, then one stage for each button. Missing nodes simply add no stage. The token is raised
// before the content check, so an older sequence ends even when there is nothing new to show.
void XunyuanTemplateDialog::begin_choice_reveal_sequence() {
    ++token_;
    Control* content = layer("SceneContent");
    if (!content) return;
    std::vector<Stage> stages;
    if (auto* header = content->get_node_as<Control>("CharacterHeader")) {
        prepare_scale_node(header);
        stages.push_back({{header->weak_ref<Control>()},
                          StageKind::Scale,
                          HEADER_STAGE_DURATION,
                          HEADER_STAGE_CADENCE,
                          {},
                          false});
    }
    Stage story;
    story.kind = StageKind::Typewriter;
    // Makes the body scale up while it types; without it the text would stay at the size
    // prepare_scale_node leaves it at until something else resets it.
    story.bounce_body = true;
    if (auto* sep = content->get_node_as<Control>("BigSeparator")) {
        prepare_fade_node(sep);
        story.nodes.push_back(sep->weak_ref<Control>());
    }
    if (auto* body = content->get_node_as<RichTextLabel>("BodyLabel")) {
        // The text must be hidden before the sequence starts, as the typewriter tween only begins
        // with the story's stage, after the header's.
        body->visible_characters = 0;
        prepare_scale_node(body);
        story.nodes.push_back(body->weak_ref<Control>());
        story.body = body->weak_ref<RichTextLabel>();
    }
    if (!story.nodes.empty()) stages.push_back(story);
    if (auto* box = content->get_node_as<Control>("ChoiceButtons"))
        for (int i = 0; i < box->get_child_count(); ++i)
            if (Control* b = box->get_child(i)->as_control()) {
                prepare_button_appear_node(b);
                stages.push_back({{b->weak_ref<Control>()},
                                  StageKind::ButtonAppear,
                                  BUTTON_APPEAR_DURATION,
                                  BUTTON_APPEAR_CADENCE,
                                  {},
                                  false});
            }
    begin_sequence(std::move(stages));
}

// Takes the settlement content or, failing that, the equipment content, and gives each visible row
// its own stage from top to bottom. With neither present it only makes the older sequence stale.
void XunyuanTemplateDialog::begin_result_reveal_sequence() {
    ++token_;
    Control* content = layer("SceneContent");
    Control* root = content ? content->get_node_as<Control>("SettlementResultContent") : nullptr;
    if (!root && content) root = content->get_node_as<Control>("EquipmentResultContent");
    if (!root) return;
    std::vector<Control*> nodes;
    for (int i = 0; i < root->get_child_count(); ++i) {
        Control* c = root->get_child(i)->as_control();
        if (!c || !c->is_visible()) continue;
        // A header group is broken up into its visible children, so these appear one by one and
        // are sorted among the other rows by their own height on the page.
        if (is_result_header_name(c->get_name())) {
            for (int j = 0; j < c->get_child_count(); ++j)
                if (Control* k = c->get_child(j)->as_control(); k && k->is_visible())
                    nodes.push_back(k);
        } else {
            nodes.push_back(c);
        }
    }
    // Sorting comes before the prepare calls below, since those move and shrink the nodes and
    // would disturb the measured heights. The sort is stable, so two nodes at the same height keep
    // their tree order.
    std::stable_sort(nodes.begin(), nodes.end(), [](const Control* a, const Control* b) {
        return a->get_global_position().y < b->get_global_position().y;
    });
    std::vector<Stage> stages;
    for (Control* c : nodes) {
        // The kind decides both the preparation and the timing, and the two must agree:
        // play_reveal_stage only animates back what belongs to that kind.
        StageKind kind = result_stage_kind(c->get_name(), is_button(c));
        Stage s{{c->weak_ref<Control>()}, kind, 0, 0, {}, false};
        if (kind == StageKind::ButtonAppear) {
            prepare_button_appear_node(c);
            s.duration = BUTTON_APPEAR_DURATION;
            s.cadence = BUTTON_APPEAR_CADENCE;
        } else if (kind == StageKind::Scale) {
            prepare_scale_node(c);
            s.duration = RESULT_ROW_DURATION;
            s.cadence = RESULT_ROW_CADENCE;
        } else {
            prepare_fade_node(c);
            s.duration = result_fade_duration(c->get_name());
            s.cadence = FADE_CADENCE_SHARE * s.duration;
        }
        stages.push_back(std::move(s));
    }
    begin_sequence(std::move(stages));
}

// Expects the caller to have raised the token and prepared the nodes already. The frame is
// collapsed before the check for disabled effects, because finish_reveal_sequence takes the
// bottom's final place from the value stored during that collapse.
void XunyuanTemplateDialog::begin_sequence(std::vector<Stage> stages) {
    int64_t token = token_;
    speed_ = 1.0;
    reveal_in_progress_ = true;
    effects_closing_ = false;
    // The frame collapses, keeping where its bottom roll ends; the glow shown while it grows
    // is the finished frame's, worked out from that end (not from the page before).
    prepare_progressive_frame();
    if (get_node("BackEffects/PopupOuterGlow")) {
        render_contour_glow();
        update_glow_display();
    }
    // With effects off or outside the tree no tween can be relied on to run, so the whole page is
    // put into its final state at once, undoing the preparation just made.
    if (!ui::ui_effects_enabled() || !is_inside_tree()) {
        finish_reveal_sequence(stages);
        return;
    }
    // The task joins the family of tasks_, which is what lets the bump in
    // cancel_content_reveal_sequence end it.
    spawn(this, run_reveal_sequence(token, std::move(stages)), tasks_.token());
}

// Undoes every kind of preparation without asking which one was used, then writes the end state of
// the numbers and the cultivation bar. It does not depend on how far the stage had come.
void XunyuanTemplateDialog::finish_stage_node(Control* c) {
    if (!c) return;
    if (auto* body = dynamic_cast<RichTextLabel*>(c)) body->visible_characters = -1;
    c->modulate.a = 1.0f;
    c->set_scale({1, 1});
    // Only a button that was really moved has a stored place to go back to; others keep the
    // position they have.
    if (c->get_meta("xunyuan_button_appear_uses_position").as_bool())
        c->set_position(c->get_meta("xunyuan_button_appear_position").as_vector2());
    restore_disabled(c);
    std::vector<WeakRef<Label>> labels;
    collect_marked_labels(c, labels);
    for (const WeakRef<Label>& w : labels)
        if (Label* l = w.get()) l->set_text(number_roll_final_text(roll_mark(l)));
    if (exp_section_in(c)) finish_cultivation_progress_animation(c);
}

// Jumps to the end without any waiting.
void XunyuanTemplateDialog::finish_reveal_sequence(const std::vector<Stage>& stages) {
    for (const Stage& s : stages)
        for (const WeakRef<Control>& w : s.nodes) finish_stage_node(w.get());
    if (frame_piece("BottomPiece")) set_sequence_bottom(final_bottom_y_);
    // Has to follow the move of the bottom piece, since set_sequence_bottom writes fresh clip
    // lines on the middle pieces, and these would otherwise stay behind.
    restore_middle_materials();
    reveal_in_progress_ = false;
    sync_rarity_effects_to_frame();
}

// ---------------------------------------------------------------- the progressive frame

void XunyuanTemplateDialog::restore_middle_materials() {
    // Emptying the list matters as much as removing the lines: update_sequence_clip clips whatever
    // is still in it the next time the bottom moves.
    for (MiddleClip& m : middle_clips_) {
        set_clip_line(m.node.get(), std::nullopt);
        if (Control* piece = m.node.get()) piece->remove_meta("reveal_ratio");
    }
    middle_clips_.clear();
}

// Rolls the frame up to its starting state, with the bottom roll directly under the top piece and
// the middle paper clipped away between them.
void XunyuanTemplateDialog::prepare_progressive_frame() {
    restore_middle_materials();
    Control* top = frame_piece("TopPiece");
    Control* bottom = frame_piece("BottomPiece");
    Control* frame = layer("FramePieces");
    if (!top || !bottom || !frame) {
        // Without all the pieces the frame is left as it stands, but the final bottom still gets a
        // value, as the stage targets are worked out from it.
        final_bottom_y_ = bottom ? bottom->get_position().y : 0;
        return;
    }
    // Must be read before the next step moves the piece, or the finished height would be lost.
    final_bottom_y_ = bottom->get_position().y;
    bottom->set_position({bottom->get_position().x, top->get_position().y + top->get_size().y});
    // Every piece whose name begins with MiddlePiece is collected, so a frame built from several
    // middle parts is uncovered as one sheet.
    for (int i = 0; i < frame->get_child_count(); ++i)
        if (Control* c = frame->get_child(i)->as_control();
            c && c->get_name().rfind("MiddlePiece", 0) == 0)
            middle_clips_.push_back({c->weak_ref<Control>()});
    update_sequence_clip();
    sync_rarity_effects_to_frame();
}

// Falls back to the final value when there is no bottom piece, so a stage then starts from the
// finished height.
double XunyuanTemplateDialog::current_sequence_bottom() const {
    const Control* bottom = frame_piece("BottomPiece");
    return bottom ? bottom->get_position().y : final_bottom_y_;
}

void XunyuanTemplateDialog::set_sequence_bottom(double y) {
    Control* bottom = frame_piece("BottomPiece");
    if (!bottom) return;
    // The inner max keeps the upper limit from dropping below the lower one, which std::clamp does
    // not allow. With a final bottom of 500, a request for 520 gives 500 and one for -3 gives 0.
    double v = std::clamp(y, 0.0, std::max(0.0, final_bottom_y_));
    bottom->set_position({bottom->get_position().x, static_cast<float>(snap_dialog_y(v))});
    // The clip and the effects follow from the bottom's position, so they are refreshed with every
    // move; moving the piece alone would leave paper showing below the roll.
    update_sequence_clip();
    sync_rarity_effects_to_frame();
}

// Cuts everything at the bottom roll's present place. Clip lines are global heights, so this must
// run again whenever the bottom piece or a middle piece changes.
void XunyuanTemplateDialog::update_sequence_clip() {
    const Control* bottom = frame_piece("BottomPiece");
    if (!bottom) return;
    double overlap = frame_join_overlap_now();
    Transform2D g = bottom->get_global_transform();
    float content_line = g.xform({0, 0}).y;
    // Content is cut exactly at the bottom piece's origin, while the middle paper below gets its
    // own line that takes the join overlap into account.
    for (const WeakRef<Control>& w : scroll_clipped_) set_clip_line(w.get(), content_line);
    for (MiddleClip& m : middle_clips_) {
        Control* piece = m.node.get();
        const float height = piece ? piece->get_size().y : 0.0f;
        // A piece without height has no share to show, and the ratio is worked out against that
        // height.
        if (!piece || height <= 0) continue;
        // The paper ends just under the bottom roll's upper edge: the piece shows from its
        // top down to this share of its height.
        Transform2D own = piece->get_global_transform();
        const double ratio =
            middle_reveal_ratio(own.affine_inverse().xform(g.origin).y, overlap, height);
        piece->set_meta("reveal_ratio", Value(ratio));
        // Turns the share back into a global line through the piece's own transform. A piece 400
        // high with a ratio of 0.5 is cut at its local 200, wherever that lies on the canvas.
        set_clip_line(piece, own.xform({0, static_cast<float>(ratio * height)}).y);
    }
}

// ---------------------------------------------------------------- running

Task<void> XunyuanTemplateDialog::wait_reveal(int64_t token, double seconds) {
    // The clock holds the dialog weakly and falls back to normal speed once it is gone.
    WeakRef<XunyuanTemplateDialog> weak = weak_ref<XunyuanTemplateDialog>();
    WaitClock clock;
    clock.process_always = true;
    // Speed is handed over as a function and not as a number, so a tap in the middle of a wait can
    // still shorten what is left of it.
    clock.speed = [weak] {
        XunyuanTemplateDialog* d = weak.get();
        return d ? d->speed_ : 1.0;
    };
    // A wait of zero or less returns without suspending, so stages with no cadence run on in the
    // same frame.
    if (seconds <= 0 || !token_current(token)) co_return;
    auto wait = wait_seconds(seconds, clock);
    co_await wait;
}

// Plays the stages strictly one after another and is the only normal way out of a running reveal.
// The token is checked on both sides of each stage because a page change may replace the sequence
// during any wait.
Task<void> XunyuanTemplateDialog::run_reveal_sequence(int64_t token, std::vector<Stage> stages) {
    WaitClock always{true, false, {}};
    // One frame passes before the first stage, so the rows are measured after the code that built
    // the page has returned.
    auto first = next_frame(always);
    co_await first;
    for (const Stage& s : stages) {
        if (!token_current(token)) co_return;
        Task<void> step = play_reveal_stage(token, s);
        co_await std::move(step);
        if (!token_current(token)) co_return;
    }
    // The last stage's visuals finish on their own.
    tweens_.clear();
    // All stages have reached the final bottom or their own targets by now, so the paper needs no
    // cutting any more.
    restore_middle_materials();
    if (token_current(token)) {
        reveal_in_progress_ = false;
        sync_rarity_effects_to_frame();
    }
}

// Runs one stage: the frame grows and the nodes appear side by side, then the cadence and any
// trailing wait pass, then numbers roll and the cultivation bar climbs. The cadence, not the end
// of the visuals, decides when to go on, so a long animation may overlap the next stage.
Task<void> XunyuanTemplateDialog::play_reveal_stage(int64_t token, Stage stage) {
    int characters = 0;
    // Stages without body text keep a count of zero; the count lets the typing time follow the
    // length of the text.
    if (RichTextLabel* body = stage.body.get()) characters = body->total_characters();
    StageTiming t = stage_timing(stage.kind, stage.duration, stage.cadence, characters);
    std::vector<double> bottoms;
    for (const WeakRef<Control>& w : stage.nodes)
        if (Control* c = w.get()) bottoms.push_back(node_bottom_in(c, this));
    double target =
        stage_frame_target(final_bottom_y_, current_sequence_bottom(), bottoms, stage.kind);
    // Starts from where the bottom is now and not from the previous target, so a frame tween still
    // under way does not cause a jump.
    if (TweenRef frame = make_sequence_tween()) {
        WeakRef<XunyuanTemplateDialog> weak = weak_ref<XunyuanTemplateDialog>();
        frame
            ->tween_method(
                [weak](float v) {
                    if (XunyuanTemplateDialog* d = weak.get()) d->set_sequence_bottom(v);
                },
                static_cast<float>(current_sequence_bottom()), static_cast<float>(target),
                t.frame_seconds)
            .set_trans(Transition::Quart)
            .set_ease(Ease::Out);
    }
    TweenRef visual = make_sequence_tween();
    if (visual) {
        // Without this the tweens added below would run in sequence, and a node would scale first
        // and only then become visible.
        visual->set_parallel(true);
        for (const WeakRef<Control>& w : stage.nodes) {
            Control* c = w.get();
            if (!c) continue;
            bool is_body = stage.body.get() && c == stage.body.get();
            if (stage.kind == StageKind::Scale)
                visual->tween_property(c, "scale", Vector2{1, 1}, t.duration)
                    .set_trans(Transition::Back)
                    .set_ease(Ease::Out);
            // The bounce is capped at 0.3 seconds whatever the typing takes: a text typed in 2
            // seconds still settles in 0.3, one typed in 0.2 settles in 0.2.
            if (stage.kind == StageKind::Typewriter && is_body && stage.bounce_body)
                visual->tween_property(c, "scale", Vector2{1, 1}, std::min(t.duration, 0.3))
                    .set_trans(Transition::Back)
                    .set_ease(Ease::Out);
            if (stage.kind == StageKind::ButtonAppear) {
                if (c->get_meta("xunyuan_button_appear_uses_position").as_bool())
                    visual
                        ->tween_property(c, "position",
                                         c->get_meta("xunyuan_button_appear_position").as_vector2(),
                                         t.duration)
                        .set_trans(Transition::Back)
                        .set_ease(Ease::Out);
                visual->tween_property(c, "scale", Vector2{1, 1}, t.duration)
                    .set_trans(Transition::Back)
                    .set_ease(Ease::Out);
            }
            // The fade is capped at 0.2 seconds, so a node is fully opaque early in a longer stage
            // and the rest of its movement can be seen.
            visual->tween_property(c, "modulate:a", 1.0f, std::min(t.duration, 0.2))
                .set_trans(Transition::Sine)
                .set_ease(Ease::Out);
            if (stage.kind == StageKind::Typewriter && is_body) {
                WeakRef<RichTextLabel> body = stage.body;
                // The value runs to just under the count plus one and is rounded down. For 10
                // characters it ends at 10.999, so the tenth has a span of its own from 10 on;
                // ending at 10 would show it only at the very last step.
                visual->tween_method(
                    [body](float v) {
                        if (RichTextLabel* b = body.get())
                            b->visible_characters = static_cast<int>(std::floor(v));
                    },
                    0.0f, static_cast<float>(characters) + 0.999f, t.duration);
            }
        }
        std::vector<WeakRef<Control>> nodes = stage.nodes;
        WeakRef<XunyuanTemplateDialog> weak = weak_ref<XunyuanTemplateDialog>();
        // Buttons become usable again here, once their movement is over. The token check keeps the
        // end of an old page's tween from enabling controls in a newer sequence, and the nodes are
        // held weakly because the page may be rebuilt meanwhile.
        visual->finished.connect_once([weak, token, nodes] {
            XunyuanTemplateDialog* d = weak.get();
            if (!d || !d->token_current(token)) return;
            for (const WeakRef<Control>& w : nodes)
                if (Control* c = w.get()) {
                    restore_disabled(c);
                    // -1 lifts the character limit altogether, so the full text shows even if the
                    // tween's last step fell short.
                    if (auto* body = dynamic_cast<RichTextLabel*>(c)) body->visible_characters = -1;
                }
        });
    }
    Task<void> cadence = wait_reveal(token, t.cadence);
    co_await std::move(cadence);
    if (!token_current(token)) co_return;
    if (t.trailing_wait > 0) {
        Task<void> rest = wait_reveal(token, t.trailing_wait);
        co_await std::move(rest);
    }
    if (!token_current(token)) co_return;
    // Numbers start only after the row has had its waiting time, and the next stage starts only
    // after they have finished.
    Task<void> rolls = play_marked_number_rolls(token, stage.nodes);
    co_await std::move(rolls);
    if (!token_current(token)) co_return;
    for (const WeakRef<Control>& w : stage.nodes)
        if (Control* c = w.get(); c && exp_section_in(c)) {
            Task<void> climb = play_cultivation_progress_animation(token, w);
            co_await std::move(climb);
        }
}

// Rolls the numbers of a stage one at a time, in the order they were collected. Labels freed in
// the meantime are skipped.
Task<void> XunyuanTemplateDialog::play_marked_number_rolls(int64_t token,
                                                           std::vector<WeakRef<Control>> nodes) {
    std::vector<WeakRef<Label>> labels;
    for (const WeakRef<Control>& w : nodes) collect_marked_labels(w.get(), labels);
    for (const WeakRef<Label>& w : labels) {
        if (!token_current(token)) co_return;
        Label* label = w.get();
        if (!label) continue;
        NumberRollMark m = roll_mark(label);
        Control* parent = to_control(label->get_parent());
        // A roll needs a change to show and a parent to live under. For 50 to 50 none is made and
        // the final text is written at once.
        auto roll = m.from != m.to && parent ? ui::SettlementNumberRoll::create() : nullptr;
        if (!roll) {
            label->set_text(number_roll_final_text(m));
            continue;
        }
        ui::SettlementNumberRoll* raw = parent->add_child(std::move(roll));
        // By the duration rule in the header, a change of 100 takes 0.26 + 0.018 x 10 = 0.44
        // seconds, while a change of 900 would reach 0.8 and is held at 0.62.
        raw->configure(label, m.from, m.to, number_roll_duration(m.from, m.to));
        raw->start();
        WeakRef<ui::SettlementNumberRoll> roll_ref = raw->weak_ref<ui::SettlementNumberRoll>();
        // Ends when the roll does, or goes, or the sequence is replaced: never left waiting.
        std::function<bool()> over = [this, roll_ref, token] {
            ui::SettlementNumberRoll* r = roll_ref.get();
            return !r || !r->is_running() || token != token_;
        };
        WaitClock always{true, false, {}};
        auto rolled = wait_until(over, always);
        co_await rolled;
        if (!token_current(token)) co_return;
        // Writes the text built from the mark over whatever the roll displayed last, so the label
        // ends the same way as in finish_stage_node.
        if (Label* l = w.get()) l->set_text(number_roll_final_text(m));
        if (ui::SettlementNumberRoll* r = roll_ref.get()) ui::detach_and_free_deferred(r);
    }
}

// Fills the bar rank by rank. Each segment has its own window, and between two ranks the realm
// label changes, the flash plays, and only then does the bar move to the next window.
Task<void> XunyuanTemplateDialog::play_cultivation_progress_animation(int64_t token,
                                                                      WeakRef<Control> ref) {
    Control* section = ref.get();
    if (!section) co_return;
    Dict rec = section->get_meta("xunyuan_exp_animation").as_dict();
    ExpAnimation a;
    a.before_effective = rec.get_int("before_effective", 0);
    a.after_effective = rec.get_int("after_effective", 0);
    a.before_step = static_cast<int>(rec.get_int("before_step", 0));
    a.after_step = static_cast<int>(rec.get_int("after_step", 0));
    // Both nodes are needed for set_exp_progress_total; without them there is no bar to climb.
    if (!section->get_node("ExpBarFillMask") || !section->get_node("ExpProgressValue")) co_return;
    WeakRef<Label> realm;
    WeakRef<Control> row;
    // The realm row is looked for beside the section, under the same parent, and is optional:
    // without it the bar still climbs.
    if (Node* parent = section->get_parent())
        if (auto* r = parent->get_node_as<Control>("CurrentRealmRow")) {
            row = r->weak_ref<Control>();
            if (auto* v = r->get_node_as<Label>("CurrentRealmValue")) realm = v->weak_ref<Label>();
        }
    const std::vector<ClimbSegment> climb = cultivation_climb(a);
    for (const ClimbSegment& seg : climb) {
        if (!token_current(token)) co_return;
        // Sets the segment's start before its tween exists, so no frame shows the new segment
        // against an older total or window.
        if (Control* s = ref.get()) set_exp_progress_total(s, seg.from, seg.window);
        TweenRef t = make_sequence_tween();
        if (t) {
            // Copied so that the tween's callback owns its window and does not depend on the loop
            // variable.
            ProgressWindow window = seg.window;
            WeakRef<XunyuanTemplateDialog> weak = weak_ref<XunyuanTemplateDialog>();
            t->tween_method(
                 [weak, ref, window](float v) {
                     XunyuanTemplateDialog* d = weak.get();
                     if (d && ref.get()) d->set_exp_progress_total(ref.get(), v, window);
                 },
                 static_cast<float>(seg.from), static_cast<float>(seg.to), seg.duration)
                .set_trans(Transition::Sine)
                .set_ease(Ease::InOut);
            auto filled = wait_tween(t);
            co_await filled;
        }
        if (!token_current(token)) co_return;
        if (seg.realm_up_after) {
            if (Label* l = realm.get())
                l->set_text(realm_label_for_step(seg.step + 1, l->get_text()));
            Task<void> flash = play_realm_up_effect(token, realm);
            co_await std::move(flash);
            if (!token_current(token)) co_return;
            // The total does not change here, only the window it is measured against, so the next
            // segment begins from the same experience.
            if (Control* s = ref.get())
                set_exp_progress_total(s, seg.to, cultivation_progress_window(seg.step + 1));
        }
    }
    if (!token_current(token)) co_return;
    // The tween steps are floats, which hold whole numbers exactly only up to 16,777,216. This
    // last call sets the total from the stored integer and also covers a climb without any
    // segments.
    if (Control* s = ref.get()) finish_cultivation_progress_animation(s);
}

// Sets the end state straight from the record on the section, whether the climb has played or was
// skipped, so both ways end with the same bar and realm.
void XunyuanTemplateDialog::finish_cultivation_progress_animation(Control* section) {
    if (!section) return;
    Dict rec = section->get_meta("xunyuan_exp_animation").as_dict();
    int64_t after = rec.get_int("after_effective", 0);
    int64_t step = rec.get_int("after_step", 0);
    if (section->get_node("ExpBarFillMask") && section->get_node("ExpProgressValue"))
        set_exp_progress_total(section, static_cast<double>(after),
                               cultivation_progress_window(step));
    if (Node* parent = section->get_parent())
        if (auto* row = parent->get_node_as<Control>("CurrentRealmRow"))
            if (auto* value = row->get_node_as<Label>("CurrentRealmValue")) {
                // The final realm text is stored on the row; when it is empty the label keeps what
                // it shows.
                std::string final_text = row->get_meta("xunyuan_realm_final").as_string();
                value->set_text(final_text.empty() ? value->get_text() : final_text);
            }
}

// Loads the frames on first use and keeps them. A frame that cannot be loaded is left out, so the
// list may be shorter than the count; if none loads, the next call tries again.
const std::vector<TextureRef>& XunyuanTemplateDialog::realm_up_frames() {
    if (realm_up_frames_.empty())
        for (int i = 1; i <= REALM_UP_EFFECT_FRAME_COUNT; ++i)
            if (TextureRef t = tex(realm_up_frame_path(i))) realm_up_frames_.push_back(t);
    return realm_up_frames_;
}

Task<void> XunyuanTemplateDialog::play_realm_up_effect(int64_t token, WeakRef<Label> ref) {
    Label* label = ref.get();
    const std::vector<TextureRef>& frames = realm_up_frames();
    // The flash is only decoration, so a lack of frames or of a label ends it quietly and the
    // climb goes on.
    if (frames.empty() || !label || !label->get_parent()) co_return;
    Control* parent = to_control(label->get_parent());
    if (!parent) co_return;
    auto flash = std::make_unique<TextureRect>();
    flash->set_name("RealmUpgradeEffect");
    flash->ignore_texture_size = true;
    flash->stretch_mode = StretchMode::KeepAspectCentered;
    // Keeps the flash, which lies over the label, from taking taps meant for what is below it.
    flash->mouse_filter = MouseFilter::Ignore;
    Vector2 size{REALM_UP_EFFECT_SIZE, REALM_UP_EFFECT_SIZE};
    flash->set_size(size);
    flash->set_pivot_offset(size * 0.5f);
    // The label's rectangle is in its parent's coordinates, and the flash is added to that same
    // parent, so half its size off the label's centre puts it right in the middle.
    flash->set_position(label->get_rect().center() - size * 0.5f);
    flash->set_z_index(20);
    flash->set_texture(frames.front());
    TextureRect* raw = parent->add_child(std::move(flash));
    CanvasEffects fx;
    // Additive blending makes black parts of a frame invisible and brightens the label instead of
    // covering it.
    fx.blend = BlendMode::Additive;
    set_canvas_effects(raw, fx);
    WeakRef<TextureRect> flash_ref = raw->weak_ref<TextureRect>();
    if (game_) game_->play_ui_sound("reward");
    // The two steps run one after the other, up and then back to normal size, while the frames
    // below play alongside without waiting for them.
    if (TweenRef bounce = make_sequence_tween()) {
        bounce->tween_property(label, "scale", Vector2{1.12f, 1.12f}, REALM_LABEL_BOUNCE_UP)
            .set_trans(Transition::Back)
            .set_ease(Ease::Out);
        bounce->tween_property(label, "scale", Vector2{1, 1}, REALM_LABEL_BOUNCE_DOWN)
            .set_trans(Transition::Back)
            .set_ease(Ease::Out);
    }
    for (const TextureRef& frame : frames) {
        TextureRect* f = flash_ref.get();
        // Leaves the loop rather than the function, so the flash node is still removed below when
        // the token has changed.
        if (!f || !token_current(token)) break;
        f->set_texture(frame);
        Task<void> shown = wait_reveal(token, REALM_UP_EFFECT_FRAME_SECONDS);
        co_await std::move(shown);
    }
    if (TextureRect* f = flash_ref.get()) ui::detach_and_free_deferred(f);
}

// ---------------------------------------------------------------- the tap

bool XunyuanTemplateDialog::accelerate_from_input(const InputEvent& event) {
    // Returns true only when the press was used up by the reveal, so otherwise the caller can pass
    // it on. A further press during a fast reveal is used up as well, though it changes nothing.
    if (!reveal_in_progress_ || !is_visible_in_tree()) return false;
    if (game_ && !game_->dialogs().dialog_accepts_global_input(this)) return false;
    if (!event.is_press()) return false;
    accelerate_reveal_sequence();
    return true;
}

void XunyuanTemplateDialog::accelerate_reveal_sequence() {
    // The speed goes up once per sequence; begin_sequence sets it back to 1.
    if (!reveal_in_progress_ || speed_ >= FAST_REVEAL_SPEED) return;
    speed_ = FAST_REVEAL_SPEED;
    // Tweens already running have to be told. Later ones take speed_ when they are made, and waits
    // read it through their clock.
    for (const TweenRef& t : tweens_)
        if (t && t->is_running()) t->set_speed_scale(FAST_REVEAL_SPEED);
}

// ---------------------------------------------------------------- the close

TweenRef XunyuanTemplateDialog::create_scroll_close_tween() {
    // The pieces are checked before anything is stopped, so a dialog without a full frame returns
    // null with its reveal undisturbed.
    Control* top = frame_piece("TopPiece");
    Control* middle = frame_piece("MiddlePiece01");
    Control* bottom = frame_piece("BottomPiece");
    if (!top || !middle || !bottom) return nullptr;
    // Must come before the walk below: it takes the reveal's clip lines off the middle pieces and
    // stops the tweens that would go on moving the bottom roll.
    cancel_content_reveal_sequence();
    effects_closing_ = true;
    // The start is the rolled-up place under the top piece and the end is where the bottom is now,
    // so progress 1 means open and 0 closed. A close during a reveal therefore begins at the
    // height reached so far.
    close_bottom_start_ = {bottom->get_position().x, top->get_position().y + top->get_size().y};
    close_bottom_end_ = bottom->get_position();
    scroll_clipped_.clear();
    std::function<void(Node*)> walk = [&](Node* n) {
        for (int i = 0; i < n->get_child_count(); ++i) {
            Node* c = n->get_child(i);
            // The frame pieces are not cut as content: the top stays, the bottom moves, and the
            // middle has its own clip with the overlap. Skipping a node here leaves out everything
            // below it too, as do the names that follow.
            if (c == top || c == bottom || c == middle) continue;
            const std::string& name = c->get_name();
            if (name == "Background" || name == "BackEffects" || name == "PopupTitle" ||
                name == "TitleLabel" || name == "SceneTemplates")
                continue;
            auto* ctl = c->as_control();
            // Controls that already have canvas effects are left as they are. A hidden control is
            // not added itself, but its children are still visited.
            if (ctl && ctl->is_visible() && ui::is_drawable_control(c) && !canvas_effects(ctl))
                scroll_clipped_.push_back(ctl->weak_ref<Control>());
            walk(c);
        }
    };
    walk(this);
    middle_clips_.push_back({middle->weak_ref<Control>()});
    if (close_tween_) close_tween_->kill();
    // Applies the open state straight away, so the clip lines are in place before the tween makes
    // its first step.
    set_close_progress(1.0f);
    // Made directly and not through make_sequence_tween, so neither a cancelled reveal nor a tap's
    // speed touches the close.
    close_tween_ = create_tween(this);
    if (!close_tween_) return nullptr;
    close_tween_->set_pause_mode(TweenPauseMode::Process);
    WeakRef<XunyuanTemplateDialog> weak = weak_ref<XunyuanTemplateDialog>();
    close_tween_
        ->tween_method(
            [weak](float p) {
                if (XunyuanTemplateDialog* d = weak.get()) d->set_close_progress(p);
            },
            1.0f, 0.0f, CLOSE_SECONDS)
        .set_trans(Transition::Quart)
        .set_ease(Ease::In);
    return close_tween_;
}

void XunyuanTemplateDialog::set_close_progress(float progress) {
    float p = std::clamp(progress, 0.0f, 1.0f);
    Control* bottom = frame_piece("BottomPiece");
    if (!bottom) return;
    // Moves in a straight line between the two places: from 60 to 460, a progress of 0.25 puts the
    // bottom at 160, before it is snapped to a pixel row.
    Vector2 at = close_bottom_start_ + (close_bottom_end_ - close_bottom_start_) * p;
    bottom->set_position({at.x, static_cast<float>(snap_dialog_y(at.y))});
    update_sequence_clip();
    sync_rarity_effects_to_frame();
    // The effect layers fade at the same rate as the paper rolls up, so no glow is left around a
    // closed frame.
    for (const char* name : {"BackEffects", "LightEffects", "FrontEffects"})
        if (Control* l = layer(name)) l->modulate.a = p;
}

// ---------------------------------------------------------------- pixel joins

double XunyuanTemplateDialog::frame_join_overlap_now() const {
    // The length of the transformed y axis is the dialog's vertical scale on the canvas, and it
    // stays right under rotation, where the y component alone would not.
    return frame_join_overlap(get_global_transform().y.length());
}

double XunyuanTemplateDialog::snap_dialog_y(double y) const {
    // Outside the tree there is no canvas placement to align with, so whole units of the dialog
    // have to do.
    if (!is_inside_tree()) return std::round(y);
    Transform2D g = get_global_transform();
    return snap_to_pixel_row(y, g.y.y, g.origin.y);
}

// Moves the joins between the frame's pieces onto pixel rows and sizes the top and middle pieces
// to match, so that no thin gap opens between them at fractional scales.
void XunyuanTemplateDialog::snap_static_frame_joins_to_canvas_pixels() {
    Control* top = frame_piece("TopPiece");
    Control* middle = frame_piece("MiddlePiece01");
    Control* bottom = frame_piece("BottomPiece");
    if (!top || !middle || !bottom) return;
    double a = bottom->get_position().y;
    // During a reveal the bottom roll stands above its final place, and the middle must still be
    // laid out for the full height. With a final bottom of 500, a roll at 300 counts as short, but
    // one at 499.8 counts as finished.
    bool short_frame = reveal_in_progress_ && final_bottom_y_ - a > 0.5;
    double layout_bottom = short_frame ? final_bottom_y_ : a;
    double top_join = snap_dialog_y(top->get_position().y + top->get_size().y);
    double bottom_join = snap_dialog_y(layout_bottom);
    float top_h = static_cast<float>(std::max(1.0, top_join - top->get_position().y));
    top->set_custom_minimum_size({top->get_size().x, top_h});
    top->set_size({top->get_size().x, top_h});
    double overlap = frame_join_overlap_now();
    double middle_y = top_join - overlap;
    // The middle reaches under both neighbours by the overlap. With joins at 60 and 500 and an
    // overlap of 1 it starts at 59 and is 441 + 1 = 442 high, so it ends at 501.
    float middle_h = static_cast<float>(std::max(1.0, bottom_join - middle_y) + overlap);
    middle->set_position({middle->get_position().x, static_cast<float>(middle_y)});
    middle->set_custom_minimum_size({middle->get_size().x, middle_h});
    middle->set_size({middle->get_size().x, middle_h});
    if (short_frame) {
        // The snapped value replaces the stored one, so the reveal ends exactly on the row the
        // middle was sized for.
        final_bottom_y_ = bottom_join;
        bottom->set_position({bottom->get_position().x, static_cast<float>(snap_dialog_y(a))});
        // The middle's height has just changed, so its visible share and clip line have to be
        // worked out again.
        update_sequence_clip();
    } else {
        bottom->set_position({bottom->get_position().x, static_cast<float>(bottom_join)});
    }
}

}  // namespace veltmar::xunyuan_popup
