// The popup's pages: the title, the header of role cards, the choice page's body and buttons,
// the settlement page and the item comparison page.

#include <algorithm>
#include <cmath>

#include "core/number_formatter.h"
#include "engine/containers.h"
#include "engine/layout.h"
#include "people/combat_stats_rules.h"
#include "people/cultivation_rules.h"
#include "people/equipment_rules.h"
#include "people/realm_text_rules.h"
#include "people/resource_rules.h"
#include "shell/game_host.h"
#include "shell/host.h"
#include "ui/button_feedback.h"
#include "ui/item_icon_atlas.h"
#include "ui/item_icon_catalog.h"
#include "ui/node_util.h"
#include "ui/notice_dialog.h"
#include "ui/role_card_scene.h"
#include "ui/settlement_reveal_sequence.h"
#include "ui/widget_factory.h"
#include "xunyuan/xunyuan_choice_rules.h"
#include "xunyuan/xunyuan_detail_rules.h"
#include "xunyuan/xunyuan_enemy_rules.h"
#include "xunyuan/xunyuan_roll_rules.h"
#include "xunyuan_catalog/xunyuan_choice_rules.h"
#include "xunyuan_popup/xunyuan_popup_choice_rules.h"
#include "xunyuan_popup/xunyuan_popup_result_rules.h"
#include "xunyuan_popup/xunyuan_role_header.h"
#include "xunyuan_popup/xunyuan_template_dialog.h"
#include "xunyuan_revisions/xunyuan_revisions_service.h"

