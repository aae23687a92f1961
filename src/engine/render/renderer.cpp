#include "engine/render/renderer.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/clock.h"

namespace veltmar {

CanvasMapping CanvasMapping::fit(Vector2 canvas_size, Vector2 output_size) {
    CanvasMapping m;
    m.canvas_size = canvas_size;
    m.output_size = output_size;
    if (canvas_size.x <= 0 || canvas_size.y <= 0 || output_size.x <= 0 || output_size.y <= 0) {
        m.scale = 0;
        return m;
    }
    m.scale = std::min(output_size.x / canvas_size.x, output_size.y / canvas_size.y);
    // Whole-pixel bars keep the canvas edges crisp.
    m.offset = {std::floor((output_size.x - canvas_size.x * m.scale) * 0.5f),
                std::floor((output_size.y - canvas_size.y * m.scale) * 0.5f)};
    return m;
}

bool Renderer::capture_png(const std::string& file_path) const {
    Image img = capture();
    return !img.empty() && image_write_png(img, file_path);
}

void Renderer::set_canvas_size(Vector2 size) {
    mapping_ = CanvasMapping::fit(size, mapping_.output_size);
}

namespace {

bool opaque_unblended = true;
bool stretched_copies_kept = true;

// Draws lists through an SDL_Renderer; textures are uploaded on first use and kept per
// texture id while the texture lives.
class SdlBackend : public Renderer {
  public:
    ~SdlBackend() override { release_renderer(); }

    void begin_frame(Color clear) override {
        stats_ = {};
        ++frame_count_;
        if (!renderer_) return;
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, byte(clear.r), byte(clear.g), byte(clear.b),
                               byte(clear.a));
        SDL_RenderClear(renderer_);
    }

    void submit(const DrawList& list) override {
        if (!renderer_) return;
        const auto& cmds = list.commands();
        const auto& verts = list.vertices();
        const auto& idx = list.indices();
        size_t i = 0;
        while (i < cmds.size()) {
            // Merge runs of commands that share texture, blend, filter and clip.
            size_t j = i + 1;
            // Text on a software renderer is drawn one tinted line at a time.
            const bool tint = software_ && cmds[i].kind == DrawCommandKind::Text;
            while (!tint && j < cmds.size() && same_batch(cmds[i], cmds[j])) ++j;
            draw_batch(cmds, verts, idx, i, j);
            stats_.commands += static_cast<int>(j - i);
            i = j;
        }
    }

    bool prepare(const DrawList& list, size_t& next, int64_t deadline_usec) override {
        const auto& cmds = list.commands();
        if (!renderer_) next = cmds.size();
        if (next == 0) prepare_pending_ = 0;
        preparing_ = true;
        for (bool first = true; next < cmds.size(); first = false) {
            if (!first && platform::thread_cpu_usec() >= deadline_usec) break;
            size_t j = next + 1;
            const bool tint = software_ && cmds[next].kind == DrawCommandKind::Text;
            while (!tint && j < cmds.size() && same_batch(cmds[next], cmds[j])) ++j;
            draw_batch(cmds, list.vertices(), list.indices(), next, j);
            next = j;
        }
        preparing_ = false;
        waits_for_decoding_ = false;
        if (next < cmds.size()) return false;
        if (prepare_pending_ == 0) return true;
        // Pictures still decoding were passed over: a later pass takes them (what is done
        // already is found at once).
        waits_for_decoding_ = true;
        next = 0;
        return false;
    }
    bool prepare_waits_for_decoding() const override { return waits_for_decoding_; }

    void end_frame() override {
        if (renderer_) {
            if (keep_frames_) kept_ = read_pixels();
            SDL_RenderPresent(renderer_);
        }
        last_stats_ = stats_;
        if (++frames_since_trim_ >= 120) {
            frames_since_trim_ = 0;
            trim_textures();
        }
    }

