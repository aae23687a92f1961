// xuhai_routes graph: the six generated route graphs (before their layouts) as JSON, the
// start of scripts/xuhai_map_layouts.py. xuhai_routes built: the routes as the game builds
// them, with their packaged layouts.

#include <cstdio>
#include <string>

#include "core/record_io.h"
#include "xuhai/xuhai_route_catalog.h"
#include "xuhai/xuhai_route_graph_rules.h"

using namespace veltmar;

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "graph";
    Array out;
    if (mode == "graph") {
        const auto& definitions = xuhai::route_definitions();
        for (size_t i = 0; i < definitions.size(); ++i) {
            xuhai::RouteBuild b =
                xuhai::generate_route(definitions[i], static_cast<int>(i), nullptr);
            for (const std::string& r : b.refusals) std::fprintf(stderr, "%s\n", r.c_str());
            out.push_back(b.route);
        }
    } else if (mode == "built") {
        out = xuhai::route_options();
    } else {
        std::fprintf(stderr, "usage: xuhai_routes graph|built\n");
        return 2;
    }
    std::printf("%s\n", to_json(Value(out), true).c_str());
    return 0;
}
