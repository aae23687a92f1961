/*
 * Builds the live battle's screen on the dialog stack and keeps it in step with the run. Opening a
 * battle makes a session, then the field with its cards, the pan layer, the HUD, the camera and
 * layout, and last the start gate, whose signal starts the battle loop as a task on a runner node
 * outside the dialog. The host keeps one current session; nodes are held by weak reference and
 * handlers lock a weak session, so code here tests both before use. Camera moves by drag, wheel,
 * touch or layout are mirrored into the session's zoom_state.
 */
#include "battle_view/battle_dialog.h"

#include <algorithm>
#include <cmath>

#include "battle/battle_module.h"
#include "battle/battle_template_rules.h"
#include "battle/sect_battle_system_rules.h"
#include "battle_view/battle_avatar_card.h"
#include "battle_view/battle_bar.h"
#include "battle_view/battle_camera.h"
#include "battle_view/battle_clock_rules.h"
#include "battle_view/battle_command_rules.h"
#include "battle_view/battle_loop.h"
#include "battle_view/battle_start_gate.h"
#include "battle_view/damage_digit_rules.h"
#include "battle_view/formation_battle_field.h"
#include "engine/coroutine.h"
#include "engine/input.h"
#include "engine/render/draw_list.h"
#include "engine/scene_tree.h"
#include "engine/tween.h"
#include "main_screen/map_zoom_rules.h"
#include "shell/game_host.h"
#include "shell/host.h"
#include "shell/settings_file.h"
#include "ui/dialog_stack.h"
#include "ui/node_util.h"
#include "ui/responsive_game_layout.h"
#include "ui/touch_camera.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"
#include "ui/window_layout_service.h"

namespace veltmar::battle_view {

using battle::SectBattleSystem;
using battle::SectBattleTemplate;

namespace {

// The canvas that the dialog, field, HUD and gate are laid out on; viewport_of also falls back to
// it while no layout has supplied a rectangle.
constexpr Vector2 DESIGN{750.0f, 1334.0f};
// Measured at the HUD's scale, so keep_enemy_under_bar divides it by the formation layer's scale.
// The two duel gaps below are used as they are, because a duel's layer is held at scale 1.
constexpr float ENEMY_BAR_GAP = 20.0f;
constexpr float DUEL_ENEMY_GAP = 20.0f;
constexpr float DUEL_PLAYER_GAP = 30.0f;

const Color INK = Color::from_rgba8(0x1b, 0x16, 0x0d);
const Color PAPER = Color::from_rgba8(0xf3, 0xe7, 0xc9);
const Color JADE = Color::from_rgba8(0x4f, 0xa8, 0x8c);
const Color CINNABAR = Color::from_rgba8(0xc4, 0x4a, 0x36);
const Color GOLD = Color::from_rgba8(0xe0, 0xb8, 0x5a);

// Connects the shared touch camera service to the battle field. It stores no session and looks the
// current one up on each call, so the same object serves one battle after another.
class BattleCameraSurface : public ui::CameraSurfaceService {
  public:
    explicit BattleCameraSurface(shell::GameHost& game) : game_(game) {}
    Control* camera_surface() override;
    void pan_camera_surface(Vector2 delta) override;
    void zoom_camera_surface(float factor) override;
    void camera_gesture_ended() override;
    bool camera_accepts_point(Vector2 root_point) override;

  private:
    FormationBattleField* field();
    shell::GameHost& game_;
};

// View state kept per host rather than per dialog. The session pointer here is the owning one that
// the weak handlers count on; the runner and the formation layer belong to the node tree and are
// watched weakly.
struct BattleViewFields {
    std::unique_ptr<BattleCameraSurface> camera_surface;
    std::shared_ptr<BattleSession> session;
    WeakRef<Node> runner;
    WeakRef<Control> formation_layer;
    bool panning = false;
};

BattleViewFields& fields(shell::GameHost& game) {
    return game.host().features.fields<BattleViewFields>();
}

void sync_zoom_state(BattleSession& s);
// Whether a press at this canvas point may pan the field.
bool in_pan_area(const BattleSession& s, Vector2 canvas_point);

// The field behind everything: night sky over ink mountains, drawn in code.
class BattleBackground : public Control {
    VELTMAR_NODE_CLASS(BattleBackground)
    BattleBackground() { mouse_filter = MouseFilter::Ignore; }
    void on_draw(DrawList& list) override {
        Vector2 s = get_size();
        const int bands = 12;
        for (int i = 0; i < bands; ++i) {
            // Dividing by bands - 1 makes t run from exactly 0 in the top band to 1 in the bottom
            // one.
            float t = static_cast<float>(i) / (bands - 1);
            Color c{0.10f + 0.06f * t, 0.11f + 0.05f * t, 0.13f + 0.02f * t, 1.0f};
            // The extra unit of height overlaps the next band: 1334 / 12 is about 111.2, and edges
            // at such fractions could otherwise show a seam.
            list.draw_rect({{0, s.y * i / bands}, {s.x, s.y / bands + 1}}, c);
        }
        // Fills from a wavy top edge down to the bottom of the control. The weights 0.6 and 0.4
        // add up to 1, so the edge stays within amp of base on either side.
        auto ridge = [&](float base, float amp, float phase, Color c) {
            std::vector<Vector2> pts;
            pts.push_back({0, s.y});
            for (int x = 0; x <= 30; ++x) {
                float fx = s.x * x / 30.0f;
                float y = base - amp * (0.6f * std::sin(fx * 0.011f + phase) +
                                        0.4f * std::sin(fx * 0.027f + phase * 2.0f));
                pts.push_back({fx, y});
            }
            pts.push_back({s.x, s.y});
            list.draw_colored_polygon(pts, c);
        };
        // Painted from back to front: each later ridge starts lower, is darker and covers the foot
        // of the one before.
        ridge(s.y * 0.30f, 60, 0.7f, {0.16f, 0.18f, 0.19f, 1});
        ridge(s.y * 0.62f, 50, 2.1f, {0.13f, 0.15f, 0.15f, 1});
        ridge(s.y * 0.92f, 40, 4.0f, {0.10f, 0.11f, 0.11f, 1});
        // On a 1334 high canvas the disc ends near y 193 and the first ridge reaches no higher
        // than about 340, so drawing it last covers no ridge.
        list.draw_circle({s.x * 0.78f, s.y * 0.11f}, 46, {0.93f, 0.88f, 0.72f, 0.85f});
    }

