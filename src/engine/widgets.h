#pragma once

// The widgets screens are built from: text, buttons, textures, panels and ranges.

#include <string>
#include <vector>

#include "engine/containers.h"
#include "engine/control.h"
#include "engine/render/font.h"
#include "engine/render/rich_text.h"
#include "engine/render/texture.h"

namespace veltmar {

// ---------------------------------------------------------------- text

class Label : public Control {
    VELTMAR_NODE_CLASS(Label)
    bool draws_pictures_or_words() const override { return true; }
    Label() { mouse_filter = MouseFilter::Ignore; }
    explicit Label(std::string text) : Label() { text_ = std::move(text); }

    const std::string& get_text() const { return text_; }
    void set_text(std::string text);

    HAlign horizontal_alignment = HAlign::Left;
    VAlign vertical_alignment = VAlign::Top;
    void set_wrap(WrapMode wrap);
    WrapMode get_wrap() const { return wrap_; }
    void set_ellipsis(bool on);  // also makes the minimum width 0
    bool clip_text = false;
    bool vertical = false;
    int max_lines_visible = 0;  // 0: all

    // Reads the theme (font, font_size, font_color, outline, shadow, line_spacing).
    TextStyle text_style() const;
    // The text's laid out height at the current width.
    float content_height() const;
    int line_count() const;
    // Shrink to fit: the largest font size up to the current one at which the text fits
    // the label's rect; sets it as an override and returns it.
    int shrink_to_fit(int min_size = 8);

    Vector2 get_minimum_size() const override;
    void on_draw(DrawList& list) override;

  protected:
    Label(const Label&) = default;
    void on_notification(int what) override;

  private:
    std::string text_;
    WrapMode wrap_ = WrapMode::None;
    bool ellipsis_ = false;
    float measured_width_ = -1;
};

// Rich text: [center], [color=...], [url=...] and the escapes; clickable urls emit
// meta_clicked.
class RichTextLabel : public Control {
    VELTMAR_NODE_CLASS(RichTextLabel)
    bool draws_pictures_or_words() const override { return true; }
    RichTextLabel() { mouse_filter = MouseFilter::Pass; }
    void set_text(std::string bbcode);
    const std::string& get_text() const { return bbcode_; }
    std::string get_parsed_text() const { return parsed_.plain_text(); }
    // Height of the content at the current width.
    float get_content_height() const;
    bool fit_content = false;  // minimum height follows the content
    // How many characters are drawn, in reading order (-1: all); for text typed in.
    int visible_characters = -1;
    // The characters the layout draws at the current width (line breaks not counted).
    int total_characters() const;
    Signal<const std::string&> meta_clicked;

    Vector2 get_minimum_size() const override;
    void on_draw(DrawList& list) override;
    bool on_gui_input(const InputEvent& event) override;

  protected:
    RichTextLabel(const RichTextLabel&) = default;

  private:
    TextStyle base_style() const;
    const RichTextLayout& layout() const;
    std::string bbcode_;
    RichText parsed_;
    mutable RichTextLayout layout_;
    mutable float layout_width_ = -1;
    mutable bool layout_dirty_ = true;
};

// ---------------------------------------------------------------- buttons

class BaseButton : public Control {
  public:
    enum class DrawState { Normal, Hover, Pressed, HoverPressed, Disabled };
    BaseButton();

    bool is_disabled() const { return disabled_; }
    void set_disabled(bool disabled);
    bool toggle_mode = false;
    void set_pressed_no_signal(bool pressed) { pressed_state_ = pressed; }
    bool action_on_press = false;  // fire on press instead of release
    DrawState draw_state() const;

    Signal<> pressed{signal_block_flag()};
    Signal<> button_down{signal_block_flag()};
    Signal<> button_up{signal_block_flag()};
    Signal<bool> toggled{signal_block_flag()};

    bool on_gui_input(const InputEvent& event) override;
    // A click as the input path would give it (used by keys and drivers).
    void emit_click();

  protected:
    BaseButton(const BaseButton&) = default;
    // Runs before the pressed signal.
    virtual void on_pressed() {}

  private:
    bool disabled_ = false;
    bool pressed_state_ = false;
    bool pressing_ = false;
};

class Button : public BaseButton {
    VELTMAR_NODE_CLASS(Button)
    bool draws_pictures_or_words() const override { return true; }
    Button() = default;
    explicit Button(std::string text) { text_ = std::move(text); }

    const std::string& get_text() const { return text_; }
    void set_text(std::string text);
    bool flat = false;  // no style box
    HAlign alignment = HAlign::Center;
    TextureRef icon;
    bool expand_icon = false;
    bool clip_text = false;
    // Clips too, and ends a caption that does not fit its face with "…".
    bool ellipsis = false;

    // The caption as the face draws it now (its lines cut to the face).
    TextLayout caption_layout() const;

    Vector2 get_minimum_size() const override;
    void on_draw(DrawList& list) override;

  protected:
    Button(const Button&) = default;

