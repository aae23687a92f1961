#include "engine/render/renderer.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/changed_regions.h"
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
// Counts the switches above turned: a kept frame drawn under others is drawn whole again.
uint64_t switch_changes = 0;

// Draws lists through an SDL_Renderer; textures are uploaded on first use and kept per
// texture id while the texture lives.
class SdlBackend : public Renderer {
  public:
    ~SdlBackend() override { release_renderer(); }

    void begin_frame(Color clear) override {
        stats_ = {};
        ++frame_count_;
        frame_clear_ = clear;
        lists_in_frame_ = 0;
    }

    void submit(const DrawList& list) override {
        if (!renderer_) return;
        if (lists_in_frame_++ == 0) {
            draw_frame(list);
            return;
        }
        // A later list of the frame goes whole over the first; the next frame draws all.
        kept_frame_ = false;
        group_batches(list, 0);
        for (const Batch& b : batches_) draw_batch(list, b.from, b.to, nullptr);
    }

    void invalidate() override { kept_frame_ = false; }

    bool prepare(const DrawList& list, size_t& next, int64_t deadline_usec) override {
        const auto& cmds = list.commands();
        if (!renderer_) next = cmds.size();
        if (next == 0) prepare_pending_ = 0;
        preparing_ = true;
        // As the draw ahead's controls: no batch the last one's time would carry past it.
        int64_t last_usec = 0;
        for (bool first = true; next < cmds.size(); first = false) {
            const int64_t now = platform::thread_cpu_usec();
            if (!first && now + last_usec >= deadline_usec) break;
            const size_t j = batch_end(list, next);
            draw_batch(list, next, j, nullptr);
            next = j;
            last_usec = platform::thread_cpu_usec() - now;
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
            if (lists_in_frame_ == 0) {
                clear_all();
                kept_frame_ = false;
            }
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
        // Per block of SOLID_BLOCK x SOLID_BLOCK pixels, all opaque (1) or not (0); made
        // when the picture is first asked whether it hides a changed rectangle.
        std::vector<uint8_t> solid;
    };
    static constexpr int SOLID_BLOCK = 4;
    struct Stretched {
        std::weak_ptr<const Texture> source;
        uint64_t texture_id = 0;
        int w = 0, h = 0;
        SDL_Texture* texture = nullptr;
        size_t pixels = 0;
        uint64_t last_frame = 0;
        SDL_Rect cut{};       // the part of the quad it holds, in the quad's pixels
        bool drawn = false;   // blitted once (else only prepared)
        bool opaque = false;  // a large picture's: every pixel of its source opaque
    };
    // Commands drawn with one call, and the output pixels they can touch.
    struct Batch {
        size_t from = 0, to = 0;
        Rect2i bounds;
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
        drop_under_layer();
        if (renderer_) SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
        kept_frame_ = false;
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

    Upload* upload(const TextureRef& tex) {
        auto it = uploads_.find(tex->id());
        if (it != uploads_.end()) return &it->second;
        SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32,
                                           SDL_TEXTUREACCESS_STATIC, tex->width(), tex->height());
        if (!t) {
            std::fprintf(stderr, "render: cannot upload %s (%dx%d): %s\n", tex->name().c_str(),
                         tex->width(), tex->height(), SDL_GetError());
            return &(uploads_[tex->id()] = {tex, nullptr, false, {}});
        }
        SDL_UpdateTexture(t, nullptr, tex->image().pixels.data(), tex->width() * 4);
        ++stats_.texture_uploads;
        return &(uploads_[tex->id()] = {tex, t, software_ && every_pixel_opaque(tex->image()), {}});
    }

    // The output rectangle a quad over its whole texture spans; false for any other command
    // (a part of a sheet may be laid edge to edge with another part).
    bool whole_picture_bounds(const std::vector<Vertex>& verts, const DrawCommand& cmd,
                              Rect2& bounds) const {
        if (cmd.vertex_count != 4) return false;
        Vector2 lo = mapping_.canvas_to_output(verts[cmd.vertex_offset].position), hi = lo;
        Vector2 uv_lo{1, 1}, uv_hi{0, 0};
        for (uint32_t v = 0; v < cmd.vertex_count; ++v) {
            const Vertex& src = verts[cmd.vertex_offset + v];
            if ((src.uv.x != 0 && src.uv.x != 1) || (src.uv.y != 0 && src.uv.y != 1)) return false;
            uv_lo = {std::min(uv_lo.x, src.uv.x), std::min(uv_lo.y, src.uv.y)};
            uv_hi = {std::max(uv_hi.x, src.uv.x), std::max(uv_hi.y, src.uv.y)};
            const Vector2 p = mapping_.canvas_to_output(src.position);
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
        if (uv_lo.x != 0 || uv_lo.y != 0 || uv_hi.x != 1 || uv_hi.y != 1) return false;
        bounds = {lo, hi - lo};
        return true;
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

    // The output pixels a command may draw on: the canvas viewport, narrowed by its clip.
    SDL_Rect clip_of(const DrawCommand& cmd) const {
        Rect2 area = mapping_.viewport();
        if (cmd.clipped) area = area.intersection(mapping_.canvas_rect_to_output(cmd.clip));
        SDL_Rect clip{static_cast<int>(std::lround(area.position.x)),
                      static_cast<int>(std::lround(area.position.y)), 0, 0};
        clip.w = static_cast<int>(std::lround(area.end().x)) - clip.x;
        clip.h = static_cast<int>(std::lround(area.end().y)) - clip.y;
        return clip;
    }

    // The batch's vertices in output pixels (into sdl_vertices_ and sdl_indices_) and the
    // texture it draws: a line of text on a software renderer in its final colour.
    TextureRef lay_out_batch(const DrawList& list, size_t from, size_t to) {
        const auto& cmds = list.commands();
        const auto& verts = list.vertices();
        const auto& idx = list.indices();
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
            // A large picture (a background, a route's map) is snapped by its near corner and
            // its size, so it keeps one size wherever it sits: its stretched copy, made ahead
            // at one place, serves it at any other (a map scrolled by a few pixels).
            Rect2 sized;
            const bool keeps_size = snap && cmd.kind == DrawCommandKind::Texture && cmd.texture &&
                                    large(*cmd.texture) && whole_picture_bounds(verts, cmd, sized);
            const Vector2 near{std::round(sized.position.x), std::round(sized.position.y)};
            const Vector2 size{std::round(sized.size.x), std::round(sized.size.y)};
            for (uint32_t v = 0; v < cmd.vertex_count; ++v) {
                const Vertex& src = verts[cmd.vertex_offset + v];
                Vector2 p = mapping_.canvas_to_output(src.position);
                if (keeps_size)
                    p = {p.x > sized.position.x ? near.x + size.x : near.x,
                         p.y > sized.position.y ? near.y + size.y : near.y};
                else if (snap)
                    p = {std::round(p.x), std::round(p.y)};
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
        const DrawCommand& head = cmds[from];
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
        return texture;
    }

    // Draws commands [from, to) as one batch; within `region` only, when given.
    void draw_batch(const DrawList& list, size_t from, size_t to, const SDL_Rect* region) {
        const DrawCommand& head = list.commands()[from];
        const SDL_Rect clip = clip_of(head);
        if (clip.w <= 0 || clip.h <= 0) return;
        SDL_Rect drawn = clip;
        if (region && !SDL_IntersectRect(&clip, region, &drawn)) return;
        SDL_RenderSetClipRect(renderer_, &drawn);

        SDL_Texture* tex = nullptr;
        SDL_BlendMode blend = sdl_blend(head.blend);
        const TextureRef texture = lay_out_batch(list, from, to);
        if (texture && preparing_ && !texture->ready()) {
            ++prepare_pending_;
            return;
        }
        if (texture && !waits_for_pictures_ && !texture->ready()) {
            ++stats_.pictures_pending;
            return;
        }
        // Drawn over or added with no alpha anywhere, a command leaves every pixel as it was
        // (an invisible shade that takes taps, a fade at its start): a software renderer
        // would still blend each one.
        if (software_ && !preparing_ && to == from + 1 && invisible(list, from)) {
            ++stats_.invisible_batches;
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
            // Drawn otherwise, it is uploaded at its first draw if it is over the size it is
            // never uploaded at ahead of it; a smaller one is uploaded ahead as any.
            if (preparing_ && never_uploaded_ahead(*texture)) return;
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
        SDL_Rect dst;
        if (tex && to == from + 1) {
            if (Stretched* copy = stretched_copy(texture, clip, head, dst)) {
                ++stats_.batches;
                if (!preparing_) blit_copy(*copy, blend, dst);
                return;
            }
        }
        if (preparing_) return;
        if (software_ && head.blend != BlendMode::Normal) {
            // SDL's software renderer turns axis-aligned quads into fills and copies that
            // ignore the blend mode. Nudging one corner of each triangle by a thousandth of
            // a pixel sends them down the general triangle path, which blends correctly.
            for (size_t k = 0; k + 2 < sdl_indices_.size(); k += 3)
                sdl_vertices_[static_cast<size_t>(sdl_indices_[k])].position.x += 0.001f;
        }
        if (region && !keep_triangles_meeting(*region)) return;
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
    static bool never_uploaded_ahead(const Texture& texture) {
        return static_cast<int64_t>(texture.width()) * texture.height() > HUGE_PICTURE_PIXELS;
    }

    // Leaves out of the laid out batch the triangles that draw nothing in `region`; false
    // when none is left. SDL pairs two consecutive triangles that make an axis-aligned quad
    // into a copy; the two have one box, so they stay or go together. Two that could pair
    // but did not follow each other would come to: then nothing is left out.
    bool keep_triangles_meeting(const SDL_Rect& region) {
        const size_t count = sdl_indices_.size() / 3;
        if (count <= 2) return true;
        auto corner = [&](size_t t, size_t k) {
            return sdl_vertices_[static_cast<size_t>(sdl_indices_[t * 3 + k])].position;
        };
        auto could_pair = [&](size_t a, size_t b) {
            int shared = 0;
            for (size_t i = 0; i < 3; ++i)
                for (size_t k = 0; k < 3; ++k)
                    shared += sdl_indices_[a * 3 + i] == sdl_indices_[b * 3 + k];
            if (shared < 2) return false;
            for (size_t t : {a, b}) {
                const SDL_FPoint p = corner(t, 0), q = corner(t, 1), r = corner(t, 2);
                if (!(p.x == q.x || q.x == r.x || p.x == r.x) ||
                    !(p.y == q.y || q.y == r.y || p.y == r.y))
                    return false;
            }
            return true;
        };
        const float lx = static_cast<float>(region.x - 1), ly = static_cast<float>(region.y - 1);
        const float hx = static_cast<float>(region.x + region.w + 1);
        const float hy = static_cast<float>(region.y + region.h + 1);
        kept_indices_.clear();
        size_t last_kept = SIZE_MAX;
        for (size_t t = 0; t < count; ++t) {
            const SDL_FPoint p = corner(t, 0), q = corner(t, 1), r = corner(t, 2);
            if (std::max({p.x, q.x, r.x}) < lx || std::min({p.x, q.x, r.x}) > hx ||
                std::max({p.y, q.y, r.y}) < ly || std::min({p.y, q.y, r.y}) > hy)
                continue;
            if (last_kept != SIZE_MAX && last_kept + 1 != t && could_pair(last_kept, t))
                return true;
            kept_indices_.insert(kept_indices_.end(),
                                 sdl_indices_.begin() + static_cast<std::ptrdiff_t>(t * 3),
                                 sdl_indices_.begin() + static_cast<std::ptrdiff_t>(t * 3 + 3));
            last_kept = t;
        }
        if (kept_indices_.empty()) return false;
        sdl_indices_.swap(kept_indices_);
        return true;
    }

    // The laid out batch is one axis-aligned quad in one colour: its place as SDL's
    // software path copies it, to the whole pixels of its corners.
    bool quad_place(SDL_Rect& dst) const {
        if (sdl_vertices_.size() != 4 || sdl_indices_.size() != 6) return false;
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
        dst = {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
               static_cast<int>(y1 - y0)};
        return dst.w > 0 && dst.h > 0;
    }

    // The same over the whole texture.
    bool whole_texture_quad(SDL_Rect& dst) const {
        if (!quad_place(dst)) return false;
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k = 0; k < 4; ++k)
            if (sdl_vertices_[static_cast<size_t>(k)].tex_coord.x != uv[k][0] ||
                sdl_vertices_[static_cast<size_t>(k)].tex_coord.y != uv[k][1])
                return false;
        return true;
    }

    size_t batch_end(const DrawList& list, size_t from) const {
        // Runs of commands that share texture, blend, filter and clip go together; on a
        // software renderer a line of text goes alone (tinted), and so does a picture that
        // may be drawn from a kept stretched copy.
        const auto& cmds = list.commands();
        size_t to = from + 1;
        if (software_ && (cmds[from].kind == DrawCommandKind::Text || may_keep_copy(list, from) ||
                          invisible(list, from)))
            return to;
        while (to < cmds.size() && same_batch(cmds[from], cmds[to]) &&
               !(software_ && (may_keep_copy(list, to) || invisible(list, to))))
            ++to;
        return to;
    }

    // Drawn over or added with no alpha anywhere: it changes no pixel, and goes alone.
    static bool invisible(const DrawList& list, size_t index) {
        const DrawCommand& c = list.commands()[index];
        if ((c.blend != BlendMode::Normal && c.blend != BlendMode::Additive) || c.vertex_count == 0)
            return false;
        const Vertex* v = list.vertices().data() + c.vertex_offset;
        for (uint32_t k = 0; k < c.vertex_count; ++k)
            if (byte(v[k].color.a) != 0) return false;
        return true;
    }

    // One quad over a whole texture, filtered, drawn over or added.
    bool may_keep_copy(const DrawList& list, size_t index) const {
        const DrawCommand& c = list.commands()[index];
        if (!stretched_copies_kept || !c.texture || c.filter != TextureFilter::Linear ||
            (c.blend != BlendMode::Normal && c.blend != BlendMode::Additive) ||
            c.vertex_count != 4 || c.index_count != 6)
            return false;
        const Vertex* v = list.vertices().data() + c.vertex_offset;
        return v[0].uv == Vector2{0, 0} && v[1].uv == Vector2{1, 0} && v[2].uv == Vector2{1, 1} &&
               v[3].uv == Vector2{0, 1};
    }

    void group_batches(const DrawList& list, size_t first) {
        const auto& cmds = list.commands();
        batches_.clear();
        for (size_t i = first; i < cmds.size();) {
            const size_t j = batch_end(list, i);
            batches_.push_back({i, j, {}});
            stats_.commands += static_cast<int>(j - i);
            i = j;
        }
    }

    void clear_all() {
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, byte(frame_clear_.r), byte(frame_clear_.g),
                               byte(frame_clear_.b), byte(frame_clear_.a));
        SDL_RenderClear(renderer_);
    }

    // A software backend keeps its last frame: it draws again only where the list changed,
    // from the last command that covers the whole canvas with opaque pixels on.
    void draw_frame(const DrawList& list) {
        const bool keeps = software_ && draws_changes_only_;
        const size_t first = keeps ? first_shown(list) : 0;
        group_batches(list, first);
        stats_.covered_commands = static_cast<int>(first);
        bool drawn = false;
        if (keeps) {
            note_drawn(list, first);
            const bool same_frame =
                kept_frame_ && kept_switches_ == switch_changes && kept_clear_ == frame_clear_ &&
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
        kept_frame_ = keeps;
        if (!keeps) return;
        stats_.pictures_pending = std::max(stats_.pictures_pending, pictures_missing_);
        std::swap(drawn_, drawing_);
        kept_switches_ = switch_changes;
        kept_clear_ = frame_clear_;
        kept_mapping_ = mapping_;
        // Copies of what was not drawn (covered, or outside the changes) are kept alive too:
        // a dialog closed over the main screen would otherwise stretch its cards again.
        if (frame_count_ % 60 == 0) keep_copies(list);
    }

    // The last command, from which on the frame is seen: an opaque picture copied over the
    // whole canvas, unblended, hides everything drawn before it.
    size_t first_shown(const DrawList& list) {
        if (!opaque_unblended) return 0;
        const auto& cmds = list.commands();
        const SDL_Rect view = clip_of(DrawCommand{});
        const Rect2 canvas{{0, 0}, mapping_.canvas_size};
        for (size_t i = cmds.size(); i-- > 0;) {
            const DrawCommand& c = cmds[i];
            if (c.kind != DrawCommandKind::Texture || !c.texture || c.blend != BlendMode::Normal ||
                c.vertex_count != 4 || c.index_count != 6)
                continue;
            const Vertex* v = list.vertices().data() + c.vertex_offset;
            if (!(v[0].position.x <= canvas.position.x && v[0].position.y <= canvas.position.y &&
                  v[2].position.x >= canvas.end().x && v[2].position.y >= canvas.end().y))
                continue;
            if (!waits_for_pictures_ && !c.texture->ready()) continue;
            const SDL_Rect clip = clip_of(c);
            if (clip.x != view.x || clip.y != view.y || clip.w != view.w || clip.h != view.h)
                continue;
            lay_out_batch(list, i, i + 1);
            SDL_Rect dst;
            if (!quad_place(dst) || sdl_vertices_.front().color.a != 255 || dst.x > view.x ||
                dst.y > view.y || dst.x + dst.w < view.x + view.w ||
                dst.y + dst.h < view.y + view.h)
                continue;
            if (software_ && large(*c.texture)) {
                // Drawn from its stretched copy, never uploaded whole.
                bool qualifies = false;
                const Stretched* copy = large_copy_kept(c.texture, clip, c, qualifies);
                if (qualifies) {
                    if (copy && copy->opaque) return i;
                    continue;
                }
            }
            const Upload* up = upload(c.texture);
            if (up->texture && up->opaque) return i;
        }
        return 0;
    }

    // What each command from `first` on draws, and each batch's bounds.
    void note_drawn(const DrawList& list, size_t first) {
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
                if (cmd.index_count <= 6 ||
                    static_cast<int64_t>(d.bounds.w) * d.bounds.h < PIECES_FROM)
                    continue;
                d.first_part = static_cast<uint32_t>(drawing_.parts.size());
                const uint32_t* ix = idx.data() + cmd.index_offset;
                const Vertex* v = verts.data() + cmd.vertex_offset;
                PixelBox piece;
                for (uint32_t t = 0; t + 2 < cmd.index_count; t += 3) {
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

    static bool shares_side(const uint32_t* a, const uint32_t* b) {
        int shared = 0;
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k) shared += a[i] == b[k];
        return shared >= 2;
    }

    // The output pixels points can touch: their box, a pixel wider each way (the copies'
    // truncation, the snapping), inside an area.
    struct PixelBox {
        float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
        void add(Vector2 p) {
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
        }
        Rect2i in(const Rect2i& area) const {
            if (area.empty() || !(x1 >= x0) || !(y1 >= y0)) return {};
            if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) ||
                !std::isfinite(y1))
                return area;
            const float lx = std::max(std::floor(x0) - 1, static_cast<float>(area.x));
            const float ly = std::max(std::floor(y0) - 1, static_cast<float>(area.y));
            const float hx = std::min(std::ceil(x1) + 1, static_cast<float>(area.x + area.w));
            const float hy = std::min(std::ceil(y1) + 1, static_cast<float>(area.y + area.h));
            if (!(hx > lx) || !(hy > ly)) return {};
            return {static_cast<int>(lx), static_cast<int>(ly), static_cast<int>(hx - lx),
                    static_cast<int>(hy - ly)};
        }
    };

    // Draws the frame again where it differs from the last one; false when that is most of
    // it (drawing it whole costs less).
    bool draw_changes(const DrawList& list) {
        changed_.clear();
        find_changes(drawn_, drawing_, changed_);
        drop_hidden_changes(list);
        const SDL_Rect view = clip_of(DrawCommand{});
        const int64_t whole = static_cast<int64_t>(view.w) * view.h;
        auto most = [&] { return changed_.area() * 5 > whole * 3; };
        if (most()) return false;
        // SDL stretches a scaled copy from the part of it a clip leaves: a change that cuts
        // one takes it whole, so that it is drawn as in a whole frame.
        exact_.assign(batches_.size(), -1);
        for (bool grew = !changed_.rects().empty(); grew;) {
            grew = false;
            for (size_t c = 0; c < drawing_.commands.size(); ++c) {
                const DrawnCommand& d = drawing_.commands[c];
                if (d.bounds.empty() || !changed_.cuts(d.bounds)) continue;
                const uint32_t b = batch_of_[c];
                if (exact_[b] < 0) exact_[b] = cuts_exactly(list, batches_[b]) ? 1 : 0;
                if (exact_[b]) continue;
                if (d.parts == 0) {
                    if (changed_.take_whole(d.bounds)) grew = true;
                    continue;
                }
                for (uint32_t k = 0; k < d.parts; ++k) {
                    const Rect2i& piece = drawing_.parts[d.first_part + k];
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
            while (from > under && !(rect_contains(batches_[from - 1].bounds, r) &&
                                     hides_under(list, batches_[from - 1], region)))
                --from;
            if (from == under && under > 0) {
                SDL_RenderSetClipRect(renderer_, &region);
                SDL_RenderCopy(renderer_, under_.texture, &region, &region);
                ++stats_.under_layer_regions;
            } else if (from == 0) {
                SDL_RenderSetClipRect(renderer_, &region);
                SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
                SDL_SetRenderDrawColor(renderer_, byte(frame_clear_.r), byte(frame_clear_.g),
                                       byte(frame_clear_.b), byte(frame_clear_.a));
                SDL_RenderFillRect(renderer_, &region);
            } else {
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

    // A changed rectangle that a batch of the frame's unchanged top hides (its commands, and
    // all after them, the same as the last frame's) shows the same pixels as before: motes
    // drifting under a dialog's paper. The last frame's same commands hid it alike.
    void drop_hidden_changes(const DrawList& list) {
        if (changed_.rects().empty()) return;
        const size_t first = list.commands().size() - drawing_.commands.size();
        size_t tail = 0;
        const size_t common = std::min(drawn_.commands.size(), drawing_.commands.size());
        while (tail < common) {
            const DrawnCommand& was = drawn_.commands[drawn_.commands.size() - 1 - tail];
            const DrawnCommand& is = drawing_.commands[drawing_.commands.size() - 1 - tail];
            if (was.content != is.content || !(was.bounds == is.bounds)) break;
            ++tail;
        }
        const size_t still_from = drawing_.commands.size() - tail;
        size_t lowest = batches_.size();
        while (lowest > 0 && batches_[lowest - 1].from - first >= still_from) --lowest;
        if (lowest == batches_.size()) return;
        changed_.drop_if([&](const Rect2i& r) {
            const SDL_Rect region{r.x, r.y, r.w, r.h};
            for (size_t b = batches_.size(); b-- > lowest;)
                if (rect_contains(batches_[b].bounds, r) &&
                    hides_under(list, batches_[b], region)) {
                    ++stats_.hidden_changes;
                    return true;
                }
            return false;
        });
    }

    // The batches under the first change of a frame that keeps changing above a still
    // part (sparks over a won battle's field) are drawn once into a layer of their own, in
    // the output's pixel format, so the same blits give the same pixels; each changed
    // rectangle then copies from it and draws only the batches above. Returns the number of
    // batches the layer holds for this frame (0: none).
    size_t under_layer(const DrawList& list) {
        const size_t first = list.commands().size() - drawing_.commands.size();
        // The batches whose commands are the same as the last frame's, from the bottom.
        size_t same = 0;
        const size_t common = std::min(drawn_.commands.size(), drawing_.commands.size());
        while (same < common && drawn_.commands[same].content == drawing_.commands[same].content)
            ++same;
        size_t still = 0;
        while (still < batches_.size() && batches_[still].to - first <= same) ++still;
        const size_t commands = still == 0 ? 0 : batches_[still - 1].to - first;
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        const bool held = under_.texture && under_.w == w && under_.h == h &&
                          under_.switches == switch_changes && under_.clear == frame_clear_ &&
                          under_.mapping.scale == mapping_.scale &&
                          under_.mapping.offset == mapping_.offset &&
                          under_.mapping.output_size == mapping_.output_size;
        if (held && under_.contents.size() <= drawing_.commands.size()) {
            const size_t n = under_.contents.size();
            size_t batches = 0;
            while (batches < batches_.size() && batches_[batches].to - first <= n) ++batches;
            bool same_layer = batches > 0 && batches_[batches - 1].to - first == n;
            for (size_t c = 0; same_layer && c < n; ++c)
                same_layer = under_.contents[c] == drawing_.commands[c].content;
            if (same_layer) {
                last_still_ = commands;
                return batches;
            }
        }
        if (under_.texture) drop_under_layer();
        // Made of what stayed still this frame and the last, when that is a good part of the
        // frame: drawing the layer costs about a whole frame of those batches.
        const size_t last = last_still_;
        last_still_ = commands;
        size_t layer = 0;
        while (layer < still && batches_[layer].to - first <= last) ++layer;
        const size_t held_commands = layer == 0 ? 0 : batches_[layer - 1].to - first;
        const bool worth = held_commands >= 8 && held_commands * 4 >= drawing_.commands.size() &&
                           held_commands < drawing_.commands.size();
        if (!worth || !SDL_RenderTargetSupported(renderer_)) return 0;
        SDL_Texture* made =
            SDL_CreateTexture(renderer_, output_format(), SDL_TEXTUREACCESS_TARGET, w, h);
        if (!made) return 0;
        if (SDL_SetRenderTarget(renderer_, made) != 0) {
            SDL_DestroyTexture(made);
            return 0;
        }
        clear_all();
        for (size_t b = 0; b < layer; ++b)
            draw_batch(list, batches_[b].from, batches_[b].to, nullptr);
        SDL_RenderFlush(renderer_);
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_SetTextureBlendMode(made, SDL_BLENDMODE_NONE);
        under_.texture = made;
        under_.w = w;
        under_.h = h;
        under_.switches = switch_changes;
        under_.clear = frame_clear_;
        under_.mapping = mapping_;
        under_.contents.clear();
        for (size_t c = 0; c < held_commands; ++c)
            under_.contents.push_back(drawing_.commands[c].content);
        ++stats_.under_layers_made;
        return layer;
    }

    void drop_under_layer() {
        if (under_.texture) SDL_DestroyTexture(under_.texture);
        under_.texture = nullptr;
        under_.contents.clear();
    }

    // The pixel format of what the renderer draws on (a layer blended alike needs it).
    virtual Uint32 output_format() const { return SDL_PIXELFORMAT_ARGB8888; }

    // The batch gives every pixel of `region` its own opaque colour, whatever lies under it:
    // one of its commands is an axis-aligned quad drawn over, its corners opaque, inside its
    // clip, of a plain colour or of a picture whose pixels that reach the region (a filter's
    // neighbours included) are all opaque. Drawn over with full alpha SDL writes the source
    // as it is; the batch's commands before that one are drawn over.
    bool hides_under(const DrawList& list, const Batch& b, const SDL_Rect& region) {
        const Rect2i r{region.x, region.y, region.w, region.h};
        const size_t first = list.commands().size() - drawing_.commands.size();
        for (size_t c = b.to; c-- > b.from;)
            if (rect_contains(drawing_.commands[c - first].bounds, r) &&
                command_hides(list, c, region))
                return true;
        return false;
    }

    bool command_hides(const DrawList& list, size_t index, const SDL_Rect& region) {
        const DrawCommand& c = list.commands()[index];
        if (c.blend != BlendMode::Normal || c.vertex_count != 4 || c.index_count != 6 ||
            c.kind == DrawCommandKind::Text)
            return false;
        if (c.texture && !c.texture->ready()) return false;
        const SDL_Rect clip = clip_of(c);
        SDL_Rect inside;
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
            corners |= 1 << ((p.x == x1 ? 1 : 0) + (p.y == y1 ? 2 : 0));
            if (!c.texture) continue;
            const SDL_FPoint t = v[k].tex_coord;
            if (t.x != (p.x == x0 ? lo : hi)->tex_coord.x ||
                t.y != (p.y == y0 ? lo : hi)->tex_coord.y)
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
        if (image.empty() ||
            image.pixels.size() < static_cast<size_t>(image.width) * image.height * 4)
            return false;
        if (software_ && large(*c.texture)) {
            bool qualifies = false;
            const Stretched* copy = large_copy_kept(c.texture, clip, c, qualifies);
            if (qualifies) return copy && copy->opaque;
        }
        Upload* up = upload(c.texture);
        if (!up->texture) return false;
        const float u0 = lo->tex_coord.x * image.width, u1 = hi->tex_coord.x * image.width;
        const float w0 = lo->tex_coord.y * image.height, w1 = hi->tex_coord.y * image.height;
        if (!(u1 > u0) || !(w1 > w0)) return false;
        const float per_x = (u1 - u0) / (x1 - x0), per_y = (w1 - w0) / (y1 - y0);
        // The texels a stretch reads for the region: its span mapped, two texels (and a
        // pixel's worth) more each way.
        const float mx = 2 + std::ceil(per_x), my = 2 + std::ceil(per_y);
        const int tx0 = std::max(0, static_cast<int>(u0 + (region.x - x0) * per_x - mx));
        const int ty0 = std::max(0, static_cast<int>(w0 + (region.y - y0) * per_y - my));
        const int tx1 = std::min(
            image.width, static_cast<int>(u0 + (region.x + region.w - x0) * per_x + mx) + 1);
        const int ty1 = std::min(
            image.height, static_cast<int>(w0 + (region.y + region.h - y0) * per_y + my) + 1);
        if (up->opaque) return true;
        if (tx0 >= tx1 || ty0 >= ty1) return false;
        const int blocks_w = (image.width + SOLID_BLOCK - 1) / SOLID_BLOCK;
        if (up->solid.empty()) up->solid = solid_blocks(image);
        for (int by = ty0 / SOLID_BLOCK; by <= (ty1 - 1) / SOLID_BLOCK; ++by)
            for (int bx = tx0 / SOLID_BLOCK; bx <= (tx1 - 1) / SOLID_BLOCK; ++bx)
                if (!up->solid[static_cast<size_t>(by) * blocks_w + bx]) return false;
        return true;
    }

    bool halves_share_a_diagonal() const {
        const int* ix = sdl_indices_.data();
        int used = 0;
        for (int t = 0; t < 6; t += 3) {
            int mine = 0;
            for (int k = t; k < t + 3; ++k) {
                if (ix[k] < 0 || ix[k] > 3) return false;
                mine |= 1 << ix[k];
            }
            if (std::popcount(static_cast<unsigned>(mine)) != 3) return false;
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
        return a.x != b.x && a.y != b.y;
    }

    static std::vector<uint8_t> solid_blocks(const Image& image) {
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

    // A clip cutting the batch leaves the pixels inside it as they are drawn whole: fills,
    // triangles, copies one to one (kept stretched copies too). SDL turns an axis-aligned
    // quad into a copy, which it stretches from what a clip leaves of it.
    bool cuts_exactly(const DrawList& list, const Batch& b) {
        const DrawCommand& head = list.commands()[b.from];
        if (!head.texture) return true;
        const SDL_Rect clip = clip_of(head);
        const TextureRef texture = lay_out_batch(list, b.from, b.to);
        if (!waits_for_pictures_ && !texture->ready()) return true;  // left out
        SDL_Rect dst;
        if (b.to == b.from + 1) {
            if (whole_texture_quad(dst) && dst.w == texture->width() && dst.h == texture->height())
                return true;
            if (software_ && large(*texture)) {
                // Drawn from its copy made whole, it cuts exactly once the copy is kept.
                bool qualifies = false;
                const bool kept = large_copy_kept(texture, clip, head, qualifies) != nullptr;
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
            if (column && row) return false;
        }
        return true;
    }

    // Marks the kept stretched copies the list would draw as used.
    void keep_copies(const DrawList& list) {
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

    static uint64_t stretched_key(uint64_t texture_id, int w, int h) {
        return texture_id * 0x9E3779B97F4A7C15ull ^
               (static_cast<uint64_t>(w) << 32 | static_cast<uint32_t>(h));
    }

    // SDL's software renderer draws an axis-aligned quad over a whole texture as a copy to
    // the whole pixels of its corners, truncated, and stretches the texture again at every
    // copy (into a surface of its own format, then blitted with the blend and the tint).
    // A quad seen at the same size frame after frame is stretched once: the kept copy,
    // blitted one to one, gives the same pixels (of a quad a clip cuts, SDL stretches what
    // is left: that part, `cut`, is kept). Linear filtering only; false when the laid out
    // quad does not qualify, else its place in `dst`.
    bool stretched_quad(const TextureRef& texture, const SDL_Rect& clip, const DrawCommand& cmd,
                        SDL_Rect& dst, SDL_Rect& cut) const {
        if (!software_ || !stretched_copies_kept || cmd.filter != TextureFilter::Linear)
            return false;
        // An added glow too: a copy blits it with its blend, where the general triangle path
        // would sample the picture again at every pixel of every frame (a glow a third of
        // the window wide cost that path half a millisecond).
        if (cmd.blend != BlendMode::Normal && cmd.blend != BlendMode::Additive) return false;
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
        cut = {left.x - dst.x, left.y - dst.y, left.w, left.h};
        return true;
    }

    static bool whole_cut(const SDL_Rect& dst, const SDL_Rect& cut) {
        return cut.w == dst.w && cut.h == dst.h;
    }

    static uint64_t copy_key(const Texture& texture, const SDL_Rect& dst, const SDL_Rect& cut) {
        uint64_t key = stretched_key(texture.id(), dst.w, dst.h);
        if (!whole_cut(dst, cut))
            key ^= stretched_key(static_cast<uint64_t>(cut.x) << 32 | static_cast<uint32_t>(cut.y),
                                 cut.w, cut.h) *
                   0xD6E8FEB86659FD93ull;
        return key;
    }

    // The kept copy of `texture` at the size of `dst`, of its part `cut`; null when there is
    // none (one of another texture or part under the key, or of a texture gone, is dropped).
    Stretched* kept_copy(uint64_t key, const Texture& texture, const SDL_Rect& dst,
                         const SDL_Rect& cut) {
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

    Stretched* keep_copy(uint64_t key, const TextureRef& texture, const SDL_Rect& dst,
                         const SDL_Rect& cut, SDL_Texture* made, bool opaque) {
        const size_t pixels = static_cast<size_t>(dst.w) * static_cast<size_t>(dst.h);
        stretched_pixels_ += pixels;
        ++stats_.copies_stretched;
        Stretched kept{texture, texture->id(), dst.w, dst.h, made, pixels};
        kept.cut = cut;
        kept.opaque = opaque;
        return &stretched_.emplace(key, kept).first->second;
    }

    // Room for a copy at the size of `dst`. Drawing ahead takes only room that is free: what
    // it would drop, the next frame may show. Copies of pictures gone are no one's: they go
    // first (the periodic trim may not have reached them).
    bool copy_fits(const SDL_Rect& dst) {
        const size_t pixels = static_cast<size_t>(dst.w) * static_cast<size_t>(dst.h);
        if (stretched_pixels_ + pixels > STRETCHED_PIXEL_BUDGET) drop_copies_of_pictures_gone();
        return preparing_ ? stretched_pixels_ + pixels <= STRETCHED_PIXEL_BUDGET
                          : make_room_for_stretched(pixels);
    }

    void drop_copies_of_pictures_gone() {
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
        const SDL_Rect at{dst.x + copy.cut.x, dst.y + copy.cut.y, copy.cut.w, copy.cut.h};
        SDL_RenderCopy(renderer_, copy.texture, &copy.cut, &at);
        ++stats_.stretched_copies;
    }

    // The kept copy the laid out quad is drawn from, made when there is none and it fits;
    // null when the quad does not qualify.
    Stretched* stretched_copy(const TextureRef& texture, const SDL_Rect& clip,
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

    // A large picture's kept copy of the whole quad, if it is drawn from one (never cut: a
    // cut copy is stretched from an upload).
    const Stretched* large_copy_kept(const TextureRef& texture, const SDL_Rect& clip,
                                     const DrawCommand& cmd, bool& qualifies) {
        SDL_Rect dst, cut;
        qualifies = stretched_quad(texture, clip, cmd, dst, cut) && whole_cut(dst, cut);
        return qualifies ? kept_copy(copy_key(*texture, dst, cut), *texture, dst, cut) : nullptr;
    }

    // The part `cut` of a quad at `dst` as SDL's software renderer stretches it when a clip
    // inside the target leaves only that part: drawn so, unblended, into a target of the
    // quad's size (SDL clips alike wherever the quad lies).
    SDL_Texture* stretch_cut(const TextureRef& texture, const SDL_Rect& dst, const SDL_Rect& cut) {
        if (!SDL_RenderTargetSupported(renderer_)) return nullptr;
        const Upload* up = upload(texture);
        if (!up->texture) return nullptr;
        SDL_Texture* made = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32,
                                              SDL_TEXTUREACCESS_TARGET, dst.w, dst.h);
        if (!made) return nullptr;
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
            SDL_RenderClear(renderer_);
            SDL_RenderSetClipRect(renderer_, &cut);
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
        SDL_RenderSetClipRect(renderer_, SDL_RectEmpty(&clip_before) ? nullptr : &clip_before);
        if (!ok) {
            SDL_DestroyTexture(made);
            return nullptr;
        }
        return made;
    }

    // A large picture's copy: asked for while preparing, it is stretched on a decode worker
    // (MAKING until it is in); a frame that draws it first waits for it, or stretches it.
    enum class LargeCopy { NONE, DRAWN, MAKING };
    LargeCopy draw_large_copy(const TextureRef& texture, const SDL_Rect& clip,
                              const DrawCommand& cmd) {
        SDL_Rect dst, cut;
        if (!stretched_quad(texture, clip, cmd, dst, cut) || !whole_cut(dst, cut))
            return LargeCopy::NONE;
        const uint64_t key = copy_key(*texture, dst, cut);
        Stretched* copy = kept_copy(key, *texture, dst, cut);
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
                    copy = keep_copy(key, texture, dst, cut, made, every_pixel_opaque(image));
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
    std::vector<int> kept_indices_;
    // The frame in the output, kept for the next one (a software backend).
    std::vector<Batch> batches_;
    DrawnFrame drawn_;                // the last frame's seen commands
    DrawnFrame drawing_;              // this frame's
    std::vector<uint32_t> batch_of_;  // the batch of each of this frame's seen commands
    std::vector<signed char> exact_;  // per batch: cut exactly (1), not (0), unknown (-1)
    ChangedRegions changed_;
    bool kept_frame_ = false;  // the output holds the frame of drawn_
    uint64_t kept_switches_ = 0;
    Color kept_clear_;
    CanvasMapping kept_mapping_;
    Color frame_clear_;
    int lists_in_frame_ = 0;
    int pictures_missing_ = 0;
    bool keep_frames_ = false;
    // Larger pictures scaled whole are stretched on a worker, never uploaded whole to be
    // scaled (see draw_large_copy): a full window's background, 750 x 1334, took a loaded
    // machine's main thread 14-19 ms to upload and stretch (3.7 alone).
    static constexpr int64_t LARGE_PICTURE_PIXELS = 900'000;
    // Larger pictures drawn otherwise (a part of one, a clip inside the window cutting it)
    // are uploaded at their first draw, not ahead of it.
    static constexpr int64_t HUGE_PICTURE_PIXELS = 2'000'000;
    bool preparing_ = false;           // in prepare(): everything but the drawing
    int prepare_pending_ = 0;          // pictures still decoding passed over in this pass
    bool waits_for_decoding_ = false;  // the last pass ended with some
    Image kept_;
    int frames_since_trim_ = 0;
    // The layer of a frame's still batches (see under_layer).
    struct UnderLayer {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        uint64_t switches = 0;
        Color clear;
        CanvasMapping mapping;
        std::vector<uint64_t> contents;  // of the seen commands it holds
    };
    UnderLayer under_;
    size_t last_still_ = 0;  // the last frame's still commands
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
        if (renderer_) {
            if (lists_in_frame_ == 0) {
                clear_all();
                kept_frame_ = false;
            }
            SDL_RenderFlush(renderer_);
        }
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
    Uint32 output_format() const override {
        return surface_ ? surface_->format->format : Uint32{SDL_PIXELFORMAT_ARGB8888};
    }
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
        kept_frame_ = false;  // a new surface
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

    Uint32 output_format() const override {
        SDL_Surface* surface = window_ ? SDL_GetWindowSurface(window_) : nullptr;
        return surface ? surface->format->format : Uint32{SDL_PIXELFORMAT_ARGB8888};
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
    ++switch_changes;
}

void set_stretched_copies_kept(bool on) {
    stretched_copies_kept = on;
    ++switch_changes;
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
