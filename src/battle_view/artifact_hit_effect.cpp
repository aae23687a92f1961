/*
 * Plays the one-shot flash of a strike on a control and keeps two frame sets, normal and critical,
 * each built from image files when first asked for. The show function takes its frames from that
 * cache, dresses a sprite, counts it in the parent's metadata, hands it to the parent and only
 * then starts it. The sprite's own finished signal queues its removal, so the caller has nothing
 * to free.
 */
#include "battle_view/artifact_hit_effect.h"

#include <cstdio>
#include <optional>

#include "battle_view/artifact_hit_effect_rules.h"
#include "battle_view/formation_battle_field_rules.h"
#include "ui/ui_textures.h"

namespace veltmar::battle_view {

const SpriteFrames* hit_animation_frames(bool critical) {
    // The slots are static, so a pointer into a filled one stays good for later calls.
    static std::optional<SpriteFrames> cache[2];
    auto& slot = cache[critical ? 1 : 0];
    if (slot) return &*slot;
    FrameAnimation anim;
    anim.fps = critical ? HIT_CRITICAL_FPS : HIT_NORMAL_FPS;
    // The sprite's removal waits for the animation to finish, so it must not loop.
    anim.loop = false;
    int count = critical ? HIT_CRITICAL_FRAME_COUNT : HIT_NORMAL_FRAME_COUNT;
    const char* kind = critical ? "critical" : "normal";
    for (int i = 1; i <= count; ++i) {
        char path[128];
        std::snprintf(path, sizeof path, "美术素材/特效/hit_%s_frames/hit_%s_%02d.png", kind, kind,
                      i);
        // A frame that fails to load is skipped, which shortens the flash.
        if (TextureRef t = ui::load_ui_image(path)) anim.frames.push_back(t);
    }
    // The slot stays empty here, so the next call tries the files again.
    if (anim.frames.empty()) return nullptr;
    SpriteFrames frames;
    frames.add_animation(HIT_ANIMATION_NAME, std::move(anim));
    slot = std::move(frames);
    return &*slot;
}

AnimatedSprite* show_formation_artifact_hit_effect(Control* parent, Vector2 impact, bool critical,
                                                   double speed) {
    if (!parent) return nullptr;
    const SpriteFrames* frames = hit_animation_frames(critical);
    if (!frames) return nullptr;
    auto sprite = std::make_unique<AnimatedSprite>();
    sprite->set_name(critical ? "BattleHitEffectCritical" : "BattleHitEffectNormal");
    sprite->frames = *frames;
    sprite->centered = true;
    sprite->blend = BlendMode::Additive;
    sprite->mouse_filter = MouseFilter::Ignore;
    float scale = static_cast<float>(critical ? HIT_CRITICAL_SCALE : HIT_NORMAL_SCALE);
    sprite->set_position(impact);
    sprite->set_scale({scale, scale});
    sprite->set_z_index(HIT_EFFECT_Z);
    sprite->set_meta("battle_hit_effect_critical", critical);
    sprite->set_meta("battle_hit_effect_center", point_record(impact));
    const char* counter =
        critical ? "battle_hit_effect_critical_count" : "battle_hit_effect_normal_count";
    parent->set_meta(counter, parent->get_meta(counter, int64_t(0)).as_int() + 1);
    AnimatedSprite* s = parent->add_child(std::move(sprite));
    // The weak reference covers a sprite already freed with its parent.
    s->animation_finished.connect_bound(s->life_token(), [ref = s->weak_ref()] {
        if (Node* n = ref.get())
            if (!n->is_queued_for_deletion()) n->queue_free();
    });
    s->speed_scale = hit_effect_playback_speed(speed);
    s->play(HIT_ANIMATION_NAME);
    return s;
}

}  // namespace veltmar::battle_view
