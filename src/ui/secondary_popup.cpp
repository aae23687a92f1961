/*
 * Builds a popup window from stacked picture slices, sized to the height of its content, and
 * closes it through a callback when the player clicks. Layout goes through configure(), which
 * finds its fixed children by name and rebuilds the slices, so it can run again; fit_to_content()
 * does so once labels and buttons are in the content root. The dark backdrop is a sibling node
 * placed just before the popup, and the popup holds a weak reference to it. Clicks on it reach
 * dismiss(), which runs the caller's callback; taking the window away is left to that callback.
 */
#include "ui/secondary_popup.h"

#include <cstdio>

#include "engine/layout.h"
#include "engine/scene_tree.h"
#include "ui/dialog_stack.h"
#include "ui/node_util.h"
#include "ui/role_card_scene.h"
#include "ui/ui_textures.h"

namespace veltmar::ui {

namespace {
constexpr Color TITLE_TEXT_COLOR = Color::from_rgba8(0xff, 0xf4, 0xc8);
constexpr Color TITLE_OUTLINE_COLOR = Color::from_rgba8(0x17, 0x30, 0x1f);
constexpr Color BODY_TEXT_COLOR = Color::from_rgba8(0x2e, 0x20, 0x0e);
// Light words on a button face carry a dark rim so they read on the scaled-down window.
constexpr Color BUTTON_OUTLINE_COLOR = Color::from_rgba8(0x2a, 0x1a, 0x0e);
constexpr Color POPUP_NO_OUTLINE{0, 0, 0, 0};

// Sets the outline to nothing, so a caller that wants a rim must add it after this call. A null
// font leaves the theme's font in place.
void text_look(Control* c, const FontRef& font, int size, Color color) {
    if (font) c->add_theme_font_override("font", font);
    c->add_theme_font_size_override("font_size", size);
    c->add_theme_color_override("font_color", color);
    c->add_theme_constant_override("outline_size", 0);
    c->add_theme_color_override("font_outline_color", POPUP_NO_OUTLINE);
}

// Looking the child up first lets configure() and the add functions run in any order and any
// number of times without doubling nodes. The parent owns the result.
template <class T>
T* ensure_child(Control* parent, const char* name) {
    if (auto* existing = parent->get_node_as<T>(name)) return existing;
    auto made = std::make_unique<T>();
    made->set_name(name);
    return parent->add_child(std::move(made));
}
}  // namespace

SecondaryPopup::SecondaryPopup() {
    set_name("SecondaryPopup");
    mouse_filter = MouseFilter::Stop;
}

void SecondaryPopup::register_layout_type() {
    static bool done = false;
    if (done) return;
    done = true;
    // The qualified name reaches the free function; a plain call here would find this member,
    // which takes no arguments.
    veltmar::register_layout_type("SecondaryPopup",
                                  [] { return std::make_unique<SecondaryPopup>(); });
}

// The z indexes stack the parts whatever their order in the tree: frame 0, content 1, title 2,
// hint 4. The labels and frame ignore the mouse so that they don't take clicks meant for the
// popup.
void SecondaryPopup::ensure_children() {
    if (!font_) font_ = ui_font();
    auto* frame = ensure_child<Control>(this, "FramePieces");
    frame->set_z_index(0);
    frame->mouse_filter = MouseFilter::Ignore;
    auto* title = ensure_child<Label>(this, "TitleLabel");
    title->set_z_index(2);
    title->horizontal_alignment = HAlign::Center;
    title->vertical_alignment = VAlign::Center;
    title->mouse_filter = MouseFilter::Ignore;
    auto* content = ensure_child<Control>(this, "ContentRoot");
    content->set_z_index(1);
    content->mouse_filter = MouseFilter::Pass;
    auto* hint = ensure_child<Label>(this, "DismissHint");
    hint->set_z_index(4);
    hint->set_text("点击任意区域关闭");
    hint->horizontal_alignment = HAlign::Center;
    hint->vertical_alignment = VAlign::Center;
    text_look(hint, font_, 28, Color::from_rgba8(0xff, 0xf8, 0xdf));
    hint->modulate.a = 0.7f;
    hint->mouse_filter = MouseFilter::Ignore;
}

// A failed load is cached too, as a null texture, so this popup doesn't try the same file again.
TextureRef SecondaryPopup::image(const std::string& file) {
    std::string path = std::string(SECONDARY_POPUP_ART) + file;
    auto it = images_.find(path);
    if (it != images_.end()) return it->second;
    TextureRef t = load_ui_image(path);
    images_.emplace(path, t);
    return t;
}

// Takes the whole path, where image() takes a file name under the art folder; both share one cache
// under the whole path. A picture that can't be loaded measures zero by zero.
Vector2 SecondaryPopup::texture_size(const std::string& path) {
    auto it = images_.find(path);
    TextureRef t = it != images_.end() ? it->second : load_ui_image(path);
    if (it == images_.end()) images_.emplace(path, t);
    return t ? t->size() : Vector2{};
}

// Changes the popup's size but not its position, and leaves the content root's children as they
// are.
void SecondaryPopup::configure(const std::string& title, float content_height) {
    ensure_children();
    SecondaryPopupPlan plan = plan_secondary_popup(content_height);
    Vector2 size{SECONDARY_FRAME_WIDTH, plan.total_height};
    set_custom_minimum_size(size);
    set_size(size);

    auto* frame = get_node_as<Control>("FramePieces");
    frame->set_position({0, 0});
    frame->set_size(size);
    frame->clip_contents = true;
    // Without this a second configure() would lay new slices over the old ones, and a shorter
    // window would still hold the taller one's middle pieces.
    while (frame->get_child_count() > 0) {
        Node* c = frame->get_child(0);
        (void)frame->remove_child(c);  // freed at once: nothing holds frame slices
    }
    auto slice = [&](const std::string& name, const char* file, Rect2 r) {
        auto t = std::make_unique<TextureRect>();
        t->set_name(name);
        TextureRef tex = image(file);
        if (tex)
            t->set_texture(tex);
        else
            t->set_texture_path(std::string(SECONDARY_POPUP_ART) + file);  // placeholder
        t->ignore_texture_size = true;
        t->stretch_mode = StretchMode::Scale;
        t->filter = TextureFilter::Linear;
        t->mouse_filter = MouseFilter::Ignore;
        t->set_rect(r);
        frame->add_child(std::move(t));
    };
    slice("TitleFrame", "顶部标题框.png", plan.title_frame);
    slice("PopupTop", "弹窗上.png", plan.top);
    // The number of middle pieces follows the planned height; names count from one, so index 0
    // becomes PopupMiddle01.
    for (size_t i = 0; i < plan.middle.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "PopupMiddle%02d", static_cast<int>(i + 1));
        slice(name, "弹窗中.png", plan.middle[i]);
    }
    slice("PopupBottom", "弹窗下.png", plan.bottom);

