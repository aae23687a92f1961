/*
 * Builds and runs the battle's field: formation art, fighter cards and an effects layer, all under
 * one formation layer that the camera moves and zooms. setup comes first, since it creates that
 * layer, seats the fighters and makes the cards that later calls look up. Card lists run parallel
 * to the run's team arrays, and refresh copies the fighters' state from the run onto the cards.
 * Strikes go through play_hit for feedback and through the artifact coroutines for flight, which
 * hold weak references because nodes may be freed while they wait. The remaining helpers build
 * textures, labels and buttons and fill the HUD bars.
 */
#include "battle_view/formation_battle_field.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "battle/sect_battle_system_rules.h"
#include "battle_view/artifact_hit_effect.h"
#include "battle_view/battle_avatar_card.h"
#include "battle_view/battle_bar.h"
#include "battle_view/damage_digit_effect.h"
#include "battle_view/damage_digit_rules.h"
#include "engine/layout.h"
#include "engine/scene_tree.h"
#include "ui/role_card_placement.h"
#include "ui/role_card_scene.h"
#include "ui/ui_texture_catalog.h"
#include "ui/ui_textures.h"

namespace veltmar::battle_view {

namespace {

// Keyed by tier. Inserting into a std::map leaves existing entries in place, so references handed
// out for one tier survive the loading of another.
std::map<int, std::vector<FormationSlotEntry>>& slot_cache() {
    static std::map<int, std::vector<FormationSlotEntry>> cache;
    return cache;
}

// A size counts only when both sides are positive; the current size is tried first, then the
// custom minimum, then the fallback.
Vector2 positive_size(const Control* c, Vector2 fallback) {
    Vector2 s = c->get_size();
    if (s.x > 0 && s.y > 0) return s;
    s = c->custom_minimum_size();
    if (s.x > 0 && s.y > 0) return s;
    return fallback;
}

// Reads a tier's seats out of the layout scene. A missing scene, tier node or slot layer each
// falls back to the built-in entries, so the caller gets seats from one source or the other, never
// a mixture.
std::vector<FormationSlotEntry> read_slot_entries(int tier) {
    LayoutResult made = instance_layout(FORMATION_CONFIG_SCENE);
    if (!made.ok || !made.root) return builtin_slot_entries();
    char path[96];
    // The tier is padded to two digits: tier 3 looks up Formation03.
    std::snprintf(path, sizeof path, "PopupDialog/FormationBoard/FormationLayouts/Formation%02d",
                  tier);
    auto* layout = made.root->get_node_as<Control>(path);
    if (!layout) return builtin_slot_entries();
    // `art` is the rectangle the seats are measured against. It starts as the whole layout, and
    // the art picture narrows it to the area the texture covers, or to the picture's own rectangle
    // when no texture is set.
    Rect2 art({0, 0}, positive_size(layout, CONFIG_LAYOUT_FALLBACK_SIZE));
    if (auto* pic = layout->get_node_as<TextureRect>("FormationArt")) {
        if (pic->texture) {
            Rect2 drawn = ui::texture_rect_draw_rect(pic, pic->texture->size());
            // The draw rectangle is relative to the picture, whereas the seats below are in the
            // layout's space, so it has to be shifted before the two are compared.
            drawn.position += pic->get_position();
            if (drawn.has_area()) art = drawn;
        } else {
            art = Rect2(pic->get_position(), positive_size(pic, art.size));
        }
    }
    auto* slots = layout->get_node_as<Control>("SlotLayer");
    if (!slots) return builtin_slot_entries();
    std::vector<ConfigSeat> seats;
    for (const auto& child : slots->children()) {
        auto* seat = child->as_control();
        const std::string& name = child->get_name();
        if (!seat || name.rfind("FormationSlot", 0) != 0) continue;
        // 13 is the length of "FormationSlot", so "FormationSlot7" leaves "7".
        std::string number = name.substr(13);
        // The six-digit limit keeps std::stoi within int range, and the digit test keeps it from
        // throwing; a seat that fails either is still passed on, numbered -1.
        bool numeric = !number.empty() && number.size() <= 6 &&
                       number.find_first_not_of("0123456789") == std::string::npos;
        int n = numeric ? std::stoi(number) : -1;
        Vector2 marker_pos, marker_size;
        // The marker's centre is the seat point. Without a marker the seat's own size is used and
        // its centre stands in.
        if (auto* marker = seat->get_node_as<Control>("EmptyRole")) {
            marker_pos = marker->get_position();
            marker_size = positive_size(marker, {100, 100});
        } else {
            marker_size = positive_size(seat, {100, 100});
        }
        // Positions add up from layer to seat to marker: a layer at (10, 20), a seat at (100, 50)
        // and a marker at (0, 0) sized 100 by 100 give the centre (160, 120).
        seats.push_back(
            {n, slots->get_position() + seat->get_position() + marker_pos + marker_size * 0.5f,
             marker_size});
    }
    return slot_entries_from_seats(std::move(seats), art);
}

Vector2 art_size(const std::string& key) {
    TextureRef t = ui::ui_texture(key);
    return t ? t->size() : Vector2();
}

// Any side other than "enemy" means the player's, the same reading as the side tests elsewhere in
// the class.
Array team(const Dict& run, const std::string& side) {
    return run.get_array(side == "enemy" ? "enemy_team" : "player_team");
}

}  // namespace

// Out-of-range tiers are clamped before the lookup, so 12 shares the entry of 8 and 0 that of 1.
// The scene is read once per tier, and the returned reference holds until the cache is reset.
const std::vector<FormationSlotEntry>& formation_config_slot_entries(int tier) {
    tier = std::clamp(tier, 1, 8);
    auto& cache = slot_cache();
    auto it = cache.find(tier);
    if (it == cache.end()) it = cache.emplace(tier, read_slot_entries(tier)).first;
    return it->second;
}

// Ends the life of every reference formation_config_slot_entries has returned; fetch the entries
// again afterwards.
void reset_formation_slot_cache() {
    slot_cache().clear();
}

FormationBattleField::FormationBattleField() {
    set_name("FormationBattleField");
    set_rect(Rect2(0, 0, 750, 1334));
    mouse_filter = MouseFilter::Ignore;
}

// Needs formation_layer_, so setup calls it after adding the layer. The node name matters:
// formation_art finds the picture by it.
Control* FormationBattleField::add_art(const std::string& name, const std::string& key,
                                       Rect2 rect) {
    auto art = make_battle_formation_texture_rect(key, rect);
    art->set_name(name);
    return formation_layer_->add_child(std::move(art));
}

// The order matters: the layer must exist before art and cards are added to it, seats must be
// assigned before add_cards reads them, and the camera and refresh come last because they act on
// the finished nodes.
void FormationBattleField::setup(ui::SettlementHost& host, Dict run, bool show_enemy_art,
                                 bool show_player_art) {
    run_ = run;
    layout_ = battle_formation_layout(run, art_size(battle_formation_texture_key("enemy", run)),
                                      art_size(battle_formation_texture_key("player", run)));
    auto layer = std::make_unique<Control>("FormationLayer");
    layer->set_rect(Rect2(0, 0, 750, 1334));
    layer->mouse_filter = MouseFilter::Ignore;
    layer->set_z_index(10);
    // Zoom is centred on the player's formation; pinch reads this same pivot when it solves for
    // the pan.
    layer->set_pivot_offset(layout_.player_rect.center());
    formation_layer_ = add_child(std::move(layer))->weak_ref<Control>();
    if (show_enemy_art) add_art("EnemyFormation", layout_.enemy_key, layout_.enemy_rect);
    if (show_player_art) add_art("PlayerFormation", layout_.player_key, layout_.player_rect);
    for (const std::string side : {"enemy", "player"}) {
        Rect2 art = side == "enemy" ? layout_.enemy_rect : layout_.player_rect;
        int tier = battle_formation_tier_for_side(side, run);
        // Writes the formation_position that add_cards reads for each fighter, so it must run for
        // a side before that side's cards are made.
        assign_formation_positions(run, side, art, formation_config_slot_entries(tier));
    }
    add_cards(host, "enemy");
    add_cards(host, "player");
    auto effects = std::make_unique<Control>("BattleEffects");
    effects->set_rect(Rect2(0, 0, 750, 1334));
    effects->mouse_filter = MouseFilter::Ignore;
    effects->set_z_index(30);
    // The effects sit inside the formation layer, so they pan and zoom with the cards, and their z
    // index of 30 is relative to that layer.
    effects_layer_ = formation_layer_->add_child(std::move(effects))->weak_ref<Control>();
    // One fighter against one locks the view: pan_by and pinch return at once while this is set.
    camera_.state.fixed_duel = team(run, "player").size() == 1 && team(run, "enemy").size() == 1;
    apply_camera();
    refresh();
}

// Makes one card per fighter in team order. refresh and the index fallback of card_for_fighter
// depend on that order.
void FormationBattleField::add_cards(ui::SettlementHost& host, const std::string& side) {
    Array fighters = team(run_, side);
    auto& list = side == "enemy" ? enemy_cards_ : player_cards_;
    list.clear();
    Vector2 main_size = ui::main_role_template_base_size();
    for (size_t i = 0; i < fighters.size(); ++i) {
        Dict f = fighters.get_dict(static_cast<int64_t>(i));
        auto card = make_formation_avatar_card(host, f, i == 0, side == "enemy", main_size);
        Vector2 anchor = formation_avatar_visible_anchor(card.get());
        card->set_meta("avatar_anchor", point_record(anchor));
        Vector2 seat = record_point(f.get("formation_position"));
        // Puts the card's visible anchor, not its corner, on the seat: seat (300, 500) with anchor
        // (60, 80) places the card at (240, 420). The hit position stored next is position plus
        // anchor, which is the seat again.
        card->set_position(seat - anchor);
        f.set("formation_hit_position", point_record(card->get_position() + anchor));
        card->set_meta("fighter_id", f.get_string("id", ""));
        // A seat alone on its side has no neighbour for its grown words to run into.
        card->set_meta("battle_lone_seat", fighters.size() == 1);
        if (side == "enemy" && run_.get_bool("hide_enemy_role_hp_bars", false))
            if (auto* bar = card->get_node_as<Control>("RoleHpBar")) bar->hide();
        list.push_back(formation_layer_->add_child(std::move(card))->weak_ref<Control>());
    }
}

Control* FormationBattleField::formation_art(const std::string& side) const {
    Control* layer = formation_layer_.get();
    if (!layer) return nullptr;
    return layer->get_node_as<Control>(side == "enemy" ? "EnemyFormation" : "PlayerFormation");
}

// A freed card stays in the result as null, which keeps the indices in step with the team; callers
// must test each entry.
std::vector<Control*> FormationBattleField::cards(const std::string& side) const {
    std::vector<Control*> out;
    for (const auto& c : side == "enemy" ? enemy_cards_ : player_cards_) out.push_back(c.get());
    return out;
}

// Tries the id first and the fighter's index second, so a fighter without an id, or whose id
// matches no live card, can still be found by place. The result is null if the index is out of
// range or that card is gone.
Control* FormationBattleField::card_for_fighter(const Dict& fighter) const {
    const auto& list =
        fighter.get_string("side", "player") == "enemy" ? enemy_cards_ : player_cards_;
    std::string id = fighter.get_string("id", "");
    if (!id.empty())
        for (const auto& c : list)
            if (Control* card = c.get())
                if (card->get_meta("fighter_id", "").as_string() == id) return card;
    int64_t index = fighter.get_int("index", -1);
    if (index >= 0 && index < static_cast<int64_t>(list.size())) return list[index].get();
    return nullptr;
}

namespace {

// Merges the cards' rectangles in the layer's space; `measure` returns one relative to its card.
// With no live card the result is a default rectangle.
template <typename Cards, typename Measure>
Rect2 side_bounds(const Cards& cards, Measure measure) {
    Rect2 out;
    bool any = false;
    for (const auto& ref : cards) {
        Control* card = ref.get();
        if (!card) continue;
        Rect2 r = measure(card);
        // A card with a stored battle_hit_base_position is measured there, not at its present
        // position, so the bounds do not follow a displacement from that base.
        r.position +=
            record_point(card->get_meta("battle_hit_base_position"), card->get_position());
        // The first rectangle replaces the default one; merging it instead would pull the origin
        // into the bounds.
        out = any ? out.merge(r) : r;
        any = true;
    }
    return out;
}

}  // namespace

Rect2 FormationBattleField::side_visible_bounds(const std::string& side) const {
    return side_bounds(side == "enemy" ? enemy_cards_ : player_cards_,
                       formation_avatar_visible_rect);
}

Rect2 FormationBattleField::side_bounds_with_words(const std::string& side) const {
    return side_bounds(side == "enemy" ? enemy_cards_ : player_cards_,
                       formation_avatar_rect_with_words);
}

// Shifts everything that records where a side stands: cards, stored base positions, the fighters'
// points in the run and the art. Leaving one out would separate what is drawn from what later
// calls read.
void FormationBattleField::move_side(const std::string& side, Vector2 offset) {
    for (const auto& ref : side == "enemy" ? enemy_cards_ : player_cards_) {
        Control* card = ref.get();
        if (!card) continue;
        card->set_position(card->get_position() + offset);
        // The stored base has to move by the same offset, because side_bounds prefers it over the
        // card's position.
        if (card->has_meta("battle_hit_base_position"))
            card->set_meta(
                "battle_hit_base_position",
                point_record(record_point(card->get_meta("battle_hit_base_position")) + offset));
    }
    for (const Value& v : team(run_, side)) {
        Dict f = v.as_dict();
        for (const char* key : {"formation_position", "formation_hit_position"})
            if (f.has(key)) f.set(key, point_record(record_point(f.get(key)) + offset));
    }
    if (Control* art = formation_art(side)) art->set_position(art->get_position() + offset);
}

Vec2d FormationBattleField::anchor_of(const Dict& fighter) const {
    return Vec2d(battle_card_anchor_in_layer(card_for_fighter(fighter), effects_layer_.get()));
}

// Keeps the run's speed between 1 and 3: a stored 0.5 plays as 1 and a stored 5 as 3.
double FormationBattleField::battle_speed() const {
    return std::clamp(run_.get_float("battle_speed", 1.0), 1.0, 3.0);
}

// Brings art and cards in line with the run and can be called at any time after setup. Only its
// fall detection depends on the previous call, through the battle_was_alive mark on each card.
void FormationBattleField::refresh() {
    using battle::SectBattleSystem;
    for (const std::string side : {"player", "enemy"}) {
        if (Control* art = formation_art(side)) {
            // A side that has no shield keeps its art opaque; half transparency is for a shield
            // that exists and has run down to zero.
            bool broken = SectBattleSystem::side_has_shield(run_, side) &&
                          SectBattleSystem::side_shield_current(run_, side) <= 0;
            art->modulate.a = broken ? 0.5f : 1.0f;
        }
    }
    bool player_fell = false;
    for (const std::string side : {"player", "enemy"}) {
        Array fighters = team(run_, side);
        const auto& list = side == "enemy" ? enemy_cards_ : player_cards_;
        for (size_t i = 0; i < list.size() && i < fighters.size(); ++i) {
            Control* card = list[i].get();
            if (!card) continue;
            Dict f = fighters.get_dict(static_cast<int64_t>(i));
            bool alive = f.get_bool("alive", true);
            // The default is the present state, so the first refresh marks a fighter who is
            // already down without reporting a fall.
            bool was = card->get_meta("battle_was_alive", alive).as_bool();
            // Several falls in one refresh set the same flag and so ask for one shake; enemy falls
            // ask for none.
            if (was && !alive && side == "player") player_fell = true;
            card->set_meta("battle_was_alive", alive);
            set_battle_role_card_defeated(card, !alive);
            update_formation_avatar_hp_bar(card, f);
            keep_battle_card_text_readable(card);
            update_formation_avatar_artifact_cooldown_mask(card, f, run_);
        }
    }
    // The cooldown runs on the tree's time, as the battle does, not on the wall's.
    if (player_fell && get_tree())
        trigger_battle_player_fall_shake(
            run_, this, static_cast<int64_t>(std::llround(get_tree()->elapsed_time() * 1000.0)));
}

// The state is settled before the feedback: the defeated look and refresh come first, then the
// card reaction, the art's tremble, the artifact effect and the number. A fatal hit on a player's
// fighter may therefore also start the field's shake, from inside refresh.
void FormationBattleField::play_hit(const Dict& target, bool crit, const std::string& text,
                                    double speed) {
    Control* card = card_for_fighter(target);
    if (card && !target.get_bool("alive", true)) set_battle_role_card_defeated(card, true);
    refresh();
    animate_formation_avatar_hit(card, speed, crit);
    animate_battle_formation_hit(formation_art(target.get_string("side", "player")), speed);
    show_formation_artifact_hit_effect(effects_layer_.get(), anchor_of(target).to_vector2(), crit,
                                       speed);
    show_float(target, text, crit);
}

Control* FormationBattleField::show_float(const Dict& fighter, const std::string& text, bool crit) {
    return show_formation_damage_float(effects_layer_.get(), fighter, text, crit);
}

// Creates the owner's artifact at the owner's anchor and gives it to the effects layer, which owns
// it from then on; the returned pointer is borrowed. Returns null when the layer is gone.
BattleArtifact* FormationBattleField::launch_artifact(const Dict& owner) {
    Control* layer = effects_layer_.get();
    if (!layer) return nullptr;
    auto artifact = create_artifact(owner);
    artifact->run = run_;
    artifact->artifact_speed_scale = std::max(1.0, owner.get_float("artifact_speed_scale", 1.0));
    // Must be set before update_pose below, which takes its position from the body.
    artifact->body.center = anchor_of(owner);
    BattleArtifact* a = layer->add_child(std::move(artifact));
    attach_trail(a, layer, owner.get_string("side", "player"));
    a->update_pose(a->body.center, a->body.forward, 1.0);
    return a;
}

// Flies to the target and reports whether the body registered a hit. The first strike uses
// animate_move, later ones animate_reacquire. The Dict and the weak reference are taken by value,
// so they live in the coroutine's frame across the waits.
Task<bool> FormationBattleField::fly_strike(WeakRef<BattleArtifact> ref, Dict target, bool first,
                                            double lane_offset) {
    BattleArtifact* a = ref.get();
    if (!a) co_return false;
    a->target_card = card_for_fighter(target) ? card_for_fighter(target)->weak_ref<Control>()
                                              : WeakRef<Control>();
    a->target_layer = effects_layer_;
    Vec2d to = anchor_of(target);
    a->body.hit_center = to;
    // The battle's speed and the artifact's own multiply: speed 2 with a scale of 1.5 flies at 3.
    double speed = battle_speed() * a->artifact_speed_scale;
    if (first)
        co_await animate_move(ref, a->body.center, to, speed, false, lane_offset);
    else
        co_await animate_reacquire(ref, a->body.center, to, speed, lane_offset);
    // Looked up again because the artifact may have been freed during the flight; the earlier
    // pointer must not be used after the wait. A lost artifact counts as no hit.
    a = ref.get();
    co_return a && a->body.last_hit;
}

Task<void> FormationBattleField::roam_between(WeakRef<BattleArtifact> ref, Dict target,
                                              double duration, double lane_offset) {
    BattleArtifact* a = ref.get();
    if (!a) co_return;
    co_await animate_roam(ref, a->body.center, anchor_of(target), battle_speed(),
                          a->artifact_speed_scale, duration, lane_offset);
}

// Flies back to the owner and then fades the artifact out. A cancelled artifact skips the flight
// but still fades.
Task<void> FormationBattleField::return_home(WeakRef<BattleArtifact> ref, Dict owner) {
    BattleArtifact* a = ref.get();
    if (!a) co_return;
    if (!a->cancelled()) {
        // Spreads returning artifacts by the owner's index around the middle seat: index 0 gives
        // 16, index 4 gives 0 and index 8 gives -16.
        double lane = -(static_cast<double>(owner.get_int("index", 0)) - 4.0) * 4.0;
        co_await animate_return_home(ref, a->body.center, anchor_of(owner),
                                     battle_speed() * a->artifact_speed_scale, lane);
    }
    // The reference is tested again after the flight. The fade is spawned on the parent, not
    // awaited, so this coroutine finishes while the fade runs on.
    if (ref.get()) spawn(ref.get()->get_parent(), fade_and_free(ref, battle_speed()));
}

void FormationBattleField::apply_camera() {
    apply_formation_layer_transform(formation_layer_.get(), camera_.state);
}

void FormationBattleField::pan_by(Vector2 delta) {
    if (camera_.state.fixed_duel) return;
    camera_.state.pan = camera_.state.pan + Vec2d(delta);
    // Records that the view was moved by hand before the state goes to the `remember` callback, so
    // the callback receives the flag with the new pan.
    camera_.state.user_adjusted = true;
    apply_camera();
    if (camera_.remember) camera_.remember(camera_.state, false);
}

// Zooms around the fingers by finding the layer point under them, then choosing the pan that puts
// it back there. With pivot y 900, pan 0, zoom 1 and fingers at y 400, a doubling the clamp allows
// needs pan y 400 + 900 - 800 = 500. The `!(factor > 0)` test turns away zero, negative and NaN
// factors alike.
void FormationBattleField::pinch(double factor, Vector2 center) {
    Control* layer = formation_layer_.get();
    if (!layer || camera_.state.fixed_duel || !(factor > 0)) return;
    // Keep the layer point under the fingers where it is.
    Vec2d pivot(layer->pivot_offset);
    Vec2d c(center);
    Vec2d before =
        (c - camera_.state.pan - pivot * (1.0 - camera_.state.zoom)) * (1.0 / camera_.state.zoom);
    camera_.state.user_adjusted = true;
    // Clamped before the pan is solved; a pan worked out for an unclamped zoom would make the view
    // slide once the limit is reached.
    double zoom = clamp_zoom(camera_.state.zoom * factor);
    camera_.state.pan = c - pivot * (1.0 - zoom) - before * zoom;
    set_formation_zoom(layer, camera_, zoom);
    if (camera_.remember) camera_.remember(camera_.state, false);
}

std::unique_ptr<TextureRect> make_battle_texture_rect(const std::string& key, Vector2 position,
                                                      Vector2 size, StretchMode stretch) {
    auto pic = std::make_unique<TextureRect>();
    pic->set_texture(ui::ui_texture(key));
    pic->ignore_texture_size = true;
    pic->stretch_mode = stretch;
    pic->filter = TextureFilter::Nearest;
    pic->mouse_filter = MouseFilter::Ignore;
    pic->set_rect(Rect2(position, size));
    return pic;
}

// Same picture as make_battle_texture_rect, with linear filtering in place of nearest.
std::unique_ptr<TextureRect> make_battle_formation_texture_rect(const std::string& key,
                                                                Rect2 rect) {
    auto pic = make_battle_texture_rect(key, rect.position, rect.size);
    pic->filter = TextureFilter::Linear;
    return pic;
}

// One texture serves the normal, hover and pressed states, so the button does not change its look
// under the pointer; it is scaled to `size` whatever its own dimensions.
std::unique_ptr<TextureButton> make_battle_texture_button(const std::string& key, Vector2 position,
                                                          Vector2 size) {
    auto b = std::make_unique<TextureButton>();
    TextureRef t = ui::ui_texture(key);
    b->texture_normal = b->texture_hover = b->texture_pressed = t;
    b->ignore_texture_size = true;
    b->stretch_mode = StretchMode::Scale;
    b->focus_mode = FocusMode::None;
    b->set_rect(Rect2(position, size));
    return b;
}

// Returns null without a parent. Otherwise the parent owns the label and the pointer is borrowed.
// Text wider than `size` is clipped, not wrapped or spilled over its neighbours.
Label* add_battle_label(Control* parent, const std::string& text, Vector2 position, Vector2 size,
                        int font_size, Color colour, Color outline, int outline_size,
                        HAlign align) {
    if (!parent) return nullptr;
    auto label = std::make_unique<Label>(text);
    label->set_rect(Rect2(position, size));
    label->horizontal_alignment = align;
    label->vertical_alignment = VAlign::Center;
    label->clip_text = true;
    label->mouse_filter = MouseFilter::Ignore;
    label->add_theme_font_override("font", ui::ui_font());
    label->add_theme_font_size_override("font_size", font_size);
    label->add_theme_color_override("font_color", colour);
    label->add_theme_color_override("font_outline_color", outline);
    label->add_theme_constant_override("outline_size", outline_size);
    return parent->add_child(std::move(label));
}

Vector2 battle_texture_original_size(const std::string& key, Vector2 fallback) {
    // A key the catalogue lacks draws the stand-in panel: its size is not the key's.
    const bool known = key == ui::UI_TEXTURE_FALLBACK_KEY ||
                       ui::ui_texture_path(key) != ui::ui_texture_path(ui::UI_TEXTURE_FALLBACK_KEY);
    TextureRef t = known ? ui::ui_texture(key) : nullptr;
    return t ? t->size() : fallback;
}

// Descends through controls; a child that is not a control is skipped along with everything below
// it.
void disable_control_mouse_recursive(Control* control) {
    if (!control) return;
    control->mouse_filter = MouseFilter::Ignore;
    for (const auto& child : control->children())
        if (auto* c = child->as_control()) disable_control_mouse_recursive(c);
}

// The player's bar shows the shield in every case. With xuhai_boss_health_bar set, the enemy's bar
// shows the first enemy's health in place of the shield.
void refresh_battle_hud_bars(const Dict& run, Control* player_bar, Control* enemy_bar) {
    using battle::SectBattleSystem;
    update_battle_shield_bar(player_bar, SectBattleSystem::side_shield_current(run, "player"),
                             SectBattleSystem::side_shield_capacity(run, "player"));
    if (run.get_bool("xuhai_boss_health_bar", false)) {
        Dict boss = run.get_array("enemy_team").get_dict(0);
        // Health below zero shows as 0 and the maximum is at least 1, so hp -50 of max 0 is passed
        // as 0 of 1 and the bar never gets a zero capacity.
        update_battle_shield_bar(enemy_bar, std::max<int64_t>(0, boss.get_int("hp", 0)),
                                 std::max<int64_t>(1, boss.get_int("max_hp", 1)));
    } else {
        update_battle_shield_bar(enemy_bar, SectBattleSystem::side_shield_current(run, "enemy"),
                                 SectBattleSystem::side_shield_capacity(run, "enemy"));
    }
}

}  // namespace veltmar::battle_view
