#include "battle_view/battle_dialog.h"

#include <algorithm>
#include <cmath>

#include "battle/battle_module.h"
#include "battle/battle_template_rules.h"
#include "battle/sect_battle_system_rules.h"
#include "battle_view/battle_clock_rules.h"
#include "battle_view/battle_command_rules.h"
#include "battle_view/battle_loop.h"
#include "battle_view/battle_start_gate.h"
#include "engine/coroutine.h"
#include "engine/render/draw_list.h"
#include "engine/scene_tree.h"
#include "engine/tween.h"
#include "shell/game_host.h"
#include "shell/host.h"
#include "shell/settings_file.h"
#include "ui/dialog_stack.h"
#include "ui/node_util.h"
#include "ui/responsive_game_layout.h"
#include "ui/widget_factory.h"
#include "ui/window_layout_service.h"

namespace veltmar::battle_view {

using battle::SectBattleSystem;
using battle::SectBattleTemplate;

namespace {

constexpr Vector2 DESIGN{750.0f, 1334.0f};
constexpr Vector2 CARD_SIZE{112.0f, 140.0f};
constexpr Vector2 BAR_SIZE{410.0f, 62.0f};
constexpr float TOP_BAND_LIMIT = 214.0f;
constexpr float BOTTOM_BAND_START = 1086.0f;
constexpr float ENEMY_TOP_LIMIT = 104.0f + 62.0f + 20.0f;

const Color INK = Color::from_rgba8(0x1b, 0x16, 0x0d);
const Color PAPER = Color::from_rgba8(0xf3, 0xe7, 0xc9);
const Color JADE = Color::from_rgba8(0x4f, 0xa8, 0x8c);
const Color CINNABAR = Color::from_rgba8(0xc4, 0x4a, 0x36);
const Color GOLD = Color::from_rgba8(0xe0, 0xb8, 0x5a);

struct BattleViewFields {
    std::shared_ptr<BattleSession> session;
    WeakRef<Node> runner;
    WeakRef<Control> formation_layer;
    bool panning = false;
};

BattleViewFields& fields(shell::GameHost& game) {
    return game.host().features.fields<BattleViewFields>();
}

Color side_color(const std::string& side) {
    return side == "enemy" ? CINNABAR : JADE;
}

// The field behind everything: night sky over ink mountains, drawn in code.
class BattleBackground : public Control {
    VELTMAR_NODE_CLASS(BattleBackground)
    BattleBackground() { mouse_filter = MouseFilter::Ignore; }
    void on_draw(DrawList& list) override {
        Vector2 s = get_size();
        const int bands = 12;
        for (int i = 0; i < bands; ++i) {
            float t = static_cast<float>(i) / (bands - 1);
            Color c{0.10f + 0.06f * t, 0.11f + 0.05f * t, 0.13f + 0.02f * t, 1.0f};
            list.draw_rect({{0, s.y * i / bands}, {s.x, s.y / bands + 1}}, c);
        }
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
        ridge(s.y * 0.30f, 60, 0.7f, {0.16f, 0.18f, 0.19f, 1});
        ridge(s.y * 0.62f, 50, 2.1f, {0.13f, 0.15f, 0.15f, 1});
        ridge(s.y * 0.92f, 40, 4.0f, {0.10f, 0.11f, 0.11f, 1});
        list.draw_circle({s.x * 0.78f, s.y * 0.11f}, 46, {0.93f, 0.88f, 0.72f, 0.85f});
    }

  protected:
    BattleBackground(const BattleBackground&) = default;
};

// A formation's seal on the ground: rings and an octagon in the side's colour.
class FormationSeal : public Control {
    VELTMAR_NODE_CLASS(FormationSeal)
    FormationSeal() { mouse_filter = MouseFilter::Ignore; }
    Color tint = JADE;
    void on_draw(DrawList& list) override {
        Vector2 s = get_size();
        Vector2 c = s * 0.5f;
        float r = std::min(s.x, s.y) * 0.5f;
        list.draw_circle(c, r, tint.with_alpha(0.10f));
        list.draw_circle(c, r, tint.with_alpha(0.55f), false, 3.0f);
        list.draw_circle(c, r * 0.78f, tint.with_alpha(0.35f), false, 2.0f);
        std::vector<Vector2> oct;
        for (int i = 0; i <= 8; ++i) {
            float a = 3.14159265f * 2.0f * i / 8.0f + 0.3927f;
            oct.push_back(c + Vector2{std::cos(a), std::sin(a)} * (r * 0.62f));
        }
        list.draw_polyline(oct, tint.with_alpha(0.45f), 2.0f);
    }

