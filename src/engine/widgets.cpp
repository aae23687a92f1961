/*
 * Implements the engine's stock controls: labels, buttons, texture views, progress bars, sliders,
 * an option picker and an on-screen notifier. Setters store state and call update_minimum_size()
 * where the wanted size may change; get_minimum_size() then measures text, textures and style
 * boxes, and on_draw() records the control into a DrawList using the size that layout granted.
 * Measuring and drawing build their styles through shared helpers, so a change to one usually has
 * to hold for the other. Input handlers turn presses, motion and releases into state first and
 * signals afterwards. A signal handler may destroy the control that emitted it, so code that goes
 * on after an emit checks a weak reference, and the other handlers emit last.
 */
#include "engine/widgets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/utf8.h"
#include "engine/scene_tree.h"

namespace veltmar {

namespace {
// Reads the theme afresh on each call, so nothing here needs invalidating when an override
// changes. Alignment, wrapping and clipping keep TextStyle's defaults for the caller to fill in.
// The shadow colour defaults to zero alpha, so a shadow shows only when the theme gives it a
// colour.
TextStyle theme_text_style(const Control& c) {
    TextStyle s;
    s.font = c.get_theme_font();
    s.size = c.get_theme_font_size();
    s.color = c.get_theme_color("font_color", Color(1, 1, 1, 1));
    s.outline_size = c.get_theme_constant("outline_size", 0);
    s.outline_color = c.get_theme_color("font_outline_color", Color(0, 0, 0, 1));
    s.shadow_color = c.get_theme_color("font_shadow_color", Color(0, 0, 0, 0));
    s.shadow_offset = {static_cast<float>(c.get_theme_constant("shadow_offset_x", 1)),
                       static_cast<float>(c.get_theme_constant("shadow_offset_y", 1))};
    s.line_spacing = static_cast<float>(c.get_theme_constant("line_spacing", 0));
    return s;
}

const float PI_F = 3.14159265358979f;
}  // namespace

// ---------------------------------------------------------------- Label

void Label::set_text(std::string text) {
    // Setting the same text again costs no new measurement, so callers may set it every frame.
    if (text == text_) return;
    text_ = std::move(text);
    update_minimum_size();
}

void Label::set_wrap(WrapMode wrap) {
    if (wrap == wrap_) return;
    wrap_ = wrap;
    update_minimum_size();
}

void Label::set_ellipsis(bool on) {
    if (on == ellipsis_) return;
    ellipsis_ = on;
    update_minimum_size();
}

// Measuring, line counting, fitting and drawing all take their style from here, which keeps the
// measured size in step with what on_draw() shows.
TextStyle Label::text_style() const {
    TextStyle s = theme_text_style(*this);
    s.h_align = horizontal_alignment;
    s.v_align = vertical_alignment;
    s.wrap = wrap_;
    s.ellipsis = ellipsis_;
    s.clip = clip_text;
    s.vertical = vertical;
    s.max_lines = max_lines_visible;
    return s;
}

// Depends on the current width when wrapping, so the answer is useful only once layout has sized
// the label. A width of 0 is passed for unwrapped text.
float Label::content_height() const {
    TextStyle s = text_style();
    if (vertical) return layout_text(text_, s, {0, 0}).content_size.y;
    return text_height(text_, s, s.wrap == WrapMode::None ? 0.0f : get_size().x);
}

int Label::line_count() const {
    TextStyle s = text_style();
    return static_cast<int>(
        break_text_lines(text_, s, s.wrap == WrapMode::None ? 0.0f : get_size().x).size());
}

// The fitted size stays on the label as a theme override. Later changes to the text or the label's
// size do not refit it; call this again for that.
int Label::shrink_to_fit(int min_size) {
    TextStyle s = text_style();
    int size = fit_text_size(text_, s, get_size(), min_size);
    add_theme_font_size_override("font_size", size);
    return size;
}

Vector2 Label::get_minimum_size() const {
    // An empty label takes no room at all, not even the height of one line.
    if (text_.empty()) return {0, 0};
    TextStyle s = text_style();
    if (vertical) {
        Vector2 c = layout_text(text_, s, {0, 0}).content_size;
        // Clipped vertical text keeps its full width but may be cut to any height, so it asks for
        // none.
        return clip_text ? Vector2{c.x, 0} : c;
    }
    float line_h = text_line_height(s);
    if (wrap_ != WrapMode::None) {
        // Until a layout gives it a real width (at least one glyph), a wrapping label
        // asks for one line; measuring at a sliver would ask for one line per glyph and
        // grow its parents for good.
        float w = get_size().x;
        float h = w >= static_cast<float>(s.size) ? text_height(text_, s, w) : line_h;
        if (max_lines_visible > 0) {
            // Lines have gaps only between them: 3 lines of height 20 with spacing 4 give 3 * 20 +
            // 2 * 4 = 68.
            float cap = max_lines_visible * line_h + (max_lines_visible - 1) * s.line_spacing;
            h = std::min(h, cap);
        }
        // The width is left to the parent, since wrapped text can adapt to it; asking for the
        // text's own width would stop the label from ever being narrowed.
        return {1, h};
    }
    float h = text_height(text_, s, 0);
    if (max_lines_visible > 0)
        h = std::min(h, max_lines_visible * line_h + (max_lines_visible - 1) * s.line_spacing);
    // Text that may be cut asks for height only, so a long caption does not widen its parent.
    if (ellipsis_ || clip_text) return {0, h};
    // Rounded up so that the text is not given less than it measures: 41.2 asks for 42.
    return {std::ceil(text_width(text_, s)), h};
}

void Label::on_notification(int what) {
    Control::on_notification(what);
    // A wrapping label's height follows its width.
    if (what == NOTIFICATION_RESIZED && wrap_ != WrapMode::None && !vertical &&
        get_size().x != measured_width_) {
        // Recorded before asking for a new measurement. The new height may resize the label again,
        // and with the width already noted that second notification ends here instead of looping.
        measured_width_ = get_size().x;
        update_minimum_size();
    }
}

void Label::on_draw(DrawList& list) {
    if (text_.empty()) return;
    TextStyle s = text_style();
    list.draw_text({{0, 0}, get_size()}, text_, s);
}

// ---------------------------------------------------------------- RichTextLabel

void RichTextLabel::set_text(std::string bbcode) {
    if (bbcode == bbcode_) return;
    bbcode_ = std::move(bbcode);
    parsed_ = parse_rich_text(bbcode_);
    // Set before update_minimum_size(), because a fit_content label measures itself through
    // layout() and must not get the old text's height.
    layout_dirty_ = true;
    update_minimum_size();
}

TextStyle RichTextLabel::base_style() const {
    TextStyle s = theme_text_style(*this);
    // The theme's "normal_font" is preferred, with the control's general font as the fallback; in
    // the same way "default_color" falls back to the plain font colour.
    s.font = get_theme_font("normal_font");
    if (!s.font) s.font = get_theme_font();
    s.size = get_theme_font_size("normal_font_size");
    s.color = get_theme_color("default_color", s.color);
    s.wrap = WrapMode::Word;
    return s;
}

// Lays the text out lazily and caches the result for the current text and width, so measuring,
// drawing and hit testing share one layout. The returned reference points at that cache, so its
// contents change with the next rebuild.
const RichTextLayout& RichTextLabel::layout() const {
    float w = get_size().x;
    if (layout_dirty_ || w != layout_width_) {
        layout_ = layout_rich_text(parsed_, base_style(), w);
        layout_width_ = w;
        layout_dirty_ = false;
    }
    return layout_;
}

float RichTextLabel::get_content_height() const {
    return layout().content_height;
}

Vector2 RichTextLabel::get_minimum_size() const {
    if (!fit_content) return {0, 0};
    // Before layout has given a width there is nothing sensible to wrap at, so no height is
    // requested yet.
    return {0, get_size().x > 0 ? layout().content_height : 0};
}

// Counts with utf8_length() over the laid-out runs, the same unit on_draw() cuts by, so stepping
// visible_characters from 0 up to this total reveals the whole text.
int RichTextLabel::total_characters() const {
    int n = 0;
    for (const RichRun& run : layout().runs) n += static_cast<int>(utf8_length(run.text));
    return n;
}

void RichTextLabel::on_draw(DrawList& list) {
    // A negative count means no limit, and the cached layout is drawn without copying it.
    if (visible_characters < 0) {
        list.draw_rich_text({0, 0}, layout(), base_style());
        return;
    }
    // The cut works on a copy of the finished layout rather than on shortened text, so runs keep
    // their places and lines do not rewrap while the text is being revealed.
    RichTextLayout cut = layout();
    cut.runs.clear();
    size_t left = static_cast<size_t>(visible_characters);
    for (const RichRun& run : layout().runs) {
        if (left == 0) break;
        size_t n = utf8_length(run.text);
        cut.runs.push_back(run);
        // With runs "Hello" and " world" and 7 visible characters, the first run goes in whole and
        // leaves 2, so the second is cut to " w".
        if (n > left) cut.runs.back().text = utf8_substr(run.text, 0, left);
        // The minimum keeps the unsigned counter from wrapping below zero when the run is longer
        // than what is left.
        left -= std::min(n, left);
    }
    list.draw_rich_text({0, 0}, cut, base_style());
}

bool RichTextLabel::on_gui_input(const InputEvent& event) {
    // Links react to the release, and a canceled one does not count as a click.
    if (event.is_release() && !event.canceled) {
        if (const std::string* url = layout().url_at(event.position)) {
            // Copied before emitting: the pointer comes from the cached layout, which a handler
            // that sets new text causes to be rebuilt.
            std::string target = *url;
            meta_clicked.emit(target);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- buttons

BaseButton::BaseButton() {
    mouse_filter = MouseFilter::Stop;
    cursor_shape = CursorShape::PointingHand;
}

void BaseButton::set_disabled(bool disabled) {
    disabled_ = disabled;
    // Forgets a press in progress, so a button disabled while held and enabled again before the
    // release does not click.
    if (disabled) pressing_ = false;
}

// Disabled wins over everything else. A toggle that is switched on looks the same as a button
// being held, because both count as down.
BaseButton::DrawState BaseButton::draw_state() const {
    if (disabled_) return DrawState::Disabled;
    bool down = pressing_ || pressed_state_;
    if (down) return is_hovered() ? DrawState::HoverPressed : DrawState::Pressed;
    return is_hovered() ? DrawState::Hover : DrawState::Normal;
}

// Order matters: the toggle state flips first so that handlers read the new value, then come
// toggled, the on_pressed() hook and pressed. Each of these may destroy the button, hence the
// check before the next use of a member.
void BaseButton::emit_click() {
    if (disabled_) return;
    WeakRef<Node> self = weak_ref();
    if (toggle_mode) {
        pressed_state_ = !pressed_state_;
        toggled.emit(pressed_state_);
        if (!self.valid()) return;
    }
    on_pressed();
    if (!self.valid()) return;
    pressed.emit();
}

bool BaseButton::on_gui_input(const InputEvent& event) {
    // A disabled button still reports presses and releases as handled, but neither changes state
    // nor emits.
    if (disabled_) return event.is_press() || event.is_release();
    WeakRef<Node> self = weak_ref();
    if (event.is_press()) {
        pressing_ = true;
        button_down.emit();
        if (!self.valid()) return true;
        // emit_click() tests disabled_ again, so a button_down handler that disables the button
        // also stops this click.
        if (action_on_press) emit_click();
        return true;
    }
    if (event.is_release()) {
        bool was = pressing_;
        // Cleared before button_up is emitted, so a handler that asks for the draw state already
        // sees the button as released.
        pressing_ = false;
        // A release with no matching press, for instance after the button was disabled while held,
        // is handled without any signal.
        if (!was) return true;
        button_up.emit();
        if (!self.valid()) return true;
        // Dragging off the button before letting go abandons the click, though button_up has still
        // been sent. With action_on_press the click already happened at the press and must not
        // repeat.
        if (!event.canceled && !action_on_press && has_point(event.position)) emit_click();
        return true;
    }
    return false;
}

void Button::set_text(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    update_minimum_size();
}

namespace {
// Maps a draw state to its style box. HoverPressed shares the pressed box, and a state the theme
// has no box for uses "normal", so the result is null only when that is absent too.
StyleBoxRef button_box(const Control& c, BaseButton::DrawState st) {
    const char* name = "normal";
    switch (st) {
        case BaseButton::DrawState::Hover:
            name = "hover";
            break;
        case BaseButton::DrawState::Pressed:
        case BaseButton::DrawState::HoverPressed:
            name = "pressed";
            break;
        case BaseButton::DrawState::Disabled:
            name = "disabled";
            break;
        default:
            break;
    }
    StyleBoxRef box = c.get_theme_stylebox(name);
    return box ? box : c.get_theme_stylebox("normal");
}

// Each state's colour falls back to the plain font colour, so a theme needs to set only the ones
// that differ.
Color button_font_color(const Control& c, BaseButton::DrawState st) {
    Color base = c.get_theme_color("font_color", Color(1, 1, 1, 1));
    switch (st) {
        case BaseButton::DrawState::Hover:
            return c.get_theme_color("font_hover_color", base);
        case BaseButton::DrawState::Pressed:
        case BaseButton::DrawState::HoverPressed:
            return c.get_theme_color("font_pressed_color", base);
        case BaseButton::DrawState::Disabled:
            return c.get_theme_color("font_disabled_color", base);
        default:
            return base;
    }
}
}  // namespace

Vector2 Button::get_minimum_size() const {
    Vector2 m;
    // A caption that may be clipped or shortened adds neither width nor height; the button then
    // relies on its icon, its box or its parent for size.
    if (!text_.empty() && !clip_text && !ellipsis) {
        TextStyle s = theme_text_style(*this);
        m = {std::ceil(text_width(text_, s)), text_height(text_, s, 0)};
    }
    if (icon && !expand_icon) {
        // The gap counts only beside a caption: a 16 wide icon with a 40 wide text and a gap of 4
        // asks for 60, the icon alone for 16.
        m.x += icon->size().x + (text_.empty() ? 0 : get_theme_constant("h_separation", 4));
        m.y = std::max(m.y, icon->size().y);
    }
    // Measured with the "normal" box whatever the current state, so hovering or pressing does not
    // change the requested size.
    if (!flat)
        if (StyleBoxRef box = get_theme_stylebox("normal")) m += box->minimum_size();
    return m;
}

// The area inside the box of the given state. Margins 0 and 1 are the left and top insets, and the
// box's minimum size is taken as the sum of its margins on each axis. Pressed and hover boxes with
// other margins therefore shift the content.
Rect2 Button::content_rect(DrawState st) const {
    Rect2 inner{{0, 0}, get_size()};
    if (StyleBoxRef box = button_box(*this, st)) {
        inner.position = {box->get_margin(0), box->get_margin(1)};
        inner.size -= box->minimum_size();
    }
    return inner;
}

// Leaves the left part of the content to a fixed-size icon: 16 wide with a gap of 4 moves the
// caption 20 to the right and makes it 20 narrower. An expanded icon reserves nothing, so the
// caption is drawn over it.
Rect2 Button::caption_rect(DrawState st) const {
    Rect2 inner = content_rect(st);
    if (icon && !expand_icon && !text_.empty()) {
        const float used = icon->size().x + get_theme_constant("h_separation", 4);
        inner.position.x += used;
        inner.size.x -= used;
    }
    return inner;
}

TextStyle Button::caption_style(DrawState st) const {
    TextStyle s = theme_text_style(*this);
    s.color = button_font_color(*this, st);
    s.h_align = alignment;
    s.v_align = VAlign::Center;
    // Shortening with an ellipsis implies clipping.
    s.clip = clip_text || ellipsis;
    s.ellipsis = ellipsis;
    return s;
}

// Uses the same text, style and rectangle size as on_draw() for the current state, so the result
// describes the caption as it is drawn.
TextLayout Button::caption_layout() const {
    const DrawState st = draw_state();
    return layout_text(text_, caption_style(st), caption_rect(st).size);
}

void Button::on_draw(DrawList& list) {
    DrawState st = draw_state();
    Rect2 rect{{0, 0}, get_size()};
    StyleBoxRef box = button_box(*this, st);
    if (!flat && box) box->draw(list, rect);
    if (icon) {
        const Rect2 inner = content_rect(st);
        Vector2 isz = icon->size();
        Rect2 dst;
        if (expand_icon) {
            StretchPlacement p = place_texture(StretchMode::KeepAspectCentered, isz, inner.size);
            dst = {inner.position + p.dst.position, p.dst.size};
        } else {
            // An icon alone is centred. With a caption it sits at the left edge, in the room
            // caption_rect() leaves for it, so the two calculations must change together.
            float x =
                text_.empty() ? inner.position.x + (inner.size.x - isz.x) * 0.5f : inner.position.x;
            dst = {{x, inner.position.y + (inner.size.y - isz.y) * 0.5f}, isz};
        }
        TextureDraw how;
        how.modulate = st == DrawState::Disabled ? Color(1, 1, 1, 0.5f) : Color(1, 1, 1, 1);
        list.draw_texture_rect(icon, dst, how);
    }
    if (!text_.empty()) list.draw_text(caption_rect(st), text_, caption_style(st));
}

// Pure geometry shared by the texture controls and by expanded button icons. The destination is in
// the control's own coordinates, the source in texture pixels. The starting values, whole texture
// onto whole control, are already the answer for Scale.
StretchPlacement place_texture(StretchMode mode, Vector2 tex, Vector2 size) {
    StretchPlacement p;
    p.dst = {{0, 0}, size};
    p.src = {{0, 0}, tex};
    // The aspect modes divide by the texture's size, so an empty texture leaves with the plain
    // stretch.
    if (tex.x <= 0 || tex.y <= 0) return p;
    switch (mode) {
        case StretchMode::Scale:
            break;
        case StretchMode::Tile:
            p.tile = true;
            break;
        case StretchMode::Keep:
            p.dst = {{0, 0}, tex};
            break;
        case StretchMode::KeepCentered:
            // Floored so that an odd remainder does not start the texture at half a unit: 5 wide
            // in 10 starts at 2, not 2.5.
            p.dst = {{std::floor((size.x - tex.x) * 0.5f), std::floor((size.y - tex.y) * 0.5f)},
                     tex};
            break;
        case StretchMode::KeepAspect:
        case StretchMode::KeepAspectCentered: {
            // The smaller ratio makes the whole texture fit. A 200x100 texture in a 100x100
            // control gets 0.5, is drawn at 100x50 and, when centred, starts at y 25.
            float s = std::min(size.x / tex.x, size.y / tex.y);
            Vector2 d = tex * s;
            Vector2 at = mode == StretchMode::KeepAspectCentered
                             ? Vector2{(size.x - d.x) * 0.5f, (size.y - d.y) * 0.5f}
                             : Vector2{0, 0};
            p.dst = {at, d};
            break;
        }
        case StretchMode::KeepAspectCovered: {
            // Fills the rect; the texture's excess is cut evenly from both sides.
            float s = std::max(size.x / tex.x, size.y / tex.y);
            // The part of the texture that is visible at this scale. For 200x100 in 100x100 the
            // scale is 1, so 100x100 pixels show, starting at x 50.
            Vector2 shown = size / s;
            p.src = {{(tex.x - shown.x) * 0.5f, (tex.y - shown.y) * 0.5f}, shown};
            break;
        }
    }
    return p;
}

void TextureButton::set_texture_paths(const std::string& normal, const std::string& pressed_path,
                                      const std::string& hover, const std::string& disabled) {
    // An empty path yields no texture, which current_texture() then replaces with a fallback for
    // that state.
    auto load = [](const std::string& p) -> TextureRef {
        return p.empty() ? nullptr : texture_cache().get(p);
    };
    texture_normal = load(normal);
    texture_pressed = load(pressed_path);
    texture_hover = load(hover);
    texture_disabled = load(disabled);
    update_minimum_size();
}

// Each state without its own picture falls back towards the normal one. A pressed button tries the
// hover picture first while the pointer is over it, so it does not flicker back to normal on
// press. The result may be null.
TextureRef TextureButton::current_texture() const {
    switch (draw_state()) {
        case DrawState::Disabled:
            return texture_disabled ? texture_disabled : texture_normal;
        case DrawState::Pressed:
        case DrawState::HoverPressed:
            return texture_pressed
                       ? texture_pressed
                       : (texture_hover && is_hovered() ? texture_hover : texture_normal);
        case DrawState::Hover:
            return texture_hover ? texture_hover : texture_normal;
        default:
            return texture_normal;
    }
}

Vector2 TextureButton::get_minimum_size() const {
    if (ignore_texture_size) return {};
    // The pressed picture stands in for the size when there is no normal one.
    TextureRef t = texture_normal ? texture_normal : texture_pressed;
    return t ? t->size() : Vector2{};
}

void TextureButton::on_draw(DrawList& list) {
    TextureRef t = current_texture();
    Vector2 size = get_size();
    if (!t) {
        // Nothing to show: a placeholder keeps the button findable without art.
        if (!texture_normal) list.draw_placeholder({{0, 0}, size});
        return;
    }
    // When the button takes its minimum size from the texture, the picture simply fills it;
    // stretch_mode matters only once the two sizes are independent.
    StretchMode mode = ignore_texture_size ? stretch_mode : StretchMode::Scale;
    StretchPlacement p = place_texture(mode, t->size(), size);
    TextureDraw how;
    how.src = p.src;
    how.tile = p.tile;
    how.flip_h = flip_h;
    how.flip_v = flip_v;
    list.draw_texture_rect(t, p.dst, how);
}

// ---------------------------------------------------------------- textures

namespace {

// The larger copies held cards drew lately, newest first: one the shared cache lets go while
// a dialog covers the map stays the same texture (decoded and uploaded once) when the map
// shows again. Those drawn in the last few frames are what shows (a zoom or a scroll sweeping
// over many cards draws each for a few frames only) and stay within the larger budget; the
// rest, with their uploads, within the smaller.
constexpr size_t LARGER_COPIES_KEPT_BYTES = size_t{16} << 20;
constexpr size_t LARGER_COPIES_NOT_SHOWN_BYTES = size_t{4} << 20;
constexpr uint64_t LARGER_COPY_SHOWN_FRAMES = 3;

// Marks a copy as drawn in this frame, moves it to the front of the list and then trims the list
// from the back. Since only the front gets a new stamp, drawn_at never increases from front to
// back, and the trimming relies on that order. The copy must not be null.
void keep_larger_copy(const TextureRef& copy) {
    struct Kept {
        TextureRef copy;
        uint64_t drawn_at = 0;  // SceneTree::frames_of_every_tree()
    };
    static std::vector<Kept> kept;  // main thread only
    static size_t bytes = 0;
    const uint64_t now = SceneTree::frames_of_every_tree();
    // The copy drawn last is often drawn again next, so this case updates the stamp without moving
    // any entries.
    if (!kept.empty() && kept.front().copy == copy) {
        kept.front().drawn_at = now;
    } else {
        auto it =
            std::find_if(kept.begin(), kept.end(), [&](const Kept& k) { return k.copy == copy; });
        // A copy already in the list only changes place; its bytes were counted when it first came
        // in.
        if (it != kept.end())
            kept.erase(it);
        else
            bytes += copy->byte_size();
        kept.insert(kept.begin(), Kept{copy, now});
    }
    // A copy drawn at frame 10 counts as shown through frame 12, since 10 + 3 > 12, and no longer
    // at frame 13.
    auto shown = [now](const Kept& k) { return k.drawn_at + LARGER_COPY_SHOWN_FRAMES > now; };
    // Copies not shown form one run at the back, so the scan can stop at the first shown one.
    size_t not_shown = 0;
    for (auto k = kept.rbegin(); k != kept.rend() && !shown(*k); ++k)
        not_shown += k->copy->byte_size();
    // The front entry has just been drawn and stays even if it alone exceeds the budget. With 12
    // MiB in total, of which three copies of 2 MiB are not shown, only the oldest goes: 6 MiB is
    // over the smaller budget, the remaining 4 MiB is not.
    while (kept.size() > 1 &&
           (bytes > LARGER_COPIES_KEPT_BYTES ||
            (!shown(kept.back()) && not_shown > LARGER_COPIES_NOT_SHOWN_BYTES))) {
        const size_t b = kept.back().copy->byte_size();
        if (!shown(kept.back())) not_shown -= b;
        bytes -= b;
        kept.pop_back();
    }
}

}  // namespace

void TextureRect::set_texture(TextureRef t) {
    texture = std::move(t);
    // A texture given directly has no path that failed, so a null one draws nothing instead of a
    // placeholder. It has no known path to load larger copies from either, hence the clear below.
    missing_ = false;
    reduced_of_.clear();
    update_minimum_size();
}

bool TextureRect::set_texture_path(const std::string& path) {
    texture_path = path;
    // Stays empty unless a reduced copy is really in use; on_draw() takes a non-empty value as
    // leave to look for larger copies of that path.
    reduced_of_.clear();
    if (path.empty())
        texture = nullptr;
    else if (held_divisor > 1 && (texture = texture_cache().get_reduced(path, held_divisor)))
        reduced_of_ = path;
    else
        texture = texture_cache().get(path);
    // Only a path that was given and failed to load counts as missing; clearing the path leaves
    // the control blank.
    missing_ = !path.empty() && !texture;
    update_minimum_size();
    return texture != nullptr;
}

Vector2 TextureRect::get_minimum_size() const {
    if (ignore_texture_size || !texture) return {};
    // With a region set, the control behaves as if the region were the whole texture.
    return region.has_area() ? region.size : texture->size();
}

// Builds a textured disc as separate triangles, three vertices per segment, so 32 segments give 96
// vertices. The circle is centred in `box` with the shorter side as its diameter, while `dst` and
// `src` say which part of the texture lies where. Input that cannot form a disc or would divide by
// zero gives an empty list.
std::vector<Vertex> circle_clip_fan(Rect2 box, Rect2 dst, Rect2 src, Vector2 tex_size,
                                    int segments) {
    std::vector<Vertex> out;
    if (segments < 3 || dst.size.x <= 0 || dst.size.y <= 0 || tex_size.x <= 0 || tex_size.y <= 0)
        return out;
    const Vector2 c = box.position + box.size * 0.5f;
    const float r = std::min(box.size.x, box.size.y) * 0.5f;
    // Rim points are pulled onto `dst` where the circle overhangs it (a convex cut).
    auto vertex = [&](Vector2 p) {
        p.x = std::clamp(p.x, dst.position.x, dst.position.x + dst.size.x);
        p.y = std::clamp(p.y, dst.position.y, dst.position.y + dst.size.y);
        // The position within `dst` as a fraction, carried over to `src` and then to the texture.
        // At x 25 of a 100 wide `dst`, with `src` starting at 50 and 100 wide in a 200 wide
        // texture, this gives 75 / 200 = 0.375.
        const float tx = (p.x - dst.position.x) / dst.size.x;
        const float ty = (p.y - dst.position.y) / dst.size.y;
        // Rounding may put a rim point a hair outside the picture; the renderer refuses
        // coordinates outside 0..1 and would drop the whole image.
        const Vector2 uv(std::clamp((src.position.x + tx * src.size.x) / tex_size.x, 0.0f, 1.0f),
                         std::clamp((src.position.y + ty * src.size.y) / tex_size.y, 0.0f, 1.0f));
        return Vertex{p, Color(1, 1, 1, 1), uv};
    };
    const Vertex centre = vertex(c);
    for (int i = 0; i < segments; ++i) {
        // Both angles come from the same formula, so the end of one segment is the start of the
        // next and neighbouring triangles leave no gap.
        const float a0 = 6.2831853f * i / segments, a1 = 6.2831853f * (i + 1) / segments;
        out.push_back(centre);
        out.push_back(vertex(c + Vector2(std::cos(a0), std::sin(a0)) * r));
        out.push_back(vertex(c + Vector2(std::cos(a1), std::sin(a1)) * r));
    }
    return out;
}

void TextureRect::on_draw(DrawList& list) {
    Vector2 size = get_size();
    if (!texture) {
        // Only a failed path gets the placeholder; a control with no texture set stays blank.
        if (missing_) list.draw_placeholder({{0, 0}, size});
        return;
    }
    auto draw = [&](const TextureRef& shown) {
        // Placement is worked out as if the region were the whole texture; its offset is added to
        // the source rectangle afterwards.
        Vector2 tex = region.has_area() ? region.size : shown->size();
        StretchPlacement p = place_texture(stretch_mode, tex, size);
        // A tiled source repeats, which the fan's clamped coordinates cannot express, so tiling is
        // drawn as an ordinary rectangle even with clip_circle set.
        if (clip_circle && !p.tile) {
            Rect2 src = p.src;
            if (region.has_area()) src.position += region.position;
            list.draw_triangles(circle_clip_fan({{0, 0}, size}, p.dst, src, shown->size()), {},
                                shown, filter);
            return;
        }
        TextureDraw how;
        how.src = p.src;
        if (region.has_area()) how.src.position += region.position;
        how.tile = p.tile;
        how.flip_h = flip_h;
        how.flip_v = flip_v;
        how.filter = filter;
        list.draw_texture_rect(shown, p.dst, how);
    };
    // A region is given in the pixels of the texture that is held, and would pick a different part
    // of a larger copy, so regions stay with the held one.
    if (!reduced_of_.empty() && !region.has_area()) {
        // Shown larger than the held copy: the smallest copy that covers it, the held one
        // under it until it is in.
        const Transform2D& t = list.transform();
        // Raster pixels per local unit, taken along the more strongly scaled axis of the current
        // transform; the lengths of its axes make this work under rotation too.
        const float scale =
            list.text_raster_scale() * std::max(std::hypot(t.x.x, t.x.y), std::hypot(t.y.x, t.y.y));
        const StretchPlacement p = place_texture(stretch_mode, texture->size(), size);
        // How many raster pixels one pixel of the held copy has to cover, on the worse axis. The
        // lower bound of 1 avoids dividing by an empty source.
        const float stretch = std::max(p.dst.size.x * scale / std::max(p.src.size.x, 1.0f),
                                       p.dst.size.y * scale / std::max(p.src.size.y, 1.0f));
        int divisor = held_divisor;
        // Halving the divisor doubles the copy's resolution and so halves the stretch. From
        // divisor 8 with a stretch of 3 the steps are 3 to 1.5 to 0.75, ending at divisor 2. The
        // margin above 1 keeps rounding from requesting a copy twice the size.
        for (float s = stretch; s > 1.01f && divisor > 1; s /= 2) divisor /= 2;
        if (divisor < held_divisor) {
            // If no larger copy can be had, control falls through to drawing the held one.
            if (TextureRef larger = texture_cache().get_reduced(reduced_of_, divisor)) {
                // Called on each draw, since the stamp it sets is what keeps the copy counted as
                // shown.
                keep_larger_copy(larger);
                if (!larger->ready()) draw(texture);
                draw(larger);
                return;
            }
        }
    }
    draw(texture);
}

bool NinePatchRect::set_texture_path(const std::string& path) {
    texture = texture_cache().get(path);
    update_minimum_size();
    return texture != nullptr;
}

Vector2 NinePatchRect::get_minimum_size() const {
    // The margins are the parts that keep their size, so below their sum the opposite edges would
    // overlap.
    return {patch_margin[0] + patch_margin[2], patch_margin[1] + patch_margin[3]};
}

void NinePatchRect::on_draw(DrawList& list) {
    TextureDraw how;
    how.src = region;
    how.tile = tile_edges;
    list.draw_nine_patch(texture, {{0, 0}, get_size()}, patch_margin, draw_center, how);
}

void ColorRect::on_draw(DrawList& list) {
    list.draw_rect({{0, 0}, get_size()}, color);
}

void Panel::on_draw(DrawList& list) {
    if (StyleBoxRef box = get_theme_stylebox("panel")) box->draw(list, {{0, 0}, get_size()});
}

// ---------------------------------------------------------------- ranges

double Range::snap(double v) const {
    // The bounds may be given in reverse order, but std::clamp needs the lower one first.
    double lo = std::min(min_value, max_value), hi = std::max(min_value, max_value);
    // Steps count from min_value, not from zero: with minimum 1 and step 2, the value 4.2 becomes
    // 5. The clamp comes after the rounding because the last step may overshoot: in 0 to 10 with
    // step 4, 10 rounds to 12 and is brought back to 10.
    if (step > 0) v = min_value + std::round((v - min_value) / step) * step;
    return std::clamp(v, lo, hi);
}

void Range::set_value(double v) {
    double s = snap(v);
    // Compared after snapping, so moving a slider within one step emits nothing, and a handler
    // that sets the same value again does not recurse.
    if (s == value_) return;
    value_ = s;
    queue_redraw();
    value_changed.emit(value_);
}

// Snaps and clamps like set_value(), but emits no signal and queues no redraw.
void Range::set_value_no_signal(double v) {
    value_ = snap(v);
}

void Range::set_range(double min, double max, double step_) {
    min_value = min;
    max_value = max;
    // A negative step leaves the current one in place, while 0 turns snapping off.
    if (step_ >= 0) step = step_;
    // Brings the old value into the new bounds without telling listeners.
    set_value_no_signal(value_);
}

double Range::get_ratio() const {
    double span = max_value - min_value;
    // An empty range counts as 0 rather than dividing by zero. Reversed bounds work, since both
    // signs cancel: from 10 to 0, the value 7.5 gives 0.25.
    if (span == 0) return 0;
    return std::clamp((value_ - min_value) / span, 0.0, 1.0);
}

Vector2 ProgressBar::get_minimum_size() const {
    Vector2 m;
    if (StyleBoxRef bg = get_theme_stylebox("background")) m = bg->minimum_size();
    if (show_percentage) {
        TextStyle s = theme_text_style(*this);
        // Only the height makes room for the percentage; its width adds nothing to the request.
        m.y = std::max(m.y, text_line_height(s));
    }
    return m;
}

void ProgressBar::on_draw(DrawList& list) {
    Vector2 size = get_size();
    if (StyleBoxRef bg = get_theme_stylebox("background")) bg->draw(list, {{0, 0}, size});
    float r = static_cast<float>(get_ratio());
    Rect2 fill{{0, 0}, size};
    // The fill is a part of the full rectangle, anchored at the side it grows from. BottomToTop at
    // 0.3 on a height of 100 is 30 high and starts at y 70.
    switch (fill_mode) {
        case FillMode::BeginToEnd:
            fill.size.x = size.x * r;
            break;
        case FillMode::EndToBegin:
            fill.size.x = size.x * r;
            fill.position.x = size.x - fill.size.x;
            break;
        case FillMode::TopToBottom:
            fill.size.y = size.y * r;
            break;
        case FillMode::BottomToTop:
            fill.size.y = size.y * r;
            fill.position.y = size.y - fill.size.y;
            break;
    }
    if (r > 0)
        if (StyleBoxRef fb = get_theme_stylebox("fill")) fb->draw(list, fill);
    if (show_percentage) {
        TextStyle s = theme_text_style(*this);
        s.h_align = HAlign::Center;
        s.v_align = VAlign::Center;
        // The ratio is clamped to 0..1, so the longest text is "100%" and the buffer has room to
        // spare.
        char buf[16];
        std::snprintf(buf, sizeof buf, "%d%%", static_cast<int>(std::round(r * 100)));
        list.draw_text({{0, 0}, size}, buf, s);
    }
}

// Starts with a range of 0 to 1, so that the value is the ratio itself, in steps of a thousandth.
TextureProgressBar::TextureProgressBar() {
    mouse_filter = MouseFilter::Pass;
    min_value = 0;
    max_value = 1;
    step = 0.001;
}

Vector2 TextureProgressBar::get_minimum_size() const {
    if (nine_patch_stretch)
        return {stretch_margin[0] + stretch_margin[2], stretch_margin[1] + stretch_margin[3]};
    // The first texture present, in the order under, progress, over, sets the size.
    for (const TextureRef& t : {texture_under, texture_progress, texture_over})
        if (t) return t->size();
    return {};
}

void TextureProgressBar::on_draw(DrawList& list) {
    Vector2 size = get_size();
    // Draws a layer over the full control, skipping one that has no texture; used for the layers
    // below and above the progress part.
    auto whole = [&](const TextureRef& t, Color tint) {
        if (!t) return;
        TextureDraw how;
        how.modulate = tint;
        if (nine_patch_stretch)
            list.draw_nine_patch(t, {{0, 0}, size}, stretch_margin, true, how);
        else
            list.draw_texture_rect(t, {{0, 0}, size}, how);
    };
    whole(texture_under, tint_under);
    float r = static_cast<float>(get_ratio());
    if (texture_progress && r > 0) {
        Vector2 ts = texture_progress->size();
        if (fill_mode == FillMode::Clockwise || fill_mode == FillMode::CounterClockwise) {
            // A fan from the centre covering the filled angle.
            Vector2 c = size * 0.5f;
            // Half the diagonal plus one puts each rim point outside the control at any angle, so
            // the clamp below lands it on the edge and the fan reaches the corners.
            float radius = std::sqrt(c.x * c.x + c.y * c.y) + 1;
            // Angle 0 would point right; subtracting 90 makes it point up. With y growing
            // downwards, a positive sweep then runs clockwise.
            float start = (radial_initial_angle - 90) * PI_F / 180;
            // radial_fill_degrees is the sweep of a full bar: at 180 and a ratio of 0.5 the fan
            // covers 90 degrees.
            float sweep = radial_fill_degrees * r * PI_F / 180;
            if (fill_mode == FillMode::CounterClockwise) sweep = -sweep;
            // One segment for each started 5.625 degrees, so 100 degrees takes 18, and at least
            // two for tiny sweeps.
            int steps = std::max(2, static_cast<int>(std::fabs(sweep) / (PI_F / 32)) + 1);
            std::vector<Vector2> pts{c};
            std::vector<Vector2> uvs{{ts.x * 0.5f, ts.y * 0.5f}};
            for (int i = 0; i <= steps; ++i) {
                float a = start + sweep * static_cast<float>(i) / static_cast<float>(steps);
                Vector2 p{c.x + std::cos(a) * radius, c.y + std::sin(a) * radius};
                p = {std::clamp(p.x, 0.0f, size.x), std::clamp(p.y, 0.0f, size.y)};
                pts.push_back(p);
                // Texture coordinates here are in pixels and follow the point's place in the
                // control, so the fan uncovers a picture stretched over the whole control instead
                // of bending it.
                uvs.push_back({p.x / size.x * ts.x, p.y / size.y * ts.y});
            }
            std::vector<Color> colors{tint_progress};
            list.draw_polygon(pts, colors, uvs, texture_progress);
        } else {
            Rect2 dst{{0, 0}, size};
            Rect2 src{{0, 0}, ts};
            // Destination and source are cut by the same ratio, so the picture is uncovered rather
            // than squeezed. RightToLeft at 0.25 on a 200 wide control with a 100 wide texture
            // draws source pixels 75 to 100 at x 150 to 200.
            switch (fill_mode) {
                case FillMode::LeftToRight:
                    dst.size.x *= r;
                    src.size.x *= r;
                    break;
                case FillMode::RightToLeft:
                    dst.size.x *= r;
                    dst.position.x = size.x - dst.size.x;
                    src.size.x *= r;
                    src.position.x = ts.x - src.size.x;
                    break;
                case FillMode::TopToBottom:
                    dst.size.y *= r;
                    src.size.y *= r;
                    break;
                default:
                    dst.size.y *= r;
                    dst.position.y = size.y - dst.size.y;
                    src.size.y *= r;
                    src.position.y = ts.y - src.size.y;
                    break;
            }
            TextureDraw how;
            how.modulate = tint_progress;
            if (nine_patch_stretch) {
                // Cutting the source would move the nine-patch's corners, so the full patch is
                // drawn and clipped to the filled part. The clip must be popped again before the
                // top layer is drawn.
                list.push_clip_rect(dst);
                list.draw_nine_patch(texture_progress, {{0, 0}, size}, stretch_margin, true, how);
                list.pop_clip_rect();
            } else {
                how.src = src;
                list.draw_texture_rect(texture_progress, dst, how);
            }
        }
    }
    whole(texture_over, tint_over);
}

Vector2 HSlider::get_minimum_size() const {
    return {grabber_radius * 2, grabber_radius * 2};
}

// The grabber's centre travels from one radius inside the left edge to one radius inside the
// right. At width 220 and radius 10 the track is 200, so x 60 gives a ratio of 0.25. The lower
// bound of 1 avoids dividing by zero on a slider narrower than its grabber.
void HSlider::set_from_x(float x) {
    float track = std::max(1.0f, get_size().x - grabber_radius * 2);
    set_ratio(std::clamp((x - grabber_radius) / track, 0.0f, 1.0f));
}

void HSlider::on_draw(DrawList& list) {
    Vector2 size = get_size();
    float track = std::max(0.0f, size.x - grabber_radius * 2);
    float cy = size.y * 0.5f;
    Rect2 bar{{grabber_radius, cy - 4}, {track, 8}};
    if (StyleBoxRef s = get_theme_stylebox("slider")) s->draw(list, bar);
    // The inverse of set_from_x(); both must use the same inset, or the grabber would not sit
    // under the pointer.
    float gx = grabber_radius + track * static_cast<float>(get_ratio());
    if (StyleBoxRef a = get_theme_stylebox("grabber_area"))
        a->draw(list, {{bar.position.x, bar.position.y}, {gx - grabber_radius, bar.size.y}});
    list.draw_circle({gx, cy}, grabber_radius, get_theme_color("grabber_color", Color(1, 1, 1, 1)));
}

bool HSlider::on_gui_input(const InputEvent& event) {
    // A slider that is not editable still reports the press as handled, but does not move.
    if (!editable) return event.is_press();
    if (event.is_press()) {
        dragging_ = true;
        // Taken before set_from_x() moves the value, so a plain click on the track also reports a
        // change in drag_ended.
        value_at_press_ = get_value();
        drag_started.emit();
        set_from_x(event.position.x);
        return true;
    }
    if (event.is_motion() && dragging_) {
        set_from_x(event.position.x);
        return true;
    }
    if (event.is_release() && dragging_) {
        dragging_ = false;
        drag_ended.emit(get_value() != value_at_press_);
        return true;
    }
    if (event.type == InputEventType::Wheel && scrollable) {
        // With a step of 0 there is no amount to move by: the value stays, and the event still
        // counts as handled.
        set_value(get_value() + (event.wheel.y > 0 ? step : -step) * (step > 0 ? 1 : 0));
        return true;
    }
    return false;
}

std::string SpinBox::value_text() const {
    char buf[64];
    double v = get_value();
    // Without fractional steps the value is shown as a whole number.
    if (step >= 1 || step <= 0)
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(std::llround(v)));
    else {
        // The step's magnitude sets the number of decimals, up to 6: a step of 0.1 gives 1, and
        // 0.05 gives 1.3, rounded up to 2.
        int decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(step))), 0, 6);
        std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    }
    return prefix + buf + suffix;
}

