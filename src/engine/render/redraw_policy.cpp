/*
 * Decides frame by frame whether a list needs drawing: wants() compares it with what drew() last
 * recorded, so drew() must follow each drawn frame to reset the count.
 */
#include "engine/render/redraw_policy.h"

#include <utility>

namespace veltmar {

bool RedrawPolicy::wants(const DrawList& list, bool every_change) {
    if (must_) return true;
    if (list.same_as(shown_)) return false;
    if (every_change || moved_stride_ <= 1 || shows_new_texture(list)) return true;
    // With a stride of 3, two moved lists are skipped and the third is drawn; identical lists
    // returned earlier and never count.
    return ++skipped_ >= moved_stride_;
}

void RedrawPolicy::drew(DrawList list, bool lacked_pictures) {
    if (moved_stride_ > 1) {
        // Bounded: past it every texture counts as new once more.
        if (drawn_textures_.size() > (1u << 16)) drawn_textures_.clear();
        for (const DrawCommand& c : list.commands())
            if (c.texture) drawn_textures_.insert(c.texture->id());
    }
    shown_ = std::move(list);
    must_ = lacked_pictures;
    skipped_ = 0;
}

bool RedrawPolicy::shows_new_texture(const DrawList& list) const {
    for (const DrawCommand& c : list.commands())
        if (c.texture && !drawn_textures_.count(c.texture->id())) return true;
    return false;
}

}  // namespace veltmar
