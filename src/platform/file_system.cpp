/*
 * Does file work through POSIX calls, mostly answering with 0 or an errno value. RealFileSystem
 * supplies the single steps, and the FileSystem base builds replacement and exclusive creation out
 * of them through calls a subclass can override. Replacing a file goes in a fixed order: write a
 * staging file, check that the folder opens, rename, sync the folder. File content is read and
 * written only through open helpers that refuse anything but regular files.
 */
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace veltmar::platform {

namespace {

// Retries calls cut short by a signal.
template <class F>
auto retry_eintr(F f) {
    // The call must return a negative number and set errno on failure, as the system calls here
    // do.
    decltype(f()) r;
    do {
        r = f();
    } while (r < 0 && errno == EINTR);
    return r;
}

int close_fd(int fd) {
    // close is not retried: on Linux the descriptor is gone even after EINTR.
    return ::close(fd) == 0 ? 0 : errno;
}

int write_all(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than offered: if 4 of 10 are taken, the next round offers the
        // 6 from offset 4.
        ssize_t n =
            retry_eintr([&] { return ::write(fd, bytes.data() + done, bytes.size() - done); });
        if (n < 0) return errno;
        // No progress and no error would repeat forever, so it counts as an I/O error.
        if (n == 0) return EIO;
        done += static_cast<size_t>(n);
    }
    return 0;
}

// Opening a named pipe blocks until its other end opens, and truncating a device is
// meaningless: our files are regular files, so anything else is refused before use.
// O_NONBLOCK makes the open itself return at once; it has no effect on regular files.
int refuse_unless_regular(int fd) {
    struct stat st {};
    // Asks about the open descriptor, not the path, so the object checked is the one used even if
    // the path changes meanwhile.
    if (::fstat(fd, &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return NOT_REGULAR_FILE;
    return 0;
}

int open_for_write(const std::string& path, const WriteOptions& options) {
    // O_TRUNC empties an existing file at once, before a byte is written. O_CLOEXEC keeps the
    // descriptor out of programs started by exec.
    int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK;
    // Together with O_CREAT this fails with EEXIST when the path exists, even as a symlink, and
    // leaves what is there untouched.
    if (options.exclusive) flags |= O_EXCL;
    int fd =
        retry_eintr([&] { return ::open(path.c_str(), flags, static_cast<mode_t>(options.mode)); });
    if (fd < 0) return fd;
    if (int e = refuse_unless_regular(fd)) {
        close_fd(fd);
        // Closing may change errno, and callers read the reason from errno after a -1, so it is
        // put back last.
        errno = e;
        return -1;
    }
    return fd;
}

int open_for_read(const std::string& path) {
    int fd = retry_eintr([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); });
    if (fd < 0) return fd;
    if (int e = refuse_unless_regular(fd)) {
        close_fd(fd);
        errno = e;
        return -1;
    }
    return fd;
}

// Takes over the descriptor and closes it on every path. The result of close counts, since a
// delayed write error may first show there.
int finish_write(int fd, const WriteOptions& options) {
    // The mode given to open applies only to a new file, and the umask narrows it. For owner-only
    // modes it is set outright, so an existing file is narrowed too: 0600 & 077 is 0 and is set,
    // while 0644 & 077 is 044 and is left alone.
    if ((options.mode & 077) == 0 && ::fchmod(fd, static_cast<mode_t>(options.mode)) != 0) {
        int e = errno;
        close_fd(fd);
        return e;
    }
    if (options.sync && ::fsync(fd) != 0) {
        int e = errno;
        close_fd(fd);
        return e;
    }
    return close_fd(fd);
}

}  // namespace

// "a/b.cfg" gives "a", and a bare "b.cfg" gives ".", so the result can be opened as a folder.
std::string folder_of(const std::string& path) {
    std::filesystem::path p(path);
    std::filesystem::path parent = p.parent_path();
    if (parent.empty()) return ".";
    return parent.string();
}

bool same_folder(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    std::filesystem::path pa(a), pb(b);
    // A trailing slash names a folder, not an entry of one.
    if (!pa.has_filename() || !pb.has_filename()) return false;
    std::error_code ea, eb;
    // Resolving symlinks and dots makes different spellings equal: "./a.tmp" and "a" both lie in
    // the current folder. weakly_canonical also accepts parts that do not exist yet.
    auto fa = std::filesystem::weakly_canonical(std::filesystem::absolute(folder_of(a), ea), ea);
    auto fb = std::filesystem::weakly_canonical(std::filesystem::absolute(folder_of(b), eb), eb);
    if (ea || eb) return false;
    return fa == fb;
}

// Gives one slash at the join: "cfg/" and "/a" make "cfg/a". With an empty folder, "/a" becomes
// the relative "a".
std::string join_path(std::string_view folder, std::string_view name) {
    std::string out(folder);
    while (!name.empty() && name.front() == '/') name.remove_prefix(1);
    if (out.empty()) return std::string(name);
    if (out.back() != '/') out.push_back('/');
    out.append(name);
    return out;
}

int FileSystem::replace_file(const std::string& staging, const std::string& target) {
    // Within one folder the rename stays a single atomic step, and syncing that one folder covers
    // both names.
    if (!same_folder(staging, target)) return EINVAL;
    const std::string folder = folder_of(target);
    // Tried before the rename, so a folder that cannot be opened is reported while the target is
    // still untouched.
    if (int e = open_folder(folder)) return e;
    if (int e = rename_file(staging, target)) return e;
    // The new file is already in place here, so a failed sync does not change the result.
    sync_folder(folder);
    return 0;
}

int FileSystem::write_replacing(const std::string& path, std::string_view bytes) {
    if (exists(path)) {
        if (is_folder(path)) return EISDIR;
        // The limit of 0 makes this a check of type, not a read: a file with content answers
        // EFBIG, which is ignored. Without it, the rename would put a regular file in the place of
        // a pipe or device.
        ReadResult probe = read_file(path, 0);
        if (probe.error == NOT_REGULAR_FILE) return NOT_REGULAR_FILE;
    }
    // The staging name carries the process, so two runs capturing to one path never write
    // into each other's half-written file.
    const std::string staging = path + "." + std::to_string(::getpid()) + ".tmp";
    int e = write_file(staging, bytes);
    if (e == 0) e = replace_file(staging, path);
    // Covers a failed write and a failed replacement alike; the first error is returned, whatever
    // the removal does.
    if (e != 0) remove_file(staging);
    return e;
}

int FileSystem::create_file(const std::string& path, std::string_view bytes, unsigned mode) {
    WriteOptions options;
    options.mode = mode;
    options.exclusive = true;
    return write_file(path, bytes, options);
}

ReadResult RealFileSystem::read_file(const std::string& path, int64_t max_bytes) {
    ReadResult out;
    int fd = open_for_read(path);
    if (fd < 0) {
        out.error = errno;
        return out;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        out.error = errno;
        close_fd(fd);
        return out;
    }
    // A negative limit acts as 0, which admits only empty files.
    if (max_bytes < 0) max_bytes = 0;
    // Refuses a file already too large before memory is reserved for it.
    if (st.st_size > max_bytes) {
        close_fd(fd);
        out.error = EFBIG;
        return out;
    }
    // Read up to one byte past the limit: a file that grows while we read still fails.
    std::string bytes;
    // The size is only a hint for the reservation; the loop reads until the end, so a file that
    // reports 0 but has content is still read.
    bytes.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    while (true) {
        ssize_t n = retry_eintr([&] { return ::read(fd, buffer, sizeof buffer); });
        if (n < 0) {
            out.error = errno;
            close_fd(fd);
            return out;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
        if (static_cast<int64_t>(bytes.size()) > max_bytes) {
            close_fd(fd);
            out.error = EFBIG;
            return out;
        }
    }
    close_fd(fd);
    // Handed over only after a full read, so a result with an error carries no bytes.
    out.bytes = std::move(bytes);
    return out;
}

int RealFileSystem::write_file(const std::string& path, std::string_view bytes,
                               const WriteOptions& options) {
    int fd = open_for_write(path, options);
    if (fd < 0) return errno;
    // A failure here leaves the file cut short, as it was emptied on opening. write_replacing
    // keeps that away from its target by writing to the staging name.
    if (int e = write_all(fd, bytes)) {
        close_fd(fd);
        return e;
    }
    return finish_write(fd, options);
}

int RealFileSystem::copy_file(const std::string& from, const std::string& to,
                              const WriteOptions& options) {
    // The source is opened first, so a missing one fails before the target is created or emptied.
    int in = open_for_read(from);
    if (in < 0) return errno;
    int out = open_for_write(to, options);
    if (out < 0) {
        int e = errno;
        close_fd(in);
        return e;
    }
    char buffer[65536];
    while (true) {
        ssize_t n = retry_eintr([&] { return ::read(in, buffer, sizeof buffer); });
        if (n < 0) {
            int e = errno;
            close_fd(in);
            close_fd(out);
            return e;
        }
        if (n == 0) break;
        if (int e = write_all(out, std::string_view(buffer, static_cast<size_t>(n)))) {
            close_fd(in);
            close_fd(out);
            return e;
        }
    }
    close_fd(in);
    return finish_write(out, options);
}

int RealFileSystem::remove_file(const std::string& path) {
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

int RealFileSystem::rename_file(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int RealFileSystem::sync_folder(const std::string& folder) {
    int fd =
        retry_eintr([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) return errno;
    // Syncing the folder makes its entries durable, such as a new name after a rename; syncing the
    // file alone need not do so.
    int e = ::fsync(fd) == 0 ? 0 : errno;
    // Some file systems cannot sync a folder; that is not a failed write.
    if (e == EINVAL || e == EROFS) e = 0;
    int c = close_fd(fd);
    // The sync error takes precedence over one from closing.
    return e ? e : c;
}

int RealFileSystem::open_folder(const std::string& folder) {
    // Opens with the same flags as sync_folder, so replace_file learns before its rename whether
    // that open works.
    int fd =
        retry_eintr([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) return errno;
    close_fd(fd);
    return 0;
}

bool RealFileSystem::exists(const std::string& path) {
    struct stat st {};
    // stat follows symlinks, so a dangling link counts as absent, as does a path that cannot be
    // examined.
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool RealFileSystem::is_folder(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

ListResult RealFileSystem::list_folder(const std::string& folder, ListKind kind) {
    ListResult out;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        out.error = errno;
        return out;
    }
    while (true) {
        // readdir returns null both at the end and on an error; only errno tells them apart, so it
        // is cleared before each call.
        errno = 0;
        dirent* entry = ::readdir(dir);
        if (!entry) {
            out.error = errno;
            break;
        }
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (kind != ListKind::All) {
            // Follow symlinks: a link to a file lists as a file.
            struct stat st {};
            // An entry that has vanished or a dangling link is left out here, though ListKind::All
            // would list it.
            if (::stat(join_path(folder, name).c_str(), &st) != 0) continue;
            bool folder_entry = S_ISDIR(st.st_mode);
            if (kind == ListKind::Files && (folder_entry || !S_ISREG(st.st_mode))) continue;
            if (kind == ListKind::Folders && !folder_entry) continue;
        }
        out.names.push_back(std::move(name));
    }
    ::closedir(dir);
    if (out.error) {
        // A partial list is dropped, so names are returned only for a folder read to its end.
        out.names.clear();
        return out;
    }
    // readdir promises no order; sorting makes the result repeatable.
    std::sort(out.names.begin(), out.names.end());
    return out;
}

int RealFileSystem::make_folder(const std::string& folder, unsigned mode) {
    if (folder.empty()) return EINVAL;
    // Every missing component gets `mode`, so no parent we create is wider than the leaf.
    std::string prefix;
    size_t pos = 0;
    // Works through growing prefixes: "a/b/c" tries "a", "a/b" and "a/b/c". A leading slash gives
    // an empty prefix, which is skipped.
    while (pos <= folder.size()) {
        size_t slash = folder.find('/', pos);
        if (slash == std::string::npos) slash = folder.size();
        prefix = folder.substr(0, slash);
        pos = slash + 1;
        if (prefix.empty() || prefix == "." || prefix == "..") continue;
        if (is_folder(prefix)) continue;
        if (::mkdir(prefix.c_str(), static_cast<mode_t>(mode)) != 0) {
            int e = errno;
            // Another process may create the folder between the check and mkdir. That is accepted
            // if a folder is there now; anything else in the way gives ENOTDIR.
            if (e != EEXIST) return e;
            if (!is_folder(prefix)) return ENOTDIR;
        }
    }
    return 0;
}

RealFileSystem& real_file_system() {
    // Made on the first call and shared by later ones; C++ runs this initialisation once even when
    // threads race to it.
    static RealFileSystem fs;
    return fs;
}

int replace_file(const std::string& staging, const std::string& target) {
    return real_file_system().replace_file(staging, target);
}

}  // namespace veltmar::platform
