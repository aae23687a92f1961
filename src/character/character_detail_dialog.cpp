/*
 * Shows one person's details as a scroll with four tabs: attributes, equipment, dharma and
 * experience. open_character_dialog_scene() replaces the dialog already on the stack, takes the
 * layout file's tree or builds one in code, and calls setup() once the dialog is on the stack.
 * setup() styles the frame and then calls refresh(), the redraw path that tab presses and outside
 * callers share. Nodes are found by name and path, so the names in the layout file, build_layout()
 * and the update methods must agree. A redraw starts from the remembered laid-out rectangles and
 * clears old press handlers before connecting new ones, so it can run many times on one tree.
 */
#include "character/character_detail_dialog.h"

#include "auto_xunyuan/auto_xunyuan_journal_service.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "character/character_detail_kit.h"
#include "character/character_detail_rules.h"
#include "core/number_formatter.h"
#include "core/utf8.h"
#include "engine/effects/canvas_effects.h"
#include "engine/layout.h"
#include "engine/line_strip.h"
#include "engine/render/draw_list.h"
#include "facilities/facility_module.h"
#include "people/attribute_rules.h"
#include "people/combat_stats_rules.h"
#include "people/cultivation_rules.h"
#include "people/economy_breakdown_rules.h"
#include "people/equipment_name_catalog.h"
#include "people/equipment_rules.h"
#include "people/income_rules.h"
#include "people/lifespan_rules.h"
#include "people/person_rules.h"
#include "people/personality_rules.h"
#include "people/portrait_rules.h"
#include "people/resource_rules.h"
#include "people/spirit_root_rules.h"
#include "people/stat_row_rules.h"
#include "people/talent_catalog.h"
#include "recruit/expulsion_rules.h"
#include "sect/lifespan_death_rules.h"
#include "shell/game_host.h"
#include "shell/text_catalog.h"
#include "ui/dialog_stack.h"
#include "ui/item_icon_atlas.h"
#include "ui/item_icon_catalog.h"
#include "ui/level_color_rules.h"
#include "ui/node_util.h"
#include "ui/role_card_rules.h"
#include "ui/secondary_popup.h"
#include "ui/small_widgets.h"
#include "ui/text_contrast_rules.h"
#include "ui/text_styling.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"
#include "ui/window_layout_service.h"

namespace veltmar::character {

using namespace detail_kit;

namespace {

// The key this dialog is held under in the dialog stack. Opening first closes whatever stands
// under this key, and character_dialog() looks it up by the same key, so both must keep using this
// one constant.
constexpr const char* FIELD = "character_dialog";
// The recruit feature's expel flow (its limit, confirmation, save and the closing of this
// dialog), opened by id.
constexpr const char* EXPEL_FEATURE_ID = "expel_character";

// The filled area of the radar; a colour fill to the frame, so the scroll's reveal hides it
// below the moving roll like every picture.
class RadarFill : public ColorRect {
    VELTMAR_NODE_CLASS(RadarFill)
    RadarFill() { mouse_filter = MouseFilter::Ignore; }
    // Corner points in this node's own coordinates. update_radar() computes them in the radar
    // panel's space, which matches because the node is placed at (0, 0) with the panel's full
    // size; moving the node would pull the fill away from its border.
    std::vector<Vector2> points;
    // Half transparent, so the hexagon chart stays visible through the filled area.
    Color fill{0.12f, 0.49f, 0.25f, 0.5f};
    // Fewer than three points enclose no area, so a node that has not been given its points yet
    // draws nothing.
    void on_draw(DrawList& list) override {
        if (points.size() >= 3) list.draw_colored_polygon(points, fill);
    }

