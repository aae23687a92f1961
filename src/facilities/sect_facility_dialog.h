#pragma once

// The facility dialogs: the shared shell (one dialog named SectFacilityDialog at a time, one
// pause level, the one-second clock that redraws on a new fingerprint, the act-save-or-roll-
// back step), the generic code-built pages, the cave world, refinement and alchemy pavilions,
// the pill consumer, the person picker they share, and the construction dialog.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/value.h"
#include "engine/containers.h"
#include "engine/coroutine.h"
#include "engine/widgets.h"

namespace veltmar::shell {
class GameHost;
}

namespace veltmar::ui {
class SecondaryPopup;
}

namespace veltmar::facilities {

inline constexpr const char* SECT_FACILITY_DIALOG = "SectFacilityDialog";

// Opens "caves", "refine" or "alchemy" in their own dialogs, any other page in the generic
// one; marks the view metric of the three and brings the facility state up to date first.
void open_sect_facility(shell::GameHost& game, const std::string& page, int initial_tier = 1);

class SectFacilityDialog : public Control {
  public:
    const char* class_name() const override { return "SectFacilityDialog"; }
    explicit SectFacilityDialog(shell::GameHost& game);

    // Opens the generic dialog on a page, freeing an open facility dialog first.
    static SectFacilityDialog* open(shell::GameHost& game, const std::string& initial_page);

    shell::GameHost& game() const { return *game_; }
    std::string page = "caves";
    int cave_index = 0;
    int seat_page = 0;
    std::string person_id;
    std::string equipment_kind = "artifact";
    int pill_tier = 1;
    int pill_kind = 0;
    int selected_furnace = 0;
    int amount = 1;
    int64_t refresh_hash = 0;

    struct Countdown {
        WeakRef<Label> label;
        std::string title;
        int64_t end = 0;
    };
    std::vector<Countdown> timers;

    virtual void render();
    virtual void clock();
    void navigate(const std::string& next);
    virtual void perform(const std::function<std::string()>& action);
    const std::string& status_text() const { return status_; }

    // Widget makers of the generic pages.
    Label* text(const std::string& value, Control* parent = nullptr, int font_size = 22);
    Button* button(const std::string& caption, std::function<void()> action,
                   Control* parent = nullptr, bool disabled = false);
    HBoxContainer* row(Control* parent = nullptr);
    GridContainer* grid(int columns, Control* parent = nullptr);
    OptionPicker* select(const std::vector<std::string>& items, int chosen,
                         std::function<void(int)> action, Control* parent = nullptr);
    Control* material_icon(const std::string& category, int tier, Control* parent = nullptr);

  protected:
    std::unique_ptr<Node> clone_self() const override { return nullptr; }
    void on_enter_tree() override;
    void on_exit_tree() override;
    void on_process(double delta) override;
    // Builds the dialog's own frame the first time it enters the tree.
    virtual void build();
    void set_status(const std::string& text);
    void tick_countdowns();

    shell::GameHost* game_;
    WeakRef<Control> game_ref_;
    bool built_ = false;
    double clock_elapsed_ = 0.0;
    std::string status_;
    WeakRef<Label> status_label_;
    WeakRef<VBoxContainer> body_;

  private:
    void draw_caves();
    void draw_residents();
    void draw_auto();
    void draw_refine();
    void draw_alchemy();
    void draw_recipe();
    void draw_pills();
    Dict person_selector();
    void grade_selector();
    void quantity_selector();
};

// The main screen's task shortcut and an open treasury, redrawn after an action; each is
// skipped while its feature is not there.
void refresh_task_shortcut(shell::GameHost& game);
void redraw_open_treasury(shell::GameHost& game);

// Drawing helpers the picture dialogs share.
Label* label_at(Control* parent, const std::string& text, Rect2 rect, int font_size = 22,
                const char* colour = "#292318");
TextureRect* picture(Control* parent, const std::string& path, Rect2 rect);
// Dark ink on grained paper holds its contrast at the default window only with a light rim.
void paper_rim(Label* l);
TextureButton* art_button(Control* parent, const std::string& caption, const std::string& path,
                          Rect2 rect, std::function<void()> action);
// The catalogue item `id`'s treasury icon at `rect` of `owner` (named "Icon", replacing the
// one drawn before), as the treasury draws it.
void item_icon_at(shell::GameHost& game, Control* owner, const std::string& id, Rect2 rect);
// A flat fallback panel behind a control whose art is missing.
void paper_panel(Control* parent, Rect2 rect, const char* fill = "#f3e7c9",
                 const char* border = "#6b5434", int border_width = 3);

// The cave world pavilion.
class CaveWorldDialog : public SectFacilityDialog {
  public:
    const char* class_name() const override { return "CaveWorldDialog"; }
    explicit CaveWorldDialog(shell::GameHost& game);
    static CaveWorldDialog* launch(shell::GameHost& game);

    void render() override;
    void clock() override;
    void perform(const std::function<std::string()>& action) override;
    void request_close();
    // Handlers the tests reach as a player would.
    void choose_cave(int index);
    void open_upgrade();
    void confirm_upgrade();
    void refresh_upgrade();
    ui::SecondaryPopup* upgrade_popup() const;
    int64_t job_end(int index) const;

