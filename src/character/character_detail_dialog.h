#pragma once

// The character detail: one person on four pages (属性, 装备, 法相, 经历) in a scroll-paper
// frame. The root of the layout `scenes/character_detail_dialog`; whatever the layout lacks
// is built in code. It calls the game only through a bound host, so a dialog without one
// still draws (with the fallbacks) and never reaches into the game.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/value.h"
#include "engine/render/texture.h"
#include "engine/signal.h"
#include "engine/widgets.h"

namespace veltmar::shell {
class GameHost;
}
namespace veltmar::auto_xunyuan {
class AutoXunyuanJournalService;
}

namespace veltmar::character {

class CharacterDetailDialog : public Control {
    VELTMAR_NODE_CLASS(CharacterDetailDialog)
    CharacterDetailDialog();

    Signal<> close_requested;

    // Binds the person (the caller's record itself) and draws `active_tab`.
    void setup(shell::GameHost* host, Dict person, const std::string& active_tab, bool readonly);
    // Redraws on a tab; false (nothing drawn) when this is not a detail dialog or the layout
    // lacks the tab row or the attribute page.
    bool refresh(Dict person, const std::string& active_tab);

    const std::string& active_tab() const { return active_tab_; }
    bool readonly() const { return readonly_; }
    const Dict& person() const { return person_; }
    shell::GameHost* host() const { return host_; }

    // Tooltips and the help texts of the attribute page.
    void open_talent_tooltip(const std::string& text, Control* anchor);
    void open_spirit_root_tooltip(const std::string& text, Control* anchor);
    void hide_tooltips();
    // The item tooltip beside `slot`, as a child of `page`.
    void show_equipment_tooltip(Control* page, Control* slot, const std::string& kind,
                                const Dict& item);
    void open_black_text_popup(const std::string& title, const std::string& body);
    // The condense button's press; false when refused.
    bool try_condense_dharma();
    // Scroll of the experience list, clamped.
    void set_experience_scroll(float offset);
    float experience_scroll() const { return experience_scroll_; }
    int experience_rows_built() const { return experience_rows_built_; }

    TextureRef texture(const std::string& key);
    // Hides the visible close buttons of the dialogs beneath until this one leaves.
    void hide_covered_close_buttons();

    static void register_layout_type();

  protected:
    CharacterDetailDialog(const CharacterDetailDialog&) = default;
    void on_enter_tree() override;
    void on_exit_tree() override;
    void on_process(double delta) override;
    bool intercept_pointer(const InputEvent& event) override;
    bool on_gui_input(const InputEvent& event) override;

  private:
    void outside_press(const InputEvent& event);
    void style_scene();
    void build_layout();
    void prepare_layout();
    void adapt_frame();
    void populate_tabs();
    void populate_page();
    void populate_header();
    void update_radar(Control* radar);
    void update_talents();
    void refresh_personality_panel();
    void ensure_economy_help_buttons();
    void update_dharma_page();
    void layout_dharma_rows(bool maxed);
    void update_equipment_page();
    void hide_equipment_tooltip();
    void toggle_equipment_tooltip(Control* slot, const std::string& kind, const Dict& item);
    void update_experience_page();
    void refresh_visible_experience_rows();
    void prepare_experience_scroll();
    Control* experience_row(Control* rows, int index);
    void fill_experience_row(Control* row, const Dict& entry);
    void ensure_traits();
    void apply_readonly();
    void refresh_expel_button();
    void refresh_rename_button();
    float content_bottom();
    Dict state() const;
    // The automatic encounters' journal texts, when that feature is registered.
    auto_xunyuan::AutoXunyuanJournalService* journal_service() const;

    shell::GameHost* host_ = nullptr;
    Dict person_;
    std::string active_tab_ = "属性";
    bool readonly_ = false;
    std::map<std::string, TextureRef> textures_;
    Array experience_list_;
    std::set<int> experience_filled_;
    float experience_scroll_ = 0;
    int experience_rows_built_ = 0;
    std::vector<WeakRef<Control>> covered_close_buttons_;
    bool dragging_ = false;
    float drag_y_ = 0;
};

// The item tooltip as the detail builds it, as the child "EquipmentTooltip" of `page`
// (reused when there is one): beside a slot whose position is `anchor`, or just off the
// point `anchor`; kept inside the page. The person's refinement shows when one is given.
Control* show_equipment_tooltip_beside(shell::GameHost* host, const Dict& person, Control* page,
                                       Vector2 anchor, bool beside_slot, const std::string& kind,
                                       const Dict& item);

// Opens (or replaces) the one detail dialog over the host's dialog stack; null when the
// layout and the code fallback both fail, after ending the pause begun.
CharacterDetailDialog* open_character_dialog_scene(shell::GameHost& host, Dict person,
                                                   const std::string& active_tab = "属性",
                                                   bool animate_open = true, bool readonly = false);
CharacterDetailDialog* character_dialog(shell::GameHost& host);
// Swaps the person or tab of the open detail; false when none is open.
bool refresh_character_detail_tab(shell::GameHost& host, Dict person, const std::string& tab);

}  // namespace veltmar::character
