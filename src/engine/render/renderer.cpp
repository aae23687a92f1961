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

#include "engine/render/sdl_backend.h"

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

void Renderer::set_opaque_textures_unblended(bool on) {
    opaque_unblended_ = on;
    ++switch_changes_;
}

void Renderer::set_stretched_copies_kept(bool on) {
    stretched_copies_kept_ = on;
    ++switch_changes_;
}

// The three backends: a window, an offscreen surface, and none.
namespace {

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
        after_frame();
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
