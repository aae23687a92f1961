#pragma once

// The SDL backend the window and offscreen renderers share. Its parts live in files of
// their own: drawing batches (sdl_backend.cpp), the kept frame drawn again only where it
// changed (kept_frame.cpp), the layer of a frame's still batches (still_layer.cpp), the
// cache of stretched copies (stretched_copies.cpp) and large pictures stretched on a worker
// (large_pictures.cpp). Only the render folder includes this.

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/render/changed_regions.h"
#include "engine/render/renderer.h"

namespace veltmar {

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

    void submit(const DrawList& list) override;

    void invalidate() override { kept_frame_ = false; }

    bool prepare(const DrawList& list, size_t& next, const platform::FrameBudget& budget) override;
    bool prepare_waits_for_decoding() const override { return waits_for_decoding_; }

    void end_frame() override;

    void trim_textures() override;
    size_t held_pixel_bytes() const override;

    SDL_Renderer* sdl_renderer() const override { return renderer_; }

  protected:
    // What the backend knows of a texture, and its whole upload: made when a draw needs the
    // picture at full size (one drawn only from its stretched copy never needs it) and let go
    // when none has for a while; the pixels stay in the texture.
    struct Upload {
        std::weak_ptr<const Texture> source;
        SDL_Texture* texture = nullptr;
        bool opaque = false;      // every pixel's alpha is 255
        bool failed = false;      // SDL could not make it
        uint64_t last_frame = 0;  // the last frame the whole upload was used
        bool prepared = false;    // last used ahead of the screen that shows it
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
        const PixelBytes& px = image.pixels;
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

    void release_renderer();

    // At a frame's end: what pictures gone held goes at once, what no frame has drawn for a
    // while every two seconds.
    void after_frame();
    // Drops the uploads and copies of pictures gone (a screen closed, drawn ahead and let go:
    // 14 MB of copies at a newcomer's loading's end) within the budget, at once, not at the
    // next trim.
    void drop_pictures_gone(platform::FrameBudget& budget);
    static constexpr int64_t PICTURES_GONE_USEC = 300;

    SDL_BlendMode sdl_blend(BlendMode m) const;

    // The texture's entry, its pixels not uploaded.
    Upload* known(const TextureRef& tex);
    // The entry with its whole upload made (nullptr texture when SDL cannot).
    Upload* upload(const TextureRef& tex);

    // The output rectangle a quad over its whole texture spans; false for any other command
    // (a part of a sheet may be laid edge to edge with another part).
    bool whole_picture_bounds(const std::vector<Vertex>& verts, const DrawCommand& cmd,
                              Rect2& bounds) const;

    // Every corner on one of two columns and one of two rows: a quad neither turned nor
    // sheared.
    static bool axis_aligned(const std::vector<Vertex>& verts, const DrawCommand& cmd);

    // The output pixels a command may draw on: the canvas viewport, narrowed by its clip.
    SDL_Rect clip_of(const DrawCommand& cmd) const;

    // The batch's vertices in output pixels (into sdl_vertices_ and sdl_indices_) and the
    // texture it draws: a line of text on a software renderer in its final colour.
    TextureRef lay_out_batch(const DrawList& list, size_t from, size_t to);

    // Draws commands [from, to) as one batch; within `region` only, when given.
    void draw_batch(const DrawList& list, size_t from, size_t to, const SDL_Rect* region);

    // Every corner opaque and the blend plain: an opaque picture's own pixels, copied.
    bool drawn_opaque(const DrawCommand& cmd) const {
        return opaque_unblended_ && cmd.blend == BlendMode::Normal &&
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
    bool keep_triangles_meeting(const SDL_Rect& region);

    // The laid out batch is one axis-aligned quad in one colour: its place as SDL's
    // software path copies it, to the whole pixels of its corners.
    bool quad_place(SDL_Rect& dst) const;

    // The same over the whole texture.
    bool whole_texture_quad(SDL_Rect& dst) const;

    size_t batch_end(const DrawList& list, size_t from) const;

    // Drawn over or added with no alpha anywhere: it changes no pixel, and goes alone.
    static bool invisible(const DrawList& list, size_t index);

    // One quad over a whole texture, filtered, drawn over or added.
    bool may_keep_copy(const DrawList& list, size_t index) const;

    void group_batches(const DrawList& list, size_t first);

    void clear_all();

    // A software backend keeps its last frame: it draws again only where the list changed,
    // from the last command that covers the whole canvas with opaque pixels on.
    void draw_frame(const DrawList& list);

    // The last command, from which on the frame is seen: an opaque picture copied over the
    // whole canvas, unblended, hides everything drawn before it.
    size_t first_shown(const DrawList& list);

    // What each command from `first` on draws, and each batch's bounds.
    void note_drawn(const DrawList& list, size_t first);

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
    bool draw_changes(const DrawList& list);

    // A changed rectangle that a batch of the frame's unchanged top hides (its commands, and
    // all after them, the same as the last frame's) shows the same pixels as before: motes
    // drifting under a dialog's paper. The last frame's same commands hid it alike.
    void drop_hidden_changes(const DrawList& list);

    // The batches under the first change of a frame that keeps changing above a still
    // part (sparks over a won battle's field) are drawn once into a layer of their own, in
    // the output's pixel format, so the same blits give the same pixels; each changed
    // rectangle then copies from it and draws only the batches above. Returns the number of
    // batches the layer holds for this frame (0: none).
    size_t under_layer(const DrawList& list);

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
    bool hides_under(const DrawList& list, const Batch& b, const SDL_Rect& region);

    bool command_hides(const DrawList& list, size_t index, const SDL_Rect& region);

    bool halves_share_a_diagonal() const;

    static std::vector<uint8_t> solid_blocks(const Image& image);

    // A clip cutting the batch leaves the pixels inside it as they are drawn whole: fills,
    // triangles, copies one to one (kept stretched copies too). SDL turns an axis-aligned
    // quad into a copy, which it stretches from what a clip leaves of it.
    bool cuts_exactly(const DrawList& list, const Batch& b);

    // Marks the kept stretched copies the list would draw as used.
    void keep_copies(const DrawList& list);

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
                        SDL_Rect& dst, SDL_Rect& cut) const;

