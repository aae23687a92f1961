/*
 * Runs the encounter settings page on a private draft: the buttons change the draft, and the
 * result or a wish to leave goes out through signals. The host has to arrive through configure
 * before the node is ready, because setup runs once and looks there for the automatic panel's
 * factory. Setup wires the layout's buttons, adds the two tabs when a panel is offered and
 * refreshes the page. Whatever changes the draft or the open list's key must end in publish, which
 * copies both into node metadata for outside readers.
 */
#include "xunyuan/xunyuan_settings_dialog.h"

#include <algorithm>

#include "core/number_formatter.h"
#include "engine/containers.h"
#include "engine/layout.h"
#include "engine/widgets.h"
#include "people/person_rules.h"
#include "sect/roster_rules.h"
#include "shell/game_host.h"
#include "ui/covered_text.h"
#include "ui/node_util.h"
#include "ui/role_card_scene.h"
#include "ui/widget_factory.h"
#include "xunyuan/xunyuan_auto_panel_service.h"
#include "xunyuan/xunyuan_settings_paint.h"
#include "xunyuan/xunyuan_settings_rules.h"

namespace veltmar::xunyuan {

namespace {

// Marks the preview node put into the character slot, so that a refresh removes that node and
// leaves the layout's own children alone.
constexpr const char* PREVIEW_META = "xunyuan_runtime_preview";

std::string times_text(int64_t value) {
    return std::to_string(value) + "倍";
}

// Prefers a child named "Label" and falls back to the button's own text. A null button is
// accepted, since the weakly held selector may be gone by the time a choice is made.
void set_child_label(Control* button, const std::string& text) {
    if (!button) return;
    if (auto* label = button->get_node_as<Label>("Label"))
        label->set_text(text);
    else if (auto* plain = dynamic_cast<Button*>(button))
        plain->set_text(text);
}

}  // namespace

XunyuanSettingsDialog::XunyuanSettingsDialog() : Control(SETTINGS_DIALOG_NAME) {
    set_size({750, 1334});
}

void XunyuanSettingsDialog::register_layout_type() {
    static bool done = false;
    if (done) return;
    done = true;
    // The qualified name reaches the free function; unqualified, it would find this member, which
    // takes no arguments.
    veltmar::register_layout_type("XunyuanSettingsDialog",
                                  [] { return std::make_unique<XunyuanSettingsDialog>(); });
}

int64_t XunyuanSettingsDialog::token_cost(const Dict& settings, bool has_selected_character) {
    // The qualification matters here: a plain token_cost would name this member and call itself
    // without end.
    return xunyuan::token_cost(settings, has_selected_character);
}

// Looks the registry number up afresh on each call instead of keeping the record, so a death shows
// at the next refresh. A draft without the key is looked up as -1, the same value
// clear_designation stores.
Dict XunyuanSettingsDialog::designated_person() const {
    if (!host_) return Dict();
    const sect::SectRoster* roster = &host_->host().roster;
    return living_person(
        [roster](int64_t no) { return sect::find_person_by_registry(*roster, no); },
        draft_.get_int(SELECTED_REGISTRY_KEY, -1));
}

// Before set-up this just stores the data, and setup does the first refresh. The host is kept as a
// bare pointer, so it has to outlive the dialog.
void XunyuanSettingsDialog::configure(shell::GameHost* host, const Dict& draft) {
    host_ = host;
    draft_ = draft.duplicate(true);
    normalize_draft();
    if (set_up_) refresh_all();
}

void XunyuanSettingsDialog::publish() {
    // What the task guide reads off the dialog node: the draft and the open list's key.
    set_meta("draft_settings", Value(draft_.duplicate(true)));
    set_meta("_active_multiplier_key", Value(active_key_));
}

// Without a host the lookup answers every number with an empty record, so nobody can be found
// until configure has supplied one. Publishing at the end keeps the metadata equal to the
// normalised draft.
void XunyuanSettingsDialog::normalize_draft() {
    const sect::SectRoster* roster = host_ ? &host_->host().roster : nullptr;
    draft_ = normalized_settings_draft(draft_, [roster](int64_t no) {
        return roster ? sect::find_person_by_registry(*roster, no) : Dict();
    });
    publish();
}

Control* XunyuanSettingsDialog::auto_panel() const {
    return panel_.get();
}

// ---------------------------------------------------------------- set-up

void XunyuanSettingsDialog::on_ready() {
    if (!set_up_) setup();
}

void XunyuanSettingsDialog::setup() {
    // Set before the work starts, because refresh_all returns at once while the flag is false, and
    // both build_mode_tabs and the end of setup rely on it.
    set_up_ = true;
    auto* self = this;
    // Skips a path the layout lacks and marks each button it connects, so no button gets a second
    // handler from here. The connection is bound to the life token because the actions hold a bare
    // pointer to the dialog.
    auto wire = [this](const std::string& path, std::function<void()> action) {
        auto* b = get_node_as<BaseButton>(path);
        if (!b || b->has_meta("xunyuan_settings_wired")) return;
        b->set_meta("xunyuan_settings_wired", true);
        b->pressed.connect_bound(life_token(), std::move(action));
    };
    for (const char* key : SETTING_KEYS) {
        const std::string k = key;
        wire(std::string("Content/") + key + "Button",
             [self, k] { self->open_multiplier_list(k); });
    }
    wire("Content/SelectedCharacterSlot/CharacterSelectButton",
         [self] { self->character_select_requested.emit(); });
    wire("Content/ClearCharacterButton", [self] { self->clear_designation(); });
    wire("Content/ConfirmButton", [self] { self->confirmed.emit(self->draft_settings()); });
    wire("Content/CloseButton", [self] { self->close_requested.emit(); });
    // One option button per allowed multiplier, found by its number. An option that already has a
    // frame child is not styled again.
    for (int64_t m : ALLOWED_MULTIPLIERS) {
        const std::string path = "Content/MultiplierList/Options/Option" + std::to_string(m);
        if (auto* option = get_node_as<Button>(path);
            option && !option->get_node(xunyuan_settings_paint::FRAME_NAME))
            xunyuan_settings_paint::style_button(option, false);
        wire(path, [self, m] { self->choose_multiplier(m); });
    }
    if (Control* list = get_node_as<Control>("Content/MultiplierList")) list->hide();
    build_mode_tabs();
    // Needed for the page without tabs, where build_mode_tabs returns early and never reaches
    // select_mode.
    refresh_all();
    // Deferred, so it measures the page after build_mode_tabs has made it taller. At a height of
    // 1404 the scale is 1334 / 1404, about 0.95, and the top offset is 0; at 1200 the scale stays
    // 1 and the page moves down by 67. The pivot sits at the top centre, so shrinking keeps the
    // page centred across. The life check comes first because the dialog may be gone by then.
    call_deferred([self, life = life_token()] {
        if (!life->alive() || !self->host_) return;
        // The page is taller than the canvas: scaled down to fit, never up.
        const float s = std::min(1.0f, 1334.0f / std::max(1.0f, self->get_size().y));
        self->set_pivot_offset({self->get_size().x * 0.5f, 0});
        self->set_scale({s, s});
        self->set_position({0, (1334.0f - self->get_size().y * s) * 0.5f});
    });
}

void XunyuanSettingsDialog::build_mode_tabs() {
    Control* content = get_node_as<Control>("Content");
    auto* factory = host_ ? host_->host().features.service<AutoEncounterPanelFactory>() : nullptr;
    std::unique_ptr<Control> panel = factory ? factory->make_auto_encounter_panel(*host_) : nullptr;
    auto* view = dynamic_cast<AutoEncounterPanel*>(panel.get());
    // Without the automatic panel the manual page stands alone.
    if (!content || !view) return;
    // Runs before the tabs and the panel are added, so manual_nodes_ holds just the layout's own
    // rows. The hit area and the close button stay in place and remain visible on both tabs.
    for (const auto& child : content->children()) {
        auto* c = child->as_control();
        if (!c || c->get_name() == "PopupHitArea" || c->get_name() == "CloseButton") continue;
        c->set_position(c->get_position() + Vector2{0, MANUAL_TAB_SHIFT});
        manual_nodes_.push_back(c->weak_ref<Control>());
    }
    auto tabs = std::make_unique<HBoxContainer>();
    tabs->set_name("ModeTabs");
    // The two buttons of 294 and the gap of 12 fill the width of 600 exactly.
    tabs->set_rect({75, 174, 600, 60});
    tabs->add_theme_constant_override("separation", 12);
    auto* self = this;
    for (int i = 0; i < 2; ++i) {
        auto b = std::make_unique<Button>(i == 0 ? "手动寻缘" : "自主寻缘");
        b->set_name(i == 0 ? "ManualTab" : "AutoTab");
        b->add_theme_font_size_override("font_size", 30);
        b->set_custom_minimum_size({294, 60});
        b->set_size({294, 60});
        b->size_flags_horizontal = SIZE_EXPAND_FILL;
        BaseButton* raw = tabs->add_child(std::move(b));
        xunyuan_settings_paint::style_button(raw, i == 0);
        const bool automatic = i == 1;
        raw->pressed.connect_bound(life_token(),
                                   [self, automatic] { self->select_mode(automatic); });
    }
    content->add_child(std::move(tabs));

    view->journal_view_changed.connect_bound(life_token(),
                                             [self](bool journal) { self->layout_page(journal); });
    panel->set_name("AutoXunyuanPanel");
    panel->set_rect({65, 246, 620, 946});
    panel->hide();
    // The weak reference is taken before ownership moves to Content; from then on the panel is
    // reached through it, and `view` still points at the same object.
    panel_ = panel->weak_ref<Control>();
    content->add_child(std::move(panel));

    if (auto* close = get_node_as<TextureButton>("Content/CloseButton"))
        close->set_texture_paths(CLOSE_BUTTON_ART);
    // The page grows by the 70 the manual rows were moved down: 1334 + 70 = 1404. The hit area and
    // the frame below grow by the same amount.
    set_size({get_size().x, SETTINGS_PAGE_HEIGHT});
    set_custom_minimum_size({get_size().x, SETTINGS_PAGE_HEIGHT});
    content->set_size({content->get_size().x, SETTINGS_PAGE_HEIGHT});
    content->set_custom_minimum_size({content->get_size().x, SETTINGS_PAGE_HEIGHT});
    if (auto* hit = get_node_as<Control>("Content/PopupHitArea"))
        hit->set_size(hit->get_size() + Vector2{0, MANUAL_TAB_SHIFT});
    if (auto* frame = get_node_as<Control>("Frame"))
        frame->set_size(frame->get_size() + Vector2{0, MANUAL_TAB_SHIFT});
    // Comes last because it looks up the tabs by path and the panel through panel_.
    select_mode(false);
}

// ---------------------------------------------------------------- tabs and page

void XunyuanSettingsDialog::select_mode(bool automatic) {
    auto_tab_ = automatic;
    xunyuan_settings_paint::set_button_active(get_node_as<BaseButton>("Content/ModeTabs/ManualTab"),
                                              !automatic);
    xunyuan_settings_paint::set_button_active(get_node_as<BaseButton>("Content/ModeTabs/AutoTab"),
                                              automatic);
    // This also shows nodes that should stay hidden, the multiplier list and the clear button
    // among them. The close just below hides the list again and refresh_all settles the clear
    // button, so both must come after this loop.
    for (const WeakRef<Control>& n : manual_nodes_)
        if (Control* c = n.get()) c->set_visible(!automatic);
    // A switch leaves no multiplier list behind, nor its key and selector.
    close_multiplier_list();
    Control* panel = panel_.get();
    if (panel) panel->set_visible(automatic);
    auto* view = dynamic_cast<AutoEncounterPanel*>(panel);
    // The journal layout applies only while the automatic tab is in front; going back to the
    // manual tab brings back the tab row and the usual title.
    layout_page(automatic && view && view->journal_mode());
    if (automatic) {
        if (view) view->refresh();
    } else {
        refresh_all();
    }
}

void XunyuanSettingsDialog::layout_page(bool journal) {
    if (auto* tabs = get_node_as<Control>("Content/ModeTabs")) tabs->set_visible(!journal);
    if (auto* title = get_node_as<Label>("TitleLabel"))
        title->set_text(journal ? "寻缘日志" : "寻缘设置");
    // The journal takes over the hidden tab row and starts at its top, 174. Otherwise the panel
    // starts at 246, which is 174 plus the tab height of 60 and a gap of 12.
    if (Control* panel = panel_.get())
        panel->set_rect(journal ? Rect2{65, 174, 620, 1014} : Rect2{65, 246, 620, 946});
}

// ---------------------------------------------------------------- the manual tab

void XunyuanSettingsDialog::refresh_all() {
    if (!set_up_) return;
    normalize_draft();  // a designee who died meanwhile is dropped
    for (const char* key : SETTING_KEYS)
        set_child_label(get_node_as<Control>(std::string("Content/") + key + "Button"),
                        times_text(draft_.get_int(key, 1)));
    refresh_selected_character();
    write_cost();
}

// The designee counts only if a living person is found, not merely because the draft holds a
// number.
void XunyuanSettingsDialog::write_cost() {
    if (auto* value = get_node_as<Label>("Content/TokenCostValue"))
        value->set_text(NumberFormatter::compact(token_cost(draft_, !designated_person().empty())));
}

void XunyuanSettingsDialog::refresh_selected_character() {
    Control* slot = get_node_as<Control>("Content/SelectedCharacterSlot");
    if (slot)
        for (int i = slot->get_child_count() - 1; i >= 0; --i)
            if (Node* child = slot->get_child(i); child->has_meta(PREVIEW_META)) {
                ui::detach_and_free_deferred(child);
            }
    Dict person = designated_person();
    if (auto* plus = get_node_as<Control>("Content/SelectedCharacterSlot/CharacterPlus"))
        plus->set_visible(person.empty());
    if (auto* clear = get_node_as<Control>("Content/ClearCharacterButton"))
        clear->set_visible(!person.empty());
    if (!slot || person.empty() || !host_) return;
    // The preview is larger than its slot and the halved difference centres it: a slot 100 wide
    // gives a preview of 118 at -9.
    const Vector2 size = slot->get_size() * SELECTED_CHARACTER_PREVIEW_SCALE;
    auto preview = ui::make_character_template_preview(
        *host_, person, size, person.get_string("member_post"), true, true, true, true);
    preview->set_name("SelectedCharacterPreview");
    preview->set_meta(PREVIEW_META, true);
    preview->set_position((slot->get_size() - size) * 0.5f);
    // The preview lies in the same slot as the select button, so it must let taps through.
    ui::set_control_tree_mouse_filter(preview.get(), MouseFilter::Ignore);
    Control* raw = slot->add_child(std::move(preview));
    // Index 1 puts the preview right after the slot's first child, below the later ones in drawing
    // order; the min keeps the index valid when the preview is the sole child.
    slot->move_child(raw, std::min(1, static_cast<int>(slot->get_child_count()) - 1));
}

void XunyuanSettingsDialog::clear_designation() {
    draft_.set(SELECTED_REGISTRY_KEY, -1);
    refresh_all();
}

// Clears the key and the selector along with hiding the list, so a late choose_multiplier finds no
// key and does nothing.
void XunyuanSettingsDialog::close_multiplier_list() {
    if (auto* list = get_node_as<Control>("Content/MultiplierList")) list->hide();
    active_key_.clear();
    active_selector_.reset();
    publish();
}

void XunyuanSettingsDialog::open_multiplier_list(const std::string& key) {
    auto* selector = get_node_as<Control>("Content/" + key + "Button");
    auto* list = get_node_as<Control>("Content/MultiplierList");
    if (!selector || !list) return;
    // A second tap on the same selector closes the list. A tap on another one falls through and
    // moves the open list there.
    if (list->is_visible() && active_key_ == key) {
        close_multiplier_list();
        return;
    }
    active_key_ = key;
    active_selector_ = selector->weak_ref<Control>();
    ui::mark_over_page(list);  // an open list lies over the page until a pick closes it
    publish();
    // Below the selector, over the page's lower rows: above it the list would cover the
    // title and the tabs (the first row's even the top of the frame).
    list->set_position(
        {selector->get_position().x, selector->get_position().y + selector->get_size().y + 4});
    list->show();
    // The last child is drawn on top, so the list covers the rows under it.
    if (Node* parent = list->get_parent())
        parent->move_child(list, static_cast<int>(parent->get_child_count()) - 1);
}

// Ignored when no list is open or the value is not an allowed one. The label must be written
// before the list closes, because closing drops the selector reference. Only this label and the
// cost change, so a full refresh is not needed.
void XunyuanSettingsDialog::choose_multiplier(int64_t value) {
    if (active_key_.empty() || !multiplier_allowed(value)) return;
    draft_.set(active_key_, value);
    publish();
    set_child_label(active_selector_.get(), times_text(value));
    close_multiplier_list();
    write_cost();
}

}  // namespace veltmar::xunyuan
