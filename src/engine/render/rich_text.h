#pragma once

// A small rich text: the few bracket tags the game's texts use, parsed into styled spans
// and laid out at a width. Drawing is DrawList::draw_rich_text; the rich text label widget
// builds on this. Parsing is lenient: unknown or malformed tags are shown as text and
// nothing ever fails.
//
// Tags: [center]..[/center] (centred lines), [right]..[/right], [color=#rrggbb]..[/color]
// (also #rgb, #rrggbbaa and a few names), [outline_size=N]..[/outline_size] (the
// stroke's whole width: a ring of N / 2, rounded up, round each glyph),
// [outline_color=#..]..[/outline_color], [font_size=N]..[/font_size],
// [url=target]..[/url] or [url]target[/url] (clickable), [b] [i] [u] (accepted, drawn
// plain), and the escapes [lb] "[" and [rb] "]". A closing tag closes the innermost open
// tag of its name and every tag opened inside it; a closing tag with nothing to close is
// text. Tags left open run to the end.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/math_types.h"
#include "engine/render/font.h"

namespace veltmar {

struct RichSpan {
    std::string text;  // UTF-8; may hold '\n'
    std::optional<Color> color;
    std::optional<int> outline_size;
    std::optional<Color> outline_color;
    std::optional<int> font_size;
    HAlign align = HAlign::Left;  // Left: the layout's base alignment
    std::string url;              // non-empty inside [url]
    bool operator==(const RichSpan&) const = default;
};

struct RichText {
    std::vector<RichSpan> spans;     // adjacent spans of equal style are merged
    std::string plain_text() const;  // the text without tags
};

RichText parse_rich_text(std::string_view bbcode);
// Text with "[" and "]" escaped so it shows literally.
std::string escape_rich_text(std::string_view text);

// One drawn piece: a part of a span on one line.
struct RichRun {
    std::string text;
    Vector2 position;  // top left of the line box, relative to the layout
    float width = 0;
    float baseline = 0;  // from position.y
    int span = 0;        // index into RichText::spans
    int size = 0;
    Color color;
    int outline_size = 0;
    Color outline_color;
};

struct RichUrlHit {
    std::string url;
    Rect2 rect;  // relative to the layout
};

struct RichTextLayout {
    std::vector<RichRun> runs;
    std::vector<RichUrlHit> urls;  // one rect per line piece of each url span
    float width = 0;
    float content_height = 0;
    int line_count = 0;
    FontRef font;

    // The url under a point (layout coordinates), or null.
    const std::string* url_at(Vector2 point) const;
};

// Lays out at `width` (<= 0: no wrapping) with `base` giving the font, size, colours,
// outline, wrap mode (Word when None is given and width > 0) and line spacing.
RichTextLayout layout_rich_text(const RichText& text, const TextStyle& base, float width);
// The content height at a width, as layout_rich_text gives it.
float rich_text_height(const RichText& text, const TextStyle& base, float width);

}  // namespace veltmar