  protected:
    BattleBackground(const BattleBackground&) = default;
};

// A formation's seal on the ground: rings and an octagon in the side's colour.
class BattleUiRefresh : public Node {
  public:
    const char* class_name() const override { return "BattleUiRefresh"; }
    // Weak, because this node sits inside the session's own view and must not keep the session
    // alive after the battle is replaced.
    std::weak_ptr<BattleSession> session;
    void on_process(double) override {
        // One request buys one refresh: processing goes off before the work starts, so a request
        // made during the refresh can switch it on again, and several requests before this tick
        // share a single pass.
        set_process(false);
        auto s = session.lock();
        if (!s || !s->ui.formation_layer.valid()) return;
        refresh_formation_battle_ui(*s);
    }
};

std::unique_ptr<Control> make_panel(Vector2 size, Color fill, Color border, int radius) {
    auto p = std::make_unique<Panel>();
    p->set_size(size);
    p->mouse_filter = MouseFilter::Ignore;
    p->add_theme_stylebox_override("panel", ui::make_style(fill, border, 2, radius));
    return p;
}

// The parent takes ownership; the returned pointer is for further styling or a weak reference.
// Callers that need another outline override it afterwards, as the title does.
Label* add_sized_label(Control* parent, const std::string& name, const std::string& text, int size,
                       Rect2 rect, Color colour = PAPER, HAlign align = HAlign::Center) {
    auto l = ui::make_label(text, size, align);
    l->set_name(name);
    l->vertical_alignment = VAlign::Center;
    l->set_rect(rect);
    l->add_theme_color_override("font_color", colour);
    l->add_theme_color_override("font_outline_color", INK);
    l->add_theme_constant_override("outline_size", 3);
    return parent->add_child(std::move(l));
}

// The picture for `key` as a button's frames, the word kept `text_left` clear of the left
// edge; false (and the drawn panel look untouched) when the picture is missing.
bool apply_art_frames(Button* button, const char* key, float text_left) {
    TextureRef t = ui::ui_texture(key);
    if (!t) return false;
    // One texture serves all four button states, and the modulate colour alone tells them apart.
    auto frame = [&](Color modulate) {
        StyleBoxTexture tex;
        tex.texture = t;
        tex.modulate = modulate;
        StyleBoxRef box = StyleBox::make_texture(tex);
        box->content_margin[0] = text_left;
        box->content_margin[1] = 0;
        box->content_margin[2] = 6;
        box->content_margin[3] = 0;
        return box;
    };
    StyleBoxRef normal = frame({1, 1, 1, 1});
    button->add_theme_stylebox_override("normal", normal);
    // Hover shares the normal box, so pointing at the button changes nothing; pressed darkens the
    // picture to 78 percent and disabled to 55.
    button->add_theme_stylebox_override("hover", normal);
    button->add_theme_stylebox_override("pressed", frame({0.78f, 0.78f, 0.78f, 1}));
    button->add_theme_stylebox_override("disabled", frame({0.55f, 0.55f, 0.55f, 1}));
    return true;
}

// Draws the title on its picture if there is one, else on a plain panel of the same size, so the
// label and the start gate find a title frame either way.
void build_header(BattleSession& s, Control* hud) {
    std::unique_ptr<Control> frame;
    if (ui::ui_texture("battle_title_frame")) {
        auto art =
            make_battle_texture_rect("battle_title_frame", {0, 0}, {450, 62}, StretchMode::Scale);
        art->filter = TextureFilter::Linear;
        frame = std::move(art);
    } else {
        frame = make_panel({450, 62}, Color{0.95f, 0.90f, 0.78f, 0.96f}, GOLD, 12);
    }
    frame->set_name("TitleFrame");
    frame->set_position({150, 20});
    Control* f = hud->add_child(std::move(frame));
    s.ui.title_frame = f->weak_ref<Control>();
    std::string text = battle_header_text(s.run);
    Label* title = add_sized_label(hud, "TitleLabel", text, 36, {{164, 20}, {422, 62}}, INK);
    title->add_theme_color_override("font_outline_color", Color::from_html(TITLE_NAME_OUTLINE));
    title->add_theme_constant_override("outline_size", 1);
    Label* probe = title;
    // The width is found by trial on the real label: the callback sets a size and reads back the
    // minimum width. That leaves the label at whatever size was tried last, so the chosen size has
    // to be set again afterwards.
    int size = fit_header_font_size(text, 422, [probe](const std::string&, int fs) {
        probe->add_theme_font_size_override("font_size", fs);
        return probe->get_minimum_size().x;
    });
    title->add_theme_font_size_override("font_size", size);
    s.ui.title_label = title->weak_ref<Label>();
    auto stage = ui::make_label("", 20);
    stage->set_name("StageLabel");
    stage->hide();
    hud->add_child(std::move(stage));
}

// Adds the round button that steps the run's battle_speed on. The new value goes into the run,
// where the label text is read from, so both agree without a full refresh.
Control* make_speed_button(const std::shared_ptr<BattleSession>& s, Control* hud) {
    auto button = std::make_unique<Button>();
    button->set_name("SpeedButton");
    button->set_rect({{652, 1086}, {83, 81}});
    button->add_theme_stylebox_override(
        "normal", ui::make_style(Color{0.12f, 0.10f, 0.08f, 0.92f}, GOLD, 3, 40));
    button->add_theme_stylebox_override(
        "pressed", ui::make_style(Color{0.22f, 0.18f, 0.12f, 0.95f}, GOLD, 3, 40));
    button->add_theme_stylebox_override(
        "hover", ui::make_style(Color{0.12f, 0.10f, 0.08f, 0.92f}, GOLD, 3, 40));
    // Has to follow the drawn styles above: a picture that is found replaces them, and a missing
    // one leaves them in place.
    apply_art_frames(button.get(), "battle_speed_frame", 0);
    Button* b = hud->add_child(std::move(button));
    Label* label =
        add_sized_label(b, "SpeedLabel", speed_label_text(s->run), 30, {{0, 0}, {83, 81}}, GOLD);
    s->ui.speed_label = label->weak_ref<Label>();
    // The button can outlast its session by a moment when a battle is replaced, and a strong
    // capture would keep the old session alive as long as the button.
    std::weak_ptr<BattleSession> weak = s;
    b->pressed.connect([weak] {
        auto session = weak.lock();
        if (!session) return;
        session->run.set(
            "battle_speed",
            static_cast<double>(next_battle_speed(session->run.get_float("battle_speed", 1.0))));
        if (Label* l = session->ui.speed_label.get()) l->set_text(speed_label_text(session->run));
    });
    return b;
}

// Adds the points label and the three order buttons. Whether the buttons are enabled is not
// decided here but in refresh_formation_battle_ui, which goes through command_buttons.
void build_commands(const std::shared_ptr<BattleSession>& s, Control* hud) {
    Label* label = add_sized_label(hud, "CommandLabel", command_label_text(s->run), 26,
                                   {{36, 1164}, {150, 34}}, GOLD, HAlign::Left);
    s->ui.command_label = label->weak_ref<Label>();
    struct CommandButton {
        const char* id;
        const char* text;
        // Left edges stand 215 apart and a button is 188 wide, which leaves 27 between neighbours;
        // a new text or width has to fit that.
        float x;
        const char* art;
    } commands[] = {{"strong", "强攻", 66, "battle_button_strong"},
                    {"shield", "护阵", 281, "battle_button_guard"},
                    {"rescue", "救援", 496, "battle_button_rescue"}};
    std::weak_ptr<BattleSession> weak = s;
    for (const CommandButton& command : commands) {
        auto button = ui::make_primary_button(command.text, {188, 98});
        button->set_name(std::string("Command_") + command.id);
        button->set_position({command.x, 1216});
        // The sign sits on the art's left; the word takes the right, larger.
        if (apply_art_frames(button.get(), command.art, 88)) {
            button->add_theme_font_size_override("font_size", 30);
            button->add_theme_color_override("font_outline_color", INK);
            button->add_theme_constant_override("outline_size", 5);
        }
        BaseButton* b = hud->add_child(std::move(button));
        std::string id = command.id;
        b->pressed.connect([weak, id] {
            // Passing the session picks the overload that refreshes the HUD after a paid order;
            // the overload taking a Dict changes the run alone.
            if (auto session = weak.lock()) use_formation_battle_command(*session, id);
        });
        s->ui.command_buttons.push_back(b->weak_ref<BaseButton>());
    }
}

// The field's drag area: a drag pans the camera, the wheel zooms about the pointer. Only
// the battle's own view moves; nothing below it takes input.
class BattlePanLayer : public Control {
    VELTMAR_NODE_CLASS(BattlePanLayer)
    BattlePanLayer() { mouse_filter = MouseFilter::Stop; }
    std::weak_ptr<BattleSession> session;
    bool on_gui_input(const InputEvent& e) override {
        // Without a live session and field the event is reported as not handled.
        auto s = session.lock();
        FormationBattleField* field = s ? s->ui.battle_field.get() : nullptr;
        if (!field) return false;
        if (e.type == InputEventType::MouseButton && e.button == MOUSE_BUTTON_LEFT) {
            // The side strips keep the screen's controls: a press there pans nothing.
            if (e.pressed && !in_pan_area(*s, get_global_transform().xform(e.position)))
                return true;
            // A release gets here wherever the pointer is, since the area test applies to presses
            // alone; a drag that ends over a side strip therefore still stops.
            panning_ = e.pressed;
            s->zoom_state.set("panning", panning_);
            // Camera settings are flushed when the button comes up, not on every motion event of
            // the drag.
            if (!e.pressed) s->game->audio_settings().flush_battle_camera_settings();
            return true;
        }
        if (e.type == InputEventType::MouseMotion && panning_) {
            field->pan_by(e.relative);
            sync_zoom_state(*s);
            return true;
        }
        if (e.type == InputEventType::Wheel && e.wheel.y != 0.0f) {
            // Up and down steps are reciprocal, so one notch each way multiplies back to the zoom
            // it began with, short of any limits on the zoom.
            float f = e.wheel.y > 0.0f ? ui::WHEEL_ZOOM_STEP : 1.0f / ui::WHEEL_ZOOM_STEP;
            field->pinch(f, get_global_transform().xform(e.position));
            sync_zoom_state(*s);
            return true;
        }
        return false;
    }

