/*
 * Builds and runs the dialog in which a person's breakthrough grade is chosen and confirmed.
 * Opening closes a dialog already up, checks readiness, builds a tree from the layout scene or a
 * bare frame, and registers it with the dialog stack before filling it. Population then takes one
 * of two paths: a tree with SceneContent gets its existing nodes restyled and filled, one without
 * gets rows built in code. Both paths share state through the dialog's metadata, mainly the
 * selected grade and the person, so a grade must be stored there before costs are refreshed.
 */
#include <algorithm>
#include <cstdio>

#include "breakthrough/breakthrough_screens.h"
#include "core/number_formatter.h"
#include "engine/layout.h"
#include "engine/render/texture.h"
#include "engine/tween.h"
#include "engine/widgets.h"
#include "people/breakthrough_rules.h"
#include "people/cultivation_rules.h"
#include "people/income_rules.h"
#include "people/portrait_rules.h"
#include "shell/game_host.h"
#include "ui/button_feedback.h"
#include "ui/dialog_stack.h"
#include "ui/dialog_template.h"
#include "ui/level_color_rules.h"
#include "ui/modal_backdrop_service.h"
#include "ui/name_edit_dialog.h"
#include "ui/notice_dialog.h"
#include "ui/role_card_rules.h"
#include "ui/role_card_scene.h"
#include "ui/small_widgets.h"
#include "ui/text_styling.h"
#include "ui/ui_effects.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"
#include "ui/window_layout_service.h"