  protected:
    // Protected, so code outside the class and its descendants cannot copy a fill by accident.
    RadarFill(const RadarFill&) = default;
};

}  // namespace

// ================================================================ the dialog

CharacterDetailDialog::CharacterDetailDialog() {
    // Sets just the name and the size. The child nodes come later, from the layout file or from
    // style_scene(), which takes the absence of CharacterDetailContent as the sign that it has to
    // build them.
    set_name("CharacterDetailDialog");
    set_rect(Rect2({0, 0}, DIALOG_SIZE));
}

// Called on each opening before the layout is instanced, because the opener casts the instanced
// root to this class. The static flag makes the later calls do nothing, so the type is registered
// once.
void CharacterDetailDialog::register_layout_type() {
    static bool done = false;
    if (done) return;
    done = true;
    // The namespace qualifier is required: inside the class the plain name finds this member
    // function, which takes no arguments.
    veltmar::register_layout_type("CharacterDetailDialog",
                                  [] { return std::make_unique<CharacterDetailDialog>(); });
}

// Looks art up by key and keeps the result for the life of the dialog, so repeated redraws do not
// load again. The result can be null. Callers then hand that fact to paper_back(), which puts a
// plain coloured panel in place of the picture, or add a text glyph.
TextureRef CharacterDetailDialog::texture(const std::string& key) {
    auto it = textures_.find(key);
    if (it != textures_.end()) return it->second;
    // The dialog's own table: a key outside it has no art. A miss is remembered too.
    const std::string path = character_detail_texture_path(key);
    TextureRef t = path.empty() ? nullptr : ui::load_ui_image(path);
    textures_.emplace(key, t);
    return t;
}

// An empty Dict before setup() has bound a host, so readers get default values instead of reaching
// through a null pointer.
Dict CharacterDetailDialog::state() const {
    return host_ ? host_->host().roster.state : Dict();
}

void CharacterDetailDialog::on_enter_tree() {
    Control::on_enter_tree();
    // A press on empty paper never reaches the backdrop beneath.
    mouse_filter = MouseFilter::Stop;
    // Turns on the per-frame call that on_process() needs to rotate the dharma light.
    set_process(true);
}

// The close buttons of the dialogs beneath would show through the frame's open sides; they
// come back when this dialog goes. One already hidden stays as it was.
void CharacterDetailDialog::hide_covered_close_buttons() {
    // The covered dialogs are siblings of this one, so this has to run after the stack has taken
    // the dialog in; without a parent there is nothing to search.
    Control* root = parent_of(this);
    if (!root) return;
    std::function<void(Node*)> walk = [&](Node* n) {
        for (const auto& child : n->children()) {
            if (auto* b = dynamic_cast<BaseButton*>(child.get());
                b && b->get_name() == "CloseButton" && b->is_visible_in_tree()) {
                b->hide();
                // Kept weakly, because a dialog beneath may be freed while this one is still open.
                // on_exit_tree() skips the references that have gone.
                covered_close_buttons_.push_back(b->weak_ref<Control>());
            }
            // The search goes on below each node, hidden or not a control, since a close button
            // can sit at any depth of a layout.
            walk(child.get());
        }
    };
    // Siblings at a lower z-index are searched. Those at the same or a higher one are not beneath
    // this dialog, and their close buttons must stay usable.
    for (const auto& child : root->children()) {
        auto* c = child->as_control();
        if (!c || c == this || c->get_z_index() >= get_z_index()) continue;
        walk(c);
    }
}

// Shows just the buttons this dialog hid itself, then empties the list, so leaving the tree a
// second time cannot show a button that its owner has hidden since.
void CharacterDetailDialog::on_exit_tree() {
    for (WeakRef<Control>& w : covered_close_buttons_)
        if (Control* b = w.get()) b->show();
    covered_close_buttons_.clear();
    Control::on_exit_tree();
}

void CharacterDetailDialog::on_process(double delta) {
    if (auto* light = at<Control>(this, "CharacterDetailContent/DharmaPage/DharmaLight");
        light && light->is_visible()) {
        // The pivot is set from the current size on each frame, so the light turns about its own
        // middle even after a layout change. The step is scaled by the frame time to keep the
        // speed independent of the frame rate: at 60 frames a second each frame adds about 0.0042.
        light->set_pivot_offset(light->get_size() * 0.5f);
        light->set_rotation(light->get_rotation() + 0.25f * static_cast<float>(delta));
    }
}

bool CharacterDetailDialog::intercept_pointer(const InputEvent& event) {
    // When the stack says this dialog may not take global input, the event passes on untouched: no
    // scrolling and no closing of tooltips.
    if (host_ && !host_->dialogs().dialog_accepts_global_input(this)) return false;
    // The experience list scrolls by dragging its rows.
    if (auto* scroll = at<Control>(this, "CharacterDetailContent/ExperiencePage/ExperienceScroll");
        scroll && scroll->is_visible_in_tree()) {
        const bool inside = scroll->get_global_rect().has_point(event.global_position);
        if (event.type == InputEventType::Wheel && inside) {
            // A positive wheel step lowers the scroll offset, which moves back towards the first
            // rows. The event is then reported as handled, unlike a press or a drag, which goes on
            // to the control under it.
            set_experience_scroll(experience_scroll_ - event.wheel.y * EXPERIENCE_WHEEL_STEP);
            return true;
        }
        // A drag has to begin inside the list, but it goes on when the pointer leaves it and ends
        // on a release anywhere. The start point is kept as a global y, the same space the later
        // motion events report.
        if (event.is_press() && inside) {
            dragging_ = true;
            drag_y_ = event.global_position.y;
        } else if (event.is_release()) {
            dragging_ = false;
        } else if (event.is_motion() && dragging_) {
            // Moves the list by the whole units travelled since the last motion event. Dragging
            // from 300 down to 310.6 gives 10 and lowers the offset by 10, so the rows follow the
            // finger.
            const float dy = std::trunc(event.global_position.y - drag_y_);
            drag_y_ = event.global_position.y;
            if (dy != 0) set_experience_scroll(experience_scroll_ - dy);
        }
    }
    outside_press(event);
    return false;
}

// A press on the paper itself reaches the dialog, not its children.
bool CharacterDetailDialog::on_gui_input(const InputEvent& event) {
    // The same press may already have passed through intercept_pointer(). That does no harm:
    // hide_tooltips() detaches the tips at once, so a second call of outside_press() finds none
    // and returns early.
    if (!host_ || host_->dialogs().dialog_accepts_global_input(this)) outside_press(event);
    return false;
}

// Closes open tooltips when a press lands on neither the item tooltip nor a control that opens a
// tip. Those controls are left out because they replace or close the tip in their own handlers.
// Wheel, motion and release events are ignored. A new control that opens a tooltip needs its own
// exemption here.
void CharacterDetailDialog::outside_press(const InputEvent& event) {
    if (!(event.type == InputEventType::MouseButton || event.type == InputEventType::Touch) ||
        !event.is_press())
        return;
    Control* talent_tip = at<Control>(this, "TalentTooltip");
    Control* root_tip = at<Control>(this, "SpiritRootTooltip");
    Control* equipment = at<Control>(this, "CharacterDetailContent/BlankPage");
    Control* item_tip = at<Control>(equipment, EQUIPMENT_TOOLTIP_NAME);
    if (!talent_tip && !root_tip && !item_tip) return;
    // Visibility in the tree is part of the test because the four pages lie over one another.
    // Without it a talent button on the hidden attribute page would claim a press made at the same
    // spot of another page.
    auto inside = [&](Control* c) {
        return c && c->is_visible_in_tree() &&
               c->get_global_rect().has_point(event.global_position);
    };
    auto hit = [&](const std::string& path) { return inside(at<Control>(this, path)); };
    // The slots and the item tooltip handle their own presses.
    if (equipment && equipment->is_visible_in_tree()) {
        if (inside(item_tip)) return;
        for (const EquipmentSlotPlace& p : EQUIPMENT_SLOT_PLACES)
            if (inside(at<Control>(equipment, std::string("EquipmentSlot_") + p.kind))) return;
    }
    const std::string page = "CharacterDetailContent/AttributePage/";
    for (int i = 0; i < 4; ++i)
        if (hit(page + "TalentPanel/TalentHit" + std::to_string(i))) return;
    for (int i = 0; i < 3; ++i)
        if (hit(page + "PersonalityPanel/Trait" + std::to_string(i))) return;
    if (hit(page + "SpiritRootHelpHit") || hit(page + "IncomeValueHelpHit") ||
        hit(page + "MonthlyExpValueHelpHit"))
        return;
    hide_tooltips();  // the press still reaches the control under it
}

// ---------------------------------------------------------------- binding and redrawing

void CharacterDetailDialog::setup(shell::GameHost* host, Dict person, const std::string& active_tab,
                                  bool readonly) {
    // The fields are stored before anything is drawn, because the calls below read them:
    // adapt_frame() fits the dialog through host_, ensure_traits() rolls with the host's
    // generator, and apply_readonly() tests readonly_.
    host_ = host;
    person_ = person;
    readonly_ = readonly;
    active_tab_ = character_detail_normalized_tab(active_tab);
    // refresh() refuses to draw a dialog without this mark, so it has to be set before the call at
    // the end of this method.
    set_meta("dialog_kind", std::string("character_detail"));
    set_meta("registry_no", person.get_int("registry_no", -1));
    set_meta("readonly", readonly);
    // Must come before refresh(), which needs the tab row and the attribute page to exist. For a
    // dialog without a layout this call is what builds them.
    style_scene();
    ensure_traits();
    apply_readonly();
    refresh(person_, active_tab_);
}

// Legacy talent names renamed, then four talents with bonuses written into the record: the
// host's roll when one is bound, else the built-in talent.
void CharacterDetailDialog::ensure_traits() {
    // Has to run before the header is drawn: update_talents() reads entries 0 to 3 of the traits
    // without checking how many there are.
    if (person_.empty()) return;
    if (host_) people::apply_legacy_trait_renames(person_);
    std::function<Dict()> roll;
    // The pointer is copied into a local so that the closure holds the host and not the dialog.
    // With no host the function object stays empty, and the built-in talent is used.
    if (shell::GameHost* host = host_)
        roll = [host] { return people::generate_trait_entry(host->host().rng); };
    ensure_character_detail_traits(person_, roll);
}

// Redraws the dialog for a person and a tab, and returns false when the dialog is unmarked or its
// content is not there. In that case the stored person and tab stay as they were; only an open
// root tooltip has been removed. The update steps write texts and positions first, and
// adapt_frame() measures them afterwards.
bool CharacterDetailDialog::refresh(Dict person, const std::string& tab) {
    if (auto* tip = get_node("SpiritRootTooltip")) ui::detach_and_free_deferred(tip);
    if (get_meta("dialog_kind").as_string() != "character_detail") return false;
    if (!get_node("CharacterDetailContent/Tabs") ||
        !get_node("CharacterDetailContent/AttributePage"))
        return false;
    person_ = person;
    active_tab_ = character_detail_normalized_tab(tab);
    ensure_traits();
    // The header also fills the whole attribute page, radar and talents included, whichever tab is
    // active. That is why populate_page() has no update step for tab 0.
    populate_header();
    populate_tabs();
    populate_page();
    // The innate section sits 112 below its laid-out place, under the personality panel.
    for (const char* name : {"InnateTitle", "InnateQuestionButton", "RadarPanel", "TalentPanel"})
        shift(at<Control>(this, std::string("CharacterDetailContent/AttributePage/") + name),
              INNATE_SECTION_SHIFT);
    // Goes before adapt_frame(), as does the shift above, because the frame height is taken from
    // the lowest visible piece and both of these move or add pieces.
    refresh_personality_panel();
    ensure_economy_help_buttons();
    // Level 4 is the full dharma: levels 0 to 3 still have a next stage to compare with, so their
    // rows keep the arrow and the second value.
    layout_dharma_rows(character_detail_dharma_level(person_) >= 4);
    // Measures what the steps above have placed. A step that adds or moves a node belongs before
    // this call, or the frame will be sized for the old content.
    adapt_frame();
    if (auto* exp = at<Control>(this, "CharacterDetailContent/ExperiencePage");
        exp && exp->is_visible()) {
        prepare_experience_scroll();
        // Sets the current offset again, so a redraw on the experience tab keeps the reader's
        // place instead of jumping to the top.
        set_experience_scroll(experience_scroll_);
    }
    // Placed after the header because the button stands right behind the name, whose text and
    // width are known only then.
    refresh_expel_button();
    refresh_rename_button();
    return true;
}

void CharacterDetailDialog::apply_readonly() {
    for (const char* name : {"DismissButton", "EditButton", "NameEditButton", "RenameButton"}) {
        auto* c = at<Control>(this, name);
        // Hides and disables in read-only mode and leaves the buttons alone otherwise. It does not
        // bring back a button hidden earlier, so leaving read-only mode takes more than another
        // call. The button is disabled as well as hidden, so showing it again does not make it
        // work.
        if (!c || !readonly_) continue;
        c->hide();
        if (auto* b = dynamic_cast<BaseButton*>(c)) b->set_disabled(true);
    }
    if (auto* b = at<BaseButton>(this, "CharacterDetailContent/DharmaPage/DharmaCondenseButton")) {
        b->set_visible(!readonly_);
        if (readonly_) b->set_disabled(true);
    }
}

// ---------------------------------------------------------------- frame

void CharacterDetailDialog::style_scene() {
    // Taken before any node is created. It tells a tree that came from a layout from an empty
    // dialog that build_layout() must fill further down.
    const bool has_content = get_node("CharacterDetailContent") != nullptr;
    if (!has_content || get_size().x <= 0) {
        set_size(DIALOG_SIZE);
        set_custom_minimum_size(DIALOG_SIZE);
    }
    // The scroll is either three pieces, which adapt_frame() can stretch to the content, or one
    // fixed picture. The single frame is created when none of the pieces exist, and hidden with
    // its texture dropped when at least one does.
    const bool pieces = get_node("PopupTop") || get_node("PopupMiddle") || get_node("PopupBottom");
    if (!pieces && !get_node("PopupFrame"))
        ensure<TextureRect>(this, "PopupFrame", LEGACY_POPUP_RECT);
    if (auto* frame = at<TextureRect>(this, "PopupFrame")) {
        frame->mouse_filter = MouseFilter::Ignore;
        frame->ignore_texture_size = true;
        frame->stretch_mode = StretchMode::KeepAspectCentered;
        frame->set_z_index(0);
        if (pieces) {
            frame->hide();
            frame->set_texture(nullptr);
        } else {
            frame->set_texture(texture("popup_frame"));
            paper_back(frame, frame->texture != nullptr, "#f3e6c4", "#8a6a3a", 18);
        }
    }
    if (auto* t = at<Control>(this, "TitleFrame")) {
        t->hide();
        t->mouse_filter = MouseFilter::Ignore;
    }
    Label* title = label(this, "TitleLabel", TITLE_LABEL_RECT, 42);
    set_text(title, CHARACTER_DETAIL_TITLE, 42, Color::from_html("#11100d"), LIGHT, 2);
    title->set_z_index(21);
    auto* close = ensure<TextureButton>(this, "CloseButton", CLOSE_BUTTON_RECT, 30);
    // adapt_frame() moves this button below the bottom roll, so it is put back to its laid-out
    // place here, and the distance is measured from the same start again.
    close->set_rect(remembered(close));
    close->texture_normal = close->texture_hover = close->texture_pressed =
        texture_exists(CLOSE_BUTTON_PATH) ? load_texture(CLOSE_BUTTON_PATH) : nullptr;
    close->ignore_texture_size = true;
    close->stretch_mode = StretchMode::KeepAspectCentered;
    close->focus_mode = FocusMode::None;
    close->set_z_index(30);
    // Without art the button gets a coloured plate and a drawn cross. The check for the glyph
    // keeps another styling pass from adding a second one.
    if (!close->texture_normal && !close->get_node("Glyph")) {
        paper_back(close, false, "#7a2d1c", "#f1d89a", 43);
        Label* x = label(close, "Glyph", Rect2({0, 0}, close->get_size()), 44, HAlign::Center,
                         LIGHT, Color::from_html("#3a1a10"), 2);
        x->set_text("×");
    }
    // Old handlers go first. Without this a second styling pass would leave two connections, and
    // one press would ask for closing twice.
    clear_press(close);
    close->pressed.connect([this] { close_requested.emit(); });
    if (!has_content) {
        // Empties an unlaid dialog before the code-built tree goes in. The names compared below
        // are spared: the frame, title and close button were made a few lines up, and the reveal
        // effect is a child this class did not build. queue_free() puts the removal off, so the
        // list being walked does not change under the loop.
        for (const auto& child : children()) {
            const std::string& n = child->get_name();
            if (n != "PopupFrame" && n != "TitleLabel" && n != "CloseButton" &&
                n != "PopupRevealEffect")
                child->queue_free();
        }
        build_layout();
    }
    // Runs for both kinds of tree, so the code-built nodes get the same art and press handlers as
    // those of a layout file.
    prepare_layout();
}

void CharacterDetailDialog::prepare_layout() {
    for (const char* key : {"PopupTop", "PopupMiddle", "PopupBottom"})
        if (auto* piece = at<TextureRect>(this, key)) {
            static const std::map<std::string, std::string> art = {{"PopupTop", "popup_top"},
                                                                   {"PopupMiddle", "popup_middle"},
                                                                   {"PopupBottom", "popup_bottom"}};
            // The middle piece gets no picture of its own, because adapt_frame() fills it with
            // overlapping tiles; a texture here would show stretched behind them.
            piece->set_texture(key == std::string("PopupMiddle") ? nullptr : texture(art.at(key)));
            piece->mouse_filter = MouseFilter::Ignore;
        }
    Control* page = at<Control>(this, "CharacterDetailContent/AttributePage");
    if (auto* q = at<TextureButton>(page, "InnateQuestionButton")) {
        q->texture_normal = q->texture_hover = q->texture_pressed =
            texture("character_detail_question");
        q->ignore_texture_size = true;
        if (!q->texture_normal && !q->get_node("Glyph")) {
            paper_back(q, false, "#8a5a2a", "#fff1c8", 11);
            label(q, "Glyph", Rect2({0, 0}, q->get_size()), 18, HAlign::Center, LIGHT,
                  Color::from_html("#3a1a10"), 1)
                ->set_text("?");
        }
        clear_press(q);
        q->pressed.connect([this] {
            // The markup may use just the four tags that open_black_text_popup() strips before
            // measuring, the colour value included. Another tag or another colour would be counted
            // as words and make the popup too tall.
            std::string body;
            static const std::pair<const char*, const char*> rows[] = {
                {"悟性", "影响修行经验、命中率与破甲率。"},
                {"道心", "影响灵石赚取与减伤率。"},
                {"体魄", "影响生命、抗暴与减伤率。"},
                {"攻击", "影响法宝伤害与破甲率。"},
                {"守御", "影响防御、闪避率与抗暴。"},
                {"身法", "影响暴击率、法宝速度、闪避率与命中率。"}};
            for (const auto& [n, e] : rows)
                body +=
                    std::string("[center][color=#7d3617]") + n + "[/color]：" + e + "[/center]\n";
            open_black_text_popup("六维属性说明", body);
        });
    }
    if (auto* condense =
            at<BaseButton>(this, "CharacterDetailContent/DharmaPage/DharmaCondenseButton")) {
        clear_press(condense);
        condense->pressed.connect([this] { try_condense_dharma(); });
    }
    if (auto* q =
            at<TextureButton>(this, "CharacterDetailContent/DharmaPage/DharmaQuestionButton")) {
        clear_press(q);
        q->pressed.connect([this] {
            open_black_text_popup(
                "法相说明",
                "[center][color=#7d3617]法相[/color]：前三层战斗属性加成为10%、20%、30%。[/"
                "center]\n"
                "[center]先天六维全部达到900后，可凝聚混元道相，上限提高至2000，战斗属性加成为100%"
                "，作用于当前先天与装备合计的战斗数值。[/center]\n"
                "[center]命中率、抗暴、破甲率、减伤率单独换算。[/center]\n"
                "[center]同时提高先天属性上限与抗境界压制能力。[/center]\n");
        });
    }
    if (Control* dharma = at<Control>(this, "CharacterDetailContent/DharmaPage")) {
        for (const auto& [node, key] : {std::pair{"DharmaFigure", "character_detail_dharma_body_1"},
                                        std::pair{"DharmaLight", "character_detail_dharma_light"}})
            if (auto* image = at<TextureRect>(dharma, node)) {
                image->ignore_texture_size = true;
                image->set_texture(texture(key));
            }
        if (auto* light = at<Control>(dharma, "DharmaLight"))
            light->set_pivot_offset(remembered(light).size * 0.5f);
    }
    // A first fit, so the frame has a valid size before any person is drawn. refresh() fits it
    // again once the real content is in place.
    adapt_frame();
}

// The three comparison rows: current value, arrow, next value, shrunk together (to 16 at the
// least) until both fit 206 wide; a full dharma shows only the current values.
void CharacterDetailDialog::layout_dharma_rows(bool maxed) {
    // Lays out each row from left to right: the current value as wide as its text, then the arrow,
    // then the next value up to x 660. It works from the remembered rectangles, since an earlier
    // pass may already have moved the nodes. A row lacking one of its three nodes is skipped.
    Control* page = at<Control>(this, "CharacterDetailContent/DharmaPage");
    if (!page) return;
    for (const char* row : {"Power", "Cap", "Level"}) {
        const std::string p = std::string("Dharma") + row;
        auto* current = at<Label>(page, p + "Current");
        auto* arrow = at<Control>(page, p + "Arrow");
        auto* next = at<Label>(page, p + "Next");
        if (!current || !arrow || !next) continue;
        arrow->set_visible(!maxed);
        next->set_visible(!maxed);
        // Two four-character stage names fit at 22 up to the page's inner edge; never below
        // 21, the smallest that reads at the default window.
        int size = 22;
        // The room both texts need at one font size, plus 44 for what stands between them. Two
        // texts of 88 each at size 22 need 220, which is within 226, so 22 stays. Two of 92 need
        // 228, and the row drops to 21.
        auto wide = [&](int s) {
            return ui::text_width_for_font(current->get_text(), s) +
                   ui::text_width_for_font(next->get_text(), s) + 44;
        };
        while (!maxed && size > 21 && wide(size) > 226) --size;
        for (Label* l : {current, next}) l->add_theme_font_size_override("font_size", size);
        const Rect2 c = remembered(current);
        // With a text 88 wide the label becomes 92. From x 432 the arrow then stands at 432 + 92 +
        // 6 = 530, and with an arrow 24 wide the next value starts at 560 and gets 660 - 560 =
        // 100. A full dharma has nothing to its right, so its value takes a fixed 206.
        const float cw =
            maxed ? 206.0f : std::ceil(ui::text_width_for_font(current->get_text(), size)) + 4;
        current->set_rect(Rect2(c.position, {cw, c.size.y}));
        const Vector2 as = remembered(arrow).size;
        const Vector2 at_arrow(c.position.x + cw + 6, c.position.y + (c.size.y - as.y) / 2);
        arrow->set_rect(Rect2(at_arrow, as));
        if (auto* art = at<Control>(arrow, "ArrowArt")) art->set_rect(Rect2({0, 0}, as));
        const float nx = at_arrow.x + as.x + 6;
        // The width is held to at least 1, so a very long current value cannot give the next label
        // a zero or negative width.
        next->set_rect(Rect2(nx, remembered(next).position.y, std::max(1.0f, 660 - nx),
                             remembered(next).size.y));
    }
}

// Finds the lowest edge, in dialog coordinates, of the visible nodes on the four pages. The page's
// own visibility is not tested, only that of its children. A child hidden by read-only mode, such
// as the condense button, does not count, so the same person can get a shorter frame there.
float CharacterDetailDialog::content_bottom() {
    Control* content = at<Control>(this, "CharacterDetailContent");
    if (!content) return DIALOG_SIZE.y - POPUP_CONTENT_BOTTOM_GAP;
    float bottom = 0;
    std::function<void(Control*)> walk = [&](Control* c) {
        for (const auto& child : c->children()) {
            Control* k = child->as_control();
            if (!k || !k->is_visible()) continue;
            // Left out together with their children: the question buttons are small extras, the
            // radar background is a decoration larger than its panel, and a fallback panel just
            // repeats the size of its parent. Counting them would lengthen the scroll without any
            // content to show.
            const std::string& n = k->get_name();
            if (n == "InnateQuestionButton" || n == "DharmaQuestionButton" || n == "RadarBg" ||
                n == "ArtFallback")
                continue;
            bottom = std::max(bottom, position_in(k, this).y + k->get_size().y);
            walk(k);
        }
    };
    // Every page counts, shown or not, so the frame and its tab row keep one height (and
    // the dialog one scale) whichever tab is open.
    for (int i = 0; i < 4; ++i) {
        auto* page = at<Control>(content, TAB_PAGES[i]);
        if (!page) continue;
        if (auto* scroll = at<Control>(page, "ExperienceScroll")) {
            // The scroll area counts with its laid-out rectangle and its rows are not walked,
            // since a long history would otherwise stretch the dialog. An area at y 160 that is
            // 820 high reaches 980, however many rows it holds.
            Rect2 r = remembered(scroll);
            bottom = std::max(bottom, position_in(page, this).y + r.position.y + r.size.y);
            continue;
        }
        walk(page);
        // The equipment page is built when first shown: until then its stat frame, the
        // page's lowest piece, counts where it will stand.
        if (std::string_view(TAB_PAGES[i]) == "BlankPage" &&
            !at<Control>(page, "EquipmentStatFrame"))
            bottom =
                std::max(bottom, position_in(page, this).y + EQUIPMENT_STAT_FRAME_RECT.position.y +
                                     EQUIPMENT_STAT_FRAME_RECT.size.y);
    }
    return bottom;
}

// Fits the scroll to the content: reads the laid-out places, computes the frame, places the rolls
// and title, tiles the middle, then moves the tabs and close button and sets the dialog's size. It
// is called while styling and on each refresh, so it starts from remembered rectangles and drops
// the old tiles; otherwise shifts and nodes would add up.
void CharacterDetailDialog::adapt_frame() {
    auto* top = at<TextureRect>(this, "PopupTop");
    auto* middle = at<TextureRect>(this, "PopupMiddle");
    auto* bottom = at<TextureRect>(this, "PopupBottom");
    Control* content = at<Control>(this, "CharacterDetailContent");
    if (auto* tabs = at<Control>(content, "Tabs")) {
        Rect2 r = remembered(tabs);
        tabs->set_rect(Rect2(tab_row_x() - (content ? content->get_position().x : 0), r.position.y,
                             tab_row_width(), TAB_BUTTON_SIZE.y));
    }
    // A dialog with the single fixed frame stops here. Its tab row has its x and width set, while
    // its height on the page, its close button and its size stay as laid out.
    if (!top || !middle || !bottom) return;
    // The close button keeps its laid-out distance below the bottom roll: both measured
    // before the first layout moves either.
    const Rect2 laid_bottom = remembered(bottom);
    if (auto* close = at<Control>(this, "CloseButton")) remembered(close);
    // The pieces measure by their art; the middle piece shows none itself, only its tiles.
    auto piece_size = [&](TextureRect* piece, const char* key) {
        if (TextureRef t = texture(key); t && t->width() > 0 && t->height() > 0) return t->size();
        return remembered(piece).size;
    };
    const Vector2 ts = piece_size(top, "popup_top"), bs = piece_size(bottom, "popup_bottom"),
                  ms = piece_size(middle, "popup_middle");
    // The content's own offset is passed in because the tab row is a child of the content, while
    // the measured bottom is in dialog coordinates.
    const FrameLayout f = character_detail_frame_layout(ts.y, bs.y, ms.y, content_bottom(),
                                                        content ? content->get_position().y : 0);
    top->set_rect(Rect2((DIALOG_SIZE.x - ts.x) / 2, POPUP_TOP_Y, ts.x, ts.y));
    top->stretch_mode = StretchMode::KeepAspectCentered;
    // The title plate sits centred on the top roll, above it.
    TextureRef title_art = texture("popup_title");
    const Vector2 title_size =
        title_art && title_art->width() > 0 ? title_art->size() : Vector2(293, 90);
    auto* plate = ensure<TextureRect>(this, "PopupTitle", Rect2());
    plate->mouse_filter = MouseFilter::Ignore;
    plate->ignore_texture_size = true;
    plate->stretch_mode = StretchMode::KeepAspectCentered;
    plate->set_texture(title_art);
    plate->set_rect(Rect2((DIALOG_SIZE.x - title_size.x) / 2,
                          POPUP_TOP_Y + (POPUP_TOP_ROLL_HEIGHT - title_size.y) / 2, title_size.x,
                          title_size.y));
    plate->set_z_index(std::max(top->get_z_index() + 1, 2));
    if (auto* title = at<Label>(this, "TitleLabel")) {
        // A title with this mark has a laid-out place of its own and keeps it. Otherwise it goes
        // onto the plate, 17 in and 259 wide, which centres it on the default plate: 17 + 259 + 17
        // = 293.
        if (title->has_meta("character_detail_position"))
            title->set_rect(remembered(title));
        else
            title->set_rect(Rect2(plate->get_position() + Vector2(17, 10), {259, 66}));
        title->set_z_index(21);
    }
    bottom->set_rect(Rect2((DIALOG_SIZE.x - bs.x) / 2, f.bottom_piece_y, bs.x, bs.y));
    middle->set_rect(Rect2((DIALOG_SIZE.x - ms.x) / 2, f.middle_y, ms.x, f.middle_height));
    // The tiles can reach past the computed height, and clipping cuts the last one off where the
    // bottom roll begins.
    middle->clip_contents = true;
    // The number of tiles depends on the content height, so the old set is removed before the new
    // one is made.
    drop_children(middle, "MiddlePiece");
    if (TextureRef tile = texture("popup_middle")) {
        // Neighbouring tiles overlap so that no seam shows. With a piece 100 high and an overlap
        // of 10 they start at 0, 90 and 180. The floor of 1 keeps the tiles moving down even if
        // the art is no higher than the overlap.
        const float step = std::max(1.0f, ms.y - POPUP_PIECE_OVERLAP);
        for (int k = 1; k <= f.middle_tiles; ++k) {
            auto t = std::make_unique<TextureRect>();
            t->set_name(middle_piece_name(k));
            t->set_texture(tile);
            t->ignore_texture_size = true;
            t->stretch_mode = StretchMode::KeepAspectCentered;
            t->mouse_filter = MouseFilter::Ignore;
            t->set_rect(Rect2(0, (k - 1) * step, ms.x, ms.y));
            middle->add_child(std::move(t));
        }
    }
    for (TextureRect* piece : {top, middle, bottom}) {
        const bool art =
            piece == middle ? texture("popup_middle") != nullptr : piece->texture != nullptr;
        // Without art the rolls are drawn as two wooden rods over a paper sheet.
        if (piece == middle)
            paper_back(piece, art, "#f3e6c4", "#8a6a3a", 0);
        else
            paper_back(piece, art, "#caa46a", "#6b4d2a", 14);
        // The pieces have just been resized, so a fallback panel from an earlier pass has to take
        // the new size as well.
        if (Node* back = piece->get_node("ArtFallback"))
            back->as_control()->set_rect(Rect2({0, 0}, piece->get_size()));
    }
    // Replaces the position given at the top of the method, now that the computed row height is
    // known.
    if (auto* tabs = at<Control>(content, "Tabs"))
        tabs->set_rect(Rect2(tab_row_x() - content->get_position().x, f.tab_row_y, tab_row_width(),
                             TAB_BUTTON_SIZE.y));
    float dialog_bottom = f.bottom_edge;
    if (auto* close = at<Control>(this, "CloseButton")) {
        // Keeps the laid-out gap. If the button's top stood 20 below the lower edge of the bottom
        // roll, it stands 20 below the new edge after the move.
        const Rect2 cr = remembered(close);
        const float y =
            f.bottom_edge + (cr.position.y - (laid_bottom.position.y + laid_bottom.size.y));
        close->set_rect(Rect2(cr.position.x, y, cr.size.x, cr.size.y));
        // The button hangs below the paper, so the dialog is made tall enough to hold it. Fitting
        // to the screen then takes it into account too.
        dialog_bottom = std::max(dialog_bottom, y + cr.size.y);
    }
    const Vector2 size(DIALOG_SIZE.x, std::ceil(dialog_bottom));
    set_size(size);
    set_custom_minimum_size(size);
    if (content) content->set_size(size);
    // Scaled to fit the screen (never above 1) and centred, whenever the frame grows.
    if (host_ && is_inside_tree())
        if (ui::WindowLayoutService* layout = host_->window_layout()) layout->fit_popup(this, 1.0f);
}

void CharacterDetailDialog::populate_tabs() {
    Control* tabs = at<Control>(this, "CharacterDetailContent/Tabs");
    if (!tabs) return;
    const int active = tab_index(active_tab_);
    for (int i = 0; i < 4; ++i) {
        // Existing tabs are reused, so the place, z-index and art are set each time: which tab is
        // active changes between redraws.
        auto* tab = ensure<TextureButton>(tabs, "Tab" + std::to_string(i + 1), tab_button_rect(i));
        tab->show();
        tab->set_rect(tab_button_rect(i));
        tab->set_z_index(tab_button_z(i, active));
        TextureRef art =
            texture(i == active ? "character_detail_tab_active" : "character_detail_tab_inactive");
        tab->texture_normal = tab->texture_hover = tab->texture_pressed = art;
        tab->ignore_texture_size = true;
        tab->stretch_mode = StretchMode::KeepAspectCentered;
        tab->focus_mode = FocusMode::None;
        // The fallback's colours depend on whether the tab is active, so the old panel is removed
        // and a new one made with the present colours.
        if (Node* old = tab->get_node("ArtFallback")) {
            ui::detach_and_free_deferred(old);
        }
        if (!art)
            paper_back(tab, false, i == active ? "#2f5a3e" : "#e8d6a8",
                       i == active ? "#f2d27a" : "#8a6a3a", 10);
        const std::string name = TAB_NAMES[i];
        clear_press(tab);
        // The handler keeps its own copy of the person and tab name, so it does not depend on
        // locals that are gone by the time of a press. The connections are renewed on each
        // refresh, so that copy is the person last shown.
        Dict who = person_;
        tab->pressed.connect([this, who, name] { refresh(who, name); });
        Label* l = label(tab, "Label", Rect2({0, 0}, TAB_BUTTON_SIZE), 24);
        l->set_rect(Rect2({0, 0}, TAB_BUTTON_SIZE));
        l->clip_text = false;
        if (i == active)
            set_text(l, name, 24, Color::from_html("#fff4bd"), Color::from_html("#173324"), 3);
        else
            set_text(l, name, 24, Color::from_html("#1f140d"), Color::from_html("#1f140d"), 0);
    }
    // A layout may carry six tabs, but there are four pages to show, so the two extra buttons are
    // hidden.
    for (const char* extra : {"Tab5", "Tab6"})
        if (auto* c = at<Control>(tabs, extra)) c->hide();
}

void CharacterDetailDialog::populate_page() {
    // A tooltip is tied to a control on the page it was opened from, and that page may be about to
    // disappear.
    hide_tooltips();
    const int active = tab_index(active_tab_);
    // Visibility is settled first, then only the page now shown is updated. The other pages keep
    // their old content until their tab is opened, which goes through refresh() again.
    for (int i = 0; i < 4; ++i)
        if (auto* page = at<Control>(this, std::string("CharacterDetailContent/") + TAB_PAGES[i]))
            page->set_visible(i == active);
    if (active == 1) update_equipment_page();
    if (active == 2) update_dharma_page();
    if (active == 3) update_experience_page();
}

void CharacterDetailDialog::refresh_expel_button() {
    Control* name = at<Control>(this, "CharacterDetailContent/AttributePage/NameValue");
    if (!name) return;
    Control* parent = parent_of(name);
    auto* expel = ensure<TextureButton>(parent, "ExpelButton", Rect2(0, 0, 42, 42), 6);
    expel->set_size({42, 42});
    expel->texture_normal =
        texture_exists(CLOSE_BUTTON_PATH) ? load_texture(CLOSE_BUTTON_PATH) : nullptr;
    expel->ignore_texture_size = true;
    expel->stretch_mode = StretchMode::KeepAspectCentered;
    expel->focus_mode = FocusMode::None;
    expel->tooltip_text = "逐出宗门";
    auto* nl = dynamic_cast<Label*>(name);
    // Measured at 36, the size populate_header() gives the name. If one of the two changes, the
    // button no longer follows the text.
    const float w = nl ? ui::text_width_for_font(nl->get_text(), 36) : 0;
    // The button stands 10 behind the text, or behind the label when the text is wider. For a
    // label at x 236 that is 260 wide, a text of 108 puts it at 354, and a text of 300 at 506.
    expel->set_position(name->get_position() + Vector2(std::min(w, name->get_size().x) + 10,
                                                       (name->get_size().y - 42) / 2));
    // Expulsion belongs to the recruit feature: shown only for a person with a seat there
    // (never the leader), and never read-only.
    const bool seated = host_ && !person_.empty() && host_->feature_opens(EXPEL_FEATURE_ID) &&
                        !recruit::character_slot(host_->host().roster, person_).empty();
    expel->set_visible(!readonly_ && seated);
    clear_press(expel);
    // The handler holds the host and the person's number, not the dialog, because the feature it
    // opens may close this dialog while it is still needed.
    shell::GameHost* host = host_;
    const int64_t registry_no = person_.get_int("registry_no", -1);
    expel->pressed.connect([host, registry_no] {
        if (host) host->open_feature(EXPEL_FEATURE_ID, Dict{{"registry_no", registry_no}});
    });
}

// The layout's rename button: the host's person rename, after which the main screen is
// rebuilt and the detail opens again on the same tab.
void CharacterDetailDialog::refresh_rename_button() {
    // The button comes from the layout file; build_layout() does not create one, so a code-built
    // dialog returns here.
    auto* rename = at<TextureButton>(this, "RenameButton");
    if (!rename) return;
    rename->texture_normal = rename->texture_hover = rename->texture_pressed =
        ui::ui_texture("edit_button");
    rename->ignore_texture_size = true;
    rename->focus_mode = FocusMode::None;
    rename->set_visible(!readonly_ && host_ && !person_.empty());
    clear_press(rename);
    // Held by value, because the dialog is closed and opened anew after a rename and its members
    // would be gone. The new dialog opens without the reveal and is not read-only, which fits,
    // since this button shows just when the dialog can be edited.
    shell::GameHost* host = host_;
    const Dict who = person_;
    const std::string tab = active_tab_;
    rename->pressed.connect([host, who, tab] {
        if (!host) return;
        host->open_person_name_edit(
            who, [host, who, tab] { open_character_dialog_scene(*host, who, tab, false, false); });
    });
}

// ---------------------------------------------------------------- tooltips and help

void CharacterDetailDialog::hide_tooltips() {
    // Each tip leaves the tree at once and is freed later. The next lookup by name therefore finds
    // nothing, and the open methods can create a tip of the same name within the same call.
    for (const char* name : {"TalentTooltip", "SpiritRootTooltip"})
        if (Node* tip = get_node(name)) {
            ui::detach_and_free_deferred(tip);
        }
    if (Node* tip = get_node("CharacterDetailContent/BlankPage/EquipmentTooltip")) {
        ui::detach_and_free_deferred(tip);
    }
}

// An empty text just closes whatever is open. The size takes two steps: the natural text width
// gives the box width, then the wrapped label's height gives the final box. The height of 72 is a
// placeholder until then.
void CharacterDetailDialog::open_talent_tooltip(const std::string& text, Control* anchor) {
    hide_tooltips();
    if (text.empty()) return;
    const float tw = ui::text_width_for_font(text, 23);
    // The width from the text's natural width; the height from the text wrapped in it.
    const float width = talent_tooltip_size(tw, 0, get_size().x).width;
    auto* tip = ensure<Panel>(this, "TalentTooltip", Rect2(0, 0, width, 72), 40);
    // Presses pass through the tip to the controls it covers, so it does not block the talent
    // beneath it.
    tip->mouse_filter = MouseFilter::Ignore;
    tip->add_theme_stylebox_override(
        "panel", ui::make_style(Color(0, 0, 0, 0.88f), Color(1, 1, 1, 0.3f), 1, 10));
    Label* l = label(tip, "Text", Rect2(16, 12, width - 32, 48), 23, HAlign::Center, Color(1, 1, 1),
                     Color::from_html("#111111"), 3);
    l->set_wrap(WrapMode::Word);
    l->clip_text = false;
    l->set_text(text);
    const TooltipBox box = talent_tooltip_size(tw, l->content_height(), get_size().x);
    Rect2 a = anchor ? Rect2(position_in(anchor, this), anchor->get_size()) : Rect2();
    const Vector2 p = talent_tooltip_position(a, anchor != nullptr, box, get_size());
    tip->set_rect(Rect2(p, {box.width, box.height}));
    // The label keeps margins of 16 at the sides and 12 above and below, so twice these amounts
    // come off the box.
    l->set_rect(Rect2(16, 12, box.width - 32, box.height - 24));
}

// The income and root breakdowns: 22 reads at the default window on the dialog's scale.
constexpr int SPIRIT_ROOT_TOOLTIP_FONT = 22;

void CharacterDetailDialog::open_spirit_root_tooltip(const std::string& text, Control* anchor) {
    hide_tooltips();
    if (text.empty()) return;
    float widest = 0;
    int lines = 0;
    size_t start = 0;
    // Measures each line by itself and keeps the widest. The test uses <= so that the part after
    // the last newline counts too: \"a\\nb\" gives two lines, and a text ending in a newline
    // counts one empty line more.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        widest = std::max(widest, ui::text_width_for_font(text.substr(start, end - start),
                                                          SPIRIT_ROOT_TOOLTIP_FONT));
        ++lines;
        start = end + 1;
    }
    const TooltipBox box = spirit_root_tooltip_size(widest, lines, SPIRIT_ROOT_TOOLTIP_FONT + 4);
    Rect2 a = anchor ? Rect2(position_in(anchor, this), anchor->get_size()) : Rect2();
    const Vector2 p = spirit_root_tooltip_position(a, anchor != nullptr, box, get_size());
    // There is no wrapping here, so the box is known before the panel is made, unlike in the
    // talent tooltip.
    auto* tip = ensure<Panel>(this, "SpiritRootTooltip", Rect2(p, {box.width, box.height}), 41);
    tip->mouse_filter = MouseFilter::Ignore;
    tip->add_theme_stylebox_override(
        "panel", ui::make_style(Color(0, 0, 0, 0.9f), Color(1, 1, 1, 0.3f), 1, 10));
    Label* l =
        label(tip, "Text", Rect2(20, 16, box.width - 40, box.height - 32), SPIRIT_ROOT_TOOLTIP_FONT,
              HAlign::Center, Color(1, 1, 1), Color::from_html("#111111"), 2);
    l->add_theme_constant_override("line_spacing", 5);
    l->clip_text = false;
    l->set_text(text);
}