    // Kept because fit_to_content() configures again without being given a title.
    title_ = title;
    Label* t = title_label();
    t->set_text(title);
    t->set_rect(plan.title_label);
    text_look(t, font_, 30, TITLE_TEXT_COLOR);
    // Light ink with a dark rim reads on the green title banner.
    t->add_theme_constant_override("outline_size", 3);
    t->add_theme_color_override("font_outline_color", TITLE_OUTLINE_COLOR);

    Control* content = content_root();
    content->set_rect(plan.content);
    // Content below the planned height is cut off, so callers with content of unknown height need
    // fit_to_content().
    content->clip_contents = true;

    Label* hint = dismiss_hint();
    hint->modulate.a = 0.7f;
    hint->set_rect(plan.dismiss_hint);
    // The hint lies over whatever the page below shows through the backdrop; a band nearly
    // as dark as the backdrop, reaching well round the line, hides the page's own words
    // there instead of letting them run through it (dimmed, they still read).
    // (The band draws nothing while the hint is hidden.)
    if (WordsBand* band = ensure_words_band(hint)) {
        // At equal z the order among siblings decides, and the band lies just before the hint, so
        // it covers the page but not the words.
        band->set_z_index(hint->get_z_index());
        band->pad = 0.4f;
        band->opacity = 0.9f;
    }
    // Stops on_enter_tree() from replacing this layout with the initial title and height.
    configured_ = true;
}

Control* SecondaryPopup::content_root() const {
    return get_node_as<Control>("ContentRoot");
}
Label* SecondaryPopup::title_label() const {
    return get_node_as<Label>("TitleLabel");
}
Label* SecondaryPopup::dismiss_hint() const {
    return get_node_as<Label>("DismissHint");
}

// Uses the present size, so call it again after configure() or fit_to_content(): a popup 600 high
// on a 1080 design stands at y 240, but at y 140 once it is 800 high.
void SecondaryPopup::center_on(Vector2 design_size) {
    set_position((design_size - get_size()) * 0.5f);
}

