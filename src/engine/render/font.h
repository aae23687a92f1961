#pragma once

// Fonts, measuring and text layout over SDL2_ttf. A Font is a list of faces in fallback
// order; every code point is drawn with the first face that has it. Sizes are pixel sizes
// on the design canvas. Measuring needs no renderer (only SDL_ttf), so the null backend,
// the offscreen backend and tests measure identically. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/math_types.h"
#include "engine/render/texture.h"

namespace veltmar {

class Font;
struct FontCaches;
using FontRef = std::shared_ptr<Font>;

// The packaged game font, looked for at the asset root.
inline constexpr const char* GAME_FONT_FILE = "江西拙楷2.0.ttf";
inline constexpr const char* SYSTEM_KAI_FONT = "/usr/share/fonts/truetype/arphic/ukai.ttc";
inline constexpr const char* SYSTEM_FALLBACK_FONT =
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

enum class WrapMode {
    None,  // lines break only at '\n'
    Word,  // CJK breaks per character, Latin words stay whole (split only when longer than
           // a line)
    Any,   // break at any character
};
// Closing punctuation (，。、！？）…) that word wrap keeps at the end of a line with what comes
// before it, never at the start of the next.
bool keeps_off_line_start(char32_t cp);

struct TextStyle {
    FontRef font;  // null: the default font
    int size = 24;
    Color color{1, 1, 1, 1};
    int outline_size = 0;  // pixels around each glyph; 0 for none
    Color outline_color{0, 0, 0, 1};
    Color shadow_color{0, 0, 0, 0};  // alpha 0 for no shadow
    Vector2 shadow_offset{1, 1};
    HAlign h_align = HAlign::Left;
    VAlign v_align = VAlign::Top;
    float line_spacing = 0;  // extra pixels between lines, may be negative
    WrapMode wrap = WrapMode::None;
    bool ellipsis = false;  // trim with "…" what does not fit the box (width, then lines)
    bool clip = false;      // clip drawing to the box
    bool vertical = false;  // one glyph per line, top to bottom; columns left to right
    int max_lines = 0;      // 0: as many as fit (all when the box height is 0)
};

// A laid out block of text, relative to its box's top left.
struct TextLine {
    std::string text;  // UTF-8, without the line break
    Vector2 position;  // top left of the line box
    float width = 0;
    float height = 0;  // line height
};

struct TextLayout {
    std::vector<TextLine> lines;
    Vector2 box_size;        // as given
    Vector2 content_size;    // the lines' bounds
    bool truncated = false;  // lines dropped or an ellipsis added
    bool vertical = false;   // each line is one glyph; columns in `position`
};

struct GlyphMetrics {
    float advance = 0;
    bool provided = false;  // some face has the glyph
};

class Font {
  public:
    struct FaceSource {
        std::string path;   // file system path or packaged path (resolved like textures)
        int index = 0;      // face inside a collection (.ttc)
        bool bold = false;  // strokes thickened by the rasteriser (a face with no bold cut)
        // Strokes thickened where drawn at fewer pixels than this (0: never): a face of fine
        // strokes, whose small print blurs to grey in a small window.
        int bold_below = 0;
        // The face draws only the printable ASCII (figures, Latin letters, their signs); the
        // faces after it draw the rest.
        bool ascii_only = false;
    };

    // Faces in fallback order; those that do not open are skipped. Null if none opens.
    static FontRef open(const std::vector<FaceSource>& faces);
    // The theme's default font: the packaged game font when present, else the system kai
    // font; the plain system font is the fallback for glyphs they lack. Made on first call.
    static FontRef default_font();

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    uint64_t id() const { return id_; }
    int face_count() const { return static_cast<int>(faces_.size()); }
    const std::string& face_path(int i) const { return faces_[i].path; }
    const FaceSource& face(int i) const { return faces_[i]; }
    // Which face draws the code point: the first that provides it, else 0.
    int face_for(char32_t code_point) const;
    bool has_glyph(char32_t code_point) const;

    // Metrics of the first face at a size.
    float ascent(int size) const;
    float line_height(int size) const;
    float char_advance(char32_t code_point, int size) const;
    // Width of a single line (the widest line if it holds '\n').
    float string_width(std::string_view text, int size) const;

    // One glyph as white coverage (alpha = ink), with its offset from the pen position on
    // the baseline: draw at (pen.x + left, baseline + top). `outline` > 0 gives the glyph
    // grown by that many pixels instead (for outlines).
    struct GlyphImage {
        Image image;
        int left = 0;
        int top = 0;  // usually negative (above the baseline)
    };
    const GlyphImage& glyph_image(char32_t code_point, int size, int outline = 0) const;

    // A single line rendered as white coverage, at `raster_scale` times the size; the
    // baseline is at `baseline` pixels from the image top and the pen started at `pad`.
    struct LineImage {
        TextureRef texture;  // null for an empty or blank line
        float pad = 0;       // left padding in output pixels (outline and overhang)
        float baseline = 0;
        float raster_scale = 1;
    };
    // Cached per (size, outline, scale, text) in a bounded first-in-first-out cache.
    LineImage line_image(std::string_view line, int size, int outline = 0,
                         float raster_scale = 1.0f) const;

    // The bytes this font's glyph and line caches hold.
    size_t cache_bytes() const;

  private:
    Font() = default;
    void* ttf(int face, int size) const;  // TTF_Font*, opened on demand per size
    bool bold_at(int face, int size) const;

    uint64_t id_ = 0;
    std::vector<FaceSource> faces_;
    std::unique_ptr<FontCaches> caches_;
};

// Resolves the style's font (null means the default font).
FontRef style_font(const TextStyle& style);

// Measuring.
float text_line_height(const TextStyle& style);
float text_width(std::string_view text, const TextStyle& style);  // widest line, no wrap
// Lines of `text` at `width` (<= 0: no width limit) under the style's wrap mode.
std::vector<std::string> break_text_lines(std::string_view text, const TextStyle& style,
                                          float width);
// Height of the wrapped paragraph: n lines * line height + (n - 1) * line spacing.
float text_height(std::string_view text, const TextStyle& style, float width);

// The full layout in a box (size components <= 0 are unbounded): wrap, alignment,
// max lines, ellipsis, vertical text.
TextLayout layout_text(std::string_view text, const TextStyle& style, Vector2 box_size);

// Shrink to fit: the largest size in [min_size, style.size] at which the text fits the box
// (width only when wrap is None, else the wrapped height too); min_size when none fits.
int fit_text_size(std::string_view text, const TextStyle& style, Vector2 box_size,
                  int min_size = 8);

// `text` shortened with "…" so that its single-line width fits `width` (unchanged if it
// already fits; just "…" or empty if nothing else fits).
std::string ellipsize_text(std::string_view text, const TextStyle& style, float width);

// The whole text (laid out in box) rendered into an image in the style's colours, with
// outline and shadow, for effects that recolour text (gradients). Empty when blank.
Image render_text_image(std::string_view text, const TextStyle& style, Vector2 box_size);

}  // namespace veltmar