void CharacterDetailDialog::open_black_text_popup(const std::string& title,
                                                  const std::string& body) {
    if (!host_) return;
    hide_tooltips();
    ui::DialogStack& stack = host_->dialogs();
    // Help shares the notice slot, so a notice that is already open is closed before this popup
    // takes its place.
    if (Node* notice = stack.dialog("notice_dialog")) stack.close_dialog_node(notice);
    ui::SecondaryPopup::register_layout_type();
    auto popup = std::make_unique<ui::SecondaryPopup>();
    popup->set_name("CharacterHelpPopup");
    // The stack takes over ownership below, so the plain pointer has to be fetched before the
    // move.
    ui::SecondaryPopup* raw = popup.get();
    // The words without markup, used just for measuring. Tags are cut out and closing newlines
    // dropped, or the popup would be sized for characters that are not shown; the label itself
    // still receives the full body.
    std::string plain = body;
    for (const char* tag : {"[center]", "[/center]", "[color=#7d3617]", "[/color]"})
        for (size_t at = plain.find(tag); at != std::string::npos; at = plain.find(tag))
            plain.erase(at, std::string(tag).size());
    while (!plain.empty() && plain.back() == '\n') plain.pop_back();
    Control* shown = stack.open_dialog("notice_dialog", std::move(popup));
    if (!shown) return;
    // Width 492, size 25 and line spacing 5 must match the settings of the label below, otherwise
    // the measured height belongs to another layout.
    float height = raw->body_text_height(plain, 492, 25, 5);
    raw->configure(title, height);
    raw->center_on(DESIGN_SIZE);
    if (Control* content = raw->content_root()) {
        content->mouse_filter = MouseFilter::Ignore;
        auto* rich = ensure<RichTextLabel>(content, "BodyLabel", Rect2(0, 0, 492, height));
        rich->mouse_filter = MouseFilter::Ignore;
        rich->add_theme_font_size_override("normal_font_size", 25);
        rich->add_theme_color_override("default_color", Color::from_html("#3b2a14"));
        rich->add_theme_constant_override("line_spacing", 5);
        rich->set_text(body);
        // The markup can lay out taller than the plain words measured: the larger wins.
        const float laid = std::ceil(rich->get_content_height()) + 5;
        // Configuring again changes the popup's height, so it has to be centred again as well.
        if (laid > height) {
            height = laid;
            raw->configure(title, height);
            raw->center_on(DESIGN_SIZE);
        }
        rich->set_rect(Rect2(0, 0, 492, height));
    }
    ui::DialogStack* s = &stack;
    // The handlers can run after the popup has gone. The weak reference and the check for pending
    // deletion make a late press do nothing.
    WeakRef<Control> weak = raw->weak_ref<Control>();
    auto dismiss = [s, weak] {
        if (Control* p = weak.get(); p && !p->is_queued_for_deletion())
            s->close_dialog_with_effect(p);
    };
    raw->install_backdrop(DESIGN_SIZE, dismiss);
    // A tap on the paper itself closes it too: the hint says any place.
    raw->gui_input.connect_bound(raw->life_token(), [dismiss](const InputEvent& e) {
        if (ui::DialogStack::is_dismiss_click(e)) dismiss();
    });
}

