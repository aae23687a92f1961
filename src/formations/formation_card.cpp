/*
 * Draws one formation from its definition row and, when there is a host, the host's battle state.
 * setup() stores both and calls refresh(), which works out the locked flag first, because the
 * frame, head count, seats and button depend on it. The seat grid is rebuilt from nothing on each
 * refresh, and the locked look goes on last so that it reaches the new nodes. A press on the
 * button leaves the card as a signal carrying the formation id.
 */
#include "formations/formation_card.h"

#include <cstdio>

#include "core/number_formatter.h"
#include "engine/containers.h"
#include "engine/effects/canvas_effects.h"
#include "engine/layout.h"
#include "engine/widgets.h"
#include "formations/formation_screen_host.h"
#include "items/formation_catalog.h"
#include "ui/node_util.h"
#include "ui/text_contrast.h"

namespace veltmar::formations {

namespace {

// Does nothing when the path holds no texture node. A call without a region puts the default one
// back, so a sheet cell set earlier does not linger.
void set_art(Control* root, const char* path, const std::string& art, Rect2 region = {}) {
    if (auto* t = root->get_node_as<TextureRect>(path)) {
        t->set_texture_path(art);
        t->region = region;
    }
}

// Every texture view, label and button of the card carries the locked flag.
void mark_desaturated(Node* node, bool locked) {
    // Plain containers get no flag but are still walked, so labels and icons nested in them are
    // reached. The flag is written for false too, which undoes an earlier lock.
    for (const auto& child : node->children()) {
        Node* c = child.get();
        if (dynamic_cast<TextureRect*>(c) || dynamic_cast<Label*>(c) ||
            dynamic_cast<BaseButton*>(c))
            c->set_meta("adaptive_scroll_desaturate", locked);
        mark_desaturated(c, locked);
    }
}

}  // namespace

FormationCard::FormationCard() {
    set_name(FORMATION_CARD_TYPE);
    mouse_filter = MouseFilter::Pass;
}

void FormationCard::register_layout_type() {
    static bool done = false;
    if (done) return;
    done = true;
    veltmar::register_layout_type(FORMATION_CARD_TYPE,
                                  [] { return std::make_unique<FormationCard>(); });
}

void FormationCard::on_enter_tree() {
    Control::on_enter_tree();
    // Entering the tree again must not connect twice, or one press would emit twice. The flag is
    // set only once the button is found, so a card without it tries again on its next entry.
    if (connected_) return;
    if (auto* button = get_node_as<BaseButton>("ConfigButton")) {
        connected_ = true;
        auto weak = weak_ref<FormationCard>();
        button->pressed.connect_bound(life_token(), [weak] {
            if (FormationCard* card = weak.get()) card->press();
        });
    }
}

void FormationCard::press() {
    // Without a host refresh() leaves the card locked, so a preview card does not emit.
    if (unlocked_ && !formation_id_.empty()) configure_requested.emit(formation_id_);
}

void FormationCard::setup(FormationScreenHost* host, const Dict& definition,
                          const Dict& battle_target) {
    // The host is kept as a raw pointer and used by later refresh() calls, so it must stay alive
    // as long as the card may be refreshed.
    host_ = host;
    definition_ = definition;
    formation_id_ = definition.get_string("id");
    // The task guide reads the card's formation by this mark.
    set_meta("_formation_id", Value(formation_id_));
    battle_mode_ = !battle_target.empty();
    refresh();
}

void FormationCard::preview() {
    Array all = items::all_formations();
    if (all.empty()) return;
    // preview_tier is a position in the catalogue counted from 1. With 8 rows, 0 gives the first
    // row and 12 the last.
    int64_t index = std::clamp<int64_t>(preview_tier, 1, static_cast<int64_t>(all.size())) - 1;
    setup(nullptr, all.get_dict(index), Dict());
}

void FormationCard::refresh() {
    if (definition_.empty()) return;
    int64_t tier = std::clamp<int64_t>(definition_.get_int("tier", 1), 1, 8);
    const std::string& id = formation_id_;
    FormationScreenHost* h = host_;
    // Set before anything is drawn, because the lines below and press() read it.
    unlocked_ = h ? battle::formation_unlocked(*h, id) : false;
    int64_t level = h ? battle::formation_level(*h, id) : CARD_FALLBACK_LEVEL;
    int64_t limit = h ? battle::formation_member_limit(*h, id)
                      : definition_.get_int("member_count", CARD_FALLBACK_SEATS);
    Array numbers = h ? battle::formation_registry_numbers(*h, id) : Array();
    Array members = h ? battle::formation_configured_members(*h, id) : Array();

    set_art(this, "Frame", unlocked_ ? CARD_FRAME_ART : CARD_FRAME_LOCKED_ART);
    set_art(this, "FormationIcon", FORMATION_ICON_SHEET, formation_icon_region(tier).rect());
    ui::set_label_text(this, "NameLabel", card_display_name(definition_.get_string("name"), tier));
    ui::set_label_text(this, "LevelFrame/LevelLabel", std::to_string(level) + "级");
    std::string power = h ? battle::formation_power_text(*h, id)
                          : (unlocked_ ? NumberFormatter::compact(CARD_FALLBACK_POWER) : "0");
    ui::set_label_text(this, "PowerLabel", "战力：" + power);
    // The five characters and colon take at most 18 bytes in UTF-8, and two 64-bit numbers with
    // the slash at most 41, so 64 bytes hold the text and its end.
    char count[64];
    std::snprintf(count, sizeof count, "上阵人数：%lld/%lld",
                  static_cast<long long>(unlocked_ ? numbers.size() : 0),
                  static_cast<long long>(limit));
    ui::set_label_text(this, "MemberCountLabel", count);

    struct StatRow {
        const char* path;
        std::string key;
        double value;
    } rows[] = {{"Stats/MainStat", definition_.get_string("main_stat"),
                 items::main_bonus_value(definition_, level)},
                {"Stats/SubStat", definition_.get_string("sub_stat"),
                 items::sub_bonus_value(definition_, level)}};
    for (const StatRow& r : rows) {
        auto* row = get_node_as<Control>(r.path);
        if (!row) continue;
        set_art(row, "Icon", STAT_ICON_SHEET, stat_icon_region(r.key).rect());
        std::string name = stat_label(r.key);
        ui::set_label_text(row, "Name", name.empty() ? "属性" : name);
        ui::set_label_text(row, "Value", "+" + items::format_percent(r.value));
    }

    // A locked formation shows its seats empty even if members are stored for it.
    rebuild_seats(limit, unlocked_ ? members : Array());

    if (auto* button = get_node_as<TextureButton>("ConfigButton")) {
        const char* art = unlocked_ ? LONG_BUTTON_1_ART : LONG_BUTTON_GREY_ART;
        // The same art goes into the four states, so hovering or disabling the button does not
        // change its picture; the grey look comes from the choice above.
        button->set_texture_paths(art, art, art, art);
        button->set_disabled(!unlocked_);
        ui::set_label_text(button, "Label", card_button_text(unlocked_, battle_mode_));
    }
    // Must follow rebuild_seats(): it walks the nodes that exist now, and seats made later would
    // keep their full colour.
    apply_locked_look(!unlocked_);
}

void FormationCard::rebuild_seats(int64_t limit, const Array& members) {
    auto* scroll = get_node_as<ScrollContainer>("MemberScroll");
    auto* grid = get_node_as<GridContainer>("MemberScroll/MemberGrid");
    if (!grid) return;
    // Removing from the back keeps the remaining indexes steady, and reset() destroys the seat at
    // once instead of leaving it to a later frame.
    while (grid->get_child_count() > 0) {
        Node* child = grid->children().back().get();
        grid->remove_child(child).reset();
    }
    SeatGrid layout = card_seat_grid(limit, slot_size, slot_gap);
    grid->set_columns(CARD_GRID_COLUMNS);
    grid->add_theme_constant_override("h_separation", static_cast<int>(slot_gap));
    grid->add_theme_constant_override("v_separation", static_cast<int>(slot_gap));
    grid->set_custom_minimum_size(layout.min_size);
    if (scroll) {
        scroll->set_scroll_vertical(0);
        // When the layout takes no input the scroll area ignores the mouse, so it does not hold
        // back a drag meant for the list around the card.
        scroll->mouse_filter = layout.takes_input ? MouseFilter::Stop : MouseFilter::Ignore;
        scroll->vertical_scroll_mode = ScrollMode::NeverShow;
        scroll->horizontal_scroll_mode = ScrollMode::Disabled;
    }
    for (int i = 0; i < layout.cells; ++i) {
        auto cell = std::make_unique<Control>("Seat" + std::to_string(i + 1));
        cell->set_custom_minimum_size(slot_size);
        cell->set_size(slot_size);
        cell->mouse_filter = MouseFilter::Ignore;
        auto icon = std::make_unique<TextureRect>();
        icon->set_name("Icon");
        icon->set_rect(Rect2({0, 0}, slot_size));
        icon->ignore_texture_size = true;
        icon->stretch_mode = StretchMode::KeepAspectCentered;
        icon->mouse_filter = MouseFilter::Ignore;
        // Members fill the seats from the front: with 2 members and 5 cells, Seat1 and Seat2 are
        // taken and the other three show the empty art.
        bool taken = i < static_cast<int>(members.size());
        icon->set_texture_path(taken ? TAKEN_SEAT_ART : EMPTY_SEAT_ART);
        // An empty seat's plus says it can be filled: the look checks read it.
        ui::mark_sign(icon.get(), !taken);
        cell->add_child(std::move(icon));
        if (taken) {
            auto mark = std::make_unique<Label>(seat_mark_text(members.get(i)));
            mark->set_name("NameMark");
            // Leaves a margin of 5 on each side, hence 10 less in width and height.
            mark->set_rect(Rect2({5, 5}, slot_size - Vector2{10, 10}));
            mark->horizontal_alignment = HAlign::Center;
            mark->vertical_alignment = VAlign::Center;
            mark->mouse_filter = MouseFilter::Ignore;
            mark->add_theme_font_size_override("font_size", 22);
            mark->add_theme_color_override("font_color", Color::from_html("#2c2115"));
            mark->add_theme_color_override("font_outline_color", Color::from_html("#fff4bd"));
            mark->add_theme_constant_override("outline_size", 1);
            cell->add_child(std::move(mark));
        }
        grid->add_child(std::move(cell));
    }
}

// Sets tint, saturation and marks in both directions, so a card unlocked since the last refresh
// gets its normal look back.
void FormationCard::apply_locked_look(bool locked) {
    modulate = locked ? LOCKED_CARD_TINT : Color{1, 1, 1, 1};
    set_subtree_saturation(this, locked ? 0.0f : 1.0f);
    mark_desaturated(this, locked);
    ui::mark_dimmed(this, locked);
    // Made on the first call and reused after that; later refreshes only switch its visibility.
    if (!overlay_.valid()) {
        auto overlay = std::make_unique<ColorRect>(LOCKED_OVERLAY_COLOR);
        overlay->set_name("LockedGrayOverlay");
        overlay->set_rect(Rect2({0, 0}, get_size()));
        overlay->set_custom_minimum_size(get_size());
        overlay->mouse_filter = MouseFilter::Ignore;
        overlay->set_z_index(20);
        overlay_ = add_child(std::move(overlay))->weak_ref<ColorRect>();
    }
    overlay_.get()->set_visible(locked);
}

}  // namespace veltmar::formations
