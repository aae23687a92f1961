/*
 * Draws the scroll-paper frame of a dialog, fits the dialog, title and close button to it, and
 * rolls the frame open and shut. Options come from code through apply_to_dialog or from layout
 * metadata when the frame enters the tree; both routes end in refresh, which rebuilds the slices
 * and then places the title and button. For an animation, prepare_scroll records the finished
 * layout and gathers the controls to clip, and a tween then drives set_progress through the
 * "progress" property. The recorded geometry and the weak lists of clipped controls are shared
 * between these steps, so prepare_scroll has to succeed before progress moves anything.
 */
#include "ui/popup_template.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include "engine/effects/canvas_effects.h"
#include "engine/layout.h"
#include "engine/scene_tree.h"
#include "ui/node_util.h"
#include "ui/ui_textures.h"

namespace veltmar::ui {

namespace {

constexpr Color TITLE_FONT_COLOR = Color::from_rgba8(0x1c, 0x18, 0x0f);
// Caps how many controls one scroll animation clips; those found after the cap stay unclipped.
constexpr size_t MAX_SCROLL_ENTRIES = 512;

// Left out when measuring content. The close button and background are themselves placed from the
// frame's height, so counting them would feed that height back into the next refresh.
const std::set<std::string, std::less<>>& measure_excluded() {
    static const std::set<std::string, std::less<>> names = {
        "FramePieces",      "MiddlePieces",  "PopupFrame",          "BackdropPlaceholder",
        "TitleLabel",       "TitleFrame",    "TitlePlaceholder",    "Tabs",
        "CloseButton",      "Background",    "ReferenceMainScreen", "BackgroundShade",
        TEMPLATE_NODE_NAME, LEGACY_NODE_NAME};
    return names;
}

// Skipped with their whole subtree when collecting controls to clip. Tabs and CloseButton are
// absent here, unlike in the measuring list, so the moving roll covers and uncovers them.
const std::set<std::string, std::less<>>& scroll_skipped() {
    static const std::set<std::string, std::less<>> names = {
        "PopupFrame", "BackdropPlaceholder", "TitleFrame",          "TitlePlaceholder",
        "TitleLabel", "Background",          "ReferenceMainScreen", "BackgroundShade"};
    return names;
}

// A value of the wrong type reads as missing, so the caller's default applies. Numbers written as
// text work only if converted_option has changed them first.
std::optional<float> opt_float(const Dict& o, std::string_view key) {
    const Value* v = o.find(key);
    if (!v || !v->is_number()) return std::nullopt;
    return static_cast<float>(v->as_float());
}
bool opt_bool(const Dict& o, std::string_view key, bool fallback) {
    const Value* v = o.find(key);
    return v && v->is_bool() ? v->as_bool() : fallback;
}
// The fallback applies only when the key is absent. An empty array gives an empty list, which is
// how a caller can switch off default names; a lone string counts as a list of one.
std::vector<std::string> opt_names(const Dict& o, std::string_view key,
                                   std::vector<std::string> fallback = {}) {
    const Value* v = o.find(key);
    if (!v) return fallback;
    std::vector<std::string> out;
    if (v->is_array()) {
        Array a = v->as_array();
        for (size_t i = 0; i < a.size(); ++i)
            out.push_back(a[i].is_string() ? a[i].str() : a[i].debug_string());
    } else if (v->is_string() && !v->str().empty()) {
        out.push_back(v->str());
    }
    return out;
}
Vector2 opt_size(const Dict& o, std::string_view key, Vector2 fallback) {
    const Value* v = o.find(key);
    if (!v) return fallback;
    if (v->type() == Value::Type::Vector2) return v->as_vector2();
    if (v->is_array() && v->as_array().size() == 2) {
        Array a = v->as_array();
        return {static_cast<float>(a[0].as_float()), static_cast<float>(a[1].as_float())};
    }
    return fallback;
}

// A dialog that has no size yet falls back to its minimum width, then to a fixed one, so the frame
// can be built before layout has run.
float dialog_width(const Control* d) {
    if (d->get_size().x > 0) return d->get_size().x;
    if (d->custom_minimum_size().x > 0) return d->custom_minimum_size().x;
    return 730;
}
float dialog_height(const Control* d) {
    if (d->get_size().y > 0) return d->get_size().y;
    if (d->custom_minimum_size().y > 0) return d->custom_minimum_size().y;
    return DEFAULT_FRAME_HEIGHT;
}

float frame_width_for(const Control* d, const Dict& o) {
    return std::max(1.0f, opt_float(o, "frame_width").value_or(dialog_width(d)));
}

std::map<std::string, TextureRef>& frame_textures() {
    static std::map<std::string, TextureRef> cache;
    return cache;
}

// Whatever the load returned is cached, an empty result included, so each path is loaded once and
// a failed load is not tried again.
TextureRef slice_texture(const std::string& path) {
    auto& cache = frame_textures();
    auto it = cache.find(path);
    if (it != cache.end()) return it->second;
    TextureRef t = load_ui_image(path);
    cache.emplace(path, t);
    return t;
}

Vector2 slice_size(const TextureRef& t, Vector2 base) {
    return t && t->width() > 0 && t->height() > 0 ? t->size() : base;
}

// Starts from the control's current effects so that unrelated ones survive, and drops the whole
// record once it is neutral. With grey set, saturation is 0 while a clip line exists and goes back
// to 1 when the line is lifted.
void set_clip(Control* c, std::optional<float> line, bool grey) {
    CanvasEffects fx;
    if (const CanvasEffects* old = canvas_effects(c)) fx = *old;
    fx.clip_below_y = line;
    if (grey) fx.saturation = line ? 0.0f : 1.0f;
    if (fx.is_neutral())
        clear_canvas_effects(c);
    else
        set_canvas_effects(c, fx);
}

// The parent's size is tried first, then its minimum, then the canvas. If no height is found the
// dialog stays where it is; x is left alone in every case.
void centre_vertically(Control* d) {
    float parent_h = 0;
    if (auto* p = dynamic_cast<Control*>(d->get_parent())) {
        parent_h = p->get_size().y > 0 ? p->get_size().y : p->custom_minimum_size().y;
    }
    if (parent_h <= 0 && d->get_tree()) parent_h = d->get_tree()->canvas_size().y;
    auto y = centred_dialog_y(parent_h, d->get_size().y, d->get_scale().y, d->pivot_offset.y);
    if (y) d->set_position({d->get_position().x, *y});
}

void set_size_and_minimum(Control* c, Vector2 size) {
    c->set_custom_minimum_size(size);
    c->set_size(size);
}

// Declared ahead because this function and children_bottom call each other.
float bottom_of(Control* c, Control* dialog, const std::set<std::string>& excluded, bool top);

// A node that is no control (a plain grouping node) counts what it holds, however deep.
float children_bottom(Node* c, Control* dialog, const std::set<std::string>& excluded) {
    // Starting from 0 means an empty node, or one whose content ends above the dialog's top,
    // reports 0 rather than a negative bottom.
    float best = 0;
    for (const auto& child : c->children()) {
        if (auto* ctl = dynamic_cast<Control*>(child.get()))
            best = std::max(best, bottom_of(ctl, dialog, excluded, false));
        else
            best = std::max(best, children_bottom(child.get(), dialog, excluded));
    }
    return best;
}

// Gives the lowest edge of a control and its contents in dialog coordinates. Returning 0 for a
// hidden or excluded control drops its whole subtree from the measurement.
float bottom_of(Control* c, Control* dialog, const std::set<std::string>& excluded, bool) {
    if (!c->is_visible()) return 0;
    if (dynamic_cast<PopupTemplate*>(c)) return 0;
    if (excluded.count(c->get_name()) || meta_flag(c, "adaptive_popup_frame_exclude")) return 0;
    float y = 0;
    for (const Control* a = c; a && a != dialog; a = dynamic_cast<const Control*>(a->get_parent()))
        y += a->get_position().y;
    float h = c->get_size().y > 0 ? c->get_size().y : c->custom_minimum_size().y;
    // At y 100, a height of 200 with scale 0.5 ends at 200. A negative scale counts as zero
    // height.
    float own = y + h * std::max(0.0f, c->get_scale().y);
    // Scrolled content can be far taller than its window, so only the container's own box counts.
    if (dynamic_cast<ScrollContainer*>(c)) return own;
    const std::string& n = c->get_name();
    // These layers may be much taller than what they hold, so their own box counts only if nothing
    // inside reaches below 0. A 1080 high Content whose lowest child ends at 400 reports 400.
    if (n == "Content" || n == "ContentLayer" || n == "SceneContent" || n == "XunyuanContent") {
        float inner = children_bottom(c, dialog, excluded);
        return inner > 0 ? inner : own;
    }
    return std::max(own, children_bottom(c, dialog, excluded));
}

}  // namespace

PopupTemplate::PopupTemplate() {
    set_name(TEMPLATE_NODE_NAME);
    mouse_filter = MouseFilter::Ignore;
    // The tweens address progress by this name, and going through set_progress makes each step
    // move the roll and the clip lines.
    register_float_property(
        this, "progress", [this] { return progress_; }, [this](float p) { set_progress(p); });
}

void PopupTemplate::register_layout_type() {
    static bool done = false;
    if (done) return;
    done = true;
    // The namespace is spelled out because the member function of the same name hides the free
    // one.
    veltmar::register_layout_type("PopupTemplate",
                                  [] { return std::make_unique<PopupTemplate>(); });
}

// Falls back to the parent when no dialog was configured or the configured one is gone, which is
// how a frame placed in a layout finds its dialog.
Control* PopupTemplate::target() const {
    if (Control* t = target_.get()) return t;
    return dynamic_cast<Control*>(get_parent());
}

// Can be called repeatedly: an existing frame is reused with the new options instead of a second
// one being added.
PopupTemplate* PopupTemplate::apply_to_dialog(Control* dialog, const Dict& options) {
    if (!dialog) return nullptr;
    auto* frame = dialog->get_node_as<PopupTemplate>(TEMPLATE_NODE_NAME);
    if (!frame)
        if (auto* legacy = dialog->get_node_as<PopupTemplate>(LEGACY_NODE_NAME)) {
            // Renamed so that later lookups by the template name, such as those in refresh_dialog
            // and layout_close_button, find it.
            legacy->set_name(TEMPLATE_NODE_NAME);
            frame = legacy;
        }
    if (!frame) {
        auto made = std::make_unique<PopupTemplate>();
        // Set before the node is added, so that on_enter_tree does not read metadata options for a
        // frame configured from code.
        made->from_code_ = true;
        Control* reference = nullptr;
        for (const std::string& name :
             opt_names(options, "reference_nodes", {"PopupFrame", "BackdropPlaceholder"}))
            if ((reference = dialog->get_node_as<Control>(name))) break;
        // The first reference node found lends the frame its z-index and its place among the
        // siblings. Without one, the frame becomes the first child and takes z_index from the
        // options.
        made->set_z_index(reference ? reference->get_z_index()
                                    : static_cast<int>(options.get_int("z_index", 0)));
        int index = reference ? reference->get_index() : 0;
        frame = dialog->add_child_at(std::move(made), index);
    }
    frame->from_code_ = true;
    frame->configure(dialog, options);
    frame->refresh();
    // The second, deferred refresh picks up changes made to the dialog after this call returns.
    // The weak reference covers a frame that is freed before then.
    WeakRef<PopupTemplate> weak = frame->weak_ref<PopupTemplate>();
    if (SceneTree* tree = dialog->get_tree() ? dialog->get_tree() : SceneTree::current())
        tree->call_deferred([weak] {
            if (PopupTemplate* f = weak.get()) f->refresh();
        });
    return frame;
}

void PopupTemplate::refresh_dialog(Control* dialog) {
    if (!dialog) return;
    if (auto* f = dialog->get_node_as<PopupTemplate>(TEMPLATE_NODE_NAME)) f->refresh();
}

// The deep copy keeps later edits to the caller's dictionary out of the frame. A null dialog
// clears the link, and target() then uses the parent.
void PopupTemplate::configure(Control* dialog, const Dict& options) {
    target_ = dialog ? dialog->weak_ref<Control>() : WeakRef<Control>();
    options_ = options.duplicate(true);
}

void PopupTemplate::on_enter_tree() {
    Control::on_enter_tree();
    // read_metadata_options leaves at least resize_dialog set, so a frame that leaves the tree and
    // enters again does not read its metadata twice.
    if (from_code_ || !options_.empty()) return;
    Control* dialog = target();
    if (!dialog) return;
    read_metadata_options(dialog);
    call_deferred([this] { refresh(); });
}

namespace {

// A layout's metadata may give a flag or a length as text or as a number: the option takes
// the type the frame reads.
Value converted_option(std::string_view key, const Value& v) {
    // Keys in neither set, and text that fits no accepted form, pass through unchanged; the typed
    // readers then treat a wrong type as missing.
    static const std::set<std::string, std::less<>> flags = {
        "resize_dialog", "fit_frame_to_content", "center_y",
        "layout_title",  "layout_close_button",  "resize_background"};
    static const std::set<std::string, std::less<>> lengths = {"content_bottom_gap",
                                                               "content_to_bottom_roll_gap",
                                                               "bottom_roll_visual_top",
                                                               "dialog_bottom_padding",
                                                               "frame_top",
                                                               "frame_height"};
    if (flags.count(key)) {
        if (v.is_number()) return Value(v.as_float() != 0);
        if (v.is_string()) {
            if (v.str() == "true" || v.str() == "1") return Value(true);
            if (v.str() == "false" || v.str() == "0") return Value(false);
        }
    } else if (lengths.count(key) && v.is_string()) {
        char* end = nullptr;
        const double d = std::strtod(v.str().c_str(), &end);
        // The whole text must be a number: "120" becomes 120, while "120px" stays text and the
        // option falls back to its default.
        if (end && end != v.str().c_str() && *end == '\0') return Value(d);
    }
    return v;
}

}  // namespace

void PopupTemplate::read_metadata_options(Control* dialog) {
    static const char* keys[] = {"resize_dialog",
                                 "fit_frame_to_content",
                                 "content_bottom_gap",
                                 "content_to_bottom_roll_gap",
                                 "bottom_roll_visual_top",
                                 "dialog_bottom_padding",
                                 "frame_top",
                                 "frame_height",
                                 "center_y",
                                 "layout_title",
                                 "layout_close_button",
                                 "resize_background",
                                 "exclude_nodes",
                                 "hide_nodes",
                                 "reference_nodes"};
    // Later writes win: the frame's own metadata overrides the dialog's, and on each node a single
    // adaptive_popup_ entry overrides the same key in the dictionary. A frame_top of 100 on the
    // dialog and 80 on the frame gives 80.
    for (const Node* source : {static_cast<const Node*>(dialog), static_cast<const Node*>(this)}) {
        Value record = source->get_meta("adaptive_popup_options");
        if (record.is_dict()) {
            Dict d = record.as_dict();
            // Every key of the dictionary is taken, so options outside the list above, such as
            // title_band_height, can be given this way.
            for (const std::string& k : d.keys()) options_.set(k, converted_option(k, d.get(k)));
        }
        for (const char* k : keys) {
            std::string meta_key = std::string("adaptive_popup_") + k;
            if (source->has_meta(meta_key))
                options_.set(k, converted_option(k, source->get_meta(meta_key)));
        }
    }
    // Layout-made frames resize their dialog only when asked. Without this entry rebuild_slices
    // would decide by width, and layout_close_button would assume true.
    if (!options_.has("resize_dialog")) options_.set("resize_dialog", Value(false));
}

// The names in exclude_nodes extend the built-in list and apply at any depth, since bottom_of
// checks each control it visits.
float PopupTemplate::content_bottom(Control* dialog, const Dict& options) {
    if (!dialog) return 0;
    std::set<std::string> excluded(measure_excluded().begin(), measure_excluded().end());
    for (const std::string& n : opt_names(options, "exclude_nodes")) excluded.insert(n);
    return children_bottom(dialog, dialog, excluded);
}

void PopupTemplate::refresh() {
    Control* dialog = target();
    if (!dialog) return;
    // While the dialog is rolling shut, a rebuild would replace the moving pieces with a fully
    // open frame.
    if (meta_flag(dialog, "popup_close_pending") && is_scroll_running()) return;
    // A reveal still running is stopped before the rebuild, otherwise it would go on moving the
    // new pieces by the old geometry.
    if (scroll_tween_) {
        scroll_tween_->kill();
        scroll_tween_.reset();
    }
    restore_entries();
    // Written directly rather than through set_progress, because the new slices are already laid
    // out fully open.
    progress_ = 1.0f;
    for (const char* name : {"PopupFrame", "BackdropPlaceholder"})
        if (auto* c = dialog->get_node_as<Control>(name)) c->hide();
    for (const std::string& name : opt_names(options_, "hide_nodes"))
        if (auto* c = dialog->get_node_as<Control>(name)) c->hide();
    // The slices come first: they set the frame's size, from which the close button is placed, and
    // may resize the dialog.
    rebuild_slices(dialog);
    layout_title(dialog, options_);
    layout_close_button(dialog, options_);
}

void PopupTemplate::rebuild_slices(Control* dialog) {
    while (get_child_count() > 0) (void)remove_child(get_child(0));
    FrameSliceSizes sizes;
    TextureRef title_t = slice_texture(TITLE_SLICE_PATH);
    TextureRef top_t = slice_texture(TOP_SLICE_PATH);
    TextureRef middle_t = slice_texture(MIDDLE_SLICE_PATH);
    TextureRef bottom_t = slice_texture(BOTTOM_SLICE_PATH);
    sizes.title = slice_size(title_t, BASE_TITLE_SIZE);
    sizes.top = slice_size(top_t, BASE_TOP_SIZE);
    sizes.middle = slice_size(middle_t, BASE_MIDDLE_SIZE);
    sizes.bottom = slice_size(bottom_t, BASE_BOTTOM_SIZE);

    // Without an explicit option, dialogs narrower than 740 are resized to the frame, and fitting
    // to content follows the same choice. If both are off, the frame takes the dialog's current
    // height.
    bool resize = opt_bool(options_, "resize_dialog", dialog_width(dialog) < 740);
    bool fit = opt_bool(options_, "fit_frame_to_content", resize);
    FrameHeightInput in;
    in.frame_top = opt_float(options_, "frame_top").value_or(DEFAULT_FRAME_TOP);
    in.slices = sizes;
    in.frame_height = opt_float(options_, "frame_height");
    in.resize_or_fit = resize || fit;
    in.dialog_height = dialog_height(dialog);
    in.content_gap =
        frame_content_gap(opt_float(options_, "content_bottom_gap"),
                          opt_float(options_, "content_to_bottom_roll_gap"),
                          opt_float(options_, "bottom_roll_visual_top"), sizes.bottom.y);
    // Measured before the dialog is resized below. The frame itself does not count, because
    // bottom_of skips any PopupTemplate.
    in.content_bottom = content_bottom(dialog, options_);
    float height = frame_target_height(in);
    float width = frame_width_for(dialog, options_);
    set_position({0, 0});
    set_size_and_minimum(this, {width, height});

    FrameSlicePlan plan = plan_frame_slices(
        width, height, in.frame_top,
        opt_float(options_, "title_band_height").value_or(TOP_TITLE_BAND_HEIGHT), sizes);
    auto slice = [](const std::string& name, const TextureRef& t, const char* path, Rect2 r) {
        auto rect = std::make_unique<TextureRect>();
        rect->set_name(name);
        if (t)
            rect->set_texture(t);
        else
            rect->set_texture_path(path);  // a placeholder keeps the geometry visible
        rect->ignore_texture_size = true;
        rect->stretch_mode = StretchMode::KeepAspectCentered;
        rect->mouse_filter = MouseFilter::Ignore;
        rect->set_rect(r);
        return rect;
    };
    // The pieces are added from back to front, with the bottom roll after the paper so that it
    // covers the seam. prepare_scroll and set_progress look three of them up by these names.
    add_child(slice("TopPiece", top_t, TOP_SLICE_PATH, plan.top));
    add_child(slice("TitlePiece", title_t, TITLE_SLICE_PATH, plan.title));
    auto band = std::make_unique<Control>("MiddlePieces");
    band->set_rect(plan.middle_band);
    // Clipping trims the overshooting last piece, and it lets the scroll animation shorten the
    // paper by changing the band's height alone.
    band->clip_contents = true;
    band->mouse_filter = MouseFilter::Ignore;
    for (size_t i = 0; i < plan.middle.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "MiddlePiece%02d", static_cast<int>(i + 1));
        band->add_child(slice(name, middle_t, MIDDLE_SLICE_PATH, plan.middle[i]));
    }
    add_child(std::move(band));
    add_child(slice("BottomPiece", bottom_t, BOTTOM_SLICE_PATH, plan.bottom));

