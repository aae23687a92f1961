// The kept frame: a software backend draws again only where the list changed, leaving
// out what an opaque picture over it hides.

#include "engine/render/sdl_backend.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace veltmar {

// Draws the list whole or, on a software backend that draws changes only, patches the pixels of
// the last frame. group_batches must come first: note_drawn fills in the bounds of the batches it
// made, and draw_changes needs both those bounds and the notes in drawing_. When draw_changes
// returns false it has not drawn any region yet, so the whole frame can follow from a cleared
// target.
void SdlBackend::draw_frame(const DrawList& list) {
    const bool keeps = software_ && draws_changes_only_;
    const size_t first = keeps ? first_shown(list) : 0;
    group_batches(list, first);
    stats_.covered_commands = static_cast<int>(first);
    bool drawn = false;
    if (keeps) {
        note_drawn(list, first);
        // Kept pixels can be patched only if they were made under the same conditions: another
        // clear colour, scale, offset or output size would leave old pixels wrong outside the
        // changed rectangles.
        const bool same_frame =
            kept_frame_ && kept_switches_ == switch_changes_ && kept_clear_ == frame_clear_ &&
            kept_mapping_.scale == mapping_.scale && kept_mapping_.offset == mapping_.offset &&
            kept_mapping_.output_size == mapping_.output_size;
        if (same_frame) drawn = draw_changes(list);
    }
    if (!drawn) {
        clear_all();
        // A batch that meets no pixel of its clip is passed over: 200 cards on the map
        // left mostly outside the window cost a whole frame 7 ms of SDL's clipping.
        for (const Batch& b : batches_)
            if (!keeps || !b.bounds.empty()) draw_batch(list, b.from, b.to, nullptr);
    }
    // A frame drawn without keeping takes no notes, so the next one that keeps must be drawn whole
    // instead of being compared with older notes.
    kept_frame_ = keeps;
    if (!keeps) return;
    stats_.pictures_pending = std::max(stats_.pictures_pending, pictures_missing_);
    // This frame's notes become those the next frame is compared with; the older ones are cleared
    // and refilled by the next note_drawn.
    std::swap(drawn_, drawing_);
    kept_switches_ = switch_changes_;
    kept_clear_ = frame_clear_;
    kept_mapping_ = mapping_;
    // Copies of what was not drawn (covered, or outside the changes) are kept alive too:
    // a dialog closed over the main screen would otherwise stretch its cards again.
    if (frame_count_ % 60 == 0) keep_copies(list);
}

// Finds the topmost command that hides everything before it, so that drawing can start there; 0
// means that nothing can be left out. The cheap tests on the command and its canvas position come
// before the layout and the pixel test. A candidate that fails is passed over and the search goes
// on further down.
size_t SdlBackend::first_shown(const DrawList& list) {
    if (!opaque_unblended_) return 0;
    const auto& cmds = list.commands();
    const SDL_Rect view = clip_of(DrawCommand{});
    const Rect2 canvas{{0, 0}, mapping_.canvas_size};
    for (size_t i = cmds.size(); i-- > 0;) {
        const DrawCommand& c = cmds[i];
        if (c.kind != DrawCommandKind::Texture || !c.texture || c.blend != BlendMode::Normal ||
            c.vertex_count != 4 || c.index_count != 6)
            continue;
        const Vertex* v = list.vertices().data() + c.vertex_offset;
        // Vertices 0 and 2 are taken as the top left and bottom right corners. This is a first
        // sieve in canvas units; the test on dst below settles the cover in output pixels.
        if (!(v[0].position.x <= canvas.position.x && v[0].position.y <= canvas.position.y &&
              v[2].position.x >= canvas.end().x && v[2].position.y >= canvas.end().y))
            continue;
        // A picture still decoding hides nothing yet, so what lies under it must be drawn, unless
        // the backend waits for pictures.
        if (!waits_for_pictures_ && !c.texture->ready()) continue;
        const SDL_Rect clip = clip_of(c);
        if (clip.x != view.x || clip.y != view.y || clip.w != view.w || clip.h != view.h) continue;
        lay_out_batch(list, i, i + 1);
        SDL_Rect dst;
        if (!quad_place(dst) || sdl_vertices_.front().color.a != 255 || dst.x > view.x ||
            dst.y > view.y || dst.x + dst.w < view.x + view.w || dst.y + dst.h < view.y + view.h)
            continue;
        if (software_ && large(*c.texture)) {
            // Drawn from its stretched copy, never uploaded whole.
            bool qualifies = false;
            const Stretched* copy = large_copy_kept(c.texture, clip, c, qualifies);
            if (qualifies) {
                if (copy && copy->opaque) return i;
                // Where the stretched copy is what gets drawn, its opacity decides alone; falling
                // through would judge by the upload of the whole picture instead.
                continue;
            }
        }
        const Upload* up = known(c.texture);
        if (!up->failed && up->opaque) return i;
    }
    return 0;
}

