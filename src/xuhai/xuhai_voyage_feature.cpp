/*
 * Joins the voyage rules to the game: it registers the voyage service and hooks, and adds the
 * voyage's share to each map draw. install_voyage runs first and supplies the service other
 * features call and the two lookups the rules call back through. draw_voyage_layer then draws node
 * buttons, rival markers and support slots from the run record, and hands the item detail a link
 * node through which a used item acts on that same run. The service and the link keep no pointer
 * to the run; they look it up from the dialog at each call.
 */
#include "xuhai/xuhai_voyage_feature.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "battle/battle_module.h"
#include "battle/battle_run_factory_rules.h"
#include "engine/render/texture.h"
#include "engine/widgets.h"
#include "registry/expedition_screen.h"
#include "registry/item_detail_service.h"
#include "registry/xuhai_voyage_service.h"
#include "shell/game_host.h"
#include "shell/host.h"
#include "ui/covered_text.h"
#include "xuhai/xuhai_encounter_popup.h"
#include "xuhai/xuhai_enemy_catalog.h"
#include "xuhai/xuhai_flow.h"
#include "xuhai/xuhai_rival_rules.h"
#include "xuhai/xuhai_route_catalog.h"
#include "xuhai/xuhai_run_rules.h"
#include "xuhai/xuhai_voyage_flow.h"
#include "xuhai/xuhai_voyage_host.h"
#include "xuhai/xuhai_voyage_rules.h"
#include "xuhai_gear/xuhai_gear_module.h"
#include "xuhai_gear/xuhai_gear_service.h"
#include "xuhai_gear/xuhai_loadout_rules.h"
#include "xuhai_gear/xuhai_storage_rules.h"
#include "xunyuan/task_service.h"

namespace veltmar::xuhai {

namespace {

constexpr const char* MARKER_SHEET = "美术素材/UI控件/秘境地图/敌人图标.png";
constexpr float MARKER_SCALE = 0.4f;
constexpr float MARKER_GAP = 4.0f;
// This overlap and the icon extent below put a marker's foot 40 above the node's centre: -120 / 2
// + 20.
constexpr float MARKER_NODE_OVERLAP = 20.0f;
constexpr float NODE_ICON_EXTENT = 120.0f;

class VoyageService : public registry::XuhaiVoyageService {
  public:
    explicit VoyageService(shell::GameHost& game) : game_(game) {}
    Array route_ids() override { return enemies::route_ids(); }
    Dict level_range(int64_t route_tier) override {
        auto [low, high] = enemies::level_range(route_tier);
        return Dict{{"low", low}, {"high", high}};
    }
    Dict level_data(int64_t level) override { return enemies::level_data(level); }
    Dict boss_data(int64_t route_tier, const std::string& boss_size,
                   const std::string& node_quality, const std::string& route_id) override {
        return enemies::boss_data(route_tier, boss_size, node_quality, route_id);
    }
    // A route id that resolves to the node wins; otherwise the run on screen supplies the route.
    // With no dialog, no run or no such node the name is empty, so callers must expect an empty
    // string.
    std::string node_name(const std::string& route_id, const std::string& node_id) override {
        if (!route_id.empty()) {
            Dict node = route_node(route_by_id(route_id), node_id);
            if (!node.empty()) return xuhai::node_name(node);
        }
        Control* dialog = expedition_dialog(game_);
        Dict* run = dialog ? run_of(game_, dialog) : nullptr;
        Dict node = run ? route_node(run->get_dict("route"), node_id) : Dict();
        return node.empty() ? std::string() : xuhai::node_name(node);
    }
    int64_t estimated_shield_capacity(const std::string& formation_id,
                                      const Dict& equipment) override {
        xuhai_gear::HostGear gear(game_.host());
        // No relic effects are passed here, whereas start_map hands over the run's own.
        return xuhai_gear::estimated_shield_capacity(gear, formation_id, equipment, Value());
    }
    void resolve_battle_result(const Dict& battle_run, bool success) override {
        xuhai::resolve_battle_result(game_, battle_run, success);
    }