// ---------------------------------------------------------------- the attribute page

void CharacterDetailDialog::populate_header() {
    Control* page = at<Control>(this, "CharacterDetailContent/AttributePage");
    if (!page) return;
    // Null without a host. The power then shows as 0, while the other figures are asked for
    // without one.
    people::PeopleHost* ph = host_ ? &host_->host().people_host : nullptr;
    std::string name = person_.get_string("name");
    if (name.empty()) name = "无名";
    if (auto* title = at<Label>(this, "TitleLabel")) title->set_text(name);
    if (auto* top = at<TextureRect>(page, "TopPanel")) {
        top->set_texture(texture("character_detail_top"));
        paper_back(top, top->texture != nullptr, "#e9d2a0", "#8a6a3a", 14);
    }
    if (auto* mid = at<TextureRect>(page, "MiddlePanel")) {
        mid->set_texture(texture("character_detail_middle"));
        paper_back(mid, mid->texture != nullptr, "#efdcb0", "#8a6a3a", 12);
    }
    if (auto* portrait = at<TextureRect>(page, "Portrait")) {
        // The portrait and the role background beneath it share one circle on the portrait
        // rectangle under the header panel.
        const Vector2 top_at = at<Control>(page, "TopPanel")
                                   ? remembered(at<Control>(page, "TopPanel")).position
                                   : Vector2(22.9f, 101.672f);
        // Measured from the header panel's laid-out place. The portrait, the background and the
        // badge all take their position from this one rectangle, so they move together.
        const Rect2 circle(top_at + PORTRAIT_TOP_PANEL_OFFSET, PORTRAIT_SIZE);
        // The saved portrait is used if its file exists, otherwise the one for the person's
        // gender. If that file is not there either, the node keeps the picture it already had.
        std::string path = person_.get_string("portrait_card_path");
        if (path.empty() || !texture_exists(path))
            path = people::fallback_portrait_card_path(person_.get_string("gender", "男"));
        if (texture_exists(path)) portrait->set_texture_path(path);
        portrait->ignore_texture_size = true;
        portrait->stretch_mode = StretchMode::KeepAspectCovered;
        portrait->clip_circle = true;
        portrait->set_rect(circle);
        portrait->set_z_index(std::max(portrait->get_z_index(), 2));
        paper_back(portrait, portrait->texture != nullptr, "#c9b48a", "#6b4d2a", 96);
        auto* back = ensure<TextureRect>(page, "RoleBackground01", circle, 1);
        back->ignore_texture_size = true;
        back->stretch_mode = StretchMode::KeepAspectCovered;
        back->clip_circle = true;
        back->mouse_filter = MouseFilter::Ignore;
        back->set_rect(circle);
        const std::string bg = people::role_template_background_path(person_);
        back->set_texture(!bg.empty() && texture_exists(bg)
                              ? load_texture(bg)
                              : texture("character_detail_role_background_01"));
        // The background must be drawn before the portrait. Besides the lower z-index it is moved
        // ahead of it among the children, because a newly made node is added at the end.
        if (back->get_index() > portrait->get_index())
            page->move_child(back, portrait->get_index());
        // The dharma badge stands over the portrait's left edge, laid out in the portrait's
        // own 500-wide space.
        auto* badge = ensure<TextureRect>(page, "DharmaTitleBadge", Rect2(), 4);
        badge->ignore_texture_size = true;
        badge->stretch_mode = StretchMode::KeepAspectCentered;
        badge->mouse_filter = MouseFilter::Ignore;
        // Turns the badge's measures from the 500-wide space into the real size. A portrait 200
        // wide gives 0.4, which puts the badge 22.4 below the top at 40 by 92.8.
        const float k = circle.size.x / 500.0f;
        badge->set_rect(Rect2(circle.position + Vector2(0, 56) * k, Vector2(100, 232) * k));
        const std::string badge_path = people::role_template_dharma_badge_path(person_);
        badge->set_texture(
            !badge_path.empty() && texture_exists(badge_path) ? load_texture(badge_path) : nullptr);
        badge->set_visible(badge->texture != nullptr);
    }
    set_text(at<Label>(page, "NameValue"), name, 36, INK);
    // The panel captions the art would carry, drawn dark on the paper.
    for (int i = 0; i < 8; ++i)
        if (auto* c = at<Label>(page, "Caption" + std::to_string(i)))
            set_text(c, middle_caption(i), 22, CAPTION_INK, LIGHT, 0);
    if (auto* c = at<Label>(page, "InnateTitle/Caption"))
        set_text(c, shell::authored_text("character.innate.title"), 22, INK, LIGHT, 2);
    // The first source that is not empty wins: the affiliation the opener may have set on the
    // dialog, the label of an encounter, the post saved in the record, and last the plain text for
    // a leader or a member.
    std::string post = get_meta("tianji_affiliation").as_string();
    if (post.empty()) post = people::encounter_post_label(person_);
    if (post.empty())
        post = person_.get_string(
            "post", shell::authored_text(person_.get_bool("is_leader") ? "character.post.leader"
                                                                       : "character.post.member"));
    set_text(at<Label>(page, "PostValue"), post, 22, LIGHT, Color::from_html("#2b170f"), 4);
    // The realm badge and its words in the badge's own text style.
    const int badge_index = ui::realm_badge_index_for_person(person_);
    std::string realm = people::jianghu_detail_realm_rank_text(person_);
    if (realm.empty()) realm = person_.get_string("jianghu_level");
    // The badge's words carry the outline the ranking's badges use, so they read on every
    // badge's tone.
    const ui::BadgeTextStyle realm_style = ui::ranking_badge_text_style(badge_index);
    set_text(
        at<Label>(page, "RealmValue"), realm, 22, Color::from_html(realm_style.font_color.c_str()),
        realm_style.outline_color.empty() ? LIGHT
                                          : Color::from_html(realm_style.outline_color.c_str()),
        realm_style.outline_size);
    if (auto* badge = at<TextureRect>(page, "RealmFrame")) {
        badge->set_texture(texture("character_detail_realm_" + std::to_string(badge_index)));
        paper_back(badge, badge->texture != nullptr, "#5b3a1e", "#f1d89a", 10);
    }
    const int64_t power = ph ? ph->sect_battle_power(person_) : 0;
    set_numeric(
        at<Label>(page, "PowerValue"),
        shell::authored_text("character.header.power") + " " + NumberFormatter::compact(power), 29,
        Color::from_html("#14100b"));
    // Cultivation bar: the experience within the current window, full at a gate.
    const people::CultivationProgress progress = people::cultivation_display_progress(person_);
    // Held between 0 and 1, so odd progress figures cannot give the bar a negative width or let it
    // run past its frame.
    const double ratio = std::clamp(progress.ratio, 0.0, 1.0);
    if (auto* back = at<TextureRect>(page, "CultivationBarBack")) {
        back->set_texture(texture("character_detail_exp_bar_back"));
        back->self_modulate = Color(1, 1, 1);
        if (!back->texture)
            std::fprintf(stderr, "角色详情缺少%s素材：%s\n", "经验条底框",
                         character_detail_texture_path("character_detail_exp_bar_back").c_str());
        paper_back(back, back->texture != nullptr, "#3a2a15", "#1b120a", 8);
    }
    if (auto* clip = at<Control>(page, "CultivationBarFillClip")) {
        // The clip is narrowed and the picture inside keeps its full size, so the bar is cut off
        // and not squeezed. At a ratio of 0.25 a clip 410 wide becomes 102.5. The remembered width
        // matters here: starting from the current one, the next refresh would give about 25.6.
        Rect2 r = remembered(clip);
        clip->clip_contents = true;
        clip->set_rect(Rect2(r.position, {r.size.x * static_cast<float>(ratio), r.size.y}));
        if (auto* fill = at<TextureRect>(clip, "FillTexture")) {
            fill->set_texture(texture("character_detail_exp_bar"));
            if (!fill->texture)
                std::fprintf(stderr, "角色详情缺少%s素材：%s\n", "经验条",
                             character_detail_texture_path("character_detail_exp_bar").c_str());
            fill->ignore_texture_size = true;
            fill->set_rect(Rect2({0, 0}, r.size));
            paper_back(fill, fill->texture != nullptr, "#4fae5c", "#2c6a35", 8);
        }
    }
    set_numeric(at<Label>(page, "CultivationExpValue"),
                NumberFormatter::compact(progress.current) + "/" +
                    NumberFormatter::compact(progress.required),
                21, LIGHT, Color::from_html("#3a2a15"), 6);
    set_text(at<Label>(page, "PostMiddleValue"), post, 22, INK);
    set_text(at<Label>(page, "GenderValue"), person_.get_string("gender", "男"), 22, INK);
    set_numeric(at<Label>(page, "AgeValue"),
                NumberFormatter::compact(people::displayed_age(person_)), 22, INK);
    set_numeric(at<Label>(page, "LifespanValue"),
                NumberFormatter::compact(people::effective_lifespan(person_, ph)), 22, INK);
    set_numeric(at<Label>(page, "StipendValue"),
                NumberFormatter::compact(person_.get_int("monthly_stipend", 0)) + "/年", 21, INK);
    // The effective figures, with every bonus the monthly advance pays.
    set_numeric(at<Label>(page, "IncomeValue"),
                NumberFormatter::compact(people::effective_martial_points(person_, ph)) + "/月", 21,
                INK);
    Label* root = at<Label>(page, "RootValue");
    // Kept within 0 to 7, the range the level colours and bonus lines below are asked for, even if
    // the record holds something else.
    const int64_t tier = std::clamp<int64_t>(person_.get_int("mentorship_index", 0), 0, 7);
    // The higher roots take their level colour (the highest a gradient) over a dark outline,
    // which keeps the light colours readable on the paper. A colour dark enough to read on
    // the paper by itself goes without: under the outline it smears into one dark blot.
    if (tier >= 2) {
        // The gradient level is excluded because it has no single colour whose luminance could
        // decide. A plain colour below 0.12 is dark enough to stand on the paper without an
        // outline.
        bool reads_alone = !ui::is_level_rainbow_index(tier) &&
                           ui::relative_luminance(people::level_color(tier)) < 0.12;
        if (reads_alone)
            set_text(root, people::mentorship_display_name(person_), 22, INK);
        else
            set_text(root, people::mentorship_display_name(person_), 22, INK,
                     Color::from_html("#24150c"), 3);
    } else
        set_text(root, people::mentorship_display_name(person_), 21, INK);
    if (root) {
        // The highest root's gradient runs over the label's height: kept 32 high about its
        // laid-out middle, so the glyphs span most of it.
        const Rect2 r = remembered(root);
        // A label 40 high becomes 32 and moves down by 4, so its middle stays where it was. A
        // label already 32 or lower keeps its height.
        const float h = std::min(r.size.y, 32.0f);
        root->set_rect(Rect2(r.position.x, r.position.y + (r.size.y - h) / 2, r.size.x, h));
    }
    // Comes after set_text(), which writes a colour of its own and would otherwise overwrite the
    // level colour.
    if (root && tier >= 2) ui::apply_level_text_color(root, tier, 32);
    set_numeric(at<Label>(page, "MonthlyExpValue"),
                NumberFormatter::compact(people::effective_martial_exp_yearly(person_, ph)) + "/年",
                21, INK);
    if (root) {
        auto* hit = ensure<Button>(page, "SpiritRootHelpHit", Rect2(), 6);
        hit->flat = true;
        hit->focus_mode = FocusMode::None;
        hit->mouse_filter = MouseFilter::Stop;
        // The target reaches 8 beyond the text on each side, so a short name is still easy to hit.
        // It follows the label's new position, which is why it is placed after the height change.
        hit->set_rect(
            Rect2(root->get_position() - Vector2(8, 8), root->get_size() + Vector2(16, 16)));
        hit->set_z_index(std::max(root->get_z_index() + 4, 6));
        clear_press(hit);
        hit->pressed.connect([this, tier] {
            std::string text;
            for (const std::string& line : people::spirit_root_bonus_lines(tier))
                text += (text.empty() ? "" : "\n") + line;
            open_spirit_root_tooltip(
                text, at<Control>(this, "CharacterDetailContent/AttributePage/RootValue"));
        });
    }
    update_radar(at<Control>(page, "RadarPanel"));
    update_talents();
}