    void trim_textures() override {
        for (auto it = uploads_.begin(); it != uploads_.end();) {
            if (it->second.source.expired()) {
                SDL_DestroyTexture(it->second.texture);
                it = uploads_.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = stretched_.begin(); it != stretched_.end();) {
            // A copy made ahead waits for the screen that shows it.
            const uint64_t kept_for = it->second.drawn ? COPY_KEPT_FRAMES : PREPARED_KEPT_FRAMES;
            if (it->second.source.expired() || it->second.last_frame + kept_for < frame_count_) {
                stretched_pixels_ -= it->second.pixels;
                SDL_DestroyTexture(it->second.texture);
                it = stretched_.erase(it);
            } else {
                ++it;
            }
        }
        std::erase_if(stretching_, [](const auto& entry) { return entry.second.source.expired(); });
    }

    SDL_Renderer* sdl_renderer() const override { return renderer_; }

  protected:
    struct Upload {
        std::weak_ptr<const Texture> source;
        SDL_Texture* texture = nullptr;
        bool opaque = false;  // every pixel's alpha is 255
    };

    static bool every_pixel_opaque(const Image& image) {
        const std::vector<uint8_t>& px = image.pixels;
        for (size_t i = 3; i < px.size(); i += 4)
            if (px[i] != 255) return false;
        return !px.empty();
    }

    static uint8_t byte(float v) {
        return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    }

    static bool same_batch(const DrawCommand& a, const DrawCommand& b) {
        return a.texture == b.texture && a.blend == b.blend && a.filter == b.filter &&
               a.clipped == b.clipped && (!a.clipped || a.clip == b.clip);
    }

    void release_renderer() {
        for (auto& [id, up] : uploads_) SDL_DestroyTexture(up.texture);
        uploads_.clear();
        for (auto& [key, copy] : stretched_) SDL_DestroyTexture(copy.texture);
        stretched_.clear();
        stretching_.clear();
        stretched_pixels_ = 0;
        if (renderer_) SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
    }

    SDL_BlendMode sdl_blend(BlendMode m) const {
        switch (m) {
            case BlendMode::Additive:
                return SDL_BLENDMODE_ADD;
            case BlendMode::Multiply:
                return SDL_BLENDMODE_MUL;
            case BlendMode::Premultiplied:
                return premultiplied_;
            case BlendMode::Normal:
                break;
        }
        return SDL_BLENDMODE_BLEND;
    }

    const Upload* upload(const TextureRef& tex) {
        auto it = uploads_.find(tex->id());
        if (it != uploads_.end()) return &it->second;
        SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32,
                                           SDL_TEXTUREACCESS_STATIC, tex->width(), tex->height());
        if (!t) {
            std::fprintf(stderr, "render: cannot upload %s (%dx%d): %s\n", tex->name().c_str(),
                         tex->width(), tex->height(), SDL_GetError());
            return &(uploads_[tex->id()] = {tex, nullptr});
        }
        SDL_UpdateTexture(t, nullptr, tex->image().pixels.data(), tex->width() * 4);
        ++stats_.texture_uploads;
        return &(uploads_[tex->id()] = {tex, t, software_ && every_pixel_opaque(tex->image())});
    }

    // Every corner on one of two columns and one of two rows: a quad neither turned nor
    // sheared.
    static bool axis_aligned(const std::vector<Vertex>& verts, const DrawCommand& cmd) {
        if (cmd.vertex_count == 0) return false;
        const Vector2 first = verts[cmd.vertex_offset].position;
        float x2 = first.x, y2 = first.y;
        for (uint32_t v = 1; v < cmd.vertex_count; ++v) {
            const Vector2 p = verts[cmd.vertex_offset + v].position;
            if (p.x != first.x) {
                if (x2 != first.x && p.x != x2) return false;
                x2 = p.x;
            }
            if (p.y != first.y) {
                if (y2 != first.y && p.y != y2) return false;
                y2 = p.y;
            }
        }
        return true;
    }