    if (resize) {
        float padding = std::max(0.0f, opt_float(options_, "dialog_bottom_padding").value_or(0));
        // The height already includes frame_top, as the bottom slice ends exactly at it, so only
        // the padding is added.
        set_size_and_minimum(dialog, {width, height + padding});
        if (opt_bool(options_, "center_y", true)) centre_vertically(dialog);
        bool hide_background = false;
        for (const std::string& n : opt_names(options_, "hide_nodes"))
            hide_background = hide_background || n == "Background";
        auto* bg = dialog->get_node_as<Control>("Background");
        // A background that is hidden, top-level or listed in hide_nodes keeps its own rectangle.
        if (bg && bg->is_visible() && !bg->top_level && !hide_background &&
            opt_bool(options_, "resize_background", true)) {
            bg->set_position({0, 0});
            bg->set_size(dialog->get_size());
        }
    }
}

void PopupTemplate::layout_title(Control* dialog, const Dict& options) {
    if (!dialog || !opt_bool(options, "layout_title", true)) return;
    for (const char* name : {"TitleFrame", "TitlePlaceholder"})
        if (auto* c = dialog->get_node_as<Control>(name)) c->hide();
    auto* label = dialog->get_node_as<Label>("TitleLabel");
    if (!label) return;
    float width = frame_width_for(dialog, options);
    float frame_top = opt_float(options, "frame_top").value_or(DEFAULT_FRAME_TOP);
    float band = opt_float(options, "title_band_height").value_or(TOP_TITLE_BAND_HEIGHT);
    // The plate is computed from the base title size rather than the loaded texture. By default
    // its y is 95.5 + (61 - 90) / 2 = 81, and the label then sits 5 lower, at 86.
    Rect2 plate{(width - BASE_TITLE_SIZE.x) / 2, frame_top + (band - BASE_TITLE_SIZE.y) / 2,
                BASE_TITLE_SIZE.x, BASE_TITLE_SIZE.y};
    label->set_rect(frame_title_rect(width, plate));
    // Raises the label to at least 50 but keeps a higher value that the dialog has set.
    label->set_z_index(std::max(label->get_z_index(), 50));
    label->add_theme_color_override("font_color", TITLE_FONT_COLOR);
    label->add_theme_constant_override("outline_size", 0);
    label->add_theme_color_override("font_outline_color", Color(0, 0, 0, 0));
    label->horizontal_alignment = HAlign::Center;
    label->vertical_alignment = VAlign::Center;
    label->mouse_filter = MouseFilter::Ignore;
}

