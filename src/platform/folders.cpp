/*
 * Works out where the per-user and the packaged data lie, and turns relative names into paths
 * proved to stay inside those folders. Setters and searches fill a few globals under one mutex,
 * and lookups copy what they need out of them before touching the disk. A packaged name goes
 * through resolve_packaged_path_in, which tries the packaged folder first and then its overlays,
 * with resolve_within judging each candidate. Results that exist are remembered until a setter
 * changes the folders.
 */
#include "platform/folders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

#ifndef VELTMAR_SOURCE_ASSETS
#define VELTMAR_SOURCE_ASSETS "assets"
#endif
#ifndef VELTMAR_GENERATED_ASSETS
#define VELTMAR_GENERATED_ASSETS ""
#endif

namespace veltmar::platform {

namespace fs = std::filesystem;

namespace {

// Guards the folder state below and packaged_found. It is not recursive, so code holding it must
// not call user_dir or packaged_dir, which lock it themselves.
std::mutex folders_mutex;
std::string user_dir_override;
// The packaged folder in use, either set by a caller or copied from the search. packaged_dir_found
// keeps the search's own answer, so the two can be compared to decide whether the found overlays
// apply.
std::string packaged_dir_cached;
std::string packaged_dir_found;
std::vector<std::string> overlays_found;
// Needed beside the list because a search may rightly find no overlays; an empty list alone would
// repeat it on each call.
bool overlays_searched = false;
std::vector<std::string> overlays_override;

// HOME counts only when absolute. Otherwise the password entry of the real user decides, and /tmp
// is the last resort.
std::string home_dir() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    // getpwuid_r: the plain call's buffer is shared between threads.
    struct passwd pw {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &found) == 0 && found && pw.pw_dir)
        return pw.pw_dir;
    return "/tmp";
}

bool is_folder_path(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// With the executable at /opt/game/bin/run this tries /opt/game/bin/assets, then /opt/game/assets.
// The built-in path is returned without checking that it exists.
std::string find_packaged_dir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && !exe.empty()) {
        fs::path beside = exe.parent_path() / "assets";
        if (is_folder_path(beside.string())) return beside.string();
        fs::path above = exe.parent_path().parent_path() / "assets";
        if (is_folder_path(above.string())) return above.string();
    }
    return VELTMAR_SOURCE_ASSETS;
}

std::vector<std::string> find_overlay_dirs() {
    std::vector<std::string> out;
    auto add = [&out](const fs::path& p) {
        if (!is_folder_path(p.string())) return;
        // Normalised before comparing, so a build-tree folder that is also beside the executable
        // is listed once. The order of adding is the order in which overlays are later tried.
        std::string normal = p.lexically_normal().string();
        for (const std::string& o : out)
            if (o == normal) return;
        out.push_back(normal);
    };
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && !exe.empty()) {
        add(exe.parent_path() / "generated_assets");
        add(exe.parent_path().parent_path() / "generated_assets");
    }
    if (VELTMAR_GENERATED_ASSETS[0] != '\0') add(fs::path(VELTMAR_GENERATED_ASSETS));
    return out;
}

// Packaged paths found present, by root and relative path: the checks behind a result (the
// canonical forms, each a walk of the folders) cost more than decoding a small picture, and
// the packaged folders do not change under a running game. Emptied when the folders change.
std::map<std::string, PathResult, std::less<>> packaged_found;

bool path_present(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

// Caller holds folders_mutex.
std::vector<std::string> overlays_for_locked(std::string_view root) {
    // Given overlays win for any root, before any search is made.
    if (!overlays_override.empty()) return overlays_override;
    if (packaged_dir_found.empty()) packaged_dir_found = find_packaged_dir();
    if (!overlays_searched) {
        overlays_found = find_overlay_dirs();
        overlays_searched = true;
    }
    // Compared with the search's answer, not the folder in use: a root set by hand gets no found
    // overlays unless it is spelled exactly like the found one.
    if (root != packaged_dir_found) return {};
    return overlays_found;
}

// Removes the prefix once at most. A text shorter than the prefix compares unequal and comes back
// whole, since substr clamps its length.
std::string_view strip_prefix(std::string_view s, std::string_view prefix) {
    if (s.substr(0, prefix.size()) == prefix) s.remove_prefix(prefix.size());
    return s;
}

PathResult refused(const char* why) {
    PathResult r;
    r.reason = why;
    return r;
}

// Whether `inner` is `outer` or lies below it, part by part.
bool within(const fs::path& outer, const fs::path& inner) {
    auto o = outer.begin();
    auto i = inner.begin();
    for (; o != outer.end(); ++o, ++i) {
        // A trailing separator parses as an empty last part.
        if (o->empty()) continue;
        if (i == inner.end() || *o != *i) return false;
    }
    return true;
}

// Absolute and lexically normal, without a trailing slash: the save's tag covers the
// path text, so one folder must always be spelled the same way.
std::string normal_folder(const std::string& dir) {
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(dir), ec);
    if (ec) p = fs::path(dir);
    // For example /home/u/old/../data/ becomes /home/u/data/ and then loses its slash. The length
    // check below keeps the root folder "/" from becoming empty.
    std::string out = p.lexically_normal().string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

}  // namespace

