/*
 * Runs the route map on screen: a viewport that pans the map content beneath a fixed HUD, the ship
 * marker's idle animations, and the functions that build node widgets and draw links between them.
 * The viewport finds its parts by name ("FixedHUD", "Nodes", "ShipMarker", "Icon", "NameFrame"),
 * so the names given to a node while it is built are what the per-frame code looks up later. After
 * center_on it keeps adjusting the map to the HUD until something else moves the content. Node
 * widgets and link insets take their sizes from the same art functions, so links end where the
 * pictures do.
 */
#include "xuhai/xuhai_map_screen.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/easing.h"
#include "engine/layout.h"
#include "engine/particles.h"
#include "engine/render/texture.h"
#include "engine/scene_tree.h"
#include "ui/congratulations_particle_effect.h"
#include "ui/covered_text.h"
#include "ui/responsive_game_layout.h"
#include "ui/text_styling.h"
#include "ui/window_layout_service.h"
#include "xuhai/xuhai_map_layout_rules.h"
#include "xuhai/xuhai_name_plate_rules.h"
#include "xuhai/xuhai_route_catalog.h"

namespace veltmar::xuhai {

namespace {

constexpr double PI = 3.14159265358979323846;
// A press that began on a node moves this far before the map takes it over.
constexpr float NODE_DRAG_TAKEOVER = 8.0f;

// Each picture used here is named relative to MAP_ART, so callers pass the bare file name.
std::string art(const char* file) {
    return std::string(MAP_ART) + file;
}

Vector2 design(Point p) {
    return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

Point point(Vector2 v) {
    return {v.x, v.y};
}

// Cuts one cell from a sheet of three columns by three rows. A 900 x 600 sheet with column 2, row
// 1 gives the region {600, 200, 300, 200}. When the texture is missing the cell comes back without
// one and with an empty region, which the size functions below answer with a fallback.
ArtCell sheet_cell(const char* file, int column, int row) {
    ArtCell a;
    a.texture = texture_cache().get(art(file));
    if (a.texture && a.texture->width() > 0) {
        float w = a.texture->width() / 3.0f, h = a.texture->height() / 3.0f;
        a.region = {column * w, row * h, w, h};
    }
    return a;
}

// An empty region stands for the whole texture, as the extraction art uses it. The result is zero
// when there is no texture, and callers must check for that before dividing.
Vector2 art_size(const ArtCell& a) {
    if (!a.texture) return {};
    if (a.region.size.x > 0 && a.region.size.y > 0) return a.region.size;
    return a.texture->size();
}

// Declared ahead because alpha_of fills its cache from it.
AlphaPicture alpha_plane(const ArtCell& a);

// A cell's alpha is read once: every link end of a map asks its node's pictures again. The
// key holds the texture, so its address is never reused while the entry stands.
const AlphaPicture& alpha_of(const ArtCell& a) {
    struct Key {
        TextureRef texture;
        float x, y, w, h;
        bool operator<(const Key& o) const {
            return std::tie(texture, x, y, w, h) < std::tie(o.texture, o.x, o.y, o.w, o.h);
        }
    };
    // A std::map leaves its elements in place, so a reference handed out earlier stays valid while
    // later cells are added. Nothing here erases an entry, so the textures in the keys are held as
    // long as the cache is.
    static std::map<Key, AlphaPicture> cache;
    Key key{a.texture, a.region.position.x, a.region.position.y, a.region.size.x, a.region.size.y};
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.emplace(key, alpha_plane(a)).first;
    return it->second;
}

// Copies the alpha channel of a cell, row by row. The result has three states: neither flag set
// when there is no texture, present alone when there is one but its pixels or region are empty,
// and present with readable once the alpha has been filled in.
AlphaPicture alpha_plane(const ArtCell& a) {
    AlphaPicture out;
    if (!a.texture) return out;
    out.present = true;
    const Image& img = a.texture->image();
    Rect2i r{0, 0, img.width, img.height};
    // Fractions are cut off here: the middle cell of a sheet 500 wide starts at 166.67 and becomes
    // 166, with a width of 166.
    if (a.region.size.x > 0)
        r = {static_cast<int>(a.region.position.x), static_cast<int>(a.region.position.y),
             static_cast<int>(a.region.size.x), static_cast<int>(a.region.size.y)};
    if (img.empty() || r.w <= 0 || r.h <= 0) return out;
    out.width = r.w;
    out.height = r.h;
    out.alpha.resize(static_cast<size_t>(r.w) * static_cast<size_t>(r.h));
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) {
            // A region that reaches past the picture repeats the edge pixels instead of reading
            // outside the image.
            int sx = std::clamp(r.x + x, 0, img.width - 1),
                sy = std::clamp(r.y + y, 0, img.height - 1);
            out.alpha[static_cast<size_t>(y) * r.w + x] = img.pixel(sx, sy)[3];
        }
    out.readable = true;
    return out;
}

// The name frame sheet's rows: green .. rainbow.
const std::map<std::string, Rect2>& frame_regions() {
    static const std::map<std::string, Rect2> regions = {
        {"green", {0, 0, 466, 93}},    {"blue", {0, 139, 466, 94}}, {"purple", {0, 280, 466, 94}},
        {"orange", {0, 421, 466, 94}}, {"red", {0, 563, 466, 95}},  {"rainbow", {0, 706, 466, 95}}};
    return regions;
}

}  // namespace

// ---------------------------------------------------------------- the map view

XuhaiMapPan::XuhaiMapPan() {
    set_name("MapViewport");
    mouse_filter = MouseFilter::Stop;
    clip_contents = true;
    cursor_shape = CursorShape::Arrow;
    // Leaving the viewport ends the drag, so a release that happens outside cannot leave the map
    // stuck to the pointer.
    mouse_exited.connect([this] { end_drag(); });
    set_process(true);
}

// Plates are placed against the map's position before this frame's follow step, so after the map
// has moved they settle on the next frame.
void XuhaiMapPan::on_process(double delta) {
    keep_name_plates_clear();
    follow_hud(delta);
}

// Eases the content towards target_, and only while the content still stands where this class last
// put it. placed_ is the record of that place, so code here that moves the map and wants the
// following to go on must update placed_ as well.
void XuhaiMapPan::follow_hud(double delta) {
    Control* c = content_.get();
    if (!following_ || !c) return;
    // Someone else moved the map (the player's drag, the glide after a move): it is theirs.
    if (c->get_position().distance_to(placed_) > 0.5f) {
        // Moving the map back to the old place does not resume the following; only center_on turns
        // it on again.
        following_ = false;
        return;
    }
    // The HUD settles after the map opens (a node's actions slide in): the view follows it
    // once it has changed, so what the player must see stays clear of it.
    std::vector<Rect2> covers = hud_covers();
    // The target is worked out anew only when a rectangle, or their number or order, differs from
    // last time. While a HUD piece slides in this happens frame after frame, and the map glides
    // after it.
    if (covers != followed_hud_) {
        followed_hud_ = std::move(covers);
        target_ = content_position_for_focus(focus_);
    }
    const Vector2 at = c->get_position();
    if (at.distance_to(target_) <= 0.5f) return;
    constexpr double FOLLOW_PER_SECOND = 12.0;
    // The share of the remaining distance covered this frame. At 60 frames a second it is 12 / 60
    // = 0.2, so 100 units to go become 80. A frame of 1/12 second or longer arrives at once, and a
    // negative delta counts as zero.
    const float k = static_cast<float>(std::min(1.0, std::max(0.0, delta) * FOLLOW_PER_SECOND));
    // The last unit is jumped, because a step that covers only a share of the distance would keep
    // creeping towards the target.
    placed_ = at.distance_to(target_) < 1.0f ? target_ : at.lerp(target_, k);
    c->set_position(placed_);
}

// Collects the visible HUD rectangles in global coordinates; each caller converts them to its own
// space. The HUD is looked up as a sibling of this view, and the list is empty when there is none.
std::vector<Rect2> XuhaiMapPan::hud_covers() const {
    std::vector<Rect2> covers;
    auto* hud = dynamic_cast<Control*>(get_parent() ? get_parent()->get_node("FixedHUD") : nullptr);
    if (!hud) return covers;
    // The HUD's pieces as drawn; a group that draws nothing itself gives its members.
    auto add = [&covers](Control* piece) {
        // Null comes in here when a child is not a Control, since the callers pass the cast's
        // result on unchecked.
        if (piece && piece->is_visible_in_tree())
            covers.push_back(
                piece->get_global_transform().xform_rect(Rect2({0, 0}, piece->get_size())));
    };
    for (int i = 0; i < hud->get_child_count(); ++i) {
        auto* piece = dynamic_cast<Control*>(hud->get_child(i));
        if (!piece || !piece->is_visible_in_tree()) continue;
        // A class name of exactly "Control" marks a plain group. Its own rectangle would claim
        // empty space as covered, so its direct children are taken instead; deeper levels are not
        // searched.
        if (std::string_view(piece->class_name()) != "Control") {
            add(piece);
            continue;
        }
        for (int k = 0; k < piece->get_child_count(); ++k)
            add(dynamic_cast<Control*>(piece->get_child(k)));
    }
    return covers;
}

// Gives each name plate a place the HUD and the ship leave free, or hides it when there is none.
// The choice starts from the icon's rectangle and not from the plate's last position, so a plate
// can return once the cover has gone.
void XuhaiMapPan::keep_name_plates_clear() {
    Control* c = content_.get();
    auto* nodes = c ? c->get_node_as<Control>("Nodes") : nullptr;
    if (!nodes) return;
    const std::vector<Rect2> covers = hud_covers();
    if (covers.empty()) return;
    auto* ship = c->get_node_as<Control>("ShipMarker");
    // The anchor's place on the map. It is compared with node positions directly, which holds as
    // long as the ship marker's parent and the Nodes layer share one origin and scale.
    const Vector2 ship_point =
        ship ? ship->get_position() + Vector2(SHIP_ANCHOR_X, SHIP_ANCHOR_Y) : Vector2();
    std::vector<Rect2> local;
    for (int i = 0; i < nodes->get_child_count(); ++i) {
        auto* w = dynamic_cast<Control*>(nodes->get_child(i));
        auto* icon = w ? w->get_node_as<Control>("Icon") : nullptr;
        auto* plate = w ? w->get_node_as<Control>("NameFrame") : nullptr;
        if (!icon || !plate) continue;
        // Covers are global while the plate is positioned inside its node, so each node needs its
        // own conversion. The inverse also takes in the node's scale, which changes while it is
        // pressed.
        const Transform2D to_local = w->get_global_transform().affine_inverse();
        local.clear();
        for (const Rect2& r : covers) local.push_back(to_local.xform_rect(r));
        // The ship rests on the node whose point its anchor marks.
        std::optional<Rect2> hull;
        // A node's corner plus its pivot gives back its map point, because create_map_node sets
        // the corner 65 and 60 before that point and the pivot at (65, 60). Only the node within
        // one unit of the ship's anchor has to avoid the hull.
        if (ship && ship->is_visible() &&
            (w->get_position() + w->pivot_offset).distance_to(ship_point) < 1.0f)
            hull = to_local.xform_rect(
                ship->get_global_transform().xform_rect(Rect2(Vector2(), ship->get_size())));
        std::optional<Rect2> place =
            xuhai::clear_name_plate_place(icon->get_rect(), plate->get_size(),
                                          static_cast<float>(MAP_NODE_LABEL_OVERLAP), local, hull);
        // No free place means hidden. The plate keeps its old position then, and is shown again as
        // soon as a place is found.
        plate->set_visible(place.has_value());
        if (place) plate->set_position(place->position);
    }
}

// Works out where the content must stand to show the focus with the figures clear of the HUD; it
// moves nothing itself. Focus and figures are in the content's space, the HUD rectangles and the
// result in the viewport's.
Vector2 XuhaiMapPan::content_position_for_focus(Vector2 focus) const {
    Control* c = content_.get();
    if (!c) return {};
    // The pictures the player must see, in the content's space: the ship's place and every
    // node marked as one (where the ship can sail, the extraction beacons).
    std::vector<Rect2> figures{Rect2(focus - Vector2(60, 60), {120, 120})};
    if (auto* nodes = c->get_node_as<Control>("Nodes"))
        for (int i = 0; i < nodes->get_child_count(); ++i) {
            auto* w = dynamic_cast<Control*>(nodes->get_child(i));
            auto* icon = w ? w->get_node_as<Control>("Icon") : nullptr;
            // With the name plate at its foot: a plate the HUD would cover moves onto the
            // picture's top, and the island's tip under it goes under the node's buttons.
            if (icon && ui::face_rect(icon)) figures.push_back(w->get_rect());
        }
    // The covers arrive in global coordinates, while get_size() passed below is measured in this
    // view's own space.
    const Transform2D to_view = get_global_transform().affine_inverse();
    std::vector<Rect2> hud;
    for (const Rect2& r : hud_covers()) hud.push_back(to_view.xform_rect(r));
    return design(xuhai::clear_view_position(point(get_size()), point(c->get_size()), point(focus),
                                             figures, hud));
}

// The content is held weakly: this view does not own it, and the other methods do nothing once it
// is gone. Passing null drops the old content, and center_on then returns early.
void XuhaiMapPan::configure(Control* content, Vector2 focus) {
    content_ = content ? content->weak_ref<Control>() : WeakRef<Control>();
    center_on(focus);
}

// Jumps to the focus without easing and starts following the HUD from there.
void XuhaiMapPan::center_on(Vector2 focus) {
    Control* c = content_.get();
    if (!c) return;
    focus_ = focus;
    // The HUD as it stands now is taken as already answered, so follow_hud aims again only after a
    // real change.
    followed_hud_ = hud_covers();
    // placed_ must match the position set on the next line, otherwise follow_hud would take this
    // jump for someone else's move and stop.
    target_ = placed_ = content_position_for_focus(focus);
    c->set_position(placed_);
    following_ = true;
}

// Moves the map by hand, held within the limits of clamp_content_position. Following ends first,
// so the HUD no longer pulls the map away from where the player put it.
void XuhaiMapPan::pan_by(Vector2 motion) {
    Control* c = content_.get();
    if (!c) return;
    following_ = false;
    c->set_position(design(clamp_content_position(point(get_size()), point(c->get_size()),
                                                  point(c->get_position() + motion))));
}

// Clears mouse, touch and child press together, since one gesture can pass from a node to the map.
// A touch_ of -1 means that no finger owns the drag.
void XuhaiMapPan::end_drag() {
    dragging_ = false;
    touch_ = -1;
    pressed_on_child_ = false;
    cursor_shape = CursorShape::Arrow;
}

void XuhaiMapPan::on_enter_tree() {
    Control::on_enter_tree();
    // Entering the tree again must not connect a second time. The flag is set only once a service
    // was found, so an entry without one leaves the next entry free to try.
    if (layout_connected_) return;
    SceneTree* tree = get_tree();
    ui::WindowLayoutService* service = tree ? ui::WindowLayoutService::of(tree) : nullptr;
    if (!service) return;
    layout_connected_ = true;
    auto weak = weak_ref<XuhaiMapPan>();
    service->layout_changed.connect_bound(life_token(), [weak] {
        if (XuhaiMapPan* v = weak.get()) v->apply_window_layout();
    });
    // The first layout is put off until after this call, since it also arranges the HUD beside
    // this view. The view may be gone by then, hence the weak reference.
    call_deferred([weak] {
        if (XuhaiMapPan* v = weak.get()) v->apply_window_layout();
    });
}

// Fits the view and the HUD to the window while keeping the same map point in the middle, as far
// as the HUD and the map's edges allow.
void XuhaiMapPan::apply_window_layout() {
    SceneTree* tree = get_tree();
    ui::WindowLayoutService* service = tree ? ui::WindowLayoutService::of(tree) : nullptr;
    if (!service) return;
    Control* c = content_.get();
    // The map point now in the middle of the view, which has to be read before set_rect changes
    // the size. With a view of 1000 x 800 and the content at (-300, -500) it is (800, 900).
    Vector2 focus = c ? get_size() * 0.5f - c->get_position() : Vector2{};
    Rect2 full = service->full_design_rect();
    set_rect(full);
    if (auto* hud =
            dynamic_cast<Control*>(get_parent() ? get_parent()->get_node("FixedHUD") : nullptr)) {
        // The map fills the whole design area, while the HUD keeps to the safe part of it.
        hud->set_rect(service->safe_design_rect());
        namespace layout = ui::responsive_game_layout;
        auto* title = hud->get_node_as<Control>("TitleFrame");
        auto* abandon = hud->get_node_as<Control>("AbandonExplorationButton");
        auto* time = hud->get_node_as<Control>("TimeFrame");
        auto* bottom = hud->get_node_as<Control>("BottomGroup");
        auto* actions = hud->get_node_as<Control>("SearchActions");
        if (title) layout::pin(title, {0.5f, 0}, {0, 12});
        if (abandon) layout::pin(abandon, {0.5f, 0}, {-292, 25});
        // The time frame goes below the title: a title 60 high gives an offset of 80, and no title
        // leaves 20. The search actions stack above the bottom group in the same way.
        if (time) layout::pin(time, {0.5f, 0}, {0, (title ? title->get_size().y : 0) + 20});
        if (bottom) layout::pin(bottom, {0.5f, 1}, {0, 0});
        if (actions)
            layout::pin(actions, {0.5f, 1}, {0, -((bottom ? bottom->get_size().y : 0) + 15)});
    }
    // A drag under way is dropped because last_ was measured in the old layout. center_on then
    // starts the following again, even if the player had panned before.
    end_drag();
    center_on(focus);
}

// Handles drags that begin on the map itself and returns true for events it has used. Each motion
// pans by the difference from last_, so last_ must be renewed after every step or the same
// distance would be added again.
bool XuhaiMapPan::on_gui_input(const InputEvent& e) {
    if (e.type == InputEventType::MouseButton && e.button == MOUSE_BUTTON_LEFT) {
        dragging_ = e.pressed;
        last_ = e.global_position;
        cursor_shape = dragging_ ? CursorShape::Move : CursorShape::Arrow;
        accept_event();
        return true;
    }
    // Mouse motion is ignored while a finger owns the drag, so the two cannot both move the map.
    if (e.type == InputEventType::MouseMotion && dragging_ && touch_ < 0) {
        pan_by(e.global_position - last_);
        last_ = e.global_position;
        accept_event();
        return true;
    }
    if (e.type == InputEventType::Touch) {
        // The first finger down owns the drag until it is lifted. Further fingers neither start
        // nor end anything, though their events are still accepted.
        if (e.pressed && touch_ < 0) {
            touch_ = e.finger;
            dragging_ = true;
            last_ = e.global_position;
        } else if (!e.pressed && e.finger == touch_) {
            end_drag();
        }
        accept_event();
        return true;
    }
    if (e.type == InputEventType::TouchDrag && e.finger == touch_) {
        pan_by(e.global_position - last_);
        last_ = e.global_position;
        accept_event();
        return true;
    }
    return false;
}

// Watches a press that began on a node. The press itself is passed on, so a tap still works; once
// the pointer is more than NODE_DRAG_TAKEOVER away, returning true claims the motion for the map,
// and on_gui_input carries the drag on.
bool XuhaiMapPan::intercept_pointer(const InputEvent& e) {
    if (e.is_press()) {
        pressed_on_child_ = true;
        child_press_ = e.global_position;
        return false;
    }
    if (e.is_motion() && pressed_on_child_ &&
        e.global_position.distance_to(child_press_) > NODE_DRAG_TAKEOVER) {
        pressed_on_child_ = false;
        dragging_ = true;
        // Tells on_gui_input which branch continues the drag: a finger's number for touch, -1 for
        // the mouse.
        touch_ = e.type == InputEventType::TouchDrag ? e.finger : -1;
        // Pans by the whole way since the press, so the distance held back before the takeover is
        // made up and the map stays under the pointer.
        pan_by(e.global_position - child_press_);
        last_ = e.global_position;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- the ship marker

XuhaiShipMarkerIdle::XuhaiShipMarkerIdle() {
    set_name("FloatVisual");
    mouse_filter = MouseFilter::Ignore;
}

// The bob starts afresh on each entry, and the pose is applied at once so that no frame shows the
// old one.
void XuhaiShipMarkerIdle::on_enter_tree() {
    Control::on_enter_tree();
    reset_bob(bob_, settings);
    apply_pose();
    set_process(enabled_);
}

// Switching in either direction returns the marker to its starting pose, so a stopped marker does
// not stay halfway through a bob.
void XuhaiShipMarkerIdle::set_idle_enabled(bool enabled) {
    enabled_ = enabled;
    reset_bob(bob_, settings);
    set_scale({1, 1});
    apply_pose();
    set_process(enabled);
}

void XuhaiShipMarkerIdle::advance(double delta) {
    if (!enabled_) return;
    step_bob(bob_, settings, delta);
    apply_pose();
}

// Overwrites the whole position on each step, so the marker has to be moved through its parent and
// not here. The glow is optional.
void XuhaiShipMarkerIdle::apply_pose() {
    set_position({0, static_cast<float>(bob_.shown)});
    if (auto* glow = get_node_as<Control>("Glow"))
        glow->modulate.a = static_cast<float>(bob_.glow_alpha);
}

XuhaiShipMarkerRingParticles::XuhaiShipMarkerRingParticles() {
    set_name("RingParticles");
    mouse_filter = MouseFilter::Ignore;
}

void XuhaiShipMarkerRingParticles::on_enter_tree() {
    Control::on_enter_tree();
    configure();
}

// Builds the ring from the congratulations effect: takes its "SolidUp" emitter, copies it until
// there is one per batch, and gives each its own points and timing. The flag is set before
// anything is created, so a failed attempt is not repeated, and advance then has no batches to
// run.
void XuhaiShipMarkerRingParticles::configure() {
    if (configured_) return;
    configured_ = true;
    std::unique_ptr<ui::CongratulationsParticleEffect> made =
        ui::CongratulationsParticleEffect::create();
    if (!made) return;
    made->set_name("SettlementShipRingTemplate");
    made->set_position({0, 0});
    ui::CongratulationsParticleEffect* tpl = add_child(std::move(made));
    tpl->set_process(false);  // no breathing: the ring keeps the look only
    tpl->set_scale({1, 1});
    tpl->modulate = Color(1, 1, 1, 1);
    // Silences and hides the template's emitters; only those used as ring batches are shown again
    // below. Emission is switched off after the restart too, whatever state that leaves.
    for (int i = 0; i < tpl->get_child_count(); ++i)
        if (auto* e = dynamic_cast<CpuParticles*>(tpl->get_child(i))) {
            e->set_emitting(false);
            e->system.restart();
            e->set_emitting(false);
            e->hide();
        }
    CpuParticles* solid = tpl->emitter("SolidUp");
    if (!solid) return;
    std::vector<CpuParticles*> emitters = {solid};
    // The copies are taken before the loop below changes any parameters, so each batch starts from
    // the same template.
    for (int b = 1; b < RING_BATCH_COUNT; ++b) {
        std::unique_ptr<Node> copy = solid->duplicate();
        copy->set_name("RingBatch" + std::to_string(b + 1));
        // The raw pointer has to be taken before the next line gives the copy away; from then on
        // the template owns it.
        auto* raw = dynamic_cast<CpuParticles*>(copy.get());
        tpl->add_child_node(std::move(copy));
        emitters.push_back(raw);
    }
    for (int b = 0; b < RING_BATCH_COUNT; ++b) {
        CpuParticles* e = emitters[static_cast<size_t>(b)];
        if (!e) continue;
        e->show();
        e->set_position({0, 0});
        e->set_rotation(0);
        ParticleParams p = e->system.params();
        p.amount = RING_PARTICLE_AMOUNT / RING_BATCH_COUNT;
        // Each batch lives 0.025 longer than the one before, so bursts do not fade in step.
        p.lifetime = RING_BURST_LIFETIME + 0.025 * b;
        p.one_shot = true;
        p.explosiveness = b % 2 == 0 ? 0.3f : 0.38f;
        // The randomness spreads the sparks' births over the burst; each lives its batch's
        // whole lifetime.
        p.randomness = 0.62f + 0.05f * b;
        p.lifetime_randomness = 0.0f;
        // A fixed seed per batch (31, 32, and so on) repeats the same pattern each run, while the
        // batches still differ from one another.
        p.seed = static_cast<uint32_t>(31 + b);
        p.shape = EmissionShape::Points;
        p.emission_points.clear();
        p.emission_normals.clear();
        // Points and normals are matched by index, so they must be added in pairs. The normal is
        // the unit vector of the point's direction in radians: 0 gives (1, 0).
        for (const RingPoint& rp : ring_batch_points(b)) {
            p.emission_points.push_back({static_cast<float>(rp.x), static_cast<float>(rp.y)});
            p.emission_normals.push_back({static_cast<float>(std::cos(rp.direction)),
                                          static_cast<float>(std::sin(rp.direction))});
        }
        p.direction = {1, 0};
        p.spread_degrees = 7;
        p.gravity = {0, 0};
        p.velocity_min = 72;
        p.velocity_max = 128;
        p.radial_accel_min = 28;
        p.radial_accel_max = 68;
        p.tangential_accel_min = -9;
        p.tangential_accel_max = 9;
        p.damping_min = 8;
        p.damping_max = 16;
        p.angular_velocity_min = -150;
        p.angular_velocity_max = 150;
        p.scale_min = 0.08f;
        p.scale_max = 0.22f;
        // A spark swells twice, to 1.12 at 18% of its life and to 1.28 at 62%, and shrinks almost
        // to nothing at the end.
        p.scale_curve = Curve::linear({{0, 0.32f},
                                       {0.18f, 1.12f},
                                       {0.38f, 0.72f},
                                       {0.62f, 1.28f},
                                       {0.82f, 0.58f},
                                       {1, 0.08f}});
        // Alpha begins and ends at 0 so that sparks do not pop in or out. In between it peaks
        // three times, at 0.12, 0.46 and 0.82, which gives the twinkle.
        p.color_ramp =
            Gradient{{0.0f, Color(1, 0.83f, 0.28f, 0)},      {0.12f, Color(1, 0.94f, 0.62f, 1)},
                     {0.28f, Color(1, 0.78f, 0.22f, 0.42f)}, {0.46f, Color(1, 1, 0.88f, 0.92f)},
                     {0.64f, Color(1, 0.76f, 0.18f, 0.34f)}, {0.82f, Color(1, 0.93f, 0.58f, 0.64f)},
                     {1.0f, Color(1, 0.78f, 0.2f, 0)}};
        // Sparks stay in the emitter's own space, so the ring travels along with the ship.
        p.local_coords = true;
        e->system.set_params(p);
        e->set_emitting(false);
        batches_.push_back(e->weak_ref<CpuParticles>());
    }
    // The first batch bursts at once, and the fresh schedule decides when the others follow.
    emit(0);
    schedule_ = RingSchedule{};
    set_process(true);
}

// Starts one batch's burst. A number outside the list is ignored, as is an emitter that no longer
// exists.
void XuhaiShipMarkerRingParticles::emit(int batch) {
    if (batch < 0 || batch >= static_cast<int>(batches_.size())) return;
    // The last burst of this batch is still in flight: its sparks live out their lives.
    if (CpuParticles* e = batches_[static_cast<size_t>(batch)].get()) {
        e->system.restart_emission();
        e->set_emitting(true);
    }
}

void XuhaiShipMarkerRingParticles::advance(double delta) {
    if (batches_.empty()) return;
    // A negative result means that no batch is due on this step.
    int b = schedule_.step(delta);
    if (b >= 0) emit(b);
}

XuhaiShipMarkerRotationGlow::XuhaiShipMarkerRotationGlow() {
    set_name("RotationGlow");
    mouse_filter = MouseFilter::Ignore;
}

void XuhaiShipMarkerRotationGlow::on_enter_tree() {
    TextureRect::on_enter_tree();
    set_pivot_offset(get_size() * 0.5f);
    set_process(true);
}

void XuhaiShipMarkerRotationGlow::advance(double delta) {
    step_rotation_glow(state_, settings, delta);
    // The pivot is set again on each step because the size may have changed since entering the
    // tree; an outdated pivot would make the glow swing around a point off its middle.
    set_pivot_offset(get_size() * 0.5f);
    set_rotation(static_cast<float>(state_.rotation));
}

// Ties the type names used in layouts to their classes, so it has to run before a layout naming
// them is built. Later calls do nothing.
void register_map_layout_types() {
    static bool done = false;
    if (done) return;
    done = true;
    register_layout_type("XuhaiMapPan", [] { return std::make_unique<XuhaiMapPan>(); });
    register_layout_type("XuhaiShipMarkerIdle",
                         [] { return std::make_unique<XuhaiShipMarkerIdle>(); });
    register_layout_type("XuhaiShipMarkerRingParticles",
                         [] { return std::make_unique<XuhaiShipMarkerRingParticles>(); });
    register_layout_type("XuhaiShipMarkerRotationGlow",
                         [] { return std::make_unique<XuhaiShipMarkerRotationGlow>(); });
}

// ---------------------------------------------------------------- node art

ArtCell node_icon_art(const Dict& route, const Dict& node) {
    std::string id = node.get_string("id");
    int route_at = route_index(route);
    // Column on the special sheets, or -1 for an ordinary node. The id must not be empty, or a
    // node without an id would match a route field that is empty too. An id named in several
    // fields takes the first match.
    int special = -1;
    if (!id.empty() && id == route.get_string("small_boss_node"))
        special = 0;
    else if (!id.empty() && id == route.get_string("large_boss_node"))
        special = 1;
    else if (!id.empty() && id == route.get_string("locked_node"))
        special = 2;
    // Special nodes have one row per route and three routes to a sheet: route index 4 uses the
    // second sheet, row 1.
    if (special >= 0)
        return sheet_cell(route_at < 3 ? "节点图标3.png" : "节点图标4.png", special, route_at % 3);
    // Ordinary nodes have one row per quality, split the same way, and the variant picks the
    // column. It must be 0 to 2 to stay on the sheet.
    int q = quality_index(node_visual_quality(node));
    return sheet_cell(q < 3 ? "节点图标1.png" : "节点图标2.png", node_variant_index(node), q % 3);
}

ArtCell node_name_frame_art(const std::string& quality) {
    ArtCell a;
    a.texture = texture_cache().get(art("秘境节点名称框.png"));
    // A quality without a row of its own gets the green frame, so the region is never left empty.
    auto it = frame_regions().find(quality);
    a.region = it != frame_regions().end() ? it->second : frame_regions().at("green");
    return a;
}

ArtCell extract_icon_art() {
    return {texture_cache().get(art("撤离航标.png")), {}};
}

ArtCell extract_frame_art() {
    return {texture_cache().get(art("撤离航标框.png")), {}};
}

// Scales the picture so that its longer side equals largest, up or down: 200 x 100 with a limit of
// 120 gives 120 x 60. Missing art gets a full square, which keeps the node's layout and its tap
// area usable.
Vector2 fit_texture_size(const ArtCell& a, float largest) {
    Vector2 s = art_size(a);
    if (s.x <= 0 || s.y <= 0) return {largest, largest};
    float k = largest / std::max(s.x, s.y);
    return {s.x * k, s.y * k};
}

// Fixes the width and lets the height follow: a 466 x 93 frame at width 130 is about 25.9 high.
// Without art it is a square of that width.
Vector2 scale_texture_to_width(const ArtCell& a, float width) {
    Vector2 s = art_size(a);
    if (s.x <= 0 || s.y <= 0) return {width, width};
    return {width, width * s.y / s.x};
}

void prefetch_node_art() {
    // Holding the references keeps these textures loaded for the rest of the process. If none
    // could be loaded the list stays empty, and the next call tries again.
    static std::vector<TextureRef> held;
    if (!held.empty()) return;
    for (const char* file : {"节点图标1.png", "节点图标2.png", "节点图标3.png", "节点图标4.png",
                             "秘境节点名称框.png", "撤离航标.png", "撤离航标框.png"})
        if (TextureRef t = texture_cache().get(art(file))) held.push_back(std::move(t));
}

// Gathers the alpha and drawn sizes of a node's two pictures, from which its link ends are
// measured. It has to choose and scale them as create_map_node does, or links would stop at an
// edge that is not the one drawn.
NodeArt node_art(const Dict& route, const Dict& node) {
    bool extract = node.get_string("t") == "extract";
    ArtCell icon = extract ? extract_icon_art() : node_icon_art(route, node);
    ArtCell frame = extract ? extract_frame_art() : node_name_frame_art(node_visual_quality(node));
    NodeArt out;
    out.icon = alpha_of(icon);
    Vector2 is = fit_texture_size(icon, static_cast<float>(MAP_NODE_ICON_MAX_EXTENT));
    out.icon_width = is.x;
    out.icon_height = is.y;
    out.frame = alpha_of(frame);
    Vector2 fs = scale_texture_to_width(frame, static_cast<float>(MAP_NODE_LABEL_WIDTH));
    out.frame_width = fs.x;
    out.frame_height = fs.y;
    return out;
}

// content_position_for_focus reads this mark only when it works out a place, so a changed mark
// affects the map at the next HUD change or center_on and not at once.
void mark_node_must_see(Control* node, bool must_see) {
    auto* icon = node ? node->get_node_as<Control>("Icon") : nullptr;
    if (!icon) return;
    // The picture of a node the ship can sail to, and of an extraction beacon, is what the
    // player looks for: nothing but its own name plate (laid on its foot) may hide it.
    if (must_see)
        ui::mark_figure(icon, node);
    else
        ui::mark_face(icon, Rect2());
}

Control* create_map_node(Control* parent, const Dict& route, const Dict& node, Vector2 at,
                         bool reachable, const std::string& current,
                         std::function<void(const std::string&)> sail) {
    // The point "at" is the middle of the icon, not the widget's corner. The parent owns the
    // widget, and the returned pointer is only a view of it.
    std::string id = node.get_string("id");
    bool extract = node.get_string("t") == "extract";
    ArtCell icon = extract ? extract_icon_art() : node_icon_art(route, node);
    ArtCell frame = extract ? extract_frame_art() : node_name_frame_art(node_visual_quality(node));
    std::string name = extract ? EXTRACT_NAME : node_name(node);
    Vector2 is = fit_texture_size(icon, 120);
    Vector2 fs = scale_texture_to_width(frame, 130);
    // The plate starts a little above the icon's foot, by the overlap, so a flatter icon draws it
    // up. The widget below is made tall enough to contain it.
    float frame_top = 60 + is.y / 2 - static_cast<float>(MAP_NODE_LABEL_OVERLAP);
    auto widget = std::make_unique<Control>();
    widget->set_name("MapNode_" + id);
    widget->mouse_filter = MouseFilter::Pass;
    widget->set_rect({at.x - 65, at.y - 60, 130, std::max(120.0f, frame_top + fs.y)});
    // The pivot lies on the node's map point, so the press effect shrinks around the icon's
    // middle, and keep_name_plates_clear can recover the point from it.
    widget->set_pivot_offset({65, 60});
    widget->set_meta("node_id", id);
    Control* w = parent->add_child(std::move(widget));

    auto pic = std::make_unique<TextureRect>();
    pic->set_name("Icon");
    pic->mouse_filter = MouseFilter::Ignore;
    pic->ignore_texture_size = true;
    pic->stretch_mode = StretchMode::Scale;
    pic->texture = icon.texture;
    pic->region = icon.region;
    pic->set_rect({65 - is.x / 2, 60 - is.y / 2, is.x, is.y});
    w->add_child(std::move(pic));
    // Has to come after the icon is added, since the mark is set on the child of that name. The
    // current node is left out because the ship's place already has its own square around the
    // focus.
    mark_node_must_see(w, (extract || reachable) && id != current);

    auto plate = std::make_unique<TextureRect>();
    plate->set_name("NameFrame");
    plate->mouse_filter = MouseFilter::Ignore;
    plate->ignore_texture_size = true;
    plate->stretch_mode = StretchMode::Scale;
    plate->texture = frame.texture;
    plate->region = frame.region;
    plate->set_rect({0, frame_top, fs.x, fs.y});
    plate->set_z_index(3);
    TextureRect* p = w->add_child(std::move(plate));
    auto label = std::make_unique<Label>(name);
    label->set_name("NameLabel");
    // Leaves 6 on either side, so a plate 130 wide gives the name 118 before it is cut with an
    // ellipsis.
    label->set_rect({6, 0, fs.x - 12, fs.y});
    label->horizontal_alignment = HAlign::Center;
    label->vertical_alignment = VAlign::Center;
    label->set_ellipsis(true);
    if (extract)
        ui::style_scene_label(label.get(), 20, Color::from_html("#24170a"),
                              Color::from_html("#fff4d6"), 3);
    else
        ui::style_scene_label(label.get(), 20, Color(1, 1, 1, 1), Color::from_html("#17242a"), 4);
    p->add_child(std::move(label));

    auto hit = std::make_unique<Button>();
    hit->set_name("HitArea");
    hit->flat = true;
    hit->focus_mode = FocusMode::None;
    hit->mouse_filter = MouseFilter::Pass;
    hit->cursor_shape = CursorShape::PointingHand;
    // The tap area covers the icon alone, and its z index puts it above the plate that overlaps
    // the icon's foot.
    hit->set_rect({65 - is.x / 2, 60 - is.y / 2, is.x, is.y});
    hit->set_z_index(4);
    hit->set_meta("skip_wuxia_impact", true);
    // A node out of reach still takes the tap, to say why the ship stays.
    hit->set_disabled(id == current);
    Button* h = w->add_child(std::move(hit));
    // The handlers hold the widget weakly, so they do not keep it alive and do nothing if it has
    // gone.
    auto ww = w->weak_ref<Control>();
    h->button_down.connect([ww] {
        if (Control* c = ww.get()) {
            c->set_scale({0.94f, 0.94f});
            c->modulate = Color::from_html("#d8cbb8");
        }
    });
    h->button_up.connect([ww] {
        if (Control* c = ww.get()) {
            c->set_scale({1, 1});
            c->modulate = Color(1, 1, 1, 1);
        }
    });
    // The id and the callback are copied into the handler, because the arguments are gone by the
    // time of a tap. An empty callback is skipped.
    h->pressed.connect([sail, id] {
        if (sail) sail(id);
    });
    return w;
}

// ---------------------------------------------------------------- links

double node_connection_inset(const Dict& route, const Dict& node, Vector2 direction, double gap) {
    std::string key = connection_metric_key(route.get_string("id"), node.get_string("id"),
                                            {direction.x, direction.y});
    // A stored inset does not include the gap, so it is added here; the measured path hands the
    // gap to the calculation instead. Measuring reads the node's pictures, so it is done only when
    // no stored value exists.
    if (const Value* v = connection_metrics().find(key)) return v->as_float() + gap;
    return calculate_node_connection_inset(node_art(route, node), {direction.x, direction.y}, gap);
}

namespace {

// Lays one piece by its middle. The pivot is in the middle too, so turning it by the angle, in
// radians, leaves the centre where it was.
void add_connection_piece(Control* layer, Vector2 centre, double angle, double width,
                          const std::string& name) {
    auto piece = std::make_unique<TextureRect>();
    piece->set_name(name);
    piece->mouse_filter = MouseFilter::Ignore;
    piece->ignore_texture_size = true;
    piece->stretch_mode = StretchMode::Scale;
    piece->set_texture_path(art("节点连接.png"));
    float w = static_cast<float>(width), h = static_cast<float>(MAP_CONNECTION_PIECE_HEIGHT);
    piece->set_rect({centre.x - w / 2, centre.y - h / 2, w, h});
    piece->set_pivot_offset({w / 2, h / 2});
    piece->set_rotation(static_cast<float>(angle));
    layer->add_child(std::move(piece));
}

// Makes a name prefix from the link's key: "a>b" becomes "ConnectionPiece_a_b_", and the piece's
// index is added by the caller.
std::string piece_base(const std::string& key) {
    std::string s = key;
    std::replace(s.begin(), s.end(), '>', '_');
    return "ConnectionPiece_" + s + "_";
}

}  // namespace

// Draws a link in one of three ways: pieces along a curve, pieces along a straight line, or one
// stretched picture. The insets keep it clear of the nodes at both ends. A curve is used only when
// tiled is set, and start and end then play no part.
void draw_map_connection(Control* layer, Vector2 start, Vector2 end, double start_inset,
                         double end_inset, bool tiled, const Curve2D* curve,
                         const std::string& key) {
    if (!layer) return;
    if (tiled && curve) {
        double length = curve->length();
        double usable = length - start_inset - end_inset;
        // A curve with less room than one piece draws nothing, so the code below works with a
        // length that holds at least one.
        if (usable < MAP_CONNECTION_PIECE_WIDTH) return;
        PieceLayout l = adaptive_connection_piece_layout(usable);
        std::vector<Vec> centres;
        std::vector<double> distances;
        for (int i = 0; i < l.count; ++i) {
            // Distance along the curve to the middle of a piece. With an inset of 40, a step of 20
            // and a width of 24, the first two lie at 52 and 72.
            double d = start_inset + i * l.step + l.width / 2;
            Vector2 c = curve->sample_by_distance(d);
            centres.push_back({c.x, c.y});
            distances.push_back(d);
        }
        // The curve's direction at the first piece is handed over along with the centres, since
        // that piece has none before it to take a direction from.
        Vector2 t = curve->tangent_at(distances.front(), MAP_CURVE_TANGENT_SAMPLE);
        std::vector<double> angles = connection_piece_angles(centres, {t.x, t.y});
        for (int i = 0; i < l.count; ++i)
            add_connection_piece(
                layer, {static_cast<float>(centres[i].x), static_cast<float>(centres[i].y)},
                angles[i], l.width, piece_base(key) + std::to_string(i));
        return;
    }
    Vector2 delta = end - start;
    float span = delta.length();
    // Two nodes on the same point have no direction, and the division below would fail to give
    // one.
    if (span <= 0) return;
    Vector2 u = delta / span;
    Vector2 a = start + u * static_cast<float>(start_inset);
    Vector2 b = end - u * static_cast<float>(end_inset);
    float drawn = (b - a).length();
    // The length alone cannot show that the insets have crossed. With a span of 100 and insets of
    // 60 each, a lies at 60 and b at 40: the length is still 20, but the product with u is -20, so
    // nothing is drawn.
    if (drawn <= 2 || (b - a).x * u.x + (b - a).y * u.y <= 0) return;
    double angle = std::atan2(u.y, u.x);
    if (tiled) {
        PieceLayout l = adaptive_connection_piece_layout(drawn);
        for (int i = 0; i < l.count; ++i)
            add_connection_piece(layer, a + u * static_cast<float>(i * l.step + l.width / 2), angle,
                                 l.width, piece_base(key) + std::to_string(i));
        return;
    }
    auto line = std::make_unique<TextureRect>();
    line->set_name("ConnectionLine");
    line->mouse_filter = MouseFilter::Ignore;
    line->ignore_texture_size = true;
    line->stretch_mode = StretchMode::Scale;
    line->set_texture_path(art("节点连接.png"));
    float th = static_cast<float>(MAP_LINE_THICKNESS);
    line->set_rect({a.x, a.y - th / 2, drawn, th});
    // The pivot is at the middle of the left edge, which lies on a, so the rotation swings the far
    // end onto b.
    line->set_pivot_offset({0, th / 2});
    line->set_rotation(static_cast<float>(angle));
    layer->add_child(std::move(line));
}

}  // namespace veltmar::xuhai
