/*
 * Builds the page that shows the outcome of a single breakthrough and plays its reveal: sound,
 * title and portrait, value rows one by one, then the dismiss hint. Opening fills and hides
 * everything, and a deferred call starts the motion. Progress lives in metadata on the page, and
 * delayed steps carry a generation number; a skip raises the number, so steps of the old sequence
 * stop by themselves. A tap before the end asks for that skip, and a tap after it closes the page
 * and the breakthrough dialog beneath.
 */
#include <algorithm>
#include <cstdio>

#include "breakthrough/breakthrough_screens.h"
#include "engine/layout.h"
#include "engine/scene_tree.h"
#include "engine/tween.h"
#include "engine/widgets.h"
#include "shell/game_host.h"
#include "ui/congratulations_particle_effect.h"
#include "ui/dialog_stack.h"
#include "ui/popup_effect.h"
#include "ui/role_card_scene.h"
#include "ui/settlement_launcher.h"
#include "ui/settlement_reveal_sequence.h"
#include "ui/text_styling.h"
#include "ui/ui_sound_manager.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"

namespace veltmar::breakthrough {

namespace {

constexpr const char* SUCCESS_TITLE = "美术素材/UI控件/结算页/突破成功.png";
constexpr const char* FAILURE_TITLE = "美术素材/UI控件/结算页/突破失败.png";
constexpr const char* SUCCESS_ARROW = "美术素材/UI控件/结算页/绿色箭头.png";
constexpr const char* FAILURE_ARROW = "美术素材/UI控件/结算页/红箭头.png";

// A page whose every tap goes to the screens: a skip before the end, a close after.
class ResultPage : public Control {
  public:
    VELTMAR_NODE_CLASS(ResultPage)
    ResultPage() = default;
    // May take the page out of the tree while the page is still handling the tap;
    // close_breakthrough_result_dialog therefore delays its destruction.
    std::function<void()> on_tap;
    bool on_gui_input(const InputEvent& event) override {
        if (ui::DialogStack::is_dismiss_click(event) && on_tap) on_tap();
        // Reports every event as handled, including those that are not a dismiss click.
        return true;
    }

  protected:
    ResultPage(const ResultPage&) = default;
};

// Counts from one to match the layout's names: index 0 gives Row01, index 9 gives Row10.
std::string row_name(size_t i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "Row%02d", static_cast<int>(i + 1));
    return buf;
}

// Shrinks the font one step at a time until `widest` fits inside the outline and a small margin. A
// label 120 wide with an outline of 4 leaves 120 - 8 - 4 = 108. It stops at size 10 even if the
// text is still too wide. The text is passed in because a rolling label later shows other text
// than it holds now.
void fit_font(Label* label, const std::string& widest, int preferred) {
    if (!label) return;
    int size = preferred;
    float room = label->get_size().x - 2 * label->text_style().outline_size - 4;
    while (size > 10 && ui::text_width_for_font(widest, size) > room) --size;
    label->add_theme_font_size_override("font_size", size);
}

// Returns rows in child order. The result_new_value metadata marks a row as filled, so layout rows
// that received no data are left out, as is the shade behind the table.
std::vector<Control*> filled_rows(Control* dialog) {
    std::vector<Control*> out;
    Control* rows = dialog ? to_control(dialog->get_node("ResultRows")) : nullptr;
    if (!rows) return out;
    for (const auto& child : rows->children())
        if (Control* c = child->as_control();
            c && c->get_name().rfind("Row", 0) == 0 && c->has_meta("result_new_value"))
            out.push_back(c);
    return out;
}

// Writes the final value from the metadata, ending any half-counted number; without metadata the
// present text stays.
void show_final(Control* row) {
    if (!row) return;
    if (auto* label = dynamic_cast<Label*>(row->get_node("NewValueLabel")))
        label->set_text(row->get_meta("result_new_value", label->get_text()).str());
}

ui::SettlementRevealSequence* reveal_of(Control* dialog) {
    return dialog ? dynamic_cast<ui::SettlementRevealSequence*>(dialog->get_node("RevealSequence"))
                  : nullptr;
}

}  // namespace