  protected:
    BattlePanLayer(const BattlePanLayer&) = default;

  private:
    bool panning_ = false;
};

// The zoom state record beside the camera: what the layout and the cleanup read.
void sync_zoom_state(BattleSession& s) {
    FormationBattleField* field = s.ui.battle_field.get();
    // An empty record means that the view has not been set up yet or was cleared by
    // clear_battle_view_state; writing into it would bring back state that was meant to be gone.
    if (!field || s.zoom_state.empty()) return;
    const CameraState& c = field->camera().state;
    s.zoom_state.set("zoom", c.zoom);
    s.zoom_state.set("pan", Dict{{"x", c.pan.x}, {"y", c.pan.y}});
    s.zoom_state.set("camera_user_adjusted", c.user_adjusted);
    s.zoom_state.set("dragging", c.dragging);
}

// A side bar: the shield bar of the HUD; the boss's health bar; or, in a duel without a
// shield, the name alone.
Control* make_side_bar(BattleSession& s, Control* hud, const std::string& side, bool boss,
                       bool shield, const std::string& title) {
    bool enemy = side == "enemy";
    // The enemy's bar sits at the top of the canvas and the player's just above the bottom edge,
    // both at x 170.
    auto made = make_battle_shield_bar(side, title, {170, enemy ? 104.0f : 1236.0f});
    if (boss) made->set_name("EnemyBossHealthHud");
    made->mouse_filter = MouseFilter::Ignore;
    Control* bar = hud->add_child(std::move(made));
    // Neither shield nor boss leaves a duel's name bar, so the parts that show a value are taken
    // out. The missing ShieldProgress is also how update_side_bars recognises such a bar later.
    if (!shield && !boss)
        for (const char* name :
             {"ShieldFrame", "ShieldDecreaseProgress", "ShieldProgress", "ValueLabel"})
            if (Node* n = bar->get_node(name)) ui::detach_and_free_deferred(n);
    (void)s;
    return bar;
}

// Tells the kind of a bar by its children rather than by a flag: a bar stripped to its name is
// passed on as null, the same as a side that has no bar at all.
void update_side_bars(BattleSession& s) {
    Control* player = s.ui.player_bar.get();
    Control* enemy = s.ui.enemy_bar.get();
    // A name-only bar has nothing to fill.
    if (player && !player->get_node("ShieldProgress")) player = nullptr;
    if (enemy && !enemy->get_node("ShieldProgress")) enemy = nullptr;
    refresh_battle_hud_bars(s.run, player, enemy);
}

// A control's rectangle in the coordinates of `layer` (not its ancestor).
Rect2 rect_in_layer(Control* control, Control* layer) {
    // The two controls share no ancestor chain, so the rectangle goes up through the control's
    // global transform and down through the inverse of the layer's.
    Transform2D inv = layer->get_global_transform().affine_inverse();
    Rect2 r = (inv * control->get_global_transform()).xform_rect(Rect2({}, control->get_size()));
    // Measured at its resting place while the start gate has it flown out.
    Value rest = control->get_meta(GATE_REST_META);
    // The way from the shown position to the resting one is a displacement, so it is carried by
    // the basis parts alone, without translation. With a parent at scale 1 and a layer at scale
    // 0.5, a bar that rests 100 units lower is moved 200 in layer units.
    if (auto* parent = to_control(control->get_parent());
        parent && rest.type() == Value::Type::Vector2)
        r.position += inv.basis_xform(parent->get_global_transform().basis_xform(
            rest.as_vector2() - control->get_position()));
    return r;
}

// The stored type is checked because the record starts without a viewport_rect and gains one from
// the layout.
Rect2 viewport_of(const BattleSession& s) {
    Value v = s.zoom_state.get("viewport_rect");
    return v.type() == Value::Type::Rect2 ? v.as_rect2() : Rect2({0, 0}, DESIGN);
}

bool in_pan_area(const BattleSession& s, Vector2 canvas_point) {
    // The viewport is in the root layer's coordinates, so a canvas point is brought there first.
    // Touch points reach camera_accepts_point in root space already and skip this step.
    Vector2 p = canvas_point;
    if (Control* root = s.game ? s.game->root_layer() : nullptr)
        p = root->get_global_transform().affine_inverse().xform(p);
    return main_screen::is_sect_battle_pan_area(p, viewport_of(s));
}

// Enemy team up and clear of the player team.
void separate_teams(BattleSession& s, FormationBattleField& field) {
    Rect2 e = field.side_visible_bounds("enemy"), p = field.side_visible_bounds("player");
    if (field.cards("enemy").empty() || field.cards("player").empty()) return;
    // Compares the enemy's lower edge with the player's upper edge. A positive result lifts the
    // enemy by that much, anything else leaves both teams where setup put them, and the player
    // side is not moved.
    float shift =
        team_separation_shift(e.end().y, p.position.y, s.run.get_bool("xuhai_boss_health_bar"));
    if (shift > 0.0f) field.move_side("enemy", {0, -shift});
}

// Once the first camera stands: the enemy team never starts up under the header, but clear
// below the enemy bar (or the title where there is no bar).
void keep_enemy_under_bar(BattleSession& s) {
    FormationBattleField* field = s.ui.battle_field.get();
    Control* layer = s.ui.formation_layer.get();
    Control* bar = s.ui.enemy_bar.get() ? s.ui.enemy_bar.get() : s.ui.title_frame.get();
    // A fixed duel is left out because layout_fixed_duel places both of its sides against the bars
    // itself.
    if (!field || !layer || !bar || s.fixed_duel || field->cards("enemy").empty()) return;
    Rect2 cards = field->side_visible_bounds("enemy");
    // The limit is in layer units while the gap is wanted at screen scale: at a layer scale of 0.8
    // the 20 becomes 25, which shows as 20 again.
    float limit = rect_in_layer(bar, layer).end().y + ENEMY_BAR_GAP / layer->get_scale().y;
    // Moves the team down and not up: with a limit of 150, cards that begin at 90 go down by 60,
    // and cards that begin at 200 stay.
    if (cards.position.y < limit) field->move_side("enemy", {0, limit - cards.position.y});
}

void apply_viewport(BattleSession& s) {
    FormationBattleField* field = s.ui.battle_field.get();
    if (!field) return;
    Rect2 v = viewport_of(s);
    CameraState& c = field->camera().state;
    // The flag keeps a real layout rectangle apart from the DESIGN fallback, which is copied into
    // the viewport even when no layout has supplied one.
    c.has_viewport = s.zoom_state.has("viewport_rect");
    c.viewport = {v.position.x, v.position.y, v.size.x, v.size.y};
}

// Hands the field, the HUD and the zoom record to the window layout service; if any of the nodes
// or the service is absent, the battle keeps its design placement.
void install_battle_layout(const std::shared_ptr<BattleSession>& s) {
    Control* field = s->ui.field.get();
    Control* hud = s->ui.hud_layer.get();
    auto* service = ui::WindowLayoutService::of(s->game->get_tree());
    if (!field || !hud || !service) return;
    // Order matters in this callback: the viewport goes into the camera first, the duel or camera
    // placement then uses it, and the record is synced from the result. The HUD refresh is
    // requested, not run, so a burst of layouts can share one.
    ui::responsive_game_layout::install_battle(
        service, field, hud, s->zoom_state, [weak = std::weak_ptr<BattleSession>(s)] {
            auto session = weak.lock();
            if (!session || !session->ui.battle_field.valid()) return;
            apply_viewport(*session);
            if (session->fixed_duel)
                layout_fixed_duel(*session);
            else
                session->ui.battle_field.get()->apply_camera();
            sync_zoom_state(*session);
            request_battle_ui_refresh(*session);
        });
}

}  // namespace

// Places the two lone cards between the bars, centred in the viewport. It can run again after
// every layout, since offsets are taken from where the cards stand now and do not add up.
void layout_fixed_duel(BattleSession& s) {
    FormationBattleField* field = s.ui.battle_field.get();
    Control* layer = s.ui.formation_layer.get();
    if (!field || !layer) return;
    CameraState& c = field->camera().state;
    // Zoom, pan and the layer's own transform are reset before anything is measured, because the
    // bounds and bar rectangles below are compared in layer coordinates.
    c.zoom = 1.0;
    c.pan = {};
    layer->set_scale({1, 1});
    layer->set_position({0, 0});
    Rect2 view = viewport_of(s);
    for (const std::string side : {"enemy", "player"}) {
        if (field->cards(side).empty()) continue;
        // The words that hang under a small card count as the card's: the player's would
        // otherwise run under the bar below it.
        for (Control* card : field->cards(side)) keep_battle_card_text_readable(card);
        Rect2 b = field->side_bounds_with_words(side);
        // Centring goes by the card alone, so long words hanging under it cannot push it sideways;
        // the words count for the vertical fit below.
        Vector2 offset{view.center().x - field->side_visible_bounds(side).center().x, 0};
        Control* bar = side == "enemy" ? s.ui.enemy_bar.get() : s.ui.player_bar.get();
        // With no bar in the tree the side is centred across but keeps its height.
        if (bar && bar->is_inside_tree()) {
            Rect2 r = rect_in_layer(bar, layer);
            // An enemy bar ending at 170 and cards starting at 300 give 170 + 20 - 300 = -110, a
            // move up. A player bar starting at 1236 and words ending at 1100 give 1236 - 30 -
            // 1100 = 106, a move down.
            offset.y = side == "enemy" ? r.end().y + DUEL_ENEMY_GAP - b.position.y
                                       : r.position.y - DUEL_PLAYER_GAP - b.end().y;
        }
        field->move_side(side, offset);
    }
    sync_zoom_state(s);
}

// Made on first request and then kept with the host's view state, so the returned reference stays
// valid from one battle to the next.
ui::CameraSurfaceService& battle_camera_surface(shell::GameHost& game) {
    BattleViewFields& f = fields(game);
    if (!f.camera_surface) f.camera_surface = std::make_unique<BattleCameraSurface>(game);
    return *f.camera_surface;
}

// The one test for whether touch may move the camera: it gives null without a live dialog, in a
// fixed duel and while the start gate waits, and the callers then do nothing.
FormationBattleField* BattleCameraSurface::field() {
    auto s = fields(game_).session;
    if (!s || !s->dialog_exists() || s->fixed_duel || s->run.get_bool("battle_waiting_for_start"))
        return nullptr;
    // The depth was noted just after the battle dialog opened, so a different depth now means that
    // the stack has changed since.
    if (game_.dialogs().depth() != s->dialog_depth) return nullptr;  // something covers it
    return s->ui.battle_field.get();
}

Control* BattleCameraSurface::camera_surface() {
    FormationBattleField* f = field();
    return f ? f->formation_layer() : nullptr;
}

void BattleCameraSurface::pan_camera_surface(Vector2 delta) {
    if (FormationBattleField* f = field()) {
        f->pan_by(delta);
        // A non-null field proves that the session exists, so it is dereferenced without another
        // test. Panning has to sync here, whereas zooming reaches the record through the remember
        // callback.
        sync_zoom_state(*fields(game_).session);
    }
}

void BattleCameraSurface::zoom_camera_surface(float factor) {
    FormationBattleField* f = field();
    // Written as a negated comparison so that a NaN factor is turned away along with zero and
    // negative ones.
    if (!f || !(factor > 0.0f)) return;
    BattleCamera& camera = f->camera();
    camera.state.user_adjusted = true;
    set_formation_zoom(f->formation_layer(), camera, camera.state.zoom * factor);
    // False asks for no flush: a pinch sends many steps, and camera_gesture_ended flushes once
    // after them.
    if (camera.remember) camera.remember(camera.state, false);
}

bool BattleCameraSurface::camera_accepts_point(Vector2 root_point) {
    auto s = fields(game_).session;
    return s && main_screen::is_sect_battle_pan_area(root_point, viewport_of(*s));
}

void BattleCameraSurface::camera_gesture_ended() {
    game_.audio_settings().flush_battle_camera_settings();
}

// A session counts as live if no newer battle has replaced it, its dialog is in the tree and that
// dialog has not been marked as released. The last test matters while a closing dialog is still in
// the tree.
bool BattleSession::dialog_exists() const {
    if (superseded) return false;
    Control* d = ui.dialog.get();
    return d && d->is_inside_tree() && !ui::meta_flag(d, "dialog_pause_released");
}

// Gives the session even after its dialog has gone, and null before the first battle;
// battle_dialog below is the one that also asks for a live dialog.
std::shared_ptr<BattleSession> current_battle_session(shell::GameHost& game) {
    return fields(game).session;
}

Control* battle_dialog(shell::GameHost& game) {
    auto s = fields(game).session;
    return s && s->dialog_exists() ? s->ui.dialog.get() : nullptr;
}

// Drops the view's state but keeps the session. The emptied zoom record makes later
// sync_zoom_state calls do nothing.
void clear_battle_view_state(shell::GameHost& game) {
    BattleViewFields& f = fields(game);
    f.formation_layer.reset();
    f.panning = false;
    if (f.session) f.session->zoom_state.clear();
}

Control* battle_card(BattleSession& s, const Dict& fighter) {
    FormationBattleField* field = s.ui.battle_field.get();
    return field ? field->card_for_fighter(fighter) : nullptr;
}

// Looks for a point in order of accuracy: the live card's anchor, the stored hit position, the
// formation position, and at last (375, 667), the middle of the 750 by 1334 canvas.
Vector2 battle_card_anchor(BattleSession& s, const Dict& f) {
    FormationBattleField* field = s.ui.battle_field.get();
    if (field && field->card_for_fighter(f)) return field->anchor_of(f).to_vector2();
    Value stored = f.get("formation_hit_position");
    return record_point(stored.is_array() ? stored : f.get("formation_position"), {375, 667});
}

// Opens the battle for a run and leaves it waiting at the start gate. The steps depend on each
// other: the template fills the run before it is read, the session exists before handlers capture
// it, and the gate comes after everything it animates.
void open_team_battle_dialog(shell::GameHost& game, Dict run) {
    SectBattleTemplate::apply_to_run(run);
    // A run taken back from the save keeps times of the last process's clock.
    rebase_resumed_feedback_clock(run);
    auto s = std::make_shared<BattleSession>();
    s->game = &game;
    s->run = run;
    Array players = battle::side_team(run, "player"), enemies = battle::side_team(run, "enemy");
    // Exactly one fighter on each side makes a fixed duel, which has no panning, zooming or
    // remembered camera; one against two is an ordinary battle.
    s->fixed_duel = players.size() == 1 && enemies.size() == 1;
    initialize_battle_speed(run, game.audio_settings().get_default_battle_speed());
    bool xunyuan = run.get_bool("xunyuan_battle");
    bool hide_formations = run.get_bool("hide_formations");
    // hide_formations overrules everything else. Otherwise the run's own setting decides, and a
    // run without one shows the art unless it is a xunyuan battle.
    bool show_player_art = !hide_formations && run.get_bool("player_uses_formation", !xunyuan);
    bool show_enemy_art = !hide_formations && !run.get_bool("hide_enemy_formation") &&
                          run.get_bool("enemy_uses_formation", !xunyuan);
    // A duel hides the zoom controls whatever the run says; other battles follow
    // hide_zoom_controls, which defaults to the hide_formations setting.
    bool hide_zoom = s->fixed_duel || run.get_bool("hide_zoom_controls", hide_formations);

    BattleViewFields& f = fields(game);
    if (f.session) {
        // Marked before its dialog closes, so that whatever runs during the closing already finds
        // dialog_exists false for the old session.
        f.session->superseded = true;
        if (Control* old = f.session->ui.dialog.get()) game.dialogs().close_dialog_node(old);
    }
    f.session = s;

    auto root = std::make_unique<Control>();
    root->set_name(BATTLE_DIALOG_NAME);
    root->set_rect({{0, 0}, DESIGN});
    ui::set_meta_flag(root.get(), "disable_popup_effects");
    Control* dialog = game.dialogs().open_dialog(BATTLE_DIALOG_FIELD, std::move(root), true);
    // The session has been stored by now, but without a dialog its dialog_exists is false, so the
    // loop and the touch camera leave it alone.
    if (!dialog) return;
    s->ui.dialog = dialog->weak_ref<Control>();
    s->dialog_depth = game.dialogs().depth();
    std::weak_ptr<BattleSession> retreating = s;
    // Going back from a live battle runs the retreat instead of a plain close.
    game.dialogs().set_back_action(dialog, [retreating] {
        if (auto live = retreating.lock()) retreat_live_battle(live);
    });
    WeakRef<shell::GameHost> host_ref = game.weak_ref<shell::GameHost>();
    // Covers every way the dialog can leave the tree, so a camera change not yet flushed is
    // flushed here. The host is held weakly because it may be going down at the same time.
    dialog->tree_exiting.connect([host_ref] {
        if (shell::GameHost* g = host_ref.get()) g->audio_settings().flush_battle_camera_settings();
    });

    auto field_node = std::make_unique<FormationBattleField>();
    field_node->set_name("Field");
    field_node->set_rect({{0, 0}, DESIGN});
    FormationBattleField* field = dialog->add_child(std::move(field_node));
    s->ui.field = field->weak_ref<Control>();
    s->ui.battle_field = field->weak_ref<FormationBattleField>();
    if (ui::ui_texture("battle_bg")) {
        auto bg =
            make_battle_texture_rect("battle_bg", {0, 0}, DESIGN, StretchMode::KeepAspectCovered);
        bg->filter = TextureFilter::Linear;
        bg->set_name("Background");
        field->add_child(std::move(bg));
    } else {
        auto bg = std::make_unique<BattleBackground>();
        bg->set_name("Background");
        bg->set_rect({{0, 0}, DESIGN});
        field->add_child(std::move(bg));
    }
    for (const char* side : {"enemy", "player"}) {
        Array team = battle::side_team(run, side);
        for (size_t i = 0; i < team.size(); ++i) {
            Dict fighter = team.get_dict(static_cast<int64_t>(i));
            // The index is rewritten at each opening to match the place in the team, while a side
            // already present is kept. Both have to be in the fighters before setup receives the
            // run.
            fighter.set("index", static_cast<int64_t>(i));
            if (!fighter.has("side")) fighter.set("side", side);
        }
    }
    field->setup(game, run, show_enemy_art, show_player_art);
    Control* layer = field->formation_layer();
    s->ui.formation_layer = layer->weak_ref<Control>();
    s->ui.effects_layer = field->effects_layer()->weak_ref<Control>();
    f.formation_layer = s->ui.formation_layer;
    separate_teams(*s, *field);
    for (Control* c : field->cards("enemy")) s->ui.enemy_avatars.push_back(c->weak_ref<Control>());
    for (Control* c : field->cards("player"))
        s->ui.player_avatars.push_back(c->weak_ref<Control>());

    auto pan = std::make_unique<BattlePanLayer>();
    pan->set_name("FormationPanLayer");
    pan->set_rect({{0, 0}, DESIGN});
    // Sets the stacking of the field's layers: the pan layer at 100, the HUD at 1000 above it and
    // the start gate at 2000 over both.
    pan->set_z_index(100);
    pan->session = s;
    if (s->fixed_duel) pan->mouse_filter = MouseFilter::Ignore;  // a duel's camera stays put
    field->add_child(std::move(pan));
    auto hud_node = std::make_unique<Control>();
    hud_node->set_name("BattleHud");
    hud_node->set_rect({{0, 0}, DESIGN});
    hud_node->set_z_index(1000);
    // The HUD's root covers the whole canvas, so it must ignore the mouse, or drags between its
    // buttons would not reach the pan layer.
    hud_node->mouse_filter = MouseFilter::Ignore;
    Control* hud = field->add_child(std::move(hud_node));
    s->ui.hud_layer = hud->weak_ref<Control>();
    build_header(*s, hud);

    bool boss_bar = run.get_bool("xuhai_boss_health_bar");
    bool enemy_shield = SectBattleSystem::side_has_shield(run, "enemy");
    bool player_shield = SectBattleSystem::side_has_shield(run, "player");
    // An enemy bar is needed for a shield, a boss or a duel. The player side has no boss case, so
    // its test below has two conditions.
    if (enemy_shield || boss_bar || s->fixed_duel) {
        Control* bar =
            make_side_bar(*s, hud, "enemy", boss_bar, enemy_shield, enemy_bar_title(run));
        s->ui.enemy_bar = bar->weak_ref<Control>();
    }
    if (player_shield || s->fixed_duel) {
        std::string name = game.host().roster.state.get_string("sect_name", "我方宗门");
        // The default above serves a state without the name; this check serves a name that is
        // stored but empty.
        Control* bar = make_side_bar(*s, hud, "player", false, player_shield,
                                     name.empty() ? std::string("我方宗门") : name);
        s->ui.player_bar = bar->weak_ref<Control>();
    }
    if (!run.get_bool("hide_command_buttons")) build_commands(s, hud);
    // Brings a speed carried in by the run into range before the button's label shows it: 0.5
    // becomes 1 and 5 becomes 3.
    run.set("battle_speed", std::clamp(run.get_float("battle_speed", 1.0), 1.0, 3.0));
    if (!run.get_bool("hide_speed_button")) make_speed_button(s, hud);

    // Read before the remember callback is installed, so camera changes made while opening cannot
    // pass for a view the player had saved.
    bool camera_remembered = !game.audio_settings().multiplayer_battle_camera().empty();
    BattleCamera& camera = field->camera();
    camera.state.fixed_duel = s->fixed_duel;
    camera.state.user_adjusted = false;
    // From here on the record is not empty, which is what lets sync_zoom_state write to it.
    s->zoom_state = Dict{{"zoom", 1.0},
                         {"dragging", false},
                         {"panning", false},
                         {"pan", Dict{{"x", 0.0}, {"y", 0.0}}},
                         {"fixed_duel", s->fixed_duel},
                         {"camera_user_adjusted", !s->fixed_duel && camera_remembered}};
    std::weak_ptr<BattleSession> weak = s;
    // Runs when a camera change is to be kept: it updates the session's record, stores the view in
    // the settings unless the record comes out empty, and flushes when the caller asks for it.
    camera.remember = [weak](const CameraState& state, bool flush) {
        auto session = weak.lock();
        if (!session) return;
        sync_zoom_state(*session);
        shell::AudioSettings& settings = session->game->audio_settings();
        Dict record = remembered_camera_record(state);
        if (!record.empty()) settings.remember_battle_camera(true, state.fixed_duel, record);
        if (flush) settings.flush_battle_camera_settings();
    };
    field->apply_camera();
    if (!hide_zoom) add_formation_zoom_controls(hud, layer, camera);
    refresh_formation_battle_ui(*s);
    install_battle_layout(s);
    // Needs the layer's scale and the bars in place, so it follows the first camera and the
    // layout. The remembered view is applied after it and does not affect this correction.
    keep_enemy_under_bar(*s);
    // If the stored record cannot be restored, the condition fails and the first camera stays.
    if (!s->fixed_duel && camera_remembered &&
        restore_camera(camera.state, Value(game.audio_settings().multiplayer_battle_camera())))
        set_formation_zoom(layer, camera, camera.state.zoom);
    sync_zoom_state(*s);
    install_battle_start_gate(s);
}

void request_battle_ui_refresh(BattleSession& s) {
    Control* layer = s.ui.formation_layer.get();
    if (!layer) return;
    // The scheduler is made on the first request as a child of the formation layer, so it goes
    // away with the layer; later requests just switch it on again.
    auto* node = dynamic_cast<BattleUiRefresh*>(s.ui.refresh_scheduler.get());
    if (!node) {
        auto made = std::make_unique<BattleUiRefresh>();
        made->set_name("BattleUiRefresh");
        made->set_process_priority(1000);
        std::shared_ptr<BattleSession> shared = current_battle_session(*s.game);
        // A plain reference cannot supply the weak pointer, so it is taken from the host's current
        // session, and only if that is this very one. Otherwise the node gets an empty pointer and
        // its tick does nothing.
        made->session = shared && shared.get() == &s ? shared : std::shared_ptr<BattleSession>();
        node = layer->add_child(std::move(made));
        s.ui.refresh_scheduler = node->weak_ref<Node>();
    }
    node->set_process(true);
}

// Redraws everything that depends on the run, at once. Parts this battle was opened without, or
// that are already gone, are skipped through their weak references, so it can be called at any
// stage.
void refresh_formation_battle_ui(BattleSession& s) {
    ++s.refresh_count;
    Dict run = s.run;
    if (FormationBattleField* field = s.ui.battle_field.get()) field->refresh();
    update_side_bars(s);
    if (Label* l = s.ui.command_label.get()) l->set_text(command_label_text(run));
    // Worked out once for all the buttons, by the same rule that use_formation_battle_command
    // checks before it takes a point.
    bool can_command = battle_command_available(run);
    for (auto& w : s.ui.command_buttons)
        if (BaseButton* b = w.get()) b->set_disabled(!can_command);
    if (Label* l = s.ui.speed_label.get()) l->set_text(speed_label_text(run));
}

void install_battle_start_gate(const std::shared_ptr<BattleSession>& s) {
    Control* field = s->ui.field.get();
    if (!field) return;
    if (Node* old = field->get_node("BattleStartGate")) ui::detach_and_free_deferred(old);
    auto gate_node = std::make_unique<BattleStartGate>();
    gate_node->set_name("BattleStartGate");
    gate_node->set_rect({{0, 0}, DESIGN});
    // The gate covers the canvas and stops the mouse, so neither the pan layer nor the order
    // buttons get presses while it waits.
    gate_node->mouse_filter = MouseFilter::Stop;
    gate_node->set_z_index(2000);
    BattleStartGate* gate = field->add_child(std::move(gate_node));
    // Set before the gate can signal: start_battle_loop refuses to run and the touch camera stays
    // off while this is true.
    s->run.set("battle_waiting_for_start", true);
    s->run.set("battle_loop_started", false);
    std::weak_ptr<BattleSession> weak = s;
    WeakRef<Control> gate_ref = gate->weak_ref<Control>();
    gate->battle_start_requested.connect([weak, gate_ref] {
        auto session = weak.lock();
        // A repeated signal finds the flag already cleared and returns, so the gate cannot start a
        // second loop.
        if (!session || !session->run.get_bool("battle_waiting_for_start")) return;
        // Has to come before start_battle_loop, which returns at once while the flag is still set.
        session->run.set("battle_waiting_for_start", false);
        if (Control* g = gate_ref.get()) ui::detach_and_free_deferred(g);
        start_battle_loop(session);
    });
    Control* hud = s->ui.hud_layer.get();
    gate->play_sequence(s->ui.title_frame.get(), s->ui.title_label.get(), s->ui.enemy_bar.get(),
                        s->ui.player_bar.get());
    (void)hud;
}

// Gives the node that battle loops are spawned on, reusing the existing one and making another if
// it has been freed.
Node* battle_task_owner(shell::GameHost& game) {
    BattleViewFields& f = fields(game);
    if (Node* n = f.runner.get()) return n;
    // Outlives every dialog (a battle whose dialog vanished still ends and hands over) and
    // stops with the tree's pause, as an account lock or an advert asks.
    auto runner = std::make_unique<Node>();
    runner->set_name("BattleTaskRunner");
    runner->set_process_mode(ProcessMode::Pausable);
    runner->set_meta(shell::PERSISTENT_CANVAS_META, Value(true));  // survives root clears
    Node* n = game.add_child(std::move(runner));
    f.runner = n->weak_ref<Node>();
    return n;
}

void start_battle_loop(const std::shared_ptr<BattleSession>& s) {
    // Also guards direct callers: a battle still at its gate, or one whose dialog has been closed
    // or replaced, starts no loop.
    if (s->run.get_bool("battle_waiting_for_start") || !s->dialog_exists()) return;
    // World time is resumed for the length of the battle, except in a tournament.
    if (!s->run.get_bool("tournament")) s->game->dialogs().resume_world_time_for_activity();
    if (s->run.get_bool("use_direct_battle_loop"))
        spawn(battle_task_owner(*s->game), play_direct_battle_loop(s));
    else
        spawn(battle_task_owner(*s->game), play_formation_battle_loop(s));
}

void use_formation_battle_command(BattleSession& s, const std::string& id) {
    // A refused order changed nothing in the run, so it causes no refresh.
    if (use_formation_battle_command(s.run, id)) refresh_formation_battle_ui(s);
}

// ---- the direct duel's lunge ------------------------------------------------------------------

void play_lunge(Control* card, Vector2 towards, double speed) {
    if (!card) return;
    // From the card's rest, which anchors and layouts keep reading while it moves.
    if (!card->has_meta("battle_hit_base_position"))
        card->set_meta("battle_hit_base_position", point_record(card->get_position()));
    // Since the base is stored once and reused, a lunge that begins while the last one is still
    // moving starts its sums from the resting place and returns there, so the card does not creep.
    Vector2 from = record_point(card->get_meta("battle_hit_base_position"), card->get_position());
    Vector2 d = towards - from;
    float dist = std::sqrt(d.x * d.x + d.y * d.y);
    // Avoids dividing by a distance near zero below; a target on the card's own spot gives no
    // lunge.
    if (dist <= 0.01f) return;
    // The card covers 18 percent of the way, at most 52 units: a target 200 away gives 36, and one
    // 400 away gives 52 instead of 72.
    float reach = std::min(52.0f, 0.18f * dist);
    // Speeds below 1 count as 1. At speed 2 the way out takes 0.04 seconds instead of 0.08, and
    // the return 0.05 instead of 0.1.
    double k = 1.0 / std::max(1.0, speed);
    TweenRef t = create_tween(card);
    t->tween_property(card, "position", from + d * (reach / dist), 0.08 * k)
        .set_trans(Transition::Sine)
        .set_ease(Ease::Out);
    t->tween_property(card, "position", from, 0.1 * k)
        .set_trans(Transition::Sine)
        .set_ease(Ease::InOut);
}

}  // namespace veltmar::battle_view
