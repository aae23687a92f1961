/*
 * Declares the scene node that shows an encounter one page at a time and plays the reveal of that
 * page. A page comes in through setup_choice or setup_result, the builders place its controls, and
 * the sequence methods play them as Stage records in coroutines. Those coroutines carry the token
 * they were started with, and token_current compares it with token_, so work left over from an
 * earlier page can tell that it is stale. Layout measurements, the moving bottom edge of the
 * reveal and the contour glow all describe the same frame, so a change to one has to keep the
 * others in step.
 */
#pragma once

// The encounter popup: one popup plays an encounter page by page for the flow that drives it
// (a choice page per story node, then a settlement or an item comparison). It stands on the
// scroll frame of its rarity, dressed from rarity 2 up in a contour glow, a breathing title
// glow and a halo of motes, and shows each page in stages: the frame grows with the content,
// the story types itself in, numbers roll and the cultivation bar climbs. Without a display
// every page shows finished at once.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/value.h"
#include "engine/coroutine.h"
#include "engine/render/font.h"
#include "engine/render/texture.h"
#include "engine/tween.h"
#include "engine/widgets.h"
#include "ui/popup_effect.h"
#include "xunyuan/xunyuan_popup_service.h"
#include "xunyuan_popup/xunyuan_popup_effect_rules.h"
#include "xunyuan_popup/xunyuan_popup_layout_rules.h"
#include "xunyuan_popup/xunyuan_popup_result_rules.h"
#include "xunyuan_popup/xunyuan_popup_reveal_rules.h"

namespace veltmar::shell {
// A forward declaration is enough here because the class handles the host through a pointer; code
// that calls into it needs the full header.
class GameHost;
}
namespace veltmar::xunyuan {
class XunyuanHost;
}

