#pragma once

// Which frames a frame loop draws. A list like the one drawn last is not drawn again (the
// surface still holds it). Of the frames where things only moved (they draw no texture a drawn
// frame has not drawn before), one in `moved_stride` is drawn; a frame with a new texture, an
// upload to pay, always is. A loop that draws every change has a stride of 1.

#include <cstdint>
#include <unordered_set>

#include "engine/render/draw_list.h"

namespace veltmar {

class RedrawPolicy {
  public:
    explicit RedrawPolicy(int moved_stride = 1) : moved_stride_(moved_stride) {}
    void set_moved_stride(int stride) { moved_stride_ = stride; }

    // Whether `list` is to be drawn; `every_change` draws it whenever it differs from the last
    // drawn one, stride or not. A list left undrawn counts toward the stride.
    bool wants(const DrawList& list, bool every_change = false);
    // `list` was drawn; with `lacked_pictures` (some were still decoding) the next list is
    // drawn whatever it holds.
    void drew(DrawList list, bool lacked_pictures);
    // The next list is drawn whatever it holds (the window was exposed or resized).
    void redraw() { must_ = true; }

  private:
    bool shows_new_texture(const DrawList& list) const;

    int moved_stride_;
    DrawList shown_;
    bool must_ = true;
    int skipped_ = 0;
    std::unordered_set<uint64_t> drawn_textures_;  // by texture id, with a stride only
};

}  // namespace veltmar
