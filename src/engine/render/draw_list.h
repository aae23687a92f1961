#pragma once

// The list of drawing commands the scene tree records each frame and a backend consumes.
// Every command is tessellated when recorded into triangles in canvas coordinates (the
// 750 x 1334 design canvas), with the current transform applied and the current modulate
// baked into the vertex colours, so backends only draw triangle batches. Each command keeps
// its kind, blend mode, texture, filter and clip rectangle for batching and inspection.
// Angles are radians, sizes design-canvas points.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/math_types.h"
#include "engine/render/texture.h"

namespace veltmar {

class Font;
struct TextStyle;
struct TextLayout;
struct RichTextLayout;

enum class BlendMode {
    Normal,         // source over, straight alpha
    Additive,       // dst + src * src_alpha (glows, sparks)
    Multiply,       // dst * src (darkening, tints)
    Premultiplied,  // source over for premultiplied colours
};

enum class TextureFilter { Linear, Nearest };

enum class DrawCommandKind {
    Rect,
    StyleBox,
    Line,
    Polyline,
    Polygon,
    Circle,
    Arc,
    Texture,
    NinePatch,
    Triangles,
    Text,
    Placeholder,  // a texture that was missing
};

struct Vertex {
    Vector2 position;
    Color color;
    Vector2 uv;  // 0..1 over the texture; ignored without one
};

// A flat style box: fill, per-side borders, per-corner radius and a soft shadow.
struct StyleBoxFlat {
    Color bg_color{0.6f, 0.6f, 0.6f, 1.0f};
    bool draw_center = true;
    float border_width[4] = {0, 0, 0, 0};  // left, top, right, bottom
    Color border_color{0.8f, 0.8f, 0.8f, 1.0f};
    float corner_radius[4] = {0, 0, 0, 0};  // top left, top right, bottom right, bottom left
    int corner_detail = 8;                  // segments per rounded corner
    Color shadow_color{0, 0, 0, 0.6f};
    float shadow_size = 0;  // feather width of the shadow; 0 draws none
    Vector2 shadow_offset{0, 0};
    float expand_margin[4] = {0, 0, 0, 0};  // grows the drawn box beyond the rect (l, t, r, b)
    bool anti_aliased = true;

    void set_border_width_all(float w) {
        for (float& b : border_width) b = w;
    }
    void set_corner_radius_all(float r) {
        for (float& c : corner_radius) c = r;
    }
};

// How a texture is put into a rectangle.
struct TextureDraw {
    Color modulate{1, 1, 1, 1};
    Rect2 src;  // region in texture pixels (atlases); empty means the whole texture
    bool flip_h = false;
    bool flip_v = false;
    bool tile = false;  // repeat at native size instead of stretching
    bool transpose = false;
    TextureFilter filter = TextureFilter::Linear;
};

struct DrawCommand {
    DrawCommandKind kind = DrawCommandKind::Rect;
    BlendMode blend = BlendMode::Normal;
    TextureRef texture;  // null for untextured triangles
    TextureFilter filter = TextureFilter::Linear;
    bool clipped = false;
    Rect2 clip;  // canvas coordinates, valid when clipped
    uint32_t vertex_offset = 0;
    uint32_t vertex_count = 0;
    uint32_t index_offset = 0;
    uint32_t index_count = 0;  // indices are relative to vertex_offset
    bool text_halo = false;    // a text's outline or shadow, drawn under its glyphs
};

// Style boxes drawn without rotation or zoom come from a bounded cache of rasterised boxes,
// one textured quad each (a software backend pays per triangle); off tessellates every box,
// as tests comparing the two need.
void set_style_box_cache_enabled(bool on);
// Boxes in the cache now (tests of its bounds).
size_t style_box_cache_size();

// `line` (white coverage) in the colour `rgba`, from a bounded cache; the line itself for
// opaque white. The software backend draws text this way, unmodulated.
TextureRef tinted_line(const TextureRef& line, const uint8_t rgba[4]);

class DrawList {
  public:
    DrawList() = default;

    void clear();  // commands and state
    // Whether `other` would draw exactly the same pixels: the same commands, textures, clips,
    // vertices and indices (the window skips presenting a frame where nothing changed).
    bool same_as(const DrawList& other) const;
    bool empty() const { return commands_.empty(); }
    const std::vector<DrawCommand>& commands() const { return commands_; }
    const std::vector<Vertex>& vertices() const { return vertices_; }
    const std::vector<uint32_t>& indices() const { return indices_; }
    // Appends another list's commands (its clips and transforms are already baked in).
    void append(const DrawList& other);
    // A copy without the commands `drop` marks (one flag per command; the rest stay).
    DrawList without(const std::vector<bool>& drop) const;

    // State. Push composes with the current value; pop restores the previous one. Popping
    // an empty stack does nothing.
    void set_transform(const Transform2D& t) { transform_ = t; }
    const Transform2D& transform() const { return transform_; }
    void push_transform(const Transform2D& t);  // current = current * t
    void pop_transform();

    void set_modulate(Color c) { modulate_ = c; }
    Color modulate() const { return modulate_; }

    // The clip is axis aligned in canvas space: the bounds of `rect` under the current
    // transform, intersected with the enclosing clip.
    void push_clip_rect(Rect2 rect);
    void pop_clip_rect();
    bool clipped() const { return !clips_.empty(); }

    void set_blend_mode(BlendMode m) { blend_ = m; }
    void push_blend_mode(BlendMode m);
    void pop_blend_mode();

    // Text is rasterised at this multiple of its size (the backend's canvas scale) so it
    // stays sharp on big windows; layout is unchanged.
    void set_text_raster_scale(float s) { text_raster_scale_ = s > 0 ? s : 1.0f; }
    float text_raster_scale() const { return text_raster_scale_; }
    // The raster scale of text drawn now: the canvas scale times the current transform's.
    float on_screen_text_scale() const;

