#pragma once

// Screen layouts: our own JSON node trees in assets/scenes/NAME.json, instanced by name
// with a cache of the parsed files. A node is
//   {"type": "Label", "name": "Title", "props": {...}, "meta": {...}, "groups": [...],
//    "children": [...]}
// and {"layout": "other_name", "name": "...", "props": {...}} instances another layout in
// its place (its root takes the given name and properties). Unknown types and properties
// are reported, not fatal: the node becomes a plain Control (or is skipped) with a warning.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/math_types.h"
#include "core/value.h"
#include "engine/node.h"

namespace veltmar {

class Control;

struct LayoutResult {
    bool ok = false;
    std::string reason;
    std::unique_ptr<Node> root;
    std::vector<std::string> warnings;  // unknown types, properties, bad values
};

// What a layout holds, without instancing it (warm-up and checks).
struct LayoutInfo {
    bool ok = false;
    std::string reason;
    std::vector<std::string> node_paths;  // relative to the root ("." for the root)
    std::vector<std::string> node_types;  // same order
    std::vector<std::string> resources;   // texture paths it names, and nested layouts
};

// The packaged path of a layout: "NAME" and "scenes/NAME" both give "scenes/NAME.json"
// (".json" is added when missing).
std::string layout_path(std::string_view name);
bool layout_exists(std::string_view name);

LayoutResult instance_layout(std::string_view name);

// A loaded layout kept as a resource (a screen's cache entry), instanced as often as needed.
class Layout {
  public:
    std::string path;   // "scenes/NAME.json"
    Value description;  // the parsed file
    LayoutResult instance() const;
};
using LayoutRef = std::shared_ptr<const Layout>;
// Null when missing, refused or not parseable (not remembered: a later call tries again).
LayoutRef load_layout(std::string_view name);
LayoutResult instance_layout_json(std::string_view json_text);
LayoutResult instance_layout_value(const Value& description);
LayoutInfo inspect_layout(std::string_view name);
void clear_layout_cache();

// Registers a node type for layouts (the engine's widgets are built in).
using NodeFactory = std::function<std::unique_ptr<Node>()>;
void register_layout_type(const std::string& type, NodeFactory factory);
// Applies one property to a node; returns false when it does not know the key.
using PropertyHandler = std::function<bool(Node&, const std::string& key, const Value& value)>;

// Lays out a tree that is not inside a scene tree (off-screen instancing), as if its root
// filled `area`.
void layout_offscreen(Control* root, Vector2 area);
// The rect of the node at `node_path` in the root's space after an off-screen layout of the
// layout `name` in `area`; ok false when the layout or the node is missing.
struct LayoutRectResult {
    bool ok = false;
    Rect2 rect;
};
LayoutRectResult layout_node_rect(std::string_view name, std::string_view node_path, Vector2 area);

}  // namespace veltmar
