/*
 * Connects the time panel's widgets to the host's date and pause state. build() adopts the nodes
 * the scene already has, or creates them when the main ones are absent, then keeps weak references
 * to the date label and the button. refresh() works through those references, writing the date and
 * the paused note on each call but restyling the button only when the pause state changes. A press
 * on the button toggles the pause in the host and refreshes at once.
 */
#include "main_screen/time_panel_view.h"

#include <algorithm>

#include "main_screen/main_hud_rules.h"
#include "main_screen/main_screen.h"
#include "main_screen/time_panel_rules.h"
#include "platform/text_catalog.h"
#include "ui/text_styling.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"

namespace veltmar::main_screen {

namespace {

// Of these nodes only the play/pause button stops the pointer; the others let it pass through.
constexpr LayerRow TIME_PANEL_LAYERS[] = {
    {"MapArea/TimePanel", MAIN_LAYER_STATIC_UI, PointerInput::PASSES},
    {"MapArea/TimePanel/TimeFrame", 30, PointerInput::PASSES},
    {"MapArea/TimePanel/TimeDateLabel", 31, PointerInput::PASSES},
    {"MapArea/TimePanel/TimeStatusButton", 32, PointerInput::PASSES},
    {"MapArea/TimePanel/TimePlayPauseButton", 32, PointerInput::STOPS}};

}  // namespace

TimePanelView::TimePanelView(MainScreen& screen) : MainScreenPart(TIME_PANEL_PART, screen) {}

void TimePanelView::build(Control* area) {
    MainScreen* s = screen();
    if (!area || !s) return;
    Control* panel = s->main_screen_control("MapArea/TimePanel");
    // Looks inside the panel first and then directly in the map area, so either arrangement of the
    // scene works.
    auto find = [&](const char* name) -> Node* {
        if (Node* n = s->main_screen_node(std::string("MapArea/TimePanel/") + name)) return n;
        return s->main_screen_node(std::string("MapArea/") + name);
    };
    Label* date = dynamic_cast<Label*>(find("TimeDateLabel"));
    auto* status = to_control(find("TimeStatusButton"));
    auto* play = dynamic_cast<BaseButton*>(find("TimePlayPauseButton"));
    // Nodes are made only when the panel, the date and the button are all absent. A scene with
    // just some of them keeps those and gets no additions, which is why each pointer is tested
    // again below.
    if (!panel && !date && !play) {
        auto made = std::make_unique<Control>("TimePanel");
        made->set_z_index(MAIN_LAYER_STATIC_UI);
        made->mouse_filter = MouseFilter::Ignore;
        panel = area->add_child(std::move(made));
        auto frame = ui::make_main_texture_rect("main_time_panel", {0, 0}, MAIN_TIME_FRAME_SIZE);
        frame->set_name("TimeFrame");
        panel->add_child(std::move(frame));
        auto l = centred_label("", TIME_DATE_FONT_SIZE);
        l->set_name("TimeDateLabel");
        date = panel->add_child(std::move(l));
        auto b = std::make_unique<Button>();
        b->set_name("TimePlayPauseButton");
        b->mouse_filter = MouseFilter::Stop;
        play = panel->add_child(std::move(b));
    }
    if (panel) {
        panel->set_rect(Rect2(MAIN_TIME_PANEL_POSITION, MAIN_TIME_PANEL_SIZE));
        // Looked up by name so that a frame from the scene and one made above get the same size
        // and texture.
        if (auto* frame = panel->get_node_as<TextureRect>("TimeFrame")) {
            frame->set_rect(Rect2({0, 0}, MAIN_TIME_FRAME_SIZE));
            ui::apply_scene_texture_rect(frame, "main_time_panel");
            frame->ignore_texture_size = true;
            frame->stretch_mode = StretchMode::KeepAspectCentered;
        }
    }
    if (date) {
        Rect2 r = TIME_DATE_LABEL_RECT;
        // The rectangle is relative to the panel. A label standing directly in the map area needs
        // the panel's position added: x becomes 12 + 495 = 507 and y 1104.
        if (date->get_parent() != panel) r.position += MAIN_TIME_PANEL_POSITION;
        date->set_rect(r);
        date->horizontal_alignment = HAlign::Center;
        date->vertical_alignment = VAlign::Center;
        // A paper-light outline keeps the brown date readable over the strip's grain.
        ui::style_scene_label(date, TIME_DATE_FONT_SIZE, hex("#3a220f"), hex("#fbf1d6"), 2);
        date_label_ = date->weak_ref<Label>();
    }
    // Hidden and made to ignore the pointer, so it cannot take presses meant for the play/pause
    // button on the same layer.
    if (status) {
        status->hide();
        status->mouse_filter = MouseFilter::Ignore;
    }
    if (play) {
        Rect2 r = TIME_PLAY_PAUSE_RECT;
        if (play->get_parent() != panel) r.position += MAIN_TIME_PANEL_POSITION;
        play->set_rect(r);
        play->set_custom_minimum_size(r.size);
        if (auto* b = dynamic_cast<Button*>(play)) b->set_text("");
        // The mark stays on the node, so building again over the same button does not connect
        // twice. Two handlers would toggle the pause twice per press and leave it as it was.
        if (!play->has_meta("time_toggle_connected")) {
            play->set_meta("time_toggle_connected", true);
            play->pressed.connect_bound(life_token(), [this] {
                MainScreen* s = screen();
                if (!s) return;
                s->host().toggle_time_pause();
                refresh();
            });
        }
        play_pause_ = play->weak_ref<BaseButton>();
    }
    // -1 equals neither pause state, so the refresh that follows always styles the button, which
    // may be a different node from before.
    shown_pause_state_ = -1;
    refresh();
}

// A paused note that refresh() creates later is not covered by this pass; place_pause_note copies
// the date label's flag to it instead.
void TimePanelView::apply_layers() {
    MainScreenPart::apply_layers(TIME_PANEL_LAYERS);
    MainScreen* s = screen();
    if (!s || !s->main_screen()) return;
    // The panel's parts draw by their own layers, not inside the panel's.
    if (Control* panel = s->main_screen_control("MapArea/TimePanel"))
        for (const auto& child : panel->children())
            if (Control* c = child->as_control()) c->z_as_relative = false;
}

// The note stands over the date bar, and above any band of lines drawn where it would stand
// (the tournament's forecast, were it there), so it shows whenever time is paused.
void TimePanelView::place_pause_note(Label* note, Label* date) {
    Control* panel = to_control(note->get_parent());
    Control* area = panel ? to_control(panel->get_parent()) : nullptr;
    // Starts 38 above the date's top; with a height of 34 the note leaves a gap of 4.
    float y = date->get_position().y - 38;
    if (area && panel)
        for (const char* name : {"TournamentForecastBand", "TournamentForecast"}) {
            Control* band = to_control(area->get_node(name));
            if (!band || !band->is_visible()) continue;
            // A visible label without text draws no lines, so it does not push the note.
            if (auto* l = dynamic_cast<Label*>(band); l && l->get_text().empty()) continue;
            // Only lines standing where the note would go push it up.
            const float top = band->get_position().y - panel->get_position().y;
            // The band's position is in the area's coordinates and is shifted into the panel's
            // before comparing. With the date at y 0 the note starts at -38; a band from -50 to
            // -20 overlaps it and moves it to -86. The next band is then tested against the raised
            // position.
            const float bottom = top + band->get_size().y;
            if (bottom > y && top < date->get_position().y) y = std::min(y, top - 36);
        }
    note->set_rect(Rect2(date->get_position().x, y, date->get_size().x, 34));
    // The layer number only compares with the date's if both are read the same way, so the flag is
    // copied along with it.
    note->z_as_relative = date->z_as_relative;
    note->set_z_index(date->get_z_index() + 1);
}

// Does nothing without a screen. The label and the button are checked separately, so either can be
// gone while the other still updates.
void TimePanelView::refresh() {
    MainScreen* s = screen();
    if (!s) return;
    MainScreenHost& host = s->host();
    if (Label* d = date_label_.get()) {
        d->set_text(time_date_text(host.state()));
        // Paused time says so over the date bar, also when a restart keeps the pause.
        if (Control* parent = to_control(d->get_parent())) {
            // The note is created on the first refresh and found by its name afterwards, so
            // repeated calls do not pile up labels.
            auto* note = dynamic_cast<Label*>(parent->get_node("TimePausedLabel"));
            if (!note) {
                auto made = centred_label(platform::authored_text("main.time_paused"), 22);
                made->set_name("TimePausedLabel");
                made->set_rect(Rect2(d->get_position() - Vector2{0, 38}, {d->get_size().x, 34}));
                made->mouse_filter = MouseFilter::Ignore;
                ui::style_scene_label(made.get(), 22, hex("#fff4c8"), hex("#1a1008"), 4);
                note = parent->add_child(std::move(made));
            }
            note->set_visible(host.is_time_paused());
            // Placed again on each refresh, because the bands above the date may have appeared,
            // moved or gone since.
            place_pause_note(note, d);
        }
    }
    BaseButton* play = play_pause_.get();
    if (!play) return;
    int paused = host.is_time_paused() ? 1 : 0;
    // Skips building a new style while the icon already matches; forget_shown_state() resets the
    // remembered value to get past this.
    if (paused == shown_pause_state_) return;
    shown_pause_state_ = paused;
    const char* key = play_pause_style(paused != 0);
    play->set_meta("ui_texture_key", key);
    // A scene may supply either kind of button. A plain Button gets the same style for normal,
    // hover and pressed, so its look does not change under the pointer.
    if (auto* b = dynamic_cast<Button*>(play)) {
        StyleBoxRef style = ui::make_ui_style(key, 0);
        for (const char* state : {"normal", "hover", "pressed"})
            b->add_theme_stylebox_override(state, style);
    } else if (auto* t = dynamic_cast<TextureButton*>(play)) {
        ui::apply_scene_texture_button(t, key);
    }
}

}  // namespace veltmar::main_screen