  private:
    Rect2 content_rect(DrawState st) const;  // the face less its style box's margins
    Rect2 caption_rect(DrawState st) const;  // the content less a leading icon
    TextStyle caption_style(DrawState st) const;
    std::string text_;
};

enum class StretchMode {
    Scale,
    Tile,
    Keep,
    KeepCentered,
    KeepAspect,
    KeepAspectCentered,
    KeepAspectCovered,
};

// Where a texture of `tex_size` goes in a rect of `size`, and which part of it shows.
struct StretchPlacement {
    Rect2 dst;
    Rect2 src;  // in texture pixels; the whole texture unless covered
    bool tile = false;
};
StretchPlacement place_texture(StretchMode mode, Vector2 tex_size, Vector2 size);
// A triangle fan of `segments` rim points covering the circle inscribed in `box`, cut to
// `dst` (where the texture's `src` pixels land; `tex_size` in pixels): positions and uvs.
std::vector<Vertex> circle_clip_fan(Rect2 box, Rect2 dst, Rect2 src, Vector2 tex_size,
                                    int segments = 48);

class TextureButton : public BaseButton {
    VELTMAR_NODE_CLASS(TextureButton)
    bool draws_pictures_or_words() const override { return true; }
    TextureButton() = default;
    TextureRef texture_normal;
    TextureRef texture_pressed;
    TextureRef texture_hover;
    TextureRef texture_disabled;
    TextureRef texture_focused;
    // Loads through the texture cache; a missing file leaves a placeholder.
    void set_texture_paths(const std::string& normal, const std::string& pressed = {},
                           const std::string& hover = {}, const std::string& disabled = {});
    bool ignore_texture_size = false;
    StretchMode stretch_mode = StretchMode::Scale;
    bool flip_h = false;
    bool flip_v = false;

    TextureRef current_texture() const;
    Vector2 get_minimum_size() const override;
    void on_draw(DrawList& list) override;

  protected:
    TextureButton(const TextureButton&) = default;
};

// ---------------------------------------------------------------- textures and panels

class TextureRect : public Control {
    VELTMAR_NODE_CLASS(TextureRect)
    bool draws_pictures_or_words() const override { return true; }
    TextureRect() { mouse_filter = MouseFilter::Pass; }
    TextureRef texture;
    std::string texture_path;  // set with set_texture_path; empty when made in code
    void set_texture(TextureRef t);
    // Loads through the texture cache; false when missing (a placeholder draws instead).
    bool set_texture_path(const std::string& path);
    bool ignore_texture_size = false;  // "expand": the minimum size is not the texture's
    StretchMode stretch_mode = StretchMode::Scale;
    bool flip_h = false;
    bool flip_v = false;
    Rect2 region;  // atlas region in texture pixels; empty for the whole texture
    TextureFilter filter = TextureFilter::Linear;
    // Drawn only inside the circle inscribed in the control (portraits in round frames).
    bool clip_circle = false;
    // Set before set_texture_path: the picture is held at 1/held_divisor of its size on each
    // side (2 or 4: a quarter or a sixteenth of its bytes) and drawn so while it shows no
    // larger than that, as a card on the map does; drawn larger, the smallest copy that
    // covers it (the half, then the whole) is read through the shared cache, and the held
    // one shows until that one is decoded.
    int held_divisor = 1;

    Vector2 get_minimum_size() const override;
    void on_draw(DrawList& list) override;

  protected:
    TextureRect(const TextureRect&) = default;

  private:
    bool missing_ = false;
    std::string reduced_of_;  // the path `texture` is a held copy of; empty when it is not
};

class NinePatchRect : public Control {
    VELTMAR_NODE_CLASS(NinePatchRect)
    bool draws_pictures_or_words() const override { return true; }
    NinePatchRect() { mouse_filter = MouseFilter::Pass; }
    TextureRef texture;
    bool set_texture_path(const std::string& path);
    float patch_margin[4] = {0, 0, 0, 0};  // left, top, right, bottom
    bool draw_center = true;
    Rect2 region;
    bool tile_edges = false;

    Vector2 get_minimum_size() const override;
    void on_draw(DrawList& list) override;

  protected:
    NinePatchRect(const NinePatchRect&) = default;
};

class ColorRect : public Control {
    VELTMAR_NODE_CLASS(ColorRect)
    ColorRect() = default;
    explicit ColorRect(Color c) : color(c) {}
    Color color{1, 1, 1, 1};
    void on_draw(DrawList& list) override;

  protected:
    ColorRect(const ColorRect&) = default;
};

class Panel : public Control {
    VELTMAR_NODE_CLASS(Panel)
    Panel() = default;
    void on_draw(DrawList& list) override;