std::string default_user_dir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is invalid and ignored.
    if (xdg && xdg[0] == '/') return normal_folder(join_path(xdg, "veltmar"));
    return normal_folder(join_path(home_dir(), ".local/share/veltmar"));
}

std::string user_dir() {
    {
        std::lock_guard lock(folders_mutex);
        if (!user_dir_override.empty()) return user_dir_override;
    }
    return default_user_dir();
}

void set_user_dir(std::string dir) {
    // The empty text must skip normal_folder, because an empty override is what means the default
    // folder.
    std::string normal = dir.empty() ? std::string() : normal_folder(dir);
    std::lock_guard lock(folders_mutex);
    user_dir_override = std::move(normal);
}

int ensure_user_dir(FileSystem& file_system) {
    bool overridden;
    {
        // Released before user_dir is called, which takes the same mutex.
        std::lock_guard lock(folders_mutex);
        overridden = !user_dir_override.empty();
    }
    const std::string dir = user_dir();
    if (int e = file_system.make_folder(dir, MODE_PRIVATE_FOLDER)) return e;
    if (!overridden) {
        struct stat st {};
        // The mask picks the group and other bits: 0755 leaves 055, so the folder is narrowed,
        // while 0700 leaves 0 and is not touched.
        if (::stat(dir.c_str(), &st) == 0 && (st.st_mode & 077) != 0 &&
            ::chmod(dir.c_str(), MODE_PRIVATE_FOLDER) != 0)
            return errno;
    }
    return 0;
}

int lock_user_dir() {
    static int held_fd = -1;
    static std::string held_dir;
    std::lock_guard lock(folders_mutex);
    // Chosen here instead of through user_dir, since the mutex is already held.
    const std::string dir = user_dir_override.empty() ? default_user_dir() : user_dir_override;
    // A flock belongs to the open descriptor, so opening the same folder again and locking it
    // would clash with this process's own lock.
    if (held_fd >= 0 && held_dir == dir) return 0;
    // The folder itself carries the lock, so taking it writes nothing there; the lock
    // goes with the process, however it ends.
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    // LOCK_NB makes a folder held elsewhere fail at once rather than stall the caller.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno == EWOULDBLOCK ? EWOULDBLOCK : errno;
        ::close(fd);
        return e;
    }
    // The old folder is let go only once the new one is locked, so a failed switch keeps the lock
    // already held.
    if (held_fd >= 0) ::close(held_fd);
    held_fd = fd;
    held_dir = dir;
    return 0;
}

std::string user_path(std::string_view name) {
    return join_path(user_dir(), name);
}

PathResult resolve_user_path(std::string_view relative) {
    return resolve_within(user_dir(), strip_prefix(relative, "user://"));
}

std::string packaged_dir() {
    std::lock_guard lock(folders_mutex);
    if (packaged_dir_found.empty()) packaged_dir_found = find_packaged_dir();
    if (packaged_dir_cached.empty()) packaged_dir_cached = packaged_dir_found;
    return packaged_dir_cached;
}

void set_packaged_dir(std::string dir) {
    std::lock_guard lock(folders_mutex);
    packaged_dir_cached = std::move(dir);
    packaged_found.clear();
}

std::vector<std::string> packaged_overlay_dirs() {
    std::string root = packaged_dir();
    std::lock_guard lock(folders_mutex);
    return overlays_for_locked(root);
}

void set_packaged_overlay_dirs(std::vector<std::string> dirs) {
    std::lock_guard lock(folders_mutex);
    overlays_override = std::move(dirs);
    packaged_found.clear();
}

PathResult resolve_packaged_path_in(std::string_view root, std::string_view relative) {
    // The NUL between the parts keeps pairs apart: "ab" with "c" and "a" with "bc" would otherwise
    // share one key.
    std::string key = std::string(root) + '\0' + std::string(relative);
    {
        std::lock_guard lock(folders_mutex);
        if (auto it = packaged_found.find(key); it != packaged_found.end()) return it->second;
    }
    // Only paths found present come here, so a file that appears later is still noticed. The key
    // is moved out, which is fine because each caller returns straight after.
    auto remember = [&key](const PathResult& r) {
        std::lock_guard lock(folders_mutex);
        packaged_found.emplace(std::move(key), r);
        return r;
    };
    PathResult first = resolve_within(root, relative);
    if (!first.ok) return first;
    if (path_present(first.path)) return remember(first);
    std::vector<std::string> overlays;
    {
        std::lock_guard lock(folders_mutex);
        overlays = overlays_for_locked(root);
    }
    for (const std::string& overlay : overlays) {
        PathResult r = resolve_within(overlay, relative);
        if (r.ok && path_present(r.path)) return remember(r);
    }
    // Still ok although nothing exists there, so a caller that needs the file must check for it,
    // as packaged_exists does.
    return first;
}

