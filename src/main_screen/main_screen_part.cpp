/*
 * Gives the main screen's parts their shared tools: button presses tied to a part's life, and
 * tables that set draw layers, pointer filters and sibling order on the layout the screen
 * currently holds.
 */
#include "main_screen/main_screen_part.h"

#include "main_screen/main_screen.h"
#include "ui/button_feedback.h"
#include "ui/widget_factory.h"

namespace veltmar::main_screen {

// A null control is skipped, so a table row may name a node the layout lacks; KEEP leaves the
// mouse filter as it was.
void set_layer(Control* c, int layer, PointerInput input) {
    if (!c) return;
    c->set_z_index(layer);
    if (input == PointerInput::STOPS) c->mouse_filter = MouseFilter::Stop;
    if (input == PointerInput::PASSES) c->mouse_filter = MouseFilter::Ignore;
}

MainScreenPart::MainScreenPart(std::string name, MainScreen& screen)
    : Node(std::move(name)), ref_(screen.screen_ref()) {}

void MainScreenPart::wire(BaseButton* button, std::function<void()> action) {
    if (!button) return;
    ui::prepare_wuxia_impact_button(button);
    button->pressed.disconnect_all_except(ui::BUTTON_FEEDBACK_TAG);
    // An empty action still clears the earlier handlers, leaving just the tagged feedback.
    if (action) button->pressed.connect_bound(life_token(), std::move(action));
}

void MainScreenPart::apply_layers(std::span<const LayerRow> rows,
                                  std::span<const char* const> order) {
    MainScreen* s = screen();
    Control* layout = s ? s->main_screen() : nullptr;
    if (!layout) return;  // a view built in code sets its own layers as it goes
    for (const LayerRow& r : rows) set_layer(s->main_screen_control(r.path), r.layer, r.input);
    for (const char* name : order) {
        Node* n = layout->get_node(name);
        // Each move goes last, so children A, B, C with order {B, A} become A, C, B, then C, B, A.
        if (n && n->get_parent() == layout) layout->move_child(n, -1);
    }
}

Color hex(const char* text) {
    return Color::from_html(text);
}

std::unique_ptr<Label> centred_label(const std::string& text, int size, HAlign align) {
    auto l = ui::make_label(text, size, align);
    l->vertical_alignment = VAlign::Center;
    return l;
}

}  // namespace veltmar::main_screen