    void draw_batch(const std::vector<DrawCommand>& cmds, const std::vector<Vertex>& verts,
                    const std::vector<uint32_t>& idx, size_t from, size_t to) {
        const DrawCommand& head = cmds[from];
        // The canvas viewport bounds everything; a command clip narrows it.
        Rect2 area = mapping_.viewport();
        if (head.clipped) area = area.intersection(mapping_.canvas_rect_to_output(head.clip));
        SDL_Rect clip{static_cast<int>(std::lround(area.position.x)),
                      static_cast<int>(std::lround(area.position.y)), 0, 0};
        clip.w = static_cast<int>(std::lround(area.end().x)) - clip.x;
        clip.h = static_cast<int>(std::lround(area.end().y)) - clip.y;
        if (clip.w <= 0 || clip.h <= 0) return;
        SDL_RenderSetClipRect(renderer_, &clip);

        sdl_vertices_.clear();
        sdl_indices_.clear();
        for (size_t c = from; c < to; ++c) {
            const DrawCommand& cmd = cmds[c];
            const int base = static_cast<int>(sdl_vertices_.size());
            // SDL's software path copies an axis-aligned quad to whole pixels, cutting its
            // place and its width apart: slices meeting between pixels (a scaled frame) could
            // leave a column uncovered. On whole pixels their joins meet exactly.
            // The same holds for plain pictures laid edge to edge (a popup's stacked middle
            // slices); a turned picture keeps its exact corners.
            const bool snap =
                software_ && (cmd.kind == DrawCommandKind::NinePatch ||
                              (cmd.kind == DrawCommandKind::Texture && axis_aligned(verts, cmd)));
            for (uint32_t v = 0; v < cmd.vertex_count; ++v) {
                const Vertex& src = verts[cmd.vertex_offset + v];
                Vector2 p = mapping_.canvas_to_output(src.position);
                if (snap) p = {std::round(p.x), std::round(p.y)};
                SDL_Vertex out;
                out.position = {p.x, p.y};
                out.color = {byte(src.color.r), byte(src.color.g), byte(src.color.b),
                             byte(src.color.a)};
                out.tex_coord = {src.uv.x, src.uv.y};
                sdl_vertices_.push_back(out);
            }
            for (uint32_t k = 0; k < cmd.index_count; ++k)
                sdl_indices_.push_back(base + static_cast<int>(idx[cmd.index_offset + k]));
        }
        SDL_Texture* tex = nullptr;
        SDL_BlendMode blend = sdl_blend(head.blend);
        TextureRef texture = head.texture;
        if (texture && software_ && head.kind == DrawCommandKind::Text && to == from + 1 &&
            !sdl_vertices_.empty()) {
            // A modulated copy costs SDL's software path about twice a plain one: the line
            // goes in its final colour, once per colour, when its corners share one.
            const SDL_Color c = sdl_vertices_.front().color;
            const bool uniform =
                std::all_of(sdl_vertices_.begin(), sdl_vertices_.end(), [&](const SDL_Vertex& v) {
                    return v.color.r == c.r && v.color.g == c.g && v.color.b == c.b &&
                           v.color.a == c.a;
                });
            if (uniform) {
                const uint8_t rgba[4] = {c.r, c.g, c.b, c.a};
                texture = tinted_line(texture, rgba);
                for (SDL_Vertex& v : sdl_vertices_) v.color = {255, 255, 255, 255};
            }
        }
        if (texture && preparing_ && !texture->ready()) {
            ++prepare_pending_;
            return;
        }
        if (texture && !waits_for_pictures_ && !texture->ready()) {
            ++stats_.pictures_pending;
            return;
        }
        if (texture && software_ && large(*texture)) {
            // A large picture scaled whole draws from its stretched copy alone, made on a
            // worker: no upload of its own (uploading and stretching it took a frame 15-30 ms).
            switch (to == from + 1 ? draw_large_copy(texture, clip, head) : LargeCopy::NONE) {
                case LargeCopy::DRAWN:
                    ++stats_.batches;
                    return;
                case LargeCopy::MAKING:
                    ++prepare_pending_;
                    return;
                case LargeCopy::NONE:
                    break;
            }
            // Drawn otherwise, it is uploaded at its first draw.
            if (preparing_) return;
        }
        if (texture) {
            const Upload* up = upload(texture);
            tex = up->texture;
            if (!tex) return;
            // An opaque texture drawn opaque over anything gives its own pixels: a software
            // renderer copies it without the blending pass (the same pixels, a third less
            // work for a full-screen background).
            if (up->opaque && drawn_opaque(head)) {
                blend = SDL_BLENDMODE_NONE;
                ++stats_.unblended_batches;
            }
            SDL_SetTextureBlendMode(tex, blend);
            SDL_SetTextureScaleMode(tex, head.filter == TextureFilter::Nearest
                                             ? SDL_ScaleModeNearest
                                             : SDL_ScaleModeLinear);
        } else {
            SDL_SetRenderDrawBlendMode(renderer_, blend);
        }
        if (tex && to == from + 1 && draw_stretched_copy(texture, blend, clip, head)) {
            ++stats_.batches;
            return;
        }
        if (preparing_) return;
        if (software_ && head.blend != BlendMode::Normal) {
            // SDL's software renderer turns axis-aligned quads into fills and copies that
            // ignore the blend mode. Nudging one corner of each triangle by a thousandth of
            // a pixel sends them down the general triangle path, which blends correctly.
            for (size_t k = 0; k + 2 < sdl_indices_.size(); k += 3)
                sdl_vertices_[static_cast<size_t>(sdl_indices_[k])].position.x += 0.001f;
        }
        SDL_RenderGeometry(renderer_, tex, sdl_vertices_.data(),
                           static_cast<int>(sdl_vertices_.size()), sdl_indices_.data(),
                           static_cast<int>(sdl_indices_.size()));
        ++stats_.batches;
        stats_.triangles += static_cast<int>(sdl_indices_.size() / 3);
    }

