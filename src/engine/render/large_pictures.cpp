// Large pictures: their copies stretched on a decode worker, never uploaded whole.

#include "engine/render/sdl_backend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace veltmar {

// Draws a scaled picture from a copy already stretched to its output size, making that copy on
// first need. While preparing, the stretch is queued as a later-made texture in stretching_ and
// MAKING is returned until its pixels are ready; a later call with the same key turns them into a
// kept copy. While drawing, a missing copy with no queued job is stretched on the spot. NONE means
// nothing was drawn here; DRAWN in a prepare pass means only that the copy exists.
SdlBackend::LargeCopy SdlBackend::draw_large_copy(const TextureRef& texture, const SDL_Rect& clip,
                                                  const DrawCommand& cmd) {
    SDL_Rect dst, cut;
    if (!stretched_quad(texture, clip, cmd, dst, cut) || !whole_cut(dst, cut))
        return LargeCopy::NONE;
    const uint64_t key = copy_key(*texture, dst, cut);
    Stretched* copy = kept_copy(key, *texture, dst, cut);
    if (!copy) {
        if (!copy_fits(dst)) return LargeCopy::NONE;
        auto job = stretching_.find(key);
        // A job found under this key may belong to another texture; its pixels would show the
        // wrong picture, so it is dropped and the copy made afresh.
        if (job != stretching_.end() && job->second.texture_id != texture->id()) {
            stretching_.erase(job);
            job = stretching_.end();
        }
        if (job == stretching_.end()) {
            if (!preparing_) {
                const Image& image = texture->image();
                SDL_Texture* made = texture_of(stretched_image(image, dst.w, dst.h));
                if (!made) return LargeCopy::NONE;
                copy = keep_copy(key, texture, dst, cut, made, every_pixel_opaque(image));
            }
            if (!copy) {
                // Shared by the job and the lambda, so the flag lives until both are gone; the
                // lambda stores it before returning the pixels.
                auto opaque = std::make_shared<std::atomic<bool>>(false);
                const int w = dst.w, h = dst.h;
                TextureRef pixels = Texture::create_later(
                    w, h, texture->name() + " stretched", [texture, w, h, opaque] {
                        const Image& image = texture->image();
                        opaque->store(every_pixel_opaque(image));
                        return stretched_image(image, w, h);
                    });
                if (!pixels) return LargeCopy::NONE;
                job = stretching_
                          .emplace(key, Stretching{texture, texture->id(), std::move(pixels),
                                                   std::move(opaque)})
                          .first;
            }
        }
        if (!copy) {
            if (preparing_ && !job->second.pixels->ready()) return LargeCopy::MAKING;
            SDL_Texture* made = texture_of(job->second.pixels->image());
            const bool opaque = job->second.opaque->load();
            // Erased before the null check, so a failed upload leaves no stale job and a later
            // call starts over.
            stretching_.erase(job);
            if (!made) return LargeCopy::NONE;
            copy = keep_copy(key, texture, dst, cut, made, opaque);
        }
    }
    copy->last_frame = frame_count_;
    if (!preparing_) {
        const SDL_BlendMode blend =
            copy->opaque && drawn_opaque(cmd) ? SDL_BLENDMODE_NONE : sdl_blend(cmd.blend);
        if (blend == SDL_BLENDMODE_NONE) ++stats_.unblended_batches;
        blit_copy(*copy, blend, dst);
    }
    return LargeCopy::DRAWN;
}

Image SdlBackend::stretched_image(const Image& image, int w, int h) {
    Image out;
    // Wraps the image's own pixels without copying them; freeing this surface leaves them alone.
    SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8_t*>(image.pixels.data()), image.width, image.height, 32, image.width * 4,
        SDL_PIXELFORMAT_RGBA32);
    SDL_Surface* to = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (from && to && SDL_SoftStretchLinear(from, nullptr, to, nullptr) == 0) {
        out = Image::create(w, h);
        // Row by row, since the surface's pitch may exceed w * 4 while the image's rows are
        // packed.
        for (int y = 0; y < h; ++y)
            std::memcpy(out.pixels.data() + static_cast<size_t>(y) * w * 4,
                        static_cast<const uint8_t*>(to->pixels) +
                            static_cast<size_t>(y) * static_cast<size_t>(to->pitch),
                        static_cast<size_t>(w) * 4);
    }
    if (from) SDL_FreeSurface(from);
    if (to) SDL_FreeSurface(to);
    return out;
}

}  // namespace veltmar