Control* BreakthroughScreens::result_dialog() const {
    return dynamic_cast<Control*>(game_.dialogs().dialog("breakthrough_result_dialog"));
}

// Returns false when there is no root layer or the layout cannot be loaded or built. An earlier
// result page has already been closed by the time the layout is tried.
bool BreakthroughScreens::open_result_dialog(const Dict& person, bool succeeded,
                                             const Array& rows) {
    ui::DialogStack& stack = game_.dialogs();
    Control* root = stack.root_layer();
    if (!root) return false;
    if (result_dialog()) close_breakthrough_result_dialog();
    // Comes before the layout is instanced below, so that its node types are known by then.
    ui::SettlementDialog::register_layout_type();
    LayoutRef layout = game_.assets().feature_scene(BREAKTHROUGH_RESULT_DIALOG_SCENE_PATH);
    if (!layout) return false;
    LayoutResult scene = layout->instance();
    if (!scene.ok || !scene.root || !scene.root->as_control()) return false;
    // The page: the layout's nodes under one tap-catching control.
    auto page = std::make_unique<ResultPage>();
    Control* content = static_cast<Control*>(scene.root.get());
    // The children are listed first because remove_child changes the list that the loop would
    // otherwise be walking.
    for (Node* child : std::vector<Node*>([&] {
             std::vector<Node*> v;
             for (const auto& c : content->children()) v.push_back(c.get());
             return v;
         }()))
        page->add_child_node(content->remove_child(child));
    page->set_name("BreakthroughResultDialog");
    page->theme = game_.game_theme();
    // The page is in place and takes taps while still invisible; play_result_reveal brings the
    // alpha to 1.
    page->modulate.a = 0.0f;
    page->set_rect(Rect2(0, 0, 750, 1334));
    page->mouse_filter = MouseFilter::Stop;
    // While this is set a skip is refused. It is cleared when the title motion begins.
    page->set_meta("sound_pending", true);
    page->set_meta("reveal_complete", false);
    page->set_meta("skip_numeric_roll", false);
    page->set_meta("fast_finish_started", false);
    page->set_meta("reveal_generation", int64_t{0});
    page->set_meta("disable_popup_effects", true);
    page->set_meta("suppress_popup_reveal", true);
    // The page is looked up at each tap instead of being captured, and reveal_complete decides
    // between closing and skipping.
    page->on_tap = [this] {
        Control* d = result_dialog();
        if (!d) return;
        if (d->get_meta("reveal_complete", false).as_bool())
            close_breakthrough_result_dialog();
        else
            request_result_skip();
    };
    // The page takes the pause only if no dialog is open yet, and remembers that, so closing
    // releases a pause only if this page began it.
    result_owns_pause_ = stack.depth() == 0;
    if (result_owns_pause_) stack.begin_dialog_pause(false);
    // One level above what is open: with two dialogs on the stack the page gets the layer for
    // depth 3.
    int z = result_owns_pause_ ? ui::dialog_layer_for_depth(1)
                               : ui::dialog_layer_for_depth(stack.depth() + 1);
    page->set_z_index(z);
    Control* raw = root->add_child(std::move(page));
    stack.set_dialog("breakthrough_result_dialog", raw);
    CanvasLayer* canvas = game_.settlement_launcher().add_result_dialog_to_top_canvas(raw);
    // When the launcher gives the page a canvas of its own, closing has to remove that canvas and
    // not just the page.
    result_canvas_ = canvas ? canvas->weak_ref<Node>() : WeakRef<Node>();
    // Closing the page closes the breakthrough dialog under it.
    result_on_closed_ = [this] {
        if (Control* d = breakthrough_dialog()) game_.dialogs().close_dialog_node(d);
    };

    // Style.
    if (auto* dim = dynamic_cast<ColorRect*>(raw->get_node("DimmingOverlay"))) {
        dim->color = Color(0, 0, 0, 0.9f);
        dim->add_to_group("modal_backdrops");
        dim->mouse_filter = MouseFilter::Pass;
    }
    // A null `art` leaves the layout's picture in place, as for the two backgrounds; only the
    // titles get theirs here.
    auto title = [&](const char* node, bool shown, const char* art) {
        auto* rect = dynamic_cast<TextureRect*>(raw->get_node(node));
        if (!rect) return;
        if (art) set_art(rect, art);
        rect->set_visible(shown);
        rect->mouse_filter = MouseFilter::Ignore;
        // Without the title art the page names the outcome in words.
        if (Label* words = dynamic_cast<Label*>(rect->get_node("TitleText")))
            words->set_visible(!rect->texture);
    };
    title("TitleLayer/SuccessBackground", succeeded, nullptr);
    title("TitleLayer/FailureBackground", !succeeded, nullptr);
    title("TitleLayer/SuccessTitle", succeeded, SUCCESS_TITLE);
    title("TitleLayer/FailureTitle", !succeeded, FAILURE_TITLE);
    // The layout marks where the burst sits; the burst itself is the framework's, behind the
    // title art.
    if (Control* layer = to_control(raw->get_node("TitleLayer"));
        layer &&
        !dynamic_cast<ui::CongratulationsParticleEffect*>(layer->get_node("ResultParticles"))) {
        // Used when the layout has no marker: 375 is the middle of the 750 wide page.
        Vector2 at(375, 130);
        if (Control* mark = to_control(layer->get_node("ResultParticles"))) {
            // The marker gives up its position and its name, so the burst can be found as
            // ResultParticles afterwards.
            at = mark->get_position();
            layer->remove_child(mark);
        }
        if (std::unique_ptr<ui::CongratulationsParticleEffect> fx =
                ui::CongratulationsParticleEffect::create()) {
            fx->set_name("ResultParticles");
            fx->set_position(at);
            fx->mouse_filter = MouseFilter::Ignore;
            Control* placed = layer->add_child(std::move(fx));
            // Puts the burst ahead of both titles in the child order. With titles at 2 and 3 and
            // the burst added at 4, the first pass moves the burst to 2 and the titles to 3 and 4;
            // the second pass then has nothing to do.
            for (const char* title_node : {"SuccessTitle", "FailureTitle"})
                if (Node* t = layer->get_node(title_node);
                    t && t->get_index() < placed->get_index())
                    layer->move_child(placed, t->get_index());
        }
    }
    if (auto* particles = dynamic_cast<ui::CongratulationsParticleEffect*>(
            raw->get_node("TitleLayer/ResultParticles"))) {
        particles->show();
        particles->configure_variant(!succeeded);
    }
    // Role slot.
    if (Control* slot = to_control(raw->get_node("RoleSlot"))) {
        // The old children are only queued for deletion, so the label is searched below inside the
        // new card, not in the whole slot.
        for (const auto& child : slot->children()) child->queue_free();
        auto card = ui::make_character_template_preview(game_, person, slot->get_size(),
                                                        person.get_string("member_post"), true,
                                                        true, true, true, 1.0f);
        card->set_name("CharacterTemplatePreview");
        card->mouse_filter = MouseFilter::Ignore;
        Control* c = slot->add_child(std::move(card));
        if (auto* label = dynamic_cast<Label*>(c->find_child("RoleLabel"))) {
            ui::style_scene_label(label, 38, Color::from_html("#fff9e4"),
                                  Color::from_html("#24150c"), 4);
            label->horizontal_alignment = HAlign::Center;
            // A long post and name shrink before they are cut.
            label->shrink_to_fit(18);
            label->set_ellipsis(true);
        }
    }
    populate_result_rows(raw, succeeded, rows);
    // Rows and hint wait for the motion.
    for (Control* row : filled_rows(raw)) row->hide();
    if (Control* hint = to_control(raw->get_node("DismissHint"))) hint->hide();
    WeakRef<Control> weak = raw->weak_ref<Control>();
    // The zero matches the reveal_generation set above. The comparison drops the start if the page
    // was closed or replaced before the deferred call ran.
    raw->call_deferred([this, weak, succeeded] {
        if (weak.get() && weak.get() == result_dialog()) play_result_reveal(0, succeeded);
    });
    return true;
}

