#include "engine/render/asset_path.h"

#include <filesystem>
#include <system_error>

namespace veltmar {

namespace fs = std::filesystem;

namespace {

std::string& asset_root_ref() {
    static std::string root = "assets";
    return root;
}

std::string& user_root_ref() {
    static std::string root;
    return root;
}

ResolvedPath refuse(std::string reason) {
    return {false, {}, std::move(reason)};
}

// Relative, no "..", no backslash, no NUL, no empty result.
ResolvedPath check_relative(std::string_view rel) {
    if (rel.empty()) return refuse("empty path");
    if (rel.find('\0') != std::string_view::npos) return refuse("NUL byte in path");
    if (rel.find('\\') != std::string_view::npos) return refuse("backslash in path");
    if (rel.front() == '/') return refuse("absolute path");
    if (rel.size() >= 2 && rel[1] == ':') return refuse("absolute path");
    size_t start = 0;
    bool any = false;
    while (start <= rel.size()) {
        size_t end = rel.find('/', start);
        if (end == std::string_view::npos) end = rel.size();
        std::string_view part = rel.substr(start, end - start);
        if (part == "..") return refuse("'..' in path");
        if (!part.empty() && part != ".") any = true;
        start = end + 1;
    }
    if (!any) return refuse("empty path");
    return {true, std::string(rel), {}};
}

ResolvedPath join(const std::string& root, std::string_view rel) {
    ResolvedPath checked = check_relative(rel);
    if (!checked.ok) return checked;
    if (root.empty()) return refuse("no folder for this path");
    return {true, (fs::path(root) / fs::path(checked.path)).string(), {}};
}

bool inside(const fs::path& file, const std::string& root);

// A symbolic link inside a folder must not lead out of it either.
ResolvedPath join_contained(const std::string& root, std::string_view rel) {
    ResolvedPath r = join(root, rel);
    if (!r.ok) return r;
    std::error_code ec;
    fs::path canon = fs::weakly_canonical(fs::absolute(r.path, ec), ec);
    if (ec || !inside(canon, root)) return refuse("path leads outside its folder");
    return r;
}

bool inside(const fs::path& file, const std::string& root) {
    if (root.empty()) return false;
    std::error_code ec;
    fs::path base = fs::weakly_canonical(fs::absolute(root, ec), ec);
    if (ec) return false;
    auto b = base.begin(), f = file.begin();
    for (; b != base.end(); ++b, ++f) {
        if (b->empty()) continue;  // a trailing separator
        if (f == file.end() || *b != *f) return false;
    }
    return true;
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
        return join_contained(user_root_ref(), path.substr(USER.size()));
    if (path.substr(0, RES.size()) == RES) path.remove_prefix(RES.size());
    return join_contained(asset_root_ref(), path);
}

ResolvedPath resolve_contained_path(std::string_view path) {
    if (path.find('\0') != std::string_view::npos) return refuse("NUL byte in path");
    fs::path p{std::string(path)};
    if (!p.is_absolute()) return resolve_asset_path(path);
    std::error_code ec;
    fs::path canon = fs::weakly_canonical(p, ec);
    if (ec) return refuse("path does not resolve");
    if (inside(canon, asset_root_ref()) || inside(canon, user_root_ref()))
        return {true, canon.string(), {}};
    return refuse("path outside the packaged and user folders");
}

bool asset_exists(std::string_view path) {
    ResolvedPath r = resolve_asset_path(path);
    if (!r.ok) return false;
    std::error_code ec;
    return fs::is_regular_file(r.path, ec);
}

}  // namespace veltmar
