/*
 * Turns the path names used for drawing into file system paths, or into a refusal with its reason.
 * The prefix picks the root, resolve_file turns away names that mean the root itself, and the
 * platform functions decide whether the rest stays inside. Absolute paths take a separate route
 * that tries the asset root, then the overlay folders, then the user root. Both roots sit in
 * function-local statics, so a setter affects the next lookup.
 */
#include "engine/render/asset_path.h"

#include <filesystem>
#include <system_error>

#include "platform/folders.h"

namespace veltmar {

namespace {

std::string& asset_root_ref() {
    static std::string root = "assets";
    return root;
}

std::string& user_root_ref() {
    static std::string root;
    return root;
}

// The containment rules are the platform's: one gate for every path the game opens.
ResolvedPath from_platform(const platform::PathResult& r) {
    if (!r.ok) return {false, {}, "refused path: " + r.reason};
    return {true, r.path, {}};
}

// A file path must name something below its folder, not the folder itself.
ResolvedPath resolve_file(const std::string& root, std::string_view rel, bool packaged) {
    // The normal form serves this test alone: "a/.." becomes "." and is refused as empty. The
    // platform check gets the name as given, so it still sees any ".." in it.
    std::filesystem::path normal = std::filesystem::path(std::string(rel)).lexically_normal();
    if (normal.empty() || normal == ".") return {false, {}, "refused path: empty"};
    // Packaged art may also come from the build's generated folders.
    if (packaged) return from_platform(platform::resolve_packaged_path_in(root, rel));
    return from_platform(platform::resolve_within(root, rel));
}

}  // namespace

void set_asset_root(std::string path) {
    asset_root_ref() = std::move(path);
}
std::string asset_root() {
    return asset_root_ref();
}
void set_user_root(std::string path) {
    user_root_ref() = std::move(path);
}
std::string user_root() {
    return user_root_ref();
}

ResolvedPath resolve_asset_path(std::string_view path) {
    constexpr std::string_view USER = "user://";
    constexpr std::string_view RES = "res://";
    if (path.substr(0, USER.size()) == USER)
        return resolve_file(user_root_ref(), path.substr(USER.size()), false);
    if (path.substr(0, RES.size()) == RES) path.remove_prefix(RES.size());
    return resolve_file(asset_root_ref(), path, true);
}

ResolvedPath resolve_contained_path(std::string_view path) {
    if (!std::filesystem::path(std::string(path)).is_absolute()) return resolve_asset_path(path);
    platform::PathResult in_assets = platform::contained_absolute_path(asset_root_ref(), path);
    if (in_assets.ok) return from_platform(in_assets);
    for (const std::string& overlay : platform::packaged_overlay_dirs()) {
        platform::PathResult in_overlay = platform::contained_absolute_path(overlay, path);
        if (in_overlay.ok) return from_platform(in_overlay);
    }
    // The last candidate's result goes back either way, so a path outside all roots carries the
    // user root's refusal reason.
    return from_platform(platform::contained_absolute_path(user_root_ref(), path));
}

bool asset_exists(std::string_view path) {
    ResolvedPath r = resolve_asset_path(path);
    if (!r.ok) return false;
    std::error_code ec;
    // The error_code overload reports a failed lookup as false instead of throwing.
    return std::filesystem::is_regular_file(r.path, ec);
}

}  // namespace veltmar
