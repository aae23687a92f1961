/*
 * Builds the dialog that renames a person or a sect, and passes the accepted name to the caller's
 * callback. The layout file is tried first, and a plainer dialog is built in code when it cannot
 * be used; both share the same field and button wiring. A sect's name can be changed only through
 * the random button, while a person's name can be typed and is sanitised as it changes. Signal
 * handlers hold weak references to the dialog and field, plus a copy of the shared wiring.
 */
#include "ui/name_edit_dialog.h"

#include <algorithm>
#include <cstdio>

#include "core/random.h"
#include "engine/containers.h"
#include "engine/layout.h"
#include "engine/line_edit.h"
#include "engine/widgets.h"
#include "people/name_rules.h"
#include "people/sect_name_rules.h"
#include "ui/dialog_stack.h"
#include "ui/node_util.h"
#include "ui/role_card_rules.h"
#include "ui/settlement_host.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"

namespace veltmar::ui {

namespace {

constexpr const char* FIELD = "edit_name_dialog";

bool is_sect(const Dict& context) {
    return context.get_string("type") == "sect";
}

// Counts characters by skipping UTF-8 continuation bytes, whose top bits are 10: "张三" is six bytes
// but two characters. Caret columns are set from this count.
int utf8_length(const std::string& text) {
    int n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// The person tip is a printf format that receives the length limit as an int. Text beyond the
// 64-byte buffer is cut off by snprintf.
std::string tip_text(bool sect, int max_length) {
    if (sect) return NAME_EDIT_SECT_TIP;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, NAME_EDIT_PERSON_TIP, max_length);
    return buffer;
}

// What every version of the dialog shares: the field's rules and the three buttons.
struct Wiring {
    // The two pointers are not owned. Handlers copy this struct, so the stack and the random
    // generator must outlive the dialog's buttons.
    ui::DialogStack* stack;
    SeededRandom* rng;
    Dict context;
    int max_length;
    NameSubmit on_submit;
};

// The sect branch returns before the change handler is connected, since nothing can be typed into
// that field.
void configure_field(LineEdit* field, const Wiring& w, const std::string& current) {
    field->alignment = HAlign::Center;
    field->set_text(current);
    if (is_sect(w.context)) {
        // Random-only: the name changes through "随机" and nothing else.
        field->set_editable(false);
        field->focus_mode = FocusMode::None;
        field->mouse_filter = MouseFilter::Ignore;
        field->placeholder_text.clear();
        return;
    }
    field->placeholder_text = NAME_EDIT_PERSON_PLACEHOLDER;
    WeakRef<LineEdit> weak = field->weak_ref<LineEdit>();
    const int max_length = w.max_length;
    field->text_changed.connect_bound(field->life_token(), [weak, max_length](const std::string&) {
        LineEdit* f = weak.get();
        if (!f) return;
        const std::string text = f->get_text();
        const std::string clean = people::sanitize_chinese_name(text, max_length);
        // Text that is already clean is left alone, so the caret stays where the user is typing.
        // Only a corrected text is written back, with the caret moved to its end.
        if (clean == text) return;
        f->set_text(clean);
        f->set_caret_column(utf8_length(clean));
    });
}

// Does nothing without a button or field, so a layout may lack either one.
void wire_random(BaseButton* button, LineEdit* field, const Wiring& w) {
    if (!button || !field) return;
    WeakRef<LineEdit> weak = field->weak_ref<LineEdit>();
    button->pressed.connect_bound(button->life_token(), [weak, w] {
        LineEdit* f = weak.get();
        if (!f) return;
        // The text now in the field is passed as the name to avoid; random_edit_name uses it only
        // for sects.
        const std::string next = random_edit_name(*w.rng, w.context, w.max_length, f->get_text());
        f->set_text(next);
        f->set_caret_column(utf8_length(next));
    });
}

// Either button may be null. Without a field, OK does nothing but cancel still works. Both
// handlers share the "name_edit_closing" flag, so once one of them has begun closing, further
// presses of either are ignored.
void wire_buttons(Control* dialog, BaseButton* cancel, BaseButton* ok, LineEdit* field,
                  const Wiring& w) {
    WeakRef<Control> weak_dialog = dialog->weak_ref<Control>();
    WeakRef<LineEdit> weak_field = field ? field->weak_ref<LineEdit>() : WeakRef<LineEdit>();
    if (cancel) {
        cancel->pressed.connect_bound(cancel->life_token(), [weak_dialog, w] {
            Control* d = weak_dialog.get();
            if (!d || ui::meta_flag(d, "name_edit_closing")) return;
            // Set before the closing effect starts, because the dialog can still receive presses
            // while it runs.
            ui::set_meta_flag(d, "name_edit_closing");
            w.stack->close_dialog_with_effect(d);
        });
    }
    if (ok) {
        ok->pressed.connect_bound(ok->life_token(), [weak_dialog, weak_field, w] {
            Control* d = weak_dialog.get();
            LineEdit* f = weak_field.get();
            if (!d || !f || ui::meta_flag(d, "name_edit_closing")) return;
            // Sanitised again here because the field may hold the starting name, which was set
            // before the change handler was connected. The flag is set only after the empty check;
            // otherwise a rejected name would lock both buttons.
            const std::string clean = people::sanitize_chinese_name(f->get_text(), w.max_length);
            if (clean.empty()) return;  // the dialog stays for another try
            ui::set_meta_flag(d, "name_edit_closing");
            // Closed at once, its pause level given back, then the name is taken: nothing
            // waits on the closing effect (a quit during it would lose the new name).
            NameSubmit submit = w.on_submit;
            // Closing may destroy the button along with this handler's captures, so the callback
            // and the name are held in locals and `w` must not be used after this call.
            w.stack->close_dialog_node(d);
            if (submit) submit(clean);
        });
    }
}

// A sect is represented by its leader's card. Without a slot, a card host or a finished card, the
// preview is simply left out.
void add_preview(Control* slot, ui::SettlementHost* cards, const Dict& context) {
    if (!slot || !cards) return;
    const bool sect = is_sect(context);
    Dict person = sect ? cards->sect_leader() : context.get_dict("person");
    std::unique_ptr<Control> card =
        ui::make_node_card(*cards, person.get_string("name"), person.get_string("member_post"), {},
                           true, person, true, false);
    if (!card) return;
    // The size as drawn, after scaling; centring with the unscaled card size would shift the card
    // sideways.
    const Vector2 size = ui::ROLE_CARD_SIZE * NAME_EDIT_PREVIEW_SCALE;
    card->set_scale({NAME_EDIT_PREVIEW_SCALE, NAME_EDIT_PREVIEW_SCALE});
    // At the slot's top for both: lower, the leader's card covered 当前门派名 under it.
    card->set_position({(slot->get_size().x - size.x) / 2, 0.0f});
    // The card is only a picture here, so neither it nor its children may take the mouse.
    ui::set_control_tree_mouse_filter(card.get(), MouseFilter::Ignore);
    slot->add_child(std::move(card));
}

// Returns null when the layout cannot be loaded or instanced, or its root is not a control; the
// caller then builds the dialog in code. Nodes are found by the names used below, so renaming one
// in the layout silently drops its text, art or wiring.
std::unique_ptr<Control> build_from_layout(const Wiring& w, const std::string& title,
                                           const std::string& current, ui::SettlementHost* cards) {
    LayoutRef layout = load_layout(NAME_EDIT_SCENE_PATH);
    if (!layout) return nullptr;
    LayoutResult made = layout->instance();
    // The root's type is checked while `made` still owns it. Releasing first would leak a root
    // that is not a control.
    if (!made.ok || !made.root || !made.root->as_control()) return nullptr;
    std::unique_ptr<Control> dialog(made.root.release()->as_control());
    dialog->set_name("NameEditDialog");
    const bool sect = is_sect(w.context);
    Control* d = dialog.get();
    ui::set_label_text(d, "TitleLabel", title.empty() ? NAME_EDIT_DEFAULT_TITLE : title);
    ui::set_label_text(d, "RoleLabel",
                       sect ? std::string("宗门")
                            : w.context.get_dict("person").get_string("member_post", "外门弟子"));
    ui::set_label_text(d, "CurrentNameTitle", sect ? "当前门派名" : "当前角色名");
    ui::set_label_text(d, "TipLabel", tip_text(sect, w.max_length));
    ui::set_label_text(d, "RandomButton/RandomLabel", "随机");
    ui::set_label_text(d, "Buttons/CancelButton/Label", "取消");
    ui::set_label_text(d, "Buttons/OkButton/Label", "确定");
    // Read in the small window: the captions over the paper with a paper rim, the buttons'
    // words with a dark one.
    for (const char* path : {"RoleLabel", "CurrentNameTitle", "TipLabel"})
        if (auto* l = dynamic_cast<Label*>(d->get_node(path))) {
            l->add_theme_color_override("font_color", Color::from_html("#3b2a14"));
            l->add_theme_color_override("font_outline_color", Color::from_html("#fbf1d6"));
            l->add_theme_constant_override("outline_size", 2);
        }
    for (const char* path :
         {"RandomButton/RandomLabel", "Buttons/CancelButton/Label", "Buttons/OkButton/Label"})
        if (auto* l = dynamic_cast<Label*>(d->get_node(path))) {
            l->add_theme_color_override("font_color", Color::from_html("#fff8df"));
            l->add_theme_color_override("font_outline_color", Color::from_html("#2a1b0e"));
            l->add_theme_constant_override("outline_size", 3);
        }
    add_preview(dynamic_cast<Control*>(d->get_node("PortraitSlot")), cards, w.context);
    if (auto* frame = dynamic_cast<TextureRect*>(d->get_node("Frame")))
        frame->set_texture(ui::ui_texture("panel"));
    auto* input_frame = dynamic_cast<TextureRect*>(d->get_node("InputFrame"));
    if (input_frame) input_frame->set_texture(ui::ui_texture("character_info_long"));
    static const std::pair<const char*, const char*> buttons[] = {
        {"RandomButton", "button_short_primary"},
        {"Buttons/CancelButton", "button_secondary"},
        {"Buttons/OkButton", "button_primary"}};
    // Normal, hover and pressed share one texture, so the art does not change under the pointer.
    for (const auto& [path, key] : buttons)
        if (auto* b = dynamic_cast<TextureButton*>(d->get_node(path)))
            b->texture_normal = b->texture_hover = b->texture_pressed = ui::ui_texture(key);
    // Centres the tip under the input frame with a gap of 7. With a frame at x 100 that is 400
    // wide, a tip 300 wide starts at x 150.
    if (auto* tip = dynamic_cast<Control*>(d->get_node("TipLabel")); tip && input_frame)
        tip->set_position(
            {input_frame->get_position().x + (input_frame->get_size().x - tip->get_size().x) / 2,
             input_frame->get_position().y + input_frame->get_size().y + 7});
    // Searched by name at any depth, unlike the fixed paths above. A missing field is passed on as
    // null, which the wiring functions accept.
    auto* field = dynamic_cast<LineEdit*>(d->find_child("NameInput", true));
    if (field) configure_field(field, w, current);
    wire_random(dynamic_cast<BaseButton*>(d->get_node("RandomButton")), field, w);
    wire_buttons(d, dynamic_cast<BaseButton*>(d->get_node("Buttons/CancelButton")),
                 dynamic_cast<BaseButton*>(d->get_node("Buttons/OkButton")), field, w);
    return dialog;
}

// Stands in for the layout with a flat panel and no preview card. Every part is a direct child of
// the dialog, placed in its coordinates.
std::unique_ptr<Control> build_in_code(const Wiring& w, const std::string& title,
                                       const std::string& current) {
    const bool sect = is_sect(w.context);
    // The extra 80 for a sect is the height of the random button's row, matching the step added to
    // `y` below.
    const Vector2 size{540, sect ? 380.0f : 300.0f};
    auto dialog = std::make_unique<Control>("NameEditDialog");
    // Centres the dialog on a 750 by 1334 area: the sect version, 540 by 380, starts at 105, 477.
    dialog->set_rect({(Vector2{750, 1334} - size) * 0.5f, size});
    auto* panel = dialog->create_named<Panel>("Panel");
    panel->set_rect({{0, 0}, size});
    panel->add_theme_stylebox_override(
        "panel",
        StyleBox::make_flat(Color::from_html("#f1e6cc"), 18, 3, Color::from_html("#8a6a3c")));

    // Hands ownership to the dialog and returns the added child, which the callers cast back to
    // the button type they made.
    auto place = [&](std::unique_ptr<Control> c, const char* name, Rect2 rect) {
        c->set_name(name);
        c->set_rect(rect);
        return dialog->add_child(std::move(c));
    };
    place(ui::make_label(title.empty() ? NAME_EDIT_DEFAULT_TITLE : title, 32, HAlign::Center),
          "TitleLabel", {{0, 24}, {size.x, 48}});
    auto* field = dialog->create_named<LineEdit>("NameInput");
    field->set_rect({{70, 96}, {400, 60}});
    field->add_theme_font_size_override("font_size", 26);
    configure_field(field, w, current);
    // Running top of the next row. For a person the tip is at 170 and the buttons at 220; for a
    // sect the random button takes 170, moving them to 250 and 300. The buttons end 16 above the
    // bottom edge in both cases.
    float y = 170;
    // A sect needs this button because its field cannot be edited. In this version a person's name
    // is typed only.
    if (sect) {
        auto* random = static_cast<Button*>(
            place(ui::make_button("随机", {160, 60}), "RandomButton", {{190, y}, {160, 60}}));
        wire_random(random, field, w);
        y += 80;
    }
    place(ui::make_label(tip_text(sect, w.max_length), 22, HAlign::Center), "TipLabel",
          {{0, y}, {size.x, 36}});
    y += 50;
    auto* cancel = static_cast<Button*>(
        place(ui::make_secondary_button("取消", {180, 64}), "CancelButton", {{70, y}, {180, 64}}));
    auto* ok = static_cast<Button*>(
        place(ui::make_primary_button("确定", {180, 64}), "OkButton", {{290, y}, {180, 64}}));
    wire_buttons(dialog.get(), cancel, ok, field, w);
    return dialog;
}

}  // namespace

// The person limit applies only when the title contains 姓名 and the context is not a sect. It can
// lower the caller's limit but not raise it.
int effective_name_max_length(const std::string& title_text, int max_length, const Dict& context) {
    if (!is_sect(context) && title_text.find("姓名") != std::string::npos)
        return std::min(max_length, PERSON_NAME_MAX_LENGTH);
    return max_length;
}

std::string random_edit_name(SeededRandom& rng, const Dict& context, int max_length,
                             const std::string& excluded) {
    if (is_sect(context))
        return people::sanitize_chinese_name(people::random_sect_name(rng, excluded), max_length);
    const std::string gender = context.get_dict("person").get_string("gender", "男");
    // The surname is drawn first because the given name is generated to go with it. Swapping the
    // draws would also change which names a given seed produces.
    const std::string surname = people::random_surname(rng);
    const std::string given = people::safe_generated_given_name(rng, surname, gender);
    // The limit covers surname and given name together.
    return people::sanitize_chinese_name(surname + given, max_length);
}

Control* open_name_edit_dialog(NameEditServices services, const std::string& title_text,
                               const std::string& current_name, int max_length,
                               NameSubmit on_submit, const Dict& context) {
    // The limit is settled once here, so typing, random names and the final check all use the same
    // value in either version of the dialog.
    Wiring w{&services.stack, &services.rng, context,
             effective_name_max_length(title_text, max_length, context), std::move(on_submit)};
    std::unique_ptr<Control> dialog =
        build_from_layout(w, title_text, current_name, services.cards);
    if (!dialog) dialog = build_in_code(w, title_text, current_name);
    // The stack closes an open name edit, begins the pause and lays the black backdrop.
    return services.stack.open_dialog(FIELD, std::move(dialog));
}

}  // namespace veltmar::ui