// Fills one row per entry, reusing the layout's rows and copying Row01 when there are too few. The
// old and new values also go into metadata, from which the reveal reads them later.
void BreakthroughScreens::populate_result_rows(Control* dialog, bool succeeded, const Array& rows) {
    Control* box = to_control(dialog->get_node("ResultRows"));
    if (!box) return;
    // The table lies over the dimmed dialog below: a soft shade under it keeps that
    // dialog's own words from showing between the figures.
    auto* shade = dynamic_cast<Panel*>(box->get_node("TableShade"));
    if (!shade) {
        auto made = std::make_unique<Panel>();
        made->set_name("TableShade");
        made->mouse_filter = MouseFilter::Ignore;
        made->add_theme_stylebox_override(
            "panel", ui::make_style(Color(0.04f, 0.03f, 0.02f, 0.62f), Color(0, 0, 0, 0), 0, 28));
        shade = box->add_child(std::move(made));
        box->move_child(shade, 0);
    }
    // Extends 30 beyond the box on each side. It starts 14 above the first row and is 24 taller
    // than the rows together, so it ends 10 below the last row step.
    shade->set_rect(Rect2(-30, -14, box->get_size().x + 60,
                          RESULT_ROW_STEP * static_cast<float>(rows.size()) + 24));
    shade->set_visible(!rows.empty());
    Color new_colour = Color::from_html(succeeded ? "#20ff62" : "#e32642");
    for (const auto& child : box->children())
        if (Control* c = child->as_control(); c && c->get_name().rfind("Row", 0) == 0) c->hide();
    Control* first = to_control(box->get_node("Row01"));
    for (size_t i = 0; i < rows.size(); ++i) {
        Dict data = rows[i].as_dict();
        std::string name = row_name(i);
        Control* row = to_control(box->get_node(name));
        // Row 0 is filled first, so a copy of Row01 arrives with that row's texts and metadata,
        // which the code below overwrites.
        if (!row && first) {
            std::unique_ptr<Node> copy = first->duplicate();
            copy->set_name(name);
            Node* raw_copy = copy.get();
            box->add_child_node(std::move(copy));
            row = to_control(raw_copy);
        }
        // Without Row01 there is nothing to copy, and entries lacking a row of their own are
        // passed over.
        if (!row) continue;
        row->show();
        row->mouse_filter = MouseFilter::Ignore;
        row->set_rect(Rect2(0, RESULT_ROW_STEP * static_cast<float>(i),
                            first ? first->get_size().x : 600, first ? first->get_size().y : 48));
        std::string old_text = data.get_string("old");
        std::string new_text = data.get_string("new");
        row->set_meta("result_old_value", old_text);
        // Also marks the row as filled for filled_rows.
        row->set_meta("result_new_value", new_text);
        if (auto* n = dynamic_cast<Label*>(row->get_node("NameLabel"))) {
            n->set_text(data.get_string("label"));
            n->horizontal_alignment = HAlign::Right;
        }
        if (auto* o = dynamic_cast<Label*>(row->get_node("OldValueLabel"))) {
            o->set_text(old_text);
            o->horizontal_alignment = HAlign::Right;
            fit_font(o, old_text, 28);
        }
        if (auto* a = dynamic_cast<TextureRect*>(row->get_node("Arrow"))) {
            set_art(a, succeeded ? SUCCESS_ARROW : FAILURE_ARROW);
            a->stretch_mode = StretchMode::KeepAspectCentered;
            if (auto* glyph = dynamic_cast<Label*>(a->get_node("Glyph"))) {
                // The text arrow stands in only when the arrow picture is missing.
                glyph->set_visible(!a->texture);
                glyph->add_theme_color_override("font_color", new_colour);
            }
        }
        if (auto* v = dynamic_cast<Label*>(row->get_node("NewValueLabel"))) {
            // A value that will be counted starts from the old figure; any other shows its final
            // text from the beginning.
            bool rolls = result_row_rolls(old_text, new_text);
            v->set_text(rolls ? old_text : new_text);
            v->horizontal_alignment = HAlign::Left;
            v->add_theme_color_override("font_color", new_colour);
            // The label shows both values in turn, so the longer one sets the size: for 950 to
            // 1200 the font is fitted to "1200", and it need not change during the count.
            fit_font(v, old_text.size() > new_text.size() ? old_text : new_text, 28);
        }
    }
}

