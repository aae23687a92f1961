/*
 * Controls authored on a 750 by 1334 page are regrouped here into wrappers under a SafeHudRoot,
 * and the wrappers are placed and scaled again when the window layout changes. Each wrapper holds
 * an Art child, shifted so that its members' bounds begin at the wrapper's origin; scaling acts on
 * Art, so members keep their authored coordinates. The install functions build the groups first
 * and then hand a layout callback to connect_layout, which also runs it at once. Metadata carries
 * the authored bounds, the node ids and the last map viewport from one layout pass to the next.
 */
#include "ui/responsive_game_layout.h"

#include <algorithm>
#include <cmath>

#include "engine/scene_tree.h"
#include "engine/widgets.h"
#include "ui/node_util.h"
#include "ui/window_layout_service.h"

namespace veltmar::ui::responsive_game_layout {

namespace {

// Pairs a wrapper name with the paths of its members, relative to the main page. refresh_main
// looks the wrappers up by these names, so a rename here must be made there too.
const std::vector<std::pair<std::string, std::vector<std::string>>>& main_groups() {
    static const std::vector<std::pair<std::string, std::vector<std::string>>> groups = {
        {"SafeTopHud",
         {"TopFrame", "RankButton", "RankTitle", "StarLayer", "Resources", "BattlePowerFrame",
          "BattlePowerValue"}},
        {"SafeSectName", {"SectNameFrame", "SectLabel", "EditNameButton"}},
        {"SafeRightButtons",
         {"SettingsButton", "WelfareButton", "SignInButton", "ImmortalBlessingButton",
          "TianjiButton", "DaoyouGiftsButton"}},
        {"SafeLeftZoom",
         {"ZoomBar", "ZoomProgress", "ZoomLabel", "ZoomHandle", "ZoomPlusButton",
          "ZoomMinusButton"}},
        {"SafeLeftButtons",
         {"YunyouTreasureButton", "RelicCollectionButton", "YunyouShortcutButton",
          "SpiritVeinShortcutButton", "BatchBreakthroughShortcutButton",
          "FormationShortcutButton"}},
        {"SafeBottomHud", {"BottomFrame", "BottomTabs", "TaskShortcutButton", "MapArea/TimePanel"}},
    };
    return groups;
}

// A layout_bounds rectangle in the control's metadata wins over its real rect, so a control can
// count as larger or smaller than it is when group bounds are merged.
Rect2 authored_rect(const Control* c) {
    Value bounds = c->get_meta("layout_bounds");
    if (bounds.type() == Value::Type::Rect2) return bounds.as_rect2();
    return c->get_rect();
}

// A null wrapper gives null, so the result of a lookup can be passed in unchecked.
Control* art_of(Control* wrapper) {
    return wrapper ? wrapper->get_node_as<Control>("Art") : nullptr;
}

// The group's bounds in authored, unscaled units. Fitting leaves them untouched, which lets every
// fit start from the same numbers.
Rect2 wrapper_art_rect(Control* wrapper) {
    return {wrapper->get_meta("art_origin").as_vector2(),
            wrapper->get_meta("art_size").as_vector2()};
}

// One axis is enough, since fit_art_width gives both the same factor.
float art_scale(Control* wrapper) {
    Control* art = art_of(wrapper);
    return art ? art->get_scale().y : 1.0f;
}

// A wrapper without Art counts as empty too. The test serves the bottom band of the battle HUD as
// well as the top one.
bool top_empty(Control* wrapper) {
    Control* art = art_of(wrapper);
    return !art || art->get_child_count() == 0;
}

// The bottom of a control in the page's space.
float page_bottom(Control* page, Control* c) {
    // Going through the transform counts the scale of the Art nodes in between, which adding
    // position and height would miss.
    Transform2D t = c->get_transform_to(page);
    return t.xform({0, c->get_size().y}).y;
}

}  // namespace

// The parent owns the new root and the caller only borrows the pointer. The root ignores the mouse
// because it spans the safe area and would otherwise take presses meant for what lies behind it.
Control* safe_root(Node* parent) {
    if (!parent) return nullptr;
    auto root = std::make_unique<Control>("SafeHudRoot");
    root->mouse_filter = MouseFilter::Ignore;
    return parent->add_child(std::move(root));
}

// Moves the nodes into a new wrapper that covers just their bounds. Two buttons at (600, 200) and
// (600, 300), each 100 by 80, give an origin of (600, 200) and a size of (100, 180); Art then sits
// at (-600, -200) inside a wrapper at (600, 200), and the two shifts cancel out.
Control* group(Control* parent, const std::string& name, const std::vector<Control*>& nodes) {
    if (!parent) return nullptr;
    auto wrapper = std::make_unique<Control>(name);
    wrapper->mouse_filter = MouseFilter::Ignore;
    auto art = std::make_unique<Control>("Art");
    art->mouse_filter = MouseFilter::Ignore;
    art->set_size({750, 1334});
    // Taken before the move below, which leaves the unique_ptr empty.
    Control* art_raw = art.get();
    Control* w = parent->add_child(std::move(wrapper));
    w->add_child(std::move(art));
    bool any = false;
    Rect2 bounds;
    for (Control* n : nodes) {
        // Entries that are not live are skipped, so a page may lack some of the listed controls.
        if (!is_live(n)) continue;
        Rect2 r = authored_rect(n);
        // The first rect starts the bounds; merging it with the default rect would stretch them to
        // the page's origin.
        bounds = any ? bounds.merge(r) : r;
        any = true;
        n->reparent(art_raw);
    }
    // A group without members still gets its wrapper, at zero size.
    if (!any) bounds = {};
    w->set_meta("art_origin", Value(bounds.position));
    w->set_meta("art_size", Value(bounds.size));
    art_raw->set_position(-bounds.position);
    w->set_position(bounds.position);
    w->set_size(bounds.size);
    return w;
}

// Scales Art so that the group becomes `width` wide, keeping its proportions. The factor comes
// from the authored size, not the present one, so repeated calls do not compound: a group 300 wide
// asked for 150 gets 0.5 each time.
void fit_art_width(Control* wrapper, float width, bool allow_growth) {
    Control* art = art_of(wrapper);
    if (!art) return;
    Rect2 r = wrapper_art_rect(wrapper);
    // The lower bound of 1 keeps an empty group from dividing by zero.
    float factor = width / std::max(1.0f, r.size.x);
    if (!allow_growth) factor = std::min(1.0f, factor);
    art->set_scale({factor, factor});
    // Scaling works from Art's own origin, so the shift must shrink or grow with it: an authored
    // origin of 600 at factor 0.5 needs -300.
    art->set_position(-r.position * factor);
    wrapper->set_size(r.size * factor);
}

// Fixes the control's own anchor point at `inset` from the same point of its parent. With anchor
// 0.5, inset 10 and width 200 the offsets are -90 and 110, so its middle stays 10 right of the
// parent's middle.
void pin(Control* c, Vector2 anchor, Vector2 inset) {
    if (!c) return;
    Vector2 size = c->get_size();
    float left = inset.x - size.x * anchor.x;
    float top = inset.y - size.y * anchor.y;
    // Opposite sides share one anchor, so the size rests on the offsets alone and does not follow
    // the parent's.
    c->set_anchor(SIDE_LEFT, anchor.x);
    c->set_anchor(SIDE_RIGHT, anchor.x);
    c->set_anchor(SIDE_TOP, anchor.y);
    c->set_anchor(SIDE_BOTTOM, anchor.y);
    c->set_offset(SIDE_LEFT, left);
    c->set_offset(SIDE_TOP, top);
    c->set_offset(SIDE_RIGHT, left + size.x);
    c->set_offset(SIDE_BOTTOM, top + size.y);
}

// Ties a layout callback to the page's life. The groups it places must exist before this call,
// because it runs before the function returns.
void connect_layout(WindowLayoutService* service, Node* page, std::function<void()> callback) {
    if (!service || !page || !callback) return;
    ConnectionId id = service->layout_changed.connect_bound(page->life_token(), callback);
    // The page may outlive the service, so the exit handler holds the service weakly and skips the
    // disconnect once it is gone.
    WeakRef<WindowLayoutService> weak = service->weak_ref<WindowLayoutService>();
    page->tree_exiting.connect_once([weak, id] {
        if (WindowLayoutService* s = weak.get()) s->layout_changed.disconnect(id);
    });
    // Without this first run the page would keep its authored places until the next layout change.
    callback();
}

// Finds a control by its authored path even after group has moved it. The direct path is tried
// first; failing that, the first segment is looked up among the ids install_main recorded and the
// rest is followed from there. "Resources/Funds" splits into the key "Resources" and the rest
// "Funds".
Control* find_main(Control* main, std::string_view path) {
    if (!main) return nullptr;
    if (auto* direct = main->get_node_as<Control>(path)) return direct;
    Dict paths = main->get_meta("responsive_paths").as_dict();
    std::string key;
    std::string_view rest;
    // The time panel leaves MapArea for the bottom HUD, so it has its own two-part key; cutting at
    // the first slash would search the map, which no longer holds it.
    if (path.starts_with("MapArea/TimePanel")) {
        key = "MapArea/TimePanel";
        rest = path.substr(key.size());
    } else {
        size_t slash = path.find('/');
        key = std::string(path.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash);
    }
    if (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    auto* node = dynamic_cast<Control*>(
        Node::from_instance_id(static_cast<ObjectId>(paths.get_int(key, 0))));
    if (!node) return nullptr;
    return rest.empty() ? node : node->get_node_as<Control>(rest);
}

// Records where everything stands, regroups the HUD and starts following the layout. The ids and
// the time panel's x must be saved before the first group call, which takes the controls away from
// their authored parents.
void install_main(WindowLayoutService* service, Control* main, MainHooks hooks) {
    if (!is_live(main)) return;
    Dict paths;
    for (const auto& c : main->children())
        paths.set(c->get_name(), Value(static_cast<int64_t>(c->get_instance_id())));
    if (Node* tp = main->get_node("MapArea/TimePanel"))
        paths.set("MapArea/TimePanel", Value(static_cast<int64_t>(tp->get_instance_id())));
    main->set_meta("responsive_paths", Value(paths));
    // refresh_main moves the panel sideways, so its authored x is kept apart as the fixed starting
    // point.
    if (auto* tp = main->get_node_as<Control>("MapArea/TimePanel"))
        tp->set_meta("authored_x", Value(static_cast<double>(tp->get_position().x)));
    Control* root = safe_root(main);
    for (const auto& [name, node_paths] : main_groups()) {
        std::vector<Control*> nodes;
        for (const std::string& p : node_paths) nodes.push_back(main->get_node_as<Control>(p));
        Control* w = group(root, name, nodes);
        // refresh_feature_groups compares against this union to see whether the visible buttons
        // have changed.
        if (name == "SafeLeftButtons" || name == "SafeRightButtons")
            w->set_meta("visible_union", Value(wrapper_art_rect(w)));
    }
    // The sect name rides inside the top HUD's art.
    if (Control* name = root->get_node_as<Control>("SafeSectName"))
        if (Control* top_art = art_of(root->get_node_as<Control>("SafeTopHud")))
            name->reparent(top_art);
    // The callback holds the page weakly and does nothing once it is gone. It keeps its own copy
    // of the hooks.
    WeakRef<Control> weak = main->weak_ref<Control>();
    connect_layout(service, main, [service, weak, hooks] {
        if (Control* m = weak.get()) refresh_main(service, m, hooks);
    });
}

namespace {

// The top frame stands at the safe area's top, a margin below the window's: the frame's own
// dark band carries on up to the window's top, or the map shows in the sliver above it, cut
// by the frame and the window's edge (a card's badge there read as a cut card).
void bleed_top_frame(Control* main, Control* art, Rect2 full) {
    auto* frame = art ? art->get_node_as<TextureRect>("TopFrame") : nullptr;
    if (!frame) return;
    // Measured in the main page's space, the space of `full`, so the top HUD must already be
    // scaled and placed when this runs.
    const Transform2D to_main =
        main->get_global_transform().affine_inverse() * frame->get_global_transform();
    const float top = to_main.xform(Vector2()).y;
    const float scale = std::max(0.001f, to_main.y.length());
    // Turns the distance to the window's top into the frame's own units: a frame top at 40 under a
    // window top at -20, drawn at scale 1.2, needs 60 / 1.2 = 50. A frame at or above the window's
    // top needs none.
    const float above = std::max(0.0f, (top - full.position.y) / scale);
    auto* bleed = frame->get_node_as<TextureRect>("TopFrameBleed");
    // Made on the first pass only; later passes find it by name and just resize it.
    if (!bleed) {
        auto made = std::make_unique<TextureRect>();
        made->set_name("TopFrameBleed");
        made->mouse_filter = MouseFilter::Ignore;
        made->stretch_mode = StretchMode::Scale;
        // The band's top rows mirrored upwards: its grain carries on without a seam.
        made->flip_v = true;
        bleed = frame->add_child(std::move(made));
    }
    bleed->texture = frame->texture;
    if (frame->texture && frame->get_size().y > 0) {
        const Vector2 size = frame->texture->size();
        // Takes as many texture rows as the strip covers at the frame's own vertical scale, so the
        // grain is not stretched. A strip of 100 on a frame 200 high with a texture of 400 rows
        // takes 200 rows; the texture's height is the limit.
        const float rows = std::min(size.y, (above + 1) * size.y / frame->get_size().y);
        bleed->region = Rect2(0, 0, size.x, rows);
    }
    // A pixel into the frame, so no gap shows where they meet.
    bleed->set_rect({0, -above, frame->get_size().x, above + 1});
    bleed->set_visible(above > 0 && frame->texture);
}

}  // namespace

// Lays out the whole main page. The order matters: the top HUD's height places the right column
// and the zoom bar, the bottom HUD's height places the left column, and the left column's top
// limits the zoom bar.
void refresh_main(WindowLayoutService* service, Control* main, const MainHooks& hooks) {
    if (!service || !main) return;
    Rect2 safe = service->safe_design_rect();
    Rect2 full = service->full_design_rect();
    auto* root = main->get_node_as<Control>("SafeHudRoot");
    if (!root) return;
    // Positions set on the groups below are therefore relative to the safe area, while `safe` and
    // `full` themselves are in page space.
    root->set_position(safe.position);
    root->set_size(safe.size);
    Control* top = root->get_node_as<Control>("SafeTopHud");
    Control* bottom = root->get_node_as<Control>("SafeBottomHud");
    Control* right = root->get_node_as<Control>("SafeRightButtons");
    Control* left = root->get_node_as<Control>("SafeLeftButtons");
    Control* zoom = root->get_node_as<Control>("SafeLeftZoom");
    float top_height = 0;
    if (top) {
        // The top HUD spans the full window width, beyond the safe area if need be, and may grow
        // for it.
        fit_art_width(top, full.size.x, true);
        pin(top, {0.5f, 0}, {full.center().x - safe.center().x, 0});
        // Centres on the window rather than the safe area. With a safe area at x 20 and 710 wide
        // in a window of 750, the result is (710 - 750) / 2 = -20, the window's left edge.
        top->set_position(
            {(safe.size.x - top->get_size().x) / 2 + full.center().x - safe.center().x, 0});
        top_height = top->get_size().y;
        Control* top_art = art_of(top);
        bleed_top_frame(main, top_art, full);
        Control* name = top_art ? top_art->get_node_as<Control>("SafeSectName") : nullptr;
        Control* resources = top_art ? top_art->get_node_as<Control>("Resources") : nullptr;
        if (name && resources) {
            // The sect name is placed by the visible edge of its frame, not by its box: a texture
            // fitted with its aspect kept can leave an empty strip at the top.
            auto* frame =
                art_of(name) ? art_of(name)->get_node_as<TextureRect>("SectNameFrame") : nullptr;
            float visible_top = 0;
            if (frame && frame->texture) {
                StretchPlacement p = place_texture(StretchMode::KeepAspectCentered,
                                                   frame->texture->size(), frame->get_size());
                visible_top = p.dst.position.y;
            }
            // Inside the name's wrapper the frame is shifted by the group's origin, so that is
            // taken off its authored y.
            float frame_y =
                frame ? frame->get_position().y - name->get_meta("art_origin").as_vector2().y : 0;
            // The name lives inside the scaled top art, so a gap meant in page units is divided by
            // that scale first.
            float gap = SECT_NAME_TOP_GAP / std::max(0.001f, art_scale(top));
            float resources_bottom = resources->get_position().y + resources->get_size().y;
            // With the resources ending at 200, a gap of 8, frame_y 5 and visible_top 3, the
            // wrapper goes to 200 and the frame's visible edge to 208.
            name->set_position(
                {(750 - name->get_size().x) / 2, resources_bottom + gap - frame_y - visible_top});
        }
    }
    if (bottom) {
        // Unlike the top, the bottom HUD never grows; on a wide safe area it stays at its authored
        // size, centred.
        fit_art_width(bottom, safe.size.x, false);
        float y = safe.size.y - bottom->get_size().y;
        bottom->set_position({(safe.size.x - bottom->get_size().x) / 2, y});
        // The lowest tab sits a little above the display-safe bottom.
        float lowest = -1e9f;
        // Hidden controls do not count. find_main is needed since the tabs now sit under the
        // bottom HUD's Art.
        for (std::string_view p : BOTTOM_CONTENT_PATHS)
            if (Control* c = find_main(main, p); c && c->is_visible_in_tree())
                lowest = std::max(lowest, page_bottom(root, c));
        // With no visible content the HUD simply stays flush with the safe area's bottom.
        if (lowest > -1e9f) {
            Rect2 display = service->display_safe_rect();
            // Brings the display's bottom edge into the root's space, the one `lowest` was
            // measured in.
            float display_bottom =
                display.end().y - service->frame().design_offset.y - safe.position.y;
            bottom->set_position(
                {bottom->get_position().x,
                 bottom->get_position().y + (display_bottom - BOTTOM_EDGE_GAP - lowest)});
        }
        if (Control* tp = find_main(main, "MapArea/TimePanel")) {
            // Starts from the authored x each time, so the shift does not add up over refreshes
            // and vanishes when there is room again.
            float authored = static_cast<float>(
                tp->get_meta("authored_x", Value(static_cast<double>(tp->get_position().x)))
                    .as_float());
            float scale = art_scale(bottom);
            float right_edge_page =
                bottom->get_position().x +
                (authored - wrapper_art_rect(bottom).position.x + tp->get_size().x) * scale;
            float x = authored;
            // The overshoot is in page units and the panel's x in art units: 20 too far at scale
            // 0.8 moves it 25 to the left.
            if (right_edge_page > safe.size.x)
                x = authored - (right_edge_page - safe.size.x) / std::max(0.001f, scale);
            tp->set_position({x, tp->get_position().y});
        }
    }
    if (right) right->set_position({safe.size.x - right->get_size().x, top_height + GAP});
    float bottom_height = bottom ? bottom->get_size().y : 0;
    // The column's box ends 8 units below the top of a bottom HUD standing flush with the safe
    // area; the later shift of that HUD is not counted.
    if (left) left->set_position({0, safe.size.y - left->get_size().y + 8 - bottom_height});
    if (zoom) {
        float left_top = left ? left->get_position().y : safe.size.y;
        // Leaves 12 units free at each end between the top HUD and the left column, or the safe
        // area's bottom if there is no such column.
        float room = std::max(1.0f, left_top - (top_height + 12) - 12);
        Rect2 art = wrapper_art_rect(zoom);
        // 0.78 is the largest scale; less room shrinks the bar further, so 300 of room for 500 of
        // art gives 0.6.
        float factor = std::min(0.78f, room / std::max(1.0f, art.size.y));
        fit_art_width(zoom, art.size.x * factor, false);
        float plus_x = 0;
        if (Control* plus = art_of(zoom)->get_node_as<Control>("ZoomPlusButton"))
            plus_x = (plus->get_position().x - art.position.x) * factor;
        // Pulls the group left by the plus button's scaled inset, which puts that button's left
        // edge on the safe area's edge.
        zoom->set_position({-plus_x, top_height - 6});
    }
    // The map shows between the sect name and the bottom HUD.
    float view_top = top_height + GAP;
    if (top)
        if (Control* name =
                art_of(top) ? art_of(top)->get_node_as<Control>("SafeSectName") : nullptr)
            view_top = (name->get_position().y + name->get_size().y) * art_scale(top) + GAP;
    float view_bottom = (bottom ? bottom->get_position().y : safe.size.y) - GAP;
    // Kept in page space, hence the safe area's origin is added back. The height is at least 1
    // even when the HUD parts meet.
    Rect2 viewport{safe.position.x, safe.position.y + view_top, safe.size.x,
                   std::max(1.0f, view_bottom - view_top)};
    Value previous = main->get_meta("scene_viewport");
    if (previous.type() == Value::Type::Rect2 && hooks.map_offset && hooks.set_map_offset) {
        Rect2 old = previous.as_rect2();
        // Adds half of the change in size: a viewport growing from 800 to 900 high moves the
        // offset by 50. The first pass has no earlier viewport and leaves the offset alone, and an
        // unchanged size adds nothing.
        hooks.set_map_offset(hooks.map_offset() + (viewport.size - old.size) * 0.5f);
    }
    // Stored only after the comparison above, which needs the old value; main_scene_rect reads it
    // as well.
    main->set_meta("scene_viewport", Value(viewport));
    if (auto* map = main->get_node_as<Control>("MapArea")) {
        // The map fills the whole window, so it also shows in the margins outside the safe area.
        map->set_position(full.position);
        map->set_size(full.size);
    }
    // Called last, when the new viewport and map size are in place.
    if (hooks.reset_touch_camera) hooks.reset_touch_camera();
}

// Narrows the two button columns to the buttons now visible. It has to run after buttons are shown
// or hidden, and it lays the page out again only if a union differs.
void refresh_feature_groups(WindowLayoutService* service, Control* main, const MainHooks& hooks) {
    auto* root = main ? main->get_node_as<Control>("SafeHudRoot") : nullptr;
    if (!root) return;
    bool changed = false;
    for (const char* name : {"SafeLeftButtons", "SafeRightButtons"}) {
        Control* w = root->get_node_as<Control>(name);
        Control* art = art_of(w);
        if (!art) continue;
        bool any = false;
        Rect2 u;
        for (const auto& c : art->children())
            if (auto* ctl = dynamic_cast<Control*>(c.get()); ctl && ctl->is_visible()) {
                u = any ? u.merge(authored_rect(ctl)) : authored_rect(ctl);
                any = true;
            }
        if (!any) u = {};
        if (!(w->get_meta("visible_union").as_rect2() == u)) {
            w->set_meta("visible_union", Value(u));
            w->set_meta("art_origin", Value(u.position));
            w->set_meta("art_size", Value(u.size));
            // Reads the origin and size just stored, so the metadata must be written first.
            fit_art_width(w, u.size.x * art_scale(w), false);
            changed = true;
        }
    }
    // The right column's x depends on its width and the left column's y on its height, so new
    // bounds need a full pass.
    if (changed) refresh_main(service, main, hooks);
}

// Where the authored page's origin now lies in the page's space. It carries no scale, and a
// missing group gives zero.
Vector2 art_offset(Control* page, const std::string& group_name) {
    Control* w = page ? page->find_child_as<Control>(group_name) : nullptr;
    Control* art = art_of(w);
    if (!art) return {};
    return art->get_transform_to(page).origin;
}

// Maps an authored point, scale included, to global space, unlike art_offset, which answers in the
// page's space. Without the group the point comes back unchanged.
Vector2 art_point(Control* page, const std::string& group_name, Vector2 p) {
    Control* w = page ? page->find_child_as<Control>(group_name) : nullptr;
    Control* art = art_of(w);
    if (!art) return p;
    return art->get_global_transform().xform(p);
}

// Before the first refresh_main there is no stored viewport, and the default rect stands in.
Rect2 main_scene_rect(const Control* main) {
    if (!main) return DEFAULT_MAIN_SCENE_RECT;
    Value v = main->get_meta("scene_viewport");
    return v.type() == Value::Type::Rect2 ? v.as_rect2() : DEFAULT_MAIN_SCENE_RECT;
}

// Regroups the page's top HUD and return button in the way of the main page, but with its own
// short layout and no map viewport.
void install_sect_home(WindowLayoutService* service, Control* page) {
    if (!is_live(page)) return;
    Control* root = safe_root(page);
    std::vector<Control*> top_nodes;
    for (const char* n : {"TopFrame", "RankButton", "RankTitle", "StarLayer", "Resources",
                          "BattlePowerFrame", "BattlePowerValue"})
        top_nodes.push_back(page->get_node_as<Control>(n));
    group(root, "SafeTopHud", top_nodes);
    group(root, "SafeReturn", {page->get_node_as<Control>("ReturnButton")});
    WeakRef<Control> weak = page->weak_ref<Control>();
    connect_layout(service, page, [service, weak] {
        Control* p = weak.get();
        Control* r = p ? p->get_node_as<Control>("SafeHudRoot") : nullptr;
        // Covers both a page that is gone and one without the root.
        if (!r) return;
        Rect2 safe = service->safe_design_rect();
        Rect2 full = service->full_design_rect();
        r->set_position(safe.position);
        r->set_size(safe.size);
        if (Control* top = r->get_node_as<Control>("SafeTopHud")) {
            fit_art_width(top, full.size.x, true);
            top->set_position(
                {(safe.size.x - top->get_size().x) / 2 + full.center().x - safe.center().x, 0});
        }
        if (Control* ret = r->get_node_as<Control>("SafeReturn"))
            ret->set_position({50, safe.size.y - ret->get_size().y});
    });
}

// Splits the loading screen into three groups. Only the bottom one is fitted to the safe width;
// the notice and the logo keep their authored size.
void install_loading(WindowLayoutService* service, Control* root_layer) {
    if (!is_live(root_layer)) return;
    Control* root = safe_root(root_layer);
    group(root, "SafeLoadingTop", {root_layer->get_node_as<Control>("LoadingAgeNotice")});
    group(root, "SafeLoadingLogo", {root_layer->get_node_as<Control>("LoadingGameLogo")});
    std::vector<Control*> bottom;
    for (const char* n :
         {"LoadingHealthNotice", "LoadingStatusPanel", "LoadingBarFill", "LoadingBarFrame"})
        bottom.push_back(root_layer->get_node_as<Control>(n));
    group(root, "SafeLoadingBottom", bottom);
    WeakRef<Control> weak = root_layer->weak_ref<Control>();
    connect_layout(service, root_layer, [service, weak] {
        Control* p = weak.get();
        Control* r = p ? p->get_node_as<Control>("SafeHudRoot") : nullptr;
        if (!r) return;
        Rect2 safe = service->safe_design_rect();
        r->set_position(safe.position);
        r->set_size(safe.size);
        if (Control* t = r->get_node_as<Control>("SafeLoadingTop")) t->set_position({0, 0});
        if (Control* logo = r->get_node_as<Control>("SafeLoadingLogo"))
            logo->set_position({(safe.size.x - logo->get_size().x) / 2, 48});
        if (Control* b = r->get_node_as<Control>("SafeLoadingBottom")) {
            fit_art_width(b, safe.size.x, false);
            b->set_position({(safe.size.x - b->get_size().x) / 2, safe.size.y - b->get_size().y});
        }
    });
}

// Sorts the HUD's direct children into a top and a bottom band by their authored y, then keeps the
// battlefield's viewport between the bands.
void install_battle(WindowLayoutService* service, Control* field, Control* hud, Dict zoom_state,
                    std::function<void()> relayout) {
    if (!is_live(field) || !is_live(hud)) return;
    if (Node* page = field->get_parent()) page->set_meta("responsive_page", Value(true));
    if (Node* bg = field->get_node("Background")) bg->set_meta("full_screen", Value(true));
    std::vector<Control*> top, bottom;
    // The children are gathered first and moved later, since group takes them out of the list
    // being walked here.
    for (const auto& child : hud->children()) {
        auto* c = dynamic_cast<Control*>(child.get());
        if (!c) continue;
        float y = c->get_position().y;
        // Children from 214 up to just under 1086 join neither band and stay where they are in the
        // HUD.
        if (y < 214.0f)
            top.push_back(c);
        else if (y >= 1086.0f)
            bottom.push_back(c);
    }
    // Made after the sorting, or the root itself would be a child of the HUD and could be sorted
    // into a band.
    Control* root = safe_root(hud);
    group(root, "SafeTopHud", top);
    group(root, "SafeBottomHud", bottom);
    WeakRef<Control> weak = hud->weak_ref<Control>();
    connect_layout(service, hud, [service, weak, zoom_state, relayout]() mutable {
        Control* h = weak.get();
        Control* r = h ? h->get_node_as<Control>("SafeHudRoot") : nullptr;
        if (!r || !service) return;
        Rect2 safe = service->safe_design_rect();
        r->set_position(safe.position);
        r->set_size(safe.size);
        // Each band keeps its authored distance from its edge and its authored centre line,
        // scaled with the band.
        auto place = [&](Control* g, bool at_top) {
            Rect2 art = wrapper_art_rect(g);
            fit_art_width(g, safe.size.x);
            float f = art_scale(g);
            float x = (safe.size.x - g->get_size().x) / 2 + (art.center().x - 375.0f) * f;
            // At scale 0.8 a top band authored 20 below the page's top lands at 16; a bottom band
            // ending at 1300 was 34 above the page's bottom and ends 27.2 above the safe area's.
            float y = at_top ? art.position.y * f
                             : safe.size.y - (1334.0f - art.end().y) * f - g->get_size().y;
            g->set_position({x, y});
        };
        // An empty or missing band leaves the safe area's own edge as the limit. Both values are
        // in the HUD's space, so the safe origin is added to the bands' positions.
        float top_end = safe.position.y, bottom_start = safe.end().y;
        if (Control* t = r->get_node_as<Control>("SafeTopHud"); t && !top_empty(t)) {
            place(t, true);
            top_end = safe.position.y + t->get_position().y + t->get_size().y;
        }
        if (Control* b = r->get_node_as<Control>("SafeBottomHud"); b && !top_empty(b)) {
            place(b, false);
            bottom_start = safe.position.y + b->get_position().y;
        }
        float y0 = top_end + 12.0f;
        // With the top band ending at 200 and the bottom one starting at 1000, y0 is 212 and the
        // band 776 high. It never falls below 1.
        float band = std::max(1.0f, bottom_start - 12.0f - y0);
        // Set before relayout runs, so that the callback can already work with the new rect.
        zoom_state.set("viewport_rect", Value(Rect2{{safe.position.x, y0}, {safe.size.x, band}}));
        if (relayout) relayout();
    });
}

}  // namespace veltmar::ui::responsive_game_layout