// The panel is passed in because the attribute page and the dharma page each have a RadarPanel
// with the same child names.
void CharacterDetailDialog::update_radar(Control* radar) {
    if (!radar) return;
    people::PeopleHost* ph = host_ ? &host_->host().people_host : nullptr;
    auto* chart = at<TextureRect>(radar, "Chart");
    const Rect2 chart_rect =
        chart ? Rect2(chart->get_position(), chart->get_size()) : RADAR_DEFAULT_CHART;
    if (auto* bg = at<TextureRect>(radar, "RadarBg")) {
        bg->set_texture(texture("character_detail_hex_bg"));
        bg->self_modulate = Color(1, 1, 1, 0.46f);
    }
    if (chart) chart->set_texture(texture("character_detail_hex_chart"));
    if (!chart || !chart->texture) {
        // The hexagon grid drawn in code when its art is missing.
        for (int ring = 1; ring <= 3; ++ring) {
            auto* grid = ensure<LineStrip>(radar, "ChartRing" + std::to_string(ring),
                                           Rect2({0, 0}, radar->get_size()));
            grid->mouse_filter = MouseFilter::Ignore;
            grid->points.clear();
            // Seven points for six corners: index 6 wraps round to corner 0 and closes the ring.
            // The rings stand for the values 100, 200 and 300 on the same scale as the person's
            // points.
            for (int i = 0; i <= 6; ++i)
                grid->points.push_back(
                    character_detail_radar_point(chart_rect, i % 6, 100.0 * ring));
            grid->style.width = ring == 3 ? 2.0f : 1.0f;
            grid->style.color = Color::from_html("#8a6a3a");
        }
    }
    std::vector<Vector2> points;
    for (int i = 0; i < 6; ++i) {
        // Reads the base value, so the polygon, the corner marks and the numbers beside them all
        // show the same figure.
        const int64_t v = people::base_attribute_value(person_, RADAR_KEYS[i], ph);
        const Vector2 p = character_detail_radar_point(chart_rect, i, static_cast<double>(v));
        points.push_back(p);
        if (auto* mark = at<TextureRect>(radar, "Point" + std::to_string(i))) {
            mark->set_texture(texture("character_detail_hex_point"));
            Vector2 s = mark->get_size();
            if (s.x <= 0 || s.y <= 0) s = {7, 7};
            // Centred on the corner: a mark of 7 by 7 at (100, 100) starts at (96.5, 96.5).
            mark->set_rect(Rect2(p - s * 0.5f, s));
            mark->set_z_index(3);
            paper_back(mark, mark->texture != nullptr, "#1f7c3f", "#fff8df", 4);
        }
        if (auto* l = at<Label>(radar, RADAR_LABELS[i]))
            // A deeper green than the chart's, on a paper rim over its lines and the page's grain.
            set_text(l, attribute_display_name(RADAR_KEYS[i]) + NumberFormatter::compact(v), 21,
                     radar_value_low(v) ? RED : Color::from_html("#165c30"), LIGHT, 3);
    }
    // The layers go up from the fill at 1 through the border at 2 to the corner marks at 3, so the
    // marks stay on top.
    auto* fill = ensure<RadarFill>(radar, "ValuePolygon", Rect2({0, 0}, radar->get_size()), 1);
    fill->points = points;
    auto* border = ensure<LineStrip>(radar, "ValueBorder", Rect2({0, 0}, radar->get_size()), 2);
    border->mouse_filter = MouseFilter::Ignore;
    border->points = points;
    // Repeats the first corner to close the outline. The loop above has added six points, so there
    // is a first one to repeat.
    border->points.push_back(points.front());
    border->style.width = 2.0f;
    border->style.color = GREEN;
}