// True while the page exists and no skip has happened since the step was scheduled. Steps planned
// under 0 fail this test once request_result_skip has raised the number to 1.
bool BreakthroughScreens::result_sequence_current(int generation) const {
    Control* d = result_dialog();
    return d && d->get_meta("reveal_generation", int64_t{0}).as_int() == generation;
}

// Starts the sound, waits out its lead, then shows the page and hands over to reveal_result_rows.
void BreakthroughScreens::play_result_reveal(int generation, bool succeeded) {
    Control* dialog = result_dialog();
    if (!dialog || dialog->get_meta("fast_finish_started", false).as_bool()) return;
    ui::SettlementRevealSequence* reveal = reveal_of(dialog);
    // A page without a reveal sequence shows everything at once and can be closed by the next tap.
    if (!reveal) {
        dialog->modulate.a = 1.0f;
        dialog->set_meta("sound_pending", false);
        for (Control* row : filled_rows(dialog)) {
            row->show();
            show_final(row);
        }
        if (Control* hint = to_control(dialog->get_node("DismissHint"))) hint->show();
        dialog->set_meta("reveal_complete", true);
        return;
    }
    std::string kind = succeeded ? "breakthrough_success" : "breakthrough_failure";
    double lead = ui::UISoundManager::result_title_lead(kind, 1, reveal->settings.step_delay,
                                                        reveal->settings.squash_duration,
                                                        INTRO_REVEAL_DURATION_SCALE);
    // A success whose sound began during the burst waits only for what is left of its lead.
    const Control* asking = breakthrough_dialog();
    const int64_t started =
        asking ? asking->get_meta("success_audio_started", int64_t{0}).as_int() : 0;
    SceneTree* tree = dialog->get_tree();
    if (succeeded && started > 0 && tree) {
        // Converts the stored milliseconds back. With a lead of 0.8 s, a start at 12000 and a
        // clock at 12.5 s, 0.5 s have passed and 0.3 s remain; after a full second nothing remains
        // and the page opens without further wait.
        const double since = tree->elapsed_time() - started / 1000.0;
        lead = std::max(0.0, lead - std::max(0.0, since));
    } else {
        // Reached by failures, and by successes whose sound has not started yet.
        play_sound(kind);
    }
    WeakRef<Control> weak = dialog->weak_ref<Control>();
    // From here the page is visible and a tap may skip, since sound_pending is cleared.
    auto start_intro = [this, weak, generation] {
        Control* d = weak.get();
        if (!d || !result_sequence_current(generation)) return;
        d->set_meta("sound_pending", false);
        d->modulate.a = 1.0f;
        std::vector<Control*> intro;
        // The pictures of the other outcome were hidden when the page was built, so the visibility
        // test leaves only those that belong to this one.
        for (const char* path : {"TitleLayer/SuccessBackground", "TitleLayer/SuccessTitle",
                                 "TitleLayer/FailureBackground", "TitleLayer/FailureTitle"})
            if (Control* c = to_control(d->get_node(path)); c && c->is_visible())
                intro.push_back(c);
        if (Control* slot = to_control(d->get_node("RoleSlot")); slot && slot->is_visible())
            intro.push_back(slot);
        ui::SettlementRevealSequence* seq = reveal_of(d);
        if (auto* particles = dynamic_cast<ui::CongratulationsParticleEffect*>(
                d->get_node("TitleLayer/ResultParticles")))
            particles->restart();
        seq->play(intro, INTRO_REVEAL_DURATION_SCALE);
        // The wait depends on how many nodes take part, so the first row begins when the whole
        // intro is over.
        double wait =
            seq->total_duration(static_cast<int>(intro.size()), INTRO_REVEAL_DURATION_SCALE);
        // process_always keeps the timer running while the game is paused, and this page may
        // itself hold the pause.
        TimerRef t = create_timer(d, wait, {.process_always = true});
        t->timeout.connect([this, generation] { reveal_result_rows(generation, 0); });
        timers_.push_back(t);
    };
    TimerRef t = create_timer(dialog, lead, {.process_always = true});
    t->timeout.connect(start_intro);
    timers_.push_back(t);
}