Vector2 SpinBox::get_minimum_size() const {
    TextStyle s = theme_text_style(*this);
    float h = text_line_height(s);
    // Room for the current text, one line height for each of the two buttons and some padding. The
    // request follows the length of the value shown.
    Vector2 m{text_width(value_text(), s) + h * 2 + 16, h};
    if (StyleBoxRef box = get_theme_stylebox("normal")) m += box->minimum_size();
    return m;
}

void SpinBox::on_draw(DrawList& list) {
    Vector2 size = get_size();
    if (StyleBoxRef box = get_theme_stylebox("normal")) box->draw(list, {{0, 0}, size});
    TextStyle s = theme_text_style(*this);
    // The minus and plus areas are squares as wide as the control is high; on_gui_input() works
    // out the same width for its hit test.
    float bw = size.y;
    s.h_align = HAlign::Center;
    s.v_align = VAlign::Center;
    list.draw_text({{0, 0}, {bw, size.y}}, "-", s);
    list.draw_text({{size.x - bw, 0}, {bw, size.y}}, "+", s);
    // Typed characters replace the value, with its prefix and suffix, until they are committed or
    // deleted.
    std::string shown = typed_.empty() ? value_text() : typed_;
    list.draw_text({{bw, 0}, {size.x - bw * 2, size.y}}, shown, s);
}

