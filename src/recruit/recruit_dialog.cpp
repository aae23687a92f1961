/*
 * Runs the recruit dialog from an offer to the signed recruit, and asks for and carries out
 * expulsions. An offer picks a seat and gets a candidate, which is kept in the module's recruit
 * fields; the fill functions draw from that one record, a reshape redraws the dialog from it, and
 * closing the dialog signs it. The dialog comes from a screen layout or, failing that, is built in
 * code. Showing a candidate clears the recorded charge, so a charge has to be recorded after the
 * dialog opens. Nodes are found by name on each fill, which lets the same dialog be filled again.
 */
#include "recruit/recruit_dialog.h"

#include <algorithm>
#include <cstdio>

#include "core/number_formatter.h"
#include "engine/layout.h"
#include "engine/line_strip.h"
#include "engine/render/draw_list.h"
#include "engine/scene_tree.h"
#include "engine/widgets.h"
#include "main_screen/main_screen.h"
#include "people/attribute_rules.h"
#include "people/lifespan_rules.h"
#include "people/recruit_rules.h"
#include "people/spirit_root_rules.h"
#include "people/stat_row_rules.h"
#include "people/talent_catalog.h"
#include "recruit/expulsion_rules.h"
#include "recruit/recruit_dialog_rules.h"
#include "recruit/recruit_module.h"
#include "recruit/recruit_reveal_effect.h"
#include "recruit/recruit_target_rules.h"
#include "recruit/reshape_rules.h"
#include "registry/feature_module.h"
#include "registry/task_shortcut_service.h"
#include "sect/org_chart_rules.h"
#include "shell/game_host.h"
#include "shell/host_persistence.h"
#include "shell/text_catalog.h"
#include "ui/button_feedback.h"
#include "ui/dialog_stack.h"
#include "ui/dialog_template.h"
#include "ui/floating_gain.h"
#include "ui/notice_dialog.h"
#include "ui/role_card_scene.h"
#include "ui/text_styling.h"
#include "ui/ui_effects.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"
#include "ui/window_layout_service.h"

namespace veltmar::recruit {

namespace {

constexpr const char* TOOLTIP_NAME = "RecruitHelpTooltip";
const Color CREAM = Color::from_html("#fff4d6");
const Color DARK_TEXT = Color::from_html("#3b2a14");
const Color DARK_OUTLINE = Color::from_html("#24150c");
const Color MUTED_ROOT = Color::from_html("#4c3e2e");
const Color RADAR_GREEN = Color::from_html("#46d46a");
const Color RADAR_RED = Color::from_html("#ff5b5b");

// The filled radar area.
class RadarPolygon : public Control {
  public:
    VELTMAR_NODE_CLASS(RadarPolygon)
    RadarPolygon() { mouse_filter = MouseFilter::Ignore; }
    // In this node's own coordinates, so a caller with panel points must subtract the node's
    // position.
    std::vector<Vector2> points;
    Color fill{0.27f, 0.83f, 0.42f, 0.5f};
    void on_draw(DrawList& list) override {
        // Fewer than three points enclose no area.
        if (points.size() >= 3) list.draw_colored_polygon(points, fill);
    }

