#pragma once

// The additive flash where an artifact strikes: twelve quick frames for a normal strike,
// five slower ones for a critical one; the sprite frees itself when its frames end.

#include "engine/animated_sprite.h"

namespace veltmar::battle_view {

// The cached frame set of a kind, or null when no frame loads.
const SpriteFrames* hit_animation_frames(bool critical);
// Plays one flash centred on `impact` in `parent`; null without a parent or frames.
AnimatedSprite* show_formation_artifact_hit_effect(Control* parent, Vector2 impact, bool critical,
                                                   double speed = 1.0);

}  // namespace veltmar::battle_view