// Records for each command from `first` on a content value and the output rectangle it can touch,
// which the next frame is compared with. Entries are shifted by `first`: with first = 5, command 7
// is entry 2 in drawing_.commands and batch_of_. It also gives each batch the union of its
// commands' bounds, already cut to the batch's clip.
void SdlBackend::note_drawn(const DrawList& list, size_t first) {
    const auto& cmds = list.commands();
    const auto& verts = list.vertices();
    const auto& idx = list.indices();
    drawing_.clear();
    pictures_missing_ = 0;
    drawing_.commands.resize(cmds.size() - first);
    batch_of_.resize(cmds.size() - first);
    for (size_t b = 0; b < batches_.size(); ++b) {
        Batch& batch = batches_[b];
        const SDL_Rect clip = clip_of(cmds[batch.from]);
        const Rect2i area{clip.x, clip.y, clip.w, clip.h};
        batch.bounds = {};
        for (size_t c = batch.from; c < batch.to; ++c) {
            const DrawCommand& cmd = cmds[c];
            DrawnCommand& d = drawing_.commands[c - first];
            const bool picture_in = !cmd.texture || waits_for_pictures_ || cmd.texture->ready();
            // Left out or not drawn again, a picture still decoding asks for another
            // frame once it is in.
            if (!picture_in) ++pictures_missing_;
            d.content = drawn_content(list, c, picture_in);
            PixelBox box;
            for (uint32_t k = 0; k < cmd.vertex_count; ++k)
                box.add(mapping_.canvas_to_output(verts[cmd.vertex_offset + k].position));
            d.bounds = box.in(area);
            batch.bounds = rect_union(batch.bounds, d.bounds);
            batch_of_[c - first] = static_cast<uint32_t>(b);
            // A large mesh (a particle system) in pieces: runs of triangles each sharing
            // a side with the one before, as SDL pairs them into quads.
            static constexpr int64_t PIECES_FROM = 64 * 64;
            // Such a command keeps parts at 0 and is later treated as one piece. A mesh of 12
            // indices over 100 x 40 pixels (4000) stays whole; over 100 x 41 (4100, past 4096) it
            // is split.
            if (cmd.index_count <= 6 || static_cast<int64_t>(d.bounds.w) * d.bounds.h < PIECES_FROM)
                continue;
            d.first_part = static_cast<uint32_t>(drawing_.parts.size());
            const uint32_t* ix = idx.data() + cmd.index_offset;
            const Vertex* v = verts.data() + cmd.vertex_offset;
            PixelBox piece;
            for (uint32_t t = 0; t + 2 < cmd.index_count; t += 3) {
                // A triangle with no side in common with the one before closes the current piece.
                // Two separate quads, 12 indices, thus give two pieces: the second is closed only
                // by the push after the loop.
                if (t > 0 && !shares_side(ix + t - 3, ix + t)) {
                    drawing_.parts.push_back(piece.in(area));
                    piece = {};
                }
                for (int k = 0; k < 3; ++k)
                    piece.add(mapping_.canvas_to_output(v[ix[t + k]].position));
            }
            drawing_.parts.push_back(piece.in(area));
            d.parts = static_cast<uint32_t>(drawing_.parts.size()) - d.first_part;
        }
    }
}

