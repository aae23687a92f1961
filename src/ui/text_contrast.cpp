#include "ui/text_contrast.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/widgets.h"
#include "ui/text_contrast_rules.h"

namespace veltmar::ui {

namespace {

// A pixel counts as part of a glyph when the text changed it visibly.
constexpr int GLYPH_DIFFERENCE = 48;
// Fewer drawn pixels than this: a label too small or covered to judge.
constexpr size_t MIN_GLYPH_PIXELS = 12;
// Labels fading in or out are judged when they have arrived.
constexpr float MIN_ALPHA = 0.9f;

void collect(Node* node, std::vector<Label*>& out) {
    if (auto* c = dynamic_cast<Control*>(node); c && !c->is_visible_in_tree()) return;
    // A disabled button is dimmed on purpose; its state is what it shows.
    if (auto* b = dynamic_cast<BaseButton*>(node); b && b->is_disabled()) return;
    if (auto* l = dynamic_cast<Label*>(node)) {
        if (!l->get_text().empty() && l->modulate_in_tree().a >= MIN_ALPHA) out.push_back(l);
    }
    for (const auto& child : node->children()) collect(child.get(), out);
}

Color at(const Image& image, int x, int y) {
    const uint8_t* p = image.pixel(x, y);
    return Color(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1.0f);
}

}  // namespace

std::vector<LowContrastText> find_low_contrast_text(Node* scope, const std::function<Image()>& draw,
                                                    float scale, Vector2 offset) {
    std::vector<LowContrastText> found;
    if (!scope) return found;
    std::vector<Label*> labels;
    collect(scope, labels);
    if (labels.empty()) return found;

    const Image with_text = draw();
    for (Label* l : labels) l->set_visible(false);
    const Image without_text = draw();
    for (Label* l : labels) l->set_visible(true);
    if (with_text.empty() || with_text.width != without_text.width ||
        with_text.height != without_text.height)
        return found;

    for (Label* l : labels) {
        Transform2D t = l->get_global_transform();
        Rect2 r = t.xform_rect({{0, 0}, l->get_size()});
        r = {offset + r.position * scale, r.size * scale};
        int x0 = std::max(0, static_cast<int>(r.position.x));
        int y0 = std::max(0, static_cast<int>(r.position.y));
        int x1 = std::min(with_text.width, static_cast<int>(r.end().x + 1));
        int y1 = std::min(with_text.height, static_cast<int>(r.end().y + 1));
        std::vector<GlyphPixel> pixels;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint8_t* a = with_text.pixel(x, y);
                const uint8_t* b = without_text.pixel(x, y);
                int d = std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
                if (d >= GLYPH_DIFFERENCE)
                    pixels.push_back({at(with_text, x, y), at(without_text, x, y)});
            }
        if (pixels.size() < MIN_GLYPH_PIXELS) continue;
        TextStyle style = l->text_style();
        bool outlined = style.outline_size > 0 && style.outline_color.a >= MIN_ALPHA;
        double ratio = text_contrast(pixels, outlined, style.color, style.outline_color);
        float glyph = static_cast<float>(style.size) *
                      std::min(std::hypot(t.x.x, t.x.y), std::hypot(t.y.x, t.y.y)) * scale;
        double floor = glyph >= LARGE_TEXT_PIXELS ? MIN_LARGE_TEXT_CONTRAST : MIN_TEXT_CONTRAST;
        if (ratio < floor) found.push_back({l->get_text(), l->get_path(), ratio});
    }
    return found;
}

}  // namespace veltmar::ui
