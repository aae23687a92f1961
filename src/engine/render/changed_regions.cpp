/*
 * Finds the rectangles of the output that must be drawn again by comparing two frames' command
 * lists. drawn_content reduces a command to a hash, find_changes walks both lists in step and
 * marks the bounds of commands without a partner, and ChangedRegions gathers those bounds into a
 * short list of rectangles. Rectangles that lie close together are merged as they arrive, and
 * join_from repeats the merging whenever one has grown. The rectangle helpers treat the right and
 * bottom edges as outside.
 */
#include "engine/render/changed_regions.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace veltmar {

namespace {

struct ContentHash {
    uint64_t h = 0x243f6a8885a308d3ull;
    void add(uint64_t x) {
        h ^= x * 0x9e3779b97f4a7c15ull;
        // The rotation and multiplication between values make the result depend on their order, so
        // swapping two vertices changes the hash.
        h = (h << 27 | h >> 37) * 0xbf58476d1ce4e5b9ull;
    }
    void add_floats(float a, float b) {
        uint32_t ua = 0, ub = 0;
        // Bits are compared, not values: 0.0 and -0.0 hash differently, which at worst marks an
        // unchanged command as changed.
        std::memcpy(&ua, &a, 4);
        std::memcpy(&ub, &b, 4);
        add(static_cast<uint64_t>(ua) << 32 | ub);
    }
};

int64_t area_of(const Rect2i& r) {
    return r.empty() ? 0 : static_cast<int64_t>(r.w) * r.h;
}

// Pixels the union of two rectangles holds beyond theirs: small for neighbours.
int64_t union_waste(const Rect2i& a, const Rect2i& b) {
    // Negative for rectangles that overlap enough: two equal 10x10 ones give 100 - 200 = -100.
    return area_of(rect_union(a, b)) - area_of(a) - area_of(b);
}

// Neighbours closer than this many pixels' worth of waste are drawn as one rectangle: a
// rectangle costs each batch over it a draw call.
constexpr int64_t NEAR_WASTE = 48 * 48;

// Overlapping rectangles whose union would waste more stay apart: the overlap is drawn
// twice, which costs less.
bool joins(const Rect2i& a, const Rect2i& b) {
    // Two 100x100 squares side by side with a 20 pixel gap waste 22000 - 20000 = 2000 and join;
    // with a 24 pixel gap they waste 2400, over the limit of 2304, and stay apart.
    return union_waste(a, b) <= NEAR_WASTE;
}

}  // namespace

uint64_t drawn_content(const DrawList& list, size_t index, bool picture_in) {
    const DrawCommand& c = list.commands()[index];
    ContentHash h;
    h.add(static_cast<uint64_t>(c.kind) | static_cast<uint64_t>(c.blend) << 8 |
          static_cast<uint64_t>(c.filter) << 16 | static_cast<uint64_t>(c.clipped) << 24 |
          static_cast<uint64_t>(picture_in) << 25);
    h.add(c.texture ? c.texture->id() : 0);
    if (c.clipped) {
        h.add_floats(c.clip.position.x, c.clip.position.y);
        h.add_floats(c.clip.size.x, c.clip.size.y);
    }
    // The counts go in but the buffer offsets do not. Indices are relative to the command's first
    // vertex, so a command that merely moved within the buffers keeps its hash.
    h.add(static_cast<uint64_t>(c.vertex_count) << 32 | c.index_count);
    const Vertex* v = list.vertices().data() + c.vertex_offset;
    for (uint32_t k = 0; k < c.vertex_count; ++k) {
        h.add_floats(v[k].position.x, v[k].position.y);
        h.add_floats(v[k].color.r, v[k].color.g);
        h.add_floats(v[k].color.b, v[k].color.a);
        h.add_floats(v[k].uv.x, v[k].uv.y);
    }
    const uint32_t* ix = list.indices().data() + c.index_offset;
    // Two indices go into each step. Testing k + 1 rather than subtracting from the count avoids
    // unsigned wraparound at zero, and an odd last index is added below.
    for (uint32_t k = 0; k + 1 < c.index_count; k += 2)
        h.add(static_cast<uint64_t>(ix[k]) << 32 | ix[k + 1]);
    if (c.index_count % 2) h.add(ix[c.index_count - 1]);
    return h.h;
}

bool rects_intersect(const Rect2i& a, const Rect2i& b) {
    // Rectangles that only share an edge do not intersect: x 0 to 10 and x 10 to 20 have no pixel
    // in common.
    return !a.empty() && !b.empty() && a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h &&
           b.y < a.y + a.h;
}

bool rect_contains(const Rect2i& outer, const Rect2i& inner) {
    return inner.empty() ||
           (inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
            inner.y + inner.h <= outer.y + outer.h);
}