// Redraws only the changed rectangles, in four steps: find them, drop those hidden by unchanged
// pictures, grow them where a cut would alter the pixels, then fill each from the bottom up.
// Returns false when the changes cover too much for this to pay, and the caller then draws the
// whole frame.
bool SdlBackend::draw_changes(const DrawList& list) {
    changed_.clear();
    find_changes(drawn_, drawing_, changed_);
    drop_hidden_changes(list);
    const SDL_Rect view = clip_of(DrawCommand{});
    const int64_t whole = static_cast<int64_t>(view.w) * view.h;
    // More than three fifths of the view counts as most of it: of 1000000 pixels, 600000 are still
    // patched and 600001 are not. The products stay in whole numbers.
    auto most = [&] { return changed_.area() * 5 > whole * 3; };
    if (most()) return false;
    // SDL stretches a scaled copy from the part of it a clip leaves: a change that cuts
    // one takes it whole, so that it is drawn as in a whole frame.
    exact_.assign(batches_.size(), -1);
    // Runs until nothing grows, because a rectangle enlarged for one picture may now cut another
    // that was clear of it before.
    for (bool grew = !changed_.rects().empty(); grew;) {
        grew = false;
        for (size_t c = 0; c < drawing_.commands.size(); ++c) {
            const DrawnCommand& d = drawing_.commands[c];
            if (d.bounds.empty() || !changed_.cuts(d.bounds)) continue;
            const uint32_t b = batch_of_[c];
            // exact_ holds -1 for not asked yet, then 0 or 1. The answer is kept per batch because
            // finding it lays the batch out, and the passes may ask for the same batch many times.
            if (exact_[b] < 0) exact_[b] = cuts_exactly(list, batches_[b]) ? 1 : 0;
            if (exact_[b]) continue;
            if (d.parts == 0) {
                if (changed_.take_whole(d.bounds)) grew = true;
                continue;
            }
            for (uint32_t k = 0; k < d.parts; ++k) {
                const Rect2i& piece = drawing_.parts[d.first_part + k];
                // Only the pieces that are cut are taken, so that a change beside a few particles
                // does not pull in the bounds of the whole mesh.
                if (changed_.cuts(piece) && changed_.take_whole(piece)) grew = true;
            }
        }
        if (most()) return false;
    }
    // Below the first change each rectangle starts from the kept layer's pixels.
    const size_t under = changed_.rects().empty() ? 0 : under_layer(list);
    for (const Rect2i& r : changed_.rects()) {
        const SDL_Rect region{r.x, r.y, r.w, r.h};
        // What an opaque picture or fill over the whole rectangle hides is left out.
        size_t from = batches_.size();
        // Goes from the top batch down and stops just above the highest one that hides the
        // rectangle, or at `under`, below which the kept layer stands in for the batches.
        while (from > under && !(rect_contains(batches_[from - 1].bounds, r) &&
                                 hides_under(list, batches_[from - 1], region)))
            --from;
        if (from == under && under > 0) {
            SDL_RenderSetClipRect(renderer_, &region);
            SDL_RenderCopy(renderer_, under_.texture, &region, &region);
            ++stats_.under_layer_regions;
        } else if (from == 0) {
            SDL_RenderSetClipRect(renderer_, &region);
            // Without blending the clear colour replaces the old pixels; blended, a translucent
            // one would let the last frame show through.
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(renderer_, byte(frame_clear_.r), byte(frame_clear_.g),
                                   byte(frame_clear_.b), byte(frame_clear_.a));
            SDL_RenderFillRect(renderer_, &region);
        } else {
            // The loop stopped one past the hiding batch, which itself must be drawn. If batch 6
            // hides the rectangle, `from` is 7 here and becomes 6, and batches 0 to 5 are counted
            // as left out.
            --from;
            stats_.hidden_in_regions += static_cast<int>(from);
        }
        for (size_t b = from; b < batches_.size(); ++b)
            if (rects_intersect(batches_[b].bounds, r))
                draw_batch(list, batches_[b].from, batches_[b].to, &region);
    }
    stats_.regions = static_cast<int>(changed_.rects().size());
    stats_.region_pixels = changed_.area();
    return true;
}