bool SpinBox::on_gui_input(const InputEvent& event) {
    if (!editable) return event.is_press();
    if (event.is_press()) {
        float bw = get_size().y;
        // A press between the two buttons changes nothing but is handled. Without a step the
        // buttons move by 1.
        if (event.position.x < bw) set_value(get_value() - (step > 0 ? step : 1));
        if (event.position.x > get_size().x - bw) set_value(get_value() + (step > 0 ? step : 1));
        return true;
    }
    if (event.type == InputEventType::Wheel) {
        set_value(get_value() + (event.wheel.y > 0 ? 1 : -1) * (step > 0 ? step : 1));
        return true;
    }
    if (event.type == InputEventType::Text) {
        // Filters single characters only: a minus just at the start, but any number of dots.
        // Whether the whole is a number is decided when it is committed.
        for (char ch : event.text)
            if ((ch >= '0' && ch <= '9') || ch == '.' || (ch == '-' && typed_.empty()))
                typed_ += ch;
        return true;
    }
    if (event.type == InputEventType::Key && event.pressed) {
        // With nothing typed, backspace is left unhandled.
        if (event.key == '\b' && !typed_.empty()) {
            typed_.pop_back();
            return true;
        }
        if (event.key == '\r' || event.key == 0x40000058 /* keypad enter */) {
            if (!typed_.empty()) {
                char* end = nullptr;
                double v = std::strtod(typed_.c_str(), &end);
                // Accepted only if the number uses up all the text: "1.2.3" stops at the second
                // dot and a lone "-" does not parse, so the old value stays. The typed text is
                // dropped either way.
                if (end && *end == '\0') set_value(v);
                typed_.clear();
            }
            return true;
        }
    }
    return false;
}

