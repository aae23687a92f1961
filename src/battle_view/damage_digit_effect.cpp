/*
 * Shows the feedback of a hit: figures or a dodge badge that rise and fade over a fighter, a
 * tremble of the fighter's art and a shake of the whole field. Texts become a style and a layout
 * first, then nodes, and a tween moves them and finally frees them. Tremble and shake share one
 * map of running tweens, keyed by the control's instance id, which decides whether a new movement
 * may begin.
 */
#include "battle_view/damage_digit_effect.h"

#include <unordered_map>

#include "battle_view/damage_digit_rules.h"
#include "battle_view/formation_battle_field_rules.h"
#include "engine/tween.h"
#include "ui/covered_text.h"
#include "ui/ui_textures.h"

namespace veltmar::battle_view {

namespace {

// Prefers the hit position and falls back to the formation position when the first is missing or
// not an array.
Vector2 fighter_center(const Dict& fighter) {
    Value hit = fighter.get("formation_hit_position");
    if (hit.is_array()) return record_point(hit);
    return record_point(fighter.get("formation_position"));
}

// The weak pointers let a finished tween go: the map does not keep it alive, and lock() then gives
// null, the same as for a control not seen before.
std::unordered_map<ObjectId, std::weak_ptr<Tween>>& running_tweens() {
    static std::unordered_map<ObjectId, std::weak_ptr<Tween>> map;
    return map;
}

}  // namespace

void add_battle_float_digits(Control* parent, const std::string& sheet_key,
                             const std::vector<std::string>& glyphs, Vector2 position,
                             double scale) {
    if (!parent) return;
    TextureRef sheet = ui::ui_texture(sheet_key);
    if (!sheet) return;
    // One pen position per glyph, read by the same index below. A glyph without a region is
    // skipped while the index moves on, so the later ones keep their places.
    std::vector<double> pens = battle_float_pen_positions(sheet_key, glyphs, scale);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        GlyphRegion r = battle_float_glyph_region(sheet_key, glyphs[i]);
        if (r.empty()) continue;
        auto pic = std::make_unique<TextureRect>();
        pic->set_name("Glyph");
        pic->set_texture(sheet);
        pic->region = Rect2(static_cast<float>(r.x), static_cast<float>(r.y),
                            static_cast<float>(r.w), static_cast<float>(r.h));
        pic->ignore_texture_size = true;
        pic->filter = TextureFilter::Nearest;
        pic->mouse_filter = MouseFilter::Ignore;
        // The size stays that of the unscaled region because set_scale enlarges it. The pen
        // positions were already computed with the scale, so they must not be multiplied again.
        pic->set_size({static_cast<float>(r.w), static_cast<float>(r.h)});
        pic->set_scale({static_cast<float>(scale), static_cast<float>(scale)});
        pic->set_position({position.x + static_cast<float>(pens[i]), position.y});
        parent->add_child(std::move(pic));
    }
}

