// The rarity dress of the popup: the breathing title glow, the contour glow that hugs the
// frame's pictures and the title frame, and the halo of motes. The contour glow is worked out
// on the processor from a mask of the pictures and kept as a picture (the bake); while the
// frame moves, the bake of the finished frame is cut a little above the moving bottom roll and
// the glow of the roll with the paper just above it rides with the roll, joining the bake
// where both are the glow of a plain paper edge; so the glow follows what is visible without
// being made again.

#include <algorithm>
#include <cmath>

#include "engine/effects/canvas_effects.h"
#include "shell/game_host.h"
#include "ui/node_util.h"
#include "xunyuan/xunyuan_roll_rules.h"
#include "xunyuan_popup/xunyuan_popup_border_particles.h"
#include "xunyuan_popup/xunyuan_template_dialog.h"

namespace veltmar::xunyuan_popup {

namespace {

constexpr float GLOW_COMPUTE_SCALE = 0.5f;
constexpr int GLOW_CORE_RADIUS = 5;   // pixels at the compute scale
constexpr int GLOW_HALO_RADIUS = 20;  // pixels at the compute scale

struct GlowSource {
    TextureRef texture;
    Rect2 rect;  // popup units
    float visible_height = 0;
};

// Box blur of a float plane, `passes` times per axis (three make it nearly Gaussian). Both
// axes walk the plane row by row (the vertical one keeps a running sum per column).
void box_blur(std::vector<float>& plane, int w, int h, int radius, int passes = 3) {
    if (radius <= 0 || w <= 0 || h <= 0) return;
    std::vector<float> tmp(plane.size());
    std::vector<float> sums(static_cast<size_t>(w));
    const float inv = 1.0f / static_cast<float>(2 * radius + 1);
    auto row = [w](std::vector<float>& p, int y) { return &p[static_cast<size_t>(y) * w]; };
    for (int p = 0; p < passes; ++p) {
        for (int y = 0; y < h; ++y) {
            const float* in = row(plane, y);
            float* out = row(tmp, y);
            float sum = 0;
            for (int i = -radius; i <= radius; ++i) sum += in[std::clamp(i, 0, w - 1)];
            for (int x = 0; x < w; ++x) {
                out[x] = sum * inv;
                sum += in[std::min(x + radius + 1, w - 1)] - in[std::max(x - radius, 0)];
            }
        }
        std::fill(sums.begin(), sums.end(), 0.0f);
        for (int i = -radius; i <= radius; ++i) {
            const float* in = row(tmp, std::clamp(i, 0, h - 1));
            for (int x = 0; x < w; ++x) sums[static_cast<size_t>(x)] += in[x];
        }
        for (int y = 0; y < h; ++y) {
            float* out = row(plane, y);
            const float* add = row(tmp, std::min(y + radius + 1, h - 1));
            const float* sub = row(tmp, std::max(y - radius, 0));
            for (int x = 0; x < w; ++x) {
                out[x] = sums[static_cast<size_t>(x)] * inv;
                sums[static_cast<size_t>(x)] += add[x] - sub[x];
            }
        }
    }
}

int glow_pixels(float units) {
    return std::max(1, static_cast<int>(std::ceil(units * GLOW_COMPUTE_SCALE)));
}

// The glow around the opaque parts of the sources, in an area `size` (popup units) whose
// origin lies `origin` above and left of the popup's. Pure: it runs on a decode worker.
Image contour_glow_image(const std::vector<GlowSource>& sources, Vector2 origin, Vector2 size,
                         const RarityGlow& g, Color colour) {
    int w = glow_pixels(size.x);
    int h = glow_pixels(size.y);
    std::vector<float> mask(static_cast<size_t>(w) * h, 0.0f);
    for (const GlowSource& s : sources) {
        if (!s.texture || s.rect.size.x <= 0 || s.rect.size.y <= 0 || s.visible_height <= 0.5f)
            continue;
        int rw = std::max(1, static_cast<int>(std::lround(s.rect.size.x * GLOW_COMPUTE_SCALE)));
        int rh = std::max(1, static_cast<int>(std::lround(s.rect.size.y * GLOW_COMPUTE_SCALE)));
        // The picture at the mask's scale.
        const Image small = image_resize(s.texture->image(), rw, rh, true);
        if (small.empty()) continue;
        int ox = static_cast<int>(std::lround((s.rect.position.x - origin.x) * GLOW_COMPUTE_SCALE));
        int oy = static_cast<int>(std::lround((s.rect.position.y - origin.y) * GLOW_COMPUTE_SCALE));
        int rows =
            std::min(rh, static_cast<int>(std::lround(s.visible_height * GLOW_COMPUTE_SCALE)));
        for (int y = 0; y < rows; ++y) {
            int ty = oy + y;
            if (ty < 0 || ty >= h) continue;
            for (int x = 0; x < rw; ++x) {
                int tx = ox + x;
                if (tx < 0 || tx >= w) continue;
                float a = small.pixel(x, y)[3] / 255.0f;
                float& m = mask[static_cast<size_t>(ty) * w + tx];
                m = std::max(m, a);
            }
        }
    }
    std::vector<float> core = mask, halo = mask;
    box_blur(core, w, h, GLOW_CORE_RADIUS);
    box_blur(halo, w, h, GLOW_HALO_RADIUS);
    Color edge = mix_to_white(colour, 0.72f);
    Image out = Image::create(w, h);
    const float cr = colour.r, cg = colour.g, cb = colour.b;
    const float er = edge.r - cr, eg = edge.g - cg, eb = edge.b - cb;
    auto byte = [](float v) {
        return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
    };
    for (size_t i = 0, n = mask.size(); i < n; ++i) {
        float ac = std::min(1.0f, core[i] * 2.0f * g.core_strength);
        float ah = std::min(1.0f, halo[i] * 2.0f * g.halo_strength);
        // Inside the pictures the frame covers the glow; the rim is where it shows.
        float a = std::min(1.0f, (ac * 0.6f + ah) * (0.35f + 0.65f * (1.0f - mask[i])));
        if (a <= 0.002f) continue;
        float k = ac / (ac + ah);
        uint8_t* px = &out.pixels[i * 4];
        px[0] = byte(cr + er * k);
        px[1] = byte(cg + eg * k);
        px[2] = byte(cb + eb * k);
        px[3] = byte(a);
    }
    return out;
}

void set_blend_additive(Control* c) {
    CanvasEffects fx;
    if (const CanvasEffects* old = canvas_effects(c)) fx = *old;
    fx.blend = BlendMode::Additive;
    set_canvas_effects(c, fx);
}

constexpr int GLOW_STRIP_ROWS = 96;  // picture rows per strip
// The glow's reach beyond a picture's edge, in popup units (three blur passes of the halo
// radius, at the compute scale): the seam lies that far above the moving roll, and the
// riding glow carries that much more paper above the seam.
constexpr float GLOW_RIDE_SEAM = 3.0f * GLOW_HALO_RADIUS / GLOW_COMPUTE_SCALE;
constexpr float GLOW_RIDE_PAPER = 2.0f * GLOW_RIDE_SEAM;

// One strip of the contour glow; it keeps its whole picture while it shows a part of it.
class GlowStrip : public TextureRect {
  public:
    TextureRef full;
    int rows = 0;
    float per_row = 1;
    float top = 0;
};

// Shows `texture` stretched over `size` as horizontal strips of at most GLOW_STRIP_ROWS rows.
void show_in_strips(Control* holder, const TextureRef& texture, Vector2 size) {
    while (holder->get_child_count() > 0) holder->remove_child(holder->get_child(0));
    holder->set_size(size);
    if (!texture || texture->height() <= 0) return;
    const int width = texture->width(), height = texture->height();
    float scale = size.y / static_cast<float>(height);
    for (int y = 0, i = 0; y < height; y += GLOW_STRIP_ROWS, ++i) {
        int rows = std::min(GLOW_STRIP_ROWS, height - y);
        auto strip = std::make_unique<GlowStrip>();
        strip->set_name("GlowStrip" + std::to_string(i));
        strip->ignore_texture_size = true;
        strip->stretch_mode = StretchMode::Scale;
        strip->mouse_filter = MouseFilter::Ignore;
        strip->full =
            texture_crop(texture, Rect2i{0, y, width, rows}, "xunyuan_contour_glow_strip");
        strip->set_texture(strip->full);
        strip->rows = rows;
        strip->per_row = scale;
        strip->top = y * scale;
        strip->set_rect({{0, y * scale}, {size.x, rows * scale}});
        set_blend_additive(holder->add_child(std::move(strip)));
    }
}

// A strip cut at `cut` (display units; none: whole): hidden below it, shown down to it
// exactly where the cut crosses it (a region of its picture, so nothing is made anew).
void show_strip_above(GlowStrip* strip, std::optional<float> cut) {
    if (!strip->full || strip->rows <= 0) return;
    float shown = static_cast<float>(strip->rows);
    if (cut) {
        const float visible = *cut - strip->top;
        if (visible <= 0) {
            strip->hide();
            return;
        }
        shown = std::min(shown, visible / strip->per_row);
    }
    strip->show();
    strip->set_size({strip->get_size().x, shown * strip->per_row});
    strip->region = shown < static_cast<float>(strip->rows)
                        ? Rect2(0, 0, static_cast<float>(strip->full->width()), shown)
                        : Rect2();
}

Color popup_colour(int rarity) {
    return rarity_popup_color(xunyuan::rarity_info(rarity).get_string("color"));
}

}  // namespace

// ---------------------------------------------------------------- creation

void XunyuanTemplateDialog::add_popup_title_glow(int rarity) {
    if (!rarity_has_effects(rarity)) return;
    Control* back = layer("BackEffects");
    TextureRef t = tex(POPUP_TITLE_GLOW_PATH);
    if (!back || !t || t->width() <= 0 || t->height() <= 0) return;
    auto glow = texture_node("PopupTitleGlow", POPUP_TITLE_GLOW_PATH, t->size());
    glow->set_position({375.0f - t->size().x * 0.5f,
                        static_cast<float>(title_color_center_y_now()) - t->size().y * 0.5f});
    glow->set_z_index(0);
    title_glow_tint_ = popup_colour(rarity);
    title_glow_alpha_max_ = rarity_glow(rarity).max_alpha;
    glow->self_modulate = title_glow_tint_.with_alpha(0.0f);
    Control* raw = back->add_child(std::move(glow));
    set_blend_additive(raw);
}

void XunyuanTemplateDialog::add_popup_outer_glow(int rarity, Rect2 bounds) {
    if (!rarity_has_effects(rarity) || !bounds.has_area()) return;
    Control* back = layer("BackEffects");
    if (!back) return;
    auto container = std::make_unique<Control>("PopupOuterGlow");
    container->mouse_filter = MouseFilter::Ignore;
    container->set_size(get_size());
    container->set_z_index(1);
    container->set_meta("contour_revision", 0);
    container->set_meta("bake_pending", false);
    container->set_meta("use_cached_glow", false);
    Control* raw = back->add_child(std::move(container));
    // The glow stands in strips: a software renderer draws large magnified triangles badly.
    auto display = std::make_unique<Control>("UnifiedContourGlow");
    display->mouse_filter = MouseFilter::Ignore;
    display->set_position({-POPUP_GLOW_PADDING, -POPUP_GLOW_PADDING});
    display->hide();
    raw->add_child(std::move(display));
    auto foot = std::make_unique<TextureRect>();
    foot->set_name("ContourFootGlow");
    foot->ignore_texture_size = true;
    foot->stretch_mode = StretchMode::Scale;
    foot->mouse_filter = MouseFilter::Ignore;
    foot->hide();
    set_blend_additive(raw->add_child(std::move(foot)));
    glow_full_.reset();
    glow_foot_.reset();
    glow_target_size_ = {};
    bake_ = ContourBake();
    bake_.prime();
    resize_contour_targets();
}

void XunyuanTemplateDialog::add_popup_border_particles(int rarity, Rect2 bounds) {
    if (!rarity_has_effects(rarity) || !bounds.has_area()) return;
    Control* back = layer("BackEffects");
    if (!back) return;
    auto particles = std::make_unique<XunyuanPopupBorderParticles>();
    particles->set_z_index(0);
    XunyuanPopupBorderParticles* raw = back->add_child(std::move(particles));
    float inset = rarity_glow(rarity).side_inset;
    Rect2 band = bounds;
    band.position.x += inset;
    band.size.x -= 2 * inset;
    raw->configure(rarity, band, popup_colour(rarity));
}

void XunyuanTemplateDialog::resize_contour_targets() {
    Control* container = get_node_as<Control>("BackEffects/PopupOuterGlow");
    if (!container) return;
    container->set_size(get_size());
    Vector2 wanted{std::ceil(get_size().x + 2 * POPUP_GLOW_PADDING),
                   std::ceil(get_size().y + 2 * POPUP_GLOW_PADDING)};
    wanted = {std::max(wanted.x, glow_target_size_.x), std::max(wanted.y, glow_target_size_.y)};
    if (wanted == glow_target_size_) return;
    glow_target_size_ = wanted;
    if (auto* display = container->get_node_as<Control>("UnifiedContourGlow")) {
        display->set_size(wanted);
        display->hide();
    }
    // The glow that rides with the bottom roll: the roll's own, with the paper's edges for
    // GLOW_RIDE_PAPER above it, so that where it meets the finished frame's (GLOW_RIDE_SEAM
    // above the roll) both are the glow of the same plain paper edge.
    const auto* bottom = dynamic_cast<const TextureRect*>(frame_piece("BottomPiece"));
    const auto* middle = dynamic_cast<const TextureRect*>(frame_piece("MiddlePiece01"));
    if (bottom && middle && bottom->texture && middle->texture) {
        const float h = bottom->get_size().y;
        std::vector<GlowSource> src = {
            {middle->texture,
             Rect2(middle->get_position().x, 0, middle->get_size().x, GLOW_RIDE_PAPER + h * 0.5f),
             GLOW_RIDE_PAPER + h * 0.5f},
            {bottom->texture,
             Rect2(bottom->get_position().x, GLOW_RIDE_PAPER, bottom->get_size().x, h), h}};
        Vector2 origin{-POPUP_GLOW_PADDING, 0};
        Vector2 size{wanted.x, GLOW_RIDE_PAPER + h + POPUP_GLOW_PADDING};
        glow_foot_ =
            Texture::create_later(glow_pixels(size.x), glow_pixels(size.y), "xunyuan_contour_foot",
                                  [src, origin, size, g = rarity_glow(current_rarity_),
                                   colour = popup_colour(current_rarity_)] {
                                      return contour_glow_image(src, origin, size, g, colour);
                                  });
        glow_foot_top_ = GLOW_RIDE_PAPER;
        glow_foot_size_ = size;
        if (auto* f = container->get_node_as<TextureRect>("ContourFootGlow")) {
            f->set_texture(glow_foot_);
            f->set_size(size);
        }
    }
    bake_.prime();
    glow_full_.reset();
    container->set_meta("use_cached_glow", false);
}

void XunyuanTemplateDialog::refresh_title_contour_glow(Control* title_frame) {
    if (!rarity_has_effects(current_rarity_) || !title_frame) return;
    if (!get_node("BackEffects/PopupOuterGlow")) return;
    // The title frame joins the mask: the next bake sees it (and a frame that differs).
    invalidate_contour_bake();
}

// ---------------------------------------------------------------- the bake

bool XunyuanTemplateDialog::layout_moving() const {
    return reveal_in_progress_ || effects_closing_;
}

void XunyuanTemplateDialog::invalidate_contour_bake() {
    Control* container = get_node_as<Control>("BackEffects/PopupOuterGlow");
    if (!container) return;
    bake_.invalidate(layout_moving());
    container->set_meta("contour_revision", bake_.revision());
    container->set_meta("bake_pending", bake_.bake_pending());
    container->set_meta("use_cached_glow", bake_.use_cached_glow());
    update_glow_display();
}

void XunyuanTemplateDialog::render_contour_glow(bool force) {
    Control* container = get_node_as<Control>("BackEffects/PopupOuterGlow");
    if (!container) return;
    // The finished frame: the bottom roll at its final place while a reveal runs.
    std::vector<GlowSource> sources;
    double bottom_y = reveal_in_progress_ ? final_bottom_y_ : -1.0;
    for (const char* name : {"TopPiece", "MiddlePiece01", "BottomPiece"}) {
        auto* piece = dynamic_cast<TextureRect*>(frame_piece(name));
        if (!piece || !piece->texture) continue;
        Rect2 r = piece->get_rect();
        if (std::string_view(name) == "BottomPiece" && bottom_y >= 0)
            r.position.y = static_cast<float>(bottom_y);
        if (std::string_view(name) == "MiddlePiece01" && bottom_y >= 0)
            r.size.y = std::max(1.0f, static_cast<float>(bottom_y) - r.position.y + 3);
        sources.push_back({piece->texture, r, r.size.y});
    }
    if (auto* title = get_node_as<TextureRect>("SceneContent/TitleFrame");
        title && title->texture) {
        Rect2 r = title->get_rect();
        r.position += layout_.content_position;
        sources.push_back({title->texture, r, r.size.y});
    }
    // The same pictures in the same places give the same glow: made once.
    std::string signature = std::to_string(current_rarity_) + "|" +
                            std::to_string(glow_target_size_.x) + "x" +
                            std::to_string(glow_target_size_.y);
    for (const GlowSource& g : sources)
        signature += "|" + std::to_string(g.texture->id()) + "@" +
                     std::to_string(g.rect.position.x) + "," + std::to_string(g.rect.position.y) +
                     ":" + std::to_string(g.rect.size.x) + "x" + std::to_string(g.rect.size.y);
    if (!force && glow_full_ && signature == glow_signature_) return;
    glow_signature_ = signature;
    Vector2 origin{-POPUP_GLOW_PADDING, -POPUP_GLOW_PADDING};
    // Blurred on a decode worker, with the frame's pictures; shown once it is in.
    glow_full_ = Texture::create_later(
        glow_pixels(glow_target_size_.x), glow_pixels(glow_target_size_.y), "xunyuan_contour_glow",
        [sources, origin, size = glow_target_size_, g = rarity_glow(current_rarity_),
         colour = popup_colour(current_rarity_)] {
            return contour_glow_image(sources, origin, size, g, colour);
        });
    if (auto* display = container->get_node_as<Control>("UnifiedContourGlow"))
        show_in_strips(display, glow_full_, glow_target_size_);
}

void XunyuanTemplateDialog::update_glow_display() {
    Control* container = get_node_as<Control>("BackEffects/PopupOuterGlow");
    if (!container) return;
    auto* display = container->get_node_as<Control>("UnifiedContourGlow");
    auto* foot = container->get_node_as<TextureRect>("ContourFootGlow");
    const Control* bottom = frame_piece("BottomPiece");
    const Control* top = frame_piece("TopPiece");
    if (!display || !foot) return;
    bool visible = bake_.display_visible() && glow_full_;
    display->set_visible(visible);
    bool live = !bake_.use_cached_glow() && bottom &&
                std::fabs(bottom->get_position().y - final_bottom_y_) > 0.5f && layout_moving();
    std::optional<float> cut;
    if (visible && live && glow_foot_ && glow_foot_size_.y > 0) {
        // The seam: GLOW_RIDE_SEAM above the roll, never above the paper's top.
        const float roll = bottom->get_position().y;
        const float ride_top = roll - static_cast<float>(glow_foot_top_);
        float seam = roll - GLOW_RIDE_SEAM;
        if (top) seam = std::max(seam, top->get_position().y + top->get_size().y);
        const float skipped = std::clamp(seam - ride_top, 0.0f, glow_foot_size_.y);
        const float scale = static_cast<float>(glow_foot_->height()) / glow_foot_size_.y;
        foot->set_position({-POPUP_GLOW_PADDING, ride_top + skipped});
        foot->set_size({glow_foot_size_.x, glow_foot_size_.y - skipped});
        foot->region = Rect2(0, skipped * scale, static_cast<float>(glow_foot_->width()),
                             (glow_foot_size_.y - skipped) * scale);
        foot->show();
        cut = ride_top + skipped + POPUP_GLOW_PADDING;  // display units
    } else {
        foot->hide();
    }
    for (const auto& child : display->children())
        if (auto* strip = dynamic_cast<GlowStrip*>(child.get())) show_strip_above(strip, cut);
}

void XunyuanTemplateDialog::advance_effects_frame() {
    Control* container = get_node_as<Control>("BackEffects/PopupOuterGlow");
    if (!container) return;
    // A glow that must show needs its picture: the finished frame's, made once.
    if (!glow_full_) render_contour_glow();
    if (bake_.frame_drawn(layout_moving())) render_contour_glow();
    container->set_meta("bake_pending", bake_.bake_pending());
    container->set_meta("use_cached_glow", bake_.use_cached_glow());
    update_glow_display();
}

void XunyuanTemplateDialog::on_process(double delta) {
    title_glow_time_ += delta;
    if (auto* glow = get_node_as<Control>("BackEffects/PopupTitleGlow"))
        glow->self_modulate =
            title_glow_tint_.with_alpha(title_glow_alpha(title_glow_time_, title_glow_alpha_max_));
    advance_effects_frame();
}

// ---------------------------------------------------------------- sync

void XunyuanTemplateDialog::sync_rarity_effects_to_frame() {
    Rect2 v = current_visible_frame_bounds();
    if (!v.has_area()) return;
    float inset = rarity_glow(current_rarity_).side_inset;
    Rect2 band = v;
    band.position.x += inset;
    band.size.x -= 2 * inset;
    if (get_node("BackEffects/PopupOuterGlow")) invalidate_contour_bake();
    if (auto* particles = dynamic_cast<XunyuanPopupBorderParticles*>(
            get_node("BackEffects/PopupBorderParticles"))) {
        particles->update_popup_rect(band);
        const Control* bottom = frame_piece("BottomPiece");
        bool moving = reveal_in_progress_ && !effects_closing_ && bottom &&
                      std::fabs(bottom->get_position().y - final_bottom_y_) > 0.5f;
        particles->set_layout_motion_active(moving);
    }
}

}  // namespace veltmar::xunyuan_popup