    // Every corner opaque and the blend plain: an opaque picture's own pixels, copied.
    bool drawn_opaque(const DrawCommand& cmd) const {
        return opaque_unblended && cmd.blend == BlendMode::Normal &&
               std::all_of(sdl_vertices_.begin(), sdl_vertices_.end(),
                           [](const SDL_Vertex& v) { return v.color.a == 255; });
    }

    static bool large(const Texture& texture) {
        return static_cast<int64_t>(texture.width()) * texture.height() > LARGE_PICTURE_PIXELS;
    }

    // SDL's software renderer draws an axis-aligned quad over a whole texture as a copy to
    // the whole pixels of its corners, truncated, and stretches the texture again at every
    // copy (into a surface of its own format, then blitted with the blend and the tint).
    // A quad seen at the same size frame after frame is stretched once: the kept copy,
    // blitted one to one, gives the same pixels, unless a clip cuts it (SDL then stretches
    // what is left). Linear filtering only; false when the quad does not qualify, else its
    // place in `dst`.
    bool stretched_quad(const TextureRef& texture, const SDL_Rect& clip, const DrawCommand& cmd,
                        SDL_Rect& dst) const {
        if (!software_ || !stretched_copies_kept || cmd.filter != TextureFilter::Linear ||
            sdl_vertices_.size() != 4 || sdl_indices_.size() != 6)
            return false;
        // An added glow too: a copy blits it with its blend, where the general triangle path
        // would sample the picture again at every pixel of every frame (a glow a third of
        // the window wide cost that path half a millisecond).
        if (cmd.blend != BlendMode::Normal && cmd.blend != BlendMode::Additive) return false;
        static constexpr int QUAD[6] = {0, 1, 2, 0, 2, 3};
        for (int k = 0; k < 6; ++k)
            if (sdl_indices_[static_cast<size_t>(k)] != QUAD[k]) return false;
        const SDL_Vertex* v = sdl_vertices_.data();
        const float x0 = v[0].position.x, y0 = v[0].position.y;
        const float x1 = v[2].position.x, y1 = v[2].position.y;
        auto same = [](SDL_Color a, SDL_Color b) {
            return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
        };
        if (v[1].position.x != x1 || v[1].position.y != y0 || v[3].position.x != x0 ||
            v[3].position.y != y1 || !(x1 > x0) || !(y1 > y0) || !same(v[0].color, v[1].color) ||
            !same(v[0].color, v[2].color) || !same(v[0].color, v[3].color))
            return false;
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k = 0; k < 4; ++k)
            if (v[k].tex_coord.x != uv[k][0] || v[k].tex_coord.y != uv[k][1]) return false;
        dst = {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
               static_cast<int>(y1 - y0)};
        if (dst.w <= 0 || dst.h <= 0 || (dst.w == texture->width() && dst.h == texture->height()))
            return false;
        // A quad that reaches past the target SDL stretches whole, then copies as the clip
        // cuts it: so does the kept copy. One cut by a clip inside the target SDL stretches
        // from the part left, which no kept copy gives.
        int target_w = 0, target_h = 0;
        SDL_GetRendererOutputSize(renderer_, &target_w, &target_h);
        const bool past_target =
            dst.x < 0 || dst.y < 0 || dst.x + dst.w > target_w || dst.y + dst.h > target_h;
        return past_target ||
               (dst.x >= clip.x && dst.y >= clip.y && dst.x + dst.w <= clip.x + clip.w &&
                dst.y + dst.h <= clip.y + clip.h);
    }