Rect2i rect_union(const Rect2i& a, const Rect2i& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

void ChangedRegions::add(Rect2i r) {
    if (r.empty()) return;
    for (size_t i = 0; i < rects_.size(); ++i) {
        if (!joins(rects_[i], r)) continue;
        rects_[i] = rect_union(rects_[i], r);
        join_from(i);
        return;
    }
    rects_.push_back(r);
    if (rects_.size() <= MAX_RECTS) return;
    // One over the limit: the cheapest pair of all is merged whatever it wastes, so the list is
    // back within MAX_RECTS afterwards.
    size_t best_a = 0, best_b = 1;
    int64_t best = std::numeric_limits<int64_t>::max();
    for (size_t a = 0; a < rects_.size(); ++a)
        for (size_t b = a + 1; b < rects_.size(); ++b)
            if (const int64_t w = union_waste(rects_[a], rects_[b]); w < best) {
                best = w;
                best_a = a;
                best_b = b;
            }
    rects_[best_a] = rect_union(rects_[best_a], rects_[best_b]);
    // best_b is greater than best_a, so erasing it leaves best_a pointing at the merged rectangle.
    rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(best_b));
    join_from(best_a);
}

void ChangedRegions::join_from(size_t at) {
    for (bool joined = true; joined;) {
        // A grown rectangle may now be near ones it was far from before, so each join restarts the
        // scan. Every join removes a rectangle, which ends the loop.
        joined = false;
        for (size_t j = 0; j < rects_.size(); ++j) {
            if (j == at || !joins(rects_[at], rects_[j])) continue;
            rects_[at] = rect_union(rects_[at], rects_[j]);
            rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(j));
            // Erasing an earlier element shifts the grown rectangle down by one place.
            if (j < at) --at;
            joined = true;
            break;
        }
    }
}

bool ChangedRegions::cuts(const Rect2i& r) const {
    for (const Rect2i& e : rects_)
        if (rects_intersect(e, r) && !rect_contains(e, r)) return true;
    return false;
}

bool ChangedRegions::take_whole(const Rect2i& r) {
    for (size_t i = 0; i < rects_.size(); ++i) {
        // A rectangle already holding `r` is passed over. After growing, this one holds it too, so
        // each round leaves fewer rectangles cutting `r` and the recursion ends.
        if (!rects_intersect(rects_[i], r) || rect_contains(rects_[i], r)) continue;
        rects_[i] = rect_union(rects_[i], r);
        join_from(i);
        // Joining moved the rectangles: look at them all again.
        take_whole(r);
        return true;
    }
    return false;
}

int64_t ChangedRegions::area() const {
    int64_t sum = 0;
    for (const Rect2i& r : rects_) sum += area_of(r);
    return sum;
}

void DrawnFrame::mark(const DrawnCommand& command, ChangedRegions& out) const {
    if (command.parts == 0) {
        out.add(command.bounds);
        return;
    }
    for (uint32_t k = 0; k < command.parts; ++k) out.add(parts[command.first_part + k]);
}

void find_changes(const DrawnFrame& before, const DrawnFrame& now, ChangedRegions& out) {
    // Greedy, in order: a command missing on one side is looked for a little further on
    // (a particle born or gone shifts the rest), else both count as changed.
    constexpr size_t LOOK_AHEAD = 32;
    const std::vector<DrawnCommand>& was = before.commands;
    const std::vector<DrawnCommand>& is = now.commands;
    auto same = [](const DrawnCommand& a, const DrawnCommand& b) {
        return a.content == b.content && a.bounds == b.bounds;
    };
    size_t i = 0, j = 0;
    while (i < was.size() && j < is.size()) {
        if (same(was[i], is[j])) {
            ++i;
            ++j;
            continue;
        }
        size_t inserted = 0, removed = 0;
        for (size_t d = 1; d <= LOOK_AHEAD && !inserted && !removed; ++d) {
            // The nearest match wins, and at equal distance an insertion is preferred. With A B C
            // before and A X B C now, B is found one place after X, so X alone is marked and the
            // walk goes on with B against B.
            if (j + d < is.size() && same(was[i], is[j + d]))
                inserted = d;
            else if (i + d < was.size() && same(was[i + d], is[j]))
                removed = d;
        }
        if (inserted) {
            for (size_t k = 0; k < inserted; ++k) now.mark(is[j + k], out);
            j += inserted;
        } else if (removed) {
            for (size_t k = 0; k < removed; ++k) before.mark(was[i + k], out);
            i += removed;
        } else {
            // No partner within reach on either side: a command changed in place marks both its
            // old and its new pixels.
            before.mark(was[i++], out);
            now.mark(is[j++], out);
        }
    }
    // Whatever is left once one list runs out has no partner; at most one of these loops does
    // anything.
    for (; i < was.size(); ++i) before.mark(was[i], out);
    for (; j < is.size(); ++j) now.mark(is[j], out);
}

}  // namespace veltmar
