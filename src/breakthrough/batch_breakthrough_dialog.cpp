/*
 * Runs the dialog in which everyone ready for a breakthrough is raised at once, each at a chosen
 * grade. Opening it resets the grade choices and fills the list with light rows; scrolling then
 * swaps rows near the view for full ones, with the row's metadata carrying its data across the
 * swap. Grade choices are kept by registry number in the breakthrough fields, and rows and totals
 * are recomputed from them. Confirming draws the results first, plays an effect with the buttons
 * off, and then settles the batch, either in finish_batch or, if the dialog leaves earlier, in its
 * exit handler.
 */
#include <cmath>
#include <cstdio>

#include "breakthrough/breakthrough_screens.h"
#include "core/number_formatter.h"
#include "engine/containers.h"
#include "engine/layout.h"
#include "engine/widgets.h"
#include "people/breakthrough_rules.h"
#include "people/people_services.h"
#include "people/person_rules.h"
#include "registry/task_shortcut_service.h"
#include "sect/roster_rules.h"
#include "shell/game_host.h"
#include "shell/text_catalog.h"
#include "ui/button_feedback.h"
#include "ui/dialog_stack.h"
#include "ui/dialog_template.h"
#include "ui/notice_dialog.h"
#include "ui/popup_effect.h"
#include "ui/role_card_scene.h"
#include "ui/text_contrast_rules.h"
#include "ui/text_styling.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"

