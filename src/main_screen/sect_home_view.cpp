/*
 * Wires the sect home's buildings to their actions, letters their name plates, and sets the
 * drawing layers and pointer handling of their nodes. build looks nodes up by path and passes each
 * building to configure_facility, which gives the building button and a button over the name plate
 * the same action. A press on the building shows its glow while held; a press on the plate plays a
 * short bounce before the action. The running bounces sit in one map shared by all plates, keyed
 * by node id, so a new press can replace the old bounce. Nodes absent from the layout are skipped.
 */
#include <map>
#include <memory>
#include <string>

#include "engine/tween.h"
#include "main_screen/main_screen.h"
#include "main_screen/sect_dialogs.h"
#include "main_screen/sect_home_view.h"
#include "ui/button_feedback.h"
#include "ui/node_util.h"
#include "ui/text_styling.h"
#include "ui/ui_effects.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"

namespace veltmar::main_screen {

namespace {

// node is the building's name under "Buildings"; plate is its lettering, one character per line to
// form a column; characters must match the number of those lines, since it picks the spacing and
// top margin.
struct Building {
    const char* node;
    const char* plate;
    int characters;
};

constexpr Building BUILDINGS[] = {{"ZongmenHall", "宗\n门\n大\n殿", 4},
                                  {"CaveWorld", "洞\n天\n世\n界", 4},
                                  {"SpiritProduct", "宗\n门\n灵\n产", 4},
                                  {"ForgePavilion", "淬\n灵\n阁", 3},
                                  {"AlchemyPavilion", "丹\n鼎\n阁", 3}};

constexpr LayerRow SECT_HOME_LAYERS[] = {{"Background", 0, PointerInput::PASSES},
                                         {"CloudLayer", 5, PointerInput::PASSES},
                                         {"Buildings", 10, PointerInput::PASSES},
                                         {"ReturnButton", 72, PointerInput::STOPS}};
constexpr const char* SECT_HOME_ORDER[] = {"Buildings", "ReturnButton"};

constexpr const char* CAVE_WORLD_ART = "美术素材/UI控件/宗门/洞天世界建筑.png";
constexpr const char* IMPACT_META = "sect_name_plate_impact_tween";

// The running bounce of each plate, by node, so a new press can stop it.
std::map<ObjectId, std::weak_ptr<Tween>>& running_impacts() {
    // The pointers are weak, so an entry here does not keep its tween alive.
    static std::map<ObjectId, std::weak_ptr<Tween>> impacts;
    return impacts;
}

}  // namespace

SectHomeView::SectHomeView(MainScreen& screen) : MainScreenPart(SECT_HOME_PART, screen) {}

void SectHomeView::build() {
    MainScreen* s = screen();
    if (!s) return;
    MainScreenHost& host = s->host();
    if (auto* back = dynamic_cast<BaseButton*>(s->main_screen_node("ReturnButton"))) {
        back->focus_mode = FocusMode::None;
        back->set_rect(Rect2(30, 1184, 89, 92));
        back->set_custom_minimum_size({89, 92});
        wire(back, [this] {
            if (MainScreen* s = screen()) s->show_main_screen();
        });
    }
    // Building handlers hold this reference and test it at each press, so a press that finds no
    // screen does nothing.
    ScreenRef ref = screen_ref();
    configure_facility("ZongmenHall", [ref] {
        if (MainScreen* s = ref.get()) main_screen::open_sect_detail_dialog(s->host());
    });
    configure_facility("CaveWorld", [ref] {
        if (MainScreen* s = ref.get()) s->host().open_feature("CaveWorld");
    });
    if (auto* cave = dynamic_cast<TextureButton*>(
            s->main_screen_node("Buildings/CaveWorld/BuildingButton"))) {
        // If the image does not load, the button keeps the textures it already had.
        if (TextureRef art = ui::load_ui_image(CAVE_WORLD_ART))
            cave->texture_normal = cave->texture_pressed = cave->texture_hover = art;
    }
    if (auto* glow = dynamic_cast<TextureRect*>(s->main_screen_node("Buildings/CaveWorld/Glow"))) {
        glow->set_texture(nullptr);
        // Hiding alone would be undone by the next press; the flag makes set_facility_glow keep
        // this glow hidden.
        ui::set_meta_flag(glow, "disabled_facility_glow");
        glow->hide();
    }
    for (const char* b : {"SpiritProduct", "ForgePavilion", "AlchemyPavilion"}) {
        std::string id = b;
        configure_facility(id, [ref, id] {
            if (MainScreen* s = ref.get()) s->host().open_feature(id);
        });
        // A building whose feature no module opens yet shows greyed.
        if (!host.feature_opens(id))
            for (const char* part : {"/BuildingButton", "/NamePlateButton"})
                if (auto* button =
                        dynamic_cast<BaseButton*>(s->main_screen_node("Buildings/" + id + part))) {
                    // This follows configure_facility because the plate button may only have been
                    // created there; done earlier, the plate would stay pressable.
                    button->set_disabled(true);
                    button->modulate = Color::from_html("#8c8c8c");
                }
    }
    for (const Building& b : BUILDINGS) {
        Control* plate = s->main_screen_control(std::string("Buildings/") + b.node + "/NamePlate");
        // A plate that already has its name is left alone, so building again on the same nodes
        // adds no second label.
        if (!plate || plate->get_node("FacilityName")) continue;
        // Our plate art carries no lettering of its own; a layout label in its place goes.
        if (Control* old = to_control(plate->get_node("Label"))) old->hide();
        // Our plate is larger than the lettering the name was first set for: the same
        // column, scaled to the plate, three characters set looser than four.
        const float k = plate->get_size().y / 140.0f;
        // For a plate 210 high, k is 1.5: the font size is 36, the column 60 by 177, and its top
        // lies at 16.5 for four characters or 24 for three.
        auto name = ui::make_label(b.plate, static_cast<int>(24 * k), HAlign::Center);
        name->set_name("FacilityName");
        name->vertical_alignment = VAlign::Center;
        const float width = 40 * k, height = 118 * k;
        const float y = (b.characters == 4 ? 11 : 16) * k;
        name->set_rect(Rect2((plate->get_size().x - width) / 2, y, width, height));
        name->add_theme_constant_override("line_spacing", b.characters == 4 ? -4 : 2);
        name->add_theme_color_override("font_color", Color::from_html("#f5ead3"));
        // A dark outline keeps the light lettering clear over the plate's lacquer.
        name->add_theme_color_override("font_outline_color", Color::from_html("#1e140b"));
        name->add_theme_constant_override("outline_size", 3);
        name->add_theme_font_override("font", ui::ui_font());
        // The label lies over the plate, so it must not take the pointer itself.
        name->mouse_filter = MouseFilter::Ignore;
        // The plate owns the label from here on; name is empty after the move, so every setting
        // has to be made before it.
        plate->add_child(std::move(name));
    }
}

void SectHomeView::apply_layers() {
    MainScreen* s = screen();
    if (!s || !s->main_screen()) return;
    set_layer(s->main_screen(), 0, PointerInput::PASSES);
    MainScreenPart::apply_layers(SECT_HOME_LAYERS);
    for (const Building& b : BUILDINGS) {
        std::string base = std::string("Buildings/") + b.node;
        // Inside a building the order from the back is glow, building button, forge fire, name
        // plate. The plate's button is not listed here; configure_facility places it at 4 or
        // higher, above the plate's 3.
        set_layer(s->main_screen_control(base), 10, PointerInput::PASSES);
        set_layer(s->main_screen_control(base + "/Glow"), 0, PointerInput::PASSES);
        set_layer(s->main_screen_control(base + "/BuildingButton"), 1, PointerInput::STOPS);
        set_layer(s->main_screen_control(base + "/ForgeFireAnimation"), 2);
        set_layer(s->main_screen_control(base + "/NamePlate"), 3, PointerInput::PASSES);
    }
    MainScreenPart::apply_layers({}, SECT_HOME_ORDER);
}

// Gives one building its action on both the building button and the plate button, creating the
// latter if the layout has none. Without a BuildingButton it returns early, and the plate is then
// not wired either.
void SectHomeView::configure_facility(const std::string& building, std::function<void()> action) {
    MainScreen* s = screen();
    Control* node = s ? s->main_screen_control("Buildings/" + building) : nullptr;
    if (!node) return;
    node->mouse_filter = MouseFilter::Ignore;
    Control* glow = to_control(node->get_node("Glow"));
    if (glow) glow->hide();
    auto* button = dynamic_cast<BaseButton*>(node->get_node("BuildingButton"));
    if (!button) return;
    button->focus_mode = FocusMode::None;
    wire(button, action);
    if (Control* plate = to_control(node->get_node("NamePlate"))) {
        auto* plate_button = dynamic_cast<BaseButton*>(node->get_node("NamePlateButton"));
        if (!plate_button) {
            auto made = std::make_unique<Button>();
            made->set_name("NamePlateButton");
            ui::make_button_surface_empty(made.get());
            // The building node takes ownership; plate_button is only a plain pointer to the
            // child.
            plate_button = node->add_child(std::move(made));
        }
        // Over its plate, whatever layer the plate takes.
        plate_button->set_rect(plate->get_rect());
        plate_button->set_custom_minimum_size(plate->get_size());
        // With the plate at layer 3 this gives 4; with the plate at 7 it gives 8.
        plate_button->set_z_index(std::max(4, plate->get_z_index() + 1));
        plate_button->mouse_filter = MouseFilter::Stop;
        connect_name_plate_button(plate_button, plate, action);
    }
    // The flag lets these connections be made once per button; without it each further build would
    // add another pair of handlers.
    if (!ui::meta_flag(button, "sect_home_hover_connected")) {
        ui::set_meta_flag(button, "sect_home_hover_connected");
        // The glow is held weakly, and stays empty if the building has none; set_facility_glow
        // checks for a live node before touching it.
        WeakRef<Control> weak = glow ? glow->weak_ref<Control>() : WeakRef<Control>();
        button->button_down.connect([weak] { set_facility_glow(weak.get(), true); });
        button->button_up.connect([weak] { set_facility_glow(weak.get(), false); });
    }
}

// Showing needs both the request and a glow without the disabled flag, while hiding works in
// either case.
void SectHomeView::set_facility_glow(Control* glow, bool visible) {
    if (!ui::is_live(glow)) return;
    glow->set_visible(visible && !ui::meta_flag(glow, "disabled_facility_glow"));
}

// The plate is held weakly and only the bounce depends on it: the action still runs when the plate
// is gone.
void SectHomeView::connect_name_plate_button(BaseButton* button, Control* plate,
                                             std::function<void()> action) {
    if (!button || !plate) return;
    ui::prepare_button_click_rate_limit(button);
    WeakRef<Control> weak = plate->weak_ref<Control>();
    // Replaces every earlier press handler but the sound's: one press, one action.
    ui::connect_pressed_once(button, [weak, action] {
        play_name_plate_impact(weak.get());
        if (action) action();
    });
}

// Restarts the plate's bounce from rest. Over 0.055 s it shrinks to 0.94 and turns warm, over
// 0.085 s it swells to 1.07, and over 0.11 s it returns to full size and white, 0.25 s in all.
void SectHomeView::play_name_plate_impact(Control* plate) {
    if (!ui::is_live(plate)) return;
    auto& impacts = running_impacts();
    // The old tween is stopped before the reset below; left running, it would go on writing scale
    // and colour against the new one.
    if (auto it = impacts.find(plate->get_instance_id()); it != impacts.end()) {
        if (TweenRef running = it->second.lock()) running->kill();
        impacts.erase(it);
    }
    plate->remove_meta(IMPACT_META);
    // Scaling is about the centre, so the plate does not drift towards its top left corner.
    plate->set_pivot_offset(plate->get_size() * 0.5f);
    plate->set_scale({1, 1});
    plate->modulate = Color(1, 1, 1, 1);
    // Checked after the reset, so a plate caught in mid-bounce is still put back to rest when
    // effects are off.
    if (!ui::ui_effects_enabled()) return;
    TweenRef t = create_tween(plate);
    if (!t) return;
    const Color warm(1.0f, 0.92f, 0.62f, 1.0f);
    t->tween_property(plate, "scale", Vector2{0.94f, 0.94f}, 0.055)
        .set_trans(Transition::Quad)
        .set_ease(Ease::Out);
    t->parallel().tween_property(plate, "modulate", warm, 0.055);
    t->tween_property(plate, "scale", Vector2{1.07f, 1.07f}, 0.085)
        .set_trans(Transition::Back)
        .set_ease(Ease::Out);
    t->tween_property(plate, "scale", Vector2{1, 1}, 0.11)
        .set_trans(Transition::Sine)
        .set_ease(Ease::Out);
    t->parallel().tween_property(plate, "modulate", Color(1, 1, 1, 1), 0.11);
    ui::set_meta_flag(plate, IMPACT_META);
    impacts[plate->get_instance_id()] = t;
    WeakRef<Control> weak = plate->weak_ref<Control>();
    // The id is copied because the plate may be gone when the tween finishes, and the map entry
    // must be erased even then.
    const ObjectId id = plate->get_instance_id();
    t->finished.connect([weak, id] {
        running_impacts().erase(id);
        if (Control* p = weak.get()) p->remove_meta(IMPACT_META);
    });
}

}  // namespace veltmar::main_screen