  private:
    shell::GameHost& game_;
};

// The rival groups on the map: a row of markers above each node's icon, a hidden group only
// where the ship stands or the compass looked.
void draw_enemy_markers(Control& dialog, const Dict& run) {
    auto* content = dynamic_cast<Control*>(dialog.get_node("MapScreen/MapViewport/MapContent"));
    if (!content) return;
    // The old layer lives on until the queue frees it; renaming it first leaves the name free for
    // its replacement and keeps lookups from finding the retiring one.
    if (Node* old = content->get_node("EnemyMarkers")) {
        old->set_name("EnemyMarkers_retired");
        old->queue_free();
    }
    auto layer = std::make_unique<Control>();
    layer->set_name("EnemyMarkers");
    layer->set_rect(Rect2(Vector2(), content->get_size()));
    layer->mouse_filter = MouseFilter::Ignore;
    // A crew's marker stands on its node's picture by design.
    ui::mark_over_page(layer.get());
    Control* markers = content->add_child(std::move(layer));
    TextureRef sheet = texture_cache().get(MARKER_SHEET);  // decoded once, not at every draw
    Dict positions = run.get_dict("map_node_positions");
    std::string current = run.get_string("current");
    Array scouted = run.get_array("scouted_nodes");
    // The map gathers the groups of a node; `order` remembers the order in which nodes were first
    // met, which the map, sorted by id, would lose.
    std::map<std::string, std::vector<std::pair<int64_t, std::string>>> by_node;
    std::vector<std::string> order;
    int64_t index = 0;
    for (const Value& v : run.get_array("enemy_groups")) {
        Dict g = v.as_dict();
        // The counter moves for each group, before the skips below and even when a stored icon is
        // used. So of three groups without a stored icon, a dead first one still leaves icons 1
        // and 2 to the others, and markers do not change as groups fall.
        int64_t icon = g.get_int("map_icon_index", index++);
        if (!g.get_bool("alive", true)) continue;
        std::string node = g.get_string("node_id");
        if (positions.get_array(node).size() < 2) continue;
        if (g.get_bool("hidden") && node != current && !scouted.has(Value(node))) continue;
        if (!by_node.count(node)) order.push_back(node);
        by_node[node].push_back({icon, g.get_string("group_id", "group")});
    }
    for (const std::string& node : order) {
        Array p = positions.get_array(node);
        const auto& row = by_node[node];
        std::vector<Rect2> cells;
        float width = 0;
        for (const auto& [icon, id] : row) {
            // Without the texture the cells are cut as if from a 400 by 400 sheet, so the layout
            // still works.
            std::vector<int> c = rivals::marker_cell(icon, sheet ? sheet->width() : 400,
                                                     sheet ? sheet->height() : 400);
            Rect2 cell(static_cast<float>(c[0]), static_cast<float>(c[1]),
                       static_cast<float>(c[2] - c[0]), static_cast<float>(c[3] - c[1]));
            cells.push_back(cell);
            width += cell.size.x * MARKER_SCALE;
        }
        width += MARKER_GAP * static_cast<float>(row.size() - 1);
        // Centres the row on the node. Two cells 100 wide become 40 each, with one gap of 4 that
        // is 84, so the row starts 42 left of the centre.
        float x = static_cast<float>(p.get_float(0)) - width / 2;
        float bottom =
            static_cast<float>(p.get_float(1)) - NODE_ICON_EXTENT / 2 + MARKER_NODE_OVERLAP;
        for (size_t i = 0; i < row.size(); ++i) {
            Vector2 size = cells[i].size * MARKER_SCALE;
            // A tap on a marker reaches the map below it.
            auto m = std::make_unique<TextureRect>();
            m->set_name("Enemy_" + row[i].second);
            // Markers of different heights share the bottom edge.
            m->set_rect(Rect2(x, bottom - size.y, size.x, size.y));
            m->ignore_texture_size = true;
            m->stretch_mode = StretchMode::KeepAspectCentered;
            m->mouse_filter = MouseFilter::Ignore;
            m->set_texture(sheet);
            m->region = cells[i];
            markers->add_child(std::move(m));
            x += size.x + MARKER_GAP;
        }
    }
}

// The voyage as the item detail sees it: a time core or repair talisman used from the popup
// acts on the run of this dialog.
class VoyageExplorationLink : public Node, public registry::XuhaiExplorationScreen {
    VELTMAR_NODE_CLASS(VoyageExplorationLink)
    VoyageExplorationLink(shell::GameHost& game, Control* dialog)
        : game_(game), dialog_(dialog->weak_ref<Control>()) {
        set_name("VoyageExplorationLink");
    }
    // A reference has to be returned even when the dialog or its run is gone; the link's own empty
    // record serves then, and what is written to it reaches no run.
    Dict& exploration_records() override {
        Dict* run = dialog_.get() ? run_of(game_, dialog_.get()) : nullptr;
        return run ? *run : empty_;
    }
    void use_repair_slot(const std::string& slot) override { use_support_slot(slot); }
    void use_support_slot(const std::string& slot) override {
        if (Control* d = dialog_.get()) xuhai::use_support_slot(game_, d, slot);
    }
    void add_voyage_time(int64_t amount) override {
        Control* d = dialog_.get();
        Dict* run = d ? run_of(game_, d) : nullptr;
        if (!run) return;
        voyage::SupportResult r = voyage::finish_time_core_use(*run, amount);
        redraw_run_view(game_, d, *run);
        show_map_tip(game_, d, r.tip, true);
    }
    void save_active_run() override {
        Control* d = dialog_.get();
        if (Dict* run = d ? run_of(game_, d) : nullptr) {
            GameRunHost host(game_, d);
            xuhai::save_active_run(host, *run, true, false);
        }
    }
    // Puts the run into a state the caller supplies without writing a file, so the caller can save
    // both in one go.
    void write_active_run(Dict& state) override {
        Control* d = dialog_.get();
        if (Dict* run = d ? run_of(game_, d) : nullptr) xuhai::write_active_run(*run, state);
    }
    void defer_storage_redraw() override {
        Control* d = dialog_.get();
        // LoadoutFrame is the storage screen; with none open, or one already closing, there is
        // nothing to redraw.
        Node* storage = d ? d->get_node("LoadoutFrame") : nullptr;
        if (!storage || storage->is_queued_for_deletion()) return;
        if (auto* gear = game_.host().features.service<xuhai_gear::XuhaiGearService>())
            gear->defer_redraw(game_);
    }