namespace veltmar::xunyuan_popup {

inline constexpr const char* TEMPLATE_DIALOG_SCENE_PATH = "scenes/xunyuan_template_dialog";
// The same text that class_name() returns, but as a separate literal, so a rename has to touch
// both.
inline constexpr const char* TEMPLATE_DIALOG_NAME = "XunyuanTemplateDialog";

// One object is a node in the tree, the target of the framework's reveal and the view that the
// flow calls. The bases are separate, so pointers to two of them may hold different addresses;
// convert with C++ casts and not through void*.
class XunyuanTemplateDialog : public Control,
                              public ui::RevealBehaviour,
                              public xunyuan::XunyuanTemplatePopup {
  public:
    XunyuanTemplateDialog();
    ~XunyuanTemplateDialog() override;
    const char* class_name() const override { return "XunyuanTemplateDialog"; }

    static void register_layout_type();
    // From the popup layout; null when the layout cannot be made.
    static std::unique_ptr<XunyuanTemplateDialog> create(shell::GameHost* game);

    // The game the popup belongs to (null: pictures load directly, no sound, no details).
    void set_game(shell::GameHost* game) { game_ = game; }

    // ---- the flow's entry points
    void prepare_runtime_layout() override;
    // The node id arrives apart from the template, so the same tpl can serve page after page with
    // a different node_id.
    void setup_choice(xunyuan::XunyuanPopupHost* host, const Dict& person, const Dict& tpl,
                      const std::string& node_id, const Dict& previous_choice) override;
    // Takes the choice that was made and its result in place of a node id; the settlement and
    // equipment builders below work from such a result.
    void setup_result(xunyuan::XunyuanPopupHost* host, const Dict& person, const Dict& tpl,
                      const Dict& choice, const Dict& result) override;
    void fit_to_design_screen(Vector2 screen_size) override;

    // ---- the framework's reveal
    void play_reveal() override;
    void reset_reveal_transform() override;
    // The default colour belongs to this declaration: C++ picks default arguments by the static
    // type of the caller's pointer, so a call through the base uses whatever the base declares.
    void set_reveal_base_state(Vector2 scale, Color modulate = Color(1, 1, 1, 1)) override;
    TweenRef create_scroll_close_tween() override;

    // ---- what tests and the effects read
    int current_rarity() const { return current_rarity_; }
    int64_t content_sequence_token() const { return token_; }
    bool reveal_in_progress() const { return reveal_in_progress_; }
    bool rarity_effects_closing() const { return effects_closing_; }
    double reveal_speed() const { return speed_; }
    double sequence_final_bottom_y() const { return final_bottom_y_; }
    // Returned by reference, like the plan and the bake below: the caller sees later changes too
    // and must not keep it past the popup's life. Copy it to compare two pages.
    const PopupLayout& layout() const { return layout_; }
    const ChoiceLayoutPlan& last_choice_plan() const { return choice_plan_; }
    // True while a comparison page waits for its decision: back and backdrop leave it open.
    bool decision_pending() const { return decision_pending_; }
    const ContourBake& contour_bake() const { return bake_; }
    // The tap that speeds a running reveal up; true when it took the event.
    bool accelerate_from_input(const InputEvent& event);
    // The speeding up without an input event, for callers that have none; accelerate_from_input is
    // the variant that decides whether an event counts as the tap.
    void accelerate_reveal_sequence();
    // Draws the frame as a drawn frame would end (the bake cycle), for tests and captures.
    void advance_effects_frame();

    // ---- services of the pages
    Control* layout_control(const std::string& path) const;
    // The fallback is the caller's own value for a path the layout cannot answer, so a page can
    // still be placed on a thinner layout.
    Vector2 layout_position(const std::string& path, Vector2 fallback) const;
    Vector2 layout_size(const std::string& path, Vector2 fallback) const;
    int layout_label_font_size(const std::string& path, int fallback) const;
    double content_safe_top_for_layout() const;
    double content_safe_top() const;
    double content_safe_bottom() const;
    double frame_outer_bottom() const;
    double title_color_center_y_now() const;
    // Works from the text, font size and width alone, so a height can be asked for before a label
    // exists.
    double estimated_text_height(std::string_view text, int size, double width) const;
    TextHeightEstimate height_estimate() const;
    float text_width(std::string_view text, int size) const;
    FontRef font() const;
    TextureRef tex(const std::string& path) const;
    Vector2 texture_size(const std::string& path) const;
    Rect2 frame_pieces_bounds() const;
    Rect2 current_visible_frame_bounds() const;
    void sync_rarity_effects_to_frame();
    // Works out the contour glow of the finished frame now (the bake); unless forced, the
    // same pictures in the same places keep the glow already made.
    void render_contour_glow(bool force = false);

  protected:
    std::unique_ptr<Node> clone_self() const override;
    void on_enter_tree() override;
    void on_exit_tree() override;
    void on_process(double delta) override;

  private:
    // One step of the reveal: the controls it brings in and the manner and pace of doing so. The
    // controls are weak references because a page can be cleared while a stage still waits, so
    // each has to be checked before use.
    struct Stage {
        std::vector<WeakRef<Control>> nodes;
        StageKind kind = StageKind::Fade;
        // Zero unless a builder sets it, so a division by the duration needs a guard.
        double duration = 0;
        double cadence = 0;
        // Kept apart from nodes because typing out a story needs the RichTextLabel type, while
        // nodes holds plain Controls. It stays empty for a stage without a story.
        WeakRef<RichTextLabel> body;
        bool bounce_body = false;
    };
    struct MiddleClip {
        WeakRef<Control> node;
    };

    // shell
    void ensure_roots();
    Control* layer(const char* name) const;
    void cache_scene_layout();
    Dict role_template_transform(const std::string& slot) const;
    // Controls of the old page may still be named in a Stage or in the clip lists. Those
    // references are weak, so they neither keep the page alive nor dangle after it.
    void clear_content();
    void hold_new_page();
    void rebuild_frame(int rarity, double target_height, int middle_count);
    Control* frame_piece(const char* name) const;
    void store_setup(xunyuan::XunyuanPopupHost* host, const Dict& person, const Dict& tpl);
    xunyuan::XunyuanHost* rules_host() const;

    // pages
    void set_decision_pending(bool pending);
    // Hands back a separate list, filtered and ordered for display, so an index into it is not an
    // index into the node's own choices.
    std::vector<Dict> visible_sorted_choices(const Dict& node) const;
    void set_title(const std::string& title);
    Control* make_character_header(Control* parent, const Dict& node);
    Dict encounter_person_of(const Dict& encounter) const;
    Dict battle_person_of(const Dict& battle) const;
    // The caller owns the card until it is given to a parent. The builders that take a parent and
    // return a plain pointer leave ownership with the tree, so their result must not be deleted.
    std::unique_ptr<Control> make_role_card(const Dict& person, const std::string& slot);
    void populate_fallback_role_card(Control* card, const Dict& person, const std::string& role,
                                     const std::string& name);
    void fit_main_role_template_card(Control* card, Vector2 holder, const std::string& slot);
    void build_choice_content(const Dict& node, const std::string& node_id,
                              const std::vector<Dict>& choices, const std::string& body);
    RichTextLabel* add_body_label(Control* parent, const std::string& text, Vector2 position,
                                  Vector2 size, int font_size, const std::string& name);
    std::unique_ptr<Label> choice_button_label(const std::string& name, const std::string& text,
                                               HAlign align, bool special, int size) const;
    std::unique_ptr<TextureButton> make_choice_button(const Dict& choice);
    void add_choice_cost_group(TextureButton* button, const std::string& text, int64_t funds,
                               int64_t jade, bool premium);
    Vector2 video_icon_size() const;
    void add_video_choice_group(TextureButton* button, const std::string& text);
    // The two amounts stand before the cost text here, while add_choice_cost_group takes its text
    // first. Funds and jade share a type, as do video and premium, so swapped arguments still
    // compile.
    void add_known_attribute_choice(TextureButton* button, const Dict& choice,
                                    const std::string& note, int64_t funds, int64_t jade,
                                    const std::string& cost_text, bool video, bool premium);
    std::string known_choice_action(const std::string& text) const;
    RichTextLabel* add_result_story_label(Control* parent, const std::string& text,
                                          Vector2 position, Vector2 size, HAlign align,
                                          const std::string& name);
    std::unique_ptr<TextureButton> make_equipment_result_button(const std::string& text,
                                                                const std::string& picture,
                                                                Vector2 size);
    void build_settlement_result_content(const Dict& result);
    double add_settlement_section_title(Control* parent, const std::string& picture, double y,
                                        bool resource);
    void build_settlement_resources(Control* parent, const std::vector<Dict>& rows, double y);
    std::string realm_label_for_step(int64_t step, const std::string& fallback) const;
    void build_settlement_current_realm_row(Control* parent, const Dict& result, double y,
                                            bool animate);
    void build_settlement_stat_row(Control* parent, const Dict& row, double y, int index);
    // The argument is a total and not an increment: a call with 120 followed by one with 150 asks
    // for 150, so skipped frames lose no progress.
    void set_exp_progress_total(Control* section, double total, const ProgressWindow& window);
    void add_settlement_exp(Control* parent, const Dict& row, double y);
    double equipment_power(const Dict& item) const;
    // The new value comes first. For a rise from 50 to 80 pass 80, then 50; both are doubles, so
    // the reverse order compiles and turns the change around.
    void add_change_arrow(Control* card, Vector2 at, double new_value, double old_value);
    Control* build_equipment_comparison_card(Control* parent, const std::string& name,
                                             const std::string& picture, Vector2 position,
                                             const Dict& item, const Dict& compared,
                                             bool show_change);
    void build_equipment_result_content(const Dict& result, int index);
    // Static, so it has no popup state to draw on: what it reports has to come from the label
    // itself, where mark_number_roll leaves it.
    static NumberRollMark roll_mark(const Label* label);
    // Marking and playing are separate steps: the builder notes the two ends of the roll, and
    // play_marked_number_rolls runs it when its stage comes.
    void mark_number_roll(Label* label, int64_t from, int64_t to, bool show_sign, bool compact);

    // pictures and labels
    std::unique_ptr<Label> make_label(const std::string& text, int size, HAlign align, Color colour,
                                      Color outline, int outline_size) const;
    std::unique_ptr<TextureRect> texture_node(const std::string& name, const std::string& path,
                                              Vector2 size) const;
    TextureRect* add_texture(Control* parent, const std::string& name, const std::string& path,
                             Vector2 position, Vector2 size) const;
    TextureRef middle_texture(const std::string& path) const;
    TextureRef portrait_texture(const Dict& person) const;

    // the effects
    void add_popup_title_glow(int rarity);
    void add_popup_outer_glow(int rarity, Rect2 bounds);
    void add_popup_border_particles(int rarity, Rect2 bounds);
    void resize_contour_targets();
    void refresh_title_contour_glow(Control* title_frame);
    void invalidate_contour_bake();
    bool layout_moving() const;
    void update_glow_display();

    // the reveal
    void begin_choice_reveal_sequence();
    void begin_result_reveal_sequence();
    // Both kinds of page meet here with their own stage list. It is taken by value so that it can
    // be moved on into the coroutine, which may outlive this call.
    void begin_sequence(std::vector<Stage> stages);
    void cancel_content_reveal_sequence();
    void prepare_progressive_frame();
    void restore_middle_materials();
    void set_sequence_bottom(double y);
    double current_sequence_bottom() const;
    void update_sequence_clip();
    // Reads the stage list as well, so controls whose stage had not run yet can still be brought
    // to their end state.
    void finish_reveal_sequence(const std::vector<Stage>& stages);
    void finish_stage_node(Control* node);
    // A coroutine keeps its by-value parameters in its own frame. A reference to the stages would
    // dangle once the starting method had returned and its list was gone.
    Task<void> run_reveal_sequence(int64_t token, std::vector<Stage> stages);
    Task<void> play_reveal_stage(int64_t token, Stage stage);
    Task<void> wait_reveal(int64_t token, double seconds);
    Task<void> play_marked_number_rolls(int64_t token, std::vector<WeakRef<Control>> nodes);
    // The section is weak because the page can be cleared while this is suspended; look it up
    // again after each wait and do not hold a raw pointer across one.
    Task<void> play_cultivation_progress_animation(int64_t token, WeakRef<Control> section);
    Task<void> play_realm_up_effect(int64_t token, WeakRef<Label> label);
    void finish_cultivation_progress_animation(Control* section);
    TweenRef make_sequence_tween();
    // Check this after a suspension and before touching the page. A coroutine started with token 4
    // is stale once token_ is 5, and also when the popup has left the tree, even if the number
    // still matches.
    bool token_current(int64_t token) const { return token == token_ && is_inside_tree(); }
    void set_close_progress(float progress);
    void snap_static_frame_joins_to_canvas_pixels();
    double frame_join_overlap_now() const;
    double snap_dialog_y(double y) const;
    const std::vector<TextureRef>& realm_up_frames();
    void let_go_of_template_pictures();

    shell::GameHost* game_ = nullptr;
    xunyuan::XunyuanPopupHost* host_ = nullptr;
    Dict person_;
    Dict template_;
    Dict result_;
    std::string visible_story_text_;
    int current_rarity_ = 1;
    PopupLayout layout_;
    Dict layout_extras_;
    ChoiceLayoutPlan choice_plan_;
    // Mutable so that const lookups such as tex() can fill it. The transparent comparison lets a
    // string view be looked up without building a std::string first.
    mutable std::map<std::string, TextureRef, std::less<>> texture_cache_;
    mutable FontRef font_;
    // Starts at -1, which differs from the initial current_rarity_ of 1, so the two do not compare
    // equal before a frame has been dressed.
    int frame_effect_rarity_ = -1;
    // Owned by the popup itself and not by a parent node, so it lasts until it is reset or the
    // popup goes.
    std::unique_ptr<Node> runtime_templates_;
    std::vector<TextureRef> template_pictures_;  // until the first frame is built
    bool runtime_layout_prepared_ = false;
    bool decision_pending_ = false;

    // reveal
    int64_t token_ = 0;
    std::vector<TweenRef> tweens_;
    double speed_ = 1.0;
    bool reveal_in_progress_ = false;
    bool effects_closing_ = false;
    double final_bottom_y_ = 0;
    std::vector<MiddleClip> middle_clips_;
    std::vector<WeakRef<Control>> scroll_clipped_;
    std::vector<TextureRef> realm_up_frames_;
    // Members are destroyed in reverse order of declaration: the effect members below go before
    // this one, while the token, tweens and frames above are still there when it goes. Keep that
    // in mind when moving it.
    TaskFamily tasks_;
    ConnectionId input_hook_ = 0;
    TweenRef close_tween_;
    Vector2 close_bottom_start_, close_bottom_end_;
    bool closing_prepared_ = false;

    // the framework's base state
    Vector2 base_scale_{1, 1};
    // White at full alpha, like the scale of 1 above, is neutral when multiplied, so a popup that
    // was given no base state keeps its own size and colours.
    Color base_modulate_{1, 1, 1, 1};

    // effects
    ContourBake bake_;
    double title_glow_time_ = 0;
    float title_glow_alpha_max_ = 0;
    Color title_glow_tint_{1, 1, 1, 1};
    bool glow_dirty_ = false;
    TextureRef glow_body_;
    TextureRef glow_foot_;
    TextureRef glow_full_;
    std::string glow_signature_;
    Rect2 glow_rect_;
    Vector2 glow_target_size_;
    double glow_foot_top_ = 0;  // the roll's top within the riding glow
    Vector2 glow_foot_size_;    // the riding glow's size, popup units
    double glow_scale_ = 0.5;
};

}  // namespace veltmar::xunyuan_popup
