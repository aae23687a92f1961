/*
 * Builds and refreshes the main screen's HUD from a scene layout, or from nodes made in code when
 * there is no layout. build_top and build_navigation look nodes up by path, give them art and wire
 * their presses. build_top also keeps weak references to the figure labels, and refresh_resources
 * and the power methods write through these, so it has to run first. A battle-power total is
 * summed at once or counted over several calls to advance_power_refresh; either way it goes to the
 * screen's power motion, which advance_power draws. refresh_notices decides which controls carry a
 * badge in the current view.
 */
#include "main_screen/main_hud_view.h"

#include "core/number_formatter.h"
#include "engine/render/font.h"
#include "engine/tween.h"
#include "main_screen/main_hud_rules.h"
#include "main_screen/main_screen.h"
#include "main_screen/sect_dialogs.h"
#include "platform/frame_budget.h"
#include "sect/org_chart_rules.h"
#include "sect/roster_rules.h"
#include "sect/sect_dialog_rules.h"
#include "sect/sect_stage_rules.h"
#include "ui/covered_text.h"
#include "ui/text_styling.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"

namespace veltmar::main_screen {

namespace {

// set_notice both names a new badge with this and looks for it under the control, which is how it
// knows a badge is already there.
constexpr const char* NOTICE_NODE = "UpgradeNotice";

// The top bar reads the same in both views.
constexpr LayerRow TOP_BAR_LAYERS[] = {
    {"TopFrame", 80, PointerInput::PASSES},        {"RankButton", 81, PointerInput::STOPS},
    {"RankTitle", 82, PointerInput::PASSES},       {"StarLayer", 82, PointerInput::PASSES},
    {"Resources", 83, PointerInput::PASSES},       {"BattlePowerFrame", 81, PointerInput::PASSES},
    {"BattlePowerValue", 82, PointerInput::PASSES}};
constexpr const char* TOP_BAR_ORDER[] = {"TopFrame",        "RankButton", "RankTitle",
                                         "StarLayer",       "Resources",  "BattlePowerFrame",
                                         "BattlePowerValue"};

// The main view's HUD below the top bar; the shortcuts drawn from their own art sit over
// the top cover.
constexpr LayerRow MAIN_HUD_LAYERS[] = {
    // The plate hides the map under it, so a tap on it lands on it, never on a card unseen.
    {"SectNameFrame", 30, PointerInput::STOPS},
    {"SectLabel", 31, PointerInput::STOPS},
    {"EditNameButton", 32, PointerInput::STOPS},
    // The month's power pill counts up beside the sect's plate and flies past the gear onto
    // the figure: it passes behind the gear, which stays a whole button in front of it.
    {"SettingsButton", MAIN_LAYER_TOP_COVER + 4, PointerInput::STOPS},
    {"WelfareButton", 32, PointerInput::STOPS},
    {"SignInButton", 32, PointerInput::STOPS},
    {"ImmortalBlessingButton", 32, PointerInput::STOPS},
    {"RelicCollectionButton", 32, PointerInput::STOPS},
    {"YunyouTreasureButton", 32, PointerInput::STOPS},
    {"TaskShortcutButton", 32, PointerInput::PASSES},
    {"FormationShortcutButton", 32, PointerInput::STOPS},
    {"BatchBreakthroughShortcutButton", 32, PointerInput::STOPS},
    {"SpiritVeinShortcutButton", 32, PointerInput::STOPS},
    {"YunyouShortcutButton", 32, PointerInput::STOPS},
    {"TianjiButton", MAIN_LAYER_TOP_COVER + 1},
    {"DaoyouGiftsButton", MAIN_LAYER_TOP_COVER + 1},
    {"BottomFrame", 70, PointerInput::PASSES},
    {"BottomTabs", 71, PointerInput::PASSES},
    {"BottomTabs/XunyuanButtonEffect", 0, PointerInput::PASSES},
    {"BottomTabs/SectButton", 72, PointerInput::STOPS},
    {"BottomTabs/WarehouseButton", 72, PointerInput::STOPS},
    {"BottomTabs/XunyuanButton", 72, PointerInput::STOPS},
    {"BottomTabs/TrainButton", 72, PointerInput::STOPS},
    {"BottomTabs/FightButton", 72, PointerInput::STOPS}};
// The Tianji and gifts buttons and the children of BottomTabs have a layer in the table above but
// no entry here.
constexpr const char* MAIN_HUD_ORDER[] = {"SectNameFrame",
                                          "SectLabel",
                                          "EditNameButton",
                                          "SettingsButton",
                                          "WelfareButton",
                                          "SignInButton",
                                          "ImmortalBlessingButton",
                                          "RelicCollectionButton",
                                          "YunyouTreasureButton",
                                          "TaskShortcutButton",
                                          "FormationShortcutButton",
                                          "BatchBreakthroughShortcutButton",
                                          "SpiritVeinShortcutButton",
                                          "YunyouShortcutButton",
                                          "BottomFrame",
                                          "BottomTabs"};

// A control whose feature no module opens yet shows greyed and takes no press.
void show_feature_built(BaseButton* button, bool built) {
    if (!button) return;
    button->set_disabled(!built);
    // Both cases assign the tint, so a later call with `built` true brings a greyed button back to
    // full colour. refresh_notices relies on this when the batch shortcut becomes available.
    button->modulate = built ? Color{1, 1, 1, 1} : Color::from_html(UNBUILT_FEATURE_TINT);
}

}  // namespace

MainHudView::MainHudView(MainScreen& screen) : MainScreenPart(MAIN_HUD_PART, screen) {}

// Works for the scene layout and the generated HUD alike, because both are reached through the
// same node paths; a missing node just skips its step. It is written to run repeatedly over the
// same nodes: the stars are rebuilt, and metas on the nodes guard the steps that would otherwise
// add up. The order matters in places: the title is sized before the stars centre on it, and the
// sect name is set before its group is measured.
void MainHudView::build_top() {
    MainScreen* s = screen();
    if (!s) return;
    MainScreenHost& host = s->host();
    Dict& state = host.state();
    // Nodes are made only when there is no layout at all and no TopFrame from an earlier pass. A
    // layout that lacks TopFrame is left as it is.
    if (!s->main_screen_node("TopFrame") && !s->main_screen()) build_generated();

    // Layout frames take their keyed art (a placeholder draws while the art is missing).
    struct KeyedArt {
        const char* path;
        const char* key;
    } art[] = {{"TopFrame", "main_top_frame"},
               {"SectNameFrame", "main_title_gate"},
               {"BattlePowerFrame", "main_battle_power_frame"},
               {"Resources/FundsSlot", "main_resource_frame"},
               {"Resources/RecruitJadeSlot", "main_resource_frame"},
               {"Resources/SectPowerSlot", "main_resource_frame"},
               {"Resources/AptitudeJadeSlot", "main_resource_frame"},
               {"RankButton", "main_rank"},
               {"EditNameButton", "main_edit"}};
    // Art goes only to nodes that have no texture yet, so a picture set in the scene stays. A
    // missing path gives a null node, which fails both casts and is passed over.
    for (const KeyedArt& a : art) {
        Node* node = s->main_screen_node(a.path);
        if (auto* rect = dynamic_cast<TextureRect*>(node); rect && !rect->texture)
            ui::apply_scene_texture_rect(rect, a.key);
        else if (auto* button = dynamic_cast<TextureButton*>(node);
                 button && !button->texture_normal)
            ui::apply_scene_texture_button(button, a.key);
    }
    // The map scrolls under the top and bottom frames, the name plate hanging from the top
    // one and the compass standing on the bottom one: what they hide whole is out of view,
    // what they cut is covered.
    for (const char* edge : {"TopFrame", "BottomFrame", "SectNameFrame", "SectLabel",
                             "EditNameButton", "BottomTabs/XunyuanButton"})
        ui::mark_view_edge(s->main_screen_node(edge));
    if (auto* rank = dynamic_cast<BaseButton*>(s->main_screen_node("RankButton"))) {
        // The press asks for the screen again instead of keeping `s`, since it runs long after
        // this method has returned. The dialog's callback runs later still, so it carries a screen
        // reference and does nothing if the screen has gone.
        wire(rank, [this] {
            MainScreen* s = screen();
            if (!s) return;
            main_screen::open_sect_upgrade_dialog(s->host(), [ref = screen_ref()](const Dict&) {
                if (MainScreen* s = ref.get()) s->show_main_screen();
            });
        });
        // The pulse below scales the button, and scaling happens about this point.
        rank->pivot_offset = RANK_PULSE_PIVOT;
        // The meta marks a button that already pulses. Without it each rebuild would start another
        // tween on the same tint and scale.
        if (sect::can_upgrade_sect(host.sect_host()) && !rank->has_meta("rank_pulse")) {
            rank->set_meta("rank_pulse", true);
            TweenRef pulse = create_tween(rank);
            // One round takes 0.9 s: tint and scale go up together in 0.45 s, then both come back
            // in 0.45 s. The parallel() calls pair each scale step with the tint step before it.
            pulse->set_loops(0).set_trans(Transition::Sine).set_ease(Ease::InOut);
            pulse->tween_property(rank, "modulate", Color::from_html(RANK_PULSE_TINT),
                                  RANK_PULSE_STEP_SECONDS);
            pulse->parallel().tween_property(rank, "scale",
                                             Vector2{RANK_PULSE_SCALE, RANK_PULSE_SCALE},
                                             RANK_PULSE_STEP_SECONDS);
            pulse->chain().tween_property(rank, "modulate", Color{1, 1, 1, 1},
                                          RANK_PULSE_STEP_SECONDS);
            pulse->parallel().tween_property(rank, "scale", Vector2{1, 1}, RANK_PULSE_STEP_SECONDS);
        }
    }
    if (auto* title = dynamic_cast<Label*>(s->main_screen_node("RankTitle"))) {
        // The level name worked out from the sect's stage is the fallback for a state without a
        // stored rank.
        title->set_text(rank_title_text(
            state.get_string("rank", sect::sect_rank_preview(sect::sect_stage(state)).level_name)));
        // The first x is remembered so the shift of 5 is taken from it each time. The generated
        // title at 121 lands on 116 on every pass; shifting the current x instead would give 116,
        // then 111, then 106.
        if (!title->has_meta("layout_x")) title->set_meta("layout_x", title->get_position().x);
        title->set_position({static_cast<float>(title->get_meta("layout_x").as_float()) - 5.0f,
                             title->get_position().y});
        // Light ink with a dark outline: the title is small and sits on the dark frame, and a
        // dark fill is lost there once the window scales it down.
        ui::style_scene_label(title, 25, hex("#fff4d6"), hex("#2b1d10"), 2);
        // The title ends before the resource bar, so a long rank never runs into 灵石.
        if (Control* bar = s->main_screen_control("Resources")) {
            // The space from the title's left edge to 4 short of the bar. In the generated HUD
            // that is 207 - 4 - 116 = 87, so the 116 wide title is cut to 87. With no room at all
            // the width is left alone.
            float room = bar->get_global_position().x - 4.0f - title->get_global_position().x;
            if (room > 0 && title->get_size().x > room) {
                title->clip_text = true;  // else its text width is its minimum width
                title->set_size({room, title->get_size().y});
            }
        }
        // Comes after the width is settled, since the text is fitted to the label's size at this
        // moment.
        title->shrink_to_fit(16);
    }
    // The row is emptied and built again, so a lower star count leaves no old star behind.
    if (auto* stars = s->main_screen_control("StarLayer")) {
        while (stars->get_child_count() > 0) stars->remove_child(stars->get_child(0)).reset();
        // The stored count is clamped first, so an odd value in the state cannot produce an
        // endless row.
        int n = clamp_sect_stars(state.get_int("sect_star", 0));
        float centre = MAIN_RANK_CENTER_X;
        float row_y = STAR_ROW_Y;
        if (auto* title = s->main_screen_control("RankTitle"))
            centre = title->get_rect().center().x;
        // This overrides the centre taken from the title just above, so generated stars stay put
        // whatever width the title was cut to.
        if (stars->has_meta("generated_hud")) {  // the HUD built without its layout
            centre = GENERATED_STAR_CENTER_X;
            row_y = GENERATED_STAR_ROW_Y;
        }
        // Row positions are meant for the screen, while a child's position counts from its parent.
        // Taking the layer's own position off keeps the stars in place wherever the layer sits.
        Vector2 origin = stars->get_global_position();
        for (Vector2 p : star_row_positions(n, centre, row_y)) {
            auto star = ui::make_main_texture_rect("main_star", p - origin, {STAR_SIZE, STAR_SIZE});
            star->set_name("Star");
            star->mouse_filter = MouseFilter::Ignore;
            stars->add_child(std::move(star));
        }
    }
    for (const auto& slot : resource_slots()) {
        if (auto* value = dynamic_cast<Label*>(s->main_screen_node(slot.label_path))) {
            // Keyed by the slot's key, which refresh_resources uses to find the label. The
            // reference is weak because the node tree owns the label.
            resource_labels_[slot.key] = value->weak_ref<Label>();
            // Figures in the plain face: brush strokes thin out at the default window.
            ui::style_figure_label(value, 21, hex("#fff6dc"), hex("#2a1b0e"), 3);
            value->horizontal_alignment = HAlign::Right;
            std::string name_path = std::string(slot.label_path);
            // Swaps the last five characters, so ".../FundsSlot/Value" becomes
            // ".../FundsSlot/Name". This holds only while label paths end in "Value"; a path
            // shorter than five characters would make the subtraction wrap round and replace()
            // throw.
            name_path.replace(name_path.size() - 5, 5, "Name");
            if (auto* name = dynamic_cast<Label*>(s->main_screen_node(name_path))) {
                // Dark ink on the pill's paper: a cream word's thin dark rim blurred into the
                // paper at the default window.
                ui::style_scene_label(name, 22, hex("#2a1b0e"), hex("#fbf1d6"), 2);
                name->add_theme_font_override("font", ui::heavy_font());
                name->horizontal_alignment = HAlign::Left;
            }
        }
    }
    if (auto* power = dynamic_cast<Label*>(s->main_screen_node("BattlePowerValue"))) {
        ui::style_figure_label(power, 38, hex("#2b1d10"), hex("#fff4d6"), 3);
        power->horizontal_alignment = HAlign::Center;
        power_label_ = power->weak_ref<Label>();
        // The figure's place at rest. advance_power adds half the label's size to it to get the
        // centre it hands to the power motion.
        power_rest_position_ = power->get_position();
    }

    for (const char* name : {"YunyouTreasureButton", "SettingsButton", "WelfareButton",
                             "SignInButton", "ImmortalBlessingButton", "RelicCollectionButton"}) {
        auto* button = dynamic_cast<TextureButton*>(s->main_screen_node(name));
        const SideShortcut* shortcut = find_side_shortcut(name);
        if (!button || !shortcut) continue;
        // Position and size come from the shortcut table and replace what the scene or
        // build_generated gave the button.
        ui::apply_sized_scene_texture_button(button, shortcut->texture_key, shortcut->position,
                                             shortcut->size);
        button->focus_mode = FocusMode::None;
        // An empty feature in the table stands for the settings dialog here. The press handler
        // lets that one through without asking whether entry is allowed, so settings stay
        // reachable whatever is locked.
        std::string feature = *shortcut->feature ? shortcut->feature : "settings_dialog";
        // The feature is captured by value because the string ends with this turn of the loop.
        wire(button, [this, feature] {
            MainScreen* s = screen();
            if (!s) return;
            if (feature != "settings_dialog" && !s->host().feature_entry_allowed(feature)) return;
            s->host().open_feature(feature);
        });
        show_feature_built(button, host.feature_opens(feature));
    }
    if (auto* l = s->main_screen_control("SettingsButton/Label")) l->hide();

    // Placed after the label references are stored, as refresh_resources can write only to labels
    // it finds there.
    s->refresh_resource_hud();

    if (auto* sect_label = dynamic_cast<Label*>(s->main_screen_node("SectLabel")))
        sect_label->set_text(state.get_string("sect_name", "无名宗"));
    if (auto* edit = dynamic_cast<BaseButton*>(s->main_screen_node("EditNameButton"))) {
        wire(edit, [this] {
            MainScreen* s = screen();
            if (!s) return;
            s->host().open_sect_name_edit(s->host().state().get_string("sect_name"),
                                          [ref = screen_ref()](const std::string& name) {
                                              MainScreen* s = ref.get();
                                              if (!s) return;
                                              // The name goes into the state before the screen is
                                              // shown again, because build_top reads the label's
                                              // text from the state.
                                              s->host().state().set("sect_name", name);
                                              s->show_main_screen();
                                          });
        });
    }
    // Has to follow the label's text being set above, since the group is laid out from the width
    // of that text.
    layout_sect_name_group();
    if (Control* root = s->root_layer()) host.add_feature_hud(*root);
}

// Stands in for the scene layout by giving its nodes the same names and nesting, so build_top can
// style, fill and wire them without knowing the difference. Texts and several positions are only
// starting values that build_top replaces. Renaming a node here breaks the lookups there. Each
// node is handed over to its parent, which owns it from then on.
void MainHudView::build_generated() {
    MainScreen* s = screen();
    Control* root = s ? s->root_layer() : nullptr;
    if (!root) return;
    auto top = ui::make_main_texture_rect("main_top_frame", {0, 0}, {750, 219});
    top->set_name("TopFrame");
    root->add_child(std::move(top));
    auto rank = ui::make_main_texture_button("main_rank", {22, 18}, {104, 109});
    rank->set_name("RankButton");
    root->add_child(std::move(rank));
    auto title = centred_label("", 25);
    title->set_name("RankTitle");
    title->set_rect(Rect2(121, 42, 116, 36));
    root->add_child(std::move(title));
    auto stars = std::make_unique<Control>("StarLayer");
    stars->mouse_filter = MouseFilter::Ignore;
    // Tells build_top to use the generated star centre and row height.
    stars->set_meta("generated_hud", true);
    root->add_child(std::move(stars));
    auto bar = std::make_unique<Control>("Resources");
    bar->set_rect(Rect2(207, 18, 526, 134));
    bar->mouse_filter = MouseFilter::Ignore;
    const char* slots[] = {"FundsSlot", "RecruitJadeSlot", "SectPowerSlot", "AptitudeJadeSlot"};
    for (int i = 0; i < 4; ++i) {
        // Two columns and two rows: i % 2 picks the column and i / 2 the row. Slot 3 lands at
        // (263, 67), and the four together fill the bar's 526 by 134.
        auto slot = ui::make_main_texture_rect("main_resource_frame",
                                               {263.0f * (i % 2), 67.0f * (i / 2)}, {263, 67});
        slot->set_name(slots[i]);
        slot->mouse_filter = MouseFilter::Ignore;
        // Titles are taken by index, so `slots` has to keep the order of resource_slots(), and
        // that table needs at least these four entries.
        auto name = centred_label(resource_slots()[i].generated_title, 22, HAlign::Left);
        name->set_name("Name");
        name->set_rect(Rect2(18, 10, 80, 47));
        slot->add_child(std::move(name));
        auto value = centred_label("0", 21, HAlign::Right);
        // "Value" and "Name" are the names build_top expects when it turns one label's path into
        // the other's.
        value->set_name("Value");
        value->set_rect(Rect2(96, 10, 150, 47));
        slot->add_child(std::move(value));
        bar->add_child(std::move(slot));
    }
    root->add_child(std::move(bar));
    auto gate = ui::make_main_texture_rect("main_title_gate", {191, 158}, {368, 140});
    gate->set_name("SectNameFrame");
    // Plate 20, name 21, edit button 22: the same stacking as 30, 31 and 32 in MAIN_HUD_LAYERS, so
    // the name draws on the plate and the button over both.
    gate->set_z_index(20);
    gate->mouse_filter = MouseFilter::Ignore;
    root->add_child(std::move(gate));
    auto sect_label = centred_label("", 31);
    sect_label->set_name("SectLabel");
    sect_label->set_z_index(21);
    sect_label->mouse_filter = MouseFilter::Ignore;
    root->add_child(std::move(sect_label));
    // Only a starting place: layout_sect_name_group moves the button to suit the name's width. The
    // label above gets no rect here for the same reason.
    auto edit = ui::make_main_texture_button("main_edit", {425, 210}, {33, 34});
    edit->set_name("EditNameButton");
    edit->set_z_index(22);
    root->add_child(std::move(edit));
    auto settings = ui::make_main_texture_button("main_setting", {652, 282}, {81, 79});
    settings->set_name("SettingsButton");
    root->add_child(std::move(settings));
}

// Fits the sect name to its plate and puts the edit button by it. The steps depend on each other:
// style the label, choose a font size, apply it, measure the text at that size, then place both.
// It does nothing unless both the label and the button exist, and it has to run again whenever the
// name changes.
void MainHudView::layout_sect_name_group() {
    MainScreen* s = screen();
    if (!s) return;
    auto* name = dynamic_cast<Label*>(s->main_screen_node("SectLabel"));
    auto* edit = s->main_screen_control("EditNameButton");
    if (!name || !edit) return;
    ui::style_scene_label(name, SECT_NAME_FONT_SIZE, hex("#fff1b8"), hex("#1f3b29"), 5);
    name->horizontal_alignment = HAlign::Center;
    name->vertical_alignment = VAlign::Center;
    // A long name shrinks to its plate rather than run under the edit button.
    const int size = main_screen::sect_name_font_size([name](int at) {
        // Sizes are tried on a copy of the style, so the label itself does not change while the
        // search runs.
        TextStyle s = name->text_style();
        s.size = at;
        return text_width(name->get_text(), s);
    });
    name->add_theme_font_size_override("font_size", size);
    // For a name still too wide at the smallest size.
    name->set_ellipsis(true);
    // Read again after the override, so the width below is that of the chosen size and not of size
    // 31.
    TextStyle style = name->text_style();
    float width = text_width(name->get_text(), style);
    // Used when there is no plate node; it equals the rect build_generated gives the plate.
    Rect2 frame = SECT_NAME_FRAME_DEFAULT;
    if (auto* f = s->main_screen_control("SectNameFrame")) frame = f->get_rect();
    SectNameGroupLayout g = main_screen::layout_sect_name_group(width, frame);
    name->set_rect(g.label);
    edit->set_rect(g.edit_button);
}

// Returns the button for one of the two shortcuts a generated screen carries, or null for any
// other, which build_navigation takes as a sign to skip it. The root owns the button.
TextureButton* MainHudView::add_generated_shortcut(Control* root, const SideShortcut& shortcut) {
    std::string name = shortcut.node;
    if (name != "FormationShortcutButton" && name != "BatchBreakthroughShortcutButton")
        return nullptr;
    // The node is named without the suffix: "FormationShortcutButton" becomes "FormationShortcut".
    // Looking up the table's full name therefore does not find it, and finding one built earlier
    // depends on this shorter name. The check above guarantees the suffix is there to cut.
    name.resize(name.size() - std::string_view("Button").size());
    // One built earlier is kept (its press is wired again): it may be the one being pressed.
    if (auto* old = dynamic_cast<TextureButton*>(root->get_node(name))) return old;
    auto made =
        ui::make_main_texture_button(shortcut.texture_key, shortcut.position, shortcut.size);
    made->set_name(name);
    // Layer 71, one above the bottom cover, so the bottom frame does not hide the shortcut.
    made->set_z_index(MAIN_LAYER_BOTTOM_COVER + 1);
    return root->add_child(std::move(made));
}

// Fills the bottom tabs and the side shortcuts. Nodes of a scene layout are reused and given art
// and handlers; without a layout the frame, the tabs and two shortcuts are made directly on the
// root. Presses ask the host whether the feature may be entered at that moment, while greying
// follows whether the feature opens anything at all.
void MainHudView::build_navigation() {
    MainScreen* s = screen();
    Control* root = s ? s->root_layer() : nullptr;
    if (!root) return;
    MainScreenHost& host = s->host();
    Control* layout = s->main_screen();

    // The bottom tabs.
    Control* tabs = s->main_screen_control("BottomTabs");
    // Added to tab positions when tabs are made on the root. Those positions count from inside
    // BottomTabs, so without that group its place, (0, 1063), has to be added; a tab at x 10 and y
    // 20 goes to (10, 1083).
    Vector2 origin{};
    if (!tabs && !layout) {
        auto frame = ui::make_main_texture_rect("main_bottom_frame", MAIN_BOTTOM_FRAME_POSITION,
                                                MAIN_BOTTOM_FRAME_SIZE);
        frame->set_name("BottomFrame");
        ui::mark_view_edge(frame.get());
        root->add_child(std::move(frame));
        origin = MAIN_BOTTOM_TABS_POSITION;
    } else if (auto* frame = dynamic_cast<TextureRect*>(s->main_screen_node("BottomFrame"))) {
        ui::apply_native_scene_texture_rect(frame, "main_bottom_frame", MAIN_BOTTOM_FRAME_POSITION,
                                            MAIN_BOTTOM_FRAME_SIZE);
    }
    for (const BottomTab& tab : bottom_tabs()) {
        auto* button = dynamic_cast<TextureButton*>(tabs ? tabs->get_node(tab.node) : nullptr);
        if (!button && !tabs) {
            auto made =
                ui::make_main_texture_button(tab.texture_key, origin + tab.position, tab.size);
            made->set_name(tab.node);
            button = root->add_child(std::move(made));
        } else if (button) {
            ui::apply_native_scene_texture_button(button, tab.texture_key, tab.position, tab.size);
            // The table gives the tab's final size, so a scale left on the scene node must not
            // multiply it.
            button->set_scale({1, 1});
        }
        // Reached when a BottomTabs group exists but lacks this tab; the group is not filled up
        // with made buttons.
        if (!button) continue;
        std::string node = tab.node;
        std::string feature = tab.feature;
        wire(button, [this, node, feature] {
            MainScreen* s = screen();
            if (!s) return;
            // The encounter tab plays its sequence without the feature check the other tabs go
            // through.
            if (node == "XunyuanButton") {
                s->host().play_xunyuan_sequence();
                return;
            }
            // The sect tab is checked like the rest; only its destination differs, as it switches
            // the view instead of opening a feature.
            if (!s->host().feature_entry_allowed(feature)) return;
            if (node == "SectButton")
                s->show_sect_home_screen();
            else
                s->host().open_feature(feature);
        });
        // The sect home and the encounter sequence are the main screen's own.
        if (node != "SectButton" && node != "XunyuanButton")
            show_feature_built(button, host.feature_opens(feature));
    }
    host.sync_xunyuan_token_cost_label();

    // The shortcuts of the side columns that only the main view has.
    Control* parent = layout ? layout : root;
    for (const char* name :
         {"SpiritVeinShortcutButton", "YunyouShortcutButton", "FormationShortcutButton",
          "BatchBreakthroughShortcutButton", "TianjiButton", "DaoyouGiftsButton"}) {
        // A name missing from the shortcut table is skipped, since art, place and feature all come
        // from there.
        const SideShortcut* shortcut = find_side_shortcut(name);
        if (!shortcut) continue;
        auto* button = dynamic_cast<TextureButton*>(s->main_screen_node(name));
        if (!button && !layout) {
            // Generated screens carry only their own, and the two shortcuts a player has no
            // other way to: plain formation editing and the batch breakthrough.
            button = add_generated_shortcut(root, *shortcut);
            if (!button) continue;
        } else if (!button) {
            // With a layout, a missing shortcut is added to it as a bare button; the art, rect and
            // handler below complete it.
            auto made = std::make_unique<TextureButton>();
            made->set_name(name);
            button = parent->add_child(std::move(made));
        }
        std::string key = shortcut->texture_key;
        // A slash marks an image path, and anything else is a texture key. A path's picture may
        // have any size, so the button ignores it and fits the image inside the table's rect with
        // its proportions kept.
        if (key.find('/') != std::string::npos) {
            button->set_texture_paths(key);
            button->ignore_texture_size = true;
            button->stretch_mode = StretchMode::KeepAspectCentered;
            button->set_rect(Rect2(shortcut->position, shortcut->size));
        } else {
            ui::apply_sized_scene_texture_button(button, key, shortcut->position, shortcut->size);
        }
        button->tooltip_text = shortcut->tooltip;
        button->focus_mode = FocusMode::None;
        std::string feature = shortcut->feature;
        wire(button, [this, feature] {
            MainScreen* s = screen();
            if (!s || !s->host().feature_entry_allowed(feature)) return;
            s->host().open_feature(feature);
        });
        show_feature_built(button, host.feature_opens(feature));
    }
}

// Applies both layer tables, then, with a scene layout only, marks the picture buttons and frees
// the tabs' layers. The name test adds buttons that do not stop the pointer, such as the task
// shortcut, and the cast drops rows that are not texture buttons. A tab at 72 in a group at 71
// would draw at 143 if its layer were relative; made absolute, it draws at 72. The encounter
// effect, at 0, stays relative and draws with the group.
void MainHudView::apply_main_layers() {
    apply_layers(MAIN_HUD_LAYERS, MAIN_HUD_ORDER);
    apply_layers(TOP_BAR_LAYERS, TOP_BAR_ORDER);
    MainScreen* s = screen();
    if (!s || !s->main_screen()) return;
    // The HUD's buttons are pictures a player must see whole: what covers the gear or a
    // shortcut is found as a covered figure is (their own notice dots and locks aside).
    for (const LayerRow& row : MAIN_HUD_LAYERS)
        if (row.input == PointerInput::STOPS || std::string_view(row.path).ends_with("Button"))
            if (auto* button = dynamic_cast<TextureButton*>(s->main_screen_node(row.path)))
                ui::mark_figure(button);
    // RankButton belongs to the top bar's table, so the loop above does not reach it.
    if (auto* rank = dynamic_cast<TextureButton*>(s->main_screen_node("RankButton")))
        ui::mark_figure(rank);
    // The tabs draw by their own layers, not inside their group's.
    if (Control* tabs = s->main_screen_control("BottomTabs"))
        for (const auto& child : tabs->children())
            if (Control* c = child->as_control(); c && c->get_z_index() >= 70)
                c->z_as_relative = false;
}

// The sect home shares just the top bar with the main view, so the table for the lower HUD is not
// applied.
void MainHudView::apply_sect_home_layers() {
    apply_layers(TOP_BAR_LAYERS, TOP_BAR_ORDER);
}

// Writes the four resource figures and, when asked, the battle power. The power comes from one of
// three places: a total the screen already has, a sum made right here, or a queue that
// advance_power_refresh works through. In the last case the old figure stays up until the count is
// done.
void MainHudView::refresh_resources(bool refresh_combat_power) {
    MainScreen* s = screen();
    if (!s) return;
    MainScreenHost& host = s->host();
    Dict& state = host.state();
    // A count still running belongs to an earlier request; left in place it would later overwrite
    // the newer total with its own.
    if (refresh_combat_power) power_queue_.clear();
    auto put = [&](const char* key, const std::string& text) {
        // A slot without a label, or one whose label has been freed, is skipped.
        auto it = resource_labels_.find(key);
        if (it != resource_labels_.end())
            if (Label* l = it->second.get()) l->set_text(text);
    };
    put("funds", NumberFormatter::compact(state.get_int("funds", 0)));
    put("recruit_jade", NumberFormatter::compact(state.get_int("recruit_jade", 0)));
    put("sect_power", sect::sect_power_progress_text(state));
    // The slot keyed aptitude_jade shows the number of sect members, not an amount from the state.
    put("aptitude_jade", sect::sect_member_count_text(host.roster()));
    if (refresh_combat_power && power_label_.valid()) {
        // A total that is already known is taken first, and then the size of the roster does not
        // matter.
        const std::optional<int64_t> ahead = s->take_power_ahead();
        if (!ahead) {
            const Array roster = sect::get_roster(host.roster());
            // 64 persons are still summed in this frame; 65 go to the queue.
            if (roster.size() > POWER_SUM_AT_ONCE_LIMIT) {
                // A large sect's sum takes tens of ms: it is counted over the next frames.
                std::vector<Dict> people;
                people.reserve(roster.size());
                for (const Value& v : roster) people.push_back(v.as_dict());
                queue_power_refresh(std::move(people));
                return;
            }
        }
        const int64_t total = ahead ? *ahead : s->sect_power_total();
        s->power_motion().bind(total);
        // Shows the motion's current value and not `total`, so a figure that is still rolling does
        // not jump to its end.
        power_label_->set_text(NumberFormatter::compact(s->power_motion().displayed()));
    }
}

// Null means either an unknown key or a label that no longer exists.
Label* MainHudView::resource_label(const std::string& key) const {
    auto it = resource_labels_.find(key);
    return it == resource_labels_.end() ? nullptr : it->second.get();
}

// Starts a new count and drops a running one. Both cursors index into the queue and the total
// belongs to it, so they have to be reset together with it.
void MainHudView::queue_power_refresh(std::vector<Dict> people) {
    power_queue_ = std::move(people);
    power_cursor_ = 0;
    power_ahead_cursor_ = 0;
    power_total_ = 0;
    power_taken_ = 0;
}

// Counts a few queued persons and hands the total over once the queue is done. A `timed` call
// opens a new allowance of four persons; other calls draw on what is left of it, so several calls
// in one frame still move the figure by four at most. A queue of 2,000 therefore needs at least
// 500 timed calls. Time left in the budget goes to working out later persons in advance.
void MainHudView::advance_power_refresh(bool timed) {
    MainScreen* s = screen();
    if (timed) power_taken_ = 0;
    if (power_queue_.empty() || !s) return;
    MainScreenHost& host = s->host();
    platform::FrameBudget budget(MONTHLY_POWER_BUDGET_US);
    sect::SectRoster& roster = host.roster();
    // Kept in an optional so it can be ended by hand once the last roster lookup is done.
    std::optional<sect::RosterCalculationScope> scope(std::in_place, roster);
    bool out_of_time = false;
    for (bool first = true;
         power_cursor_ < power_queue_.size() && power_taken_ < MONTHLY_POWER_PEOPLE_PER_STEP;
         first = false) {
        // The first person of a call is taken without asking the budget, so a slow machine still
        // gets through the queue instead of stalling.
        if (!first && !budget.may_go_on()) {
            out_of_time = true;
            break;
        }
        Dict p = power_queue_[power_cursor_++];
        ++power_taken_;
        // The queue is a list made earlier, so a person who has left the roster since then adds
        // nothing. They still use up one of the four places.
        if (sect::roster_contains_in_scope(roster, p)) power_total_ += host.living_battle_power(p);
    }
    // The frame's persons taken as the time ran out: none are computed ahead either.
    out_of_time = out_of_time || (power_cursor_ < power_queue_.size() && budget.spent());
    // The persons further on are computed ahead into the power cache with the rest of the
    // budget (the figure still moves a few persons a frame): the ranking opened after a
    // month's end then reads their powers instead of computing 2,000 in its tap.
    power_ahead_cursor_ = std::max(power_ahead_cursor_, power_cursor_);
    // This cursor is kept between calls and was just raised to the counting cursor if it had
    // fallen behind, so persons already handled are not worked out again.
    for (bool first = true; !out_of_time && power_ahead_cursor_ < power_queue_.size();
         first = false) {
        if (!first && !budget.may_go_on()) break;
        const Dict& p = power_queue_[power_ahead_cursor_++];
        // The result is not added to the total: these persons are still ahead of the counting
        // cursor, and adding them here would count them twice.
        if (sect::roster_contains_in_scope(roster, p)) host.living_battle_power(p);
    }
    scope.reset();
    // Clearing the queue makes further calls return at the top, so the total is bound once per
    // count. It is bound even if the label has gone.
    if (power_cursor_ >= power_queue_.size()) {
        power_queue_.clear();
        s->power_motion().bind(power_total_);
        if (Label* l = power_label_.get())
            l->set_text(NumberFormatter::compact(s->power_motion().displayed()));
    }
}

// Drops any running count and takes the pill away in the middle of its motion. The label's tilt
// and transparency are put back by hand, because advance_power may have left it shaken or faded.
// The screen's power motion is not touched here.
void MainHudView::forget_power() {
    power_queue_.clear();
    power_cursor_ = power_ahead_cursor_ = 0;
    power_total_ = 0;
    power_taken_ = 0;
    if (Control* badge = power_badge_.get()) badge->queue_free();
    // The node is only queued for freeing, so the reference is dropped now; otherwise
    // advance_power could pick up a pill that is about to vanish.
    power_badge_.reset();
    if (Label* l = power_label_.get()) {
        l->set_rotation(0);
        l->modulate.a = 1;
    }
}

// Moves the power motion on by `delta` and draws its frame: the pill, the amount with its arrow,
// and the figure's shake, fade and text. The pill exists only while the motion rolls; it is made
// on the first rolling frame and freed on the first one after.
void MainHudView::advance_power(double delta, bool active) {
    MainScreen* s = screen();
    if (!s) return;
    Vector2 centre = power_rest_position_;
    if (Label* l = power_label_.get()) centre = power_rest_position_ + l->get_size() * 0.5f;
    // The motion advances even without a label, but is then told it is not active.
    PowerMotionFrame f = s->power_motion().advance(delta, active && power_label_.valid(), centre);
    Label* l = power_label_.get();
    if (!l) return;
    if (f.rolling) {
        Control* badge = power_badge_.get();
        // The pill becomes a sibling of the label, so both rects are in the same space and can be
        // compared below. Its layer is the label's plus one: 82 gives 83, just under the gear at
        // 84.
        if (!badge && l->get_parent()) {
            auto made = std::make_unique<TextureRect>();
            made->set_name("BattlePowerChangeBadge");
            made->ignore_texture_size = true;
            made->set_texture_path(POWER_BADGE_TEXTURE);
            made->set_size(POWER_BADGE_SIZE);
            made->mouse_filter = MouseFilter::Ignore;
            // One layer above the figure: over the plate its flight crosses, under the gear
            // (a layer higher still), which stays a whole button while the pill passes.
            made->set_z_index(l->get_z_index() + 1);
            auto amount = centred_label("", 28);
            amount->set_name("Amount");
            amount->set_rect(Rect2({0, 0}, POWER_BADGE_SIZE));
            // A cream outline: the rise green and the fall red both read on the pill.
            ui::style_figure_label(amount.get(), 28, hex(POWER_RISE_TEXT_COLOR), hex("#fff6dc"), 3);
            made->add_child(std::move(amount));
            auto arrow = std::make_unique<TextureRect>();
            arrow->set_name("Arrow");
            arrow->ignore_texture_size = true;
            arrow->stretch_mode = StretchMode::KeepAspectCentered;
            arrow->mouse_filter = MouseFilter::Ignore;
            arrow->set_size(POWER_ARROW_SIZE);
            made->add_child(std::move(arrow));
            badge = l->get_parent()->add_child(std::move(made));
            power_badge_ = badge->weak_ref<Control>();
            // The pill carries the figure: all of it shows while it rolls and flies.
            ui::mark_figure(badge);
        }
        if (badge) {
            // In its short flight up to the figure it passes the pencil and the gear's rim, as
            // an effect in flight does; at rest (counting up, landed) it covers nothing.
            const bool flying = badge->get_position() != f.badge_position &&
                                badge->get_position() != Vector2{} &&
                                f.badge_position != POWER_BADGE_CENTER - POWER_BADGE_SIZE * 0.5f;
            // A pill counts as flying when it is about to move, is not at the origin where a new
            // one starts, and is not heading for its resting place.
            ui::mark_over_page(badge, flying);
            // Has to come after the flying test, which compares the pill's last position with the
            // new one; set earlier, the two would always match.
            badge->set_position(f.badge_position);
            badge->modulate.a = f.badge_alpha;
            // The figure's words, centred in its label: a pill that has not reached them
            // yet leaves the figure shown.
            const Rect2 box = l->get_rect();
            // The label's box can be wider than its text, so the smaller of the two sizes is taken
            // and centred. In a box 200 wide, words 120 wide start 40 in, and a pill over the
            // empty margin does not count as covering the figure.
            const Vector2 words{std::min(box.size.x, l->get_minimum_size().x),
                                std::min(box.size.y, l->get_minimum_size().y)};
            const Rect2 figure{box.position + (box.size - words) * 0.5f, words};
            const PowerCoverAlphas shown =
                power_cover_alphas(badge->get_rect().intersects(figure), f.badge_alpha);
            if (auto* amount = badge->get_node_as<Label>("Amount")) {
                amount->set_text(f.amount_text);
                // Set on every frame because the pill is reused, and a rise may be followed by a
                // fall.
                amount->add_theme_color_override(
                    "font_color", hex(f.rise ? POWER_RISE_TEXT_COLOR : POWER_FALL_COLOR));
                amount->modulate.a = shown.amount;
                // The amount and its arrow side by side, centred in the pill together.
                auto* arrow = badge->get_node_as<TextureRect>("Arrow");
                const float words = amount->get_minimum_size().x;
                const float row = words + (arrow ? POWER_ARROW_SPACING + POWER_ARROW_SIZE.x : 0.0f);
                // Half of what the row leaves free. If the row is wider than the pill this turns
                // negative and the row sticks out equally on both sides.
                const float left = (POWER_BADGE_SIZE.x - row) * 0.5f;
                amount->set_rect(Rect2({left, 0}, {words, POWER_BADGE_SIZE.y}));
                if (arrow) {
                    arrow->set_texture_path(f.rise ? POWER_RISE_ARROW_TEXTURE
                                                   : POWER_FALL_ARROW_TEXTURE);
                    arrow->set_position({left + words + POWER_ARROW_SPACING,
                                         (POWER_BADGE_SIZE.y - POWER_ARROW_SIZE.y) * 0.5f});
                    arrow->modulate.a = shown.amount;
                }
            }
            // Fades the figure where the pill covers it, so the two numbers are not read through
            // each other.
            l->modulate.a = shown.figure;
        }
        l->set_rotation_degrees(f.shake_degrees);
    } else if (Control* badge = power_badge_.get()) {
        badge->queue_free();
        power_badge_.reset();
        l->set_rotation(0);
    }
    // Undoes the fade once the motion ends, including when there is no pill left to remove.
    if (!f.rolling) l->modulate.a = 1;
    l->set_text(NumberFormatter::compact(f.displayed));
}

// Makes the badge on `control` match `show`, and can be called again with the same values without
// effect. A badge that is already there keeps its first offset too, so a new `offset` counts only
// after the badge has been removed.
void MainHudView::set_notice(Control* control, bool show, std::optional<Vector2> offset) {
    if (!control) return;
    bool wanted = notice_badge_wanted(show, control->get_meta("feature_locked").as_bool());
    Node* existing = control->get_node(NOTICE_NODE);
    if (!wanted) {
        // remove_child hands the badge back and reset() destroys it at once, so a later call finds
        // no leftover under this name.
        if (existing) control->remove_child(existing).reset();
        return;
    }
    if (existing) return;  // keeps its wobble phase
    TextureRef frame_tex = ui::ui_texture("main_notice_frame");
    TextureRef mark_tex = ui::ui_texture("main_notice_mark");
    auto badge = std::make_unique<Control>(NOTICE_NODE);
    badge->set_size(MAIN_NOTICE_SIZE);
    badge->mouse_filter = MouseFilter::Ignore;
    badge->set_z_index(MAIN_NOTICE_LAYER);
    // The default place depends on the control's width, so the control needs its final size before
    // its first badge.
    badge->set_position(offset ? *offset : notice_default_offset(control->get_size().x));
    auto frame = std::make_unique<TextureRect>();
    frame->set_name("Frame");
    frame->ignore_texture_size = true;
    frame->stretch_mode = StretchMode::KeepAspectCentered;
    if (frame_tex)
        frame->set_texture(frame_tex);
    else
        frame->set_texture_path("main_notice_frame");
    frame->set_rect(MAIN_NOTICE_FRAME_RECT);
    frame->mouse_filter = MouseFilter::Ignore;
    badge->add_child(std::move(frame));
    auto mark = std::make_unique<TextureRect>();
    mark->set_name("Mark");
    mark->ignore_texture_size = true;
    // Unlike the frame, the mark has no fallback path; without its texture the node stays empty.
    if (mark_tex) mark->set_texture(mark_tex);
    mark->set_rect(MAIN_NOTICE_MARK_RECT);
    // 3.5 is half the mark's width of 7, and 16.4 lies low in its height of 20, so the mark swings
    // about its foot.
    mark->pivot_offset = MAIN_NOTICE_MARK_PIVOT;
    mark->mouse_filter = MouseFilter::Ignore;
    badge->add_child(std::move(mark));
    // Timing follows the control's path, which lets badges on different controls have different
    // rhythms.
    WobbleTiming timing = notice_wobble_timing(control->get_path());
    badge->set_meta("wobble_initial_delay", timing.initial_delay);
    badge->set_meta("wobble_repeat_delay", timing.repeat_delay);
    Control* added = control->add_child(std::move(badge));
    if (auto* m = added->get_node_as<Control>("Mark")) {
        TweenRef wobble = create_tween(m);
        // The whole sequence repeats, waits included. With the default timing, 3.0 s after one
        // wobble and 1.0 s before the next make a rest of 4 s.
        wobble->set_loops(0).set_trans(Transition::Sine);
        wobble->tween_interval(timing.initial_delay);
        // Steps are given in degrees but the rotation property takes radians: 10 degrees becomes
        // about 0.175.
        for (const WobbleStep& step : notice_wobble_steps())
            wobble->tween_property(m, "rotation", step.degrees * 3.14159265f / 180.0f,
                                   step.seconds);
        wobble->tween_interval(timing.repeat_delay);
    }
}

// Brings the badges in line with the host's conditions for the view on show; views other than the
// main one and the sect home are left alone. Controls that cannot be found are skipped, so a
// generated screen simply gets fewer badges.
void MainHudView::refresh_notices() {
    MainScreen* s = screen();
    if (!s) return;
    MainScreenHost& host = s->host();
    sect::SectRoster& roster = host.roster();
    // Held until the method returns, so the upgrade check and the conditions below all run inside
    // one calculation scope.
    sect::RosterCalculationScope scope(roster);
    bool can_upgrade = sect::can_upgrade_sect(host.sect_host());
    if (host.view() == MainView::MAIN) {
        set_notice(s->main_screen_control("RankButton"), can_upgrade);
        // The batch shortcut counts whom its dialog would list (the unlock flow greys it
        // while nobody).
        const bool batch_ready = host.feature_unlocked("batch") && host.batch_breakthrough_ready();
        // build_navigation set this tint when the button was made, but whether the feature opens
        // can change afterwards, so it is set again here.
        if (auto* batch =
                dynamic_cast<BaseButton*>(s->main_screen_node("BatchBreakthroughShortcutButton")))
            show_feature_built(batch, host.feature_opens("batch"));
        struct Row {
            const char* path;
            const char* feature;
        } rows[] = {{"SpiritVeinShortcutButton", "construction"},
                    {"FormationShortcutButton", "formation"},
                    {"WelfareButton", "welfare"},
                    {"DaoyouGiftsButton", "daoyou_gifts"},
                    {"SignInButton", "sign_in"},
                    {"ImmortalBlessingButton", "blessing"},
                    {"RelicCollectionButton", "relic_collection"},
                    {"YunyouTreasureButton", "yunyou"},
                    {"BottomTabs/SectButton", "sect"},
                    {"BottomTabs/TrainButton", "market"},
                    {"BottomTabs/FightButton", "challenge"}};
        for (const Row& r : rows) {
            Control* c = s->main_screen_control(r.path);
            if (!c) continue;
            // Three tests, cheapest meaning first: the feature is unlocked, this path is
            // available, and there is something to report. The condition itself is not asked when
            // either of the first two fails.
            bool show = host.feature_unlocked(r.feature) && host.feature_path_available(r.path) &&
                        host.notice_condition(r.path);
            std::optional<Vector2> offset;
            // This tab takes a fixed place; the other rows pass no offset and get one from their
            // width.
            if (std::string_view(r.path) == "BottomTabs/FightButton") offset = Vector2{99, 5};
            set_notice(c, show, offset);
        }
        // Kept out of the table because its condition is batch_ready, worked out once above and
        // also passed to the unlock refresh below.
        set_notice(s->main_screen_control("BatchBreakthroughShortcutButton"),
                   batch_ready && host.feature_path_available("BatchBreakthroughShortcutButton"));
        host.refresh_feature_unlocks(batch_ready ? 1 : 0);
    } else if (host.view() == MainView::SECT_HOME) {
        set_notice(s->main_screen_control("RankButton"), can_upgrade);
        // These controls carry no badge in the sect home, so any they still have is removed. The
        // SpiritProduct badge goes on its name plate in the next loop instead of on its button.
        for (const char* path :
             {"Buildings/ZongmenHall/BuildingButton", "Buildings/SpiritProduct/BuildingButton",
              "Buildings/ZongmenHall/NamePlate"})
            set_notice(s->main_screen_control(path), false);
        for (const char* building :
             {"CaveWorld", "ForgePavilion", "AlchemyPavilion", "SpiritProduct"}) {
            std::string path = std::string("Buildings/") + building + "/NamePlate";
            Control* plate = s->main_screen_control(path);
            if (!plate) continue;
            // Measured from the plate's top right corner: on a plate 120 wide the badge goes to
            // (98, -8), so it sticks out 8 above the plate.
            set_notice(plate, host.notice_condition(path),
                       Vector2{plate->get_size().x, 0} + SECT_NAMEPLATE_NOTICE_FROM_TOP_RIGHT);
        }
    }
}

}  // namespace veltmar::main_screen
