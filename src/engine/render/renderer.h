#pragma once

// Backends that turn draw lists into pixels: an SDL window, an offscreen software surface
// (headless runs and PNG captures) and a null backend (no pixels, fastest, for long
// automated runs). All render the 750 x 1334 design canvas scaled uniformly into their
// output with letterboxing; CanvasMapping converts between the two for input.

#include <cstdint>
#include <memory>
#include <string>

#include "core/math_types.h"
#include "engine/render/draw_list.h"
#include "engine/render/texture.h"
#include "platform/frame_budget.h"

struct SDL_Window;
struct SDL_Renderer;

namespace veltmar {

inline constexpr float CANVAS_WIDTH = 750.0f;
inline constexpr float CANVAS_HEIGHT = 1334.0f;

enum class RendererKind { Window, Offscreen, Null };

// Canvas point p maps to output pixel offset + p * scale.
struct CanvasMapping {
    Vector2 canvas_size{CANVAS_WIDTH, CANVAS_HEIGHT};
    Vector2 output_size{CANVAS_WIDTH, CANVAS_HEIGHT};  // pixels
    float scale = 1.0f;
    Vector2 offset;  // letterbox bars on the left / top

    static CanvasMapping fit(Vector2 canvas_size, Vector2 output_size);
    Vector2 canvas_to_output(Vector2 p) const { return offset + p * scale; }
    Vector2 output_to_canvas(Vector2 p) const {
        return scale > 0 ? (p - offset) / scale : Vector2{};
    }
    Rect2 canvas_rect_to_output(Rect2 r) const {
        return {canvas_to_output(r.position), r.size * scale};
    }
    // The output rectangle the canvas occupies.
    Rect2 viewport() const { return {offset, canvas_size * scale}; }
};

struct RenderStats {
    int commands = 0;
    int batches = 0;  // backend draw calls
    int triangles = 0;
    int texture_uploads = 0;
    int unblended_batches = 0;    // opaque textures copied without blending
    int stretched_copies = 0;     // scaled quads drawn from a kept stretched copy
    int copies_stretched = 0;     // stretched copies made (the frame's or prepare's)
    int pictures_pending = 0;     // batches left out: their picture was still decoding
    int covered_commands = 0;     // left out under an opaque picture over the whole canvas
    int hidden_in_regions = 0;    // batches left out of a changed rectangle a picture hides
    int invisible_batches = 0;    // left out: no alpha anywhere, they change no pixel
    int regions = 0;              // rectangles drawn again over the last frame (0: all drawn)
    int64_t region_pixels = 0;    // their pixels
    int under_layer_regions = 0;  // rectangles started from the kept layer of still batches
    int under_layers_made = 0;
    int hidden_changes = 0;  // changed rectangles an unchanged picture over them hides
};

class Renderer {
  public:
    virtual ~Renderer() = default;

    virtual RendererKind kind() const = 0;
    // Clears the whole output (bars included) to `clear` and starts a frame.
    virtual void begin_frame(Color clear = Color(0, 0, 0, 1)) = 0;
    // Draws a list on the current frame; several lists (canvas layers) may be submitted.
    virtual void submit(const DrawList& list) = 0;
    // Finishes the frame (presents it on a window).
    virtual void end_frame() = 0;
    // Pays ahead what drawing `list` would first cost (its uploads; on a software backend
    // its tinted text and stretched copies too) without drawing it, from command `next` on
    // while `budget` has time left (at least one batch a call, and none that the last one's
    // time would carry past it).
    // True once the whole list is done; a picture still decoding, or a large picture's
    // stretched copy still being made on a worker, is passed over, and taken by another pass
    // from the start in a later call.
    virtual bool prepare(const DrawList& list, size_t& next, const platform::FrameBudget& budget) {
        (void)budget;
        next = list.commands().size();
        return true;
    }
    // The last prepare() call ended its pass with pictures still decoding.
    virtual bool prepare_waits_for_decoding() const { return false; }