// Handles one row and calls itself through a timer for the next: show and animate, count the
// number if there is one, pause, go on. An index past the last row ends the chain, so an empty
// table goes straight to the hint.
void BreakthroughScreens::reveal_result_rows(int generation, size_t index) {
    if (!result_sequence_current(generation)) return;
    Control* dialog = result_dialog();
    std::vector<Control*> rows = filled_rows(dialog);
    if (index >= rows.size()) {
        finish_result_reveal(generation);
        return;
    }
    Control* row = rows[index];
    row->show();
    ui::SettlementRevealSequence* seq = reveal_of(dialog);
    seq->play({row}, ROW_REVEAL_DURATION_SCALE);
    double wait = seq->total_duration(1, ROW_REVEAL_DURATION_SCALE);
    WeakRef<Control> weak_row = row->weak_ref<Control>();
    TimerRef t = create_timer(dialog, wait, {.process_always = true});
    t->timeout.connect([this, generation, index, weak_row] {
        if (!result_sequence_current(generation)) return;
        Control* d = result_dialog();
        Control* r = weak_row.get();
        // Used for rows that do not count, or whose node is gone; counting rows go on from
        // roll_finished instead.
        auto next = [this, generation, index, d] {
            TimerRef pause = create_timer(d, ROW_PAUSE_SECONDS, {.process_always = true});
            pause->timeout.connect(
                [this, generation, index] { reveal_result_rows(generation, index + 1); });
            timers_.push_back(pause);
        };
        if (!r) return next();
        std::string old_text = r->get_meta("result_old_value").str();
        std::string new_text = r->get_meta("result_new_value").str();
        auto* label = dynamic_cast<Label*>(r->get_node("NewValueLabel"));
        int64_t a = 0, b = 0;
        // The two parse calls also fill `a` and `b`, the start and end of the count. If any test
        // fails the final text is set directly.
        if (d->get_meta("skip_numeric_roll", false).as_bool() || !label ||
            !result_row_rolls(old_text, new_text) || !parse_whole_number(old_text, a) ||
            !parse_whole_number(new_text, b)) {
            show_final(r);
            return next();
        }
        std::unique_ptr<ui::SettlementNumberRoll> roll = ui::SettlementNumberRoll::create();
        if (!roll) {
            show_final(r);
            return next();
        }
        ui::SettlementNumberRoll* raw = r->add_child(std::move(roll));
        raw->configure(label, a, b, result_row_roll_duration(a, b));
        // Connected before start(), so a count that finishes immediately still leads to the next
        // row.
        raw->roll_finished.connect([this, generation, index, d] {
            if (!result_sequence_current(generation)) return;
            TimerRef pause = create_timer(d, ROW_PAUSE_SECONDS, {.process_always = true});
            pause->timeout.connect(
                [this, generation, index] { reveal_result_rows(generation, index + 1); });
            timers_.push_back(pause);
        });
        raw->start();
    });
    timers_.push_back(t);
}

