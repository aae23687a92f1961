/*
 * Fills an encounter popup from an enemy record and passes its button presses on as signals.
 * configure stores the data and applies it at once when the popup is in the tree; otherwise
 * on_ready applies it after wiring the buttons and starting the opening animation. apply writes
 * the texts and the escape tool's state, then has show_picture choose between a boss card and an
 * icon cut from a sheet. make_encounter_popup builds the popup from its layout, after registering
 * the type.
 */
#include "xuhai/xuhai_encounter_popup.h"

#include "engine/layout.h"
#include "engine/render/texture.h"
#include "engine/tween.h"
#include "ui/node_util.h"
#include "xuhai/xuhai_encounter_text_rules.h"

namespace veltmar::xuhai {

namespace {

constexpr const char* TOOL_ON = "美术素材/UI控件/长通用按钮2.png";
constexpr const char* TOOL_OFF = "美术素材/UI控件/长通用按钮灰.png";
const Vector2 BOSS_VISUAL_SIZE{212, 212};

}  // namespace

void XuhaiEncounterPopup::configure(const Dict& enemy, const std::string& mode,
                                    const std::string& player_name, bool has_escape_tool,
                                    BossCardMaker boss_card) {
    // A deep copy, so later changes to the caller's record do not reach the popup.
    enemy_ = enemy.duplicate(true);
    mode_ = encounter::normal_mode(mode);
    player_ = player_name.empty() ? encounter::DEFAULT_PLAYER : player_name;
    has_tool_ = has_escape_tool;
    boss_card_ = std::move(boss_card);
    pending_ = true;
    if (is_inside_tree()) apply();
}

void XuhaiEncounterPopup::on_ready() {
    // Guards against wiring the buttons again if on_ready runs more than once, which would emit a
    // signal several times per press.
    if (!connected_) {
        connected_ = true;
        // The inner handler holds a reference to a member signal, so it relies on the popup living
        // as long as its button can be pressed.
        auto hook = [this](const char* path, Signal<>& signal) {
            if (auto* b = get_node_as<BaseButton>(path))
                b->pressed.connect([&signal] { signal.emit(); });
        };
        hook("PopupRoot/AttackButton", attack_requested);
        hook("PopupRoot/BypassButton", bypass_requested);
        hook("PopupRoot/EscapeToolButton", escape_tool_requested);
        hook("PopupRoot/HelpButton", help_requested);
    }
    if (auto* root = get_node_as<Control>("PopupRoot")) {
        root->set_scale(Vector2(0.86f, 0.86f));
        root->modulate.a = 0.0f;
        TweenRef t = create_tween(root);
        // Parallel, so the fade of 0.2 seconds runs during the growth of 0.32 instead of after it.
        // The Back curve carries the scale slightly past 1 before it settles.
        t->set_parallel(true);
        t->tween_property(root, "scale", Vector2(1, 1), 0.32)
            .set_trans(Transition::Back)
            .set_ease(Ease::Out);
        t->tween_property(root, "modulate", Color(1, 1, 1, 1), 0.2)
            .set_trans(Transition::Sine)
            .set_ease(Ease::Out);
    }
    if (pending_) apply();
}

void XuhaiEncounterPopup::apply() {
    pending_ = false;
    Control* root = get_node_as<Control>("PopupRoot");
    if (!root) return;
    std::string name = enemy_.get_string("name", encounter::DEFAULT_ENEMY);
    ui::set_label_text(root, "AttackButton/Label", encounter::attack_label(mode_));
    ui::set_label_text(root, "BypassButton/Label", encounter::bypass_label(mode_));
    ui::set_label_text(root, "EnemyNameLabel", name);
    ui::set_label_text(root, "RealmLabel", encounter::realm_line(enemy_));
    ui::set_label_text(root, "FormationLabel", encounter::formation_line(enemy_));
    if (auto* copy = root->get_node_as<RichTextLabel>("EncounterCopyFrame/EncounterCopy"))
        copy->set_text(
            encounter::encounter_copy_bbcode(player_, name, mode_, enemy_.get_bool("is_boss")));
    show_picture();
    // Without the tool the button stays in view but is disabled, with the grey picture and a
    // duller label.
    if (auto* tool = root->get_node_as<TextureButton>("EscapeToolButton")) {
        tool->set_texture_paths(TOOL_ON, TOOL_ON, TOOL_ON, TOOL_OFF);
        tool->set_disabled(!has_tool_);
        if (auto* l = tool->get_node_as<Label>("Label")) {
            l->set_text("使用遁空符");
            l->add_theme_color_override(
                "font_color", has_tool_ ? Color(1, 1, 1, 1) : Color::from_html("#d1c6b2"));
        }
    }
}

void XuhaiEncounterPopup::show_picture() {
    auto* icon = get_node_as<TextureRect>("PopupRoot/EnemyVisualSlot/EnemyIcon");
    auto* host = get_node_as<Control>("PopupRoot/EnemyVisualSlot/BossVisualHost");
    // Old cards are removed first, so configuring again does not stack them. The loop ends only
    // because each call detaches the child at once and leaves just the freeing for later.
    if (host)
        while (host->get_child_count() > 0) ui::detach_and_free_deferred(host->get_child(0));
    // A boss without a card maker falls through to the ordinary icon.
    bool boss = enemy_.get_bool("is_boss") && boss_card_;
    if (boss && host) {
        if (icon) icon->set_visible(false);
        host->set_visible(true);
        // The extra flag goes on a copy, so enemy_ stays as it was configured.
        Dict copy = enemy_.duplicate(true);
        copy.set("xuhai_boss", true);
        if (std::unique_ptr<Control> card = boss_card_(copy, BOSS_VISUAL_SIZE)) {
            card->set_name("BossRoleTemplate");
            card->set_position(Vector2());
            card->set_size(BOSS_VISUAL_SIZE);
            card->mouse_filter = MouseFilter::Ignore;
            host->add_child(std::move(card));
        }
        return;
    }
    if (host) host->set_visible(false);
    if (!icon) return;
    icon->set_visible(true);
    encounter::IconCell cell = encounter::enemy_icon_cell(enemy_.get_int("level", 1));
    icon->set_texture_path(encounter::enemy_sheet_path(cell.sheet));
    if (icon->texture) {
        // A sheet holds two columns and two rows. On one of 200 by 100, column 1 and row 0 give
        // the region at (100, 0), 100 wide and 50 high.
        float w = icon->texture->width() / 2.0f, h = icon->texture->height() / 2.0f;
        icon->region = Rect2(cell.column * w, cell.row * h, w, h);
    }
}

void register_encounter_popup_type() {
    static bool done = false;
    if (done) return;
    done = true;
    register_layout_type("XuhaiEncounterPopup",
                         [] { return std::make_unique<XuhaiEncounterPopup>(); });
}

std::unique_ptr<XuhaiEncounterPopup> make_encounter_popup() {
    // Must come before instance_layout, which needs the registered type to create the root as an
    // XuhaiEncounterPopup.
    register_encounter_popup_type();
    LayoutResult made = instance_layout(ENCOUNTER_SCENE);
    if (!made.ok || !made.root) return nullptr;
    auto* popup = dynamic_cast<XuhaiEncounterPopup*>(made.root.get());
    if (!popup) return nullptr;
    // Ownership is released only after the cast has succeeded; on the earlier returns made.root
    // still frees the layout.
    made.root.release();
    return std::unique_ptr<XuhaiEncounterPopup>(popup);
}

}  // namespace veltmar::xuhai
