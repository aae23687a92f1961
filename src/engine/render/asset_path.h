#pragma once

// Where packaged art and user files live, and the one gate every file path of the drawing
// layer goes through. Paths are never allowed to leave the packaged or the user folder.

#include <string>
#include <string_view>

namespace veltmar {

// The packaged assets folder (absolute or relative to the working directory). Until set it
// is "assets" under the working directory.
void set_asset_root(std::string path);
std::string asset_root();

// The per-user folder; "user://name" paths resolve under it. Empty until set (such paths
// are then refused).
void set_user_root(std::string path);
std::string user_root();

struct ResolvedPath {
    bool ok = false;
    std::string path;    // the file system path when ok
    std::string reason;  // why it was refused otherwise
};

// "dir/file.png" (optionally "res://dir/file.png") resolves under the asset root and
// "user://dir/file.png" under the user root. Refused: empty paths, absolute paths, any ".."
// component, backslashes and NUL bytes. Does not check that the file exists.
ResolvedPath resolve_asset_path(std::string_view path);

// An absolute path is accepted only when it lies inside the asset or the user root (after
// resolving symbolic links); a relative one goes through resolve_asset_path.
ResolvedPath resolve_contained_path(std::string_view path);

// True when the path resolves and names a regular file.
bool asset_exists(std::string_view path);

}  // namespace veltmar