// Losing focus commits the typed text by the same rule as Enter.
void SpinBox::on_focus_changed(bool focused) {
    if (!focused && !typed_.empty()) {
        char* end = nullptr;
        double v = std::strtod(typed_.c_str(), &end);
        if (end && *end == '\0') set_value(v);
        typed_.clear();
    }
}

// ---------------------------------------------------------------- OptionPicker

void OptionPicker::add_item(std::string text, int id) {
    // A negative id asks for an automatic one, the item's index: the size is read before the item
    // is added, so the first gets 0.
    items_.push_back({std::move(text), id < 0 ? static_cast<int>(items_.size()) : id});
    // The first item added becomes the selection, without a signal.
    if (selected_ < 0) selected_ = 0;
    update_minimum_size();
}

std::string OptionPicker::get_item_text(int index) const {
    // Covers -1, the index for no selection, so on_draw() can pass selected_ on unchecked.
    if (index < 0 || index >= item_count()) return {};
    return items_[static_cast<size_t>(index)].text;
}

void OptionPicker::select(int index) {
    // -1 clears the selection, other indexes out of range are ignored, and item_selected is not
    // emitted; that happens only when an item in the list is clicked.
    if (index >= -1 && index < item_count()) selected_ = index;
}

Vector2 OptionPicker::get_minimum_size() const {
    TextStyle s = theme_text_style(*this);
    float w = 0;
    // Sized for the widest item, not the selected one, so choosing another does not change the
    // layout. The extra line height makes room for the arrow.
    for (const auto& it : items_) w = std::max(w, text_width(it.text, s));
    Vector2 m{std::ceil(w) + text_line_height(s), text_line_height(s)};
    if (StyleBoxRef box = get_theme_stylebox("normal")) m += box->minimum_size();
    return m;
}