    static bool whole_cut(const SDL_Rect& dst, const SDL_Rect& cut) {
        return cut.w == dst.w && cut.h == dst.h;
    }

    static uint64_t copy_key(const Texture& texture, const SDL_Rect& dst, const SDL_Rect& cut);

    // The kept copy of `texture` at the size of `dst`, of its part `cut`; null when there is
    // none (one of another texture or part under the key, or of a texture gone, is dropped).
    Stretched* kept_copy(uint64_t key, const Texture& texture, const SDL_Rect& dst,
                         const SDL_Rect& cut);

    Stretched* keep_copy(uint64_t key, const TextureRef& texture, const SDL_Rect& dst,
                         const SDL_Rect& cut, SDL_Texture* made, bool opaque);

    // Room for a copy at the size of `dst`. Drawing ahead takes only room that is free: what
    // it would drop, the next frame may show. Copies of pictures gone are no one's: they go
    // first (the periodic trim may not have reached them).
    bool copy_fits(const SDL_Rect& dst) {
        const size_t pixels = static_cast<size_t>(dst.w) * static_cast<size_t>(dst.h);
        if (stretched_pixels_ + pixels > STRETCHED_PIXEL_BUDGET) drop_copies_of_pictures_gone();
        return preparing_ ? stretched_pixels_ + pixels <= STRETCHED_PIXEL_BUDGET
                          : make_room_for_stretched(pixels);
    }

    void drop_copies_of_pictures_gone();

    // Drops the copies longest unused, none of this frame's, until `pixels` more fit the
    // budget. Which quads get a copy then depends only on the frame's own list, not on what
    // earlier frames (or drawing ahead) left: the copy and the triangle path it spares do
    // not give quite the same pixels, and a run's shots must not depend on its history.
    bool make_room_for_stretched(size_t pixels);

    void blit_copy(Stretched& copy, SDL_BlendMode blend, const SDL_Rect& dst);

    // The kept copy the laid out quad is drawn from, made when there is none and it fits;
    // null when the quad does not qualify.
    Stretched* stretched_copy(const TextureRef& texture, const SDL_Rect& clip,
                              const DrawCommand& cmd, SDL_Rect& dst);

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
    SDL_Texture* stretch_cut(const TextureRef& texture, const SDL_Rect& dst, const SDL_Rect& cut);

    // A large picture's copy: asked for while preparing, it is stretched on a decode worker
    // (MAKING until it is in); a frame that draws it first waits for it, or stretches it.
    enum class LargeCopy { NONE, DRAWN, MAKING };
    LargeCopy draw_large_copy(const TextureRef& texture, const SDL_Rect& clip,
                              const DrawCommand& cmd);

    // The image stretched to w x h as SDL's linear stretch makes it (safe on any thread).
    static Image stretched_image(const Image& image, int w, int h);

    SDL_Texture* texture_of(const Image& image);

    Image read_pixels() const;

    SDL_Renderer* renderer_ = nullptr;
    bool software_ = false;
    SDL_BlendMode premultiplied_ = SDL_BLENDMODE_BLEND;
    std::unordered_map<uint64_t, Upload> uploads_;
    // A whole upload no draw has used for five seconds goes (a card drawn small keeps only
    // its stretched copy); one made ahead waits as long as a copy made ahead.
    static constexpr uint64_t UPLOAD_KEPT_FRAMES = 300;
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
    uint64_t let_go_seen_ = 0;  // textures_let_go() when the last pictures gone were dropped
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

}  // namespace veltmar