  protected:
    RadarPolygon(const RadarPolygon&) = default;
};

// Returns the stored record itself, not a copy, so what a fill writes into it is also what signing
// and reshaping see.
Dict& candidate_of(shell::GameHost& game) {
    return recruit_fields(game.host()).candidate;
}

// Gives null for a missing dialog, a missing node and a node of another class alike. Callers test
// for null and skip that part, so a layout may leave nodes out.
template <class T>
T* node_as(Control* dialog, const std::string& path) {
    return dialog ? dynamic_cast<T*>(dialog->get_node(path)) : nullptr;
}

Control* control_at(Control* dialog, const std::string& path) {
    return node_as<Control>(dialog, path);
}

// Replaces a layout node by a node of the class the dialog draws with, same name and rect.
template <class T>
T* ensure_node_class(Control* parent, const std::string& name, Rect2 fallback) {
    if (!parent) return nullptr;
    Node* existing = parent->get_node(name);
    // On a second fill the node already has the right class and is reused, so redrawing adds no
    // duplicates.
    if (auto* typed = dynamic_cast<T*>(existing)) return typed;
    Rect2 rect = fallback;
    int index = -1;
    if (auto* c = dynamic_cast<Control*>(existing)) {
        rect = Rect2(c->get_position(), c->get_size());
        index = c->get_index();
        // The old node stays in the tree until its queued removal, so it gives up its name first;
        // otherwise lookups by that name could still find it.
        c->set_name(name + "Replaced");
        c->hide();
        c->queue_free();
    }
    auto made = std::make_unique<T>();
    made->set_name(name);
    made->set_rect(rect);
    made->mouse_filter = MouseFilter::Ignore;
    T* raw = made.get();
    // The replaced node still sits at `index`, so `index + 1` puts the new one directly above it
    // and keeps its place in the drawing order. With nothing to replace, it goes on top.
    if (index >= 0)
        parent->add_child_at(std::move(made), index + 1);
    else
        parent->add_child(std::move(made));
    return raw;
}

// Accepts null, so callers can pass a lookup's result straight in.
void set_label(Label* label, const std::string& text, int size, Color color, Color outline,
               int outline_size, HAlign align = HAlign::Center) {
    if (!label) return;
    label->set_text(text);
    ui::style_scene_label(label, size, color, outline, outline_size);
    label->horizontal_alignment = align;
    label->vertical_alignment = VAlign::Center;
}

void style_spirit_root_info_label(Label* label, int64_t tier, int font_size = 20) {
    if (!label) return;
    // Tiers outside 0 to 7 are pulled to the nearest end, so 9 is shown as 7. Tiers 0 and 1 take
    // the plain ink, and 2 and up take the tier's colour.
    tier = std::clamp<int64_t>(tier, 0, 7);
    if (tier <= 1) {
        // A plain root's muted ink keeps to the paper's grain on a paper rim.
        ui::style_scene_label(label, font_size, MUTED_ROOT, Color::from_html("#fbf1d6"), 3);
        return;
    }
    ui::style_scene_label(label, font_size, CREAM, DARK_OUTLINE, 3);
    ui::apply_level_text_color(label, tier, font_size * 1.4f);
}

std::string join_lines(const std::vector<std::string>& lines) {
    std::string out;
    // The break goes before each line but the first, so there is none at the end: "a" and "b" give
    // "a", a break, "b", and an empty list gives an empty text.
    for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
    return out;
}

void fill_talents(shell::GameHost& game, Control* dialog, Dict candidate) {
    Control* panel = control_at(dialog, "TalentPanel");
    if (!panel) return;
    // Must run before the traits are read. It works on the stored candidate's shared record, so
    // the entries shown here are also the ones the recruit is signed with.
    ensure_person_trait_entries(candidate, game.host().rng);
    Array traits = candidate.get_array("traits");
    for (int i = 0; i < 4; ++i) {
        Dict trait = traits.get_dict(i);
        // Tiers run from 0 to 5 and the frame pictures from 2 to 7: tier 0 wears frame 2 and tier
        // 5 wears frame 7. Without the clamp an odd saved tier would ask for a picture outside
        // that run.
        const int64_t tier = std::clamp<int64_t>(trait.get_int("tier", 0), 0, 5);
        const std::string digit = std::to_string(i);
        if (auto* frame = node_as<TextureRect>(panel, "TalentFrame" + digit)) {
            frame->set_texture(
                ui::ui_texture("character_detail_realm_" + std::to_string(tier + 2)));
            frame->ignore_texture_size = true;
            frame->stretch_mode = StretchMode::Scale;
            frame->mouse_filter = MouseFilter::Ignore;
        }
        std::string name = trait.get_string("name");
        if (name.empty()) name = "天赋";
        auto* label = node_as<Label>(panel, "TalentLabel" + digit);
        auto* frame = node_as<TextureRect>(panel, "TalentFrame" + digit);
        if (tier == 0 && frame && !frame->texture)
            // The dark ink is meant for the pale frame; without it the name needs light ink.
            set_label(label, name, 24, Color::from_html("#d8cbb0"), DARK_OUTLINE, 4);
        else if (tier == 0)
            // On the pale frame's grain the ink needs a paper rim.
            set_label(label, name, 24, DARK_TEXT, Color::from_html("#fbf1d6"), 3);
        else
            // The frame already wears the tier's colour; ink of the same hue would vanish on it.
            set_label(label, name, 24, Color::from_html("#fff9e4"), DARK_OUTLINE, 6);
        if (auto* hit = node_as<BaseButton>(panel, "TalentHit" + digit)) {
            hit->show();
            hit->set_disabled(false);
            hit->mouse_filter = MouseFilter::Stop;
            // The text is copied into the handler, because `trait` is gone when the press comes.
            // The weak reference covers a button that has been freed by then, whose address must
            // not be used as the tooltip's anchor.
            const std::string desc = trait.get_string("desc");
            shell::GameHost* g = &game;
            auto weak = hit->weak_ref<Control>();
            ui::connect_pressed_once(hit, [g, desc, weak] {
                if (weak.valid()) open_recruit_talent_tooltip(*g, desc, weak.get());
            });
        }
    }
}

void fill_radar(shell::GameHost& game, Control* dialog, const Dict& candidate) {
    Control* panel = control_at(dialog, "RadarPanel");
    if (!panel) return;
    // The default holds only when the layout has no chart node. Otherwise rings, points and
    // backdrop all follow the chart's real place, so moving it in the layout moves them too.
    Rect2 chart = RADAR_DEFAULT_CHART_RECT;
    if (auto* c = node_as<TextureRect>(panel, "Chart")) {
        c->set_texture(ui::ui_texture("character_detail_hex_chart"));
        chart = Rect2(c->get_position(), c->get_size());
    }
    if (auto* bg = node_as<TextureRect>(panel, "RadarBg")) {
        bg->set_texture(ui::ui_texture("character_detail_hex_bg"));
        bg->modulate = Color(1, 1, 1, 0.46f);
        bg->set_rect(radar_backdrop_rect(chart));
    }
    // Without the chart art the hexagon is drawn here.
    const bool chart_art =
        node_as<TextureRect>(panel, "Chart") && node_as<TextureRect>(panel, "Chart")->texture;
    if (!chart_art) {
        // The rings lie at one third, two thirds and the whole of the value range, the outer one
        // drawn stronger. Counting axes from 0 to 6 with `% 6` repeats the first corner at the
        // end, which closes the line.
        for (int ring = 1; ring <= 3; ++ring) {
            auto* frame = ensure_node_class<LineStrip>(panel, "ChartFrame" + std::to_string(ring),
                                                       Rect2({0, 0}, panel->get_size()));
            frame->points.clear();
            for (int axis = 0; axis <= 6; ++axis)
                frame->points.push_back(
                    radar_point(chart, axis % 6, RADAR_VALUE_RANGE * ring / 3.0));
            frame->style.width = ring == 3 ? 2.0f : 1.0f;
            frame->style.color = Color(1.0f, 0.93f, 0.75f, ring == 3 ? 0.55f : 0.25f);
        }
    }
    // Our chart picture carries no lettering: each value gets its axis name, on the side away
    // from the chart (below the bottom value, above the others).
    for (int axis = 0; axis < 6; ++axis) {
        auto* value = node_as<Label>(panel, RADAR_VALUE_NODES[axis]);
        if (!value) continue;
        const std::string name = std::string("AxisName") + std::to_string(axis);
        auto* caption = dynamic_cast<Label*>(panel->get_node(name));
        // Made on the first fill and found by name on later ones, so a reshape does not stack
        // captions.
        if (!caption) {
            auto made = std::make_unique<Label>();
            made->set_name(name);
            caption = panel->add_child(std::move(made));
        }
        const float h = RADAR_AXIS_NAME_HEIGHT;
        const float y = axis == RADAR_BOTTOM_AXIS ? value->get_position().y + value->get_size().y
                                                  : value->get_position().y - h;
        caption->set_rect(Rect2({value->get_position().x, y}, {value->get_size().x, h}));
        // Dark ink on the parchment of the chart art, its strokes thickened by a hairline of
        // the same ink so they hold in a small window; light with an outline on the built
        // layout's dark ground.
        set_label(caption, people::trait_stat_label(RADAR_ATTRIBUTE_KEYS[axis]), 21,
                  chart_art ? DARK_OUTLINE : Color::from_html("#e9d9b4"), DARK_OUTLINE,
                  chart_art ? 1 : 3);
    }
    std::vector<Vector2> points;
    for (int axis = 0; axis < 6; ++axis) {
        const int64_t value = people::base_attribute_value(candidate, RADAR_ATTRIBUTE_KEYS[axis],
                                                           &game.host().people_host);
        const Vector2 p = radar_point(chart, axis, static_cast<double>(value));
        points.push_back(p);
        if (auto* point = node_as<TextureRect>(panel, "Point" + std::to_string(axis))) {
            point->set_texture(ui::ui_texture("character_detail_hex_point"));
            // Takes the node's own size, then its minimum size, then 7 by 7, so a layout that
            // gives no size still shows the point. The rect is centred on the value: a point at
            // (100, 80) of size 7 starts at (96.5, 76.5).
            Vector2 size = point->get_size();
            if (size.x <= 0 || size.y <= 0) size = point->get_minimum_size();
            if (size.x <= 0 || size.y <= 0) size = {7, 7};
            point->set_rect(Rect2(p - size * 0.5f, size));
        }
        if (auto* label = node_as<Label>(panel, RADAR_VALUE_NODES[axis]))
            set_label(label, NumberFormatter::compact(value), 21,
                      value < RADAR_LOW_VALUE ? RADAR_RED : RADAR_GREEN, DARK_OUTLINE, 4);
    }
    auto* polygon =
        ensure_node_class<RadarPolygon>(panel, "ValuePolygon", Rect2({0, 0}, panel->get_size()));
    polygon->points.clear();
    // `radar_point` works in panel coordinates while the polygon draws in its own. Subtracting its
    // position keeps the two in step when the layout places the polygon away from the panel's
    // corner.
    for (Vector2 p : points) polygon->points.push_back(p - polygon->get_position());
    auto* border =
        ensure_node_class<LineStrip>(panel, "ValueBorder", Rect2({0, 0}, panel->get_size()));
    border->points.clear();
    for (Vector2 p : points) border->points.push_back(p - border->get_position());
    // Six values make seven points: the first is repeated to close the outline. The loop above
    // always adds six, so `front()` has something to return.
    border->points.push_back(points.front() - border->get_position());
    border->style.width = 2.0f;
    border->style.color = RADAR_GREEN;
}

void fill_root_info(shell::GameHost& game, Control* dialog, const Dict& candidate) {
    Control* info = control_at(dialog, "RootInfo");
    if (!info) return;
    // The tier picks both the colour of the name and the bonus lines of the help text, so the two
    // cannot disagree.
    const int64_t tier = std::clamp<int64_t>(candidate.get_int("mentorship_index", 0), 0, 7);
    set_label(node_as<Label>(info, "SpiritRootLabel"), "灵根", 25, CREAM, DARK_OUTLINE, 4);
    auto* value = node_as<Label>(info, "SpiritRootValue");
    if (value) {
        value->set_text(people::mentorship_display_name(candidate));
        style_spirit_root_info_label(value, tier, 25);
        value->horizontal_alignment = HAlign::Left;
        value->vertical_alignment = VAlign::Center;
    }
    auto* hit = node_as<BaseButton>(info, "SpiritRootHelpHit");
    // A layout without this button gets a flat one, so the help text can be reached either way. It
    // is then laid over the value label, which makes the name itself the place to press.
    if (!hit) {
        auto made = std::make_unique<Button>();
        made->set_name("SpiritRootHelpHit");
        made->flat = true;
        hit = info->add_child(std::move(made));
    }
    if (value) hit->set_rect(Rect2(value->get_position(), value->get_size()));
    hit->show();
    hit->mouse_filter = MouseFilter::Stop;
    // Worked out now and held by the handler, so the help describes the root as it was at this
    // fill.
    const std::string help = join_lines(people::spirit_root_bonus_lines(tier));
    shell::GameHost* g = &game;
    auto weak = hit->weak_ref<Control>();
    ui::connect_pressed_once(hit, [g, help, weak] {
        if (weak.valid()) open_recruit_talent_tooltip(*g, help, weak.get());
    });
    set_label(node_as<Label>(info, "LifespanLabel"), "寿命", 25, CREAM, DARK_OUTLINE, 4);
    if (auto* life = node_as<Label>(info, "LifespanValue")) {
        set_label(life,
                  NumberFormatter::compact(
                      people::effective_lifespan(candidate, &game.host().people_host)),
                  25, CREAM, DARK_OUTLINE, 4, HAlign::Left);
        // The lifespan takes its left edge and width from the root value and keeps its own row, so
        // the two values line up in a column.
        if (value) {
            life->set_position({value->get_position().x, life->get_position().y});
            life->set_size({value->get_size().x, life->get_size().y});
        }
    }
}

// A tier without its own picture borrows that of index 0. Null comes back only when that one is
// missing too, and the caller then writes the title as text.
TextureRef evaluation_art(int64_t index) {
    TextureRef t = ui::load_ui_image(recruit_evaluation_art_path(index));
    if (!t) t = ui::load_ui_image(recruit_evaluation_art_path(0));
    return t;
}

void populate_recruit_evaluation_art(shell::GameHost& game, Control* dialog) {
    Dict candidate = candidate_of(game);
    // Writes the evaluation into the stored candidate, so it must come before the index is read;
    // after a reshape the index would otherwise still be that of the old attributes.
    if (!candidate.empty()) people::store_recruit_evaluation(candidate, &game.host().people_host);
    const int64_t index = std::clamp<int64_t>(candidate.get_int("evaluation_index", 0), 0, 7);
    auto* stamp = node_as<TextureRect>(dialog, "EvaluationTitle");
    auto* label = node_as<Label>(dialog, "EvaluationLabel");
    // A fill without stamp art moved the label into the stamp.
    if (!label) label = node_as<Label>(dialog, "EvaluationTitle/EvaluationLabel");
    TextureRef art = evaluation_art(index);
    const std::string title = people::EVALUATION_TITLES[static_cast<size_t>(index)];
    // Hidden here whatever follows; only the branch without art shows it again, so the title does
    // not appear both as picture and as text.
    if (label) {
        label->set_text(title);
        label->hide();
    }
    if (!stamp) return;
    stamp->show();
    // The stamp goes below the lowest visible content but not above where it already stands. At y
    // 700 with content ending at 720 it moves to 720 plus the gap; with content ending well above
    // 700 it stays.
    float top = std::max(stamp->get_position().y,
                         recruit_layout_reference_bottom(game) + RECRUIT_LAYOUT_GAP);
    if (art) {
        stamp->set_texture(art);
        // The size comes from the picture and the scale, not from the layout, so x is worked out
        // again from the dialog's width to keep the stamp centred.
        Vector2 size = art->size() * RECRUIT_EVALUATION_ART_SCALE;
        stamp->ignore_texture_size = true;
        stamp->stretch_mode = StretchMode::KeepAspectCentered;
        stamp->set_size(size);
        stamp->set_position({(dialog->get_size().x - size.x) / 2.0f, top});
    } else if (label) {
        // No stamp art packaged: the title shows as text where the stamp would be.
        stamp->set_texture(nullptr);
        // A margin of 40 on each side, which is why the width loses 80.
        Vector2 size{dialog->get_size().x - 80.0f, 64.0f};
        stamp->set_rect(Rect2({40.0f, top}, size));
        // The label becomes a child of the stamp, so its rect is now relative to the stamp and
        // moves with it. The lookup at the top of this function tries both places for this reason.
        label->reparent(stamp);
        label->set_rect(Rect2({0, 0}, size));
        set_label(label, title, 38, Color::from_html("#ffe9a8"), DARK_OUTLINE, 8);
        ui::apply_level_text_color(label, index, 38 * 1.4f);
        label->show();
    }
}

void populate_reshape_button(shell::GameHost& game, BaseButton* button) {
    if (!button) return;
    button->show();
    button->set_disabled(false);
    // The run of title, icon and cost below is laid out for exactly this size. A change here needs
    // the 220 and 62 used there changed as well.
    button->set_size({220, 62});
    if (auto* tex = dynamic_cast<TextureButton*>(button)) {
        tex->texture_normal = ui::ui_texture("button_secondary");
        tex->ignore_texture_size = true;
    }
    // The layout may supply a textured button, while the built dialog has a plain one. The cast is
    // reached only once the first test has shown the class to be right.
    if (!dynamic_cast<TextureButton*>(button) ||
        !static_cast<TextureButton*>(button)->texture_normal) {
        if (auto* b = dynamic_cast<Button*>(button))
            b->add_theme_stylebox_override(
                "normal",
                ui::make_style(Color::from_html("#7a4a22"), Color::from_html("#f3d28b"), 2, 12));
    }
    // The layout's button may carry the mark and icon of a rewarded video. This one costs
    // crystals, so both are taken off.
    button->remove_meta("rewarded_video");
    if (auto* video = dynamic_cast<Control*>(button->get_node("VideoIcon"))) video->hide();
    // Returns the named child, making it if it is missing, so both kinds of button end up with the
    // same labels and a refill reuses them.
    auto ensure_label = [&](const char* name) {
        auto* l = dynamic_cast<Label*>(button->get_node(name));
        if (!l) {
            auto made = std::make_unique<Label>();
            made->set_name(name);
            l = button->add_child(std::move(made));
        }
        return l;
    };
    Label* title = ensure_label("Label");
    Label* cost = ensure_label("CostLabel");
    auto* icon = dynamic_cast<TextureRect*>(button->get_node("CostIcon"));
    if (!icon) {
        auto made = std::make_unique<TextureRect>();
        made->set_name("CostIcon");
        icon = button->add_child(std::move(made));
    }
    // Light words on the red button hold on a dark rim at a small window.
    set_label(title, "重塑道基", 23, CREAM, DARK_OUTLINE, 3);
    set_label(cost, "-" + std::to_string(RECRUIT_RESHAPE_CRYSTAL_COST), 23, CREAM, DARK_OUTLINE, 3);
    icon->set_texture(ui::ui_texture("main_crystal"));
    icon->ignore_texture_size = true;
    icon->stretch_mode = StretchMode::KeepAspectCentered;
    icon->mouse_filter = MouseFilter::Ignore;
    // One centred run: title, icon, cost.
    const float title_w = ui::text_width_for_font("重塑道基", 23) + 4;
    const float cost_w = ui::text_width_for_font(cost->get_text(), 23) + 4;
    const float icon_w = 30;
    // The widths are measured from the texts, so the run stays centred when the cost changes. A
    // title of 96 and a cost of 44 give 96 + 8 + 30 + 2 + 44 = 180: the title starts at 20, the
    // icon at 124 and the cost at 156, ending at 200 with 20 left on either side.
    const float total = title_w + 8 + icon_w + 2 + cost_w;
    float x = (220 - total) / 2.0f;
    title->set_rect(Rect2(x, 0, title_w, 62));
    x += title_w + 8;
    icon->set_rect(Rect2(x, 16, icon_w, 30));
    x += icon_w + 2;
    cost->set_rect(Rect2(x, 0, cost_w, 62));
    shell::GameHost* g = &game;
    ui::connect_pressed_once(button, [g] { request_recruit_foundation_reshape(*g); });
}

void configure_recruit_close_button(shell::GameHost& game, Control* dialog) {
    auto* close = node_as<BaseButton>(dialog, "CloseButton");
    if (!close) return;
    close->show();
    close->set_disabled(false);
    close->tooltip_text = "关闭";
    // The art is fetched only when the layout gave the button none. The words come in only if that
    // fails, and just once, since `CloseText` is looked for first.
    if (auto* tex = dynamic_cast<TextureButton*>(close); tex && !tex->texture_normal) {
        ui::apply_scene_texture_button(tex, "dismiss_button");
        // Without its art the button still says what it does.
        if (!tex->texture_normal && !tex->get_node("CloseText")) {
            auto mark = std::make_unique<Label>();
            mark->set_name("CloseText");
            mark->set_rect(Rect2({0, 0}, {RECRUIT_CLOSE_BUTTON_SIZE, RECRUIT_CLOSE_BUTTON_SIZE}));
            set_label(mark.get(), "收入\n门下", 22, CREAM, DARK_OUTLINE, 4);
            mark->set_wrap(WrapMode::Word);
            tex->add_child(std::move(mark));
        }
    }
    shell::GameHost* g = &game;
    ui::connect_pressed_once(close, [g] { handle_recruit_close_pressed(*g); });
}

// ---- the built layout, used when the screen layout is missing

void fill_built_layout(shell::GameHost& game, Control* dialog) {
    Control* panel = control_at(dialog, "Panel");
    if (!panel) return;
    for (const char* name : {"Badge", "Portrait", "NamePlate", "Stats", "Evaluation"})
        if (Node* n = panel->get_node(name)) {
            // The old parts stay in the tree until their queued removal. Renaming them frees the
            // names for the parts made below, so the next fill finds the new ones.
            n->set_name(std::string("Old") + name);
            n->queue_free();
        }
    Dict c = candidate_of(game);
    const int64_t level = c.get_int("jianghu_level_index", 0);
    auto badge = ui::make_label(c.get_string("jianghu_level"), 26, HAlign::Center);
    badge->set_name("Badge");
    badge->set_rect(Rect2(60, 190, 200, 40));
    ui::apply_level_text_color(badge.get(), level);
    panel->add_child(std::move(badge));
    auto portrait = ui::make_portrait_card(game, c, {190, 220});
    portrait->set_name("Portrait");
    portrait->set_position({410, 150});
    panel->add_child(std::move(portrait));
    auto plate = ui::make_label(c.get_string("name") + " · " + c.get_string("gender", "男"), 28,
                                HAlign::Center);
    plate->set_name("NamePlate");
    plate->set_rect(Rect2(0, 380, 660, 44));
    ui::style_scene_label(plate.get(), 28, CREAM, DARK_OUTLINE, 4);
    panel->add_child(std::move(plate));
    auto grid = std::make_unique<GridContainer>();
    grid->set_name("Stats");
    grid->columns = 2;
    grid->set_rect(Rect2(30, 436, 600, 390));
    for (const Value& row : c.get_array("stats")) {
        Dict r = row.as_dict();
        std::optional<Color> colour;
        // The type is checked before the colour is read. A row with no colour, or with another
        // kind of value there, leaves `colour` unset, and a row without a level passes -1.
        if (const Value* c = r.find("color"); c && c->type() == Value::Type::Color)
            colour = c->as_color();
        grid->add_child(ui::make_recruit_stat_cell(r.get_string("label"), r.get_string("value"),
                                                   colour,
                                                   static_cast<int>(r.get_int("level_index", -1))));
    }
    panel->add_child(std::move(grid));
    auto evaluation = ui::make_label(c.get_string("evaluation"), 34, HAlign::Center);
    evaluation->set_name("Evaluation");
    evaluation->set_rect(Rect2(0, 880, 660, 50));
    ui::apply_level_text_color(evaluation.get(), c.get_int("evaluation_index", 0));
    panel->add_child(std::move(evaluation));
}

// The node names are a contract with the other functions: the reshape button is looked up at
// "Panel/Buttons/SpecialRerollButton" and the close button directly under the dialog. Renaming or
// moving one here leaves it unfilled and without a handler.
std::unique_ptr<Control> build_code_dialog(shell::GameHost& game) {
    auto dialog = std::make_unique<Control>("RecruitDialog");
    dialog->set_rect(Rect2(45, 137, 660, 1060));
    dialog->mouse_filter = MouseFilter::Stop;
    // A plain panel: its children keep the places given here.
    auto panel = std::make_unique<Panel>();
    panel->set_name("Panel");
    panel->set_rect(Rect2(0, 0, 660, 1060));
    panel->mouse_filter = MouseFilter::Stop;
    panel->add_theme_stylebox_override(
        "panel", ui::make_style(Color::from_html("#2b2118"), Color::from_html("#c9a46a"), 3, 18));
    Control* p = dialog->add_child(std::move(panel));
    auto title = ui::make_label(RECRUIT_DIALOG_TITLE, 40, HAlign::Center);
    title->set_name("TitleLabel");
    ui::style_scene_label(title.get(), 40, CREAM, DARK_OUTLINE, 5);
    title->set_rect(Rect2(0, 30, 660, 56));
    p->add_child(std::move(title));
    auto line = ui::make_label("通过坊市、云游散修与旧友引荐，寻得一份名帖。", 22, HAlign::Center);
    line->set_name("Intro");
    ui::style_scene_label(line.get(), 22, Color::from_html("#e9d9b4"), DARK_OUTLINE, 2);
    line->set_rect(Rect2(0, 96, 660, 36));
    p->add_child(std::move(line));
    auto heading = ui::make_label("· 综合评估 ·", 26, HAlign::Center);
    heading->set_name("EvaluationHeading");
    ui::style_scene_label(heading.get(), 26, CREAM, DARK_OUTLINE, 5);
    heading->set_rect(Rect2(0, 836, 660, 40));
    p->add_child(std::move(heading));
    auto buttons = std::make_unique<Control>("Buttons");
    buttons->set_rect(Rect2(0, 950, 660, 62));
    buttons->mouse_filter = MouseFilter::Ignore;
    auto reshape = ui::make_secondary_button("", {220, 62});
    reshape->set_name("SpecialRerollButton");
    // Centred by hand: (660 - 220) / 2 = 220.
    reshape->set_position({220, 0});
    buttons->add_child(std::move(reshape));
    p->add_child(std::move(buttons));
    auto close = ui::make_close_button({86, 86});
    close->set_name("CloseButton");
    // Hangs below the panel, whose bottom is at 1060, and is therefore a child of the dialog
    // rather than of the panel.
    close->set_position({(660 - 86) / 2.0f, 1060 + RECRUIT_CLOSE_BUTTON_GAP});
    dialog->add_child(std::move(close));
    (void)game;
    return dialog;
}

// The record of the charge is emptied right after the refund, so a second call finds nothing to
// pay back. The pending offer is forgotten as well, or it could be reopened after its price was
// returned.
void give_back_offer(shell::GameHost& game) {
    RecruitFields& f = recruit_fields(game.host());
    refund_recruit_offer(game.host().roster.state, f.offer_charged);
    f.offer_charged = Dict();
    forget_pending_offer(game.host());
    game.refresh_resource_hud();
}

}  // namespace

// ---------------------------------------------------------------- the offer

bool offer_recruit(shell::GameHost& game, const RecruitOffer& offer) {
    Host& host = game.host();
    // Checked before anything is rolled. No charge has been recorded in the fields yet, so the
    // refund takes it from the offer itself.
    if (!can_xunyuan_recruit_more_members(host.roster)) {
        refund_recruit_offer(host.roster.state, offer.charged);
        game.refresh_resource_hud();
        ui::open_notice_dialog(game.dialogs(), shell::authored_text("recruit.notice.sect_full"));
        return false;
    }
    Dict target = next_xunyuan_recruit_target(host.roster);
    std::string post = target.get_string("target_post");
    // With no particular seat waiting, the recruit gets the next ordinary member post, and the
    // index stays at its default of -1.
    if (post.empty()) post = sect::next_member_post(host.roster);
    Control* dialog =
        open_recruit_dialog(game, post, target.get_int("target_member_index", -1),
                            target.get_string("target_department_chain"), true, offer.roll_mode);
    // Has to follow the opening, because `show_recruit_candidate` empties this field. The deep
    // copy keeps it apart from the caller's offer.
    recruit_fields(host).offer_charged = offer.charged.duplicate(true);
    // Noted only once a dialog is on screen and after the charge is in place, so what is
    // remembered belongs to an offer the player has seen.
    if (dialog) remember_pending_offer(host);
    return dialog != nullptr;
}

bool reopen_pending_recruit_offer(shell::GameHost& game) {
    Host& host = game.host();
    // The whole candidate was kept with the offer, so the same person comes back without a new
    // roll. An empty record means no offer is waiting, and an open dialog is left alone.
    Dict pending = host.roster.state.get_dict(RECRUIT_PENDING_OFFER_KEY);
    Dict candidate = pending.get_dict("candidate");
    if (candidate.empty() || recruit_dialog(game)) return false;
    if (!show_recruit_candidate(game, candidate)) return false;
    // Restored after the dialog is shown, for the same reason as in `offer_recruit`: showing
    // clears it. Without it, a refusal after reopening would give nothing back.
    recruit_fields(host).offer_charged = pending.get_dict("charged");
    remember_pending_offer(host);
    return true;
}

// ---------------------------------------------------------------- the dialog

Control* recruit_dialog(shell::GameHost& game) {
    // Looked up afresh on each call instead of being kept in a pointer, so the other functions get
    // null once the dialog has closed.
    return dynamic_cast<Control*>(game.dialogs().dialog(RECRUIT_DIALOG_FIELD));
}

Control* open_recruit_dialog(shell::GameHost& game, const std::string& target_post,
                             int64_t target_member_index,
                             const std::string& target_department_chain, bool force_reroll,
                             const std::string& roll_mode) {
    ui::DialogStack& stack = game.dialogs();
    // Tested before the roll, so a game with no layer for dialogs neither rolls a candidate nor
    // deals a portrait.
    if (!stack.root_layer()) return nullptr;
    const std::string mode = people::normalize_recruit_roll_mode(roll_mode);
    if (Node* open = stack.dialog(RECRUIT_DIALOG_FIELD)) stack.close_dialog_node(open);

    CandidateWorld world = candidate_world(game.host());
    Dict candidate = cached_recruit_candidate(world, target_post, target_member_index,
                                              target_department_chain, force_reroll, mode);
    // The seat travels inside the candidate, so signing and reopening need nothing else to know
    // where the person belongs. These writes go to the copy, not to the cached record.
    candidate.set("target_post", target_post);
    candidate.set("target_member_index", target_member_index);
    candidate.set("target_department_chain", target_department_chain);
    candidate.set("recruit_roll_mode", mode);
    candidate.set("source", "xunyuan");
    return show_recruit_candidate(game, candidate);
}

Control* show_recruit_candidate(shell::GameHost& game, Dict candidate) {
    ui::DialogStack& stack = game.dialogs();
    if (!stack.root_layer()) return nullptr;
    if (Node* open = stack.dialog(RECRUIT_DIALOG_FIELD)) stack.close_dialog_node(open);
    RecruitFields& f = recruit_fields(game.host());
    // Stored before any node is filled, since the fill functions read the candidate from here and
    // not from a parameter.
    f.candidate = candidate;
    // Drops the charge of an earlier offer so it cannot be refunded for this one. Callers with a
    // charge set it after this function returns.
    f.offer_charged = Dict();

    std::unique_ptr<Control> dialog;
    bool from_layout = false;
    if (LayoutRef layout = game.assets().feature_scene(f.dialog_scene)) {
        LayoutResult made = layout->instance();
        // The layout counts only if it was built without error and its root is a Control. Anything
        // else falls through to the dialog built in code, so a broken layout still leaves a usable
        // window.
        if (made.ok && made.root && made.root->as_control()) {
            dialog.reset(static_cast<Control*>(made.root.release()));
            from_layout = true;
        }
    }
    if (!dialog) dialog = build_code_dialog(game);
    dialog->set_name("RecruitDialog");
    dialog->theme = ui::game_theme();
    // Later fills and fits read this mark to choose between the two kinds of dialog, so it must be
    // set before either runs.
    dialog->set_meta("recruit_from_layout", from_layout);
    Control* raw = stack.open_dialog(RECRUIT_DIALOG_FIELD, std::move(dialog), true);
    if (!raw) return nullptr;
    if (ColorRect* backdrop = stack.dialog_overlay()) backdrop->color = Color(0, 0, 0, 0.9f);
    if (from_layout) {
        if (auto* title = node_as<Label>(raw, "TitleLabel"))
            set_label(title, RECRUIT_DIALOG_TITLE, 42, Color::from_html("#fff4c8"), DARK_OUTLINE,
                      6);
        populate_recruit_dialog_scene(game);
        // Starts after the fill, so the reveal works on nodes that already show this candidate.
        start_recruit_reveal_sequence(game);
    } else {
        fill_built_layout(game, raw);
        populate_reshape_button(game,
                                node_as<BaseButton>(raw, "Panel/Buttons/SpecialRerollButton"));
        configure_recruit_close_button(game, raw);
    }
    // A press outside the help text closes it.
    shell::GameHost* g = &game;
    // The hook can outlast one press, so it holds the dialog weakly, and the life token ties it to
    // the dialog. It returns false on each path, so the press that closes the help text still
    // reaches the button under it.
    auto weak = raw->weak_ref<Control>();
    if (SceneTree* tree = raw->get_tree())
        tree->gui().add_pre_gui_hook(
            [g, weak](const InputEvent& e) {
                if (!weak.valid() || !e.is_press()) return false;
                if (weak->get_node(TOOLTIP_NAME) &&
                    !recruit_point_inside_help_target(*g, e.position))
                    close_recruit_help_tooltip(*g);
                return false;
            },
            raw->life_token());
    return raw;
}

void populate_recruit_dialog_scene(shell::GameHost& game) {
    Control* dialog = recruit_dialog(game);
    if (!dialog) return;
    Dict candidate = candidate_of(game);
    // The built dialog redraws just its value nodes here. Its reshape and close buttons were set
    // up when it was shown and stay as they are.
    if (!dialog->get_meta("recruit_from_layout", Value(false)).as_bool()) {
        fill_built_layout(game, dialog);
        return;
    }
    // These layout nodes are replaced by the role card, the panels and the stamp drawn below, and
    // would show through or beside them. The sign button is disabled as well as hidden, because
    // closing is what signs.
    ui::hide_dialog_nodes(
        dialog, {"Illustration", "RealmBadgeSlot", "PortraitSlot", "NameFrame", "NameLabel",
                 "GenderLabel", "StatRows", "InfoFrame", "EvaluationLabel", "Buttons/SignButton"});
    if (auto* sign = node_as<BaseButton>(dialog, "Buttons/SignButton")) sign->set_disabled(true);
    Control* slot = control_at(dialog, "RecruitRoleTemplate");
    // A slot that exists but has no width counts as missing, and the card then gets a fixed place
    // at 0.54 of its base size.
    Rect2 rect = slot && slot->get_size().x > 0
                     ? Rect2(slot->get_position(), slot->get_size())
                     : Rect2({69, 158}, ui::main_role_template_base_size() * 0.54f);
    if (slot)
        if (Node* old = slot->get_node("RoleCardPreview")) {
            // Renamed before the new card is added, so the search for "RoleCardPreview" below
            // finds the new one and not the one waiting to be removed.
            old->set_name("OldRoleCardPreview");
            old->queue_free();
        }
    if (Control* holder = ui::add_dialog_character_template(
            game, dialog, "RecruitRoleTemplate", candidate, rect,
            candidate.get_string("member_post"), true, true, true, true))
        if (auto* card = holder->find_child_as<Control>("RoleCardPreview")) {
            ui::normalize_static_role_template_card(card);
            // Done once now and once more after the current work has finished, when later layout
            // steps may have changed the card. The dialog can be closed or refilled in between,
            // hence the weak reference.
            auto weak = card->weak_ref<Control>();
            card->call_deferred([weak] {
                if (weak.valid()) ui::normalize_static_role_template_card(weak.get());
            });
        }
    if (auto* innate = node_as<TextureRect>(dialog, "InnateTitle")) {
        innate->show();
        innate->set_texture(ui::ui_texture("character_detail_innate_title"));
        // The ribbon art carries no words: the title is written over it.
        auto* text = dynamic_cast<Label*>(innate->get_node("InnateText"));
        if (!text) {
            auto made = std::make_unique<Label>();
            made->set_name("InnateText");
            text = innate->add_child(std::move(made));
        }
        text->show();
        text->set_rect(Rect2({0, 0}, innate->get_size()));
        set_label(text, "先天属性", 24, Color::from_html("#ffe9a8"), DARK_OUTLINE, 5);
    }
    fill_talents(game, dialog, candidate);
    fill_radar(game, dialog, candidate);
    fill_root_info(game, dialog, candidate);
    // Fitted twice on purpose. The first fit settles the dialog's size, which the stamp needs for
    // centring; the stamp then adds height at the bottom, and the second fit takes that in.
    // Leaving out the second would size the dialog for content without its stamp.
    fit_recruit_dialog_to_current_content(game);
    populate_recruit_evaluation_art(game, dialog);
    populate_reshape_button(game, node_as<BaseButton>(dialog, "Buttons/SpecialRerollButton"));
    configure_recruit_close_button(game, dialog);
    fit_recruit_dialog_to_current_content(game);
}

void fit_recruit_dialog_to_current_content(shell::GameHost& game) {
    Control* dialog = recruit_dialog(game);
    if (!dialog) return;
    ui::WindowLayoutService* service = game.dialogs().layout_service();
    // Only a dialog from the layout has its length fitted to its content; the built one keeps its
    // fixed size. The close button is left out of the measure, since it hangs below the bottom
    // edge and would otherwise lengthen the dialog that it is placed under.
    if (dialog->get_meta("recruit_from_layout", Value(false)).as_bool())
        ui::fit_long_dialog_to_screen(
            service, dialog,
            Dict{{"content_bottom_gap", RECRUIT_CONTENT_BOTTOM_GAP},
                 {"content_to_bottom_roll_gap", RECRUIT_LAYOUT_GAP},
                 {"bottom_roll_visual_top", RECRUIT_BOTTOM_ROLL_VISUAL_TOP},
                 {"exclude_nodes", Array{"CloseButton"}},
                 {"layout_close_button", false},
                 {"center_y", false}});
    const Vector2 size = dialog->get_size();
    auto* close = node_as<Control>(dialog, "CloseButton");
    float bottom = size.y;
    if (close) {
        close->set_size({RECRUIT_CLOSE_BUTTON_SIZE, RECRUIT_CLOSE_BUTTON_SIZE});
        close->set_position(
            {(size.x - RECRUIT_CLOSE_BUTTON_SIZE) / 2.0f, size.y + RECRUIT_CLOSE_BUTTON_GAP});
        // The footprint reaches to the lower edge of the close button. A dialog 1060 high thus
        // counts as 1060 plus the gap plus the button's size. It is stored before the popup is
        // fitted, so that the button can be kept on screen too.
        bottom = std::max(bottom, close->get_position().y + RECRUIT_CLOSE_BUTTON_SIZE);
    }
    dialog->set_meta("window_popup_footprint", Rect2(0, 0, size.x, bottom));
    if (service) service->fit_popup(dialog, 1.0f);
}

float recruit_layout_reference_bottom(shell::GameHost& game) {
    Control* dialog = recruit_dialog(game);
    if (!dialog) return 0.0f;
    float bottom = 0.0f;
    // A node counts only if it and its parents up to the dialog are shown, so content in a hidden
    // panel does not push the stamp down.
    auto visible_bottom = [&](Control* c) {
        for (Node* at = c; at && at != dialog; at = at->get_parent())
            if (Control* ac = at->as_control(); ac && !ac->is_visible()) return;
        // The lower left corner is carried into dialog coordinates, which takes in the offsets of
        // the parents. A child at y 50 and 30 high in a panel at y 400 ends at 480.
        bottom = std::max(bottom, c->get_transform_to(dialog).xform(Vector2(0, c->get_size().y)).y);
    };
    // The radar's children are measured one by one instead of the panel, so empty room at the
    // panel's foot does not count, and neither does the faint backdrop.
    if (Control* radar = control_at(dialog, "RadarPanel"))
        for (const auto& child : radar->children())
            if (auto* c = child->as_control(); c && c->get_name() != "RadarBg") visible_bottom(c);
    if (Control* info = control_at(dialog, "RootInfo")) visible_bottom(info);
    return bottom;
}

// ---------------------------------------------------------------- help texts

void open_recruit_talent_tooltip(shell::GameHost& game, const std::string& text, Control* anchor) {
    Control* dialog = recruit_dialog(game);
    if (!dialog || !anchor) return;
    // Comes before the test for blank text, so pressing a talent without a description still
    // clears the help text of the one before.
    close_recruit_help_tooltip(game);
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return;
    const TooltipSize size = recruit_tooltip_size(ui::text_width_for_font(text, 21), text);
    auto box = std::make_unique<Panel>();
    box->set_name(TOOLTIP_NAME);
    box->mouse_filter = MouseFilter::Ignore;
    box->add_theme_stylebox_override(
        "panel", ui::make_style(Color(0, 0, 0, 0.88f), Color(1, 1, 1, 0.3f), 1, 10));
    // The anchor sits inside a panel while the box is added to the dialog, so its corner is first
    // turned into dialog coordinates.
    const Rect2 a(anchor->get_transform_to(dialog).xform(Vector2()), anchor->get_size());
    box->set_rect(Rect2({a.position.x + a.size.x / 2 - size.width / 2,
                         a.position.y - 50 - size.height + a.size.y * 0},
                        {size.width, size.height}));
    // Its top 50 above the anchor's top, kept inside the dialog.
    Vector2 at{a.position.x + a.size.x / 2 - size.width / 2, a.position.y - 50};
    // Centred on the anchor, then held inside the dialog. In a dialog 660 wide, a box of 240 over
    // an anchor at x 600 and 100 wide would start at 530 and is moved to 420. The inner max keeps
    // the upper bound from falling below 0 when the box is wider than the dialog, as clamp
    // requires.
    at.x = std::clamp(at.x, 0.0f, std::max(0.0f, dialog->get_size().x - size.width));
    box->set_position(at);
    box->set_z_index(50);
    auto label = ui::make_label(text, 21, HAlign::Center);
    label->set_name("Text");
    label->set_wrap(WrapMode::Word);
    label->vertical_alignment = VAlign::Center;
    ui::style_scene_label(label.get(), 21, Color(1, 1, 1, 1), DARK_OUTLINE, 2);
    label->set_wrap(WrapMode::Word);
    // Leaves 18 at the sides and 14 above and below: a box of 240 by 80 gives the text 204 by 52.
    label->set_rect(Rect2(18, 14, size.width - 36, size.height - 28));
    box->add_child(std::move(label));
    dialog->add_child(std::move(box));
}

void close_recruit_help_tooltip(shell::GameHost& game) {
    Control* dialog = recruit_dialog(game);
    if (!dialog) return;
    if (Node* tip = dialog->get_node(TOOLTIP_NAME)) {
        // Queued removal leaves the node in the tree for a while. Renaming it makes the lookup by
        // name miss it at once, so a new help text can take the name in the same press.
        tip->set_name("ClosedRecruitHelpTooltip");
        if (auto* c = tip->as_control()) c->hide();
        tip->queue_free();
    }
}

bool recruit_point_inside_help_target(shell::GameHost& game, Vector2 canvas_point) {
    Control* dialog = recruit_dialog(game);
    if (!dialog) return false;
    // The point arrives in canvas coordinates and is turned into the node's own, so the test holds
    // when the dialog is scaled or moved. A node hidden by one of its parents does not count.
    auto inside = [&](Control* c) {
        return c && c->is_visible_in_tree() && c->has_point(c->to_local(canvas_point));
    };
    // A press on the help text or on a button that opens one is left to that target. The opening
    // function closes the old text by itself.
    if (inside(control_at(dialog, TOOLTIP_NAME))) return true;
    for (int i = 0; i < 4; ++i)
        if (inside(control_at(dialog, "TalentPanel/TalentHit" + std::to_string(i)))) return true;
    return inside(control_at(dialog, "RootInfo/SpiritRootHelpHit"));
}

// ---------------------------------------------------------------- closing signs

void handle_recruit_close_pressed(shell::GameHost& game) {
    Control* dialog = recruit_dialog(game);
    // While the signing transition runs the dialog is still there, so further presses are dropped.
    if (recruit_fields(game.host()).transition_running || !dialog) return;
    // A press during the reveal completes it at once and goes on to sign, so one press is enough
    // and signing starts from the finished picture.
    if (RecruitRevealController* reveal = recruit_reveal_controller(dialog);
        reveal && reveal->is_playing())
        reveal->finish_immediately();
    sign_recruit_candidate(game);
}

void sign_recruit_candidate(shell::GameHost& game) {
    Host& host = game.host();
    RecruitFields& f = recruit_fields(host);
    // The field is emptied on success, so a second call finds nothing to sign and the same person
    // cannot be seated twice.
    if (f.candidate.empty()) return;
    SignWorld world = sign_world(host);
    SignOutcome outcome = recruit::sign_recruit_candidate(world, f.candidate);
    ui::DialogStack& stack = game.dialogs();
    if (!outcome.signed_in) {
        // Every refusal closes the dialog and gives back what the offer charged.
        give_back_offer(game);
        Control* dialog = recruit_dialog(game);
        std::string notice = outcome.notice;
        // The notice waits until the closing effect is done, or comes at once when there is no
        // dialog to close. It holds its own copy of the text, since `outcome` is gone by then.
        auto show = [&stack, notice] { ui::open_notice_dialog(stack, notice); };
        if (dialog)
            stack.close_dialog_with_effect(dialog, show);
        else
            show();
        return;
    }
    // The price is now spent, so its record goes first and nothing can refund it later. Forgetting
    // the pending offer comes before the save, so the saved game does not bring the signed person
    // back as an offer.
    f.offer_charged = Dict();
    f.candidate = Dict();
    forget_pending_offer(host);
    // A signed recruit is saved in the frames after the tap's (the world waiting), not in
    // it; a failed save is told as every save failure is, and the recruit stays.
    shell::save_in_background(host, nullptr, nullptr);

    // Copied out of `outcome` because `after` may run at the end of the transition, long after
    // this function has returned.
    const Dict person = outcome.person;
    const bool refilled = outcome.refilled;
    const std::string split =
        outcome.split_children.empty() ? std::string() : outcome.chain_department;
    shell::GameHost* g = &game;
    auto after = [g, person, refilled, split] {
        // Refilling a vacancy brings no gain in sect power, so the floating number is shown only
        // for a new seat.
        if (!refilled) {
            ui::FloatingGains& gains = g->floating_gains();
            gains.show_floating_gain("+" + std::to_string(RECRUIT_SECT_POWER_GAIN),
                                     gains.resource_float_position("sect_power"),
                                     Color::from_html(SECT_POWER_GAIN_COLOR));
        }
        // Set only when this signing split a department. The tip appears even if the leader's seat
        // is empty; just the camera move needs a person.
        if (!split.empty()) {
            Dict leader = sect::department_leader_member(g->host().roster, split);
            if (!leader.empty()) g->main_screen().animate_focus_on_person_card(leader, 0.0, {});
            g->show_small_tip(sect::department_display_name(split) + "分脉已成，待寻缘招纳主事",
                              SPLIT_TIP_COLOR);
        }
    };
    Control* dialog = recruit_dialog(game);
    // With effects on, the transition takes over closing the dialog and calling `after`. The code
    // below does the same steps at once for the other cases.
    if (dialog && ui::ui_effects_enabled()) {
        play_recruit_sign_transition(game, person, after);
        return;
    }
    if (dialog) stack.close_dialog_node(dialog);
    // The main screen must be back before the map can be moved to the new card. `after` comes
    // last, so its move to a split department's leader, if there is one, follows the move to the
    // recruit.
    game.return_to_main_screen_after_signing();
    // Where the flight would have left the map: on the new person's card.
    game.main_screen().animate_focus_on_person_card(person, 0.0, {});
    after();
}

void request_recruit_foundation_reshape(shell::GameHost& game) {
    Host& host = game.host();
    RecruitFields& f = recruit_fields(host);
    Control* dialog = recruit_dialog(game);
    // A reshape works on the candidate in view, so it needs both the record and an open dialog.
    // Presses during the reveal are dropped rather than cutting it short as closing does, so
    // crystals are not spent before the current result has been seen.
    if (f.candidate.empty() || !dialog || f.transition_running) return;
    if (RecruitRevealController* reveal = recruit_reveal_controller(dialog);
        reveal && reveal->is_playing())
        return;
    SceneTree* tree = dialog->get_tree();
    // The fields are filled by position. The current frame and the frame of the last reshape go in
    // together so the rules can tell repeated presses apart; a dialog outside a tree passes 0.
    ReshapeRequest request{host.roster,
                           host.people_host,
                           f.candidate_cache,
                           f.candidate,
                           tree ? static_cast<int64_t>(tree->frame_count()) : 0,
                           f.last_reshape_frame,
                           [&host] { return shell::save_game(host); }};
    switch (request_recruit_foundation_reshape(request)) {
        case ReshapeResult::IGNORED:
            return;
        case ReshapeResult::NEEDS_JADE:
            // Tries the supply window first. The tip naming the cost is for a game in which no
            // feature opens under that name, so the press still gets an answer.
            game.open_feature("recruit_jade_supply", Dict{{"resource", "recruit_jade"}});
            if (!game.game_features().opens("recruit_jade_supply"))
                game.show_small_tip(
                    shell::authored_text("recruit.reshape.crystal_short",
                                         {{"cost", std::to_string(RECRUIT_RESHAPE_CRYSTAL_COST)}}));
            return;
        case ReshapeResult::SAVE_FAILED:
            game.refresh_resource_hud();
            game.show_small_tip(RESHAPE_SAVE_FAILED_TIP);
            return;
        case ReshapeResult::RESHAPED:
            break;
    }
    // The jade spent counts for the tasks.
    if (auto* tasks = host.features.service<registry::TaskShortcutService>())
        tasks->refresh_main_task_shortcut();
    game.refresh_resource_hud();
    // The same dialog is filled again from the changed candidate, without closing it, and the
    // recorded charge therefore stays. The reveal must start after the fill, or it would play over
    // the old values.
    populate_recruit_dialog_scene(game);
    start_recruit_reveal_sequence(game);
}

// ---------------------------------------------------------------- expulsion

void request_expel_character(shell::GameHost& game, const Dict& person) {
    // A person without a seat, the sect leader among them, gets no question at all. The limit is
    // checked before asking, so the player is not made to confirm something that would then be
    // refused.
    if (character_slot(game.host().roster, person).empty()) return;
    if (expulsion_limit_reached(game.host().roster.state)) {
        game.show_small_tip(EXPEL_LIMIT_TIP);
        return;
    }
    shell::GameHost* g = &game;
    // Held by the confirm handler, since `person` is only a reference and may be gone when the
    // player answers.
    Dict who = person;
    ui::open_confirm_dialog(
        game.dialogs(), EXPEL_CONFIRM_TEXT, [g, who] { confirm_expel_character(*g, who); }, {},
        EXPEL_CONFIRM_TITLE);
}

void confirm_expel_character(shell::GameHost& game, const Dict& person) {
    Host& host = game.host();
    // The callbacks hold `host` by reference, which is enough because they run inside the call
    // below. The rules check seat and limit once more, as either may have changed while the
    // question was open.
    ExpelWorld world{
        host.sect_host, recruit_fields(host).portraits, [&host] { return shell::save_game(host); },
        [&host] { return registry::snapshot_selections(host.modules, host); },
        [&host](const Value& taken) { registry::restore_selections(host.modules, host, taken); }};
    switch (recruit::confirm_expel_character(world, person)) {
        case ExpelResult::NO_SEAT:
            return;
        case ExpelResult::LIMIT_REACHED:
            game.show_small_tip(EXPEL_LIMIT_TIP);
            return;
        case ExpelResult::SAVE_FAILED:
            game.show_small_tip(EXPEL_SAVE_FAILED_TIP);
            return;
        case ExpelResult::EXPELLED:
            break;
    }
    // The detail window may still show the person who has just left, so it closes before the main
    // screen is shown again.
    if (Node* detail = game.dialogs().dialog("character_dialog"))
        game.dialogs().close_dialog_node(detail);
    game.show_main_screen();
}

}  // namespace veltmar::recruit