    static uint64_t copy_key(const Texture& texture, const SDL_Rect& dst) {
        return texture.id() * 0x9E3779B97F4A7C15ull ^
               (static_cast<uint64_t>(dst.w) << 32 | static_cast<uint32_t>(dst.h));
    }

    // The kept copy of `texture` at the size of `dst`; null when there is none (one of
    // another texture under the key, or of a texture gone, is dropped).
    struct Stretched;
    Stretched* kept_copy(uint64_t key, const Texture& texture, const SDL_Rect& dst) {
        auto it = stretched_.find(key);
        if (it == stretched_.end()) return nullptr;
        if (!it->second.source.expired() && it->second.w == dst.w && it->second.h == dst.h &&
            it->second.texture_id == texture.id())
            return &it->second;
        stretched_pixels_ -= it->second.pixels;
        SDL_DestroyTexture(it->second.texture);
        stretched_.erase(it);
        return nullptr;
    }

    Stretched* keep_copy(uint64_t key, const TextureRef& texture, const SDL_Rect& dst,
                         SDL_Texture* made, bool opaque) {
        const size_t pixels = static_cast<size_t>(dst.w) * static_cast<size_t>(dst.h);
        stretched_pixels_ += pixels;
        ++stats_.copies_stretched;
        Stretched kept{texture, texture->id(), dst.w, dst.h, made, pixels};
        kept.opaque = opaque;
        return &stretched_.emplace(key, kept).first->second;
    }

    // Room for a copy at the size of `dst`. Drawing ahead takes only room that is free: what
    // it would drop, the next frame may show.
    bool copy_fits(const SDL_Rect& dst) {
        const size_t pixels = static_cast<size_t>(dst.w) * static_cast<size_t>(dst.h);
        return preparing_ ? stretched_pixels_ + pixels <= STRETCHED_PIXEL_BUDGET
                          : make_room_for_stretched(pixels);
    }

    // Drops the copies longest unused, none of this frame's, until `pixels` more fit the
    // budget. Which quads get a copy then depends only on the frame's own list, not on what
    // earlier frames (or drawing ahead) left: the copy and the triangle path it spares do
    // not give quite the same pixels, and a run's shots must not depend on its history.
    bool make_room_for_stretched(size_t pixels) {
        while (stretched_pixels_ + pixels > STRETCHED_PIXEL_BUDGET) {
            auto oldest = stretched_.end();
            for (auto it = stretched_.begin(); it != stretched_.end(); ++it)
                if (it->second.last_frame < frame_count_ &&
                    (oldest == stretched_.end() ||
                     it->second.last_frame < oldest->second.last_frame))
                    oldest = it;
            if (oldest == stretched_.end()) return false;
            stretched_pixels_ -= oldest->second.pixels;
            SDL_DestroyTexture(oldest->second.texture);
            stretched_.erase(oldest);
        }
        return true;
    }

