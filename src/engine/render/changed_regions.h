#pragma once

// Where a frame differs from the one before it, for a backend that keeps its last frame's
// pixels and draws again only there. Each drawn command is kept as a hash of what decides
// its pixels and the output pixels it can touch; the commands of two frames are matched in
// order, and a command found in only one of them marks its pixels changed. A pixel outside
// every changed one is covered by the same commands, in the same order, in both frames.

#include <cstdint>
#include <vector>

#include "engine/render/draw_list.h"
#include "engine/render/texture.h"

namespace veltmar {

bool rects_intersect(const Rect2i& a, const Rect2i& b);
bool rect_contains(const Rect2i& outer, const Rect2i& inner);
Rect2i rect_union(const Rect2i& a, const Rect2i& b);

// A few rectangles that hold every changed pixel. A rectangle near another joins it (the
// union wastes little); past MAX_RECTS the two whose union adds least become one.
class ChangedRegions {
  public:
    static constexpr size_t MAX_RECTS = 64;

    void clear() { rects_.clear(); }
    void add(Rect2i r);
    // Some rectangle cuts `r` (meets it without holding it whole).
    bool cuts(const Rect2i& r) const;
    // Every rectangle that cuts `r` grows to hold it whole; true when one grew.
    bool take_whole(const Rect2i& r);
    const std::vector<Rect2i>& rects() const { return rects_; }
    // The rectangles' areas summed (an overlap counts twice: it is drawn twice).
    int64_t area() const;
    // Lets go of the rectangles `gone` picks.
    template <class Pick>
    void drop_if(Pick&& gone) {
        std::erase_if(rects_, gone);
    }

  private:
    void join_from(size_t at);
    std::vector<Rect2i> rects_;
};

struct DrawnCommand {
    uint64_t content = 0;
    Rect2i bounds;  // output pixels; empty when it touches none
    // A large command of many pieces (a particle system's quads) also keeps each piece's
    // bounds, parts[first_part, first_part + parts) of its frame: a change marks only those.
    uint32_t first_part = 0;
    uint32_t parts = 0;
};

// The commands a frame drew, in order, and the pieces of those drawn in parts.
struct DrawnFrame {
    std::vector<DrawnCommand> commands;
    std::vector<Rect2i> parts;

    void clear() {
        commands.clear();
        parts.clear();
    }
    // Marks the command's pixels (its parts', when it has them) changed.
    void mark(const DrawnCommand& command, ChangedRegions& out) const;
};

// Everything of command `index` that decides its pixels: kind, blend, filter, texture,
// whether the texture's pixels are in (`picture_in`: a window leaves out a picture still
// decoding), clip, vertices and indices.
uint64_t drawn_content(const DrawList& list, size_t index, bool picture_in);

// Marks in `out` every command drawn `before` or `now` but not in both, the commands
// matched in order by content.
void find_changes(const DrawnFrame& before, const DrawnFrame& now, ChangedRegions& out);

}  // namespace veltmar
