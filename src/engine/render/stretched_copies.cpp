// Kept stretched copies: a quad seen at the same size frame after frame is stretched once.

#include "engine/render/sdl_backend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace veltmar {

// Refreshes the last-used frame of copies that this list's quads would use, drawing nothing, so
// make_room_for_stretched does not take them for the longest unused. The lookup uses the plain
// size key, which is the key copy_key gives to a copy that is not cut.
void SdlBackend::keep_copies(const DrawList& list) {
    const auto& cmds = list.commands();
    for (size_t i = 0; i < cmds.size(); ++i) {
        const DrawCommand& c = cmds[i];
        if (!c.texture || c.vertex_count != 4 || c.filter != TextureFilter::Linear) continue;
        if (!waits_for_pictures_ && !c.texture->ready()) continue;
        const TextureRef texture = lay_out_batch(list, i, i + 1);
        SDL_Rect dst;
        if (!whole_texture_quad(dst)) continue;
        const uint64_t key = stretched_key(texture->id(), dst.w, dst.h);
        if (auto it = stretched_.find(key); it != stretched_.end())
            it->second.last_frame = frame_count_;
    }
}

// On true, dst is the quad on the target and cut is the part to show, measured from dst's own
// corner. On false neither may be relied on, since dst can be filled in before a later test
// refuses the quad.
bool SdlBackend::stretched_quad(const TextureRef& texture, const SDL_Rect& clip,
                                const DrawCommand& cmd, SDL_Rect& dst, SDL_Rect& cut) const {
    if (!software_ || !stretched_copies_kept_ || cmd.filter != TextureFilter::Linear) return false;
    // An added glow too: a copy blits it with its blend, where the general triangle path
    // would sample the picture again at every pixel of every frame (a glow a third of
    // the window wide cost that path half a millisecond).
    if (cmd.blend != BlendMode::Normal && cmd.blend != BlendMode::Additive) return false;
    // At the picture's own size there is nothing to stretch, so a copy would only double its
    // memory.
    if (!whole_texture_quad(dst) || (dst.w == texture->width() && dst.h == texture->height()))
        return false;
    // A quad that reaches past the target SDL stretches whole, then copies as the clip
    // cuts it: so does the kept copy. One cut by a clip inside the target SDL stretches
    // from the part of the picture the clip leaves: its copy is that part, stretched so.
    int target_w = 0, target_h = 0;
    SDL_GetRendererOutputSize(renderer_, &target_w, &target_h);
    const bool past_target =
        dst.x < 0 || dst.y < 0 || dst.x + dst.w > target_w || dst.y + dst.h > target_h;
    cut = {0, 0, dst.w, dst.h};
    if (past_target) return true;
    SDL_Rect left;
    if (!SDL_IntersectRect(&dst, &clip, &left)) return false;
    // With dst {100, 50, 200, 100} and clip {150, 50, 100, 100}, left is {150, 50, 100, 100} and
    // cut becomes {50, 0, 100, 100}.
    cut = {left.x - dst.x, left.y - dst.y, left.w, left.h};
    return true;
}

// An uncut copy keeps the plain size key, which keep_copies looks up. For a cut one the position
// and size of the cut are mixed in; y goes through uint32_t so that widening it cannot spill sign
// bits over x. Two different quads may still meet on one key, so kept_copy compares the fields
// themselves.
uint64_t SdlBackend::copy_key(const Texture& texture, const SDL_Rect& dst, const SDL_Rect& cut) {
    uint64_t key = stretched_key(texture.id(), dst.w, dst.h);
    if (!whole_cut(dst, cut))
        key ^= stretched_key(static_cast<uint64_t>(cut.x) << 32 | static_cast<uint32_t>(cut.y),
                             cut.w, cut.h) *
               0xD6E8FEB86659FD93ull;
    return key;
}

// An entry found under the key but made for another picture, size or cut, or whose picture is
// gone, is destroyed here. That leaves the key free, which keep_copy needs.
SdlBackend::Stretched* SdlBackend::kept_copy(uint64_t key, const Texture& texture,
                                             const SDL_Rect& dst, const SDL_Rect& cut) {
    auto it = stretched_.find(key);
    if (it == stretched_.end()) return nullptr;
    if (!it->second.source.expired() && it->second.w == dst.w && it->second.h == dst.h &&
        it->second.texture_id == texture.id() && SDL_RectEquals(&it->second.cut, &cut))
        return &it->second;
    stretched_pixels_ -= it->second.pixels;
    SDL_DestroyTexture(it->second.texture);
    stretched_.erase(it);
    return nullptr;
}

// The key must be absent, as kept_copy leaves it after returning null: emplace does not replace an
// entry, so the old one would be returned while the new pixels were already counted.
SdlBackend::Stretched* SdlBackend::keep_copy(uint64_t key, const TextureRef& texture,
                                             const SDL_Rect& dst, const SDL_Rect& cut,
                                             SDL_Texture* made, bool opaque) {
    // Counts the full stretched size even for a cut copy, because stretch_cut makes its texture as
    // large as dst. The same number is stored in the entry and subtracted when the copy goes,
    // which keeps stretched_pixels_ in step.
    const size_t pixels = static_cast<size_t>(dst.w) * static_cast<size_t>(dst.h);
    stretched_pixels_ += pixels;
    ++stats_.copies_stretched;
    Stretched kept{texture, texture->id(), dst.w, dst.h, made, pixels};
    kept.cut = cut;
    kept.opaque = opaque;
    return &stretched_.emplace(key, kept).first->second;
}