// Drops changed rectangles that lie wholly under an opaque picture which is itself the same as in
// the last frame: the kept pixels there already show that picture. Dropping them before the area
// is measured also keeps hidden changes from forcing a whole draw.
void SdlBackend::drop_hidden_changes(const DrawList& list) {
    if (changed_.rects().empty()) return;
    // note_drawn left out the covered commands, so the difference in length gives back its
    // `first`.
    const size_t first = list.commands().size() - drawing_.commands.size();
    size_t tail = 0;
    const size_t common = std::min(drawn_.commands.size(), drawing_.commands.size());
    // Compared from the top down, since the lists may differ in length. With 10 commands before,
    // 12 now and the top 3 alike, tail is 3 and the unchanged run starts at entry 9.
    while (tail < common) {
        const DrawnCommand& was = drawn_.commands[drawn_.commands.size() - 1 - tail];
        const DrawnCommand& is = drawing_.commands[drawing_.commands.size() - 1 - tail];
        if (was.content != is.content || !(was.bounds == is.bounds)) break;
        ++tail;
    }
    const size_t still_from = drawing_.commands.size() - tail;
    size_t lowest = batches_.size();
    while (lowest > 0 && batches_[lowest - 1].from - first >= still_from) --lowest;
    // No batch lies wholly inside the unchanged run, so none can vouch for the kept pixels.
    if (lowest == batches_.size()) return;
    changed_.drop_if([&](const Rect2i& r) {
        const SDL_Rect region{r.x, r.y, r.w, r.h};
        for (size_t b = batches_.size(); b-- > lowest;)
            if (rect_contains(batches_[b].bounds, r) && hides_under(list, batches_[b], region)) {
                ++stats_.hidden_changes;
                return true;
            }
        return false;
    });
}

// One command must cover the region by itself; two that each cover half of it do not count, which
// can only cost some extra drawing.
bool SdlBackend::hides_under(const DrawList& list, const Batch& b, const SDL_Rect& region) {
    const Rect2i r{region.x, region.y, region.w, region.h};
    const size_t first = list.commands().size() - drawing_.commands.size();
    for (size_t c = b.to; c-- > b.from;)
        if (rect_contains(drawing_.commands[c - first].bounds, r) && command_hides(list, c, region))
            return true;
    return false;
}

