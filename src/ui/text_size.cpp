#include "ui/text_size.h"

#include <algorithm>
#include <cmath>

#include "core/utf8.h"
#include "engine/render/rich_text.h"
#include "engine/widgets.h"
#include "ui/drawn_look.h"
#include "ui/ui_textures.h"

namespace veltmar::ui {

namespace {

// Labels fading in or out are judged when they have arrived.
constexpr float VISIBLE_ALPHA = 0.05f;

float transform_scale(const Control* c) {
    Transform2D t = c->get_global_transform();
    // The glyphs' height reads, unless they are squeezed too narrow for it.
    float sx = std::hypot(t.x.x, t.x.y);
    float sy = std::hypot(t.y.x, t.y.y);
    return std::min(sy, sx / MIN_CONDENSE);
}

// The smallest size a rich text draws: its base size, or a smaller [font_size] span.
int smallest_rich_size(const RichTextLabel* r) {
    int base = r->get_theme_font_size("normal_font_size");
    int smallest = base;
    RichText parsed = parse_rich_text(r->get_text());
    for (const RichSpan& span : parsed.spans) {
        bool blank = std::all_of(span.text.begin(), span.text.end(),
                                 [](char ch) { return ch == ' ' || ch == '\n'; });
        if (blank) continue;
        smallest = std::min(smallest, span.font_size.value_or(base));
    }
    return smallest;
}

void collect_small_texts(Node* node, float window_scale, float min_pixels,
                         std::vector<SmallText>& out) {
    auto* c = dynamic_cast<Control*>(node);
    if (c && !c->is_visible_in_tree()) return;
    if (c && c->modulate_in_tree().a < VISIBLE_ALPHA) return;
    if (c) {
        std::string text;
        int size = 0;
        if (auto* l = dynamic_cast<Label*>(node)) {
            text = l->get_text();
            size = l->text_style().size;
        } else if (auto* b = dynamic_cast<Button*>(node)) {
            text = b->get_text();
            size = b->get_theme_font_size();
        } else if (auto* r = dynamic_cast<RichTextLabel*>(node)) {
            text = r->get_parsed_text();
            size = smallest_rich_size(r);
        }
        bool blank =
            std::all_of(text.begin(), text.end(), [](char ch) { return ch == ' ' || ch == '\n'; });
        if (!blank && c->get_size().x > 0 && c->get_size().y > 0) {
            float pixels = static_cast<float>(size) * transform_scale(c) * window_scale;
            if (pixels + 1e-3f < min_pixels) out.push_back({text, c->get_path(), pixels});
        }
    }
    for (const auto& child : node->children())
        collect_small_texts(child.get(), window_scale, min_pixels, out);
}

// A glyph's ink: where the line's coverage is at least half.
constexpr uint8_t SIZE_INK_ALPHA = 128;

enum class Glyphs { Marks, Figures, Chinese };

// What a line holds worth measuring: Chinese characters (whose ink, from 一 to 高, says little
// of their size alone), else figures and letters, else marks alone (a dash, a dot).
Glyphs glyphs_of(std::string_view line) {
    Glyphs found = Glyphs::Marks;
    for (size_t i = 0; i < line.size();) {
        const char32_t cp = utf8_next(line, i);
        if ((cp >= 0x3400 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF))
            return Glyphs::Chinese;
        if ((cp >= U'0' && cp <= U'9') || (cp >= U'A' && cp <= U'Z') || (cp >= U'a' && cp <= U'z'))
            found = Glyphs::Figures;
    }
    return found;
}

// A line's Chinese is judged against the same line drawn in the game's face at the floor's
// size, so a line of 一 and 二 counts as one of 高 does. Two rasters of one line differ by up
// to a row and a half at their edges: a line that much short of the other is within rounding.
constexpr float CHINESE_SLACK = 1.5f;

// The height of the line image's ink in its rows: whole rows of ink (a glyph's figure is read
// that way against a fixed floor), or with the faint rows at its top and bottom counted by
// their coverage (to set two rasters of one line side by side).
float ink_height(const Image& img, bool with_edges) {
    std::vector<uint8_t> row_max(static_cast<size_t>(img.height), 0);
    int top = -1, bottom = -1;
    for (int y = 0; y < img.height; ++y) {
        const uint8_t* row = img.pixel(0, y);
        for (int x = 0; x < img.width; ++x) row_max[y] = std::max(row_max[y], row[x * 4 + 3]);
        if (row_max[y] < SIZE_INK_ALPHA) continue;
        if (top < 0) top = y;
        bottom = y;
    }
    if (top < 0) return 0.0f;
    float height = static_cast<float>(bottom - top + 1);
    if (with_edges) {
        if (top > 0) height += static_cast<float>(row_max[top - 1]) / 255.0f;
        if (bottom + 1 < img.height) height += static_cast<float>(row_max[bottom + 1]) / 255.0f;
    }
    return height;
}

}  // namespace

std::vector<SmallText> find_small_glyphs(const DrawnLook& look, Node* scope, float window_scale,
                                         float min_pixels, float text_floor) {
    std::vector<SmallText> found;
    if (!scope) return found;
    const std::vector<DrawCommand>& commands = look.list.commands();
    const std::vector<Vertex>& vertices = look.list.vertices();
    // Per control, each line once: a text drawn twice (a halo, a repeat) is one finding.
    std::vector<std::pair<const Control*, std::string>> seen;
    // Text under a backdrop (a modal's shade, the tutorial's spotlight) is not read now.
    for (size_t i = first_on_top(look); i < commands.size(); ++i) {
        const DrawCommand& c = commands[i];
        const Control* owner = look.owner[i];
        if (c.kind != DrawCommandKind::Text || c.text_halo || !c.texture || c.vertex_count < 3 ||
            !owner || !in_scope(scope, owner))
            continue;
        const Vertex* v = vertices.data() + c.vertex_offset;
        if (v[0].color.a < VISIBLE_ALPHA) continue;
        // The line's words: the picture is named after them, with any effect after a '#'.
        std::string line = c.texture->name();
        if (line.starts_with("text:")) line.erase(0, 5);
        if (size_t effect = line.rfind('#');
            effect != std::string::npos && line.find(';', effect) != std::string::npos)
            line.erase(effect);
        const Glyphs kind = glyphs_of(line);
        if (kind == Glyphs::Marks) continue;
        const Image& img = c.texture->image();
        if (img.empty()) continue;
        // The picture's height as drawn (an effect may have redrawn the quad as triangles),
        // carried into the window.
        float y0 = v[0].position.y, y1 = y0, v0 = v[0].uv.y, v1 = v0;
        for (uint32_t k = 1; k < c.vertex_count; ++k) {
            y0 = std::min(y0, v[k].position.y), y1 = std::max(y1, v[k].position.y);
            v0 = std::min(v0, v[k].uv.y), v1 = std::max(v1, v[k].uv.y);
        }
        if (v1 - v0 <= 1e-6f) continue;
        const float drawn = (y1 - y0) / (v1 - v0) * window_scale;
        const bool chinese = kind == Glyphs::Chinese;
        const float pixels = ink_height(img, chinese) * drawn / static_cast<float>(img.height);
        float shown = pixels;
        if (kind == Glyphs::Figures && pixels + 1e-3f >= min_pixels) continue;
        if (chinese) {
            FontRef face = ui_font();
            const Font::LineImage reference =
                face ? face->line_image(line, static_cast<int>(std::lround(text_floor)))
                     : Font::LineImage();
            const float ink = reference.texture ? ink_height(reference.texture->image(), true) : 0;
            if (ink <= 0.0f || pixels + CHINESE_SLACK + 1e-3f >= ink) continue;
            shown = text_floor * pixels / ink;
        }
        const std::pair<const Control*, std::string> key{owner, line};
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
        seen.push_back(key);
        found.push_back({line, owner->get_path(), shown, kind == Glyphs::Figures});
    }
    return found;
}

std::vector<SmallText> find_small_text(Node* scope, float window_scale, float min_pixels) {
    std::vector<SmallText> found;
    if (scope) collect_small_texts(scope, window_scale, min_pixels, found);
    return found;
}

}  // namespace veltmar::ui