void PopupTemplate::layout_close_button(Control* dialog, const Dict& options) {
    if (!dialog || !opt_bool(options, "layout_close_button", true)) return;
    auto* button = dialog->get_node_as<TextureButton>("CloseButton");
    if (!button) button = dialog->get_node_as<TextureButton>("Content/CloseButton");
    if (!button) return;
    float frame_bottom = dialog_height(dialog);
    // The frame's lower edge is used when there is a frame; otherwise the dialog's height stands
    // in for it.
    if (auto* frame = dialog->get_node_as<Control>(TEMPLATE_NODE_NAME))
        frame_bottom = frame->get_position().y + frame->get_size().y;
    std::optional<float> tabs_bottom;
    if (auto* tabs = dialog->get_node_as<Control>("Tabs"); tabs && tabs->is_visible())
        tabs_bottom = tabs->get_position().y + tabs->get_size().y;
    CloseButtonPlan plan = plan_close_button(
        frame_bottom, tabs_bottom, dialog_width(dialog), dialog_height(dialog),
        opt_size(options, "close_button_size", CLOSE_BUTTON_SIZE),
        opt_float(options, "close_button_bottom_gap").value_or(CLOSE_BUTTON_BOTTOM_GAP),
        opt_float(options, "close_button_extra_y").value_or(CLOSE_BUTTON_EXTRA_Y));
    Vector2 position = plan.position;
    // The plan is in dialog coordinates. A button inside Content needs the point converted to its
    // parent's space, or the parent's offset and scale would be applied on top.
    if (auto* parent = dynamic_cast<Control*>(button->get_parent()); parent && parent != dialog)
        position = parent->get_transform_to(dialog).affine_inverse().xform(position);
    button->ignore_texture_size = true;
    button->stretch_mode = StretchMode::KeepAspectCentered;
    button->set_custom_minimum_size({0, 0});
    button->set_position(position);
    button->set_size(plan.size);
    // Grows the dialog until the button lies within it: a frame ending at 1080 puts the button at
    // 1140 and the dialog's height at 1226. The new height makes the earlier centring stale, so it
    // is repeated.
    if (plan.long_frame && opt_bool(options, "resize_dialog", true)) {
        float bottom = plan.position.y + plan.size.y;
        set_size_and_minimum(dialog, {dialog->get_size().x, bottom});
        centre_vertically(dialog);
    }
    button->set_z_index(std::max(button->get_z_index(), 30));
    button->show();
}

