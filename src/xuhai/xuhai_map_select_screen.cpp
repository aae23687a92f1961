/*
 * Builds the page where a route is chosen and turns taps into signals. The constructor takes its
 * parts from the authored layout, and entering the tree connects them. A route's polygon and its
 * button both end in request(), which judges by the unlock table and attempt count that
 * configure() last stored, so configure() has to run before taps can be answered properly and
 * again when either changes. Positions are pixels of a 750 x 1334 design area, within which
 * apply_safe_layout() moves the title, attempts frame and back button.
 */
#include "xuhai/xuhai_map_select_screen.h"

#include <algorithm>
#include <cstdio>

#include "engine/layout.h"
#include "engine/scene_tree.h"
#include "ui/window_layout_service.h"
#include "xuhai/xuhai_map_screen.h"

namespace veltmar::xuhai {

namespace {

constexpr const char* MAP_SELECT_ART = "美术素材/UI控件/挑战/秘境选择/";
const Color PRESS_TINT{0.9f, 0.9f, 0.9f, 1.0f};

std::string face(bool unlocked) {
    return std::string(MAP_SELECT_ART) + (unlocked ? "竖版按钮.png" : "竖版按钮锁.png");
}

}  // namespace

// The button name must match a node of the layout, and the id is the key into the unlock table.
// The corners were set against the artwork, so a change to the picture or the design size needs
// new ones.
const std::vector<RouteHit>& route_hits() {
    static const std::vector<RouteHit> hits = {
        {"qingming",
         "QinglanButton",
         {{170, 994}, {224, 945}, {290, 976}, {370, 1070}, {365, 1180}, {250, 1180}, {156, 1110}}},
        {"suiyun",
         "JiuweiButton",
         {{482, 916},
          {524, 880},
          {564, 909},
          {582, 957},
          {615, 986},
          {596, 1027},
          {485, 1040},
          {433, 1010},
          {450, 956}}},
        {"xuanguan",
         "TaixuanButton",
         {{137, 702},
          {183, 669},
          {255, 700},
          {305, 675},
          {325, 796},
          {371, 854},
          {168, 862},
          {122, 802}}},
        {"yunxing",
         "YunxingButton",
         {{388, 642},
          {477, 624},
          {500, 681},
          {559, 659},
          {645, 637},
          {647, 734},
          {568, 790},
          {425, 766}}},
        {"jiehuo",
         "JiehuoButton",
         {{190, 475},
          {218, 445},
          {249, 451},
          {279, 493},
          {296, 540},
          {290, 565},
          {216, 585},
          {110, 557},
          {113, 522},
          {156, 507}}},
        {"guixu",
         "GuixuLockedButton",
         {{423, 229},
          {481, 191},
          {537, 193},
          {596, 229},
          {599, 347},
          {557, 406},
          {425, 398},
          {395, 349}}},
    };
    return hits;
}

// Counts the edges crossed by a ray going right from the point; an odd count means inside. For
// (500, 300) in the last polygon above, the right side crosses at about x = 598 and counts, the
// left at about 406 and does not, so the point is inside. An empty polygon contains nothing.
bool polygon_contains(const std::vector<std::pair<float, float>>& poly, float x, float y) {
    bool inside = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        auto [xi, yi] = poly[i];
        auto [xj, yj] = poly[j];
        // The first test passes only when the edge's ends lie on different sides of y, so yj - yi
        // cannot be zero in the division.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

// The polygon is in design pixels while the point is local; the two agree because wire() puts each
// region at the origin at full design size.
bool RouteHitRegion::has_point_override(Vector2 local, bool& hit) const {
    hit = polygon_contains(polygon, local.x, local.y);
    return true;
}

bool RouteHitRegion::on_gui_input(const InputEvent& e) {
    if (!e.is_press()) return false;
    accept_event();
    requested.emit(route_id);
    return true;
}

XuhaiMapSelectScreen::XuhaiMapSelectScreen() {
    set_name(MAP_SELECT_NAME);
    set_rect({0, 0, 750, 1334});
    mouse_filter = MouseFilter::Stop;
    prefetch_node_art();
    build();
}

void XuhaiMapSelectScreen::build() {
    if (LayoutRef made = load_layout(MAP_SELECT_SCENE)) {
        LayoutResult result = made->instance();
        if (result.ok && result.root) {
            std::vector<Node*> parts;
            // Gathered into a separate list first, since reparenting takes children out of the
            // list being walked.
            for (const auto& child : result.root->children()) parts.push_back(child.get());
            for (Node* part : parts) part->reparent(this);
        }
    }
    // Only the backdrop is made here, so later lookups of buttons and labels may find null and are
    // checked; the polygon regions still let routes be tapped.
    if (!get_node("Background")) {
        std::fprintf(stderr, "xuhai: %s unavailable; the route select is built in code\n",
                     MAP_SELECT_SCENE);
        auto bg = std::make_unique<TextureRect>();
        bg->set_name("Background");
        bg->set_rect({0, 0, 750, 1334});
        bg->ignore_texture_size = true;
        bg->stretch_mode = StretchMode::KeepAspectCovered;
        bg->mouse_filter = MouseFilter::Ignore;
        bg->set_texture_path(std::string(MAP_SELECT_ART) + "秘境选择底图.jpg");
        add_child(std::move(bg));
        move_child(get_node("Background"), 0);
    }
    for (const RouteHit& h : route_hits())
        if (auto* b = get_node_as<TextureButton>(h.button)) {
            b->focus_mode = FocusMode::None;
            b->set_meta("skip_wuxia_impact", true);
            b->set_meta("route_id", h.route_id);
        }
    if (auto* back = get_node_as<BaseButton>("BackButton")) {
        back->focus_mode = FocusMode::None;
        back->set_meta("skip_wuxia_impact", true);
    }
}

void XuhaiMapSelectScreen::on_enter_tree() {
    Control::on_enter_tree();
    wire();
}

void XuhaiMapSelectScreen::wire() {
    // The tree can be entered more than once; a second pass would add the regions again and make
    // each tap signal twice.
    if (wired_) return;
    wired_ = true;
    auto weak = weak_ref<XuhaiMapSelectScreen>();
    // The regions below every authored part but the first (the art).
    int at = 1;
    for (const RouteHit& h : route_hits()) {
        auto region = std::make_unique<RouteHitRegion>();
        region->set_name(std::string("MapHit_") + h.route_id);
        region->set_rect({0, 0, 750, 1334});
        region->route_id = h.route_id;
        region->polygon = h.polygon;
        region->mouse_filter = MouseFilter::Stop;
        region->cursor_shape = CursorShape::PointingHand;
        RouteHitRegion* r = add_child(std::move(region));
        // Index 0 stays with the background; the regions take 1, 2 and so on, in table order.
        move_child(r, std::min(at++, get_child_count() - 1));
        r->requested.connect_bound(life_token(), [weak](const std::string& id) {
            if (XuhaiMapSelectScreen* s = weak.get()) s->request(id);
        });
    }
    // The button handlers hold a weak reference to the button, not this lambda's captures, which
    // serve only during wire().
    auto press_tint = [this](BaseButton* b) {
        auto bw = b->weak_ref<BaseButton>();
        b->button_down.connect_bound(life_token(), [bw] {
            if (BaseButton* x = bw.get()) x->modulate = PRESS_TINT;
        });
        b->button_up.connect_bound(life_token(), [bw] {
            if (BaseButton* x = bw.get()) x->modulate = Color(1, 1, 1, 1);
        });
    };
    for (const RouteHit& h : route_hits())
        if (auto* b = get_node_as<BaseButton>(h.button)) {
            press_tint(b);
            std::string id = h.route_id;
            b->pressed.connect_bound(life_token(), [weak, id] {
                if (XuhaiMapSelectScreen* s = weak.get()) s->request(id);
            });
        }
    if (auto* back = get_node_as<BaseButton>("BackButton")) {
        press_tint(back);
        back->pressed.connect_bound(life_token(), [weak] {
            if (XuhaiMapSelectScreen* s = weak.get()) s->back_requested.emit();
        });
    }
    SceneTree* tree = get_tree();
    if (ui::WindowLayoutService* service = tree ? ui::WindowLayoutService::of(tree) : nullptr) {
        service->layout_changed.connect_bound(life_token(), [weak] {
            if (XuhaiMapSelectScreen* s = weak.get()) s->apply_safe_layout();
        });
        // Places the parts for the first time; the signal above covers later changes.
        call_deferred([weak] {
            if (XuhaiMapSelectScreen* s = weak.get()) s->apply_safe_layout();
        });
    }
}

void XuhaiMapSelectScreen::configure(const Dict& unlocks, int64_t attempts, int64_t cap) {
    // A deep copy, so later edits to the caller's table have no effect until configure() is called
    // again.
    unlocks_ = unlocks.duplicate(true);
    attempts_ = std::max<int64_t>(0, attempts);
    if (auto* label = get_node_as<Label>("AttemptsFrame/Label")) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "可远征次数:%lld/%lld", static_cast<long long>(attempts_),
                      static_cast<long long>(cap));
        label->set_text(buf);
    }
    for (const RouteHit& h : route_hits()) {
        auto* b = get_node_as<TextureButton>(h.button);
        if (!b) continue;
        bool open = unlocks_.get_bool(h.route_id);
        // All three slots get the same picture, so a press shows through the tint from wire().
        b->set_texture_paths(face(open), face(open), face(open));
        b->set_meta("route_unlocked", open);
        if (auto* label = b->get_node_as<Control>("Label")) {
            // A sealed banner's lock hangs from the rod: its name sits a little lower.
            label->set_offset(SIDE_TOP, open ? 23.0f : 33.0f);
            // Against an open banner the top edge drops 10 and the bottom 6, which puts the name's
            // middle 8 pixels lower.
            label->set_offset(SIDE_BOTTOM, open ? -23.0f : -17.0f);
        }
    }
}