void BreakthroughScreens::finish_result_reveal(int generation) {
    if (!result_sequence_current(generation)) return;
    Control* dialog = result_dialog();
    if (Control* hint = to_control(dialog->get_node("DismissHint"))) {
        hint->show();
        if (ui::SettlementRevealSequence* seq = reveal_of(dialog)) seq->play({hint}, 1.0);
    }
    // Set as soon as the hint begins to move, so a tap during that motion already closes the page.
    dialog->set_meta("reveal_complete", true);
}

// Replaces the running sequence with a fast one. It is refused while the sound's lead is running
// and once a skip is under way.
void BreakthroughScreens::request_result_skip() {
    Control* dialog = result_dialog();
    if (!dialog || dialog->get_meta("sound_pending", false).as_bool() ||
        dialog->get_meta("fast_finish_started", false).as_bool())
        return;
    dialog->set_meta("skip_numeric_roll", true);
    dialog->set_meta("fast_finish_started", true);
    int generation =
        static_cast<int>(dialog->get_meta("reveal_generation", int64_t{0}).as_int()) + 1;
    // Raised before the counts are ended: finish_immediately may fire roll_finished, whose handler
    // then sees an old generation and schedules no further row.
    dialog->set_meta("reveal_generation", static_cast<int64_t>(generation));
    for (Node* n : dialog->find_children("*"))
        if (auto* roll = dynamic_cast<ui::SettlementNumberRoll*>(n)) roll->finish_immediately();
    WeakRef<Control> weak = dialog->weak_ref<Control>();
    // The fast sequence starts in a deferred call, after this tap has been handled, and only if
    // the page still exists.
    dialog->call_deferred([this, weak, generation] {
        if (weak.get()) fast_finish_result(generation);
    });
}