// Returns the new node, or null when the parent is missing or outside the tree. The node frees
// itself at the end of its tween, so a caller should not keep the raw pointer beyond that.
Control* show_formation_damage_float(Control* parent, const Dict& fighter, const std::string& text,
                                     bool crit) {
    if (!parent || !parent->is_inside_tree()) return nullptr;
    Vector2 c = fighter_center(fighter);
    FloatStyle style = float_style(text, crit);
    FloatLayout l = float_layout(text, crit, c);
    if (style.kind == FloatKind::Dodge) {
        auto badge = std::make_unique<TextureRect>();
        badge->set_name("BattleFloat");
        ui::mark_over_page(badge.get());  // rises off the fighter and fades
        badge->set_texture(ui::ui_texture("battle_dodge"));
        badge->ignore_texture_size = true;
        badge->mouse_filter = MouseFilter::Ignore;
        badge->set_rect(Rect2(l.rest, l.size));
        badge->set_z_index(style.z);
        // Starts invisible, as the first tween step fades it in.
        badge->modulate.a = 0.0f;
        // Ownership moves to the parent here, so the code below works through the returned pointer
        // and no longer through the badge variable.
        Control* b = parent->add_child(std::move(badge));
        TweenRef t = create_tween(b);
        t->tween_property(b, "modulate:a", 1.0f, DODGE_FADE_IN);
        // Runs beside the fade-in, so this step lasts as long as the longer of the two. The hold
        // after it is added on top.
        t->parallel().tween_interval(DODGE_STILL);
        t->tween_interval(DODGE_HOLD);
        t->tween_property(b, "position:y", l.rest.y - static_cast<float>(DODGE_END_RISE),
                          DODGE_RISE_OUT)
            .set_trans(Transition::Sine)
            .set_ease(Ease::In);
        t->parallel().tween_property(b, "modulate:a", 0.0f, DODGE_RISE_OUT);
        // The weak reference covers a badge that was removed before the callback runs: it then
        // yields null and nothing is freed twice.
        t->tween_callback([ref = b->weak_ref()] {
            if (Node* n = ref.get()) n->queue_free();
        });
        return b;
    }
    auto holder = std::make_unique<Control>("BattleFloat");
    holder->mouse_filter = MouseFilter::Ignore;
    ui::mark_over_page(holder.get());  // the hit's figure rises off the fighter and fades
    holder->set_size(l.size);
    holder->set_z_index(style.z);
    // Starts FLOAT_START_DROP below its resting place, climbs to it while fading in, holds, then
    // climbs FLOAT_END_RISE further while fading out.
    holder->set_position(l.rest + Vector2(0, static_cast<float>(FLOAT_START_DROP)));
    holder->modulate.a = 0.0f;
    if (style.kind == FloatKind::Crit) {
        auto burst = std::make_unique<TextureRect>();
        burst->set_name("CritBurst");
        burst->set_texture(ui::ui_texture("battle_crit_effect"));
        burst->ignore_texture_size = true;
        burst->mouse_filter = MouseFilter::Ignore;
        burst->set_rect(Rect2(-20, -20, 154, 100));
        holder->add_child(std::move(burst));
    }
    // The digits are children of the holder, so moving and fading the holder carries them and the
    // critical burst together.
    add_battle_float_digits(holder.get(), style.sheet_key, l.glyphs, l.digits_at, style.scale);
    Control* h = parent->add_child(std::move(holder));
    TweenRef t = create_tween(h);
    t->tween_property(h, "position:y", l.rest.y, FLOAT_RISE_IN)
        .set_trans(Transition::Sine)
        .set_ease(Ease::Out);
    // Without parallel() the fade would wait for the rise to finish. The fade-out below is paired
    // with its rise in the same way.
    t->parallel().tween_property(h, "modulate:a", 1.0f, FLOAT_RISE_IN);
    t->tween_interval(FLOAT_HOLD);
    t->tween_property(h, "position:y", l.rest.y - static_cast<float>(FLOAT_END_RISE),
                      FLOAT_RISE_OUT)
        .set_trans(Transition::Sine)
        .set_ease(Ease::In);
    t->parallel().tween_property(h, "modulate:a", 0.0f, FLOAT_RISE_OUT);
    t->tween_callback([ref = h->weak_ref()] {
        if (Node* n = ref.get()) n->queue_free();
    });
    return h;
}

void animate_battle_formation_hit(Control* art, double battle_speed) {
    if (!art || !art->is_visible_in_tree()) return;
    auto& map = running_tweens();
    if (auto old = map[art->get_instance_id()].lock())
        if (old->is_running()) return;  // a tremble is never restarted
    // Read after the check above, so the place is not taken in the middle of an earlier tremble,
    // which would shift the art a little with each hit.
    Vector2 o = art->get_position();
    TweenRef t = create_tween(art);
    double step = formation_hit_step(battle_speed);
    // Offsets are measured from o and do not add up. The art ends at o plus the last one, so the
    // list has to end in a zero offset for the art to return.
    for (Vector2 off : formation_hit_offsets())
        t->tween_property(art, "position", o + off, step)
            .set_trans(Transition::Sine)
            .set_ease(Ease::InOut);
    map[art->get_instance_id()] = t;
}

// Returns true when a shake was started. Unlike the tremble, a new shake replaces the running one.
bool trigger_battle_player_fall_shake(Dict run, Control* field, int64_t now_ms) {
    // Asked before the field is checked, so this runs even when there is no field to shake.
    if (!take_fall_shake(run, now_ms)) return false;
    if (!field || !field->is_inside_tree()) return false;
    auto& map = running_tweens();
    // Two live tweens would both write the field's position, so the old one is stopped first.
    if (auto old = map[field->get_instance_id()].lock()) old->kill();
    // The resting place is stored at the first shake and reused, because a later shake may
    // interrupt one midway. A field resting at (10, 20) and stopped at (16, 20) goes back to (10,
    // 20) before it shakes again.
    if (!field->has_meta("battle_player_fall_shake_base"))
        field->set_meta("battle_player_fall_shake_base", point_record(field->get_position()));
    Vector2 rest = record_point(field->get_meta("battle_player_fall_shake_base"));
    field->set_position(rest);
    TweenRef t = create_tween(field);
    for (Vector2 off : fall_shake_offsets())
        t->tween_property(field, "position", rest + off, 0.045).set_trans(Transition::Sine);
    // The closing step goes to the exact resting place, whatever the last offset was.
    t->tween_property(field, "position", rest, 0.055).set_trans(Transition::Sine);
    map[field->get_instance_id()] = t;
    return true;
}

}  // namespace veltmar::battle_view