namespace veltmar::breakthrough {

namespace {

// These ids are the shared key for node names, art, colours, rule lookups and the
// selected_grade_id metadata. The array order is also the top-to-bottom order of the rows in the
// built version.
constexpr const char* GRADE_IDS[] = {"common", "spirit", "immortal"};

Color hex(const std::string& t) {
    return Color::from_html(t.c_str());
}

// An id that is neither spirit nor immortal falls through to the common card, as it does in the
// art, rectangle and paper helpers below. A new grade therefore needs a branch in each of them, or
// it would share the common card's node.
const char* grade_node_name(const std::string& id) {
    if (id == "spirit") return "GradeCardSpirit";
    if (id == "immortal") return "GradeCardImmortal";
    return "GradeCardCommon";
}

const char* grade_frame_art(const std::string& id) {
    if (id == "spirit") return "美术素材/UI控件/角色突破/灵品突破框.png";
    if (id == "immortal") return "美术素材/UI控件/角色突破/仙品突破框.png";
    return "美术素材/UI控件/角色突破/凡品突破框.png";
}

// Positions are relative to the GradeCards node. The common card ends at x 193 and the spirit card
// starts at 214, a gap of 21; the spirit card ends at 406 and the immortal one starts at 424, a
// gap of 18.
Rect2 grade_rect(const std::string& id) {
    if (id == "spirit") return Rect2(214, 0, 192, 516);
    if (id == "immortal") return Rect2(424, 1, 193, 516);
    return Rect2(0, 1, 193, 516);
}

// Fill colours of a grade card drawn without its frame art.
const char* grade_paper(const std::string& id) {
    if (id == "spirit") return "#efe3f7";
    if (id == "immortal") return "#fbefd2";
    return "#e5f2e3";
}

// Finds a direct child by name or creates it, which lets the styling and population code run
// repeatedly on one tree without piling up nodes. The rect applies only to a node made here: one
// that is found keeps its place, so callers that need an exact rect set it again. A node of that
// name but another type does not count as found. The parent owns the result, and a null parent
// gives null.
template <class T>
T* ensure(Control* parent, const std::string& name, Rect2 rect) {
    if (!parent) return nullptr;
    if (auto* found = dynamic_cast<T*>(parent->get_node(name))) return found;
    auto made = std::make_unique<T>();
    made->set_name(name);
    made->set_rect(rect);
    return parent->add_child(std::move(made));
}

// Text, colours and alignment are written on each call, while the rect counts only when the label
// is first made, because it goes through ensure. The label ignores the mouse so that a tap on the
// words reaches the control beneath. The result is null only if the parent is null.
Label* put_label(Control* parent, const std::string& name, const std::string& text, Rect2 rect,
                 int size, HAlign align, const char* colour, const char* outline = "#fff8df",
                 int outline_size = 1) {
    Label* l = ensure<Label>(parent, name, rect);
    if (!l) return nullptr;
    l->set_text(text);
    ui::style_scene_label(l, size, hex(colour), hex(outline), outline_size);
    l->horizontal_alignment = align;
    l->vertical_alignment = VAlign::Center;
    l->clip_text = true;
    l->mouse_filter = MouseFilter::Ignore;
    return l;
}

// A panel drawn in code behind art that did not load, so a control never goes blank.
void ensure_fallback_back(Control* owner, const char* fill, const char* border, int radius = 12) {
    if (!owner) return;
    // Art is judged by the texture currently set, so set_art or set_key_art has to run before
    // this. An owner that is neither of the two texture types counts as having no art.
    auto* tb = dynamic_cast<TextureButton*>(owner);
    auto* tr = dynamic_cast<TextureRect*>(owner);
    bool has_art = (tb && tb->texture_normal) || (tr && tr->texture);
    // An art-less texture button would draw the engine's placeholder around the stand-in.
    if (tb) tb->self_modulate.a = has_art ? 1.0f : 0.0f;
    ui::ensure_art_fallback(owner, has_art, hex(fill), hex(border), 3, radius);
}

// Walks the whole subtree below the node and leaves the node itself alone. Buttons keep their own
// mouse filter, but their children are still visited, so a label inside a nested button stops
// taking touches as well.
void pass_touches(Node* node) {
    if (!node) return;
    for (const auto& child : node->children()) {
        if (Control* c = child->as_control(); c && !dynamic_cast<BaseButton*>(c))
            c->mouse_filter = MouseFilter::Ignore;
        pass_touches(child.get());
    }
}

// The portrait image of the top panel; an older layout's plain control is swapped for one in
// the same place.
TextureRect* ensure_portrait(Control* panel) {
    Node* found = panel->get_node("Portrait");
    if (auto* rect = dynamic_cast<TextureRect*>(found)) return rect;
    // Used when the panel has no Portrait node at all; the index of -1 then leaves the new image
    // as the last child.
    Rect2 at(31, 105, 164, 164);
    int index = -1;
    if (Control* old = to_control(found)) {
        // The rect and index are read before remove_child, since the index means something only
        // while the old control is still in the panel.
        at = old->get_rect();
        index = old->get_index();
        panel->remove_child(old);
    }
    auto made = std::make_unique<TextureRect>();
    made->set_name("Portrait");
    made->set_rect(at);
    TextureRect* rect = panel->add_child(std::move(made));
    // Returning to the old index keeps the drawing order among siblings that share a z index.
    if (index >= 0) panel->move_child(rect, index);
    return rect;
}

// The role card background under the portrait (one circle with it) and the dharma badge over
// its left edge, scaled from the role card to the portrait.
void configure_portrait_template(Control* panel, TextureRect* portrait, const Dict& person) {
    if (!panel || !portrait) return;
    auto* back = ensure<TextureRect>(panel, "PortraitBackground", portrait->get_rect());
    // Set on every call, because ensure applies its rect only on creation and the background must
    // go on matching the portrait.
    back->set_rect(portrait->get_rect());
    back->ignore_texture_size = true;
    back->stretch_mode = portrait->stretch_mode;
    back->clip_circle = portrait->clip_circle;
    back->filter = TextureFilter::Linear;
    back->mouse_filter = MouseFilter::Ignore;
    // With equal z indices the order of the children decides what is on top, so the index checks
    // below matter. A background just added at index 7, with the portrait at 3, moves to 3 and
    // pushes the portrait to 4, which draws it over the background.
    back->set_z_index(portrait->get_z_index());
    set_art(back, people::role_template_background_path(person));
    if (back->get_index() > portrait->get_index()) panel->move_child(back, portrait->get_index());
    auto* badge = ensure<TextureRect>(panel, "DharmaTitleBadge", Rect2());
    // One scale per axis turns role card coordinates into portrait coordinates. If the portrait is
    // half as wide as the role card, s.x is 0.5, and the badge's x offset and width are both
    // halved before the portrait's position is added.
    Vector2 s(portrait->get_size().x / ui::ROLE_CARD_SIZE.x,
              portrait->get_size().y / ui::ROLE_CARD_SIZE.y);
    badge->set_rect(
        Rect2(portrait->get_position() + Vector2(ui::DHARMA_TITLE_BADGE_RECT.position.x * s.x,
                                                 ui::DHARMA_TITLE_BADGE_RECT.position.y * s.y),
              Vector2(ui::DHARMA_TITLE_BADGE_RECT.size.x * s.x,
                      ui::DHARMA_TITLE_BADGE_RECT.size.y * s.y)));
    badge->ignore_texture_size = true;
    badge->stretch_mode = StretchMode::KeepAspectCentered;
    badge->filter = TextureFilter::Linear;
    badge->mouse_filter = MouseFilter::Ignore;
    badge->set_z_index(portrait->get_z_index());
    std::string badge_path = people::role_template_dharma_badge_path(person);
    set_art(badge, badge_path);
    // set_art clears the texture when the badge file does not exist, so the badge is hidden
    // instead of leaving an empty rect on show.
    badge->set_visible(badge->texture != nullptr);
    // The badge belongs directly after the portrait. Coming from below, its removal shifts the
    // portrait down by one: with the badge at 2 and the portrait at 5, moving to 5 leaves the
    // portrait at 4 and the badge right behind it. Coming from above, nothing shifts, so the goal
    // is the portrait's index plus one.
    if (badge->get_index() < portrait->get_index())
        panel->move_child(badge, portrait->get_index());
    else if (badge->get_index() > portrait->get_index() + 1)
        panel->move_child(badge, portrait->get_index() + 1);
}

}  // namespace

// Tries the laid-out path first and then the built one, so callers need not know which version is
// open. Gives null when neither holds a confirm button.
BaseButton* confirm_button_of(Control* dialog) {
    if (!dialog) return nullptr;
    if (auto* b =
            dynamic_cast<BaseButton*>(dialog->get_node("SceneContent/ConfirmBreakthroughButton")))
        return b;
    return dynamic_cast<BaseButton*>(dialog->get_node("ContentLayer/ConfirmBreakthroughButton"));
}

// A path with no texture clears the old one instead of leaving stale art. The null texture is also
// the signal that ensure_fallback_back and the glyph and label visibility checks read.
void set_art(TextureButton* button, const std::string& path) {
    if (!button) return;
    if (texture_exists(path))
        button->set_texture_paths(path);
    else
        button->texture_normal = nullptr;
}

void set_art(TextureRect* rect, const std::string& path) {
    if (!rect) return;
    if (texture_exists(path))
        rect->set_texture_path(path);
    else
        rect->set_texture(nullptr);
}

// Takes a texture key rather than a file path and makes no existence check; whatever ui_texture
// returns becomes the rect's texture.
void set_key_art(TextureRect* rect, const std::string& key) {
    if (rect) rect->set_texture(ui::ui_texture(key));
}

BreakthroughScreens::BreakthroughScreens(shell::GameHost& game) : game_(game) {}

// Looked up in the stack on each use, so no pointer is kept that could outlive the dialog. It is
// null while the dialog is not open, which is why the methods below test it first.
Control* BreakthroughScreens::breakthrough_dialog() const {
    return dynamic_cast<Control*>(game_.dialogs().dialog("breakthrough_dialog"));
}

// The kind is recorded in played_sounds before the host is asked to play it, so the list holds
// each request in order.
void BreakthroughScreens::play_sound(const std::string& kind) {
    played_sounds.push_back(kind);
    game_.play_ui_sound(kind);
}

// ---------------------------------------------------------------- opening

void BreakthroughScreens::open_breakthrough_dialog(const Dict& person) {
    ui::DialogStack& stack = game_.dialogs();
    // Closing comes before the readiness check, so a person who is not ready ends up with the
    // notice alone and no earlier dialog behind it.
    if (Control* open = breakthrough_dialog()) stack.close_dialog_node(open);
    if (!people::is_person_breakthrough_ready(person)) {
        ui::open_notice_dialog(stack, NOT_READY_NOTICE);
        return;
    }
    bool from_layout = false;
    std::unique_ptr<Control> made = build_dialog_from_layout(from_layout);
    // A new dialog starts on the spirit grade. The "common" default used where this value is read
    // applies only if the metadata is absent.
    made->set_meta("selected_grade_id", std::string("spirit"));
    // select_grade takes the person from here, because it receives nothing but a grade id.
    made->set_meta("person", person);
    // Styled first, so the confirm's burst exists when the scroll frame measures the content
    // and is left out of it.
    ui::fit_long_dialog_to_screen(stack.layout_service(), made.get(),
                                  from_layout ? breakthrough_dialog_template_config() : Dict{});
    // Ownership passes to the stack here, so only the returned pointer is used from now on.
    Control* dialog = stack.open_dialog("breakthrough_dialog", std::move(made));
    if (!dialog) return;
    dialog->tree_exiting.connect([this] { on_breakthrough_dialog_exit(); });
    // Must follow open_dialog: population finds the dialog through the stack and would return
    // without doing anything if it were not registered yet.
    populate_breakthrough_dialog(person);
}

std::unique_ptr<Control> BreakthroughScreens::build_dialog_from_layout(bool& from_layout) {
    from_layout = false;
    std::unique_ptr<Control> dialog;
    // The scene is accepted only if it loaded, has a root and that root is a control; this test is
    // what makes the static_cast below valid. If any part fails, the dialog stays null and the
    // bare frame is built instead.
    if (LayoutRef layout = game_.assets().feature_scene(BREAKTHROUGH_DIALOG_SCENE_PATH)) {
        LayoutResult scene = layout->instance();
        if (scene.ok && scene.root && scene.root->as_control()) {
            dialog.reset(static_cast<Control*>(scene.root.release()));
            from_layout = true;
        }
    }
    // This tree has a PopupFrame but no SceneContent, and that absence is what later sends
    // population to populate_built.
    if (!dialog) {
        dialog = std::make_unique<Control>();
        dialog->set_rect(Rect2(0, 0, ui::LONG_DIALOG_BASE_WIDTH, 1080));
        auto frame = std::make_unique<Panel>();
        frame->set_name("PopupFrame");
        frame->set_rect(Rect2(ui::LONG_DIALOG_POPUP_POSITION, ui::LONG_DIALOG_POPUP_SIZE));
        dialog->add_child(std::move(frame));
    }
    dialog->set_name("BreakthroughDialog");
    dialog->mouse_filter = MouseFilter::Ignore;
    // Styling works on the pointer it is given, since the dialog is not in the stack at this point
    // and could not be looked up.
    style_dialog(dialog.get());
    return dialog;
}

// Runs once while the dialog is being built and again on each population of a laid-out one, so
// each step either finds what it made before or overwrites the same properties. For the built
// version it handles the title and close button and then stops, as there is no SceneContent.
void BreakthroughScreens::style_dialog(Control* dialog) {
    if (!dialog) return;
    // The scroll frame places the title on its plate and the close button under its roll.
    put_label(dialog, "TitleLabel", DIALOG_TITLE, Rect2(), ui::LONG_DIALOG_TITLE_FONT_SIZE,
              HAlign::Center, "#fff4bd", "#173324", 6);
    auto* close =
        ensure<TextureButton>(dialog, "CloseButton", Rect2({0, 0}, ui::LONG_DIALOG_CLOSE_SIZE));
    if (close) {
        set_art(close, "美术素材/UI控件/关闭按钮.png");
        close->ignore_texture_size = true;
        close->stretch_mode = StretchMode::KeepAspectCentered;
        close->set_z_index(5);
        ensure_fallback_back(close, "#8c4a2f", "#f3d9a4", 33);
        // The glyph is always created but shown only when the close art is missing, so the cross
        // is not drawn twice.
        put_label(close, "Glyph", "×", Rect2(0, 0, close->get_size().x, close->get_size().y), 40,
                  HAlign::Center, "#fff4e0", "#5a2a14", 2)
            ->set_visible(!close->texture_normal);
        // The handler holds a weak reference, so a press that arrives after the dialog is gone
        // does nothing.
        WeakRef<Control> weak = dialog->weak_ref<Control>();
        ui::connect_pressed_once(close, [this, weak] {
            if (Control* d = weak.get()) game_.dialogs().close_dialog_with_effect(d);
        });
    }
    Control* content = to_control(dialog->get_node("SceneContent"));
    if (!content) return;
    for (const char* hidden : {"RoleSlot", "InfoPanel"})
        if (Control* c = to_control(content->get_node(hidden))) c->hide();
    Control* cards = to_control(content->get_node("GradeCards"));
    for (const char* id_c : GRADE_IDS) {
        std::string id = id_c;
        auto* card =
            cards ? dynamic_cast<TextureButton*>(cards->get_node(grade_node_name(id))) : nullptr;
        if (!card) continue;
        card->set_rect(grade_rect(id));
        // Follows set_rect because it depends on the size. Half of 193 by 516 is (96.5, 258),
        // which makes the selection scaling grow and shrink the card about its centre.
        card->set_pivot_offset(card->get_size() * 0.5f);
        set_art(card, grade_frame_art(id));
        card->ignore_texture_size = true;
        card->stretch_mode = StretchMode::KeepAspectCentered;
        ensure_fallback_back(card, grade_paper(id), grade_title_outline_color(id), 16);
        card->set_meta("skip_wuxia_impact", true);
        card->focus_mode = FocusMode::None;
        card->mouse_filter = MouseFilter::Stop;
        pass_touches(card);
        // The glow reaches 14 past each edge, so a 193 by 516 card gets one of 221 by 544. It is a
        // child of the card and therefore moves and scales with it.
        auto* glow =
            ensure<TextureRect>(card, "SelectionGlow",
                                Rect2(-14, -14, card->get_size().x + 28, card->get_size().y + 28));
        if (glow) {
            set_art(glow, "美术素材/UI控件/角色突破/突破选择光效.png");
            glow->ignore_texture_size = true;
            glow->stretch_mode = StretchMode::KeepAspectCentered;
            glow->mouse_filter = MouseFilter::Ignore;
            glow->set_z_index(-1);
            // The name check keeps repeated styling from stacking a second ring on the first,
            // which would make the translucent fill denser.
            if (!glow->texture && !glow->get_node("GlowFallback")) {
                auto ring = std::make_unique<Panel>();
                ring->set_name("GlowFallback");
                ring->set_full_rect();
                ring->mouse_filter = MouseFilter::Ignore;
                ring->add_theme_stylebox_override(
                    "panel",
                    ui::make_style(Color(1.0f, 0.86f, 0.35f, 0.35f), hex("#ffd25a"), 6, 22));
                glow->add_child(std::move(ring));
            }
        }
    }
    if (auto* cost = dynamic_cast<TextureRect*>(content->get_node("CostFrame"))) {
        set_art(cost, "美术素材/UI控件/角色突破/灵石消耗栏.png");
        cost->ignore_texture_size = true;
        cost->stretch_mode = StretchMode::KeepAspectCentered;
        ensure_fallback_back(cost, "#f1dfb6", "#8a6a3a", 28);
    }
    if (auto* confirm =
            dynamic_cast<TextureButton*>(content->get_node("ConfirmBreakthroughButton"))) {
        set_art(confirm, "美术素材/UI控件/角色突破/突破按钮.png");
        confirm->ignore_texture_size = true;
        confirm->stretch_mode = StretchMode::KeepAspectCentered;
        ensure_fallback_back(confirm, "#b0402b", "#ffd98a", 30);
        // The burst node is created during styling, ahead of the frame fit, and hidden at once. A
        // later population hides it again.
        if (Control* fx = ensure_click_effect(confirm)) fx->hide();
        if (auto* label = dynamic_cast<Label*>(confirm->get_node("Label"))) {
            // The button art carries the word; without art the label shows it.
            label->set_visible(!confirm->texture_normal);
            label->set_text("突破");
            ui::style_scene_label(label, 34, hex("#fff4bd"), hex("#5a1a0c"), 6);
            label->mouse_filter = MouseFilter::Ignore;
        }
    }
}

// ---------------------------------------------------------------- population

void BreakthroughScreens::populate_breakthrough_dialog(const Dict& person) {
    // Fills whichever version is open and may be called again for the same dialog. In the laid-out
    // version the cards and costs are refreshed first, then the selection is drawn over them.
    Control* dialog = breakthrough_dialog();
    if (!dialog) return;
    if (!dialog->get_node("SceneContent")) {
        populate_built(dialog, person);
        return;
    }
    style_dialog(dialog);
    populate_character_top(dialog, person);
    std::string selected = dialog->get_meta("selected_grade_id", std::string("common")).str();
    // False on the first population, so the selected card appears at its final scale at once. The
    // flag is set at the end, and later populations animate.
    bool animate = dialog->get_meta("breakthrough_selection_ready", false).as_bool();
    for (const char* id : GRADE_IDS) populate_grade_card(person, id);
    refresh_breakthrough_cost_and_confirm(person);
    apply_selection_visuals(dialog, selected, animate);
    dialog->set_meta("breakthrough_selection_ready", true);
}

void BreakthroughScreens::populate_character_top(Control* dialog, const Dict& person) {
    Control* content = to_control(dialog->get_node("SceneContent"));
    if (!content) return;
    Control* panel = to_control(content->get_node("CharacterTopPanel"));
    // Records whether the panel was made in code rather than by the layout. The built panel gets a
    // default name and the step window for experience, and goes without the portrait tap area and
    // the label fitting.
    bool built = false;
    if (!panel) {
        auto made = std::make_unique<Control>("CharacterTopPanel");
        made->set_rect(Rect2(0, 0, content->get_size().x, 306));
        made->mouse_filter = MouseFilter::Ignore;
        panel = content->add_child(std::move(made));
        built = true;
    } else if (panel->get_meta("built_top_panel", false).as_bool()) {
        built = true;
    }
    // Stored on the panel because a second run finds it already there and could not otherwise tell
    // who made it.
    panel->set_meta("built_top_panel", built);
    panel->set_z_index(2);
    auto* top = ensure<TextureRect>(panel, "TopPanel", Rect2(22, 54 - 100 + 100, 624, 248));
    if (top) {
        set_key_art(top, "character_detail_top");
        ensure_fallback_back(top, "#e8d6ae", "#7e6032", 16);
    }
    TextureRect* portrait = ensure_portrait(panel);
    if (portrait) {
        // A missing path and a path whose texture does not exist both lead to the default portrait
        // for the person's gender, with 男 assumed when no gender is recorded.
        std::string path = person.get_string("portrait_card_path");
        if (path.empty() || !texture_exists(path))
            path = people::fallback_portrait_card_path(person.get_string("gender", "男"));
        set_art(portrait, path);
        portrait->ignore_texture_size = true;
        portrait->stretch_mode = StretchMode::KeepAspectCovered;
        portrait->clip_circle = true;
        portrait->mouse_filter = MouseFilter::Ignore;
        // Back to front: the panel art with name and post; the bar back and the realm frame;
        // the portrait, the fill, the realm text and the power; the experience text.
        portrait->set_z_index(2);
        // Called after the stretch mode, circle clip and z index are set on the portrait, because
        // the background copies all three from it.
        configure_portrait_template(panel, portrait, person);
        if (!built) {
            auto* hit = ensure<Button>(panel, "PortraitDetailHit", portrait->get_rect());
            hit->flat = true;
            hit->set_text("");
            hit->focus_mode = FocusMode::None;
            hit->mouse_filter = MouseFilter::Stop;
            hit->set_rect(portrait->get_rect());
            hit->set_z_index(4);
            // Flat and text-less it draws nothing; a see-through hit would take no tap.
            hit->modulate = Color(1, 1, 1, 1);
            // The handler can run long after this call returns, so it captures a copy rather than
            // the reference parameter.
            Dict who = person;
            ui::connect_pressed_once(hit, [this, who] { game_.open_character_dialog(who); });
        }
    }
    std::string name = person.get_string("name", built ? "无名" : "");
    put_label(panel, "NameValue", name, Rect2(235, 88, 190, 48), 30, HAlign::Left, "#2b2114");
    put_label(panel, "PostValue", person.get_string("member_post"), Rect2(235, 142, 128, 36), 22,
              HAlign::Left, "#fff8df", "#3a2a15", 3);
    auto* frame = ensure<TextureRect>(panel, "RealmFrame", Rect2(376, 140, 138, 38));
    if (frame) {
        // Swaps the leading "realm_badge_" for "character_detail_realm_" and keeps the rest, so a
        // key ending in "_3" still ends in "_3". The replacement goes by length alone and relies
        // on the key starting with that prefix.
        set_key_art(frame, ui::realm_badge_texture_key(person).replace(
                               0, std::string("realm_badge_").size(), "character_detail_realm_"));
        ensure_fallback_back(frame, "#6a4a22", "#f3d9a4", 10);
        frame->set_z_index(1);
    }
    // Index 2 swaps to dark words with a light outline; the other badges take light words with a
    // dark outline.
    int badge = ui::realm_badge_index_for_person(person);
    Label* realm =
        put_label(panel, "RealmValue", people::jianghu_detail_realm_rank_text(person),
                  Rect2(380, 142, 130, 34), 21, HAlign::Center, badge == 2 ? "#3b2a14" : "#fff8df",
                  badge == 2 ? "#fff8df" : "#24150c", 3);
    if (realm) realm->set_z_index(2);
    if (Label* power =
            put_label(panel, "PowerValue",
                      NumberFormatter::compact(game_.host().people_host.sect_battle_power(person)),
                      Rect2(499, 153, 103, 44), 30, HAlign::Center, "#fff4bd", "#3a2a15", 3)) {
        power->set_z_index(2);
        // Four figures and 万 (a geared fighter) are wider than the box: shrunk, never cut.
        if (!built) ui::fit_label(power, 30);
    }
    auto* back = ensure<TextureRect>(panel, "CultivationBarBack", Rect2(215, 226, 410, 29));
    if (back) {
        set_key_art(back, "character_detail_exp_bar_back");
        ensure_fallback_back(back, "#3a2a15", "#7e6032", 8);
        back->set_z_index(1);
    }
    StepProgress progress = breakthrough_character_top_progress(person);
    // The fill keeps its full width inside a clipping parent, and only the parent is narrowed. The
    // bar art is therefore cut off at the progress point instead of being squeezed.
    auto* clip = ensure<Control>(panel, "CultivationBarFillClip", Rect2(215, 226, 410, 29));
    if (clip) {
        clip->clip_contents = true;
        clip->mouse_filter = MouseFilter::Ignore;
        clip->set_z_index(2);
        auto* fill = ensure<TextureRect>(clip, "FillTexture", Rect2(0, 0, 410, 29));
        // The full width comes from the fill, not the clip, because an earlier run has already
        // narrowed the clip. At a ratio of 0.5 a 410 wide fill gives 205 every time; measuring the
        // clip would give 205 and then 102.5.
        float full = fill ? fill->get_size().x : clip->get_size().x;
        if (fill) {
            set_key_art(fill, "character_detail_exp_bar");
            ensure_fallback_back(fill, "#5fc46a", "#2f8f4e", 8);
        }
        clip->set_size({full * static_cast<float>(progress.ratio), clip->get_size().y});
    }
    // The laid-out panel shows the totals; the built one the step window.
    std::string exp_text = built ? NumberFormatter::compact(progress.current) + "/" +
                                       NumberFormatter::compact(progress.required)
                                 : NumberFormatter::compact(progress.current_total) + "/" +
                                       NumberFormatter::compact(progress.required_total);
    Label* exp = put_label(panel, "CultivationExpValue", exp_text, Rect2(215, 226, 410, 29), 21,
                           HAlign::Center, "#fff8df", "#3a2a15", 3);
    // Stands above the fill at z 2 and the bar back at z 1, so the numbers stay readable at any
    // progress.
    if (exp) {
        exp->set_z_index(3);
        if (!built) ui::fit_label(exp, 21);
    }
}

void BreakthroughScreens::populate_grade_card(const Dict& person, const std::string& grade_id) {
    // Null in the built version, which has no GradeCards node, and for a card the layout lacks;
    // the grade is then skipped.
    BaseButton* card = breakthrough_grade_button(grade_id);
    if (!card) return;
    card->set_disabled(false);
    card->modulate = Color(1, 1, 1, 1);
    people::BreakthroughPreview preview =
        people::breakthrough_preview(person, grade_id, &game_.host().people_host);
    float w = card->get_size().x;
    Label* title =
        put_label(card, "TitleLabel", grade_card_title(person, grade_id, &game_.host().people_host),
                  Rect2(10, 30, w - 20, 56), 34, HAlign::Center, "#fff4bd",
                  grade_title_outline_color(grade_id), 6);
    if (title) {
        title->set_ellipsis(true);
        // The cream words on the grade's plate, drawn heavy: thin, they blurred into the gold.
        title->add_theme_font_override("font", ui::heavy_font());
        title->show();
    }
    Control* lines = ensure<Control>(card, "StatLines", Rect2(12, 150, w - 24, 186));
    if (lines) {
        lines->mouse_filter = MouseFilter::Ignore;
        lines->show();
        std::vector<std::string> texts =
            grade_card_stat_lines(person, grade_id, &game_.host().people_host);
        float width = lines->get_size().x;
        // Six rows are always kept and those without text are hidden, so a person with fewer lines
        // shows nothing left over from an earlier population.
        for (int i = 0; i < 6; ++i) {
            char nb[24], vb[24];
            std::snprintf(nb, sizeof nb, "Stat%02d", i + 1);
            std::snprintf(vb, sizeof vb, "StatValue%02d", i + 1);
            bool has = i < static_cast<int>(texts.size());
            auto [name, value] =
                has ? split_stat_line(texts[i]) : std::pair<std::string, std::string>{};
            // The first split gives names 58 percent of the width, rounded to a whole pixel: 169
            // wide gives 98.02, so 98. Rows that have text are laid out again below from their
            // measured widths.
            float name_w = static_cast<float>(static_cast<int>(width * 0.58f + 0.5f));
            // Light words over the grade's own dark outline: they read on the card's colour
            // whatever the grade.
            const char* outline = grade_title_outline_color(grade_id);
            Label* n = put_label(lines, nb, name, Rect2(0, 31.0f * i, name_w, 30), 22,
                                 HAlign::Right, "#fff8df", outline, 3);
            Label* v = put_label(lines, vb, value, Rect2(name_w, 31.0f * i, width - name_w, 30), 22,
                                 HAlign::Left, "#c8f0b4", outline, 3);
            if (n) n->set_visible(has);
            if (v) v->set_visible(has);
            if (has && n && v) {
                // One run centred in the width, shrunk until it fits.
                int size = 22;
                while (size > 21 && ui::text_width_for_font(name + value, size) > width - 8) --size;
                // Name and value are separate labels for the sake of their colours, but are placed
                // as one centred run. With a width of 169, a name of 90 and a value of 40, x0 is
                // 19.5; the right-aligned name ends at 109.5, where the left-aligned value begins,
                // leaving 19.5 free on both sides.
                float nw = ui::text_width_for_font(name, size);
                float vw = ui::text_width_for_font(value, size);
                float x0 = (width - nw - vw) * 0.5f;
                n->set_rect(Rect2(0, 31.0f * i, x0 + nw, 30));
                v->set_rect(Rect2(x0 + nw, 31.0f * i, width - x0 - nw, 30));
                n->add_theme_font_size_override("font_size", size);
                v->add_theme_font_size_override("font_size", size);
            }
        }
    }
    put_label(card, "SuccessPrefixLabel", "成功", Rect2(0, 380, w, 36), 26, HAlign::Center,
              "#3b2a14")
        ->show();
    char rate[16];
    // Without a valid preview the grade's own base rate is shown, so the card still carries a
    // percentage.
    std::snprintf(rate, sizeof rate, "%d%%",
                  preview.valid ? preview.success_rate
                                : people::breakthrough_grade_by_id(grade_id).success_rate);
    put_label(card, "SuccessRateLabel", rate, Rect2(0, 418, w, 56), 44, HAlign::Center,
              grade_success_rate_color(grade_id), "#fff8df", 3)
        ->show();
    // Run after the labels and stat lines exist, so that everything on the card other than a
    // button lets the tap through to the card.
    pass_touches(card);
    Dict who = person;
    ui::connect_pressed_once(card, [this, grade_id, who] {
        Control* d = breakthrough_dialog();
        if (!d) return;
        // The grade is stored before the refresh, which reads it back from the metadata to work
        // out the cost.
        d->set_meta("selected_grade_id", grade_id);
        refresh_breakthrough_cost_and_confirm(who);
        apply_selection_visuals(d, grade_id, true);
    });
}

BaseButton* BreakthroughScreens::breakthrough_grade_button(const std::string& grade_id) const {
    Control* dialog = breakthrough_dialog();
    if (!dialog) return nullptr;
    return dynamic_cast<BaseButton*>(
        dialog->get_node(std::string("SceneContent/GradeCards/") + grade_node_name(grade_id)));
}

// Selects a grade from code and from the built version's row buttons. The laid-out version updates
// its cost bar and cards in place, while the built one is rebuilt whole, because the row borders,
// button captions and summary all depend on the choice.
void BreakthroughScreens::select_grade(const std::string& grade_id, bool animate) {
    Control* d = breakthrough_dialog();
    if (!d) return;
    d->set_meta("selected_grade_id", grade_id);
    Dict person = d->get_meta("person").as_dict();
    if (d->get_node("SceneContent")) {
        refresh_breakthrough_cost_and_confirm(person);
        apply_selection_visuals(d, grade_id, animate);
    } else {
        populate_built(d, person);
    }
}

// Brings all the cards to their selected or unselected look, so the previously chosen one needs no
// separate reset. An id that matches no card leaves them all unselected.
void BreakthroughScreens::apply_selection_visuals(Control* dialog, const std::string& selected,
                                                  bool animate) {
    for (const char* id_c : GRADE_IDS) {
        std::string id = id_c;
        BaseButton* card = breakthrough_grade_button(id);
        if (!card) continue;
        bool on = id == selected;
        card->set_disabled(false);
        card->modulate = Color(1, 1, 1, 1);
        card->set_pivot_offset(card->get_size() * 0.5f);
        // The gaps between cards are 18 to 21 wide and the glow already takes 14 of that before
        // scaling, so the chosen card is raised over its neighbours.
        card->set_z_index(on ? 2 : 0);
        auto* glow = dynamic_cast<Control*>(card->get_node("SelectionGlow"));
        if (glow) {
            glow->set_visible(on);
            // Starts transparent when an animation was asked for, so the fade below has something
            // to raise.
            glow->modulate.a = on && animate ? 0.0f : 1.0f;
        }
        Value old = card->get_meta("selection_tween");
        card->remove_meta("selection_tween");
        float target = on ? SELECTED_CARD_SCALE : UNSELECTED_CARD_SCALE;
        // Applies the final look at once, either on request or because effects are switched off.
        // In the second case the glow was just made transparent above, so its alpha has to be put
        // back to 1.
        if (!animate || !ui::ui_effects_enabled()) {
            card->set_scale({target, target});
            if (glow && on) glow->modulate.a = 1.0f;
            continue;
        }
        TweenRef tween = create_tween(card);
        if (!tween) {
            card->set_scale({target, target});
            continue;
        }
        // The chosen card uses a Back curve, which overshoots its scale slightly before settling;
        // the others ease to theirs without overshoot.
        tween->tween_property(card, "scale", Vector2{target, target}, 0.24)
            .set_trans(on ? Transition::Back : Transition::Cubic)
            .set_ease(Ease::Out);
        if (on && glow) {
            // Makes the glow fade run alongside the scaling; without it the fade would wait until
            // the 0.24 seconds were over.
            tween->parallel();
            tween->tween_property(glow, "modulate:a", 1.0f, 0.18)
                .set_trans(Transition::Sine)
                .set_ease(Ease::Out);
        }
        card->set_meta("selection_tween", true);
        WeakRef<Control> weak = card->weak_ref<Control>();
        // The weak reference covers a card that is destroyed before its tween ends.
        tween->finished.connect([weak] {
            if (Control* c = weak.get()) c->remove_meta("selection_tween");
        });
    }
    (void)dialog;
}

// Recomputes everything that depends on the grade and the sect's funds: the cost bar, then the
// confirm button's state. The built version has no CostFrame, so that part is passed over there.
void BreakthroughScreens::refresh_breakthrough_cost_and_confirm(const Dict& person) {
    Control* dialog = breakthrough_dialog();
    if (!dialog) return;
    dialog->set_meta("funds_person", person);
    std::string grade = dialog->get_meta("selected_grade_id", std::string("common")).str();
    people::BreakthroughPreview preview =
        people::breakthrough_preview(person, grade, &game_.host().people_host);
    CostBar bar =
        breakthrough_cost_bar(game_.host().roster.state.get_int("funds", 0), preview.cost);
    if (auto* frame = to_control(dialog->get_node("SceneContent/CostFrame"))) {
        auto* label = ensure<RichTextLabel>(frame, "CostLabel", Rect2({0, 0}, frame->get_size()));
        // The size steps down from 25 until the text leaves 8 free in the frame, but never goes
        // below 12. Plain text is measured because the markup tags added afterwards take no room
        // on screen.
        int size = 25;
        std::string plain = bar.funds_text + "/" + bar.cost_text;
        while (size > 12 && ui::text_width_for_font(plain, size) > frame->get_size().x - 8) --size;
        char buf[512];
        std::snprintf(buf, sizeof buf,
                      "[center][font_size=%d][outline_size=2][outline_color=#fff8df][color=%s]%s[/"
                      "color][color=#1f140d]/%s[/color][/outline_color][/outline_size][/"
                      "font_size][/center]",
                      size, bar.funds_color.c_str(), bar.funds_text.c_str(), bar.cost_text.c_str());
        label->set_text(buf);
        label->mouse_filter = MouseFilter::Ignore;
        // Centres a box 34 high in the frame; a frame 60 high puts it at y 13. Set each time
        // because ensure gives the rect only to a new label.
        label->set_rect(Rect2(0, (frame->get_size().y - 34) * 0.5f, frame->get_size().x, 34));
    }
    BaseButton* confirm = confirm_button_of(dialog);
    if (!confirm) return;
    // Readiness alone decides whether the button is enabled; a shortage of funds does not disable
    // it here.
    bool ready = people::is_person_breakthrough_ready(person);
    confirm->set_disabled(!ready);
    confirm->modulate = ready ? Color(1, 1, 1, 1) : hex("#777777");
    Dict who = person;
    ui::connect_pressed_once(confirm, [this, who] { confirm_breakthrough_with_effect(who); });
}

// ---------------------------------------------------------------- the built version

void BreakthroughScreens::populate_built(Control* dialog, const Dict& person) {
    // The whole layer is dropped and made afresh on each call, which is why the code below adds
    // panels and buttons directly instead of looking for existing ones.
    if (Node* old = dialog->get_node("ContentLayer")) {
        dialog->remove_child(old);
    }
    // Below the title plate, inside the paper's margins; the frame grows to what is built.
    auto layer = std::make_unique<Control>("ContentLayer");
    layer->set_rect(Rect2(24, 176, dialog->get_size().x - 48, 800));
    layer->mouse_filter = MouseFilter::Ignore;
    Control* c = dialog->add_child(std::move(layer));
    float w = c->get_size().x;
    people::PeopleHost* ph = &game_.host().people_host;
    std::string selected = dialog->get_meta("selected_grade_id", std::string("common")).str();
    // Each panel is added to the layer at once, and the returned pointer is a borrowed one used
    // for its labels. Panels ignore the mouse by default.
    auto panel = [&](const char* name, Rect2 r, const char* fill, const char* border) {
        auto p = std::make_unique<Panel>();
        p->set_name(name);
        p->set_rect(r);
        p->mouse_filter = MouseFilter::Ignore;
        p->add_theme_stylebox_override("panel", ui::make_style(hex(fill), hex(border), 2, 10));
        return c->add_child(std::move(p));
    };
    Panel* info = panel("InfoFrame", Rect2(0, 0, w, 150), "#fff8e8", "#7e6032");
    std::string name = person.get_string("name", "角色");
    put_label(info, "Name", name + " · " + person.get_string("member_post"),
              Rect2(16, 8, w - 32, 40), 26, HAlign::Left, "#2b2114");
    Label* now = put_label(info, "Current", "当前：" + people::jianghu_detail_realm_text(person),
                           Rect2(16, 52, w - 32, 40), 22, HAlign::Left, "#2b2114");
    // One is taken off the badge index to get the level colour index; the target label below
    // passes its realm index as it is. The paper colour is passed along because the text has to
    // read against that fill.
    ui::apply_level_text_color_on_fill(now, ui::realm_badge_index_for_person(person) - 1,
                                       hex("#fff8e8"));
    int64_t yearly = people::effective_martial_exp_yearly(person, ph);
    put_label(info, "Income",
              "灵石产出 " + NumberFormatter::compact(game_.monthly_income(person)) +
                  "/月    修行经验 " + NumberFormatter::compact(yearly) + "/年",
              Rect2(16, 96, w - 32, 40), 20, HAlign::Left, "#2b2114");
    panel("PortraitFrame", Rect2(0, 166, 180, 200), "#fff8e8", "#7e6032");
    Panel* target = panel("TargetFrame", Rect2(196, 166, w - 196, 200), "#fff8e8", "#7e6032");
    put_label(target, "TargetTitle", "突破目标", Rect2(14, 8, 200, 34), 22, HAlign::Left,
              "#2b2114");
    int target_step = people::breakthrough_target_step(person);
    Label* tl =
        put_label(target, "TargetRealm", people::jianghu_label_from_small_level(target_step),
                  Rect2(14, 44, 300, 36), 26, HAlign::Left, "#2b2114");
    ui::apply_level_text_color_on_fill(tl, people::cultivation_indices_from_step(target_step).realm,
                                       hex("#fff8e8"));
    Label* hint = put_label(target, "Hint",
                            "满当前关口后由掌门手动定品突破。不同品级消耗灵石不同，提升体魄、攻击、"
                            "守御、身法与寿元；灵根保持不变。",
                            Rect2(14, 84, w - 196 - 28, 110), 18, HAlign::Left, "#2b2114");
    hint->set_wrap(WrapMode::Word);
    // The frames above end at 366, and 16 more gives 382. Each row is 130 high with 12 between, so
    // the rows start at 382, 524 and 666, and y is 808 after the loop.
    float y = 382;
    for (const char* id_c : GRADE_IDS) {
        std::string id = id_c;
        const people::BreakthroughGrade& grade = people::breakthrough_grade_by_id(id);
        people::BreakthroughPreview p = people::breakthrough_preview(person, id, ph);
        bool on = id == selected;
        Panel* row = panel((std::string("GradeRow_") + id).c_str(), Rect2(0, y, w, 130),
                           on ? "#fffdf4" : "#f4e8cc", "#7e6032");
        // Replaces the style the helper just set: the chosen row gets a border 3 wide in its
        // grade's level colour instead of the usual 2.
        if (on)
            row->add_theme_stylebox_override(
                "panel", ui::make_style(hex("#fffdf4"), ui::level_color(grade.level_index), 3, 10));
        Label* gl = put_label(row, "Grade", std::string(grade.name) + "突破", Rect2(16, 8, 200, 36),
                              26, HAlign::Left, "#2b2114");
        ui::apply_level_text_color(gl, grade.level_index);
        put_label(row, "Cost", "消耗 " + NumberFormatter::compact(p.cost) + " 灵石",
                  Rect2(16, 48, 300, 32), 20, HAlign::Left, "#2b2114");
        char gain[160];
        // One stat gain feeds all four attributes; only attack is written in compact form. The
        // casts match the %lld format whatever integer type the preview uses.
        std::snprintf(gain, sizeof gain, "体魄+%lld  攻击+%s  守御+%lld  身法+%lld  寿元+%lld",
                      static_cast<long long>(p.stat_gain),
                      NumberFormatter::compact(p.stat_gain).c_str(),
                      static_cast<long long>(p.stat_gain), static_cast<long long>(p.stat_gain),
                      static_cast<long long>(p.lifespan_gain));
        put_label(row, "Gain", gain, Rect2(16, 84, w - 180, 32), 21, HAlign::Left, "#1d6b39");
        auto button = ui::make_secondary_button(on ? "已选" : "选择", {130, 56});
        button->set_name("SelectButton");
        button->set_position({w - 150, 37});
        button->set_disabled(on);
        Button* b = row->add_child(std::move(button));
        row->mouse_filter = MouseFilter::Pass;
        // The chosen row's button is disabled and gets no handler. The id is captured by copy,
        // since the loop variable is gone by the time of a press.
        if (!on) ui::connect_pressed_once(b, [this, id] { select_grade(id, false); });
        y += 142;
    }
    people::BreakthroughPreview sel = people::breakthrough_preview(person, selected, ph);
    put_label(c, "Summary",
              "所需灵石：" + NumberFormatter::compact(sel.cost) + "    当前灵石：" +
                  NumberFormatter::compact(game_.host().roster.state.get_int("funds", 0)),
              Rect2(0, y + 4, w, 40), 22, HAlign::Center, "#2b2114");
    auto confirm = ui::make_primary_button("突破", {260, 74});
    confirm->set_name("ConfirmBreakthroughButton");
    // Centred across the layer. With y at 808 the button runs from 864 to 938, below the summary
    // line that starts at 812.
    confirm->set_position({(w - 260) * 0.5f, y + 56});
    confirm->set_disabled(!people::is_person_breakthrough_ready(person));
    Button* cb = c->add_child(std::move(confirm));
    Dict who = person;
    ui::connect_pressed_once(cb, [this, who] { confirm_breakthrough_with_effect(who); });
    ui::prepare_buttons_in_tree(c);
    // The frame follows the rows just built.
    ui::fit_long_dialog_to_screen(game_.dialogs().layout_service(), dialog);
}

// Passed to the frame fit only for a dialog that came from the layout; the built one passes an
// empty Dict. The excluded name has to stay equal to the burst node's name, or the burst would
// count towards the measured content.
Dict breakthrough_dialog_template_config() {
    return Dict{{"exclude_nodes", Array{"BreakthroughClickEffect"}},
                {"frame_top", 26.5},
                {"layout_close_button", true}};
}

}  // namespace veltmar::breakthrough