// Shows all rows together with their final values, then the hint, and only then marks the page
// complete.
void BreakthroughScreens::fast_finish_result(int generation) {
    if (!result_sequence_current(generation)) return;
    Control* dialog = result_dialog();
    std::vector<Control*> rows = filled_rows(dialog);
    for (Control* row : rows) {
        row->show();
        show_final(row);
    }
    Control* hint = to_control(dialog->get_node("DismissHint"));
    ui::SettlementRevealSequence* seq = reveal_of(dialog);
    if (!seq) {
        if (hint) hint->show();
        dialog->set_meta("reveal_complete", true);
        return;
    }
    seq->play(rows, FAST_REVEAL_DURATION_SCALE);
    // The extra 0.01 s lets the animation finish before the timer fires.
    double wait =
        seq->total_duration(static_cast<int>(rows.size()), FAST_REVEAL_DURATION_SCALE) + 0.01;
    WeakRef<Control> weak_hint = hint ? hint->weak_ref<Control>() : WeakRef<Control>();
    TimerRef t = create_timer(dialog, wait, {.process_always = true});
    t->timeout.connect([this, generation, weak_hint] {
        if (!result_sequence_current(generation)) return;
        Control* d = result_dialog();
        Control* h = weak_hint.get();
        if (!h) {
            // Without a hint the page must be marked complete here; otherwise taps would keep
            // asking for a skip that is refused.
            d->set_meta("reveal_complete", true);
            return;
        }
        h->show();
        ui::SettlementRevealSequence* s = reveal_of(d);
        s->play({h}, FAST_REVEAL_DURATION_SCALE);
        TimerRef t2 = create_timer(d, s->total_duration(1, FAST_REVEAL_DURATION_SCALE) + 0.01,
                                   {.process_always = true});
        t2->timeout.connect([this, generation] {
            if (result_sequence_current(generation))
                result_dialog()->set_meta("reveal_complete", true);
        });
        timers_.push_back(t2);
    });
    timers_.push_back(t);
}

// Does nothing when no page is open. The close hook and the pause flag are taken out of the
// members first, so a nested call finds them cleared and neither runs twice.
void BreakthroughScreens::close_breakthrough_result_dialog() {
    Control* dialog = result_dialog();
    if (!dialog) return;
    std::function<void()> on_closed = std::move(result_on_closed_);
    result_on_closed_ = nullptr;
    bool owned = result_owns_pause_;
    result_owns_pause_ = false;
    ui::DialogStack& stack = game_.dialogs();
    // Dropped before the node leaves the tree, so lookups through the stack no longer hand out a
    // page that is going away.
    stack.forget_dialog_reference(dialog);
    // Out of the tree now; freed at the end of the frame (a tap on the page may be closing it).
    Node* outer = result_canvas_.get() ? result_canvas_.get() : dialog;
    std::shared_ptr<Node> gone;
    if (Node* parent = outer->get_parent())
        gone = std::shared_ptr<Node>(parent->remove_child(outer));
    // The empty function exists only to hold the last reference until the deferred call has run.
    // It is a shared pointer because a stored std::function must be copyable, which a unique
    // pointer would prevent.
    if (gone) game_.call_deferred([gone] {});
    result_canvas_ = WeakRef<Node>();
    if (owned) stack.end_dialog_pause();
    // Comes last, with the page gone and its pause released, because the hook closes another
    // dialog.
    if (on_closed) on_closed();
}

}  // namespace veltmar::breakthrough
