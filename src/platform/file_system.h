#pragma once

// File primitives that report the operating system's error code (errno, 0 for success).
// Callers take a `FileSystem&` so that tests can hand them a double that fails any step
// (see fault_file_system.h). Paths are UTF-8 text.

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace veltmar::platform {

inline constexpr int64_t DEFAULT_READ_LIMIT = 32 * 1024 * 1024;
inline constexpr unsigned MODE_FILE = 0644;
inline constexpr unsigned MODE_SECRET = 0600;
inline constexpr unsigned MODE_PRIVATE_FOLDER = 0700;
// The code of reading or writing something that is neither a regular file nor a folder (a
// named pipe, a socket, a device): refused at once instead of waiting on it.
inline constexpr int NOT_REGULAR_FILE = EINVAL;

struct ReadResult {
    std::string bytes;
    // ENOENT when missing, EFBIG when longer than the limit, EISDIR for a folder,
    // NOT_REGULAR_FILE for a pipe, socket or device, else the code of the failing call. `bytes` is
    // empty whenever this is not 0.
    int error = 0;
    bool ok() const { return error == 0; }
};

struct ListResult {
    std::vector<std::string> names;  // sorted by byte order, without "." and ".."
    int error = 0;
    bool ok() const { return error == 0; }
};

enum class ListKind { All, Files, Folders };

struct WriteOptions {
    // Permissions of a created file. An owner-only mode is also forced onto an existing
    // file, so a secret never stays readable by others.
    unsigned mode = MODE_FILE;
    bool exclusive = false;  // fail with EEXIST when the file exists
    bool sync = true;        // fsync before the file is closed
};

class FileSystem {
  public:
    virtual ~FileSystem() = default;

    virtual ReadResult read_file(const std::string& path,
                                 int64_t max_bytes = DEFAULT_READ_LIMIT) = 0;
    // Creates or truncates, writes everything, flushes, fsyncs and closes. Any failing step
    // gives its code; the file may then hold part of the bytes.
    virtual int write_file(const std::string& path, std::string_view bytes,
                           const WriteOptions& options = {}) = 0;
    // Copies the bytes of `from` to `to` (created or truncated, synced).
    virtual int copy_file(const std::string& from, const std::string& to,
                          const WriteOptions& options = {}) = 0;
    // ENOENT when the file does not exist.
    virtual int remove_file(const std::string& path) = 0;
    // The bare rename. Prefer `replace_file`, which keeps the rename within one folder.
    virtual int rename_file(const std::string& from, const std::string& to) = 0;
    virtual int sync_folder(const std::string& folder) = 0;
    // The code of opening the folder for reading (0 when it can be opened).
    virtual int open_folder(const std::string& folder) = 0;
    virtual bool exists(const std::string& path) = 0;
    virtual bool is_folder(const std::string& path) = 0;
    virtual ListResult list_folder(const std::string& folder, ListKind kind = ListKind::All) = 0;
    // Creates the folder and every missing parent with `mode`; 0 when it already exists.
    virtual int make_folder(const std::string& folder, unsigned mode = MODE_PRIVATE_FOLDER) = 0;

    // Renames `staging` onto `target` within one folder: EINVAL when they lie in different
    // folders (or either is empty), the folder's open error when it cannot be opened, else
    // the rename's code. After a successful rename the folder is synced; that sync's
    // outcome does not change the answer, since the new file is already in place.
    int replace_file(const std::string& staging, const std::string& target);

    // Writes `bytes` to `path` + ".tmp" and renames it onto `path`, so a failing write (a
    // full disk) leaves the old file or none, never a truncated one; the staging file is
    // removed on failure. A `path` that is a folder, pipe or device is refused, not replaced.
    int write_replacing(const std::string& path, std::string_view bytes);

    // A new file with the given permissions that must not exist yet.
    int create_file(const std::string& path, std::string_view bytes, unsigned mode = MODE_SECRET);
};

// The folder part of `path` ("." for a bare name).
std::string folder_of(const std::string& path);
// True when both paths name entries of the same folder (symlinked folders resolved).
bool same_folder(const std::string& a, const std::string& b);
// Joins with exactly one '/' between the parts.
std::string join_path(std::string_view folder, std::string_view name);

class RealFileSystem final : public FileSystem {
  public:
    ReadResult read_file(const std::string& path, int64_t max_bytes = DEFAULT_READ_LIMIT) override;
    int write_file(const std::string& path, std::string_view bytes,
                   const WriteOptions& options = {}) override;
    int copy_file(const std::string& from, const std::string& to,
                  const WriteOptions& options = {}) override;
    int remove_file(const std::string& path) override;
    int rename_file(const std::string& from, const std::string& to) override;
    int sync_folder(const std::string& folder) override;
    int open_folder(const std::string& folder) override;
    bool exists(const std::string& path) override;
    bool is_folder(const std::string& path) override;
    ListResult list_folder(const std::string& folder, ListKind kind = ListKind::All) override;
    int make_folder(const std::string& folder, unsigned mode = MODE_PRIVATE_FOLDER) override;
};

// The process-wide real file system (stateless, safe from any thread).
RealFileSystem& real_file_system();

// `FileSystem::replace_file` on the real file system, for files outside the save store
// (the ad ledger, the ad diagnostics log).
int replace_file(const std::string& staging, const std::string& target);

}  // namespace veltmar::platform
