#pragma once

// The modal dialog stack: one pause depth, one field per dialog kind, the backdrops under
// each level, the z of every level and what the back request closes. The host owns one
// and mounts its root layer; every feature dialog opens and closes through it.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/control.h"
#include "engine/input.h"
#include "engine/widgets.h"
#include "ui/dialog_layer_rules.h"
#include "ui/ui_host.h"

namespace veltmar::ui {

class WindowLayoutService;

class DialogStack {
  public:
    explicit DialogStack(UiHost& host);
    ~DialogStack();
    DialogStack(const DialogStack&) = delete;
    DialogStack& operator=(const DialogStack&) = delete;

    UiHost& host() { return host_; }

    // ---- the root layer every dialog is a direct child of (750 x 1334)
    // Installs the child hook that stamps depth and layer markers and prepares new children.
    void set_root_layer(Control* root);
    // The same for a root whose children are in already (a view built ahead): each is
    // taken as if it had just entered.
    void adopt_root_layer(Control* root);
    Control* root_layer() const { return root_.get(); }

    // ---- dialog fields (see DIALOG_FIELDS); a field reads null once its dialog is gone
    Node* dialog(std::string_view field) const;
    void set_dialog(std::string_view field, Node* node);
    int depth() const { return depth_; }

    // ---- pause depth
    void begin_dialog_pause(bool dim_background = true);
    void end_dialog_pause();
    void sync_time_pause_state();
    void resume_world_time_for_activity();
    // The root was rebuilt: forget every dialog and backdrop (frees nothing).
    void reset_dialog_runtime_state();
    // Sets the depth to 0 and recomputes the time pause (screens that rebuild the root).
    void reset_depth();

    // ---- lookups
    static bool dialog_reference_matches(const Node* control, const Node* field_value);
    bool is_registered_dialog_node(const Node* node) const;
    void forget_dialog_reference(const Node* dialog);
    int dialog_layer_for_current_pause() const;
    void apply_dialog_canvas_layer(Node* node);
    void prepare_root_child_deferred(Node* child, bool reveal);
    void on_root_child_entered(Node* child);
    bool dialog_accepts_global_input(const Node* dialog) const;

    // ---- closing
    // Immediate close. Each dialog releases its pause level exactly once: a second close of
    // the same dialog changes nothing.
    void close_dialog_node(Node* dialog);
    // Closes with the close effect, then runs `then` (also when nothing was closed).
    void close_dialog_with_effect(Node* dialog, std::function<void()> then = {});
    bool close_dialog_candidate(Node* dialog);
    // The back request (or a backdrop tap): closes the top-most open dialog as its own way
    // out would. True when the request was consumed.
    bool close_top_dialog(bool from_backdrop = false);
    // The open dialog drawn on top (its field, or the special step, in `field`); null when
    // none is drawn.
    Node* top_most_dialog(std::string* field = nullptr) const;
    // What the back request does to `dialog` instead of closing it: its close button's
    // path, for dialogs whose way out does more than leave the stack. Kept while it lives;
    // an empty action removes it.
    void set_back_action(Node* dialog, std::function<void()> action);
    // For dialogs that end their own pause when they leave the tree: ends it unless the
    // stack already did. True when it ended one now.
    bool release_own_pause(Node* dialog);
    bool has_released_pause(const Node* dialog) const;
    // How many closed dialogs the stack still remembers (bounded; for tests).
    size_t released_record_size() const { return released_.size(); }

    // ---- opening: the pattern every feature follows. Returns the dialog, now a child of
    // the root layer, or null (the pause begun is ended again).
    Control* open_dialog(std::string_view field, std::unique_ptr<Control> dialog,
                         bool dim_background = true);

    // ---- backdrops
    ColorRect* dialog_overlay() const { return overlay_.get(); }
    ColorRect* notice_blocker() const { return blocker_.get(); }
    std::vector<ColorRect*> notice_blockers() const;
    void add_dialog_overlay();
    void remove_dialog_overlay();
    void add_notice_blocker(int target_level = -1);
    void remove_top_notice_blocker();
    void clear_notice_blockers();
    void prune_notice_blockers();
    Control* close_dialog_backdrop();
    static void release_input_blocker_immediately(Control* blocker);
    static bool is_dismiss_click(const InputEvent& event);
    void apply_xunyuan_dialog_overlay();
    void suspend_xunyuan_base_dialog_overlay();
    void restore_xunyuan_base_dialog_overlay();

    // ---- reveals
    bool should_auto_reveal_popup(const Node* node) const;

    WindowLayoutService* layout_service() const;

  private:
    struct BackAction {
        WeakRef<Node> node;
        std::function<void()> action;
    };
    ColorRect* make_backdrop(const std::string& name, int z);
    bool close_back_target(Node* dialog, std::string_view field, bool from_backdrop);

    UiHost& host_;
    WeakRef<Control> root_;
    ConnectionId root_hook_ = 0;
    int depth_ = 0;
    std::unordered_map<std::string, WeakRef<Node>> fields_;
    WeakRef<ColorRect> overlay_;
    WeakRef<ColorRect> blocker_;
    std::vector<WeakRef<ColorRect>> blockers_;
    std::set<ObjectId> released_;
    bool remember_released(const Node* dialog);  // true when newly released
    std::unordered_map<ObjectId, BackAction> back_actions_;
    std::shared_ptr<LifeToken> life_;
};

}  // namespace veltmar::ui