PathResult resolve_packaged_path(std::string_view relative) {
    return resolve_packaged_path_in(packaged_dir(), strip_prefix(relative, "res://"));
}

bool packaged_exists(std::string_view relative) {
    PathResult r = resolve_packaged_path(relative);
    return r.ok && real_file_system().exists(r.path);
}

ListResult list_packaged_files(std::string_view folder) {
    std::string root = packaged_dir();
    std::vector<std::string> roots{root};
    {
        std::lock_guard lock(folders_mutex);
        for (std::string& o : overlays_for_locked(root)) roots.push_back(std::move(o));
    }
    folder = strip_prefix(folder, "res://");
    // Starts as missing. The packaged folder is listed first and sets its own error; any overlay
    // that can be listed then clears it, so an overlay alone is enough for success.
    ListResult merged{{}, ENOENT};
    for (const std::string& r : roots) {
        PathResult p = resolve_within(r, folder);
        if (!p.ok) return ListResult{{}, EACCES};
        ListResult listed = real_file_system().list_folder(p.path, ListKind::Files);
        if (!listed.ok()) {
            if (r == root) merged.error = listed.error;
            continue;
        }
        merged.error = 0;
        merged.names.insert(merged.names.end(), listed.names.begin(), listed.names.end());
    }
    // std::unique drops only neighbouring equals, so the merged names must be sorted first.
    std::sort(merged.names.begin(), merged.names.end());
    merged.names.erase(std::unique(merged.names.begin(), merged.names.end()), merged.names.end());
    return merged;
}

ReadResult read_packaged_text(std::string_view relative, int64_t max_bytes) {
    PathResult r = resolve_packaged_path(relative);
    if (!r.ok) return ReadResult{{}, EACCES};
    return real_file_system().read_file(r.path, max_bytes);
}

// The canonical form of each folder a path is judged against, by its spelling: a card's
// picture is looked up thousands of times on a reload, and resolving the same root each
// time walked its folders again. Only a folder present and named in full is remembered (one
// made later may come through a link, a relative one follows the working folder); a folder
// that moves under a running game is not one of ours.
static fs::path canonical_root(std::string_view root, std::error_code& ec) {
    static std::mutex mutex;
    static std::map<std::string, fs::path, std::less<>> known;
    {
        std::lock_guard lock(mutex);
        // A hit leaves `ec` as it was, so callers pass a fresh one.
        if (auto it = known.find(root); it != known.end()) return it->second;
    }
    fs::path real = fs::weakly_canonical(fs::absolute(fs::path(std::string(root)), ec), ec);
    if (ec) return real;
    std::error_code present;
    if (fs::path(std::string(root)).is_absolute() && fs::is_directory(real, present)) {
        std::lock_guard lock(mutex);
        known.emplace(std::string(root), real);
    }
    return real;
}

PathResult resolve_within(std::string_view root, std::string_view relative) {
    if (root.empty()) return refused("root");
    if (relative.empty()) return refused("empty");
    if (relative.find('\0') != std::string_view::npos) return refused("nul");
    if (relative.find('\\') != std::string_view::npos) return refused("backslash");
    if (relative.front() == '/') return refused("absolute");
    fs::path rel{std::string(relative)};
    for (const fs::path& part : rel) {
        // Refuses "a/../b" too, though it would stay inside; a name such as "a..b" is a single
        // ordinary part and passes.
        if (part == "..") return refused("parent");
    }
    fs::path joined = (fs::path(std::string(root)) / rel).lexically_normal();
    std::error_code ec;
    fs::path real_root = canonical_root(root, ec);
    if (ec) return refused("root");
    // Symlinks inside the folder may point anywhere: judge the resolved form.
    fs::path real = fs::weakly_canonical(fs::absolute(joined, ec), ec);
    if (ec) return refused("escape");
    if (!within(real_root, real)) return refused("escape");
    PathResult r;
    r.ok = true;
    r.path = joined.string();
    if (r.path.size() > 1 && r.path.back() == '/') r.path.pop_back();
    return r;
}

PathResult contained_absolute_path(std::string_view root, std::string_view absolute) {
    if (root.empty()) return refused("root");
    if (absolute.find('\0') != std::string_view::npos) return refused("nul");
    fs::path p{std::string(absolute)};
    if (!p.is_absolute()) return refused("relative");
    std::error_code ec;
    fs::path real_root = canonical_root(root, ec);
    if (ec) return refused("root");
    fs::path real = fs::weakly_canonical(p, ec);
    if (ec || !within(real_root, real)) return refused("escape");
    PathResult r;
    r.ok = true;
    // Unlike resolve_within, this hands back the resolved path, so the text may differ from the
    // one given.
    r.path = real.string();
    return r;
}

}  // namespace veltmar::platform
