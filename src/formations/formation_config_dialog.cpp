/*
 * Runs the dialog in which people are seated in one formation: header, board with seats, upgrade
 * row and a scrolling roster. setup() stores the formation and on_enter_tree() wires the controls;
 * both lead to refresh(), which redraws from the host's state. Taps, auto-fill, clearing and
 * reassignment write a new member list through store_seats() and then refresh without rebuilding
 * the roster. Seats and roster cards keep a signature of what they last drew, so unchanged ones
 * are skipped. Only roster cards near the visible part have content, and render_window() fills and
 * empties them as the roster scrolls.
 */
#include "formations/formation_config_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "battle/formation_rules.h"
#include "core/utf8.h"
#include "engine/containers.h"
#include "engine/input.h"
#include "engine/layout.h"
#include "engine/scene_tree.h"
#include "engine/widgets.h"
#include "formations/formation_dialog.h"
#include "formations/formation_screen_host.h"
#include "formations/host_formations.h"
#include "items/formation_catalog.h"
#include "ui/button_feedback.h"
#include "ui/dialog_stack.h"
#include "ui/node_util.h"
#include "ui/popup_effect.h"
#include "ui/resource_value_rules.h"
#include "ui/role_card_placement.h"
#include "ui/role_card_rules.h"
#include "ui/role_card_scene.h"
#include "ui/secondary_popup.h"
#include "ui/small_widgets.h"
#include "ui/text_contrast.h"
#include "ui/text_styling.h"
#include "ui/widget_factory.h"