  private:
    shell::GameHost& game_;
    WeakRef<Control> dialog_;
    Dict empty_;
};

}  // namespace

void install_voyage(shell::GameHost& game) {
    Host& host = game.host();
    static std::unique_ptr<VoyageService> service;
    // The registry is handed a reference, so the object is kept in a static that outlives this
    // function; a later install replaces it.
    service = std::make_unique<VoyageService>(game);
    host.features.provide<registry::XuhaiVoyageService>(*service);
    register_encounter_popup_type();
    set_voyage_hooks(VoyageHooks{
        [&host](Dict enemy) {
            // The service is looked up at the time of the call, so the battle feature may be
            // installed later than this one; without it the enemy stays as it is.
            if (auto* battle = host.features.service<battle::BattleService>())
                battle::SectBattleRunFactory::calibrate_xuhai_enemy(battle->battle_host(), enemy);
        },
        [&host]() -> std::string {
            auto* tasks = host.features.service<xunyuan::TaskService>();
            // No task service reads as no tutorial task.
            return tasks ? tasks->current_tutorial_task().get_string("id") : std::string();
        }});
}

void draw_voyage_layer(shell::GameHost& game, Control& dialog, Dict& run) {
    draw_node_actions(game, &dialog, run);
    draw_enemy_markers(dialog, run);
    draw_support_slots(game, &dialog, run);
    // The item detail's 使用 of a time core or a repair talisman reaches this run. The link
    // lives under the map, which stays (parked) while the storage screen's pages come and go.
    Node* holder = dialog.get_node("MapScreen");
    // A dialog without a map screen carries the link itself.
    if (!holder) holder = &dialog;
    Node* link = holder->get_node("VoyageExplorationLink");
    // One link is reused for as long as its holder lives, so repeated draws do not pile up nodes.
    if (!link) link = holder->add_child(std::make_unique<VoyageExplorationLink>(game, &dialog));
    if (auto* detail = game.host().features.service<registry::ItemDetailService>())
        detail->set_exploration_screen(link);
    // A redraw frees the dialog's covers; a transition still under way keeps its lock.
    if (run.get_bool("encounter_transition_locked"))
        set_encounter_transition_lock(&dialog, run, true);
}

}  // namespace veltmar::xuhai