// Takes the lowest bottom edge among the visible direct children. With children at y 40, height
// 100, and y 200, height 60, the lowest is 260; a minimum of 200 gives 260 and a minimum of 300
// gives 300. The window can shrink as well as grow.
void SecondaryPopup::fit_to_content(float min_content_height) {
    float lowest = 0;
    if (Control* content = content_root())
        for (const auto& c : content->children())
            if (auto* ctl = dynamic_cast<Control*>(c.get()); ctl && ctl->is_visible())
                lowest = std::max(lowest, ctl->get_position().y + ctl->get_size().y);
    configure(title_, std::max(min_content_height, lowest));
}

float SecondaryPopup::body_text_height(const std::string& text, float width, int font_size,
                                       float line_spacing) const {
    TextStyle style;
    style.font = font_ ? font_ : ui_font();
    style.size = font_size;
    style.wrap = WrapMode::Word;
    float measured = text_height(text, style, width);
    // The namespace is needed: the bare name would find this member instead of the free function.
    return ui::body_text_height(measured, text_line_height(style), line_spacing);
}

std::string SecondaryPopup::wrap_body_text(const std::string& text, float width,
                                           int font_size) const {
    TextStyle style;
    style.font = font_ ? font_ : ui_font();
    // The lambda keeps its own copy of the style and is mutable because each call writes the asked
    // size into it.
    TextMeasure measure = [style](std::string_view s, int size) mutable {
        style.size = size;
        return text_width(s, style);
    };
    return ui::wrap_body_text(measure, text, width, font_size);
}

// The rect is in the content root's coordinates. Lines may break anywhere, and words that still
// overflow the rect are clipped without an ellipsis.
Label* SecondaryPopup::add_body_label(const std::string& name, const std::string& text, Rect2 rect,
                                      HAlign align, int font_size) {
    ensure_children();
    auto label = std::make_unique<Label>(text);
    label->set_name(name);
    label->set_rect(rect);
    label->horizontal_alignment = align;
    label->vertical_alignment = VAlign::Center;
    label->set_wrap(WrapMode::Any);
    label->clip_text = true;
    label->set_ellipsis(false);
    text_look(label.get(), font_, font_size, BODY_TEXT_COLOR);
    // A paper rim keeps the body clear over the sheet's grain in the small window.
    label->add_theme_constant_override("outline_size", 2);
    label->add_theme_color_override("font_outline_color", Color::from_rgba8(0xfb, 0xf1, 0xd6));
    label->add_theme_constant_override("line_spacing", 5);
    label->mouse_filter = MouseFilter::Ignore;
    return content_root()->add_child(std::move(label));
}

TextureButton* SecondaryPopup::add_texture_button(const std::string& name, const std::string& text,
                                                  const std::string& image_path, Rect2 rect,
                                                  int font_size, Color text_color) {
    ensure_children();
    auto b = std::make_unique<TextureButton>();
    b->set_name(name);
    TextureRef t = load_ui_image(image_path);
    b->texture_normal = t;
    b->texture_hover = t;
    b->texture_pressed = t;
    b->texture_disabled = t;
    b->ignore_texture_size = true;
    b->stretch_mode = StretchMode::KeepAspectCentered;
    b->focus_mode = FocusMode::None;
    b->set_position(rect.position);
    // The art's own size wins and the rect's size serves when the picture fails to load. A 200 by
    // 60 rect with 180 by 56 art gives a 180 by 56 button at the rect's top left corner, not
    // centred in it.
    b->set_size(t ? t->size() : rect.size);
    auto label = std::make_unique<Label>(text);
    label->set_name("Label");
    label->set_rect({{0, 0}, b->get_size()});
    label->horizontal_alignment = HAlign::Center;
    label->vertical_alignment = VAlign::Center;
    text_look(label.get(), font_, font_size, text_color);
    // Weighs the colour by perceived brightness: the title's light ink comes to about 0.95 and
    // would get a rim, the body's dark brown to about 0.13 and would not.
    if (0.2126f * text_color.r + 0.7152f * text_color.g + 0.0722f * text_color.b > 0.6f) {
        label->add_theme_constant_override("outline_size", 4);
        label->add_theme_color_override("font_outline_color", BUTTON_OUTLINE_COLOR);
    }
    label->mouse_filter = MouseFilter::Ignore;
    // The words follow the button when a caller sizes it to other than its art.
    b->add_child(std::move(label))->set_full_rect();
    return content_root()->add_child(std::move(b));
}

