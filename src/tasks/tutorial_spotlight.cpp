/*
 * Draws a lesson's overlay: a mask with a lit circle, a click animation at its centre, a speech
 * bubble and two skip buttons. setup builds the children once and leaves them hidden; present then
 * places them around a focus rectangle, fills in the words and shows them. set_transition_dimmed
 * closes the circle and hides the bubble and the animation between steps. The two contains tests
 * answer where a point falls, the circle's from the centre and radius present stored. Children are
 * held by weak references, so each use checks that the child still exists.
 */
#include "tasks/tutorial_spotlight.h"

#include "engine/animated_sprite.h"
#include "engine/effects/canvas_effects.h"
#include "engine/effects/spotlight_mask.h"
#include "engine/scene_tree.h"
#include "engine/widgets.h"
#include "shell/game_host.h"
#include "tasks/guide_rules.h"
#include "ui/button_feedback.h"
#include "ui/global_click_effect.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"
#include "ui/window_layout_service.h"

namespace veltmar::tasks {

namespace {

constexpr const char* BRIGHT_TEXT = "#fff4bd";
constexpr const char* BRIGHT_OUTLINE = "#173324";

// Ignoring the texture's own size and scaling it makes both buttons exactly SKIP_BUTTON_SIZE,
// whichever texture the key names. The parent takes ownership; the returned pointer is only
// borrowed.
TextureButton* add_skip_button(Control* parent, const char* name, const char* key,
                               const char* text) {
    auto button = ui::make_labeled_texture_button(key, text, SKIP_BUTTON_SIZE, 26,
                                                  Color::from_html(BRIGHT_TEXT),
                                                  Color::from_html(BRIGHT_OUTLINE), 3);
    button->set_name(name);
    button->focus_mode = FocusMode::None;
    button->ignore_texture_size = true;
    button->stretch_mode = StretchMode::Scale;
    button->set_size(SKIP_BUTTON_SIZE);
    return parent->add_child(std::move(button));
}

}  // namespace

TutorialSpotlight::TutorialSpotlight() {
    set_name("TutorialSpotlight");
    mouse_filter = MouseFilter::Ignore;
}

// Call once, before present: a second call would add a second set of children. The host is kept as
// a plain pointer and must outlive its use here.
void TutorialSpotlight::setup(shell::GameHost& host) {
    host_ = &host;
    auto mask = std::make_unique<SpotlightMask>();
    mask->set_name("FullScreenMask");
    mask_ = add_child(std::move(mask))->weak_ref<SpotlightMask>();

    auto click = std::make_unique<AnimatedSprite>();
    click->set_name("GuideClickSequence");
    click->centered = true;
    click->mouse_filter = MouseFilter::Ignore;
    // The frames are borrowed from the global click effect, which is found through the host's
    // scene tree. Without the tree, the effect or its animation, the sprite stays without frames
    // and the play call below is skipped.
    if (SceneTree* tree = host.get_tree())
        if (auto* effect = tree->service_as<ui::GlobalClickEffect>(ui::GLOBAL_CLICK_EFFECT_NAME);
            effect && effect->has_animation())
            click->frames.add_animation(
                "default", FrameAnimation{effect->frames(), ui::CLICK_EFFECT_FPS, true});
    AnimatedSprite* sprite = add_child(std::move(click));
    CanvasEffects additive;
    additive.blend = BlendMode::Additive;
    set_canvas_effects(sprite, additive);
    if (sprite->frames.has_animation("default")) sprite->play("default");
    click_effect_ = sprite->weak_ref<AnimatedSprite>();

    auto bubble = std::make_unique<NinePatchRect>();
    bubble->set_name("GuideSpeechBubble");
    bubble->set_texture_path(SPOTLIGHT_FRAME_TEXTURE);
    for (float& m : bubble->patch_margin) m = SPOTLIGHT_FRAME_MARGIN;
    bubble->mouse_filter = MouseFilter::Ignore;
    auto heading = ui::make_label("", 24, HAlign::Left);
    heading->set_name("Heading");
    // A deeper brown on a paper rim: the frame's grain swallowed the lighter one.
    heading->add_theme_color_override("font_color", Color::from_html("#5e3610"));
    heading->add_theme_color_override("font_outline_color", Color::from_html("#fbf1d6"));
    heading->add_theme_constant_override("outline_size", 2);
    heading->mouse_filter = MouseFilter::Ignore;
    heading_ = bubble->add_child(std::move(heading))->weak_ref<Label>();
    auto body = std::make_unique<RichTextLabel>();
    body->set_name("Explanation");
    body->mouse_filter = MouseFilter::Ignore;
    body->fit_content = true;
    body->add_theme_font_override("normal_font", ui::ui_font());
    body->add_theme_font_size_override("normal_font_size", SPOTLIGHT_BODY_FONT_SIZE);
    body->add_theme_color_override("default_color", Color::from_html("#332518"));
    body->add_theme_constant_override("outline_size", 0);
    body->add_theme_constant_override("line_spacing", 2);
    body_ = bubble->add_child(std::move(body))->weak_ref<RichTextLabel>();
    bubble_ = add_child(std::move(bubble))->weak_ref<NinePatchRect>();

    TextureButton* skip_all =
        add_skip_button(this, "SkipAllTutorialButton", "button_secondary", "全部跳过");
    TextureButton* skip = add_skip_button(this, "SkipTutorialButton", "button_primary", "跳过");
    // The callbacks are looked up at the press, so they may be set or replaced after setup. An
    // empty one makes the press do nothing.
    skip_all->pressed.connect([this] {
        if (on_skip_all_requested) on_skip_all_requested();
    });
    skip->pressed.connect([this] {
        if (on_skipped) on_skipped();
    });
    skip_all_button_ = skip_all->weak_ref<TextureButton>();
    skip_button_ = skip->weak_ref<TextureButton>();
    // Runs after both skip buttons have been added, so that they are part of the tree it prepares.
    ui::prepare_buttons_in_tree(this);
    hide();
}

// The node itself sits at full.position, so the mask inside it starts at {0, 0} and takes only the
// size.
void TutorialSpotlight::layout_canvas(Rect2 safe, Rect2 full) {
    full_ = full;
    set_position(full.position);
    set_size(full.size);
    if (SpotlightMask* m = mask_.get()) {
        m->set_rect(Rect2({0, 0}, full.size));
        m->viewport_size = full.size;
    }
    if (TextureButton* b = skip_button_.get()) b->set_position(skip_button_position(safe, full));
    if (TextureButton* b = skip_all_button_.get())
        b->set_position(skip_all_button_position(safe, full));
}

void TutorialSpotlight::present(Rect2 focus, const Dict& copy, Rect2 safe, Rect2 full) {
    // Read before show() below changes it. After a dimmed transition the overlay is already
    // visible, so then only a changed body text makes the lesson fresh.
    bool fresh = !is_visible();
    layout_canvas(safe, full);
    const SpotlightGeometry g = spotlight_geometry(focus);
    // The stored centre stays in the focus rectangle's coordinates for contains_focus, while the
    // children take it relative to this node. With full.position (0, -80), a centre of (360, 700)
    // becomes (360, 780) for the mask and the animation.
    center_ = g.center;
    radius_ = g.radius;
    feather_width_ = g.feather;
    if (SpotlightMask* m = mask_.get()) {
        m->focus_center = g.center - full.position;
        m->focus_radius = g.shader_radius;
        m->feather_width = g.feather;
    }
    if (AnimatedSprite* click = click_effect_.get()) {
        click->set_position(g.center - full.position);
        click->set_scale({g.click_scale, g.click_scale});
    }
    std::string title = copy.get_string("title");
    if (title.empty()) title = "新手引导";
    if (Label* h = heading_.get()) h->set_text(title);
    std::string text = copy.get_string("body");
    if (text.empty()) text = SPOTLIGHT_DEFAULT_BODY;
    const float text_width = bubble_text_width(safe);
    float text_height = 28;
    if (RichTextLabel* b = body_.get()) {
        // The width goes in before the height is read, because the wrapped text's height depends
        // on it. The old height is kept for now; the layout below sets the final one.
        b->set_size({text_width, b->get_size().y});
        if (b->get_text() != text) {
            b->set_text(text);
            fresh = true;
        }
        // At least 28 high: content of 20 still gets 28, content of 64 gets 64.
        text_height = std::max(28.0f, b->get_content_height());
    }
    const BubbleLayout layout = bubble_layout(g, safe, full, text_height);
    if (Label* h = heading_.get()) h->set_rect(layout.heading);
    if (RichTextLabel* b = body_.get()) b->set_rect(layout.explanation);
    if (NinePatchRect* bubble = bubble_.get()) bubble->set_rect(layout.bubble);
    // Brings back the circle, bubble and animation after a dimmed transition. It also lays the
    // canvas out again from the host's window layout, so safe and full should be that layout's
    // rectangles: the offsets above were taken from the full passed in.
    set_transition_dimmed(false);
    show();
    // A lesson shown, or its next words, keeps the last frame until its drawing is paid ahead.
    if (fresh)
        if (SceneTree* tree = get_tree()) tree->ahead().hold_until_drawn(this);
}

// Dimming shows the overlay even if it was hidden, with the mask's focus off and the skip buttons
// left as they are. Undimming does not show it; present does that itself.
void TutorialSpotlight::set_transition_dimmed(bool value) {
    transition_dimmed_ = value;
    if (host_)
        if (auto* layout = host_->window_layout())
            layout_canvas(layout->content_rect(), layout->full_rect());
    if (SpotlightMask* m = mask_.get()) m->focus_enabled = !value;
    if (NinePatchRect* b = bubble_.get()) b->set_visible(!value);
    if (AnimatedSprite* c = click_effect_.get()) c->set_visible(!value);
    if (value) show();
}

// The edge counts as inside. With centre (300, 400) and radius 80, the point (348, 464) is exactly
// 80 away and hits; (349, 464) misses. While dimmed there is no circle, so no point hits.
bool TutorialSpotlight::contains_focus(Vector2 point) const {
    return !transition_dimmed_ && (point - center_).length() <= radius_;
}

// Takes a global point and, unlike contains_focus, ignores dimming, so both skip buttons still
// answer during a transition.
bool TutorialSpotlight::contains_skip(Vector2 point) const {
    for (const WeakRef<TextureButton>* b : {&skip_button_, &skip_all_button_})
        if (TextureButton* button = b->get(); button && button->get_global_rect().has_point(point))
            return true;
    return false;
}

}  // namespace veltmar::tasks
