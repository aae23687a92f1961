#pragma once

// The two folders the game reads and writes: the per-user data folder and the packaged
// data folder (assets/). A path that comes from a record is opened only after a resolver
// has proved it lies inside one of them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace veltmar::platform {

struct PathResult {
    bool ok = false;
    std::string path;    // the joined path (not symlink-resolved) when ok
    std::string reason;  // "empty", "absolute", "parent", "backslash", "nul", "escape", "root"
};

// --- per-user folder --------------------------------------------------------------

// $XDG_DATA_HOME/veltmar when that is an absolute path, else $HOME/.local/share/veltmar.
std::string default_user_dir();
// The folder in use: the one given to set_user_dir (the --user-dir option), else the
// default. Safe from any thread.
std::string user_dir();
// An empty text goes back to the default. A relative folder is taken from the current
// folder; either way it is kept absolute and normalised, so the same folder always
// gives the same save path text.
void set_user_dir(std::string dir);
// Creates the folder (and its missing parents) owner-only. The default folder is
// narrowed to owner-only when it exists wider; a folder given with --user-dir is left
// as it is. Returns the OS code.
int ensure_user_dir(FileSystem& fs = real_file_system());
// Takes an advisory lock on the user folder for the rest of the process, so two games never
// write one folder. 0 when held (also when already held by this process), EWOULDBLOCK when
// another process holds it, else the code of opening the folder.
int lock_user_dir();
// A fixed file name of the game in the user folder ("autosave.dat"). Not for names that
// come from records: those go through resolve_user_path.
std::string user_path(std::string_view name);
PathResult resolve_user_path(std::string_view relative);  // "user://" prefix allowed

// --- packaged folder --------------------------------------------------------------

// The first of: assets/ beside the executable, assets/ in the executable's parent
// folder, the source tree's assets/. Found once.
std::string packaged_dir();
// For tests and tools; an empty text searches again.
void set_packaged_dir(std::string dir);
// Folders of files made at build time (rendered art, synthesised sound) that stand in for
// files the packaged folder lacks: generated_assets/ beside the executable, in its parent
// folder, or in the build tree. They apply only while the packaged folder is the one
// found by the search, so a test's own packaged folder stays alone.
std::vector<std::string> packaged_overlay_dirs();
// For tests and tools: these folders apply whatever the packaged folder; an empty list
// returns to the search.
void set_packaged_overlay_dirs(std::vector<std::string> dirs);
// The folder holding `relative` among the packaged folder and its overlays; the
// packaged folder when none holds it.
PathResult resolve_packaged_path_in(std::string_view root, std::string_view relative);
PathResult resolve_packaged_path(std::string_view relative);  // "res://" prefix allowed
bool packaged_exists(std::string_view relative);
// Names of the regular files in a packaged folder and its overlays, sorted, each once.
ListResult list_packaged_files(std::string_view folder);
// EACCES for a path the resolver refuses.
ReadResult read_packaged_text(std::string_view relative, int64_t max_bytes = DEFAULT_READ_LIMIT);

// --- shared -----------------------------------------------------------------------

// `relative` inside `root`: refuses absolute paths, any ".." part, backslashes, NUL bytes,
// and anything whose symlink-resolved form lies outside the resolved root.
PathResult resolve_within(std::string_view root, std::string_view relative);
// An absolute path that, with its symlinks resolved, lies inside the resolved `root`;
// `path` holds the resolved form.
PathResult contained_absolute_path(std::string_view root, std::string_view absolute);

}  // namespace veltmar::platform