// The lock is tested before the attempts, so a sealed route reports itself locked even when none
// are left. A route absent from the table is locked, except "qingming"; before configure() that
// one passes the lock and stops at the zero attempts. Nothing is spent here.
void XuhaiMapSelectScreen::request(const std::string& route_id) {
    bool unlocked = unlocks_.has(route_id) ? unlocks_.get_bool(route_id) : route_id == "qingming";
    if (!unlocked) {
        locked_route_requested.emit(route_id);
        return;
    }
    if (attempts_ <= 0) {
        unavailable_attempts_requested.emit();
        return;
    }
    route_requested.emit(route_id);
}

// Stacks upward from the safe bottom: with a safe area from y = 44 to 1290, a back button 100 high
// goes to 1178 and a frame 60 high to 1110. Without a back button the frame rests on the bottom
// margin instead. Without a title nothing moves.
void XuhaiMapSelectScreen::apply_safe_layout() {
    SceneTree* tree = get_tree();
    ui::WindowLayoutService* service = tree ? ui::WindowLayoutService::of(tree) : nullptr;
    auto* title = get_node_as<Control>("Title");
    if (!service || !title) return;
    Rect2 safe = service->safe_design_rect();
    Vector2 ts = title->get_size();
    title->set_position({safe.position.x + (safe.size.x - ts.x) / 2, safe.position.y + 12});
    auto* back = get_node_as<Control>("BackButton");
    float back_top = safe.position.y + safe.size.y - 12;
    if (back) {
        Vector2 bs = back->get_size();
        back_top = safe.position.y + safe.size.y - 12 - bs.y;
        back->set_position({safe.position.x + (safe.size.x - bs.x) / 2, back_top});
    }
    if (auto* frame = get_node_as<Control>("AttemptsFrame")) {
        Vector2 fs = frame->get_size();
        frame->set_position({safe.position.x + (safe.size.x - fs.x) / 2, back_top - 8 - fs.y});
    }
}

}  // namespace veltmar::xuhai
