#pragma once

// The scroll-paper frame nearly every feature dialog wears: title plate, top roll, repeated
// middle paper and bottom roll, sized to the dialog's content or to a fixed height, with the
// dialog's title and close button laid out on it. It also unrolls the dialog on opening and
// rolls it up on closing.

#include <string>
#include <vector>

#include "core/value.h"
#include "engine/tween.h"
#include "engine/widgets.h"
#include "ui/popup_effect.h"
#include "ui/popup_frame_rules.h"

namespace veltmar::ui {

inline constexpr const char* TEMPLATE_NODE_NAME = "弹窗模板";
inline constexpr const char* LEGACY_NODE_NAME = "AdaptivePopupFrame";
inline constexpr const char* TITLE_SLICE_PATH = "美术素材/UI控件/寻缘系统/2-0.png";
inline constexpr const char* TOP_SLICE_PATH = "美术素材/UI控件/寻缘系统/2-1.png";
inline constexpr const char* MIDDLE_SLICE_PATH = "美术素材/UI控件/寻缘系统/2-2.png";
inline constexpr const char* BOTTOM_SLICE_PATH = "美术素材/UI控件/寻缘系统/2-3.png";

class PopupTemplate : public Control, public ScrollRevealController {
    VELTMAR_NODE_CLASS(PopupTemplate)
    PopupTemplate();

    // Finds (or makes) the dialog's frame, configures it with `options` (replacing earlier
    // ones wholly) and refreshes it now and again at the end of the frame.
    static PopupTemplate* apply_to_dialog(Control* dialog, const Dict& options = {});
    static void refresh_dialog(Control* dialog);
    static void layout_title(Control* dialog, const Dict& options = {});
    static void layout_close_button(Control* dialog, const Dict& options = {});
    // The lowest content edge in dialog coordinates.
    static float content_bottom(Control* dialog, const Dict& options = {});

    void configure(Control* dialog, const Dict& options);
    void refresh();
    Control* target() const;
    const Dict& options() const { return options_; }

    // ---- scroll reveal and close
    void play_scroll_reveal() override;
    TweenRef create_scroll_close_tween() override;
    void set_progress(float progress);
    float progress() const { return progress_; }
    bool is_scroll_running() const { return scroll_tween_ && scroll_tween_->is_valid(); }

    static void register_layout_type();

  protected:
    PopupTemplate(const PopupTemplate&) = default;
    void on_enter_tree() override;

  private:
    struct Entry {
        WeakRef<Control> node;
        bool grey = false;
    };
    void rebuild_slices(Control* dialog);
    bool prepare_scroll();
    void collect(Node* node);
    void restore_entries();
    void read_metadata_options(Control* dialog);

    WeakRef<Control> target_;
    Dict options_;
    bool from_code_ = false;
    bool revealed_ = false;
    float progress_ = 1.0f;
    TweenRef scroll_tween_;
    std::vector<Entry> entries_;
    std::vector<WeakRef<Control>> papers_;
    ScrollGeometry geometry_;
    bool geometry_ok_ = false;
};

}  // namespace veltmar::ui