  protected:
    void build() override;
    void finish_open();
    // Puts a pavilion dialog on the root layer in place of the open one, one pause level up,
    // and builds it on the next frame; null without a root layer.
    static CaveWorldDialog* mount(shell::GameHost& game, std::unique_ptr<CaveWorldDialog> dialog);
    void update_progress();
    void select_resident(int seat);
    void remove_resident(int seat, const std::string& expected);
    // The full-canvas layer everything of a render goes into.
    WeakRef<Control> content_;
    WeakRef<Label> progress_;
    WeakRef<Label> level_label_;
    WeakRef<Node> upgrade_popup_;
    WeakRef<BaseButton> upgrade_confirm_;
    WeakRef<Label> upgrade_reason_;
    struct CostLabels {
        WeakRef<Label> quantity;
        WeakRef<Label> held;
        bool gold = true;
    };
    std::vector<CostLabels> upgrade_cost_labels_;
    int upgrade_index_ = -1;
    int upgrade_target_ = 0;
    // Shared by the derived pavilions: the title, the frame and the close button.
    void build_picture_frame(const std::string& title, float frame_top, float frame_height);
    Control* clear_content();
};

// The refinement pavilion.
class RefinementDialog : public CaveWorldDialog {
  public:
    const char* class_name() const override { return "RefinementDialog"; }
    explicit RefinementDialog(shell::GameHost& game);
    static RefinementDialog* launch(shell::GameHost& game);

    void render() override;
    void clock() override;
    std::string validation_reason() const;
    void choose_person();
    void choose_person_id(const std::string& id);
    void start_refine();
    bool busy() const { return busy_; }
    int visual_star() const { return visual_star_; }
    // How many outcome animations ran to their end (tests).
    int animations_finished() const { return animations_finished_; }
    // How many click flashes on the start button were awaited to their end (tests).
    int click_flashes() const { return click_flashes_; }

  protected:
    void build() override;

  private:
    Task<> run_attempt();
    Task<> play_click_flash();
    Task<> play_star_result(bool success, int old_star);
    Task<> merge_star_tier(int new_star);
    Dict chosen_person() const;
    // The parts of `render`: the smith's box, the person with their equipment slots, and the
    // chosen item with its next star and costs (the stars shown come back).
    void render_smith(Control* content, int smith);
    void render_person(Control* content, const Dict& person);
    int render_item(Control* content, const Dict& person);
    WeakRef<Control> star_row_;
    WeakRef<BaseButton> start_button_;
    int visual_star_ = -1;
    bool busy_ = false;
    int animations_finished_ = 0;
    int click_flashes_ = 0;
};

// The alchemy pavilion.
class AlchemyDialog : public CaveWorldDialog {
  public:
    const char* class_name() const override { return "AlchemyDialog"; }
    explicit AlchemyDialog(shell::GameHost& game);
    static AlchemyDialog* launch(shell::GameHost& game, int initial_grade = 1);

    void render() override;
    void clock() override;
    void select_tier(int grade);
    void open_recipe(int kind, int grade);
    void refresh_recipe();
    void confirm_recipe();
    void claim_brew(int slot, int64_t id);
    std::string transact(const std::function<std::string()>& action);
    ui::SecondaryPopup* recipe_popup() const;

  protected:
    void build() override;

  private:
    void draw_queue(Control* parent, int slot, const Dict& entry, Rect2 rect);
    WeakRef<Node> recipe_popup_;
    WeakRef<BaseButton> recipe_confirm_;
    WeakRef<Label> recipe_reason_;
    std::vector<WeakRef<Label>> recipe_costs_;
    int pending_kind_ = 0;
    int pending_tier_ = 1;
    bool transaction_busy_ = false;
};

// The pill picker the treasury's pill detail opens: `item` is the pill's treasury entry.
void choose_pill_consumer(shell::GameHost& game, const Dict& item, bool maximum = false);

// The encounters' roster picker in the notice slot; `on_pick` gets the chosen registry
// number, the picker closed first. Used by the seats, the refinement pavilion and the pill
// consumer. Null when the picker cannot open.
Control* open_person_picker(shell::GameHost& game, const std::vector<std::string>& exclude,
                            std::function<void(const std::string&)> on_pick);

// ---- construction ------------------------------------------------------------------------
// The host's slots of a code-built list's drag scrolling (the construction list's now).
struct ConstructionFields {
    WeakRef<ScrollContainer> facility_scroll;
    bool is_facility_dragging = false;
    float facility_drag_last_y = 0;
};
ConstructionFields& construction_fields(shell::GameHost& game);
// The list's drag scrolling: a left press or release sets the drag, a motion while dragging
// moves the offset by the pointer's whole-number movement (never above the top); true when
// it took the event.
bool on_facility_scroll_gui_input(shell::GameHost& game, const InputEvent& event);
// A list area that scrolls by the drag above, for a code-built dialog (construction,
// warehouse): the area becomes the host's drag-scrolled list.
std::unique_ptr<ScrollContainer> make_facility_drag_scroll(shell::GameHost& game, Control* dialog);
// Opens the construction dialog on a hall (a locked hall falls back to the first open one).
void open_facility_dialog(shell::GameHost& game, const std::string& hall = "掌门峰",
                          bool effect = true);
// The layout built in code on an open hall, as when the screen layout cannot load.
void open_built_facility_dialog(shell::GameHost& game, const std::string& hall);
// The upgrade press of a card: the rule, then the redraw, the resource bar and the tip.
void press_facility_upgrade(shell::GameHost& game, const std::string& id, const std::string& hall);
// A titled notice with one button (the locked hall's and the placeholder buildings').
ui::SecondaryPopup* open_facility_secondary_notice(shell::GameHost& game, const std::string& title,
                                                   const std::string& message);

}  // namespace veltmar::facilities
