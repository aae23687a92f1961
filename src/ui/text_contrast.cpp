#include "ui/text_contrast.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "engine/control.h"
#include "engine/widgets.h"
#include "ui/covered_text.h"
#include "ui/node_util.h"
#include "ui/text_contrast_rules.h"

namespace veltmar::ui {

namespace {

// A pixel is part of a stroke where the glyph covers at least this much of it.
constexpr float STROKE_COVERAGE = 0.5f;
// Fewer stroke pixels than this: a text too small or too covered to judge.
constexpr size_t MIN_STROKE_PIXELS = 12;
// Texts fading in or out are judged when they have arrived.
constexpr float MIN_ALPHA = 0.9f;
// A stroke pixel the render shows unchanged lies under something drawn later: not this check's
// to judge (the covered-text finder's).
constexpr int HIDDEN_DIFFERENCE = 3;
// A stroke pixel under this much of a tip the player opened is the tip's.
constexpr float TIPPED_ALPHA = 0.3f;
// A character whose strokes on a portrait are fewer than this share of the fullest one's is a
// dot or a stroke's end poking onto the picture, not a character read there.
constexpr size_t CHARACTER_SHARE = 4;
// Small print's rim is a pixel or so wide: below this drawn size it does not carry a word
// across a picture. Larger words' rims do.
constexpr float THIN_RIM_PIXELS = 19.0f;

struct Looked {
    Control* control;
    int size;  // the font size in design units
};

int font_size_of(Control* c) {
    if (auto* l = dynamic_cast<Label*>(c)) return l->text_style().size;
    if (auto* r = dynamic_cast<RichTextLabel*>(c))
        return r->get_theme_font_size("normal_font_size");
    return c->get_theme_font_size();
}

constexpr const char* DIMMED_META = "dimmed_on_purpose";
constexpr const char* PORTRAIT_GROUND_META = "portrait_ground";
constexpr const char* SIGN_META = "sign";

// A person's head, or the ground their portrait stands on.
bool portrait_part(const Control* c) {
    return shows_head(c) || c->get_meta(PORTRAIT_GROUND_META, Value(false)).as_bool();
}

void collect(Node* node, std::vector<Looked>& out, std::vector<Control*>& signs) {
    auto* c = dynamic_cast<Control*>(node);
    if (c && !c->is_visible_in_tree()) return;
    // A disabled button is dimmed on purpose; its state is what it shows.
    if (auto* b = dynamic_cast<BaseButton*>(node); b && b->is_disabled()) return;
    if (node->get_meta(DIMMED_META, Value(false)).as_bool()) return;
    const bool text = dynamic_cast<Label*>(node) || dynamic_cast<Button*>(node) ||
                      dynamic_cast<RichTextLabel*>(node);
    if (c && text && !text_of(c).empty() && c->modulate_in_tree().a >= MIN_ALPHA)
        out.push_back({c, font_size_of(c)});
    if (c && c->get_meta(SIGN_META, Value(false)).as_bool() && c->modulate_in_tree().a >= MIN_ALPHA)
        signs.push_back(c);
    for (const auto& child : node->children()) collect(child.get(), out, signs);
}

Color at(const Image& image, int x, int y) {
    const uint8_t* p = image.pixel(x, y);
    return Color(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1.0f);
}

}  // namespace

void mark_dimmed(Node* node, bool dimmed) {
    set_meta_flag(node, DIMMED_META, dimmed);
}

void mark_sign(Node* picture, bool sign) {
    set_meta_flag(picture, SIGN_META, sign);
}

void mark_portrait_ground(Node* picture) {
    if (picture) picture->set_meta(PORTRAIT_GROUND_META, Value(true));
}

std::vector<LowContrastText> find_low_contrast_text(
    SceneTree* tree, Node* scope, const std::function<Image(const DrawList&)>& render,
    OutputMapping out) {
    std::vector<LowContrastText> found;
    if (!tree || !scope) return found;
    std::vector<Looked> looked;
    std::vector<Control*> signs;
    collect(scope, looked, signs);
    if (looked.empty() && signs.empty()) return found;
    const DrawnLook look = draw_for_look(tree, out.scale);
    const std::vector<DrawCommand>& commands = look.list.commands();
    std::map<const Control*, std::vector<size_t>> glyphs;
    for (const Looked& l : looked) glyphs[l.control];
    // The glyphs go, their outlines and shadows stay (they lie under the glyphs as drawn);
    // then the halos go too, for the page under the whole text.
    std::vector<bool> drop(commands.size(), false), bare(commands.size(), false);
    std::set<const Control*> haloed;
    // Text under a backdrop (a modal's shade, the tutorial's spotlight) is dimmed on purpose.
    const size_t first = first_on_top(look);
    for (size_t i = first; i < commands.size(); ++i) {
        if (commands[i].kind != DrawCommandKind::Text) continue;
        auto it = glyphs.find(look.owner[i]);
        if (it == glyphs.end()) continue;
        bare[i] = true;
        if (commands[i].text_halo) {
            haloed.insert(look.owner[i]);
            continue;
        }
        it->second.push_back(i);
        drop[i] = true;
    }
    const Image with_text = render(look.list);
    const Image without_text = render(look.list.without(drop));
    // Small words laid on a person's portrait read against the picture, not their rim: face,
    // hair, robe and sky change tone under every character, and a thin rim does not carry a
    // light word across a white collar or a pale sky. There each character is judged against the
    // page under the whole text (a band laid under the words counts, their own outline does not).
    std::vector<size_t> heads;
    for (size_t i = first; i < commands.size(); ++i)
        if (commands[i].kind != DrawCommandKind::Text && look.owner[i] &&
            portrait_part(look.owner[i]))
            heads.push_back(i);
    const Image page = haloed.empty() && heads.empty() ? Image() : render(look.list.without(bare));
    if (with_text.empty() || with_text.width != without_text.width ||
        with_text.height != without_text.height ||
        ((!haloed.empty() || !heads.empty()) &&
         (page.width != with_text.width || page.height != with_text.height)))
        return found;
    const PixelRect window{0, 0, with_text.width, with_text.height};

    // What lies over the page (a tip the player opened, a list dropped down) is read in its
    // stead, and a light passing over it (a burst's flash, a glow) washes it for a moment: the
    // words under either are not looked at where it lies.
    std::vector<size_t> over;
    for (size_t i = first; i < commands.size(); ++i)
        if (commands[i].blend == BlendMode::Additive ||
            (look.owner[i] && draws_over(commands[i], look.owner[i]) &&
             lies_over_page(look.owner[i])))
            over.push_back(i);

    std::vector<float> cover, tipped, on_head, hidden;
    for (const Looked& l : looked) {
        const std::vector<size_t>& mine = glyphs[l.control];
        if (mine.empty()) continue;
        Rect2 reach;
        for (size_t k = 0; k < mine.size(); ++k) {
            const Rect2 b = out.place(command_bounds(look.list, commands[mine[k]]));
            reach = k == 0 ? b : reach.merge(b);
        }
        const PixelRect area = meet(window, pixels_of(reach));
        if (area.empty()) continue;
        cover.assign(area.count(), 0.0f);
        for (size_t i : mine) raster_alpha(look.list, commands[i], area, cover, nullptr, out);
        tipped.assign(area.count(), 0.0f);
        const Rect2 words = Rect2(Vector2(area.x0, area.y0), Vector2(area.width(), area.height()));
        for (size_t i : over)
            if (i > mine.front() &&
                out.place(command_bounds(look.list, commands[i])).intersects(words))
                raster_alpha(look.list, commands[i], area, tipped, nullptr, out);
        // Where a plate (a realm badge, a bar) is drawn over the picture, the words lie on it.
        size_t head_from = 0;
        bool over_head = false;
        for (size_t i : heads)
            if (i < mine.front() &&
                out.place(command_bounds(look.list, commands[i])).intersects(words)) {
                if (!over_head) {
                    on_head.assign(area.count(), 0.0f);
                    hidden.assign(area.count(), 0.0f);
                    head_from = i;
                }
                over_head = true;
                raster_alpha(look.list, commands[i], area, on_head, nullptr, out);
            }
        for (size_t i = head_from + 1; over_head && i < mine.front(); ++i)
            if (commands[i].kind != DrawCommandKind::Text && look.owner[i] &&
                !portrait_part(look.owner[i]) && draws_over(commands[i], look.owner[i]) &&
                out.place(command_bounds(look.list, commands[i])).intersects(words))
                raster_alpha(look.list, commands[i], area, hidden, nullptr, out);
        const Transform2D t = l.control->get_global_transform();
        const float drawn = static_cast<float>(l.size) *
                            std::min(std::hypot(t.x.x, t.x.y), std::hypot(t.y.x, t.y.y)) *
                            out.scale;
        // A character's square: as high as the words are drawn.
        const float side = std::max(4.0f, drawn);
        std::map<std::pair<int, int>, std::vector<GlyphPixel>> characters;
        size_t on_portrait = 0;
        std::vector<GlyphPixel> pixels, on_page;
        const bool halo = haloed.count(l.control) > 0;
        size_t strokes = 0;
        for (int y = area.y0; y < area.y1; ++y)
            for (int x = area.x0; x < area.x1; ++x) {
                const size_t k = (y - area.y0) * area.width() + (x - area.x0);
                if (cover[k] < STROKE_COVERAGE || tipped[k] >= TIPPED_ALPHA) continue;
                ++strokes;
                const uint8_t* a = with_text.pixel(x, y);
                const uint8_t* b = without_text.pixel(x, y);
                const int d = std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
                if (d <= HIDDEN_DIFFERENCE) continue;
                pixels.push_back({at(with_text, x, y), at(without_text, x, y)});
                if (halo) on_page.push_back({at(with_text, x, y), at(page, x, y)});
                if (over_head && on_head[k] >= STROKE_COVERAGE && hidden[k] < COVER_ALPHA) {
                    ++on_portrait;
                    characters[{static_cast<int>((x - area.x0) / side),
                                static_cast<int>((y - area.y0) / side)}]
                        .push_back(
                            {at(with_text, x, y), at(page.empty() ? without_text : page, x, y)});
                }
            }
        if (pixels.size() < MIN_STROKE_PIXELS || pixels.size() * 2 < strokes) continue;
        // The strokes read against their halo as drawn, or against the page under the text (a
        // shadow in the words' own colour only thickens them).
        double ratio = std::max(text_contrast(pixels), text_contrast(on_page));
        const double floor =
            drawn >= LARGE_TEXT_PIXELS ? MIN_LARGE_TEXT_CONTRAST : MIN_TEXT_CONTRAST;
        bool portrait = false;
        if (on_portrait >= MIN_STROKE_PIXELS && drawn < THIN_RIM_PIXELS) {
            size_t fullest = 0;
            for (const auto& [square, glyph] : characters)
                fullest = std::max(fullest, glyph.size());
            for (const auto& [square, glyph] : characters) {
                if (glyph.size() * CHARACTER_SHARE < fullest) continue;
                const double read = text_contrast(glyph);
                if (read < floor && read < ratio) {
                    ratio = read;
                    portrait = true;
                }
            }
        }
        if (ratio < floor)
            found.push_back({text_of(l.control), l.control->get_path(), ratio, portrait});
    }
    // A sign's ink against its ground: the darkest and the lightest tenth of the middle half
    // of the picture as the window shows it (its ring and rim lie outside), where it is drawn:
    // a clip (a seat grid scrolled) may leave part or all of it unseen.
    for (Control* sign : signs) {
        const Rect2 box = sign->get_global_transform().xform_rect(Rect2({0, 0}, sign->get_size()));
        Rect2 drawn;
        for (size_t i = 0; i < commands.size(); ++i) {
            if (look.owner[i] != sign) continue;
            const Rect2 b = command_bounds(look.list, commands[i]);
            if (b.has_area()) drawn = drawn.has_area() ? drawn.merge(b) : b;
        }
        const Rect2 middle =
            Rect2(box.position + box.size * 0.25f, box.size * 0.5f).intersection(drawn);
        if (!middle.has_area()) continue;
        const PixelRect area = meet(window, pixels_of(out.place(middle)));
        if (area.count() < MIN_STROKE_PIXELS) continue;
        std::vector<double> light;
        for (int y = area.y0; y < area.y1; ++y)
            for (int x = area.x0; x < area.x1; ++x)
                light.push_back(relative_luminance(at(with_text, x, y)));
        std::sort(light.begin(), light.end());
        const double dark = light[light.size() / 10], bright = light[light.size() * 9 / 10];
        const double ratio = (bright + 0.05) / (dark + 0.05);
        if (ratio < MIN_LARGE_TEXT_CONTRAST) found.push_back({SIGN_TEXT, sign->get_path(), ratio});
    }
    return found;
}

}  // namespace veltmar::ui