    void blit_copy(Stretched& copy, SDL_BlendMode blend, const SDL_Rect& dst) {
        copy.drawn = true;
        const SDL_Color c = sdl_vertices_.front().color;
        SDL_SetTextureColorMod(copy.texture, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(copy.texture, c.a);
        SDL_SetTextureBlendMode(copy.texture, blend);
        SDL_RenderCopy(renderer_, copy.texture, nullptr, &dst);
        ++stats_.stretched_copies;
    }

    bool draw_stretched_copy(const TextureRef& texture, SDL_BlendMode blend, const SDL_Rect& clip,
                             const DrawCommand& cmd) {
        SDL_Rect dst;
        if (!stretched_quad(texture, clip, cmd, dst)) return false;
        const uint64_t key = copy_key(*texture, dst);
        Stretched* copy = kept_copy(key, *texture, dst);
        if (!copy) {
            if (!copy_fits(dst)) return false;
            SDL_Texture* made = texture_of(stretched_image(texture->image(), dst.w, dst.h));
            if (!made) return false;
            copy = keep_copy(key, texture, dst, made, false);
        }
        copy->last_frame = frame_count_;
        if (!preparing_) blit_copy(*copy, blend, dst);
        return true;
    }

    // A large picture's copy: asked for while preparing, it is stretched on a decode worker
    // (MAKING until it is in); a frame that draws it first waits for it, or stretches it.
    enum class LargeCopy { NONE, DRAWN, MAKING };
    LargeCopy draw_large_copy(const TextureRef& texture, const SDL_Rect& clip,
                              const DrawCommand& cmd) {
        SDL_Rect dst;
        if (!stretched_quad(texture, clip, cmd, dst)) return LargeCopy::NONE;
        const uint64_t key = copy_key(*texture, dst);
        Stretched* copy = kept_copy(key, *texture, dst);
        if (!copy) {
            if (!copy_fits(dst)) return LargeCopy::NONE;
            auto job = stretching_.find(key);
            if (job != stretching_.end() && job->second.texture_id != texture->id()) {
                stretching_.erase(job);
                job = stretching_.end();
            }
            if (job == stretching_.end()) {
                if (!preparing_) {
                    const Image& image = texture->image();
                    SDL_Texture* made = texture_of(stretched_image(image, dst.w, dst.h));
                    if (!made) return LargeCopy::NONE;
                    copy = keep_copy(key, texture, dst, made, every_pixel_opaque(image));
                }
                if (!copy) {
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
                stretching_.erase(job);
                if (!made) return LargeCopy::NONE;
                copy = keep_copy(key, texture, dst, made, opaque);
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

    // The image stretched to w x h as SDL's linear stretch makes it (safe on any thread).
    static Image stretched_image(const Image& image, int w, int h) {
        Image out;
        SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<uint8_t*>(image.pixels.data()), image.width, image.height, 32,
            image.width * 4, SDL_PIXELFORMAT_RGBA32);
        SDL_Surface* to = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        if (from && to && SDL_SoftStretchLinear(from, nullptr, to, nullptr) == 0) {
            out = Image::create(w, h);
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

    SDL_Texture* texture_of(const Image& image) {
        if (image.empty()) return nullptr;
        SDL_Texture* made = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32,
                                              SDL_TEXTUREACCESS_STATIC, image.width, image.height);
        if (made) SDL_UpdateTexture(made, nullptr, image.pixels.data(), image.width * 4);
        return made;
    }

    Image read_pixels() const {
        Image img = Image::create(static_cast<int>(mapping_.output_size.x),
                                  static_cast<int>(mapping_.output_size.y));
        if (img.empty() || !renderer_) return {};
        if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, img.pixels.data(),
                                 img.width * 4) != 0)
            return {};
        return img;
    }

    SDL_Renderer* renderer_ = nullptr;
    bool software_ = false;
    SDL_BlendMode premultiplied_ = SDL_BLENDMODE_BLEND;
    std::unordered_map<uint64_t, Upload> uploads_;
    struct Stretched {
        std::weak_ptr<const Texture> source;
        uint64_t texture_id = 0;
        int w = 0, h = 0;
        SDL_Texture* texture = nullptr;
        size_t pixels = 0;
        uint64_t last_frame = 0;
        bool drawn = false;   // blitted once (else only prepared)
        bool opaque = false;  // a large picture's: every pixel of its source opaque
    };
    // Kept stretched copies, by texture and size; dropped with their texture or after two
    // seconds unused (a minute while only prepared), and bounded in pixels (zooming makes new
    // sizes every frame: the longest unused go first).
    static constexpr size_t STRETCHED_PIXEL_BUDGET = 8u << 20;
    static constexpr uint64_t COPY_KEPT_FRAMES = 120;
    static constexpr uint64_t PREPARED_KEPT_FRAMES = 3600;
    std::unordered_map<uint64_t, Stretched> stretched_;
    // Large pictures' copies being stretched on the decode workers, by the same key.
    struct Stretching {
        std::weak_ptr<const Texture> source;
        uint64_t texture_id = 0;
        TextureRef pixels;
        std::shared_ptr<std::atomic<bool>> opaque;
    };
    std::unordered_map<uint64_t, Stretching> stretching_;
    size_t stretched_pixels_ = 0;
    uint64_t frame_count_ = 0;
    std::vector<SDL_Vertex> sdl_vertices_;
    std::vector<int> sdl_indices_;
    bool keep_frames_ = false;
    // Larger pictures are never uploaded whole to be scaled (see draw_large_copy).
    static constexpr int64_t LARGE_PICTURE_PIXELS = 2'000'000;
    bool preparing_ = false;           // in prepare(): everything but the drawing
    int prepare_pending_ = 0;          // pictures still decoding passed over in this pass
    bool waits_for_decoding_ = false;  // the last pass ended with some
    Image kept_;
    int frames_since_trim_ = 0;
};

class OffscreenBackend : public SdlBackend {
  public:
    bool init(int width, int height) {
        release_renderer();
        if (surface_) SDL_FreeSurface(surface_);
        // A window's surface holds its pixels in this order: SDL's software renderer has its
        // fast fills and blits for it, and a capture costs what a window's frame costs.
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width), std::max(1, height), 32,
                                                  SDL_PIXELFORMAT_ARGB8888);
        if (!surface_) return false;
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        if (!renderer_) return false;
        software_ = true;
        mapping_ = CanvasMapping::fit(mapping_.canvas_size, {static_cast<float>(surface_->w),
                                                             static_cast<float>(surface_->h)});
        return true;
    }

    ~OffscreenBackend() override {
        release_renderer();
        if (surface_) SDL_FreeSurface(surface_);
    }

    RendererKind kind() const override { return RendererKind::Offscreen; }

    Image capture() const override {
        if (!surface_) return {};
        Image img = Image::create(surface_->w, surface_->h);
        SDL_LockSurface(surface_);
        SDL_ConvertPixels(surface_->w, surface_->h, surface_->format->format, surface_->pixels,
                          surface_->pitch, SDL_PIXELFORMAT_RGBA32, img.pixels.data(),
                          surface_->w * 4);
        SDL_UnlockSurface(surface_);
        return img;
    }

    void end_frame() override {
        // A software renderer on a surface draws immediately; flushing is enough.
        if (renderer_) SDL_RenderFlush(renderer_);
        last_stats_ = stats_;
        if (++frames_since_trim_ >= 120) {
            frames_since_trim_ = 0;
            trim_textures();
        }
    }

    void set_output_size(int width, int height) override {
        if (surface_ && surface_->w == width && surface_->h == height) return;
        init(width, height);
    }

  private:
    SDL_Surface* surface_ = nullptr;
};

class WindowBackend : public SdlBackend {
  public:
    bool init(const WindowOptions& o) {
        if (!(SDL_WasInit(SDL_INIT_VIDEO) & SDL_INIT_VIDEO)) {
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
                std::fprintf(stderr, "render: cannot start video: %s\n", SDL_GetError());
                return false;
            }
            started_video_ = true;
        }
        Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | (o.resizable ? SDL_WINDOW_RESIZABLE : 0);
        window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   std::max(o.width, o.min_width), std::max(o.height, o.min_height),
                                   flags);
        if (!window_) {
            std::fprintf(stderr, "render: cannot open a window: %s\n", SDL_GetError());
            return false;
        }
        if (o.min_width > 0 || o.min_height > 0)
            SDL_SetWindowMinimumSize(window_, std::max(1, o.min_width), std::max(1, o.min_height));
        // Software asked for, by the options or the environment's render driver.
        const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
        const bool software =
            o.prefer_software || (driver && SDL_strcasecmp(driver, "software") == 0);
        if (!software)
            renderer_ = SDL_CreateRenderer(
                window_, -1, SDL_RENDERER_ACCELERATED | (o.vsync ? SDL_RENDERER_PRESENTVSYNC : 0));
        // "Accelerated" OpenGL that is itself a software rasteriser (no GPU driver: Mesa's
        // llvmpipe) costs several times SDL's own software renderer for the same pixels;
        // unless the environment chose the driver, draw with SDL's instead.
        if (renderer_ && !driver && gl_is_software_rasteriser()) {
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
        }
        // A software renderer draws into the window's surface: present that surface plainly.
        // Otherwise SDL presents it through an OpenGL texture (probing GL with a throwaway
        // window, loading the driver and leaking inside it); without a GPU that is Mesa's
        // software GL, which costs more than all the drawing. Also when the accelerated
        // renderer failed. Default priority, so the environment can still choose.
        if (!renderer_) {
            SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        }
        if (!renderer_) {
            std::fprintf(stderr, "render: no renderer: %s\n", SDL_GetError());
            return false;
        }
        SDL_BlendMode pre = SDL_ComposeCustomBlendMode(
            SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
            SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
        SDL_RendererInfo info;
        software_ =
            SDL_GetRendererInfo(renderer_, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE);
        if (!software_) premultiplied_ = pre;
        refresh_size();
        return true;
    }