namespace veltmar::breakthrough {

namespace {

// Width of the progress fill's clip at full progress; a ratio of 0.4 shows 126.
constexpr float BAR_WIDTH = 315.0f;
// Space between the dropdown's lower edge and the top of the grade button it belongs to.
constexpr float GRADE_DROPDOWN_GAP = 4.0f;
constexpr float BATCH_DIALOG_TOP = 67.0f;

// Any id other than "spirit" and "immortal" gets the common art. grade_fill falls back the same
// way, so a button's picture and its substitute colour stay on the same grade.
const char* grade_button_art(const std::string& id) {
    if (id == "spirit") return "美术素材/UI控件/一键突破/灵品突破.png";
    if (id == "immortal") return "美术素材/UI控件/一键突破/仙品突破.png";
    return "美术素材/UI控件/一键突破/凡品突破.png";
}

const char* grade_fill(const std::string& id) {
    if (id == "spirit") return "#8a63b0";
    if (id == "immortal") return "#c08a2c";
    return "#3f8c5a";
}

// The gains' green, a shade under the design hue so that it reads at 4.5 : 1 on the paper.
constexpr const char* GAIN_GREEN = "#1d6b39";

// Rewrites the text and style of a label found by path, and does nothing when the node is missing
// or is no label. A size of 0 keeps the font size the label already has, and a positive one
// replaces it.
void set_label(Control* root, const char* path, const std::string& text,
               const char* colour = "#2b2114", int size = 0) {
    auto* l = dynamic_cast<Label*>(root->get_node(path));
    if (!l) return;
    l->set_text(text);
    int font = size > 0 ? size : l->text_style().size;
    HAlign keep = l->horizontal_alignment;  // the layout's alignment stands
    ui::style_scene_label(l, font, Color::from_html(colour), Color::from_html("#fff8df"), 1);
    l->horizontal_alignment = keep;
}

void style_panel(Control* root, const char* path, const char* fill, const char* border,
                 int radius) {
    if (auto* p = dynamic_cast<Panel*>(root->get_node(path)))
        p->add_theme_stylebox_override(
            "panel", ui::make_style(Color::from_html(fill), Color::from_html(border), 3, radius));
}

// Gives a button its art, or a coloured panel when the art cannot be had. It may run again on the
// same button, as it does on each grade change: the panel is found by name and restyled instead of
// added twice, and it is removed once a texture is there.
void style_texture_button(BaseButton* b, const std::string& art, const char* fill) {
    auto* tb = dynamic_cast<TextureButton*>(b);
    if (!tb) return;
    set_art(tb, art);
    tb->ignore_texture_size = true;
    tb->stretch_mode = StretchMode::KeepAspectCentered;
    Node* back = tb->get_node("ArtFallback");
    // The button's own drawing is turned transparent when it has no texture, leaving the fallback
    // panel to carry the look.
    tb->self_modulate.a = tb->texture_normal ? 1.0f : 0.0f;
    if (tb->texture_normal) {
        if (back) back->queue_free();
        return;
    }
    auto* panel = dynamic_cast<Panel*>(back);
    if (!panel) {
        auto made = std::make_unique<Panel>();
        made->set_name("ArtFallback");
        made->set_full_rect();
        made->mouse_filter = MouseFilter::Ignore;
        panel = tb->add_child(std::move(made));
        // First among the children, so the panel lies beneath the button's label and triangle.
        tb->move_child(panel, 0);
    }
    panel->add_theme_stylebox_override(
        "panel", ui::make_style(Color::from_html(fill), Color::from_html("#f6e2b0"), 2, 14));
}

// A flat panel under a bar's texture, so the bar shows where its art is missing; added once.
void add_bar_back(TextureRect* bar, const char* fill, const char* border) {
    if (!bar || bar->get_node("Back")) return;
    auto panel = std::make_unique<Panel>();
    panel->set_name("Back");
    panel->set_full_rect();
    panel->mouse_filter = MouseFilter::Ignore;
    panel->add_theme_stylebox_override(
        "panel", ui::make_style(Color::from_html(fill), Color::from_html(border), 1, 6));
    bar->add_child(std::move(panel));
}

// Packs the row's data so that it can live in the row's metadata. row_data_of reads the same keys
// back, so a new field of BatchRowData has to be added in both places or it is lost when a row is
// swapped.
Dict row_data_record(const BatchRowData& d) {
    return Dict{{"registry_no", d.registry_no},
                {"name", d.name},
                {"current_realm", d.current_realm},
                {"target_realm", d.target_realm},
                {"current_exp", d.current_exp},
                {"required_exp", d.required_exp},
                {"progress_ratio", d.progress_ratio},
                {"cost", d.cost},
                {"raw_cost", d.raw_cost},
                {"grade_id", d.grade_id},
                {"grade_button_text", d.grade_button_text}};
}

// Absent keys give zeros and empty texts, and an absent grade reads as "common".
BatchRowData row_data_of(const Dict& r) {
    BatchRowData d;
    d.registry_no = r.get_int("registry_no", 0);
    d.name = r.get_string("name");
    d.current_realm = r.get_string("current_realm");
    d.target_realm = r.get_string("target_realm");
    d.current_exp = r.get_string("current_exp");
    d.required_exp = r.get_string("required_exp");
    d.progress_ratio = r.get_float("progress_ratio", 0.0);
    d.cost = r.get_string("cost");
    d.raw_cost = r.get_int("raw_cost", 0);
    d.grade_id = r.get_string("grade_id", "common");
    d.grade_button_text = r.get_string("grade_button_text");
    return d;
}

// A row without the mark counts as light, which is how fresh rows from make_light_row start out.
bool is_full_row(const Control* row) {
    return row && row->get_meta("batch_full_row", false).as_bool();
}

// A light row: the row's size and its record, nothing drawn.
std::unique_ptr<Control> make_light_row(const std::string& name) {
    auto row = std::make_unique<Control>(name);
    // Full rows are given this same size, so swapping one kind for the other neither shifts the
    // rows below nor changes the length of the list.
    row->set_custom_minimum_size({606, BATCH_ROW_HEIGHT});
    row->set_size({606, BATCH_ROW_HEIGHT});
    row->mouse_filter = MouseFilter::Pass;
    return row;
}

}  // namespace

// The dialog is looked up by its id at each use instead of being kept as a pointer, so callers get
// null once it is closed and have to check for that.
Control* BreakthroughScreens::batch_dialog() const {
    return dynamic_cast<Control*>(game_.dialogs().dialog("batch_breakthrough_dialog"));
}

// Builds the dialog anew each time. A dialog still open is closed before the ready list is read,
// because leaving the tree runs on_batch_dialog_exit, which can settle a pending batch and so
// change who is ready.
void BreakthroughScreens::open_batch_breakthrough_dialog() {
    if (!game_.feature_entry_allowed("batch")) return;
    Host& host = game_.host();
    host.people_host.increment_task_metric("batch_breakthrough_views", 1);
    ui::DialogStack& stack = game_.dialogs();
    if (Control* open = batch_dialog()) stack.close_dialog_node(open);
    Array ready = people::breakthrough_ready_people(&host.people_host);
    LayoutRef layout = game_.assets().feature_scene(BATCH_BREAKTHROUGH_DIALOG_SCENE_PATH);
    LayoutResult scene = layout ? layout->instance() : LayoutResult();
    // All of this is checked before ownership is released below, where the cast to Control relies
    // on as_control having succeeded.
    if (!scene.ok || !scene.root || !scene.root->as_control()) {
        std::fprintf(stderr, "Batch breakthrough scene is missing: %s\n",
                     BATCH_BREAKTHROUGH_DIALOG_SCENE_PATH);
        return;
    }
    std::unique_ptr<Control> made(static_cast<Control*>(scene.root.release()));
    made->set_name("BatchBreakthroughDialog");
    // Sample rows are the designer's.
    if (Node* rows = made->get_node("CharacterScroll/Rows"))
        for (Node* child : std::vector<Node*>([&] {
                 // The children are gathered into a separate list first, since remove_child alters
                 // the one being walked.
                 std::vector<Node*> v;
                 for (const auto& c : rows->children()) v.push_back(c.get());
                 return v;
             }()))
            rows->remove_child(child);
    Control* dialog = stack.open_dialog("batch_breakthrough_dialog", std::move(made));
    if (!dialog) return;
    // Hooked to leaving the tree rather than to the close button, so a drawn batch is settled
    // whichever way the dialog goes.
    dialog->tree_exiting.connect([this] { on_batch_dialog_exit(); });
    WeakRef<Control> weak = dialog->weak_ref<Control>();
    if (auto* close = dynamic_cast<BaseButton*>(dialog->get_node("CloseButton"))) {
        style_texture_button(close, "美术素材/UI控件/关闭按钮.png", "#8c4a2f");
        if (!dynamic_cast<TextureButton*>(close)->texture_normal && !close->get_node("Glyph")) {
            auto glyph = ui::make_label("×", 40, HAlign::Center);
            glyph->set_name("Glyph");
            glyph->vertical_alignment = VAlign::Center;
            glyph->set_rect(Rect2({0, 0}, close->get_size()));
            ui::style_scene_label(glyph.get(), 40, Color::from_html("#fff4e0"),
                                  Color::from_html("#5a2a14"), 2);
            close->add_child(std::move(glyph));
        }
        ui::connect_pressed_once(close, [this, weak] {
            if (Control* d = weak.get()) game_.dialogs().close_dialog_with_effect(d);
        });
    }
    struct G {
        const char* node;
        const char* id;
    };
    for (G g : {G{"GlobalCommonButton", "common"}, G{"GlobalSpiritButton", "spirit"},
                G{"GlobalImmortalButton", "immortal"}}) {
        // Copied into a string that the press handler captures by value, because the handler
        // outlives this loop.
        std::string id = g.id;
        if (auto* b = dynamic_cast<BaseButton*>(dialog->get_node(g.node))) {
            style_texture_button(b, grade_button_art(id), grade_fill(id));
            // Light words on the grade's dark outline read on each grade's art.
            if (auto* l = dynamic_cast<Label*>(b->get_node("Label"))) {
                const HAlign keep = l->horizontal_alignment;
                ui::style_scene_label(l, std::max(l->text_style().size, 24),
                                      Color::from_html("#fff8df"),
                                      Color::from_html(grade_title_outline_color(id)), 3);
                l->horizontal_alignment = keep;
            }
            ui::connect_pressed_once(b, [this, id] { on_batch_global_grade_requested(id); });
        }
    }
    for (G g :
         {G{"GradeDropdown/CommonButton", "common"}, G{"GradeDropdown/SpiritButton", "spirit"},
          G{"GradeDropdown/ImmortalButton", "immortal"}}) {
        std::string id = g.id;
        if (auto* b = dynamic_cast<BaseButton*>(dialog->get_node(g.node))) {
            style_texture_button(b, grade_button_art(id), grade_fill(id));
            ui::connect_pressed_once(b, [this, id] {
                // Read before the dropdown is closed, since closing resets dropdown_registry_ to
                // -1.
                int64_t reg = dropdown_registry_;
                close_batch_dropdown();
                if (reg >= 0) on_batch_row_grade_requested(reg, id);
            });
        }
    }
    // One dropdown serves all the rows; it stays hidden until open_batch_dropdown places it over a
    // grade button.
    if (Control* dd = to_control(dialog->get_node("GradeDropdown"))) dd->hide();
    // The list scrolls by 80 points a wheel notch and follows the finger; its own bar stays
    // out of sight. The track and the handle beside it scroll it too.
    if (auto* scroll = dynamic_cast<ScrollContainer*>(dialog->get_node("CharacterScroll"))) {
        scroll->wheel_step = BATCH_WHEEL_STEP;
        scroll->vertical_scroll_mode = ScrollMode::NeverShow;
        scroll->scroll_changed.connect([this](float) {
            refresh_batch_row_window();
            place_batch_scroll_handle();
        });
        scroll->scroll_ended.connect([this] { place_batch_scroll_handle(); });
    }
    // These flags belong to the screens object and outlive a dialog, so a drag cut short by
    // closing must not carry over into the next one.
    batch_handle_dragging_ = batch_track_dragging_ = false;
    for (const char* part : {"ScrollTrack", "ScrollHandle"})
        if (Control* c = to_control(dialog->get_node(part))) {
            c->mouse_filter = MouseFilter::Stop;
            // The track and the handle report positions in their own coordinates, so the handler
            // has to know which of them took the event.
            bool on_handle = std::string(part) == "ScrollHandle";
            c->gui_input.connect(
                [this, on_handle](const InputEvent& e) { on_batch_scroll_input(e, on_handle); });
        }
    struct Part {
        const char* node;
        const char* fill;
    };
    for (Part part : {Part{"ScrollTrack", "#c9b48a"}, Part{"ScrollHandle", "#7e6032"}})
        if (Control* c = to_control(dialog->get_node(part.node)); c && !c->get_node("Back")) {
            auto back = std::make_unique<Panel>();
            back->set_name("Back");
            back->set_full_rect();
            back->mouse_filter = MouseFilter::Ignore;
            back->add_theme_stylebox_override(
                "panel",
                ui::make_style(Color::from_html(part.fill), Color::from_html(part.fill), 0, 5));
            c->add_child(std::move(back));
        }
    if (auto* confirm = dynamic_cast<BaseButton*>(dialog->get_node("ConfirmButton"))) {
        style_texture_button(confirm, "美术素材/UI控件/一键突破/一键突破按钮.png", "#b0402b");
        if (auto* l = dynamic_cast<Label*>(confirm->get_node("Label")))
            ui::style_scene_label(l, std::max(l->text_style().size, 30),
                                  Color::from_html("#fff4bd"), Color::from_html("#4a140c"), 4);
        ui::connect_pressed_once(confirm, [this] { confirm_batch_breakthrough(); });
    }
    BreakthroughFields& f = breakthrough_fields(host);
    // Choices from an earlier opening are dropped and each ready person starts at the common
    // grade. This has to precede populate_batch_breakthrough_dialog, which reads the selections
    // for its rows.
    f.batch_selections.clear();
    for (const Value& v : ready)
        f.batch_selections[people::person_registry_no(v.as_dict())] = "common";
    // A scroll frame of fixed height; the dialog keeps its size and stands centred across the
    // canvas with its top at 67. The fit centres the footprint on the canvas, so the footprint
    // is the dialog's own size, moved so that its centre falls where the dialog's top at 67
    // puts the canvas centre; refits keep the place.
    ui::apply_long_dialog_template(dialog, Dict{{"frame_top", 20.0},
                                                {"frame_height", 1120.0},
                                                {"resize_dialog", false},
                                                {"fit_frame_to_content", false},
                                                {"center_y", false}});
    const Vector2 size = dialog->get_size();
    // Set before the fit, which works from it. The footprint's centre lies 667 - 67 = 600 below
    // the dialog's top whatever the height: a dialog 1100 high gets y = 667 - 67 - 550 = 50, and
    // 50 + 550 is 600. With that point on the canvas centre at 667, the top stands at 67.
    dialog->set_meta("window_popup_footprint",
                     Rect2(0, 667.0f - BATCH_DIALOG_TOP - size.y * 0.5f, size.x, size.y));
    ui::fit_dialog_control_to_screen(stack.layout_service(), dialog, 1.0f);
    populate_batch_breakthrough_dialog();
    ui::play_popup_reveal(dialog);
}

// Stores the row's data and, on a full row, writes it into the widgets. A light row gets the
// metadata alone, which is what refresh_batch_row_window later builds the full row from. It runs
// again after each grade change, so the nodes it adds, such as the arrow's glyph and the bar
// backs, are looked up by name first and not added twice.
void BreakthroughScreens::configure_batch_row(Control* row, const BatchRowData& data,
                                              const Dict& person) {
    row->set_meta("registry_no", data.registry_no);
    row->set_meta("grade_id", data.grade_id);
    row->set_meta("row_data", row_data_record(data));
    row->set_meta("preview_person", person);
    // The metadata above is written for both kinds of row; from here on the nodes of the full
    // layout are needed.
    if (!is_full_row(row)) return;
    style_panel(row, "RowFrame", "#fff8e8", "#a88a55", 12);
    set_label(row, "NameLabel", data.name, "#2b2114");
    set_label(row, "CurrentRealmLabel", data.current_realm, "#4a3520", 21);
    set_label(row, "TargetRealmLabel", data.target_realm, GAIN_GREEN, 21);
    if (auto* arrow = dynamic_cast<TextureRect*>(row->get_node("Arrow"));
        arrow && !arrow->get_node("Glyph")) {
        auto glyph = ui::make_label("→", 22, HAlign::Center);
        glyph->set_name("Glyph");
        glyph->vertical_alignment = VAlign::Center;
        glyph->set_rect(Rect2({0, 0}, arrow->get_size()));
        ui::style_scene_label(glyph.get(), 22, Color::from_html(GAIN_GREEN),
                              Color::from_html("#fff8df"), 1);
        arrow->add_child(std::move(glyph));
    }
    add_bar_back(dynamic_cast<TextureRect*>(row->get_node("CultivationBarBack")), "#3a2a15",
                 "#7e6032");
    add_bar_back(dynamic_cast<TextureRect*>(row->get_node("CultivationBarFillClip/Fill")),
                 "#5fc46a", "#2f8f4e");
    if (auto* v = dynamic_cast<Label*>(row->get_node("CultivationValue"))) {
        v->set_text("修行值：" + data.current_exp + "/" + data.required_exp);
        ui::style_scene_label(v, 21, Color::from_html("#3b2a14"), Color::from_html("#fff8df"), 1);
        v->horizontal_alignment = HAlign::Left;
        v->clip_text = false;
    }
    if (auto* c = dynamic_cast<Label*>(row->get_node("CostLabel"))) {
        c->set_text("消耗灵石：" + data.cost);
        ui::style_scene_label(c, 21, Color::from_html("#3b2a14"), Color::from_html("#fff8df"), 1);
        c->horizontal_alignment = HAlign::Left;
        c->clip_text = false;
    }
    if (Control* clip = to_control(row->get_node("CultivationBarFillClip"))) {
        clip->clip_contents = true;
        // The fill keeps its size and the clip around it is narrowed. The clamp holds the bar
        // within its frame when the progress exceeds what is required.
        clip->set_size({BAR_WIDTH * static_cast<float>(std::clamp(data.progress_ratio, 0.0, 1.0)),
                        clip->get_size().y});
    }
    for (const char* shown : {"CurrentRealmLabel", "Arrow", "TargetRealmLabel", "SpiritStoneIcon",
                              "CostLabel", "GradeButton"})
        if (Control* c = to_control(row->get_node(shown))) c->show();
    if (Control* art = to_control(row->get_node("ResultArt"))) art->hide();
    if (auto* grade = dynamic_cast<BaseButton*>(row->get_node("GradeButton"))) {
        grade->set_disabled(false);
        style_texture_button(grade, grade_button_art(data.grade_id), grade_fill(data.grade_id));
        set_label(grade, "Label", data.grade_button_text, "#2b2114", 21);
        set_label(grade, "Triangle", "▼", "#2b2114", 21);
        if (auto* tri = dynamic_cast<Control*>(grade->get_node("Triangle"))) tri->set_scale({1, 1});
        // The handler takes the registry number by value and the button weakly, because scrolling
        // can replace this row and its button at any time.
        int64_t reg = data.registry_no;
        WeakRef<Control> weak_btn = grade->weak_ref<Control>();
        ui::connect_pressed_once(grade, [this, reg, weak_btn] {
            if (Control* b = weak_btn.get()) open_batch_dropdown(reg, b);
        });
    }
}

// Puts the person's portrait card into a row's holder, replacing what was there. The person is
// stored even when no card is built, which happens while the row is not marked "preview_visible"
// or, as in a light row, has no holder. Callers that want a card set the mark first.
void BreakthroughScreens::populate_batch_breakthrough_role_card(Control* row, const Dict& person) {
    if (!row) return;
    row->set_meta("preview_person", person);
    Control* holder = to_control(row->get_node("RoleHolder"));
    if (!row->get_meta("preview_visible", false).as_bool() || !holder) return;
    // The old children are queued for freeing rather than removed at once, so the list being
    // walked stays intact.
    for (const auto& child : holder->children()) child->queue_free();
    // The row writes the name and the realm beside the card at a size that reads; the card,
    // too small for its own lettering, shows the portrait on its ground.
    auto card = ui::make_character_template_preview(game_, person, holder->get_size(), "", true,
                                                    false, false, false, 1.0f);
    card->set_name("CharacterTemplatePreview");
    card->mouse_filter = MouseFilter::Ignore;
    holder->add_child(std::move(card));
}

// Keeps full rows in the window that batch_row_window gives for the scroll offset, and light rows
// elsewhere. While a batch is resolving it does nothing, so the rows whose buttons were switched
// off stay in place. The early returns all come before begin_roster_calculation, so each begin is
// matched by its end.
void BreakthroughScreens::refresh_batch_row_window() {
    Control* dialog = batch_dialog();
    if (!dialog || !dialog->is_inside_tree() ||
        dialog->get_meta("batch_resolving", false).as_bool())
        return;
    auto* scroll = dynamic_cast<ScrollContainer*>(dialog->get_node("CharacterScroll"));
    Control* rows = to_control(dialog->get_node("CharacterScroll/Rows"));
    if (!scroll || !rows) return;
    BatchRowWindow window = batch_row_window(scroll->get_scroll_vertical(), scroll->get_size().y,
                                             rows->get_child_count());
    LayoutRef layout = game_.assets().feature_scene(BATCH_BREAKTHROUGH_ROW_SCENE_PATH);
    Host& host = game_.host();
    sect::begin_roster_calculation(host.roster);
    for (int i = 0; i < rows->get_child_count(); ++i) {
        Control* row = to_control(rows->get_child(i));
        if (!row) continue;
        bool inside = i >= window.first && i < window.end;
        // The row is already of the right kind; a full one is given its portrait card if that is
        // still lacking.
        if (inside == is_full_row(row)) {
            if (inside && !row->get_node("RoleHolder/CharacterTemplatePreview")) {
                row->set_meta("preview_visible", true);
                populate_batch_breakthrough_role_card(row,
                                                      row->get_meta("preview_person").as_dict());
            }
            continue;
        }
        // The dropdown hangs over a button in this row, so it is closed before the row turns light
        // and the button goes.
        if (!inside && dropdown_registry_ >= 0 &&
            row->get_meta("registry_no", int64_t{-1}).as_int() == dropdown_registry_)
            close_batch_dropdown();
        std::unique_ptr<Control> swap;
        if (inside && layout) {
            LayoutResult made = layout->instance();
            if (made.ok && made.root && made.root->as_control())
                swap.reset(static_cast<Control*>(made.root.release()));
        }
        // Without a usable row layout the light row stays, and a later refresh tries again.
        if (inside && !swap) continue;
        if (!swap) swap = make_light_row(row->get_name());
        swap->set_name(row->get_name());
        swap->set_custom_minimum_size({606, BATCH_ROW_HEIGHT});
        swap->set_size({606, BATCH_ROW_HEIGHT});
        // Set before configure_batch_row runs, since that method reads this mark to decide whether
        // to fill in the widgets.
        swap->set_meta("batch_full_row", inside);
        // Taken from the old row before it is removed; the new row has no data of its own.
        Dict record = row->get_meta("row_data").as_dict();
        Dict person = row->get_meta("preview_person").as_dict();
        // Freed at the end of the frame: the pointer may still hold the old row.
        std::shared_ptr<Node> gone(rows->remove_child(row).release());
        game_.call_deferred([gone] {});
        Control* placed = rows->add_child(std::move(swap));
        // add_child appends at the end, so the new row is moved back to the old one's index. That
        // keeps both the order of the list and this loop's counting right.
        rows->move_child(placed, i);
        configure_batch_row(placed, row_data_of(record), person);
        if (inside) {
            // prepare_buttons_in_tree ran over the dialog when these buttons did not exist yet, so
            // each new full row needs its own pass.
            ui::prepare_buttons_in_tree(placed);
            placed->set_meta("preview_visible", true);
            populate_batch_breakthrough_role_card(placed, person);
        }
    }
    sect::end_roster_calculation(host.roster);
}

// Rebuilds the list from the people ready now, all as light rows, and then lets the row window
// fill in the visible ones. It serves the first opening as well as the refresh after a batch or
// after funds were added. The dropdown is closed first because the button it points to is about to
// be removed with its row.
void BreakthroughScreens::populate_batch_breakthrough_dialog() {
    Control* dialog = batch_dialog();
    if (!dialog) return;
    close_batch_dropdown();
    Host& host = game_.host();
    Control* rows = to_control(dialog->get_node("CharacterScroll/Rows"));
    if (rows)
        while (rows->get_child_count() > 0) rows->remove_child(rows->get_child(0));
    Array ready = people::breakthrough_ready_people(&host.people_host);
    BreakthroughFields& f = breakthrough_fields(host);
    sect::begin_roster_calculation(host.roster);
    for (const Value& v : ready) {
        Dict person = v.as_dict();
        if (!people::is_person_breakthrough_ready(person)) continue;
        int64_t reg = people::person_registry_no(person);
        BatchRowData data =
            make_batch_row_data(person, selection_for(f.batch_selections, reg), &host.people_host);
        // Room enough for any number: "Character_" takes 10 characters, the longest 64-bit value
        // 20 with its sign, and the terminator one. Registry number 7 gives "Character_007".
        char name[32];
        std::snprintf(name, sizeof name, "Character_%03lld", static_cast<long long>(reg));
        if (!rows) continue;
        Control* raw = rows->add_child(make_light_row(name));
        configure_batch_row(raw, data, person);
    }
    sect::end_roster_calculation(host.roster);
    // The summary also sets the list's height from its row count. The scroll offset is clamped
    // after that, because the list may have grown shorter, and the row window and the handle both
    // depend on the clamped offset.
    set_batch_summary(dialog);
    ui::prepare_buttons_in_tree(dialog);
    // Only the rows near the view are built in full, each with the person's card.
    if (auto* scroll = dynamic_cast<ScrollContainer*>(dialog->get_node("CharacterScroll")))
        scroll->set_scroll_vertical(
            std::clamp(scroll->get_scroll_vertical(), 0.0f,
                       batch_max_offset(rows ? rows->get_child_count() : 0, scroll->get_size().y)));
    refresh_batch_row_window();
    place_batch_scroll_handle();
}

// Brings everything that depends on the whole list up to date: title, global grade buttons, funds
// against cost, confirm button, scroll parts and list height. The count is that of the rows in the
// dialog, so they have to be in place before this is called.
void BreakthroughScreens::set_batch_summary(Control* dialog) {
    Host& host = game_.host();
    Control* rows = to_control(dialog->get_node("CharacterScroll/Rows"));
    int count = rows ? rows->get_child_count() : 0;
    int64_t funds = host.roster.state.get_int("funds", 0);
    int64_t total = people::batch_breakthrough_total_cost(&host.people_host);
    set_label(dialog, "SectionTitle/Label", count == 0 ? "当前无可突破角色" : "当前可突破修士列表",
              "#3b2a14", 26);
    for (const char* g : {"GlobalCommonButton", "GlobalSpiritButton", "GlobalImmortalButton"})
        if (auto* b = dynamic_cast<BaseButton*>(dialog->get_node(g))) {
            b->set_disabled(count == 0);
            b->modulate = count == 0 ? Color(0.55f, 0.55f, 0.55f, 1) : Color(1, 1, 1, 1);
        }
    if (auto* summary = dynamic_cast<RichTextLabel*>(dialog->get_node("FundsFrame/FundsSummary"))) {
        std::string a = NumberFormatter::compact(funds), b = NumberFormatter::compact(total);
        int size = 25;
        // Shrinks the font a point at a time from 25 until both amounts fit with 8 points to
        // spare, stopping at 12 even if they still do not.
        while (size > 12 && ui::text_width_for_font(a + "/" + b, size) > summary->get_size().x - 8)
            --size;
        char buf[400];
        // The Part's green and red, darkened just enough to read on the frame's light.
        const Color shown = ui::readable_on(
            Color::from_html(funds >= total ? "#355648" : "#9d4028"), Color::from_html("#f6ecd4"));
        // Holds '#', six hex digits and the terminator. Adding 0.5 rounds each channel: 0.5
        // becomes 128, written as 80.
        char hex[8];
        std::snprintf(hex, sizeof hex, "#%02x%02x%02x", static_cast<int>(shown.r * 255 + 0.5f),
                      static_cast<int>(shown.g * 255 + 0.5f),
                      static_cast<int>(shown.b * 255 + 0.5f));
        std::snprintf(buf, sizeof buf,
                      "[center][font_size=%d][color=%s]%s[/color][color=#2f2115]/%s[/color][/"
                      "font_size][/center]",
                      size, hex, a.c_str(), b.c_str());
        summary->set_text(buf);
    }
    if (auto* confirm = dynamic_cast<BaseButton*>(dialog->get_node("ConfirmButton"))) {
        // Too little money does not switch the button off: the press then leads to the funds
        // supply dialog in confirm_batch_breakthrough.
        bool off = count == 0 || total <= 0;
        confirm->set_disabled(off);
        confirm->modulate = off ? Color::from_html("#777777") : Color(1, 1, 1, 1);
    }
    // The track and handle only with more rows than fit.
    for (const char* s : {"ScrollTrack", "ScrollHandle"})
        if (Control* c = to_control(dialog->get_node(s))) c->set_visible(count > 4);
    if (Control* rows_box = rows) {
        rows_box->set_custom_minimum_size({606, batch_content_height(count)});
    }
}

// Sets the handle to match the scroll offset. It is called after a scroll, a rebuild or a drag,
// and leaves a hidden handle alone.
void BreakthroughScreens::place_batch_scroll_handle() {
    Control* dialog = batch_dialog();
    if (!dialog) return;
    auto* scroll = dynamic_cast<ScrollContainer*>(dialog->get_node("CharacterScroll"));
    Control* track = to_control(dialog->get_node("ScrollTrack"));
    Control* handle = to_control(dialog->get_node("ScrollHandle"));
    if (!scroll || !track || !handle || !handle->is_visible()) return;
    Rect2 t = track->get_rect();
    // Leaves at least 2 points on either side: a handle 30 wide on a track 20 wide is narrowed to
    // 16 and starts 2 points in.
    float width = std::min(handle->get_size().x, t.size.x - 4);
    float top = batch_handle_top(scroll->get_scroll_vertical(), scroll->max_scroll_vertical(),
                                 t.size.y, handle->get_size().y);
    handle->set_rect(Rect2(t.position.x + (t.size.x - width) * 0.5f, t.position.y + top, width,
                           handle->get_size().y));
}

// Scrolls the list from presses and drags on the track or the handle. Heights are measured from
// the track's top: with the track at y 100 and the handle at y 300, a press 10 points into the
// handle counts as 210.
void BreakthroughScreens::on_batch_scroll_input(const InputEvent& event, bool on_handle) {
    Control* dialog = batch_dialog();
    if (!dialog) return;
    auto* scroll = dynamic_cast<ScrollContainer*>(dialog->get_node("CharacterScroll"));
    Control* track = to_control(dialog->get_node("ScrollTrack"));
    Control* handle = to_control(dialog->get_node("ScrollHandle"));
    if (!scroll || !track || !handle) return;
    float max_offset = scroll->max_scroll_vertical();
    float track_h = track->get_size().y, handle_h = handle->get_size().y;
    // The pointer's height from the track's top, whichever of the two took the event.
    float y =
        event.position.y + (on_handle ? handle->get_position().y - track->get_position().y : 0.0f);
    if (event.is_press()) {
        (on_handle ? batch_handle_dragging_ : batch_track_dragging_) = true;
        // A press on the track jumps to that spot at once, while a press on the handle moves
        // nothing until the pointer does.
        if (!on_handle)
            scroll->set_scroll_vertical(batch_track_offset(y, track_h, handle_h, max_offset));
    } else if (event.is_release()) {
        // Both flags are cleared, whichever part receives the release.
        batch_handle_dragging_ = batch_track_dragging_ = false;
    } else if (event.is_motion()) {
        // A handle drag adds the pointer's movement to the current offset, because the handle
        // itself moves under the pointer. A track drag goes by the pointer's place on the track.
        if (batch_handle_dragging_)
            scroll->set_scroll_vertical(batch_handle_drag_offset(
                scroll->get_scroll_vertical(), event.relative.y, max_offset, track_h, handle_h));
        else if (batch_track_dragging_)
            scroll->set_scroll_vertical(batch_track_offset(y, track_h, handle_h, max_offset));
    }
    place_batch_scroll_handle();
}

// Opens the grade dropdown above a row's button; pressing the button whose dropdown is already
// open closes it instead.
void BreakthroughScreens::open_batch_dropdown(int64_t registry_no, Control* grade_button) {
    Control* dialog = batch_dialog();
    if (!dialog || !grade_button) return;
    if (dropdown_registry_ == registry_no) {
        close_batch_dropdown();
        return;
    }
    // Closing first also turns back the triangle of the row that had the dropdown before.
    close_batch_dropdown();
    Control* dd = to_control(dialog->get_node("GradeDropdown"));
    if (!dd) return;
    dropdown_registry_ = registry_no;
    // Despite the name this holds the grade button, weakly, as its row may be swapped out by
    // scrolling.
    dropdown_row_ = grade_button->weak_ref<Control>();
    if (auto* tri = to_control(grade_button->get_node("Triangle"))) tri->set_scale({1, -1});
    Vector2 at = dialog->to_local(grade_button->get_global_position());
    // The dropdown's lower edge ends 4 points above the button: with the button at y 500 and a
    // dropdown 150 high, it starts at 346.
    dd->set_position({at.x, at.y - GRADE_DROPDOWN_GAP - dd->get_size().y});
    // Raised by z index here and made the dialog's last child below, so that the rows do not cover
    // it.
    dd->set_z_index(50);
    dd->show();
    dialog->move_child(dd, dialog->get_child_count() - 1);
}

// Works without a dialog or an open dropdown too: the stored button and registry number are
// cleared in any case, and -1 stands for no open dropdown.
void BreakthroughScreens::close_batch_dropdown() {
    Control* dialog = batch_dialog();
    if (dialog)
        if (Control* dd = to_control(dialog->get_node("GradeDropdown"))) dd->hide();
    if (Control* b = dropdown_row_.get())
        if (auto* tri = to_control(b->get_node("Triangle"))) tri->set_scale({1, 1});
    dropdown_row_ = WeakRef<Control>();
    dropdown_registry_ = -1;
}

void BreakthroughScreens::on_batch_row_grade_requested(int64_t registry_no,
                                                       const std::string& grade_id) {
    // Stored by registry number and not on the row, so the choice outlasts row swaps and rebuilds
    // of the list.
    breakthrough_fields(game_.host()).batch_selections[registry_no] = grade_id;
    refresh_batch_grades(registry_no);
}

void BreakthroughScreens::on_batch_global_grade_requested(const std::string& grade_id) {
    Host& host = game_.host();
    BreakthroughFields& f = breakthrough_fields(host);
    for (const Value& v : people::breakthrough_ready_people(&host.people_host))
        f.batch_selections[people::person_registry_no(v.as_dict())] = grade_id;
    // Here -1 means every row.
    refresh_batch_grades(-1);
}

// Recomputes the rows' data after a grade change, in place and without rebuilding the list. Light
// rows are updated as well, so that they show the new grade and cost when they scroll into view.
// The summary follows because the total depends on the chosen grades.
void BreakthroughScreens::refresh_batch_grades(int64_t registry_no) {
    Control* dialog = batch_dialog();
    if (!dialog) return;
    close_batch_dropdown();
    Host& host = game_.host();
    BreakthroughFields& f = breakthrough_fields(host);
    if (Control* rows = to_control(dialog->get_node("CharacterScroll/Rows"))) {
        for (const auto& child : rows->children()) {
            Control* row = child->as_control();
            if (!row) continue;
            int64_t reg = row->get_meta("registry_no", int64_t{-1}).as_int();
            if (registry_no != -1 && reg != registry_no) continue;
            Dict person = sect::find_person_by_registry(host.roster, reg);
            // Someone who is gone from the roster or no longer ready keeps the row as it was.
            if (person.empty() || !people::is_person_breakthrough_ready(person)) continue;
            configure_batch_row(row,
                                make_batch_row_data(person, selection_for(f.batch_selections, reg),
                                                    &host.people_host),
                                person);
        }
    }
    set_batch_summary(dialog);
}

// Switches all buttons of the dialog off for the length of a batch and later restores what they
// were. The earlier state is noted for each one, so a button that was already disabled does not
// come back enabled, and the references are weak because a button may be gone by then.
void BreakthroughScreens::set_batch_resolving(Control* dialog, bool on) {
    if (on) {
        close_batch_dropdown();
        batch_disabled_before_.clear();
        for (Node* n : dialog->find_children("*"))
            if (auto* b = dynamic_cast<BaseButton*>(n)) {
                batch_disabled_before_.push_back({b->weak_ref<Control>(), b->is_disabled()});
                b->set_disabled(true);
            }
        return;
    }
    for (auto& [weak, was] : batch_disabled_before_)
        if (auto* b = dynamic_cast<BaseButton*>(weak.get())) b->set_disabled(was);
    batch_disabled_before_.clear();
    WeakRef<Control> weak = dialog->weak_ref<Control>();
    // Deferred because refresh_batch_row_window does nothing while "batch_resolving" is set, and
    // finish_batch clears that mark after this call. The comparison skips a dialog that has been
    // closed or replaced by then.
    dialog->call_deferred([this, weak] {
        if (weak.get() && weak.get() == batch_dialog()) refresh_batch_row_window();
    });
}

// Checks that somebody is ready and that the funds cover the total, then draws the results and
// starts the effect; finish_batch applies them when it ends. The "batch_resolving" mark turns away
// a second press in the meantime. The success sound is scheduled at half or more: 3 successes
// among 5 qualify, since 6 >= 5, and 2 do not.
void BreakthroughScreens::confirm_batch_breakthrough() {
    Control* dialog = batch_dialog();
    if (!dialog || dialog->get_meta("batch_resolving", false).as_bool()) return;
    Host& host = game_.host();
    Array ready = people::breakthrough_ready_people(&host.people_host);
    if (ready.empty()) {
        ui::open_notice_dialog(game_.dialogs(), NOBODY_READY_NOTICE);
        return;
    }
    if (host.roster.state.get_int("funds", 0) <
        people::batch_breakthrough_total_cost(&host.people_host)) {
        open_funds_supply_dialog();
        return;
    }
    // finish_batch reads this count to tell whether the success sound has already been started.
    dialog->set_meta("success_audio_started", int64_t{0});
    dialog->set_meta("batch_resolving", true);
    set_batch_resolving(dialog, true);
    auto* confirm = dynamic_cast<BaseButton*>(dialog->get_node("ConfirmButton"));
    if (confirm) ensure_click_effect(confirm);
    // Every roll is drawn now, before anything is applied; a dialog closed meanwhile still
    // has them applied.
    const BatchPlan& plan = draw_pending_batch(host);
    // When at least half are to succeed, the success sound lands with the burst's end.
    if (plan.planned_successes * 2 >= static_cast<int>(plan.people.size()))
        schedule_success_audio(dialog, BATCH_SUCCESS_SOUND_LEAD);
    play_sound("breakthrough_charge");
    WeakRef<Control> weak = dialog->weak_ref<Control>();
    std::vector<TextureRef> frames = click_effect_frames();
    // Without effect frames or a button to play them on, a timer of the effect's full length takes
    // its place, so the batch finishes by the same route and after the same delay.
    if (frames.empty() || !confirm) {
        TimerRef t = create_timer(dialog, CLICK_EFFECT_FRAME_COUNT * CLICK_EFFECT_FRAME_SECONDS);
        t->timeout.connect([this, weak] { finish_batch(weak); });
        timers_.push_back(t);
        return;
    }
    play_click_effect(confirm, true, [this, weak] { finish_batch(weak); });
}

// Applies the drawn batch once the effect has ended. If the dialog has closed, or another has been
// opened since, it returns at once, because the exit handler of the old dialog has dealt with the
// pending batch.
void BreakthroughScreens::finish_batch(WeakRef<Control> weak) {
    Control* dialog = weak.get();
    if (!dialog || dialog != batch_dialog()) return;
    Host& host = game_.host();
    host.people_host.increment_task_metric("batch_breakthrough_uses", 1);
    // A copy taken before settling, so the list of people is still at hand for refreshing their
    // cards afterwards.
    BatchPlan plan = breakthrough_fields(host).batch_plan;
    BatchSummary summary;
    sect::begin_roster_calculation(host.roster);
    bool applied = settle_pending_batch(host, summary, false);
    sect::end_roster_calculation(host.roster);
    if (!applied) return;
    // The metrics counted while the batch was applied held back the task shortcut's refresh.
    if (auto* tasks = host.features.service<registry::TaskShortcutService>())
        tasks->refresh_main_task_shortcut();
    game_.refresh_resource_hud();
    for (const Value& v : plan.people) game_.refresh_role_card(v.as_dict());
    // Looked up again, since the refreshes above may have led to the dialog being closed.
    dialog = weak.get();
    if (dialog) {
        set_batch_resolving(dialog, false);
        // Cleared before the list is rebuilt; with the mark still set the row window would not
        // refresh and the new rows would stay light.
        dialog->set_meta("batch_resolving", false);
        populate_batch_breakthrough_dialog();
    }
    last_batch_summary = summary;
    // The success sound is left out when it already started during the effect; any other sound of
    // the summary is played.
    const bool heard = dialog && dialog->get_meta("success_audio_started", int64_t{0}).as_int() > 0;
    if (!summary.sound.empty() && !(summary.sound == "breakthrough_success" && heard))
        play_sound(summary.sound);
    game_.show_small_tip(summary.tip, summary.tip_color);
}

void BreakthroughScreens::on_batch_dialog_exit() {
    // Closed during the effect: the drawn rolls are applied and saved all the same.
    Host& host = game_.host();
    // An ordinary close has no pending batch and ends here.
    if (!breakthrough_fields(host).batch_pending) return;
    // Copied before settling, as in finish_batch. No buttons or rows are restored here, since the
    // dialog is on its way out.
    BatchPlan plan = breakthrough_fields(host).batch_plan;
    host.people_host.increment_task_metric("batch_breakthrough_uses", 1);
    BatchSummary summary;
    settle_pending_batch(host, summary, true);
    last_batch_summary = summary;
    for (const Value& v : plan.people) game_.refresh_role_card(v.as_dict());
    game_.refresh_resource_hud();
    game_.show_small_tip(summary.tip, summary.tip_color);
}

void BreakthroughScreens::open_funds_supply_dialog() {
    // The funds supply offer belongs to the encounter feature; without it the player is
    // told plainly why nothing happened.
    if (auto* supply = game_.host().features.service<people::FundsSupply>()) {
        supply->open_funds_supply_dialog();
        return;
    }
    close_batch_grade_dropdown();
    ui::open_notice_dialog(game_.dialogs(), shell::authored_text("breakthrough.funds_short"));
}

void BreakthroughScreens::close_batch_grade_dropdown() {
    if (batch_dialog()) close_batch_dropdown();
}

// Brings the open dialogs in line with the new funds. The single breakthrough dialog is refreshed
// if it carries the person its cost was worked out for, and the batch dialog is filled again, with
// the grade choices kept.
void BreakthroughScreens::refresh_after_funds_supply() {
    if (Control* dialog = breakthrough_dialog(); dialog && dialog->has_meta("funds_person"))
        refresh_breakthrough_cost_and_confirm(dialog->get_meta("funds_person").as_dict());
    if (batch_dialog()) populate_batch_breakthrough_dialog();
}

void BreakthroughScreens::refresh_after_breakthrough(const Dict& person, bool /*sync*/) {
    game_.refresh_resource_hud();
    game_.refresh_role_card(person);
}

}  // namespace veltmar::breakthrough
