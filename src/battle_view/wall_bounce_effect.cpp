/*
 * Plays a short damped bounce on a control and brings it back to a stored resting place. The place
 * is kept as metadata on the control, while the running tween sits in a map keyed by instance id,
 * which play and reset both consult to stop an earlier bounce.
 */
#include "battle_view/wall_bounce_effect.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "ui/node_util.h"

namespace veltmar::battle_view {

namespace {

// The running bounce of each control (a tween is no record value, so it lives beside).
std::unordered_map<ObjectId, std::weak_ptr<Tween>>& running() {
    // Weak pointers keep the map from prolonging a tween's life.
    static std::unordered_map<ObjectId, std::weak_ptr<Tween>> tweens;
    return tweens;
}

Vector2 base_of(Control* c) {
    return c->get_meta(WALL_BOUNCE_BASE_META, Value(c->get_position())).as_vector2();
}

}  // namespace

void WallBounceEffect::cache_base(Control* c, bool force) {
    if (!c) return;
    // Without force the first stored place stands, so a call in the middle of a bounce does not
    // take a displaced position for the resting one.
    if (force || !c->has_meta(WALL_BOUNCE_BASE_META))
        c->set_meta(WALL_BOUNCE_BASE_META, Value(c->get_position()));
}

TweenRef WallBounceEffect::play(Control* c, Vector2 direction, float amount) {
    if (!ui::is_live(c) || !c->is_inside_tree() || !c->is_visible_in_tree()) return nullptr;
    cache_base(c);
    Vector2 rest = base_of(c);
    auto& map = running();
    if (auto it = map.find(c->get_instance_id()); it != map.end()) {
        // Two live tweens would both write the position, so the old one is stopped and the control
        // put back before the new one starts.
        if (TweenRef old = it->second.lock()) old->kill();
        map.erase(it);
    }
    c->set_position(rest);
    float len = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    Vector2 dir = len > 1e-6f ? direction * (1.0f / len) : Vector2{0, -1};
    // The default direction and amount move y by -12, +4.56, -2.4, +1.2 and 0 from rest, over 0.31
    // seconds in all.
    Vector2 impact = dir * std::max(amount, 0.0f);
    TweenRef t = create_tween(c);
    if (!t) return nullptr;
    const Transition trans[5] = {Transition::Quad, Transition::Back, Transition::Sine,
                                 Transition::Sine, Transition::Sine};
    for (int i = 0; i < 5; ++i)
        t->tween_property(c, "position", rest + impact * WALL_BOUNCE_STEPS[i].impact_factor,
                          WALL_BOUNCE_STEPS[i].seconds)
            .set_trans(trans[i])
            .set_ease(Ease::Out);
    map[c->get_instance_id()] = t;
    WeakRef<Control> ref = c->weak_ref<Control>();
    ObjectId id = c->get_instance_id();
    std::weak_ptr<Tween> self = t;
    // The tween is held weakly so that its own callback does not keep it alive. The two
    // owner_before tests mean "same tween", so an entry belonging to a later bounce is left in the
    // map.
    t->tween_callback([ref, id, self] {
        if (Control* ctl = ref.get()) ctl->set_position(base_of(ctl));
        auto& m = running();
        if (auto it = m.find(id);
            it != m.end() && !it->second.owner_before(self) && !self.owner_before(it->second))
            m.erase(it);
    });
    return t;
}

void WallBounceEffect::reset(Control* c) {
    if (!c) return;
    auto& map = running();
    if (auto it = map.find(c->get_instance_id()); it != map.end()) {
        if (TweenRef old = it->second.lock()) old->kill();
        map.erase(it);
    }
    if (c->has_meta(WALL_BOUNCE_BASE_META)) c->set_position(base_of(c));
}

}  // namespace veltmar::battle_view