  protected:
    Panel(const Panel&) = default;
};

// ---------------------------------------------------------------- ranges

class Range : public Control {
  public:
    Range() = default;
    double min_value = 0;
    double max_value = 100;
    double step = 1;
    double get_value() const { return value_; }
    void set_value(double v);  // clamped and stepped; emits value_changed on change
    void set_value_no_signal(double v);
    void set_range(double min, double max, double step_ = -1);
    double get_ratio() const;  // 0..1
    void set_ratio(double r) { set_value(min_value + r * (max_value - min_value)); }
    Signal<double> value_changed{signal_block_flag()};

  protected:
    Range(const Range&) = default;
    double snap(double v) const;

  private:
    double value_ = 0;
};

class ProgressBar : public Range {
    VELTMAR_NODE_CLASS(ProgressBar)
    ProgressBar() { mouse_filter = MouseFilter::Pass; }
    enum class FillMode { BeginToEnd, EndToBegin, TopToBottom, BottomToTop };
    FillMode fill_mode = FillMode::BeginToEnd;
    bool show_percentage = false;
    Vector2 get_minimum_size() const override;
    void on_draw(DrawList& list) override;

  protected:
    ProgressBar(const ProgressBar&) = default;
};

class TextureProgressBar : public Range {
    VELTMAR_NODE_CLASS(TextureProgressBar)
    bool draws_pictures_or_words() const override { return true; }
    TextureProgressBar();
    enum class FillMode {
        LeftToRight,
        RightToLeft,
        TopToBottom,
        BottomToTop,
        Clockwise,
        CounterClockwise
    };
    FillMode fill_mode = FillMode::LeftToRight;
    TextureRef texture_under;
    TextureRef texture_progress;
    TextureRef texture_over;
    Color tint_under{1, 1, 1, 1};
    Color tint_progress{1, 1, 1, 1};
    Color tint_over{1, 1, 1, 1};
    bool nine_patch_stretch = false;
    float stretch_margin[4] = {0, 0, 0, 0};
    float radial_initial_angle = 0;  // degrees, 0 is up
    float radial_fill_degrees = 360;
    Vector2 get_minimum_size() const override;
    void on_draw(DrawList& list) override;

  protected:
    TextureProgressBar(const TextureProgressBar&) = default;
};

class HSlider : public Range {
    VELTMAR_NODE_CLASS(HSlider)
    HSlider() { focus_mode = FocusMode::All; }
    bool editable = true;
    bool scrollable = true;
    float grabber_radius = 14;
    Signal<> drag_started;
    Signal<bool> drag_ended;  // whether the value changed during the drag
    Vector2 get_minimum_size() const override;
    void on_draw(DrawList& list) override;
    bool on_gui_input(const InputEvent& event) override;

  protected:
    HSlider(const HSlider&) = default;

  private:
    void set_from_x(float x);
    bool dragging_ = false;
    double value_at_press_ = 0;
};

// A number with minus and plus areas at the ends; typing goes through key events.
class SpinBox : public Range {
    VELTMAR_NODE_CLASS(SpinBox)
    SpinBox() { focus_mode = FocusMode::Click; }
    std::string prefix;
    std::string suffix;
    bool editable = true;
    std::string value_text() const;
    Vector2 get_minimum_size() const override;
    void on_draw(DrawList& list) override;
    bool on_gui_input(const InputEvent& event) override;
    void on_focus_changed(bool focused) override;

  protected:
    SpinBox(const SpinBox&) = default;

  private:
    std::string typed_;
};

// A drop-down picker: shows the selected item; a tap opens a list above everything, a tap
// on an item selects it, a tap outside closes.
class OptionPicker : public BaseButton {
    VELTMAR_NODE_CLASS(OptionPicker)
    OptionPicker() = default;
    void add_item(std::string text, int id = -1);
    int item_count() const { return static_cast<int>(items_.size()); }
    std::string get_item_text(int index) const;
    int get_selected() const { return selected_; }
    void select(int index);  // no signal
    bool is_open() const { return popup_.valid(); }
    void open();
    void close();
    Signal<int> item_selected;  // index
    float item_height = 56;

    Vector2 get_minimum_size() const override;
    void on_draw(DrawList& list) override;

  protected:
    OptionPicker(const OptionPicker&) = default;
    void on_pressed() override { open(); }
    void on_exit_tree() override { close(); }

  private:
    struct Item {
        std::string text;
        int id;
    };
    std::vector<Item> items_;
    int selected_ = -1;
    WeakRef<Node> popup_;
};

// Tells when a rectangle of it comes onto the visible part of the window and leaves it
// again (checked each frame, also while paused). Draws nothing, takes no input.
class VisibleOnScreenNotifier : public Control {
    VELTMAR_NODE_CLASS(VisibleOnScreenNotifier)
    VisibleOnScreenNotifier();
    Rect2 rect{-10, -10, 20, 20};  // local; the control's own box when empty
    bool is_on_screen() const { return on_screen_; }
    Signal<> screen_entered;
    Signal<> screen_exited;

  protected:
    VisibleOnScreenNotifier(const VisibleOnScreenNotifier&) = default;
    void on_process(double delta) override;
    void on_exit_tree() override;

  private:
    bool on_screen_ = false;
};

}  // namespace veltmar
