#include "ui/text_size.h"

#include <algorithm>
#include <cmath>

#include "engine/render/rich_text.h"
#include "engine/widgets.h"

namespace veltmar::ui {

namespace {

// Labels fading in or out are judged when they have arrived.
constexpr float VISIBLE_ALPHA = 0.05f;

float transform_scale(const Control* c) {
    Transform2D t = c->get_global_transform();
    // The shorter axis decides how tall a glyph is drawn.
    float sx = std::hypot(t.x.x, t.x.y);
    float sy = std::hypot(t.y.x, t.y.y);
    return std::min(sx, sy);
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

}  // namespace

std::vector<SmallText> find_small_text(Node* scope, float window_scale, float min_pixels) {
    std::vector<SmallText> found;
    if (scope) collect_small_texts(scope, window_scale, min_pixels, found);
    return found;
}

}  // namespace veltmar::ui