// ---------------------------------------------------------------- scroll

void PopupTemplate::restore_entries() {
    // Lifts the clip lines before the lists are emptied; a control dropped from them while still
    // clipped would stay cut off. Controls freed in the meantime are skipped through their weak
    // references.
    for (Entry& e : entries_)
        if (Control* c = e.node.get()) set_clip(c, std::nullopt, e.grey);
    entries_.clear();
    for (auto& p : papers_)
        if (Control* c = p.get()) set_clip(c, std::nullopt, false);
    papers_.clear();
}

// Walks depth first, going on below nodes that are not themselves recorded. The frame is passed
// over because its roll and paper are handled separately.
void PopupTemplate::collect(Node* node) {
    for (int i = 0; i < node->get_child_count(); ++i) {
        Node* child = node->get_child(i);
        if (child == this) continue;
        if (scroll_skipped().count(child->get_name())) continue;
        auto* c = dynamic_cast<Control*>(child);
        if (c && c->is_visible() && is_drawable_control(c) &&
            entries_.size() < MAX_SCROLL_ENTRIES) {
            bool grey = meta_flag(c, "adaptive_scroll_desaturate");
            entries_.push_back({c->weak_ref<Control>(), grey});
        }
        collect(child);
    }
}

bool PopupTemplate::prepare_scroll() {
    Control* dialog = target();
    if (!dialog) return false;
    // If a close interrupts a running roll, the pieces stand at intermediate positions. The
    // earlier geometry is then kept, since measuring now would take a half-open frame for the full
    // one.
    bool closing = meta_flag(dialog, "popup_close_pending") && is_scroll_running();
    if (!closing) refresh();
    restore_entries();
    auto* top = get_node_as<Control>("TopPiece");
    auto* bottom = get_node_as<Control>("BottomPiece");
    auto* band = get_node_as<Control>("MiddlePieces");
    // set_progress moves nothing while this is false, so missing pieces leave the frame still.
    geometry_ok_ = top && bottom && band;
    if (!geometry_ok_) return false;
    if (!closing) {
        // Open, the roll rests at its planned place; closed, it sits right under the top piece. By
        // default, for a height of 1080, it travels between y 222.5 and 935.
        geometry_.roll_end = bottom->get_position();
        geometry_.roll_start = {bottom->get_position().x,
                                top->get_position().y + top->get_size().y};
        geometry_.band_y = band->get_position().y;
        geometry_.band_full_size = band->get_size();
    }
    // Collected after refresh, which empties these lists and replaces the paper pieces.
    collect(dialog);
    for (const auto& p : band->children())
        if (auto* c = dynamic_cast<Control*>(p.get()); c && c->is_visible())
            papers_.push_back(c->weak_ref<Control>());
    return true;
}