void CharacterDetailDialog::update_talents() {
    Control* panel = at<Control>(this, "CharacterDetailContent/AttributePage/TalentPanel");
    if (!panel) return;
    const Array traits = person_.get_array("traits");
    for (int i = 0; i < 4; ++i) {
        const Dict entry = traits.get_dict(i);  // four or more once the talents are ensured
        const int tier = static_cast<int>(std::clamp<int64_t>(entry.get_int("tier", 0), 0, 5));
        // Tiers 0 to 5 become art numbers 2 to 7. Tier 3, for example, takes
        // character_detail_realm_5 and the fallback colour #dccbef. The first two entries of the
        // colour table are empty because no tier reaches them.
        const int k = std::clamp(tier + 2, 2, 7);
        auto* frame = at<TextureRect>(panel, "TalentFrame" + std::to_string(i));
        if (frame) {
            frame->set_texture(texture("character_detail_realm_" + std::to_string(k)));
            static const char* fills[] = {"",        "",        "#e5dcc6", "#cfe6c8",
                                          "#c8dbef", "#dccbef", "#f3d9a4", "#f0b8a8"};
            paper_back(frame, frame->texture != nullptr, fills[k], "#6b4d2a", 10);
        }
        if (auto* l = at<Label>(panel, "TalentLabel" + std::to_string(i))) {
            // The lowest tier has a pale plate, so its name is plain ink; the others use light
            // letters with a dark outline.
            if (k != 2)
                set_text(l, entry.get_string("name", "天赋"), 24, LIGHT,
                         Color::from_html("#3b2412"), 4);
            else
                set_text(l, entry.get_string("name", "天赋"), 24, INK, INK, 0);
        }
        if (frame) {
            // Invisible: a flat button without text draws nothing.
            auto* hit = ensure<Button>(panel, "TalentHit" + std::to_string(i), Rect2(), 8);
            hit->flat = true;
            hit->cursor_shape = CursorShape::PointingHand;
            hit->set_rect(Rect2(frame->get_position(), frame->get_size()));
            hit->focus_mode = FocusMode::None;
            hit->mouse_filter = MouseFilter::Stop;
            clear_press(hit);
            // A deep copy, so the tooltip shows the talent as it was drawn, even if the record is
            // changed before the press.
            const Dict copy = entry.duplicate(true);
            hit->pressed.connect([this, copy, frame] {
                open_talent_tooltip(character_detail_trait_bonus_text(copy), frame);
            });
        }
    }
}

