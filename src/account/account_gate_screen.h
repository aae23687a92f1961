#pragma once

// The account gate's screens on the Android paths: the boot screen, which starts the gate,
// and the gate's service node `TapTapComplianceService`, which owns the run's account
// services, draws the overlay (logo, notices, the login panel) and the privacy prompt on
// canvas layer 100, loads the main screen on a grant and destroys it on a revoke. It also
// joins the pause the gate and the ad service share to the real tree: a locked game or a
// showing video pauses the tree and stops the main screen's per-frame update.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "account/account_services.h"
#include "engine/control.h"
#include "shell/game_feature.h"

namespace veltmar {
class Button;
class Label;
class RichTextLabel;
class Panel;
}  // namespace veltmar

namespace veltmar::account {

inline constexpr const char* GATE_SERVICE_NAME = "TapTapComplianceService";
inline constexpr const char* GATE_LAYER_NAME = "AccountGateLayer";
inline constexpr int GATE_LAYER = 100;
inline constexpr const char* POLICY_VIEWER_NAME = "PolicyTextViewer";

// Keeps the model of the pause (the rules' scene tree) and the real tree together: the
// current scene is given an id, and the model's pause and update flags are applied.
class PauseBridge {
  public:
    // Registers the current scene when it changed since the last call.
    void track_scene(SceneTree& model, veltmar::SceneTree& tree);
    void apply(const SceneTree& model, veltmar::SceneTree& tree);

  private:
    WeakRef<Node> scene_;
    bool had_scene_ = false;
    int64_t next_id_ = 2;
};

class AccountGateService : public Node {
  public:
    const char* class_name() const override { return "AccountGateService"; }
    explicit AccountGateService(shell::BootWorld world);
    ~AccountGateService() override;

    static AccountGateService* of(veltmar::SceneTree* tree);

    void begin();
    bool begun() const { return begun_; }
    void set_world(shell::BootWorld world) { world_ = std::move(world); }
    AccountRuntime& runtime() { return *runtime_; }
    AccountGate& gate() { return *runtime_->gate; }
    // The addresses the gate asked the system browser to open (none is opened headless).
    const std::vector<std::string>& opened_urls() const { return opened_urls_; }

    // Redraws the overlay from the gate's view (also done every frame).
    void refresh_overlay();
    // A test build's bundled full policy in a window over the overlay (its link's target).
    void open_policy_viewer(const std::string& text);

  protected:
    void on_enter_tree() override;
    void on_process(double delta) override;

  private:
    void build_overlay();
    void place_overlay();
    void layout_panel();
    bool load_main_screen();
    void destroy_main_screen();
    void on_notice_link(const std::string& url);

    shell::BootWorld world_;
    std::shared_ptr<AccountRuntime> runtime_;
    PauseBridge pause_;
    bool begun_ = false;
    std::vector<std::string> opened_urls_;

    WeakRef<CanvasLayer> layer_;
    WeakRef<Control> background_;
    WeakRef<Control> backdrop_art_;
    WeakRef<Control> age_rating_;
    WeakRef<Control> health_advice_;
    WeakRef<Control> logo_;
    WeakRef<Panel> panel_;
    WeakRef<Label> status_;
    WeakRef<Control> links_;
    WeakRef<Button> policy_link_;
    WeakRef<Button> terms_link_;
    WeakRef<Button> action_;
    WeakRef<Button> quit_;
    WeakRef<Control> prompt_;
    WeakRef<RichTextLabel> notice_;
    WeakRef<Label> prompt_error_;
    WeakRef<Button> accept_;
    std::string shown_notice_;
};

// The first screen of the Android paths: once in the tree it starts the gate, at the end
// of that frame.
class TapTapBoot : public Control {
  public:
    const char* class_name() const override { return "TapTapBoot"; }
    TapTapBoot();

  protected:
    void on_ready() override;
};

// The boot scene of the Android paths: the gate's service joins the tree (once per run)
// and the boot screen comes first. On a later start while the gate grants access, the main
// screen comes at once.
std::unique_ptr<Node> make_gate_boot_scene(veltmar::SceneTree& tree, const shell::BootWorld& world);

}  // namespace veltmar::account
