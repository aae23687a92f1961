#pragma once

// Maps the 750 x 1334 design canvas onto the safe part of the window: works out the safe
// rectangles (from the native bridge's snapshot on phones, the whole window elsewhere),
// centres the design canvas in them, fits popups and stretches backgrounds and backdrops
// over the whole window. A global service node reached by name.

#include <optional>
#include <string>
#include <vector>

#include "core/value.h"
#include "engine/control.h"
#include "engine/scene_tree.h"
#include "ui/window_layout_rules.h"

namespace veltmar::platform {
class PluginRegistry;
}

namespace veltmar::ui {

inline constexpr const char* WINDOW_LAYOUT_SERVICE_NAME = "WindowLayoutService";
inline constexpr const char* WINDOW_LAYOUT_BRIDGE = "WindowLayoutBridge";

class WindowLayoutService : public Node {
  public:
    WindowLayoutService();
    const char* class_name() const override { return "WindowLayoutService"; }

    // The service of a tree, or null.
    static WindowLayoutService* of(SceneTree* tree);
    // Adds the service to a tree once and returns it.
    static WindowLayoutService* install(SceneTree& tree);

    // The visible window in canvas units (the host passes its viewport's rectangle).
    void set_visible_rect(Rect2 full_rect);
    // Reads the native bridge when it is present (on the desktop it is not).
    void attach_plugins(platform::PluginRegistry* registry);
    // Snapshot text from the bridge; parsed at the end of the frame.
    void accept_snapshot_text(std::string text);
    void set_test_snapshot(const Value& snapshot);
    void request_layout();
    void reflow();

    const LayoutFrame& frame() const { return frame_; }
    Rect2 full_rect() const { return frame_.full_rect; }
    Rect2 display_safe_rect() const { return frame_.display_safe_rect; }
    Rect2 interaction_safe_rect() const { return frame_.interaction_safe_rect; }
    Rect2 content_rect() const { return frame_.content_rect; }
    Transform2D design_transform() const { return Transform2D::translation(frame_.design_offset); }
    Rect2 safe_design_rect() const;
    Rect2 full_design_rect() const;
    const std::optional<LayoutSnapshot>& native_snapshot() const { return snapshot_; }

    CanvasLayer* create_design_canvas(Node* parent, const std::string& name, int layer);
    CanvasLayer* mount_design_root(Node* parent, std::unique_ptr<Control> root);

    void fit_popup(Control* popup, float max_scale = 1.0f);
    void place_popup(Control* popup);
    void register_fullscreen(Control* control);
    void place_fullscreen(Control* control);

    Signal<> layout_changed;

  protected:
    void on_enter_tree() override;
    void on_exit_tree() override;
    void on_notification(int what) override;

  private:
    void examine_backdrop(Node* node);
    void prepare_fixed_artwork(Control* control);
    template <class T>
    static void prune(std::vector<WeakRef<T>>& list);

    Rect2 visible_rect_{0, 0, 750, 1334};
    LayoutFrame frame_;
    std::optional<LayoutSnapshot> snapshot_;
    bool test_snapshot_ = false;
    bool layout_pending_ = false;
    std::vector<WeakRef<CanvasLayer>> canvases_;
    std::vector<WeakRef<Control>> popups_;
    std::vector<WeakRef<Control>> fullscreen_;
    platform::PluginRegistry* plugins_ = nullptr;
    ConnectionId node_added_ = 0;
};

}  // namespace veltmar::ui