  protected:
    FormationSeal(const FormationSeal&) = default;
};

// A fighter's flying sword, drawn in code.
class ArtifactSprite : public Control {
    VELTMAR_NODE_CLASS(ArtifactSprite)
    ArtifactSprite() { mouse_filter = MouseFilter::Ignore; }
    Color tint = JADE;
    void on_draw(DrawList& list) override {
        Vector2 s = get_size();
        float cx = s.x * 0.5f;
        std::vector<Vector2> blade{{cx, 0},
                                   {cx + s.x * 0.22f, s.y * 0.7f},
                                   {cx, s.y * 0.78f},
                                   {cx - s.x * 0.22f, s.y * 0.7f}};
        list.draw_colored_polygon(blade, PAPER);
        list.draw_polyline(std::vector<Vector2>{blade[0], blade[1], blade[2], blade[3], blade[0]},
                           tint, 2.0f);
        list.draw_rect({{cx - s.x * 0.4f, s.y * 0.76f}, {s.x * 0.8f, 4}}, tint);
        list.draw_rect({{cx - 2, s.y * 0.78f}, {4, s.y * 0.22f}}, GOLD);
    }

  protected:
    ArtifactSprite(const ArtifactSprite&) = default;
};

// Runs the coalesced refresh late in the frame.
class BattleUiRefresh : public Node {
  public:
    const char* class_name() const override { return "BattleUiRefresh"; }
    std::weak_ptr<BattleSession> session;
    void on_process(double) override {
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

Label* add_label(Control* parent, const std::string& name, const std::string& text, int size,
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

Control* make_card(Control* layer, const Dict& f, Vector2 centre) {
    auto card = std::make_unique<Control>();
    std::string side = f.get_string("side", "player");
    card->set_name((side == "enemy" ? "EnemyCard" : "PlayerCard") +
                   std::to_string(f.get_int("index", 0)));
    card->set_size(CARD_SIZE);
    card->set_position(centre - CARD_SIZE * 0.5f);
    card->pivot_offset = CARD_SIZE * 0.5f;
    card->mouse_filter = MouseFilter::Ignore;
    Control* c = layer->add_child(std::move(card));
    Color tint = side_color(side);
    auto body = make_panel(CARD_SIZE, Color{0.14f, 0.12f, 0.10f, 0.92f}, tint, 10);
    body->set_name("CardBody");
    c->add_child(std::move(body));
    bool boss = f.get_bool("xuhai_boss");
    std::string name = f.get_string("name", side == "enemy" ? "敌修" : "弟子");
    add_label(c, "Glyph", boss ? "兽" : name.substr(0, std::min<size_t>(name.size(), 3)), 44,
              {{0, 8}, {CARD_SIZE.x, 70}}, tint);
    add_label(c, "NameLabel", name, 18, {{4, 78}, {CARD_SIZE.x - 8, 26}});
    auto hp = std::make_unique<Control>();
    hp->set_name("RoleHpBar");
    hp->set_rect({{10, 112}, {CARD_SIZE.x - 20, 12}});
    hp->mouse_filter = MouseFilter::Ignore;
    Control* bar = c->add_child(std::move(hp));
    auto track = std::make_unique<ColorRect>(Color{0.05f, 0.05f, 0.05f, 0.9f});
    track->set_name("Track");
    track->set_size({CARD_SIZE.x - 20, 12});
    bar->add_child(std::move(track));
    auto fill = std::make_unique<ColorRect>(side == "enemy" ? CINNABAR : JADE);
    fill->set_name("Fill");
    fill->set_size({CARD_SIZE.x - 20, 12});
    bar->add_child(std::move(fill));
    auto mask = std::make_unique<ColorRect>(Color{0, 0, 0, 0.45f});
    mask->set_name("CooldownMask");
    mask->set_size({CARD_SIZE.x, 0});
    mask->mouse_filter = MouseFilter::Ignore;
    c->add_child(std::move(mask));
    c->set_meta("hit_base_position", Value(c->get_position()));
    return c;
}

// Seats inside the formation rectangle: rows of up to three, centred.
std::vector<Vector2> seat_points(Rect2 rect, size_t n, bool enemy) {
    std::vector<Vector2> out;
    if (n == 0) return out;
    if (n == 1) return {rect.center()};
    size_t per_row = n <= 4 ? 2 : 3;
    size_t rows = (n + per_row - 1) / per_row;
    for (size_t i = 0; i < n; ++i) {
        size_t row = i / per_row, col = i % per_row;
        size_t in_row = std::min(per_row, n - row * per_row);
        float x = rect.position.x + rect.size.x * (col + 0.5f) / in_row;
        float fy = (row + 0.5f) / rows;
        if (enemy) fy = 1.0f - fy;  // the front row faces the other team
        out.push_back({x, rect.position.y + rect.size.y * fy});
    }
    return out;
}

Rect2 team_bounds(const std::vector<WeakRef<Control>>& cards) {
    bool any = false;
    Rect2 r;
    for (const auto& w : cards)
        if (Control* c = w.get()) {
            r = any ? r.merge(c->get_rect()) : c->get_rect();
            any = true;
        }
    return r;
}

void move_team(BattleSession& s, const std::string& side, Vector2 offset) {
    auto& cards = side == "enemy" ? s.ui.enemy_avatars : s.ui.player_avatars;
    for (auto& w : cards)
        if (Control* c = w.get()) {
            c->set_position(c->get_position() + offset);
            c->set_meta("hit_base_position", Value(c->get_position()));
        }
    for (const Value& v : battle::side_team(s.run, side)) {
        Dict f = v.as_dict();
        Control* c = battle_card(s, side, f.get_int("index", 0));
        if (!c) continue;
        Vector2 p = c->get_position() + c->get_size() * 0.5f;
        f.set("formation_position", Dict{{"x", p.x}, {"y", p.y}});
        f.set("formation_hit_position", Dict{{"x", p.x}, {"y", p.y}});
    }
    if (Control* layer = s.ui.formation_layer.get())
        if (Control* art =
                layer->get_node_as<Control>(side == "enemy" ? "EnemyFormation" : "PlayerFormation"))
            art->set_position(art->get_position() + offset);
}

Control* make_side_bar(BattleSession& s, Control* hud, const std::string& side, bool boss,
                       bool shield, const std::string& title) {
    auto bar = std::make_unique<Control>();
    bar->set_name(side == "enemy" ? (boss ? "EnemyBossHealthHud" : "EnemyShieldHud")
                                  : "PlayerShieldHud");
    bar->set_rect({{170, side == "enemy" ? 104.0f : 1236.0f}, BAR_SIZE});
    bar->mouse_filter = MouseFilter::Ignore;
    Control* b = hud->add_child(std::move(bar));
    b->set_meta("bar_side", Value(side));
    b->set_meta("bar_boss", Value(boss));
    auto frame = make_panel({150, 40}, Color{0.12f, 0.10f, 0.08f, 0.95f}, side_color(side), 8);
    frame->set_name("NameFrame");
    frame->set_position({0, 11});
    b->add_child(std::move(frame));
    add_label(b, "NameLabel", title, 24, {{4, 11}, {142, 40}});
    if (!shield && !boss) return b;  // a duel's bar without a shield: the name only
    auto track = std::make_unique<ColorRect>(Color{0.05f, 0.05f, 0.05f, 0.85f});
    track->set_name("Track");
    track->set_rect({{160, 18}, {BAR_SIZE.x - 164, 26}});
    b->add_child(std::move(track));
    auto fill = std::make_unique<ColorRect>(boss ? CINNABAR : (side == "enemy" ? GOLD : JADE));
    fill->set_name("Fill");
    fill->set_rect({{160, 18}, {BAR_SIZE.x - 164, 26}});
    b->add_child(std::move(fill));
    add_label(b, "ValueLabel", "", 18, {{160, 18}, {BAR_SIZE.x - 164, 26}});
    (void)s;
    return b;
}

void update_bar(BattleSession& s, Control* bar) {
    if (!bar) return;
    std::string side = bar->get_meta("bar_side", Value("player")).str();
    bool boss = bar->get_meta("bar_boss", Value(false)).as_bool();
    int64_t current = 0, maximum = 1;
    if (boss) {
        for (const Value& v : battle::side_team(s.run, side)) {
            Dict f = v.as_dict();
            current += battle::fighter_alive(f) ? std::max<int64_t>(0, f.get_int("hp", 0)) : 0;
            maximum += std::max<int64_t>(0, f.get_int("max_hp", 1));
        }
        maximum = std::max<int64_t>(1, maximum - 1);
    } else if (SectBattleSystem::side_has_shield(s.run, side)) {
        current = SectBattleSystem::side_shield_current(s.run, side);
        maximum = SectBattleSystem::side_shield_capacity(s.run, side);
    }
    auto* fill = bar->get_node_as<ColorRect>("Fill");
    auto* track = bar->get_node_as<ColorRect>("Track");
    if (fill && track) {
        float ratio =
            std::clamp(static_cast<float>(current) / static_cast<float>(maximum), 0.0f, 1.0f);
        fill->set_size({track->get_size().x * ratio, track->get_size().y});
    }
    if (auto* value = bar->get_node_as<Label>("ValueLabel"))
        value->set_text(std::to_string(current) + "/" + std::to_string(maximum));
}

void build_header(BattleSession& s, Control* hud) {
    auto frame = make_panel({450, 62}, Color{0.95f, 0.90f, 0.78f, 0.96f}, GOLD, 12);
    frame->set_name("TitleFrame");
    frame->set_position({150, 20});
    Control* f = hud->add_child(std::move(frame));
    s.ui.title_frame = f->weak_ref<Control>();
    std::string text = battle_header_text(s.run);
    Label* title = add_label(hud, "TitleLabel", text, 36, {{164, 20}, {422, 62}}, INK);
    title->add_theme_color_override("font_outline_color", Color::from_html(TITLE_NAME_OUTLINE));
    title->add_theme_constant_override("outline_size", 1);
    Label* probe = title;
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
    Button* b = hud->add_child(std::move(button));
    Label* label =
        add_label(b, "SpeedLabel", speed_label_text(s->run), 30, {{0, 0}, {83, 81}}, GOLD);
    s->ui.speed_label = label->weak_ref<Label>();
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

void build_commands(const std::shared_ptr<BattleSession>& s, Control* hud) {
    Label* label = add_label(hud, "CommandLabel", command_label_text(s->run), 26,
                             {{36, 1164}, {150, 34}}, GOLD, HAlign::Left);
    s->ui.command_label = label->weak_ref<Label>();
    struct CommandButton {
        const char* id;
        const char* text;
        float x;
    } commands[] = {{"strong", "强攻", 66}, {"shield", "护阵", 281}, {"rescue", "救援", 496}};
    std::weak_ptr<BattleSession> weak = s;
    for (const CommandButton& command : commands) {
        auto button = ui::make_primary_button(command.text, {188, 98});
        button->set_name(std::string("Command_") + command.id);
        button->set_position({command.x, 1216});
        BaseButton* b = hud->add_child(std::move(button));
        std::string id = command.id;
        b->pressed.connect([weak, id] {
            if (auto session = weak.lock()) use_formation_battle_command(*session, id);
        });
        s->ui.command_buttons.push_back(b->weak_ref<BaseButton>());
    }
}

void install_battle_layout(const std::shared_ptr<BattleSession>& s) {
    Control* field = s->ui.field.get();
    Control* hud = s->ui.hud_layer.get();
    auto* service = ui::WindowLayoutService::of(s->game->get_tree());
    if (!field || !hud || !service) return;
    ui::responsive_game_layout::install_battle(service, field, hud, s->zoom_state,
                                               [weak = std::weak_ptr<BattleSession>(s)] {
                                                   if (auto session = weak.lock())
                                                       request_battle_ui_refresh(*session);
                                               });
}

}  // namespace

bool BattleSession::dialog_exists() const {
    if (superseded) return false;
    Control* d = ui.dialog.get();
    return d && d->is_inside_tree() && !ui::meta_flag(d, "dialog_pause_released");
}

std::shared_ptr<BattleSession> current_battle_session(shell::GameHost& game) {
    return fields(game).session;
}

Control* battle_dialog(shell::GameHost& game) {
    auto s = fields(game).session;
    return s && s->dialog_exists() ? s->ui.dialog.get() : nullptr;
}

void clear_battle_view_state(shell::GameHost& game) {
    BattleViewFields& f = fields(game);
    f.formation_layer.reset();
    f.panning = false;
    if (f.session) f.session->zoom_state = Dict();
}

Control* battle_card(BattleSession& s, const std::string& side, int64_t index) {
    auto& cards = side == "enemy" ? s.ui.enemy_avatars : s.ui.player_avatars;
    if (index < 0 || index >= static_cast<int64_t>(cards.size())) return nullptr;
    return cards[static_cast<size_t>(index)].get();
}

Vector2 battle_card_anchor(BattleSession& s, const Dict& f) {
    if (Control* c = battle_card(s, f.get_string("side", "player"), f.get_int("index", 0)))
        return c->get_position() + c->get_size() * 0.5f;
    Dict p = f.get_dict("formation_hit_position");
    return {static_cast<float>(p.get_float("x", 375.0)),
            static_cast<float>(p.get_float("y", 667.0))};
}

void open_team_battle_dialog(shell::GameHost& game, Dict run) {
    SectBattleTemplate::apply_to_run(run);
    auto s = std::make_shared<BattleSession>();
    s->game = &game;
    s->run = run;
    Array players = battle::side_team(run, "player"), enemies = battle::side_team(run, "enemy");
    s->fixed_duel = players.size() == 1 && enemies.size() == 1;
    initialize_battle_speed(run, game.audio_settings().get_default_battle_speed());
    bool xunyuan = run.get_bool("xunyuan_battle");
    bool hide_formations = run.get_bool("hide_formations");
    bool show_player_art = !hide_formations && run.get_bool("player_uses_formation", !xunyuan);
    bool show_enemy_art = !hide_formations && !run.get_bool("hide_enemy_formation") &&
                          run.get_bool("enemy_uses_formation", !xunyuan);

    BattleViewFields& f = fields(game);
    if (f.session) {
        f.session->superseded = true;
        if (Control* old = f.session->ui.dialog.get()) game.dialogs().close_dialog_node(old);
    }
    f.session = s;

    auto root = std::make_unique<Control>();
    root->set_name(BATTLE_DIALOG_NAME);
    root->set_rect({{0, 0}, DESIGN});
    ui::set_meta_flag(root.get(), "disable_popup_effects");
    Control* dialog = game.dialogs().open_dialog(BATTLE_DIALOG_FIELD, std::move(root), true);
    if (!dialog) return;
    s->ui.dialog = dialog->weak_ref<Control>();
    WeakRef<shell::GameHost> host_ref = game.weak_ref<shell::GameHost>();
    dialog->tree_exiting.connect([host_ref] {
        if (shell::GameHost* g = host_ref.get()) g->audio_settings().flush_battle_camera_settings();
    });

    auto field_node = std::make_unique<Control>();
    field_node->set_name("Field");
    field_node->set_rect({{0, 0}, DESIGN});
    Control* field = dialog->add_child(std::move(field_node));
    s->ui.field = field->weak_ref<Control>();
    auto bg = std::make_unique<BattleBackground>();
    bg->set_name("Background");
    bg->set_rect({{0, 0}, DESIGN});
    field->add_child(std::move(bg));

    auto layer_node = std::make_unique<Control>();
    layer_node->set_name("FormationLayer");
    layer_node->set_rect({{0, 0}, DESIGN});
    layer_node->set_z_index(10);
    layer_node->mouse_filter = MouseFilter::Ignore;
    Control* layer = field->add_child(std::move(layer_node));
    s->ui.formation_layer = layer->weak_ref<Control>();
    f.formation_layer = s->ui.formation_layer;
    Rect2 enemy_rect = SectBattleTemplate::enemy_formation_rect(run);
    Rect2 player_rect = SectBattleTemplate::player_formation_rect(run);
    layer->pivot_offset = player_rect.center();
    auto add_seal = [&](const char* name, Rect2 rect, Color tint) {
        auto seal = std::make_unique<FormationSeal>();
        seal->set_name(name);
        seal->set_rect(rect);
        seal->tint = tint;
        layer->add_child(std::move(seal));
    };
    if (show_enemy_art) add_seal("EnemyFormation", enemy_rect, CINNABAR);
    if (show_player_art) add_seal("PlayerFormation", player_rect, JADE);

    auto place = [&](const Array& team, Rect2 rect, bool enemy) {
        auto seats = seat_points(rect, team.size(), enemy);
        for (size_t i = 0; i < team.size(); ++i) {
            Dict fighter = team.get_dict(static_cast<int64_t>(i));
            fighter.set("index", static_cast<int64_t>(i));
            if (!fighter.has("side")) fighter.set("side", enemy ? "enemy" : "player");
            Control* card = make_card(layer, fighter, seats[i]);
            (enemy ? s->ui.enemy_avatars : s->ui.player_avatars)
                .push_back(card->weak_ref<Control>());
            Vector2 p = seats[i];
            fighter.set("formation_position", Dict{{"x", p.x}, {"y", p.y}});
            fighter.set("formation_hit_position", Dict{{"x", p.x}, {"y", p.y}});
        }
    };
    place(enemies, enemy_rect, true);
    place(players, player_rect, false);

    if (!s->ui.enemy_avatars.empty() && !s->ui.player_avatars.empty()) {
        Rect2 e = team_bounds(s->ui.enemy_avatars), p = team_bounds(s->ui.player_avatars);
        float shift =
            team_separation_shift(e.end().y, p.position.y, run.get_bool("xuhai_boss_health_bar"));
        // Never up into the header: the enemy cards stay clear below the enemy bar.
        shift = std::min(shift, std::max(0.0f, e.position.y - ENEMY_TOP_LIMIT));
        if (shift > 0.0f) move_team(*s, "enemy", {0, -shift});
    }
    if (run.get_bool("hide_enemy_role_hp_bars"))
        for (auto& w : s->ui.enemy_avatars)
            if (Control* c = w.get())
                if (Control* bar = c->get_node_as<Control>("RoleHpBar")) bar->hide();

    auto effects = std::make_unique<Control>();
    effects->set_name("BattleEffects");
    effects->set_rect({{0, 0}, DESIGN});
    effects->set_z_index(30);
    effects->mouse_filter = MouseFilter::Ignore;
    s->ui.effects_layer = layer->add_child(std::move(effects))->weak_ref<Control>();
    auto pan = std::make_unique<Control>();
    pan->set_name("FormationPanLayer");
    pan->set_rect({{0, 0}, DESIGN});
    pan->set_z_index(100);
    pan->mouse_filter = MouseFilter::Ignore;
    field->add_child(std::move(pan));
    auto hud_node = std::make_unique<Control>();
    hud_node->set_name("BattleHud");
    hud_node->set_rect({{0, 0}, DESIGN});
    hud_node->set_z_index(1000);
    hud_node->mouse_filter = MouseFilter::Ignore;
    Control* hud = field->add_child(std::move(hud_node));
    s->ui.hud_layer = hud->weak_ref<Control>();
    build_header(*s, hud);

    bool boss_bar = run.get_bool("xuhai_boss_health_bar");
    bool enemy_shield = SectBattleSystem::side_has_shield(run, "enemy");
    bool player_shield = SectBattleSystem::side_has_shield(run, "player");
    if (enemy_shield || boss_bar || s->fixed_duel) {
        Control* bar =
            make_side_bar(*s, hud, "enemy", boss_bar, enemy_shield, enemy_bar_title(run));
        s->ui.enemy_bar = bar->weak_ref<Control>();
    }
    if (player_shield || s->fixed_duel) {
        std::string name = game.host().roster.state.get_string("sect_name", "我方宗门");
        Control* bar = make_side_bar(*s, hud, "player", false, player_shield,
                                     name.empty() ? std::string("我方宗门") : name);
        s->ui.player_bar = bar->weak_ref<Control>();
    }
    if (!run.get_bool("hide_command_buttons")) build_commands(s, hud);
    run.set("battle_speed", std::clamp(run.get_float("battle_speed", 1.0), 1.0, 3.0));
    if (!run.get_bool("hide_speed_button")) make_speed_button(s, hud);

    bool camera_remembered = !game.audio_settings().multiplayer_battle_camera().empty();
    s->zoom_state = Dict{{"zoom", 1.0},
                         {"dragging", false},
                         {"panning", false},
                         {"pan", Dict{{"x", 0.0}, {"y", 0.0}}},
                         {"fixed_duel", s->fixed_duel},
                         {"camera_user_adjusted", !s->fixed_duel && camera_remembered}};
    refresh_formation_battle_ui(*s);
    install_battle_layout(s);
    install_battle_start_gate(s);
}

void request_battle_ui_refresh(BattleSession& s) {
    Control* layer = s.ui.formation_layer.get();
    if (!layer) return;
    auto* node = dynamic_cast<BattleUiRefresh*>(s.ui.refresh_scheduler.get());
    if (!node) {
        auto made = std::make_unique<BattleUiRefresh>();
        made->set_name("BattleUiRefresh");
        made->set_process_priority(1000);
        std::shared_ptr<BattleSession> shared = current_battle_session(*s.game);
        made->session = shared && shared.get() == &s ? shared : std::shared_ptr<BattleSession>();
        node = layer->add_child(std::move(made));
        s.ui.refresh_scheduler = node->weak_ref<Node>();
    }
    node->set_process(true);
}

void refresh_formation_battle_ui(BattleSession& s) {
    ++s.refresh_count;
    Dict run = s.run;
    if (Control* layer = s.ui.formation_layer.get())
        for (const char* side : {"enemy", "player"})
            if (Control* art = layer->get_node_as<Control>(
                    std::string(side) == "enemy" ? "EnemyFormation" : "PlayerFormation")) {
                bool spent = SectBattleSystem::side_has_shield(run, side) &&
                             SectBattleSystem::side_shield_current(run, side) <= 0;
                art->modulate.a = spent ? 0.5f : 1.0f;
            }
    update_bar(s, s.ui.enemy_bar.get());
    update_bar(s, s.ui.player_bar.get());
    double clock = run.get_float("battle_clock", 0.0);
    int64_t fallen = 0;
    for (const char* side : {"enemy", "player"}) {
        Array team = battle::side_team(run, side);
        for (size_t i = 0; i < team.size(); ++i) {
            Dict fighter = team.get_dict(static_cast<int64_t>(i));
            Control* card = battle_card(s, side, static_cast<int64_t>(i));
            bool alive = battle::fighter_alive(fighter);
            if (!alive && std::string(side) == "player") ++fallen;
            if (!card) continue;
            set_battle_card_defeated(card, !alive);
            if (auto* fill = card->get_node_as<ColorRect>("RoleHpBar/Fill")) {
                float ratio = alive ? static_cast<float>(battle::fighter_hp_ratio(fighter)) : 0.0f;
                fill->set_size({(CARD_SIZE.x - 20) * std::clamp(ratio, 0.0f, 1.0f), 12});
            }
            if (auto* mask = card->get_node_as<ColorRect>("CooldownMask")) {
                double start = fighter.get_float("artifact_cooldown_start_time", -1.0);
                double duration = fighter.get_float("artifact_cooldown_duration", 0.0);
                float left = 0.0f;
                if (alive && start >= 0.0 && duration > 0.0)
                    left =
                        static_cast<float>(std::clamp(1.0 - (clock - start) / duration, 0.0, 1.0));
                mask->set_position({0, CARD_SIZE.y * (1.0f - left)});
                mask->set_size({CARD_SIZE.x, CARD_SIZE.y * left});
            }
        }
    }
    if (fallen > s.player_fallen_seen)
        if (Control* field = s.ui.field.get()) {
            TweenRef t = create_tween(field);
            for (float dx : {9.0f, -7.0f, 4.0f, 0.0f})
                t->tween_property(field, "position", Vector2{dx, 0}, 0.04);
        }
    s.player_fallen_seen = fallen;
    if (Label* l = s.ui.command_label.get()) l->set_text(command_label_text(run));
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
    gate_node->mouse_filter = MouseFilter::Stop;
    gate_node->set_z_index(2000);
    BattleStartGate* gate = field->add_child(std::move(gate_node));
    s->run.set("battle_waiting_for_start", true);
    s->run.set("battle_loop_started", false);
    std::weak_ptr<BattleSession> weak = s;
    WeakRef<Control> gate_ref = gate->weak_ref<Control>();
    gate->battle_start_requested.connect([weak, gate_ref] {
        auto session = weak.lock();
        if (!session || !session->run.get_bool("battle_waiting_for_start")) return;
        session->run.set("battle_waiting_for_start", false);
        if (Control* g = gate_ref.get()) ui::detach_and_free_deferred(g);
        start_battle_loop(session);
    });
    Control* hud = s->ui.hud_layer.get();
    gate->play_sequence(s->ui.title_frame.get(), s->ui.title_label.get(), s->ui.enemy_bar.get(),
                        s->ui.player_bar.get());
    (void)hud;
}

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
    if (s->run.get_bool("battle_waiting_for_start") || !s->dialog_exists()) return;
    if (!s->run.get_bool("tournament")) s->game->dialogs().resume_world_time_for_activity();
    if (s->run.get_bool("use_direct_battle_loop"))
        spawn(battle_task_owner(*s->game), play_direct_battle_loop(s));
    else
        spawn(battle_task_owner(*s->game), play_formation_battle_loop(s));
}

void use_formation_battle_command(BattleSession& s, const std::string& id) {
    if (use_formation_battle_command(s.run, id)) refresh_formation_battle_ui(s);
}

// ---- feedback ------------------------------------------------------------------------------

void show_battle_float(BattleSession& s, Vector2 point, const std::string& text, FloatKind kind) {
    Control* effects = s.ui.effects_layer.get();
    if (!effects || text.empty()) return;
    Color colour = kind == FloatKind::Heal       ? Color::from_rgba8(0x8c, 0xe0, 0x9a)
                   : kind == FloatKind::Critical ? GOLD
                                                 : PAPER;
    int size = kind == FloatKind::Critical ? 40 : 30;
    Label* label =
        add_label(effects, "DamageFloat", text, size, {point - Vector2{80, 30}, {160, 44}}, colour);
    label->add_theme_constant_override("outline_size", 4);
    TweenRef t = create_tween(label);
    t->set_parallel(true);
    t->tween_property(label, "position", label->get_position() + Vector2{0, -64}, 0.8)
        .set_trans(Transition::Quad)
        .set_ease(Ease::Out);
    t->tween_property(label, "modulate:a", 0.0f, 0.8).set_delay(0.35);
    WeakRef<Control> ref = label->weak_ref<Control>();
    t->chain().tween_callback([ref] {
        if (Control* c = ref.get()) c->queue_free();
    });
}

void play_battle_card_hit(BattleSession& s, Control* card) {
    if (!card) return;
    Vector2 base = card->get_meta("hit_base_position", Value(card->get_position())).as_vector2();
    double k = 1.0 / SectBattleSystem::speed_scale(s.run);  // hit reactions shorten with speed
    TweenRef t = create_tween(card);
    t->tween_property(card, "position", base + Vector2{7, 0}, 0.04 * k);
    t->tween_property(card, "position", base + Vector2{-6, 0}, 0.05 * k);
    t->tween_property(card, "position", base, 0.05 * k);
}

void set_battle_card_defeated(Control* card, bool defeated) {
    if (!card) return;
    card->modulate = defeated ? Color{0.45f, 0.45f, 0.45f, 0.75f} : Color{1, 1, 1, 1};
}

Control* make_battle_artifact(BattleSession& s, const Dict& fighter, Vector2 point) {
    Control* effects = s.ui.effects_layer.get();
    if (!effects) return nullptr;
    auto a = std::make_unique<ArtifactSprite>();
    a->set_name("Artifact");
    a->set_size({26, 60});
    a->pivot_offset = {13, 30};
    a->tint = side_color(fighter.get_string("side", "player"));
    a->set_position(point - Vector2{13, 30});
    return effects->add_child(std::move(a));
}

void play_lunge(Control* card, Vector2 towards, double speed) {
    if (!card) return;
    Vector2 from = card->get_position();
    Vector2 d = towards - from;
    float dist = std::sqrt(d.x * d.x + d.y * d.y);
    if (dist <= 0.01f) return;
    float reach = std::min(52.0f, 0.18f * dist);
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
