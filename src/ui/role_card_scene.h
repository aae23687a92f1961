#pragma once

// Fills a role card for one person: the layered picture (background by dharma level,
// portrait, dharma badge, realm badge and realm text) and the title of post and name; the
// dead keep their card, greyed. Also the static previews dialogs show and the plain
// placeholder card drawn without art.

#include <string>
#include <vector>

#include "core/value.h"
#include "engine/widgets.h"
#include "ui/role_card_rules.h"
#include "ui/settlement_host.h"

namespace veltmar::ui {

inline constexpr const char* MAIN_ROLE_CARD_SCENE_PATH = "scenes/main_role_card";
inline constexpr const char* ROLE_TEMPLATE_ART_FOLDER = "美术素材/人物模板";

void populate_role_card_scene(SettlementHost& host, Control* card, const std::string& name_text,
                              const std::string& role_text, const std::string& income_text,
                              bool with_portrait, const Dict& person = Dict(),
                              bool connect_dialog = true);
void prepare_role_card_scene(Control* card);
void apply_role_card_texture_sampling(Node* node);
TextureRect* ensure_role_card_texture_rect(Control* parent, const std::string& node_name);
void configure_role_card_portrait(Control* card, const Dict& person, bool with_portrait);
// While one lives, the role cards configured hold their portraits at a quarter of their size
// (`TextureRect::held_divisor`), and keep doing so when configured again: the main map's
// cards, a sect's worth of them, most off the screen and the rest drawn well under their
// size (a larger copy drawn only for those shown larger). Cards elsewhere (a few at a time,
// drawn at a fifth in a dialog's grid) keep the whole picture, which reads alike there.
struct PortraitsHeldAtQuarter {
    PortraitsHeldAtQuarter();
    ~PortraitsHeldAtQuarter();
    PortraitsHeldAtQuarter(const PortraitsHeldAtQuarter&) = delete;
    PortraitsHeldAtQuarter& operator=(const PortraitsHeldAtQuarter&) = delete;
};
void apply_role_card_deceased_visuals(Control* card, const Dict& person);
void configure_role_card_labels(Control* card, const std::string& name_text,
                                const std::string& role_text, const std::string& income_text);
void add_role_card_hit_area(SettlementHost& host, Control* card, const Dict& person);

// A soft band of ink under each line of a sibling label's words, wherever the label stands and
// however it is scaled: light words with a dark rim laid on a picture (a card's title on the
// robe, a seat's realm on the hair) read the same on a dark robe, a white collar or a light
// sky. It lies just before the label among its parent's children, as large as the parent.
class WordsBand : public Control {
    VELTMAR_NODE_CLASS(WordsBand)
  public:
    explicit WordsBand(std::string label = "RoleLabel");
    void on_draw(DrawList& list) override;
    std::string label;     // the sibling label's name
    float pad = 0.18f;     // round each line, a share of its height
    float opacity = 0.6f;  // of the band's ground
};
// Puts a band under `label` (just before it among its parent's children), or finds the one
// there, as large as the parent.
WordsBand* ensure_words_band(Label* label);

// ---- the two text lines, scaled from what the layout authored for 500 x 460
Vector2 role_template_preview_size_for_label(const Label* label);
void apply_role_card_title_label_layout(Label* label);
Vector2 apply_role_card_realm_label_layout(Label* label);
void apply_role_card_realm_label(Label* label, const Dict& person);

// ---- static previews
// A dialog's preview keeps its title and realm readable however small the card is drawn
// (`readable_text`); a caller that fits the words itself (the battle field's cards, which
// zoom) passes false.
std::unique_ptr<Control> make_character_template_preview(
    SettlementHost& host, const Dict& person, Vector2 size, const std::string& role_text = {},
    bool show_background = true, bool show_realm = false, bool show_name_frame = false,
    bool show_name_text = false, float scale_multiplier = 1.0f, bool readable_text = true);
std::unique_ptr<Control> make_portrait_card(SettlementHost& host, const Dict& person, Vector2 size,
                                            float scale_multiplier = 1.0f);
std::unique_ptr<Control> make_choice_portrait_card(SettlementHost& host, const Dict& person,
                                                   Vector2 size, float scale_multiplier = 1.5f);
// Fills the role-card holder a dialog layout names (or makes one at `rect`).
Control* add_dialog_character_template(SettlementHost& host, Control* dialog,
                                       const std::string& node_name, const Dict& person, Rect2 rect,
                                       const std::string& role_text = {},
                                       bool show_background = true, bool show_realm = true,
                                       bool show_name_frame = true, bool show_name_text = true,
                                       float scale_multiplier = 1.0f);
void hide_dialog_nodes(Node* root, const std::vector<std::string>& paths);

// ---- the main role card layout's measures, taken once per run
Vector2 main_role_template_base_size();
float main_map_role_card_vertical_inset();
// Each placed map card leaves its own inset for the next connector.
void remember_main_map_role_card_vertical_inset(float inset);
Vector2 main_map_role_card_visual_size();
// Re-lays a map card's title and realm text after a zoom.
void apply_main_map_role_card_text_antialiasing(Control* card);
std::unique_ptr<Control> make_person_placeholder_card(const Dict& person, Vector2 size);
void normalize_static_role_template_card(Control* card);

}  // namespace veltmar::ui