    // Shapes.
    void draw_rect(Rect2 rect, Color color, bool filled = true, float width = 1.0f);
    void draw_style_box(Rect2 rect, const StyleBoxFlat& style);
    void draw_line(Vector2 from, Vector2 to, Color color, float width = 1.0f,
                   bool antialiased = false);
    void draw_polyline(std::span<const Vector2> points, Color color, float width = 1.0f,
                       bool antialiased = false, bool closed = false);
    // One colour per point (trails that fade along their length).
    void draw_polyline_colors(std::span<const Vector2> points, std::span<const Color> colors,
                              float width = 1.0f, bool antialiased = false);
    // A simple polygon, convex or concave (ear-clipped); self-intersecting input draws
    // whatever triangles the clipper finds, never crashes. `uvs` in texture pixels may be
    // empty; `colors` may be empty, one colour, or one per point.
    void draw_polygon(std::span<const Vector2> points, std::span<const Color> colors,
                      std::span<const Vector2> uvs = {}, const TextureRef& texture = nullptr);
    void draw_colored_polygon(std::span<const Vector2> points, Color color) {
        draw_polygon(points, std::span<const Color>(&color, 1));
    }
    void draw_circle(Vector2 center, float radius, Color color, bool filled = true,
                     float width = 1.0f, bool antialiased = true);
    // Points on the arc from start_angle to end_angle (radians, clockwise on screen as y
    // grows downwards), drawn as a polyline.
    void draw_arc(Vector2 center, float radius, float start_angle, float end_angle, int point_count,
                  Color color, float width = 1.0f, bool antialiased = false);
    // Raw triangles: positions in local coordinates, uvs 0..1; `indices` empty means
    // consecutive triples. Indices out of range drop the whole call.
    void draw_triangles(std::span<const Vertex> vertices, std::span<const uint32_t> indices = {},
                        const TextureRef& texture = nullptr,
                        TextureFilter filter = TextureFilter::Linear);

    // Textures. A null texture draws the placeholder panel over the destination.
    // At native size; a null texture has no size and draws nothing.
    void draw_texture(const TextureRef& texture, Vector2 position, Color modulate = {1, 1, 1, 1});
    void draw_texture_rect(const TextureRef& texture, Rect2 dst, const TextureDraw& how = {});
    // Nine-patch: `margins` in texture pixels (left, top, right, bottom) keep their size;
    // edges and centre stretch; the centre is left out when draw_center is false.
    void draw_nine_patch(const TextureRef& texture, Rect2 dst, const float margins[4],
                         bool draw_center = true, const TextureDraw& how = {});
    void draw_placeholder(Rect2 dst);

    // Text laid out in `box` (see font.h: alignment, wrap, ellipsis, outline, shadow). The
    // box's width or height may be 0 for unbounded.
    void draw_text(Rect2 box, std::string_view text, const TextStyle& style);
    // A layout made earlier by layout_text, drawn with its box's top left at `origin`.
    void draw_text_layout(Vector2 origin, const TextLayout& layout, const TextStyle& style);
    // A rich text layout (rich_text.h) with its top left at `origin`.
    void draw_rich_text(Vector2 origin, const RichTextLayout& layout, const TextStyle& base);

    // Raw access for effects that build their own geometry in canvas coordinates: adds a
    // command with the current blend and clip; transforms and modulate are NOT applied.
    void add_canvas_triangles(DrawCommandKind kind, std::span<const Vertex> vertices,
                              std::span<const uint32_t> indices, const TextureRef& texture,
                              TextureFilter filter = TextureFilter::Linear, bool text_halo = false);

  private:
    // Starts a command with the current state; vertices added next are transformed and
    // modulated by the caller of add_vertex.
    DrawCommand& begin_command(DrawCommandKind kind, const TextureRef& texture,
                               TextureFilter filter);
    uint32_t add_vertex(Vector2 local, Color color, Vector2 uv = {});
    void add_index(uint32_t a, uint32_t b, uint32_t c);
    void end_command();
    void add_quad(Vector2 p0, Vector2 p1, Vector2 p2, Vector2 p3, Color color, Vector2 uv0,
                  Vector2 uv1, Vector2 uv2, Vector2 uv3);
    void add_strip(std::span<const Vector2> points, std::span<const Color> colors, float width,
                   bool antialiased, bool closed);
    // The triangles of a style box whose expanded rect is `r`, into the current command.
    void add_style_box_geometry(Rect2 r, const StyleBoxFlat& s);
    // Draws the box as one copy of its rasterised look when the transform allows; false
    // when the caller must tessellate it.
    bool draw_cached_style_box(Rect2 r, const StyleBoxFlat& s);
    // One line of text (white coverage) in `color` times the modulate; `halo` for an
    // outline or shadow pass.
    void add_text_quad(const TextureRef& line, Rect2 dst, Color color, bool halo);
    void draw_texture_quad(const TextureRef& texture, Rect2 dst, Rect2 src_px,
                           const TextureDraw& how);

    std::vector<DrawCommand> commands_;
    std::vector<Vertex> vertices_;
    std::vector<uint32_t> indices_;

    Transform2D transform_;
    Color modulate_{1, 1, 1, 1};
    BlendMode blend_ = BlendMode::Normal;
    float text_raster_scale_ = 1.0f;
    std::vector<Transform2D> transforms_;
    std::vector<Color> modulates_;
    std::vector<Rect2> clips_;  // canvas space, already intersected
    std::vector<BlendMode> blends_;
};

}  // namespace veltmar