namespace veltmar::xunyuan_popup {

namespace {

// Both prefixes end in a slash and ui_path and xy_path join by plain concatenation, so the rest
// must not start with one: ui_path("长通用按钮2.png") gives 美术素材/UI控件/长通用按钮2.png. XY names a folder
// inside UI, so the same picture could be reached through either helper.
constexpr const char* UI = "美术素材/UI控件/";
constexpr const char* XY = "美术素材/UI控件/寻缘系统/";
constexpr const char* NO_VIDEO_NOTICE = "暂无可播放的视频，请稍后再试";
// Added to the card height when the scrolling row is sized; without it the row's clipping would
// cut the text that hangs under the cards.
constexpr float ROLE_CARD_TEXT_OVERHANG = 34.0f;

Color hex(const char* text) {
    return Color::from_html(text);
}

// Table colours as text on paper, darkened where they would not read.
Color ink(std::string_view colour) {
    // The text behind c_str() lives until the end of this full expression, which is long enough
    // for from_html to read it. Splitting the line and keeping only the pointer would leave it
    // dangling.
    return Color::from_html(readable_on_paper(colour).c_str());
}

std::string ui_path(const std::string& rest) {
    return std::string(UI) + rest;
}
std::string xy_path(const std::string& rest) {
    return std::string(XY) + rest;
}

// Adds an empty positioned container and returns a raw pointer to it. The parent owns the box from
// then on, so callers use the pointer to fill it and must not delete it. Mouse input is ignored
// because these boxes often span the whole content width and would otherwise sit in the way of the
// controls around them.
Control* add_box(Control* parent, const std::string& name, Vector2 position, Vector2 size) {
    auto box = std::make_unique<Control>(name);
    box->set_position(position);
    box->set_size(size);
    box->mouse_filter = MouseFilter::Ignore;
    return parent->add_child(std::move(box));
}

// Stores the roll on the label itself, as five meta values, and shows the text the roll starts
// from. roll_mark reads the same five keys back, so a key or value type changed here has to change
// there too. The label keeps its starting text until something plays the roll and writes the later
// values.
void set_roll_mark(Label* label, const NumberRollMark& m) {
    label->set_meta("xunyuan_roll_from", m.from);
    label->set_meta("xunyuan_roll_to", m.to);
    label->set_meta("xunyuan_roll_show_sign", m.show_sign);
    label->set_meta("xunyuan_roll_compact_final", m.compact);
    label->set_meta("xunyuan_roll_suffix", m.suffix);
    label->set_text(number_roll_start_text(m));
}

// A button whose one picture serves every state, stretched to it, without focus, with the
// shared press feedback.
std::unique_ptr<TextureButton> picture_button(const TextureRef& art, Vector2 size) {
    auto button = std::make_unique<TextureButton>();
    button->texture_normal = art;
    button->texture_pressed = art;
    button->texture_hover = art;
    button->texture_disabled = art;
    button->texture_focused = art;
    // The art's own pixel size is ignored, so the button is exactly the size passed in and the
    // picture stretches to it. The minimum size is set as well, so that a container such as the
    // choice column keeps that size when it arranges its children.
    button->ignore_texture_size = true;
    button->stretch_mode = StretchMode::Scale;
    button->focus_mode = FocusMode::None;
    button->set_custom_minimum_size(size);
    button->set_size(size);
    ui::prepare_wuxia_impact_button(button.get());
    return button;
}

}  // namespace

// The inverse of set_roll_mark. It expects a label that was marked before, since it reads all five
// keys without testing that they are there.
NumberRollMark XunyuanTemplateDialog::roll_mark(const Label* label) {
    NumberRollMark m;
    m.from = label->get_meta("xunyuan_roll_from").as_int();
    m.to = label->get_meta("xunyuan_roll_to").as_int();
    m.show_sign = label->get_meta("xunyuan_roll_show_sign").as_bool();
    m.compact = label->get_meta("xunyuan_roll_compact_final").as_bool();
    m.suffix = label->get_meta("xunyuan_roll_suffix").as_string();
    return m;
}

// Entry point for the page builders: a null label is skipped, and the suffix is left empty. For
// example from 0, to 120 with show_sign set describes a gain that counts up to 120 with its sign.
void XunyuanTemplateDialog::mark_number_roll(Label* label, int64_t from, int64_t to, bool show_sign,
                                             bool compact) {
    if (!label) return;
    set_roll_mark(label, {from, to, show_sign, compact, ""});
}

// ---------------------------------------------------------------- title

void XunyuanTemplateDialog::set_title(const std::string& raw) {
    // Without the content layer there is nowhere to put the title, so nothing is built. The frame
    // comes first because the label's place and default size are worked out from the frame's.
    Control* content = layer("SceneContent");
    if (!content) return;
    std::string title = short_title(raw);
    // The frame size is settled in three steps: the size of this rarity's picture, then the
    // default if either side is not positive (the picture did not load), then the authored frame's
    // size if the layout has one with a positive width. The last step that applies wins.
    Vector2 frame_size = texture_size(title_frame_path(current_rarity_));
    if (frame_size.x <= 0 || frame_size.y <= 0) frame_size = TITLE_FRAME_DEFAULT_SIZE;
    if (const Control* authored = layout_control("SceneContent/TitleFrame"))
        frame_size = authored->get_size().x > 0 ? authored->get_size() : frame_size;
    // Centred by default. An authored TitleFrame replaces this x with its own, though not the y,
    // which is worked out below from the title band.
    float x = (CONTENT_WIDTH - frame_size.x) * 0.5f;
    if (current_rarity_ != 1 || layout_control("SceneContent/TitleFrame"))
        if (const Control* authored = layout_control("SceneContent/TitleFrame"))
            x = authored->get_position().x;
    // The frame sits on the title band of the top piece, whatever the layout says.
    float y = static_cast<float>(title_color_center_y_now()) - layout_.content_position.y -
              frame_size.y * 0.5f;
    // The y above turns the band's centre into a position inside SceneContent by taking off the
    // content's own offset, then goes up half the frame. With a centre at 100, content at 20 and a
    // frame 60 high it is 100 - 20 - 30 = 50.
    TextureRect* frame =
        add_texture(content, "TitleFrame", title_frame_path(current_rarity_), {x, y}, frame_size);
    frame->set_z_index(1);
    // The label keeps the distance from the frame that the layout gives the two, wherever the
    // frame ends up. If the layout has the frame at (100, 20) and the title at (120, 30), and the
    // frame is drawn at (90, 5), the label goes to (110, 15).
    Vector2 label_pos = layout_.title_position;
    float offset = layout_.title_position.y - layout_.title_frame_position.y;
    // By default the label is 16 narrower and 14 lower than the frame, held to at least 1 so that
    // a tiny frame cannot give a zero or negative size. An authored label with a positive width
    // replaces both sides.
    Vector2 label_size = {std::max(1.0f, frame_size.x - 16), std::max(1.0f, frame_size.y - 14)};
    if (const Control* authored = layout_control("SceneContent/TitleLabel"))
        if (authored->get_size().x > 0) label_size = authored->get_size();
    auto label = make_label(title, title_font_size(title), HAlign::Center, hex("#1e1711"),
                            hex("#f7ecd1"), 2);
    label->set_name("TitleLabel");
    label->set_ellipsis(true);
    label->set_position({label_pos.x + (x - layout_.title_frame_position.x), y + offset});
    label->set_size(label_size);
    // One above the frame's z index of 1, so the text stays on top of its frame.
    label->set_z_index(2);
    content->add_child(std::move(label));
    refresh_title_contour_glow(frame);
}

// ---------------------------------------------------------------- role cards

std::unique_ptr<Control> XunyuanTemplateDialog::make_role_card(const Dict& person,
                                                               const std::string& slot) {
    // Builds a holder with two children: the drawn card, scaled to fit, and a hit area over it
    // that opens the person's detail page. The holder has the layout's card size whatever the card
    // scene's own size is, so callers can position it without knowing the scale. The slot name
    // only selects the transform used by fit_main_role_template_card.
    auto holder = std::make_unique<Control>("XunyuanRoleCard");
    holder->set_size(layout_.role_card_size);
    holder->set_custom_minimum_size(layout_.role_card_size);
    holder->mouse_filter = MouseFilter::Ignore;
    // The card's realm line may hang below the holder's lower edge, so clipping here would cut it
    // off.
    holder->clip_contents = false;

    // The card comes from the layout scene, or from a shell built in code if the scene cannot be
    // loaded or its root is not a control. as_control is tested before release, because releasing
    // first and then getting null would lose the node without freeing it.
    std::unique_ptr<Control> card;
    LayoutResult made = instance_layout(ui::MAIN_ROLE_CARD_SCENE_PATH);
    if (made.ok && made.root && made.root->as_control())
        card.reset(made.root.release()->as_control());
    if (!card) card = ui::make_node_card_shell();
    // Both the fallback filling and the fitting step look up children under CharacterPreview.
    // Without this node the fallback would return early and leave the card blank.
    if (!card->get_node("CharacterPreview")) {
        auto preview = std::make_unique<Control>("CharacterPreview");
        preview->set_size(card->get_size().x > 0 ? card->get_size() : ROLE_TEMPLATE_BASE_SIZE);
        card->add_child(std::move(preview));
    }
    card->set_name("MainRoleTemplate");
    std::string role = role_card_role_text(person);
    std::string name = person.get_string("name");
    if (name.empty()) name = "无名";
    // An encounter person's realm shows as stored, never as worked out from experience.
    Dict shown = person;
    if (person.get_bool("xunyuan_encounter", false) && person.has("martial_exp")) {
        // The copy is made before the erase so that the caller's record keeps its martial_exp.
        // Only the drawing code gets this reduced copy; the hit area further down is given the
        // full person.
        shown = person.duplicate(false);
        shown.erase("martial_exp");
    }
    // The shared scene filler needs the game, so a dialog without one draws a simpler card from
    // the same fields.
    if (game_) {
        ui::populate_role_card_scene(*game_, card.get(), name, role, "", true, shown, false);
    } else {
        populate_fallback_role_card(card.get(), shown, role, name);
    }
    ui::apply_role_card_texture_sampling(card.get());
    Control* raw = holder->add_child(std::move(card));
    // Fitting runs after the card is filled, since it resizes the RoleLabel and LevelBadge text,
    // and on the fallback path those labels exist only once the card has been populated.
    fit_main_role_template_card(raw, layout_.role_card_size, slot);
    // Every control inside the card stops taking the mouse, so presses go to the hit area instead
    // of being caught by a picture or label. The hit area is a sibling of the card, not a child,
    // and so is not touched by this walk.
    ui::walk_tree(raw, [](Node* n) {
        if (Control* c = n->as_control()) c->mouse_filter = MouseFilter::Ignore;
    });
    auto hit = std::make_unique<RoleDetailHitArea>();
    // A layout without a card width would give a hit area nobody can press, so the default card
    // size stands in for it.
    hit->set_size(layout_.role_card_size.x > 0 ? layout_.role_card_size : ROLE_CARD_SIZE);
    // Takes a copy of the full person, not of the reduced one that was drawn, so the detail page
    // still receives martial_exp and later changes to the caller's record do not reach it.
    hit->person = person.duplicate(true);
    hit->set_z_index(5);
    // The callback can outlive the dialog, so it holds a weak reference and does nothing once the
    // dialog is gone or has no game.
    WeakRef<XunyuanTemplateDialog> weak = weak_ref<XunyuanTemplateDialog>();
    hit->open_detail = [weak](const Dict& p) {
        XunyuanTemplateDialog* d = weak.get();
        if (!d || !d->game_) return;
        d->game_->open_feature("xunyuan_role_card_detail", Dict{{"person", Value(p)}});
    };
    holder->add_child(std::move(hit));
    return holder;
}

void XunyuanTemplateDialog::populate_fallback_role_card(Control* card, const Dict& person,
                                                        const std::string& role,
                                                        const std::string& name) {
    // Used when there is no game to fill the card scene. All its nodes go under CharacterPreview
    // and take their measures from that node's size, so the preview must have its size before this
    // runs.
    Control* preview = card->get_node_as<Control>("CharacterPreview");
    if (!preview) return;
    Vector2 size = preview->get_size();
    // dharma_level is used if the record has that key, even when it is 0; only a record without it
    // falls back to dharma_level_index. The clamp keeps odd values inside the range the
    // backgrounds cover.
    int64_t dharma =
        std::clamp<int64_t>(person.has("dharma_level") ? person.get_int("dharma_level", 0)
                                                       : person.get_int("dharma_level_index", 0),
                            0, 4);
    // Levels 1 and 2 share a background: 0 gives 01, 1 and 2 give 02, 3 gives 03 and 4 gives 04.
    // If the chosen picture is missing, 01 is used instead.
    const char* bg = dharma == 4 ? "04" : dharma == 3 ? "03" : dharma >= 1 ? "02" : "01";
    std::string bg_path = ui_path(std::string("角色模板/角色背景/") + bg + ".png");
    if (!tex(bg_path)) bg_path = ui_path("角色模板/角色背景/01.png");
    // The node is added even when its texture is missing, so the card's child names stay the same
    // and the gap is only visual.
    auto add = [&](const char* node, TextureRef t) {
        auto rect = texture_node(node, "", size);
        rect->stretch_mode = StretchMode::KeepAspectCentered;
        if (t) rect->set_texture(t);
        preview->add_child(std::move(rect));
    };
    add("RoleBg", tex(bg_path));
    add("AvatarMask", portrait_texture(person));
    // The stored index counts from 0 and the pictures from 1, hence the + 1. Index 0 gives 1.png
    // and 7 gives 8.png, while -3 is held at 1.png and 9 at 8.png.
    int64_t realm = std::clamp<int64_t>(person.get_int("jianghu_level_index", 0) + 1, 1, 8);
    add("RealmTag", tex(ui_path("角色模板/角色境界框/" + std::to_string(realm) + ".png")));
    auto level =
        make_label(people::realm_summary_from_indices(person.get_int("jianghu_level_index", 0),
                                                      person.get_int("jianghu_sublevel_index", 0)),
                   40, HAlign::Center, hex("#fff8df"), hex("#24150c"), 12);
    level->set_name("LevelBadge");
    level->set_rect({{0, size.y * 0.02f}, {size.x, 70}});
    preview->add_child(std::move(level));
    auto title =
        make_label(role + " " + name, 44, HAlign::Center, hex("#fff8df"), hex("#24150c"), 10);
    title->set_name("RoleLabel");
    title->set_ellipsis(true);
    // The line is 70 high and starts 80 above the lower edge, which leaves 10 free below it. A
    // name too long for the width ends in an ellipsis.
    title->set_rect({{0, size.y - 80}, {size.x, 70}});
    preview->add_child(std::move(title));
}

void XunyuanTemplateDialog::fit_main_role_template_card(Control* card, Vector2 holder,
                                                        const std::string& slot) {
    // Finds the card's unscaled size from the first source with both sides positive: its own size,
    // its minimum size, the preview's size, then the default. The size is used as a divisor of
    // sorts for all the fitting below, so zero must not get through.
    Vector2 base = card->get_size();
    if (base.x <= 0 || base.y <= 0) base = card->custom_minimum_size();
    if (base.x <= 0 || base.y <= 0)
        if (const Control* p = card->get_node_as<Control>("CharacterPreview")) base = p->get_size();
    if (base.x <= 0 || base.y <= 0) base = ROLE_TEMPLATE_BASE_SIZE;
    card->set_position({0, 0});
    card->set_size(base);
    card->set_pivot_offset({0, 0});
    float scale = 1.0f;
    // A transform authored for this slot wins if both scale factors are positive; otherwise the
    // card is fitted and centred in the holder. A zero or missing scale would make the card
    // vanish, so it counts as no transform.
    Dict t = role_template_transform(slot);
    Vector2 k = t.get("scale").as_vector2();
    if (!t.empty() && k.x > 0 && k.y > 0) {
        Vector2 at = t.get("position").as_vector2();
        card->set_scale(k);
        // The two factors may differ, but the text is corrected by a single number, and the
        // smaller one is used for it.
        scale = std::min(k.x, k.y);
        if (t.get_bool("placeholder", false)) {
            // Here the card scales about its centre, so its position is shifted to bring the
            // visible corner back to the authored point. With base 200, scale 0.5 and a target x
            // of 10 the position is 10 - 100 + 50 = -40. Scaling about 100 then moves the left
            // edge in by 50, and -40 + 50 is 10.
            card->set_pivot_offset(base * 0.5f);
            card->set_position(at - base * 0.5f + base * k * 0.5f);
        } else {
            card->set_position(at);
        }
    } else {
        // One factor for both sides keeps the card's proportions, and what is left over is split
        // evenly. A 400 by 600 base in a 200 by 330 holder at scale 0.5 is drawn 200 by 300, at
        // (0, 15).
        scale = role_card_fit_scale(base, holder);
        card->set_scale({scale, scale});
        card->set_position(
            {(holder.x - base.x * scale) * 0.5f, (holder.y - base.y * scale) * 0.5f});
    }
    // At a scale of about 1 the correction would change nothing, so the labels are left alone.
    if (std::fabs(scale - 1.0f) < 1e-4f) return;
    // Text drawn at its shown size: the labels grow by the scale and are scaled back.
    for (const char* path : {"CharacterPreview/RoleLabel", "CharacterPreview/LevelBadge"}) {
        auto* label = card->get_node_as<Label>(path);
        // The mark keeps a label from being corrected twice; a second pass would shrink its font
        // again and stretch it further.
        if (!label || label->has_meta("xunyuan_text_compensated")) continue;
        label->set_meta("xunyuan_text_compensated", true);
        Vector2 s = label->get_size();
        // At a card scale of 0.5, a 400 by 70 label with font 40 and outline 12 becomes 200 by 35
        // with font 20 and outline 6, and is scaled up by 2. The card's 0.5 cancels that 2, so the
        // glyphs are drawn at size 20 with no resampling. Position is not changed, so the label
        // stays where the card's layout put it.
        label->set_size(s * scale);
        int font = label->get_theme_font_size();
        int outline = label->get_theme_constant("outline_size", 0);
        // Font sizes are whole numbers, so the result is rounded and held to at least 1. The
        // outline may fall to 0, which just means no outline.
        label->add_theme_font_size_override(
            "font_size", std::max(1, static_cast<int>(std::lround(font * scale))));
        label->add_theme_constant_override(
            "outline_size", std::max(0, static_cast<int>(std::lround(outline * scale))));
        label->set_scale({1.0f / scale, 1.0f / scale});
    }
}

// ---------------------------------------------------------------- header

Dict XunyuanTemplateDialog::encounter_person_of(const Dict& encounter) const {
    // Completes an encounter record into a person that can be drawn as a card. Portraits are
    // looked up through the rules host; without one the lookup returns an empty path. An encounter
    // without a role is labelled from the general word 寻缘.
    xunyuan::XunyuanHost* rules = rules_host();
    auto portrait = [rules](std::string_view gender, std::string_view seed) {
        return rules ? xunyuan::xunyuan_fixed_portrait_card_path(*rules, gender, seed)
                     : std::string();
    };
    std::string role = encounter.get_string("role");
    if (role.empty()) role = "寻缘";
    return encounter_person(person_, encounter, people::encounter_affiliation_label(role),
                            portrait);
}

Dict XunyuanTemplateDialog::battle_person_of(const Dict& battle) const {
    // The rules host is asked first, since it can build a whole enemy for the current rarity. If
    // there is no host, or it returns an empty record, the opponent is put together from the
    // battle's own fields and person_ instead.
    if (xunyuan::XunyuanHost* rules = rules_host()) {
        Dict enemy = xunyuan::make_battle_enemy_person(*rules, person_, current_rarity_, battle);
        if (!enemy.empty()) return enemy;
    }
    std::string role = battle.get_string("enemy_role");
    if (role.empty()) role = "寻缘对手";
    return fallback_battle_person(person_, battle, people::encounter_affiliation_label(role), {});
}

Control* XunyuanTemplateDialog::make_character_header(Control* parent, const Dict& node) {
    const PopupLayout& l = layout_;
    // Lays out the cards in one of three ways by the number of people: one alone is centred, two
    // stand either side of a separator, and three or more put the trigger on the left and the rest
    // in a scrolling row. The box takes the full content width, not the layout's header width, so
    // that the centred card and the row can be placed against CONTENT_WIDTH.
    Control* header = add_box(parent, "CharacterHeader", l.character_header_position,
                              {CONTENT_WIDTH, l.character_header_size.y});
    header->set_z_index(1);
    bool recruit = xunyuan::template_type_id(template_) == "gate_guest";
    // The order matters: entry 0 becomes the trigger card and the later ones the encounter cards.
    // The list must hold at least one person, because entry 0 is read without a test. The two
    // callbacks turn encounter and battle records into people only where header_people asks for
    // them.
    std::vector<Dict> people = header_people(
        person_, template_, node, visible_story_text_,
        [this](const Dict& e) { return encounter_person_of(e); },
        [this](const Dict& b) { return battle_person_of(b); }, recruit);
    if (people.size() == 1) {
        auto card = make_role_card(people[0], "trigger");
        card->set_name("SoloRoleCard");
        card->set_position({(CONTENT_WIDTH - l.role_card_size.x) * 0.5f, l.left_card_position.y});
        header->add_child(std::move(card));
        return header;
    }
    auto trigger = make_role_card(people[0], "trigger");
    trigger->set_name("TriggerRoleCard");
    trigger->set_position(l.left_card_position);
    header->add_child(std::move(trigger));
    // The separator takes its width from the layout but its height from the cards, so it matches
    // them when the card size changes.
    add_texture(header, "RoleSeparator", xy_path("角色分割符.png"), l.role_separator_position,
                {l.role_separator_size.x, l.role_card_size.y});
    // A single encounter card has its own layout position and needs no scrolling. It is named
    // EncounterRoleCard01, the same name the first card of the scrolling row gets.
    if (people.size() == 2) {
        auto card = make_role_card(people[1], "encounter");
        card->set_name("EncounterRoleCard01");
        card->set_position(l.single_encounter_card_position);
        header->add_child(std::move(card));
        return header;
    }
    auto scroll = std::make_unique<EncounterScroll>();
    scroll->set_position(l.right_card_position);
    // The row clips sideways only: the cards' realm line hangs below them.
    scroll->set_size({std::max(1.0f, CONTENT_WIDTH - l.right_card_position.x),
                      l.role_card_size.y + ROLE_CARD_TEXT_OVERHANG});
    // The step is never smaller than a card plus its gap, so neighbours cannot overlap whatever
    // the layout says. If the layout asked for 150 with cards 200 wide and a gap of 12, the step
    // would be 212.
    float step = std::max(l.encounter_card_step, l.role_card_size.x + ROLE_CARD_GAP);
    int count = static_cast<int>(people.size()) - 1;
    auto row = std::make_unique<Control>("EncounterScrollRow");
    row->mouse_filter = MouseFilter::Ignore;
    row->set_size(
        {encounter_scroll_row_width(count, step, l.role_card_size.x), l.role_card_size.y});
    // Entry 0 is already on the left as the trigger, so card i shows person i + 1. Names count
    // from 01 as well, while the x position uses the index from 0.
    for (int i = 0; i < count; ++i) {
        auto card = make_role_card(people[static_cast<size_t>(i + 1)], "encounter");
        char name[32];
        std::snprintf(name, sizeof name, "EncounterRoleCard%02d", i + 1);
        card->set_name(name);
        card->set_position({encounter_scroll_card_x(i, step), 0});
        row->add_child(std::move(card));
    }
    scroll->add_child(std::move(row));
    header->add_child(std::move(scroll));
    return header;
}

// ---------------------------------------------------------------- choice page

RichTextLabel* XunyuanTemplateDialog::add_body_label(Control* parent, const std::string& text,
                                                     Vector2 position, Vector2 size, int font_size,
                                                     const std::string& name) {
    // The story text is marked up with the terms of this person and template, then shown in a box
    // that clips. Anything beyond the given height is cut, so the size and font passed in must
    // already be planned for the text.
    auto label = std::make_unique<RichTextLabel>();
    label->set_name(name);
    label->add_theme_font_override("normal_font", font());
    label->add_theme_font_size_override("normal_font_size", font_size);
    label->add_theme_color_override("default_color", hex("#1f1914"));
    label->add_theme_color_override("font_outline_color", hex("#f8edd0"));
    label->add_theme_constant_override("outline_size", 1);
    label->mouse_filter = MouseFilter::Ignore;
    label->clip_contents = true;
    // The width is cut so that the text ends at least 18 short of the content's right edge,
    // however wide the plan made it. The lower limit of 1 covers a position so far right that no
    // room is left.
    float width = std::min(size.x, std::max(1.0f, CONTENT_WIDTH - position.x - 18.0f));
    label->set_position(position);
    label->set_size({width, size.y});
    label->set_text(highlight_story_text(text, highlight_terms(person_, template_)));
    return parent->add_child(std::move(label));
}

void XunyuanTemplateDialog::build_choice_content(const Dict& node, const std::string& /*node_id*/,
                                                 const std::vector<Dict>& choices,
                                                 const std::string& body) {
    // Stacks the header, separator, body text and buttons. It reads choice_plan_ and does not
    // compute it, so the plan must have been made for this node and these choices before the call;
    // otherwise the body and the buttons take their places from an older one.
    Control* content = layer("SceneContent");
    if (!content) return;
    make_character_header(content, node);
    add_texture(content, "BigSeparator", xy_path("大分隔符.png"), layout_.big_separator_position,
                layout_.big_separator_size);
    int font_size = choice_plan_.body_font_size > 0 ? choice_plan_.body_font_size : 25;
    add_body_label(content, body, layout_.body_position, choice_plan_.body_size, font_size,
                   "BodyLabel");
    double area = choice_button_area_height(static_cast<int>(choices.size()),
                                            layout_.choice_button_size.y, layout_.choice_gap);
    double body_bottom = layout_.body_position.y + choice_plan_.body_size.y;
    // The button column rests on the bottom of the frame, unless the body text reaches too far
    // down; then it starts BODY_BUTTON_GAP below the text. If the bottom position works out at 700
    // and the body ends at 720, the buttons start at 720 plus the gap and not over the text.
    double y = std::max(frame_outer_bottom() - CHOICE_BUTTON_BOTTOM_MARGIN - area,
                        body_bottom + BODY_BUTTON_GAP);
    auto box = std::make_unique<VBoxContainer>();
    box->set_name("ChoiceButtons");
    box->add_theme_constant_override("separation", static_cast<int>(layout_.choice_gap));
    box->set_position({choice_plan_.choice_buttons_position.x, static_cast<float>(y)});
    box->set_size({layout_.choice_buttons_size.x, static_cast<float>(area)});
    box->mouse_filter = MouseFilter::Ignore;
    VBoxContainer* raw = content->add_child(std::move(box));
    int shown = 0;
    for (const Dict& choice : choices) {
        // The counter is compared before it goes up, so exactly MAX_SHOWN_CHOICES buttons are
        // made. With a limit of 3 the values 0, 1 and 2 pass and the fourth choice ends the loop.
        if (shown++ >= MAX_SHOWN_CHOICES) break;
        raw->add_child(make_choice_button(choice));
    }
}

std::unique_ptr<Label> XunyuanTemplateDialog::choice_button_label(const std::string& name,
                                                                  const std::string& text,
                                                                  HAlign align, bool special,
                                                                  int size) const {
    // Special buttons have dark art and get light text with a dark outline of 3; the others get
    // dark text with a light outline of 2. The flag must agree with the picture chosen in
    // make_choice_button, or the text will be hard to read.
    auto label = special ? make_label(text, size, align, hex("#fff4bd"), hex("#2b170f"), 3)
                         : make_label(text, size, align, hex("#20150e"), hex("#fff5d4"), 2);
    label->set_name(name);
    return label;
}

std::unique_ptr<TextureButton> XunyuanTemplateDialog::make_choice_button(const Dict& choice) {
    // Builds one button: picks the picture and wording, works out the price and the attribute
    // note, lets one of four helpers or branches lay out the inside, and then connects the press.
    // A video choice and a premium choice share the special picture, but only the video one gets
    // the special node name.
    bool video = is_video_choice(choice);
    bool premium = is_premium_choice(choice);
    Vector2 size = layout_.choice_button_size;
    auto button =
        picture_button(tex(xy_path(video || premium ? "特殊按钮.png" : "普通按钮.png")), size);
    button->set_name(video ? "SpecialChoiceButton" : "ChoiceButton");

    std::string text = choice.get_string("text");
    if (text.empty()) text = "选择";
    // A video choice does not use its plain text. Its own video wording is used if it has one, and
    // otherwise the catalogue builds the wording from the choice.
    if (video && choice.get_string("xunyuan_premium_video_text").empty())
        text = xunyuan_catalog::premium_video_choice_text(choice);
    else if (video)
        text = choice.get_string("xunyuan_premium_video_text");
    xunyuan::XunyuanHost* rules = rules_host();
    // The host's cost text is preferred, the rules are the second source, and with neither the
    // text is empty. The funds cost also needs the rules and is 0 without them, while the jade
    // cost is read from the choice alone.
    std::string cost_text = host_   ? host_->choice_cost_text(person_, template_, choice)
                            : rules ? xunyuan::choice_cost_text(*rules, person_, template_, choice)
                                    : std::string();
    int64_t funds = rules ? xunyuan::choice_funds_cost(*rules, person_, template_, choice) : 0;
    int64_t jade = xunyuan::choice_jade_cost(choice);
    // The note needs both the game's roster and the host's reward multiplier, so without either of
    // them the button falls through to the plainer layouts below.
    std::string note;
    if (host_ && game_)
        note = xunyuan::known_attribute_note(game_->host().roster.state, template_, choice,
                                             host_->attribute_reward_multiplier());
    TextureButton* raw = button.get();
    // The order of the branches is the priority. A choice with a note takes the first one even if
    // it is a video or has a price, because that layout can show all of these together. The video
    // and price branches come next, and cost_text is written out in words only in the last one.
    if (!note.empty())
        add_known_attribute_choice(raw, choice, note, funds, jade, cost_text, video, premium);
    else if (video)
        add_video_choice_group(raw, text);
    else if (funds > 0 || jade > 0)
        add_choice_cost_group(raw, text, funds, jade, premium);
    else {
        std::string shown = cost_text.empty() ? text : text + "  " + cost_text;
        auto label =
            choice_button_label("Label", shown, HAlign::Center, premium, CHOICE_BUTTON_FONT_SIZE);
        label->set_position(layout_.choice_label_position);
        label->set_size(layout_.choice_label_size);
        raw->add_child(std::move(label));
    }
    WeakRef<XunyuanTemplateDialog> weak = weak_ref<XunyuanTemplateDialog>();
    // The press comes long after this function has returned, when the caller's reference may no
    // longer be valid, so the handler keeps its own Dict.
    Dict shown_choice = choice;
    raw->pressed.connect([weak, shown_choice] {
        XunyuanTemplateDialog* d = weak.get();
        if (!d) return;
        // No video plays here: a video choice that reaches the page says so instead of
        // doing nothing.
        if (is_video_choice(shown_choice)) {
            // The notice needs the game's dialogs, but the return is taken either way, so a video
            // choice does not reach request_choice from here.
            if (d->game_) {
                ui::NoticeOptions options;
                options.show_title = true;
                ui::open_notice_dialog(d->game_->dialogs(), NO_VIDEO_NOTICE, options);
            }
            return;
        }
        if (!d->host_) return;
        // Answered after the press has finished: the answer may rebuild this page.
        d->call_deferred([weak, shown_choice] {
            // The dialog is looked up again because it may have closed, or lost its host, between
            // the press and the deferred call.
            XunyuanTemplateDialog* d = weak.get();
            if (d && d->host_) d->host_->request_choice(d->person_, d->template_, shown_choice);
        });
    });
    return button;
}

void XunyuanTemplateDialog::add_choice_cost_group(TextureButton* button, const std::string& text,
                                                  int64_t funds, int64_t jade, bool premium) {
    float width = button->get_size().x;
    float height = button->get_size().y;
    // Only one currency is shown. Funds come first, so a choice with 50 funds and 3 jade shows 50
    // with the funds icon; jade appears only when the funds cost is 0.
    std::string price = price_text(funds > 0 ? funds : jade);
    std::string icon = ui_path(funds > 0 ? "资源图标/灵石.png" : "资源图标/玄晶.png");
    // The layout picks a font size and measures both texts through the callback, so the labels
    // below must use g.font_size; any other size would not match the measured widths.
    CostGroupLayout g = cost_group_layout(
        text, price, width, [this](std::string_view t, int s) { return text_width(t, s); });
    auto label = choice_button_label("Label", text, HAlign::Left, premium, g.font_size);
    // Text, price and icon follow each other from g.left. With left 40, text 100 wide and price 50
    // wide, the price starts at 40 + 100 + 8 = 148 and the icon at 148 + 50 + 4 = 202. Each label
    // is 4 wider than its measure, so that small rounding differences do not cut the last glyph.
    label->set_rect({{g.left, 2}, {g.text_width + 4, height - 4}});
    button->add_child(std::move(label));
    auto cost = choice_button_label("CostLabel", price, HAlign::Left, premium, g.font_size);
    float price_x = g.left + g.text_width + 8;
    cost->set_rect({{price_x, 2}, {g.price_width + 4, height - 4}});
    button->add_child(std::move(cost));
    add_texture(button, "CostIcon", icon,
                {price_x + g.price_width + 4, (height - CHOICE_COST_ICON_SIZE) * 0.5f},
                {CHOICE_COST_ICON_SIZE, CHOICE_COST_ICON_SIZE});
}

// The icon is 26 high and as wide as the picture's proportions ask, rounded to a whole number. If
// the picture is missing the ratio is taken as 1.5, which gives 39 by 26 and keeps the layout
// steady.
Vector2 XunyuanTemplateDialog::video_icon_size() const {
    Vector2 s = texture_size(ui_path("结算页/视频图标.png"));
    float ratio = s.y > 0 ? s.x / s.y : 1.5f;
    return {std::round(26.0f * ratio), 26.0f};
}

void XunyuanTemplateDialog::add_video_choice_group(TextureButton* button, const std::string& text) {
    float width = button->get_size().x;
    float height = button->get_size().y;
    Vector2 icon = video_icon_size();
    float text_w = text_width(text, CHOICE_BUTTON_FONT_SIZE);
    // Text, a gap of 7 and the icon are centred as one group. On a button 400 wide with text of
    // 154 and an icon of 39, the group is 200 wide and starts at 100; the icon then starts at 261
    // and ends at 300.
    float left = (width - (text_w + 7 + icon.x)) * 0.5f;
    auto label = choice_button_label("Label", text, HAlign::Left, true, CHOICE_BUTTON_FONT_SIZE);
    label->set_rect({{left, 0}, {text_w + 4, height}});
    button->add_child(std::move(label));
    add_texture(button, "VideoIcon", ui_path("结算页/视频图标.png"),
                {left + text_w + 7, (height - icon.y) * 0.5f}, icon);
}

void XunyuanTemplateDialog::add_known_attribute_choice(TextureButton* button, const Dict& choice,
                                                       const std::string& note, int64_t funds,
                                                       int64_t jade, const std::string& cost_text,
                                                       bool video, bool premium) {
    // Unlike the other layouts this one is left-aligned: the action with its note takes the room
    // on the left, and the price and icon stand at the right. The icon is the video picture for a
    // video choice, the currency for a priced one, and is left out otherwise.
    float width = button->get_size().x;
    float height = button->get_size().y;
    std::string icon;
    Vector2 icon_size;
    if (video) {
        icon = ui_path("结算页/视频图标.png");
        icon_size = video_icon_size();
    } else if (funds > 0 || jade > 0) {
        icon = ui_path(funds > 0 ? "资源图标/灵石.png" : "资源图标/玄晶.png");
        icon_size = {CHOICE_COST_ICON_SIZE, CHOICE_COST_ICON_SIZE};
    }
    // A video choice shows no price, only its icon. Where there is no funds or jade cost,
    // cost_text takes the price's place, so a cost of some other kind is still shown, without an
    // icon.
    std::string price = video                     ? std::string()
                        : (funds > 0 || jade > 0) ? price_text(funds > 0 ? funds : jade)
                                                  : cost_text;
    float price_w = price.empty() ? 0.0f : text_width(price, 22);
    // The room for price and icon is set aside first and the text gets what remains after a margin
    // of 20 on each side. At width 400 and a reserve of 90 the text is 270 wide, and the price
    // starts at 20 + 270 + 8 = 298. A very wide price can push the text down to the minimum of 1
    // but not below it.
    float reserve = known_attribute_reserve(price_w, icon.empty() ? 0.0f : icon_size.x);
    float main_w = std::max(1.0f, width - 40 - reserve);
    std::string action = known_choice_action(choice.get_string("text"));
    bool special = video || premium;
    auto label =
        choice_button_label("Label", action + note, HAlign::Left, special, CHOICE_BUTTON_FONT_SIZE);
    label->set_rect({{20, 2}, {main_w, height - 4}});
    button->add_child(std::move(label));
    float x = 20 + main_w + 8;
    if (!price.empty()) {
        auto cost = choice_button_label("CostLabel", price, HAlign::Left, special, 22);
        cost->set_rect({{x, 2}, {price_w + 4, height - 4}});
        button->add_child(std::move(cost));
        // Moves past the label, which is price_w + 4 wide, and a further gap of 4. Without a price
        // x stays put, and the icon takes the price's place.
        x += price_w + 4 + 4;
    }
    if (!icon.empty())
        add_texture(button, video ? "VideoIcon" : "CostIcon", icon,
                    {x, (height - icon_size.y) * 0.5f}, icon_size);
}

// ---------------------------------------------------------------- result pages

RichTextLabel* XunyuanTemplateDialog::add_result_story_label(Control* parent,
                                                             const std::string& text,
                                                             Vector2 position, Vector2 size,
                                                             HAlign align,
                                                             const std::string& name) {
    // Shows the outcome text in the middle of the height the page planned for it. It differs from
    // add_body_label in filling in the actor's name first and in not clipping, so a text taller
    // than planned runs on below its box.
    auto label = std::make_unique<RichTextLabel>();
    label->set_name(name);
    label->add_theme_font_override("normal_font", font());
    label->add_theme_font_size_override("normal_font_size", 30);
    label->add_theme_color_override("default_color", hex("#2b2119"));
    label->add_theme_color_override("font_outline_color", hex("#fff3d7"));
    label->add_theme_constant_override("outline_size", 1);
    label->mouse_filter = MouseFilter::Ignore;
    // The size and the text must both be set before the content height is read, because the width
    // decides where the lines wrap.
    label->set_size(size);
    std::string markup =
        highlight_story_text(fill_actor_name(text, person_), highlight_terms(person_, template_));
    // The centring tags go round the finished markup, after highlighting, so the highlighter works
    // on the story text alone.
    if (align == HAlign::Center) markup = "[center]" + markup + "[/center]";
    label->set_text(markup);
    // Centred in its box: the text block sits in the middle of the planned height.
    float content = label->get_content_height();
    // Half of the spare height goes above the text, and the box is shortened by the same amount so
    // its lower edge stays where it was. For a height of 100 and content of 60, the box moves down
    // 20 and becomes 80 high. Content taller than the box gives 0 and starts at the top.
    float dy = std::max(0.0f, (size.y - content) * 0.5f);
    label->set_position({position.x, position.y + dy});
    label->set_size({size.x, size.y - dy});
    return parent->add_child(std::move(label));
}

std::unique_ptr<TextureButton> XunyuanTemplateDialog::make_equipment_result_button(
    const std::string& text, const std::string& picture, Vector2 size) {
    // Leaves the name, position and press handler to the caller; the label covers the whole
    // button, which keeps the text centred whatever the size.
    auto button = picture_button(tex(picture), size);
    auto label = make_label(text, 30, HAlign::Center, hex("#fff4c3"), hex("#3a1b12"), 3);
    label->set_name("Label");
    label->set_rect({{0, 0}, size});
    button->add_child(std::move(label));
    return button;
}

void XunyuanTemplateDialog::build_settlement_result_content(const Dict& result) {
    // Builds the page from top to bottom: role card and summary, new items, resources, stats with
    // the realm row, cultivation and the confirm button. Sections without data are left out and
    // take no height.
    Control* content = layer("SceneContent");
    if (!content) return;
    Control* root =
        add_box(content, "SettlementResultContent", {0, 0}, {CONTENT_WIDTH, get_size().y});
    root->set_z_index(1);
    // The lower frame piece differs by rarity and its height limits the room for the page; the
    // constant is used when the picture has no height.
    double bottom_h = texture_size(frame_piece_path(current_rarity_, 3)).y;
    if (bottom_h <= 0) bottom_h = BOTTOM_HEIGHT;
    // The plan decides where the card, the summary, the first section and the button go. The
    // sections advance y by fixed steps of their own, so a change to one of those steps has to be
    // matched in settlement_layout_plan, or the button may end up over the last section.
    SettlementPlan plan =
        settlement_layout_plan(result, content_safe_top(), layout_.role_card_size.y, bottom_h,
                               current_rarity_, height_estimate());
    // The role card and the outcome line reveal together as one block; its name holds none of
    // the words the reveal times by, so it takes the plain fade.
    Control* block = add_box(root, "SettlementStoryBlock", {0, 0},
                             {CONTENT_WIDTH, static_cast<float>(plan.content_start)});
    auto card = make_role_card(person_, "trigger");
    card->set_position(
        {(CONTENT_WIDTH - layout_.role_card_size.x) * 0.5f, static_cast<float>(plan.role_top)});
    block->add_child(std::move(card));
    add_result_story_label(block, result_summary_text(result, "本次寻缘已结算。"),
                           {16, static_cast<float>(plan.summary_top)},
                           {600, static_cast<float>(plan.summary_height)}, HAlign::Center,
                           "SettlementSummary");
    double y = plan.content_start;
    for (const Value& v : result.get_array("item_changes")) {
        Dict change = v.as_dict();
        Dict after = change.get_dict("after");
        // A change with nothing in "after" gives the person no item to show, so it adds neither a
        // card nor height. The others are passed with no item to compare and with this card name,
        // so no arrows are drawn on them.
        if (after.empty()) continue;
        build_equipment_comparison_card(root, "SettlementEquipment",
                                        xy_path("新获得装备展示卡.png"),
                                        {15, static_cast<float>(y)}, after, Dict(), false);
        y += SETTLEMENT_EQUIPMENT_STEP;
    }
    std::vector<Dict> resources = settlement_resource_changes(result);
    std::vector<Dict> stats = settlement_stat_changes(result);
    Dict exp = settlement_exp_change(result);
    if (!resources.empty()) {
        y = add_settlement_section_title(root, xy_path("结算/资源变化标题.png"), y, true);
        build_settlement_resources(root, resources, y);
        y += 142;
    }
    // The realm row is drawn once, above the stats if there are some, or above the cultivation bar
    // alone. Its text starts from the old realm only when there is an experience change, since
    // that is what can move it.
    if (!stats.empty()) {
        y = add_settlement_section_title(root, xy_path("结算/属性变化标题.png"), y, false);
        build_settlement_current_realm_row(root, result, y, !exp.empty());
        y += SETTLEMENT_REALM_ROW_HEIGHT;
        int index = 0;
        for (const Dict& row : stats) {
            build_settlement_stat_row(root, row, y, index++);
            y += SETTLEMENT_STAT_ROW_STEP;
        }
    } else if (!exp.empty()) {
        build_settlement_current_realm_row(root, result, y, true);
        y += SETTLEMENT_REALM_ROW_HEIGHT;
    }
    if (!exp.empty()) {
        add_settlement_exp(root, exp, y);
        y += SETTLEMENT_EXP_SECTION_HEIGHT;
    }
    auto confirm = make_equipment_result_button("确定", ui_path("长通用按钮2.png"), {231, 73});
    confirm->set_name("SettlementConfirmButton");
    // The button rests near the bottom of the content, unless the plan puts it lower because the
    // sections are long; the lower of the two positions wins.
    double button_y =
        std::max(plan.button_top, content_safe_bottom() - 73 - SETTLEMENT_BOTTOM_MARGIN);
    confirm->set_position({(CONTENT_WIDTH - 231) * 0.5f, static_cast<float>(button_y)});
    WeakRef<XunyuanTemplateDialog> weak = weak_ref<XunyuanTemplateDialog>();
    confirm->pressed.connect([weak] {
        XunyuanTemplateDialog* d = weak.get();
        if (!d || !d->game_) return;
        // The button belongs to the dialog it closes, so closing waits until the press signal has
        // finished. The dialog is looked up again at that point in case it has already gone.
        d->call_deferred([weak] {
            if (XunyuanTemplateDialog* d = weak.get(); d && d->game_)
                d->game_->dialogs().close_dialog_with_effect(d);
        });
    });
    root->add_child(std::move(confirm));
}

double XunyuanTemplateDialog::add_settlement_section_title(Control* parent,
                                                           const std::string& picture, double y,
                                                           bool resource) {
    // Returns the y where the section's rows start, so the caller can carry on with its running
    // position. The flag only chooses the node's name; the picture is passed in separately.
    add_texture(parent, resource ? "ResourceChangeTitle" : "StatChangeTitle", picture,
                {(CONTENT_WIDTH - 545) * 0.5f, static_cast<float>(y)}, {545, 25});
    return y + SETTLEMENT_STAT_TITLE;
}

void XunyuanTemplateDialog::build_settlement_resources(Control* parent,
                                                       const std::vector<Dict>& rows, double y) {
    // Draws one row of resource slots. The pivot is the middle of the 112-high box, so that
    // scaling the group works from its centre and not its corner.
    Control* group = add_box(parent, "SettlementResourceGroup", {0, static_cast<float>(y)},
                             {CONTENT_WIDTH, 112});
    group->set_pivot_offset({CONTENT_WIDTH * 0.5f, 56});
    // Resources beyond MAX_RESOURCE_SLOTS are not shown. The count is passed to resource_slot_x as
    // well, so the slots are placed for the number really drawn.
    int count = std::min<int>(MAX_RESOURCE_SLOTS, static_cast<int>(rows.size()));
    for (int i = 0; i < count; ++i) {
        const Dict& row = rows[static_cast<size_t>(i)];
        ResourceSlotLook look = resource_slot_look(row);
        float x = resource_slot_x(i, count);
        char name[32];
        std::snprintf(name, sizeof name, "ResourceFrame%02d", i);
        auto frame = texture_node(name, "", {104, 104});
        frame->set_texture(ui::ItemFrameAtlas::texture_for_tier(look.frame_tier));
        // The frame is 104 wide from x + 9, and the icon 80 wide from x + 21, which leaves 12 of
        // frame on every side. The amount is laid over the lower part of the icon, from y 70 to
        // 104.
        frame->set_position({x + 9, 0});
        group->add_child(std::move(frame));
        std::snprintf(name, sizeof name, "ResourceIcon%02d", i);
        add_texture(group, name, ui_path("资源图标/" + look.icon), {x + 21, 12}, {80, 80});
        std::snprintf(name, sizeof name, "ResourceAmount%02d", i);
        // Rounded to the nearest whole number, with halves going away from zero: 2.5 becomes 3 and
        // -2.5 becomes -3.
        int64_t delta = static_cast<int64_t>(std::llround(row.get_float("delta", 0)));
        auto amount = make_label("", 27, HAlign::Right, hex("#92ff83"), hex("#17351d"), 3);
        amount->set_name(name);
        amount->set_rect({{x + 9, 70}, {103, 34}});
        // amount is empty after the move, so the pointer returned by add_child is what the roll
        // mark is set on. The label was made without text because marking it writes the starting
        // text.
        Label* raw = group->add_child(std::move(amount));
        mark_number_roll(raw, 0, delta, true, true);
    }
}

std::string XunyuanTemplateDialog::realm_label_for_step(int64_t step,
                                                        const std::string& fallback) const {
    // A negative step means the step is not known, so the caller's own wording is kept. The same
    // wording is used when the dialog has no game.
    if (step < 0) return fallback;
    if (!game_) return fallback;
    return people::jianghu_detailed_label_from_small_level(step);
}

void XunyuanTemplateDialog::build_settlement_current_realm_row(Control* parent, const Dict& result,
                                                               double y, bool animate) {
    // Shows the realm before or after the settlement. When animated, the label starts with the old
    // realm and the final text waits in the row's xunyuan_realm_final meta for the reveal to use;
    // otherwise the final text is shown at once.
    Control* row =
        add_box(parent, "CurrentRealmRow", {0, static_cast<float>(y)}, {CONTENT_WIDTH, 42});
    row->set_pivot_offset({CONTENT_WIDTH * 0.5f, 21});
    Dict exp = settlement_exp_change(result);
    Dict snapshot = result.get_dict("before_snapshot");
    // The step before comes from the experience change if there is one, else from the snapshot,
    // and is -1 if neither holds it. The step after has only the experience change as a source,
    // and without it is worked out from the person as they are now.
    int64_t before_step =
        !exp.empty() ? exp.get_int("before_step", -1) : snapshot.get_int("small_level", -1);
    int64_t final_step = exp.get_int("after_step", -1);
    if (final_step < 0) final_step = people::current_small_level(person_);
    // Each wording falls back in turn: the old realm to the snapshot, the person, then a dash; the
    // new realm to the person, then the old wording. So the row is not blank even when the records
    // hold no realm text.
    std::string before_text = snapshot.get_string("jianghu_level");
    if (before_text.empty()) before_text = person_.get_string("jianghu_level");
    if (before_text.empty()) before_text = "—";
    std::string final_fallback = person_.get_string("jianghu_level");
    if (final_fallback.empty()) final_fallback = before_text;
    std::string final_text = realm_label_for_step(final_step, final_fallback);
    // An unknown old step cannot be animated from, so the row then goes straight to the final
    // realm.
    std::string shown =
        animate && before_step >= 0 ? realm_label_for_step(before_step, before_text) : final_text;
    row->set_meta("xunyuan_realm_final", final_text);
    auto caption = make_label("当前境界", 22, HAlign::Left, hex("#2c2117"), hex("#fff3d7"), 1);
    caption->set_name("CurrentRealmCaption");
    caption->set_rect({{70, 0}, {130, 42}});
    row->add_child(std::move(caption));
    auto value = make_label(shown, 22, HAlign::Center, ink("#2b8f4c"), hex("#fff3d7"), 1);
    value->set_name("CurrentRealmValue");
    value->set_rect({{200, 0}, {330, 42}});
    row->add_child(std::move(value));
}

void XunyuanTemplateDialog::build_settlement_stat_row(Control* parent, const Dict& row, double y,
                                                      int index) {
    // One line per stat: name, old value, arrow, new value. The index only makes the node name
    // unique.
    char name[32];
    std::snprintf(name, sizeof name, "SettlementStatRow%02d", index);
    Control* box = add_box(parent, name, {0, static_cast<float>(y)}, {CONTENT_WIDTH, 40});
    box->set_pivot_offset({CONTENT_WIDTH * 0.5f, 20});
    std::string label = row.get_string("label");
    if (label.empty()) label = "属性";
    int64_t before = static_cast<int64_t>(std::llround(row.get_float("before", 0)));
    int64_t after = static_cast<int64_t>(std::llround(row.get_float("after", 0)));
    // The delta is read from the row, not worked out from the other two values, and only chooses
    // the arrow and the colour. It is rounded first, so a delta of -0.4 becomes 0 and takes the
    // same look as a gain.
    int64_t delta = static_cast<int64_t>(std::llround(row.get_float("delta", 0)));
    auto stat = make_label(label, 22, HAlign::Left, hex("#2c2117"), hex("#fff3d7"), 1);
    stat->set_name("StatName");
    stat->set_rect({{70, 0}, {150, 40}});
    box->add_child(std::move(stat));
    auto old_value =
        make_label(std::to_string(before), 22, HAlign::Left, hex("#2c2117"), hex("#fff3d7"), 1);
    old_value->set_name("BeforeValue");
    old_value->set_rect({{230, 0}, {110, 40}});
    box->add_child(std::move(old_value));
    add_texture(box, "RightArrow", xy_path(delta >= 0 ? "结算/右箭头.png" : "结算/右箭头红.png"),
                {345, 8}, {40, 24});
    auto new_value = make_label("", 22, HAlign::Left, ink(delta >= 0 ? "#2b8f4c" : "#b1493a"),
                                hex("#fff3d7"), 1);
    new_value->set_name("AfterValue");
    new_value->set_rect({{400, 0}, {150, 40}});
    Label* raw = box->add_child(std::move(new_value));
    // The new value starts at the old one and rolls to the final one, without a sign or
    // shortening, since it is a total and not a change.
    mark_number_roll(raw, before, after, false, false);
}

// Draws one moment of the cultivation bar: the fill width and the text for a total inside the
// given window. The fill moves by widening a clipping mask over a full-width picture, so the art
// is uncovered and not stretched. The children are found by name, so the names given in
// add_settlement_exp must stay the same.
void XunyuanTemplateDialog::set_exp_progress_total(Control* section, double total,
                                                   const ProgressWindow& window) {
    if (!section) return;
    ExpBarShown s = exp_bar_shown(total, window);
    if (auto* mask = section->get_node_as<Control>("ExpBarFillMask"))
        mask->set_size({s.fill_width, mask->get_size().y});
    if (auto* value = section->get_node_as<Label>("ExpProgressValue")) value->set_text(s.text);
}

void XunyuanTemplateDialog::add_settlement_exp(Control* parent, const Dict& row, double y) {
    Control* section = add_box(parent, "CultivationProgressSection", {0, static_cast<float>(y)},
                               {CONTENT_WIDTH, 78});
    section->set_pivot_offset({CONTENT_WIDTH * 0.5f, 39});
    // The start and end of the animation come from the row, with the person's present martial_exp,
    // or 0, given as a second source.
    ExpAnimation a = exp_animation_for_row(row, person_.get_int("martial_exp", 0));
    auto caption = make_label("修行值", 22, HAlign::Left, hex("#2c2117"), hex("#fff3d7"), 1);
    caption->set_name("CultivationCaption");
    caption->set_rect({{70, 0}, {90, 29}});
    section->add_child(std::move(caption));
    float bar_x = 160;
    add_texture(section, "ExpBarFrame", ui_path("角色详情/属性/经验条底框.png"), {bar_x, 0},
                {EXP_BAR_WIDTH, 29});
    // Starts with no width, so no fill shows until set_exp_progress_total sizes it at the end of
    // this function. The picture inside is as wide as the whole bar, and clipping is what hides
    // the rest.
    Control* mask = add_box(section, "ExpBarFillMask", {bar_x, 0}, {0, 29});
    mask->clip_contents = true;
    add_texture(mask, "ExpBarFill", ui_path("角色详情/属性/经验条.png"), {0, 0},
                {EXP_BAR_WIDTH, 29});
    auto value = make_label("", 22, HAlign::Center, hex("#ffffff"), hex("#292016"), 4);
    value->set_name("ExpProgressValue");
    value->set_rect({{bar_x, 0}, {EXP_BAR_WIDTH, 29}});
    section->add_child(std::move(value));
    auto gain = make_label("", 24, HAlign::Center, ink("#2b8f4c"), hex("#fff3d7"), 1);
    gain->set_name("ExpGainedValue");
    gain->set_rect({{bar_x, 34}, {EXP_BAR_WIDTH, 40}});
    Label* gain_raw = section->add_child(std::move(gain));
    mark_number_roll(gain_raw, 0, static_cast<int64_t>(std::llround(row.get_float("delta", 0))),
                     true, true);
    // Keeps both ends of the animation on the section itself, so that it can be played later from
    // the node alone, without the settlement row.
    section->set_meta("xunyuan_exp_animation", Dict{{"before_effective", a.before_effective},
                                                    {"after_effective", a.after_effective},
                                                    {"before_step", a.before_step},
                                                    {"after_step", a.after_step}});
    // Draws the bar as it stood before the gain, using the window of the old step. This has to
    // come after the mask and the value label are added, as it looks for both by name.
    set_exp_progress_total(section, static_cast<double>(a.before_effective),
                           cultivation_progress_window(a.before_step));
}

// ---------------------------------------------------------------- comparison page

double XunyuanTemplateDialog::equipment_power(const Dict& item) const {
    // An empty item counts as 0. With a game and a person the power is what the item adds to that
    // person's battle power; without them it is the item's own bonus, which is a different
    // measure, so the two should not be compared with each other.
    if (item.empty()) return 0;
    if (game_ && !person_.empty())
        return static_cast<double>(
            people::equipment_marginal_battle_power(person_, item, &game_->host().people_host));
    return people::personal_item_bonus_power(item);
}

void XunyuanTemplateDialog::add_change_arrow(Control* card, Vector2 at, double new_value,
                                             double old_value) {
    // A direction of 0 draws nothing, so equal values leave no arrow. The arrow sits 3 below the
    // given point to line up with the text beside it.
    int dir = change_arrow(new_value, old_value);
    if (dir == 0) return;
    add_texture(card, dir > 0 ? "IncreaseArrow" : "DecreaseArrow",
                xy_path(dir > 0 ? "结算/上箭头.png" : "结算/下箭头.png"), {at.x, at.y + 3},
                {16, 20});
}

Control* XunyuanTemplateDialog::build_equipment_comparison_card(
    Control* parent, const std::string& name, const std::string& picture, Vector2 position,
    const Dict& source_item, const Dict& source_compared, bool show_change) {
    // Draws one item card. The arrows depend on three things: source_compared for the power arrow,
    // show_change for the stat arrows, and the node name for an item with nothing to replace.
    Vector2 size = texture_size(picture);
    TextureRect* card = add_texture(parent, name, picture, position, size);
    // Without its picture the card would have no size, and the text for an empty slot would have
    // no room; this keeps the page's usual card measure.
    if (size.x <= 0) card->set_size({596, 220});
    if (source_item.empty()) {
        auto none = make_label("暂无装备", 27, HAlign::Center, hex("#756651"), hex("#fff3d7"), 1);
        none->set_rect({{0, 0}, card->get_size()});
        card->add_child(std::move(none));
        return card;
    }
    // Copies: the page never writes a record it shows (the person's own item among them).
    Dict item = source_item.duplicate(true);
    // The compared item is normalised only if there is one. The tests below take an empty Dict to
    // mean that there is no comparison, and it must stay empty for that. Normalising comes before
    // the first field is read, so all the labels see the item in its normal form.
    Dict compared = source_compared.duplicate(true);
    people::normalize_personal_equipment_entry(item);
    if (!compared.empty()) people::normalize_personal_equipment_entry(compared);
    auto frame = texture_node("EquipmentItemFrame", "", {112, 112});
    frame->set_texture(ui::ItemFrameAtlas::texture_for_tier(equipment_frame_tier(item)));
    frame->set_position({28, 34});
    card->add_child(std::move(frame));
    add_texture(card, "EquipmentIcon", ui::role_equipment_icon_path_for_item(item), {35, 41},
                {98, 98});
    std::string slot = item.get_string("slot");
    auto slot_label = make_label(slot.empty() ? "装备" : slot, 22, HAlign::Center, hex("#2c2117"),
                                 hex("#fff3d7"), 1);
    slot_label->set_name("EquipmentSlot");
    slot_label->set_rect({{20, 150}, {128, 30}});
    card->add_child(std::move(slot_label));
    std::string item_name = item.get_string("name");
    auto name_label = make_label(item_name.empty() ? "未知装备" : item_name, 24, HAlign::Left,
                                 ink(equipment_tier_color(item)), hex("#fff3d7"), 1);
    name_label->set_name("EquipmentName");
    name_label->set_ellipsis(true);
    name_label->set_rect({{170, 34}, {250, 36}});
    card->add_child(std::move(name_label));
    double power = equipment_power(item);
    // With nothing to compare this is 0 and goes unused, since the first arrow branch is skipped.
    double old_power = equipment_power(compared);
    std::string power_text = "+战力：" + std::to_string(static_cast<int64_t>(std::llround(power)));
    auto power_label = make_label(power_text, 22, HAlign::Right, hex("#2c2117"), hex("#fff3d7"), 1);
    power_label->set_name("EquipmentPower");
    power_label->set_rect({{400, 34}, {150, 36}});
    card->add_child(std::move(power_label));
    Vector2 arrow_at{554, 42};
    // A new item with no old one to compare gets the arrow for a rise from 0 to 1. That case is
    // recognised by the card's name, so renaming NewEquipmentCard would remove the arrow. The
    // power arrow compares the unrounded values, not the rounded number in the label.
    if (!compared.empty())
        add_change_arrow(card, arrow_at, power, old_power);
    else if (name == "NewEquipmentCard")
        add_change_arrow(card, arrow_at, 1, 0);
    std::string main_key = item.get_string("main_combat_stat");
    std::string sub_key = item.get_string("substat_key");
    auto main = make_label(equipment_stat_text("主属性", main_key, item), 22, HAlign::Left,
                           hex("#2c2117"), hex("#fff3d7"), 1);
    main->set_name("MainStat");
    main->set_rect({{170, 86}, {380, 34}});
    Label* main_raw = card->add_child(std::move(main));
    auto sub = make_label(equipment_stat_text("副属性", sub_key, item), 22, HAlign::Left,
                          ink(equipment_substat_color(item)), hex("#fff3d7"), 1);
    sub->set_name("SubStat");
    sub->set_rect({{170, 130}, {380, 34}});
    Label* sub_raw = card->add_child(std::move(sub));
    if (show_change && !compared.empty()) {
        // Places an arrow right after the label's text, measured at the label's font size of 22.
        // For the main stat at (170, 86) with text 140 wide this gives (310, 91), and
        // add_change_arrow then lowers it by 3.
        auto after = [&](Label* l) {
            return Vector2{l->get_position().x + text_width(l->get_text(), 22),
                           l->get_position().y + 5};
        };
        // Both sides are read with the new item's stat keys. If the old item has a different main
        // stat, the comparison is still about the stat written on this card.
        add_change_arrow(card, after(main_raw), equipment_stat_value(item, main_key, false),
                         equipment_stat_value(compared, main_key, false));
        add_change_arrow(card, after(sub_raw), equipment_stat_value(item, sub_key, true),
                         equipment_stat_value(compared, sub_key, true));
    }
    return card;
}

// Shows one item change and asks what to do with the item. With an item already in place both
// cards are shown with the buttons 分解 and 替换; with none there is only the new card and 获得. An
// index outside the list builds nothing.
void XunyuanTemplateDialog::build_equipment_result_content(const Dict& result, int index) {
    Control* content = layer("SceneContent");
    Array changes = result.get_array("item_changes");
    if (!content || index < 0 || index >= static_cast<int>(changes.size())) return;
    Dict change = changes.get_dict(index);
    Dict before = change.get_dict("before");
    Dict after = change.get_dict("after");
    bool has_current = !before.empty();
    Control* root =
        add_box(content, "EquipmentResultContent", {0, 0}, {CONTENT_WIDTH, get_size().y});
    root->set_z_index(1);
    std::string story = result_summary_text(result, "获得了一件新的装备。");
    double story_h = equipment_story_height(story, height_estimate());
    // The fixed places below suit a story 170 high, and everything under it moves by the
    // difference. For a story of 200 the header becomes 240 high and the cards start at top + 244,
    // which keeps the gap of 4 between them.
    double extra = story_h - 170.0;
    double top = content_safe_top();
    Control* header = add_box(root, "EquipmentResultHeader", {0, static_cast<float>(top)},
                              {CONTENT_WIDTH, static_cast<float>(210 + extra)});
    auto card = make_role_card(person_, "trigger");
    card->set_name("EquipmentResultRoleTemplate");
    card->set_position({4, 0});
    header->add_child(std::move(card));
    add_result_story_label(header, story, {232, 16}, {374, static_cast<float>(story_h)},
                           HAlign::Left, "EquipmentResultText");
    float cards_y = static_cast<float>(top + 214 + extra);
    if (has_current)
        build_equipment_comparison_card(root, "CurrentEquipmentCard", xy_path("当前装备展示卡.png"),
                                        {15, cards_y}, before, Dict(), false);
    // The new card stands 235 below the current one, or takes its place when there is none. The
    // old item is passed as the comparison in both cases; an empty one leaves only the fixed rise
    // arrow.
    build_equipment_comparison_card(root, "NewEquipmentCard", xy_path("新获得装备展示卡.png"),
                                    {15, has_current ? cards_y + 235 : cards_y}, after, before,
                                    has_current);
    WeakRef<XunyuanTemplateDialog> weak = weak_ref<XunyuanTemplateDialog>();
    // Makes the press handler for either answer. The index and the answer are copied into it, but
    // the result is read from result_ when the deferred call runs, so result_ must still be the
    // result this page was built from.
    auto decide = [weak, index](bool replace) {
        return [weak, index, replace] {
            XunyuanTemplateDialog* d = weak.get();
            if (!d || !d->host_) return;
            // The flow closes the popup or shows the decision's own result.
            d->call_deferred([weak, index, replace] {
                XunyuanTemplateDialog* d = weak.get();
                if (!d || !d->host_) return;
                d->host_->resolve_item_decision(d->person_, d->result_, index, replace);
            });
        };
    };
    if (has_current) {
        auto decompose =
            make_equipment_result_button("分解", ui_path("长通用按钮2.png"), {231, 73});
        decompose->set_name("DecomposeEquipmentButton");
        // The button's own height is passed in, 73 here and 69 for the other one, so the two line
        // up by their lower edges although their pictures differ in size.
        decompose->set_position(
            {70, static_cast<float>(bottom_aligned_button_y(content_safe_bottom(), 73))});
        decompose->pressed.connect(decide(false));
        root->add_child(std::move(decompose));
        auto replace = make_equipment_result_button("替换", ui_path("长通用按钮1.png"), {219, 69});
        replace->set_name("ReplaceEquipmentButton");
        replace->set_position(
            {337, static_cast<float>(bottom_aligned_button_y(content_safe_bottom(), 69))});
        replace->pressed.connect(decide(true));
        root->add_child(std::move(replace));
    } else {
        auto acquire = make_equipment_result_button("获得", ui_path("长通用按钮1.png"), {219, 69});
        acquire->set_name("AcquireEquipmentButton");
        acquire->set_position(
            {(CONTENT_WIDTH - 219) * 0.5f,
             static_cast<float>(bottom_aligned_button_y(content_safe_bottom(), 69))});
        // Taking an item with none in place is answered the same way as a replacement, with true.
        acquire->pressed.connect(decide(true));
        root->add_child(std::move(acquire));
    }
}

std::string XunyuanTemplateDialog::known_choice_action(const std::string& text) const {
    // The wording of a known choice may be changed by the revisions service. Without a game, or if
    // the service is not registered, the text is returned as it came, so callers need no test of
    // their own.
    if (game_)
        if (auto* revisions =
                game_->host().features.service<xunyuan_revisions::StoryRevisionService>())
            return revisions->known_choice_action(text);
    return text;
}

}  // namespace veltmar::xunyuan_popup
