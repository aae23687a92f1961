// The expedition's routes and map beside the 16.7 ms frame: the six route graphs made from
// their layouts (done once while the game loads; goal 20 ms), and the guixu map, the largest,
// built as its first draw does (node places, every link's curve, insets and tiled pieces, the
// node widgets), its link insets read from the packaged table and worked out from the art's
// alpha (the packaged table is empty today, so both read the art). The map is built once per
// route; later draws only refresh it: a refresh of qingming's map in the running game (the
// time row, the nodes' hit areas, the ship, the status and the run's background checkpoint)
// has a goal of 2 ms, its share of a frame.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>

#include "battle/formation_rules.h"
#include "bench_sect.h"
#include "engine/curve2d.h"
#include "engine/render/asset_path.h"
#include "engine/widgets.h"
#include "formations/formation_module.h"
#include "items/formation_catalog.h"
#include "platform/folders.h"
#include "shell/automated_run.h"
#include "shell/game_host.h"
#include "shell/host.h"
#include "shell/settings_dialog.h"
#include "tasks/feature_unlock_rules.h"
#include "ui/secondary_popup.h"
#include "ui/ui_effects.h"
#include "xuhai/xuhai_connection_rules.h"
#include "xuhai/xuhai_map_layout_rules.h"
#include "xuhai/xuhai_map_screen.h"
#include "xuhai/xuhai_route_catalog.h"
#include "xuhai/xuhai_route_graph_rules.h"
#include "xuhai_gear/xuhai_gear_service.h"
#include "xuhai_gear/xuhai_run_service.h"

using namespace veltmar;
using namespace veltmar::xuhai;

namespace {

constexpr double FRAME_MS = 16.7;

void report(benchmark::State& state, double goal_ms) {
    state.counters["goal_ms"] = goal_ms;
    state.counters["frame_ms"] = FRAME_MS;
}

void BM_SixRoutesBuilt(benchmark::State& state) {
    size_t nodes = 0;
    for (auto _ : state) {
        Array routes;
        for (size_t tier = 0; tier < 6; ++tier) routes.push_back(build_route(tier));
        nodes = 0;
        for (const Value& r : routes) nodes += r.as_dict().get_array("nodes").size();
        benchmark::DoNotOptimize(routes);
    }
    state.counters["nodes"] = static_cast<double>(nodes);
    report(state, 20.0);
}
BENCHMARK(BM_SixRoutesBuilt)->Unit(benchmark::kMillisecond);

Vector2 point_of(const Dict& positions, const Dict& node) {
    Array p = positions.get_array(node.get_string("id"));
    if (p.size() < 2) p = node.get_array("p");
    return {static_cast<float>(p.get_float(0)), static_cast<float>(p.get_float(1))};
}

// One first draw of the guixu map: links then nodes, as the map screen lays them.
void build_guixu(bool from_table) {
    set_asset_root(platform::packaged_dir());
    static const Dict route = route_by_id("guixu");
    Dict positions = build_map_layout(route);
    auto content = std::make_unique<Control>();
    Control* links = content->add_child(std::make_unique<Control>());
    Control* nodes = content->add_child(std::make_unique<Control>());
    for (const Value& v : route.get_array("nodes")) {
        Dict node = v.as_dict();
        std::string a = node.get_string("id");
        for (const Value& o : node.get_array("n")) {
            std::string b = o.str();
            if (!(a < b)) continue;
            CurveLookup look = authored_curve_between("guixu", a, b);
            Curve2D curve = Curve2D::from_points(look.curve);
            Vector2 start = curve.sample_by_distance(0),
                    end = curve.sample_by_distance(curve.length());
            Vector2 sd = curve.tangent_at(0, MAP_CURVE_TANGENT_SAMPLE);
            Vector2 t = curve.tangent_at(curve.length(), MAP_CURVE_TANGENT_SAMPLE);
            Vector2 ed{-t.x, -t.y};
            std::string sid = look.key.substr(0, look.key.find('>'));
            std::string eid = look.key.substr(look.key.find('>') + 1);
            double si, ei;
            if (from_table) {
                si = node_connection_inset(route, route_node(route, sid), sd,
                                           MAP_CONNECTION_ENDPOINT_GAP);
                ei = node_connection_inset(route, route_node(route, eid), ed,
                                           MAP_CONNECTION_ENDPOINT_GAP);
            } else {
                si = calculate_node_connection_inset(node_art(route, route_node(route, sid)),
                                                     {sd.x, sd.y}, MAP_CONNECTION_ENDPOINT_GAP);
                ei = calculate_node_connection_inset(node_art(route, route_node(route, eid)),
                                                     {ed.x, ed.y}, MAP_CONNECTION_ENDPOINT_GAP);
            }
            draw_map_connection(links, start, end, si, ei, true, &curve, look.key);
        }
    }
    for (const Value& v : route.get_array("nodes")) {
        Dict node = v.as_dict();
        create_map_node(nodes, route, node, point_of(positions, node), false, "", {});
    }
    benchmark::DoNotOptimize(content);
}

void BM_GuixuMapBuild(benchmark::State& state) {
    const bool from_table = state.range(0) == 1;
    build_guixu(from_table);  // pictures into the cache, as the loading screen leaves them
    for (auto _ : state) build_guixu(from_table);
    state.SetLabel(from_table ? "insets from the table" : "insets from the art's alpha");
    report(state, FRAME_MS);
}
BENCHMARK(BM_GuixuMapBuild)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// A game with a seated formation and a qingming voyage under way on its map.
struct Voyage : bench::BenchSect {
    xuhai_gear::XuhaiRunService* run_service = nullptr;
    Dict* run = nullptr;

    Voyage() : bench::BenchSect("xuhai-map") {
        shell::GameHost& game = session->game();
        Host& host = game.host();
        host.roster.state.set("tutorials_skipped_all", true);
        host.roster.state.set(tasks::FEATURE_UNLOCK_SEEN_KEY, tasks::all_feature_ids());
        items::unlock_formation(host.roster.state, "formation_01");
        battle::set_formation_members(formations::host_formations(host), "formation_01",
                                      Array{host.roster.leader.get_int("registry_no")});
        auto* gear = host.features.service<xuhai_gear::XuhaiGearService>();
        run_service = host.features.service<xuhai_gear::XuhaiRunService>();
        if (!gear || !run_service) return;
        game.open_feature("xuhai_map", Dict{{"formation_id", "formation_01"}});
        session->frames(3);
        gear->show_prep(game, "formation_01", route_by_id("qingming"));
        session->frames(3);
        Control* dialog = gear->expedition_dialog(game);
        run = dialog ? gear->run_record(dialog) : nullptr;
        if (run) run_service->start_map(game, *run, "formation_01", route_by_id("qingming"));
        session->frames(5);
    }
};

void BM_QingmingMapRefresh(benchmark::State& state) {
    static Voyage voyage;
    if (!voyage.run || !voyage.run_service) {
        state.SkipWithError("no voyage under way");
        return;
    }
    shell::GameHost& game = voyage.session->game();
    for (auto _ : state) voyage.run_service->draw_map(game, *voyage.run, true);
    voyage.session->frames(2);
    report(state, 2.0);
}
BENCHMARK(BM_QingmingMapRefresh)->Unit(benchmark::kMillisecond);

}  // namespace
