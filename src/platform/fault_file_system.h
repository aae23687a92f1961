#pragma once

// A file system double for tests: it passes every call to a real one, except the calls a
// test told it to fail, which answer with the chosen error code. A failed write step
// leaves the file as such a failure would: an open failure touches nothing, a write
// failure leaves half the bytes, a flush or fsync failure leaves all of them.
// Safe to share with a worker thread.

#include <array>
#include <mutex>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace veltmar::platform {

enum class FileOp {
    Read,
    Open,   // opening a file for a write or copy
    Write,  // the bytes of a write or copy
    Flush,
    Fsync,
    Copy,  // the whole copy, before it starts
    Remove,
    Rename,
    SyncFolder,
    OpenFolder,
    MakeFolder,
    List,
};
inline constexpr size_t FILE_OP_COUNT = 12;

struct FileFault {
    FileOp op = FileOp::Write;
    int error = 5;  // EIO
    // Only calls whose path ends with this text (for renames and copies: either path).
    std::string path_suffix;
    int skip = 0;    // matching calls to let through first
    int times = -1;  // matching calls to fail after that; -1 for every one
};

class FaultFileSystem final : public FileSystem {
  public:
    explicit FaultFileSystem(FileSystem& inner = real_file_system()) : inner_(inner) {}

    void add_fault(FileFault fault);
    // Shorthand: fail every `op` on paths ending with `path_suffix`.
    void fail(FileOp op, int error, std::string path_suffix = {});
    void clear_faults();
    // How many calls of `op` were made, failed or not.
    int calls(FileOp op) const;
    // "op path" per call, for tests that check the order of steps.
    std::vector<std::string> journal() const;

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

  private:
    // The code to fail with (0 for none); counts the call and consumes a fault use.
    int check(FileOp op, const std::string& path, const std::string& other = {});

    FileSystem& inner_;
    mutable std::mutex mutex_;
    std::vector<FileFault> faults_;
    std::array<int, FILE_OP_COUNT> calls_{};
    std::vector<std::string> journal_;
};

const char* file_op_name(FileOp op);

}  // namespace veltmar::platform