// The income and yearly experience open where their figures come from; a thin underline in
// the value's colour marks them as tappable.
void CharacterDetailDialog::ensure_economy_help_buttons() {
    Control* page = at<Control>(this, "CharacterDetailContent/AttributePage");
    if (!page) return;
    static const std::pair<const char*, const char*> values[] = {{"IncomeValue", "income"},
                                                                 {"MonthlyExpValue", "exp"}};
    for (const auto& [name, kind] : values) {
        auto* value = at<Label>(page, name);
        if (!value) continue;
        const std::string hit_name = std::string(name) + "HelpHit";
        auto* hit = at<Button>(page, hit_name);
        // The handler is connected once, when the button is made, and not on each refresh. That is
        // enough because it reads person_ and the host at the moment of the press and holds
        // nothing that goes stale.
        if (!hit) {
            hit = ensure<Button>(page, hit_name, Rect2());
            hit->flat = true;
            hit->focus_mode = FocusMode::None;
            hit->cursor_shape = CursorShape::PointingHand;
            hit->mouse_filter = MouseFilter::Stop;
            const std::string k = kind;
            const std::string label_path =
                std::string("CharacterDetailContent/AttributePage/") + name;
            hit->pressed.connect([this, k, label_path] {
                people::PeopleHost* ph = host_ ? &host_->host().people_host : nullptr;
                // The breakdown is worked out through the host, so without one a press does
                // nothing.
                if (!ph) return;
                std::string text;
                for (const std::string& line : people::economy_breakdown_lines(ph, person_, k))
                    text += (text.empty() ? "" : "\n") + line;
                open_spirit_root_tooltip(text, at<Control>(this, label_path));
            });
        }
        // Reaches 34 above the value and 6 below it, so the caption over the number can be tapped
        // too. In the code-built layout the value is at 552, which starts the target at 518, just
        // above the caption at 520.
        hit->set_rect(
            Rect2(value->get_position() - Vector2(4, 34), value->get_size() + Vector2(8, 40)));
        hit->set_z_index(std::max(value->get_z_index() + 4, 6));
        auto* line = ensure<ColorRect>(value, "ValueUnderline", Rect2());
        line->mouse_filter = MouseFilter::Ignore;
        line->color = value->get_theme_color("font_color", INK);
        const int font_size = value->get_theme_font_size();
        // The underline is as wide as the text but no wider than the label. It is placed again on
        // each refresh, because the figure and its width change. For a label 40 high at size 21 it
        // lies at (40 + 21) / 2 + 1 = 31.5.
        const float w =
            std::min(ui::text_width_for_font(value->get_text(), font_size), value->get_size().x);
        line->set_rect(
            Rect2((value->get_size().x - w) / 2, (value->get_size().y + font_size) / 2 + 1, w, 1));
    }
}

void CharacterDetailDialog::refresh_personality_panel() {
    Control* page = at<Control>(this, "CharacterDetailContent/AttributePage");
    Control* middle = at<Control>(page, "MiddlePanel");
    if (!page || !middle) return;
    auto* panel = at<TextureRect>(page, "PersonalityPanel");
    if (!panel) {
        // Placed directly under the middle panel. In the code-built layout that is 399 + 212 =
        // 611, and with a height of 106 it ends at 717. The innate title is laid out at 633, which
        // is why refresh() moves that section down.
        const Rect2 m = remembered(middle);
        panel = ensure<TextureRect>(page, "PersonalityPanel",
                                    Rect2(m.position.x, m.position.y + m.size.y, 620, 106));
    }
    panel->set_texture(texture("character_detail_personality"));
    panel->ignore_texture_size = true;
    paper_back(panel, panel->texture != nullptr, "#e6d1a2", "#8a6a3a", 12);
    Label* caption = label(panel, "Title", Rect2(24, 0, 120, 106), 24);
    caption->set_text(shell::authored_text("character.personality.title"));
    // The catalogue assigns the three traits when the saved ones are missing or invalid.
    const Array ids = person_.empty() ? Array() : people::ensure_personality(person_);
    for (int i = 0; i < 3; ++i) {
        // Three plates 124 wide in steps of 148, at x 158, 306 and 454, which leaves 24 between
        // them and ends at 578 on a panel 620 wide.
        auto* b = ensure<TextureButton>(panel, "Trait" + std::to_string(i),
                                        Rect2(158 + 148.0f * i, 39, 124, 38));
        b->texture_normal = b->texture_hover = b->texture_pressed =
            texture("character_detail_realm_3");
        b->ignore_texture_size = true;
        b->focus_mode = FocusMode::None;
        b->cursor_shape = CursorShape::PointingHand;
        paper_back(b, b->texture_normal != nullptr, "#6a4a2a", "#f1d89a", 10);
        // Null when there are fewer than three traits or the id is unknown. The name is then empty
        // and the plate is hidden.
        const people::PersonalityTrait* trait =
            i < static_cast<int>(ids.size()) ? people::personality_trait(ids.get(i).as_string())
                                             : nullptr;
        const std::string name = trait ? trait->name : "";
        const std::string desc = trait ? trait->description : "";
        b->set_visible(!name.empty());
        set_text(label(b, "Caption", Rect2({0, 0}, b->get_size()), 21), name, 21, LIGHT,
                 Color::from_html("#3b2412"), 2);
        clear_press(b);
        b->pressed.connect(
            [this, desc, name, b] { open_talent_tooltip(desc.empty() ? name : desc, b); });
    }
}

// ---------------------------------------------------------------- the code-built layout

