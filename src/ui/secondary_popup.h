#pragma once

// The small framed popup (552 wide) of notices, confirmations, short forms and pickers: a
// four-slice frame, a title, a clipped content area callers fill, an optional dismiss hint
// and, on request, its own dark backdrop that closes it when tapped.

#include <functional>
#include <map>
#include <string>

#include "engine/render/font.h"
#include "engine/widgets.h"
#include "ui/popup_frame_rules.h"

namespace veltmar::ui {

inline constexpr const char* SECONDARY_POPUP_LAYOUT = "secondary_popup";
inline constexpr const char* SECONDARY_POPUP_ART = "美术素材/UI控件/次级弹窗/";

class SecondaryPopup : public Control {
    VELTMAR_NODE_CLASS(SecondaryPopup)
    SecondaryPopup();

    std::string initial_title = "次级弹窗";
    float initial_content_height = 260;

    void configure(const std::string& title, float content_height);
    const std::string& title() const { return title_; }
    Control* content_root() const;
    Label* title_label() const;
    Label* dismiss_hint() const;
    void center_on(Vector2 design_size = {750, 1334});
    void fit_to_content(float min_content_height = 0);

    float body_text_height(const std::string& text, float width, int font_size = 25,
                           float line_spacing = 5) const;
    std::string wrap_body_text(const std::string& text, float width, int font_size = 25) const;
    Vector2 texture_size(const std::string& path);

    // A body text at `font_size` from the start: a label grows to the height its text asks
    // at its first size and keeps it, so a size set afterwards would sit off its lines.
    Label* add_body_label(const std::string& name, const std::string& text, Rect2 rect,
                          HAlign align = HAlign::Left, int font_size = 25);
    TextureButton* add_texture_button(const std::string& name, const std::string& text,
                                      const std::string& image_path, Rect2 rect, int font_size = 27,
                                      Color text_color = Color::from_rgba8(0xff, 0xf7, 0xdc));
    void clear_content();

    void install_backdrop(Vector2 design_size, std::function<void()> on_close);
    ColorRect* backdrop_control() const { return backdrop_.get(); }
    void enable_display_only_dismiss();
    // The backdrop tap's dismiss, for the back request: false when the popup has none.
    bool request_dismiss();

    // Registers "SecondaryPopup" as a layout type (once).
    static void register_layout_type();

  protected:
    SecondaryPopup(const SecondaryPopup&) = default;
    void on_enter_tree() override;
    void on_exit_tree() override;
    bool on_gui_input(const InputEvent& event) override;

  private:
    void ensure_children();
    TextureRef image(const std::string& file);
    void remove_backdrop();
    void dismiss();

    FontRef font_;
    std::map<std::string, TextureRef> images_;
    bool configured_ = false;
    std::string title_;
    WeakRef<ColorRect> backdrop_;
    std::function<void()> on_close_;
    bool display_only_ = false;
};

}  // namespace veltmar::ui
