/*
 * Builds the result screen shown for rewards, victories, failures, extractions and newly gained
 * features, and stages its entrance. A dialog comes from a layout or from default nodes, and both
 * are addressed by the same node paths, so those names tie the layout to this code. Data given to
 * configure waits until the node is ready, then apply places everything for the current kind and
 * defers the reveal. The reveal plays the sound, may wait for a lead time with the dialog
 * transparent and blocked, then runs the element sequence, the number rolls and the particles. A
 * generation counter, raised by each apply, makes steps still queued from earlier data return
 * without effect.
 */
#include "ui/settlement_dialog.h"

#include <algorithm>
#include <cmath>

#include "engine/layout.h"
#include "engine/render/font.h"
#include "engine/scene_tree.h"
#include "ui/item_icon_atlas.h"
#include "ui/node_util.h"
#include "ui/ui_sound_manager.h"
#include "ui/ui_sound_rules.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"

namespace veltmar::ui {

namespace {

constexpr float TAU = 6.2831853f;

// Returns the named child when it already has type T, otherwise creates and adds one. The rect is
// used only on creation, so a child placed by the layout keeps its own position and size. The
// parent must not be null.
template <class T>
T* ensure(Node* parent, const char* name, Rect2 rect) {
    if (auto* found = dynamic_cast<T*>(parent->get_node(name))) return found;
    auto made = std::make_unique<T>();
    made->set_name(name);
    if (auto* c = made->as_control()) c->set_rect(rect);
    return parent->add_child(std::move(made));
}

// The mouse and stretch settings are written on each call, also to nodes that came from the
// layout, while the art path only fills a node that has no texture yet. Ignoring the mouse keeps
// decorations from taking taps meant for what lies around them.
TextureRect* ensure_texture(Node* parent, const char* name, Rect2 rect, const char* art = nullptr) {
    auto* t = ensure<TextureRect>(parent, name, rect);
    t->mouse_filter = MouseFilter::Ignore;
    t->ignore_texture_size = true;
    t->stretch_mode = StretchMode::KeepAspectCentered;
    if (art && !t->texture) t->set_texture_path(art);
    return t;
}

// The given caption is a default: it is written only while the label is empty, so neither a
// layout's text nor one set later by apply is lost when ensure_nodes runs again. Centring is
// reapplied each time, and the label covers the whole button until layout_right_button narrows it.
TextureButton* ensure_button(Node* parent, const char* name, Rect2 rect, const char* text) {
    auto* b = ensure<TextureButton>(parent, name, rect);
    b->ignore_texture_size = true;
    if (!b->texture_normal) b->texture_normal = ui_texture("button_primary");
    auto* label = ensure<Label>(b, "Label", {{0, 0}, rect.size});
    if (label->get_text().empty()) label->set_text(text);
    label->horizontal_alignment = HAlign::Center;
    label->vertical_alignment = VAlign::Center;
    return b;
}

// Accepts null, so callers can pass the result of a path lookup directly.
void show_if(Control* c, bool v) {
    if (c) c->set_visible(v);
}

void set_y(Control* c, float y) {
    if (c) c->set_position({c->get_position().x, y});
}

}  // namespace

// The reward tiles' corner rounding, on their 120 frame.
constexpr int REWARD_SHIMMER_RADIUS = 14;

// Resolves a reward entry's frame string: a value recognised as a tier reference is taken from the
// atlas, and anything else is loaded as an image. An empty string gives null, which layout_rewards
// takes as "keep the template's frame".
TextureRef settlement_frame_texture(const std::string& frame) {
    if (frame.empty()) return nullptr;
    if (int tier = item_frame_reference_tier(frame); tier > 0)
        return ItemFrameAtlas::texture_for_tier(tier);
    return load_ui_image(frame);
}

SettlementDialog::SettlementDialog() {
    set_name("SettlementDialog");
    set_size({SETTLEMENT_DESIGN_WIDTH, SETTLEMENT_DESIGN_HEIGHT});
    mouse_filter = MouseFilter::Stop;
    // Goes together with the Process pause mode that this dialog's tweens are given, so that the
    // node and its timed steps follow the same pause behaviour.
    set_process_mode(ProcessMode::Always);
    set_process(true);
}

// Also registers the two node types that are nested in the dialog, so a layout naming any of the
// three can be instanced.
void SettlementDialog::register_layout_type() {
    veltmar::register_layout_type("SettlementDialog",
                                  [] { return std::make_unique<SettlementDialog>(); });
    CongratulationsParticleEffect::register_layout_type();
    SettlementRevealSequence::register_layout_type();
}

std::unique_ptr<SettlementDialog> SettlementDialog::create() {
    // Has to come before instance_layout, which needs the type names to be known when it builds
    // the tree.
    register_layout_type();
    LayoutResult made = instance_layout(SETTLEMENT_DIALOG_SCENE_PATH);
    std::unique_ptr<SettlementDialog> screen;
    // The type is checked before release. A root of another type therefore stays owned by the
    // layout result and is destroyed with it, and a plain dialog is used instead.
    if (made.ok && dynamic_cast<SettlementDialog*>(made.root.get()))
        screen.reset(static_cast<SettlementDialog*>(made.root.release()));
    else
        screen = std::make_unique<SettlementDialog>();
    // Needed on both branches: it fills a bare dialog completely and adds to a layout-made one
    // just the nodes it lacks.
    screen->ensure_nodes();
    return screen;
}

// Can be run repeatedly, and is: from create, on_ready and apply. Existing nodes are kept, so the
// rects here are defaults for a 750 by 1334 page, not a reset. Positions that depend on the kind
// are written afterwards by apply.
void SettlementDialog::ensure_nodes() {
    auto* dim = ensure<ColorRect>(this, "DimmingOverlay", {0, 0, 750, 1334});
    // Sets full opacity on each call; apply lowers the alpha to 0.9 straight after its own
    // ensure_nodes call, so the order of those two matters.
    dim->color = Color(0, 0, 0, 1);
    dim->mouse_filter = MouseFilter::Pass;

    auto* title = ensure<Control>(this, "TitleLayer", {0, 350, 750, 300});
    title->mouse_filter = MouseFilter::Pass;
    ensure_texture(title, "SuccessBackground", {0, 0, 750, 300});
    ensure_texture(title, "FailureBackground", {0, 0, 750, 300});
    // Built through its own create function, so the generic ensure helper does not fit. The rect
    // has no size and serves as an anchor point, at x 375, the middle of the 750 wide layer.
    if (!title->get_node("CongratsParticles")) {
        auto fx = CongratulationsParticleEffect::create();
        fx->set_name("CongratsParticles");
        fx->set_rect({375, 140, 0, 0});
        title->add_child(std::move(fx));
    }
    ensure_texture(title, "CongratsTitle", {86, 41, 578, 198});
    ensure_texture(title, "VictoryTitle", {86, 41, 578, 198});
    ensure_texture(title, "DefeatTitle", {86, 41, 578, 198});
    ensure_texture(title, "ExtractionFailureTitle", {86, 41, 578, 198});

    auto* description = ensure<RichTextLabel>(this, "DescriptionLabel", {60, 620, 630, 60});
    description->mouse_filter = MouseFilter::Pass;
    description->add_theme_font_size_override("font_size", 30);

    auto* section = ensure<Control>(this, "RewardSection", {0, 690, 750, 260});
    section->mouse_filter = MouseFilter::Pass;
    ensure_texture(section, "RewardHeader", {225, 0, 300, 48});
    auto* items = ensure<Control>(section, "RewardItems", {50, 64, 650, 174});
    items->mouse_filter = MouseFilter::Pass;
    // The hidden pattern that layout_rewards duplicates for each reward. Its name shares the
    // "RewardSlot" prefix with the real cells, which is why loops that search by prefix have to
    // leave it out explicitly.
    if (!items->get_node("RewardSlotTemplate")) {
        auto slot = std::make_unique<Control>("RewardSlotTemplate");
        slot->set_rect({0, 0, 120, 120});
        slot->mouse_filter = MouseFilter::Pass;
        slot->hide();
        Control* s = items->add_child(std::move(slot));
        // The tier 1 frame stays visible on cells whose entry gives no usable frame.
        ensure_texture(s, "Frame", {0, 0, 120, 120})
            ->set_texture(ItemFrameAtlas::texture_for_tier(1));
        ensure_texture(s, "Icon", {16, 16, 88, 88});
        auto* amount = ensure<Label>(s, "Amount", {4, 78, 110, 38});
        amount->add_theme_font_size_override("font_size", 26);
        amount->add_theme_constant_override("outline_size", 4);
        amount->add_theme_color_override("font_outline_color", Color::from_html("#241405"));
    }

    auto* row = ensure<Control>(this, "ActionRow", {95, 735, 560, 100});
    row->mouse_filter = MouseFilter::Pass;
    ensure_button(row, "LeftActionButton", {0, 0, 260, 100}, "放弃远征");
    auto* right = ensure_button(row, "RightActionButton", {300, 0, 260, 100}, "复活");
    ensure_texture(right, "VideoIcon", {30, 30, 40, 40});

    ensure_texture(this, "DismissHint", {225, 1180, 300, 40});
    if (!get_node("RevealSequence")) add_child(std::make_unique<SettlementRevealSequence>());

    auto* extraction = ensure<Control>(this, "ExtractionLayer", {0, 0, 750, 1334});
    extraction->mouse_filter = MouseFilter::Pass;
    if (!extraction->get_node("ExtractionParticles")) {
        auto fx = CongratulationsParticleEffect::create();
        fx->set_name("ExtractionParticles");
        fx->set_rect({375, 470, 0, 0});
        extraction->add_child(std::move(fx));
    }
    ensure_texture(extraction, "CounterClockwiseEffect", {175, 270, 400, 400});
    ensure_texture(extraction, "ClockwiseEffect", {175, 270, 400, 400});
    ensure_texture(extraction, "SuccessTitle", {86, 370, 578, 198});
    auto* ext_description =
        ensure<RichTextLabel>(extraction, "DescriptionLabel", {60, 640, 630, 60});
    ext_description->add_theme_font_size_override("font_size", 30);
    ensure_button(extraction, "ReturnButton", {245, 850, 260, 100}, "返回宗门");
    // Moves the pivot to the middle, (200, 200) for the default 400 square, so the effects spin in
    // place instead of swinging round their top left corner. Taken from the current size, so a
    // layout may size them differently.
    for (const char* path : {"CounterClockwiseEffect", "ClockwiseEffect"})
        if (auto* c = extraction->get_node_as<Control>(path))
            c->pivot_offset = c->get_size() / 2.0f;

    // ensure_nodes runs several times per dialog. Without this flag each run would connect another
    // handler, and one press would emit its signal more than once.
    if (!wired_) {
        wired_ = true;
        auto* left = get_node_as<BaseButton>("ActionRow/LeftActionButton");
        auto* right_button = get_node_as<BaseButton>("ActionRow/RightActionButton");
        auto* back = get_node_as<BaseButton>("ExtractionLayer/ReturnButton");
        if (left)
            left->pressed.connect([this] {
                // The kind is read when the button is pressed, not when it is connected, so one
                // connection serves whatever kind was applied last. For "feature" the left button
                // is a plain acknowledgement and asks for dismissal.
                if (kind_ == "feature")
                    dismiss_requested.emit();
                else
                    left_action_requested.emit();
            });
        if (right_button) right_button->pressed.connect([this] { right_action_requested.emit(); });
        // The extraction layer's return button reports the same signal as the left action, so
        // listeners handle both in one place.
        if (back) back->pressed.connect([this] { left_action_requested.emit(); });
    }
}

void SettlementDialog::on_ready() {
    ensure_nodes();
    // The flag is cleared before apply, so the stored data is used once.
    if (has_pending_) {
        has_pending_ = false;
        apply(pending_);
    }
}

// Before the node is ready the data is kept as a deep copy, so the caller may change its own Dict
// afterwards. Several early calls leave just the last one to be applied.
void SettlementDialog::configure(const Dict& data) {
    if (!is_node_ready()) {
        pending_ = data.duplicate(true);
        has_pending_ = true;
        return;
    }
    apply(data);
}

SettlementRevealSequence* SettlementDialog::reveal_sequence() const {
    return dynamic_cast<SettlementRevealSequence*>(get_node("RevealSequence"));
}

// The items start directly under the section, but layout_rewards moves them into a scroll
// container the first time a result needs scrolling. From then on the second path is the one that
// finds them.
Control* SettlementDialog::reward_items() const {
    if (Control* c = node("RewardSection/RewardItems")) return c;
    return node("RewardSection/RewardScroll/RewardItems");
}

// Returns the live cells in child order, which is also the order they are revealed in. The
// template is left out, and so are cells already queued for deletion, since old cells are freed
// with a delay.
std::vector<Control*> SettlementDialog::reward_cells() const {
    std::vector<Control*> out;
    Control* items = reward_items();
    if (!items) return out;
    for (int i = 0; i < items->get_child_count(); ++i) {
        Control* c = to_control(items->get_child(i));
        if (c && c->get_name().rfind("RewardSlot", 0) == 0 &&
            c->get_name() != "RewardSlotTemplate" && !c->is_queued_for_deletion())
            out.push_back(c);
    }
    return out;
}

// Lays out the whole dialog for one set of data and may be called again on a dialog already in
// use. Whatever one kind changes is therefore written back for the others. The kind has to be set
// first, because layout_rewards and the reveal steps read it from the member.
void SettlementDialog::apply(const Dict& data) {
    ensure_nodes();
    // 1. kind, generation, sound lead
    kind_ = data.get_string("kind", "reward");
    // The default above covers an absent key; this covers a key that is present but empty.
    if (kind_.empty()) kind_ = "reward";
    // Cancels the timed work of earlier calls. If a second apply raises the value from 1 to 2
    // while start_reveal(1) is still queued, that call sees the mismatch and returns.
    ++generation_;
    sound_pending_ = settlement_kind_waits_for_sound(kind_);
    // A call that arrives during the previous sound lead still finds that call's blocker, which
    // must go before a new one is added.
    if (Control* old = blocker_.get()) detach_and_free_deferred(old);
    blocker_.reset();
    if (sound_pending_) {
        // Transparent instead of hidden, so the visibility flags set below keep their meaning for
        // the reveal. The blocker covers the full page and stops taps on buttons nobody can see
        // yet. begin_sequence ends both states.
        modulate.a = 0.0f;
        auto blocker = std::make_unique<Control>("SoundBlocker");
        blocker->set_rect({0, 0, 750, 1334});
        blocker->mouse_filter = MouseFilter::Stop;
        blocker_ = add_child(std::move(blocker))->weak_ref<Control>();
    } else {
        modulate.a = 1.0f;
    }
    // 2. backdrop and a clean reveal
    if (auto* dim = get_node_as<ColorRect>("DimmingOverlay")) {
        dim->color.a = 0.9f;
        dim->add_to_group("modal_backdrops");
    }
    // Done before the placement below, so that nothing it restores can overwrite the new
    // positions.
    if (auto* seq = reveal_sequence()) seq->stop_and_restore();

    // 3. titles, backgrounds, particles
    const bool extraction = kind_ == "extraction_success";
    const bool failure = settlement_kind_is_failure(kind_);
    show_if(node("TitleLayer"), !extraction);
    set_y(node("TitleLayer"), kind_ == "feature" ? 390.0f : 350.0f);
    show_if(node("ExtractionLayer"), extraction);
    show_if(node("TitleLayer/SuccessBackground"), !failure && !extraction);
    show_if(node("TitleLayer/FailureBackground"), failure);
    if (auto* fx = get_node_as<CongratulationsParticleEffect>("TitleLayer/CongratsParticles")) {
        fx->set_visible(!extraction);
        fx->configure_variant(failure);
    }
    if (auto* fx =
            get_node_as<CongratulationsParticleEffect>("ExtractionLayer/ExtractionParticles"))
        fx->configure_variant(false);
    // Starts the turning effects from angle zero instead of wherever an earlier showing left them.
    for (const char* path :
         {"ExtractionLayer/CounterClockwiseEffect", "ExtractionLayer/ClockwiseEffect"})
        if (Control* c = node(path)) c->set_rotation(0);
    show_if(node("TitleLayer/CongratsTitle"), kind_ == "reward");
    show_if(node("TitleLayer/VictoryTitle"), kind_ == "victory" || kind_ == "feature");
    show_if(node("TitleLayer/DefeatTitle"), kind_ == "failure");
    show_if(node("TitleLayer/ExtractionFailureTitle"), kind_ == "extraction_failure");
    // Victory and feature share this node. Both branches set art and rect together, so switching
    // from one kind to the other leaves nothing of the previous look.
    if (auto* victory = get_node_as<TextureRect>("TitleLayer/VictoryTitle")) {
        if (kind_ == "victory") {
            victory->set_texture_path(VICTORY_TITLE_ART);
            victory->set_rect({86, 41, 578, 198});
        } else if (kind_ == "feature") {
            victory->set_texture_path(FEATURE_TITLE_ART);
            victory->set_rect({0, 41, 750, 198});
        }
    }

    // 4. the feature icon
    if (Control* old = feature_icon_.get()) detach_and_free_deferred(old);
    feature_icon_.reset();
    float icon_height = 0.0f;
    if (kind_ == "feature") {
        auto icon = std::make_unique<TextureRect>();
        icon->set_name("FeatureIcon");
        icon->mouse_filter = MouseFilter::Ignore;
        Value fi = data.get("feature_icon");
        if (fi.is_string()) icon->set_texture_path(fi.str());
        // Without a texture a 160 square stands in, so the rows below still get a sensible offset.
        // An icon 300 wide is placed at x = (750 - 300) / 2 = 225.
        Vector2 size = icon->texture ? icon->texture->size() : Vector2{160, 160};
        icon->set_size(size);
        icon->set_position({(750.0f - size.x) / 2.0f, 640.0f});
        icon_height = size.y;
        feature_icon_ = add_child(std::move(icon))->weak_ref<Control>();
    }

    // 5. description
    std::string text =
        format_settlement_description(data.get_string("description"), data.get_array("highlights"),
                                      failure ? FAILURE_DESCRIPTION_COLOR : DESCRIPTION_COLOR);
    auto* description = get_node_as<RichTextLabel>("DescriptionLabel");
    // Extraction has a description label in its own layer, filled below, so the shared one stays
    // hidden for it.
    bool description_shown = !text.empty() && !extraction;
    float description_y = kind_ == "victory" ? VICTORY_DESCRIPTION_Y : DESCRIPTION_Y;
    if (description) {
        description->set_text(text);
        description->set_visible(description_shown);
        if (kind_ == "feature") {
            // Stacks the text under the icon: with a height of 160 it starts at 640 + 160 + 18 =
            // 818. The fixed height of 140 is then what the action row is measured from.
            description_y = 640.0f + icon_height + 18.0f;
            description->set_size({description->get_size().x, 140});
        }
        set_y(description, description_y);
    }
    if (auto* ext = get_node_as<RichTextLabel>("ExtractionLayer/DescriptionLabel")) {
        ext->set_text(text);
        ext->set_visible(extraction && !text.empty());
    }

    // 6. rewards
    Array rewards = extraction ? Array() : data.get_array("rewards");
    show_if(node("RewardSection/RewardHeader"), !rewards.empty());
    show_if(reward_items(), !rewards.empty());
    if (Node* scroll = get_node("RewardSection/RewardScroll"))
        show_if(scroll->as_control(), !rewards.empty());
    // Called for an empty list too, because it is also what removes the cells of the previous
    // result.
    layout_rewards(rewards, data.get_bool("multi_row_rewards"));

    // 7. buttons
    bool requires_action = settlement_requires_action(data);
    // Tapping to dismiss and having to choose an action exclude each other. The hint follows the
    // same flag that on_gui_input checks, so it is shown exactly when a tap would work.
    dismiss_enabled_ = !requires_action;
    show_if(node("DismissHint"), dismiss_enabled_);
    // Extraction offers its return button instead, so the shared row stays hidden even when an
    // action is required.
    bool row_shown = requires_action && !extraction;
    Control* row = node("ActionRow");
    show_if(row, row_shown);
    show_if(node("ExtractionLayer/ReturnButton"), extraction);
    bool single = data.get_bool("single_confirm");
    auto* left = get_node_as<Control>("ActionRow/LeftActionButton");
    auto* right = get_node_as<Control>("ActionRow/RightActionButton");
    auto* video = get_node_as<Control>("ActionRow/RightActionButton/VideoIcon");
    if (auto* l = get_node_as<Label>("ExtractionLayer/ReturnButton/Label"))
        l->set_text(data.get_string("left_text", "返回宗门"));
    if (row_shown) {
        if (auto* l = get_node_as<Label>("ActionRow/LeftActionButton/Label"))
            l->set_text(kind_ == "feature" ? "知道了" : data.get_string("left_text", "放弃远征"));
        if (auto* l = get_node_as<Label>("ActionRow/RightActionButton/Label"))
            l->set_text(data.get_string("right_text", "复活"));
        bool show_video = data.get_bool("show_video_icon", true) && kind_ != "feature" && !single;
        show_if(video, show_video);
        // Must follow the caption change, since it measures the label's current text.
        layout_right_button(show_video);
    } else {
        show_if(video, false);
    }
    show_if(right, row_shown && kind_ != "feature" && !single);
    // A lone left button is centred in the row: (560 - 260) / 2 = 150 with the default sizes. The
    // other branch moves it back to 0 for a later two-button result.
    if (left && row) {
        if (kind_ == "feature" || single)
            left->set_position(
                {(row->get_size().x - left->get_size().x) / 2.0f, left->get_position().y});
        else
            left->set_position({0, left->get_position().y});
    }
    // For a feature the row follows the description. Continuing the example of an icon 160 high,
    // that gives 818 + 140 + 20 = 978.
    if (row) {
        if (kind_ == "feature" && description)
            set_y(row, description_y + description->get_size().y + 20.0f);
        else
            set_y(row, 735.0f);
    }
    // 8. an extraction failure's row clears its description
    if (kind_ == "extraction_failure" && description && row) {
        // Weak references, because either node may be gone by the time the deferred call runs.
        WeakRef<RichTextLabel> d = description->weak_ref<RichTextLabel>();
        WeakRef<Control> r = row->weak_ref<Control>();
        call_deferred([d, r] {
            RichTextLabel* dl = d.get();
            Control* rl = r.get();
            if (!dl || !rl) return;
            // The text counts as at least 90 high, and the row goes 25 below it but never above
            // 735. For a description at y with content 70 high, the row lands at the larger of 735
            // and y + 115.
            float h = std::max(90.0f, dl->get_content_height());
            dl->set_size({dl->get_size().x, h});
            set_y(rl, std::max(735.0f, dl->get_position().y + h + 25.0f));
        });
    }
    // 9. vertical placement
    set_y(node("ExtractionLayer/ReturnButton"), 850.0f);
    Control* section = node("RewardSection");
    // Without a shown description the rewards move up by 40 to close the gap.
    float section_y = extraction ? 830.0f : (description_shown ? 690.0f : 650.0f);
    if (kind_ == "reward") {
        float offset = static_cast<float>(data.get_float("content_offset_y", 0.0));
        if (description) set_y(description, description->get_position().y + offset);
        set_y(section, section_y + offset);
    } else {
        set_y(section, section_y);
    }
    // 10. one centred confirm
    if (single && row) {
        show_if(video, false);
        float cells_y = 0, template_h = 0;
        if (Control* items = reward_items()) cells_y = items->get_position().y;
        if (Control* t =
                (reward_items() ? to_control(reward_items()->get_node("RewardSlotTemplate"))
                                : nullptr))
            template_h = t->get_size().y;
        // Replaces the row position chosen above. With the default nodes and a shown description
        // the sum is 690 + 64 + 120 + 90 = 964, so the floor of 1040 applies.
        set_y(row, std::max(1040.0f, section_y + cells_y + template_h + 90.0f));
    }
    // 11. the reveal, at the end of the frame
    int generation = generation_;
    // The generation is copied into the call, so it can be compared with the member when it
    // finally runs.
    call_deferred([this, generation] { start_reveal(generation); });
}

// Centres caption and video icon as one group. With a button 260 wide, text of 100, an icon of 40
// and, say, a gap of 10, the group is 150 wide, so the text starts at 55 and the icon at 165.
// Without the icon the label gets the full button back and its own centring does the work.
void SettlementDialog::layout_right_button(bool show_video) {
    auto* button = get_node_as<Control>("ActionRow/RightActionButton");
    auto* label = get_node_as<Label>("ActionRow/RightActionButton/Label");
    auto* video = get_node_as<Control>("ActionRow/RightActionButton/VideoIcon");
    if (!button || !label) return;
    Vector2 size = button->get_size();
    if (!show_video || !video) {
        label->set_rect({{0, 0}, size});
        return;
    }
    // Rounded up so the label's box is not narrower than its text.
    float text_w = std::ceil(text_width(label->get_text(), label->text_style()));
    float content = text_w + RIGHT_ACTION_ICON_GAP + video->get_size().x;
    // A group wider than the button would give a negative start; it begins at the left edge
    // instead.
    float x = std::max(0.0f, (size.x - content) / 2.0f);
    label->set_rect({x, 0, text_w, size.y});
    video->set_position(
        {x + text_w + RIGHT_ACTION_ICON_GAP, (size.y - video->get_size().y) / 2.0f});
}

// Replaces all reward cells with fresh copies of the template. It reads kind_, so apply has to
// have set that already. The old cells go even when the new list is empty.
void SettlementDialog::layout_rewards(const Array& rewards, bool multi_row) {
    Control* items = reward_items();
    if (!items) return;
    Control* tmpl =
        (reward_items() ? to_control(reward_items()->get_node("RewardSlotTemplate")) : nullptr);
    // Collected first and removed afterwards, because detaching children while walking the list by
    // index would skip some.
    std::vector<Node*> old;
    for (int i = 0; i < items->get_child_count(); ++i) {
        Node* c = items->get_child(i);
        if (c != tmpl && c->get_name().rfind("RewardSlot", 0) == 0) old.push_back(c);
    }
    for (Node* n : old) detach_and_free_deferred(n);
    if (!tmpl) return;
    tmpl->hide();
    if (rewards.empty()) return;

    RewardCellLayout l = reward_cell_layout(static_cast<int>(rewards.size()), multi_row,
                                            items->get_size().x, tmpl->get_size().x);
    Control* host = items;
    // The container is created once, takes over the position of the items and then becomes their
    // parent. Their own position is reset to zero because it now counts from the container. Later
    // calls find it by name and just update the content size.
    if (l.scroll) {
        auto* scroll = dynamic_cast<ScrollContainer*>(get_node("RewardSection/RewardScroll"));
        if (!scroll) {
            auto made = std::make_unique<ScrollContainer>();
            made->set_name("RewardScroll");
            made->set_rect({items->get_position(), REWARD_SCROLL_SIZE});
            made->horizontal_scroll_mode = ScrollMode::Disabled;
            made->mouse_filter = MouseFilter::Stop;
            scroll = items->get_parent()->add_child(std::move(made));
            items->reparent(scroll);
            items->set_position({0, 0});
        }
        items->set_custom_minimum_size({l.area_width, l.area_height});
        items->set_size({l.area_width, l.area_height});
    }
    for (size_t i = 0; i < rewards.size(); ++i) {
        // A deep copy, since it stays attached to the cell and is read again when the number roll
        // starts.
        Dict entry = rewards.get_dict(static_cast<int64_t>(i)).duplicate(true);
        auto copy_node = tmpl->duplicate();
        Control* cell = copy_node->as_control();
        char name[16];
        // Counts from 1, giving RewardSlot01, RewardSlot02 and so on. reward_cells finds the cells
        // by this prefix.
        std::snprintf(name, sizeof name, "RewardSlot%02d", static_cast<int>(i + 1));
        cell->set_name(name);
        cell->show();
        cell->clip_contents = false;
        cell->set_scale({l.scale, l.scale});
        cell->set_position(l.positions[i]);
        cell->set_meta("reward_entry", entry);
        host->add_child(std::move(copy_node));

        auto* frame = cell->get_node_as<TextureRect>("Frame");
        if (frame) {
            if (TextureRef t = settlement_frame_texture(entry.get_string("frame")))
                frame->set_texture(t);
            if (kind_ == "reward") {
                ShimmerLook shimmer = reward_shimmer_look(settlement_entry_display_tier(entry));
                if (shimmer.shown) {
                    // Rounded like the tile art, whose transparent corners would otherwise
                    // show the tint's square ones over the dark page.
                    auto glow = std::make_unique<Panel>();
                    glow->add_theme_stylebox_override(
                        "panel",
                        make_style(Color::from_html(shimmer.frame_color.c_str()).with_alpha(0.18f),
                                   Color(0, 0, 0, 0), 0, REWARD_SHIMMER_RADIUS));
                    glow->set_name("RewardQualityShimmer");
                    glow->set_rect({{0, 0}, frame->get_size()});
                    glow->mouse_filter = MouseFilter::Ignore;
                    glow->set_meta("quality_rank", shimmer.quality_rank);
                    glow->set_meta("rainbow", shimmer.rainbow);
                    frame->add_child(std::move(glow));
                }
            }
        }
        auto* icon = cell->get_node_as<TextureRect>("Icon");
        std::string icon_path = entry.get_string("icon");
        if (icon) {
            // Clears what was copied from the template, so an entry without an icon path does not
            // show the template's picture.
            icon->set_texture(nullptr);
            // Missing art leaves the engine's placeholder at the icon's size.
            if (!icon_path.empty()) icon->set_texture_path(icon_path);
        }
        auto* amount = cell->get_node_as<Label>("Amount");
        int64_t value = entry.get_int("amount", 0);
        std::string amount_text =
            entry.has("amount_text") ? entry.get_string("amount_text") : std::to_string(value);
        if (amount) {
            amount->set_text(amount_text);
            amount->horizontal_alignment = HAlign::Right;
            amount->vertical_alignment = VAlign::Bottom;
            amount->clip_text = true;
            TextStyle st = amount->text_style();
            int size = st.size;
            // Leaves space for the outline on both sides plus 2: a label 110 wide with an outline
            // of 4 has 110 - 10 = 100 for its text.
            float room = std::max(1.0f, amount->get_size().x - (2.0f * st.outline_size + 2.0f));
            // Shrinks the font one step at a time until the amount fits. Size 20 is the floor and
            // is accepted unmeasured; text still too wide there is cut by clip_text.
            while (size > 20) {
                st.size = size;
                if (text_width(amount_text, st) <= room) break;
                --size;
            }
            amount->add_theme_font_size_override("font_size", size);
            // Set after the fitting, so the size already suits the final number and does not
            // change while the count runs up from 0.
            if (entry.get_bool("roll_amount")) amount->set_text("0");
        }
        std::string item_name =
            entry.has("name") ? entry.get_string("name") : entry.get_string("item_name");
        // An entry without a usable name borrows the icon's file name without folder or extension:
        // "items/sword.png" becomes "sword".
        if (item_name.empty() && !icon_path.empty()) {
            size_t slash = icon_path.find_last_of('/');
            std::string file = icon_path.substr(slash == std::string::npos ? 0 : slash + 1);
            item_name = file.substr(0, file.find_last_of('.'));
        }
        auto name_label = std::make_unique<Label>(item_name);
        name_label->set_name("ItemName");
        name_label->add_theme_font_size_override("font_size", 20);
        name_label->add_theme_color_override("font_color", Color::from_html("#fff1d4"));
        if (amount) name_label->add_theme_font_override("font", amount->get_theme_font());
        name_label->horizontal_alignment = HAlign::Center;
        name_label->vertical_alignment = VAlign::Top;
        name_label->set_wrap(WrapMode::Word);
        name_label->mouse_filter = MouseFilter::Ignore;
        // Undoes the cell's scale so names read at the same size in small and large cells. At a
        // scale of 0.8 the label is scaled by 1.25, and 0.8 * 1.25 = 1. A scale of zero or less
        // falls back to 1 and avoids the division.
        float inv = l.scale > 0 ? 1.0f / l.scale : 1.0f;
        name_label->set_scale({inv, inv});
        float frame_bottom = frame ? frame->get_position().y + frame->get_size().y : 0.0f;
        float width = l.visual_width;
        float x = 0;
        // This form includes the amount and needs more room, at least 200 wide on screen. At scale
        // 0.8 that is 250 in cell units, so over a 120 wide template x = (120 - 250) / 2 = -65,
        // which centres it on the cell.
        if (entry.get_bool("reveal_name_after_roll")) {
            name_label->set_text(item_name + " x " + std::to_string(value));
            width = std::max(200.0f, l.visual_width);
            x = (tmpl->get_size().x - width * inv) / 2.0f;
            // Hidden only when a roll will run, because the end of that roll is what shows it
            // again.
            if (entry.get_bool("roll_amount")) name_label->hide();
        }
        // The gap of 5 is also multiplied by the inverse scale, so it measures 5 on screen
        // whatever the cell's scale.
        name_label->set_rect({x, frame_bottom + 5.0f * inv, width, 58});
        cell->add_child(std::move(name_label));
    }
}

// Starts the sound and decides how long the visuals wait for it. Returns at once when newer data
// has been applied or the dialog has left the tree since the call was deferred.
void SettlementDialog::start_reveal(int generation) {
    if (generation != generation_ || !is_inside_tree()) return;
    std::string sound = settlement_sound_kind(kind_);
    SettlementRevealSequence* seq = reveal_sequence();
    RevealSettings s = seq ? seq->settings.clamped() : RevealSettings();
    lead_ = 0.0;
    if (settlement_kind_waits_for_sound(kind_)) {
        // An extraction success takes its lead time from the victory sound kind, while the sound
        // played below remains its own.
        std::string lead_kind = kind_ == "extraction_success" ? "victory" : sound;
        lead_ = result_title_lead(lead_kind, settlement_title_index(kind_), s.step_delay,
                                  s.squash_duration);
    }
    // The icon fades in by its own tween and is not among the elements begin_sequence hands to the
    // reveal. Alpha is zeroed first so it does not flash before the delay ends.
    if (auto* icon = feature_icon_.get()) {
        icon->modulate.a = 0.0f;
        if (TweenRef t = create_tween(icon)) {
            t->set_pause_mode(TweenPauseMode::Process);
            t->tween_interval(FEATURE_ICON_FADE_DELAY);
            t->tween_property(icon, "modulate:a", 1.0f, FEATURE_ICON_FADE_DURATION);
        }
    }
    // Played before the wait begins, so the lead is counted from the start of the sound.
    if (SceneTree* tree = get_tree())
        if (UISoundManager* sounds = UISoundManager::of(tree)) sounds->play_event(sound);
    if (lead_ <= 0.0) {
        begin_sequence(generation);
        return;
    }
    TweenRef wait = create_tween(this);
    // When no tween can be made the reveal starts immediately; otherwise the dialog would stay
    // transparent behind its blocker.
    if (!wait) return begin_sequence(generation);
    wait->set_pause_mode(TweenPauseMode::Process);
    wait->tween_interval(lead_);
    wait->tween_callback([this, generation] { begin_sequence(generation); });
}

// Ends the waiting state and reveals the elements in the order they are collected here. The
// generation is checked again because new data may have arrived during the lead.
void SettlementDialog::begin_sequence(int generation) {
    if (generation != generation_ || !is_inside_tree()) return;
    sound_pending_ = false;
    if (Control* b = blocker_.get()) detach_and_free_deferred(b);
    blocker_.reset();
    modulate.a = 1.0f;
    std::vector<Control*> elements;
    // Skips nodes that are absent or hidden, so the lists below can name everything a kind might
    // show and leave the choice to apply.
    auto add = [&](const char* path) {
        if (Control* c = node(path); c && c->is_visible()) elements.push_back(c);
    };
    if (kind_ == "extraction_success") {
        add("ExtractionLayer/CounterClockwiseEffect");
        add("ExtractionLayer/ClockwiseEffect");
        add("ExtractionLayer/SuccessTitle");
        add("ExtractionLayer/DescriptionLabel");
        add("RewardSection/RewardItems");
        add("ExtractionLayer/ReturnButton");
    } else if (settlement_kind_is_failure(kind_)) {
        add("TitleLayer/FailureBackground");
        add(kind_ == "extraction_failure" ? "TitleLayer/ExtractionFailureTitle"
                                          : "TitleLayer/DefeatTitle");
    } else {
        add("TitleLayer/SuccessBackground");
        add(kind_ == "reward" ? "TitleLayer/CongratsTitle" : "TitleLayer/VictoryTitle");
    }
    if (kind_ != "extraction_success") {
        add("DescriptionLabel");
        // apply shows the header only when there are rewards, so it decides for the cells too.
        // They are added one by one, which makes each a separate element of the reveal.
        if (Control* header = node("RewardSection/RewardHeader"); header && header->is_visible()) {
            elements.push_back(header);
            for (Control* cell : reward_cells())
                if (cell->is_visible()) elements.push_back(cell);
        }
        Control* row = node("ActionRow");
        if (row && row->is_visible()) {
            add("ActionRow/LeftActionButton");
            add("ActionRow/RightActionButton");
        } else {
            add("DismissHint");
        }
    }
    if (SettlementRevealSequence* seq = reveal_sequence()) seq->play(elements, 1.0);
    start_amount_rolls(generation);
    reveal_started.emit();
    const char* fx_path = kind_ == "extraction_success" ? "ExtractionLayer/ExtractionParticles"
                                                        : "TitleLayer/CongratsParticles";
    if (auto* fx = get_node_as<CongratulationsParticleEffect>(fx_path)) fx->restart();
}

// Counts up the amounts of cells whose entry asks for it, after a common delay. Cells are held by
// weak reference, because a new apply may replace them while the delay runs.
void SettlementDialog::start_amount_rolls(int generation) {
    std::vector<WeakRef<Control>> cells;
    for (Control* cell : reward_cells())
        if (cell->get_meta("reward_entry").as_dict().get_bool("roll_amount"))
            cells.push_back(cell->weak_ref<Control>());
    if (cells.empty()) return;
    TweenRef wait = create_tween(this);
    if (!wait) return;
    wait->set_pause_mode(TweenPauseMode::Process);
    wait->tween_interval(SETTLEMENT_ROLL_DELAY);
    wait->tween_callback([this, generation, cells] {
        if (generation != generation_ || !is_inside_tree()) return;
        for (const auto& w : cells) {
            Control* cell = w.get();
            if (!cell) continue;
            auto* amount = cell->get_node_as<Label>("Amount");
            if (!amount) continue;
            Dict entry = cell->get_meta("reward_entry").as_dict();
            auto roll = SettlementNumberRoll::create();
            roll->set_name("AmountRoll");
            SettlementNumberRoll* r = cell->add_child(std::move(roll));
            r->configure(amount, 0, entry.get_int("amount", 0), SETTLEMENT_ROLL_DURATION);
            if (entry.get_bool("reveal_name_after_roll")) {
                WeakRef<Control> name = WeakRef<Control>();
                if (auto* n = cell->get_node_as<Control>("ItemName")) name = n->weak_ref<Control>();
                // Shows the name that layout_rewards hid for this entry. It is connected before
                // start, so even a roll that ends at once is noticed.
                r->roll_finished.connect([name] {
                    if (Control* n = name.get()) n->show();
                });
            }
            r->start();
        }
    });
}

// Advances both effects by speed times elapsed time, so the rate does not depend on the frame
// rate. They stand still during the sound lead and whenever the extraction layer is hidden.
void SettlementDialog::turn_extraction_effects(double delta) {
    if (sound_pending_) return;
    Control* layer = node("ExtractionLayer");
    if (!layer || !layer->is_visible()) return;
    auto turn = [&](const char* path, double speed) {
        // Wrapping keeps the angle within one turn, so it does not grow and lose float precision:
        // 6.2 + 0.2 = 6.4 becomes about 0.117. fmod keeps the sign, so a negative speed stays
        // between minus one turn and 0.
        if (Control* c = node(path))
            c->set_rotation(std::fmod(c->get_rotation() + static_cast<float>(speed * delta), TAU));
    };
    turn("ExtractionLayer/CounterClockwiseEffect", extraction_counter_clockwise_speed);
    turn("ExtractionLayer/ClockwiseEffect", extraction_clockwise_speed);
}

bool SettlementDialog::on_gui_input(const InputEvent& event) {
    // While the sound lead runs or an action is required, events that reach the dialog are
    // consumed without effect, so a tap beside the buttons neither closes it nor passes on.
    if (sound_pending_ || !dismiss_enabled_) {
        accept_event();
        return true;
    }
    if (event.is_press()) {
        // Only asks for dismissal; closing the dialog is left to whoever listens to the signal.
        dismiss_requested.emit();
        accept_event();
        return true;
    }
    return false;
}

}  // namespace veltmar::ui