void CharacterDetailDialog::build_layout() {
    // Builds the tree used when the dialog comes without a layout. The names are the contract: the
    // update methods look them up by path and skip what they do not find, so a renamed node simply
    // stops being filled. The content and most pages start at (0, 0), so their numbers read as
    // dialog coordinates.
    auto* content = ensure<Control>(this, "CharacterDetailContent", Rect2({0, 0}, DIALOG_SIZE));
    content->mouse_filter = MouseFilter::Ignore;
    auto* page = ensure<Control>(content, "AttributePage", Rect2({0, 0}, DIALOG_SIZE));
    page->mouse_filter = MouseFilter::Ignore;
    ensure<TextureRect>(page, "TopPanel", Rect2(22, 154, 624, 236));
    ensure<TextureRect>(page, "Portrait",
                        Rect2(PORTRAIT_TOP_PANEL_OFFSET + Vector2(22, 154), PORTRAIT_SIZE), 2);
    label(page, "NameValue", Rect2(236, 176, 260, 52), 36, HAlign::Left);
    auto* realm = ensure<TextureRect>(page, "RealmFrame", Rect2(236, 236, 170, 40));
    realm->ignore_texture_size = true;
    label(page, "RealmValue", Rect2(236, 236, 170, 40), 20);
    label(page, "PostValue", Rect2(420, 236, 200, 40), 22);
    label(page, "PowerValue", Rect2(236, 286, 380, 40), 29, HAlign::Left);
    ensure<TextureRect>(page, "CultivationBarBack", Rect2(220, 340, 410, 29));
    // The fill is a child of the clip and has the same size. populate_header() narrows the clip
    // alone, which is what cuts the bar.
    auto* clip = ensure<Control>(page, "CultivationBarFillClip", Rect2(220, 340, 410, 29));
    ensure<TextureRect>(clip, "FillTexture", Rect2(0, 0, 410, 29));
    label(page, "CultivationExpValue", Rect2(220, 336, 410, 36), 20);
    auto* middle = ensure<TextureRect>(page, "MiddlePanel", Rect2(24, 399, 620, 212));
    middle->ignore_texture_size = true;
    static const float row1[] = {171, 320, 446, 552};
    static const float row2[] = {171, 304, 430, 538};
    static const char* names1[] = {"PostMiddleValue", "GenderValue", "AgeValue", "LifespanValue"};
    static const char* names2[] = {"StipendValue", "IncomeValue", "RootValue", "MonthlyExpValue"};
    // Captions are part of the panel's art; drawn here only while the art is missing.
    for (int i = 0; i < 4; ++i) {
        const float x1 = i == 0 ? 44 : row1[i] - 64, x2 = i == 0 ? 44 : row2[i] - 64;
        (void)x1;
        (void)x2;
    }
    for (int i = 0; i < 4; ++i) {
        // The widths follow the column starts but are raised to at least 140 below. The first
        // label of the upper row comes to 320 - 171 - 6 = 143 and the other seven to 140; with
        // columns 150 apart they do not overlap.
        const float w1 = (i < 3 ? row1[i + 1] : 640) - row1[i] - 6;
        const float w2 = (i < 3 ? row2[i + 1] : 640) - row2[i] - 6;
        label(page, "Caption" + std::to_string(i), Rect2(44 + 150.0f * i, 418, 140, 32), 20)
            ->set_text(middle_caption(i));
        label(page, "Caption" + std::to_string(i + 4), Rect2(44 + 150.0f * i, 520, 140, 32), 20)
            ->set_text(middle_caption(i + 4));
        label(page, names1[i], Rect2(44 + 150.0f * i, 450, std::max(w1, 140.0f), 40), 22);
        label(page, names2[i], Rect2(44 + 150.0f * i, 552, std::max(w2, 140.0f), 40), 21);
    }
    auto* innate = ensure<TextureRect>(page, "InnateTitle", Rect2(38, 633, 591, 27));
    innate->ignore_texture_size = true;
    label(innate, "Caption", Rect2(0, 0, 591, 27), 22)
        ->set_text(shell::authored_text("character.innate.title"));
    ensure<TextureButton>(page, "InnateQuestionButton", Rect2(617, 635, 22, 22), 3);
    // Shared by the attribute page and the dharma page, so both panels have the children that
    // update_radar() looks for.
    auto build_radar = [&](Control* parent, Rect2 rect) {
        auto* radar = ensure<Control>(parent, "RadarPanel", rect);
        radar->mouse_filter = MouseFilter::Ignore;
        ensure<TextureRect>(radar, "RadarBg", Rect2(-67, -21, 396, 338))->ignore_texture_size =
            true;
        ensure<TextureRect>(radar, "Chart", RADAR_DEFAULT_CHART)->ignore_texture_size = true;
        for (int i = 0; i < 6; ++i) {
            // The label middles lie at the value 380, outside the outermost drawn ring at 300, so
            // the words stay clear of the grid. Taking off (55, 14) centres a label of 110 by 28
            // on that point.
            const Vector2 rim = character_detail_radar_point(RADAR_DEFAULT_CHART, i, 380);
            label(radar, RADAR_LABELS[i], Rect2(rim - Vector2(55, 14), {110, 28}), 21);
            ensure<TextureRect>(radar, "Point" + std::to_string(i), Rect2(0, 0, 7, 7), 3)
                ->ignore_texture_size = true;
        }
        return radar;
    };
    build_radar(page, Rect2(42, 656, 322, 258));
    auto* talents = ensure<Control>(page, "TalentPanel", Rect2(376, 671, 214, 238));
    talents->mouse_filter = MouseFilter::Ignore;
    static const Vector2 spots[] = {{0, 0}, {58, 58}, {24, 116}, {76, 174}};
    for (int i = 0; i < 4; ++i) {
        ensure<TextureRect>(talents, "TalentFrame" + std::to_string(i), Rect2(spots[i], {174, 47}))
            ->ignore_texture_size = true;
        label(talents, "TalentLabel" + std::to_string(i),
              Rect2(spots[i] + Vector2(12, 3), {150, 40}), 24);
    }
    // The equipment page. It starts empty and hidden, and unlike the other pages it has an origin
    // of its own, so positions inside it count from (42, 154).
    auto* blank = ensure<Control>(content, "BlankPage", Rect2(42, 154, 584, 725));
    blank->hide();
    // The dharma page.
    auto* dharma = ensure<Control>(content, "DharmaPage", Rect2({0, 0}, DIALOG_SIZE));
    dharma->hide();
    dharma->mouse_filter = MouseFilter::Ignore;
    ensure<TextureRect>(dharma, "DharmaBase", Rect2(74, 165, 521.1f, 517.5f))->ignore_texture_size =
        true;
    ensure<TextureRect>(dharma, "DharmaLight", Rect2(-8.351715f, 23, 683.8033f, 670.1f), 1)
        ->ignore_texture_size = true;
    ensure<TextureRect>(dharma, "DharmaFigure", Rect2(203, 226, 261.9f, 339.3f), 2)
        ->ignore_texture_size = true;
    label(dharma, "DharmaStatusLabel", Rect2(228, 528, 212, 43), 25);
    label(dharma, "DharmaInnateTitle", Rect2(40, 692, 311, 21), 20);
    label(dharma, "DharmaRequiredTitle", Rect2(360, 692, 229, 21), 20);
    ensure<TextureButton>(dharma, "DharmaQuestionButton", Rect2(596, 691, 22, 22), 4);
    build_radar(dharma, Rect2(12, 724, 322, 258));
    static const char* rows[] = {"Power", "Cap", "Level"};
    for (int r = 0; r < 3; ++r) {
        // The rows stand at 720, 790 and 860. The last one gets wider fields because it shows
        // stage names and not numbers. layout_dharma_rows() later sets the widths to fit the texts
        // and uses these rectangles as its start.
        const float y = 720 + 70.0f * r;
        const bool lvl = r == 2;
        const std::string p = std::string("Dharma") + rows[r];
        ensure<TextureRect>(dharma, p + "Icon", Rect2(370, y, 53, 53))->ignore_texture_size = true;
        label(dharma, p + "Title", Rect2(432, y - 1, 130, 28), 23, HAlign::Left);
        label(dharma, p + "Current", Rect2(432, y + 30, lvl ? 80.0f : 54.0f, 28), 21, HAlign::Left);
        auto* arrow = label(dharma, p + "Arrow", Rect2(lvl ? 514.0f : 492.0f, y + 33, 24, 22), 21);
        arrow->set_text("→");
        label(dharma, p + "Next", Rect2(lvl ? 544.0f : 522.0f, y + 30, lvl ? 94.0f : 76.0f, 28), 21,
              HAlign::Left);
    }
    auto* req = ensure<RichTextLabel>(dharma, "DharmaRequirementLabel", Rect2(350, 922, 290, 58));
    req->mouse_filter = MouseFilter::Ignore;
    auto* condense =
        ensure<TextureButton>(dharma, "DharmaCondenseButton", Rect2(402, 984, 185, 50));
    condense->ignore_texture_size = true;
    label(condense, "Label", Rect2(0, 0, 185, 50), 25)->set_text("凝聚法相");
    // The experience page.
    auto* exp = ensure<Control>(content, "ExperiencePage", Rect2({0, 0}, DIALOG_SIZE));
    exp->hide();
    exp->mouse_filter = MouseFilter::Ignore;
    // The area takes the pointer itself, while the rows inside ignore it. intercept_pointer() uses
    // its rectangle to decide whether a wheel step or a drag belongs to the list.
    auto* scroll = ensure<Control>(exp, "ExperienceScroll", Rect2(31, 160, 606, 820));
    scroll->mouse_filter = MouseFilter::Stop;
    ensure<Control>(scroll, "ExperienceRows", Rect2(0, 0, 606, 820))->mouse_filter =
        MouseFilter::Ignore;
    // In this layout the frame is a single picture, so adapt_frame() changes the row's x and width
    // and leaves it at y 912. The z-index of 10 puts it above the pages.
    auto* tabs = ensure<Control>(content, "Tabs", Rect2(76, 912, 516, 70), 10);
    tabs->mouse_filter = MouseFilter::Ignore;
}

// ================================================================ opening

CharacterDetailDialog* character_dialog(shell::GameHost& host) {
    // Null when nothing is open under the key, or when what is open there is of another class.
    return dynamic_cast<CharacterDetailDialog*>(host.dialogs().dialog(FIELD));
}

bool refresh_character_detail_tab(shell::GameHost& host, Dict person, const std::string& tab) {
    // Redraws the open dialog in place. False means there was none to redraw or that refresh()
    // refused, so the caller still has to open one.
    CharacterDetailDialog* open = character_dialog(host);
    if (!open || open->get_meta("dialog_kind").as_string() != "character_detail") return false;
    return open->refresh(person, tab);
}

CharacterDetailDialog* open_character_dialog_scene(shell::GameHost& host, Dict person,
                                                   const std::string& active_tab, bool animate_open,
                                                   bool readonly) {
    ui::DialogStack& stack = host.dialogs();
    // Removes the old dialog directly, without a closing effect, so the key is free when the new
    // one is added.
    if (Node* open = stack.dialog(FIELD)) stack.close_dialog_node(open);
    CharacterDetailDialog::register_layout_type();
    std::unique_ptr<CharacterDetailDialog> dialog;
    if (LayoutRef layout = host.assets().feature_scene(CHARACTER_DETAIL_SCENE)) {
        LayoutResult scene = layout->instance();
        if (scene.ok && scene.root)
            if (auto* d = dynamic_cast<CharacterDetailDialog*>(scene.root.get())) {
                // Ownership passes from the base pointer to the typed one, and only after the cast
                // has succeeded. If the root is of another class it stays with the scene result,
                // which frees it, and the dialog is built in code instead.
                scene.root.release();
                dialog.reset(d);
            }
    }
    if (!dialog) {
        std::fprintf(stderr, "无法加载角色详情模板：%s\n", CHARACTER_DETAIL_SCENE);
        dialog = std::make_unique<CharacterDetailDialog>();  // built in code
    }
    dialog->set_name("CharacterDetailDialog");
    dialog->set_meta("dialog_kind", std::string("character_detail"));
    dialog->set_meta("registry_no", person.get_int("registry_no", -1));
    dialog->set_meta("readonly", readonly);
    // The portrait's circle and the level gradients keep their colours while the dialog
    // unrolls and rolls up.
    dialog->set_meta("preserve_shader_colors_on_close", true);
    dialog->set_meta("preserve_shader_colors_during_transition", true);
    // These marks concern the opening and closing effects, so they have to be on the dialog before
    // open_dialog() is called.
    if (!animate_open) dialog->set_meta("suppress_popup_reveal", true);
    CharacterDetailDialog* raw = dialog.get();
    // Centred on the design canvas.
    raw->set_position({(DESIGN_SIZE.x - DIALOG_SIZE.x) / 2, 40});
    // Null tells the caller that the stack did not take the dialog; nothing has been set up in
    // that case.
    if (!stack.open_dialog(FIELD, std::move(dialog))) return nullptr;
    raw->hide_covered_close_buttons();
    // Comes after the dialog has joined the stack, because adapt_frame() fits it to the screen
    // only while it is inside the tree.
    raw->setup(&host, person, active_tab, readonly);
    // Without the layout service nothing has centred the dialog yet, and its height is known only
    // now. A dialog taller than the canvas starts at y 0, so its top stays visible.
    if (!host.window_layout())
        raw->set_position({(DESIGN_SIZE.x - raw->get_size().x) / 2,
                           std::max(0.0f, (DESIGN_SIZE.y - raw->get_size().y) / 2)});
    ui::DialogStack* s = &stack;
    // The signal belongs to the dialog itself, so the plain pointer is valid whenever the handler
    // runs.
    raw->close_requested.connect([s, raw] { s->close_dialog_with_effect(raw); });
    return raw;
}

}  // namespace veltmar::character