void SdlBackend::drop_copies_of_pictures_gone() {
    for (auto it = stretched_.begin(); it != stretched_.end();) {
        if (it->second.source.expired()) {
            stretched_pixels_ -= it->second.pixels;
            SDL_DestroyTexture(it->second.texture);
            it = stretched_.erase(it);
        } else {
            ++it;
        }
    }
}

// Lets go of the longest unused copy until the new pixels fit. Copies used in the current frame
// are spared, so the loop can run out of candidates and return false, with the older copies
// already gone by then.
bool SdlBackend::make_room_for_stretched(size_t pixels) {
    while (stretched_pixels_ + pixels > STRETCHED_PIXEL_BUDGET) {
        auto oldest = stretched_.end();
        for (auto it = stretched_.begin(); it != stretched_.end(); ++it)
            if (it->second.last_frame < frame_count_ &&
                (oldest == stretched_.end() || it->second.last_frame < oldest->second.last_frame))
                oldest = it;
        if (oldest == stretched_.end()) return false;
        stretched_pixels_ -= oldest->second.pixels;
        SDL_DestroyTexture(oldest->second.texture);
        stretched_.erase(oldest);
    }
    return true;
}

// The tint is taken from the first laid-out vertex, so sdl_vertices_ must hold this quad when the
// call is made. Source and destination have the same size, so nothing is scaled: with dst at (100,
// 50) and cut {50, 0, 100, 100}, that part lands at {150, 50, 100, 100}.
void SdlBackend::blit_copy(Stretched& copy, SDL_BlendMode blend, const SDL_Rect& dst) {
    copy.drawn = true;
    const SDL_Color c = sdl_vertices_.front().color;
    SDL_SetTextureColorMod(copy.texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(copy.texture, c.a);
    SDL_SetTextureBlendMode(copy.texture, blend);
    const SDL_Rect at{dst.x + copy.cut.x, dst.y + copy.cut.y, copy.cut.w, copy.cut.h};
    SDL_RenderCopy(renderer_, copy.texture, &copy.cut, &at);
    ++stats_.stretched_copies;
}

// Returns null when the quad does not qualify, does not fit or cannot be made. A whole copy is
// stretched from the picture's pixels, a cut one through the renderer. Marking the frame at the
// end protects the copy from make_room_for_stretched for the rest of this frame.
SdlBackend::Stretched* SdlBackend::stretched_copy(const TextureRef& texture, const SDL_Rect& clip,
                                                  const DrawCommand& cmd, SDL_Rect& dst) {
    SDL_Rect cut;
    if (!stretched_quad(texture, clip, cmd, dst, cut)) return nullptr;
    const uint64_t key = copy_key(*texture, dst, cut);
    Stretched* copy = kept_copy(key, *texture, dst, cut);
    if (!copy) {
        if (!copy_fits(dst)) return nullptr;
        SDL_Texture* made = whole_cut(dst, cut)
                                ? texture_of(stretched_image(texture->image(), dst.w, dst.h))
                                : stretch_cut(texture, dst, cut);
        if (!made) return nullptr;
        copy = keep_copy(key, texture, dst, cut, made, false);
    }
    copy->last_frame = frame_count_;
    return copy;
}

SDL_Texture* SdlBackend::stretch_cut(const TextureRef& texture, const SDL_Rect& dst,
                                     const SDL_Rect& cut) {
    if (!SDL_RenderTargetSupported(renderer_)) return nullptr;
    const Upload* up = upload(texture);
    if (!up->texture) return nullptr;
    SDL_Texture* made = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32,
                                          SDL_TEXTUREACCESS_TARGET, dst.w, dst.h);
    if (!made) return nullptr;
    // The clip and the uploaded texture's blend and tint are shared with ordinary drawing, so they
    // are read before being changed and put back on success and failure alike.
    SDL_Rect clip_before;
    SDL_RenderGetClipRect(renderer_, &clip_before);
    SDL_BlendMode blend_before = SDL_BLENDMODE_NONE;
    SDL_GetTextureBlendMode(up->texture, &blend_before);
    Uint8 r = 255, g = 255, b = 255, a = 255;
    SDL_GetTextureColorMod(up->texture, &r, &g, &b);
    SDL_GetTextureAlphaMod(up->texture, &a);
    bool ok = SDL_SetRenderTarget(renderer_, made) == 0;
    if (ok) {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
        // A new target texture has undefined contents, and the copy below writes only inside the
        // cut, so the rest must be cleared to transparent first.
        SDL_RenderClear(renderer_);
        SDL_RenderSetClipRect(renderer_, &cut);
        // The picture's own colour and alpha are written unblended and untinted; blit_copy applies
        // tint and blend at each draw, so one copy serves quads of different colours.
        SDL_SetTextureBlendMode(up->texture, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(up->texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(up->texture, 255);
        SDL_SetTextureScaleMode(up->texture, SDL_ScaleModeLinear);
        const SDL_Rect whole{0, 0, dst.w, dst.h};
        ok = SDL_RenderCopy(renderer_, up->texture, nullptr, &whole) == 0;
        SDL_RenderFlush(renderer_);
        SDL_SetRenderTarget(renderer_, nullptr);
    }
    SDL_SetTextureBlendMode(up->texture, blend_before);
    SDL_SetTextureColorMod(up->texture, r, g, b);
    SDL_SetTextureAlphaMod(up->texture, a);
    // SDL reports a disabled clip as an empty rectangle. Setting that rectangle back would clip
    // everything away, so null is passed to switch clipping off again.
    SDL_RenderSetClipRect(renderer_, SDL_RectEmpty(&clip_before) ? nullptr : &clip_before);
    if (!ok) {
        SDL_DestroyTexture(made);
        return nullptr;
    }
    return made;
}

}  // namespace veltmar
