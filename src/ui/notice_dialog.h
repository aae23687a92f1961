#pragma once

// The two game-wide popups: a notice with one button and a confirm with two. Both sit in
// the stack's `notice_dialog` slot.

#include <functional>
#include <memory>
#include <string>

namespace veltmar::ui {

class DialogStack;
class SecondaryPopup;

inline constexpr const char* NOTICE_BUTTON_IMAGE = "美术素材/UI控件/长通用按钮1.png";
inline constexpr const char* CANCEL_BUTTON_IMAGE = "美术素材/UI控件/长通用按钮2.png";

struct NoticeOptions {
    std::function<void()> on_close;
    bool show_title = false;
    bool show_nested_blocker = true;  // the blocker under the popup is dimmed either way
    std::string button_text = "知道了";
};

// The secondary popup from its layout, or built in code when the layout is missing.
std::unique_ptr<SecondaryPopup> make_secondary_popup();
// Mounts a fresh popup in the `notice_dialog` slot with its own pause level (closing the
// one there); null without a root layer. Fill it, then finish it: centred, the dismiss
// hint hidden, its buttons prepared and the reveal played.
SecondaryPopup* mount_secondary_popup(DialogStack& stack, const char* name);
void finish_secondary_popup(DialogStack& stack, SecondaryPopup* popup);

// The popup shown, or null when the stack has no root layer.
SecondaryPopup* open_notice_dialog(DialogStack& stack, const std::string& message,
                                   NoticeOptions options = {});
SecondaryPopup* open_confirm_dialog(DialogStack& stack, const std::string& message,
                                    std::function<void()> on_confirm,
                                    std::function<void()> on_cancel = {},
                                    const std::string& title = "请确认");

}  // namespace veltmar::ui