void OptionPicker::on_draw(DrawList& list) {
    Vector2 size = get_size();
    StyleBoxRef box = get_theme_stylebox("normal");
    if (box) box->draw(list, {{0, 0}, size});
    TextStyle s = theme_text_style(*this);
    s.v_align = VAlign::Center;
    float ml = box ? box->get_margin(0) : 0, mr = box ? box->get_margin(2) : 0;
    // The 20 units taken off the width keep the text clear of the arrow, which spans 2 to 18 units
    // in from the right margin.
    list.draw_text({{ml, 0}, {size.x - ml - mr - 20, size.y}}, get_item_text(selected_), s);
    // A small down arrow at the right.
    float ax = size.x - mr - 10, ay = size.y * 0.5f;
    Vector2 tri[3] = {{ax - 8, ay - 4}, {ax + 8, ay - 4}, {ax, ay + 5}};
    list.draw_colored_polygon(tri, s.color);
}

// Builds the list on a canvas layer of its own under the tree's root, so it is not confined to the
// picker's parents. A backdrop over the full layer closes it on a press elsewhere. The call does
// nothing while the list is open, without items or outside a tree.
void OptionPicker::open() {
    if (is_open() || items_.empty() || !get_tree()) return;
    SceneTree* tree = get_tree();
    auto layer = std::make_unique<CanvasLayer>(2048);
    layer->set_name("OptionPickerPopup");
    auto* backdrop = layer->create_named<Control>("Backdrop");
    backdrop->set_full_rect();
    // The popup belongs to the root and may outlive the picker, so its handlers hold only a weak
    // reference.
    WeakRef<OptionPicker> self = weak_ref<OptionPicker>();
    backdrop->gui_input.connect([self](const InputEvent& e) {
        if (e.is_press())
            if (OptionPicker* p = self.get()) p->close();
    });
    auto* list = layer->create_named<PanelContainer>("List");
    list->add_theme_stylebox_override("panel", get_theme_stylebox("popup"));
    auto* box = list->create_named<VBoxContainer>("Items");
    box->add_theme_constant_override("separation", 0);
    for (int i = 0; i < item_count(); ++i) {
        auto* b = box->create_child<Button>(get_item_text(i));
        b->set_name("Item" + std::to_string(i));
        // The selected item alone keeps its style box, which marks it in the list.
        b->flat = i != selected_;
        b->set_custom_minimum_size({get_size().x, item_height});
        b->pressed.connect([self, i] {
            OptionPicker* p = self.get();
            if (!p) return;
            // The signal comes last, after the list is closed and the selection stored, because
            // its handler may open the picker again or destroy it; p is not used after the emit.
            p->close();
            p->selected_ = i;
            p->item_selected.emit(i);
        });
    }
    Rect2 g = get_global_rect();
    Node* raw = tree->root()->add_child(std::move(layer));
    // The items must be laid out first, as the list's size decides below where it goes.
    tree->flush_layout();
    Vector2 lsize = list->get_combined_minimum_size();
    float y = g.position.y + g.size.y;
    // Opens below the picker if it fits, otherwise above, but not past the top edge. With a canvas
    // 600 high, a picker at y 500 that is 40 high and a list of 120, 540 + 120 is too far, so the
    // list goes to 380.
    if (y + lsize.y > tree->canvas_size().y) y = std::max(0.0f, g.position.y - lsize.y);
    list->set_position({g.position.x, y});
    // At least as wide as the picker, wider if an item needs it.
    list->set_size({std::max(lsize.x, g.size.x), lsize.y});
    popup_ = raw->weak_ref();
}