// Answers true only when the command is shown to paint each pixel of the region opaquely; whatever
// cannot be proved gives false, and the region is then drawn from further below. It overwrites
// sdl_vertices_ and sdl_indices_ through lay_out_batch, so a caller must not rely on an earlier
// layout after it.
bool SdlBackend::command_hides(const DrawList& list, size_t index, const SDL_Rect& region) {
    const DrawCommand& c = list.commands()[index];
    if (c.blend != BlendMode::Normal || c.vertex_count != 4 || c.index_count != 6 ||
        c.kind == DrawCommandKind::Text)
        return false;
    if (c.texture && !c.texture->ready()) return false;
    const SDL_Rect clip = clip_of(c);
    SDL_Rect inside;
    // The region must lie wholly inside the clip, or part of it would not be painted at all.
    if (!SDL_IntersectRect(&clip, &region, &inside) || !SDL_RectEquals(&inside, &region))
        return false;
    lay_out_batch(list, index, index + 1);
    const SDL_Vertex* v = sdl_vertices_.data();
    for (int k = 0; k < 4; ++k)
        if (v[k].color.a != 255) return false;
    // Two opposite corners and the two others on their lines, the picture upright.
    const SDL_Vertex *lo = &v[0], *hi = &v[0];
    for (int k = 1; k < 4; ++k) {
        if (v[k].position.x <= lo->position.x && v[k].position.y <= lo->position.y) lo = &v[k];
        if (v[k].position.x >= hi->position.x && v[k].position.y >= hi->position.y) hi = &v[k];
    }
    const float x0 = lo->position.x, y0 = lo->position.y;
    const float x1 = hi->position.x, y1 = hi->position.y;
    if (!(x1 > x0) || !(y1 > y0)) return false;
    int corners = 0;  // a bit for each corner met
    for (int k = 0; k < 4; ++k) {
        const SDL_FPoint p = v[k].position;
        if ((p.x != x0 && p.x != x1) || (p.y != y0 && p.y != y1)) return false;
        // Bits 0 to 3 stand for top left, top right, bottom left and bottom right. A corner met
        // twice leaves another bit unset, so the sum falls short of 0xF.
        corners |= 1 << ((p.x == x1 ? 1 : 0) + (p.y == y1 ? 2 : 0));
        if (!c.texture) continue;
        const SDL_FPoint t = v[k].tex_coord;
        // The horizontal texture coordinate must follow x alone and the vertical one y alone. A
        // turned or skewed picture fails here, as the mapping to texels below would not hold for
        // it.
        if (t.x != (p.x == x0 ? lo : hi)->tex_coord.x || t.y != (p.y == y0 ? lo : hi)->tex_coord.y)
            return false;
    }
    // Each corner once, and two triangles that share a diagonal: the whole rectangle.
    if (corners != 0xF || !halves_share_a_diagonal()) return false;
    // A pixel wholly inside the quad, a pixel's margin for the truncated corners.
    if (region.x < x0 + 1 || region.y < y0 + 1 || region.x + region.w > x1 - 1 ||
        region.y + region.h > y1 - 1)
        return false;
    if (!c.texture) return true;
    const Image& image = c.texture->image();
    if (image.empty() || image.pixels.size() < static_cast<size_t>(image.width) * image.height * 4)
        return false;
    if (software_ && large(*c.texture)) {
        bool qualifies = false;
        const Stretched* copy = large_copy_kept(c.texture, clip, c, qualifies);
        if (qualifies) return copy && copy->opaque;
    }
    Upload* up = known(c.texture);
    if (up->failed) return false;
    const float u0 = lo->tex_coord.x * image.width, u1 = hi->tex_coord.x * image.width;
    const float w0 = lo->tex_coord.y * image.height, w1 = hi->tex_coord.y * image.height;
    // A mirrored picture or one with no span is refused, since the steps per pixel below must be
    // positive.
    if (!(u1 > u0) || !(w1 > w0)) return false;
    const float per_x = (u1 - u0) / (x1 - x0), per_y = (w1 - w0) / (y1 - y0);
    // The texels a stretch reads for the region: its span mapped, two texels (and a
    // pixel's worth) more each way.
    const float mx = 2 + std::ceil(per_x), my = 2 + std::ceil(per_y);
    // For 200 texels over 100 pixels from 0, per_x is 2 and mx 4; a region at x 10, 20 wide, then
    // reads texels 16 up to, but not including, 65.
    const int tx0 = std::max(0, static_cast<int>(u0 + (region.x - x0) * per_x - mx));
    const int ty0 = std::max(0, static_cast<int>(w0 + (region.y - y0) * per_y - my));
    const int tx1 =
        std::min(image.width, static_cast<int>(u0 + (region.x + region.w - x0) * per_x + mx) + 1);
    const int ty1 =
        std::min(image.height, static_cast<int>(w0 + (region.y + region.h - y0) * per_y + my) + 1);
    if (up->opaque) return true;
    if (tx0 >= tx1 || ty0 >= ty1) return false;
    const int blocks_w = (image.width + SOLID_BLOCK - 1) / SOLID_BLOCK;
    // The map is made once it is first needed and stays with the upload, so later regions over the
    // same picture do not scan its pixels again.
    if (up->solid.empty()) up->solid = solid_blocks(image);
    // tx1 and ty1 are exclusive, so the last block is found from the texel before them. One block
    // with a translucent texel is enough to refuse.
    for (int by = ty0 / SOLID_BLOCK; by <= (ty1 - 1) / SOLID_BLOCK; ++by)
        for (int bx = tx0 / SOLID_BLOCK; bx <= (tx1 - 1) / SOLID_BLOCK; ++bx)
            if (!up->solid[static_cast<size_t>(by) * blocks_w + bx]) return false;
    return true;
}

