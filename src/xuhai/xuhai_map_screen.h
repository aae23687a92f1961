#pragma once

// The route map's controls: the panned map view that pins the fixed HUD to the safe area,
// the ship marker's idle bob, its ring of sparks and its turning glow, and the node and
// link art (node icons by quality and variant, the bosses' and the vault's own icons, the
// name frames, the connection pieces laid along the links' curves).

#include <memory>
#include <string>
#include <vector>

#include "core/value.h"
#include "engine/curve2d.h"
#include "engine/widgets.h"
#include "xuhai/xuhai_connection_rules.h"
#include "xuhai/xuhai_map_effects_rules.h"

namespace veltmar {
class CpuParticles;
}

namespace veltmar::xuhai {

inline constexpr const char* MAP_SCREEN_SCENE = "scenes/xuhai_map_screen";
inline constexpr const char* MAP_SELECT_SCENE = "scenes/xuhai_map_select_screen";
inline constexpr const char* MAP_ART = "美术素材/UI控件/秘境地图/";
inline constexpr float SHIP_ANCHOR_X = 55.5f;
inline constexpr float SHIP_ANCHOR_Y = 118.0f;

void register_map_layout_types();

// The map view: drags the map content within its bounds, centres it on a point, and lays
// itself and its sibling "FixedHUD" onto the window's full and safe rectangles.
class XuhaiMapPan : public Control {
    VELTMAR_NODE_CLASS(XuhaiMapPan)
    XuhaiMapPan();

    void configure(Control* content, Vector2 focus);
    Vector2 content_position_for_focus(Vector2 focus) const;
    void center_on(Vector2 focus);
    void pan_by(Vector2 motion);
    Control* content() const { return content_.get(); }
    bool dragging() const { return dragging_; }
    void apply_window_layout();
    // Moves each node's name plate where the fixed HUD does not lie on it (see
    // xuhai_name_plate_rules.h); run every frame, since the map pans and the buttons slide.
    void keep_name_plates_clear();
    // The fixed HUD's pieces over the map, in canvas coordinates.
    std::vector<Rect2> hud_covers() const;

  protected:
    XuhaiMapPan(const XuhaiMapPan&) = default;
    void on_enter_tree() override;
    void on_process(double delta) override;
    bool on_gui_input(const InputEvent& event) override;
    bool intercept_pointer(const InputEvent& event) override;

  private:
    void end_drag();
    // Keeps the view of the last focus clear of the HUD as the HUD settles, until someone
    // else moves the map.
    void follow_hud(double delta);
    WeakRef<Control> content_;
    Vector2 focus_{};
    bool following_ = false;
    Vector2 placed_{}, target_{};
    std::vector<Rect2> followed_hud_;
    bool dragging_ = false;
    Vector2 last_{};
    int touch_ = -1;
    bool pressed_on_child_ = false;
    Vector2 child_press_{};
    bool layout_connected_ = false;
};

// The ship's float: a slow bob with a breathing glow; at rest while the ship sails.
class XuhaiShipMarkerIdle : public Control {
    VELTMAR_NODE_CLASS(XuhaiShipMarkerIdle)
    XuhaiShipMarkerIdle();

    BobSettings settings;
    void set_idle_enabled(bool enabled);
    bool is_idle_enabled() const { return enabled_; }
    const BobState& bob() const { return bob_; }
    void advance(double delta);

  protected:
    XuhaiShipMarkerIdle(const XuhaiShipMarkerIdle&) = default;
    void on_enter_tree() override;
    void on_process(double delta) override { advance(delta); }

  private:
    void apply_pose();
    bool enabled_ = true;
    BobState bob_;
};

// A ring of golden sparks bursting round the ship in four staggered batches.
class XuhaiShipMarkerRingParticles : public Control {
    VELTMAR_NODE_CLASS(XuhaiShipMarkerRingParticles)
    XuhaiShipMarkerRingParticles();

    void configure();
    int batch_count() const { return static_cast<int>(batches_.size()); }
    void advance(double delta);

  protected:
    XuhaiShipMarkerRingParticles(const XuhaiShipMarkerRingParticles&) = default;
    void on_enter_tree() override;
    void on_process(double delta) override { advance(delta); }

  private:
    void emit(int batch);
    bool configured_ = false;
    std::vector<WeakRef<CpuParticles>> batches_;
    RingSchedule schedule_;
};

// A glow picture that turns continuously at a breathing speed.
class XuhaiShipMarkerRotationGlow : public TextureRect {
    VELTMAR_NODE_CLASS(XuhaiShipMarkerRotationGlow)
    XuhaiShipMarkerRotationGlow();
    RotationGlowSettings settings;
    void advance(double delta);

  protected:
    XuhaiShipMarkerRotationGlow(const XuhaiShipMarkerRotationGlow&) = default;
    void on_enter_tree() override;
    void on_process(double delta) override { advance(delta); }

  private:
    RotationGlowState state_;
};

// ---- node and link art
struct ArtCell {
    TextureRef texture;
    Rect2 region;  // empty for the whole picture
};
// 0 .. 5 by the route's place in the catalogue.
ArtCell node_icon_art(const Dict& route, const Dict& node);
ArtCell node_name_frame_art(const std::string& quality);
ArtCell extract_icon_art();
ArtCell extract_frame_art();
// The picture scaled so that its longer side is `largest` (120 x 120 without art).
Vector2 fit_texture_size(const ArtCell& art, float largest);
// The picture scaled to `width` (width x width without art).
Vector2 scale_texture_to_width(const ArtCell& art, float width);
// The node's pictures as the map shows them, with their alpha.
NodeArt node_art(const Dict& route, const Dict& node);
// Starts the route maps' node pictures decoding, kept for the rest of the game (seven small
// pictures every route map draws): a map's links read their pixels when a voyage starts.
void prefetch_node_art();

// The map's node widget "MapNode_<id>" at its point; its "HitArea" sails there.
// Marks a node's picture as one the player must see (a node the ship can sail to, an
// extraction beacon other than where the ship stands), or takes the mark away.
void mark_node_must_see(Control* node, bool must_see);
Control* create_map_node(Control* parent, const Dict& route, const Dict& node, Vector2 point,
                         bool reachable, const std::string& current,
                         std::function<void(const std::string&)> sail);

// The inset where a link's drawing begins: the table's visible exit, else computed.
double node_connection_inset(const Dict& route, const Dict& node, Vector2 direction, double gap);
// One link: tiled pieces along the curve (or the straight line), or one plain line.
void draw_map_connection(Control* layer, Vector2 start, Vector2 end, double start_inset,
                         double end_inset, bool tiled, const Curve2D* curve,
                         const std::string& key);

}  // namespace veltmar::xuhai
