/*
 * Builds the popup's pages, a choice page or a result page, on a frame made of top, middle and
 * bottom pictures. Each setup call stops the running reveal, stores its person and template, reads
 * places and sizes from the scene's per-rarity templates into one layout record, plans the height
 * from measured text, rebuilds the frame, fills the content layer and starts the new reveal. The
 * rarity chosen during setup steers the later lookups of layout, pictures and safe areas, so it
 * has to be set before any of them. Fitting to the screen comes after the frame has its size.
 */
#include "xunyuan_popup/xunyuan_template_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/containers.h"
#include "engine/effects/canvas_effects.h"
#include "engine/layout.h"
#include "engine/scene_tree.h"
#include "people/realm_text_rules.h"
#include "shell/game_host.h"
#include "shell/host.h"
#include "shell/host_assets.h"
#include "ui/dialog_stack.h"
#include "ui/node_util.h"
#include "ui/ui_effects.h"
#include "ui/ui_textures.h"
#include "xunyuan/xunyuan_choice_rules.h"
#include "xunyuan/xunyuan_host.h"
#include "xunyuan/xunyuan_text_rules.h"
#include "xunyuan_popup/xunyuan_popup_choice_rules.h"
#include "xunyuan_popup/xunyuan_popup_result_rules.h"

namespace veltmar::xunyuan_popup {

namespace {

// Names and z orders are paired by index in ensure_roots, so both arrays must keep the same length
// and order.
constexpr const char* LAYERS[] = {"BackEffects", "FramePieces", "LightEffects", "SceneContent",
                                  "FrontEffects"};
constexpr int LAYER_ORDER[] = {0, 2, 3, 4, 5};

// One non-zero axis is enough for a size to count: 300 by 0 is returned as it is, and the fallback
// is used when both the size and the minimum size are zero on both axes.
Vector2 node_size(const Control* c, Vector2 fallback) {
    if (!c) return fallback;
    Vector2 s = c->get_size();
    if (s.x != 0 || s.y != 0) return s;
    s = c->custom_minimum_size();
    if (s.x != 0 || s.y != 0) return s;
    return fallback;
}

// Maps a card path to its name inside the templates, keeping the tail:
// ".../XunyuanRoleCard/MainRoleTemplate" becomes ".../TemplateXunyuanRoleCard/MainRoleTemplate". A
// path without either card comes back unchanged, which layout_control takes as a sign that a
// second lookup is pointless.
std::string replaced_card_path(const std::string& path) {
    static const std::pair<const char*, const char*> SWAPS[] = {
        {"SceneContent/CharacterHeader/XunyuanRoleCard",
         "SceneContent/CharacterHeader/TemplateXunyuanRoleCard"},
        {"SceneContent/CharacterHeader/EncounterRoleCard",
         "SceneContent/CharacterHeader/TemplateEncounterRoleCard"}};
    std::string out = path;
    for (const auto& [from, to] : SWAPS) {
        size_t at = out.find(from);
        if (at != std::string::npos) out.replace(at, std::string_view(from).size(), to);
    }
    return out;
}

void hide_drawables(Node* root) {
    ui::walk_tree(root, [](Node* n) {
        if (Control* c = n->as_control()) c->hide();
    });
}

}  // namespace

XunyuanTemplateDialog::XunyuanTemplateDialog() {
    set_name(TEMPLATE_DIALOG_NAME);
    mouse_filter = MouseFilter::Stop;
    set_size({FRAME_WIDTH, 900});
}

XunyuanTemplateDialog::~XunyuanTemplateDialog() {
    tasks_.bump();
    for (const TweenRef& t : tweens_)
        if (t) t->kill();
}

// Of this class's own fields the copy takes just the game; person, template, result and the built
// frame state start fresh, so a clone needs its own setup call.
std::unique_ptr<Node> XunyuanTemplateDialog::clone_self() const {
    auto copy = std::make_unique<XunyuanTemplateDialog>();
    copy->game_ = game_;
    return copy;
}

void XunyuanTemplateDialog::register_layout_type() {
    veltmar::register_layout_type(TEMPLATE_DIALOG_NAME,
                                  [] { return std::make_unique<XunyuanTemplateDialog>(); });
}

std::unique_ptr<XunyuanTemplateDialog> XunyuanTemplateDialog::create(shell::GameHost* game) {
    register_layout_type();
    LayoutResult made = instance_layout(TEMPLATE_DIALOG_SCENE_PATH);
    if (!made.ok || !made.root) return nullptr;
    auto* dialog = dynamic_cast<XunyuanTemplateDialog*>(made.root.get());
    if (!dialog) return nullptr;
    // Released after the cast has succeeded: until then made.root still owns the node, and the
    // early returns above free it. The next line takes ownership again at once.
    made.root.release();
    std::unique_ptr<XunyuanTemplateDialog> out(dialog);
    out->set_game(game);
    out->set_name(TEMPLATE_DIALOG_NAME);
    out->ensure_roots();
    return out;
}

// ---------------------------------------------------------------- tree

void XunyuanTemplateDialog::on_enter_tree() {
    Control::on_enter_tree();
    mouse_filter = MouseFilter::Stop;
    ensure_roots();
    if (Node* templates = get_node("SceneTemplates")) hide_drawables(templates);
    set_process(true);
    // A non-zero input_hook_ means the hook is in place, so it is not added twice. on_exit_tree
    // sets it back to zero, which lets a dialog that re-enters the tree register again.
    if (SceneTree* tree = get_tree(); tree && !input_hook_) {
        WeakRef<XunyuanTemplateDialog> weak = weak_ref<XunyuanTemplateDialog>();
        input_hook_ = tree->gui().prepend_pre_gui_hook(
            [weak](const InputEvent& e) {
                // The hook may be called when the dialog is already gone; the event is then
                // reported as not taken and goes on.
                XunyuanTemplateDialog* d = weak.get();
                return d && d->accelerate_from_input(e);
            },
            life_token());
    }
}

void XunyuanTemplateDialog::on_exit_tree() {
    cancel_content_reveal_sequence();
    // The hook is taken out before the base class handles the exit, while the tree it was
    // registered with can still be asked for.
    if (SceneTree* tree = get_tree(); tree && input_hook_)
        tree->gui().remove_pre_gui_hook(input_hook_);
    input_hook_ = 0;
    Control::on_exit_tree();
}

// Called from create, on entering the tree and before each frame rebuild, so it must be
// repeatable: layers that exist are kept with their children, and just the missing ones are made.
void XunyuanTemplateDialog::ensure_roots() {
    for (size_t i = 0; i < std::size(LAYERS); ++i) {
        Control* c = get_node_as<Control>(LAYERS[i]);
        if (!c) {
            auto made = std::make_unique<Control>(LAYERS[i]);
            made->set_size(get_size());
            c = add_child(std::move(made));
        }
        c->set_z_index(LAYER_ORDER[i]);
        // The content layer lets its buttons and cards take part in mouse input; the picture and
        // effect layers ignore the mouse so that they do not cover those controls.
        c->mouse_filter =
            std::string_view(LAYERS[i]) == "SceneContent" ? MouseFilter::Pass : MouseFilter::Ignore;
    }
    if (Node* back = get_node("BackEffects"); back && back->get_index() != 0) move_child(back, 0);
}

Control* XunyuanTemplateDialog::layer(const char* name) const {
    return get_node_as<Control>(name);
}

Control* XunyuanTemplateDialog::frame_piece(const char* name) const {
    Control* frame = layer("FramePieces");
    return frame ? frame->get_node_as<Control>(name) : nullptr;
}

void XunyuanTemplateDialog::prepare_runtime_layout() {
    // The flag is raised only once the templates are found, so a call made too early changes
    // nothing and a later one can still do the work.
    if (runtime_layout_prepared_) return;
    Node* templates = get_node("SceneTemplates");
    if (!templates) return;
    runtime_layout_prepared_ = true;
    // Ownership moves from the tree to this field. layout_control looks here first from now on, so
    // the detached nodes must live as long as layouts are read.
    runtime_templates_ = remove_child(templates);
    // The templates are read for their places and sizes only: their pictures (every
    // rarity's frame, 8 MB) are kept only until the popup's own frame is built (its rarity's
    // then decoded already), see let_go_of_template_pictures.
    ui::walk_tree(runtime_templates_.get(), [this](Node* n) {
        if (auto* rect = dynamic_cast<TextureRect*>(n)) {
            const Vector2 size = rect->get_size();
            if (rect->texture) template_pictures_.push_back(rect->texture);
            rect->set_texture(nullptr);
            // The size is written back after the texture is cleared because layout_size reads it
            // later; the places and sizes are what the templates are kept for.
            rect->set_size(size);
        } else if (auto* button = dynamic_cast<TextureButton*>(n)) {
            for (TextureRef* t :
                 {&button->texture_normal, &button->texture_pressed, &button->texture_hover,
                  &button->texture_disabled, &button->texture_focused}) {
                // The reference is moved into the list, not dropped, so the picture stays loaded
                // until let_go_of_template_pictures runs.
                if (*t) template_pictures_.push_back(std::move(*t));
                *t = nullptr;
            }
        }
    });
}

void XunyuanTemplateDialog::let_go_of_template_pictures() {
    // Dropped from the shared cache too where nothing else holds them (it would keep them in
    // place of pictures shown elsewhere), but for the shown rarity's (its title comes next).
    std::vector<TextureRef> pictures = std::move(template_pictures_);
    // A moved-from vector is valid but its content is unspecified; the clear makes the field
    // surely empty, so a second call finds nothing to do.
    template_pictures_.clear();
    for (TextureRef& t : pictures) {
        // The name is copied before the reset on the next line gives up this reference, as it is
        // needed afterwards to find the cache entry.
        const std::string name = t->name();
        t.reset();
        bool shown = false;
        for (int piece = 0; piece <= 3; ++piece)
            shown = shown || name == frame_piece_path(current_rarity_, piece);
        // Two references are the cache's own and the local one from peek, so nobody else uses the
        // picture. When a picture stands in the list twice, the later entry still holds it at the
        // first pass, and it is erased at the last one.
        if (TextureRef cached = texture_cache().peek(name);
            !shown && cached && cached.use_count() == 2)
            texture_cache().erase(name);
    }
}

// ---------------------------------------------------------------- layout lookup

Control* XunyuanTemplateDialog::layout_control(const std::string& path) const {
    // Rarity 1 prefers the dialog's own nodes. Other rarities ask their "Popup" template first, by
    // the plain path and then by the swapped card path, and come to the dialog's own node as the
    // last resort. Null means that no place had it.
    if (current_rarity_ == 1)
        if (Control* own = to_control(get_node(path))) return own;
    const Node* set = runtime_templates_ ? runtime_templates_.get() : get_node("SceneTemplates");
    if (set) {
        char name[16];
        std::snprintf(name, sizeof name, "Popup%d", clamp_rarity(current_rarity_));
        if (const Node* popup = set->get_node(name)) {
            if (Control* c = to_control(popup->get_node(path))) return c;
            std::string swapped = replaced_card_path(path);
            if (swapped != path)
                if (Control* c = to_control(popup->get_node(swapped))) return c;
        }
    }
    return to_control(get_node(path));
}

// The fallback stands in for a missing node alone: a node at 0, 0 keeps that position, whereas
// layout_size also replaces a size of zero.
Vector2 XunyuanTemplateDialog::layout_position(const std::string& path, Vector2 fallback) const {
    const Control* c = layout_control(path);
    return c ? c->get_position() : fallback;
}

Vector2 XunyuanTemplateDialog::layout_size(const std::string& path, Vector2 fallback) const {
    return node_size(layout_control(path), fallback);
}

int XunyuanTemplateDialog::layout_label_font_size(const std::string& path, int fallback) const {
    const auto* label = dynamic_cast<const Label*>(layout_control(path));
    if (!label) return fallback;
    int size = label->get_theme_font_size();
    return size > 0 ? size : fallback;
}

// Starts from the defaults of PopupLayout and overwrites what the scene provides, so a missing
// node leaves its default. The rarity must already be set, since the lookups depend on it. The
// result is assembled in a local and stored in layout_ at the end.
void XunyuanTemplateDialog::cache_scene_layout() {
    PopupLayout l;
    if (const Control* c = layout_control("SceneContent")) l.content_position = c->get_position();
    l.title_frame_position = layout_position("SceneContent/TitleFrame", l.title_frame_position);
    l.title_position = layout_position("SceneContent/TitleLabel", l.title_position);
    l.character_header_size = layout_size("SceneContent/CharacterHeader", l.character_header_size);
    // Just x is read from the scene here, as for the separators and the body below; y stays at its
    // default until place_layout_column gets the record.
    l.character_header_position.x =
        layout_position("SceneContent/CharacterHeader", l.character_header_position).x;
    if (const Control* card = layout_control("SceneContent/CharacterHeader/XunyuanRoleCard")) {
        Vector2 s = node_size(card, l.role_card_size);
        Vector2 k = card->get_scale();
        // The card's drawn size is wanted, so its scale is applied: 200 by 300 at 0.5 becomes 100
        // by 150. A zero or negative scale is passed over, as it would collapse or flip the size.
        if (k.x > 0 && k.y > 0) s = s * k;
        l.role_card_size = s;
        l.left_card_position = card->get_position();
    }
    l.role_separator_position =
        layout_position("SceneContent/CharacterHeader/RoleSeparator", l.role_separator_position);
    l.role_separator_size.x =
        layout_size("SceneContent/CharacterHeader/RoleSeparator", l.role_separator_size).x;
    l.right_card_position =
        layout_position("SceneContent/CharacterHeader/EncounterRoleCard", l.right_card_position);
    l.single_encounter_card_position = l.right_card_position;
    // Must follow the card size above, because the step from one encounter card to the next uses
    // the scaled width.
    l.encounter_card_step = l.role_card_size.x + ROLE_CARD_GAP;
    l.big_separator_position.x =
        layout_position("SceneContent/BigSeparator", l.big_separator_position).x;
    l.big_separator_size = layout_size("SceneContent/BigSeparator", l.big_separator_size);
    l.body_position.x = layout_position("SceneContent/BodyLabel", l.body_position).x;
    l.body_size = layout_size("SceneContent/BodyLabel", l.body_size);
    l.body_font_size = layout_label_font_size("SceneContent/BodyLabel", l.body_font_size);
    l.choice_buttons_position =
        layout_position("SceneContent/ChoiceButtons", l.choice_buttons_position);
    l.choice_buttons_size = layout_size("SceneContent/ChoiceButtons", l.choice_buttons_size);
    if (const auto* box =
            dynamic_cast<const BoxContainer*>(layout_control("SceneContent/ChoiceButtons")))
        l.choice_gap = static_cast<float>(box->separation());
    l.choice_button_size =
        layout_size("SceneContent/ChoiceButtons/ChoiceButton", l.choice_button_size);
    l.choice_label_position =
        layout_position("SceneContent/ChoiceButtons/ChoiceButton/Label", l.choice_label_position);
    l.choice_label_size =
        layout_size("SceneContent/ChoiceButtons/ChoiceButton/Label", l.choice_label_size);
    // The slot placements of the two kinds of card.
    Dict extras;
    for (const auto& [slot, holder] :
         {std::pair<const char*, const char*>{"trigger",
                                              "SceneContent/CharacterHeader/XunyuanRoleCard"},
          {"encounter", "SceneContent/CharacterHeader/EncounterRoleCard"}}) {
        std::string base = holder;
        Dict t;
        // A card with its own role template lends that node's position and scale. Without one the
        // holder's scale is used at 0, 0 and marked as a placeholder, and a slot with neither node
        // gets no entry.
        if (const Control* card = layout_control(base + "/MainRoleTemplate")) {
            t.set("position", card->get_position());
            t.set("scale", card->get_scale());
            t.set("placeholder", false);
        } else if (const Control* h = layout_control(base)) {
            t.set("position", Vector2{0, 0});
            t.set("scale", h->get_scale());
            t.set("placeholder", true);
        }
        if (!t.empty()) extras.set(slot, t);
    }
    layout_extras_ = extras;
    place_layout_column(l, content_safe_top_for_layout());
    layout_ = l;
}

Dict XunyuanTemplateDialog::role_template_transform(const std::string& slot) const {
    return layout_extras_.get_dict(slot);
}

// ---------------------------------------------------------------- safe area

double XunyuanTemplateDialog::content_safe_top_for_layout() const {
    // Reads the scene's top piece, not the built one, so it can be used while planning, before a
    // frame exists.
    double top_y = layout_position("FramePieces/TopPiece", {0, 0}).y;
    return planned_safe_top(top_y, current_rarity_);
}

double XunyuanTemplateDialog::content_safe_top() const {
    const Control* top = frame_piece("TopPiece");
    if (!top) return content_safe_top_for_layout();
    // The built piece may be drawn at another height than its picture, so both heights are handed
    // on. When the picture can't be loaded its height reads 0, and the drawn height stands in for
    // it.
    double picture = texture_size(frame_piece_path(current_rarity_, 1)).y;
    double drawn = top->get_size().y;
    return built_safe_top(top->get_position().y, drawn, picture > 0 ? picture : drawn,
                          current_rarity_);
}

double XunyuanTemplateDialog::content_safe_bottom() const {
    const Control* bottom = frame_piece("BottomPiece");
    if (!bottom) {
        // Before the bottom piece is built the dialog's own height is the only measure: the
        // minimum size if it has one, else the current size.
        double h = custom_minimum_size().y > 0 ? custom_minimum_size().y : get_size().y;
        return safe_bottom_for_height(h, BOTTOM_HEIGHT, current_rarity_);
    }
    double picture = texture_size(frame_piece_path(current_rarity_, 3)).y;
    double drawn = bottom->get_size().y;
    return built_safe_bottom(bottom->get_position().y, drawn, picture > 0 ? picture : drawn,
                             current_rarity_);
}

double XunyuanTemplateDialog::frame_outer_bottom() const {
    if (const Control* bottom = frame_piece("BottomPiece"))
        return bottom->get_position().y + bottom->get_size().y;
    return custom_minimum_size().y > 0 ? custom_minimum_size().y : get_size().y;
}

double XunyuanTemplateDialog::title_color_center_y_now() const {
    if (const Control* top = frame_piece("TopPiece")) {
        double picture = texture_size(frame_piece_path(current_rarity_, 1)).y;
        double drawn = top->get_size().y;
        return title_color_center_y(top->get_position().y, drawn, picture > 0 ? picture : drawn,
                                    current_rarity_);
    }
    double top_y = layout_position("FramePieces/TopPiece", {0, 0}).y;
    return title_color_center_y(top_y, 0, 0, current_rarity_);
}

// ---------------------------------------------------------------- text and pictures

FontRef XunyuanTemplateDialog::font() const {
    if (!font_) font_ = ui::ui_font();
    if (!font_) font_ = Font::default_font();
    return font_;
}

float XunyuanTemplateDialog::text_width(std::string_view text, int size) const {
    FontRef f = font();
    float w = f ? f->string_width(text, size) : 0.0f;
    // A measured width of 0, from a missing font or from text the font measures as nothing, is
    // replaced by the approximate width.
    return w > 0 ? w : static_cast<float>(approx_text_width(text, size));
}

double XunyuanTemplateDialog::estimated_text_height(std::string_view text, int size,
                                                    double width) const {
    FontRef f = font();
    double line = f ? f->line_height(size) : size;
    // The namespace is spelled out because this method hides the free function of the same name.
    // Without a font the line height is the font size and each character measures 0.
    return xunyuan_popup::estimated_text_height(
        text, size, width,
        [&](std::string_view ch) { return f ? f->string_width(ch, size) : 0.0f; }, line);
}

TextHeightEstimate XunyuanTemplateDialog::height_estimate() const {
    return [this](std::string_view text, int size, double width) {
        return estimated_text_height(text, size, width);
    };
}

TextureRef XunyuanTemplateDialog::tex(const std::string& path) const {
    if (path.empty()) return nullptr;
    auto it = texture_cache_.find(path);
    if (it != texture_cache_.end()) return it->second;
    // Through the host's bounded cache; without a host straight from our own folders (a
    // path saved in a record opens nothing else).
    TextureRef t =
        game_ ? game_->assets().cached_feature_texture(path) : shell::load_image_texture(path);
    // A failed load is stored as null too, so this dialog does not try the same path again; a
    // picture that turns up later is not noticed by it.
    texture_cache_[path] = t;
    return t;
}

Vector2 XunyuanTemplateDialog::texture_size(const std::string& path) const {
    TextureRef t = tex(path);
    return t ? t->size() : Vector2{0, 0};
}

TextureRef XunyuanTemplateDialog::middle_texture(const std::string& path) const {
    TextureRef t = tex(path);
    // A picture of 64 rows becomes one of 63 without its first row. With two rows or fewer it is
    // returned whole, so the crop can't leave an empty picture.
    if (!t || t->height() <= 2) return t;
    return texture_cache().variant(t, "xunyuan_middle_without_first_row", t->width(),
                                   t->height() - 1, [](const Image& i) {
                                       return image_crop(i, Rect2i{0, 1, i.width, i.height - 1});
                                   });
}

std::unique_ptr<Label> XunyuanTemplateDialog::make_label(const std::string& text, int size,
                                                         HAlign align, Color colour, Color outline,
                                                         int outline_size) const {
    auto label = std::make_unique<Label>(text);
    label->add_theme_font_override("font", font());
    label->add_theme_font_size_override("font_size", size);
    label->add_theme_color_override("font_color", colour);
    label->add_theme_color_override("font_outline_color", outline);
    label->add_theme_constant_override("outline_size", outline_size);
    label->horizontal_alignment = align;
    label->vertical_alignment = VAlign::Center;
    label->mouse_filter = MouseFilter::Ignore;
    return label;
}

std::unique_ptr<TextureRect> XunyuanTemplateDialog::texture_node(const std::string& name,
                                                                 const std::string& path,
                                                                 Vector2 size) const {
    auto rect = std::make_unique<TextureRect>();
    rect->set_name(name);
    rect->ignore_texture_size = true;
    rect->stretch_mode = StretchMode::Scale;
    rect->mouse_filter = MouseFilter::Ignore;
    rect->set_size(size);
    rect->set_custom_minimum_size(size);
    // A path that loads nothing still gives a node with the requested size, so the layout holds
    // without the picture. rebuild_frame relies on this when it passes an empty path for the
    // middle piece.
    if (TextureRef t = tex(path)) rect->set_texture(t);
    return rect;
}

TextureRect* XunyuanTemplateDialog::add_texture(Control* parent, const std::string& name,
                                                const std::string& path, Vector2 position,
                                                Vector2 size) const {
    if (!parent) return nullptr;
    auto rect = texture_node(name, path, size);
    rect->set_position(position);
    // The parent owns the new node; the returned pointer is for further settings and is valid
    // while the node lives.
    return parent->add_child(std::move(rect));
}

// Tries the saved paths in the listed order and takes the first that loads, so an empty or broken
// path falls through to the next. After that comes the default picture, where any gender other
// than "女" uses the "男" folder.
TextureRef XunyuanTemplateDialog::portrait_texture(const Dict& person) const {
    for (const char* key :
         {"portrait_card_path", "role_template_portrait_path", "portrait_path", "avatar_path"}) {
        std::string path = person.get_string(key);
        if (path.empty()) continue;
        if (TextureRef t = tex(path)) return t;
    }
    std::string gender = person.get_string("gender") == "女" ? "女" : "男";
    return tex("美术素材/UI控件/角色模板/角色立绘/" + gender + "/01.png");
}

// ---------------------------------------------------------------- setup

xunyuan::XunyuanHost* XunyuanTemplateDialog::rules_host() const {
    if (!game_) return nullptr;
    return game_->host().features.service<xunyuan::XunyuanHost>();
}

void XunyuanTemplateDialog::store_setup(xunyuan::XunyuanPopupHost* host, const Dict& person,
                                        const Dict& tpl) {
    host_ = host;
    person_ = person;
    template_ = tpl;
    // Set before cache_scene_layout, which picks the template set by rarity; the other way round
    // the new page would get the measures of the page before it.
    current_rarity_ = template_rarity(tpl);
    layout_extras_ = Dict();
    cache_scene_layout();
}

void XunyuanTemplateDialog::clear_content() {
    Control* content = layer("SceneContent");
    if (!content) return;
    while (content->get_child_count() > 0) ui::detach_and_free_deferred(content->get_child(0));
}

void XunyuanTemplateDialog::setup_choice(xunyuan::XunyuanPopupHost* host, const Dict& person,
                                         const Dict& tpl, const std::string& node_id,
                                         const Dict& previous_choice) {
    // A popup rolling up is on its way out: nothing is built under its close.
    if (effects_closing_) return;
    set_meta("lifespan_choice_committed", false);
    set_meta("visible_story_node", node_id);
    // The reveal of the old page is stopped before its nodes are replaced below, so it can't go on
    // working on them.
    cancel_content_reveal_sequence();
    store_setup(host, person, tpl);
    set_decision_pending(false);
    Dict node = shown_node(tpl, node_id);
    std::vector<Dict> choices = visible_sorted_choices(node);
    std::string opening = tpl.get_string("entry");
    // The opening is replaced by the equipment story on the start node alone, and just when the
    // rules host is there; otherwise the template's entry text stays.
    if (node_id == "start")
        if (xunyuan::XunyuanHost* rules = rules_host())
            opening = xunyuan::equipment_choice_story(*rules, person, tpl);
    std::string body = people::simplify_realm_mentions(
        node_body_text(person, node, node_id, previous_choice, opening));
    visible_story_text_ = tpl.get_string("entry") + body;
    bool compact = compact_choice_page(static_cast<int>(choices.size()), body);
    // The plan needs layout_ as filled by store_setup, and the frame below takes its height from
    // the plan. Keep the order of setup, plan, frame, content and reveal.
    choice_plan_ = choice_layout_plan(compact, body, static_cast<int>(choices.size()), layout_,
                                      height_estimate());
    rebuild_frame(current_rarity_, choice_plan_.frame_height, choice_plan_.middle_count);
    clear_content();
    set_title(event_type_title(tpl));
    build_choice_content(node, node_id, choices, body);
    begin_choice_reveal_sequence();
    hold_new_page();
}

void XunyuanTemplateDialog::hold_new_page() {
    // A page built over the one shown (the next scene, a choice's result) keeps the last
    // frame until its first drawing is paid ahead, as the popup's opening does.
    if (SceneTree* tree = get_tree()) tree->ahead().hold_until_drawn(this);
}

void XunyuanTemplateDialog::setup_result(xunyuan::XunyuanPopupHost* host, const Dict& person,
                                         const Dict& tpl, const Dict& /*choice*/,
                                         const Dict& result) {
    if (effects_closing_) return;
    visible_story_text_ = tpl.get_string("entry") + result.get_string("summary");
    cancel_content_reveal_sequence();
    store_setup(host, person, tpl);
    result_ = result;
    // A negative index means that no item waits for a decision. The same test picks the height
    // formula, the back action and the page content, so the three have to agree.
    int pending = first_pending_item_index(result);
    double bottom_h = texture_size(frame_piece_path(current_rarity_, 3)).y;
    if (bottom_h <= 0) bottom_h = BOTTOM_HEIGHT;
    double safe_top = content_safe_top_for_layout();
    double target = pending >= 0
                        ? equipment_result_frame_height(result, pending, safe_top, bottom_h,
                                                        current_rarity_, height_estimate())
                        : settlement_layout_plan(result, safe_top, layout_.role_card_size.y,
                                                 bottom_h, current_rarity_, height_estimate())
                              .frame_height;
    rebuild_frame(current_rarity_, target, COMPACT_MIDDLE_COUNT);
    clear_content();
    set_title(event_type_title(tpl));
    set_decision_pending(pending >= 0);
    if (pending >= 0)
        build_equipment_result_content(result, pending);
    else
        build_settlement_result_content(result);
    begin_result_reveal_sequence();
    hold_new_page();
}

void XunyuanTemplateDialog::set_decision_pending(bool pending) {
    // The flag is kept even without a game; just the back action needs one.
    decision_pending_ = pending;
    if (!game_) return;
    // Only the page's own buttons end a pending decision: back and the backdrop do nothing.
    if (pending)
        game_->dialogs().set_back_action(this, [] {});
    else
        game_->dialogs().set_back_action(this, {});
}

std::vector<Dict> XunyuanTemplateDialog::visible_sorted_choices(const Dict& node) const {
    std::vector<Dict> out;
    xunyuan::XunyuanHost* rules = rules_host();
    for (const Value& v : node.get_array("choices")) {
        if (!v.is_dict()) continue;
        Dict choice = v.as_dict();
        // The choice is rewritten by the rules before its visibility is asked, so the host judges
        // the version the player would see. Without rules the choice stays raw, and without a host
        // none is hidden.
        if (rules) choice = xunyuan::paid_equipment_choice(*rules, template_, choice);
        if (host_ && !host_->choice_visible(person_, template_, choice)) continue;
        out.push_back(choice);
    }
    return sort_choices(out);
}

// ---------------------------------------------------------------- frame

void XunyuanTemplateDialog::rebuild_frame(int rarity, double target_height, int middle_count) {
    // Makes sure the layers exist; the frame layer is used further down without a null check.
    ensure_roots();
    current_rarity_ = clamp_rarity(rarity);
    Control* back = layer("BackEffects");
    // Compared before frame_effect_rarity_ is overwritten. With the same rarity the back effects
    // are kept and later resized; with a new one they are removed and built again. The other three
    // layers are emptied in both cases.
    bool reuse = frame_effect_rarity_ == current_rarity_;
    if (!reuse && back)
        while (back->get_child_count() > 0) back->remove_child(back->get_child(0));
    frame_effect_rarity_ = current_rarity_;
    for (const char* name : {"FramePieces", "LightEffects", "FrontEffects"})
        if (Control* l = layer(name))
            while (l->get_child_count() > 0) l->remove_child(l->get_child(0));
    Control* frame = layer("FramePieces");

    std::string top_path = frame_piece_path(current_rarity_, 1);
    // For rarity 1 the older top picture is used, but only if the regular one fails to load and
    // the older one does load.
    if (current_rarity_ == 1 && !tex(top_path) && tex(legacy_rarity1_top_path()))
        top_path = legacy_rarity1_top_path();
    Vector2 top_size = texture_size(top_path);
    Vector2 bottom_size = texture_size(frame_piece_path(current_rarity_, 3));
    double top_y = layout_position("FramePieces/TopPiece", {0, 0}).y;
    double bottom_x = layout_position("FramePieces/BottomPiece", {0, 0}).x;
    double middle_x = layout_position("FramePieces/MiddlePiece01", {0, 0}).x;
    FrameGeometry g = frame_geometry(top_size, top_y, bottom_size, bottom_x, middle_x, middle_count,
                                     target_height);

    auto middle = texture_node("MiddlePiece01", "", g.middle.size);
    middle->set_texture(middle_texture(frame_piece_path(current_rarity_, 2)));
    middle->set_position(g.middle.position);
    // The middle lies below the top and bottom pieces, which get z 1, so its overlapping ends are
    // hidden under them at the joins.
    middle->set_z_index(0);
    frame->add_child(std::move(middle));
    TextureRect* top = add_texture(frame, "TopPiece", top_path, g.top.position, g.top.size);
    top->set_z_index(1);
    TextureRect* bottom = add_texture(frame, "BottomPiece", frame_piece_path(current_rarity_, 3),
                                      g.bottom.position, g.bottom.size);
    bottom->set_z_index(1);
    // Comes after the new pieces are loaded: their pictures then have further holders, and the use
    // count keeps them in the shared cache.
    let_go_of_template_pictures();

    Vector2 size{FRAME_WIDTH, static_cast<float>(g.height)};
    set_custom_minimum_size(size);
    set_size(size);
    for (const char* name : LAYERS)
        if (Control* l = layer(name)) l->set_size(size);
    if (Control* content = layer("SceneContent")) {
        content->set_position(layout_.content_position);
        content->set_size({CONTENT_WIDTH, static_cast<float>(g.height)});
    }
    // Measured once the pieces have their final places, because the glow and the particles are
    // laid along these bounds.
    Rect2 bounds = frame_pieces_bounds();
    if (!reuse) {
        add_popup_title_glow(current_rarity_);
        add_popup_outer_glow(current_rarity_, bounds);
        add_popup_border_particles(current_rarity_, bounds);
    } else {
        resize_contour_targets();
    }
    sync_rarity_effects_to_frame();
}

Rect2 XunyuanTemplateDialog::frame_pieces_bounds() const {
    Rect2 out;
    bool any = false;
    for (const char* name : {"TopPiece", "MiddlePiece01", "BottomPiece"})
        if (const Control* c = frame_piece(name)) {
            // The first piece sets the rectangle. Merging it into an empty one would pull in the
            // point 0, 0, so a piece starting at 40, 60 would give bounds that start too early.
            out = any ? out.merge(c->get_rect()) : c->get_rect();
            any = true;
        }
    return out;
}

Rect2 XunyuanTemplateDialog::current_visible_frame_bounds() const {
    const Control* top = frame_piece("TopPiece");
    const Control* bottom = frame_piece("BottomPiece");
    if (!top || !bottom) return Rect2();
    float left = std::min(top->get_position().x, bottom->get_position().x);
    float right = std::max(top->get_rect().end().x, bottom->get_rect().end().x);
    float t = top->get_position().y;
    // The bottom edge is held at or below the top edge, so a frame rolled up past its top gives
    // height 0 and not a negative one. The middle piece is left out of the reckoning.
    float b = std::max(t, bottom->get_position().y + bottom->get_size().y);
    return Rect2(left, t, right - left, b - t);
}

// ---------------------------------------------------------------- fit and the base state

void XunyuanTemplateDialog::fit_to_design_screen(Vector2 screen) {
    Vector2 d = custom_minimum_size();
    if (d.x <= 0 || d.y <= 0) d = get_size();
    if (d.x <= 0 || d.y <= 0) return;
    ScreenFit fit = xunyuan_popup::fit_to_design_screen(d, screen, frame_pieces_bounds());
    set_pivot_offset(fit.pivot);
    set_scale({fit.scale, fit.scale});
    set_position(fit.position);
    // Snapping to pixel rows depends on the final scale and position, so it follows both, and the
    // effects are matched to the snapped frame after that.
    snap_static_frame_joins_to_canvas_pixels();
    sync_rarity_effects_to_frame();
    // Records the fitted scale as the base; otherwise reset_reveal_transform would bring back the
    // scale from before the fit.
    set_reveal_base_state(get_scale(), modulate);
}

void XunyuanTemplateDialog::play_reveal() {
    sync_rarity_effects_to_frame();
}

void XunyuanTemplateDialog::reset_reveal_transform() {
    set_scale(base_scale_);
    modulate = base_modulate_;
}

// Stores the state and applies it at once, so the dialog and its base agree when a reveal starts
// to change scale or colour.
void XunyuanTemplateDialog::set_reveal_base_state(Vector2 scale, Color colour) {
    base_scale_ = scale;
    base_modulate_ = colour;
    set_scale(scale);
    modulate = colour;
}

}  // namespace veltmar::xunyuan_popup