// Tells whether the first two triangles laid out fill the rectangle of the four vertices between
// them. It relies on the caller having checked that those vertices are its four distinct corners.
bool SdlBackend::halves_share_a_diagonal() const {
    const int* ix = sdl_indices_.data();
    int used = 0;
    for (int t = 0; t < 6; t += 3) {
        int mine = 0;
        for (int k = t; k < t + 3; ++k) {
            if (ix[k] < 0 || ix[k] > 3) return false;
            mine |= 1 << ix[k];
        }
        // A triangle that names a corner twice has no area and would leave its half unpainted.
        if (std::popcount(static_cast<unsigned>(mine)) != 3) return false;
        // For indices 0 1 2 and 0 2 3 the masks are 0111 and 1101: the shared bits are 0101,
        // corners 0 and 2, and the others, 1010, go four places up.
        used = used ? (used & mine) | ((used ^ mine) << 4) : mine;
    }
    // `used` now holds the shared corners low, the two others high: all four met.
    const int shared = used & 0xF;
    if (std::popcount(static_cast<unsigned>(shared)) != 2 || (used >> 4) == 0) return false;
    int pair[2], n = 0;
    for (int k = 0; k < 4; ++k)
        if (shared & (1 << k)) pair[n++] = k;
    const SDL_FPoint a = sdl_vertices_[static_cast<size_t>(pair[0])].position;
    const SDL_FPoint b = sdl_vertices_[static_cast<size_t>(pair[1])].position;
    // The shared corners must differ in both x and y. If they lay along one side, the triangles
    // would overlap and leave part of the rectangle bare.
    return a.x != b.x && a.y != b.y;
}

// Marks each block of SOLID_BLOCK x SOLID_BLOCK texels that is opaque throughout. Sizes are
// rounded up, so a narrower last column or row gets blocks too, judged by the texels it has. A
// block starts as solid and a single alpha below 255 clears it.
std::vector<uint8_t> SdlBackend::solid_blocks(const Image& image) {
    const int blocks_w = (image.width + SOLID_BLOCK - 1) / SOLID_BLOCK;
    const int blocks_h = (image.height + SOLID_BLOCK - 1) / SOLID_BLOCK;
    std::vector<uint8_t> solid(static_cast<size_t>(blocks_w) * blocks_h, 1);
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* row = image.pixel(0, y);
        uint8_t* out = solid.data() + static_cast<size_t>(y / SOLID_BLOCK) * blocks_w;
        for (int x = 0; x < image.width; ++x)
            if (row[x * 4 + 3] != 255) out[x / SOLID_BLOCK] = 0;
    }
    return solid;
}

// Tells whether drawing the batch through a smaller clip gives the same pixels as drawing it
// whole. When it does not, draw_changes widens the change to the full picture. It lays the batch
// out, which the tests on quads and triangles below read.
bool SdlBackend::cuts_exactly(const DrawList& list, const Batch& b) {
    const DrawCommand& head = list.commands()[b.from];
    if (!head.texture) return true;
    const SDL_Rect clip = clip_of(head);
    const TextureRef texture = lay_out_batch(list, b.from, b.to);
    if (!waits_for_pictures_ && !texture->ready()) return true;  // left out
    SDL_Rect dst;
    if (b.to == b.from + 1) {
        // At its own size each texel falls on one pixel, so there is no stretch for a clip to
        // alter.
        if (whole_texture_quad(dst) && dst.w == texture->width() && dst.h == texture->height())
            return true;
        if (software_ && large(*texture)) {
            // Drawn from its copy made whole, it cuts exactly once the copy is kept.
            bool qualifies = false;
            const bool kept = large_copy_kept(texture, clip, head, qualifies) != nullptr;
            // Until the copy is kept the answer is false, and the change takes the picture whole.
            if (qualifies) return kept;
        }
        if (stretched_copy(texture, clip, head, dst)) return true;
    }
    if (head.blend != BlendMode::Normal) return true;  // nudged onto the triangle path
    // Only a triangle with two sides along the axes can be half of such a quad.
    for (size_t k = 0; k + 2 < sdl_indices_.size(); k += 3) {
        const SDL_FPoint& p = sdl_vertices_[static_cast<size_t>(sdl_indices_[k])].position;
        const SDL_FPoint& q = sdl_vertices_[static_cast<size_t>(sdl_indices_[k + 1])].position;
        const SDL_FPoint& r = sdl_vertices_[static_cast<size_t>(sdl_indices_[k + 2])].position;
        const bool column = p.x == q.x || q.x == r.x || p.x == r.x;
        const bool row = p.y == q.y || q.y == r.y || p.y == r.y;
        // Two corners in one column and two in one row make a right triangle along the axes,
        // possibly half of a quad that SDL stretches, so the cut is not taken as exact.
        if (column && row) return false;
    }
    return true;
}

}  // namespace veltmar