void PopupTemplate::set_progress(float progress) {
    progress_ = std::clamp(progress, 0.0f, 1.0f);
    auto* bottom = get_node_as<Control>("BottomPiece");
    auto* band = get_node_as<Control>("MiddlePieces");
    if (!geometry_ok_ || !bottom || !band) return;
    bottom->set_position(scroll_roll_position(geometry_, progress_));
    band->set_size({geometry_.band_full_size.x, scroll_band_height(geometry_, progress_)});
    // Read after the roll has moved, and in global coordinates, so the clip lines take in the
    // dialog's own position and scale.
    Transform2D g = bottom->get_global_transform();
    float line = g.xform({0, 0}).y;
    // The paper is cut slightly lower than the content, by the slice overlap, so that it stays
    // tucked under the roll without a gap.
    float paper_line = g.xform({0, SLICE_OVERLAP}).y;
    for (auto& p : papers_)
        if (Control* c = p.get()) set_clip(c, paper_line, false);
    for (Entry& e : entries_)
        if (Control* c = e.node.get()) set_clip(c, line, e.grey);
}

void PopupTemplate::play_scroll_reveal() {
    // Plays at most once per frame; the flag is set even if the preparation below fails.
    if (revealed_) return;
    revealed_ = true;
    if (!prepare_scroll()) return;
    if (scroll_tween_) scroll_tween_->kill();
    modulate.a = 1.0f;
    // Rolled up before the tween starts, so the open frame does not show first.
    set_progress(0);
    scroll_tween_ = create_tween(this);
    // With no tween to run, the frame is simply shown open and the clipping is removed.
    if (!scroll_tween_) {
        set_progress(1);
        restore_entries();
        return;
    }
    scroll_tween_->tween_property(this, "progress", 1.0f, SCROLL_REVEAL_SECONDS)
        .set_trans(Transition::Quart)
        .set_ease(Ease::Out);
    // The callback holds a bare this, so the token is checked before any member is touched.
    std::shared_ptr<LifeToken> life = life_token();
    scroll_tween_->tween_callback([this, life] {
        if (life->alive()) restore_entries();
    });
}

TweenRef PopupTemplate::create_scroll_close_tween() {
    // Read before prepare_scroll, whose refresh may stop the tween and set progress to 1. A close
    // that interrupts a reveal at 0.6 thus rolls up from 0.6 instead of jumping open.
    float from = is_scroll_running() ? progress_ : 1.0f;
    // Null tells the caller that there is no roll-up to wait for; otherwise it gets the same tween
    // that the frame keeps, so is_scroll_running can follow it.
    if (!prepare_scroll()) return nullptr;
    if (scroll_tween_) scroll_tween_->kill();
    set_progress(from);
    scroll_tween_ = create_tween(this);
    if (!scroll_tween_) return nullptr;
    scroll_tween_->tween_property(this, "progress", 0.0f, SCROLL_CLOSE_SECONDS)
        .set_trans(Transition::Quart)
        .set_ease(Ease::In);
    // The dialog is freed next; nothing to give back.
    std::shared_ptr<LifeToken> life = life_token();
    scroll_tween_->tween_callback([this, life] {
        if (!life->alive()) return;
        entries_.clear();
        papers_.clear();
    });
    return scroll_tween_;
}

}  // namespace veltmar::ui