// Pointers returned earlier by the add functions are invalid after this. The window keeps its
// height until it is configured again.
void SecondaryPopup::clear_content() {
    Control* content = content_root();
    if (!content) return;
    while (content->get_child_count() > 0) (void)content->remove_child(content->get_child(0));
}

void SecondaryPopup::install_backdrop(Vector2 design_size, std::function<void()> on_close) {
    remove_backdrop();
    // Must follow remove_backdrop(), which clears the callback. It is stored before the parent
    // check, so request_dismiss() works even for a popup with no parent to hold a backdrop.
    on_close_ = std::move(on_close);
    auto* parent = dynamic_cast<Control*>(get_parent());
    if (!parent) return;
    std::string name = get_name() + "Backdrop";
    // A backdrop waiting to be freed still holds its name; renaming it leaves the name free for
    // the new one.
    if (Node* old = parent->get_node(name); old && old->is_queued_for_deletion())
        old->set_name(name + "Retiring" + std::to_string(old->get_instance_id()));
    auto rect = std::make_unique<ColorRect>(Color(0, 0, 0, 0.9f));
    rect->set_name(name);
    rect->set_rect({{0, 0}, design_size});
    rect->add_to_group("modal_backdrops");
    rect->mouse_filter = MouseFilter::Stop;
    rect->set_z_index(get_z_index() - 1);
    rect->top_level = top_level;
    // Inserted at the popup's own index, the backdrop comes just before it, and its z is one
    // lower, so it covers the page and not the popup.
    ColorRect* raw = parent->add_child_at(std::move(rect), get_index());
    std::shared_ptr<LifeToken> life = life_token();
    // The handler holds a bare this while the parent owns the backdrop, so the connection is tied
    // to the popup's life token.
    raw->gui_input.connect_bound(life, [this](const InputEvent& e) {
        if (DialogStack::is_dismiss_click(e)) dismiss();
    });
    backdrop_ = raw->weak_ref<ColorRect>();
    set_meta("secondary_popup_backdrop", Value(static_cast<int64_t>(raw->get_instance_id())));
}

void SecondaryPopup::dismiss() {
    if (!on_close_) return;  // swallowed: an empty callback closes nothing
    // Further clicks on the backdrop are ignored from here on, so a double click doesn't run the
    // callback twice through it.
    if (ColorRect* b = backdrop_.get()) b->mouse_filter = MouseFilter::Ignore;
    // Runs a copy because the callback may remove the backdrop or the popup, which clears
    // on_close_ while it is still running. Nothing here touches the popup afterwards.
    std::function<void()> fn = on_close_;
    fn();
}

// Returns true when there was a callback to run, which doesn't by itself mean the popup has gone.
bool SecondaryPopup::request_dismiss() {
    if (!on_close_) return false;
    dismiss();
    return true;
}

// Can be called when there is no backdrop. Freeing is deferred, so the old one first stops taking
// clicks and gives up its name.
void SecondaryPopup::remove_backdrop() {
    if (ColorRect* b = backdrop_.get()) {
        b->mouse_filter = MouseFilter::Ignore;
        if (b->get_name().find("Retiring") == std::string::npos)
            b->set_name(b->get_name() + "Retiring" + std::to_string(b->get_instance_id()));
        b->queue_free();
    }
    backdrop_.reset();
    remove_meta("secondary_popup_backdrop");
    on_close_ = nullptr;
}

// Call this once the content is in place: the walk silences the nodes present now, and a button
// added later would still take clicks. The popup itself is skipped, so clicks anywhere on it
// arrive at on_gui_input().
void SecondaryPopup::enable_display_only_dismiss() {
    top_level = true;
    if (ColorRect* b = backdrop_.get()) b->top_level = true;
    walk_tree(this, [this](Node* n) {
        if (n == this) return;
        if (auto* c = dynamic_cast<Control*>(n)) c->mouse_filter = MouseFilter::Ignore;
    });
    display_only_ = true;
}

bool SecondaryPopup::on_gui_input(const InputEvent& event) {
    if (display_only_ && DialogStack::is_dismiss_click(event)) {
        dismiss();
        return true;
    }
    return false;
}

void SecondaryPopup::on_enter_tree() {
    Control::on_enter_tree();
    if (!configured_) configure(initial_title, initial_content_height);
}

// The backdrop belongs to the parent and would otherwise stay behind, darkening the page. This
// drops the callback too, so a popup put back in the tree needs install_backdrop() again.
void SecondaryPopup::on_exit_tree() {
    remove_backdrop();
    Control::on_exit_tree();
}

}  // namespace veltmar::ui