namespace veltmar::formations {

namespace {

// The roster cards' name and realm: the dialog draws at about 0.96, and 21 reads at the
// default window.
constexpr int ROSTER_MIN_FONT = 21;

// Paths are relative to the dialog itself, so the layout's node names and nesting must match them.
constexpr const char* BOARD = "PopupDialog/FormationBoard";
constexpr const char* LAYERS = "PopupDialog/FormationBoard/FormationLayouts";
constexpr const char* ROSTER_FRAME = "PopupDialog/RosterFrame";
constexpr const char* ROSTER_SCROLL = "PopupDialog/RosterFrame/RosterScroll";
constexpr const char* ROSTER_GRID = "PopupDialog/RosterFrame/RosterScroll/RosterGrid";

// Accepts null, so a lookup result can be passed straight in and a layout without that button
// still works.
void show_art_button(TextureButton* b, const char* art) {
    if (!b) return;
    b->set_texture_paths(art, art, art);
    b->ignore_texture_size = true;
    b->stretch_mode = StretchMode::KeepAspectCentered;
}

// Falls back to the minimum size when either side is not yet laid out. That size may be zero as
// well, so the caller has to cope with it.
Vector2 positive_size(const Control* c) {
    Vector2 s = c->get_size();
    if (s.x > 0 && s.y > 0) return s;
    s = c->custom_minimum_size();
    return s;
}

}  // namespace

FormationConfigDialog::FormationConfigDialog() {
    set_name("FormationConfigDialog");
    set_rect(Rect2(0, 0, 750, 1334));
}

FormationConfigDialog::~FormationConfigDialog() = default;

// Returns null when the layout cannot be made or its root is not a Control. Otherwise the layout
// is adopted into a new dialog that the caller owns.
std::unique_ptr<FormationConfigDialog> FormationConfigDialog::from_layout() {
    LayoutResult made = instance_layout(FORMATION_CONFIG_DIALOG_SCENE_PATH);
    if (!made.ok || !made.root || !made.root->as_control()) return nullptr;
    auto dialog = std::make_unique<FormationConfigDialog>();
    adopt_layout_root(made.root->as_control(), *dialog);
    return dialog;
}

// ---------------------------------------------------------------- setup and refresh

void FormationConfigDialog::setup(FormationScreenHost* host, const std::string& formation_id,
                                  const Dict& battle_target) {
    host_ = host;
    formation_id_ = formation_id;
    // The task guide reads the configured formation by this mark.
    set_meta("_formation_id", Value(formation_id_));
    // A deep copy, so later changes to the caller's target do not reach the open dialog.
    target_ = battle_target.duplicate(true);
    definition_ = items::formation_by_id(formation_id);
    // Before the dialog has entered the tree only the board layer is chosen; on_enter_tree() does
    // the first full refresh. Once it has entered, a new formation is drawn at once.
    if (!ready_) {
        if (!definition_.empty()) activate_board_layer(definition_.get_int("tier", 1));
    } else {
        refresh(true);
    }
}

void FormationConfigDialog::on_enter_tree() {
    Control::on_enter_tree();
    ready_ = true;
    show_art_button(get_node_as<TextureButton>("BackButton"), BACK_BUTTON_ART);
    show_art_button(get_node_as<TextureButton>("ChangeFormationButton"), LONG_BUTTON_1_ART);
    show_art_button(get_node_as<TextureButton>("StartBattleButton"), LONG_BUTTON_2_ART);
    if (auto* icon = get_node_as<TextureRect>("PopupDialog/UpgradeCost/SpiritStoneIcon"))
        icon->set_texture_path(FORMATION_STONE_ICON_ART);
    connect_buttons();
    // Drops a reassignment question left from an earlier stay in the tree, so its person cannot be
    // moved by a stale answer.
    close_reassignment_popup();
    // Covers a dialog shown without setup() or with an empty id. The mark is written again below
    // because the id may have just changed.
    if (formation_id_.empty()) formation_id_ = items::DEFAULT_FORMATION_ID;
    set_meta("_formation_id", Value(formation_id_));
    if (definition_.empty()) definition_ = items::formation_by_id(formation_id_);
    refresh(true);
}

void FormationConfigDialog::connect_buttons() {
    // Entering the tree again must not add a second set of handlers, or one press would act twice
    // and the input hook would run twice per event.
    if (buttons_connected_) return;
    buttons_connected_ = true;
    auto weak = weak_ref<FormationConfigDialog>();
    // Skips a button the layout lacks. The handler looks the dialog up through a weak reference
    // when pressed, so it does not reach a destroyed one.
    auto wire = [this, weak](const char* path, std::function<void(FormationConfigDialog&)> fn) {
        if (auto* b = get_node_as<BaseButton>(path))
            b->pressed.connect_bound(life_token(), [weak, fn] {
                if (FormationConfigDialog* d = weak.get()) fn(*d);
            });
    };
    wire("PopupDialog/ActionButtons/AutoConfigButton",
         [](FormationConfigDialog& d) { d.auto_configure(); });
    wire("PopupDialog/ActionButtons/ClearButton",
         [](FormationConfigDialog& d) { d.clear_seats(); });
    wire("PopupDialog/ActionButtons/UpgradeButton", [](FormationConfigDialog& d) {
        // An upgrade needs the host's state; without a host the press only redraws.
        if (d.host_)
            upgrade_formation_from_screen(*d.host_, d.formation_id_, d.target_);
        else
            d.refresh(true);
    });
    wire("BackButton", [](FormationConfigDialog& d) { d.back_requested.emit(); });
    wire("ChangeFormationButton",
         [](FormationConfigDialog& d) { d.change_formation_requested.emit(); });
    wire("StartBattleButton",
         [](FormationConfigDialog& d) { d.start_requested.emit(d.formation_id_); });
    if (auto* scroll = get_node_as<ScrollContainer>(ROSTER_SCROLL)) {
        // The dialog drives the roster's drag itself (threshold, tap blocking).
        scroll->scroll_deadzone = 1e9f;
        // Scrolling brings other cards into view, and these are still empty until a render pass
        // fills them.
        scroll->scroll_changed.connect_bound(life_token(), [weak](float) {
            if (FormationConfigDialog* d = weak.get()) d->request_render();
        });
    }
    // The hook sees input before the controls do, so a drag that starts on a card can become a
    // scroll. Its result tells the caller whether the event was used up.
    if (SceneTree* tree = get_tree())
        tree->gui().prepend_pre_gui_hook(
            [weak](const InputEvent& e) {
                FormationConfigDialog* d = weak.get();
                return d && d->handle_roster_input(e);
            },
            life_token());
}

// With rebuild_roster true the candidates are fetched again and the seats are redrawn by force;
// with false the known roster is kept and only changed seats and cards are redrawn. The begin and
// end calls on the host must stay paired, so there is no early return between them.
void FormationConfigDialog::refresh(bool rebuild_roster) {
    if (host_) host_->begin_roster_calculation();
    // A person can vanish or die while the question is open. The popup is then closed, as its
    // answer would seat nobody valid.
    if (pending_no_ >= 0) {
        Dict person = host_ ? host_->find_person_by_registry(pending_no_) : Dict();
        if (person.empty() || person.get_bool("deceased")) close_reassignment_popup();
    }
    if (definition_.empty()) definition_ = items::formation_by_id(formation_id_);
    if (!definition_.empty()) {
        int64_t tier = std::clamp<int64_t>(definition_.get_int("tier", 1), 1, 8);
        int64_t level = host_ ? battle::formation_level(*host_, formation_id_) : 1;
        int64_t limit = seat_limit();
        Array seated = member_numbers();
        // Must come before refresh_seats(), which looks for seats in the layer chosen here.
        select_board_layer(tier);
        refresh_battle_buttons();
        if (auto* back_label = get_node_as<Label>("BackActionLabel")) {
            back_label->hide();
            back_label->set_text("");
        }
        refresh_header(tier, level);
        char count[64];
        std::snprintf(count, sizeof count, "上阵人数：%lld/%lld",
                      static_cast<long long>(seated.size()), static_cast<long long>(limit));
        ui::set_label_text(this, "PopupDialog/StatusFrame/MemberCountLabel", count);
        if (auto* power = get_node_as<Label>("PopupDialog/StatusFrame/PowerLabel")) {
            power->clip_text = true;
            power->set_ellipsis(false);
            power->set_text("战力：" + (host_ ? battle::formation_power_text(*host_, formation_id_)
                                              : std::string("0")));
            ui::fit_label(power);
        }
        refresh_seats(rebuild_roster, limit, seated);
        refresh_upgrade(level);
        refresh_roster(rebuild_roster);
    }
    if (host_) host_->end_roster_calculation();
}

// Without a host the definition's own member_count applies, or 3 when it has none.
int64_t FormationConfigDialog::seat_limit() const {
    if (host_) return battle::formation_member_limit(*host_, formation_id_);
    return definition_.get_int("member_count", 3);
}

int64_t FormationConfigDialog::stones_owned() const {
    return host_ ? host_->state().get_int("formation_stone") : 0;
}

// The order matters: the entry at index 0 sits in the lowest-numbered seat, the next in the one
// after it.
Array FormationConfigDialog::member_numbers() const {
    return host_ ? battle::formation_registry_numbers(*host_, formation_id_) : Array();
}

std::string FormationConfigDialog::occupied_formation_id(int64_t registry_no) const {
    if (!host_) return "";
    // The namespace is needed here: the bare name would find this method instead of the free
    // function.
    return formations::occupied_formation_id(host_->state().get_dict("formations"), formation_id_,
                                             registry_no);
}

// ---------------------------------------------------------------- board layers

void FormationConfigDialog::activate_board_layer(int64_t tier) {
    // Keeps only the wanted layer attached. The others move into detached_layers_, which owns them
    // together with their seats until their tier is wanted again. Going from tier 3 to tier 5
    // parks layer 3 and takes layer 5 back out.
    auto* layers = get_node_as<Control>(LAYERS);
    if (!layers) return;
    std::string wanted = board_layer_name(std::clamp<int64_t>(tier, 1, 8));
    // Collected first, because removing a child while looping over the child list would invalidate
    // the loop.
    std::vector<Node*> others;
    for (const auto& child : layers->children())
        if (child->get_name() != wanted) others.push_back(child.get());
    for (Node* n : others) {
        std::string name = n->get_name();
        detached_layers_.m[name] = layers->remove_child(n);
    }
    auto it = detached_layers_.m.find(wanted);
    // Nothing is found here when the wanted layer is already attached or the layout has no such
    // layer; both cases leave the tree as it is.
    if (it != detached_layers_.m.end()) {
        layers->add_child_node(std::move(it->second));
        detached_layers_.m.erase(it);
    }
}

void FormationConfigDialog::select_board_layer(int64_t tier) {
    activate_board_layer(tier);
    std::string wanted = board_layer_name(tier);
    Control* layer = nullptr;
    if (auto* layers = get_node_as<Control>(LAYERS))
        for (const auto& child : layers->children())
            if (Control* c = child->as_control()) {
                c->set_visible(c->get_name() == wanted);
                if (c->get_name() == wanted) layer = c;
            }
    auto* own_art = get_node_as<TextureRect>(std::string(BOARD) + "/FormationArt");
    auto* own_slots = get_node_as<Control>(std::string(BOARD) + "/SlotLayer");
    TextureRect* art = own_art;
    Control* slots = own_slots;
    // A tier's own layer replaces the board's general art and seats. Without one, the general pair
    // is shown again, so a board with no layers still works.
    if (layer) {
        if (own_art) own_art->hide();
        if (own_slots) own_slots->hide();
        art = layer->get_node_as<TextureRect>("FormationArt");
        slots = layer->get_node_as<Control>("SlotLayer");
    } else {
        if (own_art) own_art->show();
        if (own_slots) own_slots->show();
    }
    if (art) {
        art->ignore_texture_size = true;
        art->stretch_mode = StretchMode::KeepAspectCentered;
        art->set_texture_path(items::formation_board_art_path(tier));
    }
    // A parked layer keeps the seat contents it had when it left. Forgetting the signatures makes
    // its seats be compared with the present members again when it comes back.
    if (slots != seat_layer_.get()) seat_states_.clear();
    seat_layer_ = slots ? slots->weak_ref<Control>() : WeakRef<Control>();
}

// ---------------------------------------------------------------- header and buttons

void FormationConfigDialog::refresh_header(int64_t tier, int64_t level) {
    if (auto* icon = get_node_as<TextureRect>("PopupDialog/Header/FormationIcon")) {
        icon->set_texture_path(FORMATION_ICON_SHEET);
        icon->region = formation_icon_region(tier).rect();
    }
    std::string name = definition_.get_string("name");
    ui::set_label_text(this, "PopupDialog/Header/FormationNameLabel", name.empty() ? "阵法" : name);
    ui::set_label_text(this, "PopupDialog/Header/LevelFrame/LevelLabel",
                       std::to_string(level) + "级");
    refresh_stat_row("PopupDialog/Header/Stats/StatRow01", definition_.get_string("main_stat"),
                     items::main_bonus_value(definition_, level));
    refresh_stat_row("PopupDialog/Header/Stats/StatRow02", definition_.get_string("sub_stat"),
                     items::sub_bonus_value(definition_, level));
}

// Fills one bonus line and places the value directly after the name, however long that is. Parts
// with no size yet get fixed ones first, since the placing below depends on them.
void FormationConfigDialog::refresh_stat_row(const char* path, const std::string& key,
                                             double value) {
    auto* row = get_node_as<Control>(path);
    if (!row) return;
    if (row->get_size().x <= 0 || row->get_size().y <= 0) {
        row->set_size({308, 42});
        row->set_custom_minimum_size({308, 42});
    }
    auto* icon = row->get_node_as<TextureRect>("Icon");
    auto* name = row->get_node_as<Label>("NameLabel");
    auto* val = row->get_node_as<Label>("ValueLabel");
    if (icon) {
        if (icon->get_size().x <= 0 || icon->get_size().y <= 0) {
            icon->set_size({34, 34});
            icon->set_custom_minimum_size({34, 34});
        }
        icon->ignore_texture_size = true;
        icon->stretch_mode = StretchMode::KeepAspectCentered;
        icon->set_texture_path(STAT_ICON_SHEET);
        icon->region = stat_icon_region(key).rect();
    }
    for (Label* l : {name, val}) {
        if (!l) continue;
        if (l->get_size().y <= 0) {
            l->set_size({l->get_size().x, 42});
            l->set_custom_minimum_size(l->get_size());
            l->horizontal_alignment = HAlign::Left;
            l->vertical_alignment = VAlign::Center;
        }
        l->clip_text = false;
        l->set_ellipsis(false);
    }
    // The text has to be set before its width is measured below.
    if (name) name->set_text(stat_label(key));
    if (val) val->set_text("+" + items::format_percent(value));
    if (name && val) {
        TextStyle style = name->text_style();
        float width = std::ceil(ui::text_width_for_font(name->get_text(), style.size));
        // When no width can be measured, one font size per character is assumed: two characters at
        // size 24 take 48.
        if (width <= 0) width = static_cast<float>(utf8_length(name->get_text())) * style.size;
        name->set_size({width, name->get_size().y});
        float x = name->get_position().x + width;
        val->set_position({x, name->get_position().y});
        // The value gets the rest of the row but at least 64. In a row of 308 with a name at 40
        // that is 50 wide, it starts at 90 and is 218 wide.
        val->set_size({std::max(64.0f, row->get_size().x - x), val->get_size().y});
    }
}

void FormationConfigDialog::refresh_battle_buttons() {
    BattleButtons b = battle_buttons(target_);
    if (auto* back = get_node_as<Control>("BackButton")) back->set_visible(b.back_visible);
    if (auto* change = get_node_as<Control>("ChangeFormationButton")) {
        change->set_visible(b.change_visible);
        ui::set_label_text(change, "Label", b.change_text);
    }
    if (auto* start = get_node_as<Control>("StartBattleButton")) {
        start->set_visible(b.start_visible);
        ui::set_label_text(start, "Label", b.start_text);
    }
}

// Takes the cost text, the full flag and whether the button works from one state, so they cannot
// disagree. The stone icon goes when the formation is full.
void FormationConfigDialog::refresh_upgrade(int64_t level) {
    UpgradeState s = upgrade_state(level, stones_owned());
    ui::set_label_text(this, "PopupDialog/UpgradeCost/TitleLabel", "消耗/持有：");
    if (auto* cost = get_node_as<Label>("PopupDialog/UpgradeCost/CostLabel")) {
        cost->clip_text = true;
        cost->set_ellipsis(false);
        cost->set_text(s.cost_text);
        ui::fit_label(cost);
    }
    if (auto* icon = get_node_as<Control>("PopupDialog/UpgradeCost/SpiritStoneIcon"))
        icon->set_visible(!s.full);
    if (auto* up = get_node_as<TextureButton>("PopupDialog/ActionButtons/UpgradeButton")) {
        up->set_disabled(!s.enabled);
        const char* art = s.enabled ? LONG_BUTTON_1_ART : LONG_BUTTON_GREY_ART;
        up->set_texture_paths(art, art, art, art);
    }
}

// ---------------------------------------------------------------- seats

std::vector<Control*> FormationConfigDialog::seats() const {
    std::vector<Control*> out;
    Control* layer = seat_layer_.get();
    if (!layer) return out;
    std::vector<std::pair<int64_t, Control*>> found;
    for (const auto& child : layer->children())
        if (Control* c = child->as_control())
            if (auto n = seat_number(c->get_name())) found.emplace_back(*n, c);
    // A stable sort keeps layout order between seats that share a number.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& f : found) out.push_back(f.second);
    return out;
}

// Shows as many seats as the limit allows and puts the member at the same index into each. The
// marker's rectangle is the box a person is fitted into, so it is settled before the signature is
// taken.
void FormationConfigDialog::refresh_seats(bool rebuild, int64_t limit, const Array& seated) {
    std::vector<Control*> list = seats();
    for (size_t i = 0; i < list.size(); ++i) {
        Control* seat = list[i];
        if (seat->get_size().x <= 0 || seat->get_size().y <= 0) {
            seat->set_size(SLOT_SIZE);
            seat->set_custom_minimum_size(SLOT_SIZE);
        }
        // With a limit of 3 on a board of 5 seats, indexes 0 to 2 show and the last two are hidden
        // and skipped.
        bool visible = static_cast<int64_t>(i) < limit;
        seat->set_visible(visible);
        if (!visible) continue;
        SeatState& st = seat_states_[seat->get_instance_id()];
        auto* marker = seat->get_node_as<Control>("EmptyRole");
        if (marker) {
            Vector2 size = marker->get_size();
            // The marker's box comes from its laid-out size, then its minimum size, then the
            // seat's size, so a person is not scaled into an empty box while one of these is
            // known.
            if (size.x <= 0 || size.y <= 0) size = marker->custom_minimum_size();
            if (size.x <= 0 || size.y <= 0) size = seat->get_size();
            st.marker = Rect2(marker->get_position(), size);
        } else if (!(st.marker.size.x > 0 && st.marker.size.y > 0)) {
            st.marker = Rect2({0, 0}, seat->get_size());
        }
        // -1 stands for an empty seat, both here and in the signature.
        int64_t occupant = i < seated.size() ? seated.get_int(static_cast<int64_t>(i)) : -1;
        SeatSignature sig{occupant, st.marker.size, st.marker.position};
        // Same person in the same box: nothing to draw. A rebuild passes by this test because a
        // person's data may have changed while the number did not.
        if (!rebuild && st.has_signature && st.signature == sig) continue;
        st.signature = sig;
        st.has_signature = true;
        ++seat_redraws_;

        Node* templ = seat->get_node(ROLE_TEMPLATE_NAME);
        // A template is thrown away on a rebuild or when somebody else sits here. On an emptied
        // seat it stays, hidden, so putting the same person back reuses it.
        if (templ &&
            (rebuild || (occupant >= 0 && templ->get_meta("registry_no").as_int(-1) != occupant))) {
            seat->remove_child(templ).reset();
            templ = nullptr;
        }
        if (!marker) {
            auto made = std::make_unique<TextureRect>();
            made->set_name("EmptyRole");
            made->set_texture_path(EMPTY_SEAT_ART);
            ui::mark_sign(made.get());  // its plus says the seat can be filled
            made->set_rect(st.marker);
            made->mouse_filter = MouseFilter::Ignore;
            made->ignore_texture_size = true;
            made->stretch_mode = StretchMode::KeepAspectCentered;
            marker = seat->add_child(std::move(made));
        }
        if (occupant >= 0 && !templ) {
            Dict person = host_ ? host_->find_person_by_registry(occupant) : Dict();
            if (!person.empty()) {
                auto made = make_role_template(person, st.marker.size, false, false, true);
                made->set_meta("registry_no", occupant);
                // The template was centred in a box starting at zero, so the box's own offset
                // within the seat is added.
                made->set_position(made->get_position() + st.marker.position);
                templ = made.get();
                seat->add_child_node(std::move(made));
            }
        }
        if (auto* t = dynamic_cast<Control*>(templ)) t->set_visible(occupant >= 0);
        // The empty marker also shows when a number is stored but its person cannot be found, so
        // the seat is not left blank.
        marker->set_visible(occupant < 0 || !templ);
    }
}

// ---------------------------------------------------------------- role templates

Vector2 FormationConfigDialog::template_base_size() {
    if (!base_measured_) {
        base_measured_ = true;
        // The role card (its layout, or the same card built in code) wherever the game's
        // cards can be made; without them the people stand as the kit's plain person cards.
        if (host_ && host_->settlement_host()) base_size_ = ui::main_role_template_base_size();
        if (!(base_size_.x > 0 && base_size_.y > 0)) base_size_ = ROLE_TEMPLATE_BASE_SIZE;
    }
    return base_size_;
}

// Builds one person's card at its base size inside a wrapper, then scales the wrapper to fit the
// target box. The result belongs to the caller and is positioned as if the box began at zero.
// seat_mode drops the text lines for use on the board; selected and elsewhere lay a cover over the
// portrait for the roster.
std::unique_ptr<Control> FormationConfigDialog::make_role_template(const Dict& person,
                                                                   Vector2 target, bool selected,
                                                                   bool elsewhere, bool seat_mode) {
    Vector2 base = template_base_size();
    auto wrapper = std::make_unique<Control>(ROLE_TEMPLATE_NAME);
    wrapper->set_size(base);
    wrapper->mouse_filter = MouseFilter::Ignore;
    auto slot = std::make_unique<Control>("RoleSlot");
    slot->set_size(base);
    std::string name = person.get_string("name", "无名");
    std::string post = person.get_string("member_post");
    std::unique_ptr<Control> card;
    ui::SettlementHost* sh = host_ ? host_->settlement_host() : nullptr;
    // The full role card needs a settlement host; without one a placeholder stands in, which may
    // have none of the named parts looked up below.
    if (sh)
        card = ui::make_node_card(*sh, name, post, "", true, person, true, false);
    else
        card = ui::make_person_placeholder_card(person, base);
    card->set_name("MainRolePreview");
    card->set_position({0, 0});
    card->set_size(base);
    // Ownership of the card moves into the slot on the next line, so a plain pointer is kept for
    // the later steps.
    Control* preview = card.get();
    slot->add_child(std::move(card));
    Control* slot_raw = wrapper->add_child(std::move(slot));

    auto dim = std::make_unique<ColorRect>(Color(0, 0, 0, 0.55f));
    dim->set_name("RoleDim");
    dim->set_size(base);
    dim->set_z_index(60);
    dim->hide();
    wrapper->add_child(std::move(dim));
    auto check = std::make_unique<TextureRect>();
    check->set_name("CheckIcon");
    check->set_texture_path(CHECK_ART);
    check->ignore_texture_size = true;
    check->stretch_mode = StretchMode::KeepAspectCentered;
    check->set_z_index(70);
    check->hide();
    wrapper->add_child(std::move(check));

    float s = 1.0f;
    // The smaller ratio keeps the whole card inside the box. A base of 220 by 202 in a box of 110
    // by 120 gives 0.5, and the drawn 110 by 101 is centred with 9.5 left above and below.
    if (base.x > 0 && base.y > 0) s = std::min(target.x / base.x, target.y / base.y);
    wrapper->set_scale({s, s});
    wrapper->set_position((target - base * s) * 0.5f);

    if (auto* cp = preview->get_node_as<Control>("CharacterPreview")) {
        for (const char* n : {"RealmTag", "RoleLabel", "LevelBadge"})
            if (auto* c = cp->get_node_as<Control>(n)) c->set_visible(!seat_mode);
        if (auto* role = cp->get_node_as<Label>("RoleLabel")) {
            // The post goes first when post and name fit the card at a readable size; the
            // name alone otherwise.
            const std::string full = post.empty() ? name : post + " " + name;
            // The room is the drawn card width less 12: with a base of 220 at scale 0.5, post and
            // name together may take 98. With no post the full text is the name anyway.
            const bool fits =
                ui::text_width_for_font(full, ROSTER_MIN_FONT) <= base.x * s - 12 || post.empty();
            role->set_text(fits ? full : name);
            role->add_theme_color_override("font_color", Color::from_html("#fff9e4"));
        }
        if (auto* member = cp->get_node_as<Control>("MemberNameLabel")) member->hide();
        // Text scaled along with the wrapper would be too small to read. These labels get a font
        // chosen for the final size and the inverse scale 1 / s, so the two scales cancel. At 0.5
        // a font of 50 becomes 25 and one of 30 becomes 15, which is raised to 21.
        if (s > 0 && s != 1.0f)
            for (const char* n : {"RoleLabel", "LevelBadge"})
                if (auto* l = cp->get_node_as<Label>(n)) {
                    TextStyle st = l->text_style();
                    const Vector2 size = l->get_size();
                    // The smaller font first: a label never shrinks below the height of
                    // its text, so sized first it kept the old font's height and drew its
                    // text below the badge.
                    // Never below the least size that reads at the default window.
                    l->add_theme_font_size_override(
                        "font_size",
                        std::max(ROSTER_MIN_FONT, static_cast<int>(std::lround(st.size * s))));
                    l->clip_text = false;
                    l->add_theme_constant_override(
                        "outline_size",
                        std::max(0, static_cast<int>(std::lround(st.outline_size * s))));
                    // Size times s, drawn at 1 / s, covers the same area of the card as before;
                    // the pivot at the corner keeps the label from shifting.
                    l->set_size(size * s);
                    l->set_pivot_offset({0, 0});
                    l->set_scale({1 / s, 1 / s});
                }
        // Held at the readable size, the two lines outgrow their authored boxes: stack them
        // again so the name clears the realm and the realm stays on the card.
        auto* role = cp->get_node_as<Label>("RoleLabel");
        auto* realm = cp->get_node_as<Label>("LevelBadge");
        if (s > 0 && s != 1.0f && role && realm && role->is_visible() && realm->is_visible()) {
            // Positions are the card's units; sizes and fonts the label's own (1 / s).
            auto centre = [s](const Label* l) {
                return l->get_position().y + l->get_size().y / s / 2.0f;
            };
            auto card_units = [s](const Label* l) {
                // Converts a font back to card units: 21 at a scale of 0.5 takes up 42.
                return static_cast<int>(std::lround(l->get_theme_font_size() / s));
            };
            ui::PreviewLines lines = ui::stack_preview_lines(
                centre(role), card_units(role), centre(realm), card_units(realm), cp->get_size().y);
            // The stacking gives centres, so half the label's height in card units is taken off to
            // get its top.
            role->set_position(
                {role->get_position().x, lines.title_centre - role->get_size().y / s / 2.0f});
            realm->set_position(
                {realm->get_position().x, lines.realm_centre - realm->get_size().y / s / 2.0f});
        }
        if (selected || elsewhere) {
            Vector2 size = cp->get_size();
            if (!(size.x > 0 && size.y > 0)) size = base;
            auto cover = std::make_unique<TextureRect>();
            cover->set_name("RoleTemplateCover");
            cover->set_texture_path(ROLE_COVER_ART);
            cover->ignore_texture_size = true;
            cover->stretch_mode = StretchMode::KeepAspectCentered;
            cover->set_size(size);
            cover->modulate.a = COVER_ALPHA;
            cover->set_z_index(1);
            // -1 adds the cover at the end. With an avatar mask it goes directly after it, so it
            // lies over the portrait.
            int at = -1;
            if (Node* mask = cp->get_node("AvatarMask")) at = mask->get_index() + 1;
            cp->add_child_node(std::move(cover), at);
            // Raised above the cover, whose z index is 1, so the texts stay clear while the
            // portrait is dimmed.
            for (const char* n : {"RealmTag", "LevelBadge", "NameFrame", "RoleLabel"})
                if (auto* c = cp->get_node_as<Control>(n)) c->set_z_index(2);
        }
    }
    if ((selected || elsewhere) && !preview->get_node("CharacterPreview")) {
        // A plain person card has no preview part: the cover lies over the whole card.
        auto cover = std::make_unique<TextureRect>();
        cover->set_name("RoleTemplateCover");
        cover->set_texture_path(ROLE_COVER_ART);
        cover->ignore_texture_size = true;
        cover->stretch_mode = StretchMode::KeepAspectCentered;
        cover->set_size(base);
        cover->modulate.a = COVER_ALPHA;
        cover->set_z_index(1);
        slot_raw->add_child(std::move(cover));
    }
    // The figure may not be in the middle of its card. The preview is moved so that its visible
    // part is centred: a base 220 wide with the visible centre at 100 moves right by 10. Setting
    // the position outright is enough because the preview stood at zero.
    if (seat_mode) {
        Rect2 bounds = ui::role_template_visible_bounds(preview);
        if (bounds.size.x > 0 && bounds.size.y > 0)
            preview->set_position(base * 0.5f - bounds.center());
    }
    if (elsewhere) {
        // Scaled with the card the mark drew at 9 px over the face. It takes the realm
        // line's place instead, on a dark strip across the card, held at the roster's least
        // readable size as the card's other lines are.
        const float k = s > 0 ? s : 1.0f;
        auto other = std::make_unique<Label>("其他阵法内");
        other->set_name("OtherFormationLabel");
        other->horizontal_alignment = HAlign::Center;
        other->vertical_alignment = VAlign::Center;
        // The wanted size is 26 for a card 202 high, times the scale: at 0.5 that is 13, which is
        // raised to 21.
        ui::style_scene_label(
            other.get(),
            std::max(ROSTER_MIN_FONT, static_cast<int>(std::lround(base.y * 26 / 202 * k))),
            Color::from_html("#fff4bd"), Color::from_html("#22180c"),
            std::max(1, static_cast<int>(std::lround(base.y * 5 / 202 * k))));
        auto* cp = preview->get_node_as<Control>("CharacterPreview");
        auto* realm = cp ? cp->get_node_as<Label>("LevelBadge") : nullptr;
        if (cp && realm && realm->is_visible()) {
            // Card units: the realm label is sized in its own (1 / k) units.
            const float h = std::max(realm->get_size().y / k, ROSTER_MIN_FONT / k + 6.0f);
            const float centre = realm->get_position().y + realm->get_size().y / k / 2.0f;
            const float width = cp->get_size().x > 0 ? cp->get_size().x : base.x;
            auto strip = std::make_unique<ColorRect>(Color(0.133f, 0.094f, 0.047f, 0.82f));
            strip->set_name("OtherFormationStrip");
            strip->set_position({0, centre - h / 2.0f});
            strip->set_size({width, h});
            // Above the cover at 1 and the texts at 2, and below the mark at 4.
            strip->set_z_index(3);
            cp->add_child(std::move(strip));
            other->set_position({0, centre - h / 2.0f});
            other->set_size({width * k, h * k});
            other->set_scale({1 / k, 1 / k});
            other->set_z_index(4);
            cp->add_child(std::move(other));
            // Hidden only now, since the strip took its place and height from the visible realm
            // label.
            for (const char* n : {"RealmTag", "LevelBadge"})
                if (auto* c = cp->get_node_as<Control>(n)) c->hide();
        } else {
            // Cards without a visible realm line get the mark at a spot given as fractions of a
            // 220 by 202 card. It hangs on the wrapper instead, above the cover and the tick.
            other->set_position({base.x * 10 / 220, base.y * 72 / 202});
            other->set_size({base.x * 200 / 220 * k, base.y * 48 / 202 * k});
            other->set_scale({1 / k, 1 / k});
            other->set_z_index(90);
            wrapper->add_child(std::move(other));
        }
    }
    // Comes last so that it covers the parts added above. With the whole tree ignoring the mouse,
    // a tap goes to the roster button that holds it.
    ui::set_control_tree_mouse_filter(wrapper.get(), MouseFilter::Ignore);
    return wrapper;
}

// ---------------------------------------------------------------- roster

void FormationConfigDialog::refresh_roster(bool rebuild) {
    auto* frame = get_node_as<Control>(ROSTER_FRAME);
    auto* scroll = get_node_as<ScrollContainer>(ROSTER_SCROLL);
    auto* grid = get_node_as<GridContainer>(ROSTER_GRID);
    if (!frame || !scroll || !grid) return;
    grid->set_columns(ROSTER_COLUMNS);
    grid->add_theme_constant_override("h_separation", 0);
    grid->add_theme_constant_override("v_separation", 0);
    Vector2 frame_size = positive_size(frame);
    // The inset is taken off on both sides, and a frame still without a size gives an area of zero
    // instead of a negative one.
    Vector2 area{std::max(0.0f, frame_size.x - 2 * ROSTER_SCROLL_INSET.x),
                 std::max(0.0f, frame_size.y - 2 * ROSTER_SCROLL_INSET.y)};
    scroll->set_position(ROSTER_SCROLL_INSET);
    scroll->set_size(area);
    scroll->set_custom_minimum_size(area);
    scroll->horizontal_scroll_mode = ScrollMode::Disabled;

    Array list = roster_;
    if (rebuild) list = host_ ? host_->sorted_sect_battle_candidates("power") : Array();
    // Sized for the whole roster, filled or not, so the scroll range does not change while cards
    // are filled and emptied.
    grid->set_custom_minimum_size(roster_grid_min_size(static_cast<int64_t>(list.size())));

    auto numbers = [](const Array& a) {
        std::vector<int64_t> out;
        for (const Value& v : a) out.push_back(v.as_dict().get_int("registry_no", -1));
        return out;
    };
    // The same people in the same order keep their buttons. A changed order counts as a change,
    // because cards are matched to people by index.
    if (numbers(list) != numbers(roster_) ||
        grid->get_child_count() != static_cast<int>(list.size())) {
        while (grid->get_child_count() > 0)
            grid->remove_child(grid->children().back().get()).reset();
        // Signatures and the rendered range are counted by index into the old buttons; kept, they
        // would make new empty cards pass as drawn.
        card_signatures_.clear();
        rendered_ = {};
        auto weak = weak_ref<FormationConfigDialog>();
        for (const Value& v : list) {
            int64_t no = v.as_dict().get_int("registry_no", -1);
            auto card = std::make_unique<Button>();
            card->set_name(roster_card_name(no));
            card->flat = true;
            card->set_size(ROSTER_CARD_GRID_SIZE);
            card->set_custom_minimum_size(ROSTER_CARD_GRID_SIZE);
            card->focus_mode = FocusMode::None;
            card->mouse_filter = MouseFilter::Stop;
            card->clip_contents = true;
            card->set_meta("registry_no", no);
            // Captures the registry number and not the index, so the tap means the person the
            // button was made for.
            card->pressed.connect_bound(life_token(), [weak, no] {
                if (FormationConfigDialog* d = weak.get()) d->tap_card(no);
            });
            grid->add_child(std::move(card));
        }
    }
    // Stored before rendering, as render_window() takes its people from here.
    roster_ = list;
    render_window();
    // The second, deferred pass picks up a scroll offset or size that changes after this call.
    request_render();
}

void FormationConfigDialog::request_render() {
    // Several scroll changes before the deferred call runs share one pass. The flag is cleared
    // before rendering, so a request made during the pass is not lost.
    if (render_pending_) return;
    render_pending_ = true;
    auto weak = weak_ref<FormationConfigDialog>();
    call_deferred([weak] {
        if (FormationConfigDialog* d = weak.get()) {
            d->render_pending_ = false;
            d->render_window();
        }
    });
}

// Empties cards that left the window and fills those that entered it. Going from 0 to 12 exclusive
// to 4 to 16, it clears cards 0 to 3, fills 12 to 15 and redraws those between only if their
// signature changed.
void FormationConfigDialog::render_window() {
    auto* scroll = get_node_as<ScrollContainer>(ROSTER_SCROLL);
    auto* grid = get_node_as<GridContainer>(ROSTER_GRID);
    if (!scroll || !grid || !is_inside_tree()) return;
    if (host_) host_->begin_roster_calculation();
    int64_t n = static_cast<int64_t>(roster_.size());
    RenderWindow w = roster_render_window(n, scroll->get_scroll_vertical(), scroll->get_size().y);
    auto card_at = [grid](int64_t i) -> Control* {
        if (i < 0 || i >= grid->get_child_count()) return nullptr;
        return grid->children()[static_cast<size_t>(i)]->as_control();
    };
    for (int64_t i = rendered_.first; i < rendered_.end; ++i) {
        if (i >= w.first && i < w.end) continue;
        if (Control* card = card_at(i)) {
            while (card->get_child_count() > 0)
                card->remove_child(card->children().back().get()).reset();
            // Without this the card would count as drawn when it scrolls back in and would stay
            // empty.
            card_signatures_.erase(i);
        }
    }
    // Read once per pass and looked up by number for each card, instead of searching the
    // formations for every person.
    Dict occupancy = host_ ? occupancy_map(host_->state().get_dict("formations")) : Dict();
    Array seated = member_numbers();
    for (int64_t i = w.first; i < w.end; ++i) {
        Control* card = card_at(i);
        if (!card) continue;
        Dict person = roster_.get_dict(i);
        int64_t no = person.get_int("registry_no", -1);
        bool selected = seated.has(Value(no));
        std::string occupier = occupancy.get_string(std::to_string(no));
        auto sig = std::make_pair(selected, occupier);
        auto it = card_signatures_.find(i);
        // A card's look depends on being seated here and on which formation holds the person; if
        // neither changed, its content stays.
        if (it != card_signatures_.end() && it->second == sig) continue;
        card_signatures_[i] = sig;
        while (card->get_child_count() > 0)
            card->remove_child(card->children().back().get()).reset();
        // Being held by this formation is not "elsewhere": such a card gets the tick and not the
        // other-formation mark.
        build_card_content(card, person, selected, !occupier.empty() && occupier != formation_id_);
    }
    rendered_ = w;
    if (host_) host_->end_roster_calculation();
}

void FormationConfigDialog::build_card_content(Control* card, const Dict& person, bool selected,
                                               bool elsewhere) {
    ++card_rebuilds_;
    auto templ = make_role_template(person, ROSTER_CARD_SIZE, selected, elsewhere, false);
    // The card is the fitted box plus a strip on top: the template sits in its lower part,
    // so the realm line at its foot ends at the card's foot.
    templ->set_position(templ->get_position() + ROSTER_TEMPLATE_OFFSET);
    card->add_child(std::move(templ));
    // The tick hangs on the button and not in the scaled template, so it keeps its 38 by 38 size.
    if (selected) {
        auto check = std::make_unique<TextureRect>();
        check->set_name("CheckIcon");
        // Sized by its rect, not by the art: set before the art, whose size would hold.
        check->ignore_texture_size = true;
        check->set_texture_path(CHECK_ART);
        check->set_rect(Rect2(106, 4, 38, 38));  // in the corner, clear of the face and the name
        check->stretch_mode = StretchMode::KeepAspectCentered;
        check->set_z_index(70);
        check->mouse_filter = MouseFilter::Ignore;
        card->add_child(std::move(check));
    }
}

// ---------------------------------------------------------------- drag against tap

bool FormationConfigDialog::handle_roster_input(const InputEvent& e) {
    auto* scroll = get_node_as<ScrollContainer>(ROSTER_SCROLL);
    if (!is_visible_in_tree() || !scroll || popup_.valid()) return false;
    if (host_ && host_->dialog_stack() && !host_->dialog_stack()->dialog_accepts_global_input(this))
        return false;
    bool is_touch = e.type == InputEventType::Touch || e.type == InputEventType::TouchDrag;
    // A touch can also arrive as an emulated mouse event. While a finger is tracked that copy is
    // ignored, or one drag would be counted twice.
    if (!is_touch && e.emulated && tracked_touch_ >= 0) return false;
    uint64_t now = host_ ? host_->now_ms() : 0;
    Transform2D to_local = scroll->get_global_transform().affine_inverse();
    auto begin = [&](Vector2 at) {
        if (!drag_.begin(to_local.xform(at), scroll->get_size(), scroll->get_scroll_vertical()))
            return false;
        drag_start_ = at;
        return true;
    };
    auto update = [&](Vector2 at) {
        // The movement is a difference of two points, so it is turned into scroll units without
        // the position part of the transform: 48 moved on a list drawn at 0.96 is 50.
        std::optional<double> offset = drag_.update(to_local.basis_xform(at - drag_start_), now);
        if (!offset) return false;
        scroll->set_scroll_vertical(static_cast<float>(*offset));
        return true;
    };
    auto end = [&] { return drag_.end(now); };
    if (e.type == InputEventType::Touch) {
        if (e.pressed) {
            // The first finger owns the drag until it lifts; a second one neither restarts nor
            // ends it.
            if (tracked_touch_ >= 0) return false;
            if (begin(e.global_position)) tracked_touch_ = e.finger;
            return false;
        }
        if (e.finger != tracked_touch_) return false;
        // Released before the drag ends, so the next touch can be tracked whatever end() returns.
        tracked_touch_ = -1;
        return end();
    }
    if (e.type == InputEventType::TouchDrag) {
        if (e.finger != tracked_touch_) return false;
        return update(e.global_position);
    }
    if (tracked_touch_ >= 0) return false;
    if (e.type == InputEventType::MouseButton && e.button == MOUSE_BUTTON_LEFT) {
        if (e.pressed) {
            begin(e.global_position);
            return false;
        }
        return end();
    }
    // Motion without a held pointer is plain hovering and must not scroll.
    if (e.type == InputEventType::MouseMotion && drag_.pointer_down())
        return update(e.global_position);
    return false;
}

// ---------------------------------------------------------------- seating

void FormationConfigDialog::store_seats(const std::string& id, const Array& numbers) {
    if (host_) battle::set_formation_members(*host_, id, numbers);
}

void FormationConfigDialog::show_message(const std::string& text) {
    if (host_) host_->show_small_tip(text, TIP_COLOUR);
}

void FormationConfigDialog::tap_card(int64_t registry_no) {
    uint64_t now = host_ ? host_->now_ms() : 0;
    // The button under the finger may still fire when a drag ends; such a press must not seat
    // anyone.
    if (!drag_.taps_allowed(now)) return;
    TapOutcome o = roster_tap(member_numbers(), seat_limit(), occupied_formation_id(registry_no),
                              formation_id_, registry_no);
    switch (o.action) {
        case TapAction::UNSEATED:
        case TapAction::SEATED:
            // The outcome carries the complete new list for both seating and unseating, so one
            // store serves both. The people themselves did not change, so the refresh leaves the
            // roster as it is.
            store_seats(formation_id_, o.seats);
            refresh(false);
            break;
        case TapAction::ASK_REASSIGN:
            open_reassignment(registry_no, o.other_formation);
            break;
        case TapAction::FULL:
            show_message(SEATS_FULL_MESSAGE);
            break;
        default:
            break;
    }
}

// Adds the person at the end, in the first free seat. Presence and room are checked against the
// current state, since time may have passed while the popup was open.
void FormationConfigDialog::append_member(int64_t registry_no) {
    Array seated = member_numbers();
    if (seated.has(Value(registry_no))) return;
    if (static_cast<int64_t>(seated.size()) >= seat_limit()) {
        show_message(SEATS_FULL_MESSAGE);
        return;
    }
    seated.push_back(registry_no);
    store_seats(formation_id_, seated);
    refresh(false);
}

void FormationConfigDialog::auto_configure() {
    Array here = member_numbers();
    // Members of the other formations are gathered separately from those seated here, so the rule
    // that picks the seats can tell the two apart. The candidates come in the roster's order,
    // which was asked for by power.
    Array elsewhere;
    if (host_)
        for (const items::FormationRow& row : items::FORMATION_DEFS)
            if (formation_id_ != row.id)
                for (const Value& v : battle::formation_registry_numbers(*host_, row.id))
                    elsewhere.push_back(v);
    store_seats(formation_id_, dialog_auto_seats(roster_, here, elsewhere, seat_limit()));
    refresh(false);
}

void FormationConfigDialog::clear_seats() {
    store_seats(formation_id_, Array());
    refresh(false);
}

// ---------------------------------------------------------------- reassignment

ui::SecondaryPopup* FormationConfigDialog::reassignment_popup() const {
    return popup_.get();
}

void FormationConfigDialog::open_reassignment(int64_t registry_no, const std::string& other) {
    // The popup's buttons carry no person; they read these two fields when pressed.
    pending_no_ = registry_no;
    pending_from_ = other;
    ui::DialogStack* stack = host_ ? host_->dialog_stack() : nullptr;
    ui::SecondaryPopup* popup =
        stack ? open_formation_secondary_popup(*stack, REASSIGN_TITLE, 205) : nullptr;
    // Past this point the host is known to exist, because the stack came from it.
    if (!popup) return;
    // While this reference is valid, handle_roster_input() leaves the roster still behind the
    // popup.
    popup_ = popup->weak_ref<ui::SecondaryPopup>();
    if (Label* hint = popup->dismiss_hint()) hint->hide();
    Dict person = host_->find_person_by_registry(registry_no);
    Dict def = items::formation_by_id(other);
    popup->add_body_label("MessageLabel",
                          reassignment_message(person.get_string("name"), def.get_string("name")),
                          {16, 0, 460, 102}, HAlign::Center);
    if (auto* l = popup->content_root()->get_node_as<Label>("MessageLabel"))
        l->add_theme_font_size_override("font_size", 23);
    Vector2 size{222, 70};
    auto sized = [&](const char* art) {
        Vector2 s = popup->texture_size(art);
        // Uses the art's own size, or 222 by 70 when it has none. At that size the first button
        // ends at 14 + 222 = 236, leaving a gap of 20 before the second at 256.
        return (s.x > 0 && s.y > 0) ? s : size;
    };
    TextureButton* confirm = popup->add_texture_button("ConfirmButton", "确定", LONG_BUTTON_1_ART,
                                                       {{14, 112}, sized(LONG_BUTTON_1_ART)}, 27);
    TextureButton* cancel = popup->add_texture_button("CancelButton", "取消", LONG_BUTTON_2_ART,
                                                      {{256, 112}, sized(LONG_BUTTON_2_ART)}, 27);
    auto weak = weak_ref<FormationConfigDialog>();
    confirm->pressed.connect_bound(life_token(), [weak] {
        if (FormationConfigDialog* d = weak.get()) d->confirm_reassignment();
    });
    cancel->pressed.connect_bound(life_token(), [weak] {
        if (FormationConfigDialog* d = weak.get()) d->close_reassignment_popup();
    });
    popup->center_on({750, 1334});
    ui::prepare_buttons_in_tree(popup);
    ui::play_popup_reveal(popup);
}

// May be called with no popup open: it then only clears the pending move, which is why refresh and
// entering the tree can use it freely.
void FormationConfigDialog::close_reassignment_popup() {
    if (ui::SecondaryPopup* p = popup_.get())
        if (ui::DialogStack* stack = host_ ? host_->dialog_stack() : nullptr)
            stack->close_dialog_node(p);
    popup_ = {};
    pending_no_ = -1;
    pending_from_.clear();
}

void FormationConfigDialog::confirm_reassignment() {
    // Copied first, because closing the popup clears both fields before the move is finished.
    int64_t no = pending_no_;
    std::string from = pending_from_;
    // Judged again on the current seats: they may have filled up since the question was asked.
    switch (reassignment_confirm(no, member_numbers(), seat_limit())) {
        case ConfirmAction::CLOSE_ONLY:
            close_reassignment_popup();
            return;
        case ConfirmAction::FULL:
            close_reassignment_popup();
            show_message(SEATS_FULL_MESSAGE);
            return;
        case ConfirmAction::MOVE:
            break;
    }
    // Taken out of the old formation before being added here, so the person is not listed in both.
    // Removing 9 from 5, 9, 12 leaves 5, 12, and 12 moves up one seat there.
    if (host_ && items::row_for_id(from)) {
        Array others = battle::formation_registry_numbers(*host_, from);
        others.erase(Value(no));
        store_seats(from, others);
    }
    // Closed before append_member(), whose refresh would otherwise still find a pending person.
    close_reassignment_popup();
    append_member(no);
}

}  // namespace veltmar::formations
