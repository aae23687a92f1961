// Drawing a list in batches through SDL: uploads, laying out and drawing a batch.

#include "engine/render/sdl_backend.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "platform/clock.h"

namespace veltmar {

void SdlBackend::submit(const DrawList& list) {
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

bool SdlBackend::prepare(const DrawList& list, size_t& next, const platform::FrameBudget& budget) {
    const auto& cmds = list.commands();
    if (!renderer_) next = cmds.size();
    if (next == 0) prepare_pending_ = 0;
    preparing_ = true;
    // As the draw ahead's controls: no batch the last one's time would carry past it.
    int64_t last_usec = 0;
    for (bool first = true; next < cmds.size(); first = false) {
        const int64_t now = platform::thread_cpu_usec();
        if (!first && budget.left_usec() <= last_usec) break;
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

void SdlBackend::end_frame() {
    if (renderer_) {
        if (lists_in_frame_ == 0) {
            clear_all();
            kept_frame_ = false;
        }
        if (keep_frames_) kept_ = read_pixels();
        SDL_RenderPresent(renderer_);
    }
    last_stats_ = stats_;
    after_frame();
}

void SdlBackend::after_frame() {
    if (++frames_since_trim_ >= 120) {
        frames_since_trim_ = 0;
        trim_textures();
    } else if (textures_let_go() != let_go_seen_) {
        platform::FrameBudget budget = platform::FrameBudget::unnoted(PICTURES_GONE_USEC);
        drop_pictures_gone(budget);
    }
}

void SdlBackend::drop_pictures_gone(platform::FrameBudget& budget) {
    const uint64_t let_go = textures_let_go();
    // What the budget leaves is dropped at the next frame's end.
    bool all = true;
    auto gone = [&](SDL_Texture* texture) {
        if (!budget.may_go_on()) {
            all = false;
            return false;
        }
        SDL_DestroyTexture(texture);
        return true;
    };
    std::erase_if(uploads_, [&](const auto& entry) {
        return entry.second.source.expired() && gone(entry.second.texture);
    });
    for (auto it = stretched_.begin(); it != stretched_.end();) {
        if (it->second.source.expired() && gone(it->second.texture)) {
            stretched_pixels_ -= it->second.pixels;
            it = stretched_.erase(it);
        } else {
            ++it;
        }
    }
    std::erase_if(stretching_, [](const auto& entry) { return entry.second.source.expired(); });
    if (all) let_go_seen_ = let_go;
}

void SdlBackend::trim_textures() {
    platform::FrameBudget unbounded = platform::FrameBudget::unbounded();
    drop_pictures_gone(unbounded);
    for (auto& [id, up] : uploads_) {
        const uint64_t kept_for = up.prepared ? PREPARED_KEPT_FRAMES : UPLOAD_KEPT_FRAMES;
        if (up.texture && up.last_frame + kept_for < frame_count_) {
            SDL_DestroyTexture(up.texture);
            up.texture = nullptr;
        }
    }
    for (auto it = stretched_.begin(); it != stretched_.end();) {
        // A copy made ahead waits for the screen that shows it.
        const uint64_t kept_for = it->second.drawn ? COPY_KEPT_FRAMES : PREPARED_KEPT_FRAMES;
        if (it->second.last_frame + kept_for < frame_count_) {
            stretched_pixels_ -= it->second.pixels;
            SDL_DestroyTexture(it->second.texture);
            it = stretched_.erase(it);
        } else {
            ++it;
        }
    }
}

size_t SdlBackend::held_pixel_bytes() const {
    size_t bytes = stretched_pixels_ * 4;
    for (const auto& [id, up] : uploads_) {
        int w = 0, h = 0;
        if (up.texture && SDL_QueryTexture(up.texture, nullptr, nullptr, &w, &h) == 0)
            bytes += static_cast<size_t>(w) * h * 4;
    }
    return bytes;
}

void SdlBackend::release_renderer() {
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

SDL_BlendMode SdlBackend::sdl_blend(BlendMode m) const {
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

SdlBackend::Upload* SdlBackend::known(const TextureRef& tex) {
    auto it = uploads_.find(tex->id());
    if (it != uploads_.end()) return &it->second;
    Upload& up = uploads_[tex->id()];
    up.source = tex;
    up.opaque = software_ && every_pixel_opaque(tex->image());
    return &up;
}

SdlBackend::Upload* SdlBackend::upload(const TextureRef& tex) {
    Upload* up = known(tex);
    up->last_frame = frame_count_;
    up->prepared = preparing_;
    if (up->texture || up->failed) return up;
    SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                       tex->width(), tex->height());
    if (!t) {
        std::fprintf(stderr, "render: cannot upload %s (%dx%d): %s\n", tex->name().c_str(),
                     tex->width(), tex->height(), SDL_GetError());
        up->failed = true;
        return up;
    }
    SDL_UpdateTexture(t, nullptr, tex->image().pixels.data(), tex->width() * 4);
    ++stats_.texture_uploads;
    up->texture = t;
    return up;
}

bool SdlBackend::whole_picture_bounds(const std::vector<Vertex>& verts, const DrawCommand& cmd,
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

bool SdlBackend::axis_aligned(const std::vector<Vertex>& verts, const DrawCommand& cmd) {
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

SDL_Rect SdlBackend::clip_of(const DrawCommand& cmd) const {
    Rect2 area = mapping_.viewport();
    if (cmd.clipped) area = area.intersection(mapping_.canvas_rect_to_output(cmd.clip));
    SDL_Rect clip{static_cast<int>(std::lround(area.position.x)),
                  static_cast<int>(std::lround(area.position.y)), 0, 0};
    clip.w = static_cast<int>(std::lround(area.end().x)) - clip.x;
    clip.h = static_cast<int>(std::lround(area.end().y)) - clip.y;
    return clip;
}

TextureRef SdlBackend::lay_out_batch(const DrawList& list, size_t from, size_t to) {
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
                return v.color.r == c.r && v.color.g == c.g && v.color.b == c.b && v.color.a == c.a;
            });
        if (uniform) {
            const uint8_t rgba[4] = {c.r, c.g, c.b, c.a};
            texture = tinted_line(texture, rgba);
            for (SDL_Vertex& v : sdl_vertices_) v.color = {255, 255, 255, 255};
        }
    }
    return texture;
}

void SdlBackend::draw_batch(const DrawList& list, size_t from, size_t to, const SDL_Rect* region) {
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
    // An opaque texture drawn opaque over anything gives its own pixels: a software
    // renderer copies it without the blending pass (the same pixels, a third less work for
    // a full-screen background).
    if (texture && known(texture)->opaque && drawn_opaque(head)) {
        blend = SDL_BLENDMODE_NONE;
        ++stats_.unblended_batches;
    }
    SDL_Rect dst;
    if (texture && to == from + 1) {
        // Before the whole upload: a quad drawn from its stretched copy needs none.
        if (Stretched* copy = stretched_copy(texture, clip, head, dst)) {
            ++stats_.batches;
            if (!preparing_) blit_copy(*copy, blend, dst);
            return;
        }
    }
    if (texture) {
        tex = upload(texture)->texture;
        if (!tex) return;
        SDL_SetTextureBlendMode(tex, blend);
        SDL_SetTextureScaleMode(tex, head.filter == TextureFilter::Nearest ? SDL_ScaleModeNearest
                                                                           : SDL_ScaleModeLinear);
    } else {
        SDL_SetRenderDrawBlendMode(renderer_, blend);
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
    SDL_RenderGeometry(renderer_, tex, sdl_vertices_.data(), static_cast<int>(sdl_vertices_.size()),
                       sdl_indices_.data(), static_cast<int>(sdl_indices_.size()));
    ++stats_.batches;
    stats_.triangles += static_cast<int>(sdl_indices_.size() / 3);
}

bool SdlBackend::keep_triangles_meeting(const SDL_Rect& region) {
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
        if (last_kept != SIZE_MAX && last_kept + 1 != t && could_pair(last_kept, t)) return true;
        kept_indices_.insert(kept_indices_.end(),
                             sdl_indices_.begin() + static_cast<std::ptrdiff_t>(t * 3),
                             sdl_indices_.begin() + static_cast<std::ptrdiff_t>(t * 3 + 3));
        last_kept = t;
    }
    if (kept_indices_.empty()) return false;
    sdl_indices_.swap(kept_indices_);
    return true;
}

bool SdlBackend::quad_place(SDL_Rect& dst) const {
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

bool SdlBackend::whole_texture_quad(SDL_Rect& dst) const {
    if (!quad_place(dst)) return false;
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < 4; ++k)
        if (sdl_vertices_[static_cast<size_t>(k)].tex_coord.x != uv[k][0] ||
            sdl_vertices_[static_cast<size_t>(k)].tex_coord.y != uv[k][1])
            return false;
    return true;
}

size_t SdlBackend::batch_end(const DrawList& list, size_t from) const {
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

bool SdlBackend::invisible(const DrawList& list, size_t index) {
    const DrawCommand& c = list.commands()[index];
    if ((c.blend != BlendMode::Normal && c.blend != BlendMode::Additive) || c.vertex_count == 0)
        return false;
    const Vertex* v = list.vertices().data() + c.vertex_offset;
    for (uint32_t k = 0; k < c.vertex_count; ++k)
        if (byte(v[k].color.a) != 0) return false;
    return true;
}

bool SdlBackend::may_keep_copy(const DrawList& list, size_t index) const {
    const DrawCommand& c = list.commands()[index];
    if (!stretched_copies_kept_ || !c.texture || c.filter != TextureFilter::Linear ||
        (c.blend != BlendMode::Normal && c.blend != BlendMode::Additive) || c.vertex_count != 4 ||
        c.index_count != 6)
        return false;
    const Vertex* v = list.vertices().data() + c.vertex_offset;
    return v[0].uv == Vector2{0, 0} && v[1].uv == Vector2{1, 0} && v[2].uv == Vector2{1, 1} &&
           v[3].uv == Vector2{0, 1};
}

void SdlBackend::group_batches(const DrawList& list, size_t first) {
    const auto& cmds = list.commands();
    batches_.clear();
    for (size_t i = first; i < cmds.size();) {
        const size_t j = batch_end(list, i);
        batches_.push_back({i, j, {}});
        stats_.commands += static_cast<int>(j - i);
        i = j;
    }
}

void SdlBackend::clear_all() {
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, byte(frame_clear_.r), byte(frame_clear_.g),
                           byte(frame_clear_.b), byte(frame_clear_.a));
    SDL_RenderClear(renderer_);
}

SDL_Texture* SdlBackend::texture_of(const Image& image) {
    if (image.empty()) return nullptr;
    SDL_Texture* made = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32,
                                          SDL_TEXTUREACCESS_STATIC, image.width, image.height);
    if (made) SDL_UpdateTexture(made, nullptr, image.pixels.data(), image.width * 4);
    return made;
}

Image SdlBackend::read_pixels() const {
    Image img = Image::create(static_cast<int>(mapping_.output_size.x),
                              static_cast<int>(mapping_.output_size.y));
    if (img.empty() || !renderer_) return {};
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, img.pixels.data(),
                             img.width * 4) != 0)
        return {};
    return img;
}

}  // namespace veltmar