    ~WindowBackend() override {
        release_renderer();
        if (window_) SDL_DestroyWindow(window_);
        if (started_video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    RendererKind kind() const override { return RendererKind::Window; }
    // A software renderer's window surface still holds the frame it presented; another's
    // back buffer is undefined once presented, so its frames are kept as they are made.
    Image capture() const override {
        if (keep_frames_) return kept_;
        return software_ ? read_pixels() : Image{};
    }
    void set_capture_enabled(bool on) override { keep_frames_ = on; }
    SDL_Window* sdl_window() const override { return window_; }

    void set_output_size(int, int) override { refresh_size(); }

    Vector2 window_to_canvas(Vector2 p) const override {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window_, &ww, &wh);
        Vector2 px = p;
        if (ww > 0 && wh > 0)
            px = {p.x * mapping_.output_size.x / ww, p.y * mapping_.output_size.y / wh};
        return output_to_canvas(px);
    }

  private:
    void refresh_size() {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        mapping_ = CanvasMapping::fit(mapping_.canvas_size,
                                      {static_cast<float>(w), static_cast<float>(h)});
    }

    // The current OpenGL context's renderer string names a software rasteriser.
    static bool gl_is_software_rasteriser() {
        using GetString = const unsigned char* (*)(unsigned int);
        auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
        if (!SDL_GL_GetCurrentContext() || !get) return false;
        const unsigned char* name = get(0x1F01);  // GL_RENDERER
        if (!name) return false;
        const std::string text(reinterpret_cast<const char*>(name));
        for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
            if (text.find(soft) != std::string::npos) return true;
        return false;
    }

    SDL_Window* window_ = nullptr;
    bool started_video_ = false;
};

class NullBackend : public Renderer {
  public:
    NullBackend(int w, int h) {
        mapping_ = CanvasMapping::fit(mapping_.canvas_size,
                                      {static_cast<float>(w), static_cast<float>(h)});
    }
    RendererKind kind() const override { return RendererKind::Null; }
    void begin_frame(Color) override { stats_ = {}; }
    void submit(const DrawList& list) override {
        stats_.commands += static_cast<int>(list.commands().size());
        for (const DrawCommand& c : list.commands())
            stats_.triangles += static_cast<int>(c.index_count / 3);
    }
    void end_frame() override { last_stats_ = stats_; }
    Image capture() const override { return {}; }
    void set_output_size(int w, int h) override {
        mapping_ = CanvasMapping::fit(mapping_.canvas_size,
                                      {static_cast<float>(w), static_cast<float>(h)});
    }
};

}  // namespace

void set_opaque_textures_unblended(bool on) {
    opaque_unblended = on;
}

void set_stretched_copies_kept(bool on) {
    stretched_copies_kept = on;
}

std::unique_ptr<Renderer> create_window_renderer(const WindowOptions& options) {
    auto r = std::make_unique<WindowBackend>();
    if (!r->init(options)) return nullptr;
    r->set_waits_for_pictures(false);
    return r;
}

std::unique_ptr<Renderer> create_offscreen_renderer(int width, int height) {
    auto r = std::make_unique<OffscreenBackend>();
    if (!r->init(width, height)) {
        std::fprintf(stderr, "render: cannot make an offscreen surface: %s\n", SDL_GetError());
        return nullptr;
    }
    return r;
}

std::unique_ptr<Renderer> create_null_renderer(int width, int height) {
    return std::make_unique<NullBackend>(width, height);
}

}  // namespace veltmar