void OptionPicker::close() {
    // Freed later rather than at once, because this is called from the signal of a button or
    // backdrop inside the popup itself.
    if (Node* p = popup_.get()) p->queue_free();
    popup_.reset();
}

// ---------------------------------------------------------------- VisibleOnScreenNotifier

VisibleOnScreenNotifier::VisibleOnScreenNotifier() {
    mouse_filter = MouseFilter::Ignore;
    // Visibility is polled from on_process(), so processing has to be on for the signals to come.
    set_process(true);
    set_process_mode(ProcessMode::Always);
}

void VisibleOnScreenNotifier::on_process(double /*delta*/) {
    SceneTree* tree = get_tree();
    if (!tree) return;
    // An explicit rect wins over the control's own size; either is in local coordinates and is
    // transformed before the test.
    Rect2 local = rect.has_area() ? rect : Rect2({0, 0}, get_size());
    // A hidden notifier counts as off screen wherever it lies.
    bool now = is_visible_in_tree() &&
               get_global_transform().xform_rect(local).intersects(tree->visible_rect());
    if (now == on_screen_) return;
    // Stored before the signal, so a handler sees the new state, and nothing is touched after the
    // emit.
    on_screen_ = now;
    if (now)
        screen_entered.emit();
    else
        screen_exited.emit();
}

void VisibleOnScreenNotifier::on_exit_tree() {
    Control::on_exit_tree();
    // Leaving the tree while on screen also counts as going off, so each screen_entered gets its
    // screen_exited even though polling stops here.
    if (on_screen_) {
        on_screen_ = false;
        screen_exited.emit();
    }
}

}  // namespace veltmar