    // The pixels of the last finished frame at output size; empty on the null backend. A
    // software window reads them from its surface; an accelerated one keeps its frames only
    // after set_capture_enabled(true) (reading back costs).
    virtual Image capture() const = 0;
    virtual void set_capture_enabled(bool) {}
    // capture() written as PNG to a file system path; false on failure or a null backend.
    bool capture_png(const std::string& file_path) const;

    // Call when the window (or a headless run) changes its pixel size.
    virtual void set_output_size(int width, int height) = 0;
    const CanvasMapping& mapping() const { return mapping_; }
    void set_canvas_size(Vector2 size);
    Vector2 output_to_canvas(Vector2 p) const { return mapping_.output_to_canvas(p); }
    // SDL mouse and touch positions come in window coordinates, which differ from output
    // pixels on high-density screens; this maps them to the canvas.
    virtual Vector2 window_to_canvas(Vector2 p) const { return output_to_canvas(p); }

    const RenderStats& last_frame_stats() const { return last_stats_; }
    // A window leaves out a picture whose pixels are still decoding (it shows once they are
    // in); off-screen renderers wait for them, so a capture shows every picture.
    void set_waits_for_pictures(bool waits) { waits_for_pictures_ = waits; }
    // The last frame left out a picture still decoding: present the next one even if its
    // list is the same.
    bool frame_lacked_pictures() const { return last_stats_.pictures_pending > 0; }
    // Frees this renderer's uploads of textures that no longer exist.
    virtual void trim_textures() {}
    // The bytes of pixels this renderer holds of its own: its uploads, stretched copies,
    // kept frames and layers (the memory budgets and their tests).
    virtual size_t held_pixel_bytes() const { return 0; }
    // A software backend keeps its last frame and draws again only where the list differs
    // from the last one, leaving out what an opaque picture over the whole canvas hides: the
    // same pixels. Off draws every command of every frame (tests of the drawing itself).
    void set_draws_changes_only(bool on) { draws_changes_only_ = on; }
    // The next frame is drawn whole: the output no longer holds the last one (a window
    // exposed or made again).
    virtual void invalidate() {}
    // On a software backend an opaque texture drawn opaque is copied without blending (the
    // same pixels); off blends it like any other, as tests comparing the two need.
    void set_opaque_textures_unblended(bool on);
    // On a software backend a quad that scales a whole texture is drawn from a kept copy
    // stretched to its size (the same pixels); off stretches it at every draw.
    void set_stretched_copies_kept(bool on);
    // Turning either switch makes the next frame draw whole.

    // The SDL objects behind the backend (null where there are none).
    virtual SDL_Window* sdl_window() const { return nullptr; }
    virtual SDL_Renderer* sdl_renderer() const { return nullptr; }

  protected:
    CanvasMapping mapping_;
    bool waits_for_pictures_ = true;
    bool draws_changes_only_ = true;
    bool opaque_unblended_ = true;
    bool stretched_copies_kept_ = true;
    uint64_t switch_changes_ = 0;  // the switches above turned: a kept frame is drawn whole
    RenderStats stats_;
    RenderStats last_stats_;
};

struct WindowOptions {
    std::string title = "Veltmar";
    int width = 450;  // a comfortable portrait window on desktop
    int height = 800;
    // The window is never smaller than this, opened or resized (0: no bound).
    int min_width = 0;
    int min_height = 0;
    bool resizable = true;
    bool vsync = true;
    bool prefer_software = false;  // otherwise accelerated when available
};

// A window with an SDL_Renderer (accelerated if available, else software). Initialises the
// SDL video subsystem if needed. Null on failure, with the reason on stderr. The window's
// size changes must be passed in by whoever pumps SDL events (set_output_size).
std::unique_ptr<Renderer> create_window_renderer(const WindowOptions& options = {});
// A software surface of the given pixel size (the canvas size by default). Needs no video
// subsystem and no display.
std::unique_ptr<Renderer> create_offscreen_renderer(int width = 750, int height = 1334);
// Counts commands and triangles, draws nothing.
std::unique_ptr<Renderer> create_null_renderer(int width = 750, int height = 1334);

}  // namespace veltmar
